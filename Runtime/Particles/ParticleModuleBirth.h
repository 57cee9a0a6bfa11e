#pragma once

// ParticleModuleBirth: a particle system's own birth modules: its initial
// module (start records, start speed, gravity, particle limit), its shape
// module (start points and directions) and its emission module (counts).
// Every system installs one at construction; the sub-emitter lists are
// those of its sub-emitter module.

#include "Runtime/Particles/ParticleBirthModules.h"

class EmissionModule;
class InitialModule;
class ShapeModule;

class ParticleModuleBirth final : public ParticleBirthModules
{
public:
    explicit ParticleModuleBirth(ParticleSystem& system) : m_System(system) {}

    int32_t GetEmissionType() const override;
    ParticleEmissionCount ComputeEmission(EmissionState& state, const Vector3f& emitterVelocity, float t0, float t1,
                                          float h, float lengthInSec) override;
    ParticleEmissionRanges GetEmissionRanges() const override;
    uint32_t DrawSubEmitterBurstCount() override;
    uint32_t GetMaxParticles() const override;
    float GetStartSizeMax() const override;
    float GetStartLifetimeScalar() const override;
    bool Uses3DStartSize() const override;
    bool Uses3DStartRotation() const override;
    // The initial module's start, then (while enabled) the shape module's.
    void WriteStartRecords(ParticleBuffer& buffer, size_t from, size_t to, const Matrix4x4f& matrix,
                           float normalizedTime) override;
    float EvaluateStartSpeed(float randomDraw, float normalizedTime) override;
    Vector3f GetGravity() const override;
    void ResetSeeds(uint32_t randomSeed) override;
    int GetSubEmitters(int32_t kind, ParticleSystem* out[2]) const override;

private:
    InitialModule& Initial() const;
    ShapeModule& Shape() const;
    EmissionModule& Emission() const;

    ParticleSystem& m_System;
};
