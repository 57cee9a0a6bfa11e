/*
 * Checks the image scaling behind ImageRef::ConvertInto against fixed vectors and independently
 * computed results. The helpers rebuild the expected image a second way: ReferenceBilinear repeats
 * the fixed-point filter channel by channel, ReferenceWorkingFormat predicts where format
 * conversion happens, and DirectStbResize calls the resampling library itself. Most tests then
 * fill a source, run one ConvertInto call with a scaling mode, and compare it with that reference
 * or with the same work split into separate copy and scale calls. Comparisons are exact, so a
 * change in rounding, weight width or conversion order shows up as a failure. Refused conversions
 * are tested by prefilling the destination and checking that the prefill survives.
 */
#include "Runtime/Textures/ImageScaling.h"

#include "Runtime/Core/Memory/CountingTestAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/ImageConversion.h"
#include "Runtime/Textures/Testing/ImageTestSupport.h"

#include <stb/stb_image_resize.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

namespace
{
// Holds the same pair of 16.16 values as ImageScaleAxis but is filled by this file's own
// arithmetic, so a mistake in GetBilinearScaleAxis cannot cancel out when the images are compared.
struct ScaleAxisReference
{
    uint32_t start;
    uint32_t step;
};

// The start and step table, written out again for the reference.
ScaleAxisReference ReferenceBilinearAxis(int s, int d)
{
    // Equal sizes take the enlarging branch below. For 4 to 2 the step is 0x20000 and the start
    // 0x10000 - 0x8000 = 0x8000, so the samples sit at 0.5 and 2.5, midway between the two pixels
    // each one replaces. A shrinking step is at least 0x10000, so subtracting half a pixel cannot
    // take the start below zero.
    if (d < s)
    {
        const int32_t step = static_cast<int32_t>(static_cast<uint32_t>(s) << 16) / d;
        return {(static_cast<uint32_t>(step) >> 1) - 0x8000u, static_cast<uint32_t>(step)};
    }
    // The source size must be at least 1, or the subtraction wraps. For 2 to 4 this gives 0x10000
    // / 3 = 21845; the division rounds down, so the last position, 65535, stops just short of
    // pixel 1. The divisor is held at 1 for the 1 to 1 case, which would otherwise divide by zero.
    return {0, ((static_cast<uint32_t>(s) << 16) - 0x10000u) / static_cast<uint32_t>(d - 1 > 1 ? d - 1 : 1)};
}

// Number of fraction bits kept as the blend weight. The reference must use the same width as the
// scaler for each format, because a wider weight truncates to different channel values.
int BilinearWeightBits(TextureFormat format)
{
    if (format == kTexFormatRGB565)
        return 5;
    if (format == kTexFormatARGB4444 || format == kTexFormatRGBA4444)
        return 4;
    return 8;
}

// Bilinear scaling of one integer format, channel by channel as the rules
// state it, on the channel values of the layout record.
void ReferenceBilinear(const ImageRef& source, ImageRef& destination)
{
    // The source format is used for reading and writing alike, so both images must share it, and
    // it must have a layout record.
    const TextureFormat format = source.GetFormat();
    const PixelLayout* layout = GetPixelLayout(format);
    const int bpp = layout->bytesPerPixel;
    const int n = BilinearWeightBits(format);
    // Weights run from 0 to one - 1 and each pair adds up to one. A blended channel therefore
    // never exceeds the larger of its inputs and cannot spill into the neighbouring channel when
    // the pixel is put together.
    const uint32_t one = 1u << n;
    const ScaleAxisReference ax = ReferenceBilinearAxis(source.GetWidth(), destination.GetWidth());
    const ScaleAxisReference ay = ReferenceBilinearAxis(source.GetHeight(), destination.GetHeight());
    for (int j = 0; j < destination.GetHeight(); ++j)
    {
        const uint32_t y = ay.start + ay.step * static_cast<uint32_t>(j);
        const int r = static_cast<int>(y >> 16);
        // On the last row there is no row below, so the row is blended with itself. The columns
        // are clamped the same way.
        const int r1 = r + 1 < source.GetHeight() ? r + 1 : r;
        // Keeps the top n bits of the 16-bit fraction and drops the rest. A position of 21845
        // (0x5555) becomes 85 with 8-bit weights and 10 with 5-bit ones.
        const uint32_t fy = (y & 0xFFFFu) >> (16 - n);
        for (int i = 0; i < destination.GetWidth(); ++i)
        {
            const uint32_t x = ax.start + ax.step * static_cast<uint32_t>(i);
            const int c0 = static_cast<int>(x >> 16);
            const int c1 = c0 + 1 < source.GetWidth() ? c0 + 1 : c0;
            const uint32_t fx = (x & 0xFFFFu) >> (16 - n);
            // The four neighbours are read as whole little-endian pixels, so the channel masks
            // apply in the same way to one-byte and multi-byte formats, including those whose
            // channels cross byte boundaries.
            const uint32_t p00 = imagetest::ReadLittleEndian(source.GetRowPtr(r) + c0 * bpp, bpp);
            const uint32_t p01 = imagetest::ReadLittleEndian(source.GetRowPtr(r) + c1 * bpp, bpp);
            const uint32_t p10 = imagetest::ReadLittleEndian(source.GetRowPtr(r1) + c0 * bpp, bpp);
            const uint32_t p11 = imagetest::ReadLittleEndian(source.GetRowPtr(r1) + c1 * bpp, bpp);
            uint32_t out = 0;
            for (const PixelLayout::Channel& ch : layout->channels)
            {
                // A size of zero marks a channel the format does not have.
                if (ch.size == 0)
                    continue;
                auto value = [&](uint32_t p) { return (p & ch.mask) >> ch.offset; };
                // Each row is blended horizontally and truncated before the vertical blend, which
                // truncates again. Merging the two steps, or blending vertically first, can change
                // the low bit and break the exact comparison.
                const uint32_t h0 = (value(p00) * (one - fx) + value(p01) * fx) >> n;
                const uint32_t h1 = (value(p10) * (one - fx) + value(p11) * fx) >> n;
                out |= ((h0 * (one - fy) + h1 * fy) >> n) << ch.offset;
            }
            imagetest::WriteLittleEndian(destination.GetRowPtr(j) + i * bpp, bpp, out);
        }
    }
}

// The format integer scaling works in, from the rules.
TextureFormat ReferenceWorkingFormat(TextureFormat s, TextureFormat d, int sourceWidth, int destinationWidth, int mode)
{
    if (s == d)
        return s;
    // Nearest sampling decides by width alone: a narrowing scale samples in the source format and
    // converts afterwards, while equal or growing widths convert first and sample in the
    // destination format. Height plays no part.
    if (mode == kImageBlitNearest)
        return sourceWidth > destinationWidth ? s : d;
    // For bilinear filtering the order of this list is the priority, and the first entry matching
    // either side wins, whichever side that is. RGB565 to RGBA32 is thus filtered in RGBA32, and
    // RGB565 to Alpha8 in RGB565.
    for (TextureFormat f : {kTexFormatARGB32, kTexFormatABGR32, kTexFormatBGRA32, kTexFormatRGBA32, kTexFormatRGB24,
                            kTexFormatBGR24, kTexFormatRGB565, kTexFormatARGB4444, kTexFormatRGBA4444, kTexFormatAlpha8})
    {
        if (f == s || f == d)
            return f;
    }
    return kTexFormatNone;
}

// Copies the bytes in one run from the start of the pixel data, skipping no row padding and
// checking no size. The list must fit the image and match its row layout.
void FillScalingTestBytes(ImageRef& image, std::initializer_list<uint8_t> bytes)
{
    std::memcpy(image.GetImageData(), bytes.begin(), bytes.size());
}

// The component count must be that of the image's format, since it sets the pixel stride. Copying
// the bytes out avoids reading a float through a byte pointer.
float ReadScaledFloat(const ImageRef& image, int x, int y, int component, int components)
{
    float f;
    std::memcpy(&f, image.GetRowPtr(y) + 4 * (x * components + component), 4);
    return f;
}

// Calls stb_image_resize the way mode 3 is specified to.
void DirectStbResize(const ImageRef& in, ImageRef& out, int channels, int alphaChannel)
{
    // The component type comes from the input alone, so both images must already be in the same
    // format, and that format must store bytes or 32-bit floats.
    const bool isFloat = IsFloatFormat(in.GetFormat());
    ImageResizeAllocContext context = {kMemTempAlloc};
    // The filter is picked per axis, so one call can use Mitchell horizontally and the cubic
    // B-spline vertically; an unchanged axis gets the B-spline. The context is passed by address
    // and has to outlive the call, as the scratch block is taken and returned through it. The
    // function returns void because ASSERT_EQ requires it.
    ASSERT_EQ(1, stbir_resize(in.GetImageData(), in.GetWidth(), in.GetHeight(), in.GetRowBytes(), out.GetImageData(),
                              out.GetWidth(), out.GetHeight(), out.GetRowBytes(),
                              isFloat ? STBIR_TYPE_FLOAT : STBIR_TYPE_UINT8, channels, alphaChannel,
                              STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP,
                              out.GetWidth() < in.GetWidth() ? STBIR_FILTER_MITCHELL : STBIR_FILTER_CUBICBSPLINE,
                              out.GetHeight() < in.GetHeight() ? STBIR_FILTER_MITCHELL : STBIR_FILTER_CUBICBSPLINE,
                              STBIR_COLORSPACE_LINEAR, &context));
}

// Counts the blocks of a label of the test's own.
struct ResizeCountingAllocator : CountingTestAllocator
{
    ResizeCountingAllocator() : CountingTestAllocator("TEST_RESIZE_SCRATCH") {}
    size_t Live() const { return LiveBlocks(); }
};
}  // namespace

TEST(Textures_ImageScaling, StartAndStepPerMode)
{
    struct Case
    {
        int mode;
        int source;
        int destination;
        uint32_t start;
        uint32_t step;
    };
    // Positions can be read off these values. Nearest 4 to 2 samples at 1.0 and 3.0, so pixels 1
    // and 3; nearest 2 to 4 samples at 0.25, 0.75, 1.25 and 1.75, so 0, 0, 1, 1. Bilinear 5 to 1
    // starts at 0x20000, the centre pixel. In the last case 60000 << 16 is 3,932,160,000, which
    // fits only unsigned 32-bit arithmetic.
    const Case cases[] = {
        {kImageBlitBilinear, 2, 4, 0, 21845},        // enlarging: first onto first
        {kImageBlitBilinear, 4, 2, 0x8000, 0x20000},  // shrinking: centred samples
        {kImageBlitBilinear, 1, 5, 0, 0},
        {kImageBlitBilinear, 3, 3, 0, 0x10000},
        {kImageBlitBilinear, 5, 1, 0x28000 - 0x8000, 0x50000},
        {kImageBlitNearest, 4, 2, 0x10000, 0x20000},
        {kImageBlitNearest, 2, 4, 0x4000, 0x8000},
        {kImageBlitNearest, 60000, 7, (60000u << 16) / 7 / 2, (60000u << 16) / 7},  // past signed 32-bit positions
    };
    for (const Case& test : cases)
    {
        const ImageScaleAxis axis = test.mode == kImageBlitNearest ? GetNearestScaleAxis(test.source, test.destination)
                                                                   : GetBilinearScaleAxis(test.source, test.destination);
        EXPECT_EQ(test.start, axis.start) << test.mode << ": " << test.source << " to " << test.destination;
        EXPECT_EQ(test.step, axis.step) << test.mode << ": " << test.source << " to " << test.destination;
    }
}

TEST(Textures_ImageScaling, BilinearAndNearestVectors)
{
    // 2 x 1 Alpha8 (10, 20) to 4 x 1: weights 0, 85, 170, 255 truncate to 10, 13, 16, 19.
    ImageBuffer two(2, 1, kTexFormatAlpha8);
    // The second output follows from weight 85: (10 * 171 + 20 * 85) >> 8 = 3410 >> 8 = 13. The
    // last weight is 255 rather than 256, which is why the row ends in 19 and not 20.
    FillScalingTestBytes(two, {10, 20});
    ImageBuffer four(4, 1, kTexFormatAlpha8);
    four.ConvertInto(two, kImageBlitBilinear);
    EXPECT_EQ(std::vector<uint8_t>({10, 13, 16, 19}), std::vector<uint8_t>(four.GetImageData(), four.GetImageData() + 4));

    // 4 x 4 to 2 x 2 averages 2 x 2 blocks.
    ImageBuffer square(4, 4, kTexFormatAlpha8);
    // Samples fall at 0.5 and 2.5 on both axes, giving weights of 128. The top left block becomes
    // (0 + 100) / 2 = 50 and (200 + 60) / 2 = 130, then 90; the bottom left one becomes 2 and 6,
    // then 4.
    FillScalingTestBytes(square, {0, 100, 8, 8, 200, 60, 8, 8, 1, 3, 250, 250, 5, 7, 250, 250});
    ImageBuffer half(2, 2, kTexFormatAlpha8);
    half.ConvertInto(square, kImageBlitBilinear);
    EXPECT_EQ(std::vector<uint8_t>({90, 8, 4, 250}), std::vector<uint8_t>(half.GetImageData(), half.GetImageData() + 4));

    // Nearest 4 x 1 to 2 x 1 takes pixels 1 and 3.
    ImageBuffer row(4, 1, kTexFormatRGB24);
    FillScalingTestBytes(row, {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3});
    ImageBuffer nearest(2, 1, kTexFormatRGB24);
    nearest.ConvertInto(row, kImageBlitNearest);
    EXPECT_EQ(std::vector<uint8_t>({1, 1, 1, 3, 3, 3}), std::vector<uint8_t>(nearest.GetImageData(), nearest.GetImageData() + 6));

    // A one-row source enlarged vertically repeats its row.
    ImageBuffer tall(4, 5, kTexFormatAlpha8);
    // With one source row the vertical step is 0, so all five rows sample row 0 with weight 0, and
    // there is no second row to read.
    tall.ConvertInto(two, kImageBlitBilinear);
    for (int y = 0; y < 5; ++y)
        EXPECT_EQ(0, std::memcmp(four.GetImageData(), tall.GetRowPtr(y), 4)) << y;
}

TEST(Textures_ImageScaling, BilinearMatchesChannelArithmeticOfEveryGroup)
{
    const TextureFormat formats[] = {kTexFormatAlpha8, kTexFormatRGB24,    kTexFormatBGR24,  kTexFormatRGB565,
                                     kTexFormatARGB4444, kTexFormatRGBA4444, kTexFormatARGB32, kTexFormatRGBA32,
                                     kTexFormatBGRA32, kTexFormatABGR32};
    struct Size
    {
        int sw, sh, dw, dh;
    };
    // The sizes cover growing and shrinking on both axes, a single source row, one axis growing
    // while the other shrinks, a change of one pixel each way, and a reduction to one pixel. In
    // that last case the start is 0x18000 - 0x8000 = 0x10000, exactly the middle pixel.
    const Size sizes[] = {{17, 9, 40, 23}, {40, 23, 17, 9}, {33, 1, 12, 7}, {5, 31, 19, 4}, {64, 64, 63, 65}, {3, 3, 1, 1}};
    uint32_t seed = 100;
    for (TextureFormat format : formats)
    {
        for (const Size& size : sizes)
        {
            ImageBuffer source(size.sw, size.sh, format);
            imagetest::FillImage(source, seed++);
            ImageBuffer scaled(size.dw, size.dh, format);
            scaled.ConvertInto(source, kImageBlitBilinear);
            ImageBuffer expected(size.dw, size.dh, format);
            ReferenceBilinear(source, expected);
            EXPECT_TRUE(imagetest::SamePixels(expected, scaled))
                << imagetest::FormatName(format) << " " << size.sw << "x" << size.sh << " to " << size.dw << "x" << size.dh;
        }
    }
}

TEST(Textures_ImageScaling, ScaledConversionEqualsScalingInTheWorkingFormat)
{
    // Converting rows into the working format before sampling, and sampled
    // rows into the destination after it, gives the whole-image composition.
    const std::vector<TextureFormat>& formats = imagetest::IntegerFormats();
    struct Size
    {
        int sw, sh, dw, dh;
    };
    // One size grows and the other shrinks, so nearest mode is tested with the destination format
    // as the working format and then with the source format.
    const Size sizes[] = {{13, 7, 29, 16}, {29, 16, 13, 7}};
    uint32_t seed = 500;
    for (int mode : {kImageBlitNearest, kImageBlitBilinear})
    {
        for (TextureFormat from : formats)
        {
            for (TextureFormat to : formats)
            {
                for (const Size& size : sizes)
                {
                    ImageBuffer source(size.sw, size.sh, from);
                    imagetest::FillImage(source, seed++);
                    ImageBuffer direct(size.dw, size.dh, to);
                    direct.ConvertInto(source, mode);

                    // The expected image is built in three calls: convert at the source size,
                    // scale within one format, convert at the destination size. When the working
                    // format equals one side, the step on that side is a plain copy. The direct
                    // call must give the same pixels, so sampling in any other format shows up
                    // where the conversion loses bits.
                    const TextureFormat working = ReferenceWorkingFormat(from, to, size.sw, size.dw, mode);
                    ImageBuffer sourceInWorking(size.sw, size.sh, working);
                    sourceInWorking.ConvertInto(source, kImageBlitCopy);
                    ImageBuffer scaledInWorking(size.dw, size.dh, working);
                    scaledInWorking.ConvertInto(sourceInWorking, mode);
                    ImageBuffer expected(size.dw, size.dh, to);
                    expected.ConvertInto(scaledInWorking, kImageBlitCopy);
                    ASSERT_TRUE(imagetest::SamePixels(expected, direct))
                        << "mode " << mode << " " << imagetest::FormatName(from) << " to " << imagetest::FormatName(to)
                        << " " << size.sw << "x" << size.sh << " to " << size.dw << "x" << size.dh;
                }
            }
        }
    }
}

TEST(Textures_ImageScaling, FloatBilinearBlit)
{
    // 2 x 2 RGBAFloat to 3 x 3: sample positions 0, 0.5, 1 on both axes.
    ImageBuffer source(2, 2, kTexFormatRGBAFloat);
    // Small whole numbers blended with weights of 0.5 are exact in single precision, which permits
    // the equality check below. In the centre pixel the fourth component is (3 + 7 + 11 - 15) / 4
    // = 1.5.
    const float values[16] = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f,
                              8.0f, 9.0f, 10.0f, 11.0f, 12.0f, 13.0f, 14.0f, -15.0f};
    std::memcpy(source.GetImageData(), values, sizeof(values));
    for (int mode : {kImageBlitNearest, kImageBlitBilinear})  // floats are always filtered
    {
        ImageBuffer scaled(3, 3, kTexFormatRGBAFloat);
        scaled.ConvertInto(source, mode);
        for (int y = 0; y < 3; ++y)
        {
            for (int x = 0; x < 3; ++x)
            {
                // The step for 2 to 3 is 0x10000 / 2 = 0x8000. The third sample lands exactly on
                // pixel 1 with a fraction of 0, so its clamped neighbour contributes nothing.
                const float fx = x == 1 ? 0.5f : 0.0f;
                const float fy = y == 1 ? 0.5f : 0.0f;
                const int c0 = x == 2 ? 1 : 0;
                const int r0 = y == 2 ? 1 : 0;
                for (int k = 0; k < 4; ++k)
                {
                    auto at = [&](int cx, int ry) { return values[(ry * 2 + cx) * 4 + k]; };
                    const int c1 = c0 + 1 < 2 ? c0 + 1 : c0;
                    const int r1 = r0 + 1 < 2 ? r0 + 1 : r0;
                    const float expected = (1.0f - fy) * ((1.0f - fx) * at(c0, r0) + fx * at(c1, r0)) +
                                           fy * ((1.0f - fx) * at(c0, r1) + fx * at(c1, r1));
                    EXPECT_EQ(expected, ReadScaledFloat(scaled, x, y, k, 4)) << mode << ": " << x << "," << y << " " << k;
                }
            }
        }
    }

    // Halves: the blend in float, written back truncated. 1 and 1 + 2^-9
    // averaged give 1 + 2^-10 + ... where rounding and truncation differ.
    ImageBuffer halves(2, 1, kTexFormatRHalf);
    // 0x3C00 is 1 and 0x3C03 is 1 + 3/1024. Their average, 1 + 1.5/1024, lies halfway between
    // 0x3C01 and 0x3C02, and truncation gives 0x3C01.
    const uint16_t h[2] = {0x3C00, 0x3C03};
    std::memcpy(halves.GetImageData(), h, 4);
    ImageBuffer blended(3, 1, kTexFormatRHalf);
    blended.ConvertInto(halves, kImageBlitBilinear);
    uint16_t out[3];
    std::memcpy(out, blended.GetImageData(), 6);
    const float middle = 0.5f * HalfToFloat(0x3C00) + 0.5f * HalfToFloat(0x3C03);
    // Guards the test itself: if both conversions agreed on this value, the check of out[1] could
    // not tell truncation from rounding.
    EXPECT_NE(FloatToHalfRounded(middle), FloatToHalfTruncating(middle));
    EXPECT_EQ(0x3C00, out[0]);
    EXPECT_EQ(FloatToHalfTruncating(middle), out[1]);
    EXPECT_EQ(0x3C03, out[2]);
}

TEST(Textures_ImageScaling, FloatFormatsMixWithIntegerOnesThroughABuffer)
{
    ImageBuffer bytes(9, 5, kTexFormatRGBA32);
    imagetest::FillImage(bytes, 21);
    ImageBuffer floats(9, 5, kTexFormatRGBAHalf);
    imagetest::FillImage(floats, 22);

    // Integer source, float destination: converted at the source's size, then blended.
    ImageBuffer intoFloat(4, 11, kTexFormatRGBAHalf);
    // Nearest is requested here, yet the expected image below is built with the bilinear mode,
    // because a float format on either side brings in the float filter.
    intoFloat.ConvertInto(bytes, kImageBlitNearest);
    ImageBuffer converted(9, 5, kTexFormatRGBAHalf);
    converted.ConvertInto(bytes, kImageBlitCopy);
    ImageBuffer expectedFloat(4, 11, kTexFormatRGBAHalf);
    expectedFloat.ConvertInto(converted, kImageBlitBilinear);
    EXPECT_TRUE(imagetest::SamePixels(expectedFloat, intoFloat));

    // Float source, integer destination: blended at the destination's size, then converted.
    ImageBuffer intoBytes(4, 11, kTexFormatRGB565);
    intoBytes.ConvertInto(floats, kImageBlitBilinear);
    ImageBuffer blended(4, 11, kTexFormatRGBAHalf);
    // The blend is stored as halves before conversion to RGB565, so the expected result includes
    // the truncation to half precision.
    blended.ConvertInto(floats, kImageBlitBilinear);
    ImageBuffer expectedBytes(4, 11, kTexFormatRGB565);
    expectedBytes.ConvertInto(blended, kImageBlitCopy);
    EXPECT_TRUE(imagetest::SamePixels(expectedBytes, intoBytes));
}

TEST(Textures_ImageScaling, DifferentFloatFormatsAreRefused)
{
    ImageBuffer source(4, 4, kTexFormatRGBAFloat);
    imagetest::FillImage(source, 31);
    for (int mode : {kImageBlitNearest, kImageBlitBilinear})
    {
        ImageBuffer destination(2, 2, kTexFormatRGBAHalf);
        // RGBAHalf takes 8 bytes per pixel, so the fill covers the whole 2 x 2 image, and a
        // partial write before the refusal would be caught too.
        std::memset(destination.GetImageData(), 0x5C, 2 * 2 * 8);
        // Created anew for each mode, so the exact comparison also proves that one call logs a
        // single message.
        LogCapture log;
        destination.ConvertInto(source, mode);
        EXPECT_EQ(std::vector<std::string>({"Bilinear floating-point blitter is not supported for different pixel formats"}),
                  log.Messages());
        EXPECT_EQ(std::vector<LogType>({LogType_Error}), log.Types());
        for (int i = 0; i < 2 * 2 * 8; ++i)
            ASSERT_EQ(0x5C, destination.GetImageData()[i]);
    }
}

TEST(Textures_ImageScaling, OversizedSourcesAreLeftAlone)
{
    // 16.16 positions cannot address a source row of 70,000 pixels.
    ImageBuffer wide(70000, 1, kTexFormatAlpha8);
    // Source and destination hold different values, so a sampled pixel would turn the 0 into 9.
    std::memset(wide.GetImageData(), 9, 70000);
    ImageBuffer small(4, 1, kTexFormatAlpha8);
    std::memset(small.GetImageData(), 0, 4);
    small.ConvertInto(wide, kImageBlitNearest);
    EXPECT_EQ(0, small.GetImageData()[0]);

    // 60,000 is still addressed.
    ImageBuffer large(60000, 1, kTexFormatAlpha8);
    // Each run of 1,000 pixels shares a value. The step is 15,000 pixels and the start 7,500, so
    // the samples fall at 7,500, 22,500, 37,500 and 52,500, giving 7, 22, 37 and 52. The last
    // position is past the signed 32-bit range in 16.16.
    for (int x = 0; x < 60000; ++x)
        large.GetImageData()[x] = static_cast<uint8_t>(x / 1000);
    small.ConvertInto(large, kImageBlitNearest);
    EXPECT_EQ(std::vector<uint8_t>({7, 22, 37, 52}), std::vector<uint8_t>(small.GetImageData(), small.GetImageData() + 4));
}

TEST(Textures_ImageScaling, ResampleIntermediateFormat)
{
    struct Case
    {
        TextureFormat from;
        TextureFormat to;
        TextureFormat intermediate;
    };
    // The order of a pair matters: RGBA32 and RGB24 resample in whichever is the source. Between
    // the two 4444 formats the source's channel order carries over to the 32-bit format. A pair
    // can also lack an intermediate when both sides are equal, as ABGR32 shows.
    const Case cases[] = {
        {kTexFormatRGB565, kTexFormatRGB565, kTexFormatRGB24},
        {kTexFormatRGBA32, kTexFormatRGB24, kTexFormatRGBA32},    // RGB24 would lose the alpha
        {kTexFormatRGB24, kTexFormatRGBA32, kTexFormatRGB24},
        {kTexFormatRGB565, kTexFormatRGBA32, kTexFormatRGBA32},   // no alpha to lose
        {kTexFormatARGB4444, kTexFormatRGB24, kTexFormatARGB32},  // RGB24 would lose the alpha
        {kTexFormatRGBA4444, kTexFormatRGBA4444, kTexFormatRGBA32},
        {kTexFormatARGB4444, kTexFormatRGBA4444, kTexFormatARGB32},
        {kTexFormatAlpha8, kTexFormatRGB24, kTexFormatAlpha8},
        {kTexFormatRHalf, kTexFormatRGBAFloat, kTexFormatRGBAFloat},
        {kTexFormatRGBAHalf, kTexFormatRGBFloat, kTexFormatNone},  // RGBFloat would lose the alpha
        {kTexFormatRHalf, kTexFormatRGBAHalf, kTexFormatNone},
        {kTexFormatRFloat, kTexFormatRGFloat, kTexFormatNone},
        {kTexFormatABGR32, kTexFormatABGR32, kTexFormatNone},
    };
    for (const Case& test : cases)
    {
        EXPECT_EQ(test.intermediate, GetResampleIntermediateFormat(test.from, test.to))
            << imagetest::FormatName(test.from) << " to " << imagetest::FormatName(test.to);
    }
}

TEST(Textures_ImageScaling, ResamplingEqualsDirectLibraryCalls)
{
    // Same format in and out.
    {
        ImageBuffer source(256, 256, kTexFormatRGBA32);
        imagetest::FillImage(source, 41);
        ImageBuffer resampled(128, 128, kTexFormatRGBA32);
        resampled.ConvertInto(source, kImageBlitResample);
        ImageBuffer expected(128, 128, kTexFormatRGBA32);
        // The last two arguments are the channel count and the index of alpha in memory order: 3
        // for RGBA32 here, 0 for ARGBFloat further down.
        DirectStbResize(source, expected, 4, 3);
        EXPECT_TRUE(imagetest::SamePixels(expected, resampled));
    }
    // RGB565 goes through RGB24 both ways.
    {
        ImageBuffer source(256, 256, kTexFormatRGB565);
        imagetest::FillImage(source, 42);
        ImageBuffer resampled(128, 128, kTexFormatRGB565);
        resampled.ConvertInto(source, kImageBlitResample);
        ImageBuffer wide(256, 256, kTexFormatRGB24);
        // The widening to RGB24 happens at the full source size and the narrowing at the final
        // size, so the filter never works on 5- and 6-bit channels.
        wide.ConvertInto(source, kImageBlitCopy);
        ImageBuffer small(128, 128, kTexFormatRGB24);
        DirectStbResize(wide, small, 3, STBIR_ALPHA_CHANNEL_NONE);
        ImageBuffer expected(128, 128, kTexFormatRGB565);
        expected.ConvertInto(small, kImageBlitCopy);
        EXPECT_TRUE(imagetest::SamePixels(expected, resampled));
    }
    // RGBA32 into RGB24 resamples in RGBA32 and converts afterwards.
    {
        ImageBuffer source(40, 30, kTexFormatRGBA32);
        imagetest::FillImage(source, 43);
        ImageBuffer resampled(70, 20, kTexFormatRGB24);
        resampled.ConvertInto(source, kImageBlitResample);
        ImageBuffer scaled(70, 20, kTexFormatRGBA32);
        DirectStbResize(source, scaled, 4, 3);
        ImageBuffer expected(70, 20, kTexFormatRGB24);
        expected.ConvertInto(scaled, kImageBlitCopy);
        EXPECT_TRUE(imagetest::SamePixels(expected, resampled));
    }
    // Floats, growing on one axis (cubic B-spline) and shrinking on the other (Mitchell),
    // with the destination in the intermediate format.
    {
        ImageBuffer source(8, 12, kTexFormatRGBAHalf);
        imagetest::FillImage(source, 44);
        ImageBuffer resampled(20, 5, kTexFormatARGBFloat);
        resampled.ConvertInto(source, kImageBlitResample);
        ImageBuffer converted(8, 12, kTexFormatARGBFloat);
        // Conversion from half to float and the move of alpha to the front both come before the
        // resize. The result is already in the destination format, so no conversion follows.
        converted.ConvertInto(source, kImageBlitCopy);
        ImageBuffer expected(20, 5, kTexFormatARGBFloat);
        DirectStbResize(converted, expected, 4, 0);
        EXPECT_TRUE(imagetest::SamePixels(expected, resampled));
    }
    // Alpha8, one channel, into a padded view.
    {
        ImageBuffer source(9, 9, kTexFormatAlpha8);
        imagetest::FillImage(source, 45);
        // Rows are 16 bytes apart but hold 12 pixels, leaving 4 bytes of padding. The view uses
        // the vector's storage, which must stay alive and unresized while the view is in use.
        std::vector<uint8_t> padded(16 * 33, 0xEE);
        ImageRef resampled(12, 33, 16, kTexFormatAlpha8, padded.data());
        resampled.ConvertInto(source, kImageBlitResample);
        ImageBuffer expected(12, 33, kTexFormatAlpha8);
        DirectStbResize(source, expected, 1, 0);
        EXPECT_TRUE(imagetest::SamePixels(expected, resampled));
        // The first padding byte of the first row must keep its fill, which shows that the resize
        // honoured the row stride instead of writing rows back to back.
        EXPECT_EQ(0xEE, padded[12]);
    }
}

TEST(Textures_ImageScaling, ResamplingWithoutIntermediateChangesNothing)
{
    const TextureFormat pairs[][2] = {
        {kTexFormatRHalf, kTexFormatRGBAHalf}, {kTexFormatRFloat, kTexFormatRGFloat}, {kTexFormatABGR32, kTexFormatABGR32}};
    for (const auto& pair : pairs)
    {
        ImageBuffer source(8, 8, pair[0]);
        imagetest::FillImage(source, 51);
        ImageBuffer destination(3, 3, pair[1]);
        // The byte count follows the destination format, pair[1], because the fill and the check
        // below both run over the destination.
        const int bytes = 3 * 3 * GetTextureFormatBytesPerPixel(pair[1]);
        std::memset(destination.GetImageData(), 0x3A, bytes);
        LogCapture log;
        destination.ConvertInto(source, kImageBlitResample);
        for (int i = 0; i < bytes; ++i)
            ASSERT_EQ(0x3A, destination.GetImageData()[i]) << imagetest::FormatName(pair[0]);
    }
}

TEST(Textures_ImageScaling, ResizeScratchComesFromTheContextLabel)
{
    ResizeCountingAllocator counter;
    const int label = GetMemoryManager().RegisterCustomAllocator(&counter);
    // A negative label means registration failed. The test has to stop here, before the value is
    // cast to a MemoryLabel and used for allocation.
    ASSERT_GE(label, 0);
    {
        ImageBuffer source(32, 32, kTexFormatRGB24);
        imagetest::FillImage(source, 61);
        ImageBuffer destination(7, 9, kTexFormatRGB24);
        // The library is called directly because ConvertInto offers no way to choose the label.
        // Both axes shrink, hence Mitchell twice.
        ImageResizeAllocContext context = {static_cast<MemoryLabel>(label)};
        EXPECT_EQ(1, stbir_resize(source.GetImageData(), 32, 32, source.GetRowBytes(), destination.GetImageData(), 7, 9,
                                  destination.GetRowBytes(), STBIR_TYPE_UINT8, 3, STBIR_ALPHA_CHANNEL_NONE,
                                  STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP,
                                  STBIR_FILTER_MITCHELL, STBIR_FILTER_MITCHELL, STBIR_COLORSPACE_LINEAR, &context));
    }
    // One allocation shows that the library takes its scratch as a single block through
    // ImageResizeAllocate, and no live blocks shows that ImageResizeFree returned it under the
    // same label.
    EXPECT_EQ(1, counter.allocations);
    EXPECT_EQ(16u, counter.lastAlignment);
    EXPECT_EQ(0u, counter.Live());
    // The manager was given a pointer to a local object, so the label has to be removed before the
    // counter goes out of scope, and after its blocks have been returned.
    GetMemoryManager().UnregisterCustomAllocator(label);
}
