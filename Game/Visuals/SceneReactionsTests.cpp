// The scene reactions on real frames of the gameplay harness, each in both
// states of the scene-settled test (a scene change started through
// GameFlow::LoadScene, or none): the animated event object's run from its
// flag to the gate-unlock event, the level state's time by the level the
// hero came from, the delayed trigger's fade lengths, the start poses, the
// bool parameters of touchables, the sorting layer by the level's record
// with its attached pieces, the effect activator, the move-target marker
// and the level tag.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/Audio/GameAudio.h"
#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/EventHub.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/SaveData.h"
#include "Game/Visuals/FadeUtil.h"
#include "Game/Visuals/MapPanZoom.h"
#include "Game/Visuals/SceneReactions.h"
#include "Game/Visuals/Testing/ReactionDoubles.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/ManagedRuntime/Testing/RaisedExceptionTestSupport.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedParticleSystem.h"
#include "ScriptingAPI/ManagedRenderer.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTransform.h"

using gameplaytest::GameplayWorld;
using QuarnEngine::SpriteRenderer;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;
using reactiontest::ReactionDoubles;
using Strings = std::vector<std::string>;

namespace
{
// The comma expression runs the three registrations during static initialization, before SetUp
// starts the player, and then yields true for SetUp to assert.
const bool s_ReactionClassesAdded = (RegisterGameBehaviours(), RegisterGameAudio(), RegisterGameVisuals(), true);
// The tests own this level id: its record is removed before and after each test, so a record
// exists only where a test adds one.
const int32_t kTestLevel = 9911;

// Runs each test once settled and once during a scene change. A test builds its objects, calls
// EnterBranch, triggers the reaction and then compares the recorded plays, sounds, calls and hub
// events with the expected text. The Take functions hand over what was recorded and leave the list
// empty for the next step.
class Visuals_SceneReactions : public ::testing::TestWithParam<ReactionDoubles::Branch>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_ReactionClassesAdded);
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        doubles = std::make_unique<ReactionDoubles>(*world);
        visualstest::KnowAnimatorStates({kReactionStartState, kReactionFinaleState, kLevelStateName, kOnState, kOffState,
                                         kDoneState, kEffectState, kMarkerState});
        // Only this type is recorded, so the other events the tests post themselves never show up
        // in HubEvents.
        world->RecordHubEvents({"GatesOpened"});
        LevelStateManager* state = LevelStateManager::Instance();
        // The level state is a shared instance that outlives the test, so both values are read
        // before the next lines change them and are put back in TearDown.
        savedPrevious = state->previousLevel;
        savedLevel = state->GetCurrentLevelId();
        state->SetCurrentLevelOnly(kTestLevel);
        state->levelRecords->Remove(kTestLevel);
    }
    void TearDown() override
    {
        // TearDown also runs when an assertion stops SetUp early, and then the doubles may not
        // have been made.
        if (doubles != nullptr)
            EXPECT_TRUE(doubles->FinishSceneChange());
        LevelStateManager* state = LevelStateManager::Instance();
        state->levelRecords->Remove(kTestLevel);
        state->previousLevel = savedPrevious;
        state->SetCurrentLevelOnly(savedLevel);
        // The doubles were built on the world, so they go first.
        doubles.reset();
        world.reset();
    }

    bool Settled() const { return GetParam() == ReactionDoubles::kSettled; }
    // Called after the setup and before the trigger under test, because the components read the
    // settled state when they react.
    void EnterBranch() { doubles->Enter(GetParam()); }

    // The object's name matters: it is the first word of the recorded play. The optional out
    // parameter is for tests that put the component under test on the same object.
    QuarnEngine::Animator* MakeAnimator(const char* name, QuarnEngine::GameObject** object = nullptr)
    {
        QuarnEngine::GameObject* made = world->MakeObject(name, Vector2(0.0f, 0.0f));
        if (object != nullptr)
            *object = made;
        return made->AddComponent<QuarnEngine::Animator>();
    }
    SpriteRenderer* MakeSprite(const char* name)
    {
        return world->MakeObject(name, Vector2(0.0f, 0.0f))->AddComponent<SpriteRenderer>();
    }
    // A stand-in for an actor flag or a requirement list: any object the
    // doubles answer for.
    ManagedObject* MakeSender(const char* name) { return world->MakeObject(name, Vector2(0.0f, 0.0f))->get_transform(); }

    static float Alpha(SpriteRenderer* sprite) { return sprite->get_color().a; }
    // Frames until the check holds (at most the limit), counted.
    template<class F>
    int FramesUntil(F check, int limit)
    {
        // The check runs before the first frame, so a condition that already holds returns 0 and
        // breaks the caller's lower bound. One that never holds returns the limit, which breaks
        // the upper bound.
        int frames = 0;
        while (!check() && frames < limit)
        {
            world->Frames(1);
            ++frames;
        }
        return frames;
    }
    // Builds the text of one recorded play: object, state, layer and normalized time, for example
    // "Door On -1 0". The time is text because plays given no start time are recorded as "-inf".
    static std::string Play(const char* object, const char* state, int layer, const char* time)
    {
        return std::string(object) + " " + state + " " + std::to_string(layer) + " " + time;
    }

    // Declared before the doubles, so that member destruction, which runs in reverse, would also
    // drop the doubles first.
    std::unique_ptr<GameplayWorld> world;
    std::unique_ptr<ReactionDoubles> doubles;
    int32_t savedPrevious = 0;
    int32_t savedLevel = 0;
};

INSTANTIATE_TEST_SUITE_P(Branches, Visuals_SceneReactions,
                         ::testing::Values(ReactionDoubles::kSettled, ReactionDoubles::kSceneChange),
                         [](const ::testing::TestParamInfo<ReactionDoubles::Branch>& info) {
                             // Becomes the suffix of the test name, so a failure shows which
                             // branch it came from.
                             return std::string(info.param == ReactionDoubles::kSettled ? "Settled" : "SceneChange");
                         });
}  // namespace

// The delays and plays expected here are the same in both branches: this reaction does not shorten
// its run during a scene change.
TEST_P(Visuals_SceneReactions, TheAnimatedEventObjectRunsFromItsSetFlagToTheGateUnlockAndDeactivatesItsObjects)
{
    SpriteRenderer* hidden = MakeSprite("Hidden");
    QuarnEngine::Animator* a = MakeAnimator("A");
    QuarnEngine::Animator* b = MakeAnimator("B");
    QuarnEngine::GameObject* object = world->MakeObject("Event", Vector2(0.0f, 0.0f));
    // Kept inactive while the fields are filled, because enabling already uses the sprite array.
    // Activating it below is what hides the sprite.
    object->SetActive(Bool::From(false));
    AnimatedEventObject* reaction = object->AddComponent<AnimatedEventObject>();
    reaction->animatorA = a;
    reaction->animatorB = b;
    reaction->hiddenSprites = reactiontest::NewArray<SpriteRenderer*>(1);
    reaction->hiddenSprites->Set(0, hidden);
    reaction->levelObjectIds = reactiontest::NewArray<int32_t>(2);
    // The ids are deliberately not in numeric order: the expected calls, Seven before Three, show
    // that the array's order is followed.
    reaction->levelObjectIds->Set(0, 7);
    reaction->levelObjectIds->Set(1, 3);
    reactiontest::Doubles().levelObjects[7] = MakeSender("Seven");
    reactiontest::Doubles().levelObjects[3] = MakeSender("Three");
    object->SetActive(Bool::From(true));
    EXPECT_EQ(hidden->get_color(), QuarnEngine::Color(1.0f, 1.0f, 1.0f, 0.0f)) << "hidden when enabled";

    EnterBranch();
    EventHub::Instance()->Send(mr::StringFromUtf8(kAnimatedEventActivate));
    EXPECT_EQ(ReactionDoubles::TakeCalls(), Strings({"deactivate Seven", "deactivate Three"}));

    ManagedObject* flag = MakeSender("Flag");
    // Known to the doubles but clear, unlike the sprite passed two lines below, which has no entry
    // and so reads as no flag. Neither may start the run.
    reactiontest::Doubles().flags[flag] = false;
    reaction->ActorFlagChanged(flag);
    reaction->ActorFlagChanged(hidden);  // no flag
    EXPECT_TRUE(ReactionDoubles::TakePlayed().empty()) << "a clear flag does nothing";

    reactiontest::Doubles().flags[flag] = true;
    reaction->ActorFlagChanged(flag);
    EXPECT_EQ(ReactionDoubles::TakePlayed(), Strings({Play("B", kReactionStartState, -1, "-inf")}));
    EXPECT_EQ(doubles->TakeSounds(), Strings({kReactionStartSound}));
    // Works because the B play was taken just above; a play left in the list would end the wait at
    // 0 frames. A frame is 0.02 s, so 5 s is 250 frames, with up to 2 more allowed for starting
    // and resuming.
    const int finale = FramesUntil([] { return !visualstest::Played().empty(); }, 400);
    EXPECT_GE(finale, 250) << "the finale waits 5 s";
    EXPECT_LE(finale, 252);
    EXPECT_EQ(ReactionDoubles::TakePlayed(), Strings({Play("A", kReactionFinaleState, -1, "-inf")}));
    EXPECT_EQ(doubles->TakeSounds(), Strings({kReactionFinaleSound}));
    // The finale must not open the gates by itself; the event belongs to the next step.
    EXPECT_TRUE(gameplaytest::HubEvents().empty());
    // Counted from the frame of the finale, not from the flag: 1 s is 50 frames.
    const int unlock = FramesUntil([] { return !gameplaytest::HubEvents().empty(); }, 100);
    EXPECT_GE(unlock, 50) << "1 s after the finale";
    EXPECT_LE(unlock, 52);
    EXPECT_EQ(gameplaytest::HubEvents(), Strings({"GatesOpened"}));

    // Without animator A the finale is silent, and the gates still open.
    gameplaytest::HubEvents().clear();
    reaction->animatorA = nullptr;
    // Called directly, which skips the 5 s wait. The 52 frames that follow cover the 50 of the
    // unlock delay.
    reaction->PlayFinale();
    world->Frames(52);
    EXPECT_TRUE(ReactionDoubles::TakePlayed().empty());
    EXPECT_TRUE(doubles->TakeSounds().empty());
    EXPECT_EQ(gameplaytest::HubEvents(), Strings({"GatesOpened"}));
}

TEST_P(Visuals_SceneReactions, TheLevelStatesTimeFollowsTheLevelTheHeroCameFromAndAMetListAppliesIt)
{
    struct Case
    {
        int32_t from;
        const char* time;
    };
    // 707 lies right beside 708 and must still give time 0, which shows that the level is compared
    // for equality and not as a range.
    for (const Case& c : {Case{708, "1"}, Case{707, "0"}, Case{0, "0"}})
    {
        // Set before the object is activated, since the state is applied at start from this value.
        LevelStateManager::Instance()->previousLevel = c.from;
        QuarnEngine::GameObject* object = nullptr;
        MakeAnimator("Lever", &object);
        // Inactive until playOnStart is set and the branch is entered, so the component starts
        // inside the scene change in that branch.
        object->SetActive(Bool::From(false));
        AnimatorStateByLevel* state = object->AddComponent<AnimatorStateByLevel>();
        state->playOnStart = Bool::From(true);
        EnterBranch();
        object->SetActive(Bool::From(true));
        world->Frames(1);
        EXPECT_EQ(ReactionDoubles::TakePlayed(), Strings({Play("Lever", kLevelStateName, -1, c.time)})) << c.from;

        ManagedObject* list = MakeSender("List");
        // With one value false the call must play nothing. The null list after it must be ignored
        // as well, and one check covers both calls.
        reactiontest::Doubles().lists[list] = {true, false};
        state->RequirementsChanged(list);
        state->RequirementsChanged(nullptr);
        EXPECT_TRUE(ReactionDoubles::TakePlayed().empty()) << "not all met";
        reactiontest::Doubles().lists[list] = {true, true};
        state->RequirementsChanged(list);
        // The time again comes from the previous level: meeting the list after a return from 708
        // still shows the end pose.
        EXPECT_EQ(ReactionDoubles::TakePlayed(), Strings({Play("Lever", kLevelStateName, -1, c.time)}));
        // The next round enters the branch again, so this round's scene change has to be over
        // first.
        ASSERT_TRUE(doubles->FinishSceneChange());
    }
    // Not played on start without the flag; its sound and gates by name.
    QuarnEngine::GameObject* object = nullptr;
    MakeAnimator("Quiet", &object);
    AnimatorStateByLevel* state = object->AddComponent<AnimatorStateByLevel>();
    // Gives the component the frame in which it starts, so that the empty list means it chose not
    // to play.
    world->Frames(1);
    EXPECT_TRUE(ReactionDoubles::TakePlayed().empty());
    state->PlaySound();
    EXPECT_EQ(doubles->TakeSounds(), Strings({kLevelStateSound}));
    state->UnlockGates();
    EXPECT_EQ(gameplaytest::HubEvents(), Strings({"GatesOpened"}));
}

TEST_P(Visuals_SceneReactions, TheDelayedTriggerFadesLongWhileSettledAndBrieflyDuringASceneChange)
{
    SpriteRenderer* sprite = MakeSprite("Glow");
    // Starts from alpha 0. A visible sprite would meet the check for 1 at once and count 0 frames.
    FadeUtil::SetSpriteShown(sprite, Bool::From(false));
    DelayedAnimatorTrigger* trigger = world->MakeObject("Trigger", Vector2(0.0f, 0.0f))->AddComponent<DelayedAnimatorTrigger>();
    trigger->spriteRenderer = sprite;
    ManagedObject* flag = MakeSender("Flag");
    reactiontest::Doubles().flags[flag] = true;
    // 0.5 s is 25 frames, 0.1 s 5 frames.
    const int frames = Settled() ? 25 : 5;
    EnterBranch();
    // The fade length is chosen when the flag arrives, so the branch is already entered here. The
    // scene change has to last through the fade out too, and it ends only in TearDown.
    trigger->ActorFlagChanged(flag);
    // Compares exactly, so the fade must finish on precisely 1 and not just near it. One frame of
    // slack either way covers the step on which it starts or ends.
    const int in = FramesUntil([&] { return Alpha(sprite) == 1.0f; }, 100);
    EXPECT_GE(in, frames - 1);
    EXPECT_LE(in, frames + 1);

    reactiontest::Doubles().flags[flag] = false;
    // The fade in has finished, so this one covers the full range from 1 to 0 and takes the same
    // number of frames.
    trigger->ActorFlagChanged(flag);
    const int out = FramesUntil([&] { return Alpha(sprite) == 0.0f; }, 100);
    EXPECT_GE(out, frames - 1) << "a cleared flag fades it out";
    EXPECT_LE(out, frames + 1);
}

TEST_P(Visuals_SceneReactions, TheStartPoseShowsItsEndAtOnceWhileASceneOpens)
{
    // The settled branch plays the state from its beginning; during a scene change the pose is
    // shown at its end.
    const char* time = Settled() ? "0" : "1";
    QuarnEngine::Animator* animator = MakeAnimator("Door");
    // Sits on a different object from the animator. The recorded name Door therefore proves that
    // the play went through the animator field.
    AnimatorOnStart* pose = world->MakeObject("Pose", Vector2(0.0f, 0.0f))->AddComponent<AnimatorOnStart>();
    pose->animator = animator;
    ManagedObject* flag = MakeSender("Flag");
    EnterBranch();
    // A clear flag is a command of its own here and plays the off state, unlike the animated event
    // object, which ignores it.
    for (bool set : {true, false})
    {
        reactiontest::Doubles().flags[flag] = set;
        pose->ActorFlagChanged(flag);
        EXPECT_EQ(ReactionDoubles::TakePlayed(), Strings({Play("Door", set ? kOnState : kOffState, -1, time)}));
    }
    // A missing animator is skipped quietly: no exception is raised and nothing is played.
    pose->animator = nullptr;
    EXPECT_EQ(mrtest::RaisedBy([&] { pose->ActorFlagChanged(flag); }), nullptr);
    EXPECT_TRUE(ReactionDoubles::TakePlayed().empty());
}

TEST_P(Visuals_SceneReactions, BoolParametersFollowTouchablesOfTheirIdAndAnyResetClearsBoth)
{
    QuarnEngine::GameObject* object = nullptr;
    QuarnEngine::Animator* animator = MakeAnimator("Chest", &object);
    AnimatorBoolOnEvent* bools = object->AddComponent<AnimatorBoolOnEvent>();
    // A new component has id 1. The test moves it to 4, so a match cannot come from the default.
    EXPECT_EQ(bools->id, 1);
    bools->id = 4;
    bools->animator = animator;
    ManagedObject* mine = MakeSender("Mine");
    ManagedObject* second = MakeSender("Second");
    ManagedObject* other = MakeSender("Other");
    // Each entry holds the touchable's id and whether the toucher is in its second state. With the
    // component at id 4, Mine sets A, Second sets B and Other, with id 5, is ignored.
    reactiontest::Doubles().touchables[mine] = {4, false};
    reactiontest::Doubles().touchables[second] = {4, true};
    reactiontest::Doubles().touchables[other] = {5, true};
    EnterBranch();
    EventHub* hub = EventHub::Instance();
    ManagedString* touched = mr::StringFromUtf8(kTouchableTouchedEvent);
    hub->SendWithData(touched, mine);
    hub->SendWithData(touched, other);
    hub->SendWithData(touched, second);
    // A touch event without data must change nothing, so the four posts leave just two recorded
    // changes.
    hub->Send(touched);
    EXPECT_EQ(ReactionDoubles::TakePlayed(),
              Strings({"Chest bool " + std::string(kTouchedParamA) + " true", "Chest bool " + std::string(kTouchedParamB) + " true"}));
    // Sent with the touchable of id 5 on purpose: a reset is not filtered by id, and it clears A
    // and then B.
    hub->SendWithData(mr::StringFromUtf8(kTouchableResetEvent), other);
    EXPECT_EQ(ReactionDoubles::TakePlayed(), Strings({"Chest bool " + std::string(kTouchedParamA) + " false",
                                                      "Chest bool " + std::string(kTouchedParamB) + " false"}));
    object->SetActive(Bool::From(false));
    hub->SendWithData(touched, mine);
    EXPECT_TRUE(ReactionDoubles::TakePlayed().empty()) << "a disabled component hears nothing";
}

TEST_P(Visuals_SceneReactions, TheSortingLayerAttachesItsPiecesAndShowsTheDoneStateOnlyForACompletedRecord)
{
    struct Case
    {
        bool hasRecord;
        bool done;
    };
    // No record, an unfinished record and a completed one. The flag means nothing without a
    // record, so there is no fourth case.
    for (const Case& c : {Case{false, false}, Case{true, false}, Case{true, true}})
    {
        LevelStateManager* state = LevelStateManager::Instance();
        state->levelRecords->Remove(kTestLevel);
        if (c.hasRecord)
        {
            LevelRecord* record = LevelRecord::New(kTestLevel);
            record->doneFlag = Bool::From(c.done);
            state->levelRecords->set_Item(kTestLevel, record);
        }
        // The attach point at (3, 1.2) lies inside this box centred at (3, 1). The 0.2 offset lets
        // the position check tell keeping the world position from snapping to the point.
        QuarnEngine::GameObject* piece = world->MakeBox("Piece", Vector2(3.0f, 1.0f), Vector2(1.0f, 1.0f), "PieceLayer");
        // Lies under the second attach point but on the default layer, so the point query's mask
        // must pass it over.
        world->MakeBox("Elsewhere", Vector2(-3.0f, 1.0f), Vector2(1.0f, 1.0f));
        QuarnEngine::GameObject* object = nullptr;
        MakeAnimator("Shelf", &object);
        // Inactive until the arrays are filled and the physics world knows the boxes, because the
        // component uses both as soon as it is enabled.
        object->SetActive(Bool::From(false));
        SortingLayerByLevel* layer = object->AddComponent<SortingLayerByLevel>();
        QuarnEngine::Transform* point = world->MakeObject("Point", Vector2(3.0f, 1.2f), object)->get_transform();
        layer->attachPoints = reactiontest::NewArray<QuarnEngine::Transform*>(2);
        layer->attachPoints->Set(0, point);
        layer->attachPoints->Set(1, world->MakeObject("Empty", Vector2(-3.0f, 1.2f), object)->get_transform());
        SpriteRenderer* sprite = MakeSprite("Front");
        layer->renderers = reactiontest::NewArray<QuarnEngine::Renderer*>(1);
        layer->renderers->Set(0, sprite);
        world->Frames(1);  // the boxes in the physics world
        EnterBranch();
        // No frame runs between this and the checks, so attaching the piece and showing the done
        // pose must both happen within the activation.
        object->SetActive(Bool::From(true));
        EXPECT_EQ(piece->get_transform()->GetParent(), point) << "attached, its world position kept";
        EXPECT_EQ(piece->get_transform()->get_position(), Vector3(3.0f, 1.0f, 0.0f));
        // The time is 1 in both branches: a level completed earlier shows its end pose at once,
        // even while settled.
        if (c.done)
            EXPECT_EQ(ReactionDoubles::TakePlayed(), Strings({Play("Shelf", kDoneState, -1, "1")}));
        else
            EXPECT_TRUE(ReactionDoubles::TakePlayed().empty()) << c.hasRecord;
        EXPECT_EQ(ReactionDoubles::TakeCalls(), Strings({"attached Piece"})) << "the default-layer box is no piece";
        // The shelf and its piece go before the next round, which places a new piece at the same
        // spot for the point query to find.
        world->DestroyNow(object);
        world->DestroyNow(piece);
        ASSERT_TRUE(doubles->FinishSceneChange());
    }

    // The level-complete event plays the done state and its sound 2 s later.
    LevelStateManager::Instance()->levelRecords->Remove(kTestLevel);
    QuarnEngine::GameObject* object = nullptr;
    MakeAnimator("Shelf", &object);
    SortingLayerByLevel* layer = object->AddComponent<SortingLayerByLevel>();
    EnterBranch();
    EventHub::Instance()->Send(mr::StringFromUtf8(kLevelCompleteEvent));
    // 2 s is 100 frames. The play is then expected with "-inf" and a sound, unlike the silent end
    // pose shown for a stored record.
    const int done = FramesUntil([] { return !visualstest::Played().empty(); }, 200);
    EXPECT_GE(done, 100);
    EXPECT_LE(done, 102);
    EXPECT_EQ(ReactionDoubles::TakePlayed(), Strings({Play("Shelf", kDoneState, -1, "-inf")}));
    EXPECT_EQ(doubles->TakeSounds(), Strings({kDoneSound}));
    layer->UnlockGates();
    EXPECT_EQ(gameplaytest::HubEvents(), Strings({"GatesOpened"}));
}

TEST_P(Visuals_SceneReactions, SortingOrdersEffectsTheMarkerAndTheLevelTag)
{
    // Entered once at the top, so every part of this test runs in the same branch. None of the
    // expectations below depend on which one it is.
    EnterBranch();
    // The sorting order goes to the first renderer among the object and its children.
    QuarnEngine::GameObject* holder = world->MakeObject("Holder", Vector2(0.0f, 0.0f));
    SortingOrderOnEvent* order = holder->AddComponent<SortingOrderOnEvent>();
    EXPECT_EQ(mrtest::RaisedBy([&] { order->SetSortingOrder(4); }), nullptr) << "no renderer: nothing";
    // The holder itself has no renderer, so the order can only reach this one through the search
    // of its children.
    SpriteRenderer* child = world->MakeObject("Child", Vector2(0.0f, 0.0f), holder)->AddComponent<SpriteRenderer>();
    order->SetSortingOrder(12);
    EXPECT_EQ(child->get_sortingOrder(), 12);
    order->Send(mr::StringFromUtf8("GatesOpened"));
    EXPECT_EQ(gameplaytest::HubEvents(), Strings({"GatesOpened"}));

    // Activate leaves the particles alone; Deactivate hides both.
    QuarnEngine::GameObject* activatorObject = nullptr;
    MakeAnimator("Effect", &activatorObject);
    EffectActivator* effect = activatorObject->AddComponent<EffectActivator>();
    QuarnEngine::GameObject* target = world->MakeObject("Target", Vector2(0.0f, 0.0f));
    // Target and sparks both start hidden, so after Activate the target's change and the sparks'
    // lack of one can be told apart.
    target->SetActive(Bool::From(false));
    QuarnEngine::ParticleSystem* sparks = world->MakeObject("Sparks", Vector2(0.0f, 0.0f))->AddComponent<QuarnEngine::ParticleSystem>();
    sparks->get_gameObject()->SetActive(Bool::From(false));
    effect->target = target;
    effect->particles = sparks;
    effect->Activate();
    EXPECT_TRUE(target->get_activeSelf().IsTrue());
    EXPECT_FALSE(sparks->get_gameObject()->get_activeSelf().IsTrue());
    EXPECT_EQ(ReactionDoubles::TakePlayed(), Strings({Play("Effect", kEffectState, -1, "-inf")}));
    // Shows the particles so that the following Deactivate has something to hide on both objects.
    effect->SetParticles(Bool::From(true));
    EXPECT_TRUE(sparks->get_gameObject()->get_activeSelf().IsTrue());
    effect->Deactivate();
    EXPECT_FALSE(target->get_activeSelf().IsTrue());
    EXPECT_FALSE(sparks->get_gameObject()->get_activeSelf().IsTrue());

    // The marker follows both move-target events.
    QuarnEngine::GameObject* markerObject = nullptr;
    MakeAnimator("Marker", &markerObject);
    EventFollower* marker = markerObject->AddComponent<EventFollower>();
    (void)marker;
    QuarnEngine::Transform* goal = world->MakeObject("Goal", Vector2(2.5f, -1.0f))->get_transform();
    // This event carries a transform, and the marker takes its position.
    EventHub::Instance()->SendWithData(mr::StringFromUtf8(kMoveTargetEvent), goal);
    EXPECT_EQ(markerObject->get_transform()->get_position(), Vector3(2.5f, -1.0f, 0.0f));
    Vector2 point(-4.0f, 6.0f);
    // This event carries a bare point, which has to be boxed to travel as an object. The marker
    // ends up at z 0.
    EventHub::Instance()->SendWithData(mr::StringFromUtf8(kMoveTargetPointEvent), mr::ValueBox(mr::ClassOf<Vector2>(), &point));
    EXPECT_EQ(markerObject->get_transform()->get_position(), Vector3(-4.0f, 6.0f, 0.0f));
    // One play per move, each from time 0, so the marker's animation restarts at every new target.
    EXPECT_EQ(ReactionDoubles::TakePlayed(), Strings({Play("Marker", kMarkerState, -1, "0"), Play("Marker", kMarkerState, -1, "0")}));

    // The tag marks its sensor done only when the hero came from its level.
    for (int32_t from : {31, 30})
    {
        LevelStateManager::Instance()->previousLevel = from;
        QuarnEngine::GameObject* tagObject = world->MakeObject("Tagged", Vector2(0.0f, 0.0f));
        tagObject->AddComponent<LevelIdTag>()->fromLevelId = 31;
        // The tag acts when it starts, which takes a frame. Running it inside the loop makes each
        // tag read its own round's previous level.
        world->Frames(1);
    }
    EXPECT_EQ(ReactionDoubles::TakeCalls(), Strings({"sensor done Tagged"}));
}
