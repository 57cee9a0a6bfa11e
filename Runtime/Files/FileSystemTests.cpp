/*
 * Checks path routing, entries and accessors against a live FileSystem, using handlers and files
 * made up for the tests as well as real files on disk. The routing tests mount stack-allocated
 * handlers, look at which one answers, and unmount them before they go out of scope, because the
 * FileSystem keeps only their pointers. Tests that destroy the global instance create it again
 * before they end. CountingFile reports through counters held outside itself, so closing and
 * freeing can still be checked once the file is gone.
 */
#include "Runtime/Files/FileSystem.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileOperations.h"
#include "Runtime/Files/LocalFileSystem.h"
#include "Runtime/Files/Testing/FilesTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

using namespace FilesTest;

namespace
{
    class Files_FileSystem : public FileSystemFixture
    {
    };

    // An IFile over a string that counts how it is closed and destroyed.
    class CountingFile : public IFile
    {
    public:
        // The counters belong to the test and must outlive the file, since the destructor still
        // writes to one of them.
        CountingFile(std::string data, int* closes, int* destroyed) : m_Data(std::move(data)), m_Closes(closes), m_Destroyed(destroyed) {}
        ~CountingFile() override { ++*m_Destroyed; }
        bool IsValid() override { return true; }
        bool Close() override
        {
            ++*m_Closes;
            return true;
        }
        // Moves the shared position first, so a later Read continues after the bytes read here.
        bool ReadAt(uint64_t offset, uint64_t size, void* destination, uint64_t* bytesRead) override
        {
            m_Position = offset;
            return Read(size, destination, bytesRead);
        }
        // Cuts the request to what is left and still reports success. With "hello" at position 1,
        // asking for 4 bytes gives 4, and asking for 8 gives 4 as well.
        bool Read(uint64_t size, void* destination, uint64_t* bytesRead) override
        {
            const uint64_t count = std::min<uint64_t>(size, m_Data.size() - m_Position);
            std::memcpy(destination, m_Data.data() + m_Position, count);
            m_Position += count;
            *bytesRead = count;
            return true;
        }
        // Refusing writes and length changes keeps the data fixed, so Size stays the length of the
        // string given at construction.
        bool WriteAt(uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
        bool Write(uint64_t, const void*, uint64_t*) override { return false; }
        // The origin is ignored and the offset taken as an absolute position.
        bool Seek(int64_t offset, FileOrigin) override
        {
            m_Position = offset;
            return true;
        }
        uint64_t Position() override { return m_Position; }
        bool SetLength(uint64_t) override { return false; }
        uint64_t Size() override { return m_Data.size(); }

    private:
        std::string m_Data;
        uint64_t m_Position = 0;
        int* m_Closes;
        int* m_Destroyed;
    };
}

TEST_F(Files_FileSystem, UnclaimedPathGoesToTheLocalRootHandler)
{
    FileSystem& fileSystem = GetFileSystem();
    FileSystemHandler* handler = fileSystem.FindHandler("/anywhere/file.txt");
    // The cast brings both sides to the same pointer type, as GetLocalHandler returns the derived
    // class. The two match only while no player data archive has put a chain at the root.
    EXPECT_EQ(handler, static_cast<FileSystemHandler*>(fileSystem.GetLocalHandler()));
    EXPECT_EQ(handler, fileSystem.GetRootHandler());
    EXPECT_STREQ(handler->GetName(), "Local");
}

// Both handlers claim the same prefix, so only the mount order can decide between them.
TEST_F(Files_FileSystem, HandlerMountedLastWinsAndUnmountRestoresTheEarlierOne)
{
    FileSystem& fileSystem = GetFileSystem();
    TestFileHandler first("test:/", "First");
    TestFileHandler second("test:/", "Second");
    ASSERT_TRUE(fileSystem.Mount(&first));
    ASSERT_TRUE(fileSystem.Mount(&second));

    EXPECT_EQ(fileSystem.FindHandler("test:/a"), &second);
    // An entry looks its handler up when it gets its path, so it should agree with FindHandler.
    // Being declared after the handlers, it is also destroyed before them and never outlives the
    // one it is bound to.
    FileEntry entry("test:/a");
    EXPECT_EQ(entry.GetHandler(), &second);

    EXPECT_TRUE(fileSystem.Unmount(&second));
    EXPECT_EQ(fileSystem.FindHandler("test:/a"), &first);
    EXPECT_TRUE(fileSystem.Unmount(&first));
    EXPECT_EQ(fileSystem.FindHandler("test:/a"), fileSystem.GetRootHandler());
}

// Three separate prefixes make it visible which handler is gone after each step, and that removing
// one leaves the others reachable.
TEST_F(Files_FileSystem, MountAndUnmountRefuseWhatTheyCannotDo)
{
    FileSystem& fileSystem = GetFileSystem();
    TestFileHandler a("a:/");
    TestFileHandler b("b:/");
    TestFileHandler c("c:/");

    EXPECT_FALSE(fileSystem.Mount(nullptr));
    EXPECT_TRUE(fileSystem.Mount(&a));
    EXPECT_TRUE(fileSystem.Mount(&b));
    EXPECT_TRUE(fileSystem.Mount(&c));
    EXPECT_FALSE(fileSystem.Mount(&a)) << "a second mount is refused";

    // Removing the middle one keeps a before c, and a appears once only:
    // after unmounting it, nothing claims its paths.
    EXPECT_TRUE(fileSystem.Unmount(&b));
    // The second attempt finds nothing to erase and must say so.
    EXPECT_FALSE(fileSystem.Unmount(&b));
    EXPECT_EQ(fileSystem.FindHandler("a:/x"), &a);
    EXPECT_EQ(fileSystem.FindHandler("c:/x"), &c);
    EXPECT_TRUE(fileSystem.Unmount(&a));
    EXPECT_FALSE(fileSystem.IsMounted(&a));
    EXPECT_EQ(fileSystem.FindHandler("a:/x"), fileSystem.GetRootHandler());
    EXPECT_TRUE(fileSystem.Unmount(&c));
}

// Covers the three ways a path can go: claimed as absolute by a mounted handler, already absolute
// for the local handler, or relative and joined to the current directory.
TEST_F(Files_FileSystem, ToAbsoluteKeepsMountedPathsAndAsksTheLocalHandlerOtherwise)
{
    FileSystem& fileSystem = GetFileSystem();
    TestFileHandler handler("test:/");
    fileSystem.Mount(&handler);

    EXPECT_EQ(fileSystem.ToAbsolute("test:/x"), "test:/x");
    EXPECT_TRUE(fileSystem.IsAbsolute("test:/x"));
    EXPECT_EQ(fileSystem.ToAbsolute("/abs/x"), "/abs/x");
    EXPECT_TRUE(fileSystem.IsAbsolute("/abs/x"));
    EXPECT_FALSE(fileSystem.IsAbsolute("rel/x"));

    FileSystem::SetCurrentDirectory("/work/Data");
    EXPECT_EQ(fileSystem.ToAbsolute("rel/x"), "/work/Data/rel/x");
    // The directory is stored with its trailing slash, so it is the join that has to avoid a
    // doubled separator.
    FileSystem::SetCurrentDirectory("/work/Data/");
    EXPECT_EQ(fileSystem.ToAbsolute("rel/x"), "/work/Data/rel/x") << "joined with exactly one separator";
    // A leading tilde stands for the home folder, so the current directory set above plays no part
    // in the result.
    EXPECT_EQ(fileSystem.ToAbsolute("~/notes.txt"), m_Home + "/notes.txt");
    fileSystem.Unmount(&handler);
}

TEST_F(Files_FileSystem, CurrentDirectoryReturnsThePreviousValueAndIsCutAt1039)
{
    // The directory is process-wide and survives the FileSystem, so this expects that no earlier
    // test left a value behind.
    EXPECT_EQ(FileSystem::SetCurrentDirectory("/one"), "");
    EXPECT_EQ(FileSystem::SetCurrentDirectory("/two"), "/one");
    EXPECT_EQ(FileSystem::GetCurrentDirectory(), "/two");

    // The path has 1501 characters, of which the slash and the first 1038 letters are kept.
    const std::string longPath = "/" + std::string(1500, 'd');
    FileSystem::SetCurrentDirectory(longPath.c_str());
    EXPECT_EQ(FileSystem::GetCurrentDirectory(), longPath.substr(0, 1039));
}

TEST_F(Files_FileSystem, MemoryFileSystemIsMountedOnFirstUse)
{
    // Until something asks for it, a "mem:/" path falls to the root handler like any other.
    EXPECT_EQ(GetFileSystem().FindHandler("mem:/x"), GetFileSystem().GetRootHandler());
    // The call mounts as well as returns, which is why the same lookup as above now gives a
    // different handler.
    FileSystemHandler* memory = GetFileSystem().GetMemoryFileSystem();
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(GetFileSystem().FindHandler("mem:/x"), memory);
}

TEST_F(Files_FileSystem, AMemoryFolderMadeWhileAnotherIsDeletedStaysInTheMountedFileSystem)
{
    // Each thread makes a folder of its own and deletes it again, so the
    // file system empties (and unmounts) over and over while the other
    // thread creates: a folder just made must always be found.
    std::atomic<int> lost{0};
    // Runs on two threads at once, so failures are only counted in an atomic and judged after both
    // have finished.
    auto churn = [&](const char* name) {
        const std::string path = std::string("mem:/") + name;
        for (int i = 0; i < 2000; ++i)
        {
            // Either a refused creation or a folder that cannot be found afterwards counts as one
            // loss. The lookup goes by path, so it fails if the memory file system has been
            // unmounted in between.
            if (!GetFileSystem().CreateMemoryDirectory(path.c_str()) || !IsDirectoryCreated(path.c_str()))
                ++lost;
            // Deleting the last folder is what triggers the unmount; while the other thread's
            // folder exists, the file system is not empty and stays mounted.
            DeleteFileOrDirectoryAtPath(path.c_str());
        }
    };
    std::thread other(churn, "a");
    // The second worker is the test's own thread. The join that follows must come before the
    // counter is read, or late losses would be missed.
    churn("b");
    other.join();
    EXPECT_EQ(lost.load(), 0);
    // Emptied at the end, the memory file system is unmounted again.
    EXPECT_EQ(GetFileSystem().FindHandler("mem:/x"), GetFileSystem().GetRootHandler());
}

TEST_F(Files_FileSystem, EnumerateGoesThroughTheHandlerThatClaimsThePath)
{
    TestFileHandler handler("test:/");
    handler.AddFile("test:/dir/a", "1");
    handler.AddFile("test:/dir/b", "2");
    GetFileSystem().Mount(&handler);

    dynamic_array<FileEntryInfo> list;
    ASSERT_TRUE(GetFileSystem().Enumerate("test:/dir", list, false, 0));
    // Stops the test here if the count is wrong, since the lines below index the list directly.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_STREQ(list[0].path, "test:/dir/a");
    EXPECT_STREQ(list[1].path, "test:/dir/b");
    // A folder the handler does not know is reported as a failure, not as an empty listing.
    EXPECT_FALSE(GetFileSystem().Enumerate("test:/missing", list, false, 0));
    GetFileSystem().Unmount(&handler);
}

TEST_F(Files_FileSystem, CreateAndDestroyLeaveNoInstanceBehind)
{
    DestroyFileSystem();
    EXPECT_EQ(GetFileSystemPointer(), nullptr);
    // Puts a new instance in place of the one destroyed above, so the test ends with a file system
    // as it began.
    CreateFileSystem();
    ASSERT_NE(GetFileSystemPointer(), nullptr);
    EXPECT_NE(GetFileSystem().GetLocalHandler(), nullptr);
}

// ---------------------------------------------------------------------------

class Files_FileEntry : public FileSystemFixture
{
};

TEST_F(Files_FileEntry, LongPathIsCutTo1039Characters)
{
    // 2000 characters in all, well past the limit, so the cut must happen when the path is stored.
    const std::string longPath = "/" + std::string(1999, 'x');
    FileEntry entry(longPath.c_str());
    EXPECT_EQ(std::strlen(entry.GetPath()), 1039u);
    EXPECT_EQ(std::string(entry.GetPath()), longPath.substr(0, 1039));

    // Copying must keep the terminator in place at the full length, where an error of one
    // character would show.
    FileEntry copy(entry);
    EXPECT_EQ(std::strlen(copy.GetPath()), 1039u);

    // Over-long paths are ordinary failures for the handler, never a crash.
    EXPECT_FALSE(entry.Exists());
    EXPECT_FALSE(entry.CreateFile());
    // The reason for the refused creation is left in the entry itself, where callers look for it.
    EXPECT_EQ(entry.GetError(), kFileSystemErrorFailed);
}

TEST_F(Files_FileEntry, BackslashesAreStoredAndHandedToHandlersAsSlashes)
{
    TestFileHandler handler("test:/");
    GetFileSystem().Mount(&handler);
    FileEntry entry("test:\\dir\\file.txt");
    EXPECT_STREQ(entry.GetPath(), "test:/dir/file.txt");
    EXPECT_EQ(entry.GetHandler(), &handler);
    // Calling back() on an empty vector is undefined, so the test has to stop here if the handler
    // was never asked.
    ASSERT_FALSE(handler.pathsSeen.empty());
    EXPECT_EQ(handler.pathsSeen.back(), "test:/dir/file.txt");
    GetFileSystem().Unmount(&handler);
}

TEST_F(Files_FileEntry, CopyOfAnOpenedEntryHasNoFileAndNoError)
{
    WriteText(Path("f.txt"), "data");
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(Path("f.txt").c_str(), kReadPermission));
    ASSERT_NE(accessor.GetEntry().GetFile(), nullptr);
    // Sets an error by hand, so the copy has something it must not take over.
    accessor.GetEntry().SetError(kFileSystemErrorFailed);

    FileEntry copy;
    // Only the path and the handler carry over. The open file stays with the accessor, so the two
    // entries never share one file object.
    copy.CopyFrom(accessor.GetEntry());
    EXPECT_EQ(copy.GetFile(), nullptr);
    EXPECT_EQ(copy.GetError(), kFileSystemErrorNone);
    EXPECT_EQ(copy.GetHandler(), accessor.GetEntry().GetHandler());
    EXPECT_STREQ(copy.GetPath(), accessor.GetEntry().GetPath());
}

TEST_F(Files_FileEntry, UnboundEntryAnswersFalseAndZero)
{
    // Without a path no handler was looked up, so each call below has to answer by itself instead
    // of going through a null handler.
    FileEntry entry;
    EXPECT_FALSE(entry.IsBound());
    EXPECT_FALSE(entry.Exists());
    EXPECT_FALSE(entry.IsDirectory());
    EXPECT_FALSE(entry.IsExistingDirectory());
    EXPECT_EQ(entry.Size(), 0u);
    EXPECT_FALSE(entry.CreateFile());
    EXPECT_FALSE(entry.CreateDirectory());
    EXPECT_FALSE(entry.SetFlags(1, 1));
    EXPECT_FALSE(entry.IsLocked());
    EXPECT_FALSE(entry.Lock(kFileLockExclusive));
    EXPECT_FALSE(entry.Delete(true));

    // Without a FileSystem nothing binds.
    DestroyFileSystem();
    // With no instance there is nothing to look a handler up in, so even a valid path leaves the
    // entry unbound.
    FileEntry orphan("/tmp");
    EXPECT_FALSE(orphan.IsBound());
    EXPECT_FALSE(orphan.Exists());
    CreateFileSystem();
}

// The name is whatever follows the last slash, so a path ending in a slash has an empty one, and a
// path without any is its own name.
TEST_F(Files_FileEntry, GetFileNameTakesTheLastComponent)
{
    struct Case
    {
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        {"/a/b/c.txt", "c.txt"},
        {"name", "name"},
        {"/a/b/", ""},
        {"a\\b", "b"},  // stored as "a/b"
    };
    for (const Case& c : cases)
    {
        FileEntry entry(c.path);
        EXPECT_STREQ(entry.GetFileName(), c.name) << c.path;
    }
}

// The filter depends only on the name, the kind and the flags, so no fixture is needed. The rows
// pair cases that differ in one point: file and folder flags act separately, "cvs" matches in
// either case but "cvsroot" does not, and ".TMP" counts as temporary while ".tmpx" does not.
TEST(Files_EnumerateFlags, FilterTable)
{
    struct Case
    {
        const char* name;
        bool isDirectory;
        uint32_t flags;
        bool skipped;
    };
    const Case cases[] = {
        {"file", false, 0, false},
        {".hidden", false, kSkipHiddenFiles, true},
        {".hidden", true, kSkipHiddenFiles, false},
        {".hidden", true, kSkipHiddenDirectories, true},
        {"visible", false, kSkipVisibleFiles, true},
        {"visible", true, kSkipVisibleFiles, false},
        {"visible", true, kSkipVisibleDirectories, true},
        {".git", true, kSkipIgnoredNames, true},
        {"CVS", true, kSkipIgnoredNames, true},
        {"cvs", false, kSkipIgnoredNames, true},
        {"cvsroot", false, kSkipIgnoredNames, false},
        {"backup~", false, kSkipIgnoredNames, true},
        {"a.tmp", false, kSkipIgnoredNames, false},
        {"a.TMP", false, kSkipTemporaryFiles, true},
        {"a.tmp", true, kSkipTemporaryFiles, false},
        {"a.tmpx", false, kSkipTemporaryFiles, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSkippedByEnumerateFlags(c.name, c.isDirectory, c.flags), c.skipped) << c.name << " flags " << c.flags;
}

// ---------------------------------------------------------------------------

class Files_FileAccessor : public FileSystemFixture
{
};

// An accessor without a file treats closing as already done, while reading, writing and seeking
// fail and the size and position are 0.
TEST_F(Files_FileAccessor, CloseOfANeverOpenedAccessorIsTrue)
{
    FileAccessor accessor;
    EXPECT_TRUE(accessor.Close());
    uint64_t count = 7;
    char byte;
    EXPECT_FALSE(accessor.Read(1, &byte, &count));
    EXPECT_FALSE(accessor.Write(1, &byte, &count));
    EXPECT_FALSE(accessor.Seek(0, kBeginning));
    EXPECT_EQ(accessor.Size(), 0u);
    EXPECT_EQ(accessor.Position(), 0u);
}

TEST_F(Files_FileAccessor, PathLessEntryOpensOnceAndFreesItsFile)
{
    int closes = 0;
    int destroyed = 0;
    // Allocated under kMemFile because the adapter, which owns it, later frees it under the label
    // passed on the next line.
    CountingFile* file = QUARN_NEW(CountingFile, kMemFile)("hello", &closes, &destroyed);
    FileEntry entry = MakeFileEntryForFile(kMemFile, file, true);
    EXPECT_EQ(entry.GetHandler(), nullptr);
    ASSERT_NE(entry.GetAccessor(), nullptr);
    EXPECT_STREQ(entry.GetPath(), "");

    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(entry, kReadPermission));
    char buffer[8] = {};
    uint64_t got = 0;
    // Offset 1 and size 4 skip the "h" and give "ello". The zeroed 8-byte buffer supplies the
    // terminator for the string comparison.
    ASSERT_TRUE(accessor.ReadAt(1, 4, buffer, &got));
    EXPECT_EQ(got, 4u);
    EXPECT_STREQ(buffer, "ello");
    EXPECT_EQ(accessor.Size(), 5u);

    EXPECT_TRUE(accessor.Close());
    // One close and one destruction show that ownership passed to the adapter and was used up by
    // this single Close.
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(accessor.GetEntry().GetAccessor(), nullptr);

    // The adapter is gone: neither the original entry nor the accessor's
    // own copy can open it again.
    EXPECT_FALSE(accessor.Open(entry, kReadPermission));
    EXPECT_FALSE(accessor.Open(accessor.GetEntry(), kReadPermission));
    // The refused attempts must not reach the file again, so the count stays at one.
    EXPECT_EQ(destroyed, 1);
}

TEST_F(Files_FileAccessor, NotOwnedFileSurvivesTheClose)
{
    int closes = 0;
    int destroyed = 0;
    // The file lives on the stack, so the adapter must be told not to own it; freeing it would
    // hand the allocator memory it never gave out.
    CountingFile file("abc", &closes, &destroyed);
    FileEntry entry = MakeFileEntryForFile(kMemFile, &file, false);
    {
        FileAccessor accessor;
        ASSERT_TRUE(accessor.Open(entry, kReadPermission));
    }
    // The inner scope has ended the accessor by now. Both counters stay at 0 because the adapter
    // closes and deletes only a file it owns.
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(destroyed, 0);
}

TEST_F(Files_FileAccessor, ReopeningClosesTheFileItHeld)
{
    WriteText(Path("a"), "A");
    WriteText(Path("b"), "B");
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(Path("a").c_str(), kReadPermission));
    ASSERT_TRUE(accessor.Open(Path("b").c_str(), kReadPermission));
    char c = 0;
    uint64_t got = 0;
    // The two files differ in their single byte, so reading "B" shows that the accessor now works
    // on the second one, from its start.
    ASSERT_TRUE(accessor.Read(1, &c, &got));
    EXPECT_EQ(c, 'B');
}
