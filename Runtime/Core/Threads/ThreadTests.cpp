/*
 * Exercises Thread with small entry functions that block, poll, observe or return, and reads the
 * plain fields they write after a join. Semaphores hold a thread at a known point where a test
 * needs it running, and LogCapture counts the expected error messages or shows there are none. The
 * apply counter and the main thread identity belong to the whole process, so tests compare the
 * counter with an earlier reading and put the identity back.
 */
#include "Runtime/Core/Threads/Thread.h"

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Core/Threads/Semaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>

namespace
{
    struct PriorityCase
    {
        int priority;
        int creation;
        int minimum;
        int maximum;
        int expected;
    };

    // The started semaphore shows that the entry function is executing; release keeps it there
    // until the test lets go.
    struct BlockedEntryState
    {
        Semaphore started;
        Semaphore release;
    };

    // This does not poll the quit flag, so a test must signal release before it joins, or the join
    // never ends.
    void* BlockUntilReleased(void* userData)
    {
        BlockedEntryState* state = static_cast<BlockedEntryState*>(userData);
        state->started.Signal();
        state->release.WaitForSignal();
        return nullptr;
    }

    // isMainThread starts as true, so a later false shows that the entry function really wrote it.
    struct ObservedThreadState
    {
        char name[32] = {};
        bool isMainThread = true;
        Thread::ThreadID id = Thread::ThreadID();
    };

    void* ObserveThread(void* userData)
    {
        ObservedThreadState* state = static_cast<ObservedThreadState*>(userData);
        pthread_getname_np(pthread_self(), state->name, sizeof(state->name));
        state->isMainThread = Thread::CurrentThreadIsMainThread();
        state->id = Thread::GetCurrentThreadID();
        // Join passes no place for a result, so this value is dropped.
        return reinterpret_cast<void*>(uintptr_t(42));
    }

    // Takes its own Thread as user data and ends only after a quit request; sleeping a millisecond
    // per round avoids a busy loop.
    void* PollQuitFlag(void* userData)
    {
        Thread* self = static_cast<Thread*>(userData);
        while (!self->IsQuitSignaled())
            Thread::Sleep(0.001);
        return nullptr;
    }

    void* JoinSelf(void* userData)
    {
        static_cast<Thread*>(userData)->Join();
        return nullptr;
    }

    void* ReturnAtOnce(void*)
    {
        return nullptr;
    }
}

TEST(Core_Thread, MapThreadPriorityFollowsPolicyBounds)
{
    // The first row works out as 15 + (31 - 15) / 2 = 23, the second as 15 + (10 - 15) / 2 = 15 -
    // 2 = 13.
    const PriorityCase cases[] = {
        {1, 31, 15, 47, 23},  // halfway between the minimum and the creation priority
        {1, 10, 15, 47, 13},  // (10 - 15) / 2 truncates toward zero
        {2, 31, 15, 47, 31},  // normal keeps the creation priority
        {4, 31, 15, 47, 47},
        {0, 31, 15, 47, 15},
        {3, 31, 15, 47, 15},  // above normal is mapped like lowest
        {-1, 31, 15, 47, 15}, // out of range falls to the minimum
        {7, 31, 15, 47, 15},
        {1, 0, 0, 0, 0},      // SCHED_OTHER on Linux: every priority is 0
        {4, 0, 0, 0, 0},
    };
    for (const PriorityCase& c : cases)
    {
        EXPECT_EQ(c.expected, MapThreadPriority(c.priority, c.creation, c.minimum, c.maximum))
            << "priority " << c.priority << " creation " << c.creation << " bounds " << c.minimum << ".." << c.maximum;
    }
}

TEST(Core_Thread, DefaultsBeforeRun)
{
    Thread thread;
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.IsQuitSignaled());
    EXPECT_EQ(2, thread.GetPriority());
    EXPECT_EQ(65536u, thread.GetTempAllocatorSize());
    EXPECT_EQ(nullptr, thread.GetName());
}

TEST(Core_Thread, PriorityBeforeRunIsStoredAndAppliedOnlyWhenChanged)
{
    BlockedEntryState state;
    Thread thread;

    // Other tests may have raised the counter already, so only differences from this value mean
    // anything.
    const int before = GetThreadPriorityApplyCount();
    thread.SetPriority(0);
    EXPECT_EQ(0, thread.GetPriority());
    EXPECT_EQ(before, GetThreadPriorityApplyCount()) << "a thread that is not running only stores its priority";

    thread.Run(&BlockUntilReleased, &state);
    // The entry function is now blocked, so the thread counts as running in the SetPriority calls
    // below and a change is applied at once.
    state.started.WaitForSignal();
    EXPECT_EQ(before + 1, GetThreadPriorityApplyCount()) << "a non-normal priority is applied right after creation";

    thread.SetPriority(0);
    EXPECT_EQ(before + 1, GetThreadPriorityApplyCount()) << "an unchanged priority is not applied again";
    thread.SetPriority(4);
    thread.SetPriority(4);
    EXPECT_EQ(before + 2, GetThreadPriorityApplyCount());

    state.release.Signal();
    thread.WaitForExit();
    EXPECT_FALSE(thread.IsRunning());
}

TEST(Core_Thread, NormalPriorityIsNotAppliedAtRun)
{
    BlockedEntryState state;
    Thread thread;
    const int before = GetThreadPriorityApplyCount();
    thread.Run(&BlockUntilReleased, &state);
    state.started.WaitForSignal();
    // Priority 2 maps to what the thread was created with, so Run skips ApplyPriority.
    EXPECT_EQ(before, GetThreadPriorityApplyCount());
    state.release.Signal();
    thread.WaitForExit();
}

TEST(Core_Thread, RunSetsNameAndRunsOffTheMainThread)
{
    // Without this, the later comparisons with the main thread would prove nothing.
    ASSERT_TRUE(Thread::CurrentThreadIsMainThread()) << "tests run on the recorded main thread";

    ObservedThreadState state;
    Thread thread;
    // This name has 22 characters, so the last seven are lost.
    thread.SetName("AsyncReadManagerThread");
    thread.Run(&ObserveThread, &state);
    thread.WaitForExit();

    EXPECT_FALSE(thread.IsRunning());
    EXPECT_STREQ("AsyncReadManage", state.name) << "names are cut to the 15 characters Linux keeps";
    EXPECT_FALSE(state.isMainThread);
    EXPECT_FALSE(pthread_equal(state.id, Thread::GetMainThreadID()));
}

TEST(Core_Thread, ShortNameIsKeptWhole)
{
    ObservedThreadState state;
    Thread thread;
    thread.SetName("Worker Thread");
    thread.Run(&ObserveThread, &state);
    thread.WaitForExit();
    EXPECT_STREQ("Worker Thread", state.name);
}

TEST(Core_Thread, WaitForExitSignalsQuitToAPollingThread)
{
    Thread thread;
    thread.Run(&PollQuitFlag, &thread);
    // Certain here, since Run sets the flag before creating the thread and the entry function
    // cannot return before a quit request.
    EXPECT_TRUE(thread.IsRunning());
    thread.WaitForExit(true);
    EXPECT_FALSE(thread.IsRunning());
    // A join leaves the quit flag raised.
    EXPECT_TRUE(thread.IsQuitSignaled());
}

TEST(Core_Thread, RunClearsAnEarlierQuitRequestAndCanRunAgain)
{
    Thread thread;
    thread.Run(&PollQuitFlag, &thread);
    thread.WaitForExit(true);

    thread.Run(&PollQuitFlag, &thread);
    EXPECT_FALSE(thread.IsQuitSignaled()) << "a new run starts without the old quit request";
    // Raised by hand because WaitForExit(false) only joins, and the polling entry function would
    // otherwise never return.
    thread.SignalQuit();
    thread.WaitForExit(false);
    EXPECT_FALSE(thread.IsRunning());
}

TEST(Core_Thread, RunWithStackSize)
{
    ObservedThreadState state;
    Thread thread;
    thread.Run(&ObserveThread, &state, 256 * 1024);
    thread.WaitForExit();
    EXPECT_FALSE(state.isMainThread);

    Thread tiny;
    tiny.Run(&ObserveThread, &state, 1); // below the platform minimum: raised to it
    tiny.WaitForExit();
    EXPECT_FALSE(tiny.IsRunning());
}

TEST(Core_Thread, JoiningItselfIsLoggedAsError)
{
    LogCapture log;
    Thread thread;
    thread.SetName("SelfJoiner");
    // The thread gets itself as user data, so Join finds its own handle, logs and returns with the
    // handle kept; the test's join can then still collect the thread.
    thread.Run(&JoinSelf, &thread);
    thread.WaitForExit(false);

    EXPECT_EQ(1, log.Count("***Thread 'SelfJoiner' tried to join itself!***"));
    ASSERT_EQ(1u, log.Types().size());
    EXPECT_EQ(LogType_Error, log.Types()[0]);
    EXPECT_FALSE(thread.IsRunning());
}

TEST(Core_Thread, JoiningANeverStartedThreadIsSilent)
{
    LogCapture log;
    Thread thread;
    // Without a handle Join returns before pthread_join, so nothing can fail or be logged.
    thread.Join();
    thread.WaitForExit(true);
    thread.WaitForExit(false);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_TRUE(log.Messages().empty());
}

TEST(Core_Thread, JoiningTwiceIsSilent)
{
    LogCapture log;
    Thread thread;
    thread.Run(&ReturnAtOnce, nullptr);
    thread.WaitForExit();
    // The first join has reset the handle, so this is the same case as a thread never started.
    thread.Join();
    EXPECT_TRUE(log.Messages().empty());
}

TEST(Core_Thread, FailedCreationIsLoggedAndLeavesThreadStopped)
{
    LogCapture log;
    Thread thread;
    thread.SetName("Huge");
    // No system can map a stack this large.
    thread.Run(&ReturnAtOnce, nullptr, SIZE_MAX / 2);

    EXPECT_FALSE(thread.IsRunning());
    // The text after the colon comes from strerror and depends on the system, so it is left out of
    // the match.
    EXPECT_EQ(1, log.Count("Failed to create thread 'Huge': "));
    thread.WaitForExit();
    EXPECT_EQ(1u, log.Messages().size()) << "the failed thread has nothing to join";
}

TEST(Core_Thread, RunWithoutEntryFunctionIsRefused)
{
    LogCapture log;
    Thread thread;
    thread.SetName("NoEntry");
    // The null entry is refused before m_Running is raised, so the thread remains stopped and has
    // no handle.
    thread.Run(nullptr, nullptr);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(1, log.Count("Failed to create thread 'NoEntry'"));
}

TEST(Core_Thread, DestroyingARunningThreadAsksItToQuitAndJoins)
{
    bool finished = false;
    {
        // The thread belongs to the context its entry function reads, so leaving the block
        // destroys both. Thread's destructor must request the quit and join before that memory
        // goes away.
        struct Context
        {
            Thread thread;
            bool* finished;
        };
        Context context;
        context.finished = &finished;
        context.thread.Run([](void* userData) -> void* {
            Context* c = static_cast<Context*>(userData);
            while (!c->thread.IsQuitSignaled())
                Thread::Sleep(0.001);
            *c->finished = true;
            return nullptr;
        }, &context);
    }
    EXPECT_TRUE(finished);
}

TEST(Core_Thread, SleepIgnoresNonPositiveDurations)
{
    // These must return rather than fail or hang; nothing else to observe.
    Thread::Sleep(0.0);
    Thread::Sleep(-1.5);
    // NaN fails the test for being above zero, just as zero and negative values do, so it takes
    // the same early return.
    Thread::Sleep(__builtin_nan(""));
    Thread::Sleep(0.0005);
}

TEST(Core_Thread, SetMainThreadIDRecordsTheCaller)
{
    struct Context
    {
        Semaphore recorded;
        Semaphore restored;
        bool mainInside = false;
    } context;

    Thread thread;
    thread.Run([](void* userData) -> void* {
        Context* c = static_cast<Context*>(userData);
        Thread::SetMainThreadID();
        c->mainInside = Thread::CurrentThreadIsMainThread();
        c->recorded.Signal();
        // The real main thread takes the role back before this thread ends:
        // leaving the main thread's memory detaches the allocators.
        c->restored.WaitForSignal();
        return nullptr;
    }, &context);

    context.recorded.WaitForSignal();
    // Kept in a local so that the identity is restored and the other thread released before the
    // checks run.
    const bool mainWhileOtherRecorded = Thread::CurrentThreadIsMainThread();
    Thread::SetMainThreadID();
    context.restored.Signal();
    thread.WaitForExit();

    EXPECT_TRUE(context.mainInside);
    EXPECT_FALSE(mainWhileOtherRecorded);
    EXPECT_TRUE(Thread::CurrentThreadIsMainThread());
}

TEST(Core_Thread, TheMainThreadRecordedAgainWhileOtherThreadsAskIsSeenByAll)
{
    // Start-up records the main thread in more than one step, after threads
    // of its own have started and ask who the main thread is.
    struct Context
    {
        Semaphore started;
        std::atomic<bool> stop{false};
        std::atomic<int> sawMain{0};
    } context;
    constexpr int kThreads = 4;
    Thread threads[kThreads];
    for (Thread& thread : threads)
    {
        thread.Run([](void* userData) -> void* {
            Context* c = static_cast<Context*>(userData);
            c->started.Signal();
            // The round limit ends the loop even if stop is not seen, and stop ends it early once
            // the recording is over.
            for (int i = 0; i < 20000 && !c->stop.load(std::memory_order_relaxed); ++i)
            {
                if (Thread::CurrentThreadIsMainThread())
                    c->sawMain.fetch_add(1, std::memory_order_relaxed);
            }
            return nullptr;
        }, &context);
    }
    // Waits until all four workers have begun, so that the recording below does not run before
    // they exist.
    for (int i = 0; i < kThreads; ++i)
        context.started.WaitForSignal();
    // The same identity is stored each time, so a worker must not see itself as the main thread at
    // any moment.
    for (int i = 0; i < 20000; ++i)
        Thread::SetMainThreadID();
    context.stop.store(true, std::memory_order_relaxed);
    for (Thread& thread : threads)
        thread.WaitForExit();
    EXPECT_EQ(context.sawMain.load(), 0);
    EXPECT_TRUE(Thread::CurrentThreadIsMainThread());
}

TEST(Core_Thread, EntryRunsWithATemporaryStackAttached)
{
    // The allocator is looked up on the test's thread but asked from the new one, because
    // readiness has to be seen from inside the entry function.
    BaseAllocator* temporary = GetMemoryManager().GetThreadTemporaryAllocator();
    if (temporary == nullptr)
        GTEST_SKIP() << "no per-thread temporary allocator installed";

    struct Context
    {
        BaseAllocator* temporary;
        bool readyInside = false;
    } context = {temporary};

    Thread thread;
    // Must precede Run, since ThreadEntry reads the size when it attaches memory.
    thread.SetTempAllocatorSize(32 * 1024);
    thread.Run([](void* userData) -> void* {
        Context* c = static_cast<Context*>(userData);
        c->readyInside = c->temporary->IsReady();
        return nullptr;
    }, &context);
    thread.WaitForExit();
    EXPECT_TRUE(context.readyInside);
}
