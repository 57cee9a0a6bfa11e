// The process-wide per-thread allocator behind TempAlloc: every call acts on
// the calling thread's own allocator (its StackAllocator), found through
// thread-local storage, so temporary allocation takes no lock.
//
// The thread-local slot is shared by every instance, hence only one instance
// may exist; a second construction logs an error (and would act on the same
// per-thread allocators). A table of up to kMaxThreads attached allocators,
// guarded by a process-wide mutex, feeds the statistics.
//
// The only instantiation is TLSAllocator<StackAllocator> (in TLSAllocator.cpp).
#pragma once

#include "Runtime/Core/Memory/BaseAllocator.h"

class StackAllocator;

template<class UnderlyingAllocator>
class TLSAllocator final : public BaseAllocator
{
public:
    enum { kMaxThreads = 128 };

    explicit TLSAllocator(const char* name);
    ~TLSAllocator() override;

    // Without an attached allocator on the calling thread, Allocate and
    // Reallocate give null, TryDeallocate and Owns false.
    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* p, size_t size, size_t alignment) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Owns(const void* p) const override;
    size_t BlockSize(const void* p) const override;
    // True when the calling thread has an allocator attached.
    bool IsReady() const override;

    // Sums over every listed thread's allocator.
    size_t UsedBytes() const override;
    size_t ReservedBytes() const override;
    size_t PeakUsedBytes() const override;
    size_t BookkeepingBytes() const override;
    int LiveBlockCount() const override;

    // Takes ownership of the calling thread's allocator (which must be an
    // UnderlyingAllocator allocated under kMemManager). A thread that already
    // has one keeps it; the new one is destroyed and an error logged.
    void AttachThread(BaseAllocator* threadAllocator) override;
    // Destroys the calling thread's allocator and frees its record under kMemManager.
    void DetachThread() override;
    // Acts on the calling thread's allocator only.
    void Housekeeping(bool shuttingDown) override;

    // The calling thread's allocator, or null.
    static UnderlyingAllocator* GetCurrentThreadAllocator();
    // How many of the table's entries are in use.
    static int GetListedThreadCount();
};

extern template class TLSAllocator<StackAllocator>;
