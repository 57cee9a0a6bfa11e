// The 2D queries from a script's side against the query service called
// direct, in a world of 1,000 circle colliders (radius 0.4 on a 40 x 25 grid,
// 2 units apart):
//
//   a single Physics2D.Raycast (the managed overload, the internal call, the
//   record written in place and its collider wrapped) against
//   PhysicsQuery2D::Raycast for one hit;
//   Physics2D.OverlapCircleAll over all 1,000 colliders (the result list,
//   the managed array and a wrapper per collider) against
//   PhysicsQuery2D::OverlapCircleAll into a list.
#include <benchmark/benchmark.h>

#include <cstdarg>

#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/BaseClasses/TextAsset.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Physics2D/PhysicsQuery2D.h"
#include "Runtime/Physics2D/Testing/Physics2DTestSupport.h"
#include "Runtime/ScriptingAPI/InternalCallTable.h"
#include "ScriptingAPI/ManagedPhysics2D.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"

namespace
{
// All bits of the mask are set, so no layer is left out.
const int32_t kEveryLayer = -1;
// From x = -5 the ray reaches x = 95, past the last circle of the row, which ends at 78.4.
const float kRayLength = 100.0f;

// Runs the start-up once per process and remembers the outcome, so after a failure later
// benchmarks are skipped too instead of trying again. The API assembly is registered before the
// runtime starts and opened last, after the internal calls are in place. A runtime that is already
// running is used as it is.
bool EnsureQueryRuntime()
{
    static const bool ready = [] {
        quarnapi::RegisterQuarnEngineAssembly();
        if (!mr::RuntimeIsStarted() && !mr::RuntimeStart("/tmp", "/tmp", 0, nullptr))
            return false;
        RegisterAllInternalCalls();
        return ManagedDomainAssemblyOpen("QuarnEngine.dll") != nullptr;
    }();
    return ready;
}

// Drops each message, so that loading the scripting manager does not write into the benchmark's
// output.
int QuietQueryConsole(int, const char*, va_list)
{
    return 0;
}

// The 2D world of the physics tests with a scripting manager over the
// engine's API assembly, so that colliders get their wrappers.
class ScriptQueryWorld : public physics2dtest::Physics2DTest
{
public:
    // No test runner drives this object, so the constructor calls SetUp itself and the destructor
    // calls TearDown. Virtual calls made from this body already reach this class's
    // RegisterMoreClasses.
    ScriptQueryWorld()
    {
        SetUp();
        m_Manager = Make<MonoManager>();
        m_Manager->GetAssemblyNames() = {"QuarnEngine.dll"};
        // The manager is published and knows its assembly before it wakes, and it wakes before the
        // first collider is made.
        GetManagerContext().SetManager(ManagerContext::kMonoManager, m_Manager);
        ConsolePrintHook previous = GetConsolePrintHook();
        // The console is silenced only while the manager wakes; the earlier hook is back before
        // the colliders are built.
        SetConsolePrintHook(&QuietQueryConsole);
        m_Manager->AwakeFromLoad(kAwakeFromLoadFromFile);
        SetConsolePrintHook(previous);
        // 25 rows of 40 make 1,000 circles with centres from (0, 0) to (78, 48). Neighbours are 2
        // apart and 0.8 wide, so there is a gap of 1.2 between them.
        for (int row = 0; row < 25; ++row)
        {
            for (int column = 0; column < 40; ++column)
            {
                Transform* node = MakeNode("circle");
                node->SetPosition(Vector3f(static_cast<float>(column) * 2.0f, static_cast<float>(row) * 2.0f, 0.0f));
                CircleCollider2D* collider = Make<CircleCollider2D>();
                // The radius is set after Reset, so that no default replaces it, and the collider
                // wakes last, when its node is placed and it is attached.
                collider->Reset();
                collider->SetRadius(0.4f);
                node->GetGameObject().AddComponentInternal(collider);
                collider->AwakeFromLoad(kAwakeFromLoadFromFile);
            }
        }
    }
    ~ScriptQueryWorld() override
    {
        // The context lets go of the scripting manager before TearDown, so it is left with no
        // pointer into a world that is being taken apart.
        GetManagerContext().SetManager(ManagerContext::kMonoManager, nullptr);
        TearDown();
    }
    // The test base class declares this pure virtual; the empty body lets the world be created as
    // an ordinary object.
    void TestBody() override {}

protected:
    void RegisterMoreClasses() override
    {
        NamedObject::RegisterClass();
        TextAsset::RegisterClass();
        MonoScript::RegisterClass();
        MonoBehaviour::RegisterClass();
        MonoManager::RegisterClass();
    }

private:
    MonoManager* m_Manager = nullptr;
};

// Times the whole way of a script's raycast. Starting the runtime, building the world and a first
// probing cast happen before the loop and are not timed.
void BM_Physics2DScript_RaycastThroughWrappers(benchmark::State& state)
{
    if (!EnsureQueryRuntime())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    ScriptQueryWorld world;
    const QuarnEngine::Vector2 origin(-5.0f, 0.0f);
    const QuarnEngine::Vector2 direction(1.0f, 0.0f);
    // Checked once up front, because a ray that misses would skip the wrapping of the collider and
    // make the figure too good. The first circle's edge is at x = -0.4, so the hit comes after 4.6
    // units.
    if (QuarnEngine::Physics2D::Raycast(origin, direction, kRayLength, kEveryLayer).get_collider() == nullptr)
    {
        state.SkipWithError("the ray hits nothing");
        return;
    }
    for (auto _ : state)
    {
        QuarnEngine::RaycastHit2D hit = QuarnEngine::Physics2D::Raycast(origin, direction, kRayLength, kEveryLayer);
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_Physics2DScript_RaycastThroughWrappers);

// The baseline for the wrapped raycast: the same world, ray, length and mask, so the difference
// between the two is the cost of the script's side.
void BM_Physics2DScript_RaycastServiceDirect(benchmark::State& state)
{
    if (!EnsureQueryRuntime())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    ScriptQueryWorld world;
    const Vector2f origin(-5.0f, 0.0f);
    const Vector2f direction(1.0f, 0.0f);
    const Physics2DDepthRange depth;
    for (auto _ : state)
    {
        // A fresh record for each cast, as the wrapped call also returns a new one each time.
        RaycastHit2D hit;
        const int32_t count =
            PhysicsQuery2D::Raycast(origin, direction, kRayLength, kEveryLayer, depth, false, &hit, 1);
        benchmark::DoNotOptimize(count);
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_Physics2DScript_RaycastServiceDirect);

// The centre (39, 24) is the middle of the grid. The farthest circle centres are the corners,
// about 45.8 away, so a radius of 60 takes in all 1,000.
void BM_Physics2DScript_OverlapCircleAllThousandThroughWrappers(benchmark::State& state)
{
    if (!EnsureQueryRuntime())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    ScriptQueryWorld world;
    const QuarnEngine::Vector2 centre(39.0f, 24.0f);
    ManagedArrayOf<QuarnEngine::Collider2D*>* first = QuarnEngine::Physics2D::OverlapCircleAll(centre, 60.0f, kEveryLayer);
    // A smaller result would make the per-item figure below wrong, so the benchmark stops here
    // unless the count is exact.
    if (first == nullptr || first->length != 1000)
    {
        state.SkipWithError("the circle does not cover the 1,000 colliders");
        return;
    }
    for (auto _ : state)
    {
        ManagedArrayOf<QuarnEngine::Collider2D*>* found = QuarnEngine::Physics2D::OverlapCircleAll(centre, 60.0f, kEveryLayer);
        benchmark::DoNotOptimize(found);
    }
    // Reports the rate per collider and not per query, as the baseline below does, so the two can
    // be compared directly.
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Physics2DScript_OverlapCircleAllThousandThroughWrappers);

void BM_Physics2DScript_OverlapCircleAllThousandServiceDirect(benchmark::State& state)
{
    if (!EnsureQueryRuntime())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    ScriptQueryWorld world;
    const Vector2f centre(39.0f, 24.0f);
    const Physics2DDepthRange depth;
    for (auto _ : state)
    {
        // The list is made inside the loop on purpose: the script call also builds and releases
        // one for each query, so the baseline has to pay for it too.
        Collider2DArray colliders(kMemPhysics2D);
        PhysicsQuery2D::OverlapCircleAll(centre, 60.0f, kEveryLayer, depth, colliders);
        benchmark::DoNotOptimize(colliders.data());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Physics2DScript_OverlapCircleAllThousandServiceDirect);
}  // namespace
