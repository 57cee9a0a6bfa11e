/*
 * Runs reference-counted web requests on a shared job queue, one job for each Begin that succeeds.
 * The module must be initialized before Create; setters then work until Begin, which schedules
 * ExecuteJob. That job prepares the handlers, sends, follows redirects hop by hop and finishes.
 * The outcome is published by the worker, or by the main thread when the download handler has to
 * complete there. The module's mutex guards the queue and the list of live requests, while a
 * request's m_FinishMutex keeps Abort and the finishing steps apart.
 */
#include "Runtime/Network/WebRequest/QuarnWebRequest.h"

#include <chrono>
#include <thread>

#include "Runtime/Core/Jobs/BackgroundJobQueue.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Player/Services/PlayerLoopHookTable.h"

namespace
{
const char kVersionHeaderName[] = "X-Quarn-Version";
const char kVersionHeaderValue[] = "6.2.7x4";
constexpr unsigned kWorkerCount = 16;
constexpr uint64_t kWorkerStackSize = 32768;

std::atomic<WebRequestRedirectResolver> s_Resolver{nullptr};

// The module: its queue, its flag and the list of live requests.
struct WebRequestModule
{
    // Guards queue, head and live. The flag is atomic because IsWebRequestModuleInitialized reads
    // it without this lock.
    Mutex mutex;
    JobQueue* queue = nullptr;
    std::atomic<bool> initialized{false};
    // Start of a doubly linked list that holds no references: a request links itself in its
    // constructor and unlinks itself in its destructor.
    QuarnWebRequest* head = nullptr;
    int32_t live = 0;
};
WebRequestModule& Module()
{
    static WebRequestModule module;
    return module;
}

// Slot 5 services download handlers written in managed code, which no
// script can make here.
void WebRequestFrameHook() {}

struct URLParts
{
    std::string scheme;  // lower case
    std::string origin;  // scheme://authority, host in lower case
};

URLParts PartsOf(const std::string& url)
{
    URLParts parts;
    const size_t colon = url.find("://");
    if (colon == std::string::npos)
        return parts;
    for (size_t i = 0; i < colon; ++i)
        parts.scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(url[i])));
    size_t end = url.find_first_of("/?#", colon + 3);
    if (end == std::string::npos)
        end = url.size();
    std::string authority = url.substr(colon + 3, end - colon - 3);
    const size_t at = authority.rfind('@');
    if (at != std::string::npos)
        authority = authority.substr(at + 1);
    for (char& c : authority)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    parts.origin = parts.scheme + "://" + authority;
    return parts;
}

bool IsHttpScheme(const std::string& scheme) { return scheme == "http" || scheme == "https"; }
}  // namespace

WebRequestRedirectResolver SetWebRequestRedirectResolver(WebRequestRedirectResolver resolver)
{
    // Returns the resolver that was set before, so a caller can put it back later.
    return s_Resolver.exchange(resolver, std::memory_order_acq_rel);
}
WebRequestRedirectResolver GetWebRequestRedirectResolver() { return s_Resolver.load(std::memory_order_acquire); }

// A second call changes nothing. After a shutdown the queue is null again, so a new call builds a
// new one.
void InitializeWebRequestModule()
{
    WebRequestModule& module = Module();
    MutexLock lock(module.mutex);
    if (module.initialized.load(std::memory_order_acquire))
        return;
    if (module.queue == nullptr)
        module.queue = new JobQueue(kWorkerCount, kWorkerStackSize, -1, 0, "QuarnWebRequestJobs", "Worker Thread");
    GetPlayerLoopHookTable().SetHook(kHookWebRequestCleanup, &WebRequestFrameHook);
    module.initialized.store(true, std::memory_order_release);
}

// Aborts what is in progress and detaches the queue under the lock, then waits for the workers
// without it. Requests that were created but not begun stay alive, and their Begin then fails
// because the queue is null.
void ShutdownWebRequestModule()
{
    WebRequestModule& module = Module();
    JobQueue* queue = nullptr;
    {
        MutexLock lock(module.mutex);
        if (!module.initialized.load(std::memory_order_acquire))
            return;
        for (QuarnWebRequest* request = module.head; request != nullptr; request = request->m_Next)
        {
            if (request->GetState() == QuarnWebRequest::kStateInProgress)
                request->Abort();
        }
        queue = module.queue;
        module.queue = nullptr;
        module.initialized.store(false, std::memory_order_release);
    }
    // The workers finish the aborted requests' jobs and leave.
    if (queue != nullptr)
    {
        // Must run outside the module lock: a worker that drops the last reference to a request
        // takes that lock in the destructor, and waiting for it here while holding the lock would
        // deadlock.
        queue->Stop(JobQueue::kStopWhenOutOfWork);
        delete queue;
    }
    GetPlayerLoopHookTable().SetHook(kHookWebRequestCleanup, nullptr);
}

bool IsWebRequestModuleInitialized() { return Module().initialized.load(std::memory_order_acquire); }

int32_t GetLiveWebRequestCount()
{
    MutexLock lock(Module().mutex);
    return Module().live;
}

// --- QuarnWebRequest ---

QuarnWebRequest* QuarnWebRequest::Create()
{
    if (!IsWebRequestModuleInitialized())
    {
        LogFormat(kLogModeError, 0, "Cannot create web request without initializing the system");
        return nullptr;
    }
    return new QuarnWebRequest();
}

QuarnWebRequest::QuarnWebRequest()
{
    WebRequestModule& module = Module();
    MutexLock lock(module.mutex);
    m_Next = module.head;
    if (module.head != nullptr)
        module.head->m_Previous = this;
    module.head = this;
    ++module.live;
}

// Unlinks first, under the module lock, so that the walk in ShutdownWebRequestModule cannot reach
// a request whose handlers are already released.
QuarnWebRequest::~QuarnWebRequest()
{
    {
        WebRequestModule& module = Module();
        MutexLock lock(module.mutex);
        if (m_Previous != nullptr)
            m_Previous->m_Next = m_Next;
        else
            module.head = m_Next;
        if (m_Next != nullptr)
            m_Next->m_Previous = m_Previous;
        --module.live;
    }
    m_Transport.DestroyConnection();
    if (m_Download != nullptr)
        m_Download->Release();
    if (m_Upload != nullptr)
        m_Upload->Release();
    if (QuarnWebRequestAsyncOperation* operation = m_Operation.exchange(nullptr))
        operation->Release();
}

void QuarnWebRequest::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    // The acquire-release order makes the writes of earlier owners visible before the delete.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    m_Transport.Abort();
    delete this;
}

// Can succeed once per request, since the state does not go back to created. A missing queue is
// reported before anything changes, so the request is still unsent then.
QuarnWebRequestError QuarnWebRequest::Begin(QuarnWebRequestAsyncOperation* operation)
{
    if (GetState() != kStateCreated)
        return kWebErrorAlreadySent;
    JobQueue* queue = nullptr;
    {
        MutexLock lock(Module().mutex);
        queue = Module().queue;
    }
    if (queue == nullptr)
        return kWebErrorSDKError;
    if (operation != nullptr)
    {
        // The operation holds a reference to its request and the request now holds one to the
        // operation. Publish breaks this cycle by taking the operation out.
        operation->AddRef();
        m_Operation.store(operation, std::memory_order_release);
    }
    // Set before the job is scheduled: a fast worker could otherwise publish the end state first
    // and have it overwritten here.
    m_State.store(kStateInProgress, std::memory_order_release);
    // The job's reference.
    Retain();
    JobFence fence;
    queue->ScheduleJob(fence, &QuarnWebRequest::ExecuteJob, this);
    return kWebErrorOK;
}

// Takes the same lock as the finishing steps, so an abort either comes before them and counts, or
// comes after the result is published and does nothing.
void QuarnWebRequest::Abort()
{
    MutexLock lock(m_FinishMutex);
    if (!m_Finished)
        m_Transport.Abort();
}

// Holds its worker for the whole chain of redirects, then drops the reference that Begin took,
// which may delete the request.
void QuarnWebRequest::ExecuteJob(void* userData)
{
    QuarnWebRequest* request = static_cast<QuarnWebRequest*>(userData);
    request->Execute();
    request->Release();
}

// Returns from the setter that uses it. From Begin on, the worker reads and rewrites the URL,
// method and headers without a lock, so the setters have to stop there.
#define REQUIRE_MODIFIABLE()                 \
    do                                       \
    {                                        \
        if (GetState() != kStateCreated)     \
            return kWebErrorCannotModifyRequest; \
    } while (false)

QuarnWebRequestError QuarnWebRequest::SetUrl(const std::string& url)
{
    REQUIRE_MODIFIABLE();
    m_Url = url;
    return kWebErrorOK;
}

QuarnWebRequestError QuarnWebRequest::SetMethod(int32_t method)
{
    REQUIRE_MODIFIABLE();
    // Clears the custom text so that SendOnce does not pass an old method name along with the new
    // number.
    m_CustomMethod.clear();
    m_Method = method;
    return kWebErrorOK;
}

QuarnWebRequestError QuarnWebRequest::SetCustomMethod(const std::string& method)
{
    REQUIRE_MODIFIABLE();
    m_CustomMethod = method;
    m_Method = kWebRequestMethodCustom;
    return kWebErrorOK;
}

QuarnWebRequestError QuarnWebRequest::SetUploadHandler(UploadHandler* handler)
{
    REQUIRE_MODIFIABLE();
    // The new handler is retained before the old one is released; otherwise setting the same
    // handler again could destroy it in between.
    if (handler != nullptr)
        handler->Retain();
    if (m_Upload != nullptr)
        m_Upload->Release();
    m_Upload = handler;
    return kWebErrorOK;
}

QuarnWebRequestError QuarnWebRequest::SetDownloadHandler(DownloadHandler* handler)
{
    REQUIRE_MODIFIABLE();
    if (handler != nullptr)
        handler->Retain();
    if (m_Download != nullptr)
        m_Download->Release();
    m_Download = handler;
    return kWebErrorOK;
}

QuarnWebRequestError QuarnWebRequest::SetRequestHeader(const std::string& name, const std::string& value)
{
    REQUIRE_MODIFIABLE();
    return HeaderHelper::SetHeader(m_RequestHeaders, name, value, true);
}

// Any negative limit is stored as -1, which means no limit; 0 refuses the first redirect.
QuarnWebRequestError QuarnWebRequest::SetRedirectLimit(int32_t limit)
{
    REQUIRE_MODIFIABLE();
    if (limit > kMaxRedirectLimit)
        return kWebErrorRedirectLimitInvalid;
    if (limit >= 0 && static_cast<uint32_t>(limit) < m_RedirectCount)
        return kWebErrorRedirectLimitInvalid;
    m_RedirectLimit = limit < 0 ? -1 : limit;
    return kWebErrorOK;
}

QuarnWebRequestError QuarnWebRequest::SetChunkedTransfer(bool chunked)
{
    REQUIRE_MODIFIABLE();
    m_ChunkedTransfer = chunked;
    return kWebErrorOK;
}

QuarnWebRequestError QuarnWebRequest::SetUseHttpContinue(bool useContinue)
{
    REQUIRE_MODIFIABLE();
    m_UseHttpContinue = useContinue;
    return kWebErrorOK;
}

#undef REQUIRE_MODIFIABLE

const std::string* QuarnWebRequest::GetRequestHeader(const std::string& name) const
{
    return HeaderHelper::GetHeader(m_RequestHeaders, name);
}

int64_t QuarnWebRequest::GetResponseCode() const
{
    // The last entry belongs to the latest hop, so a 303 followed by a 200 reports 200. Before the
    // first send the result is 0.
    return m_Responses.empty() ? 0 : m_Responses.back().GetResponseCode();
}

const std::string* QuarnWebRequest::GetResponseHeader(const std::string& name) const
{
    return m_Responses.empty() ? nullptr : HeaderHelper::GetHeader(m_Responses.back().GetResponseHeaders(), name);
}

// Gives -1 before Begin and 1 once the request has ended, even with an error; a request in
// progress without an upload handler gives 0.
float QuarnWebRequest::GetUploadProgress() const
{
    const State state = GetState();
    if (state == kStateCreated)
        return -1.0f;
    if (state != kStateInProgress)
        return 1.0f;
    return m_Upload != nullptr ? m_Upload->GetProgress() : 0.0f;
}

float QuarnWebRequest::GetDownloadProgress() const
{
    const State state = GetState();
    if (state == kStateCreated)
        return -1.0f;
    if (state != kStateInProgress)
        return 1.0f;
    return m_Download != nullptr ? m_Download->GetProgress() : 0.0f;
}

// --- The worker's part ---

void QuarnWebRequest::Execute()
{
    QuarnWebRequestError result = Prepare();
    while (result == kWebErrorOK)
    {
        if (!m_Responses.empty() && m_Responses.back().IsFinalResponse())
            break;
        result = SendOnce();
        // Codes from kWebErrorUnknown up are failures, as Finish and Publish also take them, so no
        // redirect is looked at after one.
        if (result >= kWebErrorUnknown)
            break;
        result = HandleRedirect();
    }
    m_Result = result;
    Finish();
}

// Runs once, before the first hop. Any result other than kWebErrorOK keeps the loop in Execute
// from sending at all.
QuarnWebRequestError QuarnWebRequest::Prepare()
{
    if (m_Upload != nullptr)
    {
        m_Upload->Rewind();
        // A type set through SetRequestHeader wins over the handler's own.
        if (HeaderHelper::GetHeader(m_RequestHeaders, "Content-Type") == nullptr)
        {
            const std::string& type = m_Upload->GetContentType();
            HeaderHelper::AddHeader(m_RequestHeaders, "Content-Type", type.empty() ? "application/octet-stream" : type,
                                    true);
        }
    }
    // Uses AddHeader because SetHeader refuses this name as a system header.
    HeaderHelper::AddHeader(m_RequestHeaders, kVersionHeaderName, kVersionHeaderValue, true);
    if (m_Download != nullptr)
    {
        // Testing the first URL covers an https start as well, since HandleRedirect does not go on
        // from https to http.
        if (DownloadHandlerAssetBundle* bundle = dynamic_cast<DownloadHandlerAssetBundle*>(m_Download))
        {
            // Nothing would check the bytes of a bundle over plain http
            // without a CRC or a cache version.
            if (PartsOf(m_Url).scheme == "http" && bundle->IsUnchecked())
            {
                LogFormat(kLogModeError, 0,
                          "Refused to download the asset bundle %s over plain http without a CRC or a version",
                          m_Url.c_str());
                return kWebErrorAccessDenied;
            }
        }
        const int32_t prepared = m_Download->Prepare();
        if (prepared != 0)
            return prepared;
    }
    // An error the transport already holds, such as one from an early abort, ends the request
    // before it sends.
    return m_Transport.GetErrorCode();
}

QuarnWebRequestError QuarnWebRequest::SendOnce()
{
    // An earlier hop may have consumed the body, so reading starts again from its beginning.
    if (m_Upload != nullptr)
        m_Upload->Rewind();
    // After a redirect the body goes out again for 307 only: an upload answered with 303 goes on
    // without its body, one answered with 307 repeats it.
    const bool withBody = m_Responses.empty() || !m_LastHopWasRedirect || m_LastHopCode == 307;
    m_Responses.emplace_back();
    // Taken after the new entry is added, so it refers to this hop's own response.
    StatusHelper& status = m_Responses.back();
    return m_Transport.SendBlocking(m_Url, 0, m_Method, m_CustomMethod, &m_RequestHeaders,
                                    withBody ? m_Upload : nullptr, m_Download, &status, m_ChunkedTransfer,
                                    m_UseHttpContinue);
}

// Counts first and compares afterwards: with a limit of 2 the third redirect makes 3 > 2 and
// fails. With -1 the count still grows but is not compared.
QuarnWebRequestError QuarnWebRequest::CountRedirect(int64_t code)
{
    if (!StatusHelper::IsRedirectCode(code))
        return kWebErrorOK;
    ++m_RedirectCount;
    if (m_RedirectLimit == -1)
        return kWebErrorOK;
    return m_RedirectCount > static_cast<uint32_t>(m_RedirectLimit) ? kWebErrorTooManyRedirects : kWebErrorOK;
}

// Records the hop for the next SendOnce and, for a redirect, rewrites the URL, headers and method
// that the next send will use. For other responses it just waits for the transfer.
QuarnWebRequestError QuarnWebRequest::HandleRedirect()
{
    StatusHelper& status = m_Responses.back();
    const int64_t code = status.GetResponseCode();
    m_LastHopCode = code;
    m_LastHopWasRedirect = status.IsRedirect();
    if (m_LastHopWasRedirect)
    {
        const QuarnWebRequestError counted = CountRedirect(code);
        if (counted != kWebErrorOK)
            return counted;
        const std::string* location = HeaderHelper::GetHeader(status.GetResponseHeaders(), "Location");
        if (location == nullptr)
            return kWebErrorInvalidRedirect;
        std::string resolved;
        WebRequestRedirectResolver resolver = GetWebRequestRedirectResolver();
        // Without a resolver no redirect is followed: resolved stays empty, which also makes the
        // origin differ and the credentials go.
        if (resolver == nullptr || !resolver(m_Url, *location, resolved))
        {
            LogFormat(kLogModeError, 0, "QuarnWebRequest redirect failed: %s is not followed from %s", location->c_str(),
                      m_Url.c_str());
            resolved.clear();
        }
        // Credentials stay with their origin.
        const URLParts from = PartsOf(m_Url);
        const URLParts to = PartsOf(resolved);
        if (from.origin != to.origin)
        {
            // Names are erased in any letter case, as the map's order ignores it. They do not come
            // back if a later hop returns to the first origin.
            for (const char* name : {"Authorization", "Cookie", "Proxy-Authorization"})
                m_RequestHeaders.erase(name);
        }
        // A target must be http or https, and an https request may not fall back to http. A
        // refused target leaves m_Url empty for the next send.
        if (!IsHttpScheme(to.scheme) || (from.scheme == "https" && to.scheme != "https"))
            resolved.clear();
        m_Url = resolved;
        // The next hop is a GET whatever the method was; other redirect codes keep it.
        if (code == 302 || code == 303)
        {
            m_Method = kWebRequestMethodGet;
            m_CustomMethod.clear();
            if (m_Download == nullptr)
                LogFormat(kLogModeWarning, 0, "Redirect to %s expects a GET, but DownloadHandler is not set", m_Url.c_str());
        }
    }
    return m_Transport.WaitForCompletion();
}

// Settles the result on the worker with m_FinishMutex held. After a successful transfer the
// download handler's status replaces the result, so a request can still end in an error here.
void QuarnWebRequest::Finish()
{
    MutexLock lock(m_FinishMutex);
    // An abort that came after the last hop still counts.
    if (m_Transport.IsAborted())
        m_Result = kWebErrorAborted;
    // Close is for a successful transfer; the connection is destroyed in either case.
    if (m_Result < kWebErrorUnknown)
        m_Transport.Close();
    m_Transport.DestroyConnection();
    if (m_Download != nullptr)
    {
        // The content is neither completed nor aborted until the handler stops reporting that it
        // is busy.
        while (m_Download->IsBusy())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (m_Result >= kWebErrorUnknown)
            m_Download->AbortContent();
        else if (m_Download->CompletesOnMainThread())
        {
            BackgroundJobQueue* completions = GetBackgroundJobQueuePtr();
            if (completions != nullptr && completions->IsInitialized())
            {
                // A texture is made and uploaded on the main thread: the
                // request ends there.
                Retain();
                completions->QueueMainThreadCompletion(&QuarnWebRequest::FinishOnMainThread, this);
                return;
            }
            // With no completion queue to take it over, the worker completes the content itself;
            // the request would otherwise stay in progress.
            m_Download->CompleteContent();
            m_Result = m_Download->GetStatus();
        }
        else
        {
            m_Download->CompleteContent();
            m_Result = m_Download->GetStatus();
        }
    }
    Publish(false);
}

void QuarnWebRequest::FinishOnMainThread(void* userData)
{
    QuarnWebRequest* request = static_cast<QuarnWebRequest*>(userData);
    {
        MutexLock lock(request->m_FinishMutex);
        // Tested again because m_Finished is not yet set while the completion waits in its queue,
        // so an Abort in that time still counts.
        if (request->m_Transport.IsAborted())
        {
            request->m_Result = kWebErrorAborted;
            request->m_Download->AbortContent();
        }
        else
        {
            request->m_Download->CompleteContent();
            request->m_Result = request->m_Download->GetStatus();
        }
        request->Publish(true);
    }
    // Outside the lock's scope, since this may delete the request together with the mutex.
    request->Release();
}

// Called with m_FinishMutex held and m_Result settled. Setting m_Finished turns a later Abort into
// a no-op.
void QuarnWebRequest::Publish(bool onMainThread)
{
    m_Finished = true;
    // Takes over the reference that Begin added; every path below passes it on or releases it.
    QuarnWebRequestAsyncOperation* operation = m_Operation.exchange(nullptr, std::memory_order_acq_rel);
    const State end = m_Result < kWebErrorUnknown ? kStateDone : kStateError;
    if (operation != nullptr && onMainThread)
    {
        // The state comes before the callbacks, so they find the request already done.
        m_State.store(end, std::memory_order_release);
        operation->InvokeCompletionCallbacks();
        operation->Release();
        return;
    }
    if (operation != nullptr)
    {
        // The completion is queued before the request shows itself done: a
        // main thread that sees it done runs the completion in its next
        // completion pass, never a frame after it. The completion marks the
        // request done itself too, in case its pass comes before this thread
        // gets to the mark below.
        BackgroundJobQueue* completions = GetBackgroundJobQueuePtr();
        // Without a running completion queue the operation is released and its callbacks do not
        // run.
        if (completions != nullptr && completions->IsInitialized())
        {
            completions->QueueMainThreadCompletion(
                [](void* userData) {
                    QuarnWebRequestAsyncOperation* done = static_cast<QuarnWebRequestAsyncOperation*>(userData);
                    // The request is still alive here, because the operation keeps its own
                    // reference to it until the Release below.
                    QuarnWebRequest* request = done->GetRequest();
                    request->m_State.store(request->m_Result < kWebErrorUnknown ? kStateDone : kStateError,
                                           std::memory_order_release);
                    done->InvokeCompletionCallbacks();
                    done->Release();
                },
                operation);
        }
        else
            operation->Release();
    }
    m_State.store(end, std::memory_order_release);
}

// --- QuarnWebRequestAsyncOperation ---

QuarnWebRequestAsyncOperation::QuarnWebRequestAsyncOperation(QuarnWebRequest* request) : m_Request(request)
{
    // Keeps the request alive for as long as the operation exists; the destructor gives the
    // reference back.
    m_Request->Retain();
}

QuarnWebRequestAsyncOperation::~QuarnWebRequestAsyncOperation() { m_Request->Release(); }

// The mean over the handlers that are set: an upload at 1.0 and a download at 0.5 give 0.75, and
// an upload alone counts fully. With no handler it stays 0 until the request is done.
float QuarnWebRequestAsyncOperation::GetProgress()
{
    if (m_Request->IsDone())
        return 1.0f;
    UploadHandler* upload = m_Request->GetUploadHandler();
    DownloadHandler* download = m_Request->GetDownloadHandler();
    const int weights = (upload != nullptr ? 1 : 0) + (download != nullptr ? 1 : 0);
    if (weights == 0)
        return 0.0f;
    float progress = ((upload != nullptr ? upload->GetProgress() : 0.0f) +
                      (download != nullptr ? download->GetProgress() : 0.0f)) /
                     static_cast<float>(weights);
    // A handler may report a value outside the range, such as a negative one, so the mean is held
    // between 0 and 1.
    return progress < 0.0f ? 0.0f : (progress > 1.0f ? 1.0f : progress);
}
