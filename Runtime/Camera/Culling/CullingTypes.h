#pragma once

// The small records that camera culling, the scene-culling jobs, the render
// node queue and light or shadow-caster culling pass between them: the five
// renderer node lists a camera culls, the visible index list each list
// produces, and the LOD data a culling camera carries (one entry per LOD
// group manager). Plain data; kept apart so that headers which only pass
// these around stay light.

#include <cstddef>
#include <cstdint>

struct AABB;
struct RendererSceneNode;

// The five node lists of one culling, in this order.
enum CullingListIndex
{
    // The renderer scene's static part (covered by occlusion data; empty
    // without it, which is always the case in this system).
    kCullingListStaticRenderers = 0,
    // The renderer scene's remaining (dynamic) nodes.
    kCullingListDynamicRenderers = 1,
    // The intermediate renderers of all cameras.
    kCullingListSceneIntermediateRenderers = 2,
    // The culling camera's own intermediate renderers.
    kCullingListCameraIntermediateRenderers = 3,
    // The terrain module's renderers (no terrain module exists: empty).
    kCullingListTerrainRenderers = 4,
    kCullingListCount = 5,
};

// One node list: world bounds and the parallel scene nodes. A list whose
// count is 0 is skipped everywhere.
struct CullingNodeList
{
    const AABB* bounds;
    const RendererSceneNode* nodes;
    uint64_t count;
};

// The visible nodes of one list, as indices into that list. The owner
// allocates `indices` with room for the whole list.
struct VisibleIndexList
{
    int32_t* indices;
    uint32_t count;
};

// What one LOD group manager holds for one culling camera: per LOD group
// the state (bit i set: level i is shown; two adjacent bits: a cross-fade
// between them; bit n of a group of n levels: an animated fade to nothing)
// and the fade value. States are 16 bits wide so that the "nothing" bit of
// a group of 8 levels (1 << 8) fits. Entry 0 of both arrays is the unused
// group 0. A manager that does not exist gives an all-zero entry.
struct LODDataEntry
{
    const uint16_t* states;
    const float* fades;
    uint32_t count;
};

// The LOD data of one culling: one entry per LOD group manager, indexed by
// a scene node's lodSetIndex.
struct LODDataArray
{
    const LODDataEntry* entries;
    uint32_t count;
};

// The LOD test of the scene culling: a node passes when its lodMask is 0 or
// shares a bit with its group's state for this camera. A node whose manager
// or group lies outside the data passes.
bool IsNodeLODVisible(const LODDataArray& lodData, const RendererSceneNode& node);
