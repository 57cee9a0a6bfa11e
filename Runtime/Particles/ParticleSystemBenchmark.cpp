#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "Runtime/Particles/EmissionModule.h"
#include "Runtime/Particles/InitialModule.h"
#include "Runtime/Particles/ShapeModule.h"
#include "Runtime/Particles/Testing/ParticleWorld.h"

namespace
{
const int kSystems = 100;
const int kParticles = 1000;
const float kFrame = 1.0f / 60.0f;

unsigned BenchmarkWorkers()
{
    return std::max(1u, std::min(4u, std::thread::hardware_concurrency() - 1u));
}

// 100 systems of about 1,000 live particles each (1,000 a second, living a
// second, born at the node at speed 5 under gravity: the shape module off)
// through the two player-loop hooks, their updates as jobs, each system
// emitting through its own initial and emission modules.
void BM_ParticleSystems_HooksInJobs100x1000(benchmark::State& state)
{
    particlestest::ParticleWorld world(BenchmarkWorkers());
    std::vector<ParticleSystem*> systems;
    for (int i = 0; i < kSystems; ++i)
    {
        systems.push_back(world.AddModuleSystem(*world.MakeNode("bench"), [](ParticleSystem& s) {
            s.GetEmissionModule().rate.scalar = static_cast<float>(kParticles);
            InitialModule& initial = s.GetInitialModule();
            initial.startLifetime.scalar = 1.0f;
            initial.startSpeed.scalar = 5.0f;
            initial.maxNumParticles = 2 * kParticles;
            initial.gravityModifier = 1.0f;
            s.GetShapeModule().enabled = false;
        }));
    }
    // Warm up to the steady count.
    for (int frame = 0; frame < 70; ++frame)
        world.Frame(kFrame);
    size_t live = 0;
    for (ParticleSystem* system : systems)
        live += system->GetParticleCount();
    state.counters["particles"] = static_cast<double>(live);
    if (live < static_cast<size_t>(kSystems) * kParticles * 9 / 10)
    {
        state.SkipWithError("the systems did not reach their steady count");
        return;
    }
    for (auto _ : state)
        world.Frame(kFrame);
    state.SetItemsProcessed(state.iterations() * kSystems * kParticles);
}
BENCHMARK(BM_ParticleSystems_HooksInJobs100x1000)->UseRealTime();

// The same particles in one plain loop on this thread: integrate, age and
// kill (the last particle moved in), then the frame's new particles
// appended.
void BM_ParticleSystems_PlainLoop100x1000(benchmark::State& state)
{
    struct Plain
    {
        std::vector<float> px, py, pz, vx, vy, vz, age, inverseLifetime;
    };
    std::vector<Plain> systems(kSystems);
    for (Plain& p : systems)
    {
        for (std::vector<float>* a : {&p.px, &p.py, &p.pz, &p.vx, &p.vz})
            a->assign(kParticles, 0.0f);
        p.vy.assign(kParticles, 5.0f);
        p.age.resize(kParticles);
        for (int i = 0; i < kParticles; ++i)
            p.age[i] = 100.0f * static_cast<float>(i) / kParticles;
        p.inverseLifetime.assign(kParticles, 1.0f);
    }
    const float births = kParticles * kFrame;
    float carry = 0.0f;
    for (auto _ : state)
    {
        carry += births;
        const int born = static_cast<int>(carry);
        carry -= static_cast<float>(born);
        for (Plain& p : systems)
        {
            size_t n = p.age.size();
            for (size_t i = 0; i < n; ++i)
            {
                p.vy[i] += -9.81f * kFrame;
                p.px[i] += p.vx[i] * kFrame;
                p.py[i] += p.vy[i] * kFrame;
                p.pz[i] += p.vz[i] * kFrame;
                p.age[i] += kFrame * 100.0f * p.inverseLifetime[i];
            }
            for (size_t i = 0; i < n;)
            {
                if (p.age[i] > 100.0f)
                {
                    --n;
                    for (std::vector<float>* a : {&p.px, &p.py, &p.pz, &p.vx, &p.vy, &p.vz, &p.age, &p.inverseLifetime})
                        (*a)[i] = (*a)[n];
                }
                else
                {
                    ++i;
                }
            }
            for (std::vector<float>* a : {&p.px, &p.py, &p.pz, &p.vx, &p.vy, &p.vz, &p.age, &p.inverseLifetime})
                a->resize(n);
            for (int k = 0; k < born; ++k)
            {
                p.px.push_back(0.0f);
                p.py.push_back(0.0f);
                p.pz.push_back(0.0f);
                p.vx.push_back(0.0f);
                p.vy.push_back(5.0f);
                p.vz.push_back(0.0f);
                p.age.push_back(0.0f);
                p.inverseLifetime.push_back(1.0f);
            }
        }
        benchmark::DoNotOptimize(systems.data());
    }
    state.SetItemsProcessed(state.iterations() * kSystems * kParticles);
}
BENCHMARK(BM_ParticleSystems_PlainLoop100x1000)->UseRealTime();
}  // namespace
