/*
 * Times the birth of 10,000 particles in two ways: through the initial and shape modules, and as a
 * bare loop storing constants. Both size one buffer ahead of the timed loop and overwrite the same
 * slots in each iteration. Items are counted as iterations times 10,000, so the two reported rates
 * are per particle and can be compared directly.
 */
#include <benchmark/benchmark.h>

#include "Runtime/Particles/InitialModule.h"
#include "Runtime/Particles/ParticleBuffer.h"
#include "Runtime/Particles/ShapeModule.h"

namespace
{
const size_t kBirthParticles = 10000;

// 10,000 new particles through the default initial module, the default cone
// and the start speed, as a spawn writes them.
void BM_ParticleBirth_InitialConeSpeed10000(benchmark::State& state)
{
    InitialModule initial;
    ShapeModule shape;
    initial.ResetSeed(17);
    shape.ResetSeed(17);
    ParticleBuffer buffer;
    buffer.Reserve(kBirthParticles);
    buffer.Resize(kBirthParticles);
    const Matrix4x4f matrix = Matrix4x4f().SetIdentity();
    const Vector3f scale(1.0f, 1.0f, 1.0f);
    for (auto _ : state)
    {
        initial.Start(buffer, matrix, 0, 0.25f);
        shape.Start(buffer, matrix, 0, scale, true);
        // Runs last because the shape module leaves a unit direction in the velocity, which the
        // start speed then scales.
        initial.ApplyStartSpeed(buffer, 0, kBirthParticles, 0.25f);
        benchmark::DoNotOptimize(buffer.velocity[2].data());
    }
    state.SetItemsProcessed(state.iterations() * kBirthParticles);
}
BENCHMARK(BM_ParticleBirth_InitialConeSpeed10000);

// The same start records written with constants in one plain loop.
void BM_ParticleBirth_PlainStartRecords10000(benchmark::State& state)
{
    ParticleBuffer buffer;
    buffer.Reserve(kBirthParticles);
    buffer.Resize(kBirthParticles);
    ParticleBuffer& b = buffer;
    // Keeps counting across iterations, so the seed stays a changing value while the other fields
    // are constants.
    uint32_t seed = 17;
    for (auto _ : state)
    {
        for (size_t i = 0; i < kBirthParticles; ++i)
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                b.position[axis][i] = 0.0f;
                b.animatedVelocity[axis][i] = 0.0f;
            }
            b.velocity[0][i] = 0.0f;
            b.velocity[1][i] = 0.0f;
            b.velocity[2][i] = 5.0f;
            b.size[0][i] = 1.0f;
            b.rotation[2][i] = 0.0f;
            b.color[i] = ColorRGBA32(255, 255, 255, 255);
            b.randomSeed[i] = seed++;
            b.agePercent[i] = 0.0f;
            // The inverse of a lifetime of 5 seconds: 1 / 5 = 0.2.
            b.invStartLifetime[i] = 0.2f;
        }
        benchmark::DoNotOptimize(buffer.velocity[2].data());
    }
    state.SetItemsProcessed(state.iterations() * kBirthParticles);
}
BENCHMARK(BM_ParticleBirth_PlainStartRecords10000);
}  // namespace
