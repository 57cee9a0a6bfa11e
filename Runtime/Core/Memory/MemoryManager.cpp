/*
 * Routes each labelled request to an allocator through a table indexed by label. The free
 * functions at the end try the calling thread's cache first and hand whatever it declines to the
 * manager, which adjusts alignment, refuses impossible sizes and reports exhaustion. The main
 * thread's first AttachThread builds the allocators inside the manager's own arena and sets
 * m_Active; before that, and again after the main thread's DetachThread, the fallback heap serves
 * everything. A free trusts its label first and searches for the real owner when that allocator
 * does not know the block. Tables and allocators must be complete before m_Active is set, since
 * the fast paths check little else.
 */
#include "Runtime/Core/Memory/MemoryManager.h"

#include "Runtime/Core/Containers/SmallString.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/DebugAllocator.h"
#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/IphoneNewLabelAllocator.h"
#include "Runtime/Core/Memory/QuarnDefaultAllocator.h"
#include "Runtime/Core/Process/CommandLine.h"
#include "Runtime/Core/Threads/Thread.h"

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// The temporary allocators (per-thread stacks, job-temporary linear heap) are
// created through TemporaryAllocatorFactory.h once their code is present.
// A build may also decide explicitly by defining QUARN_HAS_TEMPORARY_ALLOCATORS.
#ifndef QUARN_HAS_TEMPORARY_ALLOCATORS
#if __has_include("Runtime/Core/Memory/TLSAllocator.h")
#define QUARN_HAS_TEMPORARY_ALLOCATORS 1
#else
#define QUARN_HAS_TEMPORARY_ALLOCATORS 0
#endif
#endif
#if QUARN_HAS_TEMPORARY_ALLOCATORS
#include "Runtime/Core/Memory/TemporaryAllocatorFactory.h"
#endif

namespace
{
    // Requests are refused when size + alignment + this margin would not fit in 64 bits.
    constexpr size_t kImpossibleSizeMargin = 65536;
    // Reserved in one step before the report is written, so that appending to it seldom has to ask
    // for more memory while memory is short.
    constexpr size_t kOutOfMemoryReportReserve = 30720;
    // Splits the fallback heap's pools between short strings and node-sized
    // blocks on one side and buffers on the other.
    constexpr size_t kFallbackSplitSize = 256;
    // Room reserved in the arena for each temporary allocator built elsewhere.
    constexpr size_t kTemporaryAllocatorStorage = 2048;
    constexpr int kLogModeOutOfMemoryReport = 0x8011;

    // Set while this thread builds a report. The report's own text needs memory, and a failure
    // there would otherwise start another report, and so on without end. Being per thread, it does
    // not silence a report from another thread.
    thread_local bool t_ReportingOutOfMemory = false;

    // Formats into a stack buffer first and touches the string's size only for long results. A
    // 600-character result does not fit in 512 bytes, so the string grows by 600 and the text is
    // formatted a second time straight into it.
    void AppendFormat(SmallString& text, const char* format, ...)
    {
        char buffer[512];
        va_list args;
        va_start(args, format);
        int length = std::vsnprintf(buffer, sizeof(buffer), format, args);
        va_end(args);
        if (length < 0)
            return;
        // vsnprintf returns the length without the terminator, so 511 characters still fit and 512
        // do not.
        if (static_cast<size_t>(length) < sizeof(buffer))
        {
            text.append(buffer, static_cast<size_t>(length));
            return;
        }
        // Long allocator or file names: format again into the string itself.
        size_t oldSize = text.size();
        text.resize(oldSize + static_cast<size_t>(length));
        if (text.size() != oldSize + static_cast<size_t>(length))
            return; // could not grow; keep what we have
        // The first vsnprintf used up the argument list, so it has to be started again. The length
        // + 1 below lets the terminator land on the string's own terminating position.
        va_start(args, format);
        std::vsnprintf(text.data() + oldSize, static_cast<size_t>(length) + 1, format, args);
        va_end(args);
    }

    void LogImpossibleSize(int options)
    {
        // A caller that accepts null gets a warning; for others the same message is fatal.
        int mode = (options & kAllocateOptionReturnNullIfOutOfMemory) ? kLogModeWarning : (kLogModeError | kLogModeFatal);
        DebugLog("Overflow in memory allocator.", 0, "", 0, mode);
    }

    void LogLabelWithoutAllocator(int label)
    {
        char message[96];
        std::snprintf(message, sizeof(message), "Memory label %d names no allocator.", label);
        DebugLog(message, 0, "", 0, kLogModeError | kLogModeFatal);
    }
}

MemoryManager::MemoryManager(bool withTemporaryAllocators)
    : m_WithTemporaryAllocators(withTemporaryAllocators)
{
    // Free custom slots form a chain in which each holds the index of the next free one: slot 0
    // holds 1, slot 1 holds 2, and the last holds kMemCustomSlotCount, which marks the end.
    // CustomAllocator tells these small numbers from pointers.
    for (int slot = 0; slot < kMemCustomSlotCount; ++slot)
        m_CustomAllocators[slot] = static_cast<uintptr_t>(slot + 1);
    DynamicHeapAllocator* fallback = ArenaNew<DynamicHeapAllocator>("ALLOC_FALLBACK", size_t(kFallbackPoolSize), kFallbackSplitSize, true);
    // Until the allocators are installed this heap serves every request.
    fallback->SetKeepsLastPool(true);
    m_FallbackAllocator = fallback;
    // DetachThread rewinds the arena to this mark, which keeps the fallback heap and drops
    // everything built after it.
    m_ArenaAfterFallback = m_ArenaUsed;
    RouteAllLabels(m_FallbackAllocator);
}

MemoryManager::~MemoryManager()
{
    // Cleared first so that later requests turn to the fallback heap. The allocators were built by
    // placement new inside m_Arena, so their destructors are called by hand and no storage is
    // freed. The fallback heap is not in the registered list and is destroyed last.
    m_Active.store(false, std::memory_order_release);
    m_ThreadTempAllocator = nullptr;
    for (int i = m_RegisteredAllocatorCount - 1; i >= 0; --i)
        m_RegisteredAllocators[i]->~BaseAllocator();
    m_RegisteredAllocatorCount = 0;
    m_FallbackAllocator->~BaseAllocator();
}

void* MemoryManager::ArenaAllocate(size_t size, size_t alignment)
{
    // Rounds the offset up; the alignment must be a power of two. With 100 bytes used and an
    // alignment of 64, (100 + 63) & ~63 gives 128, and a 40-byte request then leaves m_ArenaUsed
    // at 168. Only the offset is rounded, so the address is no better aligned than m_Arena itself.
    size_t start = (m_ArenaUsed + alignment - 1) & ~(alignment - 1);
    if (start + size > sizeof(m_Arena))
    {
        // The arena is sized for the built-in allocators; running out is a build fault.
        PrintConsole("MemoryManager: built-in allocator arena exhausted.\n");
        return nullptr;
    }
    m_ArenaUsed = start + size;
    return m_Arena + start;
}

template<class T, class... Args>
T* MemoryManager::ArenaNew(Args&&... args)
{
    // Null when the arena is full, in which case no constructor runs. Objects made here must be
    // ended by an explicit destructor call, not by delete.
    void* storage = ArenaAllocate(sizeof(T), alignof(T));
    return storage ? new (storage) T(static_cast<Args&&>(args)...) : nullptr;
}

// The kind tells the fast paths which concrete class to static_cast the allocator to, and they do
// not check it. kDefaultHeap may therefore go only with a QuarnDefaultAllocator, and
// kNewDeleteHeap only with an IphoneNewLabelAllocator.
void MemoryManager::RouteAllLabels(BaseAllocator* allocator, uint8_t kind)
{
    for (BaseAllocator*& entry : m_LabelAllocators)
        entry = allocator;
    for (uint8_t& entry : m_LabelHeapKinds)
        entry = kind;
}

void MemoryManager::RouteLabel(MemoryLabel label, BaseAllocator* allocator, uint8_t kind)
{
    // Indexes the tables directly, so the label must be a regular one below kMemLabelCount; custom
    // labels live in m_CustomAllocators instead.
    m_LabelAllocators[label] = allocator;
    m_LabelHeapKinds[label] = kind;
}

// The order of registration matters: FindOwningAllocator searches in this order and teardown runs
// backwards through it. A null allocator, or one beyond kMaxRegisteredAllocators, is ignored.
void MemoryManager::RegisterAllocator(BaseAllocator* allocator)
{
    if (!allocator || m_RegisteredAllocatorCount >= kMaxRegisteredAllocators)
        return;
    m_RegisteredAllocators[m_RegisteredAllocatorCount++] = allocator;
}

BaseAllocator* MemoryManager::GetRegisteredAllocator(int index) const
{
    return index >= 0 && index < m_RegisteredAllocatorCount ? m_RegisteredAllocators[index] : nullptr;
}

// Turns any requested alignment into one the allocators accept: 0 and 8 become 16, 24 becomes 32,
// 64 stays. Above the highest power of two that size_t can hold there is nothing to round up to,
// so the answer is 0, which RefuseImpossibleSize then rejects.
size_t MemoryManager::AdjustAlignment(size_t alignment)
{
    if (alignment == 0)
        alignment = 1;
    if (alignment > (size_t(1) << (sizeof(size_t) * 8 - 1)))
        return 0;
    // Every allocator relies on power-of-two alignments of at least 16.
    return std::bit_ceil(std::max<size_t>(alignment, 16));
}

bool MemoryManager::RefuseImpossibleSize(size_t size, size_t alignment, int options)
{
    // ~size is the room left above size in 64 bits, so comparing against it avoids an addition
    // that could wrap. With alignment 16 the sum is 65552: a size that leaves exactly 65552 bytes
    // of room passes, and one byte more is refused.
    if (alignment != 0 && alignment + kImpossibleSizeMargin <= ~size)
        return false;
    LogImpossibleSize(options);
    return true;
}

BaseAllocator* MemoryManager::CustomAllocator(int slot) const
{
    // Values from 0 to kMemCustomSlotCount are links of the free chain, and anything larger is an
    // allocator's address. A free slot thus reads as null.
    uintptr_t value = m_CustomAllocators[slot];
    return value > static_cast<uintptr_t>(kMemCustomSlotCount) ? reinterpret_cast<BaseAllocator*>(value) : nullptr;
}

// Regular labels index the routing table and custom labels count up from kMemFirstCustomLabel.
// Null means that the label is out of range or its custom slot is free.
BaseAllocator* MemoryManager::AllocatorForLabel(MemoryLabel label) const
{
    if (label >= 0 && label < kMemLabelCount)
        return m_LabelAllocators[label];
    int slot = label - kMemFirstCustomLabel;
    if (slot >= 0 && slot < kMemCustomSlotCount)
        return CustomAllocator(slot);
    return nullptr;
}

void* MemoryManager::AllocateWithAllocator(BaseAllocator* allocator, size_t size, size_t alignment, MemoryLabel label, int options, const char* file, int line)
{
    // A failure is reported here unless the caller asked for a plain null; either way null is
    // returned.
    void* p = allocator->Allocate(size, alignment);
    if (!p && !(options & kAllocateOptionReturnNullIfOutOfMemory))
        ReportOutOfMemory(size, alignment, label, line, file);
    return p;
}

namespace
{
// Counts requests, not successes. Each thread has its own counter, so raising it needs no atomic
// operation.
thread_local uint64_t t_AllocationCount = 0;
}

uint64_t GetThreadAllocationCount()
{
    return t_AllocationCount;
}

// The common case, kept small: a regular or job-temporary label with the
// default alignment while the allocators are installed, served from the
// calling thread's cache of an engine heap. Null when it cannot be served
// that way; nothing has changed then. Not counted here.
__attribute__((always_inline)) inline void* MemoryManager::AllocateFromThreadCache(size_t size, size_t alignment, MemoryLabel label)
{
    // The cast to unsigned folds two range tests into one, because a negative label becomes a huge
    // number. The acquire load pairs with the release store in InstallAllocators, so a thread that
    // sees m_Active set also sees the finished tables and heaps.
    if (__builtin_expect(alignment <= 16 && label != kMemTempAlloc && static_cast<unsigned>(label) < static_cast<unsigned>(kMemLabelCount)
        && m_Active.load(std::memory_order_acquire), 1))
    {
        // The heaps take sizes 1 to their largest bin; anything else is left to the full path.
        uint8_t kind = m_LabelHeapKinds[label];
        if (kind == kDefaultHeap)
            return static_cast<QuarnDefaultAllocator*>(m_LabelAllocators[label])->AllocateFromCache(size);
        if (kind == kNewDeleteHeap)
            return static_cast<IphoneNewLabelAllocator*>(m_LabelAllocators[label])->AllocateFromCache(size);
    }
    return nullptr;
}

// Serves kDefaultHeap labels only. A kNewDeleteHeap label is declined here and gets its turn in
// AllocateFromThreadCache, once the request reaches AllocateUncounted.
__attribute__((always_inline)) inline void* MemoryManager::AllocateFromThreadCacheLeaf(size_t size, size_t alignment, MemoryLabel label)
{
    if (__builtin_expect(alignment <= 16 && label != kMemTempAlloc && static_cast<unsigned>(label) < static_cast<unsigned>(kMemLabelCount)
        && m_Active.load(std::memory_order_acquire) && m_LabelHeapKinds[label] == kDefaultHeap, 1))
        return static_cast<QuarnDefaultAllocator*>(m_LabelAllocators[label])->AllocateFromCacheLeaf(size);
    return nullptr;
}

void* MemoryManager::Allocate(size_t size, size_t alignment, MemoryLabel label, int options, const char* file, int line)
{
    // Callers that have already counted their request go to AllocateUncounted directly, so that it
    // is not counted again.
    ++t_AllocationCount;
    return AllocateUncounted(size, alignment, label, options, file, line);
}

void* MemoryManager::AllocateUncounted(size_t size, size_t alignment, MemoryLabel label, int options, const char* file, int line)
{
    if (void* p = AllocateFromThreadCache(size, alignment, label))
        return p;
    // Small requests of default alignment that the cache declined skip the checks of
    // AllocateRouted. A size of 0 wraps in size - 1, fails this test and is made 1 byte there.
    if (alignment <= 16 && size - 1 < kFastPathMaxSize && label != kMemTempAlloc && static_cast<unsigned>(label) < static_cast<unsigned>(kMemLabelCount)
        && m_Active.load(std::memory_order_acquire))
        return AllocateWithLabelAllocator(size, label, options, file, line);
    return AllocateRouted(size, alignment, label, options, file, line);
}

// The caller must have checked that the label is a regular one and that the allocators are
// installed; neither is tested again. The alignment is fixed at 16, the smallest that
// AdjustAlignment would give.
void* MemoryManager::AllocateWithLabelAllocator(size_t size, MemoryLabel label, int options, const char* file, int line)
{
    if (void* p = m_LabelAllocators[label]->Allocate(size, 16); __builtin_expect(p != nullptr, 1))
        return p;
    if (!(options & kAllocateOptionReturnNullIfOutOfMemory))
        ReportOutOfMemory(size, 16, label, line, file);
    return nullptr;
}

void* MemoryManager::AllocateRouted(size_t size, size_t alignment, MemoryLabel label, int options, const char* file, int line)
{
    // An empty request still gets a block of its own, served as 1 byte.
    if (size == 0)
        size = 1;
    // Has to come before the size check, which reads an alignment of 0 as impossible.
    alignment = AdjustAlignment(alignment);
    if (RefuseImpossibleSize(size, alignment, options))
        return nullptr;

    // While inactive the label does not matter, not even a custom one: the fallback heap serves
    // them all.
    if (!m_Active.load(std::memory_order_acquire))
        return AllocateWithAllocator(m_FallbackAllocator, size, alignment, label, options, file, line);

    // When there is no temporary allocator ready, the request moves to kMemTempOverflow.
    // DeallocateRouted makes the same turn for frees, and a block allocated before the temporary
    // allocator became ready is still found there by the owner search.
    if (label == kMemTempAlloc)
    {
        BaseAllocator* temp = m_ThreadTempAllocator;
        if (temp && temp->IsReady())
            return AllocateWithAllocator(temp, size, alignment, label, options, file, line);
        label = kMemTempOverflow;
    }

    BaseAllocator* allocator = AllocatorForLabel(label);
    // Reached for a label outside both ranges or a custom label whose slot is free.
    if (!allocator)
    {
        LogLabelWithoutAllocator(label);
        return nullptr;
    }
    return AllocateWithAllocator(allocator, size, alignment, label, options, file, line);
}

// The common case of freeing: a block of an engine heap under a regular
// label while the allocators are installed, kept in the calling thread's
// cache (or, for the operator new heap, given back). False when the block
// must take the full path; nothing has changed then.
__attribute__((always_inline)) inline bool MemoryManager::FreeToThreadCache(void* p, MemoryLabel label)
{
    // Labels up to and including kMemTempOverflow are left to DeallocateRouted, which has its own
    // rules for temporary memory.
    if (__builtin_expect(p != nullptr && label > kMemTempOverflow && static_cast<unsigned>(label) < static_cast<unsigned>(kMemLabelCount)
        && m_Active.load(std::memory_order_acquire), 1))
    {
        uint8_t kind = m_LabelHeapKinds[label];
        if (kind == kDefaultHeap)
            return static_cast<QuarnDefaultAllocator*>(m_LabelAllocators[label])->FreeToCache(p);
        if (kind == kNewDeleteHeap)
            return static_cast<IphoneNewLabelAllocator*>(m_LabelAllocators[label])->TryDeallocateInline(p);
    }
    return false;
}

// The counterpart of AllocateFromThreadCacheLeaf: it takes kDefaultHeap labels only, and
// FreeAfterLeafDeclined offers the block to the wider form afterwards.
__attribute__((always_inline)) inline bool MemoryManager::FreeToThreadCacheLeaf(void* p, MemoryLabel label)
{
    if (__builtin_expect(p != nullptr && label > kMemTempOverflow && static_cast<unsigned>(label) < static_cast<unsigned>(kMemLabelCount)
        && m_Active.load(std::memory_order_acquire) && m_LabelHeapKinds[label] == kDefaultHeap, 1))
        return static_cast<QuarnDefaultAllocator*>(m_LabelAllocators[label])->FreeToCacheLeaf(p);
    return false;
}

void MemoryManager::Deallocate(void* p, MemoryLabel label)
{
    if (!p || FreeToThreadCache(p, label))
        return;
    DeallocateUncached(p, label);
}

// For callers that have already tried the thread cache. The label's allocator is still asked
// first, since it owns the block in the usual case and the search through the others is much
// longer.
void MemoryManager::DeallocateUncached(void* p, MemoryLabel label)
{
    if (!p)
        return;
    // A regular label while the allocators are installed.
    if (label > kMemTempOverflow && static_cast<unsigned>(label) < static_cast<unsigned>(kMemLabelCount) && m_Active.load(std::memory_order_acquire))
    {
        if (!m_LabelAllocators[label]->TryDeallocate(p))
            FreeAnywhere(p); // freed under a label other than its own: find the owner
        return;
    }
    DeallocateRouted(p, label);
}

// Handles what the shorter paths leave over: frees while inactive, temporary labels, and custom
// labels.
void MemoryManager::DeallocateRouted(void* p, MemoryLabel label)
{
    if (!m_Active.load(std::memory_order_acquire))
    {
        FreeAnywhere(p);
        return;
    }

    if (label == kMemTempAlloc)
    {
        BaseAllocator* temp = m_ThreadTempAllocator;
        // TryDeallocate may decline, for instance when the block was served by kMemTempOverflow;
        // the owner search then returns it to the right place.
        if (temp && temp->IsReady())
        {
            if (!temp->TryDeallocate(p))
                FreeAnywhere(p);
            return;
        }
        label = kMemTempOverflow;
    }

    BaseAllocator* allocator = AllocatorForLabel(label);
    if (label >= kMemTempLabels && label <= kMemTempOverflow)
    {
        // Temporary memory takes the short path: no ownership test.
        allocator->Deallocate(p);
        return;
    }
    // The allocator is null for a custom label that has since been unregistered; such a block goes
    // to the owner search as well.
    if (allocator && allocator->TryDeallocate(p))
        return;
    // Freed under a label other than its own: find the owner.
    FreeAnywhere(p);
}

void* MemoryManager::MoveBlock(void* p, size_t size, size_t alignment, MemoryLabel label, int options, const char* file, int line)
{
    // The owner is looked up before anything is allocated, because the label describes the new
    // block and may say nothing about where the old one came from.
    BaseAllocator* owner = FindOwningAllocator(p);
    if (!owner)
    {
        DebugLog("Cannot reallocate a block that no allocator owns.", 0, "", 0, kLogModeError | kLogModeFatal);
        return nullptr;
    }
    void* q = Allocate(size, alignment, label, options, file, line);
    if (!q)
        return nullptr;
    // Copies the smaller of the two sizes: a 40-byte block moved to 100 bytes copies 40, and a
    // 100-byte block moved to 40 also copies 40. The old block is given back only after this, and
    // a failed allocation above leaves it untouched.
    std::memcpy(q, p, std::min(owner->BlockSize(p), size));
    owner->Deallocate(p);
    return q;
}

void* MemoryManager::Reallocate(void* p, size_t size, size_t alignment, MemoryLabel label, int options, const char* file, int line)
{
    ++t_AllocationCount;
    if (!p)
        return AllocateUncounted(size, alignment, label, options, file, line); // one request, counted above
    // Shrinking to nothing is a free under the given label, and the null returned here is not a
    // failure.
    if (size == 0)
    {
        Deallocate(p, label);
        return nullptr;
    }
    alignment = AdjustAlignment(alignment);
    if (RefuseImpossibleSize(size, alignment, options))
        return nullptr;

    if (!m_Active.load(std::memory_order_acquire))
    {
        // A block from elsewhere is moved. MoveBlock allocates through Allocate, which also lands
        // in the fallback heap while m_Active is clear.
        if (!m_FallbackAllocator->Owns(p))
            return MoveBlock(p, size, alignment, label, options, file, line);
        void* q = m_FallbackAllocator->Reallocate(p, size, alignment);
        if (!q && !(options & kAllocateOptionReturnNullIfOutOfMemory))
            ReportOutOfMemory(size, alignment, label, line, file);
        return q;
    }

    if (label >= kMemTempLabels && label <= kMemTempOverflow)
    {
        // Null after this step means only that the temporary allocator did not serve the request,
        // so nothing is reported yet. The label then changes to kMemTempOverflow, and a block that
        // has to move is allocated under that label.
        void* q = nullptr;
        if (label == kMemTempAlloc)
        {
            BaseAllocator* temp = m_ThreadTempAllocator;
            if (temp && temp->IsReady())
                q = temp->Reallocate(p, size, alignment);
        }
        else if (label != kMemTempOverflow)
        {
            BaseAllocator* allocator = AllocatorForLabel(label);
            if (allocator->Owns(p))
                q = allocator->Reallocate(p, size, alignment);
        }
        if (q)
            return q;
        // Served by TempOverflow: in place when it owns the block, else moved there.
        label = kMemTempOverflow;
    }

    BaseAllocator* allocator = AllocatorForLabel(label);
    if (!allocator)
    {
        LogLabelWithoutAllocator(label);
        return nullptr;
    }
    if (allocator->Owns(p))
    {
        void* q = allocator->Reallocate(p, size, alignment);
        if (!q && !(options & kAllocateOptionReturnNullIfOutOfMemory))
            ReportOutOfMemory(size, alignment, label, line, file);
        return q;
    }
    // The block belongs to another allocator, so it changes heaps. With the usual routing, a block
    // made under kMemBaseObject and resized under kMemTexture ends up in the graphics heap.
    return MoveBlock(p, size, alignment, label, options, file, line);
}

// Asks the registered allocators in order, then the fallback heap, then the custom ones. Null
// means that none of them claims the address.
BaseAllocator* MemoryManager::FindOwningAllocator(const void* p) const
{
    for (int i = 0; i < m_RegisteredAllocatorCount; ++i)
    {
        BaseAllocator* allocator = m_RegisteredAllocators[i];
        if (allocator->IsReady() && allocator->Owns(p))
            return allocator;
    }
    if (m_FallbackAllocator->Owns(p))
        return m_FallbackAllocator;
    {
        // Held so that no slot is registered or unregistered while its allocator is being asked.
        MutexLock lock(m_CustomAllocatorMutex);
        for (int slot = 0; slot < kMemCustomSlotCount; ++slot)
        {
            BaseAllocator* allocator = CustomAllocator(slot);
            if (allocator && allocator->Owns(p))
                return allocator;
        }
    }
    // The temporary allocator is registered too, but the loop above skips allocators that are not
    // ready. Here it is asked regardless of IsReady.
    if (m_ThreadTempAllocator && m_ThreadTempAllocator->Owns(p))
        return m_ThreadTempAllocator;
    return nullptr;
}

void MemoryManager::FreeAnywhere(void* p)
{
    if (BaseAllocator* owner = FindOwningAllocator(p))
    {
        owner->Deallocate(p);
        return;
    }
    // Memory from the C library handed to us by a system API. While inactive
    // the block may belong to an allocator already taken down: leave it.
    if (m_Active.load(std::memory_order_acquire))
        std::free(p);
}

void MemoryManager::InstallAllocators()
{
    bool debugRequested = HasCommandLineArgument("debugallocator");
    if (debugRequested)
    {
        // Only the first character of the value counts: "1" selects mode 1, while an empty value
        // or any other first character keeps kProtectInaccessible.
        int mode = DebugAllocator::kProtectInaccessible;
        {
            std::string value = GetFirstCommandLineValue("debugallocator");
            if (!value.empty() && value[0] >= '0' && value[0] <= '2')
                mode = value[0] - '0';
        }
        DebugAllocator* debug = ArenaNew<DebugAllocator>("ALLOC_DEBUG", mode);
        RegisterAllocator(debug);
        RouteAllLabels(debug);
        m_DebugAllocatorInUse = true;
    }
    else if (!m_DebugAllocatorInUse)
    {
        BaseAllocator* defaultAllocator = ArenaNew<QuarnDefaultAllocator>("ALLOC_DEFAULT");
        RegisterAllocator(defaultAllocator);
        // Gives every label a heap first; the RouteLabel calls below then replace single entries.
        // In the other order this call would wipe them out.
        RouteAllLabels(defaultAllocator, kDefaultHeap);

#if QUARN_HAS_TEMPORARY_ALLOCATORS
        if (m_WithTemporaryAllocators)
        {
            void* storage = ArenaAllocate(kTemporaryAllocatorStorage, 64);
            BaseAllocator* tempJob = storage ? CreateJobTemporaryAllocator(storage, kTemporaryAllocatorStorage, "ALLOC_TEMP_JOB", kTempJobBlockSize, kTempJobMaxBlocks) : nullptr;
            // If it cannot be built, kMemTempJobAlloc simply stays with the default heap.
            if (tempJob)
            {
                RegisterAllocator(tempJob);
                RouteLabel(kMemTempJobAlloc, tempJob);
            }
        }
#endif

        BaseAllocator* newDelete = ArenaNew<IphoneNewLabelAllocator>("IOS new_delete");
        RegisterAllocator(newDelete);
        RouteLabel(kMemNewDelete, newDelete, kNewDeleteHeap);

        BaseAllocator* gameObject = ArenaNew<QuarnDefaultAllocator>("ALLOC_GAMEOBJECT");
        RegisterAllocator(gameObject);
        RouteLabel(kMemBaseObject, gameObject, kDefaultHeap);

        BaseAllocator* gfx = ArenaNew<QuarnDefaultAllocator>("ALLOC_GFX");
        RegisterAllocator(gfx);
        for (MemoryLabel label : {kMemDynamicGeometry, kMemVertexData, kMemImmediateGeometry, kMemGeometry, kMemBatchedGeometry, kMemTexture})
            RouteLabel(label, gfx, kDefaultHeap);

        BaseAllocator* profiler = ArenaNew<QuarnDefaultAllocator>("ALLOC_PROFILER");
        RegisterAllocator(profiler);
        for (MemoryLabel label : {kMemProfiler, kMemMemoryProfiler, kMemMemoryProfilerString})
            RouteLabel(label, profiler, kDefaultHeap);
    }

#if QUARN_HAS_TEMPORARY_ALLOCATORS
    // This also runs with the debug allocator, but AttachThread returns early in that mode and
    // gives no thread a stack.
    if (m_WithTemporaryAllocators)
    {
        void* storage = ArenaAllocate(kTemporaryAllocatorStorage, 64);
        BaseAllocator* threadTemp = storage ? CreateThreadTemporaryAllocator(storage, kTemporaryAllocatorStorage, "ALLOC_TEMP_THREAD") : nullptr;
        if (threadTemp)
        {
            RegisterAllocator(threadTemp);
            RouteLabel(kMemTempAlloc, threadTemp);
            m_ThreadTempAllocator = threadTemp;
        }
    }
#endif

    m_AllocatorsInstalled = true;
    // Publishes everything written above to threads that load m_Active with acquire. Any routing
    // or allocator that the fast paths rely on must be set up before this store.
    m_Active.store(true, std::memory_order_release);
    // From now on the fallback heap only takes back what it handed out.
    static_cast<DynamicHeapAllocator*>(m_FallbackAllocator)->SetKeepsLastPool(false);
}

void MemoryManager::AttachThread(size_t tempStackSize)
{
    // Shared with DetachThread, so building, attaching and tearing down do not overlap.
    MutexLock lock(m_ThreadAttachMutex);
    bool mainThread = Thread::CurrentThreadIsMainThread();
    // Only the main thread builds the allocators. Another thread that attaches earlier finds no
    // temporary allocator, gets no stack, and has its requests served by the fallback heap until
    // the main thread has attached.
    if (mainThread && !m_AllocatorsInstalled)
        InstallAllocators();
    if (m_DebugAllocatorInUse)
        return;
#if QUARN_HAS_TEMPORARY_ALLOCATORS
    if (m_ThreadTempAllocator)
    {
        BaseAllocator* stack = CreateThreadStackAllocator("ALLOC_TEMP_THREAD", tempStackSize, mainThread ? kMemTempJobAlloc : kMemTempOverflow);
        if (stack)
            m_ThreadTempAllocator->AttachThread(stack);
    }
#else
    (void)tempStackSize;
#endif
}

void MemoryManager::DetachThread()
{
    MutexLock lock(m_ThreadAttachMutex);
    // Any thread lets go of its state in each allocator; only the main thread goes on to take the
    // allocators down.
    for (int i = 0; i < m_RegisteredAllocatorCount; ++i)
        m_RegisteredAllocators[i]->DetachThread();
    if (!Thread::CurrentThreadIsMainThread())
        return;

    // Both are cleared before the first destructor runs, so that later requests go to the fallback
    // heap instead of an allocator being taken down.
    m_ThreadTempAllocator = nullptr;
    m_Active.store(false, std::memory_order_release);
    // Blocks still live in these allocators stay valid memory; frees of them
    // while inactive find no owner and are ignored.
    for (int i = m_RegisteredAllocatorCount - 1; i >= 0; --i)
    {
        m_RegisteredAllocators[i]->~BaseAllocator();
        m_RegisteredAllocators[i] = nullptr;
    }
    m_RegisteredAllocatorCount = 0;
    RouteAllLabels(m_FallbackAllocator);
    static_cast<DynamicHeapAllocator*>(m_FallbackAllocator)->SetKeepsLastPool(true);
    // The next InstallAllocators builds in the same bytes again. Without the rewind, each start
    // and shutdown would use up more of the arena until it ran out.
    m_ArenaUsed = m_ArenaAfterFallback;
    // Lets the main thread's next AttachThread install the allocators afresh and look at the
    // command line again.
    m_AllocatorsInstalled = false;
    m_DebugAllocatorInUse = false;
}

void MemoryManager::FrameHousekeeping(bool shuttingDown)
{
    // Reaches registered allocators only; the fallback heap and the custom allocators are not in
    // this list.
    for (int i = 0; i < m_RegisteredAllocatorCount; ++i)
        m_RegisteredAllocators[i]->Housekeeping(shuttingDown);
}

void MemoryManager::AppendOverview(SmallString& text) const
{
    text.append("Memory overview\n\n");
    for (int i = 0; i < m_RegisteredAllocatorCount; ++i)
    {
        const BaseAllocator* allocator = m_RegisteredAllocators[i];
        AppendFormat(text, "[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n", allocator->GetName(),
                     allocator->UsedBytes(), allocator->PeakUsedBytes(), allocator->ReservedBytes());
    }
}

void MemoryManager::ReportOutOfMemory(size_t size, size_t alignment, MemoryLabel label, int line, const char* file)
{
    if (t_ReportingOutOfMemory)
    {
        // Building the report itself ran out of memory: say the least, allocate nothing.
        PrintConsole("Could not allocate memory: System out of memory!\n");
        return;
    }
    t_ReportingOutOfMemory = true;
    {
        // The inner scope destroys the text while the flag is still set, so nothing in its
        // lifetime can start a second report.
        SmallString text(kMemTempAlloc);
        text.reserve(kOutOfMemoryReportReserve);
        text.append("Could not allocate memory: System out of memory!\n");
        AppendFormat(text, "Trying to allocate: %zuB with %d alignment. MemoryLabel: %s\n", size, static_cast<int>(alignment), GetMemoryLabelName(label));
        AppendFormat(text, "Allocation happend at: Line:%d in %s\n", line, file ? file : "");
        AppendOverview(text);
        // Passed as an argument and not as the format, so a percent sign in a file or allocator
        // name is printed as it stands.
        PrintConsole("%s", text.c_str());
        DebugLog(text.c_str(), 0, "", kOutOfMemoryReportLine, kLogModeOutOfMemoryReport);
    }
    t_ReportingOutOfMemory = false;
}

int MemoryManager::RegisterCustomAllocator(BaseAllocator* allocator)
{
    if (!allocator)
        return -1;
    MutexLock lock(m_CustomAllocatorMutex);
    uintptr_t slot = m_FirstFreeCustomSlot;
    // The end mark of the chain: every slot is taken.
    if (slot >= static_cast<uintptr_t>(kMemCustomSlotCount))
        return -1;
    // Takes the head of the free chain and makes its link the new head. In a fresh table slot 0
    // holds 1, so slot 1 is next in line, and the caller gets kMemFirstCustomLabel + 0. The link
    // must be read before the pointer overwrites it.
    m_FirstFreeCustomSlot = m_CustomAllocators[slot];
    m_CustomAllocators[slot] = reinterpret_cast<uintptr_t>(allocator);
    return kMemFirstCustomLabel + static_cast<int>(slot);
}

void MemoryManager::UnregisterCustomAllocator(int label)
{
    int slot = label - kMemFirstCustomLabel;
    if (slot < 0 || slot >= kMemCustomSlotCount)
        return;
    MutexLock lock(m_CustomAllocatorMutex);
    // A slot that is already free is left alone; linking it in a second time would make the chain
    // run in a circle.
    if (!CustomAllocator(slot))
        return;
    // Puts the slot at the head of the chain, so it is the next one handed out. With the head at
    // 3, releasing slot 1 stores 3 in it and makes 1 the head. The allocator itself is not
    // destroyed.
    m_CustomAllocators[slot] = m_FirstFreeCustomSlot;
    m_FirstFreeCustomSlot = static_cast<uintptr_t>(slot);
}

// Zero before any constructor runs, so static initialisers may allocate.
std::atomic<MemoryManager*> g_MemoryManagerInstance{nullptr};

MemoryManager& CreateMemoryManager()
{
    // Constructed in place on first use, from static initialisers on; never
    // destroyed, so that blocks freed by late static destructors still find it.
    alignas(MemoryManager) static unsigned char s_Storage[sizeof(MemoryManager)];
    static MemoryManager* s_Manager = new (s_Storage) MemoryManager();
    // Later calls store the same pointer again, which changes nothing. The release store lets
    // BuiltManager's acquire load see a fully constructed manager.
    g_MemoryManagerInstance.store(s_Manager, std::memory_order_release);
    return *s_Manager;
}

void InitMainThreadMemory()
{
    // Must run on the main thread, since AttachThread installs the allocators only there.
    GetMemoryManager().AttachThread(MemoryManager::kMainThreadTempStackSize);
}

namespace
{
    struct BeforeMemoryShutdownCallbacks
    {
        Mutex mutex;
        void (*callbacks[8])() = {};
        int count = 0;
    };

    BeforeMemoryShutdownCallbacks& BeforeShutdownCallbacks()
    {
        // Never destroyed: registration may come from any static context.
        alignas(BeforeMemoryShutdownCallbacks) static unsigned char s_Storage[sizeof(BeforeMemoryShutdownCallbacks)];
        static BeforeMemoryShutdownCallbacks* s_Callbacks = new (s_Storage) BeforeMemoryShutdownCallbacks();
        return *s_Callbacks;
    }
}  // namespace

bool AddBeforeMemoryShutdownCallback(void (*callback)())
{
    BeforeMemoryShutdownCallbacks& list = BeforeShutdownCallbacks();
    MutexLock lock(list.mutex);
    // At most 8 callbacks can wait at once. Shutdown removes each one before running it, so places
    // become free again while it works through the list.
    if (callback == nullptr || list.count == 8)
        return false;
    list.callbacks[list.count++] = callback;
    return true;
}

// Runs the callbacks while the allocators are still installed, last registered first: A, B, C run
// as C, B, A. It must be called on the main thread, or DetachThread only detaches the caller and
// leaves the allocators standing.
void ShutdownMainThreadMemory()
{
    BeforeMemoryShutdownCallbacks& list = BeforeShutdownCallbacks();
    for (;;)
    {
        void (*callback)() = nullptr;
        {
            MutexLock lock(list.mutex);
            if (list.count == 0)
                break;
            // Taken out under the lock but called outside it, so a callback may register another
            // one without deadlock; the loop then runs that one too.
            callback = list.callbacks[--list.count];
        }
        callback();
    }
    GetMemoryManager().DetachThread();
}

namespace
{
    // The manager once built, else null.
    inline MemoryManager* BuiltManager()
    {
        return g_MemoryManagerInstance.load(std::memory_order_acquire);
    }

    // Everything but the thread-cache paths, which the entry points below
    // have tried already (and counted the request).
    __attribute__((noinline)) void* AllocateThroughManager(size_t size, size_t alignment, MemoryLabel label, int options, const char* file, int line)
    {
        return GetMemoryManager().AllocateUncounted(size, alignment, label, options, file, line);
    }

    __attribute__((noinline)) void FreeThroughManager(void* p, MemoryLabel label)
    {
        GetMemoryManager().DeallocateUncached(p, label);
    }

    // Counts the request.
    __attribute__((always_inline)) inline void* AllocateFromThreadCache(size_t size, size_t alignment, MemoryLabel label)
    {
        ++t_AllocationCount;
        // The quick forms do not build a manager. With none yet, they decline and the request goes
        // on to AllocateThroughManager.
        MemoryManager* manager = BuiltManager();
        return manager ? manager->AllocateFromThreadCache(size, alignment, label) : nullptr;
    }

    __attribute__((always_inline)) inline bool FreeToThreadCache(void* p, MemoryLabel label)
    {
        MemoryManager* manager = BuiltManager();
        return manager && manager->FreeToThreadCache(p, label);
    }

    // The labelled entry points' own first try: the thread cache through
    // calls-free forms, so that the common request saves and restores no
    // registers; what they decline goes on (by a tail call) to the forms
    // that may call. AllocateThroughManager tries the thread cache again
    // itself. The allocation form counts the request.
    __attribute__((always_inline)) inline void* AllocateFromThreadCacheLeaf(size_t size, size_t alignment, MemoryLabel label)
    {
        ++t_AllocationCount;
        MemoryManager* manager = BuiltManager();
        return manager ? manager->AllocateFromThreadCacheLeaf(size, alignment, label) : nullptr;
    }

    __attribute__((always_inline)) inline bool FreeToThreadCacheLeaf(void* p, MemoryLabel label)
    {
        MemoryManager* manager = BuiltManager();
        return manager && manager->FreeToThreadCacheLeaf(p, label);
    }

    __attribute__((noinline)) void FreeAfterLeafDeclined(void* p, MemoryLabel label)
    {
        // The leaf form declines kNewDeleteHeap labels among others, so the wider form gets a try
        // before the full path.
        if (!FreeToThreadCache(p, label))
            FreeThroughManager(p, label);
    }
}

void* MallocLabeled(size_t size, size_t alignment, MemoryLabel label, int options, const char* file, int line)
{
    // Null here means only that the quick path declined, not that memory ran out.
    if (void* p = AllocateFromThreadCacheLeaf(size, alignment, label))
        return p;
    return AllocateThroughManager(size, alignment, label, options, file, line);
}

void* MallocLabeledAligned(size_t size, MemoryLabel label, size_t alignment, const char* file, int line)
{
    if (void* p = AllocateFromThreadCacheLeaf(size, alignment, label))
        return p;
    return AllocateThroughManager(size, alignment, label, kAllocateOptionNone, file, line);
}

void* CallocLabeled(size_t count, size_t size, size_t alignment, MemoryLabel label, int options, const char* file, int line)
{
    size_t total;
    // Without this check 2^33 elements of 2^31 bytes would multiply to 2^64, wrap to 0, and yield
    // a tiny block for a huge request.
    if (__builtin_mul_overflow(count, size, &total))
    {
        LogImpossibleSize(options);
        return nullptr;
    }
    void* p = GetMemoryManager().Allocate(total, alignment, label, options, file, line);
    // Blocks may be reused and hold old contents, so they are cleared here. A total of 0 still
    // yields a block, with nothing cleared.
    if (p)
        std::memset(p, 0, total);
    return p;
}

void* ReallocLabeled(void* p, size_t size, size_t alignment, MemoryLabel label, int options, const char* file, int line)
{
    return GetMemoryManager().Reallocate(p, size, alignment, label, options, file, line);
}

void FreeLabeled(void* p, MemoryLabel label)
{
    // A null pointer is declined by both quick forms and then ignored by DeallocateUncached.
    if (!FreeToThreadCacheLeaf(p, label))
        FreeAfterLeafDeclined(p, label);
}

void FreeLabeledNoThrow(void* p, MemoryLabel label) noexcept
{
    if (!FreeToThreadCacheLeaf(p, label))
        FreeAfterLeafDeclined(p, label);
}

void* MallocNewDelete(size_t size, const char* file)
{
    // Uses the wider form straight away, because the leaf form does not serve kNewDeleteHeap and
    // would only add a wasted test.
    if (void* p = AllocateFromThreadCache(size, 16, kMemNewDelete))
        return p;
    return AllocateThroughManager(size, 16, kMemNewDelete, kAllocateOptionNone, file, 0);
}

void FreeNewDelete(void* p) noexcept
{
    // As in MallocNewDelete, the leaf form is skipped; a block that the operator new heap does not
    // recognise goes on to the owner search.
    if (!FreeToThreadCache(p, kMemNewDelete))
        FreeThroughManager(p, kMemNewDelete);
}
