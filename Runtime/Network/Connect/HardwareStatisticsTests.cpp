// The hardware statistics report against a loopback server: the full
// report's fields in order with the digest recomputed here, sent once per
// installation; the update after more than 1800 s in the background; the
// form encoding; suppression by submitAnalytics, -batchmode and -automated;
// nothing sent without an endpoint. Compiled on its own: the loopback
// server's OpenSSL headers declare names the engine's headers use too.
#include "Runtime/Network/Connect/HardwareStatistics.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Kits/Shell/ShellWWW.h"
#include "Kits/Shell/Testing/WWWTestServer.h"
#include "Runtime/Core/Process/CommandLine.h"
#include "Runtime/Network/Connect/ConnectEvents.h"
#include "Runtime/Network/Connect/Testing/ConnectTestSupport.h"
#include "Runtime/Network/WebRequest/TransportiPhone.h"
#include "Runtime/Platform/iOS/PlatformInfo.h"

using namespace connecttest;

namespace
{
struct WebCallbacks
{
    WebCallbacks() : previous(SetShellWWWEngineCallbacks(&GetWebTransportCallbacks())) {}
    ~WebCallbacks() { SetShellWWWEngineCallbacks(previous); }
    const ShellWWWEngineCallbacks* previous;
};

class ScopedCommandLine
{
public:
    explicit ScopedCommandLine(std::vector<const char*> arguments) : m_Arguments(std::move(arguments))
    {
        ParseCommandLine(static_cast<int>(m_Arguments.size()), m_Arguments.data());
    }
    ~ScopedCommandLine()
    {
        static const char* const plain[] = {"ConnectTests"};
        ParseCommandLine(1, plain);
    }

private:
    std::vector<const char*> m_Arguments;
};

std::vector<std::string> FormKeys(const std::string& form)
{
    std::vector<std::string> keys;
    size_t at = form[0] == '&' ? 1 : 0;
    while (at < form.size())
    {
        const size_t equals = form.find('=', at);
        const size_t amp = form.find('&', at);
        keys.push_back(form.substr(at, equals - at));
        if (amp == std::string::npos)
            break;
        at = amp + 1;
    }
    return keys;
}

std::string FormValue(const std::string& form, const std::string& key)
{
    const std::string marker = (form.rfind(key + "=", 0) == 0 ? "" : "&") + key + "=";
    const size_t at = form.rfind(key + "=", 0) == 0 ? 0 : form.find(marker);
    if (at == std::string::npos)
        return "<absent>";
    const size_t start = at + marker.size();
    const size_t end = form.find('&', start);
    return form.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

class Connect_HardwareStatistics : public ConnectTest
{
protected:
    void SetUp() override
    {
        ConnectTest::SetUp();
        m_Server.reset(new wwwtest::Server([this](const wwwtest::Request& request, wwwtest::Connection& connection) {
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                m_Posts.push_back(request);
            }
            connection.Respond(200, "OK", "", "ok");
        }));
        HardwareStatisticsSettings endpoint;
        endpoint.endpoint = "http://127.0.0.1:" + std::to_string(m_Server->Port());
        endpoint.allowLoopbackHttp = true;
        m_Previous = SetHardwareStatisticsSettings(endpoint);
        player->bundleIdentifier = "com.example.a b";
        CreateSettings();
    }
    void TearDown() override
    {
        ReleaseHardwareReport();
        DestroySettings();
        SetHardwareStatisticsSettings(m_Previous);
        m_Server.reset();
        ConnectTest::TearDown();
    }
    size_t WaitForPosts(size_t count)
    {
        for (int i = 0; i < 3000; ++i)
        {
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                if (m_Posts.size() >= count)
                    return m_Posts.size();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Posts.size();
    }
    size_t PostCount()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Posts.size();
    }
    wwwtest::Request Post(size_t i)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Posts.at(i);
    }

    WebCallbacks m_Callbacks;
    std::unique_ptr<wwwtest::Server> m_Server;
    std::mutex m_Mutex;
    std::vector<wwwtest::Request> m_Posts;
    HardwareStatisticsSettings m_Previous;
};
}  // namespace

TEST(Connect_FormEncoding, SpacesBecomePlusAndReservedOrOutsideBytesBecomeLowerCaseEscapes)
{
    struct Case
    {
        std::string text;
        std::string encoded;
    };
    const Case cases[] = {
        {"a b&c", "a+b%26c"},
        {"\xC3\xA9", "%c3%a9"},
        {"@&;:<>=?\"'/\\!#%+", "%40%26%3b%3a%3c%3e%3d%3f%22%27%2f%5c%21%23%25%2b"},
        {std::string("\x01\x1f\x7f", 3), "%01%1f%7f"},
        {"Az09-_.~*()$,[]", "Az09-_.~*()$,[]"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UrlEncodeForm(c.text), c.encoded) << c.text;
}

TEST_F(Connect_HardwareStatistics, TheFullReportHasItsFieldsInOrderAndTheDigestOfItsInputs)
{
    const std::string form = BuildHardwareReportForm();
    std::vector<std::string> expected = {"os", "cpu", "gfxname", "gfxvendor", "gfxversion", "gfxdriver", "gfxshader"};
    const QuarnEngine::Connect::DeviceDescription d = QuarnEngine::Connect::GatherDeviceDescription();
    if (d.hasGfxDevice)
        expected.push_back("gfxapi");
    for (const char* key : {"gfxtex", "gfxrt", "gfxflags", "cpucount", "cpufreq", "ram", "vram", "screen", "dpi",
                            "platform", "lang", "sensors", "flags", "hash", "appId", "debug", "uuid", "model",
                            "quarn", "build", "projectId", "localProjectId", "quarnId"})
        expected.push_back(key);
    EXPECT_EQ(FormKeys(form), expected) << form;
    EXPECT_EQ(FormValue(form, "appId"), "com.example.a+b");
    EXPECT_EQ(FormValue(form, "projectId"), "project-1");
    EXPECT_EQ(FormValue(form, "quarnId"), settings->GetCloudUserId());
    EXPECT_EQ(FormValue(form, "os"), UrlEncodeForm(GetOperatingSystem()));

    const std::string input = std::string("quarn.device-report.sum.v1.x") + d.deviceId + d.os + d.cpu + d.gfxName +
                              d.gfxVendor + d.gfxVersion;
    unsigned char digest[16];
    unsigned int size = 0;
    ASSERT_EQ(EVP_Digest(input.data(), input.size(), digest, &size, EVP_md5(), nullptr), 1);
    char hex[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(hex + i * 2, 3, "%02x", digest[i]);
    EXPECT_EQ(FormValue(form, "hash"), std::string(hex, 32));

    // Without a project or connect settings those fields go.
    player->cloudProjectId = "";
    DestroySettings();
    const std::string bare = BuildHardwareReportForm();
    EXPECT_EQ(FormValue(bare, "projectId"), "<absent>");
    EXPECT_EQ(FormValue(bare, "quarnId"), "<absent>");
}

TEST_F(Connect_HardwareStatistics, TheFullReportIsPostedOncePerInstallationMarkedBeforeTheSend)
{
    SendFullHardwareReport();
    EXPECT_EQ(prefs.values["StatsDone"], "yes");
    ASSERT_EQ(WaitForPosts(1), 1u);
    const wwwtest::Request post = Post(0);
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.target, "/HWStats.cgi");
    EXPECT_EQ(post.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(post.body.rfind("os=", 0), 0u);
    EXPECT_NE(GetFullHardwareReportRequest(), nullptr);
    // A second start of the application.
    ReleaseHardwareReport();
    SendFullHardwareReport();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(PostCount(), 1u);
    EXPECT_EQ(GetFullHardwareReportRequest(), nullptr);
}

TEST_F(Connect_HardwareStatistics, EachSwitchSuppressesBothReportsAndNoEndpointSendsNothing)
{
    struct Case
    {
        const char* option;  // null: submitAnalytics off
    };
    const Case cases[] = {{nullptr}, {"-batchmode"}, {"-automated"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.option != nullptr ? c.option : "submitAnalytics");
        prefs.values.clear();
        player->submitAnalytics = c.option != nullptr;
        ScopedCommandLine line(c.option != nullptr ? std::vector<const char*>{"ConnectTests", c.option}
                                                   : std::vector<const char*>{"ConnectTests"});
        SendFullHardwareReport();
        EXPECT_EQ(prefs.values.count("StatsDone"), 0u);
        QuarnConnectService& service = settings->GetSessionService();
        service.SetLastHardwareUpdate(1);
        CheckHardwareUpdate(service, false);
        EXPECT_EQ(service.GetUpdateRequest(), nullptr);
    }
    player->submitAnalytics = true;
    HardwareStatisticsSettings none;
    const HardwareStatisticsSettings loopback = SetHardwareStatisticsSettings(none);
    SendFullHardwareReport();
    EXPECT_EQ(prefs.values.count("StatsDone"), 0u);
    HardwareStatisticsSettings plain = loopback;
    plain.allowLoopbackHttp = false;
    SetHardwareStatisticsSettings(plain);
    SendFullHardwareReport();
    EXPECT_EQ(prefs.values.count("StatsDone"), 0u);
    SetHardwareStatisticsSettings(loopback);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(PostCount(), 0u);
}

TEST_F(Connect_HardwareStatistics, TheUpdateGoesOutWhenAResumeFollowsAPauseByMoreThan1800Seconds)
{
    QuarnConnectService& service = settings->GetSessionService();
    service.SetState(kPlayerSessionStarted);
    for (int64_t away : {1800, 1801})
    {
        SCOPED_TRACE(away);
        const size_t before = PostCount();
        service.SetState(kPlayerSessionPaused);
        EXPECT_EQ(service.GetLastHardwareUpdate(), FakeNowMs() / 1000);
        FakeNowMs() += away * 1000;
        service.SetState(kPlayerSessionResumed);
        if (away == 1800)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_EQ(PostCount(), before);
            EXPECT_EQ(service.GetUpdateRequest(), nullptr);
            continue;
        }
        ASSERT_EQ(WaitForPosts(before + 1), before + 1);
        const wwwtest::Request post = Post(before);
        EXPECT_EQ(post.target, "/HWStatsUpdate.cgi");
        EXPECT_EQ(post.body.rfind("&quarnId=", 0), 0u) << post.body;
        std::vector<std::string> expected = {"quarnId", "quarn", "os"};
        if (!GetDeviceUniqueIdentifier().empty())
            expected.push_back("uuid");
        for (const char* key : {"platform", "lang", "appId", "projectId"})
            expected.push_back(key);
        EXPECT_EQ(FormKeys(post.body), expected) << post.body;
        EXPECT_EQ(FormValue(post.body, "os"), UrlEncodeForm(GetOperatingSystem()));
        EXPECT_EQ(FormValue(post.body, "idfa"), "<absent>");
        EXPECT_EQ(service.GetLastHardwareUpdate(), 0);
    }
}

TEST_F(Connect_HardwareStatistics, TheAdvertisingIdGoesOutOnlyWithTrackingAllowed)
{
    QuarnConnectService& service = settings->GetSessionService();
    service.OnAdsIdRetrieved("AD 1", false, "");
    EXPECT_EQ(FormValue(BuildHardwareUpdateForm(service), "idfa"), "<absent>");
    service.OnAdsIdRetrieved("AD 1", true, "");
    const std::string form = BuildHardwareUpdateForm(service);
    EXPECT_EQ(FormValue(form, "idfa"), "AD+1");
    EXPECT_EQ(FormValue(form, "limitAdTracking"), "0");
    EXPECT_EQ(FormValue(form, "uuid"), "<absent>");
    // An answer with an error changes nothing.
    service.OnAdsIdRetrieved("", false, "no identifier");
    EXPECT_EQ(service.GetAdvertisingId(), "AD 1");
}
