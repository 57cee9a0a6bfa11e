// Letters and case of single characters: Latin, other scripts, marks,
// digits, title case and lone surrogates.
#include "Kits/BaseLib/CharClass.h"

#include <gtest/gtest.h>

namespace
{
struct CharCase
{
    char16_t c;
    bool letter;
    bool upper;
    bool lower;
    char16_t toUpper;
    char16_t toLower;
};

TEST(BaseLib_CharClass, LettersAndCaseFollowTheUnicodeCategories)
{
    const CharCase cases[] = {
        {u'a', true, false, true, u'A', u'a'},
        {u'Z', true, true, false, u'Z', u'z'},
        {u'7', false, false, false, u'7', u'7'},
        {u' ', false, false, false, u' ', u' '},
        {u'\'', false, false, false, u'\'', u'\''},
        {u'-', false, false, false, u'-', u'-'},
        {u'\u00e9', true, false, true, u'\u00c9', u'\u00e9'},   // é
        {u'\u00df', true, false, true, u'\u00df', u'\u00df'},   // ß: no one-unit upper case
        {u'\u0416', true, true, false, u'\u0416', u'\u0436'},   // Cyrillic Zhe
        {u'\u03c9', true, false, true, u'\u03a9', u'\u03c9'},   // Greek omega
        {u'\u01c5', true, false, false, u'\u01c4', u'\u01c6'},  // title-case Dž
        {u'\u02b0', true, false, false, u'\u02b0', u'\u02b0'},  // modifier letter
        {u'\u4e2d', true, false, false, u'\u4e2d', u'\u4e2d'},  // a CJK ideograph
        {u'\u0301', false, false, false, u'\u0301', u'\u0301'}, // a combining mark
        {u'\u0130', true, true, false, u'\u0130', u'i'},        // dotted capital I, invariant
        {char16_t(0xD83D), false, false, false, char16_t(0xD83D), char16_t(0xD83D)}, // a lone high surrogate
        {char16_t(0xDC00), false, false, false, char16_t(0xDC00), char16_t(0xDC00)}, // a lone low surrogate
    };
    for (const CharCase& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.c));
        EXPECT_EQ(baselib::CharIsLetter(c.c), c.letter);
        EXPECT_EQ(baselib::CharIsUpper(c.c), c.upper);
        EXPECT_EQ(baselib::CharIsLower(c.c), c.lower);
        EXPECT_EQ(static_cast<int>(baselib::CharToUpperInvariant(c.c)), static_cast<int>(c.toUpper));
        EXPECT_EQ(static_cast<int>(baselib::CharToLowerInvariant(c.c)), static_cast<int>(c.toLower));
    }
}
}  // namespace
