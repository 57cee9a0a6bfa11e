/*
 * Turns humanoid poses, made of muscle values, translation offsets and root and goal transforms,
 * into local bone rotations, reads muscles back from a bone's rotation, and does the pose
 * arithmetic. Masked operations walk the mask bits once and hand a (kind, index) pair to small
 * part helpers; unmasked ones walk scalars and transforms separately. For the skeleton, missing
 * bones are folded into their neighbours first, then muscles go through limits, half-angle
 * tangents and the bone's axes. Weighted sums need a fixed order: clear, accumulate, finish. The
 * kernels trust the rig's bone indices, so a rig should pass CheckHumanRig before it reaches them.
 */
#include "Runtime/Animation/Human/HumanPose.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Runtime/Animation/Human/HumanMath.h"

namespace motari
{
namespace animation
{
using namespace humanmath;

namespace
{
constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;
// Slightly below pi/2, so the tangent of a clamped half angle stays finite, at about a million.
constexpr float kHalfAngleLimit = 1.5707954f;

// One flat list cut into sections by the offsets below. The body muscle section has the same order
// as m_DoFArray, so moving a name also changes which muscle it labels. The assert below checks the
// number of names, not their order.
const char* const kHumanNames[] = {
    // fingers
    "Thumb", "Index", "Middle", "Ring", "Little",
    // phalanges
    "Proximal", "Intermediate", "Distal",
    // finger muscles
    "1 Stretched", "Spread", "2 Stretched", "3 Stretched",
    // human bones
    "Hips", "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg", "RightLowerLeg", "LeftFoot", "RightFoot", "Spine",
    "Chest", "Neck", "Head", "LeftShoulder", "RightShoulder", "LeftUpperArm", "RightUpperArm", "LeftLowerArm",
    "RightLowerArm", "LeftHand", "RightHand", "LeftToes", "RightToes", "LeftEye", "RightEye", "Jaw",
    // body muscles
    "Spine Front-Back", "Spine Left-Right", "Spine Twist Left-Right", "Chest Front-Back", "Chest Left-Right",
    "Chest Twist Left-Right", "Neck Nod Down-Up", "Neck Tilt Left-Right", "Neck Turn Left-Right",
    "Head Nod Down-Up", "Head Tilt Left-Right", "Head Turn Left-Right", "Left Eye Down-Up", "Left Eye In-Out",
    "Right Eye Down-Up", "Right Eye In-Out", "Jaw Close", "Jaw Left-Right", "Left Upper Leg Front-Back",
    "Left Upper Leg In-Out", "Left Upper Leg Twist In-Out", "Left Lower Leg Stretch", "Left Lower Leg Twist In-Out",
    "Left Foot Up-Down", "Left Foot Twist In-Out", "Left Toes Up-Down", "Right Upper Leg Front-Back",
    "Right Upper Leg In-Out", "Right Upper Leg Twist In-Out", "Right Lower Leg Stretch",
    "Right Lower Leg Twist In-Out", "Right Foot Up-Down", "Right Foot Twist In-Out", "Right Toes Up-Down",
    "Left Shoulder Down-Up", "Left Shoulder Front-Back", "Left Arm Down-Up", "Left Arm Front-Back",
    "Left Arm Twist In-Out", "Left Forearm Stretch", "Left Forearm Twist In-Out", "Left Hand Down-Up",
    "Left Hand In-Out", "Right Shoulder Down-Up", "Right Shoulder Front-Back", "Right Arm Down-Up",
    "Right Arm Front-Back", "Right Arm Twist In-Out", "Right Forearm Stretch", "Right Forearm Twist In-Out",
    "Right Hand Down-Up", "Right Hand In-Out"};
constexpr int32_t kFingerNamesAt = 0;
constexpr int32_t kPhalanxNamesAt = 5;
constexpr int32_t kFingerMuscleNamesAt = 8;
constexpr int32_t kBoneNamesAt = 12;
constexpr int32_t kBodyMuscleNamesAt = 36;
static_assert(sizeof(kHumanNames) / sizeof(kHumanNames[0]) == 36 + kBodyDoFCount, "one name per entry");

// Per human bone, the body muscle of its z, y and x lanes (-1 for none).
const int32_t kBoneMuscleZYX[kHumanBoneCount][3] = {
    {-1, -1, -1}, {18, 19, 20}, {26, 27, 28}, {21, -1, 22}, {29, -1, 30}, {23, 24, -1}, {31, 32, -1}, {0, 1, 2},
    {3, 4, 5},    {6, 7, 8},    {9, 10, 11},  {34, 35, -1}, {43, 44, -1}, {36, 37, 38}, {45, 46, 47}, {39, -1, 40},
    {48, -1, 49}, {41, 42, -1}, {50, 51, -1}, {25, -1, -1}, {33, -1, -1}, {12, 13, -1}, {14, 15, -1}, {16, 17, -1}};

// Runs parallel to kTDoFParents. Entries 3 and 4 and entries 5 and 6 are left/right pairs, which
// MirrorHumanPose swaps by these fixed positions.
const int32_t kTDoFBones[kTDoFCount] = {kSpine, kChest, kNeck, kLeftUpperLeg, kRightUpperLeg, kLeftShoulder,
                                        kRightShoulder};
const int32_t kTDoFParents[kTDoFCount] = {kHips, kSpine, kChest, kHips, kHips, kChest, kChest};

// Upper, middle and end bone of each limb, feet before hands. Mirroring, the foot mask tests and
// GoalHintPosition depend on this goal order.
const int32_t kGoalChains[kGoalCount][3] = {{kLeftUpperLeg, kLeftLowerLeg, kLeftFoot},
                                            {kRightUpperLeg, kRightLowerLeg, kRightFoot},
                                            {kLeftUpperArm, kLeftLowerArm, kLeftHand},
                                            {kRightUpperArm, kRightLowerArm, kRightHand}};

// Signs for muscles 0 to 17, the spine, chest, neck, head, eyes and jaw. Front-back, nod and
// open-close lanes keep their sign; sideways, turning and in-out lanes change it.
const float kMirrorSigns[18] = {1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, 1, -1, 1, -1};

// Turns a normalised muscle value into an angle by scaling each side with its own limit. With
// limits -0.5 and 1.0, m = -1 gives -0.5 and m = 0.5 gives 0.5. Values beyond -1 and 1 are not
// clamped, so they overshoot the limit.
float LimitMap(float m, float minLimit, float maxLimit)
{
    // A zero limit locks this side at 0, while a limit with the opposite sign lets the value
    // through unscaled.
    if (m < 0.0f)
        return minLimit < 0.0f ? -minLimit * m : (minLimit > 0.0f ? m : 0.0f);
    return maxLimit > 0.0f ? m * maxLimit : (maxLimit < 0.0f ? m : 0.0f);
}

// Inverse of LimitMap. With a minimum of -0.5, a = -0.25 gives -0.5. A zero limit returns 0
// instead of dividing by it, so a locked side reads back as 0 whatever the angle was.
float LimitUnmap(float a, float minLimit, float maxLimit)
{
    if (a < 0.0f)
        return minLimit < 0.0f ? -a / minLimit : (minLimit > 0.0f ? a : 0.0f);
    return maxLimit > 0.0f ? a / maxLimit : (maxLimit < 0.0f ? a : 0.0f);
}

// The half angle of a lane: wrapped into (-pi, pi], halved, kept below a
// half-turn.
float HalfAngle(float a)
{
    // The wrap works on the magnitude, shifted by pi. For a = 4: 7.1416 less one full turn is
    // 0.8584, less pi is -2.2832, which is 4 minus a full turn; the returned half is -1.1416.
    const float magnitude = std::fabs(a) + kPi;
    float wrapped = (magnitude - std::trunc(magnitude / kTwoPi) * kTwoPi) - kPi;
    // Puts back the sign dropped by fabs, so opposite inputs give opposite results.
    if (a < 0.0f)
        wrapped = -wrapped;
    else if (a == 0.0f)
        wrapped = 0.0f;
    return Clamp(wrapped * 0.5f, -kHalfAngleLimit, kHalfAngleLimit);
}

// Returns a pointer into the skeleton's own array, or null when the node has no valid axes entry;
// callers must handle null. The node index itself is not checked.
const BoneAxes* AxesOf(const Skeleton& skeleton, int32_t node)
{
    const int32_t axes = skeleton.nodes.Get()[node].axesIndex;
    if (axes < 0 || static_cast<uint32_t>(axes) >= skeleton.axesCount)
        return nullptr;
    return skeleton.axes.Get() + axes;
}

xform IdentityTransform()
{
    return IdentityXform();
}

void ResetTransform(xform& x)
{
    x = IdentityXform();
}

float3 ZeroVector()
{
    return float3{};
}

bool PoseHasBone(const HumanRig& rig, int32_t bone)
{
    return rig.boneIndex[bone] >= 0;
}

// The bone must be mapped: an index of -1 is not caught here and would read in front of the array.
float3 BonePosition(const HumanRig& rig, const SkeletonPose& global, int32_t bone)
{
    return global.xforms.Get()[rig.boneIndex[bone]].t;
}

float3 Mid(const float3& a, const float3& b)
{
    return Scale3(Add3(a, b), 0.5f);
}

// Mirrors a goal or root transform across the X axis.
void MirrorTransform(xform& x)
{
    // A reflection in x negates the position's x and the rotation's y and z. A turn of 30 degrees
    // about Y becomes -30 degrees, while a turn about X is unchanged. Scale is left as it was.
    x.t = float3{-x.t.x, x.t.y, x.t.z, 0.0f};
    x.q = float4{x.q.x, -x.q.y, -x.q.z, x.q.w};
}

// Each output lane depends on the same lane of the inputs alone, so out may be the same pose as a
// or b; AccumulateHumanPose relies on that. The w lane of the translation offsets goes through fn
// as well.
template<class Fn>
void ForEachScalar(HumanPose& out, const HumanPose& a, const HumanPose& b, Fn fn)
{
    for (int32_t i = 0; i < kBodyDoFCount; ++i)
        out.m_DoFArray[i] = fn(a.m_DoFArray[i], b.m_DoFArray[i]);
    for (int32_t i = 0; i < kHandDoFCount; ++i)
    {
        out.m_LeftHandPose.m_DoFArray[i] = fn(a.m_LeftHandPose.m_DoFArray[i], b.m_LeftHandPose.m_DoFArray[i]);
        out.m_RightHandPose.m_DoFArray[i] = fn(a.m_RightHandPose.m_DoFArray[i], b.m_RightHandPose.m_DoFArray[i]);
    }
    for (int32_t i = 0; i < kTDoFCount; ++i)
    {
        const float3& u = a.m_TDoFArray[i];
        const float3& v = b.m_TDoFArray[i];
        out.m_TDoFArray[i] = float3{fn(u.x, v.x), fn(u.y, v.y), fn(u.z, v.z), fn(u.w, v.w)};
    }
}

// Covers the root and the goal transforms only. Goal weights, hints and the look-at fields of out
// are not written.
template<class Fn>
void ForEachTransform(HumanPose& out, const HumanPose& a, const HumanPose& b, Fn fn)
{
    out.m_RootX = fn(a.m_RootX, b.m_RootX);
    for (int32_t g = 0; g < kGoalCount; ++g)
        out.m_GoalArray[g].m_X = fn(a.m_GoalArray[g].m_X, b.m_GoalArray[g].m_X);
}

// Calls part(kind, index) for every masked part whose bit is set (on) or
// clear (!on). Kinds: 0 root, 1 muscle, 2 goal, 3 hand (0 left, 1 right),
// 4 DoF.
template<class Fn>
void ForEachMaskedPart(const HumanPoseMask& mask, bool on, Fn part)
{
    // Comparing the bit with on lets one walk serve both the parts to process and the parts to
    // reset.
    if (MaskHasBit(mask, kMaskRootBit) == on)
        part(0, 0);
    for (int32_t i = 0; i < kBodyDoFCount; ++i)
        if (MaskHasBit(mask, kMaskFirstMuscleBit + i) == on)
            part(1, i);
    for (int32_t g = 0; g < kGoalCount; ++g)
        if (MaskHasBit(mask, kMaskFirstGoalBit + g) == on)
            part(2, g);
    // One bit stands for a whole hand, so fingers cannot be masked one by one.
    if (MaskHasBit(mask, kMaskLeftHandBit) == on)
        part(3, 0);
    if (MaskHasBit(mask, kMaskRightHandBit) == on)
        part(3, 1);
    for (int32_t i = 0; i < kTDoFCount; ++i)
        if (MaskHasBit(mask, kMaskFirstTDoFBit + i) == on)
            part(4, i);
}

// Sets one part to its neutral value, using the kinds of ForEachMaskedPart. For a hand the finger
// muscles are cleared, while its grab transform and the other hand fields stay.
void ResetPart(HumanPose& pose, int32_t kind, int32_t i)
{
    switch (kind)
    {
    case 0: ResetTransform(pose.m_RootX); break;
    case 1: pose.m_DoFArray[i] = 0.0f; break;
    case 2: ResetTransform(pose.m_GoalArray[i].m_X); break;
    case 3:
    {
        HandPose& hand = i == 0 ? pose.m_LeftHandPose : pose.m_RightHandPose;
        std::fill(hand.m_DoFArray, hand.m_DoFArray + kHandDoFCount, 0.0f);
        break;
    }
    default: pose.m_TDoFArray[i] = ZeroVector(); break;
    }
}

void CopyPart(HumanPose& dst, const HumanPose& src, int32_t kind, int32_t i)
{
    switch (kind)
    {
    case 0: dst.m_RootX = src.m_RootX; break;
    case 1: dst.m_DoFArray[i] = src.m_DoFArray[i]; break;
    case 2: dst.m_GoalArray[i].m_X = src.m_GoalArray[i].m_X; break;
    case 3:
        CopyHandPoseMuscles(i == 0 ? src.m_LeftHandPose : src.m_RightHandPose,
                            i == 0 ? dst.m_LeftHandPose : dst.m_RightHandPose);
        break;
    default: dst.m_TDoFArray[i] = src.m_TDoFArray[i]; break;
    }
}

// Valid for kinds 0 and 2 only; any other kind would be taken for a goal index.
xform& TransformPart(HumanPose& pose, int32_t kind, int32_t i)
{
    return kind == 0 ? pose.m_RootX : pose.m_GoalArray[i].m_X;
}
const xform& TransformPart(const HumanPose& pose, int32_t kind, int32_t i)
{
    return kind == 0 ? pose.m_RootX : pose.m_GoalArray[i].m_X;
}

// Calls fn(dst scalar&, src scalar) for every scalar of a muscle, hand or
// DoF part.
template<class Fn>
void ForPartScalars(HumanPose& dst, const HumanPose& src, int32_t kind, int32_t i, Fn fn)
{
    // Kinds 0 and 2 match no branch and do nothing, because transforms need their own blending.
    if (kind == 1)
        fn(dst.m_DoFArray[i], src.m_DoFArray[i]);
    else if (kind == 3)
    {
        HandPose& d = i == 0 ? dst.m_LeftHandPose : dst.m_RightHandPose;
        const HandPose& s = i == 0 ? src.m_LeftHandPose : src.m_RightHandPose;
        for (int32_t k = 0; k < kHandDoFCount; ++k)
            fn(d.m_DoFArray[k], s.m_DoFArray[k]);
    }
    else if (kind == 4)
    {
        // The w lane is left out here, so masked blends and additions keep the destination's w.
        fn(dst.m_TDoFArray[i].x, src.m_TDoFArray[i].x);
        fn(dst.m_TDoFArray[i].y, src.m_TDoFArray[i].y);
        fn(dst.m_TDoFArray[i].z, src.m_TDoFArray[i].z);
    }
}

// The two ranges must not overlap, or values already swapped would be moved again.
void SwapMuscleRange(float* muscles, int32_t a, int32_t b, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        std::swap(muscles[a + i], muscles[b + i]);
}

// Rotation matrix columns to a quaternion (branching on the diagonal).
float4 QuaternionFromAxes(const float3& x, const float3& y, const float3& z)
{
    // The first digit is the row and the second the column, so the x axis fills column 0.
    const float m00 = x.x, m10 = x.y, m20 = x.z;
    const float m01 = y.x, m11 = y.y, m21 = y.z;
    const float m02 = z.x, m12 = z.y, m22 = z.z;
    const float trace = m00 + m11 + m22;
    float4 q;
    // In this branch s is four times w. The identity has trace 3, so s = 4 and w = 1.
    if (trace > 0.0f)
    {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = float4{(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    }
    else if (m00 > m11 && m00 > m22)
    {
        // With no positive trace, w may be near zero, so the largest diagonal entry chooses the
        // component to divide by. A half-turn about X has diagonal (1, -1, -1), giving s = 4 and x
        // = 1. The 1e-12 floor keeps rounding from producing the root of a negative number or a
        // zero divisor.
        const float s = std::sqrt(std::max(1.0f + m00 - m11 - m22, 1e-12f)) * 2.0f;
        q = float4{0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    }
    else if (m11 > m22)
    {
        const float s = std::sqrt(std::max(1.0f + m11 - m00 - m22, 1e-12f)) * 2.0f;
        q = float4{(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    }
    else
    {
        const float s = std::sqrt(std::max(1.0f + m22 - m00 - m11, 1e-12f)) * 2.0f;
        q = float4{(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return NormalizeQuat(q);
}

// Lengths up to 1e-6 give a zero vector, which avoids dividing by almost nothing when two joints
// coincide.
float3 NormalizeOrZero(const float3& v)
{
    const float length = Length3(v);
    return length > 1e-6f ? Scale3(v, 1.0f / length) : float3{};
}
}  // namespace

// ---- Tables ----

const char* GetFingerName(int32_t i) { return kHumanNames[kFingerNamesAt + i]; }
// The index is not checked against the section: 3 would already return the first finger muscle
// name.
const char* GetPhalanxName(int32_t i) { return kHumanNames[kPhalanxNamesAt + i]; }
const char* GetFingerMuscleName(int32_t i) { return kHumanNames[kFingerMuscleNamesAt + i]; }
const char* GetHumanBoneName(int32_t i) { return kHumanNames[kBoneNamesAt + i]; }
// Takes an index into m_DoFArray. For example, 21 reads entry 57, "Left Lower Leg Stretch".
const char* GetBodyMuscleName(int32_t i) { return kHumanNames[kBodyMuscleNamesAt + i]; }

// Lanes count x, y, z from 0, but the table stores z first, hence 2 - lane. The left lower leg
// gives muscle 22 for x, -1 for y and 21 for z. Bad arguments also give -1, so -1 alone does not
// tell the two cases apart.
int32_t GetBoneMuscle(int32_t bone, int32_t lane)
{
    if (bone < 0 || bone >= kHumanBoneCount || lane < 0 || lane > 2)
        return -1;
    return kBoneMuscleZYX[bone][2 - lane];
}

int32_t GetTranslationDoFBone(int32_t i)
{
    return i >= 0 && i < kTDoFCount ? kTDoFBones[i] : -1;
}

int32_t GetTranslationDoFParentBone(int32_t i)
{
    return i >= 0 && i < kTDoFCount ? kTDoFParents[i] : -1;
}

// Unlike the getters above, this does no range check: goal must be a valid goal and link 0, 1 or
// 2.
int32_t GetGoalChainBone(int32_t goal, int32_t link)
{
    return kGoalChains[goal][link];
}

// A fixed unit quaternion per goal, shared by the two feet and different for each hand. The goal
// index must be in range.
float4 GetGoalAxisOffset(uint32_t goal)
{
    static const float4 kOffsets[kGoalCount] = {float4{0.5f, -0.5f, 0.5f, 0.5f}, float4{0.5f, -0.5f, 0.5f, 0.5f},
                                                float4{0.70710677f, 0.0f, 0.70710677f, 0.0f},
                                                float4{0.0f, 0.70710677f, 0.0f, 0.70710677f}};
    return kOffsets[goal];
}

HumanPoseMask FullHumanPoseMask()
{
    HumanPoseMask mask;
    mask.word0 = 0xFFFFFFFFu;
    mask.word1 = 0xFFFFFFFFu;
    // The root, 52 muscles, 4 goals, 2 hands and 7 translation offsets need 66 bits: two full
    // words and two bits of the third.
    mask.word2 = 3u;
    return mask;
}

bool MaskHasBit(const HumanPoseMask& mask, int32_t bit)
{
    // Bit 37, for instance, is bit 5 of word1. The bit number must not be negative.
    const uint32_t word = bit < 32 ? mask.word0 : (bit < 64 ? mask.word1 : mask.word2);
    return ((word >> (bit % 32)) & 1u) != 0;
}

void MaskSetBit(HumanPoseMask& mask, int32_t bit, bool on)
{
    uint32_t& word = bit < 32 ? mask.word0 : (bit < 64 ? mask.word1 : mask.word2);
    const uint32_t b = 1u << (bit % 32);
    word = on ? (word | b) : (word & ~b);
}

bool MaskHasLeftFootGoal(const HumanPoseMask& mask) { return MaskHasBit(mask, kMaskFirstGoalBit); }
bool MaskHasRightFootGoal(const HumanPoseMask& mask) { return MaskHasBit(mask, kMaskFirstGoalBit + 1); }

// Returns null when the rig can be used, otherwise a constant message for the first problem found.
// The caller does not free it.
const char* CheckHumanRig(const HumanRig& rig)
{
    const Skeleton* skeleton = rig.skeleton.Get();
    // A missing skeleton counts as zero nodes. Since some bones are required, and any mapped index
    // is then out of range, such a rig cannot pass.
    const int32_t nodes = skeleton != nullptr ? static_cast<int32_t>(skeleton->nodeCount) : 0;
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
    {
        const int32_t node = rig.boneIndex[bone];
        if (node < -1 || node >= nodes)
            return "a human bone is mapped outside the human skeleton";
        // Toes, eyes and jaw have the highest bone numbers, so one comparison covers them. Upper
        // legs and upper arms must stay required, because BodyOrientation reads their positions
        // without asking whether they are mapped.
        const bool optional = bone == kChest || bone == kNeck || bone == kLeftShoulder || bone == kRightShoulder ||
                              bone >= kLeftToes;
        if (node == -1 && !optional)
            return "a required human bone is not mapped";
    }
    for (const OffsetPtr<int32_t>* hand : {&rig.leftHand, &rig.rightHand})
    {
        // A rig without finger tables is valid; BodyMusclesToSkeleton skips a null hand.
        if (hand->IsNull())
            continue;
        for (int32_t i = 0; i < kFingerBoneSlots; ++i)
        {
            const int32_t node = hand->Get()[i];
            if (node < -1 || node >= nodes)
                return "a finger bone is mapped outside the human skeleton";
        }
    }
    // Extra transforms are accepted, and so is having no rest pose at all.
    if (!rig.defaultPose.IsNull() && rig.defaultPose->count < static_cast<uint32_t>(nodes))
        return "the human's rest pose has fewer transforms than its skeleton has nodes";
    return nullptr;
}

// ---- Muscles and bone rotations ----

void MusclesToBoneRotation(const Skeleton& skeleton, SkeletonPose& local, const float4& muscles, int32_t node)
{
    // Only the rotation of this node is written; its translation and scale keep what the caller
    // put there.
    xform& x = local.xforms.Get()[node];
    const BoneAxes* axes = AxesOf(skeleton, node);
    if (axes == nullptr)
    {
        // Without axes the muscles are taken directly as tangents of half angles: x = 1 gives (1,
        // 0, 0, 1), a turn of 90 degrees about X. Limits do not apply.
        x.q = NormalizeQuat(float4{muscles.x, muscles.y, muscles.z, 1.0f});
        return;
    }
    float4 f;
    if (axes->type == 3)
    {
        // Type 3 reads the lanes as angles in radians and builds in closed form a turn about X,
        // then Y, then Z about fixed axes. An x of pi/2 alone gives (0.7071, 0, 0, 0.7071).
        const float sx = Sin(muscles.x * 0.5f), cx = Cos(muscles.x * 0.5f);
        const float sy = Sin(muscles.y * 0.5f), cy = Cos(muscles.y * 0.5f);
        const float sz = Sin(muscles.z * 0.5f), cz = Cos(muscles.z * 0.5f);
        f = float4{sx * cy * cz - cx * sy * sz, cx * sy * cz + sx * cy * sz, cx * cy * sz - sx * sy * cz,
                   cx * cy * cz + sx * sy * sz};
    }
    else
    {
        // The muscle becomes an angle by its limits, is wrapped and halved, and its tangent takes
        // the axis sign. With a maximum of pi/2 and a positive sign, muscle 1 gives tan(pi/4) = 1,
        // again a turn of 90 degrees.
        const float tx = Tan(HalfAngle(LimitMap(muscles.x, axes->minLimit.x, axes->maxLimit.x))) * SignOf(axes->sgn.x);
        const float ty = Tan(HalfAngle(LimitMap(muscles.y, axes->minLimit.y, axes->maxLimit.y))) * SignOf(axes->sgn.y);
        const float tz = Tan(HalfAngle(LimitMap(muscles.z, axes->minLimit.z, axes->maxLimit.z))) * SignOf(axes->sgn.z);
        // With w fixed at 1, type 1 is the product of the y/z swing (0, ty, tz, 1) and the x twist
        // (tx, 0, 0, 1), and type 2 is the same product in the other order. The cross terms change
        // sign with the order; other types leave them out.
        if (axes->type == 1)
            f = float4{tx, ty + tx * tz, tz - tx * ty, 1.0f};
        else if (axes->type == 2)
            f = float4{tx, ty - tx * tz, tz + tx * ty, 1.0f};
        else
            f = float4{tx, ty, tz, 1.0f};
    }
    f = NormalizeQuat(f);
    // Zero muscles make f the identity, so preQ times the conjugate of postQ is the bone's neutral
    // rotation.
    x.q = NormalizeQuat(QuatMul(QuatMul(axes->preQ, f), Conjugate(axes->postQ)));
}

float4 BoneRotationToMuscles(const Skeleton& skeleton, const SkeletonPose& local, int32_t node)
{
    const float4& q = local.xforms.Get()[node].q;
    const BoneAxes* axes = AxesOf(skeleton, node);
    if (axes == nullptr)
    {
        // Dividing by w also gives a quaternion and its negative the same muscles. The guard keeps
        // a half-turn, where w is 0, from dividing by zero.
        const float w = GuardedW(q.w);
        return float4{q.x / w, q.y / w, q.z / w, 0.0f};
    }
    // Solves q = preQ * f * conjugate(postQ) for f. Conjugates act as inverses here, which
    // requires preQ and postQ to be unit quaternions.
    const float4 f = NormalizeQuat(QuatMul(QuatMul(Conjugate(axes->preQ), q), axes->postQ));
    float ax, ay, az;
    if (axes->type == 3)
    {
        // This is minus the sine of the Y angle.
        const float fl = 2.0f * (f.x * f.z - f.y * f.w);
        // Within about a tenth of a degree of a quarter-turn about Y, the X and Z turns act about
        // the same line and the regular arctangents would work on values near zero.
        if (fl * fl < 0.99999595f)
        {
            ax = Atan2(2.0f * (f.y * f.z + f.x * f.w), f.w * f.w - f.x * f.x - f.y * f.y + f.z * f.z);
            ay = -Asin(fl);
            az = Atan2(2.0f * (f.x * f.y + f.z * f.w), f.w * f.w + f.x * f.x - f.y * f.y - f.z * f.z);
        }
        else
        {
            // Z is set to 0 and X takes the whole shared turn. The factor yz appears in both
            // arguments and does not change the angle. For f = (0, 0.7071, 0, 0.7071) the result
            // is x = 0, y = pi/2, z = 0.
            const float yz = f.y * f.y + f.z * f.z;
            ax = Atan2(8.0f * f.x * f.w * yz, 4.0f * (f.w * f.w - f.x * f.x) * yz);
            ay = -Asin(fl);
            az = 0.0f;
        }
    }
    else
    {
        const float w = GuardedW(f.w);
        float tx = f.x / w, ty = f.y / w, tz = f.z / w;
        // Determinant of the two equations that mix y and z; it is at least 1, so the divisions
        // below cannot fail.
        const float d = 1.0f + tx * tx;
        if (axes->type == 1)
        {
            // Undoes the type 1 cross terms. With tx = 1, ty = 0.5, tz = 0 the forward step gives
            // y = 0.5 and z = -0.5; here d = 2 and y returns to 0.5 and z to 0. Both results are
            // computed before either input is overwritten.
            const float y = (ty - tz * tx) / d, z = (tz + ty * tx) / d;
            ty = y;
            tz = z;
        }
        else if (axes->type == 2)
        {
            const float y = (ty + tz * tx) / d, z = (tz - ty * tx) / d;
            ty = y;
            tz = z;
        }
        // The sign is its own inverse, so multiplying by it again removes it. Doubling the
        // arctangent turns the half angle back into a full one.
        ax = 2.0f * Atan(tx * SignOf(axes->sgn.x));
        ay = 2.0f * Atan(ty * SignOf(axes->sgn.y));
        az = 2.0f * Atan(tz * SignOf(axes->sgn.z));
    }
    return float4{LimitUnmap(ax, axes->minLimit.x, axes->maxLimit.x), LimitUnmap(ay, axes->minLimit.y, axes->maxLimit.y),
                  LimitUnmap(az, axes->minLimit.z, axes->maxLimit.z), 0.0f};
}

// Swings rotation so that the bone's X axis, seen through postQ, points where it does under
// reference. A node without axes leaves rotation as it was.
void KeepBoneAxis(const Skeleton& skeleton, const float4& reference, float4& rotation, int32_t node)
{
    const BoneAxes* axes = AxesOf(skeleton, node);
    if (axes == nullptr)
        return;
    const float3 x0 = AxisX(NormalizeQuat(QuatMul(reference, axes->postQ)));
    const float3 x1 = AxisX(NormalizeQuat(QuatMul(rotation, axes->postQ)));
    // The shortest arc between the two axes adds no twist of its own. It is multiplied on the left
    // because both axes are expressed in the space the rotation maps into.
    const float4 r = NormalizeQuat(FromTo(x1, x0));
    rotation = NormalizeQuat(QuatMul(r, rotation));
}

// ---- Records ----

void ResetHandPose(HandPose& pose)
{
    pose.m_GrabX = IdentityTransform();
    std::fill(pose.m_DoFArray, pose.m_DoFArray + kHandDoFCount, 0.0f);
    pose.m_Override = 0.0f;
    pose.m_CloseOpen = 0.0f;
    pose.m_InOut = 0.0f;
    pose.m_Grab = 0.0f;
}

void CopyHandPoseMuscles(const HandPose& src, HandPose& dst)
{
    // Copies finger muscles alone; the grab transform, override and other hand values of dst
    // remain.
    std::copy(src.m_DoFArray, src.m_DoFArray + kHandDoFCount, dst.m_DoFArray);
}

void ResetHumanPose(HumanPose& pose)
{
    // Resets the whole record, including look-at, goal weights, hints and the hands' grab values,
    // which ResetHumanPoseValues leaves alone.
    pose.m_RootX = IdentityTransform();
    pose.m_LookAtPosition = float3{};
    pose.m_LookAtWeight = float4{};
    for (HumanGoal& goal : pose.m_GoalArray)
    {
        goal.m_X = IdentityTransform();
        goal.m_WeightT = 0.0f;
        goal.m_WeightR = 0.0f;
        goal.m_HintT = float3{};
        goal.m_HintWeightT = 0.0f;
    }
    ResetHandPose(pose.m_LeftHandPose);
    ResetHandPose(pose.m_RightHandPose);
    std::fill(pose.m_DoFArray, pose.m_DoFArray + kBodyDoFCount, 0.0f);
    for (float3& v : pose.m_TDoFArray)
        v = ZeroVector();
}

void ResetHumanPoseValues(HumanPose& pose)
{
    pose.m_RootX = IdentityTransform();
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_X = IdentityTransform();
    std::fill(pose.m_DoFArray, pose.m_DoFArray + kBodyDoFCount, 0.0f);
    std::fill(pose.m_LeftHandPose.m_DoFArray, pose.m_LeftHandPose.m_DoFArray + kHandDoFCount, 0.0f);
    std::fill(pose.m_RightHandPose.m_DoFArray, pose.m_RightHandPose.m_DoFArray + kHandDoFCount, 0.0f);
    for (float3& v : pose.m_TDoFArray)
        v = ZeroVector();
}

void ClearHumanPoseForAccumulation(HumanPose& pose)
{
    xform cleared;
    cleared.t = float3{};
    // An all-zero quaternion, not the identity, because AccumulateHumanPose adds weighted
    // quaternions and a starting identity would pull each result towards no rotation. It is no
    // usable rotation until FinishHumanPoseAccumulation has run.
    cleared.q = float4{};
    cleared.s = float3{1.0f, 1.0f, 1.0f, 1.0f};
    pose.m_RootX = cleared;
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_X = cleared;
    std::fill(pose.m_DoFArray, pose.m_DoFArray + kBodyDoFCount, 0.0f);
    std::fill(pose.m_LeftHandPose.m_DoFArray, pose.m_LeftHandPose.m_DoFArray + kHandDoFCount, 0.0f);
    std::fill(pose.m_RightHandPose.m_DoFArray, pose.m_RightHandPose.m_DoFArray + kHandDoFCount, 0.0f);
    for (float3& v : pose.m_TDoFArray)
        v = ZeroVector();
}

void CopyHumanPose(HumanPose& dst, const HumanPose& src, bool musclesOnly)
{
    // std::copy does not allow the destination to begin inside the source range, so a copy onto
    // itself must stop here.
    if (&dst == &src)
        return;
    if (!musclesOnly)
    {
        dst.m_RootX = src.m_RootX;
        for (int32_t g = 0; g < kGoalCount; ++g)
            dst.m_GoalArray[g].m_X = src.m_GoalArray[g].m_X;
    }
    std::copy(src.m_DoFArray, src.m_DoFArray + kBodyDoFCount, dst.m_DoFArray);
    CopyHandPoseMuscles(src.m_LeftHandPose, dst.m_LeftHandPose);
    CopyHandPoseMuscles(src.m_RightHandPose, dst.m_RightHandPose);
    std::copy(src.m_TDoFArray, src.m_TDoFArray + kTDoFCount, dst.m_TDoFArray);
}

void CopyHumanPoseMasked(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask)
{
    const HumanPoseMask full = FullHumanPoseMask();
    // Spare high bits of word2 are ignored, so a mask that covers the parts but differs above them
    // still takes the quick path.
    if (mask.word0 == full.word0 && mask.word1 == full.word1 && (mask.word2 & full.word2) == full.word2)
    {
        CopyHumanPose(dst, src, false);
        return;
    }
    ForEachMaskedPart(mask, true, [&](int32_t kind, int32_t i) { CopyPart(dst, src, kind, i); });
    // Parts outside the mask are reset rather than kept, whereas BlendHumanPoseMasked leaves them
    // untouched.
    ForEachMaskedPart(mask, false, [&](int32_t kind, int32_t i) { ResetPart(dst, kind, i); });
}

void ApplyHumanPoseMask(HumanPose& pose, const HumanPoseMask& mask)
{
    ForEachMaskedPart(mask, false, [&](int32_t kind, int32_t i) { ResetPart(pose, kind, i); });
}

// ---- Arithmetic ----

void AddHumanPose(HumanPose& out, const HumanPose& a, const HumanPose& b)
{
    // Places b's transforms in the frame of a, so the order of arguments matters. With no
    // rotation, a scale of 2 and a at x = 1, an offset of 3 in b lands at 1 + 2 * 3 = 7.
    ForEachTransform(out, a, b, [](const xform& x, const xform& y) {
        xform r;
        r.t = Add3(x.t, QuatRotate(x.q, Mul3(x.s, y.t)));
        r.q = QuatMul(x.q, y.q);
        r.s = Mul3(x.s, y.s);
        r.s.w = x.s.w * y.s.w;
        return r;
    });
    ForEachScalar(out, a, b, [](float x, float y) { return x + y; });
}

void SubtractHumanPose(HumanPose& out, const HumanPose& a, const HumanPose& b)
{
    // Expresses a relative to b, with unit scale. Adding the result back onto b restores a's
    // position and rotation if b has unit scale.
    ForEachTransform(out, a, b, [](const xform& x, const xform& y) {
        const float4 inverse = Conjugate(y.q);
        xform r;
        r.t = QuatRotate(inverse, Sub3(x.t, y.t));
        r.q = QuatMul(inverse, x.q);
        r.s = float3{1.0f, 1.0f, 1.0f, 1.0f};
        return r;
    });
    ForEachScalar(out, a, b, [](float x, float y) { return x - y; });
}

void WeightHumanPose(HumanPose& out, const HumanPose& in, float weight)
{
    // The walker takes two inputs, so in is passed twice and the second is ignored.
    ForEachTransform(out, in, in, [weight](const xform& x, const xform&) {
        xform r;
        r.t = Scale3(x.t, weight);
        // Scales the tangent of the half angle rather than the angle: a turn of 90 degrees at
        // weight 0.5 becomes 2 * atan(0.5), about 53 degrees.
        r.q = NormalizeQuat(float4{weight * x.q.x, weight * x.q.y, weight * x.q.z, x.q.w});
        r.s = float3{1.0f, 1.0f, 1.0f, 1.0f};
        return r;
    });
    ForEachScalar(out, in, in, [weight](float x, float) { return x * weight; });
}

void AccumulateHumanPose(HumanPose& acc, const HumanPose& in, float weight)
{
    // acc is input and output at once, and its scale is carried over unchanged.
    ForEachTransform(acc, acc, in, [weight](const xform& a, const xform& x) {
        xform r = a;
        r.t = Add3(a.t, Scale3(x.t, weight));
        r.t.w = a.t.w;
        // A quaternion and its negative are the same rotation, so signs are matched before adding
        // or they could cancel. The sum stays unnormalised so that later terms keep their proper
        // share.
        r.q = Add4(a.q, Scale4(AlignQuat(x.q, a.q), weight));
        return r;
    });
    ForEachScalar(acc, acc, in, [weight](float a, float x) { return a + weight * x; });
}

void FinishHumanPoseAccumulation(HumanPose& acc, float weightSum)
{
    // Weight that was not supplied counts as identity rotation: weights adding up to 0.6 put 0.4
    // into w before normalising. Sums of 1 or more add nothing. Positions and muscles need no such
    // step, as missing weight is a zero contribution there.
    const float rest = Clamp(1.0f - weightSum, 0.0f, 1.0f);
    acc.m_RootX.q = NormalizeQuat(Add4(acc.m_RootX.q, float4{0.0f, 0.0f, 0.0f, rest}));
    for (HumanGoal& goal : acc.m_GoalArray)
        goal.m_X.q = NormalizeQuat(Add4(goal.m_X.q, float4{0.0f, 0.0f, 0.0f, rest}));
}

void BlendHumanPoseMasked(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask, float weight)
{
    // Written as a negation so that a NaN weight also leaves dst unchanged.
    if (!(weight > 0.0f))
        return;
    // Full weight copies the values exactly, and larger weights do not overshoot.
    if (weight >= 1.0f)
    {
        ForEachMaskedPart(mask, true, [&](int32_t kind, int32_t i) { CopyPart(dst, src, kind, i); });
        return;
    }
    ForEachMaskedPart(mask, true, [&](int32_t kind, int32_t i) {
        if (kind == 0 || kind == 2)
        {
            xform& d = TransformPart(dst, kind, i);
            const xform& s = TransformPart(src, kind, i);
            d.t = Lerp3(d.t, s.t, weight);
            d.s = Lerp3(d.s, s.s, weight);
            // A normalised linear blend. Aligning the source sign to the destination first makes
            // it take the shorter arc.
            d.q = NormalizeQuat(Add4(d.q, Scale4(Sub4(AlignQuat(s.q, d.q), d.q), weight)));
            return;
        }
        ForPartScalars(dst, src, kind, i, [weight](float& d, float s) { d = (1.0f - weight) * d + weight * s; });
    });
}

void AddHumanPoseMasked(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask, float weight)
{
    if (!(weight > 0.0f))
        return;
    ForEachMaskedPart(mask, true, [&](int32_t kind, int32_t i) {
        if (kind == 0 || kind == 2)
        {
            xform& d = TransformPart(dst, kind, i);
            const xform& s = TransformPart(src, kind, i);
            // The translation must come before the rotation update, because it is turned by the
            // destination's old rotation. The destination's scale is applied but not changed, and
            // weights above 1 exaggerate the addition.
            d.t = Add3(d.t, QuatRotate(d.q, Mul3(Scale3(s.t, weight), d.s)));
            d.q = QuatMul(d.q, NormalizeQuat(float4{weight * s.q.x, weight * s.q.y, weight * s.q.z, s.q.w}));
            return;
        }
        ForPartScalars(dst, src, kind, i, [weight](float& d, float s) { d += weight * s; });
    });
}

void MirrorHumanPose(HumanPose& pose)
{
    for (int32_t i = 0; i < 18; ++i)
        pose.m_DoFArray[i] *= kMirrorSigns[i];
    // Swaps leg muscles 18 to 25 with 26 to 33, and the next line swaps arm muscles 34 to 42 with
    // 43 to 51. No sign changes are needed, since in-out and twist are measured per side.
    SwapMuscleRange(pose.m_DoFArray, 18, 26, 8);
    SwapMuscleRange(pose.m_DoFArray, 34, 43, 9);

    // Only the transforms trade sides; goal weights and hints stay with their own slot.
    std::swap(pose.m_GoalArray[0].m_X, pose.m_GoalArray[1].m_X);
    std::swap(pose.m_GoalArray[2].m_X, pose.m_GoalArray[3].m_X);
    for (int32_t g = 0; g < kGoalCount; ++g)
    {
        xform& x = pose.m_GoalArray[g].m_X;
        MirrorTransform(x);
        // Half-turn about the goal's own Y axis for feet and Z axis for hands. It is multiplied on
        // the right so that it acts in the goal's local frame after the reflection.
        const float4 halfTurn = g < 2 ? float4{0.0f, 1.0f, 0.0f, 0.0f} : float4{0.0f, 0.0f, 1.0f, 0.0f};
        x.q = NormalizeQuat(QuatMul(x.q, halfTurn));
    }
    MirrorTransform(pose.m_RootX);
    for (int32_t i = 0; i < kHandDoFCount; ++i)
        std::swap(pose.m_LeftHandPose.m_DoFArray[i], pose.m_RightHandPose.m_DoFArray[i]);
    for (float3& v : pose.m_TDoFArray)
        v = float3{-v.x, v.y, v.z, 0.0f};
    // The spine, chest and neck offsets at 0 to 2 lie on the centre line and are only reflected;
    // the upper legs and shoulders also change sides.
    std::swap(pose.m_TDoFArray[3], pose.m_TDoFArray[4]);
    std::swap(pose.m_TDoFArray[5], pose.m_TDoFArray[6]);
}

// ---- Human to skeleton ----

void FoldAbsentBoneMuscles(const HumanRig& rig, HumanPose& pose)
{
    // Works on the pose in place and must run before BodyMusclesToSkeleton, which drops the
    // muscles of unmapped bones.
    float* m = pose.m_DoFArray;
    auto fold = [m](int32_t into, int32_t from, float factor) {
        m[into] += factor * m[from];
    };
    if (!PoseHasBone(rig, kNeck))
    {
        for (int32_t k = 0; k < 3; ++k)
        {
            fold(9 + k, 6 + k, 1.0f);
            // Clearing the source keeps a second call from adding the same amount again.
            m[6 + k] = 0.0f;
        }
    }
    if (!PoseHasBone(rig, kChest))
    {
        for (int32_t k = 0; k < 3; ++k)
        {
            fold(0 + k, 3 + k, 1.0f);
            m[3 + k] = 0.0f;
        }
    }
    if (!PoseHasBone(rig, kLeftShoulder))
    {
        // The upper arm takes part of the shoulder's motion: a shoulder down-up of 1 raises an arm
        // value of 0.2 to 0.35.
        fold(36, 34, 0.15f);
        fold(37, 35, 0.28125f);
        m[34] = 0.0f;
        m[35] = 0.0f;
    }
    if (!PoseHasBone(rig, kRightShoulder))
    {
        fold(45, 43, 0.15f);
        fold(46, 44, 0.28125f);
        m[43] = 0.0f;
        m[44] = 0.0f;
    }
}

void BodyMusclesToSkeleton(const HumanRig& rig, const HumanPose& pose, SkeletonPose& local)
{
    const Skeleton& skeleton = *rig.skeleton.Get();
    // Starts after the hips, which have no muscles, so their rotation stays as the caller set it.
    for (int32_t bone = 1; bone < kHumanBoneCount; ++bone)
    {
        const int32_t node = rig.boneIndex[bone];
        if (node < 0)
            continue;
        float lanes[3];
        for (int32_t lane = 0; lane < 3; ++lane)
        {
            const int32_t muscle = kBoneMuscleZYX[bone][2 - lane];
            // A lane without a muscle is 0, its neutral value.
            lanes[lane] = muscle < 0 ? 0.0f : pose.m_DoFArray[muscle];
        }
        MusclesToBoneRotation(skeleton, local, float4{lanes[0], lanes[1], lanes[2], 0.0f}, node);
    }
    if (rig.hasLeftHand && !rig.leftHand.IsNull())
        HandMusclesToSkeleton(rig.leftHand.Get(), skeleton, pose.m_LeftHandPose, local);
    if (rig.hasRightHand && !rig.rightHand.IsNull())
        HandMusclesToSkeleton(rig.rightHand.Get(), skeleton, pose.m_RightHandPose, local);
}

void HandMusclesToSkeleton(const int32_t* fingerBones, const Skeleton& skeleton, const HandPose& hand,
                           SkeletonPose& local)
{
    // A finger's second muscle is its spread, so the stretch muscles of the three phalanges sit at
    // 0, 2 and 3.
    static const int32_t kStretchMuscle[kPhalanxCount] = {0, 2, 3};
    for (int32_t f = 0; f < kFingerCount; ++f)
    {
        for (int32_t p = 0; p < kPhalanxCount; ++p)
        {
            // The index finger's intermediate bone is f = 1, p = 1: bone slot 4 and stretch muscle
            // 4 + 2 = 6.
            const int32_t node = fingerBones[f * kPhalanxCount + p];
            if (node < 0)
                continue;
            // Only the proximal phalanx can spread sideways.
            const float spread = p == 0 ? hand.m_DoFArray[4 * f + 1] : 0.0f;
            const float stretch = hand.m_DoFArray[4 * f + kStretchMuscle[p]];
            MusclesToBoneRotation(skeleton, local, float4{0.0f, spread, stretch, 0.0f}, node);
        }
    }
}

float4 BodyOrientation(const HumanRig& rig, const SkeletonPose& global)
{
    // Uses joint positions alone, so twisting a limb about its own joint does not turn the body
    // frame. These four bones must be mapped.
    const float3 p1 = BonePosition(rig, global, kLeftUpperLeg);
    const float3 p2 = BonePosition(rig, global, kRightUpperLeg);
    const float3 p13 = BonePosition(rig, global, kLeftUpperArm);
    const float3 p14 = BonePosition(rig, global, kRightUpperArm);
    const float3 up = NormalizeOrZero(Sub3(Mid(p13, p14), Mid(p1, p2)));
    // Adds the hip line and the shoulder line, so a twist between them gives a direction in
    // between.
    const float3 right = NormalizeOrZero(Add3(Sub3(p2, p1), Sub3(p14, p13)));
    // The up axis is kept and the sideways one rebuilt at right angles to it, because the measured
    // right need not be perpendicular to up.
    const float3 z = Cross3(right, up);
    const float3 x = Cross3(up, z);
    float4 q = QuaternionFromAxes(x, up, z);
    float4 rootQ = IdentityQuaternion();
    if (!rig.defaultPose.IsNull() && rig.defaultPose->count > 0)
        rootQ = rig.defaultPose->xforms.Get()[0].q;
    // Takes out the rotation of the rest pose's first transform; without a rest pose nothing is
    // removed.
    return NormalizeQuat(QuatMul(q, Conjugate(rootQ)));
}

xform BodyCentreOfMass(const HumanRig& rig, const SkeletonPose& global)
{
    auto P = [&](int32_t bone) { return BonePosition(rig, global, bone); };
    float3 sum{};
    float massSum = 0.0f;
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
    {
        // A missing bone adds neither point nor mass, so the final division still gives a proper
        // average.
        if (!PoseHasBone(rig, bone))
            continue;
        float3 point;
        switch (bone)
        {
        // The plain numbers are human bone numbers: 1 and 2 are the upper legs and 7 the spine.
        case kHips: point = Scale3(Add3(Add3(P(1), P(2)), P(7)), 1.0f / 3.0f); break;
        case kLeftUpperLeg: point = Mid(P(1), P(3)); break;
        case kRightUpperLeg: point = Mid(P(2), P(4)); break;
        case kLeftLowerLeg: point = Mid(P(3), P(5)); break;
        case kRightLowerLeg: point = Mid(P(4), P(6)); break;
        case kLeftUpperArm: point = Mid(P(13), P(15)); break;
        case kRightUpperArm: point = Mid(P(14), P(16)); break;
        case kLeftLowerArm: point = Mid(P(15), P(17)); break;
        case kRightLowerArm: point = Mid(P(16), P(18)); break;
        case kLeftShoulder: point = Mid(P(11), P(13)); break;
        case kRightShoulder: point = Mid(P(12), P(14)); break;
        case kNeck: point = Mid(P(9), P(10)); break;
        case kSpine:
            // Without a chest the spine stands for the whole trunk, so its point moves towards the
            // upper arms; the weights 0.1, 0.45 and 0.45 add up to 1.
            point = PoseHasBone(rig, kChest) ? Mid(P(7), P(8))
                                             : Add3(Scale3(P(7), 0.1f), Scale3(Add3(P(13), P(14)), 0.45f));
            break;
        case kChest:
            // Needs the neck and both shoulders; if one is missing, the upper arms take their
            // place.
            point = PoseHasBone(rig, kNeck) && PoseHasBone(rig, kLeftShoulder) && PoseHasBone(rig, kRightShoulder)
                        ? Scale3(Add3(Add3(P(8), P(9)), Add3(P(11), P(12))), 0.25f)
                        : Scale3(Add3(Add3(P(8), P(13)), P(14)), 1.0f / 3.0f);
            break;
        default: point = P(bone); break;
        }
        sum = Add3(sum, Scale3(point, rig.boneMass[bone]));
        massSum += rig.boneMass[bone];
    }
    xform result = IdentityTransform();
    // With no mass at all the position stays at the origin instead of dividing by zero.
    if (massSum > 0.0f)
        result.t = Scale3(sum, 1.0f / massSum);
    result.q = BodyOrientation(rig, global);
    return result;
}

float4 GoalHintPosition(const HumanRig& rig, const SkeletonPose& global, uint32_t goal)
{
    const int32_t mid = rig.boneIndex[kGoalChains[goal][1]];
    const float3 knee = global.xforms.Get()[mid].t;
    // Hand goals are numbered after the foot goals, and for them the elbow position itself is the
    // hint.
    if (goal >= kLeftHandGoal)
        return V4(knee);
    const int32_t end = rig.boneIndex[kGoalChains[goal][2]];
    float4 frame = global.xforms.Get()[end].q;
    const BoneAxes* axes = AxesOf(*rig.skeleton.Get(), end);
    // Turns the foot's rotation into its axes frame before the Y axis is read.
    if (axes != nullptr)
        frame = QuatMul(frame, axes->postQ);
    frame = NormalizeQuat(frame);
    // Moves the hint from the knee against the foot's Y axis by a quarter of the rig's scale: 0.25
    // units at scale 1. AxisY expects a unit quaternion, hence the normalisation above.
    const float3 hint = Sub3(knee, Scale3(AxisY(frame), 0.25f * rig.scale));
    return float4{hint.x, hint.y, hint.z, 0.0f};
}
}  // namespace animation
}  // namespace motari
