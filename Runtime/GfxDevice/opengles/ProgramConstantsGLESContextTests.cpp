// Per-object property overrides on Mesa (llvmpipe): GfxDevice::
// UploadProgramConstants writes a sheet's values for the current program
// through the writer the shader layer installs. Built on its own: the
// shader sheets' texture dimension names clash with the texture layer's,
// which other test files of this area include.

#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/Testing/ProgramGLESTestSupport.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <gtest/gtest.h>

#include <memory>

// --- Per-object overrides ---

namespace
{
// The sheet's values as the shader layer's writer would write them: here
// from a look-up the test fills (the sheet itself is only passed along).
const glestest::TestValueLookupGLES* s_OverrideValuesGLES = nullptr;

bool WriteOverrideValuesGLES(const GpuProgramParameters& params, const ShaderPropertySheet&, dynamic_array<uint8_t>& out)
{
    if (s_OverrideValuesGLES == nullptr)
        return false;
    WriteValuesFromSheet(params, *s_OverrideValuesGLES, out);
    return true;
}
}  // namespace

TEST(GfxDeviceGLES_ProgramConstants, OverridesWriteOnlyTheSheetsValuesOfTheCurrentProgram)
{
    glestest::RealDeviceGLES real(kGfxRendererOpenGLES3x, 16, 16);
    if (!real.Ready())
        GTEST_SKIP() << "no OpenGL ES context on this machine";
    glestest::ScopedProgramEnvironmentGLES environment(real.device);
    GfxDeviceGLES& device = *real.device;
    const char* code = "#version 300 es\n#ifdef VERTEX\nuniform highp vec4 _A;\nuniform highp vec4 _B;\n"
                       "in highp vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0 + _A + _B; }\n#endif\n"
                       "#ifdef FRAGMENT\nout mediump vec4 c;\nvoid main() { c = vec4(1.0); }\n#endif\n";
    glestest::BuiltProgramGLES built(device, 4, code);
    ASSERT_TRUE(built.Ready());
    glestest::TestValueLookupGLES values;
    values.SetVector("_A", 1.0f, 1.0f, 1.0f, 1.0f);
    values.SetVector("_B", 2.0f, 2.0f, 2.0f, 2.0f);
    glestest::TestValueLookupGLES overrides;
    overrides.SetVector("_B", 5.0f, 6.0f, 7.0f, 8.0f);
    s_OverrideValuesGLES = &overrides;
    const SheetValueWriter previous = SetSheetValueWriter(WriteOverrideValuesGLES);
    ShaderPropertySheet sheet(kMemShader);

    // Nothing current: nothing written.
    glestest::UniformCallCounterGLES counter(device.GetInterface().gl);
    device.UploadProgramConstants(sheet);
    EXPECT_EQ(0, counter.Get());

    built.Apply(device, values);
    counter.Reset();
    device.UploadProgramConstants(sheet);
    EXPECT_EQ(1, counter.Get());
    float read[4] = {};
    const GLuint program = built.Glsl()->GetGLProgram();
    glGetUniformfv(program, device.GetInterface().gl.glGetUniformLocation(program, "_B"), read);
    EXPECT_EQ(8.0f, read[3]);
    glGetUniformfv(program, device.GetInterface().gl.glGetUniformLocation(program, "_A"), read);
    EXPECT_EQ(1.0f, read[3]);

    SetSheetValueWriter(previous);
    s_OverrideValuesGLES = nullptr;
}
