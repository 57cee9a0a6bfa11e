// The connect settings: the stored form (written and read back byte for
// byte, its type tree, data without the analytics record), Reset, and the
// cloud user id on a temporary home (fresh, zeros, older installations'
// files).
#include "Runtime/Network/Connect/QuarnConnectSettings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "Runtime/Network/Connect/Testing/ConnectTestSupport.h"
#include "Runtime/Player/Services/Testing/SettingsTestSupport.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TypeTree.h"

using namespace connecttest;

namespace
{
class Connect_Settings : public ConnectTest
{
protected:
    // Sets the fields to values that differ from those Reset leaves wherever a test relies on it:
    // m_InitializeOnStartup is false here because its default is true, and the texts differ from
    // one another so that a swapped pair shows up in the bytes.
    void Fill(QuarnConnectSettings& s)
    {
        s.m_Enabled = true;
        s.m_TestMode = true;
        s.m_TestEventUrl = "https://events.example/test";
        s.m_TestConfigUrl = "https://config.example/t";
        s.GetCrashReporting().m_EventUrl = "https://crash.example";
        s.GetCrashReporting().m_Enabled = true;
        s.GetReserved().m_Enabled = true;
        s.GetReserved().m_TestMode = false;
        s.GetAnalytics().m_Enabled = true;
        s.GetAnalytics().m_InitializeOnStartup = false;
        s.GetAnalytics().m_TestMode = true;
        s.GetAnalytics().m_TestEventUrl = "ae";
        s.GetAnalytics().m_TestConfigUrl = "ac1";
    }
    // Reads the bytes through the binary path and returns the object written out again, so the
    // caller can compare what came in with what a second write gives. The end check makes sure the
    // fields consume the whole stream, with nothing left over.
    std::vector<uint8_t> Read(const std::vector<uint8_t>& bytes, QuarnConnectSettings& into)
    {
        MemoryCacheReader source(bytes.data(), bytes.size());
        BinaryReadTransfer transfer(kNoTransferOptions);
        transfer.GetCachedReader().Init(&source, 0, bytes.size());
        into.Transfer_BinaryRead(transfer);
        EXPECT_FALSE(transfer.GetCachedReader().HasFailed());
        EXPECT_EQ(transfer.GetCachedReader().End(), bytes.size());
        return serializetest::WriteObjectBytes(into);
    }
    // The project part of the path must match the cloudProjectId that ConnectTest::SetUp gives the
    // player settings, or the lookup would search another folder. An existing file is replaced,
    // which lets one test write twice.
    std::string WriteLegacyFile(const std::string& folder, const std::string& text)
    {
        const std::string path = DocumentsFolder() + "/Quarn/project-1/" + folder;
        std::filesystem::create_directories(path);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before anyone reads the file.
        std::ofstream(path + "/values", std::ios::binary) << text;
        return path + "/values";
    }
};

// An older stored layout: everything up to the analytics record.
struct SettingsWithoutAnalytics
{
    // Gives the real class's name, so the tree built from this struct has the same root type as
    // stored connect settings.
    static const char* GetTypeString() { return "QuarnConnectSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "m_Enabled");
        transfer.Transfer(testMode, "m_TestMode");
        // The two bools are followed by padding, as in the current form, so that the first string
        // starts where the reader expects it.
        transfer.Align();
        transfer.Transfer(testEventUrl, "m_TestEventUrl");
        transfer.Transfer(testConfigUrl, "m_TestConfigUrl");
        transfer.Transfer(crash, "CrashReportingSettings");
        transfer.Transfer(reserved, "ReservedConnectSettings");
    }
    bool enabled = true;
    bool testMode = true;
    std::string testEventUrl = "old-events";
    std::string testConfigUrl = "old-config";
    CrashReportingSettings crash;
    ReservedConnectSettings reserved;
};

// A UUID written with dashes fails here on its length of 36, and upper case digits fail on their
// range. Only the shape is checked, so the all-zero identifier passes and callers compare against
// it separately.
bool IsLowerHex32(const std::string& text)
{
    if (text.size() != 32)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}
}  // namespace

TEST_F(Connect_Settings, TheStoredFormIsTheFieldListAndReadsBackByteForByte)
{
    QuarnConnectSettings* s = CreateSettings();
    ASSERT_NE(s, nullptr);
    Fill(*s);
    const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*s);

    // The expected stream is spelled out by hand instead of being taken from a second write. A
    // change of order made in reading and writing alike would still round-trip, but it would no
    // longer match these bytes.
    settingstest::StreamBuilder expected(false);
    expected.Bool(true);
    expected.Bool(true);
    expected.Pad();
    expected.String("https://events.example/test");
    expected.String("https://config.example/t");
    // The crash record stores its URL before its flag, so the single bool comes after the string
    // and needs its own padding.
    expected.String("https://crash.example");
    expected.Bool(true);
    expected.Pad();
    // Reserved record: m_Enabled is true and m_TestMode is false in Fill, which fixes their order
    // here.
    expected.Bool(true);
    expected.Bool(false);
    expected.Pad();
    // Three analytics bools share one padding step. The false in the middle is
    // m_InitializeOnStartup, the only one of the three that Fill clears.
    expected.Bool(true);
    expected.Bool(false);
    expected.Bool(true);
    expected.Pad();
    expected.String("ae");
    expected.String("ac1");
    EXPECT_EQ(bytes, expected.bytes);

    // A second object in its default state, so the filled values found in it later can only come
    // from the bytes. CreateSettings is not used because it would destroy the first object.
    QuarnConnectSettings* copy = static_cast<QuarnConnectSettings*>(ClassRegistry::CreateObject(
        CLASS_QuarnConnectSettings, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
    EXPECT_EQ(Read(bytes, *copy), bytes);
    EXPECT_EQ(copy->GetCrashReporting().m_EventUrl, "https://crash.example");
    EXPECT_FALSE(copy->GetAnalytics().m_InitializeOnStartup);
    EXPECT_EQ(copy->GetAnalytics().m_TestConfigUrl, "ac1");
    // The fixture tracks only the object CreateSettings made, so this one has to be deleted here.
    DeleteObject(copy);
}

TEST_F(Connect_Settings, TheTypeTreeNamesEveryFieldAndMarksTheFourHintedNodes)
{
    QuarnConnectSettings* s = CreateSettings();
    TypeTree tree;
    {
        TypeTreeBuildTransfer transfer(tree, kNoTransferOptions, s, static_cast<int32_t>(sizeof(*s)));
        s->Transfer_TypeTreeBuild(transfer);
    }
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Name(), "Base");
    EXPECT_STREQ(root.Type(), "QuarnConnectSettings");
    std::vector<std::string> names;
    // Name and type are joined into one text per child, so a single comparison covers the order,
    // the names and the types.
    for (TypeTreeIterator child = root.Children(); !child.IsNull(); child = child.Next())
        names.push_back(std::string(child.Name()) + ":" + child.Type());
    EXPECT_EQ(names, (std::vector<std::string>{"m_Enabled:bool", "m_TestMode:bool", "m_TestEventUrl:string",
                                               "m_TestConfigUrl:string",
                                               "CrashReportingSettings:CrashReportingSettings",
                                               "ReservedConnectSettings:ReservedConnectSettings",
                                               "QuarnAnalyticsSettings:QuarnAnalyticsSettings"}));
    // Finds a direct child by name and gives a null iterator when there is none. It does not
    // search deeper, hence the nested calls below.
    auto child = [](TypeTreeIterator parent, const char* name) {
        for (TypeTreeIterator it = parent.Children(); !it.IsNull(); it = it.Next())
            if (std::string(it.Name()) == name)
                return it;
        return TypeTreeIterator();
    };
    // Only this bit of the meta flag is compared; the others are masked out and may hold anything.
    const uint32_t kHint = 1;
    const TypeTreeIterator crash = child(root, "CrashReportingSettings");
    // For a string the hint is expected on the character node, reached through the string's Array
    // child, and not on the string node itself.
    const TypeTreeIterator data = child(child(child(crash, "m_EventUrl"), "Array"), "data");
    ASSERT_FALSE(data.IsNull());
    EXPECT_EQ(data.GetNode()->m_MetaFlag & kHint, kHint);
    EXPECT_EQ(child(crash, "m_Enabled").GetNode()->m_MetaFlag & kHint, kHint);
    const TypeTreeIterator reserved = child(root, "ReservedConnectSettings");
    EXPECT_EQ(child(reserved, "m_Enabled").GetNode()->m_MetaFlag & kHint, kHint);
    EXPECT_EQ(child(reserved, "m_TestMode").GetNode()->m_MetaFlag & kHint, kHint);
    // Fields without a hint of their own.
    EXPECT_EQ(child(root, "m_Enabled").GetNode()->m_MetaFlag & kHint, 0u);
    EXPECT_EQ(child(child(root, "QuarnAnalyticsSettings"), "m_Enabled").GetNode()->m_MetaFlag & kHint, 0u);
}

// The old bytes are read with the tree that describes them, so fields are matched against that
// tree and a record it lacks leaves the object's own values alone.
TEST_F(Connect_Settings, DataWithoutTheAnalyticsRecordKeepsItsDefaults)
{
    SettingsWithoutAnalytics old;
    old.crash.m_EventUrl = "https://crash.old";
    old.crash.m_Enabled = true;
    TypeTree tree;
    // Tree and bytes come from the same object, so the description fits the data exactly.
    serializetest::BuildTypeTree(old, tree);
    const std::vector<uint8_t> bytes = serializetest::WriteBytes(old);

    QuarnConnectSettings* s = CreateSettings();
    MemoryCacheReader source(bytes.data(), bytes.size());
    TypeTreeReadTransfer transfer(tree.Root(), 0, static_cast<int32_t>(bytes.size()), kNoTransferOptions);
    transfer.GetCachedReader().Init(&source, 0, bytes.size());
    s->Transfer_TypeTreeRead(transfer);
    EXPECT_FALSE(transfer.GetCachedReader().HasFailed());

    EXPECT_TRUE(s->m_Enabled);
    EXPECT_EQ(s->m_TestConfigUrl, "old-config");
    EXPECT_EQ(s->GetCrashReporting().m_EventUrl, "https://crash.old");
    EXPECT_TRUE(s->GetCrashReporting().m_Enabled);
    // Nothing in the data names these fields; false, true and false are what the object had from
    // its creation.
    EXPECT_FALSE(s->GetAnalytics().m_Enabled);
    EXPECT_TRUE(s->GetAnalytics().m_InitializeOnStartup);
    EXPECT_FALSE(s->GetAnalytics().m_TestMode);
}

TEST_F(Connect_Settings, ResetClearsTestModeAndEveryEnabledFlagButKeepsTheUrls)
{
    QuarnConnectSettings* s = CreateSettings();
    Fill(*s);
    s->Reset();
    EXPECT_FALSE(s->m_Enabled);
    EXPECT_FALSE(s->m_TestMode);
    EXPECT_FALSE(s->GetCrashReporting().m_Enabled);
    EXPECT_FALSE(s->GetReserved().m_Enabled);
    EXPECT_FALSE(s->GetReserved().m_TestMode);
    EXPECT_FALSE(s->GetAnalytics().m_Enabled);
    // This flag goes the other way: Fill cleared it and Reset has to turn it on again.
    EXPECT_TRUE(s->GetAnalytics().m_InitializeOnStartup);
    EXPECT_FALSE(s->GetAnalytics().m_TestMode);
    EXPECT_EQ(s->m_TestEventUrl, "https://events.example/test");
    EXPECT_EQ(s->m_TestConfigUrl, "https://config.example/t");
    EXPECT_EQ(s->GetCrashReporting().m_EventUrl, "https://crash.example");
    EXPECT_EQ(s->GetAnalytics().m_TestEventUrl, "ae");
    EXPECT_EQ(s->GetAnalytics().m_TestConfigUrl, "ac1");
}

TEST_F(Connect_Settings, ConstructionAttachesTheRecordsInOrderAndRegistersTheSessionService)
{
    QuarnConnectSettings* s = CreateSettings();
    // Asserted rather than expected, because the indexed reads below need three entries.
    ASSERT_EQ(s->GetSubRecords().size(), 3u);
    EXPECT_EQ(s->GetSubRecords()[0], &s->GetCrashReporting());
    EXPECT_EQ(s->GetSubRecords()[1], &s->GetReserved());
    EXPECT_EQ(s->GetSubRecords()[2], &s->GetAnalytics());
    for (BaseConnectSettings* record : s->GetSubRecords())
        EXPECT_EQ(record->GetOwner(), s);
    EXPECT_TRUE(s->GetSessionService().IsRegistered());
    // Counted while the settings exist, so the number includes their session service; destroying
    // them must lower it by exactly one. The destroy call in TearDown then finds nothing left to
    // do.
    const uint32_t before = GetEngineEventCallbackTable().pauseChanged.GetCount();
    DestroySettings();
    EXPECT_EQ(GetEngineEventCallbackTable().pauseChanged.GetCount(), before - 1);
}

TEST_F(Connect_Settings, AFreshHomeGetsANewIdentifierThatStaysOnEveryCallAndRun)
{
    const std::string first = CreateSettings()->GetCloudUserId();
    EXPECT_TRUE(IsLowerHex32(first)) << first;
    EXPECT_NE(first, "00000000000000000000000000000000");
    // Looks at the synced copy and not at the live values, which proves that a new identifier was
    // flushed and not merely set.
    EXPECT_EQ(prefs.synced["quarn.cloud_userid"], first);
    EXPECT_EQ(settings->GetCloudUserId(), first);
    // The next run reads it back.
    EXPECT_EQ(CreateSettings()->GetCloudUserId(), first);
    // Another home makes another one.
    prefs.values.clear();
    EXPECT_NE(CreateSettings()->GetCloudUserId(), first);
}

TEST_F(Connect_Settings, TheIdentifierComesFromThePreferenceOrTheOlderFilesOrIsMade)
{
    struct Case
    {
        const char* stored;      // null: no preference
        const char* folder;      // null: no legacy file
        const char* fileText;
        const char* expected;    // null: a new identifier
        // Whether a Sync is expected. It is true just for the cases in which a new identifier is
        // made.
        bool flushed;
    };
    // The order of the sources shows in the rows. A usable preference wins over a file, an
    // all-zero preference counts as absent and lets the file decide, and a file without a usable
    // value leads to a new identifier.
    const Case cases[] = {
        {"0123456789abcdef0123456789abcdef", "Analytics", "{\"userid\":\"abc\"}", "0123456789abcdef0123456789abcdef",
         false},
        {"00000000000000000000000000000000", "Analytics", "{\"userid\":\"abc\",\"x\":1}", "abc", false},
        {nullptr, "Cloud/Analytics", "{\"userid\":\"12ab-cd\"}", "12ab-cd", false},
        {"00000000000000000000000000000000", nullptr, nullptr, nullptr, true},
        {nullptr, "Analytics", "{\"userid\":\"abc", nullptr, true},
        {nullptr, "Analytics", "", nullptr, true},
        {nullptr, "Analytics", "{\"user\":\"abc\"}", nullptr, true},
        // Only hexadecimal digits and dashes are taken.
        {nullptr, "Analytics", "{\"userid\":\"a/../b\"}", nullptr, true},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        // Failures are reported with the row's index, counted from 0.
        SCOPED_TRACE(index++);
        // All rows run in one fixture, so preferences, counters and files must be wiped first.
        // Otherwise the identifier saved by one row would be found by the next.
        prefs.values.clear();
        prefs.synced.clear();
        prefs.syncs = 0;
        std::filesystem::remove_all(DocumentsFolder() + "/Quarn");
        if (c.stored != nullptr)
            prefs.values["quarn.cloud_userid"] = c.stored;
        if (c.folder != nullptr)
            WriteLegacyFile(c.folder, c.fileText);
        const std::string id = CreateSettings()->GetCloudUserId();
        if (c.expected != nullptr)
            EXPECT_EQ(id, c.expected);
        else
            EXPECT_TRUE(IsLowerHex32(id) && id != "00000000000000000000000000000000") << id;
        // Whatever its source, the identifier ends up in the preferences, so "abc" taken from a
        // file is stored as well. A missing key would read as an empty text here and fail.
        EXPECT_EQ(prefs.values["quarn.cloud_userid"], id);
        // An identifier taken over from a preference or a file causes no Sync of its own; a made
        // one causes exactly one.
        EXPECT_EQ(prefs.syncs, c.flushed ? 1 : 0);
    }
}

TEST(Connect_LegacyIdentifier, OnlyAShortValueOfHexDigitsAndDashesInTheFirstFourKibibytesIsTaken)
{
    const std::string longValue(64, 'f');
    struct Case
    {
        std::string text;
        std::string expected;
    };
    // The marker must match to the letter, so a blank after the colon finds nothing. A value of 64
    // characters is taken and one of 65 is refused, as is one without a closing quote. In the last
    // row the first userid is followed by a backslash and not by a quote, so the search goes on to
    // the real one and yields 1.
    const Case cases[] = {
        {"{\"userid\":\"abc\",\"x\":1}", "abc"},
        {"{\"userid\":\"ABC-def\"}", "ABC-def"},
        {"{\"userid\":\"\"}", ""},
        {"{\"userid\":\"abc", ""},
        {"{\"userid\": \"abc\"}", ""},
        {"{\"userid\":\"" + longValue + "\"}", longValue},
        {"{\"userid\":\"" + longValue + "a\"}", ""},
        {"{\"userid\":\"ab\\\"c\"}", ""},
        {"{\"userid\":\"xyz\"}", ""},
        {"{\"a\":\"\\\"userid\\\":\\\"\",\"userid\":\"1\"}", "1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindLegacyCloudUserId(c.text), c.expected) << c.text;
}

TEST_F(Connect_Settings, ALegacyMarkerPastTheFirstFourKibibytesIsNotRead)
{
    // The 4096 blanks put the marker at offset 4096, the first byte that is not looked at.
    WriteLegacyFile("Analytics", std::string(4096, ' ') + "{\"userid\":\"abc\"}");
    EXPECT_EQ(ReadLegacyCloudUserId(DocumentsFolder(), "project-1"), "");
    // The text is 16 bytes long, so it ends at 4016 and lies wholly inside the first 4096 bytes.
    WriteLegacyFile("Analytics", std::string(4000, ' ') + "{\"userid\":\"abc\"}");
    EXPECT_EQ(ReadLegacyCloudUserId(DocumentsFolder(), "project-1"), "abc");
}

TEST(Connect_RandomIdentifier, IsAVersionFourUuidAsFourWordsOfEightDigits)
{
    // Repeated because a random digit would be a 4 once in sixteen tries, so a single draw could
    // pass by luck.
    for (int i = 0; i < 20; ++i)
    {
        const std::string id = MakeRandomCloudUserId();
        // Must stop the test on failure, since the digit at index 10 is read next.
        ASSERT_TRUE(IsLowerHex32(id)) << id;
        // Byte 6 carries the version in its high nibble; the second word
        // (bytes 4-7, loaded little-endian) is written from byte 7 down, so
        // byte 6 is digits 10 and 11.
        EXPECT_EQ(id[10], '4') << id;
    }
    EXPECT_NE(MakeRandomCloudUserId(), MakeRandomCloudUserId());
}
