// The world-map screen on real pixels: the gameplay harness's engine given
// the OpenGL ES back end (VisualsGLESTestSupport.h) with the built-in
// "UI/Default" shader, the frame's overlay pass drawn into a render texture
// of 256 x 192 and read back. With three groups unlocked the probed markers
// 1-3 are white and 4-9 grey, and the red indicator sits over marker 1.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Game/UI/Testing/GameUiHarness.h"
#include "Game/UI/Testing/GameUiPictureTest.h"
#include "Game/UI/Testing/HudTestCanvas.h"
#include "Game/Visuals/Testing/VisualsGLESTestSupport.h"

#include "Game/Core/LevelState.h"
#include "Game/Core/SaveData.h"
#include "Game/Core/SaveManager.h"
#include "Game/UI/Map/MapScreen.h"
#include "Game/Visuals/MapPanZoom.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/UI/CanvasManager.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTexture.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "UI/Controls/Button.h"
#include "UI/Graphics/Image.h"

namespace qe = QuarnEngine;
using qe::Vector2;

namespace
{
using gameuitest::ColourText;
using gameuitest::kPictureGround;
using gameuitest::NearColour;

// SaveManager and LevelStateManager are shared instances that outlive a test, so the fixture notes
// the three values the test changes and puts them back afterwards.
class GameUI_MapScreenGLES : public gameuitest::GameUiPictureTest
{
protected:
    void SetUpPicture() override
    {
        std::vector<LevelInfoRow> levels;
        std::vector<GroupInfoRow> groups;
        for (int32_t i = 1; i <= 9; ++i)
        {
            levels.push_back({100 + i, 0, 0, 0, 0, 0, 0, i, false});
            groups.push_back({i, 10 + i, std::nullopt, 100 + i, 0});
        }
        hudtest::LoadLevelTables(levels, groups);
        // Only the pointer is kept, not a copy. That is enough because the test installs a new
        // SaveData and leaves the old object's contents alone.
        m_SavedData = SaveManager::Instance()->data;
        m_SavedKeeps = SaveManager::Instance()->keepsFile.IsTrue();
        m_Group = LevelStateManager::Instance()->currentGroup;
    }
    void TearDownPicture() override
    {
        SaveManager::Instance()->data = m_SavedData;
        SaveManager::Instance()->keepsFile = Bool::From(m_SavedKeeps);
        LevelStateManager::Instance()->currentGroup = m_Group;
    }

    SaveData* m_SavedData = nullptr;
    bool m_SavedKeeps = false;
    int32_t m_Group = 0;
};
}  // namespace

TEST_F(GameUI_MapScreenGLES, WithThreeGroupsMarkersOneToThreeAreWhiteTheRestGreyAndTheIndicatorOverMarkerOne)
{
    SaveManager* save = SaveManager::Instance();
    save->data = SaveManager::NewSaveData(mr::StringFromUtf8("device"));
    save->keepsFile = Bool::From(true);
    // Three records give b = 3: markers 0-2 stay white and the other six turn grey.
    for (int32_t group = 1; group <= 3; ++group)
        save->data->groups->set_Item(SaveKey(group), GroupRecord::New());
    // Group 0 opens on page max(0, 1) = 1, which puts the indicator over the first marker.
    LevelStateManager::Instance()->currentGroup = 0;

    MapPanZoom* map = world->MakeObject("Map", Vector2(0.0f, 0.0f))->AddComponent<MapPanZoom>();
    map->pageSize = Vector2(256.0f, 64.0f);
    // Markers 16 x 16 in a row 60 pixels below the middle, 25 pixels apart:
    // marker i (0-based) centred at (28 + 25 i, 36).
    qe::GameObject* root = world->MakeObject("MapCanvas", Vector2(0.0f, 0.0f));
    root->AddComponent<qe::RectTransform>();
    // In an overlay canvas the element positions count in pixels from the picture's middle, (128,
    // 96) for 256 x 192. The probe coordinates below rest on this.
    root->AddComponent<qe::Canvas>()->set_renderMode(qe::RenderMode::ScreenSpaceOverlay);
    MapScreen* screen = root->AddComponent<MapScreen>();
    screen->mapGroup = root->AddComponent<qe::CanvasGroup>();
    qe::GameObject* controls = hudtest::HudElement(*world, "Controls", root, Vector2(0.0f, 0.0f), Vector2(256.0f, 192.0f));
    // The controls fade through their own group, inside the one that fades the screen. Both alphas
    // multiply into a marker's pixels, so both must be at 1 before the picture is read.
    screen->pageControls = controls->AddComponent<qe::CanvasGroup>();
    const qe::Color white(1.0f, 1.0f, 1.0f, 1.0f), red(0.9f, 0.1f, 0.1f, 1.0f);
    // The arrows centre on (18, 96) and (238, 96), clear of the probed points.
    screen->previousArrow = hudtest::HudImage(hudtest::HudElement(*world, "Previous", controls, Vector2(-110.0f, 0.0f), Vector2(12.0f, 12.0f)), white);
    screen->nextArrow = hudtest::HudImage(hudtest::HudElement(*world, "Next", controls, Vector2(110.0f, 0.0f), Vector2(12.0f, 12.0f)), white);
    screen->pageMarkers = mr::New<System::Collections::Generic::List<ManagedObject*>>();
    for (int32_t i = 0; i < 9; ++i)
    {
        // For i = 1 the offset is (-75, -60), so the centre is (53, 36). The marker spans x 45 to
        // 61, leaving 9 pixels of ground between neighbours.
        qe::GameObject* marker = hudtest::HudElement(*world, "Marker", controls, Vector2(-100.0f + 25.0f * i, -60.0f), Vector2(16.0f, 16.0f));
        screen->pageMarkers->Add(hudtest::HudImage(marker, white));
        marker->AddComponent<qe::UI::Button>();
    }
    // The indicator starts away from the markers, at (128, 166), so red over marker 1 proves that
    // Open moved it. It is created after the markers and so draws on top of them.
    screen->pageIndicator = hudtest::HudImage(hudtest::HudElement(*world, "Indicator", controls, Vector2(0.0f, 70.0f), Vector2(6.0f, 6.0f)), red);
    // The container's centre falls at y = 96 + 200 = 296, beyond the 192-pixel height, which keeps
    // the buttons out of the picture.
    screen->buttonContainer = hudtest::HudElement(*world, "Buttons", root, Vector2(0.0f, 200.0f), Vector2(10.0f, 10.0f))->get_transform();
    qe::GameObject* prefab = hudtest::HudElement(*world, "ButtonPrefab", nullptr, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f));
    // This prefab carries just the info text and the button; the picture checks read nothing from
    // its other parts.
    LevelButton* button = prefab->AddComponent<LevelButton>();
    button->infoText = hudtest::HudText(hudtest::HudElement(*world, "Info", prefab, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f)));
    button->buttonBehaviour = prefab->AddComponent<qe::UI::Button>();
    prefab->SetActive(Bool::From(false));
    screen->levelButtonPrefab = prefab;
    screen->panZoom = map;
    // Start has to run before Open here, as in the game's usual order; it hides the screen and
    // Open shows it again.
    world->Frames(10);
    screen->Open();
    // At 0.02 s a frame this is 0.6 s, past the 0.3 s screen fade and the 0.4 s indicator fade. An
    // earlier picture would show blended colours.
    world->Frames(30);

    ManagedArrayOf<qe::Color>* picture = Picture();
    // Fatal on a mismatch, since the probes below index the array by the expected width and
    // height.
    ASSERT_EQ(picture->length, kPictureWidth * kPictureHeight);
    const qe::Color grey(0.5f, 0.5f, 0.5f, 1.0f);
    for (int i = 0; i < 9; ++i)
    {
        // Off the indicator: 5 pixels left of the marker's centre.
        const qe::Color seen = At(picture, 28 + 25 * i - 5, 36);
        // The probe for marker 1 is x = 23: inside the marker (20 to 36) but left of the 6-pixel
        // indicator (25 to 31).
        EXPECT_TRUE(NearColour(seen, i < 3 ? white : grey)) << "marker " << i + 1 << ": " << ColourText(seen);
    }
    EXPECT_TRUE(NearColour(At(picture, 28, 36), red)) << "the indicator over marker 1: " << ColourText(At(picture, 28, 36));
    EXPECT_TRUE(NearColour(At(picture, 53, 36), white)) << "not over marker 2: " << ColourText(At(picture, 53, 36));
    // Nothing is placed at this point, so it must keep the ground colour; a picture flooded by one
    // image would fail here.
    EXPECT_TRUE(NearColour(At(picture, 128, 150), qe::Color(kPictureGround.r, kPictureGround.g, kPictureGround.b, 1.0f)));
}
