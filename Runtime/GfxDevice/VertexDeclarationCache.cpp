/*
 * Keeps two ordered maps from channel layout to declaration pointer, one read without a lock and
 * one guarded by the mutex. A lookup tries the first, then locks and tries the second, and only
 * then asks the derived cache to create. PublishPending copies the second into the first, so later
 * lookups of those layouts skip the mutex. The maps hold bare pointers: destroying them frees
 * nodes, not declarations.
 */
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstring>
#include <map>

namespace
{
// Map nodes come from the VertexData label.
template<class T>
struct VertexDataAllocator
{
    typedef T value_type;

    VertexDataAllocator() = default;
    template<class U>
    VertexDataAllocator(const VertexDataAllocator<U>&) {}

    T* allocate(size_t count)
    {
        return static_cast<T*>(MallocLabeled(count * sizeof(T), alignof(T), kMemVertexData, kAllocateOptionNone, __FILE__, __LINE__));
    }
    void deallocate(T* p, size_t) { FreeLabeled(p, kMemVertexData); }

    template<class U>
    bool operator==(const VertexDataAllocator<U>&) const { return true; }
    template<class U>
    bool operator!=(const VertexDataAllocator<U>&) const { return false; }
};

struct LayoutLess
{
    // Orders layouts by their raw bytes, which gives std::map the strict order it needs. Every
    // byte takes part, padding and unused channels included, so a layout should be zeroed before
    // it is filled or equal layouts may get separate declarations.
    bool operator()(const VertexChannelLayout& a, const VertexChannelLayout& b) const
    {
        return std::memcmp(&a, &b, sizeof(VertexChannelLayout)) < 0;
    }
};

typedef std::map<VertexChannelLayout, VertexDeclaration*, LayoutLess,
                 VertexDataAllocator<std::pair<const VertexChannelLayout, VertexDeclaration*>>>
    DeclarationMap;
}  // namespace

struct VertexDeclarationCache::Maps
{
    DeclarationMap published;
    DeclarationMap pending;
};

VertexDeclarationCache::VertexDeclarationCache()
    : m_Maps(QUARN_NEW(Maps, kMemVertexData)())
{
}

VertexDeclarationCache::~VertexDeclarationCache()
{
    QUARN_DELETE(m_Maps, kMemVertexData);
}

VertexDeclaration* VertexDeclarationCache::GetVertexDeclaration(const VertexChannelLayout& layout)
{
    DeclarationMap::const_iterator published = m_Maps->published.find(layout);
    if (published != m_Maps->published.end())
        return published->second;

    MutexLock lock(m_PendingMutex);
    // Searched under the lock, since another thread may have entered this layout while this one
    // waited.
    DeclarationMap::const_iterator pending = m_Maps->pending.find(layout);
    if (pending != m_Maps->pending.end())
        return pending->second;
    VertexDeclaration* declaration = CreateVertexDeclaration(layout);
    if (declaration != nullptr)
        m_Maps->pending.emplace(layout, declaration);
    return declaration;
}

void VertexDeclarationCache::PublishPending()
{
    // A layout is entered as pending only after the published map missed it,
    // so a duplicate cannot arise; one would simply be dropped.
    for (DeclarationMap::value_type& entry : m_Maps->pending)
        m_Maps->published.emplace(entry.first, entry.second);
    m_Maps->pending.clear();
}

void VertexDeclarationCache::Clear()
{
    // Merging first leaves a single map to walk, so pending declarations are destroyed too.
    PublishPending();
    for (DeclarationMap::value_type& entry : m_Maps->published)
        DestroyVertexDeclaration(entry.second);
    m_Maps->published.clear();
}

size_t VertexDeclarationCache::GetPublishedCount() const
{
    return m_Maps->published.size();
}

size_t VertexDeclarationCache::GetPendingCount() const
{
    return m_Maps->pending.size();
}
