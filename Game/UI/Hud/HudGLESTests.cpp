// The game UI's overlay canvases on real pixels: the gameplay harness's
// engine given the OpenGL ES back end (VisualsGLESTestSupport.h) with the
// built-in "UI/Default" shader, each picture the frame's overlay pass drawn
// into a render texture and read back. At 256 x 192: the HUD's button A
// shows its colour at its probe, is gone 0.5 s after HideHud and back 0.5 s
// after ShowHud; the screen overlay's bars cover the top and bottom 10 % 1 s
// after Show, the picture between, and are gone 1 s after Hide. At 128 x
// 128: the confirmation panel's colour after its 0.5 s fade-in, with its one
// button centred.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "Game/UI/Testing/GameUiHarness.h"
#include "Game/UI/Testing/GameUiPictureTest.h"
#include "Game/UI/Testing/HudTestCanvas.h"
#include "Game/Visuals/Testing/VisualsGLESTestSupport.h"

#include "Game/Core/GameFlow.h"
#include "Game/Core/LevelState.h"
#include "Game/UI/Hud/GameHud.h"
#include "Game/UI/Panels/InfoPanels.h"
#include "Game/UI/ScreenOverlay.h"
#include "Game/UI/UiEvents.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/UI/CanvasManager.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTexture.h"

namespace qe = QuarnEngine;
using qe::Vector2;

namespace
{
using gameuitest::ColourText;
using gameuitest::kPictureGround;
using gameuitest::NearColour;

class GameUI_OverlaysGLES : public gameuitest::GameUiPictureTest
{
protected:
    void SetUpPicture() override
    {
        hudtest::LoadLevelTables({{101, 0, 0, 0, 0, 0, 0, 1, false}}, {{1, 5, std::nullopt, 101, 1}});
        LevelStateManager::Instance()->SetCurrentLevelOnly(101);
    }
    void TearDownPicture() override
    {
        GameFlow::Settings()->ready = Bool::From(true);
        while (ScreenOverlay* left = qe::Object::FindFirstObjectOfType<ScreenOverlay>())
            world->DestroyNow(left->get_gameObject());
    }
};
}  // namespace

TEST_F(GameUI_OverlaysGLES, ButtonAShowsItsColourGoesHalfASecondAfterHideHudAndComesBackAfterShowHud)
{
    // Button A 40 x 40 in the middle of the 256 x 192 screen: its probe at
    // (128, 96); the ground at (20, 20).
    hudtest::HudCanvas canvas = hudtest::MakeHudCanvas(*world);
    hudtest::Activate(canvas);
    world->Frames(2);
    const qe::Color ground(kPictureGround.r, kPictureGround.g, kPictureGround.b, 1.0f);
    const qe::Color buttonA = hudtest::kButtonAColour;
    ManagedArrayOf<qe::Color>* picture = Picture();
    ASSERT_EQ(picture->length, kPictureWidth * kPictureHeight);
    EXPECT_TRUE(NearColour(At(picture, 128, 96), buttonA)) << ColourText(At(picture, 128, 96));
    EXPECT_TRUE(NearColour(At(picture, 20, 20), ground)) << ColourText(At(picture, 20, 20));

    GameFlow::Settings()->ready = Bool::From(true);
    EventHub::Instance()->Send(mr::StringFromUtf8(uievent::HideHud));
    world->Frames(27);
    picture = Picture();
    EXPECT_TRUE(NearColour(At(picture, 128, 96), ground)) << "gone after 0.5 s: " << ColourText(At(picture, 128, 96));

    EventHub::Instance()->Send(mr::StringFromUtf8(uievent::ShowHud));
    world->Frames(27);
    picture = Picture();
    EXPECT_TRUE(NearColour(At(picture, 128, 96), buttonA)) << "back: " << ColourText(At(picture, 128, 96));
}

TEST_F(GameUI_OverlaysGLES, TheOverlaysBarsCoverTheTopAndBottomTenthOneSecondAfterShowAndGoOneSecondAfterHide)
{
    GameFlow::Settings()->ready = Bool::From(true);
    ScreenOverlay* overlay = ScreenOverlay::Instance();
    world->Frames(1);
    overlay->Show();
    world->Frames(52);
    ManagedArrayOf<qe::Color>* picture = Picture();
    const qe::Color black(0.0f, 0.0f, 0.0f, 1.0f);
    const qe::Color ground(kPictureGround.r, kPictureGround.g, kPictureGround.b, 1.0f);
    // 10 % of 192 is 19.2 rows: rows 0 to 18 and 173 to 191 are black.
    struct Probe
    {
        int y;
        bool bar;
    };
    for (const Probe& p : {Probe{0, true}, Probe{18, true}, Probe{21, false}, Probe{96, false}, Probe{170, false},
                           Probe{173, true}, Probe{191, true}})
    {
        for (int x : {0, 128, 255})
        {
            const qe::Color seen = At(picture, x, p.y);
            EXPECT_TRUE(NearColour(seen, p.bar ? black : ground)) << "shown, (" << x << ", " << p.y << "): " << ColourText(seen);
        }
    }

    overlay->Hide();
    world->Frames(55);
    picture = Picture();
    for (int y : {0, 18, 96, 173, 191})
        EXPECT_TRUE(NearColour(At(picture, 128, y), ground)) << "hidden, row " << y << ": " << ColourText(At(picture, 128, y));
}

TEST_F(GameUI_OverlaysGLES, TheConfirmationPanelShowsItsColourAfterItsFadeWithTheSingleButtonCentred)
{
    UseScreen(128, 128);
    // A 96 x 64 panel in the middle of the screen, its buttons 24 x 16 at
    // (-24, -16) and (24, -16) from its centre.
    qe::GameObject* root = world->MakeObject("ConfirmCanvas", Vector2(0.0f, 0.0f));
    root->AddComponent<qe::RectTransform>();
    root->AddComponent<qe::Canvas>()->set_renderMode(qe::RenderMode::ScreenSpaceOverlay);
    const qe::Color panelColour(0.2f, 0.7f, 0.3f, 1.0f);
    const qe::Color buttonColour(0.9f, 0.9f, 0.1f, 1.0f);
    qe::GameObject* panelObject = hudtest::HudElement(*world, "Confirm", root, Vector2(0.0f, 0.0f), Vector2(96.0f, 64.0f));
    hudtest::HudImage(panelObject, panelColour);
    SlidePanel* panel = panelObject->AddComponent<SlidePanel>();
    panel->group = panelObject->AddComponent<qe::CanvasGroup>();
    panel->group->set_alpha(0.0f);
    panel->messageText = hudtest::HudText(hudtest::HudElement(*world, "Message", panelObject, Vector2(0.0f, 16.0f), Vector2(0.0f, 0.0f)));
    qe::GameObject* yes = hudtest::HudElement(*world, "Yes", panelObject, Vector2(-24.0f, -16.0f), Vector2(24.0f, 16.0f));
    hudtest::HudImage(yes, buttonColour);
    qe::GameObject* no = hudtest::HudElement(*world, "No", panelObject, Vector2(24.0f, -16.0f), Vector2(24.0f, 16.0f));
    hudtest::HudImage(no, buttonColour);
    panel->confirmButton = yes->get_transform();
    panel->cancelButton = no->get_transform();
    panel->Setup(SlidePanelCallback::New(mr::StringFromUtf8(""), 1, nullptr));
    world->Frames(1);
    const qe::Color ground(kPictureGround.r, kPictureGround.g, kPictureGround.b, 1.0f);
    ManagedArrayOf<qe::Color>* picture = Picture();
    EXPECT_TRUE(NearColour(At(picture, 64, 80), ground)) << "hidden before the show: " << ColourText(At(picture, 64, 80));

    panel->Show();
    world->Frames(27);
    picture = Picture();
    // Rows from the bottom: the panel spans 32 to 95, the button 40 to 55.
    EXPECT_TRUE(NearColour(At(picture, 64, 80), panelColour)) << ColourText(At(picture, 64, 80));
    EXPECT_TRUE(NearColour(At(picture, 64, 48), buttonColour)) << "the single button centred: " << ColourText(At(picture, 64, 48));
    EXPECT_TRUE(NearColour(At(picture, 40, 48), panelColour)) << "nothing where the first button stood: " << ColourText(At(picture, 40, 48));
    EXPECT_TRUE(NearColour(At(picture, 88, 48), panelColour)) << "no second button: " << ColourText(At(picture, 88, 48));
    EXPECT_TRUE(NearColour(At(picture, 8, 8), ground)) << ColourText(At(picture, 8, 8));
}
