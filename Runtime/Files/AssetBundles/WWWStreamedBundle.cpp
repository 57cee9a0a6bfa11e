/*
 * Turns a growing download buffer into an asset bundle load while the bytes still arrive. The
 * feeder checks the first bytes for an archive signature, makes a record on a match and passes it
 * the unfed tail of each later buffer; the record drives the load operation and keeps the outcome
 * in atomic flags. A successful record counts as done only after a later detach, by the registry
 * sweep or by a waiting caller. The feeding side and the feeder hold separate references, so
 * either may let go first.
 */
#include "Runtime/Files/AssetBundles/WWWStreamedBundle.h"

#include <vector>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/Files/AssetBundles/BundleCache.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/MemoryFileData.h"
#include "Runtime/Files/MemoryFileSystem.h"
#include "Runtime/Player/Services/WWW.h"

// The registry: one circular list through a head record, and its mutex.
struct StreamedBundleRegistry
{
    Mutex mutex;
    WWWStreamedBundle head;

    // Inserts the record before the head, at the end of the circle. An empty list needs no special
    // case, since the head then links to itself. The old last record is reached through
    // head.m_Previous, so that link is overwritten last. The caller holds the registry mutex.
    static void Link(WWWStreamedBundle& record, WWWStreamedBundle& head)
    {
        record.m_Previous = head.m_Previous;
        record.m_Next = &head;
        head.m_Previous->m_Next = &record;
        head.m_Previous = &record;
    }
    // Leaves the record linked to itself, which makes a second unlink harmless. That is relied on:
    // a detached record is unlinked once by Detach and again by its last Release.
    static void Unlink(WWWStreamedBundle& record)
    {
        record.m_Previous->m_Next = record.m_Next;
        record.m_Next->m_Previous = record.m_Previous;
        record.m_Previous = &record;
        record.m_Next = &record;
    }
};

namespace
{
// Goes down only in the destructor, so it still counts records that were detached but are held by
// someone. The registry's head is not counted.
std::atomic<int32_t> s_LiveStreamedBundles{0};

StreamedBundleRegistry& GetStreamedBundleRegistry()
{
    // Allocated once and never deleted, so the mutex still exists for holders that release their
    // records late during program exit.
    static StreamedBundleRegistry* registry = new StreamedBundleRegistry();
    return *registry;
}

void CleanupStreamedBundlesEntry(void*)
{
    CleanupStreamedBundles();
}

const int s_StreamedBundleCleanupRegistered =
    RegisterRuntimeInitCleanupStatic(0, nullptr, &CleanupStreamedBundlesEntry, 0, nullptr);

// Whether the bytes start with an archive signature, read through an
// in-memory file over them.
bool StreamedBytesAreArchive(const void* bytes, size_t count)
{
    MemoryFileData* data = QUARN_NEW(SingleBlockMemoryFileData, kMemTempAlloc)(
        kMemTempAlloc, const_cast<void*>(bytes), count, false);
    MemoryFile* file = QUARN_NEW(MemoryFile, kMemTempAlloc)(kMemTempAlloc, data, kReadPermission);
    data->ReleaseData();
    FileEntry entry = MakeFileEntryForFile(kMemTempAlloc, file, true);
    FileAccessor accessor;
    const bool archive = accessor.Open(entry, kReadPermission) && IsArchiveSignature(accessor);
    accessor.Close();
    return archive;
}
}  // namespace

// Builds the list head: linked to itself, without an operation and with the feed hold already
// released, so Feed and Cancel would return at once on it.
WWWStreamedBundle::WWWStreamedBundle()
    : m_Previous(this)
    , m_Next(this)
    , m_RefCount(0)
    , m_Detached(false)
    , m_Finished(false)
    , m_Failed(false)
    , m_Cached(false)
    , m_FeedHoldReleased(true)
    , m_Download(nullptr)
    , m_Operation(nullptr)
    , m_BytesFed(0)
{
}

WWWStreamedBundle::WWWStreamedBundle(const std::string& url, const Hash128& cacheKey, uint32_t crc, bool caching)
    : m_Previous(this)
    , m_Next(this)
    , m_RefCount(0)
    , m_Detached(false)
    , m_Finished(false)
    , m_Failed(false)
    , m_Cached(false)
    , m_FeedHoldReleased(false)
    , m_Download(nullptr)
    , m_Operation(nullptr)
    , m_BytesFed(0)
{
    m_Operation = new AssetBundleLoadFromStreamAsyncOperation(url);
    // A new operation holds a second reference for a script request; a
    // holder that keeps the operation past the record takes its own.
    m_Operation->Release();
    if (caching)
        m_Operation->SetCacheFolderName(BundleCache::GetBundleFolderName(url, cacheKey));
    m_Operation->SetExpectedCrc(crc);
    m_Operation->SetWorkerMode(true);
    s_LiveStreamedBundles.fetch_add(1, std::memory_order_relaxed);
    // Linking comes last, once the operation is fully set up, because a registry walk may meet the
    // record as soon as the mutex is free. The count is set under the same lock.
    StreamedBundleRegistry& registry = GetStreamedBundleRegistry();
    MutexLock lock(registry.mutex);
    StreamedBundleRegistry::Link(*this, registry.head);
    m_RefCount = 1;
}

WWWStreamedBundle::~WWWStreamedBundle()
{
    if (m_Operation != nullptr)
    {
        m_Operation->Release();
        m_Operation = nullptr;
    }
    if (m_Download != nullptr)
    {
        m_Download->Release();
        m_Download = nullptr;
    }
    s_LiveStreamedBundles.fetch_sub(1, std::memory_order_relaxed);
}

void WWWStreamedBundle::Retain()
{
    MutexLock lock(GetStreamedBundleRegistry().mutex);
    ++m_RefCount;
}

void WWWStreamedBundle::Release()
{
    {
        MutexLock lock(GetStreamedBundleRegistry().mutex);
        // The decrement and the unlink share one lock, so a registry walk cannot find a record
        // whose count has reached 0.
        if (--m_RefCount > 0)
            return;
        StreamedBundleRegistry::Unlink(*this);
    }
    delete this;
}

int32_t WWWStreamedBundle::GetRefCount() const
{
    MutexLock lock(GetStreamedBundleRegistry().mutex);
    return m_RefCount;
}

void WWWStreamedBundle::SetFailed(const std::string& error)
{
    // The first error wins; later ones are dropped. Feed and Cancel both call this with
    // m_FeedMutex held, so the check and the store cannot interleave between them.
    if (m_Failed.load(std::memory_order_acquire))
        return;
    {
        MutexLock lock(m_ErrorMutex);
        m_Error = error;
    }
    m_Failed.store(true, std::memory_order_release);
}

std::string WWWStreamedBundle::GetError() const
{
    MutexLock lock(m_ErrorMutex);
    return m_Error;
}

void WWWStreamedBundle::Feed(const void* bytes, size_t count, bool finished)
{
    // The reference is dropped after the block because Release may delete the record, and with it
    // the m_FeedMutex that the lock would still have to unlock.
    bool releaseHold = false;
    {
        MutexLock lock(m_FeedMutex);
        if (m_Operation == nullptr || m_FeedHoldReleased.load(std::memory_order_acquire))
            return;
        // Counted before the operation accepts the bytes, so a refused piece is included in the
        // total.
        m_BytesFed.fetch_add(count, std::memory_order_acq_rel);
        // A refusal marks the record failed but keeps the feeding side's reference; that goes only
        // with a finished Feed or a Cancel.
        if (!m_Operation->FeedData(bytes, count))
            SetFailed(m_Operation->GetErrorMessage());
        if (finished)
        {
            if (!IsFailed())
            {
                if (m_Operation->FinishData())
                {
                    if (!m_Operation->GetCacheFolderName().empty())
                        m_Cached.store(true, std::memory_order_release);
                }
                else
                    SetFailed(m_Operation->GetErrorMessage());
            }
            // Set after the cached or failed flag, so a reader that sees finished also sees how
            // the load ended.
            m_Finished.store(true, std::memory_order_release);
            releaseHold = !m_FeedHoldReleased.exchange(true, std::memory_order_acq_rel);
        }
    }
    // The feeding side's reference; the record may go here.
    if (releaseHold)
        Release();
}

void WWWStreamedBundle::Cancel(const char* message)
{
    bool releaseHold = false;
    {
        MutexLock lock(m_FeedMutex);
        // After the last Feed or an earlier Cancel this does nothing, so a late cancel cannot turn
        // a completed load into a failed one.
        if (m_FeedHoldReleased.load(std::memory_order_acquire))
            return;
        if (!IsFailed())
        {
            if (message != nullptr)
                SetFailed(message);
            else if (m_Operation != nullptr)
            {
                // The error is set on the operation first, since the record's text is then read
                // back from it.
                m_Operation->SetError(kAssetBundleLoadCancelled);
                SetFailed(m_Operation->GetErrorMessage());
            }
            else
                SetFailed("Cancelled.");
        }
        m_Finished.store(true, std::memory_order_release);
        releaseHold = !m_FeedHoldReleased.exchange(true, std::memory_order_acq_rel);
    }
    if (releaseHold)
        Release();
}

bool WWWStreamedBundle::IsDone() const
{
    return IsFailed() || (IsFinished() && IsDetached());
}

uint64_t WWWStreamedBundle::GetExpectedSize() const
{
    return m_Operation != nullptr ? m_Operation->GetDownloadedArchiveSize() : 0;
}

void WWWStreamedBundle::SetPriority(int priority)
{
    if (m_Operation != nullptr)
        m_Operation->SetPriority(priority);
}

void WWWStreamedBundle::WaitUntilDone()
{
    // Blocks the calling thread, so the bytes must be fed from another one. A failure also ends
    // the wait, but Detach then returns early and the record stays linked.
    while (!IsFinished() && !IsFailed())
        Thread::Sleep(0.001);
    Detach();
}

void WWWStreamedBundle::Detach()
{
    if (!IsFinished() || IsFailed() || m_Operation == nullptr)
        return;
    m_Detached.store(true, std::memory_order_release);
    MutexLock lock(GetStreamedBundleRegistry().mutex);
    StreamedBundleRegistry::Unlink(*this);
}

void WWWStreamedBundle::AttachDownload(WWW* download)
{
    if (download == nullptr || m_Download != nullptr)
        return;
    download->Retain();
    m_Download = download;
}

void DetachFinishedStreamedBundles()
{
    StreamedBundleRegistry& registry = GetStreamedBundleRegistry();
    MutexLock lock(registry.mutex);
    WWWStreamedBundle* record = registry.head.m_Next;
    while (record != &registry.head)
    {
        // Read before Detach, which links the record to itself; following m_Next afterwards would
        // never leave it.
        WWWStreamedBundle* next = record->m_Next;
        record->Detach();
        record = next;
    }
}

void CleanupStreamedBundles()
{
    StreamedBundleRegistry& registry = GetStreamedBundleRegistry();
    MutexLock lock(registry.mutex);
    // Takes the first record each time, as unlinking moves the next one up. Unfinished and failed
    // records are detached too, unlike in Detach, and reference counts stay untouched.
    while (registry.head.m_Next != &registry.head)
    {
        WWWStreamedBundle* record = registry.head.m_Next;
        record->m_Detached.store(true, std::memory_order_release);
        StreamedBundleRegistry::Unlink(*record);
    }
}

int32_t GetStreamedBundleCount()
{
    StreamedBundleRegistry& registry = GetStreamedBundleRegistry();
    MutexLock lock(registry.mutex);
    int32_t count = 0;
    for (WWWStreamedBundle* record = registry.head.m_Next; record != &registry.head; record = record->m_Next)
        ++count;
    return count;
}

int32_t GetLiveStreamedBundleCount()
{
    return s_LiveStreamedBundles.load(std::memory_order_relaxed);
}

// --- StreamedBundleFeeder ---

StreamedBundleFeeder::StreamedBundleFeeder(const std::string& url, const Hash128& cacheKey, uint32_t crc, bool caching)
    : m_Url(url)
    , m_CacheKey(cacheKey)
    , m_Crc(crc)
    , m_Caching(caching)
    , m_Probed(false)
    , m_FedLast(false)
    , m_Fed(0)
    , m_Priority(0)
    , m_Record(nullptr)
{
}

StreamedBundleFeeder::~StreamedBundleFeeder()
{
    // Cancel comes first, while the feeder's own reference still keeps the record alive. It does
    // nothing if the last bytes were already fed.
    Cancel();
    if (WWWStreamedBundle* record = m_Record.exchange(nullptr, std::memory_order_acq_rel))
        record->Release();
}

void StreamedBundleFeeder::Feed(const void* received, size_t receivedCount, bool finished)
{
    MutexLock lock(m_Mutex);
    if (m_FedLast)
        return;
    if (!m_Probed)
    {
        // An empty call does not use up the single probe unless the download is already complete.
        if (receivedCount == 0 && !finished)
            return;
        m_Probed = true;
        if (StreamedBytesAreArchive(received, receivedCount))
        {
            WWWStreamedBundle* record = new WWWStreamedBundle(m_Url, m_CacheKey, m_Crc, m_Caching);
            record->SetPriority(m_Priority.load(std::memory_order_acquire));
            // A second reference beside the feeding side's: the count goes from 1 to 2, the last
            // Feed brings it to 1 and the feeder's destructor to 0. The pointer is therefore still
            // valid after feeding ends.
            record->Retain();
            m_Record.store(record, std::memory_order_release);
        }
    }
    if (finished)
        m_FedLast = true;
    WWWStreamedBundle* record = m_Record.load(std::memory_order_acquire);
    if (record == nullptr || receivedCount < m_Fed)
        return;
    // If 1000 bytes were fed and 2500 are now received, the record gets 1500 bytes from offset
    // 1000. A closing call with 2500 again passes 0 bytes, but still carries the finished flag
    // that completes the load.
    const size_t from = m_Fed;
    m_Fed = receivedCount;
    record->Feed(static_cast<const uint8_t*>(received) + from, receivedCount - from, finished);
}

void StreamedBundleFeeder::Cancel(const char* message)
{
    MutexLock lock(m_Mutex);
    if (m_FedLast)
        return;
    // Also set when nothing was probed yet, so a Feed arriving after the cancel makes no record.
    m_FedLast = true;
    m_Probed = true;
    if (WWWStreamedBundle* record = m_Record.load(std::memory_order_acquire))
        record->Cancel(message);
}

void StreamedBundleFeeder::SetPriority(int priority)
{
    // Works without m_Mutex, so it does not wait for a Feed in progress. The value is kept for a
    // record made later.
    m_Priority.store(priority, std::memory_order_release);
    if (WWWStreamedBundle* record = m_Record.load(std::memory_order_acquire))
        record->SetPriority(priority);
}
