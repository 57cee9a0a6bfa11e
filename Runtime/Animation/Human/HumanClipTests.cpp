/*
 * Checks EvaluateHumanClip on small clips with linear curves, so that expected values can be
 * worked out by hand. The fixture builds the clips, and Evaluate repeats the sampling order the
 * function relies on: reset the output, sample the previous transforms, sample the current values,
 * then evaluate. The tests change flags on the clip or the input between calls and compare
 * targets, feet, velocities and the blended pose. Every call gets a new sampling state, so results
 * do not depend on earlier ones.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Animation/Clips/MotariAllocator.h"
#include "Runtime/Animation/Evaluation/ClipSampling.h"
#include "Runtime/Animation/Evaluation/RootMotion.h"
#include "Runtime/Animation/Evaluation/Testing/TestClipBuilder.h"
#include "Runtime/Animation/Human/HumanClip.h"
#include "Runtime/Animation/Human/HumanPose.h"
#include "Runtime/Animation/Human/Testing/TestHumanRig.h"

using namespace motari;
using namespace motari::animation;
using evaltest::ClipDescription;
using evaltest::StreamFrame;
using evaltest::StreamKey;
using humantest::AngleBetween;
using humantest::AxisAngle;
using math::float3;
using math::float4;
using math::xform;

class Animation_HumanClip : public ::testing::Test
{
protected:
    // One second: the body root walks x = 2t, the left foot goal x = 3t, the
    // right foot goal stays at x = 5. The body covers 2 over the clip.
    ClipMuscleConstant* WalkClip()
    {
        ClipDescription d;
        // The third number of a key acts as the slope and the last as the value at the key's time,
        // so one key at time 0 describes a whole line.
        d.streamWords = evaltest::StreamWords({StreamFrame{
            0.0f, {StreamKey{0, 0.0f, 0.0f, 2.0f, 0.0f}, StreamKey{1, 0.0f, 0.0f, 3.0f, 0.0f}}}});
        d.streamedCurves = 2;
        d.constants = {5.0f};
        // Pairs a slot with a curve. Curves 0 and 1 are the streamed ones, and curve 2 is the
        // constant 5 that follows them.
        d.slots = {{7, 0}, {14, 1}, {21, 2}};
        ClipMuscleConstant* clip = evaltest::BuildClip(m_Blobs, d);
        // Starts from a neutral delta, so only the root translation below differs between start
        // and stop.
        ResetHumanPose(clip->m_DeltaPose);
        clip->m_DeltaPose.m_RootX.t = float3{-2.0f, 0.0f, 0.0f, 0.0f};  // the stop body is 2 along x
        return clip;
    }

    // Motion curves: x = 2t and a growing turn about Y.
    ClipMuscleConstant* TurningMotionClip()
    {
        ClipDescription d;
        d.streamWords = evaltest::StreamWords({StreamFrame{0.0f, {StreamKey{0, 0.0f, 0.0f, 2.0f, 0.0f}}}});
        d.streamedCurves = 1;
        // Eleven frames at rate 10 cover the second from 0 to 1. The samples rise by 0.05 a frame
        // and end at 0.5.
        d.denseFrames = 11;
        d.denseCurves = 1;
        d.denseRate = 10.0f;
        for (int i = 0; i <= 10; ++i)
            d.denseSamples.push_back(0.05f * static_cast<float>(i));
        d.slots = {{0, 0}, {4, 1}};
        // The start and stop values of the two curves. They have to agree with the keys and
        // samples above: 0 to 2 and 0 to 0.5.
        d.deltas = {{0.0f, 2.0f}, {0.0f, 0.5f}};
        ClipMuscleConstant* clip = evaltest::BuildClip(m_Blobs, d);
        ResetHumanPose(clip->m_DeltaPose);
        return clip;
    }

    // presetHorizontalWeight is put into the output before the evaluation, so a test can see
    // whether the evaluation wrote that field.
    RootMotionOutput Evaluate(const ClipMuscleConstant& clip, const ClipTimeInput& input, HumanPose& pose,
                              float presetHorizontalWeight = 0.25f)
    {
        ClipSamplingState* state = CreateClipSamplingState(*clip.m_Clip.Get(), GetClipCurveCount(clip), m_Allocator);
        ClipValueBuffer* values = CreateClipValueBuffer(*clip.m_Clip.Get(), m_Allocator);
        RootMotionOutput out;
        ResetRootMotionOutput(out);
        out.horizontalMotionWeight = presetHorizontalWeight;
        // Has to come before the evaluation, which reads the previous root, motion and feet from
        // out. It also comes before the sampling at the current time, as both use the same state.
        SamplePreviousHumanX(clip, input, out, *state);
        float normalized = 0.0f, cycles = 0.0f;
        // Computed with the same arguments EvaluateHumanClip uses, so values and the current time
        // inside it agree.
        const float time =
            ClipTimeFromNormalizedTime(clip.m_LoopTime, normalized, cycles, input.normalizedTime < 0.0f,
                                       input.normalizedTime, clip.m_StartTime, clip.m_StopTime,
                                       clip.m_CycleOffset + input.cycleOffset, input.speed);
        SampleClipAtTime(*clip.m_Clip.Get(), time, *state, *values);
        ResetHumanPose(pose);
        EvaluateHumanClip(clip, input, values->values, out, pose, *state);
        // out is held by value, so both buffers can go before it is returned.
        DestroyClipValueBuffer(values, m_Allocator);
        DestroyClipSamplingState(state, m_Allocator);
        return out;
    }

    // With the default arguments the target is the motion itself at the end of the clip. Speed and
    // mirror keep the defaults of ClipTimeInput.
    static ClipTimeInput Times(float previous, float current, int32_t targetIndex = 0, float target = 1.0f)
    {
        ClipTimeInput input;
        input.previousNormalizedTime = previous;
        input.normalizedTime = current;
        input.targetIndex = targetIndex;
        input.targetNormalizedTime = target;
        return input;
    }

    // Holds the clips the builders return, which the tests use by pointer and do not free. The
    // sampling buffers come from the other allocator and are destroyed within Evaluate.
    memory::ChainedAllocator m_Blobs{8192};
    memory::MotariAllocator m_Allocator{kMemAnimation};
};

TEST_F(Animation_HumanClip, ATargetAtTheEndUsesTheStopValues)
{
    ClipMuscleConstant* clip = WalkClip();
    HumanPose pose;
    // Body root target: from the body at 0.5 (x 1) to the stop body (x 2).
    RootMotionOutput out = Evaluate(*clip, Times(0.25f, 0.5f, 1), pose);
    // The stop body is the start at 0 with the root delta of -2 undone, so x = 2, and the current
    // motion is at 2 * 0.5 = 1.
    EXPECT_NEAR(1.0f, out.targetX.t.x, 1e-5f);
    // Left foot target: its goal sampled at the stop time (x 3) on top.
    out = Evaluate(*clip, Times(0.25f, 0.5f, 2), pose);
    EXPECT_NEAR(4.0f, out.targetX.t.x, 1e-5f);
    // Earlier target times sample there: the body at 0.75 is x 1.5.
    out = Evaluate(*clip, Times(0.25f, 0.5f, 1, 0.75f), pose);
    EXPECT_NEAR(0.5f, out.targetX.t.x, 1e-5f);

    // The pose's body is relative to the motion (the grounded body itself
    // here) and its goals relative to the body.
    EXPECT_NEAR(0.0f, pose.m_RootX.t.x, 1e-6f);
    // The left goal curve reads 3 * 0.5 = 1.5, and a body at 0 from the motion adds nothing to it.
    EXPECT_NEAR(1.5f, pose.m_GoalArray[kLeftFootGoal].m_X.t.x, 1e-5f);
    EXPECT_NEAR(5.0f, pose.m_GoalArray[kRightFootGoal].m_X.t.x, 1e-5f);
    EXPECT_NEAR(1.0f, out.motionX.t.x, 1e-5f);
}

TEST_F(Animation_HumanClip, MirroringPicksTheOtherFootAndTurnsItAHalfTurn)
{
    ClipMuscleConstant* clip = WalkClip();
    HumanPose pose;
    ClipTimeInput input = Times(0.25f, 0.5f, 2);
    input.mirror = true;
    const RootMotionOutput out = Evaluate(*clip, input, pose);
    // Motion part mirrored (x -1), then the right foot's goal (x 5) mirrored.
    EXPECT_NEAR(-6.0f, out.targetX.t.x, 1e-5f);
    // The clip has no turns, so the half turn given to a mirrored foot is the whole rotation.
    EXPECT_LT(AngleBetween(float4{0.0f, 1.0f, 0.0f, 0.0f}, out.targetX.q), 1e-5f);
    // The pose's feet exchange places too.
    EXPECT_NEAR(-5.0f, pose.m_GoalArray[kLeftFootGoal].m_X.t.x, 1e-5f);
    EXPECT_NEAR(-1.5f, pose.m_GoalArray[kRightFootGoal].m_X.t.x, 1e-5f);

    // The clip's own mirror flag cancels the input's.
    clip->m_Mirror = true;
    const RootMotionOutput twice = Evaluate(*clip, input, pose);
    // The same value as the left foot target without any mirroring: 1 for the motion plus 3 for
    // the goal.
    EXPECT_NEAR(4.0f, twice.targetX.t.x, 1e-5f);
}

TEST_F(Animation_HumanClip, LoopBlendOnXZStopsHorizontalMotionOnlyWithoutMotionCurves)
{
    ClipMuscleConstant* walk = WalkClip();
    HumanPose pose;
    // The preset 0.25 is overwritten here, because the walk clip has no motion curves.
    EXPECT_EQ(1.0f, Evaluate(*walk, Times(0.25f, 0.5f), pose).horizontalMotionWeight);
    walk->m_LoopBlendPositionXZ = true;
    const RootMotionOutput blended = Evaluate(*walk, Times(0.25f, 0.5f), pose);
    EXPECT_EQ(0.0f, blended.horizontalMotionWeight);
    // An exact comparison is possible because the blended lanes of the delta are set to zero, not
    // computed as a small difference.
    EXPECT_EQ(0.0f, blended.velocity.x);

    ClipMuscleConstant* turning = TurningMotionClip();
    turning->m_LoopBlendPositionXZ = true;
    // With motion curves the option is not applied, so the preset comes back untouched.
    EXPECT_EQ(0.25f, Evaluate(*turning, Times(0.25f, 0.5f), pose, 0.25f).horizontalMotionWeight);
}

TEST_F(Animation_HumanClip, SpeedZeroGivesNoTimeAndStillFeet)
{
    ClipMuscleConstant* walk = WalkClip();
    HumanPose pose;
    ClipTimeInput input = Times(0.25f, 0.5f);
    input.speed = 0.0f;
    const RootMotionOutput out = Evaluate(*walk, input, pose);
    EXPECT_EQ(0.0f, out.deltaTime);
    EXPECT_EQ(0.0f, out.leftFootLinearSpeed);
    EXPECT_EQ(0.0f, out.leftFootAngularSpeed);
    EXPECT_EQ(0.0f, out.rightFootLinearSpeed);
    EXPECT_EQ(0.0f, out.rightFootAngularSpeed);

    // At speed 1 the left foot (x 3t on a body that walks 2t) moves at 5
    // units a second, the right one (fixed on the body) at 2.
    const RootMotionOutput moving = Evaluate(*walk, Times(0.25f, 0.5f), pose);
    EXPECT_NEAR(0.25f, moving.deltaTime, 1e-6f);
    // The step moves the motion by 0.5 and the goal from 0.75 to 1.5, so the foot travels 0.5 +
    // 1.5 - 0.75 = 1.25 in 0.25 seconds.
    EXPECT_NEAR(5.0f, moving.leftFootLinearSpeed, 1e-3f);
    // The right goal stays at 5, which leaves the 0.5 of the motion: 0.5 / 0.25 = 2.
    EXPECT_NEAR(2.0f, moving.rightFootLinearSpeed, 1e-3f);
    EXPECT_NEAR(0.0f, moving.leftFootAngularSpeed, 1e-5f);
}

TEST_F(Animation_HumanClip, AMirroredMotionToTheRightGoesToTheLeft)
{
    ClipMuscleConstant* clip = TurningMotionClip();
    HumanPose pose;
    const RootMotionOutput plain = Evaluate(*clip, Times(0.2f, 0.5f), pose);
    ClipTimeInput input = Times(0.2f, 0.5f);
    input.mirror = true;
    const RootMotionOutput mirrored = Evaluate(*clip, input, pose);
    EXPECT_GT(plain.velocity.x, 1.0f);
    EXPECT_GT(plain.angularVelocity.y, 0.1f);
    // The reflection across x = 0 flips sideways velocity and the turn about Y, while forward
    // velocity along z stays.
    EXPECT_FLOAT_EQ(-plain.velocity.x, mirrored.velocity.x);
    EXPECT_FLOAT_EQ(plain.velocity.z, mirrored.velocity.z);
    EXPECT_FLOAT_EQ(-plain.angularVelocity.y, mirrored.angularVelocity.y);
}

TEST_F(Animation_HumanClip, LoopPoseBlendingAddsTheCycleDeltaByTheNormalizedTime)
{
    ClipMuscleConstant* clip = WalkClip();
    clip->m_LoopTime = true;
    clip->m_LoopBlend = true;
    clip->m_DeltaPose.m_DoFArray[5] = 0.4f;
    // Gives the foot's cycle share a real rotation to scale, so the finite checks below cover that
    // path as well.
    clip->m_DeltaPose.m_GoalArray[kLeftFootGoal].m_X.q = AxisAngle(0, 1, 0, 0.5f);
    HumanPose pose;
    const RootMotionOutput out = Evaluate(*clip, Times(0.25f, 0.5f), pose);
    // Half of the 0.4 delta, as the current time is the middle of the cycle.
    EXPECT_NEAR(0.2f, pose.m_DoFArray[5], 1e-6f);
    EXPECT_TRUE(humantest::AllFinite(pose));
    EXPECT_TRUE(std::isfinite(out.leftFootX.t.x));
}
