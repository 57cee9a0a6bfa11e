// Labelled allocation against the C library, for a few block sizes: one
// allocate/free pair per iteration, and a batch of 64 live blocks freed in
// allocation order; global new/delete against malloc/free; and the pairs on
// four threads at once (each thread its own blocks), which shows whether the
// per-thread throughput holds.
#include "Runtime/Core/Memory/MemoryManager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
    constexpr int kBatch = 64;

    void BM_MallocLabeledFree(benchmark::State& state, MemoryLabel label)
    {
        const size_t size = size_t(state.range(0));
        for (auto _ : state)
        {
            void* p = MallocLabeled(size, 16, label);
            benchmark::DoNotOptimize(p);
            FreeLabeled(p, label);
        }
    }

    void BM_CMallocFree(benchmark::State& state)
    {
        const size_t size = size_t(state.range(0));
        for (auto _ : state)
        {
            void* p = std::malloc(size);
            benchmark::DoNotOptimize(p);
            std::free(p);
        }
    }

    void BM_MallocLabeledBatch(benchmark::State& state, MemoryLabel label)
    {
        const size_t size = size_t(state.range(0));
        void* blocks[kBatch];
        for (auto _ : state)
        {
            for (void*& p : blocks)
                p = MallocLabeled(size, 16, label);
            benchmark::DoNotOptimize(blocks);
            for (void* p : blocks)
                FreeLabeled(p, label);
        }
        state.SetItemsProcessed(int64_t(state.iterations()) * kBatch);
    }

    void BM_CMallocBatch(benchmark::State& state)
    {
        const size_t size = size_t(state.range(0));
        void* blocks[kBatch];
        for (auto _ : state)
        {
            for (void*& p : blocks)
                p = std::malloc(size);
            benchmark::DoNotOptimize(blocks);
            for (void* p : blocks)
                std::free(p);
        }
        state.SetItemsProcessed(int64_t(state.iterations()) * kBatch);
    }

    void BM_NewDelete(benchmark::State& state)
    {
        const size_t size = size_t(state.range(0));
        for (auto _ : state)
        {
            char* p = new char[size];
            benchmark::DoNotOptimize(p);
            delete[] p;
        }
    }

    // The fallback heap (a manager that was never attached) serving one
    // allocate/free pair at a time.
    void BM_FallbackHeapPair(benchmark::State& state)
    {
        const size_t size = size_t(state.range(0));
        MemoryManager* manager = new MemoryManager(false);
        for (auto _ : state)
        {
            void* p = manager->Allocate(size, 16, kMemDefault);
            benchmark::DoNotOptimize(p);
            manager->Deallocate(p, kMemDefault);
        }
        delete manager;
    }

    // A block freed under another regular label goes through the owner search.
    void BM_FreeUnderWrongLabel(benchmark::State& state)
    {
        for (auto _ : state)
        {
            void* p = MallocLabeled(64, 16, kMemBaseObject);
            benchmark::DoNotOptimize(p);
            FreeLabeled(p, kMemUtility);
        }
    }
}

BENCHMARK_CAPTURE(BM_MallocLabeledFree, Default, kMemDefault)->Arg(16)->Arg(256)->Arg(4096)->Arg(65536);
BENCHMARK_CAPTURE(BM_MallocLabeledFree, TempAlloc, kMemTempAlloc)->Arg(16)->Arg(256)->Arg(4096)->Arg(65536);
BENCHMARK(BM_CMallocFree)->Arg(16)->Arg(256)->Arg(4096)->Arg(65536);
BENCHMARK_CAPTURE(BM_MallocLabeledBatch, Default, kMemDefault)->Arg(16)->Arg(256)->Arg(4096);
BENCHMARK(BM_CMallocBatch)->Arg(16)->Arg(256)->Arg(4096);
BENCHMARK(BM_FreeUnderWrongLabel);
BENCHMARK(BM_FallbackHeapPair)->Arg(64);
BENCHMARK(BM_NewDelete)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(BM_CMallocFree)->Arg(64);
BENCHMARK_CAPTURE(BM_MallocLabeledFree, Default, kMemDefault)->Arg(64);
BENCHMARK_CAPTURE(BM_MallocLabeledFree, Default, kMemDefault)->Arg(16)->Arg(64)->Arg(256)->Threads(4)->UseRealTime();
BENCHMARK(BM_NewDelete)->Arg(16)->Arg(64)->Arg(256)->Threads(4)->UseRealTime();
BENCHMARK(BM_CMallocFree)->Arg(16)->Arg(64)->Arg(256)->Threads(4)->UseRealTime();
