/*
 * Checks the size arithmetic, the padding functions and the mip builder against hand-worked
 * numbers or a second computation. Expected mip levels are made with ImageRef's own bilinear
 * conversion, so these tests cover the layout, level order and slice averaging, not the filter
 * itself. Buffers are filled with marker bytes beforehand, so that a write in the wrong place, or
 * a missing one, shows up.
 */
#include "Runtime/Textures/MipChain.h"

#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/Testing/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

TEST(Textures_MipChain, MipMapCount)
{
    struct Case
    {
        int width, height, depth, count;
    };
    // The largest side alone decides: 300 lies between 256 and 512 and gives 9, and a depth of
    // 1024 gives 11 for a 1 x 1 image. The -1 is read as an unsigned number with all 32 bits set.
    const Case cases[] = {
        {1, 1, 1, 1}, {256, 64, 1, 9}, {300, 1, 1, 9}, {0, 0, 0, 0}, {0, 0, 1, 1},
        {2, 2, 2, 2}, {1, 1, 1024, 11}, {4096, 4096, 1, 13}, {-1, 1, 1, 32},
    };
    for (const Case& test : cases)
    {
        EXPECT_EQ(test.count, CalculateMipMapCount(test.width, test.height, test.depth))
            << test.width << "x" << test.height << "x" << test.depth;
    }
}

TEST(Textures_MipChain, ImageSizes)
{
    struct Case
    {
        int width, height;
        TextureFormat format;
        int bytes;
    };
    // Small sizes show the minimum block area of each format, such as 32 bytes for 1 x 1 PVRTC.
    // The last two entries straddle the limit: 32768 x 16384 x 4 is 2^31 and gives 0, while one
    // row less gives 2147352576 and fits.
    const Case cases[] = {
        {1, 1, kTexFormatPVRTC_RGB4, 32},   {2, 2, kTexFormatETC_RGB4, 8},     {13, 13, kTexFormatASTC_RGB_6x6, 144},
        {13, 13, kTexFormatASTC_RGBA_6x6, 144}, {5, 5, kTexFormatASTC_RGB_4x4, 64}, {24, 24, kTexFormatASTC_RGBA_12x12, 64},
        {5, 3, kTexFormatDXT1, 16},         {5, 3, kTexFormatDXT5, 32},        {8, 8, kTexFormatATC_RGBA8, 64},
        {1, 1, kTexFormatPVRTC_RGB2, 32},   {32, 16, kTexFormatPVRTC_RGBA2, 128},
        {1, 1, kTexFormatEAC_RG, 16},       {1, 1, kTexFormatCompressed4Bits, 8}, {4, 4, kTexFormatCompressed8Bits, 16},
        {3, 5, kTexFormatRGB24, 45},        {3, 5, kTexFormatOpaque16, 30},    {3, 5, kTexFormatRGBAFloat, 240},
        {4, 4, kTexFormatDXT1Crunched, 0},  {0, 4, kTexFormatRGBA32, 0},       {4, -4, kTexFormatRGBA32, 0},
        // Sizes above INT_MAX are answered as 0.
        {65536, 65536, kTexFormatRGBA32, 0}, {INT_MAX, INT_MAX, kTexFormatDXT5, 0}, {32768, 16384, kTexFormatRGBA32, 0},
        {32768, 16383, kTexFormatRGBA32, 32768 * 16383 * 4},
    };
    for (const Case& test : cases)
    {
        EXPECT_EQ(test.bytes, CalculateImageSize(test.width, test.height, test.format))
            << test.width << "x" << test.height << " " << imagetest::FormatName(test.format);
    }

    // A chain sums its levels, each at least 1 x 1.
    EXPECT_EQ(128 + 32 + 8 + 4, CalculateMipMapsSize(8, 4, kTexFormatRGBA32, 4));
    EXPECT_EQ(CalculateMipMapsSize(8, 4, kTexFormatRGBA32, 4), CalculateImageMipMapSize(8, 4, kTexFormatRGBA32));
    // The levels are 16 x 4, 8 x 2, 4 x 1, 2 x 1 and 1 x 1, or 4, 2, 1, 1 and 1 blocks of 16
    // bytes. The last three cost the same, since a block is the least a level can take.
    EXPECT_EQ(64 + 32 + 16 + 16 + 16, CalculateImageMipMapSize(16, 4, kTexFormatDXT5));
    EXPECT_EQ(4 * 1000, CalculateMipMapsSize(1, 1, kTexFormatRGBA32, 1000));  // past level 31 every level is 1 x 1
    EXPECT_EQ(0, CalculateMipMapsSize(8, 4, kTexFormatRGBA32, 0));
    EXPECT_EQ(0, CalculateMipMapsSize(0, 4, kTexFormatRGBA32, 3));
    EXPECT_EQ(0, CalculateImageMipMapSize(32768, 16383, kTexFormatRGBA32));  // level 0 fits, the chain does not
    // The sum is 16 bytes plus 4 for each further level, far above INT_MAX. It returns at once
    // because the levels past the 32nd are multiplied, not looped over.
    EXPECT_EQ(0, CalculateMipMapsSize(2, 2, kTexFormatRGBA32, INT_MAX));
}

TEST(Textures_MipChain, CopyCompressedImagePadded)
{
    // DXT1, 8-byte blocks: a 6 x 5 image (2 x 2 blocks) into an 8 x 12 grid (2 x 3 blocks)
    // and a 16 x 8 grid (4 x 2 blocks).
    std::vector<uint8_t> source(2 * 2 * 8);
    // Values 1 to 32 are distinct and non-zero, so a misplaced block or a zeroed byte cannot pass
    // for a correct copy.
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(i + 1);

    // 0xEE occurs neither in the source nor in cleared padding, so an untouched byte can be told
    // from both.
    std::vector<uint8_t> tall(2 * 3 * 8, 0xEE);
    CopyCompressedImagePadded(kTexFormatDXT1, source.data(), 6, 5, tall.data(), 8, 12, true);
    // Both grids are 2 blocks wide, so the two block rows stay contiguous and the whole source
    // compares as one run of 32 bytes. The third block row is padding.
    EXPECT_EQ(0, std::memcmp(tall.data(), source.data(), 32));
    for (size_t i = 32; i < tall.size(); ++i)
        EXPECT_EQ(0, tall[i]) << i;

    std::vector<uint8_t> wide(4 * 2 * 8, 0xEE);
    CopyCompressedImagePadded(kTexFormatDXT1, source.data(), 6, 5, wide.data(), 16, 8, false);
    EXPECT_EQ(0, std::memcmp(wide.data(), source.data(), 16));
    // A destination row is 4 blocks, or 32 bytes, and a source row 16, so the second source row
    // lands at offset 32.
    EXPECT_EQ(0, std::memcmp(wide.data() + 32, source.data() + 16, 16));
    EXPECT_EQ(0xEE, wide[16]);  // padding left as it was
    // The last byte of the grid lies in the padding of the second row.
    EXPECT_EQ(0xEE, wide[63]);

    // ASTC 5 x 5 (16-byte blocks): 7 x 7 is 2 x 2 blocks.
    std::vector<uint8_t> astc(2 * 2 * 16, 0x42);
    std::vector<uint8_t> astcOut(3 * 3 * 16, 0xEE);
    // 11 x 15 pixels make 3 x 3 blocks, so a row is 48 bytes: 32 copied and 16 cleared. The checks
    // look at both sides of that border, at the start of the second row and at the third row,
    // which is all padding.
    CopyCompressedImagePadded(kTexFormatASTC_RGBA_5x5, astc.data(), 7, 7, astcOut.data(), 11, 15, true);
    EXPECT_EQ(0x42, astcOut[0]);
    EXPECT_EQ(0x42, astcOut[31]);
    EXPECT_EQ(0, astcOut[32]);
    EXPECT_EQ(0x42, astcOut[48]);
    EXPECT_EQ(0, astcOut[2 * 48]);

    // A destination smaller than the source takes only what fits.
    std::vector<uint8_t> narrow(1 * 1 * 8 + 4, 0xEE);
    CopyCompressedImagePadded(kTexFormatDXT1, source.data(), 6, 5, narrow.data(), 4, 4, true);
    EXPECT_EQ(0, std::memcmp(narrow.data(), source.data(), 8));
    // A copy of the full 16-byte source row would have run over this guard byte.
    EXPECT_EQ(0xEE, narrow[8]);
}

TEST(Textures_MipChain, PadImageByEdgeReplication)
{
    ImageBuffer image(5, 4, kTexFormatRGB24);
    imagetest::FillImage(image, 11);
    // Kept as the reference, because the padding overwrites the image in place.
    ImageBuffer original;
    original.Assign(image);

    // Used size equal to the full size, or 0 in either direction: nothing changes.
    PadImageByEdgeReplication(image, 5, 4);
    PadImageByEdgeReplication(image, 0, 4);
    PadImageByEdgeReplication(image, 3, 0);
    EXPECT_TRUE(imagetest::SamePixels(original, image));

    // Columns 3 and 4 and rows 2 and 3 are to be filled from the 3 x 2 used area.
    PadImageByEdgeReplication(image, 3, 2);
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 5; ++x)
        {
            // Clamping the coordinates gives the source pixel directly: (4, 3) must equal (2, 1).
            // The used pixels map to themselves, so the loop also shows that they did not change.
            const int sx = x < 3 ? x : 2;
            const int sy = y < 2 ? y : 1;
            EXPECT_EQ(0, std::memcmp(image.GetRowPtr(y) + 3 * x, original.GetRowPtr(sy) + 3 * sx, 3)) << x << "," << y;
        }
    }

    // A used size beyond the image is the image.
    ImageBuffer other;
    other.Assign(original);
    PadImageByEdgeReplication(other, 50, 50);
    EXPECT_TRUE(imagetest::SamePixels(original, other));
}

TEST(Textures_MipChain, CreateMipMapsOfTwoDimensionalImages)
{
    // The formats cover plain bytes, packed 16-bit pixels, halves and floats.
    for (TextureFormat format : {kTexFormatRGBA32, kTexFormatRGB565, kTexFormatRGBAHalf, kTexFormatRFloat})
    {
        const int bpp = GetTextureFormatBytesPerPixel(format);
        // The 16 bytes behind the chain are a guard against writing past the last level.
        std::vector<uint8_t> chain(CalculateImageMipMapSize(13, 6, format) + 16, 0xDD);
        ImageRef level0(13, 6, 13 * bpp, format, chain.data());
        imagetest::FillImage(level0, 71);
        CreateMipMaps(chain.data(), 13, 6, 1, format);

        // Each level is the bilinear scaling of the one before.
        const uint8_t* level = chain.data();
        int w = 13, h = 6;
        // The sizes run 13 x 6, 6 x 3, 3 x 1, 1 x 1, so the loop checks three levels.
        while (w > 1 || h > 1)
        {
            const int nw = w / 2 > 0 ? w / 2 : 1;
            const int nh = h / 2 > 0 ? h / 2 : 1;
            ImageRef source(w, h, w * bpp, format, const_cast<uint8_t*>(level));
            ImageBuffer expected(nw, nh, format);
            // The source is the previous level as found in the chain, so a failure points at the
            // level that went wrong and does not carry on to the later ones.
            expected.ConvertInto(source, kImageBlitBilinear);
            // Levels lie one directly behind the other, without any alignment between them.
            const uint8_t* next = level + w * h * bpp;
            EXPECT_TRUE(imagetest::SamePixels(expected, ImageRef(nw, nh, nw * bpp, format, const_cast<uint8_t*>(next))))
                << imagetest::FormatName(format) << " level " << nw << "x" << nh;
            level = next;
            w = nw;
            h = nh;
        }
        // The first byte behind the chain must still hold the filler.
        EXPECT_EQ(0xDD, chain[CalculateImageMipMapSize(13, 6, format)]) << imagetest::FormatName(format);
    }
}

TEST(Textures_MipChain, CreateMipMapsOfVolumesAveragesSlicePairs)
{
    // RGBA32 bytes, RGBAHalf through float, RFloat as floats.
    for (TextureFormat format : {kTexFormatRGBA32, kTexFormatRGBAHalf, kTexFormatRFloat})
    {
        const int bpp = GetTextureFormatBytesPerPixel(format);
        // The depth is odd on purpose, so that one slice has no partner. The chain has three
        // levels: 4 x 2 x 3, 2 x 1 x 1 and 1 x 1 x 1.
        const int w = 4, h = 2, d = 3;
        const size_t level0Bytes = static_cast<size_t>(w) * h * d * bpp;
        const size_t level1Bytes = 2 * 1 * 1 * static_cast<size_t>(bpp);
        const size_t level2Bytes = 1 * 1 * 1 * static_cast<size_t>(bpp);
        std::vector<uint8_t> chain(level0Bytes + level1Bytes + level2Bytes);
        ImageRef volume(w, h * d, w * bpp, format, chain.data());  // the three slices as one tall image
        imagetest::FillImage(volume, 81);
        // Copied before the build, so the expected values come from the filled data even if the
        // builder were to damage level 0.
        std::vector<uint8_t> level0(chain.begin(), chain.begin() + level0Bytes);
        CreateMipMaps(chain.data(), w, h, d, format);

        // Level 1 (2 x 1 x 1): slices 0 and 1 scaled and averaged; slice 2 unused.
        ImageRef slice0(w, h, w * bpp, format, level0.data());
        ImageRef slice1(w, h, w * bpp, format, level0.data() + w * h * bpp);
        ImageBuffer a(2, 1, format), b(2, 1, format);
        a.ConvertInto(slice0, kImageBlitBilinear);
        b.ConvertInto(slice1, kImageBlitBilinear);
        std::vector<uint8_t> expected(level1Bytes);
        // The step is left to the branches, because a channel is 1, 2 or 4 bytes wide depending on
        // the format.
        for (size_t i = 0; i < level1Bytes;)
        {
            if (format == kTexFormatRGBA32)
            {
                // The shift rounds down, as the builder does; rounding to nearest would differ by
                // one for odd sums.
                expected[i] = static_cast<uint8_t>((a.GetImageData()[i] + b.GetImageData()[i]) >> 1);
                i += 1;
            }
            else if (format == kTexFormatRGBAHalf)
            {
                uint16_t ha, hb;
                std::memcpy(&ha, a.GetImageData() + i, 2);
                std::memcpy(&hb, b.GetImageData() + i, 2);
                // The conversion back to half has to truncate like the tables the builder uses, or
                // the last bit could differ.
                const uint16_t out = FloatToHalfTruncating((HalfToFloat(ha) + HalfToFloat(hb)) * 0.5f);
                std::memcpy(&expected[i], &out, 2);
                i += 2;
            }
            else
            {
                float fa, fb;
                std::memcpy(&fa, a.GetImageData() + i, 4);
                std::memcpy(&fb, b.GetImageData() + i, 4);
                const float out = (fa + fb) * 0.5f;
                std::memcpy(&expected[i], &out, 4);
                i += 4;
            }
        }
        EXPECT_EQ(0, std::memcmp(expected.data(), chain.data() + level0Bytes, level1Bytes)) << imagetest::FormatName(format);

        // Level 2 (1 x 1 x 1) is the 2D scaling of level 1, now of depth 1.
        ImageRef level1(2, 1, 2 * bpp, format, chain.data() + level0Bytes);
        ImageBuffer level2(1, 1, format);
        level2.ConvertInto(level1, kImageBlitBilinear);
        EXPECT_EQ(0, std::memcmp(level2.GetImageData(), chain.data() + level0Bytes + level1Bytes, level2Bytes))
            << imagetest::FormatName(format);
    }
}

TEST(Textures_MipChain, CreateMipMapsLeavesCompressedAndSingleLevelImagesAlone)
{
    // 64 bytes hold a whole 4 x 4 RGBA32 image and more than the DXT5 chain of three 16-byte
    // levels, so an unwanted level would change bytes that the loop looks at.
    std::vector<uint8_t> pixels(64, 0x21);
    CreateMipMaps(pixels.data(), 4, 4, 1, kTexFormatDXT5);
    // A 1 x 1 x 1 image has one level and therefore nothing to build.
    CreateMipMaps(pixels.data(), 1, 1, 1, kTexFormatRGBA32);
    CreateMipMaps(nullptr, 4, 4, 1, kTexFormatRGBA32);
    for (uint8_t b : pixels)
        ASSERT_EQ(0x21, b);
}
