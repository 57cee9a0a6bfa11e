// The story step controller on real frames of the gameplay harness, over a
// story character of StoryDoubles.h with stories 1011 and 101 in the tables
// and three show-hide pairs: the whole sequence 0 -> 2 -> 3 -> 4 -> 5 -> 6
// -> 7 with closing the talk pair in step 3 changing nothing, a story ending
// in step 2 releasing only the overlay, the character's three cues, and
// the step reset when the script is enabled again.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/Core/DataTables.h"
#include "Game/Core/EventHub.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/LevelState.h"
#include "Game/World/Gates/ShowHidePair.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/HeroMotor.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Hero/Testing/HeroDoubles.h"
#include "Game/World/Pieces/StoryStepController.h"
#include "Game/World/Story/RigCharacter.h"
#include "Game/World/Story/StoryPiece.h"
#include "Game/World/Story/Testing/StoryDoubles.h"
#include "Game/World/Testing/MomentDoubles.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRenderer.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTransform.h"

using gameplaytest::GameplayWorld;
using QuarnEngine::Vector2;
using storytest::HubTypes;
using storytest::StoryCharacter;
using storytest::StoryDoubles;

namespace
{
typedef std::vector<std::string> StepLines;

constexpr int32_t kStepTestLevel = 733;

class World_StoryStepController : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        heroes = std::make_unique<herotest::HeroDoubles>(*world);
        moments = std::make_unique<momenttest::MomentDoubles>(*world);
        ASSERT_NE(moments->NewSave(), nullptr);
        stories = std::make_unique<StoryDoubles>(*world, std::vector<storytest::StoryLines>{
                                                             {kStepOpeningStoryId, {"opening"}, {}, {}},
                                                             {kStepTalkStoryId, {}, {}, {"talk one", "talk two"}},
                                                         });
        GameFlow::Settings()->ready = Bool::From(true);
        state = LevelStateManager::Instance();
        levelBefore = state->GetCurrentLevelId();
        state->SetCurrentLevelOnly(kStepTestLevel);
        hero = heroes->MakeHero(herotest::HeroOptions{});
        LevelController::Instance()->SetHero(hero.hero);
        story = stories->MakeCharacter("Guide", 4.0f, 0);
        introPair = MakePair("Intro", -2.0f);
        talkPair = MakePair("Talk", 6.0f);
        exitPair = MakePair("Exit", 8.0f);
        meeting = world->MakeObject("Meeting", Vector2(2.0f, 0.0f))->get_transform();
        QuarnEngine::GameObject* object = world->MakeObject("Steps", Vector2(0.0f, 0.0f));
        object->SetActive(Bool::From(false));
        steps = object->AddComponent<StoryStepController>();
        steps->introPair = introPair;
        steps->talkPair = talkPair;
        steps->exitPair = exitPair;
        steps->meetingPoint = meeting;
        steps->storyPiece = story.piece;
        PerLevelState::Instance()->SetForCurrentLevel(9);
        object->SetActive(Bool::From(true));
        world->Frames(2);
        world->RecordHubEvents({"StoryEnded"});
    }
    void TearDown() override
    {
        EXPECT_EQ(gameplaytest::LoggedExceptions(), StepLines{});
        PerLevelState::Instance()->ClearLevel(kStepTestLevel);
        state->SetCurrentLevelOnly(levelBefore);
        stories.reset();
        moments.reset();
        heroes.reset();
        world.reset();
    }

    ShowHidePair* MakePair(const char* name, float x)
    {
        QuarnEngine::GameObject* object = world->MakeBox(name, Vector2(x, 0.0f), Vector2(1.0f, 1.0f));
        object->SetActive(Bool::From(false));
        ShowHidePair* pair = object->AddComponent<ShowHidePair>();
        pair->spritePart = world->MakeObject("Sprite", Vector2(x, 1.0f), object)->AddComponent<QuarnEngine::SpriteRenderer>();
        pair->otherPart = world->MakeObject("Panel", Vector2(x, -1.0f))->get_transform();
        object->SetActive(Bool::From(true));
        return pair;
    }

    static int32_t Step() { return PerLevelState::Instance()->GetForCurrentLevel(); }

    // Advances the running story until it ends (at most 5 lines).
    void TellToTheEnd()
    {
        for (int i = 0; i < 5 && story.piece->telling.IsTrue(); ++i)
            story.piece->AdvanceLine();
    }

    std::unique_ptr<GameplayWorld> world;
    std::unique_ptr<herotest::HeroDoubles> heroes;
    std::unique_ptr<momenttest::MomentDoubles> moments;
    std::unique_ptr<StoryDoubles> stories;
    LevelStateManager* state = nullptr;
    int32_t levelBefore = 0;
    herotest::HeroParts hero;
    StoryCharacter story;
    ShowHidePair* introPair = nullptr;
    ShowHidePair* talkPair = nullptr;
    ShowHidePair* exitPair = nullptr;
    QuarnEngine::Transform* meeting = nullptr;
    StoryStepController* steps = nullptr;
};

TEST_F(World_StoryStepController, TheStepsRunInOrderAndOnlyTheMovesIntoFiveAndSixCheckTheStep)
{
    EXPECT_EQ(Step(), 0) << "enabling resets the step";

    // 0 -> 2: the opening sequence finished.
    story.piece->ArmStory();
    EventHub::Instance()->Send(WorldEventType("SequenceFinished"));
    EXPECT_EQ(Step(), 2);
    EXPECT_FALSE(story.piece->telling.IsTrue());
    EXPECT_TRUE(introPair->IsShown().IsTrue());

    // 2 -> 3: the intro pair closed; the talk pair closed now changes nothing.
    introPair->Close();
    EXPECT_EQ(Step(), 3);
    talkPair->Close();
    EXPECT_EQ(Step(), 3);
    EXPECT_FALSE(story.piece->telling.IsTrue());

    // 3 -> 4: the opening routine, started by its name: story 1011 set 0
    // without the overlay, then 1.5 s later the talk pair on and the walk.
    steps->StartCoroutine(mr::StringFromUtf8(kStepOpeningRoutineName));
    EXPECT_EQ(story.piece->GetEntry()->storyId, kStepOpeningStoryId);
    EXPECT_EQ(story.piece->GetLineSet(), 0);
    EXPECT_EQ(StoryDoubles::OverlayCount(), 0);
    EXPECT_EQ(StoryDoubles::Current(story.rig), kRigSpecialLoopAnim);
    world->Frames(70);
    EXPECT_EQ(Step(), 3);
    world->Frames(10);
    EXPECT_EQ(Step(), 4);
    EXPECT_TRUE(hero.motor->hasTarget.IsTrue());
    EXPECT_NEAR(hero.motor->targetX, 6.0f, 1e-5);

    // 4 -> 5: the talk pair closed in step 4 starts story 101 set 2 with the overlay.
    talkPair->Close();
    EXPECT_EQ(Step(), 5);
    EXPECT_EQ(story.piece->GetEntry()->storyId, kStepTalkStoryId);
    EXPECT_EQ(story.piece->GetLineSet(), 2);
    EXPECT_EQ(StoryDoubles::OverlayCount(), 1);
    EXPECT_EQ(storytest::BubbleText(story.bubble), "talk one");

    // 5 -> 6: that story's end gives the hero control and shows the exit pair.
    hero.hero->SetControl(Bool::From(false));
    TellToTheEnd();
    EXPECT_EQ(Step(), 6);
    EXPECT_TRUE(hero.hero->HasControl().IsTrue());
    EXPECT_TRUE(exitPair->IsShown().IsTrue());
    EXPECT_EQ(StoryDoubles::OverlayCount(), 0);
    EXPECT_FALSE(story.tapArea->GetComponent<QuarnEngine::BoxCollider2D>()->get_enabled().IsTrue()) << "no more talk";
    EXPECT_FALSE(story.detectArea->GetComponent<QuarnEngine::BoxCollider2D>()->get_enabled().IsTrue());

    // A story ending in step 6 changes nothing more.
    EventHub::Instance()->SendWithData(WorldEventType("StoryEnded"), story.piece);
    EXPECT_EQ(Step(), 6);

    // 6 -> 7: the exit pair closed sends the hero off to the right.
    exitPair->Close();
    EXPECT_EQ(Step(), 7);
    EXPECT_FALSE(hero.hero->HasControl().IsTrue());
    EXPECT_NEAR(hero.motor->targetX, kStepExitX, 1e-5);
    EXPECT_EQ(gameplaytest::LoggedErrors(), StepLines{});

    // Enabled again (the level entered again): step 0.
    steps->set_enabled(Bool::From(false));
    steps->set_enabled(Bool::From(true));
    EXPECT_EQ(Step(), 0);
}

TEST_F(World_StoryStepController, AStoryEndingReleasesTheOverlayAndGivesControlBackOnlyInStepZero)
{
    const struct
    {
        int32_t step;
        bool control;
    } cases[] = {{0, true}, {2, false}, {3, false}, {4, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.step);
        PerLevelState::Instance()->SetForCurrentLevel(c.step);
        hero.hero->SetControl(Bool::From(false));
        StoryDoubles::OverlayCount() = 1;
        EventHub::Instance()->SendWithData(WorldEventType("StoryEnded"), story.piece);
        EXPECT_EQ(StoryDoubles::OverlayCount(), 0);
        EXPECT_EQ(hero.hero->HasControl().IsTrue(), c.control);
        EXPECT_EQ(Step(), c.step);
        EXPECT_FALSE(exitPair->IsShown().IsTrue());
    }
    // A closed pair's event whose data is no pair is ignored.
    EventHub::Instance()->SendWithData(WorldEventType("PairClosed"), story.piece);
    EXPECT_EQ(Step(), 4);
}

TEST_F(World_StoryStepController, TheCharacterCuesReactAndWalkTheHeroToTheMeetingBeforeTheTalk)
{
    EventHub::Instance()->Send(WorldEventType("CharacterCueB"));
    EXPECT_EQ(StoryDoubles::Current(story.rig), kRigReactionTwoAnim);
    EXPECT_EQ(StoryDoubles::Queued(story.rig), "idle_1");
    world->Frames(2);

    EventHub::Instance()->Send(WorldEventType("CharacterCueC"));
    EXPECT_TRUE(hero.motor->hasTarget.IsTrue());
    EXPECT_NEAR(hero.motor->targetX, 2.0f, 1e-5);
    EXPECT_EQ(story.rig->GetSide(), 2);
    world->Frames(95);
    EXPECT_FALSE(story.piece->telling.IsTrue());
    world->Frames(10);
    EXPECT_TRUE(story.piece->telling.IsTrue());
    EXPECT_EQ(story.piece->GetEntry()->storyId, kStepTalkStoryId);
    EXPECT_EQ(story.piece->GetLineSet(), 2);
    EXPECT_EQ(StoryDoubles::OverlayCount(), 1);
    // The cue A only fades the tokens of a hero's gathering piece: this hero has none.
    EventHub::Instance()->Send(WorldEventType("CharacterCueA"));
    EXPECT_EQ(gameplaytest::LoggedErrors(), StepLines{});
}
}  // namespace
