// The cost of reading the frame's touches from a script: Input.GetTouch over
// ten touches (the wrapper, the bounds check and the 68-byte copy) against
// copying the ten records themselves.
#include <benchmark/benchmark.h>

#include <cstring>

#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "Kits/Shell/HeadlessHost.h"
#include "Runtime/Platform/iOS/Input/Testing/InputTestSupport.h"
#include "Runtime/ScriptingAPI/InternalCallTable.h"
#include "ScriptingAPI/Input.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"

namespace
{
// Both benchmarks handle this many touches per iteration and report items per touch, so their
// rates compare directly.
const int kTouches = 10;

bool EnsureInputCallsRegistered()
{
    // Runs once per process; a failed start is remembered, and the benchmark that needs the
    // runtime is then skipped.
    static const bool ready = [] {
        quarnapi::RegisterQuarnEngineAssembly();
        if (!mr::RuntimeIsStarted() && !mr::RuntimeStart("/tmp", "/tmp", 0, nullptr))
            return false;
        RegisterAllInternalCalls();
        return mr::ImageLoad("QuarnEngine.dll") != nullptr;
    }();
    return ready;
}

// Ten fingers down in the frame's snapshot.
struct TenTouches
{
    // The view is declared before the host, so it outlives the host that is given its address.
    TenTouches() : view(320.0f, 480.0f), host(HeadlessHostConfig{})
    {
        HeadlessTouchStep steps[kTouches];
        for (int i = 0; i < kTouches; ++i)
        {
            // All ten steps belong to frame 1, the frame delivered below. Finger i lies at x = 10
            // * i, so the last one is at 90, well inside the 320-wide view.
            steps[i].frame = 1;
            steps[i].change.id = i;
            steps[i].change.x = 10.0f * static_cast<float>(i);
            steps[i].change.y = 20.0f;
        }
        // The order matters: the steps are queued, the host delivers those of frame 1, and only
        // then does the update build the snapshot that GetTouch reads.
        host.ScriptTouches(&view, steps, kTouches);
        host.DeliverInputForFrame(1);
        UpdateTouchesForFrame();
    }

    inputtest::InputScope scope;
    inputtest::TestView view;
    HeadlessHost host;
};

void BM_Input_CopyTouchRecords(benchmark::State& state)
{
    // No managed runtime is needed here, since this baseline touches native records only.
    TenTouches touches;
    Touch records[kTouches];
    // The records are fetched before timing, so the loop measures the bare copies.
    for (int i = 0; i < kTouches; ++i)
        GetTouch(i, records[i]);
    Touch copy;
    for (auto _ : state)
    {
        for (int i = 0; i < kTouches; ++i)
        {
            // The compiler must assume that the records may have changed and that the copy is
            // used, so it can neither move the copy out of the loop nor drop it.
            benchmark::DoNotOptimize(records);
            std::memcpy(&copy, &records[i], sizeof(copy));
            benchmark::DoNotOptimize(copy);
        }
    }
    state.SetItemsProcessed(state.iterations() * kTouches);
}
BENCHMARK(BM_Input_CopyTouchRecords);

void BM_Input_GetTouchOverTenTouches(benchmark::State& state)
{
    if (!EnsureInputCallsRegistered())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    TenTouches touches;
    // With fewer touches GetTouch would raise inside the timed loop, so the count is checked
    // through the same script call path first.
    if (QuarnEngine::Input::get_touchCount() != kTouches)
    {
        state.SkipWithError("the touches are not in the snapshot");
        return;
    }
    for (auto _ : state)
    {
        for (int32_t i = 0; i < kTouches; ++i)
        {
            QuarnEngine::Touch touch = QuarnEngine::Input::GetTouch(i);
            benchmark::DoNotOptimize(touch);
        }
    }
    state.SetItemsProcessed(state.iterations() * kTouches);
}
BENCHMARK(BM_Input_GetTouchOverTenTouches);
}  // namespace
