/*
 * Holds the tables and the slow path behind the half conversions in the header. The half-to-float
 * table and the fast rounding bases are computed at compile time from integer bit operations; a
 * zero base sends a float to the slow rounding routine. The truncating tables are separate and are
 * filled at run time, when first requested.
 */
#include "Runtime/Core/Math/Half.h"

namespace
{
constexpr uint32_t HalfToFloatBits(uint32_t half)
{
    const uint32_t sign = (half & 0x8000u) << 16;
    uint32_t exponent = (half >> 10) & 0x1Fu;
    uint32_t mantissa = half & 0x03FFu;

    if (exponent == 0)
    {
        if (mantissa == 0)
            return sign;
        // Subnormal half: normalise, moving the leading one into the hidden bit.
        exponent = 113;
        // Each shift halves the exponent's weight to keep the value: 0x0200 needs one shift and
        // gets exponent 112, which is 2^-15.
        while ((mantissa & 0x0400u) == 0)
        {
            mantissa <<= 1;
            --exponent;
        }
        return sign | exponent << 23 | (mantissa & 0x03FFu) << 13;
    }
    if (exponent == 31)
        return sign | 0x7F800000u | mantissa << 13;  // infinity and NaN
    return sign | (exponent + 112) << 23 | mantissa << 13;
}

constexpr HalfTables BuildHalfTables()
{
    HalfTables tables{};
    for (uint32_t half = 0; half < 65536; ++half)
        tables.halfToFloat[half] = HalfToFloatBits(half);
    // Entries left at zero select the slow path. At 141 a rounding carry gives at most 0x7800,
    // still finite.
    for (uint32_t exponent = 113; exponent <= 141; ++exponent)
    {
        tables.floatToHalfBase[exponent] = static_cast<uint16_t>((exponent - 112) << 10);
        // Index bit 8 is the float's sign, so negative values use the upper 256 entries.
        tables.floatToHalfBase[exponent + 256] = static_cast<uint16_t>(0x8000u + ((exponent - 112) << 10));
    }
    return tables;
}
}  // namespace

// constinit guarantees constant initialisation, so other static initialisers can already convert.
constinit const HalfTables kHalfTables = BuildHalfTables();

uint16_t FloatToHalfRoundedSlow(float value)
{
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    const uint32_t sign = (bits >> 16) & 0x8000u;
    const uint32_t exponent = (bits >> 23) & 0xFFu;
    uint32_t mantissa = bits & 0x007FFFFFu;

    if (exponent == 255)
    {
        // Infinity, or NaN with its top ten mantissa bits.
        return static_cast<uint16_t>(sign | 0x7C00u | (mantissa >> 13));
    }
    if (exponent <= 112)
    {
        if (exponent < 102)
            return 0;  // zero and values below 2^-25: +0 whatever the sign
        const uint32_t shift = 126 - exponent;
        mantissa |= 0x00800000u;
        // Tests the highest dropped bit, so ties round away from zero: 2^-25 has shift 24 and
        // becomes 0x0001.
        if (mantissa & (1u << (shift - 1)))
            mantissa += 1u << shift;
        return static_cast<uint16_t>(sign | (mantissa >> shift));
    }

    uint32_t halfExponent = exponent - 112;
    if (mantissa & 0x1000u)
    {
        // Adds one unit of the half's last place; a carry into bit 23 moves to the next exponent.
        mantissa += 0x2000u;
        if (mantissa & 0x00800000u)
        {
            mantissa = 0;
            ++halfExponent;
        }
    }
    // Must follow the rounding: 65520 carries from half exponent 30 to 31 and becomes infinity.
    if (halfExponent >= 31)
        return static_cast<uint16_t>(sign | 0x7C00u);
    return static_cast<uint16_t>(sign | halfExponent << 10 | (mantissa >> 13));
}

void BuildHalfConversionTables(HalfConversionTables& tables)
{
    for (int i = 0; i < 256; ++i)
    {
        if (i < 103)
        {
            // Too small for a half subnormal: flushes to zero.
            tables.base[i] = 0x0000;
            tables.shift[i] = 24;
        }
        else if (i <= 112)
        {
            // Half subnormals: the base carries the implicit one.
            tables.base[i] = static_cast<uint16_t>(0x0400 >> (113 - i));
            tables.shift[i] = static_cast<uint8_t>(126 - i);
        }
        else if (i <= 142)
        {
            // Truncation cannot carry, so exponent 142 gives at most 0x7800 + 0x3FF = 0x7BFF, or
            // 65504.
            tables.base[i] = static_cast<uint16_t>((i - 112) << 10);
            tables.shift[i] = 13;
        }
        else if (i < 255)
        {
            // Overflow: infinity.
            tables.base[i] = 0x7C00;
            tables.shift[i] = 24;
        }
        else
        {
            // Infinity and NaN keep their mantissa's top bits, so NaN stays NaN.
            tables.base[i] = 0x7C00;
            tables.shift[i] = 13;
        }
    }
    tables.built = 1;
}

const HalfConversionTables& GetHalfConversionTables()
{
    static const HalfConversionTables tables = [] {
        HalfConversionTables t;
        BuildHalfConversionTables(t);
        return t;
    }();
    return tables;
}
