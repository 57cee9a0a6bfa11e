// Exchanges of the web transport with loopback servers (HTTPS with an
// authority made for the test, plain HTTP where the scheme does not matter
// or the client leaves mid-body: the server's TLS shutdown would write to
// a closed socket): requests as they reach the server, responses into the status
// record and a buffer, HTTP errors with their bodies, aborts mid-body, upload
// bodies and their failures, and an offline failure through a stand-in for
// the shell. Compiled on its own: the loopback server's OpenSSL headers
// declare names the engine's headers use too.
#include "Runtime/Network/WebRequest/TransportiPhone.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "Kits/Shell/ShellWWW.h"
#include "Kits/Shell/Testing/WWWTestServer.h"
#include "Runtime/Network/WebRequest/DownloadHandler.h"
#include "Runtime/Network/WebRequest/UploadHandler.h"

namespace
{
// One authority serves the whole suite. The CA file and the engine callbacks are shared by the
// process, so SetUp installs them for each test and TearDown puts the earlier callbacks back and
// clears the CA file.
class WebRequest_Transport : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_Authority = new wwwtest::TestAuthority(); }
    static void TearDownTestSuite()
    {
        delete s_Authority;
        s_Authority = nullptr;
    }
    void SetUp() override
    {
        ShellWWWSetCAFile(s_Authority->CaFile().c_str());
        // Setting null hands back the callbacks in force, and this must come before the install.
        // In the other order the transport's own callbacks would be saved and later "restored".
        m_PreviousCallbacks = SetShellWWWEngineCallbacks(nullptr);
        InstallWebTransportCallbacks();
    }
    void TearDown() override
    {
        SetShellWWWEngineCallbacks(m_PreviousCallbacks);
        ShellWWWSetCAFile(nullptr);
    }

    // Waits (bounded) until the condition holds.
    template<class Condition>
    static bool WaitFor(Condition condition)
    {
        // 10,000 sleeps of 1 ms give a limit of at least ten seconds, after which a stuck exchange
        // fails the test instead of hanging it.
        for (int i = 0; i < 10000; ++i)
        {
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    static wwwtest::TestAuthority* s_Authority;
    const ShellWWWEngineCallbacks* m_PreviousCallbacks = nullptr;
};
wwwtest::TestAuthority* WebRequest_Transport::s_Authority = nullptr;

// A handler reference that is released at the end of the scope.
template<class T>
struct Held
{
    // Takes over the reference that Create returned without adding one. The handler must not be
    // null, and a copy of this object would release the same reference twice.
    explicit Held(T* handler) : handler(handler) {}
    ~Held() { handler->Release(); }
    T* operator->() const { return handler; }
    T* handler;
};

std::string BufferText(DownloadHandler& handler)
{
    // Built from pointer and length, so zero bytes in a body do not cut the text short.
    return std::string(reinterpret_cast<const char*>(handler.GetData()), static_cast<size_t>(handler.GetSize()));
}
}  // namespace

// Runs five methods against one server that echoes method, target and body, then checks the
// request as the server saw it and the response as the status record and the buffer hold it.
TEST_F(WebRequest_Transport, ExchangesCarryMethodHeadersAndBodyBothWays)
{
    wwwtest::Server server(
        [](const wwwtest::Request& request, wwwtest::Connection& connection) {
            connection.Respond(200, "OK", "X-Served: yes\r\nX-Twice: a\r\nX-Twice: b\r\n",
                               request.method + " " + request.target + " [" + request.body + "]");
        },
        s_Authority);

    // The method code and custom name given to Send, and the method name the server must see.
    struct Case
    {
        int32_t method;
        const char* custom;
        const char* sent;
    };
    // Code 9 belongs to none of the named methods and goes out literally as "unknown".
    const Case cases[] = {{kWebRequestMethodGet, "", "GET"},     {kWebRequestMethodPost, "", "POST"},
                          {kWebRequestMethodPut, "", "PUT"},     {kWebRequestMethodCustom, "PATCH", "PATCH"},
                          {9, "", "unknown"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.sent);
        HeaderMap headers;
        ASSERT_EQ(HeaderHelper::SetHeader(headers, "X-Game", "sample", true), 0);
        // Just POST and PUT get the 7 byte body; the other rounds pass a null upload handler.
        const bool withBody = c.method == kWebRequestMethodPost || c.method == kWebRequestMethodPut;
        UploadHandlerRaw* upload = withBody ? UploadHandlerRaw::Create("a=1&b=2", 7) : nullptr;
        Held<DownloadHandlerBuffer> download(DownloadHandlerBuffer::Create());
        StatusHelper status;
        // The server lives through all rounds, so the check below is for one request more than
        // before, not for one in total.
        const size_t before = server.Requests().size();
        {
            // The transport is gone before the checks below, which shows that the status record
            // and the buffer do not depend on it.
            TransportiPhone transport;
            EXPECT_EQ(transport.Send(server.URL("/echo"), 0, c.method, c.custom, &headers, upload, download.handler,
                                     &status, true),
                      0);
            EXPECT_TRUE(transport.IsDone());
            EXPECT_EQ(transport.GetResponseCode(), 200);
        }
        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), before + 1);
        const wwwtest::Request& seen = requests.back();
        EXPECT_EQ(seen.method, c.sent);
        EXPECT_EQ(seen.Header("X-Game"), "sample");
        EXPECT_EQ(seen.body, withBody ? "a=1&b=2" : "");
        if (withBody)
        {
            EXPECT_EQ(seen.Header("Content-Length"), "7");
            EXPECT_FLOAT_EQ(upload->GetProgress(), 1.0f);
            // Released by hand because the handler is null in the rounds without a body, which
            // Held could not release.
            upload->Release();
        }
        EXPECT_EQ(status.GetResponseCode(), 200);
        EXPECT_EQ(status.GetURL(), server.URL("/echo"));
        const HeaderMap& response = status.GetResponseHeaders();
        // The lookup ignores case: "status" and "Status" find the same entry, and "x-served" finds
        // "X-Served".
        ASSERT_NE(HeaderHelper::GetHeader(response, "status"), nullptr);
        // The status line is kept as a header, and its text is "no error" although the server
        // answered "OK": the reason phrase is not the server's.
        EXPECT_EQ(*HeaderHelper::GetHeader(response, "Status"), "HTTP/1.1 200 no error");
        EXPECT_EQ(*HeaderHelper::GetHeader(response, "x-served"), "yes");
        // The test requires the repeated header to be present and leaves open how its two values
        // are combined.
        EXPECT_NE(HeaderHelper::GetHeader(response, "X-Twice"), nullptr);
        // For GET this is "GET /echo []", 12 bytes; for POST "POST /echo [a=1&b=2]", 20 bytes. The
        // same size must have been announced as the content length.
        const std::string body = std::string(c.sent) + " /echo [" + (withBody ? "a=1&b=2" : "") + "]";
        EXPECT_EQ(BufferText(*download.handler), body);
        EXPECT_EQ(download->GetContentLength(), body.size());
        // Mode 0: completing is the owner's.
        EXPECT_FALSE(download->IsDone());
    }
}

// Sends the same failing request in both modes, then a good one without blocking.
TEST_F(WebRequest_Transport, HttpErrorsKeepStatusAndBodyAndTheTransportCompletesInItsMode)
{
    wwwtest::Server server([](const wwwtest::Request& request, wwwtest::Connection& connection) {
        if (request.target == "/missing")
            connection.Respond(404, "Not Found", "", "no such page");
        else
            connection.Respond(200, "OK", "", "fine");
    });
    for (int64_t mode : {int64_t(0), TransportiPhone::kModeTransportCompletes})
    {
        Held<DownloadHandlerBuffer> download(DownloadHandlerBuffer::Create());
        StatusHelper status;
        TransportiPhone transport;
        // TranslateWebError does not list 404, so the result is the unknown error, and the status
        // itself survives in the status record.
        EXPECT_EQ(transport.Send(server.URL("/missing"), mode, kWebRequestMethodGet, "", nullptr, nullptr,
                                 download.handler, &status, true),
                  kWebErrorUnknown);
        EXPECT_EQ(transport.GetErrorCode(), kWebErrorUnknown);
        EXPECT_EQ(status.GetResponseCode(), 404);
        EXPECT_TRUE(status.IsHttpError());
        // The lower-case text differs from the server's "Not Found", so it does not come from the
        // response line.
        EXPECT_EQ(transport.GetErrorText(), "not found");
        EXPECT_EQ(BufferText(*download.handler), "no such page");
        // An HTTP error still completes the handler, but only in the mode where the transport does
        // the completing.
        EXPECT_EQ(download->IsDone(), mode == TransportiPhone::kModeTransportCompletes);
    }

    // Not blocking: the exchange runs on, the caller waits.
    Held<DownloadHandlerBuffer> download(DownloadHandlerBuffer::Create());
    StatusHelper status;
    TransportiPhone transport;
    // Here 0 means the exchange was started; its outcome comes from WaitForCompletion.
    EXPECT_EQ(transport.Send(server.URL("/ok"), TransportiPhone::kModeTransportCompletes, kWebRequestMethodGet, "",
                             nullptr, nullptr, download.handler, &status, false),
              0);
    EXPECT_EQ(transport.WaitForCompletion(), 0);
    EXPECT_TRUE(transport.IsDone());
    EXPECT_TRUE(download->IsDone());
    EXPECT_FLOAT_EQ(download->GetProgress(), 1.0f);
    EXPECT_EQ(BufferText(*download.handler), "fine");
}

// Stops a transfer halfway and checks that the bytes received so far remain, that the handler is
// not completed and that the transport refuses further sends.
TEST_F(WebRequest_Transport, AbortMidBodyStopsDeliveryAndLaterSendsMakeNoConnection)
{
    const std::string half(50000, 'h');
    // Written on the server's side and read by the test, hence atomic.
    std::atomic<int> sent{0};
    wwwtest::Server server(
        [&](const wwwtest::Request&, wwwtest::Connection& connection) {
            // 100,000 bytes are announced and 50,000 written. Keeping the connection open
            // afterwards holds the exchange at exactly half.
            connection.Write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n" + half);
            sent = 1;
            connection.WaitForClientToGo();
        });
    Held<DownloadHandlerBuffer> download(DownloadHandlerBuffer::Create());
    StatusHelper status;
    TransportiPhone transport;
    EXPECT_EQ(transport.Send(server.URL("/stall"), TransportiPhone::kModeTransportCompletes, kWebRequestMethodGet, "",
                             nullptr, nullptr, download.handler, &status, false),
              0);
    // Both conditions are needed: the server having written its half does not mean the client has
    // received it.
    ASSERT_TRUE(WaitFor([&] { return sent.load() == 1 && download->GetSize() == half.size(); }));
    EXPECT_FALSE(transport.IsDone());
    EXPECT_FLOAT_EQ(download->GetProgress(), 0.5f);
    EXPECT_EQ(download->GetCapacity(), 100000u) << "the announced length is reserved once";

    // Abort returns the download handler that was given to Send.
    EXPECT_EQ(transport.Abort(), download.handler);
    EXPECT_TRUE(transport.IsAborted());
    EXPECT_TRUE(transport.IsDone());
    EXPECT_EQ(transport.GetErrorCode(), kWebErrorAborted);
    EXPECT_FALSE(download->IsDone()) << "an aborted transfer is not completed";
    EXPECT_EQ(download->GetSize(), half.size());

    // Counted after the abort, so an unchanged number proves that the refused sends did not reach
    // the server.
    const int requests = server.RequestCount();
    // The abort sticks: the same transport cannot be used for another exchange.
    EXPECT_EQ(transport.Send(server.URL("/stall"), 0, kWebRequestMethodGet, "", nullptr, nullptr, download.handler,
                             &status, true),
              kWebErrorAborted);
    EXPECT_EQ(server.RequestCount(), requests);

    // A transport aborted before it ever sent refuses to send.
    TransportiPhone unsent;
    unsent.Abort();
    EXPECT_EQ(unsent.Send(server.URL("/stall"), 0, kWebRequestMethodGet, "", nullptr, nullptr, nullptr, nullptr, true),
              kWebErrorAborted);
    EXPECT_EQ(server.RequestCount(), requests);
}

// Covers upload handlers with no bytes, the failing POST they cause, and then piecewise reading
// and sending of a real body.
TEST_F(WebRequest_Transport, AnEmptyUploadFailsBeforeAnythingIsSent)
{
    wwwtest::Server server([](const wwwtest::Request& request, wwwtest::Connection& connection) {
        connection.Respond(200, "OK", "", request.body);
    });
    Held<UploadHandlerRaw> empty(UploadHandlerRaw::Create(nullptr, 0));
    // An empty body counts as fully sent, not as 0 / 0.
    EXPECT_FLOAT_EQ(empty->GetProgress(), 1.0f);
    EXPECT_EQ(empty->GetRemaining(), 0u);
    char byte;
    // Reading from an empty handler is a failure, unlike reading past the end of a real body,
    // which returns 0 further down.
    EXPECT_EQ(empty->ReadChunk(&byte, 1, 1), UploadHandler::kReadFailed);
    // The length decides: with length 0 the pointer is ignored and no data is kept.
    Held<UploadHandlerRaw> zeroLength(UploadHandlerRaw::Create("x", 0));
    EXPECT_EQ(zeroLength->GetData(), nullptr);

    StatusHelper status;
    TransportiPhone transport;
    EXPECT_EQ(transport.Send(server.URL("/post"), 0, kWebRequestMethodPost, "", nullptr, empty.handler, nullptr,
                              &status, true),
              kWebErrorAborted);
    EXPECT_EQ(server.RequestCount(), 0);

    // A raw body reads in pieces, rewinds and reports its progress.
    Held<UploadHandlerRaw> raw(UploadHandlerRaw::Create("abcdef", 6));
    char piece[4] = {};
    // Asks for 2 * 2 = 4 bytes and gets the number of bytes back, not the number of items.
    EXPECT_EQ(raw->ReadChunk(piece, 2, 2), 4u);
    EXPECT_EQ(std::string(piece, 4), "abcd");
    EXPECT_FLOAT_EQ(raw->GetProgress(), 4.0f / 6.0f);
    EXPECT_EQ(raw->GetRemaining(), 2u);
    // Four bytes are asked for but two are left, so 2 comes back, and the next read gives 0 for
    // the end.
    EXPECT_EQ(raw->ReadChunk(piece, 1, 4), 2u);
    EXPECT_EQ(raw->ReadChunk(piece, 1, 4), 0u);
    // Sets the read position back to the start; the POST below then carries all six bytes.
    raw->Rewind();
    EXPECT_EQ(raw->GetBytesSent(), 0u);

    Held<DownloadHandlerBuffer> download(DownloadHandlerBuffer::Create());
    TransportiPhone poster;
    EXPECT_EQ(poster.Send(server.URL("/post"), 0, kWebRequestMethodPost, "", nullptr, raw.handler, download.handler,
                          &status, true),
              0);
    EXPECT_EQ(BufferText(*download.handler), "abcdef");
}

namespace
{
// The shell as seen offline: every request fails as the platform reports
// an unreachable network.
int s_FakeRequests = 0;
// The request handle is simply the caller's udata under another type. Nothing in these functions
// looks inside it; it is passed on to the transport's callbacks.
QuarnWWWConnectionDelegate* FakeCreate(void* udata, const char*, const ShellWWWHeaders*, const char*)
{
    ++s_FakeRequests;
    return static_cast<QuarnWWWConnectionDelegate*>(udata);
}
// Both callbacks run inside the send, so the exchange is over when it returns. The error is
// reported before the finish, so that it is known when the exchange completes.
void FakeSend(QuarnWWWConnectionDelegate* request, const void*, uint64_t, bool)
{
    TransportiPhone::EngineWWWReportError(request, -1009, "The network is not reachable.");
    TransportiPhone::EngineWWWFinished(request);
}
// Can answer true without any state, because FakeSend has already finished the request.
bool FakeIsDone(QuarnWWWConnectionDelegate*) { return true; }
void FakeNothing(QuarnWWWConnectionDelegate*) {}
// Filled by position, so the order must match the fields of WebTransportShell.
const WebTransportShell kOffline = {&FakeCreate, &FakeSend, &FakeIsDone, &FakeNothing, &FakeNothing, &FakeNothing};
}  // namespace

// Follows -1009 through the translation: the error code becomes 38 with its fixed message, while
// the response code keeps -1009 and the error text stays the platform's.
TEST_F(WebRequest_Transport, OfflineGivesNoInternetConnectionAndKeepsThePlatformCode)
{
    // The replacement outlasts this transport, so the previous shell is put back at the end. The
    // transport's inner scope closes before that, so its destruction still goes through the fake
    // functions.
    const WebTransportShell* previous = SetWebTransportShell(&kOffline);
    Held<DownloadHandlerBuffer> download(DownloadHandlerBuffer::Create());
    StatusHelper status;
    {
        TransportiPhone transport;
        EXPECT_EQ(transport.Send("https://example.invalid/", TransportiPhone::kModeTransportCompletes,
                                 kWebRequestMethodGet, "", nullptr, nullptr, download.handler, &status, true),
                  kWebErrorNoInternetConnection);
        EXPECT_EQ(transport.GetResponseCode(), -1009);
        EXPECT_EQ(transport.GetErrorText(), "The network is not reachable.");
        EXPECT_STREQ(GetWebErrorString(transport.GetErrorCode()), "No Internet Connection");
    }
    // The counter is not reset anywhere, so another test using these functions would have to
    // compare with a starting value.
    EXPECT_EQ(s_FakeRequests, 1);
    // A network failure completes the handler with an empty body, in contrast to an abort, which
    // leaves it incomplete.
    EXPECT_TRUE(download->IsDone());
    EXPECT_EQ(download->GetSize(), 0u);
    SetWebTransportShell(previous);
}

// Feeds a buffer directly, with no transport. With 11 bytes received of an announced 10 the
// expected progress is 1.0, not 1.1: it is capped.
TEST_F(WebRequest_Transport, BufferProgressPassesOneOnceTheBodyOutgrowsItsLength)
{
    Held<DownloadHandlerBuffer> buffer(DownloadHandlerBuffer::Create());
    // Before a length is announced the progress is 0.
    EXPECT_FLOAT_EQ(buffer->GetProgress(), 0.0f);
    buffer->ReceiveContentLength(10);
    EXPECT_EQ(buffer->GetCapacity(), 10u);
    EXPECT_EQ(buffer->ReceiveData("123456", 6), 6u);
    EXPECT_FLOAT_EQ(buffer->GetProgress(), 0.6f);
    buffer->ReceiveData("7890", 4);
    EXPECT_FLOAT_EQ(buffer->GetProgress(), 1.0f);
    buffer->ReceiveData("x", 1);
    // The eleventh byte does not fit the 10 reserved, so the capacity goes from 10 to 20.
    EXPECT_EQ(buffer->GetCapacity(), 20u) << "past the reservation the buffer doubles";
    EXPECT_FLOAT_EQ(buffer->GetProgress(), 1.0f);
    EXPECT_EQ(BufferText(*buffer.handler), "1234567890x");

    // A length from outside reserves no more than the bound before bytes come.
    Held<DownloadHandlerBuffer> huge(DownloadHandlerBuffer::Create());
    // An announced length of 2^40 bytes is remembered in full, but the memory reserved for it
    // stops at kMaxReservedBytes.
    huge->ReceiveContentLength(uint64_t(1) << 40);
    EXPECT_EQ(huge->GetCapacity(), DownloadHandlerBuffer::kMaxReservedBytes);
    EXPECT_EQ(huge->GetContentLength(), uint64_t(1) << 40);
    EXPECT_FLOAT_EQ(huge->GetProgress(), 0.0f);
}

TEST_F(WebRequest_Transport, TheSampleFetchAnswersStatusAndLength)
{
    wwwtest::Server server([](const wwwtest::Request& request, wwwtest::Connection& connection) {
        if (request.target == "/info")
            connection.Respond(200, "OK", "", std::string(636, 'p'));
        else
            connection.Respond(404, "Not Found", "", "gone");
    });
    // Starts at -1 so that each expected length, even 0, proves that the call wrote it.
    int64_t length = -1;
    EXPECT_EQ(WebTransportFetchURL(server.URL("/info").c_str(), &length), 200);
    EXPECT_EQ(length, 636);
    EXPECT_EQ(WebTransportFetchURL(server.URL("/nothing").c_str(), &length), 404);
    // The body of an error response is counted too: "gone" is 4 bytes.
    EXPECT_EQ(length, 4);
    // With no response the raw platform code comes back, not the web error code 7 it translates
    // to, and the length is set to 0.
    EXPECT_EQ(WebTransportFetchURL("http://127.0.0.1:1/refused", &length), -1004);
    EXPECT_EQ(length, 0);
}
