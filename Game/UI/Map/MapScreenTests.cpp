// The world-map screen, its level buttons and the level info panel on real
// frames of the gameplay harness, over a real MapPanZoom of nine pages and
// save records built in code: no progress, three groups, all nine with the
// last one done. Markers, pan range, arrows, locked buttons, the developer
// switch, the opening page, the close timing and MapClosed, clicks, the
// missing table entry, and a scripted drag moving the map by one page.
#include <gtest/gtest.h>

#include "Game/UI/Testing/MapTestScene.h"

namespace
{
using namespace maptest;
// Adds nothing to its base and serves as the suite's name. The world, root, screen, map and
// markers used below come from MapSceneTest.
class GameUI_MapScreen : public MapSceneTest
{
};
}  // namespace

TEST_F(GameUI_MapScreen, MarkersPanRangeAndButtonsFollowTheUnlockedCount)
{
    struct Case
    {
        const char* what;
        int32_t unlocked;
        bool lastDone;
        int32_t open;  // markers and buttons enabled
        float panLimit;
    };
    // The open count is max(unlocked, 1) and the pan limit is one less, because pages start at 0.
    // A new game gives 1 and 0; three groups give 3 and 2.
    const Case cases[] = {
        {"new game: level 1 only", 0, false, 1, 0.0f},
        {"three groups", 3, false, 3, 2.0f},
        {"all nine, the last done", 9, true, 9, 8.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each turn builds a new screen, so the list must not still begin with the markers of the
        // one destroyed at the end of the turn before.
        markers.clear();
        SetProgress(c.unlocked, c.lastDone);
        MakeScreen();
        StartUp();
        EXPECT_FALSE(root->get_activeSelf().IsTrue()) << "hidden until opened";
        EXPECT_FALSE(screen->showAllToggle->get_gameObject()->get_activeSelf().IsTrue()) << "developer switch hidden";
        // Despite its name, pageCount holds the last reachable page offset: 8, not 9, when all
        // nine pages are open.
        EXPECT_EQ(map->pageCount.x, c.panLimit);
        EXPECT_EQ(map->pageCount.y, 0.0f);
        for (int32_t i = 0; i < 9; ++i)
        {
            SCOPED_TRACE(i);
            const bool open = i < c.open;
            EXPECT_TRUE(IsColour(markers[i], open ? 1.0f : 0.5f));
            EXPECT_EQ(MarkerEnabled(i), open);
        }
        // The marker checks come before this call and the button checks after it, because Start
        // sets up the pages but only Open makes the buttons.
        screen->Open();
        // Fatal on a mismatch, as the loop below looks up a button for each of the nine levels.
        ASSERT_EQ(screen->levelButtons->get_Count(), 9);
        for (int32_t level = 1; level <= 9; ++level)
        {
            SCOPED_TRACE(level);
            LevelButton* button = ButtonOf(level);
            const bool open = level <= c.open;
            EXPECT_EQ(button->GetLevelNumber(), level);
            EXPECT_EQ(button->locked.IsTrue(), !open);
            EXPECT_EQ(button->buttonBehaviour->get_enabled().IsTrue(), open);
            EXPECT_EQ(button->unlockedObject->get_gameObject()->get_activeSelf().IsTrue(), open);
            EXPECT_EQ(button->lockedObject->get_gameObject()->get_activeSelf().IsTrue(), !open);
            EXPECT_EQ(TextOf(button->numberText), std::string(kLevelNumberPrefix) + std::to_string(level));
            // SetProgress gives group n the best value n, so with three groups level 2 reads
            // "2/12". In a new game level 1 is open without a record and reads "0/11"; a locked
            // button's text is empty.
            const int32_t best = level <= c.unlocked ? level : 0;
            EXPECT_EQ(TextOf(button->infoText), open ? std::to_string(best) + "/" + std::to_string(10 + level) : "");
            EXPECT_EQ(button->thumbnail->GetSprite(), nullptr) << "no thumbnail resource";
            EXPECT_EQ(button->get_transform()->GetParent(), screen->buttonContainer->get_transform());
        }
        // Both objects go at once rather than at the frame's end, so the next turn's screen and
        // map never run beside the old ones.
        world->DestroyNow(root);
        world->DestroyNow(map->get_gameObject());
    }
}

TEST_F(GameUI_MapScreen, ArrowsDimAtTheEndsOfTheRange)
{
    SetProgress(3, false);
    MakeScreen();
    StartUp();
    struct Case
    {
        int32_t page;
        float previousAlpha, nextAlpha;
    };
    // UpdateArrows takes a 1-based page, unlike MoveIndicator and GoToPage. With b = 3, page 3 is
    // the end; page 4, beyond the range, must dim the next arrow as well.
    const Case cases[] = {{1, 0.5f, 1.0f}, {2, 1.0f, 1.0f}, {3, 1.0f, 0.5f}, {4, 1.0f, 0.5f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.page);
        screen->UpdateArrows(c.page);
        EXPECT_TRUE(IsColour(screen->previousArrow, 1.0f, c.previousAlpha));
        EXPECT_TRUE(IsColour(screen->nextArrow, 1.0f, c.nextAlpha));
    }
    // With no progress both arrows are dim on page 1.
    SetProgress(0, false);
    // The screen is not rebuilt after the progress changes, so this also shows that UpdateArrows
    // reads the save's count on each call. With b = 1, page 1 is both ends of the range.
    screen->UpdateArrows(1);
    EXPECT_TRUE(IsColour(screen->previousArrow, 1.0f, 0.5f));
    EXPECT_TRUE(IsColour(screen->nextArrow, 1.0f, 0.5f));
}

TEST_F(GameUI_MapScreen, OpenStartsOnTheCurrentGroupsPageWithTheIndicatorOverItsMarker)
{
    struct Case
    {
        int32_t group;
        int32_t page;  // 1-based
    };
    // The page is max(group, 1), so groups 0 and 1 share page 1. Group 5 opens with the map at x =
    // 1 - 5 = -4.
    const Case cases[] = {{0, 1}, {1, 1}, {5, 5}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.group);
        markers.clear();
        // Nine groups are unlocked so that page 5 lies within the pan range.
        SetProgress(9, false);
        LevelStateManager::Instance()->currentGroup = c.group;
        MakeScreen();
        StartUp();
        screen->Open();
        EXPECT_TRUE(root->get_activeSelf().IsTrue());
        // This and the checks up to the next frames run before any frame passes: Open itself must
        // set the start page, jump the map and place the indicator. Exact comparison works because
        // small whole numbers have exact float values.
        EXPECT_EQ(map->startPage.x, static_cast<float>(1 - c.page));
        EXPECT_EQ(map->targetPage.x, static_cast<float>(1 - c.page)) << "jumped to the start page";
        const Vector3 at = IndicatorAt(), marker = MarkerAt(c.page - 1);
        EXPECT_EQ(at.x, marker.x);
        EXPECT_EQ(at.y, marker.y);
        EXPECT_FLOAT_EQ(screen->pageIndicator->GetColour().a, 0.0f) << "the indicator's fade starts from 0";
        // 25 frames are 0.5 s, enough for both the 0.4 s indicator fade and the 0.3 s screen fade.
        world->Frames(25);
        EXPECT_FLOAT_EQ(screen->pageIndicator->GetColour().a, 1.0f);
        EXPECT_FLOAT_EQ(screen->mapGroup->get_alpha(), 1.0f);
        // CurrentPage counts from 0 while the case's page counts from 1.
        EXPECT_EQ(screen->CurrentPage(), c.page - 1);
        world->DestroyNow(root);
        world->DestroyNow(map->get_gameObject());
    }
}

TEST_F(GameUI_MapScreen, TheButtonsAreMadeOnceAndTheIndicatorMovesOnlyWhenFar)
{
    SetProgress(3, false);
    MakeScreen();
    StartUp();
    screen->Open();
    world->Frames(25);
    // The list and the first button are kept by pointer, so the checks after the second Open tell
    // reuse apart from an equal but newly made set.
    List<ManagedObject*>* first = screen->levelButtons;
    LevelButton* one = ButtonOf(1);
    screen->Close();
    // 0.4 s, longer than the closing fade, so the second Open acts on a screen that has really
    // been deactivated.
    world->Frames(20);
    screen->Open();
    EXPECT_EQ(screen->levelButtons, first);
    EXPECT_EQ(screen->levelButtons->get_Count(), 9);
    EXPECT_EQ(ButtonOf(1), one);
    // Counting the container's children catches extra clones that were parented but never entered
    // in the list.
    EXPECT_EQ(screen->buttonContainer->get_transform()->get_childCount(), 9);

    // Lets a running indicator fade end first; the alpha of 1 checked below then means that no new
    // fade began.
    world->Frames(25);
    // Out of range: nothing moves.
    const Vector3 before = IndicatorAt();
    // -1 and 9 are the nearest values outside the marker indices 0 to 8.
    screen->MoveIndicator(-1);
    screen->MoveIndicator(9);
    EXPECT_EQ(IndicatorAt().x, before.x);
    // Within a unit of the marker: no fade either.
    screen->pageIndicator->get_transform()->set_position(MarkerAt(1) + Vector3(0.5f, 0.0f, 0.0f));
    screen->MoveIndicator(1);
    // The half-unit offset must survive: a move would have snapped the indicator to the marker's
    // exact place.
    EXPECT_EQ(IndicatorAt().x, MarkerAt(1).x + 0.5f);
    EXPECT_FLOAT_EQ(screen->pageIndicator->GetColour().a, 1.0f);
    // Marker 2 is far enough away, so the indicator jumps there at once and its alpha restarts at
    // 0, seen here before the next frame raises it.
    screen->MoveIndicator(2);
    EXPECT_EQ(IndicatorAt().x, MarkerAt(2).x);
    EXPECT_FLOAT_EQ(screen->pageIndicator->GetColour().a, 0.0f);
}

TEST_F(GameUI_MapScreen, CloseTellsTheHubAtOnceAndHidesAfterItsFade)
{
    SetProgress(3, false);
    MakeScreen();
    StartUp();
    screen->Open();
    // 0.4 s lets the opening fade finish, so closing starts from a fully shown screen.
    world->Frames(20);
    screen->Close();
    EXPECT_EQ(Heard(uievent::MapClosed), 1) << "posted at once";
    EXPECT_TRUE(root->get_activeSelf().IsTrue());
    world->Frames(10);  // 0.2 s
    EXPECT_TRUE(root->get_activeSelf().IsTrue());
    EXPECT_GT(screen->mapGroup->get_alpha(), 0.0f);
    // 17 frames in total. The earlier check at 0.2 s falls inside the 0.3 s fade and this one
    // after it, which brackets the moment of hiding.
    world->Frames(7);  // 0.34 s
    EXPECT_FALSE(root->get_activeSelf().IsTrue());
    // The late deactivation must not post the event a second time.
    EXPECT_EQ(Heard(uievent::MapClosed), 1);
}

TEST_F(GameUI_MapScreen, TheDeveloperSwitchUnlocksEverythingAndOffRestoresTheStoredCount)
{
    struct Case
    {
        const char* what;
        int32_t unlocked;
        int32_t lockedFromOff;  // the first level locked with the switch off
        float panLimitOff;
    };
    // With no progress, the switch off locks level 1 as well (the stored
    // count), while the pages keep level 1 open.
    const Case cases[] = {{"new game", 0, 1, 0.0f}, {"three groups", 3, 4, 2.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        markers.clear();
        // Set before the screen is made, because the switch is already shown or hidden once Start
        // has run.
        GameHud::SetDeveloperMode(Bool::From(true));
        SetProgress(c.unlocked, false);
        MakeScreen();
        StartUp();
        EXPECT_TRUE(screen->showAllToggle->get_gameObject()->get_activeSelf().IsTrue());
        screen->Open();
        // The handler takes no argument and reads the toggle, so the value has to be set before
        // the handler is called.
        screen->showAllToggle->Set(Bool::From(true), Bool::From(false));
        screen->OnShowAllToggle();
        EXPECT_EQ(map->pageCount.x, 8.0f);
        for (int32_t level = 1; level <= 9; ++level)
        {
            SCOPED_TRACE(level);
            EXPECT_FALSE(ButtonOf(level)->locked.IsTrue());
            EXPECT_TRUE(ButtonOf(level)->buttonBehaviour->get_enabled().IsTrue());
            EXPECT_TRUE(IsColour(markers[level - 1], 1.0f));
            EXPECT_TRUE(MarkerEnabled(level - 1));
        }
        // An unlocked click asks for the level.
        gameplaytest::HubEvents().clear();
        // The event log was emptied just before, so the count of 1 belongs to this click and not
        // to anything posted while opening.
        ButtonOf(9)->OnClick();
        EXPECT_EQ(Heard(uievent::LevelButtonPressed), 1);

        screen->showAllToggle->Set(Bool::From(false), Bool::From(false));
        screen->OnShowAllToggle();
        EXPECT_EQ(map->pageCount.x, c.panLimitOff);
        for (int32_t level = 1; level <= 9; ++level)
        {
            SCOPED_TRACE(level);
            // With three groups, levels 4 to 9 lock again. In a new game the first locked level is
            // 1, so no button stays open.
            EXPECT_EQ(ButtonOf(level)->locked.IsTrue(), level >= c.lockedFromOff);
            EXPECT_EQ(ButtonOf(level)->buttonBehaviour->get_enabled().IsTrue(), level < c.lockedFromOff);
            // The markers use max(unlocked, 1) rather than the stored count: in a new game marker
            // 1 is white while button 1 is locked.
            EXPECT_TRUE(IsColour(markers[level - 1], level <= std::max(c.unlocked, 1) ? 1.0f : 0.5f));
        }
        // A locked click does nothing.
        gameplaytest::HubEvents().clear();
        ButtonOf(9)->OnClick();
        EXPECT_EQ(Heard(uievent::LevelButtonPressed), 0);
        // The next refresh opens level 1 again.
        ButtonOf(1)->Refresh();
        EXPECT_FALSE(ButtonOf(1)->locked.IsTrue());
        world->DestroyNow(root);
        world->DestroyNow(map->get_gameObject());
    }
}

TEST_F(GameUI_MapScreen, AButtonClickPostsItselfAndAMissingGroupEntryDisablesItsButtonWithOneError)
{
    // With nine groups unlocked, progress locks nothing, so a lock on level 4 can come only from
    // its missing table entry.
    SetProgress(9, false);
    LoadNineLevels(4);
    MakeScreen();
    StartUp();
    // Cleared after the start so that only errors logged from Open onwards are counted.
    gameplaytest::LoggedErrors().clear();
    screen->Open();
    const std::string error = std::string(kLevelMissingEntryText) + "4";
    int errors = 0;
    // Matching the text with its number leaves other errors out of the count. Level numbers have a
    // single digit here, so "4" cannot match a longer number.
    for (const std::string& line : gameplaytest::LoggedErrors())
        errors += line.find(error) != std::string::npos ? 1 : 0;
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(ButtonOf(4)->locked.IsTrue());
    EXPECT_FALSE(ButtonOf(4)->buttonBehaviour->get_enabled().IsTrue());
    EXPECT_FALSE(ButtonOf(5)->locked.IsTrue());
    ButtonOf(4)->OnClick();
    EXPECT_EQ(Heard(uievent::LevelButtonPressed), 0);
    // The log is not cleared between the two clicks: the total going from 0 to 1 shows that button
    // 4 posted nothing and button 5 posted once.
    ButtonOf(5)->OnClick();
    EXPECT_EQ(Heard(uievent::LevelButtonPressed), 1);
    // The developer switch does not open a level the tables lack.
    GameHud::SetDeveloperMode(Bool::From(true));
    screen->showAllToggle->Set(Bool::From(true), Bool::From(false));
    screen->OnShowAllToggle();
    EXPECT_TRUE(ButtonOf(4)->locked.IsTrue());
}

TEST_F(GameUI_MapScreen, PageStepsStopAtTheEndsOfTheRange)
{
    // Three open pages put the map's targets at x = 0, -1 and -2; the steps below walk to both
    // ends and push once against each.
    SetProgress(3, false);
    MakeScreen();
    StartUp();
    screen->Open();
    world->Frames(10);
    screen->PreviousPage();
    world->Frames(10);
    EXPECT_EQ(map->targetPage.x, 0.0f) << "page 1 has no previous page";
    screen->NextPage();
    world->Frames(10);
    EXPECT_EQ(map->targetPage.x, -1.0f);
    screen->NextPage();
    world->Frames(10);
    EXPECT_EQ(map->targetPage.x, -2.0f);
    screen->NextPage();
    world->Frames(10);
    EXPECT_EQ(map->targetPage.x, -2.0f) << "the last open page has no next page";
    screen->PreviousPage();
    world->Frames(10);
    EXPECT_EQ(map->targetPage.x, -1.0f);
    // The indicator moves within the call, before a frame passes, whereas the map's target is read
    // after ten frames.
    screen->GoToPage(0);
    EXPECT_EQ(IndicatorAt().x, MarkerAt(0).x);
    world->Frames(10);
    EXPECT_EQ(map->targetPage.x, 0.0f);
    // SetMapInput is checked through the map's own panEnabled flag, both ways, which leaves
    // panning on at the end.
    screen->SetMapInput(Bool::From(false));
    EXPECT_FALSE(map->panEnabled.IsTrue());
    screen->SetMapInput(Bool::From(true));
    EXPECT_TRUE(map->panEnabled.IsTrue());
}

TEST_F(GameUI_MapScreen, AScriptedDragMovesOnePageAndTheControlsFollowTheMap)
{
    struct Case
    {
        const char* what;
        int32_t unlocked;
        int32_t pageAfter;
    };
    // A fresh save opens level 1 only: the drag leaves the map on page 1.
    const Case cases[] = {{"three groups", 3, 1}, {"new game", 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        markers.clear();
        SetProgress(c.unlocked, false);
        MakeScreen();
        StartUp();
        screen->Open();
        world->Frames(30);
        // Fixes the scale so the drag has a known length: 120 pixels to the left are 120 / 128, or
        // about 0.94 of a page, which comes to rest one page on.
        map->pagesPerPixel = Vector2(1.0f / 128.0f, 1.0f / 32.0f);
        EXPECT_FLOAT_EQ(screen->pageControls->get_alpha(), 1.0f);
        // With the current frame n, the touch goes down at n + 1, moves at n + 2 and lifts at n +
        // 3. The script must be laid out for frames that have not run yet.
        int frame = world->FrameNumber() + 1;
        world->TouchDown(frame++, 1, Vector2(300.0f, 240.0f));
        world->TouchMove(frame++, 1, Vector2(180.0f, 240.0f));
        world->TouchUp(frame, 1, Vector2(180.0f, 240.0f));
        // frame is now n + 3, so this runs 3 + 3 = 6 frames: the drag and three more, while the
        // map is still moving and the controls are partly faded.
        world->Frames(frame - world->FrameNumber() + 3);
        // Skipped for the new game, where the pan limit of 0 leaves the map nowhere to go.
        if (c.pageAfter != 0)
            EXPECT_LT(screen->pageControls->get_alpha(), 1.0f) << "faded while the map moves";
        // 1.6 s covers the map's settling and the 0.2 s fade that brings the controls back.
        world->Frames(80);
        EXPECT_EQ(screen->CurrentPage(), c.pageAfter);
        EXPECT_FLOAT_EQ(screen->pageControls->get_alpha(), 1.0f) << "shown again once settled";
        EXPECT_EQ(IndicatorAt().x, MarkerAt(c.pageAfter).x);
        world->DestroyNow(root);
        world->DestroyNow(map->get_gameObject());
    }
}

TEST_F(GameUI_MapScreen, TheInfoPanelNamesTheTargetGroupAndPlayResetsFromIt)
{
    SetProgress(5, false);
    // Level 103 belongs to group 3, so the panel's keys must end in 3 and not in the level's
    // number.
    LevelStateManager::Instance()->targetLevel = 103;
    qe::GameObject* object = hudtest::HudElement(*world, "Info", nullptr, Vector2(0.0f, 0.0f), Vector2(100.0f, 100.0f));
    // The object stays inactive while its parts are attached, so the panel cannot start with empty
    // fields; activating it lets the next frame run Start.
    object->SetActive(Bool::From(false));
    LevelInfoPanel* panel = object->AddComponent<LevelInfoPanel>();
    panel->panelGroup = object->AddComponent<qe::CanvasGroup>();
    panel->titleText = hudtest::HudText(hudtest::HudElement(*world, "Title", object, Vector2(0.0f, 20.0f), Vector2(100.0f, 20.0f)));
    panel->bodyText = hudtest::HudText(hudtest::HudElement(*world, "Body", object, Vector2(0.0f, -20.0f), Vector2(100.0f, 20.0f)));
    object->SetActive(Bool::From(true));
    world->Frames(1);
    EXPECT_NE(TextOf(panel->titleText).find(std::string(kLevelTitleKeyPrefix) + "3"), std::string::npos) << TextOf(panel->titleText);
    EXPECT_NE(TextOf(panel->bodyText).find(std::string(kLevelBodyKeyPrefix) + "3"), std::string::npos) << TextOf(panel->bodyText);
    EXPECT_LT(panel->panelGroup->get_alpha(), 1.0f);
    // 1.1 s more, just past the panel's 1 s fade.
    world->Frames(55);
    EXPECT_FLOAT_EQ(panel->panelGroup->get_alpha(), 1.0f);

    // The results are read without a frame in between, so Play must have changed the save and the
    // level state by the time it returns. Five groups were unlocked, so the reset goes back to an
    // earlier group.
    panel->Play();
    SaveManager* save = SaveManager::Instance();
    EXPECT_EQ(LevelStateManager::Instance()->GetCurrentLevelId(), 103);
    EXPECT_EQ(LevelStateManager::Instance()->GetCurrentMusicGroup(), 3);
    EXPECT_EQ(save->GetData()->levelId, 103) << "the progress reset to the target";
    EXPECT_EQ(LevelStateManager::Instance()->targetGate, 22) << "through the start gate of the group before it";
}
