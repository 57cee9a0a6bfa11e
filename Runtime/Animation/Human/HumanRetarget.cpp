/*
 * Turns muscle values and a placed root into the local pose of one skeleton, and later reworks
 * limb twist in that pose. The main pass writes the root and goals into out, poses the bones
 * through PoseBones and builds a global pose to find the centre of mass, against which the hips
 * are then stored. Translation offsets come after that and the root node is written last. Twist
 * spreading is a separate call on the finished local pose. The functions share global as working
 * storage, so it may no longer match local when they return.
 */
#include "Runtime/Animation/Human/HumanRetarget.h"

#include "Runtime/Animation/Evaluation/SkeletonPoseKernels.h"
#include "Runtime/Animation/Human/HumanMath.h"
#include "Runtime/Animation/Human/HumanPose.h"

namespace motari
{
namespace animation
{
using namespace humanmath;

namespace
{
float3 ScaleAllLanes(const float3& v, float s)
{
    return float3{v.x * s, v.y * s, v.z * s, v.w * s};
}

// Borrowed pointer into the skeleton's axes table, or null when the node's index is negative or
// not below axesCount. The node itself is not checked, so callers rule out absent bones first.
const BoneAxes* RetargetAxes(const Skeleton& skeleton, int32_t node)
{
    const int32_t axes = skeleton.nodes.Get()[node].axesIndex;
    if (axes < 0 || static_cast<uint32_t>(axes) >= skeleton.axesCount)
        return nullptr;
    return skeleton.axes.Get() + axes;
}

// The bone's muscle frame in global space: its rotation followed by postQ. A node without axes
// falls back to its plain rotation.
float4 BoneFrame(const Skeleton& skeleton, const xform& global, int32_t node)
{
    const BoneAxes* axes = RetargetAxes(skeleton, node);
    return NormalizeQuat(axes == nullptr ? global.q : QuatMul(global.q, axes->postQ));
}

void PoseBones(const HumanRig& rig, HumanPose& out, SkeletonPose& local)
{
    // Folding works on out, not on the caller's pose, and has to precede the step that reads the
    // muscles.
    FoldAbsentBoneMuscles(rig, out);
    BodyMusclesToSkeleton(rig, out, local);
}
}  // namespace

void HumanPoseToSkeletonPose(const HumanRig& rig, const HumanPose& pose, const HumanPose* second,
                             const xform& avatarX, HumanPose& out, SkeletonPose& local, SkeletonPose& global)
{
    const Skeleton& skeleton = *rig.skeleton.Get();
    CopyHumanPose(out, pose, false);

    xform root = out.m_RootX;
    root.t = ScaleAllLanes(root.t, rig.scale);
    out.m_RootX = ComposeFull(avatarX, root);

    for (int32_t g = 0; g < kGoalCount; ++g)
    {
        xform goal = (second != nullptr ? second : &pose)->m_GoalArray[g].m_X;
        goal.t = ScaleAllLanes(goal.t, rig.scale);
        goal = ComposeFull(avatarX, goal);
        if (g < kLeftHandGoal)
        {
            const int32_t foot = rig.boneIndex[g == kLeftFootGoal ? kLeftFoot : kRightFoot];
            const BoneAxes* axes = foot >= 0 ? RetargetAxes(skeleton, foot) : nullptr;
            const float length = axes != nullptr ? axes->length : 0.0f;
            // Steps from the foot goal back along its own X by the foot's length. That length is
            // not multiplied by rig.scale: at scale 2 a length of 0.12 still gives -0.12 for a
            // goal at the origin.
            goal.t = Add3(goal.t, QuatRotate(goal.q, Mul3(goal.s, Vec3(-length, 0.0f, 0.0f))));
        }
        out.m_GoalArray[g].m_X = goal;
    }

    // Without a default pose, local keeps what the caller left in it wherever the muscles write
    // nothing.
    if (!rig.defaultPose.IsNull())
        CopySkeletonPose(*rig.defaultPose.Get(), local);
    PoseBones(rig, out, local);
    GlobalFromLocalPose(skeleton, local, global);

    const xform centre = BodyCentreOfMass(rig, global);
    const int32_t hips = rig.boneIndex[kHips];
    if (hips >= 0)
    {
        const xform& h = global.xforms.Get()[hips];
        xform& l = local.xforms.Get()[hips];
        // Removing the centre's rotation and translation also cancels whatever root transform
        // local held so far. With the hips directly under node 0, writing m_RootX there puts the
        // centre of mass at m_RootX.
        const float4 inverse = Conjugate(centre.q);
        l.t = QuatRotate(inverse, Sub3(h.t, centre.t));
        l.q = QuatMul(inverse, h.q);
        l.s = h.s;
    }

    if (second != nullptr)
    {
        // The first pose had to be applied in full before this, because the centre of mass, and so
        // the hips, depends on its muscles.
        CopyHumanPose(out, *second, true);
        PoseBones(rig, out, local);
    }
    if (rig.hasTranslationDoF)
        ApplyTranslationDoF(rig, out, local, global);
    local.xforms.Get()[0] = out.m_RootX;
}

void ApplyTranslationDoF(const HumanRig& rig, const HumanPose& pose, SkeletonPose& local, SkeletonPose& global)
{
    const Skeleton& skeleton = *rig.skeleton.Get();
    xform* l = local.xforms.Get();
    xform* g = global.xforms.Get();
    for (int32_t i = 0; i < kTDoFCount; ++i)
    {
        const int32_t n = rig.boneIndex[GetTranslationDoFBone(i)];
        const int32_t p = rig.boneIndex[GetTranslationDoFParentBone(i)];
        if (n < 0 || p < 0)
            continue;
        const int32_t parentOfP = skeleton.nodes.Get()[p].parentIndex;
        // Treats p as if it hung from the origin. Whatever lies above p cancels when n is turned
        // back into a local transform, so the rest of the global pose need not be current.
        if (parentOfP >= 0)
            g[parentOfP] = IdentityXform();
        g[p] = l[p];
        GlobalFromLocalChain(skeleton, local, global, n, p);
        const float4 frame = BoneFrame(skeleton, g[p], p);
        const float3 offset = Mul3(g[p].s, Scale3(pose.m_TDoFArray[i], rig.scale));
        g[n].t = Add3(g[n].t, QuatRotate(frame, offset));
        LocalFromGlobalChain(skeleton, global, local, n, n);
    }
}

void ScaleBoneTwist(const HumanRig& rig, SkeletonPose& local, SkeletonPose& global, int32_t bone, int32_t child,
                    float share)
{
    const Skeleton& skeleton = *rig.skeleton.Get();
    const int32_t f = rig.boneIndex[bone];
    const int32_t e = rig.boneIndex[child];
    if (f < 0 || e < 0)
        return;
    xform* l = local.xforms.Get();
    xform* g = global.xforms.Get();
    const int32_t parent = skeleton.nodes.Get()[f].parentIndex;
    // Only rotations relative to f matter here, so the parent's real orientation can be replaced
    // by the identity.
    if (parent >= 0)
        g[parent].q = IdentityQuaternion();
    GlobalRotationFromLocalChain(skeleton, local, global, e, f);
    const float4 childRotation = g[e].q;
    const float4 before = l[f].q;

    float4 muscles = BoneRotationToMuscles(skeleton, local, f);
    muscles.x *= share;
    MusclesToBoneRotation(skeleton, local, muscles, f);
    // Rebuilding the rotation from changed muscles could swing the bone, so its axis is held to
    // the direction it had before.
    KeepBoneAxis(skeleton, before, l[f].q, f);

    GlobalRotationFromLocalChain(skeleton, local, global, e, f);
    // Restoring the child's saved rotation makes its local rotation absorb the twist taken off: a
    // twist of 0.4 at share 0.5 leaves 0.2 on the bone.
    g[e].q = childRotation;
    LocalRotationFromGlobalChain(skeleton, global, local, e, e);
}

void DistributeLimbTwist(const HumanRig& rig, SkeletonPose& local, SkeletonPose& global)
{
    // Lower bones go first so that twist handed down by the upper bone stays in the lower one. In
    // the reverse order the lower bone's share would apply to that twist too and pass part of it
    // on to the hand or foot.
    ScaleBoneTwist(rig, local, global, kLeftLowerArm, kLeftHand, rig.foreArmTwist);
    ScaleBoneTwist(rig, local, global, kLeftUpperArm, kLeftLowerArm, rig.armTwist);
    ScaleBoneTwist(rig, local, global, kRightLowerArm, kRightHand, rig.foreArmTwist);
    ScaleBoneTwist(rig, local, global, kRightUpperArm, kRightLowerArm, rig.armTwist);
    ScaleBoneTwist(rig, local, global, kLeftLowerLeg, kLeftFoot, rig.legTwist);
    ScaleBoneTwist(rig, local, global, kLeftUpperLeg, kLeftLowerLeg, rig.upperLegTwist);
    ScaleBoneTwist(rig, local, global, kRightLowerLeg, kRightFoot, rig.legTwist);
    ScaleBoneTwist(rig, local, global, kRightUpperLeg, kRightLowerLeg, rig.upperLegTwist);
}
}  // namespace animation
}  // namespace motari
