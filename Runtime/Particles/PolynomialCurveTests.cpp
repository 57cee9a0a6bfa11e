/*
 * Checks root finding against equations with known answers, and curve conversion against small
 * curves whose segments, split time and scaled values can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Particles/PolynomialCurve.h"

namespace
{
// SolveCubic does not order its roots: (x-1)(x-2)(x-3) comes back as 3, 2, 1, so they are sorted
// for comparison. The NAN filler would fail the comparison if the count exceeded the roots
// written.
std::vector<float> Roots(float a, float b, float c, float d)
{
    float roots[3] = { NAN, NAN, NAN };
    const int count = SolveCubic(a, b, c, d, roots);
    std::vector<float> sorted(roots, roots + count);
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}
}

TEST(Particles_SolveCubic, RootsOfKnownCubics)
{
    struct Case
    {
        const char* what;
        float a, b, c, d;
        std::vector<float> roots;
        float tolerance;
    };
    // The rows go through the cosine form, the radical form with repeated and single roots, and
    // then, with a = 0, the quadratic, linear and rootless cases. The triple root gets the loosest
    // tolerance.
    const Case cases[] = {
        { "three roots (x-1)(x-2)(x-3)", 1, -6, 11, -6, { 1, 2, 3 }, 1e-4f },
        { "two equal roots (x-1)^2(x+2)", 1, 0, -3, 2, { -2, 1, 1 }, 1e-4f },
        { "triple root (x-1)^3", 1, -3, 3, -1, { 1, 1, 1 }, 1e-3f },
        { "one real root x^3+x+1", 1, 0, 1, 1, { -0.6823278f }, 1e-5f },
        { "scaled: 2(x+1)(x-0.5)(x-4)", 2, -7, -5, 4, { -1, 0.5f, 4 }, 1e-4f },
        { "quadratic 2x^2-8", 0, 2, 0, -8, { -2, 2 }, 1e-6f },
        { "linear 4x+2", 0, 0, 4, 2, { -0.5f }, 1e-7f },
        { "no roots x^2+1", 0, 1, 0, 1, {}, 0 },
        { "constant", 0, 0, 0, 3, {}, 0 },
    };
    for (const Case& c : cases)
    {
        const std::vector<float> roots = Roots(c.a, c.b, c.c, c.d);
        // A fatal check, since the loop below indexes the expected roots by the number of actual
        // ones.
        ASSERT_EQ(roots.size(), c.roots.size()) << c.what;
        for (size_t i = 0; i < roots.size(); ++i)
            EXPECT_NEAR(roots[i], c.roots[i], c.tolerance) << c.what << " root " << i;
    }
}

TEST(Particles_TwoSegmentPolynomial, SplitAndCopiedSegments)
{
    AnimationCurve three;
    const Keyframe keys[3] = { Keyframe(0.0f, 0.0f), Keyframe(0.4f, 1.0f), Keyframe(1.0f, 0.5f) };
    three.Assign(keys, keys + 3);
    TwoSegmentPolynomial polynomial;
    ASSERT_TRUE(polynomial.Build(three, 2.0f));
    EXPECT_EQ(polynomial.splitTime, 0.4f);
    // At the split itself segment 0 is used.
    const float* s0 = polynomial.segments[0];
    EXPECT_EQ(polynomial.Evaluate(0.4f), ((s0[0] * 0.4f + s0[1]) * 0.4f + s0[2]) * 0.4f + s0[3]);
    EXPECT_NEAR(polynomial.Evaluate(0.4f), 2.0f, 1e-5);

    AnimationCurve two;
    const Keyframe twoKeys[2] = { Keyframe(0.0f, 0.0f), Keyframe(1.0f, 0.5f) };
    two.Assign(twoKeys, twoKeys + 2);
    // The same object is built again, so this also shows that the split goes back from 0.4 to 1.
    ASSERT_TRUE(polynomial.Build(two, 1.0f));
    EXPECT_EQ(polynomial.splitTime, 1.0f);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(polynomial.segments[0][k], polynomial.segments[1][k]) << k;

    AnimationCurve four;
    const Keyframe fourKeys[4] = { Keyframe(0.0f, 0.0f), Keyframe(0.2f, 1.0f), Keyframe(0.6f, 0.0f), Keyframe(1.0f, 1.0f) };
    four.Assign(fourKeys, fourKeys + 4);
    EXPECT_FALSE(TwoSegmentPolynomial::Fits(four));
    // Two keys are few enough, but the first one at 0.01 is outside the 0.0001 allowed around 0.
    AnimationCurve late;
    const Keyframe lateKeys[2] = { Keyframe(0.01f, 0.0f), Keyframe(1.0f, 1.0f) };
    late.Assign(lateKeys, lateKeys + 2);
    EXPECT_FALSE(TwoSegmentPolynomial::Fits(late));
}

TEST(Particles_EightSegmentPolynomial, LeadingAndTrailingConstants)
{
    AnimationCurve curve;
    const Keyframe keys[3] = { Keyframe(0.2f, 3.0f), Keyframe(0.5f, 1.0f), Keyframe(0.8f, 2.0f) };
    curve.Assign(keys, keys + 3);
    EightSegmentPolynomial polynomial;
    ASSERT_TRUE(polynomial.Build(curve, 2.0f));
    // Two cubics between three keys plus a constant on either side: 3 + 1 - 0 = 4.
    ASSERT_EQ(polynomial.segmentCount, 4);
    EXPECT_EQ(polynomial.segmentEnd[0], 0.2f);
    EXPECT_EQ(polynomial.segmentEnd[1], 0.5f);
    EXPECT_EQ(polynomial.segmentEnd[2], 0.8f);
    EXPECT_EQ(polynomial.segmentEnd[3], 1.01f);
    EXPECT_EQ(polynomial.segments[0][3], 6.0f);   // leading constant, scaled
    EXPECT_EQ(polynomial.segments[3][3], 4.0f);   // trailing constant, scaled

    // Nine keys from 0 to 1 make eight segments; one more segment is too many.
    std::vector<Keyframe> many;
    // Eighths are exact in a float, so the last key sits at exactly 1 and adds no trailing
    // constant.
    for (int i = 0; i < 9; ++i)
        many.push_back(Keyframe(static_cast<float>(i) / 8.0f, 0.0f));
    curve.Assign(many.data(), many.data() + 9);
    EXPECT_TRUE(EightSegmentPolynomial::Fits(curve));   // eight cubic segments
    // The keys still give eight cubics, but the last one now ends before 1, so the count is 9 + 1
    // - 1 = 9.
    many[8].time = 0.99f;
    curve.Assign(many.data(), many.data() + 9);
    EXPECT_FALSE(EightSegmentPolynomial::Fits(curve));   // plus a trailing constant
    EXPECT_FALSE(polynomial.Build(curve, 1.0f));
}
