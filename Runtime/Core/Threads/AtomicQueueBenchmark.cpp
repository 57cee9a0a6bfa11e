#include "Runtime/Core/Threads/AtomicQueue.h"
#include "Runtime/Core/Threads/AtomicStack.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <benchmark/benchmark.h>

#include <cstring>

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
}
