/*
 * Checks pixel reads, writes, samples and rectangle decodes against bytes built by hand, and
 * refusals against the exact text they log. The helpers below build raw images and compressed
 * images whose blocks have one colour each, so a decoded colour tells which block was addressed.
 * Expected colours are compared exactly, without a tolerance, so even the rounding of the
 * arithmetic is pinned. A LogCapture has to exist before the calls whose errors it counts, which
 * is why loops over refused cases create a new one on each pass. Regions returned by the
 * decompressor belong to the test and are freed before the same variable is filled again.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Half.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Textures/ImagePixelAccess.h"
#include "Runtime/Textures/TextureDecompression.h"
#include "Runtime/Textures/Testing/CompressedBlockTestSupport.h"

namespace
{
// Compared with the captured message as a whole string, so any change of wording or punctuation in
// the reader's error breaks the tests that use it.
const char kReaderText[] = "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, RGBAFloat, "
                           "RGBAHalf or one of supported compressed formats.";
// Differs from the reader's text in its list of formats, which lets a test tell which of the two
// paths refused a format.
const char kWriterText[] = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";

// An array compares by value and prints its elements when a check fails. The comparison uses ==,
// so a NaN component would not even equal itself; results holding NaN are compared with memcmp
// instead.
std::array<float, 4> Floats(const ColorRGBAf& c) { return {c.r, c.g, c.b, c.a}; }
// Widened to int so that a failing check prints numbers, not characters.
std::array<int, 4> Bytes(const ColorRGBA32& c) { return {c.r, c.g, c.b, c.a}; }

// Copies the bits unchanged in the machine's byte order, so NaN payloads and signed zeros survive,
// and the result has the layout the float formats store.
std::vector<uint8_t> FloatBytes(std::initializer_list<float> values)
{
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

// Takes half-precision bit patterns, not numbers: 0x3C00 is 1.0 and, on a little-endian machine,
// becomes the bytes 00 3C.
std::vector<uint8_t> HalfBytes(std::initializer_list<uint16_t> values)
{
    std::vector<uint8_t> bytes(values.size() * 2);
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

// An ETC2 RGB image of uniform blocks: block i (row by row) is the
// individual-mode colour (i, 2i, 3i) & 0xF in nibbles, index 0 everywhere,
// table 0: every pixel is nibble x 17 + 2, at most 255.
std::vector<uint8_t> UniformETCImage(int blocksX, int blocksY)
{
    const blocktest::IndexGrid zero = {};
    std::vector<uint8_t> data;
    // Both halves of a block get the same base colour, so the split direction cannot affect the
    // result. The mask keeps each channel in a nibble: block 6 gives (6, 12, 18 & 15 = 2).
    for (int i = 0; i < blocksX * blocksY; ++i)
        blocktest::AppendBigEndian(data, blocktest::ETCIndividualBlock(i & 15, (2 * i) & 15, (3 * i) & 15, i & 15,
                                                                        (2 * i) & 15, (3 * i) & 15, 0, 0, false, zero));
    return data;
}

// The colour expected from block `block` of UniformETCImage, and it must follow the same formula.
// Block 3 has nibbles (3, 6, 9) and gives (53, 104, 155, 255); block 5 has blue nibble 15, where
// 15 x 17 + 2 = 257 is capped at 255.
std::array<int, 4> UniformETCColour(int block)
{
    auto channel = [](int nibble) { return nibble * 17 + 2 > 255 ? 255 : nibble * 17 + 2; };
    return {channel(block & 15), channel((2 * block) & 15), channel((3 * block) & 15), 255};
}

// An ASTC image in which each block is one constant colour: red v, green 0, blue 255, alpha 255 -
// v, with v = (29i + 3) % 256. The caller chooses the block footprint when decoding, because an
// ASTC block takes 16 bytes at any footprint; only the number of blocks matters here.
std::vector<uint8_t> ASTCVoidExtentGrid(int blocksX, int blocksY)
{
    std::vector<uint8_t> data;
    for (int i = 0; i < blocksX * blocksY; ++i)
    {
        const uint16_t v = static_cast<uint16_t>((i * 29 + 3) % 256);
        // Void-extent colours have 16 bits per channel. Multiplying by 257 repeats the byte (0xCE
        // becomes 0xCECE), so the decoded 8-bit value is exactly v.
        const std::vector<uint8_t> block = blocktest::ASTCVoidExtentBlock(v * 257, 0, 255 * 257, (255 - v) * 257);
        data.insert(data.end(), block.begin(), block.end());
    }
    return data;
}
}  // namespace

// --- Per-pixel codecs ----------------------------------------------------------

TEST(Textures_ImagePixelAccess, ReadersDecodeEveryListedFormat)
{
    // 1/15 in single precision. The expected 4-bit channels are written as products with it
    // because the comparison is exact, and a division by 15 may differ in the last bit.
    const float n = 0.06666667f;
    struct Case
    {
        TextureFormat format;
        std::vector<uint8_t> pixel;
        std::array<float, 4> color;
        std::array<int, 4> color32;
    };
    // Packed 16-bit pixels are stored low byte first: {0x34, 0x12} is 0x1234, so ARGB4444 has a =
    // 1, r = 2, g = 3, b = 4, and times 17 that is (34, 51, 68, 17). 0xFC00 in RGB565 is r = 31, g
    // = 32, b = 0; green becomes (32 << 2) | (32 >> 4) = 130. Floats turn into bytes by clamping
    // and rounding: 0.1 x 255 + 0.5 truncates to 26, 2.5 gives 255 and -1 gives 0.
    const Case cases[] = {
        {kTexFormatAlpha8, {0x30}, {1, 1, 1, 48 / 255.0f}, {255, 255, 255, 0x30}},
        {kTexFormatRGB24, {10, 20, 30}, {10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 1}, {10, 20, 30, 255}},
        {kTexFormatBGR24, {10, 20, 30}, {30 / 255.0f, 20 / 255.0f, 10 / 255.0f, 1}, {30, 20, 10, 255}},
        {kTexFormatRGBA32, {1, 2, 3, 4}, {1 / 255.0f, 2 / 255.0f, 3 / 255.0f, 4 / 255.0f}, {1, 2, 3, 4}},
        {kTexFormatARGB32, {1, 2, 3, 4}, {2 / 255.0f, 3 / 255.0f, 4 / 255.0f, 1 / 255.0f}, {2, 3, 4, 1}},
        {kTexFormatBGRA32, {1, 2, 3, 4}, {3 / 255.0f, 2 / 255.0f, 1 / 255.0f, 4 / 255.0f}, {3, 2, 1, 4}},
        {kTexFormatARGB4444, {0x34, 0x12}, {2 * n, 3 * n, 4 * n, 1 * n}, {34, 51, 68, 17}},
        {kTexFormatRGBA4444, {0x34, 0x12}, {1 * n, 2 * n, 3 * n, 4 * n}, {17, 34, 51, 68}},
        {kTexFormatRGB565, {0x00, 0xFC}, {31 * 0.032258064f, 32 * 0.015873017f, 0, 1}, {255, 130, 0, 255}},
        {kTexFormatRFloat, FloatBytes({2.5f}), {2.5f, 1, 1, 1}, {255, 255, 255, 255}},
        {kTexFormatRGFloat, FloatBytes({0.5f, -1.0f}), {0.5f, -1.0f, 1, 1}, {128, 0, 255, 255}},
        {kTexFormatRGBFloat, FloatBytes({0.1f, 0.2f, 0.3f}), {0.1f, 0.2f, 0.3f, 1}, {26, 51, 77, 255}},
        {kTexFormatRGBAFloat, FloatBytes({0.25f, 0.5f, 0.75f, 1.0f}), {0.25f, 0.5f, 0.75f, 1.0f}, {64, 128, 191, 255}},
        {kTexFormatARGBFloat, FloatBytes({0.25f, 0.5f, 0.75f, 1.0f}), {0.5f, 0.75f, 1.0f, 0.25f}, {128, 191, 255, 64}},
        {kTexFormatRHalf, HalfBytes({0x3C00}), {1, 1, 1, 1}, {255, 255, 255, 255}},
        {kTexFormatRGHalf, HalfBytes({0x3800, 0xBC00}), {0.5f, -1.0f, 1, 1}, {128, 0, 255, 255}},
        {kTexFormatRGBAHalf, HalfBytes({0x3400, 0x3800, 0x3A00, 0x3C00}), {0.25f, 0.5f, 0.75f, 1.0f}, {64, 128, 191, 255}},
    };
    LogCapture log;
    for (const Case& c : cases)
    {
        ColorRGBAf color;
        ColorRGBA32 color32;
        EXPECT_TRUE(ReadPixelColor(c.pixel.data(), c.format, color));
        EXPECT_TRUE(ReadPixelColor32(c.pixel.data(), c.format, color32));
        EXPECT_EQ(Floats(color), c.color) << "format " << c.format;
        EXPECT_EQ(Bytes(color32), c.color32) << "format " << c.format;
    }
    EXPECT_EQ(log.Size(), 0u);
}

TEST(Textures_ImagePixelAccess, ReadersRefuseOtherFormatsWithoutTouchingTheOutput)
{
    const uint8_t pixel[16] = {1, 2, 3, 4};
    // ABGR32 is in this list although the writers accept it: a pixel written in that format cannot
    // be read back here.
    for (TextureFormat format : {kTexFormatABGR32, kTexFormatOpaque16, kTexFormatR16, kTexFormatNone, kTexFormatETC2_RGB})
    {
        LogCapture log;
        // Preset values that no black, white or zeroed fallback would produce, so any write to the
        // output during a refusal shows up.
        ColorRGBAf color(0.5f, 0.5f, 0.5f, 0.5f);
        ColorRGBA32 color32(9, 9, 9, 9);
        EXPECT_FALSE(ReadPixelColor(pixel, format, color));
        EXPECT_FALSE(ReadPixelColor32(pixel, format, color32));
        EXPECT_EQ(Floats(color), (std::array<float, 4>{0.5f, 0.5f, 0.5f, 0.5f}));
        EXPECT_EQ(Bytes(color32), (std::array<int, 4>{9, 9, 9, 9}));
        // One message from each of the two readers, in call order.
        EXPECT_EQ(log.Messages(), (std::vector<std::string>{kReaderText, kReaderText})) << "format " << format;
        EXPECT_EQ(log.Types(), (std::vector<LogType>{LogType_Error, LogType_Error}));
    }
}

TEST(Textures_ImagePixelAccess, WritersRoundClampAndTruncateHalves)
{
    struct Case
    {
        TextureFormat format;
        ColorRGBAf color;
        std::vector<uint8_t> bytes;
    };
    // Halves just above 1 are 1/1024 apart. This value lies 1/1048576 below the next one, so only
    // a conversion that drops the low bits stays at 1.0.
    const float belowHalfStep = 1.0f + 1.0f / 1024.0f - 1.0f / 1048576.0f;  // rounds to 0x3C01, truncates to 0x3C00
    // Each channel is scaled, increased by 0.5 and truncated: 0.5 gives 32 in six bits (31.5 +
    // 0.5), 8 in four bits (7.5 + 0.5) and 128 in eight. In the RGBA4444 case NaN gives 0 and 2.0
    // gives 15, so the pixel is 0xF00F, stored as 0F F0. Float channels skip the clamp and keep -1
    // and 2.
    const Case cases[] = {
        {kTexFormatRGB565, {1.0f, 0.5f, 0.0f, 1.0f}, {0x00, 0xFC}},
        {kTexFormatARGB4444, {0.5f, 0.5f, 0.5f, 0.5f}, {0x88, 0x88}},
        {kTexFormatRGBA4444, {1.0f, 0.0f, NAN, 2.0f}, {0x0F, 0xF0}},
        {kTexFormatRGB24, {-1.0f, 0.5f, 1.5f, 0.0f}, {0, 128, 255}},
        {kTexFormatBGR24, {0.2f, 0.4f, 0.6f, 0.0f}, {153, 102, 51}},
        {kTexFormatAlpha8, {1.0f, 1.0f, 1.0f, 0.25f}, {64}},
        {kTexFormatRGBA32, {0.2f, 0.4f, 0.6f, 0.8f}, {51, 102, 153, 204}},
        {kTexFormatARGB32, {0.2f, 0.4f, 0.6f, 0.8f}, {204, 51, 102, 153}},
        {kTexFormatBGRA32, {0.2f, 0.4f, 0.6f, 0.8f}, {153, 102, 51, 204}},
        {kTexFormatABGR32, {0.2f, 0.4f, 0.6f, 0.8f}, {204, 153, 102, 51}},
        {kTexFormatRFloat, {3.0f, 9.0f, 9.0f, 9.0f}, FloatBytes({3.0f})},
        {kTexFormatRGBFloat, {-1.0f, 2.0f, 0.5f, 9.0f}, FloatBytes({-1.0f, 2.0f, 0.5f})},
        {kTexFormatARGBFloat, {0.1f, 0.2f, 0.3f, 0.4f}, FloatBytes({0.4f, 0.1f, 0.2f, 0.3f})},
        {kTexFormatRHalf, {belowHalfStep, 0, 0, 0}, HalfBytes({0x3C00})},
        {kTexFormatRGBAHalf, {belowHalfStep, -2.0f, 0.5f, belowHalfStep}, HalfBytes({0x3C00, 0xC000, 0x3800, 0x3C00})},
    };
    // Guards the half cases below: if rounding gave 0x3C00 as well, they could not tell truncation
    // from rounding.
    ASSERT_EQ(FloatToHalfRounded(belowHalfStep), 0x3C01);
    for (const Case& c : cases)
    {
        // Four extra bytes of 0xEE behind the pixel catch a writer that stores too much, such as
        // four bytes for RGB24.
        std::vector<uint8_t> pixel(c.bytes.size() + 4, 0xEE);
        EXPECT_TRUE(WritePixelColor(pixel.data(), c.color, c.format));
        EXPECT_EQ(std::vector<uint8_t>(pixel.begin(), pixel.begin() + c.bytes.size()), c.bytes) << "format " << c.format;
        for (size_t i = c.bytes.size(); i < pixel.size(); ++i)
            EXPECT_EQ(pixel[i], 0xEE) << "format " << c.format << " wrote past its pixel";
    }
}

TEST(Textures_ImagePixelAccess, ThirtyTwoBitWritersKeepTopBitsAndScaleFloats)
{
    // Blue 7 separates the two ways of narrowing: its top five bits are 0, while scaling and
    // rounding would give 1 (7 x 31 / 255 + 0.5 = 1.35). Red 255 and green 130 give 31 and 32, so
    // RGB565 is 0xFC00.
    const ColorRGBA32 color(255, 130, 7, 128);
    struct Case
    {
        TextureFormat format;
        std::vector<uint8_t> bytes;
    };
    // Float channels are the byte times this rounded reciprocal. A division by 255 can differ in
    // the last bit, which the exact byte comparison would report.
    const float k = 1.0f / 255.0f;
    const Case cases[] = {
        {kTexFormatRGB565, {0x00, 0xFC}},
        {kTexFormatARGB4444, {0x80, 0x8F}},
        {kTexFormatRGBA4444, {0x08, 0xF8}},
        {kTexFormatAlpha8, {128}},
        {kTexFormatABGR32, {128, 7, 130, 255}},
        {kTexFormatRGBFloat, FloatBytes({255 * k, 130 * k, 7 * k})},
        {kTexFormatRGBAFloat, FloatBytes({255 * k, 130 * k, 7 * k, 128 * k})},
        {kTexFormatRGHalf, HalfBytes({FloatToHalfTruncating(255 * k), FloatToHalfTruncating(130 * k)})},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> pixel(c.bytes.size(), 0xEE);
        EXPECT_TRUE(WritePixelColor32(pixel.data(), color, c.format));
        EXPECT_EQ(pixel, c.bytes) << "format " << c.format;
    }

    // ARGBFloat is written only from float colours; ABGR32 is never read.
    LogCapture log;
    uint8_t pixel[16] = {};
    EXPECT_FALSE(WritePixelColor32(pixel, color, kTexFormatARGBFloat));
    EXPECT_FALSE(WritePixelColor(pixel, ColorRGBAf(1, 1, 1, 1), kTexFormatOpaque16));
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{kWriterText, kWriterText}));
    // The buffer began as zeros, so this shows that both refusals came before the first byte was
    // stored.
    EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 16), std::vector<uint8_t>(16, 0));
}

// --- Single pixels and bilinear samples ----------------------------------------

TEST(Textures_ImagePixelAccess, GetImagePixelRepeatsOrClampsCoordinates)
{
    // 4 x 2 RGBA32: red = 10 x (x + 1) + 100 y.
    std::vector<uint8_t> image(4 * 2 * 4);
    // Row 0 holds red 10 to 40 and row 1 holds 110 to 140. All eight values differ, so the red
    // channel alone identifies the pixel that was read.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            image[(y * 4 + x) * 4] = static_cast<uint8_t>(10 * (x + 1) + 100 * y);
    // Repeating takes x = -1 to column 3 (red 40) and x = 5 to column 1 (red 20 + 100 in row 1);
    // clamping takes them to columns 0 and 3. INT_MIN is a multiple of 4 and repeats to column 0.
    // It has no positive counterpart in int, so addressing that negates the coordinate would
    // overflow.
    const struct
    {
        int x, y;
        bool clamp;
        int red;
    } cases[] = {
        {-1, 0, false, 40}, {-1, 0, true, 10},  {5, 1, false, 120}, {5, 1, true, 140},
        {-4, -1, false, 110}, {-9, 7, true, 110}, {INT_MIN, 0, false, 10}, {INT_MAX, INT_MAX, true, 140},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetImagePixel(image.data(), 4, 2, kTexFormatRGBA32, c.clamp, c.x, c.y).r, c.red / 255.0f)
            << "(" << c.x << ", " << c.y << ") clamp " << c.clamp;
}

TEST(Textures_ImagePixelAccess, CompressedSinglePixelsDecodeTheirBlock)
{
    // ETC2: an 8 x 8 image of four uniform blocks.
    const std::vector<uint8_t> etc = UniformETCImage(2, 2);
    // Pixel (5, 6) lies in block column 1 and row 1 of a grid two blocks wide, so in block 1 x 2 +
    // 1 = 3.
    const ColorRGBAf etcPixel = GetImagePixel(etc.data(), 8, 8, kTexFormatETC2_RGB, true, 5, 6);
    const std::array<int, 4> block3 = UniformETCColour(3);
    EXPECT_EQ(Floats(etcPixel), (std::array<float, 4>{block3[0] / 255.0f, block3[1] / 255.0f, block3[2] / 255.0f, 1.0f}));

    // ASTC 10 x 10 on 25 x 25: pixels address blocks of ten (not of four).
    const std::vector<uint8_t> astc = ASTCVoidExtentGrid(3, 3);
    // The block is (y / 10) x 3 + x / 10: (13, 21) gives 2 x 3 + 1 = 7, whose v is 206. The image
    // is 25 pixels wide, so the last block column is only half covered and (24, 24) still falls in
    // block 8. With repeating, x = -1 becomes 24 and lands in block 2.
    const struct
    {
        int x, y, block;
    } samples[] = {{13, 21, 7}, {24, 24, 8}, {9, 9, 0}, {10, 0, 1}, {-1, 0, 2}};
    for (const auto& s : samples)
    {
        const ColorRGBAf c = GetImagePixel(astc.data(), 25, 25, kTexFormatASTC_RGBA_10x10, false, s.x, s.y);
        const int v = (s.block * 29 + 3) % 256;
        EXPECT_EQ(Floats(c), (std::array<float, 4>{v / 255.0f, 0.0f, 1.0f, (255 - v) / 255.0f}))
            << "pixel (" << s.x << ", " << s.y << ")";
    }

    // Other compressed formats: the reader's error and white.
    const std::vector<uint8_t> other(256, 0x11);
    for (TextureFormat format : {kTexFormatDXT1, kTexFormatPVRTC_RGBA4, kTexFormatEAC_R})
    {
        LogCapture log;
        EXPECT_EQ(Floats(GetImagePixel(other.data(), 8, 8, format, true, 1, 1)), (std::array<float, 4>{1, 1, 1, 1}));
        EXPECT_EQ(Floats(GetImagePixelBilinear(other.data(), 8, 8, format, true, 0.5f, 0.5f)),
                  (std::array<float, 4>{1, 1, 1, 1}));
        // Two messages for two calls: the bilinear sample needs four pixels but must log its error
        // once, not once per pixel.
        EXPECT_EQ(log.Messages(), (std::vector<std::string>{kReaderText, kReaderText})) << "format " << format;
    }
}

TEST(Textures_ImagePixelAccess, BilinearSamplesHaveNoHalfPixelOffset)
{
    // Two pixels in a single row: (0, 0.25, 1, 1) and (1, 0.75, 0, 0.5). With a height of 1 both
    // rows of a sample are the same row, so v has no influence. The components and the weights 0
    // and 0.5 are exact in binary, which allows exact expectations.
    const std::vector<uint8_t> image = FloatBytes({0.0f, 0.25f, 1.0f, 1.0f, 1.0f, 0.75f, 0.0f, 0.5f});
    // u = 0.5 on two pixels is x = 1.0 exactly: pixel 1.
    for (bool clamp : {true, false})
        EXPECT_EQ(Floats(GetImagePixelBilinear(image.data(), 2, 1, kTexFormatRGBAFloat, clamp, 0.5f, 0.5f)),
                  (std::array<float, 4>{1.0f, 0.75f, 0.0f, 0.5f}))
            << "clamp " << clamp;
    // Repeating, u = 0.75 is x = 1.5: half pixel 1, half pixel 0.
    EXPECT_EQ(Floats(GetImagePixelBilinear(image.data(), 2, 1, kTexFormatRGBAFloat, false, 0.75f, 0.0f)),
              (std::array<float, 4>{0.5f, 0.5f, 0.5f, 0.75f}));
    // Clamping, the same sample stays on pixel 1.
    EXPECT_EQ(Floats(GetImagePixelBilinear(image.data(), 2, 1, kTexFormatRGBAFloat, true, 0.75f, 0.0f)),
              (std::array<float, 4>{1.0f, 0.75f, 0.0f, 0.5f}));
    // Far and non-finite coordinates stay inside the image.
    EXPECT_EQ(Floats(GetImagePixelBilinear(image.data(), 2, 1, kTexFormatRGBAFloat, false, 1.0e9f + 0.5f, 0.0f)),
              Floats(GetImagePixelBilinear(image.data(), 2, 1, kTexFormatRGBAFloat, false, 0.0f, 0.0f)));
    // In single precision 1.0e9f + 0.5f is 1.0e9f, so the check above samples x = 2e9, an even
    // number that repeats to column 0. Here the expected colour is exactly pixel 0, so neither the
    // infinity nor the NaN may reach the mixing weights; a NaN weight would make every component
    // NaN.
    EXPECT_EQ(Floats(GetImagePixelBilinear(image.data(), 2, 1, kTexFormatRGBAFloat, true, -INFINITY, NAN)),
              (std::array<float, 4>{0.0f, 0.25f, 1.0f, 1.0f}));
}

TEST(Textures_ImagePixelAccess, BilinearSamplesOfETCMatchTheDecodedImage)
{
    const std::vector<uint8_t> etc = UniformETCImage(3, 2);
    std::vector<uint8_t> decoded(12 * 8 * 4);
    // The decoded copy is the reference: sampling it as RGBA32 uses the same addressing and mixing
    // but no block decoding. ASSERT is needed because without the copy the comparisons would mean
    // nothing.
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatETC2_RGB, 12, 8, etc.data(), etc.size(), 12, 8, decoded.data()));
    for (bool clamp : {true, false})
    {
        // 3.5 / 12 puts x at about 3.5, between pixels 3 and 4 and so between two block columns.
        // 0.97 gives x = 11.64, whose right neighbour is outside the image and is wrapped or
        // clamped. 1.2 and -0.1 start outside.
        for (float u : {0.0f, 0.3f, 3.5f / 12.0f, 0.5f, 0.97f, 1.2f, -0.1f})
        {
            // 3.5 / 8 does the same for rows 3 and 4, so together with the matching u a sample
            // takes its pixels from four different blocks.
            for (float v : {0.0f, 0.25f, 3.5f / 8.0f, 0.99f, -0.3f})
            {
                EXPECT_EQ(Floats(GetImagePixelBilinear(etc.data(), 12, 8, kTexFormatETC2_RGB, clamp, u, v)),
                          Floats(GetImagePixelBilinear(decoded.data(), 12, 8, kTexFormatRGBA32, clamp, u, v)))
                    << "u " << u << " v " << v << " clamp " << clamp;
            }
        }
    }
}

// --- Rectangles ----------------------------------------------------------------

TEST(Textures_ImagePixelAccess, RectangleReadsReportTheLastFailingCheck)
{
    const std::vector<uint8_t> image(4 * 4 * 4, 0);
    // Several rectangles fail more than one check, which pins the order: for (-1, -2) the text
    // about y wins over the one about x, and for (-1, 3) with size 2 x 2 the upper bound of y wins
    // over the negative x. In the INT_MAX cases the sum of position and size does not fit in an
    // int, so the bounds must be compared without computing it in int; the message prints both
    // terms.
    const struct
    {
        int x, y, w, h;
        const char* message;
    } cases[] = {
        {0, 0, 0, 1, "Width and height must be positive"},
        {0, 0, 2, -1, "Width and height must be positive"},
        {-1, -2, 1, 1, "Texture rectangle is out of bounds (-2 < 0)"},
        {-1, 0, 1, 1, "Texture rectangle is out of bounds (-1 < 0)"},
        {3, 0, 2, 1, "Texture rectangle is out of bounds (3 + 2 > 4)"},
        {-1, 3, 2, 2, "Texture rectangle is out of bounds (3 + 2 > 4)"},
        {INT_MAX, 0, 1, 1, "Texture rectangle is out of bounds (2147483647 + 1 > 4)"},
        {0, 2, 1, INT_MAX, "Texture rectangle is out of bounds (2 + 2147483647 > 4)"},
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        // A read of the zeroed image would store 0, so the value 7 proves that the output was left
        // alone.
        std::vector<ColorRGBAf> colors(4, ColorRGBAf(7, 7, 7, 7));
        std::vector<ColorRGBA32> colors32(4, ColorRGBA32(7, 7, 7, 7));
        EXPECT_FALSE(GetImagePixels(image.data(), 4, 4, kTexFormatRGBA32, c.x, c.y, c.w, c.h, colors.data()));
        EXPECT_FALSE(GetImagePixels32(image.data(), 4, 4, kTexFormatRGBA32, c.x, c.y, c.w, c.h, colors32.data()));
        EXPECT_EQ(log.Messages(), (std::vector<std::string>{c.message, c.message}));
        EXPECT_EQ(Floats(colors[0]), (std::array<float, 4>{7, 7, 7, 7}));
        EXPECT_EQ(Bytes(colors32[0]), (std::array<int, 4>{7, 7, 7, 7}));
    }
}

TEST(Textures_ImagePixelAccess, RectangleReadsByFormat)
{
    // RGB565 3 x 2: pixel i holds i x 0x0841 (r = g / 2 = b = i).
    std::vector<uint8_t> rgb565(3 * 2 * 2);
    // 0x0841 holds r = 1, g = 2, b = 1, and up to i = 5 the product carries nothing into a
    // neighbouring field: pixel 5 is 0x2945 with r = 5, g = 10, b = 5.
    for (int i = 0; i < 6; ++i)
    {
        const uint16_t v = static_cast<uint16_t>(i * 0x0841);
        std::memcpy(&rgb565[i * 2], &v, 2);
    }
    std::vector<ColorRGBA32> out32(4);
    ASSERT_TRUE(GetImagePixels32(rgb565.data(), 3, 2, kTexFormatRGB565, 1, 0, 2, 2, out32.data()));
    // Columns 1 and 2 of rows 0 and 1 in an image three pixels wide. Output is packed to the width
    // of the rectangle, not of the image.
    const int order[4] = {1, 2, 4, 5};
    for (int k = 0; k < 4; ++k)
    {
        const int i = order[k];
        // Bit replication: pixel 5 gives r = (5 << 3) | (5 >> 2) = 41 and g = (10 << 2) | (10 >>
        // 4) = 40.
        const int r = (i << 3) | (i >> 2), g = (2 * i << 2) | (2 * i >> 4);
        EXPECT_EQ(Bytes(out32[k]), (std::array<int, 4>{r, g, r, 255})) << "pixel " << i;
    }

    // RGBAFloat copies exactly, NaN payloads and out-of-range values included.
    const float nan = std::bit_cast<float>(0x7FC01234u);
    const std::vector<uint8_t> floats = FloatBytes({1, 2, 3, 4, nan, -5.0f, 1e30f, 0.5f});
    std::vector<ColorRGBAf> outFloats(2);
    ASSERT_TRUE(GetImagePixels(floats.data(), 2, 1, kTexFormatRGBAFloat, 0, 0, 2, 1, outFloats.data()));
    // Compared as memory because NaN is unequal to itself and because the payload 0x1234 must
    // survive, which a conversion or arithmetic on the way might not preserve.
    EXPECT_EQ(std::memcmp(outFloats.data(), floats.data(), floats.size()), 0);

    // ETC rectangles through the block decoder.
    const std::vector<uint8_t> etc = UniformETCImage(3, 3);
    std::vector<ColorRGBA32> etcOut(6 * 5);
    // Columns 3 to 8 touch three block columns and rows 2 to 6 touch two block rows, so partly
    // covered blocks occur on every side. Output pixel (0, 2) is image pixel (3, 4), which is in
    // block 3.
    ASSERT_TRUE(GetImagePixels32(etc.data(), 12, 12, kTexFormatETC2_RGB, 3, 2, 6, 5, etcOut.data()));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(Bytes(etcOut[y * 6 + x]), UniformETCColour(((y + 2) / 4) * 3 + (x + 3) / 4))
                << "pixel (" << x << ", " << y << ")";

    // Formats the rectangle readers do not take, a partial PVRTC rectangle and
    // ASTC: the reader's error.
    const std::vector<uint8_t> any(512, 0x5A);
    const struct
    {
        TextureFormat format;
        int w, h;
    } refused[] = {{kTexFormatARGB4444, 2, 2}, {kTexFormatRHalf, 2, 2}, {kTexFormatBGR24, 2, 2},
                   {kTexFormatPVRTC_RGBA4, 8, 7}, {kTexFormatASTC_RGB_4x4, 2, 2}, {kTexFormatDXT5, 4, 4}};
    // These rectangles all lie inside the 8 x 8 image, so the refusal can only come from the
    // format or, for PVRTC, from the missing eighth row.
    for (const auto& r : refused)
    {
        LogCapture log;
        std::vector<ColorRGBAf> colors(64);
        EXPECT_FALSE(GetImagePixels(any.data(), 8, 8, r.format, 0, 0, r.w, r.h, colors.data())) << "format " << r.format;
        EXPECT_EQ(log.Messages(), std::vector<std::string>{kReaderText}) << "format " << r.format;
    }

    // The whole PVRTC image is read.
    std::vector<uint8_t> decoded(8 * 8 * 4);
    // An 8 x 8 PVRTC image at 4 bits per pixel takes 32 bytes, so only the start of the buffer is
    // used.
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatPVRTC_RGBA4, 8, 8, any.data(), 32, 8, 8, decoded.data()));
    std::vector<ColorRGBAf> pvrtc(64);
    ASSERT_TRUE(GetImagePixels(any.data(), 8, 8, kTexFormatPVRTC_RGBA4, 0, 0, 8, 8, pvrtc.data()));
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(pvrtc[i].g, decoded[i * 4 + 1] / 255.0f) << "pixel " << i;
}

TEST(Textures_ImagePixelAccess, SetImagePixelsChecksInOrderAndWritesNothingOnFailure)
{
    std::vector<uint8_t> image(4 * 4 * 4, 0x3C);
    const std::vector<uint8_t> original = image;
    const std::vector<ColorRGBAf> colors(16, ColorRGBAf(1, 0, 0, 1));
    // Cases that break several rules show which check comes first: the ETC2 one also has no size,
    // no colours and a position outside, and the one with three colours also starts at x = -1.
    // 65536 x 65536 is 2^32, which is 0 in 32 bits, so the number of colours needed must be
    // computed in a wider type or 16 colours would seem enough. BGRA32, ARGB4444 and RGBFloat are
    // refused here although WritePixelColor accepts them.
    const struct
    {
        TextureFormat format;
        int x, y, w, h, count;
        const char* message;
    } cases[] = {
        {kTexFormatETC2_RGB, 9, 9, 0, 0, 0, kWriterText},  // compressed comes first
        {kTexFormatRGBA32, 0, 0, 0, 2, 16, "Width and height must be positive"},
        {kTexFormatRGBA32, -1, 0, 2, 2, 3, "Array size must be at least width*height"},
        {kTexFormatRGBA32, -1, 0, 2, 2, 4, "Texture rectangle is out of bounds"},
        {kTexFormatRGBA32, 3, 0, 2, 2, 4, "Texture rectangle is out of bounds"},
        {kTexFormatRGBA32, INT_MAX - 1, 0, 4, 1, 4, "Texture rectangle is out of bounds"},
        {kTexFormatRGBA32, 0, 0, 65536, 65536, 16, "Array size must be at least width*height"},
        {kTexFormatBGRA32, 0, 0, 2, 2, 4, kWriterText},  // passes the checks, then the format
        {kTexFormatARGB4444, 0, 0, 2, 2, 4, kWriterText},
        {kTexFormatRGBFloat, 0, 0, 1, 1, 1, kWriterText},
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        EXPECT_FALSE(SetImagePixels(image.data(), 4, 4, c.format, c.x, c.y, c.w, c.h, c.count, colors.data()));
        EXPECT_EQ(log.Messages(), std::vector<std::string>{c.message}) << "format " << c.format;
        // The image is shared by all the cases, so it has to be unchanged after each one.
        EXPECT_EQ(image, original);
    }
}

TEST(Textures_ImagePixelAccess, SetImagePixelsWritesOnlyTheRectangle)
{
    // RGB565, 3 x 3, the middle column's lower two pixels.
    std::vector<uint8_t> rgb565(3 * 3 * 2, 0xAB);
    const std::vector<ColorRGBAf> two = {ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f), ColorRGBAf(0.0f, 0.0f, 1.0f, 0.0f)};
    ASSERT_TRUE(SetImagePixels(rgb565.data(), 3, 3, kTexFormatRGB565, 1, 0, 1, 2, 2, two.data()));
    // The rectangle is column 1 of rows 0 and 1, so pixels 1 and 4 of the 3 x 3 image. They become
    // 0xFC00 (r = 31, g = 32) and 0x001F (b = 31); the others keep the fill 0xABAB, which shows
    // that the rows are stepped by the image width and not the rectangle width.
    for (int i = 0; i < 9; ++i)
    {
        const uint16_t v = static_cast<uint16_t>(rgb565[i * 2] | rgb565[i * 2 + 1] << 8);
        const uint16_t expected = i == 1 ? 0xFC00 : (i == 4 ? 0x001F : 0xABAB);
        EXPECT_EQ(v, expected) << "pixel " << i;
    }

    // Float formats copy the first components as given; halves truncate.
    const std::vector<ColorRGBAf> wide = {ColorRGBAf(-3.0f, 7.5f, NAN, 2.0f)};
    std::vector<uint8_t> rg(2 * 8, 0);
    ASSERT_TRUE(SetImagePixels(rg.data(), 2, 1, kTexFormatRGFloat, 1, 0, 1, 1, 1, wide.data()));
    // The first eight bytes are pixel 0, outside the rectangle. Then come -3.0 (0xC0400000) and
    // 7.5 (0x40F00000), low byte first; the NaN and the 2.0 are dropped because the format has two
    // channels.
    EXPECT_EQ(rg, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0xC0, 0, 0, 0xF0, 0x40}));
    std::vector<uint8_t> rgba(16, 0);
    ASSERT_TRUE(SetImagePixels(rgba.data(), 1, 1, kTexFormatRGBAFloat, 0, 0, 1, 1, 1, wide.data()));
    EXPECT_EQ(std::memcmp(rgba.data(), wide.data(), 16), 0);
    const float belowHalfStep = 1.0f + 1.0f / 1024.0f - 1.0f / 1048576.0f;
    const std::vector<ColorRGBAf> almostOne = {ColorRGBAf(belowHalfStep, 0, 0, 0)};
    std::vector<uint8_t> half(2, 0);
    ASSERT_TRUE(SetImagePixels(half.data(), 1, 1, kTexFormatRHalf, 0, 0, 1, 1, 1, almostOne.data()));
    EXPECT_EQ(half, (std::vector<uint8_t>{0x00, 0x3C}));
}

TEST(Textures_ImagePixelAccess, RegionsWidenToWholeBlocks)
{
    // ETC: (5, 2) size 4 x 5 on 12 x 12 covers block columns 1-2 and rows 0-1.
    const std::vector<uint8_t> etc = UniformETCImage(3, 3);
    // Reused by every call below. A successful call hands over a new buffer, so the previous one
    // must be freed first or its address is lost.
    DecompressedImageRegion region;
    ASSERT_TRUE(DecompressImageRegion(etc.data(), etc.size(), 12, 12, kTexFormatETC2_RGB, 5, 2, 4, 5, region));
    EXPECT_EQ((std::array<int, 5>{region.originX, region.originY, region.rowWidth, region.rows, region.blockSize}),
              (std::array<int, 5>{4, 0, 8, 8, 4}));
    for (int y = 0; y < 8; ++y)
    {
        for (int x = 0; x < 8; ++x)
        {
            const uint8_t* p = region.pixels + (y * region.rowWidth + x) * 4;
            // The buffer starts at block column 1, hence the + 1: its first pixel belongs to block
            // 1 and pixel (0, 4) to block 4.
            EXPECT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}), UniformETCColour((y / 4) * 3 + 1 + x / 4));
        }
    }
    FreeLabeled(region.pixels, kMemTempAlloc);

    // ASTC 10 x 10: (13, 21) size 2 x 2 is block (1, 2) alone.
    const std::vector<uint8_t> astc = ASTCVoidExtentGrid(3, 3);
    // The block spans rows 20 to 29 while the image ends at row 24. The buffer still holds all ten
    // rows, so a caller must not take its size for the part that lies inside the image.
    ASSERT_TRUE(DecompressImageRegion(astc.data(), astc.size(), 25, 25, kTexFormatASTC_RGB_10x10, 13, 21, 2, 2, region));
    EXPECT_EQ((std::array<int, 5>{region.originX, region.originY, region.rowWidth, region.rows, region.blockSize}),
              (std::array<int, 5>{10, 20, 10, 10, 10}));
    // The first byte is the red of block 7: 7 x 29 + 3 = 206.
    EXPECT_EQ(region.pixels[0], (7 * 29 + 3) % 256);
    FreeLabeled(region.pixels, kMemTempAlloc);

    // PVRTC: the whole image.
    const std::vector<uint8_t> pvrtc(32, 0x21);
    // A PVRTC pixel is interpolated from neighbouring blocks, so even a 1 x 1 request yields the
    // whole image with its origin at (0, 0).
    ASSERT_TRUE(DecompressImageRegion(pvrtc.data(), pvrtc.size(), 8, 8, kTexFormatPVRTC_RGB4, 3, 3, 1, 1, region));
    EXPECT_EQ((std::array<int, 4>{region.originX, region.originY, region.rowWidth, region.rows}),
              (std::array<int, 4>{0, 0, 8, 8}));
    FreeLabeled(region.pixels, kMemTempAlloc);

    // Refused: rectangles outside, data short of the blocks, formats without a decoder.
    EXPECT_FALSE(DecompressImageRegion(etc.data(), etc.size(), 12, 12, kTexFormatETC2_RGB, 10, 0, 4, 1, region));
    EXPECT_FALSE(DecompressImageRegion(etc.data(), etc.size(), 12, 12, kTexFormatETC2_RGB, -1, 0, 1, 1, region));
    EXPECT_FALSE(DecompressImageRegion(etc.data(), etc.size(), 12, 12, kTexFormatETC2_RGB, 0, 0, 0, 1, region));
    // The nine blocks of 8 bytes take 72 bytes. This rectangle is block 8, bytes 64 to 71, so a
    // single missing byte is enough for a refusal.
    EXPECT_FALSE(DecompressImageRegion(etc.data(), etc.size() - 1, 12, 12, kTexFormatETC2_RGB, 8, 8, 4, 4, region));
    // Blocks 6 and 7 end at byte 64, exactly the size passed. The size is checked against the
    // blocks the rectangle needs, not against the whole image.
    EXPECT_TRUE(DecompressImageRegion(etc.data(), etc.size() - 8, 12, 12, kTexFormatETC2_RGB, 0, 8, 8, 4, region));
    FreeLabeled(region.pixels, kMemTempAlloc);
    // All nine blocks of 16 bytes are needed, 144 in total, and only 100 are offered.
    EXPECT_FALSE(DecompressImageRegion(astc.data(), 100, 25, 25, kTexFormatASTC_RGB_10x10, 0, 0, 25, 25, region));
    EXPECT_FALSE(DecompressImageRegion(etc.data(), etc.size(), 12, 12, kTexFormatDXT1, 0, 0, 4, 4, region));
    EXPECT_FALSE(DecompressImageRegion(etc.data(), etc.size(), 12, 12, kTexFormatRGBA32, 0, 0, 4, 4, region));
    // After a refusal the pointer is null even though earlier calls had filled the same region, so
    // it cannot be mistaken for a buffer to read or free.
    EXPECT_EQ(region.pixels, nullptr);
}
