/*
 * Exercises managed strings through their public functions: the memory layout, conversion in both
 * directions, ill-formed input on either side, the stop at a zero byte, and equality. Conversion
 * cases sit in tables of input and expected output, and results are compared either as UTF-8 or as
 * raw units.
 */
#include "Kits/ManagedRuntime/ManagedString.h"

#include <cstring>
#include <string>

#include "Kits/ManagedRuntime/Testing/ManagedRuntimeTestSupport.h"

namespace
{
class ManagedRuntime_String : public ManagedRuntimeFixture {};

std::u16string Units(const ManagedString* string)
{
    // Copies by the stored length rather than up to the terminator, so a wrong length or a stray
    // zero unit shows up in a comparison.
    return std::u16string(string->Chars(), string->Chars() + string->length);
}
}

TEST_F(ManagedRuntime_String, LayoutHoldsTheLengthAtByte16AndTheUnitsFromByte20)
{
    ManagedString* string = mr::StringFromUtf8("abc");
    EXPECT_EQ(mr::ClassOf<ManagedString>(), string->klass);
    const char* bytes = reinterpret_cast<const char*>(string);
    int32_t length;
    memcpy(&length, bytes + 16, 4);
    EXPECT_EQ(3, length);
    EXPECT_EQ(u'a', *reinterpret_cast<const char16_t*>(bytes + 20));
    EXPECT_EQ(u'\0', string->Chars()[3]); // terminated for native use
}

TEST_F(ManagedRuntime_String, WellFormedTextRoundTrips)
{
    // The four-byte cases include U+10000 and U+10FFFF, the first and last code points that need a
    // pair. The final entry is U+FFFD itself, which must pass through like any other character.
    const char* const texts[] = {
        "", "plain ASCII", "caf\xc3\xa9", "\xe2\x82\xac 20", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e",
        "emoji \xf0\x9f\x98\x80 and \xf0\x90\x80\x80", "\xf4\x8f\xbf\xbf", "\xef\xbf\xbd",
    };
    for (const char* text : texts)
        EXPECT_EQ(std::string(text), mr::StringToUtf8(mr::StringFromUtf8(text))) << text;

    ManagedString* emoji = mr::StringFromUtf8("\xf0\x9f\x98\x80");
    EXPECT_EQ(std::u16string(u"\xD83D\xDE00"), Units(emoji));
}

TEST_F(ManagedRuntime_String, UnpairedSurrogatesBecomeThreeBytesOfTheirOwnValue)
{
    struct Case
    {
        std::u16string units;
        std::string utf8;
    };
    // The literals are split before "A" because a hex escape would otherwise swallow it as another
    // digit. In the third case the first DBFF has no low surrogate after it and stands alone,
    // while the second pairs with DFFF.
    const Case cases[] = {
        {u"\xD800" u"A", "\xed\xa0\x80" "A"},
        {u"A\xDC00", "A\xed\xb0\x80"},
        {u"\xDBFF\xDBFF\xDFFF", "\xed\xaf\xbf\xf4\x8f\xbf\xbf"},
        {u"\xDC00\xD800", "\xed\xb0\x80\xed\xa0\x80"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.utf8, mr::StringToUtf8(mr::StringFromUtf16(c.units.data(), static_cast<int32_t>(c.units.size()))));
    EXPECT_EQ("", mr::StringToUtf8(nullptr));
    EXPECT_EQ("", mr::StringToUtf8(mr::StringNew(0)));
}

TEST_F(ManagedRuntime_String, IllFormedUtf8BecomesReplacementCharacters)
{
    struct Case
    {
        const char* bytes;
        std::u16string units;
    };
    // The number of replacements shows where decoding resumes. E0 80 AF gives three, since 80 is
    // not allowed after E0 and both later bytes are then strays; E2 82 is a correct start cut
    // short and gives one.
    const Case cases[] = {
        {"\x80", u"\xFFFD"},                              // stray continuation
        {"a\xc3", u"a\xFFFD"},                            // truncated at the end
        {"\xc3(", u"\xFFFD("},                            // missing continuation
        {"\xc0\xaf", u"\xFFFD\xFFFD"},                    // overlong
        {"\xe0\x80\xaf", u"\xFFFD\xFFFD\xFFFD"},          // overlong three-byte
        {"\xed\xa0\x80", u"\xFFFD\xFFFD\xFFFD"},          // encoded surrogate
        {"\xf4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"}, // above U+10FFFF
        {"\xe2\x82", u"\xFFFD"},                          // one maximal subpart
        {"\xf0\x9f\x98z", u"\xFFFDz"},
        {"\xff\xfe", u"\xFFFD\xFFFD"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.units, Units(mr::StringFromUtf8(c.bytes))) << c.bytes;
}

TEST_F(ManagedRuntime_String, ConversionStopsAtTheFirstZeroByte)
{
    const char bytes[] = {'a', 'b', '\0', 'c', 'd'};
    EXPECT_EQ(u"ab", Units(mr::StringFromUtf8(bytes, sizeof(bytes))));
    // Here the byte length ends the text before the zero byte is reached.
    EXPECT_EQ(u"a", Units(mr::StringFromUtf8(bytes, 1)));
    EXPECT_EQ(nullptr, mr::StringFromUtf8(nullptr));
    EXPECT_EQ(nullptr, mr::StringFromUtf8(nullptr, 4));

    // The two operands are separate strings, so this depends on comparing contents.
    EXPECT_TRUE(mr::StringEquals(mr::StringFromUtf8("same"), mr::StringFromUtf8("same")));
    EXPECT_FALSE(mr::StringEquals(mr::StringFromUtf8("same"), mr::StringFromUtf8("Same")));
    EXPECT_FALSE(mr::StringEquals(mr::StringFromUtf8(""), nullptr));
}
