/*
 * Exercises the folder query and the quiet folder creation with absolute, relative and memory
 * paths. The first two tests prepare files and folders below the fixture's root, then move the
 * current directory there to repeat the question with a relative name. The creation test also
 * looks at the disk and the console afterwards, since a refusal has to leave both untouched.
 */
#include "Runtime/Files/FileOperations.h"

#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/Testing/FilesTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace FilesTest;

namespace
{
    class Files_FolderQueries : public FileSystemFixture
    {
    };
}

TEST_F(Files_FolderQueries, IsDirectoryAnswersOnlyForExistingFolders)
{
    WriteText(Path("file"), "x");
    mkdir(Path("folder").c_str(), 0755);

    EXPECT_TRUE(IsDirectory(Path("folder").c_str()));
    EXPECT_FALSE(IsDirectory(Path("file").c_str()));
    EXPECT_FALSE(IsDirectory(Path("missing").c_str()));

    // Relative paths are made absolute against the current directory first.
    FileSystem::SetCurrentDirectory(m_Root.c_str());
    EXPECT_TRUE(IsDirectory("folder"));
    EXPECT_FALSE(IsDirectory("file"));
}

TEST_F(Files_FolderQueries, CreateDirectoryIfMissingCases)
{
    WriteText(Path("file"), "x");
    mkdir(Path("folder").c_str(), 0755);
    ConsoleCapture console;

    struct Case
    {
        std::string path;
        bool result;
        bool folderAfterwards;
    };
    const Case cases[] = {
        {Path("folder"), true, true},           // already there
        {Path("new"), true, true},              // created
        {Path("new"), true, true},              // a second call finds it
        {Path("file"), false, false},           // a file stays a file
        {Path("missing/child"), false, false},  // parents are not made
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CreateDirectoryIfMissing(c.path.c_str()), c.result) << c.path;
        EXPECT_EQ(IsFolder(c.path), c.folderAfterwards) << c.path;
    }
    // The refused rows leave no trace: the file keeps its content, and asking for "missing/child"
    // does not create "missing" on the way.
    EXPECT_EQ(ReadText(Path("file")), "x");
    EXPECT_FALSE(PathExists(Path("missing")));
    EXPECT_EQ(console.Get(), "");

    FileSystem::SetCurrentDirectory(m_Root.c_str());
    EXPECT_TRUE(CreateDirectoryIfMissing("relative"));
    EXPECT_TRUE(IsFolder(Path("relative")));
}

TEST_F(Files_FolderQueries, MemoryFoldersAreServedByTheMemoryFileSystem)
{
    // The result is dropped; the call is made for its effect, before the first "mem:/" path is
    // used.
    GetFileSystem().GetMemoryFileSystem();
    EXPECT_FALSE(IsDirectory("mem:/cache"));
    EXPECT_TRUE(CreateDirectoryIfMissing("mem:/cache"));
    EXPECT_TRUE(IsDirectory("mem:/cache"));
    EXPECT_TRUE(CreateDirectoryIfMissing("mem:/cache"));
    EXPECT_TRUE(DeleteFileOrDirectoryAtPath("mem:/cache"));
}
