#pragma once

// ParticleBirthModules: what a particle system asks of the modules that give
// particles their birth: how many particles the emission module releases
// over an interval, the start records the initial and shape modules write
// (lifetime, size, colour, seed, position and emission direction), the start
// speed, the particle limit, the ranges the system's estimates read, the
// gravity of a step and the sub-emitter systems the sub-emitter module names.
//
// A system without one emits nothing and never spawns: its update still
// steps its time, ages, moves and kills the particles it holds. The holder
// installs the object with ParticleSystem::SetBirthModules and keeps it
// alive while the system uses it; the system's update job calls it from a
// worker thread (one job per system, never two at once).

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"

class ParticleBuffer;
class ParticleSystem;

// Spacing and carry of a system's emission: the fraction of an interval
// between two rate particles, and the fractional particle carried over to
// the next interval.
struct EmissionState
{
    float spacing = 0.0f;
    float carry = 0.0f;
};

// What one emission call releases: the total, of which the first rateCount
// come from the rate (the rest are burst particles).
struct ParticleEmissionCount
{
    uint32_t total = 0;
    uint32_t rateCount = 0;
};

// The ranges the system's buffer estimate reads.
struct ParticleEmissionRanges
{
    enum { kMaxBursts = 4 };
    float rateMax = 0.0f;
    float startLifetimeMax = 0.0f;
    int32_t burstCount = 0;
    float burstTime[kMaxBursts] = {};
    uint32_t burstCountMax[kMaxBursts] = {};
};

enum ParticleEmissionType : int32_t
{
    kParticleEmitOverTime = 0,
    kParticleEmitOverDistance = 1,
};

enum ParticleSubEmitterKind : int32_t
{
    kParticleSubEmitterBirth = 0,
    kParticleSubEmitterCollision = 1,
    kParticleSubEmitterDeath = 2,
    kParticleSubEmitterKindCount = 3,
};

class ParticleBirthModules
{
public:
    virtual ~ParticleBirthModules() {}

    // Emission module.
    virtual int32_t GetEmissionType() const = 0;
    // Particles released over [t0, t1] of the cycle for a step of length h.
    virtual ParticleEmissionCount ComputeEmission(EmissionState& state, const Vector3f& emitterVelocity, float t0,
                                                  float t1, float h, float lengthInSec) = 0;
    virtual ParticleEmissionRanges GetEmissionRanges() const = 0;
    // The particles of one collision or death burst this system emits as a
    // sub-emitter (a draw from the emission generator); 0 without bursts.
    virtual uint32_t DrawSubEmitterBurstCount() { return 0; }

    // Initial and shape modules.
    virtual uint32_t GetMaxParticles() const = 0;
    // Largest start size (over the three axes when the start size is 3D).
    virtual float GetStartSizeMax() const = 0;
    virtual float GetStartLifetimeScalar() const = 0;
    virtual bool Uses3DStartSize() const = 0;
    virtual bool Uses3DStartRotation() const = 0;
    // Writes the start records of particles [from, to): lifetime (and its
    // inverse), size, rotation, colour, seed, age 0, the position through
    // matrix and the velocity as the unit emission direction.
    virtual void WriteStartRecords(ParticleBuffer& buffer, size_t from, size_t to, const Matrix4x4f& matrix,
                                   float normalizedTime) = 0;
    // The start speed for a particle's random draw (its seed plus the start
    // speed constant, first float draw).
    virtual float EvaluateStartSpeed(float randomDraw, float normalizedTime) = 0;
    // Gravity in the simulation space, per second.
    virtual Vector3f GetGravity() const = 0;
    // Reseeds the modules' own generators from the system's seed.
    virtual void ResetSeeds(uint32_t randomSeed) = 0;

    // Sub-emitter module: up to two systems of a kind, into out[0..1].
    virtual int GetSubEmitters(int32_t kind, ParticleSystem* out[2]) const = 0;
};
