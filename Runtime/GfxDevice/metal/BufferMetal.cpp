/*
 * Keeps the bytes of vertex and index buffers in one or four Metal buffers and picks the one the
 * CPU writes. Update fills or recreates the slots, BeginWrite moves to the next slot at most once
 * a frame and returns an address, and FinishWrite records the range written. A slot's stamp is
 * compared with the completed frame to tell whether the GPU may still need its buffer. The state
 * owns one reference to each slot's buffer.
 */
#include "Runtime/GfxDevice/metal/BufferMetal.h"

#include "Kits/Metal/MetalDevice.h"
#include "Runtime/GfxDevice/metal/ShellMetal.h"

#include <algorithm>
#include <cstring>

mtl::Buffer* NewMetalBuffer(const void* bytes, size_t length)
{
    mtl::Device* device = ShellGetMetalDeviceForDevice();
    if (device == nullptr || length == 0)
        return nullptr;
    return bytes != nullptr ? device->newBufferWithBytes(bytes, length, 0) : device->newBufferWithLength(length, 0);
}

BufferMetalState::~BufferMetalState()
{
    for (MetalBufferSlot& slot : m_Slots)
    {
        if (slot.buffer != nullptr)
            slot.buffer->release();
        slot.buffer = nullptr;
    }
}

uint64_t BufferMetalState::Update(int usage, const void* data, uint64_t size)
{
    m_MultiBuffered = usage != 0;
    const int slots = m_MultiBuffered ? kSlotCount : 1;
    const bool keepsContents = usage == 1 || usage == 2;
    // Usages other than 1 and 2 get new buffers at each fill. So does a change of usage, even from
    // 1 to 2 at the same size.
    const bool recreate = !m_HasUsage || usage != m_Usage || !keepsContents;
    uint64_t held = 0;
    for (int i = 0; i < slots; ++i)
    {
        MetalBufferSlot& slot = m_Slots[i];
        if (slot.buffer == nullptr || slot.buffer->length() != size || recreate)
        {
            if (slot.buffer != nullptr)
                slot.buffer->release();
            slot.buffer = NewMetalBuffer(data, (size_t)size);
            slot.stamp = 0;
        }
        else if (data != nullptr)
        {
            std::memcpy(slot.buffer->contents(), data, (size_t)size);
            slot.buffer->recordWrite(0, (size_t)size);
        }
        held = slot.buffer != nullptr ? slot.buffer->length() : 0;
    }
    // Going from four slots to one leaves slots 1 to 3 over; they are released and the write slot
    // returns to 0.
    for (int i = slots; i < kSlotCount; ++i)
    {
        if (m_Slots[i].buffer != nullptr)
            m_Slots[i].buffer->release();
        m_Slots[i] = MetalBufferSlot();
    }
    if (!m_MultiBuffered)
        m_Current = 0;
    m_Usage = usage;
    m_HasUsage = true;
    m_Size = held;
    return held;
}

void* BufferMetalState::BeginWrite(uint64_t offset, uint64_t size)
{
    // Later writes of the same frame stay in the slot. With a write every frame, a slot stamped 6
    // comes round again in frame 10 and is copied only if the completed frame is still below 6.
    if (m_MultiBuffered && m_LastRotationFrame != GetMetalFrameCounter())
    {
        m_LastRotationFrame = GetMetalFrameCounter();
        m_Current = (m_Current + 1) % kSlotCount;
        MetalBufferSlot& slot = m_Slots[m_Current];
        if (slot.buffer != nullptr && slot.stamp > GetMetalCompletedFrame())
        {
            // The GPU may still read it: a copy takes its place, and the
            // command buffer that reads the old one keeps its own reference.
            mtl::Buffer* copy = NewMetalBuffer(slot.buffer->contents(), slot.buffer->length());
            slot.buffer->release();
            slot.buffer = copy;
        }
        slot.stamp = GetMetalFrameCounter();
    }
    MetalBufferSlot& slot = m_Slots[m_Current];
    if (slot.buffer == nullptr || !slot.buffer->holds((size_t)offset, (size_t)size))
        return nullptr;
    slot.lockedStart = (int64_t)offset;
    slot.lockedLength = (int64_t)size;
    return static_cast<uint8_t*>(slot.buffer->contents()) + offset;
}

void BufferMetalState::FinishWrite(uint64_t bytesWritten)
{
    // A write begun with 64 bytes and finished with 100 records 64. Without a range begun,
    // lockedStart is -1 and nothing is recorded.
    MetalBufferSlot& written = m_Slots[m_Current];
    if (written.buffer != nullptr && written.lockedStart >= 0 && bytesWritten > 0)
        written.buffer->recordWrite((size_t)written.lockedStart,
                                    (size_t)std::min<uint64_t>(bytesWritten, (uint64_t)written.lockedLength));
    m_Slots[m_Current].lockedStart = -1;
    m_Slots[m_Current].lockedLength = -1;
}

void BufferMetalState::Recreate()
{
    MetalBufferSlot& slot = m_Slots[m_Current];
    mtl::Buffer* fresh = NewMetalBuffer(nullptr, (size_t)m_Size);
    if (slot.buffer != nullptr)
        slot.buffer->release();
    slot.buffer = fresh;
}

BufferMetalState* GetBufferMetalState(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    return buffer->IsIndexBuffer() ? &static_cast<IndexBufferMetal*>(buffer)->state
                                   : &static_cast<VertexBufferMetal*>(buffer)->state;
}
