/*
 * Checks the two name tables that translate between curve names, CRC-32 hashes and indices.
 * Expected hashes come from zlib, so the engine's own CRC-32 is tested against an independent
 * implementation. The muscle curve tests look up slots by hash, then install the lookup that
 * AnimationClip uses to tell whether a clip drives a humanoid. That lookup is shared by the whole
 * process, so each test that installs it saves the previous one and puts it back at the end. The
 * graph value tests compare entries by index and read the table from two threads.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>

#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Clips/Testing/ClipTestSupport.h"
#include "Runtime/Animation/Evaluation/GraphValueNames.h"
#include "Runtime/Animation/Evaluation/MuscleCurveNames.h"

using namespace motari::animation;

namespace
{
uint32_t ZlibCrc(const char* name)
{
    // The inner call with Z_NULL returns zlib's starting value; the outer one hashes the
    // characters without the closing NUL.
    return static_cast<uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(name), static_cast<uInt>(std::strlen(name))));
}

TEST(Animation_MuscleCurveNames, SlotsAreFoundByTheCrc32OfTheirNames)
{
    BuildMuscleCurveNameTable();
    // The cases take names from the ends and the inside of the slot blocks: motion 0, root 7,
    // goals 14, body muscles 42, left fingers 94, right fingers 114, TDOF 134.
    // LeftHand.Index.Spread is 94 + 4 * 1 + 1 = 99, and LeftUpperLegTDOF.y is 134 + 3 * 3 + 1 =
    // 144.
    const struct
    {
        const char* name;
        int32_t slot;
    } cases[] = {
        {"MotionT.x", 0},
        {"MotionQ.w", 6},
        {"RootT.x", 7},
        {"RootQ.w", 13},
        {"LeftFootT.x", 14},
        {"LeftFootQ.w", 20},
        {"RightFootT.z", 23},
        {"LeftHandQ.x", 31},
        {"RightHandQ.w", 41},
        {"Spine Front-Back", 42},
        {"Left Upper Leg Front-Back", 60},
        {"Right Hand In-Out", 93},
        {"LeftHand.Thumb.1 Stretched", 94},
        {"LeftHand.Index.Spread", 99},
        {"LeftHand.Little.3 Stretched", 113},
        {"RightHand.Thumb.1 Stretched", 114},
        {"RightHand.Little.3 Stretched", 133},
        {"SpineTDOF.x", 134},
        {"LeftUpperLegTDOF.y", 144},
        {"RightShoulderTDOF.z", 154},
        // Names of no slot.
        {"", -1},
        {"Hips", -1},
        {"Left Thumb 1 Stretched", -1},
        {"rootq.w", -1},
    };
    for (const auto& c : cases)
    {
        // Hashes depend on case, so "rootq.w" finds nothing although "RootQ.w" is slot 13.
        EXPECT_EQ(c.slot, FindMuscleCurveSlot(ZlibCrc(c.name))) << c.name;
        if (c.slot >= 0)
            EXPECT_STREQ(c.name, GetMuscleCurveName(c.slot));
    }
    // Every slot has a name of its own whose hash leads back to it.
    std::set<std::string> names;
    for (int32_t slot = 0; slot < kMuscleCurveSlotCount; ++slot)
    {
        const char* name = GetMuscleCurveName(slot);
        // An assertion rather than an expectation, so the loop stops at the first empty name.
        ASSERT_NE('\0', name[0]) << slot;
        names.insert(name);
        EXPECT_EQ(slot, FindMuscleCurveSlot(ZlibCrc(name))) << name;
    }
    // 14 motion and root + 28 goal + 52 body + 40 finger + 21 TDOF names, all different.
    EXPECT_EQ(155u, names.size());
    EXPECT_STREQ("", GetMuscleCurveName(155));
    EXPECT_STREQ("", GetMuscleCurveName(-1));
}

TEST(Animation_MuscleCurveNames, TheAnimatorClassTablesDriveTheClipsHumanoidTest)
{
    const AnimatedValueIndexLookup before = GetAnimatedValueIndexLookup();
    InitializeAnimatorClassTables();
    EXPECT_EQ(&FindMuscleCurveSlot, GetAnimatedValueIndexLookup());
    // Root motion curves do not make a clip humanoid; any later slot does,
    // the finger muscles under their curve names too.
    EXPECT_EQ(13, LookupAnimatedValueIndex(AnimatedValueNameHash("RootQ.w")));
    EXPECT_EQ(99, LookupAnimatedValueIndex(AnimatedValueNameHash("LeftHand.Index.Spread")));
    EXPECT_EQ(14, LookupAnimatedValueIndex(AnimatedValueNameHash("LeftFootT.x")));
    size_t count = 0;
    EXPECT_NE(nullptr, GetMuscleNames(count));
    CleanupAnimatorClassTables();
    // Cleanup takes the lookup out again and frees the muscle name list, which then reads as null.
    EXPECT_EQ(nullptr, GetAnimatedValueIndexLookup());
    EXPECT_EQ(nullptr, GetMuscleNames(count));
    SetAnimatedValueIndexLookup(before);
}

using Animation_MuscleCurveHumanoid = cliptest::ClipTest;

TEST_F(Animation_MuscleCurveHumanoid, AClipIsHumanoidThroughASlotAboveTheRoot)
{
    const AnimatedValueIndexLookup before = GetAnimatedValueIndexLookup();
    InitializeAnimatorClassTables();
    // The border lies between RootQ.w at slot 13 and LeftFootT.x at slot 14. "Speed" and "Left
    // Thumb 1 Stretched" have no slot, so they do not count either.
    const struct
    {
        const char* attribute;
        bool humanoid;
    } cases[] = {
        {"MotionT.x", false},   {"RootQ.w", false},     {"Speed", false},
        {"LeftFootT.x", true},  {"Spine Front-Back", true}, {"RightHand.Little.Spread", true},
        {"NeckTDOF.y", true},   {"Left Thumb 1 Stretched", false},
    };
    for (const auto& c : cases)
    {
        AnimationClip* clip = MakeClip();
        clip->m_FloatCurves.resize(2);
        clip->m_FloatCurves[0].classID = CLASS_Animator;
        // The first curve is a root curve in each case, so the result hangs on the second one,
        // which also shows that the test looks past the first curve.
        clip->m_FloatCurves[0].attribute.assign("RootT.y");
        clip->m_FloatCurves[1].classID = CLASS_Animator;
        clip->m_FloatCurves[1].attribute.assign(c.attribute);
        EXPECT_EQ(c.humanoid, clip->DrivesHumanoid()) << c.attribute;
    }
    CleanupAnimatorClassTables();
    SetAnimatedValueIndexLookup(before);
}

TEST(Animation_GraphValueNames, EntriesHoldTheirNamesAndTheirCrc32)
{
    const struct
    {
        uint32_t index;
        const char* name;
    } cases[] = {
        {0, "T"},           {11, "W"},           {14, "Max"},         {15, "Value"},      {16, "MinMin"},
        {40, "DampTime"},   {43, "GravityWeight"}, {67, "LeftFoot.WeightT"}, {70, "RightFoot.WeightR"},
        {91, "RightFootSafeX"}, {92, "PositionX"}, {95, "QuaternionX"}, {98, "QuaternionW"}, {99, "ScaleX"},
        {101, "ScaleZ"},    {102, "DynamicCurve"},
    };
    const GraphValueName* table = GetGraphValueNameTable();
    for (const auto& c : cases)
    {
        EXPECT_STREQ(c.name, table[c.index].name) << c.index;
        EXPECT_EQ(ZlibCrc(c.name), GetGraphValueNameHash(c.index)) << c.name;
    }
    std::set<uint32_t> hashes;
    for (uint32_t i = 0; i < kGraphValueNameCount; ++i)
    {
        EXPECT_EQ(ZlibCrc(table[i].name), table[i].hash) << i;
        hashes.insert(table[i].hash);
    }
    // As many hashes as entries means that no two names collide, so a hash stands for exactly one
    // entry.
    EXPECT_EQ(103u, hashes.size());
}

TEST(Animation_GraphValueNames, TwoThreadsAskingAtOnceGetTheBuiltTable)
{
    // Each thread writes only its own element, and the results are read after both joins, so the
    // test itself needs no lock.
    const GraphValueName* seen[2] = {nullptr, nullptr};
    uint32_t sums[2] = {0, 0};
    auto ask = [&](int i) {
        seen[i] = GetGraphValueNameTable();
        // Reading all the hashes, each weighted by its position, makes the sums differ if one
        // thread sees a partly built table.
        for (uint32_t k = 0; k < kGraphValueNameCount; ++k)
            sums[i] ^= seen[i][k].hash * (k + 1);
    };
    std::thread first(ask, 0);
    std::thread second(ask, 1);
    first.join();
    second.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(sums[0], sums[1]);
    EXPECT_EQ(ZlibCrc("ScaleZ"), seen[0][101].hash);
}
}  // namespace
