// Logging 10,000 repeats of one exception through the engine's log list
// with the exception reporter listening (its first sight posts nothing: the
// reporter has no endpoint; every repeat is hashed, looked up and counted
// under its lock) against the same logging with no reporter. The reporter is
// made again for each batch, so every batch starts with a new exception.
#include <benchmark/benchmark.h>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Network/Connect/CloudExceptionReporter.h"

namespace
{
const int kRepeats = 10000;
const char kMessage[] = "NullReferenceException: Object reference not set to an instance of an object";
const char kStack[] = "Game.Level.Hero.Update () (at Game/Level/Hero.cs:120)\nQuarnEngine.Behaviour.Tick ()\n";

void LogRepeats()
{
    for (int i = 0; i < kRepeats; ++i)
        GetEngineEventCallbackTable().logEntry.Invoke(kMessage, kStack, LogType_Exception, false);
}

void BM_LogExceptionRepeatsWithReporter(benchmark::State& state)
{
    for (auto _ : state)
    {
        CloudExceptionReporter reporter("", "project", false);
        LogRepeats();
        benchmark::DoNotOptimize(reporter.GetExceptionCount());
    }
}
BENCHMARK(BM_LogExceptionRepeatsWithReporter)->Unit(benchmark::kMicrosecond);

void BM_LogExceptionRepeatsWithoutReporter(benchmark::State& state)
{
    for (auto _ : state)
        LogRepeats();
}
BENCHMARK(BM_LogExceptionRepeatsWithoutReporter)->Unit(benchmark::kMicrosecond);
}  // namespace
