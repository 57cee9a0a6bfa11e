// The reflection sample of 10,000 renderers chosen from 16 cube probes
// (overlap volumes, importance and distance ordering, blend weights) against
// the same 10,000 renderers with no probe placed, which all receive the
// default sample: the same walk over the nodes and the same samples written.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "Runtime/Camera/RenderLoops/ReflectionProbes.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"

namespace
{
// Times one selection loop against two sets of culling data. Both benchmarks draw on a single
// lazily built scene, so they walk identical nodes and overwrite the same sample array, and only
// the culling data passed to the loop differs. The scene must rebuild each manager's culling data
// before a benchmark reads it.
const size_t kProbeBenchRenderers = 10000;
const int kProbeBenchProbes = 16;

struct ProbeBenchScene
{
    ProbeBenchScene() : nodes(kProbeBenchRenderers), samples(kProbeBenchRenderers)
    {
        // The fixed seed repeats the same layout on every run of a build, so timings stay
        // comparable.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> place(-40.0f, 40.0f);
        for (int i = 0; i < kProbeBenchProbes; ++i)
        {
            probes.emplace_back(new ReflectionProbeRecord());
            ReflectionProbeRecord& probe = *probes.back();
            probe.worldMatrix.SetTranslate(Vector3f(place(random), 0.0f, place(random)));
            probe.settings.boxSize = Vector3f(30.0f, 20.0f, 30.0f);
            // Importance cycles 0, 1, 2, so 16 probes share three values and ties are common:
            // probes 0, 3, 6, 9, 12 and 15 all get 0.
            probe.settings.importance = static_cast<int16_t>(i % 3);
            probe.settings.boxProjection = (i % 2) == 0;
            withProbes.AddProbe(probe);
        }
        withProbes.RebuildCullingData();
        defaultOnly.RebuildCullingData();
        for (RenderNode& node : nodes)
        {
            node = RenderNode{};
            // Gives 1 or 2, never 0.
            node.rendererData.SetFlagField(kReflectionProbeUsageMask, kReflectionProbeUsageShift, 1 + random() % 2);
            // Heights are scaled to within 4 units of the probes' plane at y = 0, while x and z
            // spread over the full 80.
            node.probeBounds = AABB(Vector3f(place(random), place(random) * 0.1f, place(random)), Vector3f(1, 1, 1));
            node.reflectionProbe0 = -1;
            node.reflectionProbe1 = -1;
        }
    }
    // Declared before the managers, so the records outlive them on destruction.
    std::vector<std::unique_ptr<ReflectionProbeRecord>> probes;
    ReflectionProbeManager withProbes;
    ReflectionProbeManager defaultOnly;
    std::vector<RenderNode> nodes;
    std::vector<ReflectionSample> samples;
};

ProbeBenchScene& GetProbeBenchScene()
{
    // Built on the first call, which each benchmark makes before its timed loop.
    static ProbeBenchScene scene;
    return scene;
}

void RunSelection(benchmark::State& state, const ReflectionProbeCullingData& data)
{
    ProbeBenchScene& scene = GetProbeBenchScene();
    for (auto _ : state)
    {
        for (size_t i = 0; i < kProbeBenchRenderers; ++i)
            ReflectionProbeManager::GetNodeReflectionSample(data, scene.nodes[i], scene.samples[i]);
        // Together these make the compiler treat the samples as read, so the writes can't be
        // dropped.
        benchmark::DoNotOptimize(scene.samples.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kProbeBenchRenderers));
}

void BM_ReflectionProbeSelection10000Over16(benchmark::State& state)
{
    RunSelection(state, GetProbeBenchScene().withProbes.GetCullingData());
}
BENCHMARK(BM_ReflectionProbeSelection10000Over16);

void BM_ReflectionProbeDefaultOnly10000(benchmark::State& state)
{
    RunSelection(state, GetProbeBenchScene().defaultOnly.GetCullingData());
}
BENCHMARK(BM_ReflectionProbeDefaultOnly10000);
}  // namespace
