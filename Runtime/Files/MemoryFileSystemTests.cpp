/*
 * Exercises the memory file system through FileAccessor, FileEntry and the global FileSystem, and
 * calls the handler directly for moves, path queries and listing a relative path. The fixture
 * fetches the handler first, which also mounts it, so paths under "mem:/" reach it from the start
 * of a test. Names, open states and bytes live in that one handler, so an accessor that is still
 * open decides which later opens are refused. The last tests run threads against one file and
 * build an entry over plain memory.
 */
#include "Runtime/Files/MemoryFileSystem.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileOperations.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/MemoryFileData.h"
#include "Runtime/Files/Testing/FilesTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace FilesTest;

namespace
{
    // The helpers report through return values instead of asserting, so a test decides itself
    // whether a refusal is the expected outcome.
    class Files_MemoryFileSystem : public FileSystemFixture
    {
    protected:
        void SetUp() override
        {
            FileSystemFixture::SetUp();
            // Fetching the handler mounts it even while it holds no nodes. The cast gives access
            // to NormalizePath and GetNodeCount, which belong to the memory handler itself.
            m_Memory = static_cast<MemoryFileSystem*>(GetFileSystem().GetMemoryFileSystem());
            ASSERT_NE(m_Memory, nullptr);
        }

        // Write mode creates a missing file and empties an existing one, so contents replaces the
        // old bytes. A short write counts as failure. The close is part of the result because a
        // node still marked as written would refuse the next open.
        static bool WriteFile(const char* path, const std::string& contents)
        {
            FileAccessor file;
            uint64_t written = 0;
            return file.Open(path, kWritePermission) && file.Write(contents.size(), contents.data(), &written) && written == contents.size() && file.Close();
        }

        // Returns a marker instead of failing, so a comparison with the expected text shows
        // whether the open or the read went wrong. An empty file skips the read, and a short read
        // shows up as a shorter string.
        static std::string ReadFile(const char* path)
        {
            FileAccessor file;
            if (!file.Open(path, kReadPermission))
                return "<refused>";
            std::string contents(size_t(file.Size()), '\0');
            uint64_t read = 0;
            if (!contents.empty() && !file.Read(contents.size(), &contents[0], &read))
                return "<unreadable>";
            contents.resize(size_t(read));
            return contents;
        }

        // Folders get a trailing "/", so comparing one list checks names, kinds and order
        // together. A failed enumeration adds "<failed>", which tells it apart from an empty
        // folder.
        static std::vector<std::string> List(const char* path, bool recursive, uint32_t flags = 0)
        {
            dynamic_array<FileEntryInfo> infos(kMemTempAlloc);
            std::vector<std::string> paths;
            if (!GetFileSystem().Enumerate(path, infos, recursive, flags))
                paths.push_back("<failed>");
            for (const FileEntryInfo& info : infos)
                paths.push_back(std::string(info.path) + (info.isDirectory ? "/" : ""));
            return paths;
        }

        static bool MakeFolder(const char* path)
        {
            FileEntry entry(path);
            return entry.CreateDirectory();
        }

        static bool Delete(const char* path, bool recursive)
        {
            FileEntry entry(path);
            return entry.Delete(recursive);
        }

        static bool Exists(const char* path)
        {
            FileEntry entry(path);
            return entry.Exists();
        }

        MemoryFileSystem* m_Memory = nullptr;
    };
}

TEST_F(Files_MemoryFileSystem, NamesIgnoreLetterCaseAndOneTrailingSlash)
{
    ASSERT_TRUE(WriteFile("mem:/Bundles/Level.Data", "abc"));
    EXPECT_EQ(ReadFile("mem:/bundles/level.data"), "abc");
    // The prefix is compared with its letter case, unlike the names behind it, so this is no
    // memory path.
    EXPECT_EQ(ReadFile("MEM:/bundles/level.data"), "<refused>") << "the prefix itself is not a name";

    EXPECT_TRUE(MakeFolder("mem:/Folder/"));
    // Both spellings give the key "folder", and creating a node that exists fails instead of
    // succeeding quietly.
    EXPECT_FALSE(MakeFolder("mem:/FOLDER")) << "the same folder again";
    FileEntry folder("mem:/folder/");
    EXPECT_TRUE(folder.IsDirectory());

    struct Case
    {
        const char* path;
        const char* key;
    };
    const Case cases[] = {
        {"mem:/", ""}, {"mem:", ""}, {"mem://A/B/", "a/b"}, {"mem:/a//", "a/"}, {"Relative/Name", "relative/name"},
        // The prefix counts only where a path begins.
        {"cache/mem:/X", "cache/mem:/x"}, {"/mem:/x", "mem:/x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_Memory->NormalizePath(c.path), c.key) << c.path;
}

TEST_F(Files_MemoryFileSystem, PrefixIsRecognisedOnlyAtTheStartOfAPath)
{
    EXPECT_TRUE(m_Memory->IsHandled("mem:/x"));
    EXPECT_TRUE(m_Memory->IsAbsolute("mem:/x"));
    EXPECT_FALSE(m_Memory->IsHandled("cache/mem:/x"));
    EXPECT_FALSE(m_Memory->IsHandled("/tmp/mem:/x"));
    EXPECT_EQ(GetFileSystem().FindHandler("mem:/x"), m_Memory);
    // Path puts the name below a local folder, so the prefix no longer starts the path and the
    // root handler takes it.
    EXPECT_EQ(GetFileSystem().FindHandler(Path("mem:/x").c_str()), GetFileSystem().GetRootHandler());

    // A local folder whose name holds the prefix stays a local folder.
    const std::string local = Path("mem:");
    ASSERT_TRUE(CreateDirectoryAtPath(local.c_str()));
    EXPECT_TRUE(IsFolder(local));
    // A count of zero shows that creating the local folder did not add a node to the memory tree.
    EXPECT_EQ(m_Memory->GetNodeCount(), 0u);
}

TEST_F(Files_MemoryFileSystem, WritersExcludeOthersButMayJoinReaders)
{
    ASSERT_TRUE(WriteFile("mem:/f", "data"));

    FileAccessor writer;
    ASSERT_TRUE(writer.Open("mem:/f", kReadWritePermission));
    // The probe is never opened; it only names the node, so it can ask for the lock state before
    // and after the close.
    FileEntry probe("mem:/f");
    EXPECT_TRUE(probe.IsLocked());
    {
        FileAccessor second;
        EXPECT_FALSE(second.Open("mem:/f", kWritePermission)) << "second writer";
        EXPECT_EQ(second.GetEntry().GetError(), kFileSystemErrorNone) << "refusals leave no error";
        FileAccessor reader;
        // The upper-case name reaches the same node, so another spelling is no way round the
        // writer.
        EXPECT_FALSE(reader.Open("mem:/F", kReadPermission)) << "reader while written";
    }
    ASSERT_TRUE(writer.Close());
    EXPECT_FALSE(probe.IsLocked());

    FileAccessor readerA, readerB;
    ASSERT_TRUE(readerA.Open("mem:/f", kReadPermission));
    ASSERT_TRUE(readerB.Open("mem:/f", kReadPermission)) << "several readers";
    FileAccessor joiningWriter;
    // Only the writing state refuses a new writer, and the node is still in the reading state
    // here. Append mode starts at position 4, behind "data".
    ASSERT_TRUE(joiningWriter.Open("mem:/f", kAppendPermission)) << "a writer may join readers";
    uint64_t written = 0;
    ASSERT_TRUE(joiningWriter.Write(4, "MORE", &written));

    // Readers see the writer's bytes at once.
    char buffer[8] = {};
    uint64_t read = 0;
    // Four old and four new bytes exactly fill the eight asked for. The reader shares the store
    // with the writer and needs no reopening.
    ASSERT_TRUE(readerA.ReadAt(0, 8, buffer, &read));
    EXPECT_EQ(std::string(buffer, size_t(read)), "dataMORE");

    // The writer leaves first while two readers stay open, so the node is not closed until the
    // second reader goes.
    ASSERT_TRUE(joiningWriter.Close());
    ASSERT_TRUE(readerA.Close());
    ASSERT_TRUE(readerB.Close());
    // The last close frees the file for a writer again.
    FileAccessor again;
    EXPECT_TRUE(again.Open("mem:/f", kWritePermission));
}

TEST_F(Files_MemoryFileSystem, RefusedOpens)
{
    FileAccessor missing;
    EXPECT_FALSE(missing.Open("mem:/missing", kReadPermission));
    EXPECT_EQ(missing.GetEntry().GetError(), kFileSystemErrorNone);

    ASSERT_TRUE(MakeFolder("mem:/dir"));
    FileAccessor folderWriter;
    EXPECT_FALSE(folderWriter.Open("mem:/dir", kWritePermission));
    FileAccessor rootWriter;
    // The root is a folder node with an empty key and is refused like other folders.
    EXPECT_FALSE(rootWriter.Open("mem:/", kAppendPermission));
    FileAccessor badMode;
    EXPECT_FALSE(badMode.Open("mem:/new", FilePermission(7)));

    // A folder opens for reading and reads nothing.
    FileAccessor folderReader;
    // A folder node has no data, so the memory file makes an empty store of its own and the open
    // succeeds.
    ASSERT_TRUE(folderReader.Open("mem:/dir", kReadPermission));
    char c;
    // Starts at 1 so that the zero checked below must have been stored by the call.
    uint64_t read = 1;
    EXPECT_TRUE(folderReader.Read(1, &c, &read));
    EXPECT_EQ(read, 0u);
}

TEST_F(Files_MemoryFileSystem, ModesDecideWhatAFileMayDo)
{
    ASSERT_TRUE(WriteFile("mem:/m", "0123456789"));
    char buffer[16];
    uint64_t count = 0;

    FileAccessor reader;
    ASSERT_TRUE(reader.Open("mem:/m", kReadPermission));
    EXPECT_FALSE(reader.Write(1, "x", &count));
    EXPECT_FALSE(reader.SetLength(0));
    reader.Close();

    FileAccessor appender;
    ASSERT_TRUE(appender.Open("mem:/m", kAppendPermission));
    EXPECT_EQ(appender.Position(), 10u) << "append opens at the end";
    EXPECT_FALSE(appender.Read(1, buffer, &count)) << "append cannot read";
    // The write at offset 0 overwrites the first byte and leaves the length at 10; append mode
    // does not redirect it to the end.
    ASSERT_TRUE(appender.WriteAt(0, 1, "A", &count)) << "append writes where it is told";
    appender.Close();
    EXPECT_EQ(ReadFile("mem:/m"), "A123456789");

    FileAccessor updater;
    ASSERT_TRUE(updater.Open("mem:/m", kReadWritePermission));
    EXPECT_EQ(updater.Size(), 10u) << "read-write keeps the bytes";
    // Only two bytes lie between offset 8 and the size of 10. The read succeeds with that count
    // instead of failing for the missing 14.
    ASSERT_TRUE(updater.ReadAt(8, 16, buffer, &count));
    EXPECT_EQ(count, 2u);
    updater.Close();

    FileAccessor truncater;
    ASSERT_TRUE(truncater.Open("mem:/m", kWritePermission));
    EXPECT_EQ(truncater.Size(), 0u) << "write starts empty";
    // The mode refuses this read, not the empty file: in a readable mode a read at the end returns
    // true with 0 bytes.
    EXPECT_FALSE(truncater.Read(1, buffer, &count));
}

TEST_F(Files_MemoryFileSystem, SeekAllowsExactlyTheSize)
{
    ASSERT_TRUE(WriteFile("mem:/s", std::string(100, 's')));
    FileAccessor file;
    ASSERT_TRUE(file.Open("mem:/s", kReadPermission));

    struct Case
    {
        int64_t offset;
        FileOrigin origin;
        bool ok;
        uint64_t position;
    };
    // The rows run in order on one open file, and a failed seek must keep the position of the row
    // before. From the end, 30 gives 100 - 30 = 70, while -1 would give 101 and fails. From 70, a
    // current offset of 30 reaches exactly 100, and one more step fails.
    const Case cases[] = {
        {100, kBeginning, true, 100}, {101, kBeginning, false, 100}, {-1, kBeginning, false, 100},
        {0, kEnd, true, 100},         {30, kEnd, true, 70},          {101, kEnd, false, 70},
        {-1, kEnd, false, 70},        {30, kCurrent, true, 100},     {1, kCurrent, false, 100},
        {-100, kCurrent, true, 0},    {-1, kCurrent, false, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(file.Seek(c.offset, c.origin), c.ok) << c.offset << " from " << c.origin;
        EXPECT_EQ(file.Position(), c.position) << c.offset << " from " << c.origin;
    }

    char buffer[4];
    uint64_t read = 7;
    EXPECT_TRUE(file.ReadAt(100, 4, buffer, &read)) << "a read at the size succeeds";
    EXPECT_EQ(read, 0u);
}

TEST_F(Files_MemoryFileSystem, LastDeletionUnmountsAndNextUseMountsAgain)
{
    ASSERT_TRUE(GetFileSystem().IsMounted(m_Memory));
    ASSERT_TRUE(WriteFile("mem:/a", "1"));
    ASSERT_TRUE(MakeFolder("mem:/dir"));

    EXPECT_TRUE(Delete("mem:/a", false));
    // Folders count as nodes too, so the handler stays mounted until the folder is deleted as
    // well.
    EXPECT_TRUE(GetFileSystem().IsMounted(m_Memory)) << "the folder is still there";
    EXPECT_TRUE(Delete("mem:/dir", false));
    EXPECT_FALSE(GetFileSystem().IsMounted(m_Memory));
    EXPECT_EQ(GetFileSystem().FindHandler("mem:/a"), GetFileSystem().GetRootHandler());

    // This call is what mounts the handler again; just before it, the same path went to the root
    // handler. The same object comes back, so m_Memory stays valid.
    EXPECT_EQ(GetFileSystem().GetMemoryFileSystem(), m_Memory);
    EXPECT_EQ(GetFileSystem().FindHandler("mem:/a"), m_Memory);
}

TEST_F(Files_MemoryFileSystem, DeletingAFolderLeavesSiblingsThatShareItsName)
{
    ASSERT_TRUE(MakeFolder("mem:/a"));
    ASSERT_TRUE(WriteFile("mem:/ab", "sibling"));
    // "!" sorts before "/", so in key order "a!" comes between the folder "a" and its contents
    // such as "a/file". A search for children must therefore match "a/" and must not stop at the
    // first other key.
    ASSERT_TRUE(WriteFile("mem:/a!", "sorts between a and a/"));
    EXPECT_TRUE(Delete("mem:/a", false)) << "only siblings begin with the name";
    EXPECT_TRUE(Exists("mem:/ab"));
    EXPECT_TRUE(Exists("mem:/a!"));

    ASSERT_TRUE(MakeFolder("mem:/a"));
    ASSERT_TRUE(MakeFolder("mem:/a/sub"));
    ASSERT_TRUE(WriteFile("mem:/a/sub/deep", "x"));
    ASSERT_TRUE(WriteFile("mem:/a/file", "y"));
    // The folder holds nodes and the delete is not recursive, so it must be refused before the
    // first node is removed.
    EXPECT_FALSE(Delete("mem:/a", false));
    EXPECT_TRUE(Exists("mem:/a/file")) << "a refused delete removes nothing";
    EXPECT_TRUE(Exists("mem:/a/sub/deep"));

    // The key is "a". This removes "a", "a/file", "a/sub" and "a/sub/deep", but neither "ab" nor
    // "a!".
    EXPECT_TRUE(Delete("mem:/A", true));
    EXPECT_FALSE(Exists("mem:/a"));
    EXPECT_FALSE(Exists("mem:/a/sub/deep"));
    EXPECT_EQ(ReadFile("mem:/ab"), "sibling");
    EXPECT_TRUE(Exists("mem:/a!"));

    EXPECT_FALSE(Delete("mem:/", true)) << "the root stays";
    EXPECT_FALSE(Delete("mem:/missing", false));
}

TEST_F(Files_MemoryFileSystem, OpenFilesKeepTheirBytesThroughDeleteAndMove)
{
    // Keeps the memory file system mounted while the files come and go.
    ASSERT_TRUE(MakeFolder("mem:/keep"));
    ASSERT_TRUE(WriteFile("mem:/old", "old bytes"));
    FileAccessor reader;
    ASSERT_TRUE(reader.Open("mem:/old", kReadPermission));
    // Without the "keep" folder this would delete the last node and unmount the handler, and the
    // next write to "mem:/old" would go to the root handler.
    ASSERT_TRUE(Delete("mem:/old", false));
    ASSERT_TRUE(WriteFile("mem:/old", "new"));
    char buffer[16];
    uint64_t read = 0;
    // The reader holds its own reference to the old store. The new file has the same name but
    // another store, so "new" must not appear here.
    ASSERT_TRUE(reader.ReadAt(0, sizeof(buffer), buffer, &read));
    EXPECT_EQ(std::string(buffer, size_t(read)), "old bytes");
    reader.Close();

    ASSERT_TRUE(WriteFile("mem:/target", "target bytes"));
    FileAccessor targetReader;
    ASSERT_TRUE(targetReader.Open("mem:/target", kReadPermission));
    FileEntry source("mem:/old");
    FileEntry target("mem:/Target");
    // The target is open for reading only, which does not block the move; a writer on it would.
    // "Target" and "target" are one key, so the existing node gets the bytes.
    ASSERT_TRUE(m_Memory->Move(source, target));
    EXPECT_FALSE(Exists("mem:/old"));
    EXPECT_EQ(ReadFile("mem:/target"), "new") << "a move replaces the target's bytes";
    ASSERT_TRUE(targetReader.ReadAt(0, sizeof(buffer), buffer, &read));
    EXPECT_EQ(std::string(buffer, size_t(read)), "target bytes") << "the open file keeps the replaced bytes";
}

TEST_F(Files_MemoryFileSystem, RefusedMoves)
{
    ASSERT_TRUE(WriteFile("mem:/src", "s"));
    ASSERT_TRUE(WriteFile("mem:/busy", "b"));
    ASSERT_TRUE(MakeFolder("mem:/dir"));
    FileAccessor writer;
    // Append mode marks the node as written but keeps its bytes, so the check for "b" further down
    // still holds.
    ASSERT_TRUE(writer.Open("mem:/busy", kAppendPermission));

    struct Case
    {
        const char* source;
        const char* target;
    };
    const Case refused[] = {
        {"mem:/src", "mem:/dir"},  // onto a folder
        {"mem:/src", "mem:/busy"}, // onto a file being written
        {"mem:/src", "mem:/SRC"},  // onto itself
        {"mem:/dir", "mem:/x"},    // a folder
        {"mem:/missing", "mem:/x"},
        {"mem:/", "mem:/x"},
    };
    for (const Case& c : refused)
    {
        FileEntry source(c.source);
        FileEntry target(c.target);
        EXPECT_FALSE(m_Memory->Move(source, target)) << c.source << " -> " << c.target;
    }
    // A refused move must leave the source in place, including the move onto itself, where
    // dropping the target's bytes would lose the file.
    EXPECT_EQ(ReadFile("mem:/src"), "s");
    writer.Close();
    EXPECT_EQ(ReadFile("mem:/busy"), "b");

    // A writer keeps writing into the bytes it opened after they moved.
    FileAccessor movingWriter;
    ASSERT_TRUE(movingWriter.Open("mem:/src", kAppendPermission));
    FileEntry source("mem:/src");
    FileEntry target("mem:/moved");
    // A writer on the source does not block the move, though a writer on the target does.
    ASSERT_TRUE(m_Memory->Move(source, target));
    uint64_t written = 0;
    ASSERT_TRUE(movingWriter.Write(1, "+", &written));
    movingWriter.Close();
    EXPECT_EQ(ReadFile("mem:/moved"), "s+");
    // After the move and the writer's close, the node under the new name must not stay marked as
    // written, or later opens of it would be refused.
    EXPECT_FALSE(target.IsLocked());
}

TEST_F(Files_MemoryFileSystem, EnumerationListsOnlyWhatLiesInsideTheFolder)
{
    ASSERT_TRUE(MakeFolder("mem:/a"));
    ASSERT_TRUE(MakeFolder("mem:/a/sub"));
    ASSERT_TRUE(WriteFile("mem:/a/x", "1"));
    ASSERT_TRUE(WriteFile("mem:/a/sub/y", "2"));
    // Opening a file for writing creates only its own node; no folder node "ab" appears.
    ASSERT_TRUE(WriteFile("mem:/ab/z", "sibling folder's file"));
    ASSERT_TRUE(WriteFile("mem:/a!", "sibling"));

    // Entries come in key order, so "a/sub" precedes "a/x". "a/sub/y" lies a level deeper and
    // needs the recursive listing.
    EXPECT_EQ(List("mem:/a", false), (std::vector<std::string>{"mem:/a/sub/", "mem:/a/x"}));
    EXPECT_EQ(List("mem:/A/", true), (std::vector<std::string>{"mem:/a/sub/", "mem:/a/sub/y", "mem:/a/x"}));
    // "ab" itself was never made: its file is no direct child of the root.
    EXPECT_EQ(List("mem:/", false), (std::vector<std::string>{"mem:/a/", "mem:/a!"}));
    EXPECT_EQ(List("mem:/a", true, kSkipVisibleFiles), (std::vector<std::string>{"mem:/a/sub/"}));
    EXPECT_EQ(List("mem:/nothing", false), (std::vector<std::string>{"<failed>"}));

    // A relative request path lists node keys.
    FileEntry relative("a");
    // The path has no prefix that would select the memory handler, so the entry is bound to it by
    // hand.
    relative.Bind(m_Memory, m_Memory);
    dynamic_array<FileEntryInfo> infos(kMemTempAlloc);
    uint64_t context = 0;
    ASSERT_TRUE(m_Memory->Enumerate(relative, infos, false, &context, 0));
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_STREQ(infos[0].path, "a/sub");
    EXPECT_STREQ(infos[1].path, "a/x");
}

TEST_F(Files_MemoryFileSystem, PathQueries)
{
    ASSERT_TRUE(MakeFolder("mem:/dir"));
    ASSERT_TRUE(WriteFile("mem:/dir/file", "12345"));

    std::string parent;
    EXPECT_TRUE(m_Memory->GetParentPath("mem:/dir/file", parent));
    EXPECT_EQ(parent, "mem:/dir");
    EXPECT_FALSE(m_Memory->GetParentPath("mem:/nowhere/file", parent));
    // The parent's key is empty here, which is the root node, and that exists without being
    // created.
    EXPECT_TRUE(m_Memory->GetParentPath("mem:/dir", parent)) << "the root is a parent";

    EXPECT_STREQ(m_Memory->GetFileName("mem:/dir/file"), "file");
    // A backslash also separates the file name, although memory paths are written with slashes.
    EXPECT_STREQ(m_Memory->GetFileName("dir\\file"), "file");
    EXPECT_EQ(m_Memory->ToAbsolute("dir/file"), "mem:/dir/file");
    EXPECT_STREQ(m_Memory->GetName(), "Memory");

    FileEntry file("mem:/dir/file");
    // No file is open through this entry, so the size comes from the node's store.
    EXPECT_EQ(file.Size(), 5u);
    EXPECT_FALSE(file.IsDirectory());
    EXPECT_FALSE(file.CreateFile()) << "exists already";
    // Explicit locks are refused; IsLocked tells only whether a file is being written.
    EXPECT_FALSE(file.Lock(kFileLockShared));
    EXPECT_EQ(m_Memory->GetModificationTime(file), DateTime());
    FileEntry folder("mem:/dir");
    EXPECT_EQ(folder.Size(), 0u);
    FileEntry fresh("mem:/fresh");
    EXPECT_TRUE(fresh.CreateFile());
    EXPECT_EQ(fresh.Size(), 0u);
    EXPECT_FALSE(fresh.IsDirectory());
}

TEST_F(Files_MemoryFileSystem, GrowingFileKeepsWrittenBytesInPlace)
{
    FileAccessor file;
    ASSERT_TRUE(file.Open("mem:/big", kWritePermission));
    std::string chunk(1000, '\0');
    // A hundred writes of 1000 bytes make the store grow step by step. Chunk i holds one letter,
    // so the byte at p must be 'a' + (p / 1000) % 26; offset 2991 lies in chunk 2 and holds 'c'.
    for (int i = 0; i < 100; ++i)
    {
        std::fill(chunk.begin(), chunk.end(), char('a' + i % 26));
        uint64_t written = 0;
        ASSERT_TRUE(file.Write(chunk.size(), chunk.data(), &written));
    }
    file.Close();

    const std::string contents = ReadFile("mem:/big");
    ASSERT_EQ(contents.size(), 100000u);
    // A step just below the chunk size hits each chunk at least once, at an offset that moves:
    // 997, then 1994, which is 994 within chunk 1.
    for (size_t i = 0; i < contents.size(); i += 997)
        ASSERT_EQ(contents[i], char('a' + (i / 1000) % 26)) << i;
}

TEST_F(Files_MemoryFileSystem, ConcurrentReaderSeesEveryByteTheWriterStores)
{
    // The reader opens first, the writer joins; the writer appends a
    // position-derived pattern while the reader follows behind it.
    FileEntry live("mem:/live");
    // A read open needs an existing node, so the empty file is created first.
    ASSERT_TRUE(live.CreateFile());
    FileAccessor reader;
    ASSERT_TRUE(reader.Open("mem:/live", kReadPermission));
    FileAccessor writer;
    // The order of the two opens matters: a reader is refused once a writer is in, while a writer
    // may join a reader.
    ASSERT_TRUE(writer.Open("mem:/live", kReadWritePermission));

    const uint64_t total = 3 * 1024 * 1024 + 77;
    std::thread producer([&writer, total]() {
        std::vector<uint8_t> chunk;
        uint64_t position = 0;
        size_t size = 1;
        while (position < total)
        {
            // Sizes vary between 4099 and 24109 bytes: 4100, 8199, 12298, 16397, 20496, then 4584.
            // Together with the odd total this puts the write boundaries at uneven offsets.
            size = size % 20011 + 4099;
            chunk.resize(size_t(std::min<uint64_t>(size, total - position)));
            // Each byte follows from its file offset alone, so the reader can check it without
            // sharing data with the writer. Offsets 0, 1 and 2 give 0, 16 and 32.
            for (size_t i = 0; i < chunk.size(); ++i)
                chunk[i] = uint8_t((position + i) * 131 >> 3);
            uint64_t written = 0;
            if (!writer.Write(chunk.size(), chunk.data(), &written) || written != chunk.size())
                return;
            position += written;
        }
    });

    std::vector<uint8_t> buffer(6000);
    uint64_t position = 0;
    uint64_t mismatches = 0;
    while (position < total)
    {
        uint64_t read = 0;
        ASSERT_TRUE(reader.ReadAt(position, buffer.size(), buffer.data(), &read));
        // Zero bytes means that the reader has caught up with the writer, not that the file is
        // complete, so it tries the same position again.
        if (read == 0)
        {
            std::this_thread::yield();
            continue;
        }
        // Mismatches are counted and checked once after the loop, instead of running an assertion
        // for each of about three million bytes.
        for (uint64_t i = 0; i < read; ++i)
            mismatches += buffer[size_t(i)] != uint8_t((position + i) * 131 >> 3);
        position += read;
    }
    producer.join();
    EXPECT_EQ(mismatches, 0u);
    EXPECT_EQ(position, total);
    EXPECT_EQ(writer.Size(), total);
}

TEST_F(Files_MemoryFileSystem, ConcurrentOpensKeepTheWriterExclusive)
{
    ASSERT_TRUE(WriteFile("mem:/contended", "x"));
    std::atomic<int> writersInside{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> writes{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&]() {
            for (int i = 0; i < 500; ++i)
            {
                FileAccessor file;
                // A refusal is the normal result while another thread writes; that attempt is just
                // given up.
                if (!file.Open("mem:/contended", kReadWritePermission))
                    continue;
                // fetch_add returns the count before this thread, so a value other than 0 means
                // that two writers had the file open together.
                if (writersInside.fetch_add(1) != 0)
                    ++overlaps;
                uint64_t written = 0;
                file.WriteAt(0, 1, "y", &written);
                ++writes;
                // The count drops before the close. The other way round, a thread that opens right
                // after the close could still see 1 and report an overlap that never happened.
                writersInside.fetch_sub(1);
                file.Close();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(overlaps.load(), 0);
    // Without this check the test would also pass if each open had been refused.
    EXPECT_GT(writes.load(), 0);
    FileEntry entry("mem:/contended");
    EXPECT_FALSE(entry.IsLocked());
}

TEST_F(Files_MemoryFileSystem, MemoryFileEntryOverCallersBytes)
{
    char bytes[12] = "hello world";
    // The size of 11 leaves the terminating zero, the twelfth byte of the array, outside the file.
    FileEntry entry = CreateMemoryFileEntry(kMemFile, kReadWritePermission, bytes, 11, false);
    FileAccessor file;
    ASSERT_TRUE(file.Open(entry, kReadWritePermission));
    char buffer[16] = {};
    uint64_t count = 0;
    ASSERT_TRUE(file.ReadAt(6, 16, buffer, &count));
    EXPECT_EQ(std::string(buffer, size_t(count)), "world");

    // The borrowed buffer is written in place and never past its end.
    ASSERT_TRUE(file.WriteAt(6, 10, "WORLD-and-more", &count));
    EXPECT_EQ(count, 5u);
    EXPECT_STREQ(bytes, "hello WORLD");
    ASSERT_TRUE(file.Close());

    // An owned buffer is the entry's to free.
    void* owned = MallocLabeled(4, 16, kMemFile);
    std::memcpy(owned, "own!", 4);
    FileEntry ownedEntry = CreateMemoryFileEntry(kMemFile, kReadPermission, owned, 4, true);
    FileAccessor ownedFile;
    ASSERT_TRUE(ownedFile.Open(ownedEntry, kReadPermission));
    EXPECT_EQ(ownedFile.Size(), 4u);
    EXPECT_TRUE(ownedFile.Close());
}
