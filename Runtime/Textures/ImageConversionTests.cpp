/*
 * Checks pixel conversion against fixed byte vectors, against a reference converter for each pair
 * of different convertible formats, and at the edges of the copied rectangle. The tests go through
 * ImageRef::ConvertInto on small images, except that the last one drives ChainedRowConverter
 * directly to make its intermediate row grow. Several destinations are prefilled with a marker
 * byte, so a byte that is wrongly skipped or wrongly written shows up in the comparison.
 */
#include "Runtime/Textures/ImageConversion.h"

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/Testing/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// Converts one pixel given as bytes through ConvertInto.
std::vector<uint8_t> ConvertOnePixel(TextureFormat from, const std::vector<uint8_t>& pixel, TextureFormat to)
{
    ImageBuffer source(1, 1, from);
    // The vector's size sets how much is copied, so it must hold exactly one pixel of the source
    // format.
    std::memcpy(source.GetImageData(), pixel.data(), pixel.size());
    ImageBuffer destination(1, 1, to);
    // Prefilled so that a converter leaving part of the pixel unwritten returns 0xCD there instead
    // of whatever the buffer held.
    std::memset(destination.GetImageData(), 0xCD, GetTextureFormatBytesPerPixel(to));
    destination.ConvertInto(source, kImageBlitCopy);
    return std::vector<uint8_t>(destination.GetImageData(), destination.GetImageData() + GetTextureFormatBytesPerPixel(to));
}

// Gives the floats' bytes in the machine's own order, as a float image stores them; 1.0f becomes
// 00 00 80 3F on a little-endian machine. Copying bits also keeps a NaN as it is.
std::vector<uint8_t> PixelFloatBytes(std::initializer_list<float> values)
{
    std::vector<uint8_t> bytes(values.size() * 4);
    size_t i = 0;
    for (float v : values)
        std::memcpy(&bytes[4 * i++], &v, 4);
    return bytes;
}

// Takes halves that are already encoded, such as 0x3C00 for 1.0, so the expected values do not
// depend on the float to half conversion under test.
std::vector<uint8_t> PixelHalfBytes(std::initializer_list<uint16_t> values)
{
    std::vector<uint8_t> bytes(values.size() * 2);
    size_t i = 0;
    for (uint16_t v : values)
        std::memcpy(&bytes[2 * i++], &v, 2);
    return bytes;
}
}  // namespace

// Rounding in the float cases: 0.5 x 255 = 127.5 gives 128, 0.25 x 255 = 63.75 gives 64 and 0.75 x
// 255 = 191.25 gives 191. For halves, 65520 lies midway between 65504 and 65536 and becomes
// infinity (0x7C00), while 2^-25 is half of the smallest half and rounds up to 0x0001. Negative
// zero is expected to lose its sign.
TEST(Textures_ImageConversion, ChannelRuleVectors)
{
    struct Case
    {
        TextureFormat from;
        std::vector<uint8_t> pixel;
        TextureFormat to;
        std::vector<uint8_t> expected;
    };
    // Packed 16-bit pixels are listed low byte first. {0x41, 0x08} is 0x0841, so red is 1, green 2
    // and blue 1; widening gives (1 << 3) | (1 >> 2) = 8 for red and blue and (2 << 2) | (2 >> 4)
    // = 8 for green. In the other direction A 0x80, R 0xFF, G 0x7F, B 0x01 keep the nibbles 8, F,
    // 7, 0, which make 0x8F70.
    const Case cases[] = {
        // RGB565 widens by repeating top bits.
        {kTexFormatRGB565, {0xFF, 0xFF}, kTexFormatARGB32, {255, 255, 255, 255}},
        {kTexFormatRGB565, {0x41, 0x08}, kTexFormatARGB32, {255, 8, 8, 8}},
        // ARGB32 (0x80, 0xFF, 0x7F, 0x01) narrows by keeping top bits.
        {kTexFormatARGB32, {0x80, 0xFF, 0x7F, 0x01}, kTexFormatARGB4444, {0x70, 0x8F}},
        {kTexFormatARGB32, {0x80, 0xFF, 0x7F, 0x01}, kTexFormatRGB24, {0xFF, 0x7F, 0x01}},
        {kTexFormatARGB32, {0x80, 0xFF, 0x7F, 0x01}, kTexFormatAlpha8, {0x80}},
        {kTexFormatARGB32, {0x80, 0xFF, 0x7F, 0x01}, kTexFormatBGRA32, {0x01, 0x7F, 0xFF, 0x80}},
        {kTexFormatARGB32, {0x80, 0xFF, 0x7F, 0x01}, kTexFormatRGBA32, {0xFF, 0x7F, 0x01, 0x80}},
        {kTexFormatARGB32, {0x80, 0xFF, 0x7F, 0x01}, kTexFormatABGR32, {0x80, 0x01, 0x7F, 0xFF}},
        // A source without alpha is opaque; Alpha8 has no colour.
        {kTexFormatRGB24, {10, 20, 30}, kTexFormatAlpha8, {255}},
        {kTexFormatAlpha8, {0x40}, kTexFormatRGBA32, {0, 0, 0, 0x40}},
        {kTexFormatRGB24, {10, 20, 30}, kTexFormatARGB4444, {0x11, 0xF0}},
        // Floats to bytes: missing channels are 255, values clamp and round.
        {kTexFormatRFloat, PixelFloatBytes({0.5f}), kTexFormatARGB32, {255, 128, 255, 255}},
        {kTexFormatRFloat, PixelFloatBytes({-1.0f}), kTexFormatARGB32, {255, 0, 255, 255}},
        {kTexFormatRFloat, PixelFloatBytes({2.0f}), kTexFormatARGB32, {255, 255, 255, 255}},
        {kTexFormatRFloat, PixelFloatBytes({std::nanf("")}), kTexFormatARGB32, {255, 0, 255, 255}},
        {kTexFormatRGFloat, PixelFloatBytes({0.25f, 0.75f}), kTexFormatRGB24, {64, 191, 255}},
        // Float to half, missing channels 1.0.
        {kTexFormatRGFloat, PixelFloatBytes({0.25f, 0.75f}), kTexFormatRGBAHalf, PixelHalfBytes({0x3400, 0x3A00, 0x3C00, 0x3C00})},
        // Bytes to floats: v x (1/255), 255 exactly 1.
        {kTexFormatARGB32, {255, 0, 51, 255}, kTexFormatRGBAFloat, PixelFloatBytes({0.0f, 51.0f * (1.0f / 255.0f), 1.0f, 1.0f})},
        {kTexFormatRGBA32, {255, 0, 51, 17}, kTexFormatARGBFloat, PixelFloatBytes({17.0f * (1.0f / 255.0f), 1.0f, 0.0f, 51.0f * (1.0f / 255.0f)})},
        // Halves to floats exactly; floats to halves rounded (ties away from zero).
        {kTexFormatRHalf, PixelHalfBytes({0x3555}), kTexFormatRGBFloat, PixelFloatBytes({HalfToFloat(0x3555), 1.0f, 1.0f})},
        {kTexFormatRGBAFloat, PixelFloatBytes({65520.0f, 0.0f, -0.0f, std::ldexp(1.0f, -25)}), kTexFormatRGBAHalf,
         PixelHalfBytes({0x7C00, 0x0000, 0x0000, 0x0001})},
    };
    for (const Case& test : cases)
    {
        // Compares whole vectors, length included, and carries on after a mismatch, so one run
        // lists each failing case.
        EXPECT_EQ(test.expected, ConvertOnePixel(test.from, test.pixel, test.to))
            << imagetest::FormatName(test.from) << " to " << imagetest::FormatName(test.to);
    }
}

TEST(Textures_ImageConversion, EveryPairFollowsTheChannelRules)
{
    // Direct and chained converters alike give what the rules give applied
    // straight from one layout to the other.
    const std::vector<TextureFormat> formats = imagetest::AllConvertibleFormats();
    const int width = 37;
    uint32_t seed = 1;
    for (TextureFormat from : formats)
    {
        ImageBuffer source(width, 2, from);
        // Each source format gets its own seed, counted up from 1, so the data differs between
        // formats but a failure can be reproduced.
        imagetest::FillImage(source, seed++);
        for (TextureFormat to : formats)
        {
            if (from == to)
                continue;
            ImageBuffer destination(width, 2, to);
            destination.ConvertInto(source, kImageBlitCopy);

            const int sourceBytes = GetTextureFormatBytesPerPixel(from);
            const int destinationBytes = GetTextureFormatBytesPerPixel(to);
            std::vector<uint8_t> expected(destinationBytes);
            for (int y = 0; y < 2; ++y)
            {
                for (int x = 0; x < width; ++x)
                {
                    // The reference works on one pixel at a time, straight between the two
                    // layouts. A chained pair is thereby checked for losing nothing on its way
                    // through ARGB32. The ASSERT ends the test at the first wrong pixel, as a
                    // broken converter would otherwise report hundreds.
                    imagetest::ReferenceConvertPixel(from, source.GetRowPtr(y) + x * sourceBytes, to, expected.data());
                    ASSERT_EQ(0, std::memcmp(expected.data(), destination.GetRowPtr(y) + x * destinationBytes, destinationBytes))
                        << imagetest::FormatName(from) << " to " << imagetest::FormatName(to) << " pixel " << x << "," << y;
                }
            }
        }
    }
}

TEST(Textures_ImageConversion, EqualFormatsCopyBytesExactly)
{
    // NaN payloads and negative zeros survive a plain copy of float formats.
    ImageBuffer source(3, 2, kTexFormatRGBAFloat);
    // A quiet NaN with a payload, a signalling NaN with the sign set, negative zero and positive
    // infinity. Passing them through float arithmetic or a half could change the bits, so they
    // reveal a copy that is not bytewise.
    const uint32_t patterns[] = {0x7FC12345u, 0xFFA00001u, 0x80000000u, 0x7F800000u};
    for (int y = 0; y < 2; ++y)
    {
        // Twelve floats make one row of 3 pixels with 4 channels. Adding y starts the second row
        // at the second pattern, so swapped or repeated rows do not compare equal.
        for (int i = 0; i < 12; ++i)
            std::memcpy(source.GetRowPtr(y) + 4 * i, &patterns[(i + y) % 4], 4);
    }
    ImageBuffer copy(3, 2, kTexFormatRGBAFloat);
    copy.ConvertInto(source, kImageBlitCopy);
    EXPECT_TRUE(imagetest::SamePixels(source, copy));

    // Mode 3 with equal sizes is a copy too; so are modes 1 and 2.
    for (int mode = kImageBlitNearest; mode <= kImageBlitResample; ++mode)
    {
        ImageBuffer other(3, 2, kTexFormatRGBAFloat);
        other.ConvertInto(source, mode);
        EXPECT_TRUE(imagetest::SamePixels(source, other)) << mode;
    }

    // A mode above 3 does nothing.
    ImageBuffer untouched(3, 2, kTexFormatRGBAFloat);
    std::memset(untouched.GetImageData(), 0, 3 * 2 * 16);
    untouched.ConvertInto(source, 4);
    // Negative modes must be rejected as well. The source starts with a non-zero pattern, so an
    // accidental copy would disturb the zeros.
    untouched.ConvertInto(source, -1);
    for (int i = 0; i < 3 * 2 * 16; ++i)
        ASSERT_EQ(0, untouched.GetImageData()[i]);
}

TEST(Textures_ImageConversion, OnlyTheCommonRectangleIsWritten)
{
    // 4 x 4 RGBA32 into 8 x 2 RGB24 with mode 0: the first 4 pixels of each of the 2 rows.
    ImageBuffer source(4, 4, kTexFormatRGBA32);
    imagetest::FillImage(source, 3);
    ImageBuffer destination(8, 2, kTexFormatRGB24);
    std::memset(destination.GetImageData(), 0xEE, 8 * 2 * 3);
    destination.ConvertInto(source, kImageBlitCopy);
    for (int y = 0; y < 2; ++y)
    {
        for (int x = 0; x < 8; ++x)
        {
            // RGBA32 and RGB24 both begin with R, G, B, so the first three bytes of the source
            // pixel are the expected result, and its alpha is dropped. From x = 4 on the source
            // has no pixel and the marker must remain.
            const uint8_t* out = destination.GetRowPtr(y) + 3 * x;
            if (x < 4)
                EXPECT_EQ(0, std::memcmp(out, source.GetRowPtr(y) + 4 * x, 3)) << x << "," << y;
            else
                EXPECT_TRUE(out[0] == 0xEE && out[1] == 0xEE && out[2] == 0xEE) << x << "," << y;
        }
    }

    // Equal formats: the smaller width and height, row by row, honouring row bytes.
    std::vector<uint8_t> wide(10 * 3, 0x11);
    // A 2 x 3 view with 10 bytes per row over memory the vector owns. Against the 4 x 2 source the
    // common rectangle is 2 x 2, so only bytes 0, 1, 10 and 11 may change.
    ImageRef padded(2, 3, 10, kTexFormatAlpha8, wide.data());
    ImageBuffer small(4, 2, kTexFormatAlpha8);
    imagetest::FillImage(small, 5);
    padded.ConvertInto(small, kImageBlitCopy);
    EXPECT_EQ(0, std::memcmp(wide.data(), small.GetRowPtr(0), 2));
    EXPECT_EQ(0, std::memcmp(wide.data() + 10, small.GetRowPtr(1), 2));
    // Byte 2 is the first padding byte of row 0, and byte 20 starts row 2, which the source does
    // not have.
    EXPECT_EQ(0x11, wide[2]);
    EXPECT_EQ(0x11, wide[20]);
}

TEST(Textures_ImageConversion, FormatWithoutLayoutOnlyCopiesToItself)
{
    ImageBuffer opaque(4, 2, kTexFormatOpaque16);
    imagetest::FillImage(opaque, 9);
    ImageBuffer same(4, 2, kTexFormatOpaque16);
    same.ConvertInto(opaque, kImageBlitCopy);
    EXPECT_TRUE(imagetest::SamePixels(opaque, same));

    ImageBuffer other(4, 2, kTexFormatRGB565);
    std::memset(other.GetImageData(), 0x77, 16);
    other.ConvertInto(opaque, kImageBlitCopy);
    // Both directions are tried. `same` was copied from `opaque` earlier and serves as the record
    // that this second call left it unchanged.
    opaque.ConvertInto(other, kImageBlitCopy);
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(0x77, other.GetImageData()[i]);
    EXPECT_TRUE(imagetest::SamePixels(same, opaque));
    EXPECT_FALSE(CanConvertImageFormat(kTexFormatOpaque16, kTexFormatRGB565));
    EXPECT_TRUE(CanConvertImageFormat(kTexFormatOpaque16, kTexFormatOpaque16));
}

TEST(Textures_ImageConversion, ChainedConverterGrowsItsRow)
{
    ChainedRowConverter converter;
    ASSERT_TRUE(converter.Init(kTexFormatRGB565, kTexFormatRGBA32));  // no direct converter: through ARGB32
    // Init refuses equal formats, although CanConvertImageFormat accepts them: an equal pair is a
    // plain copy and needs no row converter.
    EXPECT_FALSE(ChainedRowConverter().Init(kTexFormatRGB565, kTexFormatRGB565));
    EXPECT_FALSE(ChainedRowConverter().Init(kTexFormatOpaque16, kTexFormatRGB565));
    EXPECT_FALSE(ChainedRowConverter().Init(kTexFormatRGB24, kTexFormatR16));

    // One converter serves all four lengths: 3 makes the first intermediate row, 1 fits into it,
    // 64 forces it to grow and 20 runs in the larger row. The contents depend on the count, so
    // stale pixels from an earlier row would not match.
    for (int count : {3, 1, 64, 20})
    {
        std::vector<uint8_t> source(count * 2);
        for (int i = 0; i < count * 2; ++i)
            source[i] = static_cast<uint8_t>(i * 37 + count);
        std::vector<uint8_t> out(count * 4 + 4, 0xAB);
        ASSERT_TRUE(converter.Convert(out.data(), source.data(), count));
        for (int i = 0; i < count; ++i)
        {
            uint8_t expected[4];
            imagetest::ReferenceConvertPixel(kTexFormatRGB565, &source[2 * i], kTexFormatRGBA32, expected);
            ASSERT_EQ(0, std::memcmp(expected, &out[4 * i], 4)) << count << " " << i;
        }
        EXPECT_EQ(0xAB, out[count * 4]);  // nothing past the row
    }
}
