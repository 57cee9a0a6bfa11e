/*
 * Keeps the registered renderers in parallel arrays of nodes, bounds and visibility, where a
 * SceneHandle is simply the index into all three. Removal swaps the last node into the hole and
 * tells its renderer the new handle; while the rendering count is above zero, registration is
 * refused and removals are queued, so indices held by culling stay valid. Moved renderers are
 * queued by MarkBoundsDirty and refreshed in UpdateDirtyBounds, partly in jobs. Culling results
 * reach NotifyBecameVisible through a callback list, and EndFrameVisibility closes the frame by
 * sending BecameInvisible and ageing the visibility bits. Intermediate renderers live in separate
 * lists that destroy what they hold.
 */
#include "Runtime/Camera/Culling/RendererScene.h"

#include <algorithm>

#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Meshes/Renderer/IntermediateRenderer.h"

namespace
{
RendererScene* s_RendererScene = nullptr;
CullingResultsCallbackList s_CullingResultsCallbacks;

// Adapts the callback signature to the member function. The const_cast is valid because the
// constructor registers a non-const this as the user data.
void NotifyBecameVisibleCallback(const void* userData, const int32_t* staticIndices, int staticCount,
                                 const int32_t* dynamicIndices, int dynamicCount)
{
    const_cast<RendererScene*>(static_cast<const RendererScene*>(userData))
        ->NotifyBecameVisible(staticIndices, staticCount, dynamicIndices, dynamicCount);
}

RendererSceneNode MakeNode(BaseRenderer* renderer, uint32_t layer)
{
    RendererSceneNode node{};
    node.renderer = renderer;
    node.layer = layer;
    // Set to -1 because the value initialisation above leaves 0, which could be read as a real
    // index.
    node.staticIndex = -1;
    return node;
}
}  // namespace

// ---------------------------------------------------------------------------
// IntermediateRendererList

IntermediateRendererList::IntermediateRendererList(MemoryLabel label) : m_Nodes(label), m_Bounds(label) {}

IntermediateRendererList::~IntermediateRendererList()
{
    Resize(0);
}

// Takes over the renderer: Resize destroys it later. Layer and bounds are copied now, so later
// changes to the renderer do not reach this list.
void IntermediateRendererList::Add(IntermediateRenderer* renderer)
{
    m_Nodes.push_back(MakeNode(renderer, renderer->GetLayer()));
    m_Bounds.push_back(renderer->GetWorldBounds());
}

// Only shrinks; a larger n is ignored. The renderers past n are destroyed first, while their nodes
// can still be read, and then both arrays are cut to the same length.
void IntermediateRendererList::Resize(size_t n)
{
    if (n >= m_Nodes.size())
        return;
    for (size_t i = n; i < m_Nodes.size(); ++i)
        DestroyIntermediateRenderer(static_cast<IntermediateRenderer*>(m_Nodes[i].renderer));
    m_Nodes.resize_uninitialized(n);
    m_Bounds.resize_uninitialized(n);
}

// ---------------------------------------------------------------------------
// RendererScene

RendererScene::RendererScene()
    : m_IntermediateRenderers(kMemRenderer),
      m_PendingRemovals(kMemRenderer),
      m_Nodes(kMemRenderer),
      m_Bounds(kMemRenderer),
      m_Visibility(kMemRenderer),
      m_DirtyBounds(kMemRenderer),
      m_RenderingCount(0),
      m_StaticPartDirty(0),
      m_CameraLists(kMemRenderer)
{
    // The scene passes itself as user data, so it must stay at this address until the destructor
    // unregisters the callback.
    s_CullingResultsCallbacks.Register(nullptr, &NotifyBecameVisibleCallback, this);
}

RendererScene::~RendererScene()
{
    m_IntermediateRenderers.Resize(0);
    for (CameraList& entry : m_CameraLists)
        QUARN_DELETE(entry.list, kMemRenderer);
    m_CameraLists.clear();
    s_CullingResultsCallbacks.Unregister(&NotifyBecameVisibleCallback);
    // Renderers still registered forget their handles.
    for (RendererSceneNode& node : m_Nodes)
    {
        // A node pending removal is skipped because its owner was already told it is unregistered
        // and may have destroyed the renderer.
        if (node.renderer != nullptr && !node.pendingRemoval)
            node.renderer->SetSceneHandle(kInvalidSceneHandle);
    }
}

// Returns the new handle without storing it in the renderer, so the caller has to do that. Later
// moves are reported through SetSceneHandle.
SceneHandle RendererScene::RegisterRenderer(BaseRenderer& renderer)
{
    // Adding a node could reallocate the arrays while culling or a visibility loop is reading
    // them. Unlike a removal, an addition is not queued: the caller gets kInvalidSceneHandle and
    // must register again later.
    if (m_RenderingCount != 0)
    {
        Object* object = renderer.GetRendererObject();
        Component* component = dynamic_cast<Component*>(object);
        const char* name = component != nullptr && component->GetGameObjectPtr() != nullptr
                               ? component->GetGameObject().GetName()
                               : "<null>";
        LogFormat(kLogModeError, object != nullptr ? object->GetInstanceID() : kInstanceIDNone,
                  "Enabling or adding a Renderer during rendering; this is not allowed. Renderer '%s' will not be added.",
                  name);
        return kInvalidSceneHandle;
    }
    const AABB bounds = renderer.GetWorldBounds();
    // Gives the renderer a previous matrix before its first frame, so nothing compares against an
    // unset one.
    renderer.SavePreviousWorldMatrix();
    return AddNode(&renderer, renderer.GetLayer(), bounds);
}

SceneHandle RendererScene::AddNode(BaseRenderer* renderer, uint32_t layer, const AABB& worldBounds)
{
    // The handle is the index the push_back below fills. All three arrays must grow together, or
    // handles would point at another node's bounds or visibility.
    const SceneHandle handle = static_cast<SceneHandle>(m_Nodes.size());
    m_Nodes.push_back(MakeNode(renderer, layer));
    m_Bounds.push_back(worldBounds);
    // Zero means not seen in this frame or the last, so the first sighting sends BecameVisible.
    m_Visibility.push_back(0);
    return handle;
}

BaseRenderer* RendererScene::UnregisterRenderer(SceneHandle handle)
{
    if (handle < 0 || handle >= static_cast<SceneHandle>(m_Nodes.size()))
    {
        LogFormat(kLogModeError, kInstanceIDNone, "Invalid SceneHandle");
        return nullptr;
    }
    // During rendering the node stays in place and is only flagged, which keeps all handles
    // stable. The caller may destroy the returned renderer at once, so loops over the nodes must
    // check pendingRemoval before using the pointer.
    if (m_RenderingCount != 0)
    {
        RendererSceneNode& node = m_Nodes[handle];
        // The flag keeps a second call for the same handle from queueing it twice.
        if (!node.pendingRemoval)
        {
            m_PendingRemovals.push_back(handle);
            node.pendingRemoval = 1;
        }
        return node.renderer;
    }
    return RemoveNow(handle);
}

// Fills the hole with the last node in constant time. With 6 nodes, removing handle 2 moves node 5
// to index 2, tells its renderer so and shortens the arrays to 5. Node order is therefore not
// preserved.
BaseRenderer* RendererScene::RemoveNow(SceneHandle handle)
{
    BaseRenderer* removed = m_Nodes[handle].renderer;
    const SceneHandle last = static_cast<SceneHandle>(m_Nodes.size()) - 1;
    if (handle != last)
    {
        m_Nodes[handle] = m_Nodes[last];
        m_Bounds[handle] = m_Bounds[last];
        // The moved node keeps its whole visibility state: collapsing it
        // would resend BecameVisible or delay BecameInvisible.
        m_Visibility[handle] = m_Visibility[last];
        RendererSceneNode& moved = m_Nodes[handle];
        // The queue still names the node's old index, which is about to fall out of range. Without
        // a new entry its bounds would stay stale, and the set flag would make MarkBoundsDirty
        // ignore it from then on.
        if (moved.boundsDirty)
            m_DirtyBounds.push_back(handle);
        if (moved.renderer != nullptr)
            moved.renderer->SetSceneHandle(handle);
    }
    m_Nodes.pop_back();
    m_Bounds.pop_back();
    m_Visibility.pop_back();
    return removed;
}

void RendererScene::ApplyPendingRemovals()
{
    if (m_PendingRemovals.empty())
        return;
    // Removal runs from the highest handle down, so the last node is never itself pending. With 6
    // nodes and handles 2 and 5 queued, 5 is popped and then node 4 moves into 2. The other way
    // round, node 5 would move into 2 and escape its removal.
    std::sort(m_PendingRemovals.begin(), m_PendingRemovals.end());
    for (size_t i = m_PendingRemovals.size(); i-- > 0;)
    {
        const SceneHandle handle = m_PendingRemovals[i];
        // Equal handles are neighbours after sorting. Removing one twice would delete the node
        // that had just been moved into the slot.
        if (i + 1 < m_PendingRemovals.size() && m_PendingRemovals[i + 1] == handle)
            continue;
        if (handle < static_cast<SceneHandle>(m_Nodes.size()))
            RemoveNow(handle);
    }
    m_PendingRemovals.clear_dealloc();
}

namespace
{
// Below this many queued renderers the refresh stays on the calling thread:
// waking workers would cost more than it saves.
constexpr int kMinDirtyBoundsForJobs = 512;
constexpr int kMinDirtyBoundsPerJob = 256;

// Raw views of the scene's arrays, valid only while those do not grow or shrink. The struct lives
// on the caller's stack, so the caller must wait for the jobs before returning.
struct DirtyBoundsJobData
{
    const SceneHandle* handles;
    RendererSceneNode* nodes;
    AABB* bounds;
    int nodeCount;
    JobRange ranges[kMaxJobRanges];
};

// Refreshes the queued renderers that allow it off the main thread; the
// others keep their flag for the serial pass. Each renderer writes only its
// own node, its own bounds slot and its own fields.
void RefreshDirtyBoundsJob(void* userData, unsigned index)
{
    DirtyBoundsJobData& data = *static_cast<DirtyBoundsJobData*>(userData);
    const JobRange& range = data.ranges[index];
    for (int i = range.startIndex, end = range.startIndex + range.count; i < end; ++i)
    {
        const SceneHandle handle = data.handles[i];
        // The queue may hold indices from before a removal shortened the arrays.
        if (handle < 0 || handle >= data.nodeCount)
            continue;
        RendererSceneNode& node = data.nodes[handle];
        if (!node.boundsDirty || node.renderer == nullptr || node.pendingRemoval ||
            !node.renderer->CanRefreshBoundsOffMainThread())
            continue;
        data.bounds[handle] = node.renderer->GetWorldBounds();
        // Clearing the flag makes the serial pass skip this node. Renderers that must refresh on
        // the main thread were passed over above with the flag still set.
        node.boundsDirty = 0;
    }
}
}  // namespace

void RendererScene::UpdateDirtyBounds()
{
    // Moved renderers by the thousand: most of them refresh in jobs first,
    // the loop below takes the rest in queue order. Every renderer's bounds
    // depend on that renderer alone, so the result is the same.
    const int dirtyCount = static_cast<int>(m_DirtyBounds.size());
    if (dirtyCount >= kMinDirtyBoundsForJobs && GetJobQueueThreadCount() > 0)
    {
        DirtyBoundsJobData data;
        data.handles = m_DirtyBounds.data();
        data.nodes = m_Nodes.data();
        data.bounds = m_Bounds.data();
        data.nodeCount = static_cast<int>(m_Nodes.size());
        const int jobCount = SplitIntoJobRanges(data.ranges, dirtyCount, kMinDirtyBoundsPerJob);
        JobFence fence;
        ScheduleJobForEach(fence, &RefreshDirtyBoundsJob, &data, jobCount, nullptr);
        // Must come before the loop below: it reads the flags the jobs clear, and data must
        // outlive them.
        SyncFence(fence);
    }
    for (SceneHandle handle : m_DirtyBounds)
    {
        if (handle < 0 || handle >= static_cast<SceneHandle>(m_Nodes.size()))
            continue;
        RendererSceneNode& node = m_Nodes[handle];
        // Covers nodes a job has refreshed, handles queued twice, and old entries whose index now
        // belongs to a clean node.
        if (!node.boundsDirty)
            continue;
        // A node queued for removal may point at a renderer already gone.
        if (node.renderer != nullptr && !node.pendingRemoval)
            m_Bounds[handle] = node.renderer->GetWorldBounds();
        node.boundsDirty = 0;
    }
    m_DirtyBounds.clear();
}

// The handle must be valid, as it is not checked here. The flag and the queue entry go together,
// so moving a renderer many times before an update costs one refresh.
void RendererScene::MarkBoundsDirty(SceneHandle handle)
{
    RendererSceneNode& node = m_Nodes[handle];
    if (node.boundsDirty)
        return;
    m_DirtyBounds.push_back(handle);
    node.boundsDirty = 1;
}

void RendererScene::RebuildStaticPartIfNeeded()
{
    // No occlusion data exists in this system: the static part stays empty.
    m_StaticPartDirty = 0;
}

void RendererScene::SavePreviousMatrices()
{
    for (RendererSceneNode& node : m_Nodes)
    {
        if (node.renderer != nullptr && !node.pendingRemoval)
            node.renderer->SavePreviousWorldMatrix();
    }
}

void RendererScene::EndFrameVisibility()
{
    // Raises the rendering count so that a renderer unregistering itself in BecameInvisible is
    // queued instead of reshuffling the nodes under the loop.
    SetRendering(true);
    for (size_t i = 0; i < m_Nodes.size(); ++i)
    {
        const RendererSceneNode& node = m_Nodes[i];
        // An exact match means seen last frame and not this one. A node seen in both has both bits
        // set and gets no message.
        if (m_Visibility[i] == kVisibleLastFrame && node.renderer != nullptr && !node.pendingRemoval)
            node.renderer->BecameInvisible();
    }
    for (uint8_t& visibility : m_Visibility)
        visibility = static_cast<uint8_t>((visibility & kVisibleThisFrame) << 1);
    EndRenderingPhase();
}

void RendererScene::NotifyBecameVisible(const int32_t* staticIndices, int staticCount, const int32_t* dynamicIndices,
                                        int dynamicCount)
{
    const int nodeCount = static_cast<int>(m_Nodes.size());
    const int staticPart = GetStaticRendererCount();
    for (int i = 0; i < staticCount; ++i)
    {
        if (staticIndices[i] >= 0 && staticIndices[i] < staticPart)
            m_Visibility[staticIndices[i]] |= kVisibleThisFrame;
    }
    for (int i = 0; i < dynamicCount; ++i)
    {
        // Dynamic indices count from the end of the static part: with 10 static nodes, dynamic
        // index 3 is node 13. Indices outside the array are ignored.
        const int index = dynamicIndices[i] + staticPart;
        if (dynamicIndices[i] >= 0 && index < nodeCount)
            m_Visibility[index] |= kVisibleThisFrame;
    }

    SetRendering(true);
    for (size_t i = 0; i < m_Nodes.size(); ++i)
    {
        // Again an exact match: a node also seen last frame, or already notified this frame, has
        // further bits set. This lets several cullings in one frame report the same renderer while
        // BecameVisible is sent once.
        if (m_Visibility[i] != kVisibleThisFrame)
            continue;
        const RendererSceneNode& node = m_Nodes[i];
        if (node.renderer == nullptr || node.pendingRemoval)
            continue;
        node.renderer->BecameVisible();
        m_Visibility[i] |= kBecameVisibleSent;
    }
    SetRendering(false);
}

// A counter rather than a flag, because phases nest: the visibility loops raise it even if the
// caller already has. Calls must be balanced.
void RendererScene::SetRendering(bool rendering)
{
    m_RenderingCount += rendering ? 1 : -1;
}

void RendererScene::EndRenderingPhase()
{
    SetRendering(false);
    // Only the outermost phase applies the removals, since an enclosing one may still be using
    // node indices.
    if (m_RenderingCount == 0)
        ApplyPendingRemovals();
}

void RendererScene::ClearIntermediateRenderers()
{
    m_IntermediateRenderers.Resize(0);
}

// Finds the camera's list or creates it. Lists are allocated separately, so the returned reference
// survives growth of m_CameraLists and ends with ClearCameraIntermediateRenderers or the scene.
IntermediateRendererList& RendererScene::GetCameraIntermediateRenderers(InstanceID camera)
{
    for (CameraList& entry : m_CameraLists)
    {
        if (entry.camera == camera)
            return *entry.list;
    }
    IntermediateRendererList* list = QUARN_NEW(IntermediateRendererList, kMemRenderer)(kMemRenderer);
    m_CameraLists.push_back(CameraList{camera, list});
    return *list;
}

// Lookup that never creates a list, so null is the normal answer for a camera without intermediate
// renderers.
const IntermediateRendererList* RendererScene::FindCameraIntermediateRenderers(InstanceID camera) const
{
    for (const CameraList& entry : m_CameraLists)
    {
        if (entry.camera == camera)
            return entry.list;
    }
    return nullptr;
}

void RendererScene::ClearCameraIntermediateRenderers(InstanceID camera)
{
    for (size_t i = 0; i < m_CameraLists.size(); ++i)
    {
        if (m_CameraLists[i].camera != camera)
            continue;
        IntermediateRendererList* list = m_CameraLists[i].list;
        m_CameraLists.erase(m_CameraLists.begin() + i);
        QUARN_DELETE(list, kMemRenderer);
        // Stopping here is enough because lists are created only when none is found, so a camera
        // has at most one entry. It also avoids going on with an index the erase has shifted.
        return;
    }
}

// ---------------------------------------------------------------------------
// The global scene

RendererScene* GetRendererScene()
{
    return s_RendererScene;
}

void CreateRendererScene()
{
    // A repeated call keeps the existing scene and its registered renderers.
    if (s_RendererScene == nullptr)
        s_RendererScene = QUARN_NEW_ALIGNED(RendererScene, kMemRenderer, 16)();
}

void DestroyRendererScene()
{
    RendererScene* scene = s_RendererScene;
    // Cleared before the deletion, so code reached from the destructor gets null from
    // GetRendererScene instead of a scene being torn down.
    s_RendererScene = nullptr;
    QUARN_DELETE(scene, kMemRenderer);
}

CullingResultsCallbackList& GetCullingResultsCallbacks()
{
    return s_CullingResultsCallbacks;
}
