// The three camera events the engine raises for every camera it renders
// (pre-cull, pre-render, post-render: each a static managed method called
// through the engine's scripting invocation with the camera's wrapper) for
// 10,000 cameras, with no handler and with four handlers on each event,
// against direct C++ calls doing the same: three checks of an empty list per
// camera, and three rounds of four handler calls through function pointers.
#include <benchmark/benchmark.h>

#include <vector>

#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedGCHandle.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedMetadata.h"
#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "ScriptingAPI/CameraEvents.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"

namespace
{
constexpr int kCameraCount = 10000;
// Four handlers on three events for 10,000 cameras make 120,000 handler calls in one iteration of
// the loaded benchmarks.
constexpr int kHandlerCount = 4;

// Never reset, so it grows across every benchmark in the process. Both forms pass it to
// DoNotOptimize after their loops, which gives the handler calls a visible result.
int64_t s_HandlerCalls = 0;

// Both forms end in this one function, as a managed delegate and as a plain function pointer, so
// the difference measured between them is the cost of getting here.
void CountingHandler(QuarnEngine::Camera* camera)
{
    if (camera != nullptr)
        ++s_HandlerCalls;
}

struct CameraEventsEnvironment
{
    bool ready = false;
    ManagedMethod* raisers[3] = {};
    std::vector<QuarnEngine::Camera*> cameras;
    QuarnEngine::CameraCallback* handlers[kHandlerCount] = {};
};

// The lambda runs once, on the first call, and its result is kept for the process. A failed setup
// is kept too: ready stays false and later callers skip instead of trying again.
CameraEventsEnvironment& Environment()
{
    static CameraEventsEnvironment environment = [] {
        CameraEventsEnvironment made;
        quarnapi::RegisterQuarnEngineAssembly();
        // A runtime already running in this process is reused; only otherwise is one started here.
        if (!mr::RuntimeIsStarted() && !mr::RuntimeStart("/tmp", "/tmp", 0, nullptr))
            return made;
        if (mr::ImageLoad("QuarnEngine") == nullptr)
            return made;
        const char* names[] = {"FireOnPreCull", "FireOnPreRender", "FireOnPostRender"};
        for (int i = 0; i < 3; ++i)
        {
            // The 1 matches the single camera argument that RunEngineEvents adds to each
            // invocation.
            made.raisers[i] = mr::ClassFindMethod(mr::ClassOf<QuarnEngine::Camera>(), names[i], 1);
            if (made.raisers[i] == nullptr)
                return made;
        }
        // Kept alive by a strong handle on an array of them.
        made.cameras.reserve(kCameraCount);
        auto* keep = static_cast<ManagedArrayOf<QuarnEngine::Camera*>*>(
            mr::ArrayNew(mr::ClassOf<QuarnEngine::Camera>(), kCameraCount));
        // The handle is taken before the first camera exists, so each camera is reachable as soon
        // as Set stores it. The returned handle is dropped, so the array and its cameras live
        // until the process ends.
        mr::GCHandleNewStrong(keep);
        for (int i = 0; i < kCameraCount; ++i)
        {
            QuarnEngine::Camera* camera = mr::New<QuarnEngine::Camera>();
            keep->Set(i, camera);
            made.cameras.push_back(camera);
        }
        // Four separate delegates over the same function. They are not in the camera array, so
        // each needs a strong handle of its own.
        for (QuarnEngine::CameraCallback*& handler : made.handlers)
        {
            handler = mr::DelegateFromStatic<QuarnEngine::CameraCallback>(&CountingHandler);
            mr::GCHandleNewStrong(handler);
        }
        made.ready = true;
        return made;
    }();
    return environment;
}

// Empties the three lists before adding, so the result doesn't depend on earlier calls. The
// library may run a benchmark function several times to settle its iteration count; without the
// reset a second run would have eight handlers per event.
void SetHandlers(bool on)
{
    CameraEventsEnvironment& environment = Environment();
    QuarnEngine::CameraStatics& statics = mr::StaticsOf<QuarnEngine::Camera, QuarnEngine::CameraStatics>();
    statics.preCullHandlers = statics.preRenderHandlers = statics.postRenderHandlers = nullptr;
    if (!on)
        return;
    for (QuarnEngine::CameraCallback* handler : environment.handlers)
    {
        QuarnEngine::CameraAddPreCullHandlers(handler);
        QuarnEngine::CameraAddPreRenderHandlers(handler);
        QuarnEngine::CameraAddPostRenderHandlers(handler);
    }
}

void RunEngineEvents(benchmark::State& state, bool withHandlers)
{
    CameraEventsEnvironment& environment = Environment();
    if (!environment.ready)
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    // Handlers are attached before the timed loop, so the cost of building the lists isn't
    // measured.
    SetHandlers(withHandlers);
    for (auto _ : state)
    {
        for (QuarnEngine::Camera* camera : environment.cameras)
        {
            for (ManagedMethod* raiser : environment.raisers)
            {
                // Built anew for each event of each camera, so making the invocation and adding
                // its argument are part of the measured time.
                ScriptingInvocation invocation(raiser);
                invocation.arguments.AddObject(camera);
                invocation.Invoke(nullptr);
            }
        }
    }
    // The lists are static state of the managed class, so they are emptied here rather than left
    // for whatever runs next.
    SetHandlers(false);
    benchmark::DoNotOptimize(s_HandlerCalls);
    // One item is one camera with its three events, not one event. RunDirectCalls counts the same
    // way, so the two rates compare directly.
    state.SetItemsProcessed(state.iterations() * kCameraCount);
}

// The C++ form: per event a list of handler functions, empty or four long.
typedef void (*DirectHandler)(QuarnEngine::Camera*);

// Kept out of line so that each event costs a real call even when its list is empty; inlined, the
// empty loop could shrink to almost nothing.
[[gnu::noinline]] void DirectFire(const std::vector<DirectHandler>& handlers, QuarnEngine::Camera* camera)
{
    for (DirectHandler handler : handlers)
        handler(camera);
}

// Walks the same camera objects in the same order as RunEngineEvents, so both forms read the same
// memory. It needs the managed environment for those cameras, although its calls never enter the
// runtime.
void RunDirectCalls(benchmark::State& state, bool withHandlers)
{
    CameraEventsEnvironment& environment = Environment();
    if (!environment.ready)
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    // The three lists start empty, which is already the case without handlers.
    std::vector<DirectHandler> lists[3];
    if (withHandlers)
    {
        for (std::vector<DirectHandler>& list : lists)
            list.assign(kHandlerCount, &CountingHandler);
    }
    for (auto _ : state)
    {
        for (QuarnEngine::Camera* camera : environment.cameras)
        {
            for (const std::vector<DirectHandler>& list : lists)
                DirectFire(list, camera);
        }
    }
    benchmark::DoNotOptimize(s_HandlerCalls);
    state.SetItemsProcessed(state.iterations() * kCameraCount);
}

void BM_CameraEvents_NoHandler(benchmark::State& state) { RunEngineEvents(state, false); }
void BM_CameraEvents_FourHandlers(benchmark::State& state) { RunEngineEvents(state, true); }
void BM_CameraEvents_DirectNoHandler(benchmark::State& state) { RunDirectCalls(state, false); }
void BM_CameraEvents_DirectFourHandlers(benchmark::State& state) { RunDirectCalls(state, true); }
}  // namespace

BENCHMARK(BM_CameraEvents_NoHandler);
BENCHMARK(BM_CameraEvents_FourHandlers);
BENCHMARK(BM_CameraEvents_DirectNoHandler);
BENCHMARK(BM_CameraEvents_DirectFourHandlers);
