#pragma once

// InitialModule: the start values of every new particle (lifetime, speed,
// colour, size on one or three axes, rotation on one or three axes, the
// share of particles that turn the other way), the gravity multiplier and
// the particle limit. It writes the complete start record of each new
// particle before the shape module places and aims it, and starts every
// simulation step (gravity, cleared per-step accumulators). The system runs
// it whatever its enabled flag says.
//
// The module's own generator is stepped by its system's update job only
// (one job per system at a time).

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/MinMaxGradient.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleSystemModule.h"

class ParticleBuffer;

// Particles emitted together while a system simulates procedurally, enough
// to re-create the survivors: emission time, age since, the carry and
// spacing of the rate particles, how many there were and how many of them
// (the first ones) came from the rate.
struct ParticleEmissionBatch
{
    float time = 0.0f;
    float age = 0.0f;
    float carry = 0.0f;
    float spacing = 0.0f;
    uint32_t count = 0;
    uint32_t rateCount = 0;
};

// Stream constants of the per-particle generators.
enum : uint32_t
{
    kParticleRotationSignConstant = 0xFF2BB1A4u,
    kParticleStartSpeedConstant = 0x96AA4DE3u,
};

class InitialModule : public ParticleSystemModule
{
public:
    MinMaxCurve startLifetime;
    MinMaxCurve startSpeed;
    MinMaxGradient startColor;
    MinMaxCurve startSize;
    MinMaxCurve startSizeY;
    MinMaxCurve startSizeZ;
    MinMaxCurve startRotationX;
    MinMaxCurve startRotationY;
    MinMaxCurve startRotation;
    float randomizeRotationDirection;
    float gravityModifier;
    int32_t maxNumParticles;
    bool size3D;
    bool rotation3D;
    // Read only from the first stored layout; never written.
    float inheritVelocity;

    // Lifetime 5, speed 5, white, size 1, rotation 0, no gravity, 1000
    // particles.
    InitialModule();
    static const char* GetTypeString() { return "InitialModule"; }

    void ResetSeed(uint32_t randomSeed) { m_Random.Seed(randomSeed); }
    // Copies the start settings of other (not the generator or the switch).
    void CopySettingsFrom(const InitialModule& other);

    // Start records of particles [first, count) of the buffer, emitted
    // through matrix at normalized time t: position at the matrix's origin,
    // velocity the unit z axis of the matrix. Five draws per particle.
    void Start(ParticleBuffer& buffer, const Matrix4x4f& matrix, size_t first, float t);
    // Appends the survivors of one procedural batch emitted through matrix
    // (its z axis unnormalized) at normalized time t; a particle past its
    // lifetime is skipped but still takes its four draws.
    void StartProcedural(ParticleBuffer& buffer, const Matrix4x4f& matrix, const ParticleEmissionBatch& batch,
                         float t, const Vector3f& emitterVelocity);
    // The start speed for the first float draw of the particle's start-speed
    // stream.
    float EvaluateStartSpeed(float randomDraw, float t) { return startSpeed.Evaluate(t, randomDraw); }
    // Multiplies the velocities of [first, end) by their start speed.
    void ApplyStartSpeed(ParticleBuffer& buffer, size_t first, size_t end, float t);

    // Gravity per second in the simulation space: 0 without a modifier (the
    // physics is not asked), else the physics gravity (or (0, -9.81, 0) with
    // a one-time warning when the physics module is absent) times the
    // modifier, turned by worldToLocal for a local-space simulation.
    Vector3f GetGravity(bool localSpace, const Matrix4x4f& worldToLocal) const;
    // Whether this process has logged the missing-physics warning.
    static bool HasWarnedAboutMissingPhysics();
    // Start of a step for [first, end): velocityDelta (gravity times the
    // step) added when its squared length exceeds 9.999999e-9, animated
    // velocities cleared, angular velocities cleared when asked.
    static void Update(ParticleBuffer& buffer, size_t first, size_t end, bool clearAngularVelocity,
                       const Vector3f& velocityDelta);

    // Lifetime [0.05, 100000], speed and gravity [-100000, 100000], sizes
    // [0, 100000], particle limit at least 0, rotation share [0, 1]; a value
    // that is not a number counts as 0 first.
    void CheckConsistency();
    // Largest start size (over the three axes with size3D) and largest start
    // lifetime, over their ranges.
    float GetStartSizeMax() const;
    float GetStartLifetimeMax() const;

    // Version 2; the enabled flag is forced on before the base fields are
    // read.
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void WriteRecord(ParticleBuffer& buffer, size_t i, float t, uint32_t r1, uint32_t r2, uint32_t r4, uint32_t r5,
                     float lifetime);

    ParticleRandom m_Random;
};

// The float of a raw generator step (the low 23 bits scaled as NextFloat).
inline float ParticleDrawToFloat(uint32_t draw)
{
    return static_cast<float>(draw & 0x7FFFFFu) * ParticleRandom::kFloatDrawScale;
}
