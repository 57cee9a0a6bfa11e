/*
 * Keeps the counters that concrete allocators report through. An allocator calls the protected
 * methods, one writer at a time, whenever a block or its own tables change, while the getters may
 * be read from other threads. Each counter is whole by itself, but a reader may see used bytes
 * already raised and reserved bytes not yet.
 */
#include "Runtime/Core/Memory/BaseAllocator.h"

// Relaxed order is enough: fetch_add alone keeps identifiers distinct when allocators are
// constructed on several threads.
static std::atomic<int32_t> s_NextAllocatorIdentifier{1};

BaseAllocator::BaseAllocator(const char* name)
    : m_Name(name)
    , m_AllocatorIdentifier(s_NextAllocatorIdentifier.fetch_add(1, std::memory_order_relaxed))
{
}

BaseAllocator::~BaseAllocator() = default;

bool BaseAllocator::TryDeallocate(void* p)
{
    if (!Owns(p))
        return false;
    Deallocate(p);
    return true;
}

// Updates come from one writer at a time (the allocator's lock, or the single
// thread that owns the allocator), so plain loads and stores suffice; the
// fields are atomic only so that readers on other threads see whole values.
namespace
{
    inline void Add(std::atomic<uint64_t>& field, uint64_t delta)
    {
        // Unsigned wrap-around lets this subtract too: adding uint64_t(0) - 48 to 100 leaves 52.
        field.store(field.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
    }
}

void BaseAllocator::UpdatePeak(uint64_t used)
{
    if (used > m_PeakUsedBytes.load(std::memory_order_relaxed))
        m_PeakUsedBytes.store(used, std::memory_order_relaxed);
}

void BaseAllocator::RegisterAllocation(size_t usedBytes, size_t overheadBytes)
{
    m_LiveBlockCount.store(m_LiveBlockCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    Add(m_UsedBytes, usedBytes);
    Add(m_BookkeepingBytes, overheadBytes);
    Add(m_ReservedBytes, usedBytes + overheadBytes);
    // Read after the add, so that the peak includes this block; deallocation leaves the peak
    // alone.
    UpdatePeak(m_UsedBytes.load(std::memory_order_relaxed));
}

void BaseAllocator::RegisterDeallocation(size_t usedBytes, size_t overheadBytes)
{
    m_LiveBlockCount.store(m_LiveBlockCount.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
    Add(m_UsedBytes, uint64_t(0) - usedBytes);
    Add(m_BookkeepingBytes, uint64_t(0) - overheadBytes);
    Add(m_ReservedBytes, uint64_t(0) - (usedBytes + overheadBytes));
}

void BaseAllocator::AddLiveBlocks(int count)
{
    m_LiveBlockCount.store(m_LiveBlockCount.load(std::memory_order_relaxed) + count, std::memory_order_relaxed);
}

void BaseAllocator::AddBookkeeping(ptrdiff_t bytes)
{
    // A negative count converts to its value modulo 2^64, so the addition shrinks the field.
    if (bytes)
        Add(m_BookkeepingBytes, static_cast<uint64_t>(bytes));
}

void BaseAllocator::AddReserved(ptrdiff_t bytes)
{
    if (bytes)
        Add(m_ReservedBytes, static_cast<uint64_t>(bytes));
}

void BaseAllocator::AddUsed(ptrdiff_t bytes)
{
    Add(m_UsedBytes, static_cast<uint64_t>(bytes));
    if (bytes > 0)
        UpdatePeak(m_UsedBytes.load(std::memory_order_relaxed));
}
