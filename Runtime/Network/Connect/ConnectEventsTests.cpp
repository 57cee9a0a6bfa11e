// The connect events' texts written out here, the device description's hash
// and change rule, the graphics version rule, the local time offset, the
// configuration document's cases, the endpoint rule and the advertising-id
// provider on a platform without one.
#include "Runtime/Network/Connect/ConnectEvents.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "Runtime/Core/Utilities/SpookyHash.h"
#include "Runtime/Network/Connect/AdvertisingIdProvider.h"
#include "Runtime/Network/Connect/QuarnConnectClient.h"

using namespace QuarnEngine::Connect;

namespace
{
// The fixed timestamp makes the whole text predictable. Version 0 gives the flat form; another
// version puts the "analytics" prefix and the version into "type" and moves the members into
// "msg", as the stop event shows with 2.
std::string Render(CloudServiceEvent& event, uint32_t version = 0)
{
    event.SetTimestamp(1000);
    std::string text;
    event.ToJsonString(text, version, "analytics");
    return text;
}

// Leaves rooted false and the VR names empty, so the two flags enter the hash text as "01".
DeviceDescription ShortDescription()
{
    DeviceDescription d;
    d.os = "Linux 6.1";
    d.appVersion = "1.0";
    d.engineVersion = "6.2.7x4";
    d.debugBuild = true;
    return d;
}

// Changes TZ for the whole process while it lives, then puts the earlier state back, so that no
// later test sees the zone.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const char* zone)
    {
        const char* old = std::getenv("TZ");
        // Kept apart from the text because an unset TZ and an empty one are different settings;
        // the destructor has to unset the first.
        m_Had = old != nullptr;
        // The text is copied because the pointer from getenv may not survive the setenv that
        // follows.
        if (m_Had)
            m_Old = old;
        setenv("TZ", zone, 1);
        // localtime_r need not look at TZ again by itself, so the change is made known here and
        // once more after the restore.
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_Had)
            setenv("TZ", m_Old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_Had = false;
    std::string m_Old;
};

// Counts the calls as well as keeping the last values, so a listener answered twice can be told
// from one answered once.
struct RecordingAdsListener : IAdsIdListener
{
    void OnAdsIdRetrieved(const std::string& id, bool tracking, const std::string& error) override
    {
        ++answers;
        lastError = error;
        lastId = id;
    }
    int answers = 0;
    std::string lastError;
    std::string lastId;
};

// Searching backwards from position 0 tests the start of the text alone. The slash after the host
// keeps longer host names with the same beginning out.
bool AcceptOnlyExample(const std::string& url, const void*) { return url.rfind("https://events.example/", 0) == 0; }
}  // namespace

TEST(Connect_Events, TheLifeCycleEventsRenderTheirMembersAfterTypeAndTimestamp)
{
    AppStartEvent start;
    EXPECT_EQ(Render(start), "{\"type\":\"appStart\",\"ts\":1000}");
    EXPECT_EQ(start.GetFlags(), 1);
    AppStopEvent stop;
    EXPECT_EQ(Render(stop, 2), "{\"type\":\"analytics.appStop.v2\",\"msg\":{\"ts\":1000}}");
    AppInstallEvent install;
    install.SetEngineVersion("6.2.7x4");
    install.SetAppVersion("1.0");
    EXPECT_EQ(Render(install), "{\"type\":\"appInstall\",\"ts\":1000,\"quarn_ver\":\"6.2.7x4\",\"app_ver\":\"1.0\"}");
    AppUpdateEvent update;
    EXPECT_FALSE(update.HasMembers());
    update.SetAppVersion("1.1");
    EXPECT_EQ(Render(update), "{\"type\":\"appUpdate\",\"ts\":1000,\"app_ver\":\"1.1\"}");
    // The three zero parts must be missing from the text, whereas the event with 5, 1, 2, 3 below
    // shows them all and, with no offset set, no "local_time_offset".
    AppRunningEvent running(95, 0, 0, 0);
    running.SetLocalTimeOffset(-7200000);
    EXPECT_EQ(Render(running), "{\"type\":\"appRunning\",\"ts\":1000,\"duration\":95,\"local_time_offset\":-7200000}");
    // No flag: a running-time event neither closes the container nor has it written, unlike the
    // start event's 1 and the advertising event's 2.
    EXPECT_EQ(running.GetFlags(), 0);
    AppRunningEvent all(5, 1, 2, 3);
    EXPECT_EQ(Render(all), "{\"type\":\"appRunning\",\"ts\":1000,\"duration\":5,\"focus_duration\":1,"
                           "\"play_duration\":2,\"user_duration\":3}");
    DeviceInfoEvent ads("AD-1", true);
    EXPECT_EQ(Render(ads), "{\"type\":\"deviceInfo\",\"ts\":1000,\"adsid\":\"AD-1\",\"ads_tracking\":true}");
    EXPECT_EQ(ads.GetFlags(), 2);
}

TEST(Connect_Events, TheDescriptionHashIsTheSpookyHashOfTheShortValues)
{
    DeviceDescription d = ShortDescription();
    d.vrDeviceName = "vr";
    // The pieces joined without separators: "Linux 6.1", "1.0", "6.2.7x4", "0" for rooted, "1" for
    // the debug build, "vr" and an empty VR model.
    const std::string text = "Linux 6.11.06.2.7x401vr";
    uint64_t a = 0x12345678, b = 0x12345678;
    SpookyHash::Hash128(text.data(), text.size(), &a, &b);
    EXPECT_EQ(DeviceDescriptionHash(d), static_cast<uint32_t>(a));
}

TEST(Connect_Events, TheFullDescriptionGoesOutOnlyWhenAShortValueChangedAndTheHashDiffers)
{
    // Shared by the three checks below, whose order matters. It starts empty, so the first check
    // sees a change and is stopped only by the equal hash; that check fills it, so the second sees
    // no change at all.
    LastDeviceDescription last;
    const DeviceDescription d = ShortDescription();
    const uint32_t hash = DeviceDescriptionHash(d);
    {
        // First check of a run, the stored hash the same: nothing to send.
        DeviceInfoEvent info(d);
        EXPECT_EQ(info.CheckChanged(last, hash), hash);
        EXPECT_FALSE(info.IsFull());
        EXPECT_EQ(last.os, "Linux 6.1");
    }
    {
        // Unchanged against the last values, another hash stored: nothing.
        DeviceInfoEvent info(d);
        EXPECT_EQ(info.CheckChanged(last, 7), 7u);
        EXPECT_FALSE(info.IsFull());
    }
    DeviceDescription changed = d;
    // The one short value that changes and so triggers the full form. The model, screen and VR
    // list set next take no part in the comparison and are there to be found in the text.
    changed.os = "Linux 6.2";
    changed.model = "box";
    changed.screen = "128 x 128";
    changed.vrDevices = {"a"};
    DeviceInfoEvent info(changed);
    EXPECT_EQ(info.CheckChanged(last, hash), DeviceDescriptionHash(changed));
    ASSERT_TRUE(info.IsFull());
    const std::string text = Render(info);
    const std::string expectedStart = "{\"type\":\"deviceInfo\",\"ts\":1000,\"os_ver\":\"Linux 6.2\",\"app_ver\":\"1.0\","
                                      "\"engine_ver\":\"6.2.7x4\",\"rooted_jailbroken\":false,\"debug_build\":true,"
                                      "\"vr_device_name\":\"\",\"vr_device_model\":\"\",\"device_info_hash\":" +
                                      std::to_string(DeviceDescriptionHash(changed)) + ",\"make\":\"\",\"model\":\"box\"";
    EXPECT_EQ(text.substr(0, expectedStart.size()), expectedStart) << text;
    EXPECT_NE(text.find("\"screen\":\"128 x 128\""), std::string::npos);
    EXPECT_NE(text.find("\"vr_devices\":[\"a\"]"), std::string::npos);
    // The closing brace in the pattern also pins "gfx_flags" as the last member. Both masks are 0
    // because this description was built by hand, not gathered.
    EXPECT_NE(text.find("\"gf_xrt\":0,\"gfx_flags\":0}"), std::string::npos) << text;
}

TEST(Connect_Events, TheGraphicsVersionLosesTheDriverOnlyWhenItStartsPastPositionOne)
{
    struct Case
    {
        const char* version;
        const char* driver;
        const char* expected;
    };
    // In the first case the driver stands at 14, so 10 characters go from index 13 on. In the
    // second only the blank in front goes with it; the one behind stays and separates "3.2" from
    // "extra".
    const Case cases[] = {
        {"OpenGL ES 3.2 Mesa 23.1", "Mesa 23.1", "OpenGL ES 3.2"},
        {"3.2 Mesa 23.1 extra", "Mesa 23.1", "3.2 extra"},
        {"Mesa 23.1", "Mesa 23.1", "Mesa 23.1"},
        {" Mesa", "Mesa", " Mesa"},
        {"ab Mesa", "Mesa", "ab"},
        {"OpenGL ES 3.2", "", "OpenGL ES 3.2"},
        {"OpenGL ES 3.2", "Other", "OpenGL ES 3.2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RemoveDriverFromGraphicsVersion(c.version, c.driver), c.expected) << c.version;
}

TEST(Connect_Events, TheLocalTimeOffsetIsNegativeEastOfUtc)
{
    const time_t now = 1767052800;
    struct Case
    {
        const char* zone;
        int32_t offset;
    };
    // POSIX zone texts count hours west of UTC, so "XYZ-2" lies two hours east and gives -7200000.
    // Half hours count too: 5:30 is 19800 seconds.
    const Case cases[] = {{"UTC0", 0}, {"XYZ-2", -7200000}, {"XYZ5", 18000000}, {"XYZ-5:30", -19800000}};
    for (const Case& c : cases)
    {
        // Made anew in each pass, so the earlier zone is back before the next one is set.
        ScopedTimeZone zone(c.zone);
        EXPECT_EQ(LocalTimeOffsetMs(now), c.offset) << c.zone;
    }
    // Summer time counts as the zone's offset then.
    ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    // One hour of zone and one of summer time; if the summer-time flag were not carried over, this
    // would give -3600000.
    EXPECT_EQ(LocalTimeOffsetMs(1751328000), -7200000);  // 2025-07-01
}

TEST(Connect_Configuration, ADocumentOverwritesOnlyWhatItHoldsWithTheRightTypes)
{
    ConnectConfiguration config;
    EXPECT_FALSE(ParseConnectConfiguration("", config));
    EXPECT_FALSE(ParseConnectConfiguration("{\"connect\":", config));
    // Neither the empty nor the cut-off document may touch the configuration, so the protocol
    // version still has its initial value.
    EXPECT_EQ(config.protocolVersion, -1);

    std::string retries;
    // Five more than the list keeps. The checks for 1 at the front and 20 at the back show that
    // the surplus is cut from the end.
    for (int i = 1; i <= 25; ++i)
        retries += (i > 1 ? "," : "") + std::to_string(i);
    ASSERT_TRUE(ParseConnectConfiguration(
        "{\"connect\":{\"enabled\":false,\"protocol_version\":3,\"events_end_point\":\"https://events.example/v1\","
        "\"session\":{\"resume_timeout_in_sec\":0,\"dispatch_retry_in_sec\":[" + retries + "],"
        "\"grouping\":{\"max_num_in_queue\":50,\"max_num_in_group\":\"7\",\"max_continuous_request\":4}}},"
        "\"analytics\":{\"enabled\":false,\"events\":{\"custom_event\":{\"max_event_per_hour\":9}}}}",
        config, &AcceptOnlyExample));
    EXPECT_FALSE(config.connectEnabled);
    EXPECT_EQ(config.protocolVersion, 3);
    EXPECT_EQ(config.eventsUrl, "https://events.example/v1");
    // The document's 0 is not taken as a timeout, so the earlier value stays. The group size of 30
    // stays because "7" is a string, and the 300 and 10 further down because the document does not
    // name them.
    EXPECT_EQ(config.resumeTimeout, 1800);
    ASSERT_EQ(config.retryDelays.size(), 20u);
    EXPECT_EQ(config.retryDelays.front(), 1);
    EXPECT_EQ(config.retryDelays.back(), 20);
    EXPECT_EQ(config.maxNumInQueue, 50u);
    EXPECT_EQ(config.maxNumInGroup, 30u);
    EXPECT_EQ(config.maxContinuousRequest, 4u);
    EXPECT_EQ(config.maxTimeout, 300u);
    EXPECT_FALSE(config.analyticsEnabled);
    EXPECT_EQ(config.maxEventPerHour, 9u);
    EXPECT_EQ(config.maxNumOfItems, 10u);

    // A list of strings leaves the list; a refused endpoint is ignored.
    ASSERT_TRUE(ParseConnectConfiguration(
        "{\"connect\":{\"protocol_version\":0,\"events_end_point\":\"https://elsewhere.example/v1\","
        "\"session\":{\"resume_timeout_in_sec\":60,\"dispatch_retry_in_sec\":[\"5\",\"6\"]}}}",
        config, &AcceptOnlyExample));
    // Here 0 is a valid value, unlike for the resume timeout. The same object is parsed into
    // again, so whatever this document omits or gets refused keeps the first document's result.
    EXPECT_EQ(config.protocolVersion, 0);
    EXPECT_EQ(config.eventsUrl, "https://events.example/v1");
    EXPECT_EQ(config.resumeTimeout, 60);
    EXPECT_EQ(config.retryDelays.size(), 20u);
    EXPECT_FALSE(config.connectEnabled);
}

TEST(Connect_Configuration, EndpointsMustBeHttpsOnAConfiguredHostOrLoopbackInTestMode)
{
    const std::vector<std::string> hosts = {"config.example", "127.0.0.1"};
    struct Case
    {
        const char* url;
        bool loopback;
        bool accepted;
    };
    // The host is compared as a whole, so the configured name does not count as user information
    // before "@" or inside a query. Plain http passes only for the loopback address with the flag
    // set; being in the host list is not enough, and the flag does not open http for other hosts.
    const Case cases[] = {
        {"https://config.example/v1/events", false, true},
        {"https://config.example:8443/x", false, true},
        {"http://config.example/x", true, false},
        {"https://other.example/x", false, false},
        {"https://config.example@other.example/x", false, false},
        {"https://other.example/?config.example", false, false},
        {"http://127.0.0.1:8080/config", true, true},
        {"http://127.0.0.1:8080/config", false, false},
        {"ftp://config.example/x", false, false},
        {"", true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsAcceptedConnectEndpoint(c.url, hosts, c.loopback), c.accepted) << c.url << " " << c.loopback;
    EXPECT_EQ(ConnectEndpointHost("https://a.example:1/b"), "a.example");
    // User information makes the host empty instead of giving the part behind "@", so such an
    // address matches no configured host.
    EXPECT_EQ(ConnectEndpointHost("https://u:p@a.example/b"), "");
}

TEST(Connect_AdvertisingId, APlatformWithoutAnIdentifierAnswersEveryListenerWithAnError)
{
    RecordingAdsListener first;
    RecordingAdsListener second;
    AdvertisingIdProvider provider;
    EXPECT_FALSE(provider.Request(&first));
    // The answer has arrived by the time Request returns, so a caller must be ready for its
    // listener to run inside the call.
    EXPECT_EQ(first.answers, 1);
    EXPECT_FALSE(first.lastError.empty());
    EXPECT_EQ(first.lastId, "");
    EXPECT_FALSE(provider.Request(&second));
    EXPECT_EQ(second.answers, 1);
    // The second request answers its own listener and does not call the first one again.
    EXPECT_EQ(first.answers, 1);
}
