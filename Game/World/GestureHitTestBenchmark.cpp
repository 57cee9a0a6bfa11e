// The touch-gesture kit's hit test on the gameplay harness: 200 touch points
// over 500 box colliders (each point through Camera.main, the 2D point query
// and the walk to the holder of gestures) against the same number of bare
// Physics2D.OverlapPoint calls at the same world points.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Game/World/Testing/GameplayHarnessDefinitions.h"
#include "Kits/Gestures/Gesture.h"
#include "Kits/Gestures/TouchManager.h"
#include "ScriptingAPI/ManagedPhysics2D.h"
#include "Runtime/Core/Testing/BenchmarkWorlds.h"

namespace
{
constexpr int kColliders = 500;
constexpr int kTouches = 200;

struct HitTestScene
{
    std::unique_ptr<gameplaytest::GameplayWorld> world;
    std::vector<QuarnEngine::Vector2> pixels;
    std::vector<QuarnEngine::Vector2> points;
};

// 25 x 20 boxes of 0.1 units, every other one with a tap gesture on a parent
// above it; the touch points spread over the screen, most on a box.
HitTestScene& Scene()
{
    static HitTestScene scene = [] {
        HitTestScene made;
        if (!gameplaytest::StartGameplayPlayer().empty())
            return made;
        made.world = std::make_unique<gameplaytest::GameplayWorld>();
        made.world->MakeMainCamera(QuarnEngine::Vector2(0.0f, 0.0f), 2.4f);
        for (int i = 0; i < kColliders; ++i)
        {
            const QuarnEngine::Vector2 at(-1.5f + 0.125f * static_cast<float>(i % 25),
                                          -2.3f + 0.23f * static_cast<float>(i / 25));
            QuarnEngine::GameObject* holder = made.world->MakeObject("holder", at);
            if (i % 2 == 0)
                holder->AddComponent<Gestures::TapGesture>();
            made.world->MakeBox("box", at, QuarnEngine::Vector2(0.1f, 0.1f), nullptr, nullptr, holder);
        }
        made.world->Frames(1);
        for (int i = 0; i < kTouches; ++i)
        {
            const QuarnEngine::Vector2 point(-1.5f + 0.125f * static_cast<float>((i * 7) % 25) + 0.01f,
                                             -2.3f + 0.23f * static_cast<float>((i * 3) % 20));
            made.points.push_back(point);
            made.pixels.push_back(made.world->PixelOf(point));
        }
        return made;
    }();
    [[maybe_unused]] static const bool sceneTornDown = DestroyAtBenchmarkProgramEnd(scene);
    return scene;
}

void BM_Gestures_HitTest(benchmark::State& state)
{
    HitTestScene& scene = Scene();
    if (scene.world == nullptr)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    int hits = 0;
    for (auto _ : state)
        for (const QuarnEngine::Vector2& pixel : scene.pixels)
            hits += Gestures::TouchManager::HitTest(pixel, -1) != nullptr ? 1 : 0;
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * kTouches);
}
BENCHMARK(BM_Gestures_HitTest);

void BM_Gestures_BareOverlapPoint(benchmark::State& state)
{
    HitTestScene& scene = Scene();
    if (scene.world == nullptr)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    int hits = 0;
    for (auto _ : state)
        for (const QuarnEngine::Vector2& point : scene.points)
            hits += QuarnEngine::Physics2D::OverlapPoint(point, -1) != nullptr ? 1 : 0;
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * kTouches);
}
BENCHMARK(BM_Gestures_BareOverlapPoint);
}  // namespace
