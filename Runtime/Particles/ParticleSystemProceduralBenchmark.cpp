#include <benchmark/benchmark.h>

#include "Runtime/Particles/EmissionModule.h"
#include "Runtime/Particles/InitialModule.h"
#include "Runtime/Particles/Testing/ParticleWorld.h"
#include "Runtime/Particles/VelocityModule.h"

namespace
{
// A looping 5 s system of about 1,000 live particles (200 a second living
// 5 s) with gravity and a velocity curve, prewarmed by each Play: in local
// simulation the span is rebuilt from its emission batches, in world
// simulation (otherwise the same) it is stepped.
void PrewarmLoop(benchmark::State& state, bool procedural)
{
    particlestest::ParticleWorld world(0);
    ParticleSystem* system = world.AddModuleSystem(*world.MakeNode("prewarm"), [procedural](ParticleSystem& s) {
        ParticleSystemMainSettings& main = s.GetMainSettings();
        main.playOnAwake = false;
        main.prewarm = true;
        main.lengthInSec = 5.0f;
        main.moveWithTransform = procedural;
        InitialModule& initial = s.GetInitialModule();
        initial.startLifetime.scalar = 5.0f;
        initial.startLifetime.BuildPolynomials();
        initial.gravityModifier = 0.25f;
        initial.maxNumParticles = 2000;
        s.GetEmissionModule().rate.scalar = 200.0f;
        s.GetEmissionModule().rate.BuildPolynomials();
        VelocityModule& velocity = static_cast<VelocityModule&>(s.GetModule(kParticleVelocityModule));
        velocity.enabled = true;
        velocity.x.scalar = 1.0f;
        velocity.x.BuildPolynomials();
    });
    if (system->CanRunProcedurally() != procedural)
    {
        state.SkipWithError("the system's mode is not the one measured");
        return;
    }
    for (auto _ : state)
    {
        // Stopped and cleared, the next play restarts and prewarms.
        system->Stop();
        system->ClearParticles(ParticleSystem::kClearNone);
        system->Play(true);
        benchmark::DoNotOptimize(system->GetParticleCount());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(system->GetParticleCount()));
}

void BM_ParticlePrewarm_Procedural5s1000(benchmark::State& state)
{
    PrewarmLoop(state, true);
}
BENCHMARK(BM_ParticlePrewarm_Procedural5s1000);

void BM_ParticlePrewarm_Stepped5s1000(benchmark::State& state)
{
    PrewarmLoop(state, false);
}
BENCHMARK(BM_ParticlePrewarm_Stepped5s1000);
}  // namespace
