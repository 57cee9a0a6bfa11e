// The on-device cache of downloaded asset bundles.
//
// Layout below the application's library folder (all of it is read again by
// the next run):
//   QuarnCache/<cache>/__info         cache information: "%llu\n%d\n%llu\n"
//                                     (expiration time, 1, last use of the
//                                     least recently used bundle)
//   QuarnCache/<cache>/<name>/__data  a cached bundle's archive
//   QuarnCache/<cache>/<name>/__info  its information: -1, last-use time,
//                                     file count, the file names
//   QuarnCache/Temp/<32 hex digits>   bundles being written, each with a
//                                     "__lock" file its writer holds locked
// Times are Unix seconds, written as decimal text (64-bit).
//
// A BundleCache keeps an index of its bundle folders ordered by last use,
// filled by its "ReadCacheIndex" thread, with the space they take; it evicts
// the least recently used folders when room is needed, deletes folders not
// used within the expiration delay while indexing, and counts the loads that
// use each folder so that none of them is deleted under a load.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"

struct Hash128;

// Unix time in seconds. Tests replace the clock (null restores the system
// clock); the previous clock is returned.
typedef uint64_t (*BundleCacheClock)();
BundleCacheClock SetBundleCacheClock(BundleCacheClock clock);
uint64_t GetBundleCacheNow();

// The cache root: <library folder>/QuarnCache; empty when the shell reports
// no library folder.
std::string GetCacheRootPath();
// root/relative; with create, the folder is made with its missing parents.
// Empty on failure, and whenever there is no root (nothing is ever written
// relative to the current folder). An empty relative path without create is
// the root itself.
std::string GetCachePath(const std::string& relative, bool create);

// The bundle information file of a folder. A first line that is not a
// negative number is not a bundle file. The last-use time is stored when the
// file has a second line; the result is true when a third line (the file
// count n) exists and, when the list is asked for, at least max(n, 1) more
// lines follow (the list gets the first n). Empty lines do not count.
bool ReadBundleInfoFile(const std::string& folder, uint64_t* outLastUse, std::vector<std::string>* outFiles);
// Writes folder/__info (excluded from backups); the number of bytes written,
// 0 on failure.
size_t WriteBundleInfoFile(const std::string& folder, const std::vector<std::string>& files, uint64_t time);
// The cache information file of a folder. outExpiration gets line 1 as soon
// as the file has one; the file is valid with one line, or when line 2 is a
// number above 0 and a third line exists (then outThird gets it).
bool ReadCacheInfoFile(const std::string& folder, uint64_t& outExpiration, uint64_t& outThird);

// A new folder under root/Temp; empty (after "Failed to get Caching Temp
// directory!") when Temp cannot be made.
std::string CreateCacheTempFolder();
// Deletes every folder under root/Temp except those whose "__lock" file
// another holder keeps locked.
void CleanCacheTempFolder();
// Moves a finished bundle folder into place; false (with an error) when the
// destination exists or the move fails.
bool MoveCacheFolder(const std::string& source, const std::string& destination);
// Bytes of the files in a folder and its subfolders; 0 for anything but an
// existing folder.
uint64_t GetFolderSize(const std::string& path);

struct BundleCacheEntry
{
    std::string path;
    uint64_t size = 0;
    // The number after the last "@" of the folder name; 0 without one.
    int32_t version = 0;
    uint64_t lastUse = 0;
};

class BundleCache
{
public:
    enum : int32_t { kDefaultExpirationDelay = 12960000 };  // 150 days
    static const uint64_t kDefaultMaximumSpace = 0x7FFFFFFFFFFFFFFFull;
    static const char* const kDefaultCacheName;  // "Shared"

    BundleCache();
    // Stops and joins the index thread.
    ~BundleCache();

    BundleCache(const BundleCache&) = delete;
    BundleCache& operator=(const BundleCache&) = delete;

    // Takes the cache folder root/name: the expiration time from its
    // information file (now + delay without one), then the index, read by
    // the "ReadCacheIndex" thread or (startIndexThread false) left empty.
    void Open(const std::string& name, bool startIndexThread);
    // Waits until the index thread has ended (tests, tools).
    void WaitForIndex();
    bool IsIndexReady() const { return m_IndexReady.load(std::memory_order_acquire); }

    const std::string& GetName() const { return m_Name; }
    // GetCachePath(name/relative, create).
    std::string GetPath(const std::string& relative, bool create) const;

    // The folder name of a bundle: 40 lowercase hexadecimal digits, the SHA-1
    // of the URL's scheme, host, port and path (user, query and the default
    // port of http and https left out), followed by the hash's 32 digits when
    // the hash is not zero. A text without "://" counts whole (up to "?").
    static std::string GetBundleFolderName(const std::string& url, const Hash128& hash);
    // The text whose SHA-1 is the folder name.
    static std::string GetBundleCacheKey(const std::string& url, const Hash128& hash);

    // Evicts least recently used folders until maximum - used >= needed;
    // never a folder in use by a load or locked by another holder. Whether
    // there is room now. A need above the maximum evicts nothing.
    bool MakeRoom(uint64_t needed);
    // Indexes a folder (deleting it instead when its last use is older than
    // the expiration delay).
    void AddEntry(const std::string& folder, uint64_t size);
    // Gives the folder's entry a new last-use time (moving it to the end of
    // the eviction order when the time is the latest).
    void TouchEntry(const std::string& folder, uint64_t time);
    // Loads using a folder: each MarkInUse needs its ReleaseInUse.
    void MarkInUse(const std::string& folder);
    void ReleaseInUse(const std::string& folder);
    bool IsInUse(const std::string& folder) const;
    // Writes name/__info; renew first sets the expiration to now + delay.
    void WriteInfoFile(bool renew);

    uint64_t GetUsedSpace() const;
    uint64_t GetMaximumSpace() const;
    void SetMaximumSpace(uint64_t bytes);
    uint64_t GetExpirationTime() const;
    int32_t GetExpirationDelay() const { return m_ExpirationDelay; }
    // The index from least to most recently used.
    std::vector<BundleCacheEntry> GetEntries() const;

private:
    static void* IndexThreadEntry(void* self);
    void IndexThread();
    void WriteInfoFileLocked(bool renew);
    // True when deleted (the entry is then gone from the index).
    bool TryEvictLocked(std::multimap<uint64_t, BundleCacheEntry>::iterator it);

    std::string m_Name;
    uint64_t m_ExpirationTime;
    uint64_t m_UsedSpace;
    uint64_t m_MaximumSpace;
    int32_t m_ExpirationDelay;
    Thread m_IndexThread;
    mutable Mutex m_Mutex;
    std::atomic<bool> m_IndexReady;
    // By last-use time; equal times in insertion order.
    std::multimap<uint64_t, BundleCacheEntry> m_Index;
    // Folder -> number of loads using it.
    std::map<std::string, int> m_InUse;
};

// Owns the current cache ("Shared" after start, maximum space 2^63 - 1) and
// the compression flag (bundles written into the cache are recompressed with
// LZ4; on by default). Created on first use; the engine's shut-down pass
// destroys it, joining the index thread.
class CachingManager
{
public:
    CachingManager();
    ~CachingManager();

    CachingManager(const CachingManager&) = delete;
    CachingManager& operator=(const CachingManager&) = delete;

    BundleCache& GetCurrentCache() { return *m_Current; }
    // Replaces the current cache by the cache folder name.
    void SetCurrentCache(const std::string& name, uint64_t maximumSpace);
    // BundleCache::ReleaseInUse on the current cache.
    void ReleaseFolder(const std::string& folder);

    bool GetCompressionEnabled() const { return m_Compression; }
    void SetCompressionEnabled(bool enabled) { m_Compression = enabled; }

private:
    BundleCache* m_Current;
    bool m_Compression;
};

CachingManager& GetCachingManager();
// Destroys the manager now (the shut-down pass does it otherwise).
void DestroyCachingManager();
