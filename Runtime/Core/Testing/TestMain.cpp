// Entry point of every area's test binary: brings the engine runtime up the
// way the player does before any test runs, and takes it down afterwards.
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/CommandLine.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"
#include "Runtime/Core/Threads/Thread.h"

#include <gtest/gtest.h>

#include <execinfo.h>
#include <signal.h>
#include <unistd.h>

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

namespace
{
// A crash prints the crashing thread's stack on stderr before the default
// action ends the process, so that a failure seen only on another machine
// says where it happened. Only async-signal-safe calls are made.
void PrintStackAndRaise(int signal)
{
    static const char kHeader[] = "\n*** crashed; the crashing thread's stack (addr2line -e <binary> reads the offsets):\n";
    (void)!write(STDERR_FILENO, kHeader, sizeof(kHeader) - 1);
    void* frames[64];
    const int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, STDERR_FILENO);
    ::signal(signal, SIG_DFL);
    raise(signal);
}

void InstallCrashStackPrinter()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return;  // the sanitizers report crashes themselves
#endif
    // Loaded before any crash, so the handler does not load it then.
    void* warm[1];
    backtrace(warm, 1);
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
    {
        struct sigaction action = {};
        action.sa_handler = &PrintStackAndRaise;
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}
}  // namespace

int main(int argc, char** argv)
{
    Thread::SetMainThreadID();
    InstallCrashStackPrinter();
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
