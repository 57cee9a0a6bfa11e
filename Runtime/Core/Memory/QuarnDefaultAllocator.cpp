#include "Runtime/Core/Memory/QuarnDefaultAllocator.h"

#include "Runtime/Core/Memory/AllocationHeader.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Memory/MemoryPoisoning.h"

#include <algorithm>
#include <cstring>

namespace
{
// The alignment gap in front of the header (its fill, not the gap length the
// header reads) and the unused tail behind the block are no one's memory.
void PoisonPadding(void* system, size_t systemSize, void* block, size_t size)
{
    if (!kMemoryPoisoningEnabled)
        return;
    unsigned char* start = static_cast<unsigned char*>(system);
    unsigned char* user = static_cast<unsigned char*>(block);
    const size_t gap = static_cast<size_t>(user - start) - AllocationHeader::kHeaderSize;
    if (gap != 0)
        PoisonMemory(start, gap - sizeof(int32_t));
    PoisonMemory(user + size, systemSize - gap - AllocationHeader::kHeaderSize - size);
}
}

QuarnDefaultAllocator::QuarnDefaultAllocator(const char* name)
    : BaseAllocator(name)
{
}

// Live blocks are not freed here: the manager may destroy its allocators at
// shut-down while static objects still hold blocks, which then simply stay valid.
QuarnDefaultAllocator::~QuarnDefaultAllocator() = default;

bool QuarnDefaultAllocator::Record(const void* block)
{
    size_t before = m_Table.TableBytes();
    bool ok = m_Table.Insert(block);
    AddBookkeeping(static_cast<ptrdiff_t>(m_Table.TableBytes() - before));
    return ok;
}

void QuarnDefaultAllocator::Unrecord(const void* block)
{
    size_t before = m_Table.TableBytes();
    m_Table.Remove(block);
    AddBookkeeping(static_cast<ptrdiff_t>(m_Table.TableBytes()) - static_cast<ptrdiff_t>(before));
}

void* QuarnDefaultAllocator::Allocate(size_t size, size_t alignment)
{
    size_t systemSize = AllocationHeader::SystemSize(size, alignment);
    if (systemSize == 0)
        return nullptr;
    void* system = LowLevelAllocator::Malloc(systemSize);
    if (!system)
        return nullptr;
    void* block = AllocationHeader::Write(system, size, alignment);

    MutexLock lock(m_Mutex);
    if (!Record(block))
    {
        LowLevelAllocator::Free(system);
        return nullptr;
    }
    RegisterAllocation(size, kBlockOverhead);
    PoisonPadding(system, systemSize, block, size);
    return block;
}

void QuarnDefaultAllocator::Deallocate(void* p)
{
    if (!p)
        return;
    size_t size = AllocationHeader::Size(p);
    void* system = AllocationHeader::SystemBlock(p);
    {
        MutexLock lock(m_Mutex);
        RegisterDeallocation(size, kBlockOverhead);
        Unrecord(p);
    }
    LowLevelAllocator::Free(system);
}

bool QuarnDefaultAllocator::TryDeallocate(void* p)
{
    if (!p)
        return false;
    {
        MutexLock lock(m_Mutex);
        if (!m_Table.Contains(p))
            return false;
        RegisterDeallocation(AllocationHeader::Size(p), kBlockOverhead);
        Unrecord(p);
    }
    LowLevelAllocator::Free(AllocationHeader::SystemBlock(p));
    return true;
}

void* QuarnDefaultAllocator::Reallocate(void* p, size_t size, size_t alignment)
{
    if (!p)
        return Allocate(size, alignment);

    size_t oldSize = AllocationHeader::Size(p);
    size_t oldGap = AllocationHeader::Gap(p);
    void* oldSystem = AllocationHeader::SystemBlock(p);
    // Keep room for the old gap so that realloc carries the whole old block even
    // when the alignment shrinks.
    size_t systemSize = AllocationHeader::SystemSize(size, std::max(alignment, oldGap + 1));
    if (systemSize == 0)
        return nullptr;

    {
        MutexLock lock(m_Mutex);
        Unrecord(p);
    }
    void* system = LowLevelAllocator::Realloc(oldSystem, systemSize);
    if (!system)
    {
        MutexLock lock(m_Mutex);
        Record(p); // the old block is untouched and stays ours
        return nullptr;
    }

    unsigned char* oldPosition = static_cast<unsigned char*>(system) + oldGap + AllocationHeader::kHeaderSize;
    size_t newGap = AllocationHeader::GapFor(system, alignment);
    if (newGap != oldGap)
        std::memmove(static_cast<unsigned char*>(system) + newGap + AllocationHeader::kHeaderSize, oldPosition, std::min(oldSize, size));
    void* block = AllocationHeader::Write(system, size, alignment);

    MutexLock lock(m_Mutex);
    if (!Record(block))
    {
        // Without a table entry the block could never be freed through this
        // heap; give it back rather than hand out an orphan.
        RegisterDeallocation(oldSize, kBlockOverhead);
        LowLevelAllocator::Free(system);
        return nullptr;
    }
    AddUsed(static_cast<ptrdiff_t>(size) - static_cast<ptrdiff_t>(oldSize));
    AddReserved(static_cast<ptrdiff_t>(size) - static_cast<ptrdiff_t>(oldSize));
    PoisonPadding(system, systemSize, block, size);
    return block;
}

bool QuarnDefaultAllocator::Owns(const void* p) const
{
    if (!p)
        return false;
    MutexLock lock(m_Mutex);
    return m_Table.Contains(p);
}

size_t QuarnDefaultAllocator::BlockSize(const void* p) const
{
    return AllocationHeader::Size(p);
}
