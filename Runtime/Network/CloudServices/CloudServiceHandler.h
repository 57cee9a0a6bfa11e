// One cloud service on the device: its folders ("<persistent data>/Quarn/
// <project>/<service>", the temporary cache path when there is no
// persistent data path), its dispatch configuration, its one-thread job
// scheduler, its event archive and dispatcher, the REST client the
// dispatcher posts through, and a queue of file downloads that run one at
// a time. Nothing here logs: every outcome is a bool or a listener
// argument.
//
// Main thread, but the asynchronous read and everything the archive and the
// dispatcher run as jobs on the scheduler.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Network/CloudServices/CloudJobScheduler.h"
#include "Runtime/Network/CloudServices/CloudServiceConfig.h"
#include "Runtime/Network/CloudServices/DataDispatcher.h"
#include "Runtime/Network/CloudServices/RestDownloader.h"
#include "Runtime/Network/CloudServices/SessionEventManager.h"
#include "Runtime/Network/CloudServices/WWWRestClient.h"

class CloudServiceHandler;
class CloudWebServicesManager;

enum CloudServiceType : int32_t
{
    kCloudServiceUnknown = 0,
    kCloudServiceAnalytics = 1,
    kCloudServiceEditorAnalytics = 2,
    kCloudServiceTypeCount = 3,
};

// "UnknownType", "Analytics", "EditorAnalytics"; empty outside the table.
const char* GetCloudServiceName(int32_t type);

struct CloudServiceReadRequest
{
    std::string fileName;
    CloudServiceHandler* handler;
    std::atomic<int32_t> refCount{1};
};

class ICloudServiceHandlerListener
{
public:
    // Main thread.
    virtual void OnDownloadDone(const std::string& fileName, const std::string& entityTag, bool changed,
                                uint32_t responseCode) = 0;
    // Scheduler thread.
    virtual void OnReadFileDone(CloudServiceReadRequest* request, const std::string& content, bool success) = 0;

protected:
    ~ICloudServiceHandlerListener() {}
};

typedef WebFileDownloader<WWWRestClient, WWWRestHeaderMap> CloudFileDownloader;

class CloudServiceHandler
{
public:
    static constexpr size_t kReadBufferSize = 2048;

    explicit CloudServiceHandler(CloudWebServicesManager* manager = nullptr);
    CloudServiceHandler(const CloudServiceHandler&) = delete;
    CloudServiceHandler& operator=(const CloudServiceHandler&) = delete;
    ~CloudServiceHandler();

    void SetServiceType(int32_t type);
    bool Initialize(const std::string& projectId);
    void SetListener(ICloudServiceHandlerListener* listener) { m_Listener = listener; }
    // Copies the configuration and replaces the client's request headers by
    // the given ones plus "Accept" and "Content-Type", so that requests
    // after a resume carry them too; then configures the dispatcher.
    bool UpdateConfig(const CloudServiceConfig& config, const WWWRestHeaderMap& headers);
    bool StartEventSession(const std::string& sessionHeader, int32_t maxEventsPerContainer, int32_t flushTimeout);
    bool PauseEventSession(bool flushNow) { return m_Events.Pause(flushNow); }
    bool StopEventSession() { return m_Events.Stop(); }
    bool StopDispatcher() { return m_Dispatcher.Stop(); }
    void ResetRetryWait() { m_Dispatcher.ResetRetryWait(); }
    bool QueueEvent(CloudEventData* event) { return m_Events.QueueEvent(event); }
    bool FlushEvents();

    bool DownloadFile(const std::string& fileName, const std::string& url, const WWWRestHeaderMap& headers);
    bool SaveFile(const std::string& fileName, const void* bytes, uint64_t length);
    bool ReadFile(const std::string& fileName, std::string& out);
    bool ReadFileAsync(const std::string& fileName);
    static void ReleaseReadRequest(CloudServiceReadRequest* request);

    // True: the manager takes the handler off its update list.
    bool Update();
    bool Shutdown();
    // The release that reaches zero shuts the handler down and frees it.
    void Release();
    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // The manager is going away; a handler that another owner keeps alive
    // no longer reaches it.
    void DetachManager() { m_Manager = nullptr; }

    int32_t GetServiceType() const { return m_Type; }
    const std::string& GetServiceName() const { return m_ServiceName; }
    const std::string& GetServiceFolder() const { return m_ServiceFolder; }
    const std::string& GetArchiveFolder() const { return m_ArchiveFolder; }
    bool IsInitialized() const { return m_Initialized.load(std::memory_order_acquire) != 0; }
    const CloudServiceConfig& GetConfig() const { return m_Config; }
    SessionEventManager& GetSessionEventManager() { return m_Events; }
    DataDispatcher& GetDispatcher() { return m_Dispatcher; }
    WWWRestClient& GetRestClient() { return m_Client; }
    CloudJobScheduler& GetScheduler() { return m_Scheduler; }
    size_t GetDownloadCount() const { return m_Downloads.size(); }

private:
    void PrepareFolders();
    void UpdateDownloads();
    static void RunRead(void* request);

    CloudWebServicesManager* m_Manager;
    int32_t m_Type = kCloudServiceUnknown;
    std::string m_ProjectId;
    std::string m_ServiceName;
    std::string m_ServiceFolder;
    std::string m_ArchiveFolder;
    // Read on the main thread only.
    CloudServiceConfig m_Config;
    // The copies handed to the dispatcher, which reads its copy on the
    // scheduler's thread: none changes once handed, and each lives as long
    // as the handler (a new one is handed only to a dispatcher not running,
    // whose jobs may still read the one before).
    std::vector<std::unique_ptr<const CloudServiceConfig>> m_DispatcherConfigs;
    CloudJobScheduler m_Scheduler;
    SessionEventManager m_Events;
    WWWRestClient m_Client;
    DataDispatcher m_Dispatcher{&m_Client};
    char* m_Buffer = nullptr;
    std::atomic<int32_t> m_Initialized{0};
    std::atomic<int32_t> m_RefCount{1};
    std::vector<CloudFileDownloader*> m_Downloads;
    ICloudServiceHandlerListener* m_Listener = nullptr;
};
