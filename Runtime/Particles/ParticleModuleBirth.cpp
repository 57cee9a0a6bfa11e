/*
 * Answers a particle system's questions about birth by forwarding them to its initial, shape,
 * emission and sub-emitter modules. The object keeps only a reference to the system and looks the
 * modules up on each call, so a changed setting counts from the next call on, and the system must
 * outlive it. The limits it reports are cleaned of negative values before they become unsigned.
 */
#include "Runtime/Particles/ParticleModuleBirth.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Particles/EmissionModule.h"
#include "Runtime/Particles/InitialModule.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ShapeModule.h"
#include "Runtime/Particles/SubModule.h"

// The cast is unchecked: the module at this index must be the InitialModule.
InitialModule& ParticleModuleBirth::Initial() const
{
    return static_cast<InitialModule&>(m_System.GetModule(kParticleInitialModule));
}

ShapeModule& ParticleModuleBirth::Shape() const
{
    return m_System.GetModules().shape;
}

EmissionModule& ParticleModuleBirth::Emission() const
{
    return m_System.GetModules().emission;
}

int32_t ParticleModuleBirth::GetEmissionType() const
{
    return Emission().IsPerDistance() ? kParticleEmitOverDistance : kParticleEmitOverTime;
}

ParticleEmissionCount ParticleModuleBirth::ComputeEmission(EmissionState& state, const Vector3f& emitterVelocity,
                                                           float t0, float t1, float h, float lengthInSec)
{
    return Emission().ComputeEmission(state, emitterVelocity, t0, t1, h, lengthInSec);
}

// Gathers upper bounds, not the values of one moment: the highest rate, the longest start lifetime
// and the largest count of each burst.
ParticleEmissionRanges ParticleModuleBirth::GetEmissionRanges() const
{
    const EmissionModule& emission = Emission();
    ParticleEmissionRanges ranges;
    float lo = 0.0f, hi = 0.0f;
    emission.rate.GetRange(lo, hi);
    const float rateMax = std::max(lo, hi);
    // An infinite or NaN rate counts as 0, and so does a negative one.
    ranges.rateMax = std::isfinite(rateMax) ? std::max(rateMax, 0.0f) : 0.0f;
    ranges.startLifetimeMax = Initial().GetStartLifetimeMax();
    ranges.burstCount = emission.GetBurstCount();
    for (int i = 0; i < ranges.burstCount; ++i)
    {
        ranges.burstTime[i] = emission.time[i];
        // The larger of the two counts wins whichever field holds it: 5 and 3 give 5. The clamp
        // comes before the cast, since -1 would turn into 4294967295.
        ranges.burstCountMax[i] = static_cast<uint32_t>(std::max(std::max(emission.cnt[i], emission.cntmax[i]), 0));
    }
    return ranges;
}

uint32_t ParticleModuleBirth::GetMaxParticles() const
{
    return static_cast<uint32_t>(std::max(Initial().maxNumParticles, 0));
}

float ParticleModuleBirth::GetStartSizeMax() const
{
    return Initial().GetStartSizeMax();
}

// Reads the scalar alone; the lifetime curve is not evaluated.
float ParticleModuleBirth::GetStartLifetimeScalar() const
{
    return Initial().startLifetime.scalar;
}

bool ParticleModuleBirth::Uses3DStartSize() const
{
    const InitialModule& initial = Initial();
    // The flag counts only while the module is enabled.
    return initial.enabled && initial.size3D;
}

bool ParticleModuleBirth::Uses3DStartRotation() const
{
    const InitialModule& initial = Initial();
    return initial.enabled && initial.rotation3D;
}

void ParticleModuleBirth::WriteStartRecords(ParticleBuffer& buffer, size_t from, size_t to, const Matrix4x4f& matrix,
                                            float normalizedTime)
{
    (void)to;
    // Both modules start at the same first record and get the same matrix; only the initial module
    // needs the normalized time.
    Initial().Start(buffer, matrix, from, normalizedTime);
    ShapeModule& shape = Shape();
    if (shape.enabled)
        shape.Start(buffer, matrix, from, m_System.GetState().shapeScale, true);
}

float ParticleModuleBirth::EvaluateStartSpeed(float randomDraw, float normalizedTime)
{
    return Initial().EvaluateStartSpeed(randomDraw, normalizedTime);
}

Vector3f ParticleModuleBirth::GetGravity() const
{
    return Initial().GetGravity(m_System.GetMainSettings().moveWithTransform, m_System.GetState().worldToLocal);
}

// One seed goes to all three modules, so resetting with the same seed restarts each of them from
// the same point.
void ParticleModuleBirth::ResetSeeds(uint32_t randomSeed)
{
    Initial().ResetSeed(randomSeed);
    Shape().ResetSeed(randomSeed);
    Emission().SeedRandom(randomSeed);
}

uint32_t ParticleModuleBirth::DrawSubEmitterBurstCount()
{
    return Emission().DrawFirstBurstCount();
}

int ParticleModuleBirth::GetSubEmitters(int32_t kind, ParticleSystem* out[2]) const
{
    const SubModule& sub = static_cast<const SubModule&>(m_System.GetModule(kParticleSubModule));
    return sub.GetSubEmitters(kind, out);
}
