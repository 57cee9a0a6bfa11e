// A GET of a URL over the shell's URL connection transport whose body is
// kept in memory and, when it is an archive, streamed into a bundle load as
// it arrives (StreamedBundleFeeder): the transport's queue thread feeds the
// streamed-bundle record chunk by chunk and finishes it with the last one.
//
// The download's own error text names the URL without credentials, query or
// fragment. Cancel aborts the transport (nothing is reported after it) and
// marks a streamed record failed and finished; destroying the download
// cancels what still runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/Files/AssetBundles/WWWStreamedBundle.h"

class QuarnWWWConnectionDelegate;

class BundleDownload
{
public:
    // The most a response's Content-Length reserves before the body comes.
    static constexpr uint64_t kMaxReservedBodyBytes = uint64_t(8) << 20;

    // Starts the request at once. caching/cacheKey/crc go to the streamed
    // record (see WWWStreamedBundle).
    BundleDownload(const std::string& url, const Hash128& cacheKey = Hash128(), uint32_t crc = 0, bool caching = false);
    ~BundleDownload();
    BundleDownload(const BundleDownload&) = delete;
    BundleDownload& operator=(const BundleDownload&) = delete;

    void Cancel();
    // The transport has ended (or was aborted).
    bool IsTransferDone() const;
    // The streamed record's IsDone when there is one, else IsTransferDone.
    bool IsDone() const;
    // Waits for the transport's end, then for the streamed record.
    void WaitUntilDone();
    void SetPriority(int priority) { m_Feeder.SetPriority(priority); }

    // The transport's error ("" without one), then the record's.
    std::string GetError() const;
    int64_t GetStatus() const { return m_Status.load(std::memory_order_acquire); }
    uint64_t GetSize() const;
    // The memory held for the body (its capacity): the response's length
    // reserves at most kMaxReservedBodyBytes of it before the body comes.
    uint64_t GetHeldBytes() const;
    std::string CopyData() const;
    // Null unless the body was an archive.
    WWWStreamedBundle* GetStreamedBundle() const { return m_Feeder.GetStreamedBundle(); }

private:
    static void OnResponse(void* udata, int64_t status, uint64_t expectedLength, const char* headerText);
    static void OnReceiveData(void* udata, const void* bytes, size_t length, uint64_t expectedLength);
    static void OnError(void* udata, int64_t code, const char* text);
    static void OnFinished(void* udata);

    std::string m_Url;
    StreamedBundleFeeder m_Feeder;
    QuarnWWWConnectionDelegate* m_Request;
    // Appended on the queue thread only; read there without the mutex.
    std::string m_Data;
    mutable Mutex m_DataMutex;
    std::string m_Error;
    std::atomic<int64_t> m_Status;
    std::atomic<bool> m_Aborted;
    std::atomic<bool> m_Ended;
};
