// Save points, the save marker and restart points on real frames of the
// gameplay harness, over the save manager's own new save in a temporary
// folder: the hero's touch of a usable point (stored, saved at the point,
// switched off, announced, the marker moved and replayed), unusable and
// recorded points, one id on two points, an id below 0, the visual options,
// the companion marker made once, the restart notice per restart point and
// the stored restart values, and the world's save-node entries. Animators
// are MomentDoubles' recorded ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Game/Core/EventHub.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/LevelData.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/ResourceCache.h"
#include "Game/Core/SaveData.h"
#include "Game/Core/SaveManager.h"
#include "Game/World/Gates/RequirementList.h"
#include "Game/World/Gates/SavePoint.h"
#include "Game/World/Gates/Testing/GateDoubles.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Hero/Testing/HeroDoubles.h"
#include "Game/World/Story/ArrivalRelays.h"
#include "Game/World/Testing/MomentDoubles.h"
#include "Game/World/Testing/MomentDoublesDefinitions.h"
#include "Game/World/WorldServices.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "ScriptingAPI/EngineObject.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTransform.h"

using gameplaytest::GameplayWorld;
using gameplaytest::LoggedErrors;
using gameplaytest::LoggedInfos;
using herotest::HeroDoubles;
using herotest::HeroOptions;
using herotest::HeroParts;
using herotest::PartLogOf;
using momenttest::MomentDoubles;
using momenttest::Played;
using momenttest::PlayedStates;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

namespace
{
typedef std::vector<std::string> Lines;

// Counts whole lines equal to the text; a line that merely contains it doesn't count.
int CountOf(const Lines& lines, const std::string& text)
{
    return static_cast<int>(std::count(lines.begin(), lines.end(), text));
}

// Gives each test its own world, a new save and a hero at x = -6, clear of the save points, which
// the tests place from x = 4 onwards. A test makes its points, runs a frame for their Start, moves
// the hero and then compares the save file, the logs, the sounds and the recorded events.
class World_SavePoints : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        // Built first because the doubles below are given a reference to it.
        world = std::make_unique<GameplayWorld>();
        heroes = std::make_unique<HeroDoubles>(*world);
        moments = std::make_unique<MomentDoubles>(*world);
        gravity = std::make_unique<herotest::ZeroGravity>();
        notices = std::make_unique<herotest::HubArgumentRecorder>(std::initializer_list<const char*>{"ShowNotice"});
        // The save must exist before a point starts, since its Refresh asks the save manager about
        // the id.
        ASSERT_NE(moments->NewSave(), nullptr);
        MomentDoubles::KnowStates({kSaveMarkerState});
        GameFlow::Settings()->ready = Bool::From(true);
        world->RecordHubEvents({"SavePointReached"});
        HeroOptions options;
        options.at = Vector2(-6.0f, 0.0f);
        hero = heroes->MakeHero(options);
        // StoreRestartPoint is handed no hero and has to look up the level's, so the level must
        // know this one.
        LevelController::Instance()->SetHero(hero.hero);
    }
    void TearDown() override
    {
        // Checked before the clean-up, so that what is compared comes from the test itself and not
        // from the destruction below.
        EXPECT_EQ(gameplaytest::LoggedExceptions(), Lines{});
        // The companion is the scene's, not the world's: it goes here.
        for (SaveMarker* marker : Markers())
            world->DestroyNow(marker->get_gameObject());
        // Undoes both steps of MakeMarkerPrefab. The cache is a shared instance, so an entry left
        // in it would outlast this test's world and point at a destroyed object.
        if (markerPrefab != nullptr)
        {
            ResourceCache::Instance()->prefabs->Remove(mr::StringFromUtf8(kSaveMarkerPrefabPath));
            Object::IDToPointer(markerPrefab->GetInstanceIdentifier())->SetIsPersistent(false);
        }
        // Also shared between tests: a restart test that stops early would otherwise leave the
        // next one's restart points scheduling notices.
        LevelStateManager::Instance()->resumeAtCheckpoint = Bool::From(false);
        // Reverse order of creation, with the world last because the doubles refer to it.
        notices.reset();
        gravity.reset();
        moments.reset();
        heroes.reset();
        world.reset();
    }

    // The companion prefab in the resource cache: an asset-like marker the
    // scene search does not see.
    void MakeMarkerPrefab()
    {
        QuarnEngine::GameObject* object = world->MakeObject("SaveMarker", Vector2(50.0f, 50.0f));
        markerPrefab = object->AddComponent<SaveMarker>();
        // Without this the search in EnsureCompanionMarker would find the prefab itself, take it
        // for the scene's marker and make no companion.
        Object::IDToPointer(markerPrefab->GetInstanceIdentifier())->SetIsPersistent(true);
        ResourceCache::Instance()->prefabs->set_Item(mr::StringFromUtf8(kSaveMarkerPrefabPath), object);
    }

    // The scene's markers (the prefab is not among them).
    std::vector<SaveMarker*> Markers()
    {
        std::vector<SaveMarker*> found;
        ManagedArrayOf<SaveMarker*>* markers = QuarnEngine::Object::FindObjectsOfType<SaveMarker>();
        // A null array gives an empty result. The pointers are copied out, so callers can destroy
        // the markers while they walk the list.
        for (int32_t i = 0; markers != nullptr && i < mr::ArrayLength(markers); ++i)
            found.push_back(markers->Data()[i]);
        return found;
    }

    // A save point over a 2 x 2 trigger area, with a respawn point above it.
    SavePoint* MakePoint(const char* name, Vector2 at, int32_t id, bool withRespawn = true)
    {
        QuarnEngine::GameObject* object = world->MakeObject(name, at);
        // Inactive while it is put together, so that Start can't run before the id and the respawn
        // point are in place.
        object->SetActive(Bool::From(false));
        world->AddBox(object, Vector2(2.0f, 2.0f))->set_isTrigger(Bool::From(true));
        SavePoint* point = object->AddComponent<SavePoint>();
        point->savePointId = id;
        // The respawn point lies 1.5 above: a point at (4, 0) respawns at (4, 1.5), so a saved y
        // of 1.5 can't have come from the point's own position. Without one, the save-node facts
        // report no marker.
        if (withRespawn)
            point->respawnPoint = world->MakeObject("Respawn", Vector2(at.x, at.y + 1.5f), object)->get_transform();
        object->SetActive(Bool::From(true));
        return point;
    }

    // Sets the position directly, so areas between the old and the new place aren't crossed. The
    // frames give physics the chance to notice the overlap and call OnTriggerEnter2D.
    void MoveHeroTo(Vector2 at)
    {
        hero.hero->get_transform()->set_position(Vector3(at.x, at.y, 0.0f));
        world->Frames(2);
    }

    // Reads the tree of the save file, not the save manager's memory, so the tests see what was
    // really written. Null when there is no tree or the group isn't in it.
    static GroupRecord* FileGroup()
    {
        SaveData* tree = MomentDoubles::SaveFileTree();
        return tree != nullptr ? static_cast<GroupRecord*>(SaveMapFind(tree->groups, MomentDoubles::kGroup)) : nullptr;
    }

    // Keeps the order of the save's list. A missing group gives an empty list too, so an empty
    // result doesn't tell the two cases apart.
    static std::vector<int32_t> FileNodes()
    {
        std::vector<int32_t> nodes;
        if (GroupRecord* group = FileGroup())
            for (int32_t i = 0; i < group->reachedNodes->get_Count(); ++i)
                nodes.push_back(group->reachedNodes->get_Item(i));
        return nodes;
    }

    // Reads the object's own switch, the one Refresh sets, whatever its parents' state.
    static bool Active(QuarnEngine::Component* component)
    {
        return component->get_gameObject()->get_activeSelf().IsTrue();
    }

    std::unique_ptr<GameplayWorld> world;
    std::unique_ptr<HeroDoubles> heroes;
    std::unique_ptr<MomentDoubles> moments;
    std::unique_ptr<herotest::ZeroGravity> gravity;
    std::unique_ptr<herotest::HubArgumentRecorder> notices;
    HeroParts hero;
    // Stays null in tests that don't call MakeMarkerPrefab; TearDown relies on that.
    SaveMarker* markerPrefab = nullptr;
};

TEST_F(World_SavePoints, TheHerosTouchOfAUsablePointSavesThereSwitchesItOffAndMovesTheMarker)
{
    MakeMarkerPrefab();
    SavePoint* point = MakePoint("PointA", Vector2(4.0f, 0.0f), 41);
    SavePoint* second = MakePoint("PointB", Vector2(12.0f, 0.0f), 42);
    // The first frame runs both Starts: one makes the companion and the other has to find it.
    world->Frames(1);
    EXPECT_TRUE(Active(point)) << "the save lacks 41";
    EXPECT_TRUE(Active(second));
    const std::vector<SaveMarker*> markers = Markers();
    ASSERT_EQ(markers.size(), 1u) << "one companion serves every save point of the scene";
    SaveMarker* marker = markers[0];
    EXPECT_NE(marker, markerPrefab);

    // The marker's animator: at the end of its state whenever it is enabled.
    marker->animator = moments->MakeAnimator("marker");
    // The animator was put in after Awake had done its lookup, so the marker is switched off and
    // on to run OnEnable with it. That records one jump to time 1.0, the end of the state.
    marker->set_enabled(Bool::From(false));
    marker->set_enabled(Bool::From(true));
    EXPECT_EQ(PlayedStates(), (Lines{Played("marker", kSaveMarkerState, -1, 1.0f)}));
    // Drops the lines of the set-up, so the counts below cover the touch alone.
    LoggedInfos().clear();

    // The trigger area is 2 wide and centred on 4, so it spans x = 3 to 5, and the hero lands in
    // its middle. PointB's area starts at 11 and isn't touched.
    MoveHeroTo(Vector2(4.0f, 0.0f));
    EXPECT_FALSE(Active(point)) << "recorded: the refresh switched it off";
    EXPECT_TRUE(Active(second)) << "another id stays";
    EXPECT_EQ(FileNodes(), (std::vector<int32_t>{41}));
    SaveData* tree = MomentDoubles::SaveFileTree();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->levelId, MomentDoubles::kLevel);
    ASSERT_TRUE(tree->resume->valid.IsTrue());
    EXPECT_EQ(tree->resume->x, 4.0f) << "the respawn point's position";
    EXPECT_EQ(tree->resume->y, 1.5f);
    EXPECT_TRUE(tree->resume->facesRight.IsTrue()) << "the hero's facing";
    EXPECT_NE(SaveMapFind(FileGroup()->levels, MomentDoubles::kLevel), nullptr) << "the level state was stored first";
    // Reach keeps the hero before saving; the facing compared above comes from it.
    EXPECT_EQ(point->hero, hero.hero);
    EXPECT_EQ(PartLogOf("sfx"), (Lines{"sfx SavePoint"}));
    ASSERT_EQ(gameplaytest::HubEvents().size(), 1u);
    // rfind with position 0 is a prefix test: it checks the event and the point's name and lets
    // the recorded line go on after them.
    EXPECT_EQ(gameplaytest::HubEvents()[0].rfind("SavePointReached:PointA", 0), 0u) << gameplaytest::HubEvents()[0];
    EXPECT_EQ(CountOf(LoggedInfos(), kSaveSavedText), 1);
    EXPECT_EQ(CountOf(LoggedInfos(), kSavePointRefusedLog), 0);
    EXPECT_TRUE(LoggedErrors().empty());

    // The marker jumped to the point and replays from its start.
    const Vector3 at = marker->get_transform()->get_position();
    EXPECT_EQ(at.x, 4.0f);
    EXPECT_EQ(at.y, 0.0f);
    // The record still holds the jump from enabling, so the replay at time 0.0 is its second
    // entry.
    EXPECT_EQ(PlayedStates(), (Lines{Played("marker", kSaveMarkerState, -1, 1.0f), Played("marker", kSaveMarkerState, -1, 0.0f)}));

    // Data that is no save point leaves it where it is.
    EventHub::Instance()->SendWithData(WorldEventType("SavePointReached"), hero.hero);
    EXPECT_EQ(marker->get_transform()->get_position().x, 4.0f);
    EXPECT_EQ(PlayedStates().size(), 2u);

    // A later point of the scene makes no second marker.
    MakePoint("PointC", Vector2(20.0f, 0.0f), 43);
    world->Frames(1);
    EXPECT_EQ(Markers().size(), 1u);
}

TEST_F(World_SavePoints, AnUnusablePointOnlyLogsUntilItsRequirementsAreMetAndARecordedIdIsRefusedOnEveryPointOfIt)
{
    // Both points carry id 7, so recording it through one makes the other refuse as well.
    SavePoint* point = MakePoint("Point", Vector2(4.0f, 0.0f), 7);
    SavePoint* twin = MakePoint("Twin", Vector2(10.0f, 0.0f), 7);
    // Set after Construct made it true and before the frame that runs Start. Refresh doesn't look
    // at usable, so the point still comes up active.
    point->usable = Bool::From(false);
    world->Frames(1);

    MoveHeroTo(Vector2(4.0f, 0.0f));
    EXPECT_EQ(CountOf(LoggedInfos(), kSavePointRefusedLog), 1);
    EXPECT_TRUE(FileNodes().empty());
    EXPECT_TRUE(PartLogOf("sfx").empty());
    EXPECT_TRUE(Active(point));
    // The refusal returns ahead of SnapshotLevel, so the level has no record either.
    EXPECT_FALSE(LevelStateManager::Instance()->levelRecords->ContainsKey(MomentDoubles::kLevel)) << "nothing stored";

    // The requirement list beside it (no entries: satisfied) announces
    // itself when enabled; the point becomes usable and refreshes.
    MoveHeroTo(Vector2(-6.0f, 0.0f));
    point->get_gameObject()->AddComponent<RequirementList>();
    // No frame runs in between, so the list's message must have arrived during AddComponent.
    EXPECT_TRUE(point->usable.IsTrue());
    MoveHeroTo(Vector2(4.0f, 0.0f));
    EXPECT_EQ(FileNodes(), (std::vector<int32_t>{7}));
    EXPECT_FALSE(Active(point));

    // The twin shares the id: still on until its refresh, and a touch of it
    // is refused without a second save.
    EXPECT_TRUE(Active(twin));
    MoveHeroTo(Vector2(10.0f, 0.0f));
    // The log isn't cleared in this test: one line is from the unusable point and the second from
    // the twin.
    EXPECT_EQ(CountOf(LoggedInfos(), kSavePointRefusedLog), 2);
    EXPECT_EQ(FileNodes(), (std::vector<int32_t>{7}));
    EXPECT_EQ(PartLogOf("sfx"), (Lines{"sfx SavePoint"}));
    twin->Refresh();
    EXPECT_FALSE(Active(twin));
    // A point of that id made at a later level start is off at once.
    SavePoint* later = MakePoint("Later", Vector2(16.0f, 0.0f), 7);
    // Its own Start calls Refresh, which finds 7 in the save.
    world->Frames(1);
    EXPECT_FALSE(Active(later));
}

TEST_F(World_SavePoints, APointWithAnIdBelowZeroIsRefusedBeforeAnythingIsStored)
{
    // The point has visuals by default and will ask for the prefab. Without it the cache would log
    // an error, and the exact comparison of the errors below would fail.
    MakeMarkerPrefab();
    SavePoint* point = MakePoint("Point", Vector2(4.0f, 0.0f), -3);
    world->Frames(1);
    LoggedInfos().clear();
    MoveHeroTo(Vector2(4.0f, 0.0f));
    EXPECT_EQ(LoggedErrors(), (Lines{std::string(kSavePointNegativeIdText) + "-3"}));
    EXPECT_FALSE(LevelStateManager::Instance()->levelRecords->ContainsKey(MomentDoubles::kLevel));
    EXPECT_TRUE(FileNodes().empty());
    EXPECT_EQ(CountOf(LoggedInfos(), kSaveSavedText), 0);
    EXPECT_TRUE(PartLogOf("sfx").empty()) << "no saved feedback";
    EXPECT_TRUE(gameplaytest::HubEvents().empty());
    // The id was not recorded, so the last Refresh, the one from Start, still stands.
    EXPECT_TRUE(Active(point));
}

TEST_F(World_SavePoints, TheVisualOptionsDecideTheRenderersTheCompanionTheSoundAndTheAnnouncement)
{
    // Renderers and feedback follow either option, while the companion follows show alone. The
    // middle case tells the two rules apart.
    const struct
    {
        const char* name;
        bool show, force;
        bool renderersOn, companion, feedback;
    } cases[] = {
        {"visuals", true, false, true, true, true},
        {"forced only", false, true, true, false, true},
        {"none", false, false, false, false, false},
    };
    // Present in every case, so a count of 0 companions comes from the options and not from a
    // missing prefab.
    MakeMarkerPrefab();
    // Steps of 6 put the points at 4, 10 and 16, so their 2-wide areas don't overlap.
    float x = 4.0f;
    // Raised before use, giving 61, 62 and 63. Each case needs a fresh id, because a recorded one
    // would switch its point off at Start.
    int32_t id = 60;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A companion left from the case before would be counted in this one.
        for (SaveMarker* marker : Markers())
            world->DestroyNow(marker->get_gameObject());
        herotest::PartLog().clear();
        gameplaytest::HubEvents().clear();
        QuarnEngine::GameObject* object = world->MakeObject(c.name, Vector2(x, 0.0f));
        object->SetActive(Bool::From(false));
        world->AddBox(object, Vector2(2.0f, 2.0f))->set_isTrigger(Bool::From(true));
        SavePoint* point = object->AddComponent<SavePoint>();
        point->savePointId = ++id;
        point->showVisuals = Bool::From(c.show);
        point->forceVisible = Bool::From(c.force);
        point->visualA = world->MakeObject("VisualA", Vector2(x, 0.0f), object)->AddComponent<QuarnEngine::SpriteRenderer>();
        point->visualB = world->MakeObject("VisualB", Vector2(x, 0.0f), object)->AddComponent<QuarnEngine::SpriteRenderer>();
        // Activated once the options and both visuals are set, because Start reads them.
        object->SetActive(Bool::From(true));
        world->Frames(1);
        EXPECT_EQ(static_cast<QuarnEngine::SpriteRenderer*>(point->visualA)->get_enabled().IsTrue(), c.renderersOn);
        EXPECT_EQ(static_cast<QuarnEngine::SpriteRenderer*>(point->visualB)->get_enabled().IsTrue(), c.renderersOn);
        EXPECT_EQ(Markers().size(), c.companion ? 1u : 0u);

        MoveHeroTo(Vector2(x, 0.0f));
        EXPECT_FALSE(Active(point)) << "recorded in every case";
        // The newest id is at the end of the list. The case without visuals is saved like the
        // others; the options affect the feedback, not the save.
        EXPECT_EQ(FileNodes().back(), id);
        EXPECT_EQ(PartLogOf("sfx").size(), c.feedback ? 1u : 0u);
        EXPECT_EQ(gameplaytest::HubEvents().size(), c.feedback ? 1u : 0u);
        x += 6.0f;
    }
}

TEST_F(World_SavePoints, EachRestartPointShowsTheNoticeASecondAfterARestartAndStoresOnlyWhileActive)
{
    LevelStateManager* state = LevelStateManager::Instance();
    // Set before the points exist, because Start reads it once, to decide whether to schedule the
    // notice.
    state->resumeAtCheckpoint = Bool::From(true);
    RestartPoint* points[2];
    QuarnEngine::SpriteRenderer* renderers[2];
    for (int i = 0; i < 2; ++i)
    {
        QuarnEngine::GameObject* object = world->MakeObject("Restart", Vector2(3.0f * i, 2.0f));
        renderers[i] = object->AddComponent<QuarnEngine::SpriteRenderer>();
        points[i] = object->AddComponent<RestartPoint>();
        points[i]->respawnPoint = world->MakeObject("Respawn", Vector2(3.0f * i, 4.0f), object)->get_transform();
    }
    world->Frames(1);
    EXPECT_FALSE(renderers[0]->get_enabled().IsTrue()) << "invisible in play";
    EXPECT_FALSE(renderers[1]->get_enabled().IsTrue());
    // With the frame above this makes 48, still short of the 1.0 s delay; the 5 further down carry
    // it past. The flag must stay set until the notice is shown.
    world->Frames(47);
    EXPECT_TRUE(herotest::HubArgumentRecorder::Heard().empty());
    EXPECT_TRUE(state->resumeAtCheckpoint.IsTrue());
    world->Frames(5);
    const std::string notice = std::string("ShowNotice:") + kRestartNoticeKey;
    // The first notice clears the flag, yet the second still comes, because it was scheduled at
    // Start.
    EXPECT_EQ(herotest::HubArgumentRecorder::Heard(), (Lines{notice, notice})) << "once per restart point";
    EXPECT_FALSE(state->resumeAtCheckpoint.IsTrue());

    // Without a restart a new restart point schedules nothing.
    herotest::HubArgumentRecorder::Heard().clear();
    // This one has no renderer either, so HideRenderer finds nothing to switch off.
    world->MakeObject("Quiet", Vector2(9.0f, 2.0f))->AddComponent<RestartPoint>();
    world->Frames(60);
    EXPECT_TRUE(herotest::HubArgumentRecorder::Heard().empty());

    // Stored only while active: the respawn position and the hero's scale.
    hero.hero->get_transform()->set_localScale(Vector3(-1.0f, 1.0f, 1.0f));
    // Its respawn point is at (3, 4) while the object stands at (3, 2), so a stored y of 4 shows
    // which of the two was read.
    points[1]->StoreRestartPoint();
    EXPECT_EQ(state->checkpointX, 3.0f);
    EXPECT_EQ(state->checkpointY, 4.0f);
    EXPECT_EQ(state->checkpointScaleX, -1.0f);
    EXPECT_EQ(state->checkpointScaleY, 1.0f);
    EXPECT_EQ(CountOf(LoggedInfos(), kRestartPointLog), 1);
    // This point would store x = 0 and a scale of 1. The values staying at 3 and -1, with no
    // second log line, show that it returned at once.
    points[0]->active = Bool::From(false);
    hero.hero->get_transform()->set_localScale(Vector3(1.0f, 1.0f, 1.0f));
    points[0]->StoreRestartPoint();
    EXPECT_EQ(state->checkpointX, 3.0f) << "an inactive point leaves the values";
    EXPECT_EQ(state->checkpointScaleX, -1.0f);
    EXPECT_EQ(CountOf(LoggedInfos(), kRestartPointLog), 1);
}

TEST_F(World_SavePoints, TheWorldsEntriesGiveTheSaveManagerTheNodeAndTheLevelToolsItsValues)
{
    const GameWorldServices& table = GameWorldServiceTable();
    // No frame runs in this test, so Start isn't reached and the values change through the table
    // entries alone. The last argument leaves out the respawn point.
    SavePoint* point = MakePoint("Point", Vector2(4.0f, 0.0f), 0, false);
    QuarnEngine::GameObject* object = point->get_gameObject();
    QuarnEngine::GameObject* plain = world->MakeObject("Plain", Vector2(0.0f, 0.0f));

    // The level builder's values: option A forces the visuals, option B
    // turns them off.
    ASSERT_NE(table.setSaveNodeValues, nullptr);
    EXPECT_TRUE(table.setSaveNodeValues(object, 5, true, true));
    EXPECT_EQ(point->savePointId, 5);
    EXPECT_TRUE(point->forceVisible.IsTrue());
    EXPECT_FALSE(point->showVisuals.IsTrue());
    // An object without a save point is refused, so the entry reports false.
    EXPECT_FALSE(table.setSaveNodeValues(plain, 5, false, false));
    // The exporter reads them back into a record of its kind.
    ASSERT_NE(table.levelElementKind, nullptr);
    EXPECT_EQ(table.levelElementKind(object), kGameElementSaveNode);
    // An object without a special class falls back to the item kind.
    EXPECT_EQ(table.levelElementKind(plain), kGameElementItem);
    EXPECT_EQ(table.levelElementKind(hero.hero->get_gameObject()), kGameElementHero);
    SaveNodeData* record = mr::New<SaveNodeData>();
    ASSERT_TRUE(table.readLevelElement(object, record));
    EXPECT_EQ(record->saveNodeID, 5);
    // Option B went in as true, was stored as showVisuals false and comes back as true: the two
    // inversions cancel out.
    EXPECT_TRUE(record->optionA.IsTrue());
    EXPECT_TRUE(record->optionB.IsTrue());
    EXPECT_FALSE(table.readLevelElement(plain, record));

    // The save manager's facts: no respawn point and no hero yet, then the
    // hero that reached it as the facing object.
    GameSaveNodeFacts facts{};
    ASSERT_TRUE(table.describeSaveNode(point, &facts));
    EXPECT_EQ(facts.nodeId, 5);
    EXPECT_FALSE(facts.hasMarker);
    EXPECT_FALSE(facts.hasFacing);
    // Set by hand in place of a touch, to fill the facing without saving anything.
    point->hero = hero.hero;
    hero.hero->get_transform()->set_localScale(Vector3(-1.0f, 1.0f, 1.0f));
    ASSERT_TRUE(table.describeSaveNode(point, &facts));
    EXPECT_TRUE(facts.hasFacing);
    // The position where SetUp placed the hero, who hasn't moved since.
    EXPECT_EQ(facts.facingX, -6.0f);
    EXPECT_EQ(facts.facingScaleX, -1.0f);
    // A node of another type is refused.
    EXPECT_FALSE(table.describeSaveNode(hero.hero, &facts));

    // The arrival relay's flag makes it usable or not, without a refresh.
    const ArrivalRelayReceivers& receivers = GameWorldRelayReceivers();
    InvokeRelay* relay = world->MakeObject("Relay", Vector2(0.0f, 0.0f))->AddComponent<InvokeRelay>();
    // The point is still usable from its constructor, so a clear flag makes the change visible.
    relay->arrived = Bool::From(false);
    ASSERT_NE(receivers.savePointSetUsableFrom, nullptr);
    EXPECT_TRUE(receivers.savePointSetUsableFrom(object, relay));
    EXPECT_FALSE(point->usable.IsTrue());
    EXPECT_FALSE(receivers.savePointSetUsableFrom(plain, relay));
}
}  // namespace
