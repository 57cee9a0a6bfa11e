#include "Runtime/Files/AssetBundles/BundleCache.h"

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/Files/AssetBundles/Testing/BundleCacheTestSupport.h"
#include "Runtime/Files/FileOperations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using namespace BundleCacheTest;
using FilesTest::IsFolder;
using FilesTest::PathExists;
using FilesTest::ReadText;
using FilesTest::WriteText;

class Files_BundleCache : public Fixture
{
};

namespace
{
Hash128 BundleCacheTestHash(uint8_t first)
{
    Hash128 hash;
    hash.bytes[0] = first;
    hash.bytes[15] = 0x5A;
    return hash;
}

bool IsLowerHex(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::vector<std::string> EntryNames(const BundleCache& cache)
{
    std::vector<std::string> names;
    for (const BundleCacheEntry& entry : cache.GetEntries())
        names.push_back(entry.path.substr(entry.path.rfind('/') + 1));
    return names;
}

std::vector<std::string> BundleCacheMessages(const LogCapture& log)
{
    std::vector<std::string> messages;
    for (const LogCapture::Entry& entry : log.Entries())
        messages.push_back(entry.message);
    return messages;
}
}  // namespace

TEST(Files_BundleCacheNames, FolderNamesHashServerAndPathButNotQueryOrCredentials)
{
    const Hash128 none;
    const std::string base = BundleCache::GetBundleFolderName("http://cdn.example.com/bundles/level1.bundle", none);
    EXPECT_EQ(base.size(), 40u);
    EXPECT_TRUE(IsLowerHex(base));

    struct Case
    {
        const char* url;
        bool sameAsBase;
    };
    const Case cases[] = {
        {"http://cdn.example.com/bundles/level1.bundle?v=2&t=9", true},
        {"http://user:secret@cdn.example.com/bundles/level1.bundle", true},
        {"HTTP://CDN.Example.com/bundles/level1.bundle", true},
        {"http://cdn.example.com:80/bundles/level1.bundle", true},
        {"http://cdn.example.com:8080/bundles/level1.bundle", false},
        {"https://cdn.example.com/bundles/level1.bundle", false},
        {"http://other.example.com/bundles/level1.bundle", false},
        {"http://cdn.example.com/old/level1.bundle", false},
        {"http://cdn.example.com/bundles/Level1.bundle", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BundleCache::GetBundleFolderName(c.url, none) == base, c.sameAsBase) << c.url;

    const std::string hashed = BundleCache::GetBundleFolderName("http://cdn.example.com/bundles/level1.bundle",
                                                                BundleCacheTestHash(1));
    EXPECT_EQ(hashed.size(), 40u);
    EXPECT_NE(hashed, base);
    EXPECT_NE(hashed, BundleCache::GetBundleFolderName("http://cdn.example.com/bundles/level1.bundle",
                                                       BundleCacheTestHash(2)));
    EXPECT_EQ(hashed, BundleCache::GetBundleFolderName("http://cdn.example.com/bundles/level1.bundle?x",
                                                       BundleCacheTestHash(1)));

    // The key the digest is taken of: the hash's 32 digits follow the path.
    EXPECT_EQ(BundleCache::GetBundleCacheKey("https://a.example:8443/x/y.bundle?q#f", BundleCacheTestHash(1)),
              "https://a.example:8443/x/y.bundle" + Hash128ToHexString(BundleCacheTestHash(1)));
    EXPECT_EQ(BundleCache::GetBundleCacheKey("/var/bundles/local.bundle?x", none), "/var/bundles/local.bundle");
    EXPECT_EQ(BundleCache::GetBundleCacheKey("http://[::1]:81", none), "http://[::1]:81/");
}

TEST_F(Files_BundleCache, CacheInfoFileSetsExpirationAndIsValidOnlyWithAPositiveMark)
{
    struct Case
    {
        const char* text;  // null: no file
        bool valid;
        uint64_t expiration;
        uint64_t third;
    };
    const Case cases[] = {
        {"123\n1\n45\n", true, 123, 45},
        {"123\n0\n45\n", false, 123, 7},
        {"123\n-1\n45\n", false, 123, 7},
        {"123\n1\n", false, 123, 7},
        {"123\n", true, 123, 7},
        {"\n\n123\n\n2\n\n45", true, 123, 45},
        {"8589934592\n1\n8589934593\n", true, 8589934592ull, 8589934593ull},
        {"", false, 99, 7},
        {"twelve\n1\n45\n", false, 99, 7},
        {nullptr, false, 99, 7},
    };
    const std::string folder = Path("info");
    ASSERT_TRUE(CreateDirectoryRecursive(folder));
    for (const Case& c : cases)
    {
        DeletePath(folder + "/__info", false);
        if (c.text != nullptr)
            WriteText(folder + "/__info", c.text);
        uint64_t expiration = 99, third = 7;
        EXPECT_EQ(ReadCacheInfoFile(folder, expiration, third), c.valid) << (c.text ? c.text : "<none>");
        EXPECT_EQ(expiration, c.expiration) << (c.text ? c.text : "<none>");
        EXPECT_EQ(third, c.third) << (c.text ? c.text : "<none>");
    }
}

TEST_F(Files_BundleCache, BundleInfoFileNeedsANegativeMarkAndItsFileList)
{
    struct Case
    {
        const char* text;
        bool valid;        // with the file list asked for
        bool validNoList;  // without
        uint64_t lastUse;  // 555 when not stored
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {"-1\n100\n1\n__data\n", true, true, 100, {"__data"}},
        {"-1\n100\n2\n__data\nextra\n", true, true, 100, {"__data", "extra"}},
        {"-1\n100\n0\nanything\n", true, true, 100, {}},
        {"-1\n100\n0\n", false, true, 100, {}},
        {"-1\n100\n3\n__data\n", false, true, 100, {}},
        {"-1\n100\n-4\n__data\n", false, true, 100, {}},
        {"-1\n100\n", false, false, 100, {}},
        {"-7\n8589934592\n1\n__data\n", true, true, 8589934592ull, {"__data"}},
        {"1\n100\n1\n__data\n", false, false, 555, {}},
        {"0\n100\n1\n__data\n", false, false, 555, {}},
        {"x\n100\n1\n__data\n", false, false, 555, {}},
        {"", false, false, 555, {}},
    };
    const std::string folder = Path("bundle");
    ASSERT_TRUE(CreateDirectoryRecursive(folder));
    for (const Case& c : cases)
    {
        WriteText(folder + "/__info", c.text);
        uint64_t lastUse = 555;
        std::vector<std::string> files;
        EXPECT_EQ(ReadBundleInfoFile(folder, &lastUse, &files), c.valid) << c.text;
        EXPECT_EQ(lastUse, c.lastUse) << c.text;
        if (c.valid)
        {
            EXPECT_EQ(files, c.files) << c.text;
        }
        EXPECT_EQ(ReadBundleInfoFile(folder, nullptr, nullptr), c.validNoList) << c.text;
    }

    // Written files read back, times beyond 32 bits included.
    const std::vector<std::string> list = {"__data"};
    EXPECT_EQ(WriteBundleInfoFile(folder, list, 8589934592ull), std::string("-1\n8589934592\n1\n__data\n").size());
    EXPECT_EQ(ReadText(folder + "/__info"), "-1\n8589934592\n1\n__data\n");
    uint64_t lastUse = 0;
    std::vector<std::string> files;
    EXPECT_TRUE(ReadBundleInfoFile(folder, &lastUse, &files));
    EXPECT_EQ(lastUse, 8589934592ull);
    EXPECT_EQ(files, list);
    EXPECT_EQ(WriteBundleInfoFile(Path("missing/folder"), list, 1), 0u);
}

TEST_F(Files_BundleCache, IndexingReadsValidDamagedAndExpiredFoldersOnItsThread)
{
    const uint64_t delay = BundleCache::kDefaultExpirationDelay;
    AddBundle("b-recent", kTestNow - 10, 100);
    AddBundle("a-older", kTestNow - 1000, 200);
    AddBundle("c-expired", kTestNow - delay - 1, 300);
    AddBundle("d-at-limit", kTestNow - delay, 50);
    AddDamagedBundle("e-no-info", nullptr, 10);
    AddDamagedBundle("f-not-a-bundle", "1\n5\n1\n__data\n", 20);
    AddDamagedBundle("g-version@12", "-1\n", 30);
    WriteText(m_Shared + "/__info", "4000000000\n1\n0\n");
    WriteText(m_Shared + "/stray-file", "not a folder");

    BundleCache cache;
    cache.Open("Shared", true);
    EXPECT_EQ(cache.GetExpirationTime(), 4000000000ull);
    cache.WaitForIndex();
    ASSERT_TRUE(cache.IsIndexReady());

    // The expired folder is gone, the others are indexed by last use with
    // unreadable information counting as never used.
    EXPECT_FALSE(PathExists(m_Shared + "/c-expired"));
    EXPECT_TRUE(IsFolder(m_Shared + "/d-at-limit"));
    EXPECT_EQ(EntryNames(cache), (std::vector<std::string>{"e-no-info", "f-not-a-bundle", "g-version@12", "d-at-limit",
                                                           "a-older", "b-recent"}));
    const std::vector<BundleCacheEntry> entries = cache.GetEntries();
    EXPECT_EQ(entries[2].version, 12);
    EXPECT_EQ(entries[0].version, 0);
    EXPECT_EQ(entries[5].lastUse, kTestNow - 10);
    EXPECT_EQ(entries[5].size, 100u + std::string("-1\n" + std::to_string(kTestNow - 10) + "\n1\n__data\n").size());

    uint64_t used = 0;
    for (const BundleCacheEntry& entry : entries)
        used += entry.size;
    EXPECT_EQ(cache.GetUsedSpace(), used);

    // The index thread wrote the cache information: expiration kept, mark 1,
    // the least recently used time.
    EXPECT_EQ(ReadText(m_Shared + "/__info"), "4000000000\n1\n0\n");
    cache.WriteInfoFile(true);
    EXPECT_EQ(ReadText(m_Shared + "/__info"), std::to_string(kTestNow + delay) + "\n1\n0\n");
}

TEST_F(Files_BundleCache, OpenWithoutCacheInfoExpiresAfterTheDelayAndAMissingFolderIndexesNothing)
{
    BundleCache cache;
    cache.Open("Elsewhere", true);
    cache.WaitForIndex();
    EXPECT_EQ(cache.GetExpirationTime(), kTestNow + BundleCache::kDefaultExpirationDelay);
    EXPECT_TRUE(cache.GetEntries().empty());
    EXPECT_FALSE(PathExists(m_CacheRoot + "/Elsewhere"));

    BundleCache withoutThread;
    withoutThread.Open("Shared", false);
    EXPECT_TRUE(withoutThread.IsIndexReady());
    EXPECT_EQ(withoutThread.GetPath("abc", false), m_Shared + "/abc");
    EXPECT_EQ(withoutThread.GetPath("", false), m_Shared);
    EXPECT_EQ(withoutThread.GetPath("made/here", true), m_Shared + "/made/here");
    EXPECT_TRUE(IsFolder(m_Shared + "/made/here"));
}

TEST_F(Files_BundleCache, TouchedEntryMovesToTheEndOfTheEvictionOrder)
{
    BundleCache cache;
    cache.Open("Shared", false);
    cache.AddEntry(AddBundle("one", kTestNow - 400), 10);
    cache.AddEntry(AddBundle("two", kTestNow - 300), 10);
    cache.AddEntry(AddBundle("three", kTestNow - 200), 10);
    cache.AddEntry(AddBundle("four", kTestNow - 200), 10);
    EXPECT_EQ(EntryNames(cache), (std::vector<std::string>{"one", "two", "three", "four"}));

    cache.TouchEntry(m_Shared + "/one", kTestNow);
    EXPECT_EQ(EntryNames(cache), (std::vector<std::string>{"two", "three", "four", "one"}));
    // Equal times keep the order entries arrived in.
    cache.TouchEntry(m_Shared + "/two", kTestNow);
    EXPECT_EQ(EntryNames(cache), (std::vector<std::string>{"three", "four", "one", "two"}));
    cache.TouchEntry(m_Shared + "/unknown", 1);
    EXPECT_EQ(cache.GetEntries().size(), 4u);
    EXPECT_EQ(cache.GetUsedSpace(), 40u);

    // Eviction follows the new order.
    cache.SetMaximumSpace(40);
    EXPECT_TRUE(cache.MakeRoom(15));
    EXPECT_EQ(EntryNames(cache), (std::vector<std::string>{"one", "two"}));
    EXPECT_FALSE(PathExists(m_Shared + "/three"));
    EXPECT_FALSE(PathExists(m_Shared + "/four"));
    EXPECT_EQ(cache.GetUsedSpace(), 20u);
}

TEST_F(Files_BundleCache, MakeRoomSparesFoldersInUseAndFoldersLockedByAnotherProcess)
{
    BundleCache cache;
    cache.Open("Shared", false);
    const std::string used = AddBundle("used", kTestNow - 40);
    const std::string locked = AddBundle("locked", kTestNow - 30);
    const std::string free1 = AddBundle("free1", kTestNow - 20);
    const std::string free2 = AddBundle("free2", kTestNow - 10);
    for (const std::string& folder : {used, locked, free1, free2})
        cache.AddEntry(folder, 100);
    cache.SetMaximumSpace(450);

    // Two loads use the folder; one releasing it still protects it.
    cache.MarkInUse(used);
    cache.MarkInUse(used);
    cache.ReleaseInUse(used);
    EXPECT_TRUE(cache.IsInUse(used));

    WriteText(locked + "/__lock", "");
    FilesTest::LockHoldingProcess holder(locked + "/__lock");
    ASSERT_TRUE(holder.IsLocked());

    // Already room: nothing is evicted.
    EXPECT_TRUE(cache.MakeRoom(50));
    EXPECT_EQ(cache.GetEntries().size(), 4u);

    // Room for 200 needs two folders: the two free ones go, in order.
    EXPECT_TRUE(cache.MakeRoom(200));
    EXPECT_EQ(EntryNames(cache), (std::vector<std::string>{"used", "locked"}));
    EXPECT_FALSE(PathExists(free1));
    EXPECT_FALSE(PathExists(free2));
    EXPECT_EQ(cache.GetUsedSpace(), 200u);

    // Nothing else may go: too little room, and both folders stay.
    EXPECT_FALSE(cache.MakeRoom(300));
    EXPECT_TRUE(IsFolder(used));
    EXPECT_TRUE(IsFolder(locked));
    EXPECT_EQ(cache.GetUsedSpace(), 200u);

    // A need above the maximum evicts nothing even when everything could go.
    holder.Release();
    cache.ReleaseInUse(used);
    EXPECT_FALSE(cache.IsInUse(used));
    EXPECT_FALSE(cache.MakeRoom(451));
    EXPECT_EQ(cache.GetEntries().size(), 2u);

    // Released and unlocked, they can go now.
    EXPECT_TRUE(cache.MakeRoom(450));
    EXPECT_TRUE(cache.GetEntries().empty());
    EXPECT_EQ(cache.GetUsedSpace(), 0u);
    EXPECT_FALSE(PathExists(used));
    EXPECT_FALSE(PathExists(locked));

    // Releasing a folder nobody uses changes nothing.
    cache.ReleaseInUse(used);
    EXPECT_FALSE(cache.IsInUse(used));
}

TEST_F(Files_BundleCache, MakeRoomSkipsEntriesWhoseFolderIsGone)
{
    BundleCache cache;
    cache.Open("Shared", false);
    const std::string gone = AddBundle("gone", kTestNow - 20);
    const std::string keep = AddBundle("keep", kTestNow - 10);
    cache.AddEntry(gone, 100);
    cache.AddEntry(keep, 100);
    cache.SetMaximumSpace(200);
    ASSERT_TRUE(DeletePath(gone, true));

    // The entry of a vanished folder stays in the index and is skipped.
    EXPECT_TRUE(cache.MakeRoom(100));
    EXPECT_EQ(EntryNames(cache), (std::vector<std::string>{"gone"}));
    EXPECT_FALSE(PathExists(keep));
}

TEST_F(Files_BundleCache, IndexingSparesAnExpiredFolderInUse)
{
    const std::string expired = AddBundle("expired", kTestNow - BundleCache::kDefaultExpirationDelay - 5);
    BundleCache cache;
    cache.Open("Shared", false);
    cache.MarkInUse(expired);
    cache.AddEntry(expired, 10);
    EXPECT_TRUE(IsFolder(expired));
    EXPECT_EQ(cache.GetEntries().size(), 1u);
    cache.ReleaseInUse(expired);
}

TEST_F(Files_BundleCache, TemporaryFoldersAreCreatedUniqueAndCleanedUnlessLocked)
{
    const std::string first = CreateCacheTempFolder();
    const std::string second = CreateCacheTempFolder();
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    const std::string temp = m_CacheRoot + "/Temp/";
    ASSERT_EQ(first.compare(0, temp.size(), temp), 0) << first;
    const std::string name = first.substr(temp.size());
    EXPECT_EQ(name.size(), 32u);
    EXPECT_TRUE(IsLowerHex(name));
    EXPECT_TRUE(IsFolder(first));

    // A leftover without a lock file, one whose lock nobody holds, and one a
    // writer in another process holds.
    WriteText(first + "/__data", "partial");
    WriteText(second + "/__lock", "");
    const std::string held = CreateCacheTempFolder();
    WriteText(held + "/__lock", "");
    WriteText(held + "/__data", "being written");
    FilesTest::LockHoldingProcess writer(held + "/__lock");
    ASSERT_TRUE(writer.IsLocked());

    CleanCacheTempFolder();
    EXPECT_FALSE(PathExists(first));
    EXPECT_FALSE(PathExists(second));
    EXPECT_TRUE(IsFolder(held));
    EXPECT_EQ(ReadText(held + "/__data"), "being written");

    writer.Release();
    CleanCacheTempFolder();
    EXPECT_FALSE(PathExists(held));
}

TEST_F(Files_BundleCache, TemporaryFolderFailsWhenTempCannotBeMade)
{
    WriteText(m_CacheRoot + "/Temp", "a file in the way");
    LogCapture log;
    EXPECT_EQ(CreateCacheTempFolder(), "");
    EXPECT_EQ(BundleCacheMessages(log), (std::vector<std::string>{"Failed to get Caching Temp directory!"}));
    EXPECT_EQ(GetCachePath("Temp", true), "");
    CleanCacheTempFolder();
    EXPECT_EQ(ReadText(m_CacheRoot + "/Temp"), "a file in the way");
}

TEST_F(Files_BundleCache, MoveCacheFolderRefusesAnExistingDestinationAndReportsFailures)
{
    const std::string source = CreateCacheTempFolder();
    WriteText(source + "/__data", "archive");
    const std::string destination = m_Shared + "/0123456789abcdef0123456789abcdef01234567";

    EXPECT_TRUE(MoveCacheFolder(source, destination));
    EXPECT_FALSE(PathExists(source));
    EXPECT_EQ(ReadText(destination + "/__data"), "archive");

    const std::string again = CreateCacheTempFolder();
    LogCapture log;
    EXPECT_FALSE(MoveCacheFolder(again, destination));
    EXPECT_TRUE(IsFolder(again));
    EXPECT_FALSE(MoveCacheFolder(Path("no-such-folder"), m_Shared + "/other"));
    const std::vector<std::string> messages = BundleCacheMessages(log);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Unable to move cache folder '" + again + "' to '" + destination + "': destination exists");
    EXPECT_EQ(messages[1].rfind("Unable to move cache folder '" + Path("no-such-folder") + "' to '" + m_Shared +
                                    "/other': error code - ",
                                0),
              0u)
        << messages[1];
    EXPECT_NE(messages[1].back(), '0');
}

TEST_F(Files_BundleCache, GetCachePathIsEmptyWithoutALibraryFolder)
{
    EXPECT_EQ(GetCachePath("", false), m_CacheRoot);
    EXPECT_EQ(GetCachePath("Shared/x", false), m_Shared + "/x");
    EXPECT_EQ(GetFolderSize(m_Shared), 0u);
    WriteText(m_Shared + "/a", "12345");
    ASSERT_TRUE(CreateDirectoryRecursive(m_Shared + "/sub/deeper"));
    WriteText(m_Shared + "/sub/deeper/b", "123");
    EXPECT_EQ(GetFolderSize(m_Shared), 8u);
    EXPECT_EQ(GetFolderSize(m_Shared + "/a"), 0u);

    // No HOME and no data folder: no cache at all, never a relative path.
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    ShellForgetPaths();
    EXPECT_EQ(GetCacheRootPath(), "");
    EXPECT_EQ(GetCachePath("Temp", true), "");
    EXPECT_EQ(GetCachePath("", false), "");
    EXPECT_FALSE(PathExists("Temp"));
    LogCapture log;
    EXPECT_EQ(CreateCacheTempFolder(), "");
    BundleCache cache;
    cache.Open("Shared", true);
    cache.WaitForIndex();
    EXPECT_TRUE(cache.GetEntries().empty());
    setenv("HOME", m_Home.c_str(), 1);
}

TEST_F(Files_BundleCache, CachingManagerStartsTheSharedCacheAndCleansTemp)
{
    const std::string leftover = CreateCacheTempFolder();
    AddBundle("kept", kTestNow - 5, 64);

    DestroyCachingManager();
    CachingManager& manager = GetCachingManager();
    EXPECT_TRUE(manager.GetCompressionEnabled());
    BundleCache& cache = manager.GetCurrentCache();
    EXPECT_EQ(cache.GetName(), "Shared");
    EXPECT_EQ(cache.GetMaximumSpace(), 0x7FFFFFFFFFFFFFFFull);
    EXPECT_EQ(cache.GetExpirationDelay(), 12960000);
    EXPECT_FALSE(PathExists(leftover));
    cache.WaitForIndex();
    EXPECT_EQ(EntryNames(cache), (std::vector<std::string>{"kept"}));

    cache.MarkInUse(m_Shared + "/kept");
    manager.ReleaseFolder(m_Shared + "/kept");
    EXPECT_FALSE(cache.IsInUse(m_Shared + "/kept"));
    DestroyCachingManager();
}

TEST_F(Files_BundleCache, DestroyingACacheStopsItsIndexThreadEarly)
{
    for (int i = 0; i < 300; ++i)
        AddBundle("bundle" + std::to_string(1000 + i), kTestNow - i, 8);
    for (int round = 0; round < 5; ++round)
    {
        BundleCache* cache = new BundleCache();
        cache->Open("Shared", true);
        cache->TouchEntry(m_Shared + "/bundle1000", kTestNow);
        cache->MakeRoom(1);
        delete cache;
    }
    // Every folder is still there: nothing indexed was expired or evicted.
    std::set<std::string> contents;
    GetFolderContentsAtPath(m_Shared.c_str(), 0, contents);
    EXPECT_EQ(contents.size(), 301u);  // the folders and the cache's __info
}
