/*
 * Checks that queued calls run once and in order, that they are destroyed afterwards, and that
 * calls still pending are destroyed unrun along with their queue. The calls report to a Counters
 * object, which must outlive them because their destructors write to it. Items are constructed in
 * memory taken under kMemMessageLoop, the label the queue uses to free them. The test's own thread
 * plays the main thread and does the draining.
 */
#include "Runtime/Core/Threads/MainThreadCallQueue.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <vector>

namespace
{
    struct Counters
    {
        std::atomic<int> runs{0};
        std::atomic<int> destroyed{0};
        std::vector<int> order; // main thread only
    };

    class CountingCall : public MainThreadCallItem
    {
    public:
        CountingCall(Counters* counters, int id) : m_Counters(counters), m_Id(id) {}
        // Counting here rather than in Run also covers calls that are dropped without running.
        ~CountingCall() override { m_Counters->destroyed.fetch_add(1); }
        void Run() override
        {
            m_Counters->runs.fetch_add(1);
            m_Counters->order.push_back(m_Id);
        }

    private:
        Counters* m_Counters;
        int m_Id;
    };

    // The caller owns the new call until it passes it to Enqueue; from then on the queue destroys
    // and frees it.
    MainThreadCallItem* NewCall(Counters* counters, int id)
    {
        void* memory = MallocLabeled(sizeof(CountingCall), alignof(CountingCall), kMemMessageLoop);
        return new (memory) CountingCall(counters, id);
    }

    // Posts a follow-up call while it runs.
    class ChainingCall : public MainThreadCallItem
    {
    public:
        ChainingCall(MainThreadCallQueue* queue, Counters* counters) : m_Queue(queue), m_Counters(counters) {}
        void Run() override { m_Queue->Enqueue(NewCall(m_Counters, 99)); }

    private:
        MainThreadCallQueue* m_Queue;
        Counters* m_Counters;
    };
}

TEST(Core_MainThreadCallQueue, RunPendingRunsEachItemOnceInOrder)
{
    Counters counters;
    MainThreadCallQueue queue;
    // The pool starts with 8 nodes and gets none back before the drain, so the last 12 posts have
    // to allocate theirs.
    for (int i = 0; i < 20; ++i) // more than the initial pool holds
        queue.Enqueue(NewCall(&counters, i));

    queue.RunPending();
    EXPECT_EQ(20, counters.runs.load());
    EXPECT_EQ(20, counters.destroyed.load());
    std::vector<int> expected;
    for (int i = 0; i < 20; ++i)
        expected.push_back(i);
    EXPECT_EQ(expected, counters.order);

    queue.RunPending();
    EXPECT_EQ(20, counters.runs.load()) << "a drained queue runs nothing again";
}

TEST(Core_MainThreadCallQueue, ItemsPostedWhileRunningRunInTheSameDrain)
{
    Counters counters;
    MainThreadCallQueue queue;
    void* memory = MallocLabeled(sizeof(ChainingCall), alignof(ChainingCall), kMemMessageLoop);
    queue.Enqueue(new (memory) ChainingCall(&queue, &counters));
    // The chaining call enqueues call 99 before its Run returns, so the next Dequeue of the same
    // loop finds it.
    queue.RunPending();
    EXPECT_EQ((std::vector<int>{99}), counters.order);
}

TEST(Core_MainThreadCallQueue, PendingItemsAreDestroyedUnrunWithTheQueue)
{
    Counters counters;
    {
        // The inner scope destroys the queue while counters is still alive to record the two
        // destructions.
        MainThreadCallQueue queue;
        queue.Enqueue(NewCall(&counters, 1));
        queue.Enqueue(NewCall(&counters, 2));
    }
    EXPECT_EQ(0, counters.runs.load());
    EXPECT_EQ(2, counters.destroyed.load());
}

TEST(Core_MainThreadCallQueue, ItemsFromManyThreadsRunOnceOnTheDrainingThread)
{
    const int kThreads = 4;
    const int kPerThread = 2000;
    Counters counters;
    MainThreadCallQueue queue;
    struct Context
    {
        MainThreadCallQueue* queue;
        Counters* counters;
    } context = {&queue, &counters};

    Thread threads[kThreads];
    for (Thread& thread : threads)
    {
        // The lambda captures nothing, so it converts to a plain function pointer; everything it
        // needs comes through userData.
        thread.Run([](void* userData) -> void* {
            Context* c = static_cast<Context*>(userData);
            for (int i = 0; i < kPerThread; ++i)
                c->queue->Enqueue(NewCall(c->counters, i));
            return nullptr;
        }, &context);
    }

    // Drain while the posters are still busy, then once more after they end.
    while (counters.runs.load() < kThreads * kPerThread && (threads[0].IsRunning() || threads[1].IsRunning() || threads[2].IsRunning() || threads[3].IsRunning()))
        queue.RunPending();
    for (Thread& thread : threads)
        thread.WaitForExit();
    // After the joins no post can still be under way, so this drain picks up whatever the loop
    // above left behind.
    queue.RunPending();

    EXPECT_EQ(kThreads * kPerThread, counters.runs.load());
    EXPECT_EQ(kThreads * kPerThread, counters.destroyed.load());
}

TEST(Core_MainThreadCallQueue, GlobalQueueIsOneObject)
{
    MainThreadCallQueue& queue = GetMainThreadCallQueue();
    EXPECT_EQ(&queue, &GetMainThreadCallQueue());
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(&queue) % 16);

    Counters counters;
    queue.Enqueue(NewCall(&counters, 5));
    // The global queue outlives this test, so it is drained before the local counters go out of
    // scope.
    queue.RunPending();
    EXPECT_EQ(1, counters.runs.load());
}
