/*
 * Holds which level the run is in, what has been gathered there, and how the next scene load
 * should begin. A singleton LevelStateManager keeps level and holder records in memory, reading
 * them from SaveManager on a miss, while SnapshotLevel writes the live world into them through
 * optional GameWorldServices hooks. Scene changes set flags and level ids first and then call
 * GameFlow::LoadMainScene, and EnterScene takes up the re-entry flag afterwards. PerLevelState is
 * a second singleton with one integer per level, which RestartFromSave zeroes for the current
 * level. The last part registers both classes with the managed runtime by name.
 */
#include "Game/Core/LevelState.h"

#include <string>

#include "Game/Core/DataTables.h"
#include "Game/Core/EventHub.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/SaveManager.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ScriptDebug.h"

// The event name, and below it the two words sent along with it by ReportCountChange. Listeners
// receive these exact strings, so changing one changes what they see.
const char* const kLevelCountChangedEvent = "LevelCountChanged";
const char* const kLevelCountDecreasedText = "decreased";
const char* const kLevelCountIncreasedText = "increased";
const char* const kLevelNoRecordText = "LevelStateManager: no record of the current level to sync: ";
const char* const kLevelUnknownSavedText = "LevelStateManager: the saved level is not in the level table, resuming at 101: ";

namespace
{
struct LevelStateStatics
{
    // Reached through mr::StaticsOf in Instance and bound by the type's registration below; both
    // must name this same struct.
    LevelStateManager* instance;
};

struct PerLevelStateStatics
{
    PerLevelState* instance;
};

void LevelStateLogError(const std::string& text)
{
    QuarnEngine::ScriptDebug::ReportError(mr::StringFromUtf8(text.c_str()));
}

// Being noreturn, it lets callers use a table entry right after their null check without an else
// branch.
[[noreturn]] void LevelStateRaiseUnknown(int32_t levelId)
{
    mr::RaiseNamedFormat("System", "ArgumentException", "Level %d is not in the level table.", static_cast<int>(levelId));
}

// Returns null on a miss. One cache type serves two maps, so the result is untyped: levelRecords
// holds LevelRecord and holderRecords holds IdSetWrapper, and the caller must cast to the type
// that matches the map it passed.
ManagedObject* LevelCacheFind(LevelRecordCache* cache, int32_t id)
{
    ManagedObject* found = nullptr;
    cache->TryGetValue(id, found);
    return found;
}

// A holder's state code and the sum of its two item-list counts; zeros
// without a holder.
void LevelHolderCounts(const GameWorldServices* world, ManagedObject* holder, IdList* counts)
{
    // Zeroed first because the caller passes in a reused object: with no world, no holder or a
    // missing hook, the old numbers must not survive.
    counts->stateCode = 0;
    counts->itemCount = 0;
    if (world == nullptr || holder == nullptr)
        return;
    if (world->pieceStateCode != nullptr)
        counts->stateCode = world->pieceStateCode(holder);
    // Both lists add into the same field, so 2 items in the first and 3 in the second give an
    // itemCount of 5. A missing hook adds nothing.
    if (world->pieceItemCount != nullptr)
        counts->itemCount += world->pieceItemCount(holder);
    if (world->pieceSecondItemCount != nullptr)
        counts->itemCount += world->pieceSecondItemCount(holder);
}

// Null when there is no world, no hook or no hero. A non-null result also proves that world is
// non-null, which callers rely on when they read further hooks.
ManagedObject* LevelHero(const GameWorldServices* world)
{
    return world != nullptr && world->getHero != nullptr ? world->getHero() : nullptr;
}
}  // namespace

// Creates the manager on first use. The carry state and both caches are filled in before the
// instance is stored, since other methods use them without null checks. A new manager starts with
// startFromSave set.
LevelStateManager* LevelStateManager::Instance()
{
    LevelStateStatics& statics = mr::StaticsOf<LevelStateManager, LevelStateStatics>();
    if (statics.instance == nullptr)
    {
        LevelStateManager* state = mr::New<LevelStateManager>();
        state->startFromSave = Bool::From(true);
        state->heroCarry = mr::New<IdList>();
        state->levelRecords = mr::New<LevelRecordCache>();
        state->holderRecords = mr::New<LevelRecordCache>();
        statics.instance = state;
    }
    return statics.instance;
}

void LevelStateManager::SetCurrentLevel(int32_t levelId)
{
    // The lookup comes before the writes, so an unknown id raises and leaves the level and its
    // group as they were, still matching each other.
    const LevelInfoEntry* entry = LevelInfoTable::GetLevelInfo(levelId);
    if (entry == nullptr)
        LevelStateRaiseUnknown(levelId);
    currentLevel = levelId;
    currentGroup = entry->groupId;
}

Bool LevelStateManager::IsGroupCompleted()
{
    // Only a true answer is kept. While it is false, each call asks the save again, so a group
    // completed later is noticed; once true, it stays so until the flag is cleared, as
    // RestartFromSave does.
    if (groupCompleted.IsTrue())
        return groupCompleted;
    const GroupRecord* group = SaveManager::Instance()->GetCurrentGroup();
    groupCompleted = Bool::From(group != nullptr && group->state == 1);
    return groupCompleted;
}

// Writes into the existing object rather than replacing it, so heroCarry must not be null;
// Instance and RestoreFromSave both see to that.
void LevelStateManager::SetHeroCarryState(int32_t stateCode, int32_t itemCount)
{
    heroCarry->stateCode = stateCode;
    heroCarry->itemCount = itemCount;
}

// Looks in memory first, then in the save, and caches what the save returns. A level found in
// neither gives null, which is not cached, so a record that appears in the save later can still be
// found.
LevelRecord* LevelStateManager::GetLevelRecord(int32_t levelId)
{
    if (ManagedObject* cached = LevelCacheFind(levelRecords, levelId))
        return static_cast<LevelRecord*>(cached);
    LevelRecord* stored = SaveManager::Instance()->GetLevelRecord(levelId);
    if (stored != nullptr)
        levelRecords->set_Item(levelId, stored);
    return stored;
}

IdSetWrapper* LevelStateManager::GetHolderRecord(int32_t holderId)
{
    if (ManagedObject* cached = LevelCacheFind(holderRecords, holderId))
        return static_cast<IdSetWrapper*>(cached);
    IdSetWrapper* stored = SaveManager::Instance()->GetHolderRecord(holderId);
    if (stored != nullptr)
        holderRecords->set_Item(holderId, stored);
    return stored;
}

int32_t LevelStateManager::SumGroupCounts()
{
    // Integer division drops the last two digits: level 203 gives 200, so ids 201 to 210 are
    // summed. The range comes from currentLevel, not currentGroup, so the sum must be taken before
    // the level changes.
    const int32_t base = currentLevel / 100 * 100;
    int32_t sum = 0;
    for (int32_t id = base + 1; id <= base + 10; ++id)
    {
        // Levels without a record count as zero. This lookup may also pull saved records into the
        // cache.
        if (const LevelRecord* record = GetLevelRecord(id))
            sum += record->itemCount;
    }
    return sum;
}

void LevelStateManager::EnterScene()
{
    // Moves the flag over and clears it, so a restart marks just one scene entry; the next entry
    // reads false unless reentry is set again.
    restartedEntry = reentry;
    reentry = Bool::From(false);
}

void LevelStateManager::ChangeLevel(int32_t levelId)
{
    // Moving to a level is not a re-entry, so a flag left by a restart is dropped before the scene
    // loads. An unknown id raises in the next call, before any load.
    reentry = Bool::From(false);
    SetCurrentLevel(levelId);
    GameFlow::LoadMainScene();
}

// Expects targetLevel and targetGate to be set beforehand. Within a group it just moves on;
// between groups it also banks the group's count, empties the hero's holder and resets levels in
// the save.
void LevelStateManager::LeaveToTargetLevel()
{
    const LevelInfoEntry* here = LevelInfoTable::GetLevelInfo(currentLevel);
    if (here == nullptr)
        LevelStateRaiseUnknown(currentLevel);
    const LevelInfoEntry* there = LevelInfoTable::GetLevelInfo(targetLevel);
    if (there == nullptr)
        LevelStateRaiseUnknown(targetLevel);
    // Both levels have been checked by now, so an unknown id raises before any state here has
    // changed.
    startFromSave = Bool::From(false);
    // The level the hero leaves through the gate.
    previousLevel = currentLevel;
    if (here->groupId == there->groupId)
    {
        // The level scene's entry restores the level state from the save's
        // current data and plays its level: without the target there it
        // would build the level just left again. The file keeps what the
        // last save wrote until the next save.
        if (SaveData* data = SaveManager::Instance()->GetData())
        {
            // Level and gate are written as a pair, because RestoreFromSave reads both back from
            // this data.
            data->levelId = targetLevel;
            data->arrivalGateId = targetGate;
        }
        ChangeLevel(targetLevel);
        return;
    }
    const int32_t targetGroup = there->groupId;
    SaveManager* save = SaveManager::Instance();
    // Must run before ChangeLevel, while currentGroup and currentLevel still describe the group
    // being left. Leaving level 203 records the sum of levels 201 to 210 for that group.
    save->UpdateGroupBest(currentGroup, SumGroupCounts(), Bool::From(true));
    const GameWorldServices* world = GetGameWorldServices();
    if (ManagedObject* hero = LevelHero(world))
    {
        // Items held by the hero's holder do not cross into another group. Without the hooks or a
        // holder this step is skipped and the move goes on.
        ManagedObject* holder = world->heroItemHolder != nullptr ? world->heroItemHolder(hero) : nullptr;
        if (holder != nullptr && world->pieceClearItems != nullptr)
            world->pieceClearItems(holder);
    }
    // Done before the load, so the new scene starts with the save's levels already reset.
    save->ResetLevelsFrom(targetGroup);
    ChangeLevel(targetLevel);
}

void LevelStateManager::ExitToMainScene()
{
    // Set before the load is requested, so code that runs during the change can already see it.
    leaving = Bool::From(true);
    GameFlow::LoadMainScene();
}

void LevelStateManager::RestartFromSave()
{
    reentry = Bool::From(true);
    startFromSave = Bool::From(true);
    groupCompleted = Bool::From(false);
    // Has to come before Reset, which sets currentLevel to 0; afterwards the wrong entry would be
    // cleared.
    PerLevelState::Instance()->ClearLevel(currentLevel);
    // Reset empties the caches and ids, then RestoreFromSave fills the ids again. In the other
    // order the restored level would be wiped.
    Reset();
    RestoreFromSave();
    GameFlow::LoadMainScene();
}

// Unlike RestartFromSave, this keeps the current level, the cached records and the hero's carry
// state, so progress held in memory lives through the reload.
void LevelStateManager::ReloadAtCheckpoint()
{
    reentry = Bool::From(true);
    startFromSave = Bool::From(false);
    resumeAtCheckpoint = Bool::From(true);
    GameFlow::LoadMainScene();
}

// Clears ids and cached records only. The carry state, the flags and groupCompleted stay, and
// callers that need them changed do so themselves.
void LevelStateManager::Reset()
{
    currentLevel = 0;
    currentGroup = 0;
    previousLevel = 0;
    targetLevel = 0;
    targetGate = 0;
    levelRecords->Clear();
    holderRecords->Clear();
}

void LevelStateManager::RestoreFromSave()
{
    const SaveData* data = SaveManager::Instance()->GetData();
    // Without save data nothing is restored: after a Reset the level stays 0, and heroCarry keeps
    // its earlier object.
    if (data == nullptr)
    {
        LevelStateLogError(kSaveNotLoadedText);
        return;
    }
    int32_t levelId = data->levelId;
    if (LevelInfoTable::GetLevelInfo(levelId) == nullptr)
    {
        // The save stays as it is; the run starts from the first level.
        LevelStateLogError(kLevelUnknownSavedText + std::to_string(levelId));
        levelId = kSaveFirstLevelId;
    }
    // Checked a second time because the fallback id may be missing from the table too, and
    // SetCurrentLevel would raise on it.
    if (LevelInfoTable::GetLevelInfo(levelId) != nullptr)
        SetCurrentLevel(levelId);
    else
        SetCurrentLevelOnly(levelId);
    targetGate = data->arrivalGateId;
    // The run works on a clone because SnapshotLevel and SetHeroCarryState write into heroCarry in
    // place. With no resume state the hero starts with an empty one.
    heroCarry = data->resume != nullptr && data->resume->heroCarryState != nullptr ? data->resume->heroCarryState->Clone()
                                                                                  : mr::New<IdList>();
}

// Copies the live level into its record. In restore mode object states come from the restored
// facts, and the hero's carry state and holder records are left alone; positions, the item count
// and the done flag are updated in both modes.
void LevelStateManager::SnapshotLevel(Bool restoreMode)
{
    const bool restore = restoreMode.IsTrue();
    const GameWorldServices* world = GetGameWorldServices();
    if (!restore)
    {
        if (ManagedObject* hero = LevelHero(world))
        {
            heroCarry->stateCode = world->heroCarryStateCode != nullptr ? world->heroCarryStateCode(hero) : 0;
            heroCarry->itemCount = world->heroCarriedCount != nullptr ? world->heroCarriedCount(hero) : 0;
        }
    }
    // Only the cache is searched, so a miss starts an empty record without asking the save.
    // Callers that want saved data carried on must load it through GetLevelRecord first.
    LevelRecord* record = static_cast<LevelRecord*>(LevelCacheFind(levelRecords, currentLevel));
    if (record == nullptr)
    {
        record = LevelRecord::New(currentLevel);
        levelRecords->set_Item(currentLevel, record);
    }

    const int32_t count = world != nullptr && world->levelObjectCount != nullptr ? world->levelObjectCount() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        ManagedObject* object = world->levelObjectAt != nullptr ? world->levelObjectAt(i) : nullptr;
        GameLevelObjectFacts facts{};
        // Objects that are gone or that the world cannot describe are skipped, and whatever the
        // record already holds for them stays.
        if (object == nullptr || world->describeLevelObject == nullptr || !world->describeLevelObject(object, &facts))
            continue;
        ManagedString* key = SaveKey(facts.id);
        ManagedObject* found = nullptr;
        record->objectStates->TryGetValue(key, found);
        IdSet* set = static_cast<IdSet*>(found);
        if (set == nullptr)
        {
            set = IdSet::New(facts.id);
            record->objectStates->set_Item(key, set);
        }
        // During a restore the live holder is not read; the values brought back with the object
        // are stored instead.
        if (restore)
        {
            set->counts->stateCode = facts.restoredStateCode;
            set->counts->itemCount = facts.restoredItemCount;
        }
        else
            LevelHolderCounts(world, facts.holder, set->counts);

        if (facts.keepsPosition)
        {
            // Cleared before reuse so that the IdSet found above cannot be mistaken for a position
            // entry if this lookup misses.
            found = nullptr;
            record->positions->TryGetValue(key, found);
            PlacedTower* place = static_cast<PlacedTower*>(found);
            if (place == nullptr)
            {
                place = mr::New<PlacedTower>();
                place->id = facts.id;
                record->positions->set_Item(key, place);
            }
            place->x = facts.x;
            place->y = facts.y;
        }
        // A holderId of 0 means there is no holder to record. Holder records are keyed by holder
        // rather than by level, so they sit in their own cache beside the level record.
        if (!restore && facts.holderId != 0)
        {
            IdSetWrapper* holder = static_cast<IdSetWrapper*>(LevelCacheFind(holderRecords, facts.holderId));
            if (holder == nullptr)
            {
                holder = IdSetWrapper::New(facts.holderId);
                holderRecords->set_Item(facts.holderId, holder);
            }
            LevelHolderCounts(world, facts.holder, holder->counts);
        }
    }

    const int32_t itemCount = world != nullptr && world->levelItemCount != nullptr ? world->levelItemCount() : 0;
    if (record->itemCount != itemCount)
    {
        const int32_t old = record->itemCount;
        // Stored before reporting, because ReportCountChange sums the group from these same
        // records. Going from 3 to 5 reports "increased" with a total that already includes the 5.
        record->itemCount = itemCount;
        ReportCountChange(old, itemCount);
    }
    // Once set, the flag is never cleared here, so a finished level stays finished even if the
    // world later says otherwise.
    if (!record->doneFlag.IsTrue())
        record->doneFlag = Bool::From(world != nullptr && world->levelDone != nullptr && world->levelDone());
}

// Brings only the item count up to date. It sends no event and creates no record; a missing record
// is logged and left missing.
void LevelStateManager::SyncLevelCount()
{
    LevelRecord* record = static_cast<LevelRecord*>(LevelCacheFind(levelRecords, currentLevel));
    if (record == nullptr)
    {
        LevelStateLogError(kLevelNoRecordText + std::to_string(currentLevel));
        return;
    }
    const GameWorldServices* world = GetGameWorldServices();
    const int32_t itemCount = world != nullptr && world->levelItemCount != nullptr ? world->levelItemCount() : 0;
    if (record->itemCount != itemCount)
        record->itemCount = itemCount;
}

void LevelStateManager::ReportCountChange(int32_t oldCount, int32_t newCount)
{
    ManagedString* text = mr::StringFromUtf8(newCount < oldCount ? kLevelCountDecreasedText : kLevelCountIncreasedText);
    // The total covers the whole game: with 12 collected outside the current group and 5 in its
    // level records, listeners get 17. The old and new counts only choose the word.
    int32_t total = SaveManager::Instance()->CollectedOutside(currentGroup) + SumGroupCounts();
    EventHub::Instance()->SendFrom(mr::StringFromUtf8(kLevelCountChangedEvent), mr::ValueBox(mr::ClassOf<int32_t>(), &total), text);
}

// --- PerLevelState ---

PerLevelState* PerLevelState::Instance()
{
    // Built on first use like the manager, with its map in place before the instance is stored.
    PerLevelStateStatics& statics = mr::StaticsOf<PerLevelState, PerLevelStateStatics>();
    if (statics.instance == nullptr)
    {
        PerLevelState* state = mr::New<PerLevelState>();
        state->values = mr::New<PerLevelValues>();
        statics.instance = state;
    }
    return statics.instance;
}

void PerLevelState::Set(int32_t levelId, int32_t value)
{
    values->set_Item(levelId, value);
}

void PerLevelState::SetForCurrentLevel(int32_t value)
{
    Set(LevelStateManager::Instance()->GetCurrentLevelId(), value);
}

int32_t PerLevelState::Get(int32_t levelId)
{
    // A level without an entry reads as 0, so callers cannot tell it from one whose stored value
    // is 0.
    int32_t value = 0;
    values->TryGetValue(levelId, value);
    return value;
}

int32_t PerLevelState::GetForCurrentLevel()
{
    return Get(LevelStateManager::Instance()->GetCurrentLevelId());
}

void PerLevelState::ClearLevel(int32_t levelId)
{
    // Only an existing entry is zeroed, so clearing a level that was never set does not add one.
    if (values->ContainsKey(levelId).IsTrue())
        values->set_Item(levelId, 0);
}

void PerLevelState::ClearAll()
{
    // Removes the entries altogether, where ClearLevel keeps them at 0; Get returns 0 either way.
    values->Clear();
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(LevelStateManager)
{
    using namespace gamecore;
    typedef LevelStateManager L;
    builder.Name("", "LevelStateManager").Attributes(kGameSealedClass);
    // The strings are the names the runtime knows these members by, separate from the C++
    // identifiers, so renaming a member in C++ alone does not change its registered name.
    builder.Field("groupCompleted", &L::groupCompleted, kFieldAttrPublic).Field("previousLevel", &L::previousLevel, kFieldAttrPublic);
    builder.Field("targetLevel", &L::targetLevel, kFieldAttrPublic).Field("targetGate", &L::targetGate, kFieldAttrPublic);
    builder.Field("reentry", &L::reentry, kFieldAttrPublic).Field("startFromSave", &L::startFromSave, kFieldAttrPublic);
    builder.Field("resumeAtCheckpoint", &L::resumeAtCheckpoint, kFieldAttrPublic);
    builder.Field("checkpointX", &L::checkpointX, kFieldAttrPublic).Field("checkpointY", &L::checkpointY, kFieldAttrPublic);
    builder.Field("checkpointZ", &L::checkpointZ, kFieldAttrPublic);
    builder.Field("checkpointScaleX", &L::checkpointScaleX, kFieldAttrPublic).Field("checkpointScaleY", &L::checkpointScaleY, kFieldAttrPublic);
    builder.Field("checkpointScaleZ", &L::checkpointScaleZ, kFieldAttrPublic);
    builder.Field("firstVisit", &L::firstVisit, kFieldAttrPublic).Field("heroCarry", &L::heroCarry, kFieldAttrPublic);
    builder.Field("levelRecords", &L::levelRecords, kFieldAttrPublic).Field("holderRecords", &L::holderRecords, kFieldAttrPublic);
    builder.Field("currentLevel", &L::currentLevel, kFieldAttrPublic).Field("currentGroup", &L::currentGroup, kFieldAttrPublic);
    builder.Field("leaving", &L::leaving, kFieldAttrPublic).Field("restartedEntry", &L::restartedEntry, kFieldAttrPublic);
    // Must be the struct Instance passes to mr::StaticsOf, so that the registered static field and
    // the C++ code share one instance pointer.
    builder.Statics<LevelStateStatics>();
    builder.StaticField("instance", &LevelStateStatics::instance);
    builder.Method("Instance", &L::Instance, kGamePublic).Method("GetCurrentLevelId", &L::GetCurrentLevelId, kGamePublic);
    builder.Method("GetPreviousLevel", &L::GetPreviousLevel, kGamePublic);
    builder.Method("GetCurrentMusicGroup", &L::GetCurrentMusicGroup, kGamePublic).Method("SetCurrentLevel", &L::SetCurrentLevel, kGamePublic);
    builder.Method("SetCurrentLevelOnly", &L::SetCurrentLevelOnly, kGamePublic).Method("SetCurrentGroup", &L::SetCurrentGroup, kGamePublic);
    builder.Method("IsGroupCompleted", &L::IsGroupCompleted, kGamePublic).Method("SetGroupCompleted", &L::SetGroupCompleted, kGamePublic);
    builder.Method("MarkGroupCompleted", &L::MarkGroupCompleted, kGamePublic).Method("SetHeroCarryState", &L::SetHeroCarryState, kGamePublic);
    builder.Method("GetLevelRecord", &L::GetLevelRecord, kGamePublic).Method("GetHolderRecord", &L::GetHolderRecord, kGamePublic);
    builder.Method("SumGroupCounts", &L::SumGroupCounts, kGamePublic).Method("ChangeLevel", &L::ChangeLevel, kGamePublic);
    builder.Method("LeaveToTargetLevel", &L::LeaveToTargetLevel, kGamePublic).Method("RestartFromSave", &L::RestartFromSave, kGamePublic);
    builder.Method("ReloadAtCheckpoint", &L::ReloadAtCheckpoint, kGamePublic).Method("Reset", &L::Reset, kGamePublic);
    builder.Method("RestoreFromSave", &L::RestoreFromSave, kGamePublic).Method("SnapshotLevel", &L::SnapshotLevel, kGamePublic);
    builder.Method("SyncLevelCount", &L::SyncLevelCount, kGamePublic).Method("ReportCountChange", &L::ReportCountChange, kGamePublic);
    builder.Method("ExitToMainScene", &L::ExitToMainScene, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(PerLevelState)
{
    using namespace gamecore;
    typedef PerLevelState P;
    builder.Name("", "PerLevelState").Attributes(kGameSealedClass);
    // Registered without the public attribute that the manager's fields carry; the value map is
    // meant to be reached through the methods below.
    builder.Field("values", &P::values);
    builder.Statics<PerLevelStateStatics>();
    builder.StaticField("instance", &PerLevelStateStatics::instance);
    builder.Method("Instance", &P::Instance, kGamePublic).Method("Set", &P::Set, kGamePublic);
    builder.Method("SetForCurrentLevel", &P::SetForCurrentLevel, kGamePublic).Method("Get", &P::Get, kGamePublic);
    builder.Method("GetForCurrentLevel", &P::GetForCurrentLevel, kGamePublic).Method("ClearLevel", &P::ClearLevel, kGamePublic);
    builder.Method("ClearAll", &P::ClearAll, kGamePublic);
}

void AddLevelStateClasses(mr::AssemblyBuilder& assembly)
{
    // The map type behind PerLevelState's values field is added along with the two classes.
    assembly.Add<PerLevelValues>();
    assembly.Add<LevelStateManager>();
    assembly.Add<PerLevelState>();
}
