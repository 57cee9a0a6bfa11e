#pragma once

// CameraManager: the one registry of the cameras that take part in
// rendering. A camera enters it while it is enabled on an active game object
// and leaves it when removed. Cameras with a target texture are kept in the
// off-screen list, the others in the on-screen list, each in ascending depth
// (a camera goes after all cameras of equal depth). Once per frame the player
// loop's render step renders the off-screen list, then the on-screen cameras
// of each active display.
//
// While a render pass runs the lists do not change: registrations and
// removals go to pending lists, applied when the pass ends (removals first).
// The current camera is the one being culled or rendered, or the last one;
// many rendering services read it (GetCurrentCamera).
//
// Created by CameraManager::Create (the post-registration callback carried
// by the GraphicsSettings class registration) and destroyed by
// CameraManager::Destroy; while it exists it is also installed as the
// screen manager's CameraManagerInterface. Main thread only.

#include <cstdint>
#include <list>
#include <vector>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/GameObjects/Behaviour.h"

class Camera;
struct GfxRenderSurface;

class CameraManager
{
public:
    typedef std::list<InstanceID> CameraList;

    CameraManager();
    ~CameraManager();
    CameraManager(const CameraManager&) = delete;
    CameraManager& operator=(const CameraManager&) = delete;

    // Builds the global manager (empty lists, no current camera), registers
    // ClearAllIntermediateRenderers in the device's third callback list and
    // installs the screen manager's camera interface.
    static void Create();
    // Undoes Create and clears the global.
    static void Destroy();

    // Enters or re-sorts a camera (any earlier entry is removed first).
    void RegisterCamera(Camera& camera);
    // Removes a camera; when it was current, the first on-screen camera
    // becomes current (none when that list is empty).
    void UnregisterCamera(Camera& camera);

    // Renders every off-screen camera, front to back; then the reflection
    // probes' per-frame update; then applies pending changes.
    void RenderOffscreenCameras();
    // Renders the on-screen cameras of the display (only display 0 is
    // active on this platform); then applies pending changes.
    void RenderCameras(int32_t displayIndex);
    // Pending removals, then pending additions.
    void ApplyPendingChanges();

    // True when an enabled camera of either list asks for motion vectors.
    bool AnyCameraNeedsMotionVectors() const;
    // Every on-screen, then off-screen camera stores its previous
    // view-projection.
    void SavePreviousViewProjections();
    // The renderer scene's dirty bounds, then each camera's intermediate
    // renderers (off-screen list first).
    void ClearIntermediateRenderers();
    // The global intermediate renderers, then each camera's (off-screen
    // first).
    void ClearAllIntermediateRenderers();
    // Every on-screen camera with an automatic aspect recomputes it.
    void ResetCameraAspects();
    void OnRenderBufferReleased(GfxRenderSurface* surface, InstanceID renderTexture);
    void OnRenderTextureReleased(InstanceID renderTexture);

    // Script components with "OnRenderObject" link themselves in while they
    // are added to their managers; the manager never allocates the nodes.
    void AddRenderObjectBehaviour(BehaviourListNode& node);
    void RemoveRenderObjectBehaviour(BehaviourListNode& node);
    // Calls each listed behaviour once through the scripting bridge's
    // RenderObjectMessageServices; one that unlinks during the pass is not
    // called again, one that links itself in is first called next pass.
    void InvokeOnRenderObject();

    // The projector set: projectors (by instance ID, each with the value
    // its render nodes carry: the render queue they draw at), ordered by
    // instance ID; adding a projector again replaces its value. The render
    // node queues of cameras offer each one a node (RenderNodeQueue.h).
    struct ProjectorEntry
    {
        InstanceID projector;
        uint32_t value;
    };
    void AddProjector(InstanceID projector, uint32_t value);
    void RemoveProjector(InstanceID projector);
    const std::vector<ProjectorEntry>& GetProjectors() const { return m_Projectors; }

    Camera* GetCurrentCamera() const;
    InstanceID GetCurrentCameraID() const { return m_CurrentCamera; }
    void SetCurrentCamera(Camera* camera);

    const CameraList& GetOnscreenCameras() const { return m_Cameras; }
    const CameraList& GetOffscreenCameras() const { return m_OffscreenCameras; }
    size_t GetCameraCount() const { return m_Cameras.size() + m_OffscreenCameras.size(); }
    bool IsRendering() const { return m_Rendering; }

private:
    // Culls, renders and cleans up one camera that is the current one.
    void RenderOneCamera(Camera& camera);

    InstanceID m_CurrentCamera;
    CameraList m_Cameras;
    CameraList m_OffscreenCameras;
    CameraList m_PendingAdd;
    CameraList m_PendingRemove;
    bool m_Rendering;
    BehaviourListNode m_RenderObjectBehaviours;
    std::vector<ProjectorEntry> m_Projectors;
};

// The manager; GetCameraManagerPtr is null outside Create..Destroy.
CameraManager& GetCameraManager();
CameraManager* GetCameraManagerPtr();
// The current camera, or null.
Camera* GetCurrentCamera();

// Once per frame before the first camera is culled (and by every on-demand
// render): the particle module finishes its update, the light manager's
// per-frame update, then the renderers queued for a refresh.
void PrepareSceneForRendering();
