// ETC1, ETC2 and EAC alpha block decoding, after the ETC2 and EAC block
// formats of OpenGL ES 3.0. A colour block is one big-endian 64-bit word: in
// individual mode two 4-bit base colours; in differential mode a 5-bit base
// and a 3-bit signed difference per channel, where an out-of-range red sum
// selects the T mode, then green the H mode, then blue the planar mode. The
// low 32 bits hold two bits per pixel (most significant bits in the upper
// half), pixels numbered column by column (pixel (x, y) is index x x 4 + y).

#include <cstring>

#include "Runtime/Textures/CompressedTextureDecoders.h"

namespace texturedecoders
{
namespace
{
// Intensity modifiers by table codeword, indexed by the pixel's 2-bit index.
const int kETCModifiers[8][4] = {
    {2, 8, -2, -8},     {5, 17, -5, -17},   {9, 29, -9, -29},   {13, 42, -13, -42},
    {18, 60, -18, -60}, {24, 80, -24, -80}, {33, 106, -33, -106}, {47, 183, -47, -183},
};

// Distances of the T and H modes.
const int kETCDistances[8] = {3, 6, 11, 16, 23, 32, 41, 64};

// EAC modifier tables, indexed by the pixel's 3-bit index.
const int kEACModifiers[16][8] = {
    {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12}, {-2, -5, -8, -13, 1, 4, 7, 12},
    {-2, -4, -6, -13, 1, 3, 5, 12}, {-3, -6, -8, -12, 2, 5, 7, 11},  {-3, -7, -9, -11, 2, 6, 8, 10},
    {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10},  {-2, -6, -8, -10, 1, 5, 7, 9},
    {-2, -5, -8, -10, 1, 4, 7, 9},  {-2, -4, -8, -10, 1, 3, 7, 9},   {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9},  {-1, -2, -3, -10, 0, 1, 2, 9},   {-4, -6, -8, -9, 3, 5, 7, 8},
    {-3, -5, -7, -9, 2, 4, 6, 8},
};

inline uint64_t LoadBigEndian64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    return v;
}

// Bits high..low of the word.
inline int Bits(uint64_t word, int high, int low)
{
    return static_cast<int>((word >> low) & ((uint64_t{1} << (high - low + 1)) - 1));
}

inline uint8_t Clamp255(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

inline int Extend4(int v) { return (v << 4) | v; }
inline int Extend5(int v) { return (v << 3) | (v >> 2); }
inline int Extend6(int v) { return (v << 2) | (v >> 4); }
inline int Extend7(int v) { return (v << 1) | (v >> 6); }

// A 3-bit two's-complement difference.
inline int SignExtend3(int v) { return v >= 4 ? v - 8 : v; }

// The 2-bit index of pixel (x, y).
inline int PixelIndex(uint64_t word, int x, int y)
{
    const int i = x * 4 + y;
    return static_cast<int>(((word >> (16 + i)) & 1) << 1 | ((word >> i) & 1));
}

inline void StorePixel(uint8_t* rgba, int x, int y, int r, int g, int b, int a)
{
    uint8_t* p = rgba + (y * 4 + x) * 4;
    p[0] = Clamp255(r);
    p[1] = Clamp255(g);
    p[2] = Clamp255(b);
    p[3] = static_cast<uint8_t>(a);
}

// Individual and differential modes: two sub-blocks (left and right halves,
// or with the flip bit bottom and top halves in block rows) with a base
// colour and a modifier table each.
void DecodeSubBlocks(uint64_t word, const int base[2][3], const int table[2], bool transparentAllowed, uint8_t* rgba)
{
    const bool flip = Bits(word, 32, 32) != 0;
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            const int sub = flip ? (y >= 2) : (x >= 2);
            const int index = PixelIndex(word, x, y);
            if (transparentAllowed && index == 2)
            {
                StorePixel(rgba, x, y, 0, 0, 0, 0);
                continue;
            }
            const int modifier = (transparentAllowed && index == 0) ? 0 : kETCModifiers[table[sub]][index];
            StorePixel(rgba, x, y, base[sub][0] + modifier, base[sub][1] + modifier, base[sub][2] + modifier, 255);
        }
    }
}

// T and H modes: each pixel takes one of four paint colours.
void DecodePaintColors(uint64_t word, const int paint[4][3], bool transparentAllowed, uint8_t* rgba)
{
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            const int index = PixelIndex(word, x, y);
            if (transparentAllowed && index == 2)
                StorePixel(rgba, x, y, 0, 0, 0, 0);
            else
                StorePixel(rgba, x, y, paint[index][0], paint[index][1], paint[index][2], 255);
        }
    }
}

void DecodeTMode(uint64_t word, bool transparentAllowed, uint8_t* rgba)
{
    const int c1[3] = {Extend4(Bits(word, 60, 59) << 2 | Bits(word, 57, 56)), Extend4(Bits(word, 55, 52)),
                       Extend4(Bits(word, 51, 48))};
    const int c2[3] = {Extend4(Bits(word, 47, 44)), Extend4(Bits(word, 43, 40)), Extend4(Bits(word, 39, 36))};
    const int d = kETCDistances[Bits(word, 35, 34) << 1 | Bits(word, 32, 32)];
    int paint[4][3];
    for (int c = 0; c < 3; ++c)
    {
        paint[0][c] = c1[c];
        paint[1][c] = c2[c] + d;
        paint[2][c] = c2[c];
        paint[3][c] = c2[c] - d;
    }
    DecodePaintColors(word, paint, transparentAllowed, rgba);
}

void DecodeHMode(uint64_t word, bool transparentAllowed, uint8_t* rgba)
{
    const int r1 = Bits(word, 62, 59);
    const int g1 = Bits(word, 58, 56) << 1 | Bits(word, 52, 52);
    const int b1 = Bits(word, 51, 51) << 3 | Bits(word, 49, 47);
    const int r2 = Bits(word, 46, 43);
    const int g2 = Bits(word, 42, 39);
    const int b2 = Bits(word, 38, 35);
    // The distance index's low bit is the order of the two base colours.
    const int order = ((r1 << 8) | (g1 << 4) | b1) >= ((r2 << 8) | (g2 << 4) | b2) ? 1 : 0;
    const int d = kETCDistances[Bits(word, 34, 34) << 2 | Bits(word, 32, 32) << 1 | order];
    const int c1[3] = {Extend4(r1), Extend4(g1), Extend4(b1)};
    const int c2[3] = {Extend4(r2), Extend4(g2), Extend4(b2)};
    int paint[4][3];
    for (int c = 0; c < 3; ++c)
    {
        paint[0][c] = c1[c] + d;
        paint[1][c] = c1[c] - d;
        paint[2][c] = c2[c] + d;
        paint[3][c] = c2[c] - d;
    }
    DecodePaintColors(word, paint, transparentAllowed, rgba);
}

// Planar mode: colours O (origin), H (right) and V (down) spanning a plane;
// always opaque.
void DecodePlanarMode(uint64_t word, uint8_t* rgba)
{
    const int o[3] = {Extend6(Bits(word, 62, 57)), Extend7(Bits(word, 56, 56) << 6 | Bits(word, 54, 49)),
                      Extend6(Bits(word, 48, 48) << 5 | Bits(word, 44, 43) << 3 | Bits(word, 41, 39))};
    const int h[3] = {Extend6(Bits(word, 38, 34) << 1 | Bits(word, 32, 32)), Extend7(Bits(word, 31, 25)),
                      Extend6(Bits(word, 24, 19))};
    const int v[3] = {Extend6(Bits(word, 18, 13)), Extend7(Bits(word, 12, 6)), Extend6(Bits(word, 5, 0))};
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            int c[3];
            for (int k = 0; k < 3; ++k)
                c[k] = (x * (h[k] - o[k]) + y * (v[k] - o[k]) + 4 * o[k] + 2) >> 2;
            StorePixel(rgba, x, y, c[0], c[1], c[2], 255);
        }
    }
}
}  // namespace

void DecodeETC2ColorBlock(const uint8_t* block, bool punchThrough, uint8_t* rgba)
{
    const uint64_t word = LoadBigEndian64(block);
    const bool flag = Bits(word, 33, 33) != 0;
    const bool differential = punchThrough || flag;
    // Punch-through blocks with the opaque flag clear: index 2 is transparent.
    const bool transparentAllowed = punchThrough && !flag;

    if (!differential)
    {
        const int base[2][3] = {
            {Extend4(Bits(word, 63, 60)), Extend4(Bits(word, 55, 52)), Extend4(Bits(word, 47, 44))},
            {Extend4(Bits(word, 59, 56)), Extend4(Bits(word, 51, 48)), Extend4(Bits(word, 43, 40))},
        };
        const int table[2] = {Bits(word, 39, 37), Bits(word, 36, 34)};
        DecodeSubBlocks(word, base, table, false, rgba);
        return;
    }

    const int r = Bits(word, 63, 59);
    const int g = Bits(word, 55, 51);
    const int b = Bits(word, 47, 43);
    const int r2 = r + SignExtend3(Bits(word, 58, 56));
    const int g2 = g + SignExtend3(Bits(word, 50, 48));
    const int b2 = b + SignExtend3(Bits(word, 42, 40));
    if (r2 < 0 || r2 > 31)
    {
        DecodeTMode(word, transparentAllowed, rgba);
        return;
    }
    if (g2 < 0 || g2 > 31)
    {
        DecodeHMode(word, transparentAllowed, rgba);
        return;
    }
    if (b2 < 0 || b2 > 31)
    {
        DecodePlanarMode(word, rgba);
        return;
    }
    const int base[2][3] = {
        {Extend5(r), Extend5(g), Extend5(b)},
        {Extend5(r2), Extend5(g2), Extend5(b2)},
    };
    const int table[2] = {Bits(word, 39, 37), Bits(word, 36, 34)};
    DecodeSubBlocks(word, base, table, transparentAllowed, rgba);
}

void DecodeEACAlphaBlock(const uint8_t* block, uint8_t* rgba)
{
    const uint64_t word = LoadBigEndian64(block);
    const int base = Bits(word, 63, 56);
    const int multiplier = Bits(word, 55, 52);
    const int* modifiers = kEACModifiers[Bits(word, 51, 48)];
    for (int i = 0; i < 16; ++i)
    {
        const int index = Bits(word, 47 - 3 * i, 45 - 3 * i);
        const int x = i / 4;
        const int y = i % 4;
        rgba[(y * 4 + x) * 4 + 3] = Clamp255(base + modifiers[index] * multiplier);
    }
}

size_t ETCImageBytes(TextureFormat format, int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0;
    const size_t blockBytes = format == kTexFormatETC2_RGBA8 ? 16 : 8;
    return static_cast<size_t>((width + 3) / 4) * static_cast<size_t>((height + 3) / 4) * blockBytes;
}

void DecodeETCImage(TextureFormat format, int width, int height, const uint8_t* source, int destinationWidth,
                    int destinationHeight, uint8_t* destination)
{
    const bool hasAlphaBlock = format == kTexFormatETC2_RGBA8;
    const bool punchThrough = format == kTexFormatETC2_RGBA1;
    const int blocksX = (width + 3) / 4;
    const int blocksY = (height + 3) / 4;
    const size_t pitch = static_cast<size_t>(destinationWidth) * 4;

    uint8_t pixels[64];
    for (int by = 0; by < blocksY; ++by)
    {
        const int rows = destinationHeight - by * 4 < 4 ? destinationHeight - by * 4 : 4;
        for (int bx = 0; bx < blocksX; ++bx)
        {
            if (hasAlphaBlock)
            {
                DecodeETC2ColorBlock(source + 8, false, pixels);
                DecodeEACAlphaBlock(source, pixels);
                source += 16;
            }
            else
            {
                DecodeETC2ColorBlock(source, punchThrough, pixels);
                source += 8;
            }
            const int columns = destinationWidth - bx * 4 < 4 ? destinationWidth - bx * 4 : 4;
            uint8_t* out = destination + static_cast<size_t>(by) * 4 * pitch + static_cast<size_t>(bx) * 16;
            for (int y = 0; y < rows; ++y)
                std::memcpy(out + y * pitch, pixels + y * 16, static_cast<size_t>(columns) * 4);
        }
    }
}
}  // namespace texturedecoders
