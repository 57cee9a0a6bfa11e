/*
 * Supplies the float math that scripts call, as small static functions built on one another. The
 * trigonometric functions, Pow and Log compute in double and narrow the result once. Wrap turns
 * angle differences into a single turn for the degree functions, ClampUnit bounds the
 * interpolation factors, and the two short damping forms fetch the frame's delta time and end in
 * the six-argument DampTowards. The one stored value is Epsilon, which InitMathfStatics writes
 * into the class's static data and NearlyEqual reads back through Epsilon().
 */
#include "ScriptingAPI/Mathf.h"

#include <cmath>
#include <cstdint>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Runtime/Core/Math/PortableMath.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/InternalCall.h"

using QuarnEngine::Mathf;

namespace quarnapi
{
QuarnEngine::MathfLimits GetMathfLimits()
{
    // For a float, min() is the smallest positive normal value, not the most negative number.
    return QuarnEngine::MathfLimits{std::numeric_limits<float>::min(), std::numeric_limits<float>::denorm_min(), Bool::From(true)};
}

void InitMathfStatics()
{
    const QuarnEngine::MathfLimits limits = GetMathfLimits();
    // With the flush flag set, about 1.18e-38 is stored; a denormal would itself be flushed and
    // then compare equal to zero.
    static_cast<MathfStatics*>(mr::ClassOf<Mathf>()->staticData)->Epsilon =
        limits.flushesDenormalsToZero.IsTrue() ? limits.smallestNormal : limits.smallestDenormal;
}
}  // namespace quarnapi

namespace
{
// Rounds to the nearest integer, halves to the even neighbour, from the
// value's split into integer part and fraction.
double RoundHalfToEven(float value)
{
    // Widening keeps the 0.5 added below exact where it matters: in float, 0.49999997 + 0.5 rounds
    // up to 1, while in double the sum stays under 1 and floor gives 0.
    const double widened = value;
    double integral;
    const double fraction = std::modf(widened, &integral);
    const bool even = std::fmod(integral, 2.0) == 0.0;
    if (widened >= 0.0)
    {
        // A half is settled by parity: 2.5 splits into 2 and 0.5 and stays 2, while 3.5 has the
        // odd part 3 and becomes 4.
        if (fraction != 0.5)
            return std::floor(widened + 0.5);
        return even ? integral : integral + 1.0;
    }
    // Negative values and NaN arrive here. modf gives both parts the value's sign, so -2.5 has the
    // fraction -0.5 and becomes -2; -2.6 becomes ceil(-3.1) = -3, and NaN stays NaN.
    if (fraction != -0.5)
        return std::ceil(widened - 0.5);
    return even ? integral : integral - 1.0;
}

// Truncation toward zero; a value outside the 32-bit range (or NaN) gives
// the processor's integer indefinite, -2147483648.
int32_t TruncateToInteger(double value)
{
    // NaN fails both comparisons, so the negated test catches it. The lower bound is one below
    // INT32_MIN because -2147483648.9 still truncates into range; casting a value outside the
    // range would be undefined.
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

float FrameDeltaTime()
{
    typedef float DeltaTimeCall();
    // The first parentheses obtain the engine's function, the second call it, so the delta time is
    // asked for afresh on each use.
    return quarnapi::InternalCall<"QuarnEngine.Time::get_deltaTime()", DeltaTimeCall>()();
}
}  // namespace

namespace QuarnEngine
{
float Mathf::Epsilon()
{
    return mr::StaticsOf<Mathf, quarnapi::MathfStatics>().Epsilon;
}

float Mathf::Sin(float angle) { return static_cast<float>(PortableSin(angle)); }
float Mathf::Cos(float angle) { return static_cast<float>(PortableCos(angle)); }
float Mathf::Tan(float angle) { return static_cast<float>(PortableTan(angle)); }
float Mathf::Asin(float value) { return static_cast<float>(PortableAsin(value)); }
float Mathf::Acos(float value) { return static_cast<float>(PortableAcos(value)); }
float Mathf::Atan(float value) { return static_cast<float>(PortableAtan(value)); }
float Mathf::Atan2(float y, float x) { return static_cast<float>(PortableAtan2(y, x)); }
float Mathf::Sqrt(float value) { return std::sqrt(value); }
float Mathf::Abs(float value) { return std::fabs(value); }
// The order of the arguments matters with NaN: Min(NaN, 1) is 1, but Min(1, NaN) is NaN.
float Mathf::Min(float a, float b) { return a < b ? a : b; }
float Mathf::Max(float a, float b) { return a > b ? a : b; }
int32_t Mathf::Min(int32_t a, int32_t b) { return a < b ? a : b; }
int32_t Mathf::Max(int32_t a, int32_t b) { return a > b ? a : b; }
float Mathf::Pow(float base, float power) { return static_cast<float>(PortablePow(base, power)); }

float Mathf::Log(float value, float base)
{
    const float result = static_cast<float>(PortableLog(value) / PortableLog(base));
    // Log(1, 0.5) divides 0 by a negative number, giving -0, which equals 0 and is returned as
    // plain 0.
    return result == 0.0f ? 0.0f : result;
}

float Mathf::Ceil(float value) { return std::ceil(value); }
float Mathf::Floor(float value) { return std::floor(value); }
float Mathf::Round(float value) { return static_cast<float>(RoundHalfToEven(value)); }
int32_t Mathf::CeilToInteger(float value) { return TruncateToInteger(std::ceil(value)); }
// Floor has to come before the truncation, which alone would turn -0.5 into 0 instead of -1.
int32_t Mathf::FloorToInteger(float value) { return TruncateToInteger(std::floor(value)); }
int32_t Mathf::RoundToInteger(float value) { return TruncateToInteger(RoundHalfToEven(value)); }
float Mathf::Sign(float value) { return value < 0.0f ? -1.0f : 1.0f; }

float Mathf::Clamp(float value, float min, float max)
{
    // With crossed bounds the order of the tests decides: Clamp(5, 10, 0) gives 10 and Clamp(20,
    // 10, 0) gives 0.
    if (value < min)
        return min;
    if (value > max)
        return max;
    return value;
}

int32_t Mathf::Clamp(int32_t value, int32_t min, int32_t max)
{
    if (value < min)
        return min;
    if (value > max)
        return max;
    return value;
}

// Tested one bound at a time, so a NaN passes through both (Min(NaN, 1)
// would give 1).
float Mathf::ClampUnit(float value)
{
    if (value < 0.0f)
        return 0.0f;
    if (value > 1.0f)
        return 1.0f;
    return value;
}

float Mathf::Lerp(float a, float b, float t) { return a + (b - a) * ClampUnit(t); }

float Mathf::LerpDegrees(float a, float b, float t)
{
    // From 350 to 10 the difference -340 wraps to 20; from 10 to 350 it is 340 and becomes -20
    // below. The result is not wrapped again, so 350 to 10 at t = 1 gives 370.
    float delta = Wrap(b - a, 360.0f);
    if (delta > 180.0f)
        delta -= 360.0f;
    return a + delta * ClampUnit(t);
}

float Mathf::StepTowards(float current, float target, float maxDelta)
{
    // Landing on the target exactly keeps the last step from passing it: 9.5 towards 10 by at most
    // 1 gives 10, not 10.5.
    if (Abs(target - current) <= maxDelta)
        return target;
    return current + Sign(target - current) * maxDelta;
}

float Mathf::SmoothStep(float from, float to, float t)
{
    t = ClampUnit(t);
    // This is 3t² - 2t³; t = 0.25 gives 0.1875 - 0.03125 = 0.15625. Regrouping the products could
    // change the rounding.
    t = t * (t * 3.0f) + t * (t * (t * -2.0f));
    return to * t + (1.0f - t) * from;
}

Bool Mathf::NearlyEqual(float a, float b)
{
    // The relative part governs ordinary sizes, about 0.001 for values near 1000. Near zero it
    // vanishes and Epsilon * 8 takes over, so that two zeros still pass the strict comparison.
    const float relative = 1e-6f * Max(Abs(a), Abs(b));
    return Bool::From(Abs(b - a) < Max(relative, Epsilon() * 8.0f));
}

float Mathf::DampTowards(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed, float deltaTime)
{
    // The floor keeps the division below finite when smoothTime is zero or negative.
    smoothTime = Max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    // Approximates exp(-x) without a library call: x = 1 gives 1 / 2.715, about 0.368.
    const float decay = 1.0f / (x + 1.0f + x * (x * 0.48f) + x * (x * (x * 0.235f)));
    const float givenTarget = target;
    float change = current - target;
    // Bounding the distance bounds the speed; an infinite maxSpeed leaves the distance as it is.
    const float limit = maxSpeed * smoothTime;
    if (change > limit)
        change = limit;
    if (change < -limit)
        change = -limit;
    const float goal = current - change;
    // From 0 to 10 at rest, with smoothTime 1 and deltaTime 0.5: omega is 2, change -10 and temp
    // -10, so output is 10 - 20 * 0.368, about 2.63, and the new velocity about 7.37.
    const float temp = (currentVelocity + omega * change) * deltaTime;
    float output = goal + (change + temp) * decay;
    // True when the output went past a target above, or reached or passed one that is not above
    // current.
    if ((givenTarget - current > 0.0f) == (output > givenTarget))
    {
        // Overshot: stop at the target. A step of no time leaves no speed
        // (the quotient would be 0 / 0).
        output = givenTarget;
        currentVelocity = deltaTime != 0.0f ? (givenTarget - givenTarget) / deltaTime : 0.0f;
    }
    else
        currentVelocity = (currentVelocity - omega * temp) * decay;
    return output;
}

float Mathf::DampTowards(float current, float target, float& currentVelocity, float smoothTime)
{
    return DampTowards(current, target, currentVelocity, smoothTime, Infinity, FrameDeltaTime());
}

float Mathf::DampTowardsDegrees(float current, float target, float& currentVelocity, float smoothTime)
{
    // Moves the target to the nearest equivalent angle: from 350 to 10 it becomes 370, so the
    // result may leave the range of one turn.
    target = current + DegreesDelta(current, target);
    return DampTowards(current, target, currentVelocity, smoothTime, Infinity, FrameDeltaTime());
}

// Floor makes negative values wrap upwards for a positive length: Wrap(-30, 360) is -30 + 360 =
// 330.
float Mathf::Wrap(float t, float length) { return t - Floor(t / length) * length; }

float Mathf::DegreesDelta(float current, float target)
{
    const float delta = Wrap(target - current, 360.0f);
    // Half a turn in either direction comes out as +180, since -180 wraps to 180 and is not above
    // it.
    return delta > 180.0f ? delta - 360.0f : delta;
}

float Mathf::LerpFactor(float a, float b, float value)
{
    // Guards the division; a falling range works too, as LerpFactor(10, 0, 2.5) is -7.5 / -10 =
    // 0.75.
    if (a != b)
        return ClampUnit((value - a) / (b - a));
    return 0.0f;
}
}  // namespace QuarnEngine
