/*
 * Turns an evaluated human pose into local transforms of the avatar's skeleton in three passes
 * that build on each other. RetargetAndFootIK fills the second human pose and the first skeleton
 * pose and sets the foot weights. SolveIK reads those weights, adjusts the skeleton pose and
 * clears them, and WriteHumanToSkeleton carries the outcome into the work area. What lasts from
 * one frame to the next is in AvatarStateMemory, where StabiliseFoot keeps the place of each foot.
 */
#include "Runtime/Animation/Evaluation/AvatarHumanoidSteps.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Animation/Evaluation/RootMotion.h"
#include "Runtime/Animation/Evaluation/SkeletonPoseKernels.h"
#include "Runtime/Animation/Human/HumanIK.h"
#include "Runtime/Animation/Human/HumanMath.h"
#include "Runtime/Animation/Human/HumanPose.h"
#include "Runtime/Animation/Human/HumanRetarget.h"

namespace motari
{
namespace animation
{
using namespace humanmath;

namespace
{
constexpr float kStepPi = 3.14159265f;
constexpr float kStepTwoPi = 6.28318531f;
constexpr float kStillSpeed = 0.1f;
constexpr float kFastSpeed = 1.0f;
constexpr float kStillTurn = 0.17453292f;
constexpr float kFastTurn = 1.7453293f;

bool HasHumanRecords(const AvatarConstant& constant, const AvatarWorkArea& workArea, const AvatarResult& result)
{
    return constant.IsHuman() && workArea.m_HumanPose != nullptr && workArea.m_HumanPoseSecond != nullptr &&
           result.m_HumanSkeletonPose0 != nullptr && result.m_HumanSkeletonPose1 != nullptr &&
           result.m_HumanSkeletonPose2 != nullptr;
}

// The allowed speed of a planted foot: none while slow, twice as much when
// fast.
float AllowedSpeed(float speed, float still, float fast)
{
    // With the linear limits 0.1 and 1.0, a speed of 0.09 gives 0, 0.5 gives 0.5 and 1.5 gives
    // 3.0. The result jumps at the upper limit, from 1.0 to just over 2.0.
    if (speed <= still)
        return 0.0f;
    return speed > fast ? 2.0f * speed : speed;
}

// Brings an angle into (-pi, pi]. std::fmod keeps the sign of its first argument, so a remainder
// of zero or below needs one more turn: 4.0 returns about -2.283, and -4.0 about 2.283.
float WrapAngle(float a)
{
    float r = std::fmod(a + kStepPi, kStepTwoPi);
    if (r <= 0.0f)
        r += kStepTwoPi;
    return r - kStepPi;
}

// Gives each axis its own angle, which matches the true angle for a turn about one axis and only
// approximates a mixed turn.
float3 RotationVector(const float4& r)
{
    const float w = GuardedW(r.w);
    return Vec3(2.0f * Atan(r.x / w), 2.0f * Atan(r.y / w), 2.0f * Atan(r.z / w));
}

float4 RotationFromVector(const float3& v)
{
    const float angle = Length3(v);
    // The negated test also sends NaN to the identity, and it keeps zero out of the division
    // below.
    if (!(angle > 0.0f))
        return IdentityQuaternion();
    // Three wrapped components can together be longer than pi: (3, 3, 0) has length 4.24, so its
    // half angle of 2.12 is held at 1.5708, a half turn in all.
    const float half = Clamp(angle * 0.5f, -1.5707964f, 1.5707964f);
    const float s = PolySin(half) / angle;
    return NormalizeQuat(float4{v.x * s, v.y * s, v.z * s, PolyCos(half)});
}

void ClearWeights(HumanPose& pose)
{
    pose.m_LookAtWeight = float4{};
    for (HumanGoal& goal : pose.m_GoalArray)
    {
        goal.m_WeightT = 0.0f;
        goal.m_WeightR = 0.0f;
        goal.m_HintWeightT = 0.0f;
    }
}
}  // namespace

// Moves the foot kept in memory toward the goal no faster than the root and the foot speeds allow,
// then makes that foot the goal. memory.m_AvatarX must still hold the earlier placement when this
// runs, as its difference from result.m_AvatarX is taken as the body's movement.
void StabiliseFoot(const AvatarConstant& constant, const AnimatorFrameInput& input, AvatarStateMemory& memory,
                   const AvatarWorkArea& workArea, const AvatarResult& result, HumanGoal& goal, int32_t foot)
{
    goal.m_WeightT = 1.0f;
    goal.m_WeightR = 1.0f;
    xform& stored = foot == 0 ? memory.m_LeftFootX : memory.m_RightFootX;
    // On a first evaluation, or with no time elapsed, the goal is taken as it is. The time check
    // also guards the divisions by dt.
    if (input.m_StabilizeFeet && !memory.m_FirstEval && input.m_DeltaTime > 0.0f)
    {
        const float dt = input.m_DeltaTime;
        const RootMotionOutput* motion = workArea.m_RootMotionOutput;
        const float footLinear =
            motion == nullptr ? 0.0f : (foot == 0 ? motion->leftFootLinearSpeed : motion->rightFootLinearSpeed);
        const float footAngular =
            motion == nullptr ? 0.0f : (foot == 0 ? motion->leftFootAngularSpeed : motion->rightFootAngularSpeed);

        // The gap is expressed in the stored foot's frame and rotated back with the same stored.q,
        // so the position has to advance before the rotation changes.
        const float3 d = QuatRotate(Conjugate(stored.q), Sub3(goal.m_X.t, stored.t));
        const float needed = Length3(d) / dt;
        const float rootMoved = Length3(Sub3(result.m_AvatarX.t, memory.m_AvatarX.t));
        const float allowed = AllowedSpeed(rootMoved / dt + footLinear, kStillSpeed, kFastSpeed);
        // With needed at 3.0 and allowed at 0.5 the foot covers a sixth of the gap; with allowed
        // at 3.0 or more it lands on the goal.
        if (needed > 0.0f)
            stored.t = Add3(stored.t, QuatRotate(stored.q, Scale3(d, std::min(allowed, needed) / needed)));

        const float3 turn = RotationVector(QuatMul(Conjugate(stored.q), goal.m_X.q));
        const float neededTurn = Length3(turn) / dt;
        const float4 rootTurn = NormalizeQuat(QuatMul(Conjugate(memory.m_AvatarX.q), result.m_AvatarX.q));
        // A quaternion and its negation are the same rotation, so the absolute w picks the shorter
        // angle.
        const float rootAngle = 2.0f * Acos(std::fabs(rootTurn.w));
        const float allowedTurn = AllowedSpeed(rootAngle / dt + footAngular, kStillTurn, kFastTurn);
        if (neededTurn > 0.0f)
        {
            const float share = std::min(allowedTurn, neededTurn) / neededTurn;
            const float3 part = Vec3(WrapAngle(turn.x * share), WrapAngle(turn.y * share), WrapAngle(turn.z * share));
            stored.q = NormalizeQuat(QuatMul(stored.q, RotationFromVector(part)));
        }
        goal.m_X.t = stored.t;
        goal.m_X.q = stored.q;
    }
    // Stored before the sideways spacing is added; otherwise a planted foot would be shifted again
    // in each frame and drift.
    stored = goal.m_X;

    const HumanRig& rig = *constant.m_Human.Get();
    float3 side = AxisX(goal.m_X.q);
    side.y = 0.0f;
    const float sideLength = Length3(side);
    // A foot whose X axis is vertical has no horizontal side direction and gets no spacing.
    if (sideLength > 1e-6f)
    {
        const float spacing = rig.scale * rig.feetSpacing * result.m_AvatarX.s.x * (foot == 0 ? 1.0f : -1.0f);
        goal.m_X.t = Add3(goal.m_X.t, Scale3(side, spacing / sideLength));
    }
}

void RetargetAndFootIK(const AvatarConstant& constant, const AnimatorFrameInput& input, AvatarStateMemory& memory,
                       AvatarWorkArea& workArea, AvatarResult& result, const xform& avatarX, bool noSecondPose)
{
    if (!HasHumanRecords(constant, workArea, result))
        return;
    const HumanRig& rig = *constant.m_Human.Get();
    HumanPose& first = *workArea.m_HumanPose;
    HumanPose& second = *workArea.m_HumanPoseSecond;
    const xform body = avatarX;
    HumanPose temporary;
    ResetHumanPose(temporary);
    const HumanPose* limbs = nullptr;
    if (noSecondPose)
        CopyHumanPose(first, second, false);
    else
    {
        // The second pose is both the source of the limbs and an output of the retarget, so its
        // input is set aside first.
        temporary = second;
        limbs = &temporary;
    }
    HumanPoseToSkeletonPose(rig, first, limbs, body, second, *result.m_HumanSkeletonPose0,
                            *result.m_HumanSkeletonPose1);
    // Must come before StabiliseFoot, which raises the foot weights to 1 again.
    ClearWeights(second);
    if (input.m_FootIKRequested)
    {
        StabiliseFoot(constant, input, memory, workArea, result, second.m_GoalArray[kLeftFootGoal], 0);
        StabiliseFoot(constant, input, memory, workArea, result, second.m_GoalArray[kRightFootGoal], 1);
    }
}

void SolveIK(const AvatarConstant& constant, AvatarWorkArea& workArea, AvatarResult& result, bool goalPositions)
{
    if (!HasHumanRecords(constant, workArea, result))
        return;
    const HumanRig& rig = *constant.m_Human.Get();
    const Skeleton& skeleton = *rig.skeleton.Get();
    HumanPose& pose = *workArea.m_HumanPoseSecond;
    SkeletonPose& local = *result.m_HumanSkeletonPose0;
    SkeletonPose& global = *result.m_HumanSkeletonPose1;

    bool needed = pose.m_LookAtWeight.x > 0.0f || pose.m_LookAtWeight.y > 0.0f || pose.m_LookAtWeight.z > 0.0f ||
                  pose.m_LookAtWeight.w > 0.0f;
    // A hint weight alone does not start the solver.
    for (const HumanGoal& goal : pose.m_GoalArray)
        needed = needed || goal.m_WeightT > 0.0f || goal.m_WeightR > 0.0f;

    local.xforms.Get()[0] = pose.m_RootX;
    if (needed || goalPositions)
        GlobalFromLocalPose(skeleton, local, global);
    // Hints come from the pose before the solver changes it, and each goal gets one whatever its
    // weight.
    if (goalPositions)
    {
        for (uint32_t g = 0; g < kGoalCount; ++g)
            pose.m_GoalArray[g].m_HintT = V3(GoalHintPosition(rig, global, g));
    }
    if (needed)
        SolveHumanIK(rig, pose, local, global, *result.m_HumanSkeletonPose2);
    for (int32_t g = 0; g < kGoalCount; ++g)
        result.m_GoalX[g] = pose.m_GoalArray[g].m_X;
    // Without new weights, another call would skip the solver.
    ClearWeights(pose);
}

void WriteHumanToSkeleton(const AvatarConstant& constant, AvatarWorkArea& workArea, AvatarResult& result)
{
    if (!HasHumanRecords(constant, workArea, result) || workArea.m_SkeletonPose == nullptr ||
        !constant.HasSkeleton() || constant.m_HumanSkeletonIndexArray.size == 0)
        return;
    const HumanRig& rig = *constant.m_Human.Get();
    const Skeleton& human = *rig.skeleton.Get();
    const Skeleton& avatar = *constant.m_AvatarSkeleton.Get();
    SkeletonPose& written = *result.m_HumanSkeletonPose1;
    SkeletonPose& work = *workArea.m_SkeletonPose;

    // Twists are distributed on a copy, so the first skeleton pose keeps the solved result.
    CopySkeletonPose(*result.m_HumanSkeletonPose0, written);
    DistributeLimbTwist(rig, written, *result.m_HumanSkeletonPose2);

    const int32_t c = constant.m_HumanSkeletonIndexArray[0];
    if (!constant.m_AvatarSkeletonPose.IsNull())
        CopySkeletonPose(*constant.m_AvatarSkeletonPose.Get(), work);
    work.xforms.Get()[0] = workArea.m_HumanPoseSecond->m_RootX;

    // Human node 0 becomes avatar node c: the human nodes below it keep their
    // global placement.
    const bool hasChild = human.nodeCount > 1;
    if (hasChild)
        GlobalFromLocalChain(human, written, written, 1, 0);
    // Node 0 is exchanged while both chains are global, because local transforms under different
    // parents cannot be swapped directly. Each chain is then made local again in place.
    GlobalFromLocalChain(avatar, work, work, c, 0);
    written.xforms.Get()[0] = work.xforms.Get()[c];
    if (hasChild)
        LocalFromGlobalChain(human, written, written, 1, 1);
    LocalFromGlobalChain(avatar, work, work, c, 0);

    // Node 0 was placed above, so copying starts at 1. A human node with a negative index is
    // skipped.
    for (uint32_t i = 1; i < constant.m_HumanSkeletonIndexArray.size && i < written.count; ++i)
    {
        const int32_t node = constant.m_HumanSkeletonIndexArray[i];
        if (node >= 0 && static_cast<uint32_t>(node) < work.count)
            work.xforms.Get()[node] = written.xforms.Get()[i];
    }
}
}  // namespace animation
}  // namespace motari
