/*
 * Checks the folder getters against a fresh temporary directory and a controlled environment. The
 * fixture installs two shell callbacks that read file-level strings, so a test changes what the
 * shell reports by assigning a string and calling a getter again. Tear-down puts the defaults back
 * and removes the directory; the environment is restored afterwards, when the fixture's members
 * are destroyed. The container test calls the environment-based functions directly, as they read
 * the variables on each call.
 */
#include "Runtime/Serialize/Loading/PlayerFolderPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Runtime/Files/FileSystem.h"

namespace
{
// Sets environment variables for the test's life and restores them after.
class ScopedEnvironment
{
public:
    ~ScopedEnvironment()
    {
        for (const auto& saved : m_Saved)
        {
            if (saved.second)
                setenv(saved.first.c_str(), saved.second->c_str(), 1);
            else
                unsetenv(saved.first.c_str());
        }
    }

    void Set(const char* name, const char* value)
    {
        // Only the first Set of a name records the old value; a later one would otherwise save the
        // test's own value and restore that.
        if (m_Saved.find(name) == m_Saved.end())
        {
            const char* previous = std::getenv(name);
            // nullopt means the variable was unset, which differs from set but empty. The text is
            // copied before setenv can invalidate the pointer.
            m_Saved[name] = previous != nullptr ? std::optional<std::string>(previous) : std::nullopt;
        }
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }

private:
    std::map<std::string, std::optional<std::string>> m_Saved;
};

// The shell's folders as a test sets them.
std::string g_DocumentsPath;
std::string g_CachesPath;
// Makes both callbacks return null, a different answer from an empty string.
bool g_ShellKnowsNone = false;

const char* TestDocumentsPath()
{
    // The pointer is good only until the string is next assigned; the getter copies it at once.
    return g_ShellKnowsNone ? nullptr : g_DocumentsPath.c_str();
}

const char* TestCachesPath()
{
    return g_ShellKnowsNone ? nullptr : g_CachesPath.c_str();
}

class Serialize_PlayerFolderPaths : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/quarn-folders-XXXXXX";
        // mkdtemp overwrites the trailing X characters in place, so it needs a writable,
        // null-terminated buffer.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        ASSERT_NE(mkdtemp(buffer.data()), nullptr);
        m_Root = buffer.data();
        // The flag outlives a fixture, and one test leaves it true.
        g_ShellKnowsNone = false;
        SetPlayerFolderShellServices(PlayerFolderShellServices{&TestDocumentsPath, &TestCachesPath});
    }

    void TearDown() override
    {
        // The callbacks would otherwise stay installed for later tests in the same process.
        ClearPlayerFolderShellServices();
        std::error_code ignored;
        // Owner rights are needed to empty the directory. Errors go to a code that is not looked
        // at, so a failed removal neither throws nor fails the test.
        std::filesystem::permissions(m_Root, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(m_Root, ignored);
    }

    std::string m_Root;
    ScopedEnvironment m_Environment;
};
}  // namespace

TEST_F(Serialize_PlayerFolderPaths, StreamingAssetsLieInTheBundlesDataFolder)
{
    m_Environment.Set("QUARN_BUNDLE", "/opt/game/bundle");
    EXPECT_EQ(GetDataFolderPath(), "/opt/game/bundle/Data");
    EXPECT_EQ(GetStreamingAssetsPath(), "/opt/game/bundle/Data/Raw") << "not checked for existence";

    // The second check needs a file system. One is created only if none exists, and only that one
    // is destroyed, so an existing one is left alone.
    const bool hadFileSystem = GetFileSystemPointer() != nullptr;
    if (!hadFileSystem)
        CreateFileSystem();
    EXPECT_EQ(GetStreamingAssetsPath(), "/opt/game/bundle/Data/Raw") << "through the file system's local handler";
    if (!hadFileSystem)
        DestroyFileSystem();

    EXPECT_STREQ(GetSharedCacheFolderName(), "Shared");
}

TEST_F(Serialize_PlayerFolderPaths, ShellFoldersAreCreatedWhenMissing)
{
    // Two levels are missing below the root, so the parent has to be created too.
    g_DocumentsPath = m_Root + "/Documents/deep";
    g_CachesPath = m_Root + "/Library/Caches";
    EXPECT_EQ(GetPersistentDataPath(), g_DocumentsPath);
    EXPECT_TRUE(std::filesystem::is_directory(g_DocumentsPath));
    EXPECT_EQ(GetTemporaryCachePath(), g_CachesPath);
    EXPECT_TRUE(std::filesystem::is_directory(g_CachesPath));
    EXPECT_EQ(GetPersistentDataPath(), g_DocumentsPath) << "an existing folder is returned as it is";

    // A file in the way: the folder cannot be made.
    std::ofstream(m_Root + "/blocker") << "x";
    // Documents would need a regular file as its parent, while the caches path is that file
    // itself: existing is not enough, it must be a directory.
    g_DocumentsPath = m_Root + "/blocker/Documents";
    g_CachesPath = m_Root + "/blocker";
    EXPECT_EQ(GetPersistentDataPath(), "");
    EXPECT_EQ(GetTemporaryCachePath(), "");

    // The flag is still false here, so the callback returns a non-null empty text; the null case
    // follows.
    g_DocumentsPath.clear();
    EXPECT_EQ(GetPersistentDataPath(), "") << "empty shell path";
    g_ShellKnowsNone = true;
    EXPECT_EQ(GetPersistentDataPath(), "");
    EXPECT_EQ(GetTemporaryCachePath(), "");
}

TEST_F(Serialize_PlayerFolderPaths, WithoutTheShellTheContainersFoldersFollowXdgDataHome)
{
    struct Case
    {
        const char* home;
        const char* dataHome;
        // Varied although no expected path depends on it: with "/fast/cache/" the caches still lie
        // under /data/quarn3d.
        const char* cacheHome;
        const char* documents;
        const char* caches;
    };
    const Case cases[] = {
        {"/home/ann", nullptr, nullptr, "/home/ann/.local/share/quarn3d/Documents",
         "/home/ann/.local/share/quarn3d/Library/Caches"},
        // The caches are the container's, as the shell keeps them.
        {"/home/ann", "/data", "/fast/cache/", "/data/quarn3d/Documents", "/data/quarn3d/Library/Caches"},
        // A relative XDG value does not count.
        {"/home/ann", "rel/data", "", "/home/ann/.local/share/quarn3d/Documents",
         "/home/ann/.local/share/quarn3d/Library/Caches"},
        {nullptr, "/data", nullptr, "/data/quarn3d/Documents", "/data/quarn3d/Library/Caches"},
        {"", nullptr, nullptr, "", ""},
    };
    for (const Case& c : cases)
    {
        // Each row sets all three variables, null removing one, so nothing carries over from the
        // row before.
        m_Environment.Set("HOME", c.home);
        m_Environment.Set("XDG_DATA_HOME", c.dataHome);
        m_Environment.Set("XDG_CACHE_HOME", c.cacheHome);
        EXPECT_EQ(GetLinuxDocumentsFolder(), c.documents) << (c.home ? c.home : "(no HOME)");
        EXPECT_EQ(GetLinuxCachesFolder(), c.caches) << (c.home ? c.home : "(no HOME)");
    }
}
