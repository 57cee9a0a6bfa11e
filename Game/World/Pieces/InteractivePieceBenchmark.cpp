// Giving 50 tokens from one holder to another on the gameplay harness, with
// the player-loop frames until every flight has ended (each token a local
// move tween after its random delay, its arrival callback, its drift), the
// holders taking turns, against instantiating the same 50 token prefabs
// (their awakening included; their destruction is not timed).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Game/Visuals/SpriteStateSwitcher.h"
#include "Game/World/Pieces/InteractivePiece.h"
#include "Game/World/Pieces/Testing/PieceDoubles.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Game/World/Pieces/Testing/PieceDoublesDefinitions.h"
#include "Runtime/Core/Testing/BenchmarkWorlds.h"

namespace
{
constexpr int kGivenTokens = 50;

std::unique_ptr<gameplaytest::GameplayWorld>& PieceWorld()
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

void BM_Pieces_Give50UntilSettled(benchmark::State& state)
{
    if (PieceWorld() == nullptr)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    gameplaytest::GameplayWorld& world = *PieceWorld();
    // The doubles are installed while this benchmark runs only.
    piecetest::PieceDoubles doubles(world);
    InteractivePiece* pieces[2] = {doubles.MakePiece("left", QuarnEngine::Vector2(-1.0f, 0.0f)),
                                   doubles.MakePiece("right", QuarnEngine::Vector2(1.0f, 0.0f))};
    for (InteractivePiece* piece : pieces)
        piece->hasTopSlot = Bool::From(false);
    world.Frames(1);
    pieces[0]->SetupTokens(kGivenTokens, 0);
    int from = 0;
    int64_t frames = 0;
    for (auto _ : state)
    {
        InteractivePiece* target = pieces[1 - from];
        pieces[from]->GiveTo(target);
        while (target->pendingCount > 0)
        {
            world.Frames(1);
            ++frames;
        }
        from = 1 - from;
    }
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * kGivenTokens);
    world.DestroyNow(pieces[0]->get_gameObject());
    world.DestroyNow(pieces[1]->get_gameObject());
}
BENCHMARK(BM_Pieces_Give50UntilSettled)->Unit(benchmark::kMillisecond);

void BM_Pieces_Instantiate50Tokens(benchmark::State& state)
{
    if (PieceWorld() == nullptr)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    gameplaytest::GameplayWorld& world = *PieceWorld();
    piecetest::PieceDoubles doubles(world);
    QuarnEngine::GameObject* prefab = doubles.TokenPrefab();
    std::vector<QuarnEngine::Object*> made;
    made.reserve(kGivenTokens);
    for (auto _ : state)
    {
        for (int i = 0; i < kGivenTokens; ++i)
            made.push_back(QuarnEngine::Object::Instantiate(prefab));
        state.PauseTiming();
        for (QuarnEngine::Object* token : made)
            world.DestroyNow(token);
        made.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kGivenTokens);
}
BENCHMARK(BM_Pieces_Instantiate50Tokens)->Unit(benchmark::kMillisecond);
}  // namespace
