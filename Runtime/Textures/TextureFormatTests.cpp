/*
 * Pins down the format lookups with tables of expected values written out by hand, so a change to
 * a format's size, flags or layout shows up as a failed case. Most checks sweep the whole low
 * range of numbers, including unused and negative ones, and ABGR32, which lies far outside that
 * range at 1000, is checked by itself. The layout tests also compare two sources with each other:
 * the bytes per pixel of the size lookup and those stored in the layout. The tests share no state
 * and can run in any order.
 */
#include "Runtime/Textures/TextureFormat.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>

TEST(Textures_TextureFormat, BytesPerPixel)
{
    struct Case
    {
        TextureFormat format;
        int bytes;
    };
    // The bare numbers are values without a format: both ends of the gaps 24-27 and 37-40, the
    // neighbours of 61 and 1000, and negatives down to INT_MIN. They have to answer 0 instead of
    // reading outside a table.
    const Case cases[] = {
        {kTexFormatAlpha8, 1},     {kTexFormatARGB4444, 2},  {kTexFormatRGB24, 3},    {kTexFormatRGBA32, 4},
        {kTexFormatARGB32, 4},     {kTexFormatARGBFloat, 16}, {kTexFormatRGB565, 2},  {kTexFormatBGR24, 3},
        {kTexFormatR16, 2},        {kTexFormatRGBA4444, 2},  {kTexFormatBGRA32, 4},   {kTexFormatRHalf, 2},
        {kTexFormatRGHalf, 4},     {kTexFormatRGBAHalf, 8},  {kTexFormatRFloat, 4},   {kTexFormatRGFloat, 8},
        {kTexFormatRGBAFloat, 16}, {kTexFormatOpaque16, 2},  {kTexFormatNoStorage, 0}, {kTexFormatRGBFloat, 12},
        {kTexFormatABGR32, 4},     {kTexFormatNone, 0},      {24, 0},  {27, 0}, {37, 0}, {40, 0},
        {62, 0},                   {999, 0},                 {1001, 0}, {-1, 0}, {INT_MIN, 0},
    };
    for (const Case& test : cases)
        EXPECT_EQ(test.bytes, GetTextureFormatBytesPerPixel(test.format)) << test.format;
    // Every compressed format has no per-pixel size.
    for (TextureFormat format = 0; format < 62; ++format)
    {
        if (IsCompressedTextureFormat(format))
        {
            EXPECT_EQ(0, GetTextureFormatBytesPerPixel(format)) << format;
        }
    }

    // Three pixels of three bytes; the result has no padding to a row alignment.
    EXPECT_EQ(9, RowBytesForFormat(3, kTexFormatRGB24));
    EXPECT_EQ(0, RowBytesForFormat(0, kTexFormatRGB24));
    EXPECT_EQ(0, RowBytesForFormat(-4, kTexFormatRGB24));
    // 268435455 x 16 = 4294967280, which is above INT_MAX. Narrowed to int it would come out as
    // -16, so the lookup has to notice the overflow and answer 0.
    EXPECT_EQ(0, RowBytesForFormat(INT_MAX / 8, kTexFormatRGBAFloat));  // beyond 32 bits: no row
    // A compressed format has 0 bytes per pixel, so even a positive width gives no row size.
    EXPECT_EQ(0, RowBytesForFormat(100, kTexFormatDXT5));
}

TEST(Textures_TextureFormat, PropertiesByValue)
{
    // R16 (9) is in the set although it has no layout, and RGB565 (7) and Opaque16 (21) are not.
    const std::set<TextureFormat> alpha = {1, 2, 4, 5, 6, 9, 11, 12, 13, 14, 17, 20, 31, 33, 36, 46, 47,
                                           54, 55, 56, 57, 58, 59, 61};
    // Three ranges make up the accepted formats. The gaps 23-29 and 37-40 between them hold unused
    // numbers, but also RGBFloat and the two crunched formats, which have names and are still
    // refused.
    std::set<TextureFormat> valid;
    for (int f = 1; f <= 22; ++f)
        valid.insert(f);
    for (int f = 30; f <= 36; ++f)
        valid.insert(f);
    for (int f = 41; f <= 61; ++f)
        valid.insert(f);
    // The compressed formats missing here, PVRTC (30-33), ASTC (48-59) and the generic 60 and 61,
    // are expected to answer 1 like uncompressed ones.
    const std::set<TextureFormat> fourBlocks = {10, 11, 12, 28, 29, 34, 35, 36, 41, 42, 43, 44, 45, 46, 47};

    // Runs from two negative values to 63, two past the last low format, so that both edges of the
    // tables are crossed.
    for (TextureFormat f = -2; f < 64; ++f)
    {
        EXPECT_EQ(alpha.count(f) != 0, TextureFormatHasAlpha(f)) << f;
        EXPECT_EQ(valid.count(f) != 0, IsValidTextureFormat(f)) << f;
        EXPECT_EQ(fourBlocks.count(f) != 0 ? 4 : 1, GetTextureFormatBlockSize(f)) << f;
        EXPECT_EQ(f >= 15 && f <= 17, IsHalfFormat(f)) << f;
        EXPECT_EQ(f == 6 || f == 18 || f == 19 || f == 20 || f == 23, IsFloatFormat(f)) << f;
    }
    // R16 has alpha and ABGR32 has none, whatever their channels suggest.
    EXPECT_TRUE(TextureFormatHasAlpha(kTexFormatR16));
    // The sweep above stops at 63, so format 1000 needs checks of its own.
    EXPECT_FALSE(TextureFormatHasAlpha(kTexFormatABGR32));
    // Known to other lookups, refused by textures.
    EXPECT_FALSE(IsValidTextureFormat(kTexFormatRGBFloat));
    EXPECT_FALSE(IsValidTextureFormat(kTexFormatDXT1Crunched));
    EXPECT_FALSE(IsValidTextureFormat(kTexFormatDXT5Crunched));
    EXPECT_FALSE(IsValidTextureFormat(kTexFormatABGR32));
    EXPECT_EQ(1, GetTextureFormatBlockSize(kTexFormatABGR32));

    struct MinimumMip
    {
        TextureFormat format;
        int size;
    };
    // The minimum mip size is separate from the block size: the crunched formats 28 and 29 have
    // blocks of 4 but a minimum of 1, while 60 and 61 have block size 1 and a minimum of 8.
    const MinimumMip minimums[] = {
        {30, 16}, {31, 16}, {32, 8},  {33, 8}, {60, 8}, {61, 8}, {10, 4}, {12, 4}, {34, 4}, {36, 4},
        {41, 4},  {47, 4},  {28, 1},  {29, 1}, {48, 1}, {59, 1}, {4, 1},  {1000, 1}, {0, 1},
    };
    for (const MinimumMip& test : minimums)
        EXPECT_EQ(test.size, GetTextureFormatMinimumMipSize(test.format)) << test.format;
}

TEST(Textures_TextureFormat, ImageStorageFormats)
{
    for (TextureFormat f = -1; f < 64; ++f)
    {
        // Left out below 24 are 0, R16 (9), the DXT formats (10-12) and NoStorage (22).
        const bool expected = (f >= 1 && f <= 8) || (f >= 13 && f <= 21) || f == 23;
        EXPECT_EQ(expected, IsImageStorageFormat(f)) << f;
        // Every storable format but 21 has a layout of its size.
        const PixelLayout* layout = GetPixelLayout(f);
        // This works in both directions: a storable format without a layout fails, and so does a
        // layout returned for a format that no image view holds.
        EXPECT_EQ(expected && f != kTexFormatOpaque16, layout != nullptr) << f;
        if (layout != nullptr)
        {
            EXPECT_EQ(GetTextureFormatBytesPerPixel(f), layout->bytesPerPixel) << f;
        }
    }
    EXPECT_TRUE(IsImageStorageFormat(kTexFormatABGR32));
    EXPECT_FALSE(IsImageStorageFormat(1001));
}

TEST(Textures_TextureFormat, ChannelLayouts)
{
    // (bits, shift) of A, R, G, B; 0 bits for an absent channel.
    struct Case
    {
        TextureFormat format;
        int bits[4];
        int shifts[4];
    };
    // Bits and shifts are listed as A, R, G, B, the order of the channels array. For RGB565 the
    // row reads: no A, R 5 bits at 11, G 6 bits at 5, B 5 bits at 0.
    const Case cases[] = {
        {kTexFormatAlpha8, {8, 0, 0, 0}, {0, 0, 0, 0}},
        {kTexFormatARGB4444, {4, 4, 4, 4}, {12, 8, 4, 0}},
        {kTexFormatRGB24, {0, 8, 8, 8}, {0, 0, 8, 16}},
        {kTexFormatRGBA32, {8, 8, 8, 8}, {24, 0, 8, 16}},
        {kTexFormatARGB32, {8, 8, 8, 8}, {0, 8, 16, 24}},
        {kTexFormatRGB565, {0, 5, 6, 5}, {0, 11, 5, 0}},
        {kTexFormatBGR24, {0, 8, 8, 8}, {0, 16, 8, 0}},
        {kTexFormatRGBA4444, {4, 4, 4, 4}, {0, 12, 8, 4}},
        {kTexFormatBGRA32, {8, 8, 8, 8}, {24, 16, 8, 0}},
        {kTexFormatABGR32, {8, 8, 8, 8}, {0, 24, 16, 8}},
    };
    for (const Case& test : cases)
    {
        const PixelLayout* layout = GetPixelLayout(test.format);
        // An ASSERT ends the test here on null, because the lines below read through the pointer.
        ASSERT_NE(nullptr, layout) << test.format;
        EXPECT_EQ(PixelLayout::kInteger, layout->kind);
        for (int c = 0; c < 4; ++c)
        {
            EXPECT_EQ(test.bits[c], layout->channels[c].size) << test.format << " channel " << c;
            EXPECT_EQ(test.shifts[c], layout->channels[c].offset) << test.format << " channel " << c;
            // The mask is worked out again from the expected numbers, not from the layout's own
            // size and offset. G of RGB565 gives (64 - 1) << 5 = 0x7E0; an absent channel gives 0.
            const uint32_t mask = test.bits[c] ? ((1u << test.bits[c]) - 1u) << test.shifts[c] : 0u;
            EXPECT_EQ(mask, layout->channels[c].mask) << test.format << " channel " << c;
        }
    }

    // Component indices of A, R, G, B in float and half formats; -1 absent.
    struct FloatCase
    {
        TextureFormat format;
        PixelLayout::Kind kind;
        int index[4];
    };
    // RGBAFloat and ARGBFloat have the same size and kind, so the indices alone tell them apart:
    // alpha is component 3 in the first and 0 in the second.
    const FloatCase floatCases[] = {
        {kTexFormatRFloat, PixelLayout::kFloat32, {-1, 0, -1, -1}},
        {kTexFormatRGFloat, PixelLayout::kFloat32, {-1, 0, 1, -1}},
        {kTexFormatRGBFloat, PixelLayout::kFloat32, {-1, 0, 1, 2}},
        {kTexFormatRGBAFloat, PixelLayout::kFloat32, {3, 0, 1, 2}},
        {kTexFormatARGBFloat, PixelLayout::kFloat32, {0, 1, 2, 3}},
        {kTexFormatRHalf, PixelLayout::kFloat16, {-1, 0, -1, -1}},
        {kTexFormatRGHalf, PixelLayout::kFloat16, {-1, 0, 1, -1}},
        {kTexFormatRGBAHalf, PixelLayout::kFloat16, {3, 0, 1, 2}},
    };
    for (const FloatCase& test : floatCases)
    {
        const PixelLayout* layout = GetPixelLayout(test.format);
        ASSERT_NE(nullptr, layout) << test.format;
        EXPECT_EQ(test.kind, layout->kind) << test.format;
        for (int c = 0; c < 4; ++c)
        {
            const PixelLayout::Channel& ch = layout->channels[c];
            // For an absent channel size and mask are checked; the offset carries no meaning there
            // and is left out.
            if (test.index[c] < 0)
            {
                EXPECT_EQ(0, ch.size) << test.format << " channel " << c;
                EXPECT_EQ(0u, ch.mask) << test.format << " channel " << c;
                continue;
            }
            // In the float kinds the size is a presence flag and not a bit count, so it is 1 for
            // 16-bit and 32-bit channels alike.
            EXPECT_EQ(1, ch.size) << test.format << " channel " << c;
            EXPECT_EQ(test.index[c], ch.offset) << test.format << " channel " << c;
            EXPECT_EQ(1u << test.index[c], ch.mask) << test.format << " channel " << c;
        }
    }
}

TEST(Textures_TextureFormat, RenderTextureFormatPredicates)
{
    // Covers the whole range 0-22. The predicates overlap: 1 and 3 are depth formats and also need
    // half filtering, whereas 11, 12 and 14 belong to the float set alone.
    for (int f = 0; f < 23; ++f)
    {
        EXPECT_EQ(f == 1 || f == 3, IsDepthRenderTextureFormat(f)) << f;
        EXPECT_EQ(f == 1 || f == 2 || f == 3 || f == 13 || f == 15, RenderTextureFormatNeedsHalfFiltering(f)) << f;
        EXPECT_EQ(f == 11 || f == 12 || f == 14, IsFloatRenderTextureFormat(f)) << f;
    }
}
