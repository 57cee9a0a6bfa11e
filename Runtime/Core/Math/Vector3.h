/*
 * Supplies a three-component float vector and the free functions that work on it. Members change a
 * vector in place or expose its storage, while the free operators and helpers return new values.
 * Longer helpers build on shorter ones: Dot feeds Magnitude, which feeds Normalize and Distance.
 * Equality is exact, so callers that need slack use CompareApproximately. Only NormalizeSafe
 * guards its divisor; elsewhere a zero length is for the caller to rule out.
 */
#pragma once

// Vector3f: three tightly packed floats (12 bytes, no padding) so arrays of it
// match vertex streams and serialized layouts. Inline value code only.

#include "Runtime/Core/Math/FloatConversion.h"

struct Vector3f
{
    float x, y, z;

    constexpr Vector3f() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr Vector3f(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}
    // Reads three consecutive floats; explicit, so a float pointer does not turn into a vector
    // unasked.
    explicit Vector3f(const float* array) : x(array[0]), y(array[1]), z(array[2]) {}

    void Set(float inX, float inY, float inZ) { x = inX; y = inY; z = inZ; }
    void Set(const float* array) { x = array[0]; y = array[1]; z = array[2]; }

    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    // Steps from x through the packed floats, so i must be 0, 1 or 2; it is not checked.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    // Serialized as type "Vector3f": "x", "y", "z" floats; its type-tree
    // node carries the flow-style meta flag 0x200000.
    static const char* GetTypeString() { return "Vector3f"; }
    // Arrays of it read through compiled element plans (TypeTreeReadTransfer.h).
    static constexpr bool kTransfersFixedFields = true;
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // A discarded branch is not instantiated, so a transfer type that builds no type tree need
        // not offer GetCurrentNode().
        if constexpr (TransferFunction::IsBuildingTypeTree())
            transfer.GetCurrentNode()->m_MetaFlag |= 0x200000u;
        // The order and the names of these calls define the serialized layout; changing either
        // changes the data format.
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }

    // Exact comparison: -0 equals 0, and a vector holding a NaN differs even from itself.
    bool operator==(const Vector3f& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const Vector3f& v) const { return !(*this == v); }

    Vector3f& operator+=(const Vector3f& v) { x += v.x; y += v.y; z += v.z; return *this; }
    Vector3f& operator-=(const Vector3f& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    Vector3f& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    // s is a copy, so v /= v.x divides all three components by the old x.
    Vector3f& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    Vector3f operator-() const { return Vector3f(-x, -y, -z); }

    // Defined after the class because Vector3f is still incomplete here and cannot have a
    // constexpr member of its own type.
    static const Vector3f zero;
    static const Vector3f one;
    static const Vector3f xAxis;
    static const Vector3f yAxis;
    static const Vector3f zAxis;
    static const Vector3f infinityVec;
};

static_assert(sizeof(Vector3f) == 12, "Vector3f must stay tightly packed");

inline constexpr Vector3f Vector3f::zero{0.0f, 0.0f, 0.0f};
inline constexpr Vector3f Vector3f::one{1.0f, 1.0f, 1.0f};
inline constexpr Vector3f Vector3f::xAxis{1.0f, 0.0f, 0.0f};
inline constexpr Vector3f Vector3f::yAxis{0.0f, 1.0f, 0.0f};
inline constexpr Vector3f Vector3f::zAxis{0.0f, 0.0f, 1.0f};
inline constexpr Vector3f Vector3f::infinityVec{kInfinity, kInfinity, kInfinity};

inline Vector3f operator+(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x + b.x, a.y + b.y, a.z + b.z); }
inline Vector3f operator-(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x - b.x, a.y - b.y, a.z - b.z); }
inline Vector3f operator*(const Vector3f& v, float s) { return Vector3f(v.x * s, v.y * s, v.z * s); }
inline Vector3f operator*(float s, const Vector3f& v) { return Vector3f(v.x * s, v.y * s, v.z * s); }
inline Vector3f operator/(const Vector3f& v, float s) { return Vector3f(v.x / s, v.y / s, v.z / s); }

// Component-wise product.
inline Vector3f Scale(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x * b.x, a.y * b.y, a.z * b.z); }
inline Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline float Dot(const Vector3f& a, const Vector3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float SqrMagnitude(const Vector3f& v) { return Dot(v, v); }
inline float Magnitude(const Vector3f& v) { return std::sqrt(Dot(v, v)); }
// Needs a non-zero length: the zero vector gives 0/0, which is NaN in each component.
inline Vector3f Normalize(const Vector3f& v) { return v / Magnitude(v); }

// Normalises, or returns `defaultValue` when v is too short to have a direction.
inline Vector3f NormalizeSafe(const Vector3f& v, const Vector3f& defaultValue = Vector3f::zero)
{
    float mag = Magnitude(v);
    // A NaN length fails this test too and yields the default.
    if (mag > 0.00001f)
        return v / mag;
    return defaultValue;
}

inline Vector3f Abs(const Vector3f& v) { return Vector3f(Abs(v.x), Abs(v.y), Abs(v.z)); }
inline Vector3f min(const Vector3f& a, const Vector3f& b)
{
    // Comparisons with NaN are false, so b's component is taken if either one is NaN.
    return Vector3f(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z);
}
inline Vector3f max(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z);
}
inline Vector3f Lerp(const Vector3f& from, const Vector3f& to, float t) { return to * t + from * (1.0f - t); }
// Dividing by Dot(onto, onto) means onto need not have unit length, but it must not be zero.
inline Vector3f Project(const Vector3f& v, const Vector3f& onto) { return onto * (Dot(v, onto) / Dot(onto, onto)); }
// Takes away twice the part of dir along normal, which holds only for a normal of unit length.
inline Vector3f ReflectVector(const Vector3f& dir, const Vector3f& normal) { return -2.0f * Dot(normal, dir) * normal + dir; }
inline float Distance(const Vector3f& a, const Vector3f& b) { return Magnitude(a - b); }
// Saves the square root; compare the result with a squared distance.
inline float SqrDistance(const Vector3f& a, const Vector3f& b) { return SqrMagnitude(a - b); }
inline bool IsFinite(const Vector3f& v) { return IsFinite(v.x) && IsFinite(v.y) && IsFinite(v.z); }
// The tolerance applies to the squared length: a length of 1.001 is judged as about 1.002.
inline bool IsNormalized(const Vector3f& v, float epsilon = 0.00001f) { return CompareApproximately(SqrMagnitude(v), 1.0f, epsilon); }

inline bool CompareApproximately(const Vector3f& a, const Vector3f& b, float epsilon = 0.00001f)
{
    return CompareApproximately(a.x, b.x, epsilon) && CompareApproximately(a.y, b.y, epsilon) && CompareApproximately(a.z, b.z, epsilon);
}
