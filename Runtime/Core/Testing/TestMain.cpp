// Entry point of every area's test binary: brings the engine runtime up the
// way the player does before any test runs, and takes it down afterwards.
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/CommandLine.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"
#include "Runtime/Core/Threads/Thread.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    Thread::SetMainThreadID();
    ::testing::InitGoogleTest(&argc, argv);
    ParseCommandLine(argc, argv);
    InitMainThreadMemory();
    ExecuteRuntimeInitializations();

    const int result = RUN_ALL_TESTS();

    // Upper layers take down what they started (the loading thread among
    // them) in their own runtime clean-ups.
    ExecuteRuntimeCleanups();
    ShutdownLogging();
    GetMemoryManager().FrameHousekeeping(true);
    ShutdownMainThreadMemory();
    return result;
}
