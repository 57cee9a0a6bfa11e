/*
 * Checks the non-owning view ImageRef and the owning ImageBuffer through their public accessors.
 * Views are built over a local pixel array or clipped from a buffer. Buffers are allocated,
 * reformatted, assigned and converted, and the results are compared by pointer, row bytes and
 * pixel content. A recurring check is the null data pointer, by which a caller learns that a size
 * or format gave no pixels.
 */
#include "Runtime/Textures/Image.h"

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Textures/Testing/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

// A view that fails the check still reports the size, row bytes and format it was given; just the
// data pointer is dropped. Callers therefore have to test GetImageData and not the dimensions.
TEST(Textures_Image, ViewKeepsDataOnlyUnderTheInvariant)
{
    uint8_t pixels[64] = {};
    // 4 pixels of 4 bytes fill the 16 row bytes exactly, and 4 such rows fill the 64-byte array.
    const ImageRef good(4, 4, 16, kTexFormatRGBA32, pixels);
    EXPECT_EQ(pixels, good.GetImageData());

    struct Case
    {
        int width;
        int height;
        TextureFormat format;
    };
    // Each entry is given the same 16 row bytes and a valid pointer, so the format or the size
    // alone causes the refusal.
    const Case refused[] = {
        {4, 4, kTexFormatDXT1}, {4, 4, kTexFormatR16}, {4, 4, kTexFormatNoStorage}, {4, 4, 1001},
        {4, 4, kTexFormatNone}, {0, 4, kTexFormatRGBA32}, {4, -1, kTexFormatRGBA32},
    };
    for (const Case& test : refused)
    {
        const ImageRef view(test.width, test.height, 16, test.format, pixels);
        EXPECT_EQ(nullptr, view.GetImageData()) << test.format << " " << test.width << "x" << test.height;
        EXPECT_EQ(test.width, view.GetWidth());
        EXPECT_EQ(test.height, view.GetHeight());
        EXPECT_EQ(16, view.GetRowBytes());
        EXPECT_EQ(test.format, view.GetFormat());
    }

    const ImageRef none;
    EXPECT_EQ(kTexFormatNone, none.GetFormat());
    EXPECT_EQ(0, none.GetWidth());
    EXPECT_EQ(nullptr, none.GetImageData());

    // Operations on a view without data do nothing.
    ImageRef empty(4, 4, 16, kTexFormatDXT1, pixels);
    // The views do not own the array, so this fill is visible through good and later through
    // target. A conversion that wrote anything would disturb the pattern.
    std::memset(pixels, 0x5A, sizeof(pixels));
    empty.ConvertInto(good, kImageBlitCopy);
    // The first call had a destination without data; this one has a valid destination and a source
    // without data.
    ImageRef target(4, 4, 16, kTexFormatRGBA32, pixels);
    target.ConvertInto(empty, kImageBlitCopy);
    for (uint8_t b : pixels)
        ASSERT_EQ(0x5A, b);
}

TEST(Textures_Image, BufferRowsAndSpareBytes)
{
    // 3 pixels of 3 bytes give 9 row bytes: rows are packed and not rounded up to a multiple of 4.
    ImageBuffer buffer(3, 2, kTexFormatRGB24);
    ASSERT_NE(nullptr, buffer.GetImageData());
    EXPECT_EQ(9, buffer.GetRowBytes());
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(buffer.GetImageData()) % 16);
    // Two rows of 9 bytes end at offset 18, so the loop looks at offsets 18 to 33, behind the last
    // pixel.
    const uint8_t* spare = buffer.GetImageData() + 9 * 2;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(0, spare[i]) << i;

    // Formats and sizes without storage own no block.
    const ImageBuffer compressed(4, 4, kTexFormatDXT5);
    EXPECT_EQ(nullptr, compressed.GetImageData());
    EXPECT_EQ(0, compressed.GetRowBytes());
    const ImageBuffer empty(0, 4, kTexFormatRGBA32);
    EXPECT_EQ(nullptr, empty.GetImageData());
    // A row too long for 32 bits: no row bytes, no block, nothing logged.
    LogCapture log;
    // About 1.07 billion pixels of 16 bytes come to some 17 billion bytes a row. The size is
    // refused before any allocation is tried, hence the empty log.
    const ImageBuffer tooWide(INT_MAX / 2, 1, kTexFormatRGBAFloat);
    EXPECT_EQ(nullptr, tooWide.GetImageData());
    EXPECT_EQ(0, tooWide.GetRowBytes());
    EXPECT_EQ(0u, log.Size());
}

// Sanitizer allocators stop the process on a request this size.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
TEST(Textures_Image, FailedAllocationLeavesNoData)
{
    LogCapture log;
    // 16 TiB of pixels: the memory manager reports it and returns null.
    ImageBuffer huge(1 << 20, 1 << 20, kTexFormatRGBAFloat);
    EXPECT_EQ(nullptr, huge.GetImageData());
    // One row is 2^20 * 16 = 2^24 bytes and fits an int, so the row bytes stay set although the
    // block is missing. A row that is itself too long gives 0 instead.
    EXPECT_EQ(1 << 24, huge.GetRowBytes());
    EXPECT_TRUE(log.Contains("Could not allocate memory"));

    // The buffer stays usable.
    huge.Reformat(2, 2, kTexFormatRGBA32);
    EXPECT_NE(nullptr, huge.GetImageData());
}
#endif

TEST(Textures_Image, ClipImage)
{
    ImageBuffer image(8, 8, kTexFormatRGBA32);
    // The start is clamped before the size is limited: x goes from -5 to 0 and the width 10 is
    // then cut to the 8 columns left, not to the 5 of a true intersection. From y = 2, 6 of the 10
    // rows remain.
    const ImageRef clipped = image.ClipImage(-5, 2, 10, 10);
    EXPECT_EQ(8, clipped.GetWidth());
    EXPECT_EQ(6, clipped.GetHeight());
    EXPECT_EQ(image.GetRowBytes(), clipped.GetRowBytes());
    EXPECT_EQ(kTexFormatRGBA32, clipped.GetFormat());
    EXPECT_EQ(image.GetImageData() + 2 * image.GetRowBytes(), clipped.GetImageData());

    const ImageRef inner = image.ClipImage(3, 1, 2, 4);
    EXPECT_EQ(2, inner.GetWidth());
    EXPECT_EQ(4, inner.GetHeight());
    // One row down and 3 pixels of 4 bytes in. The clip shares the block of the image and so needs
    // the image's row bytes to step between rows.
    EXPECT_EQ(image.GetImageData() + image.GetRowBytes() + 3 * 4, inner.GetImageData());

    // Each axis is limited by itself: x = 9 lies beyond the 8 columns and leaves width 0, while
    // the height stays 4. The empty width is enough to drop the data.
    const ImageRef outside = image.ClipImage(9, 0, 4, 4);
    EXPECT_EQ(0, outside.GetWidth());
    EXPECT_EQ(4, outside.GetHeight());
    EXPECT_EQ(nullptr, outside.GetImageData());

    const ImageRef negativeSize = image.ClipImage(2, 2, -3, 4);
    EXPECT_EQ(0, negativeSize.GetWidth());
    EXPECT_EQ(nullptr, negativeSize.GetImageData());

    // 1 + INT_MAX does not fit an int, so the limit has to come from the space left, 8 - 1 = 7.
    const ImageRef huge = image.ClipImage(1, 1, INT_MAX, INT_MAX);
    EXPECT_EQ(7, huge.GetWidth());
    EXPECT_EQ(7, huge.GetHeight());

    const ImageRef noData(4, 4, 16, kTexFormatDXT1, nullptr);
    // Clipping a view without data keeps its format but zeroes the size and the row bytes, even
    // though the source reports 4 x 4 and 16.
    const ImageRef fromNoData = noData.ClipImage(0, 0, 2, 2);
    EXPECT_EQ(kTexFormatDXT1, fromNoData.GetFormat());
    EXPECT_EQ(0, fromNoData.GetWidth());
    EXPECT_EQ(0, fromNoData.GetHeight());
    EXPECT_EQ(0, fromNoData.GetRowBytes());
    EXPECT_EQ(nullptr, fromNoData.GetImageData());
}

TEST(Textures_Image, ReformatKeepsOrReplacesTheBlock)
{
    struct Case
    {
        int width;
        int height;
        TextureFormat format;
        // With exact set, a smaller image does not stay in a larger block; an equal byte count
        // still does.
        bool exact;
        bool keeps;
    };
    // From 4 x 4 RGBA32 (64 + 4 bytes).
    const Case cases[] = {
        {8, 2, kTexFormatRGBA32, false, true},  // 64 + 4
        {8, 2, kTexFormatRGBA32, true, true},
        {4, 4, kTexFormatRGB24, false, true},  // 48 + 3
        {4, 4, kTexFormatRGB24, true, false},
        {8, 8, kTexFormatRGBA32, false, false},
        {8, 8, kTexFormatRGBA32, true, false},
    };
    for (const Case& test : cases)
    {
        ImageBuffer buffer(4, 4, kTexFormatRGBA32);
        const uint8_t* before = buffer.GetImageData();
        buffer.Reformat(test.width, test.height, test.format, test.exact);
        EXPECT_EQ(test.width, buffer.GetWidth());
        EXPECT_EQ(test.height, buffer.GetHeight());
        EXPECT_EQ(test.format, buffer.GetFormat());
        EXPECT_EQ(RowBytesForFormat(test.width, test.format), buffer.GetRowBytes());
        ASSERT_NE(nullptr, buffer.GetImageData());
        // The other cases make no pointer check, because an allocator may hand out the same
        // address again after a free.
        if (test.keeps)
        {
            EXPECT_EQ(before, buffer.GetImageData()) << test.width << "x" << test.height << " exact " << test.exact;
        }
    }

    // No block for a format or size without storage, and a new one after it.
    ImageBuffer buffer(4, 4, kTexFormatRGBA32);
    // The steps run on one buffer: the first two leave it without a block, and the last shows that
    // it can allocate again from that state.
    buffer.Reformat(4, 4, kTexFormatDXT1);
    EXPECT_EQ(nullptr, buffer.GetImageData());
    buffer.Reformat(4, 0, kTexFormatRGBA32);
    EXPECT_EQ(nullptr, buffer.GetImageData());
    buffer.Reformat(2, 2, kTexFormatRGBA32);
    EXPECT_NE(nullptr, buffer.GetImageData());
}

TEST(Textures_Image, AssignCopiesAndConverts)
{
    ImageBuffer source(5, 3, kTexFormatRGBA32);
    imagetest::FillImage(source, 7);

    ImageBuffer copy;
    copy.Assign(source);
    EXPECT_TRUE(imagetest::SamePixels(source, copy));

    // Assigning to itself, directly or through a view of its own pixels.
    copy.Assign(copy);
    EXPECT_TRUE(imagetest::SamePixels(source, copy));
    // The argument points into the block being assigned to, 24 bytes in (one row of 20 and one
    // pixel of 4). The pixels must survive until they are read, although the buffer shrinks to 3 x
    // 2.
    copy.Assign(copy.ClipImage(1, 1, 3, 2));
    EXPECT_TRUE(imagetest::SamePixels(source.ClipImage(1, 1, 3, 2), copy));

    // ReformatAndConvert: the pixels in the new format.
    ImageBuffer converted;
    converted.Assign(source);
    converted.ReformatAndConvert(5, 3, kTexFormatRGB24, kImageBlitCopy);
    EXPECT_EQ(kTexFormatRGB24, converted.GetFormat());
    EXPECT_EQ(15, converted.GetRowBytes());
    for (int y = 0; y < 3; ++y)
    {
        // Dropping alpha leaves the first three bytes of each pixel as they were, so 4-byte steps
        // in the source match 3-byte steps in the result.
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(0, std::memcmp(source.GetRowPtr(y) + 4 * x, converted.GetRowPtr(y) + 3 * x, 3)) << x << "," << y;
    }
    const uint8_t* block = converted.GetImageData();
    converted.ReformatAndConvert(5, 3, kTexFormatRGB24, kImageBlitBilinear);  // unchanged: nothing
    EXPECT_EQ(block, converted.GetImageData());

    // Scaled by the mode.
    converted.ReformatAndConvert(10, 6, kTexFormatRGB24, kImageBlitNearest);
    // The size doubles in both directions, and under nearest sampling the first pixel still comes
    // from the first source pixel.
    EXPECT_EQ(10, converted.GetWidth());
    EXPECT_EQ(0, std::memcmp(source.GetRowPtr(0), converted.GetRowPtr(0), 3));
}
