// Every block the engine allocates names a memory label; the memory manager
// maps labels to allocators, grows and frees blocks through them, and writes
// the out-of-memory report. It exists before any other engine code runs:
// until the main thread attaches, every request goes to a fallback heap.
//
// Failed allocations never stop the process: they print and log the
// out-of-memory report and return null (or return null silently when the
// caller passes kAllocateOptionReturnNullIfOutOfMemory).
#pragma once

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

class BaseAllocator;
class SmallString;

enum
{
    kAllocateOptionNone = 0,
    kAllocateOptionReturnNullIfOutOfMemory = 1,
};

void* MallocLabeled(size_t size, size_t alignment, MemoryLabel label, int options = kAllocateOptionNone, const char* file = nullptr, int line = 0);
void* MallocLabeledAligned(size_t size, MemoryLabel label, size_t alignment, const char* file, int line);
void* CallocLabeled(size_t count, size_t size, size_t alignment, MemoryLabel label, int options = kAllocateOptionNone, const char* file = nullptr, int line = 0);
void* ReallocLabeled(void* p, size_t size, size_t alignment, MemoryLabel label, int options = kAllocateOptionNone, const char* file = nullptr, int line = 0);
void FreeLabeled(void* p, MemoryLabel label);
void FreeLabeledNoThrow(void* p, MemoryLabel label) noexcept;
// The same calls for the global operators new and delete: label NewDelete,
// alignment 16, options 0, line 0.
void* MallocNewDelete(size_t size, const char* file);
void FreeNewDelete(void* p) noexcept;

#define QUARN_MALLOC(label, size) MallocLabeled((size), 16, (label), kAllocateOptionNone, __FILE__, __LINE__)
#define QUARN_MALLOC_NULL(label, size) MallocLabeled((size), 16, (label), kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__)
#define QUARN_MALLOC_ALIGNED(label, size, align) MallocLabeled((size), (align), (label), kAllocateOptionNone, __FILE__, __LINE__)
#define QUARN_CALLOC(label, count, size) CallocLabeled((count), (size), 16, (label), kAllocateOptionNone, __FILE__, __LINE__)
#define QUARN_REALLOC(label, ptr, size) ReallocLabeled((ptr), (size), 16, (label), kAllocateOptionNone, __FILE__, __LINE__)
#define QUARN_REALLOC_ALIGNED(label, ptr, size, align) ReallocLabeled((ptr), (size), (align), (label), kAllocateOptionNone, __FILE__, __LINE__)
#define QUARN_FREE(label, ptr) FreeLabeled((ptr), (label))

// Placement form: QUARN_NEW(Foo, kMemManager)(args). A failed allocation
// yields null without running the constructor.
#define QUARN_NEW(Type, label) new (MallocLabeled(sizeof(Type), alignof(Type), (label), kAllocateOptionNone, __FILE__, __LINE__)) Type
#define QUARN_NEW_ALIGNED(Type, label, align) new (MallocLabeled(sizeof(Type), (align), (label), kAllocateOptionNone, __FILE__, __LINE__)) Type
// Runs the destructor, then frees under the label. Null is ignored.
#define QUARN_DELETE(ptr, label) DeleteLabeled((ptr), (label))

template<class T>
void DeleteLabeled(T* p, MemoryLabel label)
{
    if (!p)
        return;
    void* block;
    if constexpr (std::is_polymorphic_v<T>)
        block = dynamic_cast<void*>(p); // the start of the most derived object
    else
        block = static_cast<void*>(const_cast<std::remove_cv_t<T>*>(p));
    p->~T();
    FreeLabeled(block, label);
}

class MemoryManager
{
public:
    enum
    {
        kMaxRegisteredAllocators = 16,
        kFallbackPoolSize = 1024 * 1024,
        kMainThreadTempStackSize = 1024 * 1024,
        kTempJobBlockSize = 256 * 1024,
        kTempJobMaxBlocks = 64,
        kArenaSize = 16 * 1024,
        kOutOfMemoryReportLine = 1029,
    };

    // The process-wide manager is built by GetMemoryManager. Tests may build
    // their own instance; one without temporary allocators leaves the single
    // per-thread temporary allocator to the process-wide manager.
    explicit MemoryManager(bool withTemporaryAllocators = true);
    // Only test instances are destroyed; the process-wide manager lives forever.
    ~MemoryManager();

    MemoryManager(const MemoryManager&) = delete;
    MemoryManager& operator=(const MemoryManager&) = delete;

    void* Allocate(size_t size, size_t alignment, MemoryLabel label, int options = kAllocateOptionNone, const char* file = nullptr, int line = 0);
    // The common cases of Allocate and Deallocate, served by the calling
    // thread's cache of an engine heap, for the entry points in the manager's
    // own file to run inline. Null or false: the request needs the full call.
    inline void* AllocateFromThreadCache(size_t size, size_t alignment, MemoryLabel label);
    inline bool FreeToThreadCache(void* p, MemoryLabel label);
    // The same for the default heaps' labels without any call (see
    // QuarnDefaultAllocator::AllocateFromCacheLeaf); the forms above follow
    // when these decline.
    inline void* AllocateFromThreadCacheLeaf(size_t size, size_t alignment, MemoryLabel label);
    inline bool FreeToThreadCacheLeaf(void* p, MemoryLabel label);
    // Allocate for callers that have counted the request already (GetThreadAllocationCount).
    void* AllocateUncounted(size_t size, size_t alignment, MemoryLabel label, int options, const char* file, int line);
    void* Reallocate(void* p, size_t size, size_t alignment, MemoryLabel label, int options = kAllocateOptionNone, const char* file = nullptr, int line = 0);
    void Deallocate(void* p, MemoryLabel label);
    // Deallocate for callers that have tried the calling thread's cache already.
    void DeallocateUncached(void* p, MemoryLabel label);

    BaseAllocator* AllocatorForLabel(MemoryLabel label) const;
    BaseAllocator* FindOwningAllocator(const void* p) const;
    void FreeAnywhere(void* p);

    // Called by every engine thread before its entry function; the first call
    // on the main thread installs the allocators.
    void AttachThread(size_t tempStackSize);
    // Called by every engine thread after its entry function; on the main
    // thread it also takes the allocators down again.
    void DetachThread();
    void FrameHousekeeping(bool shuttingDown);
    void AppendOverview(SmallString& text) const;
    // Prints and logs the out-of-memory report; the caller returns null.
    void ReportOutOfMemory(size_t size, size_t alignment, MemoryLabel label, int line, const char* file);

    // Custom allocators get labels kMemFirstCustomLabel + slot. Returns the
    // label, or -1 when all slots are taken. The allocator is not owned.
    int RegisterCustomAllocator(BaseAllocator* allocator);
    void UnregisterCustomAllocator(int label);

    bool IsInstalled() const { return m_AllocatorsInstalled; }
    bool IsActive() const { return m_Active.load(std::memory_order_acquire); }
    bool IsDebugAllocatorInUse() const { return m_DebugAllocatorInUse; }
    int GetRegisteredAllocatorCount() const { return m_RegisteredAllocatorCount; }
    BaseAllocator* GetRegisteredAllocator(int index) const;
    BaseAllocator* GetFallbackAllocator() const { return m_FallbackAllocator; }
    BaseAllocator* GetThreadTemporaryAllocator() const { return m_ThreadTempAllocator; }

    // The alignment every allocator sees: a power of two of at least 16, or 0
    // when the request cannot be represented.
    static size_t AdjustAlignment(size_t alignment);

private:
    // Sizes at most this large may take the short allocation path: far from
    // the impossible-size limit.
    static constexpr size_t kFastPathMaxSize = size_t(1) << 40;
    // The short path's call into the label's allocator (default alignment), with the out-of-memory report.
    __attribute__((noinline)) void* AllocateWithLabelAllocator(size_t size, MemoryLabel label, int options, const char* file, int line);
    __attribute__((noinline)) void* AllocateRouted(size_t size, size_t alignment, MemoryLabel label, int options, const char* file, int line);
    __attribute__((noinline)) void DeallocateRouted(void* p, MemoryLabel label);
    void InstallAllocators();
    void RegisterAllocator(BaseAllocator* allocator);
    void* ArenaAllocate(size_t size, size_t alignment);
    template<class T, class... Args>
    T* ArenaNew(Args&&... args);
    void RouteAllLabels(BaseAllocator* allocator, uint8_t kind = 0);
    bool RefuseImpossibleSize(size_t size, size_t alignment, int options);
    void* AllocateWithAllocator(BaseAllocator* allocator, size_t size, size_t alignment, MemoryLabel label, int options, const char* file, int line);
    void* MoveBlock(void* p, size_t size, size_t alignment, MemoryLabel label, int options, const char* file, int line);
    BaseAllocator* CustomAllocator(int slot) const;

    int32_t m_RegisteredAllocatorCount = 0;
    BaseAllocator* m_RegisteredAllocators[kMaxRegisteredAllocators] = {};
    bool m_AllocatorsInstalled = false;
    std::atomic<bool> m_Active{false};
    bool m_WithTemporaryAllocators;
    bool m_DebugAllocatorInUse = false;
    BaseAllocator* m_ThreadTempAllocator = nullptr;
    BaseAllocator* m_FallbackAllocator = nullptr;
    mutable Mutex m_CustomAllocatorMutex;
    // Held while a thread attaches or detaches, so that a thread that starts
    // while the main thread tears the allocators down (a worker scheduled
    // late at process exit) finds them either whole or gone.
    Mutex m_ThreadAttachMutex;
    // A slot value of kMemCustomSlotCount or less is the next free slot, not an allocator.
    uintptr_t m_CustomAllocators[kMemCustomSlotCount];
    uintptr_t m_FirstFreeCustomSlot = 0;
    BaseAllocator* m_LabelAllocators[kMemLabelCount] = {};
    // Which of the engine's own heaps serves each label, so that the common
    // requests can run the heap's short path inline.
    enum : uint8_t { kOtherHeap, kDefaultHeap, kNewDeleteHeap };
    uint8_t m_LabelHeapKinds[kMemLabelCount] = {};
    void RouteLabel(MemoryLabel label, BaseAllocator* allocator, uint8_t kind = kOtherHeap);

    // The built-in allocators are constructed here so that bringing the
    // manager up needs no allocation.
    size_t m_ArenaUsed = 0;
    size_t m_ArenaAfterFallback = 0;
    alignas(64) unsigned char m_Arena[kArenaSize];
};

// The process-wide manager, constructed on first use and never destroyed.
// Once built, reaching it is one load: allocation paths call this on every request.
MemoryManager& CreateMemoryManager();
extern std::atomic<MemoryManager*> g_MemoryManagerInstance;
inline MemoryManager& GetMemoryManager()
{
    MemoryManager* manager = g_MemoryManagerInstance.load(std::memory_order_acquire);
    if (__builtin_expect(manager != nullptr, 1))
        return *manager;
    return CreateMemoryManager();
}

// Attach the calling (main) thread with a 1 MB temporary stack / detach it.
void InitMainThreadMemory();
void ShutdownMainThreadMemory();
// Registers a function ShutdownMainThreadMemory calls on the main thread
// before the allocators go, the latest registered first: a subsystem whose
// own threads may still be freeing memory stops or drains them there. At most
// eight; a ninth is refused (false). Registering does not allocate.
bool AddBeforeMemoryShutdownCallback(void (*callback)());

// How many allocations and reallocations the calling thread has asked the
// memory manager for since it started. Tests read it before and after code
// that must not allocate.
uint64_t GetThreadAllocationCount();
