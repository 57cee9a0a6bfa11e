// The scenes' small helpers on real frames of the gameplay harness: the
// delayed pair on a first and a later visit, the story start with and
// without its first-visit condition, the language font without a game font
// (one error, texts unchanged in every language), and the markers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/UI/Testing/GameUiHarness.h"
#include "Game/UI/Testing/HudTestCanvas.h"

#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/Preferences.h"
#include "Game/UI/UiEvents.h"
#include "Game/UI/Util/UiHelpers.h"
#include "Game/World/Gates/ShowHidePair.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedText.h"
#include "UI/Text/Text.h"

namespace qe = QuarnEngine;
using qe::Vector2;
using HelperLines = std::vector<std::string>;

namespace
{
class GameUI_UiHelpers : public gameuitest::GameUiWorldTest
{
protected:
    // Language, first-visit flag and preference store live outside the test's own objects, so
    // their values are kept here and put back in TearDown. The store is replaced before a test can
    // change a preference.
    void SetUp() override
    {
        gameuitest::GameUiWorldTest::SetUp();
        m_PrefsBefore = PlayerPrefs::GetBackend();
        PlayerPrefs::SetBackend(&hudtest::Prefs());
        m_Language = Preferences::Instance()->language;
        m_FirstVisit = LevelStateManager::Instance()->firstVisit;
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order, and before the base class takes its world down.
        LevelStateManager::Instance()->firstVisit = m_FirstVisit;
        Preferences::Instance()->language = m_Language;
        PlayerPrefs::SetBackend(m_PrefsBefore);
        gameuitest::GameUiWorldTest::TearDown();
    }

    PlayerPrefsBackend* m_PrefsBefore = nullptr;
    int32_t m_Language = 0;
    Bool m_FirstVisit;
};
}  // namespace

TEST_F(GameUI_UiHelpers, TheDelayedPairShowsAfterItsDelayOnTheFirstVisitOnlyAndTheStoryStartFollowsItsCondition)
{
    for (bool firstVisit : {true, false})
    {
        SCOPED_TRACE(firstVisit ? "first visit" : "later visit");
        LevelStateManager::Instance()->firstVisit = Bool::From(firstVisit);
        // Recording starts and the list is emptied in each round, otherwise the second round would
        // still count the events of the first.
        gameuitest::RecordHubEventTexts({uievent::BeginStory});
        gameplaytest::HubEvents().clear();

        qe::GameObject* pairObject = world->MakeObject("Pair", Vector2(0.0f, 0.0f));
        // Pair and host stay inactive while they are put together, so that Start runs only once
        // pair, showDelay and onlyOnFirstVisit have their values.
        pairObject->SetActive(Bool::From(false));
        ShowHidePair* pair = pairObject->AddComponent<ShowHidePair>();
        pair->otherPart = world->MakeObject("PairSign", Vector2(0.0f, 0.0f))->get_transform();
        qe::GameObject* host = world->MakeObject("Delayed", Vector2(0.0f, 0.0f));
        host->SetActive(Bool::From(false));
        DelayedPanelShow* delayed = host->AddComponent<DelayedPanelShow>();
        delayed->pair = pair;
        delayed->showDelay = 0.5f;
        // Two senders: one always, one only on the first visit.
        host->AddComponent<LevelEventSender>();
        // On the first visit both senders post, which gives two BeginStory lines. On a later visit
        // only the sender without the flag posts, which gives one.
        host->AddComponent<LevelEventSender>()->onlyOnFirstVisit = Bool::From(true);
        pairObject->SetActive(Bool::From(true));
        host->SetActive(Bool::From(true));
        world->Frames(1);
        // The events checked next prove that Start has run in this frame, so a pair still hidden
        // here means that it is waiting and not that nothing has started.
        EXPECT_FALSE(pair->IsShown().IsTrue());
        EXPECT_EQ(gameplaytest::HubEvents(), firstVisit ? (HelperLines{uievent::BeginStory, uievent::BeginStory})
                                                        : HelperLines{uievent::BeginStory});
        // 21 frames have passed at the next check and 31 at the one after it, so the half second
        // must end between the two. A change of showDelay or of the harness's frame length has to
        // keep it there.
        world->Frames(20);
        EXPECT_FALSE(pair->IsShown().IsTrue()) << "not before 0.5 s";
        world->Frames(10);
        EXPECT_EQ(pair->IsShown().IsTrue(), firstVisit);
        // The second round makes objects with the same names, so those of this round are removed
        // first.
        world->DestroyNow(host);
        world->DestroyNow(pairObject);
        gameuitest::StopRecordingHubEventTexts();
    }
}

TEST_F(GameUI_UiHelpers, WithoutTheGameFontTextsKeepTheirFontAndOneErrorIsLogged)
{
    // The harness's resources hold no game font.
    const struct
    {
        int32_t language;
    } cases[] = {{0}, {1}, {2}, {3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE("language " + std::to_string(c.language));
        // Set before the object is activated below, because LanguageFont reads the language once,
        // in Awake.
        Preferences::Instance()->language = c.language;
        qe::GameObject* object = world->MakeObject("Label", Vector2(0.0f, 0.0f));
        object->SetActive(Bool::From(false));
        qe::UI::Text* text = hudtest::HudText(object);
        // Read before the LanguageFont is added, so the later comparison is with the font the text
        // had on its own.
        qe::Font* sceneFont = text->GetFont();
        object->AddComponent<LanguageFont>();
        object->SetActive(Bool::From(true));
        world->Frames(1);
        EXPECT_EQ(text->GetFont(), sceneFont);
        world->DestroyNow(object);
    }
    // Null is the kept result of the failed load. The loop woke four components, one for each
    // language, and this call asks once more, yet only the first use may load.
    EXPECT_EQ(LanguageFont::GameFont(), nullptr);
    int missing = 0;
    // Counts only errors that contain the font's name, so an unrelated error does not change the
    // result.
    for (const std::string& error : gameplaytest::LoggedErrors())
        missing += error.find(kLanguageGameFontName) != std::string::npos ? 1 : 0;
    EXPECT_EQ(missing, 1) << "one error, at the class's first use";
    EXPECT_EQ(gameplaytest::LoggedExceptions(), HelperLines{});
}

TEST_F(GameUI_UiHelpers, TheMarkersDoNothing)
{
    qe::GameObject* object = world->MakeObject("Marked", Vector2(0.0f, 0.0f));
    object->AddComponent<EmptyUiBehaviour>();
    object->AddComponent<EmptyMarkerA>();
    // These frames let Awake, OnEnable and Start run; switching the object off and on then reaches
    // OnDisable and a second OnEnable.
    world->Frames(2);
    object->SetActive(Bool::From(false));
    object->SetActive(Bool::From(true));
    world->Frames(1);
    EXPECT_EQ(gameplaytest::LoggedExceptions(), HelperLines{});
    EXPECT_EQ(gameplaytest::LoggedErrors(), HelperLines{});
}
