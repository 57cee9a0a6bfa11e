// The interface every engine allocator implements. The memory manager routes
// each memory label to one of these; the statistics kept here feed the memory
// overview and the out-of-memory report.
//
// Statistics are atomics so that the overview may read them from any thread;
// updates must come from one writer at a time (the allocator's own lock, or
// the one thread that uses the allocator).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

class BaseAllocator
{
public:
    explicit BaseAllocator(const char* name);
    virtual ~BaseAllocator();

    BaseAllocator(const BaseAllocator&) = delete;
    BaseAllocator& operator=(const BaseAllocator&) = delete;

    // Alignment is a power of two of at least 16 when it comes from the manager.
    virtual void* Allocate(size_t size, size_t alignment) = 0;
    // Returns null and leaves the old block valid when the new block cannot be had.
    virtual void* Reallocate(void* p, size_t size, size_t alignment) = 0;
    virtual void Deallocate(void* p) = 0;
    // Frees the block when this allocator owns it.
    virtual bool TryDeallocate(void* p);
    // Must answer for any pointer, including ones this allocator never saw,
    // without reading memory it does not own.
    virtual bool Owns(const void* p) const = 0;
    virtual size_t BlockSize(const void* p) const = 0;
    virtual bool IsReady() const { return true; }
    virtual bool VerifyHeap() { return true; }

    virtual size_t UsedBytes() const { return m_UsedBytes.load(std::memory_order_relaxed); }
    virtual size_t ReservedBytes() const { return m_ReservedBytes.load(std::memory_order_relaxed); }
    virtual size_t PeakUsedBytes() const { return m_PeakUsedBytes.load(std::memory_order_relaxed); }
    virtual size_t BookkeepingBytes() const { return m_BookkeepingBytes.load(std::memory_order_relaxed); }
    virtual int LiveBlockCount() const { return m_LiveBlockCount.load(std::memory_order_relaxed); }

    // Hooks for a memory profiler to bracket a capture; no allocator here needs them.
    virtual void BeginCapture() {}
    virtual void EndCapture() {}

    // Per-thread life cycle. AttachThread receives the calling thread's own
    // stack allocator (only the per-thread temporary allocator keeps it).
    virtual void AttachThread(BaseAllocator* threadStack) {}
    virtual void DetachThread() {}
    // Once per frame; shuttingDown is set on the last call at shut-down.
    virtual void Housekeeping(bool shuttingDown) {}

    // Bytes held on behalf of this allocator outside its own accounting; none here.
    virtual size_t ExternalBytes() const { return 0; }

    const char* GetName() const { return m_Name; }
    int32_t GetAllocatorIdentifier() const { return m_AllocatorIdentifier; }

protected:
    // Callers hold the allocator's own lock when the allocator can be shared between threads.
    // RegisterAllocation: one more live block, used += usedBytes, bookkeeping +=
    // overheadBytes, reserved += both, peak updated.
    void RegisterAllocation(size_t usedBytes, size_t overheadBytes);
    void RegisterDeallocation(size_t usedBytes, size_t overheadBytes);
    void AddBookkeeping(ptrdiff_t bytes);
    void AddReserved(ptrdiff_t bytes);
    // Also raises the peak.
    void AddUsed(ptrdiff_t bytes);
    void AddLiveBlocks(int count);
    void UpdatePeak(uint64_t used);

    const char* m_Name;
    int32_t m_AllocatorIdentifier;
    std::atomic<int32_t> m_LiveBlockCount{0};
    std::atomic<uint64_t> m_UsedBytes{0};
    std::atomic<uint64_t> m_ReservedBytes{0};
    std::atomic<uint64_t> m_PeakUsedBytes{0};
    std::atomic<uint64_t> m_BookkeepingBytes{0};
};
