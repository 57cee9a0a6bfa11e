/*
 * Answers questions about texture formats from one constant table indexed by the format value.
 * Info finds the row, with a fallback for values that have none, and the small query functions
 * each read one field or flag of it, so they accept any number. ASTC block sizes come from a list
 * of their own, and pixel layouts from the layouts header. The render texture functions at the end
 * do not use the table: they compare plain numbers of a separate numbering.
 */
#include "Runtime/Textures/TextureFormat.h"

#include "Runtime/Textures/TextureFormatLayouts.h"

#include <climits>
#include <cstdint>

namespace
{
// The flags are independent of each other. Row 23 has storage without being valid for a texture,
// rows 28 and 29 are compressed without being valid, and row 9 is valid without storage.
enum FormatFlags : uint8_t
{
    kValid = 1 << 0,       // a texture accepts it
    kAlpha = 1 << 1,       // TextureFormatHasAlpha
    kStorage = 1 << 2,     // an image view holds its pixels
    kHalf = 1 << 3,        // 16-bit float channels
    kFloat = 1 << 4,       // 32-bit float channels
    kCompressed = 1 << 5,  // stored in compressed blocks
};

struct FormatInfo
{
    // 0 for compressed formats, whose pixels have no whole-byte size of their own, and for unused
    // rows.
    uint8_t bytesPerPixel;
    uint8_t flags;
    // 4 for the formats stored in 4 x 4 blocks and 1 for the rest, which includes PVRTC and ASTC.
    // Ask GetASTCBlockSize for the real ASTC size.
    uint8_t blockSize;
    // 16 for the 2-bit PVRTC rows and 8 for the 4-bit ones. The ASTC and Crunch rows hold 1
    // although they are compressed.
    uint8_t minimumMipSize;
};

// Formats 0-61; 24-27 and 37-40 are unused. 1000 (ABGR32) is handled apart.
constexpr FormatInfo kFormatInfo[] = {
    { 0, 0                                       , 1,  1},  // 0
    { 1, kValid | kAlpha | kStorage              , 1,  1},  // 1
    { 2, kValid | kAlpha | kStorage              , 1,  1},  // 2
    { 3, kValid | kStorage                       , 1,  1},  // 3
    { 4, kValid | kAlpha | kStorage              , 1,  1},  // 4
    { 4, kValid | kAlpha | kStorage              , 1,  1},  // 5
    {16, kValid | kAlpha | kStorage | kFloat     , 1,  1},  // 6
    { 2, kValid | kStorage                       , 1,  1},  // 7
    { 3, kValid | kStorage                       , 1,  1},  // 8
    { 2, kValid | kAlpha                         , 1,  1},  // 9
    { 0, kValid | kCompressed                    , 4,  4},  // 10
    { 0, kValid | kAlpha | kCompressed           , 4,  4},  // 11
    { 0, kValid | kAlpha | kCompressed           , 4,  4},  // 12
    { 2, kValid | kAlpha | kStorage              , 1,  1},  // 13
    { 4, kValid | kAlpha | kStorage              , 1,  1},  // 14
    { 2, kValid | kStorage | kHalf               , 1,  1},  // 15
    { 4, kValid | kStorage | kHalf               , 1,  1},  // 16
    { 8, kValid | kAlpha | kStorage | kHalf      , 1,  1},  // 17
    { 4, kValid | kStorage | kFloat              , 1,  1},  // 18
    { 8, kValid | kStorage | kFloat              , 1,  1},  // 19
    {16, kValid | kAlpha | kStorage | kFloat     , 1,  1},  // 20
    { 2, kValid | kStorage                       , 1,  1},  // 21
    { 0, kValid                                  , 1,  1},  // 22
    {12, kStorage | kFloat                       , 1,  1},  // 23
    { 0, 0                                       , 1,  1},  // 24
    { 0, 0                                       , 1,  1},  // 25
    { 0, 0                                       , 1,  1},  // 26
    { 0, 0                                       , 1,  1},  // 27
    { 0, kCompressed                             , 4,  1},  // 28
    { 0, kCompressed                             , 4,  1},  // 29
    { 0, kValid | kCompressed                    , 1, 16},  // 30
    { 0, kValid | kAlpha | kCompressed           , 1, 16},  // 31
    { 0, kValid | kCompressed                    , 1,  8},  // 32
    { 0, kValid | kAlpha | kCompressed           , 1,  8},  // 33
    { 0, kValid | kCompressed                    , 4,  4},  // 34
    { 0, kValid | kCompressed                    , 4,  4},  // 35
    { 0, kValid | kAlpha | kCompressed           , 4,  4},  // 36
    { 0, 0                                       , 1,  1},  // 37
    { 0, 0                                       , 1,  1},  // 38
    { 0, 0                                       , 1,  1},  // 39
    { 0, 0                                       , 1,  1},  // 40
    { 0, kValid | kCompressed                    , 4,  4},  // 41
    { 0, kValid | kCompressed                    , 4,  4},  // 42
    { 0, kValid | kCompressed                    , 4,  4},  // 43
    { 0, kValid | kCompressed                    , 4,  4},  // 44
    { 0, kValid | kCompressed                    , 4,  4},  // 45
    { 0, kValid | kAlpha | kCompressed           , 4,  4},  // 46
    { 0, kValid | kAlpha | kCompressed           , 4,  4},  // 47
    { 0, kValid | kCompressed                    , 1,  1},  // 48
    { 0, kValid | kCompressed                    , 1,  1},  // 49
    { 0, kValid | kCompressed                    , 1,  1},  // 50
    { 0, kValid | kCompressed                    , 1,  1},  // 51
    { 0, kValid | kCompressed                    , 1,  1},  // 52
    { 0, kValid | kCompressed                    , 1,  1},  // 53
    { 0, kValid | kAlpha | kCompressed           , 1,  1},  // 54
    { 0, kValid | kAlpha | kCompressed           , 1,  1},  // 55
    { 0, kValid | kAlpha | kCompressed           , 1,  1},  // 56
    { 0, kValid | kAlpha | kCompressed           , 1,  1},  // 57
    { 0, kValid | kAlpha | kCompressed           , 1,  1},  // 58
    { 0, kValid | kAlpha | kCompressed           , 1,  1},  // 59
    { 0, kValid | kCompressed                    , 1,  8},  // 60
    { 0, kValid | kAlpha | kCompressed           , 1,  8},  // 61
};
constexpr int kFormatInfoCount = sizeof(kFormatInfo) / sizeof(kFormatInfo[0]);
// Rows are found by position alone, so a missing or extra row would shift the formats after it.
// This catches a wrong count but not two rows in the wrong order.
static_assert(kFormatInfoCount == 62, "one row per format value 0-61");

// Has storage but not kValid: an image can hold this format, while IsValidTextureFormat answers
// false for it.
constexpr FormatInfo kABGR32Info = {4, kStorage, 1, 1};
// No flags and no bytes, but a block and mip size of 1, so a caller that divides by them does not
// divide by 0.
constexpr FormatInfo kUnknownInfo = {0, 0, 1, 1};

const FormatInfo& Info(TextureFormat format)
{
    // The unsigned casts test both ends at once: -1 becomes 4294967295 and fails like any number
    // above 61. The returned reference stays good because all rows are constants at namespace
    // scope.
    if (static_cast<uint32_t>(format) < static_cast<uint32_t>(kFormatInfoCount))
        return kFormatInfo[format];
    if (format == kTexFormatABGR32)
        return kABGR32Info;
    return kUnknownInfo;
}

}  // namespace

int GetTextureFormatBytesPerPixel(TextureFormat format)
{
    return Info(format).bytesPerPixel;
}

// A result of 0 has several meanings: a width of 0 or less, a format without a pixel size
// (compressed or unknown), or a row too long for an int.
int RowBytesForFormat(int width, TextureFormat format)
{
    if (width <= 0)
        return 0;
    // Multiplied in 64 bits so that the overflow can be seen. A width of 200000000 at 16 bytes is
    // 3200000000, above INT_MAX, and gives 0 instead of a negative number.
    const int64_t rowBytes = static_cast<int64_t>(width) * GetTextureFormatBytesPerPixel(format);
    return rowBytes > INT_MAX ? 0 : static_cast<int>(rowBytes);
}

// False for 23, 28 and 29 as well, although they have filled rows, so a false answer does not mean
// that the format is unknown.
bool IsValidTextureFormat(TextureFormat format) { return (Info(format).flags & kValid) != 0; }
bool TextureFormatHasAlpha(TextureFormat format) { return (Info(format).flags & kAlpha) != 0; }
bool IsHalfFormat(TextureFormat format) { return (Info(format).flags & kHalf) != 0; }
bool IsFloatFormat(TextureFormat format) { return (Info(format).flags & kFloat) != 0; }
bool IsCompressedTextureFormat(TextureFormat format) { return (Info(format).flags & kCompressed) != 0; }
bool IsImageStorageFormat(TextureFormat format) { return (Info(format).flags & kStorage) != 0; }
int GetTextureFormatBlockSize(TextureFormat format) { return Info(format).blockSize; }
int GetTextureFormatMinimumMipSize(TextureFormat format) { return Info(format).minimumMipSize; }

// Edge length in pixels of the square block, or 0 for any other format. DecoderFor uses that 0 to
// tell that a format is not ASTC.
int GetASTCBlockSize(TextureFormat format)
{
    static const int kAstcBlocks[] = {4, 5, 6, 8, 10, 12};
    // The six RGB formats come first and the six RGBA ones follow in the same size order, so the
    // remainder drops the alpha difference. Formats 50 and 56 lie 2 and 8 past the start; both
    // leave 2 and give 6.
    if (format >= kTexFormatASTC_RGB_4x4 && format <= kTexFormatASTC_RGBA_12x12)
        return kAstcBlocks[(format - kTexFormatASTC_RGB_4x4) % 6];
    return 0;
}

const PixelLayout* GetPixelLayout(TextureFormat format)
{
    return textureformat::PixelLayoutOf(format);
}

// These numbers are not TextureFormat values, so do not pass one here: 3 is a depth format in this
// numbering but a plain 3-byte pixel format in the table above.
bool IsDepthRenderTextureFormat(int renderTextureFormat)
{
    return renderTextureFormat == 1 || renderTextureFormat == 3;
}

bool RenderTextureFormatNeedsHalfFiltering(int renderTextureFormat)
{
    switch (renderTextureFormat)
    {
        // Includes both depth formats, 1 and 3, and shares no value with
        // IsFloatRenderTextureFormat, so no format answers true to both.
        case 1: case 2: case 3: case 13: case 15: return true;
        default: return false;
    }
}

bool IsFloatRenderTextureFormat(int renderTextureFormat)
{
    return renderTextureFormat == 11 || renderTextureFormat == 12 || renderTextureFormat == 14;
}
