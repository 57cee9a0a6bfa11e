// The default heap behind most memory labels: blocks come from the C library
// with a header word below each (see AllocationHeader.h), and the start of
// every live block is recorded in an address table so that ownership queries
// never read memory the heap does not own.
#pragma once

#include "Runtime/Core/Memory/AllocationAddressTable.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Threads/Mutex.h"

class QuarnDefaultAllocator : public BaseAllocator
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

private:
    bool Record(const void* block);
    void Unrecord(const void* block);

    AllocationAddressTable m_Table;
    mutable Mutex m_Mutex;
};
