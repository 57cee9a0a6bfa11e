// The human pose: the fixed tables of the humanoid vocabulary (human bones,
// body and finger muscles, translation degrees of freedom, goals), the
// conversion between a bone's muscle values and its local rotation through
// its muscle frame (BoneAxes), and the operations on whole HumanPose
// records: reset, copies (whole, muscles only, masked), the HumanPoseMask,
// pose arithmetic for blending and additive layers, mirroring, folding the
// muscles of absent optional bones, posing a human skeleton from muscles,
// the centre of mass and the hint position of a limb goal.
//
// Quaternions are (x, y, z, w); a * b applies b first. Nothing allocates;
// the rig, its skeleton and the poses belong to the caller.
#pragma once

#include <cstdint>

#include "Runtime/Animation/Clips/MuscleClip.h"
#include "Runtime/Animation/Controller/ControllerConstant.h"
#include "Runtime/Animation/Evaluation/AvatarRecords.h"

namespace motari
{
namespace animation
{
// Human bones in table order.
enum HumanBone : int32_t
{
    kHips = 0,
    kLeftUpperLeg,
    kRightUpperLeg,
    kLeftLowerLeg,
    kRightLowerLeg,
    kLeftFoot,
    kRightFoot,
    kSpine,
    kChest,
    kNeck,
    kHead,
    kLeftShoulder,
    kRightShoulder,
    kLeftUpperArm,
    kRightUpperArm,
    kLeftLowerArm,
    kRightLowerArm,
    kLeftHand,
    kRightHand,
    kLeftToes,
    kRightToes,
    kLeftEye,
    kRightEye,
    kJaw,
};

enum HumanGoalIndex : int32_t
{
    kLeftFootGoal = 0,
    kRightFootGoal,
    kLeftHandGoal,
    kRightHandGoal,
};

// Bits of a HumanPoseMask.
enum : int32_t
{
    kMaskRootBit = 0,
    kMaskFirstMuscleBit = 1,      // body muscle i is bit i + 1
    kMaskFirstGoalBit = 53,       // goals 0 .. 3
    kMaskLeftHandBit = 57,        // the left hand's finger muscles
    kMaskRightHandBit = 58,       // the right hand's
    kMaskFirstTDoFBit = 59,       // translation DoF 0 .. 6
    kFingerCount = 5,
    kPhalanxCount = 3,
    kFingerMuscleCount = 4,
};

// ---- Tables ----

const char* GetFingerName(int32_t i);
const char* GetPhalanxName(int32_t i);
const char* GetFingerMuscleName(int32_t i);
const char* GetHumanBoneName(int32_t i);
const char* GetBodyMuscleName(int32_t i);
// The body muscle of a bone's lane (0 x, 1 y, 2 z), -1 without one.
int32_t GetBoneMuscle(int32_t bone, int32_t lane);
// DoF 0 .. 6 -> human bones 7, 8, 9, 1, 2, 11, 12; -1 for any other index.
int32_t GetTranslationDoFBone(int32_t i);
// The human bone each translation DoF moves relative to; -1 outside 0 .. 6.
int32_t GetTranslationDoFParentBone(int32_t i);
// The limb chain of a goal: 0 top, 1 mid, 2 end (the caller keeps both in
// range).
int32_t GetGoalChainBone(int32_t goal, int32_t link);
math::float4 GetGoalAxisOffset(uint32_t goal);

HumanPoseMask FullHumanPoseMask();
bool MaskHasBit(const HumanPoseMask& mask, int32_t bit);
void MaskSetBit(HumanPoseMask& mask, int32_t bit, bool on);
bool MaskHasLeftFootGoal(const HumanPoseMask& mask);
bool MaskHasRightFootGoal(const HumanPoseMask& mask);

// Null when the kernels can pose the rig without indexing past its
// skeleton: every mapped human bone and finger bone a node of it, every
// bone but the optional ones mapped, a rest pose (when given) as long as the
// skeleton. Else what is wrong.
const char* CheckHumanRig(const HumanRig& rig);

// ---- Muscles and bone rotations ----

// The local rotation of the node from its three muscles (x, y, z lanes);
// translation and scale untouched.
void MusclesToBoneRotation(const Skeleton& skeleton, SkeletonPose& local, const math::float4& muscles, int32_t node);
// The muscles of the node's local rotation.
math::float4 BoneRotationToMuscles(const Skeleton& skeleton, const SkeletonPose& local, int32_t node);
// Turns rotation by the shortest arc that brings its muscle frame's X axis
// back onto reference's; nothing for a node without a muscle frame.
void KeepBoneAxis(const Skeleton& skeleton, const math::float4& reference, math::float4& rotation, int32_t node);

// ---- Records ----

void ResetHandPose(HandPose& pose);
void CopyHandPoseMuscles(const HandPose& src, HandPose& dst);
void ResetHumanPose(HumanPose& pose);
// Transforms identity, muscles and DoFs 0; look-at, goal weights, hints and
// the hands' further values stay.
void ResetHumanPoseValues(HumanPose& pose);
// Transforms t 0, q (0, 0, 0, 0), s 1; muscles and DoFs 0.
void ClearHumanPoseForAccumulation(HumanPose& pose);
// Root and goal transforms unless musclesOnly; always the body and finger
// muscles and the DoFs. Look-at values, goal weights and hints never.
void CopyHumanPose(HumanPose& dst, const HumanPose& src, bool musclesOnly);
// Each part copied when its bit is set and reset when clear.
void CopyHumanPoseMasked(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask);
// Each part whose bit is clear reset.
void ApplyHumanPoseMask(HumanPose& pose, const HumanPoseMask& mask);

// ---- Arithmetic (root and goal transforms, muscles, finger muscles, DoFs) ----

void AddHumanPose(HumanPose& out, const HumanPose& a, const HumanPose& b);
void SubtractHumanPose(HumanPose& out, const HumanPose& a, const HumanPose& b);
void WeightHumanPose(HumanPose& out, const HumanPose& in, float weight);
void AccumulateHumanPose(HumanPose& acc, const HumanPose& in, float weight);
// Fills the missing weight (1 - weightSum, within [0, 1]) with the identity
// rotation and normalises the root and goal rotations; a rotation that
// accumulated nothing becomes the identity.
void FinishHumanPoseAccumulation(HumanPose& acc, float weightSum);
void BlendHumanPoseMasked(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask, float weight);
void AddHumanPoseMasked(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask, float weight);
// Left and right exchanged across the X axis; look-at values stay.
void MirrorHumanPose(HumanPose& pose);

// ---- Human to skeleton ----

// The muscles of absent Neck, Chest and shoulders moved onto their
// neighbours.
void FoldAbsentBoneMuscles(const HumanRig& rig, HumanPose& pose);
// The local rotations of human bones 1 .. 23 that are present, then the
// fingers of each hand the rig has.
void BodyMusclesToSkeleton(const HumanRig& rig, const HumanPose& pose, SkeletonPose& local);
void HandMusclesToSkeleton(const int32_t* fingerBones, const Skeleton& skeleton, const HandPose& hand,
                           SkeletonPose& local);
// The mass-weighted segment centre of the present bones, with the body's
// orientation and unit scale.
math::xform BodyCentreOfMass(const HumanRig& rig, const SkeletonPose& global);
math::float4 BodyOrientation(const HumanRig& rig, const SkeletonPose& global);
// The hint point of a goal's mid joint: the elbow, or the knee moved a
// quarter of the human scale along the foot frame's -Y.
math::float4 GoalHintPosition(const HumanRig& rig, const SkeletonPose& global, uint32_t goal);
}  // namespace animation
}  // namespace motari
