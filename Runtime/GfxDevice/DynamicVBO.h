#pragma once

// The device's per-frame allocator of transient vertex and 16-bit index
// chunks. The device creates its one DynamicVBO on first use
// (GfxDevice::MakeDynamicVBO), ends each of its frames
// (GfxDevice::BeginDynamicVBOFrame, with the number DynamicVBO::AdvanceFrame
// returned) and destroys it with itself.
//
// A caller:
//   DynamicVBOChunkHandle chunk;                       // fresh: {null, null, -1, 0}
//   if (vbo.GetChunk(stride, vertices, indices, kPrimitiveTriangles, chunk))
//   {
//       ... write at most vertices * stride bytes at chunk.vertexData and
//           at most `indices` 16-bit indices at chunk.indexData ...
//       vbo.ReleaseChunk(chunk, verticesWritten, indicesWritten);
//       vbo.DrawChunk(chunk, bindings, channels, declaration, nullptr, 0);
//   }
// A handle made by a main-thread device is valid for the frame it was made
// in; a caller keeping one tests IsChunkValid before releasing or drawing.
// A DynamicVBO is used by the thread that owns its device only; handles may
// be made from several threads at once.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"

class VertexBuffer;
class IndexBuffer;
class VertexDeclaration;
struct ShaderChannelBindings;
struct GfxDrawRange;

struct DynamicVBOChunkHandle
{
    enum : uint32_t { kOtherThreadStamp = 0x80000000u };

    void* vertexData = nullptr;
    void* indexData = nullptr;
    int32_t chunkId = -1;
    // Bit 31: made by a DynamicVBO owned off the main thread, not tied to a
    // frame; otherwise the frame the handle was made in.
    uint32_t frameStamp = 0;
};
static_assert(sizeof(void*) != 8 || sizeof(DynamicVBOChunkHandle) == 24, "chunk handles are 24 bytes");

struct DynamicVBOChunkInfo
{
    bool hasIndices = false;
    uint32_t vertexStride = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    int32_t primitiveType = -1;  // GfxPrimitiveType
    VertexBuffer* vertexBuffer = nullptr;
    IndexBuffer* indexBuffer = nullptr;
    uint32_t vertexByteOffset = 0;
    uint32_t indexByteOffset = 0;
};

// A part of a chunk to draw; byte offsets are within the chunk's data. Only
// the first range's stride is used.
struct DynamicVBODrawRange
{
    uint32_t vertexStride;
    uint32_t firstVertexByte;
    uint32_t vertexCount;
    uint32_t firstIndexByte;
    uint32_t indexCount;
};
static_assert(sizeof(DynamicVBODrawRange) == 20, "draw ranges are 20 bytes");

class DynamicVBO
{
public:
    enum { kPrimitiveTriangles = 0, kPrimitiveTriangleStrip = 1, kPrimitiveQuads = 2 };
    // Draw records of up to this many ranges are built on the stack.
    enum { kStackDrawRanges = 62 };

    // nativeQuads: the device draws quads itself (GfxDeviceCaps::hasNativeQuads);
    // otherwise quad chunks are expanded to triangles on release.
    explicit DynamicVBO(bool nativeQuads = false);
    virtual ~DynamicVBO();

    DynamicVBO(const DynamicVBO&) = delete;
    DynamicVBO& operator=(const DynamicVBO&) = delete;

    // Reserves space for a chunk; false (both pointers null) when the device
    // cannot give it. A chunk of 0 vertices and 0 indices succeeds with null
    // pointers.
    virtual bool GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexCount, int32_t primitiveType,
                          DynamicVBOChunkHandle& handle);
    // The counts actually written; counts above those reserved are cut to
    // them.
    virtual void ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount);
    // Draws the chunk (ranges null or 0: all of it); nothing when it has no
    // vertices, or indices were reserved and none written.
    virtual void DrawChunk(const DynamicVBOChunkHandle& handle, const ShaderChannelBindings& bindings,
                           uint32_t availableChannels, VertexDeclaration* declaration,
                           const DynamicVBODrawRange* ranges, int rangeCount);
    // The end of a frame (frame number, low 16 bits).
    virtual void EndFrame(uint32_t frameNumber);
    // The chunk's record; null when there is none (and, with create, none
    // can be made).
    virtual DynamicVBOChunkInfo* GetChunkInfo(const DynamicVBOChunkHandle& handle, bool create = false);

    bool IsChunkValid(const DynamicVBOChunkHandle& handle) const;
    DynamicVBOChunkHandle NewChunkHandle();
    bool IsOwnedOffMainThread() const { return m_OwnedOffMainThread; }

    // Process-wide frame bookkeeping, main thread: the main-thread chunk
    // counter restarts, the frame number advances; returns the number of
    // the frame that ended.
    static uint32_t AdvanceFrame();
    static uint32_t GetCurrentFrame();

protected:
    virtual void* AcquireVertexSpace(uint32_t bytes, DynamicVBOChunkHandle& handle) = 0;
    virtual void* AcquireIndexSpace(uint32_t bytes, DynamicVBOChunkHandle& handle) = 0;
    virtual void DrawChunkRanges(const DynamicVBOChunkHandle& handle, const ShaderChannelBindings& bindings,
                                 uint32_t availableChannels, VertexDeclaration* declaration, GfxDrawRange* records,
                                 int count, uint32_t vertexStride) = 0;
    virtual void FinishChunkWrite(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount) = 0;

    // The other-thread chunk counter (reset by EndFrame).
    static void ResetOtherThreadCounter();

private:
    void ExpandQuads(DynamicVBOChunkHandle& handle, DynamicVBOChunkInfo& info);

    // Indices of a quad chunk until release (label TempAlloc).
    dynamic_array<uint16_t> m_QuadIndices;
    bool m_OwnedOffMainThread;
    bool m_NativeQuads;
};
