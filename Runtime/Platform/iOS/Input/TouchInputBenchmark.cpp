// Touch tracking's per-frame cost: 10 fingers moving, 5 events each per
// frame, over 10,000 frames (callbacks, the frame step, mouse emulation and
// its GUI events, the controller poll, the frame's end), with the number of
// allocations per frame, which must stay 0.
#include <benchmark/benchmark.h>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Platform/iOS/Input/Testing/InputTestSupport.h"

namespace
{
void BM_TouchFrames10Fingers5Events(benchmark::State& state)
{
    enum
    {
        kFingers = 10,
        kEventsPerFinger = 5,
        kFrames = 10000,
    };
    inputtest::InputScope scope;
    inputtest::TestView view(320.0f, 480.0f);
    ShellTouchTracker tracker;
    ShellTouchChange change;
    for (int f = 0; f < kFingers; ++f)
    {
        change.id = f;
        change.phase = kShellTouchBegan;
        change.x = 20.0f * f;
        change.y = 100.0f;
        tracker.Apply(&view, change);
    }
    UpdateTouchesForFrame();
    GetGUIEventManager().Clear();
    scope.EndFrame();

    uint64_t allocations = 0;
    double time = 1.0;
    for (auto _ : state)
    {
        const uint64_t before = GetThreadAllocationCount();
        for (int frame = 0; frame < kFrames; ++frame)
        {
            for (int e = 0; e < kEventsPerFinger; ++e)
            {
                time += 0.001;
                for (int f = 0; f < kFingers; ++f)
                {
                    change.id = f;
                    change.phase = kShellTouchMoved;
                    change.x = 20.0f * f + static_cast<float>((frame + e) % 50);
                    change.y = 100.0f + static_cast<float>(e);
                    change.timestamp = time;
                    tracker.Apply(&view, change);
                }
            }
            UpdateTouchesForFrame();
            GetGUIEventManager().Clear();
            scope.EndFrame();
        }
        allocations += GetThreadAllocationCount() - before;
    }
    if (GetTouchCount() != kFingers)
        state.SkipWithError("the fingers were not tracked");
    const double frames = static_cast<double>(state.iterations()) * kFrames;
    state.counters["allocations/frame"] = benchmark::Counter(static_cast<double>(allocations) / frames);
    state.SetItemsProcessed(static_cast<int64_t>(frames));
}
BENCHMARK(BM_TouchFrames10Fingers5Events)->Unit(benchmark::kMillisecond);
}  // namespace
