#pragma once

// What camera culling asks of the lighting layers above it: light culling
// (the light list, visible lights, active lights and per-object light lists)
// and shadow-caster culling (one caster culling record per shadow-casting
// active light, with its own jobs). Each is installed by its owner at
// start-up and removed (null) at shut-down, on the main thread; the setters
// return the previous interface.
//
// The records named here (ActiveLights, ShadowCasterCullRecord,
// PerObjectLightLists) are defined by the installing layer; camera culling
// only stores their pointers in CameraCullingResults / SharedRendererScene
// and hands them back to the same services to wait on or release.
//
// While nothing is installed camera culling answers as a scene with no
// lights and no shadow casters: no light is culled, the results' active
// lights stay null (no active light, counts 0), no shadow record is made
// (shadowCullRecords null, count 0), no per-object light list is computed,
// and there is nothing to wait on or release.
//
// Call order within one CullForRendering (CameraCulling.h):
//   1. LightCullingServices::CullLights (after the culling parameters are
//      prepared, before the renderer scene is refreshed);
//   2. the scene-culling and per-type filter jobs are scheduled;
//   3. when the request culls lights and shadows:
//      LightCullingServices::BuildActiveLights, then
//      ShadowCasterCullingServices::CullShadowCasters;
//   4. the culling fences are synced and, when shadows were culled,
//      ShadowCasterCullingServices::WaitForShadowCasterJobs waited on; then
//      the callbacks run.
// Later: CameraCullingResults::WaitForJobs calls WaitForShadowCasterJobs;
// GetSharedRendererScene calls CopyActiveLights and ComputePerObjectLights;
// the results' release calls ReleaseShadowCasterRecords, then
// ReleaseActiveLights; the shared scene's release calls
// ReleasePerObjectLights and ReleaseActiveLights on its copy.

#include <cstdint>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Jobs/JobTypes.h"

class Camera;
class RenderNodeQueue;
struct ActiveLights;
struct CameraCullingResults;
struct PerObjectLightLists;
struct SceneCullingParameters;

class LightCullingServices
{
public:
    virtual ~LightCullingServices() {}

    // Culls the lights against the camera (the light manager receives the
    // scene-culling parameters, the camera's instance ID and the results,
    // whose visibility output it may read once the scene-culling fence is
    // synced). Runs before the scene-culling jobs are scheduled.
    virtual void CullLights(const SceneCullingParameters& parameters, InstanceID camera,
                            CameraCullingResults& results) = 0;
    // Gathers the visible lights into results.activeLights (made by the
    // service; counts reset when there are no lights). Only when the request
    // culls lights and shadows, after the scene-culling jobs are scheduled.
    virtual void BuildActiveLights(Camera& camera, CameraCullingResults& results) = 0;
    // A copy of active lights for render jobs: each copied entry takes a
    // reference on its light's shared data. Null for none.
    virtual ActiveLights* CopyActiveLights(const ActiveLights& lights) = 0;
    // Frees results.activeLights or a copy (with the references it holds).
    virtual void ReleaseActiveLights(ActiveLights* lights) = 0;
    // Per-object light lists of the queue's nodes (render path 0-3: 3
    // deferred shading, 2 legacy deferred lighting, else forward), computed
    // in jobs scheduled into fence; the forward loop reads them after
    // syncing it. Null when nothing is computed.
    virtual PerObjectLightLists* ComputePerObjectLights(int32_t renderPath, const RenderNodeQueue& queue,
                                                        const ActiveLights& lights, JobFence& fence) = 0;
    // Frees what ComputePerObjectLights returned (its fence already synced).
    virtual void ReleasePerObjectLights(PerObjectLightLists* lists) = 0;
};

class ShadowCasterCullingServices
{
public:
    virtual ~ShadowCasterCullingServices() {}

    // One ShadowCasterCullRecord per shadow-casting light of
    // results.activeLights (twice the record space for stereo), stored in
    // results.shadowCullRecords / shadowCullRecordCount, each with its
    // casters culled in its own jobs. Runs after BuildActiveLights, while
    // the scene-culling jobs may still run.
    virtual void CullShadowCasters(Camera& camera, CameraCullingResults& results) = 0;
    // Waits on every record's fence.
    virtual void WaitForShadowCasterJobs(CameraCullingResults& results) = 0;
    // Frees the records and their arrays (their jobs already waited on) and
    // clears the results' pointer and count.
    virtual void ReleaseShadowCasterRecords(CameraCullingResults& results) = 0;
};

LightCullingServices* SetLightCullingServices(LightCullingServices* services);
LightCullingServices* GetLightCullingServices();
ShadowCasterCullingServices* SetShadowCasterCullingServices(ShadowCasterCullingServices* services);
ShadowCasterCullingServices* GetShadowCasterCullingServices();
