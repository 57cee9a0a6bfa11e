// Sampling a streamed clip of 200 curves over 60 s (a key for every curve
// every 1/30 s) at every frame time in order, against the same number of
// samples at random times (each step back replays the stream from its
// start). The "allocations/sample" counter counts what SampleClipAtTime asked
// the memory manager for: it must stay 0.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Runtime/Animation/Evaluation/ClipSampling.h"
#include "Runtime/Animation/Evaluation/Testing/TestClipBuilder.h"
#include "Runtime/Core/Memory/MemoryManager.h"

using namespace motari;
using namespace motari::animation;

namespace
{
constexpr uint32_t kCurves = 200;
constexpr int kFramesPerSecond = 30;
constexpr int kSeconds = 60;
// 1800 is both the number of key frames in the clip and the number of times sampled per benchmark
// iteration, so the forward run passes one key frame per sample.
constexpr int kSamples = kFramesPerSecond * kSeconds;

struct LongClip
{
    memory::ChainedAllocator blobs{1 << 20};
    ClipMuscleConstant* blob = nullptr;

    LongClip()
    {
        std::vector<evaltest::StreamFrame> frames;
        for (int f = 0; f < kSamples; ++f)
        {
            // The last frame, 1799, lies at about 59.97 s, before the stop time of 60 s.
            evaltest::StreamFrame frame{static_cast<float>(f) / kFramesPerSecond, {}};
            for (uint32_t c = 0; c < kCurves; ++c)
            {
                // The value steps by 7 modulo 29 from frame to frame (curve 0: 0, 7, 14, 21, 28,
                // 6), so neighbouring keys of a curve always differ.
                const float v = static_cast<float>((f * 7 + c * 13) % 29);
                frame.keys.push_back(evaltest::StreamKey{c, 0.5f, -0.25f, 1.0f, v});
            }
            frames.push_back(frame);
        }
        evaltest::ClipDescription d;
        d.streamWords = evaltest::StreamWords(frames);
        d.streamedCurves = kCurves;
        d.stopTime = static_cast<float>(kSeconds);
        blob = evaltest::BuildClip(blobs, d);
    }
};

const LongClip& SharedClip()
{
    // Built on the first call, which RunSamples makes ahead of its timed loop, then shared by both
    // benchmarks.
    static const LongClip s_Clip;
    return s_Clip;
}

void RunSamples(benchmark::State& state, const std::vector<float>& times)
{
    const LongClip& shared = SharedClip();
    const Clip& clip = *shared.blob->m_Clip.Get();
    memory::MotariAllocator allocator(kMemAnimation);
    // State and buffer are created ahead of the loop and reused by each sample, so their own
    // allocations stay out of the count.
    ClipSamplingState* sampling = CreateClipSamplingState(clip, GetClipCurveCount(*shared.blob), allocator);
    ClipValueBuffer* buffer = CreateClipValueBuffer(clip, allocator);
    uint64_t allocations = 0;
    float sum = 0.0f;
    for (auto _ : state)
    {
        const uint64_t before = GetThreadAllocationCount();
        for (float time : times)
        {
            SampleClipAtTime(clip, time, *sampling, *buffer);
            // Summing the last streamed curve and handing the sum to DoNotOptimize keeps the
            // sampling from being dropped as unused work.
            sum += buffer->values[kCurves - 1];
        }
        allocations += GetThreadAllocationCount() - before;
    }
    benchmark::DoNotOptimize(sum);
    const double samples = static_cast<double>(state.iterations()) * static_cast<double>(times.size());
    state.counters["allocations/sample"] = benchmark::Counter(static_cast<double>(allocations) / samples);
    state.SetItemsProcessed(static_cast<int64_t>(samples));
    DestroyClipValueBuffer(buffer, allocator);
    DestroyClipSamplingState(sampling, allocator);
}

void BM_ClipSampling_Forward60s200Curves(benchmark::State& state)
{
    std::vector<float> times;
    // The half frame puts each time 1/60 s after a key, so the curve is evaluated away from its
    // key values.
    for (int i = 0; i < kSamples; ++i)
        times.push_back((static_cast<float>(i) + 0.5f) / kFramesPerSecond);
    RunSamples(state, times);
}
BENCHMARK(BM_ClipSampling_Forward60s200Curves)->Unit(benchmark::kMillisecond);

void BM_ClipSampling_RandomSeeks60s200Curves(benchmark::State& state)
{
    std::vector<float> times;
    uint32_t seed = 12345u;
    for (int i = 0; i < kSamples; ++i)
    {
        // Unsigned overflow wraps modulo 2^32, and the fixed seed gives the same times on every
        // run.
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly; divided by 2^24 they give a fraction in [0, 1),
        // scaled to times below 60 s.
        times.push_back(static_cast<float>(seed >> 8) / static_cast<float>(1u << 24) * kSeconds);
    }
    RunSamples(state, times);
}
BENCHMARK(BM_ClipSampling_RandomSeeks60s200Curves)->Unit(benchmark::kMillisecond);
}  // namespace
