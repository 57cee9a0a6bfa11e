// Vector helpers for the transform walks (SSE). Private to the transform
// sources: include it from .cpp files only.
//
// Positions and scales are (x, y, z, 0); quaternions (x, y, z, w). Square
// roots and reciprocals are the exact IEEE operations (never the estimate
// instructions, whose answers differ between processor makers), so what is
// stored is the same on every machine; equality tests compare what was
// stored.
#pragma once

#include <emmintrin.h>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Transform/TransformHierarchy.h"

namespace TransformMath
{
inline __m128 LoadVector(const Vector3f& v)
{
    return _mm_setr_ps(v.x, v.y, v.z, 0.0f);
}

inline __m128 LoadQuat(const Quaternionf& q)
{
    return _mm_setr_ps(q.x, q.y, q.z, q.w);
}

inline Vector3f StoreVector(__m128 v)
{
    alignas(16) float f[4];
    _mm_store_ps(f, v);
    return Vector3f(f[0], f[1], f[2]);
}

inline Quaternionf StoreQuat(__m128 q)
{
    alignas(16) float f[4];
    _mm_store_ps(f, q);
    return Quaternionf(f[0], f[1], f[2], f[3]);
}

inline __m128 SignMask()
{
    return _mm_set1_ps(-0.0f);
}

inline __m128 XYZMask()
{
    return _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
}

inline __m128 LaneMask(int lane)
{
    return _mm_castsi128_ps(_mm_setr_epi32(lane == 0 ? -1 : 0, lane == 1 ? -1 : 0, lane == 2 ? -1 : 0, 0));
}

inline __m128 Cross3(__m128 a, __m128 b)
{
    const __m128 aYZX = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 bYZX = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 c = _mm_sub_ps(_mm_mul_ps(a, bYZX), _mm_mul_ps(aYZX, b));
    return _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 0, 2, 1));
}

// v' = v + w t + q x t with t = 2 (q x v).
inline __m128 QuatRotate(__m128 q, __m128 v)
{
    const __m128 t = Cross3(q, v);
    const __m128 t2 = _mm_add_ps(t, t);
    const __m128 w = _mm_shuffle_ps(q, q, _MM_SHUFFLE(3, 3, 3, 3));
    return _mm_add_ps(_mm_add_ps(v, _mm_mul_ps(w, t2)), Cross3(q, t2));
}

inline __m128 QuatConjugate(__m128 q)
{
    return _mm_xor_ps(q, _mm_and_ps(SignMask(), XYZMask()));
}

// Hamilton product a * b (b applied first).
inline __m128 QuatMultiply(__m128 a, __m128 b)
{
    const __m128 negW = _mm_castsi128_ps(_mm_setr_epi32(0, 0, 0, static_cast<int>(0x80000000u)));
    const __m128 aW = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 3, 3, 3));
    // (x1 w2, y1 w2, z1 w2, x1 x2)
    const __m128 t2 = _mm_mul_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(0, 2, 1, 0)),
                                 _mm_shuffle_ps(b, b, _MM_SHUFFLE(0, 3, 3, 3)));
    // (y1 z2, z1 x2, x1 y2, y1 y2)
    const __m128 t3 = _mm_mul_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(1, 0, 2, 1)),
                                 _mm_shuffle_ps(b, b, _MM_SHUFFLE(1, 1, 0, 2)));
    // (z1 y2, x1 z2, y1 x2, z1 z2)
    const __m128 t4 = _mm_mul_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 1, 0, 2)),
                                 _mm_shuffle_ps(b, b, _MM_SHUFFLE(2, 0, 2, 1)));
    __m128 r = _mm_mul_ps(aW, b);
    r = _mm_add_ps(r, _mm_xor_ps(t2, negW));
    r = _mm_add_ps(r, _mm_xor_ps(t3, negW));
    return _mm_sub_ps(r, t4);
}

inline __m128 Dot4(__m128 a, __m128 b)
{
    const __m128 m = _mm_mul_ps(a, b);
    const __m128 s = _mm_add_ps(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_add_ps(s, _mm_shuffle_ps(s, s, _MM_SHUFFLE(1, 0, 3, 2)));
}

// q / |q|, divided by the correctly rounded square root of the squared
// length. A squared length of exactly one leaves q as it is (dividing by 1
// would change nothing); one of at most 1e-30, or one that is not a number,
// gives the identity. A length whose square is beyond the float range is
// brought into it by a power of two first (exact), so a huge rotation keeps
// its direction instead of dividing down to zero; one that holds an infinity
// gives the identity.
inline __m128 QuatNormalize(__m128 q)
{
    __m128 s = Dot4(q, q);
    float squared = _mm_cvtss_f32(s);
    if (squared == 1.0f)
        return q;
    if (squared == __builtin_inff())
    {
        q = _mm_mul_ps(q, _mm_set1_ps(0x1p-100f));
        s = Dot4(q, q);
        squared = _mm_cvtss_f32(s);
        if (!(squared < __builtin_inff()))
            return _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f);
    }
    if (squared > 1e-30f)
        return _mm_div_ps(q, _mm_sqrt_ps(s));
    return _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f);
}

// Sign flips for a rotation passing through a scale: x takes sign(y)
// sign(z), y sign(x) sign(z), z sign(x) sign(y). -0.0 counts as negative.
inline __m128 ScaleSignFlips(__m128 scale)
{
    const __m128 signs = _mm_and_ps(_mm_and_ps(scale, SignMask()), XYZMask());
    const __m128 yzx = _mm_shuffle_ps(signs, signs, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 zxy = _mm_shuffle_ps(signs, signs, _MM_SHUFFLE(3, 1, 0, 2));
    return _mm_xor_ps(yzx, zxy);
}

// Sign bits where the scale component is strictly below zero (not -0.0).
inline __m128 StrictlyNegativeSigns(__m128 scale)
{
    return _mm_and_ps(_mm_and_ps(_mm_cmplt_ps(scale, _mm_setzero_ps()), SignMask()), XYZMask());
}

// 1 / s per component, with components below 1e-9 in magnitude taken as 1.
inline __m128 SafeReciprocalScale(__m128 scale)
{
    const __m128 magnitude = _mm_andnot_ps(SignMask(), scale);
    const __m128 tiny = _mm_cmplt_ps(magnitude, _mm_set1_ps(1e-9f));
    const __m128 safe = _mm_or_ps(_mm_and_ps(tiny, _mm_set1_ps(1.0f)), _mm_andnot_ps(tiny, scale));
    return _mm_div_ps(_mm_set1_ps(1.0f), safe);
}

// pos + rotate(rot, scale * p): one step up the parent chain.
inline __m128 TransformPointStep(const TransformTRS& trs, __m128 p)
{
    return _mm_add_ps(_mm_load_ps(trs.position),
                      QuatRotate(_mm_load_ps(trs.rotation), _mm_mul_ps(_mm_load_ps(trs.scale), p)));
}

inline bool EqualXYZ(const float* stored, const Vector3f& v)
{
    return stored[0] == v.x && stored[1] == v.y && stored[2] == v.z;
}

inline bool EqualXYZW(const float* stored, const Quaternionf& q)
{
    return stored[0] == q.x && stored[1] == q.y && stored[2] == q.z && stored[3] == q.w;
}
}  // namespace TransformMath
