// The level scripts' two steady costs on the gameplay harness: the event
// switch relaying 1,000 HUD events (the hub's dispatch to the switch and its
// own send) against 1,000 direct sends of the output; and a frame of the
// player loop with 100 idle information panels checking their fire against
// a frame with 100 empty behaviours updated instead.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/EventHub.h"
#include "Game/Core/Localization.h"
#include "Game/Visuals/LevelSequences.h"
#include "Game/Visuals/LevelStateVisuals.h"
#include "Game/Visuals/MapPanZoom.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "Runtime/Core/Testing/BenchmarkWorlds.h"

namespace
{
const int32_t kRelayBenchEvents = 1000;
const int32_t kFaderBenchCount = 100;

struct ScriptScene
{
    std::unique_ptr<gameplaytest::GameplayWorld> world;
    std::vector<RegisteredFader*> faders;
    std::vector<EmptyBehaviourA*> empties;
    bool ready = false;
};

ScriptScene& ScriptBenchScene()
{
    static ScriptScene scene = [] {
        ScriptScene made;
        RegisterGameBehaviours();
        RegisterGameVisuals();
        if (!gameplaytest::StartGameplayPlayer().empty())
            return made;
        made.world = std::make_unique<gameplaytest::GameplayWorld>();
        made.world->MakeObject("Switch", QuarnEngine::Vector2(0.0f, 0.0f))->AddComponent<EventSwitch>();
        QuarnEngine::GameObject* gated = made.world->MakeObject("Gated", QuarnEngine::Vector2(0.0f, 0.0f));
        QuarnEngine::Behaviour* gatedBehaviour = gated->AddComponent<EmptyBehaviourA>();
        QuarnEngine::GameObject* line = made.world->MakeObject("Line", QuarnEngine::Vector2(0.0f, 0.0f));
        line->AddComponent<LocalizedText>()->key = mr::StringFromUtf8("bench_line");
        for (int32_t i = 0; i < kFaderBenchCount; ++i)
        {
            QuarnEngine::GameObject* object = made.world->MakeObject("Fader", QuarnEngine::Vector2(0.0f, 0.0f));
            RegisteredFader* fader = object->AddComponent<RegisteredFader>();
            fader->gatedBehaviour = gatedBehaviour;
            fader->lineText = line->get_transform();
            made.faders.push_back(fader);
            made.empties.push_back(made.world->MakeObject("Empty", QuarnEngine::Vector2(0.0f, 0.0f))->AddComponent<EmptyBehaviourA>());
        }
        made.world->Frames(10);
        // The scene lives for the program, beside the worlds of the other
        // benchmarks, which may run before or after any of these: its faders
        // stop listening to the hub (a disabled fader leaves it for good)
        // and every behaviour rests until a benchmark enables its group.
        for (int32_t i = 0; i < kFaderBenchCount; ++i)
        {
            made.faders[i]->set_enabled(Bool::From(false));
            made.empties[i]->set_enabled(Bool::From(false));
        }
        made.ready = true;
        return made;
    }();
    [[maybe_unused]] static const bool sceneTornDown = DestroyAtBenchmarkProgramEnd(scene);
    return scene;
}

// Only the faders (true) or only the empty behaviours (false) update.
void UpdateOnly(ScriptScene& scene, bool faders)
{
    for (int32_t i = 0; i < kFaderBenchCount; ++i)
    {
        scene.faders[i]->set_enabled(Bool::From(faders));
        scene.empties[i]->set_enabled(Bool::From(!faders));
    }
}

void BM_EventSwitch_Relay1000(benchmark::State& state)
{
    if (!ScriptBenchScene().ready)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    EventHub* hub = EventHub::Instance();
    ManagedString* input = mr::StringFromUtf8(kSwitchHudInput);
    for (auto _ : state)
    {
        for (int32_t i = 0; i < kRelayBenchEvents; ++i)
            hub->Send(input);
    }
    state.SetItemsProcessed(state.iterations() * kRelayBenchEvents);
}
BENCHMARK(BM_EventSwitch_Relay1000);

void BM_EventSwitch_DirectSends1000(benchmark::State& state)
{
    if (!ScriptBenchScene().ready)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    EventHub* hub = EventHub::Instance();
    ManagedString* output = mr::StringFromUtf8(kSwitchHudOutput);
    for (auto _ : state)
    {
        for (int32_t i = 0; i < kRelayBenchEvents; ++i)
            hub->Send(output);
    }
    state.SetItemsProcessed(state.iterations() * kRelayBenchEvents);
}
BENCHMARK(BM_EventSwitch_DirectSends1000);

void BM_RegisteredFader_FrameOf100Checks(benchmark::State& state)
{
    ScriptScene& scene = ScriptBenchScene();
    if (!scene.ready)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    UpdateOnly(scene, true);
    for (auto _ : state)
        scene.world->Frames(1);
}
BENCHMARK(BM_RegisteredFader_FrameOf100Checks);

void BM_RegisteredFader_FrameOf100EmptyUpdates(benchmark::State& state)
{
    ScriptScene& scene = ScriptBenchScene();
    if (!scene.ready)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    UpdateOnly(scene, false);
    for (auto _ : state)
        scene.world->Frames(1);
}
BENCHMARK(BM_RegisteredFader_FrameOf100EmptyUpdates);
}  // namespace
