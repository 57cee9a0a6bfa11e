/*
 * Checks the size modules by running them on copies of a filled buffer's sizes and comparing the
 * results. The first test runs random curves through Apply and ApplyGeneral and wants identical
 * bits. The second works through small cases with known answers: the clamp at 0, the choice of
 * axes, the shared random draw and the mapping of speeds onto a range. The buffer itself stays
 * unscaled, so the cases can use its sizes as the starting values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Particles/SizeModules.h"
#include "Runtime/Particles/Testing/ParticleModuleFixtures.h"

using namespace particlemoduletest;

namespace
{
// Comparing bits is stricter than comparing floats: 0.0 and -0.0 count as different, and equal NaN
// patterns count as the same.
uint32_t SizeBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// Render-array copies of the buffer's sizes.
struct DrawnSizes
{
    std::vector<float> axes[3];
    // These point into axes, so a copied DrawnSizes would still point at the arrays of the one it
    // was copied from.
    float* pointers[3];
    explicit DrawnSizes(const ParticleBuffer& b)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            axes[axis].assign(b.size[axis].begin(), b.size[axis].end());
            pointers[axis] = axes[axis].data();
        }
    }
};

// Gives the value scalar * t. BuildPolynomials comes last so that the polynomials match the new
// scalar.
void SetSizeRamp(MinMaxCurve& curve, float scalar)
{
    curve.minMaxState = kMMCCurve;
    curve.scalar = scalar;
    MinMaxCurve::SetLinearRampCurve(curve.maxCurve, curve.maxPolynomial);
    curve.BuildPolynomials();
}
}  // namespace

TEST(Particles_SizeModules, EveryLoopGivesTheGeneralValuesBitForBit)
{
    ParticleRandom picker(51);
    for (int k = 0; k < 48; ++k)
    {
        SizeModule lifetime;
        SizeBySpeedModule speed;
        // Together with uses3DSize below, k % 4 covers the four layouts: 0 is 3D with a shared
        // curve, 1 is 3D with separate curves, 2 is one axis shared and 3 is one axis separate.
        lifetime.separateAxes = speed.separateAxes = k % 2 == 1;
        speed.range = Vector2f(0.5f, 6.0f);
        ParticleRandom random(500 + k);
        std::string name;
        for (MinMaxCurve* c : {&lifetime.curve, &lifetime.y, &lifetime.z, &speed.curve, &speed.y, &speed.z})
        {
            // The first four rounds give all six curves the same mode, so each mode is certain to
            // be met; later rounds mix them.
            const int mode = k < 4 ? k : static_cast<int>(picker.Next() % 4u);
            const bool fiveKeys = picker.Next() % 3u == 0;
            SeedMinMaxCurve(random, *c, mode, fiveKeys);
            name += CurveCaseName(mode, fiveKeys) + "; ";
        }
        ParticleBuffer b;
        FillParticles(b, 600, 60 + k);  // more than one block of curve times
        b.uses3DSize = k % 4 < 2;
        DrawnSizes fast(b), general(b);
        // Both paths apply age before speed. The products build up in the same array and float
        // rounding depends on the order, so a swap on one side could change the last bits.
        lifetime.Apply(b, fast.pointers);
        speed.Apply(b, fast.pointers);
        lifetime.ApplyGeneral(b, general.pointers);
        speed.ApplyGeneral(b, general.pointers);
        for (int axis = 0; axis < 3; ++axis)
        {
            for (size_t i = 0; i < b.GetCount(); ++i)
            {
                ASSERT_EQ(SizeBits(fast.axes[axis][i]), SizeBits(general.axes[axis][i])) << name << axis << " " << i;
                ASSERT_GE(fast.axes[axis][i], 0.0f);
            }
        }
        if (!b.uses3DSize)
        {
            // The pointer for axis 1 is valid here, so only the uses3DSize check keeps those sizes
            // as they were.
            EXPECT_EQ(fast.axes[1], std::vector<float>(b.size[1].begin(), b.size[1].end()));
        }
    }
}

TEST(Particles_SizeModules, Cases)
{
    // Constant -2: every size becomes 0.
    {
        SizeModule module;
        module.curve.minMaxState = kMMCScalar;
        module.curve.scalar = -2.0f;
        module.curve.BuildPolynomials();
        ParticleBuffer b;
        FillParticles(b, 5, 1);
        b.uses3DSize = false;
        DrawnSizes sizes(b);
        module.Apply(b, sizes.pointers);
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ(sizes.axes[0][i], 0.0f);
    }
    // Separate axes with one size axis: only curve (x) is used.
    {
        SizeModule module;
        module.separateAxes = true;
        SetSizeRamp(module.curve, 2.0f);
        // The steep ramp on y would show up at once if it were read.
        SetSizeRamp(module.y, 100.0f);
        ParticleBuffer b;
        FillParticles(b, 4, 2);
        b.uses3DSize = false;
        DrawnSizes sizes(b);
        module.Apply(b, sizes.pointers);
        for (size_t i = 0; i < 4; ++i)
        {
            // At age 25 percent the ramp gives 2 * 0.25, so the particle is drawn at half its
            // size.
            EXPECT_FLOAT_EQ(sizes.axes[0][i], b.size[0][i] * 2.0f * b.agePercent[i] * 0.01f);
            EXPECT_EQ(sizes.axes[1][i], b.size[1][i]);
        }
    }
    // Random between curves with separate axes: one draw for all axes.
    {
        SizeModule module;
        module.separateAxes = true;
        for (MinMaxCurve* c : {&module.curve, &module.y, &module.z})
        {
            c->minMaxState = kMMCTwoConstants;
            c->scalar = 1.0f;
            // With a lower value of 0, an upper value of 1 and sizes of 1, the drawn size is the
            // random number itself, so exact comparison works.
            MinMaxCurve::SetConstantCurve(c->minCurve, c->minPolynomial, 0.0f);
            MinMaxCurve::SetConstantCurve(c->maxCurve, c->maxPolynomial, 1.0f);
            c->BuildPolynomials();
        }
        ParticleBuffer b;
        FillParticles(b, 6, 3);
        for (int axis = 0; axis < 3; ++axis)
            std::fill(b.size[axis].begin(), b.size[axis].end(), 1.0f);
        DrawnSizes sizes(b);
        module.Apply(b, sizes.pointers);
        for (size_t i = 0; i < 6; ++i)
        {
            // The offset is written out instead of using the enum, so a changed constant fails
            // here. Such a change would alter the draw of existing seeds.
            ParticleRandom stream(b.randomSeed[i] - 1926462415u);
            const float r = stream.NextFloat();
            EXPECT_EQ(sizes.axes[0][i], r);
            EXPECT_EQ(sizes.axes[1][i], r);
            EXPECT_EQ(sizes.axes[2][i], r);
        }
    }
    // By speed: range (5, 5) read from data is (4.999, 5); speed 6 reads
    // at 1, speed 4 at 0; range (1, 2) reads rest at 0 and speed 10 at 1;
    // a range written with y <= x reads every speed at 0.
    SizeBySpeedModule consistency;
    consistency.range = Vector2f(5.0f, 5.0f);
    consistency.CheckConsistency();
    EXPECT_EQ(consistency.range.x, 5.0f - 0.001f);
    EXPECT_EQ(consistency.range.y, 5.0f);
    struct SpeedCase
    {
        Vector2f range;
        float speed;
        float expectedT;
    };
    const SpeedCase cases[] = {
        {consistency.range, 6.0f, 1.0f}, {consistency.range, 4.0f, 0.0f}, {Vector2f(1.0f, 2.0f), 0.0f, 0.0f},
        {Vector2f(1.0f, 2.0f), 10.0f, 1.0f}, {Vector2f(0.0f, 4.0f), 1.0f, 0.25f}, {Vector2f(2.0f, 2.0f), 9.0f, 0.0f},
    };
    for (const SpeedCase& c : cases)
    {
        SizeBySpeedModule module;
        // CheckConsistency is not called here, so the range (2, 2) reaches Apply as it stands.
        module.range = c.range;
        SetSizeRamp(module.curve, 1.0f);
        ParticleBuffer b;
        FillParticles(b, 1, 4);
        b.uses3DSize = false;
        for (int axis = 0; axis < 3; ++axis)
            b.velocity[axis][0] = b.animatedVelocity[axis][0] = 0.0f;
        // The other velocity parts are zero, so the speed is exactly this value. With size 1 and a
        // plain ramp the drawn size equals the normalized speed: speed 1 in range (0, 4) gives
        // 0.25.
        b.velocity[1][0] = c.speed;
        b.size[0][0] = 1.0f;
        DrawnSizes sizes(b);
        module.Apply(b, sizes.pointers);
        EXPECT_FLOAT_EQ(sizes.axes[0][0], c.expectedT) << c.range.x << ", " << c.range.y << " at " << c.speed;
    }
}
