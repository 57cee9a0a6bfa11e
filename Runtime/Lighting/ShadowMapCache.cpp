/*
 * Keeps shadow map records in an ordered map keyed by light, so a light's shadow map can be found
 * again instead of rendered twice. Records are stored by value, but their textures belong to the
 * temporary pool: clearing hands them back, while destroying the cache only frees the nodes. A
 * caller therefore looks up first, adds on a miss, and clears before destroying.
 */
#include "Runtime/Lighting/ShadowMapCache.h"

#include <map>
#include <new>

#include "Runtime/Camera/TempRenderTexturePool.h"
#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
// Tree nodes under the shadow memory label.
template<class T>
struct ShadowAllocator
{
    typedef T value_type;
    ShadowAllocator() = default;
    template<class U>
    ShadowAllocator(const ShadowAllocator<U>&)
    {
    }
    T* allocate(size_t n)
    {
        // The map expects memory or an exception and does not check for null, so a failed
        // allocation has to throw.
        void* p = QUARN_MALLOC_ALIGNED(kMemShadow, n * sizeof(T), alignof(T));
        if (p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { QUARN_FREE(kMemShadow, p); }
    template<class U>
    bool operator==(const ShadowAllocator<U>&) const
    {
        // The allocator has no state, so nodes allocated through one instance can be freed through
        // another.
        return true;
    }
    template<class U>
    bool operator!=(const ShadowAllocator<U>&) const
    {
        return false;
    }
};
}  // namespace

class ShadowMapCache
{
public:
    std::map<int32_t, CachedShadowMap, std::less<int32_t>, ShadowAllocator<std::pair<const int32_t, CachedShadowMap>>>
        entries;
};

ShadowMapCache* CreateShadowMapCache()
{
    return QUARN_NEW(ShadowMapCache, kMemShadow)();
}

void DestroyShadowMapCache(ShadowMapCache* cache)
{
    if (cache == nullptr)
        return;
    cache->entries.clear();
    QUARN_DELETE(cache, kMemShadow);
}

CachedShadowMap* FindCachedShadowMap(ShadowMapCache& cache, int32_t lightKey)
{
    // lower_bound gives the first key not below lightKey, so the key must still be compared. With
    // keys -40, 7 and 12, a search for 8 lands on 12 and returns null.
    auto it = cache.entries.lower_bound(lightKey);
    if (it == cache.entries.end() || it->first != lightKey)
        return nullptr;
    // Points into the map node: adding other lights leaves it valid, clearing the cache does not.
    return &it->second;
}

void AddCachedShadowMap(ShadowMapCache& cache, const CachedShadowMap& record, int32_t lightKey)
{
    // emplace never overwrites. The texture of a dropped record is not released here, so the
    // caller still has to return it.
    cache.entries.emplace(lightKey, record);
}

void ClearShadowMapCache(ShadowMapCache& cache)
{
    if (cache.entries.empty())
        return;
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    for (auto& entry : cache.entries)
    {
        if (entry.second.texture != nullptr && pool != nullptr)
            pool->ReleaseTempBuffer(entry.second.texture);
    }
    cache.entries.clear();
}

size_t GetShadowMapCacheCount(const ShadowMapCache& cache)
{
    return cache.entries.size();
}
