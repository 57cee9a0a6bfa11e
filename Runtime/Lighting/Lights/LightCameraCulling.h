#pragma once

// The lights' side of camera culling (LightCullingServices.h): the active
// lights of a culled camera and the per-object light lists of its shared
// renderer scene. The player's start-up installs it and its shut-down
// removes it; while it is not installed camera culling sees no lights.
//
// A culling that culls lights and shadows gathers the lights of the global
// light list once the camera's scene-culling jobs are scheduled: the spot
// and point lights are culled in jobs that run after the scene-culling
// fence and are waited for before the call returns (LightCulling.h). The
// camera's inputs come from its CameraRenderData and its culling
// parameters. Without a light list the active lights are empty.
//
// ActiveLights and PerObjectLightLists handed to camera culling are made
// here (job-temporary memory) and freed only through this interface.
// Main thread.

#include "Runtime/Camera/Culling/LightCullingServices.h"

struct CameraRenderData;
struct CullingParameters;
struct LightCullingCameraInputs;

class LightCameraCulling : public LightCullingServices
{
public:
    // A culling that does not cull lights drops the active lights an
    // earlier culling of the same results left; lights themselves are
    // culled in BuildActiveLights.
    void CullLights(const SceneCullingParameters& parameters, InstanceID camera,
                    CameraCullingResults& results) override;
    void BuildActiveLights(Camera& camera, CameraCullingResults& results) override;
    // A copy whenever there are active lights, entries or not.
    ActiveLights* CopyActiveLights(const ActiveLights& lights) override;
    void ReleaseActiveLights(ActiveLights* lights) override;
    // Null with no nodes or no active lights.
    PerObjectLightLists* ComputePerObjectLights(int32_t renderPath, const RenderNodeQueue& queue,
                                                const ActiveLights& lights, JobFence& fence) override;
    void ReleasePerObjectLights(PerObjectLightLists* lists) override;
};

// The light-culling inputs of a culled camera: its culling planes and
// culling mask from the culling parameters (the planes are pointed to, not
// copied); position, forward axis, near, far and shadow distances, the
// view-projection matrix (one per eye in stereo) and the shadow range from
// its render data. Screen rectangles clip light volumes at the near clip.
void FillLightCullingCameraInputs(const CameraRenderData& data, const CullingParameters& parameters,
                                  LightCullingCameraInputs& out);

// Installs the one LightCameraCulling; Uninstall removes it when it is still
// the one installed.
void InstallLightCameraCulling();
void UninstallLightCameraCulling();
