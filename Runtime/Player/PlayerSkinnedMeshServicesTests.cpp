// The particles' skinned-mesh services over skinned mesh renderers: which
// instance IDs resolve, the mesh, and the pose as bone matrices in the
// space the shape asks for.
#include "Runtime/Player/PlayerSkinnedMeshServices.h"

#include <gtest/gtest.h>

#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Meshes/Renderer/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/Renderer/Testing/MeshRendererTestSupport.h"
#include "Runtime/Particles/ParticleSkinnedMeshServices.h"

using namespace renderertest;

namespace
{
// Builds a small skinned mesh and a renderer with two bones, so that the tests can work out the
// expected bone matrices by hand.
class Player_SkinnedMeshServices : public MeshRendererTest
{
protected:
    // The base class's registrations are kept; the skinned renderer's class is added to them
    // because MakeSkinned creates that component by its class ID.
    void RegisterExtraClasses() override
    {
        MeshRendererTest::RegisterExtraClasses();
        SkinnedMeshRenderer::RegisterClass();
    }

    // Three vertices on bone 0 or 1; bind poses move by -1 in x.
    Mesh* MakeSkinnedMesh()
    {
        Mesh* mesh = MakeMesh("Skin", 3, 1);
        dynamic_array<BoneInfluence>& skin = mesh->GetSkinForWriting();
        // All the weight sits in the first of four slots: vertices 0 and 1 follow bone 0, vertex 2
        // follows bone 1. The highest index used is 1, so two bind poses are enough.
        for (int i = 0; i < 3; ++i)
            skin.push_back(BoneInfluence{{1.0f, 0.0f, 0.0f, 0.0f}, {i == 2 ? 1 : 0, 0, 0, 0}});
        dynamic_array<Matrix4x4f>& poses = mesh->GetBindPosesForWriting();
        poses.resize_initialized(2);
        for (Matrix4x4f& pose : poses)
        {
            pose.SetIdentity();
            pose.Get(0, 3) = -1.0f;
        }
        // The skin and bind poses were written straight into the mesh's arrays, so the skin cache
        // is cleared only after both are filled.
        mesh->ClearSkinCache();
        return mesh;
    }

    SkinnedMeshRenderer* MakeSkinned(Mesh* mesh)
    {
        GameObject* go = Make<GameObject>();
        go->SetName("Skinned");
        go->AddComponentInternal(Make<Transform>());
        SkinnedMeshRenderer* renderer = static_cast<SkinnedMeshRenderer*>(AddComponent(*go, CLASS_SkinnedMeshRenderer));
        Adopt(renderer);
        go->SetActive(true);
        renderer->SetMesh(mesh->GetInstanceID());
        dynamic_array<PPtr<Transform>> bones(kMemTempAlloc);
        // The order matters: a bone's index here pairs it with the bind pose of the same index.
        // The different heights let a test tell the two matrices apart.
        for (float y : {0.0f, 2.0f})
        {
            GameObject* boneObject = Make<GameObject>();
            Transform* bone = Make<Transform>();
            boneObject->AddComponentInternal(bone);
            boneObject->SetActive(true);
            bone->SetPosition(Vector3f(0.0f, y, 0.0f));
            bones.push_back(PPtr<Transform>(bone));
        }
        renderer->SetBones(bones);
        return renderer;
    }
};
}  // namespace

TEST_F(Player_SkinnedMeshServices, SkinnedRenderersResolveAndGiveTheirPose)
{
    ParticleSkinnedMeshServices& services = GetPlayerSkinnedMeshServices();
    Mesh* mesh = MakeSkinnedMesh();
    SkinnedMeshRenderer* skinned = MakeSkinned(mesh);
    // It shares the skinned renderer's mesh, so the null expected for it below comes from the kind
    // of renderer and not from the mesh.
    MeshRenderer* plain = MakeMeshRenderer("Plain", mesh);

    EXPECT_EQ(services.ResolveRenderer(skinned->GetInstanceID()), static_cast<BaseRenderer*>(skinned));
    EXPECT_EQ(services.ResolveRenderer(plain->GetInstanceID()), nullptr) << "a mesh renderer is not skinned";
    EXPECT_EQ(services.ResolveRenderer(kInstanceIDNone), nullptr);
    EXPECT_EQ(services.GetMesh(*skinned), mesh);

    // The matrix given, times the bone's world matrix, times its bind pose.
    Matrix4x4f space;
    space.SetIdentity();
    // Each factor moves along its own axis: bind pose x, bone y, space z. A factor left out shows
    // up as a wrong coordinate.
    space.Get(2, 3) = 5.0f;
    ParticleSkinningRecord* record = services.PrepareSkinning(*skinned, space);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->bonesPerVertex, 4);
    EXPECT_EQ(record->boneCount, 2);
    EXPECT_EQ(record->vertexCount, 3u);
    // Compares addresses: with four bones per vertex the record points at the mesh's own skin
    // array, not a copy.
    EXPECT_EQ(record->influences, mesh->GetSkin().data());
    EXPECT_EQ(record->boneMatrices[0].GetPosition(), Vector3f(-1.0f, 0.0f, 5.0f));
    // Bone 1: x -1 from the bind pose, y 2 from the bone, z 5 from the space.
    EXPECT_EQ(record->boneMatrices[1].GetPosition(), Vector3f(-1.0f, 2.0f, 5.0f));
    services.ReleaseSkinning(record);
    // Releasing null must be harmless, since PrepareSkinning can return null.
    services.ReleaseSkinning(nullptr);

    // The renderer's quality picks the bone data: two bones per vertex.
    skinned->SetQuality(2);
    record = services.PrepareSkinning(*skinned, space);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->bonesPerVertex, 2);
    EXPECT_EQ(record->influences, mesh->GetBoneWeights(2));
    services.ReleaseSkinning(record);

    // Without bind poses there is no pose to give.
    mesh->GetBindPosesForWriting().clear();
    EXPECT_EQ(services.PrepareSkinning(*skinned, space), nullptr);
}

TEST_F(Player_SkinnedMeshServices, InstallingPutsThemInPlaceAndUninstallingTakesThemOut)
{
    // Empties the slot first, so the check after installing cannot pass on services left there
    // earlier.
    ParticleSkinnedMeshServices* previous = SetParticleSkinnedMeshServices(nullptr);
    InstallPlayerSkinnedMeshServices();
    EXPECT_EQ(GetParticleSkinnedMeshServices(), &GetPlayerSkinnedMeshServices());
    UninstallPlayerSkinnedMeshServices();
    // Uninstalling leaves the slot null; it does not bring back earlier services.
    EXPECT_EQ(GetParticleSkinnedMeshServices(), nullptr);
    // The checks above are EXPECT, which carry on after a failure, so this restore is still
    // reached.
    SetParticleSkinnedMeshServices(previous);
}
