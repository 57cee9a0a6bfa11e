/*
 * Serves requests with C-library blocks, records their addresses, and parks small freed blocks in
 * per-thread bins for reuse. Allocate tries the thread's cache, then spare blocks, then the
 * system. Release counts a block out first, then either parks it or passes it to ReleaseToSystem.
 * The record has to stay in step with the C library: an address is entered after it is obtained
 * and removed before it is given up.
 */
#include "Runtime/Core/Memory/IphoneNewLabelAllocator.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace
{

    // Spreads the object address and clock reading over all 64 bits. The constructor then sets the
    // lowest bit, so the cookie is odd; XORed with an aligned address it gives an odd mark, which
    // cannot equal the 0 of a live block.
    uint64_t MixBits(uint64_t x)
    {
        x += 0x9E3779B97F4A7C15ull;
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
        return x ^ (x >> 31);
    }
}

IphoneNewLabelAllocator::IphoneNewLabelAllocator(const char* name)
    : ThreadCachedHeap(name, 0)
    , m_CachedCookie(MixBits(reinterpret_cast<uintptr_t>(this) ^ static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())) | 1)
{
}

IphoneNewLabelAllocator::~IphoneNewLabelAllocator() = default;

static void* SystemAllocate(size_t size, size_t alignment)
{
    if (alignment <= 8)
        return std::malloc(size);
    void* p = nullptr;
    if (posix_memalign(&p, alignment, size) != 0)
        return nullptr;
    return p;
}

void* IphoneNewLabelAllocator::Allocate(size_t size, size_t alignment)
{
    if (alignment <= kBinGranularity)
    {
        if (void* cached = AllocateFromCache(size))
            return cached;
    }
    Shard* shard = ThisThreadShard();
    // A size of 0 wraps to the largest size_t in size - 1, fails the limit and goes uncached to
    // the C library.
    const bool binned = kCacheEnabled && alignment <= kBinGranularity && size - 1 < size_t(kMaxCachedRequest) && shard;
    // An empty bin takes spare blocks before the C library is asked.
    if (binned && RefillFromSpare(shard, RequestBin(size)))
    {
        if (void* cached = AllocateFromCache(size))
            return cached;
    }
    size_t request = size;
    // Made with the room of its whole bin so that it can serve the bin again.
    if (binned)
        request = BinSize(RequestBin(size));
    void* p = SystemAllocate(request, alignment);
    if (!p)
        return nullptr;
    size_t blockSize = malloc_usable_size(p);
    // The block may have waited in a cache of this heap before it went back
    // to the C library: clear its mark so that it reads as live.
    if (blockSize >= sizeof(CachedNewBlock))
        static_cast<CachedNewBlock*>(p)->mark = 0;
    // A block that could not be recorded would later be disowned by Owns and TryDeallocate, so it
    // is given back at once.
    if (!Record(shard, p))
    {
        std::free(p);
        return nullptr;
    }
    CountAllocation(shard, blockSize);
    return p;
}

void* IphoneNewLabelAllocator::Reallocate(void* p, size_t size, size_t alignment)
{
    if (!p)
        return Allocate(size, alignment);

    size_t oldBlockSize = malloc_usable_size(p);
    if (size != 0 && alignment > 8)
    {
        // realloc keeps only malloc's own alignment, so move by hand.
        void* q = SystemAllocate(size, alignment);
        if (!q)
            return nullptr;
        if (!Record(q))
        {
            std::free(q);
            return nullptr;
        }
        size_t newBlockSize = malloc_usable_size(q);
        if (newBlockSize >= sizeof(CachedNewBlock))
            static_cast<CachedNewBlock*>(q)->mark = 0;
        CountAllocation(ThisThreadShard(), newBlockSize);
        if (oldBlockSize != 0)
            std::memcpy(q, p, std::min(size, oldBlockSize));
        // Release comes after the copy because parking a block overwrites its first three words.
        Release(p, oldBlockSize);
        return q;
    }

    Shard* shard = ThisThreadShard();
    // Unrecorded before realloc: once the old address is free, another thread may receive and
    // record it, and a later removal would erase that new entry.
    Unrecord(p);
    void* q = std::realloc(p, size);
    if (!q)
    {
        if (size != 0)
            Record(p); // realloc failed; the old block is still ours
        else
            CountDeallocation(shard, oldBlockSize);
        return nullptr;
    }
    if (!Record(q))
    {
        CountDeallocation(shard, oldBlockSize);
        std::free(q);
        return nullptr;
    }
    size_t newBlockSize = malloc_usable_size(q);
    CountResize(shard, static_cast<ptrdiff_t>(newBlockSize) - static_cast<ptrdiff_t>(oldBlockSize));
    return q;
}

void IphoneNewLabelAllocator::Release(void* p, size_t blockSize)
{
    Shard* shard = ThisThreadShard();
    CountDeallocation(shard, blockSize);
    if (!KeepInCache(shard, p, blockSize))
        ReleaseToSystem(p);
}

void IphoneNewLabelAllocator::ReleaseToSystem(void* p)
{
    // The entry goes before the free, for the same reason as in Reallocate.
    Unrecord(p);
    std::free(p);
}

void IphoneNewLabelAllocator::Deallocate(void* p)
{
    if (!p)
        return;
    Release(p, malloc_usable_size(p));
}

bool IphoneNewLabelAllocator::TryDeallocate(void* p)
{
    return TryDeallocateInline(p);
}

bool IphoneNewLabelAllocator::Owns(const void* p) const
{
    // The table is asked first, so malloc_usable_size sees only recorded addresses. A block parked
    // in a cache counts as not owned.
    return p && m_Table.Contains(p) && !IsCached(p, malloc_usable_size(const_cast<void*>(p)));
}

size_t IphoneNewLabelAllocator::BlockSize(const void* p) const
{
    return malloc_usable_size(const_cast<void*>(p));
}
