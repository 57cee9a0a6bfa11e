// Pass activation through a material: 10,000 steady ActivatePass calls (the
// record built, the keys fresh, the state objects cached), against the same
// calls with a render-state property written before each, so that every
// activation first refreshes the derived keys. Both on the recording device
// with recording off.
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Testing/MaterialTestSupport.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include <benchmark/benchmark.h>

namespace
{
const int kActivationsPerIteration = 10000;

struct MaterialBench
{
    MaterialBench()
    {
        environment.Device().SetRecording(false);
        shader.reset(new materialtest::TextShader(materialtest::LitShaderText()));
        material.Reset(Material::NewFromShader(shader->shader, 0));
        ShaderPassContext context(kMemTempAlloc);
        material->ActivatePass(0, context);
    }

    materialtest::MaterialEnvironment environment;
    std::unique_ptr<materialtest::TextShader> shader;
    materialtest::ScopedMaterial material;
};

void BM_MaterialActivatePassSteady(benchmark::State& state)
{
    MaterialBench bench;
    ShaderPassContext context(kMemTempAlloc);
    for (auto _ : state)
    {
        for (int i = 0; i < kActivationsPerIteration; ++i)
            benchmark::DoNotOptimize(bench.material->ActivatePass(0, context));
    }
    state.SetItemsProcessed(state.iterations() * kActivationsPerIteration);
}
BENCHMARK(BM_MaterialActivatePassSteady)->Unit(benchmark::kMillisecond);

void BM_MaterialActivatePassAfterStateWrite(benchmark::State& state)
{
    MaterialBench bench;
    ShaderPassContext context(kMemTempAlloc);
    const FastPropertyName srcBlend = materialtest::Prop("_SrcBlend");
    for (auto _ : state)
    {
        for (int i = 0; i < kActivationsPerIteration; ++i)
        {
            bench.material->SetFloat(srcBlend, (float)(i & 1));
            benchmark::DoNotOptimize(bench.material->ActivatePass(0, context));
        }
    }
    state.SetItemsProcessed(state.iterations() * kActivationsPerIteration);
}
BENCHMARK(BM_MaterialActivatePassAfterStateWrite)->Unit(benchmark::kMillisecond);
}  // namespace
