// The tween engine's 32 easing curves and its shortest-turn angle
// interpolation. A curve maps (start, end, value) to the eased value, value
// being the progress (0 at the start, 1 at the end); values outside 0..1
// extrapolate except where a curve clamps. Single precision throughout; the
// transcendental parts go through the portable functions, so every machine
// gives the same bits.
#pragma once

#include <cstdint>

// The curve an EasingKind value selects; values 0 to 31 select the curves in
// this order, kEasingNone (32) and above none.
enum class EasingKind : int32_t
{
    Linear = 0,
    Spring,
    EaseInQuad,
    EaseOutQuad,
    EaseInOutQuad,
    EaseInCubic,
    EaseOutCubic,
    EaseInOutCubic,
    EaseInQuart,
    EaseOutQuart,
    EaseInOutQuart,
    EaseInQuint,
    EaseOutQuint,
    EaseInOutQuint,
    EaseInSine,
    EaseOutSine,
    EaseInOutSine,
    EaseInExpo,
    EaseOutExpo,
    EaseInOutExpo,
    EaseInCirc,
    EaseOutCirc,
    EaseInOutCirc,
    EaseInBounce,
    EaseOutBounce,
    EaseInOutBounce,
    EaseInBack,
    EaseOutBack,
    EaseInOutBack,
    EaseInElastic,
    EaseOutElastic,
    EaseInOutElastic,
    // No curve: the punch kinds, which use their own.
    None = 32,
};
inline constexpr int32_t kEasingCurveCount = 32;
// The general default and the default of value, colour and audio tweens.
inline constexpr EasingKind kEasingDefault = EasingKind::EaseInOutSine;        // 16
inline constexpr EasingKind kEasingValueDefault = EasingKind::EaseOutCirc;     // 21

typedef float (*TweenCurve)(float start, float end, float value);

// The curve of a kind; null for 32 and above (and for negative values).
TweenCurve TweenCurveFor(int32_t kind);
// The curve's name as the enumeration spells it, null outside 0..31.
const char* TweenCurveName(int32_t kind);

// Degrees: the end moved to within 180 of the start, interpolated; not
// wrapped into 0..360 ((350, 10, 1) gives 370).
float LerpAngleShortest(float start, float end, float value);
