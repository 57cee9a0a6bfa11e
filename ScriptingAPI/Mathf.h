// QuarnEngine.Mathf: the single-precision math functions of scripts.
//
// Trigonometry, powers and logarithms widen their arguments to double, run
// the portable double routines (Runtime/Core/Math/PortableMath.h, the same
// bits on every processor) and round back to float; square root, absolute
// value, ceiling and floor work in single precision. Every other function is
// float arithmetic in the order written in Mathf.cpp, so its results are the
// same bits everywhere.
//
// The one piece of state is Epsilon, the smallest float the process treats as
// non-zero, set by the class's static constructor from the float limits: the
// smallest normal float, as denormals are flushed to zero in this build.
#pragma once

#include <cstdint>
#include <limits>

#include "Kits/ManagedRuntime/ManagedTypes.h"

namespace QuarnEngine
{
// The float limits Epsilon is chosen from.
struct MathfLimits
{
    float smallestNormal;
    float smallestDenormal;
    Bool flushesDenormalsToZero;
};

struct Mathf : ManagedObject
{
    static constexpr float PI = 3.14159274f;
    static constexpr float Infinity = std::numeric_limits<float>::infinity();
    static constexpr float NegativeInfinity = -std::numeric_limits<float>::infinity();
    // 0x3C8EFA35 and 0x42652EE1.
    static constexpr float Deg2Rad = 0.0174532924f;
    static constexpr float Rad2Deg = 57.29578f;

    static float Epsilon();

    static float Sin(float angle);
    static float Cos(float angle);
    static float Tan(float angle);
    static float Asin(float value);
    static float Acos(float value);
    static float Atan(float value);
    // Angle of the point (x, y).
    static float Atan2(float y, float x);
    static float Sqrt(float value);
    static float Abs(float value);
    // a < b ? a : b and a > b ? a : b: a NaN first argument gives b.
    static float Min(float a, float b);
    static float Max(float a, float b);
    static int32_t Min(int32_t a, int32_t b);
    static int32_t Max(int32_t a, int32_t b);
    static float Pow(float base, float power);
    // ln(value) / ln(base); never negative zero.
    static float Log(float value, float base);
    static float Ceil(float value);
    static float Floor(float value);
    // Halves to the even neighbour.
    static float Round(float value);
    static int32_t CeilToInteger(float value);
    static int32_t FloorToInteger(float value);
    static int32_t RoundToInteger(float value);
    // 1 for value >= 0 and for NaN, else -1.
    static float Sign(float value);
    // The lower bound is tested first, then the upper one; no swap.
    static float Clamp(float value, float min, float max);
    static int32_t Clamp(int32_t value, int32_t min, int32_t max);
    static float ClampUnit(float value);
    static float Lerp(float a, float b, float t);
    // Along the shorter way round, in degrees.
    static float LerpDegrees(float a, float b, float t);
    static float StepTowards(float current, float target, float maxDelta);
    static float SmoothStep(float from, float to, float t);
    // |b - a| < max(1e-6 * max(|a|, |b|), Epsilon * 8).
    static Bool NearlyEqual(float a, float b);
    // One step of a critically damped spring towards target; the velocity is
    // read and written back. The short forms take no speed limit and the
    // frame's delta time (QuarnEngine.Time.deltaTime).
    static float DampTowards(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                             float deltaTime);
    static float DampTowards(float current, float target, float& currentVelocity, float smoothTime);
    static float DampTowardsDegrees(float current, float target, float& currentVelocity, float smoothTime);
    // t - floor(t / length) * length.
    static float Wrap(float t, float length);
    // Shortest signed difference in degrees, in (-180, 180].
    static float DegreesDelta(float current, float target);
    // Where value lies between a and b, clamped to [0, 1]; 0 when a == b.
    static float LerpFactor(float a, float b, float value);
};
}

namespace quarnapi
{
struct MathfStatics
{
    float Epsilon;
};
// The class's static constructor.
void InitMathfStatics();
// The limits of this build: flush to zero set.
QuarnEngine::MathfLimits GetMathfLimits();
}
