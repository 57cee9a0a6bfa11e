#include "Runtime/Meshes/Renderer/MeshBatchDraw.h"

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Meshes/DynamicBatching.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Meshes/TransformBatchVertices.h"

namespace
{
const MeshDrawBufferServices* s_BufferServices = nullptr;

// What the runs need of each item beside the planner's record.
struct MeshBatchItemState
{
    const SharedMeshData* meshData;
    const SubMesh* subMesh;
    MeshDrawBuffers buffers;
};

const MeshRenderNodeData* GetMeshRecord(const RenderNode& node)
{
    if (node.rendererData.GetRendererType() != kRendererMesh)
        return nullptr;
    return static_cast<const MeshRenderNodeData*>(node.customData);
}

void DrawMeshNodeAlone(GfxDevice& device, const RenderNode* nodes, int nodeIndex, int subsetIndex,
                       const ShaderChannelBindings& bindings)
{
    const RenderNode& node = nodes[nodeIndex];
    device.SetModelMatrixAndFlags(node.rendererData.worldMatrix, node.rendererData.transformType);
    if (node.drawCallback != nullptr)
        node.drawCallback(nodes, nodeIndex, bindings, subsetIndex);
}

// Channels the pass reads and the meshes lack, limited to what the device
// may default, as the vertex transform's flags.
uint32_t GetMissingChannelFlags(uint32_t requested, uint32_t available)
{
    const uint32_t missing = requested & ~available & (uint32_t)GetGraphicsCapabilities().vertexChannelMask;
    uint32_t flags = 0;
    if ((missing & (1u << kShaderChannelNormal)) != 0)
        flags |= kTransformBatchDefaultNormal;
    if ((missing & (1u << kShaderChannelColor)) != 0)
        flags |= kTransformBatchDefaultColor;
    if ((missing & (1u << kShaderChannelTexCoord0)) != 0)
        flags |= kTransformBatchDefaultUV;
    if ((missing & (1u << kShaderChannelTangent)) != 0)
        flags |= kTransformBatchDefaultTangent;
    return flags;
}

uint32_t GetDefaultedChannels(uint32_t flags)
{
    uint32_t channels = 0;
    if ((flags & kTransformBatchDefaultNormal) != 0)
        channels |= 1u << kShaderChannelNormal;
    if ((flags & kTransformBatchDefaultColor) != 0)
        channels |= 1u << kShaderChannelColor;
    if ((flags & kTransformBatchDefaultUV) != 0)
        channels |= 1u << kShaderChannelTexCoord0;
    if ((flags & kTransformBatchDefaultTangent) != 0)
        channels |= 1u << kShaderChannelTangent;
    return channels;
}

void DrawStaticRun(GfxDevice& device, const RenderNode* nodes, const MeshBatchDrawItem* items,
                   const MeshBatchItemState* states, const MeshBatchRun& run, const ShaderChannelBindings& bindings)
{
    const RenderNode& first = nodes[items[run.first].nodeIndex];
    device.SetModelMatrixAndFlags(first.rendererData.worldMatrix, first.rendererData.transformType);
    dynamic_array<GfxDrawRange> ranges(kMemTempAlloc);
    ranges.resize_uninitialized((size_t)run.count);
    for (int i = 0; i < run.count; ++i)
    {
        const SubMesh& subMesh = *states[run.first + i].subMesh;
        ranges[i] = GfxDrawRange{subMesh.topology, subMesh.firstByte, (int32_t)subMesh.indexCount, 0,
                                 (int32_t)subMesh.firstVertex, (int32_t)subMesh.vertexCount, 0, 0};
    }
    const MeshDrawBuffers& buffers = states[run.first].buffers;
    device.DrawFromBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, ranges.data(), run.count,
                           buffers.declaration, bindings);
}

void DrawDynamicRun(GfxDevice& device, const RenderNode* nodes, const MeshBatchDrawItem* items,
                    const MeshBatchItemState* states, const MeshBatchRun& run, uint32_t batchMask,
                    const ShaderChannelBindings& bindings)
{
    const MeshBatchItemState& first = states[run.first];
    const uint32_t available = first.buffers.availableChannels & batchMask;
    const uint32_t missingFlags = GetMissingChannelFlags(bindings.channelMask, available);
    const uint32_t channels = available | GetDefaultedChannels(missingFlags);
    VertexChannelLayout layout;
    const uint32_t stride = ComputeBatchVertexLayout(first.meshData->m_VertexData, channels, missingFlags, layout);
    VertexDeclaration* declaration =
        GetMeshVertexFormatManager().GetVertexFormat(layout)->GetVertexDeclaration(bindings.channelMask);
    device.OpenDynamicBatch(bindings, channels, stride, declaration, run.vertexTotal, run.indexTotal,
                            first.subMesh->topology);
    const bool readsNormals = (bindings.channelMask & (1u << kShaderChannelNormal)) != 0;
    for (int i = 0; i < run.count; ++i)
    {
        const RenderNode& node = nodes[items[run.first + i].nodeIndex];
        const MeshBatchItemState& state = states[run.first + i];
        const SubMesh& subMesh = *state.subMesh;
        uint32_t flags = missingFlags;
        if (readsNormals && (node.rendererData.transformType & 2u) != 0)
            flags |= kTransformBatchInverseTransposeNormals;
        const uint16_t* indices =
            reinterpret_cast<const uint16_t*>(state.meshData->m_IndexBuffer.data() + subMesh.firstByte);
        device.AppendDynamicBatchGeometry(node.rendererData.worldMatrix, state.meshData->m_VertexData,
                                          subMesh.firstVertex, subMesh.vertexCount, indices, subMesh.indexCount,
                                          flags);
        // A threaded device lets the payload go only after it has used it.
        SharedMeshData* meshData = const_cast<SharedMeshData*>(state.meshData);
        meshData->AddRef();
        device.DropSharedMeshData(meshData);
    }
    device.CloseDynamicBatch(0);
}
}  // namespace

const MeshDrawBufferServices* SetMeshDrawBufferServices(const MeshDrawBufferServices* services)
{
    const MeshDrawBufferServices* previous = s_BufferServices;
    s_BufferServices = services;
    return previous;
}

void DrawMeshNodesBatched(const RenderNode* nodes, const MeshBatchDrawItem* items, int count,
                          bool allowDynamicBatching, const ShaderChannelBindings& bindings)
{
    if (nodes == nullptr || items == nullptr || count <= 0)
        return;
    GfxDevice& device = GetGfxDevice();
    // 1.
    const RenderNode& firstNode = nodes[items[0].nodeIndex];
    if (firstNode.rendererData.customProperties != nullptr)
        device.UploadProgramConstantsFromBlock(*firstNode.rendererData.customProperties);
    // 2.
    const uint32_t batchMask = GetBatchChannelMask(bindings.channelMask);

    // 3. What each item draws.
    dynamic_array<MeshBatchItem> planned(kMemTempAlloc);
    dynamic_array<MeshBatchItemState> states(kMemTempAlloc);
    dynamic_array<MeshBatchRun> runs(kMemTempAlloc);
    planned.resize_initialized((size_t)count);
    states.resize_initialized((size_t)count, MeshBatchItemState{});
    runs.resize_uninitialized((size_t)count);
    for (int i = 0; i < count; ++i)
    {
        const RenderNode& node = nodes[items[i].nodeIndex];
        const MeshRenderNodeData* record = GetMeshRecord(node);
        MeshBatchItem& item = planned[i];
        MeshBatchItemState& state = states[i];
        item.mirrored = (node.rendererData.transformType & GfxDevice::kTransformFlagMirrored) != 0;
        if (record == nullptr || record->meshData == nullptr)
            continue;
        const SharedMeshData& mesh = *record->meshData;
        item.meshData = &mesh;
        item.staticBatchID = node.staticBatchMeshID;
        item.hasSecondStream = record->secondStream != nullptr;
        state.meshData = &mesh;
        if (mesh.m_SubMeshes.empty() || s_BufferServices == nullptr || s_BufferServices->getDrawBuffers == nullptr ||
            !s_BufferServices->getDrawBuffers(mesh, bindings.channelMask, state.buffers))
            continue;
        const int last = (int)mesh.m_SubMeshes.size() - 1;
        const int subMeshIndex = items[i].subMeshIndex < 0 ? 0 : (items[i].subMeshIndex > last ? last : items[i].subMeshIndex);
        const SubMesh& subMesh = mesh.m_SubMeshes[subMeshIndex];
        // Indices outside the payload are never read.
        if ((uint64_t)subMesh.firstByte + 2ull * subMesh.indexCount > mesh.m_IndexBuffer.size())
            continue;
        state.subMesh = &subMesh;
        item.vertexBuffer = state.buffers.streamCount > 0 ? state.buffers.streams[0].buffer : nullptr;
        item.topology = subMesh.topology;
        item.indexCount = subMesh.indexCount;
        item.vertexCount = subMesh.vertexCount;
        item.availableChannels = state.buffers.availableChannels;
    }

    // 4.-7.
    const int runCount = PlanMeshBatchRuns(planned.data(), count, batchMask, allowDynamicBatching, runs.data());
    for (int r = 0; r < runCount; ++r)
    {
        const MeshBatchRun& run = runs[r];
        if (run.kind == kMeshBatchRunStatic)
            DrawStaticRun(device, nodes, items, states.data(), run, bindings);
        else if (run.kind == kMeshBatchRunDynamic)
            DrawDynamicRun(device, nodes, items, states.data(), run, batchMask, bindings);
        else
            DrawMeshNodeAlone(device, nodes, items[run.first].nodeIndex, items[run.first].subMeshIndex, bindings);
    }
}
