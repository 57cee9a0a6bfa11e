// Entry point of every area's test binary: brings the engine runtime up the
// way the player does before any test runs, and takes it down afterwards.
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/CommandLine.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Serialize/PreloadManager.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    Thread::SetMainThreadID();
    ::testing::InitGoogleTest(&argc, argv);
    ParseCommandLine(argc, argv);
    InitMainThreadMemory();
    ExecuteRuntimeInitializations();

    const int result = RUN_ALL_TESTS();

    // Tests that load through the preload manager may leave its loading
    // thread running; it goes before the runtime it uses.
    StopPreloadManager();
    DestroyPreloadManager();
    ExecuteRuntimeCleanups();
    ShutdownLogging();
    GetMemoryManager().FrameHousekeeping(true);
    ShutdownMainThreadMemory();
    return result;
}
