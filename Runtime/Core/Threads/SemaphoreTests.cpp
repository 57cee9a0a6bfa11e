/*
 * Checks counting, reset, waking another thread and behaviour after Destroy. Most checks wait with
 * a limit of 0, which polls without blocking and so shows whether a signal was pending.
 */
#include "Runtime/Core/Threads/Semaphore.h"

#include "Runtime/Core/Threads/Thread.h"

#include <gtest/gtest.h>

#include <atomic>

TEST(Core_Semaphore, SignalsAreCountedAndConsumed)
{
    Semaphore semaphore;
    semaphore.Signal(2);
    EXPECT_TRUE(semaphore.WaitForSignal(0));
    EXPECT_TRUE(semaphore.WaitForSignal(0));
    EXPECT_FALSE(semaphore.WaitForSignal(0)) << "two signals wake two waits";
}

TEST(Core_Semaphore, ResetDropsPendingSignals)
{
    Semaphore semaphore;
    semaphore.Signal(3);
    semaphore.Reset();
    EXPECT_FALSE(semaphore.WaitForSignal(0));
    EXPECT_FALSE(semaphore.WaitForSignal(5)) << "a timed wait after a reset runs out";

    semaphore.Signal();
    EXPECT_TRUE(semaphore.WaitForSignal(0)) << "signals after the reset count again";
}

TEST(Core_Semaphore, SignalWakesAWaitingThread)
{
    struct Context
    {
        Semaphore request;
        Semaphore reply;
        std::atomic<int> rounds{0};
    } context;

    Thread thread;
    thread.Run([](void* userData) -> void* {
        Context* c = static_cast<Context*>(userData);
        for (int i = 0; i < 100; ++i)
        {
            c->request.WaitForSignal();
            c->rounds.fetch_add(1);
            c->reply.Signal();
        }
        return nullptr;
    }, &context);

    for (int i = 0; i < 100; ++i)
    {
        context.request.Signal();
        // Waiting for the reply makes the threads take turns: the worker cannot begin another
        // round before the next request, so rounds is exactly i + 1 below.
        context.reply.WaitForSignal();
        EXPECT_EQ(i + 1, context.rounds.load());
    }
    thread.WaitForExit();
}

TEST(Core_Semaphore, DestroyedSemaphoreNeitherBlocksNorFails)
{
    Semaphore semaphore;
    semaphore.Destroy();
    semaphore.Signal();
    // The signal above was dropped, so this untimed wait returns only because the semaphore is
    // destroyed.
    semaphore.WaitForSignal();
    EXPECT_FALSE(semaphore.WaitForSignal(10));
    semaphore.Reset();
    semaphore.Destroy();

    // The count starts again at 0, so the poll below can only consume the signal sent after this
    // call.
    semaphore.Create();
    semaphore.Signal();
    EXPECT_TRUE(semaphore.WaitForSignal(0)) << "a re-created semaphore works again";
}
