// The record layouts every animator evaluates against: skeletons, skeleton
// poses (local or global xforms, or affine matrices), the humanoid rig, the
// avatar constant, and the per-animator avatar records (frame input, state
// memory, work area, result). Operations on them are in
// SkeletonPoseKernels.h and AvatarConstant.h.
//
// Blob records (Skeleton, SkeletonPose, SkeletonMatrixPose, HumanRig,
// AvatarConstant) link by OffsetPtr: a block holding a record and what it
// references moves by plain byte copy. Every float vector is four lanes,
// 16-byte aligned; positions, scales and axes use x, y, z and carry a fourth
// lane that the kernels copy along without interpreting.
#pragma once

#include <cstdint>

#include "Runtime/Animation/Clips/MuscleClip.h"

namespace motari
{
namespace math
{
// Four columns: the rotation-and-scale axes X, Y, Z, then the translation.
// Used as an affine 3x4 transform; the fourth lanes take no part in the
// arithmetic.
struct alignas(16) float4x4
{
    float4 m0;
    float4 m1;
    float4 m2;
    float4 m3;
};
static_assert(sizeof(float4x4) == 64, "a matrix is four float4 columns");
}  // namespace math

namespace animation
{
static_assert(sizeof(math::xform) == 48, "an xform is three float4 lanes");

// t (0, 0, 0, 0), q (0, 0, 0, 1), s (1, 1, 1, 1).
inline math::xform IdentityXform()
{
    math::xform x;
    x.s.w = 1.0f;
    return x;
}

// ---- Skeleton ----

struct SkeletonNode
{
    int32_t parentIndex = -1;  // -1 for the root
    int32_t axesIndex = -1;    // into Skeleton::axes; -1 without a muscle frame
};

// The muscle frame of one bone (see the human pose operations).
struct BoneAxes
{
    math::float4 preQ;   // the frame in the parent's space at rest
    math::float4 postQ;  // the frame relative to the bone
    math::float4 sgn;    // per-lane sign of the half-angle tangents
    math::float4 minLimit;
    math::float4 maxLimit;
    float length = 0.0f;
    uint32_t type = 0;  // 0 tangent, 1 twist then swing, 2 swing then twist, 3 Euler
};

// Node 0 is the root; every node's parent has a smaller index, so one
// forward pass meets parents before children.
struct Skeleton
{
    Skeleton() = default;
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    uint32_t nodeCount = 0;
    OffsetPtr<SkeletonNode> nodes;
    OffsetPtr<uint32_t> ids;  // path hashes, one per node
    uint32_t axesCount = 0;
    OffsetPtr<BoneAxes> axes;
};

// One xform per node, local (relative to the parent) or global (relative to
// the skeleton's space); the caller knows which. xforms is null when count
// is 0.
struct SkeletonPose
{
    SkeletonPose() = default;
    SkeletonPose(const SkeletonPose&) = delete;
    SkeletonPose& operator=(const SkeletonPose&) = delete;

    uint32_t count = 0;
    OffsetPtr<math::xform> xforms;
};

struct SkeletonMatrixPose
{
    SkeletonMatrixPose() = default;
    SkeletonMatrixPose(const SkeletonMatrixPose&) = delete;
    SkeletonMatrixPose& operator=(const SkeletonMatrixPose&) = delete;

    uint32_t count = 0;
    OffsetPtr<math::float4x4> matrices;
};

// ---- Human ----

enum : int32_t
{
    kFingerBoneSlots = 15,  // Thumb .. Little, each Proximal, Intermediate, Distal
};

// The human part of an avatar, as far as the evaluation reads it.
struct HumanRig
{
    HumanRig() = default;
    HumanRig(const HumanRig&) = delete;
    HumanRig& operator=(const HumanRig&) = delete;

    OffsetPtr<Skeleton> skeleton;         // node 0 carries the body root
    OffsetPtr<SkeletonPose> defaultPose;  // local rest pose of skeleton
    OffsetPtr<int32_t> leftHand;          // kFingerBoneSlots nodes, -1 when absent
    OffsetPtr<int32_t> rightHand;
    int32_t boneIndex[kHumanBoneCount] = {};  // human skeleton node per human bone, -1 when absent
    float boneMass[kHumanBoneCount] = {};
    float scale = 1.0f;  // root, goal and translation positions of a HumanPose are in its units
    float armTwist = 0.5f;
    float foreArmTwist = 0.5f;
    float upperLegTwist = 0.5f;
    float legTwist = 0.5f;
    float armStretch = 0.05f;
    float legStretch = 0.05f;
    // Half the distance between the feet, in units of scale: foot goals are
    // shifted sideways by it when the feet are planted.
    float feetSpacing = 0.0f;
    bool hasLeftHand = false;
    bool hasRightHand = false;
    bool hasTranslationDoF = false;
};

// ---- Avatar constant ----

// 16-byte aligned; made by CreateAvatarConstant. The skeletons, poses and
// human it references belong to their asset; the three index arrays belong
// to the constant.
struct alignas(16) AvatarConstant
{
    AvatarConstant() = default;
    AvatarConstant(const AvatarConstant&) = delete;
    AvatarConstant& operator=(const AvatarConstant&) = delete;

    OffsetPtr<Skeleton> m_AvatarSkeleton;          // every animated transform
    OffsetPtr<SkeletonPose> m_AvatarSkeletonPose;  // its local rest pose
    OffsetPtr<SkeletonPose> m_DefaultPose;
    BlobArray<uint32_t> m_SkeletonNameIDArray;  // per avatar node, the hash of its own name
    OffsetPtr<HumanRig> m_Human;                // null for generic avatars
    // Per human skeleton node, the avatar skeleton node of the same ID.
    BlobArray<int32_t> m_HumanSkeletonIndexArray;
    // Per avatar skeleton node, its human skeleton node or -1.
    BlobArray<int32_t> m_HumanSkeletonReverseIndexArray;
    int32_t m_RootMotionBoneIndex = -1;
    math::xform m_RootMotionBoneX;
    OffsetPtr<Skeleton> m_RootMotionSkeleton;  // the chain from the avatar root to the root-motion bone
    OffsetPtr<SkeletonPose> m_RootMotionSkeletonPose;
    // Per root-motion skeleton node, its avatar skeleton node.
    BlobArray<int32_t> m_RootMotionSkeletonIndexArray;

    bool HasSkeleton() const { return !m_AvatarSkeleton.IsNull() && m_AvatarSkeleton->nodeCount > 0; }
    // A human whose skeleton has nodes.
    bool IsHuman() const
    {
        return !m_Human.IsNull() && !m_Human->skeleton.IsNull() && m_Human->skeleton->nodeCount > 0;
    }
};

// Per skeleton node, the value indexes (into the typed arrays of a
// ValueArray) of its position, rotation and scale; -1 when not animated.
struct SkeletonTQSMap
{
    int32_t m_TIndex = -1;
    int32_t m_QIndex = -1;
    int32_t m_SIndex = -1;
};

// ---- Per-animator records ----

struct AnimatorFrameInput
{
    float m_DeltaTime = 0.0f;
    int32_t m_TargetIndex = -1;  // the match target
    float m_TargetTime = 1.0f;   // its normalized time
    float m_PivotCorrectionFactor = 1.0f;
    bool m_StabilizeFeet = false;
    bool m_NoSecondPose = false;
    bool m_LinearVelocityBlending = false;
    bool m_FootIKRequested = false;  // written by every evaluation from the tree's output
};

struct alignas(16) AvatarStateMemory
{
    math::xform m_AvatarX = IdentityXform();
    math::xform m_LeftFootX = IdentityXform();
    math::xform m_RightFootX = IdentityXform();
    math::float4 m_Pivot;
    float m_PivotWeight = 0.5f;
    bool m_FirstEval = true;
    bool m_SkeletonPoseOutputReady = false;
};

struct RootMotionOutput;
struct ValueArray;
struct ValueArrayMask;

// Scratch of one animator's evaluation. Values, mask and root-motion output
// come with BindWorkAreaValues; the rest with CreateAvatarWorkArea.
struct AvatarWorkArea
{
    ValueArray* m_Values = nullptr;
    ValueArrayMask* m_ValueMask = nullptr;
    SkeletonPose* m_SkeletonPose = nullptr;              // of the avatar skeleton
    SkeletonMatrixPose* m_SkeletonMatrixPose = nullptr;  // of the avatar skeleton
    RootMotionOutput* m_RootMotionOutput = nullptr;
    HumanPose* m_HumanPose = nullptr;        // present with a human
    HumanPose* m_HumanPoseSecond = nullptr;  // present with a human
};

struct alignas(16) AvatarResult
{
    // Three poses of the human skeleton (null without one): the retargeted
    // pose, the copy written back to the avatar skeleton, and the pose the
    // limb twist is spread into.
    SkeletonPose* m_HumanSkeletonPose0 = nullptr;
    SkeletonPose* m_HumanSkeletonPose1 = nullptr;
    SkeletonPose* m_HumanSkeletonPose2 = nullptr;
    math::xform m_AvatarX = IdentityXform();  // the avatar root after this evaluation
    bool m_GoalPositions = false;             // goal hint positions wanted
    bool m_IKPass = false;                    // IK solve and skeleton write-back
    bool m_SkeletonWriteBack = false;
    // The four goal transforms of the second human pose after the IK step
    // (left foot, right foot, left hand, right hand).
    math::xform m_GoalX[kGoalCount] = {IdentityXform(), IdentityXform(), IdentityXform(), IdentityXform()};
};
}  // namespace animation
}  // namespace motari
