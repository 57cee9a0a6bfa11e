// Particle billboards on Mesa (llvmpipe, no native quads: the shared quad
// index list): particle systems prepared for an identity camera and drawn
// into a 64 x 64 target with a vertex-colour program; probes near each
// billboard's corners find its colour, and a distance-sorted pair drawn
// without depth testing shows the nearer particle's colour where they
// overlap.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/Core/Jobs/JobsTestSupport.h"
#include "Runtime/Core/Memory/PageAllocator.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/Testing/ProgramGLESTestSupport.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Particles/ColorModules.h"
#include "Runtime/Particles/InitialModule.h"
#include "Runtime/Particles/ParticleGeometry.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/RotationModules.h"
#include "Runtime/Particles/Testing/ParticleWorld.h"

namespace
{
// Position through the built-in MVP, the vertex colour as it is.
const char* const kParticleColourProgramES3 =
    "#version 300 es\n"
    "#ifdef VERTEX\n"
    "uniform highp mat4 glstate_matrix_mvp;\n"
    "in highp vec4 in_POSITION0;\n"
    "in lowp vec4 in_COLOR0;\n"
    "out lowp vec4 vs_COLOR0;\n"
    "void main()\n"
    "{\n"
    "    gl_Position = glstate_matrix_mvp * in_POSITION0;\n"
    "    vs_COLOR0 = in_COLOR0;\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "in lowp vec4 vs_COLOR0;\n"
    "layout(location = 0) out mediump vec4 SV_Target0;\n"
    "void main()\n"
    "{\n"
    "    SV_Target0 = vs_COLOR0;\n"
    "}\n"
    "#endif\n";

struct GLESParticle
{
    Vector3f position;
    float size;
    ColorRGBA32 color;
};

class Particles_RendererGLES : public ::testing::Test
{
protected:
    void SetUp() override
    {
        real.reset(new glestest::RealDeviceGLES(kGfxRendererOpenGLES3x, 64, 64));
        if (!real->Ready())
            GTEST_SKIP() << "no OpenGL ES context on this machine";
        environment.reset(new glestest::ScopedProgramEnvironmentGLES(real->device));
        previous = SetGfxDevice(real->device);
        world.reset(new particlestest::ParticleWorld(0));
    }
    void TearDown() override
    {
        world.reset();
        if (real && real->Ready())
            SetGfxDevice(previous);
        DestroyMeshVertexFormatManager();
        environment.reset();
        real.reset();
    }

    ParticleSystemRenderer* MakeSystem(const std::vector<GLESParticle>& particles, uint16_t sortMode)
    {
        Transform* node = world->MakeNode("Particles");
        ParticleSystem* system = world->AddSystem(*node, nullptr);
        ParticleBuffer& buffer = system->GetBuffer();
        buffer.Resize(particles.size());
        for (size_t i = 0; i < particles.size(); ++i)
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                buffer.position[axis][i] = (&particles[i].position.x)[axis];
                buffer.velocity[axis][i] = buffer.animatedVelocity[axis][i] = 0.0f;
            }
            buffer.rotation[2][i] = 0.0f;
            buffer.size[0][i] = particles[i].size;
            buffer.color[i] = particles[i].color;
            buffer.randomSeed[i] = static_cast<uint32_t>(i);
            buffer.agePercent[i] = 0.0f;
            buffer.invStartLifetime[i] = 1.0f;
        }
        ParticleRendererSettings settings;
        settings.sortMode = sortMode;
        // The whole view is 2 units wide: no size limit.
        settings.maxParticleSize = 100.0f;
        return world->AddRenderer(*node, settings);
    }

    // Prepares and draws the renderers as one run; the frame's pixels. With
    // a texture the program samples it (times white), else it draws the
    // vertex colours.
    void Frame(const std::vector<ParticleSystemRenderer*>& renderers, GfxTextureId texture = 0)
    {
        GfxDeviceGLES& device = *real->device;
        glestest::BuiltProgramGLES built(device, 4,
                                         texture != 0 ? glestest::TexturedProgramES3() : kParticleColourProgramES3,
                                         "Test/Particle");
        ASSERT_TRUE(built.Ready());
        Matrix4x4f identity;
        identity.SetIdentity();
        device.SetCameraProjection(identity);
        device.SetCameraViewMatrix(identity);
        device.SetModelMatrix(identity);
        device.StartFrame();
        device.SetViewportRect(0, 0, 64, 64);
        GfxRasterStateDesc noCulling = {};
        device.BindRasterState(device.MakeRasterStateObject(noCulling));
        device.BindDepthState(device.MakeDepthStateObject(GfxDepthStateDesc{0, 0}));
        device.ClearTarget(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);

        ParticleCameraView view;
        view.worldToCamera.SetIdentity();
        view.worldToClip.SetIdentity();
        view.farPlaneWidth = 2.0f;
        view.farClip = 1.0f;
        view.orthographic = true;
        std::vector<BaseRenderer*> list(renderers.begin(), renderers.end());
        PrepareParticleGeometry(list.data(), static_cast<int>(list.size()), view);

        glestest::TestValueLookupGLES values;
        if (texture != 0)
        {
            values.SetVector("_Color", 1.0f, 1.0f, 1.0f, 1.0f);
            values.SetVector("_MainTex_ST", 1.0f, 1.0f, 0.0f, 0.0f);
            values.SetTexture("_MainTex", texture);
        }
        built.Apply(device, values);
        PageAllocatorPool pool(kMemTempJobAlloc, "RenderNodeQueue");
        PageAllocator allocator(pool);
        std::vector<RenderNode> nodes(renderers.size());
        std::vector<BatchRunEntry> entries;
        for (size_t i = 0; i < renderers.size(); ++i)
        {
            const RenderNodeFillRequest request{renderers[i], 1.0f, static_cast<uint32_t>(i), &allocator};
            ASSERT_EQ(static_cast<int>(i), renderers[i]->FillRenderNode(nodes.data(), request));
            entries.push_back(BatchRunEntry{static_cast<uint32_t>(i), 0});
        }
        Quarn::DrawParticleNodes(nodes.data(), BatchRunRecord{entries.data(), static_cast<int>(entries.size()), true},
                                 *built.Bindings());
        for (size_t i = 0; i < nodes.size(); ++i)
            ReleaseRenderNode(nodes.data(), static_cast<int>(i));
        device.FinishFrame();
        device.ShowFrame();
    }

    ::testing::AssertionResult PixelIs(int x, int y, uint8_t r, uint8_t g, uint8_t b)
    {
        return glestest::PixelNear(real->PixelAt(x, y), r, g, b, 255);
    }

    std::unique_ptr<glestest::RealDeviceGLES> real;
    std::unique_ptr<glestest::ScopedProgramEnvironmentGLES> environment;
    std::unique_ptr<particlestest::ParticleWorld> world;
    GfxDevice* previous = nullptr;
    jobstest::GlobalQueueScope jobs;
};
}  // namespace

TEST_F(Particles_RendererGLES, BillboardsOfTwoSystemsShowTheirColoursUpToTheirCorners)
{
    // Red at (-0.5, 0.5), green and blue at (0.5, -0.5) and (0.5, 0.5), each
    // half a unit wide: 16 x 16 pixels.
    ParticleSystemRenderer* red = MakeSystem({{Vector3f(-0.5f, 0.5f, -0.5f), 0.5f, ColorRGBA32(255, 0, 0, 255)}}, 0);
    ParticleSystemRenderer* two =
        MakeSystem({{Vector3f(0.5f, -0.5f, -0.5f), 0.5f, ColorRGBA32(0, 255, 0, 255)},
                    {Vector3f(0.5f, 0.5f, -0.5f), 0.5f, ColorRGBA32(0, 0, 255, 255)}},
                   0);
    Frame({red, two});
    struct Probe
    {
        int x, y;
        uint8_t r, g, b;
    };
    const Probe probes[] = {
        // Just inside each billboard's corners (pixels 8..23 and 40..55).
        {9, 41, 255, 0, 0}, {22, 41, 255, 0, 0}, {9, 54, 255, 0, 0}, {22, 54, 255, 0, 0},
        {41, 9, 0, 255, 0}, {54, 9, 0, 255, 0}, {41, 22, 0, 255, 0}, {54, 22, 0, 255, 0},
        {41, 41, 0, 0, 255}, {54, 54, 0, 0, 255},
        // Just outside them: the background.
        {6, 41, 0, 0, 0}, {25, 54, 0, 0, 0}, {41, 25, 0, 0, 0}, {32, 32, 0, 0, 0},
    };
    for (const Probe& probe : probes)
        EXPECT_TRUE(PixelIs(probe.x, probe.y, probe.r, probe.g, probe.b)) << probe.x << ", " << probe.y;
}

TEST_F(Particles_RendererGLES, ADistanceSortedPairShowsTheNearerColour)
{
    // Listed nearest first; without sorting the farther one, drawn last,
    // would cover it.
    for (uint16_t sort : {kParticleSortNone, kParticleSortDistance})
    {
        SCOPED_TRACE(sort);
        ParticleSystemRenderer* pair =
            MakeSystem({{Vector3f(0.0f, 0.0f, -0.2f), 0.5f, ColorRGBA32(255, 255, 0, 255)},
                        {Vector3f(0.1f, 0.0f, -0.8f), 0.5f, ColorRGBA32(0, 255, 255, 255)}},
                       sort);
        Frame({pair});
        if (sort == kParticleSortDistance)
            EXPECT_TRUE(PixelIs(34, 32, 255, 255, 0));
        else
            EXPECT_TRUE(PixelIs(34, 32, 0, 255, 255));
    }
}

TEST_F(Particles_RendererGLES, AColourGradientShowsYoungParticlesRedAndOldOnesBlue)
{
    // White particles at ages 0, 50 and 100 %, tinted by a red-to-blue
    // gradient over their lives.
    ParticleSystemRenderer* renderer =
        MakeSystem({{Vector3f(-0.5f, 0.5f, -0.5f), 0.5f, ColorRGBA32(255, 255, 255, 255)},
                    {Vector3f(0.5f, -0.5f, -0.5f), 0.5f, ColorRGBA32(255, 255, 255, 255)},
                    {Vector3f(0.5f, 0.5f, -0.5f), 0.5f, ColorRGBA32(255, 255, 255, 255)}},
                   0);
    ParticleSystem* system = renderer->GetGameObject().QueryComponent<ParticleSystem>();
    ASSERT_NE(system, nullptr);
    ParticleBuffer& buffer = system->GetBuffer();
    buffer.agePercent[0] = 0.0f;
    buffer.agePercent[1] = 100.0f;
    buffer.agePercent[2] = 50.0f;
    ColorModule& color = *buffer.sharedModules.color;
    color.enabled = true;
    color.gradient.minMaxState = kMMGGradient;
    color.gradient.maxGradient.key[0] = ColorRGBA32(255, 0, 0, 255);
    color.gradient.maxGradient.key[1] = ColorRGBA32(0, 0, 255, 255);
    Frame({renderer});
    EXPECT_TRUE(PixelIs(9, 41, 255, 0, 0));
    EXPECT_TRUE(PixelIs(22, 54, 255, 0, 0));
    EXPECT_TRUE(PixelIs(41, 9, 0, 0, 255));
    EXPECT_TRUE(PixelIs(54, 22, 0, 0, 255));
    // Half way: both halves (127 of red, 128 of blue).
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(48, 48), 127, 0, 128, 255));
    // The stored start colours are unchanged.
    EXPECT_EQ(buffer.color[0], ColorRGBA32(255, 255, 255, 255));
}

TEST_F(Particles_RendererGLES, ARotationModuleTurnsATexturedBillboard)
{
    // One billboard a unit wide (pixels 16..47) showing the 2 x 2 texture
    // (red, green, blue, white): turned by the rotation over lifetime
    // module through half a turn, each corner shows the texel of the
    // opposite corner.
    glestest::TestTextureGLES texture(*real->device);
    // The same billboard unturned first, from a system of its own (a
    // renderer keeps its geometry while the camera does not change).
    ParticleSystemRenderer* unturned =
        MakeSystem({{Vector3f(0.0f, 0.0f, -0.5f), 1.0f, ColorRGBA32(255, 255, 255, 255)}}, 0);
    ParticleSystemRenderer* renderer =
        MakeSystem({{Vector3f(0.0f, 0.0f, -0.5f), 1.0f, ColorRGBA32(255, 255, 255, 255)}}, 0);
    ParticleSystem* system = renderer->GetGameObject().QueryComponent<ParticleSystem>();
    ASSERT_NE(system, nullptr);
    const int corners[4][2] = {{18, 18}, {45, 18}, {18, 45}, {45, 45}};
    Frame({unturned}, texture.id);
    ColorRGBA32 before[4];
    for (int k = 0; k < 4; ++k)
    {
        const uint8_t* pixel = real->PixelAt(corners[k][0], corners[k][1]);
        before[k] = ColorRGBA32(pixel[0], pixel[1], pixel[2], 255);
    }
    for (int k = 0; k < 4; ++k)
    {
        for (int j = k + 1; j < 4; ++j)
            EXPECT_NE(before[k], before[j]) << "corners " << k << " and " << j;
    }

    RotationModule& rotation = *system->GetBuffer().sharedModules.rotation;
    rotation.enabled = true;
    rotation.curve.scalar = 3.14159265f;
    rotation.curve.BuildPolynomials();
    system->GetBuffer().sharedModules.initial->randomizeRotationDirection = 0.0f;
    system->UpdateOptionalArrays();
    system->GetBuffer().invStartLifetime[0] = 0.5f;
    system->SimulateStep(0, 1.0f, nullptr);
    ASSERT_EQ(system->GetBuffer().GetCount(), 1u);
    EXPECT_NEAR(system->GetBuffer().rotation[2][0], 3.14159265f, 1e-5f);
    Frame({renderer}, texture.id);
    for (int k = 0; k < 4; ++k)
    {
        const ColorRGBA32 opposite = before[3 - k];
        EXPECT_TRUE(PixelIs(corners[k][0], corners[k][1], opposite.r, opposite.g, opposite.b))
            << corners[k][0] << ", " << corners[k][1];
    }
}
