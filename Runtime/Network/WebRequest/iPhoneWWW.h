// The download object over one web exchange: a GET, or a POST with a body,
// of a URL with request headers, whose bytes, response headers, progress,
// estimate and error are read by polling. The request is sent when the
// object is made; the shell follows redirects itself and the transport
// completes the download buffer when the connection ends.
//
// A URL beginning with "http" (lower case) carries "X-Quarn-Version:
// 6.2.7x4", replacing a value the caller gave; other URLs carry none. A body
// of length 0 is sent as a GET without a body.
//
// Bytes that begin with an archive signature ("QuarnFS", "QuarnWeb",
// "QuarnRaw" or "QuarnArchive" and a zero byte) are fed, as they arrive,
// into a streamed-bundle record (WWWStreamedBundle); the signature is looked
// at once 13 bytes have come, or at the end of a shorter body.
//
// Threads: the object is shared by the creating thread, the connection
// thread and job workers; its reference count is atomic and the release
// that reaches zero closes the connection (waiting for a callback that
// runs) before the handlers go. The received bytes are read between
// LockPartialData and UnlockPartialData; everything else may be read at any
// time.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/Network/WebRequest/DownloadHandler.h"
#include "Runtime/Network/WebRequest/HeaderHelper.h"
#include "Runtime/Network/WebRequest/StatusHelper.h"
#include "Runtime/Network/WebRequest/TransportiPhone.h"
#include "Runtime/Network/WebRequest/UploadHandler.h"
#include "Runtime/Player/Services/WWW.h"

class WWWStreamedBundle;
class iPhoneWWW;

// The engine version every request of a download object to an http(s) URL
// names.
extern const char kWWWVersionHeaderName[];
extern const char kWWWVersionHeaderValue[];

class iPhoneWWWUploadHandler : public UploadHandlerRaw
{
public:
    iPhoneWWWUploadHandler(iPhoneWWW& owner, const void* data, uint64_t length) : UploadHandlerRaw(data, length), m_Owner(owner) {}
    void OnBytesSent(uint64_t total) override;

private:
    iPhoneWWW& m_Owner;
};

class iPhoneWWWDownloadBuffer : public DownloadHandlerBuffer
{
public:
    explicit iPhoneWWWDownloadBuffer(iPhoneWWW& owner) : m_Owner(owner) {}
    size_t ReceiveData(const void* bytes, size_t length) override;
    // 0 (unknown) takes the streamed bundle's expected size.
    void ReceiveContentLength(uint64_t length) override;
    void CompleteContent() override;
    uint64_t GetExpectedLength() const { return m_ExpectedLength.load(std::memory_order_acquire); }

private:
    iPhoneWWW& m_Owner;
    std::atomic<uint64_t> m_ExpectedLength{0};
};

class iPhoneWWW : public WWW
{
public:
    // Seconds of a monotonic clock.
    typedef double (*Clock)();

    // Sends the request at once; failures show through GetError. postData
    // null or postLength below 1: a GET.
    static iPhoneWWW* Create(const std::string& url, const void* postData, int64_t postLength, const HeaderMap& headers,
                             bool cached = false, const Hash128& version = Hash128(), uint32_t crc = 0,
                             Clock clock = nullptr);

    // The WWW interface: done once cancelled, or once the shell let go of
    // the request and the buffer is complete; with a streamed bundle, once
    // the record is done.
    bool IsDone() const override;
    float GetProgress() const override;
    const char* GetUrl() const override { return m_Status.GetURL().c_str(); }
    const uint8_t* GetPartialData() const override { return m_Download->GetData(); }
    size_t GetPartialSize() const override { return static_cast<size_t>(m_Download->GetSize()); }
    void LockPartialData() override { m_DataMutex.Lock(); }
    void UnlockPartialData() override { m_DataMutex.Unlock(); }

    // The body received so far, copied under the data lock.
    std::string CopyData() const;
    uint64_t GetSize() const { return m_Download->GetSize(); }
    // Seconds still needed at the average rate so far; 0 once complete.
    double GetETA() const;
    // 1 once a response byte has arrived, else the share of the body sent.
    float GetUploadProgress() const;
    // Aborts the transfer (error code 17, no error text); done at once.
    void Cancel();
    // False without an error; else the transport's text, or the streamed
    // bundle's failure followed by " URL: " and the URL.
    bool GetError(std::string& error) const;
    // The response headers as "Name: value\r\n" lines (once done).
    std::string GetResponseHeaders() const;
    const HeaderMap& GetResponseHeaderMap() const { return m_Status.GetResponseHeaders(); }
    int64_t GetResponseCode() const { return m_Status.GetResponseCode(); }
    QuarnWebRequestError GetErrorCode() const { return m_Transport.GetErrorCode(); }
    bool IsDownloadFinished() const { return m_Download->IsDone(); }
    bool IsDownloadingDone() const;
    // Waits for the transfer's end, then for the streamed bundle's.
    void BlockUntilDone();
    WWWStreamedBundle* GetStreamer() const { return m_Streamer.load(std::memory_order_acquire); }
    bool IsCached() const;
    int32_t GetThreadPriority() const { return m_ThreadPriority.load(std::memory_order_acquire); }
    void SetThreadPriority(int32_t priority);
    uint64_t GetExpectedSize() const { return m_Download->GetExpectedLength(); }

private:
    friend class iPhoneWWWUploadHandler;
    friend class iPhoneWWWDownloadBuffer;

    iPhoneWWW(const std::string& url, const void* postData, int64_t postLength, const HeaderMap& headers, bool cached,
              const Hash128& version, uint32_t crc, Clock clock);
    ~iPhoneWWW() override;

    // On the connection thread: probes the bytes once and feeds the
    // streamed bundle what it has not had yet.
    void FeedStreamer(bool final);
    void UpdateEstimate();

    Clock m_Clock;
    std::string m_URL;
    bool m_CachedRequested;
    Hash128 m_Version;
    uint32_t m_Crc;
    std::atomic<int32_t> m_ThreadPriority{2};
    std::atomic<WWWStreamedBundle*> m_Streamer{nullptr};
    bool m_Probed = false;
    size_t m_Fed = 0;

    mutable Mutex m_DataMutex;
    iPhoneWWWUploadHandler* m_Upload = nullptr;
    iPhoneWWWDownloadBuffer* m_Download = nullptr;
    StatusHelper m_Status;
    TransportiPhone m_Transport;
    double m_StartTime;
    std::atomic<double> m_ETA{0.0};
    std::atomic<double> m_UploadProgress{0.0};
    std::atomic<bool> m_DataStarted{false};
    std::atomic<bool> m_Cancelled{false};
};
