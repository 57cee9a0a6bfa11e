// Touch tracking's per-frame cost: 10 fingers moving, 5 events each per
// frame, over 10,000 frames (callbacks, the frame step, mouse emulation and
// its GUI events, the controller poll, the frame's end), with the number of
// allocations per frame, which must stay 0. The baseline applies the same
// events to ten plain touch records (found by finger ID, position, delta,
// time and phase written) and ends each frame with the same three steps done
// plainly: the records copied out as the frame's touches, the first finger
// copied into a mouse position and its delta, and the deltas cleared.
#include <benchmark/benchmark.h>

#include <array>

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

struct PlainTouchRecord
{
    int id;
    int phase;
    float x, y;
    float deltaX, deltaY;
    double timestamp;
};

void BM_PlainTouchRecords10Fingers5Events(benchmark::State& state)
{
    enum
    {
        kFingers = 10,
        kEventsPerFinger = 5,
        kFrames = 10000,
    };
    std::array<PlainTouchRecord, kFingers> records{};
    std::array<PlainTouchRecord, kFingers> frameTouches{};
    for (int f = 0; f < kFingers; ++f)
        records[f] = PlainTouchRecord{f, kShellTouchBegan, 20.0f * f, 100.0f, 0.0f, 0.0f, 1.0};
    float mouseX = 0.0f, mouseY = 0.0f, mouseDeltaX = 0.0f, mouseDeltaY = 0.0f;
    double time = 1.0;
    for (auto _ : state)
    {
        for (int frame = 0; frame < kFrames; ++frame)
        {
            for (int e = 0; e < kEventsPerFinger; ++e)
            {
                time += 0.001;
                for (int f = 0; f < kFingers; ++f)
                {
                    const float x = 20.0f * f + static_cast<float>((frame + e) % 50);
                    const float y = 100.0f + static_cast<float>(e);
                    PlainTouchRecord* record = nullptr;
                    for (PlainTouchRecord& candidate : records)
                    {
                        if (candidate.id == f)
                        {
                            record = &candidate;
                            break;
                        }
                    }
                    record->deltaX += x - record->x;
                    record->deltaY += y - record->y;
                    record->x = x;
                    record->y = y;
                    record->timestamp = time;
                    record->phase = kShellTouchMoved;
                }
            }
            frameTouches = records;
            mouseDeltaX = records[0].x - mouseX;
            mouseDeltaY = records[0].y - mouseY;
            mouseX = records[0].x;
            mouseY = records[0].y;
            for (PlainTouchRecord& record : records)
                record.deltaX = record.deltaY = 0.0f;
            benchmark::DoNotOptimize(frameTouches.data());
            benchmark::DoNotOptimize(mouseDeltaX);
            benchmark::DoNotOptimize(mouseDeltaY);
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFrames);
}
BENCHMARK(BM_PlainTouchRecords10Fingers5Events)->Unit(benchmark::kMillisecond);
}  // namespace
