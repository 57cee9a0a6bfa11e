#pragma once

// RendererScene: the one registry of every renderer that takes part in
// culling. Per registered renderer it keeps a small RendererSceneNode, the
// renderer's world bounds and a visibility byte in parallel arrays indexed by
// SceneHandle, so that culling jobs test bounds and layers without touching
// renderer objects. It also holds the frame's intermediate renderers (for
// all cameras, and per camera), refuses registrations while a rendering
// phase is open, queues removals requested meanwhile, turns culling results
// into BecameVisible / BecameInvisible, and refreshes stale bounds.
//
// Removing a node moves the last node into its place and tells the moved
// renderer its new handle. This system has no occlusion data, so the static
// part of the arrays is always empty and the dynamic views cover every node.
//
// Main thread only. Culling jobs read the nodes, bounds and intermediate
// lists while they run; the rendering phases and the queued removals keep
// the main thread from changing them meanwhile.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Callbacks/GlobalCallbackList.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"

class IntermediateRenderer;

struct RendererSceneNode
{
    // Null for a placeholder.
    BaseRenderer* renderer;
    uint32_t layer;
    // The place this node must take in the static part; -1 otherwise.
    int32_t staticIndex;
    uint16_t lodSetIndex;
    uint16_t lodGroupIndex;
    // Bit i: LOD level i of the group lists the renderer; 0 = always drawn.
    uint32_t lodMask;
    // A component of the game object wants "OnWillRenderObject".
    uint8_t needsCullCallback;
    // The handle is queued in the scene's dirty-bounds list.
    uint8_t boundsDirty;
    // Removal was requested while rendering.
    uint8_t pendingRemoval;
};

// Visibility byte bits.
enum RendererVisibilityBits : uint8_t
{
    kVisibleThisFrame = 1,
    kVisibleLastFrame = 2,
    kBecameVisibleSent = 4,
};

// Transient renderers with their nodes and world bounds. The list owns its
// renderers: removing them deletes them.
class IntermediateRendererList
{
public:
    explicit IntermediateRendererList(MemoryLabel label = kMemRenderer);
    ~IntermediateRendererList();

    IntermediateRendererList(const IntermediateRendererList&) = delete;
    IntermediateRendererList& operator=(const IntermediateRendererList&) = delete;

    // Appends a node {renderer, its layer} and its world bounds.
    void Add(IntermediateRenderer* renderer);
    // Deletes every renderer at position n or later and keeps n entries.
    void Resize(size_t n);

    size_t size() const { return m_Nodes.size(); }
    const RendererSceneNode* GetNodes() const { return m_Nodes.data(); }
    const AABB* GetBounds() const { return m_Bounds.data(); }

private:
    dynamic_array<RendererSceneNode> m_Nodes;
    dynamic_array<AABB> m_Bounds;
};

class RendererScene
{
public:
    RendererScene();
    // Deletes the intermediate renderers and leaves the culling-results
    // list before the arrays go.
    ~RendererScene();

    RendererScene(const RendererScene&) = delete;
    RendererScene& operator=(const RendererScene&) = delete;

    // The new handle; -1 (with an error naming the renderer's game object)
    // while a rendering phase is open.
    SceneHandle RegisterRenderer(BaseRenderer& renderer);
    // The node's renderer; null with "Invalid SceneHandle" for a bad handle.
    // During rendering the removal is queued and nothing moves.
    BaseRenderer* UnregisterRenderer(SceneHandle handle);
    // Appends a node and returns its handle (the previous node count).
    SceneHandle AddNode(BaseRenderer* renderer, uint32_t layer, const AABB& worldBounds);

    // Stores the current world bounds of every queued node.
    void UpdateDirtyBounds();
    // Queues the handle for a bounds refresh unless it already is.
    void MarkBoundsDirty(SceneHandle handle);
    // Applies the removals queued during rendering, highest handle first.
    void ApplyPendingRemovals();
    // Rebuilds the static part when it is marked dirty (it stays empty here).
    void RebuildStaticPartIfNeeded();
    void SavePreviousMatrices();
    // BecameInvisible for every node seen last frame and not this one, then
    // the visibility bytes roll over. Runs as a rendering phase: scripts that
    // disable renderers meanwhile queue their removals, applied at its end.
    void EndFrameVisibility();
    // Called once per culled camera with its visible static and dynamic
    // indices (registered in the culling-results callbacks).
    void NotifyBecameVisible(const int32_t* staticIndices, int staticCount, const int32_t* dynamicIndices,
                             int dynamicCount);

    // Opens (true) or closes (false) one rendering phase.
    void SetRendering(bool rendering);
    bool IsRendering() const { return m_RenderingCount != 0; }

    // The intermediate renderers of all cameras, emptied once per frame.
    IntermediateRendererList& GetIntermediateRenderers() { return m_IntermediateRenderers; }
    void ClearIntermediateRenderers();
    // A camera's own intermediate renderers (made on first use).
    IntermediateRendererList& GetCameraIntermediateRenderers(InstanceID camera);
    // The camera's own intermediate renderers without making them; null
    // when it has none.
    const IntermediateRendererList* FindCameraIntermediateRenderers(InstanceID camera) const;
    // Deletes them; nothing when the camera has none.
    void ClearCameraIntermediateRenderers(InstanceID camera);

    // The culling views. Without occlusion data the static part is empty.
    int GetStaticRendererCount() const { return 0; }
    int GetDynamicRendererCount() const { return static_cast<int>(m_Nodes.size()); }
    const RendererSceneNode* GetStaticNodes() const { return m_Nodes.data(); }
    const RendererSceneNode* GetDynamicNodes() const { return m_Nodes.data(); }
    const AABB* GetStaticBounds() const { return m_Bounds.data(); }
    const AABB* GetDynamicBounds() const { return m_Bounds.data(); }

    int GetNodeCount() const { return static_cast<int>(m_Nodes.size()); }
    // Renderer-side writes go straight into the node (valid handles only).
    RendererSceneNode& GetNode(SceneHandle handle) { return m_Nodes[handle]; }
    const RendererSceneNode& GetNode(SceneHandle handle) const { return m_Nodes[handle]; }
    const AABB& GetBounds(SceneHandle handle) const { return m_Bounds[handle]; }
    void SetBounds(SceneHandle handle, const AABB& bounds) { m_Bounds[handle] = bounds; }
    uint8_t GetVisibility(SceneHandle handle) const { return m_Visibility[handle]; }
    size_t GetPendingRemovalCount() const { return m_PendingRemovals.size(); }
    size_t GetDirtyBoundsCount() const { return m_DirtyBounds.size(); }

private:
    struct CameraList
    {
        InstanceID camera;
        IntermediateRendererList* list;
    };

    BaseRenderer* RemoveNow(SceneHandle handle);
    void EndRenderingPhase();

    IntermediateRendererList m_IntermediateRenderers;
    dynamic_array<SceneHandle> m_PendingRemovals;
    dynamic_array<RendererSceneNode> m_Nodes;
    dynamic_array<AABB> m_Bounds;
    dynamic_array<uint8_t> m_Visibility;
    dynamic_array<SceneHandle> m_DirtyBounds;
    int32_t m_RenderingCount;
    uint8_t m_StaticPartDirty;
    dynamic_array<CameraList> m_CameraLists;
};

// The global scene: made by CreateRendererScene (label Renderer, alignment
// 16) when the run-time statics start, destroyed with them; null outside.
RendererScene* GetRendererScene();
void CreateRendererScene();
void DestroyRendererScene();

// The culling-results callbacks: the culling core invokes them once per
// culled camera with the visible static and dynamic indices.
typedef GlobalCallbackList<const int32_t*, int, const int32_t*, int> CullingResultsCallbackList;
CullingResultsCallbackList& GetCullingResultsCallbacks();
