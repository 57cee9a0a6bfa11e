#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Core/Process/FileOperations.h"

namespace
{
    enum Kind { kMissing, kFile, kDirectory, kLink };

    Kind KindOf(const std::string& path)
    {
        struct stat info;
        if (lstat(path.c_str(), &info) != 0)
            return kMissing;
        if (S_ISLNK(info.st_mode))
            return kLink;
        return S_ISDIR(info.st_mode) ? kDirectory : kFile;
    }

    void WriteFile(const std::string& path, const char* contents)
    {
        std::ofstream(path) << contents;
    }

    // A fresh scratch folder per test, removed afterwards.
    class Core_FileOperations : public testing::Test
    {
    protected:
        void SetUp() override
        {
            char pattern[] = "/tmp/QuarnFileOperationsXXXXXX";
            ASSERT_NE(mkdtemp(pattern), nullptr);
            root = pattern;
        }

        void TearDown() override
        {
            if (!root.empty())
                std::system(("rm -rf '" + root + "'").c_str());
        }

        std::string Path(const char* relative) const { return root + "/" + relative; }

        std::string root;
    };
}

TEST_F(Core_FileOperations, CreateDirectoryAt)
{
    WriteFile(Path("file"), "x");

    EXPECT_TRUE(CreateDirectoryAt(root, false));             // existing directory
    EXPECT_FALSE(CreateDirectoryAt(Path("file"), false));    // existing file
    EXPECT_FALSE(CreateDirectoryAt(Path("file"), true));
    EXPECT_TRUE(CreateDirectoryAt(Path("one"), false));
    EXPECT_EQ(KindOf(Path("one")), kDirectory);

    EXPECT_FALSE(CreateDirectoryAt(Path("a/b/c"), false));   // parents missing
    EXPECT_EQ(KindOf(Path("a")), kMissing);
    EXPECT_TRUE(CreateDirectoryAt(Path("a/b/c"), true));
    EXPECT_EQ(KindOf(Path("a/b/c")), kDirectory);

    EXPECT_FALSE(CreateDirectoryAt("", false));
}

TEST_F(Core_FileOperations, CreateDirectoryRecursive)
{
    WriteFile(Path("file"), "x");

    EXPECT_TRUE(CreateDirectoryRecursive(""));
    EXPECT_TRUE(CreateDirectoryRecursive(root));
    EXPECT_FALSE(CreateDirectoryRecursive(Path("file")));
    EXPECT_FALSE(CreateDirectoryRecursive(Path("file/below")));   // a parent is a file
    EXPECT_TRUE(CreateDirectoryRecursive(Path("x/y//z/")));
    EXPECT_EQ(KindOf(Path("x/y/z")), kDirectory);
}

TEST_F(Core_FileOperations, EnsureFile)
{
    EXPECT_TRUE(EnsureFile(Path("new")));
    struct stat info;
    ASSERT_EQ(stat(Path("new").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_size, 0);

    WriteFile(Path("full"), "contents");
    EXPECT_TRUE(EnsureFile(Path("full")));
    ASSERT_EQ(stat(Path("full").c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 8);   // left as it was

    EXPECT_FALSE(EnsureFile(root));                  // a directory
    EXPECT_FALSE(EnsureFile(Path("missing/file")));  // parent missing
}

TEST_F(Core_FileOperations, DeletePath)
{
    EXPECT_FALSE(DeletePath(Path("missing"), true));

    WriteFile(Path("file"), "x");
    EXPECT_TRUE(DeletePath(Path("file"), false));
    EXPECT_EQ(KindOf(Path("file")), kMissing);

    ASSERT_TRUE(CreateDirectoryRecursive(Path("tree/sub")));
    WriteFile(Path("tree/sub/leaf"), "x");
    WriteFile(Path("tree/top"), "x");
    EXPECT_FALSE(DeletePath(Path("tree"), false));   // not empty
    EXPECT_EQ(KindOf(Path("tree/sub/leaf")), kFile);
    EXPECT_TRUE(DeletePath(Path("tree"), true));
    EXPECT_EQ(KindOf(Path("tree")), kMissing);

    ASSERT_TRUE(CreateDirectoryAt(Path("empty"), false));
    EXPECT_TRUE(DeletePath(Path("empty"), false));
}

TEST_F(Core_FileOperations, RecursiveDeleteRemovesLinksWithoutFollowingThem)
{
    ASSERT_TRUE(CreateDirectoryRecursive(Path("kept")));
    WriteFile(Path("kept/precious"), "x");
    ASSERT_TRUE(CreateDirectoryRecursive(Path("doomed")));
    ASSERT_EQ(symlink(Path("kept").c_str(), Path("doomed/link").c_str()), 0);

    EXPECT_TRUE(DeletePath(Path("doomed"), true));
    EXPECT_EQ(KindOf(Path("doomed")), kMissing);
    EXPECT_EQ(KindOf(Path("kept/precious")), kFile);
}

TEST(Core_FileOperationsApplicationFolder, BundleVariableOrExecutableFolder)
{
    const char* previous = std::getenv("QUARN_BUNDLE");
    const std::string saved = previous != nullptr ? previous : "";

    setenv("QUARN_BUNDLE", "/opt/game/bundle", 1);
    EXPECT_EQ(GetApplicationFolder(), "/opt/game/bundle");

    unsetenv("QUARN_BUNDLE");
    char executable[4096];
    const ssize_t length = readlink("/proc/self/exe", executable, sizeof(executable) - 1);
    ASSERT_GT(length, 0);
    std::string expected(executable, size_t(length));
    expected.erase(expected.rfind('/'));
    EXPECT_EQ(GetApplicationFolder(), expected);

    if (previous != nullptr)
        setenv("QUARN_BUNDLE", saved.c_str(), 1);
}
