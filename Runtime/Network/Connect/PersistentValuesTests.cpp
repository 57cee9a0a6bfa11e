// The connect client's persistent values: the JSON text in member order, a
// partial or mistyped text restoring only what fits, a 64-bit window time,
// and storage in the service handler's file or the preference.
#include "Runtime/Network/Connect/PersistentValues.h"

#include <gtest/gtest.h>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Network/CloudServices/CloudServiceHandler.h"
#include "Runtime/Network/Connect/Testing/ConnectTestSupport.h"

using namespace connecttest;
using QuarnEngine::Connect::PersistentValues;

namespace
{
// Used by the two storage tests; the text tests use plain TEST, as they touch neither preferences
// nor files.
class Connect_PersistentValues : public ConnectTest
{
};

// Sets all seven fields to something other than their defaults, so a field lost in a round trip
// shows. The quotes in the tag need JSON escaping, 4000000000 is above the signed 32-bit maximum,
// and 0x1234567890 (78187493520) does not fit in 32 bits.
void FillValues(PersistentValues& values)
{
    values.SetConfigEtag("\"tag-1\"");
    values.SetAppInfoHash(4000000000u);
    values.SetAppInstalled(true);
    values.SetEngineVersion("6.2.7x4");
    values.SetAppVersion("1.0");
    values.SetCustomEventTime(0x1234567890ull);
    values.SetCustomEventCount(7);
}
}  // namespace

TEST(Connect_PersistentValuesText, IsOneCompactObjectInMemberOrderAndReadsBack)
{
    PersistentValues values;
    FillValues(values);
    std::string text;
    values.ToJsonText(text);
    // The whole text is compared, so a renamed key or a changed member order fails here, not only
    // a wrong value.
    EXPECT_EQ(text,
              "{\"config_etag\":\"\\\"tag-1\\\"\",\"app_info_hash\":4000000000,\"app_installed\":true,"
              "\"engine_ver\":\"6.2.7x4\",\"app_ver\":\"1.0\",\"custom_event_time\":78187493520,"
              "\"custom_event_count\":7}");
    PersistentValues back;
    ASSERT_TRUE(back.FromJsonText(text));
    std::string again;
    back.ToJsonText(again);
    EXPECT_EQ(again, text);
    EXPECT_EQ(back.GetCustomEventTime(), 0x1234567890ull);

    // An untouched object still writes all its members, with empty strings, zeros and false.
    // Reusing text also shows that ToJsonText replaces earlier content.
    PersistentValues fresh;
    fresh.ToJsonText(text);
    EXPECT_EQ(text,
              "{\"config_etag\":\"\",\"app_info_hash\":0,\"app_installed\":false,\"engine_ver\":\"\","
              "\"app_ver\":\"\",\"custom_event_time\":0,\"custom_event_count\":0}");
}

TEST(Connect_PersistentValuesText, ARestoreTakesOnlyThePresentMembersOfTheRightType)
{
    struct Case
    {
        const char* text;
        bool parsed;
        // Null means that the text is refused and the record must stay exactly as it was before
        // the call.
        const char* after;
    };
    // The second row mixes both kinds: "yes" and "6" have the wrong type and are skipped, while
    // "7" and 3 are taken, and the call still answers true. The third uses 18446744073709551615,
    // the largest 64-bit unsigned value. The last three are empty, cut off and not an object.
    const Case cases[] = {
        {"{\"app_installed\":true}", true,
         "{\"config_etag\":\"old\",\"app_info_hash\":5,\"app_installed\":true,\"engine_ver\":\"e\",\"app_ver\":\"a\","
         "\"custom_event_time\":9,\"custom_event_count\":2}"},
        {"{\"app_installed\":\"yes\",\"engine_ver\":\"7\",\"app_info_hash\":\"6\",\"custom_event_count\":3}", true,
         "{\"config_etag\":\"old\",\"app_info_hash\":5,\"app_installed\":false,\"engine_ver\":\"7\",\"app_ver\":\"a\","
         "\"custom_event_time\":9,\"custom_event_count\":3}"},
        {"{\"config_etag\":1,\"custom_event_time\":18446744073709551615}", true,
         "{\"config_etag\":\"old\",\"app_info_hash\":5,\"app_installed\":false,\"engine_ver\":\"e\",\"app_ver\":\"a\","
         "\"custom_event_time\":18446744073709551615,\"custom_event_count\":2}"},
        {"", false, nullptr},
        {"{\"app_installed\":true", false, nullptr},
        {"[1,2]", false, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // app_installed is left at its default false, so the first row's true is a visible change
        // and the second row's "yes" must leave false.
        PersistentValues values;
        values.SetConfigEtag("old");
        values.SetAppInfoHash(5);
        values.SetEngineVersion("e");
        values.SetAppVersion("a");
        values.SetCustomEventTime(9);
        values.SetCustomEventCount(2);
        std::string before;
        values.ToJsonText(before);
        EXPECT_EQ(values.FromJsonText(c.text), c.parsed);
        std::string after;
        values.ToJsonText(after);
        EXPECT_EQ(after, c.after != nullptr ? std::string(c.after) : before);
    }
}

TEST_F(Connect_PersistentValues, WithoutAFileTheValuesLiveInThePreference)
{
    PersistentValues values;
    FillValues(values);
    values.Save(nullptr, false);
    std::string text;
    values.ToJsonText(text);
    // The key is spelled out here rather than taken from the constant, so renaming the constant,
    // which would orphan values already stored, fails the test.
    EXPECT_EQ(prefs.values["quarn.analytics_values"], text);
    PersistentValues back;
    ASSERT_TRUE(back.Restore(nullptr, false));
    EXPECT_EQ(back.GetConfigEtag(), "\"tag-1\"");
    // With the preference gone, a new object has nothing to restore and must answer false.
    prefs.values.clear();
    PersistentValues none;
    EXPECT_FALSE(none.Restore(nullptr, false));
}

TEST_F(Connect_PersistentValues, WithAPersistentDataPathTheValuesAreAFileOfTheHandler)
{
    // Released through its count, which frees it under its label.
    CloudServiceHandler* handler = QUARN_NEW(CloudServiceHandler, kMemCloudService)(nullptr);
    handler->SetServiceType(kCloudServiceAnalytics);
    ASSERT_TRUE(handler->Initialize("project-1"));
    PersistentValues values;
    FillValues(values);
    values.Save(handler, true);
    // Saving to the file must not leave a second copy in the preference.
    EXPECT_TRUE(prefs.values.empty());
    std::string stored;
    ASSERT_TRUE(handler->ReadFile("values", stored));
    std::string text;
    values.ToJsonText(text);
    EXPECT_EQ(stored, text);
    PersistentValues back;
    ASSERT_TRUE(back.Restore(handler, true));
    EXPECT_EQ(back.GetCustomEventTime(), 0x1234567890ull);
    // Asking for the file without a handler fails; it does not fall back to the preference.
    EXPECT_FALSE(PersistentValues().Restore(nullptr, true));
    handler->Shutdown();
    handler->Release();
}
