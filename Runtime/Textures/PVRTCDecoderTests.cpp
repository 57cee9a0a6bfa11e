// PVRTC blocks built from their fields; expected colours worked out by hand:
// uniform blocks give the colours exactly, one odd block shows the twiddled
// block order and the wrap-around weights of the colour upscale.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "Runtime/Textures/CompressedTextureDecoders.h"
#include "Runtime/Textures/TextureDecompression.h"
#include "Runtime/Textures/Testing/CompressedBlockTestSupport.h"

namespace
{
std::vector<uint8_t> DecodePVRTCPixels(TextureFormat format, int width, int height, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> out(static_cast<size_t>(width) * height * 4, 0xCD);
    EXPECT_TRUE(DecompressNativeTextureFormat(format, width, height, data.data(), data.size(), width, height, out.data()));
    return out;
}

std::array<int, 4> PVRTCPixel(const std::vector<uint8_t>& pixels, int width, int x, int y)
{
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// 4 bpp modulation word with index (x + y) & 3 at pixel (x, y).
uint32_t DiagonalModulation4bpp()
{
    uint32_t word = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            word |= static_cast<uint32_t>((x + y) & 3) << (2 * (y * 4 + x));
    return word;
}
}  // namespace

TEST(Textures_PVRTCDecoder, TwiddledOrderPutsYInTheLowBitAndTheLongerSideOnTop)
{
    using texturedecoders::PVRTCTwiddledIndex;
    EXPECT_EQ(PVRTCTwiddledIndex(2, 2, 0, 1), 1u);
    EXPECT_EQ(PVRTCTwiddledIndex(2, 2, 1, 0), 2u);
    EXPECT_EQ(PVRTCTwiddledIndex(4, 4, 3, 2), 0b1110u);
    EXPECT_EQ(PVRTCTwiddledIndex(4, 4, 1, 3), 0b0111u);
    // 4 x 2 blocks: one interleaved pair, then x >> 1.
    EXPECT_EQ(PVRTCTwiddledIndex(4, 2, 2, 0), 4u);
    EXPECT_EQ(PVRTCTwiddledIndex(4, 2, 3, 1), 7u);
    // 2 x 4 blocks: y >> 1 on top.
    EXPECT_EQ(PVRTCTwiddledIndex(2, 4, 0, 2), 4u);
    EXPECT_EQ(PVRTCTwiddledIndex(2, 4, 1, 3), 7u);
}

TEST(Textures_PVRTCDecoder, UniformBlocksGiveTheirColoursExactly)
{
    // A: opaque (31, 16, 5 of 4 bits) -> (255, 132, 82, 255). B: translucent
    // alpha 5, (9, 0, 15) -> (156, 0, 255, 170). Standard weights 0, 3, 5, 8.
    const uint32_t colorA = blocktest::PVRTCOpaqueA(31, 16, 5);
    const uint32_t colorB = blocktest::PVRTCTranslucentB(5, 9, 0, 15);
    std::vector<uint8_t> data;
    for (int i = 0; i < 4; ++i)
        blocktest::AppendPVRTCBlock(data, DiagonalModulation4bpp(), colorA, colorB, false);

    const std::array<int, 4> standard[4] = {
        {255, 132, 82, 255}, {217, 82, 146, 223}, {193, 49, 190, 201}, {156, 0, 255, 170}};
    const std::vector<uint8_t> rgba = DecodePVRTCPixels(kTexFormatPVRTC_RGBA4, 8, 8, data);
    const std::vector<uint8_t> rgb = DecodePVRTCPixels(kTexFormatPVRTC_RGB4, 8, 8, data);
    for (int y = 0; y < 8; ++y)
    {
        for (int x = 0; x < 8; ++x)
        {
            const std::array<int, 4>& e = standard[(x + y) & 3];
            EXPECT_EQ(PVRTCPixel(rgba, 8, x, y), e) << "pixel (" << x << ", " << y << ")";
            EXPECT_EQ(PVRTCPixel(rgb, 8, x, y), (std::array<int, 4>{e[0], e[1], e[2], 255}))
                << "colour-only format, pixel (" << x << ", " << y << ")";
        }
    }

    // The mode bit selects punch-through: weights 0, 4, 4, 8, index 2 transparent.
    std::vector<uint8_t> punch;
    for (int i = 0; i < 4; ++i)
        blocktest::AppendPVRTCBlock(punch, DiagonalModulation4bpp(), colorA, colorB, true);
    const std::array<int, 4> punchThrough[4] = {
        {255, 132, 82, 255}, {205, 66, 168, 212}, {205, 66, 168, 0}, {156, 0, 255, 170}};
    const std::vector<uint8_t> punched = DecodePVRTCPixels(kTexFormatPVRTC_RGBA4, 8, 8, punch);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(PVRTCPixel(punched, 8, x, y), punchThrough[(x + y) & 3]) << "pixel (" << x << ", " << y << ")";
}

TEST(Textures_PVRTCDecoder, OddBlockShowsBlockOrderAndWrapAroundWeights)
{
    // Black everywhere except colour A of block (1, 0), stored third (index
    // 2). Its red spreads from its centre (6, 2) bilinearly over 4 pixels in
    // each direction, wrapping around the 8 x 8 image; modulation 0 shows A.
    std::vector<uint8_t> data;
    for (int index = 0; index < 4; ++index)
    {
        const uint32_t a = index == 2 ? blocktest::PVRTCOpaqueA(31, 0, 0) : blocktest::PVRTCOpaqueA(0, 0, 0);
        blocktest::AppendPVRTCBlock(data, 0, a, blocktest::PVRTCOpaqueB(0, 0, 0), false);
    }
    const int red[8][8] = {
        {63, 31, 0, 31, 63, 95, 127, 95},     {95, 47, 0, 47, 95, 143, 191, 143},
        {127, 63, 0, 63, 127, 191, 255, 191}, {95, 47, 0, 47, 95, 143, 191, 143},
        {63, 31, 0, 31, 63, 95, 127, 95},     {31, 15, 0, 15, 31, 47, 63, 47},
        {0, 0, 0, 0, 0, 0, 0, 0},             {31, 15, 0, 15, 31, 47, 63, 47},
    };
    const std::vector<uint8_t> pixels = DecodePVRTCPixels(kTexFormatPVRTC_RGBA4, 8, 8, data);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(PVRTCPixel(pixels, 8, x, y), (std::array<int, 4>{red[y][x], 0, 0, 255}))
                << "pixel (" << x << ", " << y << ")";
}

TEST(Textures_PVRTCDecoder, NonSquareGridsTwiddleTheLongerSideAbove)
{
    struct Case
    {
        int width, height, oddIndex, centreX, centreY;
    };
    // 16 x 8: 4 x 2 blocks, block (2, 0) is index 4; 8 x 16: 2 x 4 blocks,
    // block (0, 2) is index 4.
    const Case cases[] = {{16, 8, 4, 10, 2}, {8, 16, 4, 2, 10}};
    for (const Case& c : cases)
    {
        std::vector<uint8_t> data;
        for (int index = 0; index < 8; ++index)
        {
            const uint32_t a = index == c.oddIndex ? blocktest::PVRTCOpaqueA(31, 0, 0) : blocktest::PVRTCOpaqueA(0, 0, 0);
            blocktest::AppendPVRTCBlock(data, 0, a, blocktest::PVRTCOpaqueB(0, 0, 0), false);
        }
        const std::vector<uint8_t> pixels = DecodePVRTCPixels(kTexFormatPVRTC_RGBA4, c.width, c.height, data);
        for (int y = 0; y < c.height; ++y)
        {
            for (int x = 0; x < c.width; ++x)
            {
                const int r = PVRTCPixel(pixels, c.width, x, y)[0];
                if (x == c.centreX && y == c.centreY)
                    EXPECT_EQ(r, 255) << c.width << " x " << c.height;
                else
                    EXPECT_LT(r, 255) << c.width << " x " << c.height << " pixel (" << x << ", " << y << ")";
            }
        }
    }
}

TEST(Textures_PVRTCDecoder, TwoBitsPerPixelModulationModes)
{
    // Every block black (A) and white (B), 16 x 8 pixels (2 x 2 blocks of 8 x 4).
    const uint32_t black = blocktest::PVRTCOpaqueA(0, 0, 0);
    const uint32_t white = blocktest::PVRTCOpaqueB(31, 31, 31);
    auto decode = [&](uint32_t modulation, bool modeBit) {
        std::vector<uint8_t> data;
        for (int i = 0; i < 4; ++i)
            blocktest::AppendPVRTCBlock(data, modulation, black, white, modeBit);
        return DecodePVRTCPixels(kTexFormatPVRTC_RGBA2, 16, 8, data);
    };

    // Direct: one bit per pixel, odd columns set.
    {
        const std::vector<uint8_t> pixels = decode(0xAAAAAAAAu, false);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                EXPECT_EQ(PVRTCPixel(pixels, 16, x, y), (std::array<int, 4>{x & 1 ? 255 : 0, x & 1 ? 255 : 0, x & 1 ? 255 : 0, 255}))
                    << "direct, pixel (" << x << ", " << y << ")";
    }

    // Interpolated: the stored pixels (x + y even) hold weight 8 on even rows
    // and 0 on odd rows. The flag bits (0, and 20 when bit 0 is set) choose
    // how the others are filled; their own values come from bits 1 and 21.
    struct Mode
    {
        const char* name;
        uint32_t modulation;
        int evenRow, oddRow;  // expected grey of the filled pixels
    };
    const Mode modes[] = {
        {"horizontal and vertical", 0x00FF00FEu, 127, 127},  // (8 + 8 + 0 + 0 + 2) / 4 = 4
        {"horizontal", 0x00EF00FFu, 255, 0},
        {"vertical", 0x00FF00FFu, 0, 255},
    };
    for (const Mode& mode : modes)
    {
        const std::vector<uint8_t> pixels = decode(mode.modulation, true);
        for (int y = 0; y < 8; ++y)
        {
            for (int x = 0; x < 16; ++x)
            {
                const int grey = ((x + y) & 1) == 0 ? ((y & 1) == 0 ? 255 : 0) : ((y & 1) == 0 ? mode.evenRow : mode.oddRow);
                EXPECT_EQ(PVRTCPixel(pixels, 16, x, y), (std::array<int, 4>{grey, grey, grey, 255}))
                    << mode.name << ", pixel (" << x << ", " << y << ")";
            }
        }
    }
}

TEST(Textures_PVRTCDecoder, SmallImagesReadTwoBlocksASide)
{
    // A 4 x 4 image at 4 bpp and an 8 x 8 image at 2 bpp both read 2 x 2
    // blocks (32 bytes) and show the top-left part of the block grid's image.
    std::vector<uint8_t> data;
    for (int index = 0; index < 4; ++index)
        blocktest::AppendPVRTCBlock(data, 0x1B1B1B1Bu * static_cast<uint32_t>(index + 1),
                                    blocktest::PVRTCOpaqueA(index * 8, 31 - index * 8, 3),
                                    blocktest::PVRTCTranslucentB(index, 15, index * 4, 7), index == 3);
    const struct
    {
        TextureFormat format;
        int small, gridWidth, gridHeight;
    } cases[] = {{kTexFormatPVRTC_RGBA4, 4, 8, 8}, {kTexFormatPVRTC_RGBA2, 8, 16, 8}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(GetSoftwareDecodeSourceSize(c.format, c.small, c.small), 32u);
        const std::vector<uint8_t> full = DecodePVRTCPixels(c.format, c.gridWidth, c.gridHeight, data);
        const std::vector<uint8_t> part = DecodePVRTCPixels(c.format, c.small, c.small, data);
        for (int y = 0; y < c.small; ++y)
            for (int x = 0; x < c.small; ++x)
                EXPECT_EQ(PVRTCPixel(part, c.small, x, y), PVRTCPixel(full, c.gridWidth, x, y));

        std::vector<uint8_t> untouched(static_cast<size_t>(c.small) * c.small * 4, 0x5A);
        EXPECT_FALSE(DecompressNativeTextureFormat(c.format, c.small, c.small, data.data(), 31, c.small, c.small,
                                                   untouched.data()));
        EXPECT_EQ(untouched, std::vector<uint8_t>(untouched.size(), 0x5A));
    }
}
