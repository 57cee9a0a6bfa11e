/*
 * Collects many small meshes into one chunk of the device's dynamic VBO and draws them with a
 * single call. Open reserves the chunk for the largest expected size, each Append advances a
 * vertex and an index cursor through it, and Close releases the chunk with the counts really
 * written, then draws it. A mesh that does not fit is skipped whole, so the cursors and counts
 * always agree. Quads are turned into triangles while appending, before the VBO sees them.
 */
#include "Runtime/GfxDevice/DynamicBatch.h"

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Threads/TicksToNanoseconds.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
// One writer serves all batches; Append looks it up on every call, so replacing it in the middle
// of a batch affects the meshes that follow.
DynamicBatchVertexWriter s_VertexWriter = nullptr;
}

DynamicBatchVertexWriter SetDynamicBatchVertexWriter(DynamicBatchVertexWriter writer)
{
    DynamicBatchVertexWriter previous = s_VertexWriter;
    s_VertexWriter = writer;
    return previous;
}

DynamicBatchVertexWriter GetDynamicBatchVertexWriter()
{
    return s_VertexWriter;
}

// Takes indices as written, joins included. Two quads are written as 12 indices and give 12 / 6 *
// 2 = 4 triangles.
uint32_t DynamicBatchState::CountBatchPrimitives(int topology, uint32_t indexCount)
{
    switch (topology)
    {
        case kPrimitiveTriangles: return indexCount / 3;
        case kPrimitiveTriangleStrip: return indexCount > 2 ? indexCount - 2 : 0;
        case kPrimitiveQuads: return indexCount / 6 * 2;
        case kPrimitiveLines: return indexCount / 2;
        case kPrimitiveLineStrip: return indexCount > 1 ? indexCount - 1 : 0;
        default: return 0;
    }
}

void DynamicBatchState::Open(GfxDevice& device, const ShaderChannelBindings& bindings, uint32_t channelMask,
                             uint32_t vertexStride, VertexDeclaration* declaration, uint32_t maxVertices,
                             uint32_t maxIndices, int topology)
{
    m_StartTicks = GetMonotonicTicks();
    m_Bindings = bindings;
    m_ChannelMask = channelMask;
    m_MaxVertices = maxVertices;
    m_Stride = vertexStride;
    m_Declaration = declaration;
    m_Topology = topology;
    // Four quad corners become six indices, so room for 8 corners must be 8 / 4 * 6 = 12 indices.
    m_MaxIndices = topology == kPrimitiveQuads ? maxIndices / 4 * 6 : maxIndices;
    m_VertexCount = 0;
    m_IndexCount = 0;
    m_MeshCount = 0;
    // A fresh handle has chunk id -1, which makes GetChunk issue a new id instead of reusing the
    // previous batch's chunk.
    m_Chunk = DynamicVBOChunkHandle();
    DynamicVBO* vbo = device.GetOrCreateDynamicVBO();
    m_Open = vbo != nullptr &&
             vbo->GetChunk(vertexStride, maxVertices, m_MaxIndices,
                           topology == kPrimitiveQuads ? kPrimitiveTriangles : topology, m_Chunk);
    // After a failure both cursors are null and m_Open is false, so Append and Close return at
    // once.
    if (!m_Open)
        m_Chunk = DynamicVBOChunkHandle();
    m_VertexWrite = static_cast<uint8_t*>(m_Chunk.vertexData);
    m_IndexWrite = static_cast<uint16_t*>(m_Chunk.indexData);
}

void DynamicBatchState::Append(const Matrix4x4f& transform, const VertexData& vertexData, uint32_t firstVertex,
                               uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                               uint32_t transformFlags)
{
    if (!m_Open || s_VertexWriter == nullptr)
        return;
    const bool strip = m_Topology == kPrimitiveTriangleStrip;
    const bool quads = m_Topology == kPrimitiveQuads;
    // What this mesh adds to the index count; a mesh that would overrun
    // what the batch reserved is left out.
    uint64_t added = quads ? (uint64_t)indexCount / 4 * 6 : indexCount;
    // Joining and padding keep the strip's index count even, so each mesh begins at an even
    // position and keeps its winding. Appending 5 indices after 4 adds 5 + 2 + 1 = 8, for a total
    // of 12.
    if (strip)
        added += (m_IndexCount > 0 ? 2 : 0) + (indexCount & 1);
    // The sums are 64-bit so that large counts cannot wrap and pass the test.
    if ((uint64_t)m_VertexCount + vertexCount > m_MaxVertices || (uint64_t)m_IndexCount + added > m_MaxIndices ||
        (indexCount != 0 && indices == nullptr))
        return;

    // The subtraction wraps modulo 65536 and the later addition wraps back. With 10 vertices in
    // the batch and firstVertex 100, rebase is 65446, and index 102 becomes 65548 - 65536 = 12.
    const uint16_t rebase = (uint16_t)(m_VertexCount - firstVertex);
    uint16_t* out = m_IndexWrite;
    if (quads)
    {
        // a, b, c, d become a, b, c, a, c, d, through a temporary buffer.
        dynamic_array<uint16_t> expanded(kMemTempAlloc);
        expanded.resize_uninitialized((size_t)indexCount / 4 * 6);
        for (uint32_t q = 0; q + 4 <= indexCount; q += 4)
        {
            uint16_t* six = expanded.data() + q / 4 * 6;
            six[0] = indices[q];
            six[1] = indices[q + 1];
            six[2] = indices[q + 2];
            six[3] = indices[q];
            six[4] = indices[q + 2];
            six[5] = indices[q + 3];
        }
        for (uint16_t index : expanded)
            *out++ = (uint16_t)(index + rebase);
    }
    else
    {
        if (strip && m_IndexCount > 0 && indexCount > 0)
        {
            // Two degenerate joins: the last index written, the first new one.
            *out = out[-1];
            ++out;
            *out++ = (uint16_t)(indices[0] + rebase);
        }
        for (uint32_t i = 0; i < indexCount; ++i)
            *out++ = (uint16_t)(indices[i] + rebase);
        if (strip && (indexCount & 1) != 0)
        {
            *out = out[-1];
            ++out;
        }
    }

    // The writer's returned cursor is where the next mesh starts, so it must advance by exactly
    // vertexCount times the stride given to Open.
    m_VertexWrite = s_VertexWriter(m_VertexWrite, transform, vertexData, firstVertex, vertexCount, m_ChannelMask,
                                   transformFlags);
    m_IndexCount += (uint32_t)(out - m_IndexWrite);
    m_IndexWrite = out;
    m_VertexCount += vertexCount;
    m_MeshCount += 1;
}

void DynamicBatchState::Close(GfxDevice& device, uint32_t transformFlags)
{
    if (!m_Open)
        return;
    // Releasing comes before drawing because it trims the chunk to the written counts, which the
    // draw then uses.
    DynamicVBO* vbo = device.GetOrCreateDynamicVBO();
    if (vbo != nullptr)
        vbo->ReleaseChunk(m_Chunk, m_VertexCount, m_IndexCount);
    Matrix4x4f identity;
    identity.SetIdentity();
    // The vertices are already in world space; with a mesh's own matrix still set they would be
    // transformed twice.
    device.SetModelMatrixAndFlags(identity, transformFlags);
    if (vbo != nullptr)
        vbo->DrawChunk(m_Chunk, m_Bindings, m_ChannelMask, m_Declaration, nullptr, 0);
    m_Chunk = DynamicVBOChunkHandle();

    GfxDeviceStats::DrawCounters& counters = device.GetStats().GetDrawCounters();
    counters.dynamicBatchingTicks += GetMonotonicTicks() - m_StartTicks;
    counters.dynamicBatches += 1;
    counters.dynamicBatchedMeshes += m_MeshCount;
    counters.dynamicBatchedPrimitives += CountBatchPrimitives(m_Topology, m_IndexCount);
    counters.dynamicBatchedVertices += m_VertexCount;
    m_Open = false;
}
