/*
 * Hands out per-frame chunks of vertex and index memory, leaving the buffers themselves to a
 * derived class. GetChunk gives the handle an id, fills the chunk's record and acquires space;
 * ReleaseChunk trims the record to what was written; DrawChunk turns the record and optional
 * ranges into draw records. Calls must come in that order. Where the device has no native quads,
 * quad indices wait in a member list and become triangles at release. Chunk ids come from two
 * counters, one for main-thread owners and one for the other thread.
 */
#include "Runtime/GfxDevice/DynamicVBO.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

namespace
{
// Frame bookkeeping shared by every DynamicVBO.
std::atomic<uint32_t> s_FrameNumber{0};
// Restarts each frame, so the same ids come round again; a handle is identified by its id together
// with its frame stamp.
std::atomic<int32_t> s_MainThreadChunkCounter{0};
// Used only by the thread that owns the off-main-thread DynamicVBO.
int32_t s_OtherThreadChunkCounter = 0;
}  // namespace

// Ownership is fixed by the thread that runs the constructor and decides which counter and stamp
// every later handle gets.
DynamicVBO::DynamicVBO(bool nativeQuads)
    : m_QuadIndices(kMemTempAlloc),
      m_OwnedOffMainThread(!Thread::CurrentThreadIsMainThread()),
      m_NativeQuads(nativeQuads)
{
}

DynamicVBO::~DynamicVBO() {}

// Returns the number before the increment: if the current frame is 7, the caller gets 7 and
// GetCurrentFrame then gives 8.
uint32_t DynamicVBO::AdvanceFrame()
{
    s_MainThreadChunkCounter.store(0);
    return s_FrameNumber.fetch_add(1);
}

uint32_t DynamicVBO::GetCurrentFrame() { return s_FrameNumber.load(std::memory_order_relaxed); }

void DynamicVBO::ResetOtherThreadCounter() { s_OtherThreadChunkCounter = 0; }

bool DynamicVBO::IsChunkValid(const DynamicVBOChunkHandle& handle) const
{
    if (handle.chunkId == -1)
        return false;
    // Off-main-thread handles carry no frame number, so they cannot expire by comparison; their
    // owner must drop them when its frame ends and the ids restart.
    if (m_OwnedOffMainThread || (handle.frameStamp & DynamicVBOChunkHandle::kOtherThreadStamp) != 0)
        return true;
    return handle.frameStamp == GetCurrentFrame();
}

DynamicVBOChunkHandle DynamicVBO::NewChunkHandle()
{
    DynamicVBOChunkHandle handle;
    if (m_OwnedOffMainThread)
    {
        handle.chunkId = s_OtherThreadChunkCounter++;
        handle.frameStamp = DynamicVBOChunkHandle::kOtherThreadStamp;
    }
    else
    {
        handle.chunkId = s_MainThreadChunkCounter.fetch_add(1, std::memory_order_seq_cst);
        // Clearing bit 31 keeps a frame number from being mistaken for the other-thread mark.
        handle.frameStamp = GetCurrentFrame() & 0x7FFFFFFFu;
    }
    return handle;
}

// The base class keeps no records, so GetChunk fails until a derived class overrides this.
DynamicVBOChunkInfo* DynamicVBO::GetChunkInfo(const DynamicVBOChunkHandle&, bool) { return nullptr; }

void DynamicVBO::EndFrame(uint32_t) { ResetOtherThreadCounter(); }

// A handle still valid keeps its id, so calling this again with it reuses and overwrites the same
// record. The pointers are cleared first, so a caller never sees those of the earlier reservation.
bool DynamicVBO::GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexCount, int32_t primitiveType,
                          DynamicVBOChunkHandle& handle)
{
    // 1.
    if (!IsChunkValid(handle))
        handle = NewChunkHandle();
    handle.vertexData = nullptr;
    handle.indexData = nullptr;

    // 2.
    DynamicVBOChunkInfo* info = GetChunkInfo(handle, true);
    if (info == nullptr)
        return false;
    info->vertexStride = vertexStride;
    info->primitiveType = primitiveType;
    info->hasIndices = indexCount != 0;
    info->vertexCount = vertexCount;
    info->indexCount = indexCount;
    // A reused record forgets the buffers of its earlier chunk: a chunk
    // without indices must not draw through an old index buffer.
    info->vertexBuffer = nullptr;
    info->indexBuffer = nullptr;

    // 3. 64-bit products: a size that does not fit 32 bits is refused.
    const uint64_t vertexBytes64 = (uint64_t)vertexCount * vertexStride;
    const uint64_t indexBytes64 = (uint64_t)indexCount * 2u;
    // The check comes before the narrowing below. 65536 vertices of 65536 bytes make 4294967296,
    // one above the limit, and are refused rather than cut to 0.
    bool ok = vertexBytes64 <= 0xFFFFFFFFu && indexBytes64 <= 0xFFFFFFFFu;
    const uint32_t vertexBytes = (uint32_t)vertexBytes64;
    uint32_t indexBytes = (uint32_t)indexBytes64;

    // 4. Quads the device cannot draw: their indices wait in the temporary
    // list and take index space only at release.
    if (ok && primitiveType == kPrimitiveQuads && !m_NativeQuads)
    {
        // One list serves the whole DynamicVBO, so a quad chunk must be released before the next
        // one is reserved, or its waiting indices are overwritten.
        m_QuadIndices.resize_uninitialized(indexCount);
        handle.indexData = indexCount != 0 ? m_QuadIndices.data() : nullptr;
        ok = indexCount == 0 || m_QuadIndices.size() == indexCount;
        // Zero makes step 6 skip the index buffer and leave the pointer to the list in place.
        indexBytes = 0;
    }
    // 5.
    if (ok && vertexBytes != 0)
    {
        handle.vertexData = AcquireVertexSpace(vertexBytes, handle);
        ok = handle.vertexData != nullptr;
    }
    // 6.
    if (ok && indexBytes != 0)
    {
        handle.indexData = AcquireIndexSpace(indexBytes, handle);
        ok = handle.indexData != nullptr;
    }
    // 7. A failed chunk reserves nothing: a later release is cut to 0.
    if (!ok)
    {
        // Runs before the pointers are cleared, so the derived class can still finish vertex space
        // acquired before the index space failed.
        FinishChunkWrite(handle, 0, 0);
        info->vertexCount = 0;
        info->indexCount = 0;
        handle.vertexData = nullptr;
        handle.indexData = nullptr;
        return false;
    }
    return true;
}

void DynamicVBO::ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount)
{
    // 1. Never more than was reserved: the write positions stay within the
    // acquired space and quad expansion within the temporary list.
    DynamicVBOChunkInfo* info = GetChunkInfo(handle);
    if (info == nullptr)
        return;
    info->vertexCount = std::min(vertexCount, info->vertexCount);
    info->indexCount = std::min(indexCount, info->indexCount);

    // 2.
    if (info->primitiveType == kPrimitiveQuads && !m_NativeQuads)
    {
        // Must precede both the clearing of the list it reads and FinishChunkWrite, which needs
        // the expanded index count.
        ExpandQuads(handle, *info);
        m_QuadIndices.clear_dealloc();
    }
    // 3.
    FinishChunkWrite(handle, info->vertexCount, info->indexCount);
}

void DynamicVBO::ExpandQuads(DynamicVBOChunkHandle& handle, DynamicVBOChunkInfo& info)
{
    // 1.
    uint32_t corners = info.vertexCount;
    // Without indices, the vertices themselves are the corners, taken in order.
    if (info.hasIndices)
        corners = std::min<uint64_t>(info.indexCount, m_QuadIndices.size());
    handle.indexData = nullptr;
    if (corners == 0)
        return;

    // 2.-3.
    const uint32_t quads = corners / 4;
    const uint32_t bytes = quads * 12;
    uint16_t* out = nullptr;
    if (bytes != 0)
    {
        out = static_cast<uint16_t*>(AcquireIndexSpace(bytes, handle));
        handle.indexData = out;
    }
    // 4. Without index space nothing is written and the chunk draws nothing.
    if (out == nullptr)
    {
        // Also reached with 1 to 3 corners, which make no quad. Marking the chunk as indexed with
        // 0 indices is what makes DrawChunk skip it; left unindexed, its vertices would be drawn.
        info.indexCount = 0;
        info.primitiveType = kPrimitiveTriangles;
        info.hasIndices = true;
        return;
    }
    for (uint32_t q = 0; q < quads; ++q)
    {
        uint16_t c[4];
        for (uint32_t k = 0; k < 4; ++k)
            c[k] = info.hasIndices ? m_QuadIndices[q * 4 + k] : (uint16_t)(q * 4 + k);
        // Both triangles share the diagonal from corner 0 to corner 2. For q = 1 without indices,
        // corners 4, 5, 6, 7 become 4, 5, 6, 4, 6, 7.
        uint16_t* t = out + q * 6;
        t[0] = c[0];
        t[1] = c[1];
        t[2] = c[2];
        t[3] = c[0];
        t[4] = c[2];
        t[5] = c[3];
    }
    // 5.
    info.indexCount = quads * 6;
    // From here on the record describes plain indexed triangles, so drawing needs no quad case.
    info.primitiveType = kPrimitiveTriangles;
    info.hasIndices = true;
}

void DynamicVBO::DrawChunk(const DynamicVBOChunkHandle& handle, const ShaderChannelBindings& bindings,
                           uint32_t availableChannels, VertexDeclaration* declaration,
                           const DynamicVBODrawRange* ranges, int rangeCount)
{
    // 1.
    DynamicVBOChunkInfo* info = GetChunkInfo(handle);
    if (info == nullptr || (info->hasIndices && info->indexCount == 0) || info->vertexCount == 0)
        return;

    // 2.
    DynamicVBODrawRange whole;
    if (ranges == nullptr || rangeCount <= 0)
    {
        whole = {info->vertexStride, 0, info->vertexCount, 0, info->indexCount};
        ranges = &whole;
        rangeCount = 1;
    }

    // 3.
    GfxDrawRange stackRecords[kStackDrawRanges];
    GfxDrawRange* records = stackRecords;
    // 62 ranges still fit on the stack and 63 take a temporary allocation; if that fails, nothing
    // is drawn.
    if (rangeCount > kStackDrawRanges)
    {
        records = static_cast<GfxDrawRange*>(QUARN_MALLOC_NULL(kMemTempAlloc, sizeof(GfxDrawRange) * (size_t)rangeCount));
        if (records == nullptr)
            return;
    }
    for (int i = 0; i < rangeCount; ++i)
    {
        GfxDrawRange& record = records[i];
        // Clears the fields that the branches below leave unset, such as indexCount for a chunk
        // without indices.
        std::memset(&record, 0, sizeof(record));
        record.topology = info->primitiveType;
        record.vertexCount = (int32_t)ranges[i].vertexCount;
        if (info->hasIndices)
        {
            // For expanded quads the offset counts in triangle indices: the second quad starts at
            // byte 12, not 8.
            record.firstIndexByte = ranges[i].firstIndexByte;
            record.indexCount = (int32_t)ranges[i].indexCount;
            record.baseVertex = (int32_t)ranges[i].firstVertexByte;
        }
        else
            record.firstVertex = (int32_t)ranges[i].firstVertexByte;
    }

    // 4.
    DrawChunkRanges(handle, bindings, availableChannels, declaration, records, rangeCount, ranges[0].vertexStride);
    // The records end with this call whichever way they were made, so DrawChunkRanges must not
    // keep the pointer.
    if (records != stackRecords)
        QUARN_FREE(kMemTempAlloc, records);
}
