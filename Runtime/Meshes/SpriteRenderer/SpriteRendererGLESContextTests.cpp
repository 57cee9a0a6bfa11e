// Sprites on Mesa (llvmpipe): two sprites sampling a four-colour texture,
// drawn into a 64 x 64 target once singly (the model matrix set per sprite)
// and once as one batched run (world-space vertices written by jobs), give
// the same pixels; probes of each sprite's quadrants find the texture's
// colours, mirrored for the flipped sprite.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/Core/Jobs/JobsTestSupport.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/Testing/ProgramGLESTestSupport.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/SpriteRenderer/Sprite.h"
#include "Runtime/Meshes/SpriteRenderer/SpriteRenderer.h"

class Sprites_SpriteRendererGLES : public ::testing::Test
{
protected:
    void SetUp() override
    {
        real.reset(new glestest::RealDeviceGLES(kGfxRendererOpenGLES3x, 64, 64));
        if (!real->Ready())
            GTEST_SKIP() << "no OpenGL ES context on this machine";
        environment.reset(new glestest::ScopedProgramEnvironmentGLES(real->device));
        previous = SetGfxDevice(real->device);
    }
    void TearDown() override
    {
        if (real && real->Ready())
            SetGfxDevice(previous);
        DestroyMeshVertexFormatManager();
        environment.reset();
        real.reset();
    }

    std::unique_ptr<glestest::RealDeviceGLES> real;
    std::unique_ptr<glestest::ScopedProgramEnvironmentGLES> environment;
    GfxDevice* previous = nullptr;
    jobstest::GlobalQueueScope jobs;
};

TEST_F(Sprites_SpriteRendererGLES, SingleAndBatchedDrawsGiveTheSamePixelsAndTheTexturesQuadrants)
{
    GfxDeviceGLES& device = *real->device;
    glestest::BuiltProgramGLES built(device, 4, glestest::TexturedProgramES3(), "Test/Sprite");
    ASSERT_TRUE(built.Ready());
    glestest::TestTextureGLES texture(device);

    // A unit quad centred on its pivot, sampling the whole texture.
    SharedSpriteRenderData* quad = SharedSpriteRenderData::Create();
    const SpriteVertex corners[4] = {{Vector3f(-0.5f, 0.5f, 0), Vector2f(0, 1)},
                                     {Vector3f(0.5f, 0.5f, 0), Vector2f(1, 1)},
                                     {Vector3f(-0.5f, -0.5f, 0), Vector2f(0, 0)},
                                     {Vector3f(0.5f, -0.5f, 0), Vector2f(1, 0)}};
    quad->vertices.assign(corners, corners + 4);
    const uint16_t triangles[6] = {0, 1, 2, 2, 1, 3};
    quad->indices.assign(triangles, triangles + 6);

    // Two nodes: the left half of the target, and the right half mirrored
    // in x. Clip space is the world here (identity camera).
    SpriteNodeData data[2];
    RenderNode nodes[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        data[i] = SpriteNodeData{quad, static_cast<uint8_t>(i), 0, ColorRGBAf(1, 1, 1, 1)};
        nodes[i].customData = &data[i];
        Matrix4x4f& world = nodes[i].rendererData.worldMatrix;
        world.SetScale(Vector3f(1.0f, 2.0f, 1.0f));
        world.SetPosition(Vector3f(i == 0 ? -0.5f : 0.5f, 0, 0));
    }

    auto frame = [&](bool batched) {
        Matrix4x4f identity;
        identity.SetIdentity();
        device.SetCameraProjection(identity);
        device.SetCameraViewMatrix(identity);
        device.SetModelMatrix(identity);
        device.StartFrame();
        device.SetViewportRect(0, 0, 64, 64);
        GfxRasterStateDesc noCulling = {};
        device.BindRasterState(device.MakeRasterStateObject(noCulling));
        device.ClearTarget(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        glestest::TestValueLookupGLES values;
        values.SetTexture("_MainTex", texture.id);
        values.SetVector("_MainTex_ST", 1, 1, 0, 0);
        values.SetVector("_Color", 1, 1, 1, 1);
        built.Apply(device, values);
        if (batched)
        {
            const BatchRunEntry entries[2] = {{0, 0}, {1, 0}};
            Quarn::DrawSpriteNodesBatched(nodes, BatchRunRecord{entries, 2, true}, *built.Bindings());
        }
        else
        {
            for (int i = 0; i < 2; ++i)
            {
                device.SetModelMatrix(nodes[i].rendererData.worldMatrix);
                Quarn::DrawSpriteNode(nodes, i, *built.Bindings(), 0);
            }
        }
        device.FinishFrame();
        device.ShowFrame();
        std::vector<uint8_t> pixels;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                pixels.insert(pixels.end(), real->PixelAt(x, y), real->PixelAt(x, y) + 4);
        return pixels;
    };

    const std::vector<uint8_t> single = frame(false);
    const std::vector<uint8_t> batched = frame(true);
    EXPECT_TRUE(single == batched);

    struct Probe
    {
        int x, y;
        uint8_t r, g, b;
    };
    const Probe probes[] = {
        // The left sprite: red and green below, blue and white above.
        {8, 16, 255, 0, 0},
        {24, 16, 0, 255, 0},
        {8, 48, 0, 0, 255},
        {24, 48, 255, 255, 255},
        // The right sprite, mirrored in x.
        {40, 16, 0, 255, 0},
        {56, 16, 255, 0, 0},
        {40, 48, 255, 255, 255},
        {56, 48, 0, 0, 255},
    };
    for (const Probe& probe : probes)
    {
        const uint8_t* pixel = batched.data() + (static_cast<size_t>(probe.y) * 64 + probe.x) * 4;
        EXPECT_TRUE(glestest::PixelNear(pixel, probe.r, probe.g, probe.b, 255)) << probe.x << ", " << probe.y;
    }
    quad->Release();
}
