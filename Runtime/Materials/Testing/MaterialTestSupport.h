// Test support for the material area: the environment materials need (the
// shader runtime, the object core with the material class, a recording
// program device, an error shader, the global pass context), shaders built
// from Tintwork text, and a material deleted at the end of its scope.
// Included by tests and benchmarks only.
#pragma once

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/SharedMaterialData.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/Testing/RuntimeShaderTestSupport.h"

#include <memory>
#include <string>

namespace materialtest
{
// A lit shader: four properties in the order _SrcBlend, _Glossiness,
// _Cutoff, _Color (so handles and name texts sort apart) and a texture; a
// forward pass whose blend reads _SrcBlend, with a RED_ON variant of both
// stages; a shadow-caster pass whose programs read _Cutoff.
inline const char* LitShaderText()
{
    return "Shader \"Test/Lit\" {\n"
           " Properties {\n"
           "  _SrcBlend (\"Src\", Float) = 1\n"
           "  _Glossiness (\"Gloss\", Float) = 0.25\n"
           "  _Cutoff (\"Cutoff\", Range(0, 1)) = 0.5\n"
           "  _Color (\"Color\", Color) = (1, 0.5, 0.25, 1)\n"
           "  _MainTex (\"Tex\", 2D) = \"white\" {}\n"
           " }\n"
           " SubShader {\n"
           "  Pass { Name \"FORWARD\" Blend [_SrcBlend] Zero\n"
           "   Program \"vp\" { SubProgram { Bind \"vertex\" Vertex \"v\" }"
           " SubProgram { Keywords { \"RED_ON\" } Bind \"vertex\" Vertex \"v red\" } }\n"
           "   Program \"fp\" { SubProgram { \"f\" Vector 0 [_Color] }"
           " SubProgram { Keywords { \"RED_ON\" } \"f red\" Vector 0 [_Color] } }\n"
           "  }\n"
           "  Pass { Name \"CASTER\" Tags { \"LightMode\"=\"ShadowCaster\" }\n"
           "   Program \"vp\" { SubProgram { Bind \"vertex\" Vertex \"sv\" Float 0 [_Cutoff] } }\n"
           "   Program \"fp\" { SubProgram { \"sf\" Float 0 [_Cutoff] } }\n"
           "  }\n"
           " }\n"
           "}\n";
}

// A shader of one plain pass and the given property block text.
inline std::string PlainShaderText(const char* name, const char* properties)
{
    return std::string("Shader \"") + name + "\" { Properties { " + properties +
           " } SubShader { Pass { Program \"vp\" { SubProgram { Bind \"vertex\" Vertex \"v\" } }"
           " Program \"fp\" { SubProgram { \"f\" } } } } }";
}

// A shader object built from text (registered; deleted at scope end).
class TextShader : public shadertest::ScopedShader
{
public:
    explicit TextShader(const std::string& text) : shadertest::ScopedShader("")
    {
        built = shader->SetScript(text.data(), text.size());
    }
    bool built;
};

// What materials need, for the scope.
class MaterialEnvironment
{
public:
    MaterialEnvironment()
    {
        if (Tintwork::GetParserStateStack() == nullptr)
            StartShaderRuntime();
        basetest::EnsureObjectCore();
        Material::RegisterClass();
        m_CreatedContext = GetGlobalShaderPassContext() == nullptr;
        ShaderPassContext::CreateGlobal();
        device.reset(new shadertest::ScopedProgramTestDevice());
        errorShader.reset(new TextShader(PlainShaderText("Hidden/InternalErrorShader", "")));
        Shader::SetErrorShader(errorShader->shader);
        Shader::ClearReportQueues();
    }
    ~MaterialEnvironment()
    {
        Material::CleanupClass();
        Shader::ClearReportQueues();
        SetCurrentShaderName("");
        errorShader.reset();
        device.reset();
        if (m_CreatedContext)
            ShaderPassContext::DestroyGlobal();
    }
    MaterialEnvironment(const MaterialEnvironment&) = delete;
    MaterialEnvironment& operator=(const MaterialEnvironment&) = delete;

    shadertest::ProgramTestDevice& Device() { return device->device; }

    std::unique_ptr<shadertest::ScopedProgramTestDevice> device;
    std::unique_ptr<TextShader> errorShader;

private:
    bool m_CreatedContext = false;
};

// A material deleted at the end of the scope (null is fine).
class ScopedMaterial
{
public:
    explicit ScopedMaterial(Material* created = nullptr) : material(created) {}
    ~ScopedMaterial() { Reset(nullptr); }
    ScopedMaterial(const ScopedMaterial&) = delete;
    ScopedMaterial& operator=(const ScopedMaterial&) = delete;

    void Reset(Material* created)
    {
        if (material != nullptr)
            DeleteObject(material);
        material = created;
    }
    Material* operator->() const { return material; }
    Material& operator*() const { return *material; }

    Material* material;
};

inline FastPropertyName Prop(const char* text)
{
    FastPropertyName name;
    name.SetName(text);
    return name;
}
}  // namespace materialtest
