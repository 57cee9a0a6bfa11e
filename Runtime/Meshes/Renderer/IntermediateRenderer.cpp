/*
 * Implements renderers that are created from code with a fixed matrix, bounds and material, and
 * the canvas batch kind that draws ranges of shared buffers. Create links a batch into its
 * canvas's user list and hands it to a scene or camera list; AddSubBatch then gives it something
 * to draw. FillRenderNode copies the batch into per-frame memory with references of its own, which
 * CanvasBatchDraw reads and CanvasBatchNodeCleanup gives back, so a node does not depend on the
 * renderer staying alive. The user list lets the canvas tell its batches to drop their resources.
 * Batches live in one pool, whose removal waits until none is left.
 */
#include "Runtime/Meshes/Renderer/IntermediateRenderer.h"

#include "Runtime/Camera/Culling/RendererScene.h"
#include "Runtime/Core/Geometry/BoundsUtility.h"
#include "Runtime/Core/Memory/BlockPool.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/PageAllocator.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/SharedGfxBuffer.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
const size_t kIntermediatePoolPageSize = 65536;
BlockPool* s_CanvasBatchPool = nullptr;
// Counts blocks handed out by operator new and not yet returned; the pool may be deleted only at
// zero.
int s_LiveCanvasBatches = 0;

// Creates the pool on first use and returns the same one afterwards. After a cleanup the pointer
// is null again, so the next call builds a new pool.
BlockPool* GetCanvasBatchPool()
{
    if (s_CanvasBatchPool == nullptr)
        s_CanvasBatchPool = QUARN_NEW(BlockPool, kMemPoolAlloc)("CanvasBatchIntermediateRenderer",
                                                               sizeof(CanvasBatchIntermediateRenderer),
                                                               kIntermediatePoolPageSize, kMemPoolAlloc, 16);
    return s_CanvasBatchPool;
}

// Takes the pointer by reference and nulls it, so a second call on the same field does nothing.
// The destructors depend on this, since ReleaseResources may have run before them.
void ReleaseSheet(ShaderPropertySheet*& sheet)
{
    if (sheet != nullptr)
        sheet->Release(kMemShader);
    sheet = nullptr;
}

void ReleaseBuffer(SharedGfxBuffer*& buffer)
{
    if (buffer != nullptr)
        buffer->Release(kMemGeometry);
    buffer = nullptr;
}
}  // namespace

// ---------------------------------------------------------------------------
// RendererUserList

void RendererUserList::PushBack(IntrusiveListNode<IntermediateRenderer>& node)
{
    // Unlinking first lets a node that already sits in a list move here without leaving its old
    // neighbours pointing at it.
    node.RemoveFromList();
    // The list is circular with m_Head as its sentinel, so m_Head.prev is the last node, or m_Head
    // itself when empty. That old tail is read here and again two lines down, so m_Head.prev has
    // to be overwritten last.
    node.prev = m_Head.prev;
    node.next = &m_Head;
    m_Head.prev->next = &node;
    m_Head.prev = &node;
}

size_t RendererUserList::Count() const
{
    size_t count = 0;
    for (const IntrusiveListNode<IntermediateRenderer>* n = m_Head.next; n != &m_Head; n = n->next)
        ++count;
    return count;
}

// Unlinks the renderers without destroying them. The loop ends because each removal moves
// m_Head.next forward.
void RendererUserList::Clear()
{
    while (m_Head.next != &m_Head)
        m_Head.next->RemoveFromList();
}

void RendererUserList::NotifyUsers(int32_t kind)
{
    for (IntrusiveListNode<IntermediateRenderer>* n = m_Head.next; n != &m_Head;)
    {
        // The successor is read before the callback, so a renderer may unlink itself while being
        // notified. It must not remove the one after it, which the loop visits next.
        IntrusiveListNode<IntermediateRenderer>* next = n->next;
        if (kind == kRendererUserReleaseResources)
            n->owner->ReleaseResources();
        else if (kind == kRendererUserResourceChanged)
            n->owner->ResourceChanged();
        n = next;
    }
}

void RendererUserList::NotifyUsersAndClear(int32_t kind)
{
    // Notification has to come first, as Clear leaves nobody in the list to tell.
    NotifyUsers(kind);
    Clear();
}

// ---------------------------------------------------------------------------
// IntermediateRenderer

IntermediateRenderer::IntermediateRenderer(RendererType type)
    : BaseRenderer(type), m_UserLink(this), m_MaterialID(kInstanceIDNone), m_PropertySheet(nullptr), m_Layer(0)
{
    m_SceneHandle = kInvalidSceneHandle;
}

// Gives back the sheets held by the base part and unlinks from the user list, which would
// otherwise keep a pointer to a dead renderer. For a canvas batch the link has already been
// removed by the derived destructor, so removing it twice must be harmless.
IntermediateRenderer::~IntermediateRenderer()
{
    m_RendererData.SetFlag(kVisibleBit, false);
    ReleaseSheet(m_PropertySheet);
    ReleaseSheet(m_RendererData.customProperties);
    m_UserLink.RemoveFromList();
}

void IntermediateRenderer::Initialize(const Matrix4x4f& matrix, const AABB& localBounds, InstanceID material,
                                      uint32_t layer, uint32_t castShadows, bool receiveShadows)
{
    m_MaterialID = material;
    // Layers run from 0 to 31; 31 is kept, while 32 or more falls back to layer 0.
    m_Layer = layer < 32 ? layer : 0;
    // Bits 6-10: cast shadows, receive shadows, own motion vectors, motion
    // vectors; only the first two are taken.
    m_RendererData.rendererFlags &= ~(0x1Fu << kCastShadowsShift);
    m_RendererData.SetFlagField(kCastShadowsMask, kCastShadowsShift, castShadows);
    m_RendererData.SetFlag(kReceiveShadowsBit, receiveShadows);
    m_RendererData.worldMatrix = matrix;
    m_RendererData.transformType = ComputeTransformType(matrix, 1e-5f);
    m_RendererData.localAABB = localBounds;
    TransformBounds(localBounds, matrix, m_RendererData.worldAABB);
    BecameVisible();
    // Matrix and world bounds were computed above, so the flags are cleared to keep the next fill
    // from asking for a refresh.
    m_TransformDirty = 0;
    m_BoundsDirty = 0;
}

void DestroyIntermediateRenderer(IntermediateRenderer* renderer)
{
    // Deleting through the base type needs a virtual destructor, which also selects the operator
    // delete that returns a canvas batch to its pool.
    delete renderer;
}

// ---------------------------------------------------------------------------
// CanvasBatchIntermediateRenderer

CanvasBatchIntermediateRenderer::CanvasBatchIntermediateRenderer()
    : IntermediateRenderer(kRendererCanvasBatch),
      m_VertexBuffer(nullptr),
      m_IndexBuffer(nullptr),
      m_VertexStride(0),
      m_VertexDeclaration(nullptr),
      m_CanvasSortIndex(0),
      m_SubBatches(kMemDynamicArray)
{
}

CanvasBatchIntermediateRenderer::~CanvasBatchIntermediateRenderer()
{
    // The sheets are released before the array is freed, because the array holds the only pointers
    // to them.
    ReleaseBatchData();
    m_UserLink.RemoveFromList();
    m_SubBatches.clear_dealloc();
}

// Being noexcept, it may report failure by returning null; the new expression then skips the
// constructor and yields null, which Create checks for. Only successful allocations are counted.
void* CanvasBatchIntermediateRenderer::operator new(size_t size) noexcept
{
    void* block = GetCanvasBatchPool()->Allocate(size);
    if (block == nullptr)
        return nullptr;
    ++s_LiveCanvasBatches;
    return block;
}

void CanvasBatchIntermediateRenderer::operator delete(void* block)
{
    if (block == nullptr)
        return;
    --s_LiveCanvasBatches;
    // Uses the pool pointer directly: a live block implies that the pool exists, since cleanup
    // refuses to delete it while the count is not zero.
    s_CanvasBatchPool->Deallocate(block);
}

// Returns null, with nothing linked or referenced, when there is no scene or the pool gives no
// block. Either buffer may be null; otherwise the batch takes its own reference and the caller
// keeps its own. The vertex declaration is stored without a reference, so it has to outlive the
// batch and its nodes. A new batch has no sub-batches and yields no node until AddSubBatch is
// called.
CanvasBatchIntermediateRenderer* CanvasBatchIntermediateRenderer::Create(
    RendererUserList& canvasUsers, SharedGfxBuffer* vertexBuffer, VertexDeclaration* vertexDeclaration,
    int32_t vertexStride, SharedGfxBuffer* indexBuffer, const Matrix4x4f& matrix, uint16_t sortIndex,
    const AABB& localBounds, InstanceID material, uint32_t layer, uint32_t castShadows, bool receiveShadows,
    InstanceID camera)
{
    RendererScene* scene = GetRendererScene();
    if (scene == nullptr)
        return nullptr;
    CanvasBatchIntermediateRenderer* renderer = new CanvasBatchIntermediateRenderer();
    if (renderer == nullptr)
        return nullptr;
    canvasUsers.PushBack(renderer->m_UserLink);
    renderer->m_CanvasSortIndex = sortIndex;
    if (vertexBuffer != nullptr)
        vertexBuffer->AddRef();
    if (indexBuffer != nullptr)
        indexBuffer->AddRef();
    renderer->m_VertexBuffer = vertexBuffer;
    renderer->m_IndexBuffer = indexBuffer;
    renderer->m_VertexStride = vertexStride;
    renderer->m_VertexDeclaration = vertexDeclaration;
    // Runs before the renderer joins a list, so the scene receives it with its bounds and flags
    // already set.
    renderer->Initialize(matrix, localBounds, material, layer, castShadows, receiveShadows);
    IntermediateRendererList& list =
        camera != kInstanceIDNone ? scene->GetCameraIntermediateRenderers(camera) : scene->GetIntermediateRenderers();
    list.Add(renderer);
    return renderer;
}

void CanvasBatchIntermediateRenderer::AddSubBatch(const GfxDrawRange& range, ShaderPropertySheet* properties)
{
    if (properties != nullptr)
        properties->AddRef();
    // Capacity grows 1, 2, 4, 8: adding a fifth sub-batch to a full array of four reserves eight.
    if (m_SubBatches.size() == m_SubBatches.capacity())
        m_SubBatches.reserve(m_SubBatches.empty() ? 1 : m_SubBatches.size() * 2);
    m_SubBatches.push_back(CanvasSubBatch{range, properties});
}

// Drops the references but leaves the entries in the array with null sheets; both callers free the
// array right after.
void CanvasBatchIntermediateRenderer::ReleaseBatchData()
{
    for (CanvasSubBatch& subBatch : m_SubBatches)
        ReleaseSheet(subBatch.properties);
    ReleaseBuffer(m_VertexBuffer);
    ReleaseBuffer(m_IndexBuffer);
}

// The renderer stays alive and linked, but with no sub-batches left its next FillRenderNode
// returns -1. Nodes filled earlier keep their own references.
void CanvasBatchIntermediateRenderer::ReleaseResources()
{
    ReleaseBatchData();
    m_SubBatches.clear_dealloc();
}

int CanvasBatchIntermediateRenderer::FillRenderNode(RenderNode* nodes, const RenderNodeFillRequest& request)
{
    // With nothing to draw no node is written, and the base fill, which would take references, is
    // not reached.
    if (m_SubBatches.empty())
        return -1;
    const int index = BaseRenderer::FillRenderNode(nodes, request);
    RenderNode& node = nodes[index];

    const size_t count = m_SubBatches.size();
    CanvasBatchNodeData* data =
        static_cast<CanvasBatchNodeData*>(AllocateRenderNodeMemory(*request.allocator, sizeof(CanvasBatchNodeData)));
    CanvasSubBatch* copies =
        data != nullptr ? static_cast<CanvasSubBatch*>(AllocateRenderNodeMemory(*request.allocator, count * sizeof(CanvasSubBatch)))
                        : nullptr;
    // No buffer or sheet reference has been taken at this point, so nothing needs undoing. Without
    // the callbacks and custom data set below, the node has no batch data to draw or clean up.
    if (data == nullptr || copies == nullptr)
    {
        // Out of per-frame memory: the node stays, without anything to draw.
        node.canvasSortIndex = m_CanvasSortIndex;
        return index;
    }
    data->vertexBuffer = m_VertexBuffer;
    data->indexBuffer = m_IndexBuffer;
    if (data->vertexBuffer != nullptr)
        data->vertexBuffer->AddRef();
    if (data->indexBuffer != nullptr)
        data->indexBuffer->AddRef();
    data->vertexStride = m_VertexStride;
    data->vertexDeclaration = m_VertexDeclaration;
    data->subBatchCount = static_cast<int32_t>(count);
    data->subBatches = copies;
    for (size_t i = 0; i < count; ++i)
    {
        // The plain copy duplicates the sheet pointer, so each copy needs its own AddRef to
        // balance the release in CanvasBatchNodeCleanup.
        copies[i] = m_SubBatches[i];
        if (copies[i].properties != nullptr)
            copies[i].properties->AddRef();
    }
    node.customData = data;
    node.canvasSortIndex = m_CanvasSortIndex;
    node.drawCallback = &CanvasBatchDraw;
    // Set only once data is complete, since the cleanup walks subBatchCount entries and releases
    // what it finds in them.
    node.cleanupCallback = &CanvasBatchNodeCleanup;
    return index;
}

// Draws the sub-batches in the order they were added, with one vertex stream shared by them;
// subsetIndex is not used. A node without custom data, or a missing device, draws nothing. A
// missing buffer is passed on as null.
void CanvasBatchDraw(const RenderNode* nodes, int nodeIndex, const ShaderChannelBindings& bindings, int subsetIndex)
{
    const CanvasBatchNodeData* data = static_cast<const CanvasBatchNodeData*>(nodes[nodeIndex].customData);
    if (data == nullptr || !HasGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    GfxVertexStream stream{};
    stream.buffer = data->vertexBuffer != nullptr ? static_cast<VertexBuffer*>(data->vertexBuffer->GetBuffer()) : nullptr;
    stream.stride = static_cast<uint32_t>(data->vertexStride);
    IndexBuffer* indices = data->indexBuffer != nullptr ? static_cast<IndexBuffer*>(data->indexBuffer->GetBuffer()) : nullptr;
    for (int i = 0; i < data->subBatchCount; ++i)
    {
        const CanvasSubBatch& subBatch = data->subBatches[i];
        if (subBatch.properties != nullptr)
            device.UploadProgramConstants(*subBatch.properties);
        device.DrawFromBuffers(indices, &stream, 1, &subBatch.drawRange, 1, data->vertexDeclaration, bindings);
    }
}

// Gives back the references taken in FillRenderNode but does not free the memory, which belongs to
// the node allocator. Nulling customData makes a repeated call, or a late draw, return early.
void CanvasBatchNodeCleanup(RenderNode* nodes, int nodeIndex)
{
    CanvasBatchNodeData* data = static_cast<CanvasBatchNodeData*>(nodes[nodeIndex].customData);
    if (data == nullptr)
        return;
    ReleaseBuffer(data->vertexBuffer);
    ReleaseBuffer(data->indexBuffer);
    for (int i = 0; i < data->subBatchCount; ++i)
        ReleaseSheet(data->subBatches[i].properties);
    nodes[nodeIndex].customData = nullptr;
}

void InitializeIntermediateRendererPools()
{
    GetCanvasBatchPool();
}

// Does nothing while a batch is alive, because its block lies inside the pool and operator delete
// still needs it. In that case the pool remains until a later call finds the count at zero.
void CleanupIntermediateRendererPools()
{
    if (s_CanvasBatchPool == nullptr || s_LiveCanvasBatches != 0)
        return;
    QUARN_DELETE(s_CanvasBatchPool, kMemPoolAlloc);
    s_CanvasBatchPool = nullptr;
}
