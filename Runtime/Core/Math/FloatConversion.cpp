/*
 * Converts between half and float bit patterns. The builder fills a base and a mantissa shift for
 * each 8-bit float exponent, and the accessor builds one shared copy on first use. The opposite
 * direction reads no table and computes each float directly from the half's sign, exponent and
 * mantissa fields.
 */
#include "Runtime/Core/Math/FloatConversion.h"

void BuildHalfConversionTables(HalfConversionTables& tables)
{
    for (int i = 0; i < 256; ++i)
    {
        int e = i - 127;
        if (e < -24)
        {
            // Too small for a half denormal: flushes to zero.
            tables.base[i] = 0x0000;
            tables.shift[i] = 24;
        }
        else if (e < -14)
        {
            // Half denormals: the base carries the implicit one.
            tables.base[i] = static_cast<uint16_t>(0x0400 >> (-e - 14));
            // At e = -24 the base is 0x0400 >> 10 = 1 and the shift is 23, so 2^-24 becomes half
            // 0x0001.
            tables.shift[i] = static_cast<uint8_t>(-e - 1);
        }
        else if (e <= 15)
        {
            tables.base[i] = static_cast<uint16_t>((e + 15) << 10);
            tables.shift[i] = 13;
        }
        else if (e < 128)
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
    // The language runs a local static's initialiser once, even when several threads arrive
    // together.
    static const HalfConversionTables tables = [] {
        HalfConversionTables t;
        BuildHalfConversionTables(t);
        return t;
    }();
    return tables;
}

float HalfToFloat(uint16_t half)
{
    uint32_t sign = static_cast<uint32_t>(half & 0x8000u) << 16;
    uint32_t exponent = (half >> 10) & 0x1Fu;
    uint32_t mantissa = half & 0x03FFu;

    if (exponent == 0)
    {
        if (mantissa == 0)
            return BitsAsFloat(sign);
        // Denormal half: renormalise into a float.
        int shift = 0;
        // Ends because zero mantissas returned above; 0x0001 takes ten shifts, giving float
        // exponent 113 - 10 = 103, which is 2^-24.
        while ((mantissa & 0x0400u) == 0)
        {
            mantissa <<= 1;
            ++shift;
        }
        mantissa &= 0x03FFu;
        return BitsAsFloat(sign | static_cast<uint32_t>(127 - 15 - shift + 1) << 23 | mantissa << 13);
    }
    if (exponent == 31)
        return BitsAsFloat(sign | 0x7F800000u | mantissa << 13);
    return BitsAsFloat(sign | (exponent + 127 - 15) << 23 | mantissa << 13);
}
