// One phase run over 500 playing graphs of engine playables (a root mixing
// four inputs, each with two inputs of its own): the graphs prepared on jobs,
// as graphs without script callbacks are, against the same graphs forced to
// the main thread. The "allocations/run" counter counts what a phase run
// asked the memory manager for on the calling thread after a warm-up: 0 on
// the main-thread path; the job path's rare ones come from the job system's
// own pools.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Runtime/Animation/Director/DirectorPlayer.h"
#include "Runtime/Animation/Director/DirectorScheduler.h"
#include "Runtime/Animation/Director/PlaybackState.h"
#include "Runtime/Animation/Director/Playable.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"

namespace
{
constexpr int kGraphs = 500;

class BenchmarkPlayer : public DirectorPlayer
{
public:
    BenchmarkPlayer() : DirectorPlayer(kMemBaseObject, ObjectCreationMode::CreateDefault) {}
};

struct GraphWorld
{
    std::vector<BenchmarkPlayer*> players;
    std::vector<Playable*> nodes;

    explicit GraphWorld(bool forceMainThread)
    {
        if (Object::GetInstanceIDMap() == nullptr)
            ExecuteRuntimeInitializations();
        if (!IsJobQueueCreated())
            CreateJobQueue();
        DirectorScheduler::Destroy();
        DirectorScheduler::Create();
        DirectorScheduler::Get().SetForceMainThread(forceMainThread);
        for (int g = 0; g < kGraphs; ++g)
        {
            Playable* root = Node();
            for (int i = 0; i < 4; ++i)
            {
                Playable* input = Node();
                Playable::Connect(input, root, 0, -1);
                Playable::Connect(Node(), input, 0, -1);
                Playable::Connect(Node(), input, 0, -1);
                root->SetInputWeight(i, 0.25f);
            }
            players.push_back(new BenchmarkPlayer());
            players.back()->Play(root, nullptr);
        }
    }
    ~GraphWorld()
    {
        for (BenchmarkPlayer* player : players)
            delete player;
        DirectorScheduler::Get().RunPhase(0);
        for (Playable* node : nodes)
            QUARN_DELETE(node, kMemDirector);
        DirectorScheduler::Destroy();
        DirectorScheduler::Create();
    }
    Playable* Node()
    {
        nodes.push_back(QUARN_NEW(Playable, kMemDirector)(0));
        return nodes.back();
    }
};

void RunPhases(benchmark::State& state, bool forceMainThread)
{
    GraphWorld world(forceMainThread);
    DirectorScheduler& scheduler = DirectorScheduler::Get();
    for (int i = 0; i < 10; ++i)
        scheduler.RunPhase(2);
    uint64_t allocations = 0;
    uint64_t runs = 0;
    for (auto _ : state)
    {
        const uint64_t before = GetThreadAllocationCount();
        scheduler.RunPhase(2);
        allocations += GetThreadAllocationCount() - before;
        ++runs;
    }
    state.counters["allocations/run"] = benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(runs));
}

void BM_Director_PhaseRun500Graphs_Jobs(benchmark::State& state)
{
    RunPhases(state, false);
}
BENCHMARK(BM_Director_PhaseRun500Graphs_Jobs)->UseRealTime();

void BM_Director_PhaseRun500Graphs_MainThread(benchmark::State& state)
{
    RunPhases(state, true);
}
BENCHMARK(BM_Director_PhaseRun500Graphs_MainThread)->UseRealTime();
}  // namespace
