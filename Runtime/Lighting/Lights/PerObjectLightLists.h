#pragma once

// Per-object light lists: once per camera, after culling, jobs compute for
// every render node the active lights that reach it, each with an
// importance, sorted by decreasing importance. The forward render loop picks
// per-pixel, per-vertex and spherical-harmonics lights from these lists.
//
// A light is considered for a node when its culling mask holds the node's
// layer, unless the node is lightmapped (or probe-lit under a render path
// other than 0) and the light's bake kind is 1. Directional lights always
// reach a node; a spot light must overlap the node's world box (strictly)
// and its cone frustum must touch the node's local box; a point light's
// sphere must touch the node's world box and then its placed local box.
//
// Importance (the score the per-object forward lights rank by): the light's
// base importance; x 16 for a directional light with shadows; x 1 / (1 +
// (25 / r^2) d^2) for the others (LightAttenuation4: d from the node's
// world-box centre to the light, r the light's range); then the render-mode
// bias (GetRenderModeScoreBias: +1000 for mode 1, -1000 for mode 2).
//
// The jobs read the nodes and the active lights until the fence is synced:
// the caller keeps both alive and unchanged until then.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobTypes.h"

struct ActiveLights;
struct RenderNode;

struct ObjectLightEntry
{
    // Index into ActiveLights::lights.
    uint32_t lightIndex;
    float importance;
};

enum : uint32_t
{
    // In an offset word: a light of the off-screen runs reaches the node.
    kObjectLightsOffscreenBit = 1u << 31,
    kObjectLightsOffsetMask = ~kObjectLightsOffscreenBit,
};

struct PerObjectLightLists
{
    PerObjectLightLists();

    // The lists of all nodes back to back.
    dynamic_array<ObjectLightEntry> entries;
    // One word per node plus one: bits 0-30 of word k the first entry of
    // node k, bit 31 kObjectLightsOffscreenBit; the last word the total.
    dynamic_array<uint32_t> offsets;

    uint32_t GetBegin(uint32_t node) const { return offsets[node] & kObjectLightsOffsetMask; }
    uint32_t GetEnd(uint32_t node) const { return offsets[node + 1] & kObjectLightsOffsetMask; }
    bool HasOffscreenLights(uint32_t node) const { return (offsets[node] & kObjectLightsOffscreenBit) != 0; }
};

// Whether a node drawn with a deferred render path (2 or 3) still needs a
// light list: one of its materials renders in a queue above 2500, or its
// shader has no pass for the path's deferred light mode. The material layer
// installs the answer; with none installed every node with materials needs
// a list. Nodes without materials never do.
typedef bool (*DeferredNodeNeedsLightsFunc)(const RenderNode& node, int32_t renderPath);
DeferredNodeNeedsLightsFunc SetDeferredNodeNeedsLights(DeferredNodeNeedsLightsFunc func);
DeferredNodeNeedsLightsFunc GetDeferredNodeNeedsLights();

// The probe data the lists are computed against: the scene's light-probe
// asset has tetrahedra / has probe positions.
struct ObjectLightProbeState
{
    bool hasTetrahedra;
    bool hasPositions;
};
// From the lightmap settings' light-probe asset (both false without one).
ObjectLightProbeState GetObjectLightProbeState();

// Schedules the jobs filling 'out' (emptied first) into 'fence'; nothing
// with no nodes or no active lights (out stays empty, the fence untouched).
// Render path 0 vertex lit, 1 forward, 2 and 3 deferred. With oneThread the
// same work runs on the calling thread as one range (for comparisons).
void ComputePerObjectLights(int32_t renderPath, const RenderNode* nodes, uint32_t nodeCount,
                            const ActiveLights& lights, const ObjectLightProbeState& probes,
                            PerObjectLightLists& out, JobFence& fence, bool oneThread = false);
