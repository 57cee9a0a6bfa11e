/*
 * Provides a two-float vector with componentwise arithmetic, and free functions for length,
 * interpolation and comparison built on it. Most of the functions take their inputs by reference
 * and return a new value; only the compound assignments, Set and the mutable accessors change a
 * vector in place.
 */
#pragma once

// Vector2f: two packed floats (texture coordinates, screen positions).

#include "Runtime/Core/Math/FloatConversion.h"

struct Vector2f
{
    float x, y;

    constexpr Vector2f() : x(0.0f), y(0.0f) {}
    constexpr Vector2f(float inX, float inY) : x(inX), y(inY) {}
    explicit Vector2f(const float* array) : x(array[0]), y(array[1]) {}

    void Set(float inX, float inY) { x = inX; y = inY; }

    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    // Treats x and y as a two-element array, so i must be 0 or 1; nothing checks it.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    // Exact comparison: a NaN component makes a vector unequal even to itself.
    // CompareApproximately is the tolerant form.
    bool operator==(const Vector2f& v) const { return x == v.x && y == v.y; }
    bool operator!=(const Vector2f& v) const { return !(*this == v); }

    Vector2f& operator+=(const Vector2f& v) { x += v.x; y += v.y; return *this; }
    Vector2f& operator-=(const Vector2f& v) { x -= v.x; y -= v.y; return *this; }
    Vector2f& operator*=(float s) { x *= s; y *= s; return *this; }
    Vector2f& operator/=(float s) { x /= s; y /= s; return *this; }
    Vector2f operator-() const { return Vector2f(-x, -y); }

    static const Vector2f zero;
    static const Vector2f one;
    static const Vector2f xAxis;
    static const Vector2f yAxis;
};

static_assert(sizeof(Vector2f) == 8, "Vector2f must stay tightly packed");

// The constants are defined outside the struct because Vector2f is still incomplete inside its own
// body.
inline constexpr Vector2f Vector2f::zero{0.0f, 0.0f};
inline constexpr Vector2f Vector2f::one{1.0f, 1.0f};
inline constexpr Vector2f Vector2f::xAxis{1.0f, 0.0f};
inline constexpr Vector2f Vector2f::yAxis{0.0f, 1.0f};

inline Vector2f operator+(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x + b.x, a.y + b.y); }
inline Vector2f operator-(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x - b.x, a.y - b.y); }
inline Vector2f operator*(const Vector2f& v, float s) { return Vector2f(v.x * s, v.y * s); }
inline Vector2f operator*(float s, const Vector2f& v) { return Vector2f(v.x * s, v.y * s); }
inline Vector2f operator/(const Vector2f& v, float s) { return Vector2f(v.x / s, v.y / s); }

inline Vector2f Scale(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x * b.x, a.y * b.y); }
inline float Dot(const Vector2f& a, const Vector2f& b) { return a.x * b.x + a.y * b.y; }
// z of the 3D cross product of (a, 0) and (b, 0).
inline float Cross(const Vector2f& a, const Vector2f& b) { return a.x * b.y - a.y * b.x; }
inline float SqrMagnitude(const Vector2f& v) { return Dot(v, v); }
inline float Magnitude(const Vector2f& v) { return std::sqrt(Dot(v, v)); }
// Needs a nonzero length, since a zero vector divides 0 by 0 and gives NaN; NormalizeSafe covers
// that case.
inline Vector2f Normalize(const Vector2f& v) { return v / Magnitude(v); }
inline Vector2f NormalizeSafe(const Vector2f& v, const Vector2f& defaultValue = Vector2f::zero)
{
    float mag = Magnitude(v);
    // A NaN length also fails this test and returns the default. (3, 4) has length 5 and gives
    // (0.6, 0.8).
    if (mag > 0.00001f)
        return v / mag;
    return defaultValue;
}
inline Vector2f Abs(const Vector2f& v) { return Vector2f(Abs(v.x), Abs(v.y)); }
// Chosen separately for x and y, so the result can mix both inputs. If either component is NaN the
// comparison is false and b's is taken.
inline Vector2f min(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y); }
inline Vector2f max(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y); }
// t is not clamped: from x = 2 to x = 4 with t = 2 gives 8 - 2 = 6. For finite inputs, t = 0 and t
// = 1 return the end points exactly.
inline Vector2f Lerp(const Vector2f& from, const Vector2f& to, float t) { return to * t + from * (1.0f - t); }
inline float Distance(const Vector2f& a, const Vector2f& b) { return Magnitude(a - b); }
inline bool IsFinite(const Vector2f& v) { return IsFinite(v.x) && IsFinite(v.y); }
inline bool CompareApproximately(const Vector2f& a, const Vector2f& b, float epsilon = 0.00001f)
{
    return CompareApproximately(a.x, b.x, epsilon) && CompareApproximately(a.y, b.y, epsilon);
}
