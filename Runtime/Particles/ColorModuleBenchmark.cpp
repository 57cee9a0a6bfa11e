/*
 * Times the two ways the colour module can tint a buffer: through a key table built once per call,
 * and through a full gradient evaluation per particle. Both benchmarks use the same seeds and the
 * same gradient, so their items-per-second figures can be compared directly.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Particles/ColorModules.h"
#include "Runtime/Particles/Testing/ParticleModuleFixtures.h"

namespace
{
const size_t kColorParticles = 100000;

// A six-key colour gradient with its alpha keys at the same times.
void SetSixKeyGradient(ColorModule& module)
{
    ParticleRandom random(5);
    module.gradient.minMaxState = kMMGGradient;
    module.gradient.maxGradient = particlemoduletest::SeedGradient(random, 6, 6, false);
    // Colour and alpha keys then share six times instead of standing at up to twelve different
    // ones.
    for (int i = 0; i < 6; ++i)
        module.gradient.maxGradient.atime[i] = module.gradient.maxGradient.ctime[i];
}

// 100,000 particles tinted by the colour module through the gradient's key
// table.
void BM_ColorModule_KeyTable100000(benchmark::State& state)
{
    ColorModule module;
    SetSixKeyGradient(module);
    ParticleBuffer buffer;
    particlemoduletest::FillParticles(buffer, kColorParticles, 3);
    std::vector<uint32_t> colors(kColorParticles, 0xFFFFFFFFu);
    for (auto _ : state)
    {
        // Building the table is part of the measured time. Colours are multiplied in place, so
        // each iteration continues from the previous result.
        module.Apply(buffer, colors.data());
        benchmark::DoNotOptimize(colors.data());
    }
    state.SetItemsProcessed(state.iterations() * kColorParticles);
}
BENCHMARK(BM_ColorModule_KeyTable100000);

// The same particles through MinMaxGradient::Evaluate for each.
void BM_ColorModule_GradientEvaluate100000(benchmark::State& state)
{
    ColorModule module;
    SetSixKeyGradient(module);
    ParticleBuffer buffer;
    particlemoduletest::FillParticles(buffer, kColorParticles, 3);
    std::vector<uint32_t> colors(kColorParticles, 0xFFFFFFFFu);
    for (auto _ : state)
    {
        // Measured time also includes one random draw per particle.
        module.ApplyGeneral(buffer, colors.data());
        benchmark::DoNotOptimize(colors.data());
    }
    state.SetItemsProcessed(state.iterations() * kColorParticles);
}
BENCHMARK(BM_ColorModule_GradientEvaluate100000);
}  // namespace
