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
const int kPictureWidth = 256;
const int kPictureHeight = 192;
const int32_t kPictureARGB32 = 5;
// The clear colour under the overlays: a grey the bars and buttons are not.
const ColorRGBAf kPictureGround(0.25f, 0.25f, 0.25f, 1.0f);

bool Near(const qe::Color& a, const qe::Color& b)
{
    const float tolerance = 3.0f / 255.0f;
    return std::fabs(a.r - b.r) <= tolerance && std::fabs(a.g - b.g) <= tolerance && std::fabs(a.b - b.b) <= tolerance;
}

std::string Text(const qe::Color& c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

class GameUI_MapScreenGLES : public gameuitest::GameUiWorldTest
{
protected:
    void SetUp() override
    {
        // The game UI's classes join "Game.dll" before the player starts.
        ASSERT_EQ(gameuitest::StartGameUiPlayer(), "");
        const std::string& why = visualstest::StartVisualsGraphics();
        if (!why.empty())
            GTEST_SKIP() << why;
        static const bool s_Shader = [] {
            ShaderAssetDesc desc;
            if (!MakeBuiltinShader("UI/Default", desc))
                return false;
            auto* mapper = static_cast<ScriptMapper*>(GetManagerContext().GetManager(ManagerContext::kScriptMapper));
            if (mapper == nullptr)
                return false;
            mapper->GetShaders().Add(PPtr<Shader>(shadertest::NewShaderFromAsset(desc)), "UI/Default");
            return true;
        }();
        ASSERT_TRUE(s_Shader) << "the built-in UI shader";
        gameuitest::GameUiWorldTest::SetUp();
        m_PrefsBefore = PlayerPrefs::GetBackend();
        PlayerPrefs::SetBackend(&hudtest::Prefs());
        EngineSetScreenSize(kPictureWidth, kPictureHeight, 1);
        std::vector<LevelInfoRow> levels;
        std::vector<GroupInfoRow> groups;
        for (int32_t i = 1; i <= 9; ++i)
        {
            levels.push_back({100 + i, 0, 0, 0, 0, 0, 0, i, false});
            groups.push_back({i, 10 + i, std::nullopt, 100 + i, 0});
        }
        hudtest::LoadLevelTables(levels, groups);
        m_SavedData = SaveManager::Instance()->data;
        m_SavedKeeps = SaveManager::Instance()->keepsFile.IsTrue();
        m_Group = LevelStateManager::Instance()->currentGroup;
        UseScreen(kPictureWidth, kPictureHeight);
        m_Started = true;
    }
    void TearDown() override
    {
        if (!m_Started)
            return;
        SaveManager::Instance()->data = m_SavedData;
        SaveManager::Instance()->keepsFile = Bool::From(m_SavedKeeps);
        LevelStateManager::Instance()->currentGroup = m_Group;
        EngineSetScreenSize(gameplaytest::kScreenWidth, gameplaytest::kScreenHeight, 1);
        PlayerPrefs::SetBackend(m_PrefsBefore);
        gameuitest::GameUiWorldTest::TearDown();
    }

    // The screen and the picture's size.
    void UseScreen(int width, int height)
    {
        m_Width = width;
        m_Height = height;
        EngineSetScreenSize(width, height, 1);
        m_Target = quarnapi::NewRenderTexture(width, height, 0);
        m_ReadBack = quarnapi::NewTexture2D(width, height, kPictureARGB32, Bool::From(false));
    }
    // The overlay pass of this frame's canvases over the grey, read back
    // upright (row 0 at the bottom).
    ManagedArrayOf<qe::Color>* Picture()
    {
        qe::RenderTexture::set_active(m_Target);
        GfxDevice& device = GetGfxDevice();
        device.SetViewportRect(0, 0, m_Width, m_Height);
        device.ClearTarget(kGfxClearAll, kPictureGround, 1.0f, 0);
        UI::GetCanvasManagerPtr()->DrawOverlayCanvases(0);
        m_ReadBack->ReadPixels(qe::Rect(0, 0, static_cast<float>(m_Width), static_cast<float>(m_Height)), 0, 0, Bool::From(false));
        qe::RenderTexture::set_active(nullptr);
        return m_ReadBack->GetPixels();
    }
    qe::Color At(ManagedArrayOf<qe::Color>* picture, int x, int y) const { return (*picture)[y * m_Width + x]; }

    SaveData* m_SavedData = nullptr;
    bool m_SavedKeeps = false;
    int32_t m_Group = 0;
    bool m_Started = false;
    int m_Width = 0;
    int m_Height = 0;
    PlayerPrefsBackend* m_PrefsBefore = nullptr;
    qe::RenderTexture* m_Target = nullptr;
    qe::Texture2D* m_ReadBack = nullptr;
};
}  // namespace

TEST_F(GameUI_MapScreenGLES, WithThreeGroupsMarkersOneToThreeAreWhiteTheRestGreyAndTheIndicatorOverMarkerOne)
{
    SaveManager* save = SaveManager::Instance();
    save->data = SaveManager::NewSaveData(mr::StringFromUtf8("device"));
    save->keepsFile = Bool::From(true);
    for (int32_t group = 1; group <= 3; ++group)
        save->data->groups->set_Item(SaveKey(group), GroupRecord::New());
    LevelStateManager::Instance()->currentGroup = 0;

    MapPanZoom* map = world->MakeObject("Map", Vector2(0.0f, 0.0f))->AddComponent<MapPanZoom>();
    map->pageSize = Vector2(256.0f, 64.0f);
    // Markers 16 x 16 in a row 60 pixels below the middle, 25 pixels apart:
    // marker i (0-based) centred at (28 + 25 i, 36).
    qe::GameObject* root = world->MakeObject("MapCanvas", Vector2(0.0f, 0.0f));
    root->AddComponent<qe::RectTransform>();
    root->AddComponent<qe::Canvas>()->set_renderMode(qe::RenderMode::ScreenSpaceOverlay);
    MapScreen* screen = root->AddComponent<MapScreen>();
    screen->mapGroup = root->AddComponent<qe::CanvasGroup>();
    qe::GameObject* controls = hudtest::HudElement(*world, "Controls", root, Vector2(0.0f, 0.0f), Vector2(256.0f, 192.0f));
    screen->pageControls = controls->AddComponent<qe::CanvasGroup>();
    const qe::Color white(1.0f, 1.0f, 1.0f, 1.0f), red(0.9f, 0.1f, 0.1f, 1.0f);
    screen->previousArrow = hudtest::HudImage(hudtest::HudElement(*world, "Previous", controls, Vector2(-110.0f, 0.0f), Vector2(12.0f, 12.0f)), white);
    screen->nextArrow = hudtest::HudImage(hudtest::HudElement(*world, "Next", controls, Vector2(110.0f, 0.0f), Vector2(12.0f, 12.0f)), white);
    screen->pageMarkers = mr::New<System::Collections::Generic::List<ManagedObject*>>();
    for (int32_t i = 0; i < 9; ++i)
    {
        qe::GameObject* marker = hudtest::HudElement(*world, "Marker", controls, Vector2(-100.0f + 25.0f * i, -60.0f), Vector2(16.0f, 16.0f));
        screen->pageMarkers->Add(hudtest::HudImage(marker, white));
        marker->AddComponent<qe::UI::Button>();
    }
    screen->pageIndicator = hudtest::HudImage(hudtest::HudElement(*world, "Indicator", controls, Vector2(0.0f, 70.0f), Vector2(6.0f, 6.0f)), red);
    screen->buttonContainer = hudtest::HudElement(*world, "Buttons", root, Vector2(0.0f, 200.0f), Vector2(10.0f, 10.0f))->get_transform();
    qe::GameObject* prefab = hudtest::HudElement(*world, "ButtonPrefab", nullptr, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f));
    LevelButton* button = prefab->AddComponent<LevelButton>();
    button->infoText = hudtest::HudText(hudtest::HudElement(*world, "Info", prefab, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f)));
    button->buttonBehaviour = prefab->AddComponent<qe::UI::Button>();
    prefab->SetActive(Bool::From(false));
    screen->levelButtonPrefab = prefab;
    screen->panZoom = map;
    world->Frames(10);
    screen->Open();
    world->Frames(30);

    ManagedArrayOf<qe::Color>* picture = Picture();
    ASSERT_EQ(picture->length, kPictureWidth * kPictureHeight);
    const qe::Color grey(0.5f, 0.5f, 0.5f, 1.0f);
    for (int i = 0; i < 9; ++i)
    {
        // Off the indicator: 5 pixels left of the marker's centre.
        const qe::Color seen = At(picture, 28 + 25 * i - 5, 36);
        EXPECT_TRUE(Near(seen, i < 3 ? white : grey)) << "marker " << i + 1 << ": " << Text(seen);
    }
    EXPECT_TRUE(Near(At(picture, 28, 36), red)) << "the indicator over marker 1: " << Text(At(picture, 28, 36));
    EXPECT_TRUE(Near(At(picture, 53, 36), white)) << "not over marker 2: " << Text(At(picture, 53, 36));
    EXPECT_TRUE(Near(At(picture, 128, 150), qe::Color(kPictureGround.r, kPictureGround.g, kPictureGround.b, 1.0f)));
}
