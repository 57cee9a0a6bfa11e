#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Game/Core/GameCipher.h"
#include "Game/Core/SaveFileIo.h"
#include "Game/Core/TextFileUtil.h"
#include "Game/Core/Testing/SaveTestSupport.h"
#include "Runtime/Core/Testing/ChildProcesses.h"

using savetest::FileExists;
using savetest::ReadFileText;
using savetest::World;
using savetest::WriteFileText;

namespace
{
// Takes the key as a parameter so that a test can write a well-formed file that the game's own key
// must refuse. EXPECT_TRUE is used because gtest's ASSERT macros return without a value and so
// cannot stand in a function that returns a string.
std::string SealedText(const std::string& json, const std::string& key)
{
    std::vector<uint8_t> sealed;
    EXPECT_TRUE(GameAesEcbEncrypt(key, reinterpret_cast<const uint8_t*>(json.data()), json.size(), sealed));
    return GameBase64Encode(sealed.data(), sealed.size());
}

std::string SealedText(const std::string& json)
{
    return SealedText(json, GameCipherKey());
}

// Undoes SealedText under the game's key. A text that does not open yields a fixed phrase instead
// of ending the test, so the caller's comparison fails with that phrase in its message.
std::string OpenedText(const std::string& fileText)
{
    std::vector<uint8_t> sealed, plain;
    if (!GameBase64Decode(fileText.data(), fileText.size(), sealed) ||
        GameAesEcbDecrypt(GameCipherKey(), sealed.data(), sealed.size(), plain) != kGameDecryptOk)
        return "(does not open)";
    return std::string(plain.begin(), plain.end());
}

// The creation time is fixed, so two calls with one device id give the same JSON; the tests that
// compare sizes and bytes rely on that.
std::string SaveJsonOf(const char* deviceId)
{
    return SaveDataToJson(SaveData::New(mr::StringFromUtf8(deviceId), mr::StringFromUtf8("01/02/2026 03:04:05")));
}

// The names of the temporaries beside a path ("<name>.tmp-...").
std::vector<std::string> Temporaries(const std::string& path)
{
    // The path must hold a slash: what stands before the last one is the folder to list, what
    // follows it starts the prefix.
    const size_t slash = path.rfind('/');
    const std::string folder = path.substr(0, slash);
    const std::string prefix = path.substr(slash + 1) + kSaveTemporaryInfix;
    std::vector<std::string> names;
    if (DIR* directory = ::opendir(folder.c_str()))
    {
        while (dirent* entry = ::readdir(directory))
        {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. The full path is collected, ready to be read or unlinked by the caller.
            if (std::string(entry->d_name).rfind(prefix, 0) == 0)
                names.push_back(folder + "/" + entry->d_name);
        }
        ::closedir(directory);
    }
    return names;
}

// The JSON of a save of this device with one part replaced.
std::string EditedSaveJson(const std::string& from, const std::string& to)
{
    // Replaces the first occurrence only. A part that is not found fails the test and returns the
    // JSON unedited, because std::string::replace throws for a position past the end.
    std::string json = SaveJsonOf("device-A");
    const size_t at = json.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? json : json.replace(at, from.size(), to);
}

// gtest names a suite after its fixture class, so this empty subclass gives the file tests a suite
// of their own over the common set-up.
class Game_SaveFile : public savetest::SaveStateTest
{
};

// Starts with no file, so Load must make a new save and write it at once without logging an error.
// The whole JSON is compared, which fixes the order of the members and the default values as part
// of the file format.
TEST_F(Game_SaveFile, ANewSaveIsWrittenAsOneLineOfTheCipherOfItsJson)
{
    SaveManager* save = SaveManager::Instance();
    save->Load();
    ASSERT_NE(save->data, nullptr);
    EXPECT_TRUE(gametest::Engine().errors.empty());
    const std::string fileText = ReadFileText(savePath);
    EXPECT_EQ(fileText.find('\n'), std::string::npos);
    std::string json = OpenedText(fileText);
    const std::string created = gametest::Utf8(save->data->createdAt);
    // The creation time depends on when the test runs. Its length is checked instead (19
    // characters, as in "01/02/2026 03:04:05") and the text is then swapped for a marker before
    // the JSON is compared.
    EXPECT_EQ(created.size(), 19u) << created;
    const size_t at = json.find(created);
    ASSERT_NE(at, std::string::npos) << json;
    json.replace(at, created.size(), "<created>");
    EXPECT_EQ(json, "{\"deviceId\":\"device-A\",\"createdAt\":\"<created>\",\"levelId\":101,\"arrivalGateId\":0,\"progressFlag\":false,"
                    "\"resume\":{\"x\":0.0,\"y\":0.0,\"facesRight\":false,\"heroCarryState\":{\"stateCode\":0,\"itemCount\":0},"
                    "\"valid\":false},\"reserved\":0,\"groups\":{},\"holders\":{}}");
    // There was no earlier file to keep, so no backup may appear, and a finished save leaves no
    // temporary.
    EXPECT_FALSE(FileExists(savePath + kSaveBackupSuffix));
    EXPECT_TRUE(Temporaries(savePath).empty());

    // A second Load in the run keeps the tree it has.
    SaveData* first = save->data;
    save->Load();
    EXPECT_EQ(save->data, first);
}

// PKCS#7 adds 1 to 16 bytes, never 0: were a text of whole blocks left unpadded, the reader could
// not tell its last bytes from padding.
TEST_F(Game_SaveFile, ATextOfWholeBlocksGainsAFullPaddingBlock)
{
    // Grow the device id until the JSON is a whole number of blocks.
    std::string device = "d";
    // Each "d" lengthens the JSON by one byte, so a multiple of 16 is reached after at most 15
    // rounds.
    while (SaveJsonOf(device.c_str()).size() % 16 != 0)
        device += "d";
    const std::string json = SaveJsonOf(device.c_str());
    std::vector<uint8_t> sealed;
    // SealedText is called once for the data and once for the size. Both calls give the same text,
    // as ECB uses no random start value.
    ASSERT_TRUE(GameBase64Decode(SealedText(json).data(), SealedText(json).size(), sealed));
    EXPECT_EQ(sealed.size(), json.size() + 16);
    // And one that is not gains what it lacks of a block.
    const std::string shorter = SaveJsonOf((device + "d").c_str());
    // One character more makes the size 16k + 1. It lacks 15 bytes of a block, so the cipher is
    // 16(k + 1) bytes long.
    ASSERT_TRUE(GameBase64Decode(SealedText(shorter).data(), SealedText(shorter).size(), sealed));
    EXPECT_EQ(sealed.size(), (shorter.size() / 16 + 1) * 16);
}

// Puts values other than the defaults in every branch of the tree, so a member the writer or the
// reader drops changes the JSON compared at the end.
TEST_F(Game_SaveFile, AStoredSaveOfThisDeviceIsReadBackWhole)
{
    SaveData* stored = SaveData::New(mr::StringFromUtf8("device-A"), mr::StringFromUtf8("then"));
    stored->levelId = 202;
    stored->arrivalGateId = 3;
    stored->progressFlag = Bool::From(true);
    stored->resume->x = 1.5f;
    // -0.1 has no exact binary form, so it shows whether a float keeps its exact value on the way
    // through decimal text.
    stored->resume->y = -0.1f;
    stored->resume->facesRight = Bool::From(true);
    stored->resume->heroCarryState = IdList::New(4, 2);
    stored->resume->valid = Bool::From(true);
    // The last two arguments are the group's best count and its state.
    GroupRecord* group = AddGroup(stored, 2, 6, 1);
    LevelRecord* level = AddLevel(group, 201, 3);
    level->doneFlag = Bool::From(true);
    PlacedTower* tower = mr::New<PlacedTower>();
    tower->id = 7, tower->x = 2.25f, tower->y = -3.0f;
    level->positions->set_Item(SaveKey(7), tower);
    IdSet* set = IdSet::New(7);
    set->counts->itemCount = 2;
    level->objectStates->set_Item(SaveKey(7), set);
    group->reachedNodes->Add(4);
    group->reachedNodes->Add(6);
    group->seenStories->Add(9);
    IdSetWrapper* holder = IdSetWrapper::New(-2);
    holder->counts->stateCode = 5;
    // The key is negative on purpose: dictionary keys are stored as decimal text, and "-2" must be
    // accepted and agree with the record's own id.
    stored->holders->set_Item(SaveKey(-2), holder);
    const std::string json = SaveDataToJson(stored);
    // A line end after the Base64 text is accepted, although the manager itself writes none.
    WriteFileText(savePath, SealedText(json) + "\n");

    SaveManager* save = SaveManager::Instance();
    save->Load();
    ASSERT_NE(save->data, nullptr);
    // The index into the errors is evaluated only when the expectation fails, and then the list is
    // not empty.
    EXPECT_TRUE(gametest::Engine().errors.empty()) << gametest::Engine().errors[0];
    EXPECT_EQ(SaveDataToJson(save->data), json);
    EXPECT_FALSE(FileExists(savePath + kSaveBackupSuffix));
    EXPECT_EQ(save->data->resume->y, -0.1f);
}

// Absent groups and holders are no reason to refuse a file, whereas an absent "resume" is one of
// the refused cases below. Members missing inside "resume" are filled in too: the hero's carry
// state must be an object, not null.
TEST_F(Game_SaveFile, MissingGroupsAndHoldersReadAsEmpty)
{
    WriteFileText(savePath, SealedText("{\"deviceId\":\"device-A\",\"levelId\":102,\"resume\":{\"valid\":true}}"));
    SaveManager* save = SaveManager::Instance();
    save->Load();
    EXPECT_TRUE(gametest::Engine().errors.empty());
    EXPECT_EQ(save->data->levelId, 102);
    EXPECT_EQ(save->GroupCount(), 0);
    EXPECT_EQ(save->data->holders->get_Count(), 0);
    EXPECT_TRUE(save->data->resume->valid.IsTrue());
    EXPECT_NE(save->data->resume->heroCarryState, nullptr);
}

// One refused file: its exact bytes and a part of the single error that must be logged for it.
struct BadSaveCase
{
    const char* name;
    std::string fileText;
    const char* logged;
};

// Every case must end alike: one error, the old bytes in the backup, and a new save of this device
// both in memory and on disk.
TEST_F(Game_SaveFile, AnUnreadableOrForeignFileIsKeptAsTheBackupAndANewSaveReplacesIt)
{
    const std::string good = SealedText(SaveJsonOf("device-A"));
    // The 40 brackets are never closed, so the text is broken in two ways. The expected reason
    // shows that the depth limit must stop the reader before it meets the end of the text.
    std::string deep = "{\"deviceId\":\"device-A\",\"resume\":{},\"x\":";
    for (int i = 0; i < 40; ++i)
        deep += "[";
    // Each text is broken in one chosen way. The two-byte character replaces two characters, so
    // only the alphabet is wrong, not the length. Cutting the last four characters leaves valid
    // Base64 that lacks one to three bytes of a block. The level id 4294967397 is 2^32 + 101 and
    // would pass for level 101 if it were cut to 32 bits. The null "resume" renames the real
    // object to "old", so the JSON stays well formed.
    const std::vector<BadSaveCase> cases = {
        {"bad Base64", "not Base64 at all!", "not Base64"},
        {"Base64 beyond ASCII", "\xc3\xa9" + good.substr(2), "not Base64"},
        {"truncated cipher", good.substr(0, good.size() - 4), "whole number of cipher blocks"},
        {"empty file", "", "whole number of cipher blocks"},
        {"another key", SealedText(SaveJsonOf("device-A"), "0123456789abcdef"), "unreadable"},
        {"not JSON", SealedText("levelId=101"), "not a save"},
        {"JSON that is no SaveData", SealedText("[1,2,3]"), "not a JSON object"},
        {"no resume", SealedText("{\"deviceId\":\"device-A\",\"levelId\":101}"), "\"resume\""},
        {"null resume", SealedText(EditedSaveJson("\"resume\":{", "\"resume\":null,\"old\":{")), "\"resume\""},
        {"string level id", SealedText(EditedSaveJson("\"levelId\":101", "\"levelId\":\"101\"")), "\"levelId\""},
        {"level id beyond 32 bits", SealedText(EditedSaveJson("\"levelId\":101", "\"levelId\":4294967397")), "\"levelId\""},
        {"float beyond single precision", SealedText(EditedSaveJson("\"x\":0.0", "\"x\":1e300")), "\"x\""},
        {"non-decimal group key", SealedText(EditedSaveJson("\"groups\":{}", "\"groups\":{\"01\":{}}")), "decimal"},
        {"key disagreeing with its record", SealedText(EditedSaveJson("\"holders\":{}", "\"holders\":{\"4\":{\"id\":5}}")),
         "disagrees"},
        {"null record in a dictionary", SealedText(EditedSaveJson("\"groups\":{}", "\"groups\":{\"1\":null}")), "not a record"},
        {"nested too deep", SealedText(deep), "nested deeper"},
        {"not UTF-8", SealedText("{\"deviceId\":\"\xff\"}"), "UTF-8"},
        {"over 1 MiB", std::string(kSaveFileMaxBytes + 4, 'A'), "1 MiB"},
        {"another device", SealedText(SaveJsonOf("device-B")), "another device"},
        {"no device id", SealedText(EditedSaveJson("\"deviceId\":\"device-A\"", "\"deviceId\":null")), "another device"},
        {"a device id differing in case", SealedText(SaveJsonOf("Device-A")), "another device"},
    };
    for (const BadSaveCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Errors and backup of the case before are removed, so what is found afterwards belongs to
        // this case and no older backup has to move up.
        gametest::Engine().errors.clear();
        ::unlink((savePath + kSaveBackupSuffix).c_str());
        // Load keeps a tree it already has; without this line only the first case would read its
        // file.
        SaveManager::Instance()->data = nullptr;
        WriteFileText(savePath, c.fileText);

        SaveManager* save = SaveManager::Instance();
        save->Load();
        ASSERT_NE(save->data, nullptr);
        EXPECT_EQ(save->data->levelId, 101);
        EXPECT_EQ(save->GroupCount(), 0);
        EXPECT_EQ(gametest::Utf8(save->data->deviceId), "device-A");
        // Exactly one error: the reason for refusing the file and the news of its replacement come
        // in a single message.
        ASSERT_EQ(gametest::Engine().errors.size(), 1u);
        EXPECT_NE(gametest::Engine().errors[0].find(c.logged), std::string::npos) << gametest::Engine().errors[0];
        // The old file is the backup, byte for byte; the new save is on disk.
        EXPECT_EQ(ReadFileText(savePath + kSaveBackupSuffix), c.fileText);
        // Read from the disk again, since a correct tree in memory would not prove that the new
        // save was written.
        SaveData* written = FileTree();
        ASSERT_NE(written, nullptr);
        EXPECT_EQ(gametest::Utf8(written->deviceId), "device-A");
        EXPECT_EQ(written->levelId, 101);
    }
}

// Level 150 is saved and level 160 exists only in the text the child writes, so the number found
// on disk tells which save survived.
TEST_F(Game_SaveFile, AProcessKilledBetweenTheWriteAndTheRenameLeavesTheOldSaveReadable)
{
    SaveManager* save = SaveManager::Instance();
    save->Load();
    save->data->levelId = 150;
    save->Save();
    save->data->levelId = 160;
    std::string newText, error;
    // Encoded before the fork, so that the parent can later compare the child's temporary with the
    // same text.
    ASSERT_TRUE(SaveManager::EncodeSaveText(save->data, newText, error));

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // The hook runs once the temporary is written and before it is renamed. SIGKILL cannot be
        // caught, so the child gets no chance to clean up. The hook is set in the child's memory
        // only; the parent's later saves run without it.
        g_SaveFileBeforeRename = [] { ::raise(SIGKILL); };
        std::string childError;
        TextFileWrite(savePath, newText, childError);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    // The new text reached the child's temporary file only, named after it.
    const std::vector<std::string> left = Temporaries(savePath);
    ASSERT_EQ(left.size(), 1u);
    // The process id in the name is what lets a later save tell a dead writer's temporary from
    // that of a live one.
    EXPECT_EQ(left[0].rfind(savePath + kSaveTemporaryInfix + std::to_string(child) + "-", 0), 0u) << left[0];
    EXPECT_EQ(ReadFileText(left[0]), newText);
    SaveData* onDisk = FileTree();
    ASSERT_NE(onDisk, nullptr);
    EXPECT_EQ(onDisk->levelId, 150);

    // The next run reads the old save; its next save replaces it.
    save->data = nullptr;
    // Only the named file is read: the complete newer text left in the temporary is not picked up,
    // and its presence is no error.
    save->Load();
    EXPECT_EQ(save->data->levelId, 150);
    EXPECT_TRUE(gametest::Engine().errors.empty());
    save->data->levelId = 170;
    save->Save();
    EXPECT_EQ(FileTree()->levelId, 170);
    // The dead child's temporary went with the save.
    EXPECT_TRUE(Temporaries(savePath).empty());
}

// A save clears away temporaries of ended processes but must not touch one whose process still
// lives, or it would break that process's rename.
TEST_F(Game_SaveFile, TwoProcessesSavingAtOnceKeepTheirOwnTemporaries)
{
    SaveManager* save = SaveManager::Instance();
    save->Load();
    // A live writer's temporary (a child that waits) and a dead one's.
    const pid_t live = childtest::StartWaitingChild();
    ASSERT_GT(live, 0);
    const pid_t dead = childtest::EndedChildId();
    ASSERT_GT(dead, 0);
    // Both names follow the form a real save uses, with the process id and six characters, as a
    // name of another form would not test the choice between them.
    const std::string liveTemporary = savePath + kSaveTemporaryInfix + std::to_string(live) + "-abcdef";
    const std::string deadTemporary = savePath + kSaveTemporaryInfix + std::to_string(dead) + "-abcdef";
    WriteFileText(liveTemporary, "being written");
    WriteFileText(deadTemporary, "left behind");
    save->data->levelId = 120;
    save->Save();
    EXPECT_EQ(FileTree()->levelId, 120);
    EXPECT_EQ(ReadFileText(liveTemporary), "being written");
    EXPECT_FALSE(FileExists(deadTemporary));
    // Once the child has ended, the very same file counts as left behind and goes with the next
    // save.
    childtest::EndWaitingChild(live);
    save->Save();
    EXPECT_TRUE(Temporaries(savePath).empty());
}

TEST_F(Game_SaveFile, AFailedWriteIsLoggedAndKeepsTheOldFile)
{
    SaveManager* save = SaveManager::Instance();
    save->Load();
    const std::string before = ReadFileText(savePath);
    // The temporary is taken away before it is put in place.
    static std::string s_Path;
    // The lambda captures nothing and reaches the path through a static. The assignment is
    // separate from the declaration because a static's initializer runs only once per process,
    // while the path may change if the test is repeated.
    s_Path = savePath;
    g_SaveFileBeforeRename = [] {
        for (const std::string& temporary : Temporaries(s_Path))
            ::unlink(temporary.c_str());
    };
    save->data->levelId = 103;
    save->Save();
    // The hook stays set until it is cleared and would make the saves of later tests fail as well.
    g_SaveFileBeforeRename = nullptr;
    EXPECT_TRUE(savetest::LoggedContaining(kSaveWriteFailedText));
    EXPECT_TRUE(savetest::LoggedContaining("could not replace"));
    // A failed rename leaves the old file byte for byte: nothing is written into it directly at
    // any stage.
    EXPECT_EQ(ReadFileText(savePath), before);
}

// Opening a pipe for reading normally waits until some process opens it for writing, so the file's
// kind has to be found out without such a wait.
TEST_F(Game_SaveFile, ANamedPipeInPlaceOfTheSaveIsRefusedWithoutWaiting)
{
    ASSERT_EQ(::mkfifo(savePath.c_str(), 0600), 0);
    SaveManager* save = SaveManager::Instance();
    // Would block for a writer if the file were opened as usual (ctest's
    // time-out would end the test).
    save->Load();
    ASSERT_NE(save->data, nullptr);
    ASSERT_EQ(gametest::Engine().errors.size(), 1u);
    EXPECT_NE(gametest::Engine().errors[0].find("\"" + savePath + "\" is not a regular file"), std::string::npos)
        << gametest::Engine().errors[0];
    // Nothing is lost: the pipe is kept aside and a new save is written.
    struct stat info;
    // lstat looks at the name itself. That it is still a pipe shows that it was moved aside whole
    // and not copied, which would have meant reading it.
    ASSERT_EQ(::lstat((savePath + kSaveBackupSuffix).c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    ASSERT_NE(FileTree(), nullptr);
}

// The order matters here: the damaged file may be replaced only after it is kept. When that fails,
// the run goes on with a new save in memory and the file stays.
TEST_F(Game_SaveFile, ADamagedSaveWhoseBackupCannotBeKeptIsKeptAsItIs)
{
    // A folder holds the backup's name; earlier backups stay as they were.
    ASSERT_EQ(::mkdir((savePath + kSaveBackupSuffix).c_str(), 0700), 0);
    WriteFileText(savePath + kSaveBackupSuffix + ".1", "older backup");
    WriteFileText(savePath, "damaged, not Base64!");
    SaveManager* save = SaveManager::Instance();
    save->Load();
    ASSERT_NE(save->data, nullptr);
    EXPECT_EQ(save->data->levelId, 101);
    EXPECT_TRUE(savetest::LoggedContaining("is not a regular file"));
    EXPECT_TRUE(savetest::LoggedContaining("the save file on disk is kept as it is"));
    EXPECT_EQ(ReadFileText(savePath), "damaged, not Base64!");
    // Saves of the run leave it too.
    gametest::Engine().errors.clear();
    save->data->levelId = 104;
    // The refusal lasts for the run. A later save with a changed level must log a failure and
    // leave the damaged text alone.
    save->Save();
    EXPECT_TRUE(savetest::LoggedContaining(kSaveWriteFailedText));
    EXPECT_EQ(ReadFileText(savePath), "damaged, not Base64!");
    // The older backup still has its old name, so a backup that fails at the first name must not
    // have moved the others up.
    EXPECT_EQ(ReadFileText(savePath + kSaveBackupSuffix + ".1"), "older backup");
    EXPECT_TRUE(Temporaries(savePath).empty());
}

// With three names for four damaged files the oldest text drops out: after the fourth Load ".bak"
// holds "fourth!", ".bak.1" "third!" and ".bak.2" "second!", while "first!" is gone.
TEST_F(Game_SaveFile, BackupsKeepThreeGenerations)
{
    SaveManager* save = SaveManager::Instance();
    for (const char* damaged : {"first!", "second!", "third!", "fourth!"})
    {
        save->data = nullptr;
        // Writes over the new save the round before left, so only damaged texts become backups.
        WriteFileText(savePath, damaged);
        save->Load();
        ASSERT_NE(save->data, nullptr);
        ASSERT_NE(FileTree(), nullptr) << damaged;
    }
    EXPECT_EQ(ReadFileText(SaveBackupPath(savePath, 0)), "fourth!");
    EXPECT_EQ(ReadFileText(SaveBackupPath(savePath, 1)), "third!");
    EXPECT_EQ(ReadFileText(SaveBackupPath(savePath, 2)), "second!");
    EXPECT_EQ(SaveBackupPath(savePath, 2), savePath + ".bak.2");
    EXPECT_FALSE(FileExists(savePath + ".bak.3"));
}

// Without an identifier the stored one can be neither matched nor called foreign, so the file is
// left alone and no backup is made of it.
TEST_F(Game_SaveFile, WithoutADeviceIdentifierAnotherDevicesLookingSaveIsKept)
{
    const std::string stored = SealedText(SaveJsonOf("device-A"));
    WriteFileText(savePath, stored);
    savetest::DeviceId() = "";
    SaveManager* save = SaveManager::Instance();
    save->Load();
    ASSERT_NE(save->data, nullptr);
    EXPECT_EQ(save->GroupCount(), 0);
    EXPECT_TRUE(savetest::LoggedContaining("the device has no identifier"));
    // Saving is held back as well: otherwise the empty progress of this run would replace a save
    // that may be the player's own.
    save->Save();
    EXPECT_EQ(ReadFileText(savePath), stored);
    EXPECT_FALSE(FileExists(savePath + kSaveBackupSuffix));

    // With the identifier back, the next run reads the save as its own.
    savetest::DeviceId() = "device-A";
    save->data = nullptr;
    // A real new run starts with neither a tree nor this flag. Within one process both are reset
    // by hand, or Save would go on writing nothing.
    save->keepsFile = Bool::From(false);
    gametest::Engine().errors.clear();
    save->Load();
    EXPECT_TRUE(gametest::Engine().errors.empty());
    EXPECT_EQ(ReadFileText(savePath), stored);
}

// NewGame leaves a fresh save in memory and on disk and moves the level state to level 101 of
// group 1. Delete leaves neither a tree nor a file, so a caller has to load or start anew before
// using the data.
TEST_F(Game_SaveFile, DeleteRemovesTheFileAndNewGameStartsAfresh)
{
    SaveManager* save = SaveManager::Instance();
    save->Load();
    save->data->levelId = 202;
    save->Save();
    save->NewGame();
    ASSERT_NE(save->data, nullptr);
    EXPECT_EQ(save->data->levelId, 101);
    EXPECT_EQ(FileTree()->levelId, 101);
    EXPECT_EQ(LevelStateManager::Instance()->currentLevel, 101);
    EXPECT_EQ(LevelStateManager::Instance()->currentGroup, 1);
    save->Delete();
    EXPECT_EQ(save->data, nullptr);
    EXPECT_FALSE(FileExists(savePath));
}

// The error is logged by Load and again by each Save, as nothing but the log tells that progress
// will not outlast the run.
TEST_F(Game_SaveFile, WithoutAPersistentFolderTheRunPlaysOnASaveInMemory)
{
    savetest::DataFolder() = "";
    SaveManager* save = SaveManager::Instance();
    save->Load();
    ASSERT_NE(save->data, nullptr);
    EXPECT_EQ(save->data->levelId, 101);
    EXPECT_TRUE(savetest::LoggedContaining("no persistent data folder"));
    gametest::Engine().errors.clear();
    save->Save();
    EXPECT_TRUE(savetest::LoggedContaining("no persistent data folder"));
    // The file name begins with a slash, so joining it to an empty folder would name a file in the
    // root of the file system.
    EXPECT_FALSE(FileExists(kSaveFileName));
}

class Game_SaveManager : public savetest::SaveStateTest
{
};

// What the world reports of a node, followed by the place and direction the save must then hold.
struct NodeCase
{
    const char* name;
    bool hasMarker, hasFacing;
    float facingScaleX;
    float x, y;
    bool facesRight;
};

// A node's save gathers data from three sources: the world gives the place, the level state gives
// the live records and the gate, and the stored group keeps what the live state does not hold.
TEST_F(Game_SaveManager, SaveAtNodeRecordsTheLiveStateAndSaves)
{
    // The marker is always at (3, 4) and the facing object at (-6, 7.5), so the saved place shows
    // which was used: the marker if there is one, else the facing object. The direction comes from
    // the facing object alone, and only a scale above 0 means right.
    const std::vector<NodeCase> cases = {
        {"marker and facing right", true, true, 1.0f, 3.0f, 4.0f, true},
        {"marker, facing left", true, true, -1.0f, 3.0f, 4.0f, false},
        {"marker, no facing object", true, false, 0.0f, 3.0f, 4.0f, false},
        {"no marker: the facing object's place", false, true, 2.0f, -6.0f, 7.5f, true},
        {"facing scale 0 is not right", false, true, 0.0f, -6.0f, 7.5f, false},
    };
    for (const NodeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SaveManager::Instance()->data = nullptr;
        ::unlink(savePath.c_str());
        SaveData* data = NewSaveAt(102);
        LevelStateManager* state = LevelStateManager::Instance();
        // The level state is shared between the cases, so the records of the case before would
        // otherwise be saved again.
        state->levelRecords->Clear();
        state->holderRecords->Clear();
        state->targetGate = 2;
        state->SetHeroCarryState(6, 1);
        LevelRecord* live = LevelRecord::New(102);
        live->itemCount = 4;
        state->levelRecords->set_Item(102, live);
        LevelRecord* other = LevelRecord::New(103);
        other->itemCount = 3;
        state->levelRecords->set_Item(103, other);
        IdSetWrapper* holder = IdSetWrapper::New(9);
        holder->counts->itemCount = 2;
        state->holderRecords->set_Item(9, holder);
        // Level 101 is known to the stored group only, with 1 collected; levels 102 and 103 are
        // known to the live state only.
        GroupRecord* group = AddGroup(data, 1, 5, 0);
        AddLevel(group, 101, 1);

        World().node = savetest::Token();
        World().nodeFacts = GameSaveNodeFacts{12, c.hasMarker, 3.0f, 4.0f, c.hasFacing, -6.0f, 7.5f, c.facingScaleX};
        SaveManager::Instance()->SaveAtNode(World().node);

        SaveData* written = FileTree();
        ASSERT_NE(written, nullptr);
        EXPECT_EQ(written->levelId, 102);
        EXPECT_EQ(written->arrivalGateId, 2);
        EXPECT_EQ(written->resume->x, c.x);
        EXPECT_EQ(written->resume->y, c.y);
        EXPECT_EQ(written->resume->facesRight.IsTrue(), c.facesRight);
        EXPECT_TRUE(written->resume->valid.IsTrue());
        EXPECT_EQ(written->resume->heroCarryState->stateCode, 6);
        EXPECT_EQ(written->resume->heroCarryState->itemCount, 1);
        GroupRecord* savedGroup = static_cast<GroupRecord*>(SaveMapFind(written->groups, 1));
        ASSERT_NE(savedGroup, nullptr);
        EXPECT_EQ(savedGroup->reachedNodes->get_Count(), 1);
        EXPECT_EQ(savedGroup->reachedNodes->get_Item(0), 12);
        // The live levels are merged into the stored ones: 102 and 103 join 101, which is kept
        // although the live state has no record of it.
        EXPECT_EQ(savedGroup->levels->get_Count(), 3);
        // 1 + 4 + 3 collected beats the best of 5; the group is not completed.
        EXPECT_EQ(savedGroup->best, 8);
        // The state stays 0 even though the best rose, since completion is taken from the level
        // state and not from the count.
        EXPECT_EQ(savedGroup->state, 0);
        // The saved records are clones: later live changes stay in the cache.
        live->itemCount = 40;
        holder->counts->itemCount = 20;
        // Checked in the manager's tree and not in the file, because the file's text could not
        // change with the live records in any case.
        GroupRecord* inMemory = static_cast<GroupRecord*>(SaveMapFind(data->groups, 1));
        EXPECT_EQ(static_cast<LevelRecord*>(SaveMapFind(inMemory->levels, 102))->itemCount, 4);
        EXPECT_EQ(static_cast<IdSetWrapper*>(SaveMapFind(data->holders, 9))->counts->itemCount, 2);
    }
}

TEST_F(Game_SaveManager, SaveAtNodeRefusesAMissingNodeANonNodeAndANegativeId)
{
    NewSaveAt(101);
    const std::string before = ReadFileText(savePath);
    World().node = savetest::Token();
    // The id is negative in every case, yet the first two expect the message for a missing node.
    // The node's kind is therefore judged before its id.
    World().nodeFacts.nodeId = -1;
    struct
    {
        const char* name;
        ManagedObject* node;
        bool isNode;
        const char* logged;
    } cases[] = {
        {"null node", nullptr, true, kSaveNoNodeText},
        {"not a save node", World().node, false, kSaveNoNodeText},
        {"negative id", World().node, true, kSaveNegativeNodeText},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        gametest::Engine().errors.clear();
        World().nodeIsSaveNode = c.isNode;
        SaveManager::Instance()->SaveAtNode(c.node);
        EXPECT_TRUE(savetest::LoggedContaining(c.logged));
        // A refused node changes nothing: the file keeps its bytes and no group is made in memory.
        EXPECT_EQ(ReadFileText(savePath), before);
        EXPECT_EQ(SaveManager::Instance()->GroupCount(), 0);
    }
    // Without the world's services nothing can be read of a node.
    SetGameWorldServices(nullptr);
    gametest::Engine().errors.clear();
    // The same node is passed on, so the missing services alone account for the refusal.
    SaveManager::Instance()->SaveAtNode(World().node);
    EXPECT_TRUE(savetest::LoggedContaining(kSaveNoNodeText));
}

// The save has no groups yet, so recording the node must create the group and carry the completed
// mark over. Id 0 is the lowest that is accepted.
TEST_F(Game_SaveManager, SaveAtNodeStoresTheGroupAsCompletedWhenTheLevelStateSaysSo)
{
    SaveData* data = NewSaveAt(101);
    LevelStateManager::Instance()->MarkGroupCompleted();
    World().node = savetest::Token();
    World().nodeFacts.nodeId = 0;
    SaveManager::Instance()->SaveAtNode(World().node);
    EXPECT_EQ(static_cast<GroupRecord*>(SaveMapFind(data->groups, 1))->state, 1);
    EXPECT_EQ(static_cast<GroupRecord*>(SaveMapFind(FileTree()->groups, 1))->state, 1);
}

// The group to reset from, the start gate expected for it, and whether the lack of a gate entry is
// logged.
struct ResetCase
{
    int32_t group;
    int32_t gate;
    bool logged;
};

// Group 4 has no gate entry: that is logged and gate 0 is used, but the reset is still carried out
// in full. Group 1 expects gate 0 without an error, so the number alone does not mean a missing
// entry.
TEST_F(Game_SaveManager, ResetLevelsFromStartsTheGroupsAfreshKeepingTheirBest)
{
    const ResetCase cases[] = {{1, 0, false}, {2, 5, false}, {3, 8, false}, {4, 0, true}};
    for (const ResetCase& c : cases)
    {
        SCOPED_TRACE(c.group);
        gametest::Engine().errors.clear();
        World().calls.clear();
        SaveManager::Instance()->data = nullptr;
        ::unlink(savePath.c_str());
        SaveData* data = NewSaveAt(101);
        LevelStateManager* state = LevelStateManager::Instance();
        GroupRecord* first = AddGroup(data, 1, 7, 1);
        AddLevel(first, 101, 2);
        first->reachedNodes->Add(3);
        first->seenStories->Add(4);
        AddGroup(data, 2, 2, 1)->reachedNodes->Add(1);
        data->holders->set_Item(SaveKey(1), IdSetWrapper::New(1));
        data->resume->valid = Bool::From(true);
        state->levelRecords->set_Item(101, LevelRecord::New(101));
        state->holderRecords->set_Item(1, IdSetWrapper::New(1));
        state->startFromSave = Bool::From(true);
        state->groupCompleted = Bool::From(true);
        // The target level stays 201 whatever group is passed, and the save must end at 201. The
        // argument picks the gate, while the level comes from the level state.
        state->targetLevel = 201;
        PerLevelState::Instance()->Set(101, 3);

        SaveManager::Instance()->ResetLevelsFrom(c.group);

        EXPECT_EQ(savetest::LoggedContaining(kSaveNoStartGateText), c.logged);
        EXPECT_EQ(state->targetGate, c.gate);
        EXPECT_EQ(data->arrivalGateId, c.gate);
        EXPECT_EQ(data->levelId, 201);
        EXPECT_FALSE(data->resume->valid.IsTrue());
        // The best counts are all that remains of the groups' progress. Group 1 is emptied even
        // when the reset is asked from a later group, and its record is emptied in place, as the
        // old pointer still shows.
        EXPECT_EQ(SaveManager::Instance()->GetGroupBest(1), 7);
        EXPECT_EQ(SaveManager::Instance()->GetGroupBest(2), 2);
        EXPECT_EQ(first->state, 0);
        EXPECT_EQ(first->levels->get_Count(), 0);
        EXPECT_EQ(first->reachedNodes->get_Count(), 0);
        EXPECT_EQ(first->seenStories->get_Count(), 0);
        EXPECT_EQ(data->holders->get_Count(), 0);
        EXPECT_EQ(PerLevelState::Instance()->Get(101), 0);
        // The level state follows the save.
        EXPECT_FALSE(state->startFromSave.IsTrue());
        EXPECT_FALSE(state->groupCompleted.IsTrue());
        EXPECT_EQ(state->levelRecords->get_Count(), 0);
        EXPECT_EQ(state->holderRecords->get_Count(), 0);
        EXPECT_EQ(state->currentLevel, 201);
        EXPECT_EQ(state->currentGroup, 2);
        ASSERT_FALSE(World().calls.empty());
        // The touch switch must come last among the calls to the world, so that input returns only
        // after the rest is done.
        EXPECT_EQ(World().calls.back(), "touch 1");
        SaveData* written = FileTree();
        ASSERT_NE(written, nullptr);
        EXPECT_EQ(written->levelId, 201);
        EXPECT_EQ(written->arrivalGateId, c.gate);
    }
}

// A lower count leaves the best alone (5 against 7), and a group the save does not hold is not
// created by reporting a count for it.
TEST_F(Game_SaveManager, GroupBestOnlyRisesAndAFullCollectionIsReported)
{
    SaveData* data = NewSaveAt(101);
    SaveManager* save = SaveManager::Instance();
    AddGroup(data, 1, 7, 0);
    save->UpdateGroupBest(1, 5, Bool::From(false));
    EXPECT_EQ(save->GetGroupBest(1), 7);
    save->UpdateGroupBest(3, 5, Bool::From(false));
    EXPECT_EQ(save->GroupCount(), 1);
    EXPECT_TRUE(World().calls.empty());

    // 10 + 6 are all there is to collect.
    AddGroup(data, 2, 6, 0);
    save->UpdateGroupBest(1, 10, Bool::From(true));
    EXPECT_EQ(save->GetGroupBest(1), 10);
    EXPECT_EQ(SaveManager::Instance()->GetGroupBest(1), 10);
    EXPECT_EQ(static_cast<GroupRecord*>(SaveMapFind(FileTree()->groups, 1))->best, 10);
    // The whole list is compared, so the achievement is reported exactly once and not by the two
    // earlier updates.
    EXPECT_EQ(World().calls, std::vector<std::string>{"achievement collector.all 100"});
    EXPECT_EQ(save->TotalCollected(), 16);
    // The total of 16 less the 6 of group 2.
    EXPECT_EQ(save->CollectedOutside(2), 10);
    EXPECT_TRUE(gametest::Engine().errors.empty());

    // More than the tables hold: logged, and still all.
    static_cast<GroupRecord*>(SaveMapFind(data->groups, 2))->best = 7;
    // The total is now 10 + 7 = 17 against 16 in the tables. It still counts as complete, so the
    // check is "at least" and not "equal".
    EXPECT_TRUE(save->IsAllCollected().IsTrue());
    EXPECT_TRUE(savetest::LoggedContaining(kSaveOverCollectedText));
    save->data = nullptr;
    EXPECT_FALSE(save->IsAllCollected().IsTrue());
}

// The same ids are asked for in two groups, as the answers depend on the level state's current
// group and not on the id alone.
TEST_F(Game_SaveManager, NodesAndStoriesAreAskedPerCurrentGroup)
{
    SaveData* data = NewSaveAt(101);
    SaveManager* save = SaveManager::Instance();
    EXPECT_TRUE(save->IsIdAbsent(3).IsTrue());
    // 0 stands for no node reached, yet 0 is also an id a node may have; HasNoReachedNodes tells
    // the two apart.
    EXPECT_EQ(save->GetLastReachedNode(), 0);
    EXPECT_TRUE(save->HasNoReachedNodes().IsTrue());
    World().node = savetest::Token();
    for (int32_t node : {3, 5, 3})
    {
        World().nodeFacts.nodeId = node;
        save->SaveAtNode(World().node);
    }
    EXPECT_FALSE(save->IsIdAbsent(3).IsTrue());
    EXPECT_EQ(save->GetLastReachedNode(), 3);
    // A set in the order last reached: 3 again moved to the end.
    GroupRecord* reached = static_cast<GroupRecord*>(SaveMapFind(data->groups, 1));
    ASSERT_EQ(reached->reachedNodes->get_Count(), 2);
    EXPECT_EQ(reached->reachedNodes->get_Item(0), 5);
    EXPECT_EQ(reached->reachedNodes->get_Item(1), 3);
    // A stored list with repeats (as earlier versions wrote it) reads as
    // that set.
    const std::string repeated = EditedSaveJson("\"groups\":{}", "\"groups\":{\"1\":{\"reachedNodes\":[3,7,3,3]}}");
    std::string error;
    SaveData* old = SaveDataFromJson(repeated.data(), repeated.size(), error);
    ASSERT_NE(old, nullptr) << error;
    SaveIdList* oldNodes = static_cast<GroupRecord*>(SaveMapFind(old->groups, 1))->reachedNodes;
    ASSERT_EQ(oldNodes->get_Count(), 2);
    EXPECT_EQ(oldNodes->get_Item(0), 7);
    EXPECT_EQ(oldNodes->get_Item(1), 3);
    save->MarkStorySeen(8);
    save->MarkStorySeen(8);
    EXPECT_FALSE(save->IsStoryUnseen(8).IsTrue());
    EXPECT_EQ(static_cast<GroupRecord*>(SaveMapFind(data->groups, 1))->seenStories->get_Count(), 1);

    // In another group the node and the story are new again.
    LevelStateManager::Instance()->SetCurrentLevel(201);
    EXPECT_TRUE(save->IsIdAbsent(3).IsTrue());
    EXPECT_TRUE(save->IsStoryUnseen(8).IsTrue());
    EXPECT_EQ(save->GetLastReachedNode(), 0);
    EXPECT_TRUE(gametest::Engine().errors.empty());

    // Without a save there is no group to mark.
    save->data = nullptr;
    save->MarkStorySeen(4);
    EXPECT_TRUE(savetest::LoggedContaining(std::string(kSaveStoryNoGroupText) + "4"));
}

// Callers may change what they are given without touching the save. The change is made two levels
// down, in the counts of an object's state, because a shallow copy would still share those with
// the stored record.
TEST_F(Game_SaveManager, RecordsAreHandedOutAsClones)
{
    SaveData* data = NewSaveAt(101);
    SaveManager* save = SaveManager::Instance();
    LevelRecord* stored = AddLevel(AddGroup(data, 1, 0, 0), 102, 2);
    stored->objectStates->set_Item(SaveKey(4), IdSet::New(4));
    data->holders->set_Item(SaveKey(6), IdSetWrapper::New(6));
    LevelRecord* copy = save->GetLevelRecord(102);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, stored);
    copy->GetValue(4)->counts->itemCount = 9;
    EXPECT_EQ(stored->GetValue(4)->counts->itemCount, 0);
    EXPECT_EQ(save->GetLevelRecord(103), nullptr);
    IdSetWrapper* holder = save->GetHolderRecord(6);
    ASSERT_NE(holder, nullptr);
    EXPECT_NE(holder, save->GetHolderRecordRaw(6));
    // The raw query is the exception: it hands out the stored record itself, so a change to it is
    // a change to the save.
    EXPECT_EQ(save->GetHolderRecordRaw(6), SaveMapFind(data->holders, 6));
    EXPECT_EQ(save->GetHolderRecord(7), nullptr);
}

// An id counts only if the record has it with at least one item. Id 2 is there with none and id 3
// is not there at all, and both make the answer no; an empty list or null asks for nothing and
// gets yes.
TEST_F(Game_SaveManager, AllSetNeedsEveryIdWithItems)
{
    NewSaveAt(101);
    LevelRecord* record = LevelRecord::New(101);
    for (int32_t id : {1, 2})
        record->objectStates->set_Item(SaveKey(id), IdSet::New(id));
    record->GetValue(1)->counts->itemCount = 1;
    struct
    {
        std::vector<int32_t> ids;
        bool all;
    } cases[] = {{{}, true}, {{1}, true}, {{1, 2}, false}, {{3}, false}};
    for (const auto& c : cases)
    {
        auto* ids = static_cast<ManagedArrayOf<int32_t>*>(mr::ArrayNew(mr::ClassOf<int32_t>(), static_cast<int32_t>(c.ids.size())));
        for (size_t i = 0; i < c.ids.size(); ++i)
            ids->Data()[i] = c.ids[i];
        EXPECT_EQ(record->AllSet(ids).IsTrue(), c.all) << c.ids.size();
    }
    EXPECT_TRUE(record->AllSet(nullptr).IsTrue());
}

TEST_F(Game_SaveManager, DevelopmentOperations)
{
    SaveData* data = NewSaveAt(102);
    SaveManager* save = SaveManager::Instance();
    save->UnlockAllGroups();
    EXPECT_TRUE(save->GetProgressFlag().IsTrue());
    // The groups are created from the tables, as the new save had none. Group 1 gets its full 10
    // as best, and group 9 gets 0.
    EXPECT_EQ(save->GroupCount(), 9);
    EXPECT_EQ(save->GetGroupBest(1), 10);
    EXPECT_EQ(save->GetGroupBest(9), 0);
    EXPECT_TRUE(save->IsFinalGroupDone().IsTrue());
    EXPECT_EQ(FileTree()->groups->get_Count(), 9);

    GroupRecord* group = static_cast<GroupRecord*>(SaveMapFind(data->groups, 1));
    AddLevel(group, 101, 3);
    group->reachedNodes->Add(2);
    data->arrivalGateId = 4;
    save->ClearGroup(1);
    EXPECT_EQ(group->levels->get_Count(), 0);
    // The query looks at the current group, which is group 1 since the save stands at level 102;
    // so it sees the group just cleared.
    EXPECT_TRUE(save->HasNoReachedNodes().IsTrue());
    EXPECT_EQ(data->arrivalGateId, 0);

    data->resume->heroCarryState->stateCode = 5;
    save->ClearResumeStateCode();
    EXPECT_EQ(data->resume->heroCarryState->stateCode, 0);
    EXPECT_FALSE(save->IsReservedSet().IsTrue());
    save->SetReserved();
    EXPECT_TRUE(save->IsReservedSet().IsTrue());

    data->levelId = 202;
    // Goes back to level 101 and undoes the group's completion but keeps the best counts, and both
    // the level state and the file follow.
    save->RestartAll();
    EXPECT_EQ(data->levelId, 101);
    EXPECT_EQ(save->GetGroupBest(1), 10);
    EXPECT_EQ(group->state, 0);
    EXPECT_EQ(LevelStateManager::Instance()->currentLevel, 101);
    EXPECT_EQ(FileTree()->levelId, 101);
}
}  // namespace
