// SaveManager: the player's progress for the run (SaveData.h) and its one
// save file, "<persistent data folder>/progress.sav": one line of Base64 text
// of the AES-ECB (PKCS#7) cipher of the tree's UTF-8 JSON, keyed by the
// game's cipher key (GameCipher.h; a build setting).
//
// Load reads the file once per run. A file that is over 1 MiB, not Base64,
// not a whole cipher under the key, not UTF-8, not a SaveData tree or not a
// regular file is unreadable; one whose device id differs (exactly) from
// this device's is foreign. Either is logged, kept as the backup
// "progress.sav.bak" (earlier backups move to "progress.sav.bak.1" and
// ".bak.2") and replaced by a new save. Every save goes to a temporary of
// the process ("progress.sav.tmp-<pid>-XXXXXX"), is synced and then renamed
// over the file, so a crash leaves the old save or the new one. With a
// cipher key of the wrong length, or without a persistent data folder,
// nothing is read, kept or written: the error is logged and the run plays on
// a new save in memory. The same, with the file left as it is, when the
// device has no identifier and the file is a save of another device (it
// cannot be told whose it is), or when an unusable file cannot be kept as a
// backup: a file is never replaced before it is kept.
//
// The world's save nodes, the hero and the touch switch are reached through
// the gameplay world's services (GameServices.h). Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "Game/Core/SaveData.h"

extern const char* const kSaveFileName;              // "/progress.sav"
extern const char* const kSaveAchievementId;         // "collector.all"
extern const char* const kSaveSavedText;             // "SaveManager: progress saved"
extern const char* const kSaveDeletedText;           // "SaveManager: save file deleted"
extern const char* const kSaveUnreadableText;        // "SaveManager: the save file is unreadable (<reason>); a new save replaces it"
extern const char* const kSaveOtherDeviceText;       // "SaveManager: the save file belongs to another device; a new save replaces it"
extern const char* const kSaveWriteFailedText;       // "SaveManager: the save file was not written: " + reason
extern const char* const kSaveNoNodeText;            // "SaveManager: no save node to save at"
extern const char* const kSaveNegativeNodeText;      // "SaveManager: a save node id below 0: " + id
extern const char* const kSaveOverCollectedText;     // "SaveManager: more collected than the tables hold: " + total
extern const char* const kSaveStoryNoGroupText;      // "SaveManager: no current group to mark story seen: " + id
extern const char* const kSaveNoStartGateText;       // "SaveManager: no group entry for the start gate of group " + id
extern const char* const kSaveNotLoadedText;         // "SaveManager: no save is loaded"

struct SaveManager : ManagedObject
{
    SaveData* data;
    // The file on disk is left as it is this run: Save writes nothing.
    Bool keepsFile;

    static SaveManager* Instance();
    // The save file's path: the persistent data folder and kSaveFileName;
    // empty without a folder.
    static std::string FilePath();

    SaveData* GetData() { return data; }
    void Load();
    void Save();
    void Delete();
    void NewGame();
    static SaveData* NewSaveData(ManagedString* deviceId);

    // Records the live level state at a save node and saves.
    void SaveAtNode(ManagedObject* saveNode);
    void ResetLevelsFrom(int32_t groupId);
    void UpdateGroupBest(int32_t groupId, int32_t count, Bool saveNow);
    Bool IsAllCollected();

    GroupRecord* GetCurrentGroup();
    void EnsureCurrentGroup();
    LevelRecord* GetLevelRecord(int32_t levelId);
    IdSetWrapper* GetHolderRecord(int32_t holderId);
    Bool IsIdAbsent(int32_t nodeId);
    Bool IsStoryUnseen(int32_t storyId);
    void MarkStorySeen(int32_t storyId);
    int32_t GetLastReachedNode();
    int32_t GetGroupBest(int32_t groupId);
    int32_t TotalCollected();
    int32_t CollectedOutside(int32_t groupId);
    int32_t GroupCount();
    Bool HasNoGroups();
    // The save's mark of a level, which this game never sets: the query
    // answers no and the mark does nothing.
    Bool IsLevelMarked(int32_t) { return Bool::From(false); }
    void MarkLevel(int32_t) {}
    Bool IsFinalGroupDone();
    Bool GetProgressFlag();
    void SetProgressFlag();
    void ClearHolders();

    // Development operations nothing in the game calls.
    void UnlockAllGroups();
    void RestartAll();
    void ClearGroup(int32_t groupId);
    Bool HasNoReachedNodes();
    void ClearResumeStateCode();
    IdSetWrapper* GetHolderRecordRaw(int32_t holderId);
    Bool IsReservedSet();
    void SetReserved();

    // The save file's text of a tree, and the tree of a file's text (null,
    // with the reason, for a text the reader refuses). Both under the
    // game's key.
    static bool EncodeSaveText(SaveData* data, std::string& text, std::string& error);
    static SaveData* DecodeSaveText(const std::string& text, std::string& error);
};

QUARN_DECLARE_MANAGED_TYPE(SaveManager);

void AddSaveManagerClasses(mr::AssemblyBuilder& assembly);
