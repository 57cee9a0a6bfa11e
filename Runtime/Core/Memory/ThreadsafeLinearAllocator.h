// The job-temporary allocator (TempJobAlloc): lock-free bump allocation from
// a ring of equal blocks, any thread may allocate and free. A block is
// recycled only once every allocation in it is freed. Requests too large for
// a block, or made while every block is full, go to TempOverflow.
//
// Each allocation carries two header words: the requested size, then a tag
// holding the block index (or the overflow bit), the distance back to the
// start of the underlying range, the magic 0xD06F00D (0xDCDCDCD once freed)
// and the frame of allocation. Freeing a pointer whose tag lacks the magic
// (a double free, or memory from elsewhere) is logged and ignored.
#pragma once

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class ThreadsafeLinearAllocator final : public BaseAllocator
{
public:
    static constexpr uint32_t kMagic = 0xD06F00D;
    static constexpr uint32_t kFreedMagic = 0xDCDCDCD;
    // The tag keeps the block index in 8 bits.
    static constexpr int kMaxBlockCountLimit = 256;
    // The tag keeps the distance to the range start in 23 bits.
    static constexpr size_t kMaxAlignment = size_t(1) << 22;
    static constexpr int kFrameCount = 3;

    // blockCount is clamped to 1..256, blockSize to at least 1 KB and at most 1 GB.
    // Block 0 is obtained at once and made current.
    ThreadsafeLinearAllocator(size_t blockSize, int maxBlockCount, const char* name);
    ~ThreadsafeLinearAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* p, size_t size, size_t alignment) override;
    void Deallocate(void* p) override;
    bool Owns(const void* p) const override;
    size_t BlockSize(const void* p) const override;

    // Used bytes of the blocks that hold live allocations.
    size_t UsedBytes() const override;
    size_t ReservedBytes() const override;
    // Live allocations in the blocks plus those sent to TempOverflow.
    int LiveBlockCount() const override;
    // Advances the frame index; at shut-down reports every block that still
    // holds allocations.
    void Housekeeping(bool shuttingDown) override;

    int GetBlockCount() const { return m_BlockCount.load(std::memory_order_acquire); }
    int GetMaxBlockCount() const { return m_MaxBlockCount; }
    size_t GetBlockSize() const { return static_cast<size_t>(m_BlockSize); }
    // -1 while every block is full.
    int GetCurrentBlockIndex() const { return m_CurrentBlock.load(std::memory_order_acquire); }
    int GetOverflowAllocationCount() const { return m_OverflowAllocations.load(std::memory_order_relaxed); }
    int GetFrameIndex() const { return static_cast<int>(m_FrameIndex.load(std::memory_order_relaxed)); }
    int GetBlockLiveAllocations(int blockIndex) const;

private:
    struct Block;
    // The blocks handed out from TempOverflow. They start inside TempOverflow's
    // blocks, so only this record can tell that a pointer is one of them.
    struct OverflowSet;

    bool MakeAnotherBlockCurrent(int fullBlock);
    bool TryRecycle(int blockIndex);
    bool IsOverflowBlock(const void* p) const;
    void ReleaseBlockAllocation(int blockIndex);
    void LogInvalidPointer(const char* operation) const;

    void* m_BlockRecordStorage;
    Block* m_Blocks;
    OverflowSet* m_OverflowBlocks;
    std::atomic<int32_t> m_CurrentBlock;
    std::atomic<int32_t> m_BlockCount;
    std::atomic<int32_t> m_OverflowAllocations;
    int32_t m_BlockSize;
    int32_t m_MaxBlockCount;
    std::atomic<uint32_t> m_FrameIndex;
    mutable Mutex m_Mutex;
};
