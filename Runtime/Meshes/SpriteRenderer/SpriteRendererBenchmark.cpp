// One frame of sprite drawing on the recording device (recording off):
// 2,000 and 10,000 sprite renderers over 4 textures, half of them off-screen
// (culled, so never drawn). Batched: one run per texture through the batch
// draw, its vertices written by jobs on the global queue. Unbatched: every
// visible node drawn alone. The nodes are filled once, outside the timing;
// each iteration ends the device's dynamic-buffer frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Core/Jobs/JobsTestSupport.h"
#include "Runtime/GfxDevice/ShaderChannels.h"
#include "Runtime/Meshes/SpriteRenderer/Testing/SpriteTestSupport.h"

namespace
{
// The sprite fixture run outside gtest.
class SpriteField : public spritetest::SpriteTest
{
public:
    explicit SpriteField(int renderers)
    {
        SetUp();
        VBO().keepDraws = false;
        for (int t = 0; t < 4; ++t)
        {
            Texture2D* texture = MakeTexture(64, 64);
            sprites.push_back(MakeSprite(texture, Rectf{0, 0, 64, 64}));
        }
        // Renderer i uses texture i % 4; odd renderers are off-screen.
        const int visible = renderers / 2;
        nodes.resize(static_cast<size_t>(visible));
        runs.resize(4);
        int filled = 0;
        for (int i = 0; i < renderers; ++i)
        {
            SpriteRenderer* renderer = MakeSpriteRenderer("S", sprites[static_cast<size_t>(i / 2 % 4)]);
            renderer->GetGameObject().QueryComponent<Transform>()->SetLocalPosition(
                Vector3f(static_cast<float>(i % 100), static_cast<float>(i / 100), 0));
            renderer->UpdateTransformAndBounds();
            if (i % 2 != 0)
                continue;
            const RenderNodeFillRequest request{renderer, 1.0f, static_cast<uint32_t>(filled), &memory.allocator};
            if (renderer->FillRenderNode(nodes.data(), request) == filled)
            {
                runs[static_cast<size_t>(i / 2 % 4)].push_back(BatchRunEntry{static_cast<uint32_t>(filled), 0});
                ++filled;
            }
        }
        nodeCount = filled;
        bindings.channelMask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) |
                               (1u << kShaderChannelTexCoord0);
    }

    ~SpriteField() override
    {
        for (int i = 0; i < nodeCount; ++i)
            ReleaseRenderNode(nodes.data(), i);
        TearDown();
    }

    void EndFrame() { VBO().EndFrame(DynamicVBO::AdvanceFrame()); }

    void TestBody() override {}

    std::vector<Sprite*> sprites;
    std::vector<RenderNode> nodes;
    std::vector<std::vector<BatchRunEntry>> runs;
    ShaderChannelBindings bindings;
    int nodeCount = 0;
    renderertest::NodeMemory memory;
};

void BM_SpriteFrame_Batched(benchmark::State& state)
{
    jobstest::GlobalQueueScope jobs;
    SpriteField field(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        for (const std::vector<BatchRunEntry>& run : field.runs)
            Quarn::DrawSpriteNodesBatched(field.nodes.data(),
                                          BatchRunRecord{run.data(), static_cast<int>(run.size()), true},
                                          field.bindings);
        field.EndFrame();
    }
    state.SetItemsProcessed(state.iterations() * field.nodeCount);
}
BENCHMARK(BM_SpriteFrame_Batched)->Arg(2000)->Arg(10000)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_SpriteFrame_Unbatched(benchmark::State& state)
{
    jobstest::GlobalQueueScope jobs;
    SpriteField field(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        for (const std::vector<BatchRunEntry>& run : field.runs)
            for (const BatchRunEntry& entry : run)
                Quarn::DrawSpriteNode(field.nodes.data(), static_cast<int>(entry.nodeIndex), field.bindings, 0);
        field.EndFrame();
    }
    state.SetItemsProcessed(state.iterations() * field.nodeCount);
}
BENCHMARK(BM_SpriteFrame_Unbatched)->Arg(2000)->Arg(10000)->UseRealTime()->Unit(benchmark::kMicrosecond);
}  // namespace
