// The story pieces and storytellers on real frames of the gameplay harness,
// with the story and text tables built here, a character on the kit's real
// skeleton component, the interface's text bubble and screen overlay as
// stand-ins (StoryDoubles.h) and the hero of HeroDoubles: the event order of
// a 3-line set told by real taps and of an empty set, a missing entry
// through both starts with the overlay count back to 0, a busy bubble, the
// stage directions and their 2.0 s continuation, the line-set alternation
// of prompt starts across two pieces, the Space key by the character's
// animation, the prompt's modes, the geometry, the actor flag's start, the
// story cue, the storyteller by its prompt, its actor flag and its
// requirement list, the linked level objects, the interaction switches, the
// level builder's and exporter's values, and the rig's quarter spin.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/Core/DataTables.h"
#include "Game/Core/EventHub.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/SaveManager.h"
#include "Game/Visuals/TouchPickRouter.h"
#include "Game/World/Gates/RequirementList.h"
#include "Game/World/Gates/TutorialFades.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/HeroMotor.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Hero/Testing/HeroDoubles.h"
#include "Game/World/Pieces/InteractivePiece.h"
#include "Game/World/Pieces/Testing/PieceDoubles.h"
#include "Game/World/Pieces/WorldTouchController.h"
#include "Game/Core/LevelData.h"
#include "Game/Core/GameServices.h"
#include "Game/Tween/TweenEngine.h"
#include "Game/World/Story/ActorFlag.h"
#include "Game/World/Story/RigCharacter.h"
#include "Game/World/Story/StoryPiece.h"
#include "Game/World/Story/Testing/StoryDoubles.h"
#include "Game/World/Testing/FlagDoubles.h"
#include "Game/World/Testing/MomentDoubles.h"
#include "Game/World/WorldNames.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/Skeleton/Component/SkeletonAnimation.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "Game/World/Story/Testing/StoryDoublesDefinitions.h"

using gameplaytest::GameplayWorld;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;
using storytest::BubbleText;
using storytest::HubTypes;
using storytest::StoryCharacter;
using storytest::StoryDoubles;

namespace
{
// Expected hub events and expected log texts are both written as this list type, so whole
// sequences are compared at once: a missing, extra or misplaced entry fails the check.
typedef std::vector<std::string> Lines;

// Its three line sets differ in length (three, two and one lines), so the text in the bubble and
// the number of advances to the end tell which set is playing.
constexpr int32_t kThreeLines = 501;
// Has a table entry but no lines in any set, unlike kMissing, which has no entry at all; the two
// end with different events and logs.
constexpr int32_t kNoLines = 502;
constexpr int32_t kDirections = 503;
constexpr int32_t kBlankInSet = 504;
// Must stay out of the table built in SetUp, since the test of the missing entry expects the error
// that names this number.
constexpr int32_t kMissing = 599;

ManagedString* PieceText(const char* text) { return mr::StringFromUtf8(text); }

// Stands in for the keyboard: the key code travels boxed as an int32 over the event hub. Listeners
// run inside the send, so the tests check the result on the next line without running a frame.
void PostKey(int32_t key)
{
    EventHub::Instance()->SendWithData(WorldEventType("KeyCommand"), mr::ValueBox(mr::ClassOf<int32_t>(), &key));
}

// Each test gets its own world, doubles and save. The tests run in one player, though, so state
// held in statics and singletons (the overlay count, SceneReady, the level records) outlives the
// world, and a test that changes it sets it back.
class World_StoryPieces : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the rest of SetUp and the test body, but TearDown still runs,
        // so it has to cope with pointers that were never filled.
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        heroes = std::make_unique<herotest::HeroDoubles>(*world);
        moments = std::make_unique<momenttest::MomentDoubles>(*world);
        ASSERT_NE(moments->NewSave(), nullptr);
        // Each row is a story id followed by its line sets 0, 1 and 2. Story 501 therefore tells
        // "one" first in set 0, "uno" in set 1 and "first" in set 2. Changing a row changes the
        // line counts that the tests below step through.
        stories = std::make_unique<StoryDoubles>(
            *world, std::vector<storytest::StoryLines>{
                        {kThreeLines, {"one", "two", "three"}, {"uno", "dos"}, {"first"}},
                        {kNoLines, {}, {}, {}},
                        {kDirections, {"hello", kStoryDirectionOne, "after", std::string(" ") + kStoryDirectionTwo + " ", "end"}, {}, {}},
                        {7002, {"two done"}, {}, {}},
                        {kBlankInSet, {"first", "", "third"}, {}, {}},
                    });
        // Both ready marks are set before anything is made. A storyteller's actor flag starts
        // nothing while SceneReady is false, and a later test turns it off on purpose.
        GameFlow::Settings()->ready = Bool::From(true);
        herotest::HeroDoubles::SceneReady() = true;
        world->MakeMainCamera(Vector2(0.0f, 0.0f), 5.0f);
        world->MakeTouchManager();
        hero = heroes->MakeHero(herotest::HeroOptions{});
        LevelController::Instance()->SetHero(hero.hero);
        // Only these four types are recorded, so the KeyCommand and StoryCue events that the tests
        // send themselves do not appear in HubTypes.
        world->RecordHubEvents({"StoryStarted", "StoryLineNext", "StoryLineShown", "StoryEnded"});
    }
    void TearDown() override
    {
        // Checked for every test and before anything is destroyed: an exception in a component's
        // code ends up in this log and would not fail the test by itself.
        EXPECT_EQ(gameplaytest::LoggedExceptions(), Lines{});
        // The doubles were built on *world, so they go in the reverse order of their making and
        // the world goes last.
        stories.reset();
        moments.reset();
        heroes.reset();
        world.reset();
    }

    std::unique_ptr<GameplayWorld> world;
    std::unique_ptr<herotest::HeroDoubles> heroes;
    std::unique_ptr<momenttest::MomentDoubles> moments;
    std::unique_ptr<StoryDoubles> stories;
    herotest::HeroParts hero;
};

// The line counter is one-based and moves before the set's end is noticed: the start makes it 1,
// two taps make it 3, and the fourth advance makes it 4, finds no line and ends the story.
TEST_F(World_StoryPieces, AThreeLineSetIsToldByTapsAndEndsOnTheFourthWithTheHeroControlBack)
{
    StoryCharacter story = stories->MakeCharacter("Teller", 3.0f, kThreeLines);
    // The components do their start work in these frames, such as joining the hub and finding the
    // bubble. A story started before them would meet a piece that is not set up yet.
    world->Frames(2);
    // As the story step controller does: the hero without control, then the story.
    hero.hero->SetControl(Bool::From(false));
    // The arguments after the entry are the line set, whether the bubble is offset by the
    // character's side, and whether the screen overlay is shown; here set 0, no offset and the
    // overlay.
    story.piece->PlayStory(StoryTable::Get(kThreeLines), 0, Bool::From(false), Bool::From(true));
    EXPECT_EQ(StoryDoubles::OverlayCount(), 1);
    EXPECT_EQ(BubbleText(story.bubble), "one");
    const Lines afterFirst{"StoryStarted", "StoryLineShown"};
    EXPECT_EQ(HubTypes(), afterFirst);

    // Each tap (a touch released anywhere) advances one line.
    const Vector2 pixel(40.0f, 40.0f);
    const char* expected[] = {"two", "three"};
    for (const char* line : expected)
    {
        world->Tap(0, pixel, 2);
        // 30 frames are 0.6 s, well under the 2.0 s after which a stage direction goes on by
        // itself, so the new line can only come from the tap.
        world->Frames(30);
        EXPECT_EQ(BubbleText(story.bubble), line);
    }
    world->Tap(0, pixel, 2);
    world->Frames(30);
    // Eight events for three lines. StoryLineNext is sent before the story knows whether a line
    // follows, so the last tap gives a StoryLineNext that is followed by StoryEnded and not by
    // StoryLineShown.
    const Lines all{"StoryStarted", "StoryLineShown", "StoryLineNext", "StoryLineShown", "StoryLineNext",
                    "StoryLineShown", "StoryLineNext", "StoryEnded"};
    EXPECT_EQ(HubTypes(), all);
    EXPECT_EQ(story.piece->GetLineIndex(), 4);
    EXPECT_FALSE(story.piece->telling.IsTrue());
    EXPECT_FALSE(story.bubble->shown.IsTrue());
    EXPECT_EQ(StoryDoubles::OverlayCount(), 0);
    EXPECT_TRUE(hero.hero->HasControl().IsTrue());
    // Telling the story also marks it as seen in the save that SetUp made.
    EXPECT_FALSE(SaveManager::Instance()->IsStoryUnseen(kThreeLines).IsTrue());
    EXPECT_EQ(StoryDoubles::Current(story.rig), "idle_1") << "the end plays the idle loop";

    // Further taps reach no router: the story stays ended.
    world->Tap(0, pixel, 2);
    world->Frames(30);
    EXPECT_EQ(HubTypes().size(), all.size());
    EXPECT_EQ(gameplaytest::LoggedErrors(), Lines{});
}

// Both kinds of story without text must still go through the end. Without it the overlay would
// stay on the screen and the hero would stay without control, with no line left to tap away.
TEST_F(World_StoryPieces, AnEmptySetAndAMissingEntryEndAtOnceAndReleaseTheOverlayOnEveryStart)
{
    StoryCharacter empty = stories->MakeCharacter("Empty", 3.0f, kNoLines);
    StoryCharacter missing = stories->MakeCharacter("Missing", -3.0f, kMissing);
    world->Frames(2);

    // One row is one start of one character: the events it must send, and whether the missing
    // entry must be logged.
    struct Case
    {
        const char* what;
        StoryCharacter* story;
        int start;  // 0 PlayStory with the overlay, 1 the prompt's talk
        Lines events;
        bool error;
    };
    // StoryStarted needs an entry, so the empty set sends it and the missing id does not.
    // StoryEnded comes in all four rows, because whoever waits for the story's end waits in either
    // case.
    const Case cases[] = {
        {"empty set, PlayStory", &empty, 0, {"StoryStarted", "StoryEnded"}, false},
        {"empty set, talk", &empty, 1, {"StoryStarted", "StoryEnded"}, false},
        {"missing entry, PlayStory", &missing, 0, {"StoryEnded"}, true},
        {"missing entry, talk", &missing, 1, {"StoryEnded"}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The recordings and the overlay count are shared by all rows. They are emptied here so
        // that each row is compared with its own events only and a failure in one does not spill
        // into the next.
        gameplaytest::HubEvents().clear();
        gameplaytest::LoggedErrors().clear();
        StoryDoubles::OverlayCount() = 0;
        StoryPiece* piece = c.story->piece;
        if (c.start == 0)
            piece->PlayStory(piece->GetEntry(), 0, Bool::From(false), Bool::From(true));
        else
        {
            // The second way in: the piece is armed and then resumed by hand, which leaves out the
            // hero's walk that a start from the prompt puts in between.
            piece->ArmStory();
            piece->ResumeIfActive();
        }
        EXPECT_EQ(HubTypes(), c.events);
        EXPECT_EQ(StoryDoubles::OverlayCount(), 0) << "the overlay shown for the story is hidden by its end";
        EXPECT_FALSE(piece->telling.IsTrue());
        EXPECT_TRUE(hero.hero->HasControl().IsTrue());
        if (c.error)
            EXPECT_EQ(gameplaytest::LoggedErrors(), Lines{"StoryPiece: no story entry for id 599"});
        else
            EXPECT_EQ(gameplaytest::LoggedErrors(), Lines{});
        world->Frames(1);
    }
}

// The busy test comes before everything else in an advance: neither the counter nor the hub
// notices a swallowed one.
TEST_F(World_StoryPieces, ABusyBubbleSwallowsTheAdvanceAndTheLineCounterStays)
{
    StoryCharacter story = stories->MakeCharacter("Busy", 3.0f, kThreeLines);
    world->Frames(2);
    story.piece->PlayStory(StoryTable::Get(kThreeLines), 0, Bool::From(false), Bool::From(false));
    // Fatal, because the checks below compare with a counter that starts at 1.
    ASSERT_EQ(story.piece->GetLineIndex(), 1);
    story.bubble->busy = Bool::From(true);
    gameplaytest::HubEvents().clear();
    // Two ways into the advance, the direct call and the released touch, both stopped by the same
    // busy bubble.
    story.piece->AdvanceLine();
    story.piece->OnTouchReleased(Vector2(0.0f, 0.0f));
    EXPECT_EQ(story.piece->GetLineIndex(), 1);
    EXPECT_EQ(HubTypes(), Lines{});
    story.bubble->busy = Bool::From(false);
    story.piece->AdvanceLine();
    EXPECT_EQ(story.piece->GetLineIndex(), 2);
    EXPECT_EQ(BubbleText(story.bubble), "two");
    EXPECT_EQ(StoryDoubles::OverlayCount(), 0) << "a story played without the overlay shows none";
}

TEST_F(World_StoryPieces, AStageDirectionMakesTheCharacterActAndTheNextLineFollowsTwoSecondsLater)
{
    StoryCharacter story = stories->MakeCharacter("Actor", 3.0f, kDirections);
    world->Frames(2);
    story.piece->PlayStory(StoryTable::Get(kDirections), 0, Bool::From(false), Bool::From(true));
    EXPECT_EQ(BubbleText(story.bubble), "hello");
    // The number of times the bubble was shown so far. It tells a bubble that was only hidden from
    // one that was shown with the direction's text and then hidden.
    const int32_t shownBefore = story.bubble->shows;
    story.piece->AdvanceLine();
    // A direction takes a place in the set like any line, so the counter moves to 2 although no
    // text appears.
    EXPECT_EQ(story.piece->GetLineIndex(), 2);
    EXPECT_FALSE(story.bubble->shown.IsTrue()) << "a direction hides the bubble";
    EXPECT_EQ(story.bubble->shows, shownBefore);
    EXPECT_EQ(StoryDoubles::Current(story.rig), kRigDirectionAnim);
    // The reaction is queued behind the direction's animation, so the character passes from one to
    // the other without another call from the story.
    EXPECT_EQ(StoryDoubles::Queued(story.rig), kRigReactionOneAnim);
    EXPECT_EQ(story.rig->GetTalkSide(), 0);

    // No tap: 2.0 s later (100 frames of 0.02 s) the next line shows.
    world->Frames(95);
    // 95 frames are 1.9 s, just short of the wait; the 10 frames that follow make 2.1 s and pass
    // it. A change of the 2.0 s in the story code needs new frame counts here.
    EXPECT_EQ(story.piece->GetLineIndex(), 2);
    world->Frames(10);
    EXPECT_EQ(story.piece->GetLineIndex(), 3);
    EXPECT_EQ(BubbleText(story.bubble), "after");

    // The second direction with blanks around it is a spoken line.
    story.piece->AdvanceLine();
    // A direction is recognised by its whole text without trimming. One blank on either side is
    // enough to make it a line that the bubble shows.
    EXPECT_EQ(BubbleText(story.bubble), std::string(" ") + kStoryDirectionTwo + " ");
    // 110 frames are 2.2 s, longer than a direction's wait, so a continuation started by mistake
    // would have moved the counter to 5 by now.
    world->Frames(110);
    EXPECT_EQ(story.piece->GetLineIndex(), 4) << "a spoken line waits for a tap";
    EXPECT_EQ(gameplaytest::LoggedErrors(), Lines{});

    // An empty line is reported and waits (in a set's lines too: see the
    // next case); a line of blanks is spoken.
    story.piece->RunStageDirection(PieceText(""));
    EXPECT_EQ(gameplaytest::LoggedErrors(), Lines{kStoryEmptyLineText});
    world->Frames(110);
    EXPECT_EQ(story.piece->GetLineIndex(), 4);
}

// A line without text is not the same as a missing line: the set still counts three lines, and the
// second, empty one takes its place among them.
TEST_F(World_StoryPieces, AnEmptyLineInASetIsReportedAndTheTapAfterItGoesOnToTheNextLine)
{
    StoryCharacter story = stories->MakeCharacter("Gap", 3.0f, kBlankInSet);
    world->Frames(2);
    story.piece->PlayStory(StoryTable::Get(kBlankInSet), 0, Bool::From(false), Bool::From(true));
    EXPECT_EQ(BubbleText(story.bubble), "first");
    // The empty second line does not end the set: it is reported, the
    // bubble hides, and the story waits for the next tap.
    story.piece->AdvanceLine();
    EXPECT_EQ(story.piece->GetLineIndex(), 2);
    EXPECT_TRUE(story.piece->telling.IsTrue());
    EXPECT_FALSE(story.bubble->shown.IsTrue());
    EXPECT_EQ(gameplaytest::LoggedErrors(), Lines{kStoryEmptyLineText});
    world->Frames(110);
    EXPECT_EQ(story.piece->GetLineIndex(), 2) << "no continuation follows an empty line";
    // The counter goes from 2 to 3, which shows the empty line was passed once and neither
    // repeated nor skipped together with its neighbour.
    story.piece->AdvanceLine();
    EXPECT_EQ(BubbleText(story.bubble), "third");
    story.piece->AdvanceLine();
    EXPECT_FALSE(story.piece->telling.IsTrue()) << "the set ends after its third line";
    EXPECT_EQ(StoryDoubles::OverlayCount(), 0);
}

TEST_F(World_StoryPieces, ASetIsCountedWhenItsFirstLineShowsNotAtEachAdvance)
{
    // A line added to the text table in the middle of a story is not told
    // by it (its count was taken at its first line); the next telling
    // counts it.
    const auto addFourthLine = [](const char* text) {
        // The key is made of the story id, the line set and the one-based line number, here
        // story501.0.4. The same text fills all four text columns, so it does not matter which one
        // is read. The true argument keeps the rows already loaded; otherwise "two" and "three"
        // would be gone when the story reaches them.
        Localization::LoadFromText(
            mr::StringFromUtf8(WriteLocTable({LocRow{std::string("story") + std::to_string(kThreeLines) + ".0.4", text, text, text, text}}).c_str()),
            Bool::From(true));
    };
    StoryCharacter story = stories->MakeCharacter("Counted", 3.0f, kThreeLines);
    world->Frames(2);
    story.piece->PlayStory(StoryTable::Get(kThreeLines), 0, Bool::From(false), Bool::From(false));
    // The first line is already on show, so the count of three has been taken by now. Adding the
    // row before PlayStory would make this a set of four from the start.
    addFourthLine("four");
    for (const char* line : {"two", "three"})
    {
        story.piece->AdvanceLine();
        EXPECT_EQ(BubbleText(story.bubble), line);
    }
    story.piece->AdvanceLine();
    EXPECT_FALSE(story.piece->telling.IsTrue()) << "the story ends after the three lines it counted";
    story.piece->PlayStory(StoryTable::Get(kThreeLines), 0, Bool::From(false), Bool::From(false));
    for (int i = 0; i < 3; ++i)
        story.piece->AdvanceLine();
    EXPECT_EQ(BubbleText(story.bubble), "four") << "a new telling counts the set again";
    story.piece->AdvanceLine();
    EXPECT_FALSE(story.piece->telling.IsTrue());
}

TEST_F(World_StoryPieces, APieceOrTellerEnabledAgainRejoinsTheHubOnce)
{
    StoryCharacter story = stories->MakeCharacter("Rejoin", 3.0f, kThreeLines);
    StoryTeller* teller = stories->MakeTeller("RejoinTeller", -3.0f, kThreeLines);
    ManagedString* key = WorldEventType("KeyCommand");
    // Taken before the first frames, while neither component has joined, so the expected counts
    // are exact whatever else already listens to this key.
    const int32_t before = EventHub::Instance()->CountListeners(key);
    world->Frames(2);
    EXPECT_EQ(EventHub::Instance()->CountListeners(key), before + 2) << "both joined at their start";
    // A piece and a teller are different types, so the rows hold them by their common base and
    // both go through the same switches.
    const struct
    {
        const char* what;
        QuarnEngine::Behaviour* component;
    } cases[] = {{"the piece", story.piece}, {"the teller", teller}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Only the component under test leaves the hub, the other one stays: 2 listeners become 1
        // and then 2 again. A join without a matching leave would show up here as 3.
        c.component->set_enabled(Bool::From(false));
        EXPECT_EQ(EventHub::Instance()->CountListeners(key), before + 1) << "disabled, it left the hub";
        c.component->set_enabled(Bool::From(true));
        EXPECT_EQ(EventHub::Instance()->CountListeners(key), before + 2) << "enabled again, it is back once";
        // Switching the whole object off and on reaches the component by another way than its own
        // enabled switch, and must not add a second listener either.
        c.component->get_gameObject()->SetActive(Bool::From(false));
        c.component->get_gameObject()->SetActive(Bool::From(true));
        EXPECT_EQ(EventHub::Instance()->CountListeners(key), before + 2) << "its object activated again";
    }
    // Back on the hub, the piece hears the Space key again while its
    // character talks.
    story.piece->set_enabled(Bool::From(false));
    story.piece->set_enabled(Bool::From(true));
    story.piece->PlayStory(StoryTable::Get(kThreeLines), 0, Bool::From(false), Bool::From(false));
    // Set by hand because the piece ignores Space unless its character is playing a talk
    // animation; without it the counter would stay at 1 even with the piece back on the hub.
    story.rig->State()->SetAnimation(0, PieceText("talk_1"), Bool::From(true));
    PostKey(kStoryKeyAdvance);
    EXPECT_EQ(story.piece->GetLineIndex(), 2);
    story.piece->EndStory();
}

// The alternation is shared by all pieces and follows the order of the starts: left 0, right 1,
// right 0, left 1. If each piece kept its own turn, the second start would give set 0 and the
// third set 1.
TEST_F(World_StoryPieces, PromptStartsAlternateTheLineSetsAcrossTwoPieces)
{
    StoryCharacter left = stories->MakeCharacter("Left", -3.0f, kThreeLines);
    StoryCharacter right = stories->MakeCharacter("Right", 3.0f, kThreeLines);
    world->Frames(2);
    const struct
    {
        StoryCharacter* story;
        int32_t lineSet;
    } starts[] = {{&left, 0}, {&right, 1}, {&right, 0}, {&left, 1}};
    for (const auto& start : starts)
    {
        // Only the started piece's prompt is shown: E starts that one.
        left.prompt->get_gameObject()->SetActive(Bool::From(start.story == &left));
        right.prompt->get_gameObject()->SetActive(Bool::From(start.story == &right));
        // Both pieces hear the key, since both are on the hub; the one whose prompt is hidden
        // ignores it.
        PostKey(kStoryKeyStart);
        EXPECT_EQ(start.story->piece->GetLineSet(), start.lineSet);
        EXPECT_TRUE(start.story->piece->telling.IsTrue());
        EXPECT_FALSE(start.story->prompt->get_gameObject()->get_activeSelf().IsTrue()) << "the start hides the prompt";
        EXPECT_FALSE(hero.hero->HasControl().IsTrue()) << "the walk takes the hero's control";
        // The walk gets its target in these frames and not inside the key event, so checking
        // hasTarget right after the key would be too early.
        world->Frames(2);
        EXPECT_TRUE(hero.motor->hasTarget.IsTrue()) << "the hero walks to the stand point";
        // The talk begins from the scene's wiring; set 1 of the story has two lines.
        start.story->piece->ResumeIfActive();
        EXPECT_EQ(BubbleText(start.story->bubble), start.lineSet == 0 ? "one" : "uno");
        // Ends the story before the next start, giving the hero control again, so that the next
        // round's check that control was taken means something.
        start.story->piece->EndStory();
        world->Frames(2);
    }
    EXPECT_EQ(StoryDoubles::OverlayCount(), 0);
}

TEST_F(World_StoryPieces, SpaceAdvancesOrEndsOnlyWhileTheCharacterTalks)
{
    StoryCharacter story = stories->MakeCharacter("Space", 3.0f, kThreeLines);
    world->Frames(2);
    // Every pair of animation and key mode. The first two rows must leave the story untouched,
    // which shows that the talk test comes before the choice between advancing and ending.
    const struct
    {
        const char* what;
        const char* animation;
        bool keyEnds;
        int32_t lineIndex;
        bool telling;
    } cases[] = {
        {"idle, advancing", "idle_1", false, 1, true},
        {"idle, ending", "idle_1", true, 1, true},
        {"talking, advancing", "talk_1", false, 2, true},
        {"talking, ending", "talk_1", true, 1, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        story.piece->keyEndsStory = Bool::From(c.keyEnds);
        // Starting again sets the counter back to 1, so the rows do not depend on one another.
        story.piece->PlayStory(StoryTable::Get(kThreeLines), 0, Bool::From(false), Bool::From(false));
        // Comes after PlayStory so that it replaces whatever the start itself has put on track 0.
        story.rig->State()->SetAnimation(0, PieceText(c.animation), Bool::From(true));
        PostKey(kStoryKeyAdvance);
        // When the key ends the story the counter stays at 1: the end is called directly and not
        // reached by advancing past the last line.
        EXPECT_EQ(story.piece->GetLineIndex(), c.lineIndex);
        EXPECT_EQ(story.piece->telling.IsTrue(), c.telling);
        story.piece->EndStory();
    }
}

// Mode 0 shows the prompt wherever the hero is, mode 2 only with the hero near, and modes 1 and 3
// hide it. A disabled prompt stays hidden in every mode tried here.
TEST_F(World_StoryPieces, ThePromptFollowsItsModeTheHeroAndTheCharacter)
{
    StoryCharacter story = stories->MakeCharacter("Prompted", 1.0f, kThreeLines);
    world->Frames(2);
    // The prompt depends on the character too, so the table below holds only while the idle loop
    // plays; a failure here explains all the others.
    ASSERT_EQ(StoryDoubles::Current(story.rig), "idle_1");
    QuarnEngine::GameObject* prompt = story.prompt->get_gameObject();
    const struct
    {
        int32_t mode;
        bool heroNear, disabled, shown;
    } cases[] = {
        {0, false, false, true}, {2, true, false, true}, {2, false, false, false}, {1, true, false, false},
        {3, true, false, false}, {0, true, true, false}, {2, true, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " near " << c.heroNear << " disabled " << c.disabled);
        // Near is the character's own x of 1; far is 20, which is 19 units away.
        hero.hero->get_transform()->set_position(Vector3(c.heroNear ? 1.0f : 20.0f, 0.0f, 0.0f));
        // The move needs a frame before the piece can notice that the hero has come or gone, so it
        // has to come before UpdatePrompt.
        world->Frames(1);
        story.piece->promptDisabled = Bool::From(c.disabled);
        story.piece->UpdatePrompt(c.mode);
        EXPECT_EQ(prompt->get_activeSelf().IsTrue(), c.shown);
    }
    // The marker keeps its height and follows the character's x.
    story.character->get_transform()->set_position(Vector3(2.5f, 0.0f, 0.0f));
    // Mode 3 hides the marker but still moves it, so it is already in the right place when a later
    // mode shows it.
    story.piece->UpdatePrompt(3);
    const Vector3 at = prompt->get_transform()->get_position();
    EXPECT_FLOAT_EQ(at.x, 2.5f);
    EXPECT_FLOAT_EQ(at.y, 2.0f);
}

// The stand point lies 1.4 outside the anchor of the character's current side: -1 - 1.4 = -2.4 on
// side 1 and 1 + 1.4 = 2.4 on side 2.
TEST_F(World_StoryPieces, TheStandPointTapAreaAndBubbleOffsetFollowTheSide)
{
    StoryCharacter story = stories->MakeCharacter("Sides", 0.0f, kThreeLines);
    world->Frames(2);
    // Side 1: 1.4 left of the first anchor (at -1), the tap area there.
    EXPECT_FLOAT_EQ(story.piece->GetStandPoint().x, -2.4f);
    EXPECT_FLOAT_EQ(story.tapArea->get_transform()->get_position().x, -2.4f);
    story.rig->SetSides(2, 0);
    EXPECT_FLOAT_EQ(story.piece->GetStandPoint().x, 2.4f);
    // Placing with the flip moves both anchors by -1.08 and mirrors the area.
    story.detectArea->get_transform()->set_localPosition(Vector3(0.5f, 0.25f, 0.0f));
    // Worked through for side 2: the anchor goes from 1 to 1 - 1.08 = -0.08, and the tap area
    // follows to -0.08 + 1.4 = 1.32. The detect area changes only the sign of its local x, from
    // 0.5 to -0.5.
    story.piece->PlaceTapArea(Bool::From(true));
    EXPECT_NEAR(story.rig->secondSideAnchor->get_position().x, 1.0f - 1.08f, 1e-6);
    EXPECT_NEAR(story.tapArea->get_transform()->get_position().x, 1.0f - 1.08f + 1.4f, 1e-6);
    EXPECT_FLOAT_EQ(story.detectArea->get_transform()->get_localPosition().x, -0.5f);
    // The bubble's offset is (side - initial side) x 1.08.
    story.piece->PlayStory(StoryTable::Get(kThreeLines), 0, Bool::From(true), Bool::From(false));
    // The character began on side 1 and now stands on side 2, so the offset is (2 - 1) x 1.08.
    EXPECT_NEAR(story.bubble->offsetX, 1.08f, 1e-6);
}

TEST_F(World_StoryPieces, AnActorFlagStartsTheWalkWhenTheHeroIsLevelWithTheTapArea)
{
    StoryCharacter story = stories->MakeCharacter("Flagged", 3.0f, kThreeLines);
    ActorFlag* flag = story.piece->get_gameObject()->AddComponent<ActorFlag>();
    world->Frames(2);
    story.piece->ArmStory();
    // The flag is set by hand and the piece is told directly, so the test does not depend on how a
    // flag comes to change.
    flag->isSet = Bool::From(true);
    story.piece->OnActorFlagChanged(flag);
    EXPECT_TRUE(story.rig->IsActive().IsTrue());
    EXPECT_FALSE(hero.hero->HasControl().IsTrue());
    // 90 frames are 1.8 s and the 15 after them make 2.1 s, one check on each side of the wait.
    // Control is already gone during the wait, so the player cannot move the hero away before the
    // walk.
    world->Frames(90);
    EXPECT_FALSE(hero.motor->hasTarget.IsTrue()) << "the walk waits 2.0 s";
    world->Frames(15);
    EXPECT_TRUE(hero.motor->hasTarget.IsTrue());
    EXPECT_NEAR(hero.motor->targetX, story.piece->GetStandPoint().x, 1e-5);

    // The flag cleared: the walk stops and the hero gets control back.
    flag->isSet = Bool::From(false);
    story.piece->OnActorFlagChanged(flag);
    EXPECT_FALSE(story.rig->IsActive().IsTrue());
    EXPECT_TRUE(hero.hero->HasControl().IsTrue());

    // A hero without a solid box cannot be level with it.
    hero.hero->GetComponent<QuarnEngine::BoxCollider2D>()->set_isTrigger(Bool::From(true));
    // Clears the motor of the first walk before the flag is set a second time.
    hero.motor->Stop();
    flag->isSet = Bool::From(true);
    story.piece->OnActorFlagChanged(flag);
    EXPECT_EQ(gameplaytest::LoggedErrors(), Lines{kStoryNoHeroBoxText});
    EXPECT_TRUE(hero.hero->HasControl().IsTrue()) << "no walk starts";
}

// The story id is computed from the list: two satisfied entries give 7000 + 2 = 7002, which is the
// row with the single line "two done" in SetUp.
TEST_F(World_StoryPieces, TheStorytellerTellsSevenThousandPlusItsSatisfiedCount)
{
    constexpr int32_t kLevelA = 811, kLevelB = 812;
    StoryTeller* teller = stories->MakeTeller("Teller", 0.0f, 0);
    world->Frames(2);
    teller->TellByRequirements();
    EXPECT_EQ(gameplaytest::LoggedErrors(), Lines{kStoryNoRequirementListText});
    gameplaytest::LoggedErrors().clear();

    // Added after the first call and found by the next one without a frame in between, so the
    // teller looks for its list at each call and keeps no earlier answer.
    RequirementList* list = teller->get_gameObject()->AddComponent<RequirementList>();
    list->entries = mr::New<System::Collections::Generic::List<RequirementEntry*>>();
    for (int32_t level : {kLevelA, kLevelB})
    {
        RequirementEntry* entry = mr::New<RequirementEntry>();
        entry->levelId = level;
        // An empty item list asks for no items, which leaves the level's record as the only thing
        // the entry depends on.
        entry->itemIds = static_cast<ManagedArrayOf<int32_t>*>(mr::ArrayNew(mr::ClassOf<int32_t>(), 0));
        list->entries->Add(entry);
    }
    // The records belong to a manager that outlives the test, so they are emptied before use and
    // again at the end; leftovers would change the satisfied count.
    LevelStateManager::Instance()->levelRecords->Clear();
    teller->TellByRequirements();
    // A count of zero is a case of its own: no story 7000 is looked up and no error is logged.
    EXPECT_EQ(HubTypes(), Lines{}) << "none satisfied: no story";
    EXPECT_FALSE(teller->telling.IsTrue());

    gameplaytest::StoreTestLevelRecord(kLevelA, {});
    gameplaytest::StoreTestLevelRecord(kLevelB, {});
    teller->TellByRequirements();
    ASSERT_NE(teller->entry, nullptr);
    EXPECT_EQ(teller->entry->storyId, 7002);
    EXPECT_EQ(teller->lineSet, 0);
    EXPECT_EQ(HubTypes(), (Lines{"StoryStarted", "StoryLineShown"}));
    EXPECT_EQ(StoryDoubles::OverlayCount(), 1);
    // Space advances the teller's story: its only line was shown, so it ends.
    PostKey(kStoryKeyAdvance);
    EXPECT_EQ(HubTypes().back(), "StoryEnded");
    EXPECT_EQ(StoryDoubles::OverlayCount(), 0);
    // The end also switches off advancing by tap, so a later touch cannot move a story that is
    // over.
    EXPECT_FALSE(teller->tapAdvance.IsTrue());
    LevelStateManager::Instance()->levelRecords->Clear();
    EXPECT_EQ(gameplaytest::LoggedErrors(), Lines{});
}

TEST_F(World_StoryPieces, TheFadesReadTheLineSetAndTheLevelBuilderSetsTheStoryId)
{
    StoryCharacter story = stories->MakeCharacter("Read", 3.0f, kThreeLines);
    world->Frames(2);
    story.piece->PlayStory(StoryTable::Get(kThreeLines), 2, Bool::From(false), Bool::From(false));
    // The reader is shared by the whole program. It is kept here and put back below so that later
    // tests find the one they had.
    StoryPieceLineSetReader before = GetStoryPieceLineSetReader();
    InstallStoryPieceLineSetReader();
    // Starts at a value that is no line set, so a reader that returned true without writing would
    // be noticed.
    int32_t lineSet = -1;
    EXPECT_TRUE(GetStoryPieceLineSetReader()(story.piece, &lineSet));
    EXPECT_EQ(lineSet, 2);
    EXPECT_FALSE(GetStoryPieceLineSetReader()(hero.hero, &lineSet));
    SetStoryPieceLineSetReader(before);

    // Starts out with every entry empty; the install call fills in the story entries, and the test
    // calls only those.
    GameWorldServices table{};
    InstallStoryPieceEntries(table);
    QuarnEngine::GameObject* object = story.piece->get_gameObject();
    // The level builder hands over keys as text, and the piece stores the number read from it.
    EXPECT_TRUE(table.setStoryPieceKey(object, PieceText("1011")));
    EXPECT_EQ(story.piece->storyId, 1011);
    EXPECT_FALSE(table.setStoryPieceKey(object, PieceText("intro"))) << "a key that is no number is refused";
    EXPECT_FALSE(table.setStoryPieceKey(hero.hero->get_gameObject(), PieceText("3")));
    // Neither refused call changed the piece: the id is still the one from the accepted key.
    EXPECT_EQ(story.piece->storyId, 1011);
    EXPECT_TRUE(table.isStoryComponentOf(story.piece, object));
    EXPECT_FALSE(table.isStoryComponentOf(story.piece, hero.hero->get_gameObject()));
}
TEST_F(World_StoryPieces, AStoryCueTellsSetTwoAfterTheCharactersReactionUnderTheOverlay)
{
    StoryCharacter story = stories->MakeCharacter("Cued", 3.0f, kThreeLines);
    world->Frames(2);
    EventHub::Instance()->Send(WorldEventType("StoryCue"));
    EXPECT_TRUE(story.piece->telling.IsTrue());
    // The cue always picks set 2 and leaves the alternation of sets 0 and 1 to the prompt.
    EXPECT_EQ(story.piece->GetLineSet(), 2);
    EXPECT_FALSE(hero.hero->HasControl().IsTrue());
    EXPECT_EQ(StoryDoubles::Current(story.rig), kRigReactionTwoAnim);
    // The idle loop is queued behind the reaction, so the character comes to rest by itself while
    // the first line is already showing.
    EXPECT_EQ(StoryDoubles::Queued(story.rig), "idle_1");
    EXPECT_EQ(BubbleText(story.bubble), "first");
    EXPECT_FLOAT_EQ(story.bubble->offsetX, 0.0f) << "the initial side: no offset";
    EXPECT_EQ(StoryDoubles::OverlayCount(), 1);
    EXPECT_EQ(HubTypes(), (Lines{"StoryStarted", "StoryLineShown"}));
    // Set 2 of this story has one line, so a single advance ends it.
    story.piece->AdvanceLine();
    EXPECT_EQ(HubTypes().back(), "StoryEnded");
    EXPECT_EQ(StoryDoubles::OverlayCount(), 0);
    EXPECT_TRUE(hero.hero->HasControl().IsTrue());
}

TEST_F(World_StoryPieces, TheStorytellerStartsFromItsPromptAndFromItsActorFlag)
{
    StoryTeller* teller = stories->MakeTeller("Prompted", 0.0f, kThreeLines);
    QuarnEngine::GameObject* promptObject = world->MakeObject("TellerPrompt", Vector2(0.0f, 2.0f), teller->get_gameObject());
    // Wired before the first frames, because the teller hides its prompt at its start and must
    // know it by then.
    teller->prompt = promptObject->AddComponent<storytest::PromptDouble>();
    world->Frames(2);
    storytest::TextBubbleDouble* bubble = mr::As<storytest::TextBubbleDouble>(teller->bubble);
    ASSERT_NE(bubble, nullptr) << "found at start by its owner id";
    EXPECT_FALSE(promptObject->get_activeSelf().IsTrue()) << "the start hides the prompt";
    teller->UpdatePrompt(0);
    EXPECT_TRUE(promptObject->get_activeSelf().IsTrue()) << "mode 0 shows a teller's prompt whatever plays";

    // A teller talks at once: the first line is there as soon as the key event returns, without
    // the hero's walk that a piece starts first.
    PostKey(kStoryKeyStart);
    EXPECT_TRUE(teller->telling.IsTrue());
    EXPECT_FALSE(promptObject->get_activeSelf().IsTrue());
    EXPECT_FALSE(hero.hero->HasControl().IsTrue());
    EXPECT_EQ(BubbleText(bubble), "one");
    EXPECT_EQ(StoryDoubles::OverlayCount(), 1);
    PostKey(kStoryKeyAdvance);
    EXPECT_EQ(BubbleText(bubble), "two");
    teller->EndStory();
    EXPECT_EQ(StoryDoubles::OverlayCount(), 0);
    EXPECT_TRUE(hero.hero->HasControl().IsTrue());
    PostKey(kStoryKeyAdvance);
    EXPECT_EQ(BubbleText(bubble), "two") << "Space after the end advances nothing";

    // The actor flag: control off at once, the talk 0.1 s later.
    ActorFlag* flag = teller->get_gameObject()->AddComponent<ActorFlag>();
    flag->isSet = Bool::From(true);
    gameplaytest::HubEvents().clear();
    teller->OnActorFlagChanged(flag);
    // The teller counts as telling from the moment the flag is set, before any line or event,
    // which keeps the 0.1 s gap from looking idle.
    EXPECT_TRUE(teller->telling.IsTrue());
    EXPECT_FALSE(hero.hero->HasControl().IsTrue());
    // 2 frames are 0.04 s, still inside the 0.1 s delay; the 6 that follow make 0.16 s and pass
    // it.
    world->Frames(2);
    EXPECT_EQ(HubTypes(), Lines{});
    world->Frames(6);
    EXPECT_EQ(HubTypes(), (Lines{"StoryStarted", "StoryLineShown"}));
    EXPECT_EQ(BubbleText(bubble), "one");
    teller->EndStory();
    flag->isSet = Bool::From(false);
    // The end above has already returned control, so it is taken away again by hand; otherwise the
    // check below would hold even if clearing the flag did nothing.
    hero.hero->SetControl(Bool::From(false));
    teller->OnActorFlagChanged(flag);
    EXPECT_TRUE(hero.hero->HasControl().IsTrue());

    // While the scene changes the flag starts nothing.
    herotest::HeroDoubles::SceneReady() = false;
    flag->isSet = Bool::From(true);
    gameplaytest::HubEvents().clear();
    teller->OnActorFlagChanged(flag);
    // 10 frames are 0.2 s, twice the delay, so a talk that was merely postponed would have begun
    // by now.
    world->Frames(10);
    EXPECT_EQ(HubTypes(), Lines{});
    EXPECT_FALSE(teller->telling.IsTrue());
    // This mark is static and not part of the world, so it is set back before the test ends.
    herotest::HeroDoubles::SceneReady() = true;
    EXPECT_EQ(gameplaytest::LoggedErrors(), Lines{});
}

TEST_F(World_StoryPieces, TheLinkedObjectsTheInteractionAndTheMoveFollowThePiece)
{
    piecetest::PieceDoubles pieces(*world);
    StoryCharacter story = stories->MakeCharacter("Linked", 3.0f, kThreeLines);
    ActorFlag* flag = story.piece->get_gameObject()->AddComponent<ActorFlag>();
    // The flag's id list is what links a piece to level objects: 31 here matches the id given to
    // the holder, which has to be registered with the LevelController to be found by it.
    flag->ids->Add(31);
    WorldTouchController* holder = pieces.MakeHolder("Holder", Vector2(8.0f, 0.0f), 0, 0);
    holder->id = 31;
    LevelController::Instance()->RegisterLevelObject(holder);
    QuarnEngine::GameObject* bodyObject = story.rig->get_gameObject();
    QuarnEngine::CircleCollider2D* circle =
        world->MakeObject("Hand", Vector2(3.0f, 1.0f), bodyObject)->AddComponent<QuarnEngine::CircleCollider2D>();
    world->Frames(2);

    story.piece->SetLinkedObjectsActive(Bool::From(false));
    EXPECT_NE(holder->GetPieceLockFlags(), 0) << "the listed object is no longer touchable";
    // EndStory unlocks the linked objects itself, so a caller that locked them for a story needs
    // no second call.
    story.piece->EndStory();
    EXPECT_EQ(holder->GetPieceLockFlags(), 0) << "a story's end makes it touchable again";
    // The id stays in the list; the flag being disabled is enough for the piece to skip it.
    flag->set_enabled(Bool::From(false));
    story.piece->SetLinkedObjectsActive(Bool::From(false));
    EXPECT_EQ(holder->GetPieceLockFlags(), 0) << "a disabled flag links nothing";

    // Reads the switch of the area's box collider and not of its object, since turning interaction
    // off leaves the objects active.
    auto boxOn = [](QuarnEngine::Component* area) { return area->GetComponent<QuarnEngine::BoxCollider2D>()->get_enabled().IsTrue(); };
    story.piece->DisableInteraction();
    EXPECT_FALSE(boxOn(story.tapArea));
    EXPECT_FALSE(boxOn(story.detectArea));
    EXPECT_FALSE(circle->get_enabled().IsTrue()) << "the character's child colliders go off";
    story.piece->EnableInteraction();
    EXPECT_TRUE(boxOn(story.tapArea));
    EXPECT_TRUE(boxOn(story.detectArea));

    const Vector3 pieceAt = story.piece->get_transform()->get_position();
    const Vector3 bubbleAt = story.bubble->get_transform()->get_position();
    // The bubble must move along with the piece, or it would stay behind at the old place. One
    // axis is checked on each of the two objects.
    story.piece->MoveBy(Vector3(1.0f, -0.5f, 0.0f));
    EXPECT_FLOAT_EQ(story.piece->get_transform()->get_position().x, pieceAt.x + 1.0f);
    EXPECT_FLOAT_EQ(story.bubble->get_transform()->get_position().y, bubbleAt.y - 0.5f);
}

TEST_F(World_StoryPieces, TheLevelBuilderAndExporterValuesOfStoryComponents)
{
    StoryCharacter story = stories->MakeCharacter("Exported", 3.0f, kThreeLines);
    StoryTeller* teller = stories->MakeTeller("ExportedTeller", 0.0f, 0);
    ActorFlag* flag = teller->get_gameObject()->AddComponent<ActorFlag>();
    world->Frames(2);
    GameWorldServices table{};
    InstallStoryPieceEntries(table);

    // These values land in three places: the id and optionB (as promptDisabled) on the teller, and
    // the trigger event as the only id in the list of the ActorFlag beside it.
    GameStoryTellerValues values{};
    values.storyId = 7001;
    values.optionB = true;
    values.triggerEvent = 12;
    EXPECT_TRUE(table.setStoryTellerValues(teller->get_gameObject(), &values));
    EXPECT_EQ(teller->storyId, 7001);
    EXPECT_TRUE(teller->promptDisabled.IsTrue());
    // Fatal, because the next line reads element 0 of the list.
    ASSERT_EQ(flag->ids->size, 1);
    EXPECT_EQ(flag->ids->items->Data()[0], 12);
    EXPECT_FALSE(table.setStoryTellerValues(story.piece->get_gameObject(), &values)) << "no teller there";

    // The second argument is the kind to fall back on: an object without a story component, like
    // the hero below, gets it back unchanged.
    EXPECT_EQ(StoryElementKind(story.piece->get_gameObject(), kGameElementItem), kGameElementStoryPiece);
    EXPECT_EQ(StoryElementKind(teller->get_gameObject(), kGameElementItem), kGameElementStoryTeller);
    EXPECT_EQ(StoryElementKind(hero.hero->get_gameObject(), kGameElementItem), kGameElementItem);
    StoryPieceData* pieceRecord = mr::New<StoryPieceData>();
    ASSERT_TRUE(ReadStoryElement(story.piece->get_gameObject(), pieceRecord));
    // A piece's id is exported as text, the same form in which the level builder hands it in.
    EXPECT_EQ(mr::StringToUtf8(pieceRecord->key), std::to_string(kThreeLines));
    StoryTellerData* tellerRecord = mr::New<StoryTellerData>();
    ASSERT_TRUE(ReadStoryElement(teller->get_gameObject(), tellerRecord));
    EXPECT_EQ(tellerRecord->storyPieceID, 7001);
    EXPECT_TRUE(tellerRecord->optionB.IsTrue());
    EXPECT_EQ(tellerRecord->triggerEvent, 12);
    values.triggerEvent = -1;
    table.setStoryTellerValues(teller->get_gameObject(), &values);
    EXPECT_FALSE(flag->get_enabled().IsTrue()) << "a negative trigger disables the flag";
    ASSERT_TRUE(ReadStoryElement(teller->get_gameObject(), tellerRecord));
    // The exporter reports -1 for a disabled flag, so a teller without a trigger comes out with
    // the same value it was built from.
    EXPECT_EQ(tellerRecord->triggerEvent, -1);
    EXPECT_FALSE(ReadStoryElement(hero.hero->get_gameObject(), tellerRecord));
}

TEST_F(World_StoryPieces, TheRigTweenHelperSpinsItsObjectAfterItsDelay)
{
    QuarnEngine::GameObject* object = world->MakeObject("Spinner", Vector2(0.0f, 0.0f));
    RigTweenHelper* helper = object->AddComponent<RigTweenHelper>();
    world->Frames(1);
    helper->SpinQuarter();
    // The tween exists from the call on and counts while it still waits out its delay.
    EXPECT_EQ(TweenEngine::CountTweensOn(object), 1);
    // 15 frames are 0.3 s, inside the 0.4 s delay; 20 more make 0.7 s, when the spin must have
    // begun. The angle is only compared with zero, so the check does not depend on the easing's
    // exact value.
    world->Frames(15);
    EXPECT_FLOAT_EQ(object->get_transform()->GetEulerAngles().x, 0.0f) << "0.4 s of delay";
    world->Frames(20);
    EXPECT_NE(object->get_transform()->GetEulerAngles().x, 0.0f);
    EXPECT_EQ(gameplaytest::LoggedWarnings(), Lines{}) << "the easing and loop are known by name";
}
}  // namespace
