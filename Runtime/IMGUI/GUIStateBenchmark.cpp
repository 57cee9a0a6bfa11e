// Control IDs of one GUI pass: 100 components of 100 controls each ask for
// their IDs (the search by hint from the cursor, the Tab bookkeeping of a
// key-down event), against a plain loop that hands the same 10,000 IDs out
// of a counter into the same per-component entries.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Player/Services/GUIEventManager.h"

namespace
{
const int kComponents = 100;
const int kControls = 100;

// Hints repeat within a component, as buttons of one kind do.
int32_t HintOf(int control)
{
    return 1000 + control % 7;
}

void BM_GUIState_ControlIDsOfOnePass(benchmark::State& run)
{
    CreateGUIDisplayStates();
    GUIDisplayState& state = *GetGUIDisplayState(0);
    InputEventRecord event(0);
    event.type = InputEventRecord::kKeyDown;
    state.SetCurrentEvent(&event);
    std::vector<BehaviourGUIState> components(kComponents);
    int64_t sum = 0;
    for (auto _ : run)
    {
        for (BehaviourGUIState& component : components)
        {
            state.BeginComponentCall(&component);
            for (int c = 0; c < kControls; ++c)
                sum += state.GetControlID(HintOf(c), c % 3 == 0 ? kGUIFocusKeyboard : kGUIFocusPassive);
            state.EndComponentCall();
        }
    }
    benchmark::DoNotOptimize(sum);
    run.SetItemsProcessed(run.iterations() * kComponents * kControls);
    state.SetCurrentEvent(nullptr);
    DestroyGUIDisplayStates();
}
BENCHMARK(BM_GUIState_ControlIDsOfOnePass);

void BM_GUIState_PlainCounterLoop(benchmark::State& run)
{
    std::vector<std::vector<ControlIDEntry>> components(kComponents, std::vector<ControlIDEntry>(kControls));
    int32_t next = 1;
    int64_t sum = 0;
    for (auto _ : run)
    {
        for (std::vector<ControlIDEntry>& entries : components)
        {
            for (int c = 0; c < kControls; ++c)
            {
                ControlIDEntry& entry = entries[c];
                entry.hint = HintOf(c);
                entry.id = next++;
                entry.keyboardFocusable = c % 3 == 0;
                sum += entry.id;
            }
            benchmark::ClobberMemory();
        }
    }
    benchmark::DoNotOptimize(sum);
    run.SetItemsProcessed(run.iterations() * kComponents * kControls);
}
BENCHMARK(BM_GUIState_PlainCounterLoop);
}  // namespace
