#include "Runtime/Core/Threads/AtomicQueue.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/AtomicStack.h"
#include "Runtime/Core/Threads/CpuPause.h"
#include "Runtime/Core/Threads/Thread.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace
{
    // Queue nodes come from the memory manager: the one that ends up as the
    // queue's dummy is freed together with the queue.
    AtomicNode* NewNode(uintptr_t a = 0, uintptr_t b = 0, uintptr_t c = 0)
    {
        AtomicNode* node = static_cast<AtomicNode*>(MallocLabeled(sizeof(AtomicNode), 16, kMemThread));
        memset(node, 0, sizeof(AtomicNode));
        node->SetData(0, reinterpret_cast<void*>(a));
        node->SetData(1, reinterpret_cast<void*>(b));
        node->SetData(2, reinterpret_cast<void*>(c));
        return node;
    }

    void FreeNode(AtomicNode* node)
    {
        FreeLabeled(node, kMemThread);
    }

    uintptr_t Word(const AtomicNode* node, int index)
    {
        return reinterpret_cast<uintptr_t>(node->GetData(index));
    }
}

TEST(Core_AtomicQueue, NewQueueIsEmpty)
{
    AtomicQueue queue;
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(nullptr, queue.Dequeue());
}

TEST(Core_AtomicQueue, SingleItemComesBackInTheOldDummyAndEmptiesTheQueue)
{
    AtomicQueue queue;
    AtomicNode* node = NewNode(11, 22, 33);
    queue.Enqueue(node);
    EXPECT_FALSE(queue.IsEmpty());

    AtomicNode* out = queue.Dequeue();
    ASSERT_NE(nullptr, out);
    EXPECT_NE(node, out) << "the enqueued node stays inside as the new dummy";
    EXPECT_EQ(11u, Word(out, 0));
    EXPECT_EQ(22u, Word(out, 1));
    EXPECT_EQ(33u, Word(out, 2));
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(nullptr, queue.Dequeue());
    FreeNode(out);
}

TEST(Core_AtomicQueue, ItemsAndChainsComeOutInOrder)
{
    AtomicQueue queue;
    queue.Enqueue(NewNode(1));
    AtomicNode* first = NewNode(2);
    AtomicNode* middle = NewNode(3);
    AtomicNode* last = NewNode(4);
    first->Link(middle);
    middle->Link(last);
    queue.EnqueueChain(first, last);
    queue.Enqueue(NewNode(5));

    std::vector<uintptr_t> order;
    while (AtomicNode* out = queue.Dequeue())
    {
        order.push_back(Word(out, 0));
        FreeNode(out);
    }
    EXPECT_EQ((std::vector<uintptr_t>{1, 2, 3, 4, 5}), order);
    EXPECT_TRUE(queue.IsEmpty());
}

TEST(Core_AtomicQueue, CreatedRecordIsAlignedAndUsable)
{
    AtomicQueue* queue = CreateAtomicQueue();
    ASSERT_NE(nullptr, queue);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(queue) % 16);
    EXPECT_TRUE(queue->IsEmpty());
    queue->Enqueue(NewNode(7));
    AtomicNode* out = queue->Dequeue();
    ASSERT_NE(nullptr, out);
    EXPECT_EQ(7u, Word(out, 0));
    FreeNode(out);
    DestroyAtomicQueue(queue);
    DestroyAtomicQueue(nullptr);
}

namespace
{
    // A producer that finds the pool empty while consumers make no progress
    // for this many polls concludes that nodes were lost and stops, so that
    // the test fails on its counts instead of spinning forever.
    const long kGiveUpAfterIdlePolls = 1000 * 1000;

    // Spins briefly, then yields: with more test threads than free cores (or
    // under a sanitizer) the threads that would refill the pool need the CPU.
    void Backoff(long idlePolls)
    {
        if (idlePolls < 64)
            CpuPause();
        else
            sched_yield();
    }

    // Nodes circulate the way the engine uses them: producers take one from a
    // pool, fill it and enqueue it; consumers get a (different) node back and
    // return it to the pool. Payload: producer number and sequence number.
    struct QueueStressContext
    {
        AtomicQueue* queue;
        AtomicStack* pool;
        int itemsPerProducer;
        int producers;
        std::atomic<int>* seen;          // per (producer, sequence)
        std::atomic<int>* dequeued;
        std::atomic<int>* producersLeft;
        std::atomic<int>* orderViolations;
        int total;
    };

    struct QueueProducerArgument
    {
        QueueStressContext* context;
        int producer;
    };

    void* Produce(void* userData)
    {
        QueueProducerArgument* argument = static_cast<QueueProducerArgument*>(userData);
        QueueStressContext* c = argument->context;
        long idlePolls = 0;
        int lastDequeued = c->dequeued->load();
        for (int sequence = 0; sequence < c->itemsPerProducer && idlePolls < kGiveUpAfterIdlePolls;)
        {
            AtomicNode* node = c->pool->Pop();
            if (node == nullptr)
            {
                const int dequeued = c->dequeued->load();
                if (dequeued != lastDequeued)
                {
                    lastDequeued = dequeued;
                    idlePolls = 0;
                }
                Backoff(idlePolls++);
                continue;
            }
            idlePolls = 0;
            node->SetData(0, reinterpret_cast<void*>(uintptr_t(argument->producer)));
            node->SetData(1, reinterpret_cast<void*>(uintptr_t(sequence)));
            node->SetData(2, reinterpret_cast<void*>(uintptr_t(0xC0FFEE)));
            c->queue->Enqueue(node);
            ++sequence;
        }
        c->producersLeft->fetch_sub(1);
        return nullptr;
    }

    void* Consume(void* userData)
    {
        QueueStressContext* c = static_cast<QueueStressContext*>(userData);
        // One consumer sees the items of one producer in the order that
        // producer enqueued them.
        std::vector<long> lastSequence(c->producers, -1);
        long idlePolls = 0;
        while (c->dequeued->load() < c->total)
        {
            AtomicNode* node = c->queue->Dequeue();
            if (node == nullptr)
            {
                if (c->producersLeft->load() == 0 && c->queue->IsEmpty())
                    break;
                Backoff(idlePolls++);
                continue;
            }
            idlePolls = 0;
            const int producer = int(reinterpret_cast<uintptr_t>(node->GetData(0)));
            const long sequence = long(reinterpret_cast<uintptr_t>(node->GetData(1)));
            const uintptr_t marker = reinterpret_cast<uintptr_t>(node->GetData(2));
            c->pool->Push(node);

            if (producer < 0 || producer >= c->producers || sequence < 0 || sequence >= c->itemsPerProducer || marker != 0xC0FFEE)
            {
                c->orderViolations->fetch_add(1);
                continue;
            }
            if (sequence <= lastSequence[producer])
                c->orderViolations->fetch_add(1);
            lastSequence[producer] = sequence;
            c->seen[producer * c->itemsPerProducer + sequence].fetch_add(1);
            c->dequeued->fetch_add(1);
        }
        return nullptr;
    }
}

TEST(Core_AtomicQueue, ConcurrentProducersAndConsumersDeliverEveryItemOnceInProducerOrder)
{
    const int kProducers = 3;
    const int kConsumers = 3;
    const int kPerProducer = 20000;
    const int kTotal = kProducers * kPerProducer;
    // Few nodes, so that every node is reused many times while others race.
    const int kPoolNodes = 16;

    AtomicQueue queue;
    AtomicStack pool;
    for (int i = 0; i < kPoolNodes; ++i)
        pool.Push(NewNode());

    std::vector<std::atomic<int>> seen(kTotal);
    std::atomic<int> dequeued(0);
    std::atomic<int> producersLeft(kProducers);
    std::atomic<int> orderViolations(0);
    QueueStressContext context = {&queue, &pool, kPerProducer, kProducers, seen.data(), &dequeued, &producersLeft, &orderViolations, kTotal};

    QueueProducerArgument arguments[kProducers];
    Thread consumers[kConsumers];
    Thread producers[kProducers];
    for (Thread& consumer : consumers)
        consumer.Run(&Consume, &context);
    for (int p = 0; p < kProducers; ++p)
    {
        arguments[p] = {&context, p};
        producers[p].Run(&Produce, &arguments[p]);
    }
    for (Thread& producer : producers)
        producer.WaitForExit();
    for (Thread& consumer : consumers)
        consumer.WaitForExit();

    EXPECT_EQ(kTotal, dequeued.load());
    EXPECT_EQ(0, orderViolations.load());
    int wrong = 0;
    for (int i = 0; i < kTotal; ++i)
        wrong += seen[i].load() != 1;
    EXPECT_EQ(0, wrong) << "items dequeued zero or several times";
    EXPECT_TRUE(queue.IsEmpty());

    // All nodes but one are back in the pool (the queue keeps one as its
    // dummy), and none twice. The queue's own first dummy joined the pool.
    std::set<AtomicNode*> pooled;
    int pooledCount = 0;
    while (AtomicNode* node = pool.Pop())
    {
        pooled.insert(node);
        ++pooledCount;
    }
    EXPECT_EQ(kPoolNodes, pooledCount);
    EXPECT_EQ(size_t(kPoolNodes), pooled.size());
    for (AtomicNode* node : pooled)
        FreeNode(node);
}
