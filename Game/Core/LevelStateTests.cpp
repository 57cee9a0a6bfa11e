/*
 * Runs the level state manager and the per-level values against a fake gameplay world, a real save
 * file and an engine that records its scene requests. The fixture adds a managed listener to the
 * event hub, and its handler turns count-changed events into strings in a static list that the
 * tests compare. A test usually makes a save with NewSaveAt, sets the fields of World(), calls the
 * manager and then looks at the cached records, the save data, the events heard and the scene
 * loads. The base fixture has to be set up before the probe is made and torn down after the probe
 * has left the hub.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Core/EventHub.h"
#include "Game/Core/GameFlow.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Game/Core/Testing/SaveTestSupport.h"

using System::Collections::Generic::List;
using savetest::World;

namespace
{
// Hears the count-changed event: "<argument> <total>".
struct LevelCountProbe : ManagedObject
{
    // The event names the probe listens for. SetUp fills the list before the probe is handed to
    // the hub, and CountProbeTypes returns this same list.
    List<ManagedString*>* types;
};

// The list is a function-local static because the handler is a plain function with no access to
// the fixture. It outlives each test, so SetUp has to clear it.
std::vector<std::string>& CountsHeard()
{
    static std::vector<std::string> heard;
    return heard;
}

// The data is unboxed as an int32_t without a type check, so the probe may only listen for events
// that carry a boxed int32_t. Argument "increased" with total 10 is kept as "increased 10".
void CountProbeHandle(ManagedObject*, GameEvent* event)
{
    const int32_t total = *static_cast<const int32_t*>(mr::ObjectUnbox(event->GetData()));
    CountsHeard().push_back(mr::StringToUtf8(event->GetArgument()) + " " + std::to_string(total));
}
List<ManagedString*>* CountProbeTypes(ManagedObject* self) { return static_cast<LevelCountProbe*>(self)->types; }
// The entries are positional: the handler first, then the function that gives the event names.
const EventListenerVTable kCountProbeAsListener = {&CountProbeHandle, &CountProbeTypes};
}  // namespace

QUARN_DECLARE_MANAGED_TYPE(LevelCountProbe);
// Binding the vtable to EventListener here is what lets SetUp pass the probe to the hub as a
// listener.
QUARN_DEFINE_MANAGED_TYPE(LevelCountProbe)
{
    builder.Name("GameLevelStateTests", "LevelCountProbe").Attributes(kTypeAttrPublic);
    builder.Field("types", &LevelCountProbe::types);
    builder.Implements<EventListener>(&kCountProbeAsListener);
}

namespace
{
void RegisterLevelCountProbe(mr::AssemblyBuilder& assembly) { assembly.Add<LevelCountProbe>(); }

class Game_LevelState : public savetest::SaveStateTest
{
protected:
    LevelCountProbe* probe = nullptr;

    void SetUp() override
    {
        savetest::SaveStateTest::SetUp();
        // A static initializer, so the assembly is registered and loaded once per process however
        // many tests run. The result is asserted in every SetUp, so a failed load fails each test
        // before the probe type is used.
        static const bool loaded = [] {
            mr::RegisterAssembly("GameLevelStateProbes.dll", &RegisterLevelCountProbe);
            return mr::ImageLoad("GameLevelStateProbes") != nullptr;
        }();
        ASSERT_TRUE(loaded);
        CountsHeard().clear();
        // The fixture's member is a plain native pointer, so the probe is also passed through
        // KeepAlive for the length of the test.
        probe = static_cast<LevelCountProbe*>(gametest::KeepAlive(mr::New<LevelCountProbe>()));
        probe->types = mr::New<List<ManagedString*>>();
        probe->types->Add(mr::StringFromUtf8(kLevelCountChangedEvent));
        EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(probe));
    }

    void TearDown() override
    {
        // The probe leaves the hub while the base fixture is still standing; the base is torn down
        // last.
        EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(probe));
        savetest::SaveStateTest::TearDown();
    }

    // The scene loads among the recorded engine requests, in the order they were made. Searching
    // backwards from position 0 matches only at the start, so a request that merely contains "load
    // " is left out.
    static std::vector<std::string> SceneLoads()
    {
        std::vector<std::string> loads;
        for (const std::string& request : gametest::Engine().screenRequests)
        {
            if (request.rfind("load ", 0) == 0)
                loads.push_back(request);
        }
        return loads;
    }

    // A registered level object with a holder of its own.
    static ManagedObject* AddObject(int32_t id, savetest::FakeWorld::Counts counts, bool keepsPosition, float x, float y,
                                    int32_t holderId, int32_t restoredState, int32_t restoredCount)
    {
        // Two separate tokens: one stands for the object, the other is the key under which the
        // fake world finds its counts. The restored state and count travel in the facts instead,
        // so a test can give live and restored values that differ and see which were used.
        ManagedObject* token = savetest::Token();
        ManagedObject* holder = savetest::Token();
        World().holders[holder] = counts;
        World().objects.push_back({token, GameLevelObjectFacts{id, holder, keepsPosition, restoredState, restoredCount, x, y, holderId}});
        return token;
    }
};

TEST_F(Game_LevelState, ANewManagerStartsFromTheSave)
{
    LevelStateManager* state = LevelStateManager::Instance();
    EXPECT_EQ(state, LevelStateManager::Instance());
    EXPECT_TRUE(state->startFromSave.IsTrue());
    EXPECT_EQ(state->levelRecords->get_Count(), 0);
    state->SetCurrentLevel(201);
    EXPECT_EQ(state->GetCurrentLevelId(), 201);
    EXPECT_EQ(state->GetCurrentMusicGroup(), 2);
    // Level 101 belongs to group 1, yet the group stays 2: this setter writes the level alone, and
    // keeping the two in step is left to the caller.
    state->SetCurrentLevelOnly(101);
    EXPECT_EQ(state->GetCurrentMusicGroup(), 2);
    // The table lookup raises before the level is written, so 101 is still current after the
    // failed call.
    EXPECT_EQ(gametest::ClassNameOf(gametest::RaisedBy([&] { state->SetCurrentLevel(999); })), "ArgumentException");
    EXPECT_EQ(state->GetCurrentLevelId(), 101);
}

TEST_F(Game_LevelState, GroupCountsSumTheTenLevelsOfTheCurrentHundred)
{
    // Level 305 selects the range 301 to 310. Each level gets id - 299 items, so 301 holds 2, 305
    // holds 6 and 310 holds 11, while 300 and 311 lie just outside the two ends.
    SaveData* data = NewSaveAt(305);
    LevelStateManager* state = LevelStateManager::Instance();
    GroupRecord* group = AddGroup(data, 3, 0, 0);
    for (int32_t id : {300, 301, 305, 310, 311})
        AddLevel(group, id, id - 299);
    // 301, 305 and 310 only.
    EXPECT_EQ(state->SumGroupCounts(), 2 + 6 + 11);
    // The cached records count with their live values.
    state->GetLevelRecord(301)->itemCount = 10;
    // The stored record of 301 still says 2; the cached clone's 10 takes its place in the sum,
    // giving 27 instead of 19.
    EXPECT_EQ(state->SumGroupCounts(), 10 + 6 + 11);

    // Below 100: levels 1 to 10 of the current group.
    state->SetCurrentLevel(7);
    state->levelRecords->Clear();
    GroupRecord* first = AddGroup(data, 1, 0, 0);
    for (int32_t id : {1, 10, 11})
        AddLevel(first, id, 1);
    // Levels 1 and 10 add one item each and 11 is past the end of the range.
    EXPECT_EQ(state->SumGroupCounts(), 2);
}

TEST_F(Game_LevelState, LevelRecordsAreCachedClonesAndAbsentOnesAreNotCached)
{
    SaveData* data = NewSaveAt(101);
    LevelStateManager* state = LevelStateManager::Instance();
    // A miss must leave the cache empty. Were the null kept, the lookup further down would still
    // answer null after the save had gained its record of 102.
    EXPECT_EQ(state->GetLevelRecord(102), nullptr);
    EXPECT_EQ(state->levelRecords->get_Count(), 0);
    GroupRecord* group = AddGroup(data, 1, 0, 0);
    LevelRecord* stored = AddLevel(group, 102, 2);
    LevelRecord* live = state->GetLevelRecord(102);
    ASSERT_NE(live, nullptr);
    EXPECT_NE(live, stored);
    EXPECT_EQ(state->GetLevelRecord(102), live);
    // Play changes the clone only; the stored record keeps its 2 until something writes the live
    // records back.
    live->itemCount = 5;
    EXPECT_EQ(stored->itemCount, 2);

    // The save's map is keyed by text made with SaveKey, whereas the manager's cache is keyed by
    // the integer id.
    data->holders->set_Item(SaveKey(3), IdSetWrapper::New(3));
    IdSetWrapper* holder = state->GetHolderRecord(3);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(state->GetHolderRecord(3), holder);
    EXPECT_NE(holder, SaveMapFind(data->holders, 3));
    EXPECT_EQ(state->GetHolderRecord(4), nullptr);
}

TEST_F(Game_LevelState, GroupCompletionStaysTrueForTheRunOnceSeen)
{
    SaveData* data = NewSaveAt(101);
    LevelStateManager* state = LevelStateManager::Instance();
    EXPECT_FALSE(state->IsGroupCompleted().IsTrue());
    GroupRecord* group = AddGroup(data, 1, 0, 0);
    // The group now exists with state 0, which counts as not completed just as a missing group
    // does.
    EXPECT_FALSE(state->IsGroupCompleted().IsTrue());
    // A false answer is asked again.
    group->state = 1;
    EXPECT_TRUE(state->IsGroupCompleted().IsTrue());
    // A true one stays, whatever the save says later.
    group->state = 0;
    EXPECT_TRUE(state->IsGroupCompleted().IsTrue());
    // Storing false drops the kept answer, so the next call reads the save again, where the state
    // is 0.
    state->SetGroupCompleted(Bool::From(false));
    EXPECT_FALSE(state->IsGroupCompleted().IsTrue());
    group->state = 1;
    EXPECT_TRUE(state->IsGroupCompleted().IsTrue());
    // The save is put back to 0 before the restart, so the false answer below shows that the
    // restart dropped the kept true; otherwise the flag would still say true.
    group->state = 0;
    state->RestartFromSave();
    EXPECT_FALSE(state->IsGroupCompleted().IsTrue());
}

TEST_F(Game_LevelState, ALiveSnapshotCopiesTheRegisteredObjectsIntoTheLevelRecord)
{
    SaveData* data = NewSaveAt(102);
    LevelStateManager* state = LevelStateManager::Instance();
    // Group 2 has a best of 4, and the current group 1 a best of 3. The stored 3 must not enter
    // the total: 4 + 6 gives the expected 10, while adding it would give 13.
    AddGroup(data, 2, 4, 0);
    AddGroup(data, 1, 3, 0);
    World().hero = savetest::Token();
    World().heroState = 2, World().heroCarried = 3;
    // The trailing 9, 9 are the restored state and count, which a live snapshot must ignore.
    // Either of the last two numbers in the braces can supply the recorded item count: {1, 4, 0}
    // is recorded as 4 and {5, 0, 1} as 1. Holder id 0 makes no holder record; 11 does.
    AddObject(7, {1, 2, 3}, true, 1.5f, -2.0f, 0, 9, 9);
    AddObject(-4, {5, 0, 1}, false, 8.0f, 8.0f, 11, 9, 9);
    AddObject(7, {1, 4, 0}, false, 0.0f, 0.0f, 0, 9, 9);  // the same id again: the later values win
    World().itemCount = 6;
    World().done = true;

    state->SnapshotLevel(Bool::From(false));

    EXPECT_EQ(state->heroCarry->stateCode, 2);
    EXPECT_EQ(state->heroCarry->itemCount, 3);
    LevelRecord* record = static_cast<LevelRecord*>(state->levelRecords->get_Item(102));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->levelId, 102);
    ASSERT_NE(record->GetValue(7), nullptr);
    EXPECT_EQ(record->GetValue(7)->counts->stateCode, 1);
    EXPECT_EQ(record->GetValue(7)->counts->itemCount, 4);
    EXPECT_EQ(record->GetValue(-4)->counts->stateCode, 5);
    EXPECT_EQ(record->GetValue(-4)->counts->itemCount, 1);
    EXPECT_EQ(record->objectStates->get_Count(), 2);
    // Positions only for the objects that keep theirs, under decimal keys.
    ASSERT_EQ(record->positions->get_Count(), 1);
    // The second object with id 7 does not keep its position, so it replaces the counts but leaves
    // the place written by the first one, 1.5 and -2.
    const PlacedTower* place = static_cast<PlacedTower*>(SaveMapFind(record->positions, 7));
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->id, 7);
    EXPECT_EQ(place->x, 1.5f);
    EXPECT_EQ(place->y, -2.0f);
    EXPECT_TRUE(record->objectStates->ContainsKey(mr::StringFromUtf8("-4")).IsTrue());
    // The holder-id component's record, made in the cache.
    ASSERT_EQ(state->holderRecords->get_Count(), 1);
    const IdSetWrapper* holder = static_cast<IdSetWrapper*>(state->holderRecords->get_Item(11));
    EXPECT_EQ(holder->id, 11);
    EXPECT_EQ(holder->counts->stateCode, 5);
    EXPECT_EQ(holder->counts->itemCount, 1);
    // The count rose from 0 to 6: the total is the other group's best (4)
    // and this group's levels (6).
    EXPECT_EQ(record->itemCount, 6);
    EXPECT_EQ(CountsHeard(), std::vector<std::string>{"increased 10"});
    EXPECT_TRUE(record->doneFlag.IsTrue());

    // The done flag is copied only while unset; an unchanged count is quiet.
    World().done = false;
    state->SnapshotLevel(Bool::From(false));
    EXPECT_TRUE(record->doneFlag.IsTrue());
    EXPECT_EQ(CountsHeard().size(), 1u);
    World().itemCount = 2;
    state->SnapshotLevel(Bool::From(false));
    // The count falls from 6 to 2, so the total is the other group's 4 plus 2.
    EXPECT_EQ(CountsHeard().back(), "decreased 6");
}

TEST_F(Game_LevelState, ARestoreSnapshotTakesTheRestoredValuesAndLeavesCarryAndHoldersAlone)
{
    SaveData* data = NewSaveAt(101);
    LevelStateManager* state = LevelStateManager::Instance();
    // The save holds a record of the level: a snapshot does not look it up.
    AddLevel(AddGroup(data, 1, 0, 0), 101, 5);
    // The values 8, 8 differ from the hero's 1, 1, so a snapshot that copied the hero's state
    // would show up below.
    state->SetHeroCarryState(8, 8);
    World().hero = savetest::Token();
    World().heroState = 1, World().heroCarried = 1;
    // The live counts are all 1 and the restored values are 6 and 2, which tells the two sources
    // apart. Holder id 12 would create a holder record in a live snapshot. The position comes from
    // the object in both modes.
    AddObject(3, {1, 1, 1}, true, 4.0f, 5.0f, 12, 6, 2);

    state->SnapshotLevel(Bool::From(true));

    EXPECT_EQ(state->heroCarry->stateCode, 8);
    EXPECT_EQ(state->heroCarry->itemCount, 8);
    EXPECT_EQ(state->holderRecords->get_Count(), 0);
    LevelRecord* record = static_cast<LevelRecord*>(state->levelRecords->get_Item(101));
    EXPECT_EQ(record->GetValue(3)->counts->stateCode, 6);
    EXPECT_EQ(record->GetValue(3)->counts->itemCount, 2);
    EXPECT_EQ(static_cast<PlacedTower*>(SaveMapFind(record->positions, 3))->x, 4.0f);
    // A created record starts at 0 items: the controller's 0 is no change.
    EXPECT_EQ(record->itemCount, 0);
    EXPECT_TRUE(CountsHeard().empty());
}

TEST_F(Game_LevelState, ASnapshotWithoutTheWorldRecordsAnEmptyLevel)
{
    NewSaveAt(101);
    // With no services there is no controller, object list or hero to ask. The snapshot must still
    // make its record, with no object states and the done flag unset, and log no error.
    SetGameWorldServices(nullptr);
    LevelStateManager* state = LevelStateManager::Instance();
    state->SnapshotLevel(Bool::From(false));
    LevelRecord* record = static_cast<LevelRecord*>(state->levelRecords->get_Item(101));
    EXPECT_EQ(record->objectStates->get_Count(), 0);
    EXPECT_FALSE(record->doneFlag.IsTrue());
    EXPECT_TRUE(gametest::Engine().errors.empty());
}

TEST_F(Game_LevelState, SyncLevelCountNeedsACachedRecordAndSendsNothing)
{
    NewSaveAt(101);
    LevelStateManager* state = LevelStateManager::Instance();
    // The controller has 4 items, but the cache holds no record of level 101, so the first call
    // can only log the level id. Once a record is cached the second call copies the 4 into it, and
    // unlike SnapshotLevel it sends no event for the change from 0.
    World().itemCount = 4;
    state->SyncLevelCount();
    EXPECT_TRUE(savetest::LoggedContaining(std::string(kLevelNoRecordText) + "101"));
    LevelRecord* record = LevelRecord::New(101);
    state->levelRecords->set_Item(101, record);
    state->SyncLevelCount();
    EXPECT_EQ(record->itemCount, 4);
    EXPECT_TRUE(CountsHeard().empty());
}

TEST_F(Game_LevelState, LeavingWithinTheGroupOnlyChangesLevel)
{
    SaveData* data = NewSaveAt(101);
    LevelStateManager* state = LevelStateManager::Instance();
    GroupRecord* group = AddGroup(data, 1, 1, 0);
    // The stored 4 would beat the group's best of 1, so a best that is still 1 afterwards proves
    // that no group result was reported.
    AddLevel(group, 101, 4);
    group->reachedNodes->Add(2);
    World().hero = savetest::Token();
    World().heroHolder = savetest::Token();
    state->reentry = Bool::From(true);
    state->targetLevel = 103;
    state->targetGate = 2;
    // Taken just before leaving, so that comparing the whole text afterwards reveals any write to
    // the file.
    const std::string before = savetest::ReadFileText(savePath);

    state->LeaveToTargetLevel();

    EXPECT_EQ(state->currentLevel, 103);
    EXPECT_EQ(state->GetPreviousLevel(), 101) << "the level left through the gate";
    EXPECT_FALSE(state->startFromSave.IsTrue());
    EXPECT_FALSE(state->reentry.IsTrue());
    EXPECT_EQ(SceneLoads(), std::vector<std::string>{std::string("load ") + kGameLevelSceneName});
    EXPECT_EQ(savetest::SleepTimeout(), -1);
    // Nothing reported, saved or reset.
    EXPECT_EQ(group->best, 1);
    EXPECT_EQ(group->reachedNodes->get_Count(), 1);
    EXPECT_EQ(savetest::ReadFileText(savePath), before);
    // A hero with a holder is present, yet the holder is not cleared: that happens only on a
    // change of group.
    EXPECT_EQ(World().calls, std::vector<std::string>{"sleepTimeout -1"});
    // The level scene's bootstrap restores the state from the save's current
    // data: the level and the gate left for, not the level left.
    EXPECT_EQ(data->levelId, 103);
    EXPECT_EQ(data->arrivalGateId, 2);
    // Zeroed so that the 2 read back below can only have come from the save data.
    state->targetGate = 0;
    state->RestoreFromSave();
    EXPECT_EQ(state->currentLevel, 103);
    EXPECT_EQ(state->targetGate, 2);
}

TEST_F(Game_LevelState, LeavingForAnotherGroupReportsItsBestAndStartsTheNextAfresh)
{
    struct
    {
        const char* name;
        bool hero;
        std::vector<std::string> calls;
    } cases[] = {
        {"with a hero", true, {"clear hero holder", "touch 1", "sleepTimeout -1"}},
        {"without a hero", false, {"touch 1", "sleepTimeout -1"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // SetUp runs once for both cases and the manager is a singleton, so each pass resets the
        // world, the requests, the save and its file by hand. The sleep timeout goes back to 0
        // because a screen already kept awake gets no second call, and the second case would then
        // miss its "sleepTimeout -1".
        World() = savetest::FakeWorld();
        gametest::Engine().screenRequests.clear();
        savetest::SleepTimeout() = 0;
        SaveManager::Instance()->data = nullptr;
        ::unlink(savePath.c_str());
        SaveData* data = NewSaveAt(102);
        LevelStateManager* state = LevelStateManager::Instance();
        state->levelRecords->Clear();
        GroupRecord* group = AddGroup(data, 1, 1, 1);
        AddLevel(group, 101, 2);
        group->reachedNodes->Add(2);
        // This caches a clone of 101 with its 2 items. Level 102 exists only in the cache, with 3,
        // so the best of 5 needs both the looked-up and the purely live record.
        state->GetLevelRecord(101);
        LevelRecord* live = LevelRecord::New(102);
        live->itemCount = 3;
        state->levelRecords->set_Item(102, live);
        if (c.hero)
        {
            World().hero = savetest::Token();
            World().heroHolder = savetest::Token();
            World().holders[World().heroHolder] = {1, 2, 0};
        }
        state->targetLevel = 201;
        state->targetGate = 4;

        state->LeaveToTargetLevel();

        // 2 + 3 beat the best of 1, and were saved before the reset.
        EXPECT_EQ(group->best, 5);
        EXPECT_EQ(group->state, 0);
        EXPECT_EQ(group->reachedNodes->get_Count(), 0);
        // The order matters as well: the hero's holder is cleared first, and the screen setting
        // comes last, with the scene change.
        EXPECT_EQ(World().calls, c.calls);
        // The next group starts at the start gate of the group before it.
        EXPECT_EQ(state->targetGate, 5);
        EXPECT_EQ(state->currentLevel, 201);
        EXPECT_EQ(state->currentGroup, 2);
        EXPECT_EQ(state->levelRecords->get_Count(), 0);
        EXPECT_EQ(SceneLoads(), std::vector<std::string>{std::string("load ") + kGameLevelSceneName});
        // Read back from the file rather than from memory. It must hold the new level, the
        // replaced gate 5 instead of the requested 4, and the best reported for the group just
        // left.
        SaveData* written = FileTree();
        ASSERT_NE(written, nullptr);
        EXPECT_EQ(written->levelId, 201);
        EXPECT_EQ(written->arrivalGateId, 5);
        EXPECT_EQ(static_cast<GroupRecord*>(SaveMapFind(written->groups, 1))->best, 5);
    }
}

TEST_F(Game_LevelState, LeavingFromOrToALevelTheTableDoesNotKnowRaises)
{
    NewSaveAt(101);
    LevelStateManager* state = LevelStateManager::Instance();
    // Level 999 has no group to compare with the current one. The exception must come before the
    // scene is requested, so no load is recorded.
    state->targetLevel = 999;
    EXPECT_EQ(gametest::ClassNameOf(gametest::RaisedBy([&] { state->LeaveToTargetLevel(); })), "ArgumentException");
    EXPECT_TRUE(SceneLoads().empty());
    EXPECT_EQ(gametest::ClassNameOf(gametest::RaisedBy([&] { state->ChangeLevel(998); })), "ArgumentException");
}

TEST_F(Game_LevelState, RestartReloadResetAndRestoreSetTheEntryFlags)
{
    SaveData* data = NewSaveAt(101);
    // The save points at 202 while 101 is being played, so the test can tell the level left from
    // the level restored.
    data->levelId = 202;
    data->arrivalGateId = 3;
    data->resume->heroCarryState = IdList::New(4, 1);
    LevelStateManager* state = LevelStateManager::Instance();
    PerLevelState::Instance()->Set(101, 6);
    PerLevelState::Instance()->Set(102, 6);
    state->startFromSave = Bool::From(false);
    state->levelRecords->set_Item(101, LevelRecord::New(101));
    state->previousLevel = 5;

    state->RestartFromSave();
    EXPECT_TRUE(state->reentry.IsTrue());
    EXPECT_TRUE(state->startFromSave.IsTrue());
    // The value cleared is that of level 101, which was running, and 102 keeps its 6. The clearing
    // therefore has to happen before the restore moves the current level to 202.
    EXPECT_EQ(PerLevelState::Instance()->Get(101), 0);
    EXPECT_EQ(PerLevelState::Instance()->Get(102), 6);
    EXPECT_EQ(state->previousLevel, 0);
    EXPECT_EQ(state->levelRecords->get_Count(), 0);
    EXPECT_EQ(state->currentLevel, 202);
    EXPECT_EQ(state->currentGroup, 2);
    EXPECT_EQ(state->targetGate, 3);
    EXPECT_EQ(state->heroCarry->stateCode, 4);
    // The carry state is a copy, so later changes to the hero's carry do not reach the save's
    // resume data.
    EXPECT_NE(state->heroCarry, data->resume->heroCarryState);
    EXPECT_EQ(SceneLoads().size(), 1u);

    // Cleared by hand, since the restart left it set and the reload's own effect would be hidden.
    state->reentry = Bool::From(false);
    state->ReloadAtCheckpoint();
    EXPECT_TRUE(state->reentry.IsTrue());
    // A reload resumes at the checkpoint in place of the save, so it turns off the flag that the
    // restart had turned on.
    EXPECT_FALSE(state->startFromSave.IsTrue());
    EXPECT_TRUE(state->resumeAtCheckpoint.IsTrue());
    EXPECT_EQ(SceneLoads().size(), 2u);
    // The screen was kept awake once: the second change found it so.
    EXPECT_EQ(World().calls, std::vector<std::string>{"sleepTimeout -1"});
}

TEST_F(Game_LevelState, ASavedLevelTheTableDoesNotKnowResumesAtTheFirstLevel)
{
    SaveData* data = NewSaveAt(101);
    // An id outside the level table. SetCurrentLevel raises for such an id, but a restore logs it
    // and falls back to level 101 and its group, so an odd save can still be entered.
    data->levelId = 555;
    LevelStateManager::Instance()->RestoreFromSave();
    EXPECT_TRUE(savetest::LoggedContaining(std::string(kLevelUnknownSavedText) + "555"));
    EXPECT_EQ(LevelStateManager::Instance()->currentLevel, 101);
    EXPECT_EQ(LevelStateManager::Instance()->currentGroup, 1);
    // The save keeps what it holds.
    EXPECT_EQ(data->levelId, 555);
}

TEST_F(Game_LevelState, PerLevelValuesLiveForTheRun)
{
    PerLevelState* values = PerLevelState::Instance();
    EXPECT_EQ(values->Get(4), 0);
    // Clearing a level that has no value must not create an entry.
    values->ClearLevel(4);
    EXPECT_FALSE(values->values->ContainsKey(4).IsTrue());
    values->Set(4, 2);
    // A second Set for the same level replaces the value instead of raising for a duplicate key.
    values->Set(4, 3);
    EXPECT_EQ(values->Get(4), 3);
    values->ClearLevel(4);
    // Get answers 0 both for a cleared value and for an absent one, so only ContainsKey shows that
    // the entry was kept.
    EXPECT_TRUE(values->values->ContainsKey(4).IsTrue());
    EXPECT_EQ(values->Get(4), 0);
    LevelStateManager::Instance()->SetCurrentLevel(102);
    values->SetForCurrentLevel(9);
    EXPECT_EQ(values->Get(102), 9);
    EXPECT_EQ(values->GetForCurrentLevel(), 9);
    values->ClearAll();
    EXPECT_EQ(values->values->get_Count(), 0);
}
}  // namespace
