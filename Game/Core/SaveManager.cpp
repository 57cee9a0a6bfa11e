/*
 * Keeps the player's progress as one SaveData tree in memory and carries it to and from a single
 * enciphered file. Load fills data, from the file or with a new save, and has to run first: while
 * data is null the larger operations log an error and stop, and the queries answer with a default.
 * On the way out the tree becomes JSON, then AES output, then Base64 text; reading runs the same
 * steps backwards. The running level state lives in LevelStateManager, whose current group selects
 * the record most queries look at and whose caches SaveAtNode copies into the tree. Small setters
 * change memory only, so their effect reaches the disk with the next Save.
 */
#include "Game/Core/SaveManager.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "Game/Core/DataTables.h"
#include "Game/Core/GameCipher.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/TextFileUtil.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/Screen.h"
#include "ScriptingAPI/ScriptDebug.h"

const char* const kSaveFileName = "/progress.sav";
const char* const kSaveAchievementId = "collector.all";
const char* const kSaveSavedText = "SaveManager: progress saved";
const char* const kSaveDeletedText = "SaveManager: save file deleted";
const char* const kSaveUnreadableText = "SaveManager: the save file is unreadable";
const char* const kSaveOtherDeviceText = "SaveManager: the save file belongs to another device; a new save replaces it";
// A prefix: the reason is appended after the colon. Load, Save and Delete all use it.
const char* const kSaveWriteFailedText = "SaveManager: the save file was not written: ";
const char* const kSaveNoNodeText = "SaveManager: no save node to save at";
const char* const kSaveNegativeNodeText = "SaveManager: a save node id below 0: ";
const char* const kSaveOverCollectedText = "SaveManager: more collected than the tables hold: ";
const char* const kSaveStoryNoGroupText = "SaveManager: no current group to mark story seen: ";
const char* const kSaveNoStartGateText = "SaveManager: no group entry for the start gate of group ";
const char* const kSaveNotLoadedText = "SaveManager: no save is loaded";
const char* const kSaveFileKeptText = "the save file on disk is kept as it is and this run's progress is not saved";

namespace
{
// Two separate uses of 9: this one is the id IsFinalGroupDone looks up, the next is the last id of
// the run 1 to 9 that UnlockAllGroups fills. Changing one does not change the other.
const int32_t kSaveFinalGroupId = 9;
const int32_t kSaveUnlockGroupCount = 9;

// Storage of the class's static field. Instance() reaches it through mr::StaticsOf, and the
// registration at the end binds it under the name "instance".
struct SaveManagerStatics
{
    SaveManager* instance;
};

void SaveLogError(const std::string& text)
{
    QuarnEngine::ScriptDebug::ReportError(mr::StringFromUtf8(text.c_str()));
}

void SaveLogInfo(const char* text)
{
    QuarnEngine::ScriptDebug::LogToDefaultLogger(mr::StringFromUtf8(text));
}

// Local date and time in the form "12/18/2026 06:40:12".
ManagedString* SaveNowText()
{
    // The text is 19 characters long, so it fits the 32-byte buffer with its terminator. It is
    // local time without a zone, so two such texts cannot be ordered reliably across a clock or
    // zone change.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof(text), "%m/%d/%Y %H:%M:%S", &local);
    return mr::StringFromUtf8(text);
}

// The list without repeats test, by value.
bool SaveListHas(SaveIdList* list, int32_t id)
{
    return list != nullptr && list->Contains(id).IsTrue();
}

// Accepts a null tree and gives null for it, so callers test one result for both "no save loaded"
// and "no such group".
GroupRecord* SaveGroup(SaveData* data, int32_t groupId)
{
    return data != nullptr ? static_cast<GroupRecord*>(SaveMapFind(data->groups, groupId)) : nullptr;
}

// Leaves best alone: a reset takes away the progress inside a group but not its record count, so
// TotalCollected gives the same sum before and after.
void SaveEmptyGroup(GroupRecord* group)
{
    group->state = 0;
    group->levels->Clear();
    group->reachedNodes->Clear();
    group->seenStories->Clear();
}

const GameWorldServices* SaveWorld()
{
    return GetGameWorldServices();
}
}  // namespace

// Created on first use and then kept. The new object has no tree yet; Load supplies it.
SaveManager* SaveManager::Instance()
{
    SaveManagerStatics& statics = mr::StaticsOf<SaveManager, SaveManagerStatics>();
    if (statics.instance == nullptr)
        statics.instance = mr::New<SaveManager>();
    return statics.instance;
}

// An empty result means "no file", and callers have to test for it before they touch the disk.
std::string SaveManager::FilePath()
{
    ManagedString* folder = QuarnEngine::Application::get_persistentDataPath();
    const std::string path = folder != nullptr ? mr::StringToUtf8(folder) : std::string();
    // Without a folder there is no file: never the file system's root.
    return path.empty() ? std::string() : path + kSaveFileName;
}

SaveData* SaveManager::NewSaveData(ManagedString* deviceId)
{
    return SaveData::New(deviceId, SaveNowText());
}

// Fills text only on success and error only on failure. The key length is tested first so that a
// bad key gets its own reason instead of the general enciphering one.
bool SaveManager::EncodeSaveText(SaveData* tree, std::string& text, std::string& error)
{
    const std::string& key = GameCipherKey();
    if (!GameCipherKeyLengthValid(key.size()))
    {
        error = "the cipher key is not 16, 24 or 32 bytes long";
        return false;
    }
    const std::string json = SaveDataToJson(tree);
    std::vector<uint8_t> sealed;
    if (!GameAesEcbEncrypt(key, reinterpret_cast<const uint8_t*>(json.data()), json.size(), sealed))
    {
        error = "the text could not be enciphered";
        return false;
    }
    text = GameBase64Encode(sealed.data(), sealed.size());
    return true;
}

// Undoes EncodeSaveText step by step and gives null with a reason at the first step that fails.
// Whose save it is does not matter here; Load compares the device id afterwards.
SaveData* SaveManager::DecodeSaveText(const std::string& text, std::string& error)
{
    // The bound applies to the Base64 text, which takes 4 characters for 3 bytes, so the JSON
    // inside can be about 768 KiB at most.
    if (text.size() > kSaveFileMaxBytes)
    {
        error = "larger than 1 MiB";
        return nullptr;
    }
    // One line: a final line break is allowed.
    size_t length = text.size();
    if (length > 0 && text[length - 1] == '\n')
        --length;
    // Tested after the line feed so that a "\r\n" ending goes as a whole: 66 characters ending
    // that way leave 64 to decode.
    if (length > 0 && text[length - 1] == '\r')
        --length;
    std::vector<uint8_t> sealed;
    if (!GameBase64Decode(text.data(), length, sealed))
    {
        error = "not Base64 text";
        return nullptr;
    }
    std::vector<uint8_t> plain;
    // Every result but kGameDecryptOk returns here, so the code below sees only text whose padding
    // was accepted. AES works on 16-byte blocks: 40 deciphered bytes would be two and a half
    // blocks and give the length error.
    switch (GameAesEcbDecrypt(GameCipherKey(), sealed.data(), sealed.size(), plain))
    {
    case kGameDecryptOk:
        break;
    case kGameDecryptBadKey:
        error = "the cipher key is not 16, 24 or 32 bytes long";
        return nullptr;
    case kGameDecryptBadLength:
        error = "not a whole number of cipher blocks";
        return nullptr;
    case kGameDecryptBadPadding:
        error = "the cipher's padding is invalid";
        return nullptr;
    }
    // Padding can come out valid by chance under a wrong key. Such output is rarely UTF-8, so it
    // usually stops here, before the JSON reader sees it.
    if (!GameIsValidUtf8(plain.data(), plain.size()))
    {
        error = "the deciphered text is not UTF-8";
        return nullptr;
    }
    std::string reason;
    SaveData* tree = SaveDataFromJson(reinterpret_cast<const char*>(plain.data()), plain.size(), reason);
    if (tree == nullptr)
        error = "not a save: " + reason;
    return tree;
}

// Ends with data set on every path. A save of this device is used as it is; otherwise a new one is
// made, and it is written at once only when the path is free or the old file has been moved to a
// backup.
void SaveManager::Load()
{
    if (data != nullptr)
        return;
    const std::string path = FilePath();
    ManagedString* deviceId = QuarnEngine::SystemInfo::get_deviceUniqueIdentifier();
    if (path.empty() || !GameCipherKeyLengthValid(GameCipherKey().size()))
    {
        // Nothing on disk can be read or written: the file stays as it is
        // and the run plays on a new save in memory.
        SaveLogError(std::string(kSaveWriteFailedText) +
                     (path.empty() ? "there is no persistent data folder" : "the cipher key is not 16, 24 or 32 bytes long"));
        // keepsFile is not needed on this path: Save runs into the same two conditions, an empty
        // path or a bad key length, and stops before writing.
        data = NewSaveData(deviceId);
        return;
    }
    std::string text, error;
    const SaveFileReadResult read = TextFileRead(path, text, error);
    if (read != kSaveFileMissing)
    {
        // Null covers both a file that could not be read and text that could not be decoded; error
        // then holds the reason from whichever step failed.
        SaveData* stored = read == kSaveFileRead ? DecodeSaveText(text, error) : nullptr;
        if (stored != nullptr && stored->deviceId != nullptr && deviceId != nullptr && mr::StringEquals(stored->deviceId, deviceId))
        {
            data = stored;
            return;
        }
        // Has to come before the backup below. Without an identifier the comparison above proves
        // nothing, and going on would move a perfectly readable save aside.
        if (stored != nullptr && (deviceId == nullptr || deviceId->Length() == 0))
        {
            // This device has no identifier this run (it could not be
            // stored, say): whose the save is cannot be told, and a new one
            // would pass for another device's on the next run. The file
            // stays as it is.
            SaveLogError(std::string(kSaveWriteFailedText) + "the device has no identifier; " + kSaveFileKeptText);
            // From here until Delete, Save refuses to write, so play goes on in memory and the
            // file keeps its contents.
            keepsFile = Bool::From(true);
            data = NewSaveData(deviceId);
            return;
        }
        if (stored == nullptr)
            SaveLogError(std::string(kSaveUnreadableText) + " (" + error + "); a new save replaces it");
        else
            SaveLogError(kSaveOtherDeviceText);
        std::string backupError;
        // The backup moves the file away, so the Save at the end writes to a free path, and the
        // old contents survive even if that write fails.
        if (!BackUpSaveFile(path, backupError))
        {
            // A file that cannot be kept aside is not replaced.
            SaveLogError(std::string(kSaveWriteFailedText) + backupError + "; " + kSaveFileKeptText);
            keepsFile = Bool::From(true);
            data = NewSaveData(deviceId);
            return;
        }
    }
    data = NewSaveData(deviceId);
    Save();
}

// Writes the whole tree each time. A failure is logged and not returned, and data stays in memory,
// so a later call can try again.
void SaveManager::Save()
{
    if (data == nullptr)
    {
        SaveLogError(kSaveNotLoadedText);
        return;
    }
    std::string text, error;
    const std::string path = keepsFile.IsTrue() ? std::string() : FilePath();
    if (keepsFile.IsTrue())
        error = kSaveFileKeptText;
    else if (path.empty())
        error = "there is no persistent data folder";
    // The order matters: an empty path skips both calls and keeps the reason set above, and a
    // failed encoding stops before the file is touched.
    if (path.empty() || !EncodeSaveText(data, text, error) || !TextFileWrite(path, text, error))
    {
        SaveLogError(std::string(kSaveWriteFailedText) + error);
        return;
    }
    SaveLogInfo(kSaveSavedText);
}

// Also lifts keepsFile, since the file it protected is meant to go. data is null afterwards, so
// Load has to run before the next Save can write.
void SaveManager::Delete()
{
    const std::string path = FilePath();
    std::string error;
    if (!path.empty() && !TextFileDeleteIfExists(path, error))
        SaveLogError(std::string(kSaveWriteFailedText) + error);
    data = nullptr;
    keepsFile = Bool::From(false);
    SaveLogInfo(kSaveDeletedText);
}

// Delete has to come first, because Load returns at once while data is set. The level state is
// restored last, from the tree Load has put in place.
void SaveManager::NewGame()
{
    Delete();
    Load();
    LevelStateManager::Instance()->RestoreFromSave();
}

// Takes a snapshot of the running level state into the tree and writes it. The refusals come
// before the first change, so a refused call leaves the tree as it was.
void SaveManager::SaveAtNode(ManagedObject* saveNode)
{
    const GameWorldServices* world = SaveWorld();
    GameSaveNodeFacts node{};
    if (saveNode == nullptr || world == nullptr || world->describeSaveNode == nullptr || !world->describeSaveNode(saveNode, &node))
    {
        SaveLogError(kSaveNoNodeText);
        return;
    }
    if (node.nodeId < 0)
    {
        SaveLogError(kSaveNegativeNodeText + std::to_string(node.nodeId));
        return;
    }
    if (data == nullptr)
    {
        SaveLogError(kSaveNotLoadedText);
        return;
    }
    LevelStateManager* state = LevelStateManager::Instance();
    EnsureCurrentGroup();
    // Not null here: data was tested above and EnsureCurrentGroup has just added the record if it
    // was absent.
    GroupRecord* group = GetCurrentGroup();
    // A set in the order last reached: a node reached again moves to the end.
    while (group->reachedNodes->Remove(node.nodeId).IsTrue())
    {
    }
    // With nodes [2, 5] stored, reaching 2 again removes it, leaving [5], and adds it at the end,
    // giving [5, 2]. GetLastReachedNode relies on this order.
    group->reachedNodes->Add(node.nodeId);
    data->levelId = state->currentLevel;
    data->arrivalGateId = state->targetGate;

    // The marker's position wins over the facing object's, and with neither the point stays at the
    // origin. The direction is taken separately: marker x 4, facing x 5 and scale 1 give x 4,
    // facing right. A scale of 0 counts as left.
    ResumePoint* resume = ResumePoint::New();
    if (node.hasMarker)
        resume->x = node.markerX, resume->y = node.markerY;
    else if (node.hasFacing)
        resume->x = node.facingX, resume->y = node.facingY;
    resume->facesRight = Bool::From(node.hasFacing && node.facingScaleX > 0.0f);
    // A copy, so that later changes to the carried state in play do not alter the saved point.
    resume->heroCarryState = state->heroCarry != nullptr ? state->heroCarry->Clone() : mr::New<IdList>();
    resume->valid = Bool::From(true);
    data->resume = resume;

    // Merges rather than replaces: a cached level overwrites the entry under its id, while stored
    // levels not in the cache stay. Cloning keeps the saved records apart from the ones play goes
    // on changing.
    LevelRecordCache* levels = state->levelRecords;
    for (int32_t i = 0; i < levels->get_EntryCount(); ++i)
    {
        if (levels->IsEntryUsed(i))
            group->levels->set_Item(SaveKey(levels->keys->Data()[i]), static_cast<LevelRecord*>(levels->values->Data()[i])->Clone());
    }
    // Holders go into the root of the tree, not into the group, so they are shared by all groups.
    LevelRecordCache* holders = state->holderRecords;
    for (int32_t i = 0; i < holders->get_EntryCount(); ++i)
    {
        if (holders->IsEntryUsed(i))
            data->holders->set_Item(SaveKey(holders->keys->Data()[i]), static_cast<IdSetWrapper*>(holders->values->Data()[i])->Clone());
    }
    // Has to follow the merge, so that stored levels count too: level 101 stored with 2 items and
    // level 102 cached with 1 give 3.
    int32_t sum = 0;
    ForEachSaveEntry(group->levels, [&](ManagedString*, ManagedObject* level) {
        if (level != nullptr)
            sum += static_cast<LevelRecord*>(level)->itemCount;
    });
    // Passes false because group->state is still to be set; the Save below then writes both
    // changes at once.
    UpdateGroupBest(state->currentGroup, sum, Bool::From(false));
    group->state = state->IsGroupCompleted().IsTrue() ? 1 : 0;
    Save();
}

// Empties every group, whatever the id; groupId only chooses the start gate. Each group's best is
// kept.
void SaveManager::ResetLevelsFrom(int32_t groupId)
{
    if (data == nullptr)
    {
        SaveLogError(kSaveNotLoadedText);
        return;
    }
    LevelStateManager* state = LevelStateManager::Instance();
    // The gate comes from the table entry of the group before: groupId 3 reads the startGateId of
    // group 2. Group 1, or a group whose predecessor has no entry, starts at gate 0.
    int32_t gate = 0;
    if (groupId > 1)
    {
        const GroupInfoEntry* previous = LevelInfoTable::GetLevelExtra(groupId - 1);
        if (previous != nullptr)
            gate = previous->startGateId;
        else
            SaveLogError(kSaveNoStartGateText + std::to_string(groupId - 1));
    }
    state->targetGate = gate;
    ForEachSaveEntry(data->groups, [](ManagedString*, ManagedObject* group) {
        if (group != nullptr)
            SaveEmptyGroup(static_cast<GroupRecord*>(group));
    });
    ClearHolders();
    PerLevelState::Instance()->ClearAll();
    // The group loop only empties records that exist, so the current group may still need one.
    EnsureCurrentGroup();
    data->resume = ResumePoint::New();
    data->levelId = state->targetLevel;
    data->arrivalGateId = state->targetGate;
    Save();

    state->startFromSave = Bool::From(false);
    // SaveAtNode copies whatever these caches hold into the tree, so records left in them could
    // bring the cleared progress back into the save.
    state->levelRecords->Clear();
    state->holderRecords->Clear();
    state->targetLevel = data->levelId;
    state->RestoreFromSave();
    state->groupCompleted = Bool::From(false);
    const GameWorldServices* world = SaveWorld();
    if (world != nullptr && world->setTouchEnabled != nullptr)
        world->setTouchEnabled(true);
}

// Only raises the count: with best 3, a count of 2 changes nothing and 5 makes it 5. For an
// unknown group nothing is stored, but the save and the achievement test still run.
void SaveManager::UpdateGroupBest(int32_t groupId, int32_t count, Bool saveNow)
{
    GroupRecord* group = SaveGroup(data, groupId);
    if (group != nullptr && group->best < count)
        group->best = count;
    if (saveNow.IsTrue())
        Save();
    // Tested on each call, even when best did not change, so the same achievement can be reported
    // repeatedly.
    if (IsAllCollected().IsTrue())
    {
        const GameWorldServices* world = SaveWorld();
        if (world != nullptr && world->reportAchievementProgress != nullptr)
            world->reportAchievementProgress(mr::StringFromUtf8(kSaveAchievementId), 100.0);
    }
}

// Compares the sum of the groups' best counts with the tables' total. A sum above the total is
// logged and still counts as complete.
Bool SaveManager::IsAllCollected()
{
    if (data == nullptr)
        return Bool::From(false);
    const int32_t total = TotalCollected();
    const int32_t expected = LevelInfoTable::TotalCount();
    if (total > expected)
    {
        SaveLogError(kSaveOverCollectedText + std::to_string(total));
        return Bool::From(true);
    }
    return Bool::From(total == expected);
}

GroupRecord* SaveManager::GetCurrentGroup()
{
    return SaveGroup(data, LevelStateManager::Instance()->currentGroup);
}

void SaveManager::EnsureCurrentGroup()
{
    if (data == nullptr)
        return;
    const int32_t groupId = LevelStateManager::Instance()->currentGroup;
    if (SaveGroup(data, groupId) == nullptr)
        data->groups->set_Item(SaveKey(groupId), GroupRecord::New());
}

// Looks in the current group only, and returns a copy: changing it does not change the save.
LevelRecord* SaveManager::GetLevelRecord(int32_t levelId)
{
    GroupRecord* group = GetCurrentGroup();
    LevelRecord* level = group != nullptr ? static_cast<LevelRecord*>(SaveMapFind(group->levels, levelId)) : nullptr;
    return level != nullptr ? level->Clone() : nullptr;
}

IdSetWrapper* SaveManager::GetHolderRecord(int32_t holderId)
{
    IdSetWrapper* holder = GetHolderRecordRaw(holderId);
    return holder != nullptr ? holder->Clone() : nullptr;
}

// Returns the stored object itself, unlike GetHolderRecord, so changes to it go straight into the
// tree and out with the next Save.
IdSetWrapper* SaveManager::GetHolderRecordRaw(int32_t holderId)
{
    return data != nullptr ? static_cast<IdSetWrapper*>(SaveMapFind(data->holders, holderId)) : nullptr;
}

// Without a save or a current group, every id counts as absent; IsStoryUnseen answers the same
// way.
Bool SaveManager::IsIdAbsent(int32_t nodeId)
{
    GroupRecord* group = GetCurrentGroup();
    return Bool::From(group == nullptr || !SaveListHas(group->reachedNodes, nodeId));
}

Bool SaveManager::IsStoryUnseen(int32_t storyId)
{
    GroupRecord* group = GetCurrentGroup();
    return Bool::From(group == nullptr || !SaveListHas(group->seenStories, storyId));
}

// Changes memory only. After EnsureCurrentGroup the group can be null only when no save is loaded.
void SaveManager::MarkStorySeen(int32_t storyId)
{
    EnsureCurrentGroup();
    GroupRecord* group = GetCurrentGroup();
    if (group == nullptr)
    {
        SaveLogError(kSaveStoryNoGroupText + std::to_string(storyId));
        return;
    }
    if (!SaveListHas(group->seenStories, storyId))
        group->seenStories->Add(storyId);
}

// SaveAtNode accepts a node id of 0, so a 0 from here can also mean that a node was reached.
// HasNoReachedNodes tells the two apart.
int32_t SaveManager::GetLastReachedNode()
{
    GroupRecord* group = GetCurrentGroup();
    if (group == nullptr || group->reachedNodes->get_Count() == 0)
        return 0;
    return group->reachedNodes->get_Item(group->reachedNodes->get_Count() - 1);
}

int32_t SaveManager::GetGroupBest(int32_t groupId)
{
    GroupRecord* group = SaveGroup(data, groupId);
    return group != nullptr ? group->best : 0;
}

int32_t SaveManager::TotalCollected()
{
    int32_t total = 0;
    if (data != nullptr)
    {
        ForEachSaveEntry(data->groups, [&](ManagedString*, ManagedObject* group) {
            if (group != nullptr)
                total += static_cast<GroupRecord*>(group)->best;
        });
    }
    return total;
}

// With bests of 3 and 5 in groups 1 and 2, group 1 gives 8 - 3 = 5. A group without a record takes
// away 0.
int32_t SaveManager::CollectedOutside(int32_t groupId)
{
    return TotalCollected() - GetGroupBest(groupId);
}

int32_t SaveManager::GroupCount()
{
    return data != nullptr ? data->groups->get_Count() : 0;
}

Bool SaveManager::HasNoGroups()
{
    return Bool::From(GroupCount() == 0);
}

Bool SaveManager::IsFinalGroupDone()
{
    const GroupRecord* group = SaveGroup(data, kSaveFinalGroupId);
    return Bool::From(group != nullptr && group->state == 1);
}

Bool SaveManager::GetProgressFlag()
{
    return Bool::From(data != nullptr && data->progressFlag.IsTrue());
}

void SaveManager::SetProgressFlag()
{
    if (data != nullptr)
        data->progressFlag = Bool::From(true);
}

void SaveManager::ClearHolders()
{
    if (data != nullptr)
        data->holders->Clear();
}

// Sets state and best but adds no level records or reached nodes. Group 9 is among those set, so
// IsFinalGroupDone is true afterwards.
void SaveManager::UnlockAllGroups()
{
    if (data == nullptr)
    {
        SaveLogError(kSaveNotLoadedText);
        return;
    }
    data->progressFlag = Bool::From(true);
    for (int32_t groupId = 1; groupId <= kSaveUnlockGroupCount; ++groupId)
    {
        GroupRecord* group = SaveGroup(data, groupId);
        if (group == nullptr)
        {
            group = GroupRecord::New();
            data->groups->set_Item(SaveKey(groupId), group);
        }
        group->state = 1;
        const GroupInfoEntry* info = LevelInfoTable::GetLevelExtra(groupId);
        // Replaces the count instead of raising it, unlike UpdateGroupBest; a group without a
        // table entry gets 0.
        group->best = info != nullptr ? info->totalCount : 0;
    }
    Save();
}

// Keeps each group's best as well as progressFlag and reserved. The level state is restored only
// after the tree has been emptied and saved.
void SaveManager::RestartAll()
{
    if (data == nullptr)
    {
        SaveLogError(kSaveNotLoadedText);
        return;
    }
    LevelStateManager* state = LevelStateManager::Instance();
    state->Reset();
    data->levelId = kSaveFirstLevelId;
    data->resume = ResumePoint::New();
    ForEachSaveEntry(data->groups, [](ManagedString*, ManagedObject* group) {
        if (group != nullptr)
            SaveEmptyGroup(static_cast<GroupRecord*>(group));
    });
    data->holders->Clear();
    Save();
    state->RestoreFromSave();
}

// Leaves the group's state and best as they are, and does not save. The arrival gate goes back to
// 0 even when the group has no record.
void SaveManager::ClearGroup(int32_t groupId)
{
    GroupRecord* group = SaveGroup(data, groupId);
    if (group != nullptr)
    {
        group->levels->Clear();
        group->reachedNodes->Clear();
        group->seenStories->Clear();
    }
    if (data != nullptr)
        data->arrivalGateId = 0;
}

Bool SaveManager::HasNoReachedNodes()
{
    GroupRecord* group = GetCurrentGroup();
    return Bool::From(group == nullptr || group->reachedNodes->get_Count() == 0);
}

// Clears only the code; the carried item count stays in the resume point.
void SaveManager::ClearResumeStateCode()
{
    if (data != nullptr && data->resume != nullptr && data->resume->heroCarryState != nullptr)
        data->resume->heroCarryState->stateCode = 0;
}

// Only the value 1 counts as set; the save reader may bring in other numbers, and they read as not
// set.
Bool SaveManager::IsReservedSet()
{
    return Bool::From(data != nullptr && data->reserved == 1);
}

void SaveManager::SetReserved()
{
    if (data != nullptr)
        data->reserved = 1;
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(SaveManager)
{
    using namespace gamecore;
    typedef SaveManager S;
    builder.Name("", "SaveManager").Attributes(kGameSealedClass);
    // Each name is paired by hand with its member, so a member added to or removed from the class
    // needs the same change here.
    builder.Field("data", &S::data).Field("keepsFile", &S::keepsFile);
    builder.Statics<SaveManagerStatics>();
    builder.StaticField("instance", &SaveManagerStatics::instance);
    builder.Method("Instance", &S::Instance, kGamePublic).Method("GetData", &S::GetData, kGamePublic);
    builder.Method("Load", &S::Load, kGamePublic).Method("Save", &S::Save, kGamePublic).Method("Delete", &S::Delete, kGamePublic);
    builder.Method("NewGame", &S::NewGame, kGamePublic).Method("NewSaveData", &S::NewSaveData, kGamePublic);
    builder.Method("SaveAtNode", &S::SaveAtNode, kGamePublic).Method("ResetLevelsFrom", &S::ResetLevelsFrom, kGamePublic);
    builder.Method("UpdateGroupBest", &S::UpdateGroupBest, kGamePublic).Method("IsAllCollected", &S::IsAllCollected, kGamePublic);
    builder.Method("GetCurrentGroup", &S::GetCurrentGroup, kGamePublic).Method("EnsureCurrentGroup", &S::EnsureCurrentGroup, kGamePublic);
    builder.Method("GetLevelRecord", &S::GetLevelRecord, kGamePublic).Method("GetHolderRecord", &S::GetHolderRecord, kGamePublic);
    builder.Method("IsIdAbsent", &S::IsIdAbsent, kGamePublic).Method("IsStoryUnseen", &S::IsStoryUnseen, kGamePublic);
    builder.Method("MarkStorySeen", &S::MarkStorySeen, kGamePublic).Method("GetLastReachedNode", &S::GetLastReachedNode, kGamePublic);
    builder.Method("GetGroupBest", &S::GetGroupBest, kGamePublic).Method("TotalCollected", &S::TotalCollected, kGamePublic);
    builder.Method("CollectedOutside", &S::CollectedOutside, kGamePublic).Method("GroupCount", &S::GroupCount, kGamePublic);
    builder.Method("IsLevelMarked", &S::IsLevelMarked, kGamePublic).Method("MarkLevel", &S::MarkLevel, kGamePublic);
    builder.Method("HasNoGroups", &S::HasNoGroups, kGamePublic).Method("IsFinalGroupDone", &S::IsFinalGroupDone, kGamePublic);
    builder.Method("GetProgressFlag", &S::GetProgressFlag, kGamePublic).Method("SetProgressFlag", &S::SetProgressFlag, kGamePublic);
    builder.Method("ClearHolders", &S::ClearHolders, kGamePublic).Method("UnlockAllGroups", &S::UnlockAllGroups, kGamePublic);
    builder.Method("RestartAll", &S::RestartAll, kGamePublic).Method("ClearGroup", &S::ClearGroup, kGamePublic);
    builder.Method("HasNoReachedNodes", &S::HasNoReachedNodes, kGamePublic);
    builder.Method("ClearResumeStateCode", &S::ClearResumeStateCode, kGamePublic);
    builder.Method("GetHolderRecordRaw", &S::GetHolderRecordRaw, kGamePublic);
    builder.Method("IsReservedSet", &S::IsReservedSet, kGamePublic).Method("SetReserved", &S::SetReserved, kGamePublic);
}

void AddSaveManagerClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<SaveManager>();
}
