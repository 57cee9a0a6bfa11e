// The web request core against loopback servers: the redirect table, the
// redirect limit, credentials dropped across origins, the default content
// type, HTTP errors, an abort from the main thread mid-body, an offline
// failure through a stand-in for the shell, content already at hand
// (nothing sent), bundles over plain http without a check, the setters'
// refusals, 50 concurrent requests with aborts and releases, and a sent
// request's completion queued for the main thread before the request shows
// itself done. Compiled on
// its own: the loopback server's OpenSSL headers declare names the engine's
// headers use too.
#include "Runtime/Network/WebRequest/QuarnWebRequest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Kits/Shell/ShellWWW.h"
#include "Kits/Shell/Testing/WWWTestServer.h"
#include "Runtime/Core/Jobs/BackgroundJobQueue.h"
#include "Runtime/Core/Testing/LogCapture.h"

namespace
{
// Absolute locations as they stand; "/path" against the base's origin.
bool TestResolver(const std::string& base, const std::string& location, std::string& resolved)
{
    if (location.compare(0, 7, "http://") == 0 || location.compare(0, 8, "https://") == 0)
    {
        resolved = location;
        return true;
    }
    // The empty check must come first, since the next test reads the first character. A relative
    // location such as "echo" is refused too.
    if (location.empty() || location[0] != '/')
        return false;
    const size_t end = base.find('/', base.find("://") + 3);
    resolved = base.substr(0, end) + location;
    return true;
}

// Polls about once a millisecond for 20000 tries, so a hang fails a test after 20 seconds or more
// instead of blocking the run. The condition is tested before each sleep, so one that already
// holds returns at once.
template<class Condition>
bool WaitFor(Condition condition)
{
    for (int i = 0; i < 20000; ++i)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Gives each test a freshly started module with the test's resolver and transport callbacks. Both
// are process-wide settings, so the previous values are kept here and put back afterwards.
class WebRequest_Request : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeWebRequestModule();
        m_PreviousCallbacks = SetShellWWWEngineCallbacks(&GetWebTransportCallbacks());
        m_PreviousResolver = SetWebRequestRedirectResolver(&TestResolver);
    }
    void TearDown() override
    {
        // The workers finish what requests released last still do (their
        // records are freed on a worker) before the next test or the
        // process's end takes the memory manager down.
        ShutdownWebRequestModule();
        // Restored after the shut-down, which joins the workers: the resolver is called on a
        // worker, so swapping it earlier could change the rules under a hop still running.
        SetWebRequestRedirectResolver(m_PreviousResolver);
        SetShellWWWEngineCallbacks(m_PreviousCallbacks);
    }

    // Sends and waits (bounded) for the end.
    static void Run(QuarnWebRequest* request)
    {
        // A failed ASSERT leaves this helper but not the test that called it, so the caller's own
        // checks still run after a timeout.
        ASSERT_EQ(request->Begin(), 0);
        ASSERT_TRUE(WaitFor([&] { return request->IsDone(); }));
    }
    static std::string Body(QuarnWebRequest* request)
    {
        DownloadHandler* handler = request->GetDownloadHandler();
        // The length is passed explicitly because the handler's data is raw bytes: a zero inside
        // the body must not cut it short.
        return handler == nullptr ? std::string()
                                  : std::string(reinterpret_cast<const char*>(handler->GetData()), handler->GetSize());
    }
    // The caller owns the reference returned and must release it. A null body means no upload
    // handler, and buffer = false leaves the download handler unset so that a test can attach its
    // own.
    static QuarnWebRequest* Make(const std::string& url, int32_t method, const char* body, bool buffer = true)
    {
        QuarnWebRequest* request = QuarnWebRequest::Create();
        EXPECT_NE(request, nullptr);
        request->SetUrl(url);
        request->SetMethod(method);
        if (body != nullptr)
        {
            UploadHandlerRaw* upload = UploadHandlerRaw::Create(body, std::strlen(body));
            request->SetUploadHandler(upload);
            // Gives up the creator's reference. The request keeps the handler alive from here on,
            // and tests read it through the request's getters long after this point.
            upload->Release();
        }
        if (buffer)
        {
            DownloadHandlerBuffer* download = DownloadHandlerBuffer::Create();
            request->SetDownloadHandler(download);
            download->Release();
        }
        return request;
    }

    const ShellWWWEngineCallbacks* m_PreviousCallbacks = nullptr;
    WebRequestRedirectResolver m_PreviousResolver = nullptr;
};

// Redirects by path: "/301" ... "/307" to "/echo", "/loop" to itself,
// "/nolocation" without a Location; "/echo" answers the method, the body and
// the content type.
wwwtest::Handler RedirectingHandler()
{
    return [](const wwwtest::Request& request, wwwtest::Connection& connection) {
        const std::string target = request.target;
        // The named paths must be matched before the last branch, which parses the path as a
        // status code: "/307" becomes 307, but std::stoi on "loop" would throw. The brackets in
        // the echo make a dropped body visible as "[]".
        if (target == "/echo")
            connection.Respond(200, "OK", "",
                               request.method + " [" + request.body + "] " + request.Header("Content-Type"));
        else if (target == "/missing")
            connection.Respond(404, "Not Found", "", "no page");
        else if (target == "/nolocation")
            connection.Respond(302, "Found", "", "");
        else if (target == "/loop")
            connection.Respond(302, "Found", "Location: /loop\r\n", "");
        else
            connection.Respond(std::stoi(target.substr(1)), "Moved", "Location: /echo\r\n", "");
    };
}
}  // namespace

// Runs each path to its end and reads the last hop's method, body and content type from the echoed
// text, then checks the ways a chain can fail.
TEST_F(WebRequest_Request, RedirectsKeepOrDropMethodAndBodyByTheirCode)
{
    wwwtest::Server server(RedirectingHandler());
    struct Case
    {
        const char* path;
        int32_t method;
        const char* expected;
    };
    // For "/301" the first hop posts "a=1" and the second posts nothing, hence "POST []". The
    // content type is still sent when the body is dropped, even on the hops turned into a GET.
    // "/echo" is the control without a redirect.
    const Case cases[] = {
        {"/301", kWebRequestMethodPost, "POST [] application/octet-stream"},
        {"/302", kWebRequestMethodPost, "GET [] application/octet-stream"},
        {"/303", kWebRequestMethodPut, "GET [] application/octet-stream"},
        {"/307", kWebRequestMethodPost, "POST [a=1] application/octet-stream"},
        {"/echo", kWebRequestMethodPost, "POST [a=1] application/octet-stream"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        // A new request for each case, because a request that has been sent refuses its setters
        // and a second Begin.
        QuarnWebRequest* request = Make(server.URL(c.path), c.method, "a=1");
        Run(request);
        EXPECT_EQ(request->GetState(), QuarnWebRequest::kStateDone);
        EXPECT_EQ(request->GetResult(), 0);
        // This is the last hop's code, so a followed 301 shows as 200; the redirect itself remains
        // in the list of responses.
        EXPECT_EQ(request->GetResponseCode(), 200);
        EXPECT_EQ(Body(request), c.expected);
        // One response per hop: the redirect and the echo make 2, a direct "/echo" makes 1.
        EXPECT_EQ(request->GetResponses().size(), std::string(c.path) == "/echo" ? 1u : 2u);
        // The request's URL moves along with the redirects and ends as the address that answered,
        // not the one set.
        EXPECT_EQ(request->GetUrl(), server.URL("/echo"));
        // The test doesn't set this header, so finding it shows that the request adds it by
        // itself.
        EXPECT_EQ(*request->GetRequestHeader("X-Quarn-Version"), "6.2.7x4");
        request->Release();
    }

    struct Failure
    {
        const char* path;
        int32_t limit;
        QuarnWebRequestError result;
    };
    // "/302" succeeded above with the default limit, so here the limit of 0 is what fails it.
    // "/nolocation" gets room for 5 redirects so that the limit can't be the cause. "/missing" is
    // a complete exchange that still ends in the error state because of its 404.
    const Failure failures[] = {
        {"/302", 0, kWebErrorTooManyRedirects},
        {"/nolocation", 5, kWebErrorInvalidRedirect},
        {"/loop", 3, kWebErrorTooManyRedirects},
        {"/missing", 5, kWebErrorUnknown},
    };
    for (const Failure& f : failures)
    {
        SCOPED_TRACE(f.path);
        QuarnWebRequest* request = Make(server.URL(f.path), kWebRequestMethodGet, nullptr);
        ASSERT_EQ(request->SetRedirectLimit(f.limit), 0);
        Run(request);
        EXPECT_EQ(request->GetState(), QuarnWebRequest::kStateError);
        EXPECT_EQ(request->GetResult(), f.result);
        if (f.result == kWebErrorUnknown)
        {
            EXPECT_EQ(request->GetResponseCode(), 404);
            EXPECT_EQ(Body(request), "no page") << "an HTTP error keeps its body until the handler is aborted";
        }
        request->Release();
    }
}

// Follows one redirect to another server and one within the same server, then compares the headers
// that reached the last hop.
TEST_F(WebRequest_Request, CredentialsStayWithTheirOriginAndTheContentTypeDefaults)
{
    wwwtest::Server target([](const wwwtest::Request& request, wwwtest::Connection& connection) {
        connection.Respond(200, "OK", "", "");
    });
    // Declared before the origin server because that server's handler captures it by reference.
    // Locals are destroyed in reverse order, so the string outlives the server using it.
    const std::string away = target.URL("/landing");
    wwwtest::Server origin([&](const wwwtest::Request& request, wwwtest::Connection& connection) {
        if (request.target == "/away")
            connection.Respond(302, "Found", "Location: " + away + "\r\n", "");
        else if (request.target == "/home")
            connection.Respond(302, "Found", "Location: /landing\r\n", "");
        else
            connection.Respond(200, "OK", "", "");
    });
    for (const char* path : {"/away", "/home"})
    {
        SCOPED_TRACE(path);
        QuarnWebRequest* request = Make(origin.URL(path), kWebRequestMethodGet, nullptr);
        ASSERT_EQ(request->SetRequestHeader("Authorization", "Bearer secret"), 0);
        ASSERT_EQ(request->SetRequestHeader("Cookie", "session=1"), 0);
        // The control: an ordinary header has to survive both redirects, which shows that the drop
        // is limited to credentials.
        ASSERT_EQ(request->SetRequestHeader("X-Game", "sample"), 0);
        Run(request);
        EXPECT_EQ(request->GetState(), QuarnWebRequest::kStateDone);
        const bool crossed = std::string(path) == "/away";
        // The last request recorded is the final hop. For "/away" it is on the target server; for
        // "/home" the origin has seen "/home" and then "/landing", so back() is the landing.
        const wwwtest::Request last = crossed ? target.Requests().back() : origin.Requests().back();
        EXPECT_EQ(last.target, "/landing");
        EXPECT_EQ(last.HasHeader("Authorization"), !crossed);
        EXPECT_EQ(last.HasHeader("Cookie"), !crossed);
        EXPECT_EQ(last.Header("X-Game"), "sample");
        request->Release();
    }

    // An upload's own type when it has one.
    wwwtest::Server echo(RedirectingHandler());
    QuarnWebRequest* typed = Make(echo.URL("/echo"), kWebRequestMethodPost, "{}");
    // Set on the handler after it was attached but before Begin, so the first hop already carries
    // it in place of the application/octet-stream default.
    typed->GetUploadHandler()->SetContentType("application/json");
    Run(typed);
    EXPECT_EQ(Body(typed), "POST [{}] application/json");
    typed->Release();
}

TEST_F(WebRequest_Request, SettersRefuseOnceSentAndLimitsAreChecked)
{
    QuarnWebRequest* request = QuarnWebRequest::Create();
    // Pairs of the limit given and the limit stored: 128 is the highest accepted, and -5 is stored
    // as -1. The last pair puts the default of 32 back.
    const std::pair<int32_t, int32_t> limits[] = {{128, 128}, {0, 0}, {-5, -1}, {32, 32}};
    for (const auto& limit : limits)
    {
        EXPECT_EQ(request->SetRedirectLimit(limit.first), 0);
        EXPECT_EQ(request->GetRedirectLimit(), limit.second);
    }
    EXPECT_EQ(request->SetRedirectLimit(129), kWebErrorRedirectLimitInvalid);
    EXPECT_EQ(request->SetRequestHeader("Host", "x"), kWebErrorCannotOverrideSystemHeaders);
    // A line break in a value would end the header early and start another one, so it is refused.
    EXPECT_EQ(request->SetRequestHeader("X-A", "a\nb"), kWebErrorHeaderValueContainsInvalidCharacters);
    EXPECT_EQ(request->SetCustomMethod("PATCH"), 0);
    // The two setters keep the method and its text in step: a custom text switches the method to
    // custom, and a standard method clears the text again.
    EXPECT_EQ(request->GetMethod(), kWebRequestMethodCustom);
    EXPECT_EQ(request->SetMethod(kWebRequestMethodHead), 0);
    EXPECT_EQ(request->GetCustomMethod(), "");
    EXPECT_FLOAT_EQ(request->GetUploadProgress(), -1.0f);
    // A loopback port where nothing is expected to listen, so the request fails quickly without
    // leaving the machine.
    request->SetUrl("http://127.0.0.1:1/refused");
    ASSERT_EQ(request->Begin(), 0);
    // Holds however fast the first attempt fails: the state has left 1 by now and does not return
    // to it, so the refusals below don't depend on timing.
    EXPECT_EQ(request->Begin(), kWebErrorAlreadySent);
    EXPECT_EQ(request->SetUrl("http://other/"), kWebErrorCannotModifyRequest);
    EXPECT_EQ(request->SetRequestHeader("X-A", "1"), kWebErrorCannotModifyRequest);
    EXPECT_EQ(request->SetRedirectLimit(3), kWebErrorCannotModifyRequest);
    EXPECT_EQ(request->SetUploadHandler(nullptr), kWebErrorCannotModifyRequest);
    ASSERT_TRUE(WaitFor([&] { return request->IsDone(); }));
    EXPECT_EQ(request->GetState(), QuarnWebRequest::kStateError);
    EXPECT_EQ(request->GetResult(), kWebErrorCannotConnectToHost);
    // Progress is 1 for any finished request, including this one, which failed and has no download
    // handler.
    EXPECT_FLOAT_EQ(request->GetDownloadProgress(), 1.0f);
    request->Release();

    // Before the module's start-up nothing is made.
    ShutdownWebRequestModule();
    {
        // The capture lives in its own block so that it covers just the refused Create and is gone
        // before the module starts again.
        LogCapture log;
        EXPECT_EQ(QuarnWebRequest::Create(), nullptr);
        EXPECT_TRUE(log.Contains("Cannot create web request without initializing the system"));
    }
    // Leaves the module running, as SetUp did, for the shut-down in TearDown.
    InitializeWebRequestModule();
}

// Stops a download that can't finish by itself, so the result has to come from the abort.
TEST_F(WebRequest_Request, AnAbortMidBodyEndsWithRequestAborted)
{
    std::atomic<int> sent{0};
    wwwtest::Server server([&](const wwwtest::Request&, wwwtest::Connection& connection) {
        // Announces 100000 bytes but sends 30000, which fixes the progress at 30000 / 100000 =
        // 0.3.
        connection.Write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n" + std::string(30000, 's'));
        sent = 1;
        // Keeps the connection open. Closing it here would end the transfer short of its length
        // and could give another error than the abort's.
        connection.WaitForClientToGo();
    });
    QuarnWebRequest* request = Make(server.URL("/stall"), kWebRequestMethodGet, nullptr);
    ASSERT_EQ(request->Begin(), 0);
    // Waits for the handler and not just for the server's write, since bytes written may not have
    // reached the handler yet. Without this the 0.3 below would depend on timing.
    ASSERT_TRUE(WaitFor([&] { return sent.load() == 1 && request->GetDownloadHandler()->GetSize() == 30000; }));
    EXPECT_EQ(request->GetState(), QuarnWebRequest::kStateInProgress);
    EXPECT_FLOAT_EQ(request->GetDownloadProgress(), 0.3f);
    request->Abort();
    ASSERT_TRUE(WaitFor([&] { return request->IsDone(); }));
    EXPECT_EQ(request->GetState(), QuarnWebRequest::kStateError);
    EXPECT_EQ(request->GetResult(), kWebErrorAborted);
    EXPECT_STREQ(GetWebErrorString(request->GetResult()), "Request aborted");
    request->Release();
}

namespace
{
// Fails inside the send call itself. The error is reported before the finish, so the cause is
// already known when the request learns that the exchange is over.
void OfflineSend(QuarnWWWConnectionDelegate* request, const void*, uint64_t, bool)
{
    TransportiPhone::EngineWWWReportError(request, -1009, "The network is not reachable.");
    TransportiPhone::EngineWWWFinished(request);
}
const WebTransportShell kOfflineShell = {
    [](void* udata, const char*, const ShellWWWHeaders*, const char*) { return static_cast<QuarnWWWConnectionDelegate*>(udata); },
    &OfflineSend, [](QuarnWWWConnectionDelegate*) { return true; }, [](QuarnWWWConnectionDelegate*) {},
    [](QuarnWWWConnectionDelegate*) {}, [](QuarnWWWConnectionDelegate*) {}};

// Content a handler already has: Prepare answers 1.
class PreparedHandler : public DownloadHandlerBuffer
{
public:
    int32_t Prepare() override { return 1; }
    // The caller owns the returned reference, as with the other handlers' Create.
    static PreparedHandler* Create() { return new PreparedHandler(); }
};
}  // namespace

// Three requests that end before any server is contacted: one fails in the shell, one is done at
// once, and one is refused.
TEST_F(WebRequest_Request, OfflineCachedAndUncheckedBundlesEndWithoutAnExchange)
{
    const WebTransportShell* previous = SetWebTransportShell(&kOfflineShell);
    QuarnWebRequest* offline = Make("https://example.invalid/", kWebRequestMethodGet, nullptr);
    Run(offline);
    // Put back after the request has ended, since the worker goes through the shell while the hop
    // runs.
    SetWebTransportShell(previous);
    EXPECT_EQ(offline->GetState(), QuarnWebRequest::kStateError);
    EXPECT_EQ(offline->GetResult(), kWebErrorNoInternetConnection);
    // No server answered, yet the response code is not 0: it carries the number the shell reported
    // with its error.
    EXPECT_EQ(offline->GetResponseCode(), -1009);
    offline->Release();

    wwwtest::Server server([](const wwwtest::Request&, wwwtest::Connection& connection) {
        connection.Respond(200, "OK", "", "x");
    });
    QuarnWebRequest* cached = Make(server.URL("/cached"), kWebRequestMethodGet, nullptr, false);
    PreparedHandler* prepared = PreparedHandler::Create();
    cached->SetDownloadHandler(prepared);
    prepared->Release();
    Run(cached);
    EXPECT_EQ(cached->GetState(), QuarnWebRequest::kStateDone);
    // Done without a response: the handler's own content counts as success, so code that reads the
    // last response must allow for an empty list.
    EXPECT_TRUE(cached->GetResponses().empty());
    cached->Release();

    // A bundle over plain http with no CRC and no version: refused.
    QuarnWebRequest* bundle = Make(server.URL("/level.bundle"), kWebRequestMethodGet, nullptr, false);
    DownloadHandlerAssetBundle* handler = DownloadHandlerAssetBundle::Create(server.URL("/level.bundle"), 0);
    bundle->SetDownloadHandler(handler);
    handler->Release();
    // Starts before Run because the refusal is logged while the request is being executed.
    LogCapture log;
    Run(bundle);
    EXPECT_EQ(bundle->GetState(), QuarnWebRequest::kStateError);
    EXPECT_EQ(bundle->GetResult(), kWebErrorAccessDenied);
    EXPECT_TRUE(log.Contains("without a CRC or a version"));
    bundle->Release();
    // Covers both the prepared request and the bundle, which were pointed at this server; a single
    // connection that got through would show here.
    EXPECT_EQ(server.RequestCount(), 0);
}

// Mixes aborts, early releases and normal endings. With 16 workers for 50 requests, some are still
// waiting in the queue when the aborts arrive.
TEST_F(WebRequest_Request, FiftyConcurrentRequestsWithAbortsAndReleases)
{
    wwwtest::Server server([](const wwwtest::Request& request, wwwtest::Connection& connection) {
        const std::string body(20000, 'c');
        connection.Write("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                         "\r\nConnection: close\r\n\r\n");
        // Sends 20 pieces of 1000 bytes with a pause after each, about 20 ms or more per body, so
        // that aborts and releases can land in the middle of a transfer.
        for (size_t at = 0; at < body.size(); at += 1000)
        {
            // A failed write means that the client has gone, as after an abort, so the rest of the
            // body is pointless.
            if (!connection.Write(body.substr(at, 1000)))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // The count to return to at the end, taken before this test creates a request of its own.
    const int32_t before = GetLiveWebRequestCount();
    std::vector<QuarnWebRequest*> requests;
    for (int i = 0; i < 50; ++i)
    {
        QuarnWebRequest* request = Make(server.URL("/item" + std::to_string(i)), kWebRequestMethodGet, nullptr);
        ASSERT_EQ(request->Begin(), 0);
        requests.push_back(request);
    }
    // Every third is aborted, every fifth released while it runs.
    for (int i = 0; i < 50; ++i)
    {
        // Abort comes before the release because the pointer may not be used afterwards. 17
        // requests are aborted and 10 released, 4 of them both (0, 15, 30, 45), which leaves 40 to
        // check below: 13 aborted and 27 complete.
        if (i % 3 == 0)
            requests[i]->Abort();
        if (i % 5 == 0)
        {
            requests[i]->Release();
            // Marks the slot as given up: the request may be freed at any moment now, so the next
            // loop must skip it.
            requests[i] = nullptr;
        }
    }
    for (int i = 0; i < 50; ++i)
    {
        if (requests[i] == nullptr)
            continue;
        ASSERT_TRUE(WaitFor([&] { return requests[i]->IsDone(); })) << i;
        if (i % 3 == 0)
            EXPECT_EQ(requests[i]->GetResult(), kWebErrorAborted) << i;
        else
        {
            EXPECT_EQ(requests[i]->GetResult(), 0) << i;
            EXPECT_EQ(requests[i]->GetDownloadHandler()->GetSize(), 20000u) << i;
        }
        requests[i]->Release();
    }
    // Includes the requests released while running, whose last reference is dropped elsewhere and
    // later. That is why the count is polled rather than compared once.
    EXPECT_TRUE(WaitFor([&] { return GetLiveWebRequestCount() == before; }));
}

namespace
{
// What the completion queue saw of the watched operation as it was queued.
struct QueuedCompletionWatch
{
    // Tells the hook which operation to look for; null means none. Atomic because completions can
    // be queued from a worker while the test thread changes it.
    std::atomic<void*> operation{nullptr};
    // Not atomic: it is written before the operation is stored, so a hook that has matched the
    // operation also sees the right request.
    QuarnWebRequest* request = nullptr;
    std::atomic<int> queued{0};
    std::atomic<int> doneWhenQueued{0};
    // A plain int is enough, because the clean-up call runs inside ExecuteMainThreadJobs on the
    // test's own thread.
    int completed = 0;
};
QueuedCompletionWatch s_Watch;

void NoteQueuedCompletion(BackgroundJobQueue::CompletionFunc, void* userData)
{
    // Skips completions of other work. The null test matters between cases: the watched operation
    // is null then, and a completion without user data would otherwise match it.
    if (userData == nullptr || userData != s_Watch.operation.load())
        return;
    s_Watch.queued.fetch_add(1);
    // Samples the state at the moment of queuing. A request already done here would have been
    // visible as done before its completion could run.
    if (s_Watch.request->IsDone())
        s_Watch.doneWhenQueued.fetch_add(1);
}

// Fills the callback argument. It isn't called, because the test sets no target object.
void UnusedCompletion(Object*, void*) {}

void NoteCompleted(void*)
{
    ++s_Watch.completed;
}
}  // namespace

TEST_F(WebRequest_Request, ASentRequestIsDoneOnlyOnceItsCompletionIsQueued)
{
    // A main thread that sees the request done runs its completion in the
    // very next completion pass, whatever the answer: the completion is in
    // the list before the request shows itself done.
    wwwtest::Server server(RedirectingHandler());
    BackgroundJobQueue& completions = GetBackgroundJobQueue();
    ASSERT_TRUE(completions.IsInitialized());
    // Runs whatever earlier work left behind, so the pass after each request deals with that
    // request's completion.
    completions.ExecuteMainThreadJobs();
    BackgroundJobQueue::SetQueuedHookForTests(&NoteQueuedCompletion);
    // A plain success, an HTTP error, a followed redirect and a redirect limit reached: the
    // different ways to finish must all keep the same order.
    for (const char* path : {"/echo", "/missing", "/302", "/loop"})
    {
        SCOPED_TRACE(path);
        QuarnWebRequest* request = Make(server.URL(path), kWebRequestMethodGet, nullptr);
        if (std::string(path) == "/loop")
            request->SetRedirectLimit(2);
        QuarnWebRequestAsyncOperation* operation = new QuarnWebRequestAsyncOperation(request);
        // No target: only the clean-up call runs, which is all this needs.
        operation->SetCompletionCallback(&UnusedCompletion, nullptr, nullptr, &NoteCompleted);
        s_Watch.request = request;
        s_Watch.queued = 0;
        s_Watch.doneWhenQueued = 0;
        s_Watch.completed = 0;
        // Stored last, since this arms the hook: the request and the counters must be ready by
        // then. Begin follows, so the completion can't be queued before the watch is set.
        s_Watch.operation = operation;
        ASSERT_EQ(request->Begin(operation), 0);
        ASSERT_TRUE(WaitFor([&] { return request->IsDone(); }));
        // A single pass, without polling: if the request could show itself done before its
        // completion was queued, the count below could still be 0.
        completions.ExecuteMainThreadJobs();
        EXPECT_EQ(s_Watch.completed, 1);
        EXPECT_EQ(s_Watch.queued.load(), 1);
        EXPECT_EQ(s_Watch.doneWhenQueued.load(), 0);
        EXPECT_TRUE(operation->IsDone());
        // Disarmed before the release, as a later operation could be given the same address and be
        // mistaken for this one.
        s_Watch.operation = nullptr;
        operation->Release();
        request->Release();
    }
    // The hook is global, so it is removed before other tests queue completions.
    BackgroundJobQueue::SetQueuedHookForTests(nullptr);
}
