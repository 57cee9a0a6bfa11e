#pragma once

// A set of records keyed by their first member, a Hash128, kept in a
// dynamic_array that is sorted (by the two 64-bit words, unsigned) and made
// unique lazily: insertions append, removals move the last record into the
// hole, and the next read sorts again. A cached content hash (SpookyHash
// chained over the sorted keys from zero seeds; zero for an empty set) makes
// comparing two sets cheap: they are equal exactly when their hashes are.

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/Core/Utilities/SpookyHash.h"

template<class Record>
const Hash128& SortedHashSetKey(const Record& record)
{
    static_assert(std::is_standard_layout_v<Record>, "the key is the record's first member");
    return *reinterpret_cast<const Hash128*>(&record);
}

// The content hash of sorted keys.
Hash128 HashSortedKeys(const Hash128* keys, size_t count, size_t stride);

template<class Record>
class SortedHashSet
{
public:
    explicit SortedHashSet(MemoryLabel label = kMemDefault)
        : m_Records(label)
    {
    }

    void Insert(const Record& record)
    {
        m_Records.push_back(record);
        Touch();
    }

    // Sorts and makes the keys unique when an insertion or removal asks for it.
    void Normalize()
    {
        if (!m_NeedsSort)
            return;
        m_NeedsSort = false;
        if (m_Records.size() < 2)
            return;
        std::sort(m_Records.begin(), m_Records.end(),
                  [](const Record& a, const Record& b) { return Hash128Less(SortedHashSetKey(a), SortedHashSetKey(b)); });
        size_t kept = 1;
        for (size_t i = 1; i < m_Records.size(); ++i)
        {
            if (!(SortedHashSetKey(m_Records[i]) == SortedHashSetKey(m_Records[kept - 1])))
                m_Records[kept++] = m_Records[i];
        }
        m_Records.resize_uninitialized(kept);
    }

    // The index of the key's record; -1 when absent.
    ptrdiff_t IndexOf(const Hash128& key)
    {
        Normalize();
        const Record* found = std::lower_bound(m_Records.begin(), m_Records.end(), key,
                                               [](const Record& r, const Hash128& k) { return Hash128Less(SortedHashSetKey(r), k); });
        if (found == m_Records.end() || !(SortedHashSetKey(*found) == key))
            return -1;
        return found - m_Records.begin();
    }

    const Record* Find(const Hash128& key)
    {
        const ptrdiff_t index = IndexOf(key);
        return index < 0 ? nullptr : &m_Records[index];
    }
    bool Contains(const Hash128& key) { return IndexOf(key) >= 0; }

    bool Remove(const Hash128& key)
    {
        const ptrdiff_t index = IndexOf(key);
        if (index < 0)
            return false;
        m_Records[index] = m_Records.back();
        m_Records.pop_back();
        Touch();
        return true;
    }

    // Removes every listed key that is present.
    template<class KeyList>
    void RemoveKeys(const KeyList& keys)
    {
        dynamic_array<size_t> indices(kMemTempAlloc);
        for (const auto& key : keys)
        {
            const ptrdiff_t index = IndexOf(SortedHashSetKey(key));
            if (index >= 0)
                indices.push_back(static_cast<size_t>(index));
        }
        std::sort(indices.begin(), indices.end());
        for (size_t i = indices.size(); i-- > 0;)
        {
            m_Records[indices[i]] = m_Records.back();
            m_Records.pop_back();
        }
        Touch();
    }

    // Appends every record of another set.
    void AppendAll(SortedHashSet& other)
    {
        for (const Record& record : other.m_Records)
            m_Records.push_back(record);
        Touch();
    }

    // Frees the storage (unless borrowed); both flags set.
    void Clear()
    {
        m_Records.clear_dealloc();
        Touch();
    }

    size_t Size()
    {
        Normalize();
        return m_Records.size();
    }
    bool Empty() { return Size() == 0; }

    // The records in key order.
    const dynamic_array<Record>& Records()
    {
        Normalize();
        return m_Records;
    }

    Hash128 GetContentHash()
    {
        Normalize();
        if (m_HashStale)
        {
            m_ContentHash = HashSortedKeys(m_Records.empty() ? nullptr : &SortedHashSetKey(m_Records[0]),
                                           m_Records.size(), sizeof(Record));
            m_HashStale = false;
        }
        return m_ContentHash;
    }

    bool NeedsSort() const { return m_NeedsSort; }
    bool HashIsStale() const { return m_HashStale; }

private:
    void Touch()
    {
        m_NeedsSort = true;
        m_HashStale = true;
    }

    dynamic_array<Record> m_Records;
    bool m_NeedsSort = true;
    bool m_HashStale = true;
    Hash128 m_ContentHash;
};

// How many set comparisons walked their sets (the equal-hash shortcut does not).
size_t GetSetDifferenceWalkCount();
void NoteSetDifferenceWalk();

// Compares a wanted set with a current one: `added` receives the wanted
// records whose key the current set lacks, `removed` the current records
// whose key is not wanted, both in key order. Equal content hashes stop at
// once with no difference. Returns the number of added plus removed records.
template<class WantedRecord, class CurrentRecord, class AddedList, class RemovedList>
size_t SetDifference(SortedHashSet<WantedRecord>& wanted, SortedHashSet<CurrentRecord>& current, AddedList& added,
                     RemovedList& removed)
{
    if (wanted.GetContentHash() == current.GetContentHash())
        return 0;
    NoteSetDifferenceWalk();
    const dynamic_array<WantedRecord>& w = wanted.Records();
    const dynamic_array<CurrentRecord>& c = current.Records();
    size_t i = 0;
    size_t j = 0;
    size_t changes = 0;
    while (i < w.size() && j < c.size())
    {
        const Hash128& a = SortedHashSetKey(w[i]);
        const Hash128& b = SortedHashSetKey(c[j]);
        if (a == b)
        {
            ++i;
            ++j;
        }
        else if (Hash128Less(a, b))
        {
            added.push_back(w[i++]);
            ++changes;
        }
        else
        {
            removed.push_back(c[j++]);
            ++changes;
        }
    }
    for (; i < w.size(); ++i, ++changes)
        added.push_back(w[i]);
    for (; j < c.size(); ++j, ++changes)
        removed.push_back(c[j]);
    return changes;
}
