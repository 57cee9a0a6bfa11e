/*
 * Exercises the store through real files in a temporary folder: round trips, lost and pending
 * changes, a crash in mid-write, damaged files and leftover temporaries. Most tests change a
 * store, synchronise it and then open a second one on the same path, because only a fresh object
 * shows what reached the disk. Two of them use child processes to stand for a crash and for
 * another running program.
 */
#include "Kits/Shell/ShellUserDefaults.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Kits/Shell/ShellAtomicFile.h"
#include "Kits/Shell/Testing/ShellTestSupport.h"
#include "Runtime/Core/Testing/ChildProcesses.h"
#include "Runtime/Core/Testing/LogCapture.h"

namespace
{
    class Shell_UserDefaults : public shelltest::TemporaryHomeTest
    {
    protected:
        // The prefs folder does not exist at first, so the first Synchronize has to create it.
        std::string StorePath() const { return m_Root + "/prefs/UserDefaults"; }

        // A missing file reads as an empty string, so compare with non-empty bytes or check
        // presence separately.
        std::string ReadBytes(const std::string& path) const
        {
            std::ifstream in(path, std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            return bytes.str();
        }

        void WriteBytes(const std::string& path, const std::string& bytes) const
        {
            std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        }

        // A missing key is reported as a test failure but does not stop the test; the default 0 is
        // then returned.
        static int64_t IntegerOf(const ShellUserDefaults& store, const std::string& key)
        {
            ShellDefaultsValue value;
            EXPECT_TRUE(store.ObjectForKey(key, value)) << key;
            EXPECT_EQ(value.kind, ShellDefaultsValue::kNumber) << key;
            return value.integer;
        }
    };

    // The crash stand-in: the process ends after the temporary file is
    // complete and before it replaces the store.
    void EndProcessBeforeReplace(const char*, const char*)
    {
        // _exit skips destructors and exit handlers, as a crash would. The status 42 lets the
        // parent tell this end from the child's normal exit with 0.
        _exit(42);
    }
}

TEST_F(Shell_UserDefaults, ValuesOfEveryKindSurviveARestartAfterSynchronize)
{
    // The explicit length 8 keeps the bytes after the embedded NUL; a plain literal would end at
    // "nul".
    const std::string oddKeys[] = {"", "../../escape", "a/b", "line\nbreak", std::string("nul\0byte", 8), "\xff\xfe"};
    {
        ShellUserDefaults store(StorePath());
        // Beyond the 32-bit range, so a payload cut to four bytes would show.
        store.SetInteger("int", -5000000000LL);
        store.SetFloat("float", 0.1f);
        store.SetDouble("double", 0.1);
        store.SetString("text", std::string("a\0b\xc3\xa9", 5));
        EXPECT_TRUE(store.SetNumber("short", 's', -7, 0.0));
        EXPECT_TRUE(store.SetNumber("bool", 'B', 1, 0.0));
        EXPECT_FALSE(store.SetNumber("odd", 'x', 1, 1.0)) << "no such number kind";
        for (const std::string& key : oddKeys)
            store.SetString(key, "odd:" + key);
        EXPECT_FALSE(shelltest::IsFolderPresent(m_Root + "/prefs")) << "nothing is written before Synchronize";
        EXPECT_TRUE(store.Synchronize());
    }
    EXPECT_EQ(shelltest::ListTree(m_Root + "/prefs"), std::vector<std::string>{"UserDefaults"})
        << "keys never become file names";

    ShellUserDefaults reopened(StorePath());
    EXPECT_EQ(IntegerOf(reopened, "int"), -5000000000LL);
    EXPECT_EQ(IntegerOf(reopened, "short"), -7);
    ShellDefaultsValue value;
    ASSERT_TRUE(reopened.ObjectForKey("float", value));
    EXPECT_EQ(value.typeCode, 'f');
    EXPECT_EQ(static_cast<float>(value.real), 0.1f);
    ASSERT_TRUE(reopened.ObjectForKey("double", value));
    EXPECT_EQ(value.typeCode, 'd');
    EXPECT_EQ(value.real, 0.1);
    ASSERT_TRUE(reopened.ObjectForKey("bool", value));
    EXPECT_EQ(value.typeCode, 'B');
    ASSERT_TRUE(reopened.ObjectForKey("text", value));
    EXPECT_EQ(value.kind, ShellDefaultsValue::kString);
    EXPECT_EQ(value.text, std::string("a\0b\xc3\xa9", 5));
    EXPECT_FALSE(reopened.ObjectForKey("odd", value));
    for (const std::string& key : oddKeys)
    {
        ASSERT_TRUE(reopened.ObjectForKey(key, value));
        EXPECT_EQ(value.text, "odd:" + key);
    }
    // The six are int, float, double, text, short and bool; the refused "odd" adds none. With the
    // six odd keys that makes 12.
    EXPECT_EQ(reopened.GetCount(), 6u + std::size(oddKeys));

    reopened.RemoveObject("int");
    // Storing under an existing key replaces the whole value, its kind included, so a number can
    // become a string.
    reopened.SetString("float", "now a string");
    EXPECT_TRUE(reopened.Synchronize());
    ShellUserDefaults third(StorePath());
    EXPECT_FALSE(third.ObjectForKey("int", value));
    ASSERT_TRUE(third.ObjectForKey("float", value));
    EXPECT_EQ(value.kind, ShellDefaultsValue::kString);
}

TEST_F(Shell_UserDefaults, UnsynchronizedChangesAreLost)
{
    {
        ShellUserDefaults store(StorePath());
        store.SetInteger("kept", 1);
        ASSERT_TRUE(store.Synchronize());
        // These two changes stay in memory only; leaving the scope destroys the store without
        // writing them.
        store.SetInteger("kept", 2);
        store.SetInteger("new", 3);
    }
    ShellUserDefaults reopened(StorePath());
    EXPECT_EQ(IntegerOf(reopened, "kept"), 1);
    ShellDefaultsValue value;
    EXPECT_FALSE(reopened.ObjectForKey("new", value));
}

TEST_F(Shell_UserDefaults, ACrashBetweenWriteAndRenameKeepsTheLastStore)
{
    {
        ShellUserDefaults store(StorePath());
        store.SetInteger("level", 3);
        store.SetString("name", "before");
        ASSERT_TRUE(store.Synchronize());
    }
    const std::string before = ReadBytes(StorePath());

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // Set in the child only, so the parent's own Synchronize further down runs to its end.
        ShellSetBeforeFileReplaceHook(&EndProcessBeforeReplace);
        ShellUserDefaults store(StorePath());
        store.SetInteger("level", 4);
        store.SetString("name", "after");
        store.Synchronize();
        _exit(0); // not reached: the hook ends the process
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 42) << "the child died between write and rename";

    // The crashed write left its complete temporary beside an intact store.
    const std::vector<std::string> files = shelltest::ListTree(m_Root + "/prefs");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], "UserDefaults");
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(files[1].rfind("UserDefaults.tmp-", 0), 0u);
    EXPECT_EQ(ReadBytes(StorePath()), before);

    ShellUserDefaults reopened(StorePath());
    EXPECT_EQ(IntegerOf(reopened, "level"), 3);
    ShellDefaultsValue value;
    ASSERT_TRUE(reopened.ObjectForKey("name", value));
    EXPECT_EQ(value.text, "before");

    // The next synchronisation clears the leftover.
    reopened.SetInteger("level", 5);
    ASSERT_TRUE(reopened.Synchronize());
    EXPECT_EQ(shelltest::ListTree(m_Root + "/prefs"), std::vector<std::string>{"UserDefaults"});
    // Opens the file once more, since the value in reopened would be 5 even if the write had gone
    // wrong.
    EXPECT_EQ(IntegerOf(ShellUserDefaults(StorePath()), "level"), 5);
}

TEST_F(Shell_UserDefaults, DamagedStoresAreMovedAsideAndNeverCrash)
{
    {
        ShellUserDefaults store(StorePath());
        store.SetInteger("a", 1);
        store.SetString("b", "text");
        store.SetFloat("c", 2.5f);
        ASSERT_TRUE(store.Synchronize());
    }
    const std::string good = ReadBytes(StorePath());
    const std::string aside = StorePath() + ".damaged";

    std::vector<std::string> damaged;
    // Every truncation, from the empty file to one byte short. The good file has 12 + 15 + 14 + 15
    // + 4 = 60 bytes, so this gives 60 cases, the loop below 60 more and the appended byte one:
    // 121 in all.
    for (size_t length = 0; length < good.size(); ++length)
        damaged.push_back(good.substr(0, length));
    for (size_t i = 0; i < good.size(); ++i)
    {
        std::string flipped = good;
        // Flips a single bit, for example 'Q' (0x51) to 'q' (0x71). A CRC-32 detects every
        // single-bit change, so flips that the magic test does not see fail the checksum.
        flipped[i] = static_cast<char>(flipped[i] ^ 0x20);
        damaged.push_back(flipped);
    }
    // The extra byte shifts the trailer by one, so the last four bytes are no longer the stored
    // checksum.
    damaged.push_back(good + "x");
    for (const std::string& bytes : damaged)
    {
        WriteBytes(StorePath(), bytes);
        // Removes the previous round's copy, so the file found below must come from this round.
        unlink(aside.c_str());
        LogCapture capture;
        ShellUserDefaults store(StorePath());
        EXPECT_EQ(store.GetCount(), 0u);
        EXPECT_EQ(capture.Count("is damaged"), 1);
        EXPECT_EQ(ReadBytes(aside), bytes) << "the damaged file is kept aside";
        EXPECT_FALSE(shelltest::IsFilePresent(StorePath()));
    }
}

TEST_F(Shell_UserDefaults, StandardStoreLivesInTheLibrary)
{
    ShellUserDefaults* store = ShellStandardUserDefaults();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetFilePath(), Container() + "/Library/Preferences/UserDefaults");
    EXPECT_EQ(ShellStandardUserDefaults(), store);
    store->SetString("k", "v");
    ASSERT_TRUE(store->Synchronize());
    EXPECT_TRUE(shelltest::IsFilePresent(Container() + "/Library/Preferences/UserDefaults"));

    shelltest::ScopedEnvironment home("HOME", nullptr);
    // A store that is still kept would be returned without asking for the library path, so the
    // null expected below needs both the home state and the store to be gone. The pointer store
    // must not be used after this.
    shelltest::ForgetShellHomeState();
    EXPECT_EQ(ShellStandardUserDefaults(), nullptr);
}

TEST_F(Shell_UserDefaults, AFailedWriteKeepsTheChangesPending)
{
    // The store's folder is a file, so nothing can be written under it.
    WriteBytes(m_Root + "/blocked", "");
    ShellUserDefaults store(m_Root + "/blocked/UserDefaults");
    store.SetInteger("x", 1);
    {
        LogCapture capture;
        EXPECT_FALSE(store.Synchronize());
        EXPECT_TRUE(capture.Contains("Cannot write the preference store"));
    }
    unlink((m_Root + "/blocked").c_str());
    // No setter runs in between: the write happens only because the failed call left the change
    // marked as pending.
    EXPECT_TRUE(store.Synchronize()) << "the change is written once the folder can be made";
    EXPECT_EQ(IntegerOf(ShellUserDefaults(m_Root + "/blocked/UserDefaults"), "x"), 1);
}

TEST_F(Shell_UserDefaults, ANamedPipeInPlaceOfTheStoreIsRefusedWithoutWaiting)
{
    ASSERT_TRUE(CreateDirectoryRecursive(m_Root + "/prefs"));
    ASSERT_EQ(mkfifo(StorePath().c_str(), 0600), 0);
    LogCapture capture;
    // Would block for a writer if the store were opened as usual.
    ShellUserDefaults store(StorePath());
    EXPECT_EQ(store.GetCount(), 0u);
    // Load words EINVAL as "it is not a regular file" and returns without renaming, so the pipe is
    // still at the store's path here.
    EXPECT_TRUE(capture.Contains("Cannot read the preference store '" + StorePath() +
                                 "': it is not a regular file; the preferences start empty"));
    // A change is stored in the pipe's place.
    store.SetInteger("runs", 1);
    // The new file replaces the pipe under the same name, which lets the reopening below read a
    // regular file.
    ASSERT_TRUE(store.Synchronize());
    EXPECT_EQ(IntegerOf(ShellUserDefaults(StorePath()), "runs"), 1);
}

TEST_F(Shell_UserDefaults, AnotherRunningProcesssTemporaryIsLeftToIt)
{
    ASSERT_TRUE(CreateDirectoryRecursive(m_Root + "/prefs"));
    const pid_t other = childtest::StartWaitingChild();
    ASSERT_GT(other, 0);
    // Carries the process id of a child that is still running, which marks the temporary as in
    // use.
    const std::string theirs = StorePath() + ".tmp-" + std::to_string(other) + "-Ab12Cd";
    const std::string older = StorePath() + ".tmp-Zz9Yy8";  // an earlier version's name
    WriteBytes(theirs, "being written");
    WriteBytes(older, "left over");
    ShellUserDefaults store(StorePath());
    store.SetInteger("x", 2);
    ASSERT_TRUE(store.Synchronize());
    EXPECT_EQ(ReadBytes(theirs), "being written");
    // This name carries no process id, so it counts as left over and is cleared at once.
    EXPECT_FALSE(shelltest::IsFilePresent(older));
    childtest::EndWaitingChild(other);
    // A new change is needed: with nothing pending Synchronize returns before it looks for stale
    // temporaries. With the child ended, its file is now cleared as well.
    store.SetInteger("x", 3);
    ASSERT_TRUE(store.Synchronize());
    EXPECT_EQ(shelltest::ListTree(m_Root + "/prefs"), std::vector<std::string>{"UserDefaults"});
}
