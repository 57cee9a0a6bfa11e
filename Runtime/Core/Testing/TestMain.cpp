// Entry point of every area's test binary: brings the engine runtime up the
// way the player does before any test runs, and takes it down afterwards.
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/CommandLine.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"
#include "Runtime/Core/Threads/Thread.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_THREAD__)
// Mesa's software rasteriser (llvmpipe, which the OpenGL ES tests run on) is
// not instrumented: ThreadSanitizer sees its calls into the C library but
// none of its own memory accesses. Its fences are created, signalled under
// their lock by the rasteriser's threads, checked without the lock through
// the signalled count and then destroyed, so the destruction of a fence's
// lock is reported as racing with the worker's last lock of it, although the
// library orders the two itself. Those calls are ignored, like the rest of
// what the library does; races on this code's own memory are still seen.
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:swrast_dri.so\n";
}
#endif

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
