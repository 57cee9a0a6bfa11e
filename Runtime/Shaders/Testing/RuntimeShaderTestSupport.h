// Test support for runtime shaders: console capture, a scope for the
// graphics capabilities, shader objects, and makers of passes with programs
// and tags. Included by tests only.
#pragma once

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/GfxThreadableDevice.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Testing/ShaderProgramTestSupport.h"

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace shadertest
{
// Collects console text while alive (one at a time: the hook is global).
class ShaderConsoleCapture
{
public:
    ShaderConsoleCapture() : m_Previous(GetConsolePrintHook())
    {
        Text().clear();
        SetConsolePrintHook(&Record);
    }
    ~ShaderConsoleCapture() { SetConsolePrintHook(m_Previous); }
    ShaderConsoleCapture(const ShaderConsoleCapture&) = delete;
    ShaderConsoleCapture& operator=(const ShaderConsoleCapture&) = delete;

    std::string Take()
    {
        std::string text;
        text.swap(Text());
        return text;
    }

private:
    static std::string& Text()
    {
        static std::string text;
        return text;
    }
    static int Record(int, const char* format, va_list args)
    {
        char buffer[1024];
        std::vsnprintf(buffer, sizeof(buffer), format, args);
        Text() += buffer;
        return 0;
    }

    ConsolePrintHook m_Previous;
};

// A device that applies prepared parameters, as the real back ends do: every
// operation goes to the inner device (a recording or null device);
// ApplyGpuProgram goes to the script when one is set.
class ForwardingThreadableDevice : public GfxThreadableDevice
{
public:
    explicit ForwardingThreadableDevice(GfxDevice& inner) : m_Inner(inner) { SetRenderer(inner.GetRenderer()); }

#define QUARN_FORWARDING_OPERATION(kind, result, name, parameters, arguments) \
    result name parameters override { return m_Inner.name arguments; }
    QUARN_GFX_DEVICE_OPERATIONS(QUARN_FORWARDING_OPERATION)
#undef QUARN_FORWARDING_OPERATION

    void ApplyGpuProgram(GpuProgram* const* programs, const GpuProgramParameters* const* parameters,
                         const uint8_t* const* values) override
    {
        ++applyCount;
        if (applyGpuProgram)
            applyGpuProgram(programs, parameters, values);
    }

    std::function<void(GpuProgram* const*, const GpuProgramParameters* const*, const uint8_t* const*)> applyGpuProgram;
    int applyCount = 0;

private:
    GfxDevice& m_Inner;
};

// Restores the graphics capabilities at the end of the scope.
class ScopedGraphicsCaps
{
public:
    ScopedGraphicsCaps() : m_Saved(GetGraphicsCapabilities()) {}
    ~ScopedGraphicsCaps() { GetGraphicsCapabilities() = m_Saved; }
    GfxDeviceCaps& caps() { return GetGraphicsCapabilities(); }

private:
    GfxDeviceCaps m_Saved;
};

// A registered Shader object, deleted at the end of the scope.
class ScopedShader
{
public:
    explicit ScopedShader(const char* name, Tintwork::RuntimeShader* runtime = nullptr)
    {
        basetest::EnsureObjectCore();
        shader = QUARN_NEW(Shader, kMemShader)(kMemShader, ObjectCreationMode::CreateDefault);
        Object::RegisterNewInstance(shader);
        shader->SetName(name);
        shader->SetRuntimeShader(runtime);
    }
    ~ScopedShader()
    {
        if (Shader::GetErrorShader() == shader)
            Shader::SetErrorShader(nullptr);
        DeleteObject(shader);
    }
    ScopedShader(const ScopedShader&) = delete;
    ScopedShader& operator=(const ScopedShader&) = delete;

    Shader* operator->() const { return shader; }
    InstanceID id() const { return shader->GetInstanceID(); }

    Shader* shader;
};

// A script mapper in the manager context for the scope.
class ScopedScriptMapper
{
public:
    ScopedScriptMapper()
    {
        basetest::EnsureObjectCore();
        mapper = QUARN_NEW(ScriptMapper, kMemBaseObject)(kMemBaseObject, ObjectCreationMode::CreateDefault);
        Object::RegisterNewInstance(mapper);
        m_Previous = GetManagerContext().GetManager(ManagerContext::kScriptMapper);
        GetManagerContext().SetManager(ManagerContext::kScriptMapper, mapper);
    }
    ~ScopedScriptMapper()
    {
        DeleteObject(mapper);
        GetManagerContext().SetManager(ManagerContext::kScriptMapper, m_Previous);
    }
    ScopedScriptMapper(const ScopedScriptMapper&) = delete;
    ScopedScriptMapper& operator=(const ScopedScriptMapper&) = delete;

    void Add(const ScopedShader& shader) { mapper->GetShaders().Add(PPtr<Shader>(shader.shader), shader->GetName()); }

    ScriptMapper* mapper;

private:
    Object* m_Previous;
};

inline void SetTag(Tintwork::ShaderTagMap& tags, const char* name, const char* value)
{
    tags[GetShaderTagID(name)] = GetShaderTagID(value);
}

// A program of a stage with variants of the given keyword texts and code.
inline Tintwork::Program* MakeStageProgram(int stage, const std::vector<std::pair<const char*, const char*>>& variants)
{
    Tintwork::Program* program = QUARN_NEW(Tintwork::Program, kMemShader)((int)variants.size(), stage);
    for (const auto& variant : variants)
        program->AddSubProgram(MakeVariant(variant.first, variant.second));
    return program;
}

// Gives the pass a program at the stage (the pass keeps its own reference).
inline void SetStage(Tintwork::Pass& pass, int stage,
                     const std::vector<std::pair<const char*, const char*>>& variants)
{
    Tintwork::Program* program = MakeStageProgram(stage, variants);
    pass.state.SetStageProgram(stage, program);
    program->Release();
}

// A normal pass with a one-variant vertex and fragment program; a light
// mode text (or null for no LIGHTMODE tag).
inline Tintwork::Pass* MakeProgramPass(const char* name, const char* lightMode)
{
    Tintwork::Pass* pass = QUARN_NEW(Tintwork::Pass, kMemShader)();
    pass->name = name;
    if (lightMode != nullptr)
        SetTag(pass->tags, "LIGHTMODE", lightMode);
    SetStage(*pass, Tintwork::kProgramVertex, {{"", "void main(){}"}});
    SetStage(*pass, Tintwork::kProgramFragment, {{"", "void main(){}"}});
    return pass;
}

// A pass the device cannot run: no programs at all.
inline Tintwork::Pass* MakeEmptyPass(const char* name, const char* lightMode)
{
    Tintwork::Pass* pass = QUARN_NEW(Tintwork::Pass, kMemShader)();
    pass->name = name;
    if (lightMode != nullptr)
        SetTag(pass->tags, "LIGHTMODE", lightMode);
    return pass;
}

// The names of a subshader's passes, in order.
inline std::vector<std::string> PassNames(const Tintwork::SubShader& subShader)
{
    std::vector<std::string> names;
    for (const Tintwork::Pass* pass : subShader.passes)
        names.push_back(pass->name.c_str());
    return names;
}
}  // namespace shadertest
