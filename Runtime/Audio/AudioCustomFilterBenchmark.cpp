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
struct NegatingFilter : QuarnEngine::MonoBehaviour
{
    void OnAudioFilterRead(ManagedArrayOf<float>* data, int32_t channels)
    {
        float* samples = data->Data();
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
constexpr unsigned int kFrames = 1024;
constexpr int kChannels = 2;
constexpr int32_t kSamples = static_cast<int32_t>(kFrames) * kChannels;

struct FilterEnvironment
{
    bool ready = false;
    ManagedObject* filter = nullptr;
    ManagedMethod* method = nullptr;
    ManagedArray* data = nullptr;
    std::vector<float> in, out;
};

FilterEnvironment& Environment()
{
    static FilterEnvironment environment = [] {
        FilterEnvironment made;
        quarnapi::RegisterQuarnEngineAssembly();
        mr::RegisterAssembly("AudioBenchmarks.dll",
                             [](mr::AssemblyBuilder& assembly) { assembly.Add<filterbench::NegatingFilter>(); });
        if (!mr::RuntimeIsStarted() && !mr::RuntimeStart("/tmp", "/tmp", 0, nullptr))
            return made;
        if (mr::ImageLoad("QuarnEngine") == nullptr || mr::ImageLoad("AudioBenchmarks") == nullptr)
            return made;
        made.filter = mr::New<filterbench::NegatingFilter>();
        mr::GCHandleNewStrong(made.filter);
        made.method = mr::ClassFindMethod(mr::ClassOf<filterbench::NegatingFilter>(), "OnAudioFilterRead", 2);
        // As the shared filter array is: made once and pinned.
        made.data = mr::ArrayNew(mr::ClassOf<float>(), kSamples);
        mr::GCHandleNewPinned(reinterpret_cast<ManagedObject*>(made.data));
        made.in.resize(kSamples);
        made.out.resize(kSamples);
        for (int32_t i = 0; i < kSamples; ++i)
            made.in[static_cast<size_t>(i)] = static_cast<float>(i % 200) / 200.0f - 0.5f;
        made.ready = made.method != nullptr;
        return made;
    }();
    return environment;
}

void BM_AudioFilter_BlockThroughScript(benchmark::State& state)
{
    FilterEnvironment& environment = Environment();
    if (!environment.ready)
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    for (auto _ : state)
    {
        const bool ran = RunScriptAudioFilter(environment.filter, environment.method, 0, environment.data,
                                              environment.in.data(), environment.out.data(), kFrames, kChannels,
                                              kChannels);
        benchmark::DoNotOptimize(ran);
        benchmark::DoNotOptimize(environment.out.data());
    }
    if (environment.out[1] != -environment.in[1])
        state.SkipWithError("the script did not negate the block");
}

// The native effect: the same two copies around the same loop.
__attribute__((noinline)) void NegateNative(float* samples, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        samples[i] = -samples[i];
}

void BM_AudioFilter_NativeEffectSameCopies(benchmark::State& state)
{
    FilterEnvironment& environment = Environment();
    std::vector<float> buffer(kSamples);
    std::vector<float> in = environment.in.empty() ? std::vector<float>(kSamples, 0.25f) : environment.in;
    std::vector<float> out(kSamples);
    for (auto _ : state)
    {
        std::memcpy(buffer.data(), in.data(), sizeof(float) * kSamples);
        NegateNative(buffer.data(), kSamples);
        std::memcpy(out.data(), buffer.data(), sizeof(float) * kSamples);
        benchmark::DoNotOptimize(out.data());
    }
}
}  // namespace

BENCHMARK(BM_AudioFilter_BlockThroughScript);
BENCHMARK(BM_AudioFilter_NativeEffectSameCopies);
