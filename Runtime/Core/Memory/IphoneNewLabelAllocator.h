// The allocator behind operator new and delete: plain C-library blocks
// (posix_memalign above 8-byte alignment), so that code handing memory to
// system libraries may free it with free().
//
// Ownership is answered from an address table of the blocks this allocator
// handed out. The C library itself cannot answer it: malloc_usable_size reads
// the chunk header below the pointer, which for a pointer from another heap is
// undefined behaviour, and the manager asks every allocator about foreign
// pointers when a block is freed under the wrong label.
#pragma once

#include "Runtime/Core/Memory/AllocationAddressTable.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Threads/Mutex.h"

class IphoneNewLabelAllocator : public BaseAllocator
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
    bool Record(const void* p, size_t blockSize);
    void Unrecord(const void* p, size_t blockSize);

    AllocationAddressTable m_Table;
    mutable Mutex m_Mutex;
};
