/*
 * Implements a hash table whose entries lie without gaps in parallel arrays of keys, values,
 * hashes and next links. A bucket holds the index of its chain's first entry plus one, and so does
 * each link, so zeroed memory means empty. Lookups hash the key, pick a bucket and follow the
 * links; an append first makes room, then heads its chain; a removal closes the gap and chains
 * everything again. The arrays are null until HashtableReserve first runs, so code reads them only
 * after checking for entries or reserving. Each change to the entries bumps version.
 */
#include <cstring>
#include <string>

#include "Kits/ManagedRuntime/CoreLibrary.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedObjectMethods.h"
#include "Kits/ManagedRuntime/ManagedString.h"

namespace
{
using System::Collections::Hashtable;

int32_t HashtableKeyHash(ManagedObject* key)
{
    return mr::ObjectGetHashCode(key);
}

ManagedArrayOf<int32_t>* NewIntArray(int32_t length)
{
    return static_cast<ManagedArrayOf<int32_t>*>(mr::ArrayNew(mr::ClassOf<int32_t>(), length));
}

// The bucket of a hash code: its upper bits after a multiplicative mix, so
// that codes differing only in high bits still spread.
int32_t BucketOf(const Hashtable* table, int32_t hash)
{
    const uint32_t bucketCount = static_cast<uint32_t>(table->buckets->length);
    // The bucket count must be a nonzero power of two, as its trailing zeros say how many top bits
    // to keep. With 4 buckets the shift is 30: hash 1 mixes to 2654435769 and lands in bucket 2,
    // hash 2 wraps to 1013904242 and lands in bucket 0.
    const int shift = 32 - __builtin_ctz(bucketCount);
    const uint32_t mixed = static_cast<uint32_t>(hash) * 2654435769u;
    // A single bucket would give a shift of 32, which is undefined for a 32-bit value.
    return shift >= 32 ? 0 : static_cast<int32_t>(mixed >> shift);
}

// Every entry chained again from the start.
void HashtableRebuildBuckets(Hashtable* table)
{
    int32_t* buckets = table->buckets->Data();
    int32_t* next = table->next->Data();
    memset(buckets, 0, sizeof(int32_t) * static_cast<size_t>(table->buckets->length));
    // Going down leaves the lowest index at the head of each chain, while an append puts the
    // newest there. Lookups work with either order because keys are unique.
    for (int32_t i = table->count - 1; i >= 0; --i)
    {
        const int32_t bucket = BucketOf(table, table->hashes->Data()[i]);
        next[i] = buckets[bucket];
        buckets[bucket] = i + 1;
    }
}

int32_t BucketCountFor(int32_t capacity)
{
    // The smallest power of two that holds the capacity, from 4 up to 2^30: 5 gives 8, 100 gives
    // 128.
    int32_t buckets = 4;
    while (buckets < capacity && buckets < (1 << 30))
        buckets *= 2;
    return buckets;
}

void HashtableReserve(Hashtable* table, int32_t wanted)
{
    const int32_t capacity = table->keys != nullptr ? table->keys->length : 0;
    if (wanted <= capacity)
        return;
    // Doubling keeps repeated appends cheap, and a larger request is met exactly: asking an empty
    // table for 10 gives 10, and the next growth gives 20 entries with 32 buckets.
    int32_t grown = capacity < 4 ? 4 : capacity * 2;
    if (grown < wanted)
        grown = wanted;
    auto* keys = static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), grown));
    auto* values = static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), grown));
    auto* hashes = NewIntArray(grown);
    auto* next = NewIntArray(grown);
    // An empty table may still have null arrays, so nothing is read from them. The next links are
    // not copied, since the rebuild below writes them anew.
    if (table->count != 0)
    {
        memcpy(static_cast<void*>(keys->Data()), table->keys->Data(), sizeof(ManagedObject*) * table->count);
        memcpy(static_cast<void*>(values->Data()), table->values->Data(), sizeof(ManagedObject*) * table->count);
        memcpy(hashes->Data(), table->hashes->Data(), sizeof(int32_t) * table->count);
    }
    table->keys = keys;
    table->values = values;
    table->hashes = hashes;
    table->next = next;
    const int32_t bucketCount = BucketCountFor(grown);
    if (table->buckets == nullptr || table->buckets->length != bucketCount)
        table->buckets = NewIntArray(bucketCount);
    // Another bucket count changes the shift in BucketOf, so the old chains no longer hold.
    HashtableRebuildBuckets(table);
}

int32_t HashtableFind(Hashtable* table, ManagedObject* key, int32_t hash)
{
    // The count test also spares a cleared table the walk.
    if (table->count == 0 || table->buckets == nullptr)
        return -1;
    const int32_t* next = table->next->Data();
    const int32_t* hashes = table->hashes->Data();
    ManagedObject* const* keys = table->keys->Data();
    for (int32_t link = table->buckets->Data()[BucketOf(table, hash)]; link != 0; link = next[link - 1])
    {
        const int32_t i = link - 1;
        // The stored hash is compared first, so the keys' own equality runs only when the full
        // codes agree, not for every entry sharing the bucket.
        if (hashes[i] == hash && mr::ObjectEqualsStatic(keys[i], key))
            return i;
    }
    return -1;
}

// A key is in its chain once (Add refuses a second, set_Item replaces), so
// the new entry heads its chain.
void HashtableAppend(Hashtable* table, ManagedObject* key, ManagedObject* value, int32_t hash)
{
    // Must come before head is taken: growing replaces the bucket array and moves entries to other
    // buckets.
    HashtableReserve(table, table->count + 1);
    const int32_t index = table->count;
    table->keys->Data()[index] = key;
    table->values->Data()[index] = value;
    table->hashes->Data()[index] = hash;
    // Appending entry 5 to a chain headed by entry 2 finds 3 here, stores 3 as the link of entry 5
    // and leaves 6 as the head.
    int32_t& head = table->buckets->Data()[BucketOf(table, hash)];
    table->next->Data()[index] = head;
    head = index + 1;
    ++table->count;
    ++table->version;
}

void HashtableCheckIndex(Hashtable* table, int32_t index)
{
    // The unsigned comparison also catches negative indexes: -1 becomes 4294967295.
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(table->count))
        mr::RaiseIndexOutOfRange();
}
}  // namespace

namespace System::Collections
{
Hashtable* Hashtable::New(int32_t capacity)
{
    if (capacity < 0)
        mr::RaiseNamed("System", "ArgumentOutOfRangeException", "Non-negative number required.");
    Hashtable* table = mr::New<Hashtable>();
    // With capacity 0 the arrays stay null until the first append.
    if (capacity > 0)
        HashtableReserve(table, capacity);
    return table;
}

void Hashtable::Add(ManagedObject* key, ManagedObject* value)
{
    if (key == nullptr)
        mr::RaiseArgumentNull("key");
    // Computed once and used for both the search and the append.
    const int32_t hash = HashtableKeyHash(key);
    if (HashtableFind(this, key, hash) >= 0)
    {
        const std::string text = mr::StringToUtf8(mr::ObjectToString(key));
        mr::RaiseNamedFormat("System", "ArgumentException", "Item has already been added. Key in dictionary: '%s'  Key being added: '%s'",
                             text.c_str(), text.c_str());
    }
    HashtableAppend(this, key, value, hash);
}

int32_t Hashtable::IndexOfKey(ManagedObject* key)
{
    if (key == nullptr)
        mr::RaiseArgumentNull("key");
    return HashtableFind(this, key, HashtableKeyHash(key));
}

ManagedObject* Hashtable::get_Item(ManagedObject* key)
{
    const int32_t index = IndexOfKey(key);
    // A missing key and a key stored with a null value both give null; ContainsKey tells them
    // apart.
    return index >= 0 ? values->Data()[index] : nullptr;
}

void Hashtable::set_Item(ManagedObject* key, ManagedObject* value)
{
    if (key == nullptr)
        mr::RaiseArgumentNull("key");
    const int32_t hash = HashtableKeyHash(key);
    const int32_t index = HashtableFind(this, key, hash);
    if (index >= 0)
    {
        // The entry keeps its place and its original key object, even when the key passed in is
        // another, equal one.
        values->Data()[index] = value;
        ++version;
        return;
    }
    HashtableAppend(this, key, value, hash);
}

Bool Hashtable::ContainsKey(ManagedObject* key)
{
    return Bool::From(IndexOfKey(key) >= 0);
}

void Hashtable::Remove(ManagedObject* key)
{
    const int32_t index = IndexOfKey(key);
    if (index < 0)
        return;
    // Removing entry 1 of 5 moves the 3 entries after it to places 1 to 3. The ranges overlap, so
    // memmove is needed. Together with the rebuild this makes a removal linear in the table's
    // size.
    const int32_t after = count - index - 1;
    memmove(static_cast<void*>(keys->Data() + index), keys->Data() + index + 1, sizeof(ManagedObject*) * after);
    memmove(static_cast<void*>(values->Data() + index), values->Data() + index + 1, sizeof(ManagedObject*) * after);
    memmove(hashes->Data() + index, hashes->Data() + index + 1, sizeof(int32_t) * after);
    --count;
    // count now names the vacated last place. Its references are dropped so that the arrays do not
    // keep the objects alive.
    keys->Data()[count] = nullptr;
    values->Data()[count] = nullptr;
    // The entries after it moved down one place.
    HashtableRebuildBuckets(this);
    ++version;
}

void Hashtable::Clear()
{
    for (int32_t i = 0; i < count; ++i)
    {
        keys->Data()[i] = nullptr;
        values->Data()[i] = nullptr;
    }
    // Only after the loop, which needs the old count. The arrays keep their capacity, and old
    // links need no reset because an append overwrites them.
    count = 0;
    if (buckets != nullptr)
        memset(buckets->Data(), 0, sizeof(int32_t) * static_cast<size_t>(buckets->length));
    ++version;
}

Hashtable* Hashtable::Clone()
{
    // Room for all entries is made up front, so the appends do not grow the copy. They reuse the
    // stored hashes without asking the keys again, and both tables share the same key and value
    // objects.
    Hashtable* copy = New(count);
    for (int32_t i = 0; i < count; ++i)
        HashtableAppend(copy, keys->Data()[i], values->Data()[i], hashes->Data()[i]);
    return copy;
}

// Indexes are positions in the arrays: they run from 0 to count - 1, and a removal shifts the
// later ones down.
ManagedObject* Hashtable::KeyAt(int32_t index)
{
    HashtableCheckIndex(this, index);
    return keys->Data()[index];
}

ManagedObject* Hashtable::ValueAt(int32_t index)
{
    HashtableCheckIndex(this, index);
    return values->Data()[index];
}

void Hashtable::SetValueAt(int32_t index, ManagedObject* value)
{
    HashtableCheckIndex(this, index);
    values->Data()[index] = value;
    ++version;
}
}  // namespace System::Collections
