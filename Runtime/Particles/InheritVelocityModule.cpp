/*
 * Hands a fraction of the emitter's velocity to its particles, either once at spawn or anew in
 * every step. ApplyAtBirth has to run after the start record and the start speed are in place,
 * because it adds to velocity or fills emitterVelocity, which the record zeroes. Update adds to
 * animatedVelocity, which InitialModule::Update clears at the start of a step, so it has to run
 * after that. NeedsEmitterVelocity tells both methods which of the two birth paths applies.
 */
#include "Runtime/Particles/InheritVelocityModule.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Particles/ParticleBuffer.h"
#include "Runtime/Particles/ParticleModuleMath.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Serialize/TransferFunctions.h"

InheritVelocityModule::InheritVelocityModule() : ParticleSystemModule(false), m_Mode(kInheritAtBirth)
{
    m_Curve.scalar = 0.0f;
    m_Curve.BuildPolynomials();
}

void InheritVelocityModule::ResetSettings()
{
    const InheritVelocityModule defaults;
    m_Mode = defaults.m_Mode;
    m_Curve = defaults.m_Curve;
}

bool InheritVelocityModule::NeedsEmitterVelocity() const
{
    // Constant fractions are left out because ApplyAtBirth folds them into velocity, so nothing
    // has to be remembered per particle.
    return m_Mode == kInheritAtBirth &&
           (m_Curve.minMaxState == kMMCCurve || m_Curve.minMaxState == kMMCTwoCurves);
}

void InheritVelocityModule::CheckConsistency()
{
    const float scalar = m_Curve.scalar;
    // NaN is tested first because clamp's comparisons are false for it and would hand it back.
    m_Curve.scalar = std::isnan(scalar) ? 0.0f : std::clamp(scalar, -100000.0f, 100000.0f);
    m_Curve.BuildPolynomials();
}

namespace
{
inline float InheritDraw(uint32_t seed)
{
    // Seeding from the particle alone gives the same draw in every step, so a random fraction
    // stays fixed for life without being stored.
    ParticleRandom random = MakeParticlePropertyRandom(seed, kInheritVelocityModuleSeedConstant);
    return random.NextFloat();
}
}  // namespace

void InheritVelocityModule::ApplyAtBirth(ParticleBuffer& b, size_t first, size_t end, const Vector3f& emitterVelocity,
                                         float normalizedEmitTime)
{
    if (m_Mode != kInheritAtBirth || first >= end)
        return;
    if (NeedsEmitterVelocity())
    {
        if (!b.usesEmitterVelocity)
            return;
        for (size_t i = first; i < end; ++i)
        {
            b.emitterVelocity[0][i] = emitterVelocity.x;
            b.emitterVelocity[1][i] = emitterVelocity.y;
            b.emitterVelocity[2][i] = emitterVelocity.z;
        }
        return;
    }
    const bool random = ModuleCurveUsesRandom(m_Curve);
    for (size_t i = first; i < end; ++i)
    {
        // The curve is read once, at the emitter's time and not at the particle's age. A fraction
        // of 0.5 with an emitter velocity of (4, 0, 0) adds (2, 0, 0).
        const float f = EvaluateModuleCurve(m_Curve, normalizedEmitTime, random ? InheritDraw(b.randomSeed[i]) : 0.0f);
        b.velocity[0][i] += emitterVelocity.x * f;
        b.velocity[1][i] += emitterVelocity.y * f;
        b.velocity[2][i] += emitterVelocity.z * f;
    }
}

void InheritVelocityModule::Update(ParticleBuffer& b, size_t first, size_t end, const Vector3f& emitterVelocity)
{
    if (first >= end)
        return;
    const bool random = ModuleCurveUsesRandom(m_Curve);
    if (m_Mode == kInheritAtBirth)
    {
        // Only curve fractions act over the life, and only from recorded
        // birth velocities.
        if (!NeedsEmitterVelocity() || !b.usesEmitterVelocity)
            return;
        for (size_t i = first; i < end; ++i)
        {
            // Age is kept in percent while the curve runs from 0 to 1, so 25 becomes 0.25.
            const float t = b.agePercent[i] * 0.01f;
            const float f = EvaluateModuleCurve(m_Curve, t, random ? InheritDraw(b.randomSeed[i]) : 0.0f);
            for (int axis = 0; axis < 3; ++axis)
                b.animatedVelocity[axis][i] += b.emitterVelocity[axis][i] * f;
        }
        return;
    }
    // CheckConsistency does not limit the mode, so an unknown stored value gets this far and has
    // no effect.
    if (m_Mode != kInheritContinuously)
        return;
    if (m_Curve.minMaxState == kMMCScalar)
    {
        // One vector for every particle.
        const Vector3f v = emitterVelocity * m_Curve.scalar;
        for (size_t i = first; i < end; ++i)
        {
            b.animatedVelocity[0][i] += v.x;
            b.animatedVelocity[1][i] += v.y;
            b.animatedVelocity[2][i] += v.z;
        }
        return;
    }
    for (size_t i = first; i < end; ++i)
    {
        const float t = b.agePercent[i] * 0.01f;
        const float f = EvaluateModuleCurve(m_Curve, t, random ? InheritDraw(b.randomSeed[i]) : 0.0f);
        b.animatedVelocity[0][i] += emitterVelocity.x * f;
        b.animatedVelocity[1][i] += emitterVelocity.y * f;
        b.animatedVelocity[2][i] += emitterVelocity.z * f;
    }
}

template<class TransferFunction>
void InheritVelocityModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_Curve, "m_Curve");
}

QUARN_INSTANTIATE_TEMPLATE_TRANSFER(InheritVelocityModule)
