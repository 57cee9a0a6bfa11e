#pragma once

// Helpers shared by the per-particle modules: the space a module's vectors
// are given in against the space the system simulates in, the mapping of a
// speed range onto curve time, and one curve evaluation with the fast forms
// every module loop uses (so that a module's specialised loops and its
// general loop give the same values bit for bit). Plain functions, any
// thread.

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Particles/MinMaxCurve.h"

// Whether vectors given in value space (world when valuesInWorld) must be
// turned into the simulation space (world when simulateInWorld): true exactly
// when the two differ. outMatrix is then localToWorld for a world-space
// simulation and worldToLocal for a local-space one, else identity. Apply
// only its 3x3 part (directions).
bool GetModuleSpaceTransform(bool simulateInWorld, bool valuesInWorld, const Matrix4x4f& localToWorld,
                             const Matrix4x4f& worldToLocal, Matrix4x4f& outMatrix);
// The same test; outInto takes simulation-space vectors into value space and
// outBack returns them (both identity when not needed).
bool GetModuleSpaceTransformPair(bool simulateInWorld, bool valuesInWorld, const Matrix4x4f& localToWorld,
                                 const Matrix4x4f& worldToLocal, Matrix4x4f& outInto, Matrix4x4f& outBack);

// scale = 1 / (hi - lo), offset = -(lo * scale): a speed s maps to
// s * scale + offset.
void SpeedRangeToScaleOffset(float lo, float hi, float& outScale, float& outOffset);
// The same for a module's update: a range whose upper end is not above its
// lower end (written by a property binding) or whose mapping is not finite
// gives scale 0 and offset 0, so every speed reads at normalized speed 0.
void SpeedRangeToSafeScaleOffset(float lo, float hi, float& outScale, float& outOffset);
// speed * scale + offset clamped to [0, 1]; a NaN gives 0.
inline float NormalizedSpeed(float speed, float scale, float offset)
{
    const float t = speed * scale + offset;
    return t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
}

inline bool IsRandomCurveMode(int mode)
{
    return mode == kMMCTwoCurves || mode == kMMCTwoConstants;
}

// The value of a module curve at normalized time t with random value r:
// constant mode the scalar; valid polynomials in a random mode
// (1 - r) * min(t) + r * max(t); valid polynomials otherwise max(t) alone;
// else MinMaxCurve::Evaluate. Writes the curves' evaluation caches.
inline float EvaluateModuleCurve(MinMaxCurve& curve, float t, float r)
{
    if (curve.minMaxState == kMMCScalar)
        return curve.scalar;
    if (curve.polynomialValid)
    {
        if (IsRandomCurveMode(curve.minMaxState))
            return (1.0f - r) * curve.minPolynomial.Evaluate(t) + r * curve.maxPolynomial.Evaluate(t);
        return curve.maxPolynomial.Evaluate(t);
    }
    return curve.Evaluate(t, r);
}

// Whether the value of a curve depends on its random value.
inline bool ModuleCurveUsesRandom(const MinMaxCurve& curve)
{
    return curve.minMaxState == kMMCTwoCurves || curve.minMaxState == kMMCTwoConstants;
}

// The integral of a module curve from 0 to t over normalized age, blended
// with r like the curve itself. Built once per call of a procedural pass.
class ModuleCurveIntegral
{
public:
    // Two-segment forms when the curve's polynomials are valid, else the
    // eight-segment forms (the caller checked FitsEightSegments).
    explicit ModuleCurveIntegral(const MinMaxCurve& curve);
    float Evaluate(float t, float r) const;

private:
    TwoSegmentPolynomial m_Max2, m_Min2;
    EightSegmentPolynomial m_Max8, m_Min8;
    float m_Scalar;
    int m_Mode;
    bool m_TwoSegment;
};

#include "Runtime/Core/Math/Vector2.h"

// The stored form of a speed range: "Vector2f" with "x" and "y"; the modules
// give its node the meta flag kParticleSpeedRangeMetaFlags.
struct ParticleSpeedRangeField
{
    static const char* GetTypeString() { return "Vector2f"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value->x, "x");
        transfer.Transfer(value->y, "y");
    }
    Vector2f* value;
};
constexpr uint32_t kParticleSpeedRangeMetaFlags = 0x200000;
