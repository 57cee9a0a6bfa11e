// The level directors on the gameplay harness: a PairClosed post with a
// pair none of six directors B holds, dispatched by the hub to all six (the
// case table's look-up, the hero check, the data's cast and the pair
// compares), against six direct OnPairClosed calls with the same pair (the
// same compares).
#include <benchmark/benchmark.h>

#include <vector>

#include "Game/Core/EventHub.h"
#include "Game/UI/Directors/LevelDirectors.h"
#include "Game/UI/Testing/GameUiHarness.h"
#include "Game/UI/UiEvents.h"
#include "Game/World/Gates/ShowHidePair.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/HeroMotor.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/WorldServices.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "Runtime/Core/Testing/BenchmarkWorlds.h"

namespace
{
namespace qe = QuarnEngine;
// Also the factor in both item counts, so the two benchmarks' rates are per director and can be
// compared directly.
const int kDirectorCount = 6;

// One scene for both benchmarks. It holds plain pointers, so its own destruction at exit frees the
// vector's storage and touches no engine object.
struct DirectorBench
{
    gameplaytest::GameplayWorld* world = nullptr;
    std::vector<LevelDirectorB*> directors;
    // Assigned to no field of any director, so comparing it with their pairs finds no match.
    ShowHidePair* foreign = nullptr;
    ManagedString* type = nullptr;
};

ShowHidePair* MakePair(gameplaytest::GameplayWorld& world, const char* name, qe::GameObject* parent)
{
    qe::GameObject* holder = world.MakeObject(name, qe::Vector2(0.0f, 0.0f), parent);
    // The holder stays inactive until the other part is set, so the pair is complete by the time
    // its object becomes active.
    holder->SetActive(Bool::From(false));
    ShowHidePair* pair = holder->AddComponent<ShowHidePair>();
    pair->otherPart = world.MakeObject("Other", qe::Vector2(0.0f, 0.0f), holder)->get_transform();
    holder->SetActive(Bool::From(true));
    return pair;
}

qe::CanvasGroup* MakeGroup(gameplaytest::GameplayWorld& world, qe::GameObject* parent)
{
    return world.MakeObject("Group", qe::Vector2(0.0f, 0.0f), parent)->AddComponent<qe::CanvasGroup>();
}

// Null when the player did not start.
DirectorBench* DirectorBenchWorld()
{
    static DirectorBench bench;
    // Runs once, in whichever benchmark comes first. A failed start is remembered as well: later
    // calls get null again without another try.
    static const bool made = [] {
        if (!gameuitest::StartGameUiPlayer().empty())
            return false;
        InstallGameUiServices();
        InstallGameWorldServices();
        gameplaytest::GameplayWorld* world = bench.world = new gameplaytest::GameplayWorld();
        // The pointer is captured by value, and the world is deleted by this teardown and not by a
        // static destructor.
        TearDownAtBenchmarkProgramEnd([world] { delete world; });
        qe::GameObject* body = world->MakeBox("Hero", qe::Vector2(0.0f, 0.0f), qe::Vector2(0.6f, 1.0f));
        // Inactive while the motor and the hero script are added, so both are present when the
        // body is activated.
        body->SetActive(Bool::From(false));
        body->AddComponent<HeroMotor>();
        Hero* hero = body->AddComponent<Hero>();
        body->SetActive(Bool::From(true));
        // The directors' hero check asks the controller, so the hero has to be registered before
        // any event is sent.
        LevelController::Instance()->SetHero(hero);
        for (int i = 0; i < kDirectorCount; ++i)
        {
            qe::GameObject* host = world->MakeObject("DirectorB", qe::Vector2(0.0f, 0.0f));
            // The same order as for the pairs: all references of the director are filled in first,
            // and the host is activated last.
            host->SetActive(Bool::From(false));
            LevelDirectorB* d = host->AddComponent<LevelDirectorB>();
            // The areas lie 10 and 20 units from the hero at the origin, far beyond their boxes of
            // 2 units, so the hero stands in neither.
            d->areaA = world->AddBox(world->MakeObject("AreaA", qe::Vector2(10.0f, 0.0f), host), qe::Vector2(2.0f, 2.0f));
            d->areaB = world->AddBox(world->MakeObject("AreaB", qe::Vector2(20.0f, 0.0f), host), qe::Vector2(2.0f, 2.0f));
            d->introPair = MakePair(*world, "IntroPair", host);
            d->pairA = MakePair(*world, "PairA", host);
            d->pairB = MakePair(*world, "PairB", host);
            d->guideGroupA = MakeGroup(*world, host);
            d->guideGroupB = MakeGroup(*world, host);
            d->areaGroupA = MakeGroup(*world, host);
            d->introGroup = MakeGroup(*world, host);
            d->areaGroupB = MakeGroup(*world, host);
            d->finalObject = world->MakeObject("Final", qe::Vector2(0.0f, 0.0f), host);
            host->SetActive(Bool::From(true));
            bench.directors.push_back(d);
        }
        bench.foreign = MakePair(*world, "Foreign", nullptr);
        // Made once here, so the timed loop does not include the making of a string.
        bench.type = mr::StringFromUtf8(uievent::PairClosed);
        // One frame runs before any timing, which keeps the objects' first-frame work out of the
        // results.
        world->Frames(1);
        return true;
    }();
    return made ? &bench : nullptr;
}

void BM_Directors_PairClosedPostToSix(benchmark::State& state)
{
    DirectorBench* bench = DirectorBenchWorld();
    if (bench == nullptr)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    EventHub* hub = EventHub::Instance();
    // One post per iteration reaches all six directors, so 1,000 iterations count as 6,000 items.
    for (auto _ : state)
        hub->SendWithData(bench->type, bench->foreign);
    state.SetItemsProcessed(state.iterations() * kDirectorCount);
}
BENCHMARK(BM_Directors_PairClosedPostToSix);

void BM_Directors_SixDirectOnPairClosedCalls(benchmark::State& state)
{
    DirectorBench* bench = DirectorBenchWorld();
    if (bench == nullptr)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    // The same pair goes straight to each handler without the hub; the gap to the posted run, per
    // item, is what the dispatch and the reading of the event cost.
    for (auto _ : state)
        for (LevelDirectorB* d : bench->directors)
            d->OnPairClosed(bench->foreign);
    state.SetItemsProcessed(state.iterations() * kDirectorCount);
}
BENCHMARK(BM_Directors_SixDirectOnPairClosedCalls);
}  // namespace
