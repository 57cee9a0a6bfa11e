/*
 * Turns keyframe curves into piecewise cubics that can be evaluated, integrated once or twice in
 * closed form, and bounded. Build fetches the segment cubics through CurveSegmentCubic and scales
 * them; Integrate or DoubleIntegrate then rewrites the coefficients in place, and the matching
 * Evaluate and Range methods read the result. Call one of the two, once per Build: another call
 * would divide the coefficients again, and the plain curve can no longer be read from them.
 * SolveCubic supplies the turning points for the integral ranges.
 */
#include "Runtime/Particles/PolynomialCurve.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
const float kFitTolerance = 0.0001f;

inline float Horner(const float* k, float x) { return ((k[0] * x + k[1]) * x + k[2]) * x + k[3]; }

inline void Widen(float value, float& low, float& high)
{
    low = std::min(low, value);
    high = std::max(high, value);
}

// Integral over [0, length] of the raw cubic k.
inline float SegmentIntegral(const float* k, float length)
{
    return length * (k[3] + length * (k[2] / 2.0f + length * (k[1] / 3.0f + length * k[0] / 4.0f)));
}

// Stores the antiderivative with one factor of t left out, so four coefficients are enough for a
// quartic; the evaluators multiply that t back in.
inline void IntegrateCoefficients(float* k)
{
    k[0] /= 4.0f;
    k[1] /= 3.0f;
    k[2] /= 2.0f;
}

// Twice integrated, x^3 gives x^5/20, x^2 gives x^4/12, x gives x^3/6 and 1 gives x^2/2. The
// evaluators supply the common x^2.
inline void DoubleIntegrateCoefficients(float* k)
{
    k[0] /= 20.0f;
    k[1] /= 12.0f;
    k[2] /= 6.0f;
    k[3] /= 2.0f;
}

// The integral's extrema inside [start, end): roots of the raw cubic
// (recovered from the integrated coefficients) widen the range by the
// integral there, and the integral at the end always does.
template<class IntegralAt>
void WidenByIntegralSegment(const float* integrated, float start, float end, IntegralAt integralAt, float& low,
                            float& high)
{
    float roots[3];
    // The integral's slope is the raw curve, so it turns only where that curve is zero. The
    // factors 4, 3 and 2 undo IntegrateCoefficients; coefficients from DoubleIntegrate would give
    // wrong roots here.
    const int count = SolveCubic(4.0f * integrated[0], 3.0f * integrated[1], 2.0f * integrated[2], integrated[3], roots);
    for (int i = 0; i < count; ++i)
    {
        const float at = start + roots[i];
        if (start <= at && at < end)
            Widen(integralAt(at), low, high);
    }
    Widen(integralAt(end), low, high);
}

// Twenty samples at 0.05, 0.10, ..., 1.00 (accumulated in single precision).
template<class DoubleIntegralAt>
void WidenByDoubleIntegralSamples(DoubleIntegralAt doubleIntegralAt, float& low, float& high)
{
    // The slope of the double integral is a quartic, which SolveCubic cannot solve, so the range
    // comes from samples instead of turning points.
    float t = 0.0f;
    for (int i = 0; i < 20; ++i)
    {
        t += 0.05f;
        Widen(doubleIntegralAt(t), low, high);
    }
}
}

// The cubic takes time since the key, not curve time. Key key + 1 must exist, so the curve needs
// at least two keys.
void CurveSegmentCubic(const AnimationCurve& curve, int key, float outCoefficients[4])
{
    AnimationCurve::Cache cache;
    curve.CalculateCacheData(cache, key, key + 1, 0.0f);
    for (int i = 0; i < 4; ++i)
        outCoefficients[i] = cache.coeff[i];
}

void WidenByCurveValueRange(const AnimationCurve& curve, float& low, float& high)
{
    const int count = curve.GetKeyCount();
    if (count == 0)
        return;
    Widen(curve.GetKey(0).value, low, high);
    for (int i = 0; i + 1 < count; ++i)
    {
        float k[4];
        CurveSegmentCubic(curve, i, k);
        const float start = curve.GetKey(i).time;
        const float end = curve.GetKey(i + 1).time;
        // Roots of the derivative 3a x^2 + 2b x + c.
        const float a3 = 3.0f * k[0];
        const float b2 = 2.0f * k[1];
        float roots[2];
        int rootCount = 0;
        // A nearly zero a3 cannot be divided by, so the slope is treated as linear. For x - x^2,
        // a3 is 0 and b2 is -2, which puts the root at -1 / -2 = 0.5 and the peak at 0.25.
        if (std::fabs(a3) < 0.00001f)
        {
            if (std::fabs(b2) > 0.00001f)
                roots[rootCount++] = -k[2] / b2;
        }
        else
        {
            const float discriminant = b2 * b2 - 4.0f * a3 * k[2];
            if (discriminant >= 0.0f)
            {
                const float root = std::sqrt(discriminant);
                roots[rootCount++] = (root - b2) / (2.0f * a3);
                roots[rootCount++] = (-root - b2) / (2.0f * a3);
            }
        }
        for (int r = 0; r < rootCount; ++r)
        {
            if (roots[r] >= 0.0f && start + roots[r] < end)
                Widen(Horner(k, roots[r]), low, high);
        }
        Widen(Horner(k, end - start), low, high);
    }
}

int SolveCubic(float a, float b, float c, float d, float outRoots[3])
{
    if (std::fabs(a) >= 0.0001f)
    {
        const double A = a, B = b, C = c, D = d;
        // Substituting x = y - f removes the square term and leaves y^3 + 3g y + 2q = 0. The sign
        // of g^3 + q^2 then selects the method for the first root.
        const double f = B / A / 3.0;
        const double g = C / A / 3.0 - f * f;
        const double h = g * g * g;
        const double q = D / A / 2.0 + f * f * f - (C / A) * f / 2.0;
        double root0;
        if (h + q * q >= 0.0)
        {
            // One real root, or a repeated one. For x^3 - 3x + 2, f is 0, g is -1 and q is 1, so s
            // and l are -1 and the root is -1 - 1 = -2.
            const double s = std::sqrt(h + q * q) - q;
            const double l = std::cbrt(s);
            // l is 0 only for a triple root, where g is 0 as well.
            root0 = l == 0.0 ? -f : l - f - g / l;
        }
        else
        {
            // Three distinct real roots, where the radical form would need complex numbers; the
            // cosine form gives the largest. For (x-1)(x-2)(x-3), f is -2, g is -1/3 and q is 0,
            // so the angle is pi/2 and the root is 1 + 2 = 3.
            const double k = std::sqrt(-h);
            // Rounding can carry the cosine a hair past 1 at a double root.
            const double cosine = std::clamp(-q / k, -1.0, 1.0);
            const double angle = std::acos(cosine);
            const double k3 = std::cbrt(k);
            root0 = (k3 - g / k3) * std::cos(angle / 3.0) - f;
        }
        const float x0 = static_cast<float>(root0);
        outRoots[0] = x0;
        // Divide the first root out: a x^2 + (x0 a + b) x + (x0 b + c + x0^2 a).
        const float qa = a;
        const float qb = x0 * a + b;
        const float qc = x0 * b + c + x0 * x0 * a;
        // In the same example x0 = 3 leaves x^2 - 3x + 2 with discriminant 1, so the other roots
        // are 2 and 1. The results are not in ascending order.
        const float discriminant = qb * qb - 4.0f * qa * qc;
        if (discriminant < 0.0f)
            return 1;
        const float root = std::sqrt(discriminant);
        outRoots[1] = (root - qb) / (2.0f * qa);
        outRoots[2] = (-root - qb) / (2.0f * qa);
        return 3;
    }

    const double B = b, C = c, D = d;
    // The cubic term is dropped by now. With b tiny as well the equation is linear, and with c
    // tiny too it counts as having no root, even when d is 0.
    if (std::fabs(b) < 0.00001f)
    {
        if (std::fabs(c) > 0.00001f)
        {
            outRoots[0] = static_cast<float>(-D / C);
            return 1;
        }
        return 0;
    }
    const double discriminant = C * C - 4.0 * B * D;
    if (discriminant < 0.0)
        return 0;
    const double root = std::sqrt(discriminant);
    outRoots[0] = static_cast<float>((root - C) / (2.0 * B));
    outRoots[1] = static_cast<float>((-root - C) / (2.0 * B));
    return 2;
}

// --- TwoSegmentPolynomial ---------------------------------------------------

TwoSegmentPolynomial::TwoSegmentPolynomial() : segments(), splitTime(1.0f), integralAtSplit(0.0f) {}

bool TwoSegmentPolynomial::Fits(const AnimationCurve& curve)
{
    const int count = curve.GetKeyCount();
    if (count > 3)
        return false;
    if (count < 2)
        return true;
    return std::fabs(curve.GetKey(0).time) <= kFitTolerance &&
           std::fabs(curve.GetKey(count - 1).time - 1.0f) <= kFitTolerance;
}

bool TwoSegmentPolynomial::Build(const AnimationCurve& curve, float scale)
{
    if (!Fits(curve))
        return false;
    std::memset(segments, 0, sizeof(segments));
    // Set afresh, so an object built from three keys and then from two does not keep the old
    // split.
    splitTime = 1.0f;
    const int count = curve.GetKeyCount();
    if (count == 0)
        return true;
    if (count == 1)
    {
        segments[0][3] = segments[1][3] = curve.GetKey(0).value * scale;
        return true;
    }
    CurveSegmentCubic(curve, 0, segments[0]);
    if (count == 3)
    {
        CurveSegmentCubic(curve, 1, segments[1]);
        splitTime = curve.GetKey(1).time;
    }
    else
    {
        std::memcpy(segments[1], segments[0], sizeof(segments[0]));
    }
    for (auto& segment : segments)
        for (float& k : segment)
            k *= scale;
    return true;
}

// Segment 1 needs no stored offset: EvaluateIntegral clamps segment 0's time at the split, which
// adds that segment's full integral by itself.
void TwoSegmentPolynomial::Integrate()
{
    IntegrateCoefficients(segments[0]);
    IntegrateCoefficients(segments[1]);
}

void TwoSegmentPolynomial::DoubleIntegrate()
{
    // Must come first: SegmentIntegral needs the raw coefficients, which the next calls overwrite.
    integralAtSplit = SegmentIntegral(segments[0], splitTime);
    DoubleIntegrateCoefficients(segments[0]);
    DoubleIntegrateCoefficients(segments[1]);
}

float TwoSegmentPolynomial::EvaluateIntegral(float t) const
{
    // Splits t into the time spent in each segment. For a constant 2 with the split at 0.4, t =
    // 0.7 gives m = 0.4 and n = 0.3, so the result is 0.8 + 0.6 = 1.4.
    const float m = std::min(t, splitTime);
    const float n = std::max(t - splitTime, 0.0f);
    const float* s0 = segments[0];
    const float* s1 = segments[1];
    return m * (s0[3] + m * (s0[2] + m * (s0[1] + s0[0] * m))) + n * (s1[3] + n * (s1[2] + n * (s1[1] + s1[0] * n)));
}

float TwoSegmentPolynomial::EvaluateDoubleIntegral(float t) const
{
    const float m = std::min(t, splitTime);
    const float n = std::max(t - splitTime, 0.0f);
    const float* s0 = segments[0];
    const float* s1 = segments[1];
    // The middle term carries on the slope reached at the split. For the same constant 2 the
    // stored coefficient is 1 and integralAtSplit is 0.8, so t = 0.7 gives 0.16 + 0.24 + 0.09 =
    // 0.49.
    return m * m * (s0[3] + m * (s0[2] + m * (s0[1] + s0[0] * m))) + n * integralAtSplit +
           n * n * (s1[3] + n * (s1[2] + n * (s1[1] + s1[0] * n)));
}

void TwoSegmentPolynomial::IntegralRange(float& outLow, float& outHigh) const
{
    outLow = outHigh = 0.0f;
    auto integralAt = [this](float t) { return EvaluateIntegral(t); };
    WidenByIntegralSegment(segments[0], 0.0f, splitTime, integralAt, outLow, outHigh);
    WidenByIntegralSegment(segments[1], splitTime, 1.0f, integralAt, outLow, outHigh);
}

void TwoSegmentPolynomial::DoubleIntegralRange(float& outLow, float& outHigh) const
{
    outLow = outHigh = 0.0f;
    WidenByDoubleIntegralSamples([this](float t) { return EvaluateDoubleIntegral(t); }, outLow, outHigh);
}

// --- EightSegmentPolynomial -------------------------------------------------

EightSegmentPolynomial::EightSegmentPolynomial()
    : segments(), firstIntegralAtStart(), secondIntegralAtStart(), segmentEnd(), segmentCount(1)
{
    // The end lies past 1 so that a t rounded slightly above 1 still finds a segment in the
    // evaluators' scans.
    segmentEnd[0] = 1.01f;
}

bool EightSegmentPolynomial::Fits(const AnimationCurve& curve)
{
    const int count = curve.GetKeyCount();
    if (count == 0)
        return true;
    // Keys make count - 1 cubics, and each constant part adds one: keys at 0.2, 0.5 and 0.8 give 3
    // + 1 - 0 = 4. Build uses the same exact comparisons, which keeps its n within kMaxSegments.
    const int trailing = curve.GetKey(count - 1).time != 1.0f ? 1 : 0;
    const int startsAtZero = curve.GetKey(0).time == 0.0f ? 1 : 0;
    return count + trailing - startsAtZero < 9;
}

bool EightSegmentPolynomial::Build(const AnimationCurve& curve, float scale)
{
    *this = EightSegmentPolynomial();
    if (!Fits(curve))
        return false;
    const int count = curve.GetKeyCount();
    if (count == 0)
        return true;
    if (count == 1)
    {
        segments[0][3] = curve.GetKey(0).value * scale;
        return true;
    }
    int n = 0;
    const Keyframe& first = curve.GetKey(0);
    if (first.time != 0.0f)
    {
        segments[n][3] = first.value;
        segmentEnd[n] = first.time;
        ++n;
    }
    for (int i = 0; i + 1 < count; ++i)
    {
        CurveSegmentCubic(curve, i, segments[n]);
        segmentEnd[n] = curve.GetKey(i + 1).time;
        ++n;
    }
    const Keyframe& last = curve.GetKey(count - 1);
    if (last.time != 1.0f)
    {
        segments[n][3] = last.value;
        ++n;
    }
    segmentCount = n;
    segmentEnd[n - 1] = 1.01f;
    for (int i = 0; i < n; ++i)
        for (float& k : segments[i])
            k *= scale;
    return true;
}

void EightSegmentPolynomial::Integrate()
{
    // Running totals let an evaluation begin at its own segment. They are summed before the
    // conversion below because SegmentIntegral reads raw cubics.
    firstIntegralAtStart[0] = 0.0f;
    for (int i = 1; i < segmentCount; ++i)
    {
        const float length = segmentEnd[i - 1] - SegmentStart(i - 1);
        firstIntegralAtStart[i] = firstIntegralAtStart[i - 1] + SegmentIntegral(segments[i - 1], length);
    }
    for (int i = 0; i < segmentCount; ++i)
        IntegrateCoefficients(segments[i]);
}

void EightSegmentPolynomial::DoubleIntegrate()
{
    firstIntegralAtStart[0] = 0.0f;
    for (int i = 1; i < segmentCount; ++i)
    {
        const float length = segmentEnd[i - 1] - SegmentStart(i - 1);
        firstIntegralAtStart[i] = firstIntegralAtStart[i - 1] + SegmentIntegral(segments[i - 1], length);
    }
    for (int i = 0; i < segmentCount; ++i)
        DoubleIntegrateCoefficients(segments[i]);
    // Comes last, as it needs the converted coefficients and the finished first integrals. A
    // constant 2 ending at 0.5 is stored as 1, so the next segment starts from 0.25 * 1 = 0.25.
    secondIntegralAtStart[0] = 0.0f;
    for (int i = 0; i + 1 < segmentCount; ++i)
    {
        const float length = std::max(segmentEnd[i] - SegmentStart(i), 0.0f);
        const float* k = segments[i];
        secondIntegralAtStart[i + 1] = secondIntegralAtStart[i] + length * firstIntegralAtStart[i] +
                                       length * length * (k[3] + length * (k[2] + length * (k[1] + k[0] * length)));
    }
}

float EightSegmentPolynomial::EvaluateIntegral(float t) const
{
    for (int i = 0; i < segmentCount; ++i)
    {
        if (segmentEnd[i] >= t)
        {
            const float x = t - SegmentStart(i);
            const float* k = segments[i];
            return firstIntegralAtStart[i] + x * (k[3] + x * (k[2] + x * (k[1] + k[0] * x)));
        }
    }
    return 1.0f;
}

float EightSegmentPolynomial::EvaluateDoubleIntegral(float t) const
{
    for (int i = 0; i < segmentCount; ++i)
    {
        if (segmentEnd[i] >= t)
        {
            const float x = t - SegmentStart(i);
            const float* k = segments[i];
            return secondIntegralAtStart[i] + x * firstIntegralAtStart[i] +
                   x * x * (k[3] + x * (k[2] + x * (k[1] + k[0] * x)));
        }
    }
    return 1.0f;
}

void EightSegmentPolynomial::IntegralRange(float& outLow, float& outHigh) const
{
    outLow = outHigh = 0.0f;
    auto integralAt = [this](float t) { return EvaluateIntegral(t); };
    // The last segment is bounded up to its end at 1.01, so the range reaches slightly past t = 1.
    for (int i = 0; i < segmentCount; ++i)
        WidenByIntegralSegment(segments[i], SegmentStart(i), segmentEnd[i], integralAt, outLow, outHigh);
}

void EightSegmentPolynomial::DoubleIntegralRange(float& outLow, float& outHigh) const
{
    outLow = outHigh = 0.0f;
    WidenByDoubleIntegralSamples([this](float t) { return EvaluateDoubleIntegral(t); }, outLow, outHigh);
}
