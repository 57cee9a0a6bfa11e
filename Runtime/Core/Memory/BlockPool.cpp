/*
 * Carves pages into equal blocks and threads the free ones into a last-in, first-out list.
 * Allocate pops the head and calls AddPage only when the list is empty; Deallocate pushes the
 * block back, and pages are returned only when the pool is destroyed. The registry at the end
 * takes ownership of pools between its creation at start-up and its destruction at shut-down.
 */
#include "Runtime/Core/Memory/BlockPool.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"

#include <algorithm>
#include <cstring>

namespace
{
    // Block sizes need not be multiples of the pointer size, so the free-list
    // link may sit unaligned: read and write it bytewise.
    inline void* NextFree(void* block)
    {
        void* next;
        std::memcpy(&next, block, sizeof(next));
        return next;
    }

    inline void SetNextFree(void* block, void* next)
    {
        std::memcpy(block, &next, sizeof(next));
    }

    size_t RoundUp(size_t value, size_t multiple)
    {
        // Works for any multiple, not just powers of two: 4097 with 4096 gives 8192 / 4096 * 4096
        // = 8192.
        return (value + multiple - 1) / multiple * multiple;
    }
}

BlockPool::BlockPool(const char* name, size_t blockSize, size_t pageSize, MemoryLabel label, int pageAlignment)
    : m_Name(name)
    , m_BlockSize(static_cast<uint32_t>(std::max<size_t>(kMinBlockSize, blockSize)))
    , m_PageSize(0)
    , m_BlocksPerPage(0)
    , m_Pages(label)
    , m_FreeList(nullptr)
    , m_MayGrow(true)
    , m_PageAlignment(pageAlignment > 0 ? pageAlignment : 16)
    , m_Label(label)
{
    // A page always holds at least one block, or a pool of large blocks
    // could never hand one out.
    m_PageSize = static_cast<uint32_t>(RoundUp(std::max<size_t>({pageSize, m_BlockSize, 1}), kPageGranularity));
    // The remainder of a page stays unused: 32768 / 48 gives 682 blocks and leaves 32 bytes.
    m_BlocksPerPage = m_PageSize / m_BlockSize;
}

BlockPool::~BlockPool()
{
    // Blocks still handed out become invalid with their pages, and no destructor runs for objects
    // living in them.
    for (void* page : m_Pages)
        FreeLabeled(page, static_cast<MemoryLabel>(m_Label));
}

bool BlockPool::AddPage()
{
    if (!m_MayGrow)
        return false;
    char* page = static_cast<char*>(MallocLabeled(m_PageSize, static_cast<size_t>(m_PageAlignment), static_cast<MemoryLabel>(m_Label), kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (page)
    {
        // An unchanged size is how a failed push_back shows. A page missing from the list would
        // never be freed by the destructor, so it is given back before any block is linked.
        const size_t pagesBefore = m_Pages.size();
        m_Pages.push_back(page);
        if (m_Pages.size() == pagesBefore)
        {
            FreeLabeled(page, static_cast<MemoryLabel>(m_Label));
            page = nullptr;
        }
    }
    if (!page)
    {
        DebugLog("out of memory!", 0, "", 0, kLogModeError);
        return false;
    }

    // Chained in address order; the last block links to what was free before.
    char* last = page + static_cast<size_t>(m_BlocksPerPage - 1) * m_BlockSize;
    // With four blocks of 1024 this links offsets 0, 1024 and 2048 to their successors and stops
    // at 3072; with one block per page it does not run.
    for (char* block = page; block < last; block += m_BlockSize)
        SetNextFree(block, block + m_BlockSize);
    SetNextFree(last, m_FreeList);
    m_FreeList = page;
    return true;
}

void* BlockPool::Allocate(size_t size)
{
    if (size > m_BlockSize)
    {
        LogFormat(kLogModeError, 0, "requested larger amount than block size! requested: %d, blocksize: %d", static_cast<int>(size), static_cast<int>(m_BlockSize));
        return nullptr;
    }
    if (!m_FreeList && !AddPage())
        return nullptr;
    void* block = m_FreeList;
    // The link lives inside the block, so it must be read before the caller can overwrite it.
    m_FreeList = NextFree(block);
    return block;
}

void BlockPool::Deallocate(void* block)
{
    if (!block)
        return;
    // Overwrites the start of the block's contents; the minimum block size of 8 leaves room for
    // the pointer.
    SetNextFree(block, m_FreeList);
    m_FreeList = block;
}

BlockPoolRegistry::BlockPoolRegistry()
    : m_Pools(kMemPoolAlloc)
{
}

BlockPoolRegistry::~BlockPoolRegistry()
{
    for (BlockPool* pool : m_Pools)
        QUARN_DELETE(pool, kMemPoolAlloc);
}

void BlockPoolRegistry::Register(BlockPool* pool)
{
    if (pool)
        m_Pools.push_back(pool);
}

namespace
{
    BlockPoolRegistry* s_BlockPoolRegistry = nullptr;

    void CreateBlockPoolRegistry(void*)
    {
        if (!s_BlockPoolRegistry)
            s_BlockPoolRegistry = QUARN_NEW(BlockPoolRegistry, kMemPoolAlloc)();
    }

    void DestroyBlockPoolRegistry(void*)
    {
        QUARN_DELETE(s_BlockPoolRegistry, kMemPoolAlloc);
        // Clearing the pointer makes later registrations fail with the error below instead of
        // reaching a destroyed registry.
        s_BlockPoolRegistry = nullptr;
    }

    // Early in the start-up order, so that the pools outlive every module
    // whose clean-up may still touch them.
    constexpr int kBlockPoolRegistryOrder = -1000;
    [[maybe_unused]] const int s_BlockPoolRegistryRegistered = RegisterRuntimeInitCleanupStatic(0, CreateBlockPoolRegistry, DestroyBlockPoolRegistry, kBlockPoolRegistryOrder, nullptr);
}

BlockPoolRegistry* GetBlockPoolRegistry()
{
    return s_BlockPoolRegistry;
}

bool RegisterBlockPool(BlockPool* pool)
{
    if (!s_BlockPoolRegistry)
    {
        LogFormat(kLogModeError, 0, "Block pool %s cannot be registered: there is no block pool registry outside start-up and shut-down.", pool && pool->GetName() ? pool->GetName() : "");
        return false;
    }
    s_BlockPoolRegistry->Register(pool);
    return true;
}
