// The deferred shading loop's sort and classification of 10,000 opaque
// entries (nine in ten with a deferred subshader, a tenth left to the
// forward list) run as the loop runs them, a sort job and a classification
// job after it on the job queue, against the same two steps on the calling
// thread.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Runtime/Camera/RenderLoops/DeferredShading.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"

namespace deferredshadingbench
{
const size_t kDeferredBenchEntryCount = 10000;

struct DeferredBenchList
{
    DeferredBenchList() : entries(kDeferredBenchEntryCount), nodes(kDeferredBenchEntryCount)
    {
        // The fixed seed gives the same entries on each run, so timings of different builds
        // compare the same input.
        std::mt19937 random(7);
        for (size_t i = 0; i < kDeferredBenchEntryCount; ++i)
        {
            RenderObjectEntry& entry = entries[i];
            entry = RenderObjectEntry{};
            // Sorting moves entries but not nodes, so each entry carries the index of its own
            // node.
            entry.nodeIndex = static_cast<uint32_t>(i);
            entry.renderQueue = 2000;
            // Layering key, queue and lightmap indices are equal for all entries, so they cannot
            // settle the order. With 10000 entries over 64 materials, about 156 share each one and
            // the later keys get compared too.
            entry.materialInstanceID = static_cast<int32_t>(random() % 64);
            entry.meshSubsetKey = random() % 256;
            entry.distanceKey = -static_cast<float>(random() % 10000) * 0.01f;
            // Depths run from 0 to 39.99, so about half lie below the shadow distance of 20 set in
            // PrepareDeferredBench.
            entry.viewDepthKey = static_cast<float>(random() % 4000) * 0.01f;
            // A tenth have no shader and so no deferred subshader.
            entry.subShaderIndex = i % 10 == 0 ? kNoSubShaderChosen : 0;
            RenderNode& node = nodes[i];
            node = RenderNode{};
            node.rendererData.layeringKey = kDefaultLayeringKey;
            node.rendererData.lightmapIndex = kNoLightmap;
            node.rendererData.dynamicLightmapIndex = kNoLightmap;
            node.rendererData.rendererFlags = kReceiveShadowsBit;
            node.rendererData.worldAABB = AABB(Vector3f(0.0f, 0.0f, entry.viewDepthKey), Vector3f(0.5f, 0.5f, 0.5f));
        }
    }
    std::vector<RenderObjectEntry> entries;
    std::vector<RenderNode> nodes;
};

DeferredBenchList& GetDeferredBenchList()
{
    // Built on the first call, which falls in paused time, and then shared by both benchmarks, so
    // they must not modify it.
    static DeferredBenchList list;
    return list;
}

struct DeferredBenchWork
{
    dynamic_array<RenderObjectEntry> objects{kMemTempJobAlloc};
    DeferredClassifyInputs inputs;
    DeferredClassification classification;
    RenderObjectList forward{kMemTempJobAlloc};

    static void Sort(void* data)
    {
        DeferredBenchWork& work = *static_cast<DeferredBenchWork*>(data);
        SortDeferredObjects(work.objects.data(), work.objects.size(), work.inputs.nodes, false);
    }
    // Reads the objects in the order Sort left them, so it must not start before Sort has
    // finished.
    static void Classify(void* data)
    {
        DeferredBenchWork& work = *static_cast<DeferredBenchWork*>(data);
        ClassifyDeferredObjects(work.objects.data(), work.objects.size(), work.inputs, work.classification,
                                work.forward);
    }
};

void PrepareDeferredBench(DeferredBenchWork& work)
{
    DeferredBenchList& list = GetDeferredBenchList();
    // Sort works in place, so each iteration needs a fresh copy; otherwise every pass after the
    // first would time already sorted input.
    work.objects.assign(list.entries.data(), list.entries.data() + list.entries.size());
    // Empties the forward list so that entries from the previous iteration are not carried over.
    work.forward.resize_uninitialized(0);
    work.inputs.nodes = list.nodes.data();
    work.inputs.shadowDistance = 20.0f;
}

void BM_DeferredSortAndClassifyOnJobs10000(benchmark::State& state)
{
    // Only a queue created here is destroyed at the end; one that already existed stays up for its
    // owner.
    const bool ownQueue = !IsJobQueueCreated();
    if (ownQueue)
        CreateJobQueue();
    DeferredBenchWork work;
    for (auto _ : state)
    {
        state.PauseTiming();
        PrepareDeferredBench(work);
        state.ResumeTiming();
        JobFence sort;
        ScheduleJob(sort, &DeferredBenchWork::Sort, &work);
        JobFence classify;
        // Waiting on this fence alone covers both jobs, because classification starts only after
        // the sort. The wait must precede the next PrepareDeferredBench, which rewrites the data
        // the jobs use.
        ScheduleJobDepends(classify, &DeferredBenchWork::Classify, &work, sort);
        SyncFence(classify);
        benchmark::DoNotOptimize(work.forward.size());
    }
    if (ownQueue)
        DestroyJobQueue();
}
BENCHMARK(BM_DeferredSortAndClassifyOnJobs10000)->Unit(benchmark::kMicrosecond);

void BM_DeferredSortAndClassifyOneThread10000(benchmark::State& state)
{
    DeferredBenchWork work;
    for (auto _ : state)
    {
        state.PauseTiming();
        PrepareDeferredBench(work);
        state.ResumeTiming();
        // Direct calls need no job queue or fences; statement order alone keeps the sort first.
        DeferredBenchWork::Sort(&work);
        DeferredBenchWork::Classify(&work);
        benchmark::DoNotOptimize(work.forward.size());
    }
}
BENCHMARK(BM_DeferredSortAndClassifyOneThread10000)->Unit(benchmark::kMicrosecond);
}  // namespace deferredshadingbench
