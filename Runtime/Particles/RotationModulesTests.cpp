/*
 * Checks both rotation modules at three levels. The first test compares the fast loops with
 * UpdateGeneral bit for bit over many curve settings, the second checks hand-computed values, and
 * the third compares the closed-form angle of UpdateProcedural with a simulation in small steps.
 * Comparisons between two buffers rely on FillParticles giving equal contents for an equal count
 * and seed. Expected signs are recomputed from each particle's own seed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Particles/InitialModule.h"
#include "Runtime/Particles/ParticleModuleMath.h"
#include "Runtime/Particles/RotationModules.h"
#include "Runtime/Particles/Testing/ParticleModuleFixtures.h"

using namespace particlemoduletest;

namespace
{
// Comparing bits is stricter than comparing floats: 0.0 and -0.0 differ here, while two NaNs with
// the same bits match.
uint32_t RotationBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// The ASSERT leaves only this helper at the first mismatch; the calling test goes on. The count
// comes from a, so b must hold at least as many particles.
void ExpectSameAngularVelocities(const ParticleBuffer& a, const ParticleBuffer& b, const std::string& what)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        for (size_t i = 0; i < a.GetCount(); ++i)
            ASSERT_EQ(RotationBits(a.angularVelocity[axis][i]), RotationBits(b.angularVelocity[axis][i])) << what << " " << axis << " " << i;
    }
}

// Repeats the sign draw without calling the module. With share 0 any draw above 0 gives +1, which
// is why the cases that pass 0.0f expect positive values.
float RotationSignOf(uint32_t seed, float share)
{
    ParticleRandom random(seed + kParticleRotationSignConstant);
    return random.NextFloat() > share ? 1.0f : -1.0f;
}

// A linear ramp 0..1 in curve mode times scalar: the value is t * scalar.
void SetRotationRamp(MinMaxCurve& curve, float scalar)
{
    curve.minMaxState = kMMCCurve;
    curve.scalar = scalar;
    MinMaxCurve::SetLinearRampCurve(curve.maxCurve, curve.maxPolynomial);
    curve.BuildPolynomials();
}
}  // namespace

TEST(Particles_RotationModules, EveryLoopGivesTheGeneralValuesBitForBit)
{
    ParticleRandom picker(21);
    for (int k = 0; k < 48; ++k)
    {
        const bool separate = k % 2 == 1;
        RotationModule lifetime;
        RotationBySpeedModule speed;
        lifetime.separateAxes = speed.separateAxes = separate;
        speed.range = Vector2f(1.0f, 7.0f);
        ParticleRandom random(300 + k);
        std::string name;
        for (MinMaxCurve* c : {&lifetime.x, &lifetime.y, &lifetime.curve, &speed.x, &speed.y, &speed.curve})
        {
            // The first four rounds give all six curves the same mode, 0 to 3, so each mode is
            // certain to appear; later rounds mix modes freely.
            const int mode = k < 4 ? k : static_cast<int>(picker.Next() % 4u);
            const bool fiveKeys = picker.Next() % 3u == 0;
            SeedMinMaxCurve(random, *c, mode, fiveKeys);
            name += CurveCaseName(mode, fiveKeys) + "; ";
        }
        ParticleBuffer fast, general;
        FillParticles(fast, 300, 40 + k);
        FillParticles(general, 300, 40 + k);
        // Particle 0 stays outside the range, and the 299 others are not a multiple of 2, 4 or 8.
        // The second module adds onto the first one's result, so a single comparison covers both.
        lifetime.Update(fast, 1, 300, 0.3f);
        lifetime.UpdateGeneral(general, 1, 300, 0.3f);
        speed.Update(fast, 1, 300, 0.3f);
        speed.UpdateGeneral(general, 1, 300, 0.3f);
        ExpectSameAngularVelocities(fast, general, name);
        // Particle 0 was not in [1, 300), so its velocity must still be the cleared value.
        EXPECT_EQ(fast.angularVelocity[2][0], 0.0f);
    }
}

TEST(Particles_RotationModules, Cases)
{
    // Defaults: pi / 4 about z (bits 0x3F490FDB), negated where the sign
    // stream says so; x and y ignored without separate axes.
    {
        RotationModule module;
        EXPECT_FALSE(module.enabled);
        EXPECT_EQ(RotationBits(module.curve.scalar), 0x3F490FDBu);
        module.x.scalar = 5.0f;
        module.y.scalar = 6.0f;
        ParticleBuffer b;
        FillParticles(b, 40, 3);
        module.Update(b, 0, 40, 0.5f);
        int negative = 0;
        for (size_t i = 0; i < 40; ++i)
        {
            const float sign = RotationSignOf(b.randomSeed[i], 0.5f);
            negative += sign < 0.0f ? 1 : 0;
            EXPECT_EQ(b.angularVelocity[2][i], sign * 0.7853982f) << i;
            EXPECT_EQ(b.angularVelocity[0][i], 0.0f);
            EXPECT_EQ(b.angularVelocity[1][i], 0.0f);
        }
        // A share of 0.5 should turn about 20 of the 40 particles. The limits are loose, and fixed
        // seeds make the count the same on every run.
        EXPECT_GT(negative, 5);
        EXPECT_LT(negative, 35);
        // With separate axes x and y count.
        module.separateAxes = true;
        // The buffer still holds the first update's result, but x and y stayed 0 in it, so they
        // read exactly 5 and 6 now.
        module.Update(b, 0, 1, 0.0f);
        EXPECT_EQ(b.angularVelocity[0][0], 5.0f);
        EXPECT_EQ(b.angularVelocity[1][0], 6.0f);
        // No angular velocities kept: nothing happens.
        ParticleBuffer plain;
        plain.Resize(1);
        plain.randomSeed[0] = 0;
        plain.agePercent[0] = 0.0f;
        // There is no value to compare here; the case passes when the call returns.
        module.Update(plain, 0, 1, 0.0f);
    }
    // By speed: range (0, 10) reads speed 5 at 0.5, 20 at 1; both modules
    // add up. Speed is |velocity + animatedVelocity|.
    struct SpeedCase
    {
        Vector2f range;
        float speed;
        float expectedT;
    };
    const SpeedCase speedCases[] = {
        {Vector2f(0.0f, 10.0f), 5.0f, 0.5f},
        {Vector2f(0.0f, 10.0f), 20.0f, 1.0f},
        {Vector2f(2.0f, 10.0f), 1.0f, 0.0f},
        // Written by a binding with y <= x: every speed reads at 0.
        {Vector2f(3.0f, 3.0f), 5.0f, 0.0f},
        {Vector2f(4.0f, 1.0f), 5.0f, 0.0f},
    };
    for (const SpeedCase& c : speedCases)
    {
        RotationModule lifetime;
        lifetime.curve.scalar = 0.25f;
        lifetime.curve.BuildPolynomials();
        RotationBySpeedModule speed;
        SetRotationRamp(speed.curve, 2.0f);
        speed.range = c.range;
        ParticleBuffer b;
        FillParticles(b, 1, 4);
        // The speed is split over both velocities: 5 becomes 4 + 1, so a loop that ignored
        // animatedVelocity would read 4 and fail.
        b.velocity[0][0] = c.speed - 1.0f;
        b.animatedVelocity[0][0] = 1.0f;
        b.velocity[1][0] = b.velocity[2][0] = b.animatedVelocity[1][0] = b.animatedVelocity[2][0] = 0.0f;
        lifetime.Update(b, 0, 1, 0.0f);
        speed.Update(b, 0, 1, 0.0f);
        // With range (0, 10) and speed 5 the ramp gives 2 * 0.5 = 1, and the lifetime module's
        // 0.25 makes it 1.25.
        EXPECT_FLOAT_EQ(b.angularVelocity[2][0], 0.25f + 2.0f * c.expectedT) << c.range.x << ", " << c.range.y;
        // The range (3, 3) has width 0, so dividing by it directly would give an infinity or NaN.
        EXPECT_FALSE(std::isnan(b.angularVelocity[2][0]));
    }
    // Read consistency: (3, 3) becomes (3, 3.001); a valid range stays.
    RotationBySpeedModule speed;
    speed.range = Vector2f(3.0f, 3.0f);
    speed.CheckConsistency();
    EXPECT_EQ(speed.range.x, 3.0f);
    EXPECT_EQ(speed.range.y, 3.0f + 0.001f);
    speed.range = Vector2f(0.0f, 1.0f);
    speed.CheckConsistency();
    EXPECT_EQ(speed.range.y, 1.0f);
}

TEST(Particles_RotationModules, ProceduralAngleFollowsASteppedSimulation)
{
    // Constant 1 rad/s at 2 s of a 4 s life adds 2 rad times the sign.
    {
        RotationModule module;
        module.curve.scalar = 1.0f;
        module.curve.BuildPolynomials();
        ParticleBuffer b;
        FillParticles(b, 8, 9);
        std::vector<float> before(b.rotation[2].begin(), b.rotation[2].end());
        for (size_t i = 0; i < 8; ++i)
        {
            // agePercent runs from 0 to 100: 50 percent of a life of 1 / 0.25 = 4 s is an age of 2
            // s.
            b.agePercent[i] = 50.0f;
            b.invStartLifetime[i] = 0.25f;
        }
        module.UpdateProcedural(b, 0.5f);
        for (size_t i = 0; i < 8; ++i)
            EXPECT_FLOAT_EQ(b.rotation[2][i] - before[i], 2.0f * RotationSignOf(b.randomSeed[i], 0.5f)) << i;
    }
    // Curves with separate axes against steps of 1/240 s (velocity read at
    // the middle of each step).
    for (bool fiveKeys : {false, true})
    {
        ParticleRandom random(fiveKeys ? 31 : 32);
        RotationModule module;
        module.separateAxes = true;
        SeedMinMaxCurve(random, module.x, kMMCTwoCurves, fiveKeys);
        SeedMinMaxCurve(random, module.y, kMMCScalar, false);
        SeedMinMaxCurve(random, module.curve, kMMCCurve, fiveKeys);
        ASSERT_TRUE(module.AllowsProcedural());
        const size_t n = 10;
        ParticleBuffer stepped, closed;
        FillParticles(stepped, n, 6);
        FillParticles(closed, n, 6);
        const float h = 1.0f / 240.0f;
        for (size_t i = 0; i < n; ++i)
        {
            stepped.agePercent[i] = 0.0f;
            // At most 200 steps, about 0.83 s; a particle with a shorter life stops before a step
            // would take it past 100 percent.
            for (int s = 0; s < 200; ++s)
            {
                const float age = stepped.agePercent[i];
                if (age + 100.0f * h * stepped.invStartLifetime[i] > 100.0f)
                    break;
                stepped.agePercent[i] = age + 50.0f * h * stepped.invStartLifetime[i];
                // Update adds to the angular velocity, so it has to be cleared before each step or
                // the velocities of earlier steps would pile up.
                for (int axis = 0; axis < 3; ++axis)
                    stepped.angularVelocity[axis][i] = 0.0f;
                module.Update(stepped, i, i + 1, 0.4f);
                // The full step starts from the saved age, not from the midpoint set above for
                // reading the curves.
                stepped.agePercent[i] = age + 100.0f * h * stepped.invStartLifetime[i];
                for (int axis = 0; axis < 3; ++axis)
                    stepped.rotation[axis][i] += stepped.angularVelocity[axis][i] * h;
            }
            // Both buffers must stand at the same age, since the closed form integrates from birth
            // to agePercent in one call.
            closed.agePercent[i] = stepped.agePercent[i];
        }
        module.UpdateProcedural(closed, 0.4f);
        for (size_t i = 0; i < n; ++i)
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                const float expected = stepped.rotation[axis][i];
                // The tolerance is 0.002 rad plus 0.2 percent of the angle, for example 0.008 rad
                // at 3 rad, which leaves room for the stepping error.
                EXPECT_NEAR(closed.rotation[axis][i], expected, 2e-3f + 2e-3f * std::fabs(expected))
                    << fiveKeys << " particle " << i << " axis " << axis;
            }
        }
    }
}
