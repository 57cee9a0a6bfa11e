// The world map's frame step on the gameplay harness: a map of 10 x pages
// with its 11 indicators gliding toward a far page (both axes damped, the
// transform written, the events checked), against the two bare smooth-damp
// calls the step makes.
#include <benchmark/benchmark.h>

#include <memory>

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Visuals/MapPanZoom.h"
#include "Game/World/Testing/GameplayHarnessDefinitions.h"
#include "ScriptingAPI/Mathf.h"
#include "Runtime/Core/Testing/BenchmarkWorlds.h"

namespace
{
struct MapScene
{
    std::unique_ptr<gameplaytest::GameplayWorld> world;
    MapPanZoom* map = nullptr;
};

MapScene& Scene()
{
    static MapScene scene = [] {
        MapScene made;
        RegisterGameBehaviours();
        RegisterGameVisuals();
        if (!gameplaytest::StartGameplayPlayer().empty())
            return made;
        made.world = std::make_unique<gameplaytest::GameplayWorld>();
        made.world->MakeMainCamera(QuarnEngine::Vector2(0.0f, 0.0f), 4.8f);
        QuarnEngine::GameObject* row = made.world->MakeObject("Indicators", QuarnEngine::Vector2(0.0f, -2.0f));
        QuarnEngine::GameObject* dot = made.world->MakeObject("Dot", QuarnEngine::Vector2(0.0f, -2.0f), row);
        QuarnEngine::GameObject* highlight = made.world->MakeObject("Highlight", QuarnEngine::Vector2(0.0f, -2.0f), row);
        QuarnEngine::GameObject* object = made.world->MakeObject("Map", QuarnEngine::Vector2(0.0f, 0.0f));
        MapPanZoom* map = object->AddComponent<MapPanZoom>();
        map->pageSize = QuarnEngine::Vector2(256.0f, 64.0f);
        map->pageCount = QuarnEngine::Vector2(10.0f, 0.0f);
        map->indicatorTemplate = dot->get_transform();
        map->indicatorHighlight = highlight->get_transform();
        made.world->Frames(2);
        made.map = map;
        return made;
    }();
    [[maybe_unused]] static const bool sceneTornDown = DestroyAtBenchmarkProgramEnd(scene);
    return scene;
}

void BM_MapPanZoom_FrameStep(benchmark::State& state)
{
    MapScene& scene = Scene();
    if (scene.map == nullptr)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    MapPanZoom* map = scene.map;
    map->targetPage = QuarnEngine::Vector2(-10.0f, 0.0f);
    int steps = 0;
    for (auto _ : state)
    {
        // The harness's clock stands still between frames: a step of one
        // frame's time.
        map->lastRealTime -= 0.02f;
        map->StepFrame();
        // Keeps it gliding: back to page 0 every 64 steps.
        if ((++steps & 63) == 0)
            map->position = QuarnEngine::Vector2(0.0f, 0.0f);
    }
    benchmark::DoNotOptimize(map->position);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MapPanZoom_FrameStep);

void BM_MapPanZoom_BareSmoothDamp(benchmark::State& state)
{
    float x = 0.0f;
    float y = 0.0f;
    float vx = 0.0f;
    float vy = 0.0f;
    int steps = 0;
    for (auto _ : state)
    {
        x = QuarnEngine::Mathf::DampTowards(x, -10.0f, vx, 0.3f, 20.0f, 0.02f);
        y = QuarnEngine::Mathf::DampTowards(y, 0.0f, vy, 0.3f, 20.0f, 0.02f);
        if ((++steps & 63) == 0)
            x = 0.0f;
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MapPanZoom_BareSmoothDamp);
}  // namespace
