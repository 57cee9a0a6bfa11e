// A frame of the player loop over the sample scene on Mesa (llvmpipe): the
// off-screen camera drawing two sprites into the 64 x 64 render texture, the
// on-screen camera drawing them and the GUI texture on a 128 x 128 screen,
// presented; against a frame that only clears the same targets (the same
// cameras with the sprites and the GUI texture inactive). Real time: the
// device's work runs on llvmpipe's threads.
#include <benchmark/benchmark.h>

#include <string>

#include "Runtime/Camera/GUITexture/GUITexture.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Meshes/SpriteRenderer/SpriteRenderer.h"
#include "Tools/SampleData/FirstPictureScene.h"
#include "Tools/SampleData/Testing/PlayerHarnessTestSupport.h"
#include "Runtime/Core/Testing/BenchmarkWorlds.h"

namespace
{
// Started on first use; stopped when the benchmarks have run.
sampletest::PlayerHarness* StartedPlayer(benchmark::State& state)
{
    static sampletest::PlayerHarness harness;
    static const std::string failure = [] {
        std::string started = harness.Start(128, 128);
        StopAtBenchmarkProgramEnd([] { harness.Stop(); });
        return started;
    }();
    if (!failure.empty())
    {
        state.SkipWithError(failure.c_str());
        return nullptr;
    }
    return &harness;
}

void RunFrames(benchmark::State& state, bool drawScene)
{
    if (StartedPlayer(state) == nullptr)
        return;
    FirstPictureAssets assets;
    FirstPictureScene scene;
    if (!CreateFirstPictureAssets(assets) || !CreateFirstPictureScene(assets, scene))
    {
        state.SkipWithError("the first picture cannot be made");
        DestroyFirstPicture(assets, scene);
        return;
    }
    if (!drawScene)
    {
        scene.spriteA->GetGameObject().SetActive(false);
        scene.spriteB->GetGameObject().SetActive(false);
        scene.inset->GetGameObject().SetActive(false);
    }
    // The first frame creates the render texture and compiles the programs.
    sampletest::PlayerHarness::RenderFrame();
    for (auto _ : state)
        sampletest::PlayerHarness::RenderFrame();
    DestroyFirstPicture(assets, scene);
}

void BM_FirstPictureFrame(benchmark::State& state) { RunFrames(state, true); }
void BM_ClearOnlyFrame(benchmark::State& state) { RunFrames(state, false); }

BENCHMARK(BM_FirstPictureFrame)->UseRealTime();
BENCHMARK(BM_ClearOnlyFrame)->UseRealTime();
}  // namespace
