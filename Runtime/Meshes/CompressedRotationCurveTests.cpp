/*
 * Sends small curves through compression and back to check time rounding, the two slope layouts
 * and the refusal of records whose counts or data disagree. The curves come from
 * MakeRotationCurve, and each test then alters the curve or the packed record to reach the case it
 * needs.
 */
#include "Runtime/Meshes/CompressedRotationCurve.h"

#include <gtest/gtest.h>

namespace
{
// Every key gets equal in- and out-slopes, so an unmodified curve takes the layout that stores
// slopes once.
QuaternionCurve MakeRotationCurve(std::initializer_list<float> times)
{
    QuaternionCurve curve;
    dynamic_array<AnimationCurveQuat::KeyframeType> keys(kMemTempAlloc);
    for (float time : times)
    {
        AnimationCurveQuat::KeyframeType key(time, Quaternionf(0, 0, 0, 1));
        key.inSlope = key.outSlope = Quaternionf(0.5f, -0.25f, 0, 1);
        keys.push_back(key);
    }
    curve.curve.Assign(keys.begin(), keys.end());
    curve.path = "Root/Arm";
    return curve;
}
}  // namespace

TEST(Meshes_CompressedRotationCurve, TimesAreKeptInHundredthsFromZero)
{
    struct Case
    {
        std::initializer_list<float> times;
        std::vector<float> expected;
    };
    // The first case loses its third decimal, the second is moved up by its negative start, and
    // the third is already exact in hundredths.
    const Case cases[] = {
        {{1.234f}, {1.23f}},
        {{-0.5f, 0.5f}, {0.0f, 1.0f}},
        {{0.0f, 0.25f, 2.0f}, {0.0f, 0.25f, 2.0f}},
    };
    for (const Case& c : cases)
    {
        QuaternionCurve source = MakeRotationCurve(c.times);
        // The two wrap modes differ from each other and from the record's default of 0, so a
        // swapped or forgotten copy shows.
        source.curve.SetPreInfinity(2);
        source.curve.SetPostInfinity(8);
        CompressedAnimationCurve compressed;
        CompressQuaternionCurve(compressed, source);
        QuaternionCurve back;
        ASSERT_TRUE(DecompressQuaternionCurve(compressed, back));
        ASSERT_EQ(static_cast<int>(c.expected.size()), back.curve.GetKeyCount());
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_FLOAT_EQ(c.expected[i], back.curve.GetKey(static_cast<int>(i)).time);
        EXPECT_EQ(2, back.curve.GetPreInfinity());
        EXPECT_EQ(8, back.curve.GetPostInfinity());
        EXPECT_STREQ("Root/Arm", back.path.c_str());
    }
}

TEST(Meshes_CompressedRotationCurve, SlopesAreStoredOnceWhenInAndOutAgree)
{
    QuaternionCurve source = MakeRotationCurve({0.0f, 1.0f});
    CompressedAnimationCurve same;
    CompressQuaternionCurve(same, source);
    // Two keys of four components, stored once.
    EXPECT_EQ(8u, same.m_Slopes.m_NumItems);
    QuaternionCurve back;
    ASSERT_TRUE(DecompressQuaternionCurve(same, back));
    // Slopes are packed in 6 bits, so they come back only approximately.
    EXPECT_NEAR(0.5f, back.curve.GetKey(1).outSlope.x, 0.03f);
    // Exact equality holds here because both slopes are read from the same unpacked floats.
    EXPECT_EQ(back.curve.GetKey(1).inSlope.y, back.curve.GetKey(1).outSlope.y);

    dynamic_array<AnimationCurveQuat::KeyframeType> keys(kMemTempAlloc);
    keys.assign(source.curve.GetKeys().begin(), source.curve.GetKeys().end());
    // One changed component in one key is enough to double the stored slopes from 8 to 16.
    keys[1].outSlope.z = 0.75f;
    source.curve.Assign(keys.begin(), keys.end());
    CompressedAnimationCurve differing;
    CompressQuaternionCurve(differing, source);
    EXPECT_EQ(16u, differing.m_Slopes.m_NumItems);
    ASSERT_TRUE(DecompressQuaternionCurve(differing, back));
    EXPECT_NEAR(0.75f, back.curve.GetKey(1).outSlope.z, 0.03f);
    EXPECT_NEAR(0.0f, back.curve.GetKey(1).inSlope.z, 0.03f);
}

TEST(Meshes_CompressedRotationCurve, MismatchedRecordsAreRefused)
{
    const QuaternionCurve source = MakeRotationCurve({0.0f, 1.0f, 2.0f});
    struct Case
    {
        const char* name;
        void (*spoil)(CompressedAnimationCurve&);
    };
    // Three keys need 12 bytes of value data and either 12 or 24 slopes, so 4 bytes are too few
    // and 13 slopes match neither layout.
    const Case cases[] = {
        {"values fewer than times", [](CompressedAnimationCurve& c) { c.m_Values.m_NumItems = 2; }},
        {"value data short", [](CompressedAnimationCurve& c) { c.m_Values.m_Data.resize_uninitialized(4); }},
        {"slope count", [](CompressedAnimationCurve& c) { c.m_Slopes.m_NumItems = 13; }},
        {"times beyond data", [](CompressedAnimationCurve& c) {
             // Both counts are raised together so that they still agree, which leaves the refusal
             // to the other checks.
             c.m_Times.m_NumItems = 1000;
             c.m_Values.m_NumItems = 1000;
         }},
    };
    for (const Case& c : cases)
    {
        CompressedAnimationCurve compressed;
        CompressQuaternionCurve(compressed, source);
        c.spoil(compressed);
        // One key here against three in the source: a count still at 1 shows that the refused call
        // did not replace the keys.
        QuaternionCurve destination = MakeRotationCurve({5.0f});
        EXPECT_FALSE(DecompressQuaternionCurve(compressed, destination)) << c.name;
        EXPECT_EQ(1, destination.curve.GetKeyCount()) << c.name;
    }
}
