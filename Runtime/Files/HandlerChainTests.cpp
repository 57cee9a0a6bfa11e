#include "Runtime/Files/HandlerChain.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileOperations.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/LocalFileSystem.h"
#include "Runtime/Files/Testing/FilesTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace FilesTest;

namespace
{
    // The archive side of the chain is played by a read-only TestFileHandler
    // that the factory builds over a fixed table of files.
    std::vector<std::pair<std::string, std::string>> g_ArchiveFiles;
    std::string g_FactoryMountPoint;
    std::string g_FactoryArchivePath;
    bool g_FactoryFails = false;

    FileSystemHandler* MakeTestArchive(const char* mountPoint, const char* archivePath)
    {
        g_FactoryMountPoint = mountPoint;
        g_FactoryArchivePath = archivePath;
        if (g_FactoryFails)
            return nullptr;
        TestFileHandler* archive = QUARN_NEW(TestFileHandler, kMemFile)(mountPoint, "Archive");
        archive->readOnly = true;
        for (const auto& file : g_ArchiveFiles)
            archive->AddFile(file.first, file.second);
        return archive;
    }

    class Files_HandlerChain : public FileSystemFixture
    {
    protected:
        void SetUp() override
        {
            FileSystemFixture::SetUp();
            m_Data = Path("Data");
            mkdir(m_Data.c_str(), 0755);
            WriteText(m_Data + "/data.quarn3d", "archive bytes");
            WriteText(m_Data + "/both.txt", "device copy");
            WriteText(m_Data + "/device.txt", "device only");
            g_ArchiveFiles = {
                {m_Data + "/both.txt", "archive copy, longer"},
                {m_Data + "/archived.txt", "in the archive"},
            };
            g_FactoryFails = false;
            SetPlayerDataArchiveHandlerFactory(&MakeTestArchive);
        }

        void TearDown() override
        {
            SetPlayerDataArchiveHandlerFactory(nullptr);
            FileSystemFixture::TearDown();
        }

        void MountArchive()
        {
            GetFileSystem().MountPlayerDataArchive(m_Data.c_str(), (m_Data + "/data.quarn3d").c_str());
            ASSERT_NE(GetFileSystem().GetPlayerDataArchiveHandler(), nullptr);
        }

        std::string ReadThroughFileSystem(const std::string& path)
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

        std::string m_Data;
    };
}

TEST_F(Files_HandlerChain, MountingTheArchiveMakesAChainTheRoot)
{
    FileSystem& fileSystem = GetFileSystem();
    EXPECT_EQ(fileSystem.FindHandler("/elsewhere"), static_cast<FileSystemHandler*>(fileSystem.GetLocalHandler()));

    ConsoleCapture console;
    MountArchive();
    EXPECT_EQ(console.Get(), "");
    EXPECT_EQ(g_FactoryMountPoint, m_Data);
    EXPECT_EQ(g_FactoryArchivePath, m_Data + "/data.quarn3d");
    EXPECT_STREQ(fileSystem.FindHandler("/elsewhere")->GetName(), "Chain");
    EXPECT_EQ(fileSystem.GetRootHandler(), fileSystem.FindHandler("/elsewhere"));

    fileSystem.MountPlayerDataArchive(m_Data.c_str(), (m_Data + "/data.quarn3d").c_str());
    EXPECT_EQ(console.Get(), "Player data archive is already mounted!");
}

TEST_F(Files_HandlerChain, MissingOrUnreadableArchiveLeavesTheLocalRoot)
{
    FileSystem& fileSystem = GetFileSystem();
    {
        ConsoleCapture console;
        fileSystem.MountPlayerDataArchive(m_Data.c_str(), (m_Data + "/absent.quarn3d").c_str());
        EXPECT_EQ(console.Get(), "") << "a missing archive is no error";
    }
    EXPECT_EQ(fileSystem.GetRootHandler(), static_cast<FileSystemHandler*>(fileSystem.GetLocalHandler()));

    g_FactoryFails = true;
    {
        ConsoleCapture console;
        const std::string archive = m_Data + "/data.quarn3d";
        fileSystem.MountPlayerDataArchive(m_Data.c_str(), archive.c_str());
        EXPECT_EQ(console.Get(), "Failed to install Player data archive: " + archive + "!\n");
    }
    EXPECT_EQ(fileSystem.GetRootHandler(), static_cast<FileSystemHandler*>(fileSystem.GetLocalHandler()));
    EXPECT_EQ(fileSystem.GetPlayerDataArchiveHandler(), nullptr);
}

TEST_F(Files_HandlerChain, QueriesComeFromTheFirstMemberThatHasThePath)
{
    MountArchive();
    const std::string deviceOnly = m_Data + "/device.txt";
    const std::string both = m_Data + "/both.txt";

    FileEntry device(deviceOnly.c_str());
    EXPECT_STREQ(device.GetHandler()->GetName(), "Chain");
    EXPECT_TRUE(device.Exists());
    EXPECT_FALSE(device.IsDirectory());
    EXPECT_EQ(device.Size(), std::string("device only").size());
    EXPECT_NE(device.GetHandler()->GetModificationTime(device).GetSeconds(), 0u);

    FileEntry folder(m_Data.c_str());
    EXPECT_TRUE(folder.IsExistingDirectory());

    FileEntry shared(both.c_str());
    EXPECT_EQ(shared.Size(), std::string("archive copy, longer").size()) << "the archive's copy wins";
    EXPECT_EQ(shared.GetHandler()->GetModificationTime(shared), DateTime()) << "the archive keeps no times";

    FileEntry archivedOnly((m_Data + "/archived.txt").c_str());
    EXPECT_TRUE(archivedOnly.Exists());
    EXPECT_FALSE(PathExists(m_Data + "/archived.txt"));

    FileEntry nowhere((m_Data + "/nowhere").c_str());
    EXPECT_FALSE(nowhere.Exists());
    EXPECT_EQ(nowhere.Size(), 0u);
    EXPECT_EQ(nowhere.GetHandler()->GetModificationTime(nowhere), DateTime());
}

TEST_F(Files_HandlerChain, ReadsPreferTheArchiveAndWritesGoToTheDevice)
{
    MountArchive();
    const std::string both = m_Data + "/both.txt";
    EXPECT_EQ(ReadThroughFileSystem(both), "archive copy, longer");
    EXPECT_EQ(ReadThroughFileSystem(m_Data + "/device.txt"), "device only");

    {
        FileAccessor writer;
        ASSERT_TRUE(writer.Open(both.c_str(), kWritePermission));
        EXPECT_STREQ(writer.GetEntry().GetHandler()->GetName(), "Local") << "the open entry is handed to the member that opened it";
        uint64_t count = 0;
        ASSERT_TRUE(writer.Write(9, "rewritten", &count));
    }
    EXPECT_EQ(ReadText(both), "rewritten");
    EXPECT_EQ(ReadThroughFileSystem(both), "archive copy, longer") << "the archive still answers reads";

    // New files, folders, deletions and moves reach the device.
    const std::string fresh = m_Data + "/fresh.txt";
    EXPECT_TRUE(WriteBytesToFile("new", 3, fresh.c_str()));
    EXPECT_EQ(ReadText(fresh), "new");
    EXPECT_TRUE(CreateDirectoryAtPath((m_Data + "/Saves").c_str()));
    EXPECT_TRUE(IsFolder(m_Data + "/Saves"));

    FileEntry source(fresh.c_str());
    FileEntry target((m_Data + "/moved.txt").c_str());
    EXPECT_TRUE(MoveFileOrDirectory(source, target, 0));
    EXPECT_EQ(ReadText(m_Data + "/moved.txt"), "new");
    EXPECT_EQ(source.GetError(), kFileSystemErrorNone) << "the entry ends with the local handler's answer";

    FileEntry archived((m_Data + "/archived.txt").c_str());
    FileEntry archivedTarget((m_Data + "/archived2.txt").c_str());
    EXPECT_FALSE(archived.GetHandler()->Move(archived, archivedTarget));
    EXPECT_EQ(archived.GetError(), kFileSystemErrorNotFound) << "after the archive refused, the local handler ran last";
    EXPECT_TRUE(DeleteFileOrDirectoryAtPath((m_Data + "/moved.txt").c_str()));
    EXPECT_FALSE(PathExists(m_Data + "/moved.txt"));
}

TEST_F(Files_HandlerChain, EnumerateListsTheArchiveThenTheDeviceWithDuplicates)
{
    MountArchive();
    dynamic_array<FileEntryInfo> list;
    ASSERT_TRUE(GetFileSystem().Enumerate(m_Data.c_str(), list, false, 0));

    std::vector<std::string> names;
    for (const FileEntryInfo& info : list)
        names.push_back(std::string(info.path).substr(m_Data.size() + 1));
    ASSERT_EQ(names.size(), 5u);
    // The archive's entries first (in its order)...
    EXPECT_EQ(names[0], "archived.txt");
    EXPECT_EQ(names[1], "both.txt");
    // ...then the device's, "both.txt" once more.
    std::vector<std::string> device(names.begin() + 2, names.end());
    std::sort(device.begin(), device.end());
    EXPECT_EQ(device, (std::vector<std::string>{"both.txt", "data.quarn3d", "device.txt"}));
}

TEST_F(Files_HandlerChain, MembersAreAskedNewestFirst)
{
    TestFileHandler older("a:/", "Older");
    TestFileHandler newer("a:/", "Newer");
    older.AddFile("a:/f", "old");
    newer.AddFile("a:/f", "new, longer");
    newer.AddFile("a:/g", "g");
    older.AddFile("a:/h", "h");
    HandlerChain chain;
    chain.Add(&older);
    chain.Add(&newer);

    FileEntry f;
    f.SetPath("a:/f");
    chain.BindEntry(f);
    EXPECT_EQ(f.GetHandler(), &chain);
    EXPECT_EQ(chain.Size(f), 11u);

    FileEntry h;
    h.SetPath("a:/h");
    chain.BindEntry(h);
    EXPECT_EQ(chain.Size(h), 1u);
    EXPECT_TRUE(chain.Exists(h));
    EXPECT_TRUE(chain.IsHandled("a:/anything"));
    EXPECT_FALSE(chain.IsHandled("b:/anything"));

    // Open hands the entry to the member that opened it.
    ASSERT_TRUE(chain.Open(f, kReadPermission, 0));
    EXPECT_EQ(f.GetHandler(), &newer);
    EXPECT_TRUE(f.GetAccessor()->Close(f));

    // A still-bound entry is not open: the chain itself does no file work.
    FileEntry unopened;
    unopened.SetPath("a:/f");
    chain.BindEntry(unopened);
    char byte;
    uint64_t count = 0;
    EXPECT_FALSE(chain.Read(unopened, 1, &byte, &count));
    EXPECT_TRUE(chain.Close(unopened));
    EXPECT_EQ(chain.Position(unopened), 0u);
    EXPECT_STREQ(chain.GetName(), "Chain");
}

TEST_F(Files_HandlerChain, ToAbsoluteTakesTheFirstAnswerThatChangedThePath)
{
    struct Prefixing : public TestFileHandler
    {
        Prefixing(const char* prefix, const char* add) : TestFileHandler(prefix), m_Add(add) {}
        std::string ToAbsolute(const char* path) override { return m_Add + path; }
        std::string m_Add;
    };
    TestFileHandler unchanged("x:/");  // answers every path unchanged
    Prefixing first("y:/", "/first/");
    Prefixing second("z:/", "/second/");
    HandlerChain chain;
    chain.Add(&first);
    chain.Add(&second);
    chain.Add(&unchanged);
    EXPECT_EQ(chain.ToAbsolute("rel"), "/second/rel");

    HandlerChain plain;
    plain.Add(&unchanged);
    EXPECT_EQ(plain.ToAbsolute("rel"), "rel");
}
