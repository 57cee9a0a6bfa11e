#pragma once

// CameraCullingResults: everything one camera's culling produces and its
// rendering reads: the job fences, one visible index list per node list,
// the renderers that receive "OnWillRenderObject", the visible renderers of
// each renderer type that has culling callbacks, the active lights and
// shadow-caster records (owned by the light and shadow-caster culling
// services, LightCullingServices.h), the culling parameters, the LOD data,
// the CameraRenderData snapshot, and the SharedRendererScene
// (SharedRendererScene.h) made on first request.
//
// Lifetime: made empty by the caller (on its stack, or through the render
// sequence), filled by CullForRendering (CameraCulling.h), read while the
// camera renders, released by its destructor, which waits for every job
// first. Per-frame arrays come from the job-temporary allocator. Main
// thread; jobs read the parameters and write the index lists while the
// fences are open.

#include <cstdint>

#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobTypes.h"

class BaseRenderer;
class SharedRendererScene;
struct ActiveLights;
struct CameraRenderData;
struct ShadowCasterCullRecord;

// Renderer types 0-9 (RendererType, BaseRenderer.h) that can have culling
// callbacks.
enum { kCullingRendererTypeCount = 10 };

struct CameraCullingResults
{
    CameraCullingResults();
    // WaitForJobs, then the shared scene, the shadow records and active
    // lights (through their services), the index arrays and the camera
    // render data are released.
    ~CameraCullingResults();

    CameraCullingResults(const CameraCullingResults&) = delete;
    CameraCullingResults& operator=(const CameraCullingResults&) = delete;

    // Waits on the scene-culling, filter and general fences and on every
    // shadow culling record (through the shadow-caster culling services).
    void WaitForJobs();
    // Made on the first call after culling: a node queue of the visible
    // renderers (camera extraction flags), the active lights copied, the
    // per-object light lists scheduled; later calls return the same object
    // (owned by the results; SharedRendererScene.h). Null before the
    // results are culled.
    SharedRendererScene* GetSharedRendererScene();

    // --- Job fences ---
    JobFence sceneCullingFence;
    JobFence filterFence;
    JobFence generalFence;

    // --- Visibility output (indices into the node lists) ---
    VisibleIndexList visible[kCullingListCount];

    // Renderers whose game objects receive "OnWillRenderObject".
    dynamic_array<BaseRenderer*> willRenderObjectRenderers;
    // Visible renderers per renderer type, filled only for types with
    // culling callbacks.
    dynamic_array<BaseRenderer*> rendererTypeLists[kCullingRendererTypeCount];

    // --- Lights and shadows (owned by their services) ---
    ActiveLights* activeLights;
    ShadowCasterCullRecord* shadowCullRecords;
    uint32_t shadowCullRecordCount;

    // --- Parameters ---
    SceneCullingParameters sceneCullingParameters;
    CullingParameters cullingParameters;
    // One entry per LOD group manager.
    dynamic_array<LODDataEntry> lodData;
    // Made only when lights and shadows are culled.
    CameraRenderData* cameraRenderData;

    InstanceID replacementShader;
    int32_t replacementTag;
    // The two words a stereo request carries (0 otherwise).
    uint32_t requestExtra[2];
    bool useOcclusion;
    bool culled;

    SharedRendererScene* sharedRendererScene;
};
