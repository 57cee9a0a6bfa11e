// Temporary allocation against the C library's malloc: one block allocated
// and freed per iteration, and bursts of 64 blocks freed in reverse (the
// common shape of scratch memory in a frame). The stack is measured directly
// and through the memory manager's TempAlloc label as engine code uses it; the
// job-temporary linear allocator is measured from several threads at once.
#include <benchmark/benchmark.h>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Memory/ThreadsafeLinearAllocator.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace
{
constexpr int kBurst = 64;

void BM_StackAllocator_AllocFree(benchmark::State& state)
{
    StackAllocator stack(1024 * 1024, kMemTempOverflow, "BENCH_STACK");
    const size_t size = static_cast<size_t>(state.range(0));
    for (auto _ : state)
    {
        void* p = stack.Allocate(size, 16);
        benchmark::DoNotOptimize(p);
        stack.Deallocate(p);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StackAllocator_AllocFree)->Arg(16)->Arg(256)->Arg(4096);

void BM_TempAllocLabel_AllocFree(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    for (auto _ : state)
    {
        void* p = MallocLabeled(size, 16, kMemTempAlloc);
        benchmark::DoNotOptimize(p);
        FreeLabeled(p, kMemTempAlloc);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TempAllocLabel_AllocFree)->Arg(16)->Arg(256)->Arg(4096);

void BM_Malloc_AllocFree(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    for (auto _ : state)
    {
        void* p = std::malloc(size);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Malloc_AllocFree)->Arg(16)->Arg(256)->Arg(4096);

void BM_StackAllocator_Burst(benchmark::State& state)
{
    StackAllocator stack(1024 * 1024, kMemTempOverflow, "BENCH_STACK");
    const size_t size = static_cast<size_t>(state.range(0));
    void* blocks[kBurst];
    for (auto _ : state)
    {
        for (void*& p : blocks)
            p = stack.Allocate(size, 16);
        benchmark::DoNotOptimize(blocks);
        for (int i = kBurst - 1; i >= 0; --i)
            stack.Deallocate(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_StackAllocator_Burst)->Arg(16)->Arg(256)->Arg(4096);

void BM_TempAllocLabel_Burst(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    void* blocks[kBurst];
    for (auto _ : state)
    {
        for (void*& p : blocks)
            p = MallocLabeled(size, 16, kMemTempAlloc);
        benchmark::DoNotOptimize(blocks);
        for (int i = kBurst - 1; i >= 0; --i)
            FreeLabeled(blocks[i], kMemTempAlloc);
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_TempAllocLabel_Burst)->Arg(16)->Arg(256)->Arg(4096);

void BM_Malloc_Burst(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    void* blocks[kBurst];
    for (auto _ : state)
    {
        for (void*& p : blocks)
            p = std::malloc(size);
        benchmark::DoNotOptimize(blocks);
        for (int i = kBurst - 1; i >= 0; --i)
            std::free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_Malloc_Burst)->Arg(16)->Arg(256)->Arg(4096);

// One allocator shared by every benchmark thread, as jobs share TempJobAlloc.
ThreadsafeLinearAllocator& SharedLinearAllocator()
{
    static ThreadsafeLinearAllocator* allocator = new ThreadsafeLinearAllocator(256 * 1024, 64, "BENCH_TEMP_JOB");
    return *allocator;
}

void BM_ThreadsafeLinearAllocator_Burst(benchmark::State& state)
{
    ThreadsafeLinearAllocator& allocator = SharedLinearAllocator();
    void* blocks[kBurst];
    for (auto _ : state)
    {
        for (void*& p : blocks)
            p = allocator.Allocate(256, 16);
        benchmark::DoNotOptimize(blocks);
        for (void* p : blocks)
            allocator.Deallocate(p);
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_ThreadsafeLinearAllocator_Burst)->Threads(1)->Threads(4)->UseRealTime();

void BM_Malloc_ThreadedBurst(benchmark::State& state)
{
    void* blocks[kBurst];
    for (auto _ : state)
    {
        for (void*& p : blocks)
            p = std::malloc(256);
        benchmark::DoNotOptimize(blocks);
        for (void* p : blocks)
            std::free(p);
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_Malloc_ThreadedBurst)->Threads(1)->Threads(4)->UseRealTime();

// The linear allocator's algorithm makes every thread's allocation add to its
// block's live count and used bytes, and every free take one from the live
// count: atomic adds on one block record shared by all the threads, whose
// cache line moves to each processor that allocates or frees while the others
// do too. malloc keeps per-thread arenas and shares nothing. So the baseline
// of the allocator on several threads is malloc's same bursts making those
// same three adds, with the allocation's reserved size, on a record of its own
// shared by every thread the same way: both sides then pay for the line the
// algorithm shares, and the ratio is what the allocator's own work (the bump,
// the header and tag, the tag's exchange on free, the change of block) adds.
struct alignas(64) SharedBlockCounters
{
    std::atomic<int64_t> used{0};
    std::atomic<int32_t> live{0};
};
SharedBlockCounters g_SharedBlockCounters;

void BM_MallocWithSharedBlockCounters_ThreadedBurst(benchmark::State& state)
{
    // What the allocator reserves for a 256-byte request at alignment 16.
    const int64_t reserved = 256 + 16 + 15;
    void* blocks[kBurst];
    for (auto _ : state)
    {
        for (void*& p : blocks)
        {
            g_SharedBlockCounters.live.fetch_add(1);
            g_SharedBlockCounters.used.fetch_add(reserved);
            p = std::malloc(256);
        }
        benchmark::DoNotOptimize(blocks);
        for (void* p : blocks)
        {
            std::free(p);
            g_SharedBlockCounters.live.fetch_sub(1);
        }
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_MallocWithSharedBlockCounters_ThreadedBurst)->Threads(1)->Threads(4)->UseRealTime();
}
