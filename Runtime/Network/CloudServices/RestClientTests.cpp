// The REST client over the download object against loopback servers: the
// response code from the status line or the error text, success and failure
// codes, response headers found through their upper-case names, request
// headers only by their exact names, POST and GET, and file downloads that
// keep the saved file unless an answer brings a body. Compiled on its own:
// the loopback server's OpenSSL headers declare names the engine's headers
// use too.
#include "Runtime/Network/CloudServices/RestDownloader.h"
#include "Runtime/Network/CloudServices/WWWRestClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "Kits/Shell/ShellWWW.h"
#include "Kits/Shell/Testing/WWWTestServer.h"
#include "Runtime/Files/Testing/FilesTestSupport.h"
#include "Runtime/Network/WebRequest/TransportiPhone.h"

namespace
{
struct InstalledCallbacks
{
    InstalledCallbacks() : previous(SetShellWWWEngineCallbacks(&GetWebTransportCallbacks())) {}
    ~InstalledCallbacks() { SetShellWWWEngineCallbacks(previous); }
    const ShellWWWEngineCallbacks* previous;
};

struct CountingListener : IRestDownloaderListener
{
    void OnRequestDone(RestDownloader* downloader) override
    {
        ++calls;
        last = downloader;
    }
    int calls = 0;
    RestDownloader* last = nullptr;
};

// Polls as the main thread does once a frame; false when the sink never
// heard of an outcome.
bool PollUntilDone(IRestClient& client, RestDownloader& sink)
{
    for (int i = 0; i < 10000 && !sink.IsDone(); ++i)
    {
        client.Poll();
        if (!sink.IsDone())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return sink.IsDone();
}

std::string Url(const wwwtest::Server& server, const char* path)
{
    return "http://127.0.0.1:" + std::to_string(server.Port()) + path;
}

class CloudServices_Rest : public FilesTest::FileSystemFixture
{
protected:
    InstalledCallbacks m_Installed;
};

// Holds a server's answer back until the test has looked at the client
// with the exchange still open: a loopback answer can otherwise arrive (and
// be parsed by that look) before the look.
class AnswerGate
{
public:
    void Open()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Open = true;
        }
        m_Opened.notify_all();
    }
    void WaitUntilOpen()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Opened.wait(lock, [this]() { return m_Open; });
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Opened;
    bool m_Open = false;
};

// Opens a gate when it goes, whatever ended the test: declared after the
// server, it goes first, so that a held connection never keeps the server
// from stopping.
struct OpenOnExit
{
    AnswerGate& gate;
    ~OpenOnExit() { gate.Open(); }
};

// A sink that keeps what it is given.
struct KeepingSink : RestDownloader
{
    using RestDownloader::RestDownloader;
    uint64_t Write(const void* bytes, uint64_t length) override
    {
        body.append(static_cast<const char*>(bytes), static_cast<size_t>(length));
        return length;
    }
    std::string body;
};
}  // namespace

TEST(CloudServices_RestParse, TheCodeComesFromTheStatusLineElseTheErrorTextElse200)
{
    struct Case
    {
        const char* what;
        const char* headers;
        const char* error;  // null: no error
        uint32_t code;
    };
    const Case cases[] = {
        {"the shell's status field", "Content-Length: 3\r\nStatus: HTTP/1.1 404 not found\r\n", nullptr, 404},
        {"a status line first", "HTTP/1.1 304 Not Modified\nETag: x\n", nullptr, 304},
        {"the status beats the error's digits", "Status: HTTP/1.1 503 unavailable\r\n", "500 Internal", 503},
        {"error digits", "", "404 Not Found", 404},
        {"an error without digits", "", "Cannot connect to destination host", 0},
        {"no error, no status", "X-A: 1\r\n", nullptr, 200},
        {"nothing at all", "", nullptr, 200},
        {"a status field that is no status line", "Status: pending\r\n", nullptr, 200},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WWWRestHeaderMap headers;
        const std::string error = c.error != nullptr ? c.error : "";
        EXPECT_EQ(WWWRestClient::ParseResponse(c.headers, c.error != nullptr ? &error : nullptr, headers), c.code);
    }
}

TEST(CloudServices_RestParse, HeaderLinesAreStoredUnderUpperCaseNames)
{
    WWWRestHeaderMap headers;
    WWWRestClient::ParseResponse("ETag: \"v1\"\r\nx-lower: a: b\r\nNoSeparator\r\n:\r\nx\r\n\r\nX-Lower: again\r\nEmpty: \r\n",
                                 nullptr, headers);
    const WWWRestHeaderMap expected = {{"ETAG", "\"v1\""}, {"X-LOWER", "again"}, {"EMPTY", ""}};
    EXPECT_EQ(headers, expected);
}

TEST_F(CloudServices_Rest, SuccessIsTwoHundredToTwoHundredAndFour)
{
    int status = 0;
    wwwtest::Server server([&status](const wwwtest::Request&, wwwtest::Connection& connection) {
        const bool bodyless = status == 204 || status == 304 || status == 205;
        connection.Respond(status, "Reason", "", bodyless ? "" : "body");
    });
    struct Case
    {
        int status;
        bool failed;
    };
    const Case cases[] = {{200, false}, {201, false}, {204, false}, {205, true}, {304, true},
                          {404, true},  {500, true},  {302, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.status);
        status = c.status;
        CountingListener listener;
        KeepingSink sink(&listener);
        WWWRestClient client;
        client.SetDownloader(&sink);
        client.SetUrl(Url(server, "/status"));
        ASSERT_TRUE(client.Start());
        ASSERT_TRUE(PollUntilDone(client, sink));
        EXPECT_EQ(sink.IsFailed(), c.failed);
        EXPECT_EQ(client.GetResponseCode(), static_cast<uint32_t>(c.status));
        EXPECT_EQ(listener.calls, 1);
        EXPECT_EQ(listener.last, &sink);
        EXPECT_FALSE(client.HasTransfer());
        // Only a success hands the body over.
        EXPECT_EQ(sink.body, !c.failed && c.status != 204 ? "body" : "");
    }
}

TEST_F(CloudServices_Rest, PostsTheBodyAndSendsTheRequestHeadersOfThatMoment)
{
    wwwtest::Request seen;
    std::mutex mutex;
    // The GET's answer waits for the look right after its start (below).
    AnswerGate getAnswer;
    wwwtest::Server server([&](const wwwtest::Request& request, wwwtest::Connection& connection) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            seen = request;
        }
        if (request.method == "GET")
            getAnswer.WaitUntilOpen();
        connection.Respond(200, "OK", "ETag: \"abc\"\r\nX-Mixed-Case: yes\r\n", request.method + ":" + request.body);
    });
    OpenOnExit openAtTheEnd{getAnswer};

    KeepingSink sink;
    WWWRestClient client;
    client.SetDownloader(&sink);
    client.SetUrl(Url(server, "/v1/events"));
    const std::string body = "{\"events\":[1,2]}";
    client.SetBody(body.data(), body.size());
    client.SetRequestHeader("Content-Type", "application/json");
    client.SetRequestHeader("Content-Type", "application/json; charset=utf-8");
    ASSERT_TRUE(client.Send());
    client.SetRequestHeader("X-Later", "not sent");
    ASSERT_TRUE(PollUntilDone(client, sink));
    EXPECT_FALSE(sink.IsFailed());
    EXPECT_EQ(sink.body, "POST:" + body);
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(seen.Header("Content-Type"), "application/json; charset=utf-8");
        EXPECT_FALSE(seen.HasHeader("X-Later"));
        EXPECT_EQ(seen.Header("X-Quarn-Version"), "6.2.7x4");
    }

    // Response headers: stored upper-case, found by any name through the
    // upper-case retry. Request headers: exact names only.
    ASSERT_NE(client.GetResponseHeader("ETag"), nullptr);
    EXPECT_EQ(*client.GetResponseHeader("ETag"), "\"abc\"");
    ASSERT_NE(client.GetResponseHeader("x-mixed-case"), nullptr);
    EXPECT_EQ(*client.GetResponseHeader("x-mixed-case"), "yes");
    EXPECT_EQ(client.GetResponseHeaders().count("ETAG"), 1u);
    EXPECT_EQ(client.GetResponseHeaders().count("ETag"), 0u);
    EXPECT_EQ(client.GetResponseHeader("Missing"), nullptr);
    ASSERT_NE(client.GetRequestHeader("Content-Type"), nullptr);
    EXPECT_EQ(client.GetRequestHeader("content-type"), nullptr);
    EXPECT_EQ(client.GetRequestHeader("CONTENT-TYPE"), nullptr);

    // Without a body the next exchange is a GET; the reset clears the result.
    client.SetBody(nullptr, 0);
    ASSERT_TRUE(client.Start());
    EXPECT_EQ(client.GetResultState(), WWWRestClient::kNotParsed);
    EXPECT_FALSE(sink.IsDone());
    sink.body.clear();
    getAnswer.Open();
    ASSERT_TRUE(PollUntilDone(client, sink));
    EXPECT_EQ(sink.body, "GET:");
}

TEST_F(CloudServices_Rest, AnUnreachableServerIsAFailureWithCodeZero)
{
    int port;
    {
        wwwtest::Server closed([](const wwwtest::Request&, wwwtest::Connection&) {});
        port = closed.Port();
    }
    RestDownloader sink;
    WWWRestClient client;
    client.SetDownloader(&sink);
    client.SetUrl("http://127.0.0.1:" + std::to_string(port) + "/nothing");
    ASSERT_TRUE(client.Start());
    ASSERT_TRUE(PollUntilDone(client, sink));
    EXPECT_TRUE(sink.IsFailed());
    EXPECT_EQ(client.GetResponseCode(), 0u);
}

TEST_F(CloudServices_Rest, PollWithoutSinkOrTransferDoesNothing)
{
    WWWRestClient client;
    client.Poll();
    EXPECT_TRUE(client.NeedsPolling());
    EXPECT_FALSE(client.IsDone());
    EXPECT_EQ(client.GetResponseCode(), 0u);
    RestDownloader sink;
    client.SetDownloader(&sink);
    client.Poll();
    EXPECT_FALSE(sink.IsDone());
}

TEST_F(CloudServices_Rest, FileDownloadsReplaceTheSavedFileOnlyWithABody)
{
    std::string tag = "\"v1\"";
    int status = 200;
    std::string body = "first version";
    std::mutex mutex;
    std::string lastIfNoneMatch;
    wwwtest::Server server([&](const wwwtest::Request& request, wwwtest::Connection& connection) {
        std::lock_guard<std::mutex> lock(mutex);
        lastIfNoneMatch = request.Header("If-None-Match");
        connection.Respond(status, "Reason", "ETag: " + tag + "\r\n", status == 304 ? "" : body);
    });

    const std::string path = Path("Cloud/Analytics/config");
    WebFileDownloader<WWWRestClient, WWWRestHeaderMap> downloader;
    ASSERT_TRUE(downloader.SetFilePath(path));
    EXPECT_EQ(downloader.GetFileName(), path);
    EXPECT_TRUE(FilesTest::IsFolder(Path("Cloud/Analytics")));
    EXPECT_EQ(FilesTest::ReadText(path), "");  // made empty

    WWWRestClient& client = downloader.GetClient();
    client.SetUrl(Url(server, "/config.json"));
    auto run = [&]() {
        ASSERT_TRUE(client.Start());
        ASSERT_TRUE(PollUntilDone(client, downloader));
        downloader.CheckEntityTag();
    };

    run();
    EXPECT_FALSE(downloader.IsFailed());
    EXPECT_EQ(FilesTest::ReadText(path), "first version");
    EXPECT_EQ(downloader.GetEntityTag(), "\"v1\"");
    EXPECT_TRUE(downloader.IsChanged());  // no tag was sent
    EXPECT_FALSE(FilesTest::PathExists(downloader.GetPartialPath()));

    // A 304 to the stored tag keeps the file and reports it unchanged.
    client.SetRequestHeader("If-None-Match", downloader.GetEntityTag());
    {
        std::lock_guard<std::mutex> lock(mutex);
        status = 304;
    }
    run();
    EXPECT_TRUE(downloader.IsFailed());
    EXPECT_EQ(client.GetResponseCode(), 304u);
    EXPECT_EQ(FilesTest::ReadText(path), "first version");
    EXPECT_FALSE(downloader.IsChanged());
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(lastIfNoneMatch, "\"v1\"");
    }

    // A 200 with an empty body keeps it too; a new version replaces it.
    {
        std::lock_guard<std::mutex> lock(mutex);
        status = 200;
        body = "";
        tag = "\"v2\"";
    }
    run();
    EXPECT_FALSE(downloader.IsFailed());
    EXPECT_EQ(FilesTest::ReadText(path), "first version");
    EXPECT_TRUE(downloader.IsChanged());
    {
        std::lock_guard<std::mutex> lock(mutex);
        body = "second";
    }
    run();
    EXPECT_EQ(FilesTest::ReadText(path), "second");
    EXPECT_EQ(downloader.GetBytesWritten(), 6u);
    EXPECT_FALSE(FilesTest::PathExists(downloader.GetPartialPath()));
}

TEST_F(CloudServices_Rest, AFileThatCannotBeOpenedTakesNoMoreWritesButTheDownloadStillEnds)
{
    wwwtest::Server server([](const wwwtest::Request&, wwwtest::Connection& connection) {
        connection.Respond(200, "OK", "", "payload");
    });
    const std::string path = Path("Cloud/file");
    CountingListener listener;
    RestFileDownloader downloader(&listener);
    ASSERT_TRUE(downloader.SetFilePath(path));
    // The bytes' file is a folder: opening it fails.
    ASSERT_EQ(mkdir(downloader.GetPartialPath().c_str(), 0755), 0);
    EXPECT_EQ(downloader.Write("ab", 2), 0u);
    EXPECT_TRUE(downloader.HasOpenFailed());
    ASSERT_EQ(rmdir(downloader.GetPartialPath().c_str()), 0);
    EXPECT_EQ(downloader.Write("ab", 2), 0u);  // never tried again
    EXPECT_FALSE(FilesTest::PathExists(downloader.GetPartialPath()));

    WWWRestClient client;
    client.SetDownloader(&downloader);
    client.SetUrl(Url(server, "/file"));
    ASSERT_TRUE(client.Start());
    ASSERT_TRUE(PollUntilDone(client, downloader));
    EXPECT_FALSE(downloader.IsFailed());
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(downloader.GetBytesWritten(), 0u);
    EXPECT_EQ(FilesTest::ReadText(path), "");
}

TEST_F(CloudServices_Rest, SettingATargetFailsWhereNoFileCanBe)
{
    FilesTest::WriteText(Path("plain"), "x");
    ASSERT_EQ(mkdir(Path("folder").c_str(), 0755), 0);
    struct Case
    {
        const char* what;
        std::string path;
        bool ok;
    };
    const Case cases[] = {
        {"a parent that is a file", Path("plain/child"), false},
        {"a folder in the way", Path("folder"), false},
        {"an existing file", Path("plain"), true},
        {"missing parents", Path("a/b/c/file"), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RestFileDownloader downloader;
        EXPECT_EQ(downloader.SetFilePath(c.path), c.ok);
    }
    EXPECT_EQ(FilesTest::ReadText(Path("plain")), "x");
    EXPECT_TRUE(FilesTest::PathExists(Path("a/b/c/file")));
}
