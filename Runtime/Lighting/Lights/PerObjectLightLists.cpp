/*
 * Builds for each render node the list of lights that reach it, most important first, stored as
 * one flat entry array and an array of start offsets. ComputePerObjectLights marks the nodes that
 * need lists, splits the nodes into ranges and runs PerObjectLightsJobFunc on each. A job writes
 * to its own entry array, with offsets relative to it; CombinePerObjectLights then joins the
 * arrays in range order, rebases the offsets and frees the job. The nodes, lights and output are
 * held by pointer, so the caller must keep them in place until the fence is done.
 */
#include "Runtime/Lighting/Lights/PerObjectLightLists.h"
#include "Runtime/Lighting/Lights/PerObjectLights.h"

#include <algorithm>

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Core/Geometry/BoundsUtility.h"
#include "Runtime/Core/Geometry/CullingGeometry.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/Lights/LightCulling.h"
#include "Runtime/Lighting/Lights/SharedLightData.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"

namespace
{
const int kPairsPerJob = 500;
// A hint for the first allocation and no limit: a node may get more entries, and the array then
// grows.
const int kReservedEntriesPerNode = 5;
// Lightmap indices at or above this mean "no lightmap".
const uint32_t kNoLightmapIndex = 0xFFFE;

// Consulted while nodes are marked, before the jobs start; the jobs themselves do not read it.
DeferredNodeNeedsLightsFunc s_DeferredNodeNeedsLights = nullptr;

// One computation: inputs, the nodes that need lists, and per job its
// entries and its slice of the per-node offsets.
struct PerObjectLightsJob
{
    int32_t renderPath;
    ObjectLightProbeState probes;
    uint32_t nodeCount;
    const RenderNode* nodes;
    const ActiveLights* lights;
    PerObjectLightLists* out;
    // Filled before the jobs start and only read by them, so ranges may share a word.
    uint32_t* marked;  // one bit per node
    JobRange ranges[kMaxJobRanges];
    int rangeCount;
    // One array per range lets the jobs append without a lock.
    dynamic_array<ObjectLightEntry> jobEntries[kMaxJobRanges];
    // Each job writes the words of its own nodes. A word holds the start within that job's entry
    // array, plus the off-screen flag bit.
    uint32_t* offsets;  // one word per node
};

bool IsMarked(const PerObjectLightsJob& job, uint32_t node)
{
    // Node 70 is bit 6 of word 2: 70 / 32 = 2, remainder 6.
    return (job.marked[node >> 5] & (1u << (node & 31))) != 0;
}

// Where this is true, the job leaves lights with bakeKind 1 out of the node's list.
bool IsLightmapBound(const PerObjectLightsJob& job, const RenderNode& node)
{
    const RendererData& data = node.rendererData;
    if (data.lightmapIndex < kNoLightmapIndex)
        return true;
    // On render path 0 just a valid lightmap index counts; being lit by probes counts on the other
    // paths.
    if (job.renderPath == 0)
        return false;
    // Probe-lit: no lightmap of either kind and probes to sample.
    return data.dynamicLightmapIndex >= kNoLightmapIndex && data.GetLightProbeUsage() != kLightProbeUsageOff &&
           job.probes.hasTetrahedra;
}

// Rejects with the two world boxes first, which is cheap, and builds the frustum only for pairs
// that pass.
bool SpotReachesNode(const ActiveLight& light, const RenderNode& node)
{
    const RendererData& data = node.rendererData;
    if (!AABBsOverlapStrict(light.bounds, data.worldAABB))
        return false;
    const SharedLightData& spot = *light.lightData;
    const float range = spot.m_Range;
    Matrix4x4f projection;
    // The near plane grows with the range but stays at 0.0001 or more: a range of 50 gives 0.0005,
    // while a range of 2 would give 0.00002 and is raised.
    projection.SetPerspectiveCotan(spot.m_CotanHalfSpotAngle, std::max(range * 0.00001f, 0.0001f), range);
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    // Leads from the node's local space to the spot's clip space, so the extracted planes are in
    // local space and can be tested against localAABB directly. A rotated node is thus tested with
    // its own box, not with the larger world box around it.
    const Matrix4x4f frustum = projection * flip * spot.m_WorldToLocalMatrix * data.worldMatrix;
    Plane planes[kPlaneFrustumCount];
    ExtractFrustumPlanes(frustum, planes);
    return IntersectAABBFrustum(data.localAABB, planes);
}

bool PointReachesNode(const ActiveLight& light, const RenderNode& node)
{
    const RendererData& data = node.rendererData;
    const Vector4f& s = light.positionAndRange;
    const Vector3f centre(s.x, s.y, s.z);
    // The negated comparison also rejects a NaN distance, and a box that just touches the sphere
    // does not count.
    if (!(SqrDistancePointAABB(centre, data.worldAABB) < s.w * s.w))
        return false;
    const float sphere[4] = {s.x, s.y, s.z, s.w};
    return IntersectTransformedAABBSphere(data.localAABB, data.worldMatrix, data.transformType, sphere);
}

// Scores the light for this node and appends it. The index refers to the active light array, so
// the entries are valid only together with that array.
void AddLight(dynamic_array<ObjectLightEntry>& entries, const ActiveLight& light, uint32_t index,
              const RenderNode& node)
{
    float importance = light.importance;
    if (light.lightType == kLightDirectional)
    {
        // A directional light has no distance falloff; one with shadows is weighted 16 times so
        // that it ranks ahead of an equal one without.
        if (light.lightData->m_Shadows.m_Type != 0)
            importance *= 16.0f;
    }
    else
    {
        const Vector4f& s = light.positionAndRange;
        // Measured to the centre of the node's box, not to its nearest point, so a large node can
        // be reached and still score low.
        const float d2 = SqrMagnitude(node.rendererData.worldAABB.m_Center - Vector3f(s.x, s.y, s.z));
        importance *= LightScoreAttenuation(d2, s.w * s.w);
    }
    // Added after the scaling, so that distance does not weaken the render mode's effect.
    importance += GetRenderModeScoreBias(light.renderMode);
    entries.push_back(ObjectLightEntry{index, importance});
}

void PerObjectLightsJobFunc(void* userData, unsigned rangeIndex)
{
    PerObjectLightsJob& job = *static_cast<PerObjectLightsJob*>(userData);
    const JobRange& range = job.ranges[rangeIndex];
    dynamic_array<ObjectLightEntry>& entries = job.jobEntries[rangeIndex];
    const ActiveLights& active = *job.lights;
    const ActiveLight* lights = active.lights.data();
    // The active lights lie in five consecutive groups: directional, visible spot, visible point,
    // off-screen spot, off-screen point. These sums are the group ends: counts of 1, 2, 3, 1 and 1
    // give 1, 3, 6, 7 and 8. The type tests below depend on this order.
    const uint32_t directionalEnd = static_cast<uint32_t>(active.directionalCount);
    const uint32_t spotEnd = directionalEnd + active.visibleSpotCount;
    const uint32_t pointEnd = spotEnd + active.visiblePointCount;
    const uint32_t offscreenSpotEnd = pointEnd + active.offscreenSpotCount;
    const uint32_t offscreenPointEnd = offscreenSpotEnd + active.offscreenPointCount;

    for (int n = range.startIndex; n < range.startIndex + range.count; ++n)
    {
        const uint32_t nodeIndex = static_cast<uint32_t>(n);
        const size_t first = entries.size();
        // Written before the mark is tested, so a skipped node also has a valid start. The next
        // node starts at the same place, which makes its list empty.
        job.offsets[nodeIndex] = static_cast<uint32_t>(first);
        if (!IsMarked(job, nodeIndex))
            continue;
        const RenderNode& node = job.nodes[nodeIndex];
        const uint32_t layerBit = 1u << (node.layer & 31u);
        const bool lightmapBound = IsLightmapBound(job, node);
        auto considered = [&](const ActiveLight& light) {
            return (light.cullingMask & layerBit) != 0 && !(lightmapBound && light.bakeKind == 1);
        };

        for (uint32_t i = 0; i < directionalEnd; ++i)
        {
            if (considered(lights[i]))
                AddLight(entries, lights[i], i, node);
        }
        size_t beforeOffscreen = 0;
        for (uint32_t i = directionalEnd; i < offscreenPointEnd; ++i)
        {
            // Stands before the filter, because the count is needed even when the first off-screen
            // light is not considered.
            if (i == pointEnd)
                beforeOffscreen = entries.size();
            const ActiveLight& light = lights[i];
            if (!considered(light))
                continue;
            const bool spot = i < spotEnd || (i >= pointEnd && i < offscreenSpotEnd);
            if (spot ? SpotReachesNode(light, node) : PointReachesNode(light, node))
                AddLight(entries, light, i, node);
        }
        // Without off-screen lights the loop ends before it reaches pointEnd, so the count is
        // taken here.
        if (offscreenPointEnd == pointEnd)
            beforeOffscreen = entries.size();
        if (entries.size() > first)
        {
            // Sorts this node's entries alone; those of earlier nodes lie before first. The sort
            // is not stable, so lights of equal importance may come out in either order.
            std::sort(entries.begin() + first, entries.end(),
                      [](const ObjectLightEntry& a, const ObjectLightEntry& b) { return a.importance > b.importance; });
        }
        // Compares counts and not entries, because the sort has mixed visible and off-screen
        // lights.
        if (entries.size() > beforeOffscreen && pointEnd < offscreenPointEnd)
            job.offsets[nodeIndex] |= kObjectLightsOffscreenBit;
    }
}

// Runs once, after the last range is done, and is the sole writer of the output arrays at that
// point.
void CombinePerObjectLights(void* userData)
{
    PerObjectLightsJob* job = static_cast<PerObjectLightsJob*>(userData);
    PerObjectLightLists& out = *job->out;
    size_t total = 0;
    for (int r = 0; r < job->rangeCount; ++r)
        total += job->jobEntries[r].size();
    out.entries.reserve(total);
    out.offsets.resize_uninitialized(job->nodeCount + 1);
    for (int r = 0; r < job->rangeCount; ++r)
    {
        const JobRange& range = job->ranges[r];
        const uint32_t base = static_cast<uint32_t>(out.entries.size());
        for (int n = range.startIndex; n < range.startIndex + range.count; ++n)
        {
            const uint32_t word = job->offsets[n];
            // The flag is masked off before the addition and put back after it. If the earlier
            // ranges hold 12 entries, a local start of 3 becomes 15.
            out.offsets[n] = (word & kObjectLightsOffscreenBit) | ((word & kObjectLightsOffsetMask) + base);
        }
        const dynamic_array<ObjectLightEntry>& entries = job->jobEntries[r];
        for (const ObjectLightEntry& entry : entries)
            out.entries.push_back(entry);
    }
    // The closing offset gives the last node an end: list n runs from offsets[n] to offsets[n +
    // 1], both read without the flag bit.
    out.offsets[job->nodeCount] = static_cast<uint32_t>(out.entries.size());

    // Both arrays are reached through the job, so they are freed before it. Nothing may use the
    // job afterwards.
    QUARN_FREE(kMemTempJobAlloc, job->marked);
    QUARN_FREE(kMemTempJobAlloc, job->offsets);
    QUARN_DELETE(job, kMemTempJobAlloc);
}

// Outside render paths 2 and 3 each node gets a list. On those two a node needs a material, and
// the installed function, if there is one, decides.
bool NodeNeedsLights(const RenderNode& node, int32_t renderPath)
{
    if (renderPath != 2 && renderPath != 3)
        return true;
    if (node.materialCount <= 0)
        return false;
    return s_DeferredNodeNeedsLights == nullptr || s_DeferredNodeNeedsLights(node, renderPath);
}
}  // namespace

PerObjectLightLists::PerObjectLightLists() : entries(kMemTempJobAlloc), offsets(kMemTempJobAlloc)
{
}

// Returns the former function so that a caller can put it back later.
DeferredNodeNeedsLightsFunc SetDeferredNodeNeedsLights(DeferredNodeNeedsLightsFunc func)
{
    DeferredNodeNeedsLightsFunc previous = s_DeferredNodeNeedsLights;
    s_DeferredNodeNeedsLights = func;
    return previous;
}

DeferredNodeNeedsLightsFunc GetDeferredNodeNeedsLights()
{
    return s_DeferredNodeNeedsLights;
}

ObjectLightProbeState GetObjectLightProbeState()
{
    ObjectLightProbeState state{false, false};
    if (const LightmapSettings* settings = GetLightmapSettingsIfLoaded())
    {
        state.hasTetrahedra = settings->HasLightProbeTetrahedra();
        state.hasPositions = settings->HasLightProbes();
    }
    return state;
}

void ComputePerObjectLights(int32_t renderPath, const RenderNode* nodes, uint32_t nodeCount,
                            const ActiveLights& lights, const ObjectLightProbeState& probes,
                            PerObjectLightLists& out, JobFence& fence, bool oneThread)
{
    out.entries.clear();
    out.offsets.clear();
    const uint32_t lightCount = static_cast<uint32_t>(lights.lights.size());
    // With no nodes or no lights the offsets stay empty, without even the closing one, and the
    // fence is not touched. A reader must check for this before indexing.
    if (nodeCount == 0 || lightCount == 0)
        return;

    PerObjectLightsJob* job = QUARN_NEW(PerObjectLightsJob, kMemTempJobAlloc)();
    job->renderPath = renderPath;
    job->probes = probes;
    job->nodeCount = nodeCount;
    job->nodes = nodes;
    job->lights = &lights;
    job->out = &out;

    const uint64_t pairs = static_cast<uint64_t>(nodeCount) * lightCount;
    // Rounded up, so it is at least 1 and the next line cannot divide by zero. 10,000 nodes and 32
    // lights make 320,000 pairs and 640 jobs, hence at least 15 nodes per job.
    const uint64_t jobs = (pairs + kPairsPerJob - 1) / kPairsPerJob;
    // With many lights and few nodes the quotient is 0, for example 3 nodes over 12 jobs, and is
    // raised to 1.
    const int minimumPerJob = std::max<int>(static_cast<int>(nodeCount / jobs), 1);
    job->rangeCount = oneThread ? SplitIntoJobRanges(job->ranges, static_cast<int>(nodeCount),
                                                     static_cast<int>(nodeCount), 1)
                                : SplitIntoJobRanges(job->ranges, static_cast<int>(nodeCount), minimumPerJob);

    const uint32_t words = (nodeCount + 31) / 32;
    job->marked = static_cast<uint32_t*>(QUARN_MALLOC(kMemTempJobAlloc, words * sizeof(uint32_t)));
    // The memory comes uninitialised and the marking below only sets bits, so it must be cleared
    // first.
    std::fill(job->marked, job->marked + words, 0u);
    for (uint32_t n = 0; n < nodeCount; ++n)
    {
        if (NodeNeedsLights(nodes[n], renderPath))
            job->marked[n >> 5] |= 1u << (n & 31);
    }
    // Needs no clearing: the jobs write a word for each node, marked or not.
    job->offsets = static_cast<uint32_t*>(QUARN_MALLOC(kMemTempJobAlloc, nodeCount * sizeof(uint32_t)));
    for (int r = 0; r < job->rangeCount; ++r)
    {
        job->jobEntries[r].set_memory_label(kMemTempJobAlloc);
        job->jobEntries[r].reserve(static_cast<size_t>(job->ranges[r].count) * kReservedEntriesPerNode);
    }
    // The same two functions run in the same order on the calling thread. The lists are complete
    // on return, and the fence is left as it was.
    if (oneThread)
    {
        for (int r = 0; r < job->rangeCount; ++r)
            PerObjectLightsJobFunc(job, static_cast<unsigned>(r));
        CombinePerObjectLights(job);
        return;
    }
    // From here on the combine step owns the job and frees it, so it must not be touched after
    // this call.
    ScheduleJobForEach(fence, &PerObjectLightsJobFunc, job, job->rangeCount, &CombinePerObjectLights);
}
