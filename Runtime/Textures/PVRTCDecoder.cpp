// PVRTC decoding (2 and 4 bits per pixel). A block is a little-endian 64-bit
// word: the low 32 bits are modulation data, the high 32 bits two colours and
// a mode bit. Colour B (bits 63-48) and colour A (bits 47-33) are opaque
// 5:5:5 (A: 5:5:4) or, without their top bit, translucent 3:4:4:4 (A:
// 3:4:4:3). Each colour is a low-resolution image with one texel at the
// centre of each block; a pixel's two colours are the bilinear blend of the
// four nearest block centres, wrapping around the image, and the pixel mixes
// them by its modulation weight w in eighths: (A x (8 - w) + B x w) / 8.
//
// 4 bpp blocks cover 4 x 4 pixels with 2 modulation bits each: weights 0, 3,
// 5, 8, or with the mode bit 0, 4, 4 (transparent), 8. 2 bpp blocks cover
// 8 x 4 pixels: without the mode bit 1 bit per pixel (0 or 8); with it only
// the pixels where x + y is even store 2 bits (weights 0, 3, 5, 8) and the
// others average their neighbours horizontally and vertically, or only
// horizontally or only vertically as the block's flag bits say.

#include "Runtime/Textures/CompressedTextureDecoders.h"

namespace texturedecoders
{
namespace
{
struct PVRTCImage
{
    const uint8_t* blocks;
    uint32_t blocksX;
    uint32_t blocksY;
    int blockWidth;    // 4 or 8
    int blockHeight;   // 4
    int virtualWidth;  // blocksX x blockWidth
    int virtualHeight;
};

// A colour as 5-bit R, G, B and 4-bit alpha.
struct Color5554
{
    int r, g, b, a;
};

const int kStandardWeights[4] = {0, 3, 5, 8};
const int kPunchThroughWeights[4] = {0, 4, 4, 8};

inline uint32_t LoadLittleEndian32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

inline const uint8_t* BlockAt(const PVRTCImage& image, uint32_t bx, uint32_t by)
{
    return image.blocks + PVRTCTwiddledIndex(image.blocksX, image.blocksY, bx, by) * 8;
}

inline uint32_t ColorWord(const uint8_t* block) { return LoadLittleEndian32(block + 4); }
inline uint32_t ModulationWord(const uint8_t* block) { return LoadLittleEndian32(block); }

Color5554 ColorA(uint32_t word)
{
    if (word & 0x8000u)
    {
        const int b4 = (word >> 1) & 0xF;
        return {static_cast<int>((word >> 10) & 0x1F), static_cast<int>((word >> 5) & 0x1F), (b4 << 1) | (b4 >> 3), 0xF};
    }
    const int r4 = (word >> 8) & 0xF;
    const int g4 = (word >> 4) & 0xF;
    const int b3 = (word >> 1) & 0x7;
    return {(r4 << 1) | (r4 >> 3), (g4 << 1) | (g4 >> 3), (b3 << 2) | (b3 >> 1), static_cast<int>((word >> 12) & 0x7) << 1};
}

Color5554 ColorB(uint32_t word)
{
    if (word & 0x80000000u)
        return {static_cast<int>((word >> 26) & 0x1F), static_cast<int>((word >> 21) & 0x1F),
                static_cast<int>((word >> 16) & 0x1F), 0xF};
    const int r4 = (word >> 24) & 0xF;
    const int g4 = (word >> 20) & 0xF;
    const int b4 = (word >> 16) & 0xF;
    return {(r4 << 1) | (r4 >> 3), (g4 << 1) | (g4 >> 3), (b4 << 1) | (b4 >> 3), static_cast<int>((word >> 28) & 0x7) << 1};
}

inline int Wrap(int v, int size) { return v < 0 ? v + size : (v >= size ? v - size : v); }

// Colour A (which = 0) or B (1) of pixel (x, y), upscaled to 8 bits per channel.
void UpscaledColor(const PVRTCImage& image, int x, int y, int which, int out[4])
{
    const int bw = image.blockWidth;
    const int bh = image.blockHeight;
    const int px = Wrap(x - bw / 2, image.virtualWidth);
    const int py = Wrap(y - bh / 2, image.virtualHeight);
    const uint32_t bx0 = static_cast<uint32_t>(px / bw);
    const uint32_t by0 = static_cast<uint32_t>(py / bh);
    const uint32_t bx1 = bx0 + 1 == image.blocksX ? 0 : bx0 + 1;
    const uint32_t by1 = by0 + 1 == image.blocksY ? 0 : by0 + 1;
    const int fx = px % bw;
    const int fy = py % bh;

    const uint32_t words[4] = {ColorWord(BlockAt(image, bx0, by0)), ColorWord(BlockAt(image, bx1, by0)),
                               ColorWord(BlockAt(image, bx0, by1)), ColorWord(BlockAt(image, bx1, by1))};
    const int weights[4] = {(bw - fx) * (bh - fy), fx * (bh - fy), (bw - fx) * fy, fx * fy};
    int sum[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i)
    {
        const Color5554 c = which == 0 ? ColorA(words[i]) : ColorB(words[i]);
        sum[0] += c.r * weights[i];
        sum[1] += c.g * weights[i];
        sum[2] += c.b * weights[i];
        sum[3] += c.a * weights[i];
    }
    // The weights add up to 16 (4 bpp) or 32 (2 bpp): widen 5 and 4 bits to 8
    // by repeating the top bits, fractions included.
    if (bw == 4)
    {
        for (int c = 0; c < 3; ++c)
            out[c] = (sum[c] >> 1) + (sum[c] >> 6);
        out[3] = sum[3] + (sum[3] >> 4);
    }
    else
    {
        for (int c = 0; c < 3; ++c)
            out[c] = (sum[c] >> 2) + (sum[c] >> 7);
        out[3] = (sum[3] >> 1) + (sum[3] >> 5);
    }
}

// The modulation word of a 2 bpp block in the interpolated mode with its
// flag bits replaced: bit 0 by bit 1, and when bit 0 was set bit 20 by bit
// 21. `outMode` is 1 (horizontal and vertical), 2 (horizontal) or 3 (vertical).
uint32_t InterpolatedModulation(uint32_t modulation, int& outMode)
{
    outMode = 1;
    if (modulation & 1u)
    {
        outMode = (modulation & (1u << 20)) ? 3 : 2;
        modulation = (modulation & (1u << 21)) ? (modulation | (1u << 20)) : (modulation & ~(1u << 20));
    }
    return (modulation & 2u) ? (modulation | 1u) : (modulation & ~1u);
}

// Weight of a 2 bpp pixel whose value is stored: either bit of a direct
// block, or a stored position (x + y even) of an interpolated block.
int Stored2bppWeight(const PVRTCImage& image, int x, int y)
{
    const uint8_t* block = BlockAt(image, static_cast<uint32_t>(x / 8), static_cast<uint32_t>(y / 4));
    const uint32_t modulation = ModulationWord(block);
    const int lx = x % 8;
    const int ly = y % 4;
    if ((ColorWord(block) & 1u) == 0)
        return ((modulation >> (ly * 8 + lx)) & 1u) ? 8 : 0;
    int mode;
    const uint32_t bits = InterpolatedModulation(modulation, mode);
    return kStandardWeights[(bits >> (2 * (ly * 4 + lx / 2))) & 3u];
}

// Modulation weight (0-8) of pixel (x, y); `outTransparent` for the 4 bpp
// punch-through index.
int ModulationWeight(const PVRTCImage& image, int x, int y, bool& outTransparent)
{
    outTransparent = false;
    const int bw = image.blockWidth;
    const uint8_t* block = BlockAt(image, static_cast<uint32_t>(x / bw), static_cast<uint32_t>(y / 4));
    const uint32_t modulation = ModulationWord(block);
    const bool modeBit = (ColorWord(block) & 1u) != 0;
    const int lx = x % bw;
    const int ly = y % 4;
    if (bw == 4)
    {
        const int index = static_cast<int>((modulation >> (2 * (ly * 4 + lx))) & 3u);
        if (!modeBit)
            return kStandardWeights[index];
        outTransparent = index == 2;
        return kPunchThroughWeights[index];
    }
    if (!modeBit || ((lx ^ ly) & 1) == 0)
        return Stored2bppWeight(image, x, y);

    int mode;
    InterpolatedModulation(modulation, mode);
    const int w = image.virtualWidth;
    const int h = image.virtualHeight;
    const int left = Stored2bppWeight(image, Wrap(x - 1, w), y);
    const int right = Stored2bppWeight(image, Wrap(x + 1, w), y);
    const int down = Stored2bppWeight(image, x, Wrap(y - 1, h));
    const int up = Stored2bppWeight(image, x, Wrap(y + 1, h));
    if (mode == 1)
        return (left + right + down + up + 2) / 4;
    if (mode == 2)
        return (left + right + 1) / 2;
    return (down + up + 1) / 2;
}
}  // namespace

void PVRTCBlockGrid(TextureFormat format, int width, int height, uint32_t& outBlocksX, uint32_t& outBlocksY)
{
    const int blockWidth = (format == kTexFormatPVRTC_RGB2 || format == kTexFormatPVRTC_RGBA2) ? 8 : 4;
    const int bx = width / blockWidth;
    const int by = height / 4;
    outBlocksX = static_cast<uint32_t>(bx > 2 ? bx : 2);
    outBlocksY = static_cast<uint32_t>(by > 2 ? by : 2);
}

uint64_t PVRTCTwiddledIndex(uint32_t blocksX, uint32_t blocksY, uint32_t x, uint32_t y)
{
    const uint32_t shorter = blocksX < blocksY ? blocksX : blocksY;
    uint64_t index = 0;
    int pairs = 0;
    for (uint32_t bit = 1; bit != 0 && bit < shorter; bit <<= 1, ++pairs)
    {
        if (y & bit)
            index |= uint64_t{1} << (2 * pairs);
        if (x & bit)
            index |= uint64_t{1} << (2 * pairs + 1);
    }
    const uint64_t rest = (blocksX > blocksY ? x : y) >> pairs;
    return index | (rest << (2 * pairs));
}

size_t PVRTCImageBytes(TextureFormat format, int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0;
    uint32_t blocksX, blocksY;
    PVRTCBlockGrid(format, width, height, blocksX, blocksY);
    // The twiddled index grows with each coordinate: the last block is the largest.
    return static_cast<size_t>(PVRTCTwiddledIndex(blocksX, blocksY, blocksX - 1, blocksY - 1) + 1) * 8;
}

void DecodePVRTCImage(TextureFormat format, int width, int height, const uint8_t* source, int destinationWidth,
                      uint8_t* destination)
{
    PVRTCImage image;
    image.blocks = source;
    PVRTCBlockGrid(format, width, height, image.blocksX, image.blocksY);
    image.blockWidth = (format == kTexFormatPVRTC_RGB2 || format == kTexFormatPVRTC_RGBA2) ? 8 : 4;
    image.blockHeight = 4;
    image.virtualWidth = static_cast<int>(image.blocksX) * image.blockWidth;
    image.virtualHeight = static_cast<int>(image.blocksY) * image.blockHeight;
    const bool opaqueFormat = format == kTexFormatPVRTC_RGB2 || format == kTexFormatPVRTC_RGB4;
    const size_t pitch = static_cast<size_t>(destinationWidth) * 4;

    for (int y = 0; y < height; ++y)
    {
        // Pixels past the block grid (sizes that are not a multiple of the
        // block) wrap around it.
        const int vy = y % image.virtualHeight;
        uint8_t* row = destination + static_cast<size_t>(y) * pitch;
        for (int x = 0; x < width; ++x)
        {
            const int vx = x % image.virtualWidth;
            int a[4], b[4];
            UpscaledColor(image, vx, vy, 0, a);
            UpscaledColor(image, vx, vy, 1, b);
            bool transparent;
            const int w = ModulationWeight(image, vx, vy, transparent);
            uint8_t* p = row + static_cast<size_t>(x) * 4;
            for (int c = 0; c < 4; ++c)
                p[c] = static_cast<uint8_t>((a[c] * (8 - w) + b[c] * w) / 8);
            if (transparent)
                p[3] = 0;
            if (opaqueFormat)
                p[3] = 255;
        }
    }
}
}  // namespace texturedecoders
