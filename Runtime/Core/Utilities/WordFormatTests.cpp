/*
 * Pins down the edge cases of number parsing, number printing, byte counts and bounded formatting.
 * Two tables hold inputs beside their expected results, and the other tests check single values at
 * the limits of their types. A small variadic helper supplies the va_list that VFormatToBuffer
 * needs.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <climits>
#include <cstdint>
#include <string>

#include "Runtime/Core/Utilities/WordFormat.h"

TEST(Core_WordFormat, FormatBytesBoundaries)
{
    struct Case
    {
        int64_t bytes;
        const char* expected;
    };
    // The values sit on both sides of each unit change. 524287 is still in kilobytes, and its
    // 511.999 rounds up to "512.0 KB"; one byte more prints as "0.5 MB".
    const Case cases[] = {
        { -1, "Unknown" },
        { INT64_MIN, "Unknown" },
        { 0, "0 B" },
        { 511, "511 B" },
        { 512, "0.5 KB" },
        { 1024, "1.0 KB" },
        { 524287, "512.0 KB" },
        { 524288, "0.5 MB" },
        { 1048576 + 1023, "1.0 MB" },        // whole kilobytes only
        { 536870911, "512.0 MB" },
        { 536870912, "0.50 GB" },
        { 1073741824, "1.00 GB" },
        { 1610612736, "1.50 GB" },
        { int64_t(1) << 40, "1024.00 GB" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatBytes(c.bytes), c.expected) << c.bytes;
}

TEST(Core_WordFormat, SimpleStringToFloat)
{
    struct Case
    {
        const char* text;
        float expected;
        int consumed;
    };
    const Case cases[] = {
        { "-1.5x", -1.5f, 4 },
        { "1e3", 1.0f, 1 },          // no exponent
        { ".", 0.0f, 1 },
        { "+2.25", 2.25f, 5 },
        { "42", 42.0f, 2 },
        { "0.1", 0.1f, 3 },
        { " 1", 0.0f, 0 },           // no whitespace skipping
        { "", 0.0f, 0 },
        { "-", 0.0f, 1 },
        { "3.", 3.0f, 2 },
        { "123456.789", 123456.789f, 10 },
    };
    for (const Case& c : cases)
    {
        // Starts at a value no parse can produce, so a call that failed to write the count would
        // be noticed.
        int consumed = -1;
        EXPECT_FLOAT_EQ(SimpleStringToFloat(c.text, &consumed), c.expected) << "\"" << c.text << "\"";
        EXPECT_EQ(consumed, c.consumed) << "\"" << c.text << "\"";
        // The same parse without the optional out parameter, which must be accepted as null.
        EXPECT_FLOAT_EQ(SimpleStringToFloat(c.text), c.expected);
    }
}

TEST(Core_WordFormat, NumberConversions)
{
    // Parsing stops at the first character that is not a digit and keeps what came before; with no
    // digits at all the result is 0.
    EXPECT_EQ(StringToLong("-123abc"), -123);
    EXPECT_EQ(StringToLong("x"), 0);
    EXPECT_EQ(StringToLong(nullptr), 0);
    EXPECT_EQ(StringToUInt64("18446744073709551615"), UINT64_MAX);
    EXPECT_EQ(StringToUInt64("0012"), 12u);
    EXPECT_EQ(StringToUInt64(nullptr), 0u);

    // The smallest int has no positive counterpart, so printing it by negation would overflow.
    EXPECT_EQ(IntToString(INT_MIN), "-2147483648");
    EXPECT_EQ(IntToString(0), "0");
    EXPECT_EQ(UnsignedIntToString(UINT_MAX), "4294967295");
    EXPECT_EQ(UInt64ToString(UINT64_MAX), "18446744073709551615");
}

TEST(Core_WordFormat, FormatStringCutsLongOutput)
{
    EXPECT_EQ(FormatString("%s=%d", "x", 7), "x=7");
    EXPECT_EQ(FormatString("%s", ""), "");

    // Nearly twice the formatting buffer, so the result must be a clean prefix: 10239 characters
    // plus the terminator fill its 10240 bytes.
    const std::string longText(20000, 'a');
    const std::string formatted = FormatString("%s", longText.c_str());
    EXPECT_EQ(formatted.size(), 10239u);
    EXPECT_EQ(formatted, longText.substr(0, 10239));

}

namespace
{
    // A va_list can only be made inside a variadic function, hence this wrapper.
    int FormatIntoBuffer(char* buffer, size_t size, const char* format, ...)
    {
        va_list arguments;
        va_start(arguments, format);
        const int result = VFormatToBuffer(buffer, size, format, arguments);
        va_end(arguments);
        return result;
    }
}

TEST(Core_WordFormat, VFormatToBufferTruncatesLikeVsnprintf)
{
    char buffer[4];
    // Returns the 6 characters the number needs, although the 4-byte buffer holds just three of
    // them and the terminator.
    EXPECT_EQ(FormatIntoBuffer(buffer, sizeof(buffer), "%d", 123456), 6);
    EXPECT_STREQ(buffer, "123");
}
