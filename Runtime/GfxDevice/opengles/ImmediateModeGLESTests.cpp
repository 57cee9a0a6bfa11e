// Immediate mode on Mesa (llvmpipe): a perspective view of the immediate
// cube and dodecahedron and of a 1,000-vertex triangle strip that crosses a
// batch seam, drawn with the vertex-colour shader "Hidden/Internal-Colored"
// and checked with pixel probes.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/ImmediateMode.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/Testing/ProgramGLESTestSupport.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/Testing/RuntimeShaderTestSupport.h"
#include "Runtime/Shaders/Testing/ShaderAssetTestSupport.h"
#include "Tools/DataBuilder/BuiltinShaders.h"
#include "Tools/DataBuilder/ShaderAssetWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// The target is square to match the projection's aspect of 1, so one pixels-per-unit factor serves
// both axes in the probes.
const int kImmediateTargetSize = 256;

// The bool parameter is the value of useDynamicVBOForImmediateMode, so the same picture is drawn
// and probed once with the flag off and once with it on.
class GfxDeviceGLES_ImmediateMode : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        real.reset(new glestest::RealDeviceGLES(kGfxRendererOpenGLES3x, kImmediateTargetSize, kImmediateTargetSize));
        // A skip here ends SetUp early and the test body does not run. TearDown still does, and
        // then resets environment and shader pointers that are still null.
        if (!real->Ready())
            GTEST_SKIP() << "no OpenGL ES context on this machine";
        // The shader runtime outlives a single test, so it is started just when no parser state
        // stack exists yet.
        if (Tintwork::GetParserStateStack() == nullptr)
            StartShaderRuntime();
        environment.reset(new glestest::ScopedProgramEnvironmentGLES(real->device));
        // The state reads the flag when it is made, on first use.
        GetGraphicsCapabilities().useDynamicVBOForImmediateMode = GetParam();

        ShaderAssetDesc desc;
        ASSERT_TRUE(MakeBuiltinShader("Hidden/Internal-Colored", desc));
        shader.reset(new shadertest::ScopedShader(""));
        shadertest::ReadShaderAsset(desc, *shader->shader, 0);
        const Tintwork::RuntimeShader* runtime = shader->shader->GetRuntimeShader();
        ASSERT_NE(runtime, nullptr);
        const Tintwork::SubShader* subShader = runtime->GetActiveSubShader();
        ASSERT_NE(subShader, nullptr);
        Tintwork::Program* program = subShader->passes[0]->state.GetStageProgram(Tintwork::kProgramVertex);
        ASSERT_NE(program, nullptr);
        // This is a plain pointer into the shader held by the fixture, so it can be used until
        // TearDown resets that shader.
        variant = program->GetSubProgram(0);
        ASSERT_NE(variant, nullptr);
    }
    void TearDown() override
    {
        // Teardown runs against the order of SetUp: the shader first, then the environment set up
        // on the device, and the device itself last.
        shader.reset();
        environment.reset();
        real.reset();
    }

    GfxDeviceGLES& Device() { return *real->device; }

    // The colour shader with _Color, drawing with the device's matrices.
    void ApplyColor(float r, float g, float b)
    {
        glestest::TestValueLookupGLES values;
        values.SetVector("_Color", r, g, b, 1.0f);
        dynamic_array<uint8_t> stream(kMemTempAlloc);
        bool perDrawTextures = false;
        // The values are packed into a byte stream laid out by the variant's own parameters, which
        // is why the same parameters go to ApplyGpuProgram beside the stream.
        WritePreparedValues(variant->GetParameters(), values, stream, nullptr, perDrawTextures);
        // The three arrays are parallel: program, parameters and value stream have to sit at the
        // same index, here 1, with the other five slots null.
        GpuProgram* programs[6] = {nullptr, variant->GetGpuProgram(), nullptr, nullptr, nullptr, nullptr};
        const GpuProgramParameters* layouts[6] = {nullptr, &variant->GetParameters(), nullptr, nullptr, nullptr, nullptr};
        const uint8_t* streams[6] = {nullptr, stream.data(), nullptr, nullptr, nullptr, nullptr};
        Device().ApplyGpuProgram(programs, layouts, streams);
    }

    std::unique_ptr<glestest::RealDeviceGLES> real;
    std::unique_ptr<glestest::ScopedProgramEnvironmentGLES> environment;
    std::unique_ptr<shadertest::ScopedShader> shader;
    Tintwork::SubProgram* variant = nullptr;
};

// x of strip column k (0-499) in world units at z = -4.
float ImmediateStripColumnX(int column)
{
    // Column 0 lies at -2 and column 499 at +2, so the division is by 499 and not 500. Column 383
    // gives -2 + 1532 / 499 = 1.07.
    return -2.0f + 4.0f * (float)column / 499.0f;
}
}  // namespace

TEST_P(GfxDeviceGLES_ImmediateMode, ShapesAndAStripAcrossTheBatchSeamInPerspective)
{
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.0f, 0.1f, 100.0f);
    Matrix4x4f identity;
    identity.SetIdentity();
    Device().SetCameraProjection(projection);
    // With identity view and model matrices the positions passed below are already view-space
    // positions, and z = -4 is four units in front of the camera.
    Device().SetCameraViewMatrix(identity);
    Device().SetModelMatrix(identity);
    Device().StartFrame();
    Device().SetViewportRect(0, 0, kImmediateTargetSize, kImmediateTargetSize);
    GfxRasterStateDesc noCulling = {};
    Device().BindRasterState(Device().MakeRasterStateObject(noCulling));
    Device().ClearTarget(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);

    // Upper left a red cube, upper right a green dodecahedron (both white
    // vertices times _Color), below a blue band of 500 columns.
    ApplyColor(1.0f, 0.0f, 0.0f);
    Device().DrawImmediateShape(kImmediateShapeCube, -1.0f, 0.8f, -4.0f, 0.5f);
    ApplyColor(0.0f, 1.0f, 0.0f);
    Device().DrawImmediateShape(kImmediateShapeDodecahedron, 1.0f, 0.8f, -4.0f, 0.5f);
    ApplyColor(1.0f, 1.0f, 1.0f);
    Device().ImmBegin(kPrimitiveTriangleStrip, nullptr);
    // The colour is set once for the whole strip, so vertices after the batch seam come out blue
    // only if the current colour survives the split.
    Device().ImmColor(0.0f, 0.0f, 1.0f, 1.0f);
    // Two vertices make one column: even i is the lower edge at -1.6 and odd i the upper edge at
    // -0.8. For example i = 766 and 767 both fall on column 383.
    for (int i = 0; i < 1000; ++i)
        Device().ImmVertex(ImmediateStripColumnX(i / 2), (i & 1) != 0 ? -0.8f : -1.6f, -4.0f);
    Device().ImmEnd();
    Device().FinishFrame();
    Device().ShowFrame();

    // One world unit at z = -4 is 256 / (2 tan 30° 4) = 55.4 pixels.
    const float pixelsPerUnit = kImmediateTargetSize / (2.0f * 0.57735027f * 4.0f);
    // Adding the scaled world y to the centre means pixel rows count upwards: y = 0.8 gives 128 +
    // 44.3, cut to 172, and y = -1.2 gives 61.
    auto toPixel = [pixelsPerUnit](float world) { return (int)(kImmediateTargetSize / 2 + world * pixelsPerUnit); };
    // Inside and just outside each shape.
    struct Probe
    {
        float x, y;
        uint8_t r, g, b;
    };
    // The first six probes hit the centre and two opposite corners of each shape. The five black
    // ones check the gap between the shapes, the space above the cube, below the dodecahedron and
    // beyond both sides.
    const Probe probes[] = {
        {-1.0f, 0.8f, 255, 0, 0},         {-1.3f, 0.5f, 255, 0, 0},     {-0.7f, 1.1f, 255, 0, 0},
        {1.0f, 0.8f, 0, 255, 0},          {1.3f, 0.5f, 0, 255, 0},      {0.7f, 1.1f, 0, 255, 0},
        {0.0f, 0.8f, 0, 0, 0},            {-1.0f, 1.75f, 0, 0, 0},      {1.0f, -0.15f, 0, 0, 0},
        {1.9f, 0.8f, 0, 0, 0},            {-1.9f, 0.8f, 0, 0, 0},
    };
    for (const Probe& probe : probes)
        EXPECT_TRUE(glestest::PixelNear(real->PixelAt(toPixel(probe.x), toPixel(probe.y)), probe.r, probe.g, probe.b,
                                        255, 8))
            << probe.x << ", " << probe.y;

    // The band is unbroken across the seam (strip vertices 767 and 768 end
    // the first batch at column 383) and along its whole length.
    const int bandY = toPixel(-1.2f);
    const int seamX = toPixel(ImmediateStripColumnX(383));
    // The seam column maps to pixel 187, so this checks 181 to 193. Columns are about 0.44 pixels
    // apart, and these 13 pixels span roughly 29 of them.
    for (int x = seamX - 6; x <= seamX + 6; ++x)
        EXPECT_TRUE(glestest::PixelNear(real->PixelAt(x, bandY), 0, 0, 255, 255, 8)) << "x " << x;
    // From pixel 19 in steps of 7 to 229, just inside the band's ends at about 17 and 239.
    for (int x = toPixel(-1.95f); x < toPixel(1.95f); x += 7)
        EXPECT_TRUE(glestest::PixelNear(real->PixelAt(x, bandY), 0, 0, 255, 255, 8)) << "x " << x;
    // Beyond the right end and below the lower edge the clear colour must remain, which shows that
    // no stray triangle was drawn from the seam.
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(toPixel(2.1f), bandY), 0, 0, 0, 255, 8));
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(seamX, toPixel(-1.7f)), 0, 0, 0, 255, 8));
}

INSTANTIATE_TEST_SUITE_P(Batches, GfxDeviceGLES_ImmediateMode, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("DynamicVBO") : std::string("OwnBuffer");
                         });
