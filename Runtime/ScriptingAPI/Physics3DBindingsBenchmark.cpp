// One 3D ray from a script's side against the query called direct, in a
// world of 1,000 static box colliders (a 40 x 25 grid, 2 units apart): the
// ray falls from above onto one box.
//
//   Physics.Raycast (the managed overload, the direction check and
//   normalisation, the internal call, the 48-byte record written in place and
//   its collider wrapped) against PhysicsQuery::Raycast of the same ray.
#include <benchmark/benchmark.h>

#include <cmath>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsQuery.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "ScriptingAPI/ManagedPhysics.h"

namespace
{
namespace qe = QuarnEngine;

const int32_t kAllLayers3D = -1;
const float kRayLength3D = 100.0f;

// The scripting fixture with the physics module started and the boxes made.
class ScriptPhysicsWorld : public apitest::ScriptingAPITest
{
public:
    ScriptPhysicsWorld()
    {
        SetUp();
        m_OwnQueue = !IsJobQueueCreated();
        if (m_OwnQueue)
            CreateJobQueue();
        GlobalGameManager::RegisterClass();
        PhysicsManager::RegisterClass();
        Rigidbody::RegisterClass();
        Collider::RegisterClass();
        BoxCollider::RegisterClass();
        ClassRegistry::BuildDerivedRanges();
        InitializePhysicsModule();
        m_PreviousManager = GetManagerContext().GetManager(ManagerContext::kPhysicsManager);
        PhysicsManager* manager = Make<PhysicsManager>();
        GetManagerContext().SetManager(ManagerContext::kPhysicsManager, manager);
        manager->AwakeFromLoad(kAwakeFromLoadDefault);
        for (int i = 0; i < 1000; ++i)
        {
            Transform* node = MakeNode("box");
            node->SetPosition(Vector3f(static_cast<float>(i % 40) * 2.0f, 0.0f, static_cast<float>(i / 40) * 2.0f));
            BoxCollider* box = Make<BoxCollider>();
            box->Reset();
            node->GetGameObject().AddComponentInternal(box);
            box->AwakeFromLoad(kAwakeFromLoadFromFile);
        }
    }
    ~ScriptPhysicsWorld() override
    {
        GetManagerContext().SetManager(ManagerContext::kPhysicsManager, m_PreviousManager);
        TearDown();
        CleanupPhysicsModule();
        if (m_OwnQueue)
            DestroyJobQueue();
    }
    void TestBody() override {}

private:
    Object* m_PreviousManager = nullptr;
    bool m_OwnQueue = false;
};

void BM_Physics3DScript_RaycastThroughWrappers(benchmark::State& state)
{
    ScriptPhysicsWorld world;
    const qe::Vector3 origin(20.0f, 10.0f, 20.0f);
    const qe::Vector3 direction(0.0f, -1.0f, 0.0f);
    qe::RaycastHit hit;
    if (!qe::Physics::Raycast(origin, direction, hit, kRayLength3D, kAllLayers3D).IsTrue())
    {
        state.SkipWithError("the ray meets no box");
        return;
    }
    for (auto _ : state)
    {
        const bool found = qe::Physics::Raycast(origin, direction, hit, kRayLength3D, kAllLayers3D).IsTrue();
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_Physics3DScript_RaycastThroughWrappers);

void BM_Physics3DScript_RaycastQueryDirect(benchmark::State& state)
{
    ScriptPhysicsWorld world;
    const Vector3f origin(20.0f, 10.0f, 20.0f);
    const Vector3f direction(0.0f, -1.0f, 0.0f);
    PhysicsRaycastHit hit;
    if (!PhysicsQuery::Raycast(origin, direction, hit, kAllLayers3D, 0, kRayLength3D))
    {
        state.SkipWithError("the ray meets no box");
        return;
    }
    for (auto _ : state)
    {
        const bool found = PhysicsQuery::Raycast(origin, direction, hit, kAllLayers3D, 0, kRayLength3D);
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_Physics3DScript_RaycastQueryDirect);
}  // namespace
