#include "Runtime/Core/Math/FloatConversion.h"

#include <gtest/gtest.h>

TEST(Core_FloatConversion, HalfTablesFollowExponentRanges)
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
        {103, 0x0001, 23}, {112, 0x0200, 14},  // half denormals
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

TEST(Core_FloatConversion, FloatToHalfConvertsKnownValues)
{
    const HalfConversionTables& t = GetHalfConversionTables();
    struct Case
    {
        float value;
        uint16_t half;
    };
    const Case cases[] = {
        {0.0f, 0x0000}, {-0.0f, 0x8000}, {1.0f, 0x3C00}, {-2.0f, 0xC000}, {0.5f, 0x3800},
        {65504.0f, 0x7BFF}, {65536.0f, 0x7C00}, {1e10f, 0x7C00}, {-kInfinity, 0xFC00},
        {6.103515625e-05f, 0x0400},       // smallest normal half
        {5.9604645e-08f, 0x0001},         // smallest denormal half
        {2.9802322e-08f, 0x0000},         // below it
        {1.0009765625f, 0x3C01},
    };
    for (const Case& test : cases)
        EXPECT_EQ(test.half, FloatToHalf(t, test.value)) << test.value;

    const uint16_t nan = FloatToHalf(t, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(0x7C00, nan & 0x7C00);
    EXPECT_NE(0, nan & 0x03FF);
}

TEST(Core_FloatConversion, EveryHalfRoundTripsThroughFloat)
{
    const HalfConversionTables& t = GetHalfConversionTables();
    for (uint32_t h = 0; h < 0x10000; ++h)
    {
        const uint16_t half = static_cast<uint16_t>(h);
        const float f = HalfToFloat(half);
        if (IsNAN(f))
        {
            EXPECT_TRUE(IsNAN(HalfToFloat(FloatToHalf(t, f)))) << h;
            continue;
        }
        ASSERT_EQ(half, FloatToHalf(t, f)) << "half 0x" << std::hex << h;
    }
}

TEST(Core_FloatConversion, ScalarHelpers)
{
    EXPECT_EQ(2.5f, clamp(2.5f, 0.0f, 3.0f));
    EXPECT_EQ(0.0f, clamp01(-1.0f));
    EXPECT_EQ(1.0f, clamp01(4.0f));
    EXPECT_EQ(3.0f, Lerp(2.0f, 4.0f, 0.5f));
    EXPECT_EQ(0.25f, InverseLerp(2.0f, 6.0f, 3.0f));
    EXPECT_EQ(0.0f, InverseLerp(2.0f, 2.0f, 3.0f));
    EXPECT_TRUE(CompareApproximately(1.0f, 1.0f + 0.5e-6f));
    EXPECT_FALSE(CompareApproximately(1.0f, 1.0001f));
    EXPECT_EQ(-2, FloorfToInt(-1.5f));
    EXPECT_EQ(-1, RoundfToInt(-1.5f));
    EXPECT_EQ(2, RoundfToInt(1.5f));
    EXPECT_FLOAT_EQ(0.5f, Repeat(2.5f, 1.0f));
    EXPECT_FLOAT_EQ(0.5f, Repeat(-0.5f, 1.0f));
}
