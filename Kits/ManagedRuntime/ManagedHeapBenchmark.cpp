// Allocation rate and collection pause of the managed heap with one million
// small objects.
#include <benchmark/benchmark.h>

#define GC_THREADS
#define GC_NO_THREAD_REDIRECTS
#include <gc/gc.h>

#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedGCHandle.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedRuntime.h"

namespace
{
struct SmallObject : ManagedObject
{
    SmallObject* next;
    int32_t value;
};
}
QUARN_DECLARE_MANAGED_TYPE(SmallObject);
QUARN_DEFINE_MANAGED_TYPE(SmallObject)
{
    builder.Name("Benchmarks", "SmallObject");
    builder.Field("next", &SmallObject::next);
    builder.Field("value", &SmallObject::value);
}

namespace
{
const int kObjects = 1000000;

bool EnsureRuntime()
{
    static const bool ready = [] {
        if (!mr::RuntimeStart("/tmp", "/tmp", 0, nullptr))
            return false;
        mr::RegisterAssembly("ManagedRuntimeBenchmarks.dll", [](mr::AssemblyBuilder& assembly) { assembly.Add<SmallObject>(); });
        return mr::ImageLoad("ManagedRuntimeBenchmarks.dll") != nullptr;
    }();
    return ready;
}

// One million 32-byte objects, dropped at once.
void BM_ManagedHeap_AllocateSmallObjects(benchmark::State& state)
{
    if (!EnsureRuntime())
    {
        state.SkipWithError("managed runtime did not start");
        return;
    }
    ManagedClass* klass = mr::ClassOf<SmallObject>();
    for (auto _ : state)
    {
        for (int i = 0; i < kObjects; ++i)
            benchmark::DoNotOptimize(mr::ObjectNew(klass));
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
    state.counters["collections"] = static_cast<double>(mr::GCCollectionCount());
}
BENCHMARK(BM_ManagedHeap_AllocateSmallObjects)->Unit(benchmark::kMillisecond);

// A full collection while one million small objects are reachable (from an
// array behind a handle), and one after they were dropped.
void BM_ManagedHeap_CollectionPause(benchmark::State& state)
{
    if (!EnsureRuntime())
    {
        state.SkipWithError("managed runtime did not start");
        return;
    }
    const bool live = state.range(0) != 0;
    ManagedClass* klass = mr::ClassOf<SmallObject>();
    for (auto _ : state)
    {
        state.PauseTiming();
        ManagedArray* array = mr::ArrayNew(klass, kObjects);
        const uint32_t handle = mr::GCHandleNewPinned(array);
        SmallObject** slots = static_cast<SmallObject**>(array->Data());
        for (int i = 0; i < kObjects; ++i)
            slots[i] = static_cast<SmallObject*>(mr::ObjectNew(klass));
        if (!live)
        {
            mr::GCHandleFree(handle);
            array = nullptr;
            slots = nullptr;
        }
        state.ResumeTiming();

        mr::GCCollect();

        state.PauseTiming();
        if (live)
            mr::GCHandleFree(handle);
        state.ResumeTiming();
    }
    state.counters["heapMB"] = static_cast<double>(mr::GCHeapSize()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ManagedHeap_CollectionPause)->Arg(1)->Arg(0)->ArgNames({"live"})->Unit(benchmark::kMillisecond);

// The baselines: the collector the heap is built on doing the same work
// without the managed runtime: one million blocks of the objects' size from
// GC_MALLOC, each given a class word as ObjectNew gives it; and a full
// collection with one million such blocks reachable from a GC_MALLOC'd array
// behind an uncollectable root, or after the root let them go.
void* volatile* s_CollectorRoot;

void BM_Collector_AllocateSmallBlocks(benchmark::State& state)
{
    if (!EnsureRuntime())
    {
        state.SkipWithError("managed runtime did not start");
        return;
    }
    ManagedClass* klass = mr::ClassOf<SmallObject>();
    const size_t size = klass->instanceSize;
    for (auto _ : state)
    {
        for (int i = 0; i < kObjects; ++i)
        {
            ManagedObject* block = static_cast<ManagedObject*>(GC_MALLOC(size));
            block->klass = klass;
            benchmark::DoNotOptimize(block);
        }
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_Collector_AllocateSmallBlocks)->Unit(benchmark::kMillisecond);

void BM_Collector_CollectionPause(benchmark::State& state)
{
    if (!EnsureRuntime())
    {
        state.SkipWithError("managed runtime did not start");
        return;
    }
    const bool live = state.range(0) != 0;
    ManagedClass* klass = mr::ClassOf<SmallObject>();
    const size_t size = klass->instanceSize;
    if (s_CollectorRoot == nullptr)
        s_CollectorRoot = static_cast<void* volatile*>(GC_MALLOC_UNCOLLECTABLE(sizeof(void*)));
    for (auto _ : state)
    {
        state.PauseTiming();
        void** slots = static_cast<void**>(GC_MALLOC(sizeof(void*) * kObjects));
        for (int i = 0; i < kObjects; ++i)
        {
            ManagedObject* block = static_cast<ManagedObject*>(GC_MALLOC(size));
            block->klass = klass;
            slots[i] = block;
        }
        *s_CollectorRoot = live ? slots : nullptr;
        slots = nullptr;
        state.ResumeTiming();

        GC_gcollect();

        state.PauseTiming();
        *s_CollectorRoot = nullptr;
        state.ResumeTiming();
    }
    state.counters["heapMB"] = static_cast<double>(GC_get_heap_size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_Collector_CollectionPause)->Arg(1)->Arg(0)->ArgNames({"live"})->Unit(benchmark::kMillisecond);
}
