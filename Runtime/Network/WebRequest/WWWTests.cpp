// The download object against loopback servers: the version header rule,
// GET and POST (a zero-length body goes as a GET), response headers and
// errors, cancelling mid-body, progress and estimate on a test clock, bundles
// streamed as they arrive whatever the pieces, and the last release during a
// transfer. Compiled on its own: the loopback server's OpenSSL headers
// declare names the engine's headers use too.
#include "Runtime/Network/WebRequest/iPhoneWWW.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "Kits/Shell/ShellWWW.h"
#include "Kits/Shell/Testing/WWWTestServer.h"
#include "Runtime/Files/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/Files/AssetBundles/BundleCache.h"
#include "Runtime/Files/AssetBundles/Testing/BundleCacheTestSupport.h"
#include "Runtime/Files/AssetBundles/WWWStreamedBundle.h"
#include "Runtime/Files/Testing/ArchiveTestBuilders.h"

namespace
{
// Polls up to 10,000 times with 1 ms pauses, so a condition that never comes true fails the test
// after some ten seconds or more instead of hanging it.
template<class Condition>
bool WaitFor(Condition condition)
{
    for (int i = 0; i < 10000; ++i)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Puts the web layer's callbacks into the shell for the lifetime of the object and restores the
// earlier ones after it. As a fixture member it is in place before SetUp and stays until after
// TearDown.
struct InstalledCallbacks
{
    InstalledCallbacks() : previous(SetShellWWWEngineCallbacks(&GetWebTransportCallbacks())) {}
    ~InstalledCallbacks() { SetShellWWWEngineCallbacks(previous); }
    const ShellWWWEngineCallbacks* previous;
};

// Time stands still until a test stores a new value, which makes progress estimates exact. The
// reader is a plain function so that its address can be handed to iPhoneWWW::Create.
std::atomic<double> s_Now{0.0};
double TestClock() { return s_Now.load(); }

// One certificate authority serves the whole suite. Each test points the shell at its CA file and
// clears the setting afterwards, so that later tests do not inherit it.
class WebRequest_WWW : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_Authority = new wwwtest::TestAuthority(); }
    static void TearDownTestSuite()
    {
        delete s_Authority;
        s_Authority = nullptr;
    }
    void SetUp() override { ShellWWWSetCAFile(s_Authority->CaFile().c_str()); }
    void TearDown() override { ShellWWWSetCAFile(nullptr); }

    static wwwtest::TestAuthority* s_Authority;
    InstalledCallbacks m_Installed;
};
wwwtest::TestAuthority* WebRequest_WWW::s_Authority = nullptr;
}  // namespace

TEST_F(WebRequest_WWW, RequestsCarryTheVersionHeaderOnlyForLowerCaseHttp)
{
    wwwtest::Server server(
        [](const wwwtest::Request& request, wwwtest::Connection& connection) {
            // Echoes the method and body, so the downloaded text also shows what the server
            // received.
            connection.Respond(200, "OK", "X-Reply: 1\r\n", request.method + " [" + request.body + "]");
        },
        s_Authority);
    HeaderMap headers;
    // A value the caller set beforehand: it has to be replaced for a lower-case scheme and to
    // survive otherwise.
    HeaderHelper::AddHeader(headers, "X-Quarn-Version", "forged", true);
    HeaderHelper::AddHeader(headers, "X-Game", "sample", true);

    struct Case
    {
        std::string url;
        const char* body;
        int64_t length;
        const char* method;
        const char* version;
    };
    const std::string origin = server.Origin();
    // The third case passes a body pointer with length 0 and still goes out as a GET. The last
    // swaps the first five characters of the origin, its scheme, for upper case and keeps the host
    // and port, so the same server answers but the version header is left as the caller gave it.
    const Case cases[] = {
        {server.URL("/get"), nullptr, 0, "GET", "6.2.7x4"},
        {server.URL("/post"), "a=x&b=y", 7, "POST", "6.2.7x4"},
        {server.URL("/empty"), "ignored", 0, "GET", "6.2.7x4"},
        {"HTTPS" + origin.substr(5) + "/upper", nullptr, 0, "GET", "forged"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        // The server is shared by the cases, so the count is compared with the one before: exactly
        // one request per download.
        const size_t before = server.Requests().size();
        iPhoneWWW* www = iPhoneWWW::Create(c.url, c.body, c.length, headers);
        www->BlockUntilDone();
        EXPECT_TRUE(www->IsDone());
        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), before + 1);
        EXPECT_EQ(requests.back().method, c.method);
        EXPECT_EQ(requests.back().Header("X-Quarn-Version"), c.version);
        EXPECT_EQ(requests.back().Header("X-Game"), "sample");
        EXPECT_EQ(requests.back().HasHeader("Content-Length"), c.length > 0);
        // Gives "POST [a=x&b=y]" for the second case and "GET []" for the others.
        const std::string body = std::string(c.method) + " [" + (c.length > 0 ? c.body : "") + "]";
        EXPECT_EQ(www->CopyData(), body);
        std::string error;
        EXPECT_FALSE(www->GetError(error)) << error;
        EXPECT_EQ(www->GetResponseCode(), 200);
        EXPECT_NE(www->GetResponseHeaders().find("X-Reply: 1\r\n"), std::string::npos);
        // The server sent "OK" as its reason, so the "no error" here is supplied on the client's
        // side from the code.
        EXPECT_NE(www->GetResponseHeaders().find("Status: HTTP/1.1 200 no error\r\n"), std::string::npos);
        EXPECT_FLOAT_EQ(www->GetProgress(), 1.0f);
        EXPECT_FLOAT_EQ(www->GetUploadProgress(), 1.0f);
        EXPECT_EQ(www->GetETA(), 0.0);
        EXPECT_EQ(www->GetStreamer(), nullptr);
        www->Release();
    }
}

// The stalled answer is steered by two flags: sendHalf holds the body back until the clock has
// moved, and sent tells the test that the half has been written.
TEST_F(WebRequest_WWW, FailuresKeepTheirTextAndBodyAndACancelHasNone)
{
    const std::string half(40000, 'h');
    std::atomic<bool> sendHalf{false};
    std::atomic<int> sent{0};
    wwwtest::Server server([&](const wwwtest::Request& request, wwwtest::Connection& connection) {
        if (request.target == "/missing")
        {
            connection.Respond(404, "Not Found", "", "no page");
            return;
        }
        // Announces 80,000 bytes, of which only 40,000 follow.
        connection.Write("HTTP/1.1 200 OK\r\nContent-Length: 80000\r\nConnection: close\r\n\r\n");
        WaitFor([&] { return sendHalf.load(); });
        connection.Write(half);
        sent = 1;
        // Holding the connection open keeps the transfer unfinished until the client cancels;
        // closing it would end the exchange instead.
        connection.WaitForClientToGo();
    });

    iPhoneWWW* missing = iPhoneWWW::Create(server.URL("/missing"), nullptr, 0, HeaderMap());
    missing->BlockUntilDone();
    EXPECT_TRUE(missing->IsDone());
    std::string error;
    ASSERT_TRUE(missing->GetError(error));
    // The text differs in case from the server's "Not Found", and the page's body is still kept
    // below.
    EXPECT_EQ(error, "not found");
    EXPECT_EQ(missing->GetResponseCode(), 404);
    EXPECT_EQ(missing->CopyData(), "no page");
    missing->Release();

    // Progress and the estimate on a test clock: 40,000 of 80,000 bytes in
    // 2 s leave 2 s.
    s_Now = 100.0;
    iPhoneWWW* www = iPhoneWWW::Create(server.URL("/stall"), nullptr, 0, HeaderMap(), false, Hash128(), 0, &TestClock);
    EXPECT_FLOAT_EQ(www->GetUploadProgress(), 0.0f);
    // The count includes the request for the missing page, so 2 means the stalled one has arrived.
    // Only then does the clock move.
    ASSERT_TRUE(WaitFor([&] { return server.RequestCount() == 2; }));
    s_Now = 102.0;
    sendHalf = true;
    // Waits for the bytes to reach the download object as well, since a finished write on the
    // server does not mean they have been received.
    ASSERT_TRUE(WaitFor([&] { return sent.load() == 1 && www->GetSize() == half.size(); }));
    EXPECT_FALSE(www->IsDone());
    EXPECT_FLOAT_EQ(www->GetProgress(), 0.5f);
    EXPECT_DOUBLE_EQ(www->GetETA(), 2.0);
    EXPECT_FLOAT_EQ(www->GetUploadProgress(), 1.0f) << "a response byte came";
    EXPECT_EQ(www->GetExpectedSize(), 80000u);
    EXPECT_FALSE(www->GetError(error));

    // A cancel sets the error code but gives no error text, and the bytes received so far stay
    // readable.
    www->Cancel();
    EXPECT_TRUE(www->IsDone());
    EXPECT_EQ(www->GetErrorCode(), kWebErrorAborted);
    EXPECT_FALSE(www->GetError(error)) << error;
    EXPECT_EQ(www->CopyData(), half);
    www->Release();
}

// The server writes until a write fails, which happens once the client's side is gone; leaving
// that loop is what sets the flag. The flag is declared before the server so that it outlives the
// handler that refers to it.
TEST_F(WebRequest_WWW, TheLastReleaseDuringATransferClosesTheConnectionFirst)
{
    std::atomic<int> gone{0};
    wwwtest::Server server([&](const wwwtest::Request&, wwwtest::Connection& connection) {
        connection.Write("HTTP/1.1 200 OK\r\nContent-Length: 10000000\r\nConnection: close\r\n\r\n");
        const std::string piece(4096, 'p');
        while (connection.Write(piece))
        {
        }
        gone = 1;
    });
    for (int i = 0; i < 4; ++i)
    {
        iPhoneWWW* www = iPhoneWWW::Create(server.URL("/endless"), nullptr, 0, HeaderMap());
        // A first byte proves the transfer is running, so the releases below fall into the middle
        // of it.
        ASSERT_TRUE(WaitFor([&] { return www->GetSize() > 0; }));
        // The extra reference shows that a release which leaves one behind does not end the
        // transfer; the second release is the last.
        www->Retain();
        www->Release();
        EXPECT_FALSE(www->IsDone());
        www->Release();
    }
    EXPECT_TRUE(WaitFor([&] { return gone.load() == 1; }));
}

namespace
{
const archivebuild::Layout kStreamLayout{"lz4", true, false, kCompressionLz4, 1024};

// Builds one compressed archive per test and keeps its file bytes for the server to send. The
// caching manager is destroyed before and after, so no state of it passes from one test to the
// next.
class WebRequest_WWWBundle : public BundleCacheTest::Fixture
{
protected:
    void SetUp() override
    {
        BundleCacheTest::Fixture::SetUp();
        DestroyCachingManager();
        const std::string path = Path("stream.bundle");
        ASSERT_TRUE(archivebuild::WriteArchive(path, kStreamLayout, {{"CAB-stream", archivebuild::TextOfSize(20000, 5)}}));
        m_Bytes = FilesTest::ReadText(path);
    }
    void TearDown() override
    {
        DestroyCachingManager();
        // Has to come before the count, which checks that no streamed bundle is left alive.
        CleanupStreamedBundles();
        EXPECT_EQ(GetLiveStreamedBundleCount(), 0);
        BundleCacheTest::Fixture::TearDown();
    }

    std::string m_Bytes;
    InstalledCallbacks m_Installed;
};
}  // namespace

TEST_F(WebRequest_WWWBundle, ABundleStreamsAsItArrivesInAnyPieces)
{
    const std::string bytes = m_Bytes;
    // Set by the test between downloads and read while the server answers, hence atomic.
    std::atomic<int> pieceSize{1};
    wwwtest::Server server([&](const wwwtest::Request& request, wwwtest::Connection& connection) {
        if (request.target == "/short")
        {
            connection.Respond(200, "OK", "", "abc");
            return;
        }
        connection.Write("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(bytes.size()) +
                         "\r\nConnection: close\r\n\r\n");
        // The fixed seed repeats the same sequence of sizes in every run.
        std::mt19937 random(11);
        size_t at = 0;
        // The first pieces come one by one; the rest in bigger writes.
        for (int first = 0; at < bytes.size(); ++first)
        {
            const int size = pieceSize.load();
            // A positive size is used as it is; 0 asks for random pieces of 1 to 3,000 bytes. The
            // last piece may be shorter, which is why the position advances by the piece's real
            // length: 10 bytes in threes go as 3, 3, 3 and 1.
            const size_t count = size > 0 ? static_cast<size_t>(size) : 1 + random() % 3000;
            const std::string piece = bytes.substr(at, count);
            if (!connection.Write(piece))
                return;
            at += piece.size();
            if (first < 3)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });

    // The small sizes split the start of the bundle at different places; 0 selects the random
    // pieces.
    for (int size : {1, 3, 12, 13, 0})
    {
        SCOPED_TRACE(size);
        pieceSize = size;
        iPhoneWWW* www = iPhoneWWW::Create(server.URL("/stream.bundle"), nullptr, 0, HeaderMap());
        www->BlockUntilDone();
        WWWStreamedBundle* streamer = www->GetStreamer();
        // Asserted, not just expected, because the lines below dereference it.
        ASSERT_NE(streamer, nullptr);
        EXPECT_FALSE(streamer->IsFailed()) << streamer->GetError();
        // The total covers the whole file, so bytes that came before the streamer existed must
        // have been fed to it too.
        EXPECT_EQ(streamer->GetBytesFed(), bytes.size());
        EXPECT_TRUE(www->IsDone());
        EXPECT_TRUE(streamer->GetOperation()->HasArchive());
        std::string error;
        EXPECT_FALSE(www->GetError(error)) << error;
        // Streaming does not use the data up: the full body can still be copied.
        EXPECT_EQ(www->CopyData(), bytes);
        www->Release();
    }

    // A body shorter than a signature is looked at once it is complete.
    iPhoneWWW* shortBody = iPhoneWWW::Create(server.URL("/short"), nullptr, 0, HeaderMap());
    shortBody->BlockUntilDone();
    EXPECT_TRUE(shortBody->IsDone());
    // Three bytes that are no bundle leave the download without a streamer, but finished and with
    // its body intact.
    EXPECT_EQ(shortBody->GetStreamer(), nullptr);
    EXPECT_EQ(shortBody->CopyData(), "abc");
    shortBody->Release();
}
