// The persistent manager's loaded-objects table: objects created (and
// usually read) for loading that are not yet in the instance-ID map. An
// object waits here, invisible to the rest of the engine, until the main
// thread integrates it (registers and wakes it).
//
// The table is an open-addressing hash map with the instance-ID map's rules:
// Jenkins' 32-bit hash of the instance ID, triangular probing over a
// power-of-two bucket count (never below 32), key -1 for an empty bucket and
// -2 for a deleted one, growth past half full, shrinking below a fifth on the
// insertion after an erase, and an insert that never replaces. Clearing
// returns it to 32 empty buckets. A reservation (Reserve) sizes the table for
// that many entries at once and keeps it from shrinking below that size until
// it is lifted (Reserve(0), or Clear).
//
// The buckets hold only the key and the position of its entry; the entries
// lie packed in a second array of half the bucket count (the positions of
// erased entries are used again), so probing and walking the table touch a
// third of the memory the entries take. Entry addresses stay as they are
// until the table is rebuilt (it grows, shrinks, is reserved or cleared).
//
// Not locked: the persistent manager's loaded-objects mutex guards it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/dynamic_array.h"

class TypeTree;

struct LoadedObjectEntry
{
    InstanceID instanceID = kInstanceIDNone;
    // The object's class, taken when the entry is made (the object was just
    // made then): handing the object on by class need not read it again.
    int32_t classID = 0;
    // The stored tree the object was read with; null when none. It belongs
    // to the object's serialized file: valid only while that file stays open.
    const TypeTree* storedTree = nullptr;
    Object* object = nullptr;
    bool readWithTypeTree = false;
    bool readComplete = false;
    // False while the object was only created because something read
    // referenced it; the pending rounds read it.
    bool readRequested = false;
    // A plain integration record for the object was queued as it was read:
    // the hand-over at the load's end leaves it out.
    bool queuedForIntegration = false;
};

class LoadedObjectTable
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
    };

    LoadedObjectTable();
    ~LoadedObjectTable();

    LoadedObjectTable(const LoadedObjectTable&) = delete;
    LoadedObjectTable& operator=(const LoadedObjectTable&) = delete;

    LoadedObjectEntry* Find(InstanceID id);
    const LoadedObjectEntry* Find(InstanceID id) const;
    // Enters the entry under its instance ID unless that ID is present;
    // returns the entry kept (the existing one, or null for a reserved ID or
    // want of memory) and whether it was inserted.
    LoadedObjectEntry* Insert(const LoadedObjectEntry& entry, bool* outInserted = nullptr);
    // The same for an entry the caller knows is absent: no look-up first.
    // Null for a reserved ID or want of memory.
    LoadedObjectEntry* InsertAbsent(const LoadedObjectEntry& entry);
    bool Erase(InstanceID id);
    // Grows the table at once to hold `count` entries without growing again,
    // and holds that size against shrinking; 0 lifts the reservation.
    void Reserve(size_t count);
    // Back to 32 empty buckets, without a reservation.
    void Clear();

    size_t Size() const { return m_ElementCount - m_DeletedCount; }
    bool Empty() const { return Size() == 0; }
    size_t BucketCount() const { return m_BucketCount; }
    // Changes whenever entry addresses may change (each rebuild): an entry
    // address taken under one value is good, while its entry is not
    // erased, as long as the value stays the same.
    uint32_t GetLayoutGeneration() const { return m_LayoutGeneration; }

    // Live entries in bucket order; the table must not change meanwhile.
    template<class Visitor>
    void ForEach(Visitor&& visit)
    {
        for (size_t i = 0; i < m_BucketCount; ++i)
        {
            if (!IsReservedKey(m_Buckets[i].key))
                visit(m_Entries[m_Buckets[i].entry]);
        }
    }
    // Every key, ascending.
    void GetSortedKeys(dynamic_array<InstanceID>& outKeys) const;

private:
    struct Bucket
    {
        InstanceID key;
        // Position in m_Entries; meaningless unless the key is live.
        uint32_t entry;
    };

    static bool IsReservedKey(InstanceID key) { return key == kEmptyKey || key == kDeletedKey; }
    size_t FindBucket(InstanceID key) const;
    void MakeRoomForOne();
    bool Rebuild(size_t bucketCount);

    Bucket* m_Buckets;
    size_t m_BucketCount;
    LoadedObjectEntry* m_Entries;
    // Positions handed out in m_Entries (erased ones included), and its room.
    size_t m_EntryCount;
    size_t m_EntryCapacity;
    // Positions of erased entries, taken again before new ones.
    dynamic_array<uint32_t> m_FreeEntries;
    uint32_t m_LayoutGeneration;
    // Used buckets, deleted ones included.
    size_t m_ElementCount;
    size_t m_DeletedCount;
    size_t m_ReservedCount;
    bool m_ConsiderShrink;
};
