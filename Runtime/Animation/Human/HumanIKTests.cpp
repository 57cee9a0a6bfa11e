/*
 * Checks the humanoid IK pass and its single steps against poses worked out by hand or by
 * inverting the solver's own blend. Most tests build an IKScene, put targets and weights into its
 * HumanPose, call Solve, and then measure positions and bone frames in the refreshed global pose.
 * Others call one solver directly on the scene's poses, and the hint test uses a bare four-node
 * chain instead. The local pose is the state that gets edited; the global pose is derived from it,
 * so each measurement after an edit of local needs a refresh first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/Animation/Evaluation/SkeletonPoseKernels.h"
#include "Runtime/Animation/Evaluation/Testing/TestSkeletonBuilder.h"
#include "Runtime/Animation/Human/HumanIK.h"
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
// Degrees in one radian: multiplying an angle by it gives degrees, dividing by it gives radians.
constexpr float kIKDegrees = 57.29578f;

// The rig with its head looking along +Z (its frame's -Y) and a slightly
// bent left arm, its local and global poses and a scratch pose.
struct IKScene
{
    // The buffers are sized from human.nodeCount(), so the rig has to be constructed before them.
    explicit IKScene(const RigOptions& options = RigOptions())
        : human(options), local(human.nodeCount()), global(human.nodeCount()), scratch(human.nodeCount())
    {
        // A turn of -90 degrees about X, which carries -Y onto +Z. Using the same value for preQ
        // and postQ changes the head's frame and not the rest pose copied below.
        const float4 lookForward{-0.70710677f, 0.0f, 0.0f, 0.70710677f};
        human.Axes(kHead).preQ = lookForward;
        human.Axes(kHead).postQ = lookForward;
        for (uint32_t i = 0; i < human.nodeCount(); ++i)
            local[i] = human.rest().xforms.Get()[i];
        // Elbow and knees bent a little, as a rig at rest is.
        MusclesToBoneRotation(human.skeleton(), local.pose(), float4{0.0f, 0.0f, 0.3f, 0.0f},
                              human.node(kLeftLowerArm));
        MusclesToBoneRotation(human.skeleton(), local.pose(), float4{0.0f, 0.0f, 0.2f, 0.0f},
                              human.node(kLeftLowerLeg));
        // Tests that call a solver or read a position without going through Solve rely on global
        // already matching the bent limbs.
        Refresh();
        ResetHumanPose(pose);
    }
    // Rebuilds every global transform from local. Call it after any write to local and before P or
    // Frame, which read only global.
    void Refresh() { GlobalFromLocalPose(human.skeleton(), local.pose(), global.pose()); }
    void Solve()
    {
        // Tests edit local directly, so global may be stale here, and the pass needs the two to
        // agree on entry.
        Refresh();
        SolveHumanIK(human.rig(), pose, local.pose(), global.pose(), scratch.pose());
        // The pass leaves some global transforms behind, so they are rebuilt before a test
        // measures the result.
        Refresh();
    }
    float3 P(int32_t bone) const { return global.all()[human.node(bone)].t; }
    // The bone's global rotation carried into its axes frame by postQ. Look directions and goal
    // rotations are expressed in this frame, so tests compare it and not the raw node rotation.
    float4 Frame(int32_t bone) const
    {
        return evalmath::NormalizeQuat(
            evalmath::QuatMul(global.all()[human.node(bone)].q, human.Axes(bone).postQ));
    }

    // Must stay declared before the pose buffers: members initialise in declaration order, and the
    // buffers' sizes come from this rig.
    TestHumanRig human;
    PoseBuffer local, global, scratch;
    HumanPose pose;
};

float Distance(const float3& a, const float3& b)
{
    return humanmath::Length3(evalmath::Sub3(a, b));
}

float AngleOfVectors(const float3& a, const float3& b)
{
    // Both vectors must have a length above zero. The clamp on the next line is needed because
    // rounding can push the cosine of parallel vectors slightly past 1, where acos has no real
    // result.
    const float c = evalmath::Dot3(a, b) / (humanmath::Length3(a) * humanmath::Length3(b));
    return std::acos(std::fmax(-1.0f, std::fmin(1.0f, c)));
}

bool SamePoses(const PoseBuffer& a, const PoseBuffer& b)
{
    // Compares bits, not values within a tolerance, so even a rounding change or a flipped
    // quaternion sign counts as a difference. Both buffers must hold the same number of nodes.
    return std::memcmp(a.all().data(), b.all().data(), a.all().size() * sizeof(xform)) == 0;
}
}  // namespace

TEST(Animation_HumanIK, NoPositiveWeightChangesNothingAndWeightsAboveOneActAsOne)
{
    IKScene scene;
    for (HumanGoal& goal : scene.pose.m_GoalArray)
    {
        // The goals lie away from the rest pose, so a weight that leaked through would visibly
        // move or turn a limb.
        goal.m_X.t = float3{0.4f, 1.0f, 0.4f, 0.0f};
        goal.m_X.q = AxisAngle(1, 1, 0, 0.5f);
        goal.m_WeightT = -1.0f;
        goal.m_WeightR = 0.0f;
        goal.m_HintWeightT = -0.5f;
    }
    scene.pose.m_LookAtPosition = float3{2.0f, 2.0f, 2.0f, 0.0f};
    scene.pose.m_LookAtWeight = float4{0.0f, -1.0f, 0.0f, -2.0f};
    // Solve works in place on local, so the entry pose has to be copied first.
    PoseBuffer before(scene.human.nodeCount());
    for (uint32_t i = 0; i < scene.human.nodeCount(); ++i)
        before[i] = scene.local[i];
    scene.Solve();
    EXPECT_TRUE(SamePoses(before, scene.local));

    IKScene one, two;
    for (IKScene* s : {&one, &two})
    {
        s->pose.m_LookAtPosition = float3{1.0f, 2.0f, 2.0f, 0.0f};
        s->pose.m_GoalArray[kRightHandGoal].m_X.t = float3{0.4f, 1.2f, 0.3f, 0.0f};
        s->pose.m_GoalArray[kLeftFootGoal].m_X.q = AxisAngle(0, 1, 0, 0.4f);
    }
    // The two scenes differ only in weights, 1 against values above 1. Bit equality then shows
    // that the excess is cut off before any arithmetic uses it.
    one.pose.m_LookAtWeight = float4{1.0f, 1.0f, 1.0f, 1.0f};
    two.pose.m_LookAtWeight = float4{3.0f, 2.0f, 1.5f, 9.0f};
    one.pose.m_GoalArray[kRightHandGoal].m_WeightT = 1.0f;
    two.pose.m_GoalArray[kRightHandGoal].m_WeightT = 4.0f;
    one.pose.m_GoalArray[kLeftFootGoal].m_WeightR = 1.0f;
    two.pose.m_GoalArray[kLeftFootGoal].m_WeightR = 1.5f;
    one.Solve();
    two.Solve();
    EXPECT_TRUE(SamePoses(one.local, two.local));
}

// Targets at an angle off the head's look direction (+Z), in the
// horizontal plane through the look origin, 2 units away.
TEST(Animation_HumanIK, TheLookAtClampReducesTurnsBeyondTheAllowedCone)
{
    IKScene scene;
    const float3 origin = evalmath::Add3(scene.P(kHead), float3{0.0f, 0.05f, 0.08f, 0.0f});  // between the eyes
    struct Row
    {
        float clampWeight;
        float degrees;
        float expectedDegrees;
        float expectedDistance;
    };
    // At clampWeight 0.5 the limit is 90 degrees: 60 passes, 120 comes back to 75.6 and 180 folds
    // to straight ahead. At clampWeight 1 nothing passes unchanged: the target at 90 degrees is 2
    // to the side and 0 ahead, and is pushed 1 forward, giving atan(2 / 1) = 63.4 degrees and a
    // distance of sqrt(5) = 2.236.
    const Row rows[] = {{0.5f, 60.0f, 60.0f, 2.0f},  {0.5f, 120.0f, 75.6f, 2.0f},   {0.5f, 180.0f, 0.0f, 2.0f},
                        {1.0f, 30.0f, 29.7f, 2.0157f}, {1.0f, 90.0f, 63.4f, 2.236f}, {0.0f, 150.0f, 150.0f, 2.0f}};
    for (const Row& row : rows)
    {
        const float a = row.degrees / kIKDegrees;
        // Zero degrees is straight along +Z and growing angles swing toward +X, with the height
        // kept at the look origin's.
        const float3 target{origin.x + 2.0f * std::sin(a), origin.y, origin.z + 2.0f * std::cos(a), 0.0f};
        const float4 clamped = ClampLookAtTarget(scene.human.rig(), scene.global.pose(), humanmath::V4(target),
                                                 row.clampWeight);
        const float3 d = evalmath::Sub3(float3{clamped.x, clamped.y, clamped.z, 0.0f}, origin);
        EXPECT_NEAR(row.expectedDegrees, AngleOfVectors(d, float3{0.0f, 0.0f, 1.0f, 0.0f}) * kIKDegrees, 0.3f)
            << row.clampWeight << " " << row.degrees;
        EXPECT_NEAR(row.expectedDistance, humanmath::Length3(d), 0.01f) << row.clampWeight << " " << row.degrees;
    }
}

TEST(Animation_HumanIK, TheBodySplitsItsTurnBetweenSpineAndChest)
{
    for (bool chest : {true, false})
    {
        RigOptions options;
        options.chest = chest;
        IKScene scene(options);
        const float3 target{1.5f, 1.6f, 1.5f, 0.0f};
        // What the spine alone would need, and half of it.
        const float4 origin = humanmath::V4(scene.P(kHead));
        // A copy, not a reference, because Solve overwrites the global pose and the expected
        // rotation is built on the spine as it was.
        const xform spineBefore = scene.global.all()[scene.human.node(kSpine)];
        const float4 lookAxis{0, 1, 0, 0};
        const float4 full =
            LookAtBoneRotation(spineBefore, origin, scene.Frame(kHead), lookAxis, humanmath::V4(target), 1.0f);
        const float4 half =
            LookAtBoneRotation(spineBefore, origin, scene.Frame(kHead), lookAxis, humanmath::V4(target), 0.5f);
        scene.pose.m_LookAtPosition = target;
        // Only y is set, so the spine and chest do the turning while head and eyes add none of
        // their own.
        scene.pose.m_LookAtWeight = float4{0.0f, 1.0f, 0.0f, 0.0f};
        scene.Solve();
        const xform& spineAfter = scene.global.all()[scene.human.node(kSpine)];
        // The look-at turn is a global rotation, so it multiplies the old spine rotation from the
        // left. With a chest the spine takes the half-weight turn; without one it takes the whole.
        EXPECT_LT(AngleBetween(evalmath::QuatMul(chest ? half : full, spineBefore.q), spineAfter.q), 1e-4f) << chest;
        // The last bone takes what remains: little further turn is needed
        // (the look origin moves with the turn, so not none).
        const int32_t last = chest ? kChest : kSpine;
        const float4 rest = LookAtBoneRotation(scene.global.all()[scene.human.node(last)],
                                               humanmath::V4(scene.P(kHead)), scene.Frame(kHead), lookAxis,
                                               humanmath::V4(target), 1.0f);
        // The angle to identity is the size of a turn. What is still missing must be under a tenth
        // of the full turn, for example under 4 degrees if the spine alone would have needed 40.
        EXPECT_LT(AngleBetween(rest, IdentityXform().q), 0.1f * AngleBetween(full, IdentityXform().q)) << chest;
    }
}

TEST(Animation_HumanIK, HeadAndEyesEndLookingAtTheTarget)
{
    IKScene scene;
    const float3 target{0.8f, 2.0f, 2.0f, 0.0f};
    scene.pose.m_LookAtPosition = target;
    // The body weight y stays 0, so the spine and chest cannot help and the head and eyes must
    // reach the target themselves.
    scene.pose.m_LookAtWeight = float4{0.0f, 0.0f, 1.0f, 1.0f};
    scene.Solve();
    // The head's look axis from the point between the eyes.
    const xform& head = scene.global.all()[scene.human.node(kHead)];
    // The point between the eyes is fixed to the head, so its offset has to be rotated by the
    // head's new rotation; at rest the plain offset is enough.
    const float3 eyes = evalmath::Add3(head.t, evalmath::QuatRotate(head.q, float3{0.0f, 0.05f, 0.08f, 0.0f}));
    const float3 look = evalmath::QuatRotate(scene.Frame(kHead), float3{0.0f, -1.0f, 0.0f, 0.0f});
    EXPECT_LT(AngleOfVectors(look, evalmath::Sub3(target, eyes)) * kIKDegrees, 1.0f);
    for (int32_t eye : {kLeftEye, kRightEye})
    {
        // An eye looks along its frame's X axis, unlike the head, and is measured from its own
        // position.
        const float3 axis = humanmath::AxisX(scene.Frame(eye));
        EXPECT_LT(AngleOfVectors(axis, evalmath::Sub3(target, scene.P(eye))) * kIKDegrees, 0.1f) << eye;
    }
}

TEST(Animation_HumanIK, LimbsReachStretchAndTakeTheGoalRotation)
{
    {
        IKScene scene;
        const float3 goal{-0.55f, 1.3f, 0.2f, 0.0f};
        scene.pose.m_GoalArray[kLeftHandGoal].m_X.t = goal;
        scene.pose.m_GoalArray[kLeftHandGoal].m_WeightT = 1.0f;
        scene.Solve();
        // The goal is about 0.43 from the shoulder, within the arm's reach, so the hand must land
        // on it and not merely point toward it.
        EXPECT_LT(Distance(goal, scene.P(kLeftHand)), 1e-3f);
        // The solve may turn and lengthen the arm but must leave the shoulder joint in place.
        EXPECT_LT(Distance(float3{-0.2f, 1.45f, 0.0f, 0.0f}, scene.P(kLeftUpperArm)), 1e-6f);
    }
    {
        // Far beyond reach: the limb lengthens by exactly 1 + armStretch and
        // points at the goal.
        IKScene scene;
        const float3 top = scene.P(kLeftUpperArm);
        const float upper = Distance(scene.P(kLeftLowerArm), top);
        // About 2.06 from the shoulder, past the end of the stretch ramp, so the lengthening is at
        // its maximum.
        const float3 goal{-1.5f, 0.2f, 1.0f, 0.0f};
        scene.pose.m_GoalArray[kLeftHandGoal].m_X.t = goal;
        scene.pose.m_GoalArray[kLeftHandGoal].m_WeightT = 1.0f;
        scene.Solve();
        EXPECT_NEAR(upper * (1.0f + scene.human.rig().armStretch), Distance(scene.P(kLeftLowerArm), top), 1e-5f);
        EXPECT_LT(AngleOfVectors(evalmath::Sub3(scene.P(kLeftHand), top), evalmath::Sub3(goal, top)), 1e-3f);
    }
    {
        // A rotation goal of weight 1 sets the hand's frame, also when the
        // forearm's twist makes the limb re-roll.
        for (float twist : {0.0f, 0.4f})
        {
            IKScene scene;
            // The first component twists the forearm about its length. 0.4 is far above the roll
            // threshold, so that round moves twist into the upper arm, while 0.0 leaves the roll
            // alone.
            MusclesToBoneRotation(scene.human.skeleton(), scene.local.pose(), float4{twist, 0.0f, 0.3f, 0.0f},
                                  scene.human.node(kLeftLowerArm));
            const float4 wanted = AxisAngle(0.2f, 1.0f, -0.4f, 1.1f);
            scene.pose.m_GoalArray[kLeftHandGoal].m_X.q = wanted;
            scene.pose.m_GoalArray[kLeftHandGoal].m_WeightR = 1.0f;
            // The comma expression refreshes global after the forearm edit before P reads it.
            const float3 elbowBefore = (scene.Refresh(), scene.P(kLeftLowerArm));
            scene.Solve();
            EXPECT_LT(AngleBetween(wanted, scene.Frame(kLeftHand)), 1e-4f) << twist;
            // Roll taken over by the upper arm spins it about its own length, so the elbow must
            // not move even though the upper arm's rotation changes.
            EXPECT_LT(Distance(elbowBefore, scene.P(kLeftLowerArm)), 1e-5f) << twist;
        }
    }
}

TEST(Animation_HumanIK, WeightZeroLeavesALimbAsItWas)
{
    IKScene scene;
    const int32_t top = scene.human.node(kLeftUpperArm), mid = scene.human.node(kLeftLowerArm),
                  end = scene.human.node(kLeftHand);
    const xform topBefore = scene.local[top], midBefore = scene.local[mid];
    SolveTwoBoneLimb(scene.human.skeleton(), top, mid, end, float4{-0.5f, 1.2f, 0.3f, 0.0f}, scene.local.pose(),
                     scene.global.pose(), 0.0f);
    // The solver is called directly here, so rotations are compared within a tolerance and not bit
    // for bit.
    EXPECT_LT(AngleBetween(topBefore.q, scene.local[top].q), 1e-5f);
    EXPECT_LT(AngleBetween(midBefore.q, scene.local[mid].q), 1e-5f);
}

// Weight 0.5 on a goal: the bend is the normalised half-way blend of the
// entry rotation and the full solve's bend, and the top bone's aimed
// rotation is pulled back toward its entry rotation by 0.5^4 = 0.0625. The
// aimed rotation is recovered from the result with that share, and it must
// point the limb's end at the goal exactly (with any other share it does
// not), while the result itself falls short of it.
TEST(Animation_HumanIK, WeightHalfBendsHalfWayAndPullsTheAimedTopBackBySixteenth)
{
    const float4 goal{-0.5f, 1.2f, 0.3f, 0.0f};
    IKScene full, half;
    const int32_t top = half.human.node(kLeftUpperArm), mid = half.human.node(kLeftLowerArm),
                  end = half.human.node(kLeftHand);
    // Saved before the solve, which overwrites both rotations and blends toward these.
    const float4 entryTop = half.local[top].q, entryMid = half.local[mid].q;
    SolveTwoBoneLimb(full.human.skeleton(), top, mid, end, goal, full.local.pose(), full.global.pose(), 1.0f);
    SolveTwoBoneLimb(half.human.skeleton(), top, mid, end, goal, half.local.pose(), half.global.pose(), 0.5f);

    // q and -q are the same rotation but blend differently, so the solved bend is brought to the
    // entry rotation's sign before the two are averaged.
    const float4 solved = evalmath::AlignQuat(full.local[mid].q, entryMid);
    const float4 halfWay = evalmath::NormalizeQuat(evalmath::Add4(evalmath::Scale4(entryMid, 0.5f), evalmath::Scale4(solved, 0.5f)));
    EXPECT_LT(AngleBetween(halfWay, half.local[mid].q), 1e-5f);
    EXPECT_GT(AngleBetween(entryMid, half.local[mid].q), 1e-2f) << "the elbow bends";

    // r = normalise((1 - s) q + s e) with |q| = 1 gives q = (k r - s e) / (1 - s),
    // k the root of |k r - s e| = 1 - s.
    const double s = 0.0625;
    const float4 r = half.local[top].q;
    const float4 e = evalmath::AlignQuat(entryTop, r);
    const double re = double(r.x) * e.x + double(r.y) * e.y + double(r.z) * e.z + double(r.w) * e.w;
    // Squaring |k r - s e| = 1 - s gives k^2 - 2 k s re + s^2 = (1 - s)^2, and this is its larger
    // root. When r equals e, re is 1 and k = 0.0625 + 0.9375 = 1, so the recovered rotation is r
    // itself. The root stays real because s is below one half.
    const double k = s * re + std::sqrt(s * s * re * re - s * s + (1.0 - s) * (1.0 - s));
    const float4 aimed = evalmath::NormalizeQuat(float4{float((k * r.x - s * e.x) / (1.0 - s)), float((k * r.y - s * e.y) / (1.0 - s)),
                                                        float((k * r.z - s * e.z) / (1.0 - s)), float((k * r.w - s * e.w) / (1.0 - s))});
    half.Refresh();
    const float3 reachedDirection = evalmath::Sub3(half.global.all()[end].t, half.global.all()[top].t);
    const float3 goalDirection = evalmath::Sub3(float3{goal.x, goal.y, goal.z, 0.0f}, half.global.all()[top].t);
    EXPECT_GT(AngleOfVectors(reachedDirection, goalDirection), 1e-3f) << "the pulled-back top falls short";
    // Only the top rotation is replaced; the elbow keeps its half-way bend. The hand therefore
    // need not reach the goal's distance, and only the direction is compared.
    half.local[top].q = aimed;
    half.Refresh();
    EXPECT_LT(AngleOfVectors(evalmath::Sub3(half.global.all()[end].t, half.global.all()[top].t), goalDirection), 2e-4f);
}

// A chain root - top - mid - end with top at the origin, end at (2, 0, 0)
// and mid lifted by h; the hint lies straight across, so a full swing is
// a quarter turn.
TEST(Animation_HumanIK, HintsRampInBetweenFiveAndTenPercentOfTheLimb)
{
    struct Row
    {
        float h;
        float weight;
    };
    const Row rows[] = {{0.05f, 1.0f}, {0.15f, 1.0f}, {0.3f, 1.0f}, {0.3f, 0.5f}};
    for (const Row& row : rows)
    {
        evaltest::SkeletonBlock chain(evaltest::ChainParents(4));
        // The two offsets cancel in y, so the end stays at (2, 0, 0) for every h and only the
        // elbow's lift changes.
        chain.x(2).t = float3{1.0f, row.h, 0.0f, 0.0f};
        chain.x(3).t = float3{1.0f, -row.h, 0.0f, 0.0f};
        PoseBuffer global(4);
        GlobalFromLocalPose(chain.skeleton(), chain.pose(), global.pose());
        const float length = 2.0f * std::sqrt(1.0f + row.h * row.h);
        const float e = 0.05f * length;
        // For h = 0.15 the limb is 2.022 long and e is 0.101, so the lift lies between e and 2e
        // and the weight is 1 - (0.202 - 0.15) / 0.101 = 0.48. A lift of 0.05 is below e and gives
        // 0, while 0.3 is above 2e and keeps the full weight.
        const float expectedWeight =
            row.h <= e ? 0.0f : (row.h > 2.0f * e ? row.weight : row.weight * (1.0f - (2.0f * e - row.h) / e));
        SolveLimbHint(chain.skeleton(), 1, 2, 3, float4{1.0f, 0.0f, 1.0f, 0.0f}, chain.pose(), global.pose(),
                      row.weight, 0.05f);
        // Scaling a quarter turn's vector part by w and normalising gives a half-angle whose
        // tangent is w, hence 2 atan(w). Weight 1 turns 90 degrees, but weight 0.5 turns 53.1 and
        // not 45.
        EXPECT_NEAR(2.0f * std::atan(expectedWeight), AngleBetween(IdentityXform().q, chain.x(1).q), 1e-4f)
            << row.h << " " << row.weight;
    }
}
