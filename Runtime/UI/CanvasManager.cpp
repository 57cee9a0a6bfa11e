/*
 * Holds the root canvases and, per canvas, the renderers waiting for a sync, and drives both from
 * plain functions stored in the player loop's hook table. Each step function forwards to the
 * single manager behind s_Manager and does nothing while there is none. The refit steps place the
 * canvases, the frame update rebuilds their batches, and the submit and draw steps then hand the
 * results to cameras or displays. Most walks run over a copy of the root list, since a step may
 * change it. InitCanvasModule must run first; ShutdownCanvasModule detaches the steps before it
 * frees the manager.
 */
#include "Runtime/UI/CanvasManager.h"

#include <algorithm>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CameraServices.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Culling/RenderNodeQueue.h"
#include "Runtime/Camera/RenderLoops/CameraRender.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/Services/PlayerLoopHookTable.h"
#include "Runtime/Player/Services/ScreenManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasBatch.h"
#include "Runtime/UI/CanvasRenderer.h"

namespace UI
{
namespace
{
CanvasManager* s_Manager = nullptr;
// Lives apart from the manager: neither init nor shutdown touches it, so it may be installed
// before the module starts and stays installed across a restart.
CanvasWillRenderHook s_WillRender = nullptr;

void RefitRootCanvasesStep()
{
    if (s_Manager != nullptr)
        s_Manager->RefitRootCanvases();
}

void RefitCameraCanvasesStep()
{
    if (s_Manager != nullptr)
        s_Manager->RefitCameraCanvases();
}

void UpdateCanvasesForFrameStep()
{
    if (s_Manager != nullptr)
        s_Manager->UpdateCanvasesForFrame();
}

void SubmitWorldSpaceCanvasesStep()
{
    if (s_Manager != nullptr)
        s_Manager->SubmitWorldSpaceCanvases();
}

void SubmitCameraSpaceCanvasesStep()
{
    if (s_Manager != nullptr)
        s_Manager->SubmitCameraSpaceCanvases();
}

void DrawOverlayCanvasesStep(int32_t displayIndex)
{
    if (s_Manager != nullptr)
        s_Manager->DrawOverlayCanvases(displayIndex);
}

// A camera rendered outside the frame: the follow and frame update first,
// then the canvases it sees.
void RenderCanvasesOnDemand(Camera& camera)
{
    // Both steps run through the hook table rather than straight on the manager, so whatever fills
    // these slots is what runs. The rebuild step also raises the will-render hook again, once for
    // each on-demand render.
    GetPlayerLoopHookTable().Call(kHookCanvasRenderMode1Pass);
    GetPlayerLoopHookTable().Call(kHookCanvasRebuild);
    if (s_Manager != nullptr)
        s_Manager->SubmitCanvasesToCamera(camera);
}

// The depth test of the UI shaders: always in the overlay pass, less or
// equal when cameras draw the canvases.
constexpr float kZTestAlways = 8.0f;
constexpr float kZTestLessEqual = 4.0f;
FastPropertyName s_GUIZTestMode;

// The property is global and keeps its last value, so each step that submits or draws sets it
// first; otherwise camera canvases would inherit the overlay's mode, or the reverse. Without a
// shader pass context nothing is set.
void SetGUIZTestMode(float mode)
{
    if (ShaderPassContext* context = GetGlobalShaderPassContext())
        context->properties.SetFloat(s_GUIZTestMode, mode);
}

struct ModuleSlot
{
    int32_t slot;
    PlayerLoopHook step;
};
// One row per slot whose step takes no argument; the root refit fills two slots and so has two
// rows. The overlay draw is missing because its step takes a display index and goes through
// SetDisplayHook instead.
const ModuleSlot kModuleSlots[] = {
    {kHookCanvasFirstPass, &RefitRootCanvasesStep},
    {kHookCanvasSecondPass, &RefitRootCanvasesStep},
    {kHookCanvasRenderMode1Pass, &RefitCameraCanvasesStep},
    {kHookCanvasRebuild, &UpdateCanvasesForFrameStep},
    {kHookCanvasRenderMode2Draw, &SubmitWorldSpaceCanvasesStep},
    {kHookCanvasRenderMode1Draw, &SubmitCameraSpaceCanvasesStep},
};
constexpr size_t kModuleSlotCount = sizeof(kModuleSlots) / sizeof(kModuleSlots[0]);
// What SetHook returned for the row of the same index in kModuleSlots. Shutdown empties only the
// slots marked here, so a slot the module did not get is left alone.
bool s_SlotFilled[kModuleSlotCount] = {};
bool s_OverlaySlotFilled = false;

// A canvas without a game object counts as inactive.
bool IsCanvasActive(const Canvas& canvas)
{
    const GameObject* gameObject = canvas.GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActive();
}
}  // namespace

CanvasManager::CanvasManager()
    : m_Roots(kMemRenderer), m_RootsSnapshot(kMemRenderer), m_Syncing(kMemRenderer), m_Cameras(kMemRenderer)
{
}

// The pending renderers are not owned and may outlive the manager, so their back pointers are
// cleared here. The root canvases are not owned either and are left untouched.
CanvasManager::~CanvasManager()
{
    for (auto& entry : m_Pending)
        DropPendingSet(entry.second);
}

// ---------------------------------------------------------------------------
// Roots

void CanvasManager::AddRootCanvas(Canvas& canvas)
{
    if (std::find(m_Roots.begin(), m_Roots.end(), &canvas) != m_Roots.end())
        return;
    if (canvas.GetEffectiveRenderMode() == kRenderModeScreenOverlay)
    {
        const int32_t order = canvas.GetSortingOrder();
        for (size_t i = 0; i < m_Roots.size(); ++i)
        {
            // Strictly greater, so a canvas goes after those of equal order: with overlay orders
            // 0, 5, 10, a new 5 lands at index 2, behind the existing 5.
            if (m_Roots[i]->GetSortingOrder() > order)
            {
                m_Roots.insert(m_Roots.begin() + i, &canvas);
                return;
            }
        }
    }
    m_Roots.push_back(&canvas);
}

void CanvasManager::RemoveRootCanvas(Canvas& canvas)
{
    auto it = std::find(m_Roots.begin(), m_Roots.end(), &canvas);
    if (it != m_Roots.end())
        m_Roots.erase(it);
    ForgetCanvas(canvas);
}

// A strict ordering, as the sort requires. Plane distance and sorting order are compared only
// within their own mode, and distinct instance IDs settle what is left. For two camera-plane roots
// at distances 100 and 10, the one at 100 comes first and is therefore drawn behind.
bool CanvasManager::CompareRootCanvases(Canvas* a, Canvas* b)
{
    const RenderMode modeA = a->GetEffectiveRenderMode();
    const RenderMode modeB = b->GetEffectiveRenderMode();
    if (modeA != modeB)
        return modeA < modeB;
    if (modeA == kRenderModeCameraPlane && a->GetPlaneDistance() != b->GetPlaneDistance())
        return a->GetPlaneDistance() > b->GetPlaneDistance();
    if (modeA == kRenderModeScreenOverlay)
    {
        const int32_t orderA = a->GetSortingOrder();
        const int32_t orderB = b->GetSortingOrder();
        if (orderA != orderB)
            return orderA < orderB;
    }
    return a->GetInstanceID() < b->GetInstanceID();
}

// Adding a root places it only roughly, and nothing in the manager notices a later change of mode,
// plane distance or sorting order. The full order holds only after this call.
void CanvasManager::SortRootCanvases()
{
    std::stable_sort(m_Roots.begin(), m_Roots.end(), &CompareRootCanvases);
}

int32_t CanvasManager::GetRootCanvasIndex(const Canvas& canvas) const
{
    auto it = std::find(m_Roots.begin(), m_Roots.end(), &canvas);
    return static_cast<int32_t>(it - m_Roots.begin());
}

void CanvasManager::MarkAllRootCanvases()
{
    for (Canvas* root : m_Roots)
    {
        root->GetRenderList().SetFlags(kCanvasListRecollect);
        root->MarkNestedForRecollect();
    }
}

// All walks share this one array, so a step called from inside a walk must not take another
// snapshot: that would rewrite the array being iterated.
dynamic_array<Canvas*>& CanvasManager::SnapshotRoots()
{
    m_RootsSnapshot.assign(m_Roots.begin(), m_Roots.end());
    return m_RootsSnapshot;
}

// ---------------------------------------------------------------------------
// Pending renderers

void CanvasManager::AddDirtyRenderer(Canvas& canvas, CanvasRenderer& renderer)
{
    // m_PendingCanvas is the membership mark, which keeps a renderer from entering the same set
    // twice without a search.
    if (renderer.m_PendingCanvas == &canvas)
        return;
    // Tested before the old set is touched: when the new canvas is inactive, a renderer pending
    // elsewhere stays pending there.
    if (!IsCanvasActive(canvas))
        return;
    if (renderer.m_PendingCanvas != nullptr)
        RemoveDirtyRenderer(*renderer.m_PendingCanvas, renderer);
    PendingSet& set = m_Pending.try_emplace(&canvas, kMemRenderer).first->second;
    // The mark and the index must always match the renderer's place in the set, because removal
    // finds it by index alone. The index means something only while the mark is set.
    renderer.m_PendingCanvas = &canvas;
    renderer.m_PendingIndex = static_cast<uint32_t>(set.size());
    set.push_back(&renderer);
}

void CanvasManager::RemoveDirtyRenderer(Canvas& canvas, CanvasRenderer& renderer)
{
    if (renderer.m_PendingCanvas != &canvas)
        return;
    renderer.m_PendingCanvas = nullptr;
    auto found = m_Pending.find(&canvas);
    if (found == m_Pending.end())
        return;
    PendingSet& set = found->second;
    const size_t index = renderer.m_PendingIndex;
    if (index >= set.size() || set[index] != &renderer)
        return;
    // The last renderer fills the gap, so removal takes constant time but does not keep the order.
    // Removing B from A, B, C, D gives A, D, C, and D's index changes from 3 to 1. When the
    // renderer is itself the last, it is written over itself and then popped.
    CanvasRenderer* last = set.back();
    set[index] = last;
    last->m_PendingIndex = static_cast<uint32_t>(index);
    set.pop_back();
}

// Writes through every pointer in the set, so a renderer must leave its set before it is
// destroyed.
void CanvasManager::DropPendingSet(PendingSet& set)
{
    for (CanvasRenderer* renderer : set)
        renderer->m_PendingCanvas = nullptr;
    set.clear();
}

// The back pointers are cleared before the entry goes, so no renderer keeps pointing at a canvas
// that may be about to die.
void CanvasManager::ForgetCanvas(Canvas& canvas)
{
    auto found = m_Pending.find(&canvas);
    if (found == m_Pending.end())
        return;
    DropPendingSet(found->second);
    m_Pending.erase(found);
}

size_t CanvasManager::GetDirtyRendererCount(Canvas& canvas) const
{
    auto found = m_Pending.find(&canvas);
    return found != m_Pending.end() ? found->second.size() : 0;
}

void CanvasManager::SyncDirtyRenderers(Canvas& canvas)
{
    auto found = m_Pending.find(&canvas);
    if (found == m_Pending.end() || found->second.empty())
        return;
    // The set is taken whole before anything syncs (the two arrays trade
    // storage, so neither allocates from frame to frame).
    m_Syncing.clear();
    // After the swap the canvas's set is empty but keeps a buffer, ready to take renderers that
    // become dirty during the sync.
    std::swap(m_Syncing, found->second);
    // All marks are cleared before the first sync. A renderer that changes again while syncing can
    // then re-enter the canvas's set; with its mark still set, AddDirtyRenderer would return early
    // and the change would be lost.
    for (CanvasRenderer* renderer : m_Syncing)
        renderer->m_PendingCanvas = nullptr;
    for (CanvasRenderer* renderer : m_Syncing)
        renderer->SyncToRenderList();
    m_Syncing.clear();
}

// ---------------------------------------------------------------------------
// Loop steps

void CanvasManager::RefitRootCanvases()
{
    for (Canvas* root : SnapshotRoots())
    {
        // An earlier refit in this walk may have removed this root. The search compares addresses
        // only, so a canvas that is already gone is never dereferenced.
        if (std::find(m_Roots.begin(), m_Roots.end(), root) != m_Roots.end())
            Canvas::FitToScreen(*root, false);
    }
}

void CanvasManager::RefitCameraCanvases()
{
    for (Canvas* root : SnapshotRoots())
    {
        // The membership test must stay on the left: it keeps the mode query away from a root
        // removed earlier in the walk.
        if (std::find(m_Roots.begin(), m_Roots.end(), root) != m_Roots.end() &&
            root->GetEffectiveRenderMode() == kRenderModeCameraPlane)
            root->FollowCamera();
    }
}

// Walks the live list by index and reads its size again on each turn, so a root appended while
// another updates is still handled in the same frame.
void CanvasManager::UpdateCanvasesForFrame()
{
    if (s_WillRender != nullptr)
        s_WillRender();
    // The will-render handlers may have added or removed canvases: the walk
    // takes the roots as they are now.
    for (size_t i = 0; i < m_Roots.size(); ++i)
        m_Roots[i]->UpdateBatches(false);
}

void CanvasManager::SubmitWorldSpaceCanvases()
{
    CameraManager* cameras = GetCameraManagerPtr();
    if (cameras == nullptr)
        return;
    SetGUIZTestMode(kZTestLessEqual);
    // The lists are copied: a submission may not change them, but a camera
    // found dead is passed over.
    m_Cameras.clear();
    for (InstanceID id : cameras->GetOffscreenCameras())
        m_Cameras.push_back(id);
    for (InstanceID id : cameras->GetOnscreenCameras())
        m_Cameras.push_back(id);
    uint16_t sequence = 0;
    for (Canvas* root : SnapshotRoots())
    {
        if (root->GetEffectiveRenderMode() != kRenderModeWorldPlane)
            continue;
        for (InstanceID id : m_Cameras)
        {
            // Resolved anew for each root and camera pair, so a camera destroyed partway through
            // the step is caught at the next root.
            Camera* camera = PPtr<Camera>::FromInstanceID(id).Dereference();
            if (camera == nullptr || camera->UsesStereo())
                continue;
            root->SubmitToCamera(camera, sequence, false);
        }
    }
}

void CanvasManager::SubmitCameraSpaceCanvases()
{
    SetGUIZTestMode(kZTestLessEqual);
    uint16_t sequence = 0;
    for (Canvas* root : SnapshotRoots())
    {
        if (root->GetEffectiveRenderMode() == kRenderModeCameraPlane)
            root->SubmitToCamera(root->GetCamera(), sequence, false);
    }
}

void CanvasManager::SubmitCanvasesToCamera(Camera& camera)
{
    SetGUIZTestMode(kZTestLessEqual);
    uint16_t sequence = 0;
    for (Canvas* root : SnapshotRoots())
    {
        const RenderMode mode = root->GetEffectiveRenderMode();
        // World roots go to whichever camera asks, camera-plane roots only to the one they are
        // bound to. Overlay roots are left out, as they belong to a display and not to a camera.
        if (mode == kRenderModeWorldPlane || (mode == kRenderModeCameraPlane && root->GetCamera() == &camera))
            root->SubmitToCamera(&camera, sequence, true);
    }
}

void CanvasManager::DrawOverlayCanvases(int32_t displayIndex)
{
    float width = 0.0f;
    float height = 0.0f;
    int32_t displayWidth = 0;
    int32_t displayHeight = 0;
    // Display 0, and any display whose size can't be read, falls back to the main screen's size.
    if (displayIndex > 0 && GetDisplayRenderingSize(displayIndex, displayWidth, displayHeight))
    {
        width = static_cast<float>(displayWidth);
        height = static_cast<float>(displayHeight);
    }
    else if (ScreenManager* screen = GetScreenManagerPtr())
    {
        width = static_cast<float>(screen->GetWidth());
        height = static_cast<float>(screen->GetHeight());
    }
    if (HasGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        const RectInt viewport = RoundRectToRectInt(Rectf{0.0f, 0.0f, width, height});
        device.SetViewportRect(viewport.x, viewport.y, viewport.width, viewport.height);
        const float w = static_cast<float>(viewport.width);
        const float h = static_cast<float>(viewport.height);
        // Holds width, height, and one plus the reciprocal of each: 1920 by 1080 gives (1920,
        // 1080, 1.00052, 1.00093). It is set along with the viewport so that shaders see the size
        // actually drawn to.
        device.GetBuiltinParamValues().SetVectorParam(kShaderVecScreenParams,
                                                      Vector4f(w, h, 1.0f + 1.0f / w, 1.0f + 1.0f / h));
    }
    SetGUIZTestMode(kZTestAlways);
    for (Canvas* root : SnapshotRoots())
    {
        if (root->GetTargetDisplay() == displayIndex && root->GetEffectiveRenderMode() == kRenderModeScreenOverlay)
            root->DrawOverlay();
    }
}

// ---------------------------------------------------------------------------
// Module

CanvasManager* GetCanvasManagerPtr()
{
    return s_Manager;
}

void InitCanvasModule()
{
    // A repeated call keeps the existing manager along with its roots and pending sets.
    if (s_Manager == nullptr)
        s_Manager = QUARN_NEW(CanvasManager, kMemRenderer)();
    InitCanvasShaderPropertyNames();
    s_GUIZTestMode.SetName("quarn_GUIZTestMode");
    PlayerLoopHookTable& table = GetPlayerLoopHookTable();
    for (size_t i = 0; i < kModuleSlotCount; ++i)
        s_SlotFilled[i] = table.SetHook(kModuleSlots[i].slot, kModuleSlots[i].step);
    s_OverlaySlotFilled = table.SetDisplayHook(kHookCanvasOverlayDraw, &DrawOverlayCanvasesStep);
    GetCameraRenderHooks().onDemandRender = &RenderCanvasesOnDemand;
    RenderNodeQueue::RegisterFillCallbacks(kRendererCanvasBatch, &DefaultMainThreadFill, nullptr);
}

void ShutdownCanvasModule()
{
    PlayerLoopHookTable& table = GetPlayerLoopHookTable();
    for (size_t i = 0; i < kModuleSlotCount; ++i)
    {
        if (s_SlotFilled[i])
            table.SetHook(kModuleSlots[i].slot, nullptr);
        s_SlotFilled[i] = false;
    }
    if (s_OverlaySlotFilled)
        table.SetDisplayHook(kHookCanvasOverlayDraw, nullptr);
    s_OverlaySlotFilled = false;
    // Cleared only while it is still this module's function, so a hook installed by someone else
    // since then survives.
    if (GetCameraRenderHooks().onDemandRender == &RenderCanvasesOnDemand)
        GetCameraRenderHooks().onDemandRender = nullptr;
    if (s_Manager != nullptr)
    {
        QUARN_DELETE(s_Manager, kMemRenderer);
        s_Manager = nullptr;
    }
}

// The previous hook is returned so that a caller can restore it or call it from its own. Passing
// null uninstalls the hook.
CanvasWillRenderHook SetCanvasWillRenderHook(CanvasWillRenderHook hook)
{
    CanvasWillRenderHook previous = s_WillRender;
    s_WillRender = hook;
    return previous;
}

CanvasWillRenderHook GetCanvasWillRenderHook()
{
    return s_WillRender;
}
}  // namespace UI
