// Fades and touch picking on the gameplay harness:
// - 200 sprite fades stepped once each (the fade rule's Lerp, the colour
//   read and written, the frame delta read) against the same 200 colours
//   read and written directly;
// - a began event of one touch through both of the router's filters (the
//   screen point converted through Camera.main, the two layer names looked
//   up, the point query, the hit's world touch controller asked through the
//   world's table, the interface test through the UI table, the touch
//   tracked) against the bare point query at the same world point.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Game/Audio/GameAudio.h"
#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/GameServices.h"
#include "Game/Visuals/FadeUtil.h"
#include "Game/Visuals/MapPanZoom.h"
#include "Game/Visuals/TouchPickRouter.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Kits/Gestures/TouchManager.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedGCHandle.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "ScriptingAPI/ManagedPhysics2D.h"
#include "Runtime/Core/Testing/BenchmarkWorlds.h"

namespace
{
const int kFadeCount = 200;

bool BenchControllerAnswer(QuarnEngine::GameObject*, bool* canBeTargeted)
{
    *canBeTargeted = false;
    return true;
}
QuarnEngine::Behaviour* s_BenchEventSystem = nullptr;
QuarnEngine::Behaviour* BenchEventSystem() { return s_BenchEventSystem; }
int32_t BenchRaycastHits(QuarnEngine::Behaviour*, float, float) { return 0; }

struct PickScene
{
    std::unique_ptr<gameplaytest::GameplayWorld> world;
    std::vector<QuarnEngine::SpriteRenderer*> sprites;
    TouchPickRouter* router = nullptr;
    Gestures::TouchEventArgs* began = nullptr;
    QuarnEngine::Vector2 touchWorld;
    int32_t mask = 0;
    GameWorldServices worldTable{};
    GameUiServices uiTable{};
};

// Null when the player did not start.
PickScene* PickWorld()
{
    static PickScene scene;
    [[maybe_unused]] static const bool sceneTornDown = DestroyAtBenchmarkProgramEnd(scene);
    static const bool made = [] {
        RegisterGameBehaviours();
        RegisterGameAudio();
        RegisterGameVisuals();
        if (!gameplaytest::StartGameplayPlayer().empty())
            return false;
        scene.world = std::make_unique<gameplaytest::GameplayWorld>();
        scene.world->MakeMainCamera(QuarnEngine::Vector2(0.0f, 0.0f), 4.8f);
        for (int i = 0; i < kFadeCount; ++i)
            scene.sprites.push_back(scene.world->MakeObject("Sprite", QuarnEngine::Vector2(0.0f, 0.0f))
                                        ->AddComponent<QuarnEngine::SpriteRenderer>());
        // A piece under the touch, among others on both layers.
        for (int i = 0; i < 20; ++i)
            scene.world->MakeBox("Piece", QuarnEngine::Vector2(-4.0f + 0.4f * i, 1.0f), QuarnEngine::Vector2(0.3f, 0.3f),
                                 i % 2 == 0 ? "PieceLayer" : "HeroLayer");
        scene.world->MakeBox("Touched", QuarnEngine::Vector2(0.5f, 0.5f), QuarnEngine::Vector2(1.0f, 1.0f), "PieceLayer");
        scene.worldTable.worldTouchControllerAnswer = &BenchControllerAnswer;
        SetGameWorldServices(&scene.worldTable);
        s_BenchEventSystem = scene.world->MakeObject("EventSystem", QuarnEngine::Vector2(0.0f, 0.0f))
                                 ->AddComponent<CoroutineHelpers>();
        scene.uiTable.currentEventSystem = &BenchEventSystem;
        scene.uiTable.raycastHitCount = &BenchRaycastHits;
        SetGameUiServices(&scene.uiTable);
        scene.world->Frames(2);

        scene.router = TouchPickRouter::NewRouter();
        Gestures::TouchPoint* touch = mr::New<Gestures::TouchPoint>();
        touch->id = 1;
        touch->position = QuarnEngine::Vector2(185.0f, 265.0f);
        scene.began = mr::New<Gestures::TouchEventArgs>();
        scene.began->touches =
            static_cast<ManagedArrayOf<Gestures::TouchPoint*>*>(mr::ArrayNew(mr::ClassOf<Gestures::TouchPoint>(), 1));
        scene.began->touches->Data()[0] = touch;
        scene.touchWorld = QuarnEngine::Vector2(0.5f, 0.5f);
        scene.mask = (1 << gameplaytest::GameplayWorld::LayerOf("PieceLayer")) |
                     (1 << gameplaytest::GameplayWorld::LayerOf("HeroLayer"));
        return true;
    }();
    return made ? &scene : nullptr;
}

void BM_Fades_Step200(benchmark::State& state)
{
    if (PickWorld() == nullptr)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    PickScene& scene = *PickWorld();
    // The list is native memory, which the collector does not read: each
    // fade is held by a handle of its own, or a collection during the run
    // would free it under the list.
    std::vector<ManagedObject*> fades;
    std::vector<uint32_t> handles;
    for (QuarnEngine::SpriteRenderer* sprite : scene.sprites)
    {
        ManagedObject* fade = reinterpret_cast<ManagedObject*>(FadeUtil::FadeSprite(sprite, Bool::From(true), 1e6f));
        handles.push_back(mr::GCHandleNewStrong(fade));
        mr::IteratorMoveNext(fade);
        fades.push_back(fade);
    }
    for (auto _ : state)
    {
        for (ManagedObject* fade : fades)
            mr::IteratorMoveNext(fade);
    }
    for (uint32_t handle : handles)
        mr::GCHandleFree(handle);
    benchmark::DoNotOptimize(scene.sprites.back()->get_color());
    state.SetItemsProcessed(state.iterations() * kFadeCount);
}
BENCHMARK(BM_Fades_Step200);

void BM_Fades_Write200Directly(benchmark::State& state)
{
    if (PickWorld() == nullptr)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    PickScene& scene = *PickWorld();
    float alpha = 0.0f;
    for (auto _ : state)
    {
        alpha = alpha < 1.0f ? alpha + 0.001f : 0.0f;
        for (QuarnEngine::SpriteRenderer* sprite : scene.sprites)
        {
            QuarnEngine::Color color = sprite->get_color();
            color.a = alpha;
            sprite->set_color(color);
        }
    }
    state.SetItemsProcessed(state.iterations() * kFadeCount);
}
BENCHMARK(BM_Fades_Write200Directly);

void BM_TouchPick_BeganThroughBothFilters(benchmark::State& state)
{
    if (PickWorld() == nullptr)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    PickScene& scene = *PickWorld();
    for (auto _ : state)
        scene.router->OnTouchesBegan(nullptr, scene.began);
    if (scene.router->GetActiveTouchCount() != 1)
        state.SkipWithError("the touch was not accepted");
}
BENCHMARK(BM_TouchPick_BeganThroughBothFilters);

void BM_TouchPick_BareOverlapPoint(benchmark::State& state)
{
    if (PickWorld() == nullptr)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    PickScene& scene = *PickWorld();
    for (auto _ : state)
        benchmark::DoNotOptimize(QuarnEngine::Physics2D::OverlapPoint(scene.touchWorld, scene.mask));
}
BENCHMARK(BM_TouchPick_BareOverlapPoint);
}  // namespace
