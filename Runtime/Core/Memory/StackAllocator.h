// A last-in, first-out allocator over one preallocated block, used by a single
// thread. Every engine thread owns one for TempAlloc (reached through the
// per-thread allocator in TLSAllocator.h); other code may build its own for a
// burst of short-lived work.
//
// Blocks may be freed in any order: a block freed below the top keeps its
// space until every block above it is gone, then the top drops past all freed
// blocks at once. A request that does not fit goes to the allocator of the
// overflow label, and the next Housekeeping with nothing live rebuilds the
// stack large enough for the overflow seen meanwhile.
//
// Not thread-safe: only the owning thread may call it. Its statistics may be
// read from any thread.
#pragma once

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

#include <cstddef>
#include <cstdint>

class StackAllocator final : public BaseAllocator
{
public:
    // Largest request the stack itself serves; bigger ones always overflow
    // (the block header keeps the size in 31 bits).
    static constexpr size_t kMaxStackBlockSize = 0x7FFFFFFF;
    // Every block carries this much header (or its alignment, when larger).
    static constexpr size_t kHeaderSize = 16;

    // The block of blockSize bytes comes from LowLevelAllocator; 0 makes a
    // stack that overflows every request until Housekeeping grows it. The
    // overflow label must name a regular or job-temporary label; TempAlloc
    // would route back into the stacks and is replaced by TempOverflow.
    StackAllocator(size_t blockSize, MemoryLabel overflowLabel, const char* name);
    ~StackAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* p, size_t size, size_t alignment) override;
    // Logs "Invalid memory pointer was detected in StackAllocator::Deallocate!"
    // for a pointer that is neither a live stack block nor an overflow block.
    void Deallocate(void* p) override;
    // False only for a pointer outside the stack that the overflow allocator
    // does not own either, so that the caller can look for the real owner.
    bool TryDeallocate(void* p) override;
    bool Owns(const void* p) const override;
    size_t BlockSize(const void* p) const override;
    void Housekeeping(bool shuttingDown) override;

    size_t GetStackSize() const { return m_BlockSize; }
    MemoryLabel GetOverflowLabel() const { return m_OverflowLabel; }
    // Bytes currently held by (and at most taken from) the overflow allocator
    // since the stack was last rebuilt.
    uint64_t GetOverflowBytes() const { return m_OverflowBytes; }
    uint64_t GetPeakOverflowBytes() const { return m_PeakOverflowBytes; }
    bool IsInStack(const void* p) const;

    // The size Housekeeping rebuilds a stack to: from 1, doubling while at
    // most 1 MB and growing by 1 MB after that, until it reaches
    // overflowPeak + oldSize.
    static size_t GrownStackSize(size_t oldSize, uint64_t overflowPeak);

private:
    struct Header;
    static Header* HeaderOf(const void* p);
    static size_t StoredSize(const void* p);

    BaseAllocator* OverflowAllocator() const;
    void* AllocateOverflow(size_t size, size_t alignment);
    bool DeallocateOverflow(void* p);
    void ReleaseTop();
    bool IsLiveBlockBelowTop(const char* p) const;
    void LogInvalidPointer(const char* operation) const;

    // Statistics change only on the owning thread, so plain load-and-store
    // keeps them readable elsewhere without a locked add.
    void OwnerAdd(std::atomic<uint64_t>& field, int64_t delta);
    void CountAllocation(size_t size);
    void CountDeallocation(size_t size);

    char* m_Block;
    uint64_t m_BlockSize;
    MemoryLabel m_OverflowLabel;
    char* m_Top;
    uint64_t m_OverflowBytes;
    uint64_t m_PeakOverflowBytes;
};
