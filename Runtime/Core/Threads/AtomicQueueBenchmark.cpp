#include "Runtime/Core/Threads/AtomicQueue.h"
#include "Runtime/Core/Threads/AtomicStack.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace
{
    AtomicStack* s_Stack;

    AtomicNode* NewNode()
    {
        AtomicNode* node = static_cast<AtomicNode*>(MallocLabeled(sizeof(AtomicNode), 16, kMemThread));
        memset(node, 0, sizeof(AtomicNode));
        return node;
    }

    // Every thread pushes one node and pops one back, so a pop never finds
    // the stack empty and each thread ends holding exactly one node. With
    // several threads this measures the head pair under contention.
    void BM_AtomicStackPushPop(benchmark::State& state)
    {
        if (state.thread_index() == 0)
            s_Stack = CreateAtomicStack();
        AtomicNode* node = NewNode();
        for (auto _ : state)
        {
            s_Stack->Push(node);
            node = s_Stack->Pop();
            benchmark::DoNotOptimize(node);
        }
        FreeLabeled(node, kMemThread);
        if (state.thread_index() == 0)
            DestroyAtomicStack(s_Stack);
        state.SetItemsProcessed(state.iterations());
    }
    BENCHMARK(BM_AtomicStackPushPop)->ThreadRange(1, 4)->UseRealTime();

    // One enqueue and one dequeue per iteration; the node handed back is the
    // one enqueued next, as a pool would recycle it.
    void BM_AtomicQueueEnqueueDequeue(benchmark::State& state)
    {
        AtomicQueue* queue = CreateAtomicQueue();
        AtomicNode* node = NewNode();
        for (auto _ : state)
        {
            queue->Enqueue(node);
            node = queue->Dequeue();
            benchmark::DoNotOptimize(node);
        }
        FreeLabeled(node, kMemThread);
        DestroyAtomicQueue(queue);
        state.SetItemsProcessed(state.iterations());
    }
    BENCHMARK(BM_AtomicQueueEnqueueDequeue);

    // The baselines: the same pushes and pops, and the same enqueues and
    // dequeues, of the same nodes through a std::vector used as a stack and a
    // std::deque, each guarded by one std::mutex (the plain way to share a
    // stack or a queue between threads).
    std::mutex s_LockedStackMutex;
    std::vector<AtomicNode*>* s_LockedStack;

    void BM_MutexStackPushPop(benchmark::State& state)
    {
        if (state.thread_index() == 0)
        {
            s_LockedStack = new std::vector<AtomicNode*>();
            s_LockedStack->reserve(64);
        }
        AtomicNode* node = NewNode();
        for (auto _ : state)
        {
            {
                std::lock_guard<std::mutex> lock(s_LockedStackMutex);
                s_LockedStack->push_back(node);
            }
            {
                std::lock_guard<std::mutex> lock(s_LockedStackMutex);
                node = s_LockedStack->back();
                s_LockedStack->pop_back();
            }
            benchmark::DoNotOptimize(node);
        }
        FreeLabeled(node, kMemThread);
        if (state.thread_index() == 0)
        {
            delete s_LockedStack;
            s_LockedStack = nullptr;
        }
        state.SetItemsProcessed(state.iterations());
    }
    BENCHMARK(BM_MutexStackPushPop)->ThreadRange(1, 4)->UseRealTime();

    void BM_MutexDequeEnqueueDequeue(benchmark::State& state)
    {
        std::mutex mutex;
        std::deque<AtomicNode*> queue;
        AtomicNode* node = NewNode();
        for (auto _ : state)
        {
            {
                std::lock_guard<std::mutex> lock(mutex);
                queue.push_back(node);
            }
            {
                std::lock_guard<std::mutex> lock(mutex);
                node = queue.front();
                queue.pop_front();
            }
            benchmark::DoNotOptimize(node);
        }
        FreeLabeled(node, kMemThread);
        state.SetItemsProcessed(state.iterations());
    }
    BENCHMARK(BM_MutexDequeEnqueueDequeue);
}
