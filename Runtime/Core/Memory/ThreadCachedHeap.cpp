/*
 * Carries the slower work behind a thread-cached heap: making and retiring each thread's shard,
 * summing the counters, tracking the peak and moving freed blocks around. A thread finds its shard
 * through thread-local slots, and the shard also hangs on its heap's list so that other threads
 * can sum it. Trimmed blocks go from a shard's bin to the heap's spare bin and on to a shard whose
 * bin is empty, or to the system when the spare bin refuses them. Heap and thread may end in
 * either order, which the registry mutex settles. Where both are needed, the registry mutex is
 * taken before the shard mutex.
 */
#include "Runtime/Core/Memory/ThreadCachedHeap.h"

#include "Runtime/Core/Memory/LowLevelAllocator.h"

#include <mutex>
#include <new>
#include <utility>

__thread ThreadCachedHeap::ShardSlot ThreadCachedHeap::t_ShardSlots[ThreadCachedHeap::kShardSlots];
// Set once the thread's slots are being released; from then on ThreadMayCache answers false, so
// late frees do not refill a cache.
__thread bool ThreadCachedHeap::t_ThreadEnding;

namespace
{
    // Orders heap destruction against threads giving their shards back.
    std::mutex s_ShardRegistry;

    // A shard whose heap is gone: its blocks go straight back to the system.
    void FreeOrphanedShard(ThreadCachedHeap::Shard* shard, void (*freeBlocks)(ThreadCachedHeap::Shard*))
    {
        // The blocks must go first, because the chains' heads are in the shard itself.
        freeBlocks(shard);
        shard->~Shard();
        LowLevelAllocator::Free(shard);
    }
}

// Gives every shard of the thread back when the thread ends.
struct ThreadShardSlots
{
    ~ThreadShardSlots()
    {
        ThreadCachedHeap::t_ThreadEnding = true;
        // Held across the whole loop, so no heap can be destroyed between the test of a shard's
        // heap pointer and its use in Release.
        std::lock_guard<std::mutex> lock(s_ShardRegistry);
        for (ThreadCachedHeap::ShardSlot& slot : ThreadCachedHeap::t_ShardSlots)
            Release(slot);
    }

    // Unlike ReleaseBlocks this removes nothing from an address table: the table belonged to the
    // heap, which is gone.
    static void FreeBlocks(ThreadCachedHeap::Shard* shard)
    {
        for (auto* chain : shard->bins)
        {
            while (chain)
            {
                auto* next = chain->next;
                LowLevelAllocator::Free(chain->system);
                chain = next;
            }
        }
    }

    // Called with the registry locked.
    static void Release(ThreadCachedHeap::ShardSlot& slot)
    {
        if (!slot.shard)
            return;
        if (slot.shard->heap)
            slot.shard->heap->RetireShard(slot.shard);
        else
            FreeOrphanedShard(slot.shard, FreeBlocks);
        slot.shard = nullptr;
        slot.heapIdentifier = 0;
    }
};

namespace
{
    thread_local ThreadShardSlots t_SlotReleaser;
}

ThreadCachedHeap::ThreadCachedHeap(const char* name, size_t blockOverhead)
    : BaseAllocator(name)
    , m_Table(true)
    , m_BlockOverhead(blockOverhead)
{
}

// Shards stay with their threads; they learn here that the heap is gone.
// The spare blocks go back to the system.
ThreadCachedHeap::~ThreadCachedHeap()
{
    {
        // A thread ending at the same time has either retired its shard before this point or will
        // find a null heap afterwards and free the shard as an orphan. The shards are not freed
        // here because their threads' slots still point to them.
        std::lock_guard<std::mutex> registry(s_ShardRegistry);
        MutexLock lock(m_ShardMutex);
        for (Shard* shard = m_Shards; shard; shard = shard->next)
            shard->heap = nullptr;
        m_Shards = nullptr;
    }
    MutexLock spareLock(m_SpareMutex);
    for (size_t bin = 0; bin < kBinCount; ++bin)
    {
        ReleaseBlocks(m_Spare[bin].head);
        m_Spare[bin].head = nullptr;
        m_SpareCounts[bin].store(0, std::memory_order_relaxed);
    }
}

ThreadCachedHeap::Shard* ThreadCachedHeap::AddThisThreadShard()
{
    // Allocated before any lock or slot is touched, so a failure leaves nothing to undo and the
    // caller falls back to the heap's own counters.
    void* storage = LowLevelAllocator::Calloc(1, sizeof(Shard));
    if (!storage)
        return nullptr;
    Shard* shard = new (storage) Shard();
    std::lock_guard<std::mutex> registry(s_ShardRegistry);
    // When the thread is ending, the releaser's destructor has already begun, so the object must
    // not be used again.
    if (!t_ThreadEnding)
    {
        // First touch constructs it, which registers the release at thread end.
        ThreadShardSlots* releaser = &t_SlotReleaser;
        // An empty statement that takes the address as input, so the compiler cannot drop the
        // otherwise unused access and with it the construction.
        asm volatile("" : : "r"(releaser) : "memory");
    }
    ShardSlot* free = nullptr;
    for (ShardSlot& slot : t_ShardSlots)
        if (!slot.shard)
        {
            free = &slot;
            break;
        }
    if (!free)
    {
        // Every slot taken: give the oldest back (its heap may be gone already).
        ThreadShardSlots::Release(t_ShardSlots[0]);
        // Moves slots 1 to 7 down to 0 to 6, which keeps them in order of age and frees the last
        // for the new shard. The heap that lost its slot makes a new shard when this thread next
        // uses it.
        for (int i = 0; i + 1 < kShardSlots; ++i)
            t_ShardSlots[i] = t_ShardSlots[i + 1];
        free = &t_ShardSlots[kShardSlots - 1];
    }
    {
        MutexLock lock(m_ShardMutex);
        shard->heap = this;
        shard->next = m_Shards;
        m_Shards = shard;
        // Room to grow before the peak could be passed.
        shard->peakLevel.store(static_cast<int64_t>(m_PeakUsedBytes.load(std::memory_order_relaxed)) - SumUsedLocked(),
                               std::memory_order_relaxed);
        // A new shard starts at zero, but its changes must drop a kept sum.
        if (m_PeakGrower.load(std::memory_order_relaxed) != nullptr)
        {
            shard->peakLevel.store(INT64_MIN, std::memory_order_relaxed);
            shard->freeLevel.store(INT64_MAX, std::memory_order_relaxed);
        }
    }
    free->shard = shard;
    free->heapIdentifier = m_AllocatorIdentifier;
    return shard;
}

// Unlinking and folding happen under one hold of the shard mutex, so a concurrent sum counts the
// shard exactly once: on the list or in the heap's own counters.
void ThreadCachedHeap::RetireShard(Shard* shard)
{
    {
        MutexLock lock(m_ShardMutex);
        Shard** link = &m_Shards;
        while (*link && *link != shard)
            link = &(*link)->next;
        if (*link)
            *link = shard->next;
        // Folding moves bytes between two parts of the same sum, so the others' total kept for a
        // different grower stays right.
        FoldLocked(shard);
        // Its memory goes; a later shard at the same address is another.
        if (m_PeakGrower.load(std::memory_order_relaxed) == shard)
            m_PeakGrower.store(nullptr, std::memory_order_relaxed);
    }
    // The shard is off the list by now and belongs to the calling thread, so its chains need no
    // shard mutex.
    for (CachedBlock*& chain : shard->bins)
    {
        ReleaseBlocks(chain);
        chain = nullptr;
    }
    shard->~Shard();
    LowLevelAllocator::Free(shard);
}

// The slot is cleared, so a later use of the heap by this thread simply makes a new shard.
void ThreadCachedHeap::DetachThread()
{
    std::lock_guard<std::mutex> registry(s_ShardRegistry);
    for (ShardSlot& slot : t_ShardSlots)
        if (slot.heapIdentifier == m_AllocatorIdentifier && slot.shard)
        {
            RetireShard(slot.shard);
            slot.shard = nullptr;
            slot.heapIdentifier = 0;
        }
}

// Takes no lock, since the bins are touched only by the thread that owns the shard.
int ThreadCachedHeap::CachedBlockCountForThisThread()
{
    for (ShardSlot& slot : t_ShardSlots)
        if (slot.heapIdentifier == m_AllocatorIdentifier && slot.shard)
        {
            int count = 0;
            for (uint32_t n : slot.shard->binCounts)
                count += static_cast<int>(n);
            return count;
        }
    return 0;
}

// A shard's figures can be negative: if one thread allocates 100 bytes and another frees them, the
// shards hold 100 and -100, and only the sum, 0, has meaning. The cast to unsigned wraps, so
// adding a negative figure still subtracts it.
void ThreadCachedHeap::FoldLocked(Shard* shard)
{
    m_UsedBytes.store(m_UsedBytes.load(std::memory_order_relaxed) + static_cast<uint64_t>(shard->used.load(std::memory_order_relaxed)), std::memory_order_relaxed);
    m_LiveBlockCount.store(m_LiveBlockCount.load(std::memory_order_relaxed) + static_cast<int32_t>(shard->live.load(std::memory_order_relaxed)), std::memory_order_relaxed);
    shard->used.store(0, std::memory_order_relaxed);
    shard->live.store(0, std::memory_order_relaxed);
}

int64_t ThreadCachedHeap::SumUsedLocked() const
{
    int64_t total = static_cast<int64_t>(m_UsedBytes.load(std::memory_order_relaxed));
    for (const Shard* shard = m_Shards; shard; shard = shard->next)
        total += shard->used.load(std::memory_order_relaxed);
    return total;
}

int64_t ThreadCachedHeap::SumLiveLocked() const
{
    int64_t total = m_LiveBlockCount.load(std::memory_order_relaxed);
    for (const Shard* shard = m_Shards; shard; shard = shard->next)
        total += shard->live.load(std::memory_order_relaxed);
    return total;
}

size_t ThreadCachedHeap::UsedBytes() const
{
    MutexLock lock(m_ShardMutex);
    return static_cast<size_t>(SumUsedLocked());
}

// Every block is charged its used bytes plus the fixed overhead.
size_t ThreadCachedHeap::ReservedBytes() const
{
    MutexLock lock(m_ShardMutex);
    return static_cast<size_t>(SumUsedLocked() + SumLiveLocked() * static_cast<int64_t>(m_BlockOverhead));
}

// Includes the address table's own memory, which ReservedBytes leaves out.
size_t ThreadCachedHeap::BookkeepingBytes() const
{
    MutexLock lock(m_ShardMutex);
    return static_cast<size_t>(SumLiveLocked() * static_cast<int64_t>(m_BlockOverhead)) + m_Table.TableBytes();
}

int ThreadCachedHeap::LiveBlockCount() const
{
    MutexLock lock(m_ShardMutex);
    return static_cast<int>(SumLiveLocked());
}

// Growth below a shard's peak level is not checked, so the recorded peak can lag behind; the
// present sum is returned when it is larger, without being stored.
size_t ThreadCachedHeap::PeakUsedBytes() const
{
    MutexLock lock(m_ShardMutex);
    uint64_t peak = m_PeakUsedBytes.load(std::memory_order_relaxed);
    int64_t used = SumUsedLocked();
    return used > 0 && static_cast<uint64_t>(used) > peak ? static_cast<size_t>(used) : static_cast<size_t>(peak);
}

// Recomputes the heap's total, raises the peak if needed and sets how far this shard may grow
// before the next check. With 300 bytes used here, a total of 1000 and a peak of 1500, the level
// becomes 300 + 500 = 800. If the total is itself a new peak the level equals the used bytes, so
// the next growth checks again, but then only adds to the kept sum of the others.
void ThreadCachedHeap::CheckPeak(Shard* shard)
{
    MutexLock lock(m_ShardMutex);
    const int64_t used = shard->used.load(std::memory_order_relaxed);
    int64_t peak = static_cast<int64_t>(m_PeakUsedBytes.load(std::memory_order_relaxed));
    int64_t total;
    if (m_PeakGrower.load(std::memory_order_relaxed) == shard)
        total = m_PeakOthersUsed + used;
    else
    {
        // Watched or not, this shard's own check sums every shard.
        UnwatchLocked(shard);
        total = SumUsedLocked();
        if (total > peak)
        {
            // This shard's growth sets the peak: its next checks add to the
            // others' sum while none of them changes.
            m_PeakOthersUsed = total - used;
            m_PeakGrower.store(shard, std::memory_order_relaxed);
            WatchOthersLocked(shard);
        }
    }
    if (total > peak)
    {
        m_PeakUsedBytes.store(static_cast<uint64_t>(total), std::memory_order_relaxed);
        peak = total;
    }
    shard->peakLevel.store(used + (peak - total), std::memory_order_relaxed);
}

void ThreadCachedHeap::Unwatch(Shard* shard)
{
    MutexLock lock(m_ShardMutex);
    UnwatchLocked(shard);
    // Its level is set again from the sum the next time it grows past it.
    shard->peakLevel.store(INT64_MIN, std::memory_order_relaxed);
}

// A free level of INT64_MIN marks a shard that is not watched, and no total can be below it. For a
// watched shard, the sum kept for another grower includes this shard's old figure, so the grower
// is dropped.
void ThreadCachedHeap::UnwatchLocked(Shard* shard)
{
    if (shard->freeLevel.load(std::memory_order_relaxed) == INT64_MIN)
        return;
    shard->freeLevel.store(INT64_MIN, std::memory_order_relaxed);
    if (m_PeakGrower.load(std::memory_order_relaxed) != shard)
        m_PeakGrower.store(nullptr, std::memory_order_relaxed);
}

void ThreadCachedHeap::WatchOthersLocked(Shard* grower)
{
    for (Shard* other = m_Shards; other; other = other->next)
    {
        if (other == grower)
            continue;
        // Any allocation leaves a total above INT64_MIN and any free one below INT64_MAX, so the
        // next change of either kind leaves the fast path.
        other->peakLevel.store(INT64_MIN, std::memory_order_relaxed);
        other->freeLevel.store(INT64_MAX, std::memory_order_relaxed);
    }
}

void* ThreadCachedHeap::CheckPeakOf(Shard* shard, void* block)
{
    CheckPeak(shard);
    return block;
}

// Counts for a thread without a shard. Despite its name it takes the shard mutex itself, while
// FoldLocked and the sums expect the caller to hold it.
void ThreadCachedHeap::CountAllocationLocked(size_t used)
{
    MutexLock lock(m_ShardMutex);
    // The heap's own counters are part of the others' sum, so changing them makes a kept sum
    // stale.
    m_PeakGrower.store(nullptr, std::memory_order_relaxed);
    m_LiveBlockCount.store(m_LiveBlockCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    m_UsedBytes.store(m_UsedBytes.load(std::memory_order_relaxed) + used, std::memory_order_relaxed);
    int64_t total = SumUsedLocked();
    if (total > static_cast<int64_t>(m_PeakUsedBytes.load(std::memory_order_relaxed)))
        m_PeakUsedBytes.store(static_cast<uint64_t>(total), std::memory_order_relaxed);
}

// Needs no peak check, as a free only lowers the total.
void ThreadCachedHeap::CountDeallocationLocked(size_t used)
{
    MutexLock lock(m_ShardMutex);
    m_PeakGrower.store(nullptr, std::memory_order_relaxed);
    m_LiveBlockCount.store(m_LiveBlockCount.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
    m_UsedBytes.store(m_UsedBytes.load(std::memory_order_relaxed) - used, std::memory_order_relaxed);
}

// Takes the signed change in a block's used bytes; the live count stays as it is. Without a shard,
// a change of -16 is cast to unsigned and wraps, which still takes 16 off.
void ThreadCachedHeap::CountResize(Shard* shard, ptrdiff_t used)
{
    if (!shard)
    {
        MutexLock lock(m_ShardMutex);
        m_PeakGrower.store(nullptr, std::memory_order_relaxed);
        m_UsedBytes.store(m_UsedBytes.load(std::memory_order_relaxed) + static_cast<uint64_t>(used), std::memory_order_relaxed);
        int64_t total = SumUsedLocked();
        if (total > static_cast<int64_t>(m_PeakUsedBytes.load(std::memory_order_relaxed)))
            m_PeakUsedBytes.store(static_cast<uint64_t>(total), std::memory_order_relaxed);
        return;
    }
    int64_t total = shard->used.load(std::memory_order_relaxed) + used;
    shard->used.store(total, std::memory_order_relaxed);
    if (used > 0 && total > shard->peakLevel.load(std::memory_order_relaxed))
        CheckPeak(shard);
    else if (used < 0 && total < shard->freeLevel.load(std::memory_order_relaxed))
        Unwatch(shard);
}

bool ThreadCachedHeap::Record(const void* block)
{
    return m_Table.Insert(block);
}

void ThreadCachedHeap::Unrecord(const void* block)
{
    m_Table.Remove(block);
}

// KeepCached pushes at the head, so the first 32 blocks are the latest freed and stay. The bin
// must hold at least 32 blocks, or the walk runs off the chain; KeepCached calls this at 64.
void ThreadCachedHeap::TrimBin(Shard* shard, size_t bin)
{
    // Give the older half up: to the heap's spare bin, else to the system.
    CachedBlock* keep = shard->bins[bin];
    // Takes 31 steps from the head and so ends on the 32nd block, the last one kept.
    for (uint32_t i = 1; i < kMaxCachedPerBin / 2; ++i)
        keep = keep->next;
    CachedBlock* release = keep->next;
    keep->next = nullptr;
    const uint32_t released = shard->binCounts[bin] - kMaxCachedPerBin / 2;
    shard->binCounts[bin] = kMaxCachedPerBin / 2;
    if (!KeepSpare(bin, release, released, shard->binBlockSizes[bin]))
        ReleaseBlocks(release);
}

// Takes the whole chain or nothing; on false the caller still owns it. For 256-byte room the limit
// is 65536 / 256 = 256 blocks, so with 256 held a chain of 32 is refused. Accepted blocks stay in
// the address table.
bool ThreadCachedHeap::KeepSpare(size_t bin, CachedBlock* chain, uint32_t count, size_t blockSize)
{
    if (chain == nullptr || count == 0)
        return false;
    // The end is found before locking, so other threads do not wait for the walk.
    CachedBlock* last = chain;
    while (last->next)
        last = last->next;
    MutexLock lock(m_SpareMutex);
    SpareBin& spare = m_Spare[bin];
    const uint32_t held = m_SpareCounts[bin].load(std::memory_order_relaxed);
    // One size is stored for the whole bin, so sizes cannot mix; an empty bin accepts any size and
    // adopts it.
    if (held + count > SpareLimit(bin) || (held != 0 && spare.blockSize != blockSize))
        return false;
    last->next = spare.head;
    spare.head = chain;
    spare.blockSize = blockSize;
    m_SpareCounts[bin].store(held + count, std::memory_order_relaxed);
    return true;
}

bool ThreadCachedHeap::TakeSpare(Shard* shard, size_t bin)
{
    MutexLock lock(m_SpareMutex);
    SpareBin& spare = m_Spare[bin];
    const uint32_t held = m_SpareCounts[bin].load(std::memory_order_relaxed);
    // RefillFromSpare read the count without the lock, so another thread may have emptied the bin
    // since. The shard's bin must be empty because its chain is overwritten below.
    if (held == 0 || shard->binCounts[bin] != 0)
        return false;
    // With 96 held, 32 are taken and 64 stay for other threads.
    const uint32_t taken = held < kMaxCachedPerBin / 2 ? held : kMaxCachedPerBin / 2;
    CachedBlock* chain = spare.head;
    CachedBlock* last = chain;
    for (uint32_t i = 1; i < taken; ++i)
        last = last->next;
    spare.head = last->next;
    last->next = nullptr;
    m_SpareCounts[bin].store(held - taken, std::memory_order_relaxed);
    shard->bins[bin] = chain;
    shard->binCounts[bin] = taken;
    // The size travels with the blocks, so the shard can count them later without asking the C
    // library.
    shard->binBlockSizes[bin] = spare.blockSize;
    return true;
}

int ThreadCachedHeap::SpareBlockCount() const
{
    MutexLock lock(m_SpareMutex);
    int count = 0;
    for (const std::atomic<uint32_t>& held : m_SpareCounts)
        count += static_cast<int>(held.load(std::memory_order_relaxed));
    return count;
}

void ThreadCachedHeap::ReleaseBlocks(CachedBlock* chain)
{
    while (chain)
    {
        // Both words lie inside the block, so they are read before it is freed.
        CachedBlock* next = chain->next;
        void* system = chain->system;
        // Must come before the free: afterwards the address could be handed out and recorded again
        // by another thread, and this removal would erase the new record.
        Unrecord(chain);
        LowLevelAllocator::Free(system);
        chain = next;
    }
}
