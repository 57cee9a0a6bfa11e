/*
 * Exercises the file system that serves asset bundles under "archive:/" paths: when it mounts and
 * unmounts, which handler an entry gets, and how it answers operations it doesn't support. The
 * fixture writes small real archives, opens them with readers that it keeps until TearDown, and
 * reads files back through the ordinary FileAccessor route. The tests work on a local
 * AssetBundleFileSystem, except the last, which goes through the global accessor. A test that adds
 * bundles removes them again before its local file system goes out of scope.
 */
#include "Runtime/Files/AssetBundleFileSystem.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/Archive/ArchiveFileSystem.h"
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/LocalFileSystem.h"
#include "Runtime/Files/Testing/ArchiveTestBuilders.h"
#include "Runtime/Files/Testing/FilesTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace FilesTest;

namespace
{
class Files_AssetBundleFileSystem : public FileSystemFixture
{
protected:
    void TearDown() override
    {
        // Each reader lets go of its file before the base fixture tears down, because that file
        // was written at one of the fixture's own paths.
        for (ArchiveStorageReader* reader : m_Readers)
        {
            reader->ReleaseFile();
            reader->Release(kMemFile);
        }
        m_Readers.clear();
        FileSystemFixture::TearDown();
    }

    // Writes the files as an archive, opens it and mounts it under "name/", so node "CAB-a" of
    // bundle "one" is reached as "archive:/one/CAB-a". The fixture owns the reader, so tests don't
    // release it. A failed write or open is recorded as a test failure, but a reader still comes
    // back.
    ArchiveStorageReader* OpenBundle(const std::string& name, const archivebuild::Files& files)
    {
        const std::string path = Path(name + ".bundle");
        const archivebuild::Layout layout = {"Lz4", false, false, kCompressionLz4, 16384};
        EXPECT_TRUE(archivebuild::WriteArchive(path, layout, files));
        ArchiveStorageReader* reader = QUARN_NEW(ArchiveStorageReader, kMemFile)();
        EXPECT_EQ(reader->Open(path.c_str(), 0), 0);
        reader->SetMountPrefix((name + "/").c_str());
        m_Readers.push_back(reader);
        return reader;
    }

    // Returns a marker in place of the content on failure, so a single string comparison tells a
    // path that won't open from a read that breaks off. An empty file skips the read and gives an
    // empty string.
    static std::string ReadBundleFile(const char* path)
    {
        FileAccessor file;
        if (!file.Open(path, kReadPermission))
            return "<unopened>";
        std::string text(size_t(file.Size()), '\0');
        uint64_t read = 0;
        if (!text.empty() && !file.Read(text.size(), &text[0], &read))
            return "<failed>";
        // Cut to the bytes really read, so a short read shows up as different text and not as
        // trailing zero characters.
        text.resize(size_t(read));
        return text;
    }

    std::vector<ArchiveStorageReader*> m_Readers;
};
}  // namespace

TEST_F(Files_AssetBundleFileSystem, MountsWithTheFirstBundleAndUnmountsWithTheLast)
{
    AssetBundleFileSystem bundles;
    EXPECT_FALSE(bundles.IsMounted());
    FileEntry before("archive:/one/CAB-a");
    EXPECT_NE(before.GetHandler(), bundles.GetArchiveHandler());
    EXPECT_FALSE(before.Exists()) << "not claimed before the first bundle";

    ArchiveStorageReader* one = OpenBundle("one", {{"CAB-a", "first bundle"}});
    ArchiveStorageReader* two = OpenBundle("two", {{"CAB-b", "second bundle"}});
    ASSERT_TRUE(bundles.AddArchive(one));
    EXPECT_TRUE(bundles.IsMounted());
    EXPECT_TRUE(GetFileSystem().IsMounted(&bundles));
    ASSERT_TRUE(bundles.AddArchive(two));

    // A new entry for the same path as `before`: with a bundle mounted, the lookup now ends at the
    // archive handler.
    FileEntry entry("archive:/one/CAB-a");
    EXPECT_EQ(entry.GetHandler(), bundles.GetArchiveHandler()) << "entries go to the archive handler";
    EXPECT_EQ(ReadBundleFile("archive:/one/CAB-a"), "first bundle");
    EXPECT_EQ(ReadBundleFile("archive:/two/CAB-b"), "second bundle");

    FileAccessor writer;
    EXPECT_FALSE(writer.Open("archive:/one/CAB-a", kWritePermission)) << "read only";

    bundles.RemoveArchive(one);
    EXPECT_TRUE(GetFileSystem().IsMounted(&bundles)) << "one bundle is still loaded";
    // Removal works per archive: this path stops opening although the file system stays mounted
    // for the other bundle.
    EXPECT_EQ(ReadBundleFile("archive:/one/CAB-a"), "<unopened>");
    bundles.RemoveArchive(two);
    EXPECT_FALSE(bundles.IsMounted());
    EXPECT_FALSE(GetFileSystem().IsMounted(&bundles));

    // Removing a bundle didn't end its reader, which the fixture still holds, so the same one can
    // be added a second time.
    ASSERT_TRUE(bundles.AddArchive(two));
    EXPECT_TRUE(GetFileSystem().IsMounted(&bundles)) << "the next bundle mounts again";
    bundles.RemoveArchive(two);
}

TEST_F(Files_AssetBundleFileSystem, FailedFirstAddLeavesItUnmounted)
{
    AssetBundleFileSystem bundles;
    EXPECT_FALSE(bundles.AddArchive(nullptr));
    EXPECT_FALSE(bundles.IsMounted());
    EXPECT_FALSE(GetFileSystem().IsMounted(&bundles));
    // Carries no expectation: removing null after the failed add just has to return.
    bundles.RemoveArchive(nullptr);
}

TEST_F(Files_AssetBundleFileSystem, BindingBeforeAnyBundleGoesToTheLocalHandler)
{
    AssetBundleFileSystem bundles;
    FileEntry entry("archive:/one/CAB-a");
    bundles.BindEntry(entry);
    // The cast to the base type gives both sides of the comparison the same pointer type.
    EXPECT_EQ(entry.GetHandler(), static_cast<FileSystemHandler*>(GetFileSystem().GetLocalHandler()));
    EXPECT_STREQ(entry.GetPath(), "archive:/one/CAB-a");
}

TEST_F(Files_AssetBundleFileSystem, PathQueriesAndUnsupportedOperations)
{
    AssetBundleFileSystem bundles;
    EXPECT_STREQ(bundles.GetName(), "ArchiveRedirect");
    EXPECT_TRUE(bundles.IsHandled("archive:/x"));
    // The slash belongs to the prefix, so "archive:x" is not claimed.
    EXPECT_FALSE(bundles.IsHandled("archive:x"));
    EXPECT_FALSE(bundles.IsAbsolute("/tmp/x"));
    EXPECT_EQ(bundles.ToAbsolute("archive:/a/b"), "archive:/a/b");
    // A relative path gets the root put in front, while the path above, which already has it,
    // comes back unchanged.
    EXPECT_EQ(bundles.ToAbsolute("a/b"), "archive:/a/b");

    FileEntry entry("archive:/one/CAB-a");
    FileEntry other("archive:/one/CAB-b");
    // Lambdas without captures convert to this one function pointer type, so calls with different
    // parameters can share a table and a loop.
    typedef bool (*Query)(AssetBundleFileSystem&, FileEntry&, FileEntry&);
    const Query unsupported[] = {
        [](AssetBundleFileSystem& h, FileEntry& e, FileEntry&) { return h.ReservedQueryA(e); },
        [](AssetBundleFileSystem& h, FileEntry& e, FileEntry&) { return h.IsSymLink(e); },
        [](AssetBundleFileSystem& h, FileEntry& e, FileEntry&) { return h.IsLocked(e); },
        [](AssetBundleFileSystem& h, FileEntry& e, FileEntry& o) { return h.ResolveSymLink(e, o); },
        [](AssetBundleFileSystem& h, FileEntry& e, FileEntry&) { return h.Lock(e, 1); },
        [](AssetBundleFileSystem& h, FileEntry& e, FileEntry& o) { return h.Copy(e, o); },
        [](AssetBundleFileSystem& h, FileEntry& e, FileEntry& o) { return h.Move(e, o); },
        [](AssetBundleFileSystem& h, FileEntry& e, FileEntry&) { return h.ReservedFlagQuery(e, 1); },
        [](AssetBundleFileSystem& h, FileEntry& e, FileEntry&) { return h.ReservedEntryQuery(e); },
    };
    for (size_t i = 0; i < sizeof(unsupported) / sizeof(unsupported[0]); ++i)
    {
        // Cleared before each call, so a code left by the previous row can't satisfy the check.
        // The row index is printed on failure.
        entry.SetError(0);
        EXPECT_FALSE(unsupported[i](bundles, entry, other)) << i;
        EXPECT_EQ(entry.GetError(), uint32_t(kFileSystemErrorNotSupported)) << i;
    }
    entry.SetError(0);
    EXPECT_EQ(bundles.GetModificationTime(entry), DateTime());
    EXPECT_EQ(entry.GetError(), uint32_t(kFileSystemErrorNotSupported));
    // Unlike the rows above, a recursive delete reports success.
    EXPECT_TRUE(bundles.DeleteRecursive(entry));
    EXPECT_FALSE(bundles.Exists(entry));
    EXPECT_EQ(bundles.ReservedPairQuery(entry), (std::pair<uint64_t, uint64_t>(0, 0)));
}

TEST_F(Files_AssetBundleFileSystem, SingleInstanceIsCreatedOnceAndDestroyed)
{
    AssetBundleFileSystem* instance = GetAssetBundleFileSystem();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(GetAssetBundleFileSystem(), instance);
    DestroyAssetBundleFileSystem();
}
