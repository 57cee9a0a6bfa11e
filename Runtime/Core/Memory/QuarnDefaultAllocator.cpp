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

inline void WriteWord(void* block, uint64_t word)
{
    std::memcpy(static_cast<unsigned char*>(block) - AllocationHeader::kHeaderSize, &word, sizeof(word));
}

// Blocks of up to kMaxCachedRequest bytes get the room of their whole cache
// bin (a multiple of 16) behind the user pointer, whatever their alignment;
// with a gap of at most 8 bytes such a block can later serve any request of
// its bin. Larger blocks get exactly their size.
inline size_t RoomFor(size_t size)
{
    return size - 1 < size_t(ThreadCachedHeap::kMaxCachedRequest) ? (size + 15) & ~size_t(15) : size;
}
}

QuarnDefaultAllocator::QuarnDefaultAllocator(const char* name)
    : ThreadCachedHeap(name, kBlockOverhead)
{
}

// Live blocks are not freed here: the manager may destroy its allocators at
// shut-down while static objects still hold blocks, which then simply stay valid.
QuarnDefaultAllocator::~QuarnDefaultAllocator() = default;

void* QuarnDefaultAllocator::AllocateFresh(Shard* shard, size_t size, size_t alignment, size_t roomSize)
{
    size_t systemSize = AllocationHeader::SystemSize(roomSize, alignment);
    if (systemSize == 0)
        return nullptr;
    void* system = LowLevelAllocator::Malloc(systemSize);
    if (!system)
        return nullptr;
    void* block = AllocationHeader::Write(system, size, alignment);
    if (!Record(shard, block))
    {
        LowLevelAllocator::Free(system);
        return nullptr;
    }
    CountAllocation(shard, size);
    PoisonPadding(system, systemSize, block, size);
    return block;
}

void* QuarnDefaultAllocator::Allocate(size_t size, size_t alignment)
{
    if (alignment == kBinGranularity)
    {
        if (void* cached = AllocateFromCache(size))
            return cached;
        // An empty bin takes spare blocks before the system is asked.
        if (kCacheEnabled && size - 1 < size_t(kMaxCachedRequest))
        {
            Shard* shard = ThisThreadShard();
            if (shard && RefillFromSpare(shard, RequestBin(size)))
            {
                if (void* cached = AllocateFromCache(size))
                    return cached;
            }
            return AllocateFresh(shard, size, alignment, RoomFor(size));
        }
    }
    return AllocateFresh(ThisThreadShard(), size, alignment, RoomFor(size));
}

void QuarnDefaultAllocator::Free(Shard* shard, void* p)
{
    size_t size = AllocationHeader::Size(p);
    size_t gap = AllocationHeader::Gap(p);
    void* system = static_cast<unsigned char*>(p) - gap - AllocationHeader::kHeaderSize;
    CountDeallocation(shard, size);
    // See RoomFor: a small block with a short gap has the room of its bin.
    if (kCacheEnabled && size - 1 < size_t(kMaxCachedRequest) && gap <= 8 && shard && ThreadMayCache())
    {
        WriteWord(p, kCachedMark);
        CachedBlock* cached = static_cast<CachedBlock*>(p);
        cached->system = system;
        KeepCached(shard, RequestBin(size), cached);
        return;
    }
    Unrecord(p);
    LowLevelAllocator::Free(system);
}

void QuarnDefaultAllocator::Deallocate(void* p)
{
    if (p)
        Free(ThisThreadShard(), p);
}

bool QuarnDefaultAllocator::TryDeallocate(void* p)
{
    if (!p)
        return false;
    Shard* shard = ThisThreadShard();
    bool recorded = shard ? m_Table.Contains(p, shard->leafHint) : m_Table.Contains(p);
    // A recorded block start is ours to read: its header tells live from cached.
    if (!recorded || AllocationHeader::Word(p) == kCachedMark)
        return false;
    Free(shard, p);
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
    size_t systemSize = AllocationHeader::SystemSize(RoomFor(size), std::max(alignment, oldGap + 1));
    if (systemSize == 0)
        return nullptr;

    Unrecord(p);
    void* system = LowLevelAllocator::Realloc(oldSystem, systemSize);
    if (!system)
    {
        Record(p); // the old block is untouched and stays ours
        return nullptr;
    }

    unsigned char* oldPosition = static_cast<unsigned char*>(system) + oldGap + AllocationHeader::kHeaderSize;
    size_t newGap = AllocationHeader::GapFor(system, alignment);
    if (newGap != oldGap)
        std::memmove(static_cast<unsigned char*>(system) + newGap + AllocationHeader::kHeaderSize, oldPosition, std::min(oldSize, size));
    void* block = AllocationHeader::Write(system, size, alignment);

    Shard* shard = ThisThreadShard();
    if (!Record(block))
    {
        // Without a table entry the block could never be freed through this
        // heap; give it back rather than hand out an orphan.
        CountDeallocation(shard, oldSize);
        LowLevelAllocator::Free(system);
        return nullptr;
    }
    CountResize(shard, static_cast<ptrdiff_t>(size) - static_cast<ptrdiff_t>(oldSize));
    PoisonPadding(system, systemSize, block, size);
    return block;
}

bool QuarnDefaultAllocator::Owns(const void* p) const
{
    // A recorded block start is ours to read: its header tells live from cached.
    return p && m_Table.Contains(p) && AllocationHeader::Word(p) != kCachedMark;
}

size_t QuarnDefaultAllocator::BlockSize(const void* p) const
{
    return AllocationHeader::Size(p);
}
