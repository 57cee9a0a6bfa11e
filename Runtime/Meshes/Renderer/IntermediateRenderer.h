#pragma once

// Intermediate renderers: renderers that live for one frame. Not components
// and never serialized, they carry a fixed world matrix, bounds, one
// material, a layer and shadow settings, sit in an IntermediateRendererList
// of the renderer scene (all cameras) or of one camera, take part in culling
// and node filling like any renderer, and are deleted when that list is
// emptied after rendering.
//
// The UI canvas submits each batch as a CanvasBatchIntermediateRenderer that
// draws ranges of the canvas's shared vertex and index buffers. The resource
// a renderer draws from keeps it in a RendererUserList and notifies it:
// kind 0 (the resource goes away) releases its resources, kind 1 (changed)
// does nothing. Nodes filled from a canvas batch hold their own references,
// so they stay drawable after the renderer released or was deleted.
//
// Created and deleted on the main thread.

#include <cstdint>

#include "Runtime/Core/Containers/IntrusiveListNode.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"

class SharedGfxBuffer;
class ShaderPropertySheet;
class VertexDeclaration;
class IntermediateRenderer;

enum RendererUserNotification : int32_t
{
    kRendererUserReleaseResources = 0,
    kRendererUserResourceChanged = 1,
};

// The users of a resource, in link order.
class RendererUserList
{
public:
    RendererUserList() { m_Head.prev = m_Head.next = &m_Head; }
    ~RendererUserList() { Clear(); }

    RendererUserList(const RendererUserList&) = delete;
    RendererUserList& operator=(const RendererUserList&) = delete;

    // Links the node at the end (unlinking it from any list first).
    void PushBack(IntrusiveListNode<IntermediateRenderer>& node);
    bool IsEmpty() const { return m_Head.next == &m_Head; }
    size_t Count() const;
    // Unlinks every user.
    void Clear();

    // Kind 0 calls each user's ReleaseResources, kind 1 its ResourceChanged,
    // other kinds nothing.
    void NotifyUsers(int32_t kind);
    // NotifyUsers, then unlinks every user.
    void NotifyUsersAndClear(int32_t kind);

private:
    IntrusiveListNode<IntermediateRenderer> m_Head;
};

class IntermediateRenderer : public BaseRenderer
{
public:
    explicit IntermediateRenderer(RendererType type);
    // Clears the visible flag, releases the property sheet and the property
    // block (label Shader), unlinks from the user list.
    ~IntermediateRenderer() override;

    // Material, layer (0 when 32 or more), shadow settings (motion vectors
    // off), matrix with its transform type, bounds; visible, not dirty.
    void Initialize(const Matrix4x4f& matrix, const AABB& localBounds, InstanceID material, uint32_t layer,
                    uint32_t castShadows, bool receiveShadows);

    uint32_t GetLayer() const override { return m_Layer; }
    int GetMaterialCount() const override { return 1; }
    InstanceID GetMaterialID(int) const override { return m_MaterialID; }
    // Matrix and bounds are fixed at initialisation.
    void UpdateTransformAndBounds() override {}

    uint32_t GetLayerMask() const { return 1u << m_Layer; }
    // The resource this renderer draws from goes away (kind 0).
    virtual void ReleaseResources() = 0;
    // It changed (kind 1): nothing by default.
    virtual void ResourceChanged() {}

    IntrusiveListNode<IntermediateRenderer>& GetUserLink() { return m_UserLink; }

protected:
    IntrusiveListNode<IntermediateRenderer> m_UserLink;
    InstanceID m_MaterialID;
    ShaderPropertySheet* m_PropertySheet;
    uint32_t m_Layer;
};

// Deletes an intermediate renderer (its deleting destructor: a canvas
// batch's block goes back to its pool).
void DestroyIntermediateRenderer(IntermediateRenderer* renderer);

// One draw range of a canvas batch and its per-draw properties (counted,
// may be null).
struct CanvasSubBatch
{
    GfxDrawRange drawRange;
    ShaderPropertySheet* properties;
};

// What a canvas batch's node draws from (its customData): buffers and
// sheets retained once more for the node.
struct CanvasBatchNodeData
{
    SharedGfxBuffer* vertexBuffer;
    SharedGfxBuffer* indexBuffer;
    int32_t vertexStride;
    VertexDeclaration* vertexDeclaration;
    int32_t subBatchCount;
    CanvasSubBatch* subBatches;
};

class CanvasBatchIntermediateRenderer : public IntermediateRenderer
{
public:
    // A batch of the canvas whose user list is given: linked into it,
    // buffers retained, initialised, and added to the camera's intermediate
    // renderers (camera given) or the scene's. Null when there is no renderer
    // scene to own it.
    static CanvasBatchIntermediateRenderer* Create(RendererUserList& canvasUsers, SharedGfxBuffer* vertexBuffer,
                                                   VertexDeclaration* vertexDeclaration, int32_t vertexStride,
                                                   SharedGfxBuffer* indexBuffer, const Matrix4x4f& matrix,
                                                   uint16_t sortIndex, const AABB& localBounds, InstanceID material,
                                                   uint32_t layer, uint32_t castShadows, bool receiveShadows,
                                                   InstanceID camera);

    CanvasBatchIntermediateRenderer();
    // ReleaseBatchData, unlink, free the sub-batches.
    ~CanvasBatchIntermediateRenderer() override;

    // Blocks come from the "CanvasBatchIntermediateRenderer" pool; null
    // (no construction) when the pool cannot grow.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block);

    // Appends a draw range, retaining its sheet.
    void AddSubBatch(const GfxDrawRange& range, ShaderPropertySheet* properties);
    // Releases every sub-batch's sheet, then both buffers (set to null).
    void ReleaseBatchData();
    // ReleaseBatchData, then the sub-batch array is freed.
    void ReleaseResources() override;

    // No sub-batches: -1. Else the default fill plus the node data, the
    // canvas sort index and the draw and cleanup callbacks.
    int FillRenderNode(RenderNode* nodes, const RenderNodeFillRequest& request) override;

    size_t GetSubBatchCount() const { return m_SubBatches.size(); }
    SharedGfxBuffer* GetVertexBuffer() const { return m_VertexBuffer; }
    SharedGfxBuffer* GetIndexBuffer() const { return m_IndexBuffer; }
    uint16_t GetCanvasSortIndex() const { return m_CanvasSortIndex; }

private:
    SharedGfxBuffer* m_VertexBuffer;
    SharedGfxBuffer* m_IndexBuffer;
    int32_t m_VertexStride;
    VertexDeclaration* m_VertexDeclaration;
    uint16_t m_CanvasSortIndex;
    dynamic_array<CanvasSubBatch> m_SubBatches;
};

// The node draw and cleanup of canvas batches: per sub-batch its sheet is
// uploaded (when it has one), then one range is drawn from the node's
// buffers; the cleanup releases the node's buffers and sheets.
void CanvasBatchDraw(const RenderNode* nodes, int nodeIndex, const ShaderChannelBindings& bindings, int subsetIndex);
void CanvasBatchNodeCleanup(RenderNode* nodes, int nodeIndex);

// The block pools of intermediate renderers ("CanvasBatchIntermediateRenderer",
// 65,536-byte pages, label PoolAlloc, alignment 16): made with the run-time
// statics (or on first use), destroyed at clean-up when no renderer is left.
void InitializeIntermediateRendererPools();
void CleanupIntermediateRendererPools();
