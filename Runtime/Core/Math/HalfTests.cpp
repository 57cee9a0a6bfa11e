#include "Runtime/Core/Math/Half.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
float HalfTestBitsToFloat(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

uint32_t HalfTestFloatToBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return bits;
}

// The value of a half from its fields, in double precision: (-1)^s * 2^(e-15)
// * (1 + m/1024) for normal halves, 2^-14 * m/1024 for subnormals.
double HalfReferenceValue(uint16_t half)
{
    const int sign = half >> 15;
    const int exponent = (half >> 10) & 0x1F;
    const int mantissa = half & 0x3FF;
    double value;
    if (exponent == 31)
        value = mantissa == 0 ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
    else if (exponent == 0)
        value = std::ldexp(mantissa / 1024.0, -14);
    else
        value = std::ldexp(1.0 + mantissa / 1024.0, exponent - 15);
    return sign ? -value : value;
}

// Rounding to half written from the rule, with arithmetic on doubles (exact
// for every float): the nearest multiple of the half's spacing at the
// value's magnitude, ties away from zero; 2^16 or more is infinity; below
// 2^-25 (and zero) the result is +0 whatever the sign.
uint16_t RoundedHalfReference(float value)
{
    const uint32_t bits = HalfTestFloatToBits(value);
    const uint16_t sign = static_cast<uint16_t>((bits >> 16) & 0x8000u);
    if (std::isinf(value))
        return sign | 0x7C00;
    if (std::isnan(value))
        return static_cast<uint16_t>(sign | 0x7C00u | ((bits & 0x7FFFFFu) >> 13));

    const double magnitude = std::fabs(static_cast<double>(value));
    if (magnitude < std::ldexp(1.0, -25))
        return 0;
    const int exponent = std::ilogb(magnitude);
    const int spacingExponent = exponent < -14 ? -24 : exponent - 10;
    const double units = std::ldexp(magnitude, -spacingExponent);
    double rounded = std::floor(units);
    if (units - rounded >= 0.5)
        rounded += 1.0;
    const double result = std::ldexp(rounded, spacingExponent);
    if (result >= 65536.0)
        return sign | 0x7C00;
    if (result < std::ldexp(1.0, -14))
        return static_cast<uint16_t>(sign | static_cast<uint16_t>(rounded));
    const int resultExponent = std::ilogb(result);
    const uint32_t mantissa = static_cast<uint32_t>(std::ldexp(result, 10 - resultExponent)) - 1024u;
    return static_cast<uint16_t>(sign | (resultExponent + 15) << 10 | mantissa);
}
}  // namespace

TEST(Core_Half, HalfToFloatMatchesFieldsForEveryHalf)
{
    for (uint32_t h = 0; h < 0x10000; ++h)
    {
        const uint16_t half = static_cast<uint16_t>(h);
        const float f = HalfToFloat(half);
        const double expected = HalfReferenceValue(half);
        if (std::isnan(expected))
        {
            // NaNs keep sign and payload: the ten mantissa bits move up by 13.
            ASSERT_TRUE(std::isnan(f)) << std::hex << h;
            ASSERT_EQ(((h & 0x8000u) << 16) | 0x7F800000u | (h & 0x3FFu) << 13, HalfTestFloatToBits(f)) << std::hex << h;
            continue;
        }
        ASSERT_EQ(expected, static_cast<double>(f)) << "half 0x" << std::hex << h;
        ASSERT_EQ(std::signbit(expected), std::signbit(f)) << "half 0x" << std::hex << h;
    }
}

TEST(Core_Half, RoundedConversionVectors)
{
    struct Case
    {
        float value;
        uint16_t half;
    };
    const Case cases[] = {
        {1.0f, 0x3C00},
        {65504.0f, 0x7BFF},
        {65520.0f, 0x7C00},                     // rounds up into infinity
        {std::ldexp(1.0f, -25), 0x0001},        // rounds up to the smallest subnormal
        {std::ldexp(1.0f, -26), 0x0000},
        {-std::ldexp(1.0f, -30), 0x0000},       // below 2^-25 the sign is dropped
        {-0.0f, 0x0000},
        {-std::ldexp(1.0f, -25), 0x8001},
        {0.25f, 0x3400},
        {0.75f, 0x3A00},
        {1.0f + std::ldexp(1.0f, -11), 0x3C01},  // a tie rounds away from zero
        {-(1.0f + std::ldexp(1.0f, -11)), 0xBC01},
        {2047.5f, 0x6800},                      // a carry out of the mantissa raises the exponent
        {std::ldexp(1.0f, -14) * 0.99999f, 0x0400},  // the largest subnormals round into the normals
        {-std::numeric_limits<float>::infinity(), 0xFC00},
        {1e10f, 0x7C00},
    };
    for (const Case& test : cases)
    {
        EXPECT_EQ(test.half, FloatToHalfRounded(test.value)) << test.value;
        EXPECT_EQ(test.half, FloatToHalfRoundedSlow(test.value)) << test.value;
    }

    // NaN keeps its top ten mantissa bits; one whose top bits are zero becomes infinity.
    EXPECT_EQ(0x7E00, FloatToHalfRounded(HalfTestBitsToFloat(0x7FC00000u)));
    EXPECT_EQ(0xFC01, FloatToHalfRounded(HalfTestBitsToFloat(0xFF802000u)));
    EXPECT_EQ(0x7C00, FloatToHalfRounded(HalfTestBitsToFloat(0x7F800001u)));
}

TEST(Core_Half, RoundedConversionFollowsTheRuleForEveryExponent)
{
    // Mantissas around every rounding boundary (ties, just above and below
    // them, carries out of the mantissa) plus random ones, for every
    // exponent and both signs.
    std::vector<uint32_t> mantissas = {0x000000, 0x000001, 0x000FFF, 0x001000, 0x001001, 0x001FFF, 0x002000,
                                       0x003000, 0x7FE000, 0x7FEFFF, 0x7FF000, 0x7FF001, 0x7FFFFF, 0x400000,
                                       0x401000, 0x400FFF, 0x3FF000, 0x0FF000, 0x7FDFFF};
    // Subnormal results round at higher bits: ties at every bit position.
    for (int bit = 0; bit < 23; ++bit)
    {
        mantissas.push_back(1u << bit);
        mantissas.push_back((1u << bit) - 1u);
        mantissas.push_back(((1u << bit) - 1u) | 0x400000u);
        mantissas.push_back(0x7FFFFFu & ~((1u << bit) - 1u));
    }
    std::mt19937 random(44);
    for (int i = 0; i < 64; ++i)
        mantissas.push_back(random() & 0x7FFFFFu);

    for (uint32_t sign = 0; sign < 2; ++sign)
    {
        for (uint32_t exponent = 0; exponent < 256; ++exponent)
        {
            for (uint32_t mantissa : mantissas)
            {
                const uint32_t bits = sign << 31 | exponent << 23 | (mantissa & 0x7FFFFFu);
                const float value = HalfTestBitsToFloat(bits);
                const uint16_t expected = RoundedHalfReference(value);
                ASSERT_EQ(expected, FloatToHalfRounded(value)) << "float bits 0x" << std::hex << bits;
                ASSERT_EQ(expected, FloatToHalfRoundedSlow(value)) << "float bits 0x" << std::hex << bits;
            }
        }
    }
}

TEST(Core_Half, EveryHalfRoundTripsThroughFloat)
{
    const HalfConversionTables& t = GetHalfConversionTables();
    for (uint32_t h = 0; h < 0x10000; ++h)
    {
        const uint16_t half = static_cast<uint16_t>(h);
        const float f = HalfToFloat(half);
        if (std::isnan(f))
        {
            ASSERT_EQ(half, FloatToHalf(t, f)) << std::hex << h;
            ASSERT_EQ(half, FloatToHalfRounded(f)) << std::hex << h;
            continue;
        }
        ASSERT_EQ(half, FloatToHalf(t, f)) << "half 0x" << std::hex << h;
        // The rounding conversion turns -0 into +0 and keeps everything else.
        ASSERT_EQ(half == 0x8000 ? 0 : half, FloatToHalfRounded(f)) << "half 0x" << std::hex << h;
    }
}

TEST(Core_Half, TruncatingTablesFollowExponentRanges)
{
    HalfConversionTables t{};
    BuildHalfConversionTables(t);
    EXPECT_EQ(1, t.built);

    struct Case
    {
        int index;
        uint16_t base;
        uint8_t shift;
    };
    const Case cases[] = {
        {0, 0x0000, 24},   {102, 0x0000, 24},  // flush to zero
        {103, 0x0001, 23}, {112, 0x0200, 14},  // half subnormals
        {113, 0x0400, 13}, {127, 0x3C00, 13}, {142, 0x7800, 13},
        {143, 0x7C00, 24}, {254, 0x7C00, 24},  // overflow to infinity
        {255, 0x7C00, 13},                     // infinity and NaN
    };
    for (const Case& test : cases)
    {
        EXPECT_EQ(test.base, t.base[test.index]) << test.index;
        EXPECT_EQ(test.shift, t.shift[test.index]) << test.index;
    }
}

TEST(Core_Half, TruncatingConversionDropsBits)
{
    struct Case
    {
        float value;
        uint16_t half;
    };
    const Case cases[] = {
        {0.0f, 0x0000}, {-0.0f, 0x8000}, {1.0f, 0x3C00}, {-2.0f, 0xC000}, {0.5f, 0x3800},
        {65504.0f, 0x7BFF}, {65535.0f, 0x7BFF}, {65536.0f, 0x7C00}, {1e10f, 0x7C00},
        {-std::numeric_limits<float>::infinity(), 0xFC00},
        {6.103515625e-05f, 0x0400},         // smallest normal half
        {5.9604645e-08f, 0x0001},           // smallest subnormal half
        {2.9802322e-08f, 0x0000},           // below it
        {1.0009765625f, 0x3C01},
        {1.0f + std::ldexp(1.0f, -11), 0x3C00},  // where rounding would go up, truncation stays
        {1.0f + std::ldexp(3.0f, -11), 0x3C01},  // 1 + 1.5 ulp keeps only the whole ulp
    };
    for (const Case& test : cases)
    {
        EXPECT_EQ(test.half, FloatToHalfTruncating(test.value)) << test.value;
        EXPECT_EQ(test.half, FloatToHalf(GetHalfConversionTables(), test.value)) << test.value;
    }

    const uint16_t nan = FloatToHalfTruncating(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(0x7C00, nan & 0x7C00);
    EXPECT_NE(0, nan & 0x03FF);
}
