// The engine's physics work against the kit's own on the same scenes:
//   - RaycastAll through 200 box colliders (the engine's filter, hit records
//     and result list) against the kit's ray with a touch buffer alone;
//   - the fixed step of 500 boxes resting on a ground, their contacts
//     reported to scripts (write-back, records, dispatch) against the kit's
//     simulate and fetch of the same scene with no event callback;
//   - switching 10,000 static box colliders on and off (each makes and
//     releases its static actor and shape) against making and releasing the
//     same kit actors and shapes directly;
//   - the fixed step of a scene of 1,000 static box colliders and no body
//     (the step finds nothing to simulate) against an empty step hook;
//   - setting the state of 10,000 bodies through the module interface
//     (IPhysics::SetRigidbodyState: the rotation check, frozen axes, the
//     interpolation record) against the kit's pose and velocity setters.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Core/Geometry/PhysicsModuleInterface.h"
#include "Runtime/Physics/PhysicsQuery.h"
#include "Runtime/Physics/Testing/PhysicsTestSupport.h"

namespace
{
using namespace physx;

// The tests' fixture, set up for a benchmark's whole run.
class BenchWorld : public physicstest::PhysicsComponentTest
{
public:
    BenchWorld() { SetUp(); }
    ~BenchWorld() override { TearDown(); }
    void TestBody() override {}

    using PhysicsComponentTest::Add;
    using PhysicsComponentTest::AddRecorder;
    using PhysicsComponentTest::MakeNode;
};

void MakeColumn(BenchWorld& world, int count)
{
    for (int i = 0; i < count; ++i)
        world.Add<BoxCollider>(*world.MakeNode("stack", Vector3f(0.0f, 2.0f * static_cast<float>(i), 0.0f)));
}

void BM_RaycastAll_200Colliders(benchmark::State& state)
{
    BenchWorld world;
    MakeColumn(world, 200);
    size_t hits = 0;
    for (auto _ : state)
    {
        hits = PhysicsQuery::RaycastAll(Vector3f(0.0f, 1000.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), -1, 0, INFINITY).size();
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_RaycastAll_200Colliders);

struct TouchEverything : PxQueryFilterCallback
{
    PxQueryHitType::Enum preFilter(const PxFilterData&, const PxShape*, const PxRigidActor*, PxHitFlags&) override
    {
        return PxQueryHitType::eTOUCH;
    }
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit&) override { return PxQueryHitType::eTOUCH; }
};

struct CountingTouches : PxHitCallback<PxRaycastHit>
{
    explicit CountingTouches(PxRaycastHit* buffer) : PxHitCallback<PxRaycastHit>(buffer, 128) {}
    PxAgain processTouches(const PxRaycastHit*, PxU32 count) override
    {
        total += count;
        return true;
    }
    size_t total = 0;
};

void BM_KitTouchRaycast_200Shapes(benchmark::State& state)
{
    BenchWorld world;
    MakeColumn(world, 200);
    PxScene* scene = GetPxScene();
    TouchEverything filter;
    static PxRaycastHit buffer[128];
    size_t hits = 0;
    for (auto _ : state)
    {
        CountingTouches touches(buffer);
        scene->raycast(PxVec3(0.0f, 1000.0f, 0.0f), PxVec3(0.0f, -1.0f, 0.0f), PX_MAX_F32, touches,
                       PxHitFlags(static_cast<PxU16>(PxHitFlag::eDEFAULT | PxHitFlag::eUV)),
                       PxQueryFilterData(PxQueryFlags(static_cast<PxU16>(PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC |
                                                                         PxQueryFlag::ePREFILTER |
                                                                         PxQueryFlag::ePOSTFILTER))),
                       &filter);
        hits = touches.total;
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_KitTouchRaycast_200Shapes);

// 500 boxes in a grid on a ground, awake (their contacts persist and are
// reported: each box's script wants collision stay messages).
void MakeRestingBoxes(BenchWorld& world)
{
    Transform* ground = world.MakeNode("ground", Vector3f(0.0f, -0.5f, 0.0f));
    world.Add<BoxCollider>(*ground, [](BoxCollider& b) { b.SetSize(Vector3f(60.0f, 1.0f, 60.0f)); });
    for (int i = 0; i < 500; ++i)
    {
        Transform* node = world.MakeNode("box", Vector3f(static_cast<float>(i % 25) * 2.0f - 25.0f, 0.5f,
                                                         static_cast<float>(i / 25) * 2.0f - 20.0f));
        Rigidbody* body = world.Add<Rigidbody>(*node);
        world.Add<BoxCollider>(*node);
        world.AddRecorder(*node, kInterestCollisionStay);
        body->GetActor()->setSleepThreshold(0.0f);
    }
    for (int i = 0; i < 10; ++i)
        PhysicsFixedStep(0.02f);
}

void BM_FixedStep_500RestingBoxes(benchmark::State& state)
{
    BenchWorld world;
    MakeRestingBoxes(world);
    for (auto _ : state)
    {
        PhysicsFixedStep(0.02f);
        physicstest::RecordedMessages().clear();
    }
}
// Wall time: the kit's step runs on the job workers while the caller waits.
BENCHMARK(BM_FixedStep_500RestingBoxes)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_KitStep_500RestingBoxes(benchmark::State& state)
{
    BenchWorld world;
    MakeRestingBoxes(world);
    PxScene* scene = GetPxScene();
    PxSimulationEventCallback* callback = scene->getSimulationEventCallback();
    scene->setSimulationEventCallback(nullptr);
    for (auto _ : state)
    {
        scene->simulate(0.02f);
        scene->fetchResults(true);
    }
    scene->setSimulationEventCallback(callback);
}
BENCHMARK(BM_KitStep_500RestingBoxes)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_StaticBoxColliders_10000OnAndOff(benchmark::State& state)
{
    BenchWorld world;
    std::vector<BoxCollider*> boxes;
    for (int i = 0; i < 10000; ++i)
        boxes.push_back(world.Add<BoxCollider>(
            *world.MakeNode("box", Vector3f(static_cast<float>(i % 100) * 2.0f, 0.0f, static_cast<float>(i / 100) * 2.0f))));
    for (BoxCollider* box : boxes)
        box->SetEnabled(false);
    for (auto _ : state)
    {
        for (BoxCollider* box : boxes)
            box->SetEnabled(true);
        for (BoxCollider* box : boxes)
            box->SetEnabled(false);
    }
}
BENCHMARK(BM_StaticBoxColliders_10000OnAndOff)->Unit(benchmark::kMillisecond);

void BM_KitStaticBoxes_10000MadeAndReleased(benchmark::State& state)
{
    BenchWorld world;
    PxPhysics* physics = GetPxPhysics();
    PxScene* scene = GetPxScene();
    PxMaterial* material = GetDefaultPxMaterial();
    std::vector<PxRigidStatic*> actors(10000);
    for (auto _ : state)
    {
        for (int i = 0; i < 10000; ++i)
        {
            PxRigidStatic* actor = physics->createRigidStatic(PxTransform(PxVec3(0.0f)));
            PxShape* shape = actor->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), *material);
            shape->setSimulationFilterData(PxFilterData(0, 1, 1, 0));
            shape->setQueryFilterData(PxFilterData(0, 1, 0, 0));
            shape->setRestOffset(0.0f);
            shape->setContactOffset(0.01f);
            actor->setGlobalPose(PxTransform(PxVec3(static_cast<float>(i % 100) * 2.0f, 0.0f,
                                                    static_cast<float>(i / 100) * 2.0f)));
            scene->addActor(*actor);
            actors[static_cast<size_t>(i)] = actor;
        }
        for (PxRigidStatic* actor : actors)
            actor->release();
    }
}
BENCHMARK(BM_KitStaticBoxes_10000MadeAndReleased)->Unit(benchmark::kMillisecond);

std::vector<Rigidbody*> MakeBodies(BenchWorld& world)
{
    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < 10000; ++i)
        bodies.push_back(world.Add<Rigidbody>(*world.MakeNode("body", Vector3f(static_cast<float>(i), 0.0f, 0.0f))));
    return bodies;
}

RigidbodyState StateOf(int i, int round)
{
    RigidbodyState state;
    state.position = Vector3f(static_cast<float>(i) + 0.001f * static_cast<float>(round & 7), 1.0f, 2.0f);
    state.velocity = Vector3f(0.0f, 1.0f, 0.0f);
    state.angularVelocity = Vector3f(0.0f, 0.0f, 0.1f);
    return state;
}

void BM_SetRigidbodyState_10000Bodies(benchmark::State& state)
{
    BenchWorld world;
    const std::vector<Rigidbody*> bodies = MakeBodies(world);
    IPhysics& module = *GetIPhysics();
    int round = 0;
    for (auto _ : state)
    {
        for (size_t i = 0; i < bodies.size(); ++i)
            module.SetRigidbodyState(*bodies[i], StateOf(static_cast<int>(i), round));
        ++round;
    }
}
BENCHMARK(BM_SetRigidbodyState_10000Bodies)->Unit(benchmark::kMicrosecond);

void BM_KitPoseSetters_10000Bodies(benchmark::State& state)
{
    BenchWorld world;
    const std::vector<Rigidbody*> bodies = MakeBodies(world);
    int round = 0;
    for (auto _ : state)
    {
        for (size_t i = 0; i < bodies.size(); ++i)
        {
            const RigidbodyState s = StateOf(static_cast<int>(i), round);
            PxRigidDynamic* actor = bodies[i]->GetActor();
            actor->setGlobalPose(PxTransform(PxVec3(s.position.x, s.position.y, s.position.z),
                                             PxQuat(s.rotation.x, s.rotation.y, s.rotation.z, s.rotation.w)));
            actor->setLinearVelocity(PxVec3(s.velocity.x, s.velocity.y, s.velocity.z));
            actor->setAngularVelocity(PxVec3(s.angularVelocity.x, s.angularVelocity.y, s.angularVelocity.z));
        }
        ++round;
    }
}
BENCHMARK(BM_KitPoseSetters_10000Bodies)->Unit(benchmark::kMicrosecond);

void BM_FixedStep_1000StaticCollidersNoBody(benchmark::State& state)
{
    BenchWorld world;
    for (int i = 0; i < 1000; ++i)
        world.Add<BoxCollider>(
            *world.MakeNode("box", Vector3f(static_cast<float>(i % 40) * 2.0f, 0.0f, static_cast<float>(i / 40) * 2.0f)));
    for (auto _ : state)
        PhysicsFixedStep(0.02f);
}
BENCHMARK(BM_FixedStep_1000StaticCollidersNoBody);

// A step hook that does nothing, called through a pointer as the player loop
// calls its hooks.
void EmptyStepHook() { benchmark::ClobberMemory(); }

void BM_EmptyStepHook(benchmark::State& state)
{
    void (*volatile hook)() = &EmptyStepHook;
    for (auto _ : state)
        hook();
}
BENCHMARK(BM_EmptyStepHook);
}  // namespace
