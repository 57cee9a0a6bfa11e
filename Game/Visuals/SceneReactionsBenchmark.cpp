// The scene reactions' dispatch on the gameplay harness. One actor-flag
// change delivered to 100 reaction props (each a DelayedAnimatorTrigger
// sent the flag's message by name: the engine's message lookup, the flag
// read through the world's table, the settled test and its 0.5 s fade
// started) against starting the same 100 fades directly; and sequence
// event C posted once to 100 AnimatorOnEvent listeners (the hub's snapshot
// dispatch, the type compared, the cue played by name) against the same
// 100 plays made directly. The fades are stopped again, untimed, after each
// step; the animators have no controller, so a play ends in the engine at
// once on both sides.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/EventHub.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/GameServices.h"
#include "Game/Visuals/FadeUtil.h"
#include "Game/Visuals/LevelRelays.h"
#include "Game/Visuals/MapPanZoom.h"
#include "Game/Visuals/SceneReactions.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedAnimator.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "Runtime/Core/Testing/BenchmarkWorlds.h"

namespace
{
// Sets both how many props and cues are built and the item count of each benchmark, so the
// reported rates stay per prop when it changes.
const int32_t kReactionBenchProps = 100;

ManagedObject* s_BenchFlag = nullptr;
// Stands in for the world's flag lookup. Returning false means the object is no flag. The bench
// flag always reads as set, so each message asks for a fade in, the same direction the direct
// variant starts.
bool BenchReadFlag(ManagedObject* object, bool* isSet)
{
    if (object != s_BenchFlag)
        return false;
    *isSet = true;
    return true;
}

// Built once and shared by the four benchmarks. The triggers and animators are plain pointers to
// components that live in the world, so they are usable only while the world exists.
struct ReactionScene
{
    std::unique_ptr<gameplaytest::GameplayWorld> world;
    GameWorldServices table{};
    std::vector<DelayedAnimatorTrigger*> triggers;
    std::vector<QuarnEngine::Animator*> animators;
    bool ready = false;
};

ReactionScene& ReactionBenchScene()
{
    // The order of these statics matters: the scene exists before its teardown is arranged, and
    // the lambda fills it on the first call only. Later calls return the same scene.
    static ReactionScene scene;
    [[maybe_unused]] static const bool sceneTornDown = DestroyAtBenchmarkProgramEnd(scene);
    static const bool made = [] {
        RegisterGameBehaviours();
        RegisterGameVisuals();
        if (!gameplaytest::StartGameplayPlayer().empty())
            return false;
        scene.world = std::make_unique<gameplaytest::GameplayWorld>();
        // Starts from the table already installed and replaces one entry, so the other lookups
        // keep working as before. With no table installed the rest stays zeroed.
        const GameWorldServices* installed = GetGameWorldServices();
        scene.table = installed != nullptr ? *installed : GameWorldServices{};
        scene.table.readActorFlag = &BenchReadFlag;
        SetGameWorldServices(&scene.table);
        // Puts the flow in the settled state, so that the message path picks the 0.5 s fade that
        // the direct variant names outright.
        GameFlow::Settings()->MarkSceneReady();
        // The flag is the object's transform. The same pointer is sent as the message argument and
        // compared in BenchReadFlag.
        s_BenchFlag = scene.world->MakeObject("Flag", QuarnEngine::Vector2(0.0f, 0.0f))->get_transform();
        for (int32_t i = 0; i < kReactionBenchProps; ++i)
        {
            QuarnEngine::GameObject* prop = scene.world->MakeObject("Prop", QuarnEngine::Vector2(static_cast<float>(i), 0.0f));
            DelayedAnimatorTrigger* trigger = prop->AddComponent<DelayedAnimatorTrigger>();
            trigger->spriteRenderer = prop->AddComponent<QuarnEngine::SpriteRenderer>();
            scene.triggers.push_back(trigger);
            QuarnEngine::GameObject* cue = scene.world->MakeObject("Cue", QuarnEngine::Vector2(static_cast<float>(i), 1.0f));
            AnimatorOnEvent* relay = cue->AddComponent<AnimatorOnEvent>();
            relay->animator = cue->AddComponent<QuarnEngine::Animator>();
            scene.animators.push_back(relay->animator);
        }
        // One frame passes before any timing, which keeps the new components' first-frame work out
        // of the loops.
        scene.world->Frames(1);
        return true;
    }();
    scene.ready = made;
    return scene;
}

// Both fade benchmarks run their coroutines on the triggers, so this loop clears up after either.
// No frame runs between iterations, so without it the fades would pile up: 10 iterations would
// leave 1000 running.
void StopFades(ReactionScene& scene)
{
    for (DelayedAnimatorTrigger* trigger : scene.triggers)
        trigger->StopAllCoroutines();
}

void BM_Reactions_FlagMessageTo100Props(benchmark::State& state)
{
    ReactionScene& scene = ReactionBenchScene();
    if (!scene.ready)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    // Made once outside the loop, so creating the string is not part of the measured time.
    ManagedString* message = mr::StringFromUtf8("ActorFlagChanged");
    for (auto _ : state)
    {
        for (DelayedAnimatorTrigger* trigger : scene.triggers)
            trigger->SendMessage(message, s_BenchFlag);
        state.PauseTiming();
        StopFades(scene);
        state.ResumeTiming();
    }
    // One iteration counts as 100 items, so 10 iterations report 1000 deliveries.
    state.SetItemsProcessed(state.iterations() * kReactionBenchProps);
}
BENCHMARK(BM_Reactions_FlagMessageTo100Props);

void BM_Reactions_Start100FadesDirectly(benchmark::State& state)
{
    ReactionScene& scene = ReactionBenchScene();
    if (!scene.ready)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    for (auto _ : state)
    {
        // Same sprite, direction and length as the flag message leads to, which leaves the lookup
        // and flag read as the difference between the two results.
        for (DelayedAnimatorTrigger* trigger : scene.triggers)
            trigger->StartCoroutine(FadeUtil::FadeSprite(trigger->spriteRenderer, Bool::From(true), kDelayedTriggerSettledFade));
        state.PauseTiming();
        StopFades(scene);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kReactionBenchProps);
}
BENCHMARK(BM_Reactions_Start100FadesDirectly);

void BM_Reactions_EventCTo100Animators(benchmark::State& state)
{
    ReactionScene& scene = ReactionBenchScene();
    if (!scene.ready)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    ManagedString* type = mr::StringFromUtf8(kSequenceEventC);
    EventHub* hub = EventHub::Instance();
    for (auto _ : state)
        hub->Send(type);
    // One post per iteration still counts as 100 items, one for each listening cue.
    state.SetItemsProcessed(state.iterations() * kReactionBenchProps);
}
BENCHMARK(BM_Reactions_EventCTo100Animators);

void BM_Reactions_100DirectPlays(benchmark::State& state)
{
    ReactionScene& scene = ReactionBenchScene();
    if (!scene.ready)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    for (auto _ : state)
    {
        // The state name is turned into a managed string for each play, so that conversion is part
        // of the time per item.
        for (QuarnEngine::Animator* animator : scene.animators)
            animator->Play(mr::StringFromUtf8(kRelayCueState));
    }
    state.SetItemsProcessed(state.iterations() * kReactionBenchProps);
}
BENCHMARK(BM_Reactions_100DirectPlays);
}  // namespace
