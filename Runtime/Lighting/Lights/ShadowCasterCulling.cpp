/*
 * Builds, for each active light that casts shadows, the lists of scene nodes that may cast into
 * the camera's view. CullShadowCasters checks the settings and has one record per light allocated,
 * its cull planes set up and its node lists split into ranges for parallel jobs. Each job writes
 * surviving node indices into its own part of the record's index buffers, and a combine step then
 * packs those parts together. A record's lists can be read only after its fence has been waited
 * on. Records live in the camera's culling results until they are released, which the next cull
 * does first.
 */
#include "Runtime/Lighting/Lights/ShadowCasterCulling.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Culling/CameraCullingResults.h"
#include "Runtime/Camera/Culling/CameraRenderData.h"
#include "Runtime/Camera/Culling/RendererScene.h"
#include "Runtime/Camera/Culling/SceneCulling.h"
#include "Runtime/Camera/Culling/ShadowCulling.h"
#include "Runtime/Core/Geometry/BoundsUtility.h"
#include "Runtime/Core/Geometry/CullingGeometry.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Lighting/Lights/LightCulling.h"
#include "Runtime/Lighting/Lights/SharedLightData.h"
#include "Runtime/Player/Services/BuildSettings.h"
#include "Runtime/Player/Services/QualitySettings.h"

namespace
{
// The one instance handed to the culling services. The methods here keep their results in the
// CameraCullingResults they are given, not in this object.
ShadowCasterCulling s_ShadowCasterCulling;

// One slice of a node list. The same start addresses both the input nodes and the output slots, so
// jobs on different slices write to separate memory and need no lock.
struct CasterRange
{
    uint64_t start;
    // After the job: the number of indices that survived.
    uint64_t count;
};

// Work for one non-empty node list: the nodes, the record list that receives the indices, and the
// slices it was split into.
struct CasterListJob
{
    CullingNodeList list;
    VisibleIndexList* destination;
    int rangeCount;
    CasterRange ranges[kMaxJobRanges];
};

// Everything the jobs of one light share. It is allocated when the jobs are scheduled and
// destroyed by CombineCasterRanges. The record, scene and camera are held by pointer, so they must
// outlive the record's fence.
struct CasterCullingJobData
{
    const ShadowCasterCullRecord* record;
    const SceneCullingParameters* scene;
    const CameraRenderData* camera;
    int32_t lightType;
    uint32_t mask;
    bool excludeBaked;
    // Centre in the first three elements, range in the fourth.
    float sphere[4];
    // Spot lights: the light's projection x view.
    Matrix4x4f spotMatrix;
    Plane spotPlanes[6];
    // Planes are stored in groups of four, and adding 3 rounds up: a limit of 10 planes would need
    // (10 + 3) / 4 = 3 groups.
    OptimizedPlaneGroup planes[(kMaxCullingPlanes + 3) / 4];
    int paddedPlaneCount;
    CasterListJob lists[kCullingListCount];
    int listCount;
    // Together with jobRange, turns a flat job index into a list and a slice. With two lists of 3
    // and 2 slices, jobList is 0,0,0,1,1 and jobRange is 0,1,2,0,1, so job 3 handles slice 0 of
    // list 1. Both tables are sized for every list using every slice.
    uint8_t jobList[static_cast<int>(kCullingListCount) * static_cast<int>(kMaxJobRanges)];
    uint8_t jobRange[static_cast<int>(kCullingListCount) * static_cast<int>(kMaxJobRanges)];
    int jobCount;
};

// Tests the renderer's local box against the spot cone's frustum brought into object space. For a
// rotated object this is tighter than the world box, which grows to stay axis-aligned.
bool PassesSpotLocalBounds(const CasterCullingJobData& data, const BaseRenderer& renderer)
{
    const RendererData& rendererData = renderer.GetRendererData();
    const Matrix4x4f local = data.spotMatrix * rendererData.worldMatrix;
    Plane planes[6];
    ExtractFrustumPlanes(local, planes);
    return IntersectAABBFrustum(rendererData.localAABB, planes);
}

// Culls one slice. The tests run in sequence and the first failure drops the node, so a survivor
// has passed all those that apply to the light's type.
void CasterCullingJob(void* userData, unsigned index)
{
    CasterCullingJobData& data = *static_cast<CasterCullingJobData*>(userData);
    CasterListJob& listJob = data.lists[data.jobList[index]];
    CasterRange& range = listJob.ranges[data.jobRange[index]];
    const CullingParameters& parameters = data.record->parameters;
    const RendererSceneNode* nodes = listJob.list.nodes;
    const AABB* bounds = listJob.list.bounds;

    // Survivors are packed from the slice's first slot. With start 100 and count 50, survivors 102
    // and 140 land in slots 100 and 101 and the count becomes 2. Writes cannot leave the slice, as
    // there are never more survivors than nodes.
    VisibleIndexList local{listJob.destination->indices + range.start, 0};
    const uint64_t end = range.start + range.count;
    for (uint64_t n = range.start; n < end; ++n)
    {
        const RendererSceneNode& node = nodes[n];
        if (!IntersectAABBOptimizedPlanes(bounds[n], data.planes, data.paddedPlaneCount))
            continue;
        if (!PassesSceneNodeTests(parameters, data.scene->lodData, node))
            continue;
        if (!PassesShadowCasterTest(node, bounds[n], data.mask, data.excludeBaked, *data.camera))
            continue;
        if (data.lightType == kLightPoint && !SphereIntersectsAABB(bounds[n], data.sphere))
            continue;
        // The world box is tested first, so the matrix product and plane extraction for the local
        // box are paid only by nodes that pass it.
        if (data.lightType == kLightSpot &&
            (!IntersectAABBFrustum(bounds[n], data.spotPlanes) || !PassesSpotLocalBounds(data, *node.renderer)))
            continue;
        // The stored index is relative to the whole list, not to the slice, so it stays valid once
        // the slices are packed together.
        local.indices[local.count++] = static_cast<int32_t>(n);
    }
    // The callback runs inside the job, once per slice, so it can be called from several threads
    // at once and sees only that slice's survivors, possibly none.
    if (data.lightType == kLightDirectional && parameters.customCull != nullptr)
        parameters.customCull(nodes, bounds, local, parameters.customCullUserData);
    range.count = local.count;
}

// Closes the gaps between slices once all jobs of the light are done. If slices starting at 0 and
// 100 kept 3 and 5 nodes, the list ends up with 8 indices in a row.
void CombineCasterRanges(void* userData)
{
    CasterCullingJobData* data = static_cast<CasterCullingJobData*>(userData);
    for (int l = 0; l < data->listCount; ++l)
    {
        CasterListJob& listJob = data->lists[l];
        listJob.destination->count =
            static_cast<uint32_t>(CompactCulledRanges(listJob.destination->indices, listJob.ranges, listJob.rangeCount));
    }
    // The data was built with placement new in raw memory, so its destructor is called by hand
    // before the memory is freed.
    data->~CasterCullingJobData();
    QUARN_FREE(kMemTempJobAlloc, data);
}

bool ActiveLightHasShadows(const ActiveLight& light)
{
    return light.castsShadows != 0 && light.lightData != nullptr && light.lightData->m_Shadows.m_Type != 0;
}
}  // namespace

bool DeviceSupportsShadows()
{
    const GfxDeviceCaps& caps = GetGraphicsCapabilities();
    return caps.hasRenderTextures && (caps.hasShadowSamplers || caps.hasNativeShadowMaps) &&
           caps.hasCubeRenderTextures && caps.npotRenderTextureSupport > 0;
}

// With checkDistance false, a shadow distance of zero still counts as enabled; callers that need
// shadows to be visible pass true.
bool AreShadowsEnabled(bool checkDistance)
{
    const BuildSettings* build = GetBuildSettingsPtr();
    if (build == nullptr || !build->hasShadows || !DeviceSupportsShadows())
        return false;
    const QualitySettings* quality = GetQualitySettingsPtr();
    if (quality == nullptr)
        return false;
    const QualitySetting& level = quality->GetCurrent();
    if (level.shadows == 0)
        return false;
    if (checkDistance)
        return level.shadowDistance > 0.0f;
    return true;
}

// Needs a quality level above 1, whereas AreShadowsEnabled accepts any level other than 0.
bool AreSoftShadowsEnabled(bool hasShadows, bool hasSoftShadows, int32_t qualityShadows, float shadowDistance)
{
    return hasShadows && hasSoftShadows && qualityShadows > 1 && !GetGraphicsCapabilities().disablesSoftShadows &&
           shadowDistance > 0.0f;
}

// Starts from a copy of the camera's parameters, which keeps settings such as the custom cull
// callback, then replaces the planes and view values with those for this light. The light must
// have non-null lightData.
void SetupShadowCasterCullingParameters(const ActiveLight& light, const CameraRenderData& camera,
                                        const CullingParameters& cameraParameters, ShadowCasterCullRecord& record)
{
    record.parameters = cameraParameters;
    const SharedLightData& data = *light.lightData;
    const bool directional = data.m_Type == kLightDirectional;
    // A directional light is described by its direction and any other light by its position; the
    // plane calculation receives the light type along with the vector.
    const Vector3f lightVector = directional ? data.GetForward() : data.GetPosition();
    const uint8_t skip[6] = {0, 0, 0, 0, 0, 0};
    Plane planes[kMaxShadowCasterPlanes];
    const int count =
        CalculateShadowCasterCullPlanes(camera.orthographic, camera.shadowPlanes, camera.clipToWorld, camera.position,
                                        data.m_Type, lightVector, planes, skip, 1.0f, camera.farPlaneScale);
    record.parameters.cullingMatrix = camera.cullingMatrix;
    record.parameters.position = camera.position;
    for (int i = 0; i < count; ++i)
        record.parameters.cullingPlanes[i] = planes[i];
    record.parameters.cullingPlaneCount = count;
    record.parameters.lodParameters.cameraPosition = camera.position;
    record.parameters.lodParameters.fieldOfView = camera.fieldOfView;
    record.parameters.lodParameters.orthographicSize = camera.orthographicSize;
    record.parameters.lodParameters.cameraPixelHeight = static_cast<int32_t>(camera.viewportHeight);
    record.parameters.cullingMask = camera.cullingMask;
    // Negated forward, so it points from the scene back towards the light. Other light types store
    // zero.
    record.lightDirection = directional ? lightVector * -1.0f : Vector3f(0.0f, 0.0f, 0.0f);
    record.occlusionQuery = nullptr;
}

// True for a non-area light with a baked index and lightmapping mode 1, when the scene has
// alwaysSet. Renderers that have a lightmap are then left out of its casters.
bool ExcludesBakedCasters(const SceneCullingParameters& scene, const SharedLightData& light)
{
    return scene.alwaysSet && light.m_Type != kLightArea && light.m_BakedIndex >= 0 && light.m_Lightmapping == 1;
}

bool PassesShadowCasterTest(const RendererSceneNode& node, const AABB& bounds, uint32_t lightMask, bool excludeBaked,
                            const CameraRenderData& camera)
{
    const RendererData& data = node.renderer->GetRendererData();
    if (data.GetCastShadows() == 0)
        return false;
    if (excludeBaked && data.lightmapIndex != kNoLightmap)
        return false;
    // Masking to 0..31 keeps the shift below within the width of a 32-bit value.
    const uint32_t layer = node.layer & 31u;
    if ((lightMask & (1u << layer)) == 0)
        return false;
    // A layer distance of zero means no limit, so the node passes without a distance test.
    const float distance = camera.layerCullDistances[layer];
    if (distance == 0.0f)
        return true;
    // Compares squares to avoid a square root: a distance of 50 accepts centres up to 2500 squared
    // units away. Only the centre of the box counts here, not its size.
    if (camera.layerCullSpherical)
        return SqrMagnitude(bounds.m_Center - camera.position) <= distance * distance;
    // Without spherical culling, the limit is a plane with the normal of shadow plane 5, moved to
    // the layer's distance plus the eye depth. The whole box is tested against it.
    Plane plane;
    plane.normal = camera.shadowPlanes[5].normal;
    plane.distance = distance + camera.eyeDepth;
    return IntersectAABBPlanes(bounds, &plane, 1);
}

// Fills the shared job data and starts the jobs under record.fence. The record's index buffers
// must already be allocated, since jobs write straight into them.
void ScheduleShadowCasterCullingJobs(ShadowCasterCullRecord& record, const ActiveLight& light,
                                     const ActiveLights& lights, const CameraRenderData& camera,
                                     const SceneCullingParameters& scene, const JobFence& dependency,
                                     unsigned workerCount)
{
    int nonEmpty = 0;
    for (int i = 0; i < kCullingListCount; ++i)
        nonEmpty += scene.renderers[i].count != 0 ? 1 : 0;
    // With no nodes there is nothing to start, and the record keeps the zero counts set by the
    // caller.
    if (nonEmpty == 0)
        return;

    const SharedLightData& lightData = *light.lightData;
    CasterCullingJobData* data =
        new (QUARN_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(CasterCullingJobData), 16)) CasterCullingJobData();
    data->record = &record;
    data->scene = &scene;
    data->camera = &camera;
    data->lightType = lightData.m_Type;
    // A directional light's casters must be on a layer that both the light and the camera include.
    // Other lights use their own mask alone, so they can take casters from layers the camera does
    // not draw.
    data->mask = lightData.m_Type == kLightDirectional ? (lightData.m_CullingMask & camera.cullingMask)
                                                       : lightData.m_CullingMask;
    data->excludeBaked = ExcludesBakedCasters(scene, lightData);
    const Vector3f position = lightData.GetPosition();
    data->sphere[0] = position.x;
    data->sphere[1] = position.y;
    data->sphere[2] = position.z;
    data->sphere[3] = lightData.GetEffectiveRange();
    // Replaces the sphere from the light data with the one stored for this local light, if there
    // is one. The sign is checked before the cast, because a negative index would turn into a huge
    // unsigned value.
    if (light.lightIndex >= 0 && static_cast<size_t>(light.lightIndex) < lights.localLightSpheres.size() &&
        lightData.m_Type != kLightDirectional)
    {
        const Vector4f& sphere = lights.localLightSpheres[light.lightIndex];
        data->sphere[0] = sphere.x;
        data->sphere[1] = sphere.y;
        data->sphere[2] = sphere.z;
        data->sphere[3] = sphere.w;
    }
    if (lightData.m_Type == kLightSpot)
    {
        Matrix4x4f projection;
        // The near distance is tiny but not zero, since a perspective projection cannot have its
        // near plane at the eye.
        projection.SetPerspectiveCotan(lightData.m_CotanHalfSpotAngle, 1e-4f, lightData.GetEffectiveRange());
        Matrix4x4f flip;
        flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        // Applied from right to left: world to light space, then z negated, then projected.
        // Changing the order would place the cone wrongly.
        data->spotMatrix = projection * flip * lightData.m_WorldToLocalMatrix;
        ExtractFrustumPlanes(data->spotMatrix, data->spotPlanes);
    }
    // Capped so that the grouped planes fit in data->planes.
    const int planeCount = std::min<int>(record.parameters.cullingPlaneCount, kMaxCullingPlanes);
    data->paddedPlaneCount = PrepareOptimizedPlanes(record.parameters.cullingPlanes, planeCount, data->planes);
    data->listCount = 0;
    data->jobCount = 0;
    // Empty lists are skipped, so positions in data->lists are dense while the destination keeps
    // the original index i. If only list 2 has nodes, data->lists[0] writes to record.casters[2].
    for (int i = 0; i < kCullingListCount; ++i)
    {
        const CullingNodeList& list = scene.renderers[i];
        if (list.count == 0)
            continue;
        CasterListJob& listJob = data->lists[data->listCount];
        listJob.list = list;
        listJob.destination = &record.casters[i];
        JobRange ranges[kMaxJobRanges];
        // The split works on int counts, so the list size is capped at the largest int. This also
        // keeps each node index within int32_t.
        const int clamped = list.count > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(list.count);
        listJob.rangeCount = SplitIntoJobRanges(ranges, clamped, kMinNodesPerShadowCasterJob, workerCount);
        for (int r = 0; r < listJob.rangeCount; ++r)
        {
            listJob.ranges[r] =
                CasterRange{static_cast<uint64_t>(ranges[r].startIndex), static_cast<uint64_t>(ranges[r].count)};
            data->jobList[data->jobCount] = static_cast<uint8_t>(data->listCount);
            data->jobRange[data->jobCount] = static_cast<uint8_t>(r);
            ++data->jobCount;
        }
        ++data->listCount;
    }
    // After this point the data belongs to the jobs and must not be touched here, because the
    // combine step may already have freed it.
    if (dependency.IsScheduled())
        ScheduleJobForEachDepends(record.fence, &CasterCullingJob, data, data->jobCount, &CombineCasterRanges,
                                  dependency);
    else
        ScheduleJobForEach(record.fence, &CasterCullingJob, data, data->jobCount, &CombineCasterRanges);
}

// Returns an array of outCount records, or null with outCount 0 when there is nothing to cull. The
// jobs may still be running on return, and the caller must release the array with
// ReleaseShadowCasterCullRecords.
ShadowCasterCullRecord* CullShadowCasterRecords(ActiveLights& lights, const CameraRenderData& camera,
                                                const CullingParameters& cameraParameters,
                                                const SceneCullingParameters& scene, const JobFence& sceneFence,
                                                int32_t qualityShadows, unsigned workerCount, uint32_t& outCount)
{
    outCount = 0;
    if (scene.renderingPath == 0 || qualityShadows == 0)
        return nullptr;
    uint32_t count = 0;
    // Must use the same test as the loop below, as this count sizes the array that the loop fills.
    for (const ActiveLight& light : lights.lights)
        count += ActiveLightHasShadows(light) ? 1u : 0u;
    if (count == 0)
        return nullptr;

    ShadowCasterCullRecord* records = static_cast<ShadowCasterCullRecord*>(
        QUARN_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ShadowCasterCullRecord) * count, 16));
    uint32_t next = 0;
    // Directional lights first, then the local ones (the active lights
    // already hold them in that order).
    for (int pass = 0; pass < 2; ++pass)
    {
        for (size_t i = 0; i < lights.lights.size(); ++i)
        {
            ActiveLight& light = lights.lights[i];
            if (!ActiveLightHasShadows(light) || (light.lightData->m_Type == kLightDirectional) != (pass == 0))
                continue;
            // The array is raw memory, so each record is constructed in place and later destroyed
            // explicitly on release.
            ShadowCasterCullRecord& record = *new (&records[next]) ShadowCasterCullRecord();
            record.activeLightIndex = static_cast<int32_t>(i);
            // Links the light to its record, while activeLightIndex links back. The two differ
            // whenever a light without shadows comes earlier in the array.
            light.shadowCasterIndex = static_cast<int32_t>(next);
            for (int l = 0; l < kCullingListCount; ++l)
            {
                const uint64_t nodes = scene.renderers[l].count;
                record.casters[l].count = 0;
                // Room for each node in the list, since all of them may survive and the jobs write
                // at slice offsets across the full length.
                record.casters[l].indices =
                    nodes != 0 ? static_cast<int32_t*>(
                                     QUARN_MALLOC(kMemTempJobAlloc, static_cast<size_t>(nodes) * sizeof(int32_t)))
                               : nullptr;
            }
            SetupShadowCasterCullingParameters(light, camera, cameraParameters, record);
            ScheduleShadowCasterCullingJobs(record, light, lights, camera, scene,
                                            pass == 0 ? JobFence() : sceneFence, workerCount);
            ++next;
        }
    }
    outCount = count;
    return records;
}

void WaitForShadowCasterCullRecords(ShadowCasterCullRecord* records, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        SyncFence(records[i].fence);
}

// Waits on each record before freeing its buffers, because running jobs still write to them. Null
// records are accepted.
void ReleaseShadowCasterCullRecords(ShadowCasterCullRecord* records, uint32_t count)
{
    if (records == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        SyncFence(records[i].fence);
        for (VisibleIndexList& list : records[i].casters)
        {
            if (list.indices != nullptr)
                QUARN_FREE(kMemTempJobAlloc, list.indices);
            list.indices = nullptr;
            list.count = 0;
        }
        records[i].~ShadowCasterCullRecord();
    }
    QUARN_FREE(kMemTempJobAlloc, records);
}

// Earlier records are released before any check, so an early return leaves the results with no
// records rather than stale ones.
void ShadowCasterCulling::CullShadowCasters(Camera&, CameraCullingResults& results)
{
    ReleaseShadowCasterRecords(results);
    if (results.activeLights == nullptr || results.cameraRenderData == nullptr || !AreShadowsEnabled(true))
        return;
    const QualitySettings* quality = GetQualitySettingsPtr();
    const int32_t shadows = quality != nullptr ? quality->GetCurrent().shadows : 0;
    results.shadowCullRecords = CullShadowCasterRecords(
        *results.activeLights, *results.cameraRenderData, results.cullingParameters, results.sceneCullingParameters,
        results.sceneCullingFence, shadows, GetJobQueueThreadCount(), results.shadowCullRecordCount);
}

void ShadowCasterCulling::WaitForShadowCasterJobs(CameraCullingResults& results)
{
    WaitForShadowCasterCullRecords(results.shadowCullRecords, results.shadowCullRecordCount);
}

void ShadowCasterCulling::ReleaseShadowCasterRecords(CameraCullingResults& results)
{
    ReleaseShadowCasterCullRecords(results.shadowCullRecords, results.shadowCullRecordCount);
    // Clearing the pointer and count makes a second release do nothing and lets a wait loop over
    // zero records.
    results.shadowCullRecords = nullptr;
    results.shadowCullRecordCount = 0;
}

void InstallShadowCasterCulling()
{
    SetShadowCasterCullingServices(&s_ShadowCasterCulling);
}

void UninstallShadowCasterCulling()
{
    // Unregisters only if this instance is still the installed one, so a different service set in
    // the meantime stays in place.
    if (GetShadowCasterCullingServices() == &s_ShadowCasterCulling)
        SetShadowCasterCullingServices(nullptr);
}
