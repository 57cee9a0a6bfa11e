// Skinned mesh renderers drawn on Mesa (llvmpipe) into a 64 x 64 target
// with a flat-colour program: a band of four bones bent upwards by the
// frame's skinning covers pixels the unskinned band does not, and one
// frame's skinning of 25 renderers (more command entries than the stack
// holds) gives each renderer the picture it gets skinned alone; with the
// player setting gpuSkinning the device skins the band (transform feedback)
// to the picture the CPU gives, while a band with an active blend shape stays
// on the CPU.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Meshes/SkinJob.h"
#include "Runtime/Player/Services/PlayerSettings.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/Testing/ProgramGLESTestSupport.h"
#include "Runtime/Meshes/Renderer/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/Renderer/Testing/MeshRendererTestSupport.h"
#include "Runtime/Meshes/Testing/MeshGLESTestSupport.h"

using namespace renderertest;

namespace
{
const int kSkinTarget = 64;

class Renderers_SkinnedMeshRendererGLES : public MeshRendererTest
{
protected:
    void SetUp() override
    {
        MeshRendererTest::SetUp();
        real.reset(new glestest::RealDeviceGLES(kGfxRendererOpenGLES3x, kSkinTarget, kSkinTarget));
        if (!real->Ready())
            GTEST_SKIP() << "no OpenGL ES context on this machine";
        environment.reset(new glestest::ScopedProgramEnvironmentGLES(real->device));
    }
    void TearDown() override
    {
        MeshRendererTest::TearDown();
        environment.reset();
        real.reset();
    }
    void RegisterExtraClasses() override
    {
        MeshRendererTest::RegisterExtraClasses();
        SkinnedMeshRenderer::RegisterClass();
    }

    // A band along x from -0.8 to 0.8, 0.2 high, in five columns of two
    // vertices; column c follows bone min(c, 3). Identity bind poses.
    Mesh* MakeBand()
    {
        Mesh* mesh = Make<Mesh>();
        mesh->SetName("Band");
        std::vector<Vector3f> positions;
        for (int c = 0; c < 5; ++c)
        {
            positions.push_back(Vector3f(-0.8f + 0.4f * static_cast<float>(c), -0.1f, 0.0f));
            positions.push_back(Vector3f(-0.8f + 0.4f * static_cast<float>(c), 0.1f, 0.0f));
        }
        EXPECT_TRUE(mesh->SetVertices(positions.data(), 10));
        std::vector<uint32_t> triangles;
        for (uint32_t c = 0; c < 4; ++c)
        {
            const uint32_t a = 2 * c;
            for (uint32_t index : {a, a + 2, a + 1, a + 1, a + 2, a + 3})
                triangles.push_back(index);
        }
        EXPECT_TRUE(mesh->SetTriangles(triangles.data(), static_cast<uint32_t>(triangles.size()), 0));
        dynamic_array<BoneInfluence>& skin = mesh->GetSkinForWriting();
        for (int v = 0; v < 10; ++v)
            skin.push_back(BoneInfluence{{1.0f, 0.0f, 0.0f, 0.0f}, {std::min(v / 2, 3), 0, 0, 0}});
        dynamic_array<Matrix4x4f>& bindPoses = mesh->GetBindPosesForWriting();
        bindPoses.resize_initialized(4);
        for (Matrix4x4f& pose : bindPoses)
            pose.SetIdentity();
        mesh->ClearSkinCache();
        return mesh;
    }

    // A renderer at the origin over the mesh with four bones, bone k lifted
    // by k x lift.
    SkinnedMeshRenderer* MakeSkinned(Mesh* mesh, float lift)
    {
        GameObject* go = Make<GameObject>();
        go->SetName("Skinned");
        go->AddComponentInternal(Make<Transform>());
        SkinnedMeshRenderer* renderer = static_cast<SkinnedMeshRenderer*>(AddComponent(*go, CLASS_SkinnedMeshRenderer));
        Adopt(renderer);
        go->SetActive(true);
        renderer->SetMesh(mesh->GetInstanceID());
        renderer->SetLocalAABB(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
        dynamic_array<PPtr<Transform>> bones(kMemTempAlloc);
        for (int k = 0; k < 4; ++k)
        {
            GameObject* boneObject = Make<GameObject>();
            boneObject->SetName("Bone");
            Transform* bone = Make<Transform>();
            boneObject->AddComponentInternal(bone);
            boneObject->SetActive(true);
            bone->SetPosition(Vector3f(0.0f, lift * static_cast<float>(k), 0.0f));
            bones.push_back(PPtr<Transform>(bone));
        }
        renderer->SetBones(bones);
        return renderer;
    }

    // Draws the renderer's node alone in green into a black frame.
    void Draw(SkinnedMeshRenderer& renderer, glestest::BuiltProgramGLES& built)
    {
        GfxDeviceGLES& device = *real->device;
        renderer.TransformChanged();
        std::vector<RenderNode> nodes(1);
        const RenderNodeFillRequest request{&renderer, 1.0f, 0, &memory.allocator};
        ASSERT_EQ(0, renderer.FillRenderNode(nodes.data(), request));
        meshtest::StartUnculledFrameGLES(device, nodes[0].rendererData.worldMatrix, kSkinTarget);
        glestest::TestValueLookupGLES values;
        built.Apply(device, values);
        nodes[0].drawCallback(nodes.data(), 0, *built.Bindings(), 0);
        device.FinishFrame();
        device.ShowFrame();
        ReleaseRenderNode(nodes.data(), 0);
    }

    std::vector<uint8_t> LastFrame() const
    {
        const auto& frame = real->display.GetLastFrame();
        return std::vector<uint8_t>(frame.begin(), frame.end());
    }
    bool Green(int x, int y) const { return glestest::PixelNear(real->PixelAt(x, y), 0, 255, 0, 255); }
    bool Black(int x, int y) const { return glestest::PixelNear(real->PixelAt(x, y), 0, 0, 0, 255); }

    std::unique_ptr<glestest::RealDeviceGLES> real;
    std::unique_ptr<glestest::ScopedProgramEnvironmentGLES> environment;
    NodeMemory memory;
};

// Target pixels of clip-space points (y from the bottom).
int Pixel(float clip)
{
    return static_cast<int>((clip + 1.0f) * 0.5f * static_cast<float>(kSkinTarget));
}
}  // namespace

TEST_F(Renderers_SkinnedMeshRendererGLES, BonesBendTheBandWhereARigidOneWouldNotReach)
{
    glestest::BuiltProgramGLES built(*real->device, 4, meshtest::FlatColourProgramGLES("vec4(0.0, 1.0, 0.0, 1.0)"),
                                     "Test/FlatGreen");
    ASSERT_TRUE(built.Ready());
    SkinnedMeshRenderer* straight = MakeSkinned(MakeBand(), 0.0f);
    SkinnedMeshRenderer* bent = MakeSkinned(MakeBand(), 0.2f);
    EXPECT_EQ(straight->FillRenderNode(nullptr, RenderNodeFillRequest{straight, 1.0f, 0, &memory.allocator}),
              kMeshFillSkipped)
        << "nothing to draw before the first skinning";
    dynamic_array<SkinnedMeshRenderer*> skinned(kMemTempAlloc);
    UpdateSkinnedMeshes(1, &skinned);
    ASSERT_EQ(skinned.size(), 2u);

    // Unbent: the band on the x axis.
    Draw(*straight, built);
    EXPECT_TRUE(Green(Pixel(0.6f), Pixel(0.0f)));
    EXPECT_TRUE(Green(Pixel(-0.6f), Pixel(0.0f)));
    EXPECT_TRUE(Black(Pixel(0.6f), Pixel(0.6f)));
    // Bent: the right end lifted by 0.6 (bone 3), the left end in place.
    Draw(*bent, built);
    EXPECT_TRUE(Green(Pixel(0.6f), Pixel(0.6f)));
    EXPECT_TRUE(Black(Pixel(0.6f), Pixel(0.0f)));
    EXPECT_TRUE(Green(Pixel(-0.75f), Pixel(0.0f)));
    EXPECT_TRUE(Black(Pixel(-0.6f), Pixel(-0.5f)));

    // The next frame follows the bones: straightened again.
    for (const PPtr<Transform>& bone : bent->GetBones())
        bone.Dereference()->SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
    UpdateSkinnedMeshes(1);
    Draw(*bent, built);
    EXPECT_TRUE(Green(Pixel(0.6f), Pixel(0.0f)));
    EXPECT_TRUE(Black(Pixel(0.6f), Pixel(0.6f)));
}

TEST_F(Renderers_SkinnedMeshRendererGLES, OneFrameSkinsTwentyFiveRenderersAsEachAlone)
{
    glestest::BuiltProgramGLES built(*real->device, 4, meshtest::FlatColourProgramGLES("vec4(0.0, 1.0, 0.0, 1.0)"),
                                     "Test/FlatGreen");
    ASSERT_TRUE(built.Ready());
    // Renderer i lifts its bones by (i - 12) / 40: from -0.3 to 0.3 per bone.
    std::vector<SkinnedMeshRenderer*> renderers;
    for (int i = 0; i < 25; ++i)
        renderers.push_back(MakeSkinned(MakeBand(), static_cast<float>(i - 12) / 40.0f));
    dynamic_array<SkinnedMeshRenderer*> skinned(kMemTempAlloc);
    UpdateSkinnedMeshes(1, &skinned);
    ASSERT_EQ(skinned.size(), 25u);
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(skinned[static_cast<size_t>(i)], renderers[static_cast<size_t>(i)]);
    std::vector<std::vector<uint8_t>> together;
    for (SkinnedMeshRenderer* renderer : renderers)
    {
        Draw(*renderer, built);
        together.push_back(LastFrame());
    }
    // Each alone: the others switched off for its frame.
    for (int i = 0; i < 25; ++i)
    {
        for (int k = 0; k < 25; ++k)
            renderers[static_cast<size_t>(k)]->SetEnabled(k == i);
        UpdateSkinnedMeshes(1, &skinned);
        ASSERT_EQ(skinned.size(), 1u);
        renderers[static_cast<size_t>(i)]->SetEnabled(true);
        Draw(*renderers[static_cast<size_t>(i)], built);
        EXPECT_EQ(LastFrame(), together[static_cast<size_t>(i)]) << i;
    }
    // The outermost lifts reach above and below the band's row.
    EXPECT_NE(together[0], together[24]);
}

TEST_F(Renderers_SkinnedMeshRendererGLES, TheDeviceSkinsTheBandAsTheCpuDoes)
{
    if (!GetGraphicsCapabilities().hasGPUSkinning)
        GTEST_SKIP() << "the context has no transform feedback";
    glestest::BuiltProgramGLES built(*real->device, 4, meshtest::FlatColourProgramGLES("vec4(0.0, 1.0, 0.0, 1.0)"),
                                     "Test/FlatGreen");
    ASSERT_TRUE(built.Ready());
    Mesh* band = MakeBand();
    SkinnedMeshRenderer* renderer = MakeSkinned(band, 0.2f);
    // On the CPU while no player settings say otherwise.
    UpdateSkinnedMeshes(1);
    EXPECT_EQ(nullptr, renderer->GetPoseBuffer());
    Draw(*renderer, built);
    const std::vector<uint8_t> cpu = LastFrame();
    EXPECT_TRUE(Green(Pixel(0.6f), Pixel(0.6f)));

    PlayerSettings settings(kMemBaseObject, ObjectCreationMode::CreateDefault);
    settings.gpuSkinning = true;
    Object* previous = GetManagerContext().GetManager(ManagerContext::kPlayerSettings);
    GetManagerContext().SetManager(ManagerContext::kPlayerSettings, &settings);
    SkinJobData* record = renderer->PrepareSkin(SkinnedMeshRenderer::kPrepareMayUseGpu);
    ASSERT_NE(nullptr, record);
    EXPECT_TRUE(record->skinOnDevice);
    EXPECT_NE(nullptr, renderer->GetPoseBuffer());
    EXPECT_TRUE(renderer->CanUseGPUSkinning());
    EXPECT_EQ(3, renderer->GetSkinnedBuffer()->GetBuffer()->GetUsage()) << "written by the GPU";
    SkinJobData::Release(record);
    UpdateSkinnedMeshes(1);
    Draw(*renderer, built);
    EXPECT_EQ(cpu, LastFrame()) << "the device's skinning draws the CPU's picture";

    // An active blend shape keeps the CPU path.
    BlendShapeData& shapes = band->GetBlendShapeDataForWriting();
    BlendShapeVertex delta;
    delta.vertex = Vector3f(0.0f, 0.05f, 0.0f);
    delta.index = 9;
    shapes.vertices.push_back(delta);
    MeshBlendShape frame;
    frame.vertexCount = 1;
    shapes.shapes.push_back(frame);
    MeshBlendShapeChannel channel;
    channel.frameCount = 1;
    shapes.channels.push_back(channel);
    shapes.fullWeights.push_back(1.0f);
    renderer->SetBlendShapeWeight(0, 1.0f);
    record = renderer->PrepareSkin(SkinnedMeshRenderer::kPrepareMayUseGpu);
    ASSERT_NE(nullptr, record);
    EXPECT_FALSE(record->skinOnDevice);
    SkinJobData::Release(record);
    GetManagerContext().SetManager(ManagerContext::kPlayerSettings, previous);
}
