// The default heap behind most memory labels: blocks come from the C library
// with a header word below each (see AllocationHeader.h), and the start of
// every live block is recorded in an address table so that ownership queries
// never read memory the heap does not own. The table is read and written
// without a lock; statistics and small freed blocks are kept per thread
// (ThreadCachedHeap.h). A block waiting in a thread's cache carries the header
// word kCachedMark and is not owned.
#pragma once

#include "Runtime/Core/Memory/AllocationHeader.h"
#include "Runtime/Core/Memory/ThreadCachedHeap.h"

#include <cstring>

class QuarnDefaultAllocator : public ThreadCachedHeap
{
public:
    explicit QuarnDefaultAllocator(const char* name);
    ~QuarnDefaultAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* p, size_t size, size_t alignment) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Owns(const void* p) const override;
    size_t BlockSize(const void* p) const override;

    // Statistics overhead charged per block.
    static constexpr size_t kBlockOverhead = 23;
    static constexpr uint64_t kCachedMark = ~uint64_t(0);

    // The common cases of Allocate (default alignment) and TryDeallocate,
    // for the memory manager to run inline: a small block from or into the
    // calling thread's cache. Null or false means the request must take the
    // full path; nothing has changed then.
    __attribute__((always_inline)) void* AllocateFromCache(size_t size)
    {
        Shard* shard = FindThisThreadShard();
        if (!kCacheEnabled || size - 1 >= size_t(kMaxCachedRequest) || !shard)
            return nullptr;
        CachedBlock* cached = TakeCached(shard, RequestBin(size));
        if (!cached)
            return nullptr;
        bool gap = static_cast<void*>(reinterpret_cast<unsigned char*>(cached) - AllocationHeader::kHeaderSize) != cached->system;
        uint64_t word = (static_cast<uint64_t>(size) << 1) | (gap ? 1u : 0u);
        std::memcpy(reinterpret_cast<unsigned char*>(cached) - AllocationHeader::kHeaderSize, &word, sizeof(word));
        return CountAllocationOf(shard, size, cached);
    }
    __attribute__((always_inline)) bool FreeToCache(void* p)
    {
        Shard* shard = FindThisThreadShard();
        if (!kCacheEnabled || !shard || !ThreadMayCache() || !m_Table.Contains(p, shard->leafHint))
            return false;
        uint64_t word = AllocationHeader::Word(p);
        size_t size = static_cast<size_t>(word >> 1);
        // A cached block reads as a huge size and is left to the full path.
        if (size - 1 >= size_t(kMaxCachedRequest))
            return false;
        size_t gap = (word & 1) ? AllocationHeader::Gap(p) : 0;
        if (gap > 8)
            return false;
        CountDeallocation(shard, size);
        word = kCachedMark;
        std::memcpy(static_cast<unsigned char*>(p) - AllocationHeader::kHeaderSize, &word, sizeof(word));
        CachedBlock* cached = static_cast<CachedBlock*>(p);
        cached->system = static_cast<unsigned char*>(p) - gap - AllocationHeader::kHeaderSize;
        KeepCached(shard, RequestBin(size), cached);
        return true;
    }

    // The same two cases where they need no call at all (so the callers'
    // entry points stay leaf functions): they also decline, changing
    // nothing, when the block's table leaf is not the remembered one, when
    // the bin is empty or full, or when the counts would reach the heap's
    // peak or watch levels. The full forms above then serve the request.
    __attribute__((always_inline)) void* AllocateFromCacheLeaf(size_t size)
    {
        Shard* shard = FindThisThreadShard();
        if (!kCacheEnabled || size - 1 >= size_t(kMaxCachedRequest) || !shard)
            return nullptr;
        const size_t bin = RequestBin(size);
        CachedBlock* cached = shard->bins[bin];
        if (!cached)
            return nullptr;
        const int64_t total = shard->used.load(std::memory_order_relaxed) + static_cast<int64_t>(size);
        if (__builtin_expect(total > shard->peakLevel.load(std::memory_order_relaxed), 0))
            return nullptr;
        shard->bins[bin] = cached->next;
        --shard->binCounts[bin];
        bool gap = static_cast<void*>(reinterpret_cast<unsigned char*>(cached) - AllocationHeader::kHeaderSize) != cached->system;
        uint64_t word = (static_cast<uint64_t>(size) << 1) | (gap ? 1u : 0u);
        std::memcpy(reinterpret_cast<unsigned char*>(cached) - AllocationHeader::kHeaderSize, &word, sizeof(word));
        shard->live.store(shard->live.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        shard->used.store(total, std::memory_order_relaxed);
        return cached;
    }
    __attribute__((always_inline)) bool FreeToCacheLeaf(void* p)
    {
        Shard* shard = FindThisThreadShard();
        if (!kCacheEnabled || !shard || !ThreadMayCache() || !m_Table.ContainsByHint(p, shard->leafHint))
            return false;
        uint64_t word = AllocationHeader::Word(p);
        size_t size = static_cast<size_t>(word >> 1);
        if (size - 1 >= size_t(kMaxCachedRequest))
            return false;
        size_t gap = (word & 1) ? AllocationHeader::Gap(p) : 0;
        if (gap > 8)
            return false;
        const size_t bin = RequestBin(size);
        if (shard->binCounts[bin] >= kMaxCachedPerBin)
            return false;
        const int64_t total = shard->used.load(std::memory_order_relaxed) - static_cast<int64_t>(size);
        if (__builtin_expect(total < shard->freeLevel.load(std::memory_order_relaxed), 0))
            return false;
        shard->live.store(shard->live.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
        shard->used.store(total, std::memory_order_relaxed);
        word = kCachedMark;
        std::memcpy(static_cast<unsigned char*>(p) - AllocationHeader::kHeaderSize, &word, sizeof(word));
        CachedBlock* cached = static_cast<CachedBlock*>(p);
        cached->system = static_cast<unsigned char*>(p) - gap - AllocationHeader::kHeaderSize;
        cached->next = shard->bins[bin];
        shard->bins[bin] = cached;
        ++shard->binCounts[bin];
        return true;
    }

private:
    void Free(Shard* shard, void* p);
    void* AllocateFresh(Shard* shard, size_t size, size_t alignment, size_t roomSize);
};
