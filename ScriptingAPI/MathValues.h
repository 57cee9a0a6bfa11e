// The math value types of the engine's API: vectors, rotations, matrices,
// rectangles, rays and the 16-byte hash. Each is a plain struct whose fields
// lie exactly as the engine's own values do (Vector3 as Vector3f, Quaternion
// as Quaternionf, Matrix4x4 column by column as Matrix4x4f), so internal calls
// read and write them through pointers.
//
// Rules the whole family shares:
//   - the operators == and != of vectors compare with a tolerance: equal when
//     the squared length of the difference is below 9.99999944e-11 (1e-5
//     squared in single precision); Equals (of a boxed value) compares every
//     component exactly, NaN equal to NaN;
//   - normalising a vector not longer than 1e-5 gives the zero vector;
//   - hash codes combine the components' raw bits with exclusive-or and
//     arithmetic shifts of signed 32-bit values;
//   - component indexers raise IndexOutOfRangeException outside their range;
//   - every sum runs in the order written here, so results are the same bits
//     on every machine;
//   - Euler angles are degrees applied z first, then x, then y; the internal
//     calls take radians.
//
// The vectors' arithmetic, lengths, dot products and normalisation are
// defined at the end of this header so that callers in other files (the
// game's per-frame chains of vector steps) inline them; every one is the
// plain sequence of single-precision operations written there (a division
// stays a division, a square root the exact one), so the results are the same
// bits as a call.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "Kits/ManagedRuntime/ManagedTypes.h"

namespace QuarnEngine
{
struct Vector3;

struct Vector2
{
    float x;
    float y;

    Vector2() = default;
    constexpr Vector2(float inX, float inY) : x(inX), y(inY) {}

    // 0 is x, 1 is y.
    float GetComponent(int32_t index) const;
    void SetComponent(int32_t index, float value);

    static Vector2 Lerp(Vector2 a, Vector2 b, float t);
    static Vector2 MultiplyComponents(Vector2 a, Vector2 b);
    // In place; a vector not longer than 1e-5 becomes (0, 0).
    void Normalize();
    Vector2 GetNormalizedCopy() const;
    ManagedString* ToString() const;
    int32_t GetHashCode() const;
    Bool Equals(ManagedObject* other) const;
    static float Dot(Vector2 a, Vector2 b);
    float GetLength() const;
    float GetSquaredLength() const;
    static float GetSquaredLength(Vector2 v);
    // Degrees; 90 when either vector is zero.
    static float AngleBetween(Vector2 from, Vector2 to);
    static float Distance(Vector2 a, Vector2 b);

    static constexpr Vector2 Zero() { return Vector2(0.0f, 0.0f); }
    static constexpr Vector2 One() { return Vector2(1.0f, 1.0f); }
    static constexpr Vector2 Up() { return Vector2(0.0f, 1.0f); }
    static constexpr Vector2 Down() { return Vector2(0.0f, -1.0f); }
    static constexpr Vector2 Right() { return Vector2(1.0f, 0.0f); }

    // The implicit conversions: drop z; add z = 0.
    static Vector2 FromVector3(Vector3 v);
    static Vector3 ToVector3(Vector2 v);
};

struct Vector3
{
    float x;
    float y;
    float z;

    Vector3() = default;
    constexpr Vector3(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}
    constexpr Vector3(float inX, float inY) : x(inX), y(inY), z(0.0f) {}

    static Vector3 Lerp(Vector3 a, Vector3 b, float t);
    // Moves current towards target by at most maxDistance.
    static Vector3 StepTowards(Vector3 current, Vector3 target, float maxDistance);
    // 0 x, 1 y, 2 z.
    float GetComponent(int32_t index) const;
    void SetComponent(int32_t index, float value);
    static Vector3 MultiplyComponents(Vector3 a, Vector3 b);
    static Vector3 Cross(Vector3 a, Vector3 b);
    int32_t GetHashCode() const;
    Bool Equals(ManagedObject* other) const;
    // v / |v|, or (0, 0, 0) when |v| <= 1e-5; the instance form in place.
    static Vector3 Normalize(Vector3 v);
    void Normalize();
    Vector3 GetNormalizedCopy() const;
    ManagedString* ToString() const;
    static float Dot(Vector3 a, Vector3 b);
    static float AngleBetween(Vector3 from, Vector3 to);
    static float Distance(Vector3 a, Vector3 b);
    static float GetLength(Vector3 v);
    float GetLength() const;
    static float GetSquaredLength(Vector3 v);
    float GetSquaredLength() const;
    static Vector3 ComponentMin(Vector3 a, Vector3 b);
    static Vector3 ComponentMax(Vector3 a, Vector3 b);

    static constexpr Vector3 Zero() { return Vector3(0.0f, 0.0f, 0.0f); }
    static constexpr Vector3 One() { return Vector3(1.0f, 1.0f, 1.0f); }
    static constexpr Vector3 Forward() { return Vector3(0.0f, 0.0f, 1.0f); }
    static constexpr Vector3 Back() { return Vector3(0.0f, 0.0f, -1.0f); }
    static constexpr Vector3 Up() { return Vector3(0.0f, 1.0f, 0.0f); }
    static constexpr Vector3 Down() { return Vector3(0.0f, -1.0f, 0.0f); }
    static constexpr Vector3 Left() { return Vector3(-1.0f, 0.0f, 0.0f); }
    static constexpr Vector3 Right() { return Vector3(1.0f, 0.0f, 0.0f); }
};

struct Vector4
{
    float x;
    float y;
    float z;
    float w;

    Vector4() = default;
    constexpr Vector4(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    // 0 x, 1 y, 2 z, 3 w.
    float GetComponent(int32_t index) const;
    void SetComponent(int32_t index, float value);
    int32_t GetHashCode() const;
    Bool Equals(ManagedObject* other) const;
    ManagedString* ToString() const;
    static float Dot(Vector4 a, Vector4 b);
    static float GetSquaredLength(Vector4 v);
    float GetSquaredLength() const;

    static constexpr Vector4 Zero() { return Vector4(0.0f, 0.0f, 0.0f, 0.0f); }
};

struct Quaternion
{
    float x;
    float y;
    float z;
    float w;

    Quaternion() = default;
    constexpr Quaternion(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    static constexpr Quaternion Identity() { return Quaternion(0.0f, 0.0f, 0.0f, 1.0f); }
    // ((x1 x2 + y1 y2) + z1 z2) + w1 w2.
    static float Dot(Quaternion a, Quaternion b);
    // Angle in degrees about the axis; identity for an axis of length 1e-6 or less.
    static Quaternion AngleAxis(float angle, Vector3 axis);
    // Identity, with a log message, for a zero forward vector.
    static Quaternion LookRotation(Vector3 forward, Vector3 upwards);
    // Along the shorter way round, t clamped to [0, 1], normalised.
    static Quaternion Lerp(Quaternion a, Quaternion b, float t);
    // (-x, -y, -z, w): no division by the norm.
    static Quaternion Inverse(Quaternion rotation);
    ManagedString* ToString() const;
    // Degrees, each made positive: in about [-0.0057, 359.9943].
    Vector3 GetEulerAngles() const;
    void SetEulerAngles(Vector3 angles);
    static Quaternion Euler(float x, float y, float z);
    static Quaternion Euler(Vector3 angles);
    int32_t GetHashCode() const;
    Bool Equals(ManagedObject* other) const;
    // The Hamilton product: rhs applied first.
    static Quaternion Multiply(Quaternion lhs, Quaternion rhs);
    static Vector3 RotateVector(Quaternion rotation, Vector3 point);

    // Internal calls.
    static Vector3 Internal_ToEulerRad(Quaternion rotation);
    static Quaternion Internal_FromEulerRad(Vector3 euler);
    static void INTERNAL_CALL_AngleAxis(float angle, Vector3& axis, Quaternion& value);
    static void INTERNAL_CALL_LookRotation(Vector3& forward, Vector3& upwards, Quaternion& value);
    static void INTERNAL_CALL_Lerp(Quaternion& a, Quaternion& b, float t, Quaternion& value);
    static void INTERNAL_CALL_Inverse(Quaternion& rotation, Quaternion& value);
    static void INTERNAL_CALL_Internal_ToEulerRad(Quaternion& rotation, Vector3& value);
    static void INTERNAL_CALL_Internal_FromEulerRad(Vector3& euler, Quaternion& value);
};

// 16 floats column by column: element (row r, column c) is at index r + 4c.
struct Matrix4x4
{
    float m00, m10, m20, m30;
    float m01, m11, m21, m31;
    float m02, m12, m22, m32;
    float m03, m13, m23, m33;

    // Element by index 0..15, or by row and column.
    float GetElement(int32_t index) const;
    float GetElementAt(int32_t row, int32_t column) const;
    Vector4 GetColumn(int32_t index) const;
    int32_t GetHashCode() const;
    Bool Equals(ManagedObject* other) const;
    // The all-zero matrix for a singular matrix.
    static Matrix4x4 Inverse(Matrix4x4 m);
    Matrix4x4 GetInverse() const;
    // The affine part applied to (x, y, z); no projective divide.
    Vector3 TransformPoint(Vector3 point) const;
    static Matrix4x4 Zero();
    static Matrix4x4 Identity();
    ManagedString* ToString() const;

    static void INTERNAL_CALL_Inverse(Matrix4x4& m, Matrix4x4& value);
};

// Axis-aligned rectangle: width and height may be negative.
struct Rect
{
    float m_XMin;
    float m_YMin;
    float m_Width;
    float m_Height;

    Rect() = default;
    constexpr Rect(float x, float y, float width, float height) : m_XMin(x), m_YMin(y), m_Width(width), m_Height(height) {}

    float GetX() const { return m_XMin; }
    void SetX(float value) { m_XMin = value; }
    float GetY() const { return m_YMin; }
    void SetY(float value) { m_YMin = value; }
    float GetWidth() const { return m_Width; }
    void SetWidth(float value) { m_Width = value; }
    float GetHeight() const { return m_Height; }
    void SetHeight(float value) { m_Height = value; }
    Vector2 GetPosition() const { return Vector2(m_XMin, m_YMin); }
    Vector2 GetSize() const { return Vector2(m_Width, m_Height); }
    Vector2 GetCenter() const { return Vector2(m_XMin + m_Width * 0.5f, m_YMin + m_Height * 0.5f); }
    Vector2 GetMin() const;
    Vector2 GetMax() const;
    float GetXMin() const { return m_XMin; }
    float GetYMin() const { return m_YMin; }
    float GetXMax() const { return m_Width + m_XMin; }
    float GetYMax() const { return m_Height + m_YMin; }
    // Moving an edge keeps the opposite one.
    void SetXMin(float value);
    void SetYMin(float value);
    void SetXMax(float value);
    void SetYMax(float value);
    // Half-open: the right and top edges are outside.
    Bool Contains(Vector2 point) const;
    Bool Contains(Vector3 point) const;
    // Negative extents turned around on each axis.
    static Rect OrderMinMax(Rect rect);
    // Strict on every edge: rectangles that only touch do not overlap.
    Bool Overlaps(Rect other) const;
    Bool Overlaps(Rect other, Bool allowInverse) const;
    ManagedString* ToString() const;
    int32_t GetHashCode() const;
    Bool Equals(ManagedObject* other) const;
};

// Half-line: the direction is stored normalised (zero stays zero).
struct Ray
{
    Vector3 m_Origin;
    Vector3 m_Direction;

    Ray() = default;
    Ray(Vector3 origin, Vector3 direction);

    Vector3 GetOrigin() const { return m_Origin; }
    Vector3 GetDirection() const { return m_Direction; }
    Vector3 GetPoint(float distance) const;
    ManagedString* ToString() const;
};

// The engine's 16-byte hash: word0 holds bytes 0-3, little-endian.
struct Hash128
{
    uint32_t word0;
    uint32_t word1;
    uint32_t word2;
    uint32_t word3;

    Hash128() = default;
    constexpr Hash128(uint32_t u0, uint32_t u1, uint32_t u2, uint32_t u3) : word0(u0), word1(u1), word2(u2), word3(u3) {}

    // 32 lower-case hexadecimal digits in byte order.
    ManagedString* ToString() const;
    Bool Equals(ManagedObject* other) const;
    int32_t GetHashCode() const;

    static ManagedString* Internal_Hash128ToString(uint32_t u0, uint32_t u1, uint32_t u2, uint32_t u3);
};

// --- Operators ---

inline Vector2 operator+(Vector2 a, Vector2 b);
inline Vector2 operator-(Vector2 a, Vector2 b);
inline Vector2 operator*(Vector2 v, float d);
inline Vector2 operator/(Vector2 v, float d);
inline bool operator==(Vector2 a, Vector2 b);
inline bool operator!=(Vector2 a, Vector2 b);

inline Vector3 operator+(Vector3 a, Vector3 b);
inline Vector3 operator-(Vector3 a, Vector3 b);
inline Vector3 operator-(Vector3 v);
inline Vector3 operator*(Vector3 v, float d);
inline Vector3 operator*(float d, Vector3 v);
inline Vector3 operator/(Vector3 v, float d);
inline bool operator==(Vector3 a, Vector3 b);
inline bool operator!=(Vector3 a, Vector3 b);

inline Vector4 operator-(Vector4 a, Vector4 b);
inline Vector4 operator/(Vector4 v, float d);
inline bool operator==(Vector4 a, Vector4 b);

Quaternion operator*(Quaternion lhs, Quaternion rhs);
Vector3 operator*(Quaternion rotation, Vector3 point);
// True when the dot product is 0.999999 or less: q and -q differ.
bool operator!=(Quaternion a, Quaternion b);

// Column by column with the vectors' tolerance.
bool operator==(const Matrix4x4& a, const Matrix4x4& b);

// Exact, NaN never equal.
bool operator==(Rect a, Rect b);
bool operator!=(Rect a, Rect b);

bool operator==(Hash128 a, Hash128 b);

// --- The vectors' arithmetic, inline ---

// 1e-5 squared in single precision: the tolerance of the vectors' ==.
inline constexpr float kVectorEqualityTolerance = std::bit_cast<float>(0x2EDBE6FEu);
// Vectors not longer than this (1e-5) normalise to zero.
inline constexpr float kVectorNormalizeThreshold = std::bit_cast<float>(0x3727C5ACu);

inline Vector2 operator+(Vector2 a, Vector2 b) { return Vector2(a.x + b.x, a.y + b.y); }
inline Vector2 operator-(Vector2 a, Vector2 b) { return Vector2(a.x - b.x, a.y - b.y); }
inline Vector2 operator*(Vector2 v, float d) { return Vector2(v.x * d, v.y * d); }
inline Vector2 operator/(Vector2 v, float d) { return Vector2(v.x / d, v.y / d); }
inline float Vector2::Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
inline float Vector2::GetLength() const { return std::sqrt(x * x + y * y); }
inline float Vector2::GetSquaredLength() const { return x * x + y * y; }
inline float Vector2::GetSquaredLength(Vector2 v) { return v.GetSquaredLength(); }
inline bool operator==(Vector2 a, Vector2 b) { return (a - b).GetSquaredLength() < kVectorEqualityTolerance; }
inline bool operator!=(Vector2 a, Vector2 b) { return !(a == b); }

inline void Vector2::Normalize()
{
    const float length = GetLength();
    if (length > kVectorNormalizeThreshold)
        *this = *this / length;
    else
        *this = Zero();
}

inline Vector2 Vector2::GetNormalizedCopy() const
{
    Vector2 copy = *this;
    copy.Normalize();
    return copy;
}

inline Vector3 operator+(Vector3 a, Vector3 b) { return Vector3(a.x + b.x, a.y + b.y, a.z + b.z); }
inline Vector3 operator-(Vector3 a, Vector3 b) { return Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }
inline Vector3 operator-(Vector3 v) { return Vector3(-v.x, -v.y, -v.z); }
inline Vector3 operator*(Vector3 v, float d) { return Vector3(v.x * d, v.y * d, v.z * d); }
inline Vector3 operator*(float d, Vector3 v) { return Vector3(v.x * d, v.y * d, v.z * d); }
inline Vector3 operator/(Vector3 v, float d) { return Vector3(v.x / d, v.y / d, v.z / d); }
inline float Vector3::Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float Vector3::GetLength(Vector3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
inline float Vector3::GetLength() const { return GetLength(*this); }
inline float Vector3::GetSquaredLength(Vector3 v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
inline float Vector3::GetSquaredLength() const { return GetSquaredLength(*this); }
inline bool operator==(Vector3 a, Vector3 b) { return Vector3::GetSquaredLength(a - b) < kVectorEqualityTolerance; }
inline bool operator!=(Vector3 a, Vector3 b) { return !(a == b); }

inline Vector3 Vector3::Normalize(Vector3 v)
{
    const float length = GetLength(v);
    if (length > kVectorNormalizeThreshold)
        return v / length;
    return Zero();
}

inline void Vector3::Normalize() { *this = Normalize(*this); }
inline Vector3 Vector3::GetNormalizedCopy() const { return Normalize(*this); }

inline float Vector3::Distance(Vector3 a, Vector3 b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

inline Vector4 operator-(Vector4 a, Vector4 b) { return Vector4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
inline Vector4 operator/(Vector4 v, float d) { return Vector4(v.x / d, v.y / d, v.z / d, v.w / d); }
inline float Vector4::Dot(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline float Vector4::GetSquaredLength(Vector4 v) { return Dot(v, v); }
inline float Vector4::GetSquaredLength() const { return Dot(*this, *this); }
inline bool operator==(Vector4 a, Vector4 b) { return Vector4::GetSquaredLength(a - b) < kVectorEqualityTolerance; }
}
