/*
 * Exercises the texture-ID map through its public calls, reading the bucket, element and deleted
 * counts to see growth, shrinking and bucket reuse that lookups alone would not show. Records are
 * made-up pointers computed from the ID, compared but not dereferenced. Single behaviours come
 * first, then a long random run against std::map, and last the process-wide map.
 */
#include "Runtime/GfxDevice/TextureIdMap.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace
{
// The added 8 keeps the pointer from being null even for ID 0, so a stored record cannot be
// mistaken for a failed lookup. ID 5 gives 88.
void* RecordFor(uint32_t id)
{
    return reinterpret_cast<void*>((uintptr_t)id * 16 + 8);
}
}  // namespace

TEST(GfxDevice_TextureIdMap, HashIsJenkinsSixStepMix)
{
    // Values worked out by hand from the six add, shift and exclusive-or steps.
    auto reference = [](uint32_t a) {
        a = (a + 0x7ed55d16u) + (a << 12);
        a = (a ^ 0xc761c23cu) ^ (a >> 19);
        a = (a + 0x165667b1u) + (a << 5);
        a = (a + 0xd3a2646cu) ^ (a << 9);
        a = (a + 0xfd7046c5u) + (a << 3);
        a = (a ^ 0xb55a4f09u) ^ (a >> 16);
        return a;
    };
    // The keys include zero, one with just the top bit set, and 0xFFFFFFFD, the largest key the
    // map can store.
    for (uint32_t key : {0u, 1u, 11u, 12345u, 0x80000000u, 0xFFFFFFFDu})
        EXPECT_EQ(reference(key), HashTextureId(key)) << key;
    EXPECT_NE(HashTextureId(11), HashTextureId(12));
}

TEST(GfxDevice_TextureIdMap, SixteenIdsFitIn32BucketsAndTheSeventeenthGrowsTo64)
{
    TextureIdMap map;
    EXPECT_EQ(32u, map.GetBucketCount());
    for (uint32_t id = 11; id < 27; ++id)
    {
        EXPECT_TRUE(map.Insert(id, RecordFor(id)).second);
        EXPECT_EQ(32u, map.GetBucketCount()) << "after " << id;
    }
    EXPECT_EQ(16u, map.GetElementCount());
    // The seventeenth element passes the limit of 16, half of 32, and the smallest power of two
    // above 34 is 64.
    EXPECT_TRUE(map.Insert(27, RecordFor(27)).second);
    EXPECT_EQ(64u, map.GetBucketCount());
    // The growth moved every entry to a new array, so all of them are looked up again.
    for (uint32_t id = 11; id < 28; ++id)
        EXPECT_EQ(RecordFor(id), map.Lookup(id)) << id;
    EXPECT_EQ(nullptr, map.Lookup(28));
}

TEST(GfxDevice_TextureIdMap, ExistingKeysAreLeftAsTheyAre)
{
    TextureIdMap map;
    std::pair<size_t, bool> first = map.Insert(40, RecordFor(40));
    std::pair<size_t, bool> second = map.Insert(40, RecordFor(41));
    EXPECT_TRUE(first.second);
    EXPECT_FALSE(second.second);
    EXPECT_EQ(first.first, second.first);
    EXPECT_EQ(RecordFor(40), map.Lookup(40));
    // A refused insertion still returns the position of the existing entry, so its record can be
    // replaced without a second search.
    map.SetValue(second.first, RecordFor(41));
    EXPECT_EQ(RecordFor(41), map.Lookup(40));
    EXPECT_EQ(1u, map.GetElementCount());
}

TEST(GfxDevice_TextureIdMap, ErasingAndReinsertingReusesTheDeletedBucket)
{
    TextureIdMap map;
    for (uint32_t id = 100; id < 110; ++id)
        map.Insert(id, RecordFor(id));
    const size_t position = map.Find(105);
    EXPECT_TRUE(map.Erase(105));
    EXPECT_FALSE(map.Erase(105));
    EXPECT_EQ(1u, map.GetDeletedCount());
    EXPECT_EQ(10u, map.GetElementCount()) << "deleted buckets still count as elements";
    EXPECT_EQ(map.End(), map.Find(105));

    // The erased bucket is the only deleted one, so it is the one the probe remembers. Ten
    // elements plus one stay under the limit of 16, so no rebuild clears it first.
    std::pair<size_t, bool> inserted = map.Insert(105, RecordFor(7));
    EXPECT_TRUE(inserted.second);
    EXPECT_EQ(position, inserted.first);
    EXPECT_EQ(0u, map.GetDeletedCount());
    EXPECT_EQ(10u, map.GetElementCount());
    EXPECT_EQ(RecordFor(7), map.Lookup(105));
}

TEST(GfxDevice_TextureIdMap, EmptyAndDeletedKeysCannotBeStored)
{
    TextureIdMap map;
    EXPECT_FALSE(map.Insert(TextureIdMap::kEmptyKey, RecordFor(1)).second);
    EXPECT_FALSE(map.Insert(TextureIdMap::kDeletedKey, RecordFor(1)).second);
    EXPECT_EQ(0u, map.GetElementCount());
    EXPECT_EQ(map.End(), map.Find(TextureIdMap::kEmptyKey));
    // Leaves a bucket that really holds the deleted key, which a search for that key must still
    // not report.
    map.Insert(5, RecordFor(5));
    map.Erase(5);
    EXPECT_EQ(map.End(), map.Find(TextureIdMap::kDeletedKey));
}

TEST(GfxDevice_TextureIdMap, ShrinksAfterErasingMostEntries)
{
    TextureIdMap map;
    for (uint32_t id = 1; id <= 200; ++id)
        map.Insert(id, RecordFor(id));
    // Growth happens at the 17th, 33rd, 65th and 129th entry, to 64, 128, 256 and 512 buckets; 200
    // stays under the last limit of 256.
    EXPECT_EQ(512u, map.GetBucketCount());
    for (uint32_t id = 1; id <= 195; ++id)
        map.Erase(id);
    EXPECT_EQ(512u, map.GetBucketCount()) << "erasing alone does not rebuild";
    // Five live entries are below the shrink limit of 102, a fifth of 512, and the erasures have
    // raised the flag that lets this call act on it.
    map.ReserveForInsert(1);
    EXPECT_EQ(32u, map.GetBucketCount());
    EXPECT_EQ(5u, map.GetElementCount());
    EXPECT_EQ(0u, map.GetDeletedCount());
    for (uint32_t id = 196; id <= 200; ++id)
        EXPECT_EQ(RecordFor(id), map.Lookup(id));
}

TEST(GfxDevice_TextureIdMap, IterationVisitsEveryLiveEntryOnce)
{
    TextureIdMap map;
    std::map<uint32_t, void*> expected;
    // Gives 17 IDs, 11 to 59, one more than 32 buckets accept, so the walk covers a table that has
    // been rebuilt.
    for (uint32_t id = 11; id < 60; id += 3)
    {
        map.Insert(id, RecordFor(id));
        expected[id] = RecordFor(id);
    }
    // Leaves a deleted bucket, which the walk has to skip along with the empty ones.
    map.Erase(14);
    expected.erase(14);
    std::map<uint32_t, void*> seen;
    // Stepping from the last bucket passes End() itself, which SkipFreeBuckets returns unchanged.
    for (size_t p = map.SkipFreeBuckets(0); p != map.End(); p = map.SkipFreeBuckets(p + 1))
        seen[map.GetBucket(p).key] = map.GetBucket(p).value;
    EXPECT_EQ(expected, seen);
}

TEST(GfxDevice_TextureIdMap, AgreesWithAnOrderedMapUnderRandomTraffic)
{
    TextureIdMap map;
    std::map<uint32_t, void*> reference;
    // The fixed seed makes each run repeat the same traffic. With 400 possible IDs, repeated
    // insertions and erasures of absent IDs both come up often.
    std::mt19937 random(37);
    for (int step = 0; step < 20000; ++step)
    {
        const uint32_t id = 11 + random() % 400;
        switch (random() % 3)
        {
            case 0:
            case 1:
            {
                const bool inserted = map.Insert(id, RecordFor(id)).second;
                // Must be checked before the emplace below, which would make the ID present in the
                // reference. Like Insert, emplace keeps an existing value.
                EXPECT_EQ(reference.count(id) == 0, inserted);
                reference.emplace(id, RecordFor(id));
                break;
            }
            default:
                EXPECT_EQ(reference.erase(id) == 1, map.Erase(id));
                break;
        }
        // Asking for no extra room still carries out a pending shrink, so rebuilds also happen
        // apart from insertions.
        if (step % 997 == 0)
            map.ReserveForInsert(0);
    }
    EXPECT_EQ(reference.size(), map.GetLiveCount());
    for (uint32_t id = 11; id < 411; ++id)
    {
        auto found = reference.find(id);
        EXPECT_EQ(found != reference.end() ? found->second : nullptr, map.Lookup(id)) << id;
    }
    // Insertions keep all elements, deleted ones included, within half the buckets, so the live
    // ones fit too.
    EXPECT_LE(map.GetLiveCount() * 2, map.GetBucketCount());
}

TEST(GfxDevice_TextureIdMap, GlobalMapIsCreatedAndDestroyed)
{
    const bool existed = GetTextureIdMap() != nullptr;
    // Runs only when no map exists yet, since destroying one that was already there would take it
    // from whoever created it.
    if (!existed)
    {
        CreateTextureIdMap();
        ASSERT_NE(nullptr, GetTextureIdMap());
        EXPECT_EQ(32u, GetTextureIdMap()->GetBucketCount());
        DestroyTextureIdMap();
        EXPECT_EQ(nullptr, GetTextureIdMap());
    }
}
