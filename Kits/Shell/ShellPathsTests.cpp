/*
 * Checks the folder answers against a temporary home, then the backup attribute on a real file.
 * Answers are cached, so a test that changes the environment has to call ShellForgetPaths before
 * it asks again, or it would see the old folder.
 */
#include "Kits/Shell/ShellPaths.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sys/stat.h>
#include <sys/xattr.h>

#include "Kits/Shell/Testing/ShellTestSupport.h"

namespace
{
    class Shell_Paths : public shelltest::TemporaryHomeTest
    {
    };

    // Gives 0 for a missing path or one that is not a folder, so a folder that was never created
    // fails the comparison with 0700.
    mode_t FolderMode(const std::string& path)
    {
        struct stat info;
        if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            return 0;
        return info.st_mode & 0777;
    }
}

TEST_F(Shell_Paths, ContainerFoldersUnderHomeMadePrivate)
{
    // A null answer must stop the test here, because building a std::string from null is
    // undefined.
    ASSERT_NE(ShellGetDocumentsPath(), nullptr);
    EXPECT_EQ(std::string(ShellGetDocumentsPath()), Container() + "/Documents");
    EXPECT_EQ(std::string(ShellGetLibraryPath()), Container() + "/Library");
    EXPECT_EQ(std::string(ShellGetCachesPath()), Container() + "/Library/Caches");
    EXPECT_EQ(std::string(ShellGetUserConfigPath()), m_Home + "/.config/quarn3d");
    // The ".local" folder was never asked for; it is in the list to show that parents made on the
    // way get the private mode as well.
    for (const std::string& folder : {Container() + "/Documents", Container() + "/Library", Container() + "/Library/Caches",
                                      m_Home + "/.config/quarn3d", m_Home + "/.local"})
        EXPECT_EQ(FolderMode(folder), 0700u) << folder;

    // Kept: a changed HOME is seen only after the answers are dropped.
    const char* documents = ShellGetDocumentsPath();
    shelltest::ScopedEnvironment data("XDG_DATA_HOME", (m_Root + "/data").c_str());
    // Compares pointers, not text: the cached answer itself must come back although XDG_DATA_HOME
    // has changed.
    EXPECT_EQ(ShellGetDocumentsPath(), documents);
    ShellForgetPaths();
    EXPECT_EQ(std::string(ShellGetDocumentsPath()), m_Root + "/data/quarn3d/Documents");
    EXPECT_EQ(std::string(documents), Container() + "/Documents") << "earlier texts stay valid";
}

TEST_F(Shell_Paths, RelativeDataHomeIsIgnoredAndNoHomeGivesNoFolders)
{
    {
        shelltest::ScopedEnvironment data("XDG_DATA_HOME", "relative/data");
        ShellForgetPaths();
        EXPECT_EQ(std::string(ShellGetLibraryPath()), Container() + "/Library");
    }
    // The user configuration folder depends on HOME alone, the other three on HOME or an absolute
    // XDG_DATA_HOME, so all four become null.
    shelltest::ScopedEnvironment home("HOME", nullptr);
    ShellForgetPaths();
    EXPECT_EQ(ShellGetDocumentsPath(), nullptr);
    EXPECT_EQ(ShellGetLibraryPath(), nullptr);
    EXPECT_EQ(ShellGetCachesPath(), nullptr);
    EXPECT_EQ(ShellGetUserConfigPath(), nullptr);
}

TEST_F(Shell_Paths, BundleIsTheApplicationFolder)
{
    shelltest::ScopedEnvironment bundle("QUARN_BUNDLE", m_Root.c_str());
    ShellForgetPaths();
    EXPECT_EQ(std::string(ShellGetBundlePath()), m_Root);
}

TEST_F(Shell_Paths, ExcludeFromBackupAttribute)
{
    const std::string file = m_Root + "/cached.bin";
    std::ofstream(file) << "data";
    // Probes with an attribute of another name, so the one under test is still unset afterwards.
    // Only "not supported" skips the test; with any other error it goes on and the checks below
    // report the trouble.
    if (setxattr(file.c_str(), "user.quarn.probe", "1", 1, 0) != 0 && (errno == ENOTSUP || errno == EOPNOTSUPP))
        GTEST_SKIP() << "the temporary folder's file system keeps no user attributes";

    EXPECT_FALSE(ShellIsExcludedFromBackup(file.c_str()));
    EXPECT_TRUE(ShellSetExcludeFromBackup(file.c_str(), true));
    EXPECT_TRUE(ShellIsExcludedFromBackup(file.c_str()));
    unsigned char value = 0;
    // Reads the attribute by its literal name, past the shell's own functions, so a changed name
    // or value in the implementation shows up here.
    EXPECT_EQ(getxattr(file.c_str(), "user.com.apple.MobileBackup", &value, 1), 1);
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(ShellSetExcludeFromBackup(file.c_str(), true)) << "setting twice succeeds";

    EXPECT_TRUE(ShellSetExcludeFromBackup(file.c_str(), false));
    EXPECT_FALSE(ShellIsExcludedFromBackup(file.c_str()));
    EXPECT_FALSE(ShellSetExcludeFromBackup(file.c_str(), false)) << "removing a missing attribute fails as the system says";
    EXPECT_FALSE(ShellSetExcludeFromBackup((m_Root + "/missing").c_str(), true));
    EXPECT_FALSE(ShellSetExcludeFromBackup(nullptr, true));
}
