// 100 actor flags recomputed on one LevelStateSaved (the hub's dispatch to
// each, its case table, the running level's record fetched and five ids
// read from it, every flag already set so that no message goes out) against
// the same record reads done directly: per flag the record fetched from the
// level state and the same five entries read and tested.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Game/Core/EventHub.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/SaveData.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Story/ActorFlag.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "Runtime/Core/Testing/BenchmarkWorlds.h"

namespace
{
constexpr int kFlagBenchFlags = 100;
constexpr int kFlagBenchIds = 5;
constexpr int32_t kFlagBenchLevel = 791;

struct FlagBenchScene
{
    std::unique_ptr<gameplaytest::GameplayWorld> world;
    std::vector<ActorFlag*> flags;
};

// The running level's record holds ids 0 .. 104, each done (put in again
// for each benchmark: another one of the program may change the level).
void FlagBenchStoreRecord()
{
    LevelStateManager* state = LevelStateManager::Instance();
    state->SetCurrentLevelOnly(kFlagBenchLevel);
    LevelRecord* record = LevelRecord::New(kFlagBenchLevel);
    for (int32_t id = 0; id < kFlagBenchFlags + kFlagBenchIds; ++id)
    {
        IdSet* set = IdSet::New(id);
        set->counts->itemCount = 1;
        record->objectStates->set_Item(SaveKey(id), set);
    }
    state->levelRecords->set_Item(kFlagBenchLevel, record);
}

// Flag i lists the ids i .. i + 4.
FlagBenchScene& FlagBench()
{
    static FlagBenchScene scene = [] {
        FlagBenchScene made;
        if (!gameplaytest::StartGameplayPlayer().empty())
            return made;
        made.world = std::make_unique<gameplaytest::GameplayWorld>();
        FlagBenchStoreRecord();
        for (int i = 0; i < kFlagBenchFlags; ++i)
        {
            ActorFlag* flag = made.world->MakeObject("flag", QuarnEngine::Vector2(0.0f, 0.0f))->AddComponent<ActorFlag>();
            for (int32_t id = i; id < i + kFlagBenchIds; ++id)
                flag->ids->Add(id);
            made.flags.push_back(flag);
        }
        made.world->Frames(1);
        EventHub::Instance()->Send(WorldEventType("LevelStateSaved"));
        return made;
    }();
    [[maybe_unused]] static const bool sceneTornDown = DestroyAtBenchmarkProgramEnd(scene);
    return scene;
}

bool FlagBenchReady(FlagBenchScene& scene)
{
    if (scene.flags.size() != kFlagBenchFlags)
        return false;
    for (ActorFlag* flag : scene.flags)
        if (!flag->IsSet().IsTrue())
            return false;
    return true;
}

void BM_Flags_Recompute100OnOneSave(benchmark::State& state)
{
    FlagBenchScene& scene = FlagBench();
    FlagBenchStoreRecord();
    if (!FlagBenchReady(scene))
    {
        state.SkipWithError("the flags are not set");
        return;
    }
    EventHub* hub = EventHub::Instance();
    ManagedString* saved = WorldEventType("LevelStateSaved");
    for (auto _ : state)
        hub->Send(saved);
    state.SetItemsProcessed(state.iterations() * kFlagBenchFlags);
    if (!FlagBenchReady(scene))
        state.SkipWithError("a flag changed");
}
BENCHMARK(BM_Flags_Recompute100OnOneSave);

void BM_Flags_SameRecordReadsDirectly(benchmark::State& state)
{
    FlagBenchScene& scene = FlagBench();
    FlagBenchStoreRecord();
    if (!FlagBenchReady(scene))
    {
        state.SkipWithError("the flags are not set");
        return;
    }
    LevelStateManager* levels = LevelStateManager::Instance();
    int32_t done = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kFlagBenchFlags; ++i)
        {
            LevelRecord* record = levels->GetLevelRecord(levels->GetCurrentLevelId());
            bool all = true;
            for (int32_t id = i; id < i + kFlagBenchIds && all; ++id)
            {
                const IdSet* entry = record->GetValue(id);
                all = entry != nullptr && entry->counts != nullptr && entry->counts->itemCount > 0;
            }
            done += all ? 1 : 0;
        }
        benchmark::DoNotOptimize(done);
    }
    state.SetItemsProcessed(state.iterations() * kFlagBenchFlags);
}
BENCHMARK(BM_Flags_SameRecordReadsDirectly);
}  // namespace
