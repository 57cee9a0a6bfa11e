/*
 * Sets up and tears down the results of one camera's culling and the renderer scene derived from
 * them, and builds that scene on first request. Jobs may still use memory that either object owns,
 * so both destructors sync their fences before releasing anything. Light and shadow data goes back
 * through its culling service, which is looked up again at teardown and may be null. Index arrays
 * and render data are freed here directly, under the job-temporary label.
 */
#include "Runtime/Camera/Culling/CameraCullingResults.h"

#include <cstring>
#include <new>

#include "Runtime/Camera/Culling/CameraRenderData.h"
#include "Runtime/Camera/Culling/LightCullingServices.h"
#include "Runtime/Camera/Culling/SharedRendererScene.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"

// The header repeats the count as a plain 10 and sizes rendererTypeLists with it, so a new
// renderer type stops the build here instead of indexing past that array.
static_assert(kCullingRendererTypeCount == kRendererTypeCount, "one culled list per renderer type");

// ---------------------------------------------------------------------------
// SharedRendererScene

SharedRendererScene::SharedRendererScene()
    : queue(kMemTempJobAlloc), activeLights(nullptr), perObjectLights(nullptr)
{
}

SharedRendererScene::~SharedRendererScene()
{
    SyncFence(fence);
    LightCullingServices* lights = GetLightCullingServices();
    if (lights != nullptr)
    {
        // Released before the active lights, because the per-object lists were computed from them.
        if (perObjectLights != nullptr)
            lights->ReleasePerObjectLights(perObjectLights);
        if (activeLights != nullptr)
            lights->ReleaseActiveLights(activeLights);
    }
    perObjectLights = nullptr;
    activeLights = nullptr;
}

// ---------------------------------------------------------------------------
// CameraCullingResults

CameraCullingResults::CameraCullingResults()
    : willRenderObjectRenderers(kMemTempJobAlloc),
      activeLights(nullptr),
      shadowCullRecords(nullptr),
      shadowCullRecordCount(0),
      lodData(kMemTempJobAlloc),
      cameraRenderData(nullptr),
      replacementShader(kInstanceIDNone),
      replacementTag(-1),
      requestExtra{0, 0},
      useOcclusion(false),
      culled(false),
      sharedRendererScene(nullptr)
{
    for (VisibleIndexList& list : visible)
        list = VisibleIndexList{nullptr, 0};
    for (dynamic_array<BaseRenderer*>& list : rendererTypeLists)
        list.set_memory_label(kMemTempJobAlloc);
    std::memset(static_cast<void*>(&sceneCullingParameters), 0, sizeof(sceneCullingParameters));
    std::memset(static_cast<void*>(&cullingParameters), 0, sizeof(cullingParameters));
    // The pointer goes in after the memset, which would wipe it. It points into this same object,
    // one reason the results cannot be copied.
    sceneCullingParameters.parameters = &cullingParameters;
    // Zeroing would leave tag ID 0, while "none" is -1.
    sceneCullingParameters.replacementTag = -1;
}

CameraCullingResults::~CameraCullingResults()
{
    // Must stay first: open jobs may still write the index lists and read the parameters released
    // or destroyed below.
    WaitForJobs();
    if (sharedRendererScene != nullptr)
    {
        sharedRendererScene->Release();
        sharedRendererScene = nullptr;
    }
    if (shadowCullRecords != nullptr || shadowCullRecordCount != 0)
    {
        if (ShadowCasterCullingServices* shadows = GetShadowCasterCullingServices())
            shadows->ReleaseShadowCasterRecords(*this);
    }
    if (activeLights != nullptr)
    {
        if (LightCullingServices* lights = GetLightCullingServices())
            lights->ReleaseActiveLights(activeLights);
        activeLights = nullptr;
    }
    for (VisibleIndexList& list : visible)
    {
        if (list.indices != nullptr)
            QUARN_FREE(kMemTempJobAlloc, list.indices);
        list = VisibleIndexList{nullptr, 0};
    }
    if (cameraRenderData != nullptr)
    {
        QUARN_FREE(kMemTempJobAlloc, cameraRenderData);
        cameraRenderData = nullptr;
    }
}

void CameraCullingResults::WaitForJobs()
{
    SyncFence(sceneCullingFence);
    SyncFence(filterFence);
    SyncFence(generalFence);
    if (shadowCullRecordCount != 0)
    {
        if (ShadowCasterCullingServices* shadows = GetShadowCasterCullingServices())
            shadows->WaitForShadowCasterJobs(*this);
    }
}

SharedRendererScene* CameraCullingResults::GetSharedRendererScene()
{
    // Before culling this returns the null member. Afterwards it returns the scene already made,
    // so the extraction and the light copy below happen once per results object.
    if (sharedRendererScene != nullptr || !culled)
        return sharedRendererScene;
    SharedRendererScene* scene =
        new (QUARN_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(SharedRendererScene), 16)) SharedRendererScene();
    ExtractRenderNodes(*this, kExtractCameraFlags, scene->queue);
    LightCullingServices* lights = GetLightCullingServices();
    if (lights != nullptr && activeLights != nullptr)
    {
        // The scene gets its own copy and releases it itself, so the results' activeLights are
        // still released separately.
        scene->activeLights = lights->CopyActiveLights(*activeLights);
        if (scene->activeLights != nullptr)
            scene->perObjectLights = lights->ComputePerObjectLights(sceneCullingParameters.renderingPath, scene->queue,
                                                                    *scene->activeLights, scene->fence);
    }
    sharedRendererScene = scene;
    return scene;
}
