// The per-tick view checks: 10,000 ticks of the orientation request check
// and the surface check with nothing to do, each followed by the frame,
// against the same 10,000 frames without the checks. The checks allocate
// nothing (the allocations per tick are counted).
#include <benchmark/benchmark.h>

#include "Classes/HeadlessLifeCycle.h"
#include "Classes/Testing/CountingEngine.h"
#include "Classes/UI/QuarnGameView.h"
#include "Kits/Shell/ShellViewSystem.h"
#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
// Renders at the size the steady host's surface already has.
class SteadyEngine : public CountingEngine
{
public:
    void GetRenderingResolution(int32_t& outWidth, int32_t& outHeight) override
    {
        outWidth = 320;
        outHeight = 480;
    }
};

// A host whose surface already has what the engine wants.
class SteadyHost : public HeadlessLifeCycle
{
public:
    SteadyHost() : HeadlessLifeCycle("/bundle") {}
    void GetMainScreenBounds(float& outWidth, float& outHeight, float& outScale) override
    {
        outWidth = 320.0f;
        outHeight = 480.0f;
        outScale = 1.0f;
    }
    bool GetMainSurfaceState(GameSurfaceState& outState) override
    {
        outState = GameSurfaceState{320, 480, 0, 0, 0};
        return true;
    }
};

enum
{
    kViewTicks = 10000,
};

struct Launched
{
    SteadyEngine engine;
    SteadyHost host;
    QuarnAppController controller{engine, host};
    Launched()
    {
        GetShellState() = ShellState{};
        ShellResetViewSystem();
        SetAppController(&controller);
        host.Attach(&controller);
        controller.DidFinishLaunching();
        controller.StartQuarn();
    }
    ~Launched()
    {
        controller.ReleaseViews();
        SetAppController(nullptr);
        ShellResetViewSystem();
        GetShellState() = ShellState{};
    }
};

void BM_ViewChecks10000Ticks(benchmark::State& state)
{
    Launched launched;
    QuarnAppController& controller = launched.controller;
    QuarnGameView* view = controller.GetQuarnView();
    uint64_t allocations = 0;
    for (auto _ : state)
    {
        const uint64_t before = GetThreadAllocationCount();
        for (int i = 0; i < kViewTicks; ++i)
        {
            controller.CheckOrientationRequest();
            view->RecreateGLESSurfaceIfNeeded();
            controller.RepaintFrame();
        }
        allocations += GetThreadAllocationCount() - before;
    }
    benchmark::DoNotOptimize(launched.engine.calls);
    state.counters["allocations/tick"] =
        benchmark::Counter(static_cast<double>(allocations) / (static_cast<double>(state.iterations()) * kViewTicks));
    state.SetItemsProcessed(state.iterations() * kViewTicks);
}
BENCHMARK(BM_ViewChecks10000Ticks)->Unit(benchmark::kMicrosecond);

void BM_NoViewChecks10000Ticks(benchmark::State& state)
{
    Launched launched;
    QuarnAppController& controller = launched.controller;
    for (auto _ : state)
    {
        for (int i = 0; i < kViewTicks; ++i)
            controller.RepaintFrame();
    }
    benchmark::DoNotOptimize(launched.engine.calls);
    state.SetItemsProcessed(state.iterations() * kViewTicks);
}
BENCHMARK(BM_NoViewChecks10000Ticks)->Unit(benchmark::kMicrosecond);
}  // namespace
