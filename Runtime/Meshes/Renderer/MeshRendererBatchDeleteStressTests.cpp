// Hierarchies of mesh renderers that show one shared mesh are destroyed
// through the batch-delete thread, round after round, while the main thread
// keeps making renderers of the same mesh, moves renderers off the mesh and
// back, and edits the mesh (which walks its users). The thread's destructors
// must touch only their objects' own memory: everything other objects can
// see (the mesh's users list, the renderer scene, the game-object lists) is
// undone on the main thread when the batch is committed. Under
// ThreadSanitizer a destructor that still unlinks a node from a shared list
// is reported as a race. Bounded: a fixed number of rounds.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Meshes/Renderer/Testing/MeshRendererTestSupport.h"
#include "Runtime/Serialize/BatchDelete.h"

using namespace renderertest;

namespace
{
constexpr int kRounds = 60;
constexpr int kChildrenPerRoot = 40;
constexpr int kChurnRenderers = 16;

}  // namespace

class Renderers_MeshRendererBatchDeleteStress : public MeshRendererTest
{
protected:
    void TearDown() override
    {
        StopBatchDeleteThread();
        MeshRendererTest::TearDown();
    }

    // An active game object with a Transform, a MeshFilter showing the mesh
    // and a MeshRenderer; parented under parent when one is given.
    MeshRenderer* MakeShown(Mesh& mesh, Transform* parent, GameObject** outGameObject = nullptr)
    {
        MeshFilter* filter = nullptr;
        MeshRenderer* renderer = MakeMeshRenderer("Shown", &mesh, &filter);
        GameObject& go = renderer->GetGameObject();
        if (parent != nullptr)
            go.QueryComponent<Transform>()->SetParent(parent);
        go.SetActive(true);
        if (outGameObject != nullptr)
            *outGameObject = &go;
        return renderer;
    }
};

TEST_F(Renderers_MeshRendererBatchDeleteStress, DestroyedLevelsLeaveTheMeshUsersAndTheGameObjectListsOnTheMainThread)
{
    Mesh* cube = MakeMesh("Cube", 24);
    ASSERT_NE(cube, nullptr);
    StartBatchDeleteThread();
    ASSERT_TRUE(IsBatchDeleteThreadRunning());

    // Renderers that stay: the main thread keeps moving them off the mesh
    // and back while the thread destroys the levels.
    std::vector<MeshRenderer*> churn;
    for (int i = 0; i < kChurnRenderers; ++i)
        churn.push_back(MakeShown(*cube, nullptr));

    const std::vector<Vector3f> positions(24, Vector3f(1.0f, 2.0f, 3.0f));
    for (int round = 0; round < kRounds; ++round)
    {
        GameObject* root = nullptr;
        MakeShown(*cube, nullptr, &root);
        Transform* rootTransform = root->QueryComponent<Transform>();
        for (int i = 0; i < kChildrenPerRoot; ++i)
            MakeShown(*cube, rootTransform);
        DestroyObjectWithChecks(root);

        // While the thread runs the destructors of that level: the next
        // level's renderers link themselves, the staying ones leave and
        // rejoin, and an edit walks the users.
        for (MeshRenderer* renderer : churn)
            renderer->SetSharedMesh(kInstanceIDNone);
        GameObject* next = nullptr;
        MakeShown(*cube, nullptr, &next);
        for (MeshRenderer* renderer : churn)
            renderer->SetSharedMesh(cube->GetInstanceID());
        ASSERT_TRUE(cube->SetVertices(positions.data(), static_cast<uint32_t>(positions.size())));
        DestroyObjectWithChecks(next);
    }
    StopBatchDeleteThread();

    // Only the staying renderers use the mesh now, each once.
    EXPECT_EQ(cube->GetObjectUserCount(), churn.size());
    for (MeshRenderer* renderer : churn)
        EXPECT_EQ(renderer->GetCachedMesh(), cube);
}
