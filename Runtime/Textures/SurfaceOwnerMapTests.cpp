// SurfaceOwnerMap: the probe sequence, growth and shrinking, reserved keys,
// and agreement with std::unordered_map over mixed inserts and erases.
#include "Runtime/Textures/SurfaceOwnerMap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>

namespace
{
const void* OwnerMapKey(uintptr_t value)
{
    return reinterpret_cast<const void*>(value);
}

void* OwnerMapValue(uintptr_t value)
{
    return reinterpret_cast<void*>(value);
}
}  // namespace

TEST(Textures_SurfaceOwnerMap, HomeBucketIsTheMultipliedKeyMasked)
{
    SurfaceOwnerMap map;
    EXPECT_EQ(map.GetBucketCount(), 32u);
    for (uintptr_t key : {uintptr_t(0x1000), uintptr_t(0x7f00deadbee0), uintptr_t(8)})
    {
        // The multiplier is written out rather than taken from the class, so changing the constant
        // fails here. For key 8 the low byte is enough: 8 x 0xb5 = 1448, and 1448 & 31 = 8.
        const uint64_t hashed = static_cast<uint64_t>(key) * 0x106689d45497fdb5ull;
        EXPECT_EQ(map.GetHomeBucket(OwnerMapKey(key)), static_cast<size_t>(hashed & 31)) << key;
    }
    // Reserved keys are refused and never found.
    EXPECT_FALSE(map.Insert(OwnerMapKey(SurfaceOwnerMap::kEmptyKey), OwnerMapValue(1)));
    EXPECT_FALSE(map.Insert(OwnerMapKey(SurfaceOwnerMap::kDeletedKey), OwnerMapValue(1)));
    EXPECT_EQ(map.Find(OwnerMapKey(SurfaceOwnerMap::kEmptyKey)), nullptr);
    EXPECT_EQ(map.GetSize(), 0u);
}

TEST(Textures_SurfaceOwnerMap, GrowsAtHalfLoadAndShrinksAfterErasesBelowOneFifth)
{
    SurfaceOwnerMap map;
    for (uintptr_t i = 1; i <= 15; ++i)
        ASSERT_TRUE(map.Insert(OwnerMapKey(i * 64), OwnerMapValue(i)));
    EXPECT_EQ(map.GetBucketCount(), 32u) << "15 live stay below half of 32";
    // The 16th entry would fill exactly half of 32 buckets, and the load has to stay strictly
    // below half, so the table doubles first.
    map.Insert(OwnerMapKey(16 * 64), OwnerMapValue(16));
    EXPECT_EQ(map.GetBucketCount(), 64u);
    for (uintptr_t i = 17; i <= 100; ++i)
        map.Insert(OwnerMapKey(i * 64), OwnerMapValue(i));
    // The 32nd key brought 128 buckets and the 64th brought 256; the next doubling would come with
    // the 128th.
    EXPECT_EQ(map.GetBucketCount(), 256u);
    // Overwriting does not count.
    map.Insert(OwnerMapKey(64), OwnerMapValue(999));
    EXPECT_EQ(map.Find(OwnerMapKey(64)), OwnerMapValue(999));
    EXPECT_EQ(map.GetSize(), 100u);

    for (uintptr_t i = 1; i <= 95; ++i)
        ASSERT_TRUE(map.Erase(OwnerMapKey(i * 64)));
    EXPECT_FALSE(map.Erase(OwnerMapKey(64))) << "already erased";
    EXPECT_EQ(map.GetBucketCount(), 256u) << "erasing alone does not shrink";
    // The survivors must still be found although 95 erased markers now lie among the buckets their
    // probes may cross.
    for (uintptr_t i = 96; i <= 100; ++i)
        EXPECT_EQ(map.Find(OwnerMapKey(i * 64)), OwnerMapValue(i));
    // 5 live, then 6 after the insertion: 256 -> 128 -> 64 -> 32 (never below).
    map.Insert(OwnerMapKey(7), OwnerMapValue(7));
    EXPECT_EQ(map.GetBucketCount(), 32u);
    EXPECT_EQ(map.GetSize(), 6u);
    // The shrink moved these entries to new buckets, so they are looked up again.
    for (uintptr_t i = 96; i <= 100; ++i)
        EXPECT_EQ(map.Find(OwnerMapKey(i * 64)), OwnerMapValue(i));
    map.Clear();
    EXPECT_EQ(map.GetSize(), 0u);
    EXPECT_EQ(map.Find(OwnerMapKey(7)), nullptr);
}

TEST(Textures_SurfaceOwnerMap, AgreesWithUnorderedMapUnderChurn)
{
    SurfaceOwnerMap map;
    std::unordered_map<uintptr_t, uintptr_t> reference;
    // The fixed seed gives the same sequence of operations on every run, so a failure can be
    // repeated.
    std::mt19937_64 random(12345);
    // Few distinct keys with many erases: erased buckets pile up in a small
    // table, and every probe must still end.
    for (int step = 0; step < 200000; ++step)
    {
        // Keys are the multiples of 48 from 48 to 14400, so at most 300 entries are live at once.
        const uintptr_t key = ((random() % 300) + 1) * 48;
        const int action = static_cast<int>(random() % 3);
        if (action == 0)
        {
            map.Insert(OwnerMapKey(key), OwnerMapValue(step + 1));
            // Values start at 1, so a null from Find can only mean that the key is absent.
            reference[key] = step + 1;
        }
        else if (action == 1)
        {
            // The reference returns the number of entries removed, 0 or 1, which must match the
            // result of Erase, including for absent keys.
            EXPECT_EQ(map.Erase(OwnerMapKey(key)), reference.erase(key) == 1);
        }
        else
        {
            const auto found = reference.find(key);
            EXPECT_EQ(map.Find(OwnerMapKey(key)), found == reference.end() ? nullptr : OwnerMapValue(found->second));
        }
        ASSERT_EQ(map.GetSize(), reference.size());
        // Checked after every step, because growth, shrinking and same-size rebuilds must all keep
        // the live entries strictly below half of the buckets.
        ASSERT_GT(map.GetBucketCount(), map.GetSize() * 2);
    }
}
