#pragma once

// Scalar float helpers shared by all math code: constants, clamping,
// interpolation, approximate comparison, rounding and bit views of floats.
// Everything here is inline and allocation-free; any thread may call it.
// Half-float conversions are in Half.h (included here for the callers that
// found them in this header first).

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "Runtime/Core/Math/Half.h"

constexpr float kPI = 3.14159265358979323846f;
constexpr float kPI_2 = kPI * 0.5f;
constexpr float kTwoPI = kPI * 2.0f;
constexpr float kDeg2Rad = kPI / 180.0f;
constexpr float kRad2Deg = 180.0f / kPI;
// Tolerance of the approximate comparisons below: small enough for unit-range
// values, large enough to absorb a few ulps of rounding.
constexpr float kEpsilon = 0.000001f;
constexpr float kEpsilonNormalSqrt = 1e-15f;
constexpr float kBiggestFloatSmallerThanOne = 0.99999994f;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

inline float Deg2Rad(float degrees) { return degrees * kDeg2Rad; }
inline float Rad2Deg(float radians) { return radians * kRad2Deg; }

template<class T>
inline T clamp(const T& value, const T& lo, const T& hi)
{
    if (value < lo)
        return lo;
    if (value > hi)
        return hi;
    return value;
}

inline float clamp01(float value) { return clamp(value, 0.0f, 1.0f); }
inline float Abs(float v) { return v < 0.0f ? -v : v; }
inline double Abs(double v) { return v < 0.0 ? -v : v; }
inline int Abs(int v) { return v < 0 ? -v : v; }
inline float Sign(float v) { return v < 0.0f ? -1.0f : 1.0f; }
inline float Sqr(float v) { return v * v; }
inline float Lerp(float from, float to, float t) { return to * t + from * (1.0f - t); }
inline float InverseLerp(float from, float to, float value)
{
    if (from == to)
        return 0.0f;
    return (value - from) / (to - from);
}

// Interpolation factor of `value` between from and to, clamped to [0, 1].
inline float LerpFactorClamped(float from, float to, float value) { return clamp01(InverseLerp(from, to, value)); }

inline bool CompareApproximately(float a, float b, float epsilon = kEpsilon) { return Abs(a - b) <= epsilon; }

// Relative comparison: scales the tolerance by the larger magnitude so large
// values compare sensibly (never tighter than `epsilon` absolute).
inline bool CompareApproximatelyRelative(float a, float b, float epsilon = kEpsilon)
{
    float scale = Abs(a) > Abs(b) ? Abs(a) : Abs(b);
    if (scale < 1.0f)
        scale = 1.0f;
    return Abs(a - b) <= epsilon * scale;
}

inline bool IsFinite(float v) { return std::isfinite(v); }
inline bool IsNAN(float v) { return v != v; }
inline bool IsNAN(double v) { return v != v; }

inline int FloorfToInt(float f) { return static_cast<int>(std::floor(f)); }
inline int CeilfToInt(float f) { return static_cast<int>(std::ceil(f)); }
inline int RoundfToInt(float f) { return FloorfToInt(f + 0.5f); }

// Repeat t into [0, length).
inline float Repeat(float t, float length) { return t - std::floor(t / length) * length; }

// Bit-level views of a float (no aliasing tricks).
inline uint32_t FloatAsBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

inline float BitsAsFloat(uint32_t u)
{
    float f;
    std::memcpy(&f, &u, sizeof(f));
    return f;
}
