/*
 * Checks that directional lights, ambient light and sums change the coefficients of
 * SphericalHarmonicsL2 as expected. Each test starts from default-constructed objects, which have
 * to be zero because results are compared with absolute values. Coefficients are read either by
 * channel and index or through the flat operator[].
 */
#include "Runtime/Core/Math/SphericalHarmonics.h"

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector3.h"

#include <gtest/gtest.h>

TEST(Core_SphericalHarmonics, DirectionalLightFromAboveFillsConstantAndYTerms)
{
    SphericalHarmonicsL2 sh;
    sh.AddDirectionalLight(Vector3f(0, 1, 0), ColorRGBAf(1, 1, 1, 1));

    // Expected additions per coefficient for a white light along +y.
    const float expected[9] = {0.2352f, 0.4706f, 0.0f, 0.0f, 0.0f, 0.0f, -0.0735f, 0.0f, -0.2206f};
    for (int channel = 0; channel < 3; ++channel)
    {
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(expected[k], sh.GetCoefficient(channel, k), 1e-4f) << "channel " << channel << " coefficient " << k;
    }
    // Pins the constant term to a few float steps, far tighter than the 1e-4 tolerance above.
    EXPECT_FLOAT_EQ(0.2820948f * 0.28209478f * 2.956793f, sh.GetCoefficient(0, 0));
}

TEST(Core_SphericalHarmonics, DirectionalLightScalesPerChannelAndDirectionTerm)
{
    // All three components are non-zero and differ in size, so swapped axes or a wrong sign show
    // up.
    const Vector3f direction = Normalize(Vector3f(0.3f, -0.5f, 0.8f));
    SphericalHarmonicsL2 sh;
    sh.AddDirectionalLight(direction, ColorRGBAf(1.0f, 0.5f, 0.0f, 7.0f));

    // Each coefficient is a positive multiple of its direction term.
    const float x = direction.x, y = direction.y, z = direction.z;
    const float terms[9] = {1.0f, y, z, x, x * y, y * z, z * z - 1.0f / 3.0f, x * z, x * x - y * y};
    const float factors[9] = {0.2820948f * 0.28209478f, 0.48860252f * 0.32573497f, 0.48860252f * 0.32573497f, 0.48860252f * 0.32573497f,
                              1.0925485f * 0.2731371f, 1.0925485f * 0.2731371f, 0.9461747f * 0.07884789f, 1.0925485f * 0.2731371f,
                              0.54627424f * 0.13656855f};
    for (int k = 0; k < 9; ++k)
    {
        const float red = 2.956793f * factors[k] * terms[k];
        EXPECT_NEAR(red, sh.GetCoefficient(0, k), 1e-6f) << k;
        EXPECT_NEAR(red * 0.5f, sh.GetCoefficient(1, k), 1e-6f) << k;
        // A zero blue input must give exactly zero; a -0.0f from a negative term also compares
        // equal.
        EXPECT_EQ(0.0f, sh.GetCoefficient(2, k)) << k;
    }
    EXPECT_NEAR(0.159155f, 0.48860252f * 0.32573497f, 1e-6f);
}

TEST(Core_SphericalHarmonics, AmbientTouchesOnlyConstantTerms)
{
    SphericalHarmonicsL2 sh;
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        sh[i] = static_cast<float>(i);
    const SphericalHarmonicsL2 before = sh;

    sh.AddAmbient(ColorRGBAf(0.5f, 0.25f, 0.0f, 1.0f));
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
    {
        // Flat indices 0 and 9 are the constant terms of red and green. Blue adds 0, so nothing
        // else may change.
        float added = i == 0 ? 0.5f : (i == 9 ? 0.25f : 0.0f);
        EXPECT_EQ(before[i] + added, sh[i]) << i;
    }
}

TEST(Core_SphericalHarmonics, AddAndAddWeightedAreCoefficientWise)
{
    SphericalHarmonicsL2 a, b;
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
    {
        a[i] = static_cast<float>(i);
        // Each pair sums to exactly 100, and the weight 0.25 is a power of two, so exact
        // comparison works: for i = 3, 3 + 97 * 0.25 = 27.25.
        b[i] = static_cast<float>(100 - i);
    }
    SphericalHarmonicsL2 sum = a;
    sum.Add(b);
    SphericalHarmonicsL2 weighted = a;
    weighted.AddWeighted(b, 0.25f);
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
    {
        EXPECT_EQ(100.0f, sum[i]);
        EXPECT_EQ(a[i] + b[i] * 0.25f, weighted[i]);
    }

    sum.SetZero();
    EXPECT_EQ(SphericalHarmonicsL2(), sum);
}
