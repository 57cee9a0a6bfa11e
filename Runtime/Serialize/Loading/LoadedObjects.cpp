#include "Runtime/Serialize/Loading/LoadedObjects.h"

#include <algorithm>

#include "Runtime/Core/BaseClasses/InstanceIDMap.h"
#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
constexpr size_t kNotFound = ~size_t(0);

LoadedObjectEntry* AllocateBuckets(size_t count)
{
    LoadedObjectEntry* buckets = static_cast<LoadedObjectEntry*>(
        QUARN_MALLOC_ALIGNED(kMemSerialization, count * sizeof(LoadedObjectEntry), 16));
    if (buckets == nullptr)
        return nullptr;
    for (size_t i = 0; i < count; ++i)
        buckets[i] = LoadedObjectEntry{LoadedObjectTable::kEmptyKey, nullptr, nullptr, false, false, false};
    return buckets;
}

size_t MinBucketsFor(size_t count)
{
    size_t buckets = LoadedObjectTable::kMinBucketCount;
    while (!(static_cast<double>(count) < 0.5 * static_cast<double>(buckets)))
        buckets *= 2;
    return buckets;
}
}  // namespace

LoadedObjectTable::LoadedObjectTable()
    : m_Buckets(nullptr), m_BucketCount(0), m_ElementCount(0), m_DeletedCount(0), m_ReservedCount(0),
      m_ConsiderShrink(false)
{
    Rebuild(kMinBucketCount);
}

LoadedObjectTable::~LoadedObjectTable()
{
    if (m_Buckets != nullptr)
        QUARN_FREE(kMemSerialization, m_Buckets);
}

size_t LoadedObjectTable::FindBucket(InstanceID key) const
{
    if (m_BucketCount == 0 || IsReservedKey(key))
        return kNotFound;
    const size_t mask = m_BucketCount - 1;
    size_t bucket = InstanceIDMap::Hash(key) & mask;
    for (size_t probes = 1;; ++probes)
    {
        const InstanceID bucketKey = m_Buckets[bucket].instanceID;
        if (bucketKey == key)
            return bucket;
        if (bucketKey == kEmptyKey)
            return kNotFound;
        bucket = (bucket + probes) & mask;
    }
}

LoadedObjectEntry* LoadedObjectTable::Find(InstanceID id)
{
    const size_t bucket = FindBucket(id);
    return bucket == kNotFound ? nullptr : &m_Buckets[bucket];
}

const LoadedObjectEntry* LoadedObjectTable::Find(InstanceID id) const
{
    const size_t bucket = FindBucket(id);
    return bucket == kNotFound ? nullptr : &m_Buckets[bucket];
}

LoadedObjectEntry* LoadedObjectTable::Insert(const LoadedObjectEntry& entry, bool* outInserted)
{
    if (outInserted != nullptr)
        *outInserted = false;
    if (IsReservedKey(entry.instanceID))
        return nullptr;
    if (LoadedObjectEntry* existing = Find(entry.instanceID))
        return existing;
    LoadedObjectEntry* inserted = InsertAbsent(entry);
    if (outInserted != nullptr)
        *outInserted = inserted != nullptr;
    return inserted;
}

LoadedObjectEntry* LoadedObjectTable::InsertAbsent(const LoadedObjectEntry& entry)
{
    if (IsReservedKey(entry.instanceID))
        return nullptr;
    MakeRoomForOne();
    if (m_BucketCount == 0 || m_ElementCount + 1 >= m_BucketCount)
        return nullptr;

    const size_t mask = m_BucketCount - 1;
    size_t bucket = InstanceIDMap::Hash(entry.instanceID) & mask;
    for (size_t probes = 1; !IsReservedKey(m_Buckets[bucket].instanceID) ; ++probes)
        bucket = (bucket + probes) & mask;
    if (m_Buckets[bucket].instanceID == kDeletedKey)
        --m_DeletedCount;
    else
        ++m_ElementCount;
    m_Buckets[bucket] = entry;
    return &m_Buckets[bucket];
}

bool LoadedObjectTable::Erase(InstanceID id)
{
    const size_t bucket = FindBucket(id);
    if (bucket == kNotFound)
        return false;
    m_Buckets[bucket] = LoadedObjectEntry{kDeletedKey, nullptr, nullptr, false, false, false};
    ++m_DeletedCount;
    m_ConsiderShrink = true;
    return true;
}

void LoadedObjectTable::Clear()
{
    if (m_Buckets != nullptr)
        QUARN_FREE(kMemSerialization, m_Buckets);
    m_Buckets = nullptr;
    m_BucketCount = 0;
    m_ElementCount = 0;
    m_DeletedCount = 0;
    m_ReservedCount = 0;
    m_ConsiderShrink = false;
    Rebuild(kMinBucketCount);
}

void LoadedObjectTable::Reserve(size_t count)
{
    m_ReservedCount = count;
    const size_t wanted = MinBucketsFor(std::max(count, Size()));
    // Deleted markers left by earlier erases are dropped too: a look-up of an
    // absent key (every new object's) would otherwise probe through them.
    if (count != 0 && (wanted > m_BucketCount || m_DeletedCount != 0))
        Rebuild(std::max(wanted, m_BucketCount));
}

void LoadedObjectTable::GetSortedKeys(dynamic_array<InstanceID>& outKeys) const
{
    outKeys.clear();
    outKeys.reserve(Size());
    for (size_t i = 0; i < m_BucketCount; ++i)
    {
        if (!IsReservedKey(m_Buckets[i].instanceID))
            outKeys.push_back(m_Buckets[i].instanceID);
    }
    std::sort(outKeys.begin(), outKeys.end());
}

void LoadedObjectTable::MakeRoomForOne()
{
    const size_t live = m_ElementCount - m_DeletedCount;
    if (m_ConsiderShrink)
    {
        m_ConsiderShrink = false;
        const size_t floor = m_ReservedCount != 0 ? MinBucketsFor(m_ReservedCount) : size_t(kMinBucketCount);
        if (m_BucketCount > floor && static_cast<double>(live) < 0.2 * static_cast<double>(m_BucketCount))
        {
            size_t buckets = m_BucketCount / 2;
            while (buckets > floor && static_cast<double>(live) < 0.2 * static_cast<double>(buckets))
                buckets /= 2;
            Rebuild(buckets);
        }
    }
    if (m_BucketCount != 0 && static_cast<double>(m_ElementCount + 1) <= 0.5 * static_cast<double>(m_BucketCount))
        return;
    // Rebuilding drops the deleted markers: size for the live entries.
    const size_t wanted = MinBucketsFor(std::max(m_ElementCount - m_DeletedCount + 1, m_ReservedCount));
    if (m_BucketCount == 0 || wanted != m_BucketCount || m_DeletedCount != 0)
        Rebuild(std::max(wanted, static_cast<size_t>(kMinBucketCount)));
}

bool LoadedObjectTable::Rebuild(size_t bucketCount)
{
    LoadedObjectEntry* buckets = AllocateBuckets(bucketCount);
    if (buckets == nullptr)
        return false;
    const size_t mask = bucketCount - 1;
    size_t live = 0;
    for (size_t i = 0; i < m_BucketCount; ++i)
    {
        const LoadedObjectEntry& old = m_Buckets[i];
        if (IsReservedKey(old.instanceID))
            continue;
        size_t bucket = InstanceIDMap::Hash(old.instanceID) & mask;
        for (size_t probes = 1; buckets[bucket].instanceID != kEmptyKey; ++probes)
            bucket = (bucket + probes) & mask;
        buckets[bucket] = old;
        ++live;
    }
    if (m_Buckets != nullptr)
        QUARN_FREE(kMemSerialization, m_Buckets);
    m_Buckets = buckets;
    m_BucketCount = bucketCount;
    m_ElementCount = live;
    m_DeletedCount = 0;
    return true;
}
