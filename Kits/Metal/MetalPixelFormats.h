// Pixel formats the Metal stand-in stores: their block layout (one pixel a
// block for plain formats), and how a colour is written into and read from
// a plain colour format, for clears, resolves and mipmaps on the CPU.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mtl
{
enum PixelFormat : uint32_t
{
    PixelFormatInvalid = 0,
    PixelFormatA8Unorm = 1,
    PixelFormatR8Unorm = 10,
    PixelFormatR16Unorm = 20,
    PixelFormatR16Float = 25,
    PixelFormatRG8Unorm = 30,
    PixelFormatB5G6R5Unorm = 40,
    PixelFormatA1BGR5Unorm = 41,
    PixelFormatABGR4Unorm = 42,
    PixelFormatBGR5A1Unorm = 43,
    PixelFormatR32Float = 55,
    PixelFormatRG16Float = 65,
    PixelFormatRGBA8Unorm = 70,
    PixelFormatRGBA8Unorm_sRGB = 71,
    PixelFormatBGRA8Unorm = 80,
    PixelFormatBGRA8Unorm_sRGB = 81,
    PixelFormatRG32Float = 105,
    PixelFormatRGBA16Float = 115,
    PixelFormatRGBA32Float = 125,
    PixelFormatPVRTC_RGB_2BPP = 160,
    PixelFormatPVRTC_RGBA_4BPP_sRGB = 167,
    PixelFormatDepth32Float = 252,
    PixelFormatStencil8 = 253,
    PixelFormatDepth32Float_Stencil8 = 260,
};

enum class PixelKind : uint8_t
{
    kUnorm8,       // 8-bit channels, in the order of channelOrder
    kPacked16,     // 16-bit packed channels (stored, not cleared or filtered)
    kFloat16,      // 16-bit float channels
    kFloat32,      // 32-bit float channels
    kUnorm16,      // 16-bit unorm channels
    kDepth,        // 32-bit float depth
    kStencil,      // 8-bit stencil
    kDepthStencil, // 32-bit float depth, then the stencil byte (8 bytes)
    kCompressed,   // blocks
};

struct PixelFormatInfo
{
    uint32_t format;
    PixelKind kind;
    uint8_t bytesPerBlock;
    uint8_t blockWidth;
    uint8_t blockHeight;
    // The fewest blocks across and down a level takes (PVRTC: 2 x 2).
    uint8_t minimumBlocks;
    uint8_t channels;
    // For kUnorm8: which of r, g, b, a (0-3) each stored byte holds.
    uint8_t channelOrder[4];
    bool sRGB;
};

// Null for a format the stand-in does not know.
const PixelFormatInfo* FindPixelFormat(uint32_t format);
bool IsPVRTCFormat(uint32_t format);

// Bytes of a level of width x height pixels (one depth slice).
size_t PixelFormatLevelBytes(const PixelFormatInfo& info, uint32_t width, uint32_t height);
// Bytes of one row of blocks of width pixels.
size_t PixelFormatRowBytes(const PixelFormatInfo& info, uint32_t width);

// A colour (linear, 0-1 for unorm formats) written as one pixel of a plain
// colour format (sRGB formats encode it); false for formats without colour
// channels the stand-in writes.
bool EncodeColour(const PixelFormatInfo& info, const double colour[4], uint8_t* pixel);
// One pixel of a plain colour format as four floats (sRGB formats decoded;
// missing channels 0, alpha 1); false as above.
bool DecodeColour(const PixelFormatInfo& info, const uint8_t* pixel, double colour[4]);
}  // namespace mtl
