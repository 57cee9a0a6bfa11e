// The image effect on the OpenGL ES device (llvmpipe): a 256 x 256 render
// texture drawn into another through ImageEffectBase with the inverting
// shader (its texture set on the material, every pass drawn), against a
// plain Graphics.Blit between the same two textures. Each iteration ends
// with the device's pending work finished, so both sides count the pixels.
// Real time: the device draws on its own threads.
#include <benchmark/benchmark.h>

#include <string>

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Visuals/CameraFitting.h"
#include "Game/Visuals/MapPanZoom.h"
#include "Game/Visuals/Testing/VisualsBenchmarkSupport.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "ScriptingAPI/ManagedTexture.h"
#include "Runtime/Core/Testing/BenchmarkWorlds.h"

namespace qe = QuarnEngine;

namespace
{
const int kEffectBenchSize = 256;

// Waits until the device has drawn everything it was given (glFinish).
void FinishDrawing() { static_cast<GfxDeviceGLES&>(GetGfxDevice()).GetInterface().FlushOrFinish(1); }

struct EffectScene
{
    std::string why;
    ImageEffectBase* effect = nullptr;
    qe::RenderTexture* source = nullptr;
    qe::RenderTexture* destination = nullptr;
};

EffectScene& EffectBenchScene()
{
    static EffectScene scene = [] {
        EffectScene made;
        RegisterGameBehaviours();
        RegisterGameVisuals();
        made.why = visualstest::StartVisualsGraphicsForBenchmarks();
        if (!made.why.empty())
            return made;
        qe::GameObject* object = mr::New<qe::GameObject>();
        object->Construct(mr::StringFromUtf8("Effect"));
        made.effect = object->AddComponent<ImageEffectBase>();
        if (made.effect == nullptr)
        {
            made.why = "no image effect component";
            return made;
        }
        Shader* invert = shadertest::NewShaderFromAsset(visualstest::InvertingShaderAsset());
        made.effect->shader = static_cast<qe::Shader*>(ManagedWrapperForObject(invert));
        made.source = quarnapi::NewRenderTexture(kEffectBenchSize, kEffectBenchSize, 0);
        made.destination = quarnapi::NewRenderTexture(kEffectBenchSize, kEffectBenchSize, 0);
        // Both created on the device before the timing starts.
        qe::Graphics::Blit(made.source, made.destination);
        made.effect->OnRenderImage(made.source, made.destination);
        FinishDrawing();
        return made;
    }();
    [[maybe_unused]] static const bool sceneTornDown = DestroyAtBenchmarkProgramEnd(scene);
    return scene;
}

void BM_ImageEffect_Invert256(benchmark::State& state)
{
    EffectScene& scene = EffectBenchScene();
    if (!scene.why.empty())
    {
        state.SkipWithError(scene.why.c_str());
        return;
    }
    for (auto _ : state)
    {
        scene.effect->OnRenderImage(scene.source, scene.destination);
        FinishDrawing();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ImageEffect_Invert256)->UseRealTime();

void BM_ImageEffect_PlainBlit256(benchmark::State& state)
{
    EffectScene& scene = EffectBenchScene();
    if (!scene.why.empty())
    {
        state.SkipWithError(scene.why.c_str());
        return;
    }
    for (auto _ : state)
    {
        qe::Graphics::Blit(scene.source, scene.destination);
        FinishDrawing();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ImageEffect_PlainBlit256)->UseRealTime();
}  // namespace
