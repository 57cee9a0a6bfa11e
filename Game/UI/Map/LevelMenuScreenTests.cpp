// The level menu on real frames of the gameplay harness, over the map
// screen's test scene and save records built in code: the play label for a
// new, a running and a finished game, the map opened at once on the return
// flag, the questions from a level button and from a level card, the yes
// and no answers with the level id chosen, play for new game, continue and
// finished game, the hints shown and hidden once, and the menu faded back
// in when the map closes.
#include <gtest/gtest.h>

#include "Game/UI/Testing/MapTestScene.h"

#include "Game/Core/GameFlow.h"
#include "Game/UI/Map/LevelCards.h"
#include "Game/UI/Map/LevelMenuScreen.h"
#include "Game/UI/Panels/InfoPanels.h"

namespace
{
using namespace maptest;

// Adds a menu to the map scene of the base fixture. The tests drive it by hub events or direct
// calls and step frames of 0.02 s, so 30 frames are 0.6 s.
class GameUI_LevelMenu : public MapSceneTest
{
protected:
    void SetUp() override
    {
        MapSceneTest::SetUp();
        // Both flags live outside the test's scene, so their values are saved here and put back in
        // TearDown to keep one test from changing the next.
        m_Return = GameFlow::GetOpenPanelOnArrival().IsTrue();
        m_FromSave = LevelStateManager::Instance()->startFromSave.IsTrue();
    }
    void TearDown() override
    {
        // Restored before the base class tears down, while the managers are still in use.
        GameFlow::SetOpenPanelOnArrival(Bool::From(m_Return));
        LevelStateManager::Instance()->startFromSave = Bool::From(m_FromSave);
        MapSceneTest::TearDown();
    }

    // The menu over a started map screen; the menu starts in the next frame.
    LevelMenuScreen* MakeMenu()
    {
        // The map screen comes first because the menu is given a reference to it below.
        MakeScreen();
        StartUp();
        // This local root is the menu's object and hides the fixture's root, which the tests
        // themselves use for the map screen.
        qe::GameObject* root = hudtest::HudElement(*world, "LevelMenu", nullptr, Vector2(0.0f, 0.0f), Vector2(320.0f, 480.0f));
        // Kept inactive while it is put together, so the menu does not wake before its references
        // are set; Awake reads continueText and hintObject.
        root->SetActive(Bool::From(false));
        root->AddComponent<qe::Canvas>()->set_renderMode(qe::RenderMode::ScreenSpaceOverlay);
        qe::CanvasGroup* menuGroup = root->AddComponent<qe::CanvasGroup>();
        qe::GameObject* label = hudtest::HudElement(*world, "PlayLabel", root, Vector2(0.0f, 0.0f), Vector2(100.0f, 20.0f));
        // Awake looks for a CanvasGroup on the label's own object, so the label and the hint each
        // need one.
        label->AddComponent<qe::CanvasGroup>();
        qe::GameObject* hint = hudtest::HudElement(*world, "Hint", root, Vector2(0.0f, -40.0f), Vector2(100.0f, 20.0f));
        hint->AddComponent<qe::CanvasGroup>();
        qe::GameObject* confirm = hudtest::HudElement(*world, "Confirm", root, Vector2(0.0f, 0.0f), Vector2(200.0f, 100.0f));
        SlidePanel* slide = confirm->AddComponent<SlidePanel>();
        slide->group = confirm->AddComponent<qe::CanvasGroup>();
        // Starts invisible, so a later alpha of 1 can only come from the panel's fade.
        slide->group->set_alpha(0.0f);
        slide->messageText = hudtest::HudText(hudtest::HudElement(*world, "Message", confirm, Vector2(0.0f, 20.0f), Vector2(180.0f, 20.0f)));
        slide->confirmButton = hudtest::HudElement(*world, "Yes", confirm, Vector2(-40.0f, -20.0f), Vector2(40.0f, 20.0f))->get_transform();
        slide->cancelButton = hudtest::HudElement(*world, "No", confirm, Vector2(40.0f, -20.0f), Vector2(40.0f, 20.0f))->get_transform();
        menu = root->AddComponent<LevelMenuScreen>();
        menu->continueText = hudtest::HudText(label);
        menu->hintObject = hint->get_transform();
        menu->confirmPanel = slide;
        menu->mapScreen = screen;
        menu->menuGroup = menuGroup;
        // Activated last, with every reference in place.
        root->SetActive(Bool::From(true));
        return menu;
    }

    void Post(const char* type, ManagedObject* data)
    {
        // Goes through the real hub, so the menu's registration and its list of event types are
        // tested along with the handler.
        EventHub::Instance()->SendWithData(mr::StringFromUtf8(type), data);
    }

    LevelMenuScreen* menu = nullptr;
    bool m_Return = false;
    bool m_FromSave = false;
};
}  // namespace

TEST_F(GameUI_LevelMenu, ThePlayLabelSaysNewGameWithoutProgressOrAfterTheLastLevel)
{
    struct Case
    {
        const char* what;
        // The number of unlocked groups handed to SetProgress; 0 stands for a game without
        // progress.
        int32_t unlocked;
        bool lastDone;
        const char* key;
    };
    // The first and last rows expect the same key for different reasons: no groups at all, and the
    // final group done.
    const Case cases[] = {{"new game", 0, false, kLevelMenuNewGameKey},
                          {"running", 3, false, kLevelMenuContinueKey},
                          {"finished", 9, true, kLevelMenuNewGameKey}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Every round builds a new map screen, so markers of the one destroyed before must not be
        // carried over.
        markers.clear();
        SetProgress(c.unlocked, c.lastDone);
        MakeMenu();
        world->Frames(1);
        // Looks for the key inside the label, so text around it in the localized result does not
        // matter.
        EXPECT_NE(TextOf(menu->continueText).find(c.key), std::string::npos) << TextOf(menu->continueText);
        EXPECT_EQ(menu->continueGroup->get_alpha(), 0.0f);
        EXPECT_EQ(menu->hintGroup->get_alpha(), 0.0f);
        EXPECT_FALSE(root->get_activeSelf().IsTrue()) << "the map stays closed";
        // The menu, the map screen and the map all go before the next round, so no earlier menu is
        // left to answer its events.
        world->DestroyNow(menu->get_gameObject());
        world->DestroyNow(root);
        world->DestroyNow(map->get_gameObject());
    }
}

TEST_F(GameUI_LevelMenu, TheReturnFlagOpensTheMapAtOnceAndClosingItFadesTheMenuBackIn)
{
    SetProgress(3, false);
    // Set before the menu is made, because Start reads it in the first frame.
    GameFlow::SetOpenPanelOnArrival(Bool::From(true));
    MakeMenu();
    world->Frames(1);
    EXPECT_FALSE(GameFlow::GetOpenPanelOnArrival().IsTrue()) << "cleared";
    EXPECT_TRUE(root->get_activeSelf().IsTrue()) << "the map is open";
    // 30 frames are 0.6 s, just past the 0.5 s fade.
    world->Frames(30);
    EXPECT_EQ(menu->menuGroup->get_alpha(), 0.0f) << "faded out over 0.5 s";
    screen->Close();
    // 25 frames are 0.5 s, half of the 1.0 s fade, so the alpha should be near 0.5; the wide
    // bounds allow for a frame more or less.
    world->Frames(25);
    EXPECT_GT(menu->menuGroup->get_alpha(), 0.3f);
    EXPECT_LT(menu->menuGroup->get_alpha(), 0.7f);
    // Together with the 25 frames before, 55 frames or 1.1 s have passed, so the fade is complete.
    world->Frames(30);
    EXPECT_EQ(menu->menuGroup->get_alpha(), 1.0f) << "faded in over 1.0 s";
}

TEST_F(GameUI_LevelMenu, AButtonAsksWithAFadeAndTurnsTheMapOffACardAsksAtOnceAndLeavesIt)
{
    SetProgress(9, false);
    MakeMenu();
    world->Frames(1);
    menu->OpenMap();
    world->Frames(30);
    SlidePanel* panel = menu->confirmPanel;

    // Data of the wrong type is ignored.
    Post(uievent::LevelButtonPressed, menu);
    // Still the starting value, as the handler returned before storing a level.
    EXPECT_EQ(menu->selectedLevel, 0);

    // The list counts from 0 and the levels from 1, so item 2 is level 3. The event is posted
    // directly, so the button's own lock test plays no part.
    Post(uievent::LevelButtonPressed, screen->levelButtons->get_Item(2));
    EXPECT_EQ(menu->selectedLevel, 3);
    EXPECT_NE(TextOf(panel->messageText).find(kLevelMenuQuestionKey), std::string::npos) << "localized";
    EXPECT_EQ(panel->request->buttons, 3);
    EXPECT_TRUE(panel->confirmButton->get_gameObject()->get_activeSelf().IsTrue());
    EXPECT_TRUE(panel->cancelButton->get_gameObject()->get_activeSelf().IsTrue());
    // Checked before any frame passes: the panel takes input at once, while its alpha is still
    // rising.
    EXPECT_TRUE(panel->group->get_blocksRaycasts().IsTrue());
    EXPECT_FALSE(map->panEnabled.IsTrue()) << "the map is off while asking";
    world->Frames(30);
    EXPECT_EQ(panel->group->get_alpha(), 1.0f);
    // Answers no through the panel's delegate, which hides the panel and turns the map input on.
    panel->Cancel();
    EXPECT_FALSE(panel->group->get_blocksRaycasts().IsTrue()) << "no hides the panel";
    EXPECT_TRUE(map->panEnabled.IsTrue());
    world->Frames(30);
    EXPECT_EQ(panel->group->get_alpha(), 0.0f);

    qe::GameObject* cardObject = world->MakeObject("Card", Vector2(0.0f, 0.0f));
    LevelCard* card = cardObject->AddComponent<LevelCard>();
    card->levelNumber = 5;
    // Switched off first, so finding it active later proves that the card event did it.
    panel->get_gameObject()->SetActive(Bool::From(false));
    // Both values are needed: a handler that turned the input off would pass with false alone, and
    // one that turned it on would pass with true alone.
    for (bool input : {false, true})
    {
        SCOPED_TRACE(input);
        map->panEnabled = Bool::From(input);
        Post(uievent::LevelCardPressed, card);
        EXPECT_EQ(menu->selectedLevel, 5);
        EXPECT_EQ(TextOf(panel->messageText), kLevelCardQuestionText) << "used as it stands";
        EXPECT_TRUE(panel->get_gameObject()->get_activeSelf().IsTrue());
        world->Frames(5);
        EXPECT_EQ(panel->group->get_alpha(), 0.0f) << "no fade";
        EXPECT_EQ(map->panEnabled.IsTrue(), input) << "map input unchanged";
    }
}

TEST_F(GameUI_LevelMenu, YesStartsTheChosenLevelFromItsGroup)
{
    SetProgress(9, false);
    MakeMenu();
    world->Frames(1);
    // Null data must be ignored without an error, before the real choice is made.
    Post(uievent::LevelButtonPressed, nullptr);
    // Opening the map fills levelButtons when it is empty, and the next event takes an item from
    // that list.
    screen->Open();
    world->Frames(20);
    // Item 5 is level 6, whose group starts at level 106.
    Post(uievent::LevelButtonPressed, screen->levelButtons->get_Item(5));
    EXPECT_FALSE(map->panEnabled.IsTrue());
    menu->confirmPanel->Confirm();
    LevelStateManager* state = LevelStateManager::Instance();
    EXPECT_EQ(state->GetCurrentLevelId(), 106);
    EXPECT_EQ(state->GetCurrentMusicGroup(), 6);
    // The save must follow the level state, or a later continue would resume somewhere else.
    EXPECT_EQ(SaveManager::Instance()->GetData()->levelId, 106);
    EXPECT_EQ(state->targetGate, 25) << "the start gate of the group before it";
    EXPECT_TRUE(map->panEnabled.IsTrue());
}

TEST_F(GameUI_LevelMenu, PlayContinuesARunningGameAndOtherwiseStartsAtTheFirstLevel)
{
    struct Case
    {
        const char* what;
        int32_t unlocked;
        bool lastDone;
        int32_t level;
        bool fromSave;
    };
    // Only the running game keeps the saved level; the other two rows must leave 103 and go to
    // 101.
    const Case cases[] = {{"new game", 0, false, 101, false},
                          {"running", 3, false, 103, true},
                          {"finished", 9, true, 101, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        markers.clear();
        SetProgress(c.unlocked, c.lastDone);
        // The same saved level in every round, so a result of 101 shows that the progress was
        // really reset.
        SaveManager::Instance()->GetData()->levelId = 103;
        // Cleared so that a true value afterwards can only have been set by Play.
        LevelStateManager::Instance()->startFromSave = Bool::From(false);
        MakeMenu();
        world->Frames(1);
        menu->Play();
        LevelStateManager* state = LevelStateManager::Instance();
        EXPECT_EQ(state->GetCurrentLevelId(), c.level);
        EXPECT_EQ(SaveManager::Instance()->GetData()->levelId, c.level);
        EXPECT_EQ(state->startFromSave.IsTrue(), c.fromSave);
        world->DestroyNow(menu->get_gameObject());
        world->DestroyNow(root);
        world->DestroyNow(map->get_gameObject());
    }
}

TEST_F(GameUI_LevelMenu, HintsAreShownAndHiddenOnceAndScheduledTwoSecondsAhead)
{
    SetProgress(3, false);
    MakeMenu();
    world->Frames(1);
    menu->HideHints();
    world->Frames(5);
    EXPECT_EQ(menu->hintGroup->get_alpha(), 0.0f) << "hiding hidden hints does nothing";
    menu->ScheduleHints();
    world->Frames(95);  // 1.9 s
    EXPECT_FALSE(menu->hintsShown.IsTrue());
    // 105 frames are 2.1 s in all, just past the delay of 2.0 s.
    world->Frames(10);
    EXPECT_TRUE(menu->hintsShown.IsTrue()) << "shown 2.0 s later";
    world->Frames(10);
    // About 0.3 s into the 0.5 s fade, so the value lies between the two ends and a restart would
    // be noticeable.
    const float partway = menu->hintGroup->get_alpha();
    EXPECT_GT(partway, 0.0f);
    menu->ShowHints();
    world->Frames(1);
    EXPECT_GT(menu->hintGroup->get_alpha(), partway) << "a second show does not restart the fade";
    world->Frames(30);
    EXPECT_EQ(menu->hintGroup->get_alpha(), 1.0f);
    EXPECT_EQ(menu->continueGroup->get_alpha(), 1.0f);
    menu->HideHints();
    // The flag changes with the call, not when the fade ends.
    EXPECT_FALSE(menu->hintsShown.IsTrue());
    world->Frames(30);
    EXPECT_EQ(menu->hintGroup->get_alpha(), 0.0f);
    EXPECT_EQ(menu->continueGroup->get_alpha(), 0.0f);
    // A show cancels the pending hint call.
    menu->ScheduleHints();
    // The hints are hidden at this point, so the ShowHints below runs in full and reaches its
    // CancelInvoke.
    EXPECT_TRUE(menu->IsInvoking(mr::StringFromUtf8("ShowHints")).IsTrue());
    menu->ShowHints();
    EXPECT_FALSE(menu->IsInvoking(mr::StringFromUtf8("ShowHints")).IsTrue());
}

TEST_F(GameUI_LevelMenu, AMapOpenedBeforeTheScreensOwnStartStaysOpen)
{
    // A menu that starts first in the scene's first frame opens the map
    // before the screen's own start runs.
    SetProgress(3, false);
    // StartUp is left out on purpose here, so the screen's Start has not run when Open is called.
    MakeScreen();
    screen->Open();
    EXPECT_TRUE(root->get_activeSelf().IsTrue());
    world->Frames(20);
    EXPECT_TRUE(root->get_activeSelf().IsTrue()) << "the screen's own start leaves it open";
    EXPECT_EQ(screen->mapGroup->get_alpha(), 1.0f);
    // The page count is the index of the last open page: 3 unlocked groups give 2.
    EXPECT_EQ(map->pageCount.x, 2.0f) << "the pages refreshed all the same";
}
