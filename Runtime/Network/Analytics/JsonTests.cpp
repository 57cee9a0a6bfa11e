// The JSON layer: adders and their text, readers with defaults, taking
// children, removing members, parsing, and records written through the JSON
// write transfer.
#include "Runtime/Network/Analytics/JsonValueRef.h"
#include "Runtime/Network/Analytics/JsonWriteTransfer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace
{
std::string Render(const JsonValueRef& value)
{
    std::string text;
    value.ToString(text);
    return text;
}
}  // namespace

TEST(CloudServices_Json, AddersWriteEachKindByTheTextRules)
{
    struct Case
    {
        const char* what;
        std::function<bool(JsonValueRef&)> add;
        const char* expected;
    };
    const Case cases[] = {
        {"string", [](JsonValueRef& v) { return v.AddString("s", "text"); }, R"({"s":"text"})"},
        {"int", [](JsonValueRef& v) { return v.AddInt("i", -42); }, R"({"i":-42})"},
        {"uint", [](JsonValueRef& v) { return v.AddUInt("u", 4294967295u); }, R"({"u":4294967295})"},
        {"int64", [](JsonValueRef& v) { return v.AddInt64("l", INT64_MIN); }, R"({"l":-9223372036854775808})"},
        {"uint64 max", [](JsonValueRef& v) { return v.AddUInt64("n", UINT64_MAX); }, R"({"n":18446744073709551615})"},
        {"bools", [](JsonValueRef& v) { return v.AddBool("t", true) && v.AddBool("f", false); }, R"({"t":true,"f":false})"},
        {"double zero", [](JsonValueRef& v) { return v.AddDouble("d", 0.0); }, R"({"d":0.0})"},
        {"negative zero", [](JsonValueRef& v) { return v.AddDouble("d", -0.0); }, R"({"d":0.0})"},
        {"double", [](JsonValueRef& v) { return v.AddDouble("d", 1.5); }, R"({"d":1.5})"},
        {"empty string array", [](JsonValueRef& v) { return v.AddStringArray("a", {}); }, R"({"a":[]})"},
        {"string array", [](JsonValueRef& v) { return v.AddStringArray("a", {"x", "", "y"}); }, R"({"a":["x","","y"]})"},
        {"escapes", [](JsonValueRef& v) { return v.AddString("e", "\b\t\n\f\r\"\\/"); }, R"({"e":"\b\t\n\f\r\"\\/"})"},
        {"control bytes in upper-case hex", [](JsonValueRef& v) { return v.AddString("c", "\x01\x1f\x7f"); },
         "{\"c\":\"\\u0001\\u001F\x7f\"}"},
        {"UTF-8 passes", [](JsonValueRef& v) { return v.AddString("\xc3\xa9", "\xe2\x82\xac"); },
         "{\"\xc3\xa9\":\"\xe2\x82\xac\"}"},
        {"a name twice keeps the first",
         [](JsonValueRef& v) { return v.AddInt("name", 1) && !v.AddString("name", "second") && !v.AddBool("name", true); },
         R"({"name":1})"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        JsonDocument document;
        document.SetObject();
        EXPECT_TRUE(c.add(document));
        EXPECT_EQ(Render(document), c.expected);
    }
}

TEST(CloudServices_Json, AddersNeedAnObjectAndCopyWhatTheyAreGiven)
{
    JsonDocument document;  // null root
    EXPECT_FALSE(document.AddInt("a", 1));
    EXPECT_EQ(Render(document), "null");

    document.SetObject();
    std::string name = "key";
    std::string text = "value";
    ASSERT_TRUE(document.AddString(name.c_str(), text.c_str()));
    name.assign("XXX");
    text.assign("YYYYY");
    EXPECT_EQ(Render(document), R"({"key":"value"})");
}

TEST(CloudServices_Json, ChildrenAreMovedInAndTakenOutOnce)
{
    JsonDocument document;
    document.SetObject();
    JsonValue storage;
    JsonValueRef child(document, storage);
    child.SetObject();
    ASSERT_TRUE(child.AddInt("x", 7));
    ASSERT_TRUE(document.AddObject("child", child));
    EXPECT_TRUE(child.IsNull());
    EXPECT_EQ(Render(document), R"({"child":{"x":7}})");

    JsonValue otherStorage;
    JsonValueRef other(document, otherStorage);
    other.SetObject();
    other.AddInt("y", 1);
    EXPECT_FALSE(document.AddObject("child", other));
    EXPECT_EQ(Render(other), R"({"y":1})");

    JsonValue takenStorage;
    JsonValueRef taken(document, takenStorage);
    ASSERT_TRUE(document.GetChild("child", taken));
    int32_t x = 0;
    EXPECT_TRUE(taken.TryGetInt("x", -1, x));
    EXPECT_EQ(x, 7);
    EXPECT_EQ(Render(document), R"({"child":null})");

    JsonValue againStorage;
    JsonValueRef again(document, againStorage);
    again.SetObject();
    EXPECT_TRUE(document.GetChild("child", again));
    EXPECT_TRUE(again.IsNull());

    JsonValue missingStorage;
    JsonValueRef missing(document, missingStorage);
    missing.SetArray();
    EXPECT_FALSE(document.GetChild("nothing", missing));
    EXPECT_EQ(Render(missing), "[]");  // untouched
}

TEST(CloudServices_Json, ReadersAnswerTheDefaultForMissingMembersAndOtherKinds)
{
    JsonDocument document;
    ASSERT_TRUE(document.Parse(R"({"i":-5,"u":4000000000,"big":18446744073709551615,"f":2.75,"b":true,)"
                               R"("s":"text","n":null,"a":[3,"x",-1.5]})"));

    int32_t i = 0;
    uint32_t u = 0;
    uint64_t big = 0;
    bool b = false;
    std::string s;
    EXPECT_TRUE(document.TryGetInt("i", 9, i));
    EXPECT_EQ(i, -5);
    EXPECT_TRUE(document.TryGetUInt("u", 9, u));
    EXPECT_EQ(u, 4000000000u);
    EXPECT_TRUE(document.TryGetUInt64("big", 9, big));
    EXPECT_EQ(big, UINT64_MAX);
    EXPECT_TRUE(document.TryGetInt("f", 9, i));
    EXPECT_EQ(i, 2);  // a fraction is cut toward zero
    EXPECT_TRUE(document.TryGetBool("b", false, b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(document.TryGetString("s", "default", s));
    EXPECT_EQ(s, "text");

    for (const char* name : {"missing", "s", "n", "b", "a"})
    {
        SCOPED_TRACE(name);
        EXPECT_FALSE(document.TryGetInt(name, 9, i));
        EXPECT_EQ(i, 9);
        EXPECT_FALSE(document.TryGetUInt64(name, 8, big));
        EXPECT_EQ(big, 8u);
    }
    EXPECT_FALSE(document.TryGetString("i", "default", s));
    EXPECT_EQ(s, "default");
    EXPECT_FALSE(document.TryGetBool("i", true, b));
    EXPECT_TRUE(b);

    JsonValue arrayStorage;
    JsonValueRef array(document, arrayStorage);
    ASSERT_TRUE(document.GetChild("a", array));
    EXPECT_EQ(array.ArraySize(), 3u);
    EXPECT_EQ(array.MemberCount(), 0u);
    EXPECT_TRUE(array.HasIndex(2));
    EXPECT_FALSE(array.HasIndex(3));
    EXPECT_TRUE(array.TryGetIntAt(0, 9, i));
    EXPECT_EQ(i, 3);
    EXPECT_FALSE(array.TryGetIntAt(1, 9, i));  // a string
    EXPECT_EQ(i, 9);
    EXPECT_TRUE(array.TryGetIntAt(2, 9, i));
    EXPECT_EQ(i, -1);
    EXPECT_FALSE(array.TryGetIntAt(3, 7, i));
    EXPECT_EQ(i, 7);
    EXPECT_FALSE(document.TryGetIntAt(0, 6, i));  // not an array
    EXPECT_EQ(i, 6);
}

TEST(CloudServices_Json, RemovingAMemberMovesTheLastIntoItsPlace)
{
    JsonDocument document;
    document.SetObject();
    document.AddInt("first", 1);
    document.AddInt("second", 2);
    document.AddInt("third", 3);
    EXPECT_FALSE(document.RemoveMember("fourth"));
    EXPECT_TRUE(document.RemoveMember("first"));
    EXPECT_EQ(Render(document), R"({"third":3,"second":2})");
    EXPECT_EQ(document.MemberCount(), 2u);
    EXPECT_FALSE(document.RemoveMember("first"));
}

TEST(CloudServices_Json, EmptinessOfEachKind)
{
    struct Case
    {
        const char* text;
        bool empty;
    };
    const Case cases[] = {
        {"null", true}, {"{}", true}, {"[]", true}, {"{\"a\":1}", false}, {"[0]", false},
        {"\"\"", true}, {"\"text\"", true}, {"0", true}, {"true", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        JsonDocument document;
        ASSERT_TRUE(document.Parse(c.text));
        EXPECT_EQ(document.IsEmpty(), c.empty);
    }
}

TEST(CloudServices_Json, ParseTakesExactlyOneValueAndFailsToANullRoot)
{
    struct Case
    {
        const char* text;
        bool ok;
        const char* rendered;
    };
    const Case cases[] = {
        {" {} ", true, "{}"},
        {"\t\n[1, 2]\r\n", true, "[1,2]"},
        {"{\"a\" : { \"b\" : \"c\" }}", true, R"({"a":{"b":"c"}})"},
        {"{}a", false, "null"},
        {"", false, "null"},
        {"   ", false, "null"},
        {"{} {}", false, "null"},
        {"{\"a\":}", false, "null"},
        {"{\"a\":1", false, "null"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        JsonDocument document;
        document.SetObject();
        document.AddInt("before", 1);
        EXPECT_EQ(document.Parse(c.text), c.ok);
        EXPECT_EQ(Render(document), c.rendered);
    }

    // A caller keeps its values when a parse fails.
    JsonDocument document;
    int32_t kept = 5;
    if (document.Parse("{\"v\":"))
        document.TryGetInt("v", kept, kept);
    EXPECT_EQ(kept, 5);
    EXPECT_FALSE(document.TryGetInt("v", kept, kept));
}

namespace
{
struct ReportDetails
{
    std::string platform = "Linux";
    uint32_t level = 3;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(platform, "platform");
        transfer.Transfer(level, "level");
    }
};

struct Report
{
    std::string message = "Null \"reference\"\n\tat Game.Start()";
    uint32_t counter = 4294967295u;
    std::string hidden = "not written";
    ReportDetails details;
    std::string last = "";

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(message, "message");
        transfer.Transfer(counter, "counter");
        transfer.Transfer(hidden, "hidden", kDontWriteToJsonMask);
        transfer.Transfer(details, "details");
        transfer.Transfer(last, "last");
    }
};
}  // namespace

TEST(CloudServices_Json, WriteTransferRendersARecordsFieldsAsOneCompactObject)
{
    Report report;
    JsonWriteTransfer transfer(0);
    EXPECT_EQ(transfer.GetMetaFlagDepth(), 1u);
    report.Transfer(transfer);
    EXPECT_EQ(transfer.GetMetaFlagDepth(), 1u);

    std::string text = "old";
    transfer.OutputToString(text);
    EXPECT_EQ(text, "{\"message\":\"Null \\\"reference\\\"\\n\\tat Game.Start()\",\"counter\":4294967295,"
                    "\"details\":{\"platform\":\"Linux\",\"level\":3},\"last\":\"\"}");

    // The same text read back gives the fields.
    JsonDocument document;
    ASSERT_TRUE(document.Parse(text.c_str()));
    std::string message;
    uint32_t counter = 0;
    EXPECT_TRUE(document.TryGetString("message", "", message));
    EXPECT_EQ(message, report.message);
    EXPECT_TRUE(document.TryGetUInt("counter", 0, counter));
    EXPECT_EQ(counter, 4294967295u);
}

TEST(CloudServices_Json, WriteTransferOfNothingIsAnEmptyObject)
{
    JsonWriteTransfer transfer(0);
    std::string text;
    transfer.OutputToString(text);
    EXPECT_EQ(text, "{}");
}
