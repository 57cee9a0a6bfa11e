// LevelStateManager: which level is played and how it is entered, and the
// live progress records of the current group's levels that the level
// builder restores and the level controller updates; the save manager
// writes them back at save nodes. PerLevelState: one integer per level id
// for the run (level scripts' step counters), never saved.
//
// The level controller, its registered objects and the hero are reached
// through the gameplay world's services (GameServices.h); without them a
// snapshot records the controller as empty and no hero. Level changes go
// through GameFlow::LoadMainScene. Main thread only.
#pragma once

#include <cstdint>

#include "Game/Core/SaveData.h"

// The count-changed hub event and its two argument texts.
extern const char* const kLevelCountChangedEvent;    // "LevelCountChanged"
extern const char* const kLevelCountDecreasedText;   // "decreased"
extern const char* const kLevelCountIncreasedText;   // "increased"
extern const char* const kLevelNoRecordText;         // "LevelStateManager: no record of the current level to sync: " + id
extern const char* const kLevelUnknownSavedText;     // "LevelStateManager: the saved level is not in the level table, resuming at 101: " + id

typedef System::Collections::Generic::Dictionary<int32_t, ManagedObject*> LevelRecordCache;

struct LevelStateManager : ManagedObject
{
    Bool groupCompleted;
    int32_t previousLevel;
    int32_t targetLevel;
    int32_t targetGate;
    Bool reentry;
    Bool startFromSave;
    Bool resumeAtCheckpoint;
    float checkpointX, checkpointY, checkpointZ;
    float checkpointScaleX, checkpointScaleY, checkpointScaleZ;
    Bool firstVisit;
    IdList* heroCarry;
    LevelRecordCache* levelRecords;   // level id -> LevelRecord
    LevelRecordCache* holderRecords;  // holder id -> IdSetWrapper
    int32_t currentLevel;
    int32_t currentGroup;
    // Set when the running level is left for the main scene.
    Bool leaving;
    // The running level scene was entered by a restart or a reload: taken
    // from reentry by the scene's entry (EnterScene) and kept until the next
    // entry, so that components starting in the scene still see it.
    Bool restartedEntry;

    // Made on first call: start-from-save true, empty caches.
    static LevelStateManager* Instance();

    int32_t GetCurrentLevelId() { return currentLevel; }
    // The level the hero left through the last gate (0 after a reset).
    int32_t GetPreviousLevel() { return previousLevel; }
    int32_t GetCurrentMusicGroup() { return currentGroup; }
    // The level and its group from the level table; an id the table does
    // not know raises ArgumentException.
    void SetCurrentLevel(int32_t levelId);
    void SetCurrentLevelOnly(int32_t levelId) { currentLevel = levelId; }
    void SetCurrentGroup(int32_t group) { currentGroup = group; }
    Bool IsGroupCompleted();
    void SetGroupCompleted(Bool value) { groupCompleted = value; }
    void MarkGroupCompleted() { groupCompleted = Bool::From(true); }
    void SetHeroCarryState(int32_t stateCode, int32_t itemCount);
    LevelRecord* GetLevelRecord(int32_t levelId);
    IdSetWrapper* GetHolderRecord(int32_t holderId);
    int32_t SumGroupCounts();

    // The level scene's entry, as it wakes: the running level is a restart
    // exactly when reentry was set; reentry is cleared (the next entry is a
    // normal one unless a restart or a reload sets it again).
    void EnterScene();
    // The running level was entered by a restart or a reload (the first-visit
    // panels stay off for the scene).
    Bool IsRestart() { return restartedEntry; }

    void ChangeLevel(int32_t levelId);
    void LeaveToTargetLevel();
    // Marks the level state as leaving and changes to the main scene through
    // GameFlow with its transition times.
    void ExitToMainScene();
    void RestartFromSave();
    void ReloadAtCheckpoint();
    void Reset();
    void RestoreFromSave();
    void SnapshotLevel(Bool restoreMode);
    void SyncLevelCount();
    void ReportCountChange(int32_t oldCount, int32_t newCount);
};

typedef System::Collections::Generic::Dictionary<int32_t, int32_t> PerLevelValues;

struct PerLevelState : ManagedObject
{
    PerLevelValues* values;

    static PerLevelState* Instance();
    void Set(int32_t levelId, int32_t value);
    void SetForCurrentLevel(int32_t value);
    int32_t Get(int32_t levelId);
    int32_t GetForCurrentLevel();
    // An existing value becomes 0; a level without one gains nothing.
    void ClearLevel(int32_t levelId);
    void ClearAll();
};

QUARN_DECLARE_MANAGED_TYPE(LevelStateManager);
QUARN_DECLARE_MANAGED_TYPE(PerLevelState);

void AddLevelStateClasses(mr::AssemblyBuilder& assembly);
