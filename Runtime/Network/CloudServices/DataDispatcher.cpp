#include "Runtime/Network/CloudServices/DataDispatcher.h"

#include <set>

#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Core/Utilities/SpookyHash.h"
#include "Runtime/Core/Utilities/WordFormat.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileOperations.h"
#include "Runtime/Network/Analytics/JsonValueRef.h"
#include "Runtime/Network/CloudServices/CloudEventData.h"

namespace
{
int32_t Now() { return static_cast<int32_t>(GetCloudServicesTime()); }

// A string as a JSON string literal, by the JSON layer's rules.
std::string Quoted(const std::string& text)
{
    JsonValue value(text.c_str(), static_cast<rapidjson::SizeType>(text.size()));
    std::string out;
    WriteJsonText(value, out);
    return out;
}

// The creation second encoded in a container name: its leading decimal
// number divided by 100000.
uint32_t CreationTimeOfName(const std::string& name)
{
    uint64_t id = 0;
    for (char c : name)
    {
        if (c < '0' || c > '9')
            break;
        id = id * 10 + static_cast<uint64_t>(c - '0');
        if (id > (UINT64_MAX - 9) / 10)
            break;
    }
    return static_cast<uint32_t>(id / 100000u);
}

// Statuses that say "try again later" although they are client errors.
bool IsRetriedClientError(uint32_t code) { return code == 408 || code == 429; }
}  // namespace

bool DataDispatcher::Initialize(const std::string& archiveFolder, char* buffer, uint64_t bufferSize,
                                ICloudJobScheduler* scheduler)
{
    if (GetState() != kNotInitialized)
        return false;
    m_Buffer = buffer;
    m_BufferSize = bufferSize;
    m_Scheduler = scheduler;
    m_InFlight.store(nullptr, std::memory_order_release);
    m_OwnContainer.Reset();
    m_OwnContainer.SetFolder(archiveFolder);
    m_CurrentContainerName.clear();
    m_ArchiveFolder = archiveFolder;
    if (m_Client != nullptr)
        m_Client->SetDownloader(&m_Sink);
    m_State.store(kStopped, std::memory_order_release);
    return true;
}

bool DataDispatcher::Configure(const CloudServiceConfig* config)
{
    const State state = GetState();
    if (state == kNotInitialized)
        return false;
    if (state == kRunning)
        return true;
    // No endpoint: nothing may be sent.
    if (config == nullptr || config->eventsUrl.empty() || m_Client == nullptr)
        return false;
    m_Config.store(config, std::memory_order_release);
    m_Client->SetUrl(config->eventsUrl);
    m_Client->SetRequestHeader("Accept", "*/*");
    m_Client->SetRequestHeader("Content-Type", "application/json");
    m_State.store(kRunning, std::memory_order_release);
    if (!HasContainerInFlight())
        Schedule(&RunProcessArchive);
    return true;
}

bool DataDispatcher::Stop()
{
    int32_t expected = kRunning;
    return m_State.compare_exchange_strong(expected, kStopped, std::memory_order_acq_rel);
}

void DataDispatcher::ResetRetryWait()
{
    m_RetryIndex.store(0, std::memory_order_release);
    if (m_Wait.load(std::memory_order_acquire) == 0)
        return;
    const CloudServiceConfig* config = m_Config.load(std::memory_order_acquire);
    const int32_t wait = config != nullptr && !config->retryDelays.empty() ? config->retryDelays[0] : kDefaultRetryWait;
    m_Wait.store(wait, std::memory_order_release);
}

void DataDispatcher::ScheduleProcessArchive() { Schedule(&RunProcessArchive); }

void DataDispatcher::Schedule(ICloudJobScheduler::JobFunction job)
{
    if (m_Scheduler != nullptr)
        m_Scheduler->ScheduleJob(job, this);
}

void DataDispatcher::Update()
{
    if (!IsRunning())
        return;
    if (m_Client != nullptr && m_Client->NeedsPolling())
        m_Client->Poll();
    const int32_t wait = m_Wait.load(std::memory_order_acquire);
    if (wait != 0 && Now() - m_WaitStart.load(std::memory_order_acquire) >= wait)
    {
        m_Wait.store(0, std::memory_order_release);
        Schedule(&RunRetry);
    }
}

void DataDispatcher::OnContainerStarted(SessionContainer* container) { m_CurrentContainerName = container->GetName(); }

void DataDispatcher::OnContainerClosed(SessionContainer* container)
{
    m_CurrentContainerName.clear();
    if (IsIdle())
        DispatchContainer(container);
}

void DataDispatcher::OnRequestDone(RestDownloader* sink)
{
    if (!IsRunning())
        return;
    const uint32_t code = m_Client->GetResponseCode();
    const bool done = (!sink->IsFailed() || (code >= 400 && code <= 499)) && !IsRetriedClientError(code);
    Schedule(done ? &RunSendSucceeded : &RunSendFailed);
}

bool DataDispatcher::DispatchContainer(SessionContainer* container)
{
    if (!IsRunning())
        return false;
    m_Idle.store(false, std::memory_order_release);
    container->SetInUse(true);
    container->SetHeld(true);
    m_InFlight.store(container, std::memory_order_release);
    if (SendNextRequest(container) != 0)
        return true;
    container->Delete(container->GetName());
    EndContainer(container);
    return false;
}

void DataDispatcher::EndContainer(SessionContainer* container)
{
    container->Reset();
    m_InFlight.store(nullptr, std::memory_order_release);
    m_Idle.store(true, std::memory_order_release);
}

std::string DataDispatcher::GroupedBody(const std::string& header, const std::string& headerName,
                                        const std::string& eventsName, const std::string* texts, size_t count)
{
    std::string body = "{";
    if (!header.empty())
        body += Quoted(headerName) + ":" + header + ",";
    body += Quoted(eventsName) + ":[";
    bool first = true;
    for (size_t i = 0; i < count; ++i)
    {
        if (texts[i].empty())
            continue;
        if (!first)
            body += ",";
        body += texts[i];
        first = false;
    }
    body += "]}";
    return body;
}

std::string DataDispatcher::LineBody(const std::string& header, const std::string& headerName,
                                     const std::string* texts, size_t count)
{
    std::string body;
    if (!header.empty())
        body += "{" + Quoted(headerName) + ":" + header + "}\n";
    for (size_t i = 0; i < count; ++i)
    {
        if (texts[i].empty())
            continue;
        body += texts[i];
        body += '\n';
    }
    return body;
}

uint64_t DataDispatcher::SendNextRequest(SessionContainer* container)
{
    const CloudServiceConfig& config = *m_Config.load(std::memory_order_acquire);
    uint64_t count = container->GetEvents().size();
    if (config.maxEventsPerRequest != 0 && config.maxEventsPerRequest < count)
        count = config.maxEventsPerRequest;
    m_RequestEvents = count;
    if (count == 0)
        return 0;

    if (config.eventsMemberName.empty())
    {
        m_RequestBody = container->GetEvents()[0]->GetText();
        m_RequestEvents = 1;
        m_Client->SetUrl(container->GetGroup().empty()
                             ? config.eventsUrl
                             : FormatString("%s/%s", config.eventsUrl.c_str(), container->GetGroup().c_str()));
    }
    else
    {
        std::vector<std::string> texts;
        texts.reserve(static_cast<size_t>(count));
        for (uint64_t i = 0; i < count; ++i)
            texts.push_back(container->GetEvents()[static_cast<size_t>(i)]->GetText());
        m_RequestBody = config.grouped ? GroupedBody(container->GetSessionHeader(), config.headerMemberName,
                                                     config.eventsMemberName, texts.data(), texts.size())
                                       : LineBody(container->GetSessionHeader(), config.headerMemberName,
                                                  texts.data(), texts.size());
    }
    SetStatsHeaders();

    ++m_ContinuousRequests;
    if (config.maxContinuousRequests != 0 && m_ContinuousRequests > config.maxContinuousRequests &&
        config.continuousPause != 0)
    {
        m_ContinuousRequests = 1;
        m_WaitStart.store(Now(), std::memory_order_release);
        m_Wait.store(config.continuousPause, std::memory_order_release);
    }
    else
        SendRequest();
    return m_RequestEvents;
}

std::string DataDispatcher::DataBlockId(const std::string& body)
{
    uint64_t words[2] = {0, 0};
    SpookyHash::Hash128(body.data(), body.size(), &words[0], &words[1]);
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(32);
    for (uint64_t word : words)
    {
        for (int byte = 0; byte < 8; ++byte)
        {
            const unsigned value = static_cast<unsigned>((word >> (8 * byte)) & 0xFF);
            out += kDigits[value >> 4];
            out += kDigits[value & 15];
        }
    }
    return out;
}

void DataDispatcher::SetStatsHeaders()
{
    m_Attempts = 0;
    m_Client->SetRequestHeader("event_count", FormatString("%llu", static_cast<unsigned long long>(m_RequestEvents)));
    m_Client->SetBody(m_RequestBody.data(), m_RequestBody.size());
    m_Client->SetRequestHeader("data_block_id", DataBlockId(m_RequestBody));
    m_Client->SetRequestHeader("expired_session_dropped", FormatString("%u", m_ExpiredDropped));
    m_ExpiredDropped = 0;
}

void DataDispatcher::SendRequest()
{
    ++m_Attempts;
    m_Client->SetRequestHeader("data_retry_count", FormatString("%llu", static_cast<unsigned long long>(m_Attempts)));
    m_Client->SetRequestHeader("continuous_request", FormatString("%u", m_ContinuousRequests));
    m_Client->Send();
}

bool DataDispatcher::FinishContainer(SessionContainer* container, bool report)
{
    if (!container->Delete(container->GetName()) && report)
    {
        container->MarkDeleted(container->GetName());
        SendDeleteFailed(container);
        return false;
    }
    EndContainer(container);
    return true;
}

void DataDispatcher::SendDeleteFailed(SessionContainer* container)
{
    m_DeleteFailures[container->GetName()] = 1;
    const SessionContainer::DeleteStatus& status = container->GetDeleteStatus();

    JsonDocument document;
    document.SetObject();
    document.AddString("type", "error");
    document.AddString("name", "delete_failed");
    JsonValue paramsValue;
    JsonValueRef params(document, paramsValue);
    params.SetObject();
    params.AddString("path", container->GetFolder());
    params.AddString("folder", container->GetName());
    JsonValue files(rapidjson::kArrayType);
    const struct
    {
        const char* name;
        bool result;
        bool locked;
    } entries[] = {{"e", status.eventsResult, status.eventsLocked}, {"s", status.sessionResult, status.sessionLocked}};
    for (const auto& entry : entries)
    {
        JsonValue fileValue;
        JsonValueRef file(document, fileValue);
        file.SetObject();
        file.AddString("name", entry.name);
        file.AddInt("result", entry.result ? 1 : 0);
        file.AddInt("locked", entry.locked ? 1 : 0);
        files.PushBack(fileValue, document.GetDocument().GetAllocator());
    }
    paramsValue.AddMember("files", files, document.GetDocument().GetAllocator());
    document.AddObject("custom_params", params);
    std::string event;
    document.ToString(event);

    const CloudServiceConfig& config = *m_Config.load(std::memory_order_acquire);
    const std::string& eventsName = config.eventsMemberName.empty() ? std::string("events") : config.eventsMemberName;
    m_RequestBody = GroupedBody(container->GetSessionHeader(), config.headerMemberName, eventsName, &event, 1);
    m_RequestEvents = 1;
    EndContainer(container);
    SetStatsHeaders();
    SendRequest();
}

void DataDispatcher::ProcessArchive()
{
    while (!HasContainerInFlight())
    {
        SessionContainer* container = IsRunning() ? FindNextContainer() : nullptr;
        if (container == nullptr)
            break;
        DispatchContainer(container);
    }
    if (!HasContainerInFlight())
    {
        m_Idle.store(true, std::memory_order_release);
        m_ContinuousRequests = 0;
    }
}

SessionContainer* DataDispatcher::FindNextContainer()
{
    if (!IsRunning())
        return nullptr;
    const CloudServiceConfig& config = *m_Config.load(std::memory_order_acquire);
    for (int pass = 0; pass < 2; ++pass)
    {
        std::set<std::string> entries;
        GetFolderContentsAtPath(m_ArchiveFolder.c_str(), 0, entries);
        if (entries.empty())
            return nullptr;
        for (const std::string& path : entries)
        {
            if (!IsDirectory(path.c_str()))
                continue;
            const std::string name = GetLastPathComponent(path);
            if (name == m_CurrentContainerName)
                return nullptr;
            auto failure = m_DeleteFailures.find(name);
            if (failure == m_DeleteFailures.end())
            {
                const uint32_t created = CreationTimeOfName(name);
                const uint32_t now = GetCloudServicesTime();
                const bool expired = created != 0 && created <= now && config.containerExpiry != 0 &&
                                     static_cast<int64_t>(now) - created >= config.containerExpiry;
                if (expired)
                    ++m_ExpiredDropped;
                else if (!m_OwnContainer.IsMarkedDeleted(name) &&
                         m_OwnContainer.Load(name, m_Buffer, static_cast<size_t>(m_BufferSize)))
                    return &m_OwnContainer;
            }
            if (!m_OwnContainer.Delete(name))
            {
                if (failure == m_DeleteFailures.end())
                    m_DeleteFailures[name] = 1;
                else
                    ++failure->second;
            }
            else if (failure != m_DeleteFailures.end())
                m_DeleteFailures.erase(failure);
        }
    }
    return nullptr;
}

void DataDispatcher::RunProcessArchive(void* self) { static_cast<DataDispatcher*>(self)->ProcessArchive(); }

void DataDispatcher::RunSendSucceeded(void* self)
{
    DataDispatcher& dispatcher = *static_cast<DataDispatcher*>(self);
    dispatcher.m_RetryIndex.store(0, std::memory_order_release);
    dispatcher.m_Wait.store(0, std::memory_order_release);
    SessionContainer* container = dispatcher.m_InFlight.load(std::memory_order_acquire);
    if (container != nullptr)
    {
        container->RemoveFirstEvents(static_cast<size_t>(dispatcher.m_RequestEvents));
        if (!dispatcher.IsRunning())
        {
            if (container->IsDirty())
            {
                if (container->GetEvents().empty())
                    container->Delete(container->GetName());
                else
                    container->Save();
                dispatcher.EndContainer(container);
            }
            return;
        }
        if (dispatcher.SendNextRequest(container) != 0)
            return;
        if (!dispatcher.FinishContainer(container, true))
            return;
    }
    dispatcher.ProcessArchive();
}

void DataDispatcher::RunSendFailed(void* self)
{
    DataDispatcher& dispatcher = *static_cast<DataDispatcher*>(self);
    const CloudServiceConfig& config = *dispatcher.m_Config.load(std::memory_order_acquire);
    uint64_t index = dispatcher.m_RetryIndex.load(std::memory_order_acquire);
    if (index + 1 < config.retryDelays.size())
        ++index;
    dispatcher.m_RetryIndex.store(index, std::memory_order_release);
    const int32_t wait = config.retryDelays.empty() ? kDefaultRetryWait : config.retryDelays[static_cast<size_t>(index)];
    dispatcher.m_WaitStart.store(Now(), std::memory_order_release);
    dispatcher.m_Wait.store(wait, std::memory_order_release);
}

void DataDispatcher::RunRetry(void* self)
{
    DataDispatcher& dispatcher = *static_cast<DataDispatcher*>(self);
    SessionContainer* container = dispatcher.m_InFlight.load(std::memory_order_acquire);
    if (container == nullptr || !dispatcher.IsRunning())
        return;
    const CloudServiceConfig& config = *dispatcher.m_Config.load(std::memory_order_acquire);
    const uint32_t created = container->GetCreationTime();
    const uint32_t now = GetCloudServicesTime();
    const bool expired = created != 0 && created <= now && config.containerExpiry != 0 &&
                         static_cast<int64_t>(now) - created >= config.containerExpiry;
    if (!expired)
    {
        dispatcher.SendRequest();
        return;
    }
    ++dispatcher.m_ExpiredDropped;
    if (dispatcher.FinishContainer(container, true))
        dispatcher.ProcessArchive();
}
