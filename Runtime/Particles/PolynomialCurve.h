#pragma once

// Polynomial fast forms of particle curves. A curve of up to three keys over
// normalized time 0..1 becomes a TwoSegmentPolynomial (one comparison and one
// cubic per evaluation); a curve of up to eight segments, counting a leading
// and a trailing constant part, becomes an EightSegmentPolynomial, built only
// for the analytic paths (procedural systems) to integrate particle motion
// once or twice in closed form and to bound it. Coefficients are kept as
// (t^3, t^2, t, 1); each segment's cubic is the one the AnimationCurve itself
// evaluates between its keys. Plain values.

#include "Runtime/Core/Math/AnimationCurve.h"

struct TwoSegmentPolynomial
{
    // Segment 0 in absolute time, segment 1 in time since splitTime.
    float segments[2][4];
    float splitTime;
    // Integral of segment 0 over [0, splitTime]; set by DoubleIntegrate.
    float integralAtSplit;

    TwoSegmentPolynomial();

    // More than three keys never fit; fewer than two always; otherwise the
    // first key must lie within 0.0001 of 0 and the last within 0.0001 of 1.
    static bool Fits(const AnimationCurve& curve);
    // The curve's segments times scale; false (nothing written) when it does
    // not fit. Without keys the value is 0; one key is a constant.
    bool Build(const AnimationCurve& curve, float scale);
    // Segment 1 after the split, segment 0 up to and at it (Horner form).
    float Evaluate(float t) const
    {
        const float* k = t > splitTime ? segments[1] : segments[0];
        const float x = t > splitTime ? t - splitTime : t;
        return ((k[0] * x + k[1]) * x + k[2]) * x + k[3];
    }

    // Turns the coefficients into those of the integral (or the double
    // integral) from 0; the Evaluate* below then read them.
    void Integrate();
    void DoubleIntegrate();
    float EvaluateIntegral(float t) const;
    float EvaluateDoubleIntegral(float t) const;
    // Range over [0, 1] of the integral (after Integrate) or of the double
    // integral (after DoubleIntegrate), starting from (0, 0).
    void IntegralRange(float& outLow, float& outHigh) const;
    void DoubleIntegralRange(float& outLow, float& outHigh) const;
};

struct EightSegmentPolynomial
{
    enum { kMaxSegments = 8 };

    // Each segment in local time (since the previous segment's end).
    float segments[kMaxSegments][4];
    float firstIntegralAtStart[kMaxSegments];
    float secondIntegralAtStart[kMaxSegments];
    // End time of each segment; the last one is 1.01.
    float segmentEnd[kMaxSegments];
    int segmentCount;

    EightSegmentPolynomial();

    // At most eight segments once the leading constant (first key after 0)
    // and the trailing constant (last key before 1) are counted.
    static bool Fits(const AnimationCurve& curve);
    // The curve times scale; false (and a constant 0) when it does not fit.
    bool Build(const AnimationCurve& curve, float scale);

    void Integrate();
    void DoubleIntegrate();
    // Past the last segment's end both give 1.
    float EvaluateIntegral(float t) const;
    float EvaluateDoubleIntegral(float t) const;
    void IntegralRange(float& outLow, float& outHigh) const;
    void DoubleIntegralRange(float& outLow, float& outHigh) const;

    float SegmentStart(int i) const { return i == 0 ? 0.0f : segmentEnd[i - 1]; }
};

// Real roots of a x^3 + b x^2 + c x + d = 0 into outRoots; returns how many
// (0 to 3). The first root of a cubic is found in double precision, the
// remaining quadratic is solved in single precision; a cubic with a double
// root reports it twice. |a| < 0.0001 solves the quadratic b x^2 + c x + d.
int SolveCubic(float a, float b, float c, float d, float outRoots[3]);

// The cubic (t^3, t^2, t, 1 coefficients) of segment [key, key + 1].
void CurveSegmentCubic(const AnimationCurve& curve, int key, float outCoefficients[4]);

// Widens [low, high] by the values the curve takes between its first and its
// last key (extrema inside segments included); no keys leave it unchanged.
void WidenByCurveValueRange(const AnimationCurve& curve, float& low, float& high);
