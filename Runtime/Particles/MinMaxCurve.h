#pragma once

// MinMaxCurve: a particle property given as a constant, a curve over the
// particle's normalized age, a random pick between two curves or a random
// pick between two constants, all times one scalar. Beside the curves it keeps
// their two-segment polynomial forms (scalar included), which per-particle
// loops evaluate instead of the curves whenever they are valid; any change to
// the scalar, the mode or a curve must be followed by BuildPolynomials.
//
// Evaluation through the curves writes their evaluation caches, so one record
// is evaluated by one thread at a time (its system's update job).

#include <cstdint>

#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Particles/PolynomialCurve.h"

enum MinMaxCurveState
{
    kMMCScalar = 0,        // ConstantValue
    kMMCCurve = 1,         // CurveValue
    kMMCTwoCurves = 2,     // RandomBetweenCurves
    kMMCTwoConstants = 3,  // RandomBetweenConstants
};

class MinMaxCurve
{
public:
    TwoSegmentPolynomial maxPolynomial;
    // Of minCurve in modes 2 and 3, else of maxCurve.
    TwoSegmentPolynomial minPolynomial;
    float scalar;
    int16_t minMaxState;
    bool polynomialValid;
    // Upper curve; its first key is the upper constant of mode 3.
    AnimationCurve maxCurve;
    // Lower curve; its first key is the lower constant of mode 3.
    AnimationCurve minCurve;

    // Scalar 1, constant mode; maxCurve (0, 1)-(1, 1), minCurve (0, 0)-(1, 0),
    // both polynomials built with scale 1 (not yet marked valid).
    MinMaxCurve();

    // Builds both polynomials with the scalar; returns and stores whether both
    // curves fit the two-segment form.
    bool BuildPolynomials();

    // The value at normalized time t for the random draw r. A curve without
    // keys counts as 0 in every mode.
    float Evaluate(float t, float r);

    // Value range over normalized time, scaled by the scalar without
    // reordering (a negative scalar gives low > high).
    void GetRange(float& outLow, float& outHigh) const;
    // Ranges of the first and second integral over normalized time 0..1,
    // through the polynomials when valid, else the eight-segment forms (the
    // caller checks FitsEightSegments first).
    void IntegralRange(float& outLow, float& outHigh) const;
    void DoubleIntegralRange(float& outLow, float& outHigh) const;

    bool FitsEightSegments() const;
    // The eight-segment forms of the upper and lower curves with the scalar.
    void BuildEightSegmentPair(EightSegmentPolynomial& outMax, EightSegmentPolynomial& outMin) const;

    // curve = (0, value)-(1, value), flat; polynomial built with scale 1.
    static void SetConstantCurve(AnimationCurve& curve, TwoSegmentPolynomial& polynomial, float value);
    // curve = (0, 0)-(1, 1) with slope 1 inside; polynomial built with scale 1.
    static void SetLinearRampCurve(AnimationCurve& curve, TwoSegmentPolynomial& polynomial);

    // "scalar", "maxCurve", "minCurve", "minMaxState", then alignment; reads
    // end with BuildPolynomials.
    static const char* GetTypeString() { return "MinMaxCurve"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    bool UsesMinCurve() const { return minMaxState == kMMCTwoCurves || minMaxState == kMMCTwoConstants; }
};
