// Posts a service's session containers to its events endpoint.
//
// A container comes straight from the session event manager when the
// dispatcher is idle as it closes; otherwise unsent containers are found by
// listing the archive folder, where the one being filled stops the scan.
// Each request carries at most the configured number of events, with the
// headers "event_count", "data_block_id" (a hash of the body, the same on
// every retry), "data_retry_count", "continuous_request" and
// "expired_session_dropped". Accepted events are removed and an emptied
// container's folder is deleted. Failed requests are retried after the
// configured waits until their container expires; 4xx answers count as
// done, but 408 and 429, which are retried. After the configured number of
// requests in a row the dispatcher pauses. A folder that cannot be deleted
// is marked "d" and reported once with a "delete_failed" error event; later
// scans only retry the delete. Nothing is logged.
//
// Threads: Configure, Stop, ResetRetryWait, Update and OnRequestDone run on
// the main thread, which only reads the atomics and schedules jobs; every
// container, file and request step, and the bookkeeping of a finished
// request, runs as a job on the handler's scheduler.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

#include "Runtime/Network/CloudServices/CloudJobScheduler.h"
#include "Runtime/Network/CloudServices/CloudServiceConfig.h"
#include "Runtime/Network/CloudServices/RestClient.h"
#include "Runtime/Network/CloudServices/RestDownloader.h"
#include "Runtime/Network/CloudServices/SessionContainer.h"
#include "Runtime/Network/CloudServices/SessionEventManager.h"

class DataDispatcher : public IDataProducerListener, public IRestDownloaderListener
{
public:
    enum State : int32_t
    {
        kNotInitialized = 0,
        kRunning = 1,
        kStopped = 3,
    };
    // The wait after a failure when no retry delays are configured.
    static constexpr int32_t kDefaultRetryWait = 60;

    explicit DataDispatcher(IRestClient* client) : m_Client(client), m_Sink(this) {}
    DataDispatcher(const DataDispatcher&) = delete;
    DataDispatcher& operator=(const DataDispatcher&) = delete;
    ~DataDispatcher() { m_OwnContainer.Reset(); }

    bool Initialize(const std::string& archiveFolder, char* buffer, uint64_t bufferSize,
                    ICloudJobScheduler* scheduler);
    // Starts a stopped dispatcher with the configuration (kept by pointer):
    // its events URL and the "Accept" and "Content-Type" headers are set
    // then. A configuration without an events URL starts nothing (false).
    bool Configure(const CloudServiceConfig* config);
    bool Stop();
    void Shutdown() { m_State.store(kNotInitialized, std::memory_order_release); }
    void ResetRetryWait();
    void ScheduleProcessArchive();
    // Main thread, once a frame: polls the client and starts a retry whose
    // wait has passed.
    void Update();

    void OnContainerStarted(SessionContainer* container) override;
    void OnContainerClosed(SessionContainer* container) override;
    void OnRequestDone(RestDownloader* sink) override;

    State GetState() const { return static_cast<State>(m_State.load(std::memory_order_acquire)); }
    bool IsIdle() const { return m_Idle.load(std::memory_order_acquire); }
    bool HasContainerInFlight() const { return m_InFlight.load(std::memory_order_acquire) != nullptr; }
    int32_t GetWait() const { return m_Wait.load(std::memory_order_acquire); }
    uint64_t GetRetryIndex() const { return m_RetryIndex.load(std::memory_order_acquire); }
    // Scheduler thread only (tests read them between jobs).
    const std::map<std::string, uint32_t>& GetDeleteFailures() const { return m_DeleteFailures; }
    uint32_t GetExpiredDropped() const { return m_ExpiredDropped; }
    const std::string& GetRequestBody() const { return m_RequestBody; }

    // The "data_block_id" of a body: its 128-bit SpookyHash (seeds 0) as 32
    // lower-case hex digits, the result words' bytes in little-endian order.
    static std::string DataBlockId(const std::string& body);
    // The grouped body of the events' texts, without spaces; empty texts
    // are skipped.
    static std::string GroupedBody(const std::string& header, const std::string& headerName,
                                   const std::string& eventsName, const std::string* texts, size_t count);
    // The line body: a header line when there is a header, then each text
    // and a line feed.
    static std::string LineBody(const std::string& header, const std::string& headerName, const std::string* texts,
                                size_t count);

private:
    bool IsRunning() const { return m_State.load(std::memory_order_acquire) == kRunning; }
    bool DispatchContainer(SessionContainer* container);
    uint64_t SendNextRequest(SessionContainer* container);
    void SetStatsHeaders();
    void SendRequest();
    bool FinishContainer(SessionContainer* container, bool report);
    void SendDeleteFailed(SessionContainer* container);
    void EndContainer(SessionContainer* container);
    void ProcessArchive();
    SessionContainer* FindNextContainer();
    void Schedule(ICloudJobScheduler::JobFunction job);

    static void RunProcessArchive(void* self);
    static void RunSendSucceeded(void* self);
    static void RunSendFailed(void* self);
    static void RunRetry(void* self);

    // Shared with the main thread.
    std::atomic<int32_t> m_State{kNotInitialized};
    std::atomic<const CloudServiceConfig*> m_Config{nullptr};
    std::atomic<bool> m_Idle{true};
    std::atomic<SessionContainer*> m_InFlight{nullptr};
    std::atomic<uint64_t> m_RetryIndex{0};
    std::atomic<int32_t> m_WaitStart{0};
    std::atomic<int32_t> m_Wait{0};

    // Scheduler thread.
    std::string m_ArchiveFolder;
    std::string m_CurrentContainerName;
    ICloudJobScheduler* m_Scheduler = nullptr;
    char* m_Buffer = nullptr;
    uint64_t m_BufferSize = 0;
    uint64_t m_RequestEvents = 0;
    uint64_t m_Attempts = 0;
    uint32_t m_ContinuousRequests = 0;
    uint32_t m_ExpiredDropped = 0;
    IRestClient* m_Client;
    RestDownloader m_Sink;
    std::string m_RequestBody;
    SessionContainer m_OwnContainer;
    std::map<std::string, uint32_t> m_DeleteFailures;
};
