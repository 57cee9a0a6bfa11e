// A cloth played for 60 frames of 1/30 s on the OpenGL ES device (Mesa,
// llvmpipe):
// a flat sheet of quads held by its two back corners falls from the
// horizontal, where the camera (clip space, looking along z) sees only its
// edge, and hangs below them; the drawn frame of the settled sheet is
// probed at 64 x 64.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/Testing/ProgramGLESTestSupport.h"
#include "Runtime/Meshes/Testing/MeshGLESTestSupport.h"
#include "Runtime/Physics/Testing/ClothTestSupport.h"

using namespace clothtest;

namespace
{
const int kClothTarget = 64;
// Frames of 1/30 s: two seconds of cloth in 60 frames.
const float kFrameTime = 1.0f / 30.0f;

class Physics_ClothGLES : public ClothTest
{
protected:
    void SetUp() override
    {
        ClothTest::SetUp();
        real.reset(new glestest::RealDeviceGLES(kGfxRendererOpenGLES3x, kClothTarget, kClothTarget));
        if (!real->Ready())
            GTEST_SKIP() << "no OpenGL ES context on this machine";
        environment.reset(new glestest::ScopedProgramEnvironmentGLES(real->device));
    }
    void TearDown() override
    {
        ClothTest::TearDown();
        environment.reset();
        real.reset();
    }

    // The renderer's node alone in green on black.
    void Draw(SkinnedMeshRenderer& renderer, glestest::BuiltProgramGLES& built)
    {
        GfxDeviceGLES& device = *real->device;
        renderer.TransformChanged();
        std::vector<RenderNode> nodes(1);
        const RenderNodeFillRequest request{&renderer, 1.0f, 0, &memory.allocator};
        ASSERT_EQ(0, renderer.FillRenderNode(nodes.data(), request));
        meshtest::StartUnculledFrameGLES(device, nodes[0].rendererData.worldMatrix, kClothTarget);
        glestest::TestValueLookupGLES values;
        built.Apply(device, values);
        nodes[0].drawCallback(nodes.data(), 0, *built.Bindings(), 0);
        device.FinishFrame();
        device.ShowFrame();
        ReleaseRenderNode(nodes.data(), 0);
    }
    bool Green(float x, float y) const
    {
        return glestest::PixelNear(real->PixelAt(Pixel(x), Pixel(y)), 0, 255, 0, 255);
    }
    bool Black(float x, float y) const
    {
        return glestest::PixelNear(real->PixelAt(Pixel(x), Pixel(y)), 0, 0, 0, 255);
    }
    // The target pixel of a clip-space coordinate.
    static int Pixel(float clip) { return static_cast<int>((clip + 1.0f) * 0.5f * static_cast<float>(kClothTarget)); }
    std::vector<uint8_t> LastFrame() const
    {
        const auto& frame = real->display.GetLastFrame();
        return std::vector<uint8_t>(frame.begin(), frame.end());
    }

    std::unique_ptr<glestest::RealDeviceGLES> real;
    std::unique_ptr<glestest::ScopedProgramEnvironmentGLES> environment;
    renderertest::NodeMemory memory;
};

TEST_F(Physics_ClothGLES, ASheetHeldByTwoCornersFallsAndHangsBelowThemInSixtyFrames)
{
    glestest::BuiltProgramGLES built(*real->device, 4, meshtest::FlatColourProgramGLES("vec4(0.0, 1.0, 0.0, 1.0)"),
                                     "Test/FlatGreen");
    ASSERT_TRUE(built.Ready());
    // 9 x 9 vertices, 1.2 wide, at y = 0.6; the corners at z = -0.6 hold.
    Mesh* sheet = MakeGrid(9, 1.2f, 0.6f);
    SkinnedMeshRenderer* renderer = MakeRenderer(sheet);
    Cloth* cloth = Attach(*renderer);
    cloth->SetDamping(0.1f);
    cloth->Setup();
    ASSERT_TRUE(cloth->SetCoefficients(Fixing(81, {0, 8})));
    cloth->Setup();
    ASSERT_NE(cloth->GetKitCloth(), nullptr);

    // The first frame: still flat, seen edge on.
    PhysicsClothStep(kFrameTime);
    PhysicsManager::FinishClothSkinning();
    Draw(*renderer, built);
    EXPECT_TRUE(Black(0.0f, 0.0f));
    EXPECT_TRUE(Black(0.0f, -0.4f));

    for (int frame = 1; frame < 60; ++frame)
    {
        PhysicsClothStep(kFrameTime);
        PhysicsManager::FinishClothSkinning();
    }
    Draw(*renderer, built);
    // Hanging: it covers the middle below the held edge, from the corners'
    // height down towards the sheet's length below them.
    EXPECT_TRUE(Green(0.0f, 0.3f));
    EXPECT_TRUE(Green(0.0f, 0.0f));
    EXPECT_TRUE(Green(0.0f, -0.3f));
    EXPECT_TRUE(Green(-0.5f, 0.5f));
    EXPECT_TRUE(Green(0.5f, 0.5f));
    // Nothing above the held corners, beside them, or below the sheet's length.
    EXPECT_TRUE(Black(0.0f, 0.8f));
    EXPECT_TRUE(Black(-0.8f, 0.0f));
    EXPECT_TRUE(Black(0.8f, 0.0f));
    EXPECT_TRUE(Black(0.0f, -0.85f));
    // Settled: 60 more frames leave the same picture.
    const std::vector<uint8_t> settled = LastFrame();
    for (int frame = 0; frame < 60; ++frame)
    {
        PhysicsClothStep(kFrameTime);
        PhysicsManager::FinishClothSkinning();
    }
    Draw(*renderer, built);
    size_t changed = 0;
    const std::vector<uint8_t> later = LastFrame();
    for (size_t i = 0; i < later.size(); i += 4)
        changed += later[i + 1] != settled[i + 1] ? 1 : 0;
    EXPECT_LE(changed, 8u) << "pixels that changed in the second second";
}
}  // namespace
