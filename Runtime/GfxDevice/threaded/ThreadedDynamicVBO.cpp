/*
 * Moves dynamic geometry from the client thread to the real device in two halves. On the client,
 * GetChunk lends out staging arrays, ReleaseChunk writes their contents into the command stream
 * and empties them, and DrawChunk writes a draw that names the chunk by its handle. The Perform
 * functions read those commands in the same field order and repeat the calls on the real device's
 * dynamic VBO. There is one set of staging arrays, so a chunk has to be released before the next
 * is asked for.
 */
#include "Runtime/GfxDevice/threaded/ThreadedDynamicVBO.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/RenderCommandPayloads.h"
#include "Runtime/GfxDevice/threaded/RenderCommandWriters.h"
#include "Runtime/GfxDevice/threaded/ThreadedVertexDeclaration.h"

#include <cstring>

// The client is held by reference and not owned, so it has to outlive this object.
ThreadedDynamicVBO::ThreadedDynamicVBO(GfxDeviceClient& client) : m_Client(client) {}

ThreadedDynamicVBO::~ThreadedDynamicVBO()
{
    FreeStaging();
}

// Null when there is no real device; the callers then refuse the chunk or skip the call.
DynamicVBO* ThreadedDynamicVBO::BackendVBO() const
{
    GfxDevice* real = m_Client.GetRealDevice();
    return real != nullptr ? real->GetOrCreateDynamicVBO() : nullptr;
}

// Pointers that GetChunk put into a handle dangle after this, so both callers also null the
// handle's pointers.
void ThreadedDynamicVBO::FreeStaging()
{
    m_Vertices.clear_dealloc();
    m_Indices.clear_dealloc();
}

bool ThreadedDynamicVBO::GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexCount,
                                  int32_t primitiveType, DynamicVBOChunkHandle& handle)
{
    if (!m_Client.IsSerializing())
    {
        DynamicVBO* backend = BackendVBO();
        return backend != nullptr && backend->GetChunk(vertexStride, vertexCount, indexCount, primitiveType, handle);
    }
    // ReleaseChunk is given only counts, so the stride, the primitive type and whether indices
    // were wanted are kept here for it.
    m_VertexStride = vertexStride;
    m_PrimitiveType = primitiveType;
    m_IndicesAsked = indexCount != 0;
    handle = NewChunkHandle();
    bool ok = true;
    if (vertexCount != 0)
    {
        // The product needs 64 bits: 64 bytes times 0x4000000 vertices is 2^32, which would wrap
        // to 0 in 32 bits and pass the limit below.
        const uint64_t bytes = (uint64_t)vertexStride * vertexCount;
        if (bytes > 0x7FFFFFFFu)
            ok = false;
        else
        {
            // The staged bytes start undefined, so the caller must write every vertex it later
            // counts in ReleaseChunk.
            m_Vertices.resize_uninitialized((size_t)bytes);
            ok = m_Vertices.size() == bytes && m_Vertices.data() != nullptr;
            handle.vertexData = ok ? m_Vertices.data() : nullptr;
        }
    }
    if (ok && indexCount != 0)
    {
        m_Indices.resize_uninitialized(indexCount);
        ok = m_Indices.size() == indexCount && m_Indices.data() != nullptr;
        handle.indexData = ok ? m_Indices.data() : nullptr;
    }
    if (!ok)
    {
        // A failure on either array drops both. With empty arrays, ReleaseChunk cuts its counts to
        // 0 and sends nothing, even if the caller ignores the false result.
        FreeStaging();
        handle.vertexData = nullptr;
        handle.indexData = nullptr;
    }
    m_ChunkValid = ok;
    return ok;
}

// Cuts the counts to what was staged, then sends or discards the chunk. With a stride of 12 and 4
// staged vertices (48 bytes), a count of 5 needs 60 bytes and is cut to 48 / 12 = 4. The stride
// test also keeps that division from dividing by zero.
void ThreadedDynamicVBO::ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount)
{
    if (!m_Client.IsSerializing())
    {
        if (DynamicVBO* backend = BackendVBO())
            backend->ReleaseChunk(handle, vertexCount, indexCount);
        return;
    }
    // Never more than was staged.
    if (m_VertexStride != 0 && (uint64_t)vertexCount * m_VertexStride > m_Vertices.size())
        vertexCount = (uint32_t)(m_Vertices.size() / m_VertexStride);
    if (indexCount > m_Indices.size())
        indexCount = (uint32_t)m_Indices.size();
    // A chunk that is not sent is not drawn either.
    const bool sends = m_ChunkValid && vertexCount != 0 && (indexCount != 0 || !m_IndicesAsked);
    m_LastVertexCount = sends ? vertexCount : 0;
    m_LastIndexCount = sends ? indexCount : 0;
    // Recorded for unsent chunks too: DrawChunk needs the number and frame stamp to tell an empty
    // chunk of its own from one it never staged.
    m_LastStagedChunk = handle.chunkId;
    m_LastStagedFrame = handle.frameStamp;
    if (sends)
    {
        DynamicChunkPayload block = {};
        block.vertexStride = m_VertexStride;
        block.vertexCount = vertexCount;
        block.indexCount = indexCount;
        block.primitiveType = m_PrimitiveType;
        block.chunk = handle;
        // The staging addresses mean nothing to the receiver, which gets its own pointers from the
        // real VBO.
        block.chunk.vertexData = nullptr;
        block.chunk.indexData = nullptr;
        // Has to run before FreeStaging, which releases the arrays read here.
        RenderCommandWrite::DynamicVBOSubmitChunk(m_Client.GetWriter(), block, m_Vertices.data(), m_Indices.data());
    }
    // A second release without a new GetChunk therefore sends nothing.
    m_ChunkValid = false;
    FreeStaging();
    handle.vertexData = nullptr;
    handle.indexData = nullptr;
}

void ThreadedDynamicVBO::DrawChunk(const DynamicVBOChunkHandle& handle, const ShaderChannelBindings& bindings,
                                   uint32_t availableChannels, VertexDeclaration* declaration,
                                   const DynamicVBODrawRange* ranges, int rangeCount)
{
    if (!m_Client.IsSerializing())
    {
        GfxDevice* real = m_Client.GetRealDevice();
        if (DynamicVBO* backend = BackendVBO())
            backend->DrawChunk(handle, bindings, availableChannels,
                               real != nullptr ? ResolveVertexDeclaration(declaration, *real) : nullptr, ranges,
                               rangeCount);
        return;
    }
    // Runs before the early returns below, so it happens even when the draw itself is dropped.
    m_Client.PrepareDraw();
    // A chunk the client staged and did not send is not drawn; a chunk an
    // asynchronous command batch fills on the render thread (named by
    // RunAsyncCommandBatch) was never staged here and is drawn there.
    const bool staged = handle.chunkId == m_LastStagedChunk && handle.frameStamp == m_LastStagedFrame;
    if (ranges == nullptr || rangeCount <= 0)
    {
        if (staged && m_LastVertexCount == 0)
            return;
        // A null array or a negative count becomes "no ranges", so the unsigned cast below never
        // sees a negative number.
        ranges = nullptr;
        rangeCount = 0;
    }
    else if (ranges[0].vertexCount == 0)
    {
        // Only the first range is looked at; if it has no vertices, the whole draw is dropped.
        return;
    }
    DynamicChunkDrawPayload block = {};
    block.bindings = bindings;
    block.channelMask = availableChannels;
    // Passed on as the client's declaration; PerformDynamicVBODrawChunk resolves it against the
    // real device.
    block.declaration = declaration;
    block.chunk = handle;
    block.rangeCount = (uint32_t)rangeCount;
    RenderCommandWrite::DynamicVBODrawChunk(m_Client.GetWriter(), block, ranges);
}

// ---------------------------------------------------------------------------
// The render thread's side

bool PerformDynamicVBOSubmitChunk(RenderCommandReader& reader, GfxDevice& real)
{
    // False is returned below only when the stream cannot be read; a dropped chunk returns true
    // because its bytes were consumed.
    DynamicChunkPayload block;
    const void* unit = reader.Unit((int32_t)sizeof(block), 8);
    if (unit == nullptr)
        return false;
    std::memcpy(static_cast<void*>(&block), unit, sizeof(block));
    DynamicVBOChunkHandle handle = block.chunk;
    handle.vertexData = nullptr;
    handle.indexData = nullptr;
    DynamicVBO* vbo = real.IsValidState() ? real.GetOrCreateDynamicVBO() : nullptr;
    const uint64_t vertexBytes = (uint64_t)block.vertexCount * block.vertexStride;
    const uint64_t indexBytes = (uint64_t)block.indexCount * 2u;
    bool allocated = false;
    // A larger product could never equal the 32-bit length read below, so no chunk is asked for.
    if (vbo != nullptr && vertexBytes <= 0xFFFFFFFFu)
    {
        allocated = vbo->GetChunk(block.vertexStride, block.vertexCount, block.indexCount, block.primitiveType, handle);
        if (!allocated)
        {
            handle.vertexData = nullptr;
            handle.indexData = nullptr;
        }
    }
    // The bytes are read in any case: a length that does not fit the real
    // chunk is consumed and dropped.
    uint32_t length = 0;
    const bool verticesFit = reader.Large(allocated ? handle.vertexData : nullptr,
                                          allocated ? (size_t)vertexBytes : 0, length) ;
    if (reader.HasFailed())
        return false;
    bool consistent = length == vertexBytes;
    // The index block exists in the stream only for a nonzero count, so writer and reader must
    // keep the same condition.
    if (block.indexCount != 0)
    {
        uint32_t indexLength = 0;
        reader.Large(allocated ? handle.indexData : nullptr, allocated ? (size_t)indexBytes : 0, indexLength);
        if (reader.HasFailed())
            return false;
        consistent = consistent && indexLength == indexBytes;
    }
    (void)verticesFit;
    if (!consistent)
    {
        LogFormat(kLogModeError, 0,
                  "DynamicVBOSubmitChunk: the chunk's bytes do not match its counts (%u vertices of %u bytes, %u "
                  "indices); dropped",
                  block.vertexCount, block.vertexStride, block.indexCount);
        // The real chunk was already taken, so it is given back with zero counts instead of being
        // left open.
        if (allocated)
            vbo->ReleaseChunk(handle, 0, 0);
        return true;
    }
    if (allocated)
        vbo->ReleaseChunk(handle, block.vertexCount, block.indexCount);
    return true;
}

bool PerformDynamicVBODrawChunk(RenderCommandReader& reader, GfxDevice& real)
{
    DynamicChunkDrawPayload block;
    const void* unit = reader.Unit((int32_t)sizeof(block), 8);
    if (unit == nullptr)
        return false;
    std::memcpy(static_cast<void*>(&block), unit, sizeof(block));
    // The ranges are read before the device is checked, so a skipped draw still leaves the reader
    // at the next command.
    const DynamicVBODrawRange* ranges =
        static_cast<const DynamicVBODrawRange*>(reader.Array(block.rangeCount, sizeof(DynamicVBODrawRange), 4));
    if (reader.HasFailed())
        return false;
    if (!real.IsValidState())
        return true;
    DynamicVBO* vbo = real.GetOrCreateDynamicVBO();
    if (vbo == nullptr)
        return true;
    vbo->DrawChunk(block.chunk, block.bindings, block.channelMask, ResolveVertexDeclaration(block.declaration, real),
                   block.rangeCount != 0 ? ranges : nullptr, (int)block.rangeCount);
    return true;
}
