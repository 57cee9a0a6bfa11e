// Test support for the compressed-texture decoders: ETC2, EAC, PVRTC and
// ASTC blocks packed from their bit fields as the published block formats lay
// them out, written independently of the decoders they check. ETC indices are
// given per pixel as idx[y][x] (y the block row as stored).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace blocktest
{
typedef int IndexGrid[4][4];

// Writes `value` into bits high..low of the word.
inline uint64_t SetBits(uint64_t word, int high, int low, uint64_t value)
{
    const uint64_t mask = ((uint64_t{1} << (high - low + 1)) - 1) << low;
    return (word & ~mask) | ((value << low) & mask);
}

inline void AppendBigEndian(std::vector<uint8_t>& out, uint64_t word)
{
    for (int i = 7; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(word >> (8 * i)));
}

inline std::vector<uint8_t> BigEndianBytes(uint64_t word)
{
    std::vector<uint8_t> out;
    AppendBigEndian(out, word);
    return out;
}

// The 32 index bits of an ETC colour block: pixel (x, y) is number x x 4 + y,
// its high bit at 16 + number and its low bit at number.
inline uint64_t ETCIndexBits(const IndexGrid idx)
{
    uint64_t word = 0;
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            const int n = x * 4 + y;
            word |= static_cast<uint64_t>((idx[y][x] >> 1) & 1) << (16 + n);
            word |= static_cast<uint64_t>(idx[y][x] & 1) << n;
        }
    }
    return word;
}

// Individual mode: two 4-bit base colours.
inline uint64_t ETCIndividualBlock(int r1, int g1, int b1, int r2, int g2, int b2, int table1, int table2, bool flip,
                                   const IndexGrid idx)
{
    uint64_t w = ETCIndexBits(idx);
    w = SetBits(w, 63, 60, r1);
    w = SetBits(w, 59, 56, r2);
    w = SetBits(w, 55, 52, g1);
    w = SetBits(w, 51, 48, g2);
    w = SetBits(w, 47, 44, b1);
    w = SetBits(w, 43, 40, b2);
    w = SetBits(w, 39, 37, table1);
    w = SetBits(w, 36, 34, table2);
    w = SetBits(w, 33, 33, 0);
    return SetBits(w, 32, 32, flip ? 1 : 0);
}

// Differential mode: 5-bit base colours and differences in -4..3. `bit33` is
// the differential bit (the opaque flag in punch-through blocks).
inline uint64_t ETCDifferentialBlock(int r, int g, int b, int dr, int dg, int db, int table1, int table2, bool flip,
                                     const IndexGrid idx, int bit33 = 1)
{
    uint64_t w = ETCIndexBits(idx);
    w = SetBits(w, 63, 59, r);
    w = SetBits(w, 58, 56, static_cast<uint64_t>(dr) & 7);
    w = SetBits(w, 55, 51, g);
    w = SetBits(w, 50, 48, static_cast<uint64_t>(dg) & 7);
    w = SetBits(w, 47, 43, b);
    w = SetBits(w, 42, 40, static_cast<uint64_t>(db) & 7);
    w = SetBits(w, 39, 37, table1);
    w = SetBits(w, 36, 34, table2);
    w = SetBits(w, 33, 33, bit33);
    return SetBits(w, 32, 32, flip ? 1 : 0);
}

// Fills the three unused top bits (baseHigh..baseUnusedLow) of a 5-bit base
// and the unused top bit of its 3-bit difference so that base + difference
// leaves 0..31, given the base's two known low bits (`baseLow`) and the
// difference's two known low bits (`diffLow`).
inline uint64_t ForceOverflow(uint64_t w, int baseHigh, int baseUnusedLow, int diffTopBit, int baseLow, int diffLow)
{
    const int unusedCount = baseHigh - baseUnusedLow + 1;
    if (baseLow + diffLow >= 4)
    {
        // base 28.. + difference 0..3 passes 31.
        w = SetBits(w, baseHigh, baseUnusedLow, (uint64_t{1} << unusedCount) - 1);
        return SetBits(w, diffTopBit, diffTopBit, 0);
    }
    // base 0..3 + difference -4..-1 falls below 0.
    w = SetBits(w, baseHigh, baseUnusedLow, 0);
    return SetBits(w, diffTopBit, diffTopBit, 1);
}

// Chooses the top bit of a 5-bit base (bit `topBit`) so that base +
// difference stays in 0..31.
inline uint64_t AvoidOverflow(uint64_t w, int topBit, int baseLow4, int difference)
{
    return SetBits(w, topBit, topBit, baseLow4 + difference >= 0 ? 0 : 1);
}

inline int SignExtend3(int v) { return v >= 4 ? v - 8 : v; }

// T mode: 4-bit colours, distance index 0-7. `bit33` as above.
inline uint64_t ETCTModeBlock(int r1, int g1, int b1, int r2, int g2, int b2, int distance, const IndexGrid idx,
                              int bit33 = 1)
{
    uint64_t w = ETCIndexBits(idx);
    w = SetBits(w, 60, 59, r1 >> 2);
    w = SetBits(w, 57, 56, r1 & 3);
    w = SetBits(w, 55, 52, g1);
    w = SetBits(w, 51, 48, b1);
    w = SetBits(w, 47, 44, r2);
    w = SetBits(w, 43, 40, g2);
    w = SetBits(w, 39, 36, b2);
    w = SetBits(w, 35, 34, distance >> 1);
    w = SetBits(w, 33, 33, bit33);
    w = SetBits(w, 32, 32, distance & 1);
    // Red: base bits 63..59, difference 58..56.
    return ForceOverflow(w, 63, 61, 58, r1 >> 2, r1 & 3);
}

// H mode: 4-bit colours; `distanceHigh` gives the two upper bits of the
// distance index (the lowest comes from the order of the colours).
inline uint64_t ETCHModeBlock(int r1, int g1, int b1, int r2, int g2, int b2, int distanceHigh, const IndexGrid idx,
                              int bit33 = 1)
{
    uint64_t w = ETCIndexBits(idx);
    w = SetBits(w, 62, 59, r1);
    w = SetBits(w, 58, 56, g1 >> 1);
    w = SetBits(w, 52, 52, g1 & 1);
    w = SetBits(w, 51, 51, b1 >> 3);
    w = SetBits(w, 49, 47, b1 & 7);
    w = SetBits(w, 46, 43, r2);
    w = SetBits(w, 42, 39, g2);
    w = SetBits(w, 38, 35, b2);
    w = SetBits(w, 34, 34, distanceHigh >> 1);
    w = SetBits(w, 33, 33, bit33);
    w = SetBits(w, 32, 32, distanceHigh & 1);
    // Red (63..59 + 58..56) must stay in range, green (55..51 + 50..48) must not.
    w = AvoidOverflow(w, 63, r1, SignExtend3(g1 >> 1));
    return ForceOverflow(w, 55, 53, 50, ((g1 & 1) << 1) | (b1 >> 3), (b1 & 7) >> 1);
}

// Planar mode: origin, horizontal and vertical colours of 6, 7 and 6 bits.
inline uint64_t ETCPlanarBlock(int ro, int go, int bo, int rh, int gh, int bh, int rv, int gv, int bv, int bit33 = 1)
{
    uint64_t w = 0;
    w = SetBits(w, 62, 57, ro);
    w = SetBits(w, 56, 56, go >> 6);
    w = SetBits(w, 54, 49, go & 63);
    w = SetBits(w, 48, 48, bo >> 5);
    w = SetBits(w, 44, 43, (bo >> 3) & 3);
    w = SetBits(w, 41, 39, bo & 7);
    w = SetBits(w, 38, 34, rh >> 1);
    w = SetBits(w, 33, 33, bit33);
    w = SetBits(w, 32, 32, rh & 1);
    w = SetBits(w, 31, 25, gh);
    w = SetBits(w, 24, 19, bh);
    w = SetBits(w, 18, 13, rv);
    w = SetBits(w, 12, 6, gv);
    w = SetBits(w, 5, 0, bv);
    // Red (63..59 + 58..56) and green (55..51 + 50..48) stay in range, blue
    // (47..43 + 42..40) does not.
    w = AvoidOverflow(w, 63, ro >> 2, SignExtend3(((ro & 3) << 1) | (go >> 6)));
    w = AvoidOverflow(w, 55, (go & 63) >> 2, SignExtend3(((go & 3) << 1) | (bo >> 5)));
    return ForceOverflow(w, 47, 45, 42, (bo >> 3) & 3, (bo & 7) >> 1);
}

// EAC alpha: base, multiplier, table and 3-bit indices; pixel (x, y) is
// number x x 4 + y, its index at bits 47 - 3n .. 45 - 3n.
inline uint64_t EACAlphaBlock(int base, int multiplier, int table, const IndexGrid idx)
{
    uint64_t w = 0;
    w = SetBits(w, 63, 56, base);
    w = SetBits(w, 55, 52, multiplier);
    w = SetBits(w, 51, 48, table);
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            const int n = x * 4 + y;
            w = SetBits(w, 47 - 3 * n, 45 - 3 * n, idx[y][x]);
        }
    }
    return w;
}

// One colour block of each mode (individual, differential with flip, T, H
// with both colour orders, planar with and without clamping) with the bit-33
// value `bit33` where the mode leaves it free (the opaque flag of
// punch-through blocks), as 64-bit words.
inline std::vector<uint64_t> ETCColorBlocksOfEveryMode(int bit33)
{
    const IndexGrid diagonal = {{0, 1, 2, 3}, {1, 2, 3, 0}, {2, 3, 0, 1}, {3, 0, 1, 2}};
    const IndexGrid mixed = {{3, 0, 0, 2}, {1, 2, 3, 1}, {0, 3, 2, 1}, {2, 1, 0, 3}};
    std::vector<uint64_t> blocks;
    if (bit33 == 0)
        blocks.push_back(ETCIndividualBlock(0xA, 0x5, 0x0, 0x3, 0xC, 0xF, 2, 7, false, diagonal));
    blocks.push_back(ETCDifferentialBlock(20, 10, 31, -3, 3, 0, 0, 4, true, diagonal, bit33));
    blocks.push_back(ETCDifferentialBlock(1, 30, 16, 3, -4, -1, 6, 1, false, mixed, bit33));
    blocks.push_back(ETCTModeBlock(0xB, 0x2, 0xE, 0x5, 0x9, 0x1, 5, diagonal, bit33));
    blocks.push_back(ETCTModeBlock(0x0, 0xF, 0x7, 0xF, 0x0, 0x8, 7, mixed, bit33));
    blocks.push_back(ETCHModeBlock(3, 10, 6, 12, 4, 9, 2, diagonal, bit33));
    blocks.push_back(ETCHModeBlock(12, 4, 9, 3, 10, 6, 2, mixed, bit33));
    blocks.push_back(ETCPlanarBlock(40, 64, 7, 63, 0, 32, 0, 127, 16, bit33));
    blocks.push_back(ETCPlanarBlock(0, 0, 0, 63, 127, 63, 63, 127, 63, bit33));
    return blocks;
}

// EAC alpha blocks: an ordinary one, clamping at both ends, multiplier 0.
inline std::vector<uint64_t> EACAlphaBlocksOfEveryKind()
{
    const IndexGrid ramp = {{0, 1, 2, 3}, {4, 5, 6, 7}, {7, 6, 5, 4}, {3, 2, 1, 0}};
    return {EACAlphaBlock(100, 3, 13, ramp), EACAlphaBlock(250, 15, 0, ramp), EACAlphaBlock(5, 15, 0, ramp),
            EACAlphaBlock(77, 0, 9, ramp), EACAlphaBlock(128, 1, 15, ramp)};
}

// --- PVRTC ---

// Colour words: opaque (top bit set) 5:5:5 for B, 5:5:4 for A; translucent
// 3-bit alpha and 4:4:4 (B) or 4:4:3 (A).
inline uint32_t PVRTCOpaqueB(int r5, int g5, int b5) { return 0x8000u | r5 << 10 | g5 << 5 | b5; }
inline uint32_t PVRTCOpaqueA(int r5, int g5, int b4) { return 0x8000u | r5 << 10 | g5 << 5 | b4 << 1; }
inline uint32_t PVRTCTranslucentB(int a3, int r4, int g4, int b4) { return a3 << 12 | r4 << 8 | g4 << 4 | b4; }
inline uint32_t PVRTCTranslucentA(int a3, int r4, int g4, int b3) { return a3 << 12 | r4 << 8 | g4 << 4 | b3 << 1; }

// A block from its modulation word, its colours (15-bit field values above,
// without the mode bit for A) and the mode bit; little-endian bytes.
inline void AppendPVRTCBlock(std::vector<uint8_t>& out, uint32_t modulation, uint32_t colorA, uint32_t colorB,
                             bool modeBit)
{
    const uint32_t colorWord = (colorB << 16) | (colorA & 0xFFFEu) | (modeBit ? 1u : 0u);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(modulation >> (8 * i)));
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(colorWord >> (8 * i)));
}

// --- ASTC ---

// A 2D void-extent block of one LDR colour given as 16-bit UNORM channels.
inline std::vector<uint8_t> ASTCVoidExtentBlock(uint16_t r, uint16_t g, uint16_t b, uint16_t a)
{
    std::vector<uint8_t> block = {0xFC, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    for (uint16_t v : {r, g, b, a})
    {
        block.push_back(static_cast<uint8_t>(v));
        block.push_back(static_cast<uint8_t>(v >> 8));
    }
    return block;
}
}  // namespace blocktest
