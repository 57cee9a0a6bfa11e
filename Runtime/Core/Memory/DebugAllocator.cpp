#include "Runtime/Core/Memory/DebugAllocator.h"

#include "Runtime/Core/Logging/LogAssert.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
    constexpr int kPlacementAttempts = 33;
    constexpr uintptr_t kPlacementDistance = uintptr_t(64) << 30;

    inline uintptr_t AlignDown(uintptr_t x, uintptr_t align) { return x & ~(align - 1); }
}

DebugAllocator::DebugAllocator(const char* name, int protectionMode)
    : BaseAllocator(name)
    , m_PageSize(static_cast<int>(sysconf(_SC_PAGESIZE)))
    , m_ProtectionMode(protectionMode)
{
    m_AddressHint.store(InitialHint(), std::memory_order_relaxed);
}

uintptr_t DebugAllocator::InitialHint() const
{
    // Learn where the kernel puts a fresh mapping now. On Linux that address
    // sits just below the shared libraries and the stack, leaving little room
    // above it, so blocks are placed upwards from well below it instead.
    void* probe = mmap(nullptr, m_PageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    uintptr_t start = 0;
    if (probe != MAP_FAILED)
    {
        start = reinterpret_cast<uintptr_t>(probe);
        munmap(probe, m_PageSize);
    }
    if (start > 2 * kPlacementDistance)
        start -= kPlacementDistance;
    return start + m_PageSize;
}

// Live blocks keep their mappings: they may still be referenced at shut-down.
DebugAllocator::~DebugAllocator() = default;

void* DebugAllocator::Allocate(size_t size, size_t alignment)
{
    const size_t page = static_cast<size_t>(m_PageSize);
    const size_t extra = alignment + 2 * page + 15;
    if (alignment > std::numeric_limits<size_t>::max() / 4 || size > std::numeric_limits<size_t>::max() - extra)
        return nullptr;
    const size_t mappingSize = AlignDown(size + extra, page);
    const size_t slack = mappingSize - size;
    if (slack > std::numeric_limits<uint16_t>::max())
    {
        // The block header keeps offset and slack in 16 bits.
        char message[128];
        std::snprintf(message, sizeof(message), "DebugAllocator cannot place a block with alignment %zu.", alignment);
        DebugLog(message, 0, "", 0, kLogModeError | kLogModeFatal);
        return nullptr;
    }

    char* mapping = nullptr;
    for (int attempt = 0; attempt < kPlacementAttempts; ++attempt)
    {
        size_t step = mappingSize + (page << attempt);
        uintptr_t requested = m_AddressHint.fetch_add(step, std::memory_order_relaxed);
        void* mem = mmap(reinterpret_cast<void*>(requested), mappingSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mem == MAP_FAILED)
            continue;
        // Below the request means the kernel reused a lower range; keep addresses
        // moving forward so freed ranges stay unmapped for a while.
        if (reinterpret_cast<uintptr_t>(mem) >= requested)
        {
            mapping = static_cast<char*>(mem);
            break;
        }
        munmap(mem, mappingSize);
    }
    if (!mapping)
    {
        // No room left above the hint: the guard page matters more than the
        // address order, so take whatever the kernel gives.
        void* mem = mmap(nullptr, mappingSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mem == MAP_FAILED)
            return nullptr;
        mapping = static_cast<char*>(mem);
        // Start over from well below the kernel's current placement rather
        // than probing past the end of the address space on every request.
        m_AddressHint.store(InitialHint(), std::memory_order_relaxed);
    }

    char* guard = mapping + mappingSize - page;
    if (m_ProtectionMode == kProtectInaccessible)
    {
        mprotect(guard, page, PROT_NONE);
        madvise(guard, page, MADV_DONTNEED);
    }
    else if (m_ProtectionMode == kProtectReadOnly)
    {
        mprotect(guard, page, PROT_READ);
    }

    char* block = reinterpret_cast<char*>(AlignDown(reinterpret_cast<uintptr_t>(guard) - size, alignment));
    Header header;
    header.size = size;
    header.offset = static_cast<uint16_t>(block - mapping);
    header.slack = static_cast<uint16_t>(slack);
    header.magic = kMagic;
    std::memcpy(block - sizeof(Header), &header, sizeof(Header));

    MutexLock lock(m_Mutex);
    size_t before = m_Table.TableBytes();
    if (!m_Table.Insert(block))
    {
        munmap(mapping, mappingSize);
        return nullptr;
    }
    AddBookkeeping(static_cast<ptrdiff_t>(m_Table.TableBytes() - before));
    RegisterAllocation(size, slack);
    return block;
}

void DebugAllocator::Deallocate(void* p)
{
    if (!p)
        return;
    Header header;
    std::memcpy(&header, static_cast<char*>(p) - sizeof(Header), sizeof(Header));
    {
        MutexLock lock(m_Mutex);
        size_t before = m_Table.TableBytes();
        m_Table.Remove(p);
        AddBookkeeping(static_cast<ptrdiff_t>(m_Table.TableBytes()) - static_cast<ptrdiff_t>(before));
        RegisterDeallocation(header.size, header.slack);
    }
    munmap(static_cast<char*>(p) - header.offset, header.size + header.slack);
}

bool DebugAllocator::TryDeallocate(void* p)
{
    if (!Owns(p))
        return false;
    Deallocate(p);
    return true;
}

void* DebugAllocator::Reallocate(void* p, size_t size, size_t alignment)
{
    if (!p)
        return Allocate(size, alignment);
    void* q = Allocate(size, alignment);
    if (!q)
        return nullptr;
    std::memcpy(q, p, std::min(size, BlockSize(p)));
    Deallocate(p);
    return q;
}

bool DebugAllocator::Owns(const void* p) const
{
    if (!p)
        return false;
    MutexLock lock(m_Mutex);
    if (!m_Table.Contains(p))
        return false;
    // The table says the memory is ours, so the header below is readable.
    Header header;
    std::memcpy(&header, static_cast<const char*>(p) - sizeof(Header), sizeof(Header));
    return header.magic == kMagic;
}

size_t DebugAllocator::BlockSize(const void* p) const
{
    Header header;
    std::memcpy(&header, static_cast<const char*>(p) - sizeof(Header), sizeof(Header));
    return static_cast<size_t>(header.size);
}
