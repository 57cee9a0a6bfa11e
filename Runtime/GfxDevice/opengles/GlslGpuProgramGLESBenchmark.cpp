// 10,000 draws of one program whose values do not change, through the
// OpenGL ES device on a real context (Mesa's llvmpipe): each draw applies the
// program with its prepared values (eight loose vectors, a colour and a
// texture) and draws a small quad. With the value cache the unchanged
// vectors make no GL call; without it every vector is uploaded on every
// draw. The target is 4 x 4 pixels so rasterising stays a small share.

#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/Testing/ProgramGLESTestSupport.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
constexpr int kProgramDraws = 10000;

std::string ManyVectorsProgramGLES()
{
    std::string code = "#version 300 es\n#ifdef VERTEX\nuniform highp mat4 glstate_matrix_mvp;\n";
    std::string sum = "vec4(0.0)";
    for (int i = 0; i < 8; ++i)
    {
        code += "uniform highp vec4 _Vector" + std::to_string(i) + ";\n";
        sum += " + _Vector" + std::to_string(i);
    }
    code += "in highp vec4 in_POSITION0;\nin highp vec2 in_TEXCOORD0;\nout highp vec2 uv;\nout highp vec4 extra;\n"
            "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; uv = in_TEXCOORD0; extra = " +
            sum + "; }\n#endif\n";
    code += "#ifdef FRAGMENT\nuniform mediump vec4 _Color;\nuniform lowp sampler2D _MainTex;\n"
            "in highp vec2 uv;\nin highp vec4 extra;\nout mediump vec4 c;\n"
            "void main() { c = texture(_MainTex, uv) * _Color + extra * 0.0; }\n#endif\n";
    return code;
}

void BM_DrawsWithUnchangedValues(benchmark::State& state)
{
    const bool cache = state.range(0) != 0;
    glestest::RealDeviceGLES real(kGfxRendererOpenGLES3x, 4, 4);
    if (!real.Ready())
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    GfxDeviceGLES& device = *real.device;
    glestest::ScopedProgramEnvironmentGLES environment(&device);
    glestest::BuiltProgramGLES built(device, 4, ManyVectorsProgramGLES());
    if (!built.Ready())
    {
        state.SkipWithError("the program did not build");
        return;
    }
    built.Glsl()->SetValueCacheEnabled(cache);
    glestest::TestTextureGLES texture(device);
    glestest::QuadGLES quad(device);
    glestest::TestValueLookupGLES values;
    for (int i = 0; i < 8; ++i)
        values.SetVector(("_Vector" + std::to_string(i)).c_str(), (float)i, 0.5f, 0.25f, 1.0f);
    values.SetVector("_Color", 1.0f, 1.0f, 1.0f, 1.0f);
    values.SetTexture("_MainTex", texture.id);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetCameraProjection(identity);
    device.SetCameraViewMatrix(identity);
    device.StartFrame();
    device.SetViewportRect(0, 0, 4, 4);
    built.Apply(device, values);
    for (auto _ : state)
    {
        for (int draw = 0; draw < kProgramDraws; ++draw)
        {
            built.ApplyPrepared(device);
            quad.Draw(*built.Bindings());
        }
        device.FinishGpu();
    }
    device.FinishFrame();
    state.SetItemsProcessed(state.iterations() * kProgramDraws);
}
BENCHMARK(BM_DrawsWithUnchangedValues)->Arg(1)->Arg(0)->ArgName("valueCache")->Unit(benchmark::kMillisecond);
}  // namespace
