// The exception reporter against a loopback server: distinct exceptions
// posted at once, repeats posted as a count at the next flush, the 255-byte
// cut on a multi-byte text, the 101st exception and the 10000-repeat limit,
// log types other than exceptions, URL secrets in messages, the endpoint
// rule, and the crash-reporting settings following the session. Compiled on
// its own: the loopback server's OpenSSL headers declare names the engine's
// headers use too.
#include "Runtime/Network/Connect/CloudExceptionReporter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Kits/Shell/ShellWWW.h"
#include "Kits/Shell/Testing/WWWTestServer.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Network/Analytics/JsonValueRef.h"
#include "Runtime/Network/Connect/Testing/ConnectTestSupport.h"
#include "Runtime/Network/WebRequest/TransportiPhone.h"

using namespace connecttest;

namespace
{
struct ReporterWebCallbacks
{
    ReporterWebCallbacks() : previous(SetShellWWWEngineCallbacks(&GetWebTransportCallbacks())) {}
    ~ReporterWebCallbacks() { SetShellWWWEngineCallbacks(previous); }
    const ShellWWWEngineCallbacks* previous;
};

struct Posted
{
    std::string target;
    std::string message;
    std::string stack;
    uint32_t counter;
};

class Connect_ExceptionReporter : public ConnectTest
{
protected:
    void SetUp() override
    {
        ConnectTest::SetUp();
        m_Server.reset(new wwwtest::Server([this](const wwwtest::Request& request, wwwtest::Connection& connection) {
            JsonDocument document;
            Posted posted{request.target, "", "", 0};
            if (document.Parse(request.body.c_str()))
            {
                document.TryGetString("message", "", posted.message);
                document.TryGetString("stack_trace", "", posted.stack);
                document.TryGetUInt("counter", 0, posted.counter);
            }
            else
            {
                posted.message = "<not JSON>";
            }
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                m_Posts.push_back(posted);
                m_Bodies.push_back(request.body);
            }
            connection.Respond(200, "OK", "", "ok");
        }));
        m_Base = "http://127.0.0.1:" + std::to_string(m_Server->Port());
    }
    void TearDown() override
    {
        m_Reporter.reset();
        DestroySettings();
        m_Server.reset();
        ConnectTest::TearDown();
    }
    CloudExceptionReporter& NewReporter()
    {
        m_Reporter.reset(new CloudExceptionReporter(m_Base + "/crash", "project-1", true));
        return *m_Reporter;
    }
    void Log(const char* message, const char* stack, LogType type = LogType_Exception)
    {
        GetEngineEventCallbackTable().logEntry.Invoke(message, stack, type, false);
    }
    std::vector<Posted> WaitForPosts(size_t count)
    {
        for (int i = 0; i < 5000; ++i)
        {
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                if (m_Posts.size() >= count)
                    break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // A little longer: nothing more may arrive.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Posts;
    }

    // What arrived once posts had time to come in; for checks that nothing
    // more does.
    std::vector<Posted> PostsAfterAWhile()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Posts;
    }

    ReporterWebCallbacks m_Callbacks;
    std::unique_ptr<wwwtest::Server> m_Server;
    std::string m_Base;
    std::mutex m_Mutex;
    std::vector<Posted> m_Posts;
    std::vector<std::string> m_Bodies;
    std::unique_ptr<CloudExceptionReporter> m_Reporter;
};
}  // namespace

TEST_F(Connect_ExceptionReporter, ADistinctExceptionIsPostedAtOnceAndItsRepeatsAtTheFlush)
{
    CloudExceptionReporter& reporter = NewReporter();
    EXPECT_EQ(reporter.GetUrl(), m_Base + "/crash/project-1");
    for (int i = 0; i < 3; ++i)
        Log("NullReferenceException: boom", "Game.Update ()");
    std::vector<Posted> posts = WaitForPosts(1);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].target, "/crash/project-1");
    EXPECT_EQ(posts[0].message, "NullReferenceException: boom");
    EXPECT_EQ(posts[0].counter, 1u);
    EXPECT_EQ(reporter.Flush(), 1u);
    posts = WaitForPosts(2);
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[1].counter, 2u);
    // Seen again after the flush: new again.
    Log("NullReferenceException: boom", "Game.Update ()");
    EXPECT_EQ(WaitForPosts(3).size(), 3u);
    EXPECT_EQ(reporter.Flush(), 0u);
    // The document: the eight members in order.
    std::lock_guard<std::mutex> lock(m_Mutex);
    const std::string& body = m_Bodies[0];
    const char* members[] = {"\"project_id\":\"project-1\"", "\"message\":", "\"stack_trace\":", "\"version\":",
                             "\"os\":", "\"cpu\":", "\"gfx\":", "\"counter\":1}"};
    size_t at = 0;
    for (const char* member : members)
    {
        const size_t found = body.find(member, at);
        ASSERT_NE(found, std::string::npos) << member << " in " << body;
        at = found;
    }
}

TEST_F(Connect_ExceptionReporter, MessagesAreCutAtACodePointWithin255BytesBeforeTheyAreCompared)
{
    NewReporter();
    std::string message;
    while (message.size() < 300)
        message += "\xC3\xA9";  // two bytes each
    Log(message.c_str(), "trace");
    std::string other = message.substr(0, 256) + "different tail";
    Log(other.c_str(), "trace");
    std::vector<Posted> posts = WaitForPosts(1);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].message.size(), 254u);
    EXPECT_EQ(posts[0].message, message.substr(0, 254));
    EXPECT_EQ(m_Reporter->Flush(), 1u);
    EXPECT_EQ(WaitForPosts(2)[1].counter, 1u);
    EXPECT_EQ(CutAtCodePoint("abc", 255), "abc");
    EXPECT_EQ(CutAtCodePoint(std::string(255, 'a') + "b", 255), std::string(255, 'a'));
    EXPECT_EQ(CutAtCodePoint("a\xE2\x82\xAC", 3), "a");
}

TEST_F(Connect_ExceptionReporter, TheHundredAndFirstExceptionIsPostedThenTheReporterFallsSilent)
{
    CloudExceptionReporter& reporter = NewReporter();
    Log("E0", "s");
    Log("E0", "s");  // a pending repeat
    for (int i = 1; i <= 100; ++i)
        Log(("E" + std::to_string(i)).c_str(), "s");
    EXPECT_FALSE(reporter.IsActive());
    std::vector<Posted> posts = WaitForPosts(102);
    ASSERT_EQ(posts.size(), 102u);
    size_t counted = 0;
    for (const Posted& posted : posts)
        counted += posted.counter == 1 && posted.message == "E0" ? 1 : 0;
    EXPECT_EQ(counted, 2u);  // the first sight and the flushed repeat
    Log("E101", "s");
    Log("E0", "s");
    EXPECT_EQ(PostsAfterAWhile().size(), 102u);
}

TEST_F(Connect_ExceptionReporter, MoreThanTenThousandRepeatsFlushTheCountAndSilenceTheReporter)
{
    CloudExceptionReporter& reporter = NewReporter();
    for (uint32_t i = 0; i <= CloudExceptionReporter::kMaxRepeats; ++i)
        Log("Again", "s");
    EXPECT_TRUE(reporter.IsActive());
    Log("Again", "s");
    EXPECT_FALSE(reporter.IsActive());
    std::vector<Posted> posts = WaitForPosts(2);
    ASSERT_EQ(posts.size(), 2u);
    // The two posts may arrive in either order.
    std::set<uint32_t> counters = {posts[0].counter, posts[1].counter};
    EXPECT_EQ(counters, (std::set<uint32_t>{1u, CloudExceptionReporter::kMaxRepeats + 1}));
    Log("Other", "s");
    EXPECT_EQ(PostsAfterAWhile().size(), 2u);
}

TEST_F(Connect_ExceptionReporter, WarningsErrorsAndLogsAreNeverReported)
{
    CloudExceptionReporter& reporter = NewReporter();
    for (LogType type : {LogType_Error, LogType_Assert, LogType_Warning, LogType_Log})
        Log("not an exception", "s", type);
    EXPECT_EQ(reporter.GetExceptionCount(), 0u);
    EXPECT_EQ(reporter.Flush(), 0u);
    EXPECT_TRUE(PostsAfterAWhile().empty());
}

TEST_F(Connect_ExceptionReporter, UserInformationAndQueriesOfUrlsInMessagesAreRemoved)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"failed https://user:secret@host.example/path?token=abc#part done",
         "failed https://host.example/path#part done"},
        {"see http://host.example/a?b=c", "see http://host.example/a"},
        {"no url here", "no url here"},
        {"x ftp://a@b/c y", "x ftp://b/c y"},
        {"mail user@host.example stays", "mail user@host.example stays"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RemoveUrlSecrets(c.text), c.expected) << c.text;
    NewReporter();
    Log("at https://me:pw@h.example/x?k=v", "s");
    const std::vector<Posted> posts = WaitForPosts(1);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].message, "at https://h.example/x");
}

TEST_F(Connect_ExceptionReporter, WithoutAnAllowedEndpointNothingIsPosted)
{
    for (const std::string& base : {std::string(), m_Base + "/crash"})
    {
        CloudExceptionReporter reporter(base, "project-1", false);
        EXPECT_EQ(reporter.GetUrl(), "");
        Log("Boom", "s");
        EXPECT_EQ(reporter.GetPostCount(), 0u);
    }
    EXPECT_TRUE(PostsAfterAWhile().empty());
}

TEST_F(Connect_ExceptionReporter, TheCrashReportingSettingsMakeTheReporterAtASessionStartAndDropItAtTheStop)
{
    CreateSettings();
    CrashReportingSettings& crash = settings->GetCrashReporting();
    settings->m_TestMode = true;
    crash.m_EventUrl = m_Base + "/crash";
    QuarnConnectService& session = settings->GetSessionService();
    session.SetState(kPlayerSessionStarted);
    EXPECT_EQ(crash.GetReporter(), nullptr);  // not enabled
    session.SetState(kPlayerSessionStopped);

    crash.m_Enabled = true;
    session.SetState(kPlayerSessionStarted);
    ASSERT_NE(crash.GetReporter(), nullptr);
    for (int i = 0; i < 3; ++i)
        Log("Thrown", "Sample.Update ()");
    session.SetState(kPlayerSessionPaused);
    std::vector<Posted> posts = WaitForPosts(2);
    ASSERT_EQ(posts.size(), 2u);
    // The post at the first throw and the count at the pause, in either
    // order of arrival.
    EXPECT_EQ((std::multiset<uint32_t>{posts[0].counter, posts[1].counter}), (std::multiset<uint32_t>{1u, 2u}));
    session.SetState(kPlayerSessionResumed);
    EXPECT_NE(crash.GetReporter(), nullptr);
    session.SetState(kPlayerSessionStopped);
    EXPECT_EQ(crash.GetReporter(), nullptr);
    // No project: no reporter.
    player->cloudProjectId = "";
    session.SetState(kPlayerSessionStarted);
    EXPECT_EQ(crash.GetReporter(), nullptr);
}
