// The record of one HTTP response: its code (0 until a response arrives; a
// platform failure leaves the platform's negative code), its header map and
// the URL of the exchange.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Network/WebRequest/HeaderHelper.h"

class StatusHelper
{
public:
    virtual ~StatusHelper() = default;

    virtual int64_t GetResponseCode() const { return m_ResponseCode; }
    virtual void SetResponseCode(int64_t code) { m_ResponseCode = code; }
    virtual bool IsHttpError() const { return m_ResponseCode >= 400; }
    virtual bool IsFinalResponse() const { return !IsRedirect() && m_ResponseCode != 100 && m_ResponseCode != 101; }
    // 300 to 307 but 304 (not modified) and 306 (unused).
    virtual bool IsRedirect() const { return IsRedirectCode(m_ResponseCode); }

    static bool IsRedirectCode(int64_t code) { return code >= 300 && code <= 307 && code != 304 && code != 306; }

    HeaderMap& GetResponseHeaders() { return m_ResponseHeaders; }
    const HeaderMap& GetResponseHeaders() const { return m_ResponseHeaders; }
    const std::string& GetURL() const { return m_URL; }
    void SetURL(const std::string& url) { m_URL = url; }

    // Code 0, no headers (the URL stays): before each hop of a chain.
    void Reset()
    {
        m_ResponseCode = 0;
        m_ResponseHeaders.clear();
    }

private:
    int64_t m_ResponseCode = 0;
    HeaderMap m_ResponseHeaders;
    std::string m_URL;
};
