#pragma once

// Camera culling: decides which renderers, lights and shadow casters one
// camera's image can contain, and collects them into CameraCullingResults.
//
// CameraCulling::CullForRendering, in order:
//   1. a camera already culling logs "Recursive culling with the same camera
//      is not possible." (its instance ID) and nothing else happens;
//   2. a camera not valid for rendering is not culled;
//   3. the camera's culling guard is taken (and released on every return
//      below), "OnPreCull" is sent to its game object and the managed
//      "FireOnPreCull" runs with the camera when scripting is up;
//   4. a camera without game object, on an inactive game object or disabled
//      is not culled, unless the request carries kCullFlagForceEvenIfDisabled;
//   5. the culling parameters are prepared (planes with near and far rebuilt
//      from the transform, layer distances planar or spherical, LOD
//      parameters), the lights culled (LightCullingServices.h), pending
//      renderers refreshed, the renderer scene's dirty bounds updated, the
//      five node lists and their index arrays set up, each LOD group
//      manager's data for this camera computed;
//   6. the replacement shader chosen; CameraRenderData made when lights and
//      shadows are culled;
//   7. the scene-culling jobs, then the per-type filter jobs (ranges of at
//      least 500 visible indices) run; active lights and shadow casters are
//      culled meanwhile; once both fences are synced the scene-culled
//      callbacks run (the renderer scene's BecameVisible), then
//      "OnWillRenderObject" goes to every visible renderer's game object
//      that wants it (with the renderer scene marked rendering), then each
//      renderer type's culling callbacks with its visible renderers;
//   8. the results are marked culled.
// A culling mask of 0 leaves every renderer invisible; lights are still
// culled.
//
// Main thread. The renderer scene must not change until the fences are
// synced (it refuses registrations while rendering).

#include <cstdint>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"

class Camera;
struct CameraCullingResults;
struct CullingParameters;

struct CullingRequest
{
    // The replacement shader (none: kInstanceIDNone, the camera's own is
    // used) and its tag ID (-1 for none).
    InstanceID replacementShader = kInstanceIDNone;
    int32_t replacementTag = -1;
    // CullingRequestFlags (CullingParameters.h).
    uint32_t flags = 0;
    // Copied into the results (stereo only; 0 otherwise).
    uint32_t extra[2] = {0, 0};
};

struct CameraCulling
{
    // See above.
    static void CullForRendering(Camera& camera, const CullingRequest& request, CameraCullingResults& results);
    // The frame request: flags 4, or 6 with occlusion culling; with stereo
    // 12 or 14. No replacement shader.
    static void Cull(Camera& camera, CameraCullingResults& results, bool stereo);
    // The on-demand request: flags 5, or 7 with occlusion culling; the tag
    // text resolved to its ID (empty: -1).
    static void CullOnDemand(Camera& camera, InstanceID replacementShader, const char* replacementTag,
                             CameraCullingResults& results);
    // The request flags of Cull and CullOnDemand.
    static uint32_t GetFrameCullingFlags(const Camera& camera, bool stereo);
    static uint32_t GetOnDemandCullingFlags(const Camera& camera);

    // Culling matrix, position, planes (near and far rebuilt from the
    // transform unless the world-to-camera matrix was set by the user), LOD
    // parameters, orthographic flag, culling mask and layer distances.
    static void SetupCullingParameters(const Camera& camera, CullingParameters& out);
};
