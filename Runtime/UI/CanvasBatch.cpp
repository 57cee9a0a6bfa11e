/*
 * Turns canvas render records into draw batches and the vertices and indices those batches draw.
 * FillCanvasBatchEntry takes what one material slot needs and a geometry reference,
 * AssignCanvasDepthAndSort reorders the entries so that equal materials meet without breaking
 * overlaps, BuildCanvasBatches cuts the sorted list into groups and batches, and
 * WriteCanvasGeometry fills mapped buffers from the draw records. The last two walk the records in
 * the same order and add up the same counts, which is what makes the batch ranges point at the
 * right data. CanvasBatchState keeps groups, batches and a pool of property sheets between builds,
 * so it has to be reset before the next one.
 */
#include "Runtime/UI/CanvasBatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Math/PortableMath.h"
#include "Runtime/GfxDevice/AsyncCommands.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/SharedGfxBuffer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/UI/CanvasRenderList.h"

namespace UI
{
namespace
{
// Filled by InitCanvasShaderPropertyNames, which has to run before the first batch is built, since
// FillBatchSheet sets its properties under these names.
FastPropertyName s_MainTex;
FastPropertyName s_AlphaTex;
FastPropertyName s_MainTexTexelSize;
FastPropertyName s_TextureSampleAdd;
FastPropertyName s_UseClipRect;
FastPropertyName s_ClipRect;

// Absolute difference allowed in x, y, width and height separately when two clip rectangles are
// compared.
constexpr float kClipTolerance = 1e-6f;
constexpr uint32_t kTextureDimension2D = 2;

// Gives back one reference and clears the pointer, so a repeated call on the same entry does
// nothing.
void ReleaseEntryGeometry(SharedMeshData*& geometry)
{
    if (geometry != nullptr)
        geometry->Release(kMemVertexData);
    geometry = nullptr;
}

// False for NaN as well as for infinities, so an empty box with its minimum at +inf fails too.
bool IsFiniteBox(const MinMaxAABB& box)
{
    return std::isfinite(box.m_Min.x) && std::isfinite(box.m_Min.y) && std::isfinite(box.m_Min.z) &&
           std::isfinite(box.m_Max.x) && std::isfinite(box.m_Max.y) && std::isfinite(box.m_Max.z);
}

// With the minimum as (xMin, yMin, -xMax, -yMax) and the maximum as (xMax, yMax, -xMin, -yMin),
// four "less than" tests cover all four sides. They are strict, so rectangles that merely touch do
// not overlap: placed 0..10 against a candidate starting at x = 10 compares -10 < -10 and fails.
bool Overlaps(const Vector4f& placedMin, const Vector4f& candidateMax)
{
    return placedMin.x < candidateMax.x && placedMin.y < candidateMax.y && placedMin.z < candidateMax.z &&
           placedMin.w < candidateMax.w;
}

// A NaN in either rectangle makes a comparison false, so such clips never match.
bool ClipsMatch(const Rectf& a, const Rectf& b)
{
    return std::fabs(a.x - b.x) <= kClipTolerance && std::fabs(a.y - b.y) <= kClipTolerance &&
           std::fabs(a.width - b.width) <= kClipTolerance && std::fabs(a.height - b.height) <= kClipTolerance;
}

// Whether the entry may join a batch opened at first.
bool JoinsBatch(const CanvasBatchEntry& first, const CanvasBatchEntry& entry)
{
    // Depth is not compared: sorted neighbours of different depths may share a batch, because
    // their indices are still written, and so drawn, in sorted order.
    if (entry.nestedCanvas != 0 || entry.materialId != first.materialId || entry.clipEnabled != first.clipEnabled ||
        entry.mainTextureId != first.mainTextureId || entry.alphaOnlyTexture != first.alphaOnlyTexture)
        return false;
    // Each entry is measured against the batch's first one, not its neighbour, so small clip
    // differences cannot add up along a batch.
    return first.clipEnabled == 0 || ClipsMatch(first.clipRect, entry.clipRect);
}

struct SortKey
{
    uint32_t index;
    int32_t order;
    int32_t depth;
    int32_t materialId;
    uint32_t mainTextureId;

    bool operator<(const SortKey& other) const
    {
        // Depth leads because it carries the overlap order. Within one depth the entries may be
        // swapped freely, so material and texture gather equal ones: materials 7, 9, 7 become 7,
        // 7, 9 and give two groups instead of three. The drawing order settles ties, as std::sort
        // does not keep equal keys in place.
        if (depth != other.depth)
            return depth < other.depth;
        if (materialId != other.materialId)
            return materialId < other.materialId;
        if (mainTextureId != other.mainTextureId)
            return mainTextureId < other.mainTextureId;
        return order < other.order;
    }
};

// One cell of the depth grid: the placed entries' indices, depths (relative
// to the grid's base) and rectangles.
struct DepthCell
{
    // Parentheses: braces would take the label for an element.
    DepthCell() : entries(kMemTempJobAlloc), depths(kMemTempJobAlloc), overlapMins(kMemTempJobAlloc) {}

    // Three parallel arrays: position p in each belongs to the same placed entry, so they must
    // grow together.
    dynamic_array<uint32_t> entries;
    dynamic_array<int32_t> depths;
    dynamic_array<Vector4f> overlapMins;
};

// The low 16 bits of the product depend on just the low 16 bits of the key; shifting them out lets
// the higher coordinate bits reach the hash.
struct CellHash
{
    size_t operator()(uint64_t key) const { return static_cast<size_t>(key * 0x9E3779B97F4A7C15ull >> 16); }
};

// Cell coordinates of a rectangle side, kept within a range whose products
// cannot overflow.
int64_t CellCoordinate(double value)
{
    // Clamped before the cast, since converting a double beyond the range of int64_t is undefined.
    const double limit = 1e15;
    return static_cast<int64_t>(std::min(std::max(value, -limit), limit));
}

uint64_t CellKey(int64_t x, int64_t y)
{
    // The mask keeps the sign bits of a negative y out of the half that holds x: (1, -1) gives
    // 0x1FFFFFFFF. Coordinates 2^32 apart share a key, which costs extra tests but no wrong depth,
    // because Overlaps compares the real rectangles.
    return (static_cast<uint64_t>(x) << 32) ^ (static_cast<uint64_t>(y) & 0xFFFFFFFFull);
}

void PackColour(const float rgba[4], uint8_t out[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = CanvasPackChannel(rgba[i]);
}

// The 3 x 3 of the matrix, scaled by 1 / |first column| when that is above
// 1e-6.
void NormalMatrix(const Matrix4x4f& m, float out[9])
{
    // One length stands for the whole matrix, so a uniform scale cancels out: at scale 2 the first
    // column has length 2 and all nine values are multiplied by 0.5, leaving the rotation. A
    // column of nearly zero length keeps the factor 1 instead of dividing by it.
    const double length = std::sqrt(static_cast<double>(m.Get(0, 0)) * m.Get(0, 0) +
                                    static_cast<double>(m.Get(1, 0)) * m.Get(1, 0) +
                                    static_cast<double>(m.Get(2, 0)) * m.Get(2, 0));
    const float scale = length > 1e-6 ? static_cast<float>(1.0 / length) : 1.0f;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            out[row * 3 + column] = m.Get(row, column) * scale;
}

// The result is written while v is still being read, so out and v must be different arrays.
void Rotate(const float n[9], const float v[3], float out[3])
{
    for (int row = 0; row < 3; ++row)
        out[row] = n[row * 3] * v[0] + n[row * 3 + 1] * v[1] + n[row * 3 + 2] * v[2];
}

// A float channel's first vertex and stride: null unless the channel is
// stored as floats of at least `dimension` components.
const uint8_t* FloatChannel(const VertexData& data, ShaderChannel channel, uint32_t dimension, uint32_t& outStride)
{
    // On null the stride is left untouched and WriteCanvasGeometry uses a fixed default for that
    // attribute. Otherwise the address is the stream's start plus the channel's offset inside one
    // vertex.
    const ChannelInfo& info = data.GetChannel(channel);
    if (info.dimension < dimension || GetChannelFormat(info) != VertexChannelFormat::Float ||
        data.GetDataPtr() == nullptr)
        return nullptr;
    const StreamInfo& stream = data.GetStream(info.stream);
    outStride = stream.stride;
    return data.GetDataPtr() + stream.offset + info.offset;
}

const uint8_t* ColourChannel(const VertexData& data, uint32_t& outStride)
{
    // Four components are required because the reader takes four bytes per vertex.
    const ChannelInfo& info = data.GetChannel(kShaderChannelColor);
    if (info.dimension < 4 || GetChannelFormat(info) != VertexChannelFormat::Color || data.GetDataPtr() == nullptr)
        return nullptr;
    const StreamInfo& stream = data.GetStream(info.stream);
    outStride = stream.stride;
    return data.GetDataPtr() + stream.offset + info.offset;
}

float ReadFloat(const uint8_t* base, uint32_t stride, uint32_t vertex, int component)
{
    // Copied byte by byte because the address need not be aligned for a float. The stride is
    // widened first so that the product does not wrap at 32 bits on 64-bit platforms.
    float value;
    std::memcpy(&value, base + static_cast<size_t>(stride) * vertex + 4 * component, 4);
    return value;
}
}  // namespace

void InitCanvasShaderPropertyNames()
{
    s_MainTex.SetName("_MainTex");
    s_AlphaTex.SetName("_AlphaTex");
    s_MainTexTexelSize.SetName("_MainTex_TexelSize");
    s_TextureSampleAdd.SetName("_TextureSampleAdd");
    s_UseClipRect.SetName("_UseClipRect");
    s_ClipRect.SetName("_ClipRect");
}

float CanvasGammaToLinear(float value)
{
    if (value <= 0.04045f)
        return value / 12.92f;
    if (value < 1.0f)
        return static_cast<float>(PortablePow((static_cast<double>(value) + 0.055) / 1.055, 2.4));
    if (value == 1.0f)
        return 1.0f;
    return static_cast<float>(PortablePow(value, 2.2));
}

uint8_t CanvasPackChannel(float value)
{
    // Written as a negation so that NaN also becomes 0; casting it to an integer further down
    // would be undefined. In between the value is rounded to nearest: 0.5 gives 127.5 + 0.5 = 128.
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 255;
    return static_cast<uint8_t>(value * 255.0f + 0.5f);
}

// ---------------------------------------------------------------------------
// State

CanvasBatchState::CanvasBatchState()
    : groups(kMemRenderer),
      batches(kMemRenderer),
      sheetPool(kMemRenderer),
      usedBatchCount(0),
      vertexBuffer(nullptr),
      indexBuffer(nullptr),
      vertexStride(sizeof(CanvasGpuVertex)),
      vertexDeclaration(nullptr),
      geometryCommand(0)
{
}

CanvasBatchState::~CanvasBatchState()
{
    DestroyCanvasBatchState(*this);
}

// Empties the state for another build but keeps the batch slots, the sheet pool and the buffers
// for reuse. It does not wait for a running job; the caller has to have done that.
void ResetCanvasBatches(CanvasBatchState& state)
{
    for (uint32_t i = 0; i < state.usedBatchCount; ++i)
    {
        // Drops the batch's reference. The pool still has its own, so the sheet lives on and can
        // be handed out again once nobody else holds it.
        if (state.batches[i].sheet != nullptr)
            state.batches[i].sheet->Release(kMemShader);
        state.batches[i].sheet = nullptr;
    }
    state.usedBatchCount = 0;
    state.groups.clear();
    state.bounds.Init();
}

// Leaves null pointers and empty arrays behind, so the destructor can run it again after an
// earlier explicit call.
void DestroyCanvasBatchState(CanvasBatchState& state)
{
    // The waits come first: the build job may still be filling the arrays and the geometry command
    // may still be reading or writing what is freed below.
    SyncFence(state.buildFence);
    if (state.geometryCommand != 0 && HasGfxDevice())
        GetGfxDevice().FinishAsyncCommand(state.geometryCommand);
    state.geometryCommand = 0;
    ResetCanvasBatches(state);
    // The pool's own references, released after the batches have returned theirs. A sheet still
    // referenced elsewhere outlives the state.
    for (ShaderPropertySheet* sheet : state.sheetPool)
        sheet->Release(kMemShader);
    state.sheetPool.clear_dealloc();
    state.batches.clear_dealloc();
    state.groups.clear_dealloc();
    if (state.vertexBuffer != nullptr)
        state.vertexBuffer->Release(kMemGeometry);
    if (state.indexBuffer != nullptr)
        state.indexBuffer->Release(kMemGeometry);
    state.vertexBuffer = nullptr;
    state.indexBuffer = nullptr;
}

ShaderPropertySheet* AcquireBatchPropertySheet(CanvasBatchState& state)
{
    // A count below 2 means that the pool is the sole holder. The sheet is returned without a
    // reference for the caller, who must add one before asking again, or the same sheet would be
    // handed out twice.
    for (ShaderPropertySheet* sheet : state.sheetPool)
    {
        if (sheet->GetRefCount() < 2)
            return sheet;
    }
    ShaderPropertySheet* sheet = QUARN_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    state.sheetPool.push_back(sheet);
    return sheet;
}

// ---------------------------------------------------------------------------
// Entries

bool FillCanvasBatchEntry(CanvasBatchEntry& entry, const CanvasRenderRecord& record, int32_t slot,
                          bool cullEmptyRects, int32_t* knownMaterial)
{
    // Returns whether the entry will be drawn. A slot beyond the record's materials gets material
    // 0, which later makes the entry not drawn, unless it is a placeholder.
    const bool inSlot = slot < record.materialCount;
    entry.nestedCanvas = record.nestedCanvas;
    entry.materialId = inSlot ? record.materialIDs[slot] : 0;
    entry.subMesh = inSlot ? record.subMeshes[slot] : SubMesh();
    entry.mainTextureId = record.mainTextureID;
    entry.alphaTextureId = record.alphaTextureID;
    entry.mainTexelSize = record.mainTexelSize;
    entry.geometry = record.geometry;
    entry.order = static_cast<uint32_t>(record.order);
    entry.toCanvas = record.toCanvas;
    entry.overlapMin = record.overlapMin;
    entry.overlapMax = record.overlapMax;
    entry.bounds = record.canvasBox;
    entry.colour = record.colour;
    entry.inheritedAlpha = record.inheritedAlpha;
    entry.clipRect = record.clipRect;
    entry.alphaOnlyTexture = record.alphaOnlyTexture;
    entry.clipEnabled = record.clipping;
    entry.flat = record.flat;
    entry.culled = record.culled;
    entry.drawn = 1;
    if (entry.nestedCanvas != 0)
    {
        // A placeholder draws its nested canvas; it carries no geometry.
        entry.geometry = nullptr;
        // Leaves before the AddRef below, so a placeholder owns no reference, and drawn stays 1 to
        // keep its place in the order.
        return true;
    }
    // The entry's own reference: taken now, given back when it is dropped.
    if (entry.geometry != nullptr)
        entry.geometry->AddRef();

    // The tests run from cheap to costly, the registry look-up last. knownMaterial carries the
    // last ID that resolved from call to call, so a run of entries with one material looks it up
    // once. The alpha tests are negated so that NaN counts as invisible.
    bool drawn = true;
    const Vector4f& lo = entry.overlapMin;
    const Vector4f& hi = entry.overlapMax;
    // All four comparisons must hold, so a rectangle has to be empty in both directions to be
    // culled: width 0 with height 10 stays.
    if (cullEmptyRects && lo.x >= hi.x && lo.y >= hi.y && lo.z >= hi.z && lo.w >= hi.w)
        drawn = false;
    else if (entry.geometry == nullptr || entry.subMesh.vertexCount == 0 || entry.subMesh.indexCount == 0)
        drawn = false;
    else if (entry.culled != 0)
        drawn = false;
    else if (!(entry.inheritedAlpha > 0.0f) || !(entry.colour.a > 0.0f))
        drawn = false;
    else if (entry.materialId == 0)
        drawn = false;
    else if (knownMaterial == nullptr || *knownMaterial != entry.materialId)
    {
        // Off the main thread the look-up takes the object registry's lock.
        if (Object::IDToPointer(entry.materialId) == nullptr)
            drawn = false;
        else if (knownMaterial != nullptr)
            *knownMaterial = entry.materialId;
    }
    // BuildCanvasBatches merges these bounds into those of the whole canvas, where a single
    // infinity or NaN would spoil the result.
    if (drawn && !IsFiniteBox(entry.bounds))
        drawn = false;
    if (drawn)
    {
        // The range must lie inside the geometry, and one batch must be able
        // to hold it.
        const uint64_t vertexEnd = static_cast<uint64_t>(entry.subMesh.firstVertex) + entry.subMesh.vertexCount;
        // Indices are 16 bits wide, so byte 12 is index 6 and six indices from there end at 12. An
        // odd start byte would be rounded by the division and is refused below. The sums are
        // 64-bit, so a huge start plus count cannot wrap and pass.
        const uint64_t indexEnd = static_cast<uint64_t>(entry.subMesh.firstByte) / 2 + entry.subMesh.indexCount;
        if ((entry.subMesh.firstByte & 1u) != 0 || vertexEnd > entry.geometry->m_VertexData.GetVertexCount() ||
            indexEnd > entry.geometry->GetIndexCount() || entry.subMesh.vertexCount > kCanvasBatchMaxVertices)
            drawn = false;
    }
    // A rejected entry returns its reference at once and is left with a null geometry, so there is
    // nothing more to release for it.
    if (!drawn)
    {
        entry.drawn = 0;
        ReleaseEntryGeometry(entry.geometry);
    }
    return drawn;
}

// Decides whether two overlapping entries may have the same depth. Entries of one depth are
// reordered by material and texture, so a pair that differs in those must be refused or it could
// be drawn the wrong way round. Just the candidate is tested for flat and nested, since entries of
// the other kinds are never put into the grid.
bool CanBatchTogether(const CanvasBatchEntry& placed, const CanvasBatchEntry& candidate)
{
    if (&placed == &candidate)
        return true;
    if (candidate.flat == 0 || candidate.nestedCanvas != 0 || placed.materialId != candidate.materialId ||
        placed.clipEnabled != candidate.clipEnabled || placed.mainTextureId != candidate.mainTextureId ||
        placed.alphaOnlyTexture != candidate.alphaOnlyTexture)
        return false;
    if (candidate.clipEnabled == 0)
        return true;
    return ClipsMatch(placed.clipRect, candidate.clipRect);
}

// ---------------------------------------------------------------------------
// Depth

void AssignCanvasDepthAndSort(const CanvasBatchEntry* entries, size_t count, CanvasBatchEntry* sorted,
                              int32_t cellSize)
{
    // Entries must arrive in drawing order, and sorted must be a separate array with room for
    // count. An entry gets the depth of the deepest one it overlaps, or one more if they cannot
    // batch. Say A and C use material 7 and B material 9, otherwise alike: A gets 0, B over A gets
    // 1, C over A alone gets 0 and lands next to A. If C also covered B it would get 2.
    if (count == 0)
        return;
    const double cell = cellSize > 0 ? static_cast<double>(cellSize) : 1.0;
    dynamic_array<SortKey> keys(kMemTempJobAlloc);
    keys.resize_uninitialized(count);
    std::unordered_map<uint64_t, DepthCell, CellHash> grid;
    // maximum is the deepest depth given so far; base is the depth at which the current grid
    // starts.
    int32_t maximum = 0;
    int32_t base = 0;
    bool afterBarrier = false;
    for (size_t i = 0; i < count; ++i)
    {
        const CanvasBatchEntry& entry = entries[i];
        SortKey& key = keys[i];
        key.index = static_cast<uint32_t>(i);
        key.order = static_cast<int32_t>(entry.order);
        key.materialId = entry.materialId;
        key.mainTextureId = static_cast<uint32_t>(entry.mainTextureId);
        // A non-flat entry or a nested canvas is a barrier: it gets a depth of its own above
        // everything before it, so nothing is sorted across it.
        if (entry.flat == 0 || entry.nestedCanvas != 0)
        {
            key.depth = ++maximum;
            afterBarrier = true;
            continue;
        }
        // The first flat entry after one or more barriers starts an empty grid above them. With
        // depths up to 2, a nested canvas gets 3 and the flat entries behind it start at 4. Older
        // entries need no more tests, as they all lie below.
        if (afterBarrier)
        {
            grid.clear();
            base = ++maximum;
            afterBarrier = false;
        }
        // overlapMin = (xMin, yMin, -xMax, -yMax).
        const int64_t x0 = CellCoordinate(std::floor(entry.overlapMin.x / cell));
        // Ranges are half open: with cells of 100, a rectangle from 150 to 250 covers cells 1 and
        // 2 (floor 1.5 to ceil 2.5). One of no width lying exactly on a cell edge covers none, so
        // it keeps the base depth and is not placed.
        const int64_t x1 = CellCoordinate(std::ceil(-entry.overlapMin.z / cell));
        const int64_t y0 = CellCoordinate(std::floor(entry.overlapMin.y / cell));
        const int64_t y1 = CellCoordinate(std::ceil(-entry.overlapMin.w / cell));
        int32_t largest = 0;
        for (int64_t x = x0; x < x1; ++x)
        {
            for (int64_t y = y0; y < y1; ++y)
            {
                auto found = grid.find(CellKey(x, y));
                if (found == grid.end())
                    continue;
                const DepthCell& placed = found->second;
                // -1 tells "nothing overlaps in this cell" apart from an overlap at depth 0.
                int32_t deepest = -1;
                for (size_t p = 0; p < placed.entries.size(); ++p)
                {
                    if (Overlaps(placed.overlapMins[p], entry.overlapMax))
                        deepest = std::max(deepest, placed.depths[p]);
                }
                if (deepest < 0)
                    continue;
                int32_t cellDepth = deepest;
                // Entries above the deepest level need no test, as the candidate is already drawn
                // after them. A single partner at that level that cannot batch is enough to move
                // one deeper.
                for (size_t p = 0; p < placed.entries.size(); ++p)
                {
                    if (placed.depths[p] == deepest && Overlaps(placed.overlapMins[p], entry.overlapMax) &&
                        !CanBatchTogether(entries[placed.entries[p]], entry))
                    {
                        cellDepth = deepest + 1;
                        break;
                    }
                }
                // The largest result over all cells counts. Meeting the same partner in several
                // cells changes nothing.
                largest = std::max(largest, cellDepth);
            }
        }
        key.depth = base + largest;
        maximum = std::max(maximum, key.depth);
        // Placed in every cell it covers, after its own depth is settled. The stored depth is
        // relative to base, which stays fixed for as long as this grid lives.
        for (int64_t x = x0; x < x1; ++x)
        {
            for (int64_t y = y0; y < y1; ++y)
            {
                DepthCell& target = grid[CellKey(x, y)];
                target.entries.push_back(static_cast<uint32_t>(i));
                target.depths.push_back(largest);
                target.overlapMins.push_back(entry.overlapMin);
            }
        }
    }
    std::sort(keys.begin(), keys.end());
    for (size_t i = 0; i < count; ++i)
        sorted[i] = entries[keys[i].index];
}

// ---------------------------------------------------------------------------
// Batches

namespace
{
// Slots left from an earlier build are reused with their old range, so the caller must set every
// field it relies on. The reference holds until the next call, when push_back may move the array.
CanvasBatch& NextBatchSlot(CanvasBatchState& state)
{
    if (state.usedBatchCount == state.batches.size())
    {
        CanvasBatch fresh{};
        fresh.range.topology = -1;
        state.batches.push_back(fresh);
    }
    return state.batches[state.usedBatchCount++];
}

// Everything comes from the batch's first entry and applies to all entries that join it. The sheet
// is pooled and may hold values from another batch, hence the Clear.
void FillBatchSheet(ShaderPropertySheet& sheet, const CanvasBatchEntry& first)
{
    sheet.Clear(true);
    sheet.Reserve(6);
    sheet.SetTextureId(s_MainTex, static_cast<GfxTextureId>(first.mainTextureId), kTextureDimension2D);
    sheet.SetVector(s_MainTexTexelSize, first.mainTexelSize);
    sheet.SetTextureId(s_AlphaTex, static_cast<GfxTextureId>(first.alphaTextureId), kTextureDimension2D);
    sheet.SetVector(s_TextureSampleAdd,
                    first.alphaOnlyTexture != 0 ? Vector4f(1.0f, 1.0f, 1.0f, 0.0f) : Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    sheet.SetFloat(s_UseClipRect, first.clipEnabled != 0 ? 1.0f : 0.0f);
    const float infinity = std::numeric_limits<float>::infinity();
    // The rectangle is passed as two corners: x 10, y 20, width 100, height 50 becomes (10, 20,
    // 110, 70). Without clipping the limits are infinite, so every point lies inside.
    if (first.clipEnabled != 0)
        sheet.SetVector(s_ClipRect, Vector4f(first.clipRect.x, first.clipRect.y, first.clipRect.x + first.clipRect.width,
                                             first.clipRect.y + first.clipRect.height));
    else
        sheet.SetVector(s_ClipRect, Vector4f(-infinity, -infinity, infinity, infinity));
}
}  // namespace

// A group is a run of entries with one material, or a single nested canvas; inside it a new batch
// starts when texture, clipping or the vertex limit asks for one. Groups and batches are appended,
// while the buffer offsets start at zero, so ResetCanvasBatches must have run before. records
// needs room for count and matches sorted position by position.
void BuildCanvasBatches(CanvasBatchState& state, const CanvasBatchEntry* sorted, CanvasDrawRecord* records,
                        size_t count, const ColorRGBAf& canvasColour, bool linear)
{
    // The canvas colour as bytes, back to floats, in linear space converted.
    const float canvasRGBA[4] = {canvasColour.r, canvasColour.g, canvasColour.b, canvasColour.a};
    float canvas[4];
    for (int c = 0; c < 4; ++c)
        canvas[c] = static_cast<float>(CanvasPackChannel(canvasRGBA[c])) / 255.0f;
    if (linear)
        for (int c = 0; c < 3; ++c)
            canvas[c] = CanvasGammaToLinear(canvas[c]);

    // Totals over all batches, giving each one its start in the shared buffers. They must grow
    // just as p and q do in WriteCanvasGeometry.
    uint32_t vertices = 0;
    uint32_t indices = 0;
    size_t i = 0;
    while (i < count)
    {
        CanvasBatchGroup& group = state.groups.emplace_back();
        const CanvasBatchEntry& head = sorted[i];
        if (head.nestedCanvas != 0)
        {
            // The group only marks the place where the nested canvas is drawn. Its record is
            // cleared and marked not drawn, so WriteCanvasGeometry passes over it without moving
            // its offsets.
            group = CanvasBatchGroup{1, 0, 0, 0};
            CanvasDrawRecord& record = records[i];
            record = CanvasDrawRecord{};
            record.drawn = 0;
            ++i;
            continue;
        }
        group.isNestedCanvas = 0;
        group.materialId = head.materialId;
        group.firstBatch = state.usedBatchCount;
        group.batchCount = 0;
        while (i < count && sorted[i].nestedCanvas == 0 && sorted[i].materialId == group.materialId)
        {
            const CanvasBatchEntry& first = sorted[i];
            CanvasBatch& batch = NextBatchSlot(state);
            ShaderPropertySheet* sheet = AcquireBatchPropertySheet(state);
            // Taken at once: the raised count keeps the next AcquireBatchPropertySheet from
            // returning this sheet for another batch.
            sheet->AddRef();
            batch.sheet = sheet;
            FillBatchSheet(*sheet, first);
            batch.range = GfxDrawRange{};
            batch.range.topology = 0;
            // After 400 vertices and 600 indices the next batch starts at index byte 1200 with
            // base vertex 400. Its indices count from its own first vertex, which keeps them
            // within 16 bits however large the whole buffer grows.
            batch.range.firstIndexByte = indices * 2;
            batch.range.baseVertex = static_cast<int32_t>(vertices);
            batch.range.firstVertex = 0;
            const uint32_t baseVertex = vertices;
            uint32_t sum = 0;
            while (i < count)
            {
                const CanvasBatchEntry& entry = sorted[i];
                if (&entry != &first && !JoinsBatch(first, entry))
                    break;
                // With sum at 0 the first entry has to pass here. If it did not, i would never
                // advance and the loop outside would open batches without end;
                // FillCanvasBatchEntry rejects entries that large.
                if (sum + entry.subMesh.vertexCount > kCanvasBatchMaxVertices)
                    break;
                CanvasDrawRecord& record = records[i];
                record.geometry = entry.geometry;
                record.firstVertex = entry.subMesh.firstVertex;
                record.vertexCount = entry.subMesh.vertexCount;
                record.firstIndexByte = entry.subMesh.firstByte;
                record.indexCount = entry.subMesh.indexCount;
                record.toCanvas = entry.toCanvas;
                record.batchBaseVertex = baseVertex;
                // Colours are converted before they are multiplied, and alpha is never converted.
                // An own alpha of 0.5 under an inherited 0.5 in an opaque canvas ends as 0.25.
                float own[4] = {entry.colour.r, entry.colour.g, entry.colour.b, entry.colour.a};
                if (linear)
                    for (int c = 0; c < 3; ++c)
                        own[c] = CanvasGammaToLinear(own[c]);
                record.colour = ColorRGBAf(canvas[0] * own[0], canvas[1] * own[1], canvas[2] * own[2],
                                           canvas[3] * own[3] * entry.inheritedAlpha);
                record.drawn = 1;
                vertices += entry.subMesh.vertexCount;
                indices += entry.subMesh.indexCount;
                sum += entry.subMesh.vertexCount;
                state.bounds.Encapsulate(entry.bounds.m_Min);
                state.bounds.Encapsulate(entry.bounds.m_Max);
                ++i;
            }
            // Both counts are differences of the running totals, so they cover exactly the entries
            // that joined.
            batch.range.indexCount = static_cast<int32_t>(indices - batch.range.firstIndexByte / 2);
            batch.range.vertexCount = static_cast<int32_t>(vertices - baseVertex);
            ++group.batchCount;
        }
    }
}

// ---------------------------------------------------------------------------
// Geometry

void WriteCanvasGeometry(const CanvasDrawRecord* records, size_t count, const GfxAsyncCommandOutput& mapped, bool linear)
{
    // Takes the records in the order BuildCanvasBatches filled them; if either buffer was not
    // mapped, nothing is written.
    if (mapped.vertexData == nullptr || mapped.indexData == nullptr)
        return;
    CanvasGpuVertex* vertexOut = static_cast<CanvasGpuVertex*>(mapped.vertexData);
    uint16_t* indexOut = static_cast<uint16_t*>(mapped.indexData);
    // The mapped counts are treated as bytes, so they are divided by the element size to get whole
    // vertices and indices.
    const uint64_t vertexRoom = mapped.vertexCount / sizeof(CanvasGpuVertex);
    const uint64_t indexRoom = mapped.indexCount / sizeof(uint16_t);
    // Next free vertex and index. A record that does not fit ends the whole loop: going on with a
    // later, smaller one would put it where the batch ranges expect the one left out.
    uint64_t p = 0;
    uint64_t q = 0;
    for (size_t r = 0; r < count; ++r)
    {
        const CanvasDrawRecord& record = records[r];
        if (record.drawn == 0 || record.geometry == nullptr)
            continue;
        // A record that does not fit whole into what was mapped is left out
        // (the totals it was sized by can disagree with the records).
        if (p + record.vertexCount > vertexRoom || q + record.indexCount > indexRoom)
            break;
        // Channels that are missing or in another format come back null below and are replaced by
        // defaults for each vertex.
        const VertexData& data = record.geometry->m_VertexData;
        float normalMatrix[9];
        NormalMatrix(record.toCanvas, normalMatrix);
        uint32_t positionStride = 0, normalStride = 0, colourStride = 0, uv0Stride = 0, uv1Stride = 0, tangentStride = 0;
        const uint8_t* positions = FloatChannel(data, kShaderChannelVertex, 3, positionStride);
        const uint8_t* normals = FloatChannel(data, kShaderChannelNormal, 3, normalStride);
        const uint8_t* colours = ColourChannel(data, colourStride);
        const uint8_t* uv0 = FloatChannel(data, kShaderChannelTexCoord0, 2, uv0Stride);
        const uint8_t* uv1 = FloatChannel(data, kShaderChannelTexCoord1, 2, uv1Stride);
        const uint8_t* tangents = FloatChannel(data, kShaderChannelTangent, 4, tangentStride);
        const float tint[4] = {record.colour.r, record.colour.g, record.colour.b, record.colour.a};
        for (uint32_t k = 0; k < record.vertexCount; ++k)
        {
            const uint32_t source = record.firstVertex + k;
            CanvasGpuVertex& out = vertexOut[p + k];
            Vector3f position(0.0f, 0.0f, 0.0f);
            if (positions != nullptr)
                position = Vector3f(ReadFloat(positions, positionStride, source, 0),
                                    ReadFloat(positions, positionStride, source, 1),
                                    ReadFloat(positions, positionStride, source, 2));
            const Vector3f placed = record.toCanvas.MultiplyPoint3(position);
            out.position[0] = placed.x;
            out.position[1] = placed.y;
            out.position[2] = placed.z;
            if (normals != nullptr)
            {
                const float n[3] = {ReadFloat(normals, normalStride, source, 0), ReadFloat(normals, normalStride, source, 1),
                                    ReadFloat(normals, normalStride, source, 2)};
                Rotate(normalMatrix, n, out.normal);
            }
            else
            {
                // Without normals a vertex faces along negative z. The default is not rotated by
                // the record's matrix.
                out.normal[0] = 0.0f;
                out.normal[1] = 0.0f;
                out.normal[2] = -1.0f;
            }
            float rgba[4] = {1.0f, 1.0f, 1.0f, 1.0f};
            if (colours != nullptr)
            {
                // In linear space the byte is converted before tinting: 128 is about 0.502,
                // becomes about 0.216 and, with a tint of 1, is packed as 55. The tint was already
                // converted in BuildCanvasBatches.
                const uint8_t* bytes = colours + static_cast<size_t>(colourStride) * source;
                for (int c = 0; c < 4; ++c)
                    rgba[c] = static_cast<float>(bytes[c]) / 255.0f;
                if (linear)
                    for (int c = 0; c < 3; ++c)
                        rgba[c] = CanvasGammaToLinear(rgba[c]);
            }
            for (int c = 0; c < 4; ++c)
                rgba[c] *= tint[c];
            PackColour(rgba, out.colour);
            for (int c = 0; c < 2; ++c)
            {
                out.uv0[c] = uv0 != nullptr ? ReadFloat(uv0, uv0Stride, source, c) : 0.0f;
                out.uv1[c] = uv1 != nullptr ? ReadFloat(uv1, uv1Stride, source, c) : 0.0f;
            }
            if (tangents != nullptr)
            {
                const float t[3] = {ReadFloat(tangents, tangentStride, source, 0),
                                    ReadFloat(tangents, tangentStride, source, 1),
                                    ReadFloat(tangents, tangentStride, source, 2)};
                Rotate(normalMatrix, t, out.tangent);
                // The fourth component is a handedness sign, not part of the direction, so it is
                // copied without rotation.
                out.tangent[3] = ReadFloat(tangents, tangentStride, source, 3);
            }
            else
            {
                out.tangent[0] = 1.0f;
                out.tangent[1] = 0.0f;
                out.tangent[2] = 0.0f;
                out.tangent[3] = -1.0f;
            }
        }
        const uint16_t* sourceIndices =
            reinterpret_cast<const uint16_t*>(record.geometry->m_IndexBuffer.data() + record.firstIndexByte);
        // Moves an index from the source mesh to the batch. With p = 400, firstVertex = 10 and a
        // batch base of 300 the shift is 90: source index 12 becomes 102, and 300 + 102 is vertex
        // 402, where that vertex was written. The shift can be negative, hence the signed type.
        const int64_t shift = static_cast<int64_t>(p) - record.firstVertex - record.batchBaseVertex;
        for (uint32_t k = 0; k < record.indexCount; ++k)
        {
            // An index outside the record's vertices would read another
            // record's (or nobody's): it takes the record's first vertex.
            uint32_t index = sourceIndices[k];
            if (index < record.firstVertex || index - record.firstVertex >= record.vertexCount)
                index = record.firstVertex;
            // The result lies inside the batch, so the cast loses nothing as long as
            // kCanvasBatchMaxVertices stays within what 16 bits can address.
            indexOut[q + k] = static_cast<uint16_t>(static_cast<int64_t>(index) + shift);
        }
        p += record.vertexCount;
        q += record.indexCount;
    }
}
}  // namespace UI
