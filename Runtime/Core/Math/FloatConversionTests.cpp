/*
 * Checks the scalar helpers at their edges: clamped ends, an empty interpolation range, the
 * comparison tolerance and negative input.
 */
#include "Runtime/Core/Math/FloatConversion.h"

#include <gtest/gtest.h>

TEST(Core_FloatConversion, ScalarHelpers)
{
    EXPECT_EQ(2.5f, clamp(2.5f, 0.0f, 3.0f));
    EXPECT_EQ(0.0f, clamp01(-1.0f));
    EXPECT_EQ(1.0f, clamp01(4.0f));
    EXPECT_EQ(3.0f, Lerp(2.0f, 4.0f, 0.5f));
    EXPECT_EQ(0.25f, InverseLerp(2.0f, 6.0f, 3.0f));
    EXPECT_EQ(0.0f, InverseLerp(2.0f, 2.0f, 3.0f));
    EXPECT_TRUE(CompareApproximately(1.0f, 1.0f + 0.5e-6f));
    EXPECT_FALSE(CompareApproximately(1.0f, 1.0001f));
    EXPECT_EQ(-2, FloorfToInt(-1.5f));
    // -1.5 + 0.5 floors to -1, so ties round up, not away from zero.
    EXPECT_EQ(-1, RoundfToInt(-1.5f));
    EXPECT_EQ(2, RoundfToInt(1.5f));
    EXPECT_FLOAT_EQ(0.5f, Repeat(2.5f, 1.0f));
    EXPECT_FLOAT_EQ(0.5f, Repeat(-0.5f, 1.0f));
}
