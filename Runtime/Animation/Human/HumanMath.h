// Four-lane helpers shared by the humanoid kernels (internal to
// Runtime/Animation/Human): vector forms of the transform lanes, the
// shortest-arc rotation, and the transcendental functions, which come from
// the portable implementations so that every processor gives the same bits.
#pragma once

#include <algorithm>
#include <cmath>

#include "Runtime/Animation/Evaluation/AvatarRecords.h"
#include "Runtime/Animation/Evaluation/EvaluationMath.h"
#include "Runtime/Core/Math/PortableMath.h"

namespace motari
{
namespace animation
{
namespace humanmath
{
using math::float3;
using math::float4;
using math::xform;
using namespace evalmath;

inline float4 V4(const float3& v) { return float4{v.x, v.y, v.z, v.w}; }
inline float3 V3(const float4& v) { return float3{v.x, v.y, v.z, v.w}; }
inline float3 Vec3(float x, float y, float z) { return float3{x, y, z, 0.0f}; }
inline float Length3(const float3& v) { return std::sqrt(Dot3(v, v)); }
inline float LengthQ(const float4& q) { return std::sqrt(Dot4(q, q)); }

// 1 where the lane is not negative, -1 where it is.
inline float SignOf(float x) { return x < 0.0f ? -1.0f : 1.0f; }
inline float Clamp(float x, float lo, float hi) { return std::min(std::max(x, lo), hi); }

// w, or 1e-6 when |w| is below 1e-6 (a half-turn or near it).
inline float GuardedW(float w) { return std::fabs(w) < 1e-6f ? 1e-6f : w; }

inline float Tan(float x) { return static_cast<float>(PortableTan(x)); }
inline float Atan(float x) { return static_cast<float>(PortableAtan(x)); }
inline float Atan2(float y, float x) { return static_cast<float>(PortableAtan2(y, x)); }
inline float Asin(float x) { return static_cast<float>(PortableAsin(Clamp(x, -1.0f, 1.0f))); }
inline float Acos(float x) { return static_cast<float>(PortableAcos(Clamp(x, -1.0f, 1.0f))); }
inline float Sin(float x) { return static_cast<float>(PortableSin(x)); }
inline float Cos(float x) { return static_cast<float>(PortableCos(x)); }

// (a x b, a . b + sqrt(|a|^2 |b|^2)): the unnormalised shortest arc from a
// to b.
inline float4 FromTo(const float3& a, const float3& b)
{
    const float3 c = Cross3(a, b);
    return float4{c.x, c.y, c.z, Dot3(a, b) + std::sqrt(Dot3(a, a) * Dot3(b, b))};
}

// The X and Y axes of a rotation.
inline float3 AxisX(const float4& q)
{
    return Vec3(1.0f - 2.0f * (q.y * q.y + q.z * q.z), 2.0f * (q.x * q.y + q.w * q.z), 2.0f * (q.x * q.z - q.w * q.y));
}
inline float3 AxisY(const float4& q)
{
    return Vec3(2.0f * (q.x * q.y - q.z * q.w), 2.0f * (q.y * q.y + q.w * q.w) - 1.0f, 2.0f * (q.y * q.z + q.x * q.w));
}

// parent o child on all lanes (the fourth lanes pass along).
inline xform ComposeFull(const xform& a, const xform& b)
{
    xform r;
    const float3 scaled{a.s.x * b.t.x, a.s.y * b.t.y, a.s.z * b.t.z, 0.0f};
    r.t = Add3(a.t, QuatRotate(a.q, scaled));
    r.t.w = a.t.w;
    r.q = QuatMul(a.q, b.q);
    r.s = float3{a.s.x * b.s.x, a.s.y * b.s.y, a.s.z * b.s.z, a.s.w * b.s.w};
    return r;
}

// The position and rotation of a with unit scale.
inline xform Unscaled(const xform& a)
{
    xform r;
    r.t = a.t;
    r.q = a.q;
    r.s = float3{1.0f, 1.0f, 1.0f, 1.0f};
    return r;
}

inline float4 Lerp4(const float4& a, const float4& b, float w) { return Add4(a, Scale4(Sub4(b, a), w)); }
inline float3 Lerp3(const float3& a, const float3& b, float w) { return Add3(a, Scale3(Sub3(b, a), w)); }
}  // namespace humanmath
}  // namespace animation
}  // namespace motari
