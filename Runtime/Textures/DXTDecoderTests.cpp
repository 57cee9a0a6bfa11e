// S3TC blocks built from their fields, decoded through DecompressTextureImage;
// the expected colours are worked out by hand (565 bit replication, the
// thirds and halves between end points, the DXT5 alpha ramps).
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "Runtime/Textures/TextureDecompression.h"

namespace
{
typedef std::array<int, 4> DXTPixel;

DXTPixel DXTPixelAt(const std::vector<uint8_t>& pixels, int rowPixels, int x, int y)
{
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * rowPixels + x) * 4];
    return DXTPixel{p[0], p[1], p[2], p[3]};
}

// A colour block with the two 565 end points and index x of every pixel
// (x, y) taken from `indexOfColumn`.
std::vector<uint8_t> DXTColourBlock(uint16_t c0, uint16_t c1, const int indexOfColumn[4])
{
    uint8_t row = 0;
    for (int x = 0; x < 4; ++x)
        row = uint8_t(row | (indexOfColumn[x] << (2 * x)));
    return {uint8_t(c0), uint8_t(c0 >> 8), uint8_t(c1), uint8_t(c1 >> 8), row, row, row, row};
}

// A DXT5 alpha block whose pixel p has index p mod 8.
std::vector<uint8_t> DXT5AlphaRamp(uint8_t a0, uint8_t a1)
{
    uint64_t bits = 0;
    for (int p = 15; p >= 0; --p)
        bits = (bits << 3) | uint64_t(p % 8);
    std::vector<uint8_t> block = {a0, a1};
    for (int i = 0; i < 6; ++i)
        block.push_back(uint8_t(bits >> (8 * i)));
    return block;
}
}  // namespace

TEST(Textures_DXTDecoder, ColourBlocksInterpolateOrCutOut)
{
    const int columns[4] = {0, 1, 2, 3};
    struct Case
    {
        TextureFormat format;
        uint16_t c0, c1;
        DXTPixel expected[4];
    };
    // Red F800 and blue 001F: four colours when c0 > c1 (and always for the
    // colour part of DXT3 and DXT5); three and transparent black in DXT1
    // otherwise.
    const Case cases[] = {
        {kTexFormatDXT1, 0xF800, 0x001F, {{255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}}},
        {kTexFormatDXT1, 0x001F, 0xF800, {{0, 0, 255, 255}, {255, 0, 0, 255}, {127, 0, 127, 255}, {0, 0, 0, 0}}},
        {kTexFormatDXT3, 0x001F, 0xF800, {{0, 0, 255, 0}, {255, 0, 0, 0}, {85, 0, 170, 0}, {170, 0, 85, 0}}},
        // 565 replication: red 0x10 -> 132, green 0x20 -> 130, 0x3F -> 255.
        {kTexFormatDXT1, 0x8400, 0x07E0, {{132, 130, 0, 255}, {0, 255, 0, 255}, {88, 171, 0, 255}, {44, 213, 0, 255}}},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> block = DXTColourBlock(c.c0, c.c1, columns);
        if (c.format != kTexFormatDXT1)
            block.insert(block.begin(), 8, 0);  // DXT3 alpha 0 everywhere
        std::vector<uint8_t> out(64, 0xCD);
        ASSERT_TRUE(DecompressTextureImage(c.format, 4, 4, block.data(), block.size(), 4, 4, out.data()));
        for (int y = 0; y < 4; ++y)
        {
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(c.expected[x], DXTPixelAt(out, 4, x, y))
                    << "format " << c.format << " c0 " << c.c0 << " pixel (" << x << ", " << y << ")";
        }
    }
}

TEST(Textures_DXTDecoder, AlphaBlocksOfDXT3AndDXT5)
{
    const int allFirst[4] = {0, 0, 0, 0};
    const std::vector<uint8_t> white = DXTColourBlock(0xFFFF, 0x0000, allFirst);

    // DXT3: pixel p has the nibble p, alpha p x 17.
    std::vector<uint8_t> dxt3 = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
    dxt3.insert(dxt3.end(), white.begin(), white.end());
    std::vector<uint8_t> out(64);
    ASSERT_TRUE(DecompressTextureImage(kTexFormatDXT3, 4, 4, dxt3.data(), dxt3.size(), 4, 4, out.data()));
    for (int p = 0; p < 16; ++p)
        EXPECT_EQ((DXTPixel{255, 255, 255, p * 17}), DXTPixelAt(out, 4, p % 4, p / 4)) << "pixel " << p;

    // DXT5: eight values with a0 > a1, six and 0 and 255 otherwise.
    struct Case
    {
        uint8_t a0, a1;
        int values[8];
    };
    const Case cases[] = {
        {255, 0, {255, 0, 218, 182, 145, 109, 72, 36}},
        {0, 255, {0, 255, 51, 102, 153, 204, 0, 255}},
        {200, 100, {200, 100, 185, 171, 157, 142, 128, 114}},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> block = DXT5AlphaRamp(c.a0, c.a1);
        block.insert(block.end(), white.begin(), white.end());
        ASSERT_TRUE(DecompressTextureImage(kTexFormatDXT5, 4, 4, block.data(), block.size(), 4, 4, out.data()));
        for (int p = 0; p < 16; ++p)
            EXPECT_EQ(c.values[p % 8], DXTPixelAt(out, 4, p % 4, p / 4)[3])
                << "a0 " << int(c.a0) << " pixel " << p;
    }
}

TEST(Textures_DXTDecoder, ImagesWriteTheirOwnPixelsAndRefuseShortData)
{
    // 5 x 3 pixels: two blocks across, one down. The left block is red, the
    // right one blue; the destination is 6 pixels wide and keeps its spare
    // column and row.
    const int allFirst[4] = {0, 0, 0, 0};
    std::vector<uint8_t> data = DXTColourBlock(0xF800, 0x0000, allFirst);
    const std::vector<uint8_t> blue = DXTColourBlock(0x001F, 0x0000, allFirst);
    data.insert(data.end(), blue.begin(), blue.end());
    std::vector<uint8_t> out(6 * 4 * 4, 0xCD);
    ASSERT_TRUE(DecompressTextureImage(kTexFormatDXT1, 5, 3, data.data(), data.size(), 6, 4, out.data()));
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 6; ++x)
        {
            const DXTPixel expected = (x >= 5 || y >= 3) ? DXTPixel{0xCD, 0xCD, 0xCD, 0xCD}
                                      : x < 4            ? DXTPixel{255, 0, 0, 255}
                                                         : DXTPixel{0, 0, 255, 255};
            EXPECT_EQ(expected, DXTPixelAt(out, 6, x, y)) << "pixel (" << x << ", " << y << ")";
        }
    }

    // Short data, a destination smaller than the image, no data: refused,
    // nothing written.
    std::vector<uint8_t> untouched(out.size(), 0xAB);
    EXPECT_FALSE(DecompressTextureImage(kTexFormatDXT1, 5, 3, data.data(), data.size() - 1, 6, 4, untouched.data()));
    EXPECT_FALSE(DecompressTextureImage(kTexFormatDXT5, 4, 4, data.data(), data.size() - 1, 4, 4, untouched.data()));
    EXPECT_FALSE(DecompressTextureImage(kTexFormatDXT1, 5, 3, data.data(), data.size(), 4, 4, untouched.data()));
    EXPECT_FALSE(DecompressTextureImage(kTexFormatDXT1, 5, 3, nullptr, data.size(), 6, 4, untouched.data()));
    EXPECT_EQ(std::vector<uint8_t>(out.size(), 0xAB), untouched);

    // Pixel reads and image conversion keep their own decoders: no DXT there.
    EXPECT_FALSE(DecompressNativeTextureFormat(kTexFormatDXT1, 5, 3, data.data(), data.size(), 6, 4, out.data()));
}
