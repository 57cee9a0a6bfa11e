// Temporaries named after their process: the names, and the clean-up that
// leaves a running process's temporary to it.
#include "Runtime/Core/Process/ProcessTemporaries.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Core/Testing/ChildProcesses.h"

namespace
{
// Gives each test a folder of its own and a target path inside it; the target file does not exist
// unless the test creates it.
class Core_ProcessTemporaries : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test runs going on at the same time out of each other's folder.
        m_Folder = ::testing::TempDir() + "process-temporaries-" + std::to_string(::getpid());
        ::mkdir(m_Folder.c_str(), 0700);
        m_Target = m_Folder + "/store";
    }
    void TearDown() override
    {
        // rmdir removes only an empty folder, so the files have to go first.
        for (const std::string& name : Names())
            ::unlink((m_Folder + "/" + name).c_str());
        ::rmdir(m_Folder.c_str());
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        if (DIR* directory = ::opendir(m_Folder.c_str()))
        {
            while (dirent* entry = ::readdir(directory))
            {
                // Leaves out "." and "..", which readdir also returns.
                if (entry->d_name[0] != '.')
                    names.push_back(entry->d_name);
            }
            ::closedir(directory);
        }
        // readdir gives no fixed order; sorting lets a test compare whole lists.
        std::sort(names.begin(), names.end());
        return names;
    }

    void Touch(const std::string& name) const
    {
        // The file stays empty, since the clean-up goes by the name alone.
        if (std::FILE* file = std::fopen((m_Folder + "/" + name).c_str(), "wb"))
            std::fclose(file);
    }

    std::string m_Folder;
    std::string m_Target;
};

TEST_F(Core_ProcessTemporaries, NamesCarryTheProcessThatWritesThem)
{
    std::string path;
    const int descriptor = CreateProcessTemporary(m_Target, ".tmp-", path);
    ASSERT_GE(descriptor, 0);
    ::close(descriptor);
    const std::string prefix = m_Target + ".tmp-" + std::to_string(::getpid()) + "-";
    EXPECT_EQ(path.rfind(prefix, 0), 0u) << path;
    // The six characters are those mkostemp put in place of XXXXXX.
    EXPECT_EQ(path.size(), prefix.size() + 6);
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // An expected 0 means that no process could be read from the name. The last row has a
    // well-formed name, but its id is larger than 0x7fffffff.
    const struct
    {
        const char* name;
        int pid;
    } cases[] = {
        {"store.tmp-4242-Ab12Cd", 4242},
        {"store.tmp-1-x", 1},
        {"store.tmp-Ab12Cd", 0},       // an earlier version's name
        {"store.tmp-4242", 0},         // no dash after the id
        {"store.tmp--Ab12Cd", 0},      // no id
        {"other.tmp-4242-Ab12Cd", 0},  // another target
        {"store.tmp-99999999999-x", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProcessOfTemporary(c.name, "store", ".tmp-"), c.pid) << c.name;
}

TEST_F(Core_ProcessTemporaries, OnlyTemporariesOfProcessesThatAreGoneAreRemoved)
{
    const pid_t live = childtest::StartWaitingChild();
    ASSERT_GT(live, 0);
    // The test needs an id that no process holds any more, or the file named after it would be
    // kept.
    const pid_t dead = childtest::EndedChildId();
    ASSERT_GT(dead, 0);

    const std::string mine = "store.tmp-" + std::to_string(::getpid()) + "-Mine01";
    const std::string theirs = "store.tmp-" + std::to_string(live) + "-Live01";
    const std::string gone = "store.tmp-" + std::to_string(dead) + "-Gone01";
    for (const std::string& name : {mine, theirs, gone, std::string("store.tmp-Old001"), std::string("store"),
                                    std::string("other.tmp-Old001")})
        Touch(name);
    // Two files go: the one of the ended child and store.tmp-Old001, which names no process. The
    // target itself lacks the infix and other.tmp-Old001 belongs to another target, so both stay.
    EXPECT_EQ(RemoveStaleProcessTemporaries(m_Target, ".tmp-"), 2);
    std::vector<std::string> expected = {mine, theirs, "other.tmp-Old001", "store"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(), expected);

    // Once the other process is gone its temporary goes too; this process's
    // stays while it runs.
    childtest::EndWaitingChild(live);
    // Only the child's file is deleted now that its id no longer runs; the first call already took
    // the other two.
    EXPECT_EQ(RemoveStaleProcessTemporaries(m_Target, ".tmp-"), 1);
    expected = {mine, "other.tmp-Old001", "store"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(), expected);
}
}  // namespace
