// The common part of the heaps that hand out C-library blocks recorded in an
// address table (the default heap and the operator new heap): per-thread
// statistics and per-thread caches of freed small blocks, so that the common
// allocate/free path takes no lock and writes no memory another thread writes.
//
// Statistics: each thread that uses the heap keeps its own counters (a
// "shard"); the heap's figures are the counters folded in from threads that
// left plus every live shard, summed under the heap's lock when read, so they
// are exact whenever no allocation is in flight. The peak is checked against
// the sum whenever a thread's own used bytes pass the level at which the heap
// would reach its recorded peak again; with one thread allocating at a time
// it is exact. While one thread's growth keeps setting the peak, the check
// adds that thread's used bytes to the sum of the others' taken at the check
// that set the peak instead of summing every shard again. That check marks
// every other shard watched (its levels set so that its next allocation and
// its next free take the slow path); a watched shard's next change drops the
// kept sum, and the next check sums every shard.
//
// Caches: a freed block of at most 256 bytes of room (alignment 16) stays
// recorded in the address table and waits in the freeing thread's cache, in
// the bin of its room (16-byte steps), for the next request that fits. A bin
// holds at most 64 blocks; a full bin gives half of them back to the system.
// A thread's cache is given back when the thread detaches (engine threads),
// when it ends, or when the heap is destroyed (the blocks then go straight to
// the system). AddressSanitizer builds cache nothing, so freed blocks are
// really freed.
//
// Spare blocks: the half a full bin gives up waits in the heap's spare bin of
// the same room (under a lock of its own, up to a limit of blocks per bin,
// blocks of one size per bin for heaps whose blocks carry no size) instead of
// going back to the system, and a thread whose bin is empty takes up to half
// a bin of them at once before it asks the system for a block. Blocks freed
// by one thread (objects made by a loading thread and destroyed by the main
// thread) so come back to the threads that allocate.
#pragma once

#include "Runtime/Core/Memory/AllocationAddressTable.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryPoisoning.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class ThreadCachedHeap : public BaseAllocator
{
public:
    ~ThreadCachedHeap() override;

    size_t UsedBytes() const override;
    size_t ReservedBytes() const override;
    size_t PeakUsedBytes() const override;
    size_t BookkeepingBytes() const override;
    int LiveBlockCount() const override;

    // Gives the calling thread's cached blocks back and folds its statistics in.
    void DetachThread() override;

    // Blocks waiting in the calling thread's cache (tests).
    int CachedBlockCountForThisThread();
    // Spare blocks waiting in the heap's bins (tests).
    int SpareBlockCount() const;

    enum
    {
        kBinGranularity = 16,
        kBinCount = 16,
        kMaxCachedRequest = kBinGranularity * kBinCount,
        kMaxCachedPerBin = 64,
        kMaxSparePerBin = 1024,
    };

    // The most spare blocks a bin keeps (at most 64 KiB of room, and at least
    // one bin's half).
    static uint32_t SpareLimit(size_t bin)
    {
        const size_t byRoom = size_t(64 * 1024) / ((bin + 1) * kBinGranularity);
        const size_t limit = byRoom < kMaxSparePerBin ? byRoom : size_t(kMaxSparePerBin);
        return static_cast<uint32_t>(limit < kMaxCachedPerBin / 2 ? kMaxCachedPerBin / 2 : limit);
    }

protected:
    // A cached block: the user pointer holds these two words.
    struct CachedBlock
    {
        CachedBlock* next;
        void* system;
    };

public:
    // One thread's part of the heap. Counters are written by the owning thread
    // only and read by any thread under the heap's lock; reserved and
    // bookkeeping bytes follow from them (kBlockOverhead per block).
    struct Shard
    {
        std::atomic<int64_t> used{0};
        std::atomic<int64_t> live{0};
        // The used bytes above which the heap could pass its peak (written by
        // the owning thread, or under the heap's lock by a check that
        // watches the shard), and below which a free must drop the others'
        // sum kept for another shard's checks (the lowest value unless
        // watched).
        std::atomic<int64_t> peakLevel{0};
        std::atomic<int64_t> freeLevel{INT64_MIN};
        ThreadCachedHeap* heap = nullptr; // null once the heap is gone (guarded by the registry lock)
        Shard* next = nullptr;            // the heap's list (guarded by the heap's lock)
        AllocationAddressTable::LeafHint leafHint; // owning thread only
        CachedBlock* bins[kBinCount] = {};
        uint32_t binCounts[kBinCount] = {};
        // Heaps whose blocks carry no size of their own: the block size every
        // block in the bin has (set by the first block kept in the empty bin), so that a
        // block taken from the bin is counted without asking the C library.
        size_t binBlockSizes[kBinCount] = {};
    };
    struct ShardSlot
    {
        int32_t heapIdentifier;
        Shard* shard;
    };
    enum { kShardSlots = 8 };

protected:
    // blockOverhead: the bookkeeping bytes charged per block, also counted as reserved.
    ThreadCachedHeap(const char* name, size_t blockOverhead);

    static constexpr bool kCacheEnabled = !kMemoryPoisoningEnabled;

    // The bin that serves requests of size bytes (1..kMaxCachedRequest).
    static size_t RequestBin(size_t size) { return (size - 1) / kBinGranularity; }
    // The size a fresh block for that bin is made with, so that it serves the whole bin later.
    static size_t BinSize(size_t bin) { return (bin + 1) * kBinGranularity; }
    // The bin a freed block with room bytes from its user pointer goes to; -1 when too small.
    static int RoomBin(size_t room)
    {
        size_t bins = room / kBinGranularity;
        if (bins == 0)
            return -1;
        return static_cast<int>((bins > kBinCount ? kBinCount : bins) - 1);
    }

    // The calling thread's shard of this heap, created on first use; null when
    // none could be made (statistics then go to the heap's own counters under its lock).
    Shard* ThisThreadShard()
    {
        if (Shard* shard = FindThisThreadShard())
            return shard;
        return AddThisThreadShard();
    }
    // The calling thread's shard when it has one already (no creation).
    Shard* FindThisThreadShard() const
    {
        // Most threads use one or two heaps: their slots are tested first without a loop.
        if (t_ShardSlots[0].heapIdentifier == m_AllocatorIdentifier)
            return t_ShardSlots[0].shard;
        if (t_ShardSlots[1].heapIdentifier == m_AllocatorIdentifier)
            return t_ShardSlots[1].shard;
        for (int i = 2; i < kShardSlots; ++i)
            if (t_ShardSlots[i].heapIdentifier == m_AllocatorIdentifier)
                return t_ShardSlots[i].shard;
        return nullptr;
    }
    // Whether the calling thread may keep freed blocks (not while it ends).
    static bool ThreadMayCache() { return kCacheEnabled && !t_ThreadEnding; }

    static CachedBlock* TakeCached(Shard* shard, size_t bin)
    {
        CachedBlock* block = shard->bins[bin];
        if (block)
        {
            shard->bins[bin] = block->next;
            --shard->binCounts[bin];
        }
        return block;
    }
    // Keeps the block in the calling thread's cache; a full bin first gives half back.
    void KeepCached(Shard* shard, size_t bin, CachedBlock* block)
    {
        if (shard->binCounts[bin] >= kMaxCachedPerBin)
            TrimBin(shard, bin);
        block->next = shard->bins[bin];
        shard->bins[bin] = block;
        ++shard->binCounts[bin];
    }

    void CountAllocation(Shard* shard, size_t used)
    {
        if (!shard)
            return CountAllocationLocked(used);
        shard->live.store(shard->live.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        int64_t total = shard->used.load(std::memory_order_relaxed) + static_cast<int64_t>(used);
        shard->used.store(total, std::memory_order_relaxed);
        if (total > shard->peakLevel.load(std::memory_order_relaxed))
            CheckPeak(shard);
    }
    // CountAllocation for a block about to be returned: the rare peak check
    // runs in a call that hands the block back, so the common path makes no call.
    void* CountAllocationOf(Shard* shard, size_t used, void* block)
    {
        shard->live.store(shard->live.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        int64_t total = shard->used.load(std::memory_order_relaxed) + static_cast<int64_t>(used);
        shard->used.store(total, std::memory_order_relaxed);
        if (__builtin_expect(total > shard->peakLevel.load(std::memory_order_relaxed), 0))
            return CheckPeakOf(shard, block);
        return block;
    }
    void CountDeallocation(Shard* shard, size_t used)
    {
        if (!shard)
            return CountDeallocationLocked(used);
        shard->live.store(shard->live.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
        const int64_t total = shard->used.load(std::memory_order_relaxed) - static_cast<int64_t>(used);
        shard->used.store(total, std::memory_order_relaxed);
        if (__builtin_expect(total < shard->freeLevel.load(std::memory_order_relaxed), 0))
            Unwatch(shard);
    }
    void CountResize(Shard* shard, ptrdiff_t used);

    // Fills the calling thread's empty bin with spare blocks; false when the
    // heap has none of the bin.
    bool RefillFromSpare(Shard* shard, size_t bin)
    {
        if (!kCacheEnabled || m_SpareCounts[bin].load(std::memory_order_relaxed) == 0)
            return false;
        return TakeSpare(shard, bin);
    }

    bool Record(const void* block);
    // The same through the calling thread's shard (null: no shard), whose
    // leaf hint spares the table walk for a block near the previous one.
    bool Record(Shard* shard, const void* block)
    {
        return shard ? m_Table.Insert(block, shard->leafHint) : m_Table.Insert(block);
    }
    void Unrecord(const void* block);

    AllocationAddressTable m_Table;

private:
    friend struct ThreadShardSlots;
    Shard* AddThisThreadShard();
    void TrimBin(Shard* shard, size_t bin);
    // Moves a chain of count blocks of a bin (of blockSize bytes each where
    // the heap counts by the bin's size) to the heap's spare bin; false when
    // the spare bin has no room for it or holds blocks of another size.
    bool KeepSpare(size_t bin, CachedBlock* chain, uint32_t count, size_t blockSize);
    __attribute__((noinline)) bool TakeSpare(Shard* shard, size_t bin);
    void CountAllocationLocked(size_t used);
    void CountDeallocationLocked(size_t used);
    void CheckPeak(Shard* shard);
    __attribute__((noinline)) void* CheckPeakOf(Shard* shard, void* block);
    // A watched shard changed: the kept sum goes, and the shard is no longer watched.
    __attribute__((noinline)) void Unwatch(Shard* shard);
    void UnwatchLocked(Shard* shard);
    // Watches every shard but the given one (heap's lock held).
    void WatchOthersLocked(Shard* grower);
    void ReleaseBlocks(CachedBlock* chain);
    // Called with the shard registry locked, on the shard's own thread.
    void RetireShard(Shard* shard);
    void FoldLocked(Shard* shard);
    int64_t SumUsedLocked() const;
    int64_t SumLiveLocked() const;

    static __thread ShardSlot t_ShardSlots[kShardSlots];
    static __thread bool t_ThreadEnding;

    const size_t m_BlockOverhead;
    mutable Mutex m_ShardMutex;
    Shard* m_Shards = nullptr;
    // The shard whose last check set the peak after summing every shard,
    // and the others' used bytes then (guarded by the shard mutex); null once
    // a watched shard or the heap's own counters changed.
    std::atomic<Shard*> m_PeakGrower{nullptr};
    int64_t m_PeakOthersUsed = 0;

    // The heap's spare blocks per bin (guarded by the spare mutex; the
    // counts are also read without it, to pass an empty bin by).
    struct SpareBin
    {
        CachedBlock* head = nullptr;
        size_t blockSize = 0;
    };
    mutable Mutex m_SpareMutex;
    SpareBin m_Spare[kBinCount];
    std::atomic<uint32_t> m_SpareCounts[kBinCount] = {};
};
