/*
 * Runs the local file handler against real files, folders, links and locks, and compares what it
 * returns with what is then found on disk. Some tests go through FileAccessor, FileEntry or the
 * file system, while others call the handler directly, mostly to look at its own return value or
 * at the error it leaves on an entry. Failed calls are checked twice: by their result and by the
 * error code kept in the entry. Accessors often sit in their own block, because leaving it closes
 * the file before its bytes are read back by path. Steps inside a test usually build on the files
 * left by the steps before them, so their order matters.
 */
#include "Runtime/Files/LocalFileSystem.h"

#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileOperations.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/LocalFileSystemiPhone.h"
#include "Runtime/Files/Testing/FilesTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <string>
#include <vector>

using namespace FilesTest;

namespace
{
    class Files_LocalFileSystem : public FileSystemFixture
    {
    protected:
        LocalFileSystemHandler& Local() { return *GetFileSystem().GetLocalHandler(); }

        // Gives the listed paths relative to the folder by cutting its length plus one separator:
        // for "/r/filters" the first 11 characters go and "/r/filters/keep.txt" becomes
        // "keep.txt". The folder must therefore be passed without a trailing "/", or each name
        // loses its first letter. The order is the one Enumerate gave, so callers sort before
        // comparing.
        std::vector<std::string> List(const std::string& folder, bool recursive, uint32_t flags)
        {
            dynamic_array<FileEntryInfo> list;
            EXPECT_TRUE(GetFileSystem().Enumerate(folder.c_str(), list, recursive, flags));
            std::vector<std::string> names;
            for (const FileEntryInfo& info : list)
                names.push_back(std::string(info.path).substr(folder.size() + 1));
            return names;
        }

        std::string ReadAll(const std::string& path)
        {
            FileAccessor reader;
            if (!reader.Open(path.c_str(), kReadPermission))
                return "<unopened>";
            std::string text(reader.Size(), '\0');
            uint64_t got = 0;
            if (!text.empty())
                reader.Read(text.size(), &text[0], &got);
            return text.substr(0, got);
        }
    };
}

// Zero has to stay "no error", and the last three rows stand for all values without a mapping of
// their own. ENOTDIR is among them: a path that runs through a plain file reads as failed, not as
// not found.
TEST_F(Files_LocalFileSystem, ErrnoMapsToFileSystemErrors)
{
    struct Case
    {
        int error;
        uint32_t code;
    };
    const Case cases[] = {
        {0, kFileSystemErrorNone},
        {ENOENT, kFileSystemErrorNotFound},
        {EPERM, kFileSystemErrorAccessDenied},
        {EACCES, kFileSystemErrorAccessDenied},
        {EXDEV, kFileSystemErrorDifferentVolume},
        {ENOTDIR, kFileSystemErrorFailed},
        {ENOSPC, kFileSystemErrorFailed},
        {ENAMETOOLONG, kFileSystemErrorFailed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileSystemErrorFromErrno(c.error), c.code) << "errno " << c.error;
}

// One file is carried through all the modes, so each expected text is the previous one changed by
// a single open and write: "hello", "hEllo", "hEllo!!!", "ok".
TEST_F(Files_LocalFileSystem, OpenModesCreateTruncateAndAppend)
{
    const std::string path = Path("modes.bin");
    uint64_t count = 0;

    // Read of a missing file: not found.
    FileAccessor reader;
    EXPECT_FALSE(reader.Open(path.c_str(), kReadPermission));
    EXPECT_EQ(reader.GetEntry().GetError(), kFileSystemErrorNotFound);

    // Read-write on a missing file creates it.
    {
        FileAccessor readWrite;
        ASSERT_TRUE(readWrite.Open(path.c_str(), kReadWritePermission));
        ASSERT_TRUE(readWrite.Write(5, "hello", &count));
        EXPECT_EQ(count, 5u);
    }
    EXPECT_EQ(ReadText(path), "hello");

    // Read-write on an existing file keeps its bytes.
    {
        FileAccessor readWrite;
        ASSERT_TRUE(readWrite.Open(path.c_str(), kReadWritePermission));
        // Offset 1 and size 1 replace just the "e". Had the open truncated the file, the other
        // four letters would be gone.
        ASSERT_TRUE(readWrite.WriteAt(1, 1, "E", &count));
    }
    EXPECT_EQ(ReadText(path), "hEllo");

    // Append writes after the existing bytes.
    {
        FileAccessor append;
        ASSERT_TRUE(append.Open(path.c_str(), kAppendPermission));
        ASSERT_TRUE(append.Write(3, "!!!", &count));
    }
    EXPECT_EQ(ReadText(path), "hEllo!!!");

    // Write truncates.
    {
        FileAccessor write;
        ASSERT_TRUE(write.Open(path.c_str(), kWritePermission));
        ASSERT_TRUE(write.Write(2, "ok", &count));
    }
    EXPECT_EQ(ReadText(path), "ok");

    // Any other mode fails with error 14.
    FileAccessor bad;
    EXPECT_FALSE(bad.Open(path.c_str(), static_cast<FilePermission>(7)));
    EXPECT_EQ(bad.GetEntry().GetError(), kFileSystemErrorFailed);
    // The text from the truncating open above must still be there, which shows that an unknown
    // mode is refused without harming the file.
    EXPECT_EQ(ReadText(path), "ok");

    // A missing parent folder: not found, nothing created.
    FileAccessor orphan;
    // Write mode creates a file but not the folders above it, so a caller has to create those
    // first.
    EXPECT_FALSE(orphan.Open(Path("no/such/folder.bin").c_str(), kWritePermission));
    EXPECT_EQ(orphan.GetEntry().GetError(), kFileSystemErrorNotFound);
}

// The two reads differ on purpose at the end of a file: ReadAt answers true with a count of 0,
// Read answers false. A loop over Read can stop on false, but has to look at the entry's error to
// tell the end from a failure.
TEST_F(Files_LocalFileSystem, ReadAtTheEndIsTrueForReadAtAndFalseForRead)
{
    WriteText(Path("f"), "abc");
    FileAccessor reader;
    ASSERT_TRUE(reader.Open(Path("f").c_str(), kReadPermission));
    char buffer[8];
    uint64_t got = 99;

    // Asks for 8 bytes from offset 1 of a 3-byte file: 2 bytes arrive, the call still succeeds,
    // and the position becomes 1 + 2 = 3.
    ASSERT_TRUE(reader.ReadAt(1, 8, buffer, &got));
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(reader.Position(), 3u);

    EXPECT_TRUE(reader.ReadAt(3, 4, buffer, &got));
    EXPECT_EQ(got, 0u);

    // The empty read before this left the position at 3, so this one starts at the end.
    EXPECT_FALSE(reader.Read(4, buffer, &got));
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(reader.GetEntry().GetError(), kFileSystemErrorNone) << "the end of a file is no error";
}

TEST_F(Files_LocalFileSystem, ReadAtLeavesThePositionAfterTheBytesReadForTheCallsAfterIt)
{
    // A positioned read passes the stream by: whatever uses the stream next
    // must find it where the read ended, and see bytes written before it.
    struct Case
    {
        const char* what;
        // A plain function pointer is enough because none of the lambdas captures anything. Each
        // gets the file right after the positioned read and returns what it saw as text, to be
        // compared with the result field.
        std::string (*after)(FileAccessor& file);
        const char* result;
        // The file's text once the accessor is closed, which shows whether a write landed at the
        // right offset.
        const char* fileAfter;
    };
    // Each case starts at position 5, since ReadAt(2, 3) took bytes 2 to 4. Read then gives "567",
    // a seek by 2 ends at 7, and a write of "ab" replaces bytes 5 and 6 and also ends at 7. The
    // second ReadAt asks for 4 bytes at 8, gets the last 2 and ends at 10.
    const Case cases[] = {
        {"read",
         [](FileAccessor& file) {
             char text[3] = {};
             uint64_t got = 0;
             EXPECT_TRUE(file.Read(3, text, &got));
             return std::string(text, got);
         },
         "567", "0123456789"},
        {"position", [](FileAccessor& file) { return std::to_string(file.Position()); }, "5", "0123456789"},
        {"seek from the current position",
         [](FileAccessor& file) {
             EXPECT_TRUE(file.Seek(2, kCurrent));
             return std::to_string(file.Position());
         },
         "7", "0123456789"},
        {"write",
         [](FileAccessor& file) {
             uint64_t count = 0;
             EXPECT_TRUE(file.Write(2, "ab", &count));
             return std::to_string(file.Position());
         },
         "7", "01234ab789"},
        {"a second positioned read",
         [](FileAccessor& file) {
             char text[4] = {};
             uint64_t got = 0;
             EXPECT_TRUE(file.ReadAt(8, 4, text, &got));
             return std::string(text, got) + "@" + std::to_string(file.Position());
         },
         "89@10", "0123456789"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Written anew for each case, because the write case changes the file.
        WriteText(Path("f"), "0123456789");
        {
            FileAccessor file;
            ASSERT_TRUE(file.Open(Path("f").c_str(), kReadWritePermission));
            char text[3] = {};
            uint64_t got = 0;
            ASSERT_TRUE(file.ReadAt(2, 3, text, &got));
            // The buffer has no room for a terminating zero, so the string is built from the
            // count. This is an assertion because the case below means nothing unless the first
            // read moved the expected 3 bytes.
            ASSERT_EQ(std::string(text, got), "234");
            EXPECT_EQ(c.after(file), c.result);
        }
        EXPECT_EQ(ReadText(Path("f")), c.fileAfter);
    }

    // Bytes still in the stream's buffer are read back by a positioned read.
    WriteText(Path("f"), "0123456789");
    FileAccessor file;
    ASSERT_TRUE(file.Open(Path("f").c_str(), kReadWritePermission));
    uint64_t count = 0;
    // Turns the text into "012xy56789" without closing or flushing here. The 6 bytes from offset 2
    // must then be "2xy567", and the position 2 + 6 = 8.
    ASSERT_TRUE(file.WriteAt(3, 2, "xy", &count));
    char text[6] = {};
    ASSERT_TRUE(file.ReadAt(2, 6, text, &count));
    EXPECT_EQ(std::string(text, count), "2xy567");
    EXPECT_EQ(file.Position(), 8u);

    // A read-only handle reads the same way; a write-only one reports the
    // failure.
    FileAccessor writeOnly;
    ASSERT_TRUE(writeOnly.Open(Path("g").c_str(), kWritePermission));
    // The count still holds 6 from the read above, so the 0 expected next shows that a failed read
    // resets it.
    EXPECT_FALSE(writeOnly.ReadAt(0, 2, text, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(writeOnly.GetEntry().GetError(), kFileSystemErrorFailed);
}

// Follows one handle through seeks, a write and a change of length, with each position worked out
// from the one before it.
TEST_F(Files_LocalFileSystem, SeekOriginsPositionAndLength)
{
    WriteText(Path("f"), "0123456789");
    FileAccessor file;
    ASSERT_TRUE(file.Open(Path("f").c_str(), kReadWritePermission));
    EXPECT_TRUE(file.Seek(4, kBeginning));
    EXPECT_EQ(file.Position(), 4u);
    EXPECT_TRUE(file.Seek(2, kCurrent));
    EXPECT_EQ(file.Position(), 6u);
    EXPECT_TRUE(file.Seek(0, kEnd));
    EXPECT_EQ(file.Position(), 10u);
    EXPECT_TRUE(file.Seek(-3, kEnd)) << "local files follow the platform: end plus offset";
    EXPECT_EQ(file.Position(), 7u);
    EXPECT_TRUE(file.Seek(2, static_cast<FileOrigin>(0))) << "an unknown origin counts from the beginning";
    EXPECT_EQ(file.Position(), 2u);

    uint64_t count = 0;
    // The last seek left the position at 2, so the write gives "01xy456789". It overwrites and
    // does not insert, hence the size stays 10 until SetLength cuts the text to "01xy".
    ASSERT_TRUE(file.Write(2, "xy", &count));
    EXPECT_EQ(file.Size(), 10u);
    ASSERT_TRUE(file.SetLength(4));
    EXPECT_EQ(file.Size(), 4u);
    // Closed before the file is looked at by path, so that nothing is left in the stream's buffer.
    file.Close();
    EXPECT_EQ(ReadText(Path("f")), "01xy");
    EXPECT_EQ(GetFileLength(Path("f").c_str()), 4u);
    // A missing file has length 0, the same as an empty one, so the length alone cannot show that
    // a file exists.
    EXPECT_EQ(GetFileLength(Path("missing").c_str()), 0u);
}

TEST_F(Files_LocalFileSystem, ToAbsoluteExpandsHomeAndJoinsTheCurrentDirectory)
{
    LocalFileSystemHandler& local = Local();
    EXPECT_EQ(local.ToAbsolute("~/name"), m_Home + "/name");
    EXPECT_EQ(local.ToAbsolute("/abs/path"), "/abs/path");
    // The current directory is looked up when ToAbsolute runs, so setting it after the handler was
    // fetched still counts.
    FileSystem::SetCurrentDirectory("/base");
    EXPECT_EQ(local.ToAbsolute("rel/file"), "/base/rel/file");
    EXPECT_TRUE(local.IsAbsolute("/x"));
    EXPECT_FALSE(local.IsAbsolute("x"));
    // IsAbsolute only looks for a leading "/". A "~" path is therefore not absolute, although
    // ToAbsolute resolves it to the home folder and not to the current directory.
    EXPECT_FALSE(local.IsAbsolute("~/x"));
}

TEST_F(Files_LocalFileSystem, ParentPathAndFileName)
{
    LocalFileSystemHandler& local = Local();
    std::string parent = "untouched";
    // Without a separator there is no parent: the call answers false and leaves the output string
    // alone, so callers must not take its content as a result.
    EXPECT_FALSE(local.GetParentPath("name", parent));
    EXPECT_EQ(parent, "untouched");
    // The trailing "/" does not count as an empty last name; otherwise the parent would be
    // "/a/b/c".
    EXPECT_TRUE(local.GetParentPath("/a/b/c/", parent));
    EXPECT_EQ(parent, "/a/b");
    // Backslashes are taken as separators too, and the parent comes back with forward slashes.
    EXPECT_TRUE(local.GetParentPath("a\\b\\c", parent));
    EXPECT_EQ(parent, "a/b");
    // For a name directly under the root the call succeeds with an empty string, not "/". True
    // does not promise a parent path that can be used as it is.
    EXPECT_TRUE(local.GetParentPath("/a", parent));
    EXPECT_EQ(parent, "");

    EXPECT_STREQ(local.GetFileName("/a/b.txt"), "b.txt");
    EXPECT_STREQ(local.GetFileName("a\\b.txt"), "b.txt");
    EXPECT_STREQ(local.GetFileName("plain"), "plain");
}

TEST_F(Files_LocalFileSystem, UserConfigFolderIsCreatedOnceWithMode0700)
{
    const std::string expected = m_Home + "/.config/quarn3d";
    {
        // The capture has its own block so that the message about creating the folder is kept
        // apart from the later calls, which must print nothing.
        ConsoleCapture console;
        EXPECT_EQ(Local().GetUserConfigPath(), expected);
        EXPECT_EQ(console.Get(), "Creating user config folder: " + expected + "\n");
    }
    struct stat info;
    ASSERT_EQ(stat(expected.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The mask drops the file type bits and leaves the permissions, which give access to the owner
    // alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    {
        ConsoleCapture console;
        EXPECT_EQ(Local().GetUserDataPath(), expected);
        // "Caches" is created by this call, yet without a message: only the config folder
        // announces itself.
        EXPECT_EQ(Local().GetCachesPath(), expected + "/Caches");
        EXPECT_EQ(console.Get(), "") << "nothing is created twice";
    }
    EXPECT_TRUE(IsFolder(expected + "/Caches"));

    // The variable is read on each call, so the folder found earlier is not reused, and an empty
    // value gives an empty path instead of one starting at the root.
    setenv("HOME", "", 1);
    EXPECT_EQ(Local().GetUserConfigPath(), "");
}

TEST_F(Files_LocalFileSystem, PosixFolderQueriesWithoutAnApplicationPath)
{
    // Built directly, because the handler behind Local() does answer with an application folder.
    // With none, the data paths come out relative ("Data"), not as "/Data".
    LocalFileSystemPosix posix;
    EXPECT_EQ(posix.GetApplicationPath(), "");
    EXPECT_EQ(posix.GetApplicationContentsPath(), "");
    EXPECT_EQ(posix.GetDataPath(), "Data");
    EXPECT_EQ(posix.GetManagedPath(), "Data/Managed");
    EXPECT_EQ(posix.GetLastErrorText(), "");
}

namespace
{
    // The shell services are plain function pointers and cannot carry state, so the callback
    // records its calls here. Whoever checks the calls has to clear the list first.
    std::vector<std::pair<std::string, bool>> g_BackupCalls;
    const char* TestBundlePath() { return "/bundle/Game.app"; }
    const char* TestCachesPath() { return "/caches"; }
    bool TestSetExcludeFromBackup(const char* path, bool exclude)
    {
        g_BackupCalls.emplace_back(path, exclude);
        return true;
    }
}

TEST_F(Files_LocalFileSystem, PlayerHandlerTakesFoldersAndBackupFlagsFromTheShell)
{
    // Installed before the first query. The same handler reference is used after the services are
    // cleared below, so it has to ask for them on each call.
    SetLocalFileSystemShellServices(LocalFileSystemShellServices{&TestBundlePath, &TestCachesPath, &TestSetExcludeFromBackup});
    LocalFileSystemHandler& local = Local();
    EXPECT_EQ(local.GetApplicationPath(), "/bundle/Game.app");
    EXPECT_EQ(local.GetApplicationContentsPath(), "/bundle/Game.app");
    EXPECT_EQ(local.GetDataPath(), "/bundle/Game.app/Data");
    EXPECT_EQ(local.GetCachesPath(), "/caches");
    EXPECT_EQ(GetFileSystem().GetApplicationContentsPath(), "/bundle/Game.app");

    struct Case
    {
        // The mask says which bits the call is about, the values what they become. A bit outside
        // the mask is left out of the decision.
        uint32_t mask;
        uint32_t values;
        // Whether the shell is called at all; exclude only matters when it is.
        bool calls;
        bool exclude;
    };
    // In {11, 3} bit 8 is in the mask with value 0, which by itself asks for false, as {8, 0}
    // shows. The bits set along with it win, so the shell gets true. Rows that call nothing must
    // still succeed.
    const Case cases[] = {
        {3, 3, true, true},     // files cached from a load
        {10, 10, true, true},   // cache information files
        {11, 3, true, true},    // a move's backup copy
        {1, 0, false, false},   // a moved cache folder: nothing
        {8, 0, true, false},    // bit 8 clears
        {4, 4, false, false},   // meaningless bits
    };
    // This test creates no file here: the path is only handed on to the callback.
    FileEntry entry(Path("f").c_str());
    for (const Case& c : cases)
    {
        g_BackupCalls.clear();
        EXPECT_TRUE(local.SetFlags(entry, c.mask, c.values)) << c.mask;
        // An assertion, because the lines below read the first recorded call and there must be
        // exactly one.
        ASSERT_EQ(g_BackupCalls.size(), c.calls ? 1u : 0u) << c.mask << "/" << c.values;
        if (c.calls)
        {
            EXPECT_EQ(g_BackupCalls[0].first, Path("f"));
            EXPECT_EQ(g_BackupCalls[0].second, c.exclude) << c.mask << "/" << c.values;
        }
    }

    // Without the shell the attribute cannot be set: a clear failure.
    ClearLocalFileSystemShellServices();
    // Only a change that needs the shell fails without it. Mask 1 with value 0 calls nothing, as
    // in the table, so it still succeeds.
    EXPECT_FALSE(local.SetFlags(entry, 3, 3));
    EXPECT_EQ(entry.GetError(), kFileSystemErrorNotSupported);
    EXPECT_TRUE(local.SetFlags(entry, 1, 0));
    EXPECT_EQ(local.GetApplicationPath(), GetApplicationFolder());
}

TEST_F(Files_LocalFileSystem, EnumerateListsSubfoldersRightAfterTheirFolder)
{
    mkdir(Path("tree").c_str(), 0755);
    mkdir(Path("tree/sub").c_str(), 0755);
    WriteText(Path("tree/sub/inner"), "i");
    WriteText(Path("tree/top"), "t");
    symlink(Path("tree/top").c_str(), Path("tree/link").c_str());

    dynamic_array<FileEntryInfo> list;
    ASSERT_TRUE(GetFileSystem().Enumerate(Path("tree").c_str(), list, true, 0));
    // The four are "sub", "sub/inner", "top" and "link"; the folder itself is not listed.
    ASSERT_EQ(list.size(), 4u);
    // The system returns names in no fixed order, so entries are found by path, and only the one
    // order that is promised is checked: a folder's contents come right after it.
    std::map<std::string, size_t> index;
    for (size_t i = 0; i < list.size(); ++i)
        index[list[i].path] = i;
    ASSERT_EQ(index.count(Path("tree/sub/inner")), 1u);
    EXPECT_EQ(index[Path("tree/sub/inner")], index[Path("tree/sub")] + 1);
    EXPECT_TRUE(list[index[Path("tree/sub")]].isDirectory);
    EXPECT_TRUE(list[index[Path("tree/link")]].isSymLink);
    // The link is reported as a link and not as a folder, its target being a plain file.
    EXPECT_FALSE(list[index[Path("tree/link")]].isDirectory);
    EXPECT_FALSE(list[index[Path("tree/top")]].isSymLink);
    EXPECT_NE(list[index[Path("tree/top")]].modificationTime.GetSeconds(), 0u);

    // A trailing "/" does not double the separator.
    list.clear();
    ASSERT_TRUE(GetFileSystem().Enumerate((Path("tree") + "/").c_str(), list, false, 0));
    for (const FileEntryInfo& info : list)
        EXPECT_EQ(std::string(info.path).find("//"), std::string::npos) << info.path;

    FileEntry missing(Path("nothing").c_str());
    dynamic_array<FileEntryInfo> none;
    uint64_t context = 0;
    // Goes to the handler with an entry of its own, since the error is read from that entry.
    EXPECT_FALSE(Local().Enumerate(missing, none, false, &context, 0));
    EXPECT_EQ(missing.GetError(), kFileSystemErrorNotFound);
}

TEST_F(Files_LocalFileSystem, EnumerateFiltersIgnoredAndTemporaryNames)
{
    const std::string folder = Path("filters");
    mkdir(folder.c_str(), 0755);
    // "CVS" and "cvs" are two files only where names are case-sensitive. On a volume that ignores
    // case the second write would hit the first file, and the count of 9 below would not be
    // reached.
    for (const char* name : {".hidden", "CVS", "cvs", "backup~", "keep.txt", "x.TMP", "y.tmp"})
        WriteText(folder + "/" + name, "");
    mkdir((folder + "/dir.tmp").c_str(), 0755);
    mkdir((folder + "/.git").c_str(), 0755);

    // Sorting goes by byte value, so the expected lists have names with a leading dot first, then
    // capitals, then small letters.
    auto sorted = [](std::vector<std::string> names) {
        std::sort(names.begin(), names.end());
        return names;
    };
    // Ignored names are those with a leading dot, "CVS" in either case, and names ending in "~".
    // This applies to files and folders alike, so ".git" goes too, while temporary names stay.
    EXPECT_EQ(sorted(List(folder, false, kSkipIgnoredNames)), (std::vector<std::string>{"dir.tmp", "keep.txt", "x.TMP", "y.tmp"}));
    // The temporary suffix counts in either case but only for files, so "dir.tmp" stays.
    EXPECT_EQ(sorted(List(folder, false, kSkipTemporaryFiles)), (std::vector<std::string>{".git", ".hidden", "CVS", "backup~", "cvs", "dir.tmp", "keep.txt"}));
    // The two flags work on different kinds: the hidden file ".hidden" and the visible folder
    // "dir.tmp" go, while the hidden folder ".git" matches neither and stays.
    EXPECT_EQ(sorted(List(folder, false, kSkipHiddenFiles | kSkipVisibleDirectories)), (std::vector<std::string>{".git", "CVS", "backup~", "cvs", "keep.txt", "x.TMP", "y.tmp"}));
    EXPECT_EQ(List(folder, false, 0).size(), 9u);
}

TEST_F(Files_LocalFileSystem, DeleteNeedsRecursionForContentsAndLeavesLinkTargetsAlone)
{
    const std::string full = Path("full");
    mkdir(full.c_str(), 0755);
    mkdir((full + "/sub").c_str(), 0755);
    WriteText(full + "/sub/a", "a");
    WriteText(full + "/b", "b");

    const std::string outside = Path("outside");
    mkdir(outside.c_str(), 0755);
    WriteText(outside + "/precious", "p");
    // Placed inside the folder to be deleted, so a recursive delete that followed links would
    // destroy "precious" outside it.
    symlink(outside.c_str(), (full + "/link").c_str());

    FileEntry entry(full.c_str());
    EXPECT_FALSE(entry.Delete(false));
    // The error for a folder that is not empty has no mapping of its own, so it arrives as the
    // general failure.
    EXPECT_EQ(entry.GetError(), kFileSystemErrorFailed);
    EXPECT_TRUE(PathExists(full + "/b"));

    EXPECT_TRUE(entry.Delete(true));
    EXPECT_FALSE(PathExists(full));
    EXPECT_EQ(ReadText(outside + "/precious"), "p") << "a link to a folder is removed, not followed";

    // A link to a folder deleted directly, even recursively, is just unlinked.
    symlink(outside.c_str(), Path("direct").c_str());
    FileEntry link(Path("direct").c_str());
    EXPECT_TRUE(link.Delete(true));
    EXPECT_FALSE(PathExists(Path("direct")));
    EXPECT_EQ(ReadText(outside + "/precious"), "p");

    FileEntry missing(Path("missing").c_str());
    EXPECT_FALSE(missing.Delete(false));
    EXPECT_EQ(missing.GetError(), kFileSystemErrorNotFound);
    // Nothing exists at this path, so a caller that needs to know whether something was deleted
    // has to check for itself.
    EXPECT_TRUE(Local().DeleteRecursive(missing)) << "the recursive form answers true whatever happened";
}

TEST_F(Files_LocalFileSystem, ResolveSymLinkGivesTheLinkText)
{
    WriteText(Path("target"), "t");
    // A relative link text counts from the folder of the link, not from the current directory.
    symlink("target", Path("relative").c_str());
    symlink(Path("target").c_str(), Path("absolute").c_str());

    FileEntry link(Path("relative").c_str());
    FileEntry out;
    EXPECT_TRUE(link.IsBound());
    EXPECT_TRUE(Local().IsSymLink(link));
    ASSERT_TRUE(Local().ResolveSymLink(link, out));
    // The text is returned as stored. To open the target, a caller has to join it to the link's
    // folder first.
    EXPECT_STREQ(out.GetPath(), "target") << "a relative link stays relative";

    FileEntry absolute(Path("absolute").c_str());
    ASSERT_TRUE(Local().ResolveSymLink(absolute, out));
    EXPECT_EQ(std::string(out.GetPath()), Path("target"));

    FileEntry plain(Path("target").c_str());
    EXPECT_FALSE(Local().IsSymLink(plain));
    // An entry that is no link resolves to its own path and succeeds, so callers need not test for
    // a link beforehand.
    ASSERT_TRUE(Local().ResolveSymLink(plain, out));
    EXPECT_EQ(std::string(out.GetPath()), Path("target"));
}

TEST_F(Files_LocalFileSystem, FileLockedByAnotherProcessAndTheFoldersAboveIt)
{
    mkdir(Path("cache").c_str(), 0755);
    mkdir(Path("cache/entry").c_str(), 0755);
    const std::string lockFile = Path("cache/entry/__lock");
    WriteText(lockFile, "");
    // A neighbour of the locked folder: it shows that a lock is seen from the folders above it but
    // does not spread sideways.
    WriteText(Path("cache/other"), "");

    EXPECT_FALSE(IsFileInUse(lockFile.c_str()));
    EXPECT_FALSE(IsFileInUse(Path("cache").c_str()));
    {
        // The lock lasts as long as this object, so the checks after the block see it released.
        LockHoldingProcess holder(lockFile);
        ASSERT_TRUE(holder.IsLocked());
        EXPECT_TRUE(IsFileInUse(lockFile.c_str()));
        EXPECT_TRUE(IsFileInUse(Path("cache/entry").c_str()));
        EXPECT_TRUE(IsFileInUse(Path("cache").c_str())) << "a folder is locked when any file below it is";
        EXPECT_FALSE(IsFileInUse(Path("cache/other").c_str()));

        // Our own exclusive lock is refused while the other process holds it.
        FileEntry entry(lockFile.c_str());
        EXPECT_FALSE(entry.Lock(kFileLockExclusive));
        EXPECT_EQ(entry.GetFile(), nullptr) << "a refused lock closes the file it opened";
    }
    EXPECT_FALSE(IsFileInUse(lockFile.c_str()));
    EXPECT_FALSE(IsFileInUse(Path("cache").c_str()));
    // A missing path counts as not in use, so false does not mean that the file is there.
    EXPECT_FALSE(IsFileInUse(Path("missing").c_str()));
}

TEST_F(Files_LocalFileSystem, LockTakesAndReleasesAndCanHandTheFileOver)
{
    const std::string path = Path("locked");
    FileEntry entry(path.c_str());
    ASSERT_TRUE(entry.Lock(kFileLockExclusive)) << "the file is created for the lock";
    EXPECT_TRUE(PathExists(path));
    EXPECT_TRUE(IsFileInUse(path.c_str()));
    EXPECT_TRUE(entry.Lock(kFileLockRelease));
    EXPECT_FALSE(IsFileInUse(path.c_str()));
    EXPECT_FALSE(entry.Lock(kFileLockRelease)) << "nothing left to release";

    // Shared locks coexist; an exclusive one does not join them.
    FileEntry first(path.c_str());
    FileEntry second(path.c_str());
    FileEntry third(path.c_str());
    EXPECT_TRUE(first.Lock(kFileLockShared));
    EXPECT_TRUE(second.Lock(kFileLockShared));
    EXPECT_FALSE(third.Lock(kFileLockExclusive));
    EXPECT_TRUE(first.Lock(kFileLockRelease));
    EXPECT_TRUE(second.Lock(kFileLockRelease));

    {
        FileAccessor receiver;
        FileEntry locker(path.c_str());
        // With a receiver the locked stream moves into the accessor and the entry is left without
        // a file. The lock then lives as long as the receiver keeps the file open.
        ASSERT_TRUE(locker.Lock(kFileLockExclusive, &receiver));
        EXPECT_EQ(locker.GetFile(), nullptr);
        uint64_t count = 0;
        ASSERT_TRUE(receiver.Write(4, "data", &count));
        EXPECT_TRUE(IsFileInUse(path.c_str()));
    }
    EXPECT_FALSE(IsFileInUse(path.c_str())) << "closing the receiver released the lock";
    EXPECT_EQ(ReadText(path), "data");
}

TEST_F(Files_LocalFileSystem, CopyCreateAndMoveWithinTheDevice)
{
    // Long enough to show a copy that stops after a first small block.
    WriteText(Path("src"), std::string(200000, 'q'));
    FileEntry source(Path("src").c_str());
    FileEntry target(Path("dst").c_str());
    ASSERT_TRUE(Local().Copy(source, target));
    EXPECT_EQ(ReadText(Path("dst")), std::string(200000, 'q'));

    WriteText(Path("empty"), "");
    FileEntry empty(Path("empty").c_str());
    FileEntry emptyCopy(Path("emptyCopy").c_str());
    // An empty source gives no bytes to write, yet the target has to be created all the same.
    ASSERT_TRUE(Local().Copy(empty, emptyCopy));
    EXPECT_TRUE(PathExists(Path("emptyCopy")));
    EXPECT_EQ(ReadText(Path("emptyCopy")), "");

    FileEntry missing(Path("missing").c_str());
    EXPECT_FALSE(Local().Copy(missing, target));
    // The failure is recorded on the source entry, the one whose file could not be found.
    EXPECT_EQ(missing.GetError(), kFileSystemErrorNotFound);

    FileEntry created(Path("created").c_str());
    EXPECT_TRUE(created.CreateFile());
    EXPECT_TRUE(created.Exists());
    EXPECT_FALSE(created.IsDirectory());
    FileEntry orphan(Path("no/parent").c_str());
    // Creates one level only; a missing parent is an error and is not filled in.
    EXPECT_FALSE(orphan.CreateDirectory());
    EXPECT_EQ(orphan.GetError(), kFileSystemErrorNotFound);

    FileEntry renamed(Path("renamed").c_str());
    ASSERT_TRUE(Local().Move(source, renamed));
    EXPECT_FALSE(PathExists(Path("src")));
    // The entry keeps its old path after a move, so a second move looks for "src" again and does
    // not find it.
    EXPECT_FALSE(Local().Move(source, renamed));
    EXPECT_EQ(source.GetError(), kFileSystemErrorNotFound);
}

TEST_F(Files_LocalFileSystem, PermissionFailuresReadAsAccessDenied)
{
    // The root folder must be traversable by the unprivileged child.
    chmod(m_Root.c_str(), 0755);
    const std::string secret = Path("secret");
    WriteText(secret, "s");
    chmod(secret.c_str(), 0600);
    const std::string writeOnly = Path("writeOnly");
    WriteText(writeOnly, "keep");
    // Others may write this file but not read it. Opening it for reading and writing is refused,
    // while an open that only writes and truncates would succeed, so a careless fallback would
    // empty it.
    chmod(writeOnly.c_str(), 0602);
    const std::string sealed = Path("sealed");
    // Nobody has write permission here, so creating a folder inside fails for want of access, not
    // because a path is missing.
    mkdir(sealed.c_str(), 0555);

    // The checks run in the child, where a failed test macro would not reach this process. Each
    // one returns its own number instead, so the status names the check that failed and 0 means
    // all passed.
    const int status = RunWithoutPrivileges([&]() {
        FileAccessor reader;
        if (reader.Open(secret.c_str(), kReadPermission) || reader.GetEntry().GetError() != kFileSystemErrorAccessDenied)
            return 1;
        // A file we may not read must not be truncated by the read-write
        // fallback.
        FileAccessor readWrite;
        if (readWrite.Open(writeOnly.c_str(), kReadWritePermission) || readWrite.GetEntry().GetError() != kFileSystemErrorAccessDenied)
            return 2;
        FileEntry folder((sealed + "/new").c_str());
        if (folder.CreateDirectory() || folder.GetError() != kFileSystemErrorAccessDenied)
            return 3;
        FileEntry file(secret.c_str());
        if (!file.IsLocked())
            return 4;  // a file we cannot open counts as locked
        return 0;
    });
    EXPECT_EQ(status, 0);
    // Read back here with the parent's rights, as the child could not read either file.
    EXPECT_EQ(ReadText(secret), "s");
    EXPECT_EQ(ReadText(writeOnly), "keep");
}
