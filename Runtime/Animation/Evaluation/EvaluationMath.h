// Four-lane transform and quaternion arithmetic of the evaluation kernels
// (internal to Runtime/Animation/Evaluation). Quaternions are (x, y, z, w);
// a product a * b applies b first. Every result is the same on any x86-64
// processor: the reciprocal square root starts from an integer estimate
// (the processor's estimate instruction differs between makers) and is
// refined by two Newton-Raphson steps; sine and cosine come from one odd
// polynomial of degree 5 in the fraction of a turn.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "Runtime/Animation/Clips/MuscleClip.h"

namespace motari
{
namespace animation
{
namespace evalmath
{
using math::float3;
using math::float4;
using math::xform;

inline float4 Add4(const float4& a, const float4& b) { return float4{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
inline float4 Sub4(const float4& a, const float4& b) { return float4{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
inline float4 Scale4(const float4& a, float s) { return float4{a.x * s, a.y * s, a.z * s, a.w * s}; }
inline float Dot4(const float4& a, const float4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

inline float3 Add3(const float3& a, const float3& b) { return float3{a.x + b.x, a.y + b.y, a.z + b.z, 0.0f}; }
inline float3 Sub3(const float3& a, const float3& b) { return float3{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
inline float3 Scale3(const float3& a, float s) { return float3{a.x * s, a.y * s, a.z * s, 0.0f}; }
inline float3 Mul3(const float3& a, const float3& b) { return float3{a.x * b.x, a.y * b.y, a.z * b.z, 0.0f}; }
inline float Dot3(const float3& a, const float3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float3 Cross3(const float3& a, const float3& b)
{
    return float3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

// 1 / sqrt(x) for x > 0. The estimate (relative error below 6.6e-4, about
// what a processor's estimate instruction gives) comes from the float's bits
// and one tuned correction; two Newton-Raphson steps refine it to float
// precision.
inline float ReciprocalSqrt(float x)
{
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof(bits));
    bits = 0x5F1FFFF9u - (bits >> 1);
    float y;
    std::memcpy(&y, &bits, sizeof(y));
    y = y * (0.703952253f * (2.38924456f - x * y * y));
    const float half = 0.5f * x;
    y = y * (1.5f - half * y * y);
    y = y * (1.5f - half * y * y);
    return y;
}

inline float4 IdentityQuaternion() { return float4{0.0f, 0.0f, 0.0f, 1.0f}; }

// A quaternion of length 0 (or one that is not finite) normalises to the
// identity rather than to NaNs.
inline float4 NormalizeQuat(const float4& q)
{
    const float lengthSquared = Dot4(q, q);
    if (!(lengthSquared > 1e-30f) || !(lengthSquared < 1e30f))
        return IdentityQuaternion();
    return Scale4(q, ReciprocalSqrt(lengthSquared));
}

inline float4 Conjugate(const float4& q) { return float4{-q.x, -q.y, -q.z, q.w}; }

// a * b: b first, then a.
inline float4 QuatMul(const float4& a, const float4& b)
{
    return float4{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                  a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

inline float3 QuatRotate(const float4& q, const float3& v)
{
    // v + 2w (u x v) + 2 u x (u x v), u = q.xyz
    const float3 u{q.x, q.y, q.z, 0.0f};
    const float3 uv = Cross3(u, v);
    const float3 uuv = Cross3(u, uv);
    return Add3(v, Add3(Scale3(uv, 2.0f * q.w), Scale3(uuv, 2.0f)));
}

// The incoming quaternion negated when it points away from the held one.
inline float4 AlignQuat(const float4& incoming, const float4& held)
{
    return Dot4(incoming, held) < 0.0f ? Scale4(incoming, -1.0f) : incoming;
}

inline xform IdentityX()
{
    return xform{};
}

// A o B for transforms of unit scale.
inline xform ComposeX(const xform& a, const xform& b)
{
    xform r;
    r.t = Add3(a.t, QuatRotate(a.q, Mul3(a.s, b.t)));
    r.q = QuatMul(a.q, b.q);
    r.s = Mul3(a.s, b.s);
    r.s.w = 0.0f;
    return r;
}

// A^-1 o B for transforms of unit scale.
inline xform InverseComposeX(const xform& a, const xform& b)
{
    const float4 inverse = Conjugate(a.q);
    xform r;
    r.t = QuatRotate(inverse, Sub3(b.t, a.t));
    r.q = QuatMul(inverse, b.q);
    return r;
}

// The degree-5 odd polynomial of sin(2 pi y) for y in [-0.25, 0.25], y =
// 0.25 - |x - nearest integer of x|.
inline float TurnPolynomial(float x)
{
    const float magic = std::signbit(x) ? -8388608.0f : 8388608.0f;
    const float n = (x + magic) - magic;
    const float y = 0.25f - std::fabs(x - n);
    const float y2 = y * y;
    return y * (6.2831855f - 41.283184f * y2 + 76.03546f * y2 * y2);
}

inline float PolySin(float angle) { return TurnPolynomial(angle * 0.15915494f - 0.25f); }
inline float PolyCos(float angle) { return TurnPolynomial(angle * 0.15915494f); }
}  // namespace evalmath
}  // namespace animation
}  // namespace motari
