#include "Runtime/Network/Connect/CloudExceptionReporter.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Utilities/SpookyHash.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Network/Analytics/JsonValueRef.h"
#include "Runtime/Network/Connect/QuarnConnectClient.h"
#include "Runtime/Network/WebRequest/HeaderHelper.h"
#include "Runtime/Network/WebRequest/iPhoneWWW.h"
#include "Runtime/Platform/iOS/PlatformInfo.h"
#include "Runtime/Player/Services/PlayerSettings.h"

namespace
{
uint64_t FirstWord(const char* data, size_t length)
{
    uint64_t first = 0;
    uint64_t second = 0;
    SpookyHash::Hash128(data, length, &first, &second);
    return first;
}
}  // namespace

std::string CutAtCodePoint(const std::string& text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    size_t end = maxBytes;
    // Back over continuation bytes to the start of the cut code point.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

std::string RemoveUrlSecrets(const std::string& text)
{
    std::string out;
    size_t at = 0;
    while (at < text.size())
    {
        const size_t scheme = text.find("://", at);
        if (scheme == std::string::npos)
        {
            out.append(text, at, std::string::npos);
            break;
        }
        const size_t authority = scheme + 3;
        out.append(text, at, authority - at);
        size_t end = authority;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) && text[end] != '"' &&
               text[end] != '\'' && text[end] != '<' && text[end] != '>')
            ++end;
        std::string url = text.substr(authority, end - authority);
        const size_t pathStart = url.find_first_of("/?#");
        const size_t atSign = url.rfind('@', pathStart == std::string::npos ? std::string::npos : pathStart);
        if (atSign != std::string::npos && (pathStart == std::string::npos || atSign < pathStart))
            url.erase(0, atSign + 1);
        const size_t query = url.find('?');
        if (query != std::string::npos)
        {
            const size_t fragment = url.find('#', query);
            url.erase(query, fragment == std::string::npos ? std::string::npos : fragment - query);
        }
        out += url;
        at = end;
    }
    return out;
}

std::string ExceptionReport::ToJson() const
{
    JsonDocument document;
    document.SetObject();
    document.AddString("project_id", projectId);
    document.AddString("message", message);
    document.AddString("stack_trace", stackTrace);
    document.AddString("version", version);
    document.AddString("os", os);
    document.AddString("cpu", cpu);
    document.AddString("gfx", gfx);
    document.AddUInt("counter", counter);
    std::string text;
    document.ToString(text);
    return text;
}

CloudExceptionReporter::CloudExceptionReporter(const std::string& eventUrl, const std::string& projectId,
                                               bool allowLoopbackHttp)
    : m_AllowLoopbackHttp(allowLoopbackHttp), m_ProjectId(projectId)
{
    // An empty base or one that is not allowed names no endpoint: nothing
    // is posted.
    if (!eventUrl.empty() && IsAcceptedConnectEndpoint(eventUrl, std::vector<std::string>(), allowLoopbackHttp))
        m_Url = eventUrl + "/" + projectId;
    EngineEventCallbackTable& events = GetEngineEventCallbackTable();
    events.applicationQuit.Register(nullptr, &OnFlushEvent, this);
    events.playModeExit.Register(nullptr, &OnFlushEvent, this);
    events.logEntry.Register(nullptr, &OnLogEntry, this);
    events.runtimeReset.Register(nullptr, &OnRuntimeReset, this);
}

CloudExceptionReporter::~CloudExceptionReporter()
{
    Deactivate();
    MutexLock lock(m_Mutex);
    for (WWW* request : m_Requests)
        request->Release();
    m_Requests.clear();
}

void CloudExceptionReporter::Deactivate()
{
    if (!m_Active)
        return;
    m_Active = false;
    EngineEventCallbackTable& events = GetEngineEventCallbackTable();
    events.applicationQuit.Unregister(&OnFlushEvent, this);
    events.playModeExit.Unregister(&OnFlushEvent, this);
    events.logEntry.Unregister(&OnLogEntry, this);
    events.runtimeReset.Unregister(&OnRuntimeReset, this);
    Flush();
}

void CloudExceptionReporter::OnLogEntry(const void* self, const char* message, const char* stackTrace, LogType type,
                                        bool)
{
    const_cast<CloudExceptionReporter*>(static_cast<const CloudExceptionReporter*>(self))
        ->OnLog(message, stackTrace, type);
}

void CloudExceptionReporter::OnFlushEvent(const void* self)
{
    const_cast<CloudExceptionReporter*>(static_cast<const CloudExceptionReporter*>(self))->Flush();
}

void CloudExceptionReporter::OnRuntimeReset(const void* self)
{
    EngineEventCallbackTable& events = GetEngineEventCallbackTable();
    events.logEntry.Unregister(&OnLogEntry, self);
    events.logEntry.Register(nullptr, &OnLogEntry, self);
}

size_t CloudExceptionReporter::GetExceptionCount()
{
    MutexLock lock(m_Mutex);
    return m_Reports.size();
}

ExceptionReport CloudExceptionReporter::MakeReport(const std::string& message, const std::string& stackTrace) const
{
    ExceptionReport report;
    report.projectId = m_ProjectId;
    report.message = RemoveUrlSecrets(message);
    report.stackTrace = RemoveUrlSecrets(stackTrace);
    const PlayerSettings* player = TryGetPlayerSettings();
    report.version = player != nullptr ? player->bundleVersion : std::string();
    report.os = GetOperatingSystem();
    report.cpu = GetProcessorType();
    report.gfx = GetGraphicsCapabilities().rendererString;
    report.counter = 1;
    return report;
}

void CloudExceptionReporter::OnLog(const char* message, const char* stackTrace, LogType type)
{
    if (type != LogType_Exception || !m_Active)
        return;
    const std::string cutMessage = CutAtCodePoint(message != nullptr ? message : "", kMaxMessageBytes);
    const std::string trace = stackTrace != nullptr ? stackTrace : "";
    const std::string cutTrace = CutAtCodePoint(trace, kMaxStackTraceBytes);
    const std::pair<uint64_t, uint64_t> key(FirstWord(cutMessage.data(), cutMessage.size()),
                                             FirstWord(trace.data(), std::min(trace.size(), kStackTraceKeyBytes)));
    MutexLock lock(m_Mutex);
    if (!m_Active)
        return;
    auto found = m_Reports.find(key);
    if (found == m_Reports.end())
    {
        ExceptionReport report = MakeReport(cutMessage, cutTrace);
        PostReport(report);
        report.counter = 0;
        m_Reports.emplace(key, report);
        if (m_Reports.size() > kMaxDistinctExceptions)
            Deactivate();
        return;
    }
    ++found->second.counter;
    if (found->second.counter > kMaxRepeats || m_Reports.size() > kMaxDistinctExceptions)
        Deactivate();
}

uint32_t CloudExceptionReporter::Flush()
{
    MutexLock lock(m_Mutex);
    uint32_t posted = 0;
    for (const auto& entry : m_Reports)
    {
        if (entry.second.counter == 0)
            continue;
        PostReport(entry.second);
        ++posted;
    }
    m_Reports.clear();
    return posted;
}

void CloudExceptionReporter::PostReport(const ExceptionReport& report)
{
    // Requests that are done are let go; the others keep going.
    m_Requests.erase(std::remove_if(m_Requests.begin(), m_Requests.end(),
                                    [](WWW* request) {
                                        if (!request->IsDone())
                                            return false;
                                        request->Release();
                                        return true;
                                    }),
                     m_Requests.end());
    if (m_Url.empty())
        return;
    const std::string text = report.ToJson();
    HeaderMap headers;
    headers["Content-Type"] = "application/json";
    if (iPhoneWWW* request = iPhoneWWW::Create(m_Url, text.data(), static_cast<int64_t>(text.size()), headers))
    {
        m_Requests.push_back(request);
        ++m_PostCount;
    }
}
