// The save marker's delivery on the gameplay harness: 200 SavePointReached
// events, each with one of 200 save points as data, posted on the hub to
// the scene's marker (the hub's dispatch, the marker's case table, the
// save-point test of the data, the point's position read and the marker's
// written, the replay without an animator) against the same 200 position
// reads and writes done directly.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Game/Core/EventHub.h"
#include "Game/World/Gates/SavePoint.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "Runtime/Core/Testing/BenchmarkWorlds.h"

namespace
{
constexpr int kPoints = 200;

struct MarkerScene
{
    std::unique_ptr<gameplaytest::GameplayWorld> world;
    SaveMarker* marker = nullptr;
    std::vector<SavePoint*> points;
    ManagedString* type = nullptr;
};

// 200 save points a unit apart (started inactive, so that none looks the
// save up) and one marker.
MarkerScene& SavePointsScene()
{
    static MarkerScene scene = [] {
        MarkerScene made;
        if (!gameplaytest::StartGameplayPlayer().empty())
            return made;
        made.world = std::make_unique<gameplaytest::GameplayWorld>();
        made.marker = made.world->MakeObject("Marker", QuarnEngine::Vector2(0.0f, 0.0f))->AddComponent<SaveMarker>();
        for (int i = 0; i < kPoints; ++i)
        {
            QuarnEngine::GameObject* object =
                made.world->MakeObject("Point", QuarnEngine::Vector2(static_cast<float>(i), static_cast<float>(i % 7)));
            object->SetActive(Bool::From(false));
            made.points.push_back(object->AddComponent<SavePoint>());
        }
        made.type = WorldEventType("SavePointReached");
        made.world->Frames(1);
        return made;
    }();
    [[maybe_unused]] static const bool sceneTornDown = DestroyAtBenchmarkProgramEnd(scene);
    return scene;
}

void BM_SavePoint_Deliver200ToMarker(benchmark::State& state)
{
    MarkerScene& scene = SavePointsScene();
    if (scene.world == nullptr)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    EventHub* hub = EventHub::Instance();
    for (auto _ : state)
        for (SavePoint* point : scene.points)
            hub->SendWithData(scene.type, point);
    benchmark::DoNotOptimize(scene.marker->get_transform()->get_position().x);
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_SavePoint_Deliver200ToMarker);

void BM_SavePoint_Bare200PositionWrites(benchmark::State& state)
{
    MarkerScene& scene = SavePointsScene();
    if (scene.world == nullptr)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    QuarnEngine::Transform* marker = scene.marker->get_transform();
    for (auto _ : state)
        for (SavePoint* point : scene.points)
            marker->set_position(point->get_transform()->get_position());
    benchmark::DoNotOptimize(marker->get_position().x);
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_SavePoint_Bare200PositionWrites);
}  // namespace
