// The cloud services' REST layer: a client interface, its header-map
// template and response sinks. The client over the download object is
// WWWRestClient; file sinks are in RestFileDownloader.h.
//
// The template base stores the URL, the body (not owned: the caller keeps
// the bytes alive until the transfer is created), the sink (not owned) and
// the request headers, and answers NeedsPolling false and Poll with nothing;
// the rest is the derived client's.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class RestDownloader;

// Header name to value, ordered byte-wise.
typedef std::map<std::string, std::string> WWWRestHeaderMap;

class IRestClient
{
public:
    virtual void SetUrl(const std::string& url) = 0;
    virtual void SetBody(const void* bytes, uint64_t length) = 0;
    virtual void Reset() = 0;
    virtual bool Start() = 0;
    virtual bool Send() = 0;
    virtual bool IsDone() = 0;
    virtual void Abort() = 0;
    virtual bool NeedsPolling() = 0;
    virtual void Poll() = 0;
    virtual uint32_t GetResponseCode() = 0;
    virtual void SetDownloader(RestDownloader* sink) = 0;
    virtual void SetRequestHeader(const std::string& name, const std::string& value) = 0;
    // Null when no header has exactly this name.
    virtual const std::string* GetRequestHeader(const std::string& name) = 0;
    // Null when neither this name nor its upper-case form is a response
    // header.
    virtual const std::string* GetResponseHeader(const std::string& name) = 0;
    virtual ~IRestClient() {}
};

template<class HeaderMap>
class RestClient : public IRestClient
{
public:
    void SetUrl(const std::string& url) override { m_Url = url; }
    void SetBody(const void* bytes, uint64_t length) override
    {
        m_Body = bytes;
        m_BodyLength = length;
    }
    bool NeedsPolling() override { return false; }
    void Poll() override {}
    void SetDownloader(RestDownloader* sink) override { m_Downloader = sink; }
    void SetRequestHeader(const std::string& name, const std::string& value) override { m_RequestHeaders[name] = value; }
    const std::string* GetRequestHeader(const std::string& name) override
    {
        auto it = m_RequestHeaders.find(name);
        return it != m_RequestHeaders.end() ? &it->second : nullptr;
    }
    const std::string* GetResponseHeader(const std::string& name) override
    {
        const HeaderMap& headers = GetResponseHeaders();
        auto it = headers.find(name);
        if (it == headers.end())
        {
            std::string upper = name;
            for (char& c : upper)
            {
                if (c >= 'a' && c <= 'z')
                    c = static_cast<char>(c - 'a' + 'A');
            }
            it = headers.find(upper);
        }
        return it != headers.end() ? &it->second : nullptr;
    }
    ~RestClient() override {}

    HeaderMap& GetRequestHeaders() { return m_RequestHeaders; }
    virtual const HeaderMap& GetResponseHeaders() = 0;
    const std::string& GetUrl() const { return m_Url; }
    RestDownloader* GetDownloader() const { return m_Downloader; }

protected:
    std::string m_Url;
    const void* m_Body = nullptr;
    uint64_t m_BodyLength = 0;
    RestDownloader* m_Downloader = nullptr;
    HeaderMap m_RequestHeaders;
};
