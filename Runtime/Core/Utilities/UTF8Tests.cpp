/*
 * Checks both conversion directions with tables of well-formed and ill-formed text, chosen around
 * the limits where the encoded length or the validity changes. Valid rows go through the string
 * overloads. Refused input goes through the pointer functions as well, to check the reported
 * count. The last test runs with an output buffer of exactly the promised minimum size.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Utilities/UTF8.h"

namespace
{
    // One text in both encodings. The UTF-8 side is a C string and ends at its first NUL, so
    // embedded NULs have a test of their own.
    struct ValidCase
    {
        const char* utf8;
        std::u16string utf16;
    };
}

TEST(Core_UTF8, WellFormedTextConvertsBothWays)
{
    const ValidCase cases[] = {
        { "", u"" },
        { "abc", u"abc" },
        { "\x7F", u"\u007F" },
        { "\xC2\x80", u"\u0080" },                        // smallest two-byte form
        { "caf\xC3\xA9", u"caf\u00E9" },
        { "\xDF\xBF", u"\u07FF" },
        { "\xE0\xA0\x80", u"\u0800" },                    // smallest three-byte form
        { "\xE2\x82\xAC", u"\u20AC" },
        { "\xED\x9F\xBF", u"\uD7FF" },                    // just below the surrogates
        { "\xEE\x80\x80", u"\uE000" },                    // just above them
        { "\xEF\xBF\xBF", u"\uFFFF" },
        { "\xF0\x90\x80\x80", u"\U00010000" },            // a surrogate pair
        { "\xF0\x9F\x98\x80!", u"\U0001F600!" },
        { "\xF4\x8F\xBF\xBF", u"\U0010FFFF" },            // the last scalar value
    };
    for (const ValidCase& c : cases)
    {
        std::u16string utf16;
        EXPECT_TRUE(ConvertUTF8toUTF16(std::string(c.utf8), utf16)) << c.utf8;
        EXPECT_EQ(utf16, c.utf16) << c.utf8;

        std::string utf8;
        // Converts the expected UTF-16 from the table, not the result above, so a fault in one
        // direction cannot hide one in the other.
        EXPECT_TRUE(ConvertUTF16toUTF8(c.utf16, utf8)) << c.utf8;
        EXPECT_EQ(utf8, c.utf8);
    }
}

TEST(Core_UTF8, EmbeddedNulIsAnOrdinaryCharacter)
{
    // The explicit length keeps all three bytes; without it the string would end at the NUL.
    const std::string utf8("a\0b", 3);
    std::u16string utf16;
    ASSERT_TRUE(ConvertUTF8toUTF16(utf8, utf16));
    EXPECT_EQ(utf16, std::u16string(u"a\0b", 3));
}

TEST(Core_UTF8, IllFormedUTF8IsRefused)
{
    // Each row breaks one rule, and some put valid text in front to show that a good start does
    // not rescue the rest.
    const char* const cases[] = {
        "\x80",                 // stray continuation byte
        "a\xBF",
        "\xC0\x80",             // overlong NUL
        "\xC1\xBF",             // overlong ASCII
        "\xE0\x80\x80",         // overlong three-byte form
        "\xE0\x9F\xBF",
        "\xED\xA0\x80",         // encoded high surrogate
        "\xED\xBF\xBF",         // encoded low surrogate
        "\xF0\x8F\xBF\xBF",     // overlong four-byte form
        "\xF4\x90\x80\x80",     // above U+10FFFF
        "\xF5\x80\x80\x80",
        "\xFF",
        "\xFE",
        "\xE2\x82",             // truncated
        "abc\xF0\x9F\x98",      // truncated at the end
        "\xC3\x28",             // continuation missing
        "\xE2\x28\xA1",
        "\xF0\x90\x28\xBC",
    };
    for (const char* c : cases)
    {
        const std::string utf8(c);
        std::vector<uint16_t> buffer(utf8.size() + 1, 0xAAAA);
        // A nonzero start value shows that a failed call really resets the count.
        size_t count = 123;
        EXPECT_FALSE(ConvertUTF8toUTF16(utf8.data(), utf8.size(), buffer.data(), &count)) << testing::PrintToString(utf8);
        EXPECT_EQ(count, 0u);

        // Old content must not survive a failure, so the output starts out filled.
        std::u16string utf16 = u"previous";
        EXPECT_FALSE(ConvertUTF8toUTF16(utf8, utf16));
        EXPECT_TRUE(utf16.empty());
    }
}

TEST(Core_UTF8, UnpairedSurrogatesAreRefused)
{
    // Covers a surrogate without its partner at the end, before an ordinary character, before
    // another high one, and alone as a low one.
    const std::u16string cases[] = {
        std::u16string(1, char16_t(0xD800)),                          // high at the end
        std::u16string{ char16_t(0xD83D), u'a' },                     // high then non-surrogate
        std::u16string{ char16_t(0xD83D), char16_t(0xD83D) },         // two highs
        std::u16string(1, char16_t(0xDC00)),                          // lone low
        std::u16string{ u'a', char16_t(0xDFFF), u'b' },
    };
    for (const std::u16string& c : cases)
    {
        std::string utf8 = "previous";
        EXPECT_FALSE(ConvertUTF16toUTF8(c, utf8));
        EXPECT_TRUE(utf8.empty());

        // Three bytes per unit is the size the pointer function requires of its caller.
        std::vector<char> buffer(c.size() * 3);
        size_t count = 123;
        EXPECT_FALSE(ConvertUTF16toUTF8(reinterpret_cast<const uint16_t*>(c.data()), c.size(), buffer.data(), &count));
        EXPECT_EQ(count, 0u);
    }
}

TEST(Core_UTF8, BufferOfByteLengthUnitsAlwaysSuffices)
{
    // Worst cases for growth: ASCII gives one unit per byte; four-byte forms
    // give two units per four bytes.
    const std::string utf8 = "ab\xF0\x9F\x98\x80\xE2\x82\xAC";
    // No spare room here: 9 bytes of input get 9 units of space.
    std::vector<uint16_t> buffer(utf8.size());
    size_t count = 0;
    ASSERT_TRUE(ConvertUTF8toUTF16(utf8.data(), utf8.size(), buffer.data(), &count));
    // a and b take one unit each, the four-byte form two and the three-byte form one: 2 + 2 + 1 =
    // 5.
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(buffer[2], 0xD83D);
    EXPECT_EQ(buffer[3], 0xDE00);

    // Null pointers are accepted with a length of 0, and the count left at 5 above must return to
    // 0.
    EXPECT_TRUE(ConvertUTF8toUTF16(nullptr, 0, nullptr, &count));
    EXPECT_EQ(count, 0u);
}
