// A stand-in for the birth modules of a particle system, for tests,
// benchmarks and fuzzing only: a constant rate per second with its carry and
// spacing, constant start lifetime, speed and size, particles born at the
// emitter with a small random offset, moving along one direction, and an
// optional gravity and sub-emitter list. Never used by the player.
// Its generator is stepped by the update job of the system it feeds: systems
// that update in the same frame each need an emitter of their own.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Particles/ParticleBirthModules.h"
#include "Runtime/Particles/ParticleBuffer.h"
#include "Runtime/Particles/ParticleRandom.h"

namespace particlestest
{
class TestParticleEmitter : public ParticleBirthModules
{
public:
    float rate = 10.0f;
    float startLifetime = 5.0f;
    float startSpeed = 5.0f;
    float startSize = 1.0f;
    uint32_t maxParticles = 1000;
    Vector3f direction = Vector3f(0.0f, 1.0f, 0.0f);
    Vector3f gravity = Vector3f(0.0f, 0.0f, 0.0f);
    float positionJitter = 0.1f;
    int32_t emissionType = kParticleEmitOverTime;
    ParticleSystem* subEmitters[kParticleSubEmitterKindCount][2] = {};
    ParticleRandom random = ParticleRandom(1u);
    // When set, receives the step length h of every emission call.
    std::vector<float>* emissionCalls = nullptr;

    int32_t GetEmissionType() const override { return emissionType; }

    ParticleEmissionCount ComputeEmission(EmissionState& state, const Vector3f&, float, float, float h,
                                          float) override
    {
        ParticleEmissionCount count;
        if (emissionCalls != nullptr)
            emissionCalls->push_back(h);
        const float perStep = rate * h;
        if (!(perStep > 0.0f))
            return count;
        const float total = state.carry + perStep;
        const float whole = std::floor(total);
        count.total = count.rateCount = static_cast<uint32_t>(std::min(whole, 1.0e6f));
        state.carry = total - whole;
        state.spacing = 1.0f / perStep;
        return count;
    }

    ParticleEmissionRanges GetEmissionRanges() const override
    {
        ParticleEmissionRanges ranges;
        ranges.rateMax = rate;
        ranges.startLifetimeMax = startLifetime;
        return ranges;
    }

    uint32_t GetMaxParticles() const override { return maxParticles; }
    float GetStartSizeMax() const override { return startSize; }
    float GetStartLifetimeScalar() const override { return startLifetime; }
    bool Uses3DStartSize() const override { return false; }
    bool Uses3DStartRotation() const override { return false; }

    void WriteStartRecords(ParticleBuffer& b, size_t from, size_t to, const Matrix4x4f& matrix, float) override
    {
        const Vector3f worldDirection = matrix.MultiplyVector3(direction);
        const float length = Magnitude(worldDirection);
        const Vector3f unit = length > 0.0f ? worldDirection / length : Vector3f(0.0f, 0.0f, 0.0f);
        for (size_t i = from; i < to; ++i)
        {
            const Vector3f offset((random.NextFloat() - 0.5f) * positionJitter,
                                  (random.NextFloat() - 0.5f) * positionJitter, 0.0f);
            const Vector3f position = matrix.MultiplyPoint3(offset);
            for (int axis = 0; axis < 3; ++axis)
            {
                b.position[axis][i] = (&position.x)[axis];
                b.velocity[axis][i] = (&unit.x)[axis];
                b.animatedVelocity[axis][i] = 0.0f;
                if (b.usesEmitterVelocity)
                    b.emitterVelocity[axis][i] = 0.0f;
                if (b.usesAxisOfRotation)
                    b.axisOfRotation[axis][i] = axis == 1 ? 1.0f : 0.0f;
            }
            for (int axis = b.uses3DRotation ? 0 : 2; axis < 3; ++axis)
            {
                b.rotation[axis][i] = 0.0f;
                if (b.usesAngularVelocity)
                    b.angularVelocity[axis][i] = 0.0f;
            }
            for (int axis = 0; axis < (b.uses3DSize ? 3 : 1); ++axis)
                b.size[axis][i] = startSize;
            b.color[i] = ColorRGBA32(255, 255, 255, 255);
            b.randomSeed[i] = random.Next();
            b.agePercent[i] = 0.0f;
            b.invStartLifetime[i] = startLifetime <= 0.00001f ? 100000.0f : 1.0f / startLifetime;
            for (int k = 0; k < b.subEmitterAccumulatorCount; ++k)
                b.subEmitterAccumulators[k][i] = 0.0f;
        }
    }

    float EvaluateStartSpeed(float, float) override { return startSpeed; }
    Vector3f GetGravity() const override { return gravity; }
    void ResetSeeds(uint32_t seed) override { random.Seed(seed); }

    int GetSubEmitters(int32_t kind, ParticleSystem* out[2]) const override
    {
        if (kind < 0 || kind >= kParticleSubEmitterKindCount)
            return 0;
        int count = 0;
        for (ParticleSystem* system : subEmitters[kind])
            if (system != nullptr)
                out[count++] = system;
        return count;
    }
};
}  // namespace particlestest
