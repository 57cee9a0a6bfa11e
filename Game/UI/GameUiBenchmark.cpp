// The game UI on the gameplay harness's player.
//
// HUD: a hub KeyDown of w reaching the HUD (the hub's dispatch, the type
// compare, the integer rule, the raycast gate, PressActionB and its post of
// ActionBPressed) against PressActionB called directly (the same post). The
// hub is the program's: other benchmarks' directors turn action B off and
// the overlay's posts hide the HUD, so each side turns action B on and the
// HUD interactive before it times, and skips if they did not hold.
//
// Tickers: the per-frame step of 100 realtime tickers (mid-countdown, so each
// reads the real time, truncates and finds its shown value unchanged)
// against one real-time read and 100 integer compares.
//
// Overlay: a Show/Hide pair (outside a ready scene: placed at once, then
// slid out by two move tweens) followed by two frames of one second each,
// which finish the slide, against the pair's six hub posts and two touch
// switches made as direct calls followed by the same two frames.
#include <benchmark/benchmark.h>

#include <vector>

#include "Game/UI/Testing/GameUiHarnessDefinitions.h"
#include "Game/UI/Testing/HudTestCanvas.h"

#include "Game/Core/GameFlow.h"
#include "Game/Core/LevelState.h"
#include "Game/UI/Hud/GameHud.h"
#include "Game/UI/Panels/InfoPanels.h"
#include "ScriptingAPI/Application.h"
#include "Game/UI/ScreenOverlay.h"
#include "Game/UI/UiEvents.h"
#include "Game/World/Hero/TouchTarget.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Testing/BenchmarkWorlds.h"

namespace
{
struct UiBenchScene
{
    // Kept until the benchmarks have run (the program tears the world down
    // before the engine's clean-ups).
    gameplaytest::GameplayWorld* world = nullptr;
    GameHud* hud = nullptr;
    ScreenOverlay* overlay = nullptr;
    ManagedString* keyDown = nullptr;
    ManagedObject* keyW = nullptr;
    ManagedString* hideTypes[4] = {};
    ManagedString* showTypes[2] = {};
    std::vector<RealtimeTicker*> tickers;
};

UiBenchScene& BenchScene()
{
    static UiBenchScene scene = [] {
        UiBenchScene made;
        if (!gameuitest::StartGameUiPlayer().empty())
            return made;
        InstallGameUiServices();
        PlayerPrefs::SetBackend(&hudtest::Prefs());
        hudtest::LoadLevelTables({{101, 0, 0, 0, 0, 0, 0, 1, true}}, {{1, 5, std::nullopt, 101, 1}});
        LevelStateManager::Instance()->SetCurrentLevelOnly(101);
        made.world = new gameplaytest::GameplayWorld();
        TearDownAtBenchmarkProgramEnd([world = made.world] { delete world; });
        hudtest::HudCanvas canvas = hudtest::MakeHudCanvas(*made.world);
        hudtest::Activate(canvas);
        made.world->Frames(12);
        made.hud = canvas.hud;
        made.overlay = ScreenOverlay::Instance();
        made.keyDown = mr::StringFromUtf8(uievent::KeyDown);
        int32_t w = 119;
        made.keyW = mr::ValueBox(mr::ClassOf<int32_t>(), &w);
        const char* hides[] = {uievent::HideHud, uievent::HidePointer, uievent::HidePopup, uievent::HideCursor};
        for (int i = 0; i < 4; ++i)
            made.hideTypes[i] = mr::StringFromUtf8(hides[i]);
        made.showTypes[0] = mr::StringFromUtf8(uievent::ShowHud);
        made.showTypes[1] = mr::StringFromUtf8(uievent::ShowCursor);
        for (int i = 0; i < 100; ++i)
        {
            RealtimeTicker* ticker = made.world->MakeObject("Ticker", QuarnEngine::Vector2(0.0f, 0.0f))->AddComponent<RealtimeTicker>();
            // Long enough never to end while the benchmarks run; no text to write.
            ticker->SetTime(1.0e6f);
            made.tickers.push_back(ticker);
        }
        made.world->Frames(1);
        // The strings and boxes stay referenced by the engine objects' statics
        // for the process; pin them for the benchmark's life.
        for (ManagedObject* kept : {static_cast<ManagedObject*>(made.keyDown), made.keyW})
            mr::GCHandleNewStrong(kept);
        for (ManagedString* kept : made.hideTypes)
            mr::GCHandleNewStrong(kept);
        for (ManagedString* kept : made.showTypes)
            mr::GCHandleNewStrong(kept);
        return made;
    }();
    [[maybe_unused]] static const bool sceneTornDown = DestroyAtBenchmarkProgramEnd(scene);
    return scene;
}

// Action B on and the HUD blocking raycasts, set through the hub as a level
// does; false if the HUD did not take them.
bool ReadyActionB(UiBenchScene& scene)
{
    EventHub* hub = EventHub::Instance();
    int32_t on = 1;
    hub->SendWithData(mr::StringFromUtf8(uievent::SetActionBEnabled), mr::ValueBox(mr::ClassOf<int32_t>(), &on));
    hub->SendWithData(mr::StringFromUtf8(uievent::SetHudInteractive), mr::ValueBox(mr::ClassOf<int32_t>(), &on));
    return scene.hud->actionBEnabled.IsTrue() && scene.hud->hudGroup->get_blocksRaycasts().IsTrue();
}

void BM_Hud_KeyDownThroughTheHub(benchmark::State& state)
{
    UiBenchScene& scene = BenchScene();
    if (scene.hud == nullptr)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    if (!ReadyActionB(scene))
    {
        state.SkipWithError("the HUD kept action B off");
        return;
    }
    EventHub* hub = EventHub::Instance();
    for (auto _ : state)
        hub->SendWithData(scene.keyDown, scene.keyW);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Hud_KeyDownThroughTheHub);

void BM_Hud_PressActionBDirectly(benchmark::State& state)
{
    UiBenchScene& scene = BenchScene();
    if (scene.hud == nullptr)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    if (!ReadyActionB(scene))
    {
        state.SkipWithError("the HUD kept action B off");
        return;
    }
    for (auto _ : state)
        scene.hud->PressActionB();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Hud_PressActionBDirectly);

void BM_Tickers_Step100(benchmark::State& state)
{
    UiBenchScene& scene = BenchScene();
    if (scene.tickers.empty())
    {
        state.SkipWithError("the player did not start");
        return;
    }
    for (auto _ : state)
    {
        for (RealtimeTicker* ticker : scene.tickers)
            ticker->Update();
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_Tickers_Step100);

void BM_Tickers_OneReadAnd100Compares(benchmark::State& state)
{
    UiBenchScene& scene = BenchScene();
    if (scene.tickers.empty())
    {
        state.SkipWithError("the player did not start");
        return;
    }
    std::vector<int32_t> shown(100, -1);
    for (auto _ : state)
    {
        const float now = QuarnEngine::Time::get_realtimeSinceStartup();
        const int32_t value = static_cast<int32_t>(1.0e6f - now);
        int32_t changed = 0;
        for (int32_t& last : shown)
        {
            benchmark::DoNotOptimize(last);
            if (last != value)
                ++changed;
        }
        benchmark::DoNotOptimize(changed);
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_Tickers_OneReadAnd100Compares);

void BM_Overlay_ShowHideWithTheirFrames(benchmark::State& state)
{
    UiBenchScene& scene = BenchScene();
    if (scene.overlay == nullptr)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    GameFlow::Settings()->ready = Bool::From(false);
    for (auto _ : state)
    {
        scene.overlay->Show();
        scene.overlay->Hide();
        scene.world->FramesAtRate(2, 1);
    }
    GameFlow::Settings()->ready = Bool::From(true);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Overlay_ShowHideWithTheirFrames);

void BM_Overlay_SixPostsWithTheSameFrames(benchmark::State& state)
{
    UiBenchScene& scene = BenchScene();
    if (scene.overlay == nullptr)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    EventHub* hub = EventHub::Instance();
    for (auto _ : state)
    {
        TouchTarget::SetInputEnabled(Bool::From(false));
        for (ManagedString* type : scene.hideTypes)
            hub->Send(type);
        TouchTarget::SetInputEnabled(Bool::From(true));
        for (ManagedString* type : scene.showTypes)
            hub->Send(type);
        scene.world->FramesAtRate(2, 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Overlay_SixPostsWithTheSameFrames);
}  // namespace
