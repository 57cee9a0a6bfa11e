/*
 * Checks colour conversions, packing and the parsing of colour strings against expected bytes. The
 * parsing and packing tests first fill their output with values that cannot be the right answer,
 * so a result that was never written shows up as a failure.
 */
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/MathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
using mathtest::Describe;

// What ParseHtmlColor leaves in its output whenever it returns false.
const ColorRGBA32 kWhite(255, 255, 255, 255);
}

TEST(Core_Color, RGBA32WordIsLittleEndianMemoryOrder)
{
    ColorRGBA32 c(0x11, 0x22, 0x33, 0x44);
    // Red is the lowest byte of the word and alpha the highest, so the hexadecimal digits read in
    // reverse order of the channels.
    EXPECT_EQ(0x44332211u, c.GetUInt32());
    EXPECT_EQ(c, ColorRGBA32(0x44332211u));
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&c);
    EXPECT_EQ(0x11, bytes[0]);
    EXPECT_EQ(0x44, bytes[3]);
}

TEST(Core_Color, FloatAndByteConversionsRoundTrip)
{
    for (int v = 0; v < 256; ++v)
    {
        // Red counts up, green down and blue at half speed, so swapped channels show up for nearly
        // every v.
        ColorRGBA32 c(static_cast<uint8_t>(v), static_cast<uint8_t>(255 - v), static_cast<uint8_t>(v / 2), 255);
        EXPECT_EQ(c, ColorRGBA32(ColorRGBAf(c))) << v;
    }
    // Out-of-range and NaN channels saturate instead of wrapping.
    ColorRGBA32 saturated(ColorRGBAf(2.0f, -1.0f, std::nanf(""), 0.5f));
    // 2.0 saturates to 255, -1.0 and NaN give 0, and 0.5 gives 127.5 + 0.5, which is 128.
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 128), saturated) << Describe(saturated);
}

TEST(Core_Color, ParseHtmlColorTable)
{
    struct Case
    {
        const char* text;
        bool ok;
        ColorRGBA32 expected;
    };
    // Short forms double each digit: in "#F0A" the A becomes AA, which is 170, and the 8 in
    // "#f0a8" becomes 0x88, or 136. "#ff00" is therefore red, green, blue and alpha with alpha 0,
    // not a shortened six-digit form. Names match in any case but only as a whole, so "red " with
    // its trailing space fails.
    const Case cases[] = {
        {"#F0A", true, ColorRGBA32(255, 0, 170, 255)},
        {"#f0a8", true, ColorRGBA32(255, 0, 170, 136)},
        {"#ff0000", true, ColorRGBA32(255, 0, 0, 255)},
        {"#ff00", true, ColorRGBA32(255, 255, 0, 0)},
        {"#12345678", true, ColorRGBA32(0x12, 0x34, 0x56, 0x78)},
        {"#aBcDeF", true, ColorRGBA32(0xAB, 0xCD, 0xEF, 255)},
        {"#00000000", true, ColorRGBA32(0, 0, 0, 0)},
        {"#ff000", false, kWhite},     // 6 characters
        {"#ff0000000", false, kWhite}, // 10 characters
        {"#ff0000ffffffffff", false, kWhite},
        {"#GG0000", false, kWhite},
        {"#ff00 0", false, kWhite},
        {"#", false, kWhite},
        {"#f", false, kWhite},
        {"", false, kWhite},
        {"red", true, ColorRGBA32(255, 0, 0, 255)},
        {"RED", true, ColorRGBA32(255, 0, 0, 255)},
        {"Red", true, ColorRGBA32(255, 0, 0, 255)},
        {"darkgray", false, kWhite},
        {"red ", false, kWhite},
        {"lightblue", true, ColorRGBA32(173, 216, 230, 255)},
        {"darkblue", true, ColorRGBA32(0, 0, 160, 255)},
        {"orange", true, ColorRGBA32(255, 165, 0, 255)},
        {"brown", true, ColorRGBA32(165, 42, 42, 255)},
        {"grey", true, ColorRGBA32(128, 128, 128, 255)},
        {"silver", true, ColorRGBA32(192, 192, 192, 255)},
        {"aqua", true, ColorRGBA32(0, 255, 255, 255)},
        {"MAGENTA", true, ColorRGBA32(255, 0, 255, 255)},
        {"black", true, ColorRGBA32(0, 0, 0, 255)},
        {"teal", true, ColorRGBA32(0, 128, 128, 255)},
        {"navy", true, ColorRGBA32(0, 0, 128, 255)},
        {"olive", true, ColorRGBA32(128, 128, 0, 255)},
        {"green", true, ColorRGBA32(0, 128, 0, 255)},
        {"lime", true, ColorRGBA32(0, 255, 0, 255)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        // Neither white nor any expected colour, so the failing cases prove that white was
        // written.
        ColorRGBA32 out(1, 2, 3, 4);
        EXPECT_EQ(c.ok, ParseHtmlColor(c.text, out));
        EXPECT_EQ(c.expected, out) << Describe(out);
    }
}

TEST(Core_Color, ParseHtmlColorNullTextGivesWhite)
{
    ColorRGBA32 out(1, 2, 3, 4);
    EXPECT_FALSE(ParseHtmlColor(nullptr, out));
    EXPECT_EQ(kWhite, out);
}

TEST(Core_Color, ColorToPackedColorClampsAndRounds)
{
    struct Case
    {
        float value;
        uint8_t byte;
    };
    // Rounding adds 0.5 before truncating: 0.49 / 255 scales back to 0.49, reaches 0.99 and
    // becomes 0, while 0.2 gives 51.5 and becomes 51.
    const Case cases[] = {
        {0.0f, 0},   {1.0f, 255}, {-0.5f, 0},  {7.0f, 255}, {0.5f, 128},
        {0.2f, 51},  {1.0f / 255.0f, 1}, {0.49f / 255.0f, 0},
        {std::nanf(""), 0},
    };
    for (const Case& test : cases)
    {
        uint8_t bytes[4] = {9, 9, 9, 9};
        // The value under test goes through the first and last channels, with fixed 1 and 0
        // between them to catch channels written in the wrong place.
        ColorToPackedColor(ColorRGBAf(test.value, 1.0f, 0.0f, test.value), bytes);
        EXPECT_EQ(test.byte, bytes[0]) << test.value;
        EXPECT_EQ(255, bytes[1]);
        EXPECT_EQ(0, bytes[2]);
        EXPECT_EQ(test.byte, bytes[3]) << test.value;
    }
}
