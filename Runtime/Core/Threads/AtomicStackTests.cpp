/*
 * Tests the stack on one thread first, for order, chains and emptiness, and then under contention.
 * The concurrent tests hand their threads a context that points at nodes and atomics owned by the
 * test, so the threads are joined before the results are checked and those objects go away.
 * Subtracting the array base from a popped node's address gives its index, which selects the
 * counter that records the pop.
 */
#include "Runtime/Core/Threads/AtomicStack.h"

#include "Runtime/Core/Threads/CpuPause.h"
#include "Runtime/Core/Threads/Thread.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace
{
    // Stops after 'limit' nodes: a damaged stack can link into a cycle.
    std::vector<AtomicNode*> Drain(AtomicStack& stack, size_t limit = 1000)
    {
        std::vector<AtomicNode*> nodes;
        while (nodes.size() < limit)
        {
            AtomicNode* node = stack.Pop();
            if (node == nullptr)
                break;
            nodes.push_back(node);
        }
        return nodes;
    }

    // Links an array in index order and ends it with null, so a count of 3 gives 0 to 1, 1 to 2
    // and 2 to null. The last node is written unconditionally, so count must be at least 1.
    void Chain(AtomicNode* nodes, int count)
    {
        for (int i = 0; i + 1 < count; ++i)
            nodes[i].Link(&nodes[i + 1]);
        nodes[count - 1].Link(nullptr);
    }
}

TEST(Core_AtomicStack, EmptyStackPopsNull)
{
    AtomicStack stack;
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(nullptr, stack.Pop());
    EXPECT_EQ(nullptr, stack.PopAll());
}

TEST(Core_AtomicStack, PushPopIsLastInFirstOut)
{
    AtomicNode nodes[3] = {};
    AtomicStack stack;
    for (AtomicNode& node : nodes)
        stack.Push(&node);
    EXPECT_FALSE(stack.IsEmpty());
    EXPECT_EQ((std::vector<AtomicNode*>{&nodes[2], &nodes[1], &nodes[0]}), Drain(stack));
    EXPECT_TRUE(stack.IsEmpty());
}

TEST(Core_AtomicStack, ChainOfThreeOntoTwoGivesFiveInChainOrder)
{
    AtomicNode below[2] = {};
    AtomicNode chain[3] = {};
    AtomicStack stack;
    stack.Push(&below[0]);
    stack.Push(&below[1]);

    Chain(chain, 3);
    // The push replaces the null in chain[2] with the old top, below[1], which joins the two runs
    // without touching the nodes underneath.
    stack.PushChain(&chain[0], &chain[2]);

    EXPECT_EQ((std::vector<AtomicNode*>{&chain[0], &chain[1], &chain[2], &below[1], &below[0]}), Drain(stack));
}

TEST(Core_AtomicStack, PopAllDetachesTheWholeChain)
{
    AtomicNode nodes[3] = {};
    AtomicStack stack;
    for (AtomicNode& node : nodes)
        stack.Push(&node);

    AtomicNode* chain = stack.PopAll();
    EXPECT_TRUE(stack.IsEmpty());
    ASSERT_EQ(&nodes[2], chain);
    // Detaching leaves the links as the pushes wrote them; nodes[0] ends the chain because it was
    // pushed onto an empty stack and linked to null.
    EXPECT_EQ(&nodes[1], chain->Next());
    EXPECT_EQ(&nodes[0], chain->Next()->Next());
    EXPECT_EQ(nullptr, chain->Next()->Next()->Next());
}

TEST(Core_AtomicStack, CreatedRecordIsAlignedAndEmpty)
{
    AtomicStack* stack = CreateAtomicStack();
    ASSERT_NE(nullptr, stack);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(stack) % 16);
    EXPECT_EQ(nullptr, stack->Pop());
    AtomicNode node = {};
    stack->Push(&node);
    EXPECT_EQ(&node, stack->Pop());
    DestroyAtomicStack(stack);
    DestroyAtomicStack(nullptr);
}

namespace
{
    // Far more empty polls than any healthy run needs; reaching it means
    // nodes were lost, and the test then fails on its counts instead of
    // spinning forever.
    const long kGiveUpAfterEmptyPolls = 1000 * 1000;

    // Every thread pops a node, marks it taken, and pushes it back. A few
    // nodes reused by many threads is what the tag exists for: without it a
    // node would be handed to two threads at once or fall off the stack.
    struct RecycleContext
    {
        AtomicStack* stack;
        AtomicNode* nodes;
        // One flag per node, 1 while a thread holds that node.
        std::atomic<int>* taken;
        std::atomic<int>* doubleTakes;
        int iterations;
    };

    // Thread body. Only successful rounds advance done, while emptyPolls adds up over the whole
    // run and is not reset by a successful pop.
    void* RecycleNodes(void* userData)
    {
        RecycleContext* c = static_cast<RecycleContext*>(userData);
        long emptyPolls = 0;
        for (int done = 0; done < c->iterations && emptyPolls < kGiveUpAfterEmptyPolls;)
        {
            AtomicNode* node = c->stack->Pop();
            if (node == nullptr)
            {
                // With fewer threads than nodes the stack is never empty
                // unless nodes were lost.
                if (++emptyPolls > 64)
                    sched_yield();
                else
                    CpuPause();
                continue;
            }
            std::atomic<int>& taken = c->taken[node - c->nodes];
            // exchange returns the previous value, so when two threads hold the same node, the one
            // that marks it second sees 1 and counts the double take.
            if (taken.exchange(1) != 0)
                c->doubleTakes->fetch_add(1);
            // Cleared before the push, because the node may belong to another thread right after
            // it. In the other order the next owner could find the flag still at 1 and report a
            // double take that never happened.
            taken.store(0);
            c->stack->Push(node);
            ++done;
        }
        return nullptr;
    }
}

TEST(Core_AtomicStack, ConcurrentRecyclingNeitherLosesNorDuplicatesNodes)
{
    // Each of the 6 threads holds at most one node at a time, so at least 2 of the 8 should be on
    // the stack at any moment.
    const int kNodes = 8;
    const int kThreads = 6;
    AtomicNode nodes[kNodes] = {};
    std::atomic<int> taken[kNodes] = {};
    std::atomic<int> doubleTakes(0);
    AtomicStack stack;
    for (AtomicNode& node : nodes)
        stack.Push(&node);

    RecycleContext context = {&stack, nodes, taken, &doubleTakes, 100000};
    Thread threads[kThreads];
    for (Thread& thread : threads)
        thread.Run(&RecycleNodes, &context);
    for (Thread& thread : threads)
        thread.WaitForExit();

    EXPECT_EQ(0, doubleTakes.load());
    // The limit of 9 is one more than the nodes that exist, so a surplus node shows up as a wrong
    // size and a cycle still ends the drain.
    std::vector<AtomicNode*> left = Drain(stack, kNodes + 1);
    ASSERT_EQ(size_t(kNodes), left.size());
    // A size of 8 could still hide one node returned twice and another missing; counting per node
    // rules that out.
    std::vector<int> seen(kNodes, 0);
    for (AtomicNode* node : left)
        seen[node - nodes]++;
    EXPECT_EQ(std::vector<int>(kNodes, 1), seen);
}

namespace
{
    const int kChainLength = 4;

    struct ProducerConsumerContext
    {
        AtomicStack* stack;
        AtomicNode* nodes;
        int nodesPerProducer;
        std::atomic<int>* seen;        // per node
        std::atomic<int>* popped;      // total
        // Lets a consumer tell a stack that is empty for the moment from one that stays empty.
        std::atomic<int>* producersLeft;
        int total;
    };

    struct StackProducerArgument
    {
        ProducerConsumerContext* context;
        int producer;
    };

    // Each producer works on its own slice of the node array: with 20000 nodes each, producer 2
    // starts at index 40000. No two producers ever link the same node.
    void* ProduceNodes(void* userData)
    {
        StackProducerArgument* argument = static_cast<StackProducerArgument*>(userData);
        ProducerConsumerContext* c = argument->context;
        AtomicNode* mine = c->nodes + argument->producer * c->nodesPerProducer;
        // The body advances i by 1 or by 4: nodes 0 to 3 go singly, 4 to 7 as one chain, 8 to 11
        // singly again. A remainder too short for a chain also goes singly.
        for (int i = 0; i < c->nodesPerProducer;)
        {
            // Alternate single pushes with chains so both paths race.
            if ((i / kChainLength) % 2 == 1 && i + kChainLength <= c->nodesPerProducer)
            {
                for (int k = 0; k + 1 < kChainLength; ++k)
                    mine[i + k].Link(&mine[i + k + 1]);
                c->stack->PushChain(&mine[i], &mine[i + kChainLength - 1]);
                i += kChainLength;
            }
            else
            {
                c->stack->Push(&mine[i]);
                ++i;
            }
        }
        // Lowered only after this producer's last push, so a consumer that reads 0 knows no
        // further node will arrive.
        c->producersLeft->fetch_sub(1);
        return nullptr;
    }

    void* ConsumeNodes(void* userData)
    {
        ProducerConsumerContext* c = static_cast<ProducerConsumerContext*>(userData);
        // Ends normally once all consumers together have popped the total; the break below ends it
        // if nodes were lost and the total is never reached.
        while (c->popped->load() < c->total)
        {
            AtomicNode* node = c->stack->Pop();
            // The producer count is tested before IsEmpty. In the other order a producer could
            // push and finish between the two tests, and a consumer would leave with nodes still
            // on the stack.
            if (node == nullptr)
            {
                // Once every producer is done an empty stack is final.
                if (c->producersLeft->load() == 0 && c->stack->IsEmpty())
                    break;
                sched_yield();
                continue;
            }
            c->seen[node - c->nodes].fetch_add(1);
            c->popped->fetch_add(1);
        }
        return nullptr;
    }
}

TEST(Core_AtomicStack, ConcurrentProducersAndConsumersDeliverEveryNodeOnce)
{
    const int kProducers = 3;
    const int kConsumers = 3;
    const int kPerProducer = 20000;
    const int kTotal = kProducers * kPerProducer;

    std::vector<AtomicNode> nodes(kTotal);
    // Sized once here, since atomics can be neither copied nor moved and the vector could not grow
    // later.
    std::vector<std::atomic<int>> seen(kTotal);
    std::atomic<int> popped(0);
    std::atomic<int> producersLeft(kProducers);
    AtomicStack stack;
    ProducerConsumerContext context = {&stack, nodes.data(), kPerProducer, seen.data(), &popped, &producersLeft, kTotal};

    StackProducerArgument arguments[kProducers];
    Thread consumers[kConsumers];
    Thread producers[kProducers];
    // Consumers start first and may find the stack empty; producersLeft already stands at 3, which
    // keeps them polling until the producers have run.
    for (Thread& consumer : consumers)
        consumer.Run(&ConsumeNodes, &context);
    for (int p = 0; p < kProducers; ++p)
    {
        arguments[p] = {&context, p};
        producers[p].Run(&ProduceNodes, &arguments[p]);
    }
    for (Thread& producer : producers)
        producer.WaitForExit();
    for (Thread& consumer : consumers)
        consumer.WaitForExit();

    EXPECT_EQ(kTotal, popped.load());
    int wrong = 0;
    // A matching total could hide one node popped twice and another never, so each node's own
    // count must be exactly 1.
    for (int i = 0; i < kTotal; ++i)
        wrong += seen[i].load() != 1;
    EXPECT_EQ(0, wrong) << "nodes popped zero or several times";
    EXPECT_TRUE(stack.IsEmpty());
}
