// PNG and JPEG decoding: every PNG colour type and depth lands as exact
// 8-bit pixels in each destination format, row order follows the flag, gamma
// applies only with a gamma chunk, and broken, truncated, oversized or
// unsupported input fails with size 0 and leaves the destination alone.
// JPEG output equals libjpeg's own decode of the same file.
#include "Runtime/Textures/ImageDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Textures/Testing/EncodedImageTestSupport.h"

using namespace encodedimagetest;

namespace
{
// What one decoder run leaves behind, copied out so that tests can look at it after the decoder is
// gone. The defaults describe a failed run, so a result that was never filled in cannot pass for a
// success.
struct DecoderRun
{
    // True when the source was refused before Decode was called. With `failed` set and this clear,
    // the header was good and the decode itself broke.
    bool headerFailed = true;
    bool failed = true;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    std::string message;
};

// Header, then (when it passed) a decode into `bytesPerPixel` x width rows
// whose memory starts filled with 0xCD.
template<class Decoder>
DecoderRun RunDecoder(const std::vector<uint8_t>& file, TextureFormat format, int bytesPerPixel, int flags = 0)
{
    DecoderRun run;
    Decoder decoder;
    decoder.SetSourceMemory(file.data(), file.size());
    run.headerFailed = decoder.IsFailed();
    if (!run.headerFailed)
    {
        // The size has to be read before Decode, because a failing decode sets width and height
        // back to 0. Rows are packed without padding, so `pixels` can be compared directly with a
        // list of expected bytes.
        const int rowBytes = decoder.GetWidth() * bytesPerPixel;
        run.pixels.assign(static_cast<size_t>(rowBytes) * decoder.GetHeight(), 0xCD);
        decoder.Decode(run.pixels.data(), rowBytes, flags, format);
    }
    run.failed = decoder.IsFailed();
    // Read again after the decode on purpose: a decode that fails must show up here as 0 x 0, even
    // though the header had given a real size.
    run.width = decoder.GetWidth();
    run.height = decoder.GetHeight();
    // GetErrorMessage points into the decoder's own array, which dies with the decoder on return,
    // so the text is copied into a string.
    run.message = decoder.GetErrorMessage();
    return run;
}

// Four pixels with twelve different channel values, so a swapped channel, pixel or row changes the
// decoded bytes and cannot go unnoticed.
PngFixture RgbFixture()
{
    PngFixture f;
    f.width = 2;
    f.height = 2;
    f.colorType = PNG_COLOR_TYPE_RGB;
    f.rows = {10, 20, 30, 40, 50, 60,  // top row
              70, 80, 90, 100, 110, 120};
    return f;
}
}  // namespace

TEST(Textures_ImageDecoder, PngColourTypesLandAsExactPixelsInEveryFormat)
{
    PngFixture palette;
    palette.width = 2;
    palette.height = 1;
    palette.colorType = PNG_COLOR_TYPE_PALETTE;
    palette.palette = {{1, 2, 3}, {200, 150, 100}};
    // Palette indices, not colours. The order is reversed so that the lookup shows: the left pixel
    // is entry 1 (200, 150, 100) and the right one entry 0 (1, 2, 3).
    palette.rows = {1, 0};

    PngFixture paletteAlpha = palette;
    // One alpha per palette entry, so the left pixel (entry 1) gets 77 and the right one (entry 0)
    // gets 9.
    paletteAlpha.paletteAlpha = {9, 77};

    PngFixture grey16;
    grey16.width = 2;
    grey16.height = 1;
    grey16.colorType = PNG_COLOR_TYPE_GRAY;
    grey16.bitDepth = 16;
    // PNG stores 16-bit samples high byte first: 0x1234 and 0xFE01. Stripping keeps the high bytes
    // 0x12 and 0xFE. The second value tells stripping from rounding to the nearest 8-bit value,
    // which would give 0xFD.
    grey16.rows = {0x12, 0x34, 0xFE, 0x01};

    PngFixture grey2;
    grey2.width = 4;
    grey2.height = 1;
    grey2.colorType = PNG_COLOR_TYPE_GRAY;
    grey2.bitDepth = 2;
    // Four pixels in one byte, leftmost in the highest bits: 0, 1, 2, 3. Expanding 2 bits to 8
    // multiplies by 255 / 3 = 85, hence 0, 85, 170 and 255.
    grey2.rows = {0b00011011};

    PngFixture greyAlpha;
    greyAlpha.width = 1;
    greyAlpha.height = 1;
    greyAlpha.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
    greyAlpha.rows = {33, 44};

    PngFixture rgbKey = RgbFixture();
    rgbKey.hasTransparentColor = true;
    // The key equals the top right pixel of RgbFixture. That pixel keeps its colour and gets alpha
    // 0, and the other three get 255.
    rgbKey.transparentColor.red = 40;
    rgbKey.transparentColor.green = 50;
    rgbKey.transparentColor.blue = 60;

    PngFixture rgba16;
    rgba16.width = 1;
    rgba16.height = 1;
    rgba16.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    rgba16.bitDepth = 16;
    rgba16.rows = {0xAA, 0, 0xBB, 0, 0xCC, 0, 0x11, 0};

    struct Case
    {
        const char* name;
        PngFixture fixture;
        TextureFormat format;
        std::vector<uint8_t> expected;  // top row first
    };
    const Case cases[] = {
        {"palette RGBA32", palette, kTexFormatRGBA32, {200, 150, 100, 255, 1, 2, 3, 255}},
        {"palette with tRNS ARGB32", paletteAlpha, kTexFormatARGB32, {77, 200, 150, 100, 9, 1, 2, 3}},
        {"16-bit grey ARGB32", grey16, kTexFormatARGB32, {255, 0x12, 0x12, 0x12, 255, 0xFE, 0xFE, 0xFE}},
        {"2-bit grey RGBA32", grey2, kTexFormatRGBA32,
         {0, 0, 0, 255, 85, 85, 85, 255, 170, 170, 170, 255, 255, 255, 255, 255}},
        {"grey alpha BGRA32", greyAlpha, kTexFormatBGRA32, {33, 33, 33, 44}},
        {"RGB BGRA32", RgbFixture(), kTexFormatBGRA32,
         {30, 20, 10, 255, 60, 50, 40, 255, 90, 80, 70, 255, 120, 110, 100, 255}},
        {"RGB ARGB32", RgbFixture(), kTexFormatARGB32,
         {255, 10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 100, 110, 120}},
        {"RGB colour key RGBA32", rgbKey, kTexFormatRGBA32,
         {10, 20, 30, 255, 40, 50, 60, 0, 70, 80, 90, 255, 100, 110, 120, 255}},
        {"16-bit RGBA ARGB32", rgba16, kTexFormatARGB32, {0x11, 0xAA, 0xBB, 0xCC}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const DecoderRun run = RunDecoder<PngDecoder>(WritePng(c.fixture), c.format, 4);
        // An ASSERT inside the loop leaves the whole test, so the cases after a failed decode do
        // not run.
        ASSERT_FALSE(run.failed) << run.message;
        EXPECT_EQ(run.width, c.fixture.width);
        EXPECT_EQ(run.height, c.fixture.height);
        EXPECT_EQ(run.pixels, c.expected);
    }
}

TEST(Textures_ImageDecoder, BottomUpFlagPutsTheTopRowLastForBothDecoders)
{
    const DecoderRun png = RunDecoder<PngDecoder>(WritePng(RgbFixture()), kTexFormatRGBA32, 4,
                                                  ImageDecoder::kDecodeBottomUp);
    ASSERT_FALSE(png.failed);
    // Only whole rows change places; the pixels within a row keep their left to right order.
    EXPECT_EQ(png.pixels, (std::vector<uint8_t>{70, 80, 90, 255, 100, 110, 120, 255, 10, 20, 30, 255, 40, 50, 60, 255}));

    // A JPEG with a white top half and a black bottom half.
    std::vector<uint8_t> rgb(16 * 16 * 3, 0);
    // The first 8 of 16 rows, 384 bytes. The edge falls between two 8-pixel JPEG blocks, so no
    // block mixes white and black.
    std::fill(rgb.begin(), rgb.begin() + 16 * 8 * 3, 255);
    const std::vector<uint8_t> jpeg = WriteJpeg(16, 16, 3, rgb, 100);
    const DecoderRun run = RunDecoder<JpegDecoder>(jpeg, kTexFormatBGRA32, 4, ImageDecoder::kDecodeBottomUp);
    ASSERT_FALSE(run.failed) << run.message;
    int w = 0, h = 0;
    const std::vector<uint8_t> direct = DecodeJpegDirect(jpeg, w, h);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            // Image row y is expected in memory row 15 - y: the top row starts at byte 15 * 16 * 4
            // = 960. The reference decode below is packed RGB, top row first.
            const uint8_t* got = run.pixels.data() + ((15 - y) * 16 + x) * 4;
            const uint8_t* want = direct.data() + (y * 16 + x) * 3;
            ASSERT_EQ((std::vector<uint8_t>(got, got + 4)), (std::vector<uint8_t>{want[2], want[1], want[0], 255}))
                << "image row " << y << " column " << x;
        }
    // Checks the direction against the picture itself, independently of the reference decode. The
    // limit is 200 and not 255 because JPEG is lossy.
    EXPECT_GT(run.pixels[(15 * 16) * 4], 200) << "the white top row is the last row of memory";
}

// Neither 13 nor 11 is a multiple of 8, so the 8x8 interlacing pattern is cut off at the right and
// bottom edges. Source and destination are both 8-bit RGBA, so the fixture's own bytes are the
// expected output.
TEST(Textures_ImageDecoder, InterlacedPngEqualsTheSameImageWrittenPlain)
{
    PngFixture plain;
    plain.width = 13;
    plain.height = 11;
    plain.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    plain.rows = NoiseBytes(13 * 11 * 4, 7);
    PngFixture interlaced = plain;
    interlaced.interlaced = true;
    const DecoderRun a = RunDecoder<PngDecoder>(WritePng(plain), kTexFormatRGBA32, 4);
    const DecoderRun b = RunDecoder<PngDecoder>(WritePng(interlaced), kTexFormatRGBA32, 4);
    ASSERT_FALSE(a.failed);
    ASSERT_FALSE(b.failed);
    EXPECT_EQ(a.pixels, plain.rows);
    EXPECT_EQ(b.pixels, plain.rows);
}

TEST(Textures_ImageDecoder, GammaIsCorrectedForScreenGammaTwoOnlyWithAGammaChunk)
{
    PngFixture f;
    f.colorType = PNG_COLOR_TYPE_GRAY;
    f.rows = {64};
    struct Case
    {
        double gamma;
        uint8_t expected;
    };
    // Correction exponent 1 / (file gamma x 2.0): 0.5 leaves values alone,
    // 1.0 takes the square root (64 -> 128).
    const Case cases[] = {{0.0, 64}, {0.5, 64}, {1.0, 128}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.gamma);
        f.gamma = c.gamma;
        const DecoderRun run = RunDecoder<PngDecoder>(WritePng(f), kTexFormatRGBA32, 4);
        ASSERT_FALSE(run.failed);
        // Alpha is never gamma corrected and stays 255. In the last case the colour is 255 *
        // sqrt(64 / 255) = 127.7, rounded to 128.
        EXPECT_EQ(run.pixels, (std::vector<uint8_t>{c.expected, c.expected, c.expected, 255}));
    }
}

TEST(Textures_ImageDecoder, BrokenPngsFailWithSizeZero)
{
    PngFixture big;
    big.width = 40;
    big.height = 40;
    // Noise hardly compresses, so the 4,800 bytes of pixels give a file in which the last 200
    // bytes reach well into the image data; the closing IEND chunk takes up only 12 of them.
    big.rows = NoiseBytes(40 * 40 * 3, 3);
    const std::vector<uint8_t> good = WritePng(big);

    // Cut inside the image data: the header reads, the decode fails.
    const std::vector<uint8_t> truncated(good.begin(), good.end() - 200);
    DecoderRun run = RunDecoder<PngDecoder>(truncated, kTexFormatRGBA32, 4);
    EXPECT_FALSE(run.headerFailed);
    EXPECT_TRUE(run.failed);
    EXPECT_EQ(run.width, 0);
    EXPECT_EQ(run.height, 0);
    EXPECT_EQ(run.message, "Read Error");

    // Cut inside the header.
    run = RunDecoder<PngDecoder>(std::vector<uint8_t>(good.begin(), good.begin() + 20), kTexFormatRGBA32, 4);
    // Twenty bytes hold the 8-byte signature, the length and type of the IHDR chunk, and the
    // width; the input ends before the height.
    EXPECT_TRUE(run.headerFailed);
    EXPECT_EQ(run.width, 0);
    EXPECT_EQ(run.message, "Read Error");

    // Not a PNG at all.
    run = RunDecoder<PngDecoder>(std::vector<uint8_t>(64, 'G'), kTexFormatRGBA32, 4);
    EXPECT_TRUE(run.headerFailed);
    EXPECT_FALSE(run.message.empty());

    // Headers past the budget are refused before any pixel memory exists.
    const struct
    {
        uint32_t width;
        uint32_t height;
    } oversized[] = {{16385, 1}, {1, 16385}, {16384, 16384}, {8193, 8192}, {0x7FFFFFFF, 1}};
    // The first two sizes break only the side limit. 16384 x 16384 has legal sides but 2^28
    // pixels, and 8193 x 8192 is a single column over the 2^26 budget. 0x7FFFFFFF is the largest
    // width PNG allows; at 4 bytes per pixel its row size would not fit in 32 bits.
    for (const auto& size : oversized)
    {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        run = RunDecoder<PngDecoder>(PngHeaderOnly(size.width, size.height), kTexFormatRGBA32, 4);
        EXPECT_TRUE(run.headerFailed);
        EXPECT_EQ(run.width, 0);
        EXPECT_EQ(run.height, 0);
    }
    // At the budget the header passes (and the empty data then fails).
    run = RunDecoder<PngDecoder>(PngHeaderOnly(8192, 8192), kTexFormatRGBA32, 0);
    // 8192 x 8192 is exactly 2^26 pixels, so the limit is inclusive. Passing 0 bytes per pixel
    // keeps RunDecoder from allocating 256 MiB for this case.
    EXPECT_FALSE(run.headerFailed);
    EXPECT_TRUE(run.failed);
}

TEST(Textures_ImageDecoder, CrcErrorsFailUnlessStrictnessIsTurnedOff)
{
    const PngFixture f = RgbFixture();
    std::vector<uint8_t> file = WritePng(f);
    const size_t idat = FindPngChunk(file, "IDAT");
    // Offset 0 is where the file signature sits, so no chunk can start there and 0 has to mean
    // that none was found.
    ASSERT_NE(idat, 0u);
    // `idat` is the offset of the chunk's 4-byte big-endian length. The low two bytes are enough,
    // as the image has only 14 bytes before compression: two rows of a filter byte and 6 colour
    // bytes.
    const uint32_t length = (uint32_t(file[idat + 2]) << 8) | file[idat + 3];
    // A chunk is length (4), type (4), data, then CRC (4), so the data starts at +8 and the CRC's
    // last byte is 3 past the data's end. The compressed pixels stay intact, which is why the
    // lenient decode can still expect exact values.
    file[idat + 8 + length + 3] ^= 0x5A;  // last byte of the chunk's CRC

    PngDecoder strict;
    EXPECT_TRUE(strict.GetStrictCRC()) << "downloaded images are checked by default";
    const DecoderRun run = RunDecoder<PngDecoder>(file, kTexFormatRGBA32, 4);
    EXPECT_TRUE(run.failed);
    EXPECT_EQ(run.width, 0);

    PngDecoder lenient;
    // Has to come before SetSourceMemory, which already reads the header. RunDecoder builds its
    // own decoder with the default strictness, so this half of the test drives the decoder by
    // hand.
    lenient.SetStrictCRC(false);
    lenient.SetSourceMemory(file.data(), file.size());
    ASSERT_FALSE(lenient.IsFailed());
    std::vector<uint8_t> pixels(16, 0);
    lenient.Decode(pixels.data(), 8, 0, kTexFormatRGBA32);
    EXPECT_FALSE(lenient.IsFailed()) << lenient.GetErrorMessage();
    EXPECT_EQ(pixels, (std::vector<uint8_t>{10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 100, 110, 120, 255}));
}

TEST(Textures_ImageDecoder, UnsupportedFormatsNullInputAndShortRowsFailWithoutWriting)
{
    const std::vector<uint8_t> png = WritePng(RgbFixture());
    const std::vector<uint8_t> jpeg = WriteJpeg(8, 8, 3, GradientRGB(8, 8));
    struct Case
    {
        const char* name;
        bool isPng;
        TextureFormat format;
        int rowBytes;
    };
    // Each case has one fault. The 64-byte rows are ample for both images, leaving only the format
    // to refuse; the short rows miss by a single byte: 7 where 2 * 4 = 8 are needed, and 23 where
    // 8 * 3 = 24 are.
    const Case cases[] = {
        {"PNG into RGB24", true, kTexFormatRGB24, 64},
        {"PNG into BGR24", true, kTexFormatBGR24, 64},
        {"PNG into RGB565", true, kTexFormatRGB565, 64},
        {"PNG rows too short", true, kTexFormatRGBA32, 7},
        {"JPEG into Alpha8", false, kTexFormatAlpha8, 64},
        {"JPEG into RGBA4444", false, kTexFormatRGBA4444, 64},
        {"JPEG rows too short", false, kTexFormatRGB24, 23},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> memory(64 * 8, 0xCD);
        PngDecoder pngDecoder;
        JpegDecoder jpegDecoder;
        // The cast gives both branches a common type, and the rest of the loop then goes through
        // the virtual interface.
        ImageDecoder& decoder = c.isPng ? static_cast<ImageDecoder&>(pngDecoder) : jpegDecoder;
        const std::vector<uint8_t>& file = c.isPng ? png : jpeg;
        decoder.SetSourceMemory(file.data(), file.size());
        ASSERT_FALSE(decoder.IsFailed());
        decoder.Decode(memory.data(), c.rowBytes, 0, c.format);
        EXPECT_TRUE(decoder.IsFailed());
        EXPECT_EQ(decoder.GetWidth(), 0);
        EXPECT_EQ(memory, std::vector<uint8_t>(64 * 8, 0xCD));
        // A failed decoder does nothing more.
        decoder.Decode(memory.data(), 64, 0, kTexFormatRGBA32);
        // The second call had a supported format and long enough rows, so only the failed flag
        // could keep it from writing.
        EXPECT_EQ(memory, std::vector<uint8_t>(64 * 8, 0xCD));
    }

    PngDecoder nullPng;
    // The non-zero length shows that the pointer itself is tested, not just an empty range.
    nullPng.SetSourceMemory(nullptr, 100);
    EXPECT_TRUE(nullPng.IsFailed());
    JpegDecoder nullJpeg;
    nullJpeg.SetSourceMemory(nullptr, 100);
    EXPECT_TRUE(nullJpeg.IsFailed());
    EXPECT_EQ(nullJpeg.GetHeight(), 0);
}

TEST(Textures_ImageDecoder, JpegMatchesLibjpegInEveryFormat)
{
    // Noise at full quality is larger than one 65,536-byte input chunk.
    const int w = 320, h = 240;
    const std::vector<uint8_t> jpeg = WriteJpeg(w, h, 3, NoiseBytes(w * h * 3, 11), 100);
    // Guards the premise of the test: if the file fitted into one chunk, the refill in the middle
    // of the stream would go untested.
    ASSERT_GT(jpeg.size(), 65536u);
    int dw = 0, dh = 0;
    const std::vector<uint8_t> direct = DecodeJpegDirect(jpeg, dw, dh);
    ASSERT_EQ(dw, w);

    struct Case
    {
        TextureFormat format;
        int bytes;
        // For ARGB32, {3, 0, 1, 2} means byte 0 is 255 and bytes 1 to 3 are R, G and B. The -1 of
        // the 3-byte formats is never used, because the loop stops at `bytes`.
        int order[4];  // source channel per output byte: 0-2 R G B, 3 alpha 255
    };
    const Case cases[] = {
        {kTexFormatRGB24, 3, {0, 1, 2, -1}},   {kTexFormatBGR24, 3, {2, 1, 0, -1}},
        {kTexFormatRGBA32, 4, {0, 1, 2, 3}},   {kTexFormatARGB32, 4, {3, 0, 1, 2}},
        {kTexFormatBGRA32, 4, {2, 1, 0, 3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        const DecoderRun run = RunDecoder<JpegDecoder>(jpeg, c.format, c.bytes);
        ASSERT_FALSE(run.failed) << run.message;
        ASSERT_EQ(run.width, w);
        ASSERT_EQ(run.height, h);
        // Mismatches are counted, so a wrong channel order gives one failure and not up to 320 *
        // 240 * 4 = 307,200 of them.
        size_t mismatches = 0;
        for (int i = 0; i < w * h; ++i)
            for (int k = 0; k < c.bytes; ++k)
            {
                const uint8_t want = c.order[k] == 3 ? 255 : direct[i * 3 + c.order[k]];
                mismatches += run.pixels[i * c.bytes + k] != want;
            }
        EXPECT_EQ(mismatches, 0u);
    }

    // A grey JPEG comes out as equal R, G and B.
    const std::vector<uint8_t> grey = WriteJpeg(8, 8, 1, std::vector<uint8_t>(64, 90), 100);
    const DecoderRun greyRun = RunDecoder<JpegDecoder>(grey, kTexFormatRGBA32, 4);
    ASSERT_FALSE(greyRun.failed) << greyRun.message;
    EXPECT_EQ(greyRun.pixels[0], greyRun.pixels[1]);
    EXPECT_EQ(greyRun.pixels[1], greyRun.pixels[2]);
    // The image is flat, so one pixel stands for all; the tolerance of 1 allows for JPEG rounding.
    EXPECT_NEAR(greyRun.pixels[0], 90, 1);
}

TEST(Textures_ImageDecoder, JpegInputThatRunsOutEndsTheStreamAndGarbageFails)
{
    const int w = 64, h = 128;
    const std::vector<uint8_t> jpeg = WriteJpeg(w, h, 3, NoiseBytes(w * h * 3, 5));
    // Cut in the middle of the entropy-coded data: the appended end marker
    // ends the stream and what arrived is decoded.
    const std::vector<uint8_t> truncated(jpeg.begin(), jpeg.begin() + jpeg.size() / 2);
    const DecoderRun cut = RunDecoder<JpegDecoder>(truncated, kTexFormatRGB24, 3);
    EXPECT_FALSE(cut.failed) << cut.message;
    EXPECT_EQ(cut.width, w);
    int dw = 0, dh = 0;
    const std::vector<uint8_t> direct = DecodeJpegDirect(jpeg, dw, dh);
    // Only the top row is compared, since rows beyond the cut have no data and cannot match the
    // full file.
    EXPECT_TRUE(std::equal(direct.begin(), direct.begin() + w * 3, cut.pixels.begin())) << "the top row arrived";

    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> hugeFrame = WriteJpeg(8, 8, 3, GradientRGB(8, 8));
    // Starts after the two signature bytes and looks for the baseline frame marker FF C0. Marker
    // (2), segment length (2) and precision (1) put the height at +5 and the width at +7, both
    // big-endian: 0x4E20 = 20000, above the side limit of 16384. The loop bound keeps the write at
    // +8 inside the file.
    for (size_t i = 2; i + 8 < hugeFrame.size(); ++i)
        if (hugeFrame[i] == 0xFF && hugeFrame[i + 1] == 0xC0)
        {
            hugeFrame[i + 5] = 0x4E;  // height 20000
            hugeFrame[i + 6] = 0x20;
            hugeFrame[i + 7] = 0x4E;  // width 20000
            hugeFrame[i + 8] = 0x20;
            break;
        }
    const Case cases[] = {
        {"signature only", {0xFF, 0xD8}},
        {"garbage after the signature", {0xFF, 0xD8, 0x00, 0x01, 0x02, 0x03}},
        {"header only", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 40)},
        {"oversized frame", hugeFrame},
        {"empty", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        JpegDecoder decoder;
        // An empty vector's data() may be null, which would test the null check instead. The
        // address of a real byte with length 0 makes the decoder meet an input that ends at once.
        const uint8_t none = 0;
        decoder.SetSourceMemory(c.bytes.empty() ? &none : c.bytes.data(), c.bytes.size());
        // Unlike the file cut in its image data above, these inputs must already fail while the
        // header is read, so Decode is never called.
        EXPECT_TRUE(decoder.IsFailed());
        EXPECT_EQ(decoder.GetWidth(), 0);
        EXPECT_EQ(decoder.GetHeight(), 0);
        EXPECT_STRNE(decoder.GetErrorMessage(), "");
    }
}
