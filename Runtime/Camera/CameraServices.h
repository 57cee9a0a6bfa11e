#pragma once

// What the camera layer asks of the subsystems that draw with it but sit
// above it or are still to be built: render textures (the texture layer),
// culling and the render sequence of one camera, the renderer scene with its
// intermediate renderers, lights and reflection probes, and the scripting
// bridge's "OnRenderObject" call. Each owner installs its interface at
// start-up and removes it (null) at shut-down, on the main thread.
//
// While an interface is not installed the camera layer answers as that
// subsystem would with nothing to serve: no reference resolves to a render
// texture (so every camera draws to the screen), no camera is culled or
// rendered (the manager still walks its lists, sets the current camera and
// keeps its velocity), there is no renderer scene to update, and no script
// receives "OnRenderObject".

#include <cstdint>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"

class Behaviour;
class Camera;
struct CameraCullingResults;
struct GfxRenderSurface;

// The texture layer's render textures (class RenderTexture).
class RenderTextureServices
{
public:
    virtual ~RenderTextureServices() {}

    // True when the instance ID names a live or loadable render texture.
    virtual bool IsRenderTexture(InstanceID texture) = 0;
    // The texture's width and height; false when it is not a render texture.
    virtual bool GetSize(InstanceID texture, int32_t& outWidth, int32_t& outHeight) = 0;
    // The texture's colour and depth surfaces (made when missing); null when
    // it has none.
    virtual GfxRenderSurface* GetColorSurface(InstanceID texture) = 0;
    virtual GfxRenderSurface* GetDepthSurface(InstanceID texture) = 0;
    // Releases the texture's surfaces (a camera being destroyed releases its
    // target texture).
    virtual void Release(InstanceID texture) = 0;
    // Makes the back buffer the active render target.
    virtual void SetBackBufferActive() = 0;
};

// Culling and the render sequence of one camera.
class CameraRenderSequence
{
public:
    virtual ~CameraRenderSequence() {}

    // A fresh culling result for one camera's pass; DestroyCullingResults
    // releases it.
    virtual CameraCullingResults* CreateCullingResults() = 0;
    virtual void DestroyCullingResults(CameraCullingResults* results) = 0;
    // Culls the camera with the standard culling flags. A culling callback
    // may disable the camera.
    virtual void CullForRendering(Camera& camera, CameraCullingResults& results) = 0;
    // Renders what was culled, with the render flags and the global shader
    // property sheet.
    virtual void RenderCulled(Camera& camera, CameraCullingResults& results, uint32_t renderFlags) = 0;
};

// The renderer scene and what it gathers for the frame: intermediate
// renderers (global and per camera), the per-frame light update, the queue of
// renderers waiting for a transform or bounds refresh, and reflection probes.
class RendererSceneServices
{
public:
    virtual ~RendererSceneServices() {}

    // Every renderer copies its world matrix into its previous one.
    virtual void SavePreviousMatrices() = 0;
    // Renderers that were not seen this frame are told they became
    // invisible; the visibility flags roll over to the next frame.
    virtual void EndFrameVisibility() = 0;
    // The scene carries out a pending rebuild of its node list.
    virtual void PerformPendingRebuild() = 0;
    // The renderer removals queued while a camera rendered take effect.
    virtual void ApplyPendingRemovals() = 0;
    // Refreshes the bounds of renderers marked dirty.
    virtual void UpdateDirtyBounds() = 0;
    // Destroys the intermediate renderers queued for all cameras.
    virtual void ClearGlobalIntermediateRenderers() = 0;
    // Destroys the intermediate renderers queued for this camera only.
    virtual void ClearCameraIntermediateRenderers(Camera& camera) = 0;
    // The light manager's per-frame update.
    virtual void UpdateLights() = 0;
    // Refreshes every renderer queued for a transform or bounds update.
    virtual void ApplyRendererUpdates() = 0;
    // The reflection-probe manager's per-frame update, after the off-screen
    // cameras rendered.
    virtual void UpdateReflectionProbes() = 0;
    // The camera is being cleaned up: what culling kept for it (its LOD
    // states) goes.
    virtual void ForgetCamera(Camera& camera) {}
};

// The scripting bridge's part of CameraManager::InvokeOnRenderObject.
class RenderObjectMessageServices
{
public:
    virtual ~RenderObjectMessageServices() {}

    // Runs the behaviour's start methods when it has not started, then its
    // "OnRenderObject" method when its game object is active.
    virtual void SendRenderObject(Behaviour& behaviour) = 0;
};

// Each setter installs (null removes) and returns the previous interface.
RenderTextureServices* SetRenderTextureServices(RenderTextureServices* services);
RenderTextureServices* GetRenderTextureServices();
CameraRenderSequence* SetCameraRenderSequence(CameraRenderSequence* sequence);
CameraRenderSequence* GetCameraRenderSequence();
RendererSceneServices* SetRendererSceneServices(RendererSceneServices* services);
RendererSceneServices* GetRendererSceneServices();
RenderObjectMessageServices* SetRenderObjectMessageServices(RenderObjectMessageServices* services);
RenderObjectMessageServices* GetRenderObjectMessageServices();

// The rendering size of display 1 to 7 as the platform reports it; false for
// a display it does not report. Installed by the player; with none
// installed no such display exists.
typedef bool (*DisplayRenderingSizeQuery)(int32_t displayIndex, int32_t& outWidth, int32_t& outHeight);
DisplayRenderingSizeQuery SetDisplayRenderingSizeQuery(DisplayRenderingSizeQuery query);
DisplayRenderingSizeQuery GetDisplayRenderingSizeQuery();
bool GetDisplayRenderingSize(int32_t displayIndex, int32_t& outWidth, int32_t& outHeight);
// Whether cameras of that display render: on this platform only display 0.
bool IsDisplayActive(int32_t displayIndex);
