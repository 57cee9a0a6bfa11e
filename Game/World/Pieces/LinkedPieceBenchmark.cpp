// The hero's gathering with 100 holders in range on the gameplay harness:
// the circle search (the overlap query, each collider's tag, its world
// touch controller and the edge rule), then every holder's token placed in
// the piece's layout and sent on its flight (a move tween started), the
// holders emptied and unsolved (their hub events posted), against the bare
// 2D overlap query of the same circle. The holders' tokens are made again
// and the flown ones destroyed between iterations, untimed.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/Visuals/SpriteStateSwitcher.h"
#include "Game/World/Pieces/LinkedPiece.h"
#include "Game/World/Pieces/Testing/PieceDoubles.h"
#include "Game/World/Pieces/WorldTouchController.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedPhysics2D.h"
#include "Runtime/Core/Testing/BenchmarkWorlds.h"

namespace
{
constexpr int kGatherGrid = 10;
constexpr float kGatherSpacing = 0.3f;
constexpr float kGatherRadius = 3.0f;
constexpr float kGatherCorner = -1.35f;
// Far from the other benchmarks' scenes, which share the 2D world.
constexpr float kGatherX = 1000.0f;

std::unique_ptr<gameplaytest::GameplayWorld>& GatherWorld()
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

// 100 holders of one token on a 10 x 10 grid 0.3 apart around the piece,
// every one inside the circle of radius 3; the doubles
// (the token prefab among them) are installed while the scene lives.
struct GatherScene
{
    explicit GatherScene(gameplaytest::GameplayWorld& world) : world(world), doubles(world)
    {
        piece = static_cast<LinkedPiece*>(doubles.MakePiece("Gatherer", QuarnEngine::Vector2(kGatherX, 0.0f), 4, nullptr, true));
        piece->hasTopSlot = Bool::From(false);
        for (int y = 0; y < kGatherGrid; ++y)
            for (int x = 0; x < kGatherGrid; ++x)
            {
                const std::string name = "Holder" + std::to_string(y * kGatherGrid + x);
                const QuarnEngine::Vector2 at(kGatherX + kGatherCorner + x * kGatherSpacing, kGatherCorner + y * kGatherSpacing);
                holders.push_back(doubles.MakeHolder(name.c_str(), at, 1, 0));
            }
        world.Frames(1);
    }
    ~GatherScene()
    {
        for (int32_t i = 0; i < piece->tokens->get_Count(); ++i)
            world.DestroyNow(static_cast<QuarnEngine::Component*>(piece->tokens->get_Item(i))->get_gameObject());
        for (WorldTouchController* holder : holders)
            world.DestroyNow(holder->get_gameObject());
        world.DestroyNow(piece->get_gameObject());
    }

    gameplaytest::GameplayWorld& world;
    piecetest::PieceDoubles doubles;
    LinkedPiece* piece = nullptr;
    std::vector<WorldTouchController*> holders;
};

void BM_Pieces_Gather100HoldersInRange(benchmark::State& state)
{
    if (GatherWorld() == nullptr)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    GatherScene scene(*GatherWorld());
    int64_t gathered = 0;
    for (auto _ : state)
    {
        scene.piece->SetGatherRadius(kGatherRadius);
        scene.piece->Gather();
        state.PauseTiming();
        gathered += scene.piece->TokenCount();
        for (int32_t i = 0; i < scene.piece->tokens->get_Count(); ++i)
            scene.world.DestroyNow(static_cast<QuarnEngine::Component*>(scene.piece->tokens->get_Item(i))->get_gameObject());
        scene.piece->ClearTokens();
        scene.piece->RefreshLinks();
        for (WorldTouchController* holder : scene.holders)
            holder->piece->SetupTokens(1, 0);
        state.ResumeTiming();
    }
    state.counters["tokens"] = benchmark::Counter(static_cast<double>(gathered), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(scene.holders.size()));
}
BENCHMARK(BM_Pieces_Gather100HoldersInRange)->Unit(benchmark::kMicrosecond);

void BM_Pieces_BareOverlapCircleAll(benchmark::State& state)
{
    if (GatherWorld() == nullptr)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    GatherScene scene(*GatherWorld());
    int64_t found = 0;
    for (auto _ : state)
    {
        ManagedArrayOf<QuarnEngine::Collider2D*>* colliders =
            QuarnEngine::Physics2D::OverlapCircleAll(QuarnEngine::Vector2(kGatherX, 0.0f), kGatherRadius);
        found += colliders != nullptr ? colliders->length : 0;
        benchmark::DoNotOptimize(colliders);
    }
    state.counters["colliders"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(scene.holders.size()));
}
BENCHMARK(BM_Pieces_BareOverlapCircleAll)->Unit(benchmark::kMicrosecond);
}  // namespace
