// The first-visit panels, the confirmation panel and the realtime ticker on
// real frames of the gameplay harness: first visit, second visit and
// restart for both panels, the trigger and hub paths, decorations piling up
// per show, the menu panel's 1.5 s close lock, the show-at-start panel deaf
// to ShowInfoPanel; the confirmation panel's buttons for flags 1 and 3; the
// ticker's values and texts at stepped real times with the time scale 0, its
// warning prefix, SetTime(0), its end message and its frame-time mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/UI/Testing/GameUiHarness.h"

#include "Game/Core/LevelState.h"
#include "Game/Core/ResourceCache.h"
#include "Game/UI/Panels/InfoPanels.h"
#include "Game/UI/UiEvents.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/HeroMotor.h"
#include "Game/World/Props/ComponentUtil.h"
#include "Game/World/Story/HeroTriggers.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Player/Services/TimeManager.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRectTransform.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "UI/Text/Text.h"

namespace qe = QuarnEngine;
using qe::Vector2;
using qe::Vector3;
using System::Collections::Generic::List;

namespace
{
// Passes a null sender and names the panel in the argument. The hub delivers before this returns:
// the tests look at the panel straight after the call, with no frame in between.
void PostFrom(const char* type, const char* argument)
{
    EventHub::Instance()->SendFrom(mr::StringFromUtf8(type), nullptr, mr::StringFromUtf8(argument));
}

// The level state and the resource cache are singletons that outlive a test, so SetUp saves the
// flags it changes and TearDown puts them back. Each test starts on a first visit without a
// restart, with a decoration prefab registered and an empty hub log.
class GameUI_InfoPanels : public gameuitest::GameUiWorldTest
{
protected:
    void SetUp() override
    {
        gameuitest::GameUiWorldTest::SetUp();
        gameuitest::RecordHubEventTexts({uievent::HideHud, uievent::ShowHud, uievent::InfoPanelClosed});
        // The log is shared and exact sequences are compared later, so nothing recorded before
        // this point may stay in it.
        gameplaytest::HubEvents().clear();
        LevelStateManager* state = LevelStateManager::Instance();
        // Has to run before SetVisit, which overwrites these flags.
        m_FirstVisit = state->firstVisit.IsTrue();
        m_Reentry = state->reentry.IsTrue();
        m_Restarted = state->restartedEntry.IsTrue();
        SetVisit(true, false);
        qe::GameObject* decoration = world->MakeObject("DecorationPrefab", Vector2(0.0f, 0.0f));
        // Registered under the panels' own prefab name, so showing a panel copies this plain
        // object and needs no asset.
        ResourceCache::Instance()->prefabs->set_Item(mr::StringFromUtf8(kPanelDecorationPrefab), decoration);
    }
    void TearDown() override
    {
        // The flags are written back one by one and not through EnterScene, which would take the
        // re-entry flag again and change the restored state.
        LevelStateManager* state = LevelStateManager::Instance();
        state->firstVisit = Bool::From(m_FirstVisit);
        state->reentry = Bool::From(m_Reentry);
        state->restartedEntry = Bool::From(m_Restarted);
        ResourceCache::Instance()->prefabs->Remove(mr::StringFromUtf8(kPanelDecorationPrefab));
        // The ticker test stops game time. Resetting the scale here also covers a test that ends
        // early on a failed assertion.
        if (TimeManager* time = GetTimeManagerPtr())
            time->SetTimeScale(1.0f);
        gameuitest::GameUiWorldTest::TearDown();
    }

    // A level scene entered on a first visit or not, by a restart (or a
    // reload: the re-entry flag set) or not, as the scene's entry takes it.
    static void SetVisit(bool first, bool restart)
    {
        // The order matters: EnterScene takes the re-entry flag and turns it into the restart
        // state of the running scene, so the flag has to be set first. With restart false the same
        // call clears a restart left by an earlier entry.
        LevelStateManager* state = LevelStateManager::Instance();
        state->firstVisit = Bool::From(first);
        state->reentry = Bool::From(restart);
        state->EnterScene();
    }
    // A panel object with a canvas group and two anchors (inactive).
    struct Made
    {
        qe::GameObject* host;
        qe::GameObject* panel;
        qe::CanvasGroup* group;
        List<ManagedObject*>* anchors;
        qe::GameObject* close;
    };
    // The host stays inactive, so a panel added to it cannot start before its fields are filled.
    // MakePause and MakeMenu activate it once everything is set.
    Made MakeParts(const char* name)
    {
        Made made{};
        made.host = world->MakeObject(name, Vector2(0.0f, 0.0f));
        made.host->SetActive(Bool::From(false));
        made.panel = world->MakeObject("Panel", Vector2(0.0f, 0.0f), made.host);
        made.group = made.panel->AddComponent<qe::CanvasGroup>();
        made.anchors = mr::New<List<ManagedObject*>>();
        for (const char* anchor : {"AnchorA", "AnchorB"})
        {
            // Inactive, so that a show can be seen to activate the anchor, and away from the
            // origin, so that a decoration at local position 0 is known to sit on its anchor.
            qe::GameObject* object = world->MakeObject(anchor, Vector2(1.0f, 2.0f), made.host);
            object->SetActive(Bool::From(false));
            made.anchors->Add(object->get_transform());
        }
        made.close = world->MakeObject("Close", Vector2(0.0f, 0.0f), made.host);
        return made;
    }
    // Expects parts fresh from MakeParts, with the host still inactive. The one frame after the
    // activation runs Start, so on return the panel has already shown itself, or hidden itself and
    // begun to listen.
    PausePanel* MakePause(const Made& parts, bool showAtStart, const char* id)
    {
        PausePanel* panel = parts.host->AddComponent<PausePanel>();
        panel->showAtStart = Bool::From(showAtStart);
        panel->panelObject = parts.panel;
        panel->decorationAnchors = parts.anchors;
        panel->panelId = mr::StringFromUtf8(id);
        parts.host->SetActive(Bool::From(true));
        world->Frames(1);
        return panel;
    }
    MenuPanel* MakeMenu(const Made& parts, bool showAtStart)
    {
        MenuPanel* panel = parts.host->AddComponent<MenuPanel>();
        panel->showAtStart = Bool::From(showAtStart);
        panel->panelObject = parts.panel;
        panel->decorationAnchors = parts.anchors;
        // The field takes any component of the button's object. The transform is enough, since the
        // click goes through the ComponentUtil relay of that object.
        panel->closeButton = parts.close->get_transform();
        parts.host->SetActive(Bool::From(true));
        world->Frames(1);
        return panel;
    }
    // The anchors are made without children, so the child count equals the number of shows that
    // reached this anchor.
    static int Decorations(const Made& parts, int anchor)
    {
        return mr::As<qe::Transform>(parts.anchors->get_Item(anchor))->get_childCount();
    }
    // Both conditions are needed: before the first show the panel object is inactive, but after a
    // close it stays active and only the raycast blocking goes off. Blocking comes on at the start
    // of the fade, so this is true before the alpha reaches 1.
    static bool Shown(const Made& parts) { return parts.panel->get_activeSelf().IsTrue() && parts.group->get_blocksRaycasts().IsTrue(); }

    bool m_FirstVisit = false;
    bool m_Reentry = false;
    bool m_Restarted = false;
};
}  // namespace

TEST_F(GameUI_InfoPanels, BothPanelsShowOnlyOnTheFirstVisitAndNeverAfterARestart)
{
    struct Case
    {
        const char* what;
        bool first;
        bool restart;
        bool shows;
    };
    // The restart case keeps first true, so the restart alone is what holds the panel back.
    for (const Case& c : {Case{"first visit", true, false, true}, Case{"second visit", false, false, false},
                          Case{"restart", true, true, false}})
    {
        for (bool menu : {false, true})
        {
            // Set before the panel is made, because its Start reads the restart state.
            SetVisit(c.first, c.restart);
            gameplaytest::HubEvents().clear();
            Made parts = MakeParts(menu ? "Menu" : "Pause");
            if (menu)
                MakeMenu(parts, true);
            else
                MakePause(parts, true, "intro");
            EXPECT_EQ(Shown(parts), c.shows) << c.what << (menu ? " (menu)" : " (pause)");
            // A panel that does not show must post nothing at all: its hide at start sends no
            // ShowHud or InfoPanelClosed.
            EXPECT_EQ(gameplaytest::HubEvents(), c.shows ? std::vector<std::string>{uievent::HideHud} : std::vector<std::string>{})
                << c.what;
            EXPECT_EQ(Decorations(parts, 0), c.shows ? 1 : 0) << c.what;
            if (c.shows)
            {
                // Frames are 0.02 s long, so 26 of them make 0.52 s, just past the 0.5 s fade.
                world->Frames(26);
                EXPECT_FLOAT_EQ(parts.group->get_alpha(), 1.0f) << c.what << ": faded in over 0.5 s";
                EXPECT_TRUE(parts.group->get_interactable().IsTrue());
            }
            // A trigger does no more than a start would: the level state
            // still decides (a restart was seen at start).
            SetVisit(true, false);
            // The trigger has no collider set, so there is no hero to stop and only the show rules
            // count. The second-visit panel now shows, since firstVisit was just turned on and the
            // panel was never disabled. The restart panel stays hidden although the state no
            // longer says restart, because its Start disabled it for the level.
            DelayedMessageTrigger* trigger = world->MakeObject("Trigger", Vector2(0.0f, 0.0f))->AddComponent<DelayedMessageTrigger>();
            if (menu)
                parts.host->GetComponent<MenuPanel>()->OnTriggered(trigger);
            else
                parts.host->GetComponent<PausePanel>()->OnTriggered(trigger);
            EXPECT_EQ(Shown(parts), !c.restart) << c.what << ": triggered";
            world->DestroyNow(parts.host);
        }
    }
}

// Uses both ways to show in each round: the pause panel waits for the hub, the menu panel shows at
// its start.
TEST_F(GameUI_InfoPanels, ARestartKeepsThePanelsOffForTheWholeSceneAndAFreshEntryShowsThemAgain)
{
    // A restart's entry: the scene's entry takes the re-entry flag, so the
    // next entry is a normal one, but the running scene stays a restart.
    SetVisit(true, true);
    LevelStateManager* state = LevelStateManager::Instance();
    EXPECT_FALSE(state->reentry.IsTrue()) << "taken by the entry";
    EXPECT_TRUE(state->IsRestart().IsTrue());
    // Frames pass between the entry and the panels' start, so the restart state has to last beyond
    // the frame of the entry.
    world->Frames(3);
    struct Entry
    {
        const char* what;
        bool restart;
    };
    // The order is fixed: the first round runs under the restart entered above, and the second
    // makes the fresh entry itself.
    for (const Entry& entry : {Entry{"panels starting frames after a restart's entry", true}, Entry{"a fresh entry", false}})
    {
        if (!entry.restart)
        {
            // The level entered anew (a gate or the level menu): re-entry
            // stays clear.
            state->EnterScene();
            EXPECT_FALSE(state->IsRestart().IsTrue());
        }
        gameplaytest::HubEvents().clear();
        Made pauseParts = MakeParts("Pause");
        PausePanel* pause = MakePause(pauseParts, false, "intro");
        Made menuParts = MakeParts("Menu");
        MenuPanel* menu = MakeMenu(menuParts, true);
        EXPECT_EQ(pause->enabledForLevel.IsTrue(), !entry.restart) << entry.what;
        EXPECT_EQ(menu->enabledForLevel.IsTrue(), !entry.restart) << entry.what;
        EXPECT_EQ(Shown(menuParts), !entry.restart) << entry.what << ": the menu panel at its start";
        PostFrom(uievent::ShowInfoPanel, "intro");
        EXPECT_EQ(Shown(pauseParts), !entry.restart) << entry.what << ": the hub's ShowInfoPanel";
        // Two HideHud events, one from the menu panel at its start and one from the pause panel
        // through the hub. After a restart neither panel posts.
        EXPECT_EQ(gameplaytest::HubEvents(),
                  entry.restart ? std::vector<std::string>{} : (std::vector<std::string>{uievent::HideHud, uievent::HideHud}))
            << entry.what;
        // Both rounds use the id "intro", so the old panels must be gone before the next round's
        // events are compared.
        world->DestroyNow(pauseParts.host);
        world->DestroyNow(menuParts.host);
    }
}

TEST_F(GameUI_InfoPanels, TheHubNamesAPanelThatWaitsAndDecorationsPileUpPerShow)
{
    Made parts = MakeParts("Waiting");
    PausePanel* panel = MakePause(parts, false, "tower");
    EXPECT_FALSE(parts.panel->get_activeSelf().IsTrue()) << "hidden without a fade at start";
    PostFrom(uievent::ShowInfoPanel, "other");
    EXPECT_FALSE(parts.panel->get_activeSelf().IsTrue());
    PostFrom(uievent::ShowInfoPanel, "tower");
    EXPECT_TRUE(Shown(parts));
    EXPECT_TRUE(mr::As<qe::Transform>(parts.anchors->get_Item(1))->get_gameObject()->get_activeSelf().IsTrue());
    // The panel is still open here. A repeated show is not filtered out and adds one more
    // decoration under each anchor, which makes two.
    PostFrom(uievent::ShowInfoPanel, "tower");
    EXPECT_EQ(Decorations(parts, 0), 2);
    EXPECT_EQ(Decorations(parts, 1), 2);
    // Child 1 is the decoration of the second show. Its local position is 0 although the anchor
    // stands at (1, 2).
    auto* decoration = mr::As<qe::Transform>(parts.anchors->get_Item(0))->GetChild(1);
    EXPECT_FLOAT_EQ(decoration->get_localPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(decoration->get_localPosition().y, 0.0f);

    // Close: a fade-out, the anchors off, then ShowHud and InfoPanelClosed.
    gameplaytest::HubEvents().clear();
    panel->Close();
    // Both events are in the log as soon as Close returns, before any frame of the fade has run.
    EXPECT_EQ(gameplaytest::HubEvents(), (std::vector<std::string>{uievent::ShowHud, uievent::InfoPanelClosed}));
    EXPECT_FALSE(parts.group->get_blocksRaycasts().IsTrue());
    EXPECT_FALSE(mr::As<qe::Transform>(parts.anchors->get_Item(0))->get_gameObject()->get_activeSelf().IsTrue());
    world->Frames(26);
    EXPECT_FLOAT_EQ(parts.group->get_alpha(), 0.0f);
    EXPECT_TRUE(parts.panel->get_activeSelf().IsTrue()) << "the group's object stays active";

    // A panel shown at start does not listen.
    Made shownAtStart = MakeParts("AtStart");
    MakePause(shownAtStart, true, "tower");
    // Closed first, so that a show caused by the next event would be visible as blocking turned on
    // again and as a second decoration. The earlier panel has the same id and is still in the
    // world, so the checks below read this panel's own parts.
    shownAtStart.host->GetComponent<PausePanel>()->Close();
    gameplaytest::HubEvents().clear();
    PostFrom(uievent::ShowInfoPanel, "tower");
    EXPECT_FALSE(shownAtStart.group->get_blocksRaycasts().IsTrue());
    EXPECT_EQ(Decorations(shownAtStart, 0), 1);
}

TEST_F(GameUI_InfoPanels, TheMenuPanelsCloseButtonWaitsOneAndAHalfSecondsAfterEachShow)
{
    Made parts = MakeParts("Menu");
    MenuPanel* panel = MakeMenu(parts, true);
    ComponentUtil* relay = ComponentUtil::Get(parts.close);
    // The panel's Start puts its handler on the relay. Invoking that handler directly stands for a
    // click, without pointer input.
    ASSERT_NE(relay->handler1Callback, nullptr);
    world->Frames(50);
    relay->handler1Callback->Invoke(parts.close);
    EXPECT_TRUE(Shown(parts)) << "at 1.0 s the click does nothing";
    EXPECT_FALSE(panel->closeAllowed.IsTrue());
    // Together with the 50 frames before, this makes 80 frames or 1.6 s, past the 1.5 s delay.
    world->Frames(30);
    EXPECT_TRUE(panel->closeAllowed.IsTrue());
    gameplaytest::HubEvents().clear();
    relay->handler1Callback->Invoke(parts.close);
    EXPECT_FALSE(Shown(parts)) << "after 1.5 s it closes";
    EXPECT_EQ(gameplaytest::HubEvents(), (std::vector<std::string>{uievent::ShowHud, uievent::InfoPanelClosed}));
    // A new show locks it again.
    panel->Show();
    EXPECT_FALSE(panel->closeAllowed.IsTrue());
    // One decoration from the show at start and one from this show; closing did not remove the
    // first.
    EXPECT_EQ(Decorations(parts, 1), 2);
}

TEST_F(GameUI_InfoPanels, TheConfirmationPanelShowsItsButtonsByFlagsAndAnswers)
{
    qe::GameObject* object = world->MakeObject("Confirm", Vector2(0.0f, 0.0f));
    SlidePanel* panel = object->AddComponent<SlidePanel>();
    panel->group = object->AddComponent<qe::CanvasGroup>();
    // Starts transparent, so that the alpha of 1 checked later can only come from the fade of
    // Show.
    panel->group->set_alpha(0.0f);
    qe::GameObject* label = world->MakeObject("Message", Vector2(0.0f, 0.0f), object);
    label->AddComponent<qe::RectTransform>();
    label->AddComponent<qe::CanvasRenderer>();
    panel->messageText = label->AddComponent<qe::UI::Text>();
    qe::GameObject* yes = world->MakeObject("Yes", Vector2(0.0f, 0.0f), object);
    qe::GameObject* no = world->MakeObject("No", Vector2(0.0f, 0.0f), object);
    panel->confirmButton = yes->get_transform();
    panel->cancelButton = no->get_transform();
    // Static because the callback below is a plain function pointer and can capture nothing. The
    // list outlives the test, so it is cleared before use.
    static std::vector<bool> answers;
    answers.clear();
    SlidePanelAnswer* answer = mr::DelegateFromFunction<SlidePanelAnswer>(
        panel, +[](SlidePanel*, Bool value) { answers.push_back(value.IsTrue()); });
    struct Case
    {
        int32_t buttons;
        bool second;
        float firstX;
    };
    // Value 3 has bits 0 and 1 set: both buttons show and the first keeps its x of -40. Value 1
    // has bit 0 alone: the first moves to x 0, and the second, left active by the round before,
    // has to be switched off.
    for (const Case& c : {Case{3, true, -40.0f}, Case{1, false, 0.0f}})
    {
        // Reset in each round, since Setup may move the first button. Nonzero y and z show that
        // centring changes x alone.
        yes->get_transform()->set_localPosition(Vector3(-40.0f, 12.0f, 1.0f));
        no->get_transform()->set_localPosition(Vector3(40.0f, 12.0f, 1.0f));
        panel->Setup(SlidePanelCallback::New(mr::StringFromUtf8("Leave?"), c.buttons, answer));
        EXPECT_EQ(mr::StringToUtf8(panel->messageText->GetText()), "Leave?");
        EXPECT_TRUE(yes->get_activeSelf().IsTrue()) << c.buttons;
        EXPECT_EQ(no->get_activeSelf().IsTrue(), c.second) << c.buttons;
        const Vector3 at = yes->get_transform()->get_localPosition();
        EXPECT_FLOAT_EQ(at.x, c.firstX) << c.buttons;
        EXPECT_FLOAT_EQ(at.y, 12.0f) << c.buttons;
        EXPECT_FLOAT_EQ(at.z, 1.0f) << c.buttons;
    }
    // The request of the last round stays in place, and Confirm and Cancel below answer through
    // it.
    panel->Setup(nullptr);
    EXPECT_NE(panel->request, nullptr) << "null is ignored";
    panel->Show();
    EXPECT_TRUE(panel->group->get_blocksRaycasts().IsTrue());
    world->Frames(26);
    EXPECT_FLOAT_EQ(panel->group->get_alpha(), 1.0f);
    panel->Confirm();
    // Answering does not use up the request, so a second answer still goes out. Cancel answers
    // even though its button is hidden for flag 1.
    panel->Cancel();
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
    EXPECT_FLOAT_EQ(panel->group->get_alpha(), 1.0f) << "answering does not hide it";
    panel->Hide();
    EXPECT_FALSE(panel->group->get_blocksRaycasts().IsTrue());
    world->Frames(26);
    EXPECT_FLOAT_EQ(panel->group->get_alpha(), 0.0f);
    // Hiding works through the alpha and the raycast blocking; the object itself is not
    // deactivated.
    EXPECT_TRUE(object->get_activeSelf().IsTrue());
}

TEST_F(GameUI_InfoPanels, TheTickersFormatsSplitTheValueWithIntegerDivisions)
{
    struct Case
    {
        int32_t format;
        int32_t value;
        const char* text;
    };
    // 3661 is 1 h, 1 min and 1 s. 90061 is one day (86400) more: the clock format drops the day
    // and gives the same text as 3661, while the day format shows it and drops the seconds.
    for (const Case& c : {Case{0, 3661, "3661"}, Case{1, 3661, "01:01:01"}, Case{2, 3661, "0d 01h 01m"},
                          Case{1, 90061, "01:01:01"}, Case{2, 90061, "1d 01h 01m"}, Case{1, 59, "00:00:59"}})
        EXPECT_EQ(mr::StringToUtf8(RealtimeTicker::FormatValue(c.format, c.value)), c.text) << c.format << " " << c.value;
    EXPECT_EQ(RealtimeTicker::FormatValue(3, 10), nullptr);
}

TEST_F(GameUI_InfoPanels, TheTickerCountsRealTimeWithTheGameStoppedAndSendsItsEndMessage)
{
    // Scaled delta time is now 0, so any progress of the ticker must come from the real-time
    // clock, which the harness still moves by 0.02 s per frame.
    GetTimeManagerPtr()->SetTimeScale(0.0f);
    qe::GameObject* object = world->MakeObject("Ticker", Vector2(0.0f, 0.0f));
    object->AddComponent<qe::RectTransform>();
    object->AddComponent<qe::CanvasRenderer>();
    qe::UI::Text* text = object->AddComponent<qe::UI::Text>();
    qe::GameObject* target = world->MakeObject("Target", Vector2(0.0f, 0.0f));
    // A menu panel serves as receiver because its AllowClose leaves a visible flag. It must not
    // show at start: a show would set the same flag by itself after closeDelay.
    MenuPanel* receiver = target->AddComponent<MenuPanel>();
    receiver->showAtStart = Bool::From(false);
    receiver->closeButton = target->get_transform();
    receiver->panelObject = world->MakeObject("ReceiverPanel", Vector2(0.0f, 0.0f), target);
    RealtimeTicker* ticker = object->AddComponent<RealtimeTicker>();
    ticker->messageTarget = target;
    ticker->messageName = mr::StringFromUtf8("AllowClose");
    ticker->warnBelow = 10;
    ticker->warnPrefix = mr::StringFromUtf8("!");
    // Enabled before any SetTime: nothing counts, nothing ends.
    world->Frames(2);
    EXPECT_FALSE(receiver->closeAllowed.IsTrue());
    EXPECT_TRUE(ticker->get_enabled().IsTrue());

    ticker->SetTime(11.5f);
    struct Step
    {
        int frames;  // 0.02 s each
        const char* text;
    };
    // The frames add up. After 1 frame 11.48 s are left, shown as 11; after 51 frames 10.48 s,
    // shown as 10 without the prefix, since 10 is not below warnBelow; after 101 frames 9.48 s,
    // shown as "!9"; after 501 frames 1.48 s and after 551 frames 0.48 s. The half second in 11.5
    // keeps each check away from a change of digit.
    for (const Step& s : {Step{1, "11"}, Step{50, "10"}, Step{50, "!9"}, Step{400, "!1"}, Step{50, "!0"}})
    {
        world->Frames(s.frames);
        EXPECT_EQ(mr::StringToUtf8(text->GetText()), s.text) << ticker->shownValue;
    }
    // A shown 0 is not yet the end: the value is truncated and about 0.48 s remain. The next 30
    // frames bring the total to 11.62 s, past the 11.5 s set.
    EXPECT_TRUE(ticker->get_enabled().IsTrue());
    world->Frames(30);
    EXPECT_TRUE(receiver->closeAllowed.IsTrue()) << "the end message by name";
    EXPECT_FALSE(ticker->get_enabled().IsTrue());

    ticker->SetTime(0.0f);
    EXPECT_FALSE(ticker->get_enabled().IsTrue());
    EXPECT_FLOAT_EQ(ticker->GetSeconds(), 0.0f);

    // Counting frame time instead: the stopped game holds it, a running one ends it.
    receiver->closeAllowed = Bool::From(false);
    ticker->useRealtime = Bool::From(false);
    ticker->SetTime(1.0f);
    // 1.2 s of real time pass, more than the 1 s set, so a ticker still on the real-time clock
    // would end here.
    world->Frames(60);
    EXPECT_FALSE(receiver->closeAllowed.IsTrue()) << "time scale 0";
    GetTimeManagerPtr()->SetTimeScale(1.0f);
    // 52 frames give 1.04 s of game time, two frames more than the 1 s needed, which leaves room
    // for rounding in the summed delta times.
    world->Frames(52);
    EXPECT_TRUE(receiver->closeAllowed.IsTrue());
    EXPECT_FALSE(ticker->get_enabled().IsTrue());
}

TEST_F(GameUI_InfoPanels, ATriggerThatTheHeroEnteredStopsItsMotorBeforeThePanelShows)
{
    qe::GameObject* body = world->MakeBox("HeroBody", Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f));
    // Inactive while the components are added, so the motor and the hero come alive together.
    body->SetActive(Bool::From(false));
    HeroMotor* motor = body->AddComponent<HeroMotor>();
    body->AddComponent<Hero>();
    body->SetActive(Bool::From(true));
    qe::GameObject* other = world->MakeBox("Other", Vector2(5.0f, 0.0f), Vector2(1.0f, 1.0f));
    world->Frames(1);
    DelayedMessageTrigger* trigger = world->MakeObject("Trigger", Vector2(0.0f, 0.0f))->AddComponent<DelayedMessageTrigger>();
    struct Case
    {
        qe::GameObject* entered;
        bool stopped;
    };
    // The first collider belongs to a plain box without a hero, so the motor must keep its
    // request. The second belongs to the hero's body.
    for (const Case& c : {Case{other, false}, Case{body, true}})
    {
        for (bool menu : {false, true})
        {
            Made parts = MakeParts(menu ? "Menu" : "Pause");
            if (menu)
                MakeMenu(parts, false);
            else
                MakePause(parts, false, "trigger");
            // Set again in every round, and after the panel is made, since making it runs a frame.
            // From here to the check no frame runs, so a cleared request is the work of
            // OnTriggered.
            motor->moveRequested = Bool::From(true);
            // This is the collider from which the panel finds out whether the hero set off the
            // trigger.
            trigger->lastCollider = c.entered->GetComponent<qe::Collider2D>();
            if (menu)
                parts.host->GetComponent<MenuPanel>()->OnTriggered(trigger);
            else
                parts.host->GetComponent<PausePanel>()->OnTriggered(trigger);
            EXPECT_EQ(motor->moveRequested.IsTrue(), !c.stopped) << mr::StringToUtf8(c.entered->get_name()) << (menu ? " (menu)" : "");
            EXPECT_TRUE(Shown(parts)) << "shown for any trigger";
            world->DestroyNow(parts.host);
        }
    }
}
