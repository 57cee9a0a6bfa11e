// Fixed-size blocks carved from pages, for structures that allocate many
// equal records (listener nodes, map nodes, ...). Free blocks form a list
// threaded through their first word. Takes no lock: callers serialise.
//
// Pools may be handed to a process-wide registry, which destroys and frees
// them (label PoolAlloc) at shut-down.
#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

#include <cstddef>
#include <cstdint>

class BlockPool
{
public:
    enum { kPageGranularity = 4096, kMinBlockSize = 8 };

    // blockSize becomes at least 8; pageSize is rounded up to a multiple of
    // 4,096 (and to at least one block). Pages are allocated under label with
    // pageAlignment. The name is not copied.
    BlockPool(const char* name, size_t blockSize, size_t pageSize, MemoryLabel label, int pageAlignment = 16);
    ~BlockPool();

    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    // A block of the pool's block size; null when a page cannot be added.
    // A size above the block size logs
    // "requested larger amount than block size! requested: %d, blocksize: %d"
    // and gives null.
    void* Allocate(size_t size);
    void* Allocate() { return Allocate(m_BlockSize); }
    // Null is ignored. The block must come from this pool.
    void Deallocate(void* block);

    // A pool that may not grow serves only the pages it already has.
    void SetMayGrow(bool mayGrow) { m_MayGrow = mayGrow; }
    bool GetMayGrow() const { return m_MayGrow; }

    const char* GetName() const { return m_Name; }
    uint32_t GetBlockSize() const { return m_BlockSize; }
    uint32_t GetPageSize() const { return m_PageSize; }
    uint32_t GetBlocksPerPage() const { return m_BlocksPerPage; }
    size_t GetPageCount() const { return m_Pages.size(); }
    MemoryLabel GetLabel() const { return static_cast<MemoryLabel>(m_Label); }

private:
    bool AddPage();

    const char* m_Name;
    uint32_t m_BlockSize;
    uint32_t m_PageSize;
    uint32_t m_BlocksPerPage;
    dynamic_array<void*> m_Pages;
    void* m_FreeList;
    bool m_MayGrow;
    int32_t m_PageAlignment;
    int32_t m_Label;
};

// Owns pools until it is destroyed, then destroys each one and frees it
// under label PoolAlloc: register only pools allocated with
// QUARN_NEW(BlockPool, kMemPoolAlloc).
class BlockPoolRegistry
{
public:
    BlockPoolRegistry();
    ~BlockPoolRegistry();

    BlockPoolRegistry(const BlockPoolRegistry&) = delete;
    BlockPoolRegistry& operator=(const BlockPoolRegistry&) = delete;

    void Register(BlockPool* pool);
    size_t GetCount() const { return m_Pools.size(); }

private:
    dynamic_array<BlockPool*> m_Pools;
};

// The process-wide registry, created at start-up and destroyed at shut-down
// through the start-up table; null outside that window.
BlockPoolRegistry* GetBlockPoolRegistry();

// Hands a pool to the process-wide registry. Without a registry the call logs
// an error, returns false and the caller keeps the pool.
bool RegisterBlockPool(BlockPool* pool);
