// Per-frame bump allocation over pages. A PageAllocatorPool records every
// page it hands out (at most 8,192) and frees them all at once; any number of
// PageAllocator cursors, one per job, draw pages from one pool concurrently.
// Blocks are never freed one by one: they live until the pool frees its pages.
#pragma once

#include "Runtime/Core/Memory/MemoryLabels.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class PageAllocatorPool
{
public:
    enum
    {
        kMaxPages = 8192,
        kDefaultPageSize = 32 * 1024,
        kPageAlignment = 128,
    };
    // What the page limit amounts to with default pages; named in the
    // out-of-pages message.
    static constexpr int64_t kMaxAllowedMemory = int64_t(kMaxPages) * kDefaultPageSize;

    // The name is not copied.
    PageAllocatorPool(MemoryLabel label, const char* name);
    // Frees every page.
    ~PageAllocatorPool();

    PageAllocatorPool(const PageAllocatorPool&) = delete;
    PageAllocatorPool& operator=(const PageAllocatorPool&) = delete;

    // A new page of size bytes (alignment 128, the pool's label). Past the
    // last page logs "%s Page Allocator out of memory. Maximum allowed
    // memory: %s" and gives null. Safe to call from several threads at once.
    void* AllocatePage(size_t size);
    // Frees every page and empties the pool. Not concurrent with AllocatePage.
    void FreeAllPages();

    int GetPageCount() const;
    MemoryLabel GetLabel() const { return static_cast<MemoryLabel>(m_Label); }
    const char* GetName() const { return m_Name; }

private:
    int32_t m_Label;
    const char* m_Name;
    // Set below m_PageCount only.
    void* m_Pages[kMaxPages];
    std::atomic<int32_t> m_PageCount;
};

class PageAllocator
{
public:
    // Starts on a page of 32 KB from the pool.
    explicit PageAllocator(PageAllocatorPool& pool);

    // Bumps within the current page; when the page lacks room, a new page of
    // 32 KB (or of the request, when larger) is started first. Null when the
    // pool has no page left.
    void* Allocate(size_t size, size_t alignment = 16);
    template<class T>
    T* Allocate(size_t count) { return static_cast<T*>(Allocate(sizeof(T) * count, alignof(T))); }

    // Starts a new page of size bytes: used bytes 0, capacity size. False
    // (and no page) when the pool is exhausted or size is not positive.
    bool NewPage(size_t size);

    void* GetCurrentPage() const { return m_CurrentPage; }
    int GetUsedBytes() const { return m_UsedBytes; }
    int GetPageCapacity() const { return m_PageCapacity; }
    PageAllocatorPool& GetPool() const { return *m_Pool; }

private:
    char* m_CurrentPage;
    int32_t m_UsedBytes;
    int32_t m_PageCapacity;
    PageAllocatorPool* m_Pool;
};
