/*
 * Keeps loaded objects' entries in two arrays: hashed buckets that are probed, and packed entries
 * that the buckets refer to by position. Each insertion first calls MakeRoomForOne, which decides
 * whether to shrink, grow or sweep out deleted markers; Rebuild then allocates and fills both
 * arrays anew. Erasing only marks the bucket and frees the position, so other entries stay where
 * they are. An entry pointer may dangle after an insertion, Reserve or Clear.
 */
#include "Runtime/Serialize/Loading/LoadedObjects.h"

#include <algorithm>

#include "Runtime/Core/BaseClasses/InstanceIDMap.h"
#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
constexpr size_t kNotFound = ~size_t(0);

// Smallest allowed bucket count that `count` entries fill to strictly less than half: 15 gives 32,
// 16 already gives 64, 1000 gives 2048.
size_t MinBucketsFor(size_t count)
{
    size_t buckets = LoadedObjectTable::kMinBucketCount;
    while (!(static_cast<double>(count) < 0.5 * static_cast<double>(buckets)))
        buckets *= 2;
    return buckets;
}

// Live entries never exceed half the buckets (growth past half full), so
// the packed entries need room for that many; a failed growth may leave one
// more.
size_t EntryCapacityFor(size_t bucketCount)
{
    return bucketCount / 2 + 1;
}
}  // namespace

LoadedObjectTable::LoadedObjectTable()
    : m_Buckets(nullptr), m_BucketCount(0), m_Entries(nullptr), m_EntryCount(0), m_EntryCapacity(0),
      m_FreeEntries(kMemSerialization), m_LayoutGeneration(0), m_ElementCount(0), m_DeletedCount(0), m_ReservedCount(0),
      m_ConsiderShrink(false)
{
    // Rebuild reads the old arrays, so the members must be zeroed first. If it gets no memory the
    // table has zero buckets: look-ups find nothing and the next insertion tries again.
    Rebuild(kMinBucketCount);
}

LoadedObjectTable::~LoadedObjectTable()
{
    if (m_Buckets != nullptr)
        QUARN_FREE(kMemSerialization, m_Buckets);
    if (m_Entries != nullptr)
        QUARN_FREE(kMemSerialization, m_Entries);
}

size_t LoadedObjectTable::FindBucket(InstanceID key) const
{
    // Looking up kEmptyKey would otherwise match the first empty bucket and hand back a
    // meaningless position.
    if (m_BucketCount == 0 || IsReservedKey(key))
        return kNotFound;
    const size_t mask = m_BucketCount - 1;
    size_t bucket = InstanceIDMap::Hash(key) & mask;
    for (size_t probes = 1;; ++probes)
    {
        const InstanceID bucketKey = m_Buckets[bucket].key;
        if (bucketKey == key)
            return bucket;
        if (bucketKey == kEmptyKey)
            return kNotFound;
        // The step grows by one each time, which over a power-of-two count reaches every bucket:
        // from 30 of 32 the probes go to 31, 1, 4, 8. Deleted markers are passed over, as the key
        // may lie beyond them; only a match or an empty bucket ends the loop.
        bucket = (bucket + probes) & mask;
    }
}

LoadedObjectEntry* LoadedObjectTable::Find(InstanceID id)
{
    const size_t bucket = FindBucket(id);
    return bucket == kNotFound ? nullptr : &m_Entries[m_Buckets[bucket].entry];
}

const LoadedObjectEntry* LoadedObjectTable::Find(InstanceID id) const
{
    const size_t bucket = FindBucket(id);
    return bucket == kNotFound ? nullptr : &m_Entries[m_Buckets[bucket].entry];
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

// The key must really be absent: the probe loop takes the first free bucket without comparing
// keys, so a present one would be entered twice.
LoadedObjectEntry* LoadedObjectTable::InsertAbsent(const LoadedObjectEntry& entry)
{
    if (IsReservedKey(entry.instanceID))
        return nullptr;
    MakeRoomForOne();
    // When growth got no memory the old arrays are still in use, and insertion goes on in them
    // while there is room. One bucket must stay empty, or FindBucket would never end for an absent
    // key.
    if (m_BucketCount == 0 || m_ElementCount + 1 >= m_BucketCount)
        return nullptr;

    uint32_t position;
    if (!m_FreeEntries.empty())
    {
        position = m_FreeEntries.back();
        m_FreeEntries.pop_back();
    }
    else if (m_EntryCount < m_EntryCapacity)
    {
        position = static_cast<uint32_t>(m_EntryCount++);
    }
    else
    {
        return nullptr;
    }

    const size_t mask = m_BucketCount - 1;
    size_t bucket = InstanceIDMap::Hash(entry.instanceID) & mask;
    for (size_t probes = 1; !IsReservedKey(m_Buckets[bucket].key); ++probes)
        bucket = (bucket + probes) & mask;
    // A reused marker is already counted in m_ElementCount, so only the deleted count drops;
    // either way Size() rises by one.
    if (m_Buckets[bucket].key == kDeletedKey)
        --m_DeletedCount;
    else
        ++m_ElementCount;
    m_Buckets[bucket] = Bucket{entry.instanceID, position};
    m_Entries[position] = entry;
    return &m_Entries[position];
}

bool LoadedObjectTable::Erase(InstanceID id)
{
    const size_t bucket = FindBucket(id);
    if (bucket == kNotFound)
        return false;
    const uint32_t position = m_Buckets[bucket].entry;
    m_Entries[position] = LoadedObjectEntry{kDeletedKey, 0, nullptr, nullptr, false, false, false};
    m_FreeEntries.push_back(position);
    // Marking the bucket empty instead would cut off keys that probed past it. m_ElementCount
    // stays as it is, since markers still count towards the growth limit.
    m_Buckets[bucket].key = kDeletedKey;
    ++m_DeletedCount;
    m_ConsiderShrink = true;
    return true;
}

void LoadedObjectTable::Clear()
{
    if (m_Buckets != nullptr)
        QUARN_FREE(kMemSerialization, m_Buckets);
    if (m_Entries != nullptr)
        QUARN_FREE(kMemSerialization, m_Entries);
    // With the counts at zero Rebuild carries nothing over. m_LayoutGeneration is not reset, since
    // an earlier number could make an old entry address look current.
    m_Buckets = nullptr;
    m_BucketCount = 0;
    m_Entries = nullptr;
    m_EntryCount = 0;
    m_EntryCapacity = 0;
    m_FreeEntries.clear();
    m_ElementCount = 0;
    m_DeletedCount = 0;
    m_ReservedCount = 0;
    m_ConsiderShrink = false;
    Rebuild(kMinBucketCount);
}

void LoadedObjectTable::Reserve(size_t count)
{
    // Recorded even when no rebuild follows, because MakeRoomForOne takes its lower limit from it.
    // Passing 0 shrinks nothing here.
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
        if (!IsReservedKey(m_Buckets[i].key))
            outKeys.push_back(m_Buckets[i].key);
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
        // Halving goes on until the live entries fill at least a fifth or the floor is reached:
        // without a reservation, 10 live in 2048 buckets end at 32, 41 live at 128.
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
    // The size may stay the same: 10 live entries and 6 markers in 32 buckets rebuild at 32, just
    // to clear the markers.
    if (m_BucketCount == 0 || wanted != m_BucketCount || m_DeletedCount != 0)
        Rebuild(std::max(wanted, static_cast<size_t>(kMinBucketCount)));
}

// Both arrays are allocated before any member changes, so a failure leaves the table as it was.
// bucketCount must be a power of two above the live count, or placing the keys could not end.
bool LoadedObjectTable::Rebuild(size_t bucketCount)
{
    const size_t entryCapacity = std::max(EntryCapacityFor(bucketCount), Size());
    Bucket* buckets =
        static_cast<Bucket*>(QUARN_MALLOC_ALIGNED(kMemSerialization, bucketCount * sizeof(Bucket), 16));
    if (buckets == nullptr)
        return false;
    LoadedObjectEntry* entries = static_cast<LoadedObjectEntry*>(
        QUARN_MALLOC_ALIGNED(kMemSerialization, entryCapacity * sizeof(LoadedObjectEntry), 16));
    if (entries == nullptr)
    {
        QUARN_FREE(kMemSerialization, buckets);
        return false;
    }
    for (size_t i = 0; i < bucketCount; ++i)
        buckets[i] = Bucket{kEmptyKey, 0};

    // Entries are packed again in the old bucket order.
    const size_t mask = bucketCount - 1;
    size_t live = 0;
    for (size_t i = 0; i < m_BucketCount; ++i)
    {
        const Bucket& old = m_Buckets[i];
        if (IsReservedKey(old.key))
            continue;
        size_t bucket = InstanceIDMap::Hash(old.key) & mask;
        for (size_t probes = 1; buckets[bucket].key != kEmptyKey; ++probes)
            bucket = (bucket + probes) & mask;
        buckets[bucket] = Bucket{old.key, static_cast<uint32_t>(live)};
        entries[live] = m_Entries[old.entry];
        ++live;
    }
    if (m_Buckets != nullptr)
        QUARN_FREE(kMemSerialization, m_Buckets);
    if (m_Entries != nullptr)
        QUARN_FREE(kMemSerialization, m_Entries);
    m_Buckets = buckets;
    m_BucketCount = bucketCount;
    m_Entries = entries;
    m_EntryCount = live;
    m_EntryCapacity = entryCapacity;
    // Positions now run from 0 to live - 1, so an old free position could name a live entry.
    m_FreeEntries.clear();
    m_ElementCount = live;
    m_DeletedCount = 0;
    ++m_LayoutGeneration;
    return true;
}
