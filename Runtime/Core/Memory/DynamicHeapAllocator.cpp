/*
 * Serves each request from a TLSF pool where it can and from the system otherwise, keeping the
 * base class statistics in step. Public methods take the lock if needed and then work through the
 * Locked helpers, which expect it to be held already. Pools sit on two circular lists whose head
 * is the pool tried first; direct blocks sit on a singly linked list of separately allocated
 * records. A free finds its owner by address, pools first, and the live block count of a pool
 * decides when that pool is released.
 */
#include "Runtime/Core/Memory/DynamicHeapAllocator.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/AllocationHeader.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Memory/TLSF.h"
#include "Runtime/Core/Threads/Thread.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <time.h>

namespace
{
    // Four failed attempts are followed by sleeps of 0.05, 0.1, 0.15 and 0.2 seconds, half a
    // second in total; the fifth failure gives up.
    constexpr int kDirectAttempts = 5;

    inline int FloorLog2(size_t x) { return 63 - __builtin_clzll(static_cast<unsigned long long>(x)); }

    // Rounds like the TLSF size classes so that the small/large decision and the
    // TLSF request agree. False when the rounding overflows.
    bool RoundRequest(size_t size, size_t alignment, size_t& rounded)
    {
        // The alignment must be a power of two for the mask to work. For 5000 bytes at alignment
        // 16, the first step gives 5008; its highest bit is 12, so the granule is 1 << 7 = 128 and
        // the result is 5120. Both limits are tested before the addition they protect, since a
        // wrapped sum would look like a tiny request.
        const size_t maxSize = std::numeric_limits<size_t>::max();
        if (size > maxSize - (alignment - 1))
            return false;
        rounded = (size + alignment - 1) & ~(alignment - 1);
        // Above 32 the highest bit is at least 5, so the shift count cannot go negative. The
        // granule is a power of two as well, so this step keeps the multiple of the alignment
        // reached above.
        if (rounded > 32)
        {
            size_t granule = size_t(1) << (FloorLog2(rounded) - 5);
            if (rounded > maxSize - (granule - 1))
                return false;
            rounded = (rounded + granule - 1) & ~(granule - 1);
        }
        return true;
    }

    void SleepSeconds(double seconds)
    {
        timespec ts;
        ts.tv_sec = static_cast<time_t>(seconds);
        // For 0.05 the whole seconds are 0 and about 50,000,000 nanoseconds remain. A signal can
        // end the sleep early, as the rest is not resumed.
        ts.tv_nsec = static_cast<long>((seconds - static_cast<double>(ts.tv_sec)) * 1e9);
        nanosleep(&ts, nullptr);
    }

    // The list is circular, so list->prev is the back and no separate tail pointer is needed. A
    // lone pool points to itself both ways, which Unlink and the idle checks use to recognise it.
    template<class Pool>
    void PushFront(Pool*& list, Pool* pool)
    {
        if (!list)
        {
            pool->prev = pool->next = pool;
        }
        else
        {
            pool->next = list;
            pool->prev = list->prev;
            list->prev->next = pool;
            list->prev = pool;
        }
        list = pool;
    }

    // The pool must be on this list. Its own links are left as they were, so it has to be pushed
    // again or freed afterwards. Removing the head makes the next pool the head.
    template<class Pool>
    void Unlink(Pool*& list, Pool* pool)
    {
        if (pool->next == pool)
        {
            list = nullptr;
            return;
        }
        pool->prev->next = pool->next;
        pool->next->prev = pool->prev;
        if (list == pool)
            list = pool->next;
    }
}

// Locks only when asked to, and remembers that choice as a null or non-null pointer so that the
// destructor unlocks exactly when the constructor locked.
class DynamicHeapAllocator::ScopedLock
{
public:
    ScopedLock(Mutex& mutex, bool lock) : m_Mutex(lock ? &mutex : nullptr)
    {
        if (m_Mutex)
            m_Mutex->Lock();
    }
    ~ScopedLock()
    {
        if (m_Mutex)
            m_Mutex->Unlock();
    }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    Mutex* m_Mutex;
};

DynamicHeapAllocator::DynamicHeapAllocator(const char* name, size_t poolSize, size_t splitSize, bool threadSafe)
    : BaseAllocator(name)
    , m_SplitSize(splitSize)
    , m_ThreadSafe(threadSafe)
    , m_PoolSize(poolSize)
{
}

DynamicHeapAllocator::~DynamicHeapAllocator()
{
    ScopedLock lock(m_Mutex, m_ThreadSafe);
    // Pools are released even if blocks in them are still live, so pointers into this heap are
    // dead afterwards. Unlinking advances the head through the reference, which is what ends the
    // loop.
    for (PoolRecord** list : {&m_SmallPools, &m_LargePools})
        while (*list)
            ReleasePool(*list, *list);
    while (m_DirectBlocks)
    {
        DirectBlock* block = m_DirectBlocks;
        m_DirectBlocks = block->next;
        LowLevelAllocator::Free(block->system);
        LowLevelAllocator::Free(block);
    }
}

bool DynamicHeapAllocator::NeedsLockForQuery() const
{
    // On the main thread, a heap that is not thread-safe answers without locking; on other threads
    // the lock is taken even then.
    return m_ThreadSafe || !Thread::CurrentThreadIsMainThread();
}

// The order matters: unlinking reads the record, and the TLSF control data lives inside the pool
// memory, so it must be destroyed before that memory is freed. The record goes last because its
// size is still needed for the statistics.
void DynamicHeapAllocator::ReleasePool(PoolRecord*& list, PoolRecord* pool)
{
    Unlink(list, pool);
    tlsf_destroy(pool->tlsf);
    LowLevelAllocator::Free(pool->memory);
    AddReserved(-static_cast<ptrdiff_t>(pool->size));
    AddBookkeeping(-static_cast<ptrdiff_t>(sizeof(PoolRecord)));
    LowLevelAllocator::Free(pool);
}

void* DynamicHeapAllocator::Allocate(size_t size, size_t alignment)
{
    ScopedLock lock(m_Mutex, m_ThreadSafe);
    return AllocateLocked(size, alignment);
}

void* DynamicHeapAllocator::AllocateLocked(size_t size, size_t alignment)
{
    size_t rounded;
    if (!RoundRequest(size, alignment, rounded))
    {
        DebugLog("Size overflow in allocator.", 0, "", 0, kLogModeError | kLogModeFatal);
        return nullptr;
    }

    if (size < m_PoolSize)
    {
        // The list is chosen by the rounded size. With a split of 256, a request for 250 bytes at
        // alignment 16 rounds to 256 and goes to the large pools. The reference must bind to the
        // member itself, because AllocateFromList changes the head and compares its address.
        PoolRecord*& list = rounded < m_SplitSize ? m_SmallPools : m_LargePools;
        if (void* p = AllocateFromList(list, size, rounded, alignment))
            return p;
    }
    // Also reached by requests below the pool size that no pool could serve.
    return AllocateDirect(size, alignment);
}

// The effort depends on the size. With 64 KiB pools, any request tries the front pool, one below
// 16 KiB also searches the others, and one below 32 KiB may open a new pool. A 40000-byte request
// that does not fit the front pool returns null, and AllocateLocked then goes to the system.
void* DynamicHeapAllocator::AllocateFromList(PoolRecord*& list, size_t size, size_t rounded, size_t alignment)
{
    PoolRecord* served = nullptr;
    void* p = nullptr;

    if (list)
    {
        p = tlsf_memalign(list->tlsf, alignment, rounded);
        if (p)
            served = list;
    }

    // The front pool is full for this size: search the others from the back and
    // bring the one that serves to the front, where the next request of this
    // size class looks first.
    if (!p && list && size < m_PoolSize / 4)
    {
        for (PoolRecord* pool = list->prev; pool != list; pool = pool->prev)
        {
            p = tlsf_memalign(pool->tlsf, alignment, rounded);
            if (p)
            {
                // The head is not the pool being moved, so the list cannot become empty here. The
                // loop must end after the move, since the links it walks have changed.
                Unlink(list, pool);
                PushFront(list, pool);
                served = pool;
                break;
            }
        }
    }

    if (!p && size < m_PoolSize / 2)
    {
        size_t poolSize = m_PoolSize;
        void* memory = LowLevelAllocator::Malloc(poolSize);
        // Under memory pressure, smaller pools are tried while they stay larger than twice the
        // request. For 10000 bytes and 64 KiB pools that means 65536 and then 32768; 16384 is not
        // above 20000. The record keeps the size obtained, so the release subtracts what was
        // added.
        while (!memory)
        {
            poolSize /= 2;
            if (poolSize <= 2 * size)
                break;
            memory = LowLevelAllocator::Malloc(poolSize);
        }
        if (!memory)
            return nullptr;

        PoolRecord* pool = static_cast<PoolRecord*>(LowLevelAllocator::Malloc(sizeof(PoolRecord)));
        void* tlsf = pool ? tlsf_create_with_pool(memory, poolSize) : nullptr;
        if (!tlsf)
        {
            LowLevelAllocator::Free(pool);
            LowLevelAllocator::Free(memory);
            return nullptr;
        }
        pool->tlsf = tlsf;
        pool->memory = static_cast<char*>(memory);
        pool->size = poolSize;
        pool->liveBlocks = 0;
        // Frees see only an address, so the pool must remember which list head to update when it
        // is released.
        pool->small = (&list == &m_SmallPools);
        PushFront(list, pool);
        AddReserved(static_cast<ptrdiff_t>(poolSize));
        AddBookkeeping(static_cast<ptrdiff_t>(sizeof(PoolRecord)));

        p = tlsf_memalign(tlsf, alignment, rounded);
        if (!p)
        {
            // A pool shrunk to fit memory pressure may not take the request after all.
            ReleasePool(list, pool);
            return nullptr;
        }
        served = pool;
    }

    if (!p)
        return nullptr;
    ++served->liveBlocks;
    AddLiveBlocks(1);
    // Pooled blocks count with their TLSF size, not the requested one, and the free subtracts the
    // same measure.
    AddUsed(static_cast<ptrdiff_t>(tlsf_block_size(p)));
    return p;
}

void* DynamicHeapAllocator::AllocateDirect(size_t size, size_t alignment)
{
    size_t systemSize = AllocationHeader::SystemSize(size, alignment);
    // A system size of zero signals that adding the header and alignment overflowed.
    if (systemSize == 0)
    {
        DebugLog("Size overflow in allocator.", 0, "", 0, kLogModeError | kLogModeFatal);
        return nullptr;
    }

    void* system = nullptr;
    for (int attempt = 1; attempt <= kDirectAttempts; ++attempt)
    {
        system = LowLevelAllocator::Malloc(systemSize);
        if (system)
            break;
        if (attempt < kDirectAttempts)
        {
            PrintConsole("DynamicHeapAllocator allocation probe %d failed - Could not get memory for large allocation %llu.\n", attempt, static_cast<unsigned long long>(size));
            SleepSeconds(attempt * 0.05);
        }
        else
        {
            PrintConsole("DynamicHeapAllocator out of memory - Could not get memory for large allocation %llu!\n", static_cast<unsigned long long>(size));
            return nullptr;
        }
    }

    DirectBlock* record = static_cast<DirectBlock*>(LowLevelAllocator::Malloc(sizeof(DirectBlock)));
    if (!record)
    {
        LowLevelAllocator::Free(system);
        return nullptr;
    }
    // The header written here holds the requested size, which BlockSize and Reallocate read back
    // through AllocationHeader::Size.
    void* block = AllocationHeader::Write(system, size, alignment);
    record->next = m_DirectBlocks;
    record->system = system;
    record->user = block;
    record->systemSize = systemSize;
    record->size = size;
    m_DirectBlocks = record;
    RegisterAllocation(size, systemSize - size);
    return block;
}

// Matches any address within a pool's memory, not just block starts, whereas FindDirect needs the
// exact block address. Owns inherits this difference.
DynamicHeapAllocator::PoolRecord* DynamicHeapAllocator::FindPool(const void* p) const
{
    const char* c = static_cast<const char*>(p);
    for (PoolRecord* list : {m_SmallPools, m_LargePools})
    {
        if (!list)
            continue;
        PoolRecord* pool = list;
        do
        {
            if (c >= pool->memory && c < pool->memory + pool->size)
                return pool;
            pool = pool->next;
        } while (pool != list);
    }
    return nullptr;
}

DynamicHeapAllocator::DirectBlock* DynamicHeapAllocator::FindDirect(const void* p) const
{
    for (DirectBlock* block = m_DirectBlocks; block; block = block->next)
        if (block->user == p)
            return block;
    return nullptr;
}

// Returns false for null and for addresses this heap does not hold, without changing anything.
bool DynamicHeapAllocator::DeallocateLocked(void* p)
{
    if (!p)
        return false;
    if (PoolRecord* pool = FindPool(p))
    {
        // The size has to be read while the block is still allocated.
        AddUsed(-static_cast<ptrdiff_t>(tlsf_block_size(p)));
        tlsf_free(pool->tlsf, p);
        AddLiveBlocks(-1);
        // The decrement comes first in the condition so that it happens on every pooled free,
        // whatever the keep setting.
        if (--pool->liveBlocks == 0 && !(m_KeepsLastPool && IsOnlyPool(pool)))
            ReleasePool(pool->small ? m_SmallPools : m_LargePools, pool);
        return true;
    }

    // Walking the links rather than the records lets the head be removed like any other entry.
    DirectBlock** link = &m_DirectBlocks;
    while (*link && (*link)->user != p)
        link = &(*link)->next;
    DirectBlock* block = *link;
    if (!block)
        return false;
    *link = block->next;
    RegisterDeallocation(block->size, block->systemSize - block->size);
    LowLevelAllocator::Free(block->system);
    LowLevelAllocator::Free(block);
    return true;
}

void DynamicHeapAllocator::Deallocate(void* p)
{
    ScopedLock lock(m_Mutex, m_ThreadSafe);
    DeallocateLocked(p);
}

bool DynamicHeapAllocator::TryDeallocate(void* p)
{
    ScopedLock lock(m_Mutex, NeedsLockForQuery());
    return DeallocateLocked(p);
}

void* DynamicHeapAllocator::Reallocate(void* p, size_t size, size_t alignment)
{
    // Allocate takes the lock itself, so this call must come before the lock below.
    if (!p)
        return Allocate(size, alignment);
    ScopedLock lock(m_Mutex, m_ThreadSafe);
    if (size == 0)
    {
        DeallocateLocked(p);
        return nullptr;
    }

    size_t oldSize;
    if (PoolRecord* pool = FindPool(p))
    {
        oldSize = tlsf_block_size(p);
        size_t rounded;
        if (RoundRequest(size, alignment, rounded) && size < m_PoolSize)
        {
            // A resize within the same pool leaves the live count alone and changes only the used
            // bytes. The block stays in its pool even if its new size belongs to the other list.
            // On failure the old block must still be intact, as it is copied further down.
            if (void* q = tlsf_realloc_aligned(pool->tlsf, p, alignment, (size + alignment - 1) & ~(alignment - 1)))
            {
                AddUsed(static_cast<ptrdiff_t>(tlsf_block_size(q)) - static_cast<ptrdiff_t>(oldSize));
                return q;
            }
        }
    }
    else if (FindDirect(p))
    {
        oldSize = AllocationHeader::Size(p);
    }
    else
    {
        return nullptr; // not one of ours
    }

    // The new block is obtained before the old one is freed, so on failure the caller's block and
    // its contents survive. An overflowing size also arrives here and is reported by
    // AllocateLocked.
    void* q = AllocateLocked(size, alignment);
    if (!q)
        return nullptr;
    std::memcpy(q, p, std::min(oldSize, size));
    DeallocateLocked(p);
    return q;
}

bool DynamicHeapAllocator::Owns(const void* p) const
{
    if (!p)
        return false;
    ScopedLock lock(m_Mutex, NeedsLockForQuery());
    return FindPool(p) || FindDirect(p);
}

bool DynamicHeapAllocator::IsDirectBlock(const void* p) const
{
    ScopedLock lock(m_Mutex, NeedsLockForQuery());
    return FindDirect(p) != nullptr;
}

// The pointer must be a live block of this heap: whatever lies outside the pools is taken for a
// direct block, and the header below it is read.
size_t DynamicHeapAllocator::BlockSize(const void* p) const
{
    ScopedLock lock(m_Mutex, NeedsLockForQuery());
    if (FindPool(p))
        return tlsf_block_size(p);
    return AllocationHeader::Size(p);
}

bool DynamicHeapAllocator::IsOnlyPool(const PoolRecord* pool) const
{
    PoolRecord* const* own = pool->small ? &m_SmallPools : &m_LargePools;
    PoolRecord* other = pool->small ? m_LargePools : m_SmallPools;
    // Both lists count, so an idle small pool is not the last one while a large pool exists.
    // Direct blocks play no part.
    return other == nullptr && *own == pool && pool->next == pool;
}

// Releases an idle pool only if it is alone on its list. The caller must hold the lock where one
// is needed.
void DynamicHeapAllocator::ReleaseIdlePoolsLocked()
{
    for (PoolRecord** list : {&m_SmallPools, &m_LargePools})
        if (*list && (*list)->liveBlocks == 0 && (*list)->next == *list)
            ReleasePool(*list, *list);
}

void DynamicHeapAllocator::SetKeepsLastPool(bool keep)
{
    ScopedLock lock(m_Mutex, m_ThreadSafe);
    m_KeepsLastPool = keep;
    if (!keep)
        ReleaseIdlePoolsLocked();
}

// The keep setting is left on, so a later allocate and free pair leaves an idle pool again.
void DynamicHeapAllocator::Housekeeping(bool shuttingDown)
{
    if (!shuttingDown)
        return;
    ScopedLock lock(m_Mutex, m_ThreadSafe);
    ReleaseIdlePoolsLocked();
}

int DynamicHeapAllocator::PoolCount() const
{
    ScopedLock lock(m_Mutex, NeedsLockForQuery());
    int count = 0;
    for (PoolRecord* list : {m_SmallPools, m_LargePools})
    {
        if (!list)
            continue;
        PoolRecord* pool = list;
        do
        {
            ++count;
            pool = pool->next;
        } while (pool != list);
    }
    return count;
}

int DynamicHeapAllocator::DirectBlockCount() const
{
    ScopedLock lock(m_Mutex, NeedsLockForQuery());
    int count = 0;
    for (DirectBlock* block = m_DirectBlocks; block; block = block->next)
        ++count;
    return count;
}

bool DynamicHeapAllocator::VerifyHeap()
{
    ScopedLock lock(m_Mutex, m_ThreadSafe);
    int faults = 0;
    for (PoolRecord* list : {m_SmallPools, m_LargePools})
    {
        if (!list)
            continue;
        PoolRecord* pool = list;
        do
        {
            faults += tlsf_check(pool->tlsf);
            faults += tlsf_check_pool(tlsf_get_pool(pool->tlsf));
            int used = 0;
            // The walk counts the blocks TLSF considers used, to be compared with the heap's own
            // count. The lambda captures nothing, as it must convert to a plain function pointer;
            // the counter travels through the user argument.
            tlsf_walk_pool(tlsf_get_pool(pool->tlsf), [](void*, size_t, int isUsed, void* user) { *static_cast<int*>(user) += isUsed; }, &used);
            if (used != pool->liveBlocks)
                ++faults;
            pool = pool->next;
        } while (pool != list);
    }
    return faults == 0;
}
