// Ten seconds of 48 kHz stereo through a native gain effect: run by the
// adapter inside the kit's network on the recording output, against the same
// effect called directly on the same blocks.
#include <benchmark/benchmark.h>

#include <vector>

#include "Kits/Audio/AudioKit.h"
#include "Kits/Audio/AudioKitHooks.h"
#include "Runtime/Audio/AudioEffectWrapper.h"
#include "Runtime/Audio/Testing/TestEffectPlugin.h"

namespace
{
constexpr int kRate = 48000;
constexpr unsigned int kBlock = 1024;
// 480000 frames make 468.75 blocks of 1024, so the direct loop below runs 469 whole blocks.
constexpr unsigned int kFrames = 10 * kRate;

// Writes a sawtooth from 0 to 255/256 that restarts every 256 interleaved samples, counted across
// the channels. It touches neither the unit state nor the input, so it serves as a kit read
// callback and can also be called directly with null for both.
FMOD_RESULT WriteRamp(FMOD_DSP_STATE*, float* in, float* out, unsigned int length, int, int outChannels)
{
    for (unsigned int i = 0; i < length * static_cast<unsigned int>(outChannels); ++i)
        out[i] = static_cast<float>(i & 255) * (1.0f / 256.0f);
    return FMOD_OK;
}

void BM_GainThroughTheAdapter(benchmark::State& state)
{
    FMOD::System* system = nullptr;
    FMOD::System_Create(&system);
    system->setOutput(FMOD_OUTPUTTYPE_RECORDING);
    system->setDSPBufferSize(kBlock, 4);
    system->setSoftwareFormat(kRate, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 2, FMOD_DSP_RESAMPLER_LINEAR);
    system->init(32, FMOD_INIT_NORMAL, nullptr);
    FMOD::ChannelGroup* master = nullptr;
    system->getMasterChannelGroup(&master);
    FMOD_DSP_DESCRIPTION ramp = {};
    ramp.read = &WriteRamp;
    FMOD::DSP* source = nullptr;
    system->createDSP(&ramp, &source);
    master->addDSP(source, nullptr);
    AudioEffectWrapperRef gain(testeffects::GainDefinition());
    FMOD::DSP* dsp = gain.CreateDSP(system, nullptr, nullptr);
    // Added after the ramp, so the ramp's output becomes the gain's input.
    master->addDSP(dsp, nullptr);
    dsp->setParameter(0, 0.5f);
    for (auto _ : state)
    {
        AudioKitRenderFrames(system, kFrames);
        // Drops the frames the recording output has kept, so they do not pile up over the
        // iterations.
        AudioKitClearKeptFrames(system);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    // The units go before the system that made them; the wrapper handle outlives its unit because
    // it is destroyed at scope end.
    dsp->release();
    source->release();
    system->release();
}
BENCHMARK(BM_GainThroughTheAdapter)->Unit(benchmark::kMillisecond);

void BM_GainCalledDirectly(benchmark::State& state)
{
    AudioEffectState effect = {};
    testeffects::GainCreate(&effect);
    // GainCreate has to run first because it fills in effectData; the value equals the one set
    // through the kit above.
    static_cast<testeffects::GainData*>(effect.effectData)->gain = 0.5f;
    std::vector<float> in(kBlock * 2), out(kBlock * 2);
    for (auto _ : state)
    {
        for (unsigned int done = 0; done < kFrames; done += kBlock)
        {
            WriteRamp(nullptr, nullptr, in.data(), kBlock, 2, 2);
            testeffects::GainProcess(&effect, in.data(), out.data(), kBlock, 2, 2);
            // Marks the output as used, so the compiler cannot drop the processing.
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    testeffects::GainRelease(&effect);
}
BENCHMARK(BM_GainCalledDirectly)->Unit(benchmark::kMillisecond);
}  // namespace
