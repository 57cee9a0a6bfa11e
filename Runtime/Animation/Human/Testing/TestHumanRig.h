// Test support: a humanoid rig built in code. The human skeleton (root,
// the 24 human bones less the optional ones left out, and one three-bone
// index finger per hand) stands in a T-pose facing +Z with every rest
// rotation the identity; every bone has a muscle frame with identity
// pre- and post-rotations, limits of one radian each way and type 0, which
// tests change as they need.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Animation/Evaluation/AvatarRecords.h"
#include "Runtime/Animation/Evaluation/Testing/TestSkeletonBuilder.h"
#include "Runtime/Animation/Human/HumanPose.h"

namespace humantest
{
using namespace motari::animation;
using motari::math::float3;
using motari::math::float4;
using motari::math::xform;

// Which optional bones the rig has, and its human scale. Hips, spine, head, arms, legs, hands,
// toes and jaw are there in every combination.
struct RigOptions
{
    bool chest = true;
    bool neck = true;
    bool shoulders = true;
    // Leaves out the finger nodes only; the two hand bones remain.
    bool hands = true;
    bool eyes = true;
    // Copied to the rig's scale alone; the skeleton's own measurements do not change with it.
    float scale = 1.0f;
};

// Owns the skeleton block, the rig record and the finger tables. The rig points into the other
// two, so it is usable only while this object lives.
class TestHumanRig
{
public:
    explicit TestHumanRig(const RigOptions& options = RigOptions()) : m_Options(options)
    {
        struct Entry
        {
            int32_t bone;  // human bone; -1 the root; 100 + slot left finger, 200 + slot right finger
            int32_t parentEntry;
            // Standing position in the rig's space, not an offset from the parent.
            float x, y, z;
        };
        // Entries in parent-first order; parentEntry indexes this table.
        const std::vector<Entry> table = {
            {-1, -1, 0.0f, 0.0f, 0.0f},
            {kHips, 0, 0.0f, 1.0f, 0.0f},
            {kSpine, 1, 0.0f, 1.1f, 0.0f},
            {kChest, 2, 0.0f, 1.3f, 0.0f},
            {kNeck, 3, 0.0f, 1.5f, 0.0f},
            {kHead, 4, 0.0f, 1.6f, 0.0f},
            {kLeftShoulder, 3, -0.05f, 1.45f, 0.0f},
            {kLeftUpperArm, 6, -0.2f, 1.45f, 0.0f},
            {kLeftLowerArm, 7, -0.45f, 1.45f, 0.0f},
            {kLeftHand, 8, -0.7f, 1.45f, 0.0f},
            {kRightShoulder, 3, 0.05f, 1.45f, 0.0f},
            {kRightUpperArm, 10, 0.2f, 1.45f, 0.0f},
            {kRightLowerArm, 11, 0.45f, 1.45f, 0.0f},
            {kRightHand, 12, 0.7f, 1.45f, 0.0f},
            {kLeftUpperLeg, 1, -0.1f, 0.95f, 0.0f},
            {kLeftLowerLeg, 14, -0.1f, 0.5f, 0.0f},
            {kLeftFoot, 15, -0.1f, 0.08f, 0.0f},
            {kLeftToes, 16, -0.1f, 0.0f, 0.1f},
            {kRightUpperLeg, 1, 0.1f, 0.95f, 0.0f},
            {kRightLowerLeg, 18, 0.1f, 0.5f, 0.0f},
            {kRightFoot, 19, 0.1f, 0.08f, 0.0f},
            {kRightToes, 20, 0.1f, 0.0f, 0.1f},
            {kLeftEye, 5, -0.03f, 1.65f, 0.08f},
            {kRightEye, 5, 0.03f, 1.65f, 0.08f},
            {kJaw, 5, 0.0f, 1.55f, 0.05f},
            {103, 9, -0.75f, 1.45f, 0.0f},
            {104, 25, -0.78f, 1.45f, 0.0f},
            {105, 26, -0.8f, 1.45f, 0.0f},
            {203, 13, 0.75f, 1.45f, 0.0f},
            {204, 28, 0.78f, 1.45f, 0.0f},
            {205, 29, 0.8f, 1.45f, 0.0f},
        };
        // Maps a table entry to its node; -1 marks an entry that was left out.
        std::vector<int32_t> nodeOfEntry(table.size(), -1);
        std::vector<int32_t> parents;
        std::vector<size_t> entryOfNode;
        for (size_t e = 0; e < table.size(); ++e)
        {
            if (!Present(table[e].bone))
                continue;
            int32_t parent = table[e].parentEntry;
            // Hangs a bone from its nearest present ancestor. Without Chest, the neck's parent
            // entry 3 has no node, so the walk goes on to entry 2, the spine. This relies on the
            // parent-first order, which settles all ancestors beforehand.
            while (parent >= 0 && nodeOfEntry[parent] < 0)
                parent = table[parent].parentEntry;
            nodeOfEntry[e] = static_cast<int32_t>(parents.size());
            parents.push_back(parent < 0 ? -1 : nodeOfEntry[parent]);
            entryOfNode.push_back(e);
        }
        const uint32_t n = static_cast<uint32_t>(parents.size());
        m_Block = std::make_unique<evaltest::SkeletonBlock>(parents, std::vector<uint32_t>{}, n);
        Skeleton& skeleton = m_Block->skeleton();
        m_Rig = std::make_unique<HumanRig>();
        // Absent bones must read as -1, which the retargeting code tests for before it uses an
        // index.
        for (int32_t& b : m_Rig->boneIndex)
            b = -1;
        for (int32_t& f : m_LeftFingers)
            f = -1;
        for (int32_t& f : m_RightFingers)
            f = -1;
        for (uint32_t node = 0; node < n; ++node)
        {
            const Entry& entry = table[entryOfNode[node]];
            const int32_t parent = parents[node];
            xform& x = m_Block->x(node);
            if (parent < 0)
                x.t = float3{entry.x, entry.y, entry.z, 0.0f};
            else
            {
                const Entry& p = table[entryOfNode[parent]];
                // Rest rotations are the identity, so the difference of two positions is the local
                // translation: spine 1.1 less hips 1.0 gives 0.1. Without Chest the neck gets 1.5
                // - 1.1 = 0.4 and still stands at the same height.
                x.t = float3{entry.x - p.x, entry.y - p.y, entry.z - p.z, 0.0f};
            }
            if (entry.bone >= 0 && entry.bone < kHumanBoneCount)
                m_Rig->boneIndex[entry.bone] = static_cast<int32_t>(node);
            else if (entry.bone >= 200)
                m_RightFingers[entry.bone - 200] = static_cast<int32_t>(node);
            else if (entry.bone >= 100)
                m_LeftFingers[entry.bone - 100] = static_cast<int32_t>(node);
            if (node == 0)
                continue;
            // A node uses the axes record of its own number. The root is skipped above and gets no
            // frame here.
            skeleton.nodes.Get()[node].axesIndex = static_cast<int32_t>(node);
            BoneAxes& axes = skeleton.axes.Get()[node];
            axes.preQ = AlongBone(entry.bone);
            axes.postQ = axes.preQ;
            axes.sgn = float4{1.0f, 1.0f, 1.0f, 1.0f};
            axes.minLimit = float4{-1.0f, -1.0f, -1.0f, 0.0f};
            axes.maxLimit = float4{1.0f, 1.0f, 1.0f, 0.0f};
            // A nominal length, not measured from the table. The feet get 0.12 below, which is the
            // offset the foot goal tests expect.
            axes.length = 0.1f;
            axes.type = 0;
        }
        // Present human bones weigh the same and absent ones nothing, so the centre of mass
        // depends only on where the present bones are.
        for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
            m_Rig->boneMass[bone] = m_Rig->boneIndex[bone] >= 0 ? 1.0f : 0.0f;
        if (m_Rig->boneIndex[kLeftFoot] >= 0)
            Axes(kLeftFoot).length = 0.12f;
        if (m_Rig->boneIndex[kRightFoot] >= 0)
            Axes(kRightFoot).length = 0.12f;
        m_Rig->skeleton.Set(&skeleton);
        // The default pose is the same object that rest() returns, so a change to one is a change
        // to the other.
        m_Rig->defaultPose.Set(&m_Block->pose());
        m_Rig->leftHand.Set(m_LeftFingers);
        m_Rig->rightHand.Set(m_RightFingers);
        m_Rig->scale = options.scale;
        m_Rig->hasLeftHand = options.hands;
        m_Rig->hasRightHand = options.hands;
    }
    // A copy's rig would still point at the first object's skeleton and finger arrays. Deleting
    // the copy also rules out an implicit move.
    TestHumanRig(const TestHumanRig&) = delete;
    TestHumanRig& operator=(const TestHumanRig&) = delete;

    // These accessors are const yet hand out mutable references, so tests can change the rig
    // between runs.
    HumanRig& rig() const { return *m_Rig; }
    Skeleton& skeleton() const { return m_Block->skeleton(); }
    SkeletonPose& rest() const { return m_Block->pose(); }
    uint32_t nodeCount() const { return skeleton().nodeCount; }
    // Gives -1 for a bone the options left out.
    int32_t node(int32_t bone) const { return m_Rig->boneIndex[bone]; }
    // The bone must be present: an index of -1 would read before the start of the node array.
    BoneAxes& Axes(int32_t bone) const { return skeleton().axes.Get()[skeleton().nodes.Get()[node(bone)].axesIndex]; }
    int32_t leftFinger(int32_t slot) const { return m_LeftFingers[slot]; }

    // The frame turning X onto the bone's direction.
    static float4 AlongBone(int32_t bone)
    {
        // Sine and cosine of 45 degrees, the half angle of a quarter turn. (0, 0, h, h) turns +X
        // to +Y, and (0, 0, -h, h) turns it to -Y.
        const float h = 0.70710677f;
        switch (bone)
        {
        case kSpine:
        case kChest:
        case kNeck:
        case kHead: return float4{0.0f, 0.0f, h, h};  // X up
        case kLeftShoulder:
        case kLeftUpperArm:
        case kLeftLowerArm:
        // A half turn about Y, so +X becomes -X.
        case kLeftHand: return float4{0.0f, 1.0f, 0.0f, 0.0f};  // X to the left (-X)
        case kLeftUpperLeg:
        case kRightUpperLeg:
        case kLeftLowerLeg:
        case kRightLowerLeg: return float4{0.0f, 0.0f, -h, h};  // X down
        default:
            if (bone >= 100 && bone < 200)
                return float4{0.0f, 1.0f, 0.0f, 0.0f};
            // Right arm bones already run along +X and need no turn. Hips, feet, toes, eyes and
            // jaw get the identity too, whatever their direction.
            return float4{0.0f, 0.0f, 0.0f, 1.0f};
        }
    }

    // Identity pre- and post-rotations for one bone.
    void PlainFrame(int32_t bone) const
    {
        Axes(bone).preQ = float4{0.0f, 0.0f, 0.0f, 1.0f};
        Axes(bone).postQ = float4{0.0f, 0.0f, 0.0f, 1.0f};
    }

private:
    bool Present(int32_t bone) const
    {
        switch (bone)
        {
        case kChest: return m_Options.chest;
        case kNeck: return m_Options.neck;
        case kLeftShoulder:
        case kRightShoulder: return m_Options.shoulders;
        case kLeftEye:
        case kRightEye: return m_Options.eyes;
        // Numbers from 100 up are fingers and follow the hands option. Everything below, the
        // root's -1 included, is present.
        default: return bone < 100 || m_Options.hands;
        }
    }

    RigOptions m_Options;
    std::unique_ptr<evaltest::SkeletonBlock> m_Block;
    std::unique_ptr<HumanRig> m_Rig;
    // Finger slot to node index, or -1 for slots without a node. The rig's hand pointers refer to
    // these arrays directly.
    int32_t m_LeftFingers[kFingerBoneSlots];
    int32_t m_RightFingers[kFingerBoneSlots];
};

// A pose of the rig's skeleton, identity everywhere, owned by the test.
class PoseBuffer
{
public:
    explicit PoseBuffer(uint32_t count) : m_Xforms(count)
    {
        for (xform& x : m_Xforms)
            x = IdentityXform();
        // The pose record lives on the heap, and moving a vector keeps its elements in place. The
        // record's pointer to the transforms therefore stays valid when the buffer is moved, as
        // when a test helper returns it.
        m_Pose = std::make_unique<SkeletonPose>();
        m_Pose->count = count;
        m_Pose->xforms.Set(m_Xforms.data());
    }
    SkeletonPose& pose() const { return *m_Pose; }
    xform& operator[](uint32_t i) { return m_Xforms[i]; }
    const xform& operator[](uint32_t i) const { return m_Xforms[i]; }
    const std::vector<xform>& all() const { return m_Xforms; }

private:
    std::vector<xform> m_Xforms;
    std::unique_ptr<SkeletonPose> m_Pose;
};

// Unit quaternion for a turn of angle radians. The axis may have any length except zero, since it
// is divided by its length: (0, 1, 0) with 1.5707964 gives about (0, 0.7071, 0, 0.7071).
inline float4 AxisAngle(float x, float y, float z, float angle)
{
    const float length = std::sqrt(x * x + y * y + z * z);
    const float s = std::sin(angle * 0.5f) / length;
    return float4{x * s, y * s, z * s, std::cos(angle * 0.5f)};
}

// The angle (radians) between two rotations, either sign of each.
inline float AngleBetween(const float4& a, const float4& b)
{
    // conj(a) * b in doubles.
    const double ax = -a.x, ay = -a.y, az = -a.z, aw = a.w;
    const double x = aw * b.x + ax * b.w + ay * b.z - az * b.y;
    const double y = aw * b.y + ay * b.w + az * b.x - ax * b.z;
    const double z = aw * b.z + az * b.w + ax * b.y - ay * b.x;
    const double w = aw * b.w - ax * b.x - ay * b.y - az * b.z;
    // The absolute value of w makes q and -q count as the same rotation, so the result lies
    // between 0 and pi. The arctangent stays accurate for tiny angles, where an arccosine of w
    // would lose digits, and it does not need unit-length input.
    return static_cast<float>(2.0 * std::atan2(std::sqrt(x * x + y * y + z * z), std::fabs(w)));
}

inline bool FiniteX(const xform& x)
{
    // Leaves out the w lane of translation and scale, so a stray value there does not fail a test.
    const float v[10] = {x.t.x, x.t.y, x.t.z, x.q.x, x.q.y, x.q.z, x.q.w, x.s.x, x.s.y, x.s.z};
    for (float f : v)
        if (!std::isfinite(f))
            return false;
    return true;
}

// Every transform, muscle and translation DoF of the pose is a number.
inline bool AllFinite(const HumanPose& pose)
{
    // Goal weights, hints and look-at values are not looked at.
    bool ok = FiniteX(pose.m_RootX);
    for (const HumanGoal& goal : pose.m_GoalArray)
        ok = ok && FiniteX(goal.m_X);
    for (float m : pose.m_DoFArray)
        ok = ok && std::isfinite(m);
    for (int32_t i = 0; i < kHandDoFCount; ++i)
        ok = ok && std::isfinite(pose.m_LeftHandPose.m_DoFArray[i]) && std::isfinite(pose.m_RightHandPose.m_DoFArray[i]);
    for (const float3& v : pose.m_TDoFArray)
        ok = ok && std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    return ok;
}

// Checks count transforms; an empty pose passes.
inline bool AllFinite(const SkeletonPose& pose)
{
    for (uint32_t i = 0; i < pose.count; ++i)
        if (!FiniteX(pose.xforms.Get()[i]))
            return false;
    return true;
}

}  // namespace humantest
