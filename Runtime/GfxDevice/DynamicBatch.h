#pragma once

// Dynamic batching in the device: OpenDynamicBatch takes one dynamic-VBO
// chunk for a run of small meshes, AppendDynamicBatchGeometry writes each
// mesh's indices (rebased) and its vertices (transformed to world space by
// the mesh layer's vertex writer) into it, and CloseDynamicBatch draws the
// chunk once with the identity model matrix and counts the batch in the
// statistics.
//
// The vertex writer belongs to the mesh layer, which installs it at
// start-up (SetDynamicBatchVertexWriter); while none is installed an append
// writes nothing and the batch draws only what was appended before.
//
// Used by the device's thread.

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/ShaderChannels.h"

#include <cstdint>

class GfxDevice;
class Matrix4x4f;
class VertexData;
class VertexDeclaration;

// Writes vertexCount vertices of the mesh from firstVertex at `out` in the
// batch layout of the channel mask (flags: TransformBatchFlags) and returns
// the cursor after them.
typedef uint8_t* (*DynamicBatchVertexWriter)(uint8_t* out, const Matrix4x4f& transform, const VertexData& vertexData,
                                             uint32_t firstVertex, uint32_t vertexCount, uint32_t channelMask,
                                             uint32_t transformFlags);

// Installs the writer (null uninstalls); returns the previous one.
DynamicBatchVertexWriter SetDynamicBatchVertexWriter(DynamicBatchVertexWriter writer);
DynamicBatchVertexWriter GetDynamicBatchVertexWriter();

class DynamicBatchState
{
public:
    DynamicBatchState() = default;

    void Open(GfxDevice& device, const ShaderChannelBindings& bindings, uint32_t channelMask, uint32_t vertexStride,
              VertexDeclaration* declaration, uint32_t maxVertices, uint32_t maxIndices, int topology);
    void Append(const Matrix4x4f& transform, const VertexData& vertexData, uint32_t firstVertex, uint32_t vertexCount,
                const uint16_t* indices, uint32_t indexCount, uint32_t transformFlags);
    void Close(GfxDevice& device, uint32_t transformFlags);

    bool IsOpen() const { return m_Open; }
    uint32_t GetVertexCount() const { return m_VertexCount; }
    uint32_t GetIndexCount() const { return m_IndexCount; }
    uint32_t GetMeshCount() const { return m_MeshCount; }
    uint32_t GetMaxIndexCount() const { return m_MaxIndices; }

    // Primitives of a batch of indexCount written indices (quads were
    // written as two triangles each).
    static uint32_t CountBatchPrimitives(int topology, uint32_t indexCount);

private:
    bool m_Open = false;
    uint64_t m_StartTicks = 0;
    ShaderChannelBindings m_Bindings;
    uint32_t m_ChannelMask = 0;
    uint32_t m_MaxVertices = 0;
    uint32_t m_MaxIndices = 0;
    uint32_t m_VertexCount = 0;
    uint32_t m_IndexCount = 0;
    uint32_t m_MeshCount = 0;
    int32_t m_Topology = 0;
    uint32_t m_Stride = 0;
    DynamicVBOChunkHandle m_Chunk;
    uint8_t* m_VertexWrite = nullptr;
    uint16_t* m_IndexWrite = nullptr;
    VertexDeclaration* m_Declaration = nullptr;
};
