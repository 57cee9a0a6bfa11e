// Test support for cloth: the renderer fixture with the physics module
// started over it (manager, sphere colliders, skinned renderers), a grid
// mesh of quads in the XZ plane, and a skinned renderer over it with a
// cloth attached in code. Included by tests and benchmarks only.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Meshes/Renderer/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/Renderer/Testing/MeshRendererTestSupport.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"

namespace clothtest
{
class ClothTest : public renderertest::MeshRendererTest
{
protected:
    void SetUp() override
    {
        m_OwnQueue = !IsJobQueueCreated();
        if (m_OwnQueue)
            CreateJobQueue();
        MeshRendererTest::SetUp();
        m_PreviousContext = GetManagerContext();
        GetManagerContext() = ManagerContext();
        InitializePhysicsModule();
        manager = Make<PhysicsManager>();
        GetManagerContext().SetManager(ManagerContext::kPhysicsManager, manager);
        manager->AwakeFromLoad(kAwakeFromLoadDefault);
    }
    void TearDown() override
    {
        cloths.clear();
        MeshRendererTest::TearDown();
        GetManagerContext() = ManagerContext();
        CleanupPhysicsModule();
        GetManagerContext() = m_PreviousContext;
        if (m_OwnQueue)
            DestroyJobQueue();
    }
    void RegisterExtraClasses() override
    {
        MeshRendererTest::RegisterExtraClasses();
        SkinnedMeshRenderer::RegisterClass();
        GameManager::RegisterClass();
        GlobalGameManager::RegisterClass();
        PhysicsManager::RegisterClass();
        Collider::RegisterClass();
        SphereCollider::RegisterClass();
    }
    void InitializeExtraClasses() override
    {
        MeshRendererTest::InitializeExtraClasses();
        Collider::InitializeClass();
    }

    // n x n vertices from (-size/2, height, -size/2) to (size/2, height,
    // size/2), row z major, normals up; two triangles per cell.
    Mesh* MakeGrid(int n, float size, float height = 0.0f)
    {
        Mesh* mesh = Make<Mesh>();
        mesh->SetName("ClothGrid");
        std::vector<Vector3f> positions, normals;
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x)
            {
                positions.push_back(Vector3f(size * (static_cast<float>(x) / static_cast<float>(n - 1) - 0.5f), height,
                                             size * (static_cast<float>(z) / static_cast<float>(n - 1) - 0.5f)));
                normals.push_back(Vector3f(0.0f, 1.0f, 0.0f));
            }
        EXPECT_TRUE(mesh->SetVertices(positions.data(), static_cast<uint32_t>(positions.size())));
        EXPECT_TRUE(mesh->SetNormals(normals.data(), static_cast<uint32_t>(normals.size())));
        std::vector<uint32_t> triangles;
        for (int z = 0; z + 1 < n; ++z)
            for (int x = 0; x + 1 < n; ++x)
            {
                const uint32_t a = static_cast<uint32_t>(z * n + x), b = a + 1, c = a + static_cast<uint32_t>(n),
                               d = c + 1;
                for (uint32_t index : {a, c, b, b, c, d})
                    triangles.push_back(index);
            }
        EXPECT_TRUE(mesh->SetTriangles(triangles.data(), static_cast<uint32_t>(triangles.size()), 0));
        return mesh;
    }

    // An active game object at the position with a SkinnedMeshRenderer
    // over the mesh (no bones).
    SkinnedMeshRenderer* MakeRenderer(Mesh* mesh, const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f))
    {
        GameObject* go = Make<GameObject>();
        go->SetName("ClothRenderer");
        Transform* transform = Make<Transform>();
        transform->Reset();
        go->AddComponentInternal(transform);
        transform->SetLocalPosition(position);
        SkinnedMeshRenderer* renderer = static_cast<SkinnedMeshRenderer*>(AddComponent(*go, CLASS_SkinnedMeshRenderer));
        Adopt(renderer);
        go->SetActive(true);
        if (mesh != nullptr)
            renderer->SetMesh(mesh->GetInstanceID());
        renderer->SetLocalAABB(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
        return renderer;
    }

    // A cloth on the renderer's object; owned by the fixture.
    Cloth* Attach(SkinnedMeshRenderer& renderer)
    {
        cloths.emplace_back(new Cloth(renderer.GetGameObject()));
        return cloths.back().get();
    }

    // Coefficients that fix the listed particles and free the others.
    static dynamic_array<ClothConstrainCoefficients> Fixing(int particles, std::initializer_list<int> fixed)
    {
        dynamic_array<ClothConstrainCoefficients> c(kMemTempAlloc);
        c.resize_initialized(static_cast<size_t>(particles), ClothConstrainCoefficients{3.4028235e38f, 3.4028235e38f});
        for (int i : fixed)
            c[static_cast<size_t>(i)].maxDistance = 0.0f;
        return c;
    }

    PhysicsManager* manager = nullptr;
    std::vector<std::unique_ptr<Cloth>> cloths;

private:
    bool m_OwnQueue = false;
    ManagerContext m_PreviousContext;
};
}  // namespace clothtest
