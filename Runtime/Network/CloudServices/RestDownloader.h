// Response sinks of the REST clients. RestDownloader takes and discards a
// body and records the outcome, telling its listener (not owned, may be
// null). RestFileDownloader writes the body into a file: the bytes go into
// "<path>.download", which replaces the file only when the exchange
// succeeded with a body, so a failed or empty answer (a 304 to
// "If-None-Match", a 204) keeps the saved file. A file that cannot be opened
// makes every later Write answer 0 without trying again; the exchange still
// completes and is reported.
//
// WebFileDownloader pairs a file sink with its own client and the entity
// tag of the last answer.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Network/CloudServices/RestClient.h"

class RestDownloader;

class IRestDownloaderListener
{
public:
    virtual void OnRequestDone(RestDownloader* downloader) = 0;

protected:
    ~IRestDownloaderListener() {}
};

class RestDownloader
{
public:
    explicit RestDownloader(IRestDownloaderListener* listener = nullptr) : m_Listener(listener) {}
    virtual ~RestDownloader() {}

    // Bytes taken.
    virtual uint64_t Write(const void* bytes, uint64_t length) { return length; }
    virtual void SetContext(void* context) {}
    virtual void OnSuccess();
    virtual void OnFailure();
    virtual bool IsDone() const { return m_Done; }
    virtual bool IsFailed() const { return m_Failed; }
    virtual void Reset()
    {
        m_Done = false;
        m_Failed = false;
    }

    void SetListener(IRestDownloaderListener* listener) { m_Listener = listener; }

protected:
    void NotifyDone(bool failed);

    bool m_Done = false;
    bool m_Failed = false;
    IRestDownloaderListener* m_Listener;
};

class RestFileDownloader : public RestDownloader
{
public:
    explicit RestFileDownloader(IRestDownloaderListener* listener = nullptr) : RestDownloader(listener) {}
    ~RestFileDownloader() override;

    uint64_t Write(const void* bytes, uint64_t length) override;
    void SetContext(void* context) override { m_Context = context; }
    void OnSuccess() override;
    void OnFailure() override;
    void Reset() override;
    // Creates the parent folders and, when missing, an empty file at path;
    // false when either cannot be made.
    virtual bool SetFilePath(const std::string& path);

    const std::string& GetFilePath() const { return m_Path; }
    uint64_t GetBytesWritten() const { return m_BytesWritten; }
    bool HasOpenFailed() const { return m_OpenFailed; }
    void* GetContext() const { return m_Context; }
    std::string GetPartialPath() const { return m_Path + ".download"; }

private:
    // Closes the partial file; with keep, a partial file that received
    // bytes replaces the target, otherwise it is deleted.
    void Finish(bool keep);

    bool m_TargetSet = false;
    bool m_Opened = false;
    bool m_OpenFailed = false;
    std::string m_Path;
    FileEntry m_Entry;
    FileAccessor m_File;
    uint64_t m_BytesWritten = 0;
    void* m_Context = nullptr;
};

template<class Client, class HeaderMap>
class WebFileDownloader : public RestFileDownloader
{
public:
    WebFileDownloader() { m_Client.SetDownloader(this); }
    ~WebFileDownloader() override { m_Client.Reset(); }

    // Remembers path as the name reported to the listener, then sets the
    // target.
    bool SetFilePath(const std::string& path) override
    {
        m_FileName = path;
        return RestFileDownloader::SetFilePath(path);
    }

    // After the exchange: changed unless the answer's "ETag" equals the
    // request's "If-None-Match"; the answer's tag is kept.
    void CheckEntityTag()
    {
        m_Changed = true;
        if (const std::string* tag = m_Client.GetResponseHeader("ETag"))
        {
            m_EntityTag = *tag;
            if (const std::string* sent = m_Client.GetRequestHeader("If-None-Match"))
                m_Changed = *sent != *tag;
        }
    }

    Client& GetClient() { return m_Client; }
    const std::string& GetEntityTag() const { return m_EntityTag; }
    bool IsChanged() const { return m_Changed; }
    const std::string& GetFileName() const { return m_FileName; }
    void SetFileName(const std::string& name) { m_FileName = name; }

private:
    Client m_Client;
    std::string m_EntityTag;
    bool m_Changed = false;
    std::string m_FileName;
};
