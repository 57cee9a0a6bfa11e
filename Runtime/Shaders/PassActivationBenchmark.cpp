// Making a pass current at steady state (variants cached, state objects
// built) on the null device, against the device calls it makes; and the same
// on a device that applies prepared parameters, where each call fills one
// temporary parameter buffer. The allocations/call counters show what the
// calls allocate: none, and the one temporary buffer, which the thread's
// counter sees twice (its first reservation reallocates an empty array: a
// reallocation that allocates).
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GfxThreadableDevice.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderProgram.h"

#include <benchmark/benchmark.h>

namespace
{
// The null device as a real back end: prepared parameters, applied nowhere.
class PreparedParametersDevice : public GfxThreadableDevice
{
public:
    explicit PreparedParametersDevice(GfxDevice& inner) : m_Inner(inner) { SetRenderer(inner.GetRenderer()); }

#define QUARN_BENCH_FORWARD(kind, result, name, parameters, arguments) \
    result name parameters override { return m_Inner.name arguments; }
    QUARN_GFX_DEVICE_OPERATIONS(QUARN_BENCH_FORWARD)
#undef QUARN_BENCH_FORWARD

    void ApplyGpuProgram(GpuProgram* const*, const GpuProgramParameters* const*, const uint8_t* const*) override {}

private:
    GfxDevice& m_Inner;
};

struct BenchPass
{
    explicit BenchPass(bool usePrepared)
        : prepared(null), previous(SetGfxDevice(usePrepared ? static_cast<GfxDevice*>(&prepared) : &null)),
          context(kMemShader)
    {
        pass = QUARN_NEW(Tintwork::Pass, kMemShader)();
        const uint8_t code[4] = {'c', 'o', 'd', 'e'};
        for (int stage : {Tintwork::kProgramVertex, Tintwork::kProgramFragment})
        {
            Tintwork::Program* program = QUARN_NEW(Tintwork::Program, kMemShader)(1, stage);
            Tintwork::SubProgram* variant = QUARN_NEW(Tintwork::SubProgram, kMemShader)(
                5, code, sizeof(code), "Bench", ShaderKeywordMask(), &pass->usedProperties);
            variant->EnsureGpuProgram();
            AddVectorParameter(variant->GetParameters(), "_Color", 0, 0, 0, 4, -1, nullptr);
            AddMatrixParameter(variant->GetParameters(), "_Transform", 16, 0, 0, 4, 4, -1, nullptr);
            MakeReady(variant->GetParameters());
            program->AddSubProgram(variant);
            pass->state.SetStageProgram(stage, program);
            program->Release();
        }
        pass->state.EnsureStateObjects(0, nullptr, nullptr);
        pass->MakeCurrent(0, nullptr, context, nullptr, nullptr, nullptr);
    }
    ~BenchPass()
    {
        pass->Release();
        SetGfxDevice(previous);
    }

    NullGfxDevice null;
    PreparedParametersDevice prepared;
    GfxDevice* previous;
    ShaderPassContext context;
    Tintwork::Pass* pass;
};

void CountAllocations(benchmark::State& state, uint64_t before)
{
    const double iterations = state.iterations() > 0 ? (double)state.iterations() : 1.0;
    state.counters["allocations/call"] = benchmark::Counter((double)(GetThreadAllocationCount() - before) / iterations);
}

void BM_MakeCurrent(benchmark::State& state)
{
    BenchPass bench(false);
    const uint64_t before = GetThreadAllocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.pass->MakeCurrent(0, nullptr, bench.context, nullptr, nullptr, nullptr));
    CountAllocations(state, before);
}
BENCHMARK(BM_MakeCurrent);

// The device calls alone: set-pass count, programs, four state binds.
void BM_MakeCurrentDeviceCallsOnly(benchmark::State& state)
{
    BenchPass bench(false);
    Tintwork::PassState& passState = bench.pass->state;
    GpuProgram* programs[6] = {};
    const GpuProgramParameters* parameters[6] = {};
    for (int stage : {1, 2})
    {
        Tintwork::SubProgram* variant = passState.GetStageProgram(stage)->GetSubProgram(0);
        programs[stage] = variant->GetGpuProgram();
        parameters[stage] = &variant->GetParameters();
    }
    const Tintwork::StateObjectSet& set = passState.GetStateObjectSet(0);
    GfxDevice& device = bench.null;
    const uint64_t before = GetThreadAllocationCount();
    for (auto _ : state)
    {
        device.CountPassSetup();
        device.SetShadersMainThread(programs, parameters);
        device.BindBlendState(set.blend);
        device.BindDepthState(set.depth);
        device.BindRasterState(set.raster);
        device.BindStencilState(set.stencil, 0);
    }
    CountAllocations(state, before);
}
BENCHMARK(BM_MakeCurrentDeviceCallsOnly);

void BM_MakeCurrentPreparedParameters(benchmark::State& state)
{
    BenchPass bench(true);
    const uint64_t before = GetThreadAllocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.pass->MakeCurrent(0, nullptr, bench.context, nullptr, nullptr, nullptr));
    CountAllocations(state, before);
}
BENCHMARK(BM_MakeCurrentPreparedParameters);
}  // namespace
