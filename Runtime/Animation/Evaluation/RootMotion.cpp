/*
 * Samples a clip at two times, forms the rigid motion between them and stores it as per-second
 * velocities with a deltaTime in a RootMotionOutput. EvaluateGenericRootMotion runs the whole
 * path: times to clip times, curve samples, ground projection and offsets for root curves, the
 * chained delta, then ComputeRootVelocities. DeltaTransform goes the other way, multiplying the
 * velocities by deltaTime, so deltaTime has to be written before either direction is used.
 * SamplePreviousHumanX fills separate fields from the previous time alone. The caller owns the
 * sampling state.
 */
#include "Runtime/Animation/Evaluation/RootMotion.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Runtime/Animation/Evaluation/ClipSampling.h"
#include "Runtime/Animation/Evaluation/EvaluationMath.h"

namespace motari
{
namespace animation
{
using namespace evalmath;

namespace
{
constexpr float kRootMotionPi = 3.14159265f;
constexpr float kRootMotionTwoPi = 6.28318531f;
constexpr float kDegreesToRadians = 0.017453292f;
// Slightly below pi/2 (1.5707963), where the tangent taken in OrientationOffsetRotation has its
// pole.
constexpr float kHalfAngleLimit = 1.5707954f;
// Beyond this many loop boundaries in one evaluation the motion is that of
// this many (a clip played for billions of cycles in one frame).
constexpr uint32_t kMaxCyclesPerEvaluation = 1u << 30;

float4 Float4From3(const float3& v)
{
    return float4{v.x, v.y, v.z, 0.0f};
}

void ClearVelocities(RootMotionOutput& out)
{
    out.velocity = float4{};
    out.angularVelocity = float4{};
}
}  // namespace

float RootMotionSin(float angle)
{
    return PolySin(angle);
}

float RootMotionCos(float angle)
{
    return PolyCos(angle);
}

// Finds where q takes the Y axis, builds the shortest rotation r that brings that axis back
// upright, and applies r after q. What is left turns about Y, so the dropped x and z of p hold
// rounding alone.
float4 ProjectRotationOnGround(const float4& q)
{
    const float3 up{2.0f * (q.x * q.y - q.z * q.w), 2.0f * (q.y * q.y + q.w * q.w) - 1.0f,
                    2.0f * (q.y * q.z + q.x * q.w), 0.0f};
    const float upLength = std::sqrt(Dot3(up, up));
    // up x (0, 1, 0) and up . (0, 1, 0) + |up|.
    const float4 r = NormalizeQuat(float4{-up.z, 0.0f, up.x, up.y + upLength});
    const float4 p = QuatMul(r, q);
    return NormalizeQuat(float4{0.0f, p.y, 0.0f, p.w});
}

float4 OrientationOffsetRotation(float offsetDegrees)
{
    // Wraps on the absolute angle: 450 degrees is 7.854, plus pi 10.996, less one full turn 4.712,
    // less pi 1.571, which is 90 degrees. The sign comes back afterwards, so -450 gives -90.
    const float a = offsetDegrees * kDegreesToRadians;
    float b = std::fabs(a) + kRootMotionPi;
    b = b - std::trunc(b / kRootMotionTwoPi) * kRootMotionTwoPi - kRootMotionPi;
    if (a < 0.0f)
        b = -b;
    const float h = std::clamp(b * 0.5f, -kHalfAngleLimit, kHalfAngleLimit);
    // (0, tan h, 0, 1) normalised is (0, sin h, 0, cos h) with w kept positive. For 60 degrees h
    // is 0.5236 and the tangent 0.577, giving y 0.5 and w 0.866.
    return NormalizeQuat(float4{0.0f, PolySin(h) / PolyCos(h), 0.0f, 1.0f});
}

xform CycleTransformPower(const xform& d, int32_t n)
{
    if (n <= 0)
        return IdentityX();
    if (n == 1)
        return d;
    // Powers of one transform commute, so squaring gives the same motion as
    // n - 1 compositions in log2(n) steps.
    xform result = IdentityX();
    xform base = d;
    uint32_t remaining = static_cast<uint32_t>(n);
    // Walks the bits of n from the lowest while base runs through d, d^2, d^4. For n = 5 (binary
    // 101) result takes in d and d^4.
    while (remaining != 0)
    {
        if ((remaining & 1u) != 0)
        {
            result = ComposeX(result, base);
            result.q = NormalizeQuat(result.q);
        }
        remaining >>= 1;
        if (remaining != 0)
        {
            base = ComposeX(base, base);
            // Squaring would also compound an error in the quaternion's length, so it is removed
            // at each step.
            base.q = NormalizeQuat(base.q);
        }
    }
    return result;
}

xform MotionDeltaAcrossCycles(const xform& current, const xform& previous, const xform& start, const xform& stop,
                              uint32_t cycles)
{
    xform result;
    if (cycles == 0)
        result = InverseComposeX(previous, current);
    else
    {
        xform toStop = InverseComposeX(previous, stop);
        if (cycles >= 2)
        {
            // The whole cycles between the first and the last boundary: 3 boundaries give 2. The
            // cap keeps the cast to int32_t in range.
            const uint32_t whole = std::min(cycles, kMaxCyclesPerEvaluation) - 1;
            toStop = ComposeX(toStop, CycleTransformPower(InverseComposeX(start, stop), static_cast<int32_t>(whole)));
        }
        result = ComposeX(toStop, InverseComposeX(start, current));
    }
    result.s = float3{1.0f, 1.0f, 1.0f, 0.0f};
    return result;
}

float4 DeltaPosition(const RootMotionOutput& out)
{
    return float4{out.velocity.x * out.deltaTime, out.velocity.y * out.deltaTime, out.velocity.z * out.deltaTime,
                  0.0f};
}

float4 DeltaRotation(const RootMotionOutput& out)
{
    // The vector's length is the angle and its direction the axis. A zero length has no axis and
    // would divide by zero, hence the identity.
    const float3 v{out.angularVelocity.x * out.deltaTime, out.angularVelocity.y * out.deltaTime,
                   out.angularVelocity.z * out.deltaTime, 0.0f};
    const float theta = std::sqrt(Dot3(v, v));
    if (theta == 0.0f)
        return IdentityQuaternion();
    const float scale = PolySin(theta * 0.5f) / theta;
    return float4{v.x * scale, v.y * scale, v.z * scale, PolyCos(theta * 0.5f)};
}

xform DeltaTransform(const RootMotionOutput& out)
{
    xform x;
    const float4 t = DeltaPosition(out);
    x.t = float3{t.x, t.y, t.z, 0.0f};
    x.q = DeltaRotation(out);
    return x;
}

void SetVelocityFromTranslation(RootMotionOutput& out, const float4& d)
{
    if (out.deltaTime == 0.0f)
    {
        out.velocity = float4{};
        return;
    }
    out.velocity = float4{d.x / out.deltaTime, d.y / out.deltaTime, d.z / out.deltaTime, 0.0f};
}

// Undoes DeltaTransform up to the polynomials' error. Needs out.deltaTime set first; a negative
// one is fine, since multiplying by it again restores the delta. The sign of q.w is not looked at,
// so the rotation has to come with w >= 0, as EvaluateGenericRootMotion builds it.
void ComputeRootVelocities(RootMotionOutput& out, const xform& delta)
{
    SetVelocityFromTranslation(out, Float4From3(delta.t));
    if (out.deltaTime == 0.0f)
    {
        out.angularVelocity = float4{};
        return;
    }
    const float4 q = NormalizeQuat(delta.q);
    // The sine of half the angle, so the arcsine below gives the half angle and q / a the axis.
    const float a = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    if (a == 0.0f)
    {
        out.angularVelocity = float4{};
        return;
    }
    // An arcsine of a; a may pass 1 by a rounding step.
    const float half =
        1.57046f - std::sqrt(std::max(1.0f - a, 0.0f)) * (1.57046f - 0.202755f * a + 0.0472596f * a * a);
    const float scale = 2.0f * half / a / out.deltaTime;
    out.angularVelocity = float4{q.x * scale, q.y * scale, q.z * scale, 0.0f};
}

void EvaluateGenericRootMotion(const ClipMuscleConstant& constant, const ClipTimeInput& input, RootMotionOutput& out,
                               ClipSamplingState& state)
{
    ClearVelocities(out);
    out.motionX = IdentityX();
    const bool hasMotion = HasMotionCurves(constant);
    const bool hasRoot = HasRootCurves(constant);
    // deltaTime, motionStartX and motionStopX keep what the caller had in them.
    if (!hasMotion && !hasRoot)
        return;

    const bool negative = input.normalizedTime < 0.0f;
    const float cycleOffset = constant.m_CycleOffset + input.cycleOffset;
    float previousNormalized = 0.0f, previousCycles = 0.0f, currentNormalized = 0.0f, currentCycles = 0.0f;
    const float previousTime = ClipTimeFromNormalizedTime(constant.m_LoopTime, previousNormalized, previousCycles,
                                                          negative, input.previousNormalizedTime,
                                                          constant.m_StartTime, constant.m_StopTime, cycleOffset,
                                                          input.speed);
    const float currentTime =
        ClipTimeFromNormalizedTime(constant.m_LoopTime, currentNormalized, currentCycles, negative,
                                   input.normalizedTime, constant.m_StartTime, constant.m_StopTime, cycleOffset,
                                   input.speed);

    xform start, stop, previous, current;
    if (hasMotion)
    {
        start = MotionStartX(constant);
        stop = MotionStopX(constant);
        previous = SampleMotionX(constant, state, previousTime);
        current = SampleMotionX(constant, state, currentTime);
    }
    else
    {
        start = RootStartX(constant);
        stop = RootStopX(constant);
        previous = SampleRootX(constant, state, previousTime);
        current = SampleRootX(constant, state, currentTime);
        // Start comes first because the last loop over this array uses entry 0 as the reference
        // for the others.
        xform* all[4] = {&start, &stop, &previous, &current};
        for (xform* x : all)
            x->q = ProjectRotationOnGround(x->q);

        float4 offsetQ = OrientationOffsetRotation(constant.m_OrientationOffsetY);
        // With m_KeepOriginalPositionY the start lands at height m_Level: start 1.2 and level 0.5
        // give an offset of -0.7. The offsets are worked out before the loop below, which
        // overwrites start.
        float3 offsetT{0.0f, constant.m_Level, 0.0f, 0.0f};
        if (constant.m_KeepOriginalPositionY)
            offsetT.y = constant.m_Level - start.t.y;
        if (constant.m_KeepOriginalPositionXZ)
        {
            offsetT.x = -start.t.x;
            offsetT.z = -start.t.z;
        }
        if (constant.m_KeepOriginalOrientation)
            offsetQ = NormalizeQuat(QuatMul(offsetQ, Conjugate(start.q)));
        for (xform* x : all)
        {
            x->t = Add3(x->t, offsetT);
            x->q = NormalizeQuat(QuatMul(offsetQ, x->q));
        }
        // A blended part takes the start's value in every sample, so it cancels out of the delta.
        for (int32_t i = 1; i < 4; ++i)
        {
            if (constant.m_LoopBlendOrientation)
                all[i]->q = start.q;
            if (constant.m_LoopBlendPositionY)
                all[i]->t.y = start.t.y;
            if (constant.m_LoopBlendPositionXZ)
            {
                all[i]->t.x = start.t.x;
                all[i]->t.z = start.t.z;
            }
        }
    }
    // Stored before the possible exchange below, so these stay in clip order whichever way time
    // runs.
    out.motionX = current;
    out.motionStartX = start;
    out.motionStopX = stop;

    xform delta;
    if (constant.m_LoopTime)
    {
        const double boundaries = static_cast<double>(currentCycles) - static_cast<double>(previousCycles);
        // Going against the sign of speed, the path leaves the cycle at its start and enters the
        // next at its stop, so the two change roles. With no boundary crossed neither is used.
        if ((boundaries < 0.0) != std::signbit(input.speed))
            std::swap(start, stop);
        // Clamped while still a double, because converting a value too large for uint32_t is
        // undefined.
        const double count = std::min(std::fabs(boundaries), static_cast<double>(kMaxCyclesPerEvaluation));
        delta = MotionDeltaAcrossCycles(current, previous, start, stop, static_cast<uint32_t>(count));
    }
    else if (input.normalizedTime == input.previousNormalizedTime)
        delta = IdentityX();
    else
        delta = InverseComposeX(previous, current);

    // Dividing by w gives the tangent form of the rotation and also folds q and -q into one with
    // positive w. The small substitute keeps a half turn finite.
    const float w = std::fabs(delta.q.w) < 0.000001f ? 0.000001f : delta.q.w;
    float3 v{delta.q.x / w, delta.q.y / w, delta.q.z / w, 0.0f};
    // Tests hasRoot, not the source sampled: a clip with both kinds of curves takes its motion
    // curves but is still cut down to the turn about Y and the blend flags.
    if (hasRoot)
    {
        v = float3{0.0f, v.y, 0.0f, 0.0f};
        if (constant.m_LoopBlendPositionY)
            delta.t.y = 0.0f;
        if (constant.m_LoopBlendPositionXZ)
        {
            delta.t.x = 0.0f;
            delta.t.z = 0.0f;
        }
        if (constant.m_LoopBlendOrientation)
            v = float3{};
    }
    delta.q = NormalizeQuat(float4{v.x, v.y, v.z, 1.0f});

    // Seconds played, signed by the direction of time: 0.3 of a 1 s clip at speed 2 is 0.15. Speed
    // 0 gives 0, which makes ComputeRootVelocities write zero velocities.
    out.deltaTime = input.speed == 0.0f ? 0.0f
                                        : (input.normalizedTime - input.previousNormalizedTime) *
                                              (constant.m_StopTime - constant.m_StartTime) / std::fabs(input.speed);
    ComputeRootVelocities(out, delta);
}

void SamplePreviousHumanX(const ClipMuscleConstant& constant, const ClipTimeInput& input, RootMotionOutput& out,
                          ClipSamplingState& state)
{
    // The sign is taken from the current time, as in EvaluateGenericRootMotion, so both reach the
    // same previous clip time. The samples are stored raw, without ground projection or offsets.
    const bool negative = input.normalizedTime < 0.0f;
    float normalized = 0.0f, cycles = 0.0f;
    const float time = ClipTimeFromNormalizedTime(constant.m_LoopTime, normalized, cycles, negative,
                                                  input.previousNormalizedTime, constant.m_StartTime,
                                                  constant.m_StopTime, constant.m_CycleOffset + input.cycleOffset,
                                                  input.speed);
    out.previousMotionX = SampleMotionX(constant, state, time);
    out.previousRootX = SampleRootX(constant, state, time);
    out.leftFootX = SampleGoalX(constant, state, 0, time);
    out.rightFootX = SampleGoalX(constant, state, 1, time);
}
}  // namespace animation
}  // namespace motari
