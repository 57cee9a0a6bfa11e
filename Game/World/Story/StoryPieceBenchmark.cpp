// 100 lines of a story told by StoryPiece::AdvanceLine on the gameplay
// harness (per line: the bubble's busy test, the two hub events, the line's
// key made and its text read, the bubble's text and the line's sound; the
// set's lines are counted once, at its first line, reading its 100 texts and
// the missing 101st) against the same 100 line texts read directly from the
// text table. Each round starts the set again, so each round counts it once.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/Core/DataTables.h"
#include "Game/Core/Localization.h"
#include "Game/World/Story/StoryPiece.h"
#include "Game/World/Story/Testing/StoryDoubles.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Game/World/Story/Testing/StoryDoublesDefinitions.h"
#include "Runtime/Core/Testing/BenchmarkWorlds.h"

namespace
{
constexpr int kStoryBenchLines = 100;
constexpr int32_t kStoryBenchId = 901;

std::unique_ptr<gameplaytest::GameplayWorld>& StoryBenchWorld()
{
    static std::unique_ptr<gameplaytest::GameplayWorld> world = [] {
        std::unique_ptr<gameplaytest::GameplayWorld> made;
        if (gameplaytest::StartGameplayPlayer().empty())
            made = std::make_unique<gameplaytest::GameplayWorld>();
        return made;
    }();
    [[maybe_unused]] static const bool worldTornDown = DestroyAtBenchmarkProgramEnd(world);
    return world;
}

std::vector<std::string> StoryBenchLines()
{
    std::vector<std::string> lines;
    for (int i = 1; i <= kStoryBenchLines; ++i)
        lines.push_back("line " + std::to_string(i));
    return lines;
}

void BM_Story_Advance100Lines(benchmark::State& state)
{
    if (StoryBenchWorld() == nullptr)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    storytest::StoryDoubles stories(*StoryBenchWorld(), {{kStoryBenchId, StoryBenchLines(), {}, {}}});
    storytest::StoryCharacter story = stories.MakeCharacter("Bench", 0.0f, kStoryBenchId);
    StoryBenchWorld()->Frames(2);
    StoryPiece* teller = story.piece;
    teller->PlayStory(StoryTable::Get(kStoryBenchId), 0, Bool::From(false), Bool::From(false));
    for (auto _ : state)
    {
        teller->lineIndex = 0;
        for (int i = 0; i < kStoryBenchLines; ++i)
            teller->AdvanceLine();
    }
    state.SetItemsProcessed(state.iterations() * kStoryBenchLines);
    if (storytest::BubbleText(story.bubble) != "line 100" || !teller->telling.IsTrue())
        state.SkipWithError("the story did not show its last line");
    StoryBenchWorld()->DestroyNow(teller->get_transform()->GetParent()->get_gameObject());
}
BENCHMARK(BM_Story_Advance100Lines);

void BM_Story_Direct100TextReads(benchmark::State& state)
{
    if (StoryBenchWorld() == nullptr)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    storytest::StoryDoubles stories(*StoryBenchWorld(), {{kStoryBenchId, StoryBenchLines(), {}, {}}});
    StoryEntry* entry = StoryTable::Get(kStoryBenchId);
    const std::string prefix = mr::StringToUtf8(entry->linePrefix);
    ManagedString* last = nullptr;
    for (auto _ : state)
    {
        for (int i = 1; i <= kStoryBenchLines; ++i)
            last = Localization::GetText(mr::StringFromUtf8((prefix + std::to_string(i)).c_str()));
        benchmark::DoNotOptimize(last);
    }
    state.SetItemsProcessed(state.iterations() * kStoryBenchLines);
    if (last == nullptr || mr::StringToUtf8(last) != "line 100")
        state.SkipWithError("the table lacks the lines");
}
BENCHMARK(BM_Story_Direct100TextReads);
}  // namespace
