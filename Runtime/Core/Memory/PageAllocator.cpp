#include "Runtime/Core/Memory/PageAllocator.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/WordFormat.h"

#include <algorithm>
#include <climits>
#include <string>

PageAllocatorPool::PageAllocatorPool(MemoryLabel label, const char* name)
    : m_Label(label)
    , m_Name(name ? name : "")
    , m_PageCount(0)
{
    // The page slots are written as pages are taken and read only below the
    // count: they are left unset, so that a pool made for each camera's
    // render does not clear (and first touch) 64 KB of slots it never uses.
}

PageAllocatorPool::~PageAllocatorPool()
{
    FreeAllPages();
}

void* PageAllocatorPool::AllocatePage(size_t size)
{
    const int index = m_PageCount.fetch_add(1);
    if (index >= kMaxPages)
    {
        // Give the slot back so that the count keeps naming real pages.
        m_PageCount.fetch_sub(1);
        const std::string limit = FormatBytes(kMaxAllowedMemory);
        LogFormat(kLogModeError | kLogModeFatal, 0, "%s Page Allocator out of memory. Maximum allowed memory: %s", m_Name, limit.c_str());
        return nullptr;
    }
    void* page = MallocLabeled(size, kPageAlignment, static_cast<MemoryLabel>(m_Label), kAllocateOptionNone, __FILE__, __LINE__);
    m_Pages[index] = page;
    return page;
}

void PageAllocatorPool::FreeAllPages()
{
    const int count = std::min<int>(m_PageCount.load(), kMaxPages);
    for (int i = 0; i < count; ++i)
    {
        FreeLabeled(m_Pages[i], static_cast<MemoryLabel>(m_Label));
        m_Pages[i] = nullptr;
    }
    m_PageCount.store(0);
}

int PageAllocatorPool::GetPageCount() const
{
    return std::min<int>(m_PageCount.load(), kMaxPages);
}

PageAllocator::PageAllocator(PageAllocatorPool& pool)
    : m_CurrentPage(nullptr)
    , m_UsedBytes(0)
    , m_PageCapacity(0)
    , m_Pool(&pool)
{
    NewPage(PageAllocatorPool::kDefaultPageSize);
}

bool PageAllocator::NewPage(size_t size)
{
    if (size == 0 || size > static_cast<size_t>(INT32_MAX))
    {
        LogFormat(kLogModeError, 0, "%s Page Allocator cannot start a page of %zu bytes.", m_Pool->GetName(), size);
        return false;
    }
    char* page = static_cast<char*>(m_Pool->AllocatePage(size));
    if (!page)
        return false;
    m_CurrentPage = page;
    m_UsedBytes = 0;
    m_PageCapacity = static_cast<int32_t>(size);
    return true;
}

void* PageAllocator::Allocate(size_t size, size_t alignment)
{
    if (alignment == 0 || (alignment & (alignment - 1)) != 0 || size > static_cast<size_t>(INT32_MAX) - alignment)
    {
        LogFormat(kLogModeError, 0, "%s Page Allocator cannot serve %zu bytes with alignment %zu.", m_Pool->GetName(), size, alignment);
        return nullptr;
    }
    const uintptr_t mask = alignment - 1;
    auto place = [&]() -> char* {
        if (!m_CurrentPage)
            return nullptr;
        uintptr_t start = (reinterpret_cast<uintptr_t>(m_CurrentPage) + static_cast<uintptr_t>(m_UsedBytes) + mask) & ~mask;
        uintptr_t end = reinterpret_cast<uintptr_t>(m_CurrentPage) + static_cast<uintptr_t>(m_PageCapacity);
        return start + size <= end ? reinterpret_cast<char*>(start) : nullptr;
    };

    char* block = place();
    if (!block)
    {
        // Pages are 128-byte aligned; a larger alignment may need the slack.
        size_t pageSize = size + (alignment > PageAllocatorPool::kPageAlignment ? alignment : 0);
        if (!NewPage(std::max<size_t>(PageAllocatorPool::kDefaultPageSize, pageSize)))
            return nullptr;
        block = place();
        if (!block)
            return nullptr;
    }
    m_UsedBytes = static_cast<int32_t>(block + size - m_CurrentPage);
    return block;
}
