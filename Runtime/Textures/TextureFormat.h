#pragma once

// The pixel-format vocabulary: TextureFormat names how one pixel (or one
// compressed block) is stored, and the lookups below give each format's
// size, channel layout and properties. Every lookup is a table read or a bit
// test and accepts any 32-bit value; any thread may call them.

#include <cstdint>

typedef int32_t TextureFormat;

enum : TextureFormat
{
    kTexFormatNone = 0,
    // Uncompressed formats. 16-bit layouts are bits of one little-endian word.
    kTexFormatAlpha8 = 1,     // A
    kTexFormatARGB4444 = 2,   // A 12-15, R 8-11, G 4-7, B 0-3
    kTexFormatRGB24 = 3,      // bytes R, G, B
    kTexFormatRGBA32 = 4,     // bytes R, G, B, A
    kTexFormatARGB32 = 5,     // bytes A, R, G, B
    kTexFormatARGBFloat = 6,  // floats A, R, G, B
    kTexFormatRGB565 = 7,     // R 11-15, G 5-10, B 0-4
    kTexFormatBGR24 = 8,      // bytes B, G, R
    kTexFormatR16 = 9,        // one 16-bit unsigned normalised value; no image view
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatRGBA4444 = 13,  // R 12-15, G 8-11, B 4-7, A 0-3
    kTexFormatBGRA32 = 14,    // bytes B, G, R, A
    kTexFormatRHalf = 15,
    kTexFormatRGHalf = 16,
    kTexFormatRGBAHalf = 17,
    kTexFormatRFloat = 18,
    kTexFormatRGFloat = 19,
    kTexFormatRGBAFloat = 20,
    kTexFormatOpaque16 = 21,   // 2 bytes per pixel without a channel layout: copied, never converted
    kTexFormatNoStorage = 22,  // no pixel storage
    kTexFormatRGBFloat = 23,   // images only; textures refuse it
    kTexFormatDXT1Crunched = 28,
    kTexFormatDXT5Crunched = 29,
    kTexFormatPVRTC_RGB2 = 30,
    kTexFormatPVRTC_RGBA2 = 31,
    kTexFormatPVRTC_RGB4 = 32,
    kTexFormatPVRTC_RGBA4 = 33,
    kTexFormatETC_RGB4 = 34,
    kTexFormatATC_RGB4 = 35,
    kTexFormatATC_RGBA8 = 36,
    kTexFormatEAC_R = 41,
    kTexFormatEAC_R_SIGNED = 42,
    kTexFormatEAC_RG = 43,
    kTexFormatEAC_RG_SIGNED = 44,
    kTexFormatETC2_RGB = 45,
    kTexFormatETC2_RGBA1 = 46,
    kTexFormatETC2_RGBA8 = 47,
    kTexFormatASTC_RGB_4x4 = 48,
    kTexFormatASTC_RGB_5x5 = 49,
    kTexFormatASTC_RGB_6x6 = 50,
    kTexFormatASTC_RGB_8x8 = 51,
    kTexFormatASTC_RGB_10x10 = 52,
    kTexFormatASTC_RGB_12x12 = 53,
    kTexFormatASTC_RGBA_4x4 = 54,
    kTexFormatASTC_RGBA_5x5 = 55,
    kTexFormatASTC_RGBA_6x6 = 56,
    kTexFormatASTC_RGBA_8x8 = 57,
    kTexFormatASTC_RGBA_10x10 = 58,
    kTexFormatASTC_RGBA_12x12 = 59,
    kTexFormatCompressed4Bits = 60,  // compressed, 4 bits per pixel
    kTexFormatCompressed8Bits = 61,  // compressed, 8 bits per pixel, with alpha
    kTexFormatABGR32 = 1000,         // bytes A, B, G, R; images only, never a texture
};

// Bytes per pixel of an uncompressed format; 0 for compressed formats, for
// 0, 22, the unused values and anything unknown.
int GetTextureFormatBytesPerPixel(TextureFormat format);
// width x bytes per pixel; 0 for a width of 0 or less or a result above INT_MAX.
int RowBytesForFormat(int width, TextureFormat format);
// 1-22, 30-36 and 41-61: the formats a texture accepts.
bool IsValidTextureFormat(TextureFormat format);
bool TextureFormatHasAlpha(TextureFormat format);
bool IsHalfFormat(TextureFormat format);
bool IsFloatFormat(TextureFormat format);
// 10-12, 28-36 and 41-61.
bool IsCompressedTextureFormat(TextureFormat format);
// 1-8, 13-21, 23 and 1000: the formats whose pixels an image view holds.
bool IsImageStorageFormat(TextureFormat format);
// Texture dimensions are rounded up to a multiple of the block size before
// size computations; 1 for formats without blocks.
int GetTextureFormatBlockSize(TextureFormat format);
// A mip level is never narrower or lower than this.
int GetTextureFormatMinimumMipSize(TextureFormat format);
// Edge of the square block of the ASTC formats 48-59 (4, 5, 6, 8, 10 or 12
// pixels); 0 for every other format. GetTextureFormatBlockSize answers 1 for
// them: their sizes are never rounded to a common block.
int GetASTCBlockSize(TextureFormat format);

// Channel layout of a format an image view holds (except 21).
struct PixelLayout
{
    enum Kind : uint8_t
    {
        kInteger,  // channels are bit fields of the pixel read as one little-endian integer
        kFloat32,  // channels are 32-bit floats
        kFloat16,  // channels are 16-bit floats
    };
    enum ChannelIndex
    {
        kChannelA = 0,
        kChannelR = 1,
        kChannelG = 2,
        kChannelB = 3,
    };
    // Integer kinds: size = bits, offset = shift, mask = (2^bits - 1) << shift.
    // Float kinds: size = 1 when present, offset = component index, mask = 1 << index.
    // All zero for an absent channel.
    struct Channel
    {
        uint8_t size;
        uint8_t offset;
        uint32_t mask;
    };

    Kind kind;
    uint8_t bytesPerPixel;
    Channel channels[4];  // A, R, G, B
};

// The format's layout, or null when it has none.
const PixelLayout* GetPixelLayout(TextureFormat format);

// Predicates on render-texture colour formats (values 0-22).
// 1 and 3.
bool IsDepthRenderTextureFormat(int renderTextureFormat);
// 1, 2, 3, 13 and 15: filtering needs the device's half-float filtering capability.
bool RenderTextureFormatNeedsHalfFiltering(int renderTextureFormat);
// 11, 12 and 14: filtering needs the device's float filtering capability.
bool IsFloatRenderTextureFormat(int renderTextureFormat);
