#pragma once

// The mesh layer's part of dynamic batching: which meshes may be merged, the
// channel mask a batch copies as one block, the vertex writer the device's
// AppendDynamicBatchGeometry calls (installed with
// InstallDynamicBatchVertexWriter at start-up), and the sprite renderer's
// variant that appends sprite vertices and indices to a batch.

#include <cstdint>

class Matrix4x4f;
class SharedMeshData;
class VertexData;

enum
{
    kDynamicBatchMaxMeshVertices = 300,
    kDynamicBatchMaxVertexChannels = 900,  // vertices x channels of one mesh
    kDynamicBatchMaxVertices = 65536,      // a batch stays below
    kDynamicBatchMaxIndices = 32000,
    kStaticBatchMaxIndices = 0xC000,
};

// The channel mask with every bit between the lowest and the highest set
// bit of its colour and texture-coordinate bits (0x7C) set, so that the
// channels a batch copies per vertex form one block.
uint32_t GetBatchChannelMask(uint32_t channelMask);

// False for more than 300 vertices, a mesh without a CPU copy of its
// vertices, or more than 900 vertices x channels of the mask; otherwise the
// mesh's own permission.
bool CanDynamicBatch(const SharedMeshData& meshData, uint32_t channelMask, uint32_t vertexCount);

// The device's vertex writer: the mesh's vertices from firstVertex in the
// batch layout of the channel mask (position, normal, the colour and
// texture-coordinate block, tangent; flags as TransformBatchVertices takes
// them). A mesh without positions writes nothing.
uint8_t* TransformVerticesForBatch(uint8_t* out, const Matrix4x4f& transform, const VertexData& vertexData,
                                   uint32_t firstVertex, uint32_t vertexCount, uint32_t channelMask,
                                   uint32_t transformFlags);
void InstallDynamicBatchVertexWriter();

// Sprite vertices (20 bytes: position, uv) transformed into a batch with
// the packed colour: 52 bytes each when the channel flags have the normal
// (bit 1) and the tangent (bit 7), 24 without the normal, 36 otherwise. The
// 16-bit indices are copied with indexOffset added. Both cursors advance.
void AppendSpriteGeometry(uint8_t*& vertexCursor, uint16_t*& indexCursor, uint32_t channelFlags,
                          const uint8_t* sourceVertices, const Matrix4x4f& transform, uint32_t vertexCount,
                          const uint16_t* indices, uint32_t indexCount, uint32_t colour, uint16_t indexOffset);
