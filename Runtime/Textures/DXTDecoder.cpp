// S3TC block decoding: DXT1 (8-byte blocks), DXT3 and DXT5 (an 8-byte alpha
// block, then a DXT1-style colour block). Words are little-endian. A colour
// block holds two RGB565 end points and 2-bit indices, pixel (x, y) at bits
// 2 (4y + x). DXT1 blocks whose first end point is not above the second
// have three colours and transparent black; the colour blocks of DXT3 and
// DXT5 always have four. DXT3 alpha is 4 bits per pixel (scaled by 17);
// DXT5 alpha is two end points and 3-bit indices into eight values (six
// interpolated and 0 and 255 when the first end point is not above the
// second).

#include "Runtime/Textures/CompressedTextureDecoders.h"

namespace texturedecoders
{
namespace
{
inline uint32_t Load16(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8); }
inline uint32_t Load32(const uint8_t* p) { return Load16(p) | (Load16(p + 2) << 16); }

void Expand565(uint32_t c, uint8_t out[4])
{
    const uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    out[0] = uint8_t((r << 3) | (r >> 2));
    out[1] = uint8_t((g << 2) | (g >> 4));
    out[2] = uint8_t((b << 3) | (b >> 2));
    out[3] = 255;
}

int BlockBytes(TextureFormat format) { return format == kTexFormatDXT1 ? 8 : 16; }
}  // namespace

void DecodeDXTColorBlock(const uint8_t* block, bool fourColorsAlways, uint8_t* rgba)
{
    const uint32_t c0 = Load16(block), c1 = Load16(block + 2);
    uint8_t palette[4][4];
    Expand565(c0, palette[0]);
    Expand565(c1, palette[1]);
    if (fourColorsAlways || c0 > c1)
    {
        for (int i = 0; i < 3; ++i)
        {
            palette[2][i] = uint8_t((2 * palette[0][i] + palette[1][i]) / 3);
            palette[3][i] = uint8_t((palette[0][i] + 2 * palette[1][i]) / 3);
        }
        palette[2][3] = palette[3][3] = 255;
    }
    else
    {
        for (int i = 0; i < 3; ++i)
        {
            palette[2][i] = uint8_t((palette[0][i] + palette[1][i]) / 2);
            palette[3][i] = 0;
        }
        palette[2][3] = 255;
        palette[3][3] = 0;
    }
    const uint32_t indices = Load32(block + 4);
    for (int p = 0; p < 16; ++p)
    {
        const uint8_t* colour = palette[(indices >> (2 * p)) & 3];
        for (int i = 0; i < 4; ++i)
            rgba[p * 4 + i] = colour[i];
    }
}

void DecodeDXT3AlphaBlock(const uint8_t* block, uint8_t* rgba)
{
    for (int p = 0; p < 16; ++p)
    {
        const uint32_t nibble = (block[p / 2] >> (4 * (p & 1))) & 15;
        rgba[p * 4 + 3] = uint8_t(nibble * 17);
    }
}

void DecodeDXT5AlphaBlock(const uint8_t* block, uint8_t* rgba)
{
    const uint32_t a0 = block[0], a1 = block[1];
    uint8_t values[8];
    values[0] = uint8_t(a0);
    values[1] = uint8_t(a1);
    if (a0 > a1)
    {
        for (uint32_t i = 1; i < 7; ++i)
            values[i + 1] = uint8_t(((7 - i) * a0 + i * a1) / 7);
    }
    else
    {
        for (uint32_t i = 1; i < 5; ++i)
            values[i + 1] = uint8_t(((5 - i) * a0 + i * a1) / 5);
        values[6] = 0;
        values[7] = 255;
    }
    uint64_t bits = 0;
    for (int i = 5; i >= 0; --i)
        bits = (bits << 8) | block[2 + i];
    for (int p = 0; p < 16; ++p)
        rgba[p * 4 + 3] = values[(bits >> (3 * p)) & 7];
}

size_t DXTImageBytes(TextureFormat format, int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0;
    return static_cast<size_t>((width + 3) / 4) * static_cast<size_t>((height + 3) / 4) *
           static_cast<size_t>(BlockBytes(format));
}

void DecodeDXTImage(TextureFormat format, int width, int height, const uint8_t* source, int destinationWidth,
                    uint8_t* destination)
{
    const int blockBytes = BlockBytes(format);
    const int blocksX = (width + 3) / 4, blocksY = (height + 3) / 4;
    uint8_t pixels[64];
    for (int by = 0; by < blocksY; ++by)
    {
        for (int bx = 0; bx < blocksX; ++bx)
        {
            const uint8_t* block = source + (static_cast<size_t>(by) * blocksX + bx) * blockBytes;
            if (format == kTexFormatDXT1)
                DecodeDXTColorBlock(block, false, pixels);
            else
            {
                DecodeDXTColorBlock(block + 8, true, pixels);
                if (format == kTexFormatDXT3)
                    DecodeDXT3AlphaBlock(block, pixels);
                else
                    DecodeDXT5AlphaBlock(block, pixels);
            }
            for (int y = 0; y < 4 && by * 4 + y < height; ++y)
            {
                for (int x = 0; x < 4 && bx * 4 + x < width; ++x)
                {
                    uint8_t* out = destination +
                                   (static_cast<size_t>(by * 4 + y) * destinationWidth + bx * 4 + x) * 4;
                    const uint8_t* in = pixels + (y * 4 + x) * 4;
                    out[0] = in[0];
                    out[1] = in[1];
                    out[2] = in[2];
                    out[3] = in[3];
                }
            }
        }
    }
}
}  // namespace texturedecoders
