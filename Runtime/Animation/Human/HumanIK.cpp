/*
 * Bends an evaluated skeleton pose toward the look-at target, goals and hints of a HumanPose.
 * SolveHumanIK turns spine, head and eyes first, then places and swivels the limbs, and sets the
 * rotations of hands and feet last, because each stage moves the bones of the next. local holds
 * the result. global is a working copy that the solvers read, and since most steps update just one
 * bone in it, the chain below has to be rebuilt from local before it is read again. scratch is
 * overwritten when limb roll is fixed.
 */
#include "Runtime/Animation/Human/HumanIK.h"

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
constexpr float kHalfPi = 1.5707964f;
constexpr float kRadiansToDegrees = 57.29578f;
// A share of the limb's length: a middle joint closer than this to the line from top to end is too
// straight for a hint to steer.
constexpr float kHintThreshold = 0.05f;
constexpr float kRollThresholdDegrees = 0.05f;

// Returns null for a bone without axes or with an index past the table, and the callers then work
// without them. node itself is not checked, so it must be a valid index. The pointer belongs to
// the skeleton.
const BoneAxes* IKAxes(const Skeleton& skeleton, int32_t node)
{
    const int32_t axes = skeleton.nodes.Get()[node].axesIndex;
    if (axes < 0 || static_cast<uint32_t>(axes) >= skeleton.axesCount)
        return nullptr;
    return skeleton.axes.Get() + axes;
}

// The bone's global rotation followed by postQ. Goal and look directions are given in this frame,
// and multiplying by the conjugate of postQ leads back to the bone.
float4 IKFrame(const Skeleton& skeleton, const SkeletonPose& global, int32_t node)
{
    const float4& q = global.xforms.Get()[node].q;
    const BoneAxes* axes = IKAxes(skeleton, node);
    return NormalizeQuat(axes == nullptr ? q : QuatMul(q, axes->postQ));
}

float4 IKPostQ(const Skeleton& skeleton, int32_t node)
{
    const BoneAxes* axes = IKAxes(skeleton, node);
    return axes == nullptr ? IdentityQuaternion() : axes->postQ;
}

float3 Position(const SkeletonPose& pose, int32_t node)
{
    const float3& t = pose.xforms.Get()[node].t;
    return Vec3(t.x, t.y, t.z);
}

// Keeps weights in the range 0 to 1, so that blends do not overshoot.
float4 Weights01(const float4& w)
{
    return float4{Clamp(w.x, 0.0f, 1.0f), Clamp(w.y, 0.0f, 1.0f), Clamp(w.z, 0.0f, 1.0f), Clamp(w.w, 0.0f, 1.0f)};
}

// The head's position, moved to the midpoint between the eyes when the rig
// has both.
float3 HeadLookOrigin(const HumanRig& rig, const SkeletonPose& global)
{
    const xform& head = global.xforms.Get()[rig.boneIndex[kHead]];
    float3 o = Vec3(head.t.x, head.t.y, head.t.z);
    const int32_t leftEye = rig.boneIndex[kLeftEye];
    const int32_t rightEye = rig.boneIndex[kRightEye];
    if (leftEye >= 0 && rightEye >= 0 && !rig.defaultPose.IsNull())
    {
        const xform* rest = rig.defaultPose->xforms.Get();
        // Uses the eyes' offsets in the default pose, so turning the eyes does not move the
        // origin. They are applied as offsets in the head's own space, scaled and rotated with the
        // head.
        const float3 mid = Scale3(Add3(rest[leftEye].t, rest[rightEye].t), 0.5f);
        o = Add3(o, QuatRotate(head.q, Mul3(head.s, mid)));
    }
    return o;
}

// Holds references only and must not outlive the poses. Its methods are const but still write to
// local and global through them.
struct IKContext
{
    const HumanRig& rig;
    const Skeleton& skeleton;
    SkeletonPose& local;
    SkeletonPose& global;
    // Gives a negative index for a bone the rig does not have, so optional bones need a Has check
    // before the node is used.
    int32_t Node(int32_t bone) const { return rig.boneIndex[bone]; }
    bool Has(int32_t bone) const { return rig.boneIndex[bone] >= 0; }
    xform& G(int32_t node) const { return global.xforms.Get()[node]; }

    float3 LookOrigin() const { return HeadLookOrigin(rig, global); }

    // Turns node toward the target by the look rotation from origin along
    // the head's (or the eye's own) frame.
    void Turn(int32_t node, const float3& origin, int32_t frameNode, const float4& axis, const float3& target,
              float weight) const
    {
        const float4 delta = LookAtBoneRotation(G(node), V4(origin), IKFrame(skeleton, global, frameNode), axis,
                                                V4(target), weight);
        // Updates this node in both poses. Nodes below it keep their old global transforms until
        // the chain is rebuilt.
        G(node).q = NormalizeQuat(QuatMul(delta, G(node).q));
        LocalRotationFromGlobalChain(skeleton, global, local, node, node);
    }
};

}  // namespace

float4 ClampLookAtTarget(const HumanRig& rig, const SkeletonPose& global, const float4& target, float clampWeight)
{
    const Skeleton& skeleton = *rig.skeleton.Get();
    const float3 o = HeadLookOrigin(rig, global);
    const float4 frame = IKFrame(skeleton, global, rig.boneIndex[kHead]);
    const float3 d = Sub3(Vec3(target.x, target.y, target.z), o);
    const float distance = Length3(d);
    // The look direction is minus Y of the head's frame. The vector gets the target's distance, so
    // that FromTo compares two points equally far from the origin.
    const float3 u = QuatRotate(frame, Vec3(0.0f, -distance, 0.0f));
    float4 e = NormalizeQuat(FromTo(u, d));
    // The w of a rotation is the cosine of half its angle, and c is the smallest w let through
    // unchanged. A clampWeight of 0.5 gives Cos(45 degrees) = 0.7071, a limit of 90 degrees off
    // the look direction. At 0 the limit is c = 0 and nothing is clamped.
    const float c = Cos((1.0f - clampWeight) * kHalfPi);
    // A quaternion and its negative are the same turn. The one with positive w makes the
    // comparison measure the shorter way.
    const float4 aligned = e.w < 0.0f ? Scale4(e, -1.0f) : e;
    if (c > aligned.w)
    {
        // k is 0 at the limit, so the result does not jump there, and grows to 1 for a target
        // straight behind, which yields the identity: the look goes ahead. c is above aligned.w,
        // which is not negative, so the division is by a positive number.
        const float k = (c - aligned.w) / c;
        e = float4{aligned.x * (1.0f - k), aligned.y * (1.0f - k), aligned.z * (1.0f - k), c + (1.0f - c) * k};
    }
    return V4(Add3(o, QuatRotate(e, u)));
}

float4 LookAtBoneRotation(const xform& bone, const float4& origin, const float4& frame, const float4& axis,
                          const float4& target, float weight)
{
    const float3 o = Vec3(origin.x, origin.y, origin.z);
    const float3 t = Vec3(target.x, target.y, target.z);
    const float3 b = Vec3(bone.t.x, bone.t.y, bone.t.z);
    const float distance = Length3(Sub3(t, o));
    const float3 a = Vec3(axis.x * distance, axis.y * distance, axis.z * distance);
    // The point the line of sight now reaches at the target's distance, seen from the bone. The
    // axis is subtracted, so the sight runs opposite to it. The turn is about the bone's position,
    // which may differ from the origin of the look.
    const float3 current = Sub3(Sub3(o, QuatRotate(frame, a)), b);
    const float3 wanted = Sub3(t, b);
    const float4 r = NormalizeQuat(FromTo(current, wanted));
    // Weight 0 gives no turn and 1 the whole one. In between, the tangent of the half angle is
    // scaled, so half the weight of a 60 degree turn gives about 32 degrees.
    return NormalizeQuat(float4{r.x * weight, r.y * weight, r.z * weight, r.w});
}

void StretchLimb(const Skeleton&, int32_t top, int32_t mid, int32_t end, const float4& target, float stretch,
                 SkeletonPose& local, SkeletonPose& global)
{
    // Written as a negated comparison so that a NaN leaves the limb alone too, as in the checks
    // below.
    if (!(stretch > 0.0f))
        return;
    const float3 pTop = Position(global, top);
    const float3 pMid = Position(global, mid);
    const float3 pEnd = Position(global, end);
    const float length = Length3(Sub3(pMid, pTop)) + Length3(Sub3(pEnd, pMid));
    if (!(length > 1e-6f))
        return;
    const float d = Length3(Sub3(Vec3(target.x, target.y, target.z), pTop)) / length;
    if (!(d > 1.0f - stretch))
        return;
    // Stretching starts before the limb is fully extended, which avoids a snap. With stretch 0.1
    // it begins at 0.9 of the length. A goal at the full length gives s = 0.5 and k = 1.025, and
    // at 1.1 s reaches 1 and k its largest value, 1.1.
    const float s = Clamp((d - (1.0f - stretch)) / (2.0f * stretch), 0.0f, 1.0f);
    const float k = 1.0f + stretch * s * s;
    xform* l = local.xforms.Get();
    // Changes the local offsets of both bones by the same factor. global is not updated, so the
    // caller has to rebuild the chain from top.
    l[mid].t = float3{l[mid].t.x * k, l[mid].t.y * k, l[mid].t.z * k, l[mid].t.w * k};
    l[end].t = float3{l[end].t.x * k, l[end].t.y * k, l[end].t.z * k, l[end].t.w * k};
}

// Bends the middle joint until the distance from top to end fits the goal, then swings the whole
// limb at it. The global transforms of the three joints must be current on entry. On return the
// result is in local, and global has to be rebuilt from top.
void SolveTwoBoneLimb(const Skeleton& skeleton, int32_t top, int32_t mid, int32_t end, const float4& goal,
                      SkeletonPose& local, SkeletonPose& global, float weight)
{
    xform* l = local.xforms.Get();
    xform* g = global.xforms.Get();
    // Kept because the weight blends between the rotations on entry and the solved ones.
    const float4 entryTop = l[top].q;
    const float4 entryMid = l[mid].q;

    const float4 m = BoneRotationToMuscles(skeleton, local, mid);
    // Drops the y muscle and takes a tenth off z before the bend is measured, so the joint is
    // solved from a cleaned-up pose. The twist in x stays.
    MusclesToBoneRotation(skeleton, local, float4{m.x, 0.0f, 0.9f * m.z, 0.0f}, mid);
    GlobalFromLocalChain(skeleton, local, global, end, mid);

    const float3 goalPosition = Vec3(goal.x, goal.y, goal.z);
    const float3 pTop = Position(global, top);
    const float3 j = Sub3(Position(global, mid), pTop);
    const float3 h = Sub3(Position(global, end), Position(global, mid));
    const float s = Length3(j);
    const float v = Length3(h);
    if (s > 1e-6f && v > 1e-6f)
    {
        const float b = Length3(Sub3(Position(global, end), pTop));
        const float q = Length3(Sub3(goalPosition, pTop));
        // The law of cosines gives the inner angle at the middle joint. With both bones of length
        // 1 and the end at 1.4142 it is 90 degrees, and a goal at distance 1 needs 60, so delta is
        // 30 degrees. A goal at distance 3 gives -3.5, which the clamp turns into -1: a straight
        // limb.
        const float cosNow = Clamp((s * s + v * v - b * b) / (s * v) / 2.0f, -1.0f, 1.0f);
        const float cosGoal = Clamp((s * s + v * v - q * q) / (s * v) / 2.0f, -1.0f, 1.0f);
        const float delta = Acos(cosNow) - Acos(cosGoal);
        const float3 cross = Cross3(j, h);
        const float crossLength = Length3(cross);
        // A straight limb has no plane to bend in, so the joint is left as it is instead of
        // dividing by nearly zero.
        if (crossLength > 1e-12f)
        {
            const float3 n = Scale3(cross, 1.0f / crossLength);
            const float sh = Sin(delta * 0.5f);
            const float4 bend{n.x * sh, n.y * sh, n.z * sh, Cos(delta * 0.5f)};
            g[mid].q = NormalizeQuat(QuatMul(bend, g[mid].q));
            LocalFromGlobalChain(skeleton, global, local, mid, mid);
        }
    }
    // Brings both quaternions to the same sign, so that the linear blend takes the short way.
    const float4 solved = AlignQuat(l[mid].q, entryMid);
    l[mid].q = NormalizeQuat(Add4(entryMid, Scale4(Sub4(solved, entryMid), weight)));
    // The swing below needs the end where the weighted bend puts it, not where the full solution
    // would.
    GlobalFromLocalChain(skeleton, local, global, end, mid);

    const float4 aim = NormalizeQuat(FromTo(Sub3(Position(global, end), pTop), Sub3(goalPosition, pTop)));
    g[top].q = NormalizeQuat(QuatMul(aim, g[top].q));
    LocalFromGlobalChain(skeleton, global, local, top, top);

    const float4 q = l[top].q;
    const float4 back = AlignQuat(entryTop, q);
    const float rest = 1.0f - Clamp(weight, 0.0f, 1.0f);
    // The entry rotation fades out with the fourth power: at weight 0.5 just 0.0625 of it comes
    // back, so the top bone follows the goal early.
    const float share = rest * rest * rest * rest;
    l[top].q = NormalizeQuat(Add4(q, Scale4(Sub4(back, q), share)));
}

// Swivels the limb about the line from top to end so that the middle joint leans toward the hint.
// The end stays in place, as it lies on that line.
void SolveLimbHint(const Skeleton& skeleton, int32_t top, int32_t mid, int32_t end, const float4& hint,
                   SkeletonPose& local, SkeletonPose& global, float weight, float threshold)
{
    const float3 pTop = Position(global, top);
    const float3 pMid = Position(global, mid);
    const float3 a = Sub3(Position(global, end), pTop);
    const float length = Length3(a);
    if (!(length > 0.0f))
        return;
    const float3 u = Scale3(a, 1.0f / length);
    const float3 toMid = Sub3(pMid, pTop);
    const float3 toHint = Sub3(Vec3(hint.x, hint.y, hint.z), pTop);
    // Removing the part along the limb leaves the sideways offsets, and the angle between them is
    // the swivel.
    const float3 midAcross = Sub3(toMid, Scale3(u, Dot3(u, toMid)));
    const float3 hintAcross = Sub3(toHint, Scale3(u, Dot3(u, toHint)));
    const float midOff = Length3(midAcross);
    const float hintOff = Length3(hintAcross);
    if (!(midOff > 0.0f) || !(hintOff > 0.0f))
        return;
    const float e = (Length3(toMid) + Length3(Sub3(Position(global, end), pMid))) * threshold;
    if (!(midOff > e))
        return;
    const float x = 2.0f * e;
    // Fades the hint in between one and two thresholds. For a limb of length 1 and threshold 0.05,
    // a joint 0.075 off the line gets 1 - 0.025 / 0.05 = half the weight.
    const float w = midOff > x ? weight : weight * (1.0f - (x - midOff) / (x - e));
    const float3 c = Scale3(Cross3(midAcross, hintAcross), w);
    // Cross product plus dot product and lengths make the half-angle quaternion directly, without
    // trigonometry. Only the cross part is weighted, so weight 0 gives no turn.
    const float4 r = NormalizeQuat(
        float4{c.x, c.y, c.z, Dot3(midAcross, hintAcross) + std::sqrt(Dot3(midAcross, midAcross) * Dot3(hintAcross, hintAcross))});
    xform* g = global.xforms.Get();
    g[top].q = NormalizeQuat(QuatMul(r, g[top].q));
    LocalFromGlobalChain(skeleton, global, local, top, top);
}

// Moves twist from the middle bone into the top bone while the middle bone keeps its rotation
// relative to the top's parent, so the bones below are not turned. Does nothing when either bone
// has no axes.
void FixLimbRoll(const HumanRig& rig, SkeletonPose& local, SkeletonPose& scratch, int32_t topBone, int32_t midBone)
{
    const Skeleton& skeleton = *rig.skeleton.Get();
    const int32_t a = rig.boneIndex[topBone];
    const int32_t b = rig.boneIndex[midBone];
    const BoneAxes* axesA = IKAxes(skeleton, a);
    const BoneAxes* axesB = IKAxes(skeleton, b);
    if (axesA == nullptr || axesB == nullptr)
        return;
    xform* l = local.xforms.Get();
    xform* s = scratch.xforms.Get();
    const int32_t parent = skeleton.nodes.Get()[a].parentIndex;
    // Rotations in scratch then count from the top bone's parent, which is enough here because
    // only differences within the limb matter.
    if (parent >= 0)
        s[parent].q = IdentityQuaternion();
    GlobalRotationFromLocalChain(skeleton, local, scratch, b, a);
    const float4 midRotation = s[b].q;
    const float4 before = l[a].q;

    // The middle bone's rotation in its axes frame, where x holds the twist.
    const float4 f = NormalizeQuat(QuatMul(QuatMul(Conjugate(axesB->preQ), l[b].q), axesB->postQ));
    const float twist = std::fabs(2.0f * Atan(f.x / GuardedW(f.w))) * kRadiansToDegrees;
    if (twist < kRollThresholdDegrees)
        return;

    // preQ times the conjugate of postQ is the rotation that makes the axes frame neutral. The
    // limb is put there to find out how far the top must turn to give the middle bone its old
    // rotation.
    l[a].q = NormalizeQuat(QuatMul(axesA->preQ, Conjugate(axesA->postQ)));
    l[b].q = NormalizeQuat(QuatMul(axesB->preQ, Conjugate(axesB->postQ)));
    GlobalRotationFromLocalChain(skeleton, local, scratch, b, a);
    const float4 rest = s[b].q;
    l[a].q = NormalizeQuat(QuatMul(QuatMul(midRotation, Conjugate(rest)), l[a].q));
    KeepBoneAxis(skeleton, before, l[a].q, a);

    GlobalRotationFromLocalChain(skeleton, local, scratch, b, a);
    // Restores the rotation saved at the start and solves the local one against the new top, so
    // the top's change is taken out again here.
    s[b].q = midRotation;
    LocalRotationFromGlobalChain(skeleton, scratch, local, b, b);
}

// Reads the parent's rotation from global, so that chain must be current. The roll fix can follow
// the write because it leaves the rotation of the middle bone unchanged.
void SetEndBoneRotation(const HumanRig& rig, const float4& rotation, int32_t goal, SkeletonPose& local,
                        SkeletonPose& global, SkeletonPose& scratch)
{
    const Skeleton& skeleton = *rig.skeleton.Get();
    const int32_t e = rig.boneIndex[GetGoalChainBone(goal, 2)];
    const int32_t p = skeleton.nodes.Get()[e].parentIndex;
    const float4 parentRotation = p >= 0 ? global.xforms.Get()[p].q : IdentityQuaternion();
    local.xforms.Get()[e].q = NormalizeQuat(QuatMul(Conjugate(parentRotation), rotation));
    FixLimbRoll(rig, local, scratch, GetGoalChainBone(goal, 0), GetGoalChainBone(goal, 1));
}

// global must match local on entry, since the clamp of the look target reads it first. On return
// local is the result and global may lag behind it.
void SolveHumanIK(const HumanRig& rig, const HumanPose& pose, SkeletonPose& local, SkeletonPose& global,
                  SkeletonPose& scratch)
{
    const Skeleton& skeleton = *rig.skeleton.Get();
    const IKContext ik{rig, skeleton, local, global};
    // The lanes weight different things: x the clamp, y spine and chest, z neck and head, w the
    // eyes.
    const float4 w = Weights01(pose.m_LookAtWeight);
    float3 target = Vec3(pose.m_LookAtPosition.x, pose.m_LookAtPosition.y, pose.m_LookAtPosition.z);
    const float4 lookAxis{0.0f, 1.0f, 0.0f, 0.0f};
    const int32_t head = ik.Node(kHead);
    const int32_t spine = ik.Node(kSpine);

    if (w.x > 0.0f)
    {
        const float4 clamped = ClampLookAtTarget(rig, global, V4(target), w.x);
        // Every later look step aims at the clamped point.
        target = Vec3(clamped.x, clamped.y, clamped.z);
    }

    if (w.y > 0.0f)
    {
        const bool chest = ik.Has(kChest);
        // With a chest the spine takes half the weight and the chest then turns from where that
        // left it. Without one the spine does it alone.
        ik.Turn(spine, Position(global, head), head, lookAxis, target, chest ? w.y * 0.5f : w.y);
        if (chest)
        {
            GlobalFromLocalChain(skeleton, local, global, head, spine);
            ik.Turn(ik.Node(kChest), Position(global, head), head, lookAxis, target, w.y);
        }
    }

    if (w.z > 0.0f)
    {
        GlobalFromLocalChain(skeleton, local, global, head, spine);
        if (ik.Has(kNeck))
            ik.Turn(ik.Node(kNeck), ik.LookOrigin(), head, lookAxis, target, w.z * 0.5f);
        // The look origin lies off the head's pivot and shifts as the head turns, so one turn does
        // not land exactly. Each pass aims again from the new origin. The weight is squared, so
        // 0.5 becomes 0.25 per pass.
        for (int32_t pass = 0; pass < 3; ++pass)
        {
            ik.Turn(head, ik.LookOrigin(), head, lookAxis, target, w.z * w.z);
            GlobalFromLocalChain(skeleton, local, global, head, head);
        }
    }

    if (w.w > 0.0f)
    {
        for (int32_t bone : {static_cast<int32_t>(kLeftEye), static_cast<int32_t>(kRightEye)})
        {
            if (!ik.Has(bone))
                continue;
            const int32_t eye = ik.Node(bone);
            // The turns above moved the eyes, so their chain is rebuilt from the spine down.
            GlobalFromLocalChain(skeleton, local, global, eye, spine);
            // An eye turns about its own position and in its own frame, whose look direction is
            // plus X, as the axis is subtracted.
            ik.Turn(eye, Position(global, eye), eye, float4{-1.0f, 0.0f, 0.0f, 0.0f}, target, w.w);
        }
    }

    const int32_t hips = ik.Node(kHips);
    for (int32_t goal = 0; goal < kGoalCount; ++goal)
    {
        const HumanGoal& g = pose.m_GoalArray[goal];
        const int32_t top = ik.Node(GetGoalChainBone(goal, 0));
        const int32_t mid = ik.Node(GetGoalChainBone(goal, 1));
        const int32_t end = ik.Node(GetGoalChainBone(goal, 2));
        if (g.m_WeightT > 0.0f)
        {
            const float weight = std::min(g.m_WeightT, 1.0f);
            // Starts at the hips because the spine turns above may have moved the arms.
            GlobalFromLocalChain(skeleton, local, global, end, hips);
            const float3 endPosition = Position(global, end);
            const float3 goalPosition = Vec3(g.m_X.t.x, g.m_X.t.y, g.m_X.t.z);
            // The stretch is measured to the point the weight lets the end reach. The solver gets
            // the full goal, as it applies the weight itself.
            const float3 reach = Add3(endPosition, Scale3(Sub3(goalPosition, endPosition), weight));
            const float stretch = weight * (goal < kLeftHandGoal ? rig.legStretch : rig.armStretch);
            StretchLimb(skeleton, top, mid, end, V4(reach), stretch, local, global);
            // The stretch changed local offsets only, and the solver reads bone lengths from
            // global.
            GlobalFromLocalChain(skeleton, local, global, end, top);
            SolveTwoBoneLimb(skeleton, top, mid, end, V4(goalPosition), local, global, weight);
        }
        if (g.m_HintWeightT > 0.0f)
        {
            const float weight = std::min(g.m_HintWeightT, 1.0f);
            // The solver leaves the final top rotation in local alone, so the hint would otherwise
            // work on old positions.
            GlobalFromLocalChain(skeleton, local, global, end, top);
            SolveLimbHint(skeleton, top, mid, end, V4(g.m_HintT), local, global, weight, kHintThreshold);
        }
    }

    // A second loop, since placing and swivelling a limb also turns its end bone. A rotation set
    // earlier would be lost.
    for (int32_t goal = 0; goal < kGoalCount; ++goal)
    {
        const HumanGoal& g = pose.m_GoalArray[goal];
        if (!(g.m_WeightR > 0.0f))
            continue;
        const float weight = std::min(g.m_WeightR, 1.0f);
        const int32_t end = ik.Node(GetGoalChainBone(goal, 2));
        GlobalFromLocalChain(skeleton, local, global, end, hips);
        const float4 frame = IKFrame(skeleton, global, end);
        const float4 wanted = AlignQuat(g.m_X.q, frame);
        const float4 blended = NormalizeQuat(Add4(frame, Scale4(Sub4(wanted, frame), weight)));
        // Takes postQ off again, turning the blended frame back into a rotation of the bone.
        const float4 rotation = NormalizeQuat(QuatMul(blended, Conjugate(IKPostQ(skeleton, end))));
        SetEndBoneRotation(rig, rotation, goal, local, global, scratch);
    }
}
}  // namespace animation
}  // namespace motari
