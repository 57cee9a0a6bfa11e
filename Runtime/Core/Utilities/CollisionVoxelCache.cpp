/*
 * Turns a position and normal into a 64-bit key and keeps one collision record per key in a hash
 * table. Insert and Lookup both start from ComputeKey and then probe through FindPosition, so they
 * agree on a cell only when called with the same voxel size, which is not stored. Insert makes
 * room before it probes, because Rebuild moves entries and would invalidate a bucket index found
 * earlier. Bucket counts must stay powers of two, as indexes are masked rather than divided.
 */
#include "Runtime/Core/Utilities/CollisionVoxelCache.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/MurmurHash.h"

#include <climits>
#include <cmath>

namespace
{
const uint64_t kCellHashSeed = 0xdeadbeef186726feULL;

// floor(value) as a cell coordinate; values past the 32-bit range land in the
// outermost cells instead of being undefined.
int32_t FloorToCell(float value)
{
    float floored = std::floor(value);
    // The bounds differ because -2147483648 fits an int32_t while 2147483648 does not. A quotient
    // that overflowed to infinity is caught here too.
    if (floored >= 2147483648.0f)
        return INT32_MAX;
    if (floored < -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(floored);
}
}

uint64_t CollisionVoxelCache::KeyOfCell(int32_t x, int32_t y, int32_t z, int face)
{
    const int32_t cell[3] = {x, y, z};
    // The face changes only the lowest three bits, while probing starts from the upper 32, so all
    // six faces of a cell start at the same bucket and are told apart by the full key.
    return MurmurHash64A(cell, sizeof(cell), kCellHashSeed) ^ static_cast<uint64_t>(face);
}

int CollisionVoxelCache::FaceOfNormal(const Vector3f& normal)
{
    float ax = std::fabs(normal.x);
    float ay = std::fabs(normal.y);
    float az = std::fabs(normal.z);
    // Ties go to x, then y: (1, 1, 0) gives face 0, and (0, -0.8, 0.6) gives 3. A zero normal ends
    // up as face 1.
    if (ax >= ay && ax >= az)
        return normal.x > 0.0f ? 0 : 1;
    if (ay >= az)
        return normal.y > 0.0f ? 2 : 3;
    return normal.z > 0.0f ? 4 : 5;
}

bool CollisionVoxelCache::ComputeKey(const Vector3f& position, const Vector3f& normal, float voxelSize, uint64_t& outKey)
{
    // Written as a negation so that NaN, which fails every comparison, is refused as well.
    if (!(voxelSize > 0.0f) || !std::isfinite(voxelSize))
    {
        LogFormat(kLogModeError, 0, "CollisionVoxelCache: voxel size %g is not a positive finite number", voxelSize);
        return false;
    }
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z))
    {
        LogFormat(kLogModeError, 0, "CollisionVoxelCache: position (%g, %g, %g) is not finite", position.x, position.y, position.z);
        return false;
    }
    // With voxelSize 0.5, position (1.2, 3.0, -0.1) divides to (2.4, 1.5, -0.2) and lands in cell
    // (2, 1, -1). Flooring keeps the cells on either side of zero apart.
    outKey = KeyOfCell(FloorToCell(position.x / voxelSize),
                       FloorToCell(position.y / (4.0f * voxelSize)),
                       FloorToCell(position.z / voxelSize),
                       FaceOfNormal(normal));
    return true;
}

CollisionVoxelCache::CollisionVoxelCache()
    : m_NumDeleted(0)
    , m_UseDeleted(true)
    , m_UseEmpty(true)
    , m_DeletedKey(KeyOfCell(0, 0, 0, 0))
    , m_EmptyEntry()
    , m_Buckets(nullptr)
    , m_NumBuckets(0)
    , m_NumElements(0)
    , m_ShrinkThreshold(0.0f)
    , m_EnlargeThreshold(0.0f)
    , m_ConsiderShrink(false)
{
    // Must be set before Rebuild, which fills every new bucket with this entry.
    m_EmptyEntry.key = KeyOfCell(INT32_MAX, INT32_MAX, INT32_MAX, 0);
    m_EmptyEntry.a = 0;
    m_EmptyEntry.b = 0;
    // Without memory the table stays at zero buckets; the first insertion
    // tries again and lookups find nothing.
    Rebuild(kMinBucketCount);
}

CollisionVoxelCache::~CollisionVoxelCache()
{
    if (m_Buckets)
        FreeLabeled(m_Buckets, kMemSTL);
}

uint64_t CollisionVoxelCache::MinBucketsFor(uint64_t elementCount)
{
    uint64_t size = kMinBucketCount;
    // Doubles until half the size exceeds the count: 15 elements give 32 buckets, 16 give 64.
    while (size / 2 <= elementCount)
        size *= 2;
    return size;
}

bool CollisionVoxelCache::Rebuild(uint64_t bucketCount)
{
    Entry* buckets = static_cast<Entry*>(MallocLabeled(bucketCount * sizeof(Entry), 16, kMemSTL, kAllocateOptionNone, __FILE__, __LINE__));
    // The old table is still untouched here, so a failed allocation loses no entries.
    if (!buckets)
        return false;
    for (uint64_t i = 0; i < bucketCount; ++i)
        buckets[i] = m_EmptyEntry;

    uint64_t mask = bucketCount - 1;
    uint64_t live = 0;
    for (uint64_t i = 0; i < m_NumBuckets; ++i)
    {
        const Entry& entry = m_Buckets[i];
        if (IsEmpty(entry) || IsDeleted(entry))
            continue;
        uint64_t bucket = (entry.key >> 32) & mask;
        // Keys in the old table are unique, so looking for an empty bucket is enough; no
        // comparison with equal keys is needed.
        for (uint64_t probe = 1; buckets[bucket].key != m_EmptyEntry.key; ++probe)
            bucket = (bucket + probe) & mask;
        buckets[bucket] = entry;
        ++live;
    }

    if (m_Buckets)
        FreeLabeled(m_Buckets, kMemSTL);
    m_Buckets = buckets;
    m_NumBuckets = bucketCount;
    m_NumElements = live;
    m_NumDeleted = 0;
    m_ShrinkThreshold = 0.2f * static_cast<float>(bucketCount);
    m_EnlargeThreshold = 0.5f * static_cast<float>(bucketCount);
    m_ConsiderShrink = false;
    return true;
}

void CollisionVoxelCache::MaybeShrink()
{
    // Only erasure asks for this, and the cache offers none; kept so the
    // table's sizing stays whole if erasure is ever added.
    uint64_t live = m_NumElements - m_NumDeleted;
    if (static_cast<float>(live) < m_ShrinkThreshold && m_NumBuckets > kMinBucketCount)
    {
        // With 256 buckets and 10 live entries, the size halves to 128, 64 and then 32, where the
        // minimum stops it.
        uint64_t size = m_NumBuckets / 2;
        while (size > kMinBucketCount && static_cast<float>(live) < 0.2f * static_cast<float>(size))
            size /= 2;
        Rebuild(size);
    }
    m_ConsiderShrink = false;
}

bool CollisionVoxelCache::MakeRoomForOneMore()
{
    if (m_ConsiderShrink)
        MaybeShrink();
    // Deleted entries count here because they still occupy buckets. With 32 buckets the threshold
    // is 16, so the 17th element leads to a rebuild at 64.
    if (m_NumBuckets >= kMinBucketCount && m_EnlargeThreshold >= static_cast<float>(m_NumElements + 1))
        return true;
    if (MinBucketsFor(m_NumElements + 1) <= m_NumBuckets)
        return true;
    return Rebuild(MinBucketsFor(m_NumElements + 1 - m_NumDeleted));
}

uint64_t CollisionVoxelCache::FindPosition(uint64_t key, uint64_t& outInsertAt) const
{
    // Needs a non-empty table: zero buckets would make the mask all ones and the bucket pointer
    // null.
    uint64_t mask = m_NumBuckets - 1;
    uint64_t bucket = (key >> 32) & mask;
    uint64_t firstDeleted = kNotFound;
    // Steps of 1, 2, 3 and so on reach every bucket of a power-of-two table, so the loop ends as
    // long as one bucket is empty; the half-full limit ensures that.
    for (uint64_t probe = 1;; ++probe)
    {
        const Entry& entry = m_Buckets[bucket];
        if (IsEmpty(entry))
        {
            outInsertAt = firstDeleted != kNotFound ? firstDeleted : bucket;
            return kNotFound;
        }
        if (IsDeleted(entry))
        {
            // The search goes on past a deleted bucket, since the key may sit further along; the
            // first one is remembered for reuse.
            if (firstDeleted == kNotFound)
                firstDeleted = bucket;
        }
        else if (entry.key == key)
        {
            outInsertAt = bucket;
            return bucket;
        }
        bucket = (bucket + probe) & mask;
    }
}

bool CollisionVoxelCache::Insert(const Vector3f& position, const Vector3f& normal, const Vector4f& record, int32_t a, int32_t b, float voxelSize)
{
    uint64_t key;
    if (!ComputeKey(position, normal, voxelSize, key))
        return false;
    if (key == m_EmptyEntry.key)
    {
        // Stored, it would read as an empty bucket and break the probing.
        LogFormat(kLogModeError, 0, "CollisionVoxelCache: the cell face of position (%g, %g, %g) has the key of the empty marker; not stored",
                  position.x, position.y, position.z);
        return false;
    }
    if (!MakeRoomForOneMore())
        return false;

    uint64_t insertAt;
    uint64_t found = FindPosition(key, insertAt);
    Entry& entry = m_Buckets[insertAt];
    if (found == kNotFound)
    {
        // Tested before the key is overwritten. A reused deleted bucket is already included in
        // m_NumElements, so only the deleted count changes.
        if (IsDeleted(entry))
            --m_NumDeleted;
        else
            ++m_NumElements;
        entry.key = key;
    }
    entry.record = record;
    entry.a = a;
    entry.b = b;
    return true;
}

bool CollisionVoxelCache::Lookup(const Vector3f& position, const Vector3f& normal, Vector4f& outRecord, int32_t& outA, int32_t& outB, float voxelSize) const
{
    uint64_t key;
    if (!ComputeKey(position, normal, voxelSize, key))
        return false;
    // The table can have no buckets if allocation failed in the constructor, and FindPosition
    // cannot run on it.
    if (key == m_EmptyEntry.key || m_NumBuckets == 0)
        return false;
    uint64_t insertAt;
    uint64_t found = FindPosition(key, insertAt);
    if (found == kNotFound)
        return false;
    const Entry& entry = m_Buckets[found];
    outRecord = entry.record;
    outA = entry.a;
    outB = entry.b;
    return true;
}
