// The in-level HUD on real frames of the gameplay harness, over a HUD canvas
// made in code (Game/UI/Testing/HudTestCanvas.h): the action buttons'
// presses and releases by the headless host's touches through the UI
// layer's event system (away at 1.0 world unit, plain at 0.99), button B by
// the level table's flag, the debug keys (DebugKeys with injected keys) and
// their gating by the HUD's raycast blocking, hiding and showing the HUD,
// the collected sequence on the frame clock, the menu with its count, the
// quit and restart actions, the pointing marker and the slot row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/UI/Testing/GameUiHarness.h"
#include "Game/UI/Testing/HudTestCanvas.h"

#include "Game/Behaviours/GameDiagnostics.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/Preferences.h"
#include "Game/Core/ResourceCache.h"
#include "Game/Core/SceneLoader.h"
#include "Game/UI/Hud/GameHud.h"
#include "Game/UI/UiEvents.h"
#include "Game/Visuals/SceneReactions.h"
#include "Game/World/Hero/LevelController.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/Shell/ShellOpenURL.h"
#include "Game/World/Gates/SmallProps.h"
#include "Runtime/Core/Process/Preferences.h"
#include "Runtime/Player/Services/InputManager.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/EventSystem/PointerInputModules.h"

namespace qe = QuarnEngine;
using qe::Vector2;
using qe::Vector3;

namespace
{
// The tables loaded in SetUp give 101 a second action, give 102 an explicit false and hold no row
// at all for 999. Together they cover the three answers the HUD can get when it asks whether
// button B belongs to the level.
const int32_t kLevelWithB = 101;
const int32_t kLevelWithoutB = 102;
const int32_t kLevelOutsideTable = 999;

const std::vector<std::string> kActionEvents = {uievent::ActionAPressed,      uievent::ActionAReleased,
                                                uievent::ActionAReleasedAway, uievent::ActionBPressed,
                                                uievent::ActionBReleased,     uievent::ActionBReleasedAway,
                                                uievent::HighlightEnded,      uievent::LevelRestarting};


// Hub events carry their data as a managed object, so a plain number has to be boxed before it can
// be posted.
ManagedObject* BoxedInt(int32_t value) { return mr::ValueBox(mr::ClassOf<int32_t>(), &value); }

// The handlers run inside this call: tests read the HUD straight after it without a frame, and an
// exception raised by a handler comes back out of it. The argument is the sender text, which
// matters here for CollectedCountChanged.
void Post(const char* type, ManagedObject* data = nullptr, const char* argument = nullptr)
{
    // A missing argument goes on as a null managed string, not as an empty one.
    EventHub::Instance()->SendFrom(mr::StringFromUtf8(type), data, argument != nullptr ? mr::StringFromUtf8(argument) : nullptr);
}

// Each test builds its own HUD canvas, but the level state, the flow settings, the preferences and
// the prefab cache are shared by the whole process. SetUp fixes the ones the HUD reads and
// TearDown puts back what the tests change.
class GameUI_Hud : public gameuitest::GameUiWorldTest
{
protected:
    void SetUp() override
    {
        // The base step comes first because it prepares the harness that the rest of the set-up
        // and the tests' world rely on.
        gameuitest::GameUiWorldTest::SetUp();
        m_PrefsBefore = PlayerPrefs::GetBackend();
        PlayerPrefs::SetBackend(&hudtest::Prefs());
        // The two group rows hold 5 and 7 items. The menu's count therefore reads "/5" for level
        // 101, which is in group 1, and the game's total is 5 + 7 = 12.
        hudtest::LoadLevelTables({LevelRow(kLevelWithB, 1, true), LevelRow(kLevelWithoutB, 1, false), LevelRow(201, 2, std::nullopt)},
                                 {{1, 5, std::nullopt, 101, 1}, {2, 7, std::nullopt, 201, 1}});
        // The level must be set before a HUD is enabled, since enabling reads the level's entry to
        // decide on button B and shows its number.
        SetLevel(kLevelWithB);
        gameuitest::RecordHubEventTexts({uievent::ActionAPressed, uievent::ActionAReleased, uievent::ActionAReleasedAway,
                                         uievent::ActionBPressed, uievent::ActionBReleased, uievent::ActionBReleasedAway,
                                         uievent::HighlightEnded, uievent::LevelRestarting});
        gameplaytest::HubEvents().clear();
        // Read once the test's backend is in place and written back before that backend is
        // removed, so both happen against the same store.
        m_HudToggle = Preferences::Instance()->GetHudToggle().IsTrue();
    }
    void TearDown() override
    {
        // The hide test and the quit actions leave the flow not ready, which would make the next
        // test's HideHud cut to 0 instead of fading.
        GameFlow::Settings()->ready = Bool::From(true);
        GameFlow::SetOpenPanelOnArrival(Bool::From(false));
        GameHud::SetDeveloperMode(Bool::From(false));
        // This has to stay above the backend's return, so that a write it causes lands in the
        // test's store and not in the one that was there before.
        Preferences::Instance()->SetHudToggle(Bool::From(m_HudToggle));
        LevelController::Instance()->SetObjectsHighlighted(Bool::From(false));
        // The marker test puts its own object under this path. Left there, a later HUD would build
        // its marker from an object of a world that has ended. The dictionary may not have been
        // created, hence the null check.
        if (ResourceCache::Instance()->prefabs != nullptr)
            ResourceCache::Instance()->prefabs->Remove(mr::StringFromUtf8(kHudMarkerPrefabPath));
        PlayerPrefs::SetBackend(m_PrefsBefore);
        gameuitest::GameUiWorldTest::TearDown();
    }

    // An empty second leaves the row's flag unset, which is a different input from an explicit
    // false.
    static LevelInfoRow LevelRow(int32_t id, int32_t group, std::optional<bool> second)
    {
        LevelInfoRow row;
        row.levelId = id;
        row.groupId = group;
        row.secondAction = second;
        return row;
    }
    static void SetLevel(int32_t id) { LevelStateManager::Instance()->SetCurrentLevelOnly(id); }

    // Returns a HUD that has been enabled and has run one frame. The events are cleared last, so a
    // test hears only what it causes itself. The offset shifts button A alone in the tests' use,
    // to set its distance from a fixed touch.
    hudtest::HudCanvas MakeHud(Vector2 aOffset = Vector2(0.0f, 0.0f))
    {
        hudtest::HudCanvas canvas = hudtest::MakeHudCanvas(*world, aOffset);
        hudtest::Activate(canvas);
        world->Frames(1);
        gameplaytest::HubEvents().clear();
        return canvas;
    }
    // Frames with the keys' per-frame state cleared after each, as the
    // player does after rendering.
    void KeyFrame(int32_t code, bool down)
    {
        // The state is set before the frame so that this frame's updates see the key change.
        // Clearing afterwards keeps the same press or release from being seen again in the next
        // frame.
        GetInputManager()->SetKeyState(code, down);
        world->Frames(1);
        GetInputManager()->ClearFrameInput();
    }
    // Returns the harness's own list by reference, so clearing it here really empties the record.
    static std::vector<std::string>& Heard() { return gameplaytest::HubEvents(); }

    bool m_HudToggle = false;
    PlayerPrefsBackend* m_PrefsBefore = nullptr;
};
}  // namespace

TEST_F(GameUI_Hud, ReleasesOfButtonAAUnitFromItAreAwayAndCloserOnesPlain)
{
    // One world unit is one pixel: the camera shows the 320 x 480 screen
    // around (160, 240), and the overlay canvas lays out in pixels.
    world->MakeMainCamera(Vector2(160.0f, 240.0f), 240.0f);
    // The event system and its input module turn the injected touches into pointer presses and
    // releases on the button. Without them the taps would reach nothing.
    qe::GameObject* events = world->MakeObject("Events", Vector2(0.0f, 0.0f));
    events->AddComponent<qe::UI::EventSystem>();
    events->AddComponent<qe::UI::StandaloneInputModule>();
    struct Case
    {
        float offset;
        std::string release;
    };
    // The touch stays at x = 160 while the button sits at 160.99 and then at 161. The distances
    // are 0.99 and 1.0, so the pair pins the limit as inclusive: exactly one unit already counts
    // as away.
    for (const Case& c : {Case{0.99f, uievent::ActionAReleased}, Case{1.0f, uievent::ActionAReleasedAway}})
    {
        hudtest::HudCanvas canvas = MakeHud(Vector2(c.offset, 0.0f));
        const Vector3 at = canvas.buttonA->get_transform()->get_position();
        ASSERT_FLOAT_EQ(at.x, 160.0f + c.offset) << "the button's world point is its pixel";
        // Pressed and released at the screen's middle, inside the button.
        world->Tap(0, Vector2(160.0f, 240.0f), 3);
        // The extra frames let both the press and the release arrive before the list is compared.
        world->Frames(6);
        EXPECT_EQ(Heard(), (std::vector<std::string>{uievent::ActionAPressed, c.release})) << c.offset;

        // Disabled, the relay still reports and nothing is posted.
        Post(uievent::SetActionAEnabled, BoxedInt(0));
        EXPECT_FALSE(canvas.buttonA->GetInteractable().IsTrue());
        // Emptied so that the next check can only fail on events from the disabled tap.
        Heard().clear();
        world->Tap(0, Vector2(160.0f, 240.0f), 3);
        world->Frames(6);
        EXPECT_TRUE(Heard().empty()) << c.offset;
        Post(uievent::SetActionAEnabled, BoxedInt(1));
        EXPECT_TRUE(canvas.hud->actionAEnabled.IsTrue());
        // A HUD left alive would go on listening to the hub and taking touches, so the next case's
        // events could be posted twice.
        world->DestroyNow(canvas.root);
        Heard().clear();
    }
}

TEST_F(GameUI_Hud, ButtonBIsOfferedExactlyWhenTheLevelsEntrySaysSo)
{
    struct Case
    {
        int32_t level;
        bool offered;
    };
    // The level outside the table behaves like an explicit false: no entry means no button B, and
    // enabling the HUD does not fail.
    for (const Case& c : {Case{kLevelWithB, true}, Case{kLevelWithoutB, false}, Case{kLevelOutsideTable, false}})
    {
        SetLevel(c.level);
        hudtest::HudCanvas canvas = MakeHud();
        EXPECT_EQ(canvas.buttonB->get_gameObject()->get_activeSelf().IsTrue(), c.offered) << c.level;
        EXPECT_EQ(canvas.hud->actionBEnabled.IsTrue(), c.offered) << c.level;
        // The number comes from the current level and not from its table row, so 999 is shown as
        // well.
        EXPECT_EQ(mr::StringToUtf8(canvas.hud->levelNumberText->GetText()), std::to_string(c.level));
        // Key w presses B while the HUD blocks raycasts; its release is plain.
        Post(uievent::KeyDown, BoxedInt(119));
        Post(uievent::KeyUp, BoxedInt(119));
        const std::vector<std::string> expected =
            c.offered ? std::vector<std::string>{uievent::ActionBPressed, uievent::ActionBReleased} : std::vector<std::string>{};
        // Where B is not offered, the same two keys reach the HUD but the disabled action posts
        // nothing.
        EXPECT_EQ(Heard(), expected) << c.level;
        world->DestroyNow(canvas.root);
        Heard().clear();
    }
    // The hub turns B on and off again.
    SetLevel(kLevelWithoutB);
    hudtest::HudCanvas canvas = MakeHud();
    Post(uievent::SetActionBEnabled, BoxedInt(1));
    EXPECT_TRUE(canvas.buttonB->GetInteractable().IsTrue());
    Post(uievent::KeyDown, BoxedInt(119));
    // B is switched off between the press and the release. The release checks the action again at
    // that moment, so only the press is heard.
    Post(uievent::SetActionBEnabled, BoxedInt(0));
    Post(uievent::KeyUp, BoxedInt(119));
    EXPECT_FALSE(canvas.buttonB->GetInteractable().IsTrue());
    EXPECT_EQ(Heard(), (std::vector<std::string>{uievent::ActionBPressed}));
}

TEST_F(GameUI_Hud, TheDebugKeysActOnTheHudAndKeyDownWaitsForRaycastBlocking)
{
    hudtest::HudCanvas canvas = MakeHud();
    DebugKeys* keys = DebugKeys::Create();
    // One frame for the new component to start before the first key is injected.
    world->Frames(1);
    struct Step
    {
        const char* what;
        int32_t code;
        bool down;
        std::vector<std::string> heard;
        bool highlighted;
    };
    // The steps share one HUD and run in order, each down followed by its up. The last column is
    // the highlight's state after the step: pressing f turns it on with no event, and releasing f
    // turns it off and then posts HighlightEnded.
    const Step blocking[] = {
        {"w down", kDebugKeyW, true, {uievent::ActionBPressed}, false},
        {"w up", kDebugKeyW, false, {uievent::ActionBReleased}, false},
        {"f down", kDebugKeyF, true, {}, true},
        {"f up", kDebugKeyF, false, {uievent::HighlightEnded}, false},
        {"space down", kDebugKeySpace, true, {}, false},
        {"space up", kDebugKeySpace, false, {uievent::ActionAReleasedAway, uievent::ActionBReleasedAway}, false},
        {"right button down", 324, true, {uievent::ActionAPressed}, false},
        {"right button up", 324, false, {uievent::ActionAReleased}, false},
    };
    for (const Step& s : blocking)
    {
        // Cleared before each step, so the expected list holds that step's events alone.
        Heard().clear();
        KeyFrame(s.code, s.down);
        EXPECT_EQ(Heard(), s.heard) << s.what;
        EXPECT_EQ(LevelController::Instance()->objectsHighlighted.IsTrue(), s.highlighted) << s.what;
    }
    // Not blocking: key downs do nothing, key ups still act.
    Post(uievent::SetHudInteractive, BoxedInt(0));
    EXPECT_FALSE(canvas.hud->hudGroup->get_blocksRaycasts().IsTrue());
    EXPECT_FALSE(canvas.hud->hudGroup->get_interactable().IsTrue());
    // With key downs ignored, "w up" still posts a B release that no press came before, and "f up"
    // still posts HighlightEnded although the highlight was never on. Code listening to these
    // events cannot count on pairs.
    const Step open[] = {
        {"w down", kDebugKeyW, true, {}, false},
        {"w up", kDebugKeyW, false, {uievent::ActionBReleased}, false},
        {"f down", kDebugKeyF, true, {}, false},
        {"f up", kDebugKeyF, false, {uievent::HighlightEnded}, false},
    };
    for (const Step& s : open)
    {
        Heard().clear();
        KeyFrame(s.code, s.down);
        EXPECT_EQ(Heard(), s.heard) << "not blocking: " << s.what;
        EXPECT_FALSE(LevelController::Instance()->objectsHighlighted.IsTrue()) << s.what;
    }
    // The key reader is not part of the HUD canvas, so it is removed separately and cannot answer
    // keys in later tests.
    world->DestroyNow(keys->get_gameObject());
}

TEST_F(GameUI_Hud, HideHudFadesOnlyFromAboveNineTenthsInAReadySceneAndShowHudBringsItBack)
{
    // The two expected alphas are taken after 13 frames, about half of the 0.5 s fade, and after
    // 33 frames, when it must be over.
    struct Case
    {
        const char* what;
        bool ready;
        float alpha;
        float afterQuarter;
        float afterFade;
    };
    // The frame counts fit a step of 0.02 s: 13 frames are 0.26 s, so a fade from 1 stands near
    // 0.48, within the 0.05 allowed. An alpha of 0.5 is not above 0.9, so the third case starts no
    // fade and stays at 0.5.
    for (const Case& c : {Case{"outside a ready scene", false, 1.0f, 0.0f, 0.0f}, Case{"ready, shown", true, 1.0f, 0.5f, 0.0f},
                          Case{"ready, half shown", true, 0.5f, 0.5f, 0.5f}})
    {
        hudtest::HudCanvas canvas = MakeHud();
        qe::CanvasGroup* group = canvas.hud->hudGroup;
        group->set_alpha(c.alpha);
        // Set before the post, because HideHud chooses between the cut and the fade when it is
        // called.
        GameFlow::Settings()->ready = Bool::From(c.ready);
        Post(uievent::HideHud);
        EXPECT_FALSE(group->get_blocksRaycasts().IsTrue()) << c.what;
        world->Frames(13);
        EXPECT_NEAR(group->get_alpha(), c.afterQuarter, 0.05f) << c.what;
        world->Frames(20);
        EXPECT_FLOAT_EQ(group->get_alpha(), c.afterFade) << c.what;
        // Hiding works through alpha and raycasts alone. The object stays active.
        EXPECT_TRUE(group->get_gameObject()->get_activeSelf().IsTrue()) << c.what;

        GameFlow::Settings()->ready = Bool::From(true);
        Post(uievent::ShowHud);
        EXPECT_TRUE(group->get_blocksRaycasts().IsTrue()) << c.what;
        world->Frames(30);
        // ShowHud fades in only from below 0.1. The first two cases come back from 0 to 1, while
        // the half-shown one keeps its 0.5 although its raycasts are on again.
        EXPECT_FLOAT_EQ(group->get_alpha(), c.afterFade < 0.1f ? 1.0f : c.afterFade) << c.what;
        world->DestroyNow(canvas.root);
    }
    // A show during the HUD's own fade-out ends it and fades back in.
    hudtest::HudCanvas canvas = MakeHud();
    Post(uievent::HideHud);
    // After 10 frames, about 0.2 s, the alpha is still near 0.6. That is above the 0.1 limit, so a
    // show that judged the current value would start no fade. It counts as faded because the
    // stopped fade is taken to its end first.
    world->Frames(10);
    Post(uievent::ShowHud);
    world->Frames(30);
    EXPECT_FLOAT_EQ(canvas.hud->hudGroup->get_alpha(), 1.0f);
}

TEST_F(GameUI_Hud, TheCollectedSequenceRunsOnTheClockAndASecondCountRestartsIt)
{
    hudtest::HudCanvas canvas = MakeHud();
    GameHud* hud = canvas.hud;
    qe::CanvasGroup* group = hud->collectGroup;
    EXPECT_EQ(group->get_alpha(), 0.0f);
    EXPECT_FALSE(hud->collectPanel->get_gameObject()->get_activeSelf().IsTrue());
    // The group rows' 5 and 7 items. The label for the total is compared with the same figure
    // below.
    const int32_t total = LevelInfoTable::TotalCount();
    ASSERT_EQ(total, 12);

    Post(uievent::CollectedCountChanged, BoxedInt(3), kLevelCountIncreasedText);
    EXPECT_TRUE(hud->collectPanel->get_gameObject()->get_activeSelf().IsTrue());
    EXPECT_EQ(mr::StringToUtf8(hud->collectCountLabel->GetText()), std::string("3") + kHudCollectedSuffix);
    EXPECT_EQ(mr::StringToUtf8(hud->collectTotalLabel->GetText()), kHudTotalPrefix + std::to_string(total));
    // A menu fade started meanwhile is not the sequence's: it runs on.
    hud->OpenMenu();
    // 25 frames are about 0.5 s: half of the collected panel's fade-in, but more than the menu's
    // whole 0.3 s fade.
    world->Frames(25);
    EXPECT_NEAR(group->get_alpha(), 0.5f, 0.03f) << "half of the 1 s fade-in";
    EXPECT_FALSE(canvas.collectTarget->get_activeSelf().IsTrue()) << "the effect waits for the fade";

    // A second count restarts from the fade-in.
    Post(uievent::CollectedCountChanged, BoxedInt(2), kLevelCountDecreasedText);
    // The labels change at once, before the restarted fade has shown anything.
    EXPECT_EQ(mr::StringToUtf8(hud->collectCountLabel->GetText()), std::string("2") + kHudCollectedSuffix);
    // Two frames into a new 1 s fade give an alpha of about 0.04. Had the first sequence gone on,
    // it would be above 0.5.
    world->Frames(2);
    EXPECT_LT(group->get_alpha(), 0.1f);
    EXPECT_FLOAT_EQ(hud->menuGroup->get_alpha(), 1.0f) << "the menu's fade ended";
    // Now 52 frames, about 1.04 s, after the second count: the fade-in is complete and the next
    // step has activated the effect's target.
    world->Frames(50);
    EXPECT_FLOAT_EQ(group->get_alpha(), 1.0f);
    EXPECT_TRUE(canvas.collectTarget->get_activeSelf().IsTrue()) << "the panel's effect";
    qe::Transform* label = hud->collectCountLabel->get_transform();
    world->Frames(15);
    EXPECT_GT(label->get_localScale().x, 1.0f) << "growing towards 1.1";
    // This brings the total to 162 frames, about 3.24 s, and the five below to about 3.34 s. The
    // checks fit the label being back after 1 + 0.3 + 2 = 3.3 s, with the fade-out starting about
    // then.
    world->Frames(95);
    EXPECT_FLOAT_EQ(group->get_alpha(), 1.0f) << "held while the label shrinks back over 2 s";
    world->Frames(5);
    EXPECT_NEAR(label->get_localScale().x, 1.0f, 0.001f) << "back";
    // At 222 frames, about 4.44 s, the 1 s fade-out that began near 3.3 s is over.
    world->Frames(55);
    EXPECT_FLOAT_EQ(group->get_alpha(), 0.0f) << "faded out over 1 s";
    EXPECT_TRUE(group->get_gameObject()->get_activeSelf().IsTrue());
}

TEST_F(GameUI_Hud, EscapeOpensAndClosesTheMenuWithTheGroupsCount)
{
    hudtest::HudCanvas canvas = MakeHud();
    GameHud* hud = canvas.hud;
    EXPECT_FALSE(canvas.menu->get_activeSelf().IsTrue());
    EXPECT_TRUE(hud->menuGroup->get_blocksRaycasts().IsTrue()) << "again 0.2 s after the enable";
    struct Case
    {
        int32_t collected;
        qe::Color colour;
    };
    // Two of five keeps the text white, while five of five switches it to the complete colour. The
    // second pass also shows that the count is read again at each opening.
    for (const Case& c : {Case{2, qe::Color(1.0f, 1.0f, 1.0f, 1.0f)},
                          Case{5, qe::Color(kHudCompleteColour[0], kHudCompleteColour[1], kHudCompleteColour[2], 1.0f)}})
    {
        // A level that has not been played may have no record yet. The first pass then stores one
        // under the level's id and the second pass changes the same record.
        LevelRecord* record = LevelStateManager::Instance()->GetLevelRecord(kLevelWithB);
        if (record == nullptr)
        {
            record = LevelRecord::New(kLevelWithB);
            LevelStateManager::Instance()->levelRecords->set_Item(kLevelWithB, record);
        }
        record->itemCount = c.collected;
        // The same key release opens a closed menu and closes an open one, so the repeat further
        // down is the closing step.
        Post(uievent::KeyUp, BoxedInt(27));
        EXPECT_TRUE(canvas.menu->get_activeSelf().IsTrue());
        EXPECT_EQ(mr::StringToUtf8(hud->collectCountText->GetText()), std::to_string(c.collected) + "/5");
        const qe::Color colour = hud->collectCountText->GetColour();
        EXPECT_FLOAT_EQ(colour.r, c.colour.r);
        EXPECT_FLOAT_EQ(colour.b, c.colour.b);
        // Eight frames are about 0.16 s of the 0.3 s fade, an alpha near 0.53. The ten that follow
        // take it past the end.
        world->Frames(8);
        EXPECT_NEAR(hud->menuGroup->get_alpha(), 0.5f, 0.05f) << "half of 0.3 s";
        world->Frames(10);
        EXPECT_FLOAT_EQ(hud->menuGroup->get_alpha(), 1.0f);
        Post(uievent::KeyUp, BoxedInt(27));
        world->Frames(18);
        EXPECT_FALSE(canvas.menu->get_activeSelf().IsTrue()) << "faded out and closed";
    }
    // A level outside the table: the count step raises and the menu stays shut.
    SetLevel(kLevelOutsideTable);
    // The exception leaves through the hub to the caller. The count is filled in before the menu
    // is activated, so a failure there cannot leave a half-prepared menu on screen.
    EXPECT_THROW(Post(uievent::KeyUp, BoxedInt(27)), mr::RaisedException);
    EXPECT_FALSE(canvas.menu->get_activeSelf().IsTrue());
}

TEST_F(GameUI_Hud, QuitQuitToTheMapAndRestartGoInTheirOrder)
{
    struct Case
    {
        const char* what;
        void (GameHud::*action)();
        bool openPanel;
    };
    // Both actions load the same menu scene. They differ only in the flag that tells the arriving
    // scene to open its panel.
    for (const Case& c : {Case{"quit", &GameHud::QuitToMenu, false}, Case{"to the map", &GameHud::QuitToMap, true}})
    {
        hudtest::HudCanvas canvas = MakeHud();
        (canvas.hud->*c.action)();
        EXPECT_FALSE(GameFlow::Settings()->IsFirstScene().IsTrue()) << c.what << ": a scene change runs";
        SceneLoader* loader = SceneLoader::Instance();
        // Read before a frame has run: the action has only queued the scene on the loader at this
        // point.
        EXPECT_EQ(mr::StringToUtf8(loader->pendingScene), kHudMenuSceneName) << c.what;
        EXPECT_EQ(GameFlow::GetOpenPanelOnArrival().IsTrue(), c.openPanel) << c.what;
        // Removing the loader drops the queued scene change, so the test world is not replaced.
        // The ready flag is then set by hand, since no arrival will do it.
        world->DestroyNow(loader->get_gameObject());
        world->DestroyNow(canvas.root);
        GameFlow::Settings()->ready = Bool::From(true);
        GameFlow::SetOpenPanelOnArrival(Bool::From(false));
    }

    // Restart: LevelRestarting first, then the level state restarts (its
    // re-entry flag, then the level scene's load).
    hudtest::HudCanvas canvas = MakeHud();
    LevelStateManager* state = LevelStateManager::Instance();
    // Cleared first, so that a true value afterwards can only come from the restart.
    state->reentry = Bool::From(false);
    canvas.hud->RestartLevel();
    EXPECT_EQ(Heard(), (std::vector<std::string>{uievent::LevelRestarting}));
    EXPECT_TRUE(state->reentry.IsTrue());
    SceneLoader* loader = SceneLoader::Instance();
    EXPECT_EQ(mr::StringToUtf8(loader->pendingScene), kGameLevelSceneName);
    world->DestroyNow(loader->get_gameObject());
    state->reentry = Bool::From(false);
}

TEST_F(GameUI_Hud, ThePointingMarkerIsMadeOnceAndFollowsItsTargets)
{
    qe::GameObject* prefab = world->MakeObject("MarkerPrefab", Vector2(0.0f, 0.0f));
    // Placed in the cache under the marker's path, so the HUD finds this object when it asks for
    // the prefab.
    ResourceCache::Instance()->prefabs->set_Item(mr::StringFromUtf8(kHudMarkerPrefabPath), prefab);
    hudtest::HudCanvas canvas = MakeHud();
    GameHud* hud = canvas.hud;
    Post(uievent::PointAtActionA, BoxedInt(0));
    qe::GameObject* marker = hud->pointerMarker;
    ASSERT_NE(marker, nullptr);
    // The HUD places an instance. Moving the prefab itself would alter the shared cached object.
    EXPECT_NE(marker, prefab);
    // The expected spot is 10 units above the button and not its centre, so this shows that the
    // marker goes to the anchor child when the target has one.
    const Vector3 anchor = canvas.buttonA->get_transform()->get_position() + Vector3(0.0f, 10.0f, 0.0f);
    EXPECT_FLOAT_EQ(marker->get_transform()->get_position().x, anchor.x);
    EXPECT_FLOAT_EQ(marker->get_transform()->get_position().y, anchor.y);
    EXPECT_FLOAT_EQ(marker->get_transform()->get_position().z, 0.0f);

    struct Case
    {
        const char* type;
        ManagedObject* data;
        qe::Transform* target;  // null: the marker is hidden
    };
    // The cases run in order on one marker, so a case after a hidden one also proves that it is
    // shown again. PointAtActionA appears here with 1, which hides the marker, while the 0 above
    // showed it. The feature case stays last because the checks after the loop read the preference
    // it turns on.
    for (const Case& c : {Case{uievent::PointAtActionB, nullptr, canvas.buttonB->get_transform()},
                          Case{uievent::HidePointer, nullptr, nullptr},
                          Case{uievent::PointAtExtraTarget, nullptr, hud->pointTargetExtra->get_transform()},
                          Case{uievent::PointAtActionA, BoxedInt(1), nullptr},
                          Case{uievent::PointAtFeatureToggle, nullptr, hud->featureObject->get_transform()}})
    {
        Post(c.type, c.data);
        EXPECT_EQ(hud->pointerMarker, marker) << c.type << ": made once";
        EXPECT_EQ(marker->get_activeSelf().IsTrue(), c.target != nullptr) << c.type;
        if (c.target != nullptr)
            EXPECT_FLOAT_EQ(marker->get_transform()->get_position().x, c.target->get_position().x) << c.type;
    }
    EXPECT_TRUE(hud->actionBEnabled.IsTrue());
    EXPECT_TRUE(Preferences::Instance()->GetHudToggle().IsTrue()) << "the feature pointed at turns it on";
    EXPECT_TRUE(hud->featureObject->get_activeSelf().IsTrue());
    EXPECT_FALSE(hud->featureOffMark->get_gameObject()->get_activeSelf().IsTrue());

    // The switch: off dims the icon and shows the mark.
    hud->ToggleFeature();
    // Each toggle flips the stored preference and refreshes the icon, the mark and the feature
    // object together, so all four are checked.
    EXPECT_FALSE(Preferences::Instance()->GetHudToggle().IsTrue());
    EXPECT_FLOAT_EQ(hud->featureIcon->GetColour().a, 0.5f);
    EXPECT_TRUE(hud->featureOffMark->get_gameObject()->get_activeSelf().IsTrue());
    EXPECT_FALSE(hud->featureObject->get_activeSelf().IsTrue());
    world->DestroyNow(marker);
}

TEST_F(GameUI_Hud, TheSlotRowShowsFilledHidesPastVisibleAndSparksOnlyNewOnes)
{
    hudtest::HudCanvas canvas = MakeHud();
    GameHud* hud = canvas.hud;
    std::vector<qe::GameObject*> targets;
    for (int i = 0; i < 4; ++i)
    {
        qe::GameObject* slot = world->MakeObject(("Slot" + std::to_string(i)).c_str(), Vector2(0.0f, 0.0f), canvas.root);
        qe::GameObject* target = world->MakeObject("Effect", Vector2(0.0f, 0.0f), slot);
        // The targets start inactive, so an active one later can only have been switched on by
        // ShowSlots.
        target->SetActive(Bool::From(false));
        EffectActivator* effect = slot->AddComponent<EffectActivator>();
        effect->target = target;
        // The position in this list is the slot's index, so the order of adding decides which
        // slots count as filled.
        hud->slotEffects->Add(effect);
        targets.push_back(target);
    }
    // With 2 filled and 3 visible, slots 0 and 1 are shown with their effect, slot 2 is shown
    // without it and slot 3 is hidden. The filled number is kept in slotCount, the base for
    // telling new slots from old ones.
    hud->ShowSlots(2, 3);
    EXPECT_EQ(hud->slotCount, 2);
    const bool slotActive[] = {true, true, true, false};
    const bool effectShown[] = {true, true, false, false};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(targets[i]->get_transform()->GetParent()->get_gameObject()->get_activeSelf().IsTrue(), slotActive[i]) << i;
        EXPECT_EQ(targets[i]->get_activeSelf().IsTrue(), effectShown[i]) << i;
    }
    // Zero visible hides the whole row, and the kept count falls back to 0.
    hud->ShowSlots(0, 0);
    EXPECT_EQ(hud->slotCount, 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(targets[i]->get_transform()->GetParent()->get_gameObject()->get_activeSelf().IsTrue()) << i;
}

TEST_F(GameUI_Hud, TheDeveloperPanelAndPiecesWaitForDeveloperMode)
{
    hudtest::HudCanvas canvas = MakeHud();
    EXPECT_FALSE(GameHud::GetDeveloperMode().IsTrue()) << "false at start";
    // The developer flag is read when the HUD is enabled. Setting it on an active HUD would not
    // show the panel, so the canvas is switched off and on around the change.
    canvas.root->SetActive(Bool::From(false));
    GameHud::SetDeveloperMode(Bool::From(true));
    canvas.root->SetActive(Bool::From(true));
    EXPECT_TRUE(canvas.hud->developerPanel->get_gameObject()->get_activeSelf().IsTrue());
    canvas.hud->HideDeveloperPanel();
    EXPECT_FALSE(canvas.hud->developerPanel->get_gameObject()->get_activeSelf().IsTrue());
    // The start-hidden objects go each time the HUD is enabled.
    EXPECT_FALSE(canvas.hud->startHiddenA->get_gameObject()->get_activeSelf().IsTrue());
    EXPECT_FALSE(canvas.hud->startHiddenB->get_gameObject()->get_activeSelf().IsTrue());
}

TEST_F(GameUI_Hud, TheGameLinkOpensTheBuildsHttpsAddressThroughTheShell)
{
    hudtest::HudCanvas canvas = MakeHud();
    // The shell's list of opened addresses outlives a test, so it is emptied before the call and
    // again at the end.
    ShellClearOpenedURLs();
    canvas.hud->OpenGameUrl();
    // Checked first because OpenGameUrl opens nothing for another scheme. A build with such an
    // address then fails here with the reason and not on an empty list below.
    ASSERT_EQ(std::string(kLinkAddress).rfind("https://", 0), 0u) << "the build's address";
    EXPECT_EQ(ShellGetOpenedURLs(), (std::vector<std::string>{kLinkAddress}));
    ShellClearOpenedURLs();
}
