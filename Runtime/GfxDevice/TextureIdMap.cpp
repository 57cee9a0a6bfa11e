/*
 * Keeps texture records in one power-of-two array of buckets and settles collisions by probing.
 * Lookups, insertions and erasures share one probe routine. Erasing only marks a bucket and raises
 * a flag; the cleanup waits for ReserveForInsert, which Insert runs before it picks a bucket. That
 * step may rebuild the array and move entries, so a position holds only until the next rebuild.
 * The global map at the end is a plain pointer without locking.
 */
#include "Runtime/GfxDevice/TextureIdMap.h"

#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
TextureIdMap* s_TextureIdMap = nullptr;

TextureIdMap::Bucket* AllocateBuckets(size_t count)
{
    TextureIdMap::Bucket* buckets = static_cast<TextureIdMap::Bucket*>(
        MallocLabeled(count * sizeof(TextureIdMap::Bucket), alignof(TextureIdMap::Bucket), kMemSTL,
                      kAllocateOptionNone, __FILE__, __LINE__));
    // Probes stop at kEmptyKey, so every key must be written before the raw memory serves as a
    // table.
    for (size_t i = 0; i < count; ++i)
        buckets[i] = {TextureIdMap::kEmptyKey, nullptr};
    return buckets;
}
}  // namespace

// Arithmetic wraps modulo 2^32. Callers keep just the low bits of the result, five of them for 32
// buckets, so the steps have to spread the whole key into those bits.
uint32_t HashTextureId(uint32_t a)
{
    a = (a + 0x7ed55d16u) + (a << 12);
    a = (a ^ 0xc761c23cu) ^ (a >> 19);
    a = (a + 0x165667b1u) + (a << 5);
    a = (a + 0xd3a2646cu) ^ (a << 9);
    a = (a + 0xfd7046c5u) + (a << 3);
    a = (a ^ 0xb55a4f09u) ^ (a >> 16);
    return a;
}

TextureIdMap::TextureIdMap()
    : m_DeletedCount(0),
      m_ConsiderShrink(false),
      m_Buckets(AllocateBuckets(kMinBucketCount)),
      m_BucketCount(kMinBucketCount),
      m_ElementCount(0)
{
    ResetThresholds();
}

TextureIdMap::~TextureIdMap()
{
    FreeLabeled(m_Buckets, kMemSTL);
}

// Must run after each change of m_BucketCount, because ReserveForInsert compares against the
// stored limits.
void TextureIdMap::ResetThresholds()
{
    // Computed in single precision and truncated: 32 buckets give 6 and 16.
    m_ShrinkThreshold = (size_t)((float)m_BucketCount * 0.2f);
    m_EnlargeThreshold = (size_t)((float)m_BucketCount * 0.5f);
}

size_t TextureIdMap::MinBucketsFor(size_t elements, size_t atLeast)
{
    // The smallest power of two from 32 (and from atLeast) up that is more
    // than twice the element count.
    size_t count = kMinBucketCount;
    // The comparison is strict: 15 elements give 32 buckets, 16 give 64. A table that already has
    // 32 still takes 16, since ReserveForInsert checks its threshold first.
    while (count < atLeast || count <= elements * 2)
        count *= 2;
    return count;
}

size_t TextureIdMap::FindPosition(GfxTextureId id, size_t* outInsertPosition) const
{
    const size_t mask = m_BucketCount - 1;
    size_t position = HashTextureId(id) & mask;
    size_t insertPosition = End();
    // The step grows by one each time, giving offsets 0, 1, 3, 6 and so on; with a power-of-two
    // count these reach every bucket within m_BucketCount probes.
    for (size_t probe = 1;; ++probe)
    {
        const uint32_t key = m_Buckets[position].key;
        if (key == kEmptyKey)
        {
            if (outInsertPosition != nullptr)
                *outInsertPosition = insertPosition != End() ? insertPosition : position;
            return End();
        }
        if (key == kDeletedKey)
        {
            // Only remembered, not returned: the ID may still sit further along the path, and
            // stopping here would let Insert store it twice.
            if (insertPosition == End())
                insertPosition = position;
        }
        else if (key == id)
        {
            return position;
        }
        // A table never fills up (it grows past half full), so an empty
        // bucket always ends the probe; the bound only guards against a
        // table in which every free bucket is a deleted one.
        if (probe > m_BucketCount)
        {
            if (outInsertPosition != nullptr)
                *outInsertPosition = insertPosition;
            return End();
        }
        position = (position + probe) & mask;
    }
}

size_t TextureIdMap::Find(GfxTextureId id) const
{
    // The element count includes deleted buckets, so equal counts mean that no live entry is left.
    if (m_ElementCount == m_DeletedCount || id == kEmptyKey || id == kDeletedKey)
        return End();
    return FindPosition(id, nullptr);
}

size_t TextureIdMap::SkipFreeBuckets(size_t position) const
{
    while (position < m_BucketCount &&
           (m_Buckets[position].key == kEmptyKey || m_Buckets[position].key == kDeletedKey))
        ++position;
    return position;
}

void* TextureIdMap::Lookup(GfxTextureId id) const
{
    size_t position = Find(id);
    // Null can also mean that a null record was stored; Find tells the two apart.
    return position != End() ? m_Buckets[position].value : nullptr;
}

// The new count must be a power of two, for the mask, and larger than the live count, or the inner
// loop would find no empty bucket. Keys are already distinct, so they are placed without
// comparing.
void TextureIdMap::Rebuild(size_t bucketCount)
{
    Bucket* oldBuckets = m_Buckets;
    const size_t oldCount = m_BucketCount;
    m_Buckets = AllocateBuckets(bucketCount);
    m_BucketCount = bucketCount;
    const size_t mask = bucketCount - 1;
    size_t live = 0;
    for (size_t i = 0; i < oldCount; ++i)
    {
        const Bucket& bucket = oldBuckets[i];
        if (bucket.key == kEmptyKey || bucket.key == kDeletedKey)
            continue;
        size_t position = HashTextureId(bucket.key) & mask;
        for (size_t probe = 1; m_Buckets[position].key != kEmptyKey; ++probe)
            position = (position + probe) & mask;
        m_Buckets[position] = bucket;
        ++live;
    }
    FreeLabeled(oldBuckets, kMemSTL);
    m_ElementCount = live;
    m_DeletedCount = 0;
    ResetThresholds();
}

void TextureIdMap::ReserveForInsert(size_t extra)
{
    if (m_ConsiderShrink)
    {
        const size_t live = GetLiveCount();
        if (live < m_ShrinkThreshold && m_BucketCount > kMinBucketCount)
        {
            // With 5 live entries in 512 buckets, a halves while 5 is below a tenth of it: 512,
            // 256, 128, then 64, where the loop stops. The rebuild gets a minimum of 32 and ends
            // at 32 buckets.
            size_t a = m_BucketCount;
            while (a > 64 && (float)live < 0.2f * (float)a / 2.0f)
                a /= 2;
            Rebuild(MinBucketsFor(live, a / 2));
        }
        m_ConsiderShrink = false;
    }

    if (m_ElementCount + extra <= m_EnlargeThreshold)
        return;
    const size_t wanted = MinBucketsFor(m_ElementCount + extra, 0);
    if (m_BucketCount >= wanted)
        return;
    // Sized by live entries alone, so the table may keep its size and just lose its deleted
    // buckets. With 32 buckets and 16 elements, 10 of them deleted, one more passes the limit of
    // 16, but 7 entries still fit in 32.
    Rebuild(MinBucketsFor(m_ElementCount - m_DeletedCount + extra, 0));
}

std::pair<size_t, bool> TextureIdMap::Insert(GfxTextureId id, void* record)
{
    if (id == kEmptyKey || id == kDeletedKey)
        return {End(), false};
    size_t existing = Find(id);
    if (existing != End())
        return {existing, false};

    // Comes after the duplicate check, so a repeated ID causes no rebuild, and before the bucket
    // is chosen, since a rebuild would make that position stale.
    ReserveForInsert(1);
    size_t position = End();
    FindPosition(id, &position);
    if (position == End())
        return {End(), false};
    // A deleted bucket is already part of the element count, so reusing it only lowers the deleted
    // count.
    if (m_Buckets[position].key == kDeletedKey)
        --m_DeletedCount;
    else
        ++m_ElementCount;
    m_Buckets[position] = {id, record};
    return {position, true};
}

bool TextureIdMap::Erase(GfxTextureId id)
{
    size_t position = Find(id);
    if (position == End())
        return false;
    // The key must not become kEmptyKey: that would end the probe early for entries placed further
    // along the same path. The record itself is not freed.
    m_Buckets[position] = {kDeletedKey, nullptr};
    ++m_DeletedCount;
    m_ConsiderShrink = true;
    return true;
}

void CreateTextureIdMap()
{
    if (s_TextureIdMap == nullptr)
        s_TextureIdMap = QUARN_NEW(TextureIdMap, kMemRenderer)();
}

void DestroyTextureIdMap()
{
    QUARN_DELETE(s_TextureIdMap, kMemRenderer);
    // Reset so that a later CreateTextureIdMap builds a new map.
    s_TextureIdMap = nullptr;
}

TextureIdMap* GetTextureIdMap()
{
    return s_TextureIdMap;
}
