// The easing curves: the cases the engine's callers rely on, every curve's
// ends, a committed table of five points per curve worked out from the
// curves' formulas in double precision, and the shortest-turn interpolation.
#include "Game/Tween/TweenEasing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Looks a curve up by kind and evaluates it once.
float Curve(EasingKind kind, float start, float end, float value)
{
    TweenCurve curve = TweenCurveFor(static_cast<int32_t>(kind));
    EXPECT_NE(curve, nullptr);
    // EXPECT_NE does not stop the test, so a missing curve yields NAN, which fails the caller's
    // comparison too instead of calling a null pointer.
    return curve != nullptr ? curve(start, end, value) : NAN;
}

struct FivePoints
{
    // Compared with TweenCurveName, so a row that is out of step with the enumeration is reported
    // by name.
    const char* name;
    double values[5]; // at 0, 0.25, 0.5, 0.75 and 1, from 2 to 6
};

// Worked out from the formulas in double precision.
const FivePoints kFivePointTable[kEasingCurveCount] = {
    {"Linear", {2, 3, 4, 5, 6}},
    {"Spring", {2, 4.65334684, 6.20406321, 5.94538057, 6}},
    {"EaseInQuad", {2, 2.25, 3, 4.25, 6}},
    {"EaseOutQuad", {2, 3.75, 5, 5.75, 6}},
    {"EaseInOutQuad", {2, 2.5, 4, 5.5, 6}},
    {"EaseInCubic", {2, 2.0625, 2.5, 3.6875, 6}},
    {"EaseOutCubic", {2, 4.3125, 5.5, 5.9375, 6}},
    {"EaseInOutCubic", {2, 2.25, 4, 5.75, 6}},
    {"EaseInQuart", {2, 2.015625, 2.25, 3.265625, 6}},
    {"EaseOutQuart", {2, 4.734375, 5.75, 5.984375, 6}},
    {"EaseInOutQuart", {2, 2.125, 4, 5.875, 6}},
    {"EaseInQuint", {2, 2.00390625, 2.125, 2.94921875, 6}},
    {"EaseOutQuint", {2, 5.05078125, 5.875, 5.99609375, 6}},
    {"EaseInOutQuint", {2, 2.0625, 4, 5.9375, 6}},
    {"EaseInSine", {2, 2.30448187, 3.17157288, 4.46926627, 6}},
    {"EaseOutSine", {2, 3.53073373, 4.82842712, 5.69551813, 6}},
    {"EaseInOutSine", {2, 2.58578644, 4, 5.41421356, 6}},
    {"EaseInExpo", {2.00390625, 2.02209709, 2.125, 2.70710678, 6}},
    {"EaseOutExpo", {2, 5.29289322, 5.875, 5.97790291, 5.99609375}},
    {"EaseInOutExpo", {2.00195312, 2.0625, 4, 5.9375, 5.99804688}},
    {"EaseInCirc", {2, 2.12701665, 2.53589838, 3.35424869, 6}},
    {"EaseOutCirc", {2, 4.64575131, 5.46410162, 5.87298335, 6}},
    {"EaseInOutCirc", {2, 2.26794919, 4, 5.73205081, 6}},
    {"EaseInBounce", {2, 2.109375, 2.9375, 4.109375, 6}},
    {"EaseOutBounce", {2, 3.890625, 5.0625, 5.890625, 6}},
    {"EaseInOutBounce", {2, 2.46875, 4, 5.53125, 6}},
    {"EaseInBack", {2, 1.74345375, 1.64921, 2.73036125, 6}},
    {"EaseOutBack", {2, 5.26963875, 6.35079, 6.25654625, 6}},
    {"EaseInOutBack", {2, 1.60127265, 4, 6.39872735, 6}},
    {"EaseInElastic", {2, 1.97790291, 1.9375, 2.35355339, 6}},
    {"EaseOutElastic", {2, 5.64644661, 6.0625, 6.02209709, 6}},
    {"EaseInOutElastic", {2, 1.96875, 4, 6.03125, 6}},
};
}  // namespace

TEST(GameTween_Easing, TheCasesCallersRelyOn)
{
    // One evaluation with its expected result; the start and end differ per case so that clamping
    // and extrapolation show up clearly.
    struct Case
    {
        EasingKind kind;
        float start, end, value, expected;
    };
    // The first three pin the offsets of the exponential curves: 2^-10 is 0.0009765625, and the
    // in-out curve halves it. The bounce cases sit at the first contact (1 / 2.75), the low point
    // of the second parabola (1.5 / 2.75) and the end.
    const Case cases[] = {
        {EasingKind::EaseInExpo, 0.0f, 1.0f, 0.0f, 0.0009765625f},
        {EasingKind::EaseInOutExpo, 0.0f, 1.0f, 0.0f, 0.00048828125f},
        {EasingKind::EaseOutExpo, 0.0f, 1.0f, 1.0f, 1.0f - 0.0009765625f},
        // Linear clamps, the quadratic extrapolates.
        {EasingKind::Linear, 0.0f, 10.0f, 1.5f, 10.0f},
        {EasingKind::EaseInQuad, 0.0f, 10.0f, 1.5f, 22.5f},
        {EasingKind::EaseInBack, 0.0f, 1.0f, 0.5f, 0.5f * 0.5f * (2.70158f * 0.5f - 1.70158f)},
        {EasingKind::EaseOutBounce, 0.0f, 1.0f, 1.0f / 2.75f, 1.0f},
        {EasingKind::EaseOutBounce, 0.0f, 1.0f, 1.5f / 2.75f, 0.75f},
        {EasingKind::EaseOutBounce, 0.0f, 1.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        // Adds the curve's name to a failure, since the cases share one assertion.
        SCOPED_TRACE(TweenCurveName(static_cast<int32_t>(c.kind)));
        EXPECT_FLOAT_EQ(Curve(c.kind, c.start, c.end, c.value), c.expected) << "at " << c.value;
    }
    // The case above repeats the formula; this one checks against a number worked out separately:
    // 0.25 * (1.35079 - 1.70158).
    EXPECT_NEAR(Curve(EasingKind::EaseInBack, 0.0f, 1.0f, 0.5f), -0.0876975f, 1e-7f);
}

TEST(GameTween_Easing, EveryCurveStartsAtItsStartAndEndsAtItsEnd)
{
    for (int32_t kind = 0; kind < kEasingCurveCount; ++kind)
    {
        SCOPED_TRACE(TweenCurveName(kind));
        TweenCurve curve = TweenCurveFor(kind);
        ASSERT_NE(curve, nullptr);
        // These three miss one or both ends by design. Over the range of 8 used here EaseInExpo
        // would start 8 / 1024 = 0.0078125 too high.
        const bool exponential = kind == static_cast<int32_t>(EasingKind::EaseInExpo) ||
                                 kind == static_cast<int32_t>(EasingKind::EaseInOutExpo) ||
                                 kind == static_cast<int32_t>(EasingKind::EaseOutExpo);
        if (!exponential)
        {
            // The start must be exact, while the end may differ by rounding in the sine, the
            // square root or the final addition.
            EXPECT_EQ(curve(-3.0f, 5.0f, 0.0f), -3.0f);
            EXPECT_FLOAT_EQ(curve(-3.0f, 5.0f, 1.0f), 5.0f);
        }
    }
    // The elastic curves hit their ends exactly.
    for (EasingKind kind : {EasingKind::EaseInElastic, EasingKind::EaseOutElastic, EasingKind::EaseInOutElastic})
    {
        // 0.3 and 7.1 have no exact float form, so s + (e - s) might not give e back. Exact
        // equality therefore checks the early returns of the elastic curves.
        EXPECT_EQ(Curve(kind, 0.3f, 7.1f, 0.0f), 0.3f);
        EXPECT_EQ(Curve(kind, 0.3f, 7.1f, 1.0f), 7.1f);
    }
}

TEST(GameTween_Easing, FivePointsOfEveryCurveMatchTheFormulas)
{
    // All five are exact in binary, so the inputs add no rounding error of their own.
    const float points[5] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    for (int32_t kind = 0; kind < kEasingCurveCount; ++kind)
    {
        const FivePoints& row = kFivePointTable[kind];
        // Stops at the first row out of order, because the value checks after it would compare
        // against the wrong curve. Those checks allow 2e-5 for single precision against the
        // table's double values.
        ASSERT_STREQ(row.name, TweenCurveName(kind)) << "the table follows the enumeration";
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(TweenCurveFor(kind)(2.0f, 6.0f, points[i]), row.values[i], 2e-5) << row.name << " at " << points[i];
    }
}

TEST(GameTween_Easing, KindsFromThirtyTwoOnSelectNoCurve)
{
    // Covers the first value past the table, one further on and a negative one, so both bounds of
    // the range check are exercised.
    EXPECT_EQ(TweenCurveFor(static_cast<int32_t>(EasingKind::None)), nullptr);
    EXPECT_EQ(TweenCurveFor(33), nullptr);
    EXPECT_EQ(TweenCurveFor(-1), nullptr);
    // Pins the numbers behind the defaults: a curve inserted earlier in the enumeration would
    // shift them and fail here.
    EXPECT_EQ(static_cast<int32_t>(kEasingDefault), 16);
    EXPECT_EQ(static_cast<int32_t>(kEasingValueDefault), 21);
}

TEST(GameTween_Easing, ShortestTurnMovesTheEndWithinHalfATurn)
{
    // Whole degrees are exact in float, so exact equality is fine. The first two cases cross zero
    // in opposite directions and leave 0..360.
    EXPECT_EQ(LerpAngleShortest(350.0f, 10.0f, 1.0f), 370.0f);
    EXPECT_EQ(LerpAngleShortest(10.0f, 350.0f, 1.0f), -10.0f);
    EXPECT_EQ(LerpAngleShortest(0.0f, 90.0f, 0.5f), 45.0f);
    // Exactly half a turn goes the direct way, since the limits in LerpAngleShortest are strict.
    EXPECT_EQ(LerpAngleShortest(0.0f, 180.0f, 1.0f), 180.0f);
}
