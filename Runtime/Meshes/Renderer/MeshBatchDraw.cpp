/*
 * Draws a run of nodes by merging them into shared draws where possible. DrawMeshNodesBatched
 * uploads the first node's properties, gathers what each entry would draw into two arrays indexed
 * like the entries, and lets PlanMeshBatchRuns split them into runs. A static run draws several
 * ranges from one set of buffers, a dynamic run appends the entries' geometry to one batch, and
 * the rest go through the node's own draw callback. The arrays only borrow meshes and submeshes,
 * so the nodes' payloads must stay alive during the call.
 */
#include "Runtime/Meshes/Renderer/MeshBatchDraw.h"

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Meshes/DynamicBatching.h"
#include "Runtime/Meshes/MeshDrawRange.h"
#include "Runtime/Meshes/MeshRenderingData.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Meshes/TransformBatchVertices.h"

namespace
{
// What the runs need of each entry beside the planner's record.
struct MeshBatchItemState
{
    // The pointers are borrowed from the node's record and not counted. They stay null when the
    // gathering of an entry stops before they are set.
    const SharedMeshData* meshData;
    const SubMesh* subMesh;
    MeshDrawBuffers buffers;
    GfxDrawRange range;
};

// The mesh renderer's record of a node; null for other renderer types.
const MeshRenderingData* GetMeshRecord(const RenderNode& node)
{
    if (node.rendererData.GetRendererType() != kRendererMesh)
        return nullptr;
    return static_cast<const MeshRenderingData*>(node.customData);
}

// The additional mesh's streams and the replacement or second buffers of a
// deformed mesh are drawn with the node alone.
bool HasSecondStream(const MeshRenderingData& record)
{
    return record.additionalPayload != nullptr || record.stream0Replacement != nullptr ||
           record.secondBuffer != nullptr;
}

void DrawMeshNodeAlone(GfxDevice& device, const RenderNode* nodes, int nodeIndex, int subsetIndex,
                       const ShaderChannelBindings& bindings)
{
    const RenderNode& node = nodes[nodeIndex];
    // Set before the callback, so that its draw finds this node's matrix on the device. Without a
    // callback nothing is drawn.
    device.SetModelMatrixAndFlags(node.rendererData.worldMatrix, node.rendererData.transformType);
    if (node.drawCallback != nullptr)
        node.drawCallback(nodes, nodeIndex, bindings, subsetIndex);
}

// Channels the pass reads and the meshes lack, limited to what the device
// may default, as the vertex transform's flags.
uint32_t GetMissingChannelFlags(uint32_t requested, uint32_t available)
{
    // Only the four channels tested below have a default. If the pass reads normals and colours
    // and the mesh has only normals, the result is kTransformBatchDefaultColor, provided the
    // device's mask holds the colour channel.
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
    // The reverse mapping of GetMissingChannelFlags, used to add the defaulted channels to the
    // batch's layout.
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

void DrawStaticRun(GfxDevice& device, const RenderNode* nodes, const BatchRunEntry* entries,
                   const MeshBatchItemState* states, const MeshBatchRun& run, const ShaderChannelBindings& bindings)
{
    // The first entry's matrix and buffers serve the whole run, so a static run may only hold
    // entries that share them; just the ranges differ.
    const RenderNode& first = nodes[entries[run.first].nodeIndex];
    device.SetModelMatrixAndFlags(first.rendererData.worldMatrix, first.rendererData.transformType);
    dynamic_array<GfxDrawRange> ranges(kMemTempAlloc);
    ranges.resize_uninitialized((size_t)run.count);
    for (int i = 0; i < run.count; ++i)
        ranges[i] = states[run.first + i].range;
    const MeshDrawBuffers& buffers = states[run.first].buffers;
    device.DrawFromBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, ranges.data(), run.count,
                           buffers.declaration, bindings);
}

void DrawDynamicRun(GfxDevice& device, const RenderNode* nodes, const BatchRunEntry* entries,
                    const MeshBatchItem* planned, const MeshBatchItemState* states, const MeshBatchRun& run,
                    uint32_t batchMask, const ShaderChannelBindings& bindings)
{
    const MeshBatchItemState& first = states[run.first];
    const uint32_t available = planned[run.first].availableChannels & batchMask;
    const uint32_t missingFlags = GetMissingChannelFlags(bindings.channelMask, available);
    // The batch's vertices hold what the mesh has plus what is filled with defaults: with normals
    // present and colours defaulted, both bits are set.
    const uint32_t channels = available | GetDefaultedChannels(missingFlags);
    VertexChannelLayout layout;
    // Layout and declaration are made once, from the first entry, so the other entries of the run
    // have to supply the same channels.
    const uint32_t stride = ComputeBatchVertexLayout(first.meshData->m_VertexData, channels, missingFlags, layout);
    VertexDeclaration* declaration =
        GetMeshVertexFormatManager().GetVertexFormat(layout)->GetVertexDeclaration(bindings.channelMask);
    device.OpenDynamicBatch(bindings, channels, stride, declaration, run.vertexTotal, run.indexTotal,
                            first.subMesh->topology);
    const bool readsNormals = (bindings.channelMask & (1u << kShaderChannelNormal)) != 0;
    for (int i = 0; i < run.count; ++i)
    {
        const RenderNode& node = nodes[entries[run.first + i].nodeIndex];
        const MeshBatchItemState& state = states[run.first + i];
        // subMesh is null for entries whose gathering stopped early, so a dynamic run must hold
        // none of those. In the test below, firstByte 12 with 6 two-byte indices ends at 24, so
        // the index data needs at least 24 bytes; the sum is done in 64 bits so that it cannot
        // wrap.
        const SubMesh& subMesh = *state.subMesh;
        // The payload's own indices are appended; a submesh whose range
        // leaves them adds nothing.
        if ((uint64_t)subMesh.firstByte + 2ull * subMesh.indexCount > state.meshData->m_IndexBuffer.size())
            continue;
        // The missing channels are the same for the whole run, but the treatment of normals
        // depends on each node's transform and matters only when the pass reads normals.
        uint32_t flags = missingFlags;
        if (readsNormals && (node.rendererData.transformType & 2u) != 0)
            flags |= kTransformBatchInverseTransposeNormals;
        const uint16_t* indices =
            reinterpret_cast<const uint16_t*>(state.meshData->m_IndexBuffer.data() + subMesh.firstByte);
        // Each entry brings its own world matrix, which lets nodes at different places share one
        // batch.
        device.AppendDynamicBatchGeometry(node.rendererData.worldMatrix, state.meshData->m_VertexData,
                                          subMesh.firstVertex, subMesh.vertexCount, indices, subMesh.indexCount,
                                          flags);
        // A threaded device lets the payload go only after it has used it.
        SharedMeshData* meshData = const_cast<SharedMeshData*>(state.meshData);
        // This reference is the one that DropSharedMeshData gives back, so the node's own
        // reference is not used up.
        meshData->AddRef();
        device.DropSharedMeshData(meshData);
    }
    device.CloseDynamicBatch(0);
}
}  // namespace

void DrawMeshNodesBatched(const RenderNode* nodes, const BatchRunRecord& run, const ShaderChannelBindings& bindings)
{
    const int count = run.count;
    const BatchRunEntry* entries = run.entries;
    if (nodes == nullptr || entries == nullptr || count <= 0 || !HasGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    // 1.
    const RenderNode& firstNode = nodes[entries[0].nodeIndex];
    // The static and dynamic paths upload no properties of their own, so this block serves all
    // their entries; nodes that need other properties must not be in the same run.
    if (firstNode.rendererData.customProperties != nullptr)
        device.UploadProgramConstantsFromBlock(*firstNode.rendererData.customProperties);
    // 2.
    const uint32_t batchMask = GetBatchChannelMask(bindings.channelMask);

    // 3. What each entry draws.
    dynamic_array<MeshBatchItem> planned(kMemTempAlloc);
    dynamic_array<MeshBatchItemState> states(kMemTempAlloc);
    dynamic_array<MeshBatchRun> runs(kMemTempAlloc);
    // planned and states need defaults, as the loop below leaves some entries early. runs is read
    // only up to the count the planner returns, and it has room for one run per entry.
    planned.resize_initialized((size_t)count);
    states.resize_initialized((size_t)count, MeshBatchItemState{});
    runs.resize_uninitialized((size_t)count);
    for (int i = 0; i < count; ++i)
    {
        const RenderNode& node = nodes[entries[i].nodeIndex];
        const MeshRenderingData* record = GetMeshRecord(node);
        MeshBatchItem& item = planned[i];
        MeshBatchItemState& state = states[i];
        // Set before the first early exit, so the planner has it for each entry.
        item.mirrored = (node.rendererData.transformType & GfxDevice::kTransformFlagMirrored) != 0;
        if (record == nullptr || record->payload == nullptr)
            continue;
        const SharedMeshData& mesh = *record->payload;
        item.meshData = &mesh;
        item.staticBatchID = node.staticBatchMeshID;
        item.hasSecondStream = HasSecondStream(*record);
        state.meshData = &mesh;
        if (mesh.m_SubMeshes.empty() ||
            !record->GetDrawBuffersAndRange(bindings.channelMask, (int)entries[i].subsetIndex, state.buffers,
                                            state.range))
            continue;
        // A range the uploaded indices do not hold is drawn by no one.
        if (!IsDrawRangeInsideIndexData(state.range,
                                        state.buffers.indexBuffer != nullptr ? state.buffers.indexByteCount : 0))
            continue;
        const int subMeshCount = (int)mesh.m_SubMeshes.size();
        // Meshes without submeshes were left out above, so the clamp has a valid element to land
        // on.
        const SubMesh& subMesh = mesh.m_SubMeshes[ClampSubMeshIndex((int)entries[i].subsetIndex, subMeshCount)];
        state.subMesh = &subMesh;
        item.vertexBuffer = state.buffers.streamCount > 0 ? state.buffers.streams[0].buffer : nullptr;
        item.topology = subMesh.topology;
        item.indexCount = subMesh.indexCount;
        item.vertexCount = subMesh.vertexCount;
        // The block a batch copies spans the gaps of the pass's channels.
        item.availableChannels = mesh.m_VertexData.GetChannelMask() & batchMask;
    }

    // 4.-7.
    const int runCount = PlanMeshBatchRuns(planned.data(), count, batchMask, run.dynamicBatching, runs.data());
    for (int r = 0; r < runCount; ++r)
    {
        // Runs are drawn in the planner's order. One that is neither static nor dynamic draws just
        // its first entry, so it must not hold more than one.
        const MeshBatchRun& part = runs[r];
        if (part.kind == kMeshBatchRunStatic)
            DrawStaticRun(device, nodes, entries, states.data(), part, bindings);
        else if (part.kind == kMeshBatchRunDynamic)
            DrawDynamicRun(device, nodes, entries, planned.data(), states.data(), part, batchMask, bindings);
        else
            DrawMeshNodeAlone(device, nodes, (int)entries[part.first].nodeIndex, (int)entries[part.first].subsetIndex,
                              bindings);
    }
}
