// The math calls through the scripting API against the engine's routines
// called directly: Quaternion.Euler and LookRotation through their wrappers
// (the degrees conversion, the filled slot, the native body) and 10^6
// Random.Range draws against a plain xorshift loop.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/ScriptingAPI/InternalCallTable.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"
#include "ScriptingAPI/Random.h"

namespace
{
const int kRotations = 1000;
const int kDraws = 1000000;

// Brings the runtime up once for the wrapper benchmarks; the result, failure included, is kept in
// the static and handed to later callers without another try.
bool EnsureMathCallsRegistered()
{
    static const bool ready = [] {
        // The assembly is registered before the start and the internal calls after it. The start
        // itself is skipped if the runtime is already running, and a failed start ends the set-up
        // before the internal calls are registered.
        quarnapi::RegisterQuarnEngineAssembly();
        if (!mr::RuntimeIsStarted() && !mr::RuntimeStart("/tmp", "/tmp", 0, nullptr))
            return false;
        RegisterAllInternalCalls();
        return mr::ImageLoad("QuarnEngine.dll") != nullptr;
    }();
    return ready;
}

// Angles that change every call, in degrees.
float AngleOf(int i)
{
    // Wraps to the whole degrees from -180 to 179, e.g. 400 becomes 40 and then -140, so the
    // multiples 7 and 13 of the index stay in range too.
    return static_cast<float>(i % 360) - 180.0f;
}

void BM_Math_EulerThroughWrapper(benchmark::State& state)
{
    if (!EnsureMathCallsRegistered())
    {
        state.SkipWithError("managed runtime did not start");
        return;
    }
    for (auto _ : state)
    {
        for (int i = 0; i < kRotations; ++i)
        {
            QuarnEngine::Quaternion q = QuarnEngine::Quaternion::Euler(AngleOf(i), AngleOf(i * 7), AngleOf(i * 13));
            benchmark::DoNotOptimize(q);
        }
    }
    state.SetItemsProcessed(state.iterations() * kRotations);
}
BENCHMARK(BM_Math_EulerThroughWrapper);

void BM_Math_EulerEngineDirect(benchmark::State& state)
{
    for (auto _ : state)
    {
        for (int i = 0; i < kRotations; ++i)
        {
            // The wrapper takes degrees, so the direct run converts by pi / 180 itself to cover
            // the same work.
            const Vector3f radians = Vector3f(AngleOf(i), AngleOf(i * 7), AngleOf(i * 13)) * 0.0174532924f;
            Quaternionf q = EulerToQuaternion(radians, kOrderZXY);
            benchmark::DoNotOptimize(q);
        }
    }
    state.SetItemsProcessed(state.iterations() * kRotations);
}
BENCHMARK(BM_Math_EulerEngineDirect);

void BM_Math_LookRotationThroughWrapper(benchmark::State& state)
{
    if (!EnsureMathCallsRegistered())
    {
        state.SkipWithError("managed runtime did not start");
        return;
    }
    const QuarnEngine::Vector3 up(0.0f, 1.0f, 0.0f);
    for (auto _ : state)
    {
        for (int i = 0; i < kRotations; ++i)
        {
            // The fixed y of 3 keeps the vector from being zero, and z is a whole number plus 0.5
            // and so not 0, which keeps it off the up axis. Neither a zero direction nor one along
            // up is timed.
            const QuarnEngine::Vector3 forward(AngleOf(i), 3.0f, AngleOf(i * 7) + 0.5f);
            QuarnEngine::Quaternion q = QuarnEngine::Quaternion::LookRotation(forward, up);
            benchmark::DoNotOptimize(q);
        }
    }
    state.SetItemsProcessed(state.iterations() * kRotations);
}
BENCHMARK(BM_Math_LookRotationThroughWrapper);

void BM_Math_LookRotationEngineDirect(benchmark::State& state)
{
    for (auto _ : state)
    {
        for (int i = 0; i < kRotations; ++i)
        {
            const Vector3f forward(AngleOf(i), 3.0f, AngleOf(i * 7) + 0.5f);
            Quaternionf q;
            LookRotationToQuaternion(forward, Vector3f::yAxis, &q);
            benchmark::DoNotOptimize(q);
        }
    }
    state.SetItemsProcessed(state.iterations() * kRotations);
}
BENCHMARK(BM_Math_LookRotationEngineDirect);

void BM_Math_RandomRangeThroughWrapper(benchmark::State& state)
{
    if (!EnsureMathCallsRegistered())
    {
        state.SkipWithError("managed runtime did not start");
        return;
    }
    // Seeded once outside the timed loop; later iterations go on with the sequence instead of
    // repeating it.
    QuarnEngine::Random::SetSeed(1);
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < kDraws; ++i)
            sum += QuarnEngine::Random::Range(-1.0f, 1.0f);
        // The sum makes the draws count toward a value that is kept, so the compiler can't drop
        // them as unused.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_Math_RandomRangeThroughWrapper)->Unit(benchmark::kMillisecond);

// The same draws and blend written as one loop over local state.
void BM_Math_RandomRangePlainXorshift(benchmark::State& state)
{
    uint32_t x = 1, y = 1812433254u, z = 3713074035u, w = 2337709408u;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < kDraws; ++i)
        {
            const uint32_t t = x ^ (x << 11);
            x = y;
            y = z;
            z = w;
            w = w ^ (w >> 19) ^ t ^ (t >> 8);
            // Scales the low 23 bits by the float just above 2^-23, so 0x7FFFFF comes out as 1.0
            // after rounding and 0 as 0.0.
            const float u = static_cast<float>(w & 0x7FFFFFu) * 1.19209304e-7f;
            // u weighs the lower bound: u = 1 adds -1 and u = 0 adds 1.
            sum += u * -1.0f + (1.0f - u) * 1.0f;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_Math_RandomRangePlainXorshift)->Unit(benchmark::kMillisecond);
}  // namespace
