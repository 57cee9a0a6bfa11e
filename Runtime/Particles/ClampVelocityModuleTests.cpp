/*
 * Checks the limiting of velocity on buffers that hold a single particle, built by ClampParticle
 * with a fixed seed. Most tests set constant limits through ClampConstant, run Update and compare
 * the total velocity or the stored one with values worked out by hand. The others cover equal
 * results for different step lengths, limits given in world space, the range of dampen after
 * writing and reading, the order of the stored fields, and the random draw behind a limit between
 * two constants.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Particles/ClampVelocityModule.h"
#include "Runtime/Particles/ParticleModuleMath.h"
#include "Runtime/Particles/Testing/ParticleModuleFixtures.h"
#include "Runtime/Particles/VelocityModule.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TypeTree.h"

using namespace particlemoduletest;

namespace
{
// Fills the fields that the module reads, and a few more, for particle 0. Age 50 means the curves
// are read at 0.5, and the seed 99 is repeated in the random limit test, so the two must change
// together.
void ClampParticle(ParticleBuffer& b, const Vector3f& velocity, const Vector3f& animated, float age = 50.0f)
{
    b.Reserve(8);
    b.Resize(1);
    for (int axis = 0; axis < 3; ++axis)
    {
        b.position[axis][0] = 0.0f;
        b.velocity[axis][0] = velocity[axis];
        b.animatedVelocity[axis][0] = animated[axis];
    }
    b.agePercent[0] = age;
    b.invStartLifetime[0] = 1.0f;
    b.randomSeed[0] = 99u;
}

// The limit applies to this sum and not to the stored velocity alone, so the expected values are
// compared with it.
Vector3f TotalOf(const ParticleBuffer& b)
{
    return Vector3f(b.velocity[0][0] + b.animatedVelocity[0][0], b.velocity[1][0] + b.animatedVelocity[1][0],
                    b.velocity[2][0] + b.animatedVelocity[2][0]);
}

// The mode is set as well as the value, so Update takes its constant path for the magnitude; the
// polynomials are rebuilt after the change.
void ClampConstant(MinMaxCurve& curve, float value)
{
    curve.minMaxState = kMMCScalar;
    curve.scalar = value;
    curve.BuildPolynomials();
}
}  // namespace

TEST(Particles_ClampVelocityModule, Cases)
{
    struct Case
    {
        const char* what;
        bool separateAxis;
        float limit[4];  // x, y, z, magnitude
        float dampen;
        float dt;
        Vector3f velocity;
        Vector3f animated;
        // Velocity plus animated velocity after the step.
        Vector3f expectedTotal;
    };
    const float third = 1.0f / 30.0f;
    const Vector3f zero(0.0f, 0.0f, 0.0f);
    // In the first row the speed is 10 and the limit 2, so (6, 0, 8) shrinks to a fifth. In the
    // 1/60 s row the factor is 1 - sqrt(0.5), which leaves sqrt(0.5) of the excess of 4 above the
    // limit 2, about 4.83. In the row with animated velocity 7 the stored velocity ends at -2, so
    // that the total is 5.
    const Case cases[] = {
        {"dampen 1 leaves at the limit, step 1/30", false, {1, 1, 1, 2}, 1.0f, third, Vector3f(6, 0, 8), zero,
         Vector3f(1.2f, 0, 1.6f)},
        {"dampen 1 leaves at the limit, step 0.2", false, {1, 1, 1, 2}, 1.0f, 0.2f, Vector3f(6, 0, 8), zero,
         Vector3f(1.2f, 0, 1.6f)},
        {"dampen 0.5 removes half the excess over 1/30 s", false, {1, 1, 1, 2}, 0.5f, third, Vector3f(0, 6, 0), zero,
         Vector3f(0, 4, 0)},
        {"dampen 0.5 removes 29.3 % over 1/60 s", false, {1, 1, 1, 2}, 0.5f, third * 0.5f, Vector3f(0, 6, 0), zero,
         Vector3f(0, 2.0f + 4.0f * std::sqrt(0.5f), 0)},
        {"a slower particle keeps its velocity", false, {1, 1, 1, 20}, 1.0f, third, Vector3f(3, 4, 0),
         Vector3f(1, 0, 0), Vector3f(4, 4, 0)},
        {"the animated part counts and is taken back out", false, {1, 1, 1, 5}, 1.0f, third, Vector3f(3, 0, 0),
         Vector3f(7, 0, 0), Vector3f(5, 0, 0)},
        {"a still particle ends at minus its animated velocity", false, {1, 1, 1, 5}, 1.0f, third,
         Vector3f(-1.0f, 0.000001f, 0), Vector3f(1, 0, 0), zero},
        {"limit 0 with dampen 1 stops it", false, {1, 1, 1, 0}, 1.0f, third, Vector3f(3, -2, 1), zero, zero},
        {"separate axes keep each sign", true, {1, 100, 100, 1}, 1.0f, third, Vector3f(5, 2, 0), zero,
         Vector3f(1, 2, 0)},
        {"separate axes, negative components", true, {1, 1, 100, 1}, 1.0f, third, Vector3f(-5, -3, -7), zero,
         Vector3f(-1, -1, -7)},
        {"dampen 0 changes nothing", false, {1, 1, 1, 1}, 0.0f, third, Vector3f(0, 0, 9), zero, Vector3f(0, 0, 9)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ClampVelocityModule module;
        module.separateAxis = c.separateAxis;
        MinMaxCurve* curves[4] = {&module.x, &module.y, &module.z, &module.magnitude};
        // The four limits are set in both modes, and the row's separateAxis decides which of them
        // Update reads.
        for (int k = 0; k < 4; ++k)
            ClampConstant(*curves[k], c.limit[k]);
        module.SetDampen(c.dampen);
        ParticleBuffer b;
        ClampParticle(b, c.velocity, c.animated);
        module.Update(b, 0, 1, ParticleModuleSpace(), c.dt);
        const Vector3f total = TotalOf(b);
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(total[axis], c.expectedTotal[axis], 2e-6f) << axis;
        // Update has to take the animated part out of velocity and leave the animated array itself
        // as it was.
        EXPECT_EQ(b.animatedVelocity[0][0], c.animated.x) << "the animated part is not touched";
    }
    EXPECT_NEAR(ClampVelocityModule::DampingFactor(0.5f, 1.0f / 60.0f), 1.0f - std::sqrt(0.5f), 1e-6f);
}

TEST(Particles_ClampVelocityModule, TheSameSpeedAfterOneThirtiethStepByStepAt30And60)
{
    // The start speed is sqrt(82) = 9.055, so the excess over 2 is 7.055. With dampen 0.5 one long
    // step leaves half of it, a speed of about 5.53; two half steps each leave sqrt(0.5) of it and
    // reach the same speed.
    for (float dampen : {0.1f, 0.5f, 0.9f})
    {
        SCOPED_TRACE(dampen);
        ClampVelocityModule module;
        ClampConstant(module.magnitude, 2.0f);
        module.SetDampen(dampen);
        ParticleBuffer once, twice;
        // The animated velocity is not zero, so the second half step must add it back to the
        // stored velocity before it limits again.
        ClampParticle(once, Vector3f(9, 0, 0), Vector3f(0, 1, 0));
        ClampParticle(twice, Vector3f(9, 0, 0), Vector3f(0, 1, 0));
        module.Update(once, 0, 1, ParticleModuleSpace(), 1.0f / 30.0f);
        module.Update(twice, 0, 1, ParticleModuleSpace(), 1.0f / 60.0f);
        module.Update(twice, 0, 1, ParticleModuleSpace(), 1.0f / 60.0f);
        EXPECT_NEAR(Magnitude(TotalOf(once)), Magnitude(TotalOf(twice)), 1e-5f);
    }
}

TEST(Particles_ClampVelocityModule, WorldLimitsTurnIntoAndBackOutOfWorldSpace)
{
    // A system simulating in local space turned 90 degrees about y, limits
    // given in world space: local x is world -z, so the world z limit of 1
    // binds the local x velocity of 5.
    ParticleModuleSpace space;
    space.simulateInWorld = false;
    const Quaternionf q = AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), 1.5707964f);
    space.localToWorld.SetTR(Vector3f(0.0f, 0.0f, 0.0f), q);
    space.worldToLocal.SetTRInverse(Vector3f(0.0f, 0.0f, 0.0f), q);
    ClampVelocityModule module;
    module.separateAxis = true;
    module.inWorldSpace = true;
    // The limits of 100 on x and y cannot bind at a speed of 5, so a change in the result can come
    // only from the world z limit.
    ClampConstant(module.x, 100.0f);
    ClampConstant(module.y, 100.0f);
    ClampConstant(module.z, 1.0f);
    ParticleBuffer b;
    ClampParticle(b, Vector3f(5, 0, 0), Vector3f(0, 0, 0));
    module.Update(b, 0, 1, space, 1.0f / 30.0f);
    // Local x 5 becomes world z -5, is limited to -1 and turns back into local x 1, with the sign
    // kept through both turns.
    EXPECT_NEAR(b.velocity[0][0], 1.0f, 1e-5f);
    EXPECT_NEAR(b.velocity[2][0], 0.0f, 1e-5f);
}

TEST(Particles_ClampVelocityModule, DampenStaysInItsRangeOnEveryWrite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The rows hold a value inside the range, one on each side of it, a NaN, which no ordinary
    // comparison would catch, and the upper bound itself.
    const struct
    {
        float written, stored;
    } rows[] = {{0.25f, 0.25f}, {5.0f, 1.0f}, {-2.0f, 0.0f}, {nan, 0.0f}, {1.0f, 1.0f}};
    for (const auto& row : rows)
    {
        ClampVelocityModule module;
        module.SetDampen(row.written);
        EXPECT_EQ(module.dampen, row.stored) << row.written;
        // Read from a file.
        ClampVelocityModule source;
        // Written straight to the field, past SetDampen, so that the bytes carry the value out of
        // range and the clamp has to happen on reading.
        source.dampen = row.written;
        ClampVelocityModule read;
        ASSERT_FALSE(
            serializetest::ReadBytes<BinaryReadTransfer>(serializetest::WriteBytes(source), read).failed);
        EXPECT_EQ(read.dampen, row.stored) << row.written;
        // A clamped dampen never yields NaN velocities.
        ParticleBuffer b;
        ClampParticle(b, Vector3f(9, 0, 0), Vector3f(0, 0, 0));
        read.Update(b, 0, 1, ParticleModuleSpace(), 0.1f);
        EXPECT_FALSE(std::isnan(b.velocity[0][0])) << row.written;
    }
    ClampVelocityModule negative;
    negative.magnitude.scalar = -3.0f;
    negative.CheckConsistency();
    EXPECT_EQ(negative.magnitude.scalar, 0.0f);

    TypeTree tree;
    // The names are compared in order, because the order of the fields is part of the stored form;
    // "enabled" comes first, from the base class.
    serializetest::BuildTypeTree(negative, tree);
    std::vector<std::string> names;
    for (TypeTreeIterator f = tree.Root().Children(); !f.IsNull(); f = f.Next())
        names.push_back(f.Name());
    EXPECT_EQ(names, (std::vector<std::string>{"enabled", "x", "y", "z", "magnitude", "separateAxis", "inWorldSpace",
                                               "dampen"}));
}

TEST(Particles_ClampVelocityModule, CurveLimitsDrawTheirRandomValuePerParticle)
{
    // Magnitude random between 1 and 3: the limit is 1 + 2r with r the first
    // draw of the particle's seed plus 0x13371337.
    ClampVelocityModule module;
    // Outside the constant mode Update evaluates the curve for each particle, which is the path
    // that draws from the seed.
    module.magnitude.minMaxState = kMMCTwoConstants;
    module.magnitude.scalar = 1.0f;
    MinMaxCurve::SetConstantCurve(module.magnitude.minCurve, module.magnitude.minPolynomial, 1.0f);
    MinMaxCurve::SetConstantCurve(module.magnitude.maxCurve, module.magnitude.maxPolynomial, 3.0f);
    module.magnitude.BuildPolynomials();
    ParticleBuffer b;
    // A speed of 10 lies above the largest possible limit of 3, so the limit binds for any draw,
    // and the default dampen of 1 puts the speed exactly on it.
    ClampParticle(b, Vector3f(0, 0, 10), Vector3f(0, 0, 0));
    module.Update(b, 0, 1, ParticleModuleSpace(), 1.0f / 30.0f);
    // A new generator from the same seed and constant repeats the draw that Update made.
    ParticleRandom draws = MakeParticlePropertyRandom(99u, kClampVelocityModuleSeedConstant);
    EXPECT_NEAR(b.velocity[2][0], 1.0f + 2.0f * draws.NextFloat(), 1e-5f);
}
