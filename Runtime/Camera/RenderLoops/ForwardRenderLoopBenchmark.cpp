// A forward frame of 1,000 opaque nodes on the recording device (logging
// off): subshader choice, light blocks of one directional and one point light
// per object, pass items, the sort job, base and additive passes through the
// batch drawer. Against it: drawing the same nodes straight through their
// draw callbacks, the least any render loop does per node.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Camera/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Camera/RenderLoops/Testing/ForwardLoopScene.h"
#include "Runtime/GfxDevice/ShaderChannels.h"

namespace
{
const int kForwardBenchNodeCount = 1000;

int g_ForwardBenchDraws = 0;

void ForwardBenchDraw(const RenderNode*, int, const ShaderChannelBindings&, int)
{
    ++g_ForwardBenchDraws;
}

void ForwardBenchBatch(const RenderNode*, const BatchRunRecord& run, const ShaderChannelBindings&)
{
    g_ForwardBenchDraws += run.count;
}

struct ForwardBenchScene : forwardtest::ForwardLoopScene
{
    ForwardBenchScene()
    {
        Open();
        m_Env->Device().SetRecording(false);
        SharedMaterialData* material = MakeMaterial(forwardtest::ForwardLitShader());
        AddLight(kLightDirectional, Vector3f(0.0f, 10.0f, 0.0f));
        AddLight(kLightPoint, Vector3f(0.0f, 2.0f, 0.0f), 1.0f, kLightRenderModeAuto, false, 50.0f);
        for (int i = 0; i < kForwardBenchNodeCount; ++i)
            AddNode(Vector3f(static_cast<float>(i % 40), 0.0f, static_cast<float>(i / 40)), material, ForwardBenchDraw,
                    ForwardBenchBatch);
        SetSameLightList({0, 1});
        entries = MakeEntries();
        for (RenderObjectEntry& entry : entries)
            entry.materialInstanceID = 1;
        inputs = MakeInputs();
    }
    ~ForwardBenchScene() { Close(); }

    std::vector<RenderObjectEntry> entries;
    ForwardRenderInputs inputs;
};

void BM_ForwardFrame1000(benchmark::State& state)
{
    ForwardBenchScene scene;
    std::vector<RenderObjectEntry> entries;
    g_ForwardBenchDraws = 0;
    for (auto _ : state)
    {
        entries = scene.entries;
        RunForwardRenderLoop(scene.inputs, entries.data(), entries.size(), true, false, true, 0);
    }
    // One base and one additive draw per node.
    state.counters["draws"] = static_cast<double>(g_ForwardBenchDraws) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ForwardFrame1000)->Unit(benchmark::kMicrosecond);

void BM_DrawNodesDirectly1000(benchmark::State& state)
{
    ForwardBenchScene scene;
    const ShaderChannelBindings bindings;
    g_ForwardBenchDraws = 0;
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < scene.inputs.nodeCount; ++i)
        {
            const RenderNode& node = scene.inputs.nodes[i];
            node.drawCallback(scene.inputs.nodes, static_cast<int>(i), bindings, 0);
        }
        benchmark::ClobberMemory();
    }
    state.counters["draws"] = static_cast<double>(g_ForwardBenchDraws) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DrawNodesDirectly1000)->Unit(benchmark::kMicrosecond);
}  // namespace
