// The proximity fades on the gameplay harness: 100 ProximityCanvasFade
// frame steps (profile 2: the followed position read, its 3D distance to
// the midpoint kept at start, the alpha written to the group) against the
// same 100 position reads, distances and writes in a plain loop.
#include <benchmark/benchmark.h>

#include <vector>

#include "Game/UI/Panels/DistanceFades.h"
#include "Game/UI/Testing/GameUiHarness.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/Mathf.h"
#include "Runtime/Core/Testing/BenchmarkWorlds.h"

namespace
{
const int kFadeCount = 100;

// Built once by FadeWorld and shared by both benchmarks, so that they measure the same objects.
// The world owns what the pointers refer to.
struct FadeScene
{
    gameplaytest::GameplayWorld* world = nullptr;
    std::vector<ProximityCanvasFade*> fades;
    QuarnEngine::Transform* mover = nullptr;
};

// Null when the player did not start.
FadeScene* FadeWorld()
{
    static FadeScene scene;
    // The static initializer runs the lambda on the first call only; later calls get the same
    // scene, or the same failure, without another attempt to start the player.
    static const bool made = [] {
        if (!gameuitest::StartGameUiPlayer().empty())
            return false;
        InstallGameUiServices();
        scene.world = new gameplaytest::GameplayWorld();
        // The pointer is captured by value, so the hook does not depend on the static scene when
        // it deletes the world.
        TearDownAtBenchmarkProgramEnd([world = scene.world] { delete world; });
        scene.mover = scene.world->MakeObject("Mover", QuarnEngine::Vector2(3.0f, 1.0f))->get_transform();
        for (int i = 0; i < kFadeCount; ++i)
        {
            QuarnEngine::GameObject* sign = scene.world->MakeObject("Sign", QuarnEngine::Vector2(0.0f, 0.0f));
            ProximityCanvasFade* fade = sign->AddComponent<ProximityCanvasFade>();
            fade->group = sign->AddComponent<QuarnEngine::CanvasGroup>();
            fade->pointA = scene.world->MakeObject("A", QuarnEngine::Vector2(static_cast<float>(i), 0.0f))->get_transform();
            // Each pair of markers is 8 apart in x and 2 in y, a span of about 8.25, so no fade
            // takes the early return for coinciding markers. The midpoint is (i + 4, 1).
            fade->pointB = scene.world->MakeObject("B", QuarnEngine::Vector2(static_cast<float>(i) + 8.0f, 2.0f))->get_transform();
            fade->profile = 2;
            scene.fades.push_back(fade);
        }
        // This frame runs Start, which fills midpoint and span. Follow comes after it because
        // Start would replace the mover with the hero if following were already set.
        scene.world->Frames(1);
        for (ProximityCanvasFade* fade : scene.fades)
            fade->Follow(scene.mover);
        return true;
    }();
    return made ? &scene : nullptr;
}

void BM_ProximityFade_Step100(benchmark::State& state)
{
    FadeScene* scene = FadeWorld();
    if (scene == nullptr)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    // Update is called directly instead of running world frames, so the time holds the component's
    // own work and nothing else of a frame.
    for (auto _ : state)
        for (ProximityCanvasFade* fade : scene->fades)
            fade->Update();
    benchmark::DoNotOptimize(scene->fades.back()->group->get_alpha());
    state.SetItemsProcessed(state.iterations() * kFadeCount);
}
BENCHMARK(BM_ProximityFade_Step100);

void BM_ProximityFade_PlainDistances100(benchmark::State& state)
{
    FadeScene* scene = FadeWorld();
    if (scene == nullptr)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    // This loop does without the following flag, the span test, the profile switch and the null
    // checks; the difference from the other benchmark is what those cost.
    for (auto _ : state)
        for (ProximityCanvasFade* fade : scene->fades)
        {
            const QuarnEngine::Vector3 at = scene->mover->get_position();
            const QuarnEngine::Vector3 m = fade->midpoint;
            const QuarnEngine::Vector3 d(at.x - m.x, at.y - m.y, at.z - m.z);
            const float span = fade->span;
            fade->group->set_alpha(1.0f - 2.0f * QuarnEngine::Mathf::Sqrt(d.x * d.x + d.y * d.y + d.z * d.z) / span);
        }
    // Reading back one alpha gives the loop a result that the compiler has to keep.
    benchmark::DoNotOptimize(scene->fades.back()->group->get_alpha());
    state.SetItemsProcessed(state.iterations() * kFadeCount);
}
BENCHMARK(BM_ProximityFade_PlainDistances100);
}  // namespace
