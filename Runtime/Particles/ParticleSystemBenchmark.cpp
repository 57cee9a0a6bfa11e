#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "Runtime/Core/Jobs/JobQueue.h"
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
void RunModuleSystems(benchmark::State& state, unsigned workers)
{
    particlestest::ParticleWorld world(workers);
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

// With the queue's workers; the processor time is the whole process's, so the
// workers' share (and what they spend looking for work) counts.
void BM_ParticleSystems_HooksInJobs100x1000(benchmark::State& state)
{
    RunModuleSystems(state, BenchmarkWorkers());
}
BENCHMARK(BM_ParticleSystems_HooksInJobs100x1000)->MeasureProcessCPUTime()->UseRealTime();

// A queue without workers: every update job runs on this thread while it
// waits, the whole frame on one thread.
void BM_ParticleSystems_HooksOnOneThread100x1000(benchmark::State& state)
{
    RunModuleSystems(state, 0);
}
BENCHMARK(BM_ParticleSystems_HooksOnOneThread100x1000);

// The same particles as plain arrays: integrate, age and kill (the last
// particle moved in), then the frame's new particles appended.
struct PlainSystem
{
    std::vector<float> px, py, pz, vx, vy, vz, age, inverseLifetime;
    int born = 0;

    PlainSystem()
    {
        for (std::vector<float>* a : {&px, &py, &pz, &vx, &vz})
            a->assign(kParticles, 0.0f);
        vy.assign(kParticles, 5.0f);
        age.resize(kParticles);
        for (int i = 0; i < kParticles; ++i)
            age[i] = 100.0f * static_cast<float>(i) / kParticles;
        inverseLifetime.assign(kParticles, 1.0f);
    }

    void Step()
    {
        size_t n = age.size();
        for (size_t i = 0; i < n; ++i)
        {
            vy[i] += -9.81f * kFrame;
            px[i] += vx[i] * kFrame;
            py[i] += vy[i] * kFrame;
            pz[i] += vz[i] * kFrame;
            age[i] += kFrame * 100.0f * inverseLifetime[i];
        }
        for (size_t i = 0; i < n;)
        {
            if (age[i] > 100.0f)
            {
                --n;
                for (std::vector<float>* a : {&px, &py, &pz, &vx, &vy, &vz, &age, &inverseLifetime})
                    (*a)[i] = (*a)[n];
            }
            else
            {
                ++i;
            }
        }
        for (std::vector<float>* a : {&px, &py, &pz, &vx, &vy, &vz, &age, &inverseLifetime})
            a->resize(n);
        for (int k = 0; k < born; ++k)
        {
            px.push_back(0.0f);
            py.push_back(0.0f);
            pz.push_back(0.0f);
            vx.push_back(0.0f);
            vy.push_back(5.0f);
            vz.push_back(0.0f);
            age.push_back(0.0f);
            inverseLifetime.push_back(1.0f);
        }
    }
};

// The frame's births, as the emission module counts them at 1,000 a second.
struct BirthCarry
{
    float carry = 0.0f;
    int Next()
    {
        carry += kParticles * kFrame;
        const int born = static_cast<int>(carry);
        carry -= static_cast<float>(born);
        return born;
    }
};

// The plain arrays in one loop on this thread.
void BM_ParticleSystems_PlainLoop100x1000(benchmark::State& state)
{
    std::vector<PlainSystem> systems(kSystems);
    BirthCarry births;
    for (auto _ : state)
    {
        const int born = births.Next();
        for (PlainSystem& p : systems)
        {
            p.born = born;
            p.Step();
        }
        benchmark::DoNotOptimize(systems.data());
    }
    state.SetItemsProcessed(state.iterations() * kSystems * kParticles);
}
BENCHMARK(BM_ParticleSystems_PlainLoop100x1000)->UseRealTime();

// The plain arrays, one job per system each frame on a queue with as many
// workers as the hooks' (the queue the particle world makes, jobs of the same
// kind, waited for the same way): the baseline of the hooks in jobs, whose
// threads then find, take and wait for the same 100 jobs a frame. In
// processor time of the whole process, as the hooks are measured.
void RunPlainStep(void* userData)
{
    static_cast<PlainSystem*>(userData)->Step();
}

void BM_ParticleSystems_PlainLoopInJobs100x1000(benchmark::State& state)
{
    JobQueue queue(BenchmarkWorkers(), 262144, -1, 3, "Particle bench jobs", "Particle worker");
    std::vector<PlainSystem> systems(kSystems);
    std::vector<JobDescription> jobs;
    for (PlainSystem& p : systems)
        jobs.push_back(JobDescription{&RunPlainStep, &p});
    BirthCarry births;
    for (auto _ : state)
    {
        const int born = births.Next();
        for (PlainSystem& p : systems)
            p.born = born;
        JobFence fence;
        queue.ScheduleJobMultiple(fence, jobs.data(), static_cast<int>(jobs.size()), kJobKindQueued);
        queue.WaitForJobGroup(fence, false);
        benchmark::DoNotOptimize(systems.data());
    }
    queue.Stop(JobQueue::kStopImmediately);
    state.SetItemsProcessed(state.iterations() * kSystems * kParticles);
}
BENCHMARK(BM_ParticleSystems_PlainLoopInJobs100x1000)->MeasureProcessCPUTime()->UseRealTime();
}  // namespace
