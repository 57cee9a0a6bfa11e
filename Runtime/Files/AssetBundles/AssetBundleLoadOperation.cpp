/*
 * Turns a bundle file, or bundle bytes that arrive in pieces, into a registered AssetBundle. The
 * base class opens the archive, checks its CRC, mounts it, loads its serialized files and then
 * finds or builds the bundle object, which takes over archive and folder. The stream class feeds a
 * converter, whose callbacks pick a target folder and refuse archives without serialized files;
 * FinishData then moves the result into the cache, if one is named, and opens it. Failures go
 * through SetError, which keeps the first, and the main steps check for an error before they go
 * on. The destructors give back what was not handed over.
 */
#include "Runtime/Files/AssetBundles/AssetBundleLoadOperation.h"

#include <algorithm>

#include "Kits/Shell/ShellPaths.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/CRC32.h"
#include "Runtime/Core/Process/GUID.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Core/Utilities/WordFormat.h"
#include "Runtime/Files/Archive/ArchiveFormat.h"
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/AssetBundleFileSystem.h"
#include "Runtime/Files/AssetBundles/AssetBundle.h"
#include "Runtime/Files/AssetBundles/AssetBundleManager.h"
#include "Runtime/Files/AssetBundles/BundleCache.h"
#include "Runtime/Files/FileHandle.h"
#include "Runtime/Files/FileOperations.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/Loading/SerializedFile.h"

namespace
{
const char kDataFileName[] = "__data";
const char kLockFileName[] = "__lock";
const char kMemoryRoot[] = "mem:/";
const char kFallbackNodeName[] = "QuarnAssetBundle";
const uint32_t kCacheChunkSize = 131072;
// Sets only how much is read at a time: the running CRC comes out the same with other sizes.
const uint64_t kCrcPieceSize = 32768;
const int kUniqueFolderAttempts = 100;
// The bundle folder is excluded from backups.
const uint32_t kBundleFolderFlags = 3;
// FileEntry::Lock modes.
const int kLockExclusive = 2;
const int kLockRelease = 8;
// OpenSerializedFile's option flags for bundle files.
const int32_t kBundleFileOptions = 256;

// The name is the one argument supplied, so a format may hold at most one %s and no other
// conversion.
std::string FormatWithName(const char* format, const std::string& name)
{
    return FormatString(format, name.c_str());
}

// prefix + 32 hexadecimal digits, made through the file system (so that
// "mem:/" folders work as well as device ones).
std::string CreateUniqueBundleFolder(const std::string& prefix, int attempts)
{
    // Each attempt draws a new GUID, so neither a name that exists nor a failed creation is tried
    // twice. An empty string means that all attempts failed.
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        // The memory file system unmounts itself when another load empties
        // it: it is mounted again with the folder's creation, in one step
        // that such an unmount waits for, or a load racing that one would
        // create its folder nowhere or in a file system unmounted under it.
        const bool inMemory = prefix.compare(0, 5, "mem:/") == 0;
        if (inMemory)
            GetFileSystem().GetMemoryFileSystem();
        // No separator goes in between: "mem:/CAB-a" and the digits form one folder name, not a
        // folder inside "mem:/CAB-a".
        const std::string candidate = prefix + GUIDToString(NewGUID());
        if (ExistsAtPath(candidate.c_str()))
        {
            LogFormat(kLogModeWarning, 0, "Temporary cache directory '%s' exists", candidate.c_str());
            continue;
        }
        if (!(inMemory ? GetFileSystem().CreateMemoryDirectory(candidate.c_str()) : CreateDirectoryAtPath(candidate.c_str())))
        {
            LogFormat(kLogModeWarning, 0, "Failed to create temporary cache directory '%s'", candidate.c_str());
            continue;
        }
        return candidate;
    }
    return std::string();
}
}  // namespace

// The text is a format for FormatWithName. Codes not listed, such as the -1 set by
// LoadSerializedFiles, get the internal error text.
const char* GetAssetBundleLoadErrorFormat(int32_t code)
{
    switch (code)
    {
        case kAssetBundleLoadNoError: return "";
        case kAssetBundleLoadCancelled: return "Cancelled loading AssetBundle '%s'.";
        case kAssetBundleLoadInvalidCrc: return "AssetBundle '%s' has invalid crc!";
        case kAssetBundleLoadCacheFailed: return "Failed to initialize cache for the AssetBundle '%s'.";
        case kAssetBundleLoadNotABundle: return "The '%s' file is not a valid AssetBundle.";
        case kAssetBundleLoadNoSerializedData:
            return "The AssetBundle '%s' can't be loaded because it doesn't have serialized data.";
        case kAssetBundleLoadIncompatible:
            return "The AssetBundle '%s' can't be loaded because it was not built with the right version or build "
                   "target.";
        case kAssetBundleLoadAlreadyLoaded:
            return "The AssetBundle '%s' can't be loaded because another AssetBundle with the same files is already "
                   "loaded.";
        case kAssetBundleLoadReadFailed: return "Failed to read data for the AssetBundle '%s'.";
        case kAssetBundleLoadDecompressFailed: return "Failed to decompress data for the AssetBundle '%s'.";
        default: return "The AssetBundle '%s' can't be loaded because of internal error.";
    }
}

std::string GetAssetBundleDisplayName(const std::string& url)
{
    std::string text = url.substr(0, url.find_first_of("?#"));
    const size_t scheme = text.find("://");
    if (scheme != std::string::npos)
    {
        const size_t authority = scheme + 3;
        const size_t pathStart = text.find('/', authority);
        // The search runs backwards from the first slash after the host, so an '@' later in the
        // path is left alone. The test against authority below ignores one that stands before the
        // host part.
        const size_t at = text.rfind('@', pathStart == std::string::npos ? std::string::npos : pathStart);
        if (at != std::string::npos && at >= authority)
            text.erase(authority, at + 1 - authority);
    }
    return text;
}

// ---------------------------------------------------------------------------
// AssetBundleLoadFromAsyncOperation

AssetBundleLoadFromAsyncOperation::AssetBundleLoadFromAsyncOperation(const std::string& name)
    : m_FolderIsCached(false)
    , m_Archive(nullptr)
    , m_BundleInstanceID(kInstanceIDNone)
    , m_ExpectedCrc(0)
    , m_ErrorCode(kAssetBundleLoadNoError)
    , m_Name(GetAssetBundleDisplayName(name))
    , m_CompatibilityChecks(kAssetBundleCheckScripts | kAssetBundleCheckRuntime)
{
    AddRef();
}

// The archive goes before the folder that holds its file. After a successful load the bundle owns
// both and these calls find nothing to do.
AssetBundleLoadFromAsyncOperation::~AssetBundleLoadFromAsyncOperation()
{
    DestroyArchive();
    ReleaseFolder();
}

void AssetBundleLoadFromAsyncOperation::ReleaseFolder()
{
    if (m_Folder.empty())
        return;
    if (m_FolderIsCached)
        GetCachingManager().ReleaseFolder(m_Folder);
    else
        DeleteFileOrDirectoryAtPath(m_Folder.c_str());
    m_Folder.clear();
}

void AssetBundleLoadFromAsyncOperation::DestroyArchive()
{
    if (m_Archive == nullptr)
        return;
    m_Archive->Release(kMemFile);
    m_Archive = nullptr;
}

// An error ends the operation at once, even if the preload manager hasn't finished with it.
bool AssetBundleLoadFromAsyncOperation::IsDone()
{
    return GetError() != kAssetBundleLoadNoError || PreloadManagerOperation::IsDone();
}

// Also runs after an earlier failure: LoadSerializedFiles then just frees the archive, and the
// error is logged here.
void AssetBundleLoadFromAsyncOperation::IntegrateMainThread()
{
    LoadSerializedFiles();
    LogErrorIfFailed();
}

// The exchange succeeds only while no error is set, so the first one wins and later, more general
// ones are dropped. Callers rely on this and report a broad error after a step that may already
// have set an exact one. Code and message change under one lock, so GetErrorMessage can't return
// between the two.
void AssetBundleLoadFromAsyncOperation::SetError(int32_t code, const char* message)
{
    int32_t expected = kAssetBundleLoadNoError;
    if (code == kAssetBundleLoadNoError)
        return;
    MutexLock lock(m_ErrorMutex);
    if (!m_ErrorCode.compare_exchange_strong(expected, code, std::memory_order_acq_rel))
        return;
    m_ErrorMessage = message != nullptr ? std::string(message)
                                        : FormatWithName(GetAssetBundleLoadErrorFormat(code), m_Name);
}

std::string AssetBundleLoadFromAsyncOperation::GetErrorMessage()
{
    MutexLock lock(m_ErrorMutex);
    return m_ErrorMessage;
}

void AssetBundleLoadFromAsyncOperation::LogErrorIfFailed()
{
    const int32_t code = GetError();
    // A cancelled load is not logged as an error.
    if (code == kAssetBundleLoadNoError || code == kAssetBundleLoadCancelled)
        return;
    MutexLock lock(m_ErrorMutex);
    LogFormat(kLogModeError, 0, "%s", m_ErrorMessage.c_str());
}

// Returns 0 on success and 1 on failure, and replaces an archive opened earlier. On failure
// m_Archive is null; an error is set only when the CRC was wrong, so callers add their own.
int AssetBundleLoadFromAsyncOperation::OpenArchive(const std::string& path, uint64_t offset)
{
    DestroyArchive();
    m_Archive = QUARN_NEW(ArchiveStorageReader, kMemFile)();
    bool ok = m_Archive->Open(path.c_str(), offset) == 0;
    if (ok)
    {
        // Streamed compressed blocks would have to be decoded from their
        // start for every read: such an archive is not used in place.
        ok = m_Archive->IsDirectoryLoaded() && !m_Archive->HasStreamedCompressedBlocks() && CheckCrc();
        m_Archive->ReleaseFile();
    }
    if (!ok)
    {
        DestroyArchive();
        return 1;
    }
    return 0;
}

// Computes the CRC over the uncompressed data of all blocks. An expected value of 0 means that
// none was asked for, and nothing is read.
bool AssetBundleLoadFromAsyncOperation::CheckCrc()
{
    if (m_Archive == nullptr)
        return false;
    if (m_ExpectedCrc == 0)
        return true;
    uint64_t total = 0;
    for (const ArchiveBlockInfo& block : m_Archive->GetBlocks())
        total += block.uncompressedSize;
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    // Small archives get a buffer of their own size, and the inner maximum keeps it from being
    // empty when there is no data.
    buffer.resize_uninitialized(size_t(std::min<uint64_t>(kCrcPieceSize, std::max<uint64_t>(total, 1))));
    uint32_t crc = CRC32Begin();
    // With 100000 bytes this makes three reads of 32768 and one of 1696. The position moves by
    // what was really read, so short reads are fine. A failed or empty read ends the loop, and the
    // unfinished CRC is then compared, so it normally shows up as a mismatch.
    for (uint64_t position = 0; position < total;)
    {
        uint64_t read = 0;
        if (!m_Archive->Read(position, std::min<uint64_t>(kCrcPieceSize, total - position), buffer.data(), &read) ||
            read == 0)
            break;
        crc = CRC32Update(crc, buffer.data(), size_t(read));
        position += read;
    }
    crc = CRC32End(crc);
    if (crc == m_ExpectedCrc)
        return true;
    const std::string message =
        FormatString("CRC Mismatch. Provided %x, calculated %x from data. Will not load AssetBundle '%s'",
                     m_ExpectedCrc, crc, m_Name.c_str());
    SetError(kAssetBundleLoadInvalidCrc, message.c_str());
    return false;
}

void AssetBundleLoadFromAsyncOperation::LoadSerializedFiles()
{
    if (GetError() != kAssetBundleLoadNoError)
    {
        // After an error the archive is of no more use and is freed now, without waiting for the
        // destructor.
        DestroyArchive();
        return;
    }
    if (m_Archive == nullptr)
        return;

    const std::vector<ArchiveNode>& nodes = m_Archive->GetNodes();
    const std::string first = nodes.empty() ? std::string() : nodes[0].path;
    // The prefix and mountPath come from the same node, so the paths built below resolve once the
    // archive is added. It has to be set before AddArchive.
    m_Archive->SetMountPrefix(GetArchiveMountName(first).c_str());
    const std::string mountPath = GetArchiveMountPath(first);

    std::vector<std::string> paths;
    for (const ArchiveNode& node : nodes)
    {
        if ((node.flags & kArchiveNodeSerializedFile) != 0)
            paths.push_back(JoinPath(mountPath, node.path));
    }
    // An archive may open correctly and still hold only other kinds of nodes, which leaves nothing
    // to make a bundle from.
    if (paths.empty())
    {
        SetError(kAssetBundleLoadNoSerializedData);
        return;
    }

    PersistentManager* persistent = GetPersistentManagerPtr();
    AssetBundleFileSystem* bundles = GetAssetBundleFileSystem();
    if (persistent == nullptr || bundles == nullptr)
    {
        SetError(-1);
        return;
    }
    {
        // Held from the test for open files to the last load, so that no other thread can open one
        // of these files in between.
        MutexLock lock(persistent->GetManagerMutex());
        for (const std::string& path : paths)
        {
            // All paths are tested before anything is mounted, so a refusal here has nothing to
            // undo.
            if (persistent->IsFileOpen(path.c_str()))
            {
                SetError(kAssetBundleLoadAlreadyLoaded);
                return;
            }
        }
        // Comes before the loads, which open their files through "archive:/" paths.
        bundles->AddArchive(m_Archive);
        for (const std::string& path : paths)
        {
            if (!persistent->LoadExternalStream(path.c_str(), path.c_str(), kBundleFileOptions, 0, -1))
            {
                SetError(kAssetBundleLoadIncompatible);
                // Files close before the archive they read from is unmounted. The archive itself
                // stays with the operation, whose destructor frees it.
                CloseSerializedFiles(paths);
                bundles->RemoveArchive(m_Archive);
                return;
            }
        }
        // Works on the loaded files alone. The other two checks need the bundle object and wait
        // for CreateAssetBundle.
        if ((m_CompatibilityChecks & kAssetBundleCheckScripts) != 0)
        {
            std::string message;
            for (const std::string& path : paths)
            {
                if (!AssetBundleManager::CheckScriptCompatibility(path, m_Name, message))
                {
                    SetError(kAssetBundleLoadIncompatible, message.c_str());
                    CloseSerializedFiles(paths);
                    bundles->RemoveArchive(m_Archive);
                    return;
                }
            }
        }
    }
    CreateAssetBundle(paths);
}

// The bundle object has no entry in the class registry, so the persistent
// manager cannot make it for a reference: the object stored at local ID 1
// (or 2) of the first file is constructed here, registered under that
// object's instance ID and read from the file.
void AssetBundleLoadFromAsyncOperation::CreateAssetBundle(const std::vector<std::string>& paths)
{
    PersistentManager& persistent = GetPersistentManager();
    const char* firstPath = paths[0].c_str();
    int64_t localID = 0;
    // Local ID 1 is tried first, then 2. If neither is a bundle, localID stays 0 and a fresh
    // object is made further down.
    if (persistent.GetClassIDFromPath(firstPath, 1) == CLASS_AssetBundle)
        localID = 1;
    else if (persistent.GetClassIDFromPath(firstPath, 2) == CLASS_AssetBundle)
        localID = 2;

    AssetBundle* bundle = nullptr;
    if (localID != 0)
    {
        const InstanceID id = persistent.GetInstanceIDFromPath(firstPath, localID);
        // An object already live under this ID is used as it is, without reading it again. If it
        // is of another type, the cast gives null and a fresh bundle is made.
        if (Object* live = Object::IDToPointer(id))
        {
            bundle = dynamic_cast<AssetBundle*>(live);
        }
        else
        {
            AssetBundle* stored = QUARN_NEW(AssetBundle, kMemBaseObject)(kMemBaseObject, ObjectCreationMode::CreateDefault);
            stored->SetInstanceID(id);
            stored->SetIsPersistent(true);
            // The ID must be set before the object is registered under it. Registering before the
            // read means that the ID already leads to this object while its data comes in.
            Object::RegisterWithIDLocked(stored);
            if (persistent.ReloadObjectFromFile(*stored))
                bundle = stored;
            else
                DestroyObjectByInstanceID(id);
        }
    }
    // Reached when the file stores no bundle, when the stored one couldn't be read, or when its ID
    // belongs to another kind of object.
    if (bundle == nullptr)
    {
        bundle = QUARN_NEW(AssetBundle, kMemBaseObject)(kMemBaseObject, ObjectCreationMode::CreateDefault);
        Object::RegisterNewInstance(bundle);
        bundle->Reset();
        bundle->AwakeFromLoad(kAwakeFromLoadClone);
        // The constructor sets 1, which would pass for a value read from a file. With 0 the bundle
        // counts like one read from an old layout.
        bundle->m_RuntimeCompatibility = 0;
    }

    // The hand-over comes before the checks, so a failed check can be undone by one Unload.
    // Clearing the operation's copies keeps its destructor from giving the same things back again.
    bundle->SetArchive(m_Archive, m_Folder, m_FolderIsCached);
    m_Archive = nullptr;
    m_Folder.clear();

    bool ok = true;
    std::string message;
    if ((m_CompatibilityChecks & kAssetBundleCheckRuntime) != 0)
        ok = AssetBundleManager::CheckRuntimeCompatibility(*bundle, m_Name, message);
    // Skipped once the runtime check has failed, so the message still describes that first
    // failure.
    if ((m_CompatibilityChecks & kAssetBundleCheckClassVersions) != 0 && ok)
    {
        // If the file isn't open there are no class IDs to compare, and the check is passed over
        // without failing the load.
        if (SerializedAssetFile* file = persistent.IsFileOpen(firstPath) ? persistent.GetSerializedFile(firstPath) : nullptr)
            ok = AssetBundleManager::CheckClassVersions(*bundle, file->GetUsedClassIDs(), m_Name, message);
    }
    if (ok)
    {
        GetAssetBundleManager().Register(bundle);
        // Published after registration, with release order: a thread that reads the ID with
        // acquire order also sees the finished bundle.
        m_BundleInstanceID.store(bundle->GetInstanceID(), std::memory_order_release);
        return;
    }
    SetError(kAssetBundleLoadIncompatible, message.c_str());
    // Destroys the bundle, closes its files and frees the archive and folder, so the pointer must
    // not be used after this.
    bundle->Unload(true);
}

// ---------------------------------------------------------------------------
// AssetBundleLoadFromStreamAsyncOperation

AssetBundleLoadFromStreamAsyncOperation::AssetBundleLoadFromStreamAsyncOperation(const std::string& name)
    : AssetBundleLoadFromAsyncOperation(name)
    , m_Converter(nullptr)
    , m_ConversionProgress(0.0f)
    , m_LockFile(QUARN_NEW(FileHandle, kMemFile)())
    , m_WorkerMode(false)
{
}

// Runs before the base destructor, so the lock file is closed by the time the folder around it is
// released.
AssetBundleLoadFromStreamAsyncOperation::~AssetBundleLoadFromStreamAsyncOperation()
{
    DestroyConverter();
    m_LockFile->Close();
    QUARN_DELETE(m_LockFile, kMemFile);
}

void AssetBundleLoadFromStreamAsyncOperation::DestroyConverter()
{
    if (m_Converter == nullptr)
        return;
    // Under the lock: SetPriority (main thread) may be using it.
    MutexLock lock(m_ConverterMutex);
    QUARN_DELETE(m_Converter, kMemFile);
    m_Converter = nullptr;
}

float AssetBundleLoadFromStreamAsyncOperation::GetProgress()
{
    if (GetAssetBundleInstanceID() != kInstanceIDNone)
        return 1.0f;
    // Conversion makes up nine tenths: with the base operation at 0.5 and conversion at 0.5 this
    // gives 0.05 + 0.45 = 0.5. The value 1 above is tied to the bundle's ID, so it is reported
    // once the bundle is registered.
    return PreloadManagerOperation::GetProgress() * 0.1f + m_ConversionProgress.load(std::memory_order_relaxed) * 0.9f;
}

void AssetBundleLoadFromStreamAsyncOperation::SetPriority(int priority)
{
    PreloadManagerOperation::SetPriority(priority);
    // The download thread creates and destroys the converter.
    MutexLock lock(m_ConverterMutex);
    if (m_Converter != nullptr)
        m_Converter->SetWorkerPriority(priority);
}

uint64_t AssetBundleLoadFromStreamAsyncOperation::GetDownloadedArchiveSize() const
{
    // Asked on the main thread while the download thread may destroy the
    // converter.
    MutexLock lock(m_ConverterMutex);
    // Gives 0 before the first piece of data and again once the conversion has ended, since the
    // converter exists only in between.
    return m_Converter != nullptr ? m_Converter->GetArchiveSize() : 0;
}

// Returns true when the cached copy is open and ready for integration. False means that the data
// has to come through FeedData.
bool AssetBundleLoadFromStreamAsyncOperation::TryLoadFromCache()
{
    if (m_CacheFolderName.empty())
        return false;
    BundleCache& cache = GetCachingManager().GetCurrentCache();
    const std::string folder = cache.GetPath(m_CacheFolderName, false);
    std::vector<std::string> files;
    if (!folder.empty() && ReadBundleInfoFile(folder, nullptr, &files))
    {
        const uint64_t now = GetBundleCacheNow();
        // The info file and the cache's entry get the same time, so both agree on when the copy
        // was last used.
        WriteBundleInfoFile(folder, files, now);
        cache.TouchEntry(folder, now);
        if (OpenArchive(JoinPath(folder, kDataFileName), 0) == 0)
        {
            // Marked only after the archive has opened. The mark is matched by ReleaseFolder,
            // called by this operation or by the bundle that takes the folder over.
            cache.MarkInUse(folder);
            m_Folder = folder;
            m_FolderIsCached = true;
            return true;
        }
    }
    // A damaged copy is fetched again; one that another load still uses
    // stays where it is (that load reads it).
    if (!folder.empty() && !cache.IsInUse(folder))
        DeleteFileOrDirectoryAtPath(folder.c_str());
    return false;
}

// False tells the caller to stop: an error is set, or an archive is already open, for instance
// from the cache. An empty piece is accepted; it still creates the converter and updates the
// progress.
bool AssetBundleLoadFromStreamAsyncOperation::FeedData(const void* bytes, size_t count)
{
    if (GetError() != kAssetBundleLoadNoError || m_Archive != nullptr)
        return false;
    if (m_Converter == nullptr)
    {
        // Under the lock, so that a priority set meanwhile on the main
        // thread reaches the new converter (one set before is read here).
        MutexLock lock(m_ConverterMutex);
        m_Converter = QUARN_NEW(ArchiveStorageConverter, kMemFile)(this, m_WorkerMode);
        m_Converter->SetWorkerPriority(GetPriority());
    }
    if (bytes != nullptr && count != 0 && m_Converter->Feed(bytes, count) < 0)
    {
        // If an exact error was set while feeding, SetError drops this general one.
        SetError(kAssetBundleLoadDecompressFailed);
        return false;
    }
    m_ConversionProgress.store(m_Converter->GetProgress(), std::memory_order_relaxed);
    return true;
}

// Picks where the converted data goes: the cache if possible, otherwise a folder in memory. The
// lock file is taken before the output is opened, so the folder is marked as busy while data is
// written.
bool AssetBundleLoadFromStreamAsyncOperation::OnHeaderRead(ArchiveStorageConverter& converter, ArchiveStorageReader&)
{
    if (!PrepareCacheTarget(converter) && !PrepareMemoryTarget(converter))
    {
        SetError(kAssetBundleLoadCacheFailed);
        return false;
    }
    SetFileFlags(m_Folder.c_str(), kBundleFolderFlags, kBundleFolderFlags);
    const std::string lockPath = JoinPath(m_Folder, kLockFileName);
    if (!m_LockFile->Open(lockPath.c_str(), kWritePermission, 0))
    {
        SetError(kAssetBundleLoadCacheFailed);
        return false;
    }
    m_LockFile->Lock(kLockExclusive);
    // The caching manager's setting decides the compression asked for, whatever the incoming
    // archive used.
    const CompressionKind kind = GetCachingManager().GetCompressionEnabled() ? kCompressionLz4 : kCompressionNone;
    if (!converter.OpenOutput(JoinPath(m_Folder, kDataFileName).c_str(), kind, kCacheChunkSize))
    {
        SetError(kAssetBundleLoadDecompressFailed);
        return false;
    }
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::PrepareCacheTarget(ArchiveStorageConverter& converter)
{
    if (m_CacheFolderName.empty())
        return false;
    BundleCache& cache = GetCachingManager().GetCurrentCache();
    const std::string cached = cache.GetPath(m_CacheFolderName, false);
    if (!cached.empty() && IsDirectoryCreated(cached.c_str()))
    {
        // A copy another load still reads is never deleted under it: this
        // load then goes to memory.
        if (cache.IsInUse(cached) || !DeleteFileOrDirectoryAtPath(cached.c_str()))
        {
            LogFormat(kLogModeWarning, 0, "Couldn't remove existing cached file '%s'.", cached.c_str());
            return false;
        }
    }
    const uint64_t needed = converter.GetUncompressedArchiveSize();
    const uint64_t maximum = cache.GetMaximumSpace();
    const uint64_t used = cache.GetUsedSpace();
    // The test protects the unsigned subtraction: with 120 used of 100 allowed, the result would
    // otherwise wrap round to a huge amount of free space.
    const uint64_t available = used > maximum ? 0 : maximum - used;
    // MakeRoom is called only when the free space is too small. The size asked for is the
    // uncompressed one, even if the copy is then written compressed.
    if (available >= needed || cache.MakeRoom(needed))
    {
        // Data is written to a temporary folder and moved by MoveIntoCache when complete, so a
        // load that breaks off leaves no half-written copy under the cache name.
        const std::string temp = CreateCacheTempFolder();
        if (!temp.empty() && CreateDirectoryAtPath(temp.c_str()))
        {
            m_Folder = temp;
            m_FolderIsCached = true;
            return true;
        }
        LogFormat(kLogModeWarning, 0, "Couldn't create temporary cache directory '%s'!", temp.c_str());
        return false;
    }
    LogFormat(kLogModeWarning, 0, "Not enough space in cache to write file.");
    return false;
}

bool AssetBundleLoadFromStreamAsyncOperation::PrepareMemoryTarget(ArchiveStorageConverter& converter)
{
    // Without a cache name, MoveIntoCache returns at once and the data stays in its memory folder.
    m_CacheFolderName.clear();
    GetFileSystem().GetMemoryFileSystem();
    const std::vector<ArchiveNode>* nodes = converter.GetNodes();
    // The node list may still be missing or empty when the header has just been read; the fixed
    // name stands in for it then.
    const std::string node =
        GetSafeBundleNodeName(nodes != nullptr && !nodes->empty() ? (*nodes)[0].path : std::string(kFallbackNodeName));
    m_Folder = CreateUniqueBundleFolder(JoinPath(kMemoryRoot, node), kUniqueFolderAttempts);
    m_FolderIsCached = false;
    return !m_Folder.empty();
}

// Refuses an archive without a serialized file here and not after converting it all. One such node
// is enough; LoadSerializedFiles collects the full list later.
bool AssetBundleLoadFromStreamAsyncOperation::OnDirectoryRead(ArchiveStorageConverter&, ArchiveStorageReader& source)
{
    for (const ArchiveNode& node : source.GetNodes())
    {
        if ((node.flags & kArchiveNodeSerializedFile) != 0)
            return true;
    }
    SetError(kAssetBundleLoadNotABundle);
    return false;
}

bool AssetBundleLoadFromStreamAsyncOperation::FinishData()
{
    if (GetError() != kAssetBundleLoadNoError || m_Archive != nullptr)
        return false;
    if (FinishConversion())
    {
        m_ConversionProgress.store(1.0f, std::memory_order_relaxed);
        return true;
    }
    // Fills in only when FinishConversion failed without an error of its own, such as a CRC
    // mismatch or a failed move.
    SetError(kAssetBundleLoadDecompressFailed);
    return false;
}

bool AssetBundleLoadFromStreamAsyncOperation::FinishConversion()
{
    if (m_Converter == nullptr)
        return false;
    uint32_t crc = 0;
    const bool finished = m_Converter->Finish(crc);
    // Destroyed whether or not it finished, and before its output file is checked, moved or
    // opened.
    DestroyConverter();
    if (!finished || m_Folder.empty())
        return false;

    const std::string dataPath = JoinPath(m_Folder, kDataFileName);
    if (m_ExpectedCrc != 0)
    {
        if (crc == 0)
        {
            // Copied as it came: no CRC was computed on the way.
            if (OpenArchive(dataPath, 0) != 0)
                return false;
            DestroyArchive();
        }
        else if (crc != m_ExpectedCrc)
        {
            const std::string message =
                FormatString("CRC Mismatch. Provided %x, calculated %x from data. Will not load AssetBundle '%s'",
                             m_ExpectedCrc, crc, m_Name.c_str());
            SetError(kAssetBundleLoadInvalidCrc, message.c_str());
            return false;
        }
        // The CRC is now confirmed. With 0 here, the last OpenArchive doesn't read all the data a
        // second time.
        m_ExpectedCrc = 0;
    }
    if (!MoveIntoCache())
        return false;
    // Opened after the move, so that the archive uses the path at which the file will stay.
    return OpenArchive(JoinPath(m_Folder, kDataFileName), 0) == 0;
}

// Puts the finished folder in its place in the cache. Until the move succeeds, m_Folder still
// names the temporary folder, so after a failure that is the one the destructor gives back.
bool AssetBundleLoadFromStreamAsyncOperation::MoveIntoCache()
{
    if (m_CacheFolderName.empty())
        return true;
    const uint64_t now = GetBundleCacheNow();
    const size_t infoBytes = WriteBundleInfoFile(m_Folder, {kDataFileName}, now);
    if (infoBytes == 0)
    {
        SetError(kAssetBundleLoadCacheFailed,
                 FormatWithName("Couldn't write cache header file when caching AssetBundle '%s'.", m_Name).c_str());
        return false;
    }
    const uint64_t size = GetFileLength(JoinPath(m_Folder, kDataFileName).c_str());
    // The lock is released and its file deleted before the move, so it doesn't travel into the
    // cache with the data.
    m_LockFile->Lock(kLockRelease);
    m_LockFile->Close();
    DeleteFileOrDirectoryAtPath(JoinPath(m_Folder, kLockFileName).c_str());

    BundleCache& cache = GetCachingManager().GetCurrentCache();
    // The cache's own folder must exist before a bundle folder can be moved into it.
    if (cache.GetPath(std::string(), true).empty())
    {
        SetError(kAssetBundleLoadCacheFailed,
                 FormatString("Couldn't create cache folder '%s' when caching AssetBundle '%s'.", m_Folder.c_str(),
                              m_Name.c_str())
                     .c_str());
        return false;
    }
    const std::string destination = cache.GetPath(m_CacheFolderName, false);
    if (!MoveCacheFolder(m_Folder, destination))
    {
        SetError(kAssetBundleLoadCacheFailed,
                 FormatString("Couldn't move cache data '%s' into place '%s' when caching AssetBundle '%s'.",
                              m_Folder.c_str(), destination.c_str(), m_Name.c_str())
                     .c_str());
        return false;
    }
    ShellSetExcludeFromBackup(JoinPath(destination, kDataFileName).c_str(), true);
    cache.MarkInUse(destination);
    // The entry counts both files: an info file of 40 bytes and data of 1000 are entered as 1040.
    // The copy is marked as in use beforehand, so it isn't listed as free in between.
    cache.AddEntry(destination, infoBytes + size);
    m_Folder = destination;
    m_FolderIsCached = true;
    return true;
}
