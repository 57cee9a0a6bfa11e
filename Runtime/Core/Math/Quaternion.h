/*
 * Defines the four-float quaternion value with its inline algebra and declares the heavier
 * conversions, interpolation and basis building. The type does not enforce unit length: sums,
 * scaling and rounding can all move a value away from it, and RotateVectorByQuat and
 * AngularDistance take unit input as given, so renormalise before using them. Since q and -q are
 * the same rotation, choose the comparison with care: == and CompareApproximately work per
 * component, while CompareRotationApproximately and AngularDistance accept either sign.
 */
#pragma once

// Quaternionf: rotation as a unit quaternion (x, y, z, w). A vector v is
// rotated as q v q*; products are Hamilton products, so (a * b) applies b
// first and then a. Conversions to and from matrices and Euler angles live
// here too (Quaternion.cpp); angles are radians.

#include "Runtime/Core/Math/Vector3.h"

class Matrix3x3f;
class Matrix4x4f;

struct Quaternionf
{
    float x, y, z, w;

    constexpr Quaternionf() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    constexpr Quaternionf(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}
    explicit Quaternionf(const float* array) : x(array[0]), y(array[1]), z(array[2]), w(array[3]) {}

    void Set(float inX, float inY, float inZ, float inW) { x = inX; y = inY; z = inZ; w = inW; }

    // Pointer and index access treat the four members as one array, so declaration order is part
    // of the contract: index 0 is x and index 3 is w. The index is not range checked.
    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    bool operator==(const Quaternionf& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const Quaternionf& q) const { return !(*this == q); }

    Quaternionf& operator+=(const Quaternionf& q) { x += q.x; y += q.y; z += q.z; w += q.w; return *this; }
    Quaternionf& operator-=(const Quaternionf& q) { x -= q.x; y -= q.y; z -= q.z; w -= q.w; return *this; }
    Quaternionf& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
    Quaternionf& operator/=(float s) { x /= s; y /= s; z /= s; w /= s; return *this; }
    Quaternionf& operator*=(const Quaternionf& q);
    Quaternionf operator-() const { return Quaternionf(-x, -y, -z, -w); }

    static Quaternionf identity() { return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f); }
};

// GetPtr and operator[] step from x to the other members, which works only without padding between
// them.
static_assert(sizeof(Quaternionf) == 16, "Quaternionf must stay tightly packed");

// Hamilton product.
inline Quaternionf operator*(const Quaternionf& a, const Quaternionf& b)
{
    // Order matters: (1,0,0,0) * (0,1,0,0) gives (0,0,1,0), while the swapped product gives
    // (0,0,-1,0).
    return Quaternionf(
        a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
        a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
        a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
        a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

// Multiplies on the right, so q becomes the rotation applied first. The product is complete before
// the assignment, so q *= q works.
inline Quaternionf& Quaternionf::operator*=(const Quaternionf& q)
{
    *this = *this * q;
    return *this;
}

inline Quaternionf operator+(const Quaternionf& a, const Quaternionf& b) { return Quaternionf(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
inline Quaternionf operator-(const Quaternionf& a, const Quaternionf& b) { return Quaternionf(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
inline Quaternionf operator*(const Quaternionf& q, float s) { return Quaternionf(q.x * s, q.y * s, q.z * s, q.w * s); }
inline Quaternionf operator*(float s, const Quaternionf& q) { return Quaternionf(q.x * s, q.y * s, q.z * s, q.w * s); }
inline Quaternionf operator/(const Quaternionf& q, float s) { return Quaternionf(q.x / s, q.y / s, q.z / s, q.w / s); }

inline float Dot(const Quaternionf& a, const Quaternionf& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline float SqrMagnitude(const Quaternionf& q) { return Dot(q, q); }
inline float Magnitude(const Quaternionf& q) { return std::sqrt(Dot(q, q)); }
// Needs a non-zero length, as it divides without a check; NormalizeSafe covers input that may have
// collapsed to zero.
inline Quaternionf Normalize(const Quaternionf& q) { return q / Magnitude(q); }
inline Quaternionf NormalizeSafe(const Quaternionf& q)
{
    float mag = Magnitude(q);
    // A length this small carries no usable direction, so the result falls back to no rotation
    // instead of dividing by almost zero.
    if (mag < kEpsilon)
        return Quaternionf::identity();
    return q / mag;
}
inline Quaternionf Conjugate(const Quaternionf& q) { return Quaternionf(-q.x, -q.y, -q.z, q.w); }
// Dividing by the squared length makes this a true inverse for non-unit input too: (0,0,0,2)
// becomes (0,0,0,0.5). For a unit quaternion Conjugate gives the same result without the division;
// a zero quaternion has no inverse.
inline Quaternionf Inverse(const Quaternionf& q) { return Conjugate(q) / SqrMagnitude(q); }

// Angle in radians between two unit rotations.
inline float AngularDistance(const Quaternionf& a, const Quaternionf& b)
{
    // The absolute value folds q and -q together, which limits the result to 0 through pi.
    // Identity against a quarter turn has a dot of about 0.7071, whose acos is pi/4, doubled to
    // pi/2.
    float d = Abs(Dot(a, b));
    // Rounding can push the dot of two unit quaternions just above 1, where acos returns NaN.
    if (d > kBiggestFloatSmallerThanOne)
        return 0.0f;
    return std::acos(d) * 2.0f;
}

inline bool CompareApproximately(const Quaternionf& a, const Quaternionf& b, float epsilon = 0.00001f)
{
    return CompareApproximately(a.x, b.x, epsilon) && CompareApproximately(a.y, b.y, epsilon) &&
        CompareApproximately(a.z, b.z, epsilon) && CompareApproximately(a.w, b.w, epsilon);
}

// True when a and b describe the same rotation (q and -q included).
inline bool CompareRotationApproximately(const Quaternionf& a, const Quaternionf& b, float epsilon = 0.00001f)
{
    // Negating b covers the case where both hold the same rotation with opposite signs.
    return CompareApproximately(a, b, epsilon) || CompareApproximately(a, -b, epsilon);
}

inline bool IsFinite(const Quaternionf& q) { return IsFinite(q.x) && IsFinite(q.y) && IsFinite(q.z) && IsFinite(q.w); }

// v' = q v q* for a unit quaternion q.
inline Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v)
{
    // Expands the product into the nine entries of a rotation matrix, sharing the doubled terms.
    // For a quarter turn about z, zz and wz are both 1, so (1,0,0) becomes (0,1,0). A non-unit q
    // would distort the vector, as the 1 - ... terms rely on unit length.
    float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    return Vector3f(
        (1.0f - (yy + zz)) * v.x + (xy - wz) * v.y + (xz + wy) * v.z,
        (xy + wz) * v.x + (1.0f - (xx + zz)) * v.y + (yz - wx) * v.z,
        (xz - wy) * v.x + (yz + wx) * v.y + (1.0f - (xx + yy)) * v.z);
}

inline Quaternionf AxisAngleToQuaternion(const Vector3f& unitAxis, float radians)
{
    // The angle is halved because q acts twice in q v q*. A turn of pi/2 about y gives about (0,
    // 0.7071, 0, 0.7071).
    float halfAngle = radians * 0.5f;
    float s = std::sin(halfAngle);
    return Quaternionf(unitAxis.x * s, unitAxis.y * s, unitAxis.z * s, std::cos(halfAngle));
}

void QuaternionToAxisAngle(const Quaternionf& q, Vector3f* outAxis, float* outRadians);

// Rotation orders: the name lists the axes in the order their rotations are
// applied to a vector.
enum RotationOrder
{
    kOrderXYZ = 0,
    kOrderXZY = 1,
    kOrderYZX = 2,
    kOrderYXZ = 3,
    kOrderZXY = 4,
    kOrderZYX = 5,
    // Relies on following the last order, 5. The alias after it repeats value 4 and adds no
    // seventh order.
    kRotationOrderCount = 6,
    kOrderDefault = kOrderZXY
};

// Each component of euler stays the angle about its own axis whatever the order; order only
// changes the sequence in which they are applied.
Quaternionf EulerToQuaternion(const Vector3f& euler, int order = kOrderZXY);
Vector3f QuaternionToEuler(const Quaternionf& q, int order = kOrderZXY);
void EulerToMatrix(const Vector3f& euler, Matrix3x3f& out);

void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& out);
void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& out);
void Matrix3x3ToQuaternion(const Matrix3x3f& m, Quaternionf& out);
void MatrixToQuaternion(const Matrix4x4f& m, Quaternionf& out);

Quaternionf Slerp(const Quaternionf& q1, const Quaternionf& q2, float t);
// Normalised linear interpolation along the shorter arc.
Quaternionf Lerp(const Quaternionf& q1, const Quaternionf& q2, float t);

void FromToRotation(const Vector3f& from, const Vector3f& to, Matrix3x3f& out);
Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to);

bool LookRotationToMatrix(const Vector3f& view, const Vector3f& up, Matrix3x3f* out);
bool LookRotationToQuaternion(const Vector3f& view, const Vector3f& up, Quaternionf* out);

void OrthoNormalize(Vector3f* inOutNormal, Vector3f* inOutTangent);
Vector3f OrthoNormalVector(const Vector3f& n);
Vector3f NormalizeRobust(const Vector3f& v, float& outInvLength);
inline Vector3f NormalizeRobust(const Vector3f& v)
{
    float invLength;
    return NormalizeRobust(v, invLength);
}

float SignedAsin(float sign, float value);
