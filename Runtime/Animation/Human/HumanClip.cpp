/*
 * Turns the sampled values of a human clip into a pose and the root-motion fields of out. The work
 * runs on four motion references (start, stop, previous and current) plus a target. The clip's
 * options adjust these first, and the bodies are then taken relative to them, so movement that an
 * option takes out of the motion stays in the body. out also carries data in: the previous root,
 * motion and feet must be in it on entry, and the feet are overwritten on the way. Mirroring waits
 * until the delta and the parts of the target are known.
 */
#include "Runtime/Animation/Human/HumanClip.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Runtime/Animation/Evaluation/ClipSampling.h"
#include "Runtime/Animation/Human/HumanMath.h"
#include "Runtime/Animation/Human/HumanPose.h"

namespace motari
{
namespace animation
{
using namespace humanmath;

namespace
{
// Bounds a cycle count before it is cast to int32_t or uint32_t. 2^30 fits both, so a huge count
// cannot overflow the conversion.
constexpr uint32_t kMaxClipCycles = 1u << 30;

// Keeps the translation, height included, and replaces the rotation by its ground projection. The
// scale of x is not carried over.
xform Grounded(const xform& x)
{
    xform r;
    r.t = x.t;
    r.q = ProjectRotationOnGround(x.q);
    return r;
}

// Scales the vector part and leaves w, so the tangent of the half angle is scaled, not the angle.
// A quarter turn about Y (y = w = 0.7071) with n = 0.5 gives a tangent of 0.5, a turn of about 53
// degrees instead of 45. n = 1 gives q back.
float4 ScaledRotation(const float4& q, float n)
{
    return NormalizeQuat(float4{n * q.x, n * q.y, n * q.z, q.w});
}

// Adds n of a per-cycle offset delta to a transform in its own frame.
void AddCycleShare(xform& x, const xform& delta, float n)
{
    // Reads x.q before the next line changes it: delta.t is meant in the frame x had on entry.
    x.t = Add3(x.t, QuatRotate(x.q, Scale3(Mul3(x.s, delta.t), n)));
    x.q = QuatMul(x.q, ScaledRotation(delta.q, n));
}

// Reflects across the plane x = 0: turns about Y and Z change direction, turns about X do not.
// Applying it twice restores x.
void MirrorX(xform& x)
{
    x.t.x = -x.t.x;
    x.q = float4{x.q.x, -x.q.y, -x.q.z, x.q.w};
}

// Swaps 0 with 1 and 2 with 3, which relies on the two sides of a pair being neighbours that start
// at an even index.
int32_t MirroredGoal(int32_t goal)
{
    return goal ^ 1;
}

float3 FootPosition(const xform& root, const xform& foot)
{
    return ComposeX(root, foot).t;
}

// delta carries the current goal into the frame in which previousFoot is given, and the movement
// is then measured along the previous foot's own axes. deltaTime must not be zero.
void FootSpeeds(const xform& delta, const xform& goal, const xform& previousFoot, float deltaTime, float& linear,
                float& angular)
{
    const xform current = ComposeX(delta, goal);
    const float3 moved = QuatRotate(Conjugate(previousFoot.q), Sub3(current.t, previousFoot.t));
    // A lane with zero scale is left undivided, so it cannot produce an infinite speed.
    const float3 local{previousFoot.s.x != 0.0f ? moved.x / previousFoot.s.x : moved.x,
                       previousFoot.s.y != 0.0f ? moved.y / previousFoot.s.y : moved.y,
                       previousFoot.s.z != 0.0f ? moved.z / previousFoot.s.z : moved.z, 0.0f};
    linear = Length3(local) / deltaTime;
    const float4 r = QuatMul(Conjugate(previousFoot.q), current.q);
    const float w = GuardedW(r.w);
    // Turns each lane into an angle by itself. For a turn about one axis this is the full angle: a
    // quarter turn about Y has y / w = 1, so 2 * Atan(1) = 1.5708.
    const float3 v{2.0f * Atan(r.x / w), 2.0f * Atan(r.y / w), 2.0f * Atan(r.z / w), 0.0f};
    angular = Length3(v) / deltaTime;
}
}  // namespace

xform HumanStopTransform(const xform& start, const xform& delta)
{
    const float3 k{std::fabs(delta.s.x) < 1e-9f ? start.s.x : 1.0f, std::fabs(delta.s.y) < 1e-9f ? start.s.y : 1.0f,
                   std::fabs(delta.s.z) < 1e-9f ? start.s.z : 1.0f, 0.0f};
    const float4 inverse = Conjugate(delta.q);
    xform r;
    // Undoes the delta from the start. With an identity start and a delta translation of -2 along
    // x, the stop lies at x = 2. The scale of r is not set from either input.
    r.t = Add3(start.t, QuatRotate(start.q, Mul3(k, QuatRotate(inverse, Scale3(delta.t, -1.0f)))));
    r.q = QuatMul(start.q, inverse);
    return r;
}

void EvaluateHumanClip(const ClipMuscleConstant& c, const ClipTimeInput& input, const float* values,
                       RootMotionOutput& out, HumanPose& pose, ClipSamplingState& state)
{
    // 1. Times.
    const bool negative = input.normalizedTime < 0.0f;
    // The same sum goes into the previous, current and target times, so the three stay on one time
    // line.
    const float cycleOffset = c.m_CycleOffset + input.cycleOffset;
    float nPrevious = 0.0f, cyclesPrevious = 0.0f, nCurrent = 0.0f, cyclesCurrent = 0.0f;
    // Only the fraction and the cycle count are wanted here, so the returned time is dropped. The
    // sign flag comes from the current time for both calls, so a step across zero is split by one
    // rule.
    ClipTimeFromNormalizedTime(c.m_LoopTime, nPrevious, cyclesPrevious, negative, input.previousNormalizedTime,
                               c.m_StartTime, c.m_StopTime, cycleOffset, input.speed);
    const float currentTime = ClipTimeFromNormalizedTime(c.m_LoopTime, nCurrent, cyclesCurrent, negative,
                                                         input.normalizedTime, c.m_StartTime, c.m_StopTime,
                                                         cycleOffset, input.speed);
    // Two mirror requests cancel each other.
    const bool mirrored = c.m_Mirror != input.mirror;

    // 2. Pose.
    HumanPoseFromClipValues(c, values, pose);

    // The stop transforms are derived from the start values and the cycle delta, so the sampling
    // state is not moved for them.
    const xform x0 = HumanStopTransform(c.m_StartX, c.m_DeltaPose.m_RootX);
    const xform leftStop = HumanStopTransform(c.m_LeftFootStartX, c.m_DeltaPose.m_GoalArray[0].m_X);
    const xform rightStop = HumanStopTransform(c.m_RightFootStartX, c.m_DeltaPose.m_GoalArray[1].m_X);
    const float3 leftStopPosition = FootPosition(x0, leftStop);
    const float3 rightStopPosition = FootPosition(x0, rightStop);

    // 3. Reference transforms.
    const bool hasMotion = HasMotionCurves(c);
    xform start, stop, previous, current;
    if (hasMotion)
    {
        start = MotionStartX(c);
        stop = MotionStopX(c);
        previous = out.previousMotionX;
        // This may move the sampling state. The pose is not affected, as it was built from values
        // above.
        current = SampleMotionX(c, state, currentTime);
    }
    else
    {
        start = Grounded(c.m_StartX);
        stop = Grounded(x0);
        previous = Grounded(out.previousRootX);
        current = Grounded(pose.m_RootX);
    }

    // 4. Match target.
    const int32_t targetIndex = input.targetIndex;
    // targetGoal is filled only for goal targets. Mirroring touches it in other cases too, but it
    // is composed into the result only when targetIndex is 2 or more.
    xform targetMotion, targetRoot, targetGoal;
    float3 targetLeftFoot, targetRightFoot;
    float nTarget = 1.0f, cyclesTarget = 0.0f;
    int32_t goalIndex = -1;
    if (targetIndex >= 2)
    {
        // Index 2 means goal 0, and an index past the last goal is held at the last one. Index 1
        // stands for the body root and anything lower for the motion alone.
        goalIndex = std::min(targetIndex - 2, kGoalCount - 1);
        // The clip's curves are not mirrored, so a mirrored request for goal 0 has to sample goal
        // 1 and reflect it later.
        if (mirrored)
            goalIndex = MirroredGoal(goalIndex);
    }
    // Exactly 1 takes the stop values without a time conversion, so nTarget stays 1 and
    // cyclesTarget stays 0.
    if (input.targetNormalizedTime == 1.0f)
    {
        targetMotion = stop;
        targetRoot = x0;
        targetLeftFoot = leftStopPosition;
        targetRightFoot = rightStopPosition;
        if (goalIndex >= 0)
            targetGoal = SampleGoalX(c, state, goalIndex, c.m_StopTime);
    }
    else
    {
        const float targetTime = ClipTimeFromNormalizedTime(
            c.m_LoopTime, nTarget, cyclesTarget, input.targetNormalizedTime < 0.0f, input.targetNormalizedTime,
            c.m_StartTime, c.m_StopTime, cycleOffset, input.speed);
        targetRoot = SampleRootX(c, state, targetTime);
        targetLeftFoot = FootPosition(targetRoot, SampleGoalX(c, state, 0, targetTime));
        targetRightFoot = FootPosition(targetRoot, SampleGoalX(c, state, 1, targetTime));
        targetMotion = hasMotion ? SampleMotionX(c, state, targetTime) : Grounded(targetRoot);
        if (goalIndex >= 0)
            targetGoal = SampleGoalX(c, state, goalIndex, targetTime);
    }

    // 5. Root-transform options of a clip without motion curves.
    if (!hasMotion)
    {
        if (c.m_HeightFromFeet)
        {
            auto lowest = [](xform& x, const float3& a, const float3& b) {
                x.t.y = std::min(x.t.y, std::min(a.y, b.y));
            };
            lowest(start, FootPosition(c.m_StartX, c.m_LeftFootStartX), FootPosition(c.m_StartX, c.m_RightFootStartX));
            lowest(stop, leftStopPosition, rightStopPosition);
            lowest(previous, FootPosition(out.previousRootX, out.leftFootX),
                   FootPosition(out.previousRootX, out.rightFootX));
            lowest(current, FootPosition(pose.m_RootX, pose.m_GoalArray[0].m_X),
                   FootPosition(pose.m_RootX, pose.m_GoalArray[1].m_X));
            targetMotion.t.y = std::min(targetMotion.t.y, std::max(targetLeftFoot.y, targetRightFoot.y));
        }

        // Both offsets are worked out from start before the loop below changes it, and after the
        // foot heights have lowered it.
        float4 offsetQ = OrientationOffsetRotation(c.m_OrientationOffsetY);
        float3 offsetT{0.0f, c.m_Level, 0.0f, 0.0f};
        if (c.m_KeepOriginalPositionY)
            offsetT.y = c.m_Level - start.t.y;
        if (c.m_KeepOriginalPositionXZ)
        {
            offsetT.x = -start.t.x;
            offsetT.z = -start.t.z;
        }
        if (c.m_KeepOriginalOrientation)
            offsetQ = NormalizeQuat(QuatMul(offsetQ, Conjugate(start.q)));
        // targetMotion is not in this list because its rotation depends on the choice below. It
        // gets the same translation offset further down.
        xform* references[4] = {&start, &stop, &previous, &current};
        for (xform* x : references)
        {
            x->t = Add3(x->t, offsetT);
            x->q = NormalizeQuat(QuatMul(offsetQ, x->q));
        }
        xform* followers[4] = {&stop, &previous, &current, &targetMotion};
        if (c.m_LoopBlendOrientation)
        {
            // start already holds its offset rotation here, so the followers copy the final value.
            for (xform* x : followers)
                x->q = start.q;
        }
        else
            targetMotion.q = NormalizeQuat(QuatMul(offsetQ, targetMotion.q));
        targetMotion.t = Add3(targetMotion.t, offsetT);
        for (xform* x : followers)
        {
            if (c.m_LoopBlendPositionY)
                x->t.y = start.t.y;
            if (c.m_LoopBlendPositionXZ)
            {
                x->t.x = start.t.x;
                x->t.z = start.t.z;
            }
        }
        // Written only for a clip without motion curves. Otherwise the value the caller put in out
        // stays.
        out.horizontalMotionWeight = c.m_LoopBlendPositionXZ ? 0.0f : 1.0f;
    }

    // 6. Bodies relative to their motion.
    xform currentBody = InverseComposeX(current, pose.m_RootX);
    xform previousBody = InverseComposeX(previous, out.previousRootX);
    xform targetBody = InverseComposeX(targetMotion, targetRoot);

    // 7. Loop-pose blending.
    if (c.m_LoopTime && c.m_LoopBlend)
    {
        HumanPose delta = c.m_DeltaPose;
        // The share grows with the position in the cycle: a muscle delta of 0.4 adds 0.2 at the
        // middle, and the whole delta at the end, where the pose has to meet the start again.
        WeightHumanPose(delta, c.m_DeltaPose, nCurrent);
        AddHumanPose(pose, pose, delta);
        AddCycleShare(out.leftFootX, c.m_DeltaPose.m_GoalArray[0].m_X, nPrevious);
        AddCycleShare(out.rightFootX, c.m_DeltaPose.m_GoalArray[1].m_X, nPrevious);

        const xform bodyStart = InverseComposeX(start, c.m_StartX);
        const xform bodyStop = InverseComposeX(stop, x0);
        xform drift;
        // drift leads from the stop body to the start body, expressed in the stop body's frame. A
        // full share added to an unscaled stop body therefore lands on the start body.
        drift.q = QuatMul(Conjugate(bodyStop.q), bodyStart.q);
        drift.t = QuatRotate(Conjugate(bodyStop.q), Sub3(bodyStart.t, bodyStop.t));
        AddCycleShare(currentBody, drift, nCurrent);
        AddCycleShare(previousBody, drift, nPrevious);
        AddCycleShare(targetBody, drift, nPrevious);

        // Counts the cycles from the current one to the target's. A current time in cycle 3 and a
        // target in cycle 1 give -2, so the target moves back by two cycles of motion.
        const double cycles = input.targetNormalizedTime == 1.0f ? 0.0 - cyclesCurrent
                                                                 : static_cast<double>(cyclesTarget) - cyclesCurrent;
        const double clamped = std::clamp(std::trunc(cycles), -static_cast<double>(kMaxClipCycles),
                                          static_cast<double>(kMaxClipCycles));
        const xform k = CycleTransformPower(InverseComposeX(start, stop), static_cast<int32_t>(clamped));
        targetMotion = ComposeX(targetMotion, k);
        if (goalIndex >= 0)
            AddCycleShare(targetGoal, c.m_DeltaPose.m_GoalArray[goalIndex].m_X, nTarget);
    }

    // 8. Goals relative to the body.
    const xform body = Unscaled(currentBody);
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_X = ComposeX(body, goal.m_X);
    pose.m_RootX = body;

    // 9. The previous feet.
    out.leftFootX = ComposeX(previousBody, out.leftFootX);
    out.rightFootX = ComposeX(previousBody, out.rightFootX);

    // 10. Delta from previous to current.
    xform delta;
    if (c.m_LoopTime)
    {
        const double boundaries = static_cast<double>(cyclesCurrent) - static_cast<double>(cyclesPrevious);
        xform s = start, e = stop;
        // Start and stop change places when just one of the two is negative, the cycle step or the
        // speed, because the motion then runs through its cycle backwards.
        if ((boundaries < 0.0) != (input.speed < 0.0f))
            std::swap(s, e);
        const double count = std::min(std::fabs(boundaries), static_cast<double>(kMaxClipCycles));
        delta = MotionDeltaAcrossCycles(current, previous, s, e, static_cast<uint32_t>(count));
    }
    else if (input.normalizedTime == input.previousNormalizedTime)
        delta = IdentityX();
    else
        delta = InverseComposeX(previous, current);

    // 11. The delta's rotation vector and the loop-blend rules.
    const float w = GuardedW(delta.q.w);
    // Dividing by w allows single axes to be dropped below. Setting w to 1 and normalizing turns
    // what is left into a rotation again.
    float3 v{delta.q.x / w, delta.q.y / w, delta.q.z / w, 0.0f};
    if (!hasMotion)
    {
        v = float3{0.0f, v.y, 0.0f, 0.0f};
        // Writes exact zeros, so that rounding in the inverse above does not show up as velocity.
        if (c.m_LoopBlendPositionY)
            delta.t.y = 0.0f;
        if (c.m_LoopBlendPositionXZ)
        {
            delta.t.x = 0.0f;
            delta.t.z = 0.0f;
        }
        if (c.m_LoopBlendOrientation)
            v.y = 0.0f;
    }
    delta.q = NormalizeQuat(float4{v.x, v.y, v.z, 1.0f});

    // 12 (motion part), 13, 12 (body and goal parts).
    xform target = InverseComposeX(current, targetMotion);
    if (mirrored)
    {
        MirrorHumanPose(pose);
        MirrorX(delta);
        std::swap(out.leftFootX, out.rightFootX);
        const float4 halfTurnY{0.0f, 1.0f, 0.0f, 0.0f};
        for (xform* foot : {&out.leftFootX, &out.rightFootX})
        {
            MirrorX(*foot);
            foot->q = QuatMul(foot->q, halfTurnY);
        }
        MirrorX(target);
        MirrorX(targetBody);
        MirrorX(targetGoal);
        // Feet get a half turn about Y after the reflection, hands one about Z. The test can use
        // the unswapped index because MirroredGoal keeps feet among feet.
        if (targetIndex >= 2)
            targetGoal.q = QuatMul(targetGoal.q, targetIndex <= 3 ? halfTurnY : float4{0.0f, 0.0f, 1.0f, 0.0f});
    }
    // Chains motion, body and goal, stopping at the level the index asks for.
    if (targetIndex >= 1)
        target = ComposeX(target, targetBody);
    if (targetIndex >= 2)
        target = ComposeX(target, targetGoal);
    out.targetX = target;

    // 14. Motion, time and velocities.
    out.motionX = current;
    out.motionStartX = start;
    out.motionStopX = stop;
    // A quarter of a two-second clip at speed 2 takes 0.25 * 2 / 2 = 0.25 seconds. The result is
    // negative when the normalized time goes back.
    out.deltaTime = input.speed == 0.0f ? 0.0f
                                        : (input.normalizedTime - input.previousNormalizedTime) *
                                              (c.m_StopTime - c.m_StartTime) / std::fabs(input.speed);
    ComputeRootVelocities(out, delta);

    // 15. Foot speeds (a speed has no sign, whichever way the clip plays).
    if (out.deltaTime == 0.0f)
    {
        out.leftFootLinearSpeed = 0.0f;
        out.leftFootAngularSpeed = 0.0f;
        out.rightFootLinearSpeed = 0.0f;
        out.rightFootAngularSpeed = 0.0f;
        return;
    }
    const float seconds = std::fabs(out.deltaTime);
    // The pose and out had their feet swapped together, so goal 0 and leftFootX still belong to
    // the same foot.
    FootSpeeds(delta, pose.m_GoalArray[0].m_X, out.leftFootX, seconds, out.leftFootLinearSpeed,
               out.leftFootAngularSpeed);
    FootSpeeds(delta, pose.m_GoalArray[1].m_X, out.rightFootX, seconds, out.rightFootLinearSpeed,
               out.rightFootAngularSpeed);
}
}  // namespace animation
}  // namespace motari
