// InstanceIDMap: the open-addressing hash map from instance ID to object that
// holds every registered object.
//
// Buckets are {key, object} pairs in one power-of-two array (never below 32
// buckets). Key -1 marks an empty bucket and key -2 a deleted one, which is
// why no object ever has those IDs. A key's start bucket comes from Bob
// Jenkins' 32-bit integer hash; collisions probe triangularly (+1, +2, +3,
// ... from the previous bucket). The array grows when used buckets (deleted
// ones included) would pass half of it, and shrinks on the next insertion
// after an erase when fewer than a fifth of its buckets hold live entries.
// An insert never replaces an existing entry.
//
// Beside the buckets the map keeps a direct index from engine IDs to objects,
// so that finding an object by ID (every PPtr dereference) reads one slot
// instead of missing the cache in a bucket array the hash scatters IDs over.
// Engine IDs are even: runtime IDs go down from -12, file-backed IDs up from
// small positive values. The index gives an even ID slot |id| / 2 in one of
// two directories (negative, positive) of pages allocated on demand and freed
// when they empty. Odd IDs and IDs beyond kIndexSlotLimit slots are found
// through the buckets only. Should memory for a page or directory run out,
// the index is dropped for good and every find takes the hash path.
//
// The map itself takes no lock: the global object mutex guards the engine's
// instance (Object.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"

class InstanceIDMap
{
public:
    enum : InstanceID
    {
        kEmptyKey = -1,
        kDeletedKey = -2,
    };
    enum : size_t
    {
        kMinBucketCount = 32,
        // The engine's map starts with room for the objects a player's start
        // registers (64 KB of buckets, touched when made); a scene's load
        // makes room for its own objects before it registers them.
        kEngineBucketCount = 4096,
    };

    struct Bucket
    {
        InstanceID key;
        Object* object;
    };
    static_assert(sizeof(Bucket) == 16, "a bucket is a 16-byte {key, object} pair");

    class iterator
    {
    public:
        iterator() : m_Bucket(nullptr), m_End(nullptr) {}

        Bucket& operator*() const { return *m_Bucket; }
        Bucket* operator->() const { return m_Bucket; }
        iterator& operator++()
        {
            ++m_Bucket;
            Skip();
            return *this;
        }
        bool operator==(const iterator& other) const { return m_Bucket == other.m_Bucket; }
        bool operator!=(const iterator& other) const { return m_Bucket != other.m_Bucket; }

    private:
        friend class InstanceIDMap;
        iterator(Bucket* bucket, Bucket* end) : m_Bucket(bucket), m_End(end) {}
        // Deleted markers exist only while the deleted count is non-zero, so
        // skipping them unconditionally is the same and stays right when
        // entries are erased during the walk.
        void Skip()
        {
            while (m_Bucket != m_End && (m_Bucket->key == kEmptyKey || m_Bucket->key == kDeletedKey))
                ++m_Bucket;
        }

        Bucket* m_Bucket;
        Bucket* m_End;
    };

    enum : uint32_t
    {
        kIndexPageShift = 10,
        kIndexPageSlots = 1u << kIndexPageShift,
        // Slots (|id| / 2) at or beyond this are not indexed.
        kIndexSlotLimit = 1u << 26,
    };

    // bucketCount is rounded up to a power of two of at least 32. The bucket
    // array and the index are allocated under label.
    explicit InstanceIDMap(size_t bucketCount = kMinBucketCount, MemoryLabel label = kMemSTL);
    ~InstanceIDMap();

    InstanceIDMap(const InstanceIDMap&) = delete;
    InstanceIDMap& operator=(const InstanceIDMap&) = delete;

    // Visits used buckets in array order.
    iterator begin() const;
    iterator end() const { return iterator(m_Buckets + m_BucketCount, m_Buckets + m_BucketCount); }
    // Advances an iterator that may sit on an unused bucket to the next used one.
    void SkipEmptyBuckets(iterator& it) const;

    // Inline: every PPtr dereference comes through here.
    iterator Find(InstanceID key) const
    {
        // All entries erased (or none ever made): nothing to probe for.
        if (m_ElementCount == m_DeletedCount || key == kEmptyKey || key == kDeletedKey)
            return end();
        // A key sits in one bucket at most, so the first two probes (four
        // out of five keys at the engine's load) are compared without a
        // branch per probe: a look-up whose bucket is not cached yet does not
        // stall on a mispredicted probe branch, which lets the processor
        // overlap the misses of consecutive look-ups.
        const size_t mask = m_BucketCount - 1;
        const size_t first = Hash(key) & mask;
        const size_t second = (first + 1) & mask;
        const InstanceID firstKey = m_Buckets[first].key;
        const InstanceID secondKey = m_Buckets[second].key;
        const size_t firstMatch = size_t(0) - static_cast<size_t>(firstKey == key);
        const size_t secondMatch = size_t(0) - static_cast<size_t>(secondKey == key);
        if ((firstMatch | secondMatch) != 0)
            return MakeIterator((first & firstMatch) | (second & secondMatch));
        if (firstKey == kEmptyKey || secondKey == kEmptyKey)
            return end();
        return FindBeyondSecondProbe(key, second);
    }
    // The object stored under key, or null when key is absent. Reads the
    // direct index for indexable IDs and the buckets otherwise.
    Object* FindObject(InstanceID key) const
    {
        uint32_t slot;
        if (m_IndexEnabled && IndexSlot(key, slot))
        {
            const IndexDirectory& directory = m_Index[key < 0 ? 1 : 0];
            const uint32_t page = slot >> kIndexPageShift;
            if (page >= directory.pageCount || directory.pages[page].slots == nullptr)
                return nullptr;
            return directory.pages[page].slots[slot & (kIndexPageSlots - 1)];
        }
        iterator it = Find(key);
        return it == end() ? nullptr : it->object;
    }
    // Inserts (key, object) unless key is present; returns the entry for key
    // and whether it was inserted. The reserved keys -1 and -2, and a map that
    // could not get memory for its buckets, give (end, false).
    std::pair<iterator, bool> Insert(InstanceID key, Object* object);
    // Makes room for count more entries at once, as an insertion makes room
    // for one: a pending shrink is tried first, then the array grows in one
    // rebuild to the size the count's insertions would have grown it to.
    // Inserting a batch after it rebuilds nothing on the way. False when the
    // memory for the grown array cannot be had (the map stays as it was).
    bool Reserve(size_t count);
    // Asks the processor for the bucket where an insertion of key starts
    // looking, for a caller that inserts a run of keys it knows a few
    // ahead (after any Reserve: a rebuild moves the buckets). Changes
    // nothing.
    void PrefetchInsertion(InstanceID key) const
    {
        if (m_BucketCount != 0)
            __builtin_prefetch(&m_Buckets[Hash(key) & (m_BucketCount - 1)], 1);
    }
    // Whether something was erased.
    bool Erase(InstanceID key);
    void Erase(iterator it);

    // Live entries.
    size_t Size() const { return m_ElementCount - m_DeletedCount; }
    bool Empty() const { return m_ElementCount == m_DeletedCount; }
    size_t BucketCount() const { return m_BucketCount; }
    // Used buckets, deleted ones included.
    size_t GetElementCount() const { return m_ElementCount; }
    size_t GetDeletedCount() const { return m_DeletedCount; }
    size_t GetEnlargeThreshold() const { return m_EnlargeThreshold; }
    size_t GetShrinkThreshold() const { return m_ShrinkThreshold; }
    size_t GetBucketIndex(const iterator& it) const { return static_cast<size_t>(it.m_Bucket - m_Buckets); }
    // The direct index: whether it is in use, and how many pages it holds.
    bool IsIndexEnabled() const { return m_IndexEnabled; }
    size_t GetIndexPageCount() const;

    // Bob Jenkins' 32-bit integer hash.
    static uint32_t Hash(InstanceID key)
    {
        uint32_t a = static_cast<uint32_t>(key);
        a = (a + 0x7ED55D16u) + (a << 12);
        a = (a ^ 0xC761C23Cu) ^ (a >> 19);
        a = (a + 0x165667B1u) + (a << 5);
        a = (a + 0xD3A2646Cu) ^ (a << 9);
        a = (a + 0xFD7046C5u) + (a << 3);
        a = (a ^ 0xB55A4F09u) ^ (a >> 16);
        return a;
    }

private:
    static constexpr size_t kNotFound = ~size_t(0);

    struct Position
    {
        size_t found;   // bucket holding the key, or kNotFound
        size_t insert;  // where the key would go when absent
    };

    Position FindPosition(InstanceID key) const
    {
        const size_t mask = m_BucketCount - 1;
        size_t bucket = Hash(key) & mask;
        size_t insert = kNotFound;
        size_t probes = 0;
        for (;;)
        {
            const InstanceID bucketKey = m_Buckets[bucket].key;
            if (bucketKey == kEmptyKey)
                return Position{kNotFound, insert == kNotFound ? bucket : insert};
            if (m_DeletedCount != 0 && bucketKey == kDeletedKey)
            {
                if (insert == kNotFound)
                    insert = bucket;
            }
            else if (bucketKey == key)
            {
                return Position{bucket, kNotFound};
            }
            ++probes;
            bucket = (bucket + probes) & mask;
        }
    }
    // Find's probes from the third on; second is the second probe's bucket.
    iterator FindBeyondSecondProbe(InstanceID key, size_t second) const;
    bool MakeRoomFor(size_t delta);
    // MakeRoomFor(1), with the case of an insertion that needs neither a
    // shrink nor a growth inline.
    bool MakeRoomForOne()
    {
        if (!m_ConsiderShrink && m_BucketCount != 0 && m_ElementCount + 1 <= m_EnlargeThreshold)
            return true;
        return MakeRoomFor(1);
    }
    void MaybeShrink();
    bool Rebuild(size_t bucketCount);
    void SetBuckets(Bucket* buckets, size_t bucketCount);
    iterator MakeIterator(size_t index) const { return iterator(m_Buckets + index, m_Buckets + m_BucketCount); }

    // The index slot of a key (|key| / 2), or false when the key is not indexed.
    static bool IndexSlot(InstanceID key, uint32_t& slot)
    {
        const uint32_t magnitude = key < 0 ? 0u - static_cast<uint32_t>(key) : static_cast<uint32_t>(key);
        if ((magnitude & 1u) != 0 || magnitude >= 2u * kIndexSlotLimit)
            return false;
        slot = magnitude >> 1;
        return true;
    }
    struct IndexPage
    {
        Object** slots;  // kIndexPageSlots objects, or null while no entry falls in the page
        size_t live;     // entries in the page
    };
    struct IndexDirectory
    {
        IndexPage* pages;
        uint32_t pageCount;
    };
    // Entries of indexable keys go into the index and come out of it with the
    // buckets' entries; AddToIndex drops the whole index when it cannot get memory.
    // Inline for a key whose page is there already (every insertion but the
    // first of each 1,024 consecutive IDs).
    void AddToIndex(InstanceID key, Object* object)
    {
        uint32_t slot;
        if (!m_IndexEnabled || !IndexSlot(key, slot))
            return;
        const IndexDirectory& directory = m_Index[key < 0 ? 1 : 0];
        const uint32_t page = slot >> kIndexPageShift;
        if (page < directory.pageCount && directory.pages[page].slots != nullptr)
        {
            IndexPage& entry = directory.pages[page];
            entry.slots[slot & (kIndexPageSlots - 1)] = object;
            ++entry.live;
            return;
        }
        AddToNewIndexPage(key, object);
    }
    // AddToIndex for a key whose page (or directory room) is still to be made.
    void AddToNewIndexPage(InstanceID key, Object* object);
    void RemoveFromIndex(InstanceID key);
    void DropIndex();

    Bucket* m_Buckets;
    size_t m_BucketCount;
    size_t m_ElementCount;
    size_t m_DeletedCount;
    size_t m_EnlargeThreshold;
    size_t m_ShrinkThreshold;
    bool m_ConsiderShrink;
    bool m_IndexEnabled;
    MemoryLabel m_Label;
    // [0] positive IDs (and 0), [1] negative IDs.
    IndexDirectory m_Index[2];
};
