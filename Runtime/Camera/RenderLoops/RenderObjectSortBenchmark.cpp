// Sorting 100,000 render sort items with the opaque comparator (through the
// entry and node indirection) against std::sort on a plain 64-bit key per
// item, the cost a flat packed key would have.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "Runtime/Camera/RenderLoops/RenderObjectSort.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"

namespace
{
const size_t kSortBenchItemCount = 100000;

// Input shared by both benchmarks. Shaders stay null and the layering, lightmap, batch and canvas
// values are equal, so the comparator is decided by queue, material, mesh subset, distance or
// entry index, plus the bucket when that is on.
struct SortBenchList
{
    SortBenchList() : entries(kSortBenchItemCount), nodes(kSortBenchItemCount), items(kSortBenchItemCount), keys(kSortBenchItemCount)
    {
        // The fixed seed gives the same lists on each run.
        std::mt19937 random(42);
        for (size_t i = 0; i < kSortBenchItemCount; ++i)
        {
            RenderObjectEntry& entry = entries[i];
            entry = RenderObjectEntry{};
            entry.materialInstanceID = static_cast<int32_t>(random() % 64);
            entry.nodeIndex = static_cast<uint32_t>(i);
            entry.renderQueue = static_cast<int16_t>(2000 + random() % 4);
            // Keys run from 0 down to -999.99 in steps of 0.01, the range of objects in front of
            // the camera.
            entry.distanceKey = -static_cast<float>(random() % 100000) * 0.01f;
            entry.meshSubsetKey = random() % 256;
            RenderNode& node = nodes[i];
            node.rendererData.layeringKey = kDefaultLayeringKey;
            node.rendererData.lightmapIndex = kNoLightmap;
            node.rendererData.dynamicLightmapIndex = kNoLightmap;
            node.staticBatchMeshID = 0;
            node.canvasSortIndex = 0;
            items[i] = RenderSortItem{nullptr, static_cast<int32_t>(i), MakeSortPassFlags(0, 4, kSortFirstPass)};
            keys[i] = (static_cast<uint64_t>(random()) << 32) | random();
        }
    }
    std::vector<RenderObjectEntry> entries;
    std::vector<RenderNode> nodes;
    std::vector<RenderSortItem> items;
    std::vector<uint64_t> keys;
};

// Built on first use and then reused, so neither benchmark may sort the stored arrays; both work
// on copies.
SortBenchList& GetSortBenchList()
{
    static SortBenchList list;
    return list;
}

void BM_SortOpaqueRenderObjects(benchmark::State& state)
{
    SortBenchList& list = GetSortBenchList();
    const RenderSortSource source{list.entries.data(), list.nodes.data()};
    std::vector<RenderSortItem> items;
    for (auto _ : state)
    {
        // Restores the unsorted input off the clock. Without it, iterations after the first would
        // time the sorting of an already sorted array.
        state.PauseTiming();
        items = list.items;
        state.ResumeTiming();
        SortOpaqueRenderObjects(items.data(), items.size(), source, state.range(0) != 0);
        // Keeps the result observable, so the sort cannot be optimised away.
        benchmark::DoNotOptimize(items.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kSortBenchItemCount));
}
// Arg 0 runs without depth buckets, Arg 1 with them.
BENCHMARK(BM_SortOpaqueRenderObjects)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_StdSortPlainKeys(benchmark::State& state)
{
    SortBenchList& list = GetSortBenchList();
    std::vector<uint64_t> keys;
    for (auto _ : state)
    {
        state.PauseTiming();
        keys = list.keys;
        state.ResumeTiming();
        std::sort(keys.begin(), keys.end());
        benchmark::DoNotOptimize(keys.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kSortBenchItemCount));
}
BENCHMARK(BM_StdSortPlainKeys)->Unit(benchmark::kMillisecond);
} // namespace
