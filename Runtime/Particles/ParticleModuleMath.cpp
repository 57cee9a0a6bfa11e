/*
 * Turns module settings into forms that per-particle loops can apply cheaply: a matrix between two
 * spaces, a scale and offset for a speed range, and a curve integral. The integral is prepared in
 * the constructor, and Evaluate then only reads it.
 */
#include "Runtime/Particles/ParticleModuleMath.h"

#include <cmath>

bool GetModuleSpaceTransform(bool simulateInWorld, bool valuesInWorld, const Matrix4x4f& localToWorld,
                             const Matrix4x4f& worldToLocal, Matrix4x4f& outMatrix)
{
    if (simulateInWorld == valuesInWorld)
    {
        outMatrix.SetIdentity();
        return false;
    }
    outMatrix = simulateInWorld ? localToWorld : worldToLocal;
    return true;
}

bool GetModuleSpaceTransformPair(bool simulateInWorld, bool valuesInWorld, const Matrix4x4f& localToWorld,
                                 const Matrix4x4f& worldToLocal, Matrix4x4f& outInto, Matrix4x4f& outBack)
{
    if (simulateInWorld == valuesInWorld)
    {
        outInto.SetIdentity();
        outBack.SetIdentity();
        return false;
    }
    outInto = simulateInWorld ? worldToLocal : localToWorld;
    outBack = simulateInWorld ? localToWorld : worldToLocal;
    return true;
}

void SpeedRangeToScaleOffset(float lo, float hi, float& outScale, float& outOffset)
{
    // For a range from 2 to 6 the scale is 0.25 and the offset -0.5, so speed 4 maps to 0.5.
    outScale = 1.0f / (hi - lo);
    outOffset = -(lo * outScale);
}

void SpeedRangeToSafeScaleOffset(float lo, float hi, float& outScale, float& outOffset)
{
    SpeedRangeToScaleOffset(lo, hi, outScale, outOffset);
    // Written as a negation so that a NaN limit is caught too.
    if (!(hi > lo) || !std::isfinite(outScale) || !std::isfinite(outOffset))
    {
        outScale = 0.0f;
        outOffset = 0.0f;
    }
}

ModuleCurveIntegral::ModuleCurveIntegral(const MinMaxCurve& curve)
    : m_Scalar(curve.scalar), m_Mode(curve.minMaxState), m_TwoSegment(curve.polynomialValid)
{
    if (m_Mode == kMMCScalar)
        return;
    if (m_TwoSegment)
    {
        m_Max2 = curve.maxPolynomial;
        m_Min2 = curve.minPolynomial;
        // Integrate changes the polynomials in place, so Evaluate must read them with
        // EvaluateIntegral.
        m_Max2.Integrate();
        m_Min2.Integrate();
    }
    else
    {
        curve.BuildEightSegmentPair(m_Max8, m_Min8);
        m_Max8.Integrate();
        m_Min8.Integrate();
    }
}

float ModuleCurveIntegral::Evaluate(float t, float r) const
{
    if (m_Mode == kMMCScalar)
        return m_Scalar * t;
    const float upper = m_TwoSegment ? m_Max2.EvaluateIntegral(t) : m_Max8.EvaluateIntegral(t);
    // Outside the two random modes r has no effect.
    if (m_Mode != kMMCTwoCurves && m_Mode != kMMCTwoConstants)
        return upper;
    const float lower = m_TwoSegment ? m_Min2.EvaluateIntegral(t) : m_Min8.EvaluateIntegral(t);
    // With r 0.25, lower 2 and upper 6 the result is 1.5 + 1.5 = 3.
    return (1.0f - r) * lower + r * upper;
}
