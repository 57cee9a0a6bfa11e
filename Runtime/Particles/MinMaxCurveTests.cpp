/*
 * Checks MinMaxCurve by comparing its quick forms with slower references. The helpers make
 * keyframe curves, fixed or drawn from a seeded generator, and integrate a function numerically.
 * The tests set keys, scalar and mode, call BuildPolynomials where the polynomials matter, and
 * compare the results with the keyframe curve or with values worked out by hand. Value ranges,
 * integral ranges, curves without keys and the stored form are covered as well.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Runtime/Particles/AnimationCurveTransfer.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"

using namespace serializetest;

namespace
{
void SetKeys(AnimationCurve& curve, const std::vector<Keyframe>& keys)
{
    // An empty vector gives an empty range, which is how the test of curves without keys clears
    // both curves.
    curve.Assign(keys.data(), keys.data() + keys.size());
}

Keyframe Key(float time, float value, float inSlope, float outSlope)
{
    Keyframe key(time, value);
    key.inSlope = inSlope;
    key.outSlope = outSlope;
    return key;
}

// A curve of keyCount keys (1 to 3) between 0 and 1 with seeded values and
// slopes.
std::vector<Keyframe> SeededKeys(ParticleRandom& random, int keyCount)
{
    std::vector<Keyframe> keys;
    for (int i = 0; i < keyCount; ++i)
    {
        float time = keyCount == 1 ? random.NextFloat() : static_cast<float>(i) / static_cast<float>(keyCount - 1);
        // The end keys stay at 0 and 1 while the middle one moves between 0.1 and 0.9, so the two
        // segments differ in length but neither becomes shorter than about 0.1.
        if (keyCount == 3 && i == 1)
            time = 0.1f + 0.8f * random.NextFloat();
        keys.push_back(Key(time, 4.0f * random.NextFloat() - 2.0f, 6.0f * random.NextFloat() - 3.0f,
                           6.0f * random.NextFloat() - 3.0f));
    }
    return keys;
}

// Simpson's rule on a fine grid: the running first and second integrals of
// f from 0, widened into ranges at the sample times the ranges use.
template<class F>
void NumericRanges(F f, float end, float& low1, float& high1, float& low2, float& high2)
{
    const int steps = 20000;
    const double h = static_cast<double>(end) / steps;
    double first = 0.0, second = 0.0;
    // Both integrals are 0 at time 0, so the ranges start there and always include 0.
    low1 = high1 = low2 = high2 = 0.0f;
    for (int i = 0; i < steps; ++i)
    {
        const double t0 = i * h;
        const double a = f(static_cast<float>(t0)), m = f(static_cast<float>(t0 + h / 2)), b = f(static_cast<float>(t0 + h));
        const double firstBefore = first;
        // Simpson's rule for one step, from the values at its start, middle and end. The second
        // integral then advances by the mean of the first integral before and after the step,
        // which is why the old value is kept.
        first += h / 6.0 * (a + 4.0 * m + b);
        second += h * (firstBefore + first) / 2.0;
        low1 = std::min(low1, static_cast<float>(first));
        high1 = std::max(high1, static_cast<float>(first));
        // The first integral widens its range at every step, the second only at multiples of 0.05
        // up to 1. With end 1 a step is 0.00005, so step 999 ends at 0.05 and is sample 1. The
        // tolerance of half a step absorbs rounding and lets one step match each sample.
        const int sample = static_cast<int>(std::lround((t0 + h) / 0.05));
        if (std::fabs((t0 + h) - sample * 0.05) < h / 2 && sample >= 1 && sample <= 20)
        {
            low2 = std::min(low2, static_cast<float>(second));
            high2 = std::max(high2, static_cast<float>(second));
        }
    }
}
}

TEST(Particles_MinMaxCurve, Defaults)
{
    MinMaxCurve curve;
    EXPECT_EQ(curve.scalar, 1.0f);
    EXPECT_EQ(curve.minMaxState, kMMCScalar);
    EXPECT_FALSE(curve.polynomialValid);
    EXPECT_EQ(curve.maxCurve.GetKeyCount(), 2);
    EXPECT_EQ(curve.maxCurve.GetKey(1).value, 1.0f);
    EXPECT_EQ(curve.minCurve.GetKey(0).value, 0.0f);
    // The polynomial already gives the default value of 1 although polynomialValid is still false,
    // so it can be read before the first build.
    EXPECT_EQ(curve.maxPolynomial.Evaluate(0.5f), 1.0f);
    EXPECT_TRUE(curve.BuildPolynomials());
    // In scalar mode neither the time nor the draw has an effect; the result is the scalar.
    EXPECT_EQ(curve.Evaluate(0.3f, 0.7f), 1.0f);
}

TEST(Particles_MinMaxCurve, PolynomialsMatchTheCurvesOfUpToThreeKeys)
{
    // The fixed seed repeats the same curves on each run, so a reported trial number can be
    // reproduced.
    ParticleRandom random(2024u);
    for (int keyCount = 1; keyCount <= 3; ++keyCount)
    {
        for (int trial = 0; trial < 40; ++trial)
        {
            MinMaxCurve curve;
            SetKeys(curve.maxCurve, SeededKeys(random, keyCount));
            SetKeys(curve.minCurve, SeededKeys(random, keyCount));
            curve.scalar = 3.0f * random.NextFloat() - 1.5f;
            // Even trials use the upper curve alone, odd ones blend both, so both modes meet each
            // key count.
            curve.minMaxState = trial % 2 == 0 ? kMMCCurve : kMMCTwoCurves;
            ASSERT_TRUE(curve.BuildPolynomials()) << keyCount;
            for (int step = 0; step <= 64; ++step)
            {
                const float t = static_cast<float>(step) / 64.0f;
                const float r = random.NextFloat();
                // The reference goes through the keyframes. The scalar multiplies both curves, and
                // the draw weights the upper curve by r and the lower by 1 - r, so a draw of 1
                // gives the upper curve.
                float expected = curve.maxCurve.Evaluate(t) * curve.scalar;
                if (curve.minMaxState == kMMCTwoCurves)
                    expected = r * expected + (1.0f - r) * (curve.minCurve.Evaluate(t) * curve.scalar);
                // The tolerance is absolute for expected values up to 1 and grows with the
                // magnitude above that.
                EXPECT_NEAR(curve.Evaluate(t, r), expected, 1e-5f * std::max(1.0f, std::fabs(expected)))
                    << keyCount << " keys, trial " << trial << ", t " << t;
            }
        }
    }
}

TEST(Particles_MinMaxCurve, CurvesThatDoNotFitUseTheCurveEvaluation)
{
    MinMaxCurve curve;
    // Four keys are one more than the polynomials take, so the build reports false and Evaluate
    // has to go through the keyframes. The comparison below is therefore exact, not approximate.
    SetKeys(curve.maxCurve, { Key(0.0f, 0.0f, 0, 2), Key(0.2f, 1.0f, 0, 0), Key(0.6f, -1.0f, 1, 1), Key(1.0f, 0.5f, 0, 0) });
    curve.scalar = 2.5f;
    curve.minMaxState = kMMCCurve;
    EXPECT_FALSE(curve.BuildPolynomials());
    for (float t : { 0.0f, 0.1f, 0.35f, 0.6f, 0.99f })
        EXPECT_EQ(curve.Evaluate(t, 0.5f), curve.maxCurve.Evaluate(t) * 2.5f) << t;

    // Two keys would be few enough, but the first stands at 0.01 instead of 0, and the build fails
    // for that. A single key may stand anywhere, as the seeded curves of the test above show.
    SetKeys(curve.maxCurve, { Key(0.01f, 0.0f, 0, 0), Key(1.0f, 1.0f, 0, 0) });
    EXPECT_FALSE(curve.BuildPolynomials());
}

TEST(Particles_MinMaxCurve, RandomBetweenConstantsAndCurvesWithoutKeys)
{
    MinMaxCurve curve;
    curve.minMaxState = kMMCTwoConstants;
    // The constants are the values of the first keys. The 9 in the last keys would show up at time
    // 0.8 if the curves were evaluated over time. Scaled by 0.5 the limits are 1 and 3, so a draw
    // of 0.25 gives 1.5.
    SetKeys(curve.minCurve, { Key(0.0f, 2.0f, 0, 0), Key(1.0f, 9.0f, 0, 0) });
    SetKeys(curve.maxCurve, { Key(0.0f, 6.0f, 0, 0), Key(1.0f, 9.0f, 0, 0) });
    curve.scalar = 0.5f;
    curve.BuildPolynomials();
    for (float r : { 0.0f, 0.25f, 0.5f, 1.0f })
        EXPECT_FLOAT_EQ(curve.Evaluate(0.8f, r), 1.0f + 2.0f * r) << r;

    // Curves without keys count as 0 wherever a curve is read.
    for (int16_t mode : { kMMCCurve, kMMCTwoCurves, kMMCTwoConstants })
    {
        MinMaxCurve empty;
        empty.minMaxState = mode;
        SetKeys(empty.maxCurve, {});
        SetKeys(empty.minCurve, {});
        empty.scalar = 3.0f;
        for (bool polynomials : { true, false })
        {
            empty.BuildPolynomials();
            // The first pass keeps the flag as the build left it. The second clears it, so the
            // same empty curves are also evaluated without polynomials.
            empty.polynomialValid = empty.polynomialValid && polynomials;
            EXPECT_EQ(empty.Evaluate(0.5f, 0.3f), 0.0f) << mode << " " << polynomials;
        }
    }
}

TEST(Particles_MinMaxCurve, GetRange)
{
    MinMaxCurve curve;
    curve.minMaxState = kMMCCurve;
    // A bump: flat ends, a maximum inside the first segment.
    SetKeys(curve.maxCurve, { Key(0.0f, 0.0f, 0, 4), Key(1.0f, 0.0f, -4, 0) });
    float low, high;
    curve.GetRange(low, high);
    float sampledHigh = 0.0f;
    // A dense scan of the curve gives a reference for the maximum, which lies between the keys and
    // would be missed by looking at key values alone.
    for (int i = 0; i <= 1000; ++i)
        sampledHigh = std::max(sampledHigh, curve.maxCurve.Evaluate(i / 1000.0f));
    EXPECT_EQ(low, 0.0f);
    EXPECT_NEAR(high, sampledHigh, 1e-4);
    EXPECT_NEAR(high, 1.0f, 1e-5);   // 4t(1-t) peaks at 1

    // A negative scalar scales without reordering.
    SetKeys(curve.maxCurve, { Key(0.0f, 0.0f, 1, 1), Key(1.0f, 1.0f, 1, 1) });
    // The curve runs from 0 to 1, so low becomes 0 * -2 and high 1 * -2. Callers of GetRange can
    // thus receive a low above the high when the scalar is negative.
    curve.scalar = -2.0f;
    curve.GetRange(low, high);
    EXPECT_EQ(low, -0.0f);
    EXPECT_EQ(high, -2.0f);

    // Modes 2 and 3 widen by the lower curve too.
    curve.scalar = 1.0f;
    curve.minMaxState = kMMCTwoCurves;
    // The lower curve is flat at -3 and the upper still runs from 0 to 1, so each end of the range
    // comes from a different curve.
    SetKeys(curve.minCurve, { Key(0.0f, -3.0f, 0, 0), Key(1.0f, -3.0f, 0, 0) });
    curve.GetRange(low, high);
    EXPECT_EQ(low, -3.0f);
    EXPECT_EQ(high, 1.0f);
}

// For a constant 1 the first integral is t and the second t * t / 2. Over 0 to 1 they peak at 1
// and 0.5, and both lows are the starting 0.
TEST(Particles_MinMaxCurve, IntegralRangesOfAConstant)
{
    MinMaxCurve curve;
    curve.minMaxState = kMMCCurve;
    ASSERT_TRUE(curve.BuildPolynomials());
    float low, high;
    curve.IntegralRange(low, high);
    EXPECT_EQ(low, 0.0f);
    EXPECT_FLOAT_EQ(high, 1.0f);
    curve.DoubleIntegralRange(low, high);
    EXPECT_EQ(low, 0.0f);
    EXPECT_NEAR(high, 0.5f, 1e-5);
}

TEST(Particles_MinMaxCurve, IntegralRangesAgainstNumericIntegration)
{
    struct Case
    {
        const char* what;
        std::vector<Keyframe> keys;
        float scalar;
        bool polynomial;
        float end;   // the last segment of the eight-segment form reaches 1.01
    };
    // The first two cases fit the polynomials. The third has four keys and starts at 0.1, so its
    // build must fail while the eight-segment form still holds it.
    const Case cases[] = {
        { "two segments, sign change", { Key(0, 1, 0, -6), Key(0.5f, -1, 0, 0), Key(1, 0.5f, 2, 2) }, 1.5f, true, 1.0f },
        { "two keys, negative scalar", { Key(0, 0.2f, 0, 3), Key(1, -1, -1, 0) }, -0.75f, true, 1.0f },
        { "eight segments", { Key(0.1f, 1, 0, 0), Key(0.3f, -2, 0, 0), Key(0.6f, 0.5f, 4, 4), Key(0.9f, -0.5f, 0, 0) },
          2.0f, false, 1.01f },
    };
    for (const Case& c : cases)
    {
        MinMaxCurve curve;
        curve.minMaxState = kMMCCurve;
        curve.scalar = c.scalar;
        SetKeys(curve.maxCurve, c.keys);
        ASSERT_EQ(curve.BuildPolynomials(), c.polynomial) << c.what;
        ASSERT_TRUE(curve.FitsEightSegments()) << c.what;

        float low1, high1, low2, high2;
        AnimationCurve& evaluated = curve.maxCurve;
        // The scalar is applied inside the integrated function because the keyframe curve does not
        // contain it. With a negative scalar this also flips which extreme is the low one.
        NumericRanges([&](float t) { return evaluated.Evaluate(t) * c.scalar; }, c.end, low1, high1, low2, high2);
        float low, high;
        curve.IntegralRange(low, high);
        EXPECT_NEAR(low, low1, 2e-4) << c.what;
        EXPECT_NEAR(high, high1, 2e-4) << c.what;
        // The second integral is compared only for the polynomial cases, whose end is 1.
        if (c.end == 1.0f)
        {
            curve.DoubleIntegralRange(low, high);
            EXPECT_NEAR(low, low2, 2e-4) << c.what;
            EXPECT_NEAR(high, high2, 2e-4) << c.what;
        }
    }
}

TEST(Particles_MinMaxCurve, StoredFormRoundTripsAndRebuildsThePolynomials)
{
    MinMaxCurve source;
    source.scalar = 2.0f;
    source.minMaxState = kMMCTwoCurves;
    SetKeys(source.maxCurve, { Key(0, 1, 0, 1), Key(0.5f, 2, 1, -1), Key(1, 0, 0, 0) });
    SetKeys(source.minCurve, { Key(0, -1, 0, 0), Key(1, 1, 0, 0) });
    // A wrap mode set explicitly, so that the check after reading covers more than the keys.
    source.maxCurve.SetPostInfinity(kWrapRepeat);

    const std::vector<uint8_t> bytes = WriteBytes(source);
    MinMaxCurve read;
    ASSERT_FALSE(ReadBytes<BinaryReadTransfer>(bytes, read).failed);
    // Nothing here calls BuildPolynomials on the object that was read, so the flag shows that
    // reading does it.
    EXPECT_TRUE(read.polynomialValid);
    EXPECT_EQ(read.scalar, 2.0f);
    EXPECT_EQ(read.minMaxState, kMMCTwoCurves);
    ASSERT_EQ(read.maxCurve.GetKeyCount(), 3);
    // The middle key has slopes 1 and -1, so mixing up the incoming and outgoing slope would be
    // noticed.
    EXPECT_EQ(read.maxCurve.GetKey(1).outSlope, -1.0f);
    EXPECT_EQ(read.maxCurve.GetPostInfinity(), kWrapRepeat);
    EXPECT_EQ(read.Evaluate(0.7f, 0.4f), source.Evaluate(0.7f, 0.4f));
    // The 16-bit mode is the last field, so the size is a multiple of 4 only if padding follows
    // it.
    EXPECT_EQ(bytes.size() % 4, 0u);

    TypeTree tree;
    BuildTypeTree(source, tree);
    // The children are walked in stored order, so this fixes the order of the fields as well as
    // their names and types.
    TypeTreeIterator field = tree.Root().Children();
    const char* names[] = { "scalar", "maxCurve", "minCurve", "minMaxState" };
    const char* types[] = { "float", "AnimationCurve", "AnimationCurve", "SInt16" };
    for (int i = 0; i < 4; ++i, field = field.Next())
    {
        EXPECT_STREQ(field.Name(), names[i]);
        EXPECT_STREQ(field.Type(), types[i]);
    }
    TypeTreeIterator curveField = tree.Root().Children().Next().Children();
    EXPECT_STREQ(curveField.Name(), "m_Curve");
    EXPECT_STREQ(curveField.Next().Name(), "m_PreInfinity");

    // Reads the same bytes again, this time guided by the type tree, which must rebuild the
    // polynomials too.
    MinMaxCurve viaTree;
    ASSERT_FALSE(ReadWithTypeTree(tree, bytes, viaTree).failed);
    EXPECT_TRUE(viaTree.polynomialValid);
    EXPECT_EQ(viaTree.Evaluate(0.2f, 0.9f), source.Evaluate(0.2f, 0.9f));
}
