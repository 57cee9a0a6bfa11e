/*
 * Builds and frees the avatar constant and the per-animator records, moves the avatar's root, and
 * converts skeleton poses to and from value arrays. CreateAvatarConstant checks its parts once,
 * borrows them and owns just the index arrays it fills. A work area is made in two stages: the
 * poses first, then, through BindWorkAreaValues, the arrays laid out by a ValueArrayConstant. In a
 * frame UpdatePivot has to run before IntegrateRootMotion: it corrects the root-motion output that
 * the latter adds to the remembered root, and it composes its result from the root before that
 * addition.
 */
#include "Runtime/Animation/Evaluation/AvatarConstant.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Animation/Controller/ValueArray.h"
#include "Runtime/Animation/Evaluation/EvaluationMath.h"
#include "Runtime/Animation/Evaluation/RootMotion.h"
#include "Runtime/Animation/Evaluation/SkeletonPoseKernels.h"
#include "Runtime/Animation/Human/HumanPose.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Serialize/FieldConversion.h"

namespace motari
{
namespace animation
{
using math::float3;
using math::float4;
using math::xform;

namespace
{
// Records are aligned to 16 bytes at least, so a type that needs 8 still gets 16. T()
// value-initialises the record, and the callers rely on pointers they have not filled yet being
// null.
template<class T>
T* NewAvatarRecord(memory::Allocator& allocator)
{
    void* p = allocator.Allocate(sizeof(T), alignof(T) < 16 ? 16 : alignof(T));
    return p == nullptr ? nullptr : new (p) T();
}

// A count of 0 succeeds without an allocation. The size is set after the allocation worked, so an
// array that failed stays empty and can go through FreeIndexArray. The entries are left unset for
// the caller to fill.
bool AllocateIndexArray(BlobArray<int32_t>& array, uint32_t count, memory::Allocator& allocator)
{
    if (count == 0)
        return true;
    int32_t* data = static_cast<int32_t*>(allocator.Allocate(count * sizeof(int32_t), 4));
    if (data == nullptr)
        return false;
    array.size = count;
    array.data.Set(data);
    return true;
}

void FreeIndexArray(BlobArray<int32_t>& array, memory::Allocator& allocator)
{
    if (!array.data.IsNull())
        allocator.Deallocate(array.data.Get());
    // Emptying the array makes a second call do nothing.
    array.size = 0;
    array.data.Set(nullptr);
}

bool HasNodes(const Skeleton* skeleton)
{
    return skeleton != nullptr && skeleton->nodeCount > 0;
}

// Null when the parts make a constant no kernel can index past; else why not.
const char* CheckAvatarParts(const Skeleton* skeleton, const SkeletonPose* skeletonPose, const HumanRig* human,
                             const Skeleton* rootMotionSkeleton, int32_t rootMotionBoneIndex)
{
    if (skeleton != nullptr)
    {
        if (const char* problem = CheckSkeletonOrder(*skeleton))
            return problem;
        if (skeleton->nodeCount > 0 && (skeletonPose == nullptr || skeletonPose->count < skeleton->nodeCount))
            return "the avatar's rest pose has fewer transforms than its skeleton has nodes";
    }
    // A missing skeleton counts as 0 nodes, so the test below refuses every bone index but -1.
    // With 20 nodes, -1 and 0 to 19 pass, while -2 and 20 are refused.
    const uint32_t nodeCount = skeleton != nullptr ? skeleton->nodeCount : 0;
    if (rootMotionBoneIndex < -1 ||
        (rootMotionBoneIndex >= 0 && static_cast<uint32_t>(rootMotionBoneIndex) >= nodeCount))
        return "the root-motion bone is outside the avatar skeleton";
    // A human with a skeleton takes precedence: the root-motion skeleton is then not checked.
    // CreateAvatarConstant chooses which maps to build by the same rule, so the two must change
    // together.
    if (human != nullptr && HasNodes(human->skeleton.Get()))
    {
        const Skeleton& humanSkeleton = *human->skeleton.Get();
        if (const char* problem = CheckSkeletonOrder(humanSkeleton))
            return problem;
        // This has to come before the loop below, which dereferences the avatar skeleton.
        if (nodeCount == 0)
            return "the human has a skeleton but the avatar has none";
        if (const char* problem = CheckHumanRig(*human))
            return problem;
        for (uint32_t i = 0; i < humanSkeleton.nodeCount; ++i)
        {
            if (FindSkeletonNode(*skeleton, humanSkeleton.ids.Get()[i]) < 0)
                return "a human skeleton node is not in the avatar skeleton";
        }
    }
    else if (rootMotionBoneIndex != -1 && rootMotionSkeleton != nullptr)
    {
        if (const char* problem = CheckSkeletonOrder(*rootMotionSkeleton))
            return problem;
        for (uint32_t i = 0; i < rootMotionSkeleton->nodeCount; ++i)
        {
            // The avatar skeleton can't be null here: a bone index other than -1 has passed the
            // range test above, which needs at least one node.
            if (FindSkeletonNode(*skeleton, rootMotionSkeleton->ids.Get()[i]) < 0)
                return "a root-motion skeleton node is not in the avatar skeleton";
        }
    }
    return nullptr;
}

float3 ScaleXYZ(const float3& v, float s)
{
    // w passes through unscaled.
    return float3{v.x * s, v.y * s, v.z * s, v.w};
}

float Length3(const float3& v)
{
    return std::sqrt(evalmath::Dot3(v, v));
}

float3 Lerp3(const float3& a, const float3& b, float t)
{
    return float3{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, 0.0f};
}

// a o b on the translation and rotation; a's scale applies to b's
// translation and stays.
xform ComposeKeepingScale(const xform& a, const xform& b)
{
    // b's scale is dropped. With no rotation, a at (1, 0, 0) with scale 2 and b at (0, 0, 3) give
    // (1, 0, 6), still with scale 2.
    xform r = a;
    r.t = evalmath::Add3(a.t, evalmath::QuatRotate(a.q, evalmath::Mul3(b.t, a.s)));
    r.t.w = a.t.w;
    r.q = evalmath::QuatMul(a.q, b.q);
    return r;
}

template<class T, class V>
bool ValueSlot(const BlobArray<T>& array, int32_t index, V*& slot)
{
    // On false the slot stays unset, so a caller may read it only after true. An index of -1 is
    // the plain way to say that a channel has no value.
    if (index < 0 || static_cast<uint32_t>(index) >= array.size)
        return false;
    slot = &array[static_cast<uint32_t>(index)];
    return true;
}

// The three channels are handled apart: one without a slot leaves the values as they were.
void NodeToValues(const xform& x, const SkeletonTQSMap& entry, ValueArray& values)
{
    float3* position;
    if (ValueSlot(values.m_PositionValues, entry.m_TIndex, position))
        *position = x.t;
    float4* rotation;
    if (ValueSlot(values.m_QuaternionValues, entry.m_QIndex, rotation))
        *rotation = x.q;
    float3* scale;
    if (ValueSlot(values.m_ScaleValues, entry.m_SIndex, scale))
        *scale = x.s;
}

// Writes the whole transform, taking the rest pose for each channel without a slot. With a
// position index of 4 and a rotation index of -1, the position comes from value 4 and the rotation
// from the rest pose.
void ValuesToNode(const ValueArray& values, const SkeletonTQSMap& entry, const xform& rest, xform& x)
{
    float3* position;
    x.t = ValueSlot(values.m_PositionValues, entry.m_TIndex, position) ? *position : rest.t;
    float4* rotation;
    x.q = ValueSlot(values.m_QuaternionValues, entry.m_QIndex, rotation) ? *rotation : rest.q;
    float3* scale;
    x.s = ValueSlot(values.m_ScaleValues, entry.m_SIndex, scale) ? *scale : rest.s;
}

// The avatar skeleton when the pose and the map cover index (and its parents).
const Skeleton* ConvertibleSkeleton(const AvatarConstant& constant, const SkeletonPose& pose,
                                    const SkeletonTQSMap* map)
{
    // A null result turns the conversions below into no-ops. The map arrives as a bare pointer, so
    // the caller has to provide one entry per skeleton node.
    if (!constant.HasSkeleton() || map == nullptr || pose.count < constant.m_AvatarSkeleton->nodeCount)
        return nullptr;
    return constant.m_AvatarSkeleton.Get();
}

void ChainToValues(const Skeleton& skeleton, const SkeletonPose& pose, const SkeletonTQSMap* map,
                   ValueArray& values, int32_t index, int32_t stop)
{
    const int32_t parent = skeleton.nodes.Get()[index].parentIndex;
    // Climbs first and writes on the way back, so parents come before children. The stop node is
    // written too. For the chain 0, 2, 5 with index 5 and stop 2, nodes 2 and 5 are written and 0
    // is not; a stop that is not on the chain lets the walk run up to the root.
    if (index != stop && parent != -1)
        ChainToValues(skeleton, pose, map, values, parent, stop);
    NodeToValues(pose.xforms.Get()[index], map[index], values);
}

void ChainFromValues(const Skeleton& skeleton, const SkeletonPose& rest, const ValueArray& values,
                     const SkeletonTQSMap* map, SkeletonPose& pose, int32_t index, int32_t stop)
{
    const int32_t parent = skeleton.nodes.Get()[index].parentIndex;
    // The same climb as in ChainToValues, stop node included; here nodes outside the chain keep
    // the transforms they have in the pose.
    if (index != stop && parent != -1)
        ChainFromValues(skeleton, rest, values, map, pose, parent, stop);
    ValuesToNode(values, map[index], rest.xforms.Get()[index], pose.xforms.Get()[index]);
}

bool InsideSkeleton(const Skeleton& skeleton, int32_t node)
{
    return node >= 0 && static_cast<uint32_t>(node) < skeleton.nodeCount;
}
}  // namespace

// ---- Avatar constant ----

AvatarConstant* CreateAvatarConstant(const Skeleton* skeleton, const SkeletonPose* skeletonPose,
                                     const SkeletonPose* defaultPose, const HumanRig* human,
                                     const Skeleton* rootMotionSkeleton, int32_t rootMotionBoneIndex,
                                     const math::xform& rootMotionBoneX, memory::Allocator& allocator)
{
    if (const char* problem = CheckAvatarParts(skeleton, skeletonPose, human, rootMotionSkeleton, rootMotionBoneIndex))
    {
        LogFormat(kLogModeWarning, 0, "The avatar was refused (%s); the animator uses an empty avatar.", problem);
        // Refused parts still give a usable constant, so a null return means that memory ran out.
        return CreateDefaultAvatarConstant(allocator);
    }
    AvatarConstant* constant = NewAvatarRecord<AvatarConstant>(allocator);
    if (constant == nullptr)
        return nullptr;
    constant->m_RootMotionBoneX = IdentityXform();
    // The constant stores these pointers without taking ownership: DestroyAvatarConstant does not
    // free them, so the caller has to keep the parts alive for as long as the constant is in use.
    constant->m_AvatarSkeleton.Set(const_cast<Skeleton*>(skeleton));
    constant->m_AvatarSkeletonPose.Set(const_cast<SkeletonPose*>(skeletonPose));
    constant->m_DefaultPose.Set(const_cast<SkeletonPose*>(defaultPose));
    constant->m_Human.Set(const_cast<HumanRig*>(human));
    constant->m_RootMotionSkeleton.Set(const_cast<Skeleton*>(rootMotionSkeleton));
    constant->m_RootMotionBoneIndex = rootMotionBoneIndex;
    constant->m_RootMotionBoneX = rootMotionBoneX;

    bool allocated = true;
    if (human != nullptr && HasNodes(human->skeleton.Get()))
    {
        const Skeleton& humanSkeleton = *human->skeleton.Get();
        // The two maps differ in length: one entry per human node, and one per avatar node for the
        // way back. With 25 human and 60 avatar nodes they hold 25 and 60 entries.
        allocated = AllocateIndexArray(constant->m_HumanSkeletonIndexArray, humanSkeleton.nodeCount, allocator) &&
                    AllocateIndexArray(constant->m_HumanSkeletonReverseIndexArray, skeleton->nodeCount, allocator);
        if (allocated)
        {
            BuildSkeletonIndexMap(constant->m_HumanSkeletonIndexArray.begin(), humanSkeleton, *skeleton);
            // Reads the forward map, so it has to follow the call that fills it.
            InvertSkeletonIndexMap(constant->m_HumanSkeletonReverseIndexArray.begin(),
                                   constant->m_HumanSkeletonIndexArray.begin(), humanSkeleton, *skeleton);
        }
    }
    else if (rootMotionBoneIndex != -1 && HasNodes(rootMotionSkeleton))
    {
        allocated =
            AllocateIndexArray(constant->m_RootMotionSkeletonIndexArray, rootMotionSkeleton->nodeCount, allocator);
        if (allocated)
            BuildSkeletonIndexMap(constant->m_RootMotionSkeletonIndexArray.begin(), *rootMotionSkeleton, *skeleton);
    }
    if (!allocated)
    {
        // Works on a half-built constant, because the arrays not yet allocated are still empty.
        DestroyAvatarConstant(constant, allocator);
        return nullptr;
    }
    return constant;
}

AvatarConstant* CreateDefaultAvatarConstant(memory::Allocator& allocator)
{
    AvatarConstant* constant = NewAvatarRecord<AvatarConstant>(allocator);
    if (constant != nullptr)
        constant->m_RootMotionBoneX = IdentityXform();
    return constant;
}

void DestroyAvatarConstant(AvatarConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    FreeIndexArray(constant->m_HumanSkeletonIndexArray, allocator);
    FreeIndexArray(constant->m_HumanSkeletonReverseIndexArray, allocator);
    FreeIndexArray(constant->m_RootMotionSkeletonIndexArray, allocator);
    // The constant was made by placement new, so its destructor is called by hand before the
    // memory goes back.
    constant->~AvatarConstant();
    allocator.Deallocate(constant);
}

void RegisterAvatarConstantNameConversions()
{
    // Data that names these fields m_Skeleton and m_SkeletonPose is accepted for the fields with
    // the longer names. This has to be registered before such data is read.
    RegisterAllowedNameConversion("AvatarConstant", "m_Skeleton", "m_AvatarSkeleton");
    RegisterAllowedNameConversion("AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose");
}

// ---- Per-animator records ----

AnimatorFrameInput* CreateFrameInput(memory::Allocator& allocator)
{
    return NewAvatarRecord<AnimatorFrameInput>(allocator);
}

// No destructor runs here, nor for the state memory, the result and the work area: a member that
// owns something would need its own release in the matching function.
void DestroyFrameInput(AnimatorFrameInput* input, memory::Allocator& allocator)
{
    if (input != nullptr)
        allocator.Deallocate(input);
}

AvatarStateMemory* CreateAvatarStateMemory(memory::Allocator& allocator)
{
    return NewAvatarRecord<AvatarStateMemory>(allocator);
}

void DestroyAvatarStateMemory(AvatarStateMemory* memory, memory::Allocator& allocator)
{
    if (memory != nullptr)
        allocator.Deallocate(memory);
}

AvatarResult* CreateAvatarResult(const AvatarConstant& constant, memory::Allocator& allocator)
{
    AvatarResult* result = NewAvatarRecord<AvatarResult>(allocator);
    if (result == nullptr)
        return nullptr;
    // Without a human or a skeleton the three poses stay null, and the result is still returned as
    // complete.
    if (constant.HasSkeleton() && constant.IsHuman())
    {
        const Skeleton& humanSkeleton = *constant.m_Human->skeleton.Get();
        result->m_HumanSkeletonPose0 = CreateSkeletonPose(humanSkeleton, allocator);
        result->m_HumanSkeletonPose1 = CreateSkeletonPose(humanSkeleton, allocator);
        result->m_HumanSkeletonPose2 = CreateSkeletonPose(humanSkeleton, allocator);
        // All three are attempted before the check, and one failure destroys the whole result, so
        // a caller gets the full set or null.
        if (result->m_HumanSkeletonPose0 == nullptr || result->m_HumanSkeletonPose1 == nullptr ||
            result->m_HumanSkeletonPose2 == nullptr)
        {
            DestroyAvatarResult(result, allocator);
            return nullptr;
        }
    }
    return result;
}

void DestroyAvatarResult(AvatarResult* result, memory::Allocator& allocator)
{
    if (result == nullptr)
        return;
    DestroySkeletonPose(result->m_HumanSkeletonPose0, allocator);
    DestroySkeletonPose(result->m_HumanSkeletonPose1, allocator);
    DestroySkeletonPose(result->m_HumanSkeletonPose2, allocator);
    allocator.Deallocate(result);
}

AvatarWorkArea* CreateAvatarWorkArea(const AvatarConstant& constant, bool humanOnly, memory::Allocator& allocator)
{
    AvatarWorkArea* workArea = NewAvatarRecord<AvatarWorkArea>(allocator);
    if (workArea == nullptr)
        return nullptr;
    bool complete = true;
    const bool human = !constant.m_Human.IsNull();
    // With humanOnly set, the skeleton pose is made just for an avatar that has a human, and the
    // matrix pose is left out. humanOnly on an avatar without a human gives a work area with no
    // poses at all, which is not a failure.
    if (constant.HasSkeleton() && (!humanOnly || human))
    {
        const Skeleton& skeleton = *constant.m_AvatarSkeleton.Get();
        workArea->m_SkeletonPose = CreateSkeletonPose(skeleton, allocator);
        complete = workArea->m_SkeletonPose != nullptr;
        if (!humanOnly)
        {
            workArea->m_SkeletonMatrixPose = CreateSkeletonMatrixPose(skeleton, allocator);
            complete = complete && workArea->m_SkeletonMatrixPose != nullptr;
        }
    }
    if (human)
    {
        workArea->m_HumanPose = NewAvatarRecord<HumanPose>(allocator);
        workArea->m_HumanPoseSecond = NewAvatarRecord<HumanPose>(allocator);
        complete = complete && workArea->m_HumanPose != nullptr && workArea->m_HumanPoseSecond != nullptr;
    }
    // A partly filled area is not handed out; null tells the caller that an allocation failed.
    if (!complete)
    {
        DestroyAvatarWorkArea(workArea, allocator);
        return nullptr;
    }
    return workArea;
}

void DestroyAvatarWorkArea(AvatarWorkArea* workArea, memory::Allocator& allocator)
{
    if (workArea == nullptr)
        return;
    // The bound values belong to the work area, so the caller need not unbind first.
    UnbindWorkAreaValues(*workArea, allocator);
    DestroySkeletonPose(workArea->m_SkeletonPose, allocator);
    DestroySkeletonMatrixPose(workArea->m_SkeletonMatrixPose, allocator);
    if (workArea->m_HumanPose != nullptr)
        allocator.Deallocate(workArea->m_HumanPose);
    if (workArea->m_HumanPoseSecond != nullptr)
        allocator.Deallocate(workArea->m_HumanPoseSecond);
    allocator.Deallocate(workArea);
}

bool BindWorkAreaValues(AvatarWorkArea& workArea, bool withMotion, const ValueArrayConstant& constant,
                        memory::Allocator& allocator)
{
    // Lets the area be bound again to another constant without leaking the arrays of the last one.
    // If the new binding fails, the old one is gone as well.
    UnbindWorkAreaValues(workArea, allocator);
    workArea.m_Values = CreateValueArray(constant, allocator);
    workArea.m_ValueMask = CreateValueArrayMask(constant, allocator);
    bool complete = workArea.m_Values != nullptr && workArea.m_ValueMask != nullptr;
    // Without motion the output stays null, and both UpdatePivot and IntegrateRootMotion then
    // return at once.
    if (withMotion)
    {
        // At rest: times, velocities, weights and speeds 0, every transform
        // the identity.
        workArea.m_RootMotionOutput = NewAvatarRecord<RootMotionOutput>(allocator);
        complete = complete && workArea.m_RootMotionOutput != nullptr;
    }
    if (!complete)
        UnbindWorkAreaValues(workArea, allocator);
    return complete;
}

void UnbindWorkAreaValues(AvatarWorkArea& workArea, memory::Allocator& allocator)
{
    DestroyValueArray(workArea.m_Values, allocator);
    DestroyValueArrayMask(workArea.m_ValueMask, allocator);
    if (workArea.m_RootMotionOutput != nullptr)
        allocator.Deallocate(workArea.m_RootMotionOutput);
    // The nulls keep a second call, such as the one in DestroyAvatarWorkArea, from freeing the
    // same memory twice.
    workArea.m_Values = nullptr;
    workArea.m_ValueMask = nullptr;
    workArea.m_RootMotionOutput = nullptr;
}

// ---- Evaluation steps ----

void UpdatePivot(const AvatarConstant& constant, const AnimatorFrameInput& input, AvatarStateMemory& memory,
                 AvatarWorkArea& workArea, AvatarResult& result)
{
    // The second human pose must already hold this frame's foot goals, because they are read below
    // without a further check.
    if (!constant.IsHuman() || workArea.m_RootMotionOutput == nullptr || workArea.m_HumanPoseSecond == nullptr)
        return;
    RootMotionOutput& motion = *workArea.m_RootMotionOutput;
    const HumanPose& pose = *workArea.m_HumanPoseSecond;
    const float3& leftGoal = pose.m_GoalArray[0].m_X.t;
    const float3& rightGoal = pose.m_GoalArray[1].m_X.t;
    const float k = motion.horizontalMotionWeight;
    xform x = DeltaTransform(motion);

    float leftSpeed = 0.0f;
    float rightSpeed = 0.0f;
    // With no time passed both speeds stay 0, which avoids the division and puts the pivot midway
    // between the feet.
    if (motion.deltaTime != 0.0f)
    {
        auto footSpeed = [&](const float3& goal, const xform& foot) {
            // Moves the foot goal by the frame's root delta and measures how far it lands from the
            // foot transform in the motion output. A distance of 0.02 over 0.02 seconds is a speed
            // of 1.
            const float3 moved = evalmath::Add3(x.t, evalmath::QuatRotate(x.q, evalmath::Mul3(goal, x.s)));
            return Length3(evalmath::Sub3(moved, foot.t)) / motion.deltaTime;
        };
        leftSpeed = footSpeed(leftGoal, motion.leftFootX);
        rightSpeed = footSpeed(rightGoal, motion.rightFootX);
    }

    // On the first evaluation there is no remembered pivot to compare with, so the correction is
    // left out.
    if (!memory.m_FirstEval)
    {
        const float3 pivot{memory.m_Pivot.x, memory.m_Pivot.y, memory.m_Pivot.z, 0.0f};
        // Compares the remembered pivot with the point between the feet at the weight it was
        // stored with. The weight must therefore not be updated before this line.
        const float3 drift = evalmath::Sub3(pivot, Lerp3(motion.leftFootX.t, motion.rightFootX.t, memory.m_PivotWeight));
        const float c = input.m_PivotCorrectionFactor * k;
        // Height is left alone. With c = 0.5, a drift of (0.02, 0.01, -0.04) becomes a correction
        // of (0.01, 0, -0.02).
        const float3 correction{c * drift.x, 0.0f, c * drift.z, 0.0f};
        x.t = evalmath::Add3(x.t, evalmath::QuatRotate(x.q, evalmath::Mul3(correction, x.s)));
        // Writes the corrected translation back into the motion output, from which
        // IntegrateRootMotion takes its delta.
        SetVelocityFromTranslation(motion, float4{x.t.x, x.t.y, x.t.z, 0.0f});
    }

    float share = 0.0f;
    // The pivot leans towards the slower foot. Speeds of 3 on the left and 1 on the right give w =
    // 0.75 and a share of 0.25; with k = 1 the weight is 0.75, which lies nearer the right foot.
    // With k = 0 it stays at 0.5.
    if (leftSpeed + rightSpeed > 0.0f)
    {
        float w = leftSpeed / (leftSpeed + rightSpeed);
        if (w < 0.0f)
            w = 0.0f;
        share = w > 1.0f ? 0.5f : w - 0.5f;
    }
    memory.m_PivotWeight = share * k + 0.5f;
    const float3 pivot = Lerp3(leftGoal, rightGoal, memory.m_PivotWeight);
    // Kept for the drift in the next call.
    memory.m_Pivot = float4{pivot.x, pivot.y, pivot.z, 0.0f};

    xform scaled = x;
    // Only this copy is scaled. The motion output keeps the unscaled translation because
    // IntegrateRootMotion applies the human scale itself.
    scaled.t = ScaleXYZ(x.t, constant.m_Human->scale);
    // The remembered root is read but not changed; IntegrateRootMotion is the step that moves it.
    result.m_AvatarX = ComposeKeepingScale(memory.m_AvatarX, scaled);
}

void IntegrateRootMotion(const AvatarConstant& constant, AvatarStateMemory& memory, const AvatarWorkArea& workArea)
{
    if (workArea.m_RootMotionOutput == nullptr)
        return;
    xform x = DeltaTransform(*workArea.m_RootMotionOutput);
    // The same scaling as in UpdatePivot, so that the remembered root follows the one given in the
    // result.
    if (constant.IsHuman())
        x.t = ScaleXYZ(x.t, constant.m_Human->scale);
    memory.m_AvatarX = ComposeKeepingScale(memory.m_AvatarX, x);
    // Each frame's delta rotation comes from polynomial sines: renormalised
    // here so that the accumulated root keeps unit length over long runs.
    memory.m_AvatarX.q = evalmath::NormalizeQuat(memory.m_AvatarX.q);
}

// ---- Skeleton poses and values ----

void SkeletonPoseToValues(const AvatarConstant& constant, const SkeletonPose& pose, const SkeletonTQSMap* map,
                          ValueArray& values)
{
    const Skeleton* skeleton = ConvertibleSkeleton(constant, pose, map);
    if (skeleton == nullptr)
        return;
    const xform* xforms = pose.xforms.Get();
    for (uint32_t i = 0; i < skeleton->nodeCount; ++i)
        NodeToValues(xforms[i], map[i], values);
}

void SkeletonPoseToValues(const AvatarConstant& constant, const SkeletonPose& pose, const SkeletonTQSMap* map,
                          ValueArray& values, int32_t index, int32_t stop)
{
    // An index outside the skeleton writes nothing. The stop is merely compared with node indices,
    // so it needs no range check, and -1 runs the chain up to the root.
    const Skeleton* skeleton = ConvertibleSkeleton(constant, pose, map);
    if (skeleton == nullptr || !InsideSkeleton(*skeleton, index))
        return;
    ChainToValues(*skeleton, pose, map, values, index, stop);
}

void ValuesToSkeletonPose(const AvatarConstant& constant, const ValueArray& values, const SkeletonTQSMap* map,
                          SkeletonPose& pose, uint32_t start, const int32_t* mask)
{
    const Skeleton* skeleton = ConvertibleSkeleton(constant, pose, map);
    if (skeleton == nullptr)
        return;
    // Read up to the node count without a check here: CheckAvatarParts refuses a rest pose with
    // fewer transforms than the skeleton has nodes.
    const xform* rest = constant.m_AvatarSkeletonPose->xforms.Get();
    xform* xforms = pose.xforms.Get();
    for (uint32_t i = start; i < skeleton->nodeCount; ++i)
    {
        // A node whose mask entry is not -1 keeps its transform in the pose. With start 1 and the
        // mask {-1, 3, -1}, node 2 alone is written. A start at or past the node count writes
        // nothing.
        if (mask == nullptr || mask[i] == -1)
            ValuesToNode(values, map[i], rest[i], xforms[i]);
    }
}

void ValuesToSkeletonPose(const AvatarConstant& constant, const ValueArray& values, const SkeletonTQSMap* map,
                          SkeletonPose& pose, int32_t index, int32_t stop)
{
    const Skeleton* skeleton = ConvertibleSkeleton(constant, pose, map);
    if (skeleton == nullptr || !InsideSkeleton(*skeleton, index))
        return;
    // Channels without a value come from the avatar's rest pose, as in the whole-skeleton form,
    // but this one has no mask.
    ChainFromValues(*skeleton, *constant.m_AvatarSkeletonPose.Get(), values, map, pose, index, stop);
}
}  // namespace animation
}  // namespace motari
