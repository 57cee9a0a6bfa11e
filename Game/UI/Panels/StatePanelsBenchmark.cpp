// The sensor state panel on the gameplay harness: SensorReleased handled by
// a panel of 100 entries (the pair count, each entry's casts and live
// checks, the state read and the target's enabled flag written) against a
// plain loop reading the same 100 states and writing the same flags.
#include <benchmark/benchmark.h>

#include <vector>

#include "Game/UI/Panels/StatePanels.h"
#include "Game/UI/Testing/GameUiHarness.h"
#include "Game/World/Props/TwoEndCarrier.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "Runtime/Core/Testing/BenchmarkWorlds.h"

namespace
{
namespace qe = QuarnEngine;
const int kEntryCount = 100;

struct SensorBench
{
    gameplaytest::GameplayWorld* world = nullptr;
    SensorStatePanel* panel = nullptr;
    std::vector<SwitchObject*> sensors;
    std::vector<EmptyUiBehaviourB*> targets;
};

// Null when the player did not start.
SensorBench* SensorBenchWorld()
{
    static SensorBench bench;
    static const bool made = [] {
        if (!gameuitest::StartGameUiPlayer().empty())
            return false;
        InstallGameUiServices();
        gameplaytest::GameplayWorld* world = bench.world = new gameplaytest::GameplayWorld();
        TearDownAtBenchmarkProgramEnd([world] { delete world; });
        bench.panel = world->MakeObject("SensorPanel", qe::Vector2(0.0f, 0.0f))->AddComponent<SensorStatePanel>();
        for (int i = 0; i < kEntryCount; ++i)
        {
            qe::GameObject* holder = world->MakeObject("Switch", qe::Vector2(0.0f, 0.0f));
            holder->SetActive(Bool::From(false));
            SwitchObject* sensor = holder->AddComponent<SwitchObject>();
            sensor->state = i % 3 == 0 ? 0 : 1;
            EmptyUiBehaviourB* target = world->MakeObject("Target", qe::Vector2(0.0f, 0.0f))->AddComponent<EmptyUiBehaviourB>();
            bench.panel->sensorLinks->Add(sensor);
            bench.panel->targets->Add(target);
            bench.sensors.push_back(sensor);
            bench.targets.push_back(target);
        }
        world->Frames(1);
        return true;
    }();
    return made ? &bench : nullptr;
}

void BM_SensorPanel_Released100(benchmark::State& state)
{
    SensorBench* bench = SensorBenchWorld();
    if (bench == nullptr)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    for (auto _ : state)
        bench->panel->OnSensorReleased();
    state.SetItemsProcessed(state.iterations() * kEntryCount);
}
BENCHMARK(BM_SensorPanel_Released100);

void BM_SensorPanel_PlainLoop100(benchmark::State& state)
{
    SensorBench* bench = SensorBenchWorld();
    if (bench == nullptr)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    for (auto _ : state)
        for (int i = 0; i < kEntryCount; ++i)
            bench->targets[i]->set_enabled(Bool::From(bench->sensors[i]->GetState() != 0));
    state.SetItemsProcessed(state.iterations() * kEntryCount);
}
BENCHMARK(BM_SensorPanel_PlainLoop100);
}  // namespace
