// The REST client over the download object (iPhoneWWW). Start creates the
// transfer (a POST when a body is set, else a GET) with a copy of the
// request headers; Poll, called once a frame, hands a finished transfer's
// outcome to the sink: on success the whole body through Write, then
// OnSuccess; otherwise OnFailure. Nothing blocks.
//
// The response code is the status line's ("Status: HTTP/1.1 404 ..."),
// else the leading digits of the transfer's error text, else 200 when there
// is no error. Codes 200 to 204 without an error text are a success; every
// other outcome is a failure. Response header names are kept in upper case.
//
// Threads: the setters and Send may run on one thread while another polls;
// a mutex guards the transfer, the result and both header maps.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Network/CloudServices/RestClient.h"

class iPhoneWWW;

class WWWRestClient : public RestClient<WWWRestHeaderMap>
{
public:
    enum ResultState : uint32_t
    {
        kNotParsed = 0,
        kSucceeded = 1,
        kFailed = 2,
    };

    WWWRestClient() = default;
    WWWRestClient(const WWWRestClient&) = delete;
    WWWRestClient& operator=(const WWWRestClient&) = delete;
    ~WWWRestClient() override;

    void SetUrl(const std::string& url) override;
    void SetBody(const void* bytes, uint64_t length) override;
    void SetRequestHeader(const std::string& name, const std::string& value) override;
    // The whole request-header map at once.
    void ReplaceRequestHeaders(const WWWRestHeaderMap& headers);
    const std::string* GetRequestHeader(const std::string& name) override;
    const std::string* GetResponseHeader(const std::string& name) override;

    // Code and result cleared, response headers emptied, the transfer
    // released (not cancelled), the sink reset.
    void Reset() override;
    bool Start() override;
    bool Send() override { return Start(); }
    bool IsDone() override;
    void Abort() override {}
    bool NeedsPolling() override { return true; }
    void Poll() override;
    uint32_t GetResponseCode() override;
    const WWWRestHeaderMap& GetResponseHeaders() override;

    ResultState GetResultState();
    bool HasTransfer();

    // The code a finished exchange yields: from the header text's status
    // line, else the error text's leading digits, else 200 without an error.
    // The header text's fields go into headers under upper-case names.
    static uint32_t ParseResponse(const std::string& headerText, const std::string* errorText,
                                  WWWRestHeaderMap& headers);

private:
    void ResetLocked();
    void ParseLocked();

    Mutex m_Mutex;
    iPhoneWWW* m_Transfer = nullptr;
    uint32_t m_ResponseCode = 0;
    ResultState m_ResultState = kNotParsed;
    WWWRestHeaderMap m_ResponseHeaders;
};
