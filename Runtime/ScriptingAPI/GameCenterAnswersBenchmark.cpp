// Game-centre answers: 1,000 queued answers drained one a frame (each found
// by name on the answer class and invoked with its argument) against 1,000
// calls of the same managed method, found once, with the same argument.
#include <benchmark/benchmark.h>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Runtime/Mono/ManagedMethodLookup.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Platform/iOS/GameCenter/GameCenterGlue.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"

namespace
{
const int kAnswers = 1000;
int64_t s_Answered = 0;
}  // namespace

struct GameCenterAnswerCounter : ManagedObject
{
    static void Progress(int32_t result) { s_Answered += result; }
};
QUARN_DECLARE_MANAGED_TYPE(GameCenterAnswerCounter);
QUARN_DEFINE_MANAGED_TYPE(GameCenterAnswerCounter)
{
    builder.Name("ApiBenchmarks", "GameCenterAnswerCounter");
    builder.Method("ProgressCallbackWrapper", &GameCenterAnswerCounter::Progress, kMethodAttrPublic);
}

void apitest::AddGameCenterBenchmarkClasses(mr::AssemblyBuilder& assembly) { assembly.Add<GameCenterAnswerCounter>(); }

namespace
{
bool Ready(benchmark::State& state)
{
    if (!apitest::EnsureScriptingAPITestRuntime())
    {
        state.SkipWithError("the managed runtime did not start");
        return false;
    }
    SetGameCenterAnswerClass(mr::ClassOf<GameCenterAnswerCounter>());
    return true;
}

void BM_GameCenter_QueuedAnswersDrainedOneAFrame(benchmark::State& state)
{
    if (!Ready(state))
        return;
    for (auto _ : state)
    {
        for (int i = 0; i < kAnswers; ++i)
            GameCenterQueueAnswer("ProgressCallbackWrapper", 1);
        for (int frame = 0; frame < kAnswers; ++frame)
            DrainGameCenterCallbackQueue();
    }
    benchmark::DoNotOptimize(s_Answered);
    state.SetItemsProcessed(state.iterations() * kAnswers);
    SetGameCenterAnswerClass(nullptr);
}
BENCHMARK(BM_GameCenter_QueuedAnswersDrainedOneAFrame);

void BM_GameCenter_DirectManagedCalls(benchmark::State& state)
{
    if (!Ready(state))
        return;
    ManagedMethod* method = ManagedClassFindMethodAnyCount(mr::ClassOf<GameCenterAnswerCounter>(), "ProgressCallbackWrapper");
    if (method == nullptr)
    {
        state.SkipWithError("the answer method is missing");
        return;
    }
    for (auto _ : state)
    {
        for (int i = 0; i < kAnswers; ++i)
        {
            ScriptingInvocation invocation(method);
            invocation.arguments.AddInt(1);
            invocation.Invoke(nullptr);
        }
    }
    benchmark::DoNotOptimize(s_Answered);
    state.SetItemsProcessed(state.iterations() * kAnswers);
    SetGameCenterAnswerClass(nullptr);
}
BENCHMARK(BM_GameCenter_DirectManagedCalls);
}  // namespace
