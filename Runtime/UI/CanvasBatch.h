#pragma once

// Canvas batching: how one canvas's render records become as few draws as
// possible from one shared vertex buffer and one 16-bit index buffer.
//
// Four steps, run one after the other as the job chain of one canvas update
// (CanvasBatchJobs.h schedules them):
//   1. FillCanvasBatchEntry turns one material slot of a record into an
//      entry and decides whether it is drawn (not drawn: it neither draws nor
//      splits its neighbours).
//   2. AssignCanvasDepthAndSort gives every entry a depth from a grid of
//      cells over the canvas, so that only overlapping entries that cannot
//      share a draw are forced apart, and sorts by (depth, material,
//      texture, order).
//   3. BuildCanvasBatches cuts the sorted entries into groups (one material,
//      or one nested canvas drawn in its place) and batches (one property
//      sheet: textures, texel size, the alpha-only add and the clip
//      rectangle), and writes one draw record per entry with its final
//      colour.
//   4. WriteCanvasGeometry writes the 60-byte vertices and rebased indices of
//      every drawn record into the mapped buffers, never past what was
//      mapped.
//
// The CanvasBatchState is a canvas's: its groups, batch slots and pooled
// property sheets survive from frame to frame; the buffers grow only.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Transform/RectTransform.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Meshes/SharedMeshData.h"

class SharedGfxBuffer;
class ShaderPropertySheet;
class VertexDeclaration;
struct GfxAsyncCommandOutput;

namespace UI
{
struct CanvasRenderRecord;

// A batch addresses at most this many vertices from its base vertex.
constexpr uint32_t kCanvasBatchMaxVertices = 65535;

struct CanvasBatchEntry
{
    int32_t materialId;
    int32_t mainTextureId;
    int32_t alphaTextureId;
    Vector4f mainTexelSize;
    // A counted reference; null for a placeholder or an empty renderer.
    SharedMeshData* geometry;
    SubMesh subMesh;
    uint32_t order;
    Matrix4x4f toCanvas;
    Vector4f overlapMin;
    Vector4f overlapMax;
    MinMaxAABB bounds;
    ColorRGBAf colour;
    float inheritedAlpha;
    Rectf clipRect;
    uint8_t alphaOnlyTexture;
    uint8_t clipEnabled;
    uint8_t nestedCanvas;
    uint8_t flat;
    uint8_t culled;
    uint8_t drawn;
};

struct CanvasBatchGroup
{
    uint8_t isNestedCanvas;
    int32_t materialId;
    uint32_t firstBatch;
    uint32_t batchCount;
};

struct CanvasBatch
{
    // Counted; the pool holds one more reference.
    ShaderPropertySheet* sheet;
    // Topology 0 (triangles); a fresh slot has topology -1.
    GfxDrawRange range;
};

struct CanvasDrawRecord
{
    SharedMeshData* geometry;
    uint32_t firstVertex;
    uint32_t vertexCount;
    uint32_t firstIndexByte;
    uint32_t indexCount;
    Matrix4x4f toCanvas;
    ColorRGBAf colour;
    uint32_t batchBaseVertex;
    uint8_t drawn;
};

// The vertex of the shared buffer (stride 60, every channel in stream 0).
struct CanvasGpuVertex
{
    float position[3];
    float normal[3];
    uint8_t colour[4];
    float uv0[2];
    float uv1[2];
    float tangent[4];
};
static_assert(sizeof(CanvasGpuVertex) == 60, "the canvas vertex is 60 bytes");

// Position, normal, colour, uv0, uv1 and tangent.
constexpr uint32_t kCanvasVertexChannels = 0x9F;

// A canvas's batches and what draws them.
struct CanvasBatchState
{
    CanvasBatchState();
    ~CanvasBatchState();
    CanvasBatchState(const CanvasBatchState&) = delete;
    CanvasBatchState& operator=(const CanvasBatchState&) = delete;

    dynamic_array<CanvasBatchGroup> groups;
    // Slots in use: the first usedBatchCount.
    dynamic_array<CanvasBatch> batches;
    dynamic_array<ShaderPropertySheet*> sheetPool;
    uint32_t usedBatchCount;
    MinMaxAABB bounds;
    SharedGfxBuffer* vertexBuffer;
    SharedGfxBuffer* indexBuffer;
    uint32_t vertexStride;
    VertexDeclaration* vertexDeclaration;
    // The last batch-building job and the last geometry command.
    JobFence buildFence;
    uint32_t geometryCommand;
};

// Gives back the used batches' sheet references, empties the groups and the
// bounds (the batch slots stay for reuse).
void ResetCanvasBatches(CanvasBatchState& state);
// Waits for the pending geometry command, gives back every sheet and both
// buffer holders, frees the arrays and zeroes the counts.
void DestroyCanvasBatchState(CanvasBatchState& state);

// Fills the entry from the record's material slot and returns whether it is
// drawn. A placeholder is kept (drawn). Dropped: with cullEmptyRects, an
// entry whose rectangle has neither width nor height; no geometry, no
// vertices or no indices; culled; an inherited or colour alpha of 0 or less;
// a material that names no loaded object; a canvas box that is not finite;
// a sub-mesh range outside its geometry, or more than 65535 vertices. A
// dropped entry gives its geometry reference back at once.
// knownMaterial, when given, caches the last material found loaded: a caller
// filling many entries of one material looks it up once.
bool FillCanvasBatchEntry(CanvasBatchEntry& entry, const CanvasRenderRecord& record, int32_t slot,
                          bool cullEmptyRects, int32_t* knownMaterial = nullptr);
// Whether the candidate may share a depth with the placed entry.
bool CanBatchTogether(const CanvasBatchEntry& placed, const CanvasBatchEntry& candidate);
// Writes the entries into sorted in draw order. cellSize is at least 1.
void AssignCanvasDepthAndSort(const CanvasBatchEntry* entries, size_t count, CanvasBatchEntry* sorted,
                              int32_t cellSize);
// Appends groups and batches to the state (the batch slots reused), fills
// one draw record per entry and the state's bounds. linear: the active colour
// space is linear.
void BuildCanvasBatches(CanvasBatchState& state, const CanvasBatchEntry* sorted, CanvasDrawRecord* records,
                        size_t count, const ColorRGBAf& canvasColour, bool linear);
// The first pooled sheet only the pool holds, else a new pooled one.
ShaderPropertySheet* AcquireBatchPropertySheet(CanvasBatchState& state);
// Writes the drawn records' vertices and indices into the mapped memory;
// nothing is written beyond either mapped size, and a record that does not
// fit whole is left out.
void WriteCanvasGeometry(const CanvasDrawRecord* records, size_t count, const GfxAsyncCommandOutput& mapped,
                         bool linear);

// The batch sheets' property names, resolved once on the main thread.
void InitCanvasShaderPropertyNames();

// sRGB to linear for one channel; 1 stays 1.
float CanvasGammaToLinear(float value);
// Clamped to 0..1 (NaN as 0), byte = value x 255 + 0.5.
uint8_t CanvasPackChannel(float value);
}  // namespace UI
