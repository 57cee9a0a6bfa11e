#pragma once

// The render sequence of one camera: what happens between culling and the
// finished image. CameraRender::RenderCulled sends the pre-render messages,
// decides the depth textures, sets the target, viewport, matrices and the
// built-in shader values (SetupRender), runs the camera's render loop
// (CameraRenderLoop.h; while no forward pass is installed the camera clears
// its target itself), then the after-loop steps (halos and flares,
// "OnRenderObject", the final image effects, the GUI layer and the
// camera-finished command buffers) and releases the frame's temporaries.
// RenderOnDemand is the scripted one-off render around it.
//
// This lives above the camera layer (it needs culling, the renderer scene and
// the render loop); the camera manager reaches it through the
// CameraRenderSequence that InstallCameraRenderSequence puts in place. Each
// camera holds its CameraRenderLoop as an opaque pointer made on the first
// render here and destroyed with the camera.
//
// Steps whose subsystems are not part of this engine yet (depth textures,
// halos, lens flares, the GUI layer, the skybox draw, command buffers, the
// engine's callback lists) are reached through CameraRenderHooks; a null hook
// skips its step.
//
// Main thread.

#include <cstdint>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"

class Camera;
class RenderTexture;
class Texture;
class SharedRendererScene;
struct CameraCullingResults;
struct CameraRenderLoop;
struct ShaderPassContext;

// Render flags, one word through the sequence.
enum CameraRenderFlags : uint32_t
{
    // Render even when the camera component is disabled (the after-loop
    // steps still run).
    kRenderFlagEvenIfDisabled = 1,
    kRenderFlagDepthTextureArgument = 2,
    // Set the render target and viewport.
    kRenderFlagSetTarget = 4,
    // Prepare the image-filter targets (RenderCulled sets it itself).
    kRenderFlagPrepareImageFilters = 8,
    // On-demand rendering without saving and restoring the device state.
    kRenderFlagNoStateSave = 16,
    kRenderFlagSecondTemporary = 32,
    // No "OnPreRender", "OnPostRender" or GUI layer (replacement renders).
    kRenderFlagNoMessages = 64,
    kRenderFlagNoTargetCopy = 128,
};

// Camera events raised here for command buffers.
enum CameraRenderEvent : int32_t
{
    kCameraEventDepthTextureStart = 0,
    kCameraEventDepthTextureEnd = 1,
    kCameraEventDepthNormalsStart = 2,
    kCameraEventDepthNormalsEnd = 3,
    kCameraEventSkyboxStart = 14,
    kCameraEventSkyboxEnd = 15,
    kCameraEventFinished = 20,
};

// What a render is seen from: computed from the camera unless a caller
// (a cube-map face, a reflection) passes its own.
struct CameraMatrices
{
    Matrix4x4f worldToCamera;
    Matrix4x4f projection;
    Vector3f position;
};

// The steps other subsystems provide. Every member may be null: the step is
// skipped. Install at start-up on the main thread by assigning members of
// GetCameraRenderHooks(); reset to null at shut-down.
struct CameraRenderHooks
{
    // The engine's callback list for camera pre-render.
    void (*preRender)(Camera& camera);
    // The managed static "FireOnPreRender" (post false) or "FireOnPostRender"
    // (post true) of the managed class "Camera".
    void (*fireManagedRender)(Camera& camera, bool post);
    // The camera's command buffers at one event (prepared, then executed;
    // no render nodes).
    void (*cameraEvent)(Camera& camera, int32_t event);
    // Renders the depth (depthNormals false) or depth-normals texture of the
    // camera from the shared scene and sets its global textures.
    void (*renderDepthTexture)(Camera& camera, CameraCullingResults& results, SharedRendererScene& scene,
                               ShaderPassContext& context, bool depthNormals);
    // Gives back what renderDepthTexture took (to the temporary pool).
    void (*releaseDepthTextures)(Camera& camera);
    // The halo manager's visible halos.
    void (*renderHalos)(Camera& camera, CameraCullingResults& results, ShaderPassContext& context,
                        const Matrix4x4f& worldToCamera);
    // The camera game object's enabled flare layer draws the lens flares.
    void (*renderFlares)(Camera& camera, const Matrix4x4f& worldToCamera);
    // The camera game object's enabled GUI layer draws its elements
    // (RenderCameraGUILayer, put here by InstallCameraRenderSequence).
    void (*renderGUILayer)(Camera& camera);
    // The skybox material for the camera: the camera's own Skybox component,
    // else the render settings' (false when none).
    bool (*hasSkyboxMaterial)(Camera& camera);
    // Draws the camera's skybox.
    void (*drawSkybox)(Camera& camera);
    // Before an on-demand render of a camera other than a preview one: the
    // canvas module's two render hooks and the on-demand callback list.
    void (*onDemandRender)(Camera& camera);
    // Copies a rendered cube face into a cube render texture (the blit-copy
    // material).
    void (*blitToCubeFace)(RenderTexture* source, RenderTexture* cube, int32_t face);
    // After a camera rendered, its post-render messages sent: the GI debug
    // display draws over what the camera drew.
    void (*cameraFinished)(Camera& camera);
};

CameraRenderHooks& GetCameraRenderHooks();

namespace CameraRender
{
// The camera's render loop, made (all zero) on the first call and destroyed
// with the camera.
CameraRenderLoop& GetRenderLoop(Camera& camera);

// The camera's matrices as it computes them.
CameraMatrices GetCameraMatrices(const Camera& camera);

// The render sequence above. Nothing happens for a camera that is not valid
// for rendering or for results that were not culled; a camera already
// rendering logs a warning (its instance ID) and the nested call does
// nothing. matrices may be null.
void RenderCulled(Camera& camera, CameraCullingResults& results, ShaderPassContext& context,
                  const CameraMatrices* matrices, uint32_t renderFlags);

// HDR and colour-space keywords, the target and viewport (kRenderFlagSetTarget),
// the device's camera matrices and the built-in values.
void SetupRender(Camera& camera, ShaderPassContext& context, const CameraMatrices& matrices, uint32_t renderFlags);

// The camera's built-in shader values on the device: world-space position,
// world-to-camera and camera-to-world, "_Reflection", frustum planes,
// projection (+-1, near, far, 1/far), screen (w, h, 1 + 1/w, 1 + 1/h),
// z-buffer ((1 - r), r, (1 - r)/far, r/far with r = far/near), orthographic
// parameters, the projection and its inverse.
void SetCameraShaderProperties(Camera& camera, ShaderPassContext& context, const CameraMatrices& matrices);

// Clears the camera's area of the active target by its clear flags (the
// background colour is taken to linear space when the active colour space
// is linear); colorOnly leaves depth and stencil alone.
void Clear(Camera& camera, ShaderPassContext& context, bool colorOnly = false);
// The colour a background clears to: r, g and b through the sRGB decoding
// curve in linear colour space (1), as given otherwise; alpha unchanged.
ColorRGBAf GetClearColor(const ColorRGBAf& background, int32_t colorSpace);

// With clear flags 1 and a skybox material: skybox events around the draw.
void RenderCameraSkybox(Camera& camera);

// The depth-texture decision: "SOFTPARTICLES_ON" and which of the depth and
// depth-normals textures this render makes (through the hooks).
void UpdateDepthTextures(Camera& camera, CameraCullingResults& results, ShaderPassContext& context);

// After a render: the render loop's textures and context, the temporaries of
// the command buffers of the lights the camera saw, the depth textures and
// the camera's shadow-map cache.
void ReleaseTemporaries(Camera& camera, CameraCullingResults* results);

// A scripted render of one camera: state saved and restored (unless
// kRenderFlagNoStateSave), culled on demand with the replacement shader and
// tag, rendered with kRenderFlagEvenIfDisabled (and kRenderFlagNoMessages
// with a replacement shader). The saved state and current camera come back
// on every exit, also when the device cannot render.
void RenderOnDemand(Camera& camera, uint32_t renderFlags, InstanceID replacementShader, const char* replacementTag);

// Renders the faces in faceMask (bit i: face i of +X, -X, +Y, -Y, +Z, -Z)
// from the camera's position with a 90 degree square view into a readable
// RGB24 or ARGB32 Cubemap, or into a cube render texture. False, with an
// error, for a target that cannot take it or when no temporary target can
// be had; true otherwise (also for an empty mask). The camera's settings and
// the device state are restored, and a frame this call started is finished
// on every exit.
bool RenderToCubemap(Camera& camera, Texture* target, int32_t faceMask);
}  // namespace CameraRender

// Installs the camera layer's render sequence (culling, then RenderCulled
// with the global pass context), the render loop's camera set-up and skybox
// hooks, the GUI layer's draw and, when none are installed, the forward
// loop's services (the camera's clear; no ambient values or shadows); Uninstall removes them when they are still the ones in place.
void InstallCameraRenderSequence();
void UninstallCameraRenderSequence();
