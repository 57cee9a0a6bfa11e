// ETC1, ETC2 and EAC blocks packed from their bit fields, decoded through
// DecompressNativeTextureFormat; the expected colours are worked out by hand
// from the format's tables (modifier tables, distances, bit replication).
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "Runtime/Textures/TextureDecompression.h"
#include "Runtime/Textures/Testing/CompressedBlockTestSupport.h"

namespace
{
using blocktest::IndexGrid;

// Channels are int so that decoded bytes, widened to int, compare with them directly and print as
// numbers when a check fails.
struct ETCColour
{
    int r, g, b, a;
};

// Decodes one 4 x 4 block into 4 x 4 x 4 = 64 bytes. The block's own size is passed on, so the
// 8-byte colour formats and the 16-byte format with EAC alpha share this helper. A failed decode
// is reported but does not stop the test, so callers still get a full 64-byte vector to index.
std::vector<uint8_t> DecodeETCBlock(TextureFormat format, const std::vector<uint8_t>& block)
{
    // The 0xCD fill makes a pixel the decoder skips differ from the expected colours; a zero fill
    // would hide a skipped transparent pixel.
    std::vector<uint8_t> out(64, 0xCD);
    EXPECT_TRUE(DecompressNativeTextureFormat(format, 4, 4, block.data(), block.size(), 4, 4, out.data()));
    return out;
}

// Expects pixel (x, y) to be palette[idx[y][x]].
void ExpectPalettePixels(const std::vector<uint8_t>& pixels, const IndexGrid idx, const ETCColour palette[4], const char* what)
{
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            // The grid is indexed row first, so y comes before x here and in the index tables.
            const ETCColour& e = palette[idx[y][x]];
            // Four bytes per pixel and four pixels per row: pixel (1, 2) starts at byte (2 x 4 +
            // 1) x 4 = 36.
            const uint8_t* p = &pixels[(y * 4 + x) * 4];
            EXPECT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}), (std::array<int, 4>{e.r, e.g, e.b, e.a}))
                << what << " pixel (" << x << ", " << y << ") index " << idx[y][x];
        }
    }
}

// Each sub-block half sees every index.
const IndexGrid kDiagonalIndices = {{0, 1, 2, 3}, {1, 2, 3, 0}, {2, 3, 0, 1}, {3, 0, 1, 2}};
}  // namespace

// Checks that each half uses its own base colour and its own modifier table, and that both ends of
// the range clamp.
TEST(Textures_ETCDecoder, IndividualModeUsesTwoFourBitBasesSideBySide)
{
    // Bases 0xA5 0x0 -> (170, 85, 0) and 0x3CF -> (51, 204, 255); tables 2
    // (+-9, +-29) and 7 (+-47, +-183); no flip: columns 0-1 and 2-3.
    const uint64_t word = blocktest::ETCIndividualBlock(0xA, 0x5, 0x0, 0x3, 0xC, 0xF, 2, 7, false, kDiagonalIndices);
    // Indices 0 to 3 add the small step, add the large step, subtract the small one and subtract
    // the large one. For index 0 the left base gives 170 + 9 = 179, 85 + 9 = 94 and 0 + 9 = 9; for
    // index 2 blue is 0 - 9, clamped to 0.
    const ETCColour left[4] = {{179, 94, 9, 255}, {199, 114, 29, 255}, {161, 76, 0, 255}, {141, 56, 0, 255}};
    // Table 7 drives channels past both ends: index 1 gives green 204 + 183 = 387, stored as 255,
    // and index 3 gives red 51 - 183 = -132, stored as 0.
    const ETCColour right[4] = {{98, 251, 255, 255}, {234, 255, 255, 255}, {4, 157, 208, 255}, {0, 21, 72, 255}};
    // A block in individual mode means the same in ETC1 and ETC2, so both formats must give these
    // pixels.
    for (TextureFormat format : {kTexFormatETC_RGB4, kTexFormatETC2_RGB})
    {
        const std::vector<uint8_t> pixels = DecodeETCBlock(format, blocktest::BigEndianBytes(word));
        for (int y = 0; y < 4; ++y)
        {
            for (int x = 0; x < 4; ++x)
            {
                // Without the flip the halves stand side by side, so x alone chooses the palette.
                const ETCColour& e = (x < 2 ? left : right)[kDiagonalIndices[y][x]];
                const uint8_t* p = &pixels[(y * 4 + x) * 4];
                EXPECT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}), (std::array<int, 4>{e.r, e.g, e.b, e.a}))
                    << "format " << format << " pixel (" << x << ", " << y << ")";
            }
        }
    }
}

// The sums 17, 13 and 31 all stay within 0 to 31. That matters in ETC2, where a sum outside the
// range selects the T, H or planar mode instead. Five bits widen by repeating the top three: 20
// becomes 160 + 5 = 165.
TEST(Textures_ETCDecoder, DifferentialModeWithFlipSplitsRows)
{
    // Base (20, 10, 31) -> (165, 82, 255); + (-3, +3, 0) -> (17, 13, 31) ->
    // (140, 107, 255); tables 0 (+-2, +-8) and 4 (+-18, +-60); flip: rows 0-1
    // use the first base, rows 2-3 the second.
    const uint64_t word = blocktest::ETCDifferentialBlock(20, 10, 31, -3, 3, 0, 0, 4, true, kDiagonalIndices);
    // Blue starts at 255, so the positive steps clamp while the negative ones show: 255 - 2 = 253
    // and 255 - 8 = 247.
    const ETCColour first[4] = {{167, 84, 255, 255}, {173, 90, 255, 255}, {163, 80, 253, 255}, {157, 74, 247, 255}};
    const ETCColour second[4] = {{158, 125, 255, 255}, {200, 167, 255, 255}, {122, 89, 237, 255}, {80, 47, 195, 255}};
    const std::vector<uint8_t> pixels = DecodeETCBlock(kTexFormatETC2_RGB, blocktest::BigEndianBytes(word));
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            // With the flip set the halves are stacked, so y chooses the palette where the
            // individual-mode test uses x.
            const ETCColour& e = (y < 2 ? first : second)[kDiagonalIndices[y][x]];
            const uint8_t* p = &pixels[(y * 4 + x) * 4];
            EXPECT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}), (std::array<int, 4>{e.r, e.g, e.b, e.a}))
                << "pixel (" << x << ", " << y << ")";
        }
    }
}

// In T mode a pixel index names one of four paint colours directly, and there are no halves, so a
// single palette serves the whole block.
TEST(Textures_ETCDecoder, RedOverflowSelectsTMode)
{
    // C1 = (0xB, 0x2, 0xE) -> (187, 34, 238), C2 = (5, 9, 1) -> (85, 153, 17),
    // distance index 5 -> 32: paints C1, C2 + 32, C2, C2 - 32 (clamped).
    const uint64_t word = blocktest::ETCTModeBlock(0xB, 0x2, 0xE, 0x5, 0x9, 0x1, 5, kDiagonalIndices);
    // C2 + 32 gives (117, 185, 49). C2 - 32 gives (53, 121, -15), whose blue clamps to 0. C1 is
    // used as it is, without the distance.
    const ETCColour paint[4] = {{187, 34, 238, 255}, {117, 185, 49, 255}, {85, 153, 17, 255}, {53, 121, 0, 255}};
    ExpectPalettePixels(DecodeETCBlock(kTexFormatETC2_RGB, blocktest::BigEndianBytes(word)), kDiagonalIndices, paint, "T");
}

// The block stores only the two upper bits of the distance index, here 2. The lowest bit comes
// from comparing the colours, red first, so exchanging them moves the index from 2 x 2 + 0 = 4 to
// 2 x 2 + 1 = 5.
TEST(Textures_ETCDecoder, GreenOverflowSelectsHModeWithTheColourOrderAsDistanceBit)
{
    // C1 = (3, 10, 6) -> (51, 170, 102) below C2 = (12, 4, 9) -> (204, 68,
    // 153): distance index 0b100 = 4 -> 23; paints C1 + d, C1 - d, C2 + d, C2 - d.
    {
        const uint64_t word = blocktest::ETCHModeBlock(3, 10, 6, 12, 4, 9, 2, kDiagonalIndices);
        // Distance 23 around C1 gives red 51 + 23 = 74 and 51 - 23 = 28; around C2 it gives 204 +
        // 23 = 227 and 204 - 23 = 181.
        const ETCColour paint[4] = {{74, 193, 125, 255}, {28, 147, 79, 255}, {227, 91, 176, 255}, {181, 45, 130, 255}};
        ExpectPalettePixels(DecodeETCBlock(kTexFormatETC2_RGB, blocktest::BigEndianBytes(word)), kDiagonalIndices,
                            paint, "H, C1 < C2");
    }
    // The colours exchanged: C1 >= C2 sets the low bit, index 5 -> 32.
    {
        const uint64_t word = blocktest::ETCHModeBlock(12, 4, 9, 3, 10, 6, 2, kDiagonalIndices);
        // The pairs change places along with the colours, and the distance is now 32: red is 204 +
        // 32 = 236 and 204 - 32 = 172, then 51 + 32 = 83 and 51 - 32 = 19.
        const ETCColour paint[4] = {{236, 100, 185, 255}, {172, 36, 121, 255}, {83, 202, 134, 255}, {19, 138, 70, 255}};
        ExpectPalettePixels(DecodeETCBlock(kTexFormatETC2_RGB, blocktest::BigEndianBytes(word)), kDiagonalIndices,
                            paint, "H, C1 >= C2");
    }
}

// Planar blocks have no pixel indices: each colour is interpolated from three corner colours. Red
// and blue have 6 bits and green has 7, so 40 widens to 160 + 2 = 162 and green 64 to 128 + 1 =
// 129.
TEST(Textures_ETCDecoder, BlueOverflowSelectsPlanarMode)
{
    // O = (40, 64, 7) -> (162, 129, 28), H = (63, 0, 32) -> (255, 0, 130),
    // V = (0, 127, 16) -> (0, 255, 65); c(x, y) = (x(H - O) + y(V - O) + 4O + 2) >> 2.
    const uint64_t word = blocktest::ETCPlanarBlock(40, 64, 7, 63, 0, 32, 0, 127, 16);
    // Indexed [y][x][channel]. Red at x = 1, y = 0 is (93 + 648 + 2) >> 2 = 185; at x = 0, y = 1
    // it is (-162 + 648 + 2) >> 2 = 122. The two differ, so a decoder that swapped H and V would
    // fail.
    const int expected[4][4][3] = {
        {{162, 129, 28}, {185, 97, 54}, {209, 65, 79}, {232, 32, 105}},
        {{122, 161, 37}, {145, 128, 63}, {168, 96, 88}, {191, 64, 114}},
        {{81, 192, 47}, {104, 160, 72}, {128, 128, 98}, {151, 95, 123}},
        {{41, 224, 56}, {64, 191, 81}, {87, 159, 107}, {110, 127, 132}},
    };
    const std::vector<uint8_t> pixels = DecodeETCBlock(kTexFormatETC2_RGB, blocktest::BigEndianBytes(word));
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            const uint8_t* p = &pixels[(y * 4 + x) * 4];
            EXPECT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}),
                      (std::array<int, 4>{expected[y][x][0], expected[y][x][1], expected[y][x][2], 255}))
                << "pixel (" << x << ", " << y << ")";
        }
    }

    // O = 0, H = V = the maximum: (255 (x + y) + 2) >> 2 clamps from x + y = 5.
    const uint64_t clamping = blocktest::ETCPlanarBlock(0, 0, 0, 63, 127, 63, 63, 127, 63);
    // Indexed by x + y, which runs from 0 to 6. Sum 3 gives 767 >> 2 = 191, sum 4 gives 1022 >> 2
    // = 255 without clamping, and sum 5 gives 319, which must become 255 and not wrap.
    const int ramp[7] = {0, 64, 128, 191, 255, 255, 255};
    const std::vector<uint8_t> clamped = DecodeETCBlock(kTexFormatETC2_RGB, blocktest::BigEndianBytes(clamping));
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(clamped[(y * 4 + x) * 4 + c], ramp[x + y]) << "pixel (" << x << ", " << y << ")";
        }
    }
}

// In the punch-through format bit 33 is the opaque flag, where ETC2 RGB has the differential bit.
// With it set, one word must decode to the same 64 bytes in both formats, alpha included.
TEST(Textures_ETCDecoder, PunchThroughOpaqueBlocksDecodeAsETC2)
{
    const uint64_t word = blocktest::ETCDifferentialBlock(20, 10, 31, -3, 3, 0, 0, 4, true, kDiagonalIndices, 1);
    EXPECT_EQ(DecodeETCBlock(kTexFormatETC2_RGBA1, blocktest::BigEndianBytes(word)),
              DecodeETCBlock(kTexFormatETC2_RGB, blocktest::BigEndianBytes(word)));
}

// Runs the differential, T, H and planar modes with the opaque flag clear. A transparent pixel
// must be zero in colour as well as in alpha.
TEST(Textures_ETCDecoder, PunchThroughTransparentBlocks)
{
    // Differential, opaque flag clear: index 0 takes modifier 0, index 2 is
    // four zero bytes; indices 1 and 3 keep +-b.
    {
        const uint64_t word = blocktest::ETCDifferentialBlock(20, 10, 31, -3, 3, 0, 0, 4, false, kDiagonalIndices, 0);
        const std::vector<uint8_t> pixels = DecodeETCBlock(kTexFormatETC2_RGBA1, blocktest::BigEndianBytes(word));
        // With tables 0 and 4 as before, index 0 now gives the plain base (165, 82, 255) instead
        // of base + 2, while index 1 still adds 8 and index 3 still subtracts 8.
        const ETCColour left[4] = {{165, 82, 255, 255}, {173, 90, 255, 255}, {0, 0, 0, 0}, {157, 74, 247, 255}};
        const ETCColour right[4] = {{140, 107, 255, 255}, {200, 167, 255, 255}, {0, 0, 0, 0}, {80, 47, 195, 255}};
        for (int y = 0; y < 4; ++y)
        {
            for (int x = 0; x < 4; ++x)
            {
                // This block is built without the flip, so the two bases split by column, although
                // the other fields match those of the flipped test.
                const ETCColour& e = (x < 2 ? left : right)[kDiagonalIndices[y][x]];
                const uint8_t* p = &pixels[(y * 4 + x) * 4];
                EXPECT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}), (std::array<int, 4>{e.r, e.g, e.b, e.a}))
                    << "pixel (" << x << ", " << y << ")";
            }
        }
    }
    // A block whose bit 33 is clear is never individual in this format: the
    // same fields read as a transparent-capable differential block.
    {
        // Zero deltas and equal tables give both halves the same colours, so one palette covers
        // the block.
        const uint64_t word = blocktest::ETCDifferentialBlock(1, 1, 1, 0, 0, 0, 0, 0, false, kDiagonalIndices, 0);
        const std::vector<uint8_t> pixels = DecodeETCBlock(kTexFormatETC2_RGBA1, blocktest::BigEndianBytes(word));
        // Base 1 widens to 8, so index 3 gives 8 - 8 = 0 with alpha 255. Opaque black and the
        // transparent index 2 thus differ in alpha alone.
        const ETCColour palette[4] = {{8, 8, 8, 255}, {16, 16, 16, 255}, {0, 0, 0, 0}, {0, 0, 0, 255}};
        ExpectPalettePixels(pixels, kDiagonalIndices, palette, "differential");
    }
    // T and H modes: only paint colour 2 becomes transparent.
    {
        const uint64_t word = blocktest::ETCTModeBlock(0xB, 0x2, 0xE, 0x5, 0x9, 0x1, 5, kDiagonalIndices, 0);
        // The paints of the RGB T-mode test with only C2 itself replaced; C2 + 32 and C2 - 32
        // still derive from it.
        const ETCColour paint[4] = {{187, 34, 238, 255}, {117, 185, 49, 255}, {0, 0, 0, 0}, {53, 121, 0, 255}};
        ExpectPalettePixels(DecodeETCBlock(kTexFormatETC2_RGBA1, blocktest::BigEndianBytes(word)), kDiagonalIndices,
                            paint, "T");
    }
    {
        const uint64_t word = blocktest::ETCHModeBlock(3, 10, 6, 12, 4, 9, 2, kDiagonalIndices, 0);
        // Paint 2 is C2 + d in H mode. Index 0 keeps its distance here, because the zero modifier
        // belongs to differential blocks.
        const ETCColour paint[4] = {{74, 193, 125, 255}, {28, 147, 79, 255}, {0, 0, 0, 0}, {181, 45, 130, 255}};
        ExpectPalettePixels(DecodeETCBlock(kTexFormatETC2_RGBA1, blocktest::BigEndianBytes(word)), kDiagonalIndices,
                            paint, "H");
    }
    // Planar blocks stay opaque: the same colours as the ETC2 RGB block.
    {
        // The RGB side needs the flag set: with bit 33 clear, that format would read the word as
        // an individual block.
        const uint64_t transparent = blocktest::ETCPlanarBlock(40, 64, 7, 63, 0, 32, 0, 127, 16, 0);
        const uint64_t opaque = blocktest::ETCPlanarBlock(40, 64, 7, 63, 0, 32, 0, 127, 16, 1);
        EXPECT_EQ(DecodeETCBlock(kTexFormatETC2_RGBA1, blocktest::BigEndianBytes(transparent)),
                  DecodeETCBlock(kTexFormatETC2_RGB, blocktest::BigEndianBytes(opaque)));
    }
}

// A 16-byte block carries alpha in its first 8 bytes and an ETC2 colour block in the last 8. The
// test checks the alpha values and also that the colours match the same colour block decoded
// alone.
TEST(Textures_ETCDecoder, EACAlphaBlockPrecedesTheColourBlock)
{
    // Alpha: base 100, multiplier 3, table 13 (-1, -2, -3, -10, 0, 1, 2, 9).
    const IndexGrid alphaIndices = {{0, 1, 2, 3}, {4, 5, 6, 7}, {7, 6, 5, 4}, {3, 2, 1, 0}};
    // Each entry is 100 + 3 x modifier: index 3 gives 100 - 30 = 70 and index 7 gives 100 + 27 =
    // 127.
    const int alphaByIndex[8] = {97, 94, 91, 70, 100, 103, 106, 127};
    const uint64_t colour = blocktest::ETCTModeBlock(0xB, 0x2, 0xE, 0x5, 0x9, 0x1, 5, kDiagonalIndices);
    std::vector<uint8_t> block;
    // The order of the two appends is the layout under test; exchanged, the colour word would be
    // read as alpha.
    blocktest::AppendBigEndian(block, blocktest::EACAlphaBlock(100, 3, 13, alphaIndices));
    blocktest::AppendBigEndian(block, colour);

    const std::vector<uint8_t> pixels = DecodeETCBlock(kTexFormatETC2_RGBA8, block);
    const std::vector<uint8_t> colours = DecodeETCBlock(kTexFormatETC2_RGB, blocktest::BigEndianBytes(colour));
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            const int i = (y * 4 + x) * 4;
            EXPECT_EQ(pixels[i + 3], alphaByIndex[alphaIndices[y][x]]) << "pixel (" << x << ", " << y << ")";
            EXPECT_EQ((std::array<int, 3>{pixels[i], pixels[i + 1], pixels[i + 2]}),
                      (std::array<int, 3>{colours[i], colours[i + 1], colours[i + 2]}));
        }
    }
}

// Each case is a uniform block, so one expected value holds for all 16 pixels.
TEST(Textures_ETCDecoder, EACAlphaClampsAndHonoursMultiplierZero)
{
    struct Case
    {
        // The result is base + multiplier x modifier, clamped to 0..255.
        int base, multiplier, table, index, expected;
    };
    const Case cases[] = {
        {250, 15, 0, 7, 255},  // 250 + 14 x 15 clamps high
        {250, 15, 0, 3, 25},   // 250 - 15 x 15
        {5, 15, 0, 3, 0},      // clamps low
        {77, 0, 0, 3, 77},     // multiplier 0: the base
        {128, 1, 15, 0, 125},  // table 15, index 0: -3
    };
    for (const Case& c : cases)
    {
        IndexGrid idx;
        for (auto& row : idx)
            for (int& v : row)
                v = c.index;
        std::vector<uint8_t> block;
        blocktest::AppendBigEndian(block, blocktest::EACAlphaBlock(c.base, c.multiplier, c.table, idx));
        // The colour half only brings the block up to 16 bytes; its pixels are not checked.
        blocktest::AppendBigEndian(block, 0);
        const std::vector<uint8_t> pixels = DecodeETCBlock(kTexFormatETC2_RGBA8, block);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(pixels[i * 4 + 3], c.expected) << "base " << c.base << " multiplier " << c.multiplier;
    }
}

// Decodes an image whose size is not a multiple of four, first into a destination of exactly that
// size and then into a larger one.
TEST(Textures_ETCDecoder, PartialBlocksAtTheEdgesClipToTheDestination)
{
    // 5 x 3 pixels are 2 x 1 blocks; every pixel of block b is colour b.
    const IndexGrid zero = {};
    std::vector<uint8_t> source;
    // Both halves get the same base and each index is 0, so a block has one colour: 4-bit 1 widens
    // to 17, and table 0 adds 2.
    blocktest::AppendBigEndian(source, blocktest::ETCIndividualBlock(1, 2, 3, 1, 2, 3, 0, 0, false, zero));
    blocktest::AppendBigEndian(source, blocktest::ETCIndividualBlock(4, 5, 6, 4, 5, 6, 0, 0, false, zero));
    const int first[3] = {17 + 2, 34 + 2, 51 + 2};
    const int second[3] = {68 + 2, 85 + 2, 102 + 2};

    // The 60 image bytes are followed by 16 guard bytes. A decoder that wrote the block's fourth
    // row would start at byte 60, inside the guard.
    std::vector<uint8_t> exact(5 * 3 * 4 + 16, 0xEE);
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatETC2_RGB, 5, 3, source.data(), source.size(), 5, 3, exact.data()));
    for (int y = 0; y < 3; ++y)
    {
        for (int x = 0; x < 5; ++x)
        {
            // Column 4 is the first column of the second block; that block's other three columns
            // fall outside the image.
            const int* e = x < 4 ? first : second;
            const uint8_t* p = &exact[(y * 5 + x) * 4];
            EXPECT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}), (std::array<int, 4>{e[0], e[1], e[2], 255}))
                << "pixel (" << x << ", " << y << ")";
        }
    }
    for (size_t i = 5 * 3 * 4; i < exact.size(); ++i)
        EXPECT_EQ(exact[i], 0xEE) << "byte " << i << " past the image";

    // A larger destination takes the edge blocks' columns and rows that fit it.
    std::vector<uint8_t> wide(7 * 5 * 4, 0xEE);
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatETC2_RGB, 5, 3, source.data(), source.size(), 7, 5, wide.data()));
    for (int y = 0; y < 5; ++y)
    {
        for (int x = 0; x < 7; ++x)
        {
            // The two blocks cover 8 x 4 pixels. The destination therefore gets all 7 of its
            // columns and rows 0 to 3, including row 3 beyond the source height, while row 4 keeps
            // its fill.
            const bool written = y < 4;
            // Alpha alone tells written from unwritten, since a decoded pixel has 255 and the fill
            // is 0xEE.
            EXPECT_EQ(wide[(y * 7 + x) * 4 + 3], written ? 255 : 0xEE) << "pixel (" << x << ", " << y << ")";
        }
    }
}
