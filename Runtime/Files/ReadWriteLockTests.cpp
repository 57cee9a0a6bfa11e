/*
 * Runs the lock under real threads and checks who gets in, in what order, and that its counts
 * return to zero. One test mixes readers and writers at random timing; the other two force a fixed
 * situation by polling GetCounts until the other threads have registered, and only then release
 * the lock. Worker threads capture the locals by reference, so each test joins them before its
 * locals go away.
 */
#include "Runtime/Files/ReadWriteLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
    // Polls without a time limit, so a condition that never comes true hangs the test instead of
    // failing it.
    void WaitUntil(const std::function<bool()>& condition)
    {
        while (!condition())
            std::this_thread::yield();
    }
}

TEST(Files_ReadWriteLock, ReadersShareWritersExclude)
{
    ReadWriteLock lock;
    std::atomic<int> readersInside{0};
    std::atomic<int> writersInside{0};
    std::atomic<bool> violation{false};
    std::atomic<int> maxReaders{0};
    // A plain long on purpose: two writers inside at once could lose an increment, which the total
    // at the end would reveal.
    long counter = 0;  // written only under the write lock

    const int kThreads = 8;
    const int kRounds = 3000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // t is captured by value because the loop goes on changing it while the thread runs.
        threads.emplace_back([&, t]() {
            for (int i = 0; i < kRounds; ++i)
            {
                // Each thread writes in every fourth round, shifted by t so that the threads do
                // not all write in the same round.
                if ((i + t) % 4 == 0)
                {
                    lock.WriteLock();
                    // Each side raises its own count before it reads the other's. With
                    // sequentially consistent atomics, a reader and a writer that overlap cannot
                    // both miss each other.
                    if (writersInside.fetch_add(1) != 0 || readersInside.load() != 0)
                        violation = true;
                    ++counter;
                    writersInside.fetch_sub(1);
                    lock.WriteUnlock();
                }
                else
                {
                    lock.ReadLock();
                    const int inside = readersInside.fetch_add(1) + 1;
                    int seen = maxReaders.load();
                    while (inside > seen && !maxReaders.compare_exchange_weak(seen, inside))
                    {
                    }
                    if (writersInside.load() != 0)
                        violation = true;
                    readersInside.fetch_sub(1);
                    lock.ReadUnlock();
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_FALSE(violation.load());
    // 3000 rounds hold 750 multiples of four whatever the shift, so 8 threads make 6000
    // increments. kRounds must stay divisible by 4 for this to be exact.
    EXPECT_EQ(counter, long(kThreads) * kRounds / 4);
    const ReadWriteLock::Counts counts = lock.GetCounts();
    EXPECT_EQ(counts.activeReaders, 0u);
    EXPECT_EQ(counts.waitingReaders, 0u);
    EXPECT_EQ(counts.writers, 0u);
}

TEST(Files_ReadWriteLock, WaitingWriterGoesBeforeLaterReaders)
{
    ReadWriteLock lock;
    std::vector<char> order;
    std::mutex orderMutex;
    // Called while the lock is held, so the order of the letters is the order in which the lock
    // was granted.
    auto record = [&](char who) {
        std::lock_guard<std::mutex> guard(orderMutex);
        order.push_back(who);
    };

    lock.ReadLock();  // the first reader holds the lock

    std::thread writer([&]() {
        lock.WriteLock();
        record('W');
        lock.WriteUnlock();
    });
    // The writer is counted while it still waits. Starting the late reader before this point could
    // let it in first.
    WaitUntil([&]() { return lock.GetCounts().writers == 1; });

    std::thread lateReader([&]() {
        lock.ReadLock();
        record('R');
        lock.ReadUnlock();
    });
    // The late reader is counted as waiting: it sleeps behind the writer.
    WaitUntil([&]() { return lock.GetCounts().waitingReaders == 1; });
    EXPECT_EQ(lock.GetCounts().activeReaders, 1u);
    {
        std::lock_guard<std::mutex> guard(orderMutex);
        EXPECT_TRUE(order.empty());
    }

    lock.ReadUnlock();
    writer.join();
    lateReader.join();
    // ASSERT, not EXPECT, because the lines below index both elements.
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], 'W');
    EXPECT_EQ(order[1], 'R');
}

TEST(Files_ReadWriteLock, WriterReleaseWakesEveryWaitingReader)
{
    ReadWriteLock lock;
    lock.WriteLock();
    std::atomic<int> done{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 5; ++i)
    {
        readers.emplace_back([&]() {
            lock.ReadLock();
            done.fetch_add(1);
            lock.ReadUnlock();
        });
    }
    // All five must be registered before the release, or a late one would simply find the lock
    // free and prove nothing about waking.
    WaitUntil([&]() { return lock.GetCounts().waitingReaders == 5; });
    EXPECT_EQ(done.load(), 0);
    lock.WriteUnlock();
    // A reader left asleep by the release would make its join hang.
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(done.load(), 5);
}
