// The humanoid steps of avatar evaluation, run by the animator after
// UpdatePivot and IntegrateRootMotion: retargeting the evaluated human pose
// onto the avatar's human skeleton with foot IK and foot stabilisation, the
// IK pass, and the write-back of the human skeleton pose into the avatar's
// skeleton pose. Each does nothing for an avatar without a human skeleton
// (or without the records it works on).
//
// The body transform is the root of the retargeted pose: node 0 of the
// human skeleton, the second human pose's m_RootX after RetargetAndFootIK.
#pragma once

#include "Runtime/Animation/Evaluation/AvatarRecords.h"

namespace motari
{
namespace animation
{
// Retargets the work area's first human pose (with its second pose unless
// noSecondPose) onto the human skeleton, placed by avatarX, into the second
// human pose and the result's first skeleton pose; clears the goal and
// look-at weights of the second pose; with foot IK requested, plants both
// feet (stabilised against the last frame when asked) and sets their
// weights to 1.
void RetargetAndFootIK(const AvatarConstant& constant, const AnimatorFrameInput& input, AvatarStateMemory& memory,
                       AvatarWorkArea& workArea, AvatarResult& result, const math::xform& avatarX, bool noSecondPose);
// The IK pass over the result's first skeleton pose when the second human
// pose asks for it (or goal positions are wanted); copies the goal
// transforms into the result and clears the goal and look-at weights.
void SolveIK(const AvatarConstant& constant, AvatarWorkArea& workArea, AvatarResult& result, bool goalPositions);
// The human skeleton pose, with the limb twists distributed, into the work
// area's avatar skeleton pose over the avatar's rest pose.
void WriteHumanToSkeleton(const AvatarConstant& constant, AvatarWorkArea& workArea, AvatarResult& result);
// One foot goal (0 left, 1 right) planted for foot IK; exposed for tests.
void StabiliseFoot(const AvatarConstant& constant, const AnimatorFrameInput& input, AvatarStateMemory& memory,
                   const AvatarWorkArea& workArea, const AvatarResult& result, HumanGoal& goal, int32_t foot);
}  // namespace animation
}  // namespace motari
