// The headless life cycle's cost per virtual tick: 10,000 ticks of the
// display link through the application controller with an engine that does
// nothing, against a plain loop making the same two engine calls per tick.
#include <benchmark/benchmark.h>

#include "Classes/HeadlessLifeCycle.h"
#include "Classes/Testing/CountingEngine.h"

namespace
{
enum
{
    kTicks = 10000,
};

void BM_HeadlessLifeCycle10000Ticks(benchmark::State& state)
{
    GetShellState() = ShellState{};
    CountingEngine engine;
    HeadlessLifeCycle host("/bundle");
    QuarnAppController controller(engine, host);
    host.Attach(&controller);
    controller.DidFinishLaunching();
    controller.DidBecomeActive();
    host.Tick();
    for (auto _ : state)
    {
        for (int i = 0; i < kTicks; ++i)
            host.Tick();
    }
    benchmark::DoNotOptimize(engine.calls);
    state.SetItemsProcessed(state.iterations() * kTicks);
    GetShellState() = ShellState{};
}
BENCHMARK(BM_HeadlessLifeCycle10000Ticks)->Unit(benchmark::kMicrosecond);

void BM_PlainLoop10000Ticks(benchmark::State& state)
{
    CountingEngine engine;
    // Hidden from the optimiser, as the controller's engine pointer is:
    // otherwise the calls are resolved at compile time and the whole loop
    // folds into one addition.
    AppControllerEngine* calls = &engine;
    benchmark::DoNotOptimize(calls);
    for (auto _ : state)
    {
        for (int i = 0; i < kTicks; ++i)
        {
            if (!calls->IsPaused())
            {
                calls->UpdateInputForFrame();
                calls->RunFrame();
            }
            benchmark::ClobberMemory();
        }
    }
    benchmark::DoNotOptimize(engine.calls);
    state.SetItemsProcessed(state.iterations() * kTicks);
}
BENCHMARK(BM_PlainLoop10000Ticks)->Unit(benchmark::kMicrosecond);
}  // namespace
