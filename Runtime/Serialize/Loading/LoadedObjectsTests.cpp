/*
 * Checks the table through its public calls: refused and repeated insertions, a long random run
 * against std::map, and bucket counts after growing, erasing, clearing and reserving. The expected
 * counts follow from growth past half full and shrinking below a fifth, so a change to either
 * limit in the table affects the numbers here.
 */
#include "Runtime/Serialize/Loading/LoadedObjects.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace
{
// The seventh value is readRequested, which the tests use to tell apart two entries with the same
// ID; queuedForIntegration keeps its default.
LoadedObjectEntry Entry(InstanceID id, bool requested = true)
{
    return LoadedObjectEntry{id, 0, nullptr, nullptr, false, false, requested};
}
}  // namespace

TEST(Serialize_LoadedObjectTable, InsertNeverReplacesAndReservedKeysAreRefused)
{
    LoadedObjectTable table;
    EXPECT_EQ(table.BucketCount(), 32u);
    bool inserted = false;
    LoadedObjectEntry* first = table.Insert(Entry(10, false), &inserted);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(inserted);
    LoadedObjectEntry* again = table.Insert(Entry(10, true), &inserted);
    EXPECT_FALSE(inserted);
    EXPECT_EQ(again, first);
    // Still the first call's value: the second entry was not copied over it.
    EXPECT_FALSE(table.Find(10)->readRequested);

    EXPECT_EQ(table.Insert(Entry(LoadedObjectTable::kEmptyKey)), nullptr);
    EXPECT_EQ(table.Insert(Entry(LoadedObjectTable::kDeletedKey)), nullptr);
    EXPECT_EQ(table.Find(LoadedObjectTable::kEmptyKey), nullptr);
    EXPECT_EQ(table.Size(), 1u);
}

TEST(Serialize_LoadedObjectTable, AgreesWithAnOrderedMapOverRandomOperations)
{
    LoadedObjectTable table;
    std::map<InstanceID, bool> reference;
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> keys(0, 3000);
    std::uniform_int_distribution<int> operation(0, 9);
    for (int step = 0; step < 100000; ++step)
    {
        // Only 3001 different IDs over 100000 steps, so repeated insertions, erases of absent keys
        // and reuse of erased positions come up often.
        const InstanceID id = keys(random) * 2;
        const int kind = operation(random);
        const bool requested = (step & 1) != 0;
        if (kind < 5)
        {
            bool inserted = false;
            table.Insert(Entry(id, requested), &inserted);
            // emplace keeps an existing value too, so both sides hold the flag of the insertion
            // that came first.
            EXPECT_EQ(inserted, reference.emplace(id, requested).second);
        }
        else if (kind == 5 && reference.count(id) == 0)
        {
            // The caller's own knowledge that the key is absent.
            LoadedObjectEntry* entry = table.InsertAbsent(Entry(id, requested));
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->instanceID, id);
            reference.emplace(id, requested);
        }
        else
        {
            EXPECT_EQ(table.Erase(id), reference.erase(id) == 1);
        }
        // Steps 0 and 50000 reserve 2500 entries (8192 buckets); steps 25000 and 75000 lift the
        // reservation.
        if (step % 25000 == 0)
            table.Reserve(step % 50000 == 0 ? 2500 : 0);
    }
    ASSERT_EQ(table.Size(), reference.size());
    for (const auto& [id, requested] : reference)
    {
        const LoadedObjectEntry* entry = table.Find(id);
        ASSERT_NE(entry, nullptr) << id;
        EXPECT_EQ(entry->readRequested, requested);
    }
    std::map<InstanceID, bool> visited;
    table.ForEach([&](LoadedObjectEntry& entry) { EXPECT_TRUE(visited.emplace(entry.instanceID, entry.readRequested).second); });
    EXPECT_EQ(visited, reference);
    dynamic_array<InstanceID> sorted(kMemTempAlloc);
    table.GetSortedKeys(sorted);
    ASSERT_EQ(sorted.size(), reference.size());
    size_t i = 0;
    for (const auto& pair : reference)
        EXPECT_EQ(sorted[i++], pair.first);
}

TEST(Serialize_LoadedObjectTable, GrowsShrinksAndClearsBackTo32Buckets)
{
    LoadedObjectTable table;
    for (InstanceID id = 2; id <= 2000; id += 2)
        table.Insert(Entry(id));
    EXPECT_EQ(table.Size(), 1000u);
    // 1024 buckets take at most 512 entries before growing, so 1000 need 2048.
    EXPECT_GE(table.BucketCount(), 2048u);
    size_t visited = 0;
    table.ForEach([&](LoadedObjectEntry&) { ++visited; });
    EXPECT_EQ(visited, 1000u);

    for (InstanceID id = 2; id <= 1980; id += 2)
        table.Erase(id);
    // Shrinking is considered on the insertion after an erase.
    table.Insert(Entry(5000));
    // Ten entries were left, far under a fifth of 2048, so the insertion rebuilt the table smaller
    // before adding its own.
    EXPECT_LT(table.BucketCount(), 2048u);
    EXPECT_EQ(table.Size(), 11u);
    EXPECT_NE(table.Find(2000), nullptr);

    table.Clear();
    EXPECT_TRUE(table.Empty());
    EXPECT_EQ(table.BucketCount(), 32u);
    EXPECT_EQ(table.Find(2000), nullptr);
}

TEST(Serialize_LoadedObjectTable, AReservationSizesTheTableOnceAndHoldsItUntilLifted)
{
    LoadedObjectTable table;
    table.Insert(Entry(2));
    table.Reserve(1000);
    const size_t reserved = table.BucketCount();
    EXPECT_GE(reserved, 2048u);
    const LoadedObjectEntry* two = table.Find(2);
    EXPECT_NE(two, nullptr);

    // Filling up to the reservation, with erases on the way (the main thread
    // integrating while the loading thread reads), never moves the buckets.
    for (InstanceID id = 4; id <= 2000; id += 2)
    {
        // At most 1000 buckets get used, markers included, and 2048 buckets allow 1024, so no
        // insertion here causes a rebuild.
        table.Insert(Entry(id));
        if (id % 10 == 0)
            table.Erase(id - 6);
        EXPECT_EQ(table.BucketCount(), reserved) << id;
    }
    // Nor the entries.
    EXPECT_EQ(table.Find(2), two);
    // Some of these IDs were erased in the loop above; Erase just returns false for them.
    for (InstanceID id = 4; id <= 1900; id += 2)
        table.Erase(id);
    // Few entries are left, yet the reservation for 1000 stops this insertion from shrinking the
    // table.
    table.Insert(Entry(5000));
    EXPECT_EQ(table.BucketCount(), reserved);

    // Lifted: the next insertion after an erase shrinks the table again.
    table.Reserve(0);
    // Leaves 41 entries and makes the next insertion consider shrinking, which now goes down to
    // 128 buckets.
    table.Erase(5000);
    table.Insert(Entry(5002));
    EXPECT_LT(table.BucketCount(), reserved);
    EXPECT_NE(table.Find(2000), nullptr);
    EXPECT_NE(table.Find(5002), nullptr);
    EXPECT_EQ(table.Find(5000), nullptr);

    // A reservation below what the table holds keeps every entry; so does one
    // over a table with erased entries, which it rebuilds without them.
    const size_t live = table.Size();
    // The table has enough buckets and no markers at this point, so this only records the
    // reservation.
    table.Reserve(1);
    EXPECT_EQ(table.Size(), live);
    EXPECT_NE(table.Find(2000), nullptr);
    table.Erase(2000);
    // The marker left by erasing 2000 is what causes a rebuild here; the bucket count stays the
    // same.
    table.Reserve(live);
    EXPECT_EQ(table.Size(), live - 1);
    EXPECT_EQ(table.Find(2000), nullptr);
    EXPECT_NE(table.Find(5002), nullptr);
}
