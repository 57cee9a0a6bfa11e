// The diagnostics overlay's frame update: one frame of the player loop over
// 100 overlays counting frames with the frame rate shown (labels refreshed
// every tenth frame through the interface's table) against the same frame
// over 100 scripts whose Update only counts.
#include <benchmark/benchmark.h>

#include "Game/Behaviours/GameDiagnostics.h"
#include "Game/Behaviours/Testing/BehaviourFramesTestDefinitions.h"
#include "Runtime/Core/Testing/BenchmarkWorlds.h"
#include "ScriptingAPI/ManagedGameObject.h"

namespace
{
// Serves both as the number of scripts built in each group and as the number of items counted per
// frame, so the reported item rate reads as script updates per second.
const int kBenchScripts = 100;

// Does nothing, so the overlay's call through the interface's table is timed but no label's own
// work is.
void BenchLabelText(ManagedObject*, ManagedString*) {}

class BehaviourBenchWorld : public behaviourtest::BehaviourFramesTest
{
public:
    // The test base class leaves this pure virtual; an empty body lets the fixture be created as a
    // plain object, outside a registered test.
    void TestBody() override {}
    void Start() { SetUp(); }
    void Stop() { TearDown(); }
    using behaviourtest::BehaviourFramesTest::Frames;
    using behaviourtest::BehaviourFramesTest::MakeObject;
};

struct BenchScene
{
    BehaviourBenchWorld* world;
    QuarnEngine::GameObject* overlays;
    QuarnEngine::GameObject* counters;
};

BenchScene& Scene()
{
    // The lambda runs once, on the first call, and both benchmarks then share the scene. Whichever
    // runs first builds it before its timing loop starts.
    static BenchScene scene = [] {
        BenchScene made{};
        made.world = new BehaviourBenchWorld();
        made.world->Start();
        TearDownAtBenchmarkProgramEnd([world = made.world] {
            world->Stop();
            delete world;
        });
        // Static, so that the address handed to SetGameUiServices stays valid after the lambda
        // returns.
        static GameUiServices ui{};
        ui.setLabelText = &BenchLabelText;
        SetGameUiServices(&ui);
        made.overlays = made.world->MakeObject("Overlays");
        made.counters = made.world->MakeObject("Counters");
        // Strong handles keep the managed parents from being collected while this native static
        // refers to them; they are held until the program ends.
        mr::GCHandleNewStrong(made.overlays);
        mr::GCHandleNewStrong(made.counters);
        for (int i = 0; i < kBenchScripts; ++i)
        {
            QuarnEngine::GameObject* overlay = made.world->MakeObject("Overlay", made.overlays);
            QuarnEngine::GameObject* label = made.world->MakeObject("Rate", overlay);
            auto* tracker = overlay->AddComponent<PlayTimeTracker>();
            tracker->rateLabel = label->get_transform();
            made.world->MakeObject("Counter", made.counters)->AddComponent<behaviourtest::StepCounter>();
        }
        // One frame with both groups active keeps the scripts' first-frame work out of the timing
        // loops.
        made.world->Frames(1);
        return made;
    }();
    return scene;
}

void ShowOnly(QuarnEngine::GameObject* shown, QuarnEngine::GameObject* hidden)
{
    hidden->SetActive(Bool::From(false));
    shown->SetActive(Bool::From(true));
}

void BM_Overlay_FrameUpdate100(benchmark::State& state)
{
    BenchScene& scene = Scene();
    ShowOnly(scene.overlays, scene.counters);
    ManagedArrayOf<PlayTimeTracker*>* trackers = scene.overlays->FindComponentsInChildren<PlayTimeTracker>();
    // Switched on before the loop, so only the refreshing of the labels is timed.
    for (int32_t i = 0; i < trackers->length; ++i)
        trackers->Get(i)->SetShowFrameRate(Bool::From(true));
    for (auto _ : state)
        scene.world->Frames(1, 1.0 / 60.0);
    // One iteration is one frame over 100 scripts: 1000 iterations count as 100000 items.
    state.SetItemsProcessed(state.iterations() * kBenchScripts);
}
BENCHMARK(BM_Overlay_FrameUpdate100);

void BM_Overlay_EmptyScriptUpdate100(benchmark::State& state)
{
    BenchScene& scene = Scene();
    ShowOnly(scene.counters, scene.overlays);
    for (auto _ : state)
        scene.world->Frames(1, 1.0 / 60.0);
    state.SetItemsProcessed(state.iterations() * kBenchScripts);
}
BENCHMARK(BM_Overlay_EmptyScriptUpdate100);
}  // namespace
