/*
 * Checks Matrix4x4f and its free functions against hand-written matrices, against the same result
 * reached by another route, and against defining properties such as M times its inverse giving the
 * identity. Expected values are typed row by row and stored through Get, so the tests read like
 * maths while the storage stays column-major. Comparison is bitwise or exact where a result should
 * be copied or reproduced, and within an absolute tolerance where rounding is expected. The tests
 * share a constant rotation and a few helpers but no mutable state, so they can run in any order.
 */
#include "Runtime/Core/Math/Matrix4x4.h"

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/TransformKernels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace
{
// Value i goes to row i / 4, column i % 4, so the eighth value (i = 7) lands in row 1, column 3,
// which is m_Data[13]. The list must hold exactly 16 values: the matrix starts uninitialised and
// the loop follows the list's length, not the matrix's.
Matrix4x4f FromRows(std::initializer_list<float> rowMajor)
{
    Matrix4x4f m;
    int i = 0;
    for (float f : rowMajor)
    {
        m.Get(i / 4, i % 4) = f;
        ++i;
    }
    return m;
}

// The generator is taken by reference and advances 16 draws or more per call, so successive calls
// give different matrices while a fixed seed keeps a test repeatable. The bottom row is random
// too, so the result is a general matrix, not an affine one.
Matrix4x4f RandomMatrix(std::mt19937& rng, float range = 4.0f)
{
    std::uniform_real_distribution<float> dist(-range, range);
    Matrix4x4f m;
    for (float& f : m.m_Data)
        f = dist(rng);
    return m;
}

// The tolerance is absolute and the same for all 16 elements, so callers must size epsilon to the
// largest value they expect. The checks are non-fatal: one run reports each element that is off,
// by row and column.
void ExpectMatrixNear(const Matrix4x4f& expected, const Matrix4x4f& actual, float epsilon)
{
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(expected.Get(r, c), actual.Get(r, c), epsilon) << "element [" << r << "][" << c << "]";
    }
}

void ExpectAllZero(const Matrix4x4f& m)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(0.0f, m.m_Data[i]) << "element " << i;
}

// Normalised because the raw components have a squared length of 0.9325, and SetTRInverse is an
// inverse only for a unit quaternion. The axis lies along no coordinate axis, so swapped or
// transposed elements show up.
const Quaternionf kSomeRotation = Normalize(Quaternionf(0.2f, -0.4f, 0.1f, 0.85f));
}

TEST(Core_Matrix4x4, LayoutIsColumnMajorWithTranslationInColumnThree)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(1.0f, m.m_Data[12]);
    EXPECT_EQ(2.0f, m.m_Data[13]);
    EXPECT_EQ(3.0f, m.m_Data[14]);
    // Row 1, column 3 is float 1 + 3 * 4 = 13. Comparing addresses proves that Get refers to the
    // stored element.
    EXPECT_EQ(&m.m_Data[1 + 3 * 4], &m.Get(1, 3));
    // Transforming the origin cancels the upper 3x3 and leaves the translation alone.
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), m.MultiplyPoint3(Vector3f::zero));
}

TEST(Core_Matrix4x4, SettersOverwriteEveryElement)
{
    const Vector3f a(1, 2, 3), b(4, 5, 6), c(7, 8, 9), p(10, 11, 12);
    Matrix3x3f m3(1, 2, 3, 4, 5, 6, 7, 8, 9);

    struct Case
    {
        const char* name;
        std::function<void(Matrix4x4f&)> set;
        Matrix4x4f expected;
    };
    // The same three vectors tell the two layouts apart: SetAxes makes a the first column, so the
    // first row reads 1, 4, 7, while SetRows makes a the first row, 1, 2, 3.
    const Case cases[] = {
        {"SetIdentity", [](Matrix4x4f& m) { m.SetIdentity(); }, FromRows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
        {"SetScale", [&](Matrix4x4f& m) { m.SetScale(a); }, FromRows({1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1})},
        {"SetTranslate", [&](Matrix4x4f& m) { m.SetTranslate(a); }, FromRows({1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1})},
        {"SetAxes", [&](Matrix4x4f& m) { m.SetAxes(a, b, c); }, FromRows({1, 4, 7, 0, 2, 5, 8, 0, 3, 6, 9, 0, 0, 0, 0, 1})},
        {"SetRows", [&](Matrix4x4f& m) { m.SetRows(a, b, c); }, FromRows({1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1})},
        {"SetPositionAndAxes", [&](Matrix4x4f& m) { m.SetPositionAndAxes(p, a, b, c); }, FromRows({1, 4, 7, 10, 2, 5, 8, 11, 3, 6, 9, 12, 0, 0, 0, 1})},
        {"FromMatrix3x3", [&](Matrix4x4f& m) { m = Matrix4x4f(m3); }, FromRows({1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1})},
    };
    for (const Case& test : cases)
    {
        // Filling with 99 first exposes an element that a setter forgets to write, which
        // uninitialised memory could hide by happening to hold the right value.
        Matrix4x4f m;
        for (float& f : m.m_Data)
            f = 99.0f;
        test.set(m);
        // A bitwise comparison also tells -0 from 0, which EXPECT_EQ on floats would accept.
        EXPECT_EQ(0, std::memcmp(test.expected.m_Data, m.m_Data, sizeof(m.m_Data))) << test.name;
    }

    // The way back to 3x3 must drop the translation 10, 11, 12 and the bottom row 13 to 16.
    // Comparing the two m_Data arrays index by index needs no knowledge of how Matrix3x3f orders
    // its elements.
    Matrix3x3f back(FromRows({1, 2, 3, 10, 4, 5, 6, 11, 7, 8, 9, 12, 13, 14, 15, 16}));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m3.m_Data[i], back.m_Data[i]);
}

TEST(Core_Matrix4x4, SetTRSScalesAxesButNotTranslation)
{
    // Unequal factors reveal a scale applied to the wrong axis, and the negative one covers
    // mirroring.
    const Vector3f t(1.5f, -2.0f, 3.0f), s(2.0f, 3.0f, -0.5f);
    Matrix4x4f trs;
    trs.SetTRS(t, kSomeRotation, s);

    Matrix4x4f tMatrix, rMatrix, sMatrix;
    tMatrix.SetTranslate(t);
    QuaternionToMatrix(kSomeRotation, rMatrix);
    sMatrix.SetScale(s);
    // With column vectors the rightmost matrix acts first: scale, then rotation, then translation.
    // The translation is therefore never scaled, and the next check wants it back exactly.
    ExpectMatrixNear(tMatrix * rMatrix * sMatrix, trs, 1e-6f);
    EXPECT_EQ(t, trs.GetPosition());

    Matrix4x4f tr;
    tr.SetTR(t, kSomeRotation);
    ExpectMatrixNear(tMatrix * rMatrix, tr, 1e-6f);

    Matrix4x4f trInverse;
    trInverse.SetTRInverse(t, kSomeRotation);
    ExpectMatrixNear(Matrix4x4f::identity, trInverse * tr, 1e-5f);
}

TEST(Core_Matrix4x4, InPlaceModifiersMultiplyOnTheRight)
{
    std::mt19937 rng(7);
    const Matrix4x4f m = RandomMatrix(rng);
    const Vector3f v(0.5f, -2.0f, 3.0f);

    Matrix4x4f scaled = m;
    scaled.Scale(v);
    Matrix4x4f scale;
    scale.SetScale(v);
    // Multiplying by the scale on the right scales the columns of m; on the left it would scale
    // the rows. With a random m the two differ, so the order is really tested.
    ExpectMatrixNear(m * scale, scaled, 1e-5f);

    Matrix4x4f translated = m;
    translated.Translate(v);
    Matrix4x4f translate;
    translate.SetTranslate(v);
    ExpectMatrixNear(m * translate, translated, 1e-5f);

    Matrix4x4f product = m;
    const Matrix4x4f other = RandomMatrix(rng);
    product *= other;
    Matrix4x4f expected;
    MultiplyMatrices4x4_Scalar(&m, &other, &expected);
    // The product must agree with the scalar kernel bit for bit, not merely within a tolerance.
    EXPECT_EQ(0, std::memcmp(expected.m_Data, product.m_Data, 64));

    Matrix4x4f transposed = m;
    transposed.Transpose();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(m.Get(r, c), transposed.Get(c, r));
}

TEST(Core_Matrix4x4, InvertFullGivesInverseOfGeneralMatrices)
{
    std::mt19937 rng(11);
    for (int i = 0; i < 50; ++i)
    {
        const Matrix4x4f m = RandomMatrix(rng);
        // Matrices near singular are skipped because inverting them magnifies rounding error
        // beyond the 2e-4 tolerance below.
        if (std::fabs(m.GetDeterminant()) < 0.5f)
            continue;
        Matrix4x4f inverse;
        ASSERT_TRUE(InvertMatrix4x4Full(m, inverse));
        ExpectMatrixNear(Matrix4x4f::identity, m * inverse, 2e-4f);
        ExpectMatrixNear(Matrix4x4f::identity, inverse * m, 2e-4f);
    }
}

TEST(Core_Matrix4x4, InvertFullPivotsAroundZeroDiagonal)
{
    // A permutation with a zero in every diagonal position needs row swaps.
    const Matrix4x4f m = FromRows({0, 2, 0, 0, 0, 0, 0, 3, 4, 0, 0, 0, 0, 0, 5, 1});
    // Column 0 has its single non-zero, the 4, in row 2, so elimination cannot start from the
    // element at [0][0].
    Matrix4x4f inverse;
    ASSERT_TRUE(InvertMatrix4x4Full(m, inverse));
    ExpectMatrixNear(Matrix4x4f::identity, m * inverse, 1e-6f);
}

TEST(Core_Matrix4x4, InvertFullOfSingularMatrixFailsWithZeros)
{
    // Rows 0 and 2 are equal, so the determinant is 0. The 42s written into out beforehand show
    // that the zeros come from the failed call.
    const Matrix4x4f singular = FromRows({1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 9, 1, 2, 3});
    Matrix4x4f out;
    for (float& f : out.m_Data)
        f = 42.0f;
    EXPECT_FALSE(InvertMatrix4x4Full(singular, out));
    ExpectAllZero(out);

    // The all-zero matrix offers no pivot at all, and goes through the member function to cover
    // failure in place.
    Matrix4x4f zero;
    zero.SetZero();
    EXPECT_FALSE(zero.Invert_Full());
    ExpectAllZero(zero);
}

TEST(Core_Matrix4x4, InvertFullWorksInPlace)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(1, 2, 3), kSomeRotation, Vector3f(2, 2, 0.5f));
    // The inverse overwrites its own input, so a copy is needed to multiply against afterwards.
    const Matrix4x4f original = m;
    ASSERT_TRUE(InvertMatrix4x4Full(m.m_Data, m.m_Data));
    ExpectMatrixNear(Matrix4x4f::identity, original * m, 1e-5f);
}

TEST(Core_Matrix4x4, InvertAffineMatchesFullInverse)
{
    Matrix4x4f m;
    // The determinant is 0.5 * 3 * -2 = -3. The failure limit applies to its square, 9, so a
    // mirrored matrix is not rejected for its sign.
    m.SetTRS(Vector3f(4, -2, 7), kSomeRotation, Vector3f(0.5f, 3.0f, -2.0f));
    Matrix4x4f affine, full;
    ASSERT_TRUE(InvertMatrix3x4(m, affine));
    ASSERT_TRUE(InvertMatrix4x4Full(m, full));
    ExpectMatrixNear(full, affine, 1e-5f);
    // The bottom row is compared exactly: an affine inverse has it as constants, with no rounding
    // to allow for.
    EXPECT_EQ(0.0f, affine.Get(3, 0));
    EXPECT_EQ(0.0f, affine.Get(3, 1));
    EXPECT_EQ(0.0f, affine.Get(3, 2));
    EXPECT_EQ(1.0f, affine.Get(3, 3));

    // In place too.
    ASSERT_TRUE(InvertMatrix3x4(m.m_Data, m.m_Data));
    ExpectMatrixNear(full, m, 1e-5f);
}

TEST(Core_Matrix4x4, InvertAffineRejectsNearlySingularScale)
{
    struct Case
    {
        float scale;
        bool succeeds;
    };
    // det^2 of scale 1e-7 is 1e-42, below the 1e-25 limit; 1e-4 gives 1e-24.
    const Case cases[] = {{1e-7f, false}, {1e-4f, true}, {0.0f, false}, {1.0f, true}};
    for (const Case& test : cases)
    {
        Matrix4x4f m;
        m.SetScale(Vector3f(test.scale, test.scale, test.scale));
        // The position has to follow SetScale, which overwrites all 16 elements and would reset it
        // to 0.
        m.SetPosition(Vector3f(1, 2, 3));
        Matrix4x4f out;
        for (float& f : out.m_Data)
            f = 42.0f;
        EXPECT_EQ(test.succeeds, InvertMatrix3x4(m, out)) << "scale " << test.scale;
        if (test.succeeds)
        {
            // The tolerance grows with the expected value: for scale 1e-4 the inverse element is
            // 1e4 and may be off by 10. The inverse translation is minus the position over the
            // scale, so x = 1 gives -1e4 there.
            EXPECT_NEAR(1.0f / test.scale, out.Get(0, 0), 1e-3f / test.scale);
            EXPECT_NEAR(-1.0f / test.scale, out.Get(0, 3), 1e-3f / test.scale);
        }
        else
            ExpectAllZero(out);
    }
}

TEST(Core_Matrix4x4, DeterminantMatchesKnownValues)
{
    Matrix4x4f scale;
    scale.SetTRS(Vector3f(5, 6, 7), kSomeRotation, Vector3f(2, 3, 4));
    // A rotation has determinant 1 and the translation adds nothing under a (0, 0, 0, 1) bottom
    // row, leaving 2 * 3 * 4 = 24 for both functions.
    EXPECT_NEAR(24.0f, scale.GetDeterminant(), 1e-4f);
    EXPECT_NEAR(24.0f, scale.GetDeterminant3x3(), 1e-4f);

    const Matrix4x4f permutation = FromRows({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    // Swapping two rows of the identity flips the sign, which catches a wrong cofactor sign.
    EXPECT_EQ(-1.0f, permutation.GetDeterminant());

    // Expanding along column 1 gives 1 * -4 + 3 * 10 = 26. Small integers keep the products and
    // sums exact, so equality can be demanded.
    const Matrix4x4f general = FromRows({2, 0, 1, 3, 1, 1, 0, 5, 0, 3, 1, 1, 1, 0, 2, 1});
    EXPECT_EQ(26.0f, general.GetDeterminant());

    const Matrix4x4f singular = FromRows({1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 5, 5, 5, 5});
    EXPECT_EQ(0.0f, singular.GetDeterminant());
}

TEST(Core_Matrix4x4, CompareApproximatelyUsesInclusiveTolerance)
{
    Matrix4x4f a = Matrix4x4f::identity;
    Matrix4x4f b = a;
    // 0.25 is exact in binary, so the difference equals the first epsilon precisely and passes
    // only if the limit itself counts as equal.
    b.Get(2, 3) = 0.25f;
    EXPECT_TRUE(CompareApproximately(a, b, 0.25f));
    EXPECT_FALSE(CompareApproximately(a, b, 0.24f));
}

TEST(Core_Matrix4x4, ComputeMatrixScaleTypeClassifiesAxisLengths)
{
    struct Case
    {
        const char* name;
        Vector3f scale;
        TransformScaleType expected;
    };
    // What counts is the length of the axes, so -3, 3, 3 is uniform although mirrored. A
    // zero-length axis gives non-uniform even when all three are equally zero.
    const Case cases[] = {
        {"identity", Vector3f(1, 1, 1), kNoScale},
        {"within epsilon", Vector3f(1.000004f, 0.999996f, 1.0f), kNoScale},
        {"uniform", Vector3f(2, 2, 2), kUniformScale},
        {"uniform mirrored", Vector3f(-3, 3, 3), kUniformScale},
        {"non-uniform", Vector3f(1, 1, 2), kNonUniformScale},
        {"zero column", Vector3f(1, 0, 1), kNonUniformScale},
        {"all zero", Vector3f(0, 0, 0), kNonUniformScale},
    };
    for (const Case& test : cases)
    {
        Matrix4x4f m;
        // The rotation spreads the scale over whole columns, so reading the diagonal would not do,
        // and the translation of 9 must have no influence.
        m.SetTRS(Vector3f(9, 9, 9), kSomeRotation, test.scale);
        EXPECT_EQ(test.expected, ComputeMatrixScaleType(m, 1e-5f)) << test.name;
    }
}

TEST(Core_Matrix4x4, SetPerspectiveGivesKnownElements)
{
    Matrix4x4f m;
    m.SetPerspective(60.0f, 1.0f, 0.3f, 1000.0f);
    // The cotangent of half of 60 degrees is 1.7320508. The depth terms are (far + near) / (near -
    // far) = 1000.3 / -999.7 and 2 * far * near / (near - far) = 600 / -999.7.
    EXPECT_FLOAT_EQ(1.7320508f, m.Get(0, 0));
    EXPECT_FLOAT_EQ(1.7320508f, m.Get(1, 1));
    EXPECT_FLOAT_EQ(-1.0006002f, m.Get(2, 2));
    EXPECT_FLOAT_EQ(-0.6001800f, m.Get(2, 3));
    // This -1 makes w equal to -z, so points in front of the camera, at negative z, get a positive
    // w.
    EXPECT_EQ(-1.0f, m.Get(3, 2));
    EXPECT_EQ(0.0f, m.Get(3, 3));
    int nonZero = 0;
    for (float f : m.m_Data)
        nonZero += f != 0.0f;
    EXPECT_EQ(5, nonZero);

    Matrix4x4f wide;
    wide.SetPerspective(60.0f, 2.0f, 0.3f, 1000.0f);
    // The aspect ratio divides the x scale; the vertical angle stays as given.
    EXPECT_FLOAT_EQ(1.7320508f / 2.0f, wide.Get(0, 0));

    Matrix4x4f cotan;
    cotan.SetPerspectiveCotan(m.Get(1, 1), 0.3f, 1000.0f);
    EXPECT_EQ(0, std::memcmp(m.m_Data, cotan.m_Data, 64));
}

TEST(Core_Matrix4x4, ProjectionsMapFrustumCornersToClipCube)
{
    Matrix4x4f ortho;
    ortho.SetOrtho(-2.0f, 6.0f, -1.0f, 3.0f, 0.5f, 10.0f);
    Vector3f out;
    // The view looks down negative z, so the near plane at distance 0.5 is z = -0.5 and maps to
    // depth -1.
    ASSERT_TRUE(ortho.PerspectiveMultiplyPoint3(Vector3f(-2.0f, -1.0f, -0.5f), out));
    EXPECT_TRUE(CompareApproximately(Vector3f(-1, -1, -1), out, 1e-6f));
    ASSERT_TRUE(ortho.PerspectiveMultiplyPoint3(Vector3f(6.0f, 3.0f, -10.0f), out));
    EXPECT_TRUE(CompareApproximately(Vector3f(1, 1, 1), out, 1e-6f));

    // Off-centre frustum: near-plane corners to -1 and far corners (scaled) to +1.
    Matrix4x4f frustum;
    frustum.SetFrustum(-0.1f, 0.3f, -0.2f, 0.1f, 0.5f, 20.0f);
    ASSERT_TRUE(frustum.PerspectiveMultiplyPoint3(Vector3f(-0.1f, -0.2f, -0.5f), out));
    EXPECT_TRUE(CompareApproximately(Vector3f(-1, -1, -1), out, 1e-5f));
    // The far plane is 20 / 0.5 = 40 times as far as the near plane, so the frustum's corner there
    // is 40 times the near corner: (12, 4, -20).
    ASSERT_TRUE(frustum.PerspectiveMultiplyPoint3(Vector3f(0.3f * 40.0f, 0.1f * 40.0f, -20.0f), out));
    EXPECT_TRUE(CompareApproximately(Vector3f(1, 1, 1), out, 1e-5f));

    // A symmetric frustum equals the perspective of the same angle.
    Matrix4x4f perspective, symmetric;
    // Half of 90 degrees has tangent 1, so at near distance 1 the half height is 1 and the half
    // width is the aspect ratio, 1.5.
    perspective.SetPerspective(90.0f, 1.5f, 1.0f, 100.0f);
    symmetric.SetFrustum(-1.5f, 1.5f, -1.0f, 1.0f, 1.0f, 100.0f);
    ExpectMatrixNear(symmetric, perspective, 1e-6f);
}

TEST(Core_Matrix4x4, AdjustDepthRangeKeepsFrustumShape)
{
    Matrix4x4f ortho;
    ortho.SetOrtho(-2.0f, 6.0f, -1.0f, 3.0f, 0.5f, 10.0f);
    const Matrix4x4f orthoBefore = ortho;
    ortho.AdjustDepthRange(0.5f, 2.0f, 50.0f);
    // Depth lives in row 2; rows 0, 1 and 3 set the shape and must stay exactly as they were.
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_EQ(orthoBefore.Get(0, c), ortho.Get(0, c));
        EXPECT_EQ(orthoBefore.Get(1, c), ortho.Get(1, c));
        EXPECT_EQ(orthoBefore.Get(3, c), ortho.Get(3, c));
    }
    Matrix4x4f orthoExpected;
    orthoExpected.SetOrtho(-2.0f, 6.0f, -1.0f, 3.0f, 2.0f, 50.0f);
    ExpectMatrixNear(orthoExpected, ortho, 1e-6f);

    Matrix4x4f perspective, perspectiveExpected;
    perspective.SetPerspective(60.0f, 1.5f, 0.3f, 1000.0f);
    perspective.AdjustDepthRange(0.3f, 1.0f, 500.0f);
    perspectiveExpected.SetPerspective(60.0f, 1.5f, 1.0f, 500.0f);
    ExpectMatrixNear(perspectiveExpected, perspective, 1e-5f);

    Matrix4x4f offCentre, offCentreExpected;
    offCentre.SetFrustum(-0.1f, 0.3f, -0.2f, 0.1f, 0.5f, 20.0f);
    offCentre.AdjustDepthRange(0.5f, 1.0f, 40.0f);
    // Moving the near plane from 0.5 to 1 doubles its extents, -0.1 to -0.2 and 0.3 to 0.6,
    // because the side planes keep their angles.
    offCentreExpected.SetFrustum(-0.2f, 0.6f, -0.4f, 0.2f, 1.0f, 40.0f);
    ExpectMatrixNear(offCentreExpected, offCentre, 1e-5f);
}

TEST(Core_Matrix4x4, MultiplyAffineIgnoresBottomRows)
{
    Matrix4x4f projective;
    projective.SetPerspective(60.0f, 1.0f, 0.3f, 1000.0f);
    // This overwrites the depth term in column 3 and leaves the bottom row at (0, 0, -1, 0), which
    // a full product would carry into the result.
    projective.SetPosition(Vector3f(1, 2, 3));
    Matrix4x4f affine;
    affine.SetTRS(Vector3f(-1, 4, 2), kSomeRotation, Vector3f(1, 2, 3));

    Matrix4x4f out;
    MultiplyAffineMatrices(projective, affine, out);
    EXPECT_EQ(Vector4f(0, 0, 0, 1), out.GetRow(3));

    // The upper 3x4 is the product of the upper 3x4s with an affine bottom row.
    Matrix4x4f truncated = projective;
    truncated.SetRow(3, Vector4f(0, 0, 0, 1));
    ExpectMatrixNear(truncated * affine, out, 1e-5f);

    // For affine inputs it is the ordinary product, and out may alias an input.
    Matrix4x4f other;
    other.SetTRS(Vector3f(3, 2, 1), Quaternionf::identity(), Vector3f(2, 2, 2));
    // The expected product must be taken before the next call, which writes over affine.
    const Matrix4x4f expected = affine * other;
    MultiplyAffineMatrices(affine, other, affine);
    ExpectMatrixNear(expected, affine, 1e-5f);
}

TEST(Core_Matrix4x4, BatchTransformsHonourStridesAndAffinity)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(10, 20, 30), kSomeRotation, Vector3f(1, 2, 3));
    m.SetRow(3, Vector4f(5, 5, 5, 5)); // ignored by the point transform

    const Vector3f inputs[3] = {Vector3f(1, 0, 0), Vector3f(0, 2, -1), Vector3f(3, -4, 5)};

    Vector3f directions[3];
    TransformDirectionArray(m, inputs, directions, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m.MultiplyVector3(inputs[i]), directions[i]);

    // 20-byte input records and 16-byte output records with padding that must
    // survive.
    const size_t inStride = 20, outStride = 16;
    // The two fill bytes differ, so padding copied from input to output would be noticed as well
    // as padding overwritten.
    std::vector<unsigned char> in(inStride * 3, 0xAB), out(outStride * 3, 0xCD);
    for (int i = 0; i < 3; ++i)
        std::memcpy(&in[i * inStride], &inputs[i], 12);

    // Strides count bytes: record 2 starts at byte 40 of the input and byte 32 of the output.
    TransformPointArrayStrided(m, in.data(), inStride, out.data(), outStride, 3);
    for (int i = 0; i < 3; ++i)
    {
        Vector3f v;
        std::memcpy(&v, &out[i * outStride], 12);
        EXPECT_EQ(m.MultiplyPoint3(inputs[i]), v);
        // Bytes 12 to 15 follow the three floats; a kernel storing four floats per record would
        // destroy them.
        for (size_t b = 12; b < outStride; ++b)
            EXPECT_EQ(0xCD, out[i * outStride + b]);
    }

    // The output buffer still holds the transformed points, so these checks fail unless each
    // vector is rewritten without the translation.
    TransformDirectionArrayStrided(m, in.data(), inStride, out.data(), outStride, 3);
    for (int i = 0; i < 3; ++i)
    {
        Vector3f v;
        std::memcpy(&v, &out[i * outStride], 12);
        EXPECT_EQ(m.MultiplyVector3(inputs[i]), v);
    }
}
