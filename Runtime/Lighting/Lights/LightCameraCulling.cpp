/*
 * Connects camera culling to the light code: it translates a camera's data into light-culling
 * inputs, runs the free culling functions and owns the allocation and release of their results.
 * CullLights drops leftovers when lights are not wanted, BuildActiveLights fills the active
 * lights, and ComputePerObjectLights derives the per-object lists from them. The service object
 * has no fields; what it produces lives in the culling results or is handed to the caller.
 */
#include "Runtime/Lighting/Lights/LightCameraCulling.h"

#include "Runtime/Camera/Culling/CameraCullingResults.h"
#include "Runtime/Camera/Culling/CameraRenderData.h"
#include "Runtime/Camera/Culling/RenderNodeQueue.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Lighting/Lights/LightCulling.h"
#include "Runtime/Lighting/Lights/LightList.h"
#include "Runtime/Lighting/Lights/PerObjectLightLists.h"

namespace
{
// The one instance; its address is also how UninstallLightCameraCulling recognizes its own
// installation.
LightCameraCulling s_LightCameraCulling;
}  // namespace

void FillLightCullingCameraInputs(const CameraRenderData& data, const CullingParameters& parameters,
                                  LightCullingCameraInputs& out)
{
    // Only the pointer is stored, so the parameters must outlive every use of the inputs.
    out.cullingPlanes = parameters.cullingPlanes;
    out.cullingPlaneCount = parameters.cullingPlaneCount;
    out.position = data.position;
    out.forward = data.viewDir;
    out.rectNearDistance = data.nearClip;
    out.nearClip = data.nearClip;
    out.farClip = data.farClip;
    out.shadowDistance = data.shadowDistance;
    out.cullingMask = parameters.cullingMask;
    out.stereo = data.stereo;
    // Without stereo both slots get the same matrix, so a reader of either eye finds a valid one.
    out.viewProjection[0] = data.stereo ? data.stereoWorldToClip[0] : data.worldToClip;
    out.viewProjection[1] = data.stereo ? data.stereoWorldToClip[1] : data.worldToClip;
    out.shadowRange.hasSphere = data.hasSphere;
    out.shadowRange.sphereCenter = data.sphereCenter;
    out.shadowRange.sphereRadius = data.sphereRadius;
    out.shadowRange.sphereRadiusSq = data.sphereRadiusSq;
    for (int i = 0; i < 6; ++i)
        out.shadowRange.shadowPlanes[i] = data.shadowPlanes[i];
}

void LightCameraCulling::CullLights(const SceneCullingParameters& parameters, InstanceID, CameraCullingResults& results)
{
    if (!parameters.cullLights && results.activeLights != nullptr)
    {
        ReleaseActiveLights(results.activeLights);
        results.activeLights = nullptr;
    }
}

void LightCameraCulling::BuildActiveLights(Camera&, CameraCullingResults& results)
{
    // Results that are culled again keep their object, and it is refilled instead of allocated
    // anew.
    if (results.activeLights == nullptr)
        results.activeLights = QUARN_NEW(ActiveLights, kMemTempJobAlloc)();
    ActiveLights& lights = *results.activeLights;
    LightList* list = GetLightList();
    // With no list or no render data the object is emptied but kept, so the caller finds a
    // non-null result with no lights.
    if (list == nullptr || results.cameraRenderData == nullptr)
    {
        ::ReleaseActiveLights(lights);
        return;
    }
    LightCullingCameraInputs inputs;
    FillLightCullingCameraInputs(*results.cameraRenderData, results.cullingParameters, inputs);
    ::CullLights(*list, inputs, results.sceneCullingFence, lights);
}

ActiveLights* LightCameraCulling::CopyActiveLights(const ActiveLights& lights)
{
    // The :: on the next call matters: inside this class the plain name finds the member, which
    // hides the free function.
    ActiveLights* copy = QUARN_NEW(ActiveLights, kMemTempJobAlloc)();
    ::CopyActiveLights(lights, *copy);
    return copy;
}

void LightCameraCulling::ReleaseActiveLights(ActiveLights* lights)
{
    QUARN_DELETE(lights, kMemTempJobAlloc);
}

PerObjectLightLists* LightCameraCulling::ComputePerObjectLights(int32_t renderPath, const RenderNodeQueue& queue,
                                                                const ActiveLights& lights, JobFence& fence)
{
    // Checked before allocating, so a null result leaves the fence untouched and nothing to
    // release.
    if (queue.GetNodeCount() == 0 || lights.lights.empty())
        return nullptr;
    PerObjectLightLists* lists = QUARN_NEW(PerObjectLightLists, kMemTempJobAlloc)();
    ::ComputePerObjectLights(renderPath, queue.GetNodes(), queue.GetNodeCount(), lights, GetObjectLightProbeState(),
                             *lists, fence);
    return lists;
}

void LightCameraCulling::ReleasePerObjectLights(PerObjectLightLists* lists)
{
    QUARN_DELETE(lists, kMemTempJobAlloc);
}

void InstallLightCameraCulling()
{
    SetLightCullingServices(&s_LightCameraCulling);
}

void UninstallLightCameraCulling()
{
    // Another service installed in the meantime stays in place.
    if (GetLightCullingServices() == &s_LightCameraCulling)
        SetLightCullingServices(nullptr);
}
