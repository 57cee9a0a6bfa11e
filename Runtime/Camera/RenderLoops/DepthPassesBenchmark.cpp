// The depth pass's items of 10,000 opaque nodes with a shadow-caster pass,
// built and sorted: from the nodes (each node's view depth computed, the
// cast-shadows test) against from an entry list of the same slots (depths
// given). Both choose the subshader and shadow-caster pass per slot and sort
// the same number of items in one job; nothing is drawn.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Runtime/Camera/RenderLoops/DepthPasses.h"
#include "Runtime/Camera/RenderLoops/Testing/ForwardLoopScene.h"
#include "Runtime/Core/Jobs/JobQueue.h"

namespace
{
const int kDepthBenchNodeCount = 10000;

struct DepthBenchScene : forwardtest::ForwardLoopScene
{
    DepthBenchScene()
    {
        Open();
        m_Env->Device().SetRecording(false);
        const std::string shader = "Shader \"Bench/Caster\" {\n SubShader {\n" + forwardtest::LitPass("ForwardBase") +
                                   forwardtest::LitPass("ShadowCaster") + " }\n Fallback Off\n}\n";
        SharedMaterialData* materials[4];
        for (SharedMaterialData*& material : materials)
            material = MakeMaterial(shader);
        for (int i = 0; i < kDepthBenchNodeCount; ++i)
        {
            RenderNode& node =
                AddNode(Vector3f(static_cast<float>(i % 100), 0.0f, -1.0f - static_cast<float>(i / 100)),
                        materials[i % 4]);
            node.meshID = static_cast<uint32_t>(i % 37);
        }
        entries = MakeEntries();
        for (RenderObjectEntry& entry : entries)
            entry.distanceKey = -1.0f - static_cast<float>(entry.nodeIndex / 100);
        m_NodeArray.assign(m_Nodes.begin(), m_Nodes.end());
        source.nodes = m_NodeArray.data();
        source.nodeCount = static_cast<uint32_t>(m_NodeArray.size());
    }
    ~DepthBenchScene() { Close(); }

    std::vector<RenderObjectEntry> entries;
    DepthPassSource source;
};

void RunDepthItems(benchmark::State& state, bool fromEntries)
{
    DepthBenchScene scene;
    size_t items = 0;
    for (auto _ : state)
    {
        DepthPass* pass = PrepareDepthPass(scene.source, scene.entries.data(), scene.entries.size(), fromEntries,
                                           {nullptr, -1}, false);
        SyncFence(pass->sortFence);
        items = pass->items.size();
        benchmark::DoNotOptimize(pass->items.data());
        pass->Release();
    }
    state.counters["items"] = static_cast<double>(items);
}

void BM_DepthItemsFromNodes10000(benchmark::State& state)
{
    RunDepthItems(state, false);
}
BENCHMARK(BM_DepthItemsFromNodes10000)->Unit(benchmark::kMicrosecond);

void BM_DepthItemsFromEntryList10000(benchmark::State& state)
{
    RunDepthItems(state, true);
}
BENCHMARK(BM_DepthItemsFromEntryList10000)->Unit(benchmark::kMicrosecond);
}  // namespace
