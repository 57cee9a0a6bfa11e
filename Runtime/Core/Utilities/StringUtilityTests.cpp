/*
 * Checks the string helpers against literal inputs and exact expected results, mostly at the
 * edges: empty text, null pointers, lengths shorter than the literal and bytes above 127. The
 * tests share no state, so their order does not matter. Splitting is checked both through Split's
 * returned list and through SplitString's caller-owned list, and hexadecimal coding is checked in
 * both directions on the same bytes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Utilities/StringUtility.h"

TEST(Core_StringUtility, PrefixAndSuffixTests)
{
    EXPECT_TRUE(BeginsWith("abcdef", "abc"));
    EXPECT_TRUE(BeginsWith("abc", ""));
    // A prefix longer than the text is a mismatch, even though all of "ab" agrees with it.
    EXPECT_FALSE(BeginsWith("ab", "abc"));
    EXPECT_FALSE(BeginsWith("xbc", "abc"));
    EXPECT_TRUE(BeginsWith(std::string_view("abc"), std::string_view("ab")));
    EXPECT_TRUE(StartsWith("Assets/x", "Assets/"));
    EXPECT_FALSE(StartsWith("assets/x", "Assets/"));

    EXPECT_TRUE(EndsWith("file.tmp", 8, ".tmp", 4));
    EXPECT_FALSE(EndsWith("file.TMP", 8, ".tmp", 4));
    EXPECT_FALSE(EndsWith("tmp", 3, ".tmp", 4));   // suffix longer than text
    // An empty suffix matches, just as the empty prefix does above.
    EXPECT_TRUE(EndsWith("abc", 3, "", 0));
    // Only the given length of the text counts.
    EXPECT_TRUE(EndsWith("file.tmp and more", 8, ".tmp", 4));

    EXPECT_TRUE(EndsWithCaseInsensitive("FILE.TMP", 8, ".tmp", 4));
    EXPECT_TRUE(EndsWithCaseInsensitive(std::string_view("a.Tmp"), std::string_view(".tMP")));
    EXPECT_FALSE(EndsWithCaseInsensitive("a.tmq", 5, ".tmp", 4));
    // Folding case does not lift the length rule: "mp" agrees with the tail of ".tmp" but is too
    // short to contain it.
    EXPECT_FALSE(EndsWithCaseInsensitive("mp", 2, ".tmp", 4));
}

TEST(Core_StringUtility, StrCmpComparesUnsignedBytes)
{
    EXPECT_EQ(StrCmp("abc", "abc"), 0);
    EXPECT_LT(StrCmp("abc", "abd"), 0);
    EXPECT_GT(StrCmp("abd", "abc"), 0);
    // The terminator of "ab" meets 'c', 0 against 99, so a text sorts before its own extensions.
    EXPECT_LT(StrCmp("ab", "abc"), 0);
    EXPECT_EQ(StrCmp("b", "a"), 1);   // the difference of the first differing bytes
    // Bytes above 127 come after every ASCII byte.
    EXPECT_GT(StrCmp("\xC3\xA9", "z"), 0);
    // Read as signed, 0x80 would be -128 and sort first; as unsigned bytes this is 128 against
    // 127.
    EXPECT_GT(StrCmp("\x80", "\x7F"), 0);
    // 255 - 97 = 158; a signed reading would give -1 - 97 = -98.
    EXPECT_EQ(StrCmp("\xFF", "a"), 0xFF - 'a');
    EXPECT_EQ(StrCmp(nullptr, ""), 0);
}

TEST(Core_StringUtility, StrICmpFoldsOnlyASCIILetters)
{
    // Both sides are folded first, so 'c' against 'd' decides the result, not 'A' against 'a'.
    EXPECT_LT(StrICmp("ABC", "abd"), 0);
    EXPECT_EQ(StrICmp("CVS", "cvs"), 0);
    EXPECT_GT(StrICmp("abd", "ABC"), 0);
    EXPECT_LT(StrICmp("abc", "ABCD"), 0);
    // '[' (0x5B) sorts after 'Z' but before 'a'; folding puts "Z" at 'z'.
    EXPECT_GT(StrICmp("Z", "["), 0);
    // Non-ASCII bytes are compared unchanged.
    EXPECT_NE(StrICmp("\xC3\x89", "\xC3\xA9"), 0);
    EXPECT_GT(StrICmp("\xC3", "z"), 0);
}

TEST(Core_StringUtility, SplitDropsEmptyPieces)
{
    // The leading, doubled and trailing separators each produce an empty piece, and none of them
    // may show up in the result.
    const std::string data = ",a,,bc,";
    EXPECT_EQ(Split(data.data(), data.size(), ','), (std::vector<std::string>{ "a", "bc" }));
    // The length bounds the data, not a terminator.
    EXPECT_EQ(Split("a;b;c", 3, ';'), (std::vector<std::string>{ "a", "b" }));
    EXPECT_TRUE(Split("", 0, ',').empty());
    EXPECT_TRUE(Split(",,,", 3, ',').empty());
}

TEST(Core_StringUtility, SplitStringWithPieceLimit)
{
    struct Case
    {
        const char* text;
        int maxPieces;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        { "a,,b,c,d", 3, { "a", "b", "c,d" } },
        { "a,,b,c,d", 0, { "a", "b", "c", "d" } },
        { "a,,b,c,d", -1, { "a", "b", "c", "d" } },
        { "a,,b,c,d", 1, { "a,,b,c,d" } },
        { "a,,b,c,d", 2, { "a", ",b,c,d" } },      // the rest keeps its separators
        { ",,a,b", 2, { "a", "b" } },
        { "a,b,", 2, { "a", "b," } },
        { "a,", 2, { "a" } },                      // an empty rest is not appended
        { "a,b", 5, { "a", "b" } },
        { "", 1, {} },
        { "", 0, {} },
        { ",,,", 0, {} },
    };
    for (const Case& c : cases)
    {
        // SplitString appends, so each row needs a fresh list; a shared one would still hold the
        // pieces of the row before.
        std::vector<std::string> pieces;
        SplitString(c.text, ',', pieces, c.maxPieces);
        EXPECT_EQ(pieces, c.expected) << "\"" << c.text << "\" maxPieces " << c.maxPieces;
    }

    // The list is appended to.
    std::vector<std::string> pieces = { "keep" };
    // No limit is passed, so the default of 0 splits at every space.
    SplitString("x y", ' ', pieces);
    EXPECT_EQ(pieces, (std::vector<std::string>{ "keep", "x", "y" }));
}

TEST(Core_StringUtility, Trim)
{
    EXPECT_EQ(Trim("  x y  ", " "), "x y");
    EXPECT_EQ(Trim("    ", " "), "");
    EXPECT_EQ(Trim("", " "), "");
    EXPECT_EQ(Trim("\t\n x \r", " \t\r\n"), "x");
    // With no characters to strip, the spaces stay.
    EXPECT_EQ(Trim("  x  ", ""), "  x  ");
    EXPECT_EQ(Trim("xx", " "), "xx");
    // Only the ends are stripped; the dash between a and b survives.
    EXPECT_EQ(Trim("--a-b--", "-"), "a-b");
}

TEST(Core_StringUtility, JoinAndConcat)
{
    EXPECT_EQ(JoinWithSeparator("a", ", ", "b"), "a, b");
    EXPECT_EQ(JoinWithSeparator("", ", ", "b"), "b");
    EXPECT_EQ(JoinWithSeparator("a", ", ", ""), "a");
    EXPECT_EQ(JoinWithSeparator("", ", ", ""), "");

    EXPECT_EQ(Concat("ab", "cd"), "abcd");
    EXPECT_EQ(Concat(std::string("ab"), "cd"), "abcd");
    EXPECT_EQ(Concat(nullptr, "x"), "x");
    EXPECT_EQ(Concat("x", nullptr), "x");
}

TEST(Core_StringUtility, HexEncodingRoundTrips)
{
    // 0x00 and 0x01 would expose a dropped leading zero, 0x7f and 0x80 lie on either side of the
    // sign bit, and 0xab and 0xff need letter digits.
    const uint8_t bytes[] = { 0x00, 0x01, 0x7f, 0x80, 0xab, 0xff };
    EXPECT_EQ(BytesToHexString(bytes, sizeof(bytes)), "00017f80abff");
    EXPECT_EQ(BytesToHexString(bytes, 0), "");

    char characters[4] = { 'x', 'x', 'x', 'x' };
    // Encodes only 0xab, the fifth byte. The x fill in the last two places would reveal a
    // terminator or any other extra write.
    BytesToHex(bytes + 4, 1, characters);
    EXPECT_EQ(std::string(characters, 4), "abxx");   // exactly 2n characters written

    uint8_t decoded[6] = {};
    HexStringToBytes("00017F80aBfF", 6, decoded);
    EXPECT_EQ(0, std::memcmp(decoded, bytes, sizeof(bytes)));

    // Not validated: a non-digit reads as 0, and a short text does not overrun.
    uint8_t loose[3] = { 9, 9, 9 };
    // The buffer starts as 9s, so the zeros expected below prove that all three bytes are written,
    // even those without digits.
    HexStringToBytes("zz1", 3, loose);
    EXPECT_EQ(loose[0], 0x00);
    // '1' is the high digit and its missing partner counts as 0, so the byte is 1 * 16 + 0 = 0x10.
    EXPECT_EQ(loose[1], 0x10);
    EXPECT_EQ(loose[2], 0x00);
}
