#pragma once

// Half floats (IEEE 754 binary16, little-endian 16-bit words) and the three
// conversions the engine makes with them:
//
// - HalfToFloat: exact, one lookup in a table of all 65,536 results.
// - FloatToHalfRounded: rounds to the nearest half, ties away from zero; used
//   by format conversions. Zero of either sign and magnitudes below 2^-25
//   give +0; overflow gives infinity; NaN keeps its top ten mantissa bits
//   (a NaN whose top ten bits are zero becomes infinity).
// - FloatToHalfTruncating: drops the bits that do not fit (no rounding);
//   used by bilinear blits and pixel writes.
//
// The tables are constant data made at compile time, or (the truncating
// tables) built once on first use; any thread may convert.

#include <bit>
#include <cstdint>

struct HalfTables
{
    // Float bits of every half value, indexed by the half.
    uint32_t halfToFloat[65536];
    // Fast path of the rounding conversion, indexed by the float's sign and
    // 8-bit exponent (bits 23-31): the half's sign and exponent bits for float
    // exponents 113 to 141, else 0, which sends the value to the slow path.
    uint16_t floatToHalfBase[512];
};

extern const HalfTables kHalfTables;

inline float HalfToFloat(uint16_t half)
{
    return std::bit_cast<float>(kHalfTables.halfToFloat[half]);
}

// The slow path of FloatToHalfRounded: zeros, values outside the normal half
// range, infinities and NaNs. It gives the same result as FloatToHalfRounded
// for every value.
uint16_t FloatToHalfRoundedSlow(float value);

inline uint16_t FloatToHalfRounded(float value)
{
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    const uint16_t base = kHalfTables.floatToHalfBase[bits >> 23];
    if (base != 0)
        return static_cast<uint16_t>(base + (((bits & 0x007FFFFFu) + 0x1000u) >> 13));
    return FloatToHalfRoundedSlow(value);
}

// Truncating conversion tables: a base value and a mantissa shift for each
// 8-bit biased exponent of the float. Exponents below 103 give 0; 103 to 112
// the half subnormals, whose base holds the implicit leading one; 113 to 142
// the normal halves; above 142 infinity, and 255 keeps the NaN payload's top
// bits. The sign is added by the caller.
struct HalfConversionTables
{
    uint16_t base[256];
    uint8_t shift[256];
    uint8_t built;
};

void BuildHalfConversionTables(HalfConversionTables& tables);

// The process-wide tables, built on first use.
const HalfConversionTables& GetHalfConversionTables();

inline uint16_t FloatToHalf(const HalfConversionTables& tables, float f)
{
    const uint32_t bits = std::bit_cast<uint32_t>(f);
    const uint32_t sign = (bits >> 16) & 0x8000u;
    const uint32_t exponent = (bits >> 23) & 0xFFu;
    const uint32_t mantissa = bits & 0x007FFFFFu;
    return static_cast<uint16_t>(tables.base[exponent] | sign | (mantissa >> tables.shift[exponent]));
}

inline uint16_t FloatToHalfTruncating(float value)
{
    return FloatToHalf(GetHalfConversionTables(), value);
}
