#include <benchmark/benchmark.h>

#include <memory>

#include "Runtime/Particles/ForceModules.h"
#include "Runtime/Particles/ParticleSystemPropertyBinding.h"
#include "Runtime/Particles/Testing/ParticleModuleFixtures.h"
#include "Runtime/Particles/Testing/ParticleWorld.h"
#include "Runtime/Particles/VelocityModule.h"

namespace
{
const size_t kForceParticles = 100000;

// 100,000 particles pushed by the force module with every axis random
// between two constants (one blend of the per-particle draws per axis).
void BM_ForceModule_RandomConstants100000(benchmark::State& state)
{
    ForceModule module;
    for (MinMaxCurve* curve : {&module.x, &module.y, &module.z})
    {
        curve->minMaxState = kMMCTwoConstants;
        curve->scalar = 1.0f;
        MinMaxCurve::SetConstantCurve(curve->minCurve, curve->minPolynomial, -2.0f);
        MinMaxCurve::SetConstantCurve(curve->maxCurve, curve->maxPolynomial, 3.0f);
        curve->BuildPolynomials();
    }
    ParticleBuffer buffer;
    particlemoduletest::FillParticles(buffer, kForceParticles, 3);
    const ParticleModuleSpace space;
    for (auto _ : state)
    {
        module.Update(buffer, 0, kForceParticles, space, 0.02f);
        benchmark::DoNotOptimize(buffer.velocity[0].data());
    }
    state.SetItemsProcessed(state.iterations() * kForceParticles);
}
BENCHMARK(BM_ForceModule_RandomConstants100000);

// The baseline: the same velocities with one vector times the step added.
void BM_ForceModule_PlainVectorAdd100000(benchmark::State& state)
{
    ParticleBuffer buffer;
    particlemoduletest::FillParticles(buffer, kForceParticles, 3);
    const float push[3] = {0.01f, 0.02f, 0.03f};
    for (auto _ : state)
    {
        for (size_t i = 0; i < kForceParticles; ++i)
        {
            buffer.velocity[0][i] += push[0];
            buffer.velocity[1][i] += push[1];
            buffer.velocity[2][i] += push[2];
        }
        benchmark::DoNotOptimize(buffer.velocity[0].data());
    }
    state.SetItemsProcessed(state.iterations() * kForceParticles);
}
BENCHMARK(BM_ForceModule_PlainVectorAdd100000);

// A write of "ExternalForcesModule.multiplier" through the particle
// systems' animation binding: the hash searched in the sorted table, the
// module binding's write after completing the (idle) particle jobs.
void BM_ParticleBinding_WriteByHash(benchmark::State& state)
{
    particlestest::ParticleWorld world(0);
    ParticleSystem* system = world.AddSystem(*world.MakeNode("bound"), nullptr);
    ParticleSystemPropertyBinding binding;
    AnimationGenericBinding generic{0u, 0u};
    binding.GenerateBinding("ExternalForcesModule.multiplier", generic);
    AnimationBoundCurve bound;
    binding.BindValue(system, generic, bound);
    float value = 0.0f;
    for (auto _ : state)
    {
        value += 0.5f;
        binding.SetFloatValue(bound, value);
    }
    benchmark::DoNotOptimize(
        static_cast<ExternalForcesModule&>(system->GetModule(kParticleExternalForcesModule)).multiplier);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParticleBinding_WriteByHash);

// The baseline: the same member written directly.
void BM_ParticleBinding_DirectMemberWrite(benchmark::State& state)
{
    particlestest::ParticleWorld world(0);
    ParticleSystem* system = world.AddSystem(*world.MakeNode("bound"), nullptr);
    ExternalForcesModule& module = static_cast<ExternalForcesModule&>(system->GetModule(kParticleExternalForcesModule));
    float value = 0.0f;
    for (auto _ : state)
    {
        value += 0.5f;
        module.multiplier = value;
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(module.multiplier);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParticleBinding_DirectMemberWrite);
}  // namespace
