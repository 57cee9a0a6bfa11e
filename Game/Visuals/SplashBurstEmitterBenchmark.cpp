// The splash emitter's burst step on the gameplay harness: 300 idle
// emitters along a 150-unit splash box, each step drawing for every one of
// them (active and playing read through internal calls, RandomRangeInt) and
// replaying the one in ten drawn (two jitter draws, the position, the time
// and Play), against 300 bare RandomRangeInt calls. The emitters are
// stopped again, untimed, before each step.
#include <benchmark/benchmark.h>

#include <memory>

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/ResourceCache.h"
#include "Game/Visuals/MapPanZoom.h"
#include "Game/Visuals/SplashBurstEmitter.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedParticleSystem.h"
#include "ScriptingAPI/Random.h"
#include "Runtime/Core/Testing/BenchmarkWorlds.h"

namespace
{
// A 150-unit edge with points from 0.25 in steps of 0.5 has its last one at 149.75, which makes
// 300. The scene setup compares the placed count with this.
const int32_t kSplashBenchEmitters = 300;

struct SplashScene
{
    // Owns the objects that splash points into. A null splash means the setup failed, and both
    // benchmarks test for it.
    std::unique_ptr<gameplaytest::GameplayWorld> world;
    SplashBurstEmitter* splash = nullptr;
};

SplashScene& SplashBenchScene()
{
    // Built on the first call and shared by both benchmarks. Each early return leaves splash null,
    // so a failed setup is not tried again.
    static SplashScene scene = [] {
        SplashScene made;
        RegisterGameBehaviours();
        RegisterGameVisuals();
        if (!gameplaytest::StartGameplayPlayer().empty())
            return made;
        made.world = std::make_unique<gameplaytest::GameplayWorld>();
        QuarnEngine::GameObject* prefab = made.world->MakeObject("SplashPrefab", QuarnEngine::Vector2(500.0f, 500.0f));
        prefab->AddComponent<QuarnEngine::ParticleSystem>();
        // Has to be in the cache before the frame below runs, because the emitter's Start loads
        // the prefab by this name.
        ResourceCache::Instance()->prefabs->set_Item(mr::StringFromUtf8(kSplashPrefab), prefab);
        QuarnEngine::GameObject* root = made.world->MakeObject("Splashes", QuarnEngine::Vector2(0.0f, 0.0f));
        made.world->MakeBox("SplashBox", QuarnEngine::Vector2(0.0f, 0.0f), QuarnEngine::Vector2(150.0f, 1.0f), "SplashLayer", nullptr, root);
        SplashBurstEmitter* splash = root->AddComponent<SplashBurstEmitter>();
        // One frame lets Start run and place the emitters before they are counted.
        made.world->Frames(1);
        if (splash->emitters->get_Count() != kSplashBenchEmitters)
            return made;
        // Without this the first timed step would also test cover and switch objects on or off.
        splash->recheckCover = Bool::From(false);
        made.splash = splash;
        return made;
    }();
    [[maybe_unused]] static const bool sceneTornDown = DestroyAtBenchmarkProgramEnd(scene);
    return scene;
}

void BM_SplashBurst_Step300(benchmark::State& state)
{
    SplashScene& scene = SplashBenchScene();
    if (scene.splash == nullptr)
    {
        state.SkipWithError("the player did not start or the emitters were not placed");
        return;
    }
    SplashBurstEmitter* splash = scene.splash;
    // A fixed seed gives each run the same sequence of draws.
    QuarnEngine::Random::SetSeed(7);
    int64_t fired = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        // An emitter still playing is passed over before its draw, so without this a step would
        // draw for fewer than 300.
        for (int32_t i = 0; i < kSplashBenchEmitters; ++i)
            splash->emitters->get_Item(i)->Stop();
        state.ResumeTiming();
        splash->EmitBursts();
        state.PauseTiming();
        // All were stopped before the step, so those playing now are the ones it started.
        for (int32_t i = 0; i < kSplashBenchEmitters; ++i)
            fired += splash->emitters->get_Item(i)->get_isPlaying().IsTrue() ? 1 : 0;
        state.ResumeTiming();
    }
    // At one chance in ten this should come out near 30.
    state.counters["fired_per_step"] = benchmark::Counter(static_cast<double>(fired) / static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations() * kSplashBenchEmitters);
}
BENCHMARK(BM_SplashBurst_Step300);

void BM_SplashBurst_BareDraws300(benchmark::State& state)
{
    // The emitter is not used here; the test makes both benchmarks skip under the same condition.
    if (SplashBenchScene().splash == nullptr)
    {
        state.SkipWithError("the player did not start or the emitters were not placed");
        return;
    }
    QuarnEngine::Random::SetSeed(7);
    int64_t below = 0;
    for (auto _ : state)
    {
        // The empty pause and resume pairs match the two in the step benchmark, so both carry the
        // same timer overhead.
        state.PauseTiming();
        state.ResumeTiming();
        // The same range and limit as a burst step with its threshold at 1.
        for (int32_t i = 0; i < kSplashBenchEmitters; ++i)
            below += QuarnEngine::Random::RandomRangeInt(0, 10) < 1 ? 1 : 0;
        state.PauseTiming();
        state.ResumeTiming();
    }
    // Keeps the sum in use, so the compiler cannot drop the loop.
    benchmark::DoNotOptimize(below);
    state.SetItemsProcessed(state.iterations() * kSplashBenchEmitters);
}
BENCHMARK(BM_SplashBurst_BareDraws300);
}  // namespace
