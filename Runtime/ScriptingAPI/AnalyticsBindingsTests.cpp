// The scripts' analytics classes through the real internal calls, over an
// analytics manager and the connect settings' own (idle) connect client,
// whose pending list holds the rendered events: the gateway's conversions of
// dictionary values (single, enum, null, array), events without parameters,
// the internal calls' refusals and their order, transactions, a disposed
// container and the handler's reference on the client.
#include "Runtime/ScriptingAPI/AnalyticsBindings.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Mono/MonoScriptingBridge.h"
#include "Runtime/Network/Connect/QuarnAnalytics.h"
#include "Runtime/Network/Connect/Testing/ConnectTestSupport.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "ScriptingAPI/ManagedAnalytics.h"

using apitest::MessageOf;
using apitest::RaisedBy;
using namespace QuarnEngine::Analytics;

namespace
{
// Each test gets a fresh manager and settings, so the pending events it reads are its own. Managed
// objects are driven through their script-side methods, which reach the native bindings.
class ScriptingAPI_Analytics : public connecttest::ConnectTest
{
protected:
    void SetUp() override
    {
        ConnectTest::SetUp();
        ASSERT_TRUE(apitest::EnsureScriptingAPITestRuntime());
        m_PreviousBridge = SetScriptingBridge(&GetMonoScriptingBridge());
        QuarnAnalyticsManager::RegisterClass();
        // The order matters: the class is registered, then the ranges are built, then the manager
        // is created through the registry.
        ClassRegistry::BuildDerivedRanges();
        CreateSettings();
        // With this flag off the sends answer AnalyticsDisabled and queue nothing, as the
        // transaction test shows.
        settings->GetAnalytics().m_Enabled = true;
        m_Manager = static_cast<QuarnAnalyticsManager*>(ClassRegistry::CreateObject(
            CLASS_QuarnAnalyticsManager, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        GetManagerContext().SetManager(ManagerContext::kQuarnAnalyticsManager, m_Manager);
    }
    void TearDown() override
    {
        // The context lets go of the manager before it is deleted, so no lookup can return a freed
        // object.
        GetManagerContext().SetManager(ManagerContext::kQuarnAnalyticsManager, nullptr);
        // Still null when SetUp stopped at its assertion, since gtest runs TearDown even then.
        if (m_Manager != nullptr)
            DeleteObject(m_Manager);
        SetScriptingBridge(m_PreviousBridge);
        ConnectTest::TearDown();
    }

    static ManagedString* Text(const char* text) { return mr::StringFromUtf8(text); }
    // Returns a copy, so it must be called again after each send to see the new event.
    std::vector<std::string> Sent() { return settings->GetClient().GetPendingEventTexts(); }
    // Cuts the parameter object out of the newest event. The two bracketed answers tell "nothing
    // was sent" from "sent without parameters".
    std::string LastParameters()
    {
        const std::vector<std::string> sent = Sent();
        if (sent.empty())
            return "(none)";
        const size_t at = sent.back().find("\"custom_params\":");
        // The searched key is 16 characters long, and 17 also drops the event's closing brace. For
        // {"custom_params":{"k":1}} the size is 25 and at is 1, so 7 characters from index 17
        // remain: {"k":1}. This relies on the parameters being the event's last member.
        return at == std::string::npos ? "(no parameters)" : sent.back().substr(at + 16, sent.back().size() - at - 17);
    }
    // A handler made as scripts make it (one reference on the client).
    QuarnAnalyticsHandler* NewHandler()
    {
        auto* handler = static_cast<QuarnAnalyticsHandler*>(apitest::KeepForProcess(mr::New<QuarnAnalyticsHandler>()));
        handler->Construct();
        return handler;
    }
    // Allocation and Construct are separate steps; Construct gives the object its native record.
    CustomEventData* NewEvent(const char* name)
    {
        auto* data = static_cast<CustomEventData*>(apitest::KeepForProcess(mr::New<CustomEventData>()));
        data->Construct(Text(name));
        return data;
    }
    // The box gets the class of T, so the casts at the calls decide the runtime type: a plain -3
    // would be boxed as an int and never test the short path.
    template<class T>
    static ManagedObject* Box(T value)
    {
        return mr::ValueBox(mr::ClassOf<T>(), &value);
    }

    QuarnAnalyticsManager* m_Manager = nullptr;
    ScriptingBridgeInterface* m_PreviousBridge = nullptr;
};

// Covers one value for each kind the dictionary conversion tells apart, all in one event, so the
// expected text also fixes that parameters keep the order in which they were added.
TEST_F(ScriptingAPI_Analytics, DictionaryValuesArriveByTheirRuntimeType)
{
    auto* values = mr::New<EventParameterDictionary>();
    values->Add(Text("single"), Box(0.1f));
    // An enum is sent by its name as text, not by its number.
    values->Add(Text("result"), Box(AnalyticsResult::TooManyItems));
    values->Add(Text("nothing"), nullptr);
    values->Add(Text("text"), Text("hi"));
    values->Add(Text("int"), Box(int32_t(-7)));
    values->Add(Text("char"), Box(char16_t(u'A')));
    // This is 2^63, one more than the largest int64_t, so a signed conversion would show up as a
    // negative number.
    values->Add(Text("big"), Box(uint64_t(9223372036854775808ull)));
    values->Add(Text("flag"), Box(Bool::From(true)));
    values->Add(Text("short"), Box(int16_t(-3)));
    // Above the int32_t maximum of 2147483647, so it has to stay unsigned all the way.
    values->Add(Text("uint"), Box(uint32_t(4000000000u)));
    EXPECT_EQ(AnalyticsGateway::ReportCustomEvent(Text("level"), values), AnalyticsResult::Ok);
    EXPECT_EQ(LastParameters(), "{\"single\":0.1,\"result\":\"TooManyItems\",\"nothing\":\"null\",\"text\":\"hi\","
                                "\"int\":-7,\"char\":65,\"big\":9223372036854775808,\"flag\":true,\"short\":-3,"
                                "\"uint\":4000000000}");

    // A null dictionary sends the name alone.
    EXPECT_EQ(AnalyticsGateway::ReportCustomEvent(Text("plain"), nullptr), AnalyticsResult::Ok);
    EXPECT_EQ(LastParameters(), "(no parameters)");
}

// A direct cast of 0.1f to double gives about 0.10000000149, while going through the text "0.1"
// gives the double nearest to 0.1. The comparison is exact, so a plain cast would fail here.
TEST_F(ScriptingAPI_Analytics, SinglesGoThroughTheirInvariantText)
{
    struct Case
    {
        float value;
        double expected;
    };
    // 1.5 and -2.25 are exact in binary and would pass either way; 0.1, 3.3 and 1e20 are the ones
    // that show the difference.
    const Case cases[] = {{0.1f, 0.1}, {1.5f, 1.5}, {-2.25f, -2.25}, {3.3f, 3.3}, {1e20f, 1e20}, {0.0f, 0.0}};
    for (const Case& c : cases)
        EXPECT_EQ(quarnapi::AnalyticsSingleAsDouble(c.value), c.expected) << c.value;

    // Finite values can be refused too: 1e30 raises although 1e20 converts above, so the limit
    // lies far below the float maximum of about 3.4e38.
    const float refused[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), 1e30f, -1e30f};
    for (float value : refused)
    {
        ManagedObject* raised = RaisedBy([&] { quarnapi::AnalyticsSingleAsDouble(value); });
        ASSERT_NE(raised, nullptr) << value;
        EXPECT_STREQ(raised->klass->name, "OverflowException");
    }
}

TEST_F(ScriptingAPI_Analytics, MisuseRaisesTheNamedErrors)
{
    auto* withArray = mr::New<EventParameterDictionary>();
    // Arrays have no conversion, and the message must name the offending type so that a script
    // author can find the value.
    withArray->Add(Text("list"), mr::ArrayNew(mr::ClassOf<int32_t>(), 2));
    ManagedObject* array = RaisedBy([&] { AnalyticsGateway::ReportCustomEvent(Text("bad"), withArray); });
    ASSERT_NE(array, nullptr);
    EXPECT_STREQ(array->klass->name, "ArgumentException");
    EXPECT_NE(MessageOf(array).find("Int32[]"), std::string::npos) << MessageOf(array);

    // The gateway refuses a null and an empty name alike with ArgumentException, whereas the
    // handler below raises NullReferenceException for a null name.
    for (ManagedString* name : {static_cast<ManagedString*>(nullptr), Text("")})
    {
        ManagedObject* raised = RaisedBy([&] { AnalyticsGateway::ReportCustomEvent(name, nullptr); });
        ASSERT_NE(raised, nullptr);
        EXPECT_STREQ(raised->klass->name, "ArgumentException");
    }
    // None of the refused reports may leave a partly filled event behind in the queue.
    EXPECT_TRUE(Sent().empty());

    // An uninitialised handler (no client): the null checks come first,
    // then 1.
    auto* bare = static_cast<QuarnAnalyticsHandler*>(apitest::KeepForProcess(mr::New<QuarnAnalyticsHandler>()));
    // Skipping Construct leaves the handler without a client.
    struct Case
    {
        const char* what;
        std::function<void()> call;
        const char* message;
    };
    // After Dispose the managed object still exists but has no native record, which is the state
    // the "disposed" cases need.
    CustomEventData* disposed = NewEvent("gone");
    disposed->Dispose();
    // Each case has a single bad argument or object, so the message can only come from the check
    // it names.
    const Case cases[] = {
        {"null name", [&] { bare->SendCustomEventName(nullptr); }, "customEventName is null"},
        {"null event", [&] { bare->SendCustomEvent(nullptr); }, "UserCustomEvent is null"},
        {"disposed event", [&] { bare->SendCustomEvent(disposed); }, "UserCustomEvent is null"},
        {"null product", [&] { bare->InternalTransaction(nullptr, 1.0, Text("EUR"), Text(""), Text(""), Bool::From(false)); },
         "productId is null"},
        {"null currency", [&] { bare->InternalTransaction(Text("gem"), 1.0, nullptr, Text(""), Text(""), Bool::From(false)); },
         "currency is null"},
        {"adder after Dispose", [&] { disposed->AddInt32(Text("k"), 1); }, "UserCustomEvent has already been destroyed"},
        {"single after Dispose", [&] { disposed->AddSingle(Text("k"), 1.0f); },
         "UserCustomEvent has already been destroyed"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ManagedObject* raised = RaisedBy(c.call);
        ASSERT_NE(raised, nullptr);
        EXPECT_STREQ(raised->klass->name, "NullReferenceException");
        EXPECT_EQ(MessageOf(raised), c.message);
    }
    // The same handler with valid arguments now gets past the null checks and reports its missing
    // client. The null receipt and signature in the transaction are no error.
    EXPECT_EQ(bare->SendCustomEventName(Text("x")), AnalyticsResult::NotInitialized);
    EXPECT_EQ(bare->SendCustomEvent(NewEvent("x")), AnalyticsResult::NotInitialized);
    EXPECT_EQ(bare->Transaction(Text("gem"), Text("EUR"), nullptr, nullptr, Bool::From(false), 1.0),
              AnalyticsResult::NotInitialized);
    EXPECT_TRUE(Sent().empty());
}

// The first value stays: "ab" is sent and "cd" is dropped, though both count towards the size.
TEST_F(ScriptingAPI_Analytics, AddingAKeyTwiceAnswersFalseAndCountsBoth)
{
    CustomEventData* data = NewEvent("dup");
    EXPECT_TRUE(data->AddString(Text("k"), Text("ab")).IsTrue());
    EXPECT_FALSE(data->AddString(Text("k"), Text("cd")).IsTrue());
    // Each attempt counts the one-byte key and the two-byte value: 3 + 3 = 6. The event name adds
    // nothing.
    EXPECT_EQ(static_cast<UserCustomEvent*>(data->m_Ptr)->GetTotalSize(), 6u);
    // The values from here on sit at or near the edges of their types, where a wrong sign would
    // show: this one would become -1, byte 200 would become -56 and 65535 would become -1.
    EXPECT_TRUE(data->AddUInt64(Text("u"), 18446744073709551615ull).IsTrue());
    EXPECT_TRUE(data->AddByte(Text("b"), 200).IsTrue());
    EXPECT_TRUE(data->AddSByte(Text("s"), -100).IsTrue());
    EXPECT_TRUE(data->AddUInt16(Text("w"), 65535).IsTrue());
    EXPECT_TRUE(data->AddInt64(Text("l"), -1).IsTrue());
    EXPECT_TRUE(data->AddDouble(Text("d"), 2.5).IsTrue());
    QuarnAnalyticsHandler* handler = NewHandler();
    EXPECT_EQ(handler->SendCustomEvent(data), AnalyticsResult::Ok);
    EXPECT_EQ(LastParameters(), "{\"k\":\"ab\",\"u\":18446744073709551615,\"b\":200,\"s\":-100,\"w\":65535,\"l\":-1,"
                                "\"d\":2.5}");
    // Gives back the handler's reference on the client before TearDown deletes the manager.
    handler->Dispose();
}

TEST_F(ScriptingAPI_Analytics, TransactionsThroughTheGatewayAndTheHandler)
{
    EXPECT_EQ(AnalyticsGateway::ReportTransaction(Text("gem"), 1.25, Text("EUR"), nullptr, nullptr, Bool::From(true)),
              AnalyticsResult::Ok);
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_NE(Sent()[0].find("\"productid\":\"gem\",\"amount\":1.25,\"currency\":\"EUR\""), std::string::npos);
    // A null receipt and signature leave the receipt out of the event altogether.
    EXPECT_EQ(Sent()[0].find("receipt"), std::string::npos);

    QuarnAnalyticsHandler* handler = NewHandler();
    // An empty product is not null, so it passes the binding's check and is refused by the client
    // with a result code instead of an exception.
    EXPECT_EQ(handler->InternalTransaction(Text(""), 1.0, Text("EUR"), Text(""), Text(""), Bool::From(false)),
              AnalyticsResult::InvalidData);
    settings->GetAnalytics().m_Enabled = false;
    // The same invalid call now answers AnalyticsDisabled, which shows that the enabled flag is
    // looked at before the data.
    EXPECT_EQ(handler->InternalTransaction(Text(""), 1.0, Text("EUR"), Text(""), Text(""), Bool::From(false)),
              AnalyticsResult::AnalyticsDisabled);
    EXPECT_EQ(AnalyticsGateway::ReportCustomEvent(Text("off"), nullptr), AnalyticsResult::AnalyticsDisabled);
    // Only the first transaction was queued; the refused and disabled calls added nothing.
    EXPECT_EQ(Sent().size(), 1u);
    handler->Dispose();
}

TEST_F(ScriptingAPI_Analytics, AHandlerHoldsOneReferenceOnTheManagersClient)
{
    QuarnAnalytics* client = m_Manager->GetAnalytics();
    ASSERT_NE(client, nullptr);
    // The count is read rather than assumed, so the test depends only on the change the handler
    // makes.
    const int32_t before = client->GetReferenceCount();
    QuarnAnalyticsHandler* handler = NewHandler();
    EXPECT_EQ(handler->m_Ptr, client);
    EXPECT_EQ(client->GetReferenceCount(), before + 1);
    handler->Dispose();
    EXPECT_EQ(handler->m_Ptr, nullptr);
    EXPECT_EQ(client->GetReferenceCount(), before);
    handler->Dispose();  // nothing more to release
    EXPECT_EQ(client->GetReferenceCount(), before);

    // Without an analytics manager a handler holds nothing.
    GetManagerContext().SetManager(ManagerContext::kQuarnAnalyticsManager, nullptr);
    QuarnAnalyticsHandler* without = NewHandler();
    EXPECT_EQ(without->m_Ptr, nullptr);
    // Put back so that the context again holds the manager SetUp installed.
    GetManagerContext().SetManager(ManagerContext::kQuarnAnalyticsManager, m_Manager);
}
}  // namespace
