// One block of 1024 stereo frames through a script filter's
// OnAudioFilterRead (the input copied into the shared pinned array, the
// managed call, the array copied to the output), against a native effect
// doing the same: the same copies around a plain C++ function negating the
// samples.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedGCHandle.h"
#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"

namespace filterbench
{
// Negation makes the result easy to check: a block that went through the script comes out as the
// exact opposite of its input, which the script benchmark tests once its loop is done.
struct NegatingFilter : QuarnEngine::MonoBehaviour
{
    void OnAudioFilterRead(ManagedArrayOf<float>* data, int32_t channels)
    {
        float* samples = data->Data();
        // Counts every float in the array, both channels together, so the channel count isn't
        // needed. The array made below is exactly one block long.
        const int32_t count = mr::ArrayLength(data);
        for (int32_t i = 0; i < count; ++i)
            samples[i] = -samples[i];
    }
};
}  // namespace filterbench

QUARN_DECLARE_MANAGED_TYPE(filterbench::NegatingFilter);
QUARN_DEFINE_MANAGED_TYPE(filterbench::NegatingFilter)
{
    builder.Name("AudioBenchmarks", "NegatingFilter").Base<QuarnEngine::MonoBehaviour>();
    builder.Method("OnAudioFilterRead", &filterbench::NegatingFilter::OnAudioFilterRead);
}

namespace
{
constexpr unsigned int kFilterFrames = 1024;
constexpr int kFilterChannels = 2;
// Interleaved floats in one block: 1024 frames x 2 channels = 2048.
constexpr int32_t kFilterSamples = static_cast<int32_t>(kFilterFrames) * kFilterChannels;

struct ScriptFilterEnvironment
{
    bool ready = false;
    ManagedObject* filter = nullptr;
    ManagedMethod* method = nullptr;
    ManagedArray* data = nullptr;
    std::vector<float> in, out;
};

// Built once, on the first call from either benchmark, so repeated runs share one runtime and one
// set of buffers. When the runtime or an image fails, it comes back with ready false and the
// vectors still empty.
ScriptFilterEnvironment& FilterBenchEnvironment()
{
    static ScriptFilterEnvironment environment = [] {
        ScriptFilterEnvironment made;
        quarnapi::RegisterQuarnEngineAssembly();
        mr::RegisterAssembly("AudioBenchmarks.dll",
                             [](mr::AssemblyBuilder& assembly) { assembly.Add<filterbench::NegatingFilter>(); });
        // Another benchmark in the same program may have started the runtime already; it is
        // started only when it isn't running.
        if (!mr::RuntimeIsStarted() && !mr::RuntimeStart("/tmp", "/tmp", 0, nullptr))
            return made;
        if (mr::ImageLoad("QuarnEngine") == nullptr || mr::ImageLoad("AudioBenchmarks") == nullptr)
            return made;
        made.filter = mr::New<filterbench::NegatingFilter>();
        // The environment holds a plain pointer, which doesn't keep a managed object alive. The
        // strong handle does, and it is never freed, so the filter lasts as long as the process.
        mr::GCHandleNewStrong(made.filter);
        made.method = mr::ClassFindMethod(mr::ClassOf<filterbench::NegatingFilter>(), "OnAudioFilterRead", 2);
        // As the shared filter array is: made once and pinned.
        made.data = mr::ArrayNew(mr::ClassOf<float>(), kFilterSamples);
        mr::GCHandleNewPinned(reinterpret_cast<ManagedObject*>(made.data));
        made.in.resize(kFilterSamples);
        made.out.resize(kFilterSamples);
        // A ramp that repeats every 200 samples: i = 0 gives -0.5, i = 100 gives 0 and i = 199
        // gives 0.495.
        for (int32_t i = 0; i < kFilterSamples; ++i)
            made.in[static_cast<size_t>(i)] = static_cast<float>(i % 200) / 200.0f - 0.5f;
        made.ready = made.method != nullptr;
        return made;
    }();
    return environment;
}

void BM_AudioFilter_BlockThroughScript(benchmark::State& state)
{
    ScriptFilterEnvironment& environment = FilterBenchEnvironment();
    if (!environment.ready)
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    for (auto _ : state)
    {
        // The input is never written to, so each pass negates the same block instead of flipping
        // the previous result back.
        const bool ran = RunScriptAudioFilter(environment.filter, environment.method, 0, environment.data,
                                              environment.in.data(), environment.out.data(), kFilterFrames, kFilterChannels,
                                              kFilterChannels);
        benchmark::DoNotOptimize(ran);
        benchmark::DoNotOptimize(environment.out.data());
    }
    // Sample 1 is 1/200 - 0.5 = -0.495, so 0.495 is expected. Being nonzero, it also tells a
    // processed block from the zeros the output starts with.
    if (environment.out[1] != -environment.in[1])
        state.SkipWithError("the script did not negate the block");
}

// The native effect: the same two copies around the same loop.
__attribute__((noinline)) void NegateFilterBlockNative(float* samples, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        samples[i] = -samples[i];
}

void BM_AudioFilter_NativeEffectSameCopies(benchmark::State& state)
{
    ScriptFilterEnvironment& environment = FilterBenchEnvironment();
    std::vector<float> buffer(kFilterSamples);
    // The baseline doesn't need the managed runtime: if the environment stopped before filling its
    // input, a constant block is used instead. Any start-up cost falls here, outside the timed
    // loop.
    std::vector<float> in = environment.in.empty() ? std::vector<float>(kFilterSamples, 0.25f) : environment.in;
    std::vector<float> out(kFilterSamples);
    for (auto _ : state)
    {
        std::memcpy(buffer.data(), in.data(), sizeof(float) * kFilterSamples);
        // The callee is noinline, so the loop stays a real call and can't be merged with the
        // copies around it.
        NegateFilterBlockNative(buffer.data(), kFilterSamples);
        std::memcpy(out.data(), buffer.data(), sizeof(float) * kFilterSamples);
        benchmark::DoNotOptimize(out.data());
    }
}
}  // namespace

BENCHMARK(BM_AudioFilter_BlockThroughScript);
BENCHMARK(BM_AudioFilter_NativeEffectSameCopies);
