// Levels of particle systems that emit from one shared mesh are destroyed
// through the batch-delete thread, round after round, while the main thread
// keeps playing frames and moving mesh renderers of the same mesh off it and
// back. A system's shape is one of the mesh's users and the system sits in
// the particle module's update list: both must be left on the main thread
// when the batch is committed, so that the thread's destructors touch only
// the systems' own memory (ThreadSanitizer reports it otherwise). Bounded: a
// fixed number of rounds.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderer/MeshRenderer.h"
#include "Runtime/Particles/ShapeModule.h"
#include "Runtime/Particles/Testing/ParticleTestSupport.h"
#include "Runtime/Serialize/BatchDelete.h"

namespace
{
using particlestest::ParticleTest;

constexpr int kRounds = 40;
constexpr int kSystemsPerLevel = 24;
constexpr int kStayingRenderers = 12;

class Particles_BatchDeleteStress : public ParticleTest
{
protected:
    void TearDown() override
    {
        StopBatchDeleteThread();
        ParticleTest::TearDown();
    }

    Mesh* MakeQuad()
    {
        Mesh* mesh = world->Make<Mesh>();
        const Vector3f positions[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)};
        const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
        EXPECT_TRUE(mesh->SetVertices(positions, 4));
        EXPECT_TRUE(mesh->SetIndices(indices, 6, 0, 0, kMeshIndices16Bit));
        mesh->RecalculateBounds();
        return mesh;
    }

    // A playing system on the node whose shape emits from the mesh.
    ParticleSystem* AddMeshSystem(Transform& node, Mesh& mesh)
    {
        ParticleSystem* system = world->AddModuleSystem(node, [&](ParticleSystem& s) {
            ShapeModule& shape = s.GetShapeModule();
            shape.type = kShapeMesh;
            shape.placementMode = 2;
            shape.m_Mesh = PPtr<Mesh>::FromInstanceID(mesh.GetInstanceID());
            s.GetMainSettings().playOnAwake = false;
            s.GetMainSettings().looping = true;
        });
        system->Play(true);
        return system;
    }
};

TEST_F(Particles_BatchDeleteStress, DestroyedLevelsLeaveTheSharedMeshAndTheUpdateListOnTheMainThread)
{
    Mesh* quad = MakeQuad();
    StartBatchDeleteThread();
    ASSERT_TRUE(IsBatchDeleteThreadRunning());

    std::vector<Quarn::MeshRenderer*> staying;
    for (int i = 0; i < kStayingRenderers; ++i)
    {
        Transform* node = world->MakeNode("Staying");
        Quarn::MeshRenderer* renderer = world->Make<Quarn::MeshRenderer>();
        renderer->Reset();
        node->GetGameObject().AddComponentInternal(renderer);
        renderer->SetSharedMesh(quad->GetInstanceID());
        staying.push_back(renderer);
    }
    Transform* keptNode = world->MakeNode("Kept");
    ParticleSystem* kept = AddMeshSystem(*keptNode, *quad);

    for (int round = 0; round < kRounds; ++round)
    {
        Transform* level = world->MakeNode("Level");
        for (int i = 0; i < kSystemsPerLevel; ++i)
            AddMeshSystem(*world->MakeNode("Emitter", level), *quad);
        world->Frame(0.05f);
        DestroyObjectWithChecks(&level->GetGameObject());

        // While the thread destroys that level.
        for (Quarn::MeshRenderer* renderer : staying)
            renderer->SetSharedMesh(kInstanceIDNone);
        world->Frame(0.05f);
        for (Quarn::MeshRenderer* renderer : staying)
            renderer->SetSharedMesh(quad->GetInstanceID());
    }
    StopBatchDeleteThread();

    // The staying renderers and the kept system's shape use the mesh; the
    // kept system is the only one left to update.
    EXPECT_EQ(quad->GetObjectUserCount(), staying.size() + 1);
    ASSERT_EQ(GetParticleSystemManager().systems.size(), 1u);
    EXPECT_EQ(GetParticleSystemManager().systems[0], kept);
    EXPECT_GT(kept->GetParticleCount(), 0u);
}
}  // namespace
