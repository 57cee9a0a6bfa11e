// Skinned mesh renderers on code-built meshes and bone transforms: the
// preparation's checks and messages, the active blend shapes, the skin
// matrices in the root bone's space, a lost root bone, the list of
// renderers, the vertex buffer's usage modes, and the cloth round trip
// through the physics module.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Core/Geometry/PhysicsModuleInterface.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Meshes/Renderer/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/Renderer/Testing/MeshRendererTestSupport.h"
#include "Runtime/Meshes/SkinJob.h"

using namespace renderertest;

namespace
{
class Renderers_SkinnedMeshRenderer : public MeshRendererTest
{
protected:
    void RegisterExtraClasses() override
    {
        MeshRendererTest::RegisterExtraClasses();
        SkinnedMeshRenderer::RegisterClass();
    }

    // A strip of four vertices along x (0, 1, 2, 3) with normals +z: the
    // first two follow bone 0, the last two bone 1. Identity bind poses.
    Mesh* MakeStrip(int32_t lastBoneIndex = 1)
    {
        Mesh* mesh = Make<Mesh>();
        mesh->SetName("Strip");
        const Vector3f positions[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(2, 0, 0), Vector3f(3, 0, 0)};
        const Vector3f normals[] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
        EXPECT_TRUE(mesh->SetVertices(positions, 4));
        EXPECT_TRUE(mesh->SetNormals(normals, 4));
        const uint32_t triangles[] = {0, 1, 2, 1, 3, 2};
        EXPECT_TRUE(mesh->SetTriangles(triangles, 6, 0));
        dynamic_array<BoneInfluence>& skin = mesh->GetSkinForWriting();
        for (int i = 0; i < 4; ++i)
            skin.push_back(BoneInfluence{{1.0f, 0.0f, 0.0f, 0.0f}, {i < 2 ? 0 : lastBoneIndex, 0, 0, 0}});
        dynamic_array<Matrix4x4f>& bindPoses = mesh->GetBindPosesForWriting();
        bindPoses.resize_initialized(2);
        bindPoses[0].SetIdentity();
        bindPoses[1].SetIdentity();
        mesh->ClearSkinCache();
        return mesh;
    }

    Transform* MakeNode(const char* name, const Vector3f& position)
    {
        GameObject* go = Make<GameObject>();
        go->SetName(name);
        Transform* transform = Make<Transform>();
        go->AddComponentInternal(transform);
        go->SetActive(true);
        transform->SetPosition(position);
        return transform;
    }

    // A renderer at the origin showing the mesh, its bones at the two
    // positions.
    SkinnedMeshRenderer* MakeSkinned(Mesh* mesh, const Vector3f& bone0 = Vector3f(0, 0, 0),
                                     const Vector3f& bone1 = Vector3f(0, 0, 0))
    {
        GameObject* go = Make<GameObject>();
        go->SetName("Skinned");
        Transform* transform = Make<Transform>();
        go->AddComponentInternal(transform);
        SkinnedMeshRenderer* renderer = static_cast<SkinnedMeshRenderer*>(AddComponent(*go, CLASS_SkinnedMeshRenderer));
        Adopt(renderer);
        EXPECT_NE(renderer, nullptr);
        go->SetActive(true);
        renderer->SetMesh(mesh != nullptr ? mesh->GetInstanceID() : kInstanceIDNone);
        dynamic_array<PPtr<Transform>> bones(kMemTempAlloc);
        bones.push_back(PPtr<Transform>(MakeNode("Bone0", bone0)));
        bones.push_back(PPtr<Transform>(MakeNode("Bone1", bone1)));
        renderer->SetBones(bones);
        return renderer;
    }

    // Skins the record into a buffer of the source's size and frees it.
    static std::vector<Vector3f> SkinnedPositions(SkinJobData* record)
    {
        std::vector<uint8_t> out(static_cast<size_t>(record->vertexCount * record->destinationStride));
        record->destination = out.data();
        DeformMesh(*record);
        std::vector<Vector3f> positions;
        for (int32_t i = 0; i < record->vertexCount; ++i)
        {
            Vector3f p;
            std::memcpy(&p, out.data() + static_cast<size_t>(i * record->destinationStride), sizeof(p));
            positions.push_back(p);
        }
        SkinJobData::Release(record);
        return positions;
    }
};
}  // namespace

TEST_F(Renderers_SkinnedMeshRenderer, PreparationChecksTheMeshAndCountsActiveBlendShapes)
{
    // No mesh: nothing to skin.
    SkinnedMeshRenderer* empty = MakeSkinned(nullptr);
    EXPECT_EQ(empty->PrepareSkin(SkinnedMeshRenderer::kPrepareKeepVertexBuffer), nullptr);

    // A bone index at the bind-pose count.
    {
        LogCapture log;
        SkinnedMeshRenderer* renderer = MakeSkinned(MakeStrip(2));
        EXPECT_EQ(renderer->PrepareSkin(SkinnedMeshRenderer::kPrepareKeepVertexBuffer), nullptr);
        EXPECT_TRUE(log.Contains("Bone influences do not match bones."));
    }

    // Blend shapes: one channel of one frame (full weight 100) moving vertex 3
    // up by 2, and a second channel.
    Mesh* mesh = MakeStrip();
    BlendShapeData& shapes = mesh->GetBlendShapeDataForWriting();
    BlendShapeVertex delta;
    delta.vertex = Vector3f(0.0f, 2.0f, 0.0f);
    delta.index = 3;
    shapes.vertices.push_back(delta);
    MeshBlendShape frame;
    frame.vertexCount = 1;
    shapes.shapes.push_back(frame);
    shapes.fullWeights.push_back(100.0f);
    MeshBlendShapeChannel channel;
    channel.frameCount = 1;
    shapes.channels.push_back(channel);
    shapes.channels.push_back(channel);
    SkinnedMeshRenderer* renderer = MakeSkinned(mesh);

    struct Case
    {
        std::vector<float> weights;
        int32_t active;
        float lastY;
    };
    const Case cases[] = {
        {{}, 0, 0.0f},
        {{0.0001f, 0.00005f}, 0, 0.0f},  // at or below the threshold: none active
        {{50.0f}, 1, 1.0f},
        {{0.0f, 60.0f}, 2, 0.0f},        // channel 1 drives the first frame too
        {{0.0f, 0.0f, 70.0f}, 0, 0.0f},  // weights past the channels count nothing
    };
    for (const Case& c : cases)
    {
        for (int32_t i = 0; i < 3; ++i)
            renderer->SetBlendShapeWeight(i, i < static_cast<int32_t>(c.weights.size()) ? c.weights[i] : 0.0f);
        SkinJobData* record = renderer->PrepareSkin(SkinnedMeshRenderer::kPrepareKeepVertexBuffer);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->blendChannelCount, c.active);
        EXPECT_EQ(record->boneCount, 2);
        EXPECT_EQ(record->vertexCount, 4);
        EXPECT_TRUE(record->hasNormals);
        EXPECT_NE(record->payload, nullptr) << "the mesh's data is held for the job";
        const std::vector<Vector3f> positions = SkinnedPositions(record);
        EXPECT_NEAR(positions[3].y, c.active == 2 ? 1.2f : c.lastY, 1e-5f) << c.active;
    }

    // A blend-shape vertex past the mesh's vertices disables the skinning.
    shapes.vertices[0].index = 9;
    renderer->SetBlendShapeWeight(0, 50.0f);
    LogCapture log;
    EXPECT_EQ(renderer->PrepareSkin(SkinnedMeshRenderer::kPrepareKeepVertexBuffer), nullptr);
    EXPECT_TRUE(log.Contains("Bone influences do not match bones."));
}

TEST_F(Renderers_SkinnedMeshRenderer, BonesMoveTheirVerticesInTheRootBonesSpace)
{
    // Bone 1 lifted by 1: the last two vertices follow it; the renderer (the
    // root, no root bone) sits at (10, 0, 0), so bones at world x = 10 leave x.
    Mesh* mesh = MakeStrip();
    SkinnedMeshRenderer* renderer = MakeSkinned(mesh, Vector3f(10, 0, 0), Vector3f(10, 1, 0));
    Transform* own = renderer->GetGameObject().QueryComponent<Transform>();
    own->SetPosition(Vector3f(10, 0, 0));
    EXPECT_EQ(renderer->GetRootBoneTransform(), own) << "no root bone: the renderer's own";
    std::vector<Vector3f> positions = SkinnedPositions(renderer->PrepareSkin(SkinnedMeshRenderer::kPrepareKeepVertexBuffer));
    ASSERT_EQ(positions.size(), 4u);
    EXPECT_EQ(positions[0], Vector3f(0, 0, 0));
    EXPECT_EQ(positions[1], Vector3f(1, 0, 0));
    EXPECT_EQ(positions[2], Vector3f(2, 1, 0));
    EXPECT_EQ(positions[3], Vector3f(3, 1, 0));

    // A root bone at (10, 5, 0): the same bones come out 5 lower. A root bone
    // that is gone falls back to the renderer's own transform.
    Transform* root = MakeNode("Root", Vector3f(10, 5, 0));
    renderer->SetRootBone(root->GetInstanceID());
    EXPECT_EQ(renderer->GetRootBoneTransform(), root);
    positions = SkinnedPositions(renderer->PrepareSkin(SkinnedMeshRenderer::kPrepareKeepVertexBuffer));
    EXPECT_EQ(positions[0], Vector3f(0, -5, 0));
    EXPECT_EQ(positions[3], Vector3f(3, -4, 0));
    DestroyObjectWithChecks(&root->GetGameObject());
    EXPECT_EQ(renderer->GetRootBoneTransform(), own);

    // A bone that is gone counts as the identity; no bone resolving skips
    // the renderer.
    const dynamic_array<PPtr<Transform>> bones = renderer->GetBones();
    DestroyObjectWithChecks(&bones[1].Dereference()->GetGameObject());
    positions = SkinnedPositions(renderer->PrepareSkin(SkinnedMeshRenderer::kPrepareKeepVertexBuffer));
    EXPECT_EQ(positions[3], Vector3f(-7, 0, 0)) << "identity world matrix, then the root's inverse";
    DestroyObjectWithChecks(&bones[0].Dereference()->GetGameObject());
    EXPECT_EQ(renderer->PrepareSkin(SkinnedMeshRenderer::kPrepareKeepVertexBuffer), nullptr);

    // Without a bone list the mesh is not skinned (no animator binding).
    renderer->SetBones(dynamic_array<PPtr<Transform>>(kMemTempAlloc));
    EXPECT_EQ(renderer->PrepareSkin(SkinnedMeshRenderer::kPrepareKeepVertexBuffer), nullptr);
}

TEST_F(Renderers_SkinnedMeshRenderer, RenderersJoinTheListAndLeaveItWhenDestroyed)
{
    const size_t before = SkinnedMeshRenderer::GetRegistered().size();
    SkinnedMeshRenderer* a = MakeSkinned(MakeStrip());
    SkinnedMeshRenderer* b = MakeSkinned(MakeStrip());
    ASSERT_EQ(SkinnedMeshRenderer::GetRegistered().size(), before + 2);
    EXPECT_EQ(SkinnedMeshRenderer::GetRegistered()[before], a);
    EXPECT_EQ(SkinnedMeshRenderer::GetRegistered()[before + 1], b);
    DestroyObjectWithChecks(&a->GetGameObject());
    ASSERT_EQ(SkinnedMeshRenderer::GetRegistered().size(), before + 1);
    EXPECT_EQ(SkinnedMeshRenderer::GetRegistered()[before], b);
}

TEST_F(Renderers_SkinnedMeshRenderer, TheVertexBufferModeFollowsTheDevice)
{
    struct Case
    {
        GfxRendererType renderer;
        bool streaming;
        int mode;
    };
    const Case cases[] = {
        {kGfxRendererNone, false, 2},      {kGfxRendererOpenGLES20, false, 1}, {kGfxRendererOpenGLES3x, true, 2},
        {kGfxRendererOpenGLCore, true, 2}, {kGfxRendererOpenGLES3x, false, 1}, {kGfxRendererMetal, true, 1},
    };
    const GfxRendererType saved = device.GetRenderer();
    const bool savedStreaming = GetGraphicsCapabilities().supportsStreamingBuffers;
    for (const Case& c : cases)
    {
        device.SetRendererType(c.renderer);
        GetGraphicsCapabilities().supportsStreamingBuffers = c.streaming;
        EXPECT_EQ(SkinnedMeshRenderer::ChooseVertexBufferMode(device), c.mode) << c.renderer << " " << c.streaming;
    }
    device.SetRendererType(saved);
    GetGraphicsCapabilities().supportsStreamingBuffers = savedStreaming;
}

namespace
{
// The physics module's cloth side as a test double: records each hand-over
// (copying the positions and normals it was given) and answers fixed bounds.
class RecordingClothPhysics : public IPhysics
{
public:
    PhysicsKitMesh* CreateMeshCollisionData(Mesh*, bool, const Matrix4x4f*, int) override { return nullptr; }
    PhysicsKitMesh* CreateMeshFromBakedData(int, const void*, size_t) override { return nullptr; }
    void ReleaseTriangleMesh(PhysicsKitMesh*) override {}
    void ReleaseConvexMesh(PhysicsKitMesh*) override {}
    Vector3f GetGravity() override { return Vector3f(0.0f, -9.81f, 0.0f); }
    void UpdateClothSkinning(Cloth* cloth, void* positions, void* normals, void*, int stride, bool writeBack) override
    {
        handed.push_back(cloth);
        strides.push_back(stride);
        lastPositions.clear();
        lastNormals.clear();
        for (int i = 0; i < vertexCount; ++i)
        {
            Vector3f p, n;
            std::memcpy(&p, static_cast<uint8_t*>(positions) + i * stride, sizeof(p));
            lastPositions.push_back(p);
            if (normals != nullptr)
            {
                std::memcpy(&n, static_cast<uint8_t*>(normals) + i * stride, sizeof(n));
                lastNormals.push_back(n);
            }
        }
        // What a cloth writes back: every position lowered by 1.
        for (int i = 0; i < vertexCount; ++i)
        {
            Vector3f p = lastPositions[static_cast<size_t>(i)] - Vector3f(0.0f, 1.0f, 0.0f);
            std::memcpy(static_cast<uint8_t*>(positions) + i * stride, &p, sizeof(p));
        }
        writeBacks += writeBack ? 1 : 0;
    }
    bool GetClothWorldBounds(Cloth*, Vector3f& centre, Vector3f& extent) override
    {
        centre = Vector3f(5.0f, 1.0f, 0.0f);
        extent = Vector3f(1.0f, 2.0f, 3.0f);
        return true;
    }

    int vertexCount = 0;
    std::vector<Cloth*> handed;
    std::vector<int> strides;
    std::vector<Vector3f> lastPositions, lastNormals;
    int writeBacks = 0;
};
}  // namespace

TEST_F(Renderers_SkinnedMeshRenderer, AClothRendererIsSkinnedForItsClothAndUploadedAfterIt)
{
    RecordingClothPhysics physics;
    physics.vertexCount = 4;
    IPhysics* previous = SetIPhysics(&physics);
    // No bones: a cloth's record turns the positions by the root's world
    // rotation (90 degrees about y here) and moves them nowhere.
    Mesh* mesh = MakeStrip();
    mesh->GetBindPosesForWriting().clear();
    mesh->GetSkinForWriting().clear();
    mesh->ClearSkinCache();
    SkinnedMeshRenderer* renderer = MakeSkinned(mesh);
    renderer->SetBones(dynamic_array<PPtr<Transform>>(kMemTempAlloc));
    Transform& root = *renderer->GetGameObject().QueryComponent<Transform>();
    root.SetPosition(Vector3f(4.0f, 0.0f, 0.0f));
    root.SetRotation(AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), 1.5707964f));
    Cloth* cloth = reinterpret_cast<Cloth*>(&physics);  // any address: the renderer only passes it on
    renderer->SetCloth(cloth);
    EXPECT_FALSE(renderer->CanUseGPUSkinning());

    dynamic_array<SkinnedMeshRenderer*> skinned(kMemTempAlloc);
    UpdateSkinnedMeshes(1, &skinned);
    EXPECT_TRUE(skinned.empty()) << "the frame's skinning leaves cloth renderers alone";
    UpdateSkinnedMeshes(0, &skinned);
    ASSERT_EQ(skinned.size(), 1u);
    ASSERT_EQ(physics.handed.size(), 1u);
    EXPECT_EQ(physics.handed[0], cloth);
    EXPECT_EQ(physics.strides[0], 24) << "positions and normals";
    EXPECT_EQ(physics.writeBacks, 0);
    ASSERT_EQ(physics.lastPositions.size(), 4u);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(physics.lastPositions[static_cast<size_t>(i)].x, 0.0f, 1e-6f) << i;
        EXPECT_NEAR(physics.lastPositions[static_cast<size_t>(i)].z, -static_cast<float>(i), 1e-6f) << i;
        // The one-matrix copy turns positions only.
        EXPECT_EQ(physics.lastNormals[static_cast<size_t>(i)], Vector3f(0.0f, 0.0f, 1.0f)) << i;
    }
    // The upload takes what the cloth wrote back; the bounds come from the
    // cloth's world box in the root's space.
    UploadClothSkinnedMeshes(skinned);
    Vector3f written;
    std::memcpy(&written, renderer->GetClothVertices().data() + 24, sizeof(written));
    EXPECT_NEAR(written.y, -1.0f, 1e-6f);
    const AABB& bounds = renderer->GetLocalAABB();
    EXPECT_NEAR(bounds.m_Center.x, 0.0f, 1e-5f);
    EXPECT_NEAR(bounds.m_Center.y, 1.0f, 1e-5f);
    EXPECT_NEAR(bounds.m_Center.z, 1.0f, 1e-5f) << "x 5 in the world is z 1 in the turned root";
    EXPECT_NEAR(bounds.m_Extent.x, 3.0f, 1e-5f);
    EXPECT_NEAR(bounds.m_Extent.z, 1.0f, 1e-5f);
    renderer->SetCloth(nullptr);
    SetIPhysics(previous);
}
