// The default heap behind most memory labels: blocks come from the C library
// with a header word below each (see AllocationHeader.h), and the start of
// every live block is recorded in an address table so that ownership queries
// never read memory the heap does not own. The table is read and written
// without a lock; statistics and small freed blocks are kept per thread
// (ThreadCachedHeap.h). A block waiting in a thread's cache carries the header
// word kCachedMark and is not owned.
#pragma once

#include "Runtime/Core/Memory/ThreadCachedHeap.h"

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

private:
    void Free(Shard* shard, void* p);
    void* AllocateFresh(Shard* shard, size_t size, size_t alignment, size_t roomSize);
};
