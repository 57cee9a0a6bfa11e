/*
 * Samples one animation clip at a time of its own and turns the result into masked values, root
 * motion and, for humanoids, a human pose. PrepareFrame or SetTime moves the time and keeps the
 * previous one, while AllocateMemory binds the clip to the graph's value layout and creates the
 * sampling state. Evaluate needs that binding: it samples all curves into one temporary buffer,
 * lets ClipValueWriter spread them over the layout, then corrects the values for root motion,
 * additive use and loop blending. Without a binding it only writes fallback output.
 * CollectClipEventInfo maps the same two times to clip time and reports the span between them.
 */
#include "Runtime/Animation/Playables/AnimationClipPlayable.h"

#include <cmath>
#include <cstring>

#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Clips/MuscleClip.h"
#include "Runtime/Animation/Controller/ClipBindingSet.h"
#include "Runtime/Animation/Controller/StateMachineMemory.h"
#include "Runtime/Animation/Controller/ValueArray.h"
#include "Runtime/Animation/Director/PlaybackState.h"
#include "Runtime/Animation/Evaluation/AvatarRecords.h"
#include "Runtime/Animation/Evaluation/ClipSampling.h"
#include "Runtime/Animation/Evaluation/RootMotion.h"
#include "Runtime/Animation/Evaluation/SkeletonPoseKernels.h"
#include "Runtime/Animation/Human/HumanClip.h"
#include "Runtime/Animation/Human/HumanPose.h"
#include "Runtime/Core/Logging/LogAssert.h"

using namespace motari::animation;
namespace memory = motari::memory;
using motari::math::float3;
using motari::math::float4;
using motari::math::xform;

namespace
{
// A null clip counts as length 0. Callers have to handle 0 before dividing: Evaluate then uses
// normalized time 0, CollectClipEventInfo divides by 1.
float ClipLengthOf(const AnimationClip* clip)
{
    return clip != nullptr ? clip->MuscleClipDuration() : 0.0f;
}

// A corrupt length (or time) must not reach the cycle mapping as NaN or an
// infinity.
float FiniteOrZero(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

// The Euler sign rows per rotation order.
const float kEulerA[6][4] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, -1, 1, 1}, {1, 1, 1, 1}, {1, -1, 1, 1}, {1, -1, 1, 1}};
// Row n belongs with row n of kEulerA. The rotation order changes only the signs; the eight sine
// and cosine products in EulerToQuaternion are the same for all six orders.
const float kEulerB[6][4] = {{-1, 1, -1, 1}, {1, 1, -1, -1}, {-1, 1, 1, 1}, {-1, 1, 1, -1}, {1, 1, -1, 1}, {1, 1, 1, -1}};

float4 EulerQuaternion(const float* degrees, int32_t order)
{
    float q[4];
    EulerToQuaternion(degrees, order, q);
    return float4{q[0], q[1], q[2], q[3]};
}

// True when `width` floats starting at index lie inside count. With count 8 and width 3, index 5
// fits (5 + 3 = 8) and index 6 does not. The sign test has to come first, because -1, the mark for
// no curve, would turn into a huge number in the cast.
inline bool CurveFits(int32_t index, uint32_t width, uint32_t count)
{
    return index >= 0 && static_cast<uint32_t>(index) + width <= count;
}

// What the clip's curves give each value of the layout, from one float per
// curve; values without a curve take the source's value.
struct ClipValueWriter
{
    // Borrowed, like the curves and the table below; the writer is built for one Evaluate call and
    // owns nothing.
    const ClipCurveMaps& maps;
    // May be null, but only together with a curveCount of 0. CurveFits then rejects every index,
    // so the pointer is not read.
    const float* curves;
    uint32_t curveCount;
    const uint8_t* integerTable;
    // Size of integerTable in bytes, not entries. A size of 0 makes Write refuse every key, even
    // with a non-null table.
    size_t integerTableBytes;
    int32_t integerStride;

    // Fills each value kind in turn: a value with a fitting curve gets the curve's floats and mask
    // 1, the others get the source's value. Source may be the same array as out, in which case
    // values without a curve simply stay as they are.
    void Write(const ValueArray& source, ValueArray& out, ValueArrayMask& mask, bool writeDefaults) const
    {
        // The mask for values without a curve. With writeDefaults they are filled in but marked 0,
        // as not written by this clip; without it they are marked 1, so the source's value counts
        // as this clip's output.
        const uint8_t unbound = writeDefaults ? 0 : 1;
        for (uint32_t i = 0; i < out.m_PositionValues.size; ++i)
        {
            const int32_t index = maps.positions != nullptr ? maps.positions[i] : -1;
            if (CurveFits(index, 3, curveCount))
            {
                out.m_PositionValues[i] = float3{curves[index], curves[index + 1], curves[index + 2], 0.0f};
                mask.m_PositionValues[i] = 1;
            }
            else
            {
                // The source may be shorter than the output. Values past its end keep what out
                // already held, yet their mask is still set to unbound.
                if (i < source.m_PositionValues.size)
                    out.m_PositionValues[i] = source.m_PositionValues[i];
                mask.m_PositionValues[i] = unbound;
            }
        }
        for (uint32_t i = 0; i < out.m_QuaternionValues.size; ++i)
        {
            // A rotation can be bound as a quaternion of four curves or as Euler angles of three.
            // The quaternion wins if both fit; WriteDeltas uses the same order of choice.
            const int32_t quaternion = maps.quaternions != nullptr ? maps.quaternions[i] : -1;
            const int32_t euler = maps.eulers != nullptr ? maps.eulers[i] : -1;
            if (CurveFits(quaternion, 4, curveCount))
            {
                out.m_QuaternionValues[i] =
                    float4{curves[quaternion], curves[quaternion + 1], curves[quaternion + 2], curves[quaternion + 3]};
                mask.m_QuaternionValues[i] = 1;
            }
            else if (CurveFits(euler, 3, curveCount))
            {
                // Without a table of rotation orders, order 0 is used, the same one
                // EulerToQuaternion falls back to for an order out of range.
                const int32_t order = maps.rotationOrders != nullptr ? maps.rotationOrders[i] : 0;
                out.m_QuaternionValues[i] = EulerQuaternion(curves + euler, order);
                mask.m_QuaternionValues[i] = 1;
            }
            else
            {
                if (i < source.m_QuaternionValues.size)
                    out.m_QuaternionValues[i] = source.m_QuaternionValues[i];
                mask.m_QuaternionValues[i] = unbound;
            }
        }
        for (uint32_t i = 0; i < out.m_ScaleValues.size; ++i)
        {
            const int32_t index = maps.scales != nullptr ? maps.scales[i] : -1;
            if (CurveFits(index, 3, curveCount))
            {
                out.m_ScaleValues[i] = float3{curves[index], curves[index + 1], curves[index + 2], 0.0f};
                mask.m_ScaleValues[i] = 1;
            }
            else
            {
                if (i < source.m_ScaleValues.size)
                    out.m_ScaleValues[i] = source.m_ScaleValues[i];
                mask.m_ScaleValues[i] = unbound;
            }
        }
        for (uint32_t i = 0; i < out.m_FloatValues.size; ++i)
        {
            const int32_t index = maps.floats != nullptr ? maps.floats[i] : -1;
            if (CurveFits(index, 1, curveCount))
            {
                out.m_FloatValues[i] = curves[index];
                mask.m_FloatValues[i] = 1;
            }
            else
            {
                if (i < source.m_FloatValues.size)
                    out.m_FloatValues[i] = source.m_FloatValues[i];
                mask.m_FloatValues[i] = unbound;
            }
        }
        for (uint32_t i = 0; i < out.m_IntValues.size; ++i)
        {
            // Integer curves do not hold the value itself. They hold a key, the row of
            // integerTable to read, so this loop needs a lookup the other kinds do not.
            const int32_t index = maps.integers != nullptr ? maps.integers[i] : -1;
            if (!CurveFits(index, 1, curveCount))
            {
                if (i < source.m_IntValues.size)
                    out.m_IntValues[i] = source.m_IntValues[i];
                mask.m_IntValues[i] = unbound;
                continue;
            }
            // The key's entry of the value table; a key outside the table
            // leaves the value unwritten this frame.
            mask.m_IntValues[i] = 0;
            const float key = curves[index];
            // Negative keys are refused before truncation, since -0.5 would otherwise truncate to
            // row 0. NaN and infinity have no row at all.
            if (!std::isfinite(key) || key < 0.0f || integerTable == nullptr || integerStride <= 0)
                continue;
            // Worked out in double, so that a huge key is caught by the bounds test before the
            // cast to size_t, which could not hold it. For key 2.7 and stride 4 the row is 2 and
            // the offset 8, so the table needs at least 12 bytes.
            const double offset = std::trunc(static_cast<double>(key)) * integerStride;
            if (offset + sizeof(int32_t) > static_cast<double>(integerTableBytes))
                continue;
            int32_t value;
            // Copied bytewise, so the offset need not be aligned for an int32_t.
            std::memcpy(&value, integerTable + static_cast<size_t>(offset), sizeof(value));
            out.m_IntValues[i] = value;
            mask.m_IntValues[i] = 1;
        }
    }

    // Start, stop and reference values of every value the clip animates and
    // the mask marks.
    void WriteDeltas(const ClipMuscleConstant& muscle, const ValueArrayMask& mask, ValueArray& start, ValueArray& stop,
                     ValueArray& reference) const
    {
        // The delta array is indexed by the same curve indices as the curve buffer, so the maps
        // serve both. The mask alone is not enough to select a value: without write-defaults it is
        // also 1 for values with no curve, and CurveFits drops those. Skipped values, and all
        // integers, keep what the caller put into the three arrays.
        const uint32_t deltaCount = muscle.m_ValueArrayDelta.size;
        const ValueDelta* deltas = muscle.m_ValueArrayDelta.begin();
        const bool hasReference = muscle.m_ValueArrayReferencePose.size > 0;
        const float* referencePose = muscle.m_ValueArrayReferencePose.begin();
        const uint32_t referenceCount = muscle.m_ValueArrayReferencePose.size;
        auto startOf = [&](int32_t k) { return deltas[k].m_Start; };
        auto stopOf = [&](int32_t k) { return deltas[k].m_Stop; };
        // Falls back to the start value float by float. With 8 deltas and 6 reference floats, k =
        // 5 reads the reference pose and k = 6 reads the delta's start.
        auto referenceOf = [&](int32_t k) {
            return hasReference && static_cast<uint32_t>(k) < referenceCount ? referencePose[k] : deltas[k].m_Start;
        };
        auto vector3 = [&](int32_t k, auto&& read) { return float3{read(k), read(k + 1), read(k + 2), 0.0f}; };

        // Only start's size is tested; stop and reference must have the same layout. Evaluate
        // creates all three from one value constant.
        for (uint32_t i = 0; i < mask.m_PositionValues.size && i < start.m_PositionValues.size; ++i)
        {
            const int32_t k = maps.positions != nullptr ? maps.positions[i] : -1;
            if (mask.m_PositionValues[i] == 0 || !CurveFits(k, 3, deltaCount))
                continue;
            start.m_PositionValues[i] = vector3(k, startOf);
            stop.m_PositionValues[i] = vector3(k, stopOf);
            reference.m_PositionValues[i] = vector3(k, referenceOf);
        }
        for (uint32_t i = 0; i < mask.m_ScaleValues.size && i < start.m_ScaleValues.size; ++i)
        {
            const int32_t k = maps.scales != nullptr ? maps.scales[i] : -1;
            if (mask.m_ScaleValues[i] == 0 || !CurveFits(k, 3, deltaCount))
                continue;
            start.m_ScaleValues[i] = vector3(k, startOf);
            stop.m_ScaleValues[i] = vector3(k, stopOf);
            reference.m_ScaleValues[i] = vector3(k, referenceOf);
        }
        for (uint32_t i = 0; i < mask.m_QuaternionValues.size && i < start.m_QuaternionValues.size; ++i)
        {
            if (mask.m_QuaternionValues[i] == 0)
                continue;
            const int32_t q = maps.quaternions != nullptr ? maps.quaternions[i] : -1;
            const int32_t e = maps.eulers != nullptr ? maps.eulers[i] : -1;
            if (CurveFits(q, 4, deltaCount))
            {
                start.m_QuaternionValues[i] = float4{startOf(q), startOf(q + 1), startOf(q + 2), startOf(q + 3)};
                stop.m_QuaternionValues[i] = float4{stopOf(q), stopOf(q + 1), stopOf(q + 2), stopOf(q + 3)};
                reference.m_QuaternionValues[i] =
                    float4{referenceOf(q), referenceOf(q + 1), referenceOf(q + 2), referenceOf(q + 3)};
            }
            else if (CurveFits(e, 3, deltaCount))
            {
                const int32_t order = maps.rotationOrders != nullptr ? maps.rotationOrders[i] : 0;
                // Each end is converted from its own three angles. The quaternions are therefore
                // those Write would produce for the same angles, which keeps differences between
                // them and the sampled values meaningful.
                const float a[3] = {startOf(e), startOf(e + 1), startOf(e + 2)};
                const float b[3] = {stopOf(e), stopOf(e + 1), stopOf(e + 2)};
                const float r[3] = {referenceOf(e), referenceOf(e + 1), referenceOf(e + 2)};
                start.m_QuaternionValues[i] = EulerQuaternion(a, order);
                stop.m_QuaternionValues[i] = EulerQuaternion(b, order);
                reference.m_QuaternionValues[i] = EulerQuaternion(r, order);
            }
        }
        for (uint32_t i = 0; i < mask.m_FloatValues.size && i < start.m_FloatValues.size; ++i)
        {
            const int32_t k = maps.floats != nullptr ? maps.floats[i] : -1;
            if (mask.m_FloatValues[i] == 0 || !CurveFits(k, 1, deltaCount))
                continue;
            start.m_FloatValues[i] = startOf(k);
            stop.m_FloatValues[i] = stopOf(k);
            reference.m_FloatValues[i] = referenceOf(k);
        }
    }
};

// The transform of avatar node `node` from the values, each part the
// avatar's rest pose has where the values lack it.
xform NodeFromValues(const ValueArray& values, const SkeletonTQSMap& map, const xform& rest)
{
    // Starts from the rest pose and replaces translation, rotation and scale independently, so a
    // node with only a rotation value keeps its rest translation and scale. An index of -1 or one
    // past the array means the layout has no such value.
    xform x = rest;
    if (map.m_TIndex >= 0 && static_cast<uint32_t>(map.m_TIndex) < values.m_PositionValues.size)
        x.t = values.m_PositionValues[map.m_TIndex];
    if (map.m_QIndex >= 0 && static_cast<uint32_t>(map.m_QIndex) < values.m_QuaternionValues.size)
        x.q = values.m_QuaternionValues[map.m_QIndex];
    if (map.m_SIndex >= 0 && static_cast<uint32_t>(map.m_SIndex) < values.m_ScaleValues.size)
        x.s = values.m_ScaleValues[map.m_SIndex];
    return x;
}

// Counterpart of NodeFromValues with the same index tests. Parts the layout has no value for are
// dropped, so a round trip changes only existing values.
void NodeToValues(const xform& x, const SkeletonTQSMap& map, ValueArray& values)
{
    if (map.m_TIndex >= 0 && static_cast<uint32_t>(map.m_TIndex) < values.m_PositionValues.size)
        values.m_PositionValues[map.m_TIndex] = x.t;
    if (map.m_QIndex >= 0 && static_cast<uint32_t>(map.m_QIndex) < values.m_QuaternionValues.size)
        values.m_QuaternionValues[map.m_QIndex] = x.q;
    if (map.m_SIndex >= 0 && static_cast<uint32_t>(map.m_SIndex) < values.m_ScaleValues.size)
        values.m_ScaleValues[map.m_SIndex] = x.s;
}

// Hamilton product with w last: the result applies b first, then a. Swapping the arguments changes
// the rotation.
float4 QuatMul(const float4& a, const float4& b)
{
    return float4{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                  a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Computes q v q^-1 with the conjugate in place of the inverse, which holds only for a unit q. A q
// of another length would also scale v by its squared length.
float3 QuatRotate(const float4& q, const float3& v)
{
    const float4 r = QuatMul(QuatMul(q, float4{v.x, v.y, v.z, 0.0f}), float4{-q.x, -q.y, -q.z, q.w});
    return float3{r.x, r.y, r.z, 0.0f};
}

// The inverse of a unit-scale transform.
xform InverseX(const xform& x)
{
    const float4 inverse{-x.q.x, -x.q.y, -x.q.z, x.q.w};
    // Undoing p -> R p + t gives R^-1 p - R^-1 t, so the translation has to be rotated back before
    // it is negated. The scale of x is not read.
    const float3 t = QuatRotate(inverse, x.t);
    xform r;
    r.t = float3{-t.x, -t.y, -t.z, 0.0f};
    r.q = inverse;
    return r;
}

// A o B; B's scale kept (A is a unit-scale motion transform).
xform ComposeX(const xform& a, const xform& b)
{
    // B's translation is turned into A's space before the two are added. If A moves by (1, 0, 0)
    // and turns 90 degrees about y, B's (0, 0, 2) becomes (2, 0, 0) and the sum is (3, 0, 0).
    const float3 t = QuatRotate(a.q, b.t);
    xform r;
    r.t = float3{a.t.x + t.x, a.t.y + t.y, a.t.z + t.z, 0.0f};
    r.q = QuatMul(a.q, b.q);
    r.s = b.s;
    return r;
}

// Takes the motion transform X out of the root-motion bone of the values:
// the bone's transform in the avatar's space becomes X^-1 o its transform,
// its parents keep theirs. The chain comes from the values, each missing
// part from the avatar's rest pose; only values that exist are written.
void ExtractGenericRootMotion(const AvatarConstant& avatar, const SkeletonTQSMap* valueMap, const xform& motion,
                              ValueArray& values, memory::Allocator& temp)
{
    // In this chain the last node is the root-motion bone and node 0 the top. Leaving early for
    // missing data keeps the values as they were, with the motion still in the bone.
    const Skeleton* chain = avatar.m_RootMotionSkeleton.Get();
    const SkeletonPose* avatarRest = avatar.m_AvatarSkeletonPose.Get();
    if (chain == nullptr || chain->nodeCount == 0 || avatarRest == nullptr || valueMap == nullptr ||
        avatar.m_RootMotionSkeletonIndexArray.size < chain->nodeCount)
        return;
    SkeletonPose* local = CreateSkeletonPose(*chain, temp);
    SkeletonPose* global = CreateSkeletonPose(*chain, temp);
    if (local == nullptr || global == nullptr)
    {
        DestroySkeletonPose(local, temp);
        DestroySkeletonPose(global, temp);
        return;
    }
    const int32_t last = static_cast<int32_t>(chain->nodeCount) - 1;
    const SkeletonNode* nodes = chain->nodes.Get();
    const int32_t* avatarIndex = avatar.m_RootMotionSkeletonIndexArray.begin();
    const uint32_t avatarNodes = avatarRest->count;
    xform* l = local->xforms.Get();
    // Nodes the walk below does not reach, and those without an avatar node, take part as
    // identity.
    for (int32_t i = 0; i <= last; ++i)
        l[i] = IdentityXform();
    // Walks up from the bone and stops before node 0, whose slot is needed for the inverse motion.
    // Slot i belongs to the chain, while valueMap and the rest pose are indexed by avatar node,
    // hence the step through avatarIndex.
    for (int32_t i = last; i > 0; i = nodes[i].parentIndex)
    {
        const int32_t a = avatarIndex[i];
        if (a >= 0 && static_cast<uint32_t>(a) < avatarNodes)
            l[i] = NodeFromValues(values, valueMap[a], avatarRest->xforms.Get()[a]);
        // A parent must have a smaller index than its child. Stopping otherwise keeps the walk
        // from looping or reading outside the arrays.
        if (nodes[i].parentIndex < 0 || nodes[i].parentIndex >= i)
            break;
    }
    // The bone under X^-1, then its parents without it.
    l[0] = InverseX(motion);
    // With parent P and bone L below node 0, this pass makes the bone's global transform X^-1 P L.
    // The parents carry X^-1 as well at this point.
    GlobalFromLocalPose(*chain, *local, *global);
    if (last > 0)
    {
        l[0] = IdentityXform();
        // Recomputes only the parents, now as P without X^-1; the bone's global transform has to
        // stay from the pass before. The new local transform is then P^-1 X^-1 P L. For pure
        // translations X = (3, 0, 0), P = (0, 1, 0) and L = (3.5, 0, 0) that leaves (0.5, 0, 0).
        GlobalFromLocalChain(*chain, *local, *global, nodes[last].parentIndex, 0);
    }
    LocalFromGlobalChain(*chain, *global, *local, last, last);
    const int32_t bone = avatarIndex[last];
    // Only the bone itself is written back. A chain of one node has no slot left for a bone apart
    // from the motion, so nothing is written.
    if (last > 0 && bone >= 0 && static_cast<uint32_t>(bone) < avatarNodes)
        NodeToValues(l[last], valueMap[bone], values);
    DestroySkeletonPose(global, temp);
    DestroySkeletonPose(local, temp);
}

void ScaleLanes(float4& v, float s)
{
    v.x *= s;
    v.y *= s;
    v.z *= s;
    v.w *= s;
}
}  // namespace

// Builds the quaternion from half angles as a signed sum of two product rows, with the signs taken
// from the row of the rotation order. For order 0 and degrees (0, 90, 0) only cy cx cz and sy cx
// cz are non-zero, both about 0.7071, which gives (0, 0.7071, 0, 0.7071).
void EulerToQuaternion(const float* degrees, int32_t order, float* quaternion)
{
    if (order < 0 || order > 5)
        order = 0;
    float s[3], c[3];
    for (int32_t axis = 0; axis < 3; ++axis)
    {
        // Degrees to radians, then halved, since a quaternion holds the sine and cosine of half
        // the angle.
        const float half = degrees[axis] * 0.017453292f * 0.5f;
        s[axis] = RootMotionSin(half);
        c[axis] = RootMotionCos(half);
    }
    const float sx = s[0], sy = s[1], sz = s[2];
    const float cx = c[0], cy = c[1], cz = c[2];
    const float first[4] = {cy * sx * cz, cy * sx * sz, cy * cx * sz, cy * cx * cz};
    const float second[4] = {sy * cx * sz, sy * cx * cz, sy * sx * cz, sy * sx * sz};
    for (int32_t k = 0; k < 4; ++k)
        quaternion[k] = kEulerA[order][k] * first[k] + kEulerB[order][k] * second[k];
}

// m_LastPreparedFrame starts at -1 so that a first frame with id 0 is not taken for one already
// prepared. m_TimeScale and m_Speed are separate: the first scales how far PrepareFrame moves
// m_Time, the second is passed to the time mapping and gives events their direction.
AnimationClipPlayable::AnimationClipPlayable()
    : m_ClipConstant(nullptr), m_ClipBindings(nullptr), m_SamplingState(nullptr), m_Time(0.0f), m_PreviousTime(0.0f),
      m_Speed(1.0f), m_CycleOffset(0.0f), m_Mirror(false), m_WriteDefaults(true), m_TimeState(0),
      m_TimeFlags(kClipTimeNone), m_StateMachineMemory(nullptr), m_StateInfo(), m_Clip(nullptr), m_TimeScale(1.0f),
      m_FootIK(true), m_LastPreparedFrame(-1), m_CurveCount(0), m_IntegerTableBytes(0)
{
    m_LockFlags = kPlayableInputsLocked;
}

AnimationClipPlayable::~AnimationClipPlayable()
{
    FreeEvaluationMemory();
}

// Changes only the clip and the duration. The sampling state, bindings and muscle constant still
// belong to the previous clip until AllocateMemory notices the difference, so that has to run
// before the next Evaluate.
void AnimationClipPlayable::SetClip(AnimationClip* clip)
{
    m_Clip = clip;
    m_Duration = ClipLengthOf(clip);
}

void AnimationClipPlayable::PrepareFrame(const FrameInfo& frame)
{
    // The frame id keeps a second call in the same frame from adding the delta twice. A paused
    // playable keeps its time, its previous time and its flags.
    if (GetPlayState() == kPlayStatePaused || frame.frameId == m_LastPreparedFrame)
        return;
    const float delta = static_cast<float>(frame.time - frame.previousTime);
    m_PreviousTime = m_Time;
    // With m_Time 1.00, time scale 0.5 and a delta of 0.02, the time becomes 1.01 and the previous
    // time 1.00. The time is not wrapped here; looping is left to the mapping in Evaluate.
    m_Time += m_TimeScale * delta;
    m_LastPreparedFrame = frame.frameId;
    m_TimeFlags = kClipTimeNone;
    // m_TimeState is 0 until time first moves, 1 in that frame and 2 from the next prepared frame
    // on. The enter flag thus lasts one frame, as the flags are cleared just above. Frames with a
    // delta of 0 do not count as entering.
    if (m_TimeState == 1)
        m_TimeState = 2;
    else if (m_TimeState == 0 && delta != 0.0f)
    {
        m_TimeFlags = kClipTimeStateEnter;
        m_TimeState = 1;
    }
}

// The argument is ignored and m_Duration stays as SetClip derived it from the clip.
void AnimationClipPlayable::SetDuration(double)
{
    LogFormat(kLogModeWarning, 0, "Cannot set duration on AnimationClipPlayable, the duration is inherited from its AnimationClip");
}

void AnimationClipPlayable::SetTime(double time)
{
    // The old time becomes the previous one, so a jump counts as a span for root motion and
    // events. Setting the same time twice makes both equal and the span empty. m_TimeState is not
    // touched.
    m_PreviousTime = m_Time;
    m_Time = static_cast<float>(time);
}

void AnimationClipPlayable::AllocateMemory(const GraphEvaluationConstant& constant)
{
    const ClipMuscleConstant* current = m_Clip != nullptr ? m_Clip->ValidMuscleClip() : nullptr;
    // Drops the binding when the clip was removed or when its muscle constant is no longer the one
    // bound. Comparing the constant rather than the clip also catches a clip whose constant was
    // replaced.
    if ((m_Clip == nullptr && m_SamplingState != nullptr) || (m_Clip != nullptr && current != m_ClipConstant))
        DeallocateMemory();
    if (!m_MemoryAllocated && constant.clipBindingCount > 0 && m_Clip != nullptr)
    {
        for (uint32_t e = 0; e < constant.clipBindingCount; ++e)
        {
            const ClipBindingEntry& entry = constant.clipBindings[e];
            // The first entry for this clip that can be used wins. If none is found the members
            // stay null and Evaluate takes its unbound branch.
            if (entry.clip != m_Clip || current == nullptr || current->m_Clip.IsNull())
                continue;
            const uint32_t count = constant.entriesHaveCurveCount ? entry.curveCount : GetClipCurveCount(*current);
            m_SamplingState = CreateClipSamplingState(*current->m_Clip.Get(), count, m_Allocator);
            if (m_SamplingState == nullptr)
                break;
            // Points into the constant's entry without copying it, so the graph constant has to
            // outlive this binding.
            m_ClipBindings = &entry.maps;
            m_ClipConstant = current;
            m_CurveCount = count;
            const dynamic_array<PPtr<Object>>& table = m_Clip->m_ClipBindingConstant.pptrCurveMapping;
            // The table's length is known only when the map points at the clip's own object table.
            // For any other table the size becomes 0 and Write leaves the integer values it has
            // curves for unwritten.
            m_IntegerTableBytes =
                entry.maps.integerTable == reinterpret_cast<const uint8_t*>(table.data()) ? table.size() * sizeof(PPtr<Object>) : 0;
            break;
        }
    }
    // Set even when nothing was bound, so it does not tell whether a sampling state exists;
    // Evaluate tests the three pointers instead.
    m_MemoryAllocated = true;
}

// Only the sampling state is owned here; the bindings and the muscle constant are borrowed and
// merely forgotten. Everything is reset, so a second call finds nothing to free.
void AnimationClipPlayable::FreeEvaluationMemory()
{
    if (m_SamplingState != nullptr)
        DestroyClipSamplingState(m_SamplingState, m_Allocator);
    m_SamplingState = nullptr;
    m_ClipBindings = nullptr;
    m_ClipConstant = nullptr;
    m_CurveCount = 0;
    m_IntegerTableBytes = 0;
}

void AnimationClipPlayable::DeallocateMemory()
{
    Destroy();
}

Object* AnimationClipPlayable::GetSourceAsset() const
{
    return m_Clip;
}

void AnimationClipPlayable::CollectAnimationClips(dynamic_array<AnimationClip*>& clips)
{
    if (m_Clip != nullptr)
        clips.push_back(m_Clip);
    AnimationPlayable::CollectAnimationClips(clips);
}

void AnimationClipPlayable::Evaluate(const GraphEvaluationConstant& constant, const EvaluationInput& input,
                                     EvaluationOutput& output)
{
    // The output state, its values and its mask must exist, as they are used without a test. Root
    // motion and the human poses are optional and tested before use.
    PlayableOutputState& out = *output.state;
    const bool rootMotion = constant.genericRootMotion;
    const bool humanoid = constant.humanoid;
    const bool motion = (rootMotion || humanoid) && out.rootMotion != nullptr;
    // Only ever switched on here, so a request already in the output is kept.
    output.footIK = output.footIK || m_FootIK;

    // 2. Unbound.
    if (m_ClipConstant == nullptr || m_ClipBindings == nullptr || m_SamplingState == nullptr)
    {
        // Without write-defaults the layer's values, or else the defaults, pass through with every
        // mask entry set. With write-defaults the whole mask is cleared and the values are left
        // alone.
        if (!m_WriteDefaults)
        {
            FillValueArrayMask(*out.mask, 1);
            const ValueArray* source = input.layerValues != nullptr ? input.layerValues : constant.defaultValues;
            if (source != nullptr)
                CopyValueArrayMasked(*source, *out.values, *out.mask);
        }
        else
            FillValueArrayMask(*out.mask, 0);
        // The motion and pose are reset as well, so what an earlier evaluation left in the output
        // is not read as this clip's.
        if (motion)
            ResetRootMotionOutput(*out.rootMotion);
        if (humanoid && out.humanPose != nullptr)
            ResetHumanPoseValues(*out.humanPose);
        return;
    }
    const ClipMuscleConstant& muscle = *m_ClipConstant;
    const Clip& clip = *muscle.m_Clip.Get();
    const AnimatorFrameInput frame = input.frame != nullptr ? *input.frame : AnimatorFrameInput();

    // 3. Normalized times.
    const float length = ClipLengthOf(m_Clip);
    ClipTimeInput timeInput;
    // Time 3 in a clip of length 2 gives 1.5; whole cycles and the sign are kept for the mapping
    // to use. A length of 0 gives 0 instead of a division by zero.
    timeInput.normalizedTime = length != 0.0f ? FiniteOrZero(m_Time / length) : 0.0f;
    timeInput.previousNormalizedTime = length != 0.0f ? FiniteOrZero(m_PreviousTime / length) : 0.0f;
    // Held to 0 to 5, so a target index from outside cannot leave that range.
    timeInput.targetIndex = frame.m_TargetIndex < 0 ? 0 : (frame.m_TargetIndex > 5 ? 5 : frame.m_TargetIndex);
    timeInput.targetNormalizedTime = frame.m_TargetTime;
    timeInput.speed = m_Speed;
    timeInput.mirror = m_Mirror;
    timeInput.cycleOffset = m_CycleOffset;

    // 4. The clip time and the whole cycles.
    float normalizedOut = 0.0f;
    float cycles = 0.0f;
    const float sampleTime = FiniteOrZero(ClipTimeFromNormalizedTime(
        muscle.m_LoopTime, normalizedOut, cycles, timeInput.normalizedTime < 0.0f, timeInput.normalizedTime,
        muscle.m_StartTime, muscle.m_StopTime, muscle.m_CycleOffset + m_CycleOffset, m_Speed));

    // 5. Motion at the previous time.
    if (motion)
    {
        // The generic motion is finished here. The humanoid one is only prepared, because
        // EvaluateHumanClip needs the curves of the current time, sampled in step 6.
        if (humanoid)
            SamplePreviousHumanX(muscle, timeInput, *out.rootMotion, *m_SamplingState);
        else
            EvaluateGenericRootMotion(muscle, timeInput, *out.rootMotion, *m_SamplingState);
    }

    // 6. The curves at the sample time.
    EvaluationTempAllocator temp;
    const uint32_t clipCurves = GetClipCurveCount(muscle);
    // The count stored at binding and the clip's own count may differ. Taking the larger one lets
    // both the sampler and the maps index the buffer without running past its end.
    const uint32_t bufferCount = clipCurves > m_CurveCount ? clipCurves : m_CurveCount;
    float* curves = bufferCount > 0 ? static_cast<float*>(temp.Allocate(sizeof(float) * bufferCount, 16)) : nullptr;
    if (bufferCount > 0 && curves == nullptr)
    {
        FillValueArrayMask(*out.mask, 0);
        return;
    }
    if (curves != nullptr)
    {
        // Curves the sampler does not fill read as 0 rather than as leftover memory.
        std::memset(curves, 0, sizeof(float) * bufferCount);
        ClipValueBuffer buffer{curves, bufferCount};
        SampleClipAtTime(clip, sampleTime, *m_SamplingState, buffer);
    }

    // 7. Values from the clip.
    const ValueArray* source =
        (m_WriteDefaults || input.layerValues == nullptr) ? constant.defaultValues : input.layerValues;
    const ClipValueWriter writer{*m_ClipBindings, curves,        bufferCount, m_ClipBindings->integerTable,
                                 m_IntegerTableBytes, constant.integerStride};
    // Without any source the values the output holds stand in.
    writer.Write(source != nullptr ? *source : *out.values, *out.values, *out.mask, m_WriteDefaults);

    // 8. Deltas for additive and loop-blended clips.
    const bool additive = input.additive;
    const bool loopBlend = muscle.m_LoopTime && muscle.m_LoopBlend;
    ValueArray* startValues = nullptr;
    ValueArray* stopValues = nullptr;
    ValueArray* referenceValues = nullptr;
    if ((additive || loopBlend) && constant.valueConstant != nullptr)
    {
        startValues = CreateValueArray(*constant.valueConstant, temp);
        stopValues = CreateValueArray(*constant.valueConstant, temp);
        referenceValues = CreateValueArray(*constant.valueConstant, temp);
        if (startValues != nullptr && stopValues != nullptr && referenceValues != nullptr)
        {
            // Values without a delta stay the values themselves (no change).
            CopyValueArray(*out.values, *startValues);
            CopyValueArray(*out.values, *stopValues);
            CopyValueArray(*out.values, *referenceValues);
            // Has to follow both Write, which sets the mask it reads, and the copies above, which
            // it overwrites only where a delta exists.
            writer.WriteDeltas(muscle, *out.mask, *startValues, *stopValues, *referenceValues);
        }
    }

    // 9-11. Root motion and the human pose.
    if (motion)
    {
        const AvatarConstant* avatar = constant.avatar;
        const bool hasRootBone = avatar != nullptr && avatar->m_RootMotionBoneIndex != -1;
        if (humanoid)
        {
            if (out.humanPose != nullptr && curves != nullptr)
            {
                EvaluateHumanClip(muscle, timeInput, curves, *out.rootMotion, *out.humanPose, *m_SamplingState);
                if (additive)
                {
                    void* storage = temp.Allocate(sizeof(HumanPose), alignof(HumanPose));
                    if (storage != nullptr)
                    {
                        HumanPose* reference = new (storage) HumanPose();
                        ResetHumanPose(*reference);
                        // The pose to subtract comes from the clip's explicit reference pose if it
                        // has one, otherwise from the start values of its deltas.
                        if (muscle.m_ValueArrayReferencePose.size > 0)
                            HumanPoseFromClipValues(muscle, muscle.m_ValueArrayReferencePose.begin(), *reference);
                        else
                            HumanPoseFromDeltaStart(muscle, *reference);
                        if (muscle.m_Mirror)
                            MirrorHumanPose(*reference);
                        // The reference body relative to the motion, as the pose's.
                        const xform relative = ComposeX(InverseX(out.rootMotion->motionX), reference->m_RootX);
                        // If the motion is at (1, 0, 0) and the reference body at (1, 1, 0), with
                        // no rotation, the relative body is (0, 1, 0). This must happen before the
                        // root motion is reset below, because it reads motionX.
                        reference->m_RootX = relative;
                        SubtractHumanPose(*out.humanPose, *out.humanPose, *reference);
                        // The difference of two poses has no goal positions to reach, so the goals
                        // are set to identity with weight 0.
                        for (HumanGoal& goal : out.humanPose->m_GoalArray)
                        {
                            goal.m_X = IdentityXform();
                            goal.m_WeightT = 0.0f;
                            goal.m_WeightR = 0.0f;
                        }
                        ResetRootMotionOutput(*out.rootMotion);
                    }
                }
                // Copied last, so the second pose also holds the subtracted version in the
                // additive case.
                if (out.secondHumanPose != nullptr)
                    CopyHumanPose(*out.secondHumanPose, *out.humanPose, false);
            }
        }
        else if (hasRootBone)
        {
            // An additive clip contributes no root motion, and its bone values are left as
            // sampled.
            if (additive)
                ResetRootMotionOutput(*out.rootMotion);
            else
            {
                // The sampled, start and stop values each lose the motion of their own moment.
                // Otherwise the stop-to-start difference used for loop blending would still
                // contain the distance travelled in one cycle.
                ExtractGenericRootMotion(*avatar, constant.skeletonValueMap, out.rootMotion->motionX, *out.values, temp);
                if (loopBlend && startValues != nullptr && stopValues != nullptr)
                {
                    ExtractGenericRootMotion(*avatar, constant.skeletonValueMap, out.rootMotion->motionStartX,
                                             *startValues, temp);
                    ExtractGenericRootMotion(*avatar, constant.skeletonValueMap, out.rootMotion->motionStopX,
                                             *stopValues, temp);
                }
            }
        }

        // 11. Gravity weight, and the velocities as deltas unless they blend linearly.
        RootMotionOutput& rm = *out.rootMotion;
        // A gravity value marked in the mask wins. Failing that, a clip with neither humanoid nor
        // root bone gets full weight, and the others get 1 or 0 depending on m_LoopBlendPositionY.
        const int32_t gravity = constant.gravityWeightIndex;
        if (gravity != -1 && static_cast<uint32_t>(gravity) < out.values->m_FloatValues.size &&
            out.mask->m_FloatValues[gravity] != 0)
            rm.gravityWeight = out.values->m_FloatValues[gravity];
        else if (!humanoid && !hasRootBone)
            rm.gravityWeight = 1.0f;
        else
            rm.gravityWeight = muscle.m_LoopBlendPositionY ? 1.0f : 0.0f;
        // Turns rates into the change over this step: a velocity of 2 with a deltaTime of 0.5
        // becomes 1. With linear velocity blending they stay rates.
        if (!frame.m_LinearVelocityBlending)
        {
            ScaleLanes(rm.velocity, rm.deltaTime);
            ScaleLanes(rm.angularVelocity, rm.deltaTime);
        }
    }

    // 12. Additive and loop-blend corrections.
    if (additive && referenceValues != nullptr)
        SubtractValueArrayReference(*referenceValues, *out.values, *out.mask);
    if (loopBlend && startValues != nullptr && stopValues != nullptr)
        AddValueArrayDifference(*stopValues, *startValues, *out.values, *out.mask, cycles);
    if (referenceValues != nullptr)
        DestroyValueArray(referenceValues, temp);
    if (stopValues != nullptr)
        DestroyValueArray(stopValues, temp);
    if (startValues != nullptr)
        DestroyValueArray(startValues, temp);
    temp.Deallocate(curves);
}

void AnimationClipPlayable::CollectClipEventInfo(dynamic_array<ClipEventInfo>& events, float weight)
{
    // Weight 0 normally silences a clip, but the frame that enters or leaves a state still
    // reports, so that events at its edges are not lost. Before time has first moved nothing is
    // reported.
    if (m_TimeState != 0 && m_Clip != nullptr && m_ClipConstant != nullptr && !m_Clip->m_Events.empty() &&
        (weight > 0.0f || (m_TimeFlags & (kClipTimeStateEnter | kClipTimeStateExit)) != 0))
    {
        const ClipMuscleConstant& muscle = *m_ClipConstant;
        const float clipLength = ClipLengthOf(m_Clip);
        // Only the divisor is replaced by 1. clipLength itself stays 0, so the cycle and
        // transition terms below add nothing for an empty clip.
        const float length = clipLength == 0.0f ? 1.0f : clipLength;
        const float speed = m_Speed * m_StateInfo.m_SpeedMultiplier;
        const float cycleOffset = muscle.m_CycleOffset + m_CycleOffset;
        const float normalized = FiniteOrZero(m_Time / length);
        const float previousNormalized = FiniteOrZero(m_PreviousTime / length);
        const bool negative = m_Time < 0.0f;
        float fraction = 0.0f;
        float cycles = 0.0f;
        float previousCycles = 0.0f;
        float time = ClipTimeFromNormalizedTime(muscle.m_LoopTime, fraction, cycles, negative, normalized,
                                                muscle.m_StartTime, muscle.m_StopTime, cycleOffset, m_Speed);
        float previousTime = ClipTimeFromNormalizedTime(muscle.m_LoopTime, fraction, previousCycles, negative,
                                                        previousNormalized, muscle.m_StartTime, muscle.m_StopTime,
                                                        cycleOffset, m_Speed);
        // Unwraps the time so that the span runs on across the loop point. With length 2, a
        // previous time of 1.9 in cycle 0 and a time of 0.1 in cycle 1 become 1.9 and 2.1; playing
        // backwards subtracts instead.
        if (cycles > previousCycles && speed > 0.0f)
            time += clipLength * (cycles - previousCycles);
        if (cycles < previousCycles && speed < 0.0f)
            time -= clipLength * (previousCycles - cycles);

        const float sign = speed >= 0.0f ? 1.0f : -1.0f;
        // Moves the previous time slightly against the playing direction, so that the entry time
        // itself lies inside the span. Forward from 0 it becomes -0.000001, backward +0.000001.
        if ((m_TimeFlags & kClipTimeStateEnter) != 0)
            previousTime -= 0.000001f * sign;
        else if ((m_TimeFlags & kClipTimeStateExit) != 0 && muscle.m_LoopTime && m_StateMachineMemory != nullptr)
        {
            // Nothing is reported past the end of the transition out of the state.
            const StateMachineMemory& memory = *m_StateMachineMemory;
            const float start = FiniteOrZero(memory.m_TransitionStartTime);
            float startFraction = 0.0f;
            float startCycles = 0.0f;
            const float e = ClipTimeFromNormalizedTime(true, startFraction, startCycles, start < 0.0f, start,
                                                       muscle.m_StartTime, muscle.m_StopTime, cycleOffset, m_Speed);
            // A transition starting exactly on a loop point maps to clip time 0 of the next cycle,
            // though it belongs to the end of the one before. One more length moves it there.
            const float extra = (startCycles != 0.0f && e == 0.0f) ? 1.0f : 0.0f;
            // A fixed transition already gives its duration in clip time, the other kind as a
            // fraction of the clip: 0.25 of length 2 is 0.5. Starting at clip time 1.2, that
            // transition ends at 1.7.
            const float duration =
                memory.m_FixedTransition ? memory.m_TransitionDuration : clipLength * memory.m_TransitionDuration;
            const float end = duration + e + clipLength * extra;
            // With end 2.5, a span from 2.4 to 2.7 is cut to 2.4 to 2.5. One from 2.6 to 2.7
            // collapses to 2.5 at both ends and so covers no time.
            if (time >= end)
            {
                if (previousTime > end)
                    previousTime = end;
                time = end;
            }
        }

        ClipEventInfo info;
        info.clip = m_Clip;
        info.time = time;
        info.previousTime = previousTime;
        info.stateInfo = m_StateInfo;
        info.clipInstanceID = m_Clip->GetInstanceID();
        info.weight = weight;
        info.speed = speed;
        events.push_back(info);
    }
    // Runs whether or not this clip reported anything, with the same weight.
    AnimationPlayable::CollectClipEventInfo(events, weight);
}
