/*
 * Culls the static and dynamic renderer lists of one camera in parallel jobs and leaves the
 * surviving node indices in the caller's visible lists. The scheduler splits each non-empty list
 * into ranges with one job per range; a job tests its nodes and writes the survivors into its own
 * stretch of the destination array, so the jobs need no lock. A final combine step closes the
 * gaps, sets the counts and frees the shared job data. The visible lists may be read, and the
 * culled callbacks invoked, only after that step has finished.
 */
#include "Runtime/Camera/Culling/SceneCulling.h"

#include <cstring>
#include <new>

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Camera/Culling/RendererScene.h"
#include "Runtime/Core/Geometry/CullingGeometry.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
struct CullingRange
{
    uint64_t start;
    // After the job: the number of indices that survived.
    uint64_t count;
    uint64_t jobCount;
};

struct SceneCullingListJob
{
    uint32_t listIndex;
    CullingNodeList list;
    VisibleIndexList* destination;
    uint64_t rangeCount;
    CullingRange ranges[kMaxJobRanges];
};

// The job data of one camera's scene culling: every non-empty list with its
// ranges; job i is range jobRange[i] of list jobList[i].
struct SceneCullingJobData
{
    // Kept as a pointer, so the caller's parameters must stay alive and unchanged until the jobs
    // have finished; each list's destination must stay alive too.
    const SceneCullingParameters* parameters;
    OptimizedPlaneGroup planes[(kMaxCullingPlanes + 3) / 4];
    int paddedPlaneCount;
    SceneCullingListJob lists[kCullingListCount];
    int listCount;
    uint8_t jobList[static_cast<int>(kCullingListCount) * static_cast<int>(kMaxJobRanges)];
    uint8_t jobRange[static_cast<int>(kCullingListCount) * static_cast<int>(kMaxJobRanges)];
    int jobCount;
};

}  // namespace

bool PassesLayerCullDistance(const CullingParameters& parameters, const RendererSceneNode& node, const AABB& bounds)
{
    const uint32_t layer = node.layer & 31u;
    const float distance = parameters.layerCullDistances[layer];
    if (parameters.layerCullMode == kLayerCullSpherical)
    {
        if (distance == 0.0f)
            return true;
        // Only the centre counts, not the extent, and comparing squares avoids a root: with
        // distance 10, a centre offset by (6, 8, 0) gives 100 <= 100 and passes.
        const Vector3f delta = bounds.m_Center - parameters.position;
        return Dot(delta, delta) <= distance * distance;
    }
    // Planar: the far plane moved to the layer's distance.
    Plane plane = parameters.cullingPlanes[kPlaneFar];
    plane.distance = distance;
    return IntersectAABBPlanes(bounds, &plane, 1);
}

bool PassesSceneNodeTests(const CullingParameters& parameters, const LODDataArray& lodData,
                          const RendererSceneNode& node)
{
    // A node queued for removal stays in the array until the removals are applied, so it has to be
    // skipped here just like a placeholder.
    return (parameters.cullingMask & (1u << (node.layer & 31u))) != 0 && node.renderer != nullptr &&
           !node.pendingRemoval && IsNodeLODVisible(lodData, node);
}

namespace
{

void CullRange(void* userData, unsigned index)
{
    SceneCullingJobData& data = *static_cast<SceneCullingJobData*>(userData);
    SceneCullingListJob& listJob = data.lists[data.jobList[index]];
    CullingRange& range = listJob.ranges[data.jobRange[index]];
    const SceneCullingParameters& scene = *data.parameters;
    const CullingParameters& parameters = *scene.parameters;
    const RendererSceneNode* nodes = listJob.list.nodes;
    const AABB* bounds = listJob.list.bounds;

    // Survivors go to the destination slots from range.start on. The tests keep at most one index
    // per node, so they stay out of the next range's slots, but the destination must have room for
    // the whole list.
    VisibleIndexList local{listJob.destination->indices + range.start, 0};
    const uint64_t end = range.start + range.count;
    for (uint64_t n = range.start; n < end; ++n)
    {
        const RendererSceneNode& node = nodes[n];
        if (!PassesSceneNodeTests(parameters, scene.lodData, node))
            continue;
        if (!IntersectAABBOptimizedPlanes(bounds[n], data.planes, data.paddedPlaneCount))
            continue;
        if (!PassesLayerCullDistance(parameters, node, bounds[n]))
            continue;
        local.indices[local.count++] = static_cast<int32_t>(n);
    }
    // Called once per range, even with no survivors, and possibly on several threads at once. The
    // count is taken afterwards so that a change made to the local list is kept.
    if (parameters.customCull != nullptr)
        parameters.customCull(nodes, bounds, local, parameters.customCullUserData);
    range.count = local.count;
}

void CombineRanges(void* userData)
{
    SceneCullingJobData* data = static_cast<SceneCullingJobData*>(userData);
    for (int l = 0; l < data->listCount; ++l)
    {
        SceneCullingListJob& listJob = data->lists[l];
        // Ranges starting at 0 and 100 with 30 and 20 survivors leave slots 30 to 99 unused;
        // compaction moves the second group down and the count becomes 50.
        listJob.destination->count =
            static_cast<uint32_t>(CompactCulledRanges(listJob.destination->indices, listJob.ranges, listJob.rangeCount));
    }
    // The data was built with placement new, so it is destroyed and freed by hand. No job may use
    // it after this.
    data->~SceneCullingJobData();
    QUARN_FREE(kMemTempJobAlloc, data);
}
}  // namespace

// Uses the scheduler's own clamp and minimum range size, so the result is the number of jobs one
// list of that length gets there with the same worker count.
int GetSceneCullingRangeCount(uint64_t nodeCount, unsigned workerCount)
{
    JobRange ranges[kMaxJobRanges];
    const int clamped = nodeCount > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(nodeCount);
    return SplitIntoJobRanges(ranges, clamped, kMinNodesPerCullingJob, workerCount);
}

void ScheduleSceneCullingJobs(JobFence& cullingFence, const JobFence& dependency,
                              const SceneCullingParameters& parameters, VisibleIndexList visible[kCullingListCount])
{
    ScheduleSceneCullingJobs(cullingFence, dependency, parameters, visible, GetJobQueueThreadCount());
}

void ScheduleSceneCullingJobs(JobFence& cullingFence, const JobFence& dependency,
                              const SceneCullingParameters& parameters, VisibleIndexList visible[kCullingListCount],
                              unsigned workerCount)
{
    int nonEmpty = 0;
    for (int i = 0; i < kCullingListCount; ++i)
        nonEmpty += parameters.renderers[i].count != 0 ? 1 : 0;
    // Nothing is scheduled then: the fence and the visible counts keep what the caller put in
    // them. An empty list beside a filled one keeps its count too.
    if (nonEmpty == 0)
        return;

    SceneCullingJobData* data =
        new (QUARN_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(SceneCullingJobData), 16)) SceneCullingJobData();
    data->parameters = &parameters;
    const CullingParameters& culling = *parameters.parameters;
    int planeCount = culling.cullingPlaneCount;
    if (planeCount > kMaxCullingPlanes)
        planeCount = kMaxCullingPlanes;
    data->paddedPlaneCount = PrepareOptimizedPlanes(culling.cullingPlanes, planeCount, data->planes);
    data->listCount = 0;
    data->jobCount = 0;
    for (int i = 0; i < kCullingListCount; ++i)
    {
        const CullingNodeList& list = parameters.renderers[i];
        if (list.count == 0)
            continue;
        // Filled lists are packed together: when only the dynamic list has nodes it takes slot 0,
        // and listIndex records which list it was.
        SceneCullingListJob& listJob = data->lists[data->listCount];
        listJob.listIndex = static_cast<uint32_t>(i);
        listJob.list = list;
        listJob.destination = &visible[i];
        JobRange ranges[kMaxJobRanges];
        const int clamped = list.count > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(list.count);
        const int rangeCount = SplitIntoJobRanges(ranges, clamped, kMinNodesPerCullingJob, workerCount);
        listJob.rangeCount = static_cast<uint64_t>(rangeCount);
        for (int r = 0; r < rangeCount; ++r)
        {
            listJob.ranges[r] = CullingRange{static_cast<uint64_t>(ranges[r].startIndex),
                                             static_cast<uint64_t>(ranges[r].count),
                                             static_cast<uint64_t>(rangeCount)};
            // Flattens list and range into one job number: with 3 ranges in slot 0 and 2 in slot
            // 1, job 3 is range 0 of slot 1.
            data->jobList[data->jobCount] = static_cast<uint8_t>(data->listCount);
            data->jobRange[data->jobCount] = static_cast<uint8_t>(r);
            ++data->jobCount;
        }
        ++data->listCount;
    }
    if (dependency.IsScheduled())
        ScheduleJobForEachDepends(cullingFence, &CullRange, data, data->jobCount, &CombineRanges, dependency);
    else
        ScheduleJobForEach(cullingFence, &CullRange, data, data->jobCount, &CombineRanges);
}

void InvokeRendererTypeCallbacks(RendererCullCallbackList& list, BaseRenderer* const* renderers, int count,
                                 Camera* camera, const Matrix4x4f& worldToCamera)
{
    list.Invoke(renderers, count, camera, worldToCamera);
}

// Each call counts as a sighting of the listed renderers, which decides their visibility messages.
void InvokeSceneCulledCallbacks(const VisibleIndexList visible[kCullingListCount])
{
    const VisibleIndexList& staticList = visible[kCullingListStaticRenderers];
    const VisibleIndexList& dynamicList = visible[kCullingListDynamicRenderers];
    GetCullingResultsCallbacks().Invoke(staticList.indices, static_cast<int>(staticList.count), dynamicList.indices,
                                        static_cast<int>(dynamicList.count));
}
