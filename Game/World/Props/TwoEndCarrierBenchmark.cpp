// The two-end carriers on the gameplay harness: 20 lifts, each with a hero on
// board and three colliders on the travel-block layer in its range, travel
// 0.7 units (0.2 s at 3.5 a second) in 13 real frames of the player loop:
// StartMove's collider query and switching and the hero parented, the
// tweens' steps with 20 carried bodies, the arrivals switching the
// colliders back. Against the same 20 lifts travelling the same way empty
// (the same tweens, the ride behaviour switched instead). Each iteration
// travels the other way, so the lifts stay between their ends.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Game/Core/GameFlow.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/Testing/HeroDoubles.h"
#include "Game/World/Props/TwoEndCarrier.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "Runtime/Core/Testing/BenchmarkWorlds.h"

namespace
{
constexpr int kLifts = 20;
constexpr int kTravelFrames = 13;

struct LiftScene
{
    std::unique_ptr<gameplaytest::GameplayWorld> world;
    std::unique_ptr<herotest::ZeroGravity> zeroGravity;
    std::unique_ptr<herotest::HeroDoubles> doubles;
    std::vector<TogglePropController*> lifts;
    std::vector<Hero*> heroes;
};

// The lifts 3 units apart, each with its hero and three blockers within
// 0.7 of end A (two above the way, one behind A), none overlapping the hero.
LiftScene& LiftsScene()
{
    static LiftScene scene = [] {
        LiftScene made;
        if (!gameplaytest::StartGameplayPlayer().empty())
            return made;
        made.world = std::make_unique<gameplaytest::GameplayWorld>();
        made.zeroGravity = std::make_unique<herotest::ZeroGravity>();
        made.doubles = std::make_unique<herotest::HeroDoubles>(*made.world);
        GameFlow::Settings()->ready = Bool::From(true);
        for (int i = 0; i < kLifts; ++i)
        {
            const float x = 3.0f * static_cast<float>(i);
            QuarnEngine::GameObject* object = made.world->MakeObject("Lift", QuarnEngine::Vector2(x, 20.0f));
            TogglePropController* lift = object->AddComponent<TogglePropController>();
            lift->endA = made.world->MakeObject("EndA", QuarnEngine::Vector2(x, 20.0f))->get_transform();
            lift->endB = made.world->MakeObject("EndB", QuarnEngine::Vector2(x + 0.7f, 20.0f))->get_transform();
            QuarnEngine::BoxCollider2D* ride = made.world->AddBox(object, QuarnEngine::Vector2(0.5f, 0.2f));
            ride->set_isTrigger(Bool::From(true));
            lift->rideBehaviour = ride;
            for (const QuarnEngine::Vector2 at : {QuarnEngine::Vector2(x, 20.62f), QuarnEngine::Vector2(x + 0.3f, 20.62f),
                                                  QuarnEngine::Vector2(x - 0.55f, 20.0f)})
                made.world->MakeBox("Blocker", at, QuarnEngine::Vector2(0.2f, 0.2f), "TravelBlockLayer");
            herotest::HeroOptions options;
            options.at = QuarnEngine::Vector2(x, 20.0f);
            options.spriteForm = false;
            options.rig = false;
            made.heroes.push_back(made.doubles->MakeHero(options).hero);
            made.lifts.push_back(lift);
        }
        made.world->Frames(1);
        return made;
    }();
    [[maybe_unused]] static const bool sceneTornDown = DestroyAtBenchmarkProgramEnd(scene);
    return scene;
}

// One travel of every lift, with or without its hero; false when one of
// them did not arrive in the frames.
bool TravelAll(LiftScene& scene, bool carrying)
{
    for (int i = 0; i < kLifts; ++i)
    {
        if (carrying)
            scene.lifts[i]->SetOccupant(scene.heroes[i]);
        scene.lifts[i]->StartMove(Bool::From(false));
    }
    scene.world->Frames(kTravelFrames);
    bool arrived = true;
    for (int i = 0; i < kLifts; ++i)
    {
        TogglePropController* lift = scene.lifts[i];
        arrived = arrived && (lift->GetState() == kCarrierAtA || lift->GetState() == kCarrierAtB);
        lift->ReleaseOccupant();
    }
    return arrived;
}

void RunTravels(benchmark::State& state, bool carrying)
{
    LiftScene& scene = LiftsScene();
    if (scene.world == nullptr)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    for (auto _ : state)
    {
        if (!TravelAll(scene, carrying))
        {
            state.SkipWithError("a lift did not arrive in its frames");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kLifts);
}

void BM_Carriers_Travel20WithHeroes(benchmark::State& state) { RunTravels(state, true); }
BENCHMARK(BM_Carriers_Travel20WithHeroes);

void BM_Carriers_Travel20Empty(benchmark::State& state) { RunTravels(state, false); }
BENCHMARK(BM_Carriers_Travel20Empty);
}  // namespace
