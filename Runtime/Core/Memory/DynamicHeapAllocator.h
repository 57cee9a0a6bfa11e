// A pooled heap over TLSF. Requests smaller than the pool size are carved from
// pools obtained from the system (small requests and large requests in
// separate pool lists, so that long-lived large blocks do not pin pools full
// of small ones); larger requests go straight to the system and are kept on a
// direct list. A pool goes back to the system as soon as its last block is
// freed. The memory manager's fallback heap is one of these.
#pragma once

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Threads/Mutex.h"

class DynamicHeapAllocator : public BaseAllocator
{
public:
    // Requests below splitSize use the small-pool list. A thread-safe heap
    // locks on every operation.
    DynamicHeapAllocator(const char* name, size_t poolSize, size_t splitSize, bool threadSafe);
    // Returns every pool and direct block to the system.
    ~DynamicHeapAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* p, size_t size, size_t alignment) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Owns(const void* p) const override;
    // The TLSF block size for pooled blocks, the requested size for direct ones.
    size_t BlockSize(const void* p) const override;
    bool VerifyHeap() override;

    size_t GetPoolSize() const { return m_PoolSize; }

    // A heap that keeps its last pool keeps the only pool left when its last
    // block goes (still counted as reserved), so that a heap serving one
    // block at a time does not obtain and return a pool on every
    // allocate/free pair. Housekeeping, turning the setting off and the
    // destructor give such an idle pool back. The memory manager's fallback
    // heap keeps its last pool while it serves the process.
    void SetKeepsLastPool(bool keep);
    // Gives an idle kept pool back when shuttingDown is set.
    void Housekeeping(bool shuttingDown) override;
    int PoolCount() const;
    int DirectBlockCount() const;
    bool IsDirectBlock(const void* p) const;

private:
    struct PoolRecord
    {
        PoolRecord* prev;
        PoolRecord* next;
        void* tlsf;
        char* memory;
        size_t size;
        int liveBlocks;
        bool small; // which list it is on
    };

    struct DirectBlock
    {
        DirectBlock* next;
        void* system;
        void* user;
        size_t systemSize;
        size_t size;
    };

    class ScopedLock;

    bool IsOnlyPool(const PoolRecord* pool) const;
    void ReleaseIdlePoolsLocked();

    void* AllocateLocked(size_t size, size_t alignment);
    void* AllocateFromList(PoolRecord*& list, size_t size, size_t rounded, size_t alignment);
    void* AllocateDirect(size_t size, size_t alignment);
    bool DeallocateLocked(void* p);
    PoolRecord* FindPool(const void* p) const;
    DirectBlock* FindDirect(const void* p) const;
    void ReleasePool(PoolRecord*& list, PoolRecord* pool);
    bool NeedsLockForQuery() const;

    size_t m_SplitSize;
    PoolRecord* m_SmallPools = nullptr;
    PoolRecord* m_LargePools = nullptr;
    mutable Mutex m_Mutex;
    bool m_ThreadSafe;
    size_t m_PoolSize;
    bool m_KeepsLastPool = false;
    DirectBlock* m_DirectBlocks = nullptr;
};
