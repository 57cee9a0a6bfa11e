/*
 * Poses a small test rig and hand-made HumanPose records with the human pose functions and
 * compares the results with numbers worked out by hand. The tests run from the bottom up: first
 * the fixed tables and mask bits, then one bone's muscles to rotation and back, then operations on
 * whole poses, and last the functions that need a rig, for folding, posing and centre of mass.
 * Tests share no state; each builds its own rig and poses, mostly from one helper whose entries
 * differ, so that a value landing in the wrong slot shows up. Exact comparisons mark values that
 * must be copied or moved, and tolerances mark values that were computed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "Runtime/Animation/Evaluation/SkeletonPoseKernels.h"
#include "Runtime/Animation/Human/HumanMath.h"
#include "Runtime/Animation/Human/HumanPose.h"
#include "Runtime/Animation/Human/Testing/TestHumanRig.h"

using namespace motari;
using namespace motari::animation;
using humantest::AngleBetween;
using humantest::AxisAngle;
using humantest::PoseBuffer;
using humantest::RigOptions;
using humantest::TestHumanRig;
using math::float3;
using math::float4;
using math::xform;

namespace
{
// A pose with every value distinct and non-zero.
HumanPose DistinctPose()
{
    HumanPose pose;
    // The reset comes first because the assignments below cover only part of the record; the rest
    // must hold defined values before the pose is copied whole.
    ResetHumanPose(pose);
    pose.m_RootX.t = float3{0.1f, 0.9f, -0.2f, 0.0f};
    pose.m_RootX.q = AxisAngle(0.2f, 1.0f, 0.1f, 0.7f);
    for (int32_t g = 0; g < kGoalCount; ++g)
    {
        pose.m_GoalArray[g].m_X.t = float3{0.3f + g, -0.1f * g, 0.05f, 0.0f};
        pose.m_GoalArray[g].m_X.q = AxisAngle(1.0f, 0.5f * g, 0.3f, 0.4f + 0.1f * g);
        // The weights run 0, 0.25, 0.5, 0.75, so goal 0 carries weight 0. The mirroring test
        // depends on this to tell goal 0's weight from goal 1's.
        pose.m_GoalArray[g].m_WeightT = 0.25f * g;
    }
    // Muscle i holds 0.01 * (i + 1), so muscle 0 is 0.01 and cannot be mistaken for a reset
    // muscle, which is 0.
    for (int32_t i = 0; i < kBodyDoFCount; ++i)
        pose.m_DoFArray[i] = 0.01f * (i + 1);
    // Left values count up from 0.5 and right values down from -0.5, so the sign alone tells which
    // hand a value came from: entry 5 is 0.55 on the left and -0.55 on the right.
    for (int32_t i = 0; i < kHandDoFCount; ++i)
    {
        pose.m_LeftHandPose.m_DoFArray[i] = 0.5f + 0.01f * i;
        pose.m_RightHandPose.m_DoFArray[i] = -0.5f - 0.01f * i;
    }
    for (int32_t i = 0; i < kTDoFCount; ++i)
        pose.m_TDoFArray[i] = float3{0.01f * (i + 1), 0.02f, -0.03f * i, 0.0f};
    return pose;
}

// Compares by the angle between the two rotations, not by component, so the tolerance is an angle.
void ExpectSameRotation(const float4& a, const float4& b, float tolerance, const char* what)
{
    EXPECT_LE(AngleBetween(a, b), tolerance) << what;
}

// One tolerance serves both the translation and the rotation angle. With 0 the translation
// components must be equal. Scale is not compared.
void ExpectSameTransform(const xform& a, const xform& b, float tolerance, const char* what)
{
    EXPECT_NEAR(a.t.x, b.t.x, tolerance) << what;
    EXPECT_NEAR(a.t.y, b.t.y, tolerance) << what;
    EXPECT_NEAR(a.t.z, b.t.z, tolerance) << what;
    ExpectSameRotation(a.q, b.q, tolerance, what);
}
}  // namespace

TEST(Animation_HumanTables, NamesAndBoneMusclesFollowTheFixedOrder)
{
    EXPECT_STREQ("Hips", GetHumanBoneName(0));
    EXPECT_STREQ("Jaw", GetHumanBoneName(23));
    EXPECT_STREQ("RightHand", GetHumanBoneName(kRightHand));
    EXPECT_STREQ("Spine Front-Back", GetBodyMuscleName(0));
    EXPECT_STREQ("Right Hand In-Out", GetBodyMuscleName(51));
    EXPECT_STREQ("Left Toes Up-Down", GetBodyMuscleName(25));
    EXPECT_STREQ("Little", GetFingerName(4));
    EXPECT_STREQ("Distal", GetPhalanxName(2));
    EXPECT_STREQ("3 Stretched", GetFingerMuscleName(3));

    // Every body muscle belongs to exactly one lane of one bone, and its
    // name starts with the bone's side and part.
    int32_t owners[kBodyDoFCount] = {};
    // These strings record which bones own an x or a y lane. The z lane needs no list, because
    // every bone except the hips must have one.
    std::string withX, withY;
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
    {
        for (int32_t lane = 0; lane < 3; ++lane)
        {
            const int32_t muscle = GetBoneMuscle(bone, lane);
            if (muscle >= 0)
                ++owners[muscle];
        }
        if (GetBoneMuscle(bone, 0) >= 0)
            withX += std::to_string(bone) + " ";
        if (GetBoneMuscle(bone, 1) >= 0)
            withY += std::to_string(bone) + " ";
        EXPECT_EQ(bone != kHips, GetBoneMuscle(bone, 2) >= 0) << bone;
    }
    // Exactly one owner rules out both gaps and duplicates. The 12 x lanes and 17 y lanes listed
    // below and the 23 z lanes add up to 52 muscles, which fill mask bits 1 to 52, right up to the
    // first goal bit.
    for (int32_t m = 0; m < kBodyDoFCount; ++m)
        EXPECT_EQ(1, owners[m]) << GetBodyMuscleName(m);
    EXPECT_EQ("1 2 3 4 7 8 9 10 13 14 15 16 ", withX);
    EXPECT_EQ("1 2 5 6 7 8 9 10 11 12 13 14 17 18 21 22 23 ", withY);
    EXPECT_EQ(20, GetBoneMuscle(kLeftUpperLeg, 0));
    EXPECT_EQ(50, GetBoneMuscle(kRightHand, 2));

    // The eighth entry asks for index 7, one past the last DoF, and the check after the loop asks
    // for -1, so both ends of the range are covered.
    const int32_t tdofBones[] = {7, 8, 9, 1, 2, 11, 12, -1};
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(tdofBones[i], GetTranslationDoFBone(i));
    EXPECT_EQ(-1, GetTranslationDoFBone(-1));

    // The last bit in use is 59 + 6 = 65, which makes 66 bits: two full words and the two lowest
    // bits of the third, hence 3.
    const HumanPoseMask full = FullHumanPoseMask();
    EXPECT_EQ(0xFFFFFFFFu, full.word0);
    EXPECT_EQ(0xFFFFFFFFu, full.word1);
    EXPECT_EQ(3u, full.word2);
    // A default-made mask has to start with all bits clear, because word1 is compared as a whole
    // after a single bit is set. Bit 54 is goal 1, the right foot, and lies at 54 - 32 = 22 in
    // word1.
    HumanPoseMask mask;
    MaskSetBit(mask, 54, true);
    EXPECT_FALSE(MaskHasLeftFootGoal(mask));
    EXPECT_TRUE(MaskHasRightFootGoal(mask));
    EXPECT_EQ(1u << 22, mask.word1);
    // As a unit quaternion, a w of 0.70710677 is the cosine of 45 degrees, so goal 3's offset is a
    // quarter turn.
    EXPECT_FLOAT_EQ(0.70710677f, GetGoalAxisOffset(3).w);
    EXPECT_FLOAT_EQ(-0.5f, GetGoalAxisOffset(1).y);
}

// Muscles into a bone rotation and back, per frame type and limits.
TEST(Animation_HumanMuscles, MusclesTurnTheBoneThroughItsFrameAndReadBack)
{
    TestHumanRig human;
    human.PlainFrame(kLeftUpperArm);
    const int32_t node = human.node(kLeftUpperArm);
    // This must stay a reference: the loop below changes type and limits through it, and the
    // kernels read them from the rig's skeleton.
    BoneAxes& axes = human.Axes(kLeftUpperArm);
    struct Row
    {
        const char* what;
        uint32_t type;
        float4 minLimit, maxLimit;
        float4 muscles;
        float4 axis;  // expected rotation axis in the frame (x, y, z) and angle (w)
        float4 readBack;
    };
    // A positive muscle scales by maxLimit and a negative one by the size of minLimit: 1 * 0.8 =
    // 0.8 and -0.5 * 0.4 = -0.2 radians. With both limits 0 the bone stays still and reads back 0
    // instead of dividing by zero. Type 3 takes 0.2 as radians but still divides by the limit when
    // reading, so 0.2 / 2 = 0.1 comes back. The last row loses a full turn and keeps 0.3.
    const Row rows[] = {
        {"1 at maxLimit 0.8", 0, {-1, -1, -1, 0}, {0.8f, 1, 1, 0}, {1, 0, 0, 0}, {1, 0, 0, 0.8f}, {1, 0, 0, 0}},
        {"-0.5 at minLimit -0.4 on z", 0, {-1, -1, -0.4f, 0}, {1, 1, 1, 0}, {0, 0, -0.5f, 0}, {0, 0, 1, -0.2f},
         {0, 0, -0.5f, 0}},
        {"both limits 0", 0, {-1, 0, -1, 0}, {1, 0, 1, 0}, {0, 0.7f, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}},
        {"type 1 single lane", 1, {-1, -1, -1, 0}, {1, 1, 1, 0}, {0, 0.6f, 0, 0}, {0, 1, 0, 0.6f}, {0, 0.6f, 0, 0}},
        {"type 3 radians", 3, {-2, -2, -2, 0}, {2, 2, 2, 0}, {0.2f, 0, 0, 0}, {1, 0, 0, 0.2f}, {0.1f, 0, 0, 0}},
        {"wrapped past two turns", 0, {-1, -1, -1, 0}, {1, 1, 1, 0}, {6.2831853f + 0.3f, 0, 0, 0}, {1, 0, 0, 0.3f},
         {0.3f, 0, 0, 0}},
    };
    for (const Row& row : rows)
    {
        // Type and both limits are written for each row, so no row depends on what the one before
        // it left behind.
        axes.type = row.type;
        axes.minLimit = row.minLimit;
        axes.maxLimit = row.maxLimit;
        PoseBuffer local(human.nodeCount());
        MusclesToBoneRotation(human.skeleton(), local.pose(), row.muscles, node);
        ExpectSameRotation(AxisAngle(row.axis.x, row.axis.y, row.axis.z, row.axis.w), local[node].q, 2e-5f, row.what);
        const float4 back = BoneRotationToMuscles(human.skeleton(), local.pose(), node);
        EXPECT_NEAR(row.readBack.x, back.x, 2e-5f) << row.what;
        EXPECT_NEAR(row.readBack.y, back.y, 2e-5f) << row.what;
        EXPECT_NEAR(row.readBack.z, back.z, 2e-5f) << row.what;
    }

    // A node without a muscle frame reads its muscles as the rotation's
    // vector over its scalar.
    PoseBuffer local(human.nodeCount());
    // The vector (0.5, 0, 0) with scalar 1 has length sqrt(0.25 + 1), about 1.118, so the stored
    // rotation has x near 0.447 and w near 0.894. Their ratio gives 0.5 back, which is why
    // normalising loses nothing.
    MusclesToBoneRotation(human.skeleton(), local.pose(), float4{0.5f, 0, 0, 0}, 0);
    const float length = std::sqrt(1.25f);
    EXPECT_NEAR(0.5f / length, local[0].q.x, 1e-6f);
    EXPECT_NEAR(1.0f / length, local[0].q.w, 1e-6f);
    EXPECT_NEAR(0.5f, BoneRotationToMuscles(human.skeleton(), local.pose(), 0).x, 1e-6f);
}

TEST(Animation_HumanMuscles, RoundTripsThroughEveryFrameTypeWithSignsAndFrames)
{
    TestHumanRig human;
    const int32_t node = human.node(kRightLowerLeg);
    BoneAxes& axes = human.Axes(kRightLowerLeg);
    // Two unrelated frame rotations, mixed signs and unequal limits leave no symmetry to hide
    // behind: a frame applied on the wrong side, a dropped sign or swapped limits would change
    // what is read back.
    axes.preQ = AxisAngle(0.3f, -1.0f, 0.2f, 0.9f);
    axes.postQ = AxisAngle(1.0f, 0.4f, -0.6f, -1.3f);
    axes.sgn = float4{-1.0f, 1.0f, -1.0f, 1.0f};
    axes.minLimit = float4{-0.6f, -1.2f, -0.3f, 0.0f};
    axes.maxLimit = float4{0.9f, 0.5f, 1.4f, 0.0f};
    // Each lane gets positive and negative samples, so both of its limits are used. The samples
    // stay within [-1, 1] and the largest limit is 1.4 radians, so no lane angle comes near the
    // half-turn where it would wrap and read back differently.
    const float4 samples[] = {{0.3f, -0.7f, 0.9f, 0}, {-1.0f, 1.0f, -1.0f, 0}, {0.0f, 0.2f, 0.0f, 0},
                              {0.95f, 0.0f, -0.4f, 0}, {-0.25f, -0.5f, 0.75f, 0}};
    // Type 3 is left out because it does not round-trip: it takes muscles as radians on the way in
    // and divides by the limits on the way out.
    for (uint32_t type = 0; type < 3; ++type)
    {
        axes.type = type;
        for (const float4& m : samples)
        {
            PoseBuffer local(human.nodeCount());
            MusclesToBoneRotation(human.skeleton(), local.pose(), m, node);
            const float4 back = BoneRotationToMuscles(human.skeleton(), local.pose(), node);
            EXPECT_NEAR(m.x, back.x, 1e-4f) << "type " << type;
            EXPECT_NEAR(m.y, back.y, 1e-4f) << "type " << type;
            EXPECT_NEAR(m.z, back.z, 1e-4f) << "type " << type;
        }
    }
}

TEST(Animation_HumanMuscles, HalfTurnsAreNeverReachedAndAreReadThroughAPositiveGuard)
{
    TestHumanRig human;
    human.PlainFrame(kSpine);
    const int32_t node = human.node(kSpine);
    BoneAxes& axes = human.Axes(kSpine);
    // With this limit a muscle of 1 asks for a half-turn, where the scalar part is 0 and the
    // vector over the scalar has no finite value.
    axes.maxLimit = float4{3.14159265f, 1, 1, 0};
    PoseBuffer local(human.nodeCount());
    // A full half-turn of muscle wraps to -pi and its half angle is clamped
    // just short of a quarter turn: the rotation stays finite and short of
    // the half-turn.
    MusclesToBoneRotation(human.skeleton(), local.pose(), float4{1.0f, 0, 0, 0}, node);
    EXPECT_TRUE(std::isfinite(local[node].q.x));
    EXPECT_NE(0.0f, local[node].q.w);
    EXPECT_LT(std::fabs(local[node].q.w), 1e-5f);

    // w exactly 0, and a tiny negative w, both read through +1e-6.
    for (float w : {0.0f, -1e-9f})
    {
        // With the guard the ratio is 1 / 1e-6, whose doubled arctangent is just under pi, so the
        // muscle comes out slightly below 1. If the sign of -1e-9 were kept, the angle would land
        // near -pi and the muscle would jump to the other end of its range.
        local[node].q = float4{1.0f, 0.0f, 0.0f, w};
        const float4 m = BoneRotationToMuscles(human.skeleton(), local.pose(), node);
        EXPECT_GT(m.x, 0.999f) << w;
        EXPECT_LE(m.x, 1.0f) << w;
    }
}

TEST(Animation_HumanMuscles, KeepBoneAxisKeepsTwistAndUndoesSwing)
{
    TestHumanRig human;
    const int32_t node = human.node(kLeftLowerArm);
    BoneAxes& axes = human.Axes(kLeftLowerArm);
    // A quarter turn about Z puts the frame's X axis on the bone's Y axis, so the test fails if
    // the bone's own X is kept instead of the frame's.
    axes.postQ = AxisAngle(0.0f, 0.0f, 1.0f, 1.5707964f);
    const float4 reference = AxisAngle(0.3f, 1.0f, -0.2f, 0.8f);
    // A twist about the frame's X axis, applied in the bone's frame.
    const float4 twist = evalmath::QuatMul(evalmath::QuatMul(axes.postQ, AxisAngle(1, 0, 0, 0.6f)),
                                           evalmath::Conjugate(axes.postQ));
    float4 twisted = evalmath::QuatMul(reference, twist);
    // KeepBoneAxis changes its argument in place, so the value before the call is kept for the
    // comparison.
    const float4 before = twisted;
    KeepBoneAxis(human.skeleton(), reference, twisted, node);
    ExpectSameRotation(before, twisted, 1e-5f, "pure twist");

    // A swing about an axis across the frame's X axis.
    const float3 frameX = humanmath::AxisX(evalmath::QuatMul(reference, axes.postQ));
    // The cross product is perpendicular to frameX, so the turn about it is pure swing with no
    // twist part. The shortest arc back is then exactly the same turn reversed, which is what lets
    // the twist survive.
    const float3 across = evalmath::Cross3(frameX, float3{0.0f, 0.0f, 1.0f, 0.0f});
    // The swing stands on the left, so it is applied last, in the space where frameX was measured.
    // AxisAngle gets an axis that need not have unit length.
    float4 swung = evalmath::QuatMul(AxisAngle(across.x, across.y, across.z, 0.5f), twisted);
    KeepBoneAxis(human.skeleton(), reference, swung, node);
    ExpectSameRotation(twisted, swung, 1e-5f, "swing removed, twist kept");

    float4 untouched = swung;
    KeepBoneAxis(human.skeleton(), reference, untouched, 0);  // the root has no frame
    // The comparison is byte for byte: without a muscle frame the rotation may not even be
    // renormalised.
    EXPECT_EQ(0, std::memcmp(&swung, &untouched, sizeof(float4)));
}

TEST(Animation_HumanPoseOps, MaskedCopiesResetWhatTheMaskLeavesOut)
{
    const HumanPose src = DistinctPose();
    // The destination starts as the mirrored pose, so muscles, root and goal transforms differ
    // from the source and a part that was not copied stands out.
    HumanPose dst = DistinctPose();
    MirrorHumanPose(dst);
    HumanPoseMask mask = FullHumanPoseMask();
    MaskSetBit(mask, kMaskLeftHandBit, false);
    CopyHumanPoseMasked(dst, src, mask);
    for (float m : dst.m_LeftHandPose.m_DoFArray)
        EXPECT_EQ(0.0f, m);
    EXPECT_EQ(0, std::memcmp(src.m_RightHandPose.m_DoFArray, dst.m_RightHandPose.m_DoFArray,
                             sizeof(src.m_RightHandPose.m_DoFArray)));
    EXPECT_EQ(0, std::memcmp(src.m_DoFArray, dst.m_DoFArray, sizeof(src.m_DoFArray)));
    ExpectSameTransform(src.m_RootX, dst.m_RootX, 0.0f, "root");
    ExpectSameTransform(src.m_GoalArray[2].m_X, dst.m_GoalArray[2].m_X, 0.0f, "goal");
    EXPECT_EQ(src.m_TDoFArray[6].z, dst.m_TDoFArray[6].z);
    EXPECT_EQ(0.5f, dst.m_GoalArray[2].m_WeightT);  // weights are never copied

    // Root, muscle 3, goal 1 and DoF 2 left out: each reset.
    HumanPoseMask partial = FullHumanPoseMask();
    // These are bits 0, 4, 54 and 61. The checks below pair left-out muscle 3, goal 1 and DoF 2
    // with a neighbour that must survive, so an offset wrong by one fails.
    const int32_t leftOut[] = {kMaskRootBit, kMaskFirstMuscleBit + 3, kMaskFirstGoalBit + 1, kMaskFirstTDoFBit + 2};
    for (int32_t bit : leftOut)
        MaskSetBit(partial, bit, false);
    HumanPose masked = DistinctPose();
    ApplyHumanPoseMask(masked, partial);
    EXPECT_EQ(0.0f, masked.m_RootX.t.y);
    EXPECT_EQ(1.0f, masked.m_RootX.q.w);
    EXPECT_EQ(0.0f, masked.m_DoFArray[3]);
    EXPECT_EQ(src.m_DoFArray[4], masked.m_DoFArray[4]);
    EXPECT_EQ(1.0f, masked.m_GoalArray[1].m_X.q.w);
    EXPECT_EQ(src.m_GoalArray[0].m_X.t.x, masked.m_GoalArray[0].m_X.t.x);
    EXPECT_EQ(0.0f, masked.m_TDoFArray[2].x);
    EXPECT_EQ(src.m_TDoFArray[3].x, masked.m_TDoFArray[3].x);
}

TEST(Animation_HumanPoseOps, BlendingKeepsAtZeroCopiesAtOneAndMeetsHalfWay)
{
    const HumanPose src = DistinctPose();
    HumanPose base;
    ResetHumanPose(base);
    // The mask starts empty and gets one bit of four different kinds, which leaves muscle 1, goal
    // 1 and the right hand as parts that must not change.
    HumanPoseMask mask;  // root, muscle 0, goal 0, the left hand
    const int32_t maskedBits[] = {kMaskRootBit, kMaskFirstMuscleBit, kMaskFirstGoalBit, kMaskLeftHandBit};
    for (int32_t bit : maskedBits)
        MaskSetBit(mask, bit, true);

    // Weights of 0 and below must both do nothing. The two calls run on the same pose, so a change
    // made by either one shows.
    HumanPose kept = base;
    BlendHumanPoseMasked(kept, src, mask, 0.0f);
    BlendHumanPoseMasked(kept, src, mask, -1.0f);
    EXPECT_EQ(0.0f, kept.m_DoFArray[0]);
    EXPECT_EQ(1.0f, kept.m_RootX.q.w);

    HumanPose copied = base;
    BlendHumanPoseMasked(copied, src, mask, 1.0f);
    // Equality is exact here: at weight 1 the value must arrive as it is, without rounding from a
    // blend.
    EXPECT_EQ(src.m_DoFArray[0], copied.m_DoFArray[0]);
    EXPECT_EQ(0.0f, copied.m_DoFArray[1]);  // not in the mask
    ExpectSameTransform(src.m_RootX, copied.m_RootX, 0.0f, "root");
    ExpectSameTransform(src.m_GoalArray[0].m_X, copied.m_GoalArray[0].m_X, 0.0f, "goal 0");
    EXPECT_EQ(1.0f, copied.m_GoalArray[1].m_X.q.w);
    EXPECT_EQ(src.m_LeftHandPose.m_DoFArray[7], copied.m_LeftHandPose.m_DoFArray[7]);
    EXPECT_EQ(0.0f, copied.m_RightHandPose.m_DoFArray[7]);

    // The base is at 0 and identity, so half weight must give half of each source value. At one
    // half, interpolating along the arc and normalising a linear blend give the same angle by
    // symmetry, so the rotation check does not depend on which is used.
    HumanPose half = base;
    BlendHumanPoseMasked(half, src, mask, 0.5f);
    EXPECT_FLOAT_EQ(0.5f * src.m_DoFArray[0], half.m_DoFArray[0]);
    EXPECT_FLOAT_EQ(0.5f * src.m_RootX.t.y, half.m_RootX.t.y);
    EXPECT_NEAR(0.5f * AngleBetween(src.m_RootX.q, IdentityXform().q), AngleBetween(half.m_RootX.q, base.m_RootX.q),
                1e-3f);
}

TEST(Animation_HumanPoseOps, AccumulatingHalfAWeightEndsHalfWayToTheIdentity)
{
    const HumanPose src = DistinctPose();
    // Clearing writes only the accumulated parts, so the pose starts as a copy to give goal
    // weights and other untouched fields defined values.
    HumanPose acc = src;
    ClearHumanPoseForAccumulation(acc);
    // Accumulation starts from a zero quaternion, not the identity; an identity here would count
    // as an extra contribution of weight 1.
    EXPECT_EQ(0.0f, acc.m_RootX.q.w);
    AccumulateHumanPose(acc, src, 0.5f);
    // The missing 1 - 0.5 = 0.5 goes to the identity, so each rotation becomes the normalised sum
    // of two equal halves, which lies midway between them. Muscles get no such fill and simply end
    // at half.
    FinishHumanPoseAccumulation(acc, 0.5f);
    for (int32_t g = 0; g < kGoalCount; ++g)
    {
        const float full = AngleBetween(src.m_GoalArray[g].m_X.q, IdentityXform().q);
        EXPECT_NEAR(0.5f * full, AngleBetween(acc.m_GoalArray[g].m_X.q, IdentityXform().q), 1e-4f) << g;
        EXPECT_NEAR(1.0f, std::sqrt(evalmath::Dot4(acc.m_GoalArray[g].m_X.q, acc.m_GoalArray[g].m_X.q)), 1e-6f);
    }
    EXPECT_FLOAT_EQ(0.5f * src.m_DoFArray[9], acc.m_DoFArray[9]);

    // Nothing accumulated: the rotations end as the identity, not NaN.
    for (float sum : {0.0f, 1.0f})
    {
        // The two sums reach the identity by different ways: 0 fills in a full identity, while 1
        // fills in nothing and leaves a zero-length rotation that must not be divided by its
        // length.
        HumanPose empty = src;
        ClearHumanPoseForAccumulation(empty);
        AccumulateHumanPose(empty, src, 0.0f);
        FinishHumanPoseAccumulation(empty, sum);
        EXPECT_TRUE(humantest::AllFinite(empty)) << sum;
        EXPECT_EQ(1.0f, empty.m_RootX.q.w) << sum;
    }
}

TEST(Animation_HumanPoseOps, AddingThenSubtractingGivesThePoseBack)
{
    const HumanPose a = DistinctPose();
    HumanPose b = DistinctPose();
    MirrorHumanPose(b);
    HumanPose sum, back;
    AddHumanPose(sum, a, b);
    // Rotations do not commute, so b comes back only if subtraction puts the inverse of a on the
    // same side where addition put a.
    SubtractHumanPose(back, sum, a);
    ExpectSameTransform(b.m_RootX, back.m_RootX, 1e-5f, "root");
    for (int32_t g = 0; g < kGoalCount; ++g)
        ExpectSameTransform(b.m_GoalArray[g].m_X, back.m_GoalArray[g].m_X, 1e-5f, "goal");
    EXPECT_NEAR(b.m_DoFArray[30], back.m_DoFArray[30], 1e-6f);
    EXPECT_NEAR(b.m_RightHandPose.m_DoFArray[3], back.m_RightHandPose.m_DoFArray[3], 1e-6f);
    EXPECT_NEAR(b.m_TDoFArray[5].z, back.m_TDoFArray[5].z, 1e-6f);

    // Adding a weight-0 pose adds nothing; weighting scales the rotation's
    // angle roughly and the scalars exactly.
    HumanPose weighted;
    // Weight 0 must leave identity rotations in the result, not zero quaternions, or adding it
    // would destroy the rotations of b.
    WeightHumanPose(weighted, a, 0.0f);
    HumanPose same;
    AddHumanPose(same, b, weighted);
    ExpectSameTransform(b.m_RootX, same.m_RootX, 1e-6f, "weight 0");
    WeightHumanPose(weighted, a, 0.5f);
    EXPECT_FLOAT_EQ(0.5f * a.m_DoFArray[7], weighted.m_DoFArray[7]);
}

TEST(Animation_HumanPoseOps, MirroringExchangesSidesAndTwiceGivesThePoseBack)
{
    const HumanPose pose = DistinctPose();
    HumanPose once = pose;
    MirrorHumanPose(once);
    EXPECT_FLOAT_EQ(pose.m_DoFArray[0], once.m_DoFArray[0]);    // spine front-back keeps
    EXPECT_FLOAT_EQ(-pose.m_DoFArray[1], once.m_DoFArray[1]);   // left-right flips
    EXPECT_FLOAT_EQ(pose.m_DoFArray[12], once.m_DoFArray[12]);  // eye down-up keeps
    EXPECT_FLOAT_EQ(-pose.m_DoFArray[17], once.m_DoFArray[17]);
    // Limb muscles change sides without changing sign, unlike the spine ones above. The right leg
    // block starts 8 after the left (18 to 26) and the right arm block 9 after it (42 to 51).
    EXPECT_EQ(pose.m_DoFArray[18], once.m_DoFArray[26]);
    EXPECT_EQ(pose.m_DoFArray[42], once.m_DoFArray[51]);
    EXPECT_EQ(pose.m_LeftHandPose.m_DoFArray[5], once.m_RightHandPose.m_DoFArray[5]);
    // Goals swap within their pair and negate x: the right foot's 1.3 becomes the left foot's
    // -1.3.
    EXPECT_EQ(-pose.m_GoalArray[1].m_X.t.x, once.m_GoalArray[0].m_X.t.x);
    EXPECT_EQ(0.0f, once.m_GoalArray[0].m_WeightT);  // weights stay with their goal
    // DoFs 3 and 4 belong to the two upper legs, so 0.04 on the left arrives as -0.04 on the
    // right.
    EXPECT_EQ(-pose.m_TDoFArray[3].x, once.m_TDoFArray[4].x);
    EXPECT_EQ(-pose.m_RootX.t.x, once.m_RootX.t.x);
    EXPECT_EQ(-pose.m_RootX.q.y, once.m_RootX.q.y);

    HumanPose twice = once;
    MirrorHumanPose(twice);
    // Muscles are only moved or negated, so two mirrorings must restore every bit. Among these
    // checks, just the goal transforms are given a tolerance.
    EXPECT_EQ(0, std::memcmp(pose.m_DoFArray, twice.m_DoFArray, sizeof(pose.m_DoFArray)));
    EXPECT_EQ(0, std::memcmp(pose.m_LeftHandPose.m_DoFArray, twice.m_LeftHandPose.m_DoFArray,
                             sizeof(pose.m_LeftHandPose.m_DoFArray)));
    ExpectSameTransform(pose.m_RootX, twice.m_RootX, 0.0f, "root");
    for (int32_t g = 0; g < kGoalCount; ++g)
        ExpectSameTransform(pose.m_GoalArray[g].m_X, twice.m_GoalArray[g].m_X, 1e-6f, "goal");
    for (int32_t i = 0; i < kTDoFCount; ++i)
        EXPECT_EQ(pose.m_TDoFArray[i].x, twice.m_TDoFArray[i].x);
}

TEST(Animation_HumanPoseOps, AbsentBonesFoldTheirMusclesIntoTheirNeighbours)
{
    struct Row
    {
        const char* what;
        RigOptions options;
        int32_t from, into;
        float factor;
    };
    RigOptions noNeck, noChest, noShoulders;
    noNeck.neck = false;
    noChest.chest = false;
    noShoulders.shoulders = false;
    // Each row moves one muscle. For the left shoulder front-back, 0.1 + 0.28125 * 0.2 = 0.15625
    // must end up in muscle 37.
    const Row rows[] = {{"neck nod", noNeck, 6, 9, 1.0f},       {"neck turn", noNeck, 8, 11, 1.0f},
                        {"chest twist", noChest, 5, 2, 1.0f},   {"left shoulder down-up", noShoulders, 34, 36, 0.15f},
                        {"left shoulder front-back", noShoulders, 35, 37, 0.28125f},
                        {"right shoulder front-back", noShoulders, 44, 46, 0.28125f}};
    for (const Row& row : rows)
    {
        TestHumanRig human(row.options);
        HumanPose pose;
        ResetHumanPose(pose);
        pose.m_DoFArray[row.from] = 0.2f;
        // The receiving muscle starts at 0.1, not 0, so overwriting it instead of adding to it
        // would be noticed.
        pose.m_DoFArray[row.into] = 0.1f;
        FoldAbsentBoneMuscles(human.rig(), pose);
        EXPECT_FLOAT_EQ(0.1f + row.factor * 0.2f, pose.m_DoFArray[row.into]) << row.what;
        // The source must be cleared, or folding the same pose again would add its share a second
        // time.
        EXPECT_EQ(0.0f, pose.m_DoFArray[row.from]) << row.what;
    }
    TestHumanRig full;
    HumanPose pose = DistinctPose();
    const HumanPose before = pose;
    FoldAbsentBoneMuscles(full.rig(), pose);
    EXPECT_EQ(0, std::memcmp(before.m_DoFArray, pose.m_DoFArray, sizeof(pose.m_DoFArray)));
}

TEST(Animation_HumanPoseOps, MusclesPoseEveryPresentBoneAndTheFingers)
{
    for (bool hands : {true, false})
    {
        RigOptions options;
        // Without hands there are no finger bones to pose, and the body must still be posed
        // although the hand muscles hold values.
        options.hands = hands;
        TestHumanRig human(options);
        HumanPose pose;
        ResetHumanPose(pose);
        pose.m_DoFArray[21] = 0.5f;                     // left lower leg stretch (z)
        pose.m_DoFArray[2] = -0.25f;                    // spine twist (x)
        // A finger muscle sits at 4 * finger + muscle, so the index finger, finger 1, owns entries
        // 4 to 7.
        pose.m_LeftHandPose.m_DoFArray[4 + 1] = 0.4f;   // index spread
        pose.m_LeftHandPose.m_DoFArray[4 + 3] = -0.6f;  // index 3 stretched
        PoseBuffer local(human.nodeCount());
        BodyMusclesToSkeleton(human.rig(), pose, local.pose());
        ExpectSameRotation(AxisAngle(0, 0, 1, 0.5f), local[human.node(kLeftLowerLeg)].q, 1e-5f, "knee");
        // The spine's frame X runs up the spine.
        ExpectSameRotation(AxisAngle(0, 1, 0, -0.25f), local[human.node(kSpine)].q, 1e-5f, "spine");
        EXPECT_LT(AngleBetween(IdentityXform().q, local[human.node(kRightLowerLeg)].q), 1e-6f);
        if (hands)
        {
            // Finger bones come three to a finger, so the index finger has 3, 4 and 5. The
            // half-turn about Y leaves the Y axis alone, so spread keeps its sign, but it reverses
            // Z, so the stretch of -0.6 appears as +0.6 at the distal bone.
            ExpectSameRotation(AxisAngle(0, 1, 0, 0.4f), local[human.leftFinger(3)].q, 1e-5f, "proximal");
            // The left fingers' frames are turned a half-turn about Y.
            ExpectSameRotation(AxisAngle(0, 0, 1, 0.6f), local[human.leftFinger(5)].q, 1e-5f, "distal");
        }
    }
}

TEST(Animation_HumanPoseOps, CentreOfMassOrientationAndHints)
{
    TestHumanRig human;
    PoseBuffer global(human.nodeCount());
    // The centre, orientation and hint functions take global transforms, so the local rest pose
    // has to be converted first.
    GlobalFromLocalPose(human.skeleton(), human.rest(), global.pose());
    const xform centre = BodyCentreOfMass(human.rig(), global.pose());
    EXPECT_NEAR(0.0f, centre.t.x, 1e-6f);  // the T-pose is symmetric
    EXPECT_GT(centre.t.y, 0.9f);
    EXPECT_LT(centre.t.y, 1.4f);
    ExpectSameRotation(IdentityXform().q, centre.q, 1e-5f, "facing +Z");

    // Turned a quarter about Y, the orientation follows.
    PoseBuffer turned(human.nodeCount());
    for (uint32_t i = 0; i < human.nodeCount(); ++i)
        turned[i] = human.rest().xforms.Get()[i];
    // Only the root is turned; the conversion to global carries the turn to every bone below it,
    // so the whole body faces the new way.
    turned[0].q = AxisAngle(0, 1, 0, 1.5707964f);
    PoseBuffer turnedGlobal(human.nodeCount());
    GlobalFromLocalPose(human.skeleton(), turned.pose(), turnedGlobal.pose());
    ExpectSameRotation(AxisAngle(0, 1, 0, 1.5707964f), BodyOrientation(human.rig(), turnedGlobal.pose()), 1e-5f,
                       "quarter turn");

    const float4 elbow = GoalHintPosition(human.rig(), global.pose(), kLeftHandGoal);
    EXPECT_NEAR(-0.45f, elbow.x, 1e-6f);
    // The knee's height of 0.5 drops by 0.25 along the foot frame's -Y while x stays at 0.1. The
    // elbow above is returned without such a shift.
    const float4 knee = GoalHintPosition(human.rig(), global.pose(), kRightFootGoal);
    EXPECT_NEAR(0.1f, knee.x, 1e-6f);
    EXPECT_NEAR(0.5f - 0.25f, knee.y, 1e-6f);

    // Without Chest the spine's segment point mixes the upper arms.
    RigOptions noChest;
    noChest.chest = false;
    TestHumanRig thin(noChest);
    PoseBuffer thinGlobal(thin.nodeCount());
    GlobalFromLocalPose(thin.skeleton(), thin.rest(), thinGlobal.pose());
    EXPECT_TRUE(std::isfinite(BodyCentreOfMass(thin.rig(), thinGlobal.pose()).t.y));
}
