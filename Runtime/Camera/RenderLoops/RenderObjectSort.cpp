#include "Runtime/Camera/RenderLoops/RenderObjectSort.h"

#include <cstring>
#include <utility>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"
#include "Runtime/Shaders/Shader.h"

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
    QUARN_SORT_RULE(FirstPassFirst(a.passFlags, b.passFlags));
    if (depthBucketSort)
        QUARN_SORT_RULE(Ascending<uint32_t>(GetDepthBucket(ea.distanceKey), GetDepthBucket(eb.distanceKey)));
    QUARN_SORT_RULE(Ascending<uint32_t>(LightmapIndexWord(na), LightmapIndexWord(nb)));
    QUARN_SORT_RULE(Descending<int32_t>(static_cast<int32_t>(na.staticBatchMeshID),
                                        static_cast<int32_t>(nb.staticBatchMeshID)));
    QUARN_SORT_RULE(CompareShaders(ea.shader, eb.shader));
    QUARN_SORT_RULE(Ascending<int32_t>(ea.materialInstanceID, eb.materialInstanceID));
    QUARN_SORT_RULE(Ascending<uint32_t>(a.passFlags & kSortPassIndexMask, b.passFlags & kSortPassIndexMask));
    QUARN_SORT_RULE(Descending<uint32_t>(ea.meshSubsetKey, eb.meshSubsetKey));
    QUARN_SORT_RULE(Descending<float>(ea.distanceKey, eb.distanceKey));
    QUARN_SORT_RULE(Descending<uint32_t>(na.canvasSortIndex, nb.canvasSortIndex));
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
    QUARN_SORT_RULE(Ascending<float>(ea.distanceKey, eb.distanceKey));
    QUARN_SORT_RULE(Ascending<uint32_t>(na.canvasSortIndex, nb.canvasSortIndex));
    QUARN_SORT_RULE(Ascending<uint16_t>(ea.materialSlot, eb.materialSlot));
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

// Introspective quicksort: ranges of 31 items or fewer are finished by
// insertion sort; the pivot is a median of three (of three medians above
// 65 items); when the partition budget runs out the range is heap-sorted.
const size_t kInsertionSortLimit = 31;
const size_t kNinetherLimit = 65;

template <typename Less>
void InsertionSort(RenderSortItem* first, RenderSortItem* last, const Less& less)
{
    for (RenderSortItem* i = first + 1; i < last; ++i)
    {
        RenderSortItem value = *i;
        RenderSortItem* j = i;
        while (j > first && less(value, j[-1]))
        {
            *j = j[-1];
            --j;
        }
        *j = value;
    }
}

template <typename Less>
RenderSortItem* MedianOfThree(RenderSortItem* a, RenderSortItem* b, RenderSortItem* c, const Less& less)
{
    if (less(*a, *b))
    {
        if (less(*b, *c))
            return b;
        return less(*a, *c) ? c : a;
    }
    if (less(*a, *c))
        return a;
    return less(*b, *c) ? c : b;
}

template <typename Less>
void SiftDown(RenderSortItem* items, size_t root, size_t count, const Less& less)
{
    RenderSortItem value = items[root];
    while (true)
    {
        size_t child = 2 * root + 1;
        if (child >= count)
            break;
        if (child + 1 < count && less(items[child], items[child + 1]))
            ++child;
        if (!less(value, items[child]))
            break;
        items[root] = items[child];
        root = child;
    }
    items[root] = value;
}

template <typename Less>
void HeapSort(RenderSortItem* items, size_t count, const Less& less)
{
    if (count < 2)
        return;
    for (size_t i = count / 2; i-- > 0;)
        SiftDown(items, i, count, less);
    for (size_t end = count - 1; end > 0; --end)
    {
        std::swap(items[0], items[end]);
        SiftDown(items, 0, end, less);
    }
}

// Lists of objects that share their sorting keys (sprites of one layer,
// order and depth, say) arrive in their final order, which the comparators'
// total order makes the only sorted one: one pass finds it.
template <typename Less>
bool IsSorted(const RenderSortItem* items, size_t count, const Less& less)
{
    for (size_t i = 1; i < count; ++i)
    {
        if (less(items[i], items[i - 1]))
            return false;
    }
    return true;
}

template <typename Less>
void IntroSort(RenderSortItem* first, size_t count, const Less& less)
{
    size_t budget = count;
    while (count > kInsertionSortLimit)
    {
        if (budget == 0)
        {
            HeapSort(first, count, less);
            return;
        }
        budget = budget / 2 + budget / 4;

        RenderSortItem* last = first + count - 1;
        RenderSortItem* middle = first + count / 2;
        RenderSortItem* pivot;
        if (count > kNinetherLimit)
        {
            const size_t step = (count - 1) / 8;
            RenderSortItem* low = MedianOfThree(first, first + step, first + 2 * step, less);
            RenderSortItem* mid = MedianOfThree(middle - step, middle, middle + step, less);
            RenderSortItem* high = MedianOfThree(last - 2 * step, last - step, last, less);
            pivot = MedianOfThree(low, mid, high, less);
        }
        else
        {
            pivot = MedianOfThree(first, middle, last, less);
        }

        // Pivot to the end, partition, pivot to its place.
        std::swap(*pivot, *last);
        RenderSortItem* store = first;
        for (RenderSortItem* i = first; i < last; ++i)
        {
            if (less(*i, *last))
            {
                std::swap(*i, *store);
                ++store;
            }
        }
        std::swap(*store, *last);

        // Recurse into the smaller side, loop over the larger one.
        const size_t leftCount = static_cast<size_t>(store - first);
        const size_t rightCount = count - leftCount - 1;
        if (leftCount < rightCount)
        {
            IntroSort(first, leftCount, less);
            first = store + 1;
            count = rightCount;
        }
        else
        {
            IntroSort(store + 1, rightCount, less);
            count = leftCount;
        }
    }
    if (count > 1)
        InsertionSort(first, first + count, less);
}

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
    QUARN_DELETE(job, kMemTempJobAlloc);
}
} // namespace

void SortOpaqueRenderObjects(RenderSortItem* items, size_t count, const RenderSortSource& source,
                             bool depthBucketSort)
{
    const OpaqueLess less{&source, depthBucketSort};
    if (!IsSorted(items, count, less))
        IntroSort(items, count, less);
}

void SortTransparentRenderObjects(RenderSortItem* items, size_t count, const RenderSortSource& source,
                                  bool depthBucketSort)
{
    const TransparentLess less{&source, depthBucketSort};
    if (!IsSorted(items, count, less))
        IntroSort(items, count, less);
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
    ScheduleJob(fence, RunRenderObjectSortJob, job);
    return fence;
}
