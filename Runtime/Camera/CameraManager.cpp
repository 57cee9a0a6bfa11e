/*
 * Keeps the enabled cameras in two depth-sorted ID lists and runs the culling and drawing of each
 * one through replaceable services. A render pass raises m_Rendering, walks one list, lowers the
 * flag and then applies the registrations and removals queued meanwhile, so list iterators stay
 * valid while camera callbacks run. The lists hold instance IDs, which are resolved again at each
 * use, so a destroyed camera shows up as null rather than as a dangling pointer. A separate
 * circular list of behaviour nodes drives the OnRenderObject calls. Create must run before
 * GetCameraManager is used; the device and screen callbacks reach the manager through the same
 * global.
 */
#include "Runtime/Camera/CameraManager.h"

#include <algorithm>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraServices.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"
#include "Runtime/Player/Services/GraphicsLayerInterfaces.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"

namespace
{
CameraManager* s_CameraManager = nullptr;

// The screen manager's view of the camera manager.
class ScreenCameraInterface : public CameraManagerInterface
{
public:
    // The interface object is static and outlives the manager, hence the null check.
    void ScreenSizeChanged() override
    {
        if (s_CameraManager != nullptr)
            s_CameraManager->ResetCameraAspects();
    }
};
ScreenCameraInterface s_ScreenInterface;
// Whatever interface was installed before Create; Destroy puts it back.
CameraManagerInterface* s_PreviousScreenInterface = nullptr;

// A plain function, because the device's callback list is given a function pointer; it finds the
// manager through the global.
void ClearAllIntermediateRenderersCallback()
{
    if (s_CameraManager != nullptr)
        s_CameraManager->ClearAllIntermediateRenderers();
}

// Null when the ID no longer names a live camera, so callers check the result.
Camera* ResolveCamera(InstanceID id)
{
    return PPtr<Camera>::FromInstanceID(id).Dereference();
}

// Erases every entry equal to the ID and does nothing when there is none, so callers need not look
// first.
void RemoveAll(CameraManager::CameraList& list, InstanceID id)
{
    list.remove(id);
}

// The behaviour list is circular: an empty head points at itself both ways, which is what IsEmpty
// tests.
void InitHead(BehaviourListNode& head)
{
    head.prev = &head;
    head.next = &head;
}

void PushBack(BehaviourListNode& head, BehaviourListNode& node)
{
    // Unlinking first means a node that is already listed moves to the end instead of being linked
    // twice.
    node.RemoveFromList();
    node.prev = head.prev;
    node.next = &head;
    // The old last node is reached through head.prev, so this must come before head.prev is
    // overwritten. With head and A listed, pushing B sets A.next to B and then head.prev to B.
    head.prev->next = &node;
    head.prev = &node;
}

bool IsEmpty(const BehaviourListNode& head)
{
    return head.next == &head;
}
}  // namespace

CameraManager::CameraManager() : m_CurrentCamera(kInstanceIDNone), m_Rendering(false)
{
    InitHead(m_RenderObjectBehaviours);
}

CameraManager::~CameraManager()
{
    // Unlink the behaviours without touching them.
    while (!IsEmpty(m_RenderObjectBehaviours))
        m_RenderObjectBehaviours.next->RemoveFromList();
    m_RenderObjectBehaviours.prev = nullptr;
    m_RenderObjectBehaviours.next = nullptr;
}

void CameraManager::Create()
{
    // A second call keeps the existing manager and does not register the callback again.
    if (s_CameraManager != nullptr)
        return;
    s_CameraManager = QUARN_NEW(CameraManager, kMemRenderer)();
    // The halo manager belongs with the halos and is made by their module.
    GetGfxDeviceCallbackList3().Register(&ClearAllIntermediateRenderersCallback);
    s_PreviousScreenInterface = SetCameraManagerInterface(&s_ScreenInterface);
}

void CameraManager::Destroy()
{
    if (s_CameraManager == nullptr)
        return;
    // Restores the earlier interface only while ours is still installed; one that was set later by
    // other code stays.
    if (GetCameraManagerInterface() == &s_ScreenInterface)
        SetCameraManagerInterface(s_PreviousScreenInterface);
    s_PreviousScreenInterface = nullptr;
    GetGfxDeviceCallbackList3().Unregister(&ClearAllIntermediateRenderersCallback);
    QUARN_DELETE(s_CameraManager, kMemRenderer);
    s_CameraManager = nullptr;
}

// ---------------------------------------------------------------------------
// Registration

void CameraManager::RegisterCamera(Camera& camera)
{
    const InstanceID id = camera.GetInstanceID();
    // A pass is walking the lists, so only the ID is queued. Dropping a queued removal keeps an ID
    // out of both pending lists at once. An ID queued twice is still listed once, since the second
    // registration removes the first entry.
    if (m_Rendering)
    {
        RemoveAll(m_PendingRemove, id);
        m_PendingAdd.push_back(id);
        return;
    }
    RemoveAll(m_PendingAdd, id);
    RemoveAll(m_PendingRemove, id);
    // Both lists are cleared of the ID because the camera's target may have changed since it was
    // entered.
    RemoveAll(m_Cameras, id);
    RemoveAll(m_OffscreenCameras, id);

    CameraList& list = camera.HasResolvedTargetTexture() ? m_OffscreenCameras : m_Cameras;
    const float depth = camera.GetDepth();
    CameraList::iterator it = list.begin();
    // Stops at the first camera that is strictly deeper. With depths -1 and 0 listed, a new 0
    // passes both and goes last, while a new -5 goes first. Entries that no longer resolve have no
    // depth and are stepped over.
    for (; it != list.end(); ++it)
    {
        Camera* other = ResolveCamera(*it);
        if (other == nullptr)
            continue;
        if (other->GetDepth() > depth)
            break;
    }
    list.insert(it, id);
}

void CameraManager::UnregisterCamera(Camera& camera)
{
    const InstanceID id = camera.GetInstanceID();
    // A queued registration must go too, or the camera would come back when the pass ends.
    RemoveAll(m_PendingAdd, id);
    RemoveAll(m_PendingRemove, id);
    if (m_Rendering)
    {
        // The entry stays in its list until the pass ends, so the walk is not disturbed.
        m_PendingRemove.push_back(id);
    }
    else
    {
        RemoveAll(m_Cameras, id);
        RemoveAll(m_OffscreenCameras, id);
    }
    // During a pass the lists still hold this camera, so the front may be the camera itself. The
    // test runs again when ApplyPendingChanges repeats the removal.
    if (m_CurrentCamera == id)
        m_CurrentCamera = m_Cameras.empty() ? kInstanceIDNone : m_Cameras.front();
}

// Must run with m_Rendering false; otherwise the calls below would only queue the same IDs again.
void CameraManager::ApplyPendingChanges()
{
    CameraList removals;
    // Swapped out first, because UnregisterCamera edits m_PendingRemove while this loop runs.
    removals.swap(m_PendingRemove);
    for (InstanceID id : removals)
    {
        if (Camera* camera = ResolveCamera(id))
            UnregisterCamera(*camera);
        else
        {
            // The camera was destroyed after it was queued, so there is no object to unregister
            // and the bare ID is erased.
            RemoveAll(m_Cameras, id);
            RemoveAll(m_OffscreenCameras, id);
        }
    }
    CameraList additions;
    additions.swap(m_PendingAdd);
    for (InstanceID id : additions)
    {
        if (Camera* camera = ResolveCamera(id))
            RegisterCamera(*camera);
    }
}

// ---------------------------------------------------------------------------
// Rendering

void CameraManager::RenderOneCamera(Camera& camera)
{
    CameraRenderSequence* sequence = GetCameraRenderSequence();
    // Without a sequence the results stay null: nothing is culled or drawn, but the velocity
    // update and the cleanup still run.
    CameraCullingResults* results = sequence != nullptr ? sequence->CreateCullingResults() : nullptr;
    if (camera.GetEnabled())
    {
        if (sequence != nullptr && results != nullptr)
            sequence->CullForRendering(camera, *results);
        // A culling callback may have disabled the camera.
        if (camera.GetEnabled())
        {
            camera.UpdateVelocity();
            if (sequence != nullptr && results != nullptr)
                sequence->RenderCulled(camera, *results, 4);
            if (RendererSceneServices* scene = GetRendererSceneServices())
                scene->ClearCameraIntermediateRenderers(camera);
        }
    }
    // Outside the enabled checks, so the results are released even when the camera was disabled
    // before or during culling.
    if (sequence != nullptr && results != nullptr)
        sequence->DestroyCullingResults(results);
}

void CameraManager::RenderOffscreenCameras()
{
    // From here on, RegisterCamera and UnregisterCamera queue their changes instead of editing the
    // list being walked.
    m_Rendering = true;
    for (InstanceID id : m_OffscreenCameras)
    {
        Camera* camera = ResolveCamera(id);
        if (camera == nullptr)
        {
            // A dead entry leaves no current camera, rather than the one from the step before.
            m_CurrentCamera = kInstanceIDNone;
            continue;
        }
        m_CurrentCamera = id;
        RenderOneCamera(*camera);
    }
    // Still inside the pass, so camera changes made by the probe update are queued as well.
    if (RendererSceneServices* scene = GetRendererSceneServices())
        scene->UpdateReflectionProbes();
    m_Rendering = false;
    ApplyPendingChanges();
}

void CameraManager::RenderCameras(int32_t displayIndex)
{
    m_Rendering = true;
    for (InstanceID id : m_Cameras)
    {
        Camera* camera = ResolveCamera(id);
        // Skipped cameras leave the current camera untouched, unlike dead entries in the
        // off-screen pass.
        if (camera == nullptr || camera->GetTargetDisplay() != displayIndex || !IsDisplayActive(displayIndex))
            continue;
        RendererSceneServices* scene = GetRendererSceneServices();
        if (scene != nullptr)
            scene->PerformPendingRebuild();
        m_CurrentCamera = id;
        RenderOneCamera(*camera);
        // Read again: the camera's callbacks may have changed the services.
        if (RendererSceneServices* after = GetRendererSceneServices())
            after->ApplyPendingRemovals();
    }
    m_Rendering = false;
    ApplyPendingChanges();
}

// ---------------------------------------------------------------------------
// Frame services

bool CameraManager::AnyCameraNeedsMotionVectors() const
{
    for (const CameraList* list : {&m_Cameras, &m_OffscreenCameras})
    {
        for (InstanceID id : *list)
        {
            Camera* camera = ResolveCamera(id);
            // Tests a single bit, so other depth texture modes may be set at the same time.
            if (camera != nullptr && camera->GetEnabled() &&
                (camera->GetDepthTextureMode() & Camera::kDepthTextureMotionVectors) != 0)
                return true;
        }
    }
    return false;
}

void CameraManager::SavePreviousViewProjections()
{
    for (CameraList* list : {&m_Cameras, &m_OffscreenCameras})
    {
        for (InstanceID id : *list)
        {
            if (Camera* camera = ResolveCamera(id))
                camera->SavePreviousViewProjection();
        }
    }
}

void CameraManager::ClearIntermediateRenderers()
{
    RendererSceneServices* scene = GetRendererSceneServices();
    if (scene == nullptr)
        return;
    scene->UpdateDirtyBounds();
    for (CameraList* list : {&m_OffscreenCameras, &m_Cameras})
    {
        for (InstanceID id : *list)
        {
            if (Camera* camera = ResolveCamera(id))
                scene->ClearCameraIntermediateRenderers(*camera);
        }
    }
}

void CameraManager::ClearAllIntermediateRenderers()
{
    RendererSceneServices* scene = GetRendererSceneServices();
    if (scene == nullptr)
        return;
    scene->ClearGlobalIntermediateRenderers();
    for (CameraList* list : {&m_OffscreenCameras, &m_Cameras})
    {
        for (InstanceID id : *list)
        {
            if (Camera* camera = ResolveCamera(id))
                scene->ClearCameraIntermediateRenderers(*camera);
        }
    }
}

void CameraManager::ResetCameraAspects()
{
    // Off-screen cameras are left out, and an aspect that is not automatic is kept.
    for (InstanceID id : m_Cameras)
    {
        Camera* camera = ResolveCamera(id);
        if (camera != nullptr && camera->IsAspectAutomatic())
            camera->ResetAspect();
    }
}

void CameraManager::OnRenderBufferReleased(GfxRenderSurface* surface, InstanceID renderTexture)
{
    // Copies: a camera that drops its target moves between the lists.
    const CameraList offscreen = m_OffscreenCameras;
    // Both copies are taken before the first call. With live lists, a camera that moved from
    // off-screen to on-screen would be notified twice.
    const CameraList onscreen = m_Cameras;
    for (const CameraList* list : {&offscreen, &onscreen})
    {
        for (InstanceID id : *list)
        {
            if (Camera* camera = ResolveCamera(id))
                camera->OnRenderBufferReleased(surface, renderTexture);
        }
    }
}

void CameraManager::OnRenderTextureReleased(InstanceID renderTexture)
{
    // A copy, since a camera that loses its target may register itself again during the walk.
    const CameraList offscreen = m_OffscreenCameras;
    for (InstanceID id : offscreen)
    {
        if (Camera* camera = ResolveCamera(id))
            camera->OnRenderTextureReleased(renderTexture);
    }
}

// ---------------------------------------------------------------------------
// OnRenderObject

void CameraManager::AddRenderObjectBehaviour(BehaviourListNode& node)
{
    PushBack(m_RenderObjectBehaviours, node);
}

void CameraManager::RemoveRenderObjectBehaviour(BehaviourListNode& node)
{
    // Works for whichever list holds the node, including the temporary one in
    // InvokeOnRenderObject.
    node.RemoveFromList();
}

void CameraManager::InvokeOnRenderObject()
{
    // The splice below needs at least one node: with an empty list it would link the member head
    // itself into the temporary list.
    if (IsEmpty(m_RenderObjectBehaviours))
        return;
    BehaviourListNode pending;
    InitHead(pending);
    // Move every node to the temporary list.
    pending.next = m_RenderObjectBehaviours.next;
    pending.prev = m_RenderObjectBehaviours.prev;
    // The first and last nodes still point at the member head, so both are redirected to the
    // temporary one.
    pending.next->prev = &pending;
    pending.prev->next = &pending;
    InitHead(m_RenderObjectBehaviours);

    RenderObjectMessageServices* messages = GetRenderObjectMessageServices();
    while (!IsEmpty(pending))
    {
        BehaviourListNode* node = pending.next;
        // Moved back before the call, so the behaviour can unlink itself and the loop still
        // continues from the temporary head. A node linked in during the pass joins the member
        // list, which this loop does not walk.
        PushBack(m_RenderObjectBehaviours, *node);
        if (messages != nullptr && node->owner != nullptr)
            messages->SendRenderObject(*node->owner);
    }
    pending.prev = nullptr;
    pending.next = nullptr;
}

// ---------------------------------------------------------------------------
// Current camera

void CameraManager::AddProjector(InstanceID projector, uint32_t value)
{
    // Relies on the vector being sorted by ID, and inserting at the found place keeps it so. With
    // 3 and 7 stored, adding 5 finds 7 and inserts before it.
    auto it = std::lower_bound(m_Projectors.begin(), m_Projectors.end(), projector,
                               [](const ProjectorEntry& entry, InstanceID id) { return entry.projector < id; });
    if (it != m_Projectors.end() && it->projector == projector)
        it->value = value;
    else
        m_Projectors.insert(it, ProjectorEntry{projector, value});
}

void CameraManager::RemoveProjector(InstanceID projector)
{
    auto it = std::lower_bound(m_Projectors.begin(), m_Projectors.end(), projector,
                               [](const ProjectorEntry& entry, InstanceID id) { return entry.projector < id; });
    // An unknown projector is ignored; without the ID test its successor would be erased.
    if (it != m_Projectors.end() && it->projector == projector)
        m_Projectors.erase(it);
}

Camera* CameraManager::GetCurrentCamera() const
{
    return ResolveCamera(m_CurrentCamera);
}

void CameraManager::SetCurrentCamera(Camera* camera)
{
    m_CurrentCamera = camera != nullptr ? camera->GetInstanceID() : kInstanceIDNone;
}

CameraManager& GetCameraManager()
{
    // No null check: valid only between Create and Destroy. Code that may run outside that span
    // uses GetCameraManagerPtr.
    return *s_CameraManager;
}

CameraManager* GetCameraManagerPtr()
{
    return s_CameraManager;
}

Camera* GetCurrentCamera()
{
    return s_CameraManager != nullptr ? s_CameraManager->GetCurrentCamera() : nullptr;
}

void PrepareSceneForRendering()
{
    // Either module may be absent; its step is then skipped and the other still runs.
    if (IParticleSystem* particles = GetIParticleSystem())
        particles->FinishUpdate();
    if (RendererSceneServices* scene = GetRendererSceneServices())
    {
        scene->UpdateLights();
        scene->ApplyRendererUpdates();
    }
}
