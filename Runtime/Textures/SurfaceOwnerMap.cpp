/*
 * Keeps pointer pairs in one flat bucket array and finds them by probing from a hashed home
 * bucket. Insert, Erase and Find turn the two reserved keys away first, then search through
 * Lookup. Once constructed, the table changes size only in Insert and Clear, both through Rehash.
 * An erase leaves a marker in its bucket, which stays until an insertion reuses it or the array is
 * rebuilt.
 */
#include "Runtime/Textures/SurfaceOwnerMap.h"

#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
size_t SmallestBucketCountFor(size_t live)
{
    size_t count = SurfaceOwnerMap::kMinimumBuckets;
    // Equality doubles too: 15 live give 30 and stay at 32 buckets, while 16 reach 32 and get 64.
    while (live * 2 >= count)
        count *= 2;
    return count;
}
}  // namespace

SurfaceOwnerMap::SurfaceOwnerMap() : m_Buckets(nullptr), m_BucketCount(0), m_Live(0), m_Used(0), m_ErasedSinceInsert(false)
{
    Rehash(kMinimumBuckets);
}

SurfaceOwnerMap::~SurfaceOwnerMap()
{
    QUARN_FREE(kMemGfxDevice, m_Buckets);
}

size_t SurfaceOwnerMap::GetHomeBucket(const void* key) const
{
    const uint64_t hashed = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key)) * kHashMultiplier;
    return static_cast<size_t>(hashed) & (m_BucketCount - 1);
}

SurfaceOwnerMap::Bucket* SurfaceOwnerMap::Lookup(uintptr_t key) const
{
    size_t index = GetHomeBucket(reinterpret_cast<const void*>(key));
    const size_t mask = m_BucketCount - 1;
    // The offsets from home run 0, 1, 3, 6, 10 and so on, which in a power-of-two table reach each
    // bucket once within m_BucketCount probes.
    for (size_t step = 1; step <= m_BucketCount; ++step)
    {
        Bucket& bucket = m_Buckets[index];
        if (bucket.key == key)
            return &bucket;
        // Only an empty bucket ends the search early; past a deleted one the key may still lie
        // further along.
        if (bucket.key == kEmptyKey)
            return nullptr;
        index = (index + step) & mask;
    }
    return nullptr;
}

void SurfaceOwnerMap::Rehash(size_t bucketCount)
{
    Bucket* previous = m_Buckets;
    const size_t previousCount = m_BucketCount;
    m_Buckets = static_cast<Bucket*>(QUARN_MALLOC(kMemGfxDevice, bucketCount * sizeof(Bucket)));
    m_BucketCount = bucketCount;
    for (size_t i = 0; i < bucketCount; ++i)
    {
        m_Buckets[i].key = kEmptyKey;
        m_Buckets[i].value = nullptr;
    }
    // Only live entries are copied, so afterwards m_Used equals m_Live.
    m_Live = 0;
    m_Used = 0;
    const size_t mask = bucketCount - 1;
    for (size_t i = 0; i < previousCount; ++i)
    {
        const uintptr_t key = previous[i].key;
        if (key == kEmptyKey || key == kDeletedKey)
            continue;
        size_t index = GetHomeBucket(reinterpret_cast<const void*>(key));
        for (size_t step = 1; m_Buckets[index].key != kEmptyKey; ++step)
            index = (index + step) & mask;
        m_Buckets[index] = previous[i];
        ++m_Live;
        ++m_Used;
    }
    QUARN_FREE(kMemGfxDevice, previous);
}

bool SurfaceOwnerMap::Insert(const void* keyPointer, void* value)
{
    const uintptr_t key = reinterpret_cast<uintptr_t>(keyPointer);
    if (key == kEmptyKey || key == kDeletedKey)
        return false;
    if (Bucket* found = Lookup(key))
    {
        found->value = value;
        return true;
    }
    // The first insertion after an erase may shrink the table.
    if (m_ErasedSinceInsert)
    {
        m_ErasedSinceInsert = false;
        size_t count = m_BucketCount;
        // With 12 live in 64 buckets, 12 < 12.8 halves to 32, and the 13th entry (26 < 32) does
        // not force growth again.
        while (count > kMinimumBuckets && static_cast<double>(m_Live) < 0.2 * static_cast<double>(count))
            count /= 2;
        if (count != m_BucketCount)
            Rehash(count);
    }
    if ((m_Live + 1) * 2 >= m_BucketCount)
        Rehash(SmallestBucketCountFor(m_Live + 1));
    else if ((m_Used + 1) * 2 >= m_BucketCount)
        Rehash(m_BucketCount);  // drop the erased buckets
    // Must follow any rehash, since the home bucket depends on the current count.
    size_t index = GetHomeBucket(keyPointer);
    const size_t mask = m_BucketCount - 1;
    // Lookup has shown the key to be absent, so taking the first deleted bucket cannot create a
    // duplicate.
    for (size_t step = 1; m_Buckets[index].key != kEmptyKey && m_Buckets[index].key != kDeletedKey; ++step)
        index = (index + step) & mask;
    if (m_Buckets[index].key == kEmptyKey)
        ++m_Used;
    m_Buckets[index].key = key;
    m_Buckets[index].value = value;
    ++m_Live;
    return true;
}

bool SurfaceOwnerMap::Erase(const void* keyPointer)
{
    const uintptr_t key = reinterpret_cast<uintptr_t>(keyPointer);
    if (key == kEmptyKey || key == kDeletedKey)
        return false;
    Bucket* found = Lookup(key);
    if (found == nullptr)
        return false;
    found->key = kDeletedKey;
    found->value = nullptr;
    // m_Used stays as it is, because the marker still lengthens probes.
    --m_Live;
    m_ErasedSinceInsert = true;
    return true;
}

void* SurfaceOwnerMap::Find(const void* keyPointer) const
{
    const uintptr_t key = reinterpret_cast<uintptr_t>(keyPointer);
    if (key == kEmptyKey || key == kDeletedKey)
        return nullptr;
    const Bucket* found = Lookup(key);
    return found != nullptr ? found->value : nullptr;
}

void SurfaceOwnerMap::Clear()
{
    QUARN_FREE(kMemGfxDevice, m_Buckets);
    m_Buckets = nullptr;
    // A zero count makes Rehash skip its copy loop, which would otherwise read the freed array.
    m_BucketCount = 0;
    m_ErasedSinceInsert = false;
    Rehash(kMinimumBuckets);
}
