/*
 * Tests which formats ask for software decoding, what the console warning says, and when a decode
 * is refused or accepted. The refusal tests fill the destination with a marker byte and compare
 * the whole buffer afterwards, so a stray write shows up as well as a wrong answer. Formats are
 * mostly written as plain numbers, which also pins the enum values the code's range checks depend
 * on. The capabilities record is shared by the whole process, so the test that edits it resets it
 * before and after.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Textures/TextureDecompression.h"
#include "Runtime/Textures/Testing/ConsoleTextCapture.h"

namespace
{
// Restores the process-wide capabilities record a test changed.
struct DecompressionCapsReset
{
    // Runs however the test body is left, so edited capabilities do not leak into later tests.
    ~DecompressionCapsReset() { GetGraphicsCapabilities().Reset(); }
};
}  // namespace

TEST(Textures_TextureDecompression, CompressedFormatsMissingFromTheCapsNeedDecoding)
{
    DecompressionCapsReset reset;
    // Starts from the reset record, in which the loop expects no compressed format to be listed,
    // whatever ran before.
    GetGraphicsCapabilities().Reset();
    // Goes past both ends of the format values, so negative numbers and the gaps at 13-27, 37-40
    // and 60-64 must answer false too.
    for (TextureFormat format = -2; format <= 64; ++format)
    {
        const bool decodable = (format >= 10 && format <= 12) || (format >= 28 && format <= 36) ||
                               (format >= 41 && format <= 59);
        EXPECT_EQ(NeedsSoftwareDecompression(format), decodable) << "format " << format;
    }
    EXPECT_FALSE(NeedsSoftwareDecompression(kTexFormatABGR32));

    GfxDeviceCaps& caps = GetGraphicsCapabilities();
    caps.supportsTextureFormat[kTexFormatETC2_RGBA8] = true;
    caps.supportsTextureFormat[kTexFormatASTC_RGB_4x4] = true;
    EXPECT_FALSE(NeedsSoftwareDecompression(kTexFormatETC2_RGBA8));
    EXPECT_FALSE(NeedsSoftwareDecompression(kTexFormatASTC_RGB_4x4));
    // ETC2_RGB is still unlisted, so listing one format of a family must not switch off decoding
    // for its neighbours.
    EXPECT_TRUE(NeedsSoftwareDecompression(kTexFormatETC2_RGB));
    // 60 and 61 never ask for decoding, listed or not.
    caps.supportsTextureFormat[kTexFormatCompressed4Bits] = false;
    EXPECT_FALSE(NeedsSoftwareDecompression(kTexFormatCompressed4Bits));
}

TEST(Textures_TextureDecompression, WarningNamesTheFamily)
{
    // Takes both ends of each family's range, where an off-by-one in the comparisons would show:
    // 33 must still be PVRTC and 34 already ETC.
    const struct
    {
        TextureFormat format;
        const char* family;
    } cases[] = {
        {10, "DXT"},  {12, "DXT"},   {28, "Crunch"}, {29, "Crunch"}, {30, "PVRTC"}, {33, "PVRTC"}, {34, "ETC"},
        {35, "ATC"},  {36, "ATC"},   {41, "EAC"},    {44, "EAC"},    {45, "ETC2"},  {47, "ETC2"},  {48, "ASTC"},
        {59, "ASTC"},
    };
    ConsoleTextCapture console;
    for (const auto& c : cases)
    {
        PrintDecompressionWarning(c.format);
        EXPECT_EQ(console.Take(),
                  std::string("WARNING: ") + c.family + " texture format is not supported, decompressing texture\n")
            << "format " << c.format;
    }
    // These two belong to no family, so the message carries the number.
    for (TextureFormat format : {60, 61})
    {
        PrintDecompressionWarning(format);
        EXPECT_EQ(console.Take(), "WARNING: Compressed texture format (" + std::to_string(format) +
                                      ") is not supported, decompressing texture\n");
    }
}

TEST(Textures_TextureDecompression, FormatsWithoutDecoderAnswerFalseAndWriteNothing)
{
    // 4096 bytes are far more than an 8 x 8 image needs (64 bytes at 16 per 4 x 4 block), so a
    // refusal comes from the format and not from a short source.
    const std::vector<uint8_t> source(4096, 0x42);
    for (TextureFormat format : {10, 11, 12, 28, 29, 35, 36, 41, 42, 43, 44, 60, 61, 4, 0})
    {
        EXPECT_FALSE(HasSoftwareDecoder(format));
        std::vector<uint8_t> destination(8 * 8 * 4, 0x99);
        EXPECT_FALSE(DecompressNativeTextureFormat(format, 8, 8, source.data(), source.size(), 8, 8, destination.data()))
            << "format " << format;
        EXPECT_FALSE(DecompressNativeTextureFormat(format, 8, 8, source.size(), source.data(), 8, 8, destination.data()));
        EXPECT_EQ(destination, std::vector<uint8_t>(destination.size(), 0x99)) << "format " << format;
    }
}

TEST(Textures_TextureDecompression, ShortSourcesAndSmallDestinationsAreRefused)
{
    // The byte counts are worked out by hand. ASTC 6x6 at 13 x 7 needs 3 x 2 blocks, so 6 * 16
    // bytes. PVRTC_RGBA2 at 8 x 8 gives 32 because its grid is never smaller than 2 x 2 blocks of
    // 8 bytes.
    const struct
    {
        TextureFormat format;
        int width, height;
        size_t bytes;
    } cases[] = {
        {kTexFormatETC_RGB4, 5, 3, 16},         {kTexFormatETC2_RGB, 8, 8, 32},     {kTexFormatETC2_RGBA1, 1, 1, 8},
        {kTexFormatETC2_RGBA8, 8, 4, 32},       {kTexFormatPVRTC_RGB4, 16, 16, 128}, {kTexFormatPVRTC_RGBA2, 8, 8, 32},
        {kTexFormatASTC_RGB_6x6, 13, 7, 6 * 16}, {kTexFormatASTC_RGBA_12x12, 1, 1, 16},
    };
    for (const auto& c : cases)
    {
        // An ASSERT, because the source buffer is sized from c.bytes: on a mismatch the test stops
        // before it decodes from a buffer of the wrong size.
        ASSERT_EQ(GetSoftwareDecodeSourceSize(c.format, c.width, c.height), c.bytes) << "format " << c.format;
        // Void-extent ASTC bytes; any bytes for ETC and PVRTC.
        std::vector<uint8_t> source(c.bytes);
        for (size_t i = 0; i < source.size(); i += 16)
        {
            const uint8_t block[16] = {0xFC, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0x80, 0, 0x40, 0, 0x20, 0, 0xFF};
            // The second bound cuts the pattern short when the source is no multiple of 16, as for
            // the 8 bytes of the 1 x 1 ETC2_RGBA1 case.
            for (size_t k = 0; k < 16 && i + k < source.size(); ++k)
                source[i + k] = block[k];
        }
        // One column and one row more than the image, as the accepted decodes below use. The
        // refused calls pass smaller sizes for this same buffer.
        const size_t pixels = static_cast<size_t>(c.width + 1) * (c.height + 1);
        std::vector<uint8_t> destination(pixels * 4, 0x99);
        const std::vector<uint8_t> untouched = destination;

        EXPECT_FALSE(DecompressNativeTextureFormat(c.format, c.width, c.height, source.data(), c.bytes - 1, c.width,
                                                   c.height, destination.data()))
            << "format " << c.format << ": one byte short";
        // For the 1 x 1 cases this passes a destination width of 0, which is refused by the same
        // comparison.
        EXPECT_FALSE(DecompressNativeTextureFormat(c.format, c.width, c.height, source.data(), c.bytes, c.width - 1,
                                                   c.height, destination.data()))
            << "format " << c.format << ": destination narrower";
        EXPECT_FALSE(DecompressNativeTextureFormat(c.format, c.width, c.height, source.data(), c.bytes, c.width,
                                                   c.height - 1, destination.data()))
            << "format " << c.format << ": destination lower";
        EXPECT_FALSE(DecompressNativeTextureFormat(c.format, 0, c.height, source.data(), c.bytes, c.width, c.height,
                                                   destination.data()));
        // One comparison covers all four refusals above, since the copy was taken before the first
        // of them.
        EXPECT_EQ(destination, untouched) << "format " << c.format;

        // Enough of both: both entries decode the same.
        EXPECT_TRUE(DecompressNativeTextureFormat(c.format, c.width, c.height, source.data(), c.bytes, c.width + 1,
                                                  c.height + 1, destination.data()))
            << "format " << c.format;
        // Needs the same fill as the first buffer, or pixels that a decoder leaves alone in the
        // extra column and row would differ.
        std::vector<uint8_t> again(pixels * 4, 0x99);
        EXPECT_TRUE(DecompressNativeTextureFormat(c.format, c.width, c.height, c.bytes, source.data(), c.width + 1,
                                                  c.height + 1, again.data()));
        EXPECT_EQ(again, destination) << "format " << c.format;
    }
}
