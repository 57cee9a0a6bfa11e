#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <unordered_map>
#include <vector>

#include "Runtime/Core/BaseClasses/InstanceIDMap.h"
#include "Runtime/Core/Memory/CountingTestAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Testing/LogCapture.h"

namespace
{
Object* FakeObject(intptr_t n)
{
    return reinterpret_cast<Object*>(n * 16 + 16);
}

size_t StartBucket(InstanceID key, size_t buckets)
{
    return InstanceIDMap::Hash(key) & (buckets - 1);
}

// Keys of the given parity whose start bucket in a map of `buckets` equals
// that of `seed`.
std::vector<InstanceID> CollidingKeys(InstanceID seed, size_t buckets, size_t count)
{
    std::vector<InstanceID> keys;
    for (InstanceID key = seed; keys.size() < count; key += 2)
    {
        if (StartBucket(key, buckets) == StartBucket(seed, buckets))
            keys.push_back(key);
    }
    return keys;
}

// A heap of the test's own that can be told to refuse every request.
struct SwitchableAllocator : CountingTestAllocator
{
    SwitchableAllocator() : CountingTestAllocator("TEST_SWITCHABLE") {}
};

// Whether the direct index holds a key, and which page it falls in.
bool IsIndexed(InstanceID key)
{
    if (key % 2 != 0)
        return false;
    const int64_t magnitude = std::abs(static_cast<int64_t>(key));
    return magnitude < 2 * static_cast<int64_t>(InstanceIDMap::kIndexSlotLimit);
}

std::pair<bool, int64_t> IndexPageOf(InstanceID key)
{
    return {key < 0, std::abs(static_cast<int64_t>(key)) / 2 / InstanceIDMap::kIndexPageSlots};
}
}  // namespace

TEST(Core_InstanceIDMap, HashIsJenkinsThirtyTwoBitIntegerHash)
{
    // Values of the published hash, computed independently.
    struct Case
    {
        InstanceID key;
        uint32_t hash;
    };
    const Case cases[] = {
        {0, 0x6B4ED927u},  {1, 0xB48681B6u},       {2, 0xE267B84Cu},          {-12, 0x8A5E3B9Bu},
        {-14, 0xFEE39558u}, {123456, 0xEDBE1DEAu}, {0x7FFFFFFF, 0xEB5744B1u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InstanceIDMap::Hash(c.key), c.hash) << "key " << c.key;
}

TEST(Core_InstanceIDMap, FreshMapSizesAndThresholds)
{
    InstanceIDMap small;
    EXPECT_EQ(small.BucketCount(), 32u);
    EXPECT_EQ(small.GetEnlargeThreshold(), 16u);
    EXPECT_EQ(small.GetShrinkThreshold(), 6u);

    InstanceIDMap rounded(100);
    EXPECT_EQ(rounded.BucketCount(), 128u);

    InstanceIDMap tiny(1);
    EXPECT_EQ(tiny.BucketCount(), 32u);

    InstanceIDMap engine(InstanceIDMap::kEngineBucketCount);
    EXPECT_EQ(engine.BucketCount(), 4096u);
    EXPECT_EQ(engine.GetEnlargeThreshold(), 2048u);
    EXPECT_EQ(engine.GetShrinkThreshold(), 819u);
    EXPECT_TRUE(engine.Empty());
    EXPECT_TRUE(engine.begin() == engine.end());
}

TEST(Core_InstanceIDMap, CollidingKeysProbeTriangularlyAndReuseDeletedBuckets)
{
    InstanceIDMap map;
    const std::vector<InstanceID> keys = CollidingKeys(2, 32, 5);
    const size_t p = StartBucket(keys[0], 32);

    // Each further probe steps 1, 2, 3 buckets beyond the previous one.
    const size_t expected[] = {p, (p + 1) & 31, (p + 3) & 31, (p + 6) & 31};
    for (size_t i = 0; i < 4; ++i)
    {
        std::pair<InstanceIDMap::iterator, bool> result = map.Insert(keys[i], FakeObject(i));
        ASSERT_TRUE(result.second);
        EXPECT_EQ(map.GetBucketIndex(result.first), expected[i]) << "key " << i;
    }

    // Erasing the second key leaves a deleted marker that later finds probe past.
    EXPECT_TRUE(map.Erase(keys[1]));
    EXPECT_EQ(map.GetElementCount(), 4u);
    EXPECT_EQ(map.GetDeletedCount(), 1u);
    EXPECT_TRUE(map.Find(keys[1]) == map.end());
    ASSERT_FALSE(map.Find(keys[3]) == map.end());
    EXPECT_EQ(map.Find(keys[3])->object, FakeObject(3));

    // A new colliding key takes the first deleted bucket met, not the next
    // empty one; the deleted count drops and the element count stays.
    std::pair<InstanceIDMap::iterator, bool> reused = map.Insert(keys[4], FakeObject(4));
    ASSERT_TRUE(reused.second);
    EXPECT_EQ(map.GetBucketIndex(reused.first), expected[1]);
    EXPECT_EQ(map.GetElementCount(), 4u);
    EXPECT_EQ(map.GetDeletedCount(), 0u);
    EXPECT_EQ(map.Size(), 4u);
}

TEST(Core_InstanceIDMap, FindAnswersAtEveryProbeDepthAcrossTheArrayEnd)
{
    // A chain of colliding keys that starts in the last bucket, so that its
    // probes wrap to the front of the array; finds must land on the exact
    // bucket at every depth, before and after the first two buckets of the
    // chain become deleted markers.
    InstanceID seed = 2;
    while (StartBucket(seed, 32) != 31)
        seed += 2;
    const std::vector<InstanceID> keys = CollidingKeys(seed, 32, 7);
    const size_t expected[] = {31, 0, 2, 5, 9, 14};
    InstanceIDMap map;
    for (size_t i = 0; i < 6; ++i)
        ASSERT_TRUE(map.Insert(keys[i], FakeObject(i)).second);
    ASSERT_EQ(map.BucketCount(), 32u);

    for (int round = 0; round < 2; ++round)
    {
        for (size_t i = round == 0 ? 0 : 2; i < 6; ++i)
        {
            InstanceIDMap::iterator it = map.Find(keys[i]);
            ASSERT_FALSE(it == map.end()) << "round " << round << " key " << i;
            EXPECT_EQ(map.GetBucketIndex(it), expected[i]) << "round " << round << " key " << i;
            EXPECT_EQ(it->object, FakeObject(i));
        }
        // The seventh colliding key is absent: its probes run through the
        // whole chain (and any deleted markers) to the empty bucket after it.
        EXPECT_TRUE(map.Find(keys[6]) == map.end()) << "round " << round;
        if (round == 0)
        {
            ASSERT_TRUE(map.Erase(keys[0]));
            ASSERT_TRUE(map.Erase(keys[1]));
        }
    }
    EXPECT_TRUE(map.Find(keys[0]) == map.end());
    EXPECT_TRUE(map.Find(keys[1]) == map.end());
}

TEST(Core_InstanceIDMap, InsertNeverReplacesAndReservedKeysAreRefused)
{
    InstanceIDMap map;
    ASSERT_TRUE(map.Insert(-12, FakeObject(1)).second);
    std::pair<InstanceIDMap::iterator, bool> second = map.Insert(-12, FakeObject(2));
    EXPECT_FALSE(second.second);
    ASSERT_FALSE(second.first == map.end());
    EXPECT_EQ(second.first->object, FakeObject(1));
    EXPECT_EQ(map.Find(-12)->object, FakeObject(1));
    EXPECT_EQ(map.Size(), 1u);

    // -1 and -2 are the markers: never stored, never found (an empty bucket
    // must not answer a find for -1).
    EXPECT_TRUE(map.Insert(InstanceIDMap::kEmptyKey, FakeObject(3)).first == map.end());
    EXPECT_TRUE(map.Insert(InstanceIDMap::kDeletedKey, FakeObject(3)).first == map.end());
    EXPECT_TRUE(map.Find(InstanceIDMap::kEmptyKey) == map.end());
    map.Erase(-12);
    EXPECT_TRUE(map.Find(InstanceIDMap::kDeletedKey) == map.end());
    EXPECT_FALSE(map.Erase(InstanceIDMap::kDeletedKey));
}

TEST(Core_InstanceIDMap, GrowsWhenUsedBucketsPassHalf)
{
    InstanceIDMap map;
    for (InstanceID i = 0; i < 16; ++i)
        map.Insert(2 * (i + 1), FakeObject(i));
    EXPECT_EQ(map.BucketCount(), 32u) << "16 entries still fit half of 32 buckets";

    map.Insert(100, FakeObject(99));
    EXPECT_EQ(map.BucketCount(), 64u);
    EXPECT_EQ(map.GetEnlargeThreshold(), 32u);
    EXPECT_EQ(map.GetShrinkThreshold(), 12u);
    for (InstanceID i = 0; i < 16; ++i)
        ASSERT_FALSE(map.Find(2 * (i + 1)) == map.end());

    // Growing far: 1000 entries need 2048 buckets (1000 < 1024).
    InstanceIDMap big;
    for (InstanceID i = 0; i < 1000; ++i)
        big.Insert(-12 - 2 * i, FakeObject(i));
    EXPECT_EQ(big.BucketCount(), 2048u);
    EXPECT_EQ(big.Size(), 1000u);
}

TEST(Core_InstanceIDMap, RebuildForDeletedBucketsSizesForLiveEntries)
{
    // 16 used buckets, 8 of them deleted: the next insertion passes the
    // enlarge threshold, but the rebuild only needs room for the 9 live
    // entries, so the array keeps its 32 buckets and loses its markers.
    InstanceIDMap map;
    for (InstanceID i = 0; i < 16; ++i)
        map.Insert(2 * (i + 1), FakeObject(i));
    for (InstanceID i = 0; i < 8; ++i)
        map.Erase(2 * (i + 1));
    EXPECT_EQ(map.GetElementCount(), 16u);
    EXPECT_EQ(map.GetDeletedCount(), 8u);

    map.Insert(1000, FakeObject(100));
    EXPECT_EQ(map.BucketCount(), 32u);
    EXPECT_EQ(map.GetDeletedCount(), 0u);
    EXPECT_EQ(map.GetElementCount(), 9u);
    for (InstanceID i = 8; i < 16; ++i)
        EXPECT_EQ(map.Find(2 * (i + 1))->object, FakeObject(i));
}

TEST(Core_InstanceIDMap, ReservingForABatchGrowsOnceToTheSizeItsInsertionsReach)
{
    // Each case prepares a map, then inserts a batch of new keys: once one by
    // one, once after reserving room for the whole batch. Both end at the
    // same size and thresholds with the same entries; the reserved map
    // rebuilds nothing while the batch goes in.
    struct Case
    {
        const char* what;
        InstanceID prepared;  // keys inserted first
        InstanceID erased;    // of those, erased again (a shrink is pending)
        InstanceID batch;
    };
    const Case cases[] = {
        {"fresh map", 0, 0, 10000},
        {"after an unload that leaves a few", 10020, 10000, 9000},
        {"room already there", 100, 0, 20},
        {"deleted markers to drop", 16, 8, 9},
        {"nothing to insert", 40, 0, 0},
    };
    for (const Case& c : cases)
    {
        InstanceIDMap grown;
        InstanceIDMap reserved;
        for (InstanceIDMap* map : {&grown, &reserved})
        {
            for (InstanceID i = 0; i < c.prepared; ++i)
                map->Insert(2 * (i + 1), FakeObject(i));
            for (InstanceID i = 0; i < c.erased; ++i)
                map->Erase(2 * (i + 1));
        }
        const InstanceID first = 2 * (c.prepared + 1);
        for (InstanceID i = 0; i < c.batch; ++i)
            grown.Insert(first + 2 * i, FakeObject(c.prepared + i));

        ASSERT_TRUE(reserved.Reserve(static_cast<size_t>(c.batch))) << c.what;
        const size_t bucketsAfterReserve = reserved.BucketCount();
        for (InstanceID i = 0; i < c.batch; ++i)
        {
            ASSERT_TRUE(reserved.Insert(first + 2 * i, FakeObject(c.prepared + i)).second) << c.what;
            ASSERT_EQ(reserved.BucketCount(), bucketsAfterReserve) << c.what << ": rebuilt at entry " << i;
        }

        EXPECT_EQ(reserved.BucketCount(), grown.BucketCount()) << c.what;
        EXPECT_EQ(reserved.GetEnlargeThreshold(), grown.GetEnlargeThreshold()) << c.what;
        EXPECT_EQ(reserved.GetShrinkThreshold(), grown.GetShrinkThreshold()) << c.what;
        EXPECT_EQ(reserved.Size(), grown.Size()) << c.what;
        for (InstanceID key = 2; key < first + 2 * c.batch; key += 2)
            ASSERT_EQ(reserved.FindObject(key), grown.FindObject(key)) << c.what << " " << key;
    }
}

TEST(Core_InstanceIDMap, AReservationWithoutMemoryLeavesTheMapAsItWas)
{
    SwitchableAllocator heap;
    const int label = GetMemoryManager().RegisterCustomAllocator(&heap);
    ASSERT_GE(label, 0);
    {
        InstanceIDMap map(InstanceIDMap::kMinBucketCount, static_cast<MemoryLabel>(label));
        for (InstanceID i = 0; i < 10; ++i)
            ASSERT_TRUE(map.Insert(2 * (i + 1), FakeObject(i)).second);
        heap.failing = true;
        EXPECT_FALSE(map.Reserve(1000));
        EXPECT_EQ(map.BucketCount(), 32u);
        EXPECT_EQ(map.Size(), 10u);
        EXPECT_TRUE(map.Reserve(5)) << "room for five more is there without growing";
        heap.failing = false;
        for (InstanceID i = 0; i < 10; ++i)
            EXPECT_EQ(map.FindObject(2 * (i + 1)), FakeObject(i));
        // Growing one insertion at a time still works once memory is back.
        for (InstanceID i = 10; i < 1000; ++i)
            ASSERT_TRUE(map.Insert(2 * (i + 1), FakeObject(i)).second);
        EXPECT_EQ(map.BucketCount(), 2048u);
    }
    EXPECT_EQ(heap.LiveBlocks(), 0u);
    GetMemoryManager().UnregisterCustomAllocator(label);
}

TEST(Core_InstanceIDMap, ShrinksOnInsertAfterMassErase)
{
    struct Case
    {
        InstanceID keep;
        size_t bucketsAfter;
    };
    // From 2048 buckets: 10 live entries halve down to the 32-bucket floor;
    // 100 live entries stop at 256 (100 is not below a fifth of 256).
    const Case cases[] = {{10, 32u}, {100, 256u}};
    for (const Case& c : cases)
    {
        InstanceIDMap map;
        for (InstanceID i = 0; i < 1000; ++i)
            map.Insert(2 * (i + 1), FakeObject(i));
        ASSERT_EQ(map.BucketCount(), 2048u);
        for (InstanceID i = c.keep; i < 1000; ++i)
            map.Erase(2 * (i + 1));
        EXPECT_EQ(map.BucketCount(), 2048u) << "erasing alone never shrinks";

        map.Insert(5000, FakeObject(5000));
        EXPECT_EQ(map.BucketCount(), c.bucketsAfter) << "keeping " << c.keep;
        EXPECT_EQ(map.GetDeletedCount(), 0u);
        EXPECT_EQ(map.Size(), static_cast<size_t>(c.keep) + 1);
        for (InstanceID i = 0; i < 1000; ++i)
            ASSERT_EQ(map.Find(2 * (i + 1)) != map.end(), i < c.keep) << "key " << 2 * (i + 1);
    }

    // Never below 32, however empty.
    InstanceIDMap map(64);
    map.Insert(2, FakeObject(1));
    map.Erase(2);
    map.Insert(4, FakeObject(2));
    EXPECT_EQ(map.BucketCount(), 32u);
    map.Erase(4);
    map.Insert(6, FakeObject(3));
    EXPECT_EQ(map.BucketCount(), 32u);
}

TEST(Core_InstanceIDMap, MapWithEveryEntryErasedFindsNothing)
{
    InstanceIDMap map;
    for (InstanceID i = 0; i < 12; ++i)
        map.Insert(-12 - 2 * i, FakeObject(i));
    for (InstanceID i = 0; i < 12; ++i)
        ASSERT_TRUE(map.Erase(-12 - 2 * i));

    EXPECT_TRUE(map.Empty());
    EXPECT_EQ(map.GetElementCount(), map.GetDeletedCount());
    EXPECT_TRUE(map.begin() == map.end());
    for (InstanceID key = -40; key <= 40; ++key)
        EXPECT_TRUE(map.Find(key) == map.end()) << "key " << key;
    EXPECT_FALSE(map.Erase(-12));
}

TEST(Core_InstanceIDMap, IterationVisitsLiveBucketsInArrayOrder)
{
    InstanceIDMap map;
    std::set<InstanceID> live;
    for (InstanceID i = 0; i < 14; ++i)
    {
        map.Insert(2 * i + 2, FakeObject(i));
        live.insert(2 * i + 2);
    }
    for (InstanceID key : {4, 10, 22})
    {
        map.Erase(key);
        live.erase(key);
    }

    std::set<InstanceID> seen;
    size_t previousIndex = 0;
    bool first = true;
    for (InstanceIDMap::iterator it = map.begin(); it != map.end(); ++it)
    {
        const size_t index = map.GetBucketIndex(it);
        EXPECT_TRUE(first || index > previousIndex);
        previousIndex = index;
        first = false;
        EXPECT_TRUE(seen.insert(it->key).second);
    }
    EXPECT_EQ(seen, live);

    // Erasing every visited entry during a walk still visits each once.
    size_t visits = 0;
    for (InstanceIDMap::iterator it = map.begin(); it != map.end(); ++it)
    {
        map.Erase(it);
        ++visits;
    }
    EXPECT_EQ(visits, live.size());
    EXPECT_TRUE(map.Empty());
}

TEST(Core_InstanceIDMap, AgreesWithReferenceMapOverRandomOperations)
{
    // Inserts, finds and erases over a narrow key range so that collisions,
    // deleted-bucket reuse, growth and shrinking all happen many times.
    std::mt19937 random(1234);
    InstanceIDMap map;
    std::unordered_map<InstanceID, Object*> reference;
    for (int step = 0; step < 200000; ++step)
    {
        const int phase = (step / 20000) % 2;  // alternate filling and draining
        InstanceID key = static_cast<InstanceID>(random() % 6000) * 2 - 6000;
        if (key == InstanceIDMap::kDeletedKey)
            key = 6000;
        const unsigned action = random() % 10;
        if (action < (phase == 0 ? 6u : 2u))
        {
            Object* object = FakeObject(step);
            std::pair<InstanceIDMap::iterator, bool> result = map.Insert(key, object);
            const bool inserted = reference.emplace(key, object).second;
            ASSERT_EQ(result.second, inserted);
            ASSERT_EQ(result.first->object, reference[key]);
        }
        else if (action < 8)
        {
            ASSERT_EQ(map.Erase(key), reference.erase(key) == 1);
        }
        else
        {
            InstanceIDMap::iterator it = map.Find(key);
            auto expected = reference.find(key);
            ASSERT_EQ(it == map.end(), expected == reference.end());
            if (expected != reference.end())
            {
                ASSERT_EQ(it->object, expected->second);
            }
        }
        ASSERT_EQ(map.Size(), reference.size());
        ASSERT_LE(map.GetElementCount(), map.GetEnlargeThreshold());
        ASSERT_GE(map.BucketCount(), 32u);
    }
    size_t walked = 0;
    for (const InstanceIDMap::Bucket& bucket : map)
    {
        ASSERT_EQ(reference.at(bucket.key), bucket.object);
        ++walked;
    }
    EXPECT_EQ(walked, reference.size());
}

TEST(Core_InstanceIDMap, FindObjectAgreesWithFindAndEmptiedIndexPagesAreFreed)
{
    const InstanceID limit = static_cast<InstanceID>(2 * InstanceIDMap::kIndexSlotLimit);
    const InstanceID pageEdge = static_cast<InstanceID>(2 * InstanceIDMap::kIndexPageSlots);
    auto run = [](InstanceID first, InstanceID step, int count) {
        std::vector<InstanceID> keys;
        for (int i = 0; i < count; ++i)
            keys.push_back(first + step * i);
        return keys;
    };
    // Keys on both sides of page edges and of the index's reach, 0, odd keys,
    // the extremes of the ID range, and long runs of runtime and file IDs
    // that make the buckets grow and, once erased, shrink.
    const std::vector<InstanceID> edges = {0,        2,        -12,          -14,          pageEdge - 2, pageEdge,
                                           pageEdge + 2, -(pageEdge - 2), -pageEdge, -(pageEdge + 2), limit - 2, -(limit - 2)};
    const std::vector<InstanceID> outside = {1,     3,      -3,        INT_MAX,      -INT_MAX,      INT_MIN,
                                             limit, -limit, limit + 2, -(limit + 2), INT_MAX - 1, INT_MIN + 2};
    const std::vector<InstanceID> runtimeRun = run(-16, -2, 3000);
    const std::vector<InstanceID> fileRun = run(100000, 2, 3000);
    const std::vector<InstanceID> oddRun = run(5001, 2, 500);

    struct Step
    {
        const char* what;
        bool insert;
        const std::vector<InstanceID>* keys;
    };
    const Step steps[] = {
        {"insert edges", true, &edges},
        {"insert outside", true, &outside},
        {"insert runtime run", true, &runtimeRun},
        {"insert file run", true, &fileRun},
        {"insert odd run", true, &oddRun},
        {"re-insert edges", true, &edges},
        {"erase runtime run", false, &runtimeRun},
        {"insert outside after erase", true, &outside},
        {"erase edges", false, &edges},
        {"erase file run", false, &fileRun},
        {"re-insert runtime run", true, &runtimeRun},
        {"erase outside", false, &outside},
        {"erase odd run", false, &oddRun},
        {"erase runtime run again", false, &runtimeRun},
    };

    std::vector<InstanceID> probes;
    for (const std::vector<InstanceID>* keys : {&edges, &outside, &runtimeRun, &fileRun, &oddRun})
    {
        for (InstanceID key : *keys)
        {
            probes.push_back(key);
            if (key > INT_MIN + 1)
                probes.push_back(key - 1);
        }
    }

    InstanceIDMap map;
    std::map<InstanceID, Object*> reference;
    intptr_t serial = 0;
    bool grew = false;
    bool shrank = false;
    for (const Step& step : steps)
    {
        for (InstanceID key : *step.keys)
        {
            const size_t bucketsBefore = map.BucketCount();
            if (step.insert)
            {
                Object* object = FakeObject(++serial);
                ASSERT_EQ(map.Insert(key, object).second, reference.emplace(key, object).second) << step.what << " " << key;
            }
            else
            {
                ASSERT_EQ(map.Erase(key), reference.erase(key) == 1) << step.what << " " << key;
            }
            grew = grew || map.BucketCount() > bucketsBefore;
            shrank = shrank || map.BucketCount() < bucketsBefore;
        }

        for (InstanceID key : probes)
        {
            InstanceIDMap::iterator it = map.Find(key);
            Object* const expected = it == map.end() ? nullptr : it->object;
            auto known = reference.find(key);
            ASSERT_EQ(expected, known == reference.end() ? nullptr : known->second) << step.what << " " << key;
            ASSERT_EQ(map.FindObject(key), expected) << step.what << " " << key;
        }
        std::set<std::pair<bool, int64_t>> pages;
        for (const auto& entry : reference)
        {
            if (IsIndexed(entry.first))
                pages.insert(IndexPageOf(entry.first));
        }
        EXPECT_EQ(map.GetIndexPageCount(), pages.size()) << step.what;
        EXPECT_TRUE(map.IsIndexEnabled()) << step.what;
    }
    EXPECT_TRUE(reference.empty());
    EXPECT_EQ(map.GetIndexPageCount(), 0u);
    EXPECT_TRUE(grew && shrank) << "the steps must make the buckets grow and shrink";

    // Erasing through an iterator clears the index too.
    ASSERT_TRUE(map.Insert(-12, FakeObject(1)).second);
    map.Erase(map.Find(-12));
    EXPECT_EQ(map.FindObject(-12), nullptr);
    EXPECT_EQ(map.GetIndexPageCount(), 0u);
}

TEST(Core_InstanceIDMap, IndexThatCannotGetMemoryIsDroppedForGood)
{
    // The bucket array has room for the new key, but the index cannot grow
    // for it: its directory (a page far beyond the first ones) or a new page
    // within the directory does not come.
    struct Case
    {
        const char* what;
        InstanceID key;
    };
    const Case cases[] = {{"directory", -40000}, {"page", -20000}};
    SwitchableAllocator heap;
    const int label = GetMemoryManager().RegisterCustomAllocator(&heap);
    ASSERT_GE(label, 0);
    for (const Case& c : cases)
    {
        {
            InstanceIDMap map(InstanceIDMap::kMinBucketCount, static_cast<MemoryLabel>(label));
            std::map<InstanceID, Object*> reference;
            for (InstanceID i = 0; i < 100; ++i)
            {
                ASSERT_TRUE(map.Insert(-12 - 2 * i, FakeObject(i)).second);
                reference[-12 - 2 * i] = FakeObject(i);
            }
            ASSERT_EQ(map.BucketCount(), 256u);
            ASSERT_EQ(map.GetIndexPageCount(), 1u);

            // The entry still goes in, and the index goes away whole.
            heap.failing = true;
            {
                LogCapture log;
                ASSERT_TRUE(map.Insert(c.key, FakeObject(500)).second) << c.what;
                reference[c.key] = FakeObject(500);
            }
            EXPECT_FALSE(map.IsIndexEnabled()) << c.what;
            EXPECT_EQ(map.GetIndexPageCount(), 0u) << c.what;
            EXPECT_EQ(heap.LiveBlocks(), 1u) << c.what << ": only the bucket array stays";

            // Memory again: the index stays off, and every find answers from the buckets.
            heap.failing = false;
            for (InstanceID i = 0; i < 50; ++i)
            {
                ASSERT_TRUE(map.Insert(4000 + 2 * i, FakeObject(1000 + i)).second);
                reference[4000 + 2 * i] = FakeObject(1000 + i);
                ASSERT_TRUE(map.Erase(-12 - 4 * i));
                reference.erase(-12 - 4 * i);
            }
            EXPECT_FALSE(map.IsIndexEnabled()) << c.what;
            EXPECT_EQ(map.GetIndexPageCount(), 0u) << c.what;
            for (InstanceID key = -40002; key <= 4200; key += 2)
            {
                auto known = reference.find(key);
                ASSERT_EQ(map.FindObject(key), known == reference.end() ? nullptr : known->second) << c.what << " " << key;
            }
        }
        EXPECT_EQ(heap.LiveBlocks(), 0u) << c.what;
    }
    GetMemoryManager().UnregisterCustomAllocator(label);
}
