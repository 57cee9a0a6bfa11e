// Mesh particles on Mesa (llvmpipe): a particle system in the Mesh render
// mode with a coloured quad mesh, prepared for an identity camera and drawn
// into a 64 x 64 target; probes find each copy of the quad at its
// particle's place in the particle's colour times the mesh's, and with the
// texture sheet on UV0 each copy shows the tile of its frame.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/Core/Jobs/JobsTestSupport.h"
#include "Runtime/Core/Memory/PageAllocator.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/Testing/ProgramGLESTestSupport.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Particles/ParticleGeometry.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/Testing/ParticleWorld.h"
#include "Runtime/Particles/UVModule.h"

namespace
{
// One source holds both stages, split by the VERTEX and FRAGMENT defines. The fragment stage
// passes the vertex colour through and multiplies nothing, so the tint a probe sees must already
// be in the vertices that the particle geometry wrote.
const char* const kMeshParticleColourProgramES3 =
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

// Each test builds its own GL context, world and system. MakeQuadMesh and MakeSystem set up the
// scene, Frame prepares and draws it once, and PixelIs reads the result back. The order in SetUp
// matters, and TearDown undoes it.
class Particles_MeshRendererGLES : public ::testing::Test
{
protected:
    void SetUp() override
    {
        real.reset(new glestest::RealDeviceGLES(kGfxRendererOpenGLES3x, 64, 64));
        // The skip leaves SetUp here, with environment and world still null and the global device
        // untouched. GoogleTest still calls TearDown after a skip, so TearDown has to cope with
        // that state.
        if (!real->Ready())
            GTEST_SKIP() << "no OpenGL ES context on this machine";
        environment.reset(new glestest::ScopedProgramEnvironmentGLES(real->device));
        // The world is made after the switch, so whatever it creates finds the real device as the
        // current one.
        previous = SetGfxDevice(real->device);
        world.reset(new particlestest::ParticleWorld(0));
    }
    void TearDown() override
    {
        // The world goes first, while the real device is still current. After a skip this resets a
        // null pointer, which does nothing.
        world.reset();
        // SetUp swapped the device only if the context was ready. Without this test a skipped run
        // would install the null previous.
        if (real && real->Ready())
            SetGfxDevice(previous);
        DestroyMeshVertexFormatManager();
        environment.reset();
        real.reset();
    }

    // A quad half a unit wide in the x-y plane, magenta, with UV0 over the
    // whole texture.
    Mesh* MakeQuadMesh()
    {
        Mesh* mesh = world->Make<Mesh>();
        // The corners run counter-clockwise from the bottom left, and the UV pairs below follow
        // the same order. The two triangles share the diagonal from corner 0 to corner 2.
        const Vector3f positions[4] = {Vector3f(-0.25f, -0.25f, 0), Vector3f(0.25f, -0.25f, 0),
                                       Vector3f(0.25f, 0.25f, 0), Vector3f(-0.25f, 0.25f, 0)};
        const ColorRGBA32 colours[4] = {ColorRGBA32(255, 0, 255, 255), ColorRGBA32(255, 0, 255, 255),
                                        ColorRGBA32(255, 0, 255, 255), ColorRGBA32(255, 0, 255, 255)};
        const float uvs[8] = {0, 0, 1, 0, 1, 1, 0, 1};
        const uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
        EXPECT_TRUE(mesh->SetVertices(positions, 4));
        EXPECT_TRUE(mesh->SetColors32(colours, 4));
        EXPECT_TRUE(mesh->SetUVs(0, uvs, 2, 4));
        EXPECT_TRUE(mesh->SetIndices(triangles, 6, 0, 0, kMeshIndices16Bit));
        return mesh;
    }

    // Two particles: white at (-0.5, 0.5) aged 0, cyan at (0.5, -0.5) aged
    // 60 % of their lives.
    ParticleSystemRenderer* MakeSystem(Mesh& mesh)
    {
        // The particle records are written straight into the buffer, so no emission or simulation
        // step is needed and the positions and ages are exact.
        Transform* node = world->MakeNode("MeshParticles");
        system = world->AddSystem(*node, nullptr);
        ParticleBuffer& buffer = system->GetBuffer();
        buffer.Resize(2);
        const Vector3f positions[2] = {Vector3f(-0.5f, 0.5f, -0.5f), Vector3f(0.5f, -0.5f, -0.5f)};
        const ColorRGBA32 colours[2] = {ColorRGBA32(255, 255, 255, 255), ColorRGBA32(0, 255, 255, 255)};
        for (size_t i = 0; i < 2; ++i)
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                // The buffer keeps one array per axis, while Vector3f holds x, y and z side by
                // side; indexing from the address of x picks the axis.
                buffer.position[axis][i] = (&positions[i].x)[axis];
                buffer.velocity[axis][i] = buffer.animatedVelocity[axis][i] = 0.0f;
            }
            buffer.rotation[2][i] = 0.0f;
            buffer.size[0][i] = 1.0f;
            buffer.color[i] = colours[i];
            buffer.randomSeed[i] = static_cast<uint32_t>(i);
            buffer.invStartLifetime[i] = 1.0f;
        }
        // Ages are percentages from 0 to 100, not fractions, so 60 means 0.6 of the lifetime.
        buffer.agePercent[0] = 0.0f;
        buffer.agePercent[1] = 60.0f;
        ParticleRendererSettings settings;
        settings.renderMode = kParticleRenderMesh;
        settings.maxParticleSize = 100.0f;
        ParticleSystemRenderer* renderer = world->AddRenderer(*node, settings);
        renderer->SetMesh(0, mesh.GetInstanceID());
        renderer->RefreshMeshes();
        return renderer;
    }

    // Draws one frame by the renderer's own path: prepare the geometry, fill a render node, draw
    // it, release it. Texture 0 selects the colour program, any other id the textured one. The
    // ASSERT macros need a void function, and a failure leaves only Frame, so the probes of the
    // calling test still run.
    void Frame(ParticleSystemRenderer* renderer, GfxTextureId texture = 0)
    {
        GfxDeviceGLES& device = *real->device;
        glestest::BuiltProgramGLES built(device, 4,
                                         texture != 0 ? glestest::TexturedProgramES3() : kMeshParticleColourProgramES3,
                                         "Test/MeshParticle");
        ASSERT_TRUE(built.Ready());
        // With identity matrices world units are clip units, so a coordinate c lands at pixel (c +
        // 1) * 32: -0.5 gives 16 and 0.5 gives 48.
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
        // Opaque black is the colour that the probes outside the quads expect.
        device.ClearTarget(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);

        ParticleCameraView view;
        view.worldToCamera.SetIdentity();
        view.worldToClip.SetIdentity();
        // The width of 2 matches the clip range from -1 to 1 that the identity matrices show.
        view.farPlaneWidth = 2.0f;
        view.farClip = 1.0f;
        view.orthographic = true;
        BaseRenderer* list[1] = {renderer};
        PrepareParticleGeometry(list, 1, view);

        glestest::TestValueLookupGLES values;
        if (texture != 0)
        {
            // White and a tiling of 1 with offset 0 are neutral values, so the texel reaches the
            // target unchanged.
            values.SetVector("_Color", 1.0f, 1.0f, 1.0f, 1.0f);
            values.SetVector("_MainTex_ST", 1.0f, 1.0f, 0.0f, 0.0f);
            values.SetTexture("_MainTex", texture);
        }
        built.Apply(device, values);
        // The pool and allocator are declared before the nodes, so they are destroyed after them.
        // The node is filled with this allocator and must be released while it still exists.
        PageAllocatorPool pool(kMemTempJobAlloc, "RenderNodeQueue");
        PageAllocator allocator(pool);
        std::vector<RenderNode> nodes(1);
        const RenderNodeFillRequest request{renderer, 1.0f, 0, &allocator};
        // The one node goes into slot 0, the index that the draw entry and the release below use.
        ASSERT_EQ(0, renderer->FillRenderNode(nodes.data(), request));
        const BatchRunEntry entry{0, 0};
        Quarn::DrawParticleNodes(nodes.data(), BatchRunRecord{&entry, 1, true}, *built.Bindings());
        ReleaseRenderNode(nodes.data(), 0);
        device.FinishFrame();
        device.ShowFrame();
    }

    ::testing::AssertionResult PixelIs(int x, int y, uint8_t r, uint8_t g, uint8_t b)
    {
        // Alpha is compared with 255 throughout: the clear, the mesh colours and the particle
        // colours are all opaque.
        return glestest::PixelNear(real->PixelAt(x, y), r, g, b, 255);
    }

    std::unique_ptr<glestest::RealDeviceGLES> real;
    std::unique_ptr<glestest::ScopedProgramEnvironmentGLES> environment;
    std::unique_ptr<particlestest::ParticleWorld> world;
    // Set by MakeSystem, null before it. The texture sheet test reaches the UV module through it.
    ParticleSystem* system = nullptr;
    GfxDevice* previous = nullptr;
    // A direct member, so it is constructed before SetUp runs and destroyed after TearDown,
    // covering all the work between them.
    jobstest::GlobalQueueScope jobs;
};

struct MeshProbe
{
    // Pixel coordinates with y counting upward: the particle at y 0.5 is expected in rows 40 to
    // 55.
    int x, y;
    uint8_t r, g, b;
};
}  // namespace

// White times magenta stays magenta, and cyan times magenta leaves (0, 0, 255). The probes take
// points near the four corners of each quad, then points just outside the edges, the centre and
// the empty upper right quarter, so a wrong size or place shows up as well as a wrong colour.
TEST_F(Particles_MeshRendererGLES, MeshCopiesShowAtTheirParticlesTintedByTheParticleColour)
{
    ParticleSystemRenderer* renderer = MakeSystem(*MakeQuadMesh());
    Frame(renderer);
    // Both particles use the same mesh and are expected to share one batch.
    EXPECT_EQ(renderer->GetGeometry().meshBatches.batchCount, 1);
    EXPECT_EQ(renderer->GetGeometry().particleCount, 2u);
    // Each quad covers pixels 8..23 or 40..55 on both axes.
    const MeshProbe probes[] = {
        {9, 41, 255, 0, 255}, {22, 54, 255, 0, 255}, {9, 54, 255, 0, 255}, {22, 41, 255, 0, 255},
        {41, 9, 0, 0, 255},   {54, 22, 0, 0, 255},   {41, 22, 0, 0, 255},  {54, 9, 0, 0, 255},
        {6, 41, 0, 0, 0},     {25, 54, 0, 0, 0},     {41, 25, 0, 0, 0},    {32, 32, 0, 0, 0},
        {41, 41, 0, 0, 0},
    };
    for (const MeshProbe& probe : probes)
        EXPECT_TRUE(PixelIs(probe.x, probe.y, probe.r, probe.g, probe.b)) << probe.x << ", " << probe.y;
}

// The cyan particle must show pure red here, though its tint times the magenta mesh has no red.
// These probes therefore check the texture coordinates alone, not the vertex colour.
TEST_F(Particles_MeshRendererGLES, TheTextureSheetOnUV0ShowsEachParticlesFrame)
{
    glestest::TestTextureGLES texture(*real->device);
    ParticleSystemRenderer* renderer = MakeSystem(*MakeQuadMesh());
    // A 2 x 2 sheet over the lifetime: the young particle shows frame 0
    // (the top-left texel, blue), the one at 60 % frame 2 (bottom-left,
    // red).
    UVModule& uv = *system->GetBuffer().sharedModules.uv;
    // The module is changed before Frame, as the geometry is prepared there. Four tiles over the
    // lifetime put age 60 % at 0.6 * 4 = 2.4, which is frame 2.
    uv.enabled = true;
    uv.tilesX = 2;
    uv.tilesY = 2;
    uv.CheckConsistency();
    Frame(renderer, texture.id);
    const MeshProbe probes[] = {
        {10, 42, 0, 0, 255}, {21, 53, 0, 0, 255}, {42, 10, 255, 0, 0}, {53, 21, 255, 0, 0}, {32, 32, 0, 0, 0},
    };
    for (const MeshProbe& probe : probes)
        EXPECT_TRUE(PixelIs(probe.x, probe.y, probe.r, probe.g, probe.b)) << probe.x << ", " << probe.y;
}
