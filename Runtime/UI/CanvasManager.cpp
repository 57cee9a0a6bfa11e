#include "Runtime/UI/CanvasManager.h"

#include <algorithm>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Player/Services/PlayerLoopHookTable.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"

namespace UI
{
namespace
{
CanvasManager* s_Manager = nullptr;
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

struct ModuleSlot
{
    int32_t slot;
    PlayerLoopHook step;
};
const ModuleSlot kModuleSlots[] = {
    {kHookCanvasFirstPass, &RefitRootCanvasesStep},
    {kHookCanvasSecondPass, &RefitRootCanvasesStep},
    {kHookCanvasRenderMode1Pass, &RefitCameraCanvasesStep},
    {kHookCanvasRebuild, &UpdateCanvasesForFrameStep},
};
constexpr size_t kModuleSlotCount = sizeof(kModuleSlots) / sizeof(kModuleSlots[0]);
bool s_SlotFilled[kModuleSlotCount] = {};

bool IsCanvasActive(const Canvas& canvas)
{
    const GameObject* gameObject = canvas.GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActive();
}
}  // namespace

CanvasManager::CanvasManager()
    : m_Roots(kMemRenderer), m_RootsSnapshot(kMemRenderer), m_Syncing(kMemRenderer)
{
}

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

dynamic_array<Canvas*>& CanvasManager::SnapshotRoots()
{
    m_RootsSnapshot.assign(m_Roots.begin(), m_Roots.end());
    return m_RootsSnapshot;
}

// ---------------------------------------------------------------------------
// Pending renderers

void CanvasManager::AddDirtyRenderer(Canvas& canvas, CanvasRenderer& renderer)
{
    if (renderer.m_PendingCanvas == &canvas)
        return;
    if (!IsCanvasActive(canvas))
        return;
    if (renderer.m_PendingCanvas != nullptr)
        RemoveDirtyRenderer(*renderer.m_PendingCanvas, renderer);
    PendingSet& set = m_Pending.try_emplace(&canvas, kMemRenderer).first->second;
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
    CanvasRenderer* last = set.back();
    set[index] = last;
    last->m_PendingIndex = static_cast<uint32_t>(index);
    set.pop_back();
}

void CanvasManager::DropPendingSet(PendingSet& set)
{
    for (CanvasRenderer* renderer : set)
        renderer->m_PendingCanvas = nullptr;
    set.clear();
}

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
    std::swap(m_Syncing, found->second);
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
        if (std::find(m_Roots.begin(), m_Roots.end(), root) != m_Roots.end())
            Canvas::FitToScreen(*root, false);
    }
}

void CanvasManager::RefitCameraCanvases()
{
    for (Canvas* root : SnapshotRoots())
    {
        if (std::find(m_Roots.begin(), m_Roots.end(), root) != m_Roots.end() &&
            root->GetEffectiveRenderMode() == kRenderModeCameraPlane)
            root->FollowCamera();
    }
}

void CanvasManager::UpdateCanvas(Canvas& canvas)
{
    SyncFence(canvas.GetBatchFence());
    canvas.RecollectRenderers();
    if (s_Manager != nullptr)
        s_Manager->SyncDirtyRenderers(canvas);
    const dynamic_array<Canvas*>& nested = canvas.GetNestedCanvases();
    for (size_t i = 0; i < nested.size(); ++i)
        UpdateCanvas(*nested[i]);
}

void CanvasManager::UpdateCanvasesForFrame()
{
    if (s_WillRender != nullptr)
        s_WillRender();
    // The will-render handlers may have added or removed canvases: the walk
    // takes the roots as they are now.
    for (size_t i = 0; i < m_Roots.size(); ++i)
        UpdateCanvas(*m_Roots[i]);
}

// ---------------------------------------------------------------------------
// Module

CanvasManager* GetCanvasManagerPtr()
{
    return s_Manager;
}

void InitCanvasModule()
{
    if (s_Manager == nullptr)
        s_Manager = QUARN_NEW(CanvasManager, kMemRenderer)();
    PlayerLoopHookTable& table = GetPlayerLoopHookTable();
    for (size_t i = 0; i < kModuleSlotCount; ++i)
        s_SlotFilled[i] = table.SetHook(kModuleSlots[i].slot, kModuleSlots[i].step);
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
    if (s_Manager != nullptr)
    {
        QUARN_DELETE(s_Manager, kMemRenderer);
        s_Manager = nullptr;
    }
}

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
