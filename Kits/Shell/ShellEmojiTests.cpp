/*
 * Checks the emoji filter with two tables, one of UTF-16 strings and one of UTF-8 byte strings,
 * each row holding the expected answer. The UTF-8 table also has malformed input, which must come
 * back as refused just like an emoji.
 */
#include "Kits/Shell/ShellEmoji.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
TEST(Shell_Emoji, SequencesThatAreEmoji)
{
    struct Case
    {
        // Printed when the row fails, since the text itself may not be readable in a log.
        const char* name;
        std::u16string text;
        bool emoji;
    };
    const Case cases[] = {
        {"grinning face U+1F600", u"\U0001F600", true},
        {"keycap one", u"1\u20E3", true},
        {"keycap one with presentation selector", u"1\uFE0F\u20E3", true},
        {"copyright sign", u"\u00A9", true},
        {"registered sign in a word", u"abc\u00AEdef", true},
        {"sun", u"\u2600", true},
        {"heavy plus sign", u"\u2795", true},
        {"star", u"\u2B50", true},
        {"musical symbol U+1D11E", u"\U0001D11E", true},
        {"family joined by joiners", u"\U0001F468\u200D\U0001F469", true},
        {"e acute", u"\u00E9", false},
        {"e with combining acute", u"e\u0301", false},
        {"plain text", u"Hello, world 123", false},
        {"CJK", u"\u4F60\u597D", false},
        {"supplementary CJK U+20000", u"\U00020000", false},
        {"U+1FA00 past the range", u"\U0001FA00", false},
        {"digit alone", u"1", false},
        {"lone high surrogate", u"a\xD83D", false},
        {"empty", u"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShellContainsEmoji(c.text.data(), c.text.size()), c.emoji) << c.name;
    EXPECT_FALSE(ShellContainsEmoji(nullptr, 0));
}

TEST(Shell_Emoji, Utf8TextIsFilteredAndInvalidTextRefused)
{
    struct Case
    {
        const char* text;
        bool refused;
    };
    // The malformed rows stop at different checks: FF at the lead byte, C3 at the length, while ED
    // A0 80 decodes to D800 and F4 90 80 80 to 0x110000 before being refused.
    const Case cases[] = {
        {"\xF0\x9F\x98\x80", true},       // U+1F600
        {"1\xE2\x83\xA3", true},          // keycap one
        {"\xC2\xA9", true},               // copyright sign
        {"caf\xC3\xA9", false},           // "café"
        {"\xE4\xBD\xA0", false},          // CJK
        {"abc", false},
        {"\xC3", true},                   // cut short
        {"\xC0\xAF", true},               // overlong
        {"\xED\xA0\x80", true},           // a surrogate
        {"\xF4\x90\x80\x80", true},       // past U+10FFFF
        {"\xFF", true},
        {"a\x80", true},                  // a stray continuation byte
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShellContainsEmojiUTF8(c.text, std::strlen(c.text)), c.refused) << c.text;
    EXPECT_FALSE(ShellContainsEmojiUTF8(nullptr, 0));
}
}  // namespace
