#include "Runtime/Core/Memory/StackAllocator.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/MemoryPoisoning.h"

#include <algorithm>
#include <cstring>

// Lies directly below every stack block. The padding word stays zero so that
// the header can never pass for another allocator's tag when a block is
// freed under the wrong label.
struct StackAllocator::Header
{
    char* previousTop;
    uint32_t sizeAndFreed; // size << 1, bit 0 set once freed
    uint32_t padding;
};
static_assert(sizeof(void*) + 2 * sizeof(uint32_t) == StackAllocator::kHeaderSize, "stack header layout");

namespace
{
    constexpr uint32_t kFreedBit = 1;
    constexpr size_t kGrowthStep = 1024 * 1024;

    inline size_t OverflowAlignment(size_t alignment)
    {
        return ((alignment - 1) | 15) + 1;
    }
}

StackAllocator::StackAllocator(size_t blockSize, MemoryLabel overflowLabel, const char* name)
    : BaseAllocator(name)
    , m_Block(nullptr)
    , m_BlockSize(0)
    , m_OverflowLabel(overflowLabel)
    , m_Top(nullptr)
    , m_OverflowBytes(0)
    , m_PeakOverflowBytes(0)
{
    if (overflowLabel == kMemTempAlloc || overflowLabel == kMemTempLabels || overflowLabel == kMemRegularLabels || overflowLabel < 0)
    {
        LogFormat(kLogModeError, 0, "StackAllocator %s: memory label %d cannot take its overflow; TempOverflow is used instead.", name ? name : "", static_cast<int>(overflowLabel));
        m_OverflowLabel = kMemTempOverflow;
    }
    if (blockSize > 0)
    {
        m_Block = static_cast<char*>(LowLevelAllocator::Malloc(blockSize));
        if (m_Block)
            m_BlockSize = blockSize;
        // Only what is handed out is addressable.
        PoisonMemory(m_Block, m_BlockSize);
    }
    AddReserved(static_cast<ptrdiff_t>(m_BlockSize));
}

StackAllocator::~StackAllocator()
{
    LowLevelAllocator::Free(m_Block);
}

StackAllocator::Header* StackAllocator::HeaderOf(const void* p)
{
    return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(p)) - kHeaderSize);
}

size_t StackAllocator::StoredSize(const void* p)
{
    return HeaderOf(p)->sizeAndFreed >> 1;
}

bool StackAllocator::IsInStack(const void* p) const
{
    const char* c = static_cast<const char*>(p);
    return m_Block != nullptr && c >= m_Block && c < m_Block + m_BlockSize;
}

BaseAllocator* StackAllocator::OverflowAllocator() const
{
    return GetMemoryManager().AllocatorForLabel(m_OverflowLabel);
}

void StackAllocator::OwnerAdd(std::atomic<uint64_t>& field, int64_t delta)
{
    field.store(field.load(std::memory_order_relaxed) + static_cast<uint64_t>(delta), std::memory_order_relaxed);
}

void StackAllocator::CountAllocation(size_t size)
{
    OwnerAdd(m_UsedBytes, static_cast<int64_t>(size));
    OwnerAdd(m_BookkeepingBytes, kHeaderSize);
    m_LiveBlockCount.store(m_LiveBlockCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    uint64_t used = m_UsedBytes.load(std::memory_order_relaxed);
    if (used > m_PeakUsedBytes.load(std::memory_order_relaxed))
        m_PeakUsedBytes.store(used, std::memory_order_relaxed);
}

void StackAllocator::CountDeallocation(size_t size)
{
    OwnerAdd(m_UsedBytes, -static_cast<int64_t>(size));
    OwnerAdd(m_BookkeepingBytes, -static_cast<int64_t>(kHeaderSize));
    m_LiveBlockCount.store(m_LiveBlockCount.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
}

void* StackAllocator::Allocate(size_t size, size_t alignment)
{
    if (alignment < kHeaderSize)
        alignment = kHeaderSize; // keeps the header's pointer aligned
    const uintptr_t mask = alignment - 1;
    char* const end = m_Block + m_BlockSize;
    char* freePosition = m_Top ? m_Top + StoredSize(m_Top) : m_Block;
    char* candidate = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(freePosition) + mask) & ~mask);
    const size_t headerSpace = (mask + kHeaderSize) & ~mask;

    if (size <= kMaxStackBlockSize && candidate < end && m_Block != nullptr)
    {
        const size_t needed = (size + headerSpace + mask) & ~mask;
        if (static_cast<size_t>(end - candidate) >= needed)
        {
            char* block = candidate + headerSpace;
            UnpoisonMemory(block - kHeaderSize, kHeaderSize + size);
            Header* header = HeaderOf(block);
            header->previousTop = m_Top;
            header->sizeAndFreed = static_cast<uint32_t>(size) << 1;
            header->padding = 0;
            m_Top = block;
            CountAllocation(size);
            return block;
        }
    }
    return AllocateOverflow(size, alignment);
}

void* StackAllocator::AllocateOverflow(size_t size, size_t alignment)
{
    BaseAllocator* overflow = OverflowAllocator();
    if (!overflow)
        return nullptr;
    void* p = overflow->Allocate(size, OverflowAlignment(alignment));
    if (!p)
        return nullptr;
    m_OverflowBytes += overflow->BlockSize(p);
    m_PeakOverflowBytes = std::max(m_PeakOverflowBytes, m_OverflowBytes);
    return p;
}

bool StackAllocator::DeallocateOverflow(void* p)
{
    BaseAllocator* overflow = OverflowAllocator();
    if (!overflow || !overflow->Owns(p))
        return false;
    size_t size = overflow->BlockSize(p);
    overflow->Deallocate(p);
    // A block of the overflow label freed under TempAlloc was never counted;
    // never let the count wrap, or the stack would stop growing for good.
    m_OverflowBytes = size > m_OverflowBytes ? 0 : m_OverflowBytes - size;
    return true;
}

bool StackAllocator::IsLiveBlockBelowTop(const char* p) const
{
    // A pointer that was never handed out may have freed or unused memory
    // where a header would be: such memory holds no header.
    return m_Top != nullptr && p < m_Top && p >= m_Block + kHeaderSize && !IsMemoryPoisoned(p - kHeaderSize, kHeaderSize) &&
           (HeaderOf(p)->sizeAndFreed & kFreedBit) == 0;
}

void StackAllocator::ReleaseTop()
{
    Header* header = HeaderOf(m_Top);
    CountDeallocation(header->sizeAndFreed >> 1);
    PoisonMemory(m_Top, header->sizeAndFreed >> 1);
    header->sizeAndFreed |= kFreedBit;
    char* top = m_Top;
    while (top && (HeaderOf(top)->sizeAndFreed & kFreedBit))
        top = HeaderOf(top)->previousTop;
    m_Top = top;
}

void StackAllocator::LogInvalidPointer(const char* operation) const
{
    LogFormat(kLogModeError, 0, "Invalid memory pointer was detected in StackAllocator::%s!", operation);
}

bool StackAllocator::TryDeallocate(void* p)
{
    if (!p)
        return true;
    char* c = static_cast<char*>(p);
    if (c == m_Top)
    {
        ReleaseTop();
        return true;
    }
    if (IsInStack(c))
    {
        // Already freed, reclaimed, or never handed out: leave the stack as it is.
        if (!IsLiveBlockBelowTop(c))
        {
            LogInvalidPointer("Deallocate");
            return true;
        }
        Header* header = HeaderOf(c);
        CountDeallocation(header->sizeAndFreed >> 1);
        PoisonMemory(c, header->sizeAndFreed >> 1);
        header->sizeAndFreed |= kFreedBit;
        return true;
    }
    return DeallocateOverflow(p);
}

void StackAllocator::Deallocate(void* p)
{
    if (!TryDeallocate(p))
        LogInvalidPointer("Deallocate");
}

void* StackAllocator::Reallocate(void* p, size_t size, size_t alignment)
{
    if (!p)
        return Allocate(size, alignment);
    if (alignment < kHeaderSize)
        alignment = kHeaderSize;
    char* c = static_cast<char*>(p);

    if (!IsInStack(c))
    {
        BaseAllocator* overflow = OverflowAllocator();
        if (!overflow || !overflow->Owns(p))
            return nullptr; // not ours: the caller finds the owner
        size_t oldSize = overflow->BlockSize(p);
        void* q = overflow->Reallocate(p, size, OverflowAlignment(alignment));
        if (!q)
            return nullptr;
        m_OverflowBytes = oldSize > m_OverflowBytes ? 0 : m_OverflowBytes - oldSize;
        m_OverflowBytes += overflow->BlockSize(q);
        m_PeakOverflowBytes = std::max(m_PeakOverflowBytes, m_OverflowBytes);
        return q;
    }

    const bool isTop = c == m_Top;
    if (!isTop && !IsLiveBlockBelowTop(c))
    {
        LogInvalidPointer("Reallocate");
        return nullptr;
    }

    Header* header = HeaderOf(c);
    const size_t oldSize = header->sizeAndFreed >> 1;
    const bool aligned = (reinterpret_cast<uintptr_t>(c) & (alignment - 1)) == 0;
    if (aligned && size <= kMaxStackBlockSize)
    {
        bool fits = isTop ? size <= static_cast<size_t>(m_Block + m_BlockSize - c) : size <= oldSize;
        if (fits)
        {
            UnpoisonMemory(c, size);
            if (size < oldSize)
                PoisonMemory(c + size, oldSize - size);
            header->sizeAndFreed = (static_cast<uint32_t>(size) << 1) | (header->sizeAndFreed & kFreedBit);
            OwnerAdd(m_UsedBytes, static_cast<int64_t>(size) - static_cast<int64_t>(oldSize));
            uint64_t used = m_UsedBytes.load(std::memory_order_relaxed);
            if (used > m_PeakUsedBytes.load(std::memory_order_relaxed))
                m_PeakUsedBytes.store(used, std::memory_order_relaxed);
            return p;
        }
    }

    void* q = Allocate(size, alignment);
    if (!q)
        return nullptr;
    std::memcpy(q, p, std::min(oldSize, size));
    TryDeallocate(p);
    return q;
}

bool StackAllocator::Owns(const void* p) const
{
    if (p != nullptr && p == m_Top)
        return true;
    if (m_LiveBlockCount.load(std::memory_order_relaxed) > 0 && IsInStack(p))
        return true;
    BaseAllocator* overflow = OverflowAllocator();
    return overflow != nullptr && overflow->Owns(p);
}

size_t StackAllocator::BlockSize(const void* p) const
{
    if (IsInStack(p))
        return StoredSize(p);
    BaseAllocator* overflow = OverflowAllocator();
    return overflow ? overflow->BlockSize(p) : 0;
}

size_t StackAllocator::GrownStackSize(size_t oldSize, uint64_t overflowPeak)
{
    const uint64_t target = overflowPeak + oldSize;
    uint64_t size = 1;
    while (size < target)
        size = size <= kGrowthStep ? size * 2 : size + kGrowthStep;
    return static_cast<size_t>(size);
}

void StackAllocator::Housekeeping(bool shuttingDown)
{
    // At shut-down the stack is about to go; a larger one would only be freed again.
    if (shuttingDown)
        return;
    if (m_LiveBlockCount.load(std::memory_order_relaxed) != 0 || m_OverflowBytes != 0 || m_PeakOverflowBytes == 0)
        return;

    const size_t newSize = GrownStackSize(m_BlockSize, m_PeakOverflowBytes);
    char* newBlock = static_cast<char*>(LowLevelAllocator::Malloc(newSize));
    if (!newBlock)
        return; // keep the old stack; overflow goes on serving the excess
    LowLevelAllocator::Free(m_Block);
    AddReserved(static_cast<ptrdiff_t>(newSize) - static_cast<ptrdiff_t>(m_BlockSize));
    m_Block = newBlock;
    m_BlockSize = newSize;
    m_Top = nullptr;
    m_OverflowBytes = 0;
    m_PeakOverflowBytes = 0;
}
