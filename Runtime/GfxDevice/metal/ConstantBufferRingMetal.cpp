/*
 * Hands out constant memory block by block. BeginBlock steps past the last block, ReserveStage
 * lays out the next one stage by stage, and FinishReservation makes sure it fits; StageAddress
 * then gives the CPU a place to write and BindStage gives the encoder the same memory.
 * AdvanceBlock repeats a finished layout for another draw. NextBuffer stamps the slot it moves to
 * with the frame counter, and that stamp, set against the completed frame, decides whether the
 * slot may be written again and whether EndFrame counts it as free.
 */
#include "Runtime/GfxDevice/metal/ConstantBufferRingMetal.h"

#include "Kits/Metal/MetalDevice.h"
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/ShellMetal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

ConstantBufferRingMetal::ConstantBufferRingMetal()
{
    // Reset releases each pointer that is not null, so the array must hold nulls before its first
    // call.
    std::memset(m_Buffers, 0, sizeof(m_Buffers));
    Reset();
}

ConstantBufferRingMetal::~ConstantBufferRingMetal() { Reset(); }

void ConstantBufferRingMetal::Reset()
{
    for (mtl::Buffer*& buffer : m_Buffers)
    {
        if (buffer != nullptr)
            buffer->release();
        buffer = nullptr;
    }
    // The ring restarts with four empty slots and no mapped buffer: StageAddress gives null until
    // NextBuffer has made one.
    m_Count = 4;
    m_Current = 0;
    m_Mapped = nullptr;
    m_WriteOffset = 0;
    m_BlockSize = 0;
    std::memset(m_StageOffsets, 0, sizeof(m_StageOffsets));
    std::memset(m_StageSizes, 0, sizeof(m_StageSizes));
    std::memset(m_Stamps, 0, sizeof(m_Stamps));
    m_FramesSinceTrim = 0;
    m_SmallestFree = kMaxBuffers;
}

void ConstantBufferRingMetal::NextBuffer()
{
    uint32_t next = m_Count > 0 ? (m_Current + 1) % m_Count : 0;
    // With frame 11 completed, a slot stamped 12 may still be read by the GPU and is not written,
    // while one stamped 11 is reused as it is.
    if (m_Buffers[next] == nullptr || m_Stamps[next] > GetMetalCompletedFrame())
    {
        InsertBuffer((int)next);
        mtl::Buffer* buffer = NewMetalBuffer(nullptr, kBufferBytes);
        if (buffer != nullptr)
        {
            char label[32];
            std::snprintf(label, sizeof(label), "ConstBuffer_%i", (int)GetMetalFrameCounter());
            buffer->setLabel(label);
        }
        m_Buffers[next] = buffer;
    }
    m_Current = next;
    m_Stamps[next] = GetMetalFrameCounter();
    m_Mapped = m_Buffers[next] != nullptr ? static_cast<uint8_t*>(m_Buffers[next]->contents()) : nullptr;
    m_WriteOffset = 0;
}

void ConstantBufferRingMetal::InsertBuffer(int index)
{
    if (m_Count >= kMaxBuffers)
    {
        // Full: the slot's buffer is replaced in place.
        if (m_Buffers[index] != nullptr)
            m_Buffers[index]->release();
    }
    else
    {
        // Shifts from the end down so that no slot is overwritten before it has moved; stamps
        // travel with their buffers.
        for (int i = (int)m_Count; i > index; --i)
        {
            m_Buffers[i] = m_Buffers[i - 1];
            m_Stamps[i] = m_Stamps[i - 1];
        }
        m_Count += 1;
    }
    m_Buffers[index] = nullptr;
    m_Stamps[index] = 0;
}

void ConstantBufferRingMetal::RemoveBuffer(int index)
{
    if (index < 0 || index >= (int)m_Count)
        return;
    if (m_Buffers[index] != nullptr)
        m_Buffers[index]->release();
    for (int i = index; i + 1 < (int)m_Count; ++i)
    {
        m_Buffers[i] = m_Buffers[i + 1];
        m_Stamps[i] = m_Stamps[i + 1];
    }
    m_Buffers[m_Count - 1] = nullptr;
    m_Stamps[m_Count - 1] = 0;
    m_Count -= 1;
}

void ConstantBufferRingMetal::BeginBlock()
{
    // Steps over the previous block before its size is forgotten; FinishReservation checks later
    // whether the new block still fits here.
    m_WriteOffset += m_BlockSize;
    m_BlockSize = 0;
    std::memset(m_StageOffsets, 0, sizeof(m_StageOffsets));
    std::memset(m_StageSizes, 0, sizeof(m_StageSizes));
}

void ConstantBufferRingMetal::ReserveStage(int stage, int32_t size)
{
    if (stage < 0 || stage >= kStageCount || size < 0)
        return;
    m_StageOffsets[stage] = m_BlockSize;
    m_StageSizes[stage] = size;
    // Rounds the end up so that the next stage starts aligned: sizes 100 and then 300 get offsets
    // 0 and 256 and leave a block of 768 bytes.
    m_BlockSize = (m_BlockSize + size + kBlockAlignment - 1) / kBlockAlignment * kBlockAlignment;
}

void ConstantBufferRingMetal::FinishReservation()
{
    m_BlockSize = (m_BlockSize + kBlockAlignment - 1) / kBlockAlignment * kBlockAlignment;
    // A block is not split over two buffers: one that would pass the end moves whole to offset 0
    // of the next.
    if (m_WriteOffset + m_BlockSize > kBufferBytes)
        NextBuffer();
}

void ConstantBufferRingMetal::BindStage(int stage, mtl::RenderCommandEncoder* encoder) const
{
    if (encoder == nullptr)
        return;
    mtl::Buffer* buffer = m_Buffers[m_Current];
    if (stage == 1)
        encoder->setVertexBuffer(buffer, (size_t)(m_WriteOffset + m_StageOffsets[1]), 0);
    else
        encoder->setFragmentBuffer(buffer, (size_t)(m_WriteOffset + m_StageOffsets[2]), 0);
}

void ConstantBufferRingMetal::AdvanceBlock()
{
    if (m_BlockSize <= 0)
        return;
    const int32_t previous = m_WriteOffset;
    mtl::Buffer* previousBuffer = m_Buffers[m_Current];
    // NextBuffer may release a slot's buffer, so this reference keeps the source of the copy below
    // alive until the copy is done.
    if (previousBuffer != nullptr)
        previousBuffer->retain();
    m_WriteOffset += m_BlockSize;
    if (m_WriteOffset + m_BlockSize > kBufferBytes)
        NextBuffer();
    if (previousBuffer != nullptr && m_Mapped != nullptr)
        std::memmove(m_Mapped + m_WriteOffset, static_cast<uint8_t*>(previousBuffer->contents()) + previous,
                     (size_t)m_BlockSize);
    if (previousBuffer != nullptr)
        previousBuffer->release();
}

int ConstantBufferRingMetal::GetNonEmptyCount() const
{
    int count = 0;
    for (uint32_t i = 0; i < m_Count; ++i)
        count += m_Buffers[i] != nullptr ? 1 : 0;
    return count;
}

void ConstantBufferRingMetal::RecordFrameWrites() const
{
    const int32_t frame = GetMetalFrameCounter();
    for (uint32_t i = 0; i < m_Count; ++i)
        if (m_Buffers[i] != nullptr && m_Stamps[i] == frame)
            m_Buffers[i]->recordWrite(0, m_Buffers[i]->length());
}

void ConstantBufferRingMetal::EndFrame()
{
    uint32_t free = 0;
    for (uint32_t i = 0; i < m_Count; ++i)
        if (m_Buffers[i] != nullptr && m_Stamps[i] <= GetMetalCompletedFrame())
            ++free;
    m_SmallestFree = std::min(m_SmallestFree, free);
    m_FramesSinceTrim += 1;
    if (m_FramesSinceTrim < kTrimFrames)
        return;
    if (m_SmallestFree >= 2)
    {
        // A smallest free count of 8 drops (8 - 1) / 3 = 2 slots; a count of 2 still drops 1.
        const uint32_t removals = std::max((m_SmallestFree - 1) / 3, 1u);
        for (uint32_t r = 0; r < removals && m_Count > 1; ++r)
        {
            // When the current slot is the last, this wraps to 0, and the removal moves the
            // current buffer down by one, which m_Current must follow.
            const uint32_t index = (m_Current + 1) % m_Count;
            RemoveBuffer((int)index);
            if (index < m_Current)
                m_Current -= 1;
        }
        m_Mapped = m_Buffers[m_Current] != nullptr ? static_cast<uint8_t*>(m_Buffers[m_Current]->contents()) : nullptr;
    }
    m_FramesSinceTrim = 0;
    m_SmallestFree = kMaxBuffers;
}

void ConstantBufferRingMetal::ResetBlock()
{
    m_BlockSize = 0;
    std::memset(m_StageOffsets, 0, sizeof(m_StageOffsets));
    std::memset(m_StageSizes, 0, sizeof(m_StageSizes));
}

uint8_t* ConstantBufferRingMetal::StageAddress(int stage, int32_t offset, int32_t bytes) const
{
    if (m_Mapped == nullptr || stage < 0 || stage >= kStageCount || offset < 0 || bytes < 0)
        return nullptr;
    // The sums are 64-bit so that a large offset plus bytes cannot wrap and slip past the range
    // checks.
    const int64_t start = (int64_t)m_StageOffsets[stage] + offset;
    if (start + bytes > (int64_t)m_BlockSize || (int64_t)m_WriteOffset + start + bytes > kBufferBytes)
        return nullptr;
    return m_Mapped + m_WriteOffset + start;
}

int32_t ConstantBufferRingMetal::GetStageSize(int stage) const
{
    return stage >= 0 && stage < kStageCount ? m_StageSizes[stage] : 0;
}
