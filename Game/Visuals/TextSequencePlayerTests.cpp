// The paged text panel and the title splash on real frames of the gameplay
// harness: the panel's dots, its introduction (one line with single intro
// set), its pages with their handlers attached once and detached when a
// page is left, a restart that runs Next once, the close text on the last
// page and the closing; its progress bubble in both states of the
// scene-settled test; the splash's fade held while the engine's splash
// shows, and the menu scene loaded no sooner than 1.2 s after the logo;
// and the identity check.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/Audio/GameAudio.h"
#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/SaveManager.h"
#include "Game/Visuals/MapPanZoom.h"
#include "Game/Visuals/TextSequencePlayer.h"
#include "Game/Visuals/Testing/ReactionDoubles.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/ManagedRuntime/Testing/RaisedExceptionTestSupport.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "Runtime/Player/Services/ScreenManagerIPhone.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/ManagedTransform.h"

using gameplaytest::GameplayWorld;
using QuarnEngine::Color;
using QuarnEngine::SpriteRenderer;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;
using reactiontest::ReactionDoubles;
using Strings = std::vector<std::string>;

namespace
{
// Runs during static initialisation, so the game's classes are registered before a test starts the
// player; the comma expression turns the three calls into one value that SetUp can assert.
const bool s_PanelClassesAdded = (RegisterGameBehaviours(), RegisterGameAudio(), RegisterGameVisuals(), true);

bool s_EngineSplashShowing = false;

Bool EngineSplashShowing() { return Bool::From(s_EngineSplashShowing); }

// "label <text>" with a missing text's marker cut back to its key.
std::string KeyOf(const std::string& call)
{
    // A text without a translation is recorded as the marker, the key, a slash and a suffix.
    // "label !!missing:page_0/x" becomes "label page_0", while "label type" has no marker and
    // comes back unchanged.
    const std::string marker = "label !!missing:";
    if (call.compare(0, marker.size(), marker) != 0)
        return call;
    return "label " + call.substr(marker.size(), call.rfind('/') - marker.size());
}

class Visuals_TextPanel : public ::testing::TestWithParam<ReactionDoubles::Branch>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_PanelClassesAdded);
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        // The doubles are built on the world, so they are created after it and released before it.
        world = std::make_unique<GameplayWorld>();
        doubles = std::make_unique<ReactionDoubles>(*world);
    }
    void TearDown() override
    {
        // A scene change still under way is finished while the world and the doubles exist, before
        // either is released.
        EXPECT_TRUE(doubles->FinishSceneChange());
        doubles.reset();
        world.reset();
    }

    TextSequencePlayer* MakePanel(int32_t pageCount)
    {
        QuarnEngine::GameObject* root = world->MakeObject("Panel", Vector2(0.0f, 0.0f));
        // The root starts inactive so that a test can see Open activate it. The panel sits on a
        // separate object, so its Start and coroutines run while the root is off.
        root->SetActive(Bool::From(false));
        QuarnEngine::GameObject* object = world->MakeObject("Player", Vector2(0.0f, 0.0f));
        // The fields are filled in after the component is added, which works because Start waits
        // for the first frame; a test must finish its set-up before stepping one.
        TextSequencePlayer* panel = object->AddComponent<TextSequencePlayer>();
        panel->panelRoot = root->get_transform();
        panel->background = world->MakeObject("Background", Vector2(0.0f, 0.0f))->AddComponent<SpriteRenderer>();
        QuarnEngine::GameObject* dots = world->MakeObject("Dots", Vector2(0.0f, 0.0f));
        QuarnEngine::GameObject* dotObject = world->MakeObject("Dot", Vector2(0.0f, 0.0f), dots);
        // A position away from the origin shows that the dots are placed from the template and not
        // from zero.
        dotObject->get_transform()->set_localPosition(Vector3(1.0f, 2.0f, 0.0f));
        panel->dotTemplate = dotObject->AddComponent<SpriteRenderer>();
        panel->dotTemplate->set_color(Color(0.5f, 0.5f, 0.5f, 1.0f));
        panel->label = world->MakeObject("Label", Vector2(0.0f, 0.0f))->get_transform();
        panel->hintZone = world->MakeObject("Zone", Vector2(0.0f, 0.0f))->get_transform();
        panel->pages = reactiontest::NewArray<QuarnEngine::Component*>(pageCount);
        for (int32_t i = 0; i < pageCount; ++i)
        {
            QuarnEngine::Component* page = world->MakeObject(("P" + std::to_string(i)).c_str(), Vector2(0.0f, 0.0f))->get_transform();
            panel->pages->Set(i, page);
            // The key the world's double returns for this page, which then appears in the label
            // calls.
            reactiontest::Doubles().pageKeys[page] = "page_" + std::to_string(i);
        }
        reactiontest::Doubles().hero = world->MakeObject("Hero", Vector2(0.0f, 0.0f))->get_transform();
        return panel;
    }
    // The calls since the last call, labels by key.
    static Strings TakeCalls()
    {
        // Taking empties the record, so each expectation covers just the calls since the one
        // before.
        Strings calls;
        for (const std::string& call : ReactionDoubles::TakeCalls())
            calls.push_back(KeyOf(call));
        return calls;
    }
    // Frames until a call is recorded that equals the text (labels by key).
    int FramesUntilCall(const std::string& text, int limit)
    {
        // The record is searched before a frame is stepped, so a call already made gives 0, and
        // one that does not come within the limit gives limit + 1. Nothing is removed: the caller
        // can still take the whole list, but must take old calls first if the same text occurred
        // before.
        for (int frames = 0; frames <= limit; ++frames)
        {
            for (const std::string& call : reactiontest::Calls())
            {
                if (KeyOf(call) == text)
                    return frames;
            }
            world->Frames(1);
        }
        return limit + 1;
    }
    // Looking up a page that never had handlers adds an empty entry, so it counts as 0.
    static size_t Handlers(QuarnEngine::Component* page) { return reactiontest::Doubles().pageHandlers[page].size(); }
    static void Raise(QuarnEngine::Component* page, bool closed)
    {
        // A copy is walked, since a handler may change the page's list while it runs. Each
        // attached pair is invoked, so a page holding two pairs would run Next twice.
        auto handlers = reactiontest::Doubles().pageHandlers[page];
        for (const auto& pair : handlers)
            static_cast<GameAction*>(closed ? pair.second : pair.first)->Invoke();
    }

    std::unique_ptr<GameplayWorld> world;
    std::unique_ptr<ReactionDoubles> doubles;
};

// Each panel test runs twice, once for either state that Enter can put the doubles in.
INSTANTIATE_TEST_SUITE_P(Branches, Visuals_TextPanel,
                         ::testing::Values(ReactionDoubles::kSettled, ReactionDoubles::kSceneChange),
                         [](const ::testing::TestParamInfo<ReactionDoubles::Branch>& info) {
                             return std::string(info.param == ReactionDoubles::kSettled ? "Settled" : "SceneChange");
                         });
}  // namespace

TEST_P(Visuals_TextPanel, TheDotsTheSingleIntroThePagesARestartAndTheClosing)
{
    TextSequencePlayer* panel = MakePanel(3);
    panel->singleIntro = Bool::From(true);
    // The first frame runs Start, which makes the dots.
    world->Frames(1);
    ASSERT_EQ(panel->dots->length, 3);
    for (int32_t i = 0; i < 3; ++i)
    {
        SpriteRenderer* dot = panel->dots->Get(i);
        EXPECT_EQ(dot->get_transform()->GetParent(), panel->dotTemplate->get_transform()->GetParent());
        // The expected heights are 2, 1.5 and 1.
        EXPECT_EQ(dot->get_transform()->get_localPosition(), Vector3(1.0f, 2.0f - 0.5f * static_cast<float>(i), 0.0f));
        EXPECT_EQ(dot->get_color(), Color(0.5f, 0.5f, 0.5f, 1.0f));
    }
    EXPECT_FALSE(panel->dotTemplate->get_enabled().IsTrue());
    EXPECT_EQ(panel->background->get_color(), Color(1.0f, 1.0f, 1.0f, 1.0f));

    doubles->Enter(GetParam());
    panel->Open();
    EXPECT_TRUE(panel->panelRoot->get_gameObject()->get_activeSelf().IsTrue());
    // No label call yet: the first introduction line comes only after the 1 s wait.
    EXPECT_EQ(TakeCalls(), Strings({"stop Hero"}));
    EXPECT_EQ(doubles->TakeSounds(), Strings({kPanelOpenSound}));
    const int intro = FramesUntilCall("label panel_intro_01", 100);
    // The harness steps 50 frames a second, so 1 s is 50 frames, with one frame of slack either
    // way.
    EXPECT_GE(intro, 49) << "after 1 s";
    EXPECT_LE(intro, 51);
    // Another 1 s wait follows the line, about 50 frames. The background is still opaque, so no
    // fade is added.
    EXPECT_LE(FramesUntilCall("page show P0", 200), 60);
    // The default count is 5, so a missing second line shows that the single introduction took
    // effect.
    EXPECT_EQ(TakeCalls(), Strings({"label panel_intro_01", "label type", "label page_0", "label type", "page show P0"}))
        << "one introduction line";
    EXPECT_EQ(panel->page, 0);
    EXPECT_EQ(Handlers(panel->pages->Get(0)), 1u);
    // The 0.5 s fade takes 25 frames; 30 leave room for it to end at exactly 0.
    world->Frames(30);
    EXPECT_EQ(panel->background->get_color().a, 0.0f) << "faded out around the page";

    // The page's completed and closed notifications.
    Raise(panel->pages->Get(0), false);
    // Completing the page changes only the text; page 0 stays up until it is closed.
    EXPECT_EQ(TakeCalls(), Strings({"label panel_next", "label type"}));
    Raise(panel->pages->Get(0), true);
    EXPECT_EQ(panel->dots->Get(0)->get_color(), Color(1.0f, 1.0f, 1.0f, 1.0f));
    // Page 1 has to wait for the 25-frame fade in, which also puts the hiding of page 0 first in
    // the calls below.
    EXPECT_LE(FramesUntilCall("page show P1", 100), 30) << "after the background's fade in";
    EXPECT_EQ(TakeCalls(), Strings({"page hide P0", "label page_1", "label type", "page show P1"}));
    EXPECT_EQ(Handlers(panel->pages->Get(0)), 0u) << "detached when left";
    EXPECT_EQ(Handlers(panel->pages->Get(1)), 1u);
    world->Frames(30);

    // A restart shows page 0 again with one pair of handlers: its close runs Next once.
    panel->Restart();
    EXPECT_LE(FramesUntilCall("page show P0", 100), 30);
    // Restart hides page 1 itself; a second "page hide P1" here would mean the page routine had
    // left it again.
    EXPECT_EQ(TakeCalls(), Strings({"page hide P1", "label page_0", "label type", "page show P0"}));
    EXPECT_EQ(Handlers(panel->pages->Get(0)), 1u);
    EXPECT_EQ(Handlers(panel->pages->Get(1)), 0u);
    world->Frames(30);
    Raise(panel->pages->Get(0), true);
    // Long enough for the fade in, page 1 and its fade out, so an extra step would show in the
    // index or in the calls.
    world->Frames(60);
    EXPECT_EQ(panel->page, 1) << "one step, not two";
    EXPECT_EQ(TakeCalls(), Strings({"page hide P0", "label page_1", "label type", "page show P1"}));
    Raise(panel->pages->Get(1), true);
    world->Frames(60);
    // The calls for page 2 repeat the pattern already checked and are dropped, so the lists below
    // start clean.
    TakeCalls();

    // The last page: the close text, then the closing.
    ASSERT_EQ(panel->page, 2);
    Raise(panel->pages->Get(2), false);
    EXPECT_EQ(TakeCalls(), Strings({"label panel_close", "label type"}));
    // Holds the label in mid-typing. The 25-frame fade ends within the 40 frames below, so the
    // page is hidden but the closing gets no further.
    reactiontest::Doubles().labelDone = false;
    Raise(panel->pages->Get(2), true);
    world->Frames(40);
    EXPECT_EQ(TakeCalls(), Strings({"page hide P2"})) << "the closing waits for the typing";
    reactiontest::Doubles().labelDone = true;
    const int closing = FramesUntilCall("solved Zone true", 100);
    // The 1 s wait starts only when the closing sees the typing done, so the 40 frames already
    // spent do not shorten it.
    EXPECT_GE(closing, 49) << "1 s after the typing";
    EXPECT_LE(closing, 52);
    EXPECT_EQ(TakeCalls(), Strings({"label clear", "solved Zone true"}));
    EXPECT_EQ(Handlers(panel->pages->Get(2)), 0u);
}

TEST_P(Visuals_TextPanel, TheIntroductionTypesEachLineAndTheProgressBubbleShowsOnlyWhileThePanelIsOpen)
{
    TextSequencePlayer* panel = MakePanel(4);
    // Set before the first frame and unlike the default of 5, so the two lines expected below can
    // only come from this field.
    panel->introCount = 2;
    world->Frames(1);
    ManagedObject* zone = world->MakeObject("HintZone", Vector2(2.0f, 3.0f))->get_transform();
    reactiontest::Doubles().zones[zone] = true;
    // The root is still inactive, so the call returns before the zone is read, although the zone
    // is active.
    panel->OnTimedEnablerToggled(zone);
    EXPECT_TRUE(TakeCalls().empty()) << "a closed panel shows no bubble";
    doubles->Enter(GetParam());
    panel->Open();
    // Three waits of 1 s, before, between and after the two lines, make about 150 frames.
    EXPECT_LE(FramesUntilCall("page show P0", 300), 200);
    EXPECT_EQ(TakeCalls(), Strings({"stop Hero", "label panel_intro_01", "label type", "label panel_intro_02", "label type",
                                    "label page_0", "label type", "page show P0"}));
    panel->OnTimedEnablerToggled(zone);
    // The same zone, now inactive, has to hide the bubble and not show it again.
    reactiontest::Doubles().zones[zone] = false;
    panel->OnTimedEnablerToggled(zone);
    const Strings calls = TakeCalls();
    ASSERT_EQ(calls.size(), 2u);
    // The progress text has no translation here, so only the start of the call is compared, with
    // the key behind the missing marker.
    EXPECT_EQ(calls[0].rfind("bubble show !!missing:" + std::string(kPanelProgressKey), 0), 0u) << calls[0];
    // Page 0 of four gives "0/3", and the bubble stands at the zone's position, 2 and 3.
    EXPECT_NE(calls[0].find("0/3 text 2 3"), std::string::npos) << calls[0];
    EXPECT_EQ(calls[1], "bubble hide");
}

namespace
{
class Visuals_TitleSplash : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_PanelClassesAdded);
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        // Installed once per program under both spellings of the name, with and without
        // parentheses. It is not taken out afterwards, so the flag it reads is false by default
        // and TearDown resets it.
        static const bool installed = [] {
            typedef Bool FlagCall();
            mr::RegisterInternalCallTyped<FlagCall>("QuarnEngine.Application::get_isShowingSplashScreen", &EngineSplashShowing);
            mr::RegisterInternalCallTyped<FlagCall>("QuarnEngine.Application::get_isShowingSplashScreen()", &EngineSplashShowing);
            return true;
        }();
        (void)installed;
        previousVisuals = GetGameVisualServices();
        // A copy of the installed table with one entry replaced, so the other services keep
        // working. It is a member because the game holds a pointer to it until TearDown puts the
        // old table back.
        visuals = previousVisuals != nullptr ? *previousVisuals : GameVisualServices{};
        visuals.setEffectsVisible = [](bool visible) { reactiontest::Note(visible ? "effects shown" : "effects hidden"); };
        SetGameVisualServices(&visuals);
        world = std::make_unique<GameplayWorld>();
        doubles = std::make_unique<ReactionDoubles>(*world);
        // The bootstrap's save stays in memory.
        SaveManager* saves = SaveManager::Instance();
        // A save that is already loaded is kept; one is made only when there is none.
        if (saves->data == nullptr)
            saves->data = SaveManager::NewSaveData(mr::StringFromUtf8("splash-test"));
        // Set to true so that the splash's clearing of it can be seen at the end.
        GameFlow::SetStartingUp(Bool::From(true));
    }
    void TearDown() override
    {
        EXPECT_TRUE(doubles->FinishSceneChange());
        s_EngineSplashShowing = false;
        doubles.reset();
        world.reset();
        // Restored after the world has gone, so whatever the world calls while it is taken down
        // still finds this table.
        SetGameVisualServices(previousVisuals);
        // The display mode the splash applied, undone.
        EngineSetScreenSize(gameplaytest::kScreenWidth, gameplaytest::kScreenHeight, 1);
    }

    const GameVisualServices* previousVisuals = nullptr;
    GameVisualServices visuals{};
    std::unique_ptr<GameplayWorld> world;
    std::unique_ptr<ReactionDoubles> doubles;
};
}  // namespace

TEST_F(Visuals_TitleSplash, TheLogoWaitsForTheEngineSplashFadesInAndTheMenuFollowsNoSoonerThanOnePointTwoSeconds)
{
    // Set before the component exists, so its first Update already finds the engine's splash
    // showing.
    s_EngineSplashShowing = true;
    QuarnEngine::GameObject* object = world->MakeObject("Splash", Vector2(0.0f, 0.0f));
    TitleSplash* splash = object->AddComponent<TitleSplash>();
    EXPECT_TRUE(splash->waitingForEngineSplash.IsTrue());
    EXPECT_EQ(mr::StringToUtf8(splash->menuScene), kTitleMenuScene);
    splash->menuScene = mr::StringFromUtf8("");  // a change that only fades
    splash->logo = world->MakeObject("Logo", Vector2(0.0f, 0.0f))->AddComponent<SpriteRenderer>();
    splash->logo->set_color(Color(0.2f, 0.4f, 0.6f, 1.0f));
    // These 100 frames are 2 s, well over the 0.8 s fade, so a logo that did not wait would be
    // visible by now.
    world->Frames(100);
    EXPECT_EQ(splash->logo->get_color(), Color(0.2f, 0.4f, 0.6f, 0.0f)) << "hidden, its colour kept, while the engine's splash shows";
    // Still the first scene, so no scene change has begun; the second loop below watches for this
    // to turn false.
    EXPECT_TRUE(GameFlow::Settings()->IsFirstScene().IsTrue());

    s_EngineSplashShowing = false;
    int frames = 0;
    // The time is 0 until the fade ends, so it serves as the signal; the limit keeps a fade that
    // never ends from hanging the test.
    while (splash->logoShownTime == 0.0f && frames < 200)
    {
        world->Frames(1);
        ++frames;
    }
    // At 0.02 s a frame, 0.8 s takes 40 frames; two more allow for Update noticing the end of the
    // engine's splash and for the step that ends the fade.
    EXPECT_GE(frames, 40) << "0.8 s of fading";
    EXPECT_LE(frames, 42);
    // Each step sets the alpha before adding its frame's time, so the last one uses about 0.78 of
    // 0.8 s, near 0.975; hence a lower bound and not an exact 1.
    EXPECT_GT(splash->logo->get_color().a, 0.9f);
    EXPECT_EQ(splash->logo->get_color().r, 0.2f);
    const float shown = splash->logoShownTime;
    // The count goes on from the first loop, so 400 limits both together.
    while (GameFlow::Settings()->IsFirstScene().IsTrue() && frames < 400)
    {
        world->Frames(1);
        ++frames;
    }
    const float menu = QuarnEngine::Time::get_realtimeSinceStartup();
    // The small tolerance absorbs float rounding in the difference; the upper bound below allows
    // about two frames for the wait to be noticed.
    EXPECT_GE(menu - shown, 1.2f - 1e-4f) << "the menu's change begins 1.2 s after the logo";
    EXPECT_LE(menu - shown, 1.25f);
    EXPECT_FALSE(GameFlow::GetStartingUp().IsTrue());
    EXPECT_EQ(ReactionDoubles::TakeCalls(), Strings({"effects hidden"})) << "the bootstrap ran once";
}

TEST(Visuals_IdentityHelper, RaisesTheGeneralExceptionOnlyWhenTheConditionIsFalse)
{
    ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
    // A null result means nothing was raised, so a true condition must pass through silently.
    EXPECT_EQ(mrtest::RaisedBy([] { IdentityHelper::Check(Bool::From(true)); }), nullptr);
    ManagedObject* raised = mrtest::RaisedBy([] { IdentityHelper::Check(Bool::From(false)); });
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(mrtest::ClassNameOf(raised), "Exception");
}
