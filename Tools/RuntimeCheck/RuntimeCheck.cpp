// Brings the engine runtime up the way the player does, exercises each base
// service once and takes it down again. It is the main program until the
// player exists: its output shows that start-up, logging, threads, jobs and
// the memory manager work together on this machine.
#include "Runtime/Core/Containers/SmallString.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/CommandLine.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"
#include "Runtime/Core/Threads/Thread.h"

#include <atomic>
#include <cstdio>

namespace
{
std::atomic<unsigned> s_Sum{0};

void* WorkerEntry(void*)
{
    // Temporary memory belongs to the thread for its whole life.
    void* scratch = MallocLabeled(4096, 16, kMemTempAlloc);
    FreeLabeled(scratch, kMemTempAlloc);
    LogFormat(kLogModeLog, 0, "Thread '%s' ran with its own temporary stack", "RuntimeCheck");
    return nullptr;
}

void AddIndex(void*, unsigned index) { s_Sum.fetch_add(index + 1, std::memory_order_relaxed); }
}

int main(int argc, char** argv)
{
    Thread::SetMainThreadID();
    ParseCommandLine(argc, argv);
    InitMainThreadMemory();
    ExecuteRuntimeInitializations();
    ClearLogOnceMessages();
    CreateJobQueue();

    PrintConsole("Quarn runtime check: %d processor workers, batch mode %s\n",
                 (int)GetJobQueueThreadCount(), IsBatchMode() ? "on" : "off");

    Thread thread;
    thread.SetName("RuntimeCheck");
    thread.Run(WorkerEntry, nullptr);
    thread.WaitForExit();

    JobFence fence;
    ScheduleJobForEach(fence, AddIndex, nullptr, 1000, nullptr);
    SyncFence(fence);
    PrintConsole("Job for-each over 1000 items summed to %u (expected 500500)\n", s_Sum.load());

    SmallString overview(kMemTempAlloc);
    GetMemoryManager().AppendOverview(overview);
    PrintConsole("%s", overview.c_str());

    DestroyJobQueue();
    ExecuteRuntimeCleanups();
    ShutdownLogging();
    GetMemoryManager().FrameHousekeeping(true);
    ShutdownMainThreadMemory();
    return s_Sum.load() == 500500 ? 0 : 1;
}
