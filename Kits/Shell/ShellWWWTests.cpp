#include "Kits/Shell/ShellWWW.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/stat.h>

#include <condition_variable>
#include <cstdarg>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "Kits/Shell/Testing/ShellTestSupport.h"
#include "Kits/Shell/Testing/WWWTestServer.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
// What the engine's callbacks saw, in order. Consecutive data calls count
// as one "data" entry; the body is kept whole.
struct WWWRecorder
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> events;
    std::string body;
    std::string headerText = "(none)";
    std::string responseThread;
    bool onCallerThread = false;
    std::thread::id caller = std::this_thread::get_id();
    uint64_t uploaded = 0;
    uint64_t uploadExpected = 0;

    void Add(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(mutex);
        onCallerThread = onCallerThread || std::this_thread::get_id() == caller;
        if (event != "data" || events.empty() || events.back() != "data")
            events.push_back(event);
        changed.notify_all();
    }
    void WaitFor(const char* event)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&]() { return std::find(events.begin(), events.end(), event) != events.end(); });
    }
    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
};

void RecordResponse(void* udata, int64_t status, uint64_t expected, const char* headerText)
{
    WWWRecorder& recorder = *static_cast<WWWRecorder*>(udata);
    {
        std::lock_guard<std::mutex> lock(recorder.mutex);
        recorder.headerText = headerText != nullptr ? headerText : "(none)";
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        recorder.responseThread = name;
    }
    recorder.Add("response " + std::to_string(status) + " " + std::to_string(expected));
}
void RecordData(void* udata, const void* bytes, size_t length, uint64_t)
{
    WWWRecorder& recorder = *static_cast<WWWRecorder*>(udata);
    {
        std::lock_guard<std::mutex> lock(recorder.mutex);
        recorder.body.append(static_cast<const char*>(bytes), length);
    }
    recorder.Add("data");
}
void RecordError(void* udata, int64_t code, const char* text)
{
    static_cast<WWWRecorder*>(udata)->Add("error " + std::to_string(code) + " " + (text != nullptr ? text : "(none)"));
}
void RecordFinished(void* udata) { static_cast<WWWRecorder*>(udata)->Add("finished"); }
void RecordUpload(void* udata, uint64_t written, uint64_t expected)
{
    WWWRecorder& recorder = *static_cast<WWWRecorder*>(udata);
    std::lock_guard<std::mutex> lock(recorder.mutex);
    recorder.uploaded = written;
    recorder.uploadExpected = expected;
}

ShellWWWEngineCallbacks RecordingCallbacks()
{
    ShellWWWEngineCallbacks callbacks;
    callbacks.onResponse = &RecordResponse;
    callbacks.onReceiveData = &RecordData;
    callbacks.onError = &RecordError;
    callbacks.onFinished = &RecordFinished;
    callbacks.onUploadProgress = &RecordUpload;
    return callbacks;
}

struct WWWCall
{
    const char* method = "GET";
    ShellWWWHeaders headers;
    std::string body;
    bool synchronous = false;
};

// Runs one request to its end and returns what was recorded.
void RunRequest(WWWRecorder& recorder, const std::string& url, const WWWCall& call = WWWCall())
{
    QuarnWWWConnectionDelegate* delegate = ShellWWWCreateRequestWithCallbacks(
        RecordingCallbacks(), &recorder, call.method, call.headers.empty() ? nullptr : &call.headers, url.c_str());
    ASSERT_NE(delegate, nullptr);
    EXPECT_FALSE(ShellWWWIsDone(delegate));
    ShellWWWSendRequest(delegate, call.body.data(), call.body.size(), call.synchronous);
    ShellWWWWaitForCompletion(delegate);
    EXPECT_TRUE(ShellWWWIsDone(delegate));
    // Waiting after the end returns at once.
    ShellWWWWaitForCompletion(delegate);
    ShellWWWDestroyRequest(delegate);
}

std::string StatusLine(int status, const char* reason) { return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n"; }

// The paths every plain test server answers.
void AnswerCommonPaths(const wwwtest::Request& request, wwwtest::Connection& connection, const std::string& otherOrigin)
{
    const std::string& path = request.target;
    if (path == "/ok")
        connection.Write(StatusLine(200, "OK") +
                         "Content-Length: 5\r\nX-Test: a\r\nX-Fold: one\r\n  two\r\nx-test: b\r\nConnection: close\r\n\r\nhello");
    else if (path == "/missing")
        connection.Respond(404, "Not Found", "", "nope");
    else if (path == "/broken")
        connection.Respond(500, "Server Error", "", "");
    else if (path == "/empty")
        connection.Write(StatusLine(204, "No Content") + "Connection: close\r\n\r\n");
    else if (path == "/nolength")
        connection.Write(StatusLine(200, "OK") + "Connection: close\r\n\r\nuntil the end");
    else if (path == "/chunked")
        connection.Write(StatusLine(200, "OK") +
                         "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n4\r\nchun\r\n6\r\nked ok\r\n0\r\n\r\n");
    else if (path == "/trickle")
    {
        connection.Write(StatusLine(200, "OK") + "Content-Length: 20\r\nConnection: close\r\n\r\n");
        for (char c : std::string("slowly, byte by byte"))
        {
            connection.Write(std::string(1, c));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    else if (path == "/stall")
    {
        connection.Write(StatusLine(200, "OK") + "Content-Length: 100\r\nConnection: close\r\n\r\nsome");
        connection.WaitForClientToGo();
    }
    else if (path == "/cut")
        connection.Write(StatusLine(200, "OK") + "Content-Length: 100\r\nConnection: close\r\n\r\nshort");
    else if (path == "/r1")
        connection.Respond(302, "Found", "Location: /r2\r\n", "redirect body");
    else if (path == "/r2")
        connection.Respond(301, "Moved Permanently", "Location: " + otherOrigin + "/final\r\n", "");
    else if (path == "/final")
        connection.Respond(200, "OK", "", "arrived");
    else if (path == "/loop")
        connection.Respond(302, "Found", "Location: /loop\r\n", "");
    else if (path == "/tofile")
        connection.Respond(302, "Found", "Location: file:///etc/hostname\r\n", "");
    else if (path == "/see-other")
        connection.Respond(303, "See Other", "Location: /echo\r\n", "");
    else if (path == "/echo")
        connection.Respond(200, "OK", "", request.method + " " + request.body);
    else
        connection.Respond(404, "Not Found", "", "");
}

std::string Base64(const std::string& text)
{
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < text.size(); i += 3)
    {
        uint32_t group = static_cast<uint8_t>(text[i]) << 16;
        if (i + 1 < text.size())
            group |= static_cast<uint8_t>(text[i + 1]) << 8;
        if (i + 2 < text.size())
            group |= static_cast<uint8_t>(text[i + 2]);
        out += kDigits[(group >> 18) & 63];
        out += kDigits[(group >> 12) & 63];
        out += i + 1 < text.size() ? kDigits[(group >> 6) & 63] : '=';
        out += i + 2 < text.size() ? kDigits[group & 63] : '=';
    }
    return out;
}

// Basic authentication for "user" with password "pass word".
void AnswerWithBasicAuthentication(const wwwtest::Request& request, wwwtest::Connection& connection)
{
    if (request.Header("Authorization") == "Basic " + Base64("user:pass word"))
        connection.Respond(200, "OK", "", "secret");
    else
        connection.Respond(401, "Unauthorized", "WWW-Authenticate: Basic realm=\"test\"\r\n", "denied");
}

class ShellWWWTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_Authority = new wwwtest::TestAuthority(); }
    static void TearDownTestSuite()
    {
        delete s_Authority;
        s_Authority = nullptr;
    }
    void SetUp() override { ShellWWWSetCAFile(s_Authority->CaFile().c_str()); }
    void TearDown() override
    {
        ShellWWWSetCAFile(nullptr);
        ShellWWWSetIdleTimeout(60);
        ShellWWWSetDelegateClassName("QuarnWWWConnectionDelegate");
        ShellWWWSetRequestProviderClassName("QuarnWWWRequestDefaultProvider");
    }
    static wwwtest::TestAuthority* s_Authority;
};
wwwtest::TestAuthority* ShellWWWTest::s_Authority = nullptr;

struct ResponseCase
{
    const char* path;
    std::vector<std::string> events;
    const char* body;
};

TEST_F(ShellWWWTest, ResponsesReachTheEngineOnTheWebQueueAsTheTableSays)
{
    wwwtest::Server server([](const wwwtest::Request& request, wwwtest::Connection& connection) {
        AnswerCommonPaths(request, connection, "");
    });
    const std::vector<ResponseCase> cases = {
        {"/ok", {"response 200 5", "data", "finished"}, "hello"},
        {"/missing", {"error 404 not found", "response 404 4", "data", "finished"}, "nope"},
        {"/broken", {"error 500 internal server error", "response 500 0", "finished"}, ""},
        {"/empty", {"response 204 0", "finished"}, ""},
        {"/nolength", {"response 200 0", "data", "finished"}, "until the end"},
        {"/chunked", {"response 200 0", "data", "finished"}, "chunked ok"},
        {"/trickle", {"response 200 20", "data", "finished"}, "slowly, byte by byte"},
        {"/cut", {"response 200 100", "data", "error -1005 The network connection was lost.", "finished"}, "short"},
    };
    for (const ResponseCase& test : cases)
    {
        WWWRecorder recorder;
        RunRequest(recorder, server.URL(test.path));
        EXPECT_EQ(recorder.Events(), test.events) << test.path;
        EXPECT_EQ(recorder.body, test.body) << test.path;
        EXPECT_FALSE(recorder.onCallerThread) << test.path;
        EXPECT_EQ(recorder.responseThread, "WWWWebQueue") << test.path;
    }

    WWWRecorder recorder;
    RunRequest(recorder, server.URL("/ok"));
    // Fields in arrival order, a repeated one joined, a folded line unfolded.
    EXPECT_EQ(recorder.headerText,
              "Status: HTTP/1.1 200 no error\nContent-Length: 5\nX-Test: a, b\nX-Fold: one two\nConnection: close\n");
}

TEST_F(ShellWWWTest, AsynchronousRequestsFollowRedirectsWithinLimitsAndDropCredentialsAcrossOrigins)
{
    wwwtest::Server other([](const wwwtest::Request& request, wwwtest::Connection& connection) {
        AnswerCommonPaths(request, connection, "");
    });
    const std::string otherOrigin = "http://localhost:" + std::to_string(other.Port());
    wwwtest::Server server([&](const wwwtest::Request& request, wwwtest::Connection& connection) {
        AnswerCommonPaths(request, connection, otherOrigin);
    });

    WWWCall call;
    call.headers = {{"Authorization", "Bearer token"}, {"Cookie", "a=1"}, {"X-Kept", "yes"}};
    WWWRecorder recorder;
    RunRequest(recorder, server.URL("/r1"), call);
    EXPECT_EQ(recorder.Events(), (std::vector<std::string>{"response 200 7", "data", "finished"}));
    EXPECT_EQ(recorder.body, "arrived");
    const std::vector<wwwtest::Request> first = server.Requests();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[1].target, "/r2");
    EXPECT_EQ(first[1].Header("Authorization"), "Bearer token");
    EXPECT_EQ(first[1].Header("Cookie"), "a=1");
    const std::vector<wwwtest::Request> moved = other.Requests();
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_FALSE(moved[0].HasHeader("Authorization"));
    EXPECT_FALSE(moved[0].HasHeader("Cookie"));
    EXPECT_EQ(moved[0].Header("X-Kept"), "yes");

    struct Case
    {
        const char* path;
        std::vector<std::string> events;
    };
    const std::vector<Case> failures = {
        {"/loop", {"error -1007 The request was redirected too many times.", "finished"}},
        {"/tofile", {"error -1010 The request was redirected to a URL that cannot be followed.", "finished"}},
    };
    for (const Case& test : failures)
    {
        WWWRecorder failed;
        RunRequest(failed, server.URL(test.path));
        EXPECT_EQ(failed.Events(), test.events) << test.path;
        EXPECT_EQ(failed.body, "") << test.path;
    }

    // A 303 after a POST fetches its target with GET.
    WWWCall post;
    post.method = "POST";
    post.body = "form";
    WWWRecorder seeOther;
    RunRequest(seeOther, server.URL("/see-other"), post);
    EXPECT_EQ(seeOther.body, "GET ");
}

TEST_F(ShellWWWTest, SynchronousRequestsReportARedirectWithItsAbsoluteLocationAndEnd)
{
    wwwtest::Server server([](const wwwtest::Request& request, wwwtest::Connection& connection) {
        AnswerCommonPaths(request, connection, "");
    });
    WWWCall call;
    call.synchronous = true;
    WWWRecorder recorder;
    RunRequest(recorder, server.URL("/r1"), call);
    EXPECT_EQ(recorder.Events(), (std::vector<std::string>{"response 302 0"}));
    EXPECT_EQ(recorder.body, "");
    EXPECT_NE(recorder.headerText.find("Status: HTTP/1.1 302 found\n"), std::string::npos);
    EXPECT_NE(recorder.headerText.find("\nLocation: " + server.URL("/r2") + "\n"), std::string::npos) << recorder.headerText;
    EXPECT_EQ(server.RequestCount(), 1);

    WWWRecorder toFile;
    RunRequest(toFile, server.URL("/tofile"), call);
    EXPECT_EQ(toFile.Events(),
              (std::vector<std::string>{"error -1010 The request was redirected to a URL that cannot be followed.", "finished"}));

    WWWRecorder plain;
    RunRequest(plain, server.URL("/ok"), call);
    EXPECT_EQ(plain.Events(), (std::vector<std::string>{"response 200 5", "data", "finished"}));
}

TEST_F(ShellWWWTest, CredentialsOfTheURLAnswerTheFirstChallengeOfItsOwnOriginOnly)
{
    wwwtest::Server secure(&AnswerWithBasicAuthentication, s_Authority);
    wwwtest::Server plain(&AnswerWithBasicAuthentication);
    const std::string away = secure.URL("/anything");
    wwwtest::Server redirecting([&](const wwwtest::Request&, wwwtest::Connection& connection) {
        connection.Respond(302, "Found", "Location: " + away + "\r\n", "");
    });
    const std::string securePort = std::to_string(secure.Port());
    struct Case
    {
        std::string delegateClass;
        std::string url;
        std::vector<std::string> events;
        const char* body;
        int requests;  // at the answering server
    };
    const std::vector<std::string> denied = {"error 401 unauthorized", "response 401 6", "data", "finished"};
    const std::vector<Case> cases = {
        {"QuarnWWWConnectionDelegate", "https://user:pass%20word@127.0.0.1:" + securePort + "/s?q=1",
         {"response 200 6", "data", "finished"}, "secret", 2},
        {"QuarnWWWConnectionSelfSignedCertDelegate", "https://user:pass%20word@127.0.0.1:" + securePort + "/s",
         {"response 200 6", "data", "finished"}, "secret", 2},
        {"QuarnWWWConnectionDelegate", "https://user:wrong@127.0.0.1:" + securePort + "/s", denied, "denied", 2},
        {"QuarnWWWConnectionSelfSignedCertDelegate", "https://user:wrong@127.0.0.1:" + securePort + "/s", denied, "denied",
         2},
        {"QuarnWWWConnectionDelegate", "https://127.0.0.1:" + securePort + "/s", denied, "denied", 1},
        // Basic is never answered over plain http.
        {"QuarnWWWConnectionDelegate",
         "http://user:pass%20word@127.0.0.1:" + std::to_string(plain.Port()) + "/s", denied, "denied", 1},
        // Nor after a redirect to another origin.
        {"QuarnWWWConnectionDelegate",
         "http://user:pass%20word@127.0.0.1:" + std::to_string(redirecting.Port()) + "/s", denied, "denied", 1},
    };
    for (const Case& test : cases)
    {
        ShellWWWSetDelegateClassName(test.delegateClass.c_str());
        const int before = secure.RequestCount() + plain.RequestCount();
        WWWRecorder recorder;
        RunRequest(recorder, test.url);
        EXPECT_EQ(recorder.Events(), test.events) << test.url;
        EXPECT_EQ(recorder.body, test.body) << test.url;
        EXPECT_EQ(secure.RequestCount() + plain.RequestCount() - before, test.requests) << test.url;
    }
    for (const wwwtest::Request& request : secure.Requests())
        EXPECT_EQ(request.target.find("user"), std::string::npos);
}

TEST_F(ShellWWWTest, CreatingTakesCredentialsOutKeepsTheQueryAndLogsTheHttpNoticeOncePerRequest)
{
    static std::vector<std::string>* s_Logged = nullptr;
    std::vector<std::string> logged;
    s_Logged = &logged;
    const LogHandler handler = [](LogType, const char* format, va_list args) {
        char text[1024];
        std::vsnprintf(text, sizeof(text), format, args);
        s_Logged->push_back(text);
    };
    AddLogHandler(handler);
    const ShellWWWEngineCallbacks none;
    QuarnWWWConnectionDelegate* http =
        ShellWWWCreateRequestWithCallbacks(none, nullptr, "GET", nullptr, "HTTP://me:secret@example.test:8080/a/b?x=1&y=2#top");
    ASSERT_NE(http, nullptr);
    EXPECT_EQ(http->GetURL(), "http://example.test:8080/a/b?x=1&y=2#top");
    EXPECT_EQ(http->GetUser(), "me");
    EXPECT_EQ(http->GetPassword(), "secret");
    EXPECT_FALSE(ShellWWWIsDone(http));
    ShellWWWDestroyRequest(http);
    QuarnWWWConnectionDelegate* https =
        ShellWWWCreateRequestWithCallbacks(none, nullptr, "GET", nullptr, "https://example.test/a");
    EXPECT_EQ(https->GetURL(), "https://example.test/a");
    EXPECT_EQ(https->GetUser(), "");
    ShellWWWDestroyRequest(https);

    ShellWWWSetDelegateClassName("QuarnWWWRequestDefaultProvider");
    EXPECT_EQ(ShellWWWCreateRequestWithCallbacks(none, nullptr, "GET", nullptr, "https://example.test/"), nullptr);
    ShellWWWSetDelegateClassName("QuarnWWWConnectionDelegate");
    ShellWWWSetRequestProviderClassName("QuarnWWWConnectionDelegate");
    EXPECT_EQ(ShellWWWCreateRequestWithCallbacks(none, nullptr, "GET", nullptr, "https://example.test/"), nullptr);
    RemoveLogHandler(handler);

    int notices = 0;
    for (const std::string& text : logged)
    {
        notices += text.find("You are using download over http. Currently quarn adds NSAllowsArbitraryLoads") == 0;
        EXPECT_EQ(text.find("secret"), std::string::npos) << text;
    }
    EXPECT_EQ(notices, 1);
    auto logs = [&logged](const char* text) {
        return std::any_of(logged.begin(), logged.end(), [text](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(logs("You MUST subclass QuarnWWWConnectionDelegate"));
    EXPECT_TRUE(logs("You MUST implement QuarnWWWRequestProvider protocol"));
}

TEST_F(ShellWWWTest, FailuresMapOntoThePlatformCodes)
{
    int closedPort = 0;
    {
        wwwtest::Server gone([](const wwwtest::Request&, wwwtest::Connection&) {});
        closedPort = gone.Port();
    }
    wwwtest::Server secure([](const wwwtest::Request& request, wwwtest::Connection& connection) {
        connection.Respond(200, "OK", "", "tls");
    }, s_Authority);
    wwwtest::Server plain([](const wwwtest::Request& request, wwwtest::Connection& connection) {
        AnswerCommonPaths(request, connection, "");
    });

    WWWRecorder trusted;
    RunRequest(trusted, secure.URL("/"));
    EXPECT_EQ(trusted.Events(), (std::vector<std::string>{"response 200 3", "data", "finished"}));

    struct Case
    {
        std::string url;
        std::string event;
        ShellWWWHeaders headers;
    };
    const std::vector<Case> cases = {
        {"http://127.0.0.1:" + std::to_string(closedPort) + "/", "error -1004 The server could not be connected to.", {}},
        {"gopher://127.0.0.1/", "error -1002 The URL's scheme is not supported.", {}},
        {plain.URL("/ok"), "error -1000 A request header contains a line break or a NUL byte.", {{"X-Bad", "a\r\nInjected: 1"}}},
        {plain.URL("/ok"), "error -1000 A request header contains a line break or a NUL byte.", {{std::string("X-\0Nul", 6), "v"}}},
    };
    const int plainBefore = plain.RequestCount();
    for (const Case& test : cases)
    {
        WWWCall call;
        call.headers = test.headers;
        WWWRecorder recorder;
        RunRequest(recorder, test.url, call);
        EXPECT_EQ(recorder.Events(), (std::vector<std::string>{test.event, "finished"})) << test.url;
    }
    EXPECT_EQ(plain.RequestCount(), plainBefore);

    // Without the test authority the server's certificate is not trusted.
    ShellWWWSetCAFile(nullptr);
    WWWRecorder untrusted;
    RunRequest(untrusted, secure.URL("/"));
    EXPECT_EQ(untrusted.Events(),
              (std::vector<std::string>{"error -1202 The server's certificate is not trusted.", "finished"}));

    // A request that receives nothing for the idle timeout fails.
    ShellWWWSetIdleTimeout(1);
    WWWRecorder idle;
    RunRequest(idle, plain.URL("/stall"));
    EXPECT_EQ(idle.Events(),
              (std::vector<std::string>{"response 200 100", "data", "error -1001 The request timed out.", "finished"}));
}

// Response heads a server could use against the client: many fields (each
// new one was once compared with every earlier one), many bytes, a folded
// first field line (also right after an answered challenge, where libcurl
// 7.88 could unfold it into a freed field of the challenge's response).
TEST_F(ShellWWWTest, ResponseHeadsBeyondTheBoundsOrStartingWithAFoldedLineAreRefused)
{
    auto fields = [](int count, const std::string& value) {
        std::string head;
        for (int i = 0; i < count; ++i)
            head += "X-Field-" + std::to_string(i % 500) + ": " + value + "\r\n";
        return head;
    };
    const std::string foldedFirst = StatusLine(200, "OK") + " folded\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
    wwwtest::Server server([&](const wwwtest::Request& request, wwwtest::Connection& connection) {
        const std::string& path = request.target;
        if (path == "/many")
            connection.Write(StatusLine(200, "OK") + fields(16000, "v") + "Content-Length: 2\r\nConnection: close\r\n\r\nok");
        else if (path == "/large")
            connection.Write(StatusLine(200, "OK") + fields(10, std::string(30000, 'x')) +
                             "Content-Length: 2\r\nConnection: close\r\n\r\nok");
        else if (path == "/within")
            connection.Write(StatusLine(200, "OK") + fields(990, "v") + "Content-Length: 2\r\nConnection: close\r\n\r\nok");
        else if (path == "/folded-first")
            connection.Write(foldedFirst);
        else
            connection.Respond(404, "Not Found", "", "");
    });
    const std::vector<std::string> tooLarge = {"error -1011 The server's response header is too large.", "finished"};
    const std::vector<std::string> unreadable = {"error -1011 The server's response could not be read.", "finished"};
    const std::vector<ResponseCase> cases = {
        {"/many", tooLarge, ""},
        {"/large", tooLarge, ""},
        {"/folded-first", unreadable, ""},
        {"/within", {"response 200 2", "data", "finished"}, "ok"},
    };
    for (const ResponseCase& test : cases)
    {
        WWWRecorder recorder;
        RunRequest(recorder, server.URL(test.path));
        EXPECT_EQ(recorder.Events(), test.events) << test.path;
        EXPECT_EQ(recorder.body, test.body) << test.path;
        if (std::string(test.path) == "/within")
        {
            // Repeated fields joined in arrival order: 990 lines over 500 names.
            EXPECT_NE(recorder.headerText.find("\nX-Field-0: v, v\n"), std::string::npos);
            EXPECT_NE(recorder.headerText.find("\nX-Field-499: v\n"), std::string::npos);
        }
    }

    // The answer to a challenge starts with a folded line.
    wwwtest::Server secure([&](const wwwtest::Request& request, wwwtest::Connection& connection) {
        if (request.Header("Authorization") == "Basic " + Base64("user:pass word"))
            connection.Write(foldedFirst);
        else
            connection.Respond(401, "Unauthorized", "WWW-Authenticate: Basic realm=\"test\"\r\nX-Last: field\r\n", "denied");
    }, s_Authority);
    WWWRecorder answered;
    RunRequest(answered, "https://user:pass%20word@127.0.0.1:" + std::to_string(secure.Port()) + "/s");
    EXPECT_EQ(answered.Events(), unreadable);
    EXPECT_EQ(secure.RequestCount(), 2);
}

TEST_F(ShellWWWTest, AbortEndsTheRequestAtOnceFromAnyThreadAndNothingIsReportedAfterIt)
{
    wwwtest::Server server([](const wwwtest::Request& request, wwwtest::Connection& connection) {
        AnswerCommonPaths(request, connection, "");
    });
    WWWRecorder recorder;
    QuarnWWWConnectionDelegate* delegate =
        ShellWWWCreateRequestWithCallbacks(RecordingCallbacks(), &recorder, "GET", nullptr, server.URL("/stall").c_str());
    ShellWWWSendRequest(delegate, nullptr, 0, false);
    recorder.WaitFor("data");
    std::thread aborter([delegate]() { ShellWWWAbortRequest(delegate); });
    aborter.join();
    EXPECT_TRUE(delegate->ShouldAbort());
    EXPECT_TRUE(ShellWWWIsDone(delegate));
    ShellWWWWaitForCompletion(delegate);
    ShellWWWDestroyRequest(delegate);
    EXPECT_EQ(recorder.Events(), (std::vector<std::string>{"response 200 100", "data"}));

    // Aborted before it ran: nothing at all.
    WWWRecorder early;
    QuarnWWWConnectionDelegate* unsent =
        ShellWWWCreateRequestWithCallbacks(RecordingCallbacks(), &early, "GET", nullptr, server.URL("/ok").c_str());
    ShellWWWAbortRequest(unsent);
    ShellWWWSendRequest(unsent, nullptr, 0, true);
    EXPECT_TRUE(ShellWWWIsDone(unsent));
    ShellWWWDestroyRequest(unsent);
    EXPECT_TRUE(early.Events().empty());
}

TEST_F(ShellWWWTest, BodiesAreSentWithTheirLengthAndUploadProgress)
{
    wwwtest::Server server([](const wwwtest::Request& request, wwwtest::Connection& connection) {
        connection.Respond(200, "OK", "",
                           request.method + " " + request.Header("Content-Length") + " " + std::to_string(request.body.size()) +
                               " " + request.Header("X-Empty") + "|");
    });
    WWWCall call;
    call.method = "PUT";
    call.body.assign(100000, 'b');
    call.headers = {{"Content-Length", "7"}, {"X-Empty", ""}};
    WWWRecorder recorder;
    RunRequest(recorder, server.URL("/up"), call);
    EXPECT_EQ(recorder.body, "PUT 100000 100000 |");
    EXPECT_EQ(recorder.uploaded, 100000u);
    EXPECT_EQ(recorder.uploadExpected, 100000u);
}

class ShellWWWFileTest : public shelltest::TemporaryHomeTest
{
protected:
    void SetUp() override
    {
        shelltest::TemporaryHomeTest::SetUp();
        m_Bundle = m_Root + "/bundle";
        mkdir(m_Bundle.c_str(), 0755);
        m_BundleVariable = std::make_unique<shelltest::ScopedEnvironment>("QUARN_BUNDLE", m_Bundle.c_str());
        ShellForgetPaths();
    }
    void TearDown() override
    {
        m_BundleVariable.reset();
        shelltest::TemporaryHomeTest::TearDown();
    }
    static void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    std::string m_Bundle;
    std::unique_ptr<shelltest::ScopedEnvironment> m_BundleVariable;
};

TEST_F(ShellWWWFileTest, FileURLsServeTheBundleAndSandboxOnlyOnTheFileQueue)
{
    Write(m_Bundle + "/in bundle.txt", "bundle");
    mkdir((m_Bundle + "/Data").c_str(), 0755);
    Write(std::string(ShellGetDocumentsPath()) + "/doc.txt", "document");
    Write(m_Root + "/outside.txt", "private");
    symlink((m_Root + "/outside.txt").c_str(), (m_Bundle + "/link.txt").c_str());
    std::string large(200000, 'x');
    Write(m_Bundle + "/Data/large.bin", large);
    const std::string refused = "error -1102 The requested file may not be read.";
    struct Case
    {
        std::string url;
        std::vector<std::string> events;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"file://" + m_Bundle + "/in%20bundle.txt", {"response 200 6", "data", "finished"}, "bundle"},
        {"file://" + m_Bundle + "/Data/../in%20bundle.txt", {"response 200 6", "data", "finished"}, "bundle"},
        {"file://localhost" + std::string(ShellGetDocumentsPath()) + "/doc.txt", {"response 200 8", "data", "finished"}, "document"},
        {"file://" + m_Bundle + "/Data/large.bin", {"response 200 200000", "data", "finished"}, large},
        {"file://" + m_Root + "/outside.txt", {refused, "finished"}, ""},
        {"file://" + m_Bundle + "/../outside.txt", {refused, "finished"}, ""},
        {"file://" + m_Bundle + "/link.txt", {refused, "finished"}, ""},
        {"file:///etc/hostname", {refused, "finished"}, ""},
        {"file://" + m_Bundle + "/absent.txt", {"error -1100 The requested file does not exist.", "finished"}, ""},
        {"file://" + m_Bundle + "/Data", {"error -1101 The requested file is a folder.", "finished"}, ""},
        {"file://elsewhere" + m_Bundle + "/in%20bundle.txt", {"error -1000 The URL is not valid.", "finished"}, ""},
    };
    for (const Case& test : cases)
    {
        WWWRecorder recorder;
        RunRequest(recorder, test.url);
        EXPECT_EQ(recorder.Events(), test.events) << test.url;
        EXPECT_EQ(recorder.body.size(), test.body.size()) << test.url;
        EXPECT_TRUE(recorder.body == test.body) << test.url;
        EXPECT_FALSE(recorder.onCallerThread) << test.url;
        if (test.events.size() == 3)
        {
            EXPECT_EQ(recorder.headerText, "(none)") << test.url;
            EXPECT_EQ(recorder.responseThread, "WWWFileQueue") << test.url;
        }
    }

    int64_t length = 0;
    EXPECT_EQ(_shellFetchURL(("file://" + m_Bundle + "/in%20bundle.txt").c_str(), &length), 200);
    EXPECT_EQ(length, 6);
    EXPECT_EQ(_shellFetchURL(("file://" + m_Root + "/outside.txt").c_str(), &length), -1102);
}

TEST(ShellWWW, QueuesAreNamedAndSizedFromTheProcessorCount)
{
    const int32_t processors = static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
    EXPECT_STREQ(ShellWWWGetWebQueueInfo().name, "com.quarn.WebOperationQueue");
    EXPECT_EQ(ShellWWWGetWebQueueInfo().maxConcurrent, 5 * processors);
    EXPECT_STREQ(ShellWWWGetFileQueueInfo().name, "com.quarn.FileOperationQueue");
    EXPECT_EQ(ShellWWWGetFileQueueInfo().maxConcurrent, processors);
    EXPECT_STREQ(ShellWWWStatusText(404), "not found");
    EXPECT_STREQ(ShellWWWStatusText(299), "unknown");
}

TEST_F(ShellWWWTest, RunningRequestsEachHoldAQueueThreadAtTheSameTime)
{
    // Every request waits until all of them reached the server, which only
    // happens when they run side by side.
    const int kCount = 8;
    std::mutex mutex;
    std::condition_variable arrived;
    int waiting = 0;
    wwwtest::Server server([&](const wwwtest::Request&, wwwtest::Connection& connection) {
        std::unique_lock<std::mutex> lock(mutex);
        ++waiting;
        arrived.notify_all();
        arrived.wait(lock, [&]() { return waiting >= kCount; });
        lock.unlock();
        connection.Respond(200, "OK", "", "together");
    });
    std::vector<std::unique_ptr<WWWRecorder>> recorders;
    std::vector<QuarnWWWConnectionDelegate*> delegates;
    for (int i = 0; i < kCount; ++i)
    {
        recorders.push_back(std::make_unique<WWWRecorder>());
        delegates.push_back(ShellWWWCreateRequestWithCallbacks(RecordingCallbacks(), recorders.back().get(), "GET", nullptr,
                                                               server.URL("/").c_str()));
        ShellWWWSendRequest(delegates.back(), nullptr, 0, false);
    }
    for (int i = 0; i < kCount; ++i)
    {
        ShellWWWWaitForCompletion(delegates[i]);
        ShellWWWDestroyRequest(delegates[i]);
        EXPECT_EQ(recorders[i]->body, "together");
    }
}
}  // namespace
