// The level's cameras on the gameplay harness: one player-loop frame of a
// level 30 units wider than the screen whose camera bounds trigger set both
// rigs up, the main and the background camera following a target that moves
// 0.04 units a frame (each rig's follow step with its bounds, the
// background's 0.3 share) and a placed screen anchor under the main camera,
// against the same frame with the rigs paused (the frame's other work: the
// player loop, the physics step and the scripts' messages).
#include <benchmark/benchmark.h>

#include <memory>

#include "Game/Visuals/CameraRig.h"
#include "Game/World/Gates/CameraBounds.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "Runtime/Core/Testing/BenchmarkWorlds.h"

namespace
{
struct BoundsScene
{
    std::unique_ptr<gameplaytest::GameplayWorld> world;
    CameraBoundsTrigger* bounds = nullptr;
    QuarnEngine::Transform* target = nullptr;
    float x = 0.0f;
    float step = 0.04f;
};

BoundsScene& CameraBoundsScene()
{
    static BoundsScene scene = [] {
        BoundsScene made;
        if (!gameplaytest::StartGameplayPlayer().empty())
            return made;
        made.world = std::make_unique<gameplaytest::GameplayWorld>();
        QuarnEngine::Camera* main = made.world->MakeMainCamera(QuarnEngine::Vector2(0.0f, 0.0f), 3.84f);
        QuarnEngine::GameObject* back = made.world->MakeObject("BackCamera", QuarnEngine::Vector2(0.0f, 0.0f));
        back->AddComponent<QuarnEngine::Camera>();
        back->AddComponent<ComponentRefs>();
        made.target = made.world->MakeObject("Followed", QuarnEngine::Vector2(0.0f, 0.0f))->get_transform();
        // The rigs follow this object, whatever else the program tagged.
        CameraRig::Ensure(main)->target = made.target;
        CameraRig::Ensure(back->GetComponent<QuarnEngine::Camera>())->target = made.target;
        made.bounds = made.world->MakeObject("Bounds", QuarnEngine::Vector2(0.0f, 0.0f))->AddComponent<CameraBoundsTrigger>();
        made.bounds->levelWidth = 5048.0f;
        made.world->MakeObject("Anchor", QuarnEngine::Vector2(0.0f, 0.0f), main->get_gameObject())->AddComponent<ScreenEdgeAnchor>();
        made.world->Frames(1);
        return made;
    }();
    [[maybe_unused]] static const bool sceneTornDown = DestroyAtBenchmarkProgramEnd(scene);
    return scene;
}

// The target walks between 0 and 30 and back.
void RunFrame(BoundsScene& scene)
{
    scene.x += scene.step;
    if (scene.x > 30.0f || scene.x < 0.0f)
        scene.step = -scene.step;
    scene.target->set_position(QuarnEngine::Vector3(scene.x, 0.0f, 0.0f));
    scene.world->Frames(1);
}

void BM_CameraBounds_FrameRigsFollowing(benchmark::State& state)
{
    BoundsScene& scene = CameraBoundsScene();
    if (scene.world == nullptr)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    scene.bounds->ResumeRigs();
    for (auto _ : state)
        RunFrame(scene);
    benchmark::DoNotOptimize(scene.bounds->mainRig->get_transform()->get_position().x);
}
BENCHMARK(BM_CameraBounds_FrameRigsFollowing);

void BM_CameraBounds_FrameRigsPaused(benchmark::State& state)
{
    BoundsScene& scene = CameraBoundsScene();
    if (scene.world == nullptr)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    scene.bounds->PauseRigs();
    for (auto _ : state)
        RunFrame(scene);
    benchmark::DoNotOptimize(scene.bounds->mainRig->get_transform()->get_position().x);
    scene.bounds->ResumeRigs();
}
BENCHMARK(BM_CameraBounds_FrameRigsPaused);
}  // namespace
