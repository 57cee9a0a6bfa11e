// Request header validation, header map order and text forms, the response
// header parser with its bounds, the web error texts and the translation of
// platform codes.
#include "Runtime/Network/WebRequest/HeaderHelper.h"

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Network/WebRequest/StatusHelper.h"
#include "Runtime/Network/WebRequest/WebRequestError.h"

// Each case starts with an empty map, so its size shows whether a refused header left anything
// behind: 1 entry after success, 0 after an error.
TEST(WebRequest_Headers, SetHeaderRefusesBadNamesValuesAndSystemNamesInAnyCase)
{
    struct Case
    {
        const char* name;
        // A std::string, so that the case with a zero byte keeps all 8 of its bytes; a plain C
        // string would end after "nul" and pass as valid.
        std::string value;
        QuarnWebRequestError expected;
    };
    // In the escaped case the first quote opens, the backslash takes the second quote with it and
    // the last one closes, which gives 0. The same backslash outside quotes gives 33, and quotes
    // do not let a line break through.
    const Case cases[] = {
        {"X-Game", "level 3", 0},
        {"", "v", 32},
        {"Bad Name", "v", 32},
        {"Bad:Name", "v", 32},
        {"Bad\"Name", "v", 32},
        {"N\xC3\xA9", "v", 32},
        {"X-Text", "caf\xC3\xA9", 33},          // UTF-8 bytes are refused
        {"X-Text", "(comment)", 33},            // comments are not allowed
        {"X-Text", "\"(comment)\"", 0},         // but quoted text passes
        {"X-Text", "a) b", 33},
        {"X-Text", "\"open", 33},
        {"X-Text", "back\\slash", 33},
        {"X-Text", "\"esc\\\"aped\"", 0},
        {"X-Text", "one\r\n two", 33},          // a folded line: refused as well
        {"X-Text", "one\ntwo", 33},
        {"X-Text", "one\rtwo", 33},
        {"X-Text", "\"q\r\nEvil: 1\"", 33},
        {"X-Text", std::string("nul\0byte", 8), 33},
        {"X-Text", "del\x7f", 33},
        {"Content-Length", "5", 34},
        {"content-length", "5", 34},
        {"HOST", "example.org", 34},
        {"x-quarn-version", "1", 34},
        {"User-Agent", "me", 34},
        {"Accept-Charset", "utf-8", 34},
        {"Content-Type", "text/plain", 0},
    };
    for (const Case& c : cases)
    {
        HeaderMap map;
        EXPECT_EQ(HeaderHelper::SetHeader(map, c.name, c.value, true), c.expected) << c.name << ": " << c.value;
        EXPECT_EQ(map.size(), c.expected == 0 ? 1u : 0u) << c.name;
    }
}

// Three spellings of one name lead to a single entry, which AddHeader first extends and then
// overwrites.
TEST(WebRequest_Headers, NamesAreOneKeyInAnyCaseAndJoinOrReplace)
{
    HeaderMap map;
    HeaderHelper::AddHeader(map, "X-Tag", "a", false);
    HeaderHelper::AddHeader(map, "x-tag", "b", false);
    HeaderHelper::AddHeader(map, "Accept", "text/html", false);
    HeaderHelper::AddHeader(map, "Accept-Encoding", "gzip", false);
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(*HeaderHelper::GetHeader(map, "X-TAG"), "a,b");
    // "Accept" equals the start of "Accept-Encoding", so the shorter name sorts first although no
    // separator is compared.
    EXPECT_EQ(map.begin()->first, "Accept");
    EXPECT_EQ(HeaderHelper::ToString(map), "Accept: text/html\r\nAccept-Encoding: gzip\r\nX-Tag: a,b\r\n");
    HeaderHelper::AddHeader(map, "X-TAG", "c", true);
    EXPECT_EQ(*HeaderHelper::GetHeader(map, "x-tag"), "c");
    // Replacing assigns to the mapped value and leaves the key alone, so the spelling of the first
    // insertion remains.
    EXPECT_EQ(map.find("x-tag")->first, "X-Tag") << "the key keeps its first letter case";
    EXPECT_EQ(HeaderHelper::GetHeader(map, "Missing"), nullptr);
    EXPECT_EQ(HeaderHelper::ToString(HeaderMap()), "");

    const ShellWWWHeaders fields = HeaderHelper::ToPlatformDictionary(map);
    ASSERT_EQ(fields.size(), 3u);
    // Index 2 relies on the vector following map order: Accept, Accept-Encoding, X-Tag.
    EXPECT_EQ(fields[2].name, "X-Tag");
    EXPECT_EQ(fields[2].value, "c");
}

// Results are compared through ToString, so they show sorted names and "\r\n" ends even where the
// input had another order or a bare "\n".
TEST(WebRequest_Headers, ParsingReadsTheShellsResponseText)
{
    struct Case
    {
        const char* text;
        const char* expected;  // ToString of the map
    };
    // In ": nameless\nD: 4" the first colon has an empty name, so that line is skipped and parsing
    // goes on with D. The last case shows that empty text leaves the map empty.
    const Case cases[] = {
        {"Status: HTTP/1.1 200 no error\nContent-Type: text/plain\n",
         "Content-Type: text/plain\r\nStatus: HTTP/1.1 200 no error\r\n"},
        {"X-Mixed-Case: a\r\nx-mixed-case: b\r\n", "X-Mixed-Case: a,b\r\n"},
        {"X-Pad: first\nX-Pad:    \n", "X-Pad: \r\n"},            // only spaces: empty, replacing
        {"  \r\n\tA: 1  \n", "A: 1  \r\n"},                           // leading blanks skipped, trailing kept
        {"junk line\nB: 2\n", "B: 2\r\n"},                          // a line without a colon is dropped
        {"A: 1\nno colon at the end", "A: 1\r\n"},
        {"C:3", "C: 3\r\n"},
        {": nameless\nD: 4", "D: 4\r\n"},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        HeaderMap map;
        HeaderHelper::ParseHeaders(map, c.text);
        EXPECT_EQ(HeaderHelper::ToString(map), c.expected) << c.text;
    }
}

TEST(WebRequest_Headers, ParsingStopsAtItsBounds)
{
    // 300 fields: the first 256 are kept.
    std::string text;
    // The names run from F1000 to F1299 and are all different, so the map size equals the number
    // of fields read; the 256th is F1255.
    for (int i = 0; i < 300; ++i)
        text += "F" + std::to_string(1000 + i) + ": v\n";
    HeaderMap map;
    HeaderHelper::ParseHeaders(map, text);
    EXPECT_EQ(map.size(), HeaderHelper::kMaxHeaderFields);
    EXPECT_NE(HeaderHelper::GetHeader(map, "F1255"), nullptr);
    EXPECT_EQ(HeaderHelper::GetHeader(map, "F1256"), nullptr);

    // A field past the first 64 KiB is dropped; one that straddles the
    // bound is cut there.
    const std::string big(HeaderHelper::kMaxHeaderTextBytes - 10, 'x');
    HeaderMap late;
    // "Big: " takes 5 bytes, the value 65526 and the line break 1, so Late starts at 65532. Its
    // colon would be at 65536, just past the bound, and without a colon the rest is dropped.
    HeaderHelper::ParseHeaders(late, "Big: " + big + "\nLate: 1\n");
    EXPECT_EQ(HeaderHelper::GetHeader(late, "Late"), nullptr);
    ASSERT_NE(HeaderHelper::GetHeader(late, "Big"), nullptr);
    EXPECT_EQ(*HeaderHelper::GetHeader(late, "Big"), big);
    HeaderMap cut;
    HeaderHelper::ParseHeaders(cut, "Big: " + std::string(HeaderHelper::kMaxHeaderTextBytes, 'y') + "\n");
    ASSERT_NE(HeaderHelper::GetHeader(cut, "Big"), nullptr);
    // The 5 bytes of "Big: " count towards the bound, which leaves 65531 of the 65536 value bytes.
    EXPECT_EQ(HeaderHelper::GetHeader(cut, "Big")->size(), HeaderHelper::kMaxHeaderTextBytes - 5);
}

// One StatusHelper serves all the cases, so each SetResponseCode must fully replace the state of
// the one before.
TEST(WebRequest_Status, RedirectAndFinalCodes)
{
    StatusHelper status;
    struct Case
    {
        int64_t code;
        bool redirect;
        bool final;
        bool httpError;
    };
    // The flags steer the request loop: 100 and 101 are neither final nor redirects, while 304,
    // 306 and 308 end the request like a 200. Zero and negative codes are final too but do not
    // count as HTTP errors.
    const Case cases[] = {
        {0, false, true, false},     {100, false, false, false}, {101, false, false, false},
        {200, false, true, false},   {299, false, true, false},  {300, true, false, false},
        {301, true, false, false},   {303, true, false, false},  {304, false, true, false},
        {306, false, true, false},   {307, true, false, false},  {308, false, true, false},
        {399, false, true, false},   {400, false, true, true},   {404, false, true, true},
        {-1009, false, true, false},
    };
    for (const Case& c : cases)
    {
        status.SetResponseCode(c.code);
        EXPECT_EQ(status.IsRedirect(), c.redirect) << c.code;
        EXPECT_EQ(status.IsFinalResponse(), c.final) << c.code;
        EXPECT_EQ(status.IsHttpError(), c.httpError) << c.code;
    }
}

TEST(WebRequest_Errors, TextsAndTranslation)
{
    // Codes 0, 1, 39 and -1 have no text and give null, so a caller has to test the pointer before
    // printing it.
    EXPECT_EQ(GetWebErrorString(0), nullptr);
    EXPECT_EQ(GetWebErrorString(1), nullptr);
    EXPECT_STREQ(GetWebErrorString(2), "Unknown Error");
    EXPECT_STREQ(GetWebErrorString(17), "Request aborted");
    EXPECT_STREQ(GetWebErrorString(30), "Encountered invalid redirect (missing Location header?)");
    EXPECT_STREQ(GetWebErrorString(38), "No Internet Connection");
    EXPECT_EQ(GetWebErrorString(39), nullptr);
    EXPECT_EQ(GetWebErrorString(-1), nullptr);

    // The left column holds platform codes, not HTTP statuses: 404 and 500 get the general code 2,
    // as do 0, -1 and the smallest 64-bit value.
    const std::pair<int64_t, QuarnWebRequestError> table[] = {
        {300, 20},    {303, 32},    {305, 5},     {306, 6},     {122, 27},    {-999, 17},   {-1003, 7},
        {-1004, 8},   {-1007, 18},  {-1009, 38},  {-1010, 30},  {-1015, 26},  {-1016, 26},  {-1102, 12},
        {-1200, 16},  {-1201, 23},  {-1202, 23},  {-1206, 23},  {-1207, 2},   {-3003, 11},  {-72007, 14},
        {404, 2},     {500, 2},     {0, 2},       {-1, 2},      {-1001, 2},   {301, 2},     {INT64_MIN, 2},
    };
    for (const auto& entry : table)
        EXPECT_EQ(TranslateWebError(entry.first), entry.second) << entry.first;
}
