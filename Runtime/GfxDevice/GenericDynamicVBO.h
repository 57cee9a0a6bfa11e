#pragma once

// GenericDynamicVBO: the DynamicVBO that sub-allocates chunks from device
// vertex and index buffers. Usage mode 2 packs the chunks of a frame one
// after another into buffers of at least the minimum sizes, growing a buffer
// to the next power of two when a chunk does not fit; usage mode 1 gives
// every chunk the next buffer of the list, sized exactly for it. EndFrame
// rewinds to the first buffer. The chunk records live in tables shared by
// every GenericDynamicVBO (two per-frame tables by frame parity, one for
// off-main-thread handles); they keep their storage between frames, so the
// steady state allocates nothing.

#include "Runtime/GfxDevice/DynamicVBO.h"

class GfxBuffer;
class GfxDevice;

class GenericDynamicVBO : public DynamicVBO
{
public:
    // usageMode 1 or 2 (4 is known to the sizing rule too); the minimum
    // sizes are in bytes.
    GenericDynamicVBO(GfxDevice& device, uint32_t usageMode, uint64_t minVertexBufferSize,
                      uint64_t minIndexBufferSize);
    ~GenericDynamicVBO() override;

    void EndFrame(uint32_t frameNumber) override;
    DynamicVBOChunkInfo* GetChunkInfo(const DynamicVBOChunkHandle& handle, bool create = false) override;

    uint32_t GetUsageMode() const { return m_UsageMode; }
    size_t GetVertexBufferCount() const { return m_VertexBuffers.size(); }
    size_t GetIndexBufferCount() const { return m_IndexBuffers.size(); }
    VertexBuffer* GetVertexBuffer(size_t index) const { return m_VertexBuffers[index]; }
    IndexBuffer* GetIndexBuffer(size_t index) const { return m_IndexBuffers[index]; }
    int64_t GetCurrentVertexBuffer() const { return m_CurrentVertexBuffer; }
    int64_t GetCurrentIndexBuffer() const { return m_CurrentIndexBuffer; }
    uint32_t GetVertexWritePosition() const { return m_VertexWritePos; }
    uint32_t GetIndexWritePosition() const { return m_IndexWritePos; }

    // The size a buffer of `currentSize` bytes gets for a request, 0 to keep
    // its storage.
    static uint64_t ComputeBufferSize(uint32_t usageMode, uint64_t currentSize, uint64_t requested);

protected:
    void* AcquireVertexSpace(uint32_t bytes, DynamicVBOChunkHandle& handle) override;
    void* AcquireIndexSpace(uint32_t bytes, DynamicVBOChunkHandle& handle) override;
    void DrawChunkRanges(const DynamicVBOChunkHandle& handle, const ShaderChannelBindings& bindings,
                         uint32_t availableChannels, VertexDeclaration* declaration, GfxDrawRange* records, int count,
                         uint32_t vertexStride) override;
    void FinishChunkWrite(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount) override;

private:
    template<class Buffer>
    void* AcquireSpace(dynamic_array<Buffer*>& buffers, int64_t& current, uint32_t& writePos, uint64_t minSize,
                       uint32_t bytes, DynamicVBOChunkInfo& info, Buffer*& chunkBuffer);
    bool EnsureBufferSize(GfxBuffer* buffer, uint64_t requested);

    GfxDevice& m_Device;
    uint32_t m_UsageMode;
    dynamic_array<VertexBuffer*> m_VertexBuffers;
    dynamic_array<IndexBuffer*> m_IndexBuffers;
    uint32_t m_VertexWritePos = 0;
    uint32_t m_IndexWritePos = 0;
    int64_t m_CurrentVertexBuffer = -1;
    int64_t m_CurrentIndexBuffer = -1;
    uint64_t m_MinVertexBufferSize;
    uint64_t m_MinIndexBufferSize;
};
