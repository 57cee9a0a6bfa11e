// The skeleton-rig characters on real frames of the gameplay harness, over
// the kit's real skeleton component with a skeleton that holds every name
// the controller builds (StoryDoubles.h): turns during a walk and a rest,
// idle after a walk, the walk's move and the sound rules, the prompt on a
// rest, waking and deactivating with the tap area, the talk side, the side
// markers fed through a delayed message trigger (sides 2 and 3 from side 1,
// and names without a side digit), the active state from the level's
// records, and the animation player's touch handlers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/LevelState.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Hero/Testing/HeroDoubles.h"
#include "Game/World/Props/ComponentUtil.h"
#include "Game/World/Story/ActorFlag.h"
#include "Game/World/Story/HeroTriggers.h"
#include "Game/World/Story/RigCharacter.h"
#include "Game/World/Story/StoryPiece.h"
#include "Game/World/Story/Testing/StoryDoubles.h"
#include "Game/World/Testing/FlagDoubles.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/Skeleton/Component/SkeletonAnimation.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "UI/EventSystem/EventExecution.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"

using gameplaytest::GameplayWorld;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;
using storytest::StoryCharacter;
using storytest::StoryDoubles;

namespace
{
typedef std::vector<std::string> RigLines;

// The fixture makes this level current, and the active-state test stores its records under the
// same id, so both must use this constant.
constexpr int32_t kRigTestLevel = 744;

ManagedString* RigTestText(const char* text) { return mr::StringFromUtf8(text); }

// Builds one gameplay world per test with hero and story doubles on top of it. The level state is
// a shared instance that outlives the test, so the fixture saves what it changes there and puts it
// back.
class World_RigCharacters : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An empty string means the player started. Any other text is the reason it did not, and
        // the assert stops the setup before a world is built.
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        heroes = std::make_unique<herotest::HeroDoubles>(*world);
        stories = std::make_unique<StoryDoubles>(*world, std::vector<storytest::StoryLines>{});
        // Readiness flags are set afresh for each test, because SetActive picks its animation by
        // the scene's readiness and one test lowers that flag midway.
        GameFlow::Settings()->ready = Bool::From(true);
        herotest::HeroDoubles::SceneReady() = true;
        state = LevelStateManager::Instance();
        // The id is read before the next line overwrites it, so TearDown can restore the level
        // that was current.
        levelBefore = state->GetCurrentLevelId();
        state->SetCurrentLevelOnly(kRigTestLevel);
        state->levelRecords->Clear();
        hero = heroes->MakeHero(herotest::HeroOptions{});
        LevelController::Instance()->SetHero(hero.hero);
        // Building the hero may leave lines in the shared part log, so it is emptied last and a
        // test starts with its own lines only.
        herotest::PartLog().clear();
    }
    void TearDown() override
    {
        // Every test of the fixture also checks here that no managed exception was logged while it
        // ran.
        EXPECT_EQ(gameplaytest::LoggedExceptions(), RigLines{});
        state->levelRecords->Clear();
        state->SetCurrentLevelOnly(levelBefore);
        // Both sets of doubles were built on a reference to the world, so they are released before
        // it, in the reverse order of SetUp.
        stories.reset();
        heroes.reset();
        world.reset();
    }

    // Plays an animation on track 0 of the skeleton state directly, without the controller's own
    // play methods. A test can so put the character in any state and then watch how the controller
    // reacts to it.
    void Set(RigCharacterController* rig, const char* name, bool loop)
    {
        rig->State()->SetAnimation(0, RigTestText(name), Bool::From(loop));
    }

    static bool TapAreaOn(const StoryCharacter& story)
    {
        return story.tapArea->GetComponent<QuarnEngine::BoxCollider2D>()->get_enabled().IsTrue();
    }

    std::unique_ptr<GameplayWorld> world;
    std::unique_ptr<herotest::HeroDoubles> heroes;
    std::unique_ptr<StoryDoubles> stories;
    LevelStateManager* state = nullptr;
    int32_t levelBefore = 0;
    herotest::HeroParts hero;
};

// Each row starts from side 1 with one animation playing and asks for side 2. Only a rest gives
// way at once: rest_1 becomes turn_2 with an empty queue, while walk_1 and idle_1 stay current and
// turn_2 waits behind them. The inactive row changes nothing and logs nothing.
TEST_F(World_RigCharacters, ATurnReplacesARestQueuesBehindAnythingElseAndIsLogged)
{
    StoryCharacter story = stories->MakeCharacter("Turner", 0.0f, 0);
    world->Frames(2);
    ASSERT_EQ(StoryDoubles::Current(story.rig), "idle_1") << "the start's sides";
    const struct
    {
        const char* playing;
        bool active;
        const char* current;
        const char* queued;
        // The side after the call, read before any frame runs. It is already 2 in the rows where
        // the turn is still queued.
        int32_t side;
    } cases[] = {
        {"walk_1", true, "walk_1", "turn_2", 2},
        {"rest_1", true, "turn_2", "", 2},
        {"idle_1", true, "idle_1", "turn_2", 2},
        {"walk_1", false, "walk_1", "", 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.playing);
        // The log gathers across rows, so it is emptied to let each row compare the whole list.
        gameplaytest::LoggedInfos().clear();
        // Written straight to the field, because the row before may have left side 2 and a TurnTo
        // back would play and log a turn of its own.
        story.rig->side = 1;
        story.rig->SetActiveFlag(Bool::From(c.active));
        Set(story.rig, c.playing, false);
        story.rig->TurnTo(2);
        EXPECT_EQ(StoryDoubles::Current(story.rig), c.current);
        EXPECT_EQ(StoryDoubles::Queued(story.rig), c.queued);
        EXPECT_EQ(story.rig->GetSide(), c.side);
        EXPECT_EQ(gameplaytest::LoggedInfos(),
                  c.active ? RigLines{"RigCharacterController: turned to side 2"} : RigLines{});
    }
}

// Follows two walks by frame count. The first has nothing queued and falls back to idle; the
// second has a turn queued, which takes the place of that idle.
TEST_F(World_RigCharacters, AWalkMovesToItsAnchorAndEndsInIdleUnlessATurnIsQueued)
{
    StoryCharacter story = stories->MakeCharacter("Walker", 0.0f, 0);
    world->Frames(2);
    herotest::PartLog().clear();
    Set(story.rig, "walk_2", false);
    // One frame is enough for the controller to notice the new animation and play its sound.
    world->Frames(1);
    EXPECT_EQ(herotest::PartLogOf("sfx "), RigLines{"sfx RigWalk"});
    // 1.167 s to the second anchor's local x (1); the walk lasts 1 s.
    world->Frames(45);
    // 46 frames into the walk the character must be strictly between its start at x 0 and the
    // anchor at x 1, which shows a gradual move and not a jump.
    const float halfway = story.rig->get_transform()->get_localPosition().x;
    EXPECT_GT(halfway, 0.0f);
    EXPECT_LT(halfway, 1.0f);
    EXPECT_EQ(StoryDoubles::Current(story.rig), "walk_2");
    // 66 frames in all, by which both the walk and the move are over. The side is still 1, so the
    // idle is idle_1 although the walk was walk_2.
    world->Frames(20);
    EXPECT_EQ(StoryDoubles::Current(story.rig), "idle_1") << "the walk completed with nothing queued: idle of the side";
    EXPECT_FLOAT_EQ(story.rig->get_transform()->get_localPosition().x, 1.0f);

    // A turn queued behind the walk plays after it; no idle is set.
    Set(story.rig, "walk_1", false);
    // Queued before any frame of the walk has run, so the turn is already waiting when the walk
    // completes.
    story.rig->TurnTo(2);
    world->Frames(55);
    EXPECT_EQ(StoryDoubles::Current(story.rig), "turn_2");
    // Long enough for the turn to finish too. It stays current because only a walk's end leads to
    // idle.
    world->Frames(30);
    EXPECT_EQ(StoryDoubles::Current(story.rig), "turn_2") << "a turn's end does not return to idle";
    EXPECT_FLOAT_EQ(story.rig->get_transform()->get_localPosition().x, -1.0f) << "walk_1 goes to the first anchor";
}

// Covers what the controller does when it sees an animation start: it picks a sound by name and
// shows or hides the prompt.
TEST_F(World_RigCharacters, TheFirstMatchingSoundRulePlaysAndARestShowsThePromptWhileTheHeroIsNear)
{
    StoryCharacter story = stories->MakeCharacter("Sounder", 0.0f, 0);
    world->Frames(2);
    // Numbered variants share a sound where both names match one rule: chimeA1 and chimeA2 both
    // give RigChimeA. The last two rows match no rule and must stay silent.
    const struct
    {
        const char* name;
        const char* sound;  // "" none
    } cases[] = {{"react1", "RigReactOne"}, {"react2", "RigReactTwo"}, {"act", "RigAct"}, {"chimeA1", "RigChimeA"},
                 {"chimeA2", "RigChimeA"},  {"chimeB1", "RigChimeB"},  {"chimeB2", "RigChimeB"}, {"idle_2", ""},
                 {"special", ""}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Without this the sounds of earlier rows would still be in the list that the row compares
        // as a whole.
        herotest::PartLog().clear();
        Set(story.rig, c.name, true);
        world->Frames(1);
        EXPECT_EQ(herotest::PartLogOf("sfx "), *c.sound ? RigLines{std::string("sfx ") + c.sound} : RigLines{});
    }
    QuarnEngine::GameObject* prompt = story.prompt->get_gameObject();
    Set(story.rig, "rest_1", true);
    world->Frames(1);
    EXPECT_TRUE(prompt->get_activeSelf().IsTrue()) << "a rest shows the prompt: the hero is in the area";
    // Any visible prompt left from the rest would make the later check on the distant hero
    // meaningless, so a talk hides it first.
    Set(story.rig, "talk_1", true);
    world->Frames(1);
    EXPECT_FALSE(prompt->get_activeSelf().IsTrue());
    // The hero leaves the area one frame before the next rest starts, so the controller already
    // knows it is away when it decides about the prompt.
    hero.hero->get_transform()->set_position(Vector3(30.0f, 0.0f, 0.0f));
    world->Frames(1);
    Set(story.rig, "rest_2", true);
    world->Frames(1);
    EXPECT_FALSE(prompt->get_activeSelf().IsTrue()) << "the hero is away";
}

// Runs one character through a fixed sequence of states. Each step relies on the side, talk side
// and active flag left by the step before, so the steps cannot be reordered freely.
TEST_F(World_RigCharacters, SetActiveSwitchesTheAnimationAndTheTapAreaAndTheTalkSideLeadsIdle)
{
    StoryCharacter story = stories->MakeCharacter("Sleeper", 0.0f, 0);
    world->Frames(2);
    ASSERT_TRUE(TapAreaOn(story));
    // Falling asleep takes two animations: doze_1 plays now and sleep_1 waits behind it. The tap
    // area goes off at once, without waiting for a frame.
    story.rig->SetActive(Bool::From(false));
    EXPECT_EQ(StoryDoubles::Current(story.rig), "doze_1");
    EXPECT_EQ(StoryDoubles::Queued(story.rig), "sleep_1");
    EXPECT_FALSE(TapAreaOn(story));
    // Enough frames for doze_1 to end and the queued sleep_1 to take over.
    world->Frames(40);
    EXPECT_FALSE(TapAreaOn(story)) << "it stays off until woken";
    EXPECT_EQ(StoryDoubles::Current(story.rig), "sleep_1");
    story.rig->TurnTo(2);
    EXPECT_EQ(story.rig->GetSide(), 1) << "an inactive character does not turn";

    story.rig->SetActive(Bool::From(true));
    EXPECT_EQ(StoryDoubles::Current(story.rig), "wake_1");
    EXPECT_TRUE(TapAreaOn(story));
    // With the scene not ready, the same call that gave wake_1 above goes straight to idle_1. The
    // flag is raised again afterwards for the steps that follow.
    herotest::HeroDoubles::SceneReady() = false;
    story.rig->SetActive(Bool::From(true));
    EXPECT_EQ(StoryDoubles::Current(story.rig), "idle_1") << "no wake while the scene is not ready";
    herotest::HeroDoubles::SceneReady() = true;

    // Sides: an inactive character's sides set its inactive loop.
    story.rig->SetActiveFlag(Bool::From(false));
    // The first argument is the side and the second the talk side, with 0 for none. SetSides(2, 0)
    // therefore gives sleep_2 on an inactive character.
    story.rig->SetSides(2, 0);
    EXPECT_EQ(StoryDoubles::Current(story.rig), "sleep_2");
    story.rig->SetActiveFlag(Bool::From(true));
    // The side is 1 and the talk side 2, so idle_2 shows that a talk side other than 0 is
    // preferred over the side.
    story.rig->SetSides(1, 2);
    EXPECT_EQ(StoryDoubles::Current(story.rig), "idle_2") << "the talk side leads idle";
    story.rig->PlayIdle();
    EXPECT_EQ(StoryDoubles::Current(story.rig), "idle_2");
    story.rig->PlayTalk();
    EXPECT_EQ(StoryDoubles::Queued(story.rig), "talk_2");
    // The argument picks the reaction that follows the direction animation. By now the talk side
    // is back at 0, so the next PlayIdle falls back to side 1 and gives idle_1.
    story.rig->Act(2);
    EXPECT_EQ(StoryDoubles::Current(story.rig), kRigDirectionAnim);
    EXPECT_EQ(StoryDoubles::Queued(story.rig), kRigReactionTwoAnim);
    EXPECT_EQ(story.rig->GetTalkSide(), 0);
    story.rig->PlayIdle();
    EXPECT_EQ(StoryDoubles::Current(story.rig), "idle_1");
    story.rig->React(1);
    EXPECT_EQ(StoryDoubles::Current(story.rig), kRigReactionOneAnim);
    EXPECT_EQ(StoryDoubles::Queued(story.rig), "idle_1");
}

// Each row lets the hero meet one marker whose name carries the side it stands for. A turn needs
// enabled markers, a side next to the current one, and the hero on the matching side of the
// marker: left to go up, right to go down.
TEST_F(World_RigCharacters, SideMarkersTurnTheCharacterOneSideAtATimeInTheHerosDirection)
{
    StoryCharacter story = stories->MakeCharacter("Watcher", 0.0f, 0);
    world->Frames(2);
    // From side 1, Sid2 with the hero left turns to 2, but Sid3 is two steps away and is ignored.
    // Sid1 from side 2 needs the hero on the right. The last row repeats the first with markers
    // disabled and must not turn.
    const struct
    {
        const char* marker;
        int32_t side;
        bool heroLeft;
        bool markers;
        int32_t turnedTo;  // 0: no turn
    } cases[] = {
        {"Sid2", 1, true, true, 2},  {"Sid3", 1, true, true, 0},  {"Sid2", 1, false, true, 0},
        {"Sid1", 2, false, true, 1}, {"Sid3", 2, true, true, 3},  {"Sid2", 1, true, false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.marker << " from side " << c.side << (c.heroLeft ? " hero left" : " hero right"));
        // The marker is the trigger's own object, so its name is where the character reads the
        // side from: the 2 in Sid2.
        DelayedMessageTrigger* trigger =
            world->MakeBox(c.marker, Vector2(5.0f, 0.0f), Vector2(1.0f, 1.0f))->AddComponent<DelayedMessageTrigger>();
        // These objects are made outside any scene or component, so their constructors are called
        // by hand before their fields are used.
        DelayedMessageStarter* list = mr::New<DelayedMessageStarter>();
        list->Construct();
        DelayedMessage* message = mr::New<DelayedMessage>();
        message->Construct();
        message->target = story.character->get_gameObject();
        message->methodName = RigTestText(kRigSideMarkerMethod);
        list->messages->Add(message);
        trigger->enterMessages = list;
        story.character->markersEnabled = Bool::From(c.markers);
        // A rest is replaced by a turn at once, so the turn shows up as the current animation and
        // not in the queue.
        Set(story.rig, "rest_1", true);
        story.rig->side = c.side;
        // The marker stands at x 5, so 4 puts the hero to its left and 6 to its right.
        hero.hero->get_transform()->set_position(Vector3(c.heroLeft ? 4.0f : 6.0f, 0.0f, 0.0f));
        // The handler is called directly, so the row does not depend on physics contacts. The
        // frames after it let the delayed message go out.
        trigger->OnTriggerEnter2D(hero.hero->GetComponent<QuarnEngine::BoxCollider2D>());
        world->Frames(2);
        EXPECT_EQ(story.rig->GetSide(), c.turnedTo != 0 ? c.turnedTo : c.side);
        // Side 3 has no turn of its own: the row that goes from 2 to 3 expects turn_2.
        if (c.turnedTo != 0)
            EXPECT_EQ(StoryDoubles::Current(story.rig), c.turnedTo == 1 ? "turn_1" : "turn_2") << "every side but 1 is the second";
        // All rows place their marker at the same spot, so the used one is removed before the next
        // is built.
        world->DestroyNow(trigger->get_gameObject());
    }

    // A name without a side digit at its fourth character: the dispatch logs
    // the format error and the character keeps its side.
    story.character->markersEnabled = Bool::From(true);
    story.rig->side = 1;
    // "Sd" is too short to have a fourth character, and "Side" has an e there.
    for (const char* name : {"Sd", "Side"})
    {
        SCOPED_TRACE(name);
        QuarnEngine::Component* marker = world->MakeObject(name, Vector2(5.0f, 0.0f))->get_transform();
        // Made anew for each name, so exactly one message is expected in it.
        LogCapture capture;
        story.character->get_gameObject()->SendMessage(RigTestText(kRigSideMarkerMethod), marker);
        const std::vector<std::string> logged = capture.Messages();
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_NE(logged[0].find("FormatException"), std::string::npos) << logged[0];
        EXPECT_EQ(story.rig->GetSide(), 1);
    }
}

// Builds a new character per row and reads the state its start arrives at. Only an enabled flag
// with at least one id consults the level record, and then every listed id needs a count above 0.
TEST_F(World_RigCharacters, TheStartsActiveStateFollowsTheLevelRecordAndAMissingEntryCountsAsZero)
{
    const struct
    {
        const char* what;
        bool withFlag, flagEnabled;
        std::initializer_list<int32_t> ids;
        int record;  // 0 none, 1 both held, 2 one missing, 3 one at 0
        bool active;
    } cases[] = {
        {"no actor flag", false, true, {}, 0, true},
        {"a disabled flag", true, false, {5, 6}, 0, true},
        {"an empty list", true, true, {}, 0, true},
        {"no record", true, true, {5, 6}, 0, false},
        {"both held", true, true, {5, 6}, 1, true},
        {"one entry missing", true, true, {5, 6}, 2, false},
        {"one count 0", true, true, {5, 6}, 3, false},
    };
    int index = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A record stored by the row before would otherwise answer for this one.
        state->levelRecords->Clear();
        // Pairs of id and count. {5, 1}, {6, 2} satisfies both ids, leaving out 6 fails it, and
        // {6, 0} fails it in the same way.
        if (c.record == 1)
            gameplaytest::StoreTestLevelRecord(kRigTestLevel, {{5, 1}, {6, 2}});
        else if (c.record == 2)
            gameplaytest::StoreTestLevelRecord(kRigTestLevel, {{5, 1}});
        else if (c.record == 3)
            gameplaytest::StoreTestLevelRecord(kRigTestLevel, {{5, 1}, {6, 0}});
        const std::string name = "Flagged" + std::to_string(index++);
        StoryCharacter story = stories->MakeCharacter(name.c_str(), 0.0f, 0);
        if (c.withFlag)
        {
            // The flag is added and filled before the first frame, so the character finds it
            // complete when it starts.
            ActorFlag* flag = story.piece->get_gameObject()->AddComponent<ActorFlag>();
            for (int32_t id : c.ids)
                flag->ids->Add(id);
            flag->set_enabled(Bool::From(c.flagEnabled));
        }
        world->Frames(2);
        EXPECT_EQ(story.rig->IsActive().IsTrue(), c.active);
        // An inactive start goes straight to the sleep loop, without the doze that SetActive plays
        // first.
        EXPECT_EQ(StoryDoubles::Current(story.rig), c.active ? "idle_1" : "sleep_1");
        // The tap area follows the flag and not the active state: in the "both held" row the
        // character is active and its tap area is still off.
        EXPECT_EQ(TapAreaOn(story), !(c.withFlag && c.flagEnabled && c.ids.size() > 0)) << "a listed flag switches the tap area off";
        // The piece sits under a parent, and destroying that parent removes the whole character
        // before the next row.
        world->DestroyNow(story.piece->get_transform()->GetParent()->get_gameObject());
    }
}

// Gives the player two characters and three touch objects, then sends press and release to each in
// turn.
TEST_F(World_RigCharacters, TheAnimationPlayerPlaysOnPressAndRelease)
{
    StoryCharacter first = stories->MakeCharacter("First", 0.0f, 0);
    StoryCharacter second = stories->MakeCharacter("Second", 5.0f, 0);
    QuarnEngine::GameObject* object = world->MakeObject("Player", Vector2(0.0f, 0.0f));
    // Kept inactive while its fields are filled, so the player first runs with all of them set.
    object->SetActive(Bool::From(false));
    RigAnimationPlayer* player = object->AddComponent<RigAnimationPlayer>();
    player->skeletonA = first.skeleton;
    player->skeletonB = second.skeleton;
    QuarnEngine::Component* touched[3];
    for (int i = 0; i < 3; ++i)
        touched[i] = world->MakeObject(("Touch" + std::to_string(i)).c_str(), Vector2(0.0f, 0.0f))->get_transform();
    player->touchA = touched[0];
    player->touchB = touched[1];
    player->touchC = touched[2];
    player->hero = hero.hero;
    // SetUp already registered this hero. Clearing it here means that the check below can only
    // pass if the player registers it again.
    LevelController::Instance()->SetHero(nullptr);
    object->SetActive(Bool::From(true));
    world->Frames(2);
    EXPECT_EQ(LevelController::Instance()->GetHero(), hero.hero) << "the player registers its hero";

    // Sends the event straight to the touched object, so no camera, ray or event system decides
    // who receives it.
    auto raise = [&](int i, QuarnEngine::UI::UIEventKind kind) {
        QuarnEngine::GameObject* target = ComponentUtil::Get(touched[i]->get_gameObject())->get_gameObject();
        QuarnEngine::UI::EventExecution::Execute(target, QuarnEngine::UI::PointerEventRecord::New(nullptr), kind);
    };
    using Kind = QuarnEngine::UI::UIEventKind;
    raise(0, Kind::PointerDown);
    EXPECT_EQ(StoryDoubles::Current(first.rig), kRigPlayerAnimA1);
    // The release does not cut the first animation short; the second waits behind it.
    raise(0, Kind::PointerUp);
    EXPECT_EQ(StoryDoubles::Queued(first.rig), kRigPlayerAnimA2);
    // The press plays its animation once with idle queued behind it. The release makes idle
    // current immediately.
    raise(1, Kind::PointerDown);
    EXPECT_EQ(StoryDoubles::Current(second.rig), kRigPlayerAnimB);
    EXPECT_EQ(StoryDoubles::Queued(second.rig), kRigIdleAnimPrefix);
    raise(1, Kind::PointerUp);
    EXPECT_EQ(StoryDoubles::Current(second.rig), kRigIdleAnimPrefix);
    herotest::PartLog().clear();
    // The third touch is checked through the part log, where the press must leave pose C and the
    // release pose D, in that order.
    raise(2, Kind::PointerDown);
    raise(2, Kind::PointerUp);
    EXPECT_EQ(herotest::PartLogOf("rig "), (RigLines{"rig pose C", "rig pose D"}));
}
}  // namespace
