/*
 * Checks the decode vectors for the usage kinds in both colour modes, and the gamma curve that the
 * scaled variant depends on. Most comparisons are exact, as the expected values use the same
 * constants or the same function as the code under test; tolerances appear where a value is
 * derived by another route.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Textures/TextureHDRDecode.h"

namespace
{
// An array can be compared as a whole, so one EXPECT_EQ covers all four components.
std::array<float, 4> HDRValues(const Vector4f& v) { return {v.x, v.y, v.z, v.w}; }
}  // namespace

TEST(Textures_TextureHDRDecode, DecodeValuesByUsageKind)
{
    const struct
    {
        int kind;
        bool linear;
        std::array<float, 4> expected;
    } cases[] = {
        {0, false, {1.0f, 0.01f, 0, 0}},        {0, true, {1.0f, 0.01f, 0, 0}},
        {1, false, {2.0f, 0.01f, 0, 0}},        {1, true, {4.5947938f, 0.01f, 0, 0}},
        {7, true, {4.5947938f, 0.01f, 0, 0}},   {2, false, {5.0f, 1.0f, 0, 0}},
        {2, true, {34.493244f, 2.2f, 0, 0}},    {5, false, {5.0f, 1.0f, 0, 0}},
        {4, false, {2.0f, 0.01f, -1.0f, 0}},    {4, true, {2.0f, 0.01f, -1.0f, 0}},
        {3, true, {1.0f, 0.01f, 0, 0}},         {-1, false, {1.0f, 0.01f, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HDRValues(GetTextureHDRDecodeValues(c.kind, c.linear)), c.expected)
            << "kind " << c.kind << " linear " << c.linear;
    // The constants are 2 and 5 to the power 2.2.
    EXPECT_NEAR(4.5947938f, std::pow(2.0, 2.2), 1e-6);
    // Floats near 34 lie about 4e-6 apart, so the constant can't match the double result exactly;
    // the bound allows a few such steps.
    EXPECT_NEAR(34.493244f, std::pow(5.0, 2.2), 1e-5);
}

TEST(Textures_TextureHDRDecode, ExtendedGammaToLinearCurve)
{
    EXPECT_EQ(GammaToLinearSpace(0.0f), 0.0f);
    // 0.04045 still belongs to the straight part of the curve, a plain division by 12.92. The
    // joint check below steps just past it.
    EXPECT_EQ(GammaToLinearSpace(0.04045f), 0.04045f / 12.92f);
    EXPECT_NEAR(GammaToLinearSpace(0.5f), 0.21404114f, 1e-7f);
    EXPECT_EQ(GammaToLinearSpace(1.0f), 1.0f);
    // Above 1 the curve is a pure power, and this equality is what makes kinds 1 and 7 at
    // intensity 1 agree with their unscaled linear value.
    EXPECT_EQ(GammaToLinearSpace(2.0f), std::pow(2.0f, 2.2f));
    // Continuous at the joints.
    EXPECT_NEAR(GammaToLinearSpace(0.0404501f), GammaToLinearSpace(0.04045f), 1e-6f);
    EXPECT_NEAR(GammaToLinearSpace(0.99999f), 1.0f, 1e-4f);
}

TEST(Textures_TextureHDRDecode, ScaledValuesApplyTheIntensity)
{
    const float s = 0.5f;
    // About 0.214. Taking it from the function itself lets the linear cases below be compared
    // exactly.
    const float l = GammaToLinearSpace(s);
    const struct
    {
        int kind;
        bool linear;
        std::array<float, 4> expected;
    } cases[] = {
        {0, false, {0.5f, 0.01f, 0, 0}},
        {0, true, {l, 0.01f, 0, 0}},
        {1, false, {1.0f, 0.01f, 0, 0}},
        {7, true, {1.0f, 0.01f, 0, 0}},  // L(2 x 0.5) = L(1) = 1
        {2, false, {2.5f, 1.0f, 0, 0}},
        {5, true, {34.493244f * l, 2.2f, 0, 0}},
        {4, true, {2.0f, 0.01f, -1.0f, 0}},
        {6, false, {1.0f, 0.01f, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HDRValues(GetTextureHDRDecodeValuesScaled(c.kind, c.linear, s)), c.expected)
            << "kind " << c.kind << " linear " << c.linear;
    // Above 1 the linear curve is x^2.2: kind 1 at intensity 1.5 is L(3).
    EXPECT_EQ(GetTextureHDRDecodeValuesScaled(1, true, 1.5f).x, std::pow(3.0f, 2.2f));
}
