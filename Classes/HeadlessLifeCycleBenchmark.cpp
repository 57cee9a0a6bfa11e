// The headless life cycle's cost per virtual tick: 10,000 ticks of the
// display link through the application controller with an engine that does
// nothing, against a plain loop making the same two engine calls per tick.
#include <benchmark/benchmark.h>

#include "Classes/HeadlessLifeCycle.h"

namespace
{
class NoOpEngine : public AppControllerEngine
{
public:
    void StartNoGraphics(const char*) override {}
    int GetBuildGraphicsAPIs(int, int*) override { return 0; }
    void StartGraphics() override {}
    void FinishStartup() override {}
    int GetTargetFrameRate() override { return 60; }
    void UpdateInputForFrame() override { ++calls; }
    void RunFrame() override { ++calls; }
    void Shutdown() override {}
    void SetPaused(int) override {}
    bool IsPaused() override { return false; }
    void SetFocus(int) override {}
    void NoteWillResignActive() override {}
    void NoteDidBecomeActive() override {}
    int GetBackgroundBehavior() override { return 0; }
    void ReceiveLocalNotification(const void*) override {}
    void ReceiveRemoteNotification(const void*) override {}
    void ReceiveDeviceToken(const void*) override {}
    void ReceiveRegistrationError(const void*) override {}
    int64_t calls = 0;
};

enum
{
    kTicks = 10000,
};

void BM_HeadlessLifeCycle10000Ticks(benchmark::State& state)
{
    GetShellState() = ShellState{};
    NoOpEngine engine;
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
    NoOpEngine engine;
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
