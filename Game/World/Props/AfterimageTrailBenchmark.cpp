// The afterimage trail's step on the gameplay harness: the leader's
// position read, put at the front of the history, the chain pulled
// together and ten ghosts placed (the history held at 10 to 20 entries by
// its cut), against setting the same ten ghost positions directly.
#include <benchmark/benchmark.h>

#include <memory>

#include "Game/World/Props/AfterimageTrail.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "Runtime/Core/Testing/BenchmarkWorlds.h"

namespace
{
// A null trail marks a scene that could not be set up; both benchmarks check for it before they
// use anything else.
struct TrailScene
{
    std::unique_ptr<gameplaytest::GameplayWorld> world;
    AfterimageTrail* trail = nullptr;
};

TrailScene& TrailBenchScene()
{
    // Built on first use and shared by both benchmarks, so neither timing includes the setup.
    static TrailScene scene = [] {
        TrailScene made;
        if (!gameplaytest::StartGameplayPlayer().empty())
            return made;
        made.world = std::make_unique<gameplaytest::GameplayWorld>();
        QuarnEngine::GameObject* leader = made.world->MakeObject("leader", QuarnEngine::Vector2(0.0f, 0.0f));
        leader->AddComponent<QuarnEngine::SpriteRenderer>();
        made.trail = made.world->MakeObject("trail", QuarnEngine::Vector2(0.0f, 0.0f))->AddComponent<AfterimageTrail>();
        // Leader and flag are set before the first frame because the trail's Start reads them
        // there to make the ghosts.
        made.trail->leader = leader->get_transform();
        made.trail->trailEnabled = Bool::From(true);
        made.world->Frames(1);
        return made;
    }();
    [[maybe_unused]] static const bool sceneTornDown = DestroyAtBenchmarkProgramEnd(scene);
    return scene;
}

void BM_Trail_StepWithTenGhosts(benchmark::State& state)
{
    TrailScene& scene = TrailBenchScene();
    // Fewer than ten ghosts would make the item count below wrong, so the run is skipped with an
    // error.
    if (scene.trail == nullptr || scene.trail->ghosts->get_Count() != kTrailGhostCount)
    {
        state.SkipWithError("the trail did not start");
        return;
    }
    QuarnEngine::Transform* leader = scene.trail->leader->get_transform();
    float x = 0.0f;
    for (auto _ : state)
    {
        // Each step of 0.06 is longer than the 0.05 spacing, so the leader keeps moving ahead of
        // the chain and each link has a direction to follow. No tween runs; the step is called
        // directly.
        x += 0.06f;
        leader->set_position(QuarnEngine::Vector3(x, 0.0f, 0.0f));
        scene.trail->OnLeaderStep();
    }
    // Counts ten items per iteration, so both benchmarks report a rate per ghost placed and can be
    // compared.
    state.SetItemsProcessed(state.iterations() * kTrailGhostCount);
}
BENCHMARK(BM_Trail_StepWithTenGhosts);

void BM_Trail_SetTenPositionsDirectly(benchmark::State& state)
{
    TrailScene& scene = TrailBenchScene();
    if (scene.trail == nullptr || scene.trail->ghosts->get_Count() != kTrailGhostCount)
    {
        state.SkipWithError("the trail did not start");
        return;
    }
    QuarnEngine::Transform* leader = scene.trail->leader->get_transform();
    QuarnEngine::Transform* ghosts[kTrailGhostCount];
    // The transforms are looked up before the timed loop, which leaves only the position writes in
    // the baseline.
    for (int32_t i = 0; i < kTrailGhostCount; ++i)
        ghosts[i] = static_cast<QuarnEngine::GameObject*>(scene.trail->ghosts->get_Item(i))->get_transform();
    float x = 0.0f;
    for (auto _ : state)
    {
        x += 0.06f;
        leader->set_position(QuarnEngine::Vector3(x, 0.0f, 0.0f));
        // Gives the same straight row the chain settles into along x: ghost 9 ends up 0.45 behind
        // the leader.
        for (int32_t i = 0; i < kTrailGhostCount; ++i)
            ghosts[i]->set_position(QuarnEngine::Vector3(x - 0.05f * static_cast<float>(i), 0.0f, 0.0f));
    }
    state.SetItemsProcessed(state.iterations() * kTrailGhostCount);
}
BENCHMARK(BM_Trail_SetTenPositionsDirectly);
}  // namespace
