/*
 * Decides draw order by passing two items through a chain of tie-breaking rules, and sorts item
 * arrays with that comparison. An item leads by index to its entry and the entry to its node, so
 * one comparison reads three arrays. Opaque and transparent items have separate chains with
 * different priorities. Sorting runs on the calling thread, or in a scheduled job that calls the
 * same sort functions from a heap record and then deletes that record.
 */
#include "Runtime/Camera/RenderLoops/RenderObjectSort.h"

#include "Runtime/Camera/RenderLoops/IntroSort.h"

#include <cstring>
#include <utility>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"
#include "Runtime/Shaders/Shader.h"

// Keeps the sign and the upper seven exponent bits. Among negative keys the unsigned value grows
// with magnitude, and a bucket typically spans a factor of four: -2 up to but not including -8
// gives 0xC0, while -8 gives 0xC1.
uint32_t GetDepthBucket(float distanceKey)
{
    uint32_t bits;
    std::memcpy(&bits, &distanceKey, sizeof(bits));
    return bits >> 24;
}

bool ShouldUseDepthBucketSort(int opaqueSortMode, bool deviceSkipsDepthBuckets)
{
    if (opaqueSortMode == 1)
        return true;
    if (opaqueSortMode == 2)
        return false;
    return !deviceSkipsDepthBuckets;
}

namespace
{
// Realtime lightmap index in the high half, baked in the low half.
inline uint32_t LightmapIndexWord(const RenderNode& node)
{
    // Realtime index 1 with baked 9 gives 0x00010009, which stays below realtime 2 with baked 0,
    // 0x00020000.
    return (static_cast<uint32_t>(node.rendererData.dynamicLightmapIndex) << 16) | node.rendererData.lightmapIndex;
}

// Returns -1 when the first value goes first, 1 when the second does, 0 to
// fall through to the next rule.
template <typename T>
inline int Ascending(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}
template <typename T>
inline int Descending(T a, T b)
{
    return a > b ? -1 : (b > a ? 1 : 0);
}

// Orders by instance ID rather than by address, so the result does not hang on where shaders were
// allocated. A null shader counts as ID 0, after negative IDs and before positive ones.
inline int CompareShaders(const Shader* a, const Shader* b)
{
    if (a == b)
        return 0;
    const InstanceID idA = a != nullptr ? a->GetInstanceID() : 0;
    const InstanceID idB = b != nullptr ? b->GetInstanceID() : 0;
    return Ascending<int32_t>(idA, idB);
}

inline int FirstPassFirst(uint32_t flagsA, uint32_t flagsB)
{
    return Descending<uint32_t>(flagsA & kSortFirstPass, flagsB & kSortFirstPass);
}

// Returns from the enclosing comparator as soon as a rule decides. The do/while wrapper makes it
// one statement, so it can follow an if without braces.
#define QUARN_SORT_RULE(expression)                                                                                    \
    do                                                                                                                 \
    {                                                                                                                  \
        const int order = (expression);                                                                                \
        if (order != 0)                                                                                                \
            return order < 0;                                                                                          \
    } while (0)
} // namespace

bool CompareOpaqueItems(const RenderSortItem& a, const RenderSortItem& b, const RenderSortSource& source,
                        bool depthBucketSort)
{
    const RenderObjectEntry& ea = source.entries[a.entryIndex];
    const RenderObjectEntry& eb = source.entries[b.entryIndex];
    const RenderNode& na = source.nodes[ea.nodeIndex];
    const RenderNode& nb = source.nodes[eb.nodeIndex];

    QUARN_SORT_RULE(Ascending<uint32_t>(na.rendererData.layeringKey, nb.rendererData.layeringKey));
    QUARN_SORT_RULE(Ascending<int16_t>(ea.renderQueue, eb.renderQueue));
    // Ranks above depth and state, so within one layering key and queue all first passes are drawn
    // before any later pass.
    QUARN_SORT_RULE(FirstPassFirst(a.passFlags, b.passFlags));
    // Coarse nearness goes ahead of the state rules; items sharing a bucket are still grouped by
    // lightmap, batch, shader and material.
    if (depthBucketSort)
        QUARN_SORT_RULE(Ascending<uint32_t>(GetDepthBucket(ea.distanceKey), GetDepthBucket(eb.distanceKey)));
    QUARN_SORT_RULE(Ascending<uint32_t>(LightmapIndexWord(na), LightmapIndexWord(nb)));
    // Compared as signed numbers: 5 goes ahead of 0xFFFFFFFB, which reads as -5.
    QUARN_SORT_RULE(Descending<int32_t>(static_cast<int32_t>(na.staticBatchMeshID),
                                        static_cast<int32_t>(nb.staticBatchMeshID)));
    QUARN_SORT_RULE(CompareShaders(ea.shader, eb.shader));
    QUARN_SORT_RULE(Ascending<int32_t>(ea.materialInstanceID, eb.materialInstanceID));
    QUARN_SORT_RULE(Ascending<uint32_t>(a.passFlags & kSortPassIndexMask, b.passFlags & kSortPassIndexMask));
    QUARN_SORT_RULE(Descending<uint32_t>(ea.meshSubsetKey, eb.meshSubsetKey));
    QUARN_SORT_RULE(Descending<float>(ea.distanceKey, eb.distanceKey));
    QUARN_SORT_RULE(Descending<uint32_t>(na.canvasSortIndex, nb.canvasSortIndex));
    // Reached only on a full tie. An item compared with itself gives false here, as a strict order
    // needs.
    return a.entryIndex < b.entryIndex;
}

bool CompareTransparentItems(const RenderSortItem& a, const RenderSortItem& b, const RenderSortSource& source,
                             bool depthBucketSort)
{
    const RenderObjectEntry& ea = source.entries[a.entryIndex];
    const RenderObjectEntry& eb = source.entries[b.entryIndex];
    const RenderNode& na = source.nodes[ea.nodeIndex];
    const RenderNode& nb = source.nodes[eb.nodeIndex];

    QUARN_SORT_RULE(Ascending<uint32_t>(na.rendererData.layeringKey, nb.rendererData.layeringKey));
    QUARN_SORT_RULE(Ascending<int16_t>(ea.renderQueue, eb.renderQueue));
    // Exact distance comes before the state rules, because blending needs the farther surface
    // drawn first. Grouping by state therefore happens only among equal distances.
    QUARN_SORT_RULE(Ascending<float>(ea.distanceKey, eb.distanceKey));
    QUARN_SORT_RULE(Ascending<uint32_t>(na.canvasSortIndex, nb.canvasSortIndex));
    QUARN_SORT_RULE(Ascending<uint16_t>(ea.materialSlot, eb.materialSlot));
    // Placed after distance, so a far entry's later passes precede a nearer entry's first pass.
    QUARN_SORT_RULE(FirstPassFirst(a.passFlags, b.passFlags));
    if (depthBucketSort)
        QUARN_SORT_RULE(Ascending<uint32_t>(GetDepthBucket(ea.distanceKey), GetDepthBucket(eb.distanceKey)));
    QUARN_SORT_RULE(Ascending<uint32_t>(LightmapIndexWord(na), LightmapIndexWord(nb)));
    QUARN_SORT_RULE(Descending<int32_t>(static_cast<int32_t>(na.staticBatchMeshID),
                                        static_cast<int32_t>(nb.staticBatchMeshID)));
    QUARN_SORT_RULE(CompareShaders(ea.shader, eb.shader));
    QUARN_SORT_RULE(Ascending<int32_t>(ea.materialInstanceID, eb.materialInstanceID));
    QUARN_SORT_RULE(Ascending<uint32_t>(a.passFlags & kSortPassIndexMask, b.passFlags & kSortPassIndexMask));
    return a.entryIndex < b.entryIndex;
}

#undef QUARN_SORT_RULE

namespace
{
struct OpaqueLess
{
    const RenderSortSource* source;
    bool depthBucketSort;
    bool operator()(const RenderSortItem& a, const RenderSortItem& b) const
    {
        return CompareOpaqueItems(a, b, *source, depthBucketSort);
    }
};

struct TransparentLess
{
    const RenderSortSource* source;
    bool depthBucketSort;
    bool operator()(const RenderSortItem& a, const RenderSortItem& b) const
    {
        return CompareTransparentItems(a, b, *source, depthBucketSort);
    }
};

// Holds copies of the arguments, since the scheduling call can return before the job runs. The
// source copy is just two pointers; the arrays behind them are not copied.
struct RenderObjectSortJob
{
    RenderSortItem* items;
    size_t count;
    RenderSortSource source;
    bool opaque;
    bool depthBucketSort;
};

void RunRenderObjectSortJob(void* userData)
{
    RenderObjectSortJob* job = static_cast<RenderObjectSortJob*>(userData);
    if (job->opaque)
        SortOpaqueRenderObjects(job->items, job->count, job->source, job->depthBucketSort);
    else
        SortTransparentRenderObjects(job->items, job->count, job->source, job->depthBucketSort);
    // Must stay the last step, because the sort reads job->source by reference until it returns.
    QUARN_DELETE(job, kMemTempJobAlloc);
}
} // namespace

void SortOpaqueRenderObjects(RenderSortItem* items, size_t count, const RenderSortSource& source,
                             bool depthBucketSort)
{
    const OpaqueLess less{&source, depthBucketSort};
    introsort::Sort(items, count, less);
}

void SortTransparentRenderObjects(RenderSortItem* items, size_t count, const RenderSortSource& source,
                                  bool depthBucketSort)
{
    const TransparentLess less{&source, depthBucketSort};
    introsort::Sort(items, count, less);
}

JobFence ScheduleRenderObjectSort(RenderSortItem* items, size_t count, const RenderSortSource& source, bool opaque,
                                  bool depthBucketSort)
{
    RenderObjectSortJob* job = QUARN_NEW(RenderObjectSortJob, kMemTempJobAlloc)();
    job->items = items;
    job->count = count;
    job->source = source;
    job->opaque = opaque;
    job->depthBucketSort = depthBucketSort;
    JobFence fence;
    // The record must be complete by now and is not touched afterwards: the job may start at once
    // and delete it.
    ScheduleJob(fence, RunRenderObjectSortJob, job);
    return fence;
}
