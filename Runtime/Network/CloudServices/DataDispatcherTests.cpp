// The data dispatcher against a loopback server that records every post,
// on the archive's test clock, with the scheduler's jobs run by the test:
// batching and the request headers (recomputed here), retries and their
// waits, the pause after requests in a row, expiry, answers that count as
// done and those that are retried, a folder that cannot be deleted, the
// container being filled, and the event records' JSON texts. Compiled on
// its own: the loopback server's OpenSSL headers declare names the engine's
// headers use too.
#include "Runtime/Network/CloudServices/CloudEventData.h"
#include "Runtime/Network/CloudServices/CloudServiceEvent.h"
#include "Runtime/Network/CloudServices/DataDispatcher.h"
#include "Runtime/Network/CloudServices/SessionContainer.h"
#include "Runtime/Network/CloudServices/SessionEventManager.h"
#include "Runtime/Network/CloudServices/WWWRestClient.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <set>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Kits/Shell/ShellWWW.h"
#include "Kits/Shell/Testing/WWWTestServer.h"
#include "Runtime/Core/Utilities/SpookyHash.h"
#include "Runtime/Files/FileOperations.h"
#include "Runtime/Files/Testing/FilesTestSupport.h"
#include "Runtime/Network/Analytics/JsonValueRef.h"
#include "Runtime/Network/WebRequest/TransportiPhone.h"

namespace
{
struct InstalledCallbacks
{
    InstalledCallbacks() : previous(SetShellWWWEngineCallbacks(&GetWebTransportCallbacks())) {}
    ~InstalledCallbacks() { SetShellWWWEngineCallbacks(previous); }
    const ShellWWWEngineCallbacks* previous;
};

class ManualScheduler : public ICloudJobScheduler
{
public:
    bool Start() override { return true; }
    bool Stop() override
    {
        RunAll();
        return true;
    }
    bool ScheduleJob(JobFunction function, void* argument) override
    {
        m_Jobs.emplace_back(function, argument);
        return true;
    }
    size_t RunAll()
    {
        size_t ran = 0;
        while (!m_Jobs.empty())
        {
            auto job = m_Jobs.front();
            m_Jobs.pop_front();
            job.first(job.second);
            ++ran;
        }
        return ran;
    }

private:
    std::deque<std::pair<JobFunction, void*>> m_Jobs;
};

uint32_t s_Now = 1767052800;  // 2025-12-30 00:00:00
uint32_t TestClock() { return s_Now; }

const char kHeader[] = "{\"sessionid\":\"77\"}";

// The data_block_id worked out on its own: both words of the 128-bit hash
// with zero seeds, byte by byte in little-endian order.
std::string ExpectedBlockId(const std::string& body)
{
    uint64_t a = 0, b = 0;
    SpookyHash::Hash128(body.data(), body.size(), &a, &b);
    std::string out;
    char digits[3];
    for (uint64_t word : {a, b})
    {
        for (int i = 0; i < 8; ++i)
        {
            std::snprintf(digits, sizeof(digits), "%02x", static_cast<unsigned>((word >> (8 * i)) & 0xFF));
            out += digits;
        }
    }
    return out;
}

std::string EventText(int i) { return "{\"type\":\"e\",\"n\":" + std::to_string(i) + "}"; }

// Sets or clears the immutable flag, which stops even root from deleting
// the file; false where the file system or the process cannot.
bool SetImmutable(const std::string& path, bool on)
{
    const int descriptor = open(path.c_str(), O_RDONLY);
    if (descriptor < 0)
        return false;
    int flags = 0;
    bool done = ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
    if (done)
    {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(descriptor);
    return done;
}

class CloudServices_Dispatcher : public FilesTest::FileSystemFixture
{
protected:
    void SetUp() override
    {
        FilesTest::FileSystemFixture::SetUp();
        m_PreviousClock = SetCloudServicesClock(&TestClock);
        s_Now = 1767052800;
        m_Folder = Path("Analytics/ArchivedEvents");
        ASSERT_EQ(mkdir(Path("Analytics").c_str(), 0755), 0);
        ASSERT_EQ(mkdir(m_Folder.c_str(), 0755), 0);
        m_Server.reset(new wwwtest::Server([this](const wwwtest::Request& request, wwwtest::Connection& connection) {
            int status = 200;
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                m_Posts.push_back(request);
                if (!m_Statuses.empty())
                {
                    status = m_Statuses.front();
                    m_Statuses.pop_front();
                }
            }
            connection.Respond(status, status == 200 ? "OK" : "Not OK", "", "ignored");
        }));
        m_Config.eventsUrl = "http://127.0.0.1:" + std::to_string(m_Server->Port()) + "/v1/events";
        m_Config.maxEventsPerRequest = 0;
        ASSERT_TRUE(m_Dispatcher.Initialize(m_Folder, m_Buffer, sizeof(m_Buffer), &m_Scheduler));
    }
    void TearDown() override
    {
        m_Dispatcher.Stop();
        m_Scheduler.RunAll();
        m_Server.reset();
        for (const std::string& path : m_Immutable)
            SetImmutable(path, false);
        SetCloudServicesClock(m_PreviousClock);
        FilesTest::FileSystemFixture::TearDown();
    }

    // Writes an archived container of count events created at the clock's
    // time; its name.
    std::string Archive(int count, int first = 0)
    {
        SessionContainer container;
        container.SetFolder(m_Folder);
        container.SetSessionHeader(kHeader);
        for (int i = 0; i < count; ++i)
        {
            CloudEventData* event = CloudEventData::Create(EventText(first + i));
            container.AddEvent(event);
            event->Release();
        }
        EXPECT_TRUE(container.Save());
        return container.GetName();
    }

    size_t PostCount()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Posts.size();
    }
    wwwtest::Request Post(size_t index)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Posts.at(index);
    }
    void AnswerNext(std::initializer_list<int> statuses)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Statuses.insert(m_Statuses.end(), statuses);
    }

    // Frames on the main thread with the scheduler's jobs in between, until
    // the dispatcher has nothing in flight and no request outstanding, or
    // it waits; bounded.
    void Pump()
    {
        for (int i = 0; i < 20000; ++i)
        {
            m_Scheduler.RunAll();
            m_Dispatcher.Update();
            m_Scheduler.RunAll();
            if (!m_Client.HasTransfer() && (m_Dispatcher.IsIdle() || m_Dispatcher.GetWait() != 0))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ADD_FAILURE() << "the dispatcher never settled";
    }

    bool FolderExists(const std::string& name) { return FilesTest::IsFolder(m_Folder + "/" + name); }

    InstalledCallbacks m_Installed;
    CloudServicesClock m_PreviousClock = nullptr;
    std::string m_Folder;
    std::unique_ptr<wwwtest::Server> m_Server;
    std::mutex m_Mutex;
    std::vector<wwwtest::Request> m_Posts;
    std::deque<int> m_Statuses;
    std::vector<std::string> m_Immutable;
    CloudServiceConfig m_Config;
    ManualScheduler m_Scheduler;
    char m_Buffer[2048];
    WWWRestClient m_Client;
    DataDispatcher m_Dispatcher{&m_Client};
};
}  // namespace

TEST_F(CloudServices_Dispatcher, StatesGateTheOperations)
{
    EXPECT_FALSE(m_Dispatcher.Initialize(m_Folder, m_Buffer, sizeof(m_Buffer), &m_Scheduler));
    EXPECT_EQ(m_Dispatcher.GetState(), DataDispatcher::kStopped);
    EXPECT_FALSE(m_Dispatcher.Stop());

    // No endpoint, nothing sent: the dispatcher stays stopped.
    CloudServiceConfig noEndpoint;
    EXPECT_FALSE(m_Dispatcher.Configure(&noEndpoint));
    EXPECT_EQ(m_Dispatcher.GetState(), DataDispatcher::kStopped);

    EXPECT_TRUE(m_Dispatcher.Configure(&m_Config));
    EXPECT_EQ(m_Dispatcher.GetState(), DataDispatcher::kRunning);
    EXPECT_TRUE(m_Dispatcher.Configure(&noEndpoint));  // running: nothing changes
    ASSERT_NE(m_Client.GetRequestHeader("Accept"), nullptr);
    EXPECT_EQ(*m_Client.GetRequestHeader("Accept"), "*/*");
    EXPECT_EQ(*m_Client.GetRequestHeader("Content-Type"), "application/json");
    EXPECT_EQ(m_Client.GetUrl(), m_Config.eventsUrl);
    EXPECT_TRUE(m_Dispatcher.Stop());
    EXPECT_FALSE(m_Dispatcher.Stop());
    m_Dispatcher.Shutdown();
    EXPECT_FALSE(m_Dispatcher.Configure(&m_Config));
    m_Scheduler.RunAll();
    EXPECT_EQ(PostCount(), 0u);
}

TEST_F(CloudServices_Dispatcher, AContainerGoesOutInRequestsOfAtMostTheConfiguredEvents)
{
    const std::string name = Archive(5);
    m_Config.maxEventsPerRequest = 2;
    ASSERT_TRUE(m_Dispatcher.Configure(&m_Config));
    Pump();

    ASSERT_EQ(PostCount(), 3u);
    const int counts[] = {2, 2, 1};
    int first = 0;
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const wwwtest::Request post = Post(i);
        std::string expected = std::string("{\"header\":") + kHeader + ",\"events\":[";
        for (int n = 0; n < counts[i]; ++n)
            expected += (n != 0 ? "," : "") + EventText(first + n);
        expected += "]}";
        first += counts[i];
        EXPECT_EQ(post.method, "POST");
        EXPECT_EQ(post.target, "/v1/events");
        EXPECT_EQ(post.body, expected);
        EXPECT_EQ(post.Header("event_count"), std::to_string(counts[i]));
        EXPECT_EQ(post.Header("data_block_id"), ExpectedBlockId(expected));
        EXPECT_EQ(post.Header("data_retry_count"), "1");
        EXPECT_EQ(post.Header("continuous_request"), std::to_string(i + 1));
        EXPECT_EQ(post.Header("expired_session_dropped"), "0");
        EXPECT_EQ(post.Header("Accept"), "*/*");
        EXPECT_EQ(post.Header("Content-Type"), "application/json");
    }
    EXPECT_FALSE(FolderExists(name));
    EXPECT_TRUE(m_Dispatcher.IsIdle());
    EXPECT_FALSE(m_Dispatcher.HasContainerInFlight());
}

TEST_F(CloudServices_Dispatcher, FailedRequestsAreRetriedAfterTheConfiguredWaitsWithTheSameBody)
{
    const std::string name = Archive(1);
    m_Config.retryDelays = {5, 10, 20};
    AnswerNext({500, 503, 500, 200});
    ASSERT_TRUE(m_Dispatcher.Configure(&m_Config));

    // With delays d0, d1, d2 the waits after consecutive failures are d1,
    // d2, d2.
    const int waits[] = {10, 20, 20};
    for (int failure = 0; failure < 3; ++failure)
    {
        SCOPED_TRACE(failure);
        Pump();
        ASSERT_EQ(PostCount(), static_cast<size_t>(failure + 1));
        EXPECT_EQ(m_Dispatcher.GetWait(), waits[failure]);
        s_Now += waits[failure] - 1;
        Pump();
        EXPECT_EQ(PostCount(), static_cast<size_t>(failure + 1));  // not yet
        s_Now += 1;
        m_Dispatcher.Update();
    }
    Pump();
    ASSERT_EQ(PostCount(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(Post(i).Header("data_retry_count"), std::to_string(i + 1));
        EXPECT_EQ(Post(i).body, Post(0).body);
        EXPECT_EQ(Post(i).Header("data_block_id"), ExpectedBlockId(Post(0).body));
    }
    EXPECT_FALSE(FolderExists(name));
    EXPECT_EQ(m_Dispatcher.GetRetryIndex(), 0u);

    // Without delays the wait is always 60 seconds; a reset of the retry
    // wait turns a pending wait into the first delay.
    const std::string second = Archive(1, 1);
    m_Dispatcher.ScheduleProcessArchive();
    AnswerNext({500});
    Pump();
    EXPECT_EQ(m_Dispatcher.GetWait(), 10);
    m_Dispatcher.ResetRetryWait();
    EXPECT_EQ(m_Dispatcher.GetWait(), 5);
    EXPECT_EQ(m_Dispatcher.GetRetryIndex(), 0u);
    m_Config.retryDelays.clear();
    s_Now += 5;
    AnswerNext({500});
    Pump();
    EXPECT_EQ(m_Dispatcher.GetWait(), 60);
    s_Now += 60;
    Pump();
    EXPECT_FALSE(FolderExists(second));
    EXPECT_EQ(PostCount(), 7u);
}

TEST_F(CloudServices_Dispatcher, ClientErrorsCountAsDoneButTimeoutsAndThrottlingAreRetried)
{
    struct Case
    {
        int status;
        bool done;
    };
    const Case cases[] = {{404, true}, {400, true}, {499, true}, {408, false}, {429, false}, {500, false}, {302, false}};
    ASSERT_TRUE(m_Dispatcher.Configure(&m_Config));
    m_Config.retryDelays = {1};
    size_t posts = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.status);
        const std::string name = Archive(2);
        AnswerNext({c.status});
        m_Dispatcher.ScheduleProcessArchive();
        Pump();
        ++posts;
        ASSERT_EQ(PostCount(), posts);
        EXPECT_EQ(FolderExists(name), !c.done);
        EXPECT_EQ(m_Dispatcher.GetWait() != 0, !c.done);
        if (!c.done)
        {
            s_Now += 1;
            Pump();
            ++posts;
            ASSERT_EQ(PostCount(), posts);
            EXPECT_EQ(Post(posts - 1).Header("data_retry_count"), "2");
            EXPECT_FALSE(FolderExists(name));
        }
        EXPECT_TRUE(m_Dispatcher.IsIdle());
        s_Now += 1;  // the next container gets another name
    }
}

TEST_F(CloudServices_Dispatcher, AfterTheConfiguredRequestsInARowTheNextWaitsThePause)
{
    m_Config.maxEventsPerRequest = 1;
    const std::string name = Archive(22);
    ASSERT_TRUE(m_Dispatcher.Configure(&m_Config));
    Pump();
    ASSERT_EQ(PostCount(), 20u);
    EXPECT_EQ(Post(19).Header("continuous_request"), "20");
    EXPECT_EQ(m_Dispatcher.GetWait(), 60);
    s_Now += 59;
    Pump();
    EXPECT_EQ(PostCount(), 20u);
    s_Now += 1;
    Pump();
    ASSERT_EQ(PostCount(), 22u);
    EXPECT_EQ(Post(20).Header("continuous_request"), "1");
    EXPECT_EQ(Post(20).Header("data_retry_count"), "1");
    EXPECT_EQ(Post(20).body, std::string("{\"header\":") + kHeader + ",\"events\":[" + EventText(20) + "]}");
    EXPECT_EQ(Post(21).Header("continuous_request"), "2");
    EXPECT_FALSE(FolderExists(name));
}

TEST_F(CloudServices_Dispatcher, ExpiredContainersAreDroppedUnsentAndCountedOnce)
{
    const std::string old1 = Archive(1, 100);
    s_Now += 1;
    const std::string old2 = Archive(1, 200);
    s_Now += 2592000;
    const std::string fresh = Archive(1, 300);
    s_Now += 1;
    const std::string later = Archive(1, 400);
    ASSERT_TRUE(m_Dispatcher.Configure(&m_Config));
    Pump();
    ASSERT_EQ(PostCount(), 2u);
    EXPECT_NE(Post(0).body.find(EventText(300)), std::string::npos);
    EXPECT_EQ(Post(0).Header("expired_session_dropped"), "2");
    EXPECT_EQ(Post(1).Header("expired_session_dropped"), "0");
    for (const std::string& name : {old1, old2, fresh, later})
        EXPECT_FALSE(FolderExists(name)) << name;

    // A container that keeps failing is dropped once it expires.
    const std::string failing = Archive(1, 500);
    m_Config.retryDelays = {100};
    AnswerNext({500});
    m_Dispatcher.ScheduleProcessArchive();
    Pump();
    ASSERT_EQ(PostCount(), 3u);
    s_Now += 2592000;
    const std::string next = Archive(1, 600);
    Pump();
    EXPECT_FALSE(FolderExists(failing));
    ASSERT_EQ(PostCount(), 4u);
    EXPECT_NE(Post(3).body.find(EventText(600)), std::string::npos);
    EXPECT_EQ(Post(3).Header("expired_session_dropped"), "1");
}

TEST_F(CloudServices_Dispatcher, AFolderThatCannotBeDeletedIsMarkedAndReportedOnce)
{
    // A quote in the path must not break the report.
    m_Folder = Path("Analytics/Odd \"name\"");
    ASSERT_EQ(mkdir(m_Folder.c_str(), 0755), 0);
    m_Dispatcher.Shutdown();
    ASSERT_TRUE(m_Dispatcher.Initialize(m_Folder, m_Buffer, sizeof(m_Buffer), &m_Scheduler));
    const std::string name = Archive(1);
    const std::string events = m_Folder + "/" + name + "/e";
    if (!SetImmutable(events, true))
        GTEST_SKIP() << "this file system cannot make a file undeletable";
    m_Immutable.push_back(events);

    ASSERT_TRUE(m_Dispatcher.Configure(&m_Config));
    Pump();
    ASSERT_EQ(PostCount(), 2u);
    // The report's success rescans the archive: both listings retry the
    // delete (which takes the "d" marker with it but not "e").
    ASSERT_EQ(m_Dispatcher.GetDeleteFailures().count(name), 1u);
    EXPECT_EQ(m_Dispatcher.GetDeleteFailures().at(name), 3u);

    const wwwtest::Request report = Post(1);
    EXPECT_EQ(report.Header("event_count"), "1");
    EXPECT_EQ(report.Header("data_block_id"), ExpectedBlockId(report.body));
    JsonDocument body;
    EXPECT_TRUE(body.Parse(report.body.c_str())) << report.body;
    std::string escaped;
    for (char c : m_Folder)
    {
        if (c == '"' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    EXPECT_EQ(report.body, std::string("{\"header\":") + kHeader +
                               ",\"events\":[{\"type\":\"error\",\"name\":\"delete_failed\",\"custom_params\":{"
                               "\"path\":\"" + escaped + "\",\"folder\":\"" + name +
                               "\",\"files\":[{\"name\":\"e\",\"result\":0,\"locked\":0},"
                               "{\"name\":\"s\",\"result\":1,\"locked\":0}]}}]}");

    // Later scans only retry the delete, and count its failures; once it
    // succeeds the entry goes.
    m_Dispatcher.ScheduleProcessArchive();
    Pump();
    EXPECT_EQ(PostCount(), 2u);
    EXPECT_EQ(m_Dispatcher.GetDeleteFailures().at(name), 5u);
    ASSERT_TRUE(SetImmutable(events, false));
    m_Dispatcher.ScheduleProcessArchive();
    Pump();
    EXPECT_EQ(PostCount(), 2u);
    EXPECT_FALSE(FolderExists(name));
    EXPECT_EQ(m_Dispatcher.GetDeleteFailures().count(name), 0u);
}

TEST_F(CloudServices_Dispatcher, MarkedAndUnreadableContainersAreDeletedUnsent)
{
    const std::string marked = Archive(1);
    SessionContainer container;
    container.SetFolder(m_Folder);
    container.MarkDeleted(marked);
    s_Now += 1;
    const std::string unreadable = Archive(1, 1);
    ASSERT_EQ(unlink((m_Folder + "/" + unreadable + "/e").c_str()), 0);
    ASSERT_EQ(unlink((m_Folder + "/" + unreadable + "/s").c_str()), 0);
    s_Now += 1;
    const std::string good = Archive(1, 2);
    ASSERT_TRUE(m_Dispatcher.Configure(&m_Config));
    Pump();
    ASSERT_EQ(PostCount(), 1u);
    EXPECT_NE(Post(0).body.find(EventText(2)), std::string::npos);
    for (const std::string& name : {marked, unreadable, good})
        EXPECT_FALSE(FolderExists(name)) << name;
    EXPECT_TRUE(m_Dispatcher.GetDeleteFailures().empty());
}

TEST_F(CloudServices_Dispatcher, TheScanStopsAtTheContainerBeingFilled)
{
    // Names sort by creation time: the one being filled comes first here.
    const std::string filling = Archive(1, 1);
    s_Now += 1;
    const std::string other = Archive(1, 2);
    SessionContainer current;
    current.SetFolder(m_Folder);
    ASSERT_TRUE(current.Load(filling, m_Buffer, sizeof(m_Buffer)));
    m_Dispatcher.OnContainerStarted(&current);
    ASSERT_TRUE(m_Dispatcher.Configure(&m_Config));
    Pump();
    EXPECT_EQ(PostCount(), 0u);
    EXPECT_TRUE(FolderExists(filling));
    EXPECT_TRUE(FolderExists(other));
}

TEST_F(CloudServices_Dispatcher, ClosedContainersComeStraightFromTheSessionEventManager)
{
    SessionEventManager manager;
    ASSERT_TRUE(manager.Initialize(m_Folder, &m_Scheduler));
    manager.SetListener(&m_Dispatcher);
    ASSERT_TRUE(m_Dispatcher.Configure(&m_Config));
    ASSERT_TRUE(manager.Start(kHeader, 3, 60));
    Pump();
    for (int i = 0; i < 3; ++i)
    {
        CloudEventData* event = CloudEventData::Create(EventText(i), i == 0 ? uint32_t(kCloudEventSaveContainer) : 0u);
        manager.QueueEvent(event);
        event->Release();
    }
    m_Scheduler.RunAll();
    EXPECT_TRUE(m_Dispatcher.HasContainerInFlight());
    EXPECT_TRUE(manager.GetContainer(0).IsHeld());
    Pump();
    ASSERT_EQ(PostCount(), 1u);
    EXPECT_EQ(Post(0).body, std::string("{\"header\":") + kHeader + ",\"events\":[" + EventText(0) + "," +
                                EventText(1) + "," + EventText(2) + "]}");
    EXPECT_FALSE(manager.GetContainer(0).IsHeld());
    EXPECT_FALSE(manager.GetContainer(0).IsInUse());
    std::set<std::string> left;
    GetFolderContentsAtPath(m_Folder.c_str(), 0, left);
    EXPECT_TRUE(left.empty());
    manager.Stop();
    m_Scheduler.RunAll();
}

TEST_F(CloudServices_Dispatcher, RawModePostsOneEventToTheGroupsUrlAndLineModeSendsLines)
{
    {
        SessionContainer container;
        container.SetFolder(m_Folder);
        container.SetSessionHeader(kHeader);
        for (int i = 0; i < 2; ++i)
        {
            CloudEventData* event = CloudEventData::Create(EventText(i), 0, "perf");
            container.AddEvent(event);
            event->Release();
        }
        container.SetGroup("perf");
        ASSERT_TRUE(container.Save());
    }
    m_Config.eventsMemberName.clear();
    ASSERT_TRUE(m_Dispatcher.Configure(&m_Config));
    Pump();
    ASSERT_EQ(PostCount(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(Post(i).target, "/v1/events/perf");
        EXPECT_EQ(Post(i).body, EventText(static_cast<int>(i)));
        EXPECT_EQ(Post(i).Header("event_count"), "1");
    }

    m_Dispatcher.Stop();
    m_Config = CloudServiceConfig();
    m_Config.eventsUrl = "http://127.0.0.1:" + std::to_string(m_Server->Port()) + "/v1/lines";
    m_Config.grouped = false;
    m_Config.maxEventsPerRequest = 0;
    Archive(2);
    ASSERT_TRUE(m_Dispatcher.Configure(&m_Config));
    Pump();
    ASSERT_EQ(PostCount(), 3u);
    EXPECT_EQ(Post(2).target, "/v1/lines");
    EXPECT_EQ(Post(2).body, std::string("{\"header\":") + kHeader + "}\n" + EventText(0) + "\n" + EventText(1) + "\n");
    // Stopped and configured again, the fixed headers are still sent.
    EXPECT_EQ(Post(2).Header("Content-Type"), "application/json");
}

TEST(CloudServices_DispatcherBodies, GroupedAndLineBodiesSkipEmptyTexts)
{
    const std::string texts[] = {"{\"a\":1}", "", "{\"b\":2}"};
    struct Case
    {
        std::string header;
        size_t count;
        std::string grouped;
        std::string lines;
    };
    const Case cases[] = {
        {"{\"s\":1}", 3, "{\"h\":{\"s\":1},\"ev\":[{\"a\":1},{\"b\":2}]}", "{\"h\":{\"s\":1}}\n{\"a\":1}\n{\"b\":2}\n"},
        {"", 3, "{\"ev\":[{\"a\":1},{\"b\":2}]}", "{\"a\":1}\n{\"b\":2}\n"},
        {"", 0, "{\"ev\":[]}", ""},
        {"{}", 2, "{\"h\":{},\"ev\":[{\"a\":1}]}", "{\"h\":{}}\n{\"a\":1}\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.grouped);
        EXPECT_EQ(DataDispatcher::GroupedBody(c.header, "h", "ev", texts, c.count), c.grouped);
        EXPECT_EQ(DataDispatcher::LineBody(c.header, "h", texts, c.count), c.lines);
    }
    EXPECT_EQ(DataDispatcher::DataBlockId("abc"), ExpectedBlockId("abc"));
    EXPECT_EQ(DataDispatcher::DataBlockId("").size(), 32u);
}

namespace
{
class TestEvent : public CloudServiceEvent
{
public:
    TestEvent() : CloudServiceEvent("appStart", 3) {}
    int serialized = 0;

protected:
    void SerializeBody() override
    {
        ++serialized;
        if (m_Pending)
        {
            GetEventObject().AddString("build", "1.2");
            GetEventObject().AddInt("level", 4);
            m_Pending = false;
        }
    }

private:
    bool m_Pending = true;
};
}  // namespace

TEST(CloudServices_Event, VersionZeroIsTheEventObjectOtherVersionsWrapItUnderMsg)
{
    struct Case
    {
        uint32_t version;
        const char* prefix;
        const char* expected;
        int serialized;
    };
    const Case cases[] = {
        {0, "analytics", "{\"type\":\"appStart\",\"ts\":1700000000123,\"build\":\"1.2\",\"level\":4}", 1},
        {2, "analytics",
         "{\"type\":\"analytics.appStart.v2\",\"msg\":{\"level\":4,\"ts\":1700000000123,\"build\":\"1.2\"}}", 2},
        {1, nullptr, "{\"type\":\"appStart.v1\",\"msg\":{\"level\":4,\"ts\":1700000000123,\"build\":\"1.2\"}}", 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        TestEvent event;
        EXPECT_EQ(event.GetFlags(), 3);
        event.SetTimestamp(1700000000123ull);
        event.SetTimestamp(5);  // the first value wins
        std::string out;
        event.ToJsonString(out, c.version, c.prefix);
        EXPECT_EQ(out, c.expected);
        EXPECT_EQ(event.serialized, c.serialized);
    }
}
