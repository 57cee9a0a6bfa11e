#pragma once

// Shadow-caster culling: for every light of a culled camera that casts
// shadows into the view, the renderers that can cast shadows into it, found
// by jobs that run while the camera's scene culling finishes. The player
// installs ShadowCasterCulling as the culling's ShadowCasterCullingServices
// (LightCullingServices.h); while it is not installed no light has shadow
// casters.
//
// One ShadowCasterCullRecord per shadowed light: the directional lights
// first (ActiveLights order), then the spot and point lights. Each holds
// the light's own CullingParameters: the camera's with the caster planes of
// CalculateShadowCasterCullPlanes (ShadowCulling.h) in place of the
// frustum. A node is a caster when it passes those planes, the node and
// layer-distance tests of the scene culling, and the caster test: the
// renderer casts shadows, is not lightmapped when baked casters are
// excluded (a baked realtime light), its layer is in the light's mask
// (directional: AND the camera's), and it lies within its layer's cull
// distance. Point lights also need the box to touch the light's sphere;
// spot lights need the world box and the renderer's local box inside the
// light's frustum. Lists are split into ranges of at least 4096 nodes.
//
// Also here: whether shadows are on at all (build settings, device, quality
// level) and whether soft shadows are.
//
// Main thread; jobs read the records, the camera render data and the node
// lists, and write only their own ranges of the caster index arrays.

#include <cstdint>

#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Camera/Culling/LightCullingServices.h"
#include "Runtime/Core/Jobs/JobTypes.h"

struct ActiveLight;
struct ActiveLights;
struct CameraRenderData;
class SharedLightData;

enum { kMinNodesPerShadowCasterJob = 4096 };

struct ShadowCasterCullRecord
{
    // The light's entry in the camera's ActiveLights (whose
    // shadowCasterIndex names this record).
    int32_t activeLightIndex;
    // The light's casters per node list (indices allocated for the whole
    // list).
    VisibleIndexList casters[kCullingListCount];
    JobFence fence;
    CullingParameters parameters;
    // Directional lights: the negated light direction (zero otherwise).
    Vector3f lightDirection;
    // Null: no occlusion module exists in this system.
    const void* occlusionQuery;
};

// False unless the build has shadows and the device supports them; then
// false when the quality level's shadows are 0; with checkDistance true
// only for a positive shadow distance.
bool AreShadowsEnabled(bool checkDistance);
// Render textures, shadow samplers (on OpenGL ES the shadow-sampler
// extension), cube and non-power-of-two render textures.
bool DeviceSupportsShadows();
// Both build flags, quality shadows > 1, the device not refusing soft
// shadows, a positive distance.
bool AreSoftShadowsEnabled(bool hasShadows, bool hasSoftShadows, int32_t qualityShadows, float shadowDistance);

// The light's parameters: the camera's, with the caster planes (near
// fraction 1, far fraction the render data's farPlaneScale) and, for a
// directional light, the negated direction kept as the light direction.
void SetupShadowCasterCullingParameters(const ActiveLight& light, const CameraRenderData& camera,
                                        const CullingParameters& cameraParameters, ShadowCasterCullRecord& record);

// The caster test for one node (see above).
bool PassesShadowCasterTest(const RendererSceneNode& node, const AABB& bounds, uint32_t lightMask, bool excludeBaked,
                            const CameraRenderData& camera);
// Whether baked casters are excluded for the light: the scene's flag, a
// light that is not an area light, baked (index >= 0) with lightmapping 1.
bool ExcludesBakedCasters(const SceneCullingParameters& scene, const SharedLightData& light);

// Schedules the caster jobs of one record (its casters arrays allocated)
// into record.fence after `dependency`; workerCount sizes the split (0: one
// range per list).
void ScheduleShadowCasterCullingJobs(ShadowCasterCullRecord& record, const ActiveLight& light,
                                     const ActiveLights& lights, const CameraRenderData& camera,
                                     const SceneCullingParameters& scene, const JobFence& dependency,
                                     unsigned workerCount);

// Records for every shadow-casting light of `lights` (directional ones
// first), their parameters set up and their jobs scheduled; the lights'
// shadowCasterIndex is set. The records and their arrays come from
// job-temporary memory; free them with ReleaseShadowCasterCullRecords after
// waiting on their fences. Nothing with a rendering path of 0 or quality
// shadows of 0.
ShadowCasterCullRecord* CullShadowCasterRecords(ActiveLights& lights, const CameraRenderData& camera,
                                                const CullingParameters& cameraParameters,
                                                const SceneCullingParameters& scene, const JobFence& sceneFence,
                                                int32_t qualityShadows, unsigned workerCount, uint32_t& outCount);
void WaitForShadowCasterCullRecords(ShadowCasterCullRecord* records, uint32_t count);
void ReleaseShadowCasterCullRecords(ShadowCasterCullRecord* records, uint32_t count);

class ShadowCasterCulling : public ShadowCasterCullingServices
{
public:
    void CullShadowCasters(Camera& camera, CameraCullingResults& results) override;
    void WaitForShadowCasterJobs(CameraCullingResults& results) override;
    void ReleaseShadowCasterRecords(CameraCullingResults& results) override;
};

// Installs the one ShadowCasterCulling; Uninstall removes it when it is
// still the one installed.
void InstallShadowCasterCulling();
void UninstallShadowCasterCulling();
