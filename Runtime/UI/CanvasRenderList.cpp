/*
 * Keeps, for one canvas, an array of drawing records and an array of pointers back to the slots
 * registered for them. AttachSlot appends to both arrays, while DetachSlot empties entries in
 * place, so the remaining indexes stay valid until Reset or Destroy empties everything. A batch
 * job may be reading the records meanwhile, so detaching gives geometry back only when the fence
 * is done or has been waited for.
 */
#include "Runtime/UI/CanvasRenderList.h"

#include <cmath>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

namespace UI
{
namespace
{
constexpr float kFlatTolerance = 0.001f;
}  // namespace

void CanvasRenderRecord::UpdateCanvasBox()
{
    canvasBox.Init();
    // Only the eight corners of a real box: an empty local box stays empty.
    if (localBox.IsValid())
    {
        for (int corner = 0; corner < 8; ++corner)
        {
            // Bit 0 of corner picks x, bit 1 y and bit 2 z: corner 5 (binary 101) is max x, min y,
            // max z. All eight are transformed because a rotation can turn any of them into an
            // extreme.
            const Vector3f point((corner & 1) != 0 ? localBox.m_Max.x : localBox.m_Min.x,
                                 (corner & 2) != 0 ? localBox.m_Max.y : localBox.m_Min.y,
                                 (corner & 4) != 0 ? localBox.m_Max.z : localBox.m_Min.z);
            canvasBox.Encapsulate(toCanvas.MultiplyPoint3(point));
        }
    }
    const Vector3f& lo = canvasBox.m_Min;
    const Vector3f& hi = canvasBox.m_Max;
    // For x 10 to 30 and y 5 to 15 this gives (10, 5, -30, -15) and (30, 15, -10, -5). A box
    // starting at x 30 only touches it: -30 is not below -30, so they do not overlap.
    overlapMin = Vector4f(lo.x, lo.y, -hi.x, -hi.y);
    overlapMax = Vector4f(hi.x, hi.y, -lo.x, -lo.y);
    flat = std::fabs(lo.z) <= kFlatTolerance && std::fabs(hi.z) <= kFlatTolerance ? 1 : 0;
}

void CanvasRenderRecord::ReleaseGeometry()
{
    if (geometry == nullptr)
        return;
    geometry->Release(kMemVertexData);
    geometry = nullptr;
}

CanvasRenderList::CanvasRenderList()
    : m_Matrix(Matrix4x4f::identity),
      m_Slots(kMemRenderer),
      m_Records(kMemRenderer),
      m_DetachedRecords(kMemRenderer),
      m_VertexTotal(0),
      m_IndexTotal(0),
      m_Flags(0),
      m_BatchFence(nullptr)
{
}

CanvasRenderList::~CanvasRenderList()
{
    Destroy();
}

void CanvasRenderList::WaitForBatchJob()
{
    if (m_BatchFence != nullptr)
        SyncFence(*m_BatchFence);
    for (int32_t index : m_DetachedRecords)
    {
        if (static_cast<size_t>(index) < m_Records.size())
            m_Records[static_cast<size_t>(index)].ReleaseGeometry();
    }
    m_DetachedRecords.clear();
}

CanvasRenderRecord& CanvasRenderList::AppendRecord()
{
    return m_Records.emplace_back();
}

void CanvasRenderList::AttachSlot(CanvasRenderSlot& slot)
{
    slot.list = this;
    // Records and slots are counted apart, since AppendRecord adds a record without a slot: with 3
    // records and 2 slots the new slot gets 3 and 2.
    slot.recordIndex = static_cast<int32_t>(m_Records.size());
    slot.slotIndex = static_cast<int32_t>(m_Slots.size());
    slot.absoluteDepth = -1;
    m_Records.emplace_back();
    m_Slots.push_back(&slot);
    SetFlags(kCanvasListRebuildBatches | kCanvasListRecollect);
}

void CanvasRenderList::DetachSlot(CanvasRenderSlot& slot)
{
    if (slot.list == this)
    {
        if (static_cast<size_t>(slot.recordIndex) < m_Records.size())
        {
            // A batch job still running reads the record: it stays whole
            // until the job is waited for.
            if (m_BatchFence != nullptr && !IsFenceDone(*m_BatchFence))
                m_DetachedRecords.push_back(slot.recordIndex);
            else
                m_Records[static_cast<size_t>(slot.recordIndex)].ReleaseGeometry();
        }
        // Nulled, not erased, so the slotIndex of the other slots still fits.
        if (static_cast<size_t>(slot.slotIndex) < m_Slots.size() && m_Slots[static_cast<size_t>(slot.slotIndex)] == &slot)
            m_Slots[static_cast<size_t>(slot.slotIndex)] = nullptr;
        slot = CanvasRenderSlot();
    }
    SetFlags(kCanvasListRebuildBatches | kCanvasListRecollect);
}

void CanvasRenderList::DetachAll()
{
    WaitForBatchJob();
    for (CanvasRenderSlot* slot : m_Slots)
    {
        if (slot != nullptr && slot->list == this)
            *slot = CanvasRenderSlot();
    }
    // A record has no destructor that releases geometry, so this must happen before the arrays are
    // cleared.
    for (CanvasRenderRecord& record : m_Records)
        record.ReleaseGeometry();
}

void CanvasRenderList::Reset()
{
    DetachAll();
    m_Records.clear();
    m_Slots.clear();
    m_VertexTotal = 0;
    m_IndexTotal = 0;
}

void CanvasRenderList::Destroy()
{
    DetachAll();
    m_Records.clear_dealloc();
    m_Slots.clear_dealloc();
    m_DetachedRecords.clear_dealloc();
    m_VertexTotal = 0;
    m_IndexTotal = 0;
}
}  // namespace UI
