/*
 * Times float curve evaluation under advancing, scattered, ping-pong and repeated times, and runs
 * the same times through a plain search without a cache. Both sides get their keys from
 * MakeBenchmarkCurve, so the timings differ by evaluation method and not by data. Curves and time
 * tables are built before each timed loop. A change to a step, limit or key count must be made in
 * the matching PlainCurve benchmark too, or the pair no longer compares.
 */
#include "Runtime/Core/Math/AnimationCurve.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Keys lie one unit apart from time 0, already in the order Assign expects. Values cycle through
// 0, 2, 4, 1, 3 and slopes through -1, 0, 1, so segments are real cubics with finite slopes.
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

// The baseline of every evaluation below: the same keys in a plain array,
// the time wrapped the same way, the segment found by std::upper_bound on
// every call (no cache) and the same cubic Hermite formula.
struct PlainCurve
{
    // Must be sorted and not empty: Wrap reads both ends. Repeat and ping-pong also need a span
    // above zero for fmod.
    std::vector<Keyframe> keys;
    int wrapMode;

    float Wrap(float time) const
    {
        const float begin = keys.front().time, end = keys.back().time, length = end - begin;
        if (time >= begin && time <= end)
            return time;
        if (wrapMode == kWrapClamp)
            return std::clamp(time, begin, end);
        // fmod keeps the sign of its first argument, so times before begin need one period added:
        // with keys from 0 to 7 under repeat, -0.5 becomes 6.5. Under ping-pong, 9 exceeds 7 and
        // folds back to 14 - 9 = 5.
        float offset = std::fmod(time - begin, wrapMode == kWrapPingPong ? 2.0f * length : length);
        if (offset < 0.0f)
            offset += wrapMode == kWrapPingPong ? 2.0f * length : length;
        if (wrapMode == kWrapPingPong && offset > length)
            offset = 2.0f * length - offset;
        return begin + offset;
    }

    float Evaluate(float time) const
    {
        time = Wrap(time);
        auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                     [](float t, const Keyframe& key) { return t < key.time; });
        if (next == keys.begin())
            return keys.front().value;
        if (next == keys.end())
            return keys.back().value;
        const Keyframe& a = *(next - 1);
        const Keyframe& b = *next;
        // Never zero: upper_bound found b strictly after time, and a is at or before it.
        const float dt = b.time - a.time;
        const float t = (time - a.time) / dt;
        const float t2 = t * t, t3 = t2 * t;
        return (2.0f * t3 - 3.0f * t2 + 1.0f) * a.value + (t3 - 2.0f * t2 + t) * a.outSlope * dt +
               (t3 - t2) * b.inSlope * dt + (3.0f * t2 - 2.0f * t3) * b.value;
    }
};

PlainCurve MakePlainCurve(int keyCount, int wrapMode)
{
    const AnimationCurve curve = MakeBenchmarkCurve(keyCount, wrapMode);
    PlainCurve plain;
    for (int i = 0; i < curve.GetKeyCount(); ++i)
        plain.keys.push_back(curve.GetKey(i));
    plain.wrapMode = wrapMode;
    return plain;
}

std::vector<float> ScatteredTimes(int keyCount)
{
    std::vector<float> times;
    uint32_t seed = 12345u;
    for (int i = 0; i < 1024; ++i)
    {
        // Unsigned arithmetic wraps, and the fixed seed gives the same times on every run. The
        // shift below leaves 24 bits, which a float holds exactly; dividing by 2^24 gives a
        // fraction below 1, scaled to the span of the keys.
        seed = seed * 1664525u + 1013904223u;
        times.push_back(static_cast<float>(seed >> 8) / 16777216.0f * static_cast<float>(keyCount - 1));
    }
    return times;
}

// Slowly advancing time, as particles and audio sample their curves: most
// evaluations hit the cached segment, the rest move to a neighbour.
void BM_AnimationCurve_EvaluateSweep(benchmark::State& state)
{
    const int keyCount = static_cast<int>(state.range(0));
    AnimationCurve curve = MakeBenchmarkCurve(keyCount, kWrapClamp);
    // One pass takes 4096 evaluations: with 4 keys, 1024 per unit of time. The last unit of each
    // pass lies beyond the final key and measures the clamped region.
    const float step = static_cast<float>(keyCount) / 4096.0f;
    float time = 0.0f;
    for (auto _ : state)
    {
        // DoNotOptimize keeps the compiler from removing an evaluation whose result is otherwise
        // unused.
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
    const std::vector<float> times = ScatteredTimes(keyCount);
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(curve.Evaluate(times[i]));
        // The mask wraps 1023 to 0 and must match the 1024 entries made by ScatteredTimes.
        i = (i + 1) & 1023;
    }
}
// With 64 keys few times fall near the cached segment; with 4 keys there are only three segments,
// all close to each other.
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
        // The curve's cache is never filled here, so each search starts at key 0: the probes reach
        // the first three segments, and later ones need the binary search.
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
    // Eight keys span 7 units, so 64 units cover about nine periods, with roughly 100 evaluations
    // per segment. Each return to the first key lies too far back for the probes and takes a
    // binary search.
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

// The baselines: the same times as the benchmarks above, through PlainCurve.
void BM_PlainCurve_EvaluateSweep(benchmark::State& state)
{
    const int keyCount = static_cast<int>(state.range(0));
    // Const, as PlainCurve keeps nothing between calls: every evaluation pays for the full search.
    const PlainCurve curve = MakePlainCurve(keyCount, kWrapClamp);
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
BENCHMARK(BM_PlainCurve_EvaluateSweep)->Arg(4)->Arg(64);

void BM_PlainCurve_EvaluateScattered(benchmark::State& state)
{
    const int keyCount = static_cast<int>(state.range(0));
    const PlainCurve curve = MakePlainCurve(keyCount, kWrapClamp);
    const std::vector<float> times = ScatteredTimes(keyCount);
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(curve.Evaluate(times[i]));
        i = (i + 1) & 1023;
    }
}
BENCHMARK(BM_PlainCurve_EvaluateScattered)->Arg(4)->Arg(64);

// The counterpart of BM_AnimationCurve_EvaluateWithoutCache. With 4 keys the span is 3, so times
// up to 12 cover two full there-and-back periods.
void BM_PlainCurve_EvaluatePingPong(benchmark::State& state)
{
    const int keyCount = static_cast<int>(state.range(0));
    const PlainCurve curve = MakePlainCurve(keyCount, kWrapPingPong);
    const float step = static_cast<float>(keyCount) / 4096.0f;
    float time = 0.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(curve.Evaluate(time));
        time += step;
        if (time >= static_cast<float>(3 * keyCount))
            time = 0.0f;
    }
}
BENCHMARK(BM_PlainCurve_EvaluatePingPong)->Arg(4)->Arg(64);

void BM_PlainCurve_EvaluateRepeat(benchmark::State& state)
{
    // Key count, step and limit repeat those of BM_AnimationCurve_EvaluateRepeat.
    const PlainCurve curve = MakePlainCurve(8, kWrapRepeat);
    float time = 0.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(curve.Evaluate(time));
        time += 0.01f;
        if (time >= 64.0f)
            time = 0.0f;
    }
}
BENCHMARK(BM_PlainCurve_EvaluateRepeat);
}
