/*
 * Runs one GET whose reports arrive through static callbacks that get the object back as a raw
 * pointer. The callbacks gather the body under a mutex and pass it to the feeder, while callers
 * poll, wait or cancel from outside. Completion is told by two atomic flags, one for a reported
 * end and one for an abort, and a streamed record, once it exists, decides instead of them.
 */
#include "Runtime/Files/AssetBundles/BundleDownload.h"

#include <algorithm>

#include "Kits/Shell/ShellWWW.h"
#include "Runtime/Files/AssetBundles/AssetBundleLoadOperation.h"

BundleDownload::BundleDownload(const std::string& url, const Hash128& cacheKey, uint32_t crc, bool caching)
    : m_Url(url)
    , m_Feeder(url, cacheKey, crc, caching)
    , m_Request(nullptr)
    , m_Status(0)
    , m_Aborted(false)
    , m_Ended(false)
{
    ShellWWWEngineCallbacks callbacks;
    callbacks.onResponse = &BundleDownload::OnResponse;
    callbacks.onReceiveData = &BundleDownload::OnReceiveData;
    callbacks.onError = &BundleDownload::OnError;
    callbacks.onFinished = &BundleDownload::OnFinished;
    // The request keeps this raw pointer for its callbacks, so the object has to outlive the
    // request.
    m_Request = ShellWWWCreateRequestWithCallbacks(callbacks, this, "GET", nullptr, url.c_str());
    if (m_Request == nullptr)
    {
        m_Error = "Could not create the request for '" + GetAssetBundleDisplayName(url) + "'.";
        m_Ended.store(true, std::memory_order_release);
        return;
    }
    // Sent last, since reports can start on another thread from here on and need the members set.
    ShellWWWSendRequest(m_Request, nullptr, 0, false);
}

BundleDownload::~BundleDownload()
{
    Cancel();
    ShellWWWDestroyRequest(m_Request);
}

void BundleDownload::Cancel()
{
    // A transfer that already ended keeps its result, so destroying a completed download does not
    // fail its record. This also covers a request that could not be created.
    if (m_Ended.load(std::memory_order_acquire))
        return;
    // No report runs once the abort returns.
    ShellWWWAbortRequest(m_Request);
    // OnFinished does not run after an abort, so m_Ended stays false and this flag has to end the
    // transfer.
    m_Aborted.store(true, std::memory_order_release);
    m_Feeder.Cancel();
}

bool BundleDownload::IsTransferDone() const
{
    return m_Aborted.load(std::memory_order_acquire) || m_Ended.load(std::memory_order_acquire) ||
           ShellWWWIsDone(m_Request);
}

bool BundleDownload::IsDone() const
{
    // The record can still be loading after the last byte came, so its answer outranks the
    // transport's.
    if (WWWStreamedBundle* record = GetStreamedBundle())
        return record->IsDone();
    return IsTransferDone();
}

void BundleDownload::WaitUntilDone()
{
    ShellWWWWaitForCompletion(m_Request);
    if (WWWStreamedBundle* record = GetStreamedBundle())
        record->WaitUntilDone();
}

std::string BundleDownload::GetError() const
{
    {
        MutexLock lock(m_DataMutex);
        if (!m_Error.empty())
            return m_Error;
    }
    if (WWWStreamedBundle* record = GetStreamedBundle())
        return record->GetError();
    // A download cancelled before a record existed also lands here, with an empty text.
    return std::string();
}

uint64_t BundleDownload::GetSize() const
{
    MutexLock lock(m_DataMutex);
    return m_Data.size();
}

uint64_t BundleDownload::GetHeldBytes() const
{
    MutexLock lock(m_DataMutex);
    return m_Data.capacity();
}

std::string BundleDownload::CopyData() const
{
    MutexLock lock(m_DataMutex);
    return m_Data;
}

void BundleDownload::OnResponse(void* udata, int64_t status, uint64_t expectedLength, const char*)
{
    BundleDownload& download = *static_cast<BundleDownload*>(udata);
    download.m_Status.store(status, std::memory_order_release);
    // The length is the server's word, not bytes that came: hold at most
    // kMaxReservedBodyBytes ahead and let the body grow as it arrives.
    if (expectedLength > 0)
    {
        MutexLock lock(download.m_DataMutex);
        // A claimed length of 4,000,000,000 reserves 8,388,608 bytes; a claimed 5,000 reserves
        // 5,000.
        download.m_Data.reserve(size_t(std::min<uint64_t>(expectedLength, kMaxReservedBodyBytes)));
    }
}

// Feeds the whole body so far, not just the new piece: after two pieces of 997 bytes the feeder
// gets 1,994. The mutex is released before feeding, so size and error queries don't wait for it.
void BundleDownload::OnReceiveData(void* udata, const void* bytes, size_t length, uint64_t)
{
    BundleDownload& download = *static_cast<BundleDownload*>(udata);
    {
        MutexLock lock(download.m_DataMutex);
        download.m_Data.append(static_cast<const char*>(bytes), length);
    }
    // Only this thread changes the bytes.
    download.m_Feeder.Feed(download.m_Data.data(), download.m_Data.size(), false);
}

// Keeps the first error only; OnFinished later reads it to choose between failing and finishing
// the record.
void BundleDownload::OnError(void* udata, int64_t code, const char* text)
{
    BundleDownload& download = *static_cast<BundleDownload*>(udata);
    MutexLock lock(download.m_DataMutex);
    if (download.m_Error.empty())
        download.m_Error = "Failed to download '" + GetAssetBundleDisplayName(download.m_Url) + "': " +
                           (text != nullptr ? text : "") + " (" + std::to_string(code) + ")";
}

void BundleDownload::OnFinished(void* udata)
{
    BundleDownload& download = *static_cast<BundleDownload*>(udata);
    std::string error;
    {
        MutexLock lock(download.m_DataMutex);
        error = download.m_Error;
    }
    // A failed transfer does not finish the bundle with what came.
    if (!error.empty())
        download.m_Feeder.Cancel(error.c_str());
    else
        download.m_Feeder.Feed(download.m_Data.data(), download.m_Data.size(), true);
    // Set after the feeder's last call, so whoever sees the flag also sees the record's final feed
    // or cancel.
    download.m_Ended.store(true, std::memory_order_release);
}
