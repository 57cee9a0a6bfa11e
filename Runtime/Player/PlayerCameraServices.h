// The camera layer's side of the player loop's rendering steps and of
// super-size screenshots. The player's start-up installs them
// (InstallPlayerCameraServices) and its shut-down removes them.
//
// PlayerCameraRendering carries the steps that belong to the camera manager
// and the renderer scene: previous-frame matrices when a camera wants motion
// vectors, the end-of-frame visibility, the renderer preparation, the
// off-screen and per-display camera passes, the back buffer made active
// again, and the release of the frame's intermediate renderers (in batch
// mode the only camera work), and the temporary render-texture pool's
// per-frame purge. The loop's other rendering steps belong to subsystems
// this player does not have yet (procedural materials, skinning); they do
// nothing here until those subsystems join. The shader system's pending
// changes are the shaders whose programs failed while drawing
// (Shader::ProcessPendingShaderFixups). After a scene load every free pooled
// temporary render texture is destroyed and the device forgets its cached
// state (the scene loading's rendering refresh).
//
// PlayerCameraScreenshots lets super-size capture shift the projections of
// the on-screen cameras.
//
// PlayerScriptRenderHooks joins script components and the camera manager:
// components whose script has "OnRenderObject" link into the camera
// manager's render-object list, and the manager's OnRenderObject pass calls
// them (MonoBehaviour::RenderObject); components with "OnRenderImage" join
// their camera's image-filter chain, which calls them each frame. Main
// thread.
#pragma once

#include "Runtime/Camera/CameraServices.h"
#include "Runtime/Mono/ScriptComponentHosts.h"
#include "Runtime/Player/PlayerLoopServices.h"
#include "Runtime/Player/ScreenshotCapture.h"

class PlayerCameraRendering : public PlayerLoopRendering
{
public:
    void StorePreviousFrameMatrices() override;
    void UpdateVisibility() override;
    void ReleaseUnusedTemporaryRenderTextures() override;
    void ProcessProceduralMaterialQueue() override;
    void PrepareRenderers() override;
    void UpdateSkinnedMeshes() override;
    void UpdateCamerasWithoutRendering() override;
    void RenderAllCameras() override;
    void SetBackBufferActive() override;
    void RenderDisplayCameras(int32_t displayIndex) override;
    void ReleaseIntermediateRenderers() override;
    void ProcessPendingShaderChanges() override;
};

class PlayerCameraScreenshots : public ScreenshotSceneServices
{
public:
    void GetOnScreenCameras(dynamic_array<ScreenshotCamera>& outCameras) override;
    void SetNormalizedViewportRect(InstanceID camera, const Rectf& rect) override;
    void ResetProjectionMatrix(InstanceID camera) override;
    bool GetProjection(InstanceID camera, float& outPixelWidth, float& outPixelHeight, Matrix4x4f& outProjection,
                       bool& outOrthographic) override;
    void SetProjectionMatrix(InstanceID camera, const Matrix4x4f& projection) override;
};

class PlayerScriptRenderHooks : public ScriptRenderHost, public RenderObjectMessageServices
{
public:
    // ScriptRenderHost.
    void AddRenderObject(BehaviourListNode& node) override;
    // Enters the behaviour in the camera's image-filter chain
    // (ImageFilters.h), whose stage calls the script callback.
    void AddImageFilter(Component& camera, MonoBehaviour& behaviour, ScriptImageFilterCallback callback, bool opaque,
                        bool transformsToLDR) override;
    void RemoveImageFilter(Component& camera, MonoBehaviour& behaviour, ScriptImageFilterCallback callback) override;
    // RenderObjectMessageServices: script components only.
    void SendRenderObject(Behaviour& behaviour) override;
};

// The scene loading's rendering refresh (installed by
// InstallPlayerCameraServices).
void RefreshRenderingAfterSceneLoad();

// Installs all three, the renderer scene as the camera layer's
// renderer-scene services and the scene loading's rendering refresh;
// Uninstall removes them when they are still the ones installed (the scene
// is destroyed).
void InstallPlayerCameraServices();
void UninstallPlayerCameraServices();
