// The connect client: the engine's side of the usage-analytics service. It
// follows the player session (the engine table's playerSessionStateChanged
// list), reads its saved configuration and fetches a new one ("%s/%s.json"
// with the stored entity tag as "If-None-Match"), configures the "Analytics"
// cloud service handler, and sends the life-cycle events: appStart,
// appInstall, appUpdate and deviceInfo when a session begins, appRunning on
// a pause or stop, appStop on a stop. Other producers queue their events
// through QueueEvent.
//
// States: 0 idle, 1 started, 2 loading the configuration, 3 running,
// 4 paused, 5 stopped. The client starts only when the project has a cloud
// project identifier, analytics is enabled in the connect settings and the
// player settings allow analytics. Endpoints are the connect settings' (in
// this build no default service is named): a configuration or events URL
// must be https, and a downloaded events endpoint must be on the host of a
// configured one; in test mode http on 127.0.0.1 is accepted too.
//
// Main thread, but QueueEvent (any thread) and the handler's file reads,
// which arrive on its job thread and are handed to the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Network/CloudServices/CloudServiceConfig.h"
#include "Runtime/Network/CloudServices/CloudServiceHandler.h"
#include "Runtime/Network/Connect/AdvertisingIdListener.h"
#include "Runtime/Network/Connect/ConnectEvents.h"
#include "Runtime/Network/Connect/PersistentValues.h"

class CloudEventData;
class CloudServiceEvent;

// The endpoints used when the connect settings name none: none in this
// build, so nothing is fetched or sent without them.
extern const char* const kDefaultConnectConfigUrl;
extern const char* const kDefaultConnectEventsUrl;
// The letter in front of the engine version in "sdk_ver".
extern const char kConnectSdkLetter;

struct ConnectConfiguration
{
    bool connectEnabled = true;
    std::string eventsUrl = kDefaultConnectEventsUrl;
    int32_t protocolVersion = -1;
    int32_t resumeTimeout = 1800;
    std::vector<int32_t> retryDelays = {1, 2, 30, 60, 120, 300};
    uint32_t maxNumInQueue = 300;
    uint32_t maxNumInGroup = 30;
    uint32_t minWaitNumInGroup = 1;
    uint32_t maxTimeout = 300;
    uint32_t archiveExpiry = 2592000;
    uint32_t maxContinuousRequest = 20;
    uint32_t maxContinuousRequestTimeout = 60;
    bool analyticsEnabled = true;
    uint32_t maxEventPerHour = 100;
    uint32_t maxNumOfItems = 10;
    uint32_t maxTotalItemsSize = 500;
    std::string configUrl = kDefaultConnectConfigUrl;
};

// Reads a configuration document over the record: members that are missing
// or of another type leave their fields; "dispatch_retry_in_sec" keeps its
// first 20 numbers and replaces the list only when it holds one; an
// "events_end_point" that acceptEventsUrl refuses is ignored. False (nothing
// changed) for an empty text or one that is not JSON.
bool ParseConnectConfiguration(const std::string& text, ConnectConfiguration& config,
                               bool (*acceptEventsUrl)(const std::string& url, const void* context) = nullptr,
                               const void* context = nullptr);

// https with a host of hosts (any host when hosts is empty); with
// allowLoopbackHttp also http on 127.0.0.1. URLs with user information are
// refused.
bool IsAcceptedConnectEndpoint(const std::string& url, const std::vector<std::string>& hosts,
                               bool allowLoopbackHttp);
// The host of an http or https URL ("" when it has none).
std::string ConnectEndpointHost(const std::string& url);

class BaseQuarnConnectClient : public ICloudServiceHandlerListener
{
public:
    enum State : int32_t
    {
        kIdle = 0,
        kStarted = 1,
        kLoadingConfig = 2,
        kRunning = 3,
        kPaused = 4,
        kStopped = 5,
    };

    explicit BaseQuarnConnectClient(const char* serviceName);
    BaseQuarnConnectClient(const BaseQuarnConnectClient&) = delete;
    BaseQuarnConnectClient& operator=(const BaseQuarnConnectClient&) = delete;
    virtual ~BaseQuarnConnectClient();

    void OnDownloadDone(const std::string& fileName, const std::string& entityTag, bool changed,
                        uint32_t responseCode) override;
    void OnReadFileDone(CloudServiceReadRequest* request, const std::string& content, bool success) override;

    // Any thread: the event is stamped and rendered now; it goes to the
    // handler when there is one and the client runs (or immediate is set),
    // else it waits for the next run.
    bool QueueEvent(CloudServiceEvent& event, bool immediate);
    bool Start(const std::string& appId);
    bool Stop();
    bool RequestState(int32_t requested);
    void OnSessionStateChanged(int32_t sessionState, uint64_t sessionId, uint64_t elapsedMs);

    int32_t GetState() const { return m_State.load(std::memory_order_seq_cst); }
    int32_t GetProtocolVersion() const { return m_ProtocolVersion; }
    const ConnectConfiguration& GetConfiguration() const { return m_Config; }
    const CloudServiceConfig& GetDispatchConfiguration() const { return m_DispatchConfig; }
    QuarnEngine::Connect::PersistentValues& GetPersistentValues() { return *m_Values; }
    CloudServiceHandler* GetServiceHandler() const { return m_Handler; }
    bool IsConfigurationApplied() const { return m_ConfigApplied; }
    size_t GetPendingEventCount();
    // The texts of the events waiting for the next run, oldest first.
    std::vector<std::string> GetPendingEventTexts();
    // Replaces the configuration in force (a host's or a test's own limits);
    // the next downloaded configuration is read over it.
    void SetConfiguration(const ConnectConfiguration& config) { m_Config = config; }
    const std::string& GetHeaderText() const { return m_HeaderText; }
    const std::string& GetConfigurationUrlOverride() const { return m_ConfigUrlOverride; }
    const std::string& GetEventsUrlOverride() const { return m_EventsUrlOverride; }

protected:
    virtual CloudServiceHandler* CreateServiceHandler() = 0;
    // The handler's QueueEvent; tests record what is handed over.
    virtual bool SubmitEvent(CloudEventData* record);
    virtual void OnStart();
    virtual void OnLoadConfig();
    virtual void OnRun();
    virtual void SendRunningAndSaveValues();
    virtual void OnPause();
    virtual void OnStop();
    virtual void SendAppRunning();

    void SetPersistentValues(QuarnEngine::Connect::PersistentValues* values) { m_Values = values; }

private:
    struct ReadDone;
    static void RunReadDone(void* readDone);
    static void RunApplyConfig(void* token);
    static void OnSessionStateCallback(const void* self, int32_t state, uint64_t id, uint64_t elapsed);
    static bool AcceptEventsUrl(const std::string& url, const void* self);

    void StartFromSettings();
    void SetState(int32_t state) { m_State.store(state, std::memory_order_seq_cst); }
    void ConfigurationRead(const std::string& content, bool ok);
    void FetchConfiguration();
    void ApplyConfig();
    void CheckDeviceInfo(bool installed);
    void SaveValues();
    void RestoreValues();
    bool IsAcceptedEndpoint(const std::string& url) const;
    std::vector<std::string> ConfiguredHosts() const;

protected:
    bool m_SessionCallbackRegistered = false;
    void RegisterSessionCallback();
    void UnregisterSessionCallback();

private:
    std::atomic<int32_t> m_State{kIdle};
    int32_t m_ProtocolVersion = 0;
    const char* m_ServiceName;
    std::string m_AppId;
    uint64_t m_SessionId = 0;
    uint64_t m_SessionElapsedMs = 0;
    uint64_t m_FocusDurationMs = 0;
    uint64_t m_PlayDurationMs = 0;
    uint64_t m_UserDurationMs = 0;
    bool m_NewSession = false;
    bool m_ValuesInFile = false;
    bool m_ConfigApplied = false;
    bool m_ConfigRestored = false;
    bool m_TestMode = false;
    std::string m_ConfigUrlOverride;
    std::string m_EventsUrlOverride;
    CloudServiceConfig m_DispatchConfig;
    CloudServiceHandler* m_Handler = nullptr;
    Mutex m_Mutex;
    QuarnEngine::Connect::LastDeviceDescription m_LastDescription;
    uint64_t m_HeaderSessionId = 0;
    std::string m_HeaderText;
    ConnectConfiguration m_Config;
    QuarnEngine::Connect::PersistentValues* m_Values = nullptr;
    std::vector<CloudEventData*> m_Pending;
    uint64_t m_Token;
};

class QuarnConnectClient : public BaseQuarnConnectClient, public IAdsIdListener
{
public:
    QuarnConnectClient();
    ~QuarnConnectClient() override;

    // Joins the session-state list (the owner's construction).
    void Register() { RegisterSessionCallback(); }
    bool IsRegistered() const { return m_SessionCallbackRegistered; }

    void OnAdsIdRetrieved(const std::string& advertisingId, bool trackingEnabled, const std::string& error) override;

protected:
    CloudServiceHandler* CreateServiceHandler() override;

private:
    QuarnEngine::Connect::PersistentValues m_OwnValues;
};
