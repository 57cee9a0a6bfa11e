/*
 * Supplies the four-component counterpart of Vector3f, with the same split between in-place
 * members and free functions returning new values. Arithmetic, comparison, Dot and the lengths
 * derived from it treat w like the other components, so code that wants only the spatial part
 * takes xyz() first. The scalar IsFinite and CompareApproximately overloads arrive through the
 * Vector3 header.
 */
#pragma once

// Vector4f: four packed floats (homogeneous points, tangents with handedness
// in w, shader constants).

#include "Runtime/Core/Math/Vector3.h"

struct Vector4f
{
    float x, y, z, w;

    constexpr Vector4f() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    constexpr Vector4f(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}
    // Widens a Vector3f; by the usual homogeneous convention w is 1 for a point and 0 for a
    // direction.
    constexpr Vector4f(const Vector3f& v, float inW) : x(v.x), y(v.y), z(v.z), w(inW) {}
    // Reads four consecutive floats, so a three-float array is too short.
    explicit Vector4f(const float* array) : x(array[0]), y(array[1]), z(array[2]), w(array[3]) {}

    void Set(float inX, float inY, float inZ, float inW) { x = inX; y = inY; z = inZ; w = inW; }
    void Set(const float* array) { x = array[0]; y = array[1]; z = array[2]; w = array[3]; }

    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    // i must be 0 to 3, where 3 is w; it is not checked.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    // Drops w without dividing by it, so a homogeneous point with w other than 1 is not projected.
    Vector3f xyz() const { return Vector3f(x, y, z); }

    // Serialized as type "Vector4f": "x", "y", "z", "w" floats; its type-tree
    // node carries the flow-style meta flag 0x200000.
    static const char* GetTypeString() { return "Vector4f"; }
    // Arrays of it read through compiled element plans (TypeTreeReadTransfer.h).
    static constexpr bool kTransfersFixedFields = true;
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Compile-time test: GetCurrentNode() is required only of transfer types that build a type
        // tree.
        if constexpr (TransferFunction::IsBuildingTypeTree())
            transfer.GetCurrentNode()->m_MetaFlag |= 0x200000u;
        // Serialized in this order under these names; w comes last, after the three fields it
        // shares with Vector3f.
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }

    // w takes part, so (1, 2, 3, 0) and (1, 2, 3, 1) differ.
    bool operator==(const Vector4f& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    bool operator!=(const Vector4f& v) const { return !(*this == v); }

    Vector4f& operator+=(const Vector4f& v) { x += v.x; y += v.y; z += v.z; w += v.w; return *this; }
    Vector4f& operator-=(const Vector4f& v) { x -= v.x; y -= v.y; z -= v.z; w -= v.w; return *this; }
    Vector4f& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
    Vector4f& operator/=(float s) { x /= s; y /= s; z /= s; w /= s; return *this; }
    // Flips w as well; for a tangent that also reverses the handedness stored there.
    Vector4f operator-() const { return Vector4f(-x, -y, -z, -w); }

    // Its w is 0 too, so this is not the homogeneous origin (0, 0, 0, 1).
    static const Vector4f zero;
    static const Vector4f one;
};

// GetPtr() and operator[] walk from x to w, which needs the floats to lie side by side.
static_assert(sizeof(Vector4f) == 16, "Vector4f must stay tightly packed");

inline constexpr Vector4f Vector4f::zero{0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Vector4f Vector4f::one{1.0f, 1.0f, 1.0f, 1.0f};

inline Vector4f operator+(const Vector4f& a, const Vector4f& b) { return Vector4f(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
inline Vector4f operator-(const Vector4f& a, const Vector4f& b) { return Vector4f(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
inline Vector4f operator*(const Vector4f& v, float s) { return Vector4f(v.x * s, v.y * s, v.z * s, v.w * s); }
inline Vector4f operator*(float s, const Vector4f& v) { return Vector4f(v.x * s, v.y * s, v.z * s, v.w * s); }
inline Vector4f operator/(const Vector4f& v, float s) { return Vector4f(v.x / s, v.y / s, v.z / s, v.w / s); }

inline Vector4f Scale(const Vector4f& a, const Vector4f& b) { return Vector4f(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w); }
inline float Dot(const Vector4f& a, const Vector4f& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline float SqrMagnitude(const Vector4f& v) { return Dot(v, v); }
inline float Magnitude(const Vector4f& v) { return std::sqrt(Dot(v, v)); }
// The length includes w: (3, 0, 0, 4) has length 5 and becomes (0.6, 0, 0, 0.8). A zero vector
// gives NaN.
inline Vector4f Normalize(const Vector4f& v) { return v / Magnitude(v); }
// Blends w linearly too and does not clamp t or renormalise the result.
inline Vector4f Lerp(const Vector4f& from, const Vector4f& to, float t) { return to * t + from * (1.0f - t); }
inline bool IsFinite(const Vector4f& v) { return IsFinite(v.x) && IsFinite(v.y) && IsFinite(v.z) && IsFinite(v.w); }
inline bool CompareApproximately(const Vector4f& a, const Vector4f& b, float epsilon = 0.00001f)
{
    // Each component must pass on its own; the length of the difference is not considered.
    return CompareApproximately(a.x, b.x, epsilon) && CompareApproximately(a.y, b.y, epsilon) &&
        CompareApproximately(a.z, b.z, epsilon) && CompareApproximately(a.w, b.w, epsilon);
}
