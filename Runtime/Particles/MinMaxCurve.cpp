/*
 * Evaluates a particle property from its scalar, curves and mode, and finds the ranges of its
 * value and integrals. BuildPolynomials bakes the scalar into two-segment forms and records
 * whether they fit; evaluation and the integral ranges use these forms when valid and otherwise
 * fall back to the curves or to eight-segment forms built on demand.
 */
#include "Runtime/Particles/MinMaxCurve.h"

#include <algorithm>
#include <limits>

#include "Runtime/Particles/AnimationCurveTransfer.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
// Mode 3 reads the first key of each curve; a curve without keys gives 0.
inline float FirstKeyValue(const AnimationCurve& curve)
{
    return curve.GetKeyCount() > 0 ? curve.GetKey(0).value : 0.0f;
}

// Replaces all keys of the curve, then drops its evaluation cache, which could still describe the
// old keys.
void AssignTwoKeys(AnimationCurve& curve, const Keyframe& first, const Keyframe& second)
{
    const Keyframe keys[2] = { first, second };
    curve.Assign(keys, keys + 2);
    curve.RemoveInvalidKeys();
    curve.InvalidateCache();
}
}

MinMaxCurve::MinMaxCurve() : scalar(1.0f), minMaxState(kMMCScalar), polynomialValid(false)
{
    SetConstantCurve(maxCurve, maxPolynomial, 1.0f);
    SetConstantCurve(minCurve, minPolynomial, 0.0f);
}

bool MinMaxCurve::BuildPolynomials()
{
    // If the upper curve does not fit, the lower form is not rebuilt and may be out of date; the
    // valid flag keeps both from being used.
    bool built = maxPolynomial.Build(maxCurve, scalar);
    if (built)
        built = minPolynomial.Build(UsesMinCurve() ? minCurve : maxCurve, scalar);
    polynomialValid = built;
    return built;
}

float MinMaxCurve::Evaluate(float t, float r)
{
    // With constants 2 and 6, scalar 0.5 and r = 0.25 this is 0.75 * 1 + 0.25 * 3 = 1.5.
    if (minMaxState == kMMCTwoConstants)
        return (1.0f - r) * (FirstKeyValue(minCurve) * scalar) + r * (scalar * FirstKeyValue(maxCurve));
    if (minMaxState == kMMCScalar)
        return scalar;
    // No scalar here, as the forms contain it. In the single-curve mode both forms come from
    // maxCurve, so r cancels out.
    if (polynomialValid)
        return (1.0f - r) * minPolynomial.Evaluate(t) + r * maxPolynomial.Evaluate(t);
    float value = maxCurve.Evaluate(t) * scalar;
    if (minMaxState == kMMCTwoCurves)
        value = r * value + (1.0f - r) * (minCurve.Evaluate(t) * scalar);
    return value;
}

void MinMaxCurve::GetRange(float& outLow, float& outHigh) const
{
    // Starts as an empty range, so the first value found replaces both ends.
    float low = std::numeric_limits<float>::infinity();
    float high = -std::numeric_limits<float>::infinity();
    WidenByCurveValueRange(maxCurve, low, high);
    if (UsesMinCurve())
        WidenByCurveValueRange(minCurve, low, high);
    outLow = low * scalar;
    outHigh = high * scalar;
}

void MinMaxCurve::IntegralRange(float& outLow, float& outHigh) const
{
    float lows[2], highs[2];
    if (polynomialValid)
    {
        // Copies, because integrating rewrites a form in place and Evaluate still needs the
        // members as values.
        TwoSegmentPolynomial forms[2] = { maxPolynomial, minPolynomial };
        for (int i = 0; i < 2; ++i)
        {
            forms[i].Integrate();
            forms[i].IntegralRange(lows[i], highs[i]);
        }
    }
    else
    {
        EightSegmentPolynomial forms[2];
        BuildEightSegmentPair(forms[0], forms[1]);
        for (int i = 0; i < 2; ++i)
        {
            forms[i].Integrate();
            forms[i].IntegralRange(lows[i], highs[i]);
        }
    }
    // A random blend of the two curves lies between them, so the outer bounds cover every r.
    outLow = std::min(lows[0], lows[1]);
    outHigh = std::max(highs[0], highs[1]);
}

void MinMaxCurve::DoubleIntegralRange(float& outLow, float& outHigh) const
{
    float lows[2], highs[2];
    if (polynomialValid)
    {
        // Starts again from the value forms, not from once-integrated ones.
        TwoSegmentPolynomial forms[2] = { maxPolynomial, minPolynomial };
        for (int i = 0; i < 2; ++i)
        {
            forms[i].DoubleIntegrate();
            forms[i].DoubleIntegralRange(lows[i], highs[i]);
        }
    }
    else
    {
        EightSegmentPolynomial forms[2];
        BuildEightSegmentPair(forms[0], forms[1]);
        for (int i = 0; i < 2; ++i)
        {
            forms[i].DoubleIntegrate();
            forms[i].DoubleIntegralRange(lows[i], highs[i]);
        }
    }
    outLow = std::min(lows[0], lows[1]);
    outHigh = std::max(highs[0], highs[1]);
}

bool MinMaxCurve::FitsEightSegments() const
{
    if (!EightSegmentPolynomial::Fits(maxCurve))
        return false;
    // In the other modes minCurve is not used and may have any shape.
    return !UsesMinCurve() || EightSegmentPolynomial::Fits(minCurve);
}

void MinMaxCurve::BuildEightSegmentPair(EightSegmentPolynomial& outMax, EightSegmentPolynomial& outMin) const
{
    // A curve that does not fit leaves its form at the constant 0.
    outMax.Build(maxCurve, scalar);
    outMin.Build(UsesMinCurve() ? minCurve : maxCurve, scalar);
}

void MinMaxCurve::SetConstantCurve(AnimationCurve& curve, TwoSegmentPolynomial& polynomial, float value)
{
    AssignTwoKeys(curve, Keyframe(0.0f, value), Keyframe(1.0f, value));
    // Built with scale 1, not the record's scalar, so BuildPolynomials has to follow before
    // evaluation relies on it.
    polynomial.Build(curve, 1.0f);
}

void MinMaxCurve::SetLinearRampCurve(AnimationCurve& curve, TwoSegmentPolynomial& polynomial)
{
    Keyframe start(0.0f, 0.0f);
    // Only the slopes facing inward are set; with 1 at both ends the segment is a straight line,
    // 0.25 at time 0.25.
    start.outSlope = 1.0f;
    Keyframe end(1.0f, 1.0f);
    end.inSlope = 1.0f;
    AssignTwoKeys(curve, start, end);
    polynomial.Build(curve, 1.0f);
}

template<class TransferFunction>
void MinMaxCurve::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the stored layout.
    transfer.Transfer(scalar, "scalar");
    TransferAnimationCurve(transfer, maxCurve, "maxCurve");
    TransferAnimationCurve(transfer, minCurve, "minCurve");
    transfer.Transfer(minMaxState, "minMaxState");
    transfer.Align();
    // The polynomials are not stored, so a read has to derive them from the new curves and scalar.
    if (transfer.IsReading())
        BuildPolynomials();
}

QUARN_INSTANTIATE_TEMPLATE_TRANSFER(MinMaxCurve)
