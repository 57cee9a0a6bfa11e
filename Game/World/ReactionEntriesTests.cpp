// The world's table entries the visuals' scene reactions and relays read,
// over the real world components on the gameplay harness: a requirement
// list's counts and entries against stored level records, a map gate's
// target level, the hint zone's flag through the timed enabler's reader, a
// hint zone marked solved, a world piece taken out of play (also by the
// visuals' AnimatedEventObject through the installed table), a story
// piece's parts and its character's numbered state, the visuals'
// StoryPieceTimer pausing a real story piece around its character's pose on
// the virtual clock, and objects of other classes answering none.
#include <gtest/gtest.h>

#include <memory>

#include <string>
#include <vector>

#include "Game/Core/DataTables.h"
#include "Game/Core/EventHub.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/LevelState.h"
#include "Game/Visuals/LevelRelays.h"
#include "Game/Visuals/SceneReactions.h"
#include "Game/World/Gates/MapGate.h"
#include "Game/World/Gates/RequirementList.h"
#include "Game/World/Hero/FlagMovers.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Hero/Testing/HeroDoubles.h"
#include "Game/World/Hero/TouchTarget.h"
#include "Game/World/Pieces/Testing/PieceDoubles.h"
#include "Game/World/Pieces/WorldTouchController.h"
#include "Game/World/Story/RigCharacter.h"
#include "Game/World/Story/StoryPiece.h"
#include "Game/World/Story/Testing/StoryDoubles.h"
#include "Game/World/Testing/FlagDoubles.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Game/World/Testing/MomentDoubles.h"
#include "Game/World/WorldServices.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedString.h"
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
// Comparing the logged exceptions with an empty Lines, rather than testing for emptiness, makes a
// failed check print the entries themselves.
typedef std::vector<std::string> Lines;

// The stored record and the requirement entries share this id, so the entries are judged against
// the record the test wrote.
constexpr int32_t kReactionEntryLevel = 731;
constexpr int32_t kReactionEntryStory = 531;

// Builds one requirement: a level id plus the item ids asked for in that level.
RequirementEntry* EntryOf(int32_t levelId, std::initializer_list<int32_t> values)
{
    // A managed array cannot grow, so it is sized from the list before it is filled; {1, 3} gives
    // length 2 and fills slots 0 and 1.
    auto* ids = static_cast<ManagedArrayOf<int32_t>*>(mr::ArrayNew(mr::ClassOf<int32_t>(), static_cast<int32_t>(values.size())));
    int32_t i = 0;
    for (int32_t value : values)
        ids->Data()[i++] = value;
    RequirementEntry* entry = mr::New<RequirementEntry>();
    entry->levelId = levelId;
    entry->itemIds = ids;
    return entry;
}

// A reader whose answers the test can predict. It accepts only a Transform and reports whether
// that object is switched on; for any other class it returns false and leaves the flag unwritten.
bool ZoneFlagDouble(ManagedObject* sender, bool* flag)
{
    QuarnEngine::Transform* zone = mr::As<QuarnEngine::Transform>(sender);
    if (zone == nullptr)
        return false;
    *flag = zone->get_gameObject()->get_activeSelf().IsTrue();
    return true;
}

// The level records are reached through a singleton rather than through the fixture's world, so
// they are cleared both before and after a test. A record stored by one test therefore cannot
// satisfy a requirement in another.
class World_ReactionEntries : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp and googletest skips the test body, so no test runs on a
        // player that failed to start. TearDown still runs.
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        LevelStateManager::Instance()->levelRecords->Clear();
    }
    void TearDown() override
    {
        LevelStateManager::Instance()->levelRecords->Clear();
        world.reset();
    }
    std::unique_ptr<GameplayWorld> world;
};
}  // namespace

// Calls the entries straight from the table without installing it. Each reading entry is tried on
// the class it expects and on an object of another class, which has to answer false.
TEST_F(World_ReactionEntries, RequirementListsGatesAndHintZonesReadThroughTheTable)
{
    const GameWorldServices& table = GameWorldServiceTable();
    ASSERT_NE(table.readRequirementList, nullptr);
    ASSERT_NE(table.requirementEntryMet, nullptr);
    ASSERT_NE(table.gateTargetLevel, nullptr);
    ASSERT_NE(table.readHintZoneFlag, nullptr);
    ASSERT_NE(table.heroEnterActionPose, nullptr);
    ASSERT_NE(table.enterGate, nullptr);
    ASSERT_NE(table.activateTimedSensor, nullptr);

    // Item 1 is stored with 1, item 2 with 0 and item 3 not at all. The entries {1}, {2} and {1,
    // 3} below therefore come out met, unmet and unmet, which gives a count of 3, one met, and not
    // all met.
    gameplaytest::StoreTestLevelRecord(kReactionEntryLevel, {{1, 1}, {2, 0}});
    QuarnEngine::GameObject* object = world->MakeObject("Needs", Vector2(0.0f, 0.0f));
    object->AddComponent<gameplaytest::SiblingMessageRecorder>();
    // The object stays off while the list is added and filled, so when it is switched on the
    // component already has its three entries.
    object->SetActive(Bool::From(false));
    RequirementList* list = object->AddComponent<RequirementList>();
    list->entries = mr::New<System::Collections::Generic::List<RequirementEntry*>>();
    list->entries->Add(EntryOf(kReactionEntryLevel, {1}));
    list->entries->Add(EntryOf(kReactionEntryLevel, {2}));
    list->entries->Add(EntryOf(kReactionEntryLevel, {1, 3}));
    object->SetActive(Bool::From(true));
    // The starting values differ from the expected 3, 1 and false, so the checks pass only if the
    // entry wrote all three outputs.
    int32_t count = -1, met = -1;
    bool all = true;
    EXPECT_TRUE(table.readRequirementList(list, &count, &met, &all));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(met, 1);
    EXPECT_FALSE(all);
    EXPECT_TRUE(table.requirementEntryMet(list, 0));
    EXPECT_FALSE(table.requirementEntryMet(list, 1));
    // RequirementEntryMet hands the index on unchecked, so this pins the list's own answer for an
    // index past its three entries.
    EXPECT_FALSE(table.requirementEntryMet(list, 7)) << "out of range";
    EXPECT_FALSE(table.readRequirementList(object->get_transform(), &count, &met, &all)) << "no list";
    EXPECT_FALSE(table.requirementEntryMet(nullptr, 0));

    MapGate* gate = world->MakeObject("Gate", Vector2(0.0f, 0.0f))->AddComponent<MapGate>();
    gate->targetLevelId = 204;
    int32_t level = 0;
    EXPECT_TRUE(table.gateTargetLevel(gate, &level));
    EXPECT_EQ(level, 204);
    EXPECT_FALSE(table.gateTargetLevel(list, &level));
    // These three entries return nothing, so the evidence that they ignored the wrong class is the
    // empty exception log checked at the end of the test.
    table.enterGate(list);            // no gate: nothing
    table.heroEnterActionPose(list);  // no hero: nothing
    table.activateTimedSensor(list);  // no sensor: nothing

    // The reader is a global hook, so the one in place is kept and put back. Only EXPECT checks
    // stand in between; they do not leave the test early, so the restore is reached even when one
    // fails.
    const TimedEnablerFlagReader previous = GetTimedEnablerFlagReader();
    SetTimedEnablerFlagReader(&ZoneFlagDouble);
    bool active = false;
    EXPECT_TRUE(table.readHintZoneFlag(object->get_transform(), &active));
    EXPECT_TRUE(active);
    EXPECT_FALSE(table.readHintZoneFlag(list, &active));
    SetTimedEnablerFlagReader(previous);
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}

namespace
{
// The world's table installed as the program installs it, with the level's
// hero, a story character and the pieces' holders of the doubles.
class World_ReactionEntryPieces : public ::testing::Test
{
protected:
    // The world comes first because the doubles are built on it. The table is installed last,
    // after the installed one has been remembered for TearDown.
    void SetUp() override
    {
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        heroes = std::make_unique<herotest::HeroDoubles>(*world);
        moments = std::make_unique<momenttest::MomentDoubles>(*world);
        ASSERT_NE(moments->NewSave(), nullptr);
        stories = std::make_unique<StoryDoubles>(*world, std::vector<storytest::StoryLines>{{kReactionEntryStory, {"one"}, {}, {}}});
        pieces = std::make_unique<piecetest::PieceDoubles>(*world);
        GameFlow::Settings()->ready = Bool::From(true);
        herotest::HeroDoubles::SceneReady() = true;
        world->MakeMainCamera(Vector2(0.0f, 0.0f), 5.0f);
        hero = heroes->MakeHero(herotest::HeroOptions{});
        LevelController::Instance()->SetHero(hero.hero);
        previous = GetGameWorldServices();
        SetGameWorldServices(&GameWorldServiceTable());
        // Whatever the set-up logged is dropped, so the check in TearDown covers the test body
        // alone.
        gameplaytest::LoggedExceptions().clear();
    }
    void TearDown() override
    {
        // Checked before anything is taken down, so exceptions logged by the teardown itself do
        // not count against the test.
        EXPECT_EQ(gameplaytest::LoggedExceptions(), Lines{});
        SetGameWorldServices(previous);
        herotest::HeroDoubles::SceneReady() = true;
        // Released in the reverse order of building: the doubles were made with a reference to the
        // world, so the world has to go last.
        pieces.reset();
        stories.reset();
        moments.reset();
        heroes.reset();
        world.reset();
    }

    // The area must carry a BoxCollider2D, since the lookup's result is used without a null check.
    static bool BoxOn(QuarnEngine::Component* area) { return area->GetComponent<QuarnEngine::BoxCollider2D>()->get_enabled().IsTrue(); }

    std::unique_ptr<GameplayWorld> world;
    std::unique_ptr<herotest::HeroDoubles> heroes;
    std::unique_ptr<momenttest::MomentDoubles> moments;
    std::unique_ptr<StoryDoubles> stories;
    std::unique_ptr<piecetest::PieceDoubles> pieces;
    herotest::HeroParts hero;
    const GameWorldServices* previous = nullptr;
};
}  // namespace

TEST_F(World_ReactionEntryPieces, AHintZoneIsSolvedAndAWorldPieceTakenOutOfPlayThroughTheTable)
{
    const GameWorldServices& table = GameWorldServiceTable();
    ASSERT_NE(table.hintZoneSetSolved, nullptr);
    ASSERT_NE(table.levelObjectDeactivate, nullptr);

    // Solved is the zone's on spot; while the scene changes it jumps there.
    QuarnEngine::GameObject* zoneObject = world->MakeObject("Zone", Vector2(0.0f, 5.0f));
    HintZone* zone = zoneObject->AddComponent<HintZone>();
    // The target starts at (0, 0), away from both spots, so each later position can only come from
    // a state change.
    zone->target = world->MakeObject("ZoneTarget", Vector2(0.0f, 0.0f));
    zone->offSpot = world->MakeObject("Off", Vector2(-2.0f, 0.0f))->get_transform();
    zone->onSpot = world->MakeObject("On", Vector2(2.0f, 1.0f))->get_transform();
    zone->indicator = world->MakeObject("Indicator", Vector2(0.0f, 3.0f))->get_transform();
    world->Frames(1);
    // The pieces' doubles hold the level's readiness hooks.
    piecetest::PieceDoubles::SceneReady() = false;
    table.hintZoneSetSolved(zone, true);
    EXPECT_TRUE(zone->state.IsTrue());
    EXPECT_EQ(zone->target->get_transform()->get_position(), Vector3(2.0f, 1.0f, 0.0f));
    // The indicator is hidden while the zone is on.
    EXPECT_FALSE(zone->indicator->get_gameObject()->get_activeSelf().IsTrue());
    // The panel may name any component of the zone's object.
    table.hintZoneSetSolved(zoneObject->get_transform(), false);
    // A Transform is not a HintZone, so this call went the second way in HintZoneOf: from the
    // component to its object and from there to the zone.
    EXPECT_FALSE(zone->state.IsTrue());
    EXPECT_EQ(zone->target->get_transform()->get_position(), Vector3(-2.0f, 0.0f, 0.0f));
    // The indicator sits on an object of its own without a HintZone, so the lookup ends in null.
    // The state stays false from the call before, although true was asked for.
    table.hintZoneSetSolved(zone->indicator, true);  // no zone there: nothing
    table.hintZoneSetSolved(nullptr, true);
    EXPECT_FALSE(zone->state.IsTrue());
    piecetest::PieceDoubles::SceneReady() = true;

    // The visuals' AnimatedEventObject finds the registered holder by id and
    // takes it out of play: its touch off and its marker hidden.
    WorldTouchController* holder = pieces->MakeHolder("Holder", Vector2(8.0f, 0.0f), 0, 0);
    // The id has to equal the one in the reaction's levelObjectIds below; it is the only link
    // between the two objects.
    holder->id = 41;
    holder->marker = world->MakeObject("Marker", Vector2(8.0f, 1.0f));
    LevelController::Instance()->RegisterLevelObject(holder);
    QuarnEngine::GameObject* object = world->MakeObject("Event", Vector2(0.0f, 0.0f));
    object->SetActive(Bool::From(false));
    AnimatedEventObject* reaction = object->AddComponent<AnimatedEventObject>();
    reaction->levelObjectIds = static_cast<ManagedArrayOf<int32_t>*>(mr::ArrayNew(mr::ClassOf<int32_t>(), 1));
    reaction->levelObjectIds->Data()[0] = 41;
    object->SetActive(Bool::From(true));
    world->Frames(2);
    // Marker and touch are both known to be on just before the signal, so finding them off
    // afterwards shows the reaction's work.
    holder->marker->SetActive(Bool::From(true));
    ASSERT_TRUE(holder->touchTarget->touchEnabled.IsTrue());
    // No frame runs between the signal and the checks, so the reaction has to finish inside Send.
    EventHub::Instance()->Send(mr::StringFromUtf8(kAnimatedEventActivate));
    EXPECT_FALSE(holder->touchTarget->touchEnabled.IsTrue());
    EXPECT_FALSE(holder->marker->get_activeSelf().IsTrue());
    table.levelObjectDeactivate(zone);  // no world piece: nothing
    table.levelObjectDeactivate(nullptr);
}

// Runs the visuals' timer against a real story piece through the installed table: pause, pose,
// wait, parts back on. The direct calls at the end cover the other reaction and objects of the
// wrong class.
TEST_F(World_ReactionEntryPieces, TheStoryPieceTimerPausesARealStoryPieceAroundItsCharactersPose)
{
    const GameWorldServices& table = GameWorldServiceTable();
    ASSERT_NE(table.storyPieceSetParts, nullptr);
    ASSERT_NE(table.storyPieceSetCharacterState, nullptr);
    StoryCharacter story = stories->MakeCharacter("Posed", 3.0f, kReactionEntryStory);
    // The collider's object is parented to the rig's object, which makes it one of the character's
    // child colliders that a pause has to switch off.
    QuarnEngine::CircleCollider2D* hand =
        world->MakeObject("Hand", Vector2(3.0f, 1.0f), story.rig->get_gameObject())->AddComponent<QuarnEngine::CircleCollider2D>();
    StoryPieceTimer* timer = world->MakeObject("Timer", Vector2(0.0f, 0.0f))->AddComponent<StoryPieceTimer>();
    timer->storyPiece = story.piece;
    world->Frames(2);
    // The idle loop and the live tap area are the starting point; without them the later checks
    // could pass with nothing having changed.
    ASSERT_EQ(StoryDoubles::Current(story.rig), "idle_1");
    ASSERT_TRUE(BoxOn(story.tapArea));

    timer->PausePiece();
    EXPECT_FALSE(BoxOn(story.tapArea));
    EXPECT_FALSE(BoxOn(story.detectArea));
    EXPECT_FALSE(hand->get_enabled().IsTrue()) << "the character's child colliders go off";

    // State 2: the second reaction once, the idle loop after it; the parts
    // come back 2 s (100 frames of 0.02 s) later.
    timer->StartPose();
    EXPECT_EQ(StoryDoubles::Current(story.rig), kRigReactionTwoAnim);
    EXPECT_EQ(StoryDoubles::Queued(story.rig), "idle_1");
    // 95 frames are 1.9 s, just short of the 2 s pose; the ten after them reach 2.1 s. Five frames
    // of slack on either side keep the test from hanging on the exact frame of the switch.
    world->Frames(95);
    EXPECT_FALSE(BoxOn(story.tapArea)) << "still posing";
    world->Frames(10);
    EXPECT_TRUE(BoxOn(story.tapArea));
    EXPECT_TRUE(BoxOn(story.detectArea));

    // State 1 is the first reaction; other objects do nothing.
    table.storyPieceSetCharacterState(story.piece, 1);
    EXPECT_EQ(StoryDoubles::Current(story.rig), kRigReactionOneAnim);
    // The rig is not a StoryPiece, so both entries return before acting. The calls ask for parts
    // off and reaction two, so the tap area still on and reaction one still playing show that
    // neither took effect.
    table.storyPieceSetParts(story.rig, false);
    table.storyPieceSetCharacterState(story.rig, 2);
    table.storyPieceSetParts(nullptr, false);
    EXPECT_TRUE(BoxOn(story.tapArea));
    EXPECT_EQ(StoryDoubles::Current(story.rig), kRigReactionOneAnim);
}
