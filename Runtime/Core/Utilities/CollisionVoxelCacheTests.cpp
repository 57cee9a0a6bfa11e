/*
 * Checks CollisionVoxelCache, a hash table keyed by the voxel cell of a position together with the
 * dominant axis of a normal, where an entry carries a Vector4f and two integers. The first tests
 * fix how a key is built from cell and face; KeyOf turns positions into keys there and again for
 * the reference map further down. The others go through Insert and Lookup and cover overwriting,
 * misses, marker keys, growth and refused input. Tests that store entries build their own cache,
 * so none depends on another having run.
 */
#include "Runtime/Core/Utilities/CollisionVoxelCache.h"

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Core/Utilities/MurmurHash.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <unordered_map>

namespace
{
const Vector3f kUp(0.0f, 1.0f, 0.0f);
const Vector3f kRight(1.0f, 0.0f, 0.0f);

// Uses EXPECT because gtest's ASSERT macros return without a value and do not compile in a
// function that returns one.
uint64_t KeyOf(const Vector3f& position, const Vector3f& normal, float voxelSize)
{
    // Set first so that a refused key still gives a defined return value after the non-fatal
    // check.
    uint64_t key = 0;
    EXPECT_TRUE(CollisionVoxelCache::ComputeKey(position, normal, voxelSize, key));
    return key;
}
}

// The face number is XORed into the low three bits only, so the six keys of one cell differ
// nowhere else.
TEST(Core_CollisionVoxelCache, KeyIsTheCellHashXorTheFace)
{
    const int32_t cell[3] = {-3, 17, 2};
    uint64_t hash = MurmurHash64A(cell, sizeof(cell), 0xdeadbeef186726feULL);
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(hash ^ static_cast<uint64_t>(face), CollisionVoxelCache::KeyOfCell(-3, 17, 2, face));

    // Cells are 0.5 wide and 2 tall: -1.25 / 0.5 = -2.5 floors to -3, 34.1 / 2 = 17.05 to 17 and
    // 1.1 / 0.5 = 2.2 to 2, which is the cell hashed above. kUp is face 2.
    const float s = 0.5f;
    EXPECT_EQ(hash ^ 2u, KeyOf(Vector3f(-1.25f, 34.1f, 1.1f), kUp, s));
}

TEST(Core_CollisionVoxelCache, FaceIsTheDominantAxisWithItsSign)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        Vector3f normal;
        int face;
    };
    // A face is twice the axis index, plus one when the component is not above zero. For (0.1,
    // -0.7, 0.7), y wins the tie with z and is negative, so the face is 2 + 1 = 3.
    const Case cases[] = {
        {{1, 0, 0}, 0}, {{-1, 0, 0}, 1}, {{0, 1, 0}, 2}, {{0, -1, 0}, 3}, {{0, 0, 1}, 4}, {{0, 0, -1}, 5},
        {{0.5f, -0.5f, 0.5f}, 0},   // ties go to x
        {{0.1f, -0.7f, 0.7f}, 3},   // then to y
        {{0, 0, 0}, 1},             // zero is not positive
        {{-0.0f, 0, 0}, 1},
        {{nan, 0, 0}, 3},           // NaN never dominates and is not positive
        {{0.2f, nan, 0.3f}, 4},
        {{nan, nan, nan}, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.normal.x << ", " << c.normal.y << ", " << c.normal.z);
        EXPECT_EQ(c.face, CollisionVoxelCache::FaceOfNormal(c.normal));
    }
}

TEST(Core_CollisionVoxelCache, CellsAreFourTimesTallerThanWideAndFloorDown)
{
    // Cells are 2 wide and 8 tall here. Height 3.9 * 2 = 7.8 stays in cell 0, while 4.5 * 2 = 9
    // gives 9 / 8 = 1.125, cell 1. The small negative rows tell flooring from truncation, which
    // would put -0.2 into cell 0 as well.
    const float s = 2.0f;
    struct Case
    {
        Vector3f position;
        int32_t x, y, z;
    };
    const Case cases[] = {
        {{0, 0, 0}, 0, 0, 0},
        {{0, 0.9f * s, 0}, 0, 0, 0},
        {{0, 3.9f * s, 0}, 0, 0, 0},
        {{0, 4.5f * s, 0}, 0, 1, 0},
        {{0.9f * s, 0, 0}, 0, 0, 0},
        {{1.5f * s, 0, 0}, 1, 0, 0},
        {{-0.1f * s, 0, 0}, -1, 0, 0},
        {{0, -0.1f * s, 0}, 0, -1, 0},
        {{0, 0, -4.5f * s}, 0, 0, -5},
        {{1e30f, -1e30f, 0}, INT_MAX, INT_MIN, 0},  // beyond 32 bits: outermost cells
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.position.x << ", " << c.position.y << ", " << c.position.z);
        // The cell is checked through its key, so face 2 on the left has to match kUp on the
        // right.
        EXPECT_EQ(CollisionVoxelCache::KeyOfCell(c.x, c.y, c.z, 2), KeyOf(c.position, kUp, s));
    }
}

TEST(Core_CollisionVoxelCache, SameCellFaceOverwritesAndOtherFacesAreSeparate)
{
    CollisionVoxelCache cache;
    const float s = 1.0f;
    EXPECT_TRUE(cache.Insert(Vector3f(0.1f, 0.1f, 0.1f), kUp, Vector4f(1, 2, 3, 4), 10, 11, s));
    // Cell (0, 0, 0) reaches from y = 0 up to 4, so this point shares it with the first; the
    // insert replaces that entry and still returns true.
    EXPECT_TRUE(cache.Insert(Vector3f(0.8f, 3.5f, 0.2f), kUp, Vector4f(5, 6, 7, 8), 20, 21, s));
    EXPECT_TRUE(cache.Insert(Vector3f(0.5f, 0.5f, 0.5f), kRight, Vector4f(9, 9, 9, 9), 30, 31, s));
    EXPECT_EQ(2u, cache.GetElementCount());

    Vector4f record;
    int32_t a = 0, b = 0;
    // This exact position and normal were never inserted. The point shares the cell, and 0.9 in y
    // outweighs 0.1 in x, which selects kUp's face.
    ASSERT_TRUE(cache.Lookup(Vector3f(0.3f, 2.0f, 0.9f), Vector3f(0.1f, 0.9f, 0.0f), record, a, b, s));
    EXPECT_EQ(Vector4f(5, 6, 7, 8), record);
    EXPECT_EQ(20, a);
    EXPECT_EQ(21, b);
    ASSERT_TRUE(cache.Lookup(Vector3f(0.3f, 2.0f, 0.9f), kRight, record, a, b, s));
    EXPECT_EQ(Vector4f(9, 9, 9, 9), record);
    EXPECT_EQ(30, a);
}

TEST(Core_CollisionVoxelCache, MissLeavesTheOutputsAlone)
{
    CollisionVoxelCache cache;
    cache.Insert(Vector3f(0, 0, 0), kUp, Vector4f(1, 1, 1, 1), 1, 1, 1.0f);
    Vector4f record(-1, -2, -3, -4);
    int32_t a = -5, b = -6;
    // Same cell, but face 3 instead of 2.
    EXPECT_FALSE(cache.Lookup(Vector3f(0, 0, 0), -kUp, record, a, b, 1.0f));
    // A cell owns its lower bound: 4 / 4 = 1, so height 4 already belongs to the next cell up.
    EXPECT_FALSE(cache.Lookup(Vector3f(0, 4.0f, 0), kUp, record, a, b, 1.0f));
    EXPECT_EQ(Vector4f(-1, -2, -3, -4), record);
    EXPECT_EQ(-5, a);
    EXPECT_EQ(-6, b);
}

TEST(Core_CollisionVoxelCache, TheDeletedMarkersCellFaceIsAnOrdinaryKey)
{
    // Cell (0, 0, 0) face +x hashes to the deleted marker; nothing is ever
    // erased, so the marker must not hide it.
    CollisionVoxelCache cache;
    EXPECT_TRUE(cache.Insert(Vector3f(0.5f, 0.5f, 0.5f), kRight, Vector4f(3, 1, 4, 1), 5, 9, 1.0f));
    Vector4f record;
    int32_t a = 0, b = 0;
    ASSERT_TRUE(cache.Lookup(Vector3f(0.1f, 0.1f, 0.1f), kRight, record, a, b, 1.0f));
    EXPECT_EQ(Vector4f(3, 1, 4, 1), record);
    // The second insert has to recognise the entry under the marker's key. Taking it for a deleted
    // slot could add a duplicate and raise the count to 2.
    EXPECT_TRUE(cache.Insert(Vector3f(0.5f, 0.5f, 0.5f), kRight, Vector4f(2, 7, 1, 8), 2, 8, 1.0f));
    EXPECT_EQ(1u, cache.GetElementCount());
    ASSERT_TRUE(cache.Lookup(Vector3f(0.1f, 0.1f, 0.1f), kRight, record, a, b, 1.0f));
    EXPECT_EQ(Vector4f(2, 7, 1, 8), record);
}

TEST(Core_CollisionVoxelCache, GrowsFrom32To64BucketsOnTheSeventeenthEntry)
{
    CollisionVoxelCache cache;
    EXPECT_EQ(32u, cache.GetBucketCount());
    // Whole x values at voxel size 1 give each i its own cell, so no insert overwrites another.
    for (int i = 0; i < 16; ++i)
        ASSERT_TRUE(cache.Insert(Vector3f(static_cast<float>(i), 0, 0), kUp, Vector4f(static_cast<float>(i), 0, 0, 0), i, -i, 1.0f));
    EXPECT_EQ(32u, cache.GetBucketCount());
    EXPECT_EQ(16u, cache.GetElementCount());

    // 16 entries fill exactly half of 32 buckets; one more passes the half and doubles the table.
    ASSERT_TRUE(cache.Insert(Vector3f(16, 0, 0), kUp, Vector4f(16, 0, 0, 0), 16, -16, 1.0f));
    EXPECT_EQ(64u, cache.GetBucketCount());
    EXPECT_EQ(17u, cache.GetElementCount());
    // Reads everything back after the growth, so an entry lost in the move to 64 buckets shows up.
    // Adding 0.5 stays inside cell i.
    for (int i = 0; i <= 16; ++i)
    {
        Vector4f record;
        int32_t a = 0, b = 0;
        ASSERT_TRUE(cache.Lookup(Vector3f(i + 0.5f, 0, 0), kUp, record, a, b, 1.0f)) << i;
        EXPECT_EQ(static_cast<float>(i), record.x);
        EXPECT_EQ(i, a);
        EXPECT_EQ(-i, b);
    }
}

TEST(Core_CollisionVoxelCache, ManyEntriesMatchAMap)
{
    CollisionVoxelCache cache;
    std::unordered_map<uint64_t, int32_t> model;
    std::mt19937 random(99);
    std::uniform_real_distribution<float> coordinate(-500.0f, 500.0f);
    const Vector3f normals[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const float s = 3.0f;
    for (int32_t i = 0; i < 20000; ++i)
    {
        Vector3f p(coordinate(random), coordinate(random), coordinate(random));
        const Vector3f& n = normals[random() % 6];
        ASSERT_TRUE(cache.Insert(p, n, Vector4f(p.x, p.y, p.z, 1), i, i * 2, s));
        // Assignment overwrites just as Insert does, so the map keeps the last i for a key that
        // comes up twice.
        model[KeyOf(p, n, s)] = i;
    }
    EXPECT_EQ(model.size(), cache.GetElementCount());
    uint64_t buckets = cache.GetBucketCount();
    // A power of two shares no bit with the number below it, as in 64 & 63 = 0.
    EXPECT_EQ(0u, buckets & (buckets - 1));
    // Means at most half full: with 32 buckets, 16 < 17 passes and 17 does not.
    EXPECT_LT(cache.GetElementCount(), buckets / 2 + 1);

    // The same seed reproduces the inserted points without storing them. Both loops must draw
    // three coordinates and then one normal index per step, or the sequences drift apart.
    std::mt19937 replay(99);
    for (int32_t i = 0; i < 20000; ++i)
    {
        Vector3f p(coordinate(replay), coordinate(replay), coordinate(replay));
        const Vector3f& n = normals[replay() % 6];
        Vector4f record;
        int32_t a = 0, b = 0;
        ASSERT_TRUE(cache.Lookup(p, n, record, a, b, s));
        // Compared with the map and not with i, because a later insert may have taken over the
        // key.
        ASSERT_EQ(model[KeyOf(p, n, s)], a);
        ASSERT_EQ(a * 2, b);
    }
}

TEST(Core_CollisionVoxelCache, BadInputIsRefusedWithAnError)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    CollisionVoxelCache cache;
    Vector4f record(1, 2, 3, 4);
    int32_t a = 5, b = 6;

    LogCapture log;
    for (float size : {0.0f, -1.0f, nan, inf})
    {
        SCOPED_TRACE(size);
        // record, a and b are inputs here but outputs of the Lookup below, so their starting
        // values also reveal a refused lookup that writes to them.
        EXPECT_FALSE(cache.Insert(Vector3f(1, 1, 1), kUp, record, a, b, size));
        EXPECT_FALSE(cache.Lookup(Vector3f(1, 1, 1), kUp, record, a, b, size));
    }
    EXPECT_TRUE(log.Contains("CollisionVoxelCache: voxel size 0 is not a positive finite number"));
    EXPECT_TRUE(log.Contains("CollisionVoxelCache: voxel size -1 is not a positive finite number"));

    for (const Vector3f& p : {Vector3f(nan, 0, 0), Vector3f(0, inf, 0), Vector3f(0, 0, -inf)})
    {
        EXPECT_FALSE(cache.Insert(p, kUp, record, a, b, 1.0f));
        EXPECT_FALSE(cache.Lookup(p, kUp, record, a, b, 1.0f));
    }
    EXPECT_TRUE(log.Contains("CollisionVoxelCache: position (nan, 0, 0) is not finite"));

    // Positions past the 32-bit cell range all land in the outermost cell,
    // whose +x face carries the empty marker's key.
    const Vector3f far(1e30f, 1e30f, 1e30f);
    EXPECT_FALSE(cache.Insert(far, kRight, record, a, b, 1.0f));
    EXPECT_FALSE(cache.Lookup(far, kRight, record, a, b, 1.0f));
    EXPECT_TRUE(log.Contains("has the key of the empty marker; not stored"));
    EXPECT_TRUE(cache.Insert(far, -kRight, record, a, b, 1.0f)); // the -x face is an ordinary key

    // The insert on the -x face is the only one that was stored.
    EXPECT_EQ(1u, cache.GetElementCount());
    EXPECT_EQ(Vector4f(1, 2, 3, 4), record);
    EXPECT_EQ(5, a);
    for (LogType type : log.Types())
        EXPECT_EQ(LogType_Error, type);
}
