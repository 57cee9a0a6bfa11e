/*
 * Checks the 3x3 matrix against hand-computed values, its own products and the quaternion code.
 * Comparisons use tolerance 0 where both sides follow the same arithmetic or the numbers are exact
 * in float, and a small epsilon where rounding differs.
 */
#include "Runtime/Core/Math/Matrix3x3.h"

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"

#include <gtest/gtest.h>

namespace
{
void ExpectMatrixNear(const Matrix3x3f& expected, const Matrix3x3f& actual, float epsilon)
{
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(expected.Get(r, c), actual.Get(r, c), epsilon) << "element [" << r << "][" << c << "]";
    }
}
}

TEST(Core_Matrix3x3, LayoutIsColumnMajor)
{
    const Matrix3x3f m(1, 2, 3, 4, 5, 6, 7, 8, 9);
    // The constructor reads rows, so 4, the start of the second row, is the second float in
    // memory.
    EXPECT_EQ(4.0f, m.m_Data[1]);
    EXPECT_EQ(2.0f, m.m_Data[3]);
    EXPECT_EQ(Vector3f(2, 5, 8), m.GetColumn(1));
    EXPECT_EQ(Vector3f(1 * 1 + 2 * 2 + 3 * 3, 4 * 1 + 5 * 2 + 6 * 3, 7 * 1 + 8 * 2 + 9 * 3), m.MultiplyVector3(Vector3f(1, 2, 3)));
    EXPECT_EQ(Vector3f(1 + 8 + 21, 2 + 10 + 24, 3 + 12 + 27), m.MultiplyVector3Transpose(Vector3f(1, 2, 3)));

    Matrix3x3f axes;
    axes.SetAxes(Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9));
    EXPECT_EQ(Vector3f(4, 5, 6), axes.GetColumn(1));
}

TEST(Core_Matrix3x3, InvertGivesInverse)
{
    // A rotation with unequal scales, one of them negative, makes the inverse differ from the
    // transpose, so mixing them up would show.
    Matrix4x4f trs;
    trs.SetTRS(Vector3f::zero, Normalize(Quaternionf(0.3f, 0.1f, -0.5f, 0.8f)), Vector3f(2, -0.5f, 4));
    const Matrix3x3f m(trs);

    Matrix3x3f inverse = m;
    ASSERT_TRUE(inverse.Invert());
    ExpectMatrixNear(Matrix3x3f::identity, m * inverse, 1e-5f);

    Matrix3x3f normalMatrix = m;
    ASSERT_TRUE(normalMatrix.InvertTranspose());
    Matrix3x3f expected = inverse;
    expected.Transpose();
    // Exact equality is fair here, as InvertTranspose runs the same Invert on the same input and
    // then only moves elements.
    ExpectMatrixNear(expected, normalMatrix, 0.0f);
}

TEST(Core_Matrix3x3, InvertOfSingularMatrixGivesZeros)
{
    // Row 1 is twice row 0. Elimination subtracts 0.5 * (2, 4, 6) from (1, 2, 3), leaving an exact
    // zero row and thus a zero pivot.
    Matrix3x3f m(1, 2, 3, 2, 4, 6, 0, 1, 5);
    EXPECT_FALSE(m.Invert());
    ExpectMatrixNear(Matrix3x3f::zero, m, 0.0f);

    // A fresh matrix is needed because the failed Invert has already overwritten m with zeros.
    Matrix3x3f n(1, 2, 3, 2, 4, 6, 0, 1, 5);
    EXPECT_FALSE(n.InvertTranspose());
    ExpectMatrixNear(Matrix3x3f::zero, n, 0.0f);
}

TEST(Core_Matrix3x3, DeterminantAndProducts)
{
    const Matrix3x3f m(2, 0, 1, 1, 3, 0, 0, 1, 4);
    // Expanding along row 0: 2 * (3 * 4 - 0 * 1) - 0 + 1 * (1 * 1 - 3 * 0) = 25.
    EXPECT_EQ(2.0f * 12 - 0 + 1 * 1, m.GetDeterminant());

    Matrix3x3f scaled = m;
    scaled.Scale(Vector3f(1, 2, 3));
    Matrix3x3f scale;
    scale.SetScale(Vector3f(1, 2, 3));
    ExpectMatrixNear(m * scale, scaled, 0.0f);

    Matrix3x3f product = m;
    product *= scale;
    ExpectMatrixNear(scaled, product, 0.0f);
}

TEST(Core_Matrix3x3, OrthoNormalizeProducesRotation)
{
    // The first case takes the normal path, the second leaves nothing of column 1 after
    // projection, and the third needs replacements for both columns.
    const Matrix3x3f cases[] = {
        Matrix3x3f(2, 0.1f, 0, 0.2f, 3, 0, 0, 0, 1),
        Matrix3x3f(1, 1, 0, 0, 0, 0, 0, 0, 0),   // parallel first two columns
        Matrix3x3f(0, 0, 0, 0, 0, 0, 0, 0, 0),   // all zero
    };
    for (Matrix3x3f m : cases)
    {
        OrthoNormalize(m);
        Matrix3x3f transposed = m;
        transposed.Transpose();
        // Transpose times matrix being identity shows unit, perpendicular columns; the determinant
        // below then rules out a reflection.
        ExpectMatrixNear(Matrix3x3f::identity, transposed * m, 1e-5f);
        EXPECT_NEAR(1.0f, m.GetDeterminant(), 1e-5f);
    }
}

TEST(Core_Matrix3x3, SetAxisAngleMatchesQuaternion)
{
    const Vector3f axis = Normalize(Vector3f(1, -2, 0.5f));
    Matrix3x3f fromAxisAngle;
    fromAxisAngle.SetAxisAngle(axis, 1.2f);
    Matrix3x3f fromQuaternion;
    QuaternionToMatrix(AxisAngleToQuaternion(axis, 1.2f), fromQuaternion);
    ExpectMatrixNear(fromQuaternion, fromAxisAngle, 1e-6f);
}
