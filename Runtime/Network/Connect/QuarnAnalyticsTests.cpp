// The analytics client over the connect settings' own connect client (idle,
// so every queued event waits in its pending list, where the tests read the
// rendered texts): the limits as a table, the hour window on the fake clock,
// custom event and transaction texts, the availability switches, the
// manager's client with its references and the scene-load reports.
#include "Runtime/Network/Connect/QuarnAnalytics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Network/Analytics/JsonValueRef.h"
#include "Runtime/Network/Connect/Testing/ConnectTestSupport.h"

using namespace connecttest;

namespace
{
// Each test gets fresh settings with analytics switched on, and a client bound to the connect
// client and the analytics record inside them, so a change made through the settings shows in the
// next send.
class Connect_Analytics : public ConnectTest
{
protected:
    void SetUp() override
    {
        ConnectTest::SetUp();
        CreateSettings();
        // With the record off, a send answers kAnalyticsResultAnalyticsDisabled before it looks at
        // limits or data, and the limit tests would not reach what they check.
        settings->GetAnalytics().m_Enabled = true;
        analytics = new QuarnAnalytics(&settings->GetClient(), &settings->GetAnalytics());
    }
    void TearDown() override
    {
        // The fixture owns one reference and gives it back before the base class's teardown, the
        // reverse of the order in SetUp. The null test covers a SetUp that ended early.
        if (analytics != nullptr)
            analytics->Release();
        ConnectTest::TearDown();
    }

    void SetLimits(uint32_t items, uint32_t size, uint32_t perHour)
    {
        // Starts from the configuration in force, so just the three limits change and the
        // analytics switch in it stays as it was.
        ConnectConfiguration config = settings->GetClient().GetConfiguration();
        config.maxNumOfItems = items;
        config.maxTotalItemsSize = size;
        config.maxEventPerHour = perHour;
        settings->GetClient().SetConfiguration(config);
    }
    // Reading does not empty the pending list, so the sizes add up over a whole test, in the order
    // the events were queued.
    std::vector<std::string> Sent() { return settings->GetClient().GetPendingEventTexts(); }
    // An event with a name alone has no items and adds nothing to the size, so of the three limits
    // the hour window is the one that can refuse it.
    int32_t SendPlain() { return analytics->SendCustomEventName("tick"); }

    QuarnAnalytics* analytics = nullptr;
};

// Both limits are inclusive: ten items pass and eleven do not, 500 bytes pass and 501 do not. When
// both are broken, the answer names the count.
TEST_F(Connect_Analytics, TheLimitsTestAnswersByCountThenSize)
{
    struct Case
    {
        const char* what;
        uint32_t parameters;   // integer parameters "p0", "p1", ... (2 + 4 bytes each)
        size_t textBytes;      // then one string parameter "s" of this many bytes (0: none)
        int32_t expected;
    };
    // With the default limits: 10 items, 500 bytes.
    const Case cases[] = {
        {"ten parameters", 10, 0, kAnalyticsResultOk},
        {"eleven parameters", 11, 0, kAnalyticsResultTooManyItems},
        {"exactly 500 bytes", 0, 499, kAnalyticsResultOk},
        {"501 bytes", 0, 500, kAnalyticsResultSizeLimitReached},
        {"count is tested before size", 10, 600, kAnalyticsResultTooManyItems},
        {"nine items of 500 bytes", 8, 500 - 8 * 6 - 1, kAnalyticsResultOk},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // If this name counted toward the size, the rows that land on exactly 500 bytes would be
        // refused.
        UserCustomEvent event("a-long-event-name-that-is-not-counted-toward-the-size");
        for (uint32_t i = 0; i < c.parameters; ++i)
            event.AddParamInt(("p" + std::to_string(i)).c_str(), 1);
        // The string costs its one-byte name plus its text, so 1 + 499 passes and 1 + 500 does
        // not. In the last row eight integers take 8 * 6 = 48 bytes and the string 1 + 451,
        // together 500. The row that breaks both limits has 11 items and 60 + 601 = 661 bytes.
        if (c.textBytes > 0)
            event.AddParamString("s", std::string(c.textBytes, 'x'));
        EXPECT_EQ(analytics->SendCustomEvent(event), c.expected);
    }
    // Only the passing events were queued, and only they opened or counted
    // the hour window.
    EXPECT_EQ(Sent().size(), 3u);
    EXPECT_EQ(settings->GetClient().GetPersistentValues().GetCustomEventCount(), 3u);
}

// A refused add leaves the parameter count alone but still grows the size. Here "k" with "ab" is 1
// + 2 = 3 bytes, the refused "k" with "cd" is 3 more, and the total is 6 with one parameter.
// Repeated names can therefore bring an event to its size limit.
TEST_F(Connect_Analytics, AnAddRefusedForADuplicateNameStillCountsItsBytes)
{
    UserCustomEvent event("dup");
    EXPECT_TRUE(event.AddParamString("k", "ab"));
    EXPECT_FALSE(event.AddParamString("k", "cd"));
    EXPECT_EQ(event.GetTotalSize(), 6u);
    EXPECT_EQ(event.GetParameterCount(), 1u);

    struct Case
    {
        const char* what;
        // The lambdas in the table capture nothing, so they convert to this plain function
        // pointer.
        bool (*add)(UserCustomEvent&);
        // The cost of one add: the three bytes of "abc" plus the value, which is 4 for 32-bit
        // integers, 8 for 64-bit integers and doubles, and 1 for a bool. The accented letter is
        // one character but two UTF-8 bytes, so that row costs 5.
        uint64_t bytes;
    };
    const Case cases[] = {
        {"int", [](UserCustomEvent& e) { return e.AddParamInt("abc", 1); }, 7},
        {"uint", [](UserCustomEvent& e) { return e.AddParamUInt("abc", 1); }, 7},
        {"int64", [](UserCustomEvent& e) { return e.AddParamInt64("abc", 1); }, 11},
        {"uint64", [](UserCustomEvent& e) { return e.AddParamUInt64("abc", 1); }, 11},
        {"bool", [](UserCustomEvent& e) { return e.AddParamBool("abc", true); }, 4},
        {"double", [](UserCustomEvent& e) { return e.AddParamDouble("abc", 1.5); }, 11},
        {"utf-8 text", [](UserCustomEvent& e) { return e.AddParamString("abc", "\xC3\xA9"); }, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        UserCustomEvent fresh("e");
        EXPECT_TRUE(c.add(fresh));
        EXPECT_FALSE(c.add(fresh));
        EXPECT_EQ(fresh.GetTotalSize(), 2 * c.bytes);
    }
}

TEST_F(Connect_Analytics, TheHourWindowAdmitsTheConfiguredNumberAndOpensAnewAfterAnHour)
{
    SetLimits(10, 500, 100);
    const int64_t start = FakeNowMs();
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(SendPlain(), kAnalyticsResultOk) << i;
    // The 101st event of the window is refused and leaves the count at 100, as checked below.
    EXPECT_EQ(SendPlain(), kAnalyticsResultTooManyRequests);
    // One millisecond short of the hour the old window still holds. At exactly 3600000 ms the next
    // event opens a new one, which takes that event's time as its start and counts from 1.
    FakeNowMs() = start + 3599999;
    EXPECT_EQ(SendPlain(), kAnalyticsResultTooManyRequests);
    EXPECT_EQ(Sent().size(), 100u);
    EXPECT_EQ(settings->GetClient().GetPersistentValues().GetCustomEventCount(), 100u);

    FakeNowMs() = start + 3600000;
    EXPECT_EQ(SendPlain(), kAnalyticsResultOk);
    EXPECT_EQ(settings->GetClient().GetPersistentValues().GetCustomEventTime(), uint64_t(start + 3600000));
    EXPECT_EQ(settings->GetClient().GetPersistentValues().GetCustomEventCount(), 1u);

    // A clock set back also opens a window.
    FakeNowMs() = start - 10;
    EXPECT_EQ(SendPlain(), kAnalyticsResultOk);
    // The window in force began at start + 3600000, which now lies in the future. Were it kept,
    // events would be held to the old count until the clock caught up.
    EXPECT_EQ(settings->GetClient().GetPersistentValues().GetCustomEventTime(), uint64_t(start - 10));
}

// The event that opens a window is not measured against the maximum, so even zero admits one event
// per window. Two windows pass here, which gives two queued events.
TEST_F(Connect_Analytics, AMaximumOfZeroStillLetsEachWindowsFirstEventPass)
{
    SetLimits(10, 500, 0);
    const int64_t start = FakeNowMs();
    EXPECT_EQ(SendPlain(), kAnalyticsResultOk);
    EXPECT_EQ(SendPlain(), kAnalyticsResultTooManyRequests);
    FakeNowMs() = start + 3600000;
    EXPECT_EQ(SendPlain(), kAnalyticsResultOk);
    EXPECT_EQ(SendPlain(), kAnalyticsResultTooManyRequests);
    EXPECT_EQ(Sent().size(), 2u);
}

TEST_F(Connect_Analytics, RefusedCountOrSizeDoesNotCountTowardTheHour)
{
    // One item, ten bytes, two events an hour. The first event holds two integers of 5 bytes,
    // exactly 10, and fails on the count alone. The second holds one item of 1 + 20 = 21 bytes and
    // fails on the size alone.
    SetLimits(1, 10, 2);
    UserCustomEvent tooMany("m");
    tooMany.AddParamInt("a", 1);
    tooMany.AddParamInt("b", 1);
    UserCustomEvent tooLarge("l");
    tooLarge.AddParamString("a", std::string(20, 'x'));
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(analytics->SendCustomEvent(tooMany), kAnalyticsResultTooManyItems);
        EXPECT_EQ(analytics->SendCustomEvent(tooLarge), kAnalyticsResultSizeLimitReached);
    }
    // After ten refusals both places of the hour are still free, and the third plain event is the
    // first to meet the hour limit.
    EXPECT_EQ(SendPlain(), kAnalyticsResultOk);
    EXPECT_EQ(SendPlain(), kAnalyticsResultOk);
    EXPECT_EQ(SendPlain(), kAnalyticsResultTooManyRequests);
}

TEST_F(Connect_Analytics, CustomEventTexts)
{
    EXPECT_EQ(analytics->SendCustomEventName("plain"), kAnalyticsResultOk);
    UserCustomEvent event("typed");
    event.AddParamInt64("minus", -1);
    // This is one above the largest signed 64-bit value, so a writer that went through int64_t
    // would print a negative number.
    event.AddParamUInt64("big", 9223372036854775808ull);
    event.AddParamBool("flag", true);
    event.AddParamString("text", "hi");
    EXPECT_EQ(analytics->SendCustomEvent(event), kAnalyticsResultOk);
    const std::vector<std::string> sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    // An event without parameters has no custom_params member at all, not an empty object. With
    // parameters, they appear in the order they were added.
    EXPECT_EQ(sent[0], "{\"type\":\"custom\",\"name\":\"plain\",\"ts\":1700000000000}");
    EXPECT_EQ(sent[1], "{\"type\":\"custom\",\"name\":\"typed\",\"ts\":1700000000000,\"custom_params\":{\"minus\":-1,"
                       "\"big\":9223372036854775808,\"flag\":true,\"text\":\"hi\"}}");
}

TEST_F(Connect_Analytics, TransactionCases)
{
    SetLimits(10, 500, 0);
    // Use up the hour: transactions are never limited by it.
    EXPECT_EQ(SendPlain(), kAnalyticsResultOk);
    EXPECT_EQ(SendPlain(), kAnalyticsResultTooManyRequests);
    struct Case
    {
        const char* what;
        const char* product;
        const char* currency;
        const char* receipt;
        const char* signature;
        int32_t expected;
        const char* receiptText;  // the "receipt" member's text; null: none
    };
    // Product and currency are required, and a full receipt does not make up for an empty
    // currency. Data and signature are optional one by one: an empty one leaves its key out, and
    // with both empty the receipt member is missing.
    const Case cases[] = {
        {"no receipt", "gem", "EUR", "", "", kAnalyticsResultOk, nullptr},
        {"data and signature", "gem", "EUR", "d", "s", kAnalyticsResultOk, "{\"data\":\"d\",\"signature\":\"s\"}"},
        {"only data", "gem", "EUR", "d", "", kAnalyticsResultOk, "{\"data\":\"d\"}"},
        {"only a signature", "gem", "EUR", "", "s", kAnalyticsResultOk, "{\"signature\":\"s\"}"},
        {"empty currency", "gem", "", "d", "s", kAnalyticsResultInvalidData, nullptr},
        {"empty product", "", "EUR", "", "", kAnalyticsResultInvalidData, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The list still holds the events of earlier rows, so each row is judged by the growth
        // from here: one more on success, none on a refusal.
        const size_t before = Sent().size();
        EXPECT_EQ(analytics->Transaction(c.product, c.currency, c.receipt, c.signature, true, 0.99), c.expected);
        const std::vector<std::string> sent = Sent();
        if (c.expected != kAnalyticsResultOk)
        {
            EXPECT_EQ(sent.size(), before);
            continue;
        }
        ASSERT_EQ(sent.size(), before + 1);
        const std::string& text = sent.back();
        // A search from the back that starts at position 0 can match only there, so this is a
        // prefix test. It ends at the transactionid key because the value behind it is not fixed
        // by the test.
        EXPECT_EQ(text.rfind("{\"type\":\"transaction\",\"productid\":\"gem\",\"amount\":0.99,\"currency\":\"EUR\","
                             "\"transactionid\":",
                             0),
                  0u)
            << text;
        EXPECT_NE(text.find(",\"iap_service\":true"), std::string::npos) << text;
        if (c.receiptText == nullptr)
            EXPECT_EQ(text.find("receipt"), std::string::npos) << text;
        else
            EXPECT_NE(text.find(std::string("\"receipt\":") + c.receiptText + ",\"ts\":"), std::string::npos) << text;
    }
}

TEST_F(Connect_Analytics, EverySendAnswersTwoWhenAnalyticsIsSwitchedOff)
{
    struct Case
    {
        const char* what;
        bool record;
        bool configuration;
        int32_t expected;
    };
    const Case cases[] = {
        {"both on", true, true, kAnalyticsResultOk},
        {"settings record off", false, true, kAnalyticsResultAnalyticsDisabled},
        {"configuration off", true, false, kAnalyticsResultAnalyticsDisabled},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        settings->GetAnalytics().m_Enabled = c.record;
        // A new configuration replaces the old one whole, so everything but the switch has its
        // default, including the limit of ten items.
        ConnectConfiguration config;
        config.analyticsEnabled = c.configuration;
        settings->GetClient().SetConfiguration(config);
        // Twenty items break the limit of ten, and the transaction below lacks product and
        // currency. With a switch off both must still answer that analytics is disabled, which
        // shows that the switches are tested before the data.
        UserCustomEvent tooMany("m");
        for (int i = 0; i < 20; ++i)
            tooMany.AddParamInt(("p" + std::to_string(i)).c_str(), i);
        EXPECT_EQ(analytics->SendCustomEvent(tooMany),
                  c.expected == kAnalyticsResultOk ? kAnalyticsResultTooManyItems : c.expected);
        EXPECT_EQ(analytics->Transaction("", "", "", "", false, 1.0),
                  c.expected == kAnalyticsResultOk ? kAnalyticsResultInvalidData : c.expected);
        EXPECT_EQ(analytics->ReportSceneLoad("Level", 1, 2), c.expected);
    }
}

TEST_F(Connect_Analytics, SceneLoadReportsCarryTheSceneAndAreNeitherLimitedNorCounted)
{
    // With these limits a custom event holding any item would be refused, so a report that passes
    // with three parameters shows that it is not measured against them.
    SetLimits(0, 0, 0);
    EXPECT_EQ(analytics->ReportSceneLoad("", 0, 3), kAnalyticsResultInvalidData);
    EXPECT_EQ(analytics->ReportSceneLoad("Level2", 2, 3), kAnalyticsResultOk);
    const std::vector<std::string> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], "{\"type\":\"custom\",\"name\":\"quarn.sceneLoad\",\"ts\":1700000000000,\"custom_params\":{"
                       "\"level_name\":\"Level2\",\"level_num\":2,\"total_levels\":3}}");
    EXPECT_EQ(settings->GetClient().GetPersistentValues().GetCustomEventCount(), 0u);
}

TEST_F(Connect_Analytics, TheManagerMakesOneClientOnFirstUseAndTheLastReleaseDestroysIt)
{
    QuarnAnalyticsManager::RegisterClass();
    ClassRegistry::BuildDerivedRanges();
    auto* manager = static_cast<QuarnAnalyticsManager*>(ClassRegistry::CreateObject(
        CLASS_QuarnAnalyticsManager, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetClassID(), 303);
    EXPECT_FALSE(manager->HasAnalytics());
    // Taken before the manager's client exists, so the checks below see the change that client
    // makes, whatever else is registered.
    const uint32_t hooks = GetEngineEventCallbackTable().sceneLoadedAfterAwake.GetCount();

    QuarnAnalytics* client = manager->GetAnalytics();
    ASSERT_NE(client, nullptr);
    // A second call gives the same client and adds no reference for the caller: the count of 1 is
    // the manager's own.
    EXPECT_EQ(manager->GetAnalytics(), client);
    EXPECT_EQ(client->GetReferenceCount(), 1);
    EXPECT_TRUE(client->IsSceneHookRegistered());
    EXPECT_EQ(GetEngineEventCallbackTable().sceneLoadedAfterAwake.GetCount(), hooks + 1);
    client->AddRef();  // a script's handler
    // The manager gives back its own reference, so the count goes from 2 to 1, and the client
    // keeps its scene hook while someone still holds it.
    DeleteObject(manager);
    EXPECT_EQ(client->GetReferenceCount(), 1);
    EXPECT_EQ(GetEngineEventCallbackTable().sceneLoadedAfterAwake.GetCount(), hooks + 1);
    // This drops the last reference and destroys the client, so from here on the callback table is
    // the only place to see that the hook went with it.
    client->Release();
    EXPECT_EQ(GetEngineEventCallbackTable().sceneLoadedAfterAwake.GetCount(), hooks);

    // A client that follows the connect settings sends through them while
    // they exist and answers 2 once they are gone.
    QuarnAnalytics* follower = new QuarnAnalytics();
    EXPECT_EQ(follower->SendCustomEventName("x"), kAnalyticsResultOk);
    EXPECT_EQ(Sent().size(), 1u);

    // Without connect settings there is no client.
    DestroySettings();
    // The same object sent an event a moment ago, so the answer must come from a new look at the
    // settings and not from a pointer kept since then.
    EXPECT_EQ(follower->SendCustomEventName("x"), kAnalyticsResultAnalyticsDisabled);
    EXPECT_EQ(follower->Transaction("gem", "EUR", "", "", false, 1.0), kAnalyticsResultAnalyticsDisabled);
    follower->Release();
    auto* bare = static_cast<QuarnAnalyticsManager*>(ClassRegistry::CreateObject(
        CLASS_QuarnAnalyticsManager, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
    // Code that asks the manager for its client must be ready for null.
    EXPECT_EQ(bare->GetAnalytics(), nullptr);
    DeleteObject(bare);
}
}  // namespace
