// A forward frame of 1,000 opaque nodes on the recording device (logging
// off): subshader choice, light blocks of one directional and one point light
// per object, pass items, the sort job, base and additive passes through the
// batch drawer. Against it: drawing the same nodes straight through their
// draw callbacks, the least any render loop does per node. And the frame
// with a directional light's shadow map of the 1,000 nodes rendered first,
// against the same frame without it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "Runtime/Camera/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Camera/RenderLoops/ShadowMaps.h"
#include "Runtime/Camera/TempRenderTexturePool.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Lighting/Lights/SharedLightData.h"
#include "Runtime/Materials/SharedMaterialData.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Camera/RenderLoops/Testing/ForwardLoopScene.h"
#include "Runtime/GfxDevice/ShaderChannels.h"

namespace
{
// One more full row of 40 keeps the grid below regular. The benchmark names also carry the 1,000,
// so a new count needs new names too.
const int kForwardBenchNodeCount = 1000;

// Shared by both draw callbacks and set to zero at the start of each benchmark function. Google
// Benchmark may call a function several times with growing iteration counts, so a leftover total
// would spoil the average.
int g_ForwardBenchDraws = 0;

void ForwardBenchDraw(const RenderNode*, int, const ShaderChannelBindings&, int)
{
    ++g_ForwardBenchDraws;
}

// A run counts as its number of nodes, not as one call, so the counter stays comparable between
// batched and single draws.
void ForwardBenchBatch(const RenderNode*, const BatchRunRecord& run, const ShaderChannelBindings&)
{
    g_ForwardBenchDraws += run.count;
}

// Builds the whole scene in its constructor, so the timed loops only read it. With casters the
// shader gains a third pass, ShadowCaster, beside the base and additive ones.
struct ForwardBenchScene : forwardtest::ForwardLoopScene
{
    explicit ForwardBenchScene(bool casters = false)
    {
        Open();
        m_Env->Device().SetRecording(false);
        SharedMaterialData* material =
            MakeMaterial(casters ? forwardtest::ShaderOf("Test/ForwardLitCaster",
                                                         {forwardtest::LitPass("ForwardBase") +
                                                          forwardtest::LitPass("ForwardAdd") +
                                                          forwardtest::LitPass("ShadowCaster")})
                                 : forwardtest::ForwardLitShader());
        casterMaterial = material;
        // The directional light goes in first and so has index 0, which the shadow map benchmark
        // relies on when it takes lights[0].
        AddLight(kLightDirectional, Vector3f(0.0f, 10.0f, 0.0f));
        AddLight(kLightPoint, Vector3f(0.0f, 2.0f, 0.0f), 1.0f, kLightRenderModeAuto, false, 50.0f);
        // Lays the nodes out in rows of 40: node 41 stands at x 1, z 1, and the last, 999, at x
        // 39, z 24.
        for (int i = 0; i < kForwardBenchNodeCount; ++i)
            AddNode(Vector3f(static_cast<float>(i % 40), 0.0f, static_cast<float>(i / 40)), material, ForwardBenchDraw,
                    ForwardBenchBatch);
        SetSameLightList({0, 1});
        entries = MakeEntries();
        // All nodes share one material, so all entries carry the same instance id.
        for (RenderObjectEntry& entry : entries)
            entry.materialInstanceID = 1;
        // Taken last, once the nodes, the lights and the shared light list are in place.
        inputs = MakeInputs();
    }
    ~ForwardBenchScene() { Close(); }

    std::vector<RenderObjectEntry> entries;
    ForwardRenderInputs inputs;
    SharedMaterialData* casterMaterial = nullptr;
};

void BM_ForwardFrame1000(benchmark::State& state)
{
    ForwardBenchScene scene;
    std::vector<RenderObjectEntry> entries;
    g_ForwardBenchDraws = 0;
    for (auto _ : state)
    {
        // The loop gets a writable pointer to the entries, so each iteration starts from a fresh
        // copy. The copy is part of the measured time.
        entries = scene.entries;
        RunForwardRenderLoop(scene.inputs, entries.data(), entries.size(), true, false, true, 0);
    }
    // One base and one additive draw per node.
    state.counters["draws"] = static_cast<double>(g_ForwardBenchDraws) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ForwardFrame1000)->Unit(benchmark::kMicrosecond);

// The baseline has no sorting, passes or light setup: one indirect call per node, which gives
// 1,000 draws per iteration.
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
        // Makes the compiler treat the global counter as observed, so the calls of separate
        // iterations can't be folded together.
        benchmark::ClobberMemory();
    }
    state.counters["draws"] = static_cast<double>(g_ForwardBenchDraws) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DrawNodesDirectly1000)->Unit(benchmark::kMicrosecond);

// The same frame over a shader with a shadow-caster pass, with (argument 1)
// and without (argument 0) the directional light's shadow map of all 1,000
// nodes rendered first: one 1024 x 1024 cascade, the casters in key order.
void BM_ForwardFrame1000WithShadowMap(benchmark::State& state)
{
    const bool shadows = state.range(0) != 0;
    // The caster shader is used for both arguments, so the two runs differ only in the shadow map
    // work.
    ForwardBenchScene scene(true);
    // The recording device makes render targets of any format.
    GfxDeviceCaps& caps = GetGraphicsCapabilities();
    caps.hasRenderTextures = true;
    caps.supportsRenderTextureFormat[kRTFormatDepth] = true;
    caps.maxRenderTextureSize = 4096;
    int maps = 0;
    // A pool that already exists is used and left alone; only one created here is destroyed at the
    // end.
    const bool madePool = GetTempRenderTexturePool() == nullptr;
    if (madePool)
        TempRenderTexturePool::Create();
    SharedLightData& light = *scene.inputs.lights->lights[0].lightData;
    std::vector<RenderObjectEntry> entries;
    g_ForwardBenchDraws = 0;
    for (auto _ : state)
    {
        if (shadows)
        {
            // Built by placement new in temporary job memory, so it ends with Release() and not
            // with delete.
            ShadowMapJobHeader* header = new (QUARN_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ShadowMapJobHeader), 16))
                ShadowMapJobHeader(light);
            header->width = header->height = 1024;
            header->format = kRTFormatDepth;
            header->settings.dynamicBatching = false;
            header->drawNodes = scene.inputs.nodes;
            header->columns = header->rows = 1;
            header->tileWidth = header->tileHeight = 1024;
            ShadowCascadeInfo& cascade = header->cascades.cascades[0];
            cascade.valid = true;
            // The volume is 80 units wide, so at 1024 texels one texel covers 80 / 1024 = 0.078125
            // units, the texelSize set below. Change the two together.
            cascade.projection.SetOrtho(-40.0f, 40.0f, -40.0f, 40.0f, 0.1f, 100.0f);
            cascade.view.SetIdentity();
            cascade.texelSize[0] = cascade.texelSize[1] = 80.0f / 1024.0f;
            for (uint32_t i = 0; i < scene.inputs.nodeCount; ++i)
            {
                ShadowCasterDraw draw{};
                draw.nodeIndex = i;
                draw.shader = scene.casterMaterial->shader;
                draw.material = scene.casterMaterial;
                draw.subShader = 0;
                draw.cascadeMask = 1;
                // The depth repeats every 97 nodes and stays below 1: node 96 gets 96 / 97, node
                // 97 gets 0 again. The draws are thus not in key order yet and the sort has real
                // work.
                draw.sortKey = MakeShadowCasterSortKey(static_cast<float>(i % 97) / 97.0f, 0, 1, false, 1, false);
                header->draws.push_back(draw);
            }
            std::sort(header->draws.begin(), header->draws.end(),
                      [](const ShadowCasterDraw& a, const ShadowCasterDraw& b) { return a.sortKey < b.sortKey; });
            RenderTexture* map = RenderShadowMap(*header, *GetGlobalShaderPassContext());
            // A null map is not counted, so a "maps" value below 1 in the shadow run shows that
            // some renders gave no map.
            if (map != nullptr)
            {
                ++maps;
                // Handed back within the iteration, so the pool does not gather one map per
                // iteration.
                GetTempRenderTexturePool()->ReleaseTempBuffer(map);
            }
            header->Release();
        }
        entries = scene.entries;
        RunForwardRenderLoop(scene.inputs, entries.data(), entries.size(), true, false, true, 0);
    }
    if (madePool)
        TempRenderTexturePool::Destroy();
    state.counters["maps"] = static_cast<double>(maps) / static_cast<double>(state.iterations());
    state.counters["draws"] = static_cast<double>(g_ForwardBenchDraws) / static_cast<double>(state.iterations());
}
// Runs with shadows first, then without; the difference in time is the cost of the shadow map.
BENCHMARK(BM_ForwardFrame1000WithShadowMap)->ArgName("shadows")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
}  // namespace
