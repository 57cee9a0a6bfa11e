/*
 * Packs known files into archives on disk, mounts them and compares what comes back with the
 * source bytes. Some tests go through the global file system, where the player data archive sits
 * in a chain over the device's own files; others build an ArchiveFileSystem of their own and bind
 * each entry to it by hand. The expected contents come from the same file lists the archives were
 * written from, so the order of those lists matters wherever a test picks a file by index. The
 * fixture supplies the data folder, and the archive file lies inside the folder it is mounted
 * over.
 */
#include "Runtime/Files/Archive/ArchiveFileSystem.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/Testing/ArchiveTestBuilders.h"
#include "Runtime/Files/Testing/FilesTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace FilesTest;
using archivebuild::Files;

namespace
{
    // Tests outside the parameterised suite pick rows by index (0, 1 and 2), so a new row belongs
    // at the end. The name also becomes part of the test name.
    const archivebuild::Layout kArchiveFsLayouts[] = {
        {"Lz4ChunksInfoAtEnd", false, false, kCompressionLz4, 16384},
        {"Lz4ChunksInfoAfterHeader", true, false, kCompressionLz4, 16384},
        {"StoredChunksInfoAtEnd", false, false, kCompressionNone, 10000},
        {"StreamedInfoAfterHeader", true, true, kCompressionNone, 0},
        {"StreamedInfoAtEnd", false, true, kCompressionNone, 0},
    };

    // Index 0 (70000 bytes) and index 1 (level0, 50001 bytes) are used directly by the tests. A
    // trailing "/" marks a folder node, and "empty" covers a file of no bytes.
    Files ArchiveFsPlayerDataFiles()
    {
        return {
            {"globalgamemanagers", archivebuild::TextOfSize(70000, 1)},
            {"level0", archivebuild::TextOfSize(50001, 2)},
            {"Resources/", ""},
            {"Resources/quarn_builtin_extra", archivebuild::TextOfSize(40000, 3)},
            {"sharedassets0.assets", archivebuild::TextOfSize(12345, 4)},
            {"empty", ""},
        };
    }

    // Failures come back as marker texts that equal none of the test contents, so a caller needs a
    // single comparison to catch a failed open, a failed read and wrong bytes.
    std::string ArchiveFsReadWhole(const std::string& path, bool* opened = nullptr)
    {
        FileAccessor file;
        if (opened != nullptr)
            *opened = false;
        if (!file.Open(path.c_str(), kReadPermission))
            return "<unopened>";
        if (opened != nullptr)
            *opened = true;
        std::string text(size_t(file.Size()), '\0');
        uint64_t read = 0;
        // An empty file skips the read and returns "", which is its correct content.
        if (!text.empty() && !file.Read(text.size(), &text[0], &read))
            return "<failed>";
        // Cutting to the count really read makes a short read differ from the expected text
        // instead of hiding behind zero bytes.
        text.resize(size_t(read));
        return text;
    }

    class Files_ArchiveFileSystem : public FileSystemFixture
    {
    protected:
        void SetUp() override
        {
            FileSystemFixture::SetUp();
            // The folder exists on the device and is also the mount point, so one path can name a
            // node, a device file or both.
            m_Data = Path("Data");
            ASSERT_EQ(mkdir(m_Data.c_str(), 0755), 0);
            m_Archive = m_Data + "/data.quarn3d";
        }

        void MountPlayerData(const archivebuild::Layout& layout, const Files& files)
        {
            ASSERT_TRUE(archivebuild::WriteArchive(m_Archive, layout, files));
            // The handler shows whether the mount worked: it stays null after a failed one.
            GetFileSystem().MountPlayerDataArchive(m_Data.c_str(), m_Archive.c_str());
            ASSERT_NE(GetFileSystem().GetPlayerDataArchiveHandler(), nullptr);
        }

        std::string m_Data;
        std::string m_Archive;
    };

    // Kept apart from the plain fixture so that just the tests written with TEST_P repeat for each
    // layout.
    class Files_ArchiveFileSystemLayouts : public Files_ArchiveFileSystem, public testing::WithParamInterface<archivebuild::Layout>
    {
    };
}

TEST_P(Files_ArchiveFileSystemLayouts, NodesReadBackByteExactOnSeveralThreads)
{
    const Files files = ArchiveFsPlayerDataFiles();
    MountPlayerData(GetParam(), files);
    FileSystem::SetCurrentDirectory(m_Data.c_str());

    // Absolute and relative paths reach the same node, through the chain.
    FileEntry absolute((m_Data + "/level0").c_str());
    FileEntry relative("level0");
    // An entry that is not open belongs to the chain. Opening hands it to the member that took it,
    // as OpenFilesFollowTheNodeRange checks.
    EXPECT_STREQ(absolute.GetHandler()->GetName(), "Chain");
    EXPECT_TRUE(absolute.Exists());
    EXPECT_TRUE(relative.Exists());
    EXPECT_EQ(absolute.Size(), 50001u);
    EXPECT_EQ(relative.Size(), 50001u);
    EXPECT_EQ(ArchiveFsReadWhole("level0"), files[1].second);

    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        // The thread number is copied because the loop changes it while threads run. The rest is
        // captured by reference, which holds because the threads are joined before those locals go
        // away.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round)
            {
                for (size_t i = 0; i < files.size(); ++i)
                {
                    // Each thread starts at a different file, so different nodes are read through
                    // the shared reader at once: thread 0 begins with globalgamemanagers, thread 1
                    // with level0.
                    const auto& file = files[(i + t) % files.size()];
                    if (file.first.back() == '/')
                        continue;
                    if (ArchiveFsReadWhole(m_Data + "/" + file.first) != file.second)
                        ++mismatches;
                }
                // Pieces that start inside one block and end in another.
                FileAccessor reader;
                if (!reader.Open((m_Data + "/globalgamemanagers").c_str(), kReadPermission))
                {
                    ++mismatches;
                    continue;
                }
                std::string piece(3001, '\0');
                // The bound keeps each piece wholly inside the node, so anything less than 3001
                // bytes is an error. Thread 0 reads seven pieces, at 0, 9973 and so on up to
                // 59838; the next start, 69811, would run past 70000.
                for (uint64_t at = 17 * t; at + piece.size() <= files[0].second.size(); at += 9973)
                {
                    uint64_t read = 0;
                    if (!reader.ReadAt(at, piece.size(), &piece[0], &read) || read != piece.size()
                        || piece != files[0].second.substr(size_t(at), piece.size()))
                        ++mismatches;
                }
            }
        });
    }
    // Joining comes before the count is checked, so no thread can still add to it.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

// googletest accepts only letters, digits and underscores in these names, and they must differ
// from each other.
INSTANTIATE_TEST_SUITE_P(WriterLayouts, Files_ArchiveFileSystemLayouts, testing::ValuesIn(kArchiveFsLayouts),
                         [](const testing::TestParamInfo<archivebuild::Layout>& info) { return std::string(info.param.name); });

TEST_F(Files_ArchiveFileSystem, LegacyLayoutsMountAndReadBack)
{
    const Files files = {{"CAB-legacy", archivebuild::TextOfSize(90000, 7)}, {"level0", archivebuild::TextOfSize(3000, 8)}};
    for (bool web : {false, true})
    {
        const std::string path = Path(web ? "web.quarn3d" : "raw.quarn3d");
        WriteText(path, archivebuild::LegacyArchive(web, files));
        // A new instance for each layout, so the second round starts with no nodes from the first.
        ArchiveFileSystem archive("/legacy");
        ASSERT_TRUE(archive.MountArchive(path.c_str(), nullptr)) << web;
        ASSERT_TRUE(archive.HasReaders());
        for (const auto& file : files)
        {
            FileEntry entry(("/legacy/" + file.first).c_str());
            // This instance is not part of the global chain, so the entry has to be bound to it
            // before use.
            archive.BindEntry(entry);
            // Nothing is open yet, so this size comes from the node itself.
            EXPECT_EQ(archive.Size(entry), file.second.size());
            ASSERT_TRUE(archive.Open(entry, kReadPermission, 0)) << file.first;
            std::string text(file.second.size(), '\0');
            uint64_t read = 0;
            EXPECT_TRUE(archive.Read(entry, text.size(), &text[0], &read));
            EXPECT_EQ(text, file.second) << web << " " << file.first;
            EXPECT_TRUE(archive.Close(entry));
        }
    }
}

TEST_F(Files_ArchiveFileSystem, MountingTwiceAndBadArchivesAreRefused)
{
    const archivebuild::Layout layout = kArchiveFsLayouts[0];
    ASSERT_TRUE(archivebuild::WriteArchive(m_Archive, layout, ArchiveFsPlayerDataFiles()));

    {
        // The scope ends this instance, and with it the reader it mounted, before the same archive
        // is mounted through the global file system.
        ArchiveFileSystem archive(m_Data.c_str());
        EXPECT_TRUE(archive.MountArchive(m_Archive.c_str(), nullptr));
        EXPECT_FALSE(archive.MountArchive(m_Archive.c_str(), nullptr)) << "same archive path";
    }

    // Through the file system: the second mount and an unreadable archive
    // print their messages and change nothing.
    {
        ConsoleCapture console;
        GetFileSystem().MountPlayerDataArchive(m_Data.c_str(), m_Archive.c_str());
        FileSystemHandler* mounted = GetFileSystem().GetPlayerDataArchiveHandler();
        ASSERT_NE(mounted, nullptr);
        EXPECT_STREQ(mounted->GetName(), "Archive");
        GetFileSystem().MountPlayerDataArchive(m_Data.c_str(), m_Archive.c_str());
        // The whole console text is compared, so the first mount must have printed nothing.
        EXPECT_EQ(console.Get(), "Player data archive is already mounted!");
    }
    // Starts again without a player data archive. Otherwise the handler mounted above would still
    // be there and the null checks below could not hold.
    DestroyFileSystem();
    CreateFileSystem();

    // Node paths that climb out of the archive or start at the root.
    for (const char* bad : {"../outside", "a/../../b", "/etc/passwd"})
    {
        // The first node is a good one, so this shows that one bad path refuses the whole archive
        // and not just its own node.
        ASSERT_TRUE(archivebuild::WriteArchive(m_Archive, layout, {{"fine", "x"}, {bad, "y"}})) << bad;
        ConsoleCapture console;
        GetFileSystem().MountPlayerDataArchive(m_Data.c_str(), m_Archive.c_str());
        EXPECT_EQ(console.Get(), "Failed to install Player data archive: " + m_Archive + "!\n") << bad;
        EXPECT_EQ(GetFileSystem().GetPlayerDataArchiveHandler(), nullptr);
        // With no archive installed the local handler is the root itself, with no chain in front.
        // That also lets the next round start without rebuilding the file system.
        EXPECT_EQ(GetFileSystem().GetRootHandler(), static_cast<FileSystemHandler*>(GetFileSystem().GetLocalHandler()));
    }
    // A node standing where the archive file itself lies is left out, or
    // opening the archive would open that node, which opens the archive.
    ASSERT_TRUE(archivebuild::WriteArchive(m_Archive, layout, {{"level0", "scene"}, {"data.quarn3d", "not me"}}));
    GetFileSystem().MountPlayerDataArchive(m_Data.c_str(), m_Archive.c_str());
    ASSERT_NE(GetFileSystem().GetPlayerDataArchiveHandler(), nullptr);
    EXPECT_EQ(ArchiveFsReadWhole(m_Data + "/level0"), "scene");
    {
        FileEntry self(m_Archive.c_str());
        EXPECT_FALSE(GetFileSystem().GetPlayerDataArchiveHandler()->Exists(self));
        // The sizes tell the two apart: the node left out holds the 6 bytes "not me", while the
        // device's file is the whole archive.
        EXPECT_EQ(self.Size(), ReadText(m_Archive).size()) << "the device's file";
    }
    DestroyFileSystem();
    CreateFileSystem();

    // Not an archive at all: the reader says why.
    WriteText(m_Archive, "QuarnZip and more bytes");
    // The text shares its first letters with the real signatures but matches none of them, so the
    // header is refused.
    LogCapture log;
    GetFileSystem().MountPlayerDataArchive(m_Data.c_str(), m_Archive.c_str());
    EXPECT_TRUE(log.Contains("Unable to read header from archive file: " + m_Archive));
    EXPECT_EQ(GetFileSystem().GetPlayerDataArchiveHandler(), nullptr);
}

TEST_F(Files_ArchiveFileSystem, OpenFilesFollowTheNodeRange)
{
    const Files files = ArchiveFsPlayerDataFiles();
    MountPlayerData(kArchiveFsLayouts[0], files);
    FileSystemHandler* archive = GetFileSystem().GetPlayerDataArchiveHandler();

    FileAccessor level;
    ASSERT_TRUE(level.Open((m_Data + "/level0").c_str(), kReadPermission));
    EXPECT_STREQ(level.GetEntry().GetHandler()->GetName(), "Archive") << "the member that opened it";
    // 50001, the figure the positions below are worked from.
    const uint64_t size = files[1].second.size();

    struct SeekCase
    {
        int64_t offset;
        FileOrigin origin;
        bool ok;
        uint64_t position;
    };
    // The cases run in order on one open file, and a refused seek must leave the position of the
    // case before. So -1 from the beginning stays at 50000, then -2 from there gives 49998. The
    // last two cases would overflow a plain signed sum or difference and must be refused without
    // moving.
    const SeekCase seeks[] = {
        {0, kEnd, false, 0},  // the end itself is no valid position
        {1, kEnd, true, size - 1},
        {0, kBeginning, true, 0},
        {int64_t(size), kBeginning, false, 0},
        {int64_t(size) - 1, kBeginning, true, size - 1},
        {-1, kBeginning, false, size - 1},
        {-2, kCurrent, true, size - 3},
        {INT64_MIN, kEnd, false, size - 3},
        {INT64_MAX, kCurrent, false, size - 3},
    };
    for (const SeekCase& seek : seeks)
    {
        EXPECT_EQ(level.Seek(seek.offset, seek.origin), seek.ok) << seek.offset << " from " << seek.origin;
        EXPECT_EQ(level.Position(), seek.position) << seek.offset << " from " << seek.origin;
    }

    char bytes[16];
    // A value no read here can return, so the 0 checked below must have been written by the call.
    uint64_t read = 99;
    EXPECT_TRUE(level.ReadAt(size, sizeof(bytes), bytes, &read)) << "at the end";
    EXPECT_EQ(read, 0u);
    EXPECT_FALSE(level.ReadAt(size + 1, sizeof(bytes), bytes, &read)) << "past the end";
    EXPECT_EQ(read, 0u);
    // Asks for 16 bytes at 49997, where the node has 4 left.
    ASSERT_TRUE(level.ReadAt(size - 4, sizeof(bytes), bytes, &read)) << "cut at the node's end, not the stream's";
    EXPECT_EQ(read, 4u);
    EXPECT_EQ(std::string(bytes, 4), files[1].second.substr(size_t(size) - 4));
    // ReadAt moves the position too: 49997 plus 4 is 50001, the end, a place Seek itself refuses
    // to go.
    EXPECT_EQ(level.Position(), size);
    uint64_t written = 0;
    EXPECT_FALSE(level.Write(1, bytes, &written));
    EXPECT_FALSE(level.SetLength(0));
    EXPECT_TRUE(level.Close());
    EXPECT_EQ(level.GetEntry().GetFile(), nullptr);

    // Writing under the data folder reaches the device, never the archive.
    FileEntry entry((m_Data + "/level0").c_str());
    EXPECT_FALSE(archive->Open(entry, kWritePermission, 0));
    // Refusing the mode leaves no error on the entry, unlike Move below, which sets one on its
    // source.
    EXPECT_EQ(entry.GetError(), 0u);
    FileEntry target((m_Data + "/level9").c_str());
    EXPECT_FALSE(archive->Move(entry, target));
    EXPECT_EQ(entry.GetError(), uint32_t(kFileSystemErrorNotSupported));
    EXPECT_FALSE(archive->Close(entry)) << "nothing open";

    // Queries on paths.
    FileEntry folder((m_Data + "/Resources").c_str());
    // The node was written as "Resources/" but is found without the slash.
    EXPECT_TRUE(archive->IsDirectory(folder));
    EXPECT_FALSE(archive->IsDirectory(entry));
    std::string parent;
    EXPECT_TRUE(archive->GetParentPath((m_Data + "/Resources/quarn_builtin_extra").c_str(), parent));
    // The parent comes back in the form of the path asked for, data folder included, not as a bare
    // node key.
    EXPECT_EQ(parent, m_Data + "/Resources");
    EXPECT_FALSE(archive->GetParentPath((m_Data + "/level0").c_str(), parent)) << "the data folder is no node";
    EXPECT_EQ(archive->ToAbsolute("level0"), m_Data + "/level0");
    EXPECT_TRUE(archive->IsAbsolute((m_Data + "/x").c_str()));
    EXPECT_FALSE(archive->IsAbsolute("x"));
}

TEST_F(Files_ArchiveFileSystem, EnumerationListsKeysInOrder)
{
    // The names are chosen to collide: foo.txt and foo2 share the prefix of the folder foo without
    // lying in it, and the last four serve the skip flags.
    const Files files = {
        {"foo/", ""}, {"foo/a", "1"}, {"foo/sub/", ""}, {"foo/sub/b", "2"}, {"foo.txt", "3"}, {"foo2", "4"},
        {".hidden", "5"}, {"CVS/", ""}, {"backup~", "6"}, {"notes.TMP", "7"},
    };
    const std::string path = Path("enum.quarn3d");
    ASSERT_TRUE(archivebuild::WriteArchive(path, kArchiveFsLayouts[2], files));
    ArchiveFileSystem archive("/app/Data/");
    EXPECT_EQ(archive.GetMountPoint(), "/app/Data");
    ASSERT_TRUE(archive.MountArchive(path.c_str(), nullptr));

    // Joins the results in the order they arrive, without sorting, so the comparisons check the
    // order as well. Folders are shown with a "/" added from isDirectory.
    auto list = [&](const char* folder, bool recursive, uint32_t flags, bool* ok = nullptr) {
        FileEntry entry;
        entry.SetPath(folder);
        archive.BindEntry(entry);
        dynamic_array<FileEntryInfo> out(kMemTempAlloc);
        uint64_t context = 0;
        const bool result = archive.Enumerate(entry, out, recursive, &context, flags);
        if (ok != nullptr)
            *ok = result;
        std::string names;
        for (const FileEntryInfo& info : out)
            names += std::string(info.path) + (info.isDirectory ? "/ " : " ");
        return names;
    };

    EXPECT_EQ(list("", false, 0), ".hidden CVS/ backup~ foo/ foo.txt foo2 notes.TMP ");
    // Keys sort by byte value, with "." before "/" before "2". So foo.txt comes between foo and
    // its child foo/a, and a folder's contents do not directly follow it. Capitals sort before
    // small letters, which puts CVS ahead of backup~.
    EXPECT_EQ(list("", true, 0), ".hidden CVS/ backup~ foo/ foo.txt foo/a foo/sub/ foo/sub/b foo2 notes.TMP ");
    EXPECT_EQ(list("foo", false, 0), "foo/a foo/sub/ ");
    // A trailing "/" on the folder makes no difference, and the folder itself is not listed.
    EXPECT_EQ(list("foo/", true, 0), "foo/a foo/sub/ foo/sub/b ");
    // Results carry the mount point when the folder was given with it.
    EXPECT_EQ(list("/app/Data/foo", false, 0), "/app/Data/foo/a /app/Data/foo/sub/ ");
    // Starts as true so that the false below has to come from the call.
    bool ok = true;
    EXPECT_EQ(list("bar", false, 0, &ok), "");
    EXPECT_FALSE(ok) << "a folder key that is no node";

    EXPECT_EQ(list("", false, kSkipIgnoredNames), "foo/ foo.txt foo2 notes.TMP ");
    // Just notes.TMP goes. A leading dot does not make a file hidden for kSkipHiddenFiles; it is
    // kSkipIgnoredNames that drops .hidden.
    EXPECT_EQ(list("", false, kSkipTemporaryFiles | kSkipHiddenFiles), ".hidden CVS/ backup~ foo/ foo.txt foo2 ");
    EXPECT_EQ(list("", false, kSkipVisibleFiles), "CVS/ foo/ ");
    EXPECT_EQ(list("", false, kSkipVisibleDirectories), ".hidden backup~ foo.txt foo2 notes.TMP ");
}

TEST_F(Files_ArchiveFileSystem, AddedReadersComeAndGoWhileOpenFilesStayReadable)
{
    const std::string first = Path("first.quarn3d");
    const std::string second = Path("second.quarn3d");
    ASSERT_TRUE(archivebuild::WriteArchive(first, kArchiveFsLayouts[0], {{"shared", "from the first"}, {"only1", "one"}}));
    ASSERT_TRUE(archivebuild::WriteArchive(second, kArchiveFsLayouts[1], {{"shared", "from the second"}}));

    ArchiveStorageReader* readers[2];
    const std::string paths[2] = {first, second};
    for (int i = 0; i < 2; ++i)
    {
        readers[i] = QUARN_NEW(ArchiveStorageReader, kMemFile)();
        ASSERT_EQ(readers[i]->Open(paths[i].c_str(), 0), 0);
        // The prefix is part of the node keys, so it is set before adding. "shared" becomes
        // "bundle/shared", which is also what "archive:/bundle/shared" leaves once the mount point
        // and one "/" are gone.
        readers[i]->SetMountPrefix("bundle/");
    }

    ArchiveFileSystem archive("archive:");
    EXPECT_FALSE(archive.HasReaders());
    archive.AddReader(readers[0]);
    // Added second, so its node takes over the key both archives have.
    archive.AddReader(readers[1]);
    EXPECT_TRUE(archive.HasReaders());
    EXPECT_EQ(readers[0]->GetRefCount(), 1) << "added readers stay their owners'";

    FileEntry shared("archive:/bundle/shared");
    archive.BindEntry(shared);
    // From here the open file has its own hold on the second reader, which the rest of the test
    // relies on.
    ASSERT_TRUE(archive.Open(shared, kReadPermission, 0));
    // 15 bytes against the 14 of "from the first", so the size alone tells which node was found.
    EXPECT_EQ(archive.Size(shared), std::string("from the second").size()) << "the newer reader's node";

    archive.RemoveReader(readers[1]);
    FileEntry sharedAgain("archive:/bundle/shared");
    archive.BindEntry(sharedAgain);
    // The first reader is still added and has this node too, but its node does not come back once
    // replaced.
    EXPECT_FALSE(archive.Exists(sharedAgain)) << "the key went with its reader";
    FileEntry only("archive:/bundle/only1");
    archive.BindEntry(only);
    EXPECT_TRUE(archive.Exists(only));

    // The removed reader keeps serving the file opened before.
    for (ArchiveStorageReader* reader : readers)
        reader->ReleaseFile();
    // Gives up the test's own reference. The open file now keeps the reader alive until it is
    // closed, so the pointer must not be used after that.
    readers[1]->Release(kMemFile);
    std::string text(15, '\0');
    uint64_t read = 0;
    EXPECT_TRUE(archive.Read(shared, text.size(), &text[0], &read));
    EXPECT_EQ(text, "from the second");
    EXPECT_TRUE(archive.Close(shared));

    // Has to come before the release below: adding took no reference, so the file system would be
    // left with a pointer to a reader that is gone.
    archive.RemoveReader(readers[0]);
    EXPECT_FALSE(archive.HasReaders());
    readers[0]->Release(kMemFile);
}
