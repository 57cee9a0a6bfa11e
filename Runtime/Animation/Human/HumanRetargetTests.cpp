/*
 * Checks retargeting and twist spreading on small rigs built in code, mostly by comparing runs
 * that differ in one input. Retarget gives each run its own output pose and buffers, so results
 * can be held side by side. Where two runs should do the same arithmetic the comparison is
 * bitwise, through SameXform; where rotations add rounding it uses a tolerance. The last test
 * chains retargeting, IK and twist spreading and asks only for finite numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/Animation/Evaluation/SkeletonPoseKernels.h"
#include "Runtime/Animation/Human/HumanIK.h"
#include "Runtime/Animation/Human/HumanMath.h"
#include "Runtime/Animation/Human/HumanPose.h"
#include "Runtime/Animation/Human/HumanRetarget.h"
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
// Owns everything one retarget writes. It keeps no reference to the rig, and it can be returned by
// value because PoseBuffer stays valid when moved.
struct RetargetRun
{
    explicit RetargetRun(const TestHumanRig& human) : local(human.nodeCount()), global(human.nodeCount())
    {
        // Retargeting leaves some fields of out alone, such as goal weights, so they need a known
        // start.
        ResetHumanPose(out);
    }
    HumanPose out;
    PoseBuffer local;
    PoseBuffer global;
};

RetargetRun Retarget(const TestHumanRig& human, const HumanPose& pose, const HumanPose* second = nullptr,
                     const xform& avatarX = IdentityXform())
{
    RetargetRun run(human);
    HumanPoseToSkeletonPose(human.rig(), pose, second, avatarX, run.out, run.local.pose(), run.global.pose());
    return run;
}

HumanPose RestHumanPose()
{
    HumanPose pose;
    ResetHumanPose(pose);
    return pose;
}

// Bitwise equality, stricter than a float compare: 0.0 and -0.0 count as different. The 12 bytes
// cover x, y and z of translation and scale and leave out their w lane; the rotation is compared
// with all 16 bytes.
bool SameXform(const xform& a, const xform& b)
{
    return std::memcmp(&a.t, &b.t, 12) == 0 && std::memcmp(&a.q, &b.q, 16) == 0 && std::memcmp(&a.s, &b.s, 12) == 0;
}

// The tolerance is absolute and applies to each component separately; w is ignored.
void ExpectNearPosition(const float3& a, const float3& b, float tolerance, const char* what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}
}  // namespace

TEST(Animation_HumanRetarget, RootAndGoalsArePlacedInAvatarSpaceAtTheHumanScale)
{
    RigOptions options;
    options.scale = 2.0f;
    TestHumanRig human(options);
    HumanPose pose = RestHumanPose();
    // At scale 2 the root's 1.0 becomes 2.0 and the hand goal's 0.5 becomes 1.0. The foot goals
    // stay at the origin, so their result shows the foot offset alone.
    pose.m_RootX.t = float3{1.0f, 0.0f, 0.0f, 0.0f};
    pose.m_GoalArray[kLeftHandGoal].m_X.t = float3{0.0f, 0.5f, 0.0f, 0.0f};
    pose.m_GoalArray[kLeftFootGoal].m_WeightT = 0.75f;
    RetargetRun run = Retarget(human, pose);
    EXPECT_FLOAT_EQ(2.0f, run.out.m_RootX.t.x);
    EXPECT_EQ(0.0f, run.out.m_RootX.t.y);
    EXPECT_TRUE(SameXform(run.out.m_RootX, run.local[0]));
    EXPECT_FLOAT_EQ(-0.12f, run.out.m_GoalArray[kLeftFootGoal].m_X.t.x);  // one foot length back along X
    EXPECT_FLOAT_EQ(-0.12f, run.out.m_GoalArray[kRightFootGoal].m_X.t.x);
    EXPECT_FLOAT_EQ(1.0f, run.out.m_GoalArray[kLeftHandGoal].m_X.t.y);
    EXPECT_EQ(0.0f, run.out.m_GoalArray[kLeftFootGoal].m_WeightT);  // out keeps its own weights

    // A turned and moved avatar carries root and goals with it.
    xform avatarX = IdentityXform();
    avatarX.t = float3{0.0f, 0.0f, 5.0f, 0.0f};
    avatarX.q = AxisAngle(0, 1, 0, 1.5707964f);
    RetargetRun moved = Retarget(human, pose, nullptr, avatarX);
    // The quarter turn about Y takes +X to -Z. The scaled root (2, 0, 0) becomes (0, 0, -2), and
    // adding 5 gives z = 3. The foot offset of -0.12 along X becomes +0.12 along Z, which gives
    // 5.12.
    ExpectNearPosition(float3{0.0f, 0.0f, 3.0f, 0.0f}, moved.out.m_RootX.t, 1e-5f, "root");
    ExpectNearPosition(float3{0.0f, 0.0f, 5.12f, 0.0f}, moved.out.m_GoalArray[kLeftFootGoal].m_X.t, 1e-5f, "foot");
    EXPECT_TRUE(humantest::AllFinite(moved.local.pose()));
}

TEST(Animation_HumanRetarget, TheHipsFollowTheFirstPoseAndTheLimbsTheSecond)
{
    TestHumanRig human;
    HumanPose pose = RestHumanPose();
    pose.m_DoFArray[0] = 0.6f;   // spine front-back moves the centre of mass
    pose.m_DoFArray[18] = 0.8f;  // left upper leg front-back
    HumanPose second = RestHumanPose();
    second.m_DoFArray[19] = 0.5f;  // left upper leg in-out
    second.m_GoalArray[kRightHandGoal].m_X.t = float3{0.0f, 0.0f, 0.3f, 0.0f};

    // The single-pose runs are the references: the combined run must take its hips from one and
    // its other bones from the other.
    const RetargetRun both = Retarget(human, pose, &second);
    const RetargetRun firstOnly = Retarget(human, pose);
    const RetargetRun secondOnly = Retarget(human, second);
    const int32_t hips = human.node(kHips);
    EXPECT_TRUE(SameXform(firstOnly.local[hips], both.local[hips]));
    // Guards the check above: if both poses gave the same hips, it would pass whichever pose was
    // used.
    EXPECT_FALSE(SameXform(secondOnly.local[hips], both.local[hips]));
    for (int32_t bone : {kSpine, kLeftUpperLeg, kRightLowerArm})
        EXPECT_TRUE(SameXform(secondOnly.local[human.node(bone)], both.local[human.node(bone)])) << bone;
    EXPECT_FLOAT_EQ(0.3f, both.out.m_GoalArray[kRightHandGoal].m_X.t.z);
    // out ends up with the second pose's muscles: 0.5 at index 19, and 0 at index 18 although the
    // first pose set 0.8 there.
    EXPECT_EQ(0.5f, both.out.m_DoFArray[19]);
    EXPECT_EQ(0.0f, both.out.m_DoFArray[18]);
}

TEST(Animation_HumanRetarget, TranslationDoFsMoveBonesInTheirParentsMuscleFrame)
{
    TestHumanRig human;
    human.Axes(kHips).postQ = AxisAngle(0, 0, 1, 1.5707964f);  // the hips' frame X is the avatar's Y
    HumanPose pose = RestHumanPose();
    const RetargetRun still = Retarget(human, pose);
    // DoF 0 moves the spine relative to the hips.
    pose.m_TDoFArray[0] = float3{0.1f, 0.0f, 0.0f, 0.0f};

    const RetargetRun off = Retarget(human, pose);  // hasTranslationDoF clear
    for (uint32_t i = 0; i < human.nodeCount(); ++i)
        EXPECT_TRUE(SameXform(still.local[i], off.local[i])) << i;

    human.rig().hasTranslationDoF = true;
    const RetargetRun on = Retarget(human, pose);
    const int32_t spine = human.node(kSpine);
    // The hips' own rotation and scale cancel when the spine goes back to local space, which
    // leaves postQ applied to the offset: 0.1 along X turns into 0.1 along Y.
    ExpectNearPosition(float3{still.local[spine].t.x, still.local[spine].t.y + 0.1f, still.local[spine].t.z, 0.0f},
                       on.local[spine].t, 1e-6f, "spine");

    // Without Chest the DoFs of Chest, Neck and the shoulders do nothing.
    RigOptions noChest;
    noChest.chest = false;
    TestHumanRig thin(noChest);
    // Set before both runs, so that both send the remaining DoFs, with zero offsets, through the
    // same global and local round trip. Otherwise rounding alone could break the bitwise
    // comparison.
    thin.rig().hasTranslationDoF = true;
    HumanPose upper = RestHumanPose();
    const RetargetRun thinStill = Retarget(thin, upper);
    for (int32_t i : {1, 2, 5, 6})
        upper.m_TDoFArray[i] = float3{0.1f, 0.2f, 0.3f, 0.0f};
    const RetargetRun thinMoved = Retarget(thin, upper);
    for (uint32_t i = 0; i < thin.nodeCount(); ++i)
        EXPECT_TRUE(SameXform(thinStill.local[i], thinMoved.local[i])) << i;
}

TEST(Animation_HumanRetarget, TwistSharesMoveTwistDownTheLimbAndKeepTheEndsInPlace)
{
    TestHumanRig human;
    // Limb frames that twist first and swing after, so that a bone's twist
    // reads back apart from its swing.
    for (int32_t bone : {kLeftUpperArm, kLeftLowerArm, kRightUpperArm, kRightLowerArm, kLeftUpperLeg, kLeftLowerLeg,
                         kRightUpperLeg, kRightLowerLeg})
        human.Axes(bone).type = 1;
    HumanPose pose = RestHumanPose();
    for (int32_t m : {20, 22, 28, 30, 38, 40, 47, 49})  // every limb twist
        pose.m_DoFArray[m] = 0.4f;
    pose.m_DoFArray[36] = 0.3f;  // left arm down-up
    pose.m_DoFArray[39] = 0.5f;  // left forearm stretch
    pose.m_DoFArray[21] = 0.6f;  // left knee
    // Retargeting does not read the twist shares, so one base pose serves all three of them.
    const RetargetRun base = Retarget(human, pose);

    for (float share : {1.0f, 0.0f, 0.5f})
    {
        human.rig().armTwist = human.rig().foreArmTwist = share;
        human.rig().upperLegTwist = human.rig().legTwist = share;
        PoseBuffer local(human.nodeCount()), scratch(human.nodeCount());
        // Twist spreading edits local in place, so every share starts from a fresh copy of the
        // base pose.
        for (uint32_t i = 0; i < human.nodeCount(); ++i)
            local[i] = base.local[i];
        DistributeLimbTwist(human.rig(), local.pose(), scratch.pose());
        PoseBuffer before(human.nodeCount()), after(human.nodeCount());
        // Both global poses are rebuilt from local, since the scratch buffer holds only what the
        // last limb left in it.
        GlobalFromLocalPose(human.skeleton(), base.local.pose(), before.pose());
        GlobalFromLocalPose(human.skeleton(), local.pose(), after.pose());
        // Joint positions hold because the bones keep their axes. The toes hang below the foot, so
        // their position also depends on the foot's rotation.
        for (int32_t bone : {kLeftLowerArm, kLeftHand, kRightHand, kLeftLowerLeg, kLeftFoot, kRightToes})
            ExpectNearPosition(before[human.node(bone)].t, after[human.node(bone)].t, 1e-5f, GetHumanBoneName(bone));
        for (int32_t bone : {kLeftHand, kRightHand, kLeftFoot, kRightFoot})
            EXPECT_LT(AngleBetween(before[human.node(bone)].q, after[human.node(bone)].q), 2e-4f)
                << GetHumanBoneName(bone) << " share " << share;
        // The upper arm is the bone to measure, as nothing is moved into it. The lower arm
        // receives the upper arm's twist after its own was scaled, so share times original would
        // not hold there.
        const float twist = BoneRotationToMuscles(human.skeleton(), local.pose(), human.node(kLeftUpperArm)).x;
        const float original = BoneRotationToMuscles(human.skeleton(), base.local.pose(), human.node(kLeftUpperArm)).x;
        EXPECT_NEAR(share * original, twist, 1e-4f) << share;
    }
}

TEST(Animation_HumanRetarget, RigsWithoutOptionalBonesRetargetAndSolveToNumbers)
{
    for (int variant = 0; variant < 3; ++variant)
    {
        // Variant 0 is the full rig, variant 1 lacks neck and chest, and variant 2 lacks fingers,
        // shoulders and eyes.
        RigOptions options;
        options.neck = variant != 1;
        options.chest = variant != 1;
        options.hands = variant != 2;
        options.shoulders = variant != 2;
        options.eyes = variant != 2;
        TestHumanRig human(options);
        human.rig().hasTranslationDoF = true;
        HumanPose pose = RestHumanPose();
        // The sine gives the muscles mixed signs and sizes, within 0.9 either way.
        for (int32_t i = 0; i < kBodyDoFCount; ++i)
            pose.m_DoFArray[i] = 0.9f * std::sin(1.7f * i);
        for (int32_t i = 0; i < kHandDoFCount; ++i)
            pose.m_LeftHandPose.m_DoFArray[i] = pose.m_RightHandPose.m_DoFArray[i] = 0.3f;
        for (float3& v : pose.m_TDoFArray)
            v = float3{0.01f, 0.02f, 0.03f, 0.0f};
        pose.m_LookAtPosition = float3{1.0f, 1.5f, 2.0f, 0.0f};
        pose.m_LookAtWeight = float4{0.5f, 1.0f, 1.0f, 1.0f};
        for (HumanGoal& goal : pose.m_GoalArray)
        {
            goal.m_X.t = float3{0.3f, 0.8f, 0.3f, 0.0f};
            goal.m_WeightT = goal.m_WeightR = goal.m_HintWeightT = 1.0f;
            goal.m_HintT = float3{0.0f, 1.0f, 1.0f, 0.0f};
        }
        RetargetRun run = Retarget(human, pose);
        PoseBuffer scratch(human.nodeCount());
        // Retargeting changes the hips and root in local after it builds global, so global has to
        // be rebuilt before IK reads it.
        GlobalFromLocalPose(human.skeleton(), run.local.pose(), run.global.pose());
        // IK gets the source pose rather than run.out, whose goal weights are still the reset
        // ones.
        SolveHumanIK(human.rig(), pose, run.local.pose(), run.global.pose(), scratch.pose());
        DistributeLimbTwist(human.rig(), run.local.pose(), scratch.pose());
        // Finite values are all this asks for; whether the limbs reach their goals is not checked.
        EXPECT_TRUE(humantest::AllFinite(run.out)) << variant;
        EXPECT_TRUE(humantest::AllFinite(run.local.pose())) << variant;
    }
}
