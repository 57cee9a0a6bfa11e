// The level directors A, B and C on real frames of the gameplay harness:
// the pattern's edge cases as one table (foreign type, foreign pair,
// resting-step re-entry, no record), each director through every step with
// the hub events it posts, re-entry at each step, the solved test by record
// and by gate, B's area check on the 2D physics world (a box just inside
// and exactly on the edge) and its retry popup shown once after the
// restart, C's drag guide and carrier, the tap without a level object, a
// level without a hero, and delayed calls due together running in the
// order they were scheduled.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Game/UI/Testing/GameUiHarness.h"
#include "Game/UI/Testing/DirectorTestScene.h"

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/SceneLoader.h"
#include "Game/UI/Directors/DirectorSupport.h"
#include "Game/UI/Directors/LevelDirectors.h"
#include "Game/UI/Panels/DistanceFades.h"
#include "Game/UI/ScreenOverlay.h"
#include "Game/UI/UiEvents.h"
#include "Game/Visuals/EndingScripts.h"
#include "Game/Visuals/SpriteStateSwitcher.h"
#include "Game/World/Hero/TouchTarget.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ScriptDebug.h"

#include "Game/UI/Testing/DirectorTestSceneDefinitions.h"

namespace qe = QuarnEngine;
using directortest::DirectorScene;
using directortest::HubLog;
using qe::Vector2;
using strings = std::vector<std::string>;

namespace
{
// Drives the three level directors over real engine frames and checks what they leave behind: the
// stored step, the shown pairs, the group alphas, the hero's control and the events posted to the
// hub. SetUp puts a hero in a fresh scene, and a Make method then builds one director with its
// references. The tests push it on by posting events, closing pairs and letting frames pass. The
// step, the level records, the arrival gate and B's retry flag live outside the director, so they
// outlast its host. Set them before the Make call, because the director reads them when its host
// is activated.
class GameUI_Directors : public gameuitest::GameUiWorldTest
{
protected:
    void SetUp() override
    {
        gameuitest::GameUiWorldTest::SetUp();
        scene = std::make_unique<DirectorScene>(*world);
        hero = scene->MakeHero();
        world->Frames(1);
    }
    void TearDown() override
    {
        // The flag is static on the class, so without this reset a test that ends with a retry
        // pending would hand it to the next director B built in this process.
        LevelDirectorB::SetRetryPending(Bool::From(false));
        // The scene was built on the world, so it goes before the base class tears its part down,
        // the reverse of SetUp.
        scene.reset();
        gameuitest::GameUiWorldTest::TearDown();
    }

    // Plain pointers into one built director A, none of them owning. The pairs and the trigger sit
    // under host, so all are stale once a test calls DestroyNow on it.
    struct PartsA
    {
        qe::GameObject* host;
        LevelDirectorA* director;
        ShowHidePair* introPair;
        ShowHidePair* nextPair;
        OverlayBubbleTrigger* cutscene;
    };
    // Activation comes last so that the director starts with its references filled in. Tests read
    // the step right after this returns, with no frame between, so the step chosen on entry is
    // already settled here.
    PartsA MakeA()
    {
        PartsA parts{};
        parts.host = scene->MakeHost("DirectorA");
        LevelDirectorA* d = parts.director = parts.host->AddComponent<LevelDirectorA>();
        d->hintGroup = scene->MakeGroup("HintGroup", parts.host);
        d->rewardGroup = scene->MakeGroup("RewardGroup", parts.host);
        qe::GameObject* fade = world->MakeObject("Fade", Vector2(0.0f, 0.0f), parts.host);
        // The followed transform is left out on purpose of the setup:
        // DirectorAGoesThroughEveryStep checks that the director sets it to the hero when the
        // scene ends.
        d->proximityFade = fade->AddComponent<ProximityCanvasFade>();
        d->proximityFade->pointA = world->MakeObject("FadeA", Vector2(-2.0f, 0.0f), fade)->get_transform();
        d->proximityFade->pointB = world->MakeObject("FadeB", Vector2(2.0f, 0.0f), fade)->get_transform();
        d->proximityFade->group = scene->MakeGroup("FadeGroup", fade);
        d->spawnPoint = world->MakeObject("Spawn", Vector2(4.0f, 2.0f), parts.host)->get_transform();
        d->introPair = parts.introPair = scene->MakePair("IntroPair", parts.host);
        d->nextPair = parts.nextPair = scene->MakePair("NextPair", parts.host);
        d->cutscene = parts.cutscene = world->MakeObject("Scene", Vector2(0.0f, 0.0f), parts.host)->AddComponent<OverlayBubbleTrigger>();
        // The number the director looks up among the level objects. A test that checks levelObject
        // must make object 7 before calling MakeA, since the lookup is done by the time it
        // returns.
        d->objectId = 7;
        parts.host->SetActive(Bool::From(true));
        return parts;
    }

    struct PartsB
    {
        qe::GameObject* host;
        LevelDirectorB* director;
        ShowHidePair* introPair;
        ShowHidePair* pairA;
        ShowHidePair* pairB;
    };
    // Unlike the pairs and groups, the two areas have no parent here, so destroying the host
    // leaves their objects in the world.
    PartsB MakeB()
    {
        PartsB parts{};
        parts.host = scene->MakeHost("DirectorB");
        LevelDirectorB* d = parts.director = parts.host->AddComponent<LevelDirectorB>();
        // A 2 by 2 box centred on (10, 0) spans x 9 to 11 and y -1 to 1. The piece the tests drop
        // at y -0.5 therefore lies above the bottom edge at -1.
        d->areaA = world->AddBox(world->MakeObject("AreaA", Vector2(10.0f, 0.0f)), Vector2(2.0f, 2.0f));
        d->areaB = world->AddBox(world->MakeObject("AreaB", Vector2(20.0f, 0.0f)), Vector2(2.0f, 2.0f));
        d->introPair = parts.introPair = scene->MakePair("IntroPair", parts.host);
        d->pairA = parts.pairA = scene->MakePair("PairA", parts.host);
        d->pairB = parts.pairB = scene->MakePair("PairB", parts.host);
        d->guideGroupA = scene->MakeGroup("GuideA", parts.host);
        d->guideGroupB = scene->MakeGroup("GuideB", parts.host);
        d->areaGroupA = scene->MakeGroup("AreaGroupA", parts.host);
        d->introGroup = scene->MakeGroup("IntroGroup", parts.host);
        d->areaGroupB = scene->MakeGroup("AreaGroupB", parts.host);
        d->finalObject = world->MakeObject("Final", Vector2(0.0f, 0.0f), parts.host);
        parts.host->SetActive(Bool::From(true));
        return parts;
    }

    struct PartsC
    {
        qe::GameObject* host;
        LevelDirectorC* director;
        ShowHidePair* firstPair;
        ShowHidePair* secondPair;
        qe::GameObject* carrier;
    };
    // The builder follows the same order as the other two, with activation at the end.
    PartsC MakeC()
    {
        PartsC parts{};
        parts.host = scene->MakeHost("DirectorC");
        LevelDirectorC* d = parts.director = parts.host->AddComponent<LevelDirectorC>();
        d->actionHintGroup = scene->MakeGroup("ActionHint", parts.host);
        d->afterActionGroup = scene->MakeGroup("AfterAction", parts.host);
        d->carryGroup = scene->MakeGroup("Carry", parts.host);
        d->dragHintGroup = scene->MakeGroup("DragHint", parts.host);
        d->firstPair = parts.firstPair = scene->MakePair("FirstPair", parts.host);
        d->secondPair = parts.secondPair = scene->MakePair("SecondPair", parts.host);
        // Made without a parent, so it does not go with the host. The hero is reparented to it at
        // the end of the lesson.
        d->carrier = parts.carrier = world->MakeObject("Carrier", Vector2(6.0f, 1.0f));
        d->targetSprite = scene->MakeSprite("Target", parts.host);
        parts.host->SetActive(Bool::From(true));
        return parts;
    }

    bool HeroHasControl() const { return hero->HasControl().IsTrue(); }
    static float AlphaOf(qe::CanvasGroup* group) { return group->get_alpha(); }

    std::unique_ptr<DirectorScene> scene;
    // Not owned. The test without a hero destroys the object behind this pointer, after which
    // HeroHasControl must not be called.
    Hero* hero = nullptr;
};
}  // namespace

// Each case builds its own director and destroys the host at its end, so the cases can share one
// world and one hero.
TEST_F(GameUI_Directors, ThePatternsEdgeCasesHoldForEachDirector)
{
    struct Case
    {
        const char* what;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"A: a foreign type with a pair as data changes nothing",
         [&] {
             DirectorScene::SetStep(1);
             PartsA a = MakeA();
             directortest::Post(uievent::MapMoving, a.nextPair);
             directortest::Post(uievent::ScrollerRaised, a.nextPair);
             EXPECT_EQ(DirectorScene::Step(), 1);
             EXPECT_TRUE(HeroHasControl());
             world->DestroyNow(a.host);
         }},
        {"A: PairClosed with a foreign pair changes nothing",
         [&] {
             DirectorScene::SetStep(1);
             PartsA a = MakeA();
             ShowHidePair* foreign = scene->MakePair("Foreign");
             foreign->Close();
             // The event type is right but its data is a canvas group, so the handler has to cope
             // with data that is no pair at all, besides the real foreign pair closed just above.
             directortest::Post(uievent::PairClosed, scene->MakeGroup("NotAPair"));
             EXPECT_EQ(DirectorScene::Step(), 1);
             EXPECT_TRUE(HeroHasControl());
             EXPECT_FALSE(DirectorScene::Shown(a.introPair));
             world->DestroyNow(a.host);
         }},
        {"A: re-entry at its resting step shows the same hint without replaying",
         [&] {
             DirectorScene::SetStep(1);
             PartsA a = MakeA();
             EXPECT_TRUE(DirectorScene::Shown(a.nextPair));
             // Long enough for the intro's 0.5 s delay to have run out, so a hidden intro pair
             // means it was not scheduled, not that it is still to come.
             world->Frames(30);
             EXPECT_FALSE(DirectorScene::Shown(a.introPair));
             EXPECT_EQ(DirectorScene::Step(), 1);
             world->DestroyNow(a.host);
         }},
        {"A: no record yet counts as not solved",
         [&] {
             // Step 4 is director A's solved step. Without a record or gate to back it the stored
             // value is not believed, and the level starts over at 0.
             DirectorScene::SetStep(4);
             PartsA a = MakeA();
             EXPECT_EQ(DirectorScene::Step(), 0);
             world->DestroyNow(a.host);
         }},
        {"B: a foreign pair and a foreign type change nothing",
         [&] {
             // No SetStep here: the case relies on ClearAll after the previous case to start from
             // step 0.
             PartsB b = MakeB();
             world->Frames(26);
             directortest::Post(uievent::TokensGathered);
             ASSERT_EQ(DirectorScene::Step(), 1);
             scene->MakePair("Foreign")->Close();
             // The data is the pair that would move step 1 on, so only the event type can tell
             // this post from a real close.
             directortest::Post(uievent::MapSettled, b.pairA);
             EXPECT_EQ(DirectorScene::Step(), 1);
             EXPECT_TRUE(DirectorScene::Shown(b.pairA));
             world->DestroyNow(b.host);
         }},
        {"B: no record yet starts at step 0",
         [&] {
             DirectorScene::SetStep(5);
             PartsB b = MakeB();
             EXPECT_EQ(DirectorScene::Step(), 0);
             world->DestroyNow(b.host);
         }},
        {"C: re-entry at its resting step shows the second hint at once",
         [&] {
             DirectorScene::SetStep(3);
             PartsC c = MakeC();
             EXPECT_TRUE(DirectorScene::Shown(c.secondPair));
             world->Frames(15);
             EXPECT_FALSE(DirectorScene::Shown(c.firstPair));
             EXPECT_EQ(DirectorScene::Step(), 3);
             world->DestroyNow(c.host);
         }},
        {"C: a foreign type with data is ignored",
         [&] {
             PartsC c = MakeC();
             // Director C leaves step 0 on its own between 9 and 11 frames after it is built, so
             // 15 frames are enough to reach step 1.
             world->Frames(15);
             ASSERT_EQ(DirectorScene::Step(), 1);
             directortest::Post(uievent::MapMoving, c.firstPair);
             EXPECT_EQ(DirectorScene::Step(), 1);
             EXPECT_FALSE(HeroHasControl());
             world->DestroyNow(c.host);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A failed ASSERT inside a case returns from its lambda only, so the clearing below and
        // the remaining cases still run.
        c.run();
        // The stored step outlasts the host, and a later case that sets none would otherwise begin
        // where this one ended.
        PerLevelState::Instance()->ClearAll();
        directors::Release();
    }
}

// The steps and what moves them: 0 to 1 by a use of the level object, 1 to 2 by closing nextPair,
// 2 to 3 by the cutscene's Step1, 3 to 4 by tapping object 4. Every wait is measured in frames,
// and the waits used here fit a frame of about 0.02 s, so 0.5 s is about 25 frames.
TEST_F(GameUI_Directors, DirectorAGoesThroughEveryStep)
{
    // The log keeps the listed types only, which is why the many other events this test posts do
    // not show up in the comparisons.
    directortest::StartHubLog({uievent::HideHud, uievent::ShowHud});
    WorldTouchController* locked = scene->MakeLevelObject(7, Vector2(3.0f, 0.0f));
    WorldTouchController* holder = scene->MakeLevelObject(0, Vector2(6.0f, 0.0f));
    WorldTouchController* tapped = scene->MakeLevelObject(4, Vector2(9.0f, 0.0f));
    world->Frames(1);
    PartsA a = MakeA();
    LevelDirectorA* d = a.director;
    EXPECT_EQ(DirectorScene::Step(), 0);
    EXPECT_EQ(AlphaOf(d->hintGroup), 0.0f);
    EXPECT_EQ(AlphaOf(d->rewardGroup), 0.0f);
    EXPECT_EQ(d->levelObject, locked);
    world->Frames(6);
    EXPECT_EQ(locked->GetPieceLockFlags(), 3) << "locked after 0.1 s";
    EXPECT_FALSE(DirectorScene::Shown(a.introPair)) << "the intro waits 0.5 s";
    // With the 6 frames before, 26 have passed, about 0.52 s, just over the intro's delay.
    world->Frames(20);
    EXPECT_TRUE(DirectorScene::Shown(a.introPair));
    world->Frames(30);
    EXPECT_EQ(AlphaOf(d->hintGroup), 1.0f);

    // Dismissing the intro freezes the hero; a use at step 0 ends the intro
    // 1 s later and releases it.
    a.introPair->Close();
    EXPECT_FALSE(HeroHasControl());
    directortest::Post(uievent::LevelObjectUsed);
    // The two waits bracket the 1 s delay: at 45 frames, about 0.9 s, the step must still be 0,
    // and at 55, about 1.1 s, it must be 1.
    world->Frames(45);
    EXPECT_EQ(DirectorScene::Step(), 0);
    world->Frames(10);
    EXPECT_EQ(DirectorScene::Step(), 1);
    EXPECT_TRUE(DirectorScene::Shown(a.nextPair));
    EXPECT_TRUE(HeroHasControl());
    world->Frames(30);
    EXPECT_EQ(AlphaOf(d->hintGroup), 0.0f);
    directortest::Post(uievent::LevelObjectUsed);
    world->Frames(60);
    EXPECT_EQ(DirectorScene::Step(), 1) << "a use at another step than 0 does nothing";

    // The second hint dismissed: the scene plays behind the overlay.
    a.nextPair->Close();
    EXPECT_EQ(DirectorScene::Step(), 2);
    EXPECT_FALSE(HeroHasControl());
    EXPECT_EQ(HubLog(), (strings{uievent::HideHud}));
    // Closing the pair has hooked the director into the cutscene. The test then calls Step1 and
    // End itself in place of the scene being played, so missing callbacks have to stop it here.
    ASSERT_NE(a.cutscene->callback1, nullptr);
    ASSERT_NE(a.cutscene->callback3, nullptr);

    // Mid-scene: five pieces for level object 0's holder, the object
    // unlocked; a second scene makes five more.
    a.cutscene->Step1();
    EXPECT_EQ(DirectorScene::Step(), 3);
    EXPECT_EQ(locked->GetPieceLockFlags(), 0);
    // The new pieces are counted after a frame has passed, not straight after the call.
    world->Frames(1);
    EXPECT_EQ(holder->piece->GetAllTokens()->get_Count(), 5);
    // The director is already at step 3, yet the pieces are made again: the handler adds 5 per
    // call and does not look at the step, so 5 becomes 10.
    a.cutscene->Step1();
    world->Frames(1);
    EXPECT_EQ(holder->piece->GetAllTokens()->get_Count(), 10);

    // The end: the hero released, the reward shown, the fade on the hero.
    a.cutscene->End();
    EXPECT_TRUE(HeroHasControl());
    EXPECT_EQ(d->proximityFade->followed, hero->get_transform());
    world->Frames(30);
    EXPECT_EQ(AlphaOf(d->rewardGroup), 1.0f);
    EXPECT_EQ(HubLog(), (strings{uievent::HideHud, uievent::ShowHud}));

    // Level object 4 tapped: solved. A story's end shows the intro again.
    directortest::Post(uievent::TargetSelected, locked->get_gameObject());
    EXPECT_EQ(DirectorScene::Step(), 3);
    directortest::Post(uievent::TargetSelected, tapped->get_gameObject());
    EXPECT_EQ(DirectorScene::Step(), 4);
    // The pair was closed at step 0. Checking that it is still hidden makes the next expectation
    // prove that StoryEnded showed it.
    ASSERT_FALSE(DirectorScene::Shown(a.introPair));
    directortest::Post(uievent::StoryEnded);
    EXPECT_TRUE(DirectorScene::Shown(a.introPair));
}

// Step 1 is the one unsolved step that is kept on re-entry; 2, 3 and 4 fall back to 0 and play the
// intro again. A solved level goes to 4 whatever was stored: with 1 stored and a record count of
// 1, the result is 4 and neither pair is shown.
TEST_F(GameUI_Directors, DirectorAReentersAtEachStepAndStaysSolvedByRecordOrGate)
{
    scene->MakeLevelObject(7, Vector2(3.0f, 0.0f));
    world->Frames(1);
    struct Case
    {
        const char* what;
        int32_t stored;
        int32_t recordCount;  // level 503 key 4; -1 no record
        int32_t gate;
        // The step expected after the director has started, as opposed to the one stored
        // beforehand.
        int32_t step;
        bool nextShown;
        bool introShown;
    };
    const Case cases[] = {
        {"step 0", 0, -1, 0, 0, false, true},     {"step 1 rests", 1, -1, 0, 1, true, false},
        {"step 2", 2, -1, 0, 0, false, true},     {"step 3", 3, -1, 0, 0, false, true},
        {"step 4 unsolved", 4, -1, 0, 0, false, true},
        {"solved by the record", 1, 1, 0, 4, false, false},
        {"an empty entry is not solved", 2, 0, 0, 0, false, true},
        {"solved by gate 504", 0, -1, 504, 4, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Records and the gate outlast the host, so every round sets both afresh; a record left
        // from one row would make the next one solved.
        LevelStateManager::Instance()->levelRecords->Clear();
        if (c.recordCount >= 0)
            DirectorScene::SetRecord(kDirectorASolvedLevel, kDirectorASolvedKey, c.recordCount);
        DirectorScene::SetArrivalGate(c.gate);
        DirectorScene::SetStep(c.stored);
        PartsA a = MakeA();
        // Past the intro's 0.5 s delay, so the rows that expect no intro are not just looking too
        // early.
        world->Frames(30);
        EXPECT_EQ(DirectorScene::Step(), c.step);
        EXPECT_EQ(DirectorScene::Shown(a.nextPair), c.nextShown);
        EXPECT_EQ(DirectorScene::Shown(a.introPair), c.introShown);
        world->DestroyNow(a.host);
    }
}

TEST_F(GameUI_Directors, DirectorAsIntroWaitsWhileTheOverlayIsShown)
{
    scene->MakeLevelObject(7, Vector2(3.0f, 0.0f));
    world->Frames(1);
    ScreenOverlay* overlay = ScreenOverlay::Instance();
    overlay->Show();
    PartsA a = MakeA();
    // The delayed intro falls due while the overlay covers the screen and is dropped without
    // showing the pair.
    world->Frames(30);
    EXPECT_FALSE(DirectorScene::Shown(a.introPair));
    overlay->Hide();
    // No frame passes between this post and the check, so it is the event that brings the intro
    // up, not a timer.
    directortest::Post(uievent::StoryEnded);
    EXPECT_TRUE(DirectorScene::Shown(a.introPair));
}

// The steps and what moves them: 0 to 1 by TokensGathered, 1 to 3 by closing pairA, 3 to 4 by a
// release with area A occupied, 4 to 5 by closing pairB, 5 to 6 by a release with area B occupied.
// Step 2 is never seen from outside. A release counts only while a hero animation signal is set.
TEST_F(GameUI_Directors, DirectorBGoesThroughEveryStep)
{
    directortest::StartHubLog({uievent::SetActionBEnabled, uievent::PointAtActionB, uievent::HidePointer, uievent::PopupMessage});
    PartsB b = MakeB();
    LevelDirectorB* d = b.director;
    EXPECT_EQ(DirectorScene::Step(), 0);
    EXPECT_FALSE(DirectorScene::Active(d->areaA));
    EXPECT_FALSE(DirectorScene::Active(d->areaB));
    EXPECT_FALSE(d->finalObject->get_activeSelf().IsTrue());
    EXPECT_EQ(HubLog(), (strings{"SetActionBEnabled:0"}));
    world->Frames(26);
    EXPECT_TRUE(DirectorScene::Shown(b.introPair));
    EXPECT_FALSE(HeroHasControl());

    b.introPair->Close();
    EXPECT_TRUE(HeroHasControl());
    directortest::Post(uievent::TokensGathered);
    EXPECT_EQ(DirectorScene::Step(), 1);
    EXPECT_TRUE(DirectorScene::Shown(b.pairA));
    EXPECT_FALSE(HeroHasControl());

    b.pairA->Close();
    EXPECT_EQ(DirectorScene::Step(), 3);
    EXPECT_TRUE(HeroHasControl());
    world->Frames(30);
    EXPECT_EQ(AlphaOf(d->guideGroupA), 1.0f);

    // The signal opens area A; its marker rises 0.5 over 5 s.
    qe::GameObject* piece = world->MakeBox("Piece", Vector2(10.0f, -0.5f), Vector2(0.5f, 0.5f), "PieceLayer");
    // Read before the signal, because the signal starts the marker's rise and the later check is
    // relative to this height.
    const float markerY = d->areaGroupA->get_transform()->get_position().y;
    directortest::Post(uievent::HeroAnimationSignal);
    EXPECT_TRUE(DirectorScene::Active(d->areaA));
    // About 5.2 s, a little more than the 5 s rise, so the marker is at its end height when it is
    // read.
    world->Frames(260);
    EXPECT_NEAR(d->areaGroupA->get_transform()->get_position().y, markerY + 0.5f, 1e-3f);
    EXPECT_EQ(AlphaOf(d->guideGroupA), 0.0f);
    EXPECT_EQ(AlphaOf(d->areaGroupA), 1.0f);

    // A press clears the signal; the release after it does nothing.
    directortest::Post(uievent::ActionBPressed);
    directortest::Post(uievent::ActionBReleased);
    EXPECT_EQ(DirectorScene::Step(), 3);
    // Sets the signal again after the press cleared it, which lets the next release check the
    // area.
    directortest::Post(uievent::HeroAnimationSignal);
    directortest::Post(uievent::ActionBReleased);
    EXPECT_EQ(DirectorScene::Step(), 4) << "area A passed; area B is not checked by the same release";
    EXPECT_TRUE(DirectorScene::Shown(b.pairB));
    EXPECT_FALSE(HeroHasControl());

    b.pairB->Close();
    EXPECT_EQ(DirectorScene::Step(), 5);
    // Area B spans x 19 to 21 with its bottom edge at -1, so the same piece now counts for the
    // second check.
    piece->get_transform()->set_position(qe::Vector3(20.0f, -0.5f, 0.0f));
    // The area check asks the physics world, so the moved box gets frames to be taken up before
    // the release.
    world->Frames(2);
    directortest::Post(uievent::HeroAnimationSignal);
    EXPECT_TRUE(DirectorScene::Active(d->areaB));
    directortest::Post(uievent::ActionBReleased);
    EXPECT_EQ(DirectorScene::Step(), 6);
    EXPECT_TRUE(HeroHasControl());
    world->Frames(51);
    EXPECT_TRUE(d->finalObject->get_activeSelf().IsTrue());
    // HidePointer is still the last entry here, which shows that the final object appears before
    // the done popup is posted.
    EXPECT_EQ(HubLog().back(), uievent::HidePointer);
    world->Frames(100);
    // The log covers the whole run in order, so an event posted twice, lost or swapped at any
    // earlier step fails here.
    EXPECT_EQ(HubLog(), (strings{"SetActionBEnabled:0", uievent::PointAtActionB, "SetActionBEnabled:0", uievent::HidePointer,
                                 uievent::PointAtActionB, uievent::HidePointer,
                                 std::string(uievent::PopupMessage) + "@" + kDirectorBDoneKey}));

    // A record holding key 3 hides both areas and the final object.
    DirectorScene::SetRecord(102, kDirectorBSolvedKey, 1);
    directortest::Post(uievent::LevelReady);
    EXPECT_FALSE(DirectorScene::Active(d->areaA));
    EXPECT_FALSE(DirectorScene::Active(d->areaB));
    EXPECT_FALSE(d->finalObject->get_activeSelf().IsTrue());
}

// Touching the area is not enough: the height of the box's position must also be above the area's
// bottom edge. The box at y 1.8 is 0.5 high and reaches up to 2.05, so it overlaps the area from 2
// on, yet it does not count.
TEST_F(GameUI_Directors, DirectorBsAreaCheckIsStrictAtTheBottomEdge)
{
    qe::BoxCollider2D* area = world->AddBox(world->MakeObject("Area", Vector2(30.0f, 2.0f)), Vector2(2.0f, 2.0f));
    // The object stands at y 2 and the offset lifts the collider by 1, so a check that used the
    // object's position as the centre would get the wrong edge.
    area->set_offset(Vector2(0.0f, 1.0f));
    struct Case
    {
        const char* what;
        float y;
        const char* layer;
        bool occupied;
    };
    // The box's centre is at y 3, its bottom edge at 2.
    const Case cases[] = {
        {"well inside", 3.0f, "PieceLayer", true},
        {"just inside the bottom edge", 2.01f, "PieceLayer", true},
        {"exactly on the bottom edge", 2.0f, "PieceLayer", false},
        {"below, still touching", 1.8f, "PieceLayer", false},
        {"another layer", 3.0f, nullptr, false},
        {"nothing there", -50.0f, "PieceLayer", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        qe::GameObject* box = world->MakeBox("Box", Vector2(30.0f, c.y), Vector2(0.5f, 0.5f), c.layer);
        world->Frames(1);
        // The check is static and takes just the collider, so it can be tested without building a
        // director.
        EXPECT_EQ(LevelDirectorB::IsAreaOccupied(area).IsTrue(), c.occupied);
        // Removed at once so that the next row finds its own box alone in the area.
        world->DestroyNow(box);
    }
}

// No piece is ever placed in area A, so the release at step 3 fails the check. The retry flag is
// static and outlives the restart, which is how the next director learns that it has to show the
// popup.
TEST_F(GameUI_Directors, DirectorBsFailedCheckRestartsTheLevelAndTheNextDirectorShowsTheRetryPopupOnce)
{
    directortest::StartHubLog({uievent::PopupMessageHeld});
    PartsB b = MakeB();
    world->Frames(26);
    directortest::Post(uievent::TokensGathered);
    b.pairA->Close();
    directortest::Post(uievent::HeroAnimationSignal);
    ASSERT_EQ(DirectorScene::Step(), 3);
    directortest::Post(uievent::ActionBReleased);
    EXPECT_TRUE(LevelDirectorB::GetRetryPending().IsTrue());
    EXPECT_EQ(PerLevelState::Instance()->Get(102), 0) << "the restart clears the step";
    SceneLoader* loader = SceneLoader::Instance();
    EXPECT_EQ(mr::StringToUtf8(loader->pendingScene), kGameLevelSceneName);
    // The scene load is not played out. The test removes the loader and puts the flow and level
    // state back by hand, as needed for a new director to start on level 102.
    world->DestroyNow(loader->get_gameObject());
    GameFlow::Settings()->ready = Bool::From(true);
    LevelStateManager::Instance()->reentry = Bool::From(false);
    LevelStateManager::Instance()->SetCurrentLevelOnly(102);
    world->DestroyNow(b.host);
    // The failing director itself posts no popup; that is left to its successor.
    EXPECT_TRUE(HubLog().empty());

    // The first visit posts the popup and clears the flag, and the second finds it cleared. One
    // log entry after two visits proves the popup is not repeated.
    for (int visit = 0; visit < 2; ++visit)
    {
        PartsB again = MakeB();
        world->Frames(2);
        world->DestroyNow(again.host);
    }
    EXPECT_EQ(HubLog(), (strings{std::string(uievent::PopupMessageHeld) + "@" + kDirectorBRetryKey}));
    EXPECT_FALSE(LevelDirectorB::GetRetryPending().IsTrue());
}

TEST_F(GameUI_Directors, DirectorBIsSolvedByRecordOrGate)
{
    // Each round leaves one proof standing alone: with gate 0 there is a record and no gate, with
    // the solved gate the records are empty.
    for (int32_t gate : {0, kDirectorBSolvedGate})
    {
        LevelStateManager::Instance()->levelRecords->Clear();
        if (gate == 0)
            DirectorScene::SetRecord(kDirectorBSolvedLevel, kDirectorBSolvedKey, 2);
        DirectorScene::SetArrivalGate(gate);
        PartsB b = MakeB();
        world->Frames(30);
        EXPECT_EQ(DirectorScene::Step(), 6) << gate;
        EXPECT_FALSE(DirectorScene::Shown(b.introPair)) << gate;
        world->DestroyNow(b.host);
    }
}

// The steps and what moves them: 0 to 1 by time, 1 to 2 by closing a pair, 2 to 3 by
// TokensGathered, 3 to 4 by closing secondPair, 4 to 5 by tapping the hinted object. Directors A
// and B ignore a foreign pair, while C accepts one at step 1.
TEST_F(GameUI_Directors, DirectorCGoesThroughBothLessonsAndRidesTheCarrier)
{
    directortest::StartHubLog({uievent::SetActionAEnabled, uievent::PointAtActionA, uievent::ScrollerAddRider});
    WorldTouchController* first = scene->MakeLevelObject(0, Vector2(3.0f, 0.0f));
    WorldTouchController* target = scene->MakeLevelObject(1, Vector2(6.0f, 0.0f), true);
    WorldTouchController* plain = scene->MakeLevelObject(2, Vector2(9.0f, 0.0f));
    world->Frames(1);
    PartsC c = MakeC();
    LevelDirectorC* d = c.director;
    EXPECT_EQ(d->targetSprite->get_color().a, 0.0f);
    // The first hint is bracketed: still step 0 after 9 frames, step 1 after 11.
    world->Frames(9);
    EXPECT_EQ(DirectorScene::Step(), 0);
    world->Frames(2);
    EXPECT_EQ(DirectorScene::Step(), 1);
    EXPECT_TRUE(DirectorScene::Shown(c.firstPair));
    EXPECT_FALSE(HeroHasControl());

    // Any pair closed at step 1 starts the action lesson.
    scene->MakePair("AnyPair")->Close();
    EXPECT_EQ(DirectorScene::Step(), 2);
    EXPECT_TRUE(HeroHasControl());
    world->Frames(30);
    EXPECT_EQ(AlphaOf(d->actionHintGroup), 1.0f);
    directortest::Post(uievent::ActionAPressed);
    // Twice the usual wait, which covers the hint fading out and the next group fading in.
    world->Frames(60);
    EXPECT_EQ(AlphaOf(d->actionHintGroup), 0.0f);
    EXPECT_EQ(AlphaOf(d->afterActionGroup), 1.0f);

    directortest::Post(uievent::TokensGathered);
    EXPECT_EQ(DirectorScene::Step(), 3);
    EXPECT_TRUE(DirectorScene::Shown(c.secondPair));
    EXPECT_FALSE(hero->selectable.IsTrue());
    EXPECT_FALSE(HeroHasControl());

    c.secondPair->Close();
    EXPECT_EQ(DirectorScene::Step(), 4);
    EXPECT_TRUE(hero->selectable.IsTrue());
    EXPECT_FALSE(hero->actionAllowed.IsTrue());
    EXPECT_FALSE(first->touchTarget->touchEnabled.IsTrue());
    // The guide does not exist before secondPair is closed at step 3, and the lines below read
    // through it.
    ASSERT_NE(d->dragGuide, nullptr);
    EXPECT_EQ(d->dragGuide->anchorA, hero->get_gameObject());
    EXPECT_EQ(d->dragGuide->anchorB, target->get_gameObject());
    world->Frames(30);
    EXPECT_EQ(d->targetSprite->get_color().a, 1.0f);
    EXPECT_EQ(AlphaOf(d->dragHintGroup), 1.0f);

    // Dragging the target hides the guide only; dragging the hero moves
    // the guide on and switches the panels.
    directortest::Post(uievent::DragStarted, target->get_gameObject());
    EXPECT_FALSE(d->dragGuide->target->get_activeSelf().IsTrue());
    world->Frames(30);
    EXPECT_EQ(AlphaOf(d->dragHintGroup), 1.0f);
    directortest::Post(uievent::DragStarted, hero->get_gameObject());
    EXPECT_EQ(d->dragGuide->target->get_transform()->get_position().x, 6.0f) << "the guide moved on to the target";
    world->Frames(30);
    EXPECT_EQ(AlphaOf(d->dragHintGroup), 0.0f);
    EXPECT_EQ(AlphaOf(d->carryGroup), 1.0f);

    // A plain object's tap does nothing; the hinted one ends the lesson.
    directortest::Post(uievent::TargetSelected, plain->get_gameObject());
    EXPECT_EQ(DirectorScene::Step(), 4);
    directortest::Post(uievent::TargetSelected, target->get_gameObject());
    EXPECT_EQ(DirectorScene::Step(), 5);
    EXPECT_EQ(hero->get_transform()->GetParent(), c.carrier->get_transform());
    EXPECT_FALSE(d->dragGuide->target->get_activeSelf().IsTrue());
    world->Frames(30);
    EXPECT_EQ(AlphaOf(d->carryGroup), 0.0f);
    EXPECT_EQ(d->targetSprite->get_color().a, 0.0f);
    // The size is asserted first because the next checks take the first four entries and then the
    // fifth by index.
    ASSERT_EQ(HubLog().size(), 5u);
    EXPECT_EQ(strings(HubLog().begin(), HubLog().begin() + 4),
              (strings{"HudActionEnabled:0", "HudActionEnabled:1", "PointAtActionA:0", "PointAtActionA:1"}));
    // Finding the text at position 0 with rfind is a starts-with test; the entry has more after
    // the carrier's name, so it is not compared whole.
    EXPECT_EQ(HubLog()[4].rfind(std::string(uievent::ScrollerAddRider) + ":Carrier", 0), 0u) << HubLog()[4];

    // A tap at any step ends the lesson.
    hero->get_transform()->SetParentProperty(nullptr);
    DirectorScene::SetStep(2);
    // The data is the controller itself here and its game object in the taps above; both lead to
    // the level object.
    directortest::Post(uievent::TargetSelected, target);
    EXPECT_EQ(DirectorScene::Step(), 5);
}

// Steps 0, 1 and 2 all come back to step 1 with the first hint, while 3, 4 and 5 are kept. Steps 4
// and 5 show neither pair.
TEST_F(GameUI_Directors, DirectorCReentersAtEachStep)
{
    scene->MakeLevelObject(1, Vector2(6.0f, 0.0f), true);
    world->Frames(1);
    struct Case
    {
        int32_t stored;
        int32_t step;
        bool firstShown;
        bool secondShown;
    };
    for (const Case& c : {Case{0, 1, true, false}, Case{1, 1, true, false}, Case{2, 1, true, false}, Case{3, 3, false, true},
                          Case{4, 4, false, false}, Case{5, 5, false, false}})
    {
        SCOPED_TRACE(c.stored);
        DirectorScene::SetStep(c.stored);
        PartsC parts = MakeC();
        world->Frames(12);
        EXPECT_EQ(DirectorScene::Step(), c.step);
        EXPECT_EQ(DirectorScene::Shown(parts.firstPair), c.firstShown);
        EXPECT_EQ(DirectorScene::Shown(parts.secondPair), c.secondShown);
        // No guide after re-entry at 4 and 5: a drag does nothing.
        directortest::Post(uievent::DragStarted, hero->get_gameObject());
        world->Frames(30);
        // The drag guide is made when secondPair closes, which no row does, so it must be null at
        // every stored step.
        EXPECT_EQ(parts.director->dragGuide, nullptr);
        EXPECT_EQ(AlphaOf(parts.director->carryGroup), 0.0f);
        world->DestroyNow(parts.host);
        directors::Release();
    }
}

// One tap carries data without a level object, the other no data at all. Each logs the same error
// once, and neither moves the step.
TEST_F(GameUI_Directors, ATapWithoutALevelObjectIsLogged)
{
    PartsC c = MakeC();
    world->Frames(12);
    // Emptied after the director is up, so the comparison counts the errors of the two taps alone.
    gameplaytest::LoggedErrors().clear();
    directortest::Post(uievent::TargetSelected, scene->MakeGroup("NotAnObject"));
    directortest::Post(uievent::TargetSelected);
    EXPECT_EQ(gameplaytest::LoggedErrors(), (strings{kDirectorTapWithoutObject, kDirectorTapWithoutObject}));
    EXPECT_EQ(DirectorScene::Step(), 1);
}

TEST_F(GameUI_Directors, ALevelWithoutAHeroLogsOnceAndTheDirectorStaysAtItsStep)
{
    world->DestroyNow(hero->get_gameObject());
    // Destroying the object is not enough: the level controller keeps its own reference, and it
    // has to be null for the director to find no hero.
    LevelController::Instance()->SetHero(nullptr);
    gameplaytest::LoggedErrors().clear();
    PartsC c = MakeC();
    world->Frames(12);
    // These events would each move or fade something in a normal run. Posting all three and still
    // finding a single log line shows that the error is not repeated per event.
    for (const char* type : {uievent::PairClosed, uievent::TokensGathered, uievent::ActionAPressed})
        directortest::Post(type, c.firstPair);
    EXPECT_EQ(DirectorScene::Step(), 0);
    EXPECT_FALSE(DirectorScene::Shown(c.firstPair));
    EXPECT_EQ(gameplaytest::LoggedErrors(), (strings{std::string(kDirectorNoHeroText) + "LevelDirectorC"}));
}

// Close posts its event and the director handles it inside the same call, so the error from the
// null group reaches the caller of Close. Nothing is rolled back: the step went from 1 to 2 before
// the fade was tried.
TEST_F(GameUI_Directors, AMissingReferenceRaisesInTheCallAndKeepsItsEarlierEffects)
{
    PartsC c = MakeC();
    world->Frames(12);
    ASSERT_EQ(DirectorScene::Step(), 1);
    c.director->actionHintGroup = nullptr;
    EXPECT_THROW(c.firstPair->Close(), mr::RaisedException);
    EXPECT_EQ(DirectorScene::Step(), 2) << "the step set before the fade stays";
}

namespace
{
// Two callbacks that differ only in the name they post, so the hub log shows the order in which
// the delayed actions ran.
void NoteFirst(ShowHidePair*) { directors::Post("OrderFirst"); }
void NoteSecond(ShowHidePair*) { directors::Post("OrderSecond"); }
}  // namespace

// The pairs are scheduled against the order they were made in, later before made, so running by
// creation order would give a different log from running by schedule order.
TEST_F(GameUI_Directors, DelayedCallsDueTogetherRunInTheOrderTheyWereScheduled)
{
    // By name (Invoke) on two components and as delayed actions: each kind
    // in the order scheduled, whatever the order the objects were made in.
    directortest::StartHubLog({"OrderFirst", "OrderSecond", uievent::PairClosed});
    ShowHidePair* made = scene->MakePair("MadeFirst");
    ShowHidePair* later = scene->MakePair("MadeLater");
    world->Frames(1);
    // The second round closes pairs that are already closed. Close still posts PairClosed, so both
    // rounds must give the same log.
    for (int round = 0; round < 2; ++round)
    {
        HubLog().clear();
        later->Invoke(mr::StringFromUtf8("Close"), 0.2f);
        made->Invoke(mr::StringFromUtf8("Close"), 0.2f);
        world->Frames(15);
        EXPECT_EQ(HubLog(), (strings{"PairClosed:MadeLater (ShowHidePair)", "PairClosed:MadeFirst (ShowHidePair)"}));
        HubLog().clear();
        // Scheduled as second, first, first, with later owning the outer two. Ordering by the
        // objects' creation would put made's action in front and log OrderFirst before
        // OrderSecond.
        later->StartCoroutine(CoroutineHelpers::DelayedAction(later, mr::DelegateFromFunction<GameAction>(later, &NoteSecond), 0.2f));
        made->StartCoroutine(CoroutineHelpers::DelayedAction(made, mr::DelegateFromFunction<GameAction>(made, &NoteFirst), 0.2f));
        later->StartCoroutine(CoroutineHelpers::DelayedAction(later, mr::DelegateFromFunction<GameAction>(later, &NoteFirst), 0.2f));
        // Nothing may run by 9 frames, about 0.18 s, and all three must have run by 12, about 0.24
        // s, which brackets the 0.2 s delay.
        world->Frames(9);
        EXPECT_TRUE(HubLog().empty());
        world->Frames(3);
        EXPECT_EQ(HubLog(), (strings{"OrderSecond", "OrderFirst", "OrderFirst"}));
    }
}
