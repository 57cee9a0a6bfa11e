#include "Runtime/Core/Math/AnimationCurve.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
AnimationCurve MakeBenchmarkCurve(int keyCount, int wrapMode)
{
    AnimationCurve curve;
    std::vector<Keyframe> keys;
    for (int i = 0; i < keyCount; ++i)
    {
        Keyframe key(static_cast<float>(i), static_cast<float>((i * 7) % 5));
        key.inSlope = key.outSlope = static_cast<float>(i % 3) - 1.0f;
        keys.push_back(key);
    }
    curve.Assign(keys.data(), keys.data() + keys.size());
    curve.SetPreInfinity(wrapMode);
    curve.SetPostInfinity(wrapMode);
    return curve;
}

// Slowly advancing time, as particles and audio sample their curves: most
// evaluations hit the cached segment, the rest move to a neighbour.
void BM_AnimationCurve_EvaluateSweep(benchmark::State& state)
{
    const int keyCount = static_cast<int>(state.range(0));
    AnimationCurve curve = MakeBenchmarkCurve(keyCount, kWrapClamp);
    const float step = static_cast<float>(keyCount) / 4096.0f;
    float time = 0.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(curve.Evaluate(time));
        time += step;
        if (time >= static_cast<float>(keyCount))
            time = 0.0f;
    }
}
BENCHMARK(BM_AnimationCurve_EvaluateSweep)->Arg(4)->Arg(64);

// Times scattered over the whole curve: every evaluation misses the cache and
// falls back to the binary search.
void BM_AnimationCurve_EvaluateScattered(benchmark::State& state)
{
    const int keyCount = static_cast<int>(state.range(0));
    AnimationCurve curve = MakeBenchmarkCurve(keyCount, kWrapClamp);
    std::vector<float> times;
    uint32_t seed = 12345u;
    for (int i = 0; i < 1024; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        times.push_back(static_cast<float>(seed >> 8) / 16777216.0f * static_cast<float>(keyCount - 1));
    }
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(curve.Evaluate(times[i]));
        i = (i + 1) & 1023;
    }
}
BENCHMARK(BM_AnimationCurve_EvaluateScattered)->Arg(4)->Arg(64);

// The reference evaluation without a cache, as ping-pong wrapping uses it.
void BM_AnimationCurve_EvaluateWithoutCache(benchmark::State& state)
{
    const int keyCount = static_cast<int>(state.range(0));
    AnimationCurve curve = MakeBenchmarkCurve(keyCount, kWrapPingPong);
    const float step = static_cast<float>(keyCount) / 4096.0f;
    float time = 0.0f;
    for (auto _ : state)
    {
        float value;
        curve.EvaluateWithoutCache(time, value);
        benchmark::DoNotOptimize(value);
        time += step;
        if (time >= static_cast<float>(3 * keyCount))
            time = 0.0f;
    }
}
BENCHMARK(BM_AnimationCurve_EvaluateWithoutCache)->Arg(4)->Arg(64);

// Repeat wrapping through the cache over several periods.
void BM_AnimationCurve_EvaluateRepeat(benchmark::State& state)
{
    AnimationCurve curve = MakeBenchmarkCurve(8, kWrapRepeat);
    float time = 0.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(curve.Evaluate(time));
        time += 0.01f;
        if (time >= 64.0f)
            time = 0.0f;
    }
}
BENCHMARK(BM_AnimationCurve_EvaluateRepeat);
}
