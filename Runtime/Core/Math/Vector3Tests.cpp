/*
 * Checks the vector types on small inputs whose results can be compared with exact equality,
 * touching Vector2f and Vector4f where they share a helper or build on Vector3f.
 */
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"

#include <gtest/gtest.h>

TEST(Core_Vector3, CrossIsRightHanded)
{
    EXPECT_EQ(Vector3f::zAxis, Cross(Vector3f::xAxis, Vector3f::yAxis));
    EXPECT_EQ(Vector3f::xAxis, Cross(Vector3f::yAxis, Vector3f::zAxis));
    // Swapping the operands flips the sign. The negated axis holds -0 in x and y, which still
    // equals 0.
    EXPECT_EQ(-Vector3f::zAxis, Cross(Vector3f::yAxis, Vector3f::xAxis));
    EXPECT_EQ(1.0f, Cross(Vector2f::xAxis, Vector2f::yAxis));
}

TEST(Core_Vector3, NormalizeSafeFallsBackForShortVectors)
{
    EXPECT_EQ(Vector3f(0.6f, 0.0f, -0.8f), NormalizeSafe(Vector3f(3, 0, -4)));
    // A length of 1e-7 is under the 0.00001 cutoff, so the default applies.
    EXPECT_EQ(Vector3f::zero, NormalizeSafe(Vector3f(1e-7f, 0, 0)));
    EXPECT_EQ(Vector3f::yAxis, NormalizeSafe(Vector3f::zero, Vector3f::yAxis));
    EXPECT_EQ(Vector2f::zero, NormalizeSafe(Vector2f(0, 1e-7f)));
}

TEST(Core_Vector3, ArithmeticAndHelpers)
{
    const Vector3f a(1, 2, 3), b(-2, 0.5f, 4);
    EXPECT_EQ(Vector3f(-1, 2.5f, 7), a + b);
    EXPECT_EQ(Vector3f(3, 1.5f, -1), a - b);
    EXPECT_EQ(Vector3f(-2, 1, 12), Scale(a, b));
    EXPECT_EQ(-2 + 1 + 12.0f, Dot(a, b));
    EXPECT_EQ(Vector3f(-0.5f, 1.25f, 3.5f), Lerp(a, b, 0.5f));
    EXPECT_EQ(Vector3f(-2, 0.5f, 3), min(a, b));
    EXPECT_EQ(Vector3f(1, 2, 4), max(a, b));
    EXPECT_EQ(Vector3f(1, 1, 0), ReflectVector(Vector3f(1, -1, 0), Vector3f::yAxis));
    // 10 / 25 = 0.4, and 0.4 * 5 = 2.
    EXPECT_EQ(Vector3f(0, 2, 0), Project(a, Vector3f(0, 5, 0)));
    EXPECT_EQ(3.0f, Magnitude(Vector3f(1, 2, 2)));
    EXPECT_FALSE(IsFinite(Vector3f::infinityVec));

    const Vector4f v(a, 5.0f);
    EXPECT_EQ(a, v.xyz());
    EXPECT_EQ(1 + 4 + 9 + 25.0f, SqrMagnitude(v));
    // Reaches y by stepping from x, which relies on the packed layout.
    EXPECT_EQ(2.0f, (&v.x)[1]);
}
