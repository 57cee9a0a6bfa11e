// Entry point of every area's benchmark program: the runtime comes up as it
// does in the player, so benchmarks measure the engine's real allocators.
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/CommandLine.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"
#include "Runtime/Core/Testing/BenchmarkWorlds.h"
#include "Runtime/Core/Threads/Thread.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    Thread::SetMainThreadID();
    ParseCommandLine(argc, argv);
    InitMainThreadMemory();
    ExecuteRuntimeInitializations();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TearDownBenchmarkWorlds();

    // Upper layers take down what they started (the loading thread among
    // them) in their own runtime clean-ups.
    ExecuteRuntimeCleanups();
    ShutdownLogging();
    GetMemoryManager().FrameHousekeeping(true);
    ShutdownMainThreadMemory();
    return 0;
}
