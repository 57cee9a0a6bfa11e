// The allocator behind operator new and delete: plain C-library blocks
// (posix_memalign above 8-byte alignment), so that code handing memory to
// system libraries may free it with free().
//
// Ownership is answered from an address table of the blocks this allocator
// handed out. The C library itself cannot answer it: malloc_usable_size reads
// the chunk header below the pointer, which for a pointer from another heap is
// undefined behaviour, and the manager asks every allocator about foreign
// pointers when a block is freed under the wrong label.
//
// The table is read and written without a lock; statistics and small freed
// blocks are kept per thread (ThreadCachedHeap.h). A block waiting in a
// thread's cache stays recorded; its third word holds a mark derived from
// this heap's random cookie and the block's address, which tells it from a
// live block. The blocks waiting in one bin all have the same C-library
// size, so a block taken from the cache is counted without asking for it.
#pragma once

#include "Runtime/Core/Memory/ThreadCachedHeap.h"

#include <cstring>
#include <malloc.h>

class IphoneNewLabelAllocator : public ThreadCachedHeap
{
public:
    explicit IphoneNewLabelAllocator(const char* name);
    ~IphoneNewLabelAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* p, size_t size, size_t alignment) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Owns(const void* p) const override;
    // The C library's size of the block (at least the requested size).
    size_t BlockSize(const void* p) const override;

    // The common cases of Allocate (default alignment) and TryDeallocate,
    // for the memory manager to run inline. AllocateFromCache answers null
    // when the request must take the full path; TryDeallocateInline is
    // TryDeallocate.
    __attribute__((always_inline)) void* AllocateFromCache(size_t size)
    {
        Shard* shard = FindThisThreadShard();
        if (!kCacheEnabled || size - 1 >= size_t(kMaxCachedRequest) || !shard)
            return nullptr;
        size_t bin = RequestBin(size);
        CachedBlock* cached = TakeCached(shard, bin);
        if (!cached)
            return nullptr;
        reinterpret_cast<CachedNewBlock*>(cached)->mark = 0;
        return CountAllocationOf(shard, shard->binBlockSizes[bin], cached);
    }
    __attribute__((always_inline)) bool TryDeallocateInline(void* p)
    {
        if (!p)
            return false;
        Shard* shard = ThisThreadShard();
        if (!(shard ? m_Table.Contains(p, shard->leafHint) : m_Table.Contains(p)))
            return false;
        size_t blockSize = malloc_usable_size(p);
        if (IsCached(p, blockSize))
            return false;
        CountDeallocation(shard, blockSize);
        if (!KeepInCache(shard, p, blockSize))
            ReleaseToSystem(p);
        return true;
    }

private:
    // A block waiting in a thread's cache.
    struct CachedNewBlock
    {
        void* next;
        void* system;
        uint64_t mark;
    };

    bool IsCached(const void* p, size_t blockSize) const
    {
        if (blockSize < sizeof(CachedNewBlock))
            return false;
        uint64_t mark;
        std::memcpy(&mark, static_cast<const unsigned char*>(p) + offsetof(CachedNewBlock, mark), sizeof(mark));
        return mark == (m_CachedCookie ^ reinterpret_cast<uintptr_t>(p));
    }
    // Keeps a freed (and counted out) block in the calling thread's cache
    // when it may wait there; false when it may not. Every block of a bin
    // has one size, so that taking one counts it exactly; an empty bin takes
    // the size of the next block it keeps (the top bin keeps blocks of any
    // larger room, and a size it kept once must not shut out the bin's own
    // blocks for good).
    __attribute__((always_inline)) bool KeepInCache(Shard* shard, void* p, size_t blockSize)
    {
        if (!kCacheEnabled || !shard || !ThreadMayCache() || blockSize < sizeof(CachedNewBlock) ||
            (reinterpret_cast<uintptr_t>(p) & (kBinGranularity - 1)) != 0)
            return false;
        const int bin = RoomBin(blockSize);
        if (bin < 0 || (shard->binBlockSizes[bin] != blockSize && shard->binCounts[bin] != 0))
            return false;
        shard->binBlockSizes[bin] = blockSize;
        CachedNewBlock* cached = static_cast<CachedNewBlock*>(p);
        cached->system = p;
        cached->mark = m_CachedCookie ^ reinterpret_cast<uintptr_t>(p);
        KeepCached(shard, static_cast<size_t>(bin), reinterpret_cast<CachedBlock*>(cached));
        return true;
    }
    // Gives a block that was counted out back to the C library.
    void ReleaseToSystem(void* p);
    // Counts the block out and keeps it in the calling thread's cache, or
    // gives it back to the C library.
    void Release(void* p, size_t blockSize);

    uint64_t m_CachedCookie;
};
