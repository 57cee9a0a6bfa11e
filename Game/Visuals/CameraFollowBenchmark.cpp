// The parallax step on the gameplay harness's player: a CameraFollow over 8
// layers stepping after a camera move (the camera read, each layer read,
// eased and written through the scripting API), against 8 bare position
// writes of the same layers.
#include <benchmark/benchmark.h>

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Visuals/CameraFitting.h"
#include "Game/Visuals/MapPanZoom.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "Runtime/Core/Testing/BenchmarkWorlds.h"

namespace
{
const int kParallaxLayers = 8;

// A null follow marks a scene whose player did not start; both benchmarks test it before they
// touch the other pointers.
struct ParallaxScene
{
    QuarnEngine::Transform* camera = nullptr;
    CameraFollow* follow = nullptr;
    ManagedArrayOf<QuarnEngine::Transform*>* layers = nullptr;
};

QuarnEngine::GameObject* NewBenchObject(const char* name)
{
    QuarnEngine::GameObject* object = mr::New<QuarnEngine::GameObject>();
    object->Construct(mr::StringFromUtf8(name));
    return object;
}

// Both benchmarks call this ahead of their timed loop; the first call builds the scene and later
// ones hand back the same one.
ParallaxScene& ParallaxBenchScene()
{
    static ParallaxScene scene = [] {
        ParallaxScene made;
        // Registered before the player starts and before AddComponent asks for CameraFollow.
        RegisterGameBehaviours();
        RegisterGameVisuals();
        if (!gameplaytest::StartGameplayPlayer().empty())
            return made;
        made.camera = NewBenchObject("ParallaxCamera")->get_transform();
        made.layers = static_cast<ManagedArrayOf<QuarnEngine::Transform*>*>(
            mr::ArrayNew(mr::ClassOf<QuarnEngine::Transform>(), kParallaxLayers));
        for (int32_t i = 0; i < kParallaxLayers; ++i)
            made.layers->Set(i, NewBenchObject("Layer")->get_transform());
        made.follow = NewBenchObject("Parallax")->AddComponent<CameraFollow>();
        made.follow->layers = made.layers;
        made.follow->factor = 0.5f;
        made.follow->layerStep = 0.25f;
        made.follow->speed = 5.0f;
        // Assigned by hand because no frame runs here: the benchmark calls StepLayers directly.
        made.follow->cameraTransform = made.camera;
        // Kept alive for the process by the engine objects they wrap.
        return made;
    }();
    // A static initialised after the scene, so the teardown is registered once however often this
    // function is called.
    [[maybe_unused]] static const bool sceneTornDown = DestroyAtBenchmarkProgramEnd(scene);
    return scene;
}

void BM_CameraFollow_EightLayers(benchmark::State& state)
{
    ParallaxScene& scene = ParallaxBenchScene();
    if (scene.follow == nullptr)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    float x = 0.0f;
    for (auto _ : state)
    {
        // The camera must move between steps or there is no offset to apply; x climbs by 0.1 and
        // wraps to 0 once it has passed 100, which keeps the positions small.
        x = x > 100.0f ? 0.0f : x + 0.1f;
        scene.camera->set_position(QuarnEngine::Vector3(x, 0.0f, -10.0f));
        // With speed 5 a step of 0.02 s eases by 5 x 0.02 = 0.1 of the offset.
        scene.follow->StepLayers(0.02f);
    }
    benchmark::DoNotOptimize(scene.follow->lastPosition);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CameraFollow_EightLayers);

void BM_CameraFollow_DirectWrites(benchmark::State& state)
{
    ParallaxScene& scene = ParallaxBenchScene();
    if (scene.follow == nullptr)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    float x = 0.0f;
    for (auto _ : state)
    {
        x = x > 100.0f ? 0.0f : x + 0.1f;
        scene.camera->set_position(QuarnEngine::Vector3(x, 0.0f, -10.0f));
        // The camera write above is timed in both benchmarks, so the difference between them comes
        // from StepLayers against these eight reads and writes.
        for (int32_t i = 0; i < kParallaxLayers; ++i)
            scene.layers->Get(i)->set_position(QuarnEngine::Vector3(-x, static_cast<float>(i), 0.0f));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CameraFollow_DirectWrites);
}  // namespace
