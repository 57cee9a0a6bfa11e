/*
 * Each step turns dampen and dt into one factor and uses it to pull particles that exceed their
 * limit towards that limit. Update handles the whole speed through LimitSpeed and separate axes in
 * its own loop, and both paths end in Limit. Limits are read from the curves at the particle's
 * age, with random values drawn afresh from the particle's seed, so nothing is remembered between
 * steps. SetDampen and CheckConsistency bring settings back into range.
 */
#include "Runtime/Particles/ClampVelocityModule.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Math/PortableMath.h"
#include "Runtime/Particles/ParticleBuffer.h"
#include "Runtime/Particles/ParticleModuleMath.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/VelocityModule.h"
#include "Runtime/Serialize/TransferFunctions.h"

float ClampParticleDampen(float value)
{
    // A NaN fails the first comparison and so ends at 0.
    return value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
}

ClampVelocityModule::ClampVelocityModule()
    : ParticleSystemModule(false), separateAxis(false), inWorldSpace(false), dampen(1.0f)
{
    for (MinMaxCurve* curve : {&x, &y, &z, &magnitude})
    {
        curve->scalar = 1.0f;
        curve->BuildPolynomials();
    }
}

void ClampVelocityModule::ResetSettings()
{
    // The copy goes field by field from a fresh module, so a setting added to the class has to be
    // added here as well.
    const ClampVelocityModule defaults;
    x = defaults.x;
    y = defaults.y;
    z = defaults.z;
    magnitude = defaults.magnitude;
    separateAxis = defaults.separateAxis;
    inWorldSpace = defaults.inWorldSpace;
    dampen = defaults.dampen;
}

void ClampVelocityModule::SetDampen(float value)
{
    dampen = ClampParticleDampen(value);
}

void ClampVelocityModule::CheckConsistency()
{
    SetDampen(dampen);
    for (MinMaxCurve* curve : {&x, &y, &z, &magnitude})
    {
        curve->scalar = std::max(curve->scalar, 0.0f);
        curve->BuildPolynomials();
    }
}

float ClampVelocityModule::DampingFactor(float dampenValue, float dt)
{
    // The function is public, so the value is clamped again: dampen 5 would give the base -4, and
    // a fractional power of a negative base is NaN.
    const float base = 1.0f - ClampParticleDampen(dampenValue);
    // The exponent counts steps of 1/30 s. Dampen 0.5 over 1/60 s gives 1 - 0.5^0.5 = 0.293, and
    // two such steps leave 0.707 * 0.707 = 0.5 of the excess.
    const float exponent = 30.0f * dt;
    return 1.0f - static_cast<float>(PortablePow(static_cast<double>(base), static_cast<double>(exponent)));
}

float ClampVelocityModule::Limit(float v, float limit, float k)
{
    const float size = std::fabs(v);
    // The negated test also returns v unchanged when the limit or v is NaN.
    if (!(limit < size))
        return v;
    const float sign = v < 0.0f ? -1.0f : 1.0f;
    // With v = -6, limit 2 and k 0.5 the result is -(1 + 3) = -4.
    return sign * (k * limit + (1.0f - k) * size);
}

namespace
{
inline float FirstClampDraw(uint32_t seed)
{
    ParticleRandom random = MakeParticlePropertyRandom(seed, kClampVelocityModuleSeedConstant);
    return random.NextFloat();
}

inline void LimitSpeed(ParticleBuffer& b, size_t i, float limit, float k)
{
    const Vector3f animated(b.animatedVelocity[0][i], b.animatedVelocity[1][i], b.animatedVelocity[2][i]);
    const Vector3f total =
        Vector3f(b.velocity[0][i], b.velocity[1][i], b.velocity[2][i]) + animated;
    const float speed = Magnitude(total);
    const float limited = ClampVelocityModule::Limit(speed, limit, k);
    // A speed near zero has no usable direction; the zero vector avoids the division and makes the
    // total velocity zero.
    const Vector3f unit = speed <= 0.00001f ? Vector3f(0.0f, 0.0f, 0.0f) : total / speed;
    // With velocity 3, animated velocity 7, limit 5 and k 1, the total 10 becomes 5 and the stored
    // velocity 5 - 7 = -2.
    const Vector3f result = unit * limited - animated;
    b.velocity[0][i] = result.x;
    b.velocity[1][i] = result.y;
    b.velocity[2][i] = result.z;
}
}  // namespace

void ClampVelocityModule::Update(ParticleBuffer& b, size_t first, size_t end, const ParticleModuleSpace& space,
                                 float dt)
{
    if (first >= end)
        return;
    const float k = DampingFactor(dampen, dt);
    if (!separateAxis)
    {
        // A constant limit needs neither the age nor a random draw, so it is read once for the
        // range.
        if (magnitude.minMaxState == kMMCScalar)
        {
            const float limit = magnitude.scalar;
            for (size_t i = first; i < end; ++i)
                LimitSpeed(b, i, limit, k);
            return;
        }
        const bool random = ModuleCurveUsesRandom(magnitude);
        for (size_t i = first; i < end; ++i)
        {
            const float t = b.agePercent[i] * 0.01f;
            const float r = random ? FirstClampDraw(b.randomSeed[i]) : 0.0f;
            LimitSpeed(b, i, EvaluateModuleCurve(magnitude, t, r), k);
        }
        return;
    }

    Matrix4x4f into, back;
    // The matrices are used only when turn is true.
    const bool turn = GetModuleSpaceTransformPair(space.simulateInWorld, inWorldSpace, space.localToWorld,
                                                  space.worldToLocal, into, back);
    MinMaxCurve* curves[3] = {&x, &y, &z};
    for (size_t i = first; i < end; ++i)
    {
        const float t = b.agePercent[i] * 0.01f;
        ParticleRandom random = MakeParticlePropertyRandom(b.randomSeed[i], kClampVelocityModuleSeedConstant);
        const Vector3f animated(b.animatedVelocity[0][i], b.animatedVelocity[1][i], b.animatedVelocity[2][i]);
        Vector3f total = Vector3f(b.velocity[0][i], b.velocity[1][i], b.velocity[2][i]) + animated;
        if (turn)
            total = into.MultiplyVector3(total);
        Vector3f limited;
        for (int axis = 0; axis < 3; ++axis)
        {
            // One value is drawn per axis even if its curve needs none, so an axis keeps its draw
            // number whatever the other curves are.
            const float r = random.NextFloat();
            limited[axis] = Limit(total[axis], EvaluateModuleCurve(*curves[axis], t, r), k);
        }
        if (turn)
            limited = back.MultiplyVector3(limited);
        const Vector3f result = limited - animated;
        b.velocity[0][i] = result.x;
        b.velocity[1][i] = result.y;
        b.velocity[2][i] = result.z;
    }
}

template<class TransferFunction>
void ClampVelocityModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(magnitude, "magnitude");
    transfer.Transfer(separateAxis, "separateAxis");
    transfer.Transfer(inWorldSpace, "inWorldSpace");
    transfer.Align();
    transfer.Transfer(dampen, "dampen");
    if (transfer.IsReading())
        SetDampen(dampen);
}

QUARN_INSTANTIATE_TEMPLATE_TRANSFER(ClampVelocityModule)
