// The screen overlay on real frames of the gameplay harness: its canvas and
// bars at a 1024 x 768 screen, the show count with its hub events and the
// world touch switch, sliding in while the game flow's ready flag is set and
// placed at once while it is not, the slide out, the instance found or
// built per scene, and the table's overlay rows (the scene loader's fade).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/UI/Testing/GameUiHarness.h"

#include "Game/Core/GameFlow.h"
#include "Game/Core/GameServices.h"
#include "Game/UI/ScreenOverlay.h"
#include "Game/UI/UiEvents.h"
#include "Game/World/Hero/TouchTarget.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Player/Services/ScreenManagerIPhone.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRectTransform.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "UI/Graphics/Image.h"

namespace qe = QuarnEngine;
using qe::Vector2;
using qe::Vector3;

namespace
{
// In the order Show posts them, since the tests compare whole lists.
const std::vector<std::string> kHideEvents = {uievent::HideHud, uievent::HidePointer, uievent::HidePopup, uievent::HideCursor};
// Shorter than the hide list: the last Hide does not post anything for the pointer or the popup.
const std::vector<std::string> kShowEvents = {uievent::ShowHud, uievent::ShowCursor};

// Joins the expected lists in order, so two shows are written as the hide list twice.
std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const std::vector<std::string>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Fixture that records the overlay's six hub events and puts back the global state the tests
// change: the ready flag, the touch switch and the screen size.
class GameUI_ScreenOverlay : public gameuitest::GameUiWorldTest
{
protected:
    void SetUp() override
    {
        gameuitest::GameUiWorldTest::SetUp();
        gameuitest::RecordHubEventTexts({uievent::HideHud, uievent::HidePointer, uievent::HidePopup, uievent::HideCursor,
                                         uievent::ShowHud, uievent::ShowCursor});
        // Drops whatever the world's setup posted, so each test's list starts empty.
        gameplaytest::HubEvents().clear();
        TouchTarget::SetInputEnabled(Bool::From(true));
    }
    void TearDown() override
    {
        // Flag, switch and size live outside the world and would otherwise carry over into the
        // next test.
        GameFlow::Settings()->ready = Bool::From(true);
        TouchTarget::SetInputEnabled(Bool::From(true));
        EngineSetScreenSize(gameplaytest::kScreenWidth, gameplaytest::kScreenHeight, 1);
        // The overlays a test made itself are not the world's objects.
        while (ScreenOverlay* left = qe::Object::FindFirstObjectOfType<ScreenOverlay>())
            world->DestroyNow(left->get_gameObject());
        gameuitest::GameUiWorldTest::TearDown();
    }

    // Sets the flag that decides whether Show slides the bars or places them.
    static void SetReady(bool ready) { GameFlow::Settings()->ready = Bool::From(ready); }
    static float BarY(qe::UI::Image* bar) { return bar->get_transform()->get_localPosition().y; }
    static bool InputOn() { return TouchTarget::GetInputEnabled().IsTrue(); }
};
}  // namespace

TEST_F(GameUI_ScreenOverlay, ItsCanvasAndBarsFollowTheScreenSizeAt1024By768)
{
    // Has to come before Instance, because Build reads the screen size when it makes the bars.
    EngineSetScreenSize(1024, 768, 1);
    ScreenOverlay* overlay = ScreenOverlay::Instance();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(ScreenOverlay::Instance(), overlay) << "one instance";
    ASSERT_NE(overlay->overlayCanvas, nullptr);
    EXPECT_EQ(overlay->overlayCanvas->get_renderMode(), qe::RenderMode::ScreenSpaceOverlay);
    EXPECT_EQ(overlay->overlayCanvas->get_sortingOrder(), 10);
    EXPECT_EQ(overlay->overlayCanvas->get_transform()->GetParent(), overlay->get_transform());
    struct Case
    {
        qe::UI::Image* bar;
        float hiddenY, shownY;
    };
    // Half of 768 is 384 and a tenth is 76.8, so the hidden centre is 384 + 76.8 = 460.8 and the
    // shown centre 384; the bottom bar mirrors both.
    for (const Case& c : {Case{overlay->topBar, 460.8f, 384.0f}, Case{overlay->bottomBar, -460.8f, -384.0f}})
    {
        ASSERT_NE(c.bar, nullptr);
        EXPECT_EQ(c.bar->get_transform()->GetParent(), overlay->overlayCanvas->get_transform());
        // The cast succeeds because the bar was given a RectTransform, which stands in for the
        // plain transform.
        auto* rect = mr::As<qe::RectTransform>(c.bar->get_transform());
        ASSERT_NE(rect, nullptr);
        EXPECT_FLOAT_EQ(rect->get_sizeDelta().x, 1024.0f);
        // Twice the reach: 2 * 0.1 * 768.
        EXPECT_FLOAT_EQ(rect->get_sizeDelta().y, 153.6f);
        EXPECT_FLOAT_EQ(rect->get_anchoredPosition().x, 0.0f);
        EXPECT_FLOAT_EQ(rect->get_anchoredPosition().y, c.hiddenY);
        const qe::Color colour = c.bar->GetColour();
        EXPECT_EQ(colour.r, 0.0f);
        EXPECT_EQ(colour.g, 0.0f);
        EXPECT_EQ(colour.b, 0.0f);
        EXPECT_EQ(colour.a, 1.0f);
    }

    // Outside a ready scene the bars are placed at once, at the root's z.
    overlay->get_transform()->set_localPosition(Vector3(0.0f, 0.0f, 5.0f));
    SetReady(false);
    overlay->Show();
    EXPECT_TRUE(overlay->IsShown().IsTrue());
    for (const Case& c : {Case{overlay->topBar, 460.8f, 384.0f}, Case{overlay->bottomBar, -460.8f, -384.0f}})
    {
        const Vector3 at = c.bar->get_transform()->get_localPosition();
        EXPECT_FLOAT_EQ(at.x, 0.0f);
        EXPECT_FLOAT_EQ(at.y, c.shownY);
        // The root was moved to z 5 after the bars were built, so the value is read at the move
        // and not kept from Build.
        EXPECT_FLOAT_EQ(at.z, 5.0f);
    }
}

TEST_F(GameUI_ScreenOverlay, TheShowCountHoldsTheBarsInUntilTheLastHide)
{
    SetReady(false);
    ScreenOverlay* overlay = ScreenOverlay::Instance();
    overlay->Show();
    overlay->Show();
    EXPECT_EQ(overlay->showCount, 2);
    EXPECT_FALSE(InputOn());
    EXPECT_EQ(gameplaytest::HubEvents(), Concat({kHideEvents, kHideEvents})) << "every show posts the four hide events";
    // Half of the harness's 480 high screen. Hidden, the bar sits at 240 + 48 = 288.
    EXPECT_FLOAT_EQ(BarY(overlay->topBar), 240.0f);
    EXPECT_FLOAT_EQ(BarY(overlay->bottomBar), -240.0f);

    gameplaytest::HubEvents().clear();
    overlay->Hide();
    EXPECT_EQ(overlay->showCount, 1);
    EXPECT_TRUE(overlay->IsShown().IsTrue());
    EXPECT_FALSE(InputOn());
    // A hide that only lowers the count neither posts nor touches the input switch.
    EXPECT_TRUE(gameplaytest::HubEvents().empty());
    // Longer than a whole slide, so one started by mistake would have moved the bar by now.
    world->Frames(60);
    EXPECT_FLOAT_EQ(BarY(overlay->topBar), 240.0f) << "still in";

    // The last hide slides out over 1 s, whatever the scene.
    overlay->Hide();
    EXPECT_EQ(overlay->showCount, 0);
    EXPECT_FALSE(overlay->IsShown().IsTrue());
    EXPECT_TRUE(InputOn());
    EXPECT_EQ(gameplaytest::HubEvents(), kShowEvents);
    // Easing 1 is the spring, which passes its end and comes back.
    world->Frames(25);
    EXPECT_NE(BarY(overlay->topBar), 240.0f) << "moving";
    EXPECT_NE(BarY(overlay->topBar), 288.0f) << "not there yet";
    world->Frames(30);
    // 55 frames in all, past the end of the slide, where the tween rests on its exact target.
    EXPECT_FLOAT_EQ(BarY(overlay->topBar), 288.0f);
    EXPECT_FLOAT_EQ(BarY(overlay->bottomBar), -288.0f);

    // A hide with nothing shown keeps the count at 0 and still posts.
    gameplaytest::HubEvents().clear();
    // Turned off by hand, so that finding it on afterwards is the work of the unmatched hide.
    TouchTarget::SetInputEnabled(Bool::From(false));
    overlay->Hide();
    EXPECT_EQ(overlay->showCount, 0);
    EXPECT_TRUE(InputOn());
    EXPECT_EQ(gameplaytest::HubEvents(), kShowEvents);
    // No slide starts, because the overlay already counts as hidden.
    EXPECT_FLOAT_EQ(BarY(overlay->topBar), 288.0f);
}

TEST_F(GameUI_ScreenOverlay, WhileTheSceneIsReadyTheBarsSlideInOverOneSecond)
{
    SetReady(true);
    ScreenOverlay* overlay = ScreenOverlay::Instance();
    overlay->Show();
    EXPECT_TRUE(overlay->IsShown().IsTrue());
    EXPECT_FALSE(InputOn());
    // No frame has run since Show, so the tween has not moved the bar yet, although IsShown
    // already answers true.
    EXPECT_FLOAT_EQ(BarY(overlay->topBar), 288.0f) << "not placed at once";
    world->Frames(25);
    const float halfway = BarY(overlay->topBar);
    EXPECT_NE(halfway, 288.0f) << "moving";
    EXPECT_NE(halfway, 240.0f) << "not there yet";
    // A second show while sliding: counted and posted, the slide goes on.
    overlay->Show();
    EXPECT_EQ(overlay->showCount, 2);
    EXPECT_EQ(gameplaytest::HubEvents(), Concat({kHideEvents, kHideEvents}));
    world->Frames(30);
    // The bar arrives 55 frames after the first show. Had the second show at frame 25 started the
    // slide anew, it would still be on its way.
    EXPECT_FLOAT_EQ(BarY(overlay->topBar), 240.0f);
    EXPECT_FLOAT_EQ(BarY(overlay->bottomBar), -240.0f);
}

TEST_F(GameUI_ScreenOverlay, TheInstanceIsTheScenesOwnOrANewOneOnceTheOldIsGone)
{
    // One already in the scene is taken as it is.
    qe::GameObject* placed = world->MakeObject("PlacedOverlay", Vector2(0.0f, 0.0f));
    ScreenOverlay* own = placed->AddComponent<ScreenOverlay>();
    // An earlier test's instance is gone with its world; this one is found.
    EXPECT_EQ(ScreenOverlay::Instance(), own);
    // An overlay found in the scene is not built, so its bars stay null.
    EXPECT_EQ(own->topBar, nullptr) << "nothing built";
    EXPECT_FLOAT_EQ(own->barFraction, 0.1f);

    // Works without bars: the moves skip them, while the count and the touch switch change as
    // usual. No Hide follows, which the last check relies on.
    own->Show();
    world->DestroyNow(placed);
    // The stored reference still points at the destroyed overlay and the scene holds no other, so
    // this call has to build one.
    ScreenOverlay* fresh = ScreenOverlay::Instance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, own);
    // The count belongs to the instance; the show made on the old one is not carried over.
    EXPECT_EQ(fresh->showCount, 0);
    EXPECT_FALSE(fresh->IsShown().IsTrue());
    EXPECT_NE(fresh->topBar, nullptr) << "built";
    // The switch is global, so it stays off from the old overlay's Show, and building a new
    // overlay does not turn it on.
    EXPECT_FALSE(InputOn()) << "the touch switch keeps its value";
    world->DestroyNow(fresh->get_gameObject());
}

TEST_F(GameUI_ScreenOverlay, TheTableShowsAndHidesItAndMakesTheSceneLoadersFade)
{
    const GameUiServices* ui = GetGameUiServices();
    ASSERT_NE(ui, nullptr);
    ASSERT_NE(ui->showScreenOverlay, nullptr);
    SetReady(false);
    ui->showScreenOverlay();
    // The table's row acts on the same instance that Instance returns.
    EXPECT_EQ(ScreenOverlay::Instance()->showCount, 1);
    ui->hideScreenOverlay();
    EXPECT_EQ(ScreenOverlay::Instance()->showCount, 0);
    EXPECT_EQ(gameplaytest::HubEvents(), Concat({kHideEvents, kShowEvents}));
    // Removed so that the canvas part below starts without an overlay.
    world->DestroyNow(ScreenOverlay::Instance()->get_gameObject());

    qe::GameObject* parent = world->MakeObject("Loader", Vector2(2.0f, 3.0f));
    // The last argument is the sorting order, read back below.
    qe::GameObject* canvas = ui->makeOverlayCanvas(mr::StringFromUtf8("FadeCanvas"), parent->get_transform(), 7);
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(mr::StringToUtf8(canvas->get_name()), "FadeCanvas");
    EXPECT_EQ(canvas->get_transform()->GetParent(), parent->get_transform());
    qe::Canvas* component = canvas->GetComponent<qe::Canvas>();
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->get_renderMode(), qe::RenderMode::ScreenSpaceOverlay);
    EXPECT_EQ(component->get_sortingOrder(), 7);

    qe::Component* image = ui->makeOverlayImage(mr::StringFromUtf8("FadeImage"), canvas, 320.0f, 480.0f);
    auto* graphic = mr::As<qe::UI::Image>(image);
    ASSERT_NE(graphic, nullptr);
    EXPECT_EQ(graphic->get_transform()->GetParent(), canvas->get_transform());
    auto* rect = mr::As<qe::RectTransform>(graphic->get_transform());
    ASSERT_NE(rect, nullptr);
    EXPECT_FLOAT_EQ(rect->get_sizeDelta().x, 320.0f);
    EXPECT_FLOAT_EQ(rect->get_sizeDelta().y, 480.0f);
    EXPECT_FLOAT_EQ(rect->get_anchoredPosition().x, 0.0f);
    // Centred on its canvas, unlike the overlay's own bars, which start off screen.
    EXPECT_FLOAT_EQ(rect->get_anchoredPosition().y, 0.0f);
    ui->setImageColor(image, qe::Color(0.0f, 0.0f, 0.0f, 0.25f));
    EXPECT_EQ(graphic->GetColour().a, 0.25f);
    // Without a canvas no image is made and the result is null.
    EXPECT_EQ(ui->makeOverlayImage(mr::StringFromUtf8("NoCanvas"), nullptr, 1.0f, 1.0f), nullptr);
    // A null image is accepted and ignored; the test only has to get past this call.
    ui->setImageColor(nullptr, qe::Color(1.0f, 1.0f, 1.0f, 1.0f));
}
