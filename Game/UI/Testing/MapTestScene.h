// The map screen's scene made in code for the game UI's tests: the level
// and group tables of nine levels, save records built in code and a
// MapScreen (arrows, nine markers 2 units apart, indicator, button prefab,
// developer switch) over a real MapPanZoom of nine pages, with the main
// camera and the gesture kit's touch manager. Tests only.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "Game/UI/Testing/GameUiHarness.h"
#include "Game/UI/Testing/HudTestCanvas.h"

#include "Game/Core/LevelState.h"
#include "Game/Core/SaveData.h"
#include "Game/Core/SaveManager.h"
#include "Game/UI/Hud/GameHud.h"
#include "Game/UI/Map/MapScreen.h"
#include "Game/UI/UiEvents.h"
#include "Game/Visuals/MapPanZoom.h"
#include "Kits/Gestures/TouchManager.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "UI/Controls/Button.h"
#include "UI/Controls/Toggle.h"
#include "UI/Graphics/Image.h"
#include "UI/Text/Text.h"

namespace maptest
{
namespace qe = QuarnEngine;
using qe::Vector2;
using qe::Vector3;
using System::Collections::Generic::List;

// Levels 101-109 in groups 1-9, group g holding 10 + g pieces, its start
// gate 20 + g; skipGroup's entry left out of the group table.
inline void LoadNineLevels(int32_t skipGroup = 0)
{
    std::vector<LevelInfoRow> levels;
    std::vector<GroupInfoRow> groups;
    for (int32_t i = 1; i <= 9; ++i)
    {
        LevelInfoRow level;
        level.levelId = 100 + i;
        level.groupId = i;
        levels.push_back(level);
        // The level row is already added at this point, so a skipped group still has a level
        // naming it. With skipGroup 5 there are nine level rows and eight group rows, and level
        // 105 points at a group with no entry. The default 0 matches no group.
        if (i == skipGroup)
            continue;
        // For i = 3 the row reads group 3, total 13, first level 103, start gate 23. The distinct
        // ranges let a test tell from a number alone which field it came from.
        GroupInfoRow group;
        group.groupId = i;
        group.totalCount = 10 + i;
        group.firstLevelId = 100 + i;
        group.startGateId = 20 + i;
        groups.push_back(group);
    }
    hudtest::LoadLevelTables(levels, groups);
}

// A save with groups 1..u, group g's best g; the last group done when asked.
inline void SetProgress(int32_t unlocked, bool lastDone)
{
    SaveManager* save = SaveManager::Instance();
    // A new data object replaces the current one, so nothing from an earlier call carries over.
    // The fixture's TearDown puts the earlier object back.
    save->data = SaveManager::NewSaveData(mr::StringFromUtf8("device"));
    save->keepsFile = Bool::From(true);
    for (int32_t group = 1; group <= unlocked; ++group)
    {
        GroupRecord* record = GroupRecord::New();
        record->best = group;
        // Only group 9 can be marked done, so lastDone has no effect when unlocked is below 9:
        // SetProgress(3, true) writes bests 1, 2 and 3, each with state 0.
        record->state = lastDone && group == 9 ? 1 : 0;
        save->data->groups->set_Item(SaveKey(group), record);
    }
}

// Compares exactly, with no tolerance, so it suits colours that were assigned and not ones that
// were blended or read back from a picture. The three colour channels must all equal grey.
inline bool IsColour(qe::UI::CanvasGraphic* graphic, float grey, float alpha = 1.0f)
{
    const qe::Color c = graphic->GetColour();
    return c.r == grey && c.g == grey && c.b == grey && c.a == alpha;
}

// A null text is caught here and never reaches StringToUtf8.
inline std::string TextOf(qe::UI::Text* text) { return text->GetText() != nullptr ? mr::StringToUtf8(text->GetText()) : ""; }

// Each test runs between a snapshot and a restore of the state the map screen shares with the rest
// of the program: the save data, the level state and the preference store. A test usually calls
// SetProgress, then MakeScreen, then StartUp, and only then looks at buttons, markers or events.
class MapSceneTest : public gameuitest::GameUiWorldTest
{
protected:
    void SetUp() override
    {
        // The base comes first because it starts the player and makes the world that the camera
        // and touch manager below are made in.
        gameuitest::GameUiWorldTest::SetUp();
        m_PrefsBefore = PlayerPrefs::GetBackend();
        PlayerPrefs::SetBackend(&hudtest::Prefs());
        gameuitest::RecordHubEventTexts({uievent::MapClosed, uievent::LevelButtonPressed});
        // Recording is already on, so the list is emptied to keep events from before the test out
        // of Heard's counts.
        gameplaytest::HubEvents().clear();
        world->MakeMainCamera(Vector2(0.0f, 0.0f), 4.8f);
        manager = world->MakeTouchManager();
        // Keeps the pointer, not a copy. SetProgress swaps in another object, so this one keeps
        // its contents, but a test that edits the data without calling SetProgress first would
        // change the saved object too.
        m_SavedData = SaveManager::Instance()->data;
        m_SavedKeeps = SaveManager::Instance()->keepsFile.IsTrue();
        m_Group = LevelStateManager::Instance()->currentGroup;
        m_Target = LevelStateManager::Instance()->targetLevel;
        LoadNineLevels();
    }
    void TearDown() override
    {
        // Switched off whether or not the test turned it on, so that developer mode cannot reach
        // the next test.
        GameHud::SetDeveloperMode(Bool::From(false));
        SaveManager::Instance()->data = m_SavedData;
        SaveManager::Instance()->keepsFile = Bool::From(m_SavedKeeps);
        LevelStateManager::Instance()->currentGroup = m_Group;
        LevelStateManager::Instance()->targetLevel = m_Target;
        gameuitest::GameUiWorldTest::TearDown();
        // Restored last, after the base has destroyed the world, so preferences written during
        // that destruction still go to the test store.
        PlayerPrefs::SetBackend(m_PrefsBefore);
    }

    // The screen's and the map's start-ups, and the map's delayed move to
    // its start page (0.1 s later).
    void StartUp() { world->Frames(10); }

    qe::UI::Image* Graphic(const char* name, qe::GameObject* parent, Vector2 at)
    {
        qe::GameObject* object = hudtest::HudElement(*world, name, parent, Vector2(0.0f, 0.0f), Vector2(10.0f, 10.0f));
        // HudElement places by anchored position, so the object is made at zero and then moved in
        // world space. The at argument is therefore in world units, the same units IndicatorAt and
        // MarkerAt report.
        object->get_transform()->set_position(Vector3(at.x, at.y, 0.0f));
        return hudtest::HudImage(object, qe::Color(1.0f, 1.0f, 1.0f, 1.0f));
    }

    // The button prefab: number and info texts, a button, a thumbnail and the
    // two state objects.
    qe::GameObject* MakeButtonPrefab()
    {
        // Has no parent, so it stands outside the screen's canvas and serves only as the model for
        // the level buttons.
        qe::GameObject* prefab = hudtest::HudElement(*world, "LevelButtonPrefab", nullptr, Vector2(0.0f, 0.0f), Vector2(40.0f, 40.0f));
        LevelButton* button = prefab->AddComponent<LevelButton>();
        button->numberText = hudtest::HudText(hudtest::HudElement(*world, "Number", prefab, Vector2(0.0f, 10.0f), Vector2(40.0f, 10.0f)));
        button->infoText = hudtest::HudText(hudtest::HudElement(*world, "Info", prefab, Vector2(0.0f, -10.0f), Vector2(40.0f, 10.0f)));
        button->thumbnail = hudtest::HudImage(hudtest::HudElement(*world, "Thumb", prefab, Vector2(0.0f, 0.0f), Vector2(20.0f, 20.0f)),
                                              qe::Color(1.0f, 1.0f, 1.0f, 1.0f));
        // The button sits on the thumbnail's object, not on the prefab's root, so a test that
        // presses a level button has to aim at the thumbnail.
        button->buttonBehaviour = button->thumbnail->get_gameObject()->AddComponent<qe::UI::Button>();
        button->unlockedObject = hudtest::HudElement(*world, "Open", prefab, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f))->get_transform();
        button->lockedObject = hudtest::HudElement(*world, "Shut", prefab, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f))->get_transform();
        return prefab;
    }

    // The screen over a map of nine pages; markers 2 units apart along
    // y = -3, the indicator far from all of them. Started in the next frame.
    MapScreen* MakeScreen()
    {
        // Call once per test, before any frame runs: the fields are filled in after the components
        // are added, and the screen needs them when it starts. A second call would append to
        // markers, leaving MarkerAt(0) on the first screen's marker.
        qe::GameObject* mapObject = world->MakeObject("Map", Vector2(0.0f, 0.0f));
        map = mapObject->AddComponent<MapPanZoom>();
        map->pageSize = Vector2(256.0f, 64.0f);
        map->pageCount = Vector2(8.0f, 0.0f);

        root = world->MakeObject("MapScreen", Vector2(0.0f, 0.0f));
        root->AddComponent<qe::RectTransform>();
        root->AddComponent<qe::Canvas>()->set_renderMode(qe::RenderMode::ScreenSpaceOverlay);
        screen = root->AddComponent<MapScreen>();
        screen->mapGroup = root->AddComponent<qe::CanvasGroup>();
        qe::GameObject* controls = hudtest::HudElement(*world, "Controls", root, Vector2(0.0f, 0.0f), Vector2(300.0f, 100.0f));
        screen->pageControls = controls->AddComponent<qe::CanvasGroup>();
        screen->previousArrow = Graphic("Previous", controls, Vector2(-9.0f, 0.0f));
        screen->nextArrow = Graphic("Next", controls, Vector2(9.0f, 0.0f));
        screen->pageMarkers = mr::New<List<ManagedObject*>>();
        for (int32_t i = 0; i < 9; ++i)
        {
            // Marker 0 is at x = -8, marker 4 at 0 and marker 8 at 8, so the row is centred and no
            // two markers share a position.
            qe::UI::Image* marker = Graphic("Marker", controls, Vector2(-8.0f + 2.0f * i, -3.0f));
            // MarkerEnabled reads this component, so every marker needs one.
            marker->get_gameObject()->AddComponent<qe::UI::Button>();
            screen->pageMarkers->Add(marker);
            // The same marker is kept in a plain vector, so the tests can index it without casting
            // from the managed list.
            markers.push_back(marker);
        }
        // At y = 50 it is 53 units above the marker row, so finding it on a marker shows that
        // something moved it there.
        screen->pageIndicator = Graphic("Indicator", controls, Vector2(0.0f, 50.0f));
        screen->buttonContainer = hudtest::HudElement(*world, "Buttons", root, Vector2(0.0f, 0.0f), Vector2(300.0f, 60.0f))->get_transform();
        screen->levelButtonPrefab = MakeButtonPrefab();
        qe::GameObject* toggleObject = hudtest::HudElement(*world, "ShowAll", root, Vector2(0.0f, 0.0f), Vector2(20.0f, 20.0f));
        screen->showAllToggle = toggleObject->AddComponent<qe::UI::Toggle>();
        screen->panZoom = map;
        return screen;
    }

    // Takes the button's place counted from 1, not a level id: 1 gives item 0 and 9 gives item 8,
    // while 101 would ask for item 100. MakeScreen does not fill the list, so the screen must have
    // started first.
    LevelButton* ButtonOf(int32_t level) { return mr::As<LevelButton>(screen->levelButtons->get_Item(level - 1)); }
    qe::Vector3 IndicatorAt() { return screen->pageIndicator->get_transform()->get_position(); }
    // Pages count from 0 here, unlike the levels in ButtonOf: the marker of page 0 belongs with
    // button 1.
    qe::Vector3 MarkerAt(int32_t page) { return markers[page]->get_transform()->get_position(); }
    bool MarkerEnabled(int32_t page) { return markers[page]->get_gameObject()->GetComponent<qe::UI::Button>()->get_enabled().IsTrue(); }

    int Heard(const std::string& line) const
    {
        int n = 0;
        // Searching backwards from position 0 can only match at the start, so this counts events
        // that begin with the line. A bare event type thus also counts events whose text goes on
        // after it, and a longer line narrows the count.
        for (const std::string& heard : gameplaytest::HubEvents())
            n += heard.rfind(line, 0) == 0 ? 1 : 0;
        return n;
    }

    Gestures::TouchManager* manager = nullptr;
    // The map, root, screen and markers stay empty until MakeScreen has run, so the helpers that
    // read them must not be called before it.
    MapPanZoom* map = nullptr;
    qe::GameObject* root = nullptr;
    MapScreen* screen = nullptr;
    std::vector<qe::UI::Image*> markers;
    SaveData* m_SavedData = nullptr;
    bool m_SavedKeeps = false;
    int32_t m_Group = 0;
    int32_t m_Target = 0;
    PlayerPrefsBackend* m_PrefsBefore = nullptr;
};
}  // namespace maptest
