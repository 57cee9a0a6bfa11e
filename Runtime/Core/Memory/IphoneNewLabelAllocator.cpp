#include "Runtime/Core/Memory/IphoneNewLabelAllocator.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

IphoneNewLabelAllocator::IphoneNewLabelAllocator(const char* name)
    : BaseAllocator(name)
{
}

IphoneNewLabelAllocator::~IphoneNewLabelAllocator() = default;

static void* SystemAllocate(size_t size, size_t alignment)
{
    if (alignment <= 8)
        return std::malloc(size);
    void* p = nullptr;
    if (posix_memalign(&p, alignment, size) != 0)
        return nullptr;
    return p;
}

bool IphoneNewLabelAllocator::Record(const void* p, size_t blockSize)
{
    MutexLock lock(m_Mutex);
    size_t before = m_Table.TableBytes();
    bool ok = m_Table.Insert(p);
    AddBookkeeping(static_cast<ptrdiff_t>(m_Table.TableBytes()) - static_cast<ptrdiff_t>(before));
    if (ok)
        RegisterAllocation(blockSize, 0);
    return ok;
}

void IphoneNewLabelAllocator::Unrecord(const void* p, size_t blockSize)
{
    size_t before = m_Table.TableBytes();
    m_Table.Remove(p);
    AddBookkeeping(static_cast<ptrdiff_t>(m_Table.TableBytes()) - static_cast<ptrdiff_t>(before));
    RegisterDeallocation(blockSize, 0);
}

void* IphoneNewLabelAllocator::Allocate(size_t size, size_t alignment)
{
    void* p = SystemAllocate(size, alignment);
    if (!p)
        return nullptr;
    if (!Record(p, malloc_usable_size(p)))
    {
        std::free(p);
        return nullptr;
    }
    return p;
}

void* IphoneNewLabelAllocator::Reallocate(void* p, size_t size, size_t alignment)
{
    if (!p)
        return Allocate(size, alignment);

    size_t oldBlockSize = malloc_usable_size(p);
    if (size != 0 && alignment > 8)
    {
        // realloc keeps only malloc's own alignment, so move by hand.
        void* q = SystemAllocate(size, alignment);
        if (!q)
            return nullptr;
        if (!Record(q, malloc_usable_size(q)))
        {
            std::free(q);
            return nullptr;
        }
        if (oldBlockSize != 0)
            std::memcpy(q, p, std::min(size, oldBlockSize));
        Deallocate(p);
        return q;
    }

    {
        MutexLock lock(m_Mutex);
        Unrecord(p, oldBlockSize);
    }
    void* q = std::realloc(p, size);
    if (!q)
    {
        if (size != 0)
            Record(p, oldBlockSize); // realloc failed; the old block is still ours
        return nullptr;
    }
    if (!Record(q, malloc_usable_size(q)))
    {
        std::free(q);
        return nullptr;
    }
    return q;
}

void IphoneNewLabelAllocator::Deallocate(void* p)
{
    if (!p)
        return;
    {
        MutexLock lock(m_Mutex);
        Unrecord(p, malloc_usable_size(p));
    }
    std::free(p);
}

bool IphoneNewLabelAllocator::TryDeallocate(void* p)
{
    if (!p)
        return false;
    {
        MutexLock lock(m_Mutex);
        if (!m_Table.Contains(p))
            return false;
        Unrecord(p, malloc_usable_size(p));
    }
    std::free(p);
    return true;
}

bool IphoneNewLabelAllocator::Owns(const void* p) const
{
    if (!p)
        return false;
    MutexLock lock(m_Mutex);
    return m_Table.Contains(p);
}

size_t IphoneNewLabelAllocator::BlockSize(const void* p) const
{
    return malloc_usable_size(const_cast<void*>(p));
}
