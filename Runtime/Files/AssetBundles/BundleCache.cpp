/*
 * Keeps bundles in folders under one cache root and indexes them by last use, so that the oldest
 * can be dropped when space runs out. Free functions handle paths, the small text files kept in
 * those folders, and temporary folders. BundleCache adds the index, the space total and the in-use
 * counts, which m_Mutex guards. Open can start a thread that scans the folder into the index;
 * m_IndexReady both reports its end and asks it to stop early. CachingManager owns the current
 * cache, and one lazily created manager is shared by the process until it is destroyed.
 */
#include "Runtime/Core/Utilities/StringUtility.h"
#include "Runtime/Files/AssetBundles/BundleCache.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <set>

#include "Kits/Shell/ShellPaths.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/FileOperations.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"
#include "Runtime/Core/Process/TemporaryFolder.h"
#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileHandle.h"
#include "Runtime/Files/FileOperations.h"
#include "Runtime/Platform/iOS/Digests.h"

namespace
{
const char kCacheRootFolderName[] = "QuarnCache";
const char kTempFolderName[] = "Temp";
const char kInfoFileName[] = "__info";
const char kLockFileName[] = "__lock";
// Path flags of the information files: excluded from backups.
const uint32_t kInfoFileFlagsMask = 10;
const uint32_t kInfoFileFlagsValues = 10;
const int kTempFolderAttempts = 100;

// A failed time() returns -1, which becomes 0 here instead of a huge unsigned number.
uint64_t SystemClock()
{
    const time_t now = std::time(nullptr);
    return now > 0 ? uint64_t(now) : 0;
}

// Atomic because the index thread reads the clock while another thread may replace it.
std::atomic<BundleCacheClock> s_Clock{&SystemClock};

// A local static is constructed on first use, so the mutex is ready even when called during static
// initialization.
Mutex& CreateFolderMutex()
{
    static Mutex mutex;
    return mutex;
}

// The file's non-empty lines.
std::vector<std::string> ReadInfoLines(const std::string& path)
{
    std::string text;
    if (!ReadStringFromFile(text, path.c_str()))
        return {};
    return Split(text.data(), text.size(), '\n');
}

// A whole line of decimal digits with an optional sign, in range.
bool ParseSigned(const std::string& line, int64_t& out)
{
    if (line.empty())
        return false;
    // strtoll reports overflow through errno but does not clear it on success, so an old error
    // would otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(line.c_str(), &end, 10);
    // Rejects a line without digits, one with text after the number such as "12x", and a number
    // out of range.
    if (end == line.c_str() || *end != '\0' || errno == ERANGE)
        return false;
    out = value;
    return true;
}

bool ParseUnsigned(const std::string& line, uint64_t& out)
{
    // strtoull accepts a minus sign and wraps the result, so "-1" would become the largest value.
    // Rejecting it also keeps the negative first line of a bundle's information file from passing
    // as a cache expiration time.
    if (line.empty() || line[0] == '-')
        return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(line.c_str(), &end, 10);
    if (end == line.c_str() || *end != '\0' || errno == ERANGE)
        return false;
    out = value;
    return true;
}

// Opens path for writing (retrying while another process holds it), marks
// it excluded from backups and writes text; true when every byte went out.
bool WriteInfoText(const std::string& path, const std::string& text)
{
    FileHandle handle;
    if (!handle.Open(path.c_str(), kWritePermission, kFileHandleRetryOpen))
        return false;
    // Set after the open, when the file is there to be marked.
    SetFileFlags(path.c_str(), kInfoFileFlagsMask, kInfoFileFlagsValues);
    const bool written = handle.Write(text.data(), text.size());
    // Close comes first in the condition so that it runs even after a failed write. A close that
    // fails also counts as a failed write.
    return handle.Close() && written;
}

// Takes the number after the last "@" of the folder's name: "x@12" gives 12. No "@", nothing after
// it, other text or a number outside 32 bits gives 0.
int32_t VersionOfFolder(const std::string& folder)
{
    const std::string name = GetLastPathComponent(folder);
    const size_t at = name.rfind('@');
    if (at == std::string::npos)
        return 0;
    int64_t value = 0;
    if (!ParseSigned(name.substr(at + 1), value) || value < INT32_MIN || value > INT32_MAX)
        return 0;
    return int32_t(value);
}

std::string Lowered(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = ToLowerASCII(c);
    return out;
}

// Accepts letters, digits, "+", "-" and "." and rejects an empty text, so that "://" somewhere
// inside other text does not make it a URL.
bool IsSchemeText(std::string_view scheme)
{
    if (scheme.empty())
        return false;
    for (char c : scheme)
    {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
                        c == '-' || c == '.';
        if (!ok)
            return false;
    }
    return true;
}
}  // namespace

// Returns the earlier clock so that the caller can put it back; null selects the system clock.
BundleCacheClock SetBundleCacheClock(BundleCacheClock clock)
{
    return s_Clock.exchange(clock != nullptr ? clock : &SystemClock);
}

uint64_t GetBundleCacheNow() { return s_Clock.load()(); }

std::string GetCacheRootPath()
{
    const char* library = ShellGetLibraryPath();
    if (library == nullptr || library[0] == '\0')
        return std::string();
    return JoinPath(library, kCacheRootFolderName);
}

// Empty when there is no library path or the folder cannot be created. Without create, the path is
// returned whether or not anything exists there, so callers have to check for themselves. Creation
// runs under a mutex shared by all callers.
std::string GetCachePath(const std::string& relative, bool create)
{
    const std::string root = GetCacheRootPath();
    if (root.empty())
        return std::string();
    if (relative.empty() && !create)
        return root;
    const std::string path = JoinPath(root, relative);
    if (create && !IsDirectoryCreated(path.c_str()))
    {
        MutexLock lock(CreateFolderMutex());
        if (!CreateDirectoryRecursive(path))
            return std::string();
    }
    return path;
}

// The file holds a negative mark, the last use, the number of files and then their names, one per
// line. "-1", "1000", "2", "a", "b" gives last use 1000 and the files a and b. The last use is
// stored before the later checks, so it can be set even when the result is false. With outFiles
// null, the third line need only exist; its value is not checked.
bool ReadBundleInfoFile(const std::string& folder, uint64_t* outLastUse, std::vector<std::string>* outFiles)
{
    const std::vector<std::string> lines = ReadInfoLines(JoinPath(folder, kInfoFileName));
    int64_t mark = 0;
    if (lines.empty() || !ParseSigned(lines[0], mark) || mark >= 0)
        return false;
    if (lines.size() >= 2 && outLastUse != nullptr)
    {
        uint64_t lastUse = 0;
        *outLastUse = ParseUnsigned(lines[1], lastUse) ? lastUse : 0;
    }
    if (lines.size() < 3)
        return false;
    if (outFiles == nullptr)
        return true;
    int64_t count = 0;
    if (!ParseSigned(lines[2], count) || count < 0)
        return false;
    const uint64_t available = lines.size() - 3;
    // A count of 0 still needs one line after it, so a file that ends with its count is refused
    // when the names are asked for.
    const uint64_t needed = count > 1 ? uint64_t(count) : 1;
    if (available < needed)
        return false;
    outFiles->assign(lines.begin() + 3, lines.begin() + 3 + count);
    return true;
}

// Writes the form ReadBundleInfoFile reads, starting with its negative mark. The result is the
// number of bytes written, or 0 on failure; a success is never 0, because the mark alone takes
// three bytes.
size_t WriteBundleInfoFile(const std::string& folder, const std::vector<std::string>& files, uint64_t time)
{
    std::string text = "-1\n";
    // Room enough for the 20 digits of the largest 64-bit number, the line break and the
    // terminator.
    char number[32];
    std::snprintf(number, sizeof(number), "%" PRIu64 "\n", time);
    text += number;
    std::snprintf(number, sizeof(number), "%zu\n", files.size());
    text += number;
    for (const std::string& file : files)
    {
        text += file;
        text += '\n';
    }
    return WriteInfoText(JoinPath(folder, kInfoFileName), text) ? text.size() : 0;
}

// The cache's own file starts with an unsigned expiration time, optionally followed by a positive
// mark and a third number. The expiration is stored as soon as the first line is good, even if the
// rest then fails; Open relies on this and ignores the result.
bool ReadCacheInfoFile(const std::string& folder, uint64_t& outExpiration, uint64_t& outThird)
{
    const std::vector<std::string> lines = ReadInfoLines(JoinPath(folder, kInfoFileName));
    uint64_t expiration = 0;
    if (lines.empty() || !ParseUnsigned(lines[0], expiration))
        return false;
    outExpiration = expiration;
    if (lines.size() == 1)
        return true;
    int64_t mark = 0;
    uint64_t third = 0;
    if (lines.size() < 3 || !ParseSigned(lines[1], mark) || mark <= 0 || !ParseUnsigned(lines[2], third))
        return false;
    outThird = third;
    return true;
}

std::string CreateCacheTempFolder()
{
    const std::string temp = GetCachePath(kTempFolderName, true);
    if (temp.empty())
    {
        LogFormat(kLogModeError, 0, "Failed to get Caching Temp directory!");
        return std::string();
    }
    // The final slash makes the new folder an entry inside Temp rather than a sibling whose name
    // starts with "Temp".
    return CreateTemporaryCacheFolder(temp + "/", kTempFolderAttempts);
}

// Removes what is left in the temporary folder, but skips an entry whose lock file is in use,
// since something still works in it. The folder itself stays.
void CleanCacheTempFolder()
{
    const std::string temp = GetCachePath(kTempFolderName, false);
    if (temp.empty() || !IsDirectoryCreated(temp.c_str()))
        return;
    std::set<std::string> contents;
    GetFolderContentsAtPath(temp.c_str(), 0, contents);
    for (const std::string& entry : contents)
    {
        const std::string lock = JoinPath(entry, kLockFileName);
        if (IsExistingFile(lock.c_str()) && IsFileInUse(lock.c_str()))
            continue;
        DeleteFileOrDirectoryAtPath(entry.c_str());
    }
}

bool MoveCacheFolder(const std::string& source, const std::string& destination)
{
    // An existing destination is refused before the move is tried, so its content is neither
    // replaced nor merged.
    if (ExistsAtPath(destination.c_str()))
    {
        LogFormat(kLogModeError, 0, "Unable to move cache folder '%s' to '%s': destination exists", source.c_str(),
                  destination.c_str());
        return false;
    }
    FileEntry from(source.c_str());
    FileEntry to(destination.c_str());
    if (!MoveFileOrDirectory(from, to, 0))
    {
        LogFormat(kLogModeError, 0, "Unable to move cache folder '%s' to '%s': error code - %d", source.c_str(),
                  destination.c_str(), int(from.GetError()));
        return false;
    }
    SetFileFlags(destination.c_str(), 1, 0);
    return true;
}

// Adds up the files of all levels: a folder with a 10-byte file and a subfolder holding 5 bytes
// gives 15. A path that is not a folder gives 0.
uint64_t GetFolderSize(const std::string& path)
{
    if (!IsDirectoryCreated(path.c_str()))
        return 0;
    std::set<std::string> contents;
    GetFolderContentsAtPath(path.c_str(), 0, contents);
    uint64_t total = 0;
    for (const std::string& entry : contents)
        total += IsDirectoryCreated(entry.c_str()) ? GetFolderSize(entry) : GetFileLength(entry.c_str());
    return total;
}

// --- BundleCache ---

const uint64_t BundleCache::kDefaultMaximumSpace;
const char* const BundleCache::kDefaultCacheName = "Shared";

BundleCache::BundleCache()
    : m_ExpirationTime(0x7FFFFFFF)
    , m_UsedSpace(0)
    , m_MaximumSpace(kDefaultMaximumSpace)
    , m_ExpirationDelay(kDefaultExpirationDelay)
    , m_IndexReady(true)
{
    m_IndexThread.SetName("ReadCacheIndex");
}

// Setting m_IndexReady makes the scan stop before its next folder. The wait must happen outside
// the lock, because the thread takes m_Mutex before it ends and would otherwise never finish.
BundleCache::~BundleCache()
{
    {
        MutexLock lock(m_Mutex);
        m_IndexReady.store(true, std::memory_order_release);
    }
    m_IndexThread.WaitForExit(true);
}

void BundleCache::Open(const std::string& name, bool startIndexThread)
{
    // A cache opened again first stops its earlier index thread.
    m_IndexReady.store(true, std::memory_order_release);
    m_IndexThread.WaitForExit(true);

    // Safe to change at this point because the thread, which reads m_Name through GetPath without
    // a lock, has ended. Moving this above the wait would let the old scan see the name change.
    m_Name = name;
    const std::string folder = GetPath(std::string(), false);
    // The default for a cache without a readable information file: a full delay from now.
    // ReadCacheInfoFile replaces it when it finds a stored time.
    uint64_t expiration = GetBundleCacheNow() + uint64_t(m_ExpirationDelay);
    uint64_t third = 0;
    if (!folder.empty())
        ReadCacheInfoFile(folder, expiration, third);
    {
        MutexLock lock(m_Mutex);
        m_ExpirationTime = expiration;
    }

    if (startIndexThread)
    {
        // Cleared before the thread starts, because a scan that finds it true takes that as a
        // request to stop.
        m_IndexReady.store(false, std::memory_order_release);
        {
            MutexLock lock(m_Mutex);
            m_UsedSpace = 0;
            m_Index.clear();
        }
        m_IndexThread.Run(&BundleCache::IndexThreadEntry, this);
        // If the thread did not start, nothing else would set the flag, and the cache would look
        // unfinished for good.
        if (!m_IndexThread.IsRunning())
            m_IndexReady.store(true, std::memory_order_release);
    }
    else
        m_IndexReady.store(true, std::memory_order_release);
}

// Leaves m_IndexReady alone, unlike Open and the destructor, so the scan is not cut short by it.
void BundleCache::WaitForIndex() { m_IndexThread.WaitForExit(false); }

std::string BundleCache::GetPath(const std::string& relative, bool create) const
{
    return GetCachePath(JoinPath(m_Name, relative), create);
}

// Brings equal addresses to one key. The query is dropped, scheme and host are lowered, a default
// port is removed and a missing path becomes "/". With scheme HTTP, host Files, port 80 and path
// /A, the key keeps http, files and /A. Text without a proper scheme stays as it is up to the
// query. A valid hash is added at the end, so each content version gets its own key.
std::string BundleCache::GetBundleCacheKey(const std::string& url, const Hash128& hash)
{
    std::string_view text(url);
    const size_t query = text.find('?');
    if (query != std::string_view::npos)
        text = text.substr(0, query);

    std::string key;
    const size_t schemeEnd = text.find("://");
    if (schemeEnd == std::string_view::npos || !IsSchemeText(text.substr(0, schemeEnd)))
        key.assign(text);
    else
    {
        const std::string scheme = Lowered(text.substr(0, schemeEnd));
        std::string_view rest = text.substr(schemeEnd + 3);
        const size_t pathStart = rest.find('/');
        std::string_view authority = rest.substr(0, pathStart);
        const std::string_view path = pathStart == std::string_view::npos ? std::string_view("/") : rest.substr(pathStart);
        // User name and password never take part.
        const size_t at = authority.rfind('@');
        if (at != std::string_view::npos)
            authority = authority.substr(at + 1);
        std::string_view host = authority;
        std::string_view port;
        const size_t colon = authority.rfind(':');
        const size_t bracket = authority.rfind(']');
        // A colon before the closing bracket belongs to a bracketed host and does not start a
        // port.
        if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket))
        {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
        }
        if ((scheme == "http" && port == "80") || (scheme == "https" && port == "443"))
            port = std::string_view();
        key = scheme + "://" + Lowered(host);
        if (!port.empty())
        {
            key += ':';
            key.append(port);
        }
        key.append(path);
    }
    if (hash.IsValid())
        key += Hash128ToHexString(hash);
    return key;
}

// The digest gives names of one fixed length without characters a path could not hold. Any change
// to how the key is built makes existing folders unreachable by their URL.
std::string BundleCache::GetBundleFolderName(const std::string& url, const Hash128& hash)
{
    const std::string key = GetBundleCacheKey(url, hash);
    return Sha1HexDigest(key.data(), key.size());
}

void* BundleCache::IndexThreadEntry(void* self)
{
    static_cast<BundleCache*>(self)->IndexThread();
    return nullptr;
}

void BundleCache::IndexThread()
{
    const std::string folder = GetPath(std::string(), false);
    std::set<std::string> contents;
    if (!folder.empty() && IsDirectoryCreated(folder.c_str()))
        GetFolderContentsAtPath(folder.c_str(), 0, contents);
    for (const std::string& entry : contents)
    {
        // Checked before each folder, so a stop request waits for at most the folder being
        // measured.
        if (m_IndexReady.load(std::memory_order_acquire) || m_IndexThread.IsQuitSignaled())
            break;
        // Loose files such as the cache's own information file are passed over. The size is
        // measured before AddEntry takes the lock, so other callers are not held up by the disk.
        if (IsDirectoryCreated(entry.c_str()))
            AddEntry(entry, GetFolderSize(entry));
    }
    MutexLock lock(m_Mutex);
    // Written even after an early stop, and before the flag reports the end.
    WriteInfoFileLocked(false);
    m_IndexReady.store(true, std::memory_order_release);
}

void BundleCache::AddEntry(const std::string& folder, uint64_t size)
{
    uint64_t lastUse = 0;
    // The reader may have stored a time before it failed, so the value is reset. A time of 0 means
    // unknown: it never expires below, but sorts first for eviction.
    if (!ReadBundleInfoFile(folder, &lastUse, nullptr))
        lastUse = 0;
    // With a delay of 100, a folder last used at 1000 stays at 1100 and is deleted at 1101.
    if (lastUse > 0 && lastUse + uint64_t(m_ExpirationDelay) < GetBundleCacheNow())
    {
        // Not used within the expiration delay; a folder a load uses stays.
        if (!IsInUse(folder))
        {
            DeleteFileOrDirectoryAtPath(folder.c_str());
            return;
        }
    }
    BundleCacheEntry entry;
    entry.path = folder;
    entry.size = size;
    entry.version = VersionOfFolder(folder);
    entry.lastUse = lastUse;
    MutexLock lock(m_Mutex);
    m_UsedSpace += size;
    m_Index.emplace(lastUse, std::move(entry));
}

// The index is keyed by last use, so a new time means taking the entry out and inserting it again
// under the new key. A folder that is not in the index is ignored, and nothing is written to disk
// here.
void BundleCache::TouchEntry(const std::string& folder, uint64_t time)
{
    MutexLock lock(m_Mutex);
    for (auto it = m_Index.begin(); it != m_Index.end(); ++it)
    {
        if (it->second.path == folder)
        {
            BundleCacheEntry entry = std::move(it->second);
            m_Index.erase(it);
            entry.lastUse = time;
            m_Index.emplace(time, std::move(entry));
            return;
        }
    }
}

void BundleCache::MarkInUse(const std::string& folder)
{
    MutexLock lock(m_Mutex);
    // A count rather than a flag, because several loads may use one folder. A first mark starts
    // from 0, and the folient need not be in the index.
    ++m_InUse[folder];
}

void BundleCache::ReleaseInUse(const std::string& folder)
{
    MutexLock lock(m_Mutex);
    auto found = m_InUse.find(folder);
    if (found == m_InUse.end())
        return;
    // The entry is removed at zero because IsInUse tests for its presence, not its value.
    if (--found->second <= 0)
        m_InUse.erase(found);
}

bool BundleCache::IsInUse(const std::string& folder) const
{
    MutexLock lock(m_Mutex);
    return m_InUse.count(folder) != 0;
}

// The caller holds m_Mutex, which is why m_InUse is read directly instead of through IsInUse. On
// success the iterator is no longer valid; on false the entry and the space total are unchanged.
bool BundleCache::TryEvictLocked(std::multimap<uint64_t, BundleCacheEntry>::iterator it)
{
    const std::string& path = it->second.path;
    if (!IsDirectoryCreated(path.c_str()) || m_InUse.count(path) != 0 || IsFileInUse(path.c_str()))
        return false;
    if (!DeleteFileOrDirectoryAtPath(path.c_str()))
        return false;
    // Never subtracts more than the total, which would wrap round to a huge number.
    m_UsedSpace -= it->second.size < m_UsedSpace ? it->second.size : m_UsedSpace;
    m_Index.erase(it);
    return true;
}

// Evicts the least recently used folders first and stops once enough is free. With a maximum of
// 100, 80 used and 30 needed, dropping a folder of 15 leaves 65 used and 35 free. Folders that
// cannot be evicted are passed over, so the result can be false after others were already deleted.
bool BundleCache::MakeRoom(uint64_t needed)
{
    MutexLock lock(m_Mutex);
    if (needed > m_MaximumSpace)
        return false;
    // The first comparison protects the subtraction: a lowered maximum can be below the used
    // space.
    auto hasRoom = [this, needed]() { return m_UsedSpace <= m_MaximumSpace && m_MaximumSpace - m_UsedSpace >= needed; };
    for (auto it = m_Index.begin(); it != m_Index.end() && !hasRoom();)
    {
        // Taken before the eviction, which may erase the current element.
        auto next = std::next(it);
        TryEvictLocked(it);
        it = next;
    }
    return hasRoom();
}

void BundleCache::WriteInfoFile(bool renew)
{
    MutexLock lock(m_Mutex);
    WriteInfoFileLocked(renew);
}

// Needs m_Mutex held and does nothing while the cache folder does not exist. The lines are the
// expiration time, the positive mark 1 and the oldest last use, the form ReadCacheInfoFile
// accepts.
void BundleCache::WriteInfoFileLocked(bool renew)
{
    const std::string folder = GetPath(std::string(), false);
    if (folder.empty() || !IsDirectoryCreated(folder.c_str()))
        return;
    if (renew)
        m_ExpirationTime = GetBundleCacheNow() + uint64_t(m_ExpirationDelay);
    // The index is sorted by last use, so its first entry is the oldest.
    const uint64_t oldest = m_Index.empty() ? 0 : m_Index.begin()->second.lastUse;
    char text[96];
    std::snprintf(text, sizeof(text), "%" PRIu64 "\n%d\n%" PRIu64 "\n", m_ExpirationTime, 1, oldest);
    WriteInfoText(JoinPath(folder, kInfoFileName), text);
}

uint64_t BundleCache::GetUsedSpace() const
{
    MutexLock lock(m_Mutex);
    return m_UsedSpace;
}

uint64_t BundleCache::GetMaximumSpace() const
{
    MutexLock lock(m_Mutex);
    return m_MaximumSpace;
}

void BundleCache::SetMaximumSpace(uint64_t bytes)
{
    MutexLock lock(m_Mutex);
    m_MaximumSpace = bytes;
}

uint64_t BundleCache::GetExpirationTime() const
{
    MutexLock lock(m_Mutex);
    return m_ExpirationTime;
}

// Returns copies, least recently used first, which stay valid after the lock is released.
std::vector<BundleCacheEntry> BundleCache::GetEntries() const
{
    MutexLock lock(m_Mutex);
    std::vector<BundleCacheEntry> entries;
    entries.reserve(m_Index.size());
    for (const auto& item : m_Index)
        entries.push_back(item.second);
    return entries;
}

// --- CachingManager ---

CachingManager::CachingManager()
    : m_Current(nullptr)
    , m_Compression(true)
{
    SetCurrentCache(BundleCache::kDefaultCacheName, BundleCache::kDefaultMaximumSpace);
    CleanCacheTempFolder();
}

CachingManager::~CachingManager() { QUARN_DELETE(m_Current, kMemFile); }

// Deleting the old cache waits for its scan to end before the new one starts. References to the
// old cache end here, and its in-use counts are not carried over.
void CachingManager::SetCurrentCache(const std::string& name, uint64_t maximumSpace)
{
    QUARN_DELETE(m_Current, kMemFile);
    m_Current = QUARN_NEW(BundleCache, kMemFile)();
    // Set before Open, so the limit is in place when the scan begins.
    m_Current->SetMaximumSpace(maximumSpace);
    m_Current->Open(name, true);
}

void CachingManager::ReleaseFolder(const std::string& folder) { m_Current->ReleaseInUse(folder); }

namespace
{
CachingManager* s_CachingManager = nullptr;

Mutex& CachingManagerMutex()
{
    static Mutex mutex;
    return mutex;
}

void DestroyCachingManagerEntry(void*) { DestroyCachingManager(); }

// The variable exists for its initializer, which registers the cleanup during static
// initialization.
[[maybe_unused]] const int s_CachingManagerCleanupRegistered =
    RegisterRuntimeInitCleanupStatic(0, nullptr, &DestroyCachingManagerEntry, 0, nullptr);
}  // namespace

CachingManager& GetCachingManager()
{
    // Held while the manager is built, so two first callers get the same one. The returned
    // reference outlives the lock and is good until DestroyCachingManager runs.
    MutexLock lock(CachingManagerMutex());
    if (s_CachingManager == nullptr)
        s_CachingManager = QUARN_NEW(CachingManager, kMemFile)();
    return *s_CachingManager;
}

void DestroyCachingManager()
{
    MutexLock lock(CachingManagerMutex());
    QUARN_DELETE(s_CachingManager, kMemFile);
    // Cleared so that the next GetCachingManager builds a new manager and a second destroy finds
    // nothing left to delete.
    s_CachingManager = nullptr;
}
