/*
 * Checks recursion, exclusion between threads and the scoped guard. Shared holds the mutex with
 * plain fields, which the test reads without a lock only after joining its threads.
 */
#include "Runtime/Core/Threads/Mutex.h"

#include "Runtime/Core/Threads/Thread.h"

#include <gtest/gtest.h>

namespace
{
    struct Shared
    {
        Mutex mutex;
        long counter = 0;
        // Starts true, so the test can pass only if the other thread ran and was refused the lock.
        bool otherThreadGotLock = true;
    };
}

TEST(Core_Mutex, IsRecursive)
{
    Mutex mutex;
    mutex.Lock();
    EXPECT_TRUE(mutex.TryLock()) << "the owner may lock again";
    {
        // The guard adds a third level and gives it back, leaving two for the Unlock calls below.
        MutexLock lock(mutex);
    }
    mutex.Unlock();
    mutex.Unlock();
}

TEST(Core_Mutex, TryLockFailsWhileAnotherThreadHoldsIt)
{
    Shared shared;
    shared.mutex.Lock();
    Thread thread;
    thread.Run([](void* userData) -> void* {
        Shared* s = static_cast<Shared*>(userData);
        s->otherThreadGotLock = s->mutex.TryLock();
        if (s->otherThreadGotLock)
            s->mutex.Unlock();
        return nullptr;
    }, &shared);
    thread.WaitForExit();
    shared.mutex.Unlock();
    EXPECT_FALSE(shared.otherThreadGotLock);
}

TEST(Core_Mutex, MutexLockSerialisesIncrements)
{
    const int kThreads = 4;
    const int kIncrements = 20000;
    Shared shared;
    Thread threads[kThreads];
    for (Thread& thread : threads)
    {
        thread.Run([](void* userData) -> void* {
            Shared* s = static_cast<Shared*>(userData);
            for (int i = 0; i < kIncrements; ++i)
            {
                MutexLock lock(s->mutex);
                // A plain long: without the lock, overlapping increments could be lost and the sum
                // fall short of 80000.
                ++s->counter;
            }
            return nullptr;
        }, &shared);
    }
    for (Thread& thread : threads)
        thread.WaitForExit();
    EXPECT_EQ(long(kThreads) * kIncrements, shared.counter);
}
