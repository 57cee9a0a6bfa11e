// Ten seconds at 48 kHz through four nested groups holding eight units, each
// adding a buffer of its own to what reaches it, against a plain loop doing
// the same mixing: block by block in a block-sized buffer (in cache, as the
// kit's network mixes), each unit reading the block and writing its sum into
// the other buffer, the finished block then stored after the ones before it,
// as the recording output keeps every mixed frame.

#include <benchmark/benchmark.h>

#include <cstring>
#include <utility>
#include <vector>

#include "Kits/Audio/AudioKit.h"
#include "Kits/Audio/AudioKitHooks.h"

namespace
{
// Sets up two benchmarks that do the same arithmetic, so that their times can be compared. Both
// build one source buffer per unit with MakeSource and add all eight to silence, block by block.
// The first does it inside the mixer, where AddOwnBuffer is the read callback of each unit; the
// second does it in a bare loop over two swapped buffers. Both count frames as items, which keeps
// their rates comparable.
const unsigned int kBenchRate = 48000;
const unsigned int kBenchBlock = 1024;
const unsigned int kBenchFrames = kBenchRate * 10;
const int kBenchChannels = 2;
const int kBenchUnits = 8;

std::vector<float> MakeSource(int index)
{
    // Holds exactly one block of interleaved samples, the most AddOwnBuffer may read in a call.
    std::vector<float> source(kBenchBlock * kBenchChannels);
    // The step index + 3 gives each unit its own pattern, with values from -0.5 to just under 0.5.
    // For index 0, sample 33 is 99 % 97 = 2, so 2/97 - 0.5, about -0.48.
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<float>((i * (index + 3)) % 97) * (1.0f / 97.0f) - 0.5f;
    return source;
}

FMOD_RESULT AddOwnBuffer(FMOD_DSP_STATE* state, float* in, float* out, unsigned int length, int inChannels,
                         int outChannels)
{
    void* user = nullptr;
    reinterpret_cast<FMOD::DSP*>(state->instance)->getUserData(&user);
    const float* own = static_cast<const float*>(user);
    // Must not exceed kBenchBlock * kBenchChannels = 2048, the length of own; a longer block or
    // more channels would read past its end.
    const unsigned int count = length * static_cast<unsigned int>(outChannels);
    for (unsigned int i = 0; i < count; ++i)
        out[i] = in[i] + own[i];
    return FMOD_OK;
}

void BM_AudioKit_Mix10sThroughNestedGroups(benchmark::State& state)
{
    // The units keep bare pointers into these buffers, so they must outlive the system released at
    // the end.
    std::vector<std::vector<float>> sources;
    for (int u = 0; u < kBenchUnits; ++u)
        sources.push_back(MakeSource(u));
    FMOD::System* system = nullptr;
    FMOD::System_Create(&system);
    system->setOutput(FMOD_OUTPUTTYPE_RECORDING);
    // The mixer never passes a unit more frames than this block length, which is what keeps
    // AddOwnBuffer inside its source.
    system->setDSPBufferSize(kBenchBlock, 4);
    system->setSoftwareFormat(kBenchRate, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 6, FMOD_DSP_RESAMPLER_LINEAR);
    system->init(32, FMOD_INIT_NORMAL, nullptr);
    FMOD::ChannelGroup* parent = nullptr;
    system->getMasterChannelGroup(&parent);
    FMOD::ChannelGroup* groups[4] = {};
    for (int g = 0; g < 4; ++g)
    {
        system->createChannelGroup("nested", &groups[g]);
        // Each group goes under the one before it, so groups[3] is the deepest and its sum passes
        // through the other three.
        parent->addGroup(groups[g]);
        parent = groups[g];
    }
    for (int u = 0; u < kBenchUnits; ++u)
    {
        FMOD_DSP_DESCRIPTION description = {};
        description.read = &AddOwnBuffer;
        description.userdata = sources[u].data();
        FMOD::DSP* dsp = nullptr;
        system->createDSP(&description, &dsp);
        // Two units per group: 0 and 1 go to groups[0], 6 and 7 to groups[3].
        groups[u / 2]->addDSP(dsp, nullptr);
    }
    for (auto _ : state)
    {
        AudioKitRenderFrames(system, kBenchFrames);
        const float* kept = nullptr;
        unsigned int frames = 0;
        AudioKitGetKeptFrames(system, &kept, &frames, nullptr);
        benchmark::DoNotOptimize(kept[frames - 1]);
        // Drops the kept frames so that they don't pile up from one iteration to the next.
        AudioKitClearKeptFrames(system);
    }
    state.SetItemsProcessed(state.iterations() * kBenchFrames);
    system->release();
}
BENCHMARK(BM_AudioKit_Mix10sThroughNestedGroups)->Unit(benchmark::kMillisecond);

void BM_AudioKit_PlainLoopMixingTheSameBuffersInCache(benchmark::State& state)
{
    std::vector<std::vector<float>> sources;
    for (int u = 0; u < kBenchUnits; ++u)
        sources.push_back(MakeSource(u));
    // Allocated before the timed loop, so only the mixing and the copying are measured.
    std::vector<float> kept(static_cast<size_t>(kBenchFrames) * kBenchChannels);
    std::vector<float> first(kBenchBlock * kBenchChannels), second(kBenchBlock * kBenchChannels);
    for (auto _ : state)
    {
        for (unsigned int done = 0; done < kBenchFrames; done += kBenchBlock)
        {
            // 480000 frames make 468 full blocks and a last one of 768.
            const unsigned int frames = kBenchFrames - done < kBenchBlock ? kBenchFrames - done : kBenchBlock;
            const unsigned int count = frames * kBenchChannels;
            float* in = first.data();
            float* out = second.data();
            std::memset(in, 0, sizeof(float) * count);
            for (int u = 0; u < kBenchUnits; ++u)
            {
                const float* own = sources[u].data();
                for (unsigned int i = 0; i < count; ++i)
                    out[i] = in[i] + own[i];
                // The sum just written becomes the next unit's input, so after the loop in, not
                // out, points to the finished block.
                std::swap(in, out);
            }
            std::memcpy(kept.data() + static_cast<size_t>(done) * kBenchChannels, in, sizeof(float) * count);
        }
        benchmark::DoNotOptimize(kept.back());
    }
    state.SetItemsProcessed(state.iterations() * kBenchFrames);
}
BENCHMARK(BM_AudioKit_PlainLoopMixingTheSameBuffersInCache)->Unit(benchmark::kMillisecond);
}  // namespace
