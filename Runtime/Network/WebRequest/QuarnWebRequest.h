// The engine's configurable HTTP request: a URL, a method (GET, POST, PUT,
// HEAD or any custom text), request headers, an upload handler giving the
// body and a download handler taking the response, a redirect limit, and the
// results (the response of every hop, the result code). Begin hands it to
// one of the 16 workers of the module's queue ("QuarnWebRequestJobs"), which
// runs the hops blocking and follows redirects itself:
//
//   301: the same method to the new location, without the body
//   302, 303: a GET (a warning when no download handler is set)
//   307: the same method and body
//   the limit (32; 0 fails at the first redirect with 18; -1 unlimited),
//   no "Location" (30), a location the resolver refuses (the next hop goes
//   to an empty URL and fails)
//
// Locations are resolved by the installed resolver (the scripting layer's
// managed RedirectTo): only http and https are followed, never from https
// to http; Authorization, Cookie and Proxy-Authorization headers are dropped
// when the origin changes. A bundle over plain http without a CRC or a cache
// version is refused with 9: nothing would check its bytes.
//
// States: 1 created (setters allowed; otherwise 31), 2 in progress, 3 done,
// 4 done with an error. The worker writes the state last; readers on the
// main thread read the results once the state is 3 or 4.
//
// Threads: setters, Begin and readers on the main thread; the hops on a
// worker; Abort from any thread. The workers never wait on the engine's
// global job queue. Reference counts are atomic; the release that reaches
// zero aborts the transport and frees the request.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Network/WebRequest/DownloadHandler.h"
#include "Runtime/Network/WebRequest/HeaderHelper.h"
#include "Runtime/Network/WebRequest/StatusHelper.h"
#include "Runtime/Network/WebRequest/TransportiPhone.h"
#include "Runtime/Network/WebRequest/UploadHandler.h"
#include "Runtime/Player/Services/AsyncOperation.h"

class QuarnWebRequestAsyncOperation;

// Resolves a redirect's location against the URL of the hop; false when the
// location is refused. Called on a web worker.
typedef bool (*WebRequestRedirectResolver)(const std::string& base, const std::string& location,
                                           std::string& resolved);
// Returns the previous resolver; null: every redirect is refused.
WebRequestRedirectResolver SetWebRequestRedirectResolver(WebRequestRedirectResolver resolver);
WebRequestRedirectResolver GetWebRequestRedirectResolver();

// The module: its worker queue and player-loop hook (slot 5). Start-up after
// the scripting runtime; shut-down aborts every request in progress and
// joins the workers.
void InitializeWebRequestModule();
void ShutdownWebRequestModule();
bool IsWebRequestModuleInitialized();
// Requests alive (tests).
int32_t GetLiveWebRequestCount();

class QuarnWebRequest
{
public:
    enum State : int32_t
    {
        kStateCreated = 1,
        kStateInProgress = 2,
        kStateDone = 3,
        kStateError = 4,
    };
    static constexpr int32_t kDefaultRedirectLimit = 32;
    static constexpr int32_t kMaxRedirectLimit = 128;

    // Null (with the error "Cannot create web request without initializing
    // the system") before the module's start-up.
    static QuarnWebRequest* Create();

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    // 35 unless the state is 1. The operation, when given, completes on the
    // main thread after the request has finished (the request holds a
    // reference until then).
    QuarnWebRequestError Begin(QuarnWebRequestAsyncOperation* operation = nullptr);
    void Abort();

    // 31 unless the state is 1.
    QuarnWebRequestError SetUrl(const std::string& url);
    QuarnWebRequestError SetMethod(int32_t method);
    QuarnWebRequestError SetCustomMethod(const std::string& method);
    QuarnWebRequestError SetUploadHandler(UploadHandler* handler);
    QuarnWebRequestError SetDownloadHandler(DownloadHandler* handler);
    // The validated set (32, 33, 34), replacing.
    QuarnWebRequestError SetRequestHeader(const std::string& name, const std::string& value);
    // Above 128, or not negative and below the redirects counted: 29; a
    // negative limit is stored as -1 (unlimited).
    QuarnWebRequestError SetRedirectLimit(int32_t limit);
    QuarnWebRequestError SetChunkedTransfer(bool chunked);
    QuarnWebRequestError SetUseHttpContinue(bool useContinue);

    State GetState() const { return m_State.load(std::memory_order_acquire); }
    bool IsDone() const { return GetState() >= kStateDone; }
    QuarnWebRequestError GetResult() const { return m_Result; }
    const std::string& GetUrl() const { return m_Url; }
    int32_t GetMethod() const { return m_Method; }
    const std::string& GetCustomMethod() const { return m_CustomMethod; }
    int32_t GetRedirectLimit() const { return m_RedirectLimit; }
    uint32_t GetRedirectCount() const { return m_RedirectCount; }
    bool GetChunkedTransfer() const { return m_ChunkedTransfer; }
    bool GetUseHttpContinue() const { return m_UseHttpContinue; }
    const HeaderMap& GetRequestHeaders() const { return m_RequestHeaders; }
    const std::string* GetRequestHeader(const std::string& name) const;
    UploadHandler* GetUploadHandler() const { return m_Upload; }
    DownloadHandler* GetDownloadHandler() const { return m_Download; }
    // The hops' responses, the last one current (read once done).
    const std::vector<StatusHelper>& GetResponses() const { return m_Responses; }
    // The last response's code, 0 without one.
    int64_t GetResponseCode() const;
    const std::string* GetResponseHeader(const std::string& name) const;
    // Progress of the handlers while in progress: -1 before sending, 1 once
    // done, else the handler's (0 without one).
    float GetUploadProgress() const;
    float GetDownloadProgress() const;

private:
    QuarnWebRequest();
    ~QuarnWebRequest();
    QuarnWebRequest(const QuarnWebRequest&) = delete;
    QuarnWebRequest& operator=(const QuarnWebRequest&) = delete;

    static void ExecuteJob(void* userData);
    void Execute();
    QuarnWebRequestError Prepare();
    QuarnWebRequestError SendOnce();
    QuarnWebRequestError HandleRedirect();
    void Finish();
    // The end of Finish: the finished mark, the operation's completion, then
    // the state (done never shows before the completion is queued).
    void Publish(bool onMainThread);
    static void FinishOnMainThread(void* userData);
    QuarnWebRequestError CountRedirect(int64_t code);

    friend void ShutdownWebRequestModule();

    std::atomic<int32_t> m_RefCount{1};
    TransportiPhone m_Transport;
    int32_t m_RedirectLimit = kDefaultRedirectLimit;
    uint32_t m_RedirectCount = 0;
    HeaderMap m_RequestHeaders;
    std::vector<StatusHelper> m_Responses;
    DownloadHandler* m_Download = nullptr;
    UploadHandler* m_Upload = nullptr;
    std::string m_Url;
    int32_t m_Method = kWebRequestMethodGet;
    std::string m_CustomMethod;
    QuarnWebRequestError m_Result = kWebErrorOK;
    std::atomic<State> m_State{kStateCreated};
    std::atomic<QuarnWebRequestAsyncOperation*> m_Operation{nullptr};
    bool m_ChunkedTransfer = true;
    bool m_UseHttpContinue = true;
    // Abort and the end of the request never run at the same time.
    Mutex m_FinishMutex;
    bool m_Finished = false;
    bool m_LastHopWasRedirect = false;
    int64_t m_LastHopCode = 0;
    // The request list's links.
    QuarnWebRequest* m_Previous = nullptr;
    QuarnWebRequest* m_Next = nullptr;
};

// The script's handle of a sent request: done once the request is, its
// progress the handlers' mean.
class QuarnWebRequestAsyncOperation : public AsyncOperation
{
public:
    // Holds a reference to the request.
    explicit QuarnWebRequestAsyncOperation(QuarnWebRequest* request);
    ~QuarnWebRequestAsyncOperation() override;

    bool IsDone() override { return m_Request->IsDone(); }
    float GetProgress() override;
    QuarnWebRequest* GetRequest() const { return m_Request; }

private:
    QuarnWebRequest* m_Request;
};
