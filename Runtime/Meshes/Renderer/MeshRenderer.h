#pragma once

// MeshRenderer (class 23, renderer type 1): draws the mesh its MeshFilter
// names with the materials of its Renderer part. It keeps direct pointers to
// that mesh and to its additional-vertex-streams mesh, linked into their
// users lists: "OnDidModifyMesh" and "OnDidModifyMeshBounds" mark its bounds
// dirty, "OnDidModifyMeshDelete" clears both pointers (the IDs stay and
// resolve again at the next update). Its local bounds are the mesh's, or
// the box of the submeshes its materials use when it has subset indices.
//
// Every visible frame it becomes a render node whose MeshRenderingData
// (from the fill's page allocator) holds references to the meshes' shared
// payloads and rendering data; the node is batchable, draws alone with
// MeshRenderNodeDraw and in runs with DrawMeshNodesBatched (MeshBatchDraw.h),
// and gives its references back with MeshRenderNodeRelease. The job fill never
// uploads, loads or recomputes: a renderer with a dirty mesh, dirty bounds
// or a material that is not ready is left to the main-thread fill, which
// uploads and may load.
//
// Main thread, except FillMeshRenderNodeInJob.

#include <cstdint>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/IntrusiveListNode.h"
#include "Runtime/Meshes/Renderer/Renderer.h"

class Mesh;
class PageAllocator;
struct ShaderChannelBindings;

namespace Quarn
{
class MeshRenderer : public Renderer
{
    QUARN_DECLARE_OBJECT_CLASS(MeshRenderer, Renderer, CLASS_MeshRenderer)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    MeshRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~MeshRenderer() override;

    // Unlinks from both meshes' users lists, then the renderer's clean-up.
    void WillUnregister() override;
    // The renderer's, then UpdateCachedMeshes.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // The zero box without a mesh; the mesh's bounds without subset
    // indices; else the box of the submeshes the subset indices name.
    void UpdateLocalBounds() override;
    // No node (-1) without a mesh; else uploads dirty meshes, the base fill
    // and the mesh fields. Main thread.
    int FillRenderNode(RenderNode* nodes, const RenderNodeFillRequest& request) override;
    // The mesh's instance ID for a statically batched renderer (one with
    // subset indices), else 0.
    InstanceID GetStaticBatchMeshID() const override;

    // Stores the mesh (text meshes call it directly) and updates the cached
    // pointers.
    void SetSharedMesh(InstanceID mesh);
    InstanceID GetSharedMeshID() const { return m_MeshID; }
    InstanceID GetAdditionalVertexStreamsID() const { return m_AdditionalVertexStreams.GetInstanceID(); }
    void SetAdditionalVertexStreams(InstanceID mesh);
    // Resolves both meshes; a new main mesh drops the subset indices of the
    // old one, marks the bounds dirty and moves the users-list link.
    void UpdateCachedMeshes();
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    Mesh* GetCachedAdditionalMesh() const { return m_CachedAdditionalMesh; }

    // The mesh messages.
    void OnMeshModified();
    void OnMeshDeleted();

    static void RegisterClass();
    // The mesh-message handlers and the render node queue's fills of
    // renderer type 1 (FillMeshRenderNodeInJob in jobs, the deferred ones
    // through FillMeshRenderNodeOnMainThread, LOD fade set on each node).
    static void InitializeClass();
    // Takes the queue's fills out again.
    static void CleanupClass();

private:
    friend int FillMeshRenderNodeInJob(MeshRenderer&, RenderNode*, uint32_t, PageAllocator&, uint32_t);
    friend int FillMeshRenderNodeOnMainThread(MeshRenderer&, RenderNode*, uint32_t, PageAllocator&, uint32_t);
    // The mesh fields of a filled node: handle, static-batch ID, node data
    // from the allocator, flags and callbacks. False when the allocator has
    // no memory left (the node's references are then released).
    bool FillMeshNodeFields(RenderNode& node, PageAllocator& allocator);

    Mesh* m_CachedMesh;
    Mesh* m_CachedAdditionalMesh;
    IntrusiveListNode<Object> m_MeshNode;
    IntrusiveListNode<Object> m_AdditionalMeshNode;
    InstanceID m_MeshID;
    PPtr<Mesh> m_AdditionalVertexStreams;
};

// Preparation flags of the node fills.
enum MeshRenderNodeFillFlags : uint32_t
{
    // Fill the per-node lighting data (light and reflection probes).
    kMeshFillLightingData = 2,
    // Only renderers that cast shadows.
    kMeshFillShadowCastersOnly = 4,
};
// What the fills answer besides a node index.
enum : int
{
    kMeshFillSkipped = -1,
    kMeshFillDeferred = -2,
};

// The job fill of one renderer into node nodeIndex: skipped (no node) when
// it has no mesh or the flags exclude it; deferred when its mesh or
// additional mesh is dirty, its transform or bounds are dirty, a material is
// not ready or the allocator is out of memory; else the node index. Reads
// the renderer and its meshes and counts references only.
int FillMeshRenderNodeInJob(MeshRenderer& renderer, RenderNode* nodes, uint32_t nodeIndex, PageAllocator& allocator,
                            uint32_t flags);
// The main-thread fill of a deferred renderer: uploads dirty meshes,
// refreshes a dirty transform and bounds, then fills as the job does with
// the material fill that may load. Deferred again only when memory ran out.
int FillMeshRenderNodeOnMainThread(MeshRenderer& renderer, RenderNode* nodes, uint32_t nodeIndex,
                                   PageAllocator& allocator, uint32_t flags);

// The node callbacks: one submesh of the node's mesh for the pass's
// channels (the per-renderer property block applied first), and the
// release of the node's references.
void MeshRenderNodeDraw(const RenderNode* nodes, int nodeIndex, const ShaderChannelBindings& bindings,
                        int subsetIndex);
void MeshRenderNodeRelease(RenderNode* nodes, int nodeIndex);
}  // namespace Quarn

using Quarn::MeshRenderer;
using Quarn::kMeshFillLightingData;
using Quarn::kMeshFillShadowCastersOnly;
using Quarn::kMeshFillSkipped;
using Quarn::kMeshFillDeferred;
using Quarn::FillMeshRenderNodeInJob;
using Quarn::FillMeshRenderNodeOnMainThread;
using Quarn::MeshRenderNodeDraw;
using Quarn::MeshRenderNodeRelease;
