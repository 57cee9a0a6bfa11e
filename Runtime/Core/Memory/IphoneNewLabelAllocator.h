// The allocator behind operator new and delete: plain C-library blocks
// (posix_memalign above 8-byte alignment), so that code handing memory to
// system libraries may free it with free().
//
// Ownership is answered from an address table of the blocks this allocator
// handed out. The C library itself cannot answer it: malloc_usable_size reads
// the chunk header below the pointer, which for a pointer from another heap is
// undefined behaviour, and the manager asks every allocator about foreign
// pointers when a block is freed under the wrong label.
//
// The table is read and written without a lock; statistics and small freed
// blocks are kept per thread (ThreadCachedHeap.h). A block waiting in a
// thread's cache stays recorded; its third word holds a mark derived from
// this heap's random cookie and the block's address, which tells it from a
// live block.
#pragma once

#include "Runtime/Core/Memory/ThreadCachedHeap.h"

class IphoneNewLabelAllocator : public ThreadCachedHeap
{
public:
    explicit IphoneNewLabelAllocator(const char* name);
    ~IphoneNewLabelAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* p, size_t size, size_t alignment) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Owns(const void* p) const override;
    // The C library's size of the block (at least the requested size).
    size_t BlockSize(const void* p) const override;

private:
    bool IsCached(const void* p, size_t blockSize) const;
    void Release(void* p, size_t blockSize);

    uint64_t m_CachedCookie;
};
