/*
 * Works out what one camera sees and leaves it in a CameraCullingResults. Cull and CullOnDemand
 * each build a request and pass it to CullForRendering, which lets scripts react, fills the
 * parameters, culls the lights, gathers the scene's node lists and then runs CullScene. There,
 * jobs test the nodes and filter the visible ones while the calling thread goes on with lights and
 * shadow casters; callbacks run after those jobs are finished. The jobs read and write memory
 * owned by the results or borrowed from the scene, so both must stay in place until the fences are
 * synced. One results object can be used for several culls.
 */
#include "Runtime/Camera/Culling/CameraCulling.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Culling/CameraCullingResults.h"
#include "Runtime/Camera/Culling/CameraRenderData.h"
#include "Runtime/Camera/Culling/CullingGroup.h"
#include "Runtime/Camera/Culling/LODGroupManager.h"
#include "Runtime/Camera/Culling/LightCullingServices.h"
#include "Runtime/Camera/Culling/RendererScene.h"
#include "Runtime/Camera/Culling/SceneCulling.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Scripting/ScriptingBridge.h"
#include "Runtime/Meshes/Renderer/Renderer.h"
#include "Runtime/Player/Services/TimeManager.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
enum { kMinIndicesPerFilterJob = 500 };

// The per-type filter: every visible node that wants "OnWillRenderObject"
// or whose renderer type has culling callbacks, collected by jobs over
// slices of the visible indices (in the order of the lists), then sorted
// into the results' lists by the combine step.
struct RendererFilterJobData
{
    // Borrowed; the results must outlive the jobs and the combine step.
    CameraCullingResults* results;
    // Bit t: renderer type t has culling callbacks.
    uint32_t typesWithCallbacks;
    // Kept here so that each job splits the indices with the same numbers and gets the same
    // ranges.
    unsigned workerCount;
    // One slot per visible position (room for every node); a job writes
    // from its range start.
    const RendererSceneNode** collected;
    // Both arrays are indexed by job. A job writes to its own entry alone, so no lock is needed.
    uint32_t collectedCount[kMaxJobRanges];
    uint32_t rangeStart[kMaxJobRanges];
    int jobCount;
};

// Each job works out the split for itself, because the visible counts are not known when the jobs
// are scheduled, only once scene culling is done. Equal inputs give equal ranges, so the jobs
// cover the visible nodes without overlap.
void FilterRenderersJob(void* userData, unsigned index)
{
    RendererFilterJobData& data = *static_cast<RendererFilterJobData*>(userData);
    CameraCullingResults& results = *data.results;
    uint32_t offsets[kCullingListCount];
    uint32_t total = 0;
    for (int l = 0; l < kCullingListCount; ++l)
    {
        // Lays the visible lists end to end in one numbering. Lists of 600 and 900 entries start
        // at 0 and 600, with a total of 1500.
        offsets[l] = total;
        total += results.visible[l].count;
    }
    JobRange ranges[kMaxJobRanges];
    const int rangeCount = SplitIntoJobRanges(ranges, static_cast<int>(total), kMinIndicesPerFilterJob, data.workerCount);
    // Set before the early return, since the combine step reads the count of every scheduled job,
    // including those without a range.
    data.collectedCount[index] = 0;
    if (static_cast<int>(index) >= rangeCount)
        return;
    const uint32_t start = static_cast<uint32_t>(ranges[index].startIndex);
    const uint32_t end = start + static_cast<uint32_t>(ranges[index].count);
    data.rangeStart[index] = start;
    uint32_t written = 0;
    for (int l = 0; l < kCullingListCount; ++l)
    {
        const VisibleIndexList& visible = results.visible[l];
        const uint32_t listStart = offsets[l];
        const uint32_t listEnd = listStart + visible.count;
        if (listEnd <= start || listStart >= end)
            continue;
        const RendererSceneNode* nodes = results.sceneCullingParameters.renderers[l].nodes;
        // Cuts the job's range to this list and makes it relative to the list. For lists of 600
        // and 900 entries, a range from 500 to 1000 takes 500 to 599 of the first list and 0 to
        // 399 of the second.
        const uint32_t from = (start > listStart ? start : listStart) - listStart;
        const uint32_t to = (end < listEnd ? end : listEnd) - listStart;
        for (uint32_t p = from; p < to; ++p)
        {
            const RendererSceneNode& node = nodes[visible.indices[p]];
            const uint32_t type = node.renderer->GetRendererType();
            // The check for 32 comes before the shift, as shifting a 32-bit value by 32 or more is
            // undefined.
            if (node.needsCullCallback || (type < 32 && (data.typesWithCallbacks & (1u << type)) != 0))
                data.collected[start + written++] = &node;
        }
    }
    data.collectedCount[index] = written;
}

// Runs after the filter jobs and is the one place that appends to the shared lists.
void CombineFilteredRenderers(void* userData)
{
    RendererFilterJobData* data = static_cast<RendererFilterJobData*>(userData);
    CameraCullingResults& results = *data->results;
    // Going by job number and not by the order of finishing keeps the lists in the order of the
    // visible nodes, so the callbacks come in a repeatable order.
    for (int j = 0; j < data->jobCount; ++j)
    {
        const RendererSceneNode* const* collected = data->collected + data->rangeStart[j];
        for (uint32_t i = 0; i < data->collectedCount[j]; ++i)
        {
            const RendererSceneNode& node = *collected[i];
            BaseRenderer* renderer = node.renderer;
            // A node that wants the message and whose type has callbacks was collected once but
            // goes into both lists.
            if (node.needsCullCallback)
                results.willRenderObjectRenderers.push_back(renderer);
            const uint32_t type = renderer->GetRendererType();
            if (type < kRendererTypeCount && (data->typesWithCallbacks & (1u << type)) != 0)
                results.rendererTypeLists[type].push_back(renderer);
        }
    }
    // The last use of the filter data: the step frees what ScheduleRendererCallbackJobs allocated.
    // The explicit destructor call matches the placement new there, and nothing may touch the data
    // after it.
    QUARN_FREE(kMemTempJobAlloc, data->collected);
    data->~RendererFilterJobData();
    QUARN_FREE(kMemTempJobAlloc, data);
}

void ScheduleRendererCallbackJobs(CameraCullingResults& results)
{
    // The total of all nodes, not just the visible ones, since scene culling may still be running.
    // It is an upper limit for the visible count.
    uint64_t nodeTotal = 0;
    for (const CullingNodeList& list : results.sceneCullingParameters.renderers)
        nodeTotal += list.count;
    // Returns before anything is allocated, because without jobs no combine step would run to free
    // it.
    if (nodeTotal == 0)
        return;

    RendererFilterJobData* data =
        new (QUARN_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(RendererFilterJobData), 16)) RendererFilterJobData();
    data->results = &results;
    data->typesWithCallbacks = 0;
    for (uint32_t type = 0; type < kRendererTypeCount; ++type)
    {
        RendererCullCallbackList* list = GetRendererCullCallbacks(type);
        // Types without registered callbacks get no bit, so their nodes are dropped in the jobs
        // and never reach the combine step.
        if (list != nullptr && list->GetCount() != 0)
            data->typesWithCallbacks |= 1u << type;
    }
    data->workerCount = GetJobQueueThreadCount();
    // Room for the case that every node turns out to be visible.
    data->collected = static_cast<const RendererSceneNode**>(
        QUARN_MALLOC(kMemTempJobAlloc, static_cast<size_t>(nodeTotal) * sizeof(RendererSceneNode*)));
    // As many jobs as the visible indices could need: a job whose range does
    // not exist once the visible counts are known does nothing.
    JobRange ranges[kMaxJobRanges];
    data->jobCount = SplitIntoJobRanges(ranges, static_cast<int>(nodeTotal), kMinIndicesPerFilterJob, data->workerCount);
    for (int j = 0; j < kMaxJobRanges; ++j)
    {
        data->collectedCount[j] = 0;
        data->rangeStart[j] = 0;
    }
    // With no scene culling under way there is nothing to wait for. Otherwise the filter must
    // depend on it, as it reads the visible counts and indices that culling writes.
    if (results.sceneCullingFence.IsScheduled())
        ScheduleJobForEachDepends(results.filterFence, &FilterRenderersJob, data, data->jobCount,
                                  &CombineFilteredRenderers, results.sceneCullingFence);
    else
        ScheduleJobForEach(results.filterFence, &FilterRenderersJob, data, data->jobCount, &CombineFilteredRenderers);
}

void SendWillRenderObject(CameraCullingResults& results)
{
    if (results.willRenderObjectRenderers.empty())
        return;
    RendererScene* scene = GetRendererScene();
    if (scene != nullptr)
        scene->SetRendering(true);
    // A renderer whose object is not a Component, or whose component has no game object, has no
    // receiver for the message and is passed over. The scene stays marked as rendering while the
    // handlers run, and the loop has no early return that would leave the mark set.
    for (BaseRenderer* renderer : results.willRenderObjectRenderers)
    {
        Component* component = dynamic_cast<Component*>(renderer->GetRendererObject());
        if (component == nullptr || component->GetGameObjectPtr() == nullptr)
            continue;
        MessageData data;
        component->SendMessage(kOnWillRenderObject, data);
    }
    if (scene != nullptr)
        scene->SetRendering(false);
}

void CullScene(Camera& camera, CameraCullingResults& results)
{
    // Emptied before the jobs are scheduled, because the combine step appends and would otherwise
    // add to the entries of an earlier cull.
    results.willRenderObjectRenderers.clear();
    for (dynamic_array<BaseRenderer*>& list : results.rendererTypeLists)
        list.clear();
    ScheduleSceneCullingJobs(results.sceneCullingFence, JobFence(), results.sceneCullingParameters, results.visible);
    // Has to follow the scheduling of scene culling, whose fence decides whether the filter jobs
    // wait.
    ScheduleRendererCallbackJobs(results);

    // The calling thread uses the time in which the scene jobs run. Lights come before shadow
    // casters, and each service is optional.
    if (results.sceneCullingParameters.cullLights)
    {
        if (LightCullingServices* lights = GetLightCullingServices())
            lights->BuildActiveLights(camera, results);
        if (ShadowCasterCullingServices* shadows = GetShadowCasterCullingServices())
            shadows->CullShadowCasters(camera, results);
    }

    SyncFence(results.sceneCullingFence);
    // The filter jobs and the shadow casters' culling jobs read renderers
    // (their flags, matrices and bounds) that the scene-culled callbacks
    // write (BecameVisible, and the scripts' OnBecameVisible after it): they
    // finish first.
    SyncFence(results.filterFence);
    if (results.sceneCullingParameters.cullLights)
    {
        if (ShadowCasterCullingServices* shadows = GetShadowCasterCullingServices())
            shadows->WaitForShadowCasterJobs(results);
    }
    // From here on the visible lists are complete and code outside the jobs may change renderers.
    InvokeSceneCulledCallbacks(results.visible);
    if (CullingGroupRegistry* groups = GetCullingGroupRegistry())
        CullCullingGroups(*groups, results.cullingParameters, camera.GetInstanceID());

    SendWillRenderObject(results);

    const Matrix4x4f& worldToCamera = camera.GetWorldToCameraMatrix();
    for (uint32_t type = 0; type < kRendererTypeCount; ++type)
    {
        dynamic_array<BaseRenderer*>& list = results.rendererTypeLists[type];
        if (list.empty())
            continue;
        // The callback list can be dereferenced: a type gets entries only if its list existed and
        // was not empty when the jobs were scheduled.
        InvokeRendererTypeCallbacks(*GetRendererCullCallbacks(type), list.data(), static_cast<int>(list.size()), &camera,
                                    worldToCamera);
    }
}

// Stores the pointers without copying the arrays. The owner must not reallocate or reorder them
// while culling uses the list.
void SetNodeList(CullingNodeList& list, const AABB* bounds, const RendererSceneNode* nodes, uint64_t count)
{
    list.bounds = bounds;
    list.nodes = nodes;
    list.count = count;
}

void PrepareSceneCullingParameters(Camera& camera, CameraCullingResults& results)
{
    SceneCullingParameters& scene = results.sceneCullingParameters;
    // Lists that are not filled below, for lack of a scene or of renderers belonging to this
    // camera, stay empty and do not keep pointers from an earlier cull.
    for (CullingNodeList& list : scene.renderers)
        SetNodeList(list, nullptr, nullptr, 0);
    if (RendererScene* rendererScene = GetRendererScene())
    {
        SetNodeList(scene.renderers[kCullingListStaticRenderers], rendererScene->GetStaticBounds(),
                    rendererScene->GetStaticNodes(), static_cast<uint64_t>(rendererScene->GetStaticRendererCount()));
        SetNodeList(scene.renderers[kCullingListDynamicRenderers], rendererScene->GetDynamicBounds(),
                    rendererScene->GetDynamicNodes(), static_cast<uint64_t>(rendererScene->GetDynamicRendererCount()));
        const IntermediateRendererList& shared = rendererScene->GetIntermediateRenderers();
        SetNodeList(scene.renderers[kCullingListSceneIntermediateRenderers], shared.GetBounds(), shared.GetNodes(),
                    shared.size());
        if (const IntermediateRendererList* own = rendererScene->FindCameraIntermediateRenderers(camera.GetInstanceID()))
            SetNodeList(scene.renderers[kCullingListCameraIntermediateRenderers], own->GetBounds(), own->GetNodes(),
                        own->size());
    }
    for (int i = 0; i < kCullingListCount; ++i)
    {
        const uint64_t count = scene.renderers[i].count;
        // Results culled a second time start over.
        if (results.visible[i].indices != nullptr)
            QUARN_FREE(kMemTempJobAlloc, results.visible[i].indices);
        results.visible[i].count = 0;
        // One index per node is enough even if all are visible, so the jobs need no bounds check
        // or growth. An empty list gets no buffer.
        results.visible[i].indices =
            count != 0 ? static_cast<int32_t*>(QUARN_MALLOC(kMemTempJobAlloc, static_cast<size_t>(count) * sizeof(int32_t)))
                       : nullptr;
    }

    dynamic_array<LODGroupManager*> managers(kMemTempAlloc);
    LODGroupManager::CollectManagers(&camera, managers, 0);
    TimeManager* time = GetTimeManagerPtr();
    const float deltaTime = time != nullptr ? time->GetDeltaTime() : 0.0f;
    // One entry per manager position, empty at first. Positions with a null manager keep the empty
    // entry, so the index of an entry still matches that of its manager.
    results.lodData.resize_initialized(managers.size(), LODDataEntry{nullptr, nullptr, 0});
    for (size_t i = 0; i < managers.size(); ++i)
    {
        if (managers[i] == nullptr)
            continue;
        // Passes the frame's time step to the manager; without a time manager it is 0.
        results.lodData[i] =
            managers[i]->UpdateCamera(results.cullingParameters.lodParameters, camera.GetInstanceID(), deltaTime);
        managers[i]->ExpireCameras();
    }
    // Points into results.lodData, which must not be resized until the culling jobs are done.
    scene.lodData = LODDataArray{results.lodData.data(), static_cast<uint32_t>(results.lodData.size())};
}

void PrepareCullingParameters(Camera& camera, const CullingRequest& request, CameraCullingResults& results)
{
    CameraCulling::SetupCullingParameters(camera, results.cullingParameters);
    SceneCullingParameters& scene = results.sceneCullingParameters;
    // Points at a member of the same results object, so the results must not be moved or copied
    // over while culling is under way.
    scene.parameters = &results.cullingParameters;
    // No occlusion data exists in this system.
    scene.occlusionData = nullptr;
    scene.visibilityBuffer = nullptr;
    scene.occlusionGateData = nullptr;
    // Stays off even if the request carries kCullFlagOcclusionCull.
    scene.useOcclusion = false;
    results.useOcclusion = false;
    scene.cameraType = camera.GetCameraType();
    scene.cullLights = (request.flags & kCullFlagNeedsLighting) != 0;
    scene.stereo = (request.flags & kCullFlagStereo) != 0;
    scene.alwaysSet = true;
    // The path actually in use, after the fallbacks for the device and the projection, not the
    // stored setting.
    scene.renderingPath = camera.GetRenderingPath();
}

bool IsCameraActiveAndEnabled(const Camera& camera)
{
    const GameObject* go = camera.GetGameObjectPtr();
    return go != nullptr && go->IsActive() && camera.GetEnabled();
}
}  // namespace

void CameraCulling::SetupCullingParameters(const Camera& camera, CullingParameters& out)
{
    out.cullingMatrix = camera.GetCullingMatrix();
    out.position = camera.GetPosition();
    // The side planes come from the matrix in every case; near and far may be replaced below.
    ExtractFrustumPlanes(out.cullingMatrix, out.cullingPlanes);
    out.cullingPlaneCount = kPlaneFrustumCount;
    float farBase;
    if (camera.IsWorldToCameraMatrixAutomatic())
    {
        Vector3f z = camera.GetCameraToWorldMatrix().GetAxisZ();
        const float length = Magnitude(z);
        // An axis of almost no length becomes zero, which avoids a division by a tiny number.
        z = length > 0.00001f ? z * (1.0f / length) : Vector3f(0.0f, 0.0f, 0.0f);
        const float pz = Dot(out.position, z);
        // The camera looks along -z. At z = 10 without rotation, with near 0.3 and far 100, the
        // near plane keeps z <= 9.7 and the far plane, with distance -10 + 100 = 90, keeps z >=
        // -90.
        out.cullingPlanes[kPlaneNear].normal = z * -1.0f;
        out.cullingPlanes[kPlaneNear].distance = pz - camera.GetNear();
        out.cullingPlanes[kPlaneFar].normal = z;
        out.cullingPlanes[kPlaneFar].distance = -pz + camera.GetFar();
        farBase = -pz;
    }
    else
    {
        // With a view matrix set by hand, the base is taken back from the extracted far plane.
        // Either way, farBase + d is the distance of a far plane lying d in front of the camera.
        farBase = out.cullingPlanes[kPlaneFar].distance - camera.GetFar();
    }

    out.orthographic = camera.GetOrthographic();
    out.lodParameters.orthographic = out.orthographic;
    out.lodParameters.cameraPosition = out.position;
    out.lodParameters.fieldOfView = camera.GetFieldOfView();
    out.lodParameters.orthographicSize = camera.GetOrthographicSize();
    out.lodParameters.cameraPixelHeight = static_cast<int32_t>(camera.GetPixelRect().height);
    out.cullingMask = camera.GetCullingMask();

    const float* distances = camera.GetLayerCullDistances();
    if (camera.GetLayerCullSpherical())
    {
        // Spherical mode keeps the plain distances, including zeros. The copy has the size of the
        // target, so the camera's array must hold at least that many values.
        std::memcpy(out.layerCullDistances, distances, sizeof(out.layerCullDistances));
        out.layerCullMode = kLayerCullSpherical;
    }
    else
    {
        // Planar mode turns each distance into that of a plane parallel to the far plane. With a
        // base of -10, a layer distance of 40 gives 30, so z >= -30, which is 40 in front of a
        // camera at z = 10. Zero means the camera's own far distance.
        for (int i = 0; i < kCullingLayerCount; ++i)
            out.layerCullDistances[i] = farBase + (distances[i] != 0.0f ? distances[i] : camera.GetFar());
        out.layerCullMode = kLayerCullPlanar;
    }
    out.customCull = nullptr;
    out.customCullUserData = nullptr;
}

// The results are marked as culled only at the very end. The early returns leave that mark as it
// was, so a caller that reuses results cannot take it as proof that this call did its work.
void CameraCulling::CullForRendering(Camera& camera, const CullingRequest& request, CameraCullingResults& results)
{
    if (camera.IsCulling())
    {
        LogFormat(kLogModeError, camera.GetInstanceID(), "Recursive culling with the same camera is not possible.");
        return;
    }
    if (!camera.IsValidForRendering())
        return;

    // The guard covers "OnPreCull" too: a handler that culls this camera
    // gets the recursion error instead of recursing without end.
    camera.SetIsCulling(true);
    {
        MessageData data;
        // Sent before the parameters are read, so changes a handler makes to the camera count for
        // this cull.
        camera.SendMessage(kOnPreCull, data);
        const int32_t cameraID = camera.GetInstanceID();
        InvokeCoreStaticMethod(kCoreMethodCameraFireOnPreCull, &cameraID, 1);
    }
    // Tested after the handlers, which may have disabled the camera or its game object. The force
    // flag lets a disabled camera through.
    if (!IsCameraActiveAndEnabled(camera) && (request.flags & kCullFlagForceEvenIfDisabled) == 0)
    {
        // The guard must come down on each way out after it was raised; otherwise later culls of
        // this camera would be refused as recursive.
        camera.SetIsCulling(false);
        return;
    }

    // Jobs of an earlier cull may still use the arrays that are about to be freed and refilled.
    results.WaitForJobs();
    PrepareCullingParameters(camera, request, results);
    if (LightCullingServices* lights = GetLightCullingServices())
        lights->CullLights(results.sceneCullingParameters, camera.GetInstanceID(), results);

    // Pending renderer changes and dirty bounds are brought up to date before the next step takes
    // pointers to the scene's arrays; doing it later would have the jobs work on old data.
    Renderer::ProcessPendingSceneRefresh(true);
    if (RendererScene* scene = GetRendererScene())
        scene->UpdateDirtyBounds();
    PrepareSceneCullingParameters(camera, results);

    // A shader in the request takes precedence over the camera's own, and the tag always comes
    // from the same source as the shader. A tag of -1 stands for none.
    if (request.replacementShader != kInstanceIDNone)
    {
        results.replacementShader = request.replacementShader;
        results.replacementTag = request.replacementTag;
    }
    else
    {
        results.replacementShader = camera.GetReplacementShader();
        const std::string& tag = camera.GetReplacementTag();
        results.replacementTag = tag.empty() ? -1 : GetShaderTagID(tag.c_str());
    }
    results.sceneCullingParameters.replacementShader = results.replacementShader;
    results.sceneCullingParameters.replacementTag = results.replacementTag;
    results.requestExtra[0] = request.extra[0];
    results.requestExtra[1] = request.extra[1];

    if ((request.flags & kCullFlagNeedsLighting) != 0)
    {
        // A block from an earlier cull is filled again instead of being allocated anew, so reusing
        // the results does not leak it.
        CameraRenderData* data = results.cameraRenderData != nullptr
                                     ? results.cameraRenderData
                                     : static_cast<CameraRenderData*>(
                                           QUARN_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(CameraRenderData), 16));
        FillCameraRenderData(camera, results.replacementShader, results.replacementTag, &results.cullingParameters,
                             (request.flags & kCullFlagStereo) != 0, *data);
        results.cameraRenderData = data;
    }

    CullScene(camera, results);

    results.culled = true;
    camera.SetIsCulling(false);
}

uint32_t CameraCulling::GetFrameCullingFlags(const Camera& camera, bool stereo)
{
    uint32_t flags = kCullFlagNeedsLighting;
    if (camera.GetOcclusionCulling())
        flags |= kCullFlagOcclusionCull;
    if (stereo)
        flags |= kCullFlagStereo;
    return flags;
}

uint32_t CameraCulling::GetOnDemandCullingFlags(const Camera& camera)
{
    // Unlike the per-frame flags, these include the force flag, so a disabled camera can still be
    // culled when asked for directly. There is no stereo flag on this route.
    uint32_t flags = kCullFlagNeedsLighting | kCullFlagForceEvenIfDisabled;
    if (camera.GetOcclusionCulling())
        flags |= kCullFlagOcclusionCull;
    return flags;
}

void CameraCulling::Cull(Camera& camera, CameraCullingResults& results, bool stereo)
{
    CullingRequest request;
    request.flags = GetFrameCullingFlags(camera, stereo);
    CullForRendering(camera, request, results);
}

void CameraCulling::CullOnDemand(Camera& camera, InstanceID replacementShader, const char* replacementTag,
                                 CameraCullingResults& results)
{
    CullingRequest request;
    request.flags = GetOnDemandCullingFlags(camera);
    request.replacementShader = replacementShader;
    // Null is tested before the first character is read; null and an empty tag both give -1, as an
    // empty tag on the camera does.
    request.replacementTag =
        replacementTag == nullptr || replacementTag[0] == '\0' ? -1 : GetShaderTagID(replacementTag);
    CullForRendering(camera, request, results);
}
