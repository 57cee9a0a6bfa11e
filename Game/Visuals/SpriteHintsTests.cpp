// The sprite effects and hints on real frames of the gameplay harness, in
// both states of the scene-settled test where they differ: the fade
// trigger with and without its animator and through the visuals' table,
// the blinker's pulses and its lasting end, the emission switch, the
// pointer's angles, the drifting layers, the scroller follower on a first
// and a later visit, and the two hint objects with their bubbles, sounds
// and markers.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Game/Audio/GameAudio.h"
#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/EventHub.h"
#include "Game/Core/LevelState.h"
#include "Game/Visuals/MapPanZoom.h"
#include "Game/Visuals/SceneReactions.h"
#include "Game/Visuals/SpriteHints.h"
#include "Game/Visuals/Testing/ReactionDoubles.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedParticleSystem.h"
#include "ScriptingAPI/ManagedSprite.h"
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
// The comma expression runs the three registration calls while the file's static objects are
// initialised, so the classes are known before SetUp starts the player. The value is always true;
// SetUp asserts it only to tie the fixture to this line.
const bool s_HintClassesAdded = (RegisterGameBehaviours(), RegisterGameAudio(), RegisterGameVisuals(), true);

// Each test runs once per branch of the scene-settled test. SetUp does not enter the branch: a
// test calls EnterBranch itself, so it can choose what happens before the scene change and what
// happens during it. The LevelStateManager is a singleton that outlives the test, which is why its
// firstVisit is saved here and put back in TearDown.
class Visuals_SpriteHints : public ::testing::TestWithParam<ReactionDoubles::Branch>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_HintClassesAdded);
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        doubles = std::make_unique<ReactionDoubles>(*world);
        visualstest::KnowAnimatorStates({kOnState, kOffState});
        savedFirstVisit = LevelStateManager::Instance()->firstVisit;
    }
    void TearDown() override
    {
        // This runs in both branches, and also after a test that has already finished the scene
        // change itself, so FinishSceneChange has to report true when nothing is left to finish.
        EXPECT_TRUE(doubles->FinishSceneChange());
        LevelStateManager::Instance()->firstVisit = savedFirstVisit;
        // The doubles were built on *world, so they go before it.
        doubles.reset();
        world.reset();
    }
    bool Settled() const { return GetParam() == ReactionDoubles::kSettled; }
    void EnterBranch() { doubles->Enter(GetParam()); }

    SpriteRenderer* MakeSprite(const char* name, QuarnEngine::GameObject* parent = nullptr)
    {
        return world->MakeObject(name, Vector2(0.0f, 0.0f), parent)->AddComponent<SpriteRenderer>();
    }
    ManagedObject* MakeSender(const char* name, Vector2 at = Vector2(0.0f, 0.0f))
    {
        return world->MakeObject(name, at)->get_transform();
    }
    // Runs single frames until the check holds and returns how many it took: 0 if it held from the
    // start, the limit if it never did, which then fails the caller's upper bound. The check runs
    // once before each frame, so it may consume what it reads, as the TakeSounds checks do.
    template<class F>
    int FramesUntil(F check, int limit)
    {
        int frames = 0;
        while (!check() && frames < limit)
        {
            world->Frames(1);
            ++frames;
        }
        return frames;
    }
    static float Alpha(SpriteRenderer* sprite) { return sprite->get_color().a; }

    std::unique_ptr<GameplayWorld> world;
    std::unique_ptr<ReactionDoubles> doubles;
    Bool savedFirstVisit{};
};

// The parameter becomes a readable suffix, so a failure names its branch, as in
// TheEmissionSwitchAndThePointerOnItsCircle/SceneChange.
INSTANTIATE_TEST_SUITE_P(Branches, Visuals_SpriteHints,
                         ::testing::Values(ReactionDoubles::kSettled, ReactionDoubles::kSceneChange),
                         [](const ::testing::TestParamInfo<ReactionDoubles::Branch>& info) {
                             return std::string(info.param == ReactionDoubles::kSettled ? "Settled" : "SceneChange");
                         });
}  // namespace

TEST_P(Visuals_SpriteHints, TheFadeTriggerPlaysItsAnimatorOrFadesItsSpritesAndSetInstantShowsTheEnd)
{
    QuarnEngine::GameObject* animated = world->MakeObject("Animated", Vector2(0.0f, 0.0f));
    animated->AddComponent<QuarnEngine::Animator>();
    SpriteFadeTrigger* withAnimator = animated->AddComponent<SpriteFadeTrigger>();
    ManagedObject* flag = MakeSender("Flag");
    // The double answers the flag query by sender: ActorFlagChanged gets only the object and has
    // to look the value up through the world's table.
    reactiontest::Doubles().flags[flag] = true;
    EnterBranch();
    withAnimator->ActorFlagChanged(flag);
    withAnimator->Show(Bool::From(false));
    withAnimator->SetInstant(Bool::From(true));
    // Each entry ends with the start time. Show passes none (-inf), while SetInstant passes
    // kFadeTriggerInstantTime, 10 s, to land past the state's transition. The object has no
    // sprites assigned, so only the animator path can produce these.
    EXPECT_EQ(ReactionDoubles::TakePlayed(), Strings({"Animated On -1 -inf", "Animated Off -1 -inf", "Animated fixed On -1 10"}));

    // This object has no animator, so the same three methods must now work on the sprites.
    SpriteFadeTrigger* plain = world->MakeObject("Plain", Vector2(0.0f, 0.0f))->AddComponent<SpriteFadeTrigger>();
    plain->spriteA = MakeSprite("A");
    plain->spriteB = MakeSprite("B");
    plain->spriteC = MakeSprite("C");
    // No frame runs before the checks, so the alphas must change within the call. It also gives
    // the fade below a known start: A and B at 0, C at 1.
    plain->SetInstant(Bool::From(false));
    EXPECT_EQ(Alpha(plain->spriteA), 0.0f);
    EXPECT_EQ(Alpha(plain->spriteC), 1.0f);
    plain->ActorFlagChanged(flag);
    // A frame of the harness lasts about 0.02 s, so 0.5 s is 25 frames, with one frame of slack on
    // either side. The frame counts in the other tests follow from the same step.
    const int frames = FramesUntil([&] { return Alpha(plain->spriteA) == 1.0f; }, 100);
    EXPECT_GE(frames, 24) << "0.5 s";
    EXPECT_LE(frames, 26);
    EXPECT_EQ(Alpha(plain->spriteB), 1.0f);
    EXPECT_EQ(Alpha(plain->spriteC), 0.0f);

    // The afterimage trail's two entries.
    const GameVisualServices* visuals = GetGameVisualServices();
    ASSERT_NE(visuals, nullptr);
    ASSERT_NE(visuals->fadeTriggerShowNow, nullptr);
    ASSERT_NE(visuals->fadeTriggerFade, nullptr);
    visuals->fadeTriggerShowNow(plain, false);
    EXPECT_EQ(Alpha(plain->spriteB), 0.0f);
    EXPECT_EQ(Alpha(plain->spriteC), 1.0f);
    // 30 frames are 0.6 s, just longer than the 0.5 s fade that starts from the off state set
    // above.
    visuals->fadeTriggerFade(plain, true);
    world->Frames(30);
    EXPECT_EQ(Alpha(plain->spriteB), 1.0f);
    visuals->fadeTriggerShowNow(flag, false);  // no trigger: nothing
    EXPECT_EQ(Alpha(plain->spriteB), 1.0f);
}

TEST_P(Visuals_SpriteHints, TheBlinkerPulsesEveryThreePointTwoSecondsUntilItsFlagIsSetAndThenStaysOpaque)
{
    QuarnEngine::GameObject* object = world->MakeObject("Blinker", Vector2(0.0f, 0.0f));
    SpriteBlinker* blinker = object->AddComponent<SpriteBlinker>();
    // Nothing has assigned baseAlpha yet, so 0.2 comes from the constructor.
    EXPECT_FLOAT_EQ(blinker->baseAlpha, 0.2f);
    blinker->spriteRenderer = object->AddComponent<SpriteRenderer>();
    EnterBranch();
    // Start runs on this frame and applies the base alpha; the first pulse is counted from here,
    // at about 3.2 / 0.02 = 160 frames.
    world->Frames(1);
    EXPECT_EQ(blinker->spriteRenderer->get_color(), Color(1.0f, 1.0f, 1.0f, 0.2f));
    // The sound marks the start of a pulse. TakeSounds empties the list, so the wait for the
    // second pulse below cannot be ended by the first one's sound.
    const int first = FramesUntil([&] { return !doubles->TakeSounds().empty(); }, 400);
    EXPECT_GE(first, 158);
    EXPECT_LE(first, 161);
    // Up to 1 over 0.4 s, then down, up and down: 1.6 s in all.
    float peak = 0.0f;
    // 20 frames cover the first 0.4 s phase. The highest alpha is kept because the last frame may
    // already belong to the phase going down.
    for (int i = 0; i < 20; ++i)
    {
        world->Frames(1);
        peak = std::max(peak, Alpha(blinker->spriteRenderer));
    }
    EXPECT_GT(peak, 0.9f);
    // With the 20 frames above this makes 82, or 1.64 s, just past the four phases of 0.4 s.
    world->Frames(62);
    EXPECT_NEAR(Alpha(blinker->spriteRenderer), 0.2f, 0.05f) << "the pulse is over";
    const int second = FramesUntil([&] { return !doubles->TakeSounds().empty(); }, 400);
    // The 82 frames already run since the first sound count towards the period, so second alone
    // would be near 78.
    EXPECT_GE(second + 82, 158) << "every 3.2 s";
    EXPECT_LE(second + 82, 162);

    ManagedObject* flag = MakeSender("Flag");
    reactiontest::Doubles().flags[flag] = true;
    // Five frames into the second pulse its routine is still changing the alpha, so the flag has
    // to stop a pulse in progress as well as the ones to come.
    world->Frames(5);
    blinker->ActorFlagChanged(flag);
    EXPECT_EQ(Alpha(blinker->spriteRenderer), 1.0f);
    // Clearing the flag must not bring the pulses back. The 400 frames below are 8 s, room for two
    // more pulses if they did.
    reactiontest::Doubles().flags[flag] = false;
    blinker->ActorFlagChanged(flag);
    world->Frames(400);
    EXPECT_TRUE(doubles->TakeSounds().empty()) << "never again";
    EXPECT_EQ(Alpha(blinker->spriteRenderer), 1.0f);
}

TEST_P(Visuals_SpriteHints, TheEmissionSwitchAndThePointerOnItsCircle)
{
    EnterBranch();
    ParticleSortingOrder* order = world->MakeObject("Order", Vector2(0.0f, 0.0f))->AddComponent<ParticleSortingOrder>();
    order->systemA = world->MakeObject("SparksA", Vector2(0.0f, 0.0f))->AddComponent<QuarnEngine::ParticleSystem>();
    order->systemB = world->MakeObject("SparksB", Vector2(0.0f, 0.0f))->AddComponent<QuarnEngine::ParticleSystem>();
    order->StartEmission();
    EXPECT_EQ(order->systemA->get_emission().get_rate().get_constantMax(), 6.0f);
    EXPECT_EQ(order->systemB->get_emission().get_rate().get_constantMax(), 6.0f);
    order->StopEmission();
    EXPECT_EQ(order->systemA->get_emission().get_rate().get_constantMax(), 0.0f);
    EXPECT_EQ(order->systemB->get_emission().get_rate().get_constantMax(), 0.0f);

    // Where the hero stands, where the pointer must then be, and the z angle it must have. The
    // hero is 10, 20 or 15 units from the centre, but the pointer must stay 2 units away: only the
    // direction counts.
    struct Case
    {
        Vector2 hero;
        Vector3 pointer;
        float angle;
    };
    QuarnEngine::GameObject* hero = world->MakeObject("Hero", Vector2(0.0f, 0.0f));
    // The hero is in the doubles before the scaler exists, so it can be found as soon as the
    // scaler's Start runs.
    reactiontest::Doubles().hero = hero->get_transform();
    QuarnEngine::GameObject* object = world->MakeObject("Scaler", Vector2(0.0f, 0.0f));
    HeroDistanceScaler* scaler = object->AddComponent<HeroDistanceScaler>();
    scaler->centre = world->MakeObject("Centre", Vector2(10.0f, 10.0f))->get_transform();
    // The test never assigns the radius. The 2 expected below is the distance from this starting
    // place, (10, 8), to the centre at (10, 10).
    scaler->pointer = world->MakeObject("Pointer", Vector2(10.0f, 8.0f))->get_transform();
    for (const Case& c : {Case{Vector2(10.0f, 0.0f), Vector3(10.0f, 8.0f, 0.0f), 0.0f},
                          Case{Vector2(10.0f, 30.0f), Vector3(10.0f, 12.0f, 0.0f), 180.0f},
                          Case{Vector2(-5.0f, 10.0f), Vector3(8.0f, 10.0f, 0.0f), 270.0f},
                          Case{Vector2(25.0f, 10.0f), Vector3(12.0f, 10.0f, 0.0f), 90.0f}})
    {
        hero->get_transform()->set_position(Vector3(c.hero.x, c.hero.y, 0.0f));
        // The first of these frames runs Start as well as Update; the later cases need only Update
        // to follow the moved hero.
        world->Frames(1);
        EXPECT_FLOAT_EQ(scaler->radius, 2.0f);
        const Vector3 at = scaler->pointer->get_position();
        EXPECT_NEAR(at.x, c.pointer.x, 1e-4f) << c.angle;
        EXPECT_NEAR(at.y, c.pointer.y, 1e-4f) << c.angle;
        EXPECT_NEAR(scaler->pointer->GetEulerAngles().z, c.angle, 1e-3f);
    }
}

TEST_P(Visuals_SpriteHints, DriftingLayersRepeatTheirLegsAndTheScrollerFollowerTweensOnlyOnAFirstVisit)
{
    EnterBranch();
    QuarnEngine::GameObject* holder = world->MakeObject("Clouds", Vector2(0.0f, 0.0f));
    // While the holder is inactive Start cannot run, so the objects and speeds are all in place
    // when the first legs begin.
    holder->SetActive(Bool::From(false));
    TweenedPopObject* pop = holder->AddComponent<TweenedPopObject>();
    EXPECT_FLOAT_EQ(pop->speedA, 0.1f);
    EXPECT_FLOAT_EQ(pop->speedB, 0.2f);
    pop->objectA = world->MakeObject("CloudA", Vector2(3.0f, 0.0f), holder);
    pop->objectB = world->MakeObject("CloudB", Vector2(3.0f, 0.0f), holder);
    // A leg's time is the drift distance over the speed: 20.48 / 20.48 = 1 s for A and 20.48 /
    // 10.24 = 2 s for B.
    pop->speedA = 20.48f;  // a leg of 1 s
    pop->speedB = 10.24f;  // 2 s
    holder->SetActive(Bool::From(true));
    // Half a second in, both layers are still on their first leg. They were placed at local x 3,
    // but a leg runs from 0, so both must be below 0 by now.
    world->Frames(25);
    const float a = pop->objectA->get_transform()->get_localPosition().x;
    const float b = pop->objectB->get_transform()->get_localPosition().x;
    EXPECT_LT(a, -1.0f);
    EXPECT_GT(a, -20.48f);
    EXPECT_LT(b, 0.0f);
    EXPECT_GT(b, a) << "B drifts at half the speed";
    // 55 frames are 1.1 s, so A is 0.1 s into its second leg. A layer that had stopped at the end
    // of the first would still be at -20.48.
    world->Frames(30);
    EXPECT_GT(pop->objectA->get_transform()->get_localPosition().x, -20.48f * 0.5f) << "A's next leg began from 0";
    pop->SetRunning(Bool::From(false));
    EXPECT_FALSE(pop->objectA->get_activeSelf().IsTrue());
    EXPECT_FALSE(pop->objectB->get_activeSelf().IsTrue());

    // Both visits are tried in one test; each pass builds its own follower and objects.
    for (bool firstVisit : {true, false})
    {
        LevelStateManager::Instance()->firstVisit = Bool::From(firstVisit);
        QuarnEngine::GameObject* object = world->MakeObject("Follower", Vector2(0.0f, 0.0f));
        // OnEnable starts the move, so the object stays inactive until moved, destination and time
        // are set.
        object->SetActive(Bool::From(false));
        TweenMoverOnEvent* mover = object->AddComponent<TweenMoverOnEvent>();
        mover->moved = world->MakeObject("Moved", Vector2(0.0f, 0.0f))->get_transform();
        mover->destination = world->MakeObject("Destination", Vector2(4.0f, 2.0f))->get_transform();
        mover->time = 1.0f;
        object->SetActive(Bool::From(true));
        // On a first visit the object has not moved right after enabling, and 60 frames (1.2 s)
        // cover the 1 s tween. On a later visit no frame runs, so the jump must happen inside
        // OnEnable.
        if (firstVisit)
        {
            EXPECT_EQ(mover->moved->get_position(), Vector3(0.0f, 0.0f, 0.0f));
            world->Frames(60);
        }
        EXPECT_EQ(mover->moved->get_position(), Vector3(4.0f, 2.0f, 0.0f)) << firstVisit;

        ManagedObject* scroller = MakeSender("Scroller");
        // A step of 5 and a duration of 0.5 s. Each event therefore moves the object by 0.2 x 5 =
        // 1: y goes from 2 to 3 with the stepped event, then to 4 with the started one.
        reactiontest::Doubles().scrollers[scroller] = {5.0f, 0.5f};
        EventHub::Instance()->SendWithData(mr::StringFromUtf8(kScrollSteppedEvent), scroller);
        EXPECT_NEAR(mover->moved->get_position().y, 3.0f, 1e-5f) << "0.2 x the step at once";
        // y is still 3 straight after this event, which tells the tween from the jump above; 30
        // frames (0.6 s) then outlast its 0.5 s.
        EventHub::Instance()->SendWithData(mr::StringFromUtf8(kScrollStartedEvent), scroller);
        EXPECT_NEAR(mover->moved->get_position().y, 3.0f, 1e-5f);
        world->Frames(30);
        EXPECT_NEAR(mover->moved->get_position().y, 4.0f, 1e-4f) << "the same by a tween over the scroller's duration";
        // The follower goes at the end of its pass, so it is not left behind to take the next
        // pass's scroller events.
        world->DestroyNow(object);
    }
}

TEST_P(Visuals_SpriteHints, TheHintObjectShowsItsSpriteWithASoundOnlyWhileSettledAndItsBubbleOnlyWhileHidden)
{
    QuarnEngine::GameObject* object = world->MakeObject("Hint", Vector2(0.0f, 0.0f));
    // The box is there before the hint's Start runs. The test never sets zoneCollider: the hint
    // has to find it on its own object.
    world->AddBox(object, Vector2(1.0f, 1.0f));
    HintObject* hint = object->AddComponent<HintObject>();
    EXPECT_TRUE(hint->hideOnStart.IsTrue());
    hint->other = world->MakeObject("Other", Vector2(0.0f, 0.0f));
    hint->spriteRenderer = MakeSprite("Sprite", object);
    // Start runs before the branch is entered, so hiding on start is the same in both.
    world->Frames(1);
    EXPECT_FALSE(hint->spriteRenderer->get_gameObject()->get_activeSelf().IsTrue()) << "hidden on start";
    EXPECT_FALSE(hint->zoneCollider->get_enabled().IsTrue());

    ManagedObject* zone = MakeSender("Zone", Vector2(1.5f, -2.0f));
    reactiontest::Doubles().zones[zone] = true;
    EnterBranch();
    hint->OnTimedEnablerToggled(zone);
    reactiontest::Doubles().zones[zone] = false;
    hint->OnTimedEnablerToggled(zone);
    // The bubble gets the text key and the zone's own position, here 1.5 and -2, not the hint's. A
    // scene change makes no difference to it.
    EXPECT_EQ(ReactionDoubles::TakeCalls(), Strings({"bubble show " + std::string(kHintObjectTextKey) + " key 1.5 -2", "bubble hide"}));

    ManagedObject* flag = MakeSender("Flag");
    reactiontest::Doubles().flags[flag] = true;
    hint->ActorFlagChanged(flag);
    EXPECT_FALSE(hint->other->get_activeSelf().IsTrue());
    EXPECT_TRUE(hint->zoneCollider->get_enabled().IsTrue());
    EXPECT_TRUE(hint->spriteRenderer->get_gameObject()->get_activeSelf().IsTrue());
    EXPECT_EQ(doubles->TakeSounds(), Settled() ? Strings({kHintObjectSound}) : Strings());
    // 0.6 s, past the 0.5 s of kHintFadeSeconds; the sprite's object is active at once, and its
    // alpha follows.
    world->Frames(30);
    EXPECT_EQ(Alpha(hint->spriteRenderer), 1.0f);
    // The zone is entered again with the same sender as before, so the visible sprite is the only
    // reason for no bubble.
    reactiontest::Doubles().zones[zone] = true;
    hint->OnTimedEnablerToggled(zone);
    EXPECT_TRUE(ReactionDoubles::TakeCalls().empty()) << "no bubble while the sprite shows";

    reactiontest::Doubles().flags[flag] = false;
    hint->ActorFlagChanged(flag);
    EXPECT_TRUE(hint->other->get_activeSelf().IsTrue());
    EXPECT_FALSE(hint->zoneCollider->get_enabled().IsTrue());
    world->Frames(30);
    EXPECT_EQ(Alpha(hint->spriteRenderer), 0.0f);
    // Hiding makes no sound in either branch.
    EXPECT_TRUE(doubles->TakeSounds().empty());
}

TEST_P(Visuals_SpriteHints, TheRequirementHintMarksWhatIsMissingAfterItsDelayOnlyWhileSettled)
{
    QuarnEngine::GameObject* object = world->MakeObject("Needs", Vector2(0.0f, 0.0f));
    RequirementHint* hint = object->AddComponent<RequirementHint>();
    hint->markers = reactiontest::NewArray<SpriteRenderer*>(3);
    for (int32_t i = 0; i < 3; ++i)
    {
        SpriteRenderer* marker = MakeSprite(("Marker" + std::to_string(i)).c_str());
        // The markers start inactive, so an active one later must have been switched on by the
        // hint.
        marker->get_gameObject()->SetActive(Bool::From(false));
        hint->markers->Set(i, marker);
    }
    hint->metObject = world->MakeObject("Met", Vector2(0.0f, 0.0f));
    hint->unmetObject = world->MakeObject("Unmet", Vector2(0.0f, 0.0f));
    hint->delay = 1.0f;
    ManagedObject* list = MakeSender("List");
    // Only the middle of three requirements is met, so a mix-up between markers shows in the
    // results.
    reactiontest::Doubles().lists[list] = {false, true, false};
    EnterBranch();
    hint->RequirementsChanged(list);
    // The 1 s delay is about 50 frames while settled. Marker 1 becoming active is taken as the
    // sign that the update has run, so the checks below see its result.
    const int frames = FramesUntil([&] { return hint->markers->Get(1)->get_gameObject()->get_activeSelf().IsTrue(); }, 200);
    if (Settled())
    {
        EXPECT_GE(frames, 49);
        EXPECT_LE(frames, 52);
    }
    else
    {
        EXPECT_LE(frames, 1) << "at once during a scene change";
    }
    // perItem is not set yet, and the alphas do not follow the entries one to one: entry 1 is the
    // met one, yet marker 0 is opaque and 1 and 2 are dimmed to kMarkerDimAlpha.
    EXPECT_EQ(Alpha(hint->markers->Get(0)), 1.0f);
    EXPECT_FLOAT_EQ(Alpha(hint->markers->Get(1)), 0.1f);
    EXPECT_FLOAT_EQ(Alpha(hint->markers->Get(2)), 0.1f);
    EXPECT_FALSE(hint->markers->Get(0)->get_gameObject()->get_activeSelf().IsTrue());
    EXPECT_FALSE(hint->markers->Get(2)->get_gameObject()->get_activeSelf().IsTrue());
    EXPECT_FALSE(hint->metObject->get_activeSelf().IsTrue());
    EXPECT_TRUE(hint->unmetObject->get_activeSelf().IsTrue());

    // Per item: each marker's object by its own entry; all met shows the met object.
    ASSERT_TRUE(doubles->FinishSceneChange());
    // The scene change is over, so from here both branches take the delayed path; with a delay of
    // 0 two frames are enough.
    hint->perItem = Bool::From(true);
    hint->delay = 0.0f;
    reactiontest::Doubles().lists[list] = {true, true, true};
    hint->RequirementsChanged(list);
    world->Frames(2);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(hint->markers->Get(i)->get_gameObject()->get_activeSelf().IsTrue()) << i;
    EXPECT_TRUE(hint->metObject->get_activeSelf().IsTrue());
    EXPECT_FALSE(hint->unmetObject->get_activeSelf().IsTrue());

    ManagedObject* zone = MakeSender("Zone", Vector2(-1.0f, 3.0f));
    reactiontest::Doubles().zones[zone] = true;
    hint->OnTimedEnablerToggled(zone);
    // The list is not known as a zone, so this call must add nothing: the expected list holds just
    // the one bubble.
    hint->OnTimedEnablerToggled(list);  // no zone
    EXPECT_EQ(ReactionDoubles::TakeCalls(), Strings({"bubble show " + std::string(kRequirementHintTextKey) + " key -1 3"}));
}
