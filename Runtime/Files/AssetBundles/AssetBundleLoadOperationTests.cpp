#include "Runtime/Files/AssetBundles/AssetBundleLoadOperation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Files/AssetBundles/Testing/AssetBundleTestSupport.h"
#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/Files/FileOperations.h"
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/MemoryFileData.h"

namespace
{
const archivebuild::Layout kLoadLz4{"lz4", false, false, kCompressionLz4, 1024};
const archivebuild::Layout kLoadRaw{"raw", true, true, kCompressionNone, 0};

bundletest::BundleContents LoadTestContents(const std::string& name = "level-one")
{
    bundletest::BundleContents contents;
    contents.bundleName = name;
    contents.assets = {{"assets/text/hello.txt", "Hello from the bundle."},
                   {"assets/ui/button.prefab", std::string(3000, 'b')}};
    return contents;
}

// Feeds the bytes in pieces whose sizes cycle through the list (0: random
// sizes from 1 to 4096).
bool FeedInPieces(AssetBundleLoadFromStreamAsyncOperation& operation, const std::string& bytes,
                  const std::vector<size_t>& sizes)
{
    std::mt19937 random(1234);
    size_t index = 0;
    for (size_t position = 0; position < bytes.size();)
    {
        size_t size = sizes[index++ % sizes.size()];
        if (size == 0)
            size = 1 + random() % 4096;
        size = std::min(size, bytes.size() - position);
        if (!operation.FeedData(bytes.data() + position, size))
            return false;
        position += size;
    }
    return operation.FinishData();
}
}  // namespace

class Files_AssetBundleLoad : public bundletest::Fixture
{
protected:
    // A finished stream operation over the bytes (worker mode, as its
    // creators use it), integrated.
    AssetBundleLoadFromStreamAsyncOperation* StreamLoad(const std::string& bytes, const std::string& cacheName = "",
                                                        uint32_t crc = 0, std::vector<size_t> sizes = {16384})
    {
        auto* operation = new AssetBundleLoadFromStreamAsyncOperation("https://user:secret@example.com/b/level?x=1");
        operation->SetWorkerMode(true);
        operation->SetCacheFolderName(cacheName);
        operation->SetExpectedCrc(crc);
        FeedInPieces(*operation, bytes, sizes);
        Integrate(*operation);
        return operation;
    }
};

TEST(Files_AssetBundleLoadErrors, DefaultMessagesDisplayNamesAndTheFirstErrorStays)
{
    struct Case
    {
        int32_t code;
        const char* message;
    };
    const Case cases[] = {
        {1, "Cancelled loading AssetBundle 'b'."},
        {2, "AssetBundle 'b' has invalid crc!"},
        {3, "Failed to initialize cache for the AssetBundle 'b'."},
        {4, "The 'b' file is not a valid AssetBundle."},
        {5, "The AssetBundle 'b' can't be loaded because it doesn't have serialized data."},
        {6, "The AssetBundle 'b' can't be loaded because it was not built with the right version or build target."},
        {7, "The AssetBundle 'b' can't be loaded because another AssetBundle with the same files is already loaded."},
        {8, "Failed to read data for the AssetBundle 'b'."},
        {9, "Failed to decompress data for the AssetBundle 'b'."},
        {10, "The AssetBundle 'b' can't be loaded because of internal error."},
        {-3, "The AssetBundle 'b' can't be loaded because of internal error."},
    };
    for (const Case& c : cases)
    {
        auto* operation = new AssetBundleLoadFromAsyncOperation("b");
        EXPECT_FALSE(operation->IsDone());
        operation->SetError(c.code);
        operation->SetError(2, "later");
        EXPECT_EQ(operation->GetError(), c.code);
        EXPECT_EQ(operation->GetErrorMessage(), c.message);
        EXPECT_TRUE(operation->IsDone());
        // Logged after integration, except a cancel.
        LogCapture log;
        operation->IntegrateMainThread();
        if (c.code == 1)
            EXPECT_TRUE(log.Messages().empty());
        else
            EXPECT_EQ(log.Messages(), std::vector<std::string>{c.message});
        operation->Release();
        operation->Release();
    }

    // Messages name the URL without credentials, query or fragment.
    EXPECT_EQ(GetAssetBundleDisplayName("https://user:pw@example.com:8080/a/b.bundle?token=1#x"),
              "https://example.com:8080/a/b.bundle");
    EXPECT_EQ(GetAssetBundleDisplayName("file:///data/b.bundle"), "file:///data/b.bundle");
    EXPECT_EQ(GetAssetBundleDisplayName("plain@name"), "plain@name");
    // Node names that name folders.
    EXPECT_EQ(GetSafeBundleNodeName("CAB-0123abcd"), "CAB-0123abcd");
    for (const std::string& bad :
         std::vector<std::string>{"", "../up", "/root", "CAB-a/../b", "CAB name", std::string(201, 'a')})
        EXPECT_EQ(GetSafeBundleNodeName(bad), "QuarnAssetBundle") << bad;
    EXPECT_EQ(GetArchiveMountName("CAB-../../etc"), "");
}

TEST_F(Files_AssetBundleLoad, BundlesLoadFromFilesAndFedBytesInAnyPieces)
{
    const std::string file = bundletest::BuildBundleFile(LoadTestContents());
    ASSERT_FALSE(file.empty());
    const archivebuild::Files files = {{"CAB-0123abcd", file}};
    struct Source
    {
        const char* name;
        std::string bytes;
    };
    const Source sources[] = {
        {"lz4", bundletest::ReadWholeFile(WriteBundle("lz4.bundle", kLoadLz4, files))},
        {"raw", bundletest::ReadWholeFile(WriteBundle("raw.bundle", kLoadRaw, files))},
        {"web", archivebuild::LegacyArchive(true, files)},
    };
    const std::vector<std::vector<size_t>> pieces = {{1}, {12}, {13}, {0}};
    for (const Source& source : sources)
    {
        for (const std::vector<size_t>& sizes : pieces)
        {
            SCOPED_TRACE(std::string(source.name) + " pieces of " + std::to_string(sizes[0]));
            AssetBundleLoadFromStreamAsyncOperation* operation = StreamLoad(source.bytes, "", 0, sizes);
            ASSERT_EQ(operation->GetError(), 0) << operation->GetErrorMessage();
            EXPECT_EQ(operation->GetProgress(), 1.0f);
            AssetBundle* bundle = BundleOf(*operation);
            ASSERT_NE(bundle, nullptr);
            EXPECT_EQ(bundle->m_RuntimeCompatibility, 1u);
            EXPECT_EQ(GetAssetBundleManager().FindBundleByName("level-one"), bundle);
            EXPECT_EQ(TextOf(*bundle, "hello"), "Hello from the bundle.");
            EXPECT_EQ(TextOf(*bundle, "button"), std::string(3000, 'b'));
            // Not cached: the archive lies in a "mem:/" folder named after
            // the first node.
            EXPECT_FALSE(bundle->IsFolderCached());
            // (A legacy archive's directory is inside its compressed data,
            // unknown when the folder is made.)
            const std::string prefix = source.name == std::string("web") ? "mem:/QuarnAssetBundle" : "mem:/CAB-0123abcd";
            EXPECT_EQ(bundle->GetFolder().rfind(prefix, 0), 0u) << bundle->GetFolder();
            ReleaseOperation(operation);
            UnloadAll();
            EXPECT_EQ(GetAssetBundleManager().FindBundleByName("level-one"), nullptr);
        }
    }

    // From a file: opened in place, with or without its CRC.
    for (uint32_t crc : {0u, bundletest::ArchiveStreamCrc(Path("lz4.bundle"))})
    {
        auto* operation = new AssetBundleLoadFromAsyncOperation("file.bundle");
        operation->SetExpectedCrc(crc);
        ASSERT_EQ(operation->OpenArchive(Path("lz4.bundle"), 0), 0);
        Integrate(*operation);
        ASSERT_EQ(operation->GetError(), 0) << operation->GetErrorMessage();
        AssetBundle* bundle = BundleOf(*operation);
        ASSERT_NE(bundle, nullptr);
        EXPECT_EQ(TextOf(*bundle, "hello"), "Hello from the bundle.");
        EXPECT_TRUE(bundle->GetFolder().empty());
        ReleaseOperation(operation);
        UnloadAll();
    }
    // The archive file is the caller's: unloading leaves it.
    EXPECT_TRUE(FilesTest::PathExists(Path("lz4.bundle")));
}

TEST_F(Files_AssetBundleLoad, EveryRefusalGivesItsErrorCode)
{
    const archivebuild::Files files = {{"CAB-0123abcd", bundletest::BuildBundleFile(LoadTestContents())}};
    const std::string lz4 = bundletest::ReadWholeFile(WriteBundle("lz4.bundle", kLoadLz4, files));
    const std::string web = archivebuild::LegacyArchive(true, files);
    FilesTest::WriteText(Path("web.bundle"), web);

    // 2: a CRC that does not match, whether the archive was copied (checked
    // by reading it) or rewritten (checked by the writer's CRC), or opened
    // from a file.
    const uint32_t crc = bundletest::ArchiveStreamCrc(Path("lz4.bundle"));
    for (const std::string* bytes : {&lz4, &web})
    {
        const uint32_t actual = bundletest::ArchiveStreamCrc(Path(bytes == &lz4 ? "lz4.bundle" : "web.bundle"));
        ASSERT_NE(actual, 0u);
        AssetBundleLoadFromStreamAsyncOperation* operation = StreamLoad(*bytes, "", actual ^ 1);
        EXPECT_EQ(operation->GetError(), 2);
        char expected[200];
        std::snprintf(expected, sizeof(expected),
                      "CRC Mismatch. Provided %x, calculated %x from data. Will not load AssetBundle "
                      "'https://example.com/b/level'",
                      actual ^ 1, actual);
        EXPECT_EQ(operation->GetErrorMessage(), expected);
        EXPECT_EQ(operation->GetAssetBundleInstanceID(), 0);
        EXPECT_FALSE(operation->FeedData("x", 1));
        ReleaseOperation(operation);
    }
    {
        auto* operation = new AssetBundleLoadFromAsyncOperation("file.bundle");
        operation->SetExpectedCrc(crc + 1);
        EXPECT_NE(operation->OpenArchive(Path("lz4.bundle"), 0), 0);
        EXPECT_EQ(operation->GetError(), 2);
        ReleaseOperation(operation);
    }

    // 4: fed archive without serialized files; 5: the same opened from a file.
    {
        const std::string path = WriteBundle("empty.bundle", kLoadLz4, {{"folder/", ""}});
        AssetBundleLoadFromStreamAsyncOperation* operation = StreamLoad(bundletest::ReadWholeFile(path));
        EXPECT_EQ(operation->GetError(), 4);
        ReleaseOperation(operation);
        auto* fromFile = new AssetBundleLoadFromAsyncOperation("empty.bundle");
        ASSERT_EQ(fromFile->OpenArchive(path, 0), 0);
        Integrate(*fromFile);
        EXPECT_EQ(fromFile->GetError(), 5);
        ReleaseOperation(fromFile);
    }

    // 7: a second bundle with the same files while the first is loaded.
    {
        AssetBundleLoadFromStreamAsyncOperation* first = StreamLoad(lz4);
        ASSERT_NE(BundleOf(*first), nullptr);
        AssetBundleLoadFromStreamAsyncOperation* second = StreamLoad(lz4);
        EXPECT_EQ(second->GetError(), 7);
        // The first is untouched.
        EXPECT_EQ(TextOf(*BundleOf(*first), "hello"), "Hello from the bundle.");
        ReleaseOperation(first);
        ReleaseOperation(second);
        UnloadAll();
    }

    // 9: bytes that are no archive.
    {
        AssetBundleLoadFromStreamAsyncOperation* operation = StreamLoad(std::string(4096, 'z'));
        EXPECT_EQ(operation->GetError(), 9);
        ReleaseOperation(operation);
    }

    // 6: the three compatibility checks, each on its own.
    struct Check
    {
        const char* name;
        bundletest::BundleContents contents;
        int32_t checks;
        const char* message;
    };
    bundletest::BundleContents noBundleObject = LoadTestContents();
    noBundleObject.withBundleObject = false;
    bundletest::BundleContents noTrees = LoadTestContents();
    noTrees.typeTrees = false;
    bundletest::BundleContents oldShader = LoadTestContents();
    oldShader.raw = {{40, CLASS_Shader}};
    oldShader.typeTrees = false;
    const Check checks[] = {
        {"runtime", noBundleObject, 2,
         "The AssetBundle 'https://example.com/b/level' could not be loaded because it is not compatible with this "
         "newer version of the Quarn runtime. Rebuild the AssetBundle to fix this error."},
        {"scripts", noTrees, 1,
         "The AssetBundle 'https://example.com/b/level' could not be loaded because it contains run-time classes of "
         "incompatible version. Rebuild the AssetBundle to fix this error."},
        {"class versions", oldShader, 4,
         "The AssetBundle 'https://example.com/b/level' could not be loaded because it contains run-time classes of "
         "incompatible version. Rebuild the AssetBundle to fix this error. Incompatible class: Shader"},
    };
    for (const Check& check : checks)
    {
        SCOPED_TRACE(check.name);
        const std::string bytes = bundletest::ReadWholeFile(
            WriteBundle("check.bundle", kLoadLz4, {{"CAB-0123abcd", bundletest::BuildBundleFile(check.contents)}}));
        for (int32_t enabled : {check.checks, 0})
        {
            auto* operation = new AssetBundleLoadFromStreamAsyncOperation("https://example.com/b/level");
            operation->SetCompatibilityChecks(enabled);
            ASSERT_TRUE(FeedInPieces(*operation, bytes, {4096}));
            LogCapture log;
            Integrate(*operation);
            if (enabled != 0)
            {
                EXPECT_EQ(operation->GetError(), 6);
                EXPECT_EQ(operation->GetErrorMessage(), check.message);
                EXPECT_EQ(log.Messages(), std::vector<std::string>{check.message});
                // Refused bundles take their files along.
                EXPECT_EQ(GetAssetBundleManager().FindBundleByName("level-one"), nullptr);
                EXPECT_FALSE(GetPersistentManager().IsFileOpen("archive:/CAB-0123abcd/CAB-0123abcd"));
            }
            else
            {
                EXPECT_EQ(operation->GetError(), 0) << operation->GetErrorMessage();
                EXPECT_NE(BundleOf(*operation), nullptr);
            }
            ReleaseOperation(operation);
            UnloadAll();
        }
    }
}

TEST_F(Files_AssetBundleLoad, CachedBundlesAreWrittenFoundAgainAndReplacedWhenDamaged)
{
    const archivebuild::Files files = {{"CAB-0123abcd", bundletest::BuildBundleFile(LoadTestContents())}};
    const std::string web = archivebuild::LegacyArchive(true, files);
    FilesTest::WriteText(Path("web.bundle"), web);
    const uint32_t crc = bundletest::ArchiveStreamCrc(Path("web.bundle"));
    ASSERT_NE(crc, 0u);
    const std::string name = BundleCache::GetBundleFolderName("https://example.com/b/level", Hash128());
    BundleCache& cache = GetCachingManager().GetCurrentCache();
    const std::string folder = cache.GetPath(name, false);
    // The index thread of the new cache has scanned its (empty) folder: a
    // late scan would enter the new bundle's folder a second time.
    cache.WaitForIndex();

    // Written into the cache: "__data" rewritten with LZ4 in 128 KiB
    // chunks, "__info" naming it, no "__lock"; in use while loaded.
    AssetBundleLoadFromStreamAsyncOperation* operation = StreamLoad(web, name, crc);
    ASSERT_EQ(operation->GetError(), 0) << operation->GetErrorMessage();
    AssetBundle* bundle = BundleOf(*operation);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->GetFolder(), folder);
    EXPECT_TRUE(bundle->IsFolderCached());
    EXPECT_TRUE(cache.IsInUse(folder));
    std::vector<std::string> listed;
    ASSERT_TRUE(ReadBundleInfoFile(folder, nullptr, &listed));
    EXPECT_EQ(listed, std::vector<std::string>{"__data"});
    EXPECT_FALSE(FilesTest::PathExists(folder + "/__lock"));
    ASSERT_EQ(bundle->GetArchive()->GetBlocks().size(), 1u);
    EXPECT_EQ(bundle->GetArchive()->GetBlocks()[0].flags & kArchiveBlockCompressionTypeMask, uint32_t(kCompressionLz4));
    ASSERT_EQ(cache.GetEntries().size(), 1u);
    EXPECT_EQ(cache.GetEntries()[0].path, folder);

    // A second load of the same bundle while the first holds the folder
    // never deletes it: it goes to memory instead.
    AssetBundleLoadFromStreamAsyncOperation* again = new AssetBundleLoadFromStreamAsyncOperation("again");
    again->SetWorkerMode(true);
    again->SetCacheFolderName(name);
    {
        LogCapture log;
        ASSERT_TRUE(FeedInPieces(*again, web, {1000}));
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"Couldn't remove existing cached file '" + folder + "'."});
    }
    EXPECT_TRUE(FilesTest::PathExists(folder + "/__data"));
    ReleaseOperation(again);
    ReleaseOperation(operation);
    UnloadAll();
    EXPECT_TRUE(FilesTest::IsFolder(folder));
    EXPECT_FALSE(cache.IsInUse(folder));

    // Found again without any data.
    auto* cached = new AssetBundleLoadFromStreamAsyncOperation("https://example.com/b/level");
    cached->SetCacheFolderName(name);
    ASSERT_TRUE(cached->TryLoadFromCache());
    EXPECT_FALSE(cached->FeedData("x", 1));
    Integrate(*cached);
    ASSERT_NE(BundleOf(*cached), nullptr);
    EXPECT_EQ(TextOf(*BundleOf(*cached), "button"), std::string(3000, 'b'));
    ReleaseOperation(cached);
    UnloadAll();

    // A damaged information file: deleted and loaded again.
    FilesTest::WriteText(folder + "/__info", "garbage\n");
    auto* damaged = new AssetBundleLoadFromStreamAsyncOperation("https://example.com/b/level");
    damaged->SetCacheFolderName(name);
    EXPECT_FALSE(damaged->TryLoadFromCache());
    EXPECT_FALSE(FilesTest::PathExists(folder));
    ReleaseOperation(damaged);

    // No cache name: nothing is looked up.
    auto* uncached = new AssetBundleLoadFromStreamAsyncOperation("x");
    EXPECT_FALSE(uncached->TryLoadFromCache());
    ReleaseOperation(uncached);
}

TEST_F(Files_AssetBundleLoad, CacheWarningsAndFailuresFallBackOrFail)
{
    const archivebuild::Files files = {{"CAB-0123abcd", bundletest::BuildBundleFile(LoadTestContents())}};
    const std::string lz4 = bundletest::ReadWholeFile(WriteBundle("lz4.bundle", kLoadLz4, files));
    const std::string name = BundleCache::GetBundleFolderName("https://example.com/b/level", Hash128());
    BundleCache& cache = GetCachingManager().GetCurrentCache();

    // Too small a cache: converted into memory, loaded, not cached.
    cache.SetMaximumSpace(16);
    {
        LogCapture log;
        AssetBundleLoadFromStreamAsyncOperation* operation = StreamLoad(lz4, name);
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"Not enough space in cache to write file."});
        ASSERT_EQ(operation->GetError(), 0);
        AssetBundle* bundle = BundleOf(*operation);
        ASSERT_NE(bundle, nullptr);
        EXPECT_FALSE(bundle->IsFolderCached());
        EXPECT_EQ(bundle->GetFolder().rfind("mem:/CAB-0123abcd", 0), 0u);
        EXPECT_TRUE(operation->GetCacheFolderName().empty());
        EXPECT_FALSE(FilesTest::PathExists(cache.GetPath(name, false)));
        ReleaseOperation(operation);
        UnloadAll();
    }
    cache.SetMaximumSpace(BundleCache::kDefaultMaximumSpace);

    // The destination taken while the download ran: error 3 with its message.
    // (Fed on the feeding thread; the header comes first and the store hands
    // bytes on a 32 KiB block at a time, so the output is open once the
    // first block is in.)
    {
        bundletest::BundleContents big = LoadTestContents();
        big.assets.push_back({"assets/text/long.txt", archivebuild::TextOfSize(100000, 3)});
        const std::string front = bundletest::ReadWholeFile(WriteBundle(
            "front.bundle", {"lz4-front", true, false, kCompressionLz4, 1024}, {{"CAB-0123abcd", bundletest::BuildBundleFile(big)}}));
        auto* operation = new AssetBundleLoadFromStreamAsyncOperation("https://example.com/b/level");
        operation->SetCacheFolderName(name);
        ASSERT_TRUE(operation->FeedData(front.data(), front.size()));
        EXPECT_TRUE(operation->IsFolderCached());
        const std::string temp = operation->GetFolder();
        EXPECT_TRUE(FilesTest::PathExists(temp + "/__lock"));
        const std::string destination = cache.GetPath(name, false);
        ASSERT_TRUE(CreateDirectoryRecursive(destination));
        LogCapture log;
        EXPECT_FALSE(operation->FinishData());
        EXPECT_EQ(operation->GetError(), 3);
        EXPECT_EQ(operation->GetErrorMessage(), "Couldn't move cache data '" + temp + "' into place '" + destination +
                                                    "' when caching AssetBundle 'https://example.com/b/level'.");
        ReleaseOperation(operation);
        // A temporary folder is left for the next start's clean-up.
        EXPECT_TRUE(FilesTest::IsFolder(temp));
        CleanCacheTempFolder();
        EXPECT_FALSE(FilesTest::PathExists(temp));
    }

    // Progress: conversion counts 0.9, then 1 once the bundle exists.
    {
        auto* operation = new AssetBundleLoadFromStreamAsyncOperation("p");
        EXPECT_EQ(operation->GetProgress(), 0.0f);
        ASSERT_TRUE(FeedInPieces(*operation, lz4, {512}));
        EXPECT_FLOAT_EQ(operation->GetProgress(), 0.9f);
        EXPECT_EQ(operation->GetDownloadedArchiveSize(), 0u);
        Integrate(*operation);
        EXPECT_EQ(operation->GetProgress(), 1.0f);
        BundleOf(*operation);
        ReleaseOperation(operation);
        UnloadAll();
    }
}

TEST_F(Files_AssetBundleLoad, StreamedBundlesKeepTheRingWithinItsBound)
{
    // A download handed over in 16 KiB pieces as fast as memory copies go:
    // the converter's ring never holds more blocks than its bound, whether
    // the cache stores the bundle as it came (compression on: copied) or
    // rewritten (compression off: one raw block).
    const std::string path = Path("stream.bundle");
    const std::string data = archivebuild::TextOfSize(8 << 20, 21);
    ASSERT_TRUE(archivebuild::WriteArchive(path, {"lz4-128k", true, false, kCompressionLz4, 131072}, {{"CAB-stream", data}}));
    const std::string bytes = bundletest::ReadWholeFile(path);
    ArchiveStorageReader* reader = QUARN_NEW(ArchiveStorageReader, kMemFile)();
    ASSERT_EQ(reader->Open(path.c_str(), 0), 0);
    const uint64_t bound = 2 * std::max<uint64_t>(3 * uint64_t(reader->GetDecodeSizeEstimate()), 131072) / 32768 + 2;
    reader->ReleaseFile();
    reader->Release(kMemFile);
    ASSERT_LT(bound * RingBufferMemoryFileData::kBlockSize, bytes.size() / 2);

    for (bool compression : {true, false})
    {
        SCOPED_TRACE(compression ? "copied" : "rewritten");
        GetCachingManager().SetCompressionEnabled(compression);
        auto* operation = new AssetBundleLoadFromStreamAsyncOperation("https://example.com/b/stream");
        operation->SetWorkerMode(true);
        operation->SetCacheFolderName(compression ? "stream-copied" : "stream-rewritten");
        for (size_t at = 0; at < bytes.size(); at += 16384)
            ASSERT_TRUE(operation->FeedData(bytes.data() + at, std::min<size_t>(16384, bytes.size() - at)));
        const ArchiveStorageConverter* converter = operation->GetConverter();
        ASSERT_NE(converter, nullptr);
        EXPECT_EQ(converter->IsCopying(), compression);
        EXPECT_EQ(converter->GetStore()->GetMaxBlocks(), bound);
        // Recycled, never freed: the count is the most ever held.
        EXPECT_LE(converter->GetStore()->GetAllocatedBlockCount(), bound);
        ASSERT_TRUE(operation->FinishData()) << operation->GetErrorMessage();
        EXPECT_TRUE(operation->HasArchive());
        EXPECT_TRUE(operation->IsFolderCached());
        ReleaseOperation(operation);
    }
}

TEST_F(Files_AssetBundleLoad, PriorityMayChangeWhileTheDownloadThreadMakesTheConverter)
{
    // The main thread sets the priority while the download thread creates,
    // feeds and destroys the converter (run under the thread sanitizer).
    const archivebuild::Files files = {{"CAB-0123abcd", bundletest::BuildBundleFile(LoadTestContents())}};
    const std::string lz4 = bundletest::ReadWholeFile(WriteBundle("lz4.bundle", kLoadLz4, files));
    for (int round = 0; round < 20; ++round)
    {
        auto* operation = new AssetBundleLoadFromStreamAsyncOperation("https://example.com/b/level");
        operation->SetWorkerMode(true);
        std::atomic<bool> done(false);
        std::thread download([&] {
            EXPECT_TRUE(FeedInPieces(*operation, lz4, {700}));
            done.store(true);
        });
        for (int priority = 0; !done.load(); priority = (priority + 1) % 4)
            operation->SetPriority(priority);
        download.join();
        ASSERT_TRUE(operation->HasArchive()) << operation->GetErrorMessage();
        ReleaseOperation(operation);
    }
}
