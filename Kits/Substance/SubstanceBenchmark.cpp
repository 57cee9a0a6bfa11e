// A 256 x 256 noise output against a constant output of the same size
// through the same engine path (the same pixel block, channels and callback):
// what the noise's lattice hashing and interpolation cost.
#include <benchmark/benchmark.h>

#include "Kits/Substance/Testing/SubstanceKitTestSupport.h"

using namespace substance;
using namespace substancetest;

namespace
{
void RunOutput(benchmark::State& state, bool noise)
{
    SubstancePackageBuilder builder;
    SubstanceGraphBuilder& graph = builder.AddGraph("Bench");
    graph.AddStandardInputs(100, 8, 5);
    graph.AddOutput(1, 0, noise ? graph.Noise(16, 1) : graph.Constant(PackColor(90, 90, 90, 255)));
    LinkRun run(builder.Write(), {Straight(1)});
    std::vector<uint64_t> linked = run.AlignedCopy();
    Collected collected;
    EngineContext* context = EngineContextCreate(CollectingCallbacks(collected));
    EngineHandle* handle = nullptr;
    if (run.result != kOk || HandleInit(&handle, context, linked.data(), run.size, nullptr) != kOk)
    {
        state.SkipWithError("the package did not link");
        return;
    }
    for (auto _ : state)
    {
        HandlePushOutputs(handle, kPushOutputsByUID, run.derived.data(), 1, nullptr);
        HandleStart(handle, 0);
        benchmark::DoNotOptimize(collected.outputs[run.derived[0]].pixels[1000]);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 256 * 256 * 4);
    HandleRelease(handle);
    EngineContextRelease(context);
}

void BM_SubstanceNoiseOutput256(benchmark::State& state)
{
    RunOutput(state, true);
}
BENCHMARK(BM_SubstanceNoiseOutput256);

void BM_SubstanceConstantOutput256(benchmark::State& state)
{
    RunOutput(state, false);
}
BENCHMARK(BM_SubstanceConstantOutput256);
}  // namespace
