/*
 * Runs the humanoid steps on a small test rig and checks the resulting skeleton, goals and foot
 * memory. HumanoidAnimator owns one full set of animator records, and its Evaluate calls the three
 * steps in their working order, so a test edits the poses or input first and reads the results
 * afterwards. Other tests call the steps directly, either to see the weights before SolveIK clears
 * them or to use an avatar without a human skeleton. The last test covers which rigs are accepted
 * when an avatar constant is created.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Animation/Clips/MotariAllocator.h"
#include "Runtime/Animation/Evaluation/AvatarConstant.h"
#include "Runtime/Animation/Evaluation/AvatarHumanoidSteps.h"
#include "Runtime/Animation/Evaluation/RootMotion.h"
#include "Runtime/Animation/Evaluation/SkeletonPoseKernels.h"
#include "Runtime/Animation/Human/HumanPose.h"
#include "Runtime/Animation/Human/Testing/TestHumanRig.h"
#include "Runtime/Core/Testing/LogCapture.h"

using namespace motari;
using namespace motari::animation;
using humantest::AngleBetween;
using humantest::AxisAngle;
using humantest::PoseBuffer;
using humantest::TestHumanRig;
using math::float3;
using math::float4;
using math::xform;

namespace
{
// An avatar whose skeleton is the test rig's human skeleton, with every
// per-animator record.
struct HumanoidAnimator
{
    HumanoidAnimator()
    {
        // The rig's skeleton serves as both avatar and human skeleton, so one node index is valid
        // in both poses.
        constant = CreateAvatarConstant(&human.skeleton(), &human.rest(), &human.rest(), &human.rig(), nullptr, -1,
                                        IdentityXform(), allocator);
        input = CreateFrameInput(allocator);
        memory = CreateAvatarStateMemory(allocator);
        workArea = CreateAvatarWorkArea(*constant, false, allocator);
        result = CreateAvatarResult(*constant, allocator);
        ResetRootMotionOutput(motion);
        // The work area points into this object, so the fixture has to stay where it was built.
        workArea->m_RootMotionOutput = &motion;
        // The body root at the rest pose's centre of mass places the body
        // as it stands.
        PoseBuffer global(human.nodeCount());
        GlobalFromLocalPose(human.skeleton(), human.rest(), global.pose());
        centre = BodyCentreOfMass(human.rig(), global.pose()).t;
        workArea->m_HumanPose->m_RootX.t = centre;
        workArea->m_HumanPoseSecond->m_RootX.t = centre;
    }
    ~HumanoidAnimator()
    {
        // The motion output is a member of the fixture and did not come from the allocator, so it
        // is detached before the work area is destroyed. The constant goes last because the work
        // area and the result were created from it.
        workArea->m_RootMotionOutput = nullptr;
        DestroyAvatarResult(result, allocator);
        DestroyAvatarWorkArea(workArea, allocator);
        DestroyAvatarStateMemory(memory, allocator);
        DestroyFrameInput(input, allocator);
        DestroyAvatarConstant(constant, allocator);
    }
    void Evaluate(bool goalPositions = false)
    {
        RetargetAndFootIK(*constant, *input, *memory, *workArea, *result, IdentityXform(), false);
        SolveIK(*constant, *workArea, *result, goalPositions);
        WriteHumanToSkeleton(*constant, *workArea, *result);
    }
    // Reads the avatar pose that WriteHumanToSkeleton fills, so it gives a useful position only
    // after Evaluate.
    float3 Global(int32_t bone)
    {
        PoseBuffer global(human.nodeCount());
        GlobalFromLocalPose(human.skeleton(), *workArea->m_SkeletonPose, global.pose());
        return global[human.node(bone)].t;
    }

    TestHumanRig human;
    // Members are destroyed after the destructor's body has run, so the allocator is still alive
    // for the Destroy calls.
    memory::MotariAllocator allocator{kMemAnimation};
    AvatarConstant* constant = nullptr;
    AnimatorFrameInput* input = nullptr;
    AvatarStateMemory* memory = nullptr;
    AvatarWorkArea* workArea = nullptr;
    AvatarResult* result = nullptr;
    RootMotionOutput motion;
    float3 centre;
};

// Ignores the fourth component, which carries no position here.
float DistanceBetween(const float3& a, const float3& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}
}  // namespace

TEST(Animation_AvatarHumanoid, TheSecondPosesLimbsReachTheAvatarSkeleton)
{
    HumanoidAnimator animator;
    ASSERT_TRUE(animator.constant->IsHuman());
    HumanPose& second = *animator.workArea->m_HumanPoseSecond;
    // Only the second pose is changed, so a bent knee in the result proves that the limbs were
    // taken from it. The value 0.5 is expected back as a turn of 0.5 radians about Z.
    second.m_DoFArray[21] = 0.5f;  // left knee
    animator.Evaluate();
    const SkeletonPose& work = *animator.workArea->m_SkeletonPose;
    const int32_t knee = animator.human.node(kLeftLowerLeg);
    EXPECT_LT(AngleBetween(AxisAngle(0, 0, 1, 0.5f), work.xforms.Get()[knee].q), 1e-4f);
    // Node 0 carries the body root at the centre of mass rather than the hips, so the two are
    // checked separately.
    EXPECT_NEAR(animator.centre.y, work.xforms.Get()[0].t.y, 1e-6f);
    // The hips stand where they stood.
    EXPECT_LT(DistanceBetween(float3{0.0f, 1.0f, 0.0f, 0.0f}, animator.Global(kHips)), 1e-5f);
    EXPECT_TRUE(humantest::AllFinite(work));
    EXPECT_TRUE(humantest::AllFinite(second));
}

TEST(Animation_AvatarHumanoid, FootIKPlantsTheFeetOnTheirGoals)
{
    HumanoidAnimator animator;
    HumanPose& second = *animator.workArea->m_HumanPoseSecond;
    second.m_DoFArray[21] = second.m_DoFArray[29] = 0.2f;  // knees bent a little
    // A goal lies one foot length (0.12) beyond the foot along its X axis.
    second.m_GoalArray[kLeftFootGoal].m_X.t = float3{-0.15f + 0.12f, 0.2f, 0.1f, 0.0f};
    second.m_GoalArray[kRightFootGoal].m_X.t = float3{0.1f + 0.12f, 0.1f, -0.1f, 0.0f};
    // A leftover look-at weight in the input, which the retarget has to clear before the IK pass.
    second.m_LookAtWeight = float4{1.0f, 0.0f, 0.0f, 0.0f};
    animator.input->m_FootIKRequested = true;
    // Passing true asks for goal positions, which is what fills the hint of the left hand checked
    // below although no weight is set for that hand.
    animator.Evaluate(true);
    // The left goal starts at x = -0.03, and the retarget takes off the foot length of 0.12,
    // giving -0.15. The tolerance is wider than for the goal itself because the foot gets there
    // through the solver.
    EXPECT_LT(DistanceBetween(float3{-0.15f, 0.2f, 0.1f, 0.0f}, animator.Global(kLeftFoot)), 1e-3f);
    EXPECT_LT(DistanceBetween(float3{0.1f, 0.1f, -0.1f, 0.0f}, animator.Global(kRightFoot)), 1e-3f);
    EXPECT_NEAR(-0.15f, animator.result->m_GoalX[kLeftFootGoal].t.x, 1e-6f);
    // The weights are cleared for the next evaluation; the goals got hints.
    EXPECT_EQ(0.0f, second.m_GoalArray[kLeftFootGoal].m_WeightT);
    EXPECT_EQ(0.0f, second.m_LookAtWeight.x);
    EXPECT_NE(0.0f, second.m_GoalArray[kLeftHandGoal].m_HintT.x);
    // The stored feet follow the goals while nothing is stabilised.
    EXPECT_NEAR(-0.15f, animator.memory->m_LeftFootX.t.x, 1e-6f);
}

TEST(Animation_AvatarHumanoid, AStabilisedFootStaysPlantedWhileTheBodyIsStill)
{
    struct Row
    {
        float footSpeed;
        bool planted;
    };
    // The body stands still, so the foot speed alone sets the limit. 0.0 and 0.09 lie below the
    // still speed of 0.1 and allow no movement. 50 allows 100, far above the roughly 3.1 needed to
    // close a gap of about 0.31 in 0.1 seconds, so the foot reaches its goal at once.
    for (const Row& row : {Row{0.0f, true}, Row{0.09f, true}, Row{50.0f, false}})
    {
        HumanoidAnimator animator;
        // Fresh state memory counts as a first evaluation, which would overwrite the stored foot
        // instead of holding it.
        animator.memory->m_FirstEval = false;
        animator.memory->m_LeftFootX.t = float3{-0.2f, 0.05f, 0.3f, 0.0f};
        animator.input->m_StabilizeFeet = true;
        animator.input->m_FootIKRequested = true;
        animator.input->m_DeltaTime = 0.1f;
        animator.motion.leftFootLinearSpeed = row.footSpeed;
        animator.workArea->m_HumanPoseSecond->m_GoalArray[kLeftFootGoal].m_X.t = float3{0.0f, 0.0f, 0.0f, 0.0f};
        // Stops after the retarget, since SolveIK would clear the weights that are checked below.
        RetargetAndFootIK(*animator.constant, *animator.input, *animator.memory, *animator.workArea,
                          *animator.result, IdentityXform(), false);
        const HumanGoal& goal = animator.workArea->m_HumanPoseSecond->m_GoalArray[kLeftFootGoal];
        EXPECT_EQ(1.0f, goal.m_WeightT);
        EXPECT_EQ(1.0f, goal.m_WeightR);
        // A planted foot keeps the stored z of 0.3, while a released one shows the goal's x of 0
        // less the foot length of 0.12.
        if (row.planted)
            EXPECT_FLOAT_EQ(0.3f, goal.m_X.t.z) << row.footSpeed;
        else
            EXPECT_NEAR(-0.12f, goal.m_X.t.x, 1e-6f) << row.footSpeed;  // the retargeted goal itself
        EXPECT_EQ(goal.m_X.t.z, animator.memory->m_LeftFootX.t.z);
    }
}

TEST(Animation_AvatarHumanoid, TheDefaultAvatarSkipsEveryHumanoidStep)
{
    memory::MotariAllocator allocator{kMemAnimation};
    AvatarConstant* constant = CreateDefaultAvatarConstant(allocator);
    AnimatorFrameInput* input = CreateFrameInput(allocator);
    AvatarStateMemory* memory = CreateAvatarStateMemory(allocator);
    AvatarWorkArea* workArea = CreateAvatarWorkArea(*constant, false, allocator);
    AvatarResult* result = CreateAvatarResult(*constant, allocator);
    // Foot IK and goal positions are both requested, so only the check for human records can make
    // the steps return early.
    input->m_FootIKRequested = true;
    RetargetAndFootIK(*constant, *input, *memory, *workArea, *result, IdentityXform(), false);
    SolveIK(*constant, *workArea, *result, true);
    WriteHumanToSkeleton(*constant, *workArea, *result);
    EXPECT_TRUE(memory->m_FirstEval);
    // This avatar has no skeleton pose to write to, so a step that went past its check would work
    // on null.
    EXPECT_EQ(nullptr, workArea->m_SkeletonPose);
    DestroyAvatarResult(result, allocator);
    DestroyAvatarWorkArea(workArea, allocator);
    DestroyAvatarStateMemory(memory, allocator);
    DestroyFrameInput(input, allocator);
    DestroyAvatarConstant(constant, allocator);
}

TEST(Animation_AvatarHumanoid, RigsThatMapBonesOutsideTheirSkeletonAreRefused)
{
    struct Row
    {
        const char* what;
        void (*spoil)(TestHumanRig&);
    };
    // Each entry breaks one rule. An index of -1 is accepted for an optional bone but not for the
    // spine, -2 is refused even for the jaw, and the finger uses the node count itself, the first
    // index past the end.
    const Row rows[] = {
        {"a hand past the skeleton", [](TestHumanRig& h) { h.rig().boneIndex[kLeftHand] = 999; }},
        {"a bone below -1", [](TestHumanRig& h) { h.rig().boneIndex[kJaw] = -2; }},
        {"no spine", [](TestHumanRig& h) { h.rig().boneIndex[kSpine] = -1; }},
        {"a finger past the skeleton",
         [](TestHumanRig& h) { const_cast<int32_t*>(h.rig().rightHand.Get())[4] = static_cast<int32_t>(h.nodeCount()); }},
    };
    memory::MotariAllocator allocator{kMemAnimation};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // A new rig for each row keeps one row's damage out of the next; the check before spoiling
        // shows that the rig was valid until then.
        TestHumanRig human;
        EXPECT_EQ(nullptr, CheckHumanRig(human.rig()));
        row.spoil(human);
        EXPECT_NE(nullptr, CheckHumanRig(human.rig()));
        // Capture starts just before creation, so the single entry expected below comes from
        // CreateAvatarConstant.
        LogCapture log;
        AvatarConstant* constant = CreateAvatarConstant(&human.skeleton(), &human.rest(), nullptr, &human.rig(),
                                                        nullptr, -1, IdentityXform(), allocator);
        // A refused rig still yields a constant, only one that is not human. The assertion ends
        // the test on null because the next line dereferences the pointer.
        ASSERT_NE(nullptr, constant);
        EXPECT_FALSE(constant->IsHuman());
        EXPECT_EQ(1u, log.Entries().size());
        DestroyAvatarConstant(constant, allocator);
    }
    // Absent optional bones are fine.
    humantest::RigOptions sparse;
    sparse.chest = sparse.neck = sparse.shoulders = sparse.eyes = sparse.hands = false;
    TestHumanRig thin(sparse);
    EXPECT_EQ(nullptr, CheckHumanRig(thin.rig()));
}
