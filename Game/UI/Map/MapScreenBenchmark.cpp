// The world-map screen on the gameplay harness: its first Open, which makes
// the nine level buttons (each a clone of the button prefab, parented,
// refreshed from the save and the tables), against a later Open with the
// buttons already made (the same arrows, fade start, indicator and jump to
// the start page). Between iterations, untimed, the first-open case
// destroys the nine buttons and both stop the screen's fades.
#include <benchmark/benchmark.h>

#include <vector>

#include "Game/Core/SaveData.h"
#include "Game/Core/SaveManager.h"
#include "Game/UI/Map/MapScreen.h"
#include "Game/UI/Testing/GameUiHarness.h"
#include "Game/UI/Testing/HudTestCanvas.h"
#include "Game/Visuals/MapPanZoom.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "UI/Controls/Button.h"
#include "UI/Graphics/Image.h"
#include "UI/Text/Text.h"
#include "Runtime/Core/Testing/BenchmarkWorlds.h"

namespace
{
namespace qe = QuarnEngine;
using qe::Vector2;

// One scene serves both benchmarks, so buttons made by one are still there when the other starts.
// The pointers stay null until the build in MapWorld gets that far.
struct MapBenchScene
{
    gameplaytest::GameplayWorld* world = nullptr;
    MapScreen* screen = nullptr;
};

// Each graphic is a white 10 x 10 image at its parent's middle.
qe::UI::Image* BenchGraphic(gameplaytest::GameplayWorld& world, const char* name, qe::GameObject* parent)
{
    return hudtest::HudImage(hudtest::HudElement(world, name, parent, Vector2(0.0f, 0.0f), Vector2(10.0f, 10.0f)),
                             qe::Color(1.0f, 1.0f, 1.0f, 1.0f));
}

// Null when the player did not start.
MapBenchScene* MapWorld()
{
    static MapBenchScene scene;
    // The initialiser runs on the first call only. A false result is kept as well: after a failed
    // start, later calls return null without trying again.
    static const bool made = [] {
        if (!gameuitest::StartGameUiPlayer().empty())
            return false;
        InstallGameUiServices();
        PlayerPrefs::SetBackend(&hudtest::Prefs());
        std::vector<LevelInfoRow> levels;
        std::vector<GroupInfoRow> groups;
        for (int32_t i = 1; i <= 9; ++i)
        {
            // Group i gets level 100 + i and the total 10 + i, so the button for group 3 shows a
            // total of 13. Without these rows the button refresh would take its missing-entry
            // path.
            levels.push_back({100 + i, 0, 0, 0, 0, 0, 0, i, false});
            groups.push_back({i, 10 + i, std::nullopt, 100 + i, 0});
        }
        hudtest::LoadLevelTables(levels, groups);
        SaveManager* save = SaveManager::Instance();
        save->data = SaveManager::NewSaveData(mr::StringFromUtf8("device"));
        save->keepsFile = Bool::From(true);
        // Five records give u = b = 5, so a first Open refreshes both kinds of button: 1-5
        // unlocked and 6-9 locked.
        for (int32_t group = 1; group <= 5; ++group)
            save->data->groups->set_Item(SaveKey(group), GroupRecord::New());

        gameplaytest::GameplayWorld& world = *(scene.world = new gameplaytest::GameplayWorld());
        // The world is made with new and deleted by this hook at the program's end, since the
        // static scene holds only a plain pointer to it.
        TearDownAtBenchmarkProgramEnd([world = &world] { delete world; });
        MapPanZoom* map = world.MakeObject("Map", Vector2(0.0f, 0.0f))->AddComponent<MapPanZoom>();
        map->pageSize = Vector2(256.0f, 64.0f);
        qe::GameObject* root = world.MakeObject("MapScreen", Vector2(0.0f, 0.0f));
        root->AddComponent<qe::RectTransform>();
        MapScreen* screen = root->AddComponent<MapScreen>();
        screen->mapGroup = root->AddComponent<qe::CanvasGroup>();
        screen->pageControls = root->AddComponent<qe::CanvasGroup>();
        screen->previousArrow = BenchGraphic(world, "Previous", root);
        screen->nextArrow = BenchGraphic(world, "Next", root);
        screen->pageIndicator = BenchGraphic(world, "Indicator", root);
        screen->pageMarkers = mr::New<System::Collections::Generic::List<ManagedObject*>>();
        for (int32_t i = 0; i < 9; ++i)
            screen->pageMarkers->Add(BenchGraphic(world, "Marker", root));
        screen->buttonContainer = hudtest::HudElement(world, "Buttons", root, Vector2(0.0f, 0.0f), Vector2(300.0f, 60.0f))->get_transform();
        // The prefab has no parent, so it lies outside the button container and ClearButtons,
        // which destroys only listed clones, leaves it for the next Open.
        qe::GameObject* prefab = hudtest::HudElement(world, "ButtonPrefab", nullptr, Vector2(0.0f, 0.0f), Vector2(40.0f, 40.0f));
        LevelButton* button = prefab->AddComponent<LevelButton>();
        button->numberText = hudtest::HudText(hudtest::HudElement(world, "Number", prefab, Vector2(0.0f, 0.0f), Vector2(40.0f, 10.0f)));
        button->infoText = hudtest::HudText(hudtest::HudElement(world, "Info", prefab, Vector2(0.0f, 0.0f), Vector2(40.0f, 10.0f)));
        button->thumbnail = BenchGraphic(world, "Thumb", prefab);
        button->buttonBehaviour = button->thumbnail->get_gameObject()->AddComponent<qe::UI::Button>();
        button->unlockedObject = hudtest::HudElement(world, "Open", prefab, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f))->get_transform();
        button->lockedObject = hudtest::HudElement(world, "Shut", prefab, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f))->get_transform();
        screen->levelButtonPrefab = prefab;
        screen->panZoom = map;
        // The screen's fields are filled before these frames, in which its Start runs and hides
        // it. The first timed Open therefore finds a started, hidden screen.
        world.Frames(10);
        scene.screen = screen;
        return true;
    }();
    return made ? &scene : nullptr;
}

// Destroys the buttons' whole objects, then empties the list, because an empty list is what makes
// the next Open build nine again. It runs before the first Open too, so the list must already
// exist by then. DestroyNow finishes the work inside the untimed part.
void ClearButtons(MapScreen* screen)
{
    for (int32_t i = 0; i < screen->levelButtons->get_Count(); ++i)
        qe::Object::DestroyNow(static_cast<qe::Component*>(screen->levelButtons->get_Item(i))->get_gameObject());
    screen->levelButtons->Clear();
}

void BM_MapScreen_FirstOpenMakingNineButtons(benchmark::State& state)
{
    MapBenchScene* scene = MapWorld();
    if (scene == nullptr)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        ClearButtons(scene->screen);
        // No frame runs in this loop, so fades never end by themselves. Without the stop, each
        // Open would leave its coroutines on top of the earlier ones.
        scene->screen->StopAllCoroutines();
        state.ResumeTiming();
        scene->screen->Open();
    }
    // One item is one Open, not one button: the time per item covers nine buttons.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MapScreen_FirstOpenMakingNineButtons);

void BM_MapScreen_LaterOpen(benchmark::State& state)
{
    MapBenchScene* scene = MapWorld();
    if (scene == nullptr)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    // This untimed Open makes the buttons when this benchmark runs alone through a filter;
    // otherwise the first iteration would include their creation.
    scene->screen->Open();
    for (auto _ : state)
    {
        // The pause and resume pair has a cost of its own. Both benchmarks pay it once per
        // iteration, so their difference still reflects the buttons.
        state.PauseTiming();
        scene->screen->StopAllCoroutines();
        state.ResumeTiming();
        scene->screen->Open();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MapScreen_LaterOpen);
}  // namespace
