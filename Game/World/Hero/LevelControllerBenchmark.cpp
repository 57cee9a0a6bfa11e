// The level controller's touchability refresh on the gameplay harness: 300
// registered level objects (the tests' doubles, read through the world's
// table), each tested against the first blocking layer and covered by the
// second (two point queries each), against the same 600 bare
// Physics2D.OverlapPoint calls at the same points.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Game/World/Hero/LevelController.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Game/World/Testing/LevelDoublesDefinitions.h"
#include "ScriptingAPI/ManagedPhysics2D.h"
#include "Runtime/Core/Testing/BenchmarkWorlds.h"

namespace
{
// Both benchmarks share this grid: LevelScene registers the objects once and keeps their positions
// in points, so the controller's walk and the direct queries cover the same places. At 20 objects
// per row it fills 15 rows.
constexpr int kLevelObjects = 300;

struct TouchableScene
{
    std::unique_ptr<gameplaytest::GameplayWorld> world;
    std::unique_ptr<gameplaytest::LevelDoubles> doubles;
    std::vector<QuarnEngine::Vector2> points;
    int32_t maskA = 0;
    int32_t maskB = 0;
};

// 20 x 15 objects 0.15 units apart; a blocking box of each layer over a
// third of them.
TouchableScene& LevelScene()
{
    static TouchableScene scene = [] {
        TouchableScene made;
        // If the player fails to start, world stays null and the static scene keeps that result,
        // so both benchmarks skip instead of timing a controller with nothing registered.
        if (!gameplaytest::StartGameplayPlayer().empty())
            return made;
        made.world = std::make_unique<gameplaytest::GameplayWorld>();
        made.doubles = std::make_unique<gameplaytest::LevelDoubles>();
        made.world->MakeBox("blockA", QuarnEngine::Vector2(-1.0f, 0.0f), QuarnEngine::Vector2(1.0f, 2.4f), "BlockingLayerA");
        made.world->MakeBox("coverB", QuarnEngine::Vector2(1.0f, 0.0f), QuarnEngine::Vector2(1.0f, 2.4f), "BlockingLayerB");
        LevelController* controller = LevelController::Instance();
        controller->BeginLevel();
        for (int i = 0; i < kLevelObjects; ++i)
        {
            // i % 20 picks the column and i / 20 the row: object 0 sits at (-1.5, -1.1) and object
            // 299 at (1.35, 1.0).
            const QuarnEngine::Vector2 at(-1.5f + 0.15f * static_cast<float>(i % 20), -1.1f + 0.15f * static_cast<float>(i / 20));
            // Block levels cycle through 0, 1 and 2. At the benchmark's level 1, objects with
            // block level 2 stay touchable under the first box while the others there are blocked.
            controller->RegisterLevelObject(gameplaytest::MakeLevelObject(*made.world, "piece", at, i + 1, false, false, i % 3));
            made.points.push_back(at);
        }
        made.world->Frames(1);
        made.maskA = 1 << gameplaytest::GameplayWorld::LayerOf("BlockingLayerA");
        made.maskB = 1 << gameplaytest::GameplayWorld::LayerOf("BlockingLayerB");
        return made;
    }();
    // A static initialiser runs once, so the teardown is registered a single time although both
    // benchmarks call this function.
    [[maybe_unused]] static const bool sceneTornDown = DestroyAtBenchmarkProgramEnd(scene);
    return scene;
}

void BM_Level_RefreshTouchable(benchmark::State& state)
{
    TouchableScene& scene = LevelScene();
    if (scene.world == nullptr)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    LevelController* controller = LevelController::Instance();
    for (auto _ : state)
        controller->RefreshTouchable(scene.maskA, 1);
    // One item is one object, thus two point queries, in both benchmarks; the difference in time
    // per item is what the controller adds around its queries.
    state.SetItemsProcessed(state.iterations() * kLevelObjects);
}
BENCHMARK(BM_Level_RefreshTouchable);

void BM_Level_BarePointQueries(benchmark::State& state)
{
    TouchableScene& scene = LevelScene();
    if (scene.world == nullptr)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    // The hits are summed and handed to DoNotOptimize so that the query results count as used and
    // the loop is kept.
    int hits = 0;
    for (auto _ : state)
        for (const QuarnEngine::Vector2& point : scene.points)
        {
            hits += QuarnEngine::Physics2D::OverlapPoint(point, scene.maskA) != nullptr ? 1 : 0;
            hits += QuarnEngine::Physics2D::OverlapPoint(point, scene.maskB) != nullptr ? 1 : 0;
        }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * kLevelObjects);
}
BENCHMARK(BM_Level_BarePointQueries);
}  // namespace
