/*
 * Checks the quaternion functions against matrices, known angles and hand-worked results. Small
 * helpers build reference rotations and compare them, either element by element or up to the sign
 * of the quaternion. The Euler tests walk all six orders through shared tables indexed by the
 * RotationOrder values. Tolerances carry meaning: a zero epsilon or EXPECT_EQ demands equal
 * floats, so even a harmless reordering of arithmetic in the tested function can fail those
 * checks. Degenerate inputs such as zero, parallel and opposite vectors have their fallback
 * results pinned as well.
 */
#include "Runtime/Core/Math/Quaternion.h"

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
// Indexed by RotationOrder value, like the axis table, so both must follow the enum's sequence.
// Used to label failures.
const char* const kOrderNames[6] = {"XYZ", "XZY", "YZX", "YXZ", "ZXY", "ZYX"};
// The axis (0 = x, 1 = y, 2 = z) applied first, second and last in each order.
const int kOrderAxes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};

// Takes the reference rotation from the matrix class, so the Euler tests do not compare the
// quaternion conversion with itself.
Matrix3x3f AxisRotation(int axis, float radians)
{
    Vector3f v = Vector3f::zero;
    v[axis] = 1.0f;
    Matrix3x3f m;
    m.SetAxisAngle(v, radians);
    return m;
}

Matrix3x3f ToMatrix(const Quaternionf& q)
{
    Matrix3x3f m;
    QuaternionToMatrix(q, m);
    return m;
}

// The tolerance is absolute and applies to each element; passing 0.0f requires equal values, with
// 0 and -0 counting as equal.
void ExpectRotationMatrixNear(const Matrix3x3f& expected, const Matrix3x3f& actual, float epsilon)
{
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(expected.m_Data[i], actual.m_Data[i], epsilon) << "element " << i;
}

// Accepts either sign, because a conversion may return -q for the rotation that q describes.
void ExpectSameRotation(const Quaternionf& expected, const Quaternionf& actual, float epsilon)
{
    EXPECT_TRUE(CompareRotationApproximately(expected, actual, epsilon))
        << "expected (" << expected.x << ", " << expected.y << ", " << expected.z << ", " << expected.w << ") got ("
        << actual.x << ", " << actual.y << ", " << actual.z << ", " << actual.w << ")";
}

bool IsRotation(const Matrix3x3f& m, float epsilon)
{
    Matrix3x3f transposed = m;
    transposed.Transpose();
    // Transpose times matrix being identity proves the columns are unit and perpendicular, but a
    // mirror passes that too: diag(-1, 1, 1) does. Its determinant of -1 is what rules it out.
    return CompareApproximately(transposed * m, Matrix3x3f::identity, epsilon) && CompareApproximately(m.GetDeterminant(), 1.0f, epsilon);
}
}

TEST(Core_Quaternion, HamiltonProductComposesRotations)
{
    const Quaternionf a = Normalize(Quaternionf(0.3f, -0.2f, 0.7f, 0.5f));
    const Quaternionf b = Normalize(Quaternionf(-0.6f, 0.1f, 0.2f, 0.9f));
    // (a * b) applies b first.
    ExpectRotationMatrixNear(ToMatrix(a) * ToMatrix(b), ToMatrix(a * b), 1e-6f);

    const Vector3f v(1.0f, -2.0f, 0.5f);
    EXPECT_TRUE(CompareApproximately(ToMatrix(a).MultiplyVector3(v), RotateVectorByQuat(a, v), 1e-6f));
    // Multiplying by the inverse must cancel the rotation, so v comes back within rounding.
    EXPECT_TRUE(CompareApproximately(v, RotateVectorByQuat(a * Inverse(a), v), 1e-6f));
}

TEST(Core_Quaternion, QuaternionToMatrix4x4HasNoTranslation)
{
    const Quaternionf q = Normalize(Quaternionf(0.3f, -0.2f, 0.7f, 0.5f));
    Matrix4x4f m;
    // Filling the matrix with a value that cannot belong to the result exposes any element the
    // conversion leaves unwritten.
    for (float& f : m.m_Data)
        f = 7.0f;
    QuaternionToMatrix(q, m);
    EXPECT_EQ(Vector4f(0, 0, 0, 1), m.GetRow(3));
    EXPECT_EQ(Vector3f::zero, m.GetPosition());
    const Matrix3x3f upper(m);
    const Matrix3x3f direct = ToMatrix(q);
    // With no tolerance, the 3x3 and 4x4 overloads must yield the same floats.
    ExpectRotationMatrixNear(direct, upper, 0.0f);

    // Not normalised first: a doubled quaternion gives a different matrix.
    EXPECT_FALSE(CompareApproximately(direct, ToMatrix(q * 2.0f), 1e-3f));
}

TEST(Core_Quaternion, EulerToQuaternionAppliesAxesInOrder)
{
    // Three different angles, so a swapped axis or a wrong sign changes the matrix.
    const Vector3f euler(0.4f, -1.1f, 2.3f);
    for (int order = 0; order < 6; ++order)
    {
        const int* axes = kOrderAxes[order];
        // Column vectors: the first-applied rotation is the rightmost factor.
        const Matrix3x3f expected = AxisRotation(axes[2], euler[axes[2]]) * AxisRotation(axes[1], euler[axes[1]]) * AxisRotation(axes[0], euler[axes[0]]);
        ExpectRotationMatrixNear(expected, ToMatrix(EulerToQuaternion(euler, order)), 1e-5f);
    }

    Matrix3x3f zxy;
    EulerToMatrix(euler, zxy);
    // EulerToMatrix takes no order argument; this ties it to the ZXY convention that the other
    // Euler functions use by default.
    ExpectRotationMatrixNear(ToMatrix(EulerToQuaternion(euler, kOrderZXY)), zxy, 1e-5f);
}

TEST(Core_Quaternion, QuaternionToEulerOfIdentityIsZero)
{
    for (int order = 0; order < 6; ++order)
        EXPECT_EQ(Vector3f::zero, QuaternionToEuler(Quaternionf::identity(), order)) << kOrderNames[order];
}

TEST(Core_Quaternion, EulerRoundTripsInsidePrincipalRanges)
{
    // A fixed seed repeats the same engine sequence on each run, so a failure can be reproduced.
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> outer(-3.1f, 3.1f);
    // The middle angle stays inside +-pi/2 (about 1.5708) and the outer ones inside +-pi. Beyond
    // those limits a second set of angles describes the same rotation, and the conversion could
    // return that set instead of the one put in.
    std::uniform_real_distribution<float> middle(-1.5f, 1.5f);
    for (int order = 0; order < 6; ++order)
    {
        for (int i = 0; i < 200; ++i)
        {
            Vector3f euler;
            euler[kOrderAxes[order][0]] = outer(rng);
            euler[kOrderAxes[order][1]] = middle(rng);
            euler[kOrderAxes[order][2]] = outer(rng);
            const Vector3f back = QuaternionToEuler(EulerToQuaternion(euler, order), order);
            // ASSERT ends the test at the first mismatch, as one broken order could otherwise
            // print hundreds of failures.
            ASSERT_TRUE(CompareApproximately(euler, back, 2e-3f))
                << kOrderNames[order] << " (" << euler.x << ", " << euler.y << ", " << euler.z << ") -> ("
                << back.x << ", " << back.y << ", " << back.z << ")";
        }
    }
}

TEST(Core_Quaternion, QuaternionToEulerAtGimbalLockZeroesFirstAxis)
{
    // Middle axis at +-90 degrees: |S| = 0.5 takes the singular branch. The
    // first-applied angle must be exactly 0 and the angles must still describe
    // the same rotation.
    const float middles[2] = {kPI_2, -kPI_2};
    for (int order = 0; order < 6; ++order)
    {
        const int* axes = kOrderAxes[order];
        for (float middleAngle : middles)
        {
            Vector3f euler;
            euler[axes[0]] = 0.7f;
            euler[axes[1]] = middleAngle;
            euler[axes[2]] = -0.4f;
            const Quaternionf q = EulerToQuaternion(euler, order);
            // With the middle axis at a right angle the outer two axes line up, and only a
            // combination of their angles is determined. In ZXY order with x at +pi/2, z = 0.7 and
            // y = -0.4 equal z = 0 and y = -0.4 - 0.7 = -1.1, so the outer inputs cannot be
            // expected back.
            const Vector3f back = QuaternionToEuler(q, order);
            EXPECT_EQ(0.0f, back[axes[0]]) << kOrderNames[order];
            EXPECT_NEAR(middleAngle, back[axes[1]], 2e-3f) << kOrderNames[order];
            // Compares the rebuilt rotation, since the last angle has absorbed the first and
            // differs from its input.
            ExpectSameRotation(q, EulerToQuaternion(back, order), 5e-4f);
        }
    }
}

// The expected values fit asin of sign times value, with the product limited to -1..1. The second
// case is -1 * -1.0000001, a rounding overshoot that plain asin would turn into NaN; the third is
// asin(-0.5) = -pi/6.
TEST(Core_Quaternion, SignedAsinClampsItsArgument)
{
    EXPECT_FLOAT_EQ(kPI_2, SignedAsin(1.0f, 1.5f));
    EXPECT_FLOAT_EQ(kPI_2, SignedAsin(-1.0f, -1.0000001f));
    EXPECT_FLOAT_EQ(-kPI / 6.0f, SignedAsin(-1.0f, 0.5f));
}

TEST(Core_Quaternion, MatrixToQuaternionCoversEveryBranch)
{
    struct Case
    {
        const char* name;
        Quaternionf q;
    };
    // The trace of a rotation matrix is 4w^2 - 1, so w selects the case. The first entry has a
    // trace of about 2.41; the half turns have w = 0 and a trace of -1, where w cannot serve as
    // divisor and the largest of x, y and z has to be recovered first. The near half turns repeat
    // this with a small non-zero w, about -0.99.
    const Case cases[] = {
        {"positive trace", Normalize(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f))},
        {"half turn about x (i = 0)", Quaternionf(1, 0, 0, 0)},
        {"half turn about y (i = 1)", Quaternionf(0, 1, 0, 0)},
        {"half turn about z (i = 2)", Quaternionf(0, 0, 1, 0)},
        {"near half turn, x dominant", Normalize(Quaternionf(0.9f, 0.3f, -0.2f, 0.05f))},
        {"near half turn, z dominant", Normalize(Quaternionf(-0.2f, 0.3f, 0.9f, 0.05f))},
    };
    for (const Case& test : cases)
    {
        Quaternionf from3x3, from4x4;
        Matrix3x3ToQuaternion(ToMatrix(test.q), from3x3);
        Matrix4x4f m4;
        QuaternionToMatrix(test.q, m4);
        MatrixToQuaternion(m4, from4x4);
        // The matrix does not record the quaternion's sign, so only the rotation can be compared
        // here.
        ExpectSameRotation(test.q, from3x3, 1e-5f);
        // Both overloads must agree bit for bit in value, sign included, not just as rotations.
        EXPECT_EQ(from3x3, from4x4) << test.name;
        EXPECT_NEAR(1.0f, Magnitude(from3x3), 1e-6f) << test.name;
    }

    // The result is normalised even when the matrix carries a uniform scale.
    Matrix3x3f scaled = ToMatrix(cases[0].q);
    scaled *= 2.0f;
    Quaternionf q;
    Matrix3x3ToQuaternion(scaled, q);
    EXPECT_NEAR(1.0f, Magnitude(q), 1e-6f);
}

TEST(Core_Quaternion, SlerpInterpolatesAlongShorterArc)
{
    const Quaternionf a = AxisAngleToQuaternion(Vector3f::yAxis, 0.0f);
    const Quaternionf b = AxisAngleToQuaternion(Vector3f::yAxis, kPI_2);

    ExpectSameRotation(a, Slerp(a, b, 0.0f), 1e-6f);
    ExpectSameRotation(b, Slerp(a, b, 1.0f), 1e-6f);
    // A quarter of the way must be a quarter of the angle, 22.5 degrees. A normalised lerp would
    // reach only about 21.6 degrees here, so this check tells the two methods apart.
    ExpectSameRotation(AxisAngleToQuaternion(Vector3f::yAxis, kPI_2 * 0.25f), Slerp(a, b, 0.25f), 1e-6f);

    // -b is the same rotation; the sign flip keeps the short way round.
    ExpectSameRotation(Slerp(a, b, 0.3f), Slerp(a, -b, 0.3f), 1e-6f);

    const Quaternionf q = Normalize(Quaternionf(0.3f, -0.2f, 0.7f, 0.5f));
    // The dot of q and -q is -1. Blending them halfway without the sign flip would give zero,
    // which has no direction; with the flip both ends are q. The comparison is per component, so
    // the result must also keep the sign of the first argument.
    EXPECT_TRUE(CompareApproximately(q, Slerp(q, -q, 0.5f), 1e-6f));
}

TEST(Core_Quaternion, SlerpOfNearbyRotationsUsesNormalisedLerp)
{
    const Quaternionf a = AxisAngleToQuaternion(Vector3f::xAxis, 0.3f);
    const Quaternionf b = AxisAngleToQuaternion(Vector3f::xAxis, 0.3f + kDeg2Rad);
    // One degree apart, the inputs have a dot of about 0.99996. The exact comparison below depends
    // on this very form, a + (b - a) * t; a(1 - t) + b t may round differently.
    const Quaternionf expected = Normalize(a + (b - a) * 0.5f);
    EXPECT_EQ(expected, Slerp(a, b, 0.5f));
    ExpectSameRotation(AxisAngleToQuaternion(Vector3f::xAxis, 0.3f + kDeg2Rad * 0.5f), Slerp(a, b, 0.5f), 1e-6f);
}

TEST(Core_Quaternion, FromToRotationTakesFromOntoTo)
{
    struct Case
    {
        Vector3f from;
        Vector3f to;
    };
    // Covers perpendicular, general, identical, nearly opposite (dot about -0.99997) and exactly
    // opposite pairs. All vectors are unit length. The last two matter most because the cross
    // product that would supply the axis shrinks to nothing there.
    const Case cases[] = {
        {Vector3f(1, 0, 0), Vector3f(0, 1, 0)},
        {Normalize(Vector3f(1, 2, 3)), Normalize(Vector3f(-3, 0.5f, 1))},
        {Vector3f(0, 0, 1), Vector3f(0, 0, 1)},
        {Normalize(Vector3f(1, 1, 0)), Normalize(Vector3f(-1, -1, 0.01f))},
        {Normalize(Vector3f(0.3f, -0.4f, 0.5f)), -Normalize(Vector3f(0.3f, -0.4f, 0.5f))},
    };
    for (const Case& test : cases)
    {
        Matrix3x3f m;
        FromToRotation(test.from, test.to, m);
        EXPECT_TRUE(CompareApproximately(test.to, m.MultiplyVector3(test.from), 1e-4f));
        // Mapping from onto to is not enough, since a mirror or a skewed matrix can do that as
        // well.
        EXPECT_TRUE(IsRotation(m, 1e-4f));
        EXPECT_TRUE(CompareApproximately(test.to, RotateVectorByQuat(FromToQuaternion(test.from, test.to), test.from), 1e-4f));
    }

    Matrix3x3f same;
    FromToRotation(Vector3f::yAxis, Vector3f::yAxis, same);
    ExpectRotationMatrixNear(Matrix3x3f::identity, same, 0.0f);
}

// Any axis perpendicular to the input gives a valid half turn, so these exact matrices pin which
// axis is chosen. A change of auxiliary axis would still map the vectors correctly but fail here.
TEST(Core_Quaternion, FromToRotationOfOppositeVectorsIsHalfTurn)
{
    // x to -x: the first auxiliary axis degenerates, the second is (0, 0, 1),
    // so the half turn is about y.
    Matrix3x3f m;
    FromToRotation(Vector3f(1, 0, 0), Vector3f(-1, 0, 0), m);
    ExpectRotationMatrixNear(Matrix3x3f(-1, 0, 0, 0, 1, 0, 0, 0, -1), m, 0.0f);

    // z to -z: the first auxiliary axis is (0, 1, 0), the half turn is about x.
    FromToRotation(Vector3f(0, 0, 1), Vector3f(0, 0, -1), m);
    ExpectRotationMatrixNear(Matrix3x3f(1, 0, 0, 0, -1, 0, 0, 0, -1), m, 0.0f);
}

TEST(Core_Quaternion, LookRotationBuildsBasisOrFailsWithIdentity)
{
    Matrix3x3f m;
    // The view vector has length 5, so an identity result also shows that it is normalised.
    ASSERT_TRUE(LookRotationToMatrix(Vector3f(0, 0, 5), Vector3f(0, 1, 0), &m));
    ExpectRotationMatrixNear(Matrix3x3f::identity, m, 1e-6f);

    ASSERT_TRUE(LookRotationToMatrix(Vector3f(1, 0, 0), Vector3f(0, 1, 0), &m));
    // Column 2 holds the view direction, column 1 the up direction and column 0 their cross
    // product, up x view: (0,1,0) x (1,0,0) = (0,0,-1).
    EXPECT_TRUE(CompareApproximately(Vector3f(1, 0, 0), m.GetColumn(2), 1e-6f));
    EXPECT_TRUE(CompareApproximately(Vector3f(0, 1, 0), m.GetColumn(1), 1e-6f));
    EXPECT_TRUE(CompareApproximately(Vector3f(0, 0, -1), m.GetColumn(0), 1e-6f));

    // View parallel to up, a zero view and a zero up: in each, the cross product of the two
    // vanishes and no basis can be formed.
    const Vector3f failing[][2] = {{Vector3f(0, 3, 0), Vector3f(0, 1, 0)}, {Vector3f(0, 0, 0), Vector3f(0, 1, 0)}, {Vector3f(1, 0, 0), Vector3f(0, 0, 0)}};
    for (const auto& args : failing)
    {
        // The preset values reveal what failure does to the output. The matrix version overwrites
        // it with identity, while the quaternion version further down leaves it as it was, so a
        // caller ignoring the return value gets different results from the two.
        Matrix3x3f out(5, 5, 5, 5, 5, 5, 5, 5, 5);
        EXPECT_FALSE(LookRotationToMatrix(args[0], args[1], &out));
        ExpectRotationMatrixNear(Matrix3x3f::identity, out, 0.0f);

        Quaternionf q(1, 2, 3, 4);
        EXPECT_FALSE(LookRotationToQuaternion(args[0], args[1], &q));
        EXPECT_EQ(Quaternionf(1, 2, 3, 4), q);
    }

    Quaternionf q;
    ASSERT_TRUE(LookRotationToQuaternion(Vector3f(1, 0, 0), Vector3f(0, 1, 0), &q));
    ExpectSameRotation(AxisAngleToQuaternion(Vector3f::yAxis, kPI_2), q, 1e-6f);
}

TEST(Core_Quaternion, OrthoNormalizeGivesOrthonormalPair)
{
    struct Case
    {
        Vector3f normal;
        Vector3f tangent;
        Vector3f expectedNormal;
        Vector3f expectedTangent;
    };
    // In the first case the normal becomes (0,1,0), and removing the tangent's part along it turns
    // (1,1,0) into (1,0,0). The normal keeps its direction and the tangent is the one that gives
    // way.
    const Case cases[] = {
        {Vector3f(0, 2, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0), Vector3f(1, 0, 0)},
        {Vector3f(0, 0, 0), Vector3f(1, 1, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)},   // zero normal becomes x
        {Vector3f(0, 0, 3), Vector3f(0, 0, -2), Vector3f(0, 0, 1), Vector3f(0, -1, 0)},  // parallel tangent replaced
    };
    for (const Case& test : cases)
    {
        // Works on copies because the function writes through both pointers and the table is
        // const.
        Vector3f normal = test.normal, tangent = test.tangent;
        OrthoNormalize(&normal, &tangent);
        EXPECT_TRUE(CompareApproximately(test.expectedNormal, normal, 1e-6f));
        EXPECT_TRUE(CompareApproximately(test.expectedTangent, tangent, 1e-6f));
    }
}

TEST(Core_Quaternion, OrthoNormalVectorIsPerpendicularUnit)
{
    const Vector3f normals[] = {Vector3f(0, 0, 1), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Normalize(Vector3f(0.2f, 0.3f, 0.9f)), Normalize(Vector3f(-0.6f, 0.5f, 0.1f))};
    for (const Vector3f& n : normals)
    {
        const Vector3f v = OrthoNormalVector(n);
        EXPECT_NEAR(0.0f, Dot(n, v), 1e-6f);
        EXPECT_NEAR(1.0f, Magnitude(v), 1e-6f);
    }
    // Infinitely many unit vectors are perpendicular to n, so these two lines fix the ones
    // returned. The first is also the replacement tangent expected in the parallel case of the
    // OrthoNormalize test.
    EXPECT_EQ(Vector3f(0, -1, 0), OrthoNormalVector(Vector3f(0, 0, 1)));
    EXPECT_EQ(Vector3f(0, 1, 0), OrthoNormalVector(Vector3f(1, 0, 0)));
}

TEST(Core_Quaternion, NormalizeRobustSurvivesExtremeMagnitudes)
{
    struct Case
    {
        Vector3f v;
        Vector3f expected;
        float expectedInvLength;
    };
    // Squaring 1e30 overflows a float, so a plain length would be infinite; the expected inverse
    // is 1 / (1e30 * sqrt(2)). Input that counts as zero yields the y axis with an inverse length
    // of 0, which lets a caller detect the fallback. In the last case only the tiny y is dropped,
    // leaving length 2.
    const Case cases[] = {
        {Vector3f(0, 0, 0), Vector3f(0, 1, 0), 0.0f},
        {Vector3f(1e-6f, -1e-6f, 0), Vector3f(0, 1, 0), 0.0f},     // components below 1e-5 count as 0
        {Vector3f(1e30f, 1e30f, 0), Vector3f(0.70710677f, 0.70710677f, 0), 0.70710677e-30f},
        {Vector3f(3, -4, 0), Vector3f(0.6f, -0.8f, 0), 0.2f},
        {Vector3f(0, 0, -7), Vector3f(0, 0, -1), 1.0f / 7.0f},
        {Vector3f(2, 1e-6f, 0), Vector3f(1, 0, 0), 0.5f},
    };
    for (const Case& test : cases)
    {
        // Starts at a value no case expects, so a path that fails to write the inverse length is
        // caught.
        float invLength = -1.0f;
        const Vector3f result = NormalizeRobust(test.v, invLength);
        EXPECT_TRUE(CompareApproximately(test.expected, result, 1e-6f))
            << "(" << result.x << ", " << result.y << ", " << result.z << ")";
        EXPECT_FLOAT_EQ(test.expectedInvLength, invLength);
        EXPECT_TRUE(IsFinite(result));
    }
}

TEST(Core_Quaternion, AxisAngleRoundTrip)
{
    // (1, 2, -2) has length 3, giving a non-trivial unit axis. The negated axis with the negated
    // angle is the same rotation, so the checks below also pin which of the two forms comes back.
    const Vector3f axis = Normalize(Vector3f(1, 2, -2));
    Vector3f outAxis;
    float outAngle;
    QuaternionToAxisAngle(AxisAngleToQuaternion(axis, 1.3f), &outAxis, &outAngle);
    EXPECT_TRUE(CompareApproximately(axis, outAxis, 1e-6f));
    EXPECT_NEAR(1.3f, outAngle, 1e-6f);
}
