// The humanoid IK pass: after a HumanPose has been retargeted onto the human
// skeleton, the spine, chest, neck, head and eyes turn toward the look-at
// target within a soft clamp cone, each limb stretches a little, bends and
// aims at its goal, swings toward its hint, and its end bone takes the goal
// rotation with the limb's roll corrected.
//
// The limb solvers take skeleton node indexes; SetEndBoneRotation and
// FixLimbRoll take goal and human bone indexes. Nothing allocates.
#pragma once

#include <cstdint>

#include "Runtime/Animation/Evaluation/AvatarRecords.h"

namespace motari
{
namespace animation
{
// local and global are the human skeleton's local pose and its global form;
// scratch is a third pose of the same skeleton. The result is local; global
// is left partly up to date. Weights above 1 act as 1; none above 0 changes
// nothing.
void SolveHumanIK(const HumanRig& rig, const HumanPose& pose, SkeletonPose& local, SkeletonPose& global,
                  SkeletonPose& scratch);
// The look-at target pulled into the clamp cone around the head's current
// look direction: turns within (1 - clampWeight) * 180 degrees pass, larger
// ones are reduced, a target straight behind comes straight ahead.
math::float4 ClampLookAtTarget(const HumanRig& rig, const SkeletonPose& global, const math::float4& target,
                               float clampWeight);
// The partial rotation (its vector part scaled by weight) that turns bone so
// that the look axis of frame, from origin, points at target.
math::float4 LookAtBoneRotation(const math::xform& bone, const math::float4& origin, const math::float4& frame,
                                const math::float4& axis, const math::float4& target, float weight);
// Lengthens mid and end by at most 1 + stretch as the target distance grows
// from 1 - stretch to 1 + stretch times the limb's length.
void StretchLimb(const Skeleton& skeleton, int32_t top, int32_t mid, int32_t end, const math::float4& target,
                 float stretch, SkeletonPose& local, SkeletonPose& global);
void SolveTwoBoneLimb(const Skeleton& skeleton, int32_t top, int32_t mid, int32_t end, const math::float4& goal,
                      SkeletonPose& local, SkeletonPose& global, float weight);
void SolveLimbHint(const Skeleton& skeleton, int32_t top, int32_t mid, int32_t end, const math::float4& hint,
                   SkeletonPose& local, SkeletonPose& global, float weight, float threshold);
// The goal's end bone takes the global rotation (its parent's global must be
// current), then the limb's roll is fixed.
void SetEndBoneRotation(const HumanRig& rig, const math::float4& rotation, int32_t goal, SkeletonPose& local,
                        SkeletonPose& global, SkeletonPose& scratch);
// Moves the mid bone's twist into the top bone when it exceeds 0.05 degrees.
void FixLimbRoll(const HumanRig& rig, SkeletonPose& local, SkeletonPose& scratch, int32_t topBone, int32_t midBone);
}  // namespace animation
}  // namespace motari
