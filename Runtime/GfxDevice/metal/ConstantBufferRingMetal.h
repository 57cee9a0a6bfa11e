#pragma once

// ConstantBufferRingMetal: where the Metal device's shader constants live.
// Each draw gets its own 256-byte-aligned block inside one of up to 64
// shared 512 KiB buffers ("ConstBuffer_%i" with the frame number), bound at
// buffer index 0 of the vertex and fragment stages. The CPU fills the
// current buffer while the GPU reads older ones: moving on to a slot that is
// empty or still in use (stamped above the completed frame) inserts a new
// buffer there, and every 60th frame the ring drops slots when at least two
// stayed free all along. A block is copied to the next draw's place, so a
// draw starts from the previous draw's values.
//
// Device thread only.

#include <cstdint>

namespace mtl
{
class Buffer;
class RenderCommandEncoder;
}  // namespace mtl

class ConstantBufferRingMetal
{
public:
    enum
    {
        kBufferBytes = 0x80000,
        kBlockAlignment = 256,
        kMaxBuffers = 64,
        kTrimFrames = 60,
        kStageCount = 6,
    };

    ConstantBufferRingMetal();
    ~ConstantBufferRingMetal();
    ConstantBufferRingMetal(const ConstantBufferRingMetal&) = delete;
    ConstantBufferRingMetal& operator=(const ConstantBufferRingMetal&) = delete;

    void NextBuffer();
    void InsertBuffer(int index);
    void RemoveBuffer(int index);
    void BeginBlock();
    void ReserveStage(int stage, int32_t size);
    void FinishReservation();
    void BindStage(int stage, mtl::RenderCommandEncoder* encoder) const;
    void AdvanceBlock();
    void EndFrame();
    // Names this frame's constants to the device's upload record: every
    // buffer stamped with the frame, whole (Buffer::recordWrite), so two
    // runs compare every byte the CPU put there, read by a draw or not.
    void RecordFrameWrites() const;
    void Reset();
    // A new frame: block size and stage offsets 0 (BeginNextFrameMetal).
    void ResetBlock();

    // The current block's stage range (null without a mapped buffer, or
    // when [offset, offset + bytes) would leave the block).
    uint8_t* StageAddress(int stage, int32_t offset, int32_t bytes) const;
    int32_t GetStageSize(int stage) const;

    int32_t GetWriteOffset() const { return m_WriteOffset; }
    int32_t GetBlockSize() const { return m_BlockSize; }
    int32_t GetStageOffset(int stage) const { return m_StageOffsets[stage]; }
    int GetBufferCount() const { return (int)m_Count; }
    int GetCurrentIndex() const { return (int)m_Current; }
    mtl::Buffer* GetBuffer(int index) const { return m_Buffers[index]; }
    mtl::Buffer* GetCurrentBuffer() const { return m_Buffers[m_Current]; }
    int32_t GetStamp(int index) const { return m_Stamps[index]; }
    int GetNonEmptyCount() const;

private:
    int32_t m_WriteOffset;
    int32_t m_StageOffsets[kStageCount];
    int32_t m_StageSizes[kStageCount];
    int32_t m_BlockSize;
    mtl::Buffer* m_Buffers[kMaxBuffers];
    uint32_t m_Count;
    uint8_t* m_Mapped;
    uint32_t m_Current;
    int32_t m_Stamps[kMaxBuffers];
    uint32_t m_FramesSinceTrim;
    uint32_t m_SmallestFree;
};
