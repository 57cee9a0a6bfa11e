#pragma once

// The back ends' map from texture ID to their per-texture record (API
// texture name, target, sizes), looked up on every texture bind. An
// open-addressing hash table with quadratic probing: Robert Jenkins' 32-bit
// integer hash of the key masked to a power-of-two bucket count (at least
// 32), probing p, p + 1, p + 1 + 2, ... Erased buckets keep a deleted key
// until the table is rebuilt; the table grows past half full and shrinks
// below a fifth full. Keys 0xFFFFFFFF (-1, the empty key) and 0xFFFFFFFE
// (-2, the deleted key) cannot be stored; texture IDs never take them.
//
// One process-wide map (CreateTextureIdMap, GetTextureIdMap), created after
// the device and destroyed at device teardown. Used only by the thread that
// owns the real device. The map owns its buckets, not the records.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstddef>
#include <cstdint>
#include <utility>

class TextureIdMap
{
public:
    enum : uint32_t
    {
        kEmptyKey = 0xFFFFFFFFu,
        kDeletedKey = 0xFFFFFFFEu,
    };
    enum { kMinBucketCount = 32 };

    struct Bucket
    {
        uint32_t key;
        void* value;
    };

    // 32 buckets, all empty.
    TextureIdMap();
    ~TextureIdMap();

    TextureIdMap(const TextureIdMap&) = delete;
    TextureIdMap& operator=(const TextureIdMap&) = delete;

    // A position is a bucket index; End() is one past the last bucket.
    size_t End() const { return m_BucketCount; }
    // The bucket holding the ID, or End().
    size_t Find(GfxTextureId id) const;
    // The first bucket at or after position holding a live entry, or End():
    // turns a raw position into a valid one and steps through the entries.
    size_t SkipFreeBuckets(size_t position) const;
    const Bucket& GetBucket(size_t position) const { return m_Buckets[position]; }
    // Replaces the record of a live position (from Find or Insert).
    void SetValue(size_t position, void* record) { m_Buckets[position].value = record; }
    // The record stored for the ID, or null.
    void* Lookup(GfxTextureId id) const;

    // Makes room for `extra` more entries: first shrinks when an erase asked
    // for it, then grows when the table would pass half full.
    void ReserveForInsert(size_t extra);
    // Inserts the pair when the ID is absent (an existing entry is left as it
    // is). Returns the ID's position and whether it was inserted. The empty
    // and deleted keys are refused (End(), false).
    std::pair<size_t, bool> Insert(GfxTextureId id, void* record);
    // Marks the ID's bucket deleted; false when the ID is absent.
    bool Erase(GfxTextureId id);

    size_t GetBucketCount() const { return m_BucketCount; }
    // Entries, counting deleted buckets.
    size_t GetElementCount() const { return m_ElementCount; }
    size_t GetDeletedCount() const { return m_DeletedCount; }
    size_t GetLiveCount() const { return m_ElementCount - m_DeletedCount; }

private:
    // Position of the ID, or End(); when absent, *outInsertPosition gets the
    // bucket an insertion would use (the first deleted bucket on the probe
    // path, else the empty bucket that ended it).
    size_t FindPosition(GfxTextureId id, size_t* outInsertPosition) const;
    void Rebuild(size_t bucketCount);
    void ResetThresholds();
    static size_t MinBucketsFor(size_t elements, size_t atLeast);

    size_t m_DeletedCount;
    bool m_ConsiderShrink;
    Bucket* m_Buckets;
    size_t m_BucketCount;
    size_t m_ElementCount;
    size_t m_ShrinkThreshold;
    size_t m_EnlargeThreshold;
};

// Robert Jenkins' 32-bit integer hash (six add, shift and exclusive-or steps).
uint32_t HashTextureId(uint32_t key);

void CreateTextureIdMap();
void DestroyTextureIdMap();
// Null until created.
TextureIdMap* GetTextureIdMap();
