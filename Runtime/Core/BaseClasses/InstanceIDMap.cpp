#include "Runtime/Core/BaseClasses/InstanceIDMap.h"

#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
inline bool IsReservedKey(InstanceID key)
{
    return key == InstanceIDMap::kEmptyKey || key == InstanceIDMap::kDeletedKey;
}

// The smallest power of two of at least 32 buckets that keeps count entries
// below half of it.
size_t MinBucketsFor(size_t count)
{
    size_t buckets = InstanceIDMap::kMinBucketCount;
    while (!(static_cast<double>(count) < 0.5 * static_cast<double>(buckets)))
        buckets *= 2;
    return buckets;
}

InstanceIDMap::Bucket* AllocateBuckets(size_t count, MemoryLabel label)
{
    InstanceIDMap::Bucket* buckets = static_cast<InstanceIDMap::Bucket*>(
        QUARN_MALLOC_ALIGNED(label, count * sizeof(InstanceIDMap::Bucket), 16));
    if (buckets == nullptr)
        return nullptr;
    for (size_t i = 0; i < count; ++i)
    {
        buckets[i].key = InstanceIDMap::kEmptyKey;
        buckets[i].object = nullptr;
    }
    return buckets;
}
}  // namespace

InstanceIDMap::InstanceIDMap(size_t bucketCount, MemoryLabel label)
    : m_Buckets(nullptr), m_BucketCount(0), m_ElementCount(0), m_DeletedCount(0),
      m_EnlargeThreshold(0), m_ShrinkThreshold(0), m_ConsiderShrink(false), m_IndexEnabled(true),
      m_Label(label), m_Index{{nullptr, 0}, {nullptr, 0}}
{
    size_t buckets = kMinBucketCount;
    while (buckets < bucketCount)
        buckets *= 2;
    // Without memory the map stays at zero buckets and its first insertion
    // tries again.
    if (Bucket* array = AllocateBuckets(buckets, m_Label))
        SetBuckets(array, buckets);
}

InstanceIDMap::~InstanceIDMap()
{
    DropIndex();
    if (m_Buckets != nullptr)
        QUARN_FREE(m_Label, m_Buckets);
}

size_t InstanceIDMap::GetIndexPageCount() const
{
    size_t pages = 0;
    for (const IndexDirectory& directory : m_Index)
    {
        for (uint32_t i = 0; i < directory.pageCount; ++i)
            pages += directory.pages[i].slots != nullptr ? 1 : 0;
    }
    return pages;
}

void InstanceIDMap::AddToNewIndexPage(InstanceID key, Object* object)
{
    uint32_t slot;
    if (!m_IndexEnabled || !IndexSlot(key, slot))
        return;
    IndexDirectory& directory = m_Index[key < 0 ? 1 : 0];
    const uint32_t page = slot >> kIndexPageShift;
    if (page >= directory.pageCount)
    {
        uint32_t pageCount = directory.pageCount != 0 ? directory.pageCount : 16;
        while (pageCount <= page)
            pageCount *= 2;
        IndexPage* pages = static_cast<IndexPage*>(QUARN_MALLOC(m_Label, pageCount * sizeof(IndexPage)));
        if (pages == nullptr)
        {
            DropIndex();
            return;
        }
        for (uint32_t i = 0; i < pageCount; ++i)
            pages[i] = i < directory.pageCount ? directory.pages[i] : IndexPage{nullptr, 0};
        if (directory.pages != nullptr)
            QUARN_FREE(m_Label, directory.pages);
        directory.pages = pages;
        directory.pageCount = pageCount;
    }
    IndexPage& entry = directory.pages[page];
    if (entry.slots == nullptr)
    {
        entry.slots = static_cast<Object**>(QUARN_CALLOC(m_Label, kIndexPageSlots, sizeof(Object*)));
        if (entry.slots == nullptr)
        {
            DropIndex();
            return;
        }
    }
    entry.slots[slot & (kIndexPageSlots - 1)] = object;
    ++entry.live;
}

void InstanceIDMap::RemoveFromIndex(InstanceID key)
{
    uint32_t slot;
    if (!m_IndexEnabled || !IndexSlot(key, slot))
        return;
    IndexDirectory& directory = m_Index[key < 0 ? 1 : 0];
    IndexPage& entry = directory.pages[slot >> kIndexPageShift];
    entry.slots[slot & (kIndexPageSlots - 1)] = nullptr;
    if (--entry.live == 0)
    {
        QUARN_FREE(m_Label, entry.slots);
        entry.slots = nullptr;
    }
}

void InstanceIDMap::DropIndex()
{
    m_IndexEnabled = false;
    for (IndexDirectory& directory : m_Index)
    {
        for (uint32_t i = 0; i < directory.pageCount; ++i)
        {
            if (directory.pages[i].slots != nullptr)
                QUARN_FREE(m_Label, directory.pages[i].slots);
        }
        if (directory.pages != nullptr)
            QUARN_FREE(m_Label, directory.pages);
        directory = IndexDirectory{nullptr, 0};
    }
}

void InstanceIDMap::SetBuckets(Bucket* buckets, size_t bucketCount)
{
    m_Buckets = buckets;
    m_BucketCount = bucketCount;
    m_EnlargeThreshold = static_cast<size_t>(0.5 * static_cast<double>(bucketCount));
    m_ShrinkThreshold = static_cast<size_t>(0.2 * static_cast<double>(bucketCount));
}

InstanceIDMap::iterator InstanceIDMap::begin() const
{
    iterator it = MakeIterator(0);
    it.Skip();
    return it;
}

void InstanceIDMap::SkipEmptyBuckets(iterator& it) const
{
    it.Skip();
}

InstanceIDMap::iterator InstanceIDMap::FindBeyondSecondProbe(InstanceID key, size_t second) const
{
    const size_t mask = m_BucketCount - 1;
    size_t bucket = second;
    for (size_t probes = 2;; ++probes)
    {
        bucket = (bucket + probes) & mask;
        const InstanceID bucketKey = m_Buckets[bucket].key;
        if (bucketKey == kEmptyKey)
            return end();
        if (bucketKey == key)
            return MakeIterator(bucket);
    }
}

std::pair<InstanceIDMap::iterator, bool> InstanceIDMap::Insert(InstanceID key, Object* object)
{
    if (IsReservedKey(key))
        return std::make_pair(end(), false);

    MakeRoomForOne();
    // Growing can fail for want of memory; the map then keeps its array as
    // long as one empty bucket remains to end every probe sequence.
    if (m_BucketCount == 0)
        return std::make_pair(end(), false);

    const Position position = FindPosition(key);
    if (position.found != kNotFound)
        return std::make_pair(MakeIterator(position.found), false);

    Bucket& bucket = m_Buckets[position.insert];
    if (m_DeletedCount != 0 && bucket.key == kDeletedKey)
    {
        --m_DeletedCount;
    }
    else
    {
        if (m_ElementCount + 1 >= m_BucketCount)
            return std::make_pair(end(), false);
        ++m_ElementCount;
    }
    bucket.key = key;
    bucket.object = object;
    AddToIndex(key, object);
    return std::make_pair(MakeIterator(position.insert), true);
}

bool InstanceIDMap::Erase(InstanceID key)
{
    iterator it = Find(key);
    if (it == end())
        return false;
    Erase(it);
    return true;
}

void InstanceIDMap::Erase(iterator it)
{
    if (it == end() || IsReservedKey(it->key))
        return;
    RemoveFromIndex(it->key);
    it->key = kDeletedKey;
    it->object = nullptr;
    ++m_DeletedCount;
    m_ConsiderShrink = true;
}

bool InstanceIDMap::MakeRoomFor(size_t delta)
{
    if (m_ConsiderShrink)
        MaybeShrink();

    if (m_BucketCount != 0 && m_ElementCount + delta <= m_EnlargeThreshold)
        return true;
    if (MinBucketsFor(m_ElementCount + delta) <= m_BucketCount)
        return true;
    // Rebuilding drops the deleted markers, so the new size is sized for the
    // live entries only.
    return Rebuild(MinBucketsFor(m_ElementCount - m_DeletedCount + delta));
}

bool InstanceIDMap::Reserve(size_t count)
{
    if (count == 0)
        return true;
    return MakeRoomFor(count);
}

void InstanceIDMap::MaybeShrink()
{
    const size_t live = m_ElementCount - m_DeletedCount;
    if (live < m_ShrinkThreshold && m_BucketCount > kMinBucketCount)
    {
        size_t buckets = m_BucketCount / 2;
        while (buckets > kMinBucketCount && static_cast<double>(live) < 0.2 * static_cast<double>(buckets))
            buckets /= 2;
        Rebuild(buckets);
    }
    m_ConsiderShrink = false;
}

bool InstanceIDMap::Rebuild(size_t bucketCount)
{
    Bucket* buckets = AllocateBuckets(bucketCount, m_Label);
    if (buckets == nullptr)
        return false;

    const size_t mask = bucketCount - 1;
    size_t live = 0;
    for (size_t i = 0; i < m_BucketCount; ++i)
    {
        const Bucket& old = m_Buckets[i];
        if (IsReservedKey(old.key))
            continue;
        size_t bucket = Hash(old.key) & mask;
        size_t probes = 0;
        while (buckets[bucket].key != kEmptyKey)
        {
            ++probes;
            bucket = (bucket + probes) & mask;
        }
        buckets[bucket] = old;
        ++live;
    }

    if (m_Buckets != nullptr)
        QUARN_FREE(m_Label, m_Buckets);
    SetBuckets(buckets, bucketCount);
    m_ElementCount = live;
    m_DeletedCount = 0;
    return true;
}
