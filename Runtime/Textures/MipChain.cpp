/*
 * Computes the byte sizes of images and mip chains, pads images, and builds mip levels in place.
 * The size functions share one 64-bit formula per format and narrow to int at the very end. The
 * padding functions work on block rows for compressed data and on pixels for the rest. The chain
 * builder walks from level to level, scaling each from the one before; for volumes it also
 * averages pairs of slices through a temporary slice.
 */
#include "Runtime/Textures/MipChain.h"

#include <bit>
#include <climits>
#include <cstring>

#include "Runtime/Core/Math/Half.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Textures/Image.h"

namespace
{
// Counts the blocks that cover a length, a partial block included: 5 pixels in blocks of 4 give (5
// + 3) / 4 = 2. Meant for values of 0 or more; 64 bits leave room for the addition near INT_MAX.
inline int64_t CeilDiv(int64_t value, int64_t divisor) { return (value + divisor - 1) / divisor; }
inline int64_t Max64(int64_t a, int64_t b) { return a > b ? a : b; }

// One level's bytes without the INT_MAX cap; width and height positive.
int64_t ImageBytes(int64_t w, int64_t h, TextureFormat format)
{
    switch (format)
    {
        case kTexFormatDXT3:
        case kTexFormatDXT5:
        case kTexFormatATC_RGBA8:
            return CeilDiv(w, 4) * CeilDiv(h, 4) * 16;
        case kTexFormatDXT1:
        case kTexFormatATC_RGB4:
            return CeilDiv(w, 4) * CeilDiv(h, 4) * 8;
        case kTexFormatPVRTC_RGB2:
        case kTexFormatPVRTC_RGBA2:
            // 2 bits per pixel with a minimum image of 16 x 8: a 1 x 1 level takes 16 * 2 * 8 =
            // 256 bits, or 32 bytes.
            return (Max64(w, 16) * 2 * Max64(h, 8) + 7) / 8;
        case kTexFormatPVRTC_RGB4:
        case kTexFormatPVRTC_RGBA4:
            // 4 bits per pixel with a minimum of 8 x 8, which gives the same smallest size of 32
            // bytes.
            return (Max64(w, 8) * 4 * Max64(h, 8) + 7) / 8;
        case kTexFormatETC_RGB4:
        case kTexFormatEAC_R:
        case kTexFormatEAC_R_SIGNED:
        case kTexFormatETC2_RGB:
        case kTexFormatETC2_RGBA1:
        case kTexFormatCompressed4Bits:
            // 4 bits per pixel, at least one 4 x 4 block: a 2 x 2 level takes 64 bits, or 8 bytes.
            return (Max64(w, 4) * 4 * Max64(h, 4) + 7) / 8;
        case kTexFormatEAC_RG:
        case kTexFormatEAC_RG_SIGNED:
        case kTexFormatETC2_RGBA8:
        case kTexFormatCompressed8Bits:
            return (Max64(w, 4) * 8 * Max64(h, 4) + 7) / 8;
        case kTexFormatOpaque16:
            return w * h * 2;
        default:
            break;
    }
    // A non-zero answer is the edge of the square ASTC block, each block being 16 bytes. 13 x 13
    // in 6 x 6 blocks needs 3 * 3 * 16 = 144 bytes.
    if (const int n = GetASTCBlockSize(format))
        return CeilDiv(w, n) * CeilDiv(h, n) * 16;
    // Formats without a per-pixel size multiply by 0 here, which is how they come to be answered
    // as 0.
    return h * w * GetTextureFormatBytesPerPixel(format);
}

// A plain cast would turn an oversized count into a wrong but plausible number. 32768 x 16384 at 4
// bytes is 2^31, one above INT_MAX, and gives 0.
inline int CapToInt(int64_t bytes) { return bytes > INT_MAX ? 0 : static_cast<int>(bytes); }

// width >> level, at least 1, for any level.
inline int64_t MipExtent(int size, int level) { return level < 31 ? Max64(size >> level, 1) : 1; }

// Formats not listed count as 16 bytes per block in CopyCompressedImagePadded, so a new 8-byte
// format has to be added here as well as in ImageBytes.
bool IsEightByteBlockFormat(TextureFormat format)
{
    switch (format)
    {
        case kTexFormatDXT1:
        case kTexFormatETC_RGB4:
        case kTexFormatATC_RGB4:
        case kTexFormatEAC_R:
        case kTexFormatEAC_R_SIGNED:
        case kTexFormatETC2_RGB:
        case kTexFormatETC2_RGBA1:
            return true;
        default:
            return false;
    }
}

// Averages slice b into slice a per channel.
void AverageSlices(uint8_t* a, const uint8_t* b, size_t pixelCount, TextureFormat format)
{
    const size_t bytes = pixelCount * static_cast<size_t>(GetTextureFormatBytesPerPixel(format));
    if (IsHalfFormat(format))
    {
        const HalfConversionTables& truncating = GetHalfConversionTables();
        for (size_t i = 0; i + 2 <= bytes; i += 2)
        {
            uint16_t ha, hb;
            // Copied through memcpy because a byte pointer promises neither the alignment nor the
            // type of a 16-bit value.
            std::memcpy(&ha, a + i, 2);
            std::memcpy(&hb, b + i, 2);
            // Halves must be decoded first: the mean of two bit patterns is not the mean of their
            // values. The truncating tables set how the result is rounded.
            const uint16_t h = FloatToHalf(truncating, (HalfToFloat(ha) + HalfToFloat(hb)) * 0.5f);
            std::memcpy(a + i, &h, 2);
        }
    }
    else if (IsFloatFormat(format))
    {
        for (size_t i = 0; i + 4 <= bytes; i += 4)
        {
            float fa, fb;
            std::memcpy(&fa, a + i, 4);
            std::memcpy(&fb, b + i, 4);
            const float f = (fa + fb) * 0.5f;
            std::memcpy(a + i, &f, 4);
        }
    }
    else
    {
        // The sum is formed as an int and cannot wrap; the shift rounds down, so 254 and 255 give
        // 254.
        for (size_t i = 0; i < bytes; ++i)
            a[i] = static_cast<uint8_t>((a[i] + b[i]) >> 1);
    }
}
}  // namespace

int CalculateMipMapCount(int width, int height, int depth)
{
    // Negative sizes are not refused here: -1 becomes 4294967295 and yields 32 levels. Callers
    // that need positive sizes check them separately.
    uint32_t largest = static_cast<uint32_t>(width);
    if (static_cast<uint32_t>(height) > largest)
        largest = static_cast<uint32_t>(height);
    if (static_cast<uint32_t>(depth) > largest)
        largest = static_cast<uint32_t>(depth);
    // The bit width is the number of halvings down to 1, plus one: 300 needs 9 bits, so the levels
    // run 300, 150, 75, 37, 18, 9, 4, 2, 1.
    return static_cast<int>(std::bit_width(largest));
}

int CalculateImageSize(int width, int height, TextureFormat format)
{
    if (width <= 0 || height <= 0)
        return 0;
    return CapToInt(ImageBytes(width, height, format));
}

int CalculateMipMapsSize(int width, int height, TextureFormat format, int levelCount)
{
    if (width <= 0 || height <= 0 || levelCount <= 0)
        return 0;
    // Past level 31 every level is 1 x 1.
    const int distinctLevels = levelCount < 32 ? levelCount : 32;
    int64_t total = 0;
    for (int level = 0; level < distinctLevels; ++level)
        total += ImageBytes(MipExtent(width, level), MipExtent(height, level), format);
    // The tail is multiplied instead of looped, so a huge level count costs no time. For 1000
    // levels the loop adds 32 and this line the other 968.
    total += static_cast<int64_t>(levelCount - distinctLevels) * ImageBytes(1, 1, format);
    // The cap applies to the sum, so a chain can be answered as 0 although each of its levels
    // would fit.
    return CapToInt(total);
}

int CalculateImageMipMapSize(int width, int height, TextureFormat format)
{
    return CalculateMipMapsSize(width, height, format, CalculateMipMapCount(width, height, 1));
}

void CopyCompressedImagePadded(TextureFormat format, const uint8_t* source, int sourceWidth, int sourceHeight,
                               uint8_t* destination, int destinationWidth, int destinationHeight, bool clearPadding)
{
    if (source == nullptr || destination == nullptr)
        return;
    const int astc = GetASTCBlockSize(format);
    const int64_t n = astc != 0 ? astc : 4;
    const int64_t blockBytes = IsEightByteBlockFormat(format) ? 8 : 16;
    // Negative sizes count as 0 blocks and copy nothing. A DXT1 image 6 pixels wide has 2 blocks,
    // so a row is 16 bytes.
    const int64_t sourceRowBytes = CeilDiv(Max64(sourceWidth, 0), n) * blockBytes;
    const int64_t destinationRowBytes = CeilDiv(Max64(destinationWidth, 0), n) * blockBytes;
    const int64_t sourceRows = CeilDiv(Max64(sourceHeight, 0), n);
    const int64_t destinationRows = CeilDiv(Max64(destinationHeight, 0), n);

    // A destination smaller than the source takes what fits.
    const int64_t copyBytes = sourceRowBytes < destinationRowBytes ? sourceRowBytes : destinationRowBytes;
    const int64_t copyRows = sourceRows < destinationRows ? sourceRows : destinationRows;
    // Rows here are rows of blocks, not of pixels. Source and destination advance by their own row
    // bytes, which differ when the grid is wider.
    for (int64_t row = 0; row < copyRows; ++row)
    {
        uint8_t* out = destination + row * destinationRowBytes;
        std::memcpy(out, source + row * sourceRowBytes, static_cast<size_t>(copyBytes));
        // copyBytes is the smaller of the two row sizes, so the difference cannot go below 0 and
        // wrap in the cast.
        if (clearPadding)
            std::memset(out + copyBytes, 0, static_cast<size_t>(destinationRowBytes - copyBytes));
    }
    if (clearPadding && destinationRows > copyRows)
    {
        std::memset(destination + copyRows * destinationRowBytes, 0,
                    static_cast<size_t>((destinationRows - copyRows) * destinationRowBytes));
    }
}

void PadImageByEdgeReplication(ImageRef& image, int usedWidth, int usedHeight)
{
    // A pixel size of 0 marks formats that cannot be copied pixel by pixel; they are left
    // unchanged.
    const int bpp = GetTextureFormatBytesPerPixel(image.GetFormat());
    if (image.GetImageData() == nullptr || bpp == 0 || usedWidth <= 0 || usedHeight <= 0)
        return;
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    // Limiting the used size to the image keeps writes inside it. With the check above, w and h
    // are at least 1, so w - 1 and h - 1 are valid.
    const int w = usedWidth < width ? usedWidth : width;
    const int h = usedHeight < height ? usedHeight : height;

    for (int y = 0; y < h; ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        const uint8_t* edge = row + static_cast<size_t>(w - 1) * bpp;
        for (int x = w; x < width; ++x)
            std::memcpy(row + static_cast<size_t>(x) * bpp, edge, bpp);
    }
    // Row h - 1 is complete now: the rows above repeat it.
    const uint8_t* last = image.GetRowPtr(h - 1);
    for (int y = h; y < height; ++y)
        std::memcpy(image.GetRowPtr(y), last, static_cast<size_t>(width) * bpp);
}

void CreateMipMaps(uint8_t* pixels, int width, int height, int depth, TextureFormat format)
{
    const int levelCount = CalculateMipMapCount(width, height, depth);
    const int bpp = GetTextureFormatBytesPerPixel(format);
    if (pixels == nullptr || levelCount < 2 || bpp == 0 || width <= 0 || height <= 0 || depth <= 0)
        return;

    // One slice of level 1, the largest slice a volume level needs.
    uint8_t* slice = nullptr;
    // Only volumes need the temporary slice, where the second image of a pair waits to be
    // averaged. Later levels are no larger, so one allocation serves them all; if it fails, no
    // level is built.
    if (depth >= 2)
    {
        const size_t sliceBytes = static_cast<size_t>(MipExtent(width, 1)) * static_cast<size_t>(MipExtent(height, 1)) * bpp;
        slice = static_cast<uint8_t*>(MallocLabeled(sliceBytes, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__));
        if (slice == nullptr)
            return;
    }

    uint8_t* level = pixels;
    int w = width, h = height, d = depth;
    for (int k = 0; k + 1 < levelCount; ++k)
    {
        // Halves round down but stay at 1 or more, matching MipExtent: 13, 6, 3, 1. A mismatch
        // would put levels at other offsets than CalculateMipMapsSize counts.
        const int nw = w / 2 > 0 ? w / 2 : 1;
        const int nh = h / 2 > 0 ? h / 2 : 1;
        const int nd = d / 2 > 0 ? d / 2 : 1;
        const size_t sliceBytes = static_cast<size_t>(w) * h * bpp;
        const size_t nextSliceBytes = static_cast<size_t>(nw) * nh * bpp;
        // The next level starts behind all d slices of the current one.
        uint8_t* next = level + sliceBytes * d;

        // Tested for each level: a 4 x 2 x 3 volume has depth 1 from level 1 on and continues here
        // as a 2D image.
        if (d < 2)
        {
            ImageRef source(w, h, w * bpp, format, level);
            ImageRef destination(nw, nh, nw * bpp, format, next);
            destination.ConvertInto(source, kImageBlitBilinear);
        }
        else
        {
            ImageRef temporary(nw, nh, nw * bpp, format, slice);
            // With d of at least 2, nd is d / 2 and slice 2s + 1 always exists. An odd last slice
            // is not used: depth 3 reads slices 0 and 1.
            for (int s = 0; s < nd; ++s)
            {
                ImageRef first(w, h, w * bpp, format, level + sliceBytes * (2 * s));
                ImageRef second(w, h, w * bpp, format, level + sliceBytes * (2 * s + 1));
                ImageRef destination(nw, nh, nw * bpp, format, next + nextSliceBytes * s);
                destination.ConvertInto(first, kImageBlitBilinear);
                temporary.ConvertInto(second, kImageBlitBilinear);
                // The destination already holds the first slice scaled and receives the mean. Rows
                // are packed in both images, so one run of nw * nh pixels covers the slice.
                AverageSlices(destination.GetImageData(), slice, static_cast<size_t>(nw) * nh, format);
            }
        }
        // The level just written becomes the source of the next, so the levels have to be built in
        // order.
        level = next;
        w = nw;
        h = nh;
        d = nd;
    }
    FreeLabeled(slice, kMemTempAlloc);
}
