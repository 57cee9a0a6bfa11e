#pragma once

// CanvasManager: the one list of root canvases and the canvas renderers that
// wait for a sync, and the canvas module's part of the player loop.
//
// Roots are kept in drawing order (CompareRootCanvases): render mode
// ascending; among CameraPlane roots the farther plane first, among overlay
// roots the smaller sorting order first; ties by instance ID. A renderer that
// changes enters its canvas's pending set (at most once); the canvas's frame
// update writes each pending renderer's changes into its records and empties
// the set.
//
// The module (InitCanvasModule) makes the manager and fills the player-loop
// slots of the canvas refits (6 and 30), the camera-plane follow (39), the
// frame update (40), the world and camera-plane submissions (41, 42) and the
// overlay draw of each display (43), the cameras' on-demand render hook, and
// the render-node fill of canvas batches. The frame update first raises the
// scripts' will-render event through the hook the scripting layer installs,
// then, root by root and down the nested canvases, waits for the canvas's
// last batch job, re-collects what asks for it, syncs the pending renderers
// and schedules the batch jobs of canvases whose batches changed. Overlay
// roots draw after their display's cameras; world roots go to every camera
// (off-screen ones first), camera-plane roots to their own camera, as
// intermediate renderers.
//
// Main thread only.

#include <cstdint>
#include <map>

#include "Runtime/Core/Containers/dynamic_array.h"

class Camera;

namespace UI
{
class Canvas;
class CanvasRenderer;

class CanvasManager
{
public:
    CanvasManager();
    ~CanvasManager();
    CanvasManager(const CanvasManager&) = delete;
    CanvasManager& operator=(const CanvasManager&) = delete;

    // Nothing when listed. An overlay canvas goes before the first root
    // whose sorting order is greater than its own; any other is appended.
    void AddRootCanvas(Canvas& canvas);
    // Also drops the canvas's pending renderers.
    void RemoveRootCanvas(Canvas& canvas);
    void SortRootCanvases();
    // The position in the list, or the list's length when absent.
    int32_t GetRootCanvasIndex(const Canvas& canvas) const;
    const dynamic_array<Canvas*>& GetRootCanvases() const { return m_Roots; }
    // List flag 4 on every root and every nested canvas below one.
    void MarkAllRootCanvases();
    static bool CompareRootCanvases(Canvas* a, Canvas* b);

    // Only for a canvas whose object is active in the hierarchy.
    void AddDirtyRenderer(Canvas& canvas, CanvasRenderer& renderer);
    void RemoveDirtyRenderer(Canvas& canvas, CanvasRenderer& renderer);
    void ForgetCanvas(Canvas& canvas);
    // Every pending renderer of the canvas writes its records; the set is
    // emptied.
    void SyncDirtyRenderers(Canvas& canvas);
    size_t GetDirtyRendererCount(Canvas& canvas) const;

    // The loop steps.
    void RefitRootCanvases();
    void RefitCameraCanvases();
    void UpdateCanvasesForFrame();
    void SubmitWorldSpaceCanvases();
    void SubmitCameraSpaceCanvases();
    void DrawOverlayCanvases(int32_t displayIndex);
    // The cameras' on-demand render: world roots and the camera-plane roots
    // of this camera.
    void SubmitCanvasesToCamera(Camera& camera);

private:
    typedef dynamic_array<CanvasRenderer*> PendingSet;
    void DropPendingSet(PendingSet& set);
    // The roots copied before a walk whose steps may change the list.
    dynamic_array<Canvas*>& SnapshotRoots();

    dynamic_array<Canvas*> m_Roots;
    dynamic_array<Canvas*> m_RootsSnapshot;
    std::map<Canvas*, PendingSet> m_Pending;
    // The set being synced, its storage kept from frame to frame.
    PendingSet m_Syncing;
    // The cameras of a world-space submission.
    dynamic_array<int32_t> m_Cameras;
};

// Null outside InitCanvasModule .. ShutdownCanvasModule.
CanvasManager* GetCanvasManagerPtr();

// Makes the manager, resolves the batch sheets' property names and fills
// the loop slots 6, 30, 39, 40, 41, 42 and 43, the on-demand camera hook and
// the canvas batches' node fill.
void InitCanvasModule();
// Empties the slots that still hold the module's steps and frees the
// manager.
void ShutdownCanvasModule();

// Raises the scripts' will-render event (the managed static
// Canvas.SendWillRenderCanvases); installed by the scripting layer, and
// called first by every frame update. With none installed the frame update
// starts with the canvases. Returns the previous hook.
typedef void (*CanvasWillRenderHook)();
CanvasWillRenderHook SetCanvasWillRenderHook(CanvasWillRenderHook hook);
CanvasWillRenderHook GetCanvasWillRenderHook();
}  // namespace UI
