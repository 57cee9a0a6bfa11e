/*
 * Converts rotations between quaternions, Euler angles, axis and angle, and matrices, and builds
 * them from directions. Matrices are addressed as Get(row, column) and act on column vectors, so
 * the rightmost factor of a product is applied first. Both matrix sizes share one pair of
 * templates for converting to and from quaternions, and the direction-based quaternion functions
 * build a 3x3 matrix first and convert that. Most functions expect unit quaternions or unit
 * vectors and do not check for them. Angles are in radians.
 */
#include "Runtime/Core/Math/Quaternion.h"

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/PortableMath.h"

// The vector part of a unit quaternion has length sin(angle / 2) and w is cos(angle / 2). As
// sinHalf is not negative, the angle falls between 0 and 2 pi: (0, 0, 0.7071, 0.7071) gives 90
// degrees about z, and the same with w = -0.7071 gives 270.
void QuaternionToAxisAngle(const Quaternionf& q, Vector3f* outAxis, float* outRadians)
{
    Quaternionf n = NormalizeSafe(q);
    float sinHalf = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    // With almost no vector part the axis has no usable direction and the division below would
    // blow up, so a fixed axis with angle zero is returned.
    if (sinHalf < kEpsilon)
    {
        *outAxis = Vector3f::xAxis;
        *outRadians = 0.0f;
        return;
    }
    *outAxis = Vector3f(n.x, n.y, n.z) / sinHalf;
    *outRadians = 2.0f * std::atan2(sinHalf, n.w);
}

// Builds one quaternion per axis from the half angles and multiplies them in the requested order.
// An unknown order gives the identity.
Quaternionf EulerToQuaternion(const Vector3f& euler, int order)
{
    float hx = euler.x * 0.5f;
    float hy = euler.y * 0.5f;
    float hz = euler.z * 0.5f;
    // Stored rotations come from here: the portable sine and cosine give
    // them the same bits on every processor.
    Quaternionf qx(PortableSinf(hx), 0.0f, 0.0f, PortableCosf(hx));
    Quaternionf qy(0.0f, PortableSinf(hy), 0.0f, PortableCosf(hy));
    Quaternionf qz(0.0f, 0.0f, PortableSinf(hz), PortableCosf(hz));

    // The axis applied first is the rightmost factor.
    switch (order)
    {
        case kOrderXYZ: return qz * qy * qx;
        case kOrderXZY: return qy * qz * qx;
        case kOrderYZX: return qx * qz * qy;
        case kOrderYXZ: return qz * qx * qy;
        case kOrderZXY: return qy * qx * qz;
        case kOrderZYX: return qx * qy * qz;
        default: return Quaternionf::identity();
    }
}

// The clamp matters because rounding can push twice the half-sine slightly past 1, where the arc
// sine is NaN. The sign comes first so that the signature fits EulerAngleFunction.
float SignedAsin(float sign, float value)
{
    return sign * static_cast<float>(PortableAsin(static_cast<double>(clamp(value, -1.0f, 1.0f))));
}

namespace
{
float Atan2Of(float a, float b) { return PortableAtan2f(a, b); }
float ZeroOf(float, float) { return 0.0f; }

using EulerAngleFunction = float (*)(float, float);

// A postponed call for one axis. Each order fills in three of these, and the return statement of
// QuaternionToEuler evaluates them.
struct EulerAxisTerm
{
    EulerAngleFunction function;
    float a;
    float b;
};

// Beyond this half-sine the middle angle is within a hair of +-90 degrees and
// the two outer axes describe the same rotation (gimbal lock).
constexpr float kEulerSingularityThreshold = 0.499999f;
}

// Reads the angles from elements of the rotation matrix written as quaternion products. q must
// have unit length: a common scale cancels inside the Atan2Of pairs but not in s, where doubling q
// multiplies s by four and upsets both the arc sine and the singularity test. An unknown order
// gives the zero vector.
Vector3f QuaternionToEuler(const Quaternionf& q, int order)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float xx = x * x, yy = y * y, zz = z * z, ww = w * w;
    const float xy = x * y, xz = x * z, xw = x * w;
    const float yz = y * z, yw = y * w, zw = z * w;

    // One row of three functions (for X, Y, Z) with their argument pairs per
    // order; in the singular case the first-applied axis gets ZeroOf and the
    // last-applied axis absorbs the whole remaining rotation.
    EulerAxisTerm terms[3];
    float s;
    switch (order)
    {
        // Here s is half of matrix element (2, 0), which equals -sin(y) / 2, hence the sign of -1.
        // For a quarter turn about x, q is (0.7071, 0, 0, 0.7071): s is 0, the x pair is (1, 0),
        // and x comes out as pi / 2.
        case kOrderXYZ:
        {
            s = xz - yw;
            terms[1] = {SignedAsin, -1.0f, 2.0f * s};
            // The threshold corresponds to a middle angle of about 89.9 degrees. Past it both
            // arguments of the regular outer pairs shrink towards zero, and their ratio would be
            // mostly rounding noise.
            if (Abs(s) < kEulerSingularityThreshold)
            {
                terms[0] = {Atan2Of, 2.0f * (yz + xw), ww - xx - yy + zz};
                terms[2] = {Atan2Of, 2.0f * (xy + zw), ww + xx - yy - zz};
            }
            else
            {
                terms[0] = {ZeroOf, 0.0f, 0.0f};
                // These products stay well away from zero at the singularity. At y = 90 degrees s
                // is -0.5 and yz + xw vanishes, leaving a quarter of sin(z) and a quarter of
                // cos(z).
                terms[2] = {Atan2Of, s * (xw - yz) + (yz + xw) * (xz + yw), (yz + xw) * (xw - yz) - s * (xz + yw)};
            }
            break;
        }
        case kOrderXZY:
        {
            s = xy + zw;
            terms[2] = {SignedAsin, 1.0f, 2.0f * s};
            if (Abs(s) < kEulerSingularityThreshold)
            {
                terms[0] = {Atan2Of, 2.0f * (xw - yz), ww - xx + yy - zz};
                terms[1] = {Atan2Of, 2.0f * (yw - xz), ww + xx - yy - zz};
            }
            else
            {
                terms[0] = {ZeroOf, 0.0f, 0.0f};
                terms[1] = {Atan2Of, s * (yz + xw) + (xw - yz) * (xy - zw), (xw - yz) * (yz + xw) - s * (xy - zw)};
            }
            break;
        }
        case kOrderYZX:
        {
            s = xy - zw;
            terms[2] = {SignedAsin, -1.0f, 2.0f * s};
            if (Abs(s) < kEulerSingularityThreshold)
            {
                terms[0] = {Atan2Of, 2.0f * (yz + xw), ww - xx + yy - zz};
                terms[1] = {Atan2Of, 2.0f * (xz + yw), ww + xx - yy - zz};
            }
            else
            {
                terms[1] = {ZeroOf, 0.0f, 0.0f};
                terms[0] = {Atan2Of, s * (yw - xz) + (xz + yw) * (xy + zw), (xz + yw) * (yw - xz) - s * (xy + zw)};
            }
            break;
        }
        case kOrderYXZ:
        {
            s = yz + xw;
            terms[0] = {SignedAsin, 1.0f, 2.0f * s};
            if (Abs(s) < kEulerSingularityThreshold)
            {
                terms[1] = {Atan2Of, 2.0f * (yw - xz), ww - xx - yy + zz};
                terms[2] = {Atan2Of, 2.0f * (zw - xy), ww - xx + yy - zz};
            }
            else
            {
                terms[1] = {ZeroOf, 0.0f, 0.0f};
                terms[2] = {Atan2Of, s * (xz + yw) + (yw - xz) * (yz - xw), (yw - xz) * (xz + yw) - s * (yz - xw)};
            }
            break;
        }
        case kOrderZXY:
        {
            s = yz - xw;
            terms[0] = {SignedAsin, -1.0f, 2.0f * s};
            if (Abs(s) < kEulerSingularityThreshold)
            {
                terms[1] = {Atan2Of, 2.0f * (xz + yw), ww - xx - yy + zz};
                terms[2] = {Atan2Of, 2.0f * (xy + zw), ww - xx + yy - zz};
            }
            else
            {
                terms[2] = {ZeroOf, 0.0f, 0.0f};
                // The same scheme as in the other orders, with xw - yz standing for -s.
                terms[1] = {Atan2Of, (xy + zw) * (yz + xw) + (xw - yz) * (xy - zw), (xw - yz) * (yz + xw) - (xy + zw) * (xy - zw)};
            }
            break;
        }
        case kOrderZYX:
        {
            s = xz + yw;
            terms[1] = {SignedAsin, 1.0f, 2.0f * s};
            if (Abs(s) < kEulerSingularityThreshold)
            {
                terms[0] = {Atan2Of, 2.0f * (xw - yz), ww - xx - yy + zz};
                terms[2] = {Atan2Of, 2.0f * (zw - xy), ww + xx - yy - zz};
            }
            else
            {
                terms[2] = {ZeroOf, 0.0f, 0.0f};
                terms[0] = {Atan2Of, s * (xy + zw) + (zw - xy) * (xz - yw), (zw - xy) * (xy + zw) - s * (xz - yw)};
            }
            break;
        }
        default:
            return Vector3f::zero;
    }

    return Vector3f(terms[0].function(terms[0].a, terms[0].b),
                    terms[1].function(terms[1].a, terms[1].b),
                    terms[2].function(terms[2].a, terms[2].b));
}

// Gives the same rotation as EulerToQuaternion with kOrderZXY, written out without an intermediate
// quaternion. The order is fixed, so angles meant for another order need the quaternion route.
void EulerToMatrix(const Vector3f& euler, Matrix3x3f& out)
{
    float cx = PortableCosf(euler.x), sx = PortableSinf(euler.x);
    float cy = PortableCosf(euler.y), sy = PortableSinf(euler.y);
    float cz = PortableCosf(euler.z), sz = PortableSinf(euler.z);

    // Ry * Rx * Rz: Z applied first, then X, then Y.
    out.Get(0, 0) = cy * cz + sx * sy * sz;
    out.Get(1, 0) = cx * sz;
    out.Get(2, 0) = sx * cy * sz - sy * cz;
    out.Get(0, 1) = sx * sy * cz - cy * sz;
    out.Get(1, 1) = cx * cz;
    out.Get(2, 1) = sx * cy * cz + sy * sz;
    out.Get(0, 2) = cx * sy;
    out.Get(1, 2) = -sx;
    out.Get(2, 2) = cx * cy;
}

namespace
{
template<class MatrixType>
void WriteRotation(const Quaternionf& q, MatrixType& m)
{
    // Doubling the components first folds the factor 2 of the matrix formula into each product.
    // The formula holds only for unit length: (0, 0, 1, 1) would give 1 - 2 = -1 at (0, 0), where
    // a quarter turn has 0.
    float x = q.x * 2.0f, y = q.y * 2.0f, z = q.z * 2.0f;
    float xx = q.x * x, yy = q.y * y, zz = q.z * z;
    float xy = q.x * y, xz = q.x * z, yz = q.y * z;
    float wx = q.w * x, wy = q.w * y, wz = q.w * z;

    m.Get(0, 0) = 1.0f - (yy + zz);
    m.Get(1, 0) = xy + wz;
    m.Get(2, 0) = xz - wy;
    m.Get(0, 1) = xy - wz;
    m.Get(1, 1) = 1.0f - (xx + zz);
    m.Get(2, 1) = yz + wx;
    m.Get(0, 2) = xz + wy;
    m.Get(1, 2) = yz - wx;
    m.Get(2, 2) = 1.0f - (xx + yy);
}

template<class MatrixType>
void RotationToQuaternion(const MatrixType& m, Quaternionf& q)
{
    float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    // For a rotation matrix the trace is 4w^2 - 1, so a positive trace means |w| > 0.5 and
    // dividing by it is harmless. The root s is 2|w|, and an off-diagonal difference such as 4xw
    // times 0.5 / s leaves x. The identity has trace 3, giving s = 2 and w = 1.
    if (trace > 0.0f)
    {
        float s = std::sqrt(trace + 1.0f);
        q.w = s * 0.5f;
        s = 0.5f / s;
        q.x = (m.Get(2, 1) - m.Get(1, 2)) * s;
        q.y = (m.Get(0, 2) - m.Get(2, 0)) * s;
        q.z = (m.Get(1, 0) - m.Get(0, 1)) * s;
    }
    else
    {
        // Build from the largest diagonal element so the square root is of a
        // number well away from zero.
        static const int kNext[3] = {1, 2, 0};
        int i = 0;
        if (m.Get(1, 1) > m.Get(0, 0))
            i = 1;
        if (m.Get(2, 2) > m.Get(i, i))
            i = 2;
        // i, j and k run cyclically, which keeps the signs of the differences below right for
        // whichever axis was chosen.
        int j = kNext[i];
        int k = kNext[j];

        // The root is twice the chosen component. A half turn about y has the diagonal (-1, 1,
        // -1): i is 1, the root is sqrt(4) = 2, y becomes 1 and the rest 0.
        float s = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
        // Indexing from q.x relies on x, y and z lying next to each other in that order.
        float* xyz = &q.x;
        xyz[i] = s * 0.5f;
        s = 0.5f / s;
        q.w = (m.Get(k, j) - m.Get(j, k)) * s;
        xyz[j] = (m.Get(j, i) + m.Get(i, j)) * s;
        xyz[k] = (m.Get(k, i) + m.Get(i, k)) * s;
    }
    // Removes the small length error left by a matrix that is not perfectly orthonormal.
    q = Normalize(q);
}
}

void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& out)
{
    WriteRotation(q, out);
}

void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& out)
{
    WriteRotation(q, out);
    // WriteRotation touches only the upper 3x3 block, so the rest is set here to give a pure
    // rotation without translation.
    out.Get(3, 0) = 0.0f;
    out.Get(3, 1) = 0.0f;
    out.Get(3, 2) = 0.0f;
    out.Get(0, 3) = 0.0f;
    out.Get(1, 3) = 0.0f;
    out.Get(2, 3) = 0.0f;
    out.Get(3, 3) = 1.0f;
}

void Matrix3x3ToQuaternion(const Matrix3x3f& m, Quaternionf& out)
{
    RotationToQuaternion(m, out);
}

void MatrixToQuaternion(const Matrix4x4f& m, Quaternionf& out)
{
    RotationToQuaternion(m, out);
}

// Weights both quaternions by sines so that the angle grows evenly with t. With perpendicular
// inputs and t = 0.5, both weights are sin(45) / sin(90), about 0.7071. The inputs must be unit
// quaternions, as the sine branch does not normalise its result.
Quaternionf Slerp(const Quaternionf& q1, const Quaternionf& q2In, float t)
{
    Quaternionf q2 = q2In;
    float d = Dot(q1, q2);
    // q and -q are the same rotation: take the shorter arc.
    if (d < 0.0f)
    {
        q2 = -q2;
        d = -d;
    }

    // Below 0.95 the angle is at least about 18 degrees, so sinA is at least 0.31.
    if (d < 0.95f)
    {
        float angle = std::acos(d);
        float sinA = std::sin(angle);
        float s1 = std::sin((1.0f - t) * angle);
        float s2 = std::sin(t * angle);
        return (q1 * s1 + q2 * s2) / sinA;
    }

    // Nearly equal rotations: sin(a) is too small to divide by, and the
    // normalised lerp is indistinguishable.
    return Normalize(q1 + (q2 - q1) * t);
}

Quaternionf Lerp(const Quaternionf& q1, const Quaternionf& q2, float t)
{
    // After the flip the inputs are at most 90 degrees apart, so for unit inputs and t in 0 to 1
    // the blend is never shorter than about 0.7 and can be normalised.
    Quaternionf target = Dot(q1, q2) < 0.0f ? -q2 : q2;
    return Normalize(q1 + (target - q1) * t);
}

// Both vectors must have unit length, because their dot product is used directly as the cosine of
// the angle. Nearly equal and nearly opposite vectors are handled first, as their cross product is
// too short to define an axis.
void FromToRotation(const Vector3f& from, const Vector3f& to, Matrix3x3f& out)
{
    const float kEps = 0.000001f;
    float e = Dot(from, to);

    if (e > 1.0f - kEps)
    {
        out.SetIdentity();
        return;
    }

    if (e < -1.0f + kEps)
    {
        // Opposite vectors: a half turn about any axis perpendicular to from.
        Vector3f left(0.0f, from.z, -from.y);
        // When from lies almost along x the first choice of left has nearly zero length, so a
        // perpendicular in the x-z plane replaces it.
        if (from.z * from.z + from.y * from.y < kEps)
            left = Vector3f(-from.z, 0.0f, from.x);
        left = Normalize(left);
        Vector3f up = Cross(left, from);

        for (int i = 0; i < 3; ++i)
        {
            // The sum keeps up and negates from and left, which is a half turn about up. For from
            // = (1, 0, 0), left is (0, 0, 1), up is (0, 1, 0) and the matrix is diag(-1, 1, -1).
            for (int j = 0; j < 3; ++j)
                out.Get(i, j) = up[i] * up[j] - from[i] * from[j] - left[i] * left[j];
        }
        return;
    }

    Vector3f v = Cross(from, to);
    // Dot(v, v) is 1 - e^2, so h equals 1 / (1 + e). The matrix is e times the identity, plus the
    // cross-product matrix of v, plus h times v v^T. Turning x onto y gives e = 0, v = (0, 0, 1)
    // and h = 1, a quarter turn about z.
    float h = (1.0f - e) / Dot(v, v);
    float hvx = h * v.x;
    float hvz = h * v.z;
    float hvxy = hvx * v.y;
    float hvxz = hvx * v.z;
    float hvyz = hvz * v.y;
    out.Get(0, 0) = e + hvx * v.x;
    out.Get(0, 1) = hvxy - v.z;
    out.Get(0, 2) = hvxz + v.y;
    out.Get(1, 0) = hvxy + v.z;
    out.Get(1, 1) = e + h * v.y * v.y;
    out.Get(1, 2) = hvyz - v.x;
    out.Get(2, 0) = hvxz - v.y;
    out.Get(2, 1) = hvyz + v.x;
    out.Get(2, 2) = e + hvz * v.z;
}

Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to)
{
    Matrix3x3f m;
    FromToRotation(from, to, m);
    Quaternionf q;
    Matrix3x3ToQuaternion(m, q);
    return q;
}

// Builds an orthonormal frame whose z is the view direction; up only settles the roll about it.
// View (0, 0, 2) with up (0, 1, 0) gives x = (1, 0, 0) and y = (0, 1, 0).
bool LookRotationToMatrix(const Vector3f& view, const Vector3f& up, Matrix3x3f* out)
{
    float viewLength = Magnitude(view);
    if (viewLength < 1e-5f)
    {
        out->SetIdentity();
        return false;
    }
    Vector3f z = view / viewLength;

    Vector3f x = Cross(up, z);
    float xLength = Magnitude(x);
    // The cross product vanishes when up is parallel to view or is itself zero, and then no roll
    // can be derived.
    if (xLength < 1e-5f)
    {
        out->SetIdentity();
        return false;
    }
    x /= xLength;

    Vector3f y = Cross(z, x);
    if (!CompareApproximately(Dot(y, y), 1.0f, 1e-6f))
        return false;

    out->SetAxes(x, y, z);
    return true;
}

// On failure out is left untouched, so the caller must look at the return value.
bool LookRotationToQuaternion(const Vector3f& view, const Vector3f& up, Quaternionf* out)
{
    Matrix3x3f m;
    if (!LookRotationToMatrix(view, up, &m))
        return false;
    Matrix3x3ToQuaternion(m, *out);
    return true;
}

// Swaps two components and negates one, which makes the dot product with n zero. For a unit n the
// test picks a pair whose squares sum to at least about 0.5, so the root is never near zero. (0,
// 0, 1) gives (0, -1, 0).
Vector3f OrthoNormalVector(const Vector3f& n)
{
    if (Abs(n.z) > 0.70710677f)
    {
        // Pick the perpendicular in the y-z plane.
        float k = 1.0f / std::sqrt(n.y * n.y + n.z * n.z);
        return Vector3f(0.0f, -n.z * k, n.y * k);
    }
    // Pick the perpendicular in the x-y plane.
    float k = 1.0f / std::sqrt(n.x * n.x + n.y * n.y);
    return Vector3f(-n.y * k, n.x * k, 0.0f);
}

void OrthoNormalize(Vector3f* inOutNormal, Vector3f* inOutTangent)
{
    float normalLength = Magnitude(*inOutNormal);
    if (normalLength > 1e-5f)
        *inOutNormal /= normalLength;
    else
        *inOutNormal = Vector3f(1.0f, 0.0f, 0.0f);

    // The normal must already have unit length here, or the subtraction would not remove the whole
    // parallel part. Normal (0, 0, 2) and tangent (1, 0, 1) become (0, 0, 1) and (1, 0, 0).
    float dot0 = Dot(*inOutNormal, *inOutTangent);
    *inOutTangent -= dot0 * *inOutNormal;
    float tangentLength = Magnitude(*inOutTangent);
    // The tangent was parallel to the normal or nearly zero, so any perpendicular serves.
    if (tangentLength < 1e-5f)
        *inOutTangent = OrthoNormalVector(*inOutNormal);
    else
        *inOutTangent /= tangentLength;
}

Vector3f NormalizeRobust(const Vector3f& v, float& outInvLength)
{
    // Dividing by the dominant component first keeps the squares in range, so
    // neither huge nor tiny vectors overflow or flush to zero.
    double c[3];
    // Components of magnitude 1e-5 or less count as zero. If all three do, the function returns
    // (0, 1, 0) with an inverse length of 0, which callers can test for.
    for (int i = 0; i < 3; ++i)
        c[i] = Abs(v[i]) <= 1e-5f ? 0.0 : static_cast<double>(v[i]);

    int dominant;
    if (Abs(c[0]) >= Abs(c[1]) && Abs(c[0]) >= Abs(c[2]))
        dominant = 0;
    else if (Abs(c[1]) >= Abs(c[2]))
        dominant = 1;
    else
        dominant = 2;

    double a = Abs(c[dominant]);
    if (a == 0.0)
    {
        outInvLength = 0.0f;
        return Vector3f(0.0f, 1.0f, 0.0f);
    }

    int o1 = (dominant + 1) % 3;
    int o2 = (dominant + 2) % 3;
    double r1 = c[o1] / a;
    double r2 = c[o2] / a;
    // Both ratios lie between -1 and 1, so the root stays between 1 and sqrt(3). For (3, 0, 4), a
    // is 4 and the ratios are 0.75 and 0, so m is 0.8; the result is (0.6, 0, 0.8) and the inverse
    // length 0.8 / 4 = 0.2.
    double m = 1.0 / std::sqrt(r1 * r1 + r2 * r2 + 1.0);

    Vector3f result;
    result[o1] = static_cast<float>(r1 * m);
    result[o2] = static_cast<float>(r2 * m);
    // a is a magnitude, so the sign of the dominant component has to be put back here; the two
    // ratios kept theirs.
    result[dominant] = static_cast<float>(c[dominant] < 0.0 ? -m : m);
    outInvLength = static_cast<float>(m / a);
    return result;
}
