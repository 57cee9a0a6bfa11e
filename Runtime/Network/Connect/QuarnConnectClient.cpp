/*
 * Runs a connect client as a state machine that loads a remote configuration, opens an event
 * session and passes events to a service handler. Player session changes reach RequestState, which
 * picks the state that really follows and calls the matching On method. Loading reads the stored
 * file, restores the saved values, fetches a newer file from an accepted endpoint and reads again;
 * ApplyConfig then asks to run. Events that cannot go out yet wait in m_Pending under m_Mutex
 * until OnRun submits them. File answers return to the main thread with a token instead of a
 * pointer, since the client may be gone by then.
 */
#include "Runtime/Network/Connect/QuarnConnectClient.h"

#include <cinttypes>
#include <cstdio>
#include <map>
#include <mutex>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Jobs/BackgroundJobQueue.h"
#include "Runtime/Core/Utilities/Version.h"
#include "Runtime/Network/Analytics/JsonValueRef.h"
#include "Runtime/Network/CloudServices/CloudEventData.h"
#include "Runtime/Network/CloudServices/CloudWebServicesManager.h"
#include "Runtime/Network/Connect/AdvertisingIdProvider.h"
#include "Runtime/Network/Connect/ConnectClock.h"
#include "Runtime/Network/Connect/QuarnConnectSettings.h"
#include "Runtime/Platform/iOS/PlatformInfo.h"
#include "Runtime/Player/Services/BuildSettings.h"
#include "Runtime/Player/Services/PlayerSettings.h"
#include "Runtime/Serialize/Loading/PlayerFolderPaths.h"

using namespace QuarnEngine::Connect;

const char* const kDefaultConnectConfigUrl = "";
const char* const kDefaultConnectEventsUrl = "";
const char kConnectSdkLetter = 'q';

namespace
{
// The download is stored under the same name that ReadFileAsync is given, so the read after a
// download finds the new content.
const char kConfigFileName[] = "config";
// Entries of the configured delay list beyond this number are ignored.
const size_t kMaxRetryDelays = 20;
// The runtime platform whose players always ask for the advertising id.
const int kAdvertisingPlatform = 11;

// Clients alive, by token: answers handed to the main thread find their
// client only while it exists.
std::mutex s_LiveMutex;
std::map<uint64_t, BaseQuarnConnectClient*> s_LiveClients;
// Tokens count up and are not handed out again, so a late answer cannot reach a newer client that
// happens to have the same address.
std::atomic<uint64_t> s_NextToken{1};

BaseQuarnConnectClient* FindLive(uint64_t token)
{
    std::lock_guard<std::mutex> lock(s_LiveMutex);
    auto found = s_LiveClients.find(token);
    return found != s_LiveClients.end() ? found->second : nullptr;
}

// Writes the four 32-bit words as 32 hex digits. No player settings or a GUID of zeros gives an
// empty text, and OnRun then leaves the project id out of the header.
std::string ProductGuidText(const PlayerSettings* player)
{
    if (player == nullptr)
        return std::string();
    bool zero = true;
    char text[33];
    for (int i = 0; i < 4; ++i)
    {
        zero = zero && player->productGUID.data[i] == 0;
        // Each call writes eight digits and a terminator, which the next call overwrites; the last
        // one lands at index 32, hence the 33 characters. A word of 0x1f becomes "0000001f".
        std::snprintf(text + i * 8, 9, "%08x", player->productGUID.data[i]);
    }
    return zero ? std::string() : std::string(text, 32);
}

bool IsDebugBuild()
{
    const BuildSettings* build = GetBuildSettingsPtr();
    return build != nullptr && build->isDebugBuild;
}
}  // namespace

// Answers an empty text for whatever it does not accept as a URL with a host, and callers treat
// that as a refusal. The scheme is compared by case, so an upper-case one is refused too.
std::string ConnectEndpointHost(const std::string& url)
{
    size_t start;
    if (url.compare(0, 8, "https://") == 0)
        start = 8;
    else if (url.compare(0, 7, "http://") == 0)
        start = 7;
    else
        return std::string();
    const size_t end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // A user part is refused as a whole, because the text before the @ could be taken for the
    // host.
    if (authority.find('@') != std::string::npos)
        return std::string();
    // The port is cut off, so it plays no part when hosts are compared.
    const size_t colon = authority.find(':');
    if (colon != std::string::npos)
        authority.resize(colon);
    return authority;
}

bool IsAcceptedConnectEndpoint(const std::string& url, const std::vector<std::string>& hosts, bool allowLoopbackHttp)
{
    const std::string host = ConnectEndpointHost(url);
    if (host.empty())
        return false;
    const bool https = url.compare(0, 8, "https://") == 0;
    if (!https && !(allowLoopbackHttp && host == "127.0.0.1"))
        return false;
    // An empty list means any host here. IsAcceptedEndpoint tests for an empty list first, so the
    // client itself never relies on this.
    if (hosts.empty())
        return true;
    for (const std::string& allowed : hosts)
        if (allowed == host)
            return true;
    return false;
}

// Lays the text over a configuration that already holds values: each read offers the present value
// as its default, so the stored file and a later download can be applied in turn. False means the
// text was empty or no JSON object, and config is then untouched. True does not mean that a known
// key was found.
bool ParseConnectConfiguration(const std::string& text, ConnectConfiguration& config,
                               bool (*acceptEventsUrl)(const std::string& url, const void* context),
                               const void* context)
{
    if (text.empty())
        return false;
    JsonDocument document;
    if (!document.Parse(text.c_str()) || !document.IsObject())
        return false;
    JsonValue connectValue;
    JsonValueRef connect(document, connectValue);
    if (document.GetChild("connect", connect))
    {
        connect.TryGetBool("enabled", config.connectEnabled, config.connectEnabled);
        std::string eventsUrl;
        // An address the callback refuses leaves the former one in place. Without a callback every
        // address is taken.
        if (connect.TryGetString("events_end_point", "", eventsUrl) &&
            (acceptEventsUrl == nullptr || acceptEventsUrl(eventsUrl, context)))
            config.eventsUrl = eventsUrl;
        connect.TryGetInt("protocol_version", config.protocolVersion, config.protocolVersion);
        JsonValue sessionValue;
        JsonValueRef session(connect, sessionValue);
        if (connect.GetChild("session", session))
        {
            int32_t timeout = 0;
            // Zero counts as not given, so the former timeout stays.
            if (session.TryGetInt("resume_timeout_in_sec", 0, timeout) && timeout != 0)
                config.resumeTimeout = timeout;
            JsonValue retryValue;
            JsonValueRef retry(session, retryValue);
            if (session.GetChild("dispatch_retry_in_sec", retry))
            {
                std::vector<int32_t> delays;
                const uint32_t count = retry.ArraySize();
                // Entries that cannot be read are skipped and the later ones move up. Of 25
                // readable entries the first 20 are kept.
                for (uint32_t i = 0; i < count && i < kMaxRetryDelays; ++i)
                {
                    int32_t delay = 0;
                    if (retry.TryGetIntAt(i, 0, delay))
                        delays.push_back(delay);
                }
                // A list without a usable entry keeps the former delays, so it cannot wipe them
                // out.
                if (!delays.empty())
                    config.retryDelays = delays;
            }
            JsonValue groupingValue;
            JsonValueRef grouping(session, groupingValue);
            if (session.GetChild("grouping", grouping))
            {
                grouping.TryGetUInt("max_num_in_queue", config.maxNumInQueue, config.maxNumInQueue);
                grouping.TryGetUInt("max_num_in_group", config.maxNumInGroup, config.maxNumInGroup);
                grouping.TryGetUInt("min_wait_num_in_group", config.minWaitNumInGroup, config.minWaitNumInGroup);
                grouping.TryGetUInt("max_timeout_in_sec", config.maxTimeout, config.maxTimeout);
                grouping.TryGetUInt("archived_session_expiry_time_in_sec", config.archiveExpiry,
                                    config.archiveExpiry);
                grouping.TryGetUInt("max_continuous_request", config.maxContinuousRequest,
                                    config.maxContinuousRequest);
                grouping.TryGetUInt("max_continuous_request_timeout_in_sec", config.maxContinuousRequestTimeout,
                                    config.maxContinuousRequestTimeout);
            }
        }
    }
    JsonValue analyticsValue;
    JsonValueRef analytics(document, analyticsValue);
    if (document.GetChild("analytics", analytics))
    {
        analytics.TryGetBool("enabled", config.analyticsEnabled, config.analyticsEnabled);
        JsonValue eventsValue;
        JsonValueRef events(analytics, eventsValue);
        if (analytics.GetChild("events", events))
        {
            JsonValue customValue;
            JsonValueRef custom(events, customValue);
            if (events.GetChild("custom_event", custom))
            {
                custom.TryGetUInt("max_event_per_hour", config.maxEventPerHour, config.maxEventPerHour);
                custom.TryGetUInt("max_num_of_items", config.maxNumOfItems, config.maxNumOfItems);
                custom.TryGetUInt("max_total_items_size", config.maxTotalItemsSize, config.maxTotalItemsSize);
            }
        }
    }
    return true;
}

// Carries one read answer to the main thread. RunReadDone deletes it, or OnReadFileDone when there
// is no queue to take it.
struct BaseQuarnConnectClient::ReadDone
{
    uint64_t token;
    std::string content;
    bool ok;
};

BaseQuarnConnectClient::BaseQuarnConnectClient(const char* serviceName)
    : m_ServiceName(serviceName), m_Token(s_NextToken.fetch_add(1))
{
    std::lock_guard<std::mutex> lock(s_LiveMutex);
    s_LiveClients[m_Token] = this;
}

BaseQuarnConnectClient::~BaseQuarnConnectClient()
{
    {
        // The token goes first, so a completion that runs from now on finds no client. The lock is
        // held for the erase alone, not for the stop that follows.
        std::lock_guard<std::mutex> lock(s_LiveMutex);
        s_LiveClients.erase(m_Token);
    }
    UnregisterSessionCallback();
    // A QuarnConnectClient has already stopped in its own destructor, and the repeated request
    // then does nothing.
    Stop();
    if (m_Handler != nullptr)
    {
        // A read in flight on the handler's job thread ends before the
        // client goes.
        m_Handler->SetListener(nullptr);
        if (m_Handler->IsInitialized())
        {
            // Stopping waits for the running job. The scheduler is started again because the
            // handler is reference counted and can live on with other holders.
            m_Handler->GetScheduler().Stop();
            m_Handler->GetScheduler().Start();
        }
        m_Handler->Release();
        m_Handler = nullptr;
    }
    MutexLock lock(m_Mutex);
    // What was never sent still has the reference from its creation, and that is given back here.
    for (CloudEventData* record : m_Pending)
        record->Release();
    m_Pending.clear();
}

void BaseQuarnConnectClient::RegisterSessionCallback()
{
    if (m_SessionCallbackRegistered)
        return;
    // The callback carries this pointer, so it must be taken out with the same function and
    // pointer before the client is destroyed. The flag keeps the pair balanced when either method
    // is called twice.
    GetEngineEventCallbackTable().playerSessionStateChanged.Register(nullptr, &OnSessionStateCallback, this);
    m_SessionCallbackRegistered = true;
}

void BaseQuarnConnectClient::UnregisterSessionCallback()
{
    if (!m_SessionCallbackRegistered)
        return;
    GetEngineEventCallbackTable().playerSessionStateChanged.Unregister(&OnSessionStateCallback, this);
    m_SessionCallbackRegistered = false;
}

void BaseQuarnConnectClient::OnSessionStateCallback(const void* self, int32_t state, uint64_t id, uint64_t elapsed)
{
    // The table hands the pointer back as const. The object was registered as non-const, so
    // casting that away is valid.
    const_cast<BaseQuarnConnectClient*>(static_cast<const BaseQuarnConnectClient*>(self))
        ->OnSessionStateChanged(state, id, elapsed);
}

std::vector<std::string> BaseQuarnConnectClient::GetPendingEventTexts()
{
    MutexLock lock(m_Mutex);
    std::vector<std::string> texts;
    for (const CloudEventData* record : m_Pending)
        texts.push_back(record->GetText());
    return texts;
}

size_t BaseQuarnConnectClient::GetPendingEventCount()
{
    MutexLock lock(m_Mutex);
    return m_Pending.size();
}

// Does not take over the caller's reference: both callers release the record after this returns,
// whatever the answer.
bool BaseQuarnConnectClient::SubmitEvent(CloudEventData* record)
{
    return m_Handler != nullptr && m_Handler->QueueEvent(record);
}

bool BaseQuarnConnectClient::QueueEvent(CloudServiceEvent& event, bool immediate)
{
    // Time and text are fixed here, so an event that waits in m_Pending later goes out with the
    // time it was queued, not the time it was sent.
    event.SetTimestamp(static_cast<uint64_t>(GetConnectTimeMs()));
    std::string text;
    event.ToJsonString(text, static_cast<uint32_t>(m_ProtocolVersion), m_ServiceName);
    CloudEventData* record = CloudEventData::Create(text, static_cast<uint32_t>(event.GetFlags()));
    // Immediate events also pass outside the running state, which OnStop needs when it is entered
    // from a pause. Without a handler even those wait.
    if (m_Handler != nullptr && (immediate || GetState() == kRunning))
    {
        const bool queued = SubmitEvent(record);
        record->Release();
        return queued;
    }
    MutexLock lock(m_Mutex);
    // The reference from Create moves into the list. OnRun, ApplyConfig with connect disabled, or
    // the destructor gives it back. The answer true here means kept, not sent.
    m_Pending.push_back(record);
    return true;
}

// Without an app id the state does not change, and OnSessionStateChanged sees from the state that
// the start failed.
bool BaseQuarnConnectClient::Start(const std::string& appId)
{
    if (appId.empty())
        return false;
    m_AppId = appId;
    RequestState(kStarted);
    return true;
}

bool BaseQuarnConnectClient::Stop()
{
    if (GetState() == kIdle || m_Handler == nullptr)
        return false;
    return RequestState(kStopped);
}

// The requested state is a wish, and the present state decides what comes of it: asking a started
// client to run leads to kLoadingConfig first. The On methods set the new state themselves, so
// OnLoadConfig and OnStop can still read the one they come from. False means that nothing
// happened.
bool BaseQuarnConnectClient::RequestState(int32_t requested)
{
    const int32_t current = GetState();
    if (requested == current)
        return false;
    int32_t result = requested;
    switch (current)
    {
    case kIdle:
    case kStopped:
        if (requested != kStarted)
            return false;
        break;
    case kStarted:
        if (requested == kPaused)
            return false;
        if (requested == kRunning)
            result = kLoadingConfig;
        break;
    case kLoadingConfig:
        // The configuration has the last word: with connect disabled the client parks in the
        // paused state instead of running.
        if (requested == kRunning)
            result = m_Config.connectEnabled ? kRunning : kPaused;
        break;
    case kPaused:
        // A pause within one session resumes at once if the configuration was applied. A new
        // session, or a load the pause cut into, goes back to loading.
        if (requested == kRunning)
            result = m_ConfigApplied && !m_NewSession ? kRunning : kLoadingConfig;
        break;
    default: break;
    }
    if (result == current)
        return false;
    switch (result)
    {
    case kStarted: OnStart(); break;
    case kLoadingConfig: OnLoadConfig(); break;
    case kRunning: OnRun(); break;
    case kPaused: OnPause(); break;
    case kStopped: OnStop(); break;
    default: return false;
    }
    return true;
}

void BaseQuarnConnectClient::StartFromSettings()
{
    QuarnConnectSettings* settings = GetQuarnConnectSettingsPtr();
    const PlayerSettings* player = TryGetPlayerSettings();
    // Analytics runs only when the project chose it and the player allows it.
    if (settings == nullptr || player == nullptr || !settings->GetAnalytics().m_Enabled || !player->GetSubmitAnalytics())
        return;
    m_TestMode = settings->m_TestMode;
    if (settings->m_TestMode)
    {
        // A test address replaces the regular one just when it is filled in, so one of the two can
        // be set alone. Test mode also admits plain http to the loopback host.
        if (!settings->m_TestConfigUrl.empty())
            m_ConfigUrlOverride = settings->m_TestConfigUrl;
        if (!settings->m_TestEventUrl.empty())
            m_EventsUrlOverride = settings->m_TestEventUrl;
    }
    Start(player->cloudProjectId);
}

void BaseQuarnConnectClient::OnSessionStateChanged(int32_t sessionState, uint64_t sessionId, uint64_t elapsedMs)
{
    // These three are stored before any request, because RequestState reads m_NewSession when it
    // leaves a pause, and the running event sent by a pause or stop uses the elapsed time.
    m_NewSession = sessionId != m_SessionId;
    m_SessionId = sessionId;
    m_SessionElapsedMs = elapsedMs;
    if (sessionState == 2)
    {
        RequestState(kPaused);
        return;
    }
    if (sessionState == 0)
    {
        Stop();
        return;
    }
    if (sessionState != 1 && sessionState != 3)
        return;
    const int32_t state = GetState();
    // An idle or stopped client cannot go straight to running. If the settings do not let it
    // start, this session change is dropped.
    if (state == kIdle || state == kStopped)
    {
        StartFromSettings();
        if (GetState() != kStarted)
            return;
    }
    // Coming back to the known session just resumes, without asking for the advertising id again.
    if (sessionState == 3 && !m_NewSession)
    {
        RequestState(kRunning);
        return;
    }
    // From a fresh start the request to run already succeeds by entering the loading state, so the
    // id is asked for without waiting for the configuration.
    if (RequestState(kRunning) && GetRuntimePlatform() == kAdvertisingPlatform)
    {
        if (QuarnConnectClient* client = dynamic_cast<QuarnConnectClient*>(this))
            GetAdvertisingIdProvider().Request(client);
    }
}

void BaseQuarnConnectClient::OnStart()
{
    SetState(kStarted);
    m_ConfigApplied = false;
    QuarnConnectSettings* settings = GetQuarnConnectSettingsPtr();
    const PlayerSettings* player = TryGetPlayerSettings();
    JsonDocument header;
    header.SetObject();
    header.AddString("appid", m_AppId);
    header.AddString("userid", settings != nullptr ? settings->GetCloudUserId() : std::string());
    // A short header for the time before a session runs. OnRun replaces it with the full one.
    m_HeaderText.clear();
    header.ToString(m_HeaderText);
    m_ValuesInFile = !GetPersistentDataPath().empty();
    if (m_Handler == nullptr)
    {
        // The handler is made once and kept through later stops and starts. The Retain is matched
        // by the Release in the destructor.
        m_Handler = CreateServiceHandler();
        if (m_Handler != nullptr)
            m_Handler->Retain();
    }
    if (m_Handler != nullptr)
    {
        m_Handler->Initialize(m_AppId);
        m_Handler->SetListener(this);
    }
    (void)player;
}

void BaseQuarnConnectClient::OnLoadConfig()
{
    // Read before SetState, since the test below needs the state the client came from.
    const int32_t previous = GetState();
    SetState(kLoadingConfig);
    // The pause came in the middle of a load whose answer is still to come, and that answer will
    // carry the client on. Starting again would run two loads side by side.
    if (previous == kPaused && !m_ConfigApplied)
        return;
    m_ConfigApplied = false;
    // The first load begins with the stored file. ConfigurationRead sets the flag, so later loads
    // go straight to the download.
    if (!m_ConfigRestored)
    {
        if (m_Handler != nullptr)
            m_Handler->ReadFileAsync(kConfigFileName);
        return;
    }
    FetchConfiguration();
}

std::vector<std::string> BaseQuarnConnectClient::ConfiguredHosts() const
{
    std::vector<std::string> hosts;
    // Addresses without a usable host add nothing, and a host that appears twice makes no
    // difference to the comparison.
    for (const std::string& url : {m_ConfigUrlOverride, m_EventsUrlOverride, std::string(kDefaultConnectConfigUrl),
                                   std::string(kDefaultConnectEventsUrl)})
    {
        const std::string host = ConnectEndpointHost(url);
        if (!host.empty())
            hosts.push_back(host);
    }
    return hosts;
}

bool BaseQuarnConnectClient::IsAcceptedEndpoint(const std::string& url) const
{
    const std::vector<std::string> hosts = ConfiguredHosts();
    // With no configured host nothing is accepted, where the free function would take any host.
    return !hosts.empty() && IsAcceptedConnectEndpoint(url, hosts, m_TestMode);
}

bool BaseQuarnConnectClient::AcceptEventsUrl(const std::string& url, const void* self)
{
    return static_cast<const BaseQuarnConnectClient*>(self)->IsAcceptedEndpoint(url);
}

void BaseQuarnConnectClient::FetchConfiguration()
{
    // An address set by the test settings is kept; the configured one just fills the gap.
    if (m_ConfigUrlOverride.empty())
        m_ConfigUrlOverride = m_Config.configUrl;
    // No endpoint, or one that is not allowed: nothing is fetched, and the
    // client waits in the loading state.
    if (m_Handler == nullptr || !IsAcceptedEndpoint(m_ConfigUrlOverride))
        return;
    char url[2048];
    std::snprintf(url, sizeof(url), "%s/%s.json", m_ConfigUrlOverride.c_str(), m_AppId.c_str());
    WWWRestHeaderMap headers;
    headers["platform"] = GetPlayerPlatformName();
    QuarnConnectSettings* settings = GetQuarnConnectSettingsPtr();
    headers["userid"] = settings != nullptr ? settings->GetCloudUserId() : std::string();
    // The saved tag lets the server answer that the file has not changed, with no body. This needs
    // the restored values, so RestoreValues must come before the fetch.
    const std::string tag = m_Values->GetConfigEtag();
    if (!tag.empty())
        headers["If-None-Match"] = tag;
    m_Handler->DownloadFile(kConfigFileName, url, headers);
}

// Neither the changed flag nor the response code is looked at. The stored file is read in each
// case, so an unchanged file also leads on to ApplyConfig.
void BaseQuarnConnectClient::OnDownloadDone(const std::string& fileName, const std::string& entityTag, bool changed,
                                            uint32_t responseCode)
{
    if (GetState() == kStopped)
        return;
    if (!entityTag.empty())
        m_Values->SetConfigEtag(entityTag);
    if (m_Handler != nullptr)
        m_Handler->ReadFileAsync(kConfigFileName);
}

void BaseQuarnConnectClient::OnReadFileDone(CloudServiceReadRequest* request, const std::string& content, bool ok)
{
    if (GetState() == kStopped)
        return;
    // The answer goes to the main thread, where the download queue and the
    // configuration live.
    ReadDone* done = new ReadDone{m_Token, content, ok};
    BackgroundJobQueue& queue = GetBackgroundJobQueue();
    // No completion will run, so the answer is dropped and freed here.
    if (!queue.IsInitialized())
    {
        delete done;
        return;
    }
    queue.QueueMainThreadCompletion(&RunReadDone, done);
}

// Owns the argument and deletes it whether or not the client still exists.
void BaseQuarnConnectClient::RunReadDone(void* argument)
{
    ReadDone* done = static_cast<ReadDone*>(argument);
    if (BaseQuarnConnectClient* client = FindLive(done->token))
        client->ConfigurationRead(done->content, done->ok);
    delete done;
}

// Runs twice in a first load. The first answer is the stored file, which restores the values and
// starts the download; the second follows the download and applies the result. Later loads bring
// just the second.
void BaseQuarnConnectClient::ConfigurationRead(const std::string& content, bool ok)
{
    if (GetState() == kStopped)
        return;
    // A failed read leaves m_Config as it was and the sequence goes on, so the client is not stuck
    // for want of a stored file.
    if (ok)
        ParseConnectConfiguration(content, m_Config, &AcceptEventsUrl, this);
    if (!m_ConfigRestored)
    {
        m_ConfigRestored = true;
        RestoreValues();
        FetchConfiguration();
        return;
    }
    ApplyConfig();
}

void BaseQuarnConnectClient::ApplyConfig()
{
    // With connect disabled the waiting events are dropped, not kept for a later session.
    if (!m_Config.connectEnabled)
    {
        MutexLock lock(m_Mutex);
        for (CloudEventData* record : m_Pending)
            record->Release();
        m_Pending.clear();
    }
    // A negative version keeps the one in use.
    if (m_Config.protocolVersion >= 0)
        m_ProtocolVersion = m_Config.protocolVersion;
    m_ConfigApplied = true;
    // If the player paused meanwhile, just the flag above is set, and a resume in the same session
    // can then run without loading again.
    if (GetState() == kLoadingConfig)
        RequestState(kRunning);
}

void BaseQuarnConnectClient::SaveValues() { m_Values->Save(m_Handler, m_ValuesInFile); }

void BaseQuarnConnectClient::RestoreValues() { m_Values->Restore(m_Handler, m_ValuesInFile); }

void BaseQuarnConnectClient::OnRun()
{
    SetState(kRunning);
    // The second test catches a session that was paused before it ever ran. Session 7 sets
    // m_NewSession, the pause reports 7 again and clears it, but m_HeaderSessionId is not yet 7,
    // so the start event is still sent.
    const bool beginsSession = m_NewSession || m_SessionId != m_HeaderSessionId;
    if (beginsSession)
    {
        if (m_Handler != nullptr)
            m_Handler->ResetRetryWait();
        m_HeaderSessionId = m_SessionId;
    }
    const bool debug = IsDebugBuild();
    QuarnConnectSettings* settings = GetQuarnConnectSettingsPtr();
    const PlayerSettings* player = TryGetPlayerSettings();
    JsonDocument header;
    header.SetObject();
    header.AddString("appid", m_AppId);
    header.AddString("userid", settings != nullptr ? settings->GetCloudUserId() : std::string());
    header.AddUInt64("sessionid", m_HeaderSessionId);
    header.AddString("platform", GetPlayerPlatformName());
    header.AddString("sdk_ver", std::string(1, kConnectSdkLetter) + GetCurrentEngineVersionString());
    if (debug)
        header.AddBool("debug_device", true);
    const std::string product = ProductGuidText(player);
    if (!product.empty())
        header.AddString("localprojectid", product);
    const std::string device = GetDeviceUniqueIdentifier();
    if (!device.empty())
        header.AddString("deviceid", device);
    m_HeaderText.clear();
    header.ToString(m_HeaderText);
    if (m_Handler != nullptr)
        m_Handler->StartEventSession(m_HeaderText, static_cast<int32_t>(m_Config.maxNumInQueue),
                                     static_cast<int32_t>(m_Config.maxTimeout));

    // Protocol version 0 selects grouped requests and the member name "header"; other versions use
    // "common".
    m_DispatchConfig.grouped = m_ProtocolVersion == 0;
    m_DispatchConfig.maxEventsPerRequest = m_Config.maxNumInGroup;
    m_DispatchConfig.containerExpiry = static_cast<int32_t>(m_Config.archiveExpiry);
    m_DispatchConfig.maxContinuousRequests = m_Config.maxContinuousRequest;
    m_DispatchConfig.continuousPause = static_cast<int32_t>(m_Config.maxContinuousRequestTimeout);
    m_DispatchConfig.headerMemberName = m_ProtocolVersion == 0 ? "header" : "common";
    m_DispatchConfig.eventsMemberName = "events";
    const std::string& events = !m_EventsUrlOverride.empty() ? m_EventsUrlOverride : m_Config.eventsUrl;
    // Checked here as well as in the parser, because the test address and the built-in default
    // never pass through it.
    m_DispatchConfig.eventsUrl = IsAcceptedEndpoint(events) ? events : std::string();
    m_DispatchConfig.retryDelays = m_Config.retryDelays;
    WWWRestHeaderMap headers;
    if (debug)
        headers["debug_device"] = "true";
    if (m_Handler != nullptr)
        m_Handler->UpdateConfig(m_DispatchConfig, headers);

    // Read before SetAppInstalled below, so CheckDeviceInfo learns whether the app was installed
    // before this run.
    const bool installed = m_Values->GetAppInstalled();
    if (beginsSession)
    {
        AppStartEvent start;
        QueueEvent(start, true);
        if (!installed)
        {
            AppInstallEvent install;
            install.SetEngineVersion(GetCurrentEngineVersionString());
            install.SetAppVersion(GetApplicationVersion());
            QueueEvent(install, true);
            m_Values->SetAppInstalled(true);
        }
    }
    CheckDeviceInfo(installed);
    SaveValues();
    std::vector<CloudEventData*> pending;
    {
        MutexLock lock(m_Mutex);
        // The list is taken under the lock and sent after it, so the handler is not called with
        // m_Mutex held. The waiting events follow the start and device events queued above.
        pending.swap(m_Pending);
    }
    for (CloudEventData* record : pending)
    {
        SubmitEvent(record);
        record->Release();
    }
    m_NewSession = false;
}

// Sends the device description when its hash differs from the saved one. If the app version moved
// from 1.0 to 1.1 and the hash with it, an update event with just that version goes first, then
// the description. A first install has no update event but still saves both versions.
void BaseQuarnConnectClient::CheckDeviceInfo(bool installed)
{
    DeviceInfoEvent info(GatherDeviceDescription());
    const uint32_t stored = m_Values->GetAppInfoHash();
    const uint32_t answer = info.CheckChanged(m_LastDescription, stored);
    if (answer == stored)
        return;
    m_Values->SetAppInfoHash(answer);
    bool updated = false;
    if (installed)
    {
        AppUpdateEvent update;
        const std::string engine = GetCurrentEngineVersionString();
        const std::string app = GetApplicationVersion();
        if (engine != m_Values->GetEngineVersion())
            update.SetEngineVersion(engine);
        if (app != m_Values->GetAppVersion())
            update.SetAppVersion(app);
        // The hash can also change for the device alone, and then there is no update to report.
        if (update.HasMembers())
        {
            QueueEvent(update, true);
            updated = true;
        }
    }
    QueueEvent(info, true);
    if (updated || !installed)
    {
        m_Values->SetEngineVersion(GetCurrentEngineVersionString());
        m_Values->SetAppVersion(GetApplicationVersion());
    }
}

void BaseQuarnConnectClient::SendAppRunning()
{
    const uint32_t seconds = static_cast<uint32_t>(m_SessionElapsedMs / 1000);
    // Whole seconds count: 999 ms gives 0 and no event, 1500 ms gives 1.
    if (seconds == 0)
        return;
    AppRunningEvent running(seconds, static_cast<uint32_t>(m_FocusDurationMs / 1000),
                            static_cast<uint32_t>(m_PlayDurationMs / 1000),
                            static_cast<uint32_t>(m_UserDurationMs / 1000));
    running.SetLocalTimeOffset(LocalTimeOffsetMs(static_cast<time_t>(GetConnectTimeMs() / 1000)));
    QueueEvent(running, false);
}

void BaseQuarnConnectClient::SendRunningAndSaveValues()
{
    SendAppRunning();
    SaveValues();
}

void BaseQuarnConnectClient::OnPause()
{
    // Must come before SetState: the running event is not immediate, so in the paused state it
    // would go to m_Pending instead of the handler.
    SendRunningAndSaveValues();
    SetState(kPaused);
    if (m_Handler != nullptr)
    {
        m_Handler->FlushEvents();
        m_Handler->PauseEventSession(true);
    }
}

void BaseQuarnConnectClient::OnStop()
{
    // From a pause the running event has already been sent by OnPause, so it is not repeated.
    if (GetState() == kRunning)
        SendRunningAndSaveValues();
    AppStopEvent stop;
    QueueEvent(stop, true);
    if (m_Handler != nullptr)
        m_Handler->FlushEvents();
    // Set once the stop event is handed on. Download and read answers that arrive from now on are
    // ignored.
    SetState(kStopped);
    if (m_Handler != nullptr)
    {
        m_Handler->StopEventSession();
        m_Handler->StopDispatcher();
    }
}

// The base class keeps a pointer to a member of this class, so the values must outlive each use
// the base makes of them; the destructor below sees to that.
QuarnConnectClient::QuarnConnectClient() : BaseQuarnConnectClient("analytics") { SetPersistentValues(&m_OwnValues); }

QuarnConnectClient::~QuarnConnectClient()
{
    // Cancelled first, so the provider is not left with a request for a client that is going away.
    GetAdvertisingIdProvider().Cancel(this);
    // The stop saves the persistent values, which are this class's: stop
    // while they exist, not in the base's destructor.
    UnregisterSessionCallback();
    Stop();
}

// The manager supplies the handler and OnStart adds the client's own reference. Without a manager
// the answer is null, and events stay in m_Pending.
CloudServiceHandler* QuarnConnectClient::CreateServiceHandler()
{
    CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr();
    return manager != nullptr ? manager->GetOrCreateHandler(kCloudServiceAnalytics) : nullptr;
}

void QuarnConnectClient::OnAdsIdRetrieved(const std::string& advertisingId, bool trackingEnabled,
                                          const std::string& error)
{
    // With tracking limited no identifier is sent at all.
    if (!error.empty() || !trackingEnabled || advertisingId.empty())
        return;
    DeviceInfoEvent info(advertisingId, trackingEnabled);
    // Not immediate: an id that arrives during loading waits with the other events, and is dropped
    // with them if the configuration disables connect.
    QueueEvent(info, false);
}
