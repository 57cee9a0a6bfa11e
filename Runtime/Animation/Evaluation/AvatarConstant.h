// The avatar constant every animator evaluates against, the per-animator
// avatar records around it, the avatar steps that run after the playable
// tree has produced its output (pivot, root-motion integration), and the
// conversions between skeleton poses and value arrays. The records are laid
// out in AvatarRecords.h.
//
// Records are created and destroyed on the main thread; the steps run in the
// animator's evaluation job on its own records and allocate nothing.
#pragma once

#include <cstdint>

#include "Runtime/Animation/Clips/MotariAllocator.h"
#include "Runtime/Animation/Evaluation/AvatarRecords.h"

namespace motari
{
namespace animation
{
struct ValueArrayConstant;

// ---- Avatar constant ----

// The record referencing the given parts (each may be null), with its index
// arrays: with a human, per human skeleton node its avatar node and per
// avatar node its human node (or -1); without a human but with a root-motion
// bone, per root-motion skeleton node its avatar node. Parts that do not fit
// (a skeleton whose parents do not come first, a rest pose shorter than its
// skeleton, a root-motion bone outside the avatar skeleton, a human or
// root-motion skeleton node the avatar skeleton lacks) are refused with a
// warning, and the default constant is made instead. Null only when the
// allocator refused.
AvatarConstant* CreateAvatarConstant(const Skeleton* skeleton, const SkeletonPose* skeletonPose,
                                     const SkeletonPose* defaultPose, const HumanRig* human,
                                     const Skeleton* rootMotionSkeleton, int32_t rootMotionBoneIndex,
                                     const math::xform& rootMotionBoneX, memory::Allocator& allocator);
// What an animator without an avatar uses: no skeleton, no human, no
// root-motion bone, the identity root-motion transform, no name hashes.
AvatarConstant* CreateDefaultAvatarConstant(memory::Allocator& allocator);
// Frees the index arrays and the record (the parts belong to their asset);
// null is ignored.
void DestroyAvatarConstant(AvatarConstant* constant, memory::Allocator& allocator);

// The stored field names the first two fields had before, registered by the
// animator's class start-up.
void RegisterAvatarConstantNameConversions();

// ---- Per-animator records (null is ignored by every destroy) ----

AnimatorFrameInput* CreateFrameInput(memory::Allocator& allocator);
void DestroyFrameInput(AnimatorFrameInput* input, memory::Allocator& allocator);

AvatarStateMemory* CreateAvatarStateMemory(memory::Allocator& allocator);
void DestroyAvatarStateMemory(AvatarStateMemory* memory, memory::Allocator& allocator);

// The three human skeleton poses when the avatar has a skeleton and a human
// with one.
AvatarResult* CreateAvatarResult(const AvatarConstant& constant, memory::Allocator& allocator);
void DestroyAvatarResult(AvatarResult* result, memory::Allocator& allocator);

// The skeleton pose and matrix pose when the avatar skeleton has nodes (with
// humanOnly: only the pose, and only with a human); the two human poses with
// a human. Values come with BindWorkAreaValues.
AvatarWorkArea* CreateAvatarWorkArea(const AvatarConstant& constant, bool humanOnly, memory::Allocator& allocator);
// Also frees values that are still bound.
void DestroyAvatarWorkArea(AvatarWorkArea* workArea, memory::Allocator& allocator);

// The values and their mask for the constant, and with withMotion the
// root-motion output at rest. False (nothing bound) when the allocator
// refused.
bool BindWorkAreaValues(AvatarWorkArea& workArea, bool withMotion, const ValueArrayConstant& constant,
                        memory::Allocator& allocator);
void UnbindWorkAreaValues(AvatarWorkArea& workArea, memory::Allocator& allocator);

// ---- Evaluation steps ----

// The pivot between the feet and the avatar root of this evaluation, for an
// avatar whose human has a skeleton (nothing otherwise). Reads and corrects
// the work area's root motion, reads the foot goals of its second human
// pose.
void UpdatePivot(const AvatarConstant& constant, const AnimatorFrameInput& input, AvatarStateMemory& memory,
                 AvatarWorkArea& workArea, AvatarResult& result);
// m_AvatarX := m_AvatarX o X, X the work area's root-motion delta (its
// translation in human units for a human avatar); the scale stays.
void IntegrateRootMotion(const AvatarConstant& constant, AvatarStateMemory& memory, const AvatarWorkArea& workArea);

// ---- Skeleton poses and values ----
// map holds one entry per avatar skeleton node. Indexes outside the value
// arrays are skipped.

// Every node of the avatar skeleton pose into the values it has.
void SkeletonPoseToValues(const AvatarConstant& constant, const SkeletonPose& pose, const SkeletonTQSMap* map,
                          ValueArray& values);
// The chain from stop down to index, parents first.
void SkeletonPoseToValues(const AvatarConstant& constant, const SkeletonPose& pose, const SkeletonTQSMap* map,
                          ValueArray& values, int32_t index, int32_t stop);
// Nodes from start on, each from its values or else from the avatar's rest
// pose; with a mask, only nodes whose mask entry is -1.
void ValuesToSkeletonPose(const AvatarConstant& constant, const ValueArray& values, const SkeletonTQSMap* map,
                          SkeletonPose& pose, uint32_t start, const int32_t* mask);
// The chain from stop down to index, parents first.
void ValuesToSkeletonPose(const AvatarConstant& constant, const ValueArray& values, const SkeletonTQSMap* map,
                          SkeletonPose& pose, int32_t index, int32_t stop);
}  // namespace animation
}  // namespace motari
