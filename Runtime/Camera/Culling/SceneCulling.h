#pragma once

// The scene-culling jobs of one camera, and the invokers of the per-type
// culling callbacks and the scene-culled callbacks.
//
// Scene culling: every non-empty node list of the SceneCullingParameters is
// split into ranges of at least 256 nodes (at most min(16, 2 x workers + 2)
// ranges; one range without workers); all ranges of all lists run as one job
// group, and its combine step moves each list's surviving indices down in
// range order and sets the list's count. A node survives when its layer is
// in the culling mask, its renderer is set and not marked for removal, it
// passes the LOD test, its bounds pass every culling plane (n.c + d + |n|.e
// >= 0) and the layer distance test, and the custom cull callback (if any)
// keeps it. No occlusion module exists in this system: the occlusion steps
// are never taken.

#include <cstdint>
#include <cstring>

#include "Runtime/Camera/Culling/CullingTypes.h"
#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"

struct CullingParameters;
struct SceneCullingParameters;

enum { kMinNodesPerCullingJob = 256 };

// Schedules the culling of the parameters' five lists into `visible` (each
// list's indices allocated by the caller with room for the whole list)
// under cullingFence, depending on dependency (may be empty). All lists
// empty: no job is scheduled, the fence stays empty and `visible` is not
// touched. The caller syncs the fence before reading `visible`.
void ScheduleSceneCullingJobs(JobFence& cullingFence, const JobFence& dependency,
                              const SceneCullingParameters& parameters, VisibleIndexList visible[kCullingListCount]);
// The same with an explicit worker count for the split (tests, benchmarks).
void ScheduleSceneCullingJobs(JobFence& cullingFence, const JobFence& dependency,
                              const SceneCullingParameters& parameters, VisibleIndexList visible[kCullingListCount],
                              unsigned workerCount);
// The node test: layer in the culling mask, renderer set and not marked for
// removal, LOD visible.
bool PassesSceneNodeTests(const CullingParameters& parameters, const LODDataArray& lodData,
                          const RendererSceneNode& node);
// The layer distance test (spherical: centre within the distance, 0 no
// limit; planar: not wholly beyond the far plane moved to the distance).
bool PassesLayerCullDistance(const CullingParameters& parameters, const RendererSceneNode& node, const AABB& bounds);

// A culling job's combine step: each range's kept indices (written at its
// start) moved down after the ranges before it, in order; the total kept.
template<class Range, class Count>
uint64_t CompactCulledRanges(int32_t* indices, const Range* ranges, Count rangeCount)
{
    uint64_t total = 0;
    for (Count r = 0; r < rangeCount; ++r)
    {
        const Range& range = ranges[r];
        if (range.start != total && range.count != 0)
            std::memmove(indices + total, indices + range.start, static_cast<size_t>(range.count) * sizeof(int32_t));
        total += range.count;
    }
    return total;
}
// The number of ranges a list of that many nodes is split into.
int GetSceneCullingRangeCount(uint64_t nodeCount, unsigned workerCount);

// Calls every entry of a renderer type's culling callback list with the
// renderers, their count, the camera and its world-to-camera matrix.
void InvokeRendererTypeCallbacks(RendererCullCallbackList& list, BaseRenderer* const* renderers, int count,
                                 Camera* camera, const Matrix4x4f& worldToCamera);
// The scene-culled callbacks (the renderer scene's visibility update): the
// visible static and dynamic indices of a culling.
void InvokeSceneCulledCallbacks(const VisibleIndexList visible[kCullingListCount]);
