// Test support for program variants: a GPU program whose support the test
// decides, a recording device that plays any renderer and builds programs
// from their code text ("unsupported" anywhere in it gives a program the
// device cannot run), and a maker of variants by keyword text. Included by
// tests only.
#pragma once

#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Shaders/ShaderProgram.h"

#include <cstring>
#include <string_view>

namespace shadertest
{
class TestGpuProgram : public GpuProgram
{
public:
    explicit TestGpuProgram(bool supported) { m_NotSupported = !supported; }
};

class ProgramTestDevice : public RecordingGfxDevice
{
public:
    explicit ProgramTestDevice(GfxRendererType renderer = kGfxRendererOpenGLES3x)
    {
        SetRenderer(renderer);
        scripts.BuildGpuProgram = [this](int, std::string_view code, GpuProgramOutput&) -> GpuProgram* {
            ++buildCount;
            const bool unsupported = code.find("unsupported") != std::string_view::npos;
            return QUARN_NEW(TestGpuProgram, kMemGfxDevice)(!unsupported);
        };
    }
    void PlayRenderer(GfxRendererType renderer) { SetRenderer(renderer); }

    int buildCount = 0;
};

// A device installed as the global one for the scope.
class ScopedProgramTestDevice
{
public:
    explicit ScopedProgramTestDevice(GfxRendererType renderer = kGfxRendererOpenGLES3x)
        : device(renderer), m_Scope(device)
    {
    }

    ProgramTestDevice device;

private:
    ScopedGlobalGfxDevice m_Scope;
};

// Calls of one operation at every depth (a device operation called from
// another one counts too).
inline int CountCallsAtAnyDepth(const RecordingGfxDevice& device, int slot)
{
    int count = 0;
    for (const RecordedGfxCall& call : device.GetCalls())
        count += call.slot == slot ? 1 : 0;
    return count;
}

inline ShaderKeywordMask Keywords(const char* text)
{
    ShaderKeywordMask mask;
    mask.SetFromString(text);
    return mask;
}

// A variant with the keywords of the text and the given code.
inline Tintwork::SubProgram* MakeVariant(const char* keywords, const char* code = "void main(){}")
{
    return QUARN_NEW(Tintwork::SubProgram, kMemShader)(5, reinterpret_cast<const uint8_t*>(code), std::strlen(code),
                                                       "Test/Shader", Keywords(keywords), nullptr);
}
}  // namespace shadertest
