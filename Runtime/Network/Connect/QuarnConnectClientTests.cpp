// The connect client against a loopback server that serves its
// configuration (with an entity tag) and records every post, with the
// "Analytics" handler of a real cloud web services manager: the state
// table, the configuration fetch and its headers, the events of a first
// session, a second one, an update, resumes with and without a new session,
// short and long sessions, a configuration that switches connect off,
// events queued early, and the conditions under which the client does not
// start. Compiled on its own: the loopback server's OpenSSL headers declare
// names the engine's headers use too.
#include "Runtime/Network/Connect/QuarnConnectClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Kits/Shell/ShellWWW.h"
#include "Kits/Shell/Testing/WWWTestServer.h"
#include "Runtime/Core/Jobs/BackgroundJobQueue.h"
#include "Runtime/Core/Utilities/Version.h"
#include "Runtime/Network/Analytics/JsonValueRef.h"
#include "Runtime/Network/CloudServices/CloudEventData.h"
#include "Runtime/Network/CloudServices/CloudWebServicesManager.h"
#include "Runtime/Network/Connect/QuarnAnalytics.h"
#include "Runtime/Network/Connect/Testing/ConnectTestSupport.h"
#include "Runtime/Network/WebRequest/TransportiPhone.h"
#include "Runtime/Platform/iOS/PlatformInfo.h"
#include "Runtime/Player/Services/PlayerLoopHookTable.h"

using namespace connecttest;

namespace
{
struct InstalledWebCallbacks
{
    InstalledWebCallbacks() : previous(SetShellWWWEngineCallbacks(&GetWebTransportCallbacks())) {}
    ~InstalledWebCallbacks() { SetShellWWWEngineCallbacks(previous); }
    const ShellWWWEngineCallbacks* previous;
};

// The client as the settings make it, recording the type of every event
// handed to the handler.
class RecordingClient : public QuarnConnectClient
{
public:
    std::vector<std::string> Types()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> types;
        for (const std::string& text : texts)
        {
            JsonDocument document;
            std::string type;
            if (document.Parse(text.c_str()))
                document.TryGetString("type", "", type);
            types.push_back(type);
        }
        return types;
    }
    std::string Text(const std::string& type)
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const std::string& text : texts)
            if (text.find("\"type\":\"" + type + "\"") != std::string::npos)
                return text;
        return std::string();
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mutex);
        texts.clear();
    }

protected:
    bool SubmitEvent(CloudEventData* record) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            texts.push_back(record->GetText());
        }
        return QuarnConnectClient::SubmitEvent(record);
    }

private:
    std::mutex mutex;
    std::vector<std::string> texts;
};

class Connect_Client : public ConnectTest
{
protected:
    void SetUp() override
    {
        ConnectTest::SetUp();
        CloudWebServicesManager::RegisterClass();
        ClassRegistry::BuildDerivedRanges();
        GetBackgroundJobQueue();
        m_Manager = static_cast<CloudWebServicesManager*>(ClassRegistry::CreateObject(
            CLASS_CloudWebServicesManager, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        GetManagerContext().SetManager(ManagerContext::kCloudWebServicesManager, m_Manager);
        m_Server.reset(new wwwtest::Server([this](const wwwtest::Request& request, wwwtest::Connection& connection) {
            std::string body;
            std::string tag;
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                m_Requests.push_back(request);
                body = m_ConfigText;
                tag = m_Tag;
            }
            if (request.method == "GET")
            {
                if (!tag.empty() && request.Header("If-None-Match") == tag)
                    connection.Respond(304, "Not Modified", "ETag: " + tag + "\r\n", "");
                else
                    connection.Respond(200, "OK", tag.empty() ? "" : "ETag: " + tag + "\r\n", body);
            }
            else
            {
                connection.Respond(200, "OK", "", "ok");
            }
        }));
        m_Base = "http://127.0.0.1:" + std::to_string(m_Server->Port());
        CreateSettings();
        settings->GetAnalytics().m_Enabled = true;
        settings->m_TestMode = true;
        settings->m_TestConfigUrl = m_Base + "/config";
        settings->m_TestEventUrl = m_Base + "/v1/events";
    }
    void TearDown() override
    {
        m_Client.reset();
        DestroySettings();
        GetManagerContext().SetManager(ManagerContext::kCloudWebServicesManager, nullptr);
        if (m_Manager != nullptr)
            DeleteObject(m_Manager);
        m_Manager = nullptr;
        GetBackgroundJobQueue().ExecuteMainThreadJobs();
        m_Server.reset();
        ConnectTest::TearDown();
    }

    RecordingClient& NewClient()
    {
        m_Client.reset();
        m_Client.reset(new RecordingClient());
        return *m_Client;
    }
    // Frames until the condition holds; bounded.
    bool PumpUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 5000; ++i)
        {
            GetPlayerLoopHookTable().Call(kHookCloudWebServicesCleanup);
            GetBackgroundJobQueue().ExecuteMainThreadJobs();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    bool RunUntilRunning(RecordingClient& client)
    {
        return PumpUntil([&] { return client.GetState() == BaseQuarnConnectClient::kRunning; });
    }
    std::vector<wwwtest::Request> Requests(const char* method)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        std::vector<wwwtest::Request> out;
        for (const wwwtest::Request& request : m_Requests)
            if (request.method == method)
                out.push_back(request);
        return out;
    }
    void Serve(const std::string& config, const std::string& tag)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_ConfigText = config;
        m_Tag = tag;
    }

    InstalledWebCallbacks m_Installed;
    CloudWebServicesManager* m_Manager = nullptr;
    std::unique_ptr<wwwtest::Server> m_Server;
    std::string m_Base;
    std::mutex m_Mutex;
    std::vector<wwwtest::Request> m_Requests;
    std::string m_ConfigText = "{\"connect\":{\"protocol_version\":0}}";
    std::string m_Tag = "\"v1\"";
    std::unique_ptr<RecordingClient> m_Client;
};

typedef std::vector<std::string> Types;
}  // namespace

TEST_F(Connect_Client, AFirstSessionFetchesTheConfigurationAndSendsStartInstallAndDeviceInOrder)
{
    RecordingClient& client = NewClient();
    client.OnSessionStateChanged(1, 77, 0);
    ASSERT_TRUE(RunUntilRunning(client)) << client.GetState();
    const std::vector<wwwtest::Request> gets = Requests("GET");
    ASSERT_EQ(gets.size(), 1u);
    EXPECT_EQ(gets[0].target, "/config/project-1.json");
    EXPECT_EQ(gets[0].Header("platform"), "iPhonePlayer");
    EXPECT_EQ(gets[0].Header("userid"), settings->GetCloudUserId());
    EXPECT_EQ(gets[0].Header("If-None-Match"), "");
    EXPECT_EQ(client.Types(), (Types{"appStart", "appInstall", "deviceInfo"}));
    const std::string install = client.Text("appInstall");
    EXPECT_NE(install.find("\"quarn_ver\":\"" + std::string(GetCurrentEngineVersionString()) + "\""),
              std::string::npos)
        << install;
    EXPECT_NE(install.find("\"app_ver\":"), std::string::npos) << install;
    EXPECT_TRUE(client.GetPersistentValues().GetAppInstalled());
    EXPECT_EQ(client.GetPersistentValues().GetConfigEtag(), "\"v1\"");
    // Protocol version 0: grouped bodies under "header".
    EXPECT_EQ(client.GetProtocolVersion(), 0);
    EXPECT_TRUE(client.GetDispatchConfiguration().grouped);
    EXPECT_EQ(client.GetDispatchConfiguration().headerMemberName, "header");
    EXPECT_EQ(client.GetDispatchConfiguration().eventsUrl, m_Base + "/v1/events");
    // The two closing events went out at once, each in its own container.
    ASSERT_TRUE(PumpUntil([&] { return Requests("POST").size() >= 2; }));
    const std::vector<wwwtest::Request> posts = Requests("POST");
    EXPECT_EQ(posts[0].target, "/v1/events");
    EXPECT_NE(posts[0].body.find("\"type\":\"appStart\""), std::string::npos) << posts[0].body;
    EXPECT_NE(posts[0].body.find("\"header\":{\"appid\":\"project-1\""), std::string::npos) << posts[0].body;
    EXPECT_NE(posts[1].body.find("\"type\":\"appInstall\""), std::string::npos) << posts[1].body;
    // The pause sends the device description with the rest.
    client.OnSessionStateChanged(2, 77, 5000);
    EXPECT_EQ(client.GetState(), BaseQuarnConnectClient::kPaused);
    ASSERT_TRUE(PumpUntil([&] { return Requests("POST").size() >= 3; }));
    EXPECT_NE(Requests("POST")[2].body.find("\"type\":\"deviceInfo\""), std::string::npos);
}

TEST_F(Connect_Client, ASecondRunOfTheSameBuildSendsOnlyAppStartAndTheStoredTag)
{
    {
        RecordingClient& first = NewClient();
        first.OnSessionStateChanged(1, 77, 0);
        ASSERT_TRUE(RunUntilRunning(first));
        first.OnSessionStateChanged(0, 77, 3000);
    }
    RecordingClient& second = NewClient();
    second.OnSessionStateChanged(1, 77, 3000);
    ASSERT_TRUE(RunUntilRunning(second));
    EXPECT_EQ(second.Types(), (Types{"appStart"}));
    const std::vector<wwwtest::Request> gets = Requests("GET");
    ASSERT_EQ(gets.size(), 2u);
    EXPECT_EQ(gets[1].Header("If-None-Match"), "\"v1\"");
}

TEST_F(Connect_Client, AfterAnUpdateTheSessionSendsOnlyTheChangedVersionThenTheDescription)
{
    QuarnEngine::Connect::PersistentValues stored;
    stored.SetAppInstalled(true);
    stored.SetEngineVersion("5.0.0a1");
    stored.SetAppVersion(GetApplicationVersion());
    stored.SetAppInfoHash(12345);
    CloudServiceHandler* handler = m_Manager->GetOrCreateHandler(kCloudServiceAnalytics);
    ASSERT_TRUE(handler->Initialize("project-1"));
    stored.Save(handler, true);

    RecordingClient& client = NewClient();
    client.OnSessionStateChanged(1, 90, 0);
    ASSERT_TRUE(RunUntilRunning(client));
    EXPECT_EQ(client.Types(), (Types{"appStart", "appUpdate", "deviceInfo"}));
    const std::string update = client.Text("appUpdate");
    EXPECT_NE(update.find("\"quarn_ver\":\"" + std::string(GetCurrentEngineVersionString()) + "\""),
              std::string::npos)
        << update;
    EXPECT_EQ(update.find("\"app_ver\""), std::string::npos) << update;
    EXPECT_NE(client.Text("deviceInfo").find("\"gfx_name\""), std::string::npos);
    EXPECT_EQ(client.GetPersistentValues().GetEngineVersion(), GetCurrentEngineVersionString());
}

TEST_F(Connect_Client, AResumeGoesStraightBackToRunningUnlessANewSessionBegan)
{
    RecordingClient& client = NewClient();
    client.OnSessionStateChanged(1, 77, 0);
    ASSERT_TRUE(RunUntilRunning(client));
    client.Clear();
    client.OnSessionStateChanged(2, 77, 999);
    EXPECT_EQ(client.GetState(), BaseQuarnConnectClient::kPaused);
    // 999 ms of session: no appRunning.
    EXPECT_EQ(client.Types(), Types{});
    client.OnSessionStateChanged(3, 77, 999);
    EXPECT_EQ(client.GetState(), BaseQuarnConnectClient::kRunning);
    EXPECT_EQ(Requests("GET").size(), 1u);
    EXPECT_EQ(client.Types(), Types{});

    client.OnSessionStateChanged(2, 77, 95000);
    const std::string running = client.Text("appRunning");
    EXPECT_NE(running.find("\"duration\":95"), std::string::npos) << running;
    for (const char* absent : {"focus_duration", "play_duration", "user_duration"})
        EXPECT_EQ(running.find(absent), std::string::npos) << running;
    EXPECT_NE(running.find("\"local_time_offset\":"), std::string::npos) << running;

    client.Clear();
    client.OnSessionStateChanged(3, 78, 0);
    EXPECT_EQ(client.GetState(), BaseQuarnConnectClient::kLoadingConfig);
    ASSERT_TRUE(RunUntilRunning(client));
    EXPECT_EQ(Requests("GET").size(), 2u);
    EXPECT_EQ(client.Types(), (Types{"appStart"}));
}

TEST_F(Connect_Client, AStopFromRunningSendsRunningTimeAndStopAndOnlyANewStartLeaves)
{
    RecordingClient& client = NewClient();
    client.OnSessionStateChanged(1, 77, 0);
    ASSERT_TRUE(RunUntilRunning(client));
    client.Clear();
    client.OnSessionStateChanged(0, 77, 4000);
    EXPECT_EQ(client.GetState(), BaseQuarnConnectClient::kStopped);
    EXPECT_EQ(client.Types(), (Types{"appRunning", "appStop"}));
    EXPECT_FALSE(client.RequestState(BaseQuarnConnectClient::kRunning));
    EXPECT_FALSE(client.RequestState(BaseQuarnConnectClient::kPaused));
    EXPECT_FALSE(client.Stop());
    EXPECT_EQ(client.GetState(), BaseQuarnConnectClient::kStopped);
    client.OnSessionStateChanged(1, 79, 0);
    ASSERT_TRUE(RunUntilRunning(client));
}

TEST_F(Connect_Client, AConfigurationThatSwitchesConnectOffDropsThePendingEventsAndPauses)
{
    Serve("{\"connect\":{\"enabled\":false}}", "");
    RecordingClient& client = NewClient();
    QuarnEngine::Connect::AppStartEvent early;
    EXPECT_TRUE(client.QueueEvent(early, false));
    EXPECT_EQ(client.GetPendingEventCount(), 1u);
    client.OnSessionStateChanged(1, 77, 0);
    ASSERT_TRUE(PumpUntil([&] { return client.GetState() == BaseQuarnConnectClient::kPaused; }))
        << client.GetState();
    EXPECT_EQ(client.GetPendingEventCount(), 0u);
    EXPECT_EQ(client.Types(), Types{});
    EXPECT_FALSE(client.GetConfiguration().connectEnabled);
}

TEST_F(Connect_Client, ACustomEventAndATransactionGoOutTogetherInThePostedContainer)
{
    RecordingClient& client = NewClient();
    client.OnSessionStateChanged(1, 77, 0);
    ASSERT_TRUE(RunUntilRunning(client));
    ASSERT_TRUE(PumpUntil([&] { return Requests("POST").size() >= 2; }));
    QuarnAnalytics* analytics = new QuarnAnalytics(&client, &settings->GetAnalytics());
    UserCustomEvent event("levelDone");
    event.AddParamInt("level", 3);
    EXPECT_EQ(analytics->SendCustomEvent(event), kAnalyticsResultOk);
    // The transaction closes the container the custom event waits in.
    EXPECT_EQ(analytics->Transaction("gem", "EUR", "data", "sig", true, 0.99), kAnalyticsResultOk);
    analytics->Release();
    std::string body;
    ASSERT_TRUE(PumpUntil([&] {
        for (const wwwtest::Request& post : Requests("POST"))
            if (post.body.find("\"type\":\"transaction\"") != std::string::npos)
            {
                body = post.body;
                return true;
            }
        return false;
    }));
    EXPECT_NE(body.find("\"type\":\"custom\",\"name\":\"levelDone\""), std::string::npos) << body;
    EXPECT_NE(body.find("\"custom_params\":{\"level\":3}"), std::string::npos) << body;
    EXPECT_NE(body.find("\"productid\":\"gem\",\"amount\":0.99,\"currency\":\"EUR\""), std::string::npos) << body;
    EXPECT_NE(body.find("\"receipt\":{\"data\":\"data\",\"signature\":\"sig\"}"), std::string::npos) << body;
    EXPECT_LT(body.find("\"type\":\"custom\""), body.find("\"type\":\"transaction\""));
}

TEST_F(Connect_Client, EventsQueuedBeforeTheRunAreHandedOverAtTheRunInOrder)
{
    RecordingClient& client = NewClient();
    QuarnEngine::Connect::AppStopEvent a;
    QuarnEngine::Connect::AppRunningEvent b(3, 0, 0, 0);
    client.QueueEvent(a, true);  // no handler yet: waits even when immediate
    client.QueueEvent(b, false);
    EXPECT_EQ(client.GetPendingEventCount(), 2u);
    client.OnSessionStateChanged(1, 77, 0);
    ASSERT_TRUE(RunUntilRunning(client));
    EXPECT_EQ(client.GetPendingEventCount(), 0u);
    EXPECT_EQ(client.Types(), (Types{"appStart", "appInstall", "deviceInfo", "appStop", "appRunning"}));
    // While paused, events that are not immediate wait again.
    client.OnSessionStateChanged(2, 77, 500);
    QuarnEngine::Connect::AppRunningEvent c(4, 0, 0, 0);
    client.QueueEvent(c, false);
    EXPECT_EQ(client.GetPendingEventCount(), 1u);
}

TEST_F(Connect_Client, TheClientStaysIdleWithoutAProjectOrWithAnalyticsSwitchedOff)
{
    struct Case
    {
        const char* project;
        bool analytics;
        bool submit;
    };
    const Case cases[] = {{"", true, true}, {"project-1", false, true}, {"project-1", true, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.project);
        player->cloudProjectId = c.project;
        settings->GetAnalytics().m_Enabled = c.analytics;
        player->submitAnalytics = c.submit;
        RecordingClient& client = NewClient();
        client.OnSessionStateChanged(1, 77, 0);
        EXPECT_EQ(client.GetState(), BaseQuarnConnectClient::kIdle);
        EXPECT_EQ(client.GetServiceHandler(), nullptr);
    }
    EXPECT_FALSE(NewClient().Start(""));
    EXPECT_TRUE(Requests("GET").empty());
}

TEST_F(Connect_Client, WithoutTestModeALoopbackEndpointIsRefusedAndNothingIsFetched)
{
    settings->m_TestMode = false;
    RecordingClient& client = NewClient();
    client.OnSessionStateChanged(1, 77, 0);
    // The saved configuration's read comes back; no fetch follows it.
    int frames = 0;
    PumpUntil([&] { return ++frames == 200; });
    EXPECT_EQ(client.GetState(), BaseQuarnConnectClient::kLoadingConfig);
    EXPECT_TRUE(Requests("GET").empty());
    EXPECT_TRUE(client.Types().empty());
}

TEST_F(Connect_Client, TheSettingsClientFollowsTheSessionServiceFromTheFirstSceneLoad)
{
    QuarnConnectClient& client = settings->GetClient();
    EXPECT_TRUE(client.IsRegistered());
    settings->GetSessionService().SetState(kPlayerSessionStarted);
    ASSERT_TRUE(PumpUntil([&] { return client.GetState() == BaseQuarnConnectClient::kRunning; }));
    EXPECT_NE(client.GetHeaderText().find("\"sessionid\":" +
                                          std::to_string(settings->GetSessionService().GetSessionId())),
              std::string::npos)
        << client.GetHeaderText();
    settings->GetSessionService().SetState(kPlayerSessionPaused);
    EXPECT_EQ(client.GetState(), BaseQuarnConnectClient::kPaused);
}
