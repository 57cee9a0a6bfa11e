// The closing level's script, the closing character and the cut-scene
// callback components on real frames of the gameplay harness, the world's
// pieces, the hero and the hub behind recording doubles that note the
// frame of each call: the gate routine through gate 903 and otherwise,
// the walk's story entry, story ends with entries other than 9001 and
// 9002, the ending with and without every item collected (no music stop
// and no 4 s wait then), Trigger twice, Finish only while settled with the
// group's achievement, ObjectByHeroState's order, the callbacks' chains
// and the overlay released once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/DataTables.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/SaveData.h"
#include "Game/Core/SaveManager.h"
#include "Game/Visuals/EndingScripts.h"
#include "Game/Visuals/MapPanZoom.h"
#include "Game/Visuals/SequenceHelpers.h"
#include "Game/Visuals/SpriteHints.h"
#include "Game/World/Hero/ColliderSwitchObject.h"
#include "Game/World/SequenceWorldEntries.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Game/Visuals/Testing/AnimatorStandIn.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"

using gameplaytest::GameplayWorld;
using QuarnEngine::Vector2;

namespace endtest
{
// The save-state show object and the mover: their messages noted.
struct HintDouble : QuarnEngine::MonoBehaviour
{
    // Nothing here sets the two counters, so an expectation of 1 after one message rests on the
    // component starting out zeroed.
    int32_t shown;
    int32_t other;
    void Show() { ++shown; }
    void Other() { ++other; }
};
}  // namespace endtest

QUARN_DECLARE_MANAGED_TYPE(endtest::HintDouble);
QUARN_DEFINE_MANAGED_TYPE(endtest::HintDouble)
{
    builder.Name("GameWorldTests", "EndingHintDouble").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("shown", &endtest::HintDouble::shown);
    // The save-state show object's and the mover's messages.
    builder.Method(kSaveShowHideMessage, &endtest::HintDouble::Show, kMethodAttrPublic);
    // The tween and mover messages both land in Other, so shown counts hide messages alone. The
    // ending test uses this: after the tween has been asked for, shown must still be 1.
    builder.Method(kSaveShowTweenMessage, &endtest::HintDouble::Other, kMethodAttrPublic);
    builder.Method(kMoverStartMessage, &endtest::HintDouble::Other, kMethodAttrPublic);
}

namespace
{
using endtest::HintDouble;

void AddEndingTestClasses(mr::AssemblyBuilder& assembly) { assembly.Add<HintDouble>(); }
// The comma expression runs left to right during static initialisation, so the classes are
// registered before SetUp starts the player. SetUp then asserts the flag.
const bool s_EndingClassesAdded =
    (RegisterGameBehaviours(), RegisterGameVisuals(), gameplaytest::AddGameplayTestClasses(&AddEndingTestClasses), true);

// State shared by the service doubles below. They are plain function pointers with no context
// argument, so they can reach the running test just through this recorder. The object pointers
// belong to the current world and are replaced in SetUp.
struct EndRecorder
{
    GameplayWorld* world = nullptr;
    int startFrame = 0;
    std::vector<std::string> calls;
    ManagedObject* hero = nullptr;
    ManagedObject* item = nullptr;
    // The story entry of a piece, written by EndShowEntry or directly by a test and read back by
    // EndShownEntry. Mark leaves it alone, so a test may set an entry and then mark.
    std::map<ManagedObject*, int32_t> entries;
    bool zoneActive = false;
};
EndRecorder& EndRec()
{
    static EndRecorder recorder;
    return recorder;
}

// An object that is no component, or null, gives the text "null" rather than failing, so a wrong
// argument shows up in the compared notes.
std::string EndName(ManagedObject* object)
{
    auto* component = mr::As<QuarnEngine::Component>(object);
    return component != nullptr ? mr::StringToUtf8(component->get_gameObject()->get_name()) : std::string("null");
}

// "<whole seconds since the mark> <call>": each wait resumes on the first
// frame past its time, so a note is at most a few frames late.
void EndNote(const std::string& call)
{
    const int frames = EndRec().world != nullptr ? EndRec().world->FrameNumber() - EndRec().startFrame : 0;
    char time[32];
    // The time is cut down to tenths. The 0.2 added before the floor keeps a product that rounds
    // just under a tenth from falling to the one before. With a step of 0.02 s, 101 frames give
    // 20.2 + 0.2 = 20.4, noted as 2.0.
    std::snprintf(time, sizeof(time), "%.1f ", std::floor(frames * GameplayWorld::kFrameStep * 10.0 + 0.2) / 10.0);
    EndRec().calls.push_back(time + call);
}

ManagedObject* EndGetHero() { return EndRec().hero; }
void EndStopMotor(ManagedObject*) { EndNote("stop hero"); }
void EndControl(ManagedObject*, bool on) { EndNote(std::string("control ") + (on ? "on" : "off")); }
void EndLevelControl(bool control, bool pointer)
{
    // The pointer word is added just when that flag is on, so the expected text "level control
    // off" also proves that pointer was false.
    EndNote(std::string("level control ") + (control ? "on" : "off") + (pointer ? " pointer" : ""));
}
void EndAchievement(ManagedString* id, double) { EndNote("achievement " + mr::StringToUtf8(id)); }
// The three known ids share one object, so the notes show the order of the calls on items but not
// which id was looked up. Another id gives null.
ManagedObject* EndItem(int32_t id) { return id == 904 || id == 5 || id == 6 ? EndRec().item : nullptr; }
void EndMark(ManagedObject*, bool shown, bool tell)
{
    EndNote(std::string("item ") + (shown ? "shown" : "cleared") + (tell ? " told" : ""));
}
void EndPortal(ManagedObject*, bool open) { EndNote(std::string("portal ") + (open ? "open" : "closed")); }
void EndRequirement(ManagedObject*, bool shown) { EndNote(std::string("requirement ") + (shown ? "shown" : "hidden")); }
// The target's y is dropped and x is cut to a whole number; the walk target at x 30 is noted as
// "walk to 30".
void EndWalk(ManagedObject*, float x, float) { EndNote("walk to " + std::to_string(int(x))); }
void EndShowEntry(ManagedObject* piece, int32_t entry)
{
    EndRec().entries[piece] = entry;
    EndNote("story entry " + std::to_string(entry));
}
// A piece with no entry reads as 0, which is one of the entries the story test expects to be
// ignored. The lookup uses find so that reading adds nothing to the map.
int32_t EndShownEntry(ManagedObject* piece)
{
    auto found = EndRec().entries.find(piece);
    return found != EndRec().entries.end() ? found->second : 0;
}
void EndEnterGate(int32_t gate) { EndNote("enter gate " + std::to_string(gate)); }
// No time goes in front, unlike the other notes, so the fade test can cut red out at position 5
// and alpha at position 10. Green and blue are not noted.
void EndTint(ManagedObject*, float r, float, float, float a)
{
    char text[48];
    std::snprintf(text, sizeof(text), "tint %.2f %.2f", r, a);
    EndRec().calls.push_back(text);
}
void EndOverlayHide() { EndNote("overlay hide"); }
// An object not named Zone is refused and *active is left untouched. The hint zone test passes the
// character's own transform to reach this path.
bool EndZoneFlag(ManagedObject* zone, bool* active)
{
    if (EndName(zone) != "Zone")
        return false;
    *active = EndRec().zoneActive;
    return true;
}
void EndBubbleShow(ManagedString* text, bool localize, float x, float)
{
    EndNote("bubble " + mr::StringToUtf8(text) + (localize ? " localized" : "") + " at " + std::to_string(int(x)));
}
void EndBubbleHide() { EndNote("bubble hide"); }
// Gives a camera trigger for whatever object is asked about, so the bridge's pan always has
// something to run on.
ManagedObject* EndTriggerOn(QuarnEngine::GameObject*) { return EndRec().item; }
void EndPanTo(ManagedObject*, float x, float y, float seconds, int32_t easing)
{
    char text[64];
    std::snprintf(text, sizeof(text), "pan %g,%g over %g easing %d", x, y, seconds, easing);
    EndNote(text);
}
void EndSceneEnd(ManagedObject* object) { EndNote("end scene " + EndName(object)); }

// Puts the doubles into the world, sequence and UI service tables, and holds the earlier tables to
// restore them. The tables are members because their addresses are handed out and must stay valid
// until TearDown. Tests also fill further entries after SetUp and count on those being reached.
class Visuals_EndingScripts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_EndingClassesAdded);
        // The player's start reports its trouble as text; an empty string means it started.
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        m_AnimatorStandIn = visualstest::InstallAnimatorStandIn();
        visualstest::KnowAnimatorStates({kEndingState, kCharacterCloseState});
        world = std::make_unique<GameplayWorld>();
        // Drops the story entries of the test before, whose keys are objects of an earlier world.
        // The world pointer has to follow this line, as the reset clears it too.
        EndRec() = EndRecorder{};
        EndRec().world = world.get();
        EndRec().hero = world->MakeObject("Hero", Vector2(0.0f, 0.0f))->get_transform();
        EndRec().item = world->MakeObject("Item904", Vector2(0.0f, 0.0f))->get_transform();
        previousWorld = GetGameWorldServices();
        // Starts from a copy of the table in force, so entries not replaced below keep their usual
        // functions. The sequence table further down starts empty instead, and a test that needs
        // more of it adds the entries itself.
        worldTable = previousWorld != nullptr ? *previousWorld : GameWorldServices{};
        worldTable.getHero = &EndGetHero;
        worldTable.heroStopMotor = &EndStopMotor;
        worldTable.heroSetControl = &EndControl;
        worldTable.setHeroControl = &EndLevelControl;
        worldTable.reportAchievementProgress = &EndAchievement;
        // Taken out of the copy, so no level object state is written through this table during the
        // tests.
        worldTable.setLevelObjectState = nullptr;
        SetGameWorldServices(&worldTable);
        previousSequence = GetSequenceWorldServices();
        sequenceTable = SequenceWorldServices{};
        sequenceTable.findRegisteredItem = &EndItem;
        sequenceTable.markItemShown = &EndMark;
        sequenceTable.setItemPortalOpen = &EndPortal;
        sequenceTable.setRequirementShown = &EndRequirement;
        sequenceTable.heroWalkTo = &EndWalk;
        sequenceTable.storyShowEntry = &EndShowEntry;
        sequenceTable.storyShownEntry = &EndShownEntry;
        sequenceTable.enterGate = &EndEnterGate;
        sequenceTable.heroSetTint = &EndTint;
        SetSequenceWorldServices(&sequenceTable);
        previousUi = GetGameUiServices();
        uiTable = previousUi != nullptr ? *previousUi : GameUiServices{};
        uiTable.hideScreenOverlay = &EndOverlayHide;
        SetGameUiServices(&uiTable);
        // Flow, level state and save are singletons that outlive a test, so the settled flag, the
        // gate and the group's completion are put to known values here.
        GameFlow::Settings()->ready = Bool::From(true);
        LevelStateManager::Instance()->targetGate = 0;
        LevelStateManager::Instance()->SetGroupCompleted(Bool::From(false));
        // StoryEnded and PairClosed are left out because the tests send those themselves; a check
        // for no hub events would otherwise see the test's own messages.
        world->RecordHubEvents({"HudHide", "HudShow", "LevelLoopFadeOut", "CharacterClosed", "CharacterFinished"});
        gameplaytest::HubEvents().clear();
        SetSave(false, false);
    }
    void TearDown() override
    {
        GameFlow::Settings()->ready = Bool::From(true);
        LevelStateManager::Instance()->SetGroupCompleted(Bool::From(false));
        SetGameUiServices(previousUi);
        SetSequenceWorldServices(previousSequence);
        SetGameWorldServices(previousWorld);
        SaveManager::Instance()->data = nullptr;
        world.reset();
    }

    // A save in memory, its ending-seen flag and its collected count at the
    // table's total or one short (an empty table: no items to miss).
    static void SetSave(bool endingSeen, bool allCollected)
    {
        SaveManager* save = SaveManager::Instance();
        save->data = SaveManager::NewSaveData(mr::StringFromUtf8("device"));
        save->data->progressFlag = Bool::From(endingSeen);
        // The order matters: EnsureCurrentGroup works on the group chosen here, and
        // GetCurrentGroup needs its entry to exist. The current group stays 96 afterwards, so a
        // test that depends on another number sets it after this call.
        LevelStateManager::Instance()->SetCurrentGroup(96);
        save->EnsureCurrentGroup();
        const int32_t total = LevelInfoTable::TotalCount();
        // The two cases differ for an empty table as well: a total of 0 gives 0 or -1.
        save->GetCurrentGroup()->best = allCollected ? total : total - 1;
    }

    // Starts a new stretch of notes: times count from this frame, and calls and hub events begin
    // empty. The animator's Played list is not touched, so tests clear that themselves.
    void Mark()
    {
        EndRec().startFrame = world->FrameNumber();
        EndRec().calls.clear();
        gameplaytest::HubEvents().clear();
    }

    // The closing level's script, made inactive and enabled by the caller.
    LevelEventSequence* MakeSequence(HintObject** hint)
    {
        QuarnEngine::GameObject* object = world->MakeObject("Closing", Vector2(0.0f, 0.0f));
        // Inactive before the script is added, so its routine starts when the caller activates the
        // object, by which time the fields below are filled.
        object->SetActive(Bool::From(false));
        object->AddComponent<QuarnEngine::Animator>();
        LevelEventSequence* sequence = object->AddComponent<LevelEventSequence>();
        QuarnEngine::GameObject* hintObject = world->MakeObject("Hint", Vector2(0.0f, 0.0f));
        world->AddBox(hintObject, Vector2(1.0f, 1.0f));
        *hint = hintObject->AddComponent<HintObject>();
        (*hint)->other = world->MakeObject("HintOther", Vector2(0.0f, 0.0f));
        (*hint)->spriteRenderer = world->MakeObject("HintSprite", Vector2(0.0f, 0.0f))->AddComponent<QuarnEngine::SpriteRenderer>();
        sequence->hintObject = *hint;
        HintDouble* saveShow = world->MakeObject("SaveShow", Vector2(0.0f, 0.0f))->AddComponent<HintDouble>();
        sequence->saveShow = saveShow;
        // The tween's 1 s and the mover's 0.5 s are part of the ending test's timeline; changing
        // either moves the frame counts there.
        sequence->saveShowSeconds = 1.0f;
        // One double stands for both the save-state show object and the mover, and its two
        // counters tell the hide message from the others.
        sequence->mover = saveShow;
        sequence->moverSeconds = 0.5f;
        sequence->storyPiece = world->MakeObject("Story", Vector2(0.0f, 0.0f))->get_transform();
        sequence->walkTarget = world->MakeObject("End", Vector2(30.0f, 0.0f))->get_transform();
        sequence->requirementShow = world->MakeObject("Requirement", Vector2(0.0f, 0.0f))->get_transform();
        return sequence;
    }

    std::unique_ptr<visualstest::AnimatorStandInScope> m_AnimatorStandIn;
    std::unique_ptr<GameplayWorld> world;
    const GameWorldServices* previousWorld = nullptr;
    GameWorldServices worldTable{};
    const SequenceWorldServices* previousSequence = nullptr;
    SequenceWorldServices sequenceTable{};
    const GameUiServices* previousUi = nullptr;
    GameUiServices uiTable{};
};
}  // namespace

TEST_F(Visuals_EndingScripts, TheGateRoutineOpensWithTheHintUnlessTheHeroCameThroughGate903)
{
    // The hint needs all three: no skipped intro, a gate other than 903 and the ending seen.
    // Skipping the intro and coming through gate 903 lead to the same notes: the portal closed and
    // the rest after 0.1 s instead of 2 s.
    const struct
    {
        const char* name;
        bool skipIntro;
        int32_t targetGate;
        bool endingSeen;
        int hints;
        std::vector<std::string> calls;
    } cases[] = {
        {"open, the ending seen", false, 0, true, 1, {"0.0 portal open", "2.0 requirement shown", "2.0 item shown told"}},
        {"open, the ending not seen", false, 0, false, 0, {"0.0 portal open", "2.0 requirement shown", "2.0 item shown told"}},
        {"through gate 903", false, 903, true, 0, {"0.0 portal closed", "0.1 requirement shown", "0.1 item shown told"}},
        {"the intro skipped", true, 0, true, 0, {"0.0 portal closed", "0.1 requirement shown", "0.1 item shown told"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        HintObject* hint = nullptr;
        LevelEventSequence* sequence = MakeSequence(&hint);
        sequence->skipIntro = Bool::From(c.skipIntro);
        LevelStateManager::Instance()->targetGate = c.targetGate;
        SetSave(c.endingSeen, false);
        // Marked right before activation, so the expected 0.0, 0.1 and 2.0 count from the moment
        // the script is enabled.
        Mark();
        sequence->get_gameObject()->SetActive(Bool::From(true));
        // 150 frames are 3 s at a step of 0.02 s, enough to pass the longer 2 s wait.
        world->Frames(150);
        EXPECT_EQ(EndRec().calls, c.calls);
        // The hint object swaps two objects: its other one is active while the hint is not shown,
        // and the sprite's object while it is.
        EXPECT_EQ(hint->other->get_activeSelf().IsTrue(), c.hints == 0) << "the hint shown";
        EXPECT_EQ(hint->spriteRenderer->get_gameObject()->get_activeSelf().IsTrue(), c.hints == 1);
        EXPECT_EQ(static_cast<HintDouble*>(sequence->saveShow)->shown, 1) << "the groups hidden";
        // The rounds share one world, so the finished script is switched off before the next one
        // is made; left active, it could add its own notes to the next round.
        sequence->get_gameObject()->SetActive(Bool::From(false));
    }
}

TEST_F(Visuals_EndingScripts, TheWalkPicksTheEntryAndOnlyEntries9001And9002EndTheStory)
{
    const struct
    {
        const char* name;
        bool allCollected;
        int32_t entry;
    } walks[] = {{"an item missing", false, 9001}, {"every item collected", true, 9002}};
    for (const auto& c : walks)
    {
        SCOPED_TRACE(c.name);
        HintObject* hint = nullptr;
        LevelEventSequence* sequence = MakeSequence(&hint);
        sequence->get_gameObject()->SetActive(Bool::From(true));
        // Lets the gate routine run out first, so that after Mark the notes come from WalkToEnd
        // alone.
        world->Frames(150);
        // The save is changed after the script was enabled, which shows that the entry is picked
        // from the collected count at the time of the walk.
        SetSave(false, c.allCollected);
        Mark();
        sequence->WalkToEnd();
        // No frame passes between the call and this check, so all three calls must happen inside
        // WalkToEnd and in this order.
        EXPECT_EQ(EndRec().calls, std::vector<std::string>({"0.0 control off", "0.0 walk to 30", "0.0 story entry " +
                                                                                                       std::to_string(c.entry)}));
        sequence->get_gameObject()->SetActive(Bool::From(false));
    }

    HintObject* hint = nullptr;
    LevelEventSequence* sequence = MakeSequence(&hint);
    sequence->get_gameObject()->SetActive(Bool::From(true));
    world->Frames(150);
    ManagedObject* other = world->MakeObject("OtherStory", Vector2(0.0f, 0.0f))->get_transform();
    EventHub* hub = EventHub::Instance();
    // 9000 and 9003 sit directly beside the two accepted entries and would expose a range test
    // that is off by one. 0 is what a piece without an entry reads as.
    for (int32_t entry : {0, 9000, 9003, 12})
    {
        SCOPED_TRACE(entry);
        EndRec().entries[other] = entry;
        Mark();
        // Both messages are sent with the same piece, so neither may start the ending for such an
        // entry. The 400 frames that follow are about 8 s, well past the ending's first wait of
        // 1.5 s.
        hub->SendWithData(mr::StringFromUtf8("StoryEnded"), other);
        hub->SendWithData(mr::StringFromUtf8("PairClosed"), other);
        world->Frames(400);
        EXPECT_TRUE(EndRec().calls.empty());
        EXPECT_TRUE(gameplaytest::HubEvents().empty());
    }
    // A story end without data does nothing either.
    Mark();
    hub->Send(mr::StringFromUtf8("StoryEnded"));
    world->Frames(100);
    EXPECT_TRUE(EndRec().calls.empty());
}

TEST_F(Visuals_EndingScripts, TheEndingStopsTheMusicAndWaitsOnlyWhenAnItemIsMissing)
{
    const struct
    {
        const char* name;
        bool allCollected;
        int32_t entry;
        std::vector<std::string> events;
    } cases[] = {
        {"an item missing", false, 9001, {"HudHide", "LevelLoopFadeOut"}},
        {"every item collected", true, 9002, {"HudHide"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        HintObject* hint = nullptr;
        LevelEventSequence* sequence = MakeSequence(&hint);
        sequence->get_gameObject()->SetActive(Bool::From(true));
        world->Frames(150);
        // Set after the gate routine is over and before the story ends, since the ending compares
        // the collected count to choose between the two courses.
        SetSave(false, c.allCollected);
        // The round before leaves the group completed, and the check after the tween expects it
        // not to be yet.
        LevelStateManager::Instance()->SetGroupCompleted(Bool::From(false));
        visualstest::Played().clear();
        // The entry is written directly in place of a walk, so the ending is tested on its own.
        EndRec().entries[sequence->storyPiece] = c.entry;
        Mark();
        EventHub::Instance()->SendWithData(mr::StringFromUtf8("StoryEnded"), sequence->storyPiece);
        EXPECT_EQ(EndRec().calls, std::vector<std::string>({"0.0 level control off"}));
        // At 0.02 s a frame, 74 frames are 1.48 s, just short of the 1.5 s wait. Six more make 1.6
        // s, which leaves room for the wait to resume a few frames late.
        world->Frames(74);
        EXPECT_TRUE(gameplaytest::HubEvents().empty()) << "not before 1.5 s";
        world->Frames(6);
        EXPECT_EQ(gameplaytest::HubEvents(), std::vector<std::string>({"HudHide"})) << "after 1.5 s";
        EXPECT_EQ(static_cast<HintDouble*>(sequence->saveShow)->shown, 1) << "its tween not a hide";
        // Now 180 frames, or 3.6 s: past 1.5 s plus the 1 s tween and the 0.5 s move, which makes
        // 3 s, but short of the 5 s at which the group is completed.
        world->Frames(100);
        // A note holds the object's name, the state, the layer and the start time.
        EXPECT_EQ(visualstest::Played(), std::vector<std::string>({"Closing Ending -1 -inf"})) << "after the tween and the move";
        EXPECT_FALSE(LevelStateManager::Instance()->IsGroupCompleted().IsTrue());
        EXPECT_TRUE(GameFlow::Settings()->IsFirstScene().IsTrue());
        // 260 frames in all, 5.2 s, just past the further 2 s wait that ends at 5 s.
        world->Frames(80);
        EXPECT_TRUE(LevelStateManager::Instance()->IsGroupCompleted().IsTrue()) << "after 2 s more";
        EXPECT_TRUE(SaveManager::Instance()->GetProgressFlag().IsTrue());
        EXPECT_EQ(gameplaytest::HubEvents(), c.events);
        // The scene change begins at once with every item, 4 s later without.
        const bool settledBefore = GameFlow::Settings()->IsFirstScene().IsTrue();
        // IsFirstScene reads true here for as long as no scene change has begun, so it serves as
        // the sign of one.
        EXPECT_EQ(settledBefore, !c.allCollected);
        if (!c.allCollected)
        {
            // This brings the round to 450 frames, or 9 s, where the 4 s wait begun at about 5 s
            // is not over yet; ten more frames carry it past.
            world->Frames(190);
            EXPECT_TRUE(GameFlow::Settings()->IsFirstScene().IsTrue()) << "not before 4 s";
            world->Frames(10);
            EXPECT_FALSE(GameFlow::Settings()->IsFirstScene().IsTrue()) << "the closing scene is loading";
        }
        // The scene change begun in this round leaves the flow unsettled, while the next round
        // expects to start settled.
        GameFlow::Settings()->ready = Bool::From(true);
        sequence->get_gameObject()->SetActive(Bool::From(false));
    }
}

TEST_F(Visuals_EndingScripts, TheCharacterClosesOnceAndFinishesOnlyWhileTheSceneIsSettled)
{
    QuarnEngine::GameObject* stateObject = world->MakeObject("After", Vector2(0.0f, 0.0f));
    ObjectByHeroState* state = stateObject->AddComponent<ObjectByHeroState>();
    state->target = world->MakeObject("Shown", Vector2(0.0f, 0.0f));
    // Both ids are known to EndItem, so the shown and the cleared note each have an item to act
    // on.
    state->itemId = 5;
    state->secondItemId = 6;
    QuarnEngine::GameObject* object = world->MakeObject("Character", Vector2(0.0f, 0.0f));
    CharacterAnimatorDriver* driver = object->AddComponent<CharacterAnimatorDriver>();
    driver->animator = object->AddComponent<QuarnEngine::Animator>();
    // Replaces the 96 left by SetUp, because Finish builds its report from the current group and
    // the test expects group_3_closed.
    LevelStateManager::Instance()->SetCurrentGroup(3);
    // One frame lets the driver start, find the state object in the scene and hide that object's
    // target.
    world->Frames(1);
    EXPECT_EQ(driver->heroState, state) << "found in the scene";
    EXPECT_FALSE(state->target->get_activeSelf().IsTrue());
    EXPECT_TRUE(visualstest::Played().empty());

    Mark();
    driver->Trigger();
    // The second call must leave no trace: one Close played, one stop and one pair of hub events.
    driver->Trigger();
    EXPECT_EQ(visualstest::Played(), std::vector<std::string>({"Character Close -1 0"})) << "once";
    EXPECT_EQ(EndRec().calls, std::vector<std::string>({"0.0 stop hero", "0.0 control off"}));
    EXPECT_EQ(gameplaytest::HubEvents(), std::vector<std::string>({"CharacterClosed", "HudHide"}));
    EXPECT_TRUE(LevelStateManager::Instance()->IsGroupCompleted().IsTrue());

    // During a scene change Finish does nothing.
    Mark();
    // Clearing the flag by hand imitates a scene change in progress. The call that follows
    // succeeds once the flag is back, so the refused one has not used Finish up.
    GameFlow::Settings()->ready = Bool::From(false);
    driver->Finish();
    EXPECT_TRUE(EndRec().calls.empty());
    EXPECT_TRUE(gameplaytest::HubEvents().empty());
    GameFlow::Settings()->ready = Bool::From(true);
    driver->Finish();
    EXPECT_EQ(EndRec().calls, std::vector<std::string>({"0.0 item shown told", "0.0 item cleared", "0.0 achievement group_3_closed"}));
    EXPECT_EQ(gameplaytest::HubEvents(), std::vector<std::string>({"HudShow", "CharacterFinished"}));
    EXPECT_TRUE(state->target->get_activeSelf().IsTrue());

    // A group outside 1 to 8 reports nothing; a gate id goes before the item.
    Mark();
    LevelStateManager::Instance()->SetCurrentGroup(9);
    state->gateId = 42;
    // Finish runs in full again, as it has no once-only guard like Trigger's. Gate 42 takes the
    // place of showing the first item, the second item is still cleared, and group 9 adds no
    // achievement.
    driver->Finish();
    EXPECT_EQ(EndRec().calls, std::vector<std::string>({"0.0 enter gate 42", "0.0 item cleared"}));
    // 0 and 8 test the ends of the range: just below it there is no name, and its last group still
    // has one.
    EXPECT_EQ(CharacterGroupAchievement(0), nullptr);
    EXPECT_STREQ(CharacterGroupAchievement(8), "group_8_closed");

    // The hint zone's message: left, the bubble hides; entered, the
    // character's hint shows, but not once it has closed.
    worldTable.readHintZoneFlag = &EndZoneFlag;
    uiTable.showHintBubble = &EndBubbleShow;
    uiTable.hideHintBubble = &EndBubbleHide;
    QuarnEngine::Component* zone = world->MakeObject("Zone", Vector2(4.0f, 0.0f))->get_transform();
    Mark();
    EndRec().zoneActive = false;
    // Four calls leave two notes. Inactive zone: the bubble hides. Active zone with the character
    // done: nothing. Active with done cleared: the hint shows at the zone's x of 4. Last, an
    // object that is no hint zone: nothing.
    driver->OnHintZone(zone);
    EndRec().zoneActive = true;
    driver->OnHintZone(zone);
    driver->done = Bool::From(false);
    driver->OnHintZone(zone);
    driver->OnHintZone(object->get_transform());
    EXPECT_EQ(EndRec().calls, std::vector<std::string>({"0.0 bubble hide", "0.0 bubble hint_character localized at 4"}));
    driver->done = Bool::From(true);

    // A group finished before: the close state at its end, no trigger.
    QuarnEngine::GameObject* later = world->MakeObject("Later", Vector2(0.0f, 0.0f));
    // The group still counts as completed from the first driver's Trigger, and the new driver
    // finds that when it starts. Its own Trigger must then add nothing to the single Close note.
    CharacterAnimatorDriver* again = later->AddComponent<CharacterAnimatorDriver>();
    again->animator = later->AddComponent<QuarnEngine::Animator>();
    visualstest::Played().clear();
    world->Frames(1);
    again->Trigger();
    EXPECT_EQ(visualstest::Played(), std::vector<std::string>({"Later Close -1 1"}));
}

TEST_F(Visuals_EndingScripts, CallbacksChainInOrderTheNoticeReplacesTheThirdAndTheOverlayGoesOnce)
{
    // Static because the handlers are static functions of a local class and cannot capture a local
    // variable. It outlives the test body, hence the clear for a repeated run.
    static std::vector<std::string> s_Order;
    s_Order.clear();
    struct Handlers
    {
        static void A() { s_Order.push_back("a"); }
        static void B() { s_Order.push_back("b"); }
        static void C() { s_Order.push_back("c"); }
    };
    HeroSoundEvents* sounds = world->MakeObject("Sounds", Vector2(0.0f, 0.0f))->AddComponent<HeroSoundEvents>();
    AddSceneCallback(sounds->callback1, mr::DelegateFromStatic<GameAction>(&Handlers::A));
    AddSceneCallback(sounds->callback1, mr::DelegateFromStatic<GameAction>(&Handlers::B));
    AddSceneCallback(sounds->callback3, mr::DelegateFromStatic<GameAction>(&Handlers::A));
    sounds->Step1();
    // Cleared between the two steps so that the first tint checked below is the one Step2 itself
    // makes.
    EndRec().calls.clear();
    sounds->Step2();  // an empty callback is skipped
    EXPECT_EQ(s_Order, std::vector<std::string>({"a", "b"}));
    // The hero's fade-in: black and clear at once, then the two lerps.
    world->Frames(60);
    ASSERT_GE(EndRec().calls.size(), 3u);
    EXPECT_EQ(EndRec().calls[0], "tint 0.00 0.00");
    EXPECT_EQ(EndRec().calls[1], "tint 0.20 0.00");
    // One frame of 0.02 s into the lerps: red is 0.2 + 0.8 * 0.02 = 0.216 and alpha is 0.02 / 0.7
    // = 0.029, printed as 0.22 and 0.03.
    EXPECT_EQ(EndRec().calls[2], "tint 0.22 0.03");
    const std::string last = EndRec().calls.back();
    EXPECT_GE(std::stod(last.substr(5, 4)), 0.98) << last;
    EXPECT_EQ(last.substr(10), "1.00") << "alpha reached 1 after 0.7 s";
    // One note for black and clear, then 51 lerp steps, the first of them at time 0.
    EXPECT_EQ(EndRec().calls.size(), 52u) << "one step a frame for 1 s, no exact final colour";
    // callback3 already holds handler A from above, so chaining would give "a", "c" where
    // replacing gives "c" alone.
    sounds->SetCallback3(mr::DelegateFromStatic<GameAction>(&Handlers::C));
    s_Order.clear();
    Mark();
    sounds->End();
    EXPECT_EQ(s_Order, std::vector<std::string>({"c"})) << "replaced, not chained";
    EXPECT_EQ(EndRec().calls, std::vector<std::string>({"0.0 achievement scene_sound"}));


    // Play: the state, the hero made invisible on both forms.
    visualstest::KnowAnimatorStates({"Scene"});
    visualstest::Played().clear();
    // Linked just now: the steps and the end above ran without an animator, and Play is the call
    // that needs a state played.
    sounds->animator = sounds->get_gameObject()->AddComponent<QuarnEngine::Animator>();
    EndRec().calls.clear();
    sounds->Play();
    EXPECT_EQ(visualstest::Played(), std::vector<std::string>({"Sounds Scene -1 -inf"}));
    EXPECT_EQ(EndRec().calls, std::vector<std::string>({"tint 1.00 0.00"}));

    OverlayBubbleTrigger* bubble = world->MakeObject("Bubble", Vector2(0.0f, 0.0f))->AddComponent<OverlayBubbleTrigger>();
    Mark();
    bubble->End();
    // The list is compared whole, so hiding the overlay a second time within End would fail the
    // test.
    EXPECT_EQ(EndRec().calls, std::vector<std::string>({"0.0 overlay hide", "0.0 achievement scene_bubble"}));
}

TEST_F(Visuals_EndingScripts, TheBridgeBeginsOnlyWithoutSkipAndPansTheCameraToItsMarker)
{
    // These entries are empty in the fixture's table and are added for this test alone.
    sequenceTable.cameraTriggerOn = &EndTriggerOn;
    sequenceTable.cameraTriggerPanTo = &EndPanTo;
    sequenceTable.colliderSwitchEndScene = &EndSceneEnd;
    visualstest::KnowAnimatorStates({kBridgeSceneState});
    QuarnEngine::GameObject* object = world->MakeObject("Bridge", Vector2(0.0f, 0.0f));
    HeroAnimatorBridge* bridge = object->AddComponent<HeroAnimatorBridge>();
    bridge->animator = object->AddComponent<QuarnEngine::Animator>();
    bridge->marker = world->MakeObject("Marker", Vector2(15.0f, 4.0f))->get_transform();
    world->Frames(1);
    Mark();
    visualstest::Played().clear();
    bridge->Begin(Bool::From(true));
    EXPECT_TRUE(EndRec().calls.empty());
    EXPECT_TRUE(visualstest::Played().empty());
    bridge->Begin(Bool::From(false));
    // The marker stands at 15,4 but the pan goes to 15,0: its x is followed and its y is not.
    EXPECT_EQ(EndRec().calls, std::vector<std::string>({"0.0 pan 15,0 over 2 easing 14"}));
    EXPECT_EQ(visualstest::Played(), std::vector<std::string>({"Bridge Scene -1 -inf"}));
    // Without a linked object its end reports nothing.
    Mark();
    // With no linked object End leaves out the achievement as well as the scene end, not just the
    // call that needs the object.
    bridge->End();
    EXPECT_TRUE(EndRec().calls.empty());
    bridge->linked = world->MakeObject("Carrier", Vector2(0.0f, 0.0f))->get_transform();
    bridge->End();
    EXPECT_EQ(EndRec().calls, std::vector<std::string>({"0.0 end scene Carrier", "0.0 achievement scene_bridge"}));

    // The world's entry puts Begin into a real carrier's ride-finished slot.
    QuarnEngine::GameObject* carrierObject = world->MakeObject("RealCarrier", Vector2(50.0f, 50.0f));
    // Inactive before the component is added, so the real carrier does not start running and just
    // its slot is used.
    carrierObject->SetActive(Bool::From(false));
    ColliderSwitchObject* carrier = carrierObject->AddComponent<ColliderSwitchObject>();
    // Goes through the real service table, since the fixture's own has no entry for this. Invoking
    // the slot below then shows that the delegate really reaches Begin with its flag unchanged.
    SequenceWorldServiceTable().colliderSwitchSetSlot(carrier, bridge);
    ASSERT_NE(carrier->onFinished, nullptr);
    Mark();
    visualstest::Played().clear();
    carrier->onFinished->Invoke(Bool::From(true));
    EXPECT_TRUE(visualstest::Played().empty()) << "a flag set skips the scene";
    carrier->onFinished->Invoke(Bool::From(false));
    EXPECT_EQ(visualstest::Played(), std::vector<std::string>({"Bridge Scene -1 -inf"}));
}
