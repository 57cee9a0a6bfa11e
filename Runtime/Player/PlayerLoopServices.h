// What the player loop asks of the engine services it drives each frame and
// that it reaches through an installed object rather than by a direct call:
// the graphics device, the rendering services (cameras, renderers, render
// textures, skinning, shaders, procedural materials), the input side (input
// manager, GUI event queue), the screen side (screen manager, screenshots)
// and the platform side (the shell's entry points and queues, background job
// completions).
//
// Each service installs its object at start-up (the owner of the service, or
// the player's start-up on its behalf). With nothing installed the loop
// skips what that object would do, as each class below documents: a player
// without a device renders nothing, one without an input manager samples no
// input, and so on. Main thread only.
#pragma once

#include <cstdint>

// The graphics device as the frame uses it.
class PlayerLoopDevice
{
public:
    virtual ~PlayerLoopDevice() {}

    // The asynchronous texture and mesh uploads, with the current quality
    // level's upload time slice and buffer size.
    virtual void ServiceAsyncUploads() = 0;
    // The present-timing query: true when the frame is presented at its end.
    virtual bool IsPresentAtFrameEnd() = 0;
    // Clears the frame statistics.
    virtual void ClearStats() = 0;
    // True when the device waits for its job fences after rendering rather
    // than before the late update.
    virtual bool WaitFencesAfterRender() = 0;
    virtual void WaitAsyncJobFences() = 0;
    // False while the device is lost.
    virtual bool IsValidState() = 0;
    // Tries to recover a lost device; true when it did.
    virtual bool HandleInvalidState() = 0;
    virtual void FinishAllAsyncCommands() = 0;
    virtual bool IsInsideFrame() = 0;
    virtual void StartFrame() = 0;
    virtual void FinishFrame() = 0;
    virtual void SetFlipProjectionY(bool flip) = 0;
    // Presents the back buffer (no parameters).
    virtual void ShowFrame() = 0;
    virtual bool IsSRGBOutputEnabled() = 0;
    virtual void SetSRGBOutput(bool enabled) = 0;
    // Selects the output display (nothing on a single-display platform).
    virtual void SetActiveDisplay(int32_t displayIndex) = 0;
    virtual void SetStereoTarget(int32_t eye) = 0;
    // GfxRendererType; 16 is Metal.
    virtual int32_t GetRendererType() = 0;
    // Hands the frame index to the dynamic vertex buffers.
    virtual void BeginDynamicBufferFrame(uint32_t frameIndex) = 0;
};

// Cameras, the renderer scene, render textures, skinning, shaders and
// procedural materials.
class PlayerLoopRendering
{
public:
    virtual ~PlayerLoopRendering() {}

    // If any enabled camera asks for motion vectors: every renderer copies its
    // world matrix into its previous-frame matrix and every camera stores its
    // view-projection as the previous one.
    virtual void StorePreviousFrameMatrices() = 0;
    // The renderer scene sends became-invisible notifications and rolls its
    // visibility flags.
    virtual void UpdateVisibility() = 0;
    // The temporary render-texture pool releases what it did not use for 15
    // frames.
    virtual void ReleaseUnusedTemporaryRenderTextures() = 0;
    // Lets the procedural-material system (when there is one) process its
    // queue without waiting.
    virtual void ProcessProceduralMaterialQueue() = 0;
    // Renderer preparation after the particle module finished its update:
    // light-probe proxy volumes are refreshed, every renderer whose transform
    // changed updates its matrices and bounds.
    virtual void PrepareRenderers() = 0;
    virtual void UpdateSkinnedMeshes() = 0;
    // Batch mode: the cameras update without rendering.
    virtual void UpdateCamerasWithoutRendering() = 0;
    // The cameras that render into textures.
    virtual void RenderAllCameras() = 0;
    // Makes the back buffer the render target.
    virtual void SetBackBufferActive() = 0;
    // The on-screen cameras of one display.
    virtual void RenderDisplayCameras(int32_t displayIndex) = 0;
    // Releases the frame's intermediate renderers.
    virtual void ReleaseIntermediateRenderers() = 0;
    // The shader system processes its pending shader changes.
    virtual void ProcessPendingShaderChanges() = 0;
};

// The input manager and the GUI event queue.
class PlayerLoopInput
{
public:
    virtual ~PlayerLoopInput() {}

    // The pointer position in screen pixels.
    virtual void GetPointerPosition(float& outX, float& outY) = 0;
    // Merges the axis sources (while the world is playing).
    virtual void CombineAxisSources() = 0;
    virtual bool GetInputFocus() = 0;
    virtual void ResetInputAxes() = 0;
    // End of frame: the input manager's frame input and the GUI event queue.
    virtual void ClearFrameInput() = 0;
    virtual void ClearGUIEvents() = 0;
};

// The screen manager and the screenshot capture.
class PlayerLoopScreen
{
public:
    virtual ~PlayerLoopScreen() {}

    virtual int32_t GetWidth() = 0;
    virtual int32_t GetHeight() = 0;
    virtual void SetCursorInsideWindow(bool inside) = 0;
    // Applies a pending resolution request; true when one was applied.
    virtual bool ApplyPendingResolution() = 0;
    // The current display (nothing on a single-display platform).
    virtual void SetCurrentDisplay(int32_t displayIndex) = 0;
    virtual bool IsStereoscopic() = 0;
    // Captures the screenshots requested for this frame.
    virtual void CaptureScreenshots() = 0;
};

// The platform: the shell's entry points and queues, and the main-thread
// completions of background jobs.
class PlayerLoopPlatform
{
public:
    virtual ~PlayerLoopPlatform() {}

    // The main-thread completion of every finished background job.
    virtual void RunBackgroundJobCompletions() = 0;
    // Detaches every finished streamed bundle download.
    virtual void DetachFinishedStreamedBundles() = 0;
    // Delivers the events the shell noted since the last frame.
    virtual void DeliverPendingEvents() = 0;
    // Drains the queue of script messages.
    virtual void SendQueuedMessages() = 0;
    // Delivers at most one queued game-centre result.
    virtual void DrainGameCenterCallbackQueue() = 0;
    // The displays; re-read after each display.
    virtual int32_t GetDisplayCount() = 0;
    virtual bool IsDisplayActive(int32_t displayIndex) = 0;
};

// Each setter installs the object (null uninstalls) and returns the previous
// one.
PlayerLoopDevice* SetPlayerLoopDevice(PlayerLoopDevice* device);
PlayerLoopDevice* GetPlayerLoopDevice();
PlayerLoopRendering* SetPlayerLoopRendering(PlayerLoopRendering* rendering);
PlayerLoopRendering* GetPlayerLoopRendering();
PlayerLoopInput* SetPlayerLoopInput(PlayerLoopInput* input);
PlayerLoopInput* GetPlayerLoopInput();
PlayerLoopScreen* SetPlayerLoopScreen(PlayerLoopScreen* screen);
PlayerLoopScreen* GetPlayerLoopScreen();
PlayerLoopPlatform* SetPlayerLoopPlatform(PlayerLoopPlatform* platform);
PlayerLoopPlatform* GetPlayerLoopPlatform();
