/*
 * Checks whole-image operations on small images whose results can be worked out by hand: clearing
 * by channel mask, flipping rows, pasting, intersecting rectangles and rebuilding normals. The
 * image tests set known bytes, run an operation and compare the bytes afterwards, in several cases
 * with row padding included, so stray writes show up as well as wrong values. Small helpers supply
 * a fill pattern, a byte snapshot and a 16-bit pixel read. The tests share no state and can run in
 * any order.
 */
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Textures/Image.h"

namespace
{
// Builds the word low byte first, so expected values such as 0xFC00 do not depend on the host's
// byte order. x counts two-byte pixels, and nothing checks the bounds.
uint16_t Word16At(const ImageRef& image, int x, int y)
{
    const uint8_t* p = image.GetRowPtr(y) + x * 2;
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Copies row bytes times height, padding included, into separate storage, so a snapshot taken
// before an operation is not changed by it.
std::vector<uint8_t> ImageBytesOf(const ImageBuffer& image)
{
    return std::vector<uint8_t>(image.GetImageData(),
                                image.GetImageData() + static_cast<size_t>(image.GetRowBytes()) * image.GetHeight());
}

// 7 is odd, so the pattern 1, 8, 15, ... passes through all 256 byte values before it repeats.
// Neighbouring bytes differ, which makes moved or overwritten bytes visible.
void FillSequence(ImageBuffer& image)
{
    const size_t bytes = static_cast<size_t>(image.GetRowBytes()) * image.GetHeight();
    for (size_t i = 0; i < bytes; ++i)
        image.GetImageData()[i] = static_cast<uint8_t>(i * 7 + 1);
}
}  // namespace

TEST(Textures_ImageOperations, ClearTakesTheTopBitsOfEachSelectedChannel)
{
    // RGB565, mask 3: 5-bit R 31, 6-bit G 32, B 0, no alpha channel.
    ImageBuffer rgb565(3, 2, kTexFormatRGB565);
    // The nonzero start means the zero blue bits have to be written by the clear; they are not
    // there beforehand.
    FillSequence(rgb565);
    rgb565.ClearImage(ColorRGBA32(255, 128, 0, 255), 3);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(Word16At(rgb565, x, y), 0xFC00);

    // ARGB32, mask 2: only byte 0 (alpha) changes.
    ImageBuffer argb(2, 2, kTexFormatARGB32);
    FillSequence(argb);
    // The expectation starts from the filled image, so the colour bytes must survive and the 1, 2,
    // 3 passed to the clear must not appear.
    std::vector<uint8_t> expected = ImageBytesOf(argb);
    for (size_t i = 0; i < expected.size(); i += 4)
        expected[i] = 0x40;
    argb.ClearImage(ColorRGBA32(1, 2, 3, 0x40), 2);
    EXPECT_EQ(ImageBytesOf(argb), expected);

    // RGBA4444, mask 1: R, G, B become 1, 3, 5; A (bits 0-3) is kept.
    ImageBuffer rgba4444(2, 1, kTexFormatRGBA4444);
    // AB CD reads as the word 0xCDAB, whose low nibble B is the alpha to keep, giving 0x135B. 07
    // 00 reads as 0x0007 and keeps 7. The 0xFF alpha in the clear colour must not come through.
    std::memcpy(rgba4444.GetImageData(), "\xAB\xCD\x07\x00", 4);
    rgba4444.ClearImage(ColorRGBA32(0x12, 0x34, 0x56, 0xFF), 1);
    EXPECT_EQ(Word16At(rgba4444, 0, 0), 0x135B);
    EXPECT_EQ(Word16At(rgba4444, 1, 0), 0x1357);

    // Alpha8 with mask 1 has nothing to write; with mask 2 takes alpha.
    ImageBuffer alpha(2, 1, kTexFormatAlpha8);
    std::memset(alpha.GetImageData(), 9, 2);
    alpha.ClearImage(ColorRGBA32(200, 200, 200, 77), 1);
    EXPECT_EQ(alpha.GetImageData()[0], 9);
    alpha.ClearImage(ColorRGBA32(200, 200, 200, 77), 2);
    EXPECT_EQ(alpha.GetImageData()[1], 77);

    // Three-byte pixels: BGR24 stores B, G, R.
    ImageBuffer bgr(1, 1, kTexFormatBGR24);
    bgr.ClearImage(ColorRGBA32(10, 20, 30, 40), 3);
    EXPECT_EQ((std::array<int, 3>{bgr.GetImageData()[0], bgr.GetImageData()[1], bgr.GetImageData()[2]}),
              (std::array<int, 3>{30, 20, 10}));
}

TEST(Textures_ImageOperations, ClearRefusesFloatsAndLeavesUnlaidFormatsAlone)
{
    for (TextureFormat format : {kTexFormatRGBAFloat, kTexFormatRHalf, kTexFormatRGBFloat, kTexFormatARGBFloat})
    {
        ImageBuffer image(2, 2, format);
        FillSequence(image);
        const std::vector<uint8_t> before = ImageBytesOf(image);
        // A new capture for each format, so the comparison below demands exactly one message per
        // clear.
        LogCapture log;
        image.ClearImage(ColorRGBA32(1, 2, 3, 4), 3);
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"Clearing float images not supported in player"});
        EXPECT_EQ(log.Types(), std::vector<LogType>{LogType_Error});
        EXPECT_EQ(ImageBytesOf(image), before) << "format " << format;
    }
    // This format is left unchanged too, but silently: the capture must stay empty.
    ImageBuffer opaque(2, 2, kTexFormatOpaque16);
    FillSequence(opaque);
    const std::vector<uint8_t> before = ImageBytesOf(opaque);
    LogCapture log;
    opaque.ClearImage(ColorRGBA32(1, 2, 3, 4), 3);
    EXPECT_EQ(ImageBytesOf(opaque), before);
    EXPECT_EQ(log.Size(), 0u);
}

TEST(Textures_ImageOperations, FlipExchangesRowsAndKeepsRowPadding)
{
    // Three rows of two RGB24 pixels with 2 bytes of padding per row.
    std::vector<uint8_t> bytes(3 * 8);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i);
    // Rows start at bytes 0, 8 and 16. Only the six pixel bytes of the outer rows trade places;
    // padding bytes 6, 7, 22 and 23 and the whole middle row keep their values.
    std::vector<uint8_t> expected = bytes;
    std::memcpy(&expected[0], &bytes[16], 6);
    std::memcpy(&expected[16], &bytes[0], 6);
    ImageRef image(2, 3, 8, kTexFormatRGB24, bytes.data());
    image.FlipImageY();
    EXPECT_EQ(bytes, expected);

    // One row: unchanged. Format 21 swaps its 2-byte pixels like any other.
    std::vector<uint8_t> single = {1, 2, 3};
    ImageRef(1, 1, 3, kTexFormatRGB24, single.data()).FlipImageY();
    EXPECT_EQ(single, (std::vector<uint8_t>{1, 2, 3}));
    std::vector<uint8_t> opaque = {1, 2, 3, 4};
    ImageRef(1, 2, 2, kTexFormatOpaque16, opaque.data()).FlipImageY();
    EXPECT_EQ(opaque, (std::vector<uint8_t>{3, 4, 1, 2}));
    // Four rows of floats.
    ImageBuffer floats(1, 4, kTexFormatRFloat);
    // Row y holds the value y, so after the flip of four rows it must hold 3 - y.
    for (int y = 0; y < 4; ++y)
    {
        const float v = static_cast<float>(y);
        std::memcpy(floats.GetRowPtr(y), &v, 4);
    }
    floats.FlipImageY();
    for (int y = 0; y < 4; ++y)
    {
        float v;
        std::memcpy(&v, floats.GetRowPtr(y), 4);
        EXPECT_EQ(v, 3.0f - y);
    }
}

TEST(Textures_ImageOperations, PasteCopiesTheOverlapOnly)
{
    // 4 x 4 RGBA32 source, pixel (x, y) = (x, y, 100, 200).
    ImageBuffer source(4, 4, kTexFormatRGBA32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            std::memcpy(source.GetRowPtr(y) + x * 4, std::array<uint8_t, 4>{uint8_t(x), uint8_t(y), 100, 200}.data(), 4);

    struct Case
    {
        int x, y;
    };
    // In order: source pixel (2, 2) lands on target (0, 0); touching the right edge; a 2 x 3
    // overlap at the far corner; only source row 3 lands, on target row 0; extreme offsets;
    // touching the left edge.
    for (const Case c : {Case{-2, -2}, Case{8, 0}, Case{6, 5}, Case{2, -3}, Case{INT_MAX, INT_MIN}, Case{-4, 0}})
    {
        ImageBuffer target(8, 8, kTexFormatRGBA32);
        std::memset(target.GetImageData(), 0, 8 * 8 * 4);
        target.PasteImage(c.x, c.y, source);
        for (int y = 0; y < 8; ++y)
        {
            for (int x = 0; x < 8; ++x)
            {
                // Widened before subtracting, because y - INT_MIN does not fit an int.
                const long long sx = static_cast<long long>(x) - c.x, sy = static_cast<long long>(y) - c.y;
                const bool inside = sx >= 0 && sx < 4 && sy >= 0 && sy < 4;
                const uint8_t* p = target.GetRowPtr(y) + x * 4;
                const std::array<int, 4> expected = inside ? std::array<int, 4>{static_cast<int>(sx), static_cast<int>(sy), 100, 200}
                                                           : std::array<int, 4>{0, 0, 0, 0};
                EXPECT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}), expected)
                    << "paste at (" << c.x << ", " << c.y << "), pixel (" << x << ", " << y << ")";
            }
        }
    }

    // Formats convert as a mode-0 copy does: RGBA32 into RGB565.
    ImageBuffer rgb565(2, 2, kTexFormatRGB565);
    std::memset(rgb565.GetImageData(), 0, 8);
    ImageBuffer white(1, 1, kTexFormatRGBA32);
    std::memset(white.GetImageData(), 0xFF, 4);
    rgb565.PasteImage(1, 1, white);
    EXPECT_EQ(Word16At(rgb565, 1, 1), 0xFFFF);
    EXPECT_EQ(Word16At(rgb565, 0, 1), 0x0000);
}

TEST(Textures_ImageOperations, IntersectRectIntClipsToBothAndNeverGoesNegative)
{
    RectInt a(0, 0, 8, 8);
    // The second rectangle ends at 2 on both axes, so a 2 x 2 area at the origin is left.
    IntersectRectInt(a, RectInt(-2, -2, 4, 4));
    EXPECT_EQ(a, RectInt(0, 0, 2, 2));
    RectInt b(0, 0, 8, 8);
    // The rectangles only touch at x = 8: the width becomes 0 while the height keeps the shared 4.
    IntersectRectInt(b, RectInt(8, 0, 4, 4));
    EXPECT_EQ(b, RectInt(8, 0, 0, 4));
    RectInt c(0, 0, 8, 8);
    // The plain difference 8 - 20 would be -12; the size must stop at 0, and the position is the
    // larger of the two starts.
    IntersectRectInt(c, RectInt(20, 30, 4, 4));
    EXPECT_EQ(c, RectInt(20, 30, 0, 0));
    RectInt d(0, 0, INT_MAX, INT_MAX);
    // The second right edge, INT_MAX - 1 + INT_MAX, does not fit an int. The width left is INT_MAX
    // - (INT_MAX - 1) = 1.
    IntersectRectInt(d, RectInt(INT_MAX - 1, 5, INT_MAX, 2));
    EXPECT_EQ(d, RectInt(INT_MAX - 1, 5, 1, 2));
}

TEST(Textures_ImageOperations, NormalUnpackRebuildsZFromXAndY)
{
    // Two rows of two pixels with 4 bytes of padding after each row.
    std::vector<uint8_t> bytes = {
        9, 128, 7, 128,   255, 255, 0, 255, 0xEE, 0xEE, 0xEE, 0xEE,
        0, 128, 0, 0,     1, 0, 1, 128, 0xEE, 0xEE, 0xEE, 0xEE,
    };
    ImageRef image(2, 2, 12, kTexFormatRGBA32, bytes.data());
    // x comes from alpha and y from green. For 128 and 128 both are about 0.0039, so z is about
    // 0.99998 and is stored as 254. For 255 and 255 the root's argument is -1, and z becomes 0.
    // Alpha ends as 255.
    UnpackNormalMapImage(image);
    const std::vector<uint8_t> expected = {
        128, 128, 254, 255,  255, 255, 0, 255, 0xEE, 0xEE, 0xEE, 0xEE,
        // x = -1, y ~ 0: z = sqrt(1 - 1 - 0.0000154) is NaN -> 0.
        0, 128, 0, 255,      128, 0, 0, 255, 0xEE, 0xEE, 0xEE, 0xEE,
    };
    EXPECT_EQ(bytes, expected);

    // Only 4-byte integer pixels are unpacked.
    std::vector<uint8_t> rgb = {9, 128, 7, 128, 1, 2};
    const std::vector<uint8_t> rgbBefore = rgb;
    ImageRef rgbImage(2, 1, 6, kTexFormatRGB24, rgb.data());
    UnpackNormalMapImage(rgbImage);
    EXPECT_EQ(rgb, rgbBefore);
    // A pixel of two halves also takes four bytes, so the size alone must not select it for
    // unpacking.
    std::vector<uint8_t> half = {0, 0x3C, 0, 0x3C};
    ImageRef halfImage(1, 1, 4, kTexFormatRGHalf, half.data());
    UnpackNormalMapImage(halfImage);
    EXPECT_EQ(half, (std::vector<uint8_t>{0, 0x3C, 0, 0x3C}));
}
