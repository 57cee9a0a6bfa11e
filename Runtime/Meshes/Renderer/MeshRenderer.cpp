/*
 * Resolves a renderer's mesh IDs to cached Mesh pointers, fills render nodes from them and
 * supplies the callbacks that draw and release those nodes. UpdateCachedMeshes keeps the pointers
 * and the meshes' user lists in step, and the message handlers mark the bounds dirty or drop the
 * pointers. The job fill handles only renderers with nothing left to update and defers the others
 * to the main-thread fill, which uploads and updates first. Both end in FillMeshNodeFields, whose
 * MeshRenderingData payload is read by MeshRenderNodeDraw and given up by MeshRenderNodeRelease.
 */
#include "Runtime/Meshes/Renderer/MeshRenderer.h"

#include <new>

#include "Runtime/Camera/Culling/LODGroupManager.h"
#include "Runtime/Camera/Culling/RenderNodeQueue.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Core/Memory/PageAllocator.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderChannels.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDrawRange.h"
#include "Runtime/Meshes/MeshRenderingData.h"
#include "Runtime/Meshes/Renderer/MeshBatchDraw.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace Quarn
{
namespace
{
const TransferMetaFlags kHiddenFieldFlag = 1;

void HandleMeshModified(Object* receiver, int, MessageData&)
{
    static_cast<MeshRenderer*>(receiver)->OnMeshModified();
}

void HandleMeshDeleted(Object* receiver, int, MessageData&)
{
    static_cast<MeshRenderer*>(receiver)->OnMeshDeleted();
}

Mesh* ResolveMesh(InstanceID id)
{
    return PPtr<Mesh>::FromInstanceID(id).Dereference();
}

void UploadIfDirty(Mesh* mesh)
{
    if (mesh != nullptr && mesh->IsDirty())
        mesh->UploadToDevice();
}

// Only a shadow-caster fill excludes anything, namely renderers whose cast-shadows value is 0.
bool ExcludedByFlags(const MeshRenderer& renderer, uint32_t flags)
{
    return (flags & kMeshFillShadowCastersOnly) != 0 && renderer.GetRendererData().GetCastShadows() == 0;
}

static_assert(static_cast<uint32_t>(kMeshFillLightingData) == kExtractProbeData &&
                  static_cast<uint32_t>(kMeshFillShadowCastersOnly) == kExtractShadowCastersOnly,
              "the node fills take the extraction's probe and shadow-caster flags as they are");

// The render node queue's fills of the mesh renderers in a run of the
// visible list: the job fill leaves what it cannot do to the main-thread
// pass, whose fill defers (drops) only when node memory ran out; every node
// filled gets the renderer's LOD fade.
template<bool InJob>
void FillMeshRendererRun(RenderNodeFillJobRecord& record)
{
    // Other bits of the record's flags are not meant for the node fills and are masked off.
    const uint32_t flags = record.flags & (kMeshFillLightingData | kMeshFillShadowCastersOnly);
    // `position` walks the visible list and `nodeIndex` the output. Only a filled node moves the
    // latter, so nodes stay dense: with nodeIndex 4 and the renderers A, null, B, A gets node 4
    // and B node 5.
    while (record.position < record.end)
    {
        MeshRenderer* renderer = static_cast<MeshRenderer*>(record.CurrentRenderer());
        if (renderer == nullptr)
        {
            ++record.position;
            continue;
        }
        const int result =
            InJob ? FillMeshRenderNodeInJob(*renderer, record.nodes, record.nodeIndex, *record.allocator, flags)
                  : FillMeshRenderNodeOnMainThread(*renderer, record.nodes, record.nodeIndex, *record.allocator, flags);
        if (result == kMeshFillDeferred)
        {
            // The position isn't advanced here; the loop relies on DeferRenderNodeFill to move the
            // record on.
            DeferRenderNodeFill(record);
            continue;
        }
        if (result >= 0)
        {
            // Computed before the position advances, while the current scene node is still this
            // renderer's.
            record.nodes[result].lodFade = ComputeLODFade(*record.lodData, record.CurrentSceneNode());
            record.nodeIndex = static_cast<uint32_t>(result) + 1;
        }
        ++record.position;
    }
}
}  // namespace

MeshRenderer::MeshRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererMesh, label, mode), m_CachedMesh(nullptr), m_CachedAdditionalMesh(nullptr), m_MeshNode(this),
      m_AdditionalMeshNode(this), m_MeshID(kInstanceIDNone)
{
}

MeshRenderer::~MeshRenderer()
{
    // The list nodes are members of this object, so they must leave the meshes' user lists before
    // its memory goes.
    m_MeshNode.RemoveFromList();
    m_AdditionalMeshNode.RemoveFromList();
}

void MeshRenderer::WillUnregister()
{
    // Only the links and pointers are dropped; the mesh IDs stay, so a later UpdateCachedMeshes
    // finds a difference and joins the lists again.
    m_MeshNode.RemoveFromList();
    m_AdditionalMeshNode.RemoveFromList();
    m_CachedMesh = nullptr;
    m_CachedAdditionalMesh = nullptr;
    Renderer::WillUnregister();
}

void MeshRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    UpdateCachedMeshes();
}

void MeshRenderer::SetSharedMesh(InstanceID mesh)
{
    m_MeshID = mesh;
    UpdateCachedMeshes();
}

void MeshRenderer::SetAdditionalVertexStreams(InstanceID mesh)
{
    m_AdditionalVertexStreams.SetInstanceID(mesh);
    UpdateCachedMeshes();
}

void MeshRenderer::UpdateCachedMeshes()
{
    // 1.
    Mesh* mesh = ResolveMesh(m_MeshID);
    // Pointers are compared, not IDs, so an ID that resolved to nothing earlier is picked up once
    // its mesh exists.
    if (mesh != m_CachedMesh)
    {
        // Subset indices belong to the mesh they were set for and go when it is replaced. With no
        // mesh cached, as on the first resolve after loading, they are kept.
        if (m_CachedMesh != nullptr)
            ClearSubsetIndices();
        m_CachedMesh = mesh;
        MarkBoundsDirty();
        // One list node can be in one user list at a time, so it leaves the old mesh's list before
        // it joins the new one.
        m_MeshNode.RemoveFromList();
        if (mesh != nullptr)
            mesh->AddObjectUser(m_MeshNode);
    }
    // 2.
    Mesh* additional = m_AdditionalVertexStreams.Dereference();
    // The bounds aren't marked dirty here, because UpdateLocalBounds reads only the main mesh.
    if (additional != m_CachedAdditionalMesh)
    {
        m_CachedAdditionalMesh = additional;
        m_AdditionalMeshNode.RemoveFromList();
        if (additional != nullptr)
            additional->AddObjectUser(m_AdditionalMeshNode);
    }
}

void MeshRenderer::OnMeshModified()
{
    MarkBoundsDirty();
}

void MeshRenderer::OnMeshDeleted()
{
    // Both pointers go, whichever mesh was deleted. The next UpdateCachedMeshes resolves the one
    // that still exists again.
    m_CachedMesh = nullptr;
    m_CachedAdditionalMesh = nullptr;
}

void MeshRenderer::UpdateLocalBounds()
{
    AABB& box = m_RendererData.localAABB;
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr || !mesh->HasSharedMeshData())
    {
        box = AABB();
        return;
    }
    const dynamic_array<uint32_t>& subsets = GetSubsetIndices();
    // Without subset indices the renderer shows the whole mesh, so the mesh's own box is enough.
    if (subsets.empty())
    {
        box = mesh->GetLocalAABB();
        return;
    }
    // Stored subset indices are outside data: one past the submeshes names
    // nothing.
    const uint32_t subMeshCount = mesh->GetSubMeshCount();
    const int materials = GetMaterialCount();
    if (materials == 1)
    {
        // The cast turns a negative index into a huge one, -1 into 4294967295, so the single
        // comparison below rejects both ends of the range.
        const uint32_t subset = static_cast<uint32_t>(GetSubsetIndex(0));
        box = subset < subMeshCount ? mesh->GetSubMesh(subset).localAABB : AABB();
        return;
    }
    // Unites the boxes of the submeshes named by the materials. With 2 submeshes and the subsets
    // 0, 5, 1, the 5 is skipped and the result encloses submeshes 0 and 1.
    MinMaxAABB enclosing;
    for (int i = 0; i < materials; ++i)
    {
        const uint32_t subset = static_cast<uint32_t>(GetSubsetIndex(i));
        if (subset >= subMeshCount)
            continue;
        const AABB& part = mesh->GetSubMesh(subset).localAABB;
        enclosing.Encapsulate(part.GetMin());
        enclosing.Encapsulate(part.GetMax());
    }
    // If no subset named a submesh, nothing was encapsulated and the box is the default one, not
    // an inverted one.
    box = enclosing.IsValid() ? AABB::FromMinMax(enclosing.m_Min, enclosing.m_Max) : AABB();
}

InstanceID MeshRenderer::GetStaticBatchMeshID() const
{
    // Having subset indices is what marks a renderer as part of a static batch.
    return !GetSubsetIndices().empty() && m_CachedMesh != nullptr ? m_CachedMesh->GetInstanceID() : kInstanceIDNone;
}

// Needs a cached mesh, which the callers check. On false neither the payload nor the cleanup
// callback has been set, so the caller has to release what it put into the node before.
bool MeshRenderer::FillMeshNodeFields(RenderNode& node, PageAllocator& allocator)
{
    void* memory = AllocateRenderNodeMemory(allocator, sizeof(MeshRenderingData));
    if (memory == nullptr)
        return false;
    // Built in place in page memory, so it is ended through Release and never through delete.
    MeshRenderingData* data = new (memory) MeshRenderingData();
    data->Init(*m_CachedMesh, m_CachedAdditionalMesh, GetInstanceID(), nullptr, nullptr);
    node.meshID = m_CachedMesh->GetMeshHandle();
    node.staticBatchMeshID = static_cast<uint32_t>(GetStaticBatchMeshID());
    node.customData = data;
    node.nodeFlags = kRenderNodeBatchable | (node.staticBatchMeshID == 0 ? kRenderNodeNotStaticBatched : 0u);
    node.drawCallback = &MeshRenderNodeDraw;
    node.alternateDrawCallback = nullptr;
    node.batchDrawCallback = &DrawMeshNodesBatched;
    node.cleanupCallback = &MeshRenderNodeRelease;
    return true;
}

int MeshRenderer::FillRenderNode(RenderNode* nodes, const RenderNodeFillRequest& request)
{
    if (m_CachedMesh == nullptr)
        return kMeshFillSkipped;
    // Dirty meshes are uploaded before the payload is made from them, since drawing later fetches
    // the buffers without an upload.
    UploadIfDirty(m_CachedMesh);
    UploadIfDirty(m_CachedAdditionalMesh);
    const int index = BaseRenderer::FillRenderNode(nodes, request);
    if (index < 0)
        return index;
    if (!FillMeshNodeFields(nodes[index], *request.allocator))
    {
        // The base fill has already succeeded, so its share of the node is released before the
        // renderer is reported as skipped.
        ReleaseRenderNode(nodes, index);
        return kMeshFillSkipped;
    }
    return index;
}

int FillMeshRenderNodeInJob(MeshRenderer& renderer, RenderNode* nodes, uint32_t nodeIndex, PageAllocator& allocator,
                            uint32_t flags)
{
    Mesh* mesh = renderer.m_CachedMesh;
    if (mesh == nullptr || ExcludedByFlags(renderer, flags))
        return kMeshFillSkipped;
    Mesh* additional = renderer.m_CachedAdditionalMesh;
    // Uploading a mesh and updating the transform or bounds are left to the main-thread fill. The
    // test comes before the node is touched, so deferring here needs no cleanup.
    if (mesh->IsDirty() || (additional != nullptr && additional->IsDirty()) || renderer.m_TransformDirty != 0 ||
        renderer.m_BoundsDirty != 0)
        return kMeshFillDeferred;

    RenderNode& node = nodes[nodeIndex];
    CopyToRenderNode(renderer, node, 1.0f);
    if ((flags & kMeshFillLightingData) != 0)
        FillRenderNodeProbes(renderer, renderer.m_RendererData, LightProbeContext(), node);
    else
        ClearRenderNodeProbes(node);
    // No payload exists yet. Until FillMeshNodeFields installs its callback, a release after a
    // failure must not find one left from an earlier use of the slot.
    node.cleanupCallback = nullptr;
    if (!FillRenderNodeMaterialsNoLoad(renderer, allocator, node))
    {
        // The material fill gave up, so the node is made to name no materials before it is
        // released.
        node.materials = nullptr;
        node.materialCount = 0;
        ReleaseRenderNode(nodes, static_cast<int>(nodeIndex));
        return kMeshFillDeferred;
    }
    if (!renderer.FillMeshNodeFields(node, allocator))
    {
        ReleaseRenderNode(nodes, static_cast<int>(nodeIndex));
        return kMeshFillDeferred;
    }
    return static_cast<int>(nodeIndex);
}

int FillMeshRenderNodeOnMainThread(MeshRenderer& renderer, RenderNode* nodes, uint32_t nodeIndex,
                                   PageAllocator& allocator, uint32_t flags)
{
    Mesh* mesh = renderer.m_CachedMesh;
    if (mesh == nullptr || ExcludedByFlags(renderer, flags))
        return kMeshFillSkipped;
    UploadIfDirty(mesh);
    UploadIfDirty(renderer.m_CachedAdditionalMesh);
    if (renderer.m_TransformDirty != 0 || renderer.m_BoundsDirty != 0)
    {
        // Has to precede CopyToRenderNode, which would otherwise copy the old transform and bounds
        // into the node. The flags are cleared so that the next fill, also one in a job, can skip
        // this.
        renderer.UpdateTransformAndBounds();
        renderer.m_TransformDirty = 0;
        renderer.m_BoundsDirty = 0;
    }

    RenderNode& node = nodes[nodeIndex];
    CopyToRenderNode(renderer, node, 1.0f);
    if ((flags & kMeshFillLightingData) != 0)
        FillRenderNodeProbes(renderer, renderer.m_RendererData, LightProbeContext(), node);
    else
        ClearRenderNodeProbes(node);
    node.cleanupCallback = nullptr;
    FillRenderNodeMaterials(renderer, allocator, node);
    // The one failure that defers here is running out of node memory; missing meshes and excluded
    // renderers have returned as skipped above.
    if (!renderer.FillMeshNodeFields(node, allocator))
    {
        ReleaseRenderNode(nodes, static_cast<int>(nodeIndex));
        return kMeshFillDeferred;
    }
    return static_cast<int>(nodeIndex);
}

void MeshRenderNodeDraw(const RenderNode* nodes, int nodeIndex, const ShaderChannelBindings& bindings,
                        int subsetIndex)
{
    const RenderNode& node = nodes[nodeIndex];
    const MeshRenderingData* data = static_cast<const MeshRenderingData*>(node.customData);
    if (data == nullptr || !HasGfxDevice())
        return;
    MeshDrawBuffers buffers;
    GfxDrawRange range;
    // The pass's channel mask selects the buffers and subsetIndex the range; when this fails the
    // node draws nothing.
    if (!data->GetDrawBuffersAndRange(bindings.channelMask, subsetIndex, buffers, range))
        return;
    // The range must lie inside the index data that really exists; a missing index buffer counts
    // as 0 bytes.
    if (!IsDrawRangeInsideIndexData(range, buffers.indexBuffer != nullptr ? buffers.indexByteCount : 0))
        return;
    GfxDevice& device = GetGfxDevice();
    // The per-renderer properties must reach the device before the draw that uses them.
    if (ShaderPropertySheet* properties = node.rendererData.customProperties)
        device.UploadProgramConstantsFromBlock(*properties);
    device.DrawFromBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.declaration,
                           bindings);
}

void MeshRenderNodeRelease(RenderNode* nodes, int nodeIndex)
{
    RenderNode& node = nodes[nodeIndex];
    if (MeshRenderingData* data = static_cast<MeshRenderingData*>(node.customData))
        data->Release();
    // Cleared so that a second release of the same node finds no payload and does nothing.
    node.customData = nullptr;
}

template<class TransferFunction>
void MeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Only the additional streams are stored here. The main mesh ID isn't transferred; it arrives
    // through SetSharedMesh.
    transfer.Transfer(m_AdditionalVertexStreams, "m_AdditionalVertexStreams", kHiddenFieldFlag);
}
QUARN_IMPLEMENT_OBJECT_SERIALIZE(MeshRenderer)

void MeshRenderer::RegisterClass()
{
    RegisterObjectClass<MeshRenderer>(true);
}

void MeshRenderer::InitializeClass()
{
    // The main-thread fill is passed first and the job fill second. This comes before the handler
    // check, so the fills are registered even when there is no message handler.
    RenderNodeQueue::RegisterFillCallbacks(kRendererMesh, &FillMeshRendererRun<false>, &FillMeshRendererRun<true>);
    MessageHandler* handler = GetMessageHandlerPtr();
    if (handler == nullptr)
        return;
    // A change of the bounds and a change of the mesh share one handler, since both only make the
    // cached bounds outdated.
    handler->AddMessageHandler(CLASS_MeshRenderer, kOnDidModifyMeshBounds, &HandleMeshModified,
                               kOnDidModifyMeshBounds.parameterType);
    handler->AddMessageHandler(CLASS_MeshRenderer, kOnDidModifyMesh, &HandleMeshModified, kOnDidModifyMesh.parameterType);
    handler->AddMessageHandler(CLASS_MeshRenderer, kOnDidModifyMeshDelete, &HandleMeshDeleted,
                               kOnDidModifyMeshDelete.parameterType);
}
void MeshRenderer::CleanupClass()
{
    RenderNodeQueue::UnregisterFillCallbacks(kRendererMesh);
}
}  // namespace Quarn
