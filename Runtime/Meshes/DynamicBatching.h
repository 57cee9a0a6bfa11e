#pragma once

// The mesh layer's part of dynamic batching: which meshes may be merged, the
// channel mask a batch copies as one block, the vertex writer the device's
// AppendDynamicBatchGeometry calls (installed with
// InstallDynamicBatchVertexWriter at start-up), and the sprite renderer's
// variant that appends sprite vertices and indices to a batch.

#include <cstdint>

#include "Runtime/GfxDevice/ShaderChannels.h"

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

// The batch vertex TransformVerticesForBatch writes for this mesh, channel
// mask and flags: each written channel's place (stream 0) in `layout`, the
// stride as the result.
uint32_t ComputeBatchVertexLayout(const VertexData& vertexData, uint32_t channelMask, uint32_t transformFlags,
                                  VertexChannelLayout& layout);

// What the batch planner needs to know of one item of a run of render nodes
// drawn with one material pass.
struct MeshBatchItem
{
    // The item's mesh payload; null when its node has none.
    const SharedMeshData* meshData = nullptr;
    // The vertex buffer the mesh draws from for the requested channels (its
    // identity only); null when none could be had.
    const void* vertexBuffer = nullptr;
    uint32_t staticBatchID = 0;  // 0: not statically batched
    bool hasSecondStream = false;  // an extra vertex stream or skin record
    bool mirrored = false;         // bit 2 of the node's transform type
    // The submesh's topology, index count and vertex count.
    int32_t topology = 0;
    uint32_t indexCount = 0;
    uint32_t vertexCount = 0;
    // The mesh's channels among the ones the pass asks for.
    uint32_t availableChannels = 0;
};

enum MeshBatchRunKind
{
    kMeshBatchRunSingle = 0,   // drawn by the node's own callback
    kMeshBatchRunStatic = 1,   // one multi-range draw from the static batch's buffers
    kMeshBatchRunDynamic = 2,  // one dynamic batch
};

struct MeshBatchRun
{
    MeshBatchRunKind kind;
    int first;
    int count;
    // The run's vertex total and index total (a strip counts one more index
    // for the first item and three more for each further one).
    uint32_t vertexTotal;
    uint32_t indexTotal;
};

// Splits the items into runs, in order: runs of the same static batch up to
// 0xC000 indices; runs of dynamic-batch candidates (same topology, layout
// and channels, not mirrored, CanDynamicBatch with the batch mask) below
// 65,536 vertices and up to 32,000 indices; a run of one candidate and every
// other item drawn alone. batchMask is GetBatchChannelMask of the pass's
// channels. Returns the number of runs written (at most count).
int PlanMeshBatchRuns(const MeshBatchItem* items, int count, uint32_t batchMask, bool allowDynamicBatching,
                      MeshBatchRun* outRuns);

// Sprite vertices (20 bytes: position, uv) transformed into a batch with
// the packed colour: 52 bytes each when the channel flags have the normal
// (bit 1) and the tangent (bit 7), 24 without the normal, 36 otherwise. The
// 16-bit indices are copied with indexOffset added. Both cursors advance.
void AppendSpriteGeometry(uint8_t*& vertexCursor, uint16_t*& indexCursor, uint32_t channelFlags,
                          const uint8_t* sourceVertices, const Matrix4x4f& transform, uint32_t vertexCount,
                          const uint16_t* indices, uint32_t indexCount, uint32_t colour, uint16_t indexOffset);
