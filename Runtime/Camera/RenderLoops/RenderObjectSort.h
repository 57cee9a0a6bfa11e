#pragma once

// Render object lists and their sorting.
//
// A camera render turns its visible render nodes into two flat lists of
// RenderObjectEntry records (opaque and transparent). Before a list is drawn
// every entry becomes one RenderSortItem per pass to draw, and the items are
// sorted: opaque lists for state changes first, then near to far; transparent
// lists far to near first. Entries and nodes are reached by index, so the
// sort only moves the 16-byte items.
//
// Both comparators end on the entry index, and the items of one entry differ
// in pass index, so they are strict total orders: the sorted order does not
// depend on the sort algorithm.
//
// Threads: a sort job reads the entries and the nodes and writes only its
// item array; nothing else may touch these until its fence is done.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Jobs/JobTypes.h"

class Shader;
struct RenderNode;
namespace Tintwork
{
class Pass;
}

// One drawable: one material slot of one visible render node.
struct RenderObjectEntry
{
    // The replacement shader when the camera renders with one, else the
    // slot material's shader.
    Shader* shader;
    int32_t materialInstanceID;
    // Index of the render node in the context's node array.
    uint32_t nodeIndex;
    // The queue the entry was classified by.
    int16_t renderQueue;
    uint16_t subsetIndex;
    // 0xFFFF: none chosen yet (the forward loop chooses and writes it back).
    uint16_t subShaderIndex;
    uint16_t materialSlot;
    // Sort distance: negative for objects in front of the camera, larger is
    // nearer.
    float distanceKey;
    // Distance of the node's centre along the viewing direction.
    float viewDepthKey;
    // Low 16 bits of the mesh ID in the high half, subsetIndex in the low.
    uint32_t meshSubsetKey;
};

enum { kNoSubShaderChosen = 0xFFFF };

// passFlags of a RenderSortItem.
enum RenderSortPassFlags : uint32_t
{
    kSortPassIndexMask = 0xFFu,
    kSortLightModeShift = 8,
    kSortLightModeMask = 0xFFu << kSortLightModeShift,
    // The first pass drawn for the entry.
    kSortFirstPass = 1u << 24,
    // The entry draws more than one pass (set on each of its items).
    kSortMultiPass = 1u << 25,
    // A grab pass that captures the current target before drawing.
    kSortGrabPass = 1u << 26,
};

// Light modes the forward loop makes items of.
enum RenderSortLightMode : uint32_t
{
    kSortLightModeAlways = 0,
    kSortLightModeVertex = 1,
    kSortLightModeVertexLM = 2,
    kSortLightModeVertexLMRGBM = 3,
    kSortLightModeForwardBase = 4,
    kSortLightModeForwardAdd = 5,
};

struct RenderSortItem
{
    const Tintwork::Pass* pass;
    int32_t entryIndex;
    uint32_t passFlags;
};
static_assert(sizeof(RenderSortItem) == 16, "sort items are swapped as 16-byte values");

inline uint32_t MakeSortPassFlags(uint32_t passIndex, uint32_t lightMode, uint32_t extraBits)
{
    return (passIndex & kSortPassIndexMask) | ((lightMode << kSortLightModeShift) & kSortLightModeMask) | extraBits;
}

// What the comparators read besides the items: the entry list the items'
// entryIndex refers to and the render nodes the entries' nodeIndex refers
// to. Both must outlive any sort job scheduled over them.
struct RenderSortSource
{
    const RenderObjectEntry* entries;
    const RenderNode* nodes;
};

// The top 8 bits of the bit pattern of distanceKey, as an unsigned number:
// with the keys of the entry lists a smaller bucket is a nearer object.
uint32_t GetDepthBucket(float distanceKey);

// Whether sorting buckets opaque items by depth. Opaque sort mode 1 turns it
// on, 2 off; 0 (default) turns it on unless the device reports that it
// prefers no depth bucketing (the OpenGL ES back end sets that flag).
bool ShouldUseDepthBucketSort(int opaqueSortMode, bool deviceSkipsDepthBuckets);

// True when a is drawn before b.
bool CompareOpaqueItems(const RenderSortItem& a, const RenderSortItem& b, const RenderSortSource& source,
                        bool depthBucketSort);
bool CompareTransparentItems(const RenderSortItem& a, const RenderSortItem& b, const RenderSortSource& source,
                             bool depthBucketSort);

// Sort the items in place with the matching comparator.
void SortOpaqueRenderObjects(RenderSortItem* items, size_t count, const RenderSortSource& source,
                             bool depthBucketSort);
void SortTransparentRenderObjects(RenderSortItem* items, size_t count, const RenderSortSource& source,
                                  bool depthBucketSort);

// Schedules one job that sorts items[0 .. count) with the opaque or the
// transparent comparator and returns its fence (scheduled even for an empty
// list). The job record comes from the job-temporary label and is freed by
// the job. The caller waits on the fence before reading the items.
JobFence ScheduleRenderObjectSort(RenderSortItem* items, size_t count, const RenderSortSource& source, bool opaque,
                                  bool depthBucketSort);
