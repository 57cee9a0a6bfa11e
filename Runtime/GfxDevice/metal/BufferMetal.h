#pragma once

// The Metal device's vertex and index buffers: each holds up to four
// MTLBuffers in shared memory. A buffer of usage 0 (static) keeps one and
// gets a new one at each fill; any other usage keeps four slots and moves
// to the next slot at its first write of a frame, so the CPU never writes
// memory an earlier frame's GPU work may still read: a slot whose stamp lies
// above the completed frame is replaced by a copy of itself first. Usages 1
// and 2 keep their contents in place when refilled with the same size.

#include "Runtime/GfxDevice/GfxBuffer.h"

#include <cstddef>
#include <cstdint>

namespace mtl
{
class Buffer;
}

struct MetalBufferSlot
{
    mtl::Buffer* buffer = nullptr;
    int64_t lockedStart = -1;
    int64_t lockedLength = -1;
    int32_t stamp = 0;
};

// A new shared MTLBuffer of the shell's device, with the bytes or zeroed
// (held by the caller); null without a device or for 0 bytes.
mtl::Buffer* NewMetalBuffer(const void* bytes, size_t length);

class BufferMetalState
{
public:
    enum { kSlotCount = 4 };

    ~BufferMetalState();

    // Refills: usage, data (or none) of `size` bytes. Answers the size held.
    uint64_t Update(int usage, const void* data, uint64_t size);
    // The CPU address of [offset, offset + size) in the slot this frame
    // writes; null when it lies outside the buffer.
    void* BeginWrite(uint64_t offset, uint64_t size);
    // The write ends; its first `bytesWritten` bytes (at most the range
    // begun) are the CPU's upload.
    void FinishWrite(uint64_t bytesWritten);
    // The current slot's buffer replaced by a new empty one of the size.
    void Recreate();

    mtl::Buffer* GetCurrentBuffer() const { return m_Slots[m_Current].buffer; }
    const MetalBufferSlot& GetSlot(int index) const { return m_Slots[index]; }
    int GetCurrentSlot() const { return m_Current; }
    bool IsMultiBuffered() const { return m_MultiBuffered; }
    uint64_t GetSize() const { return m_Size; }

private:
    MetalBufferSlot m_Slots[kSlotCount];
    bool m_MultiBuffered = false;
    int32_t m_Current = 0;
    int32_t m_LastRotationFrame = -1;
    int32_t m_Usage = 0;
    bool m_HasUsage = false;
    uint64_t m_Size = 0;
};

class VertexBufferMetal : public VertexBuffer
{
public:
    void Recreate() override { state.Recreate(); }
    void SetFill(int usage, int mode, uint64_t size) { SetFillParameters(usage, mode, size); }
    BufferMetalState state;
};

class IndexBufferMetal : public IndexBuffer
{
public:
    void Recreate() override { state.Recreate(); }
    void SetFill(int usage, int mode, uint64_t size) { SetFillParameters(usage, mode, size); }
    BufferMetalState state;
};

// The state of a buffer the Metal device made (null for none).
BufferMetalState* GetBufferMetalState(GfxBuffer* buffer);
