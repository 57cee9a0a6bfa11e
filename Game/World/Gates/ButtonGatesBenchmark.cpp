// The door's hero check on the gameplay harness: UpdateButton with kind 2
// (the area's rectangle from the gate's position and its box collider, the
// hero layer's mask, the area query, the open and ready tests, the button
// shown or hidden) over 50 doors, half of them with the hero's collider in
// their area, against the same 50 bare Physics2D.OverlapArea calls over the
// same rectangles.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Game/Core/GameFlow.h"
#include "Game/World/Gates/ButtonGates.h"
#include "Game/World/Gates/MapGate.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedPhysics2D.h"
#include "Runtime/Core/Testing/BenchmarkWorlds.h"

namespace
{
constexpr int kDoors = 50;

struct DoorScene
{
    std::unique_ptr<gameplaytest::GameplayWorld> world;
    std::vector<MapGateDoor*> doors;
    std::vector<QuarnEngine::Vector2> lows, highs;
    int32_t heroMask = 0;
};

// 50 doors 3 units apart with 2 x 2 areas; a hero collider in every other one.
DoorScene& DoorsScene()
{
    static DoorScene scene = [] {
        DoorScene made;
        if (!gameplaytest::StartGameplayPlayer().empty())
            return made;
        made.world = std::make_unique<gameplaytest::GameplayWorld>();
        GameFlow::Settings()->ready = Bool::From(true);
        for (int i = 0; i < kDoors; ++i)
        {
            const QuarnEngine::Vector2 at(3.0f * static_cast<float>(i), 0.0f);
            QuarnEngine::GameObject* object = made.world->MakeObject("door", at);
            object->SetActive(Bool::From(false));
            object->AddComponent<MapGate>();
            made.world->AddBox(object, QuarnEngine::Vector2(2.0f, 2.0f))->set_isTrigger(Bool::From(true));
            MapGateDoor* door = object->AddComponent<MapGateDoor>();
            door->enterButton = made.world->MakeObject("button", at, object);
            object->SetActive(Bool::From(true));
            made.doors.push_back(door);
            made.lows.push_back(QuarnEngine::Vector2(at.x - 1.0f, at.y - 1.0f));
            made.highs.push_back(QuarnEngine::Vector2(at.x + 1.0f, at.y + 1.0f));
            if (i % 2 == 0)
                made.world->MakeBox("hero", at, QuarnEngine::Vector2(0.6f, 1.0f), "HeroLayer", "HeroTag");
        }
        made.world->Frames(1);
        made.heroMask = 1 << gameplaytest::GameplayWorld::LayerOf("HeroLayer");
        return made;
    }();
    [[maybe_unused]] static const bool sceneTornDown = DestroyAtBenchmarkProgramEnd(scene);
    return scene;
}

void BM_Gates_DoorCheck50(benchmark::State& state)
{
    DoorScene& scene = DoorsScene();
    if (scene.world == nullptr)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    for (auto _ : state)
        for (MapGateDoor* door : scene.doors)
            door->UpdateButton(kGateButtonCheck);
    state.SetItemsProcessed(state.iterations() * kDoors);
}
BENCHMARK(BM_Gates_DoorCheck50);

void BM_Gates_BareAreaQueries50(benchmark::State& state)
{
    DoorScene& scene = DoorsScene();
    if (scene.world == nullptr)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    int hits = 0;
    for (auto _ : state)
        for (int i = 0; i < kDoors; ++i)
            hits += QuarnEngine::Physics2D::OverlapArea(scene.lows[i], scene.highs[i], scene.heroMask) != nullptr ? 1 : 0;
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * kDoors);
}
BENCHMARK(BM_Gates_BareAreaQueries50);
}  // namespace
