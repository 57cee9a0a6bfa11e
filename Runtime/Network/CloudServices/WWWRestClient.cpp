#include "Runtime/Network/CloudServices/WWWRestClient.h"

#include <cstdlib>
#include <cstring>

#include "Runtime/Network/CloudServices/RestDownloader.h"
#include "Runtime/Network/WebRequest/HeaderHelper.h"
#include "Runtime/Network/WebRequest/iPhoneWWW.h"

namespace
{
std::string ToUpperAscii(const std::string& text)
{
    std::string upper = text;
    for (char& c : upper)
    {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

uint32_t LeadingDecimal(const char* text)
{
    uint64_t value = 0;
    for (const char* p = text; *p >= '0' && *p <= '9'; ++p)
    {
        value = value * 10 + static_cast<uint64_t>(*p - '0');
        if (value > 0xFFFFFFFFull)
            return 0xFFFFFFFFu;
    }
    return static_cast<uint32_t>(value);
}

// "HTTP/1.1 404 Not Found": the second space-separated part; 0 without one.
uint32_t StatusLineCode(const std::string& line)
{
    if (line.compare(0, 4, "HTTP") != 0)
        return 0;
    const size_t space = line.find(' ');
    if (space == std::string::npos)
        return 0;
    size_t start = space;
    while (start < line.size() && line[start] == ' ')
        ++start;
    return LeadingDecimal(line.c_str() + start);
}
}  // namespace

uint32_t WWWRestClient::ParseResponse(const std::string& headerText, const std::string* errorText,
                                      WWWRestHeaderMap& headers)
{
    uint32_t code = 0;
    bool seenHeader = false;
    size_t pos = 0;
    while (pos < headerText.size())
    {
        size_t end = headerText.find('\n', pos);
        if (end == std::string::npos)
            end = headerText.size();
        std::string line = headerText.substr(pos, end - pos);
        pos = end + 1;
        // The transport's lines end in CR LF: the CR is no part of a value.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        if (!seenHeader && line.compare(0, 4, "HTTP") == 0)
        {
            code = StatusLineCode(line);
            continue;
        }
        if (line.size() < 2)
            continue;
        const size_t separator = line.find(": ");
        if (separator == std::string::npos)
            continue;
        seenHeader = true;
        headers[ToUpperAscii(line.substr(0, separator))] = line.substr(separator + 2);
    }
    // The shell reports the status as a "Status" field.
    auto status = headers.find("STATUS");
    if (status != headers.end())
    {
        const uint32_t statusCode = StatusLineCode(status->second);
        if (statusCode != 0)
            code = statusCode;
    }
    if (code == 0)
    {
        if (errorText != nullptr)
            code = LeadingDecimal(errorText->c_str());
        else
            code = 200;
    }
    return code;
}

WWWRestClient::~WWWRestClient()
{
    MutexLock lock(m_Mutex);
    ResetLocked();
}

void WWWRestClient::SetUrl(const std::string& url)
{
    MutexLock lock(m_Mutex);
    m_Url = url;
}

void WWWRestClient::SetBody(const void* bytes, uint64_t length)
{
    MutexLock lock(m_Mutex);
    m_Body = bytes;
    m_BodyLength = length;
}

void WWWRestClient::SetRequestHeader(const std::string& name, const std::string& value)
{
    MutexLock lock(m_Mutex);
    m_RequestHeaders[name] = value;
}

void WWWRestClient::ReplaceRequestHeaders(const WWWRestHeaderMap& headers)
{
    MutexLock lock(m_Mutex);
    m_RequestHeaders = headers;
}

const std::string* WWWRestClient::GetRequestHeader(const std::string& name)
{
    MutexLock lock(m_Mutex);
    return RestClient<WWWRestHeaderMap>::GetRequestHeader(name);
}

const std::string* WWWRestClient::GetResponseHeader(const std::string& name)
{
    GetResponseHeaders();
    MutexLock lock(m_Mutex);
    auto it = m_ResponseHeaders.find(name);
    if (it == m_ResponseHeaders.end())
        it = m_ResponseHeaders.find(ToUpperAscii(name));
    return it != m_ResponseHeaders.end() ? &it->second : nullptr;
}

void WWWRestClient::ResetLocked()
{
    m_ResponseCode = 0;
    m_ResultState = kNotParsed;
    m_ResponseHeaders.clear();
    if (m_Transfer != nullptr)
    {
        m_Transfer->Release();
        m_Transfer = nullptr;
    }
}

void WWWRestClient::Reset()
{
    RestDownloader* sink;
    {
        MutexLock lock(m_Mutex);
        ResetLocked();
        sink = m_Downloader;
    }
    if (sink != nullptr)
        sink->Reset();
}

bool WWWRestClient::Start()
{
    Reset();
    MutexLock lock(m_Mutex);
    HeaderMap headers;
    for (const auto& field : m_RequestHeaders)
        headers[field.first] = field.second;
    m_Transfer = iPhoneWWW::Create(m_Url, m_Body, static_cast<int64_t>(m_BodyLength), headers);
    return m_Transfer != nullptr;
}

bool WWWRestClient::IsDone()
{
    MutexLock lock(m_Mutex);
    return m_Transfer != nullptr && m_Transfer->IsDone();
}

void WWWRestClient::ParseLocked()
{
    if (m_ResultState != kNotParsed || m_Transfer == nullptr || !m_Transfer->IsDone())
        return;
    std::string error;
    const bool failed = m_Transfer->GetError(error);
    m_ResponseHeaders.clear();
    m_ResponseCode = ParseResponse(m_Transfer->GetResponseHeaders(), failed ? &error : nullptr, m_ResponseHeaders);
    m_ResultState = (!failed && m_ResponseCode >= 200 && m_ResponseCode <= 204) ? kSucceeded : kFailed;
}

void WWWRestClient::Poll()
{
    RestDownloader* sink;
    iPhoneWWW* transfer;
    bool succeeded;
    {
        MutexLock lock(m_Mutex);
        sink = m_Downloader;
        if (sink == nullptr || m_Transfer == nullptr)
            return;
        std::string error;
        if (!m_Transfer->IsDone() && !m_Transfer->GetError(error))
            return;
        ParseLocked();
        succeeded = m_ResultState == kSucceeded;
        transfer = m_Transfer;
        m_Transfer = nullptr;
    }
    // The sink may start the next exchange: it is told outside the lock.
    if (succeeded)
    {
        const std::string body = transfer->CopyData();
        sink->Write(body.data(), body.size());
        transfer->Release();
        sink->OnSuccess();
    }
    else
    {
        transfer->Release();
        sink->OnFailure();
    }
}

uint32_t WWWRestClient::GetResponseCode()
{
    MutexLock lock(m_Mutex);
    ParseLocked();
    return m_ResponseCode;
}

const WWWRestHeaderMap& WWWRestClient::GetResponseHeaders()
{
    MutexLock lock(m_Mutex);
    ParseLocked();
    return m_ResponseHeaders;
}

WWWRestClient::ResultState WWWRestClient::GetResultState()
{
    MutexLock lock(m_Mutex);
    ParseLocked();
    return m_ResultState;
}

bool WWWRestClient::HasTransfer()
{
    MutexLock lock(m_Mutex);
    return m_Transfer != nullptr;
}
