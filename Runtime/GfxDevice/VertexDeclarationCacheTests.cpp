/*
 * Exercises the cache through a derived cache that counts creations and destructions. The tests
 * cover one declaration per layout through pending, publishing and clearing, a single creation
 * when several threads race for a new layout, and a published lookup that finishes while another
 * thread holds the mutex. The counters are atomic because creation may run on any of the racing
 * threads.
 */
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace
{
class CountedDeclaration : public VertexDeclaration
{
public:
    explicit CountedDeclaration(const VertexChannelLayout& inLayout) : layout(inLayout) {}
    VertexChannelLayout layout;
};

class CountingDeclarationCache : public VertexDeclarationCache
{
public:
    // Clear reaches DestroyVertexDeclaration, which is still this class's override here but pure
    // virtual once the base destructor runs.
    ~CountingDeclarationCache() override { Clear(); }

    std::atomic<int> created{0};
    std::atomic<int> destroyed{0};
    // When set, creation sleeps 2 ms inside the cache's lock, which gives the other threads time
    // to arrive for the same layout.
    std::atomic<bool> slowCreation{false};

    Mutex& Lock() { return GetPendingMutex(); }

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelLayout& layout) override
    {
        if (slowCreation)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        created += 1;
        return QUARN_NEW(CountedDeclaration, kMemVertexData)(layout);
    }
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override
    {
        destroyed += 1;
        QUARN_DELETE(declaration, kMemVertexData);
    }
};

VertexChannelLayout MakeLayout(uint8_t positionDimension, uint8_t uvDimension)
{
    VertexChannelLayout layout = {};
    layout.channels[kShaderChannelVertex] = {0, 0, 0, positionDimension};
    layout.channels[kShaderChannelTexCoord0] = {0, 12, 0, uvDimension};
    return layout;
}
}  // namespace

TEST(GfxDevice_VertexDeclarationCache, OneDeclarationPerLayoutPendingUntilPublished)
{
    CountingDeclarationCache cache;
    VertexDeclaration* first = cache.GetVertexDeclaration(MakeLayout(3, 2));
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, cache.GetVertexDeclaration(MakeLayout(3, 2)));
    EXPECT_EQ(1, cache.created.load());
    EXPECT_EQ(1u, cache.GetPendingCount());
    EXPECT_EQ(0u, cache.GetPublishedCount());

    // Layouts that differ in one dimension byte are different keys.
    VertexDeclaration* other = cache.GetVertexDeclaration(MakeLayout(3, 3));
    EXPECT_NE(first, other);
    EXPECT_EQ(2, cache.created.load());

    cache.PublishPending();
    EXPECT_EQ(0u, cache.GetPendingCount());
    EXPECT_EQ(2u, cache.GetPublishedCount());
    EXPECT_EQ(first, cache.GetVertexDeclaration(MakeLayout(3, 2)));
    EXPECT_EQ(2, cache.created.load());

    // Left pending on purpose: Clear has to destroy the two published declarations and this one, 2
    // + 1 = 3.
    cache.GetVertexDeclaration(MakeLayout(4, 2));
    cache.Clear();
    EXPECT_EQ(3, cache.destroyed.load()) << "Clear publishes the pending one, then destroys all";
    EXPECT_EQ(0u, cache.GetPublishedCount());
    EXPECT_EQ(0u, cache.GetPendingCount());
}

TEST(GfxDevice_VertexDeclarationCache, ThreadsAskingForOneNewLayoutShareOneDeclaration)
{
    CountingDeclarationCache cache;
    cache.slowCreation = true;
    const int kThreads = 8;
    // Sized before the threads start, so each writes its own element and the vector never
    // reallocates under them.
    std::vector<VertexDeclaration*> results(kThreads, nullptr);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&cache, &results, &ready, t] {
            // Each thread spins until all eight have arrived, so the lookups start nearly together
            // instead of one after another as threads are spawned.
            ready += 1;
            while (ready.load() < kThreads)
                std::this_thread::yield();
            results[t] = cache.GetVertexDeclaration(MakeLayout(3, 2));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(1, cache.created.load());
    for (VertexDeclaration* result : results)
        EXPECT_EQ(results[0], result);
}

TEST(GfxDevice_VertexDeclarationCache, PublishedLayoutsAreFoundWithoutTheLock)
{
    CountingDeclarationCache cache;
    VertexDeclaration* published = cache.GetVertexDeclaration(MakeLayout(3, 2));
    cache.PublishPending();

    // Another thread holds the pending lock; a lookup that took it would wait
    // until the holder gives up (after a bounded time) and the test would fail.
    std::mutex m;
    std::condition_variable cv;
    bool locked = false;
    bool lookedUp = false;
    bool lookupFinishedWhileLocked = false;
    std::thread holder([&] {
        cache.Lock().Lock();
        // Taken after the cache's lock. The main thread never holds m during its lookup, so the
        // two locks cannot deadlock.
        std::unique_lock<std::mutex> guard(m);
        locked = true;
        cv.notify_all();
        // Waiting gives up m, so the main thread can set lookedUp, but keeps the cache's lock. The
        // predicate also covers a notification sent before the wait begins.
        cv.wait_for(guard, std::chrono::seconds(5), [&] { return lookedUp; });
        lookupFinishedWhileLocked = lookedUp;
        guard.unlock();
        cache.Lock().Unlock();
    });
    {
        // The lookup may start only once the holder has the cache's lock; otherwise it could
        // finish first and prove nothing.
        std::unique_lock<std::mutex> guard(m);
        cv.wait(guard, [&] { return locked; });
    }
    VertexDeclaration* found = cache.GetVertexDeclaration(MakeLayout(3, 2));
    {
        std::lock_guard<std::mutex> guard(m);
        lookedUp = true;
    }
    cv.notify_all();
    holder.join();
    EXPECT_EQ(published, found);
    EXPECT_TRUE(lookupFinishedWhileLocked);
}
