// Per-cell memory of the particle collision pass: for a voxel cell and the
// face a surface normal points out of, the collision record last supplied
// there, handed back to later lookups in the same cell and face so the pass
// can skip a world query.
//
// Cells are voxelSize wide in x and z and four times that in y. The key of a
// cell face is MurmurHash64A of the three cell coordinates XOR the face
// number (0/1 +x/-x, 2/3 +y/-y, 4/5 +z/-z). Storage is an open-addressing
// table with triangular probing, kept at most half full; entries are never
// erased. One particle system's collision pass owns a cache; it is not locked.
#pragma once

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"

#include <cstdint>

class CollisionVoxelCache
{
public:
    enum { kMinBucketCount = 32 };

    CollisionVoxelCache();
    ~CollisionVoxelCache();

    CollisionVoxelCache(const CollisionVoxelCache&) = delete;
    CollisionVoxelCache& operator=(const CollisionVoxelCache&) = delete;

    // Stores (record, a, b) for the cell face of position/normal, replacing
    // what was there. False (after an error) for a voxel size that is not
    // positive and finite, a position that is not finite, a cell face whose
    // key is the table's empty marker, or no memory to grow.
    bool Insert(const Vector3f& position, const Vector3f& normal, const Vector4f& record, int32_t a, int32_t b, float voxelSize);

    // Copies out what was stored for the cell face; false with the outputs
    // untouched when nothing was (or the input is refused as for Insert).
    bool Lookup(const Vector3f& position, const Vector3f& normal, Vector4f& outRecord, int32_t& outA, int32_t& outB, float voxelSize) const;

    // Key of the cell face; false for the inputs Insert refuses.
    static bool ComputeKey(const Vector3f& position, const Vector3f& normal, float voxelSize, uint64_t& outKey);
    static uint64_t KeyOfCell(int32_t x, int32_t y, int32_t z, int face);
    // Dominant axis of the normal with its sign; zero and NaN count as not
    // positive.
    static int FaceOfNormal(const Vector3f& normal);

    uint64_t GetBucketCount() const { return m_NumBuckets; }
    uint64_t GetElementCount() const { return m_NumElements - m_NumDeleted; }

private:
    struct Entry
    {
        uint64_t key;
        Vector4f record;
        int32_t a;
        int32_t b;
    };
    static_assert(sizeof(Entry) == 32, "entries pack to 32 bytes");

    static constexpr uint64_t kNotFound = ~uint64_t(0);

    bool IsEmpty(const Entry& entry) const { return entry.key == m_EmptyEntry.key; }
    bool IsDeleted(const Entry& entry) const { return m_UseDeleted && m_NumDeleted > 0 && entry.key == m_DeletedKey; }
    // Bucket holding the key, or kNotFound; outInsertAt gets where the key
    // would go.
    uint64_t FindPosition(uint64_t key, uint64_t& outInsertAt) const;
    bool MakeRoomForOneMore();
    void MaybeShrink();
    bool Rebuild(uint64_t bucketCount);
    static uint64_t MinBucketsFor(uint64_t elementCount);

    uint64_t m_NumDeleted;
    bool m_UseDeleted;
    bool m_UseEmpty;
    uint64_t m_DeletedKey;
    Entry m_EmptyEntry;
    Entry* m_Buckets;
    uint64_t m_NumBuckets;
    uint64_t m_NumElements;
    float m_ShrinkThreshold;
    float m_EnlargeThreshold;
    bool m_ConsiderShrink;
};
