/*
 * Forwards each allocation call to the allocator attached to the calling thread and adds up the
 * statistics of the listed threads. AttachThread stores the allocator twice: in a thread-local
 * slot, which the allocation calls read without a lock, and in a table under ThreadTableMutex,
 * from which the statistics are summed. DetachThread undoes both before it destroys the allocator.
 * The factory functions at the end let the memory manager create these allocators without knowing
 * their classes.
 */
#include "Runtime/Core/Memory/TLSAllocator.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Memory/TemporaryAllocatorFactory.h"
#include "Runtime/Core/Memory/ThreadsafeLinearAllocator.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <atomic>
#include <new>

namespace
{
    // Shared by every instance of one instantiation: the reason only one
    // instance may exist.
    template<class U>
    struct ThreadAllocatorState
    {
        static thread_local U* s_Current;
        static U* s_Table[TLSAllocator<U>::kMaxThreads];
        static std::atomic<int> s_InstanceCount;
    };

    template<class U>
    thread_local U* ThreadAllocatorState<U>::s_Current = nullptr;
    template<class U>
    U* ThreadAllocatorState<U>::s_Table[TLSAllocator<U>::kMaxThreads] = {};
    template<class U>
    std::atomic<int> ThreadAllocatorState<U>::s_InstanceCount{0};

    // Guards the table. Never destroyed: threads may detach while the process
    // runs its static destructors.
    Mutex& ThreadTableMutex()
    {
        // The raw buffer has no destructor, and placing the mutex in it by placement new keeps the
        // runtime from ever destroying it.
        alignas(Mutex) static unsigned char storage[sizeof(Mutex)];
        static Mutex* mutex = new (storage) Mutex();
        return *mutex;
    }
}

template<class U>
TLSAllocator<U>::TLSAllocator(const char* name)
    : BaseAllocator(name)
{
    // fetch_add returns the old count, 0 for the first instance and 1 for a second, which is
    // reported but still constructed.
    if (ThreadAllocatorState<U>::s_InstanceCount.fetch_add(1) != 0)
        DebugLog("Only one instance of the TLS allocator is allowed because of TLS implementation", 0, "", 0, kLogModeError);
}

template<class U>
TLSAllocator<U>::~TLSAllocator()
{
    // Leaves the slots and the table alone: they belong to the threads, so destroying a second
    // instance detaches no one.
    ThreadAllocatorState<U>::s_InstanceCount.fetch_sub(1);
}

template<class U>
U* TLSAllocator<U>::GetCurrentThreadAllocator()
{
    return ThreadAllocatorState<U>::s_Current;
}

template<class U>
void* TLSAllocator<U>::Allocate(size_t size, size_t alignment)
{
    U* allocator = ThreadAllocatorState<U>::s_Current;
    // Null tells the caller to go elsewhere; in the tests MallocLabeled then serves the request
    // from TempOverflow.
    return allocator ? allocator->Allocate(size, alignment) : nullptr;
}

template<class U>
void* TLSAllocator<U>::Reallocate(void* p, size_t size, size_t alignment)
{
    U* allocator = ThreadAllocatorState<U>::s_Current;
    return allocator ? allocator->Reallocate(p, size, alignment) : nullptr;
}

template<class U>
void TLSAllocator<U>::Deallocate(void* p)
{
    if (U* allocator = ThreadAllocatorState<U>::s_Current)
        allocator->Deallocate(p);
}

template<class U>
bool TLSAllocator<U>::TryDeallocate(void* p)
{
    U* allocator = ThreadAllocatorState<U>::s_Current;
    return allocator ? allocator->TryDeallocate(p) : false;
}

template<class U>
bool TLSAllocator<U>::Owns(const void* p) const
{
    U* allocator = ThreadAllocatorState<U>::s_Current;
    return allocator ? allocator->Owns(p) : false;
}

template<class U>
size_t TLSAllocator<U>::BlockSize(const void* p) const
{
    U* allocator = ThreadAllocatorState<U>::s_Current;
    return allocator ? allocator->BlockSize(p) : 0;
}

template<class U>
bool TLSAllocator<U>::IsReady() const
{
    return ThreadAllocatorState<U>::s_Current != nullptr;
}

template<class U>
void TLSAllocator<U>::Housekeeping(bool shuttingDown)
{
    if (U* allocator = ThreadAllocatorState<U>::s_Current)
        allocator->Housekeeping(shuttingDown);
}

namespace
{
    template<class U, class Value, class Read>
    Value SumOverThreads(Read read)
    {
        // Held for the whole walk, because DetachThread removes its entry under the same mutex
        // before deleting; a listed allocator therefore stays alive while it is read. Owners keep
        // allocating meanwhile, so the sum is not a picture of one instant.
        MutexLock lock(ThreadTableMutex());
        Value total = 0;
        for (U* allocator : ThreadAllocatorState<U>::s_Table)
        {
            if (allocator)
                total += read(allocator);
        }
        return total;
    }
}

template<class U>
size_t TLSAllocator<U>::UsedBytes() const
{
    return SumOverThreads<U, size_t>([](U* a) { return a->UsedBytes(); });
}

template<class U>
size_t TLSAllocator<U>::ReservedBytes() const
{
    return SumOverThreads<U, size_t>([](U* a) { return a->ReservedBytes(); });
}

template<class U>
size_t TLSAllocator<U>::PeakUsedBytes() const
{
    // Adds peaks that threads may have reached at different times: 300 and 500 bytes give 800,
    // even if both were never in use together.
    return SumOverThreads<U, size_t>([](U* a) { return a->PeakUsedBytes(); });
}

template<class U>
size_t TLSAllocator<U>::BookkeepingBytes() const
{
    return SumOverThreads<U, size_t>([](U* a) { return a->BookkeepingBytes(); });
}

template<class U>
int TLSAllocator<U>::LiveBlockCount() const
{
    return SumOverThreads<U, int>([](U* a) { return a->LiveBlockCount(); });
}

template<class U>
int TLSAllocator<U>::GetListedThreadCount()
{
    return SumOverThreads<U, int>([](U*) { return 1; });
}

template<class U>
void TLSAllocator<U>::AttachThread(BaseAllocator* threadAllocator)
{
    U* allocator = dynamic_cast<U*>(threadAllocator);
    if (!allocator)
    {
        if (threadAllocator)
            LogFormat(kLogModeError, 0, "%s: allocator %s cannot serve as a thread's temporary allocator.", GetName(), threadAllocator->GetName());
        return;
    }
    // Checked before anything is stored, so the discarded allocator was never visible in the slot
    // or the table.
    if (ThreadAllocatorState<U>::s_Current)
    {
        LogFormat(kLogModeError, 0, "%s: this thread already has a temporary allocator; the new one is discarded.", GetName());
        QUARN_DELETE(allocator, kMemManager);
        return;
    }

    ThreadAllocatorState<U>::s_Current = allocator;
    MutexLock lock(ThreadTableMutex());
    // Takes the first free entry, since detached threads leave gaps. With all 128 taken nothing is
    // stored: the thread still allocates from its stack, but the statistics omit it.
    for (U*& entry : ThreadAllocatorState<U>::s_Table)
    {
        if (!entry)
        {
            entry = allocator;
            break;
        }
    }
}

template<class U>
void TLSAllocator<U>::DetachThread()
{
    U* allocator = ThreadAllocatorState<U>::s_Current;
    if (!allocator)
        return;
    // Cleared first, so that nothing on this thread can reach the allocator while it is being
    // destroyed.
    ThreadAllocatorState<U>::s_Current = nullptr;
    {
        // The inner scope unlocks before the delete, so the destructor does not run under the
        // table mutex.
        MutexLock lock(ThreadTableMutex());
        for (U*& entry : ThreadAllocatorState<U>::s_Table)
        {
            if (entry == allocator)
            {
                entry = nullptr;
                break;
            }
        }
    }
    // kMemManager must match the label CreateThreadStackAllocator allocates with.
    QUARN_DELETE(allocator, kMemManager);
}

// The header declares this instantiation extern, so other files link to the code generated here;
// another underlying allocator would need a line of its own.
template class TLSAllocator<StackAllocator>;

// The memory manager builds the temporary allocators through these, so that
// it does not depend on their headers.

namespace
{
    bool StorageFits(void* storage, size_t storageSize, size_t size, size_t alignment)
    {
        return storage != nullptr && storageSize >= size && (reinterpret_cast<uintptr_t>(storage) & (alignment - 1)) == 0;
    }
}

BaseAllocator* CreateThreadTemporaryAllocator(void* storage, size_t storageSize, const char* name)
{
    using ThreadTemporaryAllocator = TLSAllocator<StackAllocator>;
    if (!StorageFits(storage, storageSize, sizeof(ThreadTemporaryAllocator), alignof(ThreadTemporaryAllocator)))
        return nullptr;
    // The object lives in the caller's storage, so it must be ended by calling its destructor, not
    // by delete.
    return new (storage) ThreadTemporaryAllocator(name);
}

BaseAllocator* CreateJobTemporaryAllocator(void* storage, size_t storageSize, const char* name, size_t blockSize, int maxBlockCount)
{
    if (!StorageFits(storage, storageSize, sizeof(ThreadsafeLinearAllocator), alignof(ThreadsafeLinearAllocator)))
        return nullptr;
    return new (storage) ThreadsafeLinearAllocator(blockSize, maxBlockCount, name);
}

BaseAllocator* CreateThreadStackAllocator(const char* name, size_t stackSize, MemoryLabel overflowLabel)
{
    return QUARN_NEW(StackAllocator, kMemManager)(stackSize, overflowLabel, name);
}
