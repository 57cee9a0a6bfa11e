/*
 * Drives moves, copies, deletes and whole-file access between a real folder and a volume that
 * keeps its files in a table and can be told to fail. The volume has its own handler, so a move to
 * or from it cannot end as a rename: the data is copied, the source deleted, and a failed step
 * undone. Tests typically set a failure switch, run the move, then look at the return value, the
 * error on the source entry, the data on both sides and the log. Switches such as failDelete hold
 * until reset, so the order of steps within a test matters.
 */
#include "Runtime/Files/FileOperations.h"

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/LocalFileSystem.h"
#include "Runtime/Files/Testing/FilesTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace FilesTest;

namespace
{
    const char* const kCleanupMessage = "Unable to cleanup copied data after failed file move operation";
    // Only the start of the logged line. Tests that expect it append the source, the target and
    // the place of the surviving copy, so a change to the wording or to the order of the paths has
    // to be made here and there together.
    const char* const kRollbackMessage = "Error while rolling data back after failed file move operation";

    // A second volume: a TestFileHandler mounted under "vol:/".
    class Files_FileOperations : public FileSystemFixture
    {
    protected:
        void SetUp() override
        {
            FileSystemFixture::SetUp();
            ASSERT_TRUE(GetFileSystem().Mount(&m_Volume));
        }

        void TearDown() override
        {
            // Mount was given the address of a member, so the volume is taken out before the
            // fixture object is destroyed, and before the base class winds down, in the reverse
            // order of SetUp.
            GetFileSystem().Unmount(&m_Volume);
            FileSystemFixture::TearDown();
        }

        // The parent of root has to exist, as mkdir makes one level only. The tree holds a nested
        // file and an empty one, so a copy that stops at the first level or skips files without
        // data does not pass.
        void MakeTree(const std::string& root)
        {
            mkdir(root.c_str(), 0755);
            mkdir((root + "/sub").c_str(), 0755);
            WriteText(root + "/a.txt", "alpha");
            WriteText(root + "/sub/b.txt", "beta");
            WriteText(root + "/sub/empty", "");
        }

        // Looks only at the three files of MakeTree and does not notice additional ones. A test
        // that has to exclude leftovers checks for them separately.
        void ExpectTree(const std::string& root)
        {
            EXPECT_EQ(ReadText(root + "/a.txt"), "alpha");
            EXPECT_EQ(ReadText(root + "/sub/b.txt"), "beta");
            EXPECT_EQ(ReadText(root + "/sub/empty"), "");
        }

        // GoogleTest builds a new fixture object for each test, so files and failure switches
        // start afresh and cannot leak from one test into the next.
        TestFileHandler m_Volume{"vol:/", "Volume"};
    };

    // Within one file system a rename keeps the inode number while a copy gets a new one, which
    // lets a test tell the two apart. The result is 0 when the path cannot be examined.
    ino_t Inode(const std::string& path)
    {
        struct stat info;
        return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
    }

    // A writable folder on another device than the test folder, or "".
    std::string OtherDeviceFolder(const std::string& root)
    {
        struct stat rootInfo;
        struct stat otherInfo;
        if (stat(root.c_str(), &rootInfo) != 0)
            return "";
        for (const char* candidate : {"/dev/shm", "/run/shm", "/tmp"})
        {
            // A rename between different st_dev values is refused by the system, which is the case
            // the caller needs. A candidate on the same device as root is passed over, as happens
            // with /tmp when the test folder lies there too.
            if (stat(candidate, &otherInfo) == 0 && S_ISDIR(otherInfo.st_mode) && otherInfo.st_dev != rootInfo.st_dev && access(candidate, W_OK) == 0)
                return candidate;
        }
        return "";
    }
}

TEST_F(Files_FileOperations, MoveWithinOneFolderTreeIsASingleRename)
{
    MakeTree(Path("from"));
    mkdir(Path("into").c_str(), 0755);
    // Read before the move, because the path no longer exists afterwards.
    const ino_t inode = Inode(Path("from/a.txt"));

    FileEntry source(Path("from/a.txt").c_str());
    FileEntry target(Path("into/a.txt").c_str());
    ASSERT_TRUE(MoveFileOrDirectory(source, target, 0));
    EXPECT_EQ(Inode(Path("into/a.txt")), inode) << "renamed, not copied";
    EXPECT_FALSE(PathExists(Path("from/a.txt")));

    // By now "from" has lost a.txt to the first move, so the nested file is the one that shows the
    // folder arrived with its contents.
    FileEntry folder(Path("from").c_str());
    FileEntry folderTarget(Path("into/from").c_str());
    ASSERT_TRUE(MoveFileOrDirectory(folder, folderTarget, 0));
    EXPECT_EQ(ReadText(Path("into/from/sub/b.txt")), "beta");

    // A rename that fails for a reason other than the volume is final.
    FileEntry missing(Path("missing").c_str());
    FileEntry anywhere(Path("anywhere").c_str());
    EXPECT_FALSE(MoveFileOrDirectory(missing, anywhere, 0));
    EXPECT_EQ(missing.GetError(), kFileSystemErrorNotFound);
}

TEST_F(Files_FileOperations, MoveAcrossHandlersCopiesThenDeletes)
{
    m_Volume.AddFile("vol:/file.bin", std::string(150000, 'z'));
    FileEntry source("vol:/file.bin");
    FileEntry target(Path("file.bin").c_str());
    ASSERT_TRUE(MoveFileOrDirectory(source, target, 0));
    // The entry keeps the error of the refused rename even though the move succeeded. Callers
    // therefore have to go by the return value and read the error only after a false.
    EXPECT_EQ(source.GetError(), kFileSystemErrorDifferentVolume) << "the way went through a copy";
    EXPECT_EQ(ReadText(Path("file.bin")), std::string(150000, 'z'));
    EXPECT_EQ(m_Volume.files.count("vol:/file.bin"), 0u);

    // And back again, a whole folder.
    MakeTree(Path("tree"));
    FileEntry folder(Path("tree").c_str());
    FileEntry folderTarget("vol:/tree");
    ASSERT_TRUE(MoveFileOrDirectory(folder, folderTarget, 0));
    EXPECT_FALSE(PathExists(Path("tree")));
    EXPECT_FALSE(PathExists(Path("tree.tmp")));
    EXPECT_EQ(m_Volume.files["vol:/tree/a.txt"], "alpha");
    EXPECT_EQ(m_Volume.files["vol:/tree/sub/b.txt"], "beta");
    // The file has no content, so only the presence of its key proves that it was copied.
    EXPECT_EQ(m_Volume.files.count("vol:/tree/sub/empty"), 1u);
}

TEST_F(Files_FileOperations, FolderMoveAcrossDevicesGoesThroughATemporaryName)
{
    const std::string other = OtherDeviceFolder(m_Root);
    if (other.empty())
        GTEST_SKIP() << "no second file system to move to";

    MakeTree(Path("tree"));
    // The target lies outside the fixture's root, so this test deletes it itself: beforehand in
    // case an earlier process with the same id left one, and again after each half. The process id
    // keeps simultaneous runs apart.
    const std::string target = other + "/quarn-files-move-" + std::to_string(getpid());
    DeletePath(target, true);
    FileEntry source(Path("tree").c_str());
    FileEntry targetEntry(target.c_str());
    EXPECT_TRUE(MoveFileOrDirectory(source, targetEntry, 0));
    ExpectTree(target);
    EXPECT_FALSE(PathExists(Path("tree")));
    EXPECT_FALSE(PathExists(Path("tree.tmp")));
    DeletePath(target, true);

    // A single file across devices fails the rename with error 10 first.
    WriteText(Path("single"), "one");
    FileEntry file(Path("single").c_str());
    FileEntry fileTarget(target.c_str());
    // Asks the handler directly, without the copy that MoveFileOrDirectory falls back on. The
    // refused rename leaves the source in place, so the same two entries serve for the full move
    // below.
    EXPECT_FALSE(GetFileSystem().GetLocalHandler()->Move(file, fileTarget));
    EXPECT_EQ(file.GetError(), kFileSystemErrorDifferentVolume);
    EXPECT_TRUE(MoveFileOrDirectory(file, fileTarget, 0));
    EXPECT_EQ(ReadText(target), "one");
    DeletePath(target, true);
}

TEST_F(Files_FileOperations, FolderMoveWhoseSourceCannotBeDeletedCopiesTheDataBack)
{
    m_Volume.AddFile("vol:/tree/a.txt", "alpha");
    m_Volume.AddFile("vol:/tree/sub/b.txt", "beta");
    // The copy to disk succeeds and only the deletion of "vol:/tree" is refused. A folder deletion
    // may have removed part of the tree before failing, so the data is copied back to the source
    // before the copy on disk is dropped.
    m_Volume.failDelete = true;
    FileEntry source("vol:/tree");
    FileEntry target(Path("tree").c_str());
    {
        // The block ends this capture before the second move starts its own, so the two sets of
        // messages are counted apart.
        LogCapture log;
        EXPECT_FALSE(MoveFileOrDirectory(source, target, 0));
        EXPECT_EQ(log.Count(kRollbackMessage), 0) << "the copy back succeeded";
    }
    EXPECT_EQ(source.GetError(), kFileSystemErrorAccessDenied);
    EXPECT_EQ(m_Volume.files["vol:/tree/a.txt"], "alpha");
    EXPECT_EQ(m_Volume.files["vol:/tree/sub/b.txt"], "beta");
    EXPECT_FALSE(PathExists(Path("tree"))) << "with the data back at the source, the copy goes";

    // When the copy back fails too, the rollback message names the paths.
    m_Volume.failDelete = false;
    // Unlike failDelete, this refuses the writes of the copy back as well as the deletion, so the
    // rollback itself fails.
    m_Volume.readOnly = true;
    FileEntry source2("vol:/tree");
    FileEntry target2(Path("tree").c_str());
    LogCapture log;
    EXPECT_FALSE(MoveFileOrDirectory(source2, target2, 0));
    // Without the backup flag there is no ".bak", so the target path appears twice: as the
    // destination and as the place where the full copy was left. Deleting that copy here could
    // destroy the only complete set of data.
    const std::string expected = std::string(kRollbackMessage) + " from 'vol:/tree' to '" + Path("tree") + "'. Backup is located at '" + Path("tree") + "'";
    EXPECT_EQ(log.Count(expected), 1) << (log.Messages().empty() ? "" : log.Messages().front());
    EXPECT_EQ(m_Volume.files["vol:/tree/a.txt"], "alpha") << "nothing of the source was lost";
    EXPECT_EQ(ReadText(Path("tree/a.txt")), "alpha") << "the copy stays where the message says";
    EXPECT_EQ(ReadText(Path("tree/sub/b.txt")), "beta");
}

TEST_F(Files_FileOperations, FileMoveWhoseSourceCannotBeDeletedRemovesTheCopy)
{
    m_Volume.AddFile("vol:/f.txt", "source");
    // A single file needs no copy back, unlike a folder: a refused deletion leaves it whole, so
    // removing the copy at the target is enough.
    m_Volume.failDelete = true;
    FileEntry source("vol:/f.txt");
    FileEntry target(Path("f.txt").c_str());
    LogCapture log;
    EXPECT_FALSE(MoveFileOrDirectory(source, target, 0));
    EXPECT_EQ(source.GetError(), kFileSystemErrorAccessDenied);
    EXPECT_FALSE(PathExists(Path("f.txt"))) << "no half-moved copy stays behind";
    EXPECT_EQ(m_Volume.files["vol:/f.txt"], "source");
    EXPECT_EQ(log.Size(), 0u) << "a clean failure is quiet";
}

TEST_F(Files_FileOperations, FailedCopyIsCleanedUpAndKeepsTheSource)
{
    m_Volume.AddFile("vol:/f.txt", "source");
    // Refuses one open only. It is used up by the first move, so the second move gets past the
    // source and fails at its target instead.
    m_Volume.failOpens = 1;
    FileEntry source("vol:/f.txt");
    FileEntry target(Path("f.txt").c_str());
    LogCapture log;
    EXPECT_FALSE(MoveFileOrDirectory(source, target, 0));
    EXPECT_EQ(source.GetError(), kFileSystemErrorNotFound);
    EXPECT_FALSE(PathExists(Path("f.txt")));
    EXPECT_EQ(m_Volume.files["vol:/f.txt"], "source");
    EXPECT_EQ(log.Count(kCleanupMessage), 0) << "a target that was never made needs no clean-up";

    // A target in a missing folder: the open fails with "not found".
    FileEntry orphanTarget(Path("no/such/f.txt").c_str());
    EXPECT_FALSE(MoveFileOrDirectory(source, orphanTarget, 0));
    // The open that failed was the target's, yet the error is found on the source entry, the one
    // place a caller has to look.
    EXPECT_EQ(source.GetError(), kFileSystemErrorNotFound);
    EXPECT_EQ(m_Volume.files["vol:/f.txt"], "source");
}

TEST_F(Files_FileOperations, BackupKeepsTheOldTargetUntilTheMoveSucceeds)
{
    // Success: the new data replaces the target and the backup is gone.
    WriteText(Path("target.txt"), "old");
    m_Volume.AddFile("vol:/new.txt", "new");
    FileEntry source("vol:/new.txt");
    FileEntry target(Path("target.txt").c_str());
    // The old file is renamed to "target.txt.bak", "new" is copied in, "vol:/new.txt" is deleted,
    // and the backup goes last. Until that point the old content can still be brought back.
    ASSERT_TRUE(MoveFileOrDirectory(source, target, kMoveKeepBackup));
    EXPECT_EQ(ReadText(Path("target.txt")), "new");
    EXPECT_FALSE(PathExists(Path("target.txt.bak")));

    // Failure: the old target comes back from its ".bak".
    m_Volume.AddFile("vol:/broken.txt", "broken");
    m_Volume.failOpens = 1;
    FileEntry broken("vol:/broken.txt");
    FileEntry target2(Path("target.txt").c_str());
    LogCapture log;
    EXPECT_FALSE(MoveFileOrDirectory(broken, target2, kMoveKeepBackup));
    // "new" is the old content in this half, left by the successful move above; "broken" here
    // would mean the failed move had won.
    EXPECT_EQ(ReadText(Path("target.txt")), "new");
    EXPECT_FALSE(PathExists(Path("target.txt.bak")));
    EXPECT_EQ(m_Volume.files["vol:/broken.txt"], "broken");
    EXPECT_EQ(log.Size(), 0u);

    // The same for a folder target.
    MakeTree(Path("folder"));
    m_Volume.AddFile("vol:/incoming/x", "x");
    m_Volume.failDelete = true;  // the source cannot go: the move fails late
    FileEntry incoming("vol:/incoming");
    FileEntry folder(Path("folder").c_str());
    EXPECT_FALSE(MoveFileOrDirectory(incoming, folder, kMoveKeepBackup));
    ExpectTree(Path("folder"));
    // ExpectTree would not notice a file left over from the incoming folder, so x is checked by
    // name.
    EXPECT_FALSE(PathExists(Path("folder/x")));
    EXPECT_FALSE(PathExists(Path("folder.bak")));
}

TEST_F(Files_FileOperations, BackupThatCannotBeRestoredIsLoggedWithItsPath)
{
    // The target's volume renames the target aside but refuses to rename
    // it back; the source's open fails, so the move fails after the backup
    // was taken.
    m_Volume.AddFile("vol:/target", "old");
    m_Volume.movesAllowed = 1;
    // Source and target each need a handler with its own failure: this one refuses the open, while
    // m_Volume refuses the second rename.
    TestFileHandler other("other:/", "Other");
    other.AddFile("other:/source", "new");
    other.failOpens = 1;
    GetFileSystem().Mount(&other);

    FileEntry source("other:/source");
    FileEntry target("vol:/target");
    LogCapture log;
    EXPECT_FALSE(MoveFileOrDirectory(source, target, kMoveKeepBackup));
    // Here the surviving copy is the ".bak" and not the target, since the old content never got
    // its name back.
    const std::string expected = std::string(kRollbackMessage) + " from 'other:/source' to 'vol:/target'. Backup is located at 'vol:/target.bak'";
    EXPECT_EQ(log.Count(expected), 1) << (log.Messages().empty() ? "nothing logged" : log.Messages().front());
    ASSERT_FALSE(log.Types().empty());
    EXPECT_EQ(log.Types().back(), LogType_Error);
    EXPECT_EQ(m_Volume.files["vol:/target.bak"], "old") << "the backup is where the message says";
    EXPECT_EQ(other.files["other:/source"], "new");
    GetFileSystem().Unmount(&other);
}

TEST_F(Files_FileOperations, FailedFolderMoveLeavesOneCopyAndRestoresTheBackup)
{
    // A folder moved onto a file: the file goes to ".bak", the folder is
    // copied, the source cannot be deleted; the copy is removed again and
    // the file returns.
    WriteText(Path("target"), "old");
    m_Volume.AddFile("vol:/dir/x", "x");
    m_Volume.failDelete = true;
    FileEntry source("vol:/dir");
    FileEntry target(Path("target").c_str());
    LogCapture log;
    EXPECT_FALSE(MoveFileOrDirectory(source, target, kMoveKeepBackup));
    EXPECT_EQ(source.GetError(), kFileSystemErrorAccessDenied);
    // Deleting the copy and restoring the backup both worked, so nothing is logged; the caller
    // learns of the failure from the return value and the source's error.
    EXPECT_EQ(log.Size(), 0u) << (log.Messages().empty() ? "" : log.Messages().front());
    EXPECT_EQ(ReadText(Path("target")), "old");
    EXPECT_FALSE(PathExists(Path("target.bak")));
    EXPECT_EQ(m_Volume.files["vol:/dir/x"], "x");
}

TEST_F(Files_FileOperations, CopyingAnEmptyFileCreatesAnEmptyTarget)
{
    m_Volume.AddFile("vol:/empty", "");
    FileEntry source("vol:/empty");
    FileEntry target(Path("empty").c_str());
    ASSERT_TRUE(CopyFileOrDirectory(source, target, 0));
    // With no bytes to write, the target comes into being only through being opened, so its
    // existence is checked apart from its content.
    EXPECT_TRUE(PathExists(Path("empty")));
    EXPECT_EQ(ReadText(Path("empty")), "");

    FileEntry localSource(Path("empty").c_str());
    FileEntry localTarget(Path("empty2").c_str());
    ASSERT_TRUE(CopyFileOrDirectory(localSource, localTarget, 0));
    EXPECT_EQ(ReadText(Path("empty2")), "");

    // An entry without a path makes the copy return false, even with a usable target.
    FileEntry unbound;
    EXPECT_FALSE(CopyFileOrDirectory(unbound, target, 0));
}

TEST_F(Files_FileOperations, ReadAndWriteWholeFiles)
{
    // Starting with text shows that a failed read clears the string and does not leave the old
    // value for a caller who ignores the result.
    std::string text = "stale";
    EXPECT_FALSE(ReadStringFromFile(text, Path("missing").c_str()));
    EXPECT_EQ(text, "");

    ASSERT_TRUE(WriteBytesToFile("contents", 8, Path("f").c_str()));
    ASSERT_TRUE(ReadStringFromFile(text, Path("f").c_str()));
    EXPECT_EQ(text, "contents");

    ASSERT_TRUE(WriteBytesToFile("", 0, Path("empty").c_str()));
    text = "x";
    ASSERT_TRUE(ReadStringFromFile(text, Path("empty").c_str()));
    EXPECT_EQ(text, "");

    // One byte more than is read, so the zero at the end stays and the array can be compared as a
    // string. Offset 3 of "contents" skips "con", and three bytes from there give "ten".
    char part[4] = {};
    ASSERT_TRUE(ReadFromFile(Path("f").c_str(), part, 3, 3));
    EXPECT_STREQ(part, "ten");
    EXPECT_FALSE(ReadFromFile(Path("missing").c_str(), part, 0, 1));

    EXPECT_FALSE(WriteBytesToFile("x", 1, Path("no/parent/f").c_str()));
    EXPECT_FALSE(ReadStringFromFile(text, Path("").c_str())) << "a folder is no text file";
}

TEST_F(Files_FileOperations, WriteBytesToFileCountsAFailedFlush)
{
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    // The bytes fit the stream's buffer, so the write itself succeeds; only
    // the flush at close finds the device full.
    EXPECT_FALSE(WriteBytesToFile("data", 4, "/dev/full"));
}

TEST_F(Files_FileOperations, CreateDirectoryAtPathCases)
{
    WriteText(Path("file"), "");
    mkdir(Path("folder").c_str(), 0755);
    ConsoleCapture console;
    EXPECT_FALSE(CreateDirectoryAtPath(Path("file").c_str()));
    EXPECT_TRUE(CreateDirectoryAtPath(Path("folder").c_str()));
    EXPECT_TRUE(CreateDirectoryAtPath(Path("new").c_str()));
    EXPECT_TRUE(IsFolder(Path("new")));
    // The refusal for an existing file prints nothing either; only an attempt to create a folder
    // that fails does, as the next case shows.
    EXPECT_EQ(console.Get(), "");

    EXPECT_FALSE(CreateDirectoryAtPath(Path("missing/child").c_str()));
    // The reason after the colon is empty here, so the line ends in a space and a newline. The
    // comparison covers the whole output, which also proves the message is printed once.
    EXPECT_EQ(console.Get(), "CreateDirectory '" + Path("missing/child") + "' failed: \n");
    EXPECT_FALSE(PathExists(Path("missing")));

    // Relative paths are made absolute against the current directory.
    FileSystem::SetCurrentDirectory(m_Root.c_str());
    EXPECT_TRUE(CreateDirectoryAtPath("relative"));
    EXPECT_TRUE(IsFolder(Path("relative")));
}

TEST_F(Files_FileOperations, PathQueries)
{
    WriteText(Path("file"), "12345");
    mkdir(Path("folder").c_str(), 0755);
    WriteText(Path("folder/.hidden"), "");
    WriteText(Path("folder/shown"), "");

    EXPECT_TRUE(IsExistingFile(Path("file").c_str()));
    EXPECT_FALSE(IsExistingFile(Path("folder").c_str()));
    EXPECT_FALSE(IsExistingFile(Path("missing").c_str()));
    EXPECT_TRUE(IsDirectoryCreated(Path("folder").c_str()));
    EXPECT_FALSE(IsDirectoryCreated(Path("file").c_str()));
    EXPECT_TRUE(ExistsAtPath(Path("folder").c_str()));
    EXPECT_EQ(GetFileLength(Path("file").c_str()), 5u);
    EXPECT_TRUE(IsAbsolutePath("/x"));
    // A path with a volume prefix counts as absolute without a leading slash, and ToAbsolutePath
    // returns it unchanged instead of putting the current directory in front.
    EXPECT_TRUE(IsAbsolutePath("vol:/x"));
    EXPECT_FALSE(IsAbsolutePath("x"));
    EXPECT_EQ(ToAbsolutePath("vol:/x"), "vol:/x");
    EXPECT_TRUE(SetFileFlags(Path("file").c_str(), 1, 0));

    std::set<std::string> contents;
    EXPECT_TRUE(GetFolderContentsAtPath(Path("folder").c_str(), kSkipHiddenFiles, contents));
    // Comparing the whole set shows both that the hidden file was left out and that entries carry
    // the full path, not just the name.
    EXPECT_EQ(contents, (std::set<std::string>{Path("folder/shown")}));
    // A missing folder gives true as well, so the result cannot be used to find out whether the
    // folder exists.
    EXPECT_TRUE(GetFolderContentsAtPath(Path("missing").c_str(), 0, contents)) << "always true";

    SetCurrentDirectoryPath("/data");
    EXPECT_EQ(FileSystem::GetCurrentDirectory(), "/data");
    ResetCurrentDirectory();
    EXPECT_EQ(FileSystem::GetCurrentDirectory(), "");

    EXPECT_TRUE(DeleteFileOrDirectory(Path("folder/shown").c_str(), false));
    // The hidden file is still inside after "shown" was deleted, so the call without recursion is
    // refused. DeleteFileOrDirectoryAtPath then removes the folder together with that file.
    EXPECT_FALSE(DeleteFileOrDirectory(Path("folder").c_str(), false));
    EXPECT_TRUE(DeleteFileOrDirectoryAtPath(Path("folder").c_str()));
    EXPECT_FALSE(PathExists(Path("folder")));
}
