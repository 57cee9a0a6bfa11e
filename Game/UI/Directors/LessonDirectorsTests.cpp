// The level directors D, E and F and the two small level sequences on real
// frames of the gameplay harness: each through its steps with the hub
// events it posts, re-entry at each step and through the skipping gate, D's
// ride with and without the saved mark on a real LevelScroller (the two
// calls due together in their order), D's sprite steps against a short
// array, E's LevelReady checks in isolation, F with two items of its id and
// a marker array shorter than its keys, NoticePanel's introduction behind
// the overlay and its camera move, PerLevelFadeElement's lesson and restart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/UI/Testing/GameUiHarness.h"
#include "Game/UI/Testing/DirectorTestScene.h"

#include "Game/UI/Directors/DirectorSupport.h"
#include "Game/UI/Directors/LessonDirectors.h"
#include "Game/UI/Directors/SmallSequences.h"
#include "Game/UI/LevelScroller.h"
#include "Game/UI/Panels/DistanceFades.h"
#include "Game/UI/ScreenOverlay.h"
#include "Game/UI/UiEvents.h"
#include "Game/Visuals/EndingScripts.h"
#include "Game/Visuals/SpriteStateSwitcher.h"
#include "Game/World/Gates/CameraBounds.h"
#include "Game/World/Hero/RegisteredItem.h"
#include "Game/World/Hero/TouchTarget.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "ScriptingAPI/ManagedAnimator.h"
#include "ScriptingAPI/ManagedRectTransform.h"
#include "UI/Graphics/Image.h"

namespace qe = QuarnEngine;
using directortest::DirectorScene;
using directortest::HubLog;
using qe::Vector2;
using strings = std::vector<std::string>;

namespace
{
// Each test gets its own world, DirectorScene and hero. The Make functions build one director with
// its fields filled by hand, where the game would have them wired in the scene.
class GameUI_LessonDirectors : public gameuitest::GameUiWorldTest
{
protected:
    void SetUp() override
    {
        // The base goes first because the scene is built on *world, and the hero is made through
        // the scene.
        gameuitest::GameUiWorldTest::SetUp();
        scene = std::make_unique<DirectorScene>(*world);
        hero = scene->MakeHero();
        world->Frames(1);
    }
    void TearDown() override
    {
        // The scene was constructed on *world, so it has to go before the base tears the world
        // down.
        scene.reset();
        gameuitest::GameUiWorldTest::TearDown();
    }

    bool HeroHasControl() const { return hero->HasControl().IsTrue(); }
    // Two overloads under one name, because a group holds its alpha directly while a sprite holds
    // it in its colour.
    static float AlphaOf(qe::CanvasGroup* group) { return group->get_alpha(); }
    static float AlphaOf(qe::SpriteRenderer* sprite) { return sprite->get_color().a; }

    // Returns a managed array of exactly count sprites with no null slot, so a short array is made
    // by asking for fewer sprites, not by leaving gaps.
    ManagedArrayOf<qe::SpriteRenderer*>* Sprites(int count, qe::GameObject* parent)
    {
        auto* array =
            static_cast<ManagedArrayOf<qe::SpriteRenderer*>*>(mr::ArrayNew(mr::ClassOf<qe::SpriteRenderer>(), count));
        for (int i = 0; i < count; ++i)
            array->Set(i, scene->MakeSprite("StageSprite", parent));
        return array;
    }

    // The platform is kept beside the host because it is not a child of it: destroying the host
    // leaves the platform, so tests that build several directors destroy both.
    struct PartsD
    {
        qe::GameObject* host;
        LevelDirectorD* director;
        qe::GameObject* platform;
    };
    // Fills the fields while the host is still to be activated and switches it on last, so that
    // the director's enable code finds them set. Pass fewer than four sprites to run the stage
    // steps past the end of the array.
    PartsD MakeD(int spriteCount = 4)
    {
        PartsD parts{};
        parts.host = scene->MakeHost("DirectorD");
        LevelDirectorD* d = parts.director = parts.host->AddComponent<LevelDirectorD>();
        d->floatGroup = scene->MakeGroup("Float", parts.host);
        d->stageGroup1 = scene->MakeGroup("Stage1", parts.host);
        d->stageGroup2 = scene->MakeGroup("Stage2", parts.host);
        d->stageGroup3 = scene->MakeGroup("Stage3", parts.host);
        d->stageGroup4 = scene->MakeGroup("Stage4", parts.host);
        d->finalGroup = scene->MakeGroup("Final", parts.host);
        d->pieceHintPair = scene->MakePair("PieceHint", parts.host);
        d->endPair = scene->MakePair("End", parts.host);
        // Starts at y = -1, so a drop of one unit reads -2 whether the platform rode down or was
        // placed there.
        d->platform = parts.platform = world->MakeObject("Platform", Vector2(0.0f, -1.0f));
        d->extraObject = world->MakeObject("Extra", Vector2(0.0f, 0.0f), parts.host)->get_transform();
        d->stageSprites = Sprites(spriteCount, parts.host);
        d->finalSprite = scene->MakeSprite("FinalSprite", parts.host);
        parts.host->SetActive(Bool::From(true));
        return parts;
    }

    struct PartsE
    {
        qe::GameObject* host;
        LevelDirectorE* director;
    };
    // Everything made here hangs under the host, so destroying the host is enough to clear one
    // round away.
    PartsE MakeE()
    {
        PartsE parts{};
        parts.host = scene->MakeHost("DirectorE");
        LevelDirectorE* d = parts.director = parts.host->AddComponent<LevelDirectorE>();
        d->lessonGroup = scene->MakeGroup("Lesson", parts.host);
        d->introGroup = scene->MakeGroup("Intro", parts.host);
        d->endGroup = scene->MakeGroup("End", parts.host);
        d->carryMarker = world->MakeObject("CarryMarker", Vector2(0.0f, 0.0f), parts.host)->get_transform();
        d->gatherSprite = scene->MakeSprite("Gather", parts.host);
        d->solvedSpriteA = scene->MakeSprite("SolvedA", parts.host);
        d->solvedSpriteB = scene->MakeSprite("SolvedB", parts.host);
        d->introPair = scene->MakePair("IntroPair", parts.host);
        d->lessonPair = scene->MakePair("LessonPair", parts.host);
        d->endPair = scene->MakePair("EndPair", parts.host);
        d->raisedPair = scene->MakePair("RaisedPair", parts.host);
        parts.host->SetActive(Bool::From(true));
        return parts;
    }

    struct PartsF
    {
        qe::GameObject* host;
        LevelDirectorF* director;
        std::vector<qe::UI::Image*> markers;
    };
    // The number of markers and the list of keys are independent, so a test can give the director
    // more keys than markers. Key i belongs to marker i.
    PartsF MakeF(int markerCount, std::initializer_list<int32_t> keys)
    {
        PartsF parts{};
        parts.host = scene->MakeHost("DirectorF");
        LevelDirectorF* d = parts.director = parts.host->AddComponent<LevelDirectorF>();
        d->hintPair = scene->MakePair("HintPair", parts.host);
        d->stageGroup1 = scene->MakeGroup("Stage1", parts.host);
        d->stageGroup2 = scene->MakeGroup("Stage2", parts.host);
        d->hintGroup = scene->MakeGroup("Hint", parts.host);
        d->afterHintGroup = scene->MakeGroup("AfterHint", parts.host);
        d->playGroup = scene->MakeGroup("Play", parts.host);
        d->hiddenObjectA = world->MakeObject("HiddenA", Vector2(0.0f, 0.0f), parts.host);
        d->hiddenObjectB = world->MakeObject("HiddenB", Vector2(0.0f, 0.0f), parts.host);
        qe::GameObject* fade = world->MakeObject("Fade", Vector2(0.0f, 0.0f), parts.host);
        d->proximityFade = fade->AddComponent<ProximityCanvasFade>();
        d->proximityFade->pointA = world->MakeObject("FadeA", Vector2(-2.0f, 0.0f), fade)->get_transform();
        d->proximityFade->pointB = world->MakeObject("FadeB", Vector2(2.0f, 0.0f), fade)->get_transform();
        d->proximityFade->group = scene->MakeGroup("FadeGroup", fade);
        // The element class is Component, the type of the director's field; the Images stored
        // below fit because they are components.
        d->stageMarkers = static_cast<ManagedArrayOf<qe::Component*>*>(mr::ArrayNew(mr::ClassOf<qe::Component>(), markerCount));
        // The markers are UI images, so they sit under a canvas, each with its own RectTransform
        // and CanvasRenderer.
        qe::GameObject* canvas = world->MakeObject("Canvas", Vector2(0.0f, 0.0f), parts.host);
        canvas->AddComponent<qe::RectTransform>();
        canvas->AddComponent<qe::Canvas>()->set_renderMode(qe::RenderMode::ScreenSpaceOverlay);
        for (int i = 0; i < markerCount; ++i)
        {
            qe::GameObject* holder = world->MakeObject("Marker", Vector2(0.0f, 0.0f), canvas);
            holder->AddComponent<qe::RectTransform>();
            holder->AddComponent<qe::CanvasRenderer>();
            qe::UI::Image* marker = holder->AddComponent<qe::UI::Image>();
            d->stageMarkers->Set(i, marker);
            parts.markers.push_back(marker);
        }
        // An array of plain int32_t values, so they are written straight into its data; the length
        // comes from the key list, which keeps the index in bounds.
        d->markerKeys = static_cast<ManagedArrayOf<int32_t>*>(mr::ArrayNew(mr::ClassOf<int32_t>(), static_cast<int32_t>(keys.size())));
        int32_t at = 0;
        for (int32_t key : keys)
            d->markerKeys->Data()[at++] = key;
        // Last again: the director must not be enabled before its arrays and the fade's two points
        // are set.
        parts.host->SetActive(Bool::From(true));
        return parts;
    }

    std::unique_ptr<DirectorScene> scene;
    // Not owned here. It is valid from SetUp until the scene and world are torn down.
    Hero* hero = nullptr;
};
}  // namespace

// Runs both rounds in one world. The order false, true matters: the mark saved in the second round
// is not taken back, so the other order would leave no first-time case.
TEST_F(GameUI_LessonDirectors, DirectorDRidesTheScrollerTheFirstTimeAndPlacesThePlatformOnceTheMarkIsSaved)
{
    for (bool marked : {false, true})
    {
        SCOPED_TRACE(marked ? "mark 103 saved" : "first time");
        // Started anew in each round, since the counts below (five entries, then one) are for one
        // round alone.
        directortest::StartHubLog({uievent::ScrollerAddRider, uievent::ScrollerRemoveRider, uievent::ScrollerDip,
                                   uievent::ScrollerDipEnded});
        // The first round ends at step 3, so the step has to be put back before the next director
        // is made.
        DirectorScene::SetStep(0);
        if (marked)
            DirectorScene::SaveReachedMark(kDirectorDRideMark);
        qe::GameObject* rack = world->MakeObject("Scroller", Vector2(0.0f, 0.0f));
        LevelScroller* scroller = rack->AddComponent<LevelScroller>();
        scroller->riseDistance = 2.0f;
        // The hero gets a parent of its own so that the check after the ride can tell a restored
        // parent from none at all.
        qe::GameObject* stand = world->MakeObject("Stand", Vector2(0.0f, 0.0f));
        hero->get_transform()->SetParentProperty(stand->get_transform());
        world->Frames(1);
        PartsD d = MakeD();
        world->Frames(7);
        // Seven frames are still too early for the delayed start; five more, twelve in all, bring
        // it due.
        EXPECT_EQ(DirectorScene::Step(), 0);
        world->Frames(5);
        // Both calls were due together: BeginLesson first, then the ride.
        if (!marked)
        {
            // Step 1 with the hero held is the state during the ride; the saved mark goes to step
            // 3 within the same frames.
            EXPECT_EQ(DirectorScene::Step(), 1);
            EXPECT_FALSE(HeroHasControl());
            // The two riders are the platform and the hero. After the ride the hero leaves and the
            // platform stays, which gives the count of 1 below.
            EXPECT_EQ(scroller->riders->get_Count(), 2);
            // Long enough for the whole dip and for the event that ends it, which gives the hero
            // back.
            world->Frames(105);
            EXPECT_NEAR(d.platform->get_transform()->get_position().y, -2.0f, 1e-4f) << "the dip lowered it by one";
            EXPECT_EQ(DirectorScene::Step(), 3);
            EXPECT_TRUE(HeroHasControl());
            EXPECT_EQ(hero->get_transform()->GetParent(), stand->get_transform()) << "its parent back";
            EXPECT_EQ(scroller->riders->get_Count(), 1) << "the hero left the riders";
            // Two riders added, the dip, its end and one rider removed make five. Index 2 is
            // therefore the dip, logged with its argument after a colon.
            ASSERT_EQ(HubLog().size(), 5u);
            EXPECT_EQ(HubLog()[2], std::string(uievent::ScrollerDip) + ":-1");
            EXPECT_EQ(HubLog()[3], uievent::ScrollerDipEnded);
            // rfind with position 0 tests for a prefix, so whatever the log writes after the name
            // is left open.
            EXPECT_EQ(HubLog()[4].rfind(std::string(uievent::ScrollerRemoveRider) + ":Hero", 0), 0u);
        }
        else
        {
            EXPECT_EQ(DirectorScene::Step(), 3);
            EXPECT_TRUE(HeroHasControl());
            EXPECT_EQ(scroller->riders->get_Count(), 1);
            // Compared more tightly than after the ride: here the position is set in one go, there
            // it is reached by a movement over many frames.
            EXPECT_FLOAT_EQ(d.platform->get_transform()->get_position().y, -2.0f) << "placed one unit lower at once";
            ASSERT_EQ(HubLog().size(), 1u) << "no dip";
            EXPECT_EQ(HubLog()[0].rfind(std::string(uievent::ScrollerAddRider) + ":Platform", 0), 0u);
        }
        // Both ways into the lesson end in the same place, with the float group active and, 30
        // frames on, fully visible.
        EXPECT_TRUE(d.director->floatGroup->get_gameObject()->get_activeSelf().IsTrue());
        world->Frames(30);
        EXPECT_EQ(AlphaOf(d.director->floatGroup), 1.0f);
        // The hero outlives the round, so it is taken off the stand before the round's objects are
        // cleared away.
        hero->get_transform()->SetParentProperty(nullptr);
        world->DestroyNow(d.host);
        // The next round makes its own scroller; this one must not still be there to take riders
        // and dips.
        world->DestroyNow(rack);
        world->DestroyNow(d.platform);
    }
}

// Follows D from step 3 to step 8. The saved mark skips the ride, so twelve frames are enough to
// reach the lesson.
TEST_F(GameUI_LessonDirectors, DirectorDLeadsThePieceLessonFromObjectToObjectToItsEnd)
{
    directortest::StartHubLog({uievent::SetActionAEnabled});
    DirectorScene::SaveReachedMark(kDirectorDRideMark);
    // Seven slots so that an object's id is its index; slot 0 stays null. Object 6 is the one made
    // with the third argument true.
    WorldTouchController* objects[7] = {};
    for (int32_t id = 1; id <= 6; ++id)
        objects[id] = scene->MakeLevelObject(id, Vector2(2.0f * static_cast<float>(id), 0.0f), id == 6);
    world->Frames(1);
    // Three sprites against four stage groups: the taps below run past the end of the sprite
    // array.
    PartsD d = MakeD(3);
    LevelDirectorD* director = d.director;
    world->Frames(12);
    ASSERT_EQ(DirectorScene::Step(), 3);

    // Gathering the tokens at step 3 opens the hint pair and holds the hero until a pair closes.
    directortest::Post(uievent::TokensGathered);
    EXPECT_EQ(DirectorScene::Step(), 4);
    EXPECT_TRUE(DirectorScene::Shown(director->pieceHintPair));
    EXPECT_FALSE(HeroHasControl());
    // The log shows the event's own text, which differs from the constant: SetActionAEnabled
    // appears as HudActionEnabled, and false as 0.
    EXPECT_EQ(HubLog(), (strings{"HudActionEnabled:0"}));

    // This pair is not one of the director's fields. Its closing moves the step all the same, so
    // the director listens for any pair that closes, not just its own hint pair.
    scene->MakePair("AnyPair")->Close();
    EXPECT_EQ(DirectorScene::Step(), 5);
    EXPECT_EQ(director->stageIndex, 1);
    ASSERT_NE(director->dragGuide, nullptr);
    // The guide first leads from the hero to object 1; after that it runs from the object tapped
    // to the next one.
    EXPECT_EQ(director->dragGuide->anchorA, hero->get_gameObject());
    EXPECT_EQ(director->dragGuide->anchorB, objects[1]->get_gameObject());
    world->Frames(30);
    EXPECT_EQ(AlphaOf(director->stageGroup1), 1.0f);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(AlphaOf(director->stageSprites->Data()[i]), 1.0f);

    // The first plain tap guides from object 1 to 2 and switches the panels.
    directortest::Post(uievent::TargetSelected, objects[1]->get_gameObject());
    // stageIndex names the object whose tap is awaited: it was 1, object 1 was tapped, so now it
    // is 2.
    EXPECT_EQ(director->stageIndex, 2);
    EXPECT_EQ(director->dragGuide->anchorA, objects[1]->get_gameObject());
    EXPECT_EQ(director->dragGuide->anchorB, objects[2]->get_gameObject());
    // Once the pieces move between objects the hero is no longer a choice for the player.
    EXPECT_FALSE(hero->selectable.IsTrue());
    // Twice the frames given to a single fade, as one panel goes out and another comes in.
    world->Frames(60);
    EXPECT_EQ(AlphaOf(director->stageGroup1), 0.0f);
    EXPECT_EQ(AlphaOf(director->stageGroup2), 1.0f);
    EXPECT_EQ(AlphaOf(director->stageSprites->Data()[0]), 0.0f);

    // Taps 2 to 4 step on; the fourth finds no fourth sprite in the array.
    for (int32_t index = 2; index <= 4; ++index)
    {
        // Index 2 gives stageIndex 3, index 3 gives 4 and index 4 gives 5. Tap n fades sprite n -
        // 1, so tap 4 would need sprite 3, while the array ends at 2.
        directortest::Post(uievent::TargetSelected, objects[index]->get_gameObject());
        EXPECT_EQ(director->stageIndex, index + 1) << index;
    }
    world->Frames(60);
    EXPECT_EQ(AlphaOf(director->stageGroup4), 1.0f);
    // Sprite 2, the last one there is, went with tap 3; the fourth tap changed the panels without
    // a sprite.
    EXPECT_EQ(AlphaOf(director->stageSprites->Data()[2]), 0.0f);

    // The hinted object at step 5 with stageIndex beyond the sprites.
    directortest::Post(uievent::TargetSelected, objects[6]->get_gameObject());
    // stageIndex is 5 by now, well past the three sprites, and the tap on object 6 must still move
    // the step from 5 to 6.
    EXPECT_EQ(DirectorScene::Step(), 6);
    world->Frames(30);
    EXPECT_EQ(AlphaOf(director->stageGroup4), 0.0f);

    // The final stage (scene wiring) and the closing tap.
    director->ShowFinalStage();
    // The stage is opened by a direct call, not by a hub event; it sets both step 7 and stageIndex
    // 6.
    EXPECT_EQ(DirectorScene::Step(), 7);
    EXPECT_EQ(director->stageIndex, 6);
    directortest::Post(uievent::TargetSelected, objects[5]->get_gameObject());
    EXPECT_EQ(DirectorScene::Step(), 8);
    EXPECT_TRUE(DirectorScene::Shown(director->endPair));

    // Emptied first, so that the comparison below holds just the one error of the next tap.
    gameplaytest::LoggedErrors().clear();
    // The sender is a canvas group with no level object behind it. The director logs its one
    // message and keeps its step.
    directortest::Post(uievent::TargetSelected, scene->MakeGroup("NotAnObject"));
    EXPECT_EQ(gameplaytest::LoggedErrors(), (strings{kDirectorTapWithoutObject}));
    // At step 8 a risen scroller changes neither the step nor the hold on the hero.
    directortest::Post(uievent::ScrollerRaised);
    EXPECT_EQ(DirectorScene::Step(), 8);
    EXPECT_FALSE(HeroHasControl());
}

// Without the gate the stored step is ignored, even the final 8. With the gate the director goes
// straight to its end state.
TEST_F(GameUI_LessonDirectors, DirectorDStartsOverOnReentryAndJumpsToItsEndThroughGate104)
{
    DirectorScene::SaveReachedMark(kDirectorDRideMark);
    for (int32_t stored : {0, 3, 5, 7, 8})
    {
        SCOPED_TRACE(stored);
        DirectorScene::SetStep(stored);
        PartsD d = MakeD();
        world->Frames(12);
        EXPECT_EQ(DirectorScene::Step(), 3) << "the lesson starts over; the ride is skipped";
        // Host and platform go separately, since the platform is not a child of the host.
        world->DestroyNow(d.host);
        world->DestroyNow(d.platform);
    }
    // The gate is set before the director is made, because the jump happens on enabling: step 8 is
    // checked before a single frame has run.
    DirectorScene::SetArrivalGate(kDirectorDSkipGate);
    // Stored step 2 is neither the restart's 3 nor the end's 8, so the 8 below can come from the
    // jump alone.
    DirectorScene::SetStep(2);
    PartsD d = MakeD();
    EXPECT_EQ(DirectorScene::Step(), 8);
    EXPECT_FALSE(d.platform->get_activeSelf().IsTrue());
    EXPECT_FALSE(d.director->extraObject->get_gameObject()->get_activeSelf().IsTrue());
    // Waits out the delay after which the normal start would set step 3; the step stays at 8, so
    // that start does not take place.
    world->Frames(12);
    EXPECT_EQ(DirectorScene::Step(), 8);
    EXPECT_TRUE(HeroHasControl());
}

// Takes E through steps 1 to 5 in one run. Each part relies on the step the one before it left
// behind.
TEST_F(GameUI_LessonDirectors, DirectorEGathersUnlocksAndShowsItsEndState)
{
    directortest::StartHubLog({uievent::PointAtActionA, uievent::PopupMessage, uievent::HidePopup});
    WorldTouchController* plain = scene->MakeLevelObject(1, Vector2(2.0f, 0.0f));
    // The fourth argument marks this object for the popups checked at the end; the plain one is
    // its counterpart.
    WorldTouchController* flagged = scene->MakeLevelObject(2, Vector2(4.0f, 0.0f), false, true);
    world->Frames(1);
    PartsE e = MakeE();
    LevelDirectorE* d = e.director;
    // Checked before any frame: the marker and the solved sprite are hidden on enabling, while the
    // lesson itself starts within the next twelve frames.
    EXPECT_FALSE(DirectorScene::Active(d->carryMarker));
    EXPECT_FALSE(DirectorScene::Active(d->solvedSpriteA));
    world->Frames(12);
    EXPECT_EQ(DirectorScene::Step(), 1);
    EXPECT_TRUE(DirectorScene::Shown(d->lessonPair));
    EXPECT_TRUE(DirectorScene::Active(d->carryMarker));
    EXPECT_TRUE(DirectorScene::Active(d->gatherSprite));
    EXPECT_FALSE(plain->touchTarget->touchEnabled.IsTrue()) << "every object locked";
    EXPECT_FALSE(flagged->touchTarget->touchEnabled.IsTrue());

    // Closing the intro pair does not free the hero; closing the lesson pair does, and moves the
    // step to 2.
    d->introPair->Close();
    EXPECT_FALSE(HeroHasControl());
    d->lessonPair->Close();
    EXPECT_TRUE(HeroHasControl());
    EXPECT_EQ(DirectorScene::Step(), 2);
    // The first gathering, at step 2, unlocks the objects. The same event at step 3 asks for the
    // carried pieces instead.
    directortest::Post(uievent::TokensGathered);
    EXPECT_EQ(DirectorScene::Step(), 3);
    EXPECT_TRUE(plain->touchTarget->touchEnabled.IsTrue()) << "every object unlocked";
    EXPECT_EQ(HubLog(), (strings{"PointAtActionA:0", "PointAtActionA:1"}));

    // One carried piece is not enough for the end state; two are.
    piecetest::PieceDoubles& pieces = scene->Pieces();
    InteractivePiece* carried = pieces.MakePiece("HeroPiece", Vector2(0.0f, 0.0f), 0, hero->get_gameObject());
    world->Frames(1);
    // Given to the hero directly, without a pickup, so that the number of carried tokens is
    // exactly what the test adds.
    hero->piece = carried;
    carried->tokens->Add(pieces.MakeToken(0, carried->get_transform()));
    // Tried with one token and then with two: the event is the same, so the count alone decides
    // between staying at 3 and moving to 4.
    directortest::Post(uievent::TokensGathered);
    EXPECT_EQ(DirectorScene::Step(), 3);
    carried->tokens->Add(pieces.MakeToken(0, carried->get_transform()));
    directortest::Post(uievent::TokensGathered);
    EXPECT_EQ(DirectorScene::Step(), 4);
    EXPECT_TRUE(DirectorScene::Shown(d->endPair));
    EXPECT_TRUE(DirectorScene::Active(d->solvedSpriteA));
    world->Frames(30);
    EXPECT_EQ(AlphaOf(d->solvedSpriteB), 1.0f);

    // Completing the level moves 4 to 5 and fades out the solved sprite that step 4 had just faded
    // in.
    directortest::Post(uievent::LevelCompleted);
    EXPECT_EQ(DirectorScene::Step(), 5);
    world->Frames(30);
    EXPECT_EQ(AlphaOf(d->solvedSpriteB), 0.0f);

    // The scroller risen: the end group, the record, the raised hint.
    directortest::Post(uievent::ScrollerRaised);
    EXPECT_TRUE(DirectorScene::Shown(d->raisedPair));
    EXPECT_NE(LevelStateManager::Instance()->GetLevelRecord(102), nullptr) << "the progress recorded now";
    world->Frames(30);
    EXPECT_EQ(AlphaOf(d->endGroup), 1.0f);

    // Popups for the effect-flagged object only.
    HubLog().clear();
    directortest::Post(uievent::LevelObjectCleared, plain);
    directortest::Post(uievent::TargetSelected, plain->get_gameObject());
    EXPECT_TRUE(HubLog().empty());
    // Clearing the flagged object posts the popup and selecting it hides the popup again. In the
    // log the text key follows an @ sign.
    directortest::Post(uievent::LevelObjectCleared, flagged);
    directortest::Post(uievent::TargetSelected, flagged->get_gameObject());
    EXPECT_EQ(HubLog(), (strings{std::string(uievent::PopupMessage) + "@" + kDirectorEClearedKey, uievent::HidePopup}));
    // The piece was handed over by the test, so it is taken back before teardown.
    hero->piece = nullptr;
}

// Each case posts a single LevelReady with certain keys in record 102 and sees which of the three
// effects follow. None of them may depend on another.
TEST_F(GameUI_LessonDirectors, DirectorEsLevelReadyChecksRunEachOnItsOwn)
{
    piecetest::PieceDoubles& pieces = scene->Pieces();
    InteractivePiece* carried = pieces.MakePiece("HeroPiece", Vector2(0.0f, 0.0f), 0, hero->get_gameObject());
    world->Frames(1);
    hero->piece = carried;
    carried->tokens->Add(pieces.MakeToken(0, carried->get_transform()));
    // The three flags are the expected effects. markerHidden also stands for the hero's release,
    // since the two come together.
    struct Case
    {
        const char* what;
        std::vector<int32_t> keys;
        int32_t step;
        bool markerHidden;
        bool solvedAFaded;
        bool endFaded;
    };
    // Key 2 counts at step 3 only and hides the marker; key 3 fades solved sprite A; key 6 fades
    // the end group. With {2, 3, 6} at step 3 all three happen, while {2} at step 4 does nothing.
    const Case cases[] = {
        {"key 2 at step 3", {2}, 3, true, false, false},
        {"key 2 at another step", {2}, 4, false, false, false},
        {"key 3 only", {3}, 3, false, true, false},
        {"key 6 without key 2", {6}, 3, false, false, true},
        {"all three", {2, 3, 6}, 3, true, true, true},
        {"none", {}, 3, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Keys from the case before would trigger effects that this case does not expect.
        LevelStateManager::Instance()->levelRecords->Clear();
        // Enabled at step 2, where re-entry shows neither pair nor marker. The case's own step is
        // set afterwards, so it counts for LevelReady without the enable code having acted on it.
        DirectorScene::SetStep(2);
        PartsE e = MakeE();
        LevelDirectorE* d = e.director;
        DirectorScene::SetStep(c.step);
        // Everything the checks could hide is shown first and the hero is held, so each effect is
        // a visible change and a missing one leaves 1 or the hold.
        directors::SetActive(d->carryMarker, true);
        directors::SetActive(d->solvedSpriteA, true);
        directors::SpriteShown(d->solvedSpriteA, true);
        d->endGroup->set_alpha(1.0f);
        directors::Freeze();
        for (int32_t key : c.keys)
            DirectorScene::SetRecord(102, key, 1);
        directortest::Post(uievent::LevelReady);
        // Enough frames for a fade to end at exactly 0, which the comparisons below rely on.
        world->Frames(30);
        EXPECT_EQ(!DirectorScene::Active(d->carryMarker), c.markerHidden);
        EXPECT_EQ(HeroHasControl(), c.markerHidden) << "released with the marker";
        EXPECT_EQ(AlphaOf(d->solvedSpriteA) == 0.0f, c.solvedAFaded);
        EXPECT_EQ(AlphaOf(d->endGroup) == 0.0f, c.endFaded);
        world->DestroyNow(e.host);
    }
    hero->piece = nullptr;
}

// A new director for each stored step. Steps 0 and 1 both open the lesson, 2 shows nothing, 3
// brings back just the marker, 4 the end pair, and 5 is finished.
TEST_F(GameUI_LessonDirectors, DirectorEReentersAtEachStep)
{
    struct Case
    {
        int32_t stored;
        bool lessonShown;
        bool markerShown;
        bool endShown;
    };
    for (const Case& c : {Case{0, true, true, false}, Case{1, true, true, false}, Case{2, false, false, false},
                          Case{3, false, true, false}, Case{4, false, false, true}, Case{5, false, false, false}})
    {
        SCOPED_TRACE(c.stored);
        DirectorScene::SetStep(c.stored);
        PartsE e = MakeE();
        world->Frames(12);
        EXPECT_EQ(DirectorScene::Shown(e.director->lessonPair), c.lessonShown);
        EXPECT_EQ(DirectorScene::Active(e.director->carryMarker), c.markerShown);
        EXPECT_EQ(DirectorScene::Shown(e.director->endPair), c.endShown);
        world->DestroyNow(e.host);
    }
}

// One run from the closing of the intro panel to the level's completion; the keys in record 102
// decide when LevelReady moves the step on.
TEST_F(GameUI_LessonDirectors, DirectorFGuidesTwoStagesThenOpensPlayAndMarksTheFirstItemOnly)
{
    // Indexed by id, so the slots without an object stay null; only 4, 6, 7 and 9 may be used.
    WorldTouchController* objects[10] = {};
    for (int32_t id : {4, 6, 7, 9})
        objects[id] = scene->MakeLevelObject(id, Vector2(static_cast<float>(id), 0.0f));
    RegisteredItem* items[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        items[i] = world->MakeObject("Item503", Vector2(0.0f, 0.0f))->AddComponent<RegisteredItem>();
        items[i]->id = kDirectorFItemId;
        // 9 is neither of the values the director writes (0 at the start, 1 on completion), so an
        // untouched item can be told apart.
        items[i]->state = 9;
    }
    world->Frames(1);
    // Two markers for three keys: key 13, at index 2, has no marker.
    PartsF f = MakeF(2, {11, 12, 13});
    LevelDirectorF* d = f.director;
    world->Frames(1);
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty()) << "made";
    EXPECT_FALSE(d->hiddenObjectA->get_activeSelf().IsTrue());
    world->Frames(30);
    EXPECT_EQ(DirectorScene::Step(), 0) << "the enable restores nothing";

    // With key 8 recorded the event is ignored. Clearing the records and posting the same event
    // again starts the lesson, so the key alone made the difference.
    DirectorScene::SetRecord(102, 8, 1);
    directortest::Post(uievent::IntroPanelClosed);
    EXPECT_EQ(DirectorScene::Step(), 0) << "key 8: the lesson was done";
    LevelStateManager::Instance()->levelRecords->Clear();
    directortest::Post(uievent::IntroPanelClosed);
    EXPECT_EQ(DirectorScene::Step(), 1);
    EXPECT_EQ(items[0]->state, 0);
    EXPECT_EQ(items[1]->state, 9) << "only the first item of the id";
    // Stage one leaves just the pair it teaches open: 4 and 7 can be touched, 6 cannot.
    EXPECT_TRUE(objects[4]->touchTarget->touchEnabled.IsTrue());
    EXPECT_TRUE(objects[7]->touchTarget->touchEnabled.IsTrue());
    EXPECT_FALSE(objects[6]->touchTarget->touchEnabled.IsTrue());
    EXPECT_FALSE(HeroHasControl());
    ASSERT_NE(d->dragGuide, nullptr);
    EXPECT_EQ(d->dragGuide->anchorA, objects[4]->get_gameObject());
    EXPECT_EQ(d->dragGuide->anchorB, objects[7]->get_gameObject());
    // Once a drag begins the guide has done its work and its target is hidden.
    directortest::Post(uievent::DragStarted, objects[7]->get_gameObject());
    EXPECT_FALSE(d->dragGuide->target->get_activeSelf().IsTrue());

    // LevelReady alone is not enough: step 1 waits for key 7 and step 2 for key 9, so the first
    // post leaves the step as it was.
    directortest::Post(uievent::LevelReady);
    EXPECT_EQ(DirectorScene::Step(), 1) << "no key 7 yet";
    DirectorScene::SetRecord(102, 7, 1);
    directortest::Post(uievent::LevelReady);
    EXPECT_EQ(DirectorScene::Step(), 2);
    // The second stage swaps the locks: 6 opens, 4 closes, and the guide now starts at 6.
    EXPECT_TRUE(objects[6]->touchTarget->touchEnabled.IsTrue());
    EXPECT_FALSE(objects[4]->touchTarget->touchEnabled.IsTrue());
    EXPECT_EQ(d->dragGuide->anchorA, objects[6]->get_gameObject());
    DirectorScene::SetRecord(102, 9, 1);
    directortest::Post(uievent::LevelReady);
    EXPECT_EQ(DirectorScene::Step(), 3);
    EXPECT_TRUE(DirectorScene::Shown(d->hintPair));

    // Closing the hint frees the hero, but play opens only with the tokens: step 4, the fade
    // following the hero, and object 4 unlocked again.
    d->hintPair->Close();
    EXPECT_TRUE(HeroHasControl());
    directortest::Post(uievent::TokensGathered);
    EXPECT_EQ(DirectorScene::Step(), 4);
    EXPECT_EQ(d->proximityFade->followed, hero->get_transform());
    EXPECT_TRUE(objects[4]->touchTarget->touchEnabled.IsTrue());

    // Free play: markers whose keys the record holds fade, only those that exist.
    for (qe::UI::Image* marker : f.markers)
        marker->SetColour(qe::Color(1.0f, 1.0f, 1.0f, 1.0f));
    // Key 11 is at index 0, so marker 0 fades. Key 12 is not recorded, so marker 1 stays. Key 13
    // is recorded but points past the last marker and has to be skipped.
    for (int32_t key : {11, 13})
        DirectorScene::SetRecord(102, key, 1);
    directortest::Post(uievent::LevelReady);
    world->Frames(30);
    EXPECT_EQ(f.markers[0]->GetColour().a, 0.0f);
    EXPECT_EQ(f.markers[1]->GetColour().a, 1.0f);

    directortest::Post(uievent::LevelCompleted);
    // Completion writes 1 to the same item that got 0 at the start; the second item of the id
    // still has its 9.
    EXPECT_EQ(items[0]->state, 1);
    EXPECT_EQ(items[1]->state, 9);
    // Covers the whole run, including the key without a marker.
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty()) << gameplaytest::LoggedExceptions().size();
}

// Checks the start in four variants, then closes both pairs in each of them, so the camera move is
// tested with and without an introduction before it.
TEST_F(GameUI_LessonDirectors, NoticePanelPlaysItsIntroductionBehindTheOverlayAndMovesTheCamera)
{
    directortest::StartHubLog({uievent::SetActionAVisible, uievent::HideHud, uievent::ShowHud});
    // plays covers two expectations at once: the overlay is shown and the hero is held.
    struct Case
    {
        const char* what;
        bool delayed;
        bool animation;
        int32_t gate;
        bool plays;
    };
    // Both cases that play have an animation, so the intro pointer used further down is set
    // whenever plays is true. The gate wins over a panel that would otherwise start.
    const Case cases[] = {
        {"at once", false, true, 0, true},
        {"0.2 s later", true, true, 0, true},
        {"no animation, no delay: nothing until a pair closes", false, false, 0, false},
        {"through gate 102", true, true, kNoticeSkipGate, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        HubLog().clear();
        // Set in each round, with 0 for no gate, before the host is activated and the panel can
        // read it.
        DirectorScene::SetArrivalGate(c.gate);
        qe::GameObject* host = scene->MakeHost("Notice");
        NoticePanel* panel = host->AddComponent<NoticePanel>();
        panel->delayedStart = Bool::From(c.delayed);
        panel->closingGroup = scene->MakeGroup("Closing", host);
        panel->noticeGroup = scene->MakeGroup("Notice", host);
        qe::GameObject* fade = world->MakeObject("Fade", Vector2(0.0f, 0.0f), host);
        panel->proximityFade = fade->AddComponent<ProximityCanvasFade>();
        panel->proximityFade->pointA = world->MakeObject("FadeA", Vector2(-2.0f, 0.0f), fade)->get_transform();
        panel->proximityFade->pointB = world->MakeObject("FadeB", Vector2(2.0f, 0.0f), fade)->get_transform();
        panel->proximityFade->group = scene->MakeGroup("FadeGroup", fade);
        panel->firstPair = scene->MakePair("First", host);
        panel->secondPair = scene->MakePair("Second", host);
        panel->cameraPoint = world->MakeObject("CameraPoint", Vector2(7.0f, 3.0f))->get_transform();
        // Stays null in the case without an animation, and the panel's field is then left unset.
        HeroSoundEvents* intro = nullptr;
        if (c.animation)
        {
            qe::GameObject* player = world->MakeObject("Intro", Vector2(0.0f, 0.0f), host);
            player->AddComponent<qe::Animator>();
            intro = player->AddComponent<HeroSoundEvents>();
            intro->animator = player->GetComponent<qe::Animator>();
            panel->introAnimation = intro;
        }
        host->SetActive(Bool::From(true));
        // Twelve frames also take in the 0.2 s delay, so both kinds of start can be checked at the
        // same point.
        world->Frames(12);
        ScreenOverlay* overlay = qe::Object::FindFirstObjectOfType<ScreenOverlay>();
        // There may be no overlay at all when nothing plays, so the pointer is tested before it is
        // asked.
        const bool shown = overlay != nullptr && overlay->IsShown().IsTrue();
        EXPECT_EQ(shown, c.plays);
        EXPECT_EQ(HeroHasControl(), !c.plays);
        if (c.plays)
        {
            // Called by hand in place of the animation reaching its end: it takes the overlay away
            // and opens the first pair. The hero stays held, now for the pair.
            intro->End();
            EXPECT_FALSE(overlay->IsShown().IsTrue());
            EXPECT_TRUE(DirectorScene::Shown(panel->firstPair));
            EXPECT_EQ(panel->proximityFade->followed, hero->get_transform());
            EXPECT_FALSE(HeroHasControl());
            EXPECT_EQ(HubLog(), (strings{uievent::HideHud, uievent::ShowHud, "SetActionAVisible:0"}));
        }
        else
            EXPECT_FALSE(DirectorScene::Shown(panel->firstPair));

        // The second pair closed while the notice is still invisible moves
        // the camera all the same.
        CameraBoundsTrigger* bounds = host->AddComponent<CameraBoundsTrigger>();
        // Disabled so that its own updates do not take part; it is here for the camera it refers
        // to.
        bounds->set_enabled(Bool::From(false));
        qe::Camera* camera = world->MakeMainCamera(Vector2(0.0f, 0.0f), 5.0f);
        bounds->mainCamera = camera;
        // The first pair was never opened in the cases that do not play, yet closing it opens the
        // second one there too.
        panel->firstPair->Close();
        EXPECT_TRUE(DirectorScene::Shown(panel->secondPair));
        panel->secondPair->Close();
        world->Frames(120);
        // The camera starts at x = 0 and the point is at x = 7. The tolerance allows for a move
        // that has not quite settled after 120 frames.
        EXPECT_NEAR(camera->get_transform()->get_position().x, 7.0f, 0.05f);
        world->DestroyNow(camera->get_gameObject());
        world->DestroyNow(host);
        // The hold on the hero does not end with the host, and the next round may expect a free
        // hero from the start.
        directors::Release();
        // An overlay left over would be the first one found in the next round. The loop ends
        // because each one is destroyed at once.
        while (ScreenOverlay* left = qe::Object::FindFirstObjectOfType<ScreenOverlay>())
            world->DestroyNow(left->get_gameObject());
    }
}

// The stored step does not matter here: 0 and the final 4 both lead to step 1 with the first pair
// open.
TEST_F(GameUI_LessonDirectors, PerLevelFadeElementTeachesActionAAndAlwaysRestartsAtItsFirstHint)
{
    directortest::StartHubLog({uievent::SetActionAVisible, uievent::SetActionAEnabled, uievent::PointAtActionA});
    for (int32_t stored : {0, 4})
    {
        SCOPED_TRACE(stored);
        // Cleared per round, since the log was started once outside the loop.
        HubLog().clear();
        DirectorScene::SetStep(stored);
        qe::GameObject* host = scene->MakeHost("FadeElement");
        PerLevelFadeElement* element = host->AddComponent<PerLevelFadeElement>();
        element->actionGroup = scene->MakeGroup("Action", host);
        element->pressGroup = scene->MakeGroup("Press", host);
        element->firstPair = scene->MakePair("First", host);
        element->secondPair = scene->MakePair("Second", host);
        host->SetActive(Bool::From(true));
        world->Frames(1);
        EXPECT_EQ(DirectorScene::Step(), 1);
        EXPECT_TRUE(DirectorScene::Shown(element->firstPair));
        EXPECT_FALSE(HeroHasControl());

        // The press comes while the first pair is still open. It gets a full 60 frames, so a late
        // fade would show as well.
        directortest::Post(uievent::ActionAPressed);
        world->Frames(60);
        EXPECT_EQ(AlphaOf(element->pressGroup), 0.0f) << "a press before the lesson does nothing";
        element->firstPair->Close();
        EXPECT_EQ(DirectorScene::Step(), 2);
        EXPECT_TRUE(HeroHasControl());
        // The action is disabled first, and after the pair closes it is enabled again once it has
        // been made visible. As before, SetActionAEnabled is logged as HudActionEnabled.
        EXPECT_EQ(HubLog(), (strings{"HudActionEnabled:0", "SetActionAVisible:1", "HudActionEnabled:1", "PointAtActionA:0"}));
        world->Frames(30);
        directortest::Post(uievent::ActionAPressed);
        // The same press now has its effect: the action group goes out and the press group comes
        // in, which is why a double span is given.
        world->Frames(60);
        EXPECT_EQ(AlphaOf(element->actionGroup), 0.0f);
        EXPECT_EQ(AlphaOf(element->pressGroup), 1.0f);

        // Gathering the tokens opens the second pair and holds the hero again; closing that pair
        // ends the lesson at step 4, the value the second round starts from.
        directortest::Post(uievent::TokensGathered);
        EXPECT_TRUE(DirectorScene::Shown(element->secondPair));
        EXPECT_FALSE(HeroHasControl());
        element->secondPair->Close();
        EXPECT_EQ(DirectorScene::Step(), 4);
        EXPECT_TRUE(HeroHasControl());
        world->DestroyNow(host);
    }
}
