/*
 * Hands out chunk space from lists of device buffers and turns finished chunks into draws. For a
 * chunk, space is acquired first, which picks a buffer and an aligned write position;
 * FinishChunkWrite then records the offsets and moves the positions on, and DrawChunkRanges reads
 * those records back. Acquiring does not advance the position, so a chunk must be finished before
 * the next one is acquired from the same VBO. EndFrame drops the records and rewinds to the start
 * of the lists while the buffers keep their storage.
 */
#include "Runtime/GfxDevice/GenericDynamicVBO.h"

#include <algorithm>
#include <type_traits>

#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"

namespace
{
enum { kFramePair = 0, kOtherThreadTable = 2, kTableCount = 3 };

// Chunk records of every GenericDynamicVBO, indexed by chunk id: tables 0
// and 1 by frame parity, table 2 for off-main-thread handles.
dynamic_array<DynamicVBOChunkInfo> s_ChunkTables[kTableCount];

// Chunk ids restart each frame, so the stamp's low bit keeps id 0 of frame 6 (table 0) apart from
// id 0 of frame 7 (table 1). The other-thread bit is tested first, because a stamp of 0x80000000
// has a low bit of 0 and would otherwise land in table 0.
dynamic_array<DynamicVBOChunkInfo>& TableFor(const DynamicVBOChunkHandle& handle)
{
    if ((handle.frameStamp & DynamicVBOChunkHandle::kOtherThreadStamp) != 0)
        return s_ChunkTables[kOtherThreadTable];
    return s_ChunkTables[kFramePair + (handle.frameStamp & 1u)];
}

// Rounds up to a power of two, or returns 0 when the result would exceed 2^31. Subtracting 1 first
// keeps exact powers unchanged. The shifts then copy the top set bit into all lower ones: 4097
// becomes 0x1000, then 0x1FFF, and adding 1 gives 8192.
uint64_t NextPowerOfTwo32(uint64_t value)
{
    if (value > 0x80000000u)
        return 0;
    uint32_t v = (uint32_t)value;
    if (v <= 1)
        return 1;
    --v;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return (uint64_t)v + 1;
}
}  // namespace

GenericDynamicVBO::GenericDynamicVBO(GfxDevice& device, uint32_t usageMode, uint64_t minVertexBufferSize,
                                     uint64_t minIndexBufferSize)
    : DynamicVBO(GetGraphicsCapabilities().hasNativeQuads),
      m_Device(device),
      m_UsageMode(usageMode),
      m_VertexBuffers(kMemDefault),
      m_IndexBuffers(kMemDefault),
      m_MinVertexBufferSize(minVertexBufferSize),
      m_MinIndexBufferSize(minIndexBufferSize)
{
    m_VertexBuffers.reserve(8);
    m_IndexBuffers.reserve(8);
    // The tables are shared at file scope, so this runs again for every VBO constructed.
    for (dynamic_array<DynamicVBOChunkInfo>& table : s_ChunkTables)
    {
        table.set_memory_label(kMemRenderer);
        table.reserve(64);
    }
}

GenericDynamicVBO::~GenericDynamicVBO()
{
    // Buffers go back through the device that made them, so the device must outlive this object.
    for (VertexBuffer* buffer : m_VertexBuffers)
        m_Device.FreeBuffer(buffer);
    for (IndexBuffer* buffer : m_IndexBuffers)
        m_Device.FreeBuffer(buffer);
    for (dynamic_array<DynamicVBOChunkInfo>& table : s_ChunkTables)
        table.clear_dealloc();
}

// Returns a pointer into the table's storage. A later call that creates a record may grow the
// table and move it, so don't hold the pointer across one.
DynamicVBOChunkInfo* GenericDynamicVBO::GetChunkInfo(const DynamicVBOChunkHandle& handle, bool create)
{
    // Must precede the cast: -1 as size_t would make id + 1 wrap to 0 below.
    if (handle.chunkId < 0)
        return nullptr;
    dynamic_array<DynamicVBOChunkInfo>& table = TableFor(handle);
    const size_t id = (size_t)handle.chunkId;
    if (create && id >= table.size())
        table.resize_initialized(id + 1);
    if (id >= table.size())
        return nullptr;
    return &table[id];
}

void GenericDynamicVBO::EndFrame(uint32_t frameNumber)
{
    DynamicVBO::EndFrame(frameNumber);
    // Clearing empties the table of the frame that ended, so its handles find no record from here
    // on. The other parity's table is left alone.
    s_ChunkTables[kFramePair + (frameNumber & 1u)].clear();
    s_ChunkTables[kOtherThreadTable].clear();
    // Usage mode 1 moves to the next buffer before each chunk: it restarts
    // before the first so that the first chunk of a frame takes buffer 0.
    const int64_t restart = m_UsageMode == 2 ? 0 : -1;
    // -1 means no buffer of this kind has been used yet, and it stays that way.
    if (m_CurrentVertexBuffer != -1)
        m_CurrentVertexBuffer = restart;
    if (m_CurrentIndexBuffer != -1)
        m_CurrentIndexBuffer = restart;
    m_VertexWritePos = 0;
    m_IndexWritePos = 0;
}

// Modes 1 and 4 want an exact match, so 100 bytes held and 60 requested gives 60. Otherwise a
// buffer that is large enough is kept, and 4096 held with 4097 requested gives 8192. A request
// above 2^31 also yields 0, so the caller has to compare sizes afterwards.
uint64_t GenericDynamicVBO::ComputeBufferSize(uint32_t usageMode, uint64_t currentSize, uint64_t requested)
{
    if (usageMode == 1)
        return currentSize == requested ? 0 : requested;
    if (usageMode == 4)
        return currentSize != requested ? requested : 0;
    if (requested <= currentSize)
        return 0;
    return NextPowerOfTwo32(requested);
}

bool GenericDynamicVBO::EnsureBufferSize(GfxBuffer* buffer, uint64_t requested)
{
    const uint64_t newSize = ComputeBufferSize(m_UsageMode, buffer->GetSize(), requested);
    if (newSize != 0)
        m_Device.FillBuffer(buffer, (int)m_UsageMode, 1, newSize, nullptr, 0);
    // Checked against the buffer itself, which catches both a request too large to round up and a
    // fill that did not take effect.
    return requested <= buffer->GetSize();
}

// Shared by vertices and indices; current and writePos refer to the members of the kind being
// acquired. Returns the write pointer, or null when no buffer can be made, sized or opened for
// writing.
template<class Buffer>
void* GenericDynamicVBO::AcquireSpace(dynamic_array<Buffer*>& buffers, int64_t& current, uint32_t& writePos,
                                      uint64_t minSize, uint32_t bytes, DynamicVBOChunkInfo& info,
                                      Buffer*& chunkBuffer)
{
    // 2.
    if (m_UsageMode != 2)
    {
        current += 1;
        writePos = 0;
    }
    else if (current == -1)
    {
        current = 0;
        writePos = 0;
    }
    else
    {
        uint64_t position = writePos;
        // Rounding up to a whole number of vertices lets the draw address the chunk by vertex
        // number: position 120 with stride 16 becomes 128. The test for 0 avoids a division by
        // zero.
        if (info.vertexStride != 0)
            position = (position + info.vertexStride - 1) / info.vertexStride * info.vertexStride;
        const Buffer* buffer = (size_t)current < buffers.size() ? buffers[(size_t)current] : nullptr;
        const uint64_t size = buffer != nullptr ? buffer->GetSize() : 0;
        // The sum is 64-bit, so it cannot wrap. A chunk that would end exactly at the buffer's end
        // moves on too: 128 + 128 in a 256-byte buffer opens the next one.
        if (position + bytes >= size || position > 0xFFFFFFFFu)
        {
            current += 1;
            position = 0;
        }
        writePos = (uint32_t)position;
    }
    // 3.
    if ((size_t)current >= buffers.size())
    {
        Buffer* created = nullptr;
        // Compiled per instantiation, since a vertex buffer pointer does not convert to an index
        // buffer pointer.
        if constexpr (std::is_same_v<Buffer, VertexBuffer>)
            created = m_Device.NewVertexBuffer();
        else
            created = m_Device.NewIndexBuffer();
        if (created == nullptr)
        {
            current -= 1;
            return nullptr;
        }
        buffers.push_back(created);
    }
    // 4.
    Buffer* buffer = buffers[(size_t)current];
    // In mode 2, a buffer that already holds chunks of this frame passes without a refill, because
    // the fit was checked above and it was sized to at least minSize when first used.
    if (!EnsureBufferSize(buffer, std::max<uint64_t>(bytes, minSize)))
        return nullptr;
    // 5.
    chunkBuffer = buffer;
    return m_Device.BeginBufferWrite(buffer, writePos, bytes);
}

void* GenericDynamicVBO::AcquireVertexSpace(uint32_t bytes, DynamicVBOChunkHandle& handle)
{
    DynamicVBOChunkInfo* info = GetChunkInfo(handle);
    if (info == nullptr)
        return nullptr;
    return AcquireSpace(m_VertexBuffers, m_CurrentVertexBuffer, m_VertexWritePos, m_MinVertexBufferSize, bytes, *info,
                        info->vertexBuffer);
}

void* GenericDynamicVBO::AcquireIndexSpace(uint32_t bytes, DynamicVBOChunkHandle& handle)
{
    DynamicVBOChunkInfo* info = GetChunkInfo(handle);
    if (info == nullptr)
        return nullptr;
    // Passes the whole record, so index positions are rounded to the vertex stride as well: 6
    // becomes 12 for a stride of 12.
    return AcquireSpace(m_IndexBuffers, m_CurrentIndexBuffer, m_IndexWritePos, m_MinIndexBufferSize, bytes, *info,
                        info->indexBuffer);
}

// The positions still hold what the acquire step chose, so they are stored as the chunk's offsets
// before being advanced. They advance by the counts given here, not by what was reserved, so
// unused reserve goes to the next chunk.
void GenericDynamicVBO::FinishChunkWrite(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount)
{
    DynamicVBOChunkInfo* info = GetChunkInfo(handle);
    if (info == nullptr)
        return;
    const uint32_t vertexBytes = info->vertexStride * vertexCount;
    // Indices are 16-bit.
    const uint32_t indexBytes = indexCount * 2u;
    info->vertexByteOffset = m_VertexWritePos;
    m_VertexWritePos += vertexBytes;
    info->indexByteOffset = m_IndexWritePos;
    m_IndexWritePos += indexBytes;
    // Null when the chunk took no space of this kind, such as an unindexed chunk's index buffer.
    if (info->vertexBuffer != nullptr)
        m_Device.FinishBufferWrite(info->vertexBuffer, vertexBytes);
    if (info->indexBuffer != nullptr)
        m_Device.FinishBufferWrite(info->indexBuffer, indexBytes);
}

void GenericDynamicVBO::DrawChunkRanges(const DynamicVBOChunkHandle& handle, const ShaderChannelBindings& bindings,
                                        uint32_t availableChannels, VertexDeclaration* declaration,
                                        GfxDrawRange* records, int count, uint32_t stride)
{
    DynamicVBOChunkInfo* info = GetChunkInfo(handle);
    // A stride of 0 gives no vertex numbers to draw.
    if (info == nullptr || stride == 0)
        return;
    // 1. Channels the pass reads and the chunk lacks come from the device's
    // default streams, which the device binds to the declaration's channels
    // past the streams given here.
    GfxVertexStream streams[4] = {};
    streams[0].buffer = info->vertexBuffer;
    streams[0].stride = stride;
    const int streamCount = 1;
    // 2.
    for (int i = 0; i < count; ++i)
    {
        // The records arrive with byte offsets relative to the chunk and are rewritten in place,
        // so a set of records can be passed through here only once.
        GfxDrawRange& record = records[i];
        if (info->indexBuffer != nullptr)
        {
            record.firstIndexByte += info->indexByteOffset;
            // Turns bytes into a vertex number, rounding up: range offset 80 in a chunk at byte 80
            // with stride 20 gives (80 + 80 + 19) / 20 = 8.
            record.baseVertex = (int32_t)(((uint32_t)record.baseVertex + info->vertexByteOffset + stride - 1) / stride);
        }
        else
            record.firstVertex = (int32_t)(((uint32_t)record.firstVertex + info->vertexByteOffset + stride - 1) / stride);
    }
    (void)availableChannels;
    // 4.
    m_Device.DrawFromBuffers(info->indexBuffer, streams, streamCount, records, count, declaration, bindings);
}
