// Retargeting a character-independent HumanPose onto one avatar's human
// skeleton: the root and goals placed in the avatar's space, every human
// bone posed from its muscles, the hips re-expressed against the body's
// centre of mass (which the root node carries), the translation degrees of
// freedom; and, after IK, the spreading of the limbs' twist onto the next
// bone down by the rig's twist shares.
#pragma once

#include <cstdint>

#include "Runtime/Animation/Evaluation/AvatarRecords.h"

namespace motari
{
namespace animation
{
// Fills out (the pose placed in avatar space; its look-at values, goal
// weights and hints stay), local (the human skeleton's local pose) and
// global (its global pose, as a by-product). With second, the hips are
// placed from pose's muscles and every other bone follows second's; its
// goal transforms are used. The rig's skeleton must have nodes.
void HumanPoseToSkeletonPose(const HumanRig& rig, const HumanPose& pose, const HumanPose* second,
                             const math::xform& avatarX, HumanPose& out, SkeletonPose& local, SkeletonPose& global);
// Moves the translation-DoF bones of local, each in the muscle frame of the
// bone it moves relative to; global is scratch. DoFs with an absent bone are
// skipped.
void ApplyTranslationDoF(const HumanRig& rig, const HumanPose& pose, SkeletonPose& local, SkeletonPose& global);
// ScaleBoneTwist for the eight limb bones, lower before upper, left before
// right; global is scratch.
void DistributeLimbTwist(const HumanRig& rig, SkeletonPose& local, SkeletonPose& global);
// Keeps share of the bone's twist on it and moves the rest into child (human
// bone indexes), whose orientation stays.
void ScaleBoneTwist(const HumanRig& rig, SkeletonPose& local, SkeletonPose& global, int32_t bone, int32_t child,
                    float share);
}  // namespace animation
}  // namespace motari
