/*
 * Runs web and file requests on background threads, using libcurl for http and https and the
 * filesystem for file URLs, and reports response, data, upload progress, errors and the end
 * through a table of callbacks. Creating a request builds a delegate from a registered class and
 * fills the state it owns; sending copies the body and queues an operation, which for the web
 * makes one transfer per redirect or answered challenge. Reports and aborts share one lock in that
 * state, while waiting for the end uses another lock and a condition. The creator and the queued
 * operation hold separate references, so the order is create, send, optionally wait, then destroy.
 * At shut-down the queues close before the allocators go.
 */
#include "Kits/Shell/ShellWWW.h"

#include <curl/curl.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "Kits/Shell/ShellPaths.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Logging/LogAssert.h"

// Owned by the delegate and deleted with it. The plain fields are filled before the operation is
// queued and then read on the queue's thread; the queue's mutex orders the two. What changes after
// that is atomic or guarded by one of the two mutexes below.
struct ShellWWWRequestState
{
    // Starts at one for the creator. Sending adds one for the queued operation, and whichever side
    // releases last deletes the delegate.
    std::atomic<int32_t> references{1};
    ShellWWWEngineCallbacks callbacks;
    void* udata = nullptr;
    std::string url;
    std::string user;
    std::string password;
    ShellWWWURLRequest request;
    std::string body;
    bool hasBody = false;
    // When not empty, it makes WWWRunRequest fail with -1000 before the network or a file is
    // touched.
    std::string headerError;
    // Counts 401 responses that the delegate did not decide, plus those that came although
    // credentials were sent. It runs on across redirects and is shown to the delegate as
    // previousFailureCount.
    std::atomic<int32_t> retryCount{0};
    std::atomic<bool> shouldAbort{false};
    // Set by a synchronous send: a redirect to http or https is then reported as the response
    // instead of being followed.
    std::atomic<bool> manuallyHandleRedirect{false};
    std::atomic<bool> sent{false};

    // Ending: holding a request and a condition until the request ends.
    std::mutex endMutex;
    // Signalled by WWWEndRequest. holdsRequest is true from creation to the end; once hasCondition
    // is false again, a wait returns without blocking.
    std::condition_variable ended;
    bool holdsRequest = false;
    bool hasCondition = false;

    // Reports to the engine happen under this lock, so an abort that
    // returned leaves no report running or to come.
    std::recursive_mutex reportMutex;
    // Set together with the finished report, or after a redirect was handed to the caller. From
    // then on WWWReport runs nothing.
    bool reportsClosed = false;
};

namespace
{
const char kWWWHttpNotice[] =
    "You are using download over http. Currently quarn adds NSAllowsArbitraryLoads to Info.plist to simplify "
    "transition, but it will be removed soon. Please consider updating to https.";
const char kWWWWebQueueName[] = "com.quarn.WebOperationQueue";
const char kWWWFileQueueName[] = "com.quarn.FileOperationQueue";
// The count is raised before it is compared, so the 20th redirect is still followed and the 21st
// ends the request with -1007.
const int kWWWMaxRedirects = 20;
// A response head of more lines or bytes than these is refused (-1011):
// what a server sends is held in memory until the head ends.
const size_t kWWWMaxHeaderLines = 1000;
const size_t kWWWMaxHeaderBytes = 256 * 1024;

// --- Settings ----------------------------------------------------------
struct WWWSettings
{
    // Guards the fields below. Users copy out what they need and drop the lock before they call a
    // factory or start a transfer.
    std::mutex mutex;
    std::string delegateClassName = "QuarnWWWConnectionDelegate";
    std::string providerClassName = "QuarnWWWRequestDefaultProvider";
    std::string caFile;
    // In seconds. Limits both the time to connect and the time a transfer may stand still, but not
    // the total time of a request.
    int32_t idleTimeout = 60;
    // Borrowed, not owned: the table must stay valid while it is set. A request copies it when
    // created, so a later change affects only requests made after it.
    const ShellWWWEngineCallbacks* engineCallbacks = nullptr;
    // One name can stand for a delegate factory, a request provider or both. A null member means
    // the name does not serve in that role, and creation treats it like an unknown name.
    struct Class
    {
        ShellWWWDelegateFactory factory = nullptr;
        const QuarnWWWRequestProvider* provider = nullptr;
    };
    std::map<std::string, Class> classes;
};

class WWWDefaultProvider : public QuarnWWWRequestProvider
{
public:
    ShellWWWURLRequest AllocRequest(const char* method, const std::string& url,
                                    const ShellWWWHeaders* headers) const override
    {
        ShellWWWURLRequest request;
        // A null method becomes GET, the one default applied here. The other values pass through
        // unchanged, and the headers are checked later by the creating function.
        request.method = method != nullptr ? method : "GET";
        request.url = url;
        if (headers != nullptr)
            request.headers = *headers;
        return request;
    }
};

// The new delegate carries one reference, which passes to whoever called the factory.
QuarnWWWConnectionDelegate* WWWMakeBaseDelegate() { return new QuarnWWWConnectionDelegate(); }
QuarnWWWConnectionDelegate* WWWMakeSelfSignedDelegate() { return new QuarnWWWConnectionSelfSignedCertDelegate(); }

// Built on first use, which the language makes thread-safe for a local static, and never deleted,
// so a queue thread that still runs during exit can read it.
WWWSettings& Settings()
{
    static WWWSettings* settings = []() {
        WWWSettings* made = new WWWSettings();
        static const WWWDefaultProvider defaultProvider;
        // The names registered here include the two defaults in WWWSettings, so requests can be
        // made without any call to ShellWWWRegisterClass.
        made->classes["QuarnWWWConnectionDelegate"].factory = &WWWMakeBaseDelegate;
        made->classes["QuarnWWWConnectionSelfSignedCertDelegate"].factory = &WWWMakeSelfSignedDelegate;
        made->classes["QuarnWWWRequestDefaultProvider"].provider = &defaultProvider;
        return made;
    }();
    return *settings;
}

// Creation calls this before its first use of libcurl. The once flag keeps two threads that create
// their first requests together from initialising the library twice.
void WWWGlobalInit()
{
    static std::once_flag once;
    std::call_once(once, []() { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// --- Operation queues --------------------------------------------------
// The queues' threads outlive every request and are never joined. When the
// process exits, an operation may still be running (an aborted request
// unwinding its transfer): it must not free memory or report anything once
// the exit handlers tear down the allocators. So exit first closes the
// queues (no new operation starts, transfers stop at their next progress
// call, nothing is reported) and waits, bounded, for running ones to return.
struct WWWExitState
{
    // Written under the mutex, but read without it by reports and progress calls, hence atomic.
    std::atomic<bool> closing{false};
    std::mutex mutex;
    std::condition_variable idle;
    // Operations now executing, over both queues together; guarded by the mutex above.
    int32_t running = 0;
};

WWWExitState& ExitState()
{
    // Kept for the whole process: threads may still wait on it at exit.
    static WWWExitState* state = new WWWExitState();
    return *state;
}

bool WWWClosing() { return ExitState().closing.load(std::memory_order_acquire); }

// May run twice, from the memory shut-down and from the exit handler. Queue threads check closing
// and raise running under this same mutex, so an operation is either counted before the wait below
// begins or never starts.
void WWWCloseQueuesAtExit()
{
    WWWExitState& exitState = ExitState();
    std::unique_lock<std::mutex> lock(exitState.mutex);
    exitState.closing.store(true, std::memory_order_release);
    // Waiting gives up the mutex, which lets finishing operations lower the count. After two
    // seconds the shut-down goes on even if an operation has not returned.
    exitState.idle.wait_for(lock, std::chrono::seconds(2), [&exitState]() { return exitState.running == 0; });
}

// A pool that grows on demand up to its width and never shrinks. Its detached threads use the
// object for as long as the process lives, so it must never be destroyed; Queues() keeps it for
// that reason.
class WWWOperationQueue
{
public:
    WWWOperationQueue(const char* name, const char* threadName, int32_t width)
        : m_Name(name), m_ThreadName(threadName), m_Width(width)
    {
    }
    void Add(std::function<void()> operation)
    {
        // A woken thread counts as idle until it really runs, so the idle count is compared with
        // the number of waiting operations, not with zero. With one idle thread, a first operation
        // wakes it (1 < 1 is false); a second one added before it runs sees 1 < 2 and starts
        // another thread. At full width the operation stays queued until a thread comes back for
        // it.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Operations.push_back(std::move(operation));
        // Each waiting operation needs a thread of its own, up to the width.
        if (static_cast<size_t>(m_Idle) < m_Operations.size() && m_Threads < m_Width)
        {
            ++m_Threads;
            // The new thread blocks on m_Mutex until this call returns, and then finds the
            // operation in the deque.
            std::thread(&WWWOperationQueue::Run, this).detach();
        }
        else
            m_Wake.notify_one();
    }
    ShellWWWQueueInfo Info() const { return ShellWWWQueueInfo{m_Name, m_Width}; }

private:
    void Run()
    {
        // Linux limits a thread name to 15 characters, so the threads carry a short name instead
        // of the one that Info() gives out.
        pthread_setname_np(pthread_self(), m_ThreadName);
        std::unique_lock<std::mutex> lock(m_Mutex);
        for (;;)
        {
            // A loop, because a wake-up can be spurious, or another thread may have taken the
            // operation first.
            while (m_Operations.empty())
            {
                ++m_Idle;
                m_Wake.wait(lock);
                --m_Idle;
            }
            std::function<void()> operation = std::move(m_Operations.front());
            m_Operations.pop_front();
            // The queue's lock must not be held while the operation runs, or operations could
            // neither be added nor run side by side.
            lock.unlock();
            WWWExitState& exitState = ExitState();
            {
                std::unique_lock<std::mutex> exitLock(exitState.mutex);
                // The process is exiting: this thread starts nothing more and
                // touches no memory until the process ends.
                if (exitState.closing.load(std::memory_order_relaxed))
                    exitState.idle.wait(exitLock, []() { return false; });
                // Raised under the same lock as the check of closing, so the exit's wait cannot
                // miss an operation that is about to start.
                ++exitState.running;
            }
            operation();
            // Destroys the closure while the operation still counts as running, so its memory is
            // freed before the exit stops waiting.
            operation = nullptr;
            {
                std::lock_guard<std::mutex> exitLock(exitState.mutex);
                // The last running operation wakes the exit, which waits for exactly this count of
                // zero.
                if (--exitState.running == 0)
                    exitState.idle.notify_all();
            }
            lock.lock();
        }
    }
    const char* m_Name;
    const char* m_ThreadName;
    int32_t m_Width;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::deque<std::function<void()>> m_Operations;
    int32_t m_Threads = 0;
    int32_t m_Idle = 0;
};

int32_t WWWProcessorCount()
{
    // The library may answer 0 when it does not know; one processor is assumed then, so no queue
    // gets a width of zero, which would never start a thread.
    const unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : static_cast<int32_t>(count);
}

// With 4 processors the web queue may grow to 20 threads and the file queue to 4. An operation
// keeps its thread for the whole request, so the width is also the number of requests in progress
// at once.
struct WWWQueues
{
    WWWOperationQueue web{kWWWWebQueueName, "WWWWebQueue", 5 * WWWProcessorCount()};
    WWWOperationQueue file{kWWWFileQueueName, "WWWFileQueue", WWWProcessorCount()};
};

WWWQueues& Queues()
{
    // Made once and kept: their threads live as long as the process.
    static WWWQueues* queues = []() {
        // The engine's memory shut-down (or, without one, the exit) closes
        // the queues before the allocators go.
        ExitState();
        // Both hooks are registered before the queues exist, so no operation can run without them
        // in place.
        AddBeforeMemoryShutdownCallback(&WWWCloseQueuesAtExit);
        std::atexit(&WWWCloseQueuesAtExit);
        return new WWWQueues();
    }();
    return *queues;
}

// --- Ending and reporting ----------------------------------------------
void WWWEndRequest(ShellWWWRequestState& state)
{
    // Marks the end and wakes the waiters without reporting anything. Calling it again is
    // harmless: an abort and the operation it stops both do so. Waiters may go on while the
    // operation is still unwinding, which its own reference allows.
    std::lock_guard<std::mutex> lock(state.endMutex);
    state.holdsRequest = false;
    state.hasCondition = false;
    state.ended.notify_all();
}

// Runs a report unless the request was aborted or has reported its end.
template<class Report>
bool WWWReport(ShellWWWRequestState& state, Report report)
{
    // Check and callback share one lock, so an abort from another thread waits for a running
    // callback and none follows it. The lock is recursive because a callback may itself abort its
    // request. A false result tells the caller to stop sending data.
    std::lock_guard<std::recursive_mutex> lock(state.reportMutex);
    if (state.shouldAbort || state.reportsClosed || WWWClosing())
        return false;
    report();
    return true;
}

// Reports the error but leaves the request open; WWWFail is the variant that also ends it.
void WWWReportError(ShellWWWRequestState& state, int64_t code, const char* text)
{
    WWWReport(state, [&]() {
        if (state.callbacks.onError != nullptr)
            state.callbacks.onError(state.udata, code, text);
    });
}

// Finished, then ended; nothing more is reported.
void WWWFinish(ShellWWWRequestState& state)
{
    // Closing the reports inside the report makes onFinished happen at most once. For an aborted
    // request the whole block is skipped.
    WWWReport(state, [&]() {
        if (state.callbacks.onFinished != nullptr)
            state.callbacks.onFinished(state.udata);
        state.reportsClosed = true;
    });
    // Outside the report, so waiters wake even when nothing was reported. It comes after
    // onFinished has returned, so what the callbacks wrote is complete when a waiter goes on.
    WWWEndRequest(state);
}

// A failed request gets onError, then onFinished, then its end, so onFinished does not by itself
// mean success.
void WWWFail(ShellWWWRequestState& state, int64_t code, const char* text)
{
    WWWReportError(state, code, text);
    WWWFinish(state);
}

bool WWWHasLineBreakOrNul(const std::string& text)
{
    // The explicit length of 3 puts the NUL into the set; without it the literal would end there
    // and a NUL in a header would go unnoticed.
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

bool WWWEqualsIgnoringCase(const std::string& a, const char* b)
{
    const size_t length = std::strlen(b);
    if (a.size() != length)
        return false;
    for (size_t i = 0; i < length; ++i)
    {
        // The casts matter: std::tolower is undefined for negative values, which a plain char
        // above 127 can have.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// --- URLs ---------------------------------------------------------------
struct WWWOrigin
{
    // Two URLs share an origin when all three parts match. Credentials and cookies are sent on
    // after a redirect only while that holds.
    std::string scheme;
    std::string host;
    std::string port;
    bool operator==(const WWWOrigin& other) const
    {
        return scheme == other.scheme && host == other.host && port == other.port;
    }
};

// Copies the text and returns libcurl's buffer with curl_free. A missing part and a failed read
// both give an empty string, so callers cannot tell them apart.
std::string WWWUrlPart(CURLU* url, CURLUPart part, unsigned flags)
{
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr)
        return std::string();
    std::string result(text);
    curl_free(text);
    return result;
}

// Brings both sides of a comparison to one form: an https URL with the host "Example" and no port
// equals one with the host "example" and port 443. A URL that cannot be parsed leaves the three
// parts empty.
WWWOrigin WWWOriginOf(const std::string& text)
{
    WWWOrigin origin;
    CURLU* url = curl_url();
    if (curl_url_set(url, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK)
    {
        origin.scheme = WWWUrlPart(url, CURLUPART_SCHEME, 0);
        origin.host = WWWUrlPart(url, CURLUPART_HOST, 0);
        std::transform(origin.host.begin(), origin.host.end(), origin.host.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // The flag fills in the scheme's usual port when the URL names none.
        origin.port = WWWUrlPart(url, CURLUPART_PORT, CURLU_DEFAULT_PORT);
    }
    curl_url_cleanup(url);
    return origin;
}

// Gives the lower-case text before the first colon, so "HTTP:" yields "http". A character that no
// scheme may hold yields an empty string, as "/a:b" does at its slash. Text without a colon comes
// back whole. The argument must not be null.
std::string WWWSchemeOf(const char* text)
{
    std::string scheme;
    for (const char* c = text; *c != '\0' && *c != ':'; ++c)
    {
        if (!std::isalnum(static_cast<unsigned char>(*c)) && *c != '+' && *c != '-' && *c != '.')
            return std::string();
        scheme.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*c))));
    }
    return scheme;
}

// Takes the credentials out of the URL; the rest (query included) stays.
void WWWExtractCredentials(const char* text, std::string& outURL, std::string& outUser, std::string& outPassword)
{
    // Set first, so a URL that libcurl cannot parse is kept as given, without credentials, and
    // fails later when the request runs.
    outURL = text;
    CURLU* url = curl_url();
    if (curl_url_set(url, CURLUPART_URL, text, CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK)
    {
        // Decoded, because the URL holds these escaped: "a%40b" is the user "a@b".
        outUser = WWWUrlPart(url, CURLUPART_USER, CURLU_URLDECODE);
        outPassword = WWWUrlPart(url, CURLUPART_PASSWORD, CURLU_URLDECODE);
        if (!outUser.empty() || !outPassword.empty())
        {
            // A null value clears the part. The URL is rebuilt only when it held credentials, so
            // any other keeps its exact spelling.
            curl_url_set(url, CURLUPART_USER, nullptr, 0);
            curl_url_set(url, CURLUPART_PASSWORD, nullptr, 0);
            const std::string rebuilt = WWWUrlPart(url, CURLUPART_URL, 0);
            if (!rebuilt.empty())
                outURL = rebuilt;
        }
    }
    curl_url_cleanup(url);
}

// --- Errors -------------------------------------------------------------
struct WWWError
{
    // Negative here, while an HTTP status reported through the same callback is positive.
    // _shellFetchURL tells the two apart by the sign. The text points to a literal, so copies of
    // the struct stay valid.
    int64_t code;
    const char* text;
};

const WWWError kWWWCancelled = {-999, "The request was cancelled."};
const WWWError kWWWTimedOut = {-1001, "The request timed out."};
const WWWError kWWWBadURL = {-1000, "The URL is not valid."};
const WWWError kWWWUnsupportedURL = {-1002, "The URL's scheme is not supported."};
const WWWError kWWWHostNotFound = {-1003, "No server with the requested host name was found."};
const WWWError kWWWCannotConnect = {-1004, "The server could not be connected to."};
const WWWError kWWWConnectionLost = {-1005, "The network connection was lost."};
const WWWError kWWWTooManyRedirects = {-1007, "The request was redirected too many times."};
const WWWError kWWWOffline = {-1009, "The network is not reachable."};
const WWWError kWWWBadRedirect = {-1010, "The request was redirected to a URL that cannot be followed."};
const WWWError kWWWFileMissing = {-1100, "The requested file does not exist."};
const WWWError kWWWFileIsFolder = {-1101, "The requested file is a folder."};
const WWWError kWWWFileRefused = {-1102, "The requested file may not be read."};
const WWWError kWWWSecureFailed = {-1200, "A secure connection to the server could not be made."};
const WWWError kWWWUntrusted = {-1202, "The server's certificate is not trusted."};
const WWWError kWWWUnknown = {-1, "The request failed."};
// Shares -1000 with the bad URL, as the two response errors below share -1011; only the texts tell
// them apart.
const WWWError kWWWBadHeader = {-1000, "A request header contains a line break or a NUL byte."};
const WWWError kWWWBadResponse = {-1011, "The server's response could not be read."};
const WWWError kWWWResponseHeadTooLarge = {-1011, "The server's response header is too large."};

WWWError WWWErrorForCurl(CURLcode result, long osErrno)
{
    switch (result)
    {
    // Follows from WWWProgress returning 1. The run loop leaves before this mapping when the
    // request was aborted, and during shut-down the report is dropped.
    case CURLE_ABORTED_BY_CALLBACK: return kWWWCancelled;
    case CURLE_OPERATION_TIMEDOUT: return kWWWTimedOut;
    case CURLE_URL_MALFORMAT: return kWWWBadURL;
    case CURLE_UNSUPPORTED_PROTOCOL: return kWWWUnsupportedURL;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return kWWWHostNotFound;
    case CURLE_COULDNT_CONNECT:
        // libcurl has one code for all failed connects; the system's error number separates having
        // no network from a server that does not answer.
        return osErrno == ENETUNREACH || osErrno == ENETDOWN ? kWWWOffline : kWWWCannotConnect;
    case CURLE_TOO_MANY_REDIRECTS: return kWWWTooManyRedirects;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM: return kWWWConnectionLost;
    case CURLE_WEIRD_SERVER_REPLY: return kWWWBadResponse;
    case CURLE_PEER_FAILED_VERIFICATION: return kWWWUntrusted;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_USE_SSL_FAILED: return kWWWSecureFailed;
    // A write error lands here too. That is what libcurl returns when a callback stops a transfer
    // on purpose, so the run loop must look at the hop's refusal and action before it maps the
    // result.
    default: return kWWWUnknown;
    }
}

// --- File URLs ----------------------------------------------------------
bool WWWPathInside(const std::filesystem::path& path, const char* root)
{
    // A null or empty root contains nothing, so a folder that is not set allows no file.
    if (root == nullptr || root[0] == '\0')
        return false;
    std::error_code error;
    // The root is resolved the same way as the caller's path, which must already be canonical;
    // otherwise a symbolic link in the root would make equal folders look different.
    const std::filesystem::path canonicalRoot = std::filesystem::weakly_canonical(root, error);
    if (error)
        return false;
    // Compares whole components instead of characters, so "/data/app" does not contain
    // "/data/application/x". A path equal to the root counts as inside.
    auto rootPart = canonicalRoot.begin();
    auto pathPart = path.begin();
    for (; rootPart != canonicalRoot.end(); ++rootPart, ++pathPart)
    {
        if (rootPart->empty())
            continue;
        if (pathPart == path.end() || *pathPart != *rootPart)
            return false;
    }
    return true;
}

void WWWRunFileRequest(ShellWWWRequestState& state)
{
    CURLU* url = curl_url();
    std::string host, path;
    const bool parsed = curl_url_set(url, CURLUPART_URL, state.request.url.c_str(), 0) == CURLUE_OK;
    if (parsed)
    {
        host = WWWUrlPart(url, CURLUPART_HOST, 0);
        path = WWWUrlPart(url, CURLUPART_PATH, CURLU_URLDECODE);
    }
    curl_url_cleanup(url);
    if (!parsed || (!host.empty() && host != "localhost") || path.empty() || path[0] != '/' ||
        path.find('\0') != std::string::npos)
        return WWWFail(state, kWWWBadURL.code, kWWWBadURL.text);

    std::error_code error;
    // Resolves ".." and symbolic links before the folder check, so "/bundle/../other" is judged as
    // "/other". It accepts a path that does not exist, which keeps a missing file apart from a
    // refused one.
    const std::filesystem::path normalised = std::filesystem::weakly_canonical(path, error);
    if (error)
        return WWWFail(state, kWWWFileRefused.code, kWWWFileRefused.text);
    // This comes before the look at the file itself: a path outside the three folders gives -1102
    // whether or not something is there, and -1100 is only given for a path inside them.
    if (!WWWPathInside(normalised, ShellGetBundlePath()) && !WWWPathInside(normalised, ShellGetDocumentsPath()) &&
        !WWWPathInside(normalised, ShellGetLibraryPath()))
        return WWWFail(state, kWWWFileRefused.code, kWWWFileRefused.text);
    const std::filesystem::file_status status = std::filesystem::status(normalised, error);
    if (!std::filesystem::exists(status))
        return WWWFail(state, kWWWFileMissing.code, kWWWFileMissing.text);
    if (std::filesystem::is_directory(status))
        return WWWFail(state, kWWWFileIsFolder.code, kWWWFileIsFolder.text);
    std::ifstream file(normalised, std::ios::binary);
    const uint64_t size = std::filesystem::file_size(normalised, error);
    if (!file || error)
        return WWWFail(state, kWWWFileRefused.code, kWWWFileRefused.text);

    // A file has no response head, so success is shown as status 200 with a null header text.
    // Receivers have to accept that null.
    WWWReport(state, [&]() {
        if (state.callbacks.onResponse != nullptr)
            state.callbacks.onResponse(state.udata, 200, size, nullptr);
    });
    std::vector<char> chunk(64 * 1024);
    for (;;)
    {
        file.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        // The last read usually comes up short and sets the stream's fail bit, so the byte count
        // decides, not the stream's state. A file of 150000 bytes arrives as 65536, 65536 and
        // 18928 bytes, and the next read gives 0. An empty file brings a response and the finish,
        // but no data.
        const size_t got = static_cast<size_t>(file.gcount());
        if (got == 0)
            break;
        const bool reported = WWWReport(state, [&]() {
            if (state.callbacks.onReceiveData != nullptr)
                state.callbacks.onReceiveData(state.udata, chunk.data(), got, size);
        });
        // The request was aborted or the queues are closing: it ends without an error or a
        // finished report.
        if (!reported)
            return WWWEndRequest(state);
    }
    // Tests only the bad bit, because reaching the end of the file sets the fail bit as well.
    if (file.bad())
        return WWWFail(state, kWWWFileRefused.code, kWWWFileRefused.text);
    WWWFinish(state);
}

// --- HTTP(S) ------------------------------------------------------------
enum WWWHopAction
{
    // The header callback picks one of these while the transfer runs, and the run loop acts on it
    // once libcurl has returned. Except for the first, they stop the transfer before its body;
    // with the last, the request has already been reported and ended.
    kWWWHopDeliver = 0,
    kWWWHopRedirect,
    kWWWHopAnswerChallenge,
    kWWWHopReportedRedirect,
};

struct WWWHop
{
    // One transfer's working data, on the stack of WWWRunWebRequest. libcurl's callbacks get it as
    // their user pointer and run on that same thread inside curl_easy_perform, so it needs no
    // lock.
    ShellWWWRequestState* state = nullptr;
    QuarnWWWConnectionDelegate* delegate = nullptr;
    CURL* curl = nullptr;
    std::string url;
    // False once a redirect has led away from the first URL's origin; the user and password from
    // the URL are then no longer offered.
    bool originalOrigin = true;
    // Tells a 401 that asks for credentials from one that turns down those just sent.
    bool credentialsInUse = false;
    int64_t status = 0;
    // The latest head's fields in order of arrival, with repeated names joined into one. An index
    // refers to places here, so entries must not be removed or reordered singly.
    std::vector<ShellWWWHeaderField> fields;
    // Each field's place in fields by its lower-case name.
    std::unordered_map<std::string, size_t> fieldIndex;
    // Unlike the fields, these two are not reset by a new status line, so a long run of interim
    // heads also reaches the limits.
    size_t headLines = 0;
    size_t headBytes = 0;
    // The head was refused (too large, or a folded first line).
    const WWWError* refusal = nullptr;
    bool headersComplete = false;
    bool responseReported = false;
    WWWHopAction action = kWWWHopDeliver;
    std::string location;
    std::string challengeMethod;
    std::string challengeUser;
    std::string challengePassword;
    curl_off_t lastUploaded = -1;
};

// The absolute URL of a reference from a base URL; empty when either is not
// a URL.
std::string WWWResolve(const std::string& base, const std::string& reference)
{
    // Setting a reference on a handle that already holds a URL resolves it: "c" against the path
    // "/a/b" becomes "/a/c". Other schemes are let through here so that the redirect code can
    // refuse them with -1010; an empty result ends the same way.
    std::string resolved;
    CURLU* url = curl_url();
    if (curl_url_set(url, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
        curl_url_set(url, CURLUPART_URL, reference.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK)
        resolved = WWWUrlPart(url, CURLUPART_URL, 0);
    curl_url_cleanup(url);
    return resolved;
}

bool WWWIsRedirectStatus(int64_t status)
{
    // Other 3xx codes, such as 300 and 304, are delivered as ordinary responses.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string WWWLowerCase(const std::string& text)
{
    std::string lower = text;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// The pointer leads into hop.fields and is valid only until that vector changes.
const ShellWWWHeaderField* WWWFindField(const WWWHop& hop, const char* name)
{
    const auto found = hop.fieldIndex.find(WWWLowerCase(name));
    return found == hop.fieldIndex.end() ? nullptr : &hop.fields[found->second];
}

std::string WWWHeaderText(int64_t status, const std::vector<ShellWWWHeaderField>& fields)
{
    std::string text;
    text.reserve(1024);
    char line[128];
    // The protocol is a fixed text and the wording comes from ShellWWWStatusText, not from the
    // server: a 404 starts with "Status: HTTP/1.1 404 not found".
    std::snprintf(line, sizeof(line), "Status: HTTP/1.1 %d %s\n", static_cast<int>(status), ShellWWWStatusText(status));
    text += line;
    for (const ShellWWWHeaderField& field : fields)
    {
        text += field.name;
        text += ": ";
        text += field.value;
        text += '\n';
    }
    return text;
}

void WWWReportResponse(WWWHop& hop, uint64_t expectedLength)
{
    // Set even if the report is then dropped, so the response is not tried again when more data
    // arrives or the transfer ends.
    hop.responseReported = true;
    ShellWWWRequestState& state = *hop.state;
    const std::string text = WWWHeaderText(hop.status, hop.fields);
    WWWReport(state, [&]() {
        // A status of 400 or more is reported as an error first and then as a response, and its
        // body still follows. The header text lives only until the callbacks return.
        if (hop.status >= 400 && state.callbacks.onError != nullptr)
            state.callbacks.onError(state.udata, hop.status, ShellWWWStatusText(hop.status));
        if (state.callbacks.onResponse != nullptr)
            state.callbacks.onResponse(state.udata, hop.status, expectedLength, text.c_str());
    });
}

uint64_t WWWExpectedLength(WWWHop& hop)
{
    // libcurl leaves -1 when the server gave no length. Callers get 0 for that, for an empty body
    // and for any 3xx status, so 0 must not be read as "no data will come". The handle must still
    // be open.
    curl_off_t length = -1;
    curl_easy_getinfo(hop.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length <= 0 || (hop.status >= 300 && hop.status <= 399))
        return 0;
    return static_cast<uint64_t>(length);
}

// Drops line breaks and NUL bytes, so one field cannot look like two lines in the header text or
// cut it short as a C string.
std::string WWWCleanField(const char* begin, const char* end)
{
    std::string text;
    for (const char* c = begin; c != end; ++c)
    {
        if (*c != '\r' && *c != '\n' && *c != '\0')
            text.push_back(*c);
    }
    return text;
}

// Decides what a complete response head means for the request.
bool WWWHeadersComplete(WWWHop& hop)
{
    // True lets the transfer go on to the body; false makes the header callback stop it, with the
    // reason in hop.action.
    ShellWWWRequestState& state = *hop.state;
    // An interim head is not the answer yet: the next status line clears its fields and starts
    // again.
    if (hop.status >= 100 && hop.status < 200)
        return true;
    hop.headersComplete = true;
    if (WWWIsRedirectStatus(hop.status) && WWWFindField(hop, "Location") != nullptr)
    {
        hop.location = WWWResolve(hop.url, WWWFindField(hop, "Location")->value);
        const std::string scheme = WWWSchemeOf(hop.location.c_str());
        // Even when redirects are left to the caller, a target that is not http or https goes to
        // the run loop, which fails it with -1010.
        if (!state.manuallyHandleRedirect || (scheme != "http" && scheme != "https"))
        {
            hop.action = kWWWHopRedirect;
            return false;
        }
        hop.action = kWWWHopReportedRedirect;
        // The caller gets the absolute URL, so it need not know the address the reference was
        // relative to.
        for (ShellWWWHeaderField& field : hop.fields)
        {
            if (WWWEqualsIgnoringCase(field.name, "Location"))
            {
                field.name = "Location";
                field.value = WWWCleanField(hop.location.data(), hop.location.data() + hop.location.size());
            }
        }
        // The redirect is the whole result here: the caller gets onResponse but no onFinished.
        // Reports are closed before the waiters are woken.
        WWWReportResponse(hop, 0);
        {
            std::lock_guard<std::recursive_mutex> lock(state.reportMutex);
            state.reportsClosed = true;
        }
        WWWEndRequest(state);
        return false;
    }
    // Credentials that were just refused are not tried again: this 401 is counted and delivered
    // with its body, which keeps the hops from looping.
    if (hop.status == 401 && hop.credentialsInUse)
        ++state.retryCount;
    if (hop.status == 401 && !hop.credentialsInUse)
    {
        const ShellWWWHeaderField* offer = WWWFindField(hop, "WWW-Authenticate");
        if (offer == nullptr)
            return true;
        ShellWWWChallenge challenge;
        // The scheme is the first word of the offer: "Digest realm=x" gives "Digest". Without a
        // space the whole value is taken.
        challenge.authenticationMethod = offer->value.substr(0, offer->value.find(' '));
        const WWWOrigin origin = WWWOriginOf(state.request.url);
        challenge.host = origin.host;
        challenge.port = std::atoi(origin.port.c_str());
        challenge.previousFailureCount = state.retryCount;
        // True means the delegate has decided, either to send its credential or to let the 401 be
        // delivered. False leaves the decision to the user and password from the URL.
        if (hop.delegate->HandleAuthenticationChallenge(challenge))
        {
            if (challenge.useCredential)
            {
                hop.challengeMethod = challenge.authenticationMethod;
                hop.challengeUser = challenge.user;
                hop.challengePassword = challenge.password;
                hop.action = kWWWHopAnswerChallenge;
                return false;
            }
            return true;
        }
        // The URL's credentials are used for the first undecided 401 only, on the original origin,
        // and only if both parts are present. Basic also needs https, because it sends the
        // password in a readable form. Otherwise the 401 is delivered.
        const int32_t retries = ++state.retryCount;
        const bool basic = WWWEqualsIgnoringCase(challenge.authenticationMethod, "Basic");
        if (retries == 1 && hop.originalOrigin && !state.user.empty() && !state.password.empty() &&
            (!basic || origin.scheme == "https"))
        {
            hop.challengeMethod = challenge.authenticationMethod;
            hop.challengeUser = state.user;
            hop.challengePassword = state.password;
            hop.action = kWWWHopAnswerChallenge;
            return false;
        }
    }
    return true;
}

size_t WWWHeaderLine(char* buffer, size_t size, size_t count, void* user)
{
    WWWHop& hop = *static_cast<WWWHop*>(user);
    // The buffer is not NUL-terminated, so parsing works on begin and end. Returning anything but
    // this length makes libcurl give up the transfer.
    const size_t length = size * count;
    if (hop.state->shouldAbort)
        return 0;
    const char* begin = buffer;
    const char* end = buffer + length;
    // Strips the line end, so the blank line that closes a head shows as begin == end.
    while (end != begin && (end[-1] == '\n' || end[-1] == '\r'))
        --end;
    // Every line of every head counts (interim 1xx heads too).
    hop.headBytes += length;
    if (++hop.headLines > kWWWMaxHeaderLines || hop.headBytes > kWWWMaxHeaderBytes)
    {
        hop.refusal = &kWWWResponseHeadTooLarge;
        return 0;
    }
    if (length >= 5 && std::strncmp(begin, "HTTP/", 5) == 0)
    {
        // A new status line starts a new head; fields of an interim head must not mix with those
        // of the final one.
        hop.fields.clear();
        hop.fieldIndex.clear();
        hop.headersComplete = false;
        const char* space = static_cast<const char*>(std::memchr(begin, ' ', static_cast<size_t>(end - begin)));
        // In "HTTP/1.1 404 Not Found" the number is read after the first space, giving 404. A line
        // without a space gives status 0.
        hop.status = space != nullptr ? std::atoi(std::string(space + 1, end).c_str()) : 0;
        return length;
    }
    if (begin == end)
        return WWWHeadersComplete(hop) ? length : 0;
    if ((*begin == ' ' || *begin == '\t') && hop.fields.empty())
    {
        // A head whose first field line is folded continues nothing: no
        // field of this response to add it to.
        hop.refusal = &kWWWBadResponse;
        return 0;
    }
    if (*begin == ' ' || *begin == '\t')
    {
        // A folded line continues the last field after one space.
        while (begin != end && (*begin == ' ' || *begin == '\t'))
            ++begin;
        hop.fields.back().value += ' ';
        hop.fields.back().value += WWWCleanField(begin, end);
        return length;
    }
    const char* colon = static_cast<const char*>(std::memchr(begin, ':', static_cast<size_t>(end - begin)));
    if (colon == nullptr)
        return length;
    // Only the name before the first colon is split off, so a value may hold colons of its own. A
    // line without any was skipped above.
    std::string name = WWWCleanField(begin, colon);
    const char* value = colon + 1;
    while (value != end && (*value == ' ' || *value == '\t'))
        ++value;
    std::string text = WWWCleanField(value, end);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    // The index stored is the place that the push_back below will fill, so the two must stay
    // together. If the name is known in any letter case, nothing is inserted and the value joins
    // the first field: "X-A: 1" and "x-a: 2" become "X-A: 1, 2".
    const auto placed = hop.fieldIndex.emplace(WWWLowerCase(name), hop.fields.size());
    if (!placed.second)
    {
        ShellWWWHeaderField& field = hop.fields[placed.first->second];
        field.value += ", ";
        field.value += text;
        return length;
    }
    hop.fields.push_back(ShellWWWHeaderField{std::move(name), std::move(text)});
    return length;
}

size_t WWWBodyData(char* buffer, size_t size, size_t count, void* user)
{
    WWWHop& hop = *static_cast<WWWHop*>(user);
    ShellWWWRequestState& state = *hop.state;
    const size_t length = size * count;
    // A body is wanted only for a response that is being delivered; the body of a challenge or a
    // redirect must not reach the engine.
    if (state.shouldAbort || hop.action != kWWWHopDeliver)
        return 0;
    const uint64_t expected = WWWExpectedLength(hop);
    // The response is reported with the first data, so onResponse comes before any onReceiveData.
    if (!hop.responseReported)
        WWWReportResponse(hop, expected);
    const bool reported = WWWReport(state, [&]() {
        if (state.callbacks.onReceiveData != nullptr)
            state.callbacks.onReceiveData(state.udata, buffer, length, expected);
    });
    return reported ? length : 0;
}

int WWWProgress(void* user, curl_off_t, curl_off_t, curl_off_t uploadTotal, curl_off_t uploaded)
{
    WWWHop& hop = *static_cast<WWWHop*>(user);
    ShellWWWRequestState& state = *hop.state;
    // libcurl makes this call even while no data moves, so this is how an abort or the process's
    // exit stops a stalled transfer. A result other than 0 ends it.
    if (state.shouldAbort || WWWClosing())
        return 1;
    // Calls come far more often than the count changes; only real progress is reported.
    if (uploaded != hop.lastUploaded && uploaded > 0)
    {
        hop.lastUploaded = uploaded;
        WWWReport(state, [&]() {
            if (state.callbacks.onUploadProgress != nullptr)
                state.callbacks.onUploadProgress(state.udata, static_cast<uint64_t>(uploaded),
                                                 static_cast<uint64_t>(uploadTotal));
        });
    }
    return 0;
}

// The caller owns the list and frees it after the transfer, because libcurl refers to it instead
// of copying it.
curl_slist* WWWHeaderList(const ShellWWWHeaders& headers, bool keepCredentials)
{
    curl_slist* list = nullptr;
    for (const ShellWWWHeaderField& field : headers)
    {
        // libcurl works out the length from the body it sends; one given here could contradict it,
        // for instance after a redirect dropped the body.
        if (WWWEqualsIgnoringCase(field.name, "Content-Length"))
            continue;
        // Once a redirect has left the first origin, another server must not receive the caller's
        // authorization or cookies.
        if (!keepCredentials &&
            (WWWEqualsIgnoringCase(field.name, "Authorization") || WWWEqualsIgnoringCase(field.name, "Cookie")))
            continue;
        // libcurl reads "Name:" without a value as an order to remove the header; "Name;" sends it
        // empty.
        const std::string line = field.value.empty() ? field.name + ";" : field.name + ": " + field.value;
        list = curl_slist_append(list, line.c_str());
    }
    // No "Expect: 100-continue" pause before bodies.
    return curl_slist_append(list, "Expect:");
}

void WWWRunWebRequest(QuarnWWWConnectionDelegate& delegate)
{
    // The loop below makes one transfer per pass. An answered challenge repeats the URL and a
    // redirect changes it; every other outcome leaves the loop.
    ShellWWWRequestState& state = delegate.State();
    std::string url = state.request.url;
    std::string method = state.request.method;
    bool hasBody = state.hasBody;
    const WWWOrigin firstOrigin = WWWOriginOf(url);
    // Never set back to true, so a chain that leaves the first origin and returns does not get the
    // credentials again.
    bool originalOrigin = true;
    int redirects = 0;
    std::string answerMethod, answerUser, answerPassword;
    bool answering = false;
    std::string caFile;
    int32_t idleTimeout = 60;
    {
        WWWSettings& settings = Settings();
        std::lock_guard<std::mutex> lock(settings.mutex);
        // Copied once, so all hops of a request use the same settings even if these change
        // meanwhile.
        caFile = settings.caFile;
        idleTimeout = settings.idleTimeout;
    }
    for (;;)
    {
        // Each hop on a handle of its own: nothing of a response read before
        // (a challenge's, a redirect's) stays in libcurl's state when the
        // next one is read (libcurl 7.88's header store could keep a freed
        // field of the last response and unfold a folded first line into
        // it).
        CURL* curl = curl_easy_init();
        if (curl == nullptr)
        {
            WWWFail(state, kWWWUnknown.code, kWWWUnknown.text);
            break;
        }
        WWWHop hop;
        hop.state = &state;
        hop.delegate = &delegate;
        hop.curl = curl;
        hop.url = url;
        hop.originalOrigin = originalOrigin;
        hop.credentialsInUse = answering;
        curl_slist* headers = WWWHeaderList(state.request.headers, originalOrigin);
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        // Keeps libcurl from using signals for its timeouts, which would not work with transfers
        // on many threads.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        // Redirects are followed by this loop instead, which applies the rules for credentials,
        // method and scheme.
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!caFile.empty())
            curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(idleTimeout));
        // Less than one byte per second for idleTimeout seconds counts as a timeout. A slow but
        // steady download can take as long as it needs.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(idleTimeout));
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &WWWHeaderLine);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &hop);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WWWBodyData);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &hop);
        // Progress calls are off by default; without this line WWWProgress would not run and a
        // stalled transfer could not be aborted.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &WWWProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &hop);
        // HEAD must be announced this way: its response may name a length, and libcurl would
        // otherwise wait for a body that never comes.
        if (method == "HEAD")
            curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
        else if (hasBody)
        {
            // The explicit size lets the body hold NUL bytes. libcurl does not copy the data, so
            // state.body must stay unchanged until the transfer is over. These options imply POST,
            // and any other method has to be named.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(state.body.size()));
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, state.body.data());
            if (method != "POST")
                curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
        }
        else if (method != "GET")
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
        if (answering)
        {
            // The scheme the server offered; Basic only over https.
            const bool https = WWWOriginOf(url).scheme == "https";
            // Over plain http Basic is taken out of the set, so a delegate's password is not sent
            // in a readable form either. An offer other than Basic or Digest leaves the choice to
            // libcurl.
            unsigned long methods = https ? CURLAUTH_ANY : (CURLAUTH_ANY & ~CURLAUTH_BASIC);
            if (WWWEqualsIgnoringCase(answerMethod, "Basic") && https)
                methods = CURLAUTH_BASIC;
            else if (WWWEqualsIgnoringCase(answerMethod, "Digest"))
                methods = CURLAUTH_DIGEST;
            curl_easy_setopt(curl, CURLOPT_HTTPAUTH, methods);
            curl_easy_setopt(curl, CURLOPT_USERNAME, answerUser.c_str());
            curl_easy_setopt(curl, CURLOPT_PASSWORD, answerPassword.c_str());
        }
        // Blocks until this hop ends; the header, body and progress callbacks run inside it.
        const CURLcode result = curl_easy_perform(curl);
        curl_slist_free_all(headers);
        long osErrno = 0;
        curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &osErrno);
        long responseCode = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &responseCode);
        if (!hop.responseReported)
            hop.status = responseCode;
        // Read before the handle is closed, since it asks libcurl for the length.
        const uint64_t expectedLength = WWWExpectedLength(hop);
        curl_easy_cleanup(curl);
        hop.curl = nullptr;
        // This and the next three checks come before the one on result: a callback that stopped
        // the transfer on purpose leaves a libcurl error behind that would otherwise be reported
        // as a failure.
        if (state.shouldAbort || hop.action == kWWWHopReportedRedirect)
            break;
        if (hop.refusal != nullptr)
        {
            WWWFail(state, hop.refusal->code, hop.refusal->text);
            break;
        }
        if (hop.action == kWWWHopAnswerChallenge)
        {
            // The next pass sends the same URL, method and body again, now with credentials. A
            // second 401 is then delivered, not answered.
            answering = true;
            answerMethod = hop.challengeMethod;
            answerUser = hop.challengeUser;
            answerPassword = hop.challengePassword;
            continue;
        }
        if (hop.action == kWWWHopRedirect)
        {
            const std::string scheme = WWWSchemeOf(hop.location.c_str());
            if (scheme != "http" && scheme != "https")
            {
                WWWFail(state, kWWWBadRedirect.code, kWWWBadRedirect.text);
                break;
            }
            if (++redirects > kWWWMaxRedirects)
            {
                WWWFail(state, kWWWTooManyRedirects.code, kWWWTooManyRedirects.text);
                break;
            }
            // Compared with the first URL, not with the last hop, since the credentials and
            // headers were given for that one.
            if (!(WWWOriginOf(hop.location) == firstOrigin))
                originalOrigin = false;
            // As browsers do: 303 turns into GET, and so do 301 and 302 after a POST.
            if ((hop.status == 303 && method != "HEAD") || ((hop.status == 301 || hop.status == 302) && method == "POST"))
            {
                // The body goes along with the method. A 307 or 308 keeps both, so the next server
                // receives the body again.
                method = "GET";
                hasBody = false;
            }
            url = hop.location;
            // An accepted answer is kept for redirects within the first origin and dropped when
            // the request leaves it.
            answering = answering && originalOrigin;
            continue;
        }
        if (result != CURLE_OK)
        {
            const WWWError error = WWWErrorForCurl(result, osErrno);
            WWWFail(state, error.code, error.text);
            break;
        }
        // Without body data, as with HEAD or a 204, WWWBodyData never ran, so the response is
        // reported here, before the finish.
        if (!hop.responseReported)
            WWWReportResponse(hop, expectedLength);
        WWWFinish(state);
        break;
    }
    // An abort ended the request already; make sure every path ends it.
    WWWEndRequest(state);
}

void WWWRunRequest(QuarnWWWConnectionDelegate& delegate, bool file)
{
    ShellWWWRequestState& state = delegate.State();
    // A request aborted while it waited in the queue ends here, with no report and no connection
    // made.
    if (state.shouldAbort)
        return WWWEndRequest(state);
    if (!state.headerError.empty())
        return WWWFail(state, kWWWBadHeader.code, kWWWBadHeader.text);
    if (file)
        WWWRunFileRequest(state);
    else
        WWWRunWebRequest(delegate);
}

// --- The fetch for the shell's own callers ------------------------------
void WWWFetchResponse(void* udata, int64_t status, uint64_t, const char* headerText)
{
    // The result sits on the stack of ShellWWWFetch and is written from a queue thread. This works
    // because that function waits for the end before it reads it.
    ShellWWWFetchResult& result = *static_cast<ShellWWWFetchResult*>(udata);
    result.status = status;
    result.headerText = headerText != nullptr ? headerText : "";
}
void WWWFetchData(void* udata, const void* bytes, size_t length, uint64_t)
{
    static_cast<ShellWWWFetchResult*>(udata)->body.append(static_cast<const char*>(bytes), length);
}
void WWWFetchError(void* udata, int64_t code, const char* text)
{
    ShellWWWFetchResult& result = *static_cast<ShellWWWFetchResult*>(udata);
    // A status of 400 or more arrives here as a positive code. A later failure of the transfer
    // overwrites it with a negative one.
    result.errorCode = code;
    result.errorText = text != nullptr ? text : "";
}
}  // namespace

// --- The delegate -----------------------------------------------------------
QuarnWWWConnectionDelegate::QuarnWWWConnectionDelegate() : m_State(new ShellWWWRequestState()) {}
// The state goes with the delegate, so holders must give up their reference through Release()
// instead of deleting the object while the queue may still use it.
QuarnWWWConnectionDelegate::~QuarnWWWConnectionDelegate() { delete m_State; }
// Declining is the default; the URL's own user and password are then considered.
bool QuarnWWWConnectionDelegate::HandleAuthenticationChallenge(ShellWWWChallenge&) { return false; }
const std::string& QuarnWWWConnectionDelegate::GetURL() const { return m_State->url; }
const std::string& QuarnWWWConnectionDelegate::GetUser() const { return m_State->user; }
const std::string& QuarnWWWConnectionDelegate::GetPassword() const { return m_State->password; }
void* QuarnWWWConnectionDelegate::GetUData() const { return m_State->udata; }
bool QuarnWWWConnectionDelegate::ShouldAbort() const { return m_State->shouldAbort; }
bool QuarnWWWConnectionDelegate::ManuallyHandleRedirect() const { return m_State->manuallyHandleRedirect; }
int32_t QuarnWWWConnectionDelegate::GetRetryCount() const { return m_State->retryCount; }
// Relaxed order is enough here, because the caller already holds a reference that keeps the object
// alive.
void QuarnWWWConnectionDelegate::Retain() { m_State->references.fetch_add(1, std::memory_order_relaxed); }
void QuarnWWWConnectionDelegate::Release()
{
    // The stronger order lets the thread that deletes see the writes other holders made before
    // their release.
    if (m_State->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

// Adds nothing to the base class, which declines. Certificate checks are the same for all
// delegates: WWWRunWebRequest turns them on for each hop.
bool QuarnWWWConnectionSelfSignedCertDelegate::HandleAuthenticationChallenge(ShellWWWChallenge& challenge)
{
    return QuarnWWWConnectionDelegate::HandleAuthenticationChallenge(challenge);
}

// --- Settings ---------------------------------------------------------------
const ShellWWWEngineCallbacks* SetShellWWWEngineCallbacks(const ShellWWWEngineCallbacks* callbacks)
{
    WWWSettings& settings = Settings();
    std::lock_guard<std::mutex> lock(settings.mutex);
    // Returned so that a caller can put the former table back. Null is accepted; requests created
    // then start from a default table.
    const ShellWWWEngineCallbacks* previous = settings.engineCallbacks;
    settings.engineCallbacks = callbacks;
    return previous;
}

const ShellWWWEngineCallbacks* GetShellWWWEngineCallbacks()
{
    WWWSettings& settings = Settings();
    std::lock_guard<std::mutex> lock(settings.mutex);
    return settings.engineCallbacks;
}

void ShellWWWRegisterClass(const char* name, ShellWWWDelegateFactory delegateFactory,
                           const QuarnWWWRequestProvider* provider)
{
    if (name == nullptr)
        return;
    WWWSettings& settings = Settings();
    std::lock_guard<std::mutex> lock(settings.mutex);
    // Replaces an earlier entry of the same name, built-in ones included. The provider is kept as
    // a pointer and must outlive its registration and any creation that uses it.
    settings.classes[name] = WWWSettings::Class{delegateFactory, provider};
}

void ShellWWWSetDelegateClassName(const char* name)
{
    WWWSettings& settings = Settings();
    std::lock_guard<std::mutex> lock(settings.mutex);
    // The name is not checked here. An unknown or empty one shows at the next creation, which logs
    // an assertion and returns null.
    settings.delegateClassName = name != nullptr ? name : "";
}

void ShellWWWSetRequestProviderClassName(const char* name)
{
    WWWSettings& settings = Settings();
    std::lock_guard<std::mutex> lock(settings.mutex);
    settings.providerClassName = name != nullptr ? name : "";
}

std::string ShellWWWGetDelegateClassName()
{
    WWWSettings& settings = Settings();
    std::lock_guard<std::mutex> lock(settings.mutex);
    // Returns a copy made under the lock, so a later change of the name does not affect the
    // caller.
    return settings.delegateClassName;
}

std::string ShellWWWGetRequestProviderClassName()
{
    WWWSettings& settings = Settings();
    std::lock_guard<std::mutex> lock(settings.mutex);
    return settings.providerClassName;
}

void ShellWWWSetCAFile(const char* path)
{
    WWWSettings& settings = Settings();
    std::lock_guard<std::mutex> lock(settings.mutex);
    // Null or empty leaves libcurl's default certificates in place. The value is read when a web
    // request starts to run, so a request that is still queued picks up a change.
    settings.caFile = path != nullptr ? path : "";
}

void ShellWWWSetIdleTimeout(int32_t seconds)
{
    WWWSettings& settings = Settings();
    std::lock_guard<std::mutex> lock(settings.mutex);
    // Zero or a negative number goes back to 60, since libcurl would take a zero as "no limit" for
    // a stalled transfer.
    settings.idleTimeout = seconds > 0 ? seconds : 60;
}

// --- Requests ---------------------------------------------------------------
QuarnWWWConnectionDelegate* ShellWWWCreateRequest(void* udata, const char* method, const ShellWWWHeaders* headers,
                                                  const char* url)
{
    const ShellWWWEngineCallbacks* callbacks = GetShellWWWEngineCallbacks();
    return ShellWWWCreateRequestWithCallbacks(callbacks != nullptr ? *callbacks : ShellWWWEngineCallbacks(), udata,
                                              method, headers, url);
}

QuarnWWWConnectionDelegate* ShellWWWCreateRequestWithCallbacks(const ShellWWWEngineCallbacks& callbacks, void* udata,
                                                               const char* method, const ShellWWWHeaders* headers,
                                                               const char* url)
{
    WWWGlobalInit();
    ShellWWWDelegateFactory factory = nullptr;
    const QuarnWWWRequestProvider* provider = nullptr;
    {
        // Both lookups happen under the lock, but the factory and provider are called after it is
        // released. The mutex is not recursive, so a factory that used the settings functions
        // would otherwise block itself.
        WWWSettings& settings = Settings();
        std::lock_guard<std::mutex> lock(settings.mutex);
        auto delegateClass = settings.classes.find(settings.delegateClassName);
        if (delegateClass != settings.classes.end())
            factory = delegateClass->second.factory;
        auto providerClass = settings.classes.find(settings.providerClassName);
        if (providerClass != settings.classes.end())
            provider = providerClass->second.provider;
    }
    if (factory == nullptr)
    {
        DebugLog("You MUST subclass QuarnWWWConnectionDelegate", 0, "Classes/Quarn/WWWConnection", 92, kLogModeAssert);
        return nullptr;
    }
    QuarnWWWConnectionDelegate* delegate = factory();
    ShellWWWRequestState& state = delegate->State();
    state.callbacks = callbacks;
    state.udata = udata;
    // From here on the URL carries no credentials, so neither the provider nor the request line
    // sees them; they are used only to answer a challenge.
    WWWExtractCredentials(url != nullptr ? url : "", state.url, state.user, state.password);
    if (WWWSchemeOf(state.url.c_str()) == "http")
        DebugLog(kWWWHttpNotice, 0, __FILE__, __LINE__, kLogModeLog);
    if (provider == nullptr)
    {
        DebugLog("You MUST implement QuarnWWWRequestProvider protocol", 0, "Classes/Quarn/WWWConnection", 105,
                 kLogModeAssert);
        // The delegate exists already at this point, so its one reference has to be given back.
        delegate->Release();
        return nullptr;
    }
    state.request = provider->AllocRequest(method, state.url, headers);
    // Runs after the provider, so headers it added are checked as well. A line break in a field
    // could start another header. A bad field does not stop the creation: the caller still gets a
    // delegate, and the error comes through onError when the request runs.
    for (const ShellWWWHeaderField& field : state.request.headers)
    {
        if (WWWHasLineBreakOrNul(field.name) || WWWHasLineBreakOrNul(field.value) ||
            field.name.find(':') != std::string::npos || field.name.empty())
            state.headerError = field.name;
    }
    // From now until the end ShellWWWIsDone is false and a wait blocks. Waiting for a request that
    // was never sent lasts until another thread aborts it.
    state.holdsRequest = true;
    state.hasCondition = true;
    return delegate;
}

void ShellWWWCreateOperationQueues() { Queues(); }

// Asking for the info also creates the queues, though no thread starts before the first operation.
ShellWWWQueueInfo ShellWWWGetWebQueueInfo() { return Queues().web.Info(); }
ShellWWWQueueInfo ShellWWWGetFileQueueInfo() { return Queues().file.Info(); }

void ShellWWWSendRequest(QuarnWWWConnectionDelegate* delegate, const void* body, uint64_t length, bool synchronous)
{
    if (delegate == nullptr)
        return;
    ShellWWWRequestState& state = delegate->State();
    // Only the first send counts; the exchange settles it even if two threads send at once.
    if (state.sent.exchange(true))
        return;
    if (body != nullptr && length > 0)
    {
        // Copied, so the caller may free its buffer as soon as this returns.
        state.body.assign(static_cast<const char*>(body), static_cast<size_t>(length));
        state.hasBody = true;
    }
    if (synchronous)
        state.manuallyHandleRedirect = true;
    // Uses the provider's URL, which may differ from the one the request was created with.
    const bool file = WWWSchemeOf(state.request.url.c_str()) == "file";
    WWWQueues& queues = Queues();
    // Taken before Add, because the operation may run and release its reference before Add
    // returns.
    delegate->Retain();
    (file ? queues.file : queues.web).Add([delegate, file]() {
        WWWRunRequest(*delegate, file);
        delegate->Release();
    });
    // The callbacks still run on a queue thread while this one waits, so a caller must not hold a
    // lock that a callback needs.
    if (synchronous)
        ShellWWWWaitForCompletion(delegate);
}

bool ShellWWWIsDone(QuarnWWWConnectionDelegate* delegate)
{
    if (delegate == nullptr)
        return true;
    ShellWWWRequestState& state = delegate->State();
    std::lock_guard<std::mutex> lock(state.endMutex);
    return !state.holdsRequest;
}

void ShellWWWWaitForCompletion(QuarnWWWConnectionDelegate* delegate)
{
    if (delegate == nullptr)
        return;
    ShellWWWRequestState& state = delegate->State();
    std::unique_lock<std::mutex> lock(state.endMutex);
    // The end clears this flag, so waiting for a finished request returns at once.
    if (!state.hasCondition)
        return;
    state.ended.wait(lock, [&state]() { return !state.holdsRequest; });
}

void ShellWWWAbortRequest(QuarnWWWConnectionDelegate* delegate)
{
    if (delegate == nullptr)
        return;
    ShellWWWRequestState& state = delegate->State();
    {
        // Waits for a callback that is running on another thread; after that none will start. The
        // caller must therefore not hold a lock that such a callback takes.
        std::lock_guard<std::recursive_mutex> lock(state.reportMutex);
        state.shouldAbort = true;
    }
    // Waiters wake now, although the transfer itself stops only at its next libcurl callback.
    // onFinished is not called for an aborted request.
    WWWEndRequest(state);
}

void ShellWWWDestroyRequest(QuarnWWWConnectionDelegate* delegate)
{
    if (delegate == nullptr)
        return;
    // The abort comes first, so no callback can use udata once this returns. The delegate is
    // deleted here or by the queue thread, whichever releases last, and the pointer must not be
    // used again.
    ShellWWWAbortRequest(delegate);
    delegate->Release();
}

// Gives fixed literals for the header text and for errors by status, so the result never needs
// freeing. A status not listed, such as 418, gives "unknown".
const char* ShellWWWStatusText(int64_t status)
{
    switch (status)
    {
    case 100: return "continue";
    case 101: return "switching protocols";
    case 200: return "no error";
    case 201: return "created";
    case 202: return "accepted";
    case 203: return "non-authoritative information";
    case 204: return "no content";
    case 205: return "reset content";
    case 206: return "partial content";
    case 300: return "multiple choices";
    case 301: return "moved permanently";
    case 302: return "found";
    case 303: return "see other";
    case 304: return "not modified";
    case 305: return "needs proxy";
    case 307: return "redirected";
    case 308: return "permanent redirect";
    case 400: return "bad request";
    case 401: return "unauthorized";
    case 402: return "payment required";
    case 403: return "forbidden";
    case 404: return "not found";
    case 405: return "method not allowed";
    case 406: return "unacceptable";
    case 407: return "proxy authentication required";
    case 408: return "request timed out";
    case 409: return "conflict";
    case 410: return "no longer exists";
    case 411: return "length required";
    case 412: return "precondition failed";
    case 413: return "request too large";
    case 414: return "requested URL too long";
    case 415: return "unsupported media type";
    case 416: return "requested range not satisfiable";
    case 417: return "expectation failed";
    case 429: return "too many requests";
    case 500: return "internal server error";
    case 501: return "unimplemented";
    case 502: return "bad gateway";
    case 503: return "service unavailable";
    case 504: return "gateway timed out";
    case 505: return "unsupported version";
    default: return "unknown";
    }
}

ShellWWWFetchResult ShellWWWFetch(const char* url)
{
    ShellWWWFetchResult result;
    ShellWWWEngineCallbacks callbacks;
    callbacks.onResponse = &WWWFetchResponse;
    callbacks.onReceiveData = &WWWFetchData;
    callbacks.onError = &WWWFetchError;
    QuarnWWWConnectionDelegate* delegate = ShellWWWCreateRequestWithCallbacks(callbacks, &result, "GET", nullptr, url);
    if (delegate == nullptr)
    {
        result.errorCode = kWWWUnknown.code;
        result.errorText = kWWWUnknown.text;
        return result;
    }
    // Sent as asynchronous and then waited for, because a synchronous send would hand back a
    // redirect instead of following it.
    ShellWWWSendRequest(delegate, nullptr, 0, false);
    ShellWWWWaitForCompletion(delegate);
    // Must come before the return: it rules out any further callback into the local result.
    ShellWWWDestroyRequest(delegate);
    return result;
}

extern "C" int32_t _shellFetchURL(const char* url, int64_t* outLength)
{
    const ShellWWWFetchResult result = ShellWWWFetch(url);
    // Set on failure too, to the number of bytes that arrived before it.
    if (outLength != nullptr)
        *outLength = static_cast<int64_t>(result.body.size());
    // Only negative codes mean that the request itself failed. A 404 also sets errorCode, but to
    // 404, so it falls through and is returned as the status.
    if (result.errorCode < 0)
        return static_cast<int32_t>(result.errorCode);
    return static_cast<int32_t>(result.status);
}
