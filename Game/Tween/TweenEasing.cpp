/*
 * Turns an easing number into a function that blends between two floats. Most curves compute a
 * shape factor from the progress, scale it by the distance e - s and add s, so a falling range
 * works like a rising one. The curves hold no state. TweenCurveFor and TweenCurveName index one
 * table, whose order has to match EasingKind. LerpAngleShortest stands apart and takes no curve.
 */
#include "Game/Tween/TweenEasing.h"

#include <cmath>

#include "Runtime/Core/Math/PortableMath.h"

namespace
{
const float kHalfPi = 1.5707964f;
const float kPi = 3.1415927f;
const float kTwoPi = 6.2831855f;

// The power is computed in double and rounded to float once, at the end.
float Pow2(float exponent)
{
    return static_cast<float>(PortablePow(2.0, static_cast<double>(exponent)));
}

float Clamp01(float v)
{
    // A NaN fails both comparisons and is returned unchanged.
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

float Linear(float s, float e, float v)
{
    return s + (e - s) * Clamp01(v);
}

float Spring(float s, float e, float v)
{
    // The clamp also keeps 1 - t from going negative, where the fractional power below would give
    // NaN. Inside the range the curve overshoots: from 2 to 6 it is at about 6.204 for 0.5.
    const float t = Clamp01(v);
    const float u = (PortableSinf(t * kPi * (0.2f + 2.5f * t * t * t)) *
                         static_cast<float>(PortablePow(static_cast<double>(1.0f - t), 2.2)) +
                     t) *
                    (1.0f + 1.2f * (1.0f - t));
    return s + (e - s) * u;
}

float EaseInQuad(float s, float e, float v)
{
    return (e - s) * v * v + s;
}
float EaseOutQuad(float s, float e, float v)
{
    return -(e - s) * v * (v - 2.0f) + s;
}
float EaseInOutQuad(float s, float e, float v)
{
    const float c = e - s;
    // Doubling splits the progress into two halves. At v = 0.5, w is 1 and the second half takes
    // over with w = 0, giving c / 2, where the first half also arrives.
    float w = v * 2.0f;
    if (w < 1.0f)
        return c / 2.0f * w * w + s;
    w -= 1.0f;
    return -c / 2.0f * (w * (w - 2.0f) - 1.0f) + s;
}

float EaseInCubic(float s, float e, float v)
{
    return (e - s) * v * v * v + s;
}
float EaseOutCubic(float s, float e, float v)
{
    const float w = v - 1.0f;
    return (e - s) * (w * w * w + 1.0f) + s;
}
float EaseInOutCubic(float s, float e, float v)
{
    const float c = e - s;
    float w = v * 2.0f;
    if (w < 1.0f)
        return c / 2.0f * w * w * w + s;
    // Subtracting 2 lets w run from -1 to 0 in the second half. For v = 0.75, w is -0.5 and the
    // factor is (-0.125 + 2) / 2 = 0.9375.
    w -= 2.0f;
    return c / 2.0f * (w * w * w + 2.0f) + s;
}

float EaseInQuart(float s, float e, float v)
{
    return (e - s) * v * v * v * v + s;
}
float EaseOutQuart(float s, float e, float v)
{
    const float w = v - 1.0f;
    // An even power loses the sign of w, hence the leading minus: v = 0.5 gives -(0.0625 - 1) =
    // 0.9375.
    return -(e - s) * (w * w * w * w - 1.0f) + s;
}
float EaseInOutQuart(float s, float e, float v)
{
    const float c = e - s;
    float w = v * 2.0f;
    if (w < 1.0f)
        return c / 2.0f * w * w * w * w + s;
    w -= 2.0f;
    return -c / 2.0f * (w * w * w * w - 2.0f) + s;
}

float EaseInQuint(float s, float e, float v)
{
    return (e - s) * v * v * v * v * v + s;
}
float EaseOutQuint(float s, float e, float v)
{
    const float w = v - 1.0f;
    return (e - s) * (w * w * w * w * w + 1.0f) + s;
}
float EaseInOutQuint(float s, float e, float v)
{
    const float c = e - s;
    float w = v * 2.0f;
    if (w < 1.0f)
        return c / 2.0f * w * w * w * w * w + s;
    w -= 2.0f;
    return c / 2.0f * (w * w * w * w * w + 2.0f) + s;
}

float EaseInSine(float s, float e, float v)
{
    const float c = e - s;
    return -c * PortableCosf(v * kHalfPi) + c + s;
}
float EaseOutSine(float s, float e, float v)
{
    return (e - s) * PortableSinf(v * kHalfPi) + s;
}
float EaseInOutSine(float s, float e, float v)
{
    return -(e - s) / 2.0f * (PortableCosf(kPi * v) - 1.0f) + s;
}

float EaseInExpo(float s, float e, float v)
{
    // At v = 0 the factor is 2^-10, about 0.001, so this curve starts slightly past s. EaseOutExpo
    // stops short of e by the same share.
    return (e - s) * Pow2(10.0f * (v - 1.0f)) + s;
}
float EaseOutExpo(float s, float e, float v)
{
    return (e - s) * (1.0f - Pow2(-10.0f * v)) + s;
}
float EaseInOutExpo(float s, float e, float v)
{
    const float c = e - s;
    float w = v * 2.0f;
    if (w < 1.0f)
        return c / 2.0f * Pow2(10.0f * (w - 1.0f)) + s;
    w -= 1.0f;
    return c / 2.0f * (2.0f - Pow2(-10.0f * w)) + s;
}

float EaseInCirc(float s, float e, float v)
{
    // v has to stay within -1..1; beyond that the square root gets a negative argument and the
    // result is NaN.
    return -(e - s) * (std::sqrt(1.0f - v * v) - 1.0f) + s;
}
float EaseOutCirc(float s, float e, float v)
{
    const float w = v - 1.0f;
    return (e - s) * std::sqrt(1.0f - w * w) + s;
}
float EaseInOutCirc(float s, float e, float v)
{
    const float c = e - s;
    float w = v * 2.0f;
    if (w < 1.0f)
        return -c / 2.0f * (std::sqrt(1.0f - w * w) - 1.0f) + s;
    w -= 2.0f;
    return c / 2.0f * (std::sqrt(1.0f - w * w) + 1.0f) + s;
}

float EaseOutBounce(float s, float e, float v)
{
    // Four parabolas with the same steepness, each centred on its own low point. For v = 0.5 the
    // second applies: w is about -0.04545 and u = 0.015625 + 0.75 = 0.765625.
    const float c = e - s;
    float u;
    if (v < 0.36363637f)
        u = 7.5625f * v * v;
    else if (v < 0.72727275f)
    {
        const float w = v - 0.54545456f;
        u = 7.5625f * w * w + 0.75f;
    }
    else if (static_cast<double>(v) < 0.9090909090909091)
    {
        const float w = v - 0.8181818f;
        u = 7.5625f * w * w + 0.9375f;
    }
    else
    {
        const float w = v - 0.95454544f;
        u = 7.5625f * w * w + 0.984375f;
    }
    return c * u + s;
}
float EaseInBounce(float s, float e, float v)
{
    const float c = e - s;
    // EaseOutBounce run backwards and turned upside down, over 0..c so that s is added once.
    return c - EaseOutBounce(0.0f, c, 1.0f - v) + s;
}
float EaseInOutBounce(float s, float e, float v)
{
    const float c = e - s;
    // Each half replays a full bounce at double speed and half height; the second is lifted by c /
    // 2.
    if (v < 0.5f)
        return (c - EaseOutBounce(0.0f, c, 1.0f - v * 2.0f)) * 0.5f + s;
    return EaseOutBounce(0.0f, c, v * 2.0f - 1.0f) * 0.5f + c * 0.5f + s;
}

float EaseInBack(float s, float e, float v)
{
    // The last factor is negative while v is below about 0.63, so the value first backs away from
    // the target: v = 0.5 gives about -0.0877 of the distance.
    return (e - s) * v * v * (2.70158f * v - 1.70158f) + s;
}
float EaseOutBack(float s, float e, float v)
{
    const float w = v - 1.0f;
    return (e - s) * (w * w * (2.70158f * w + 1.70158f) + 1.0f) + s;
}
float EaseInOutBack(float s, float e, float v)
{
    const float c = e - s;
    float w = v * 2.0f;
    // The two constants differ by exactly 1, which makes the factor 1 at w = 1 and joins the
    // halves at c / 2.
    if (w < 1.0f)
        return c / 2.0f * (w * w * (3.5949094f * w - 2.5949094f)) + s;
    w -= 2.0f;
    return c / 2.0f * (w * w * (3.5949094f * w + 2.5949094f) + 2.0f) + s;
}

const float kElasticPeriod = 0.3f;
// A quarter of the period, so the sine is at a peak where its argument, w or v, is 0.
const float kElasticShift = 0.075f;

float EaseInElastic(float s, float e, float v)
{
    // The exact ends are returned early because the formula misses them: at v = 0 it would leave
    // about -0.0005 of the distance.
    if (v == 0.0f)
        return s;
    if (v == 1.0f)
        return e;
    const float c = e - s;
    const float w = v - 1.0f;
    return s + c * Pow2(10.0f * w) * PortableSinf((w - kElasticShift) * -kTwoPi / kElasticPeriod);
}
float EaseOutElastic(float s, float e, float v)
{
    if (v == 0.0f)
        return s;
    if (v == 1.0f)
        return e;
    const float c = e - s;
    return s + c + c * Pow2(-10.0f * v) * PortableSinf((v - kElasticShift) * kTwoPi / kElasticPeriod);
}
float EaseInOutElastic(float s, float e, float v)
{
    if (v == 0.0f)
        return s;
    const float twice = v * 2.0f;
    if (twice == 2.0f)
        return e;
    const float c = e - s;
    // Centred on the midpoint: w runs from -1 to 0 in the first half and from 0 to 1 in the
    // second.
    const float w = twice - 1.0f;
    if (twice < 1.0f)
        return s + 0.5f * c * Pow2(10.0f * w) * PortableSinf((w - kElasticShift) * -kTwoPi / kElasticPeriod);
    return s + c + 0.5f * c * Pow2(-10.0f * w) * PortableSinf((w - kElasticShift) * kTwoPi / kElasticPeriod);
}

struct CurveEntry
{
    const char* name;
    TweenCurve curve;
};
// The index is the EasingKind value. The array size does not catch a swapped pair, so a new or
// moved curve must change here and in the enumeration together. TweenEngine.cpp also registers the
// managed enum's names from this table.
const CurveEntry kCurves[kEasingCurveCount] = {
    {"Linear", &Linear},
    {"Spring", &Spring},
    {"EaseInQuad", &EaseInQuad},
    {"EaseOutQuad", &EaseOutQuad},
    {"EaseInOutQuad", &EaseInOutQuad},
    {"EaseInCubic", &EaseInCubic},
    {"EaseOutCubic", &EaseOutCubic},
    {"EaseInOutCubic", &EaseInOutCubic},
    {"EaseInQuart", &EaseInQuart},
    {"EaseOutQuart", &EaseOutQuart},
    {"EaseInOutQuart", &EaseInOutQuart},
    {"EaseInQuint", &EaseInQuint},
    {"EaseOutQuint", &EaseOutQuint},
    {"EaseInOutQuint", &EaseInOutQuint},
    {"EaseInSine", &EaseInSine},
    {"EaseOutSine", &EaseOutSine},
    {"EaseInOutSine", &EaseInOutSine},
    {"EaseInExpo", &EaseInExpo},
    {"EaseOutExpo", &EaseOutExpo},
    {"EaseInOutExpo", &EaseInOutExpo},
    {"EaseInCirc", &EaseInCirc},
    {"EaseOutCirc", &EaseOutCirc},
    {"EaseInOutCirc", &EaseInOutCirc},
    {"EaseInBounce", &EaseInBounce},
    {"EaseOutBounce", &EaseOutBounce},
    {"EaseInOutBounce", &EaseInOutBounce},
    {"EaseInBack", &EaseInBack},
    {"EaseOutBack", &EaseOutBack},
    {"EaseInOutBack", &EaseInOutBack},
    {"EaseInElastic", &EaseInElastic},
    {"EaseOutElastic", &EaseOutElastic},
    {"EaseInOutElastic", &EaseInOutElastic},
};
}  // namespace

TweenCurve TweenCurveFor(int32_t kind)
{
    if (kind < 0 || kind >= kEasingCurveCount)
        return nullptr;
    return kCurves[kind].curve;
}

const char* TweenCurveName(int32_t kind)
{
    if (kind < 0 || kind >= kEasingCurveCount)
        return nullptr;
    return kCurves[kind].name;
}

float LerpAngleShortest(float start, float end, float value)
{
    // One turn at most is added or taken off, so start and end should differ by no more than 540
    // degrees. For 350 to 10 the difference is -340 and the step becomes 360 - 350 + 10 = 20. A
    // difference of exactly 180 is left as it is.
    if (end - start < -180.0f)
        return start + (360.0f - start + end) * value;
    if (end - start > 180.0f)
        return start - (360.0f - end + start) * value;
    return start + (end - start) * value;
}
