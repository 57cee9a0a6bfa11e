/*
 * Checks the velocity module in four ways: specialised loops against the general one, hand-worked
 * values, the matrix chosen for each pair of spaces, and closed-form motion against a stepped
 * simulation. Where two buffers are compared, both are filled from the same seed, so a difference
 * comes from the method under test. Update adds to animatedVelocity, so cases that need the
 * module's contribution alone set it to zero first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Particles/ParticleModuleMath.h"
#include "Runtime/Particles/Testing/ParticleModuleFixtures.h"
#include "Runtime/Particles/VelocityModule.h"

using namespace particlemoduletest;

namespace
{
// Comparing bits is stricter than comparing floats: 0.0f and -0.0f differ here, and a NaN equals a
// NaN with the same bits.
uint32_t VelocityBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// A system rotated 90 degrees about y, at (5, 0, 0).
ParticleModuleSpace RotatedSpace(bool simulateInWorld)
{
    ParticleModuleSpace space;
    space.simulateInWorld = simulateInWorld;
    const Quaternionf q = AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), 1.5707964f);
    space.localToWorld.SetTR(Vector3f(5.0f, 0.0f, 0.0f), q);
    space.worldToLocal.SetTRInverse(Vector3f(5.0f, 0.0f, 0.0f), q);
    return space;
}

// The loop runs to a's count, so b must hold at least as many particles. ASSERT_EQ leaves only
// this helper at the first mismatch; the calling test goes on.
void ExpectSameAnimatedVelocities(const ParticleBuffer& a, const ParticleBuffer& b, const std::string& what)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        for (size_t i = 0; i < a.GetCount(); ++i)
        {
            ASSERT_EQ(VelocityBits(a.animatedVelocity[axis][i]), VelocityBits(b.animatedVelocity[axis][i]))
                << what << " axis " << axis << " particle " << i;
        }
    }
}
}  // namespace

// Five fixed and forty seeded cases each run with and without the space transform, 90 comparisons
// in all.
TEST(Particles_VelocityModule, EveryLoopGivesTheGeneralValuesBitForBit)
{
    // Forced combinations reach each specialised loop; seeded ones mix the
    // modes and forms.
    struct Case
    {
        int modes[3];
        bool fiveKeys[3];
    };
    std::vector<Case> cases = {
        {{0, 0, 0}, {false, false, false}},  // all constant
        {{2, 3, 2}, {false, false, false}},  // all polynomial, random
        {{1, 0, 1}, {false, false, false}},  // all polynomial, no blend
        {{1, 2, 3}, {false, false, false}},  // polynomial, mixed: general
        {{1, 2, 0}, {true, false, false}},   // a curve without polynomials
    };
    ParticleRandom picker(7);
    for (int k = 0; k < 40; ++k)
    {
        Case c;
        for (int axis = 0; axis < 3; ++axis)
        {
            // Two draws per axis, mode first; a remainder of 0 in the second, about one in four,
            // asks for five keys. Changing the order or number of draws changes the seeded cases.
            c.modes[axis] = static_cast<int>(picker.Next() % 4u);
            c.fiveKeys[axis] = picker.Next() % 4u == 0;
        }
        cases.push_back(c);
    }
    int caseIndex = 0;
    for (const Case& c : cases)
    {
        ParticleRandom random(100 + caseIndex);
        VelocityModule module;
        MinMaxCurve* curves[3] = {&module.x, &module.y, &module.z};
        std::string name;
        for (int axis = 0; axis < 3; ++axis)
        {
            SeedMinMaxCurve(random, *curves[axis], c.modes[axis], c.fiveKeys[axis]);
            name += CurveCaseName(c.modes[axis], c.fiveKeys[axis]) + "; ";
        }
        for (bool turned : {false, true})
        {
            // The system below simulates in local space, so false needs no matrix and true turns
            // the values by worldToLocal.
            module.inWorldSpace = turned;
            ParticleBuffer fast, general;
            FillParticles(fast, 37, 900 + caseIndex);
            FillParticles(general, 37, 900 + caseIndex);
            const ParticleModuleSpace space = RotatedSpace(false);
            // Starting at 3 leaves particles 0 to 2 outside the range, so a loop that ignored
            // first would differ from the general one there.
            module.Update(fast, 3, 37, space);
            module.UpdateGeneral(general, 3, 37, space);
            ExpectSameAnimatedVelocities(fast, general, name);
            // Particles outside the range are untouched.
            EXPECT_EQ(VelocityBits(fast.animatedVelocity[0][2]), VelocityBits(general.animatedVelocity[0][2]));
        }
        ++caseIndex;
    }
}

TEST(Particles_VelocityModule, Cases)
{
    // Constants add exactly, whatever the seed.
    {
        VelocityModule module;
        module.x.scalar = 1.0f;
        module.y.scalar = 2.0f;
        module.z.scalar = 3.0f;
        for (MinMaxCurve* c : {&module.x, &module.y, &module.z})
            c->BuildPolynomials();
        ParticleBuffer b;
        FillParticles(b, 9, 1);
        std::vector<float> before[3];
        for (int axis = 0; axis < 3; ++axis)
            before[axis].assign(b.animatedVelocity[axis].begin(), b.animatedVelocity[axis].end());
        module.Update(b, 0, 9, ParticleModuleSpace());
        // With the default space no matrix is applied, so x, y and z gain exactly 1, 2 and 3: a y
        // of 0.5 becomes 2.5.
        for (size_t i = 0; i < 9; ++i)
        {
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_EQ(b.animatedVelocity[axis][i], before[axis][i] + static_cast<float>(axis + 1)) << i;
        }
    }
    // Space: a local-space module in a world-space system rotated 90
    // degrees about y adds the local x axis in world terms, (0, 0, -1); a
    // world-space module there is not turned; nor is a local one in a
    // local-space system.
    struct SpaceCase
    {
        bool simulateInWorld;
        bool inWorldSpace;
        Vector3f expected;
    };
    // In the last row the world x axis goes through worldToLocal, the inverse turn, and becomes
    // (0, 0, 1). Velocities are directions, so the system's position must not enter: with it the
    // first row would give 5 in x.
    const SpaceCase spaceCases[] = {
        {true, false, Vector3f(0.0f, 0.0f, -1.0f)},
        {true, true, Vector3f(1.0f, 0.0f, 0.0f)},
        {false, false, Vector3f(1.0f, 0.0f, 0.0f)},
        {false, true, Vector3f(0.0f, 0.0f, 1.0f)},
    };
    for (const SpaceCase& c : spaceCases)
    {
        VelocityModule module;
        module.x.scalar = 1.0f;
        module.x.BuildPolynomials();
        module.inWorldSpace = c.inWorldSpace;
        ParticleBuffer b;
        FillParticles(b, 1, 2);
        for (int axis = 0; axis < 3; ++axis)
            b.animatedVelocity[axis][0] = 0.0f;
        module.Update(b, 0, 1, RotatedSpace(c.simulateInWorld));
        // The tolerance is needed because 1.5707964 only approximates a quarter turn, which leaves
        // a tiny cosine in the matrix.
        EXPECT_NEAR(b.animatedVelocity[0][0], c.expected.x, 1e-6f) << c.simulateInWorld << c.inWorldSpace;
        EXPECT_NEAR(b.animatedVelocity[1][0], c.expected.y, 1e-6f);
        EXPECT_NEAR(b.animatedVelocity[2][0], c.expected.z, 1e-6f);
    }
    // Random between curves: the same seed gives the same velocity, another
    // seed another one.
    {
        VelocityModule module;
        ParticleRandom random(3);
        SeedMinMaxCurve(random, module.x, kMMCTwoCurves, false);
        ParticleBuffer b;
        FillParticles(b, 3, 4);
        for (size_t i = 0; i < 3; ++i)
        {
            // All three share one age, so only their seeds can make the velocities differ.
            b.agePercent[i] = 40.0f;
            b.animatedVelocity[0][i] = 0.0f;
        }
        b.randomSeed[1] = b.randomSeed[0];
        b.randomSeed[2] = b.randomSeed[0] + 1;
        module.Update(b, 0, 3, ParticleModuleSpace());
        EXPECT_EQ(b.animatedVelocity[0][0], b.animatedVelocity[0][1]);
        EXPECT_NE(b.animatedVelocity[0][0], b.animatedVelocity[0][2]);
        // Draws 1 to 3 of the seed minus 520366028 serve x, y, z.
        ParticleRandom stream(b.randomSeed[0] - 520366028u);
        const float r = stream.NextFloat();
        const float t = 40.0f * 0.01f;
        // r is the weight of the maximum curve: r = 0.25 gives 0.75 of the minimum and 0.25 of the
        // maximum at t = 0.4. EXPECT_EQ demands the same float, so the order of these operations
        // matters.
        EXPECT_EQ(b.animatedVelocity[0][0],
                  (1.0f - r) * module.x.minPolynomial.Evaluate(t) + r * module.x.maxPolynomial.Evaluate(t));
    }
}

// When the two spaces agree, both functions return false and still write identity; when they
// differ, the single matrix leads from the values' space to the simulation space.
TEST(Particles_VelocityModule, SpaceTransformsPickTheMatrixOfTheOtherSpace)
{
    const ParticleModuleSpace space = RotatedSpace(true);
    struct Case
    {
        bool simulateInWorld;
        bool valuesInWorld;
        bool needed;
        const Matrix4x4f* matrix;
        // into leads from the simulation space to the values' space and back returns: in each row
        // back equals the single matrix.
        const Matrix4x4f* into;
        const Matrix4x4f* back;
    };
    Matrix4x4f identity;
    identity.SetIdentity();
    const Case cases[] = {
        {true, false, true, &space.localToWorld, &space.worldToLocal, &space.localToWorld},
        {false, true, true, &space.worldToLocal, &space.localToWorld, &space.worldToLocal},
        {true, true, false, &identity, &identity, &identity},
        {false, false, false, &identity, &identity, &identity},
    };
    for (const Case& c : cases)
    {
        Matrix4x4f matrix, into, back;
        EXPECT_EQ(GetModuleSpaceTransform(c.simulateInWorld, c.valuesInWorld, space.localToWorld,
                                          space.worldToLocal, matrix),
                  c.needed);
        EXPECT_EQ(GetModuleSpaceTransformPair(c.simulateInWorld, c.valuesInWorld, space.localToWorld,
                                              space.worldToLocal, into, back),
                  c.needed);
        // memcmp demands an unchanged copy of the chosen matrix; a recomputed inverse could differ
        // in its last bits.
        EXPECT_EQ(0, std::memcmp(&matrix, c.matrix, sizeof(Matrix4x4f)));
        EXPECT_EQ(0, std::memcmp(&into, c.into, sizeof(Matrix4x4f)));
        EXPECT_EQ(0, std::memcmp(&back, c.back, sizeof(Matrix4x4f)));
    }
}

TEST(Particles_VelocityModule, ProceduralMotionFollowsASteppedSimulationInsideItsBounds)
{
    // Curves with and without two-segment forms (eight-segment then), one
    // random mode; particles of several lifetimes from age 0 stepped at
    // 1/240 s against the closed form at the same age.
    for (bool fiveKeys : {false, true})
    {
        SCOPED_TRACE(fiveKeys);
        ParticleRandom random(fiveKeys ? 11 : 12);
        VelocityModule module;
        SeedMinMaxCurve(random, module.x, kMMCCurve, fiveKeys);
        SeedMinMaxCurve(random, module.y, kMMCTwoCurves, fiveKeys);
        SeedMinMaxCurve(random, module.z, kMMCScalar, false);
        ASSERT_TRUE(module.AllowsProcedural());
        const size_t n = 12;
        ParticleBuffer stepped;
        FillParticles(stepped, n, 5);
        float maxLifetime = 0.0f;
        for (size_t i = 0; i < n; ++i)
        {
            stepped.agePercent[i] = 0.0f;
            for (int axis = 0; axis < 3; ++axis)
                stepped.position[axis][i] = 0.0f;
            maxLifetime = std::max(maxLifetime, 1.0f / stepped.invStartLifetime[i]);
        }
        Matrix4x4f identity;
        identity.SetIdentity();
        // Travel grows with lifetime, so the box is asked for the longest life among the twelve
        // and must then hold every particle.
        const MinMaxAABB bounds = module.GetProceduralBounds(identity, maxLifetime);
        const float h = 1.0f / 240.0f;
        const int steps = 240;  // one second: the short lives end before
        std::vector<float> finalAge(n);
        for (int s = 0; s < steps; ++s)
        {
            for (size_t i = 0; i < n; ++i)
            {
                // A particle whose next step would pass 100 percent stops and keeps its last age
                // and position. With a life of 0.5 s each step adds 100 / 240 * 2 = 0.83 percent,
                // so it stops after about 120 steps.
                if (stepped.agePercent[i] + h * 100.0f * stepped.invStartLifetime[i] > 100.0f)
                    continue;
                // The velocity is read at the middle of the step.
                const float age = stepped.agePercent[i];
                stepped.agePercent[i] = age + 50.0f * h * stepped.invStartLifetime[i];
                // Update adds, so without this reset each step would also carry the velocities of
                // the steps before.
                for (int axis = 0; axis < 3; ++axis)
                    stepped.animatedVelocity[axis][i] = 0.0f;
                module.Update(stepped, i, i + 1, ParticleModuleSpace());
                // Starts again from the saved age: a full step added to the half-step age would
                // advance the particle by one and a half steps.
                stepped.agePercent[i] = age + 100.0f * h * stepped.invStartLifetime[i];
                for (int axis = 0; axis < 3; ++axis)
                {
                    // Velocity at the middle of the step times the step in seconds is the midpoint
                    // rule, which is exact, apart from rounding, for a velocity linear in age.
                    stepped.position[axis][i] += stepped.animatedVelocity[axis][i] * h;
                    // The box is checked at every step because a velocity that changes sign can
                    // take a particle furthest out midway through its life.
                    EXPECT_GE(stepped.position[axis][i], (&bounds.m_Min.x)[axis] - 1e-3f) << i;
                    EXPECT_LE(stepped.position[axis][i], (&bounds.m_Max.x)[axis] + 1e-3f) << i;
                }
            }
        }
        ParticleBuffer closed;
        // The same seed 5 repeats the lifetimes and random seeds, so y blends its two curves with
        // the same weight as in the stepped buffer.
        FillParticles(closed, n, 5);
        for (size_t i = 0; i < n; ++i)
        {
            closed.agePercent[i] = stepped.agePercent[i];
            for (int axis = 0; axis < 3; ++axis)
            {
                closed.position[axis][i] = 0.0f;
                closed.animatedVelocity[axis][i] = 0.0f;
            }
        }
        module.UpdateProcedural(closed, ParticleModuleSpace());
        for (size_t i = 0; i < n; ++i)
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                const float expected = stepped.position[axis][i];
                // The limit has a fixed part for travel near 0 and a relative one: at 5 units it
                // is 0.002 + 0.01 = 0.012.
                EXPECT_NEAR(closed.position[axis][i], expected, 2e-3f + 2e-3f * std::fabs(expected))
                    << "particle " << i << " axis " << axis;
            }
        }
    }
}
