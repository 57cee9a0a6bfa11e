#include "Runtime/Files/AssetCatalogFileSystem.h"

#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/Testing/FilesTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace FilesTest;

namespace
{
const char kCatalogText[] = "0123456789";

class Files_AssetCatalogFileSystem : public FileSystemFixture
{
protected:
    void SetUp() override
    {
        FileSystemFixture::SetUp();
        m_Folder = Path("App/DataAssets");
        ASSERT_EQ(mkdir(Path("App").c_str(), 0755), 0);
        ASSERT_EQ(mkdir(m_Folder.c_str(), 0755), 0);
        ASSERT_EQ(mkdir((m_Folder + "/sub").c_str(), 0755), 0);
        WriteText(m_Folder + "/digits", kCatalogText);
        WriteText(m_Folder + "/sub/inner", "inner");
        WriteText(m_Folder + "/empty", "");
        WriteText(Path("App/secret"), "outside");
        m_Handler.reset(new AssetCatalogFileSystemHandler("res:", m_Folder.c_str(), 12));
        GetFileSystem().Mount(m_Handler.get());
    }

    void TearDown() override
    {
        GetFileSystem().Unmount(m_Handler.get());
        m_Handler.reset();
        FileSystemFixture::TearDown();
    }

    static std::string ReadCatalogAsset(const char* path)
    {
        FileAccessor file;
        if (!file.Open(path, kReadPermission))
            return "<unopened>";
        std::string text(64, '\0');
        uint64_t read = 0;
        if (!file.Read(text.size(), &text[0], &read))
            return "<failed>";
        text.resize(size_t(read));
        return text;
    }

    std::string m_Folder;
    std::unique_ptr<AssetCatalogFileSystemHandler> m_Handler;
};
}  // namespace

TEST_F(Files_AssetCatalogFileSystem, PrefixFormsNameTheSameAssetAndUnsafeNamesAreRefused)
{
    const struct
    {
        const char* path;
        const char* expected;
    } cases[] = {
        {"res:/digits", kCatalogText},
        {"res:digits", kCatalogText},
        {"res://digits", kCatalogText},
        {"res:/sub/inner", "inner"},
        {"res:/empty", ""},
        {"res:/missing", "<unopened>"},
        {"res:/../secret", "<unopened>"},
        {"res:/sub/../digits", "<unopened>"},
        {"res:/sub\\inner", "inner"},  // entries turn backslashes into "/"
        {"res:/sub", "<unopened>"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(ReadCatalogAsset(c.path), c.expected) << c.path;
        FileEntry entry(c.path);
        EXPECT_EQ(entry.GetHandler(), m_Handler.get()) << c.path;
        EXPECT_EQ(entry.Exists(), std::string(c.expected) != "<unopened>") << c.path;
    }
    EXPECT_EQ(m_Handler->StripCatalogPrefix("res:///a/b"), "a/b");
    EXPECT_EQ(m_Handler->ToAbsolute("a"), "res:/a");
    EXPECT_STREQ(m_Handler->GetName(), "AssetCatalog");
}

TEST_F(Files_AssetCatalogFileSystem, ReadOnlyAndSizeWorksUnopened)
{
    FileAccessor writer;
    EXPECT_FALSE(writer.Open("res:/digits", kWritePermission));
    EXPECT_FALSE(writer.Open("res:/digits", kReadWritePermission));
    EXPECT_EQ(ReadText(m_Folder + "/digits"), kCatalogText);

    FileEntry entry("res:/digits");
    EXPECT_EQ(m_Handler->Size(entry), 10u);
    FileEntry missing("res:/missing");
    EXPECT_EQ(m_Handler->Size(missing), 0u);
    EXPECT_EQ(missing.GetError(), 0u);
    EXPECT_TRUE(m_Handler->Lock(entry, 1));
    EXPECT_FALSE(m_Handler->Move(entry, missing));
    EXPECT_EQ(entry.GetError(), uint32_t(kFileSystemErrorNotSupported));
    entry.SetError(0);
    EXPECT_EQ(m_Handler->GetModificationTime(entry), DateTime());
    EXPECT_EQ(entry.GetError(), uint32_t(kFileSystemErrorNotSupported));
    EXPECT_TRUE(m_Handler->DeleteRecursive(entry));
    EXPECT_TRUE(m_Handler->Exists(entry));
}

TEST_F(Files_AssetCatalogFileSystem, SeekAndReadStayWithinTheData)
{
    FileEntry entry("res:/digits");
    ASSERT_TRUE(m_Handler->Open(entry, kReadPermission, 0));
    const struct
    {
        int64_t offset;
        FileOrigin origin;
        bool succeeds;
        uint64_t position;
    } seeks[] = {
        {4, kBeginning, true, 4},    {2, kCurrent, true, 6},   {3, kEnd, true, 7},
        {10, kBeginning, true, 10},  {11, kBeginning, false, 10}, {0, kEnd, true, 10},
        {-1, kEnd, false, 10},       {11, kEnd, false, 10},    {-3, kCurrent, true, 7},
        {5, FileOrigin(9), true, 0}, {-1, kCurrent, false, 0},
    };
    for (const auto& s : seeks)
    {
        EXPECT_EQ(m_Handler->Seek(entry, s.offset, s.origin), s.succeeds) << s.offset << " from " << s.origin;
        EXPECT_EQ(m_Handler->Position(entry), s.position) << s.offset << " from " << s.origin;
    }

    char buffer[16] = {};
    uint64_t read = 99;
    EXPECT_TRUE(m_Handler->ReadAt(entry, 7, sizeof(buffer), buffer, &read));
    EXPECT_EQ(std::string(buffer, size_t(read)), "789") << "a read past the end returns the rest";
    EXPECT_EQ(m_Handler->Position(entry), 10u);
    EXPECT_TRUE(m_Handler->Read(entry, 4, buffer, &read));
    EXPECT_EQ(read, 0u) << "at the end";
    EXPECT_TRUE(m_Handler->ReadAt(entry, 50, 4, buffer, &read));
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(m_Handler->Size(entry), 10u);

    EXPECT_TRUE(m_Handler->Close(entry));
    EXPECT_FALSE(m_Handler->Close(entry));
    EXPECT_FALSE(m_Handler->Read(entry, 4, buffer, &read));
    EXPECT_FALSE(m_Handler->Seek(entry, 0, kBeginning));
    EXPECT_EQ(m_Handler->Position(entry), 0u);
}

TEST_F(Files_AssetCatalogFileSystem, BeforeSystemNineEveryLookupPrintsAndFails)
{
    AssetCatalogFileSystemHandler old("res:", m_Folder.c_str(), 8);
    ConsoleCapture console;
    FileEntry entry("res:/digits");
    EXPECT_FALSE(old.Open(entry, kReadPermission, 0));
    EXPECT_FALSE(old.Exists(entry));
    EXPECT_EQ(old.Size(entry), 0u);
    const std::string line = "Asset catalog file system is since iOS9 (path: \"digits\")";
    const std::string text = console.Get();
    size_t count = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        ++count;
    EXPECT_EQ(count, 3u) << text;
}
