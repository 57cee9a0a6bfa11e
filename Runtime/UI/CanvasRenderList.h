// The records a canvas keeps of what it draws, and where each canvas
// renderer stands in them.
//
// Every canvas owns one CanvasRenderList: an array of CanvasRenderRecord,
// one per registered renderer slot plus one placeholder per nested canvas,
// in drawing order, and an array of pointers to the CanvasRenderSlots
// registered there. A renderer has two slots, its main one and the pop one
// (a second record drawn after everything below the renderer); a slot knows
// its list, its record and its place in the pointer array. The renderers
// write their records (CanvasRenderer::SyncToRenderList); the batcher only
// reads them.
//
// The list also carries the root canvas's world-to-local matrix, the vertex
// and index totals the renderers keep up to date by differences, and two
// flags: kCanvasListRebuildBatches and kCanvasListRecollect.
//
// Main thread only. Whatever resets or destroys the records first waits for
// the batch job the owning canvas last scheduled (the fence given to the
// list). A slot detached while that job may still read the records leaves
// its record as it is; the record gives back its geometry once the job is
// waited for.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Transform/RectTransform.h"
#include "Runtime/Meshes/SharedMeshData.h"

namespace UI
{
class CanvasRenderList;

// At most this many materials (and sub-meshes) of a renderer reach a record.
constexpr int32_t kCanvasRecordMaxMaterials = 8;

// Flags of a CanvasRenderList.
enum CanvasRenderListFlags : uint16_t
{
    kCanvasListRebuildBatches = 2,
    kCanvasListRecollect = 4,
};

// What one renderer slot hands to the batcher. A new record holds the values
// below.
struct CanvasRenderRecord
{
    int32_t materialIDs[kCanvasRecordMaxMaterials] = {};
    SubMesh subMeshes[kCanvasRecordMaxMaterials] = {};
    int32_t materialCount = 0;
    int32_t mainTextureID = 0;
    int32_t alphaTextureID = 0;
    // Texel width and height, width and height of the main texture.
    Vector4f mainTexelSize;
    // A counted reference of the record's own; null without geometry.
    SharedMeshData* geometry = nullptr;
    int32_t order = 0;
    Matrix4x4f toCanvas = Matrix4x4f::identity;
    MinMaxAABB localBox;
    MinMaxAABB canvasBox;
    // (xMin, yMin, -xMax, -yMax) and (xMax, yMax, -xMin, -yMin) of the
    // canvas-space box: two rectangles overlap when every lane of one's
    // overlapMin is below the same lane of the other's overlapMax.
    Vector4f overlapMin;
    Vector4f overlapMax;
    ColorRGBAf colour = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    float inheritedAlpha = 1.0f;
    Rectf clipRect = {0.0f, 0.0f, 0.0f, 0.0f};
    uint8_t alphaOnlyTexture = 0;
    uint8_t clipping = 0;
    uint8_t nestedCanvas = 0;
    uint8_t flat = 1;
    uint8_t culled = 0;

    // The canvas-space box of the local box under toCanvas, the overlap
    // vectors and the flat flag (|min z| and |max z| within 0.001).
    void UpdateCanvasBox();
    // Gives back the geometry reference (null afterwards).
    void ReleaseGeometry();
};

// A renderer's registration in a list; detached: {null, -1, -1, -1}.
struct CanvasRenderSlot
{
    CanvasRenderList* list = nullptr;
    int32_t recordIndex = -1;
    int32_t slotIndex = -1;
    int32_t absoluteDepth = -1;

    bool IsAttached() const { return list != nullptr; }
};

class CanvasRenderList
{
public:
    CanvasRenderList();
    ~CanvasRenderList();
    CanvasRenderList(const CanvasRenderList&) = delete;
    CanvasRenderList& operator=(const CanvasRenderList&) = delete;

    // The fence the owner's batch jobs complete; Reset and Destroy wait for
    // it. Null: nothing to wait for.
    void SetBatchFence(JobFence* fence) { m_BatchFence = fence; }
    // Waits for the batch job, then the records detached while it ran give
    // back their geometry.
    void WaitForBatchJob();

    // The slot gets this list, a newly appended record and a newly appended
    // pointer; flags gain 2 and 4.
    void AttachSlot(CanvasRenderSlot& slot);
    // When attached: its record gives back its geometry (at once, or once
    // the batch job that may read it is waited for), its pointer entry is
    // cleared and the slot is detached. Flags gain 2 and 4 in every case.
    void DetachSlot(CanvasRenderSlot& slot);
    // Waits for the batch job, detaches every slot, gives back every
    // record's geometry; records, slots and totals become empty (the
    // storage stays).
    void Reset();
    // Reset, then the storage is freed.
    void Destroy();

    // A placeholder record for a nested canvas drawn in its place.
    CanvasRenderRecord& AppendRecord();

    size_t GetRecordCount() const { return m_Records.size(); }
    CanvasRenderRecord* GetRecords() { return m_Records.data(); }
    const CanvasRenderRecord* GetRecords() const { return m_Records.data(); }
    CanvasRenderRecord& GetRecord(int32_t index) { return m_Records[static_cast<size_t>(index)]; }
    size_t GetSlotCount() const { return m_Slots.size(); }
    // Records of detached slots still holding their geometry for the batch
    // job.
    size_t GetDetachedRecordCount() const { return m_DetachedRecords.size(); }
    // Null where a slot was detached.
    CanvasRenderSlot* GetSlot(size_t index) const { return m_Slots[index]; }

    const Matrix4x4f& GetMatrix() const { return m_Matrix; }
    void SetMatrix(const Matrix4x4f& matrix) { m_Matrix = matrix; }

    uint16_t GetFlags() const { return m_Flags; }
    bool HasFlags(uint16_t flags) const { return (m_Flags & flags) != 0; }
    void SetFlags(uint16_t flags) { m_Flags = static_cast<uint16_t>(m_Flags | flags); }
    void ClearFlags(uint16_t flags) { m_Flags = static_cast<uint16_t>(m_Flags & ~flags); }

    int32_t GetVertexTotal() const { return m_VertexTotal; }
    int32_t GetIndexTotal() const { return m_IndexTotal; }
    void AddToTotals(int32_t vertices, int32_t indices)
    {
        m_VertexTotal += vertices;
        m_IndexTotal += indices;
    }

private:
    void DetachAll();

    Matrix4x4f m_Matrix;
    dynamic_array<CanvasRenderSlot*> m_Slots;
    dynamic_array<CanvasRenderRecord> m_Records;
    dynamic_array<int32_t> m_DetachedRecords;
    int32_t m_VertexTotal;
    int32_t m_IndexTotal;
    uint16_t m_Flags;
    JobFence* m_BatchFence;
};
}  // namespace UI
