/*
 * Checks both modules against values worked out another way: the general loop, a finely stepped
 * life, or products written out by hand. The helpers build small buffers, spaces and curves whose
 * results are easy to follow, and fixed seeds make each run repeat. The force tests go from
 * bitwise agreement of the loops through spaces and random draws to the closed form. The wind
 * tests put samples straight into the system's state, without BeginUpdate and EndUpdate. The last
 * test covers names, order and reading back of the stored fields.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Particles/ForceModules.h"
#include "Runtime/Particles/ParticleModuleMath.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/Testing/ParticleModuleFixtures.h"
#include "Runtime/Particles/VelocityModule.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TypeTree.h"

using namespace particlemoduletest;

namespace
{
// Comparing bits is stricter than comparing floats: 0 and -0 count as different, and a NaN equals
// another with the same bits.
uint32_t ForceBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// A system rotated 90 degrees about y, at (5, 0, 0).
ParticleModuleSpace ForceRotatedSpace(bool simulateInWorld)
{
    // The rotation takes +x to -z. The offset of 5 is there to show up if a force were ever
    // transformed as a point instead of a vector.
    ParticleModuleSpace space;
    space.simulateInWorld = simulateInWorld;
    const Quaternionf q = AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), 1.5707964f);
    space.localToWorld.SetTR(Vector3f(5.0f, 0.0f, 0.0f), q);
    space.worldToLocal.SetTRInverse(Vector3f(5.0f, 0.0f, 0.0f), q);
    return space;
}

// One particle at rest at the origin with that age and seed.
void OneParticle(ParticleBuffer& b, float age, uint32_t seed)
{
    // Sets all the particle fields the modules read, so a test can call this again on a used
    // buffer to start from rest. The inverse lifetime of 1 means a life of 1 s.
    b.Reserve(8);
    b.Resize(1);
    for (int axis = 0; axis < 3; ++axis)
    {
        b.position[axis][0] = 0.0f;
        b.velocity[axis][0] = 0.0f;
        b.animatedVelocity[axis][0] = 0.0f;
    }
    b.agePercent[0] = age;
    b.invStartLifetime[0] = 1.0f;
    b.randomSeed[0] = seed;
}

Vector3f VelocityOf(const ParticleBuffer& b, size_t i)
{
    return Vector3f(b.velocity[0][i], b.velocity[1][i], b.velocity[2][i]);
}

void SetConstant(MinMaxCurve& curve, float value)
{
    curve.minMaxState = kMMCScalar;
    curve.scalar = value;
    // Has to come last, after the mode and the scalar, because Update chooses its loop from the
    // results.
    curve.BuildPolynomials();
}

void SetTwoConstants(MinMaxCurve& curve, float low, float high)
{
    curve.minMaxState = kMMCTwoConstants;
    // With scalar 1 the curve's values run from low to high unscaled; the Cases test relies on
    // that when it expects 4 * r for the pair 0 and 4.
    curve.scalar = 1.0f;
    MinMaxCurve::SetConstantCurve(curve.minCurve, curve.minPolynomial, low);
    MinMaxCurve::SetConstantCurve(curve.maxCurve, curve.maxPolynomial, high);
    curve.BuildPolynomials();
}
}  // namespace

// Runs the same particles through Update and UpdateGeneral and compares the velocities bit for
// bit. Seven cases are picked to reach particular loops, and thirty drawn ones add further mixes
// of mode, key count and per-step draws.
TEST(Particles_ForceModule, EveryLoopGivesTheGeneralValuesBitForBit)
{
    struct Case
    {
        int modes[3];
        bool fiveKeys[3];
        bool perFrame;
    };
    std::vector<Case> cases = {
        {{0, 0, 0}, {false, false, false}, false},  // all constant
        {{2, 3, 2}, {false, false, false}, false},  // all polynomial, random
        {{2, 3, 3}, {false, false, false}, true},   // the same, drawn per step
        {{1, 0, 1}, {false, false, false}, false},  // all polynomial, no blend
        {{1, 0, 1}, {false, false, false}, true},   // no blend, per-step draws
        {{1, 2, 3}, {false, false, false}, false},  // mixed: general
        {{1, 2, 0}, {true, false, false}, true},    // a curve without polynomials
    };
    // A fixed seed, so the thirty drawn cases are the same in each run and a failure can be
    // repeated.
    ParticleRandom picker(17);
    for (int k = 0; k < 30; ++k)
    {
        Case c;
        for (int axis = 0; axis < 3; ++axis)
        {
            c.modes[axis] = static_cast<int>(picker.Next() % 4u);
            c.fiveKeys[axis] = picker.Next() % 4u == 0;
        }
        c.perFrame = picker.Next() % 2u == 0;
        cases.push_back(c);
    }
    int caseIndex = 0;
    for (const Case& c : cases)
    {
        ParticleRandom random(300 + caseIndex);
        ForceModule module;
        module.randomizePerFrame = c.perFrame;
        // Together with the space below, the index runs through the pairings of force and
        // simulation space. Index 0 has both in world space, 1 has both local, 2 has a world force
        // in a local system, and 3 has the reverse.
        module.inWorldSpace = caseIndex % 2 == 0;
        MinMaxCurve* curves[3] = {&module.x, &module.y, &module.z};
        std::string name;
        for (int axis = 0; axis < 3; ++axis)
        {
            SeedMinMaxCurve(random, *curves[axis], c.modes[axis], c.fiveKeys[axis]);
            name += CurveCaseName(c.modes[axis], c.fiveKeys[axis]) + " ";
        }
        // A second module is needed because per-step draws advance the generator. Both start at
        // seed 0 and so draw the same values; one module used for both calls would go on from
        // where the first call stopped.
        ForceModule general;
        general.randomizePerFrame = c.perFrame;
        general.inWorldSpace = module.inWorldSpace;
        general.x = module.x;
        general.y = module.y;
        general.z = module.z;
        ParticleBuffer fast, reference;
        // Equal seeds fill both buffers with the same particles, so a difference can come only
        // from the loops.
        FillParticles(fast, 37, 900 + caseIndex);
        FillParticles(reference, 37, 900 + caseIndex);
        const ParticleModuleSpace space = ForceRotatedSpace(caseIndex % 3 == 0);
        module.Update(fast, 0, 37, space, 0.02f);
        general.UpdateGeneral(reference, 0, 37, space, 0.02f);
        for (int axis = 0; axis < 3; ++axis)
        {
            for (size_t i = 0; i < 37; ++i)
            {
                // The assertion stops at the first mismatch, and the message names the curve
                // kinds, axis and particle that led to it.
                ASSERT_EQ(ForceBits(fast.velocity[axis][i]), ForceBits(reference.velocity[axis][i]))
                    << name << (c.perFrame ? "per frame" : "") << " axis " << axis << " particle " << i;
            }
        }
        ++caseIndex;
    }
}

TEST(Particles_ForceModule, Cases)
{
    // x constant 2 in local space, system simulating in world space turned
    // 90 degrees about y: the change per second is the turned vector.
    {
        ForceModule module;
        // The force 2 over 0.5 s is a change of 1, which the rotation takes from +x to -z.
        SetConstant(module.x, 2.0f);
        ParticleBuffer b;
        OneParticle(b, 10.0f, 1u);
        module.Update(b, 0, 1, ForceRotatedSpace(true), 0.5f);
        EXPECT_NEAR(b.velocity[0][0], 0.0f, 1e-6f);
        EXPECT_NEAR(b.velocity[2][0], -1.0f, 1e-6f);
        // The same force given in world space is not turned.
        module.inWorldSpace = true;
        // Puts the particle back at rest; otherwise the first step's velocity would be added to
        // the second's.
        OneParticle(b, 10.0f, 1u);
        module.Update(b, 0, 1, ForceRotatedSpace(true), 0.5f);
        // Exact equality is possible here because no matrix is applied and 2 * 0.5 has no
        // rounding.
        EXPECT_EQ(VelocityOf(b, 0), Vector3f(1.0f, 0.0f, 0.0f));
    }
    // x random between 0 and 4, y a four-key curve: each axis by its own
    // mode, so x differs between particles while y follows its curve.
    {
        ForceModule module;
        // One random axis beside plain ones fits none of the special loops, so this goes through
        // UpdateGeneral.
        SetTwoConstants(module.x, 0.0f, 4.0f);
        module.y.minMaxState = kMMCCurve;
        module.y.scalar = 1.0f;
        const Keyframe keys[] = {ModuleKey(0.0f, 0.0f, 0.0f, 0.0f), ModuleKey(0.3f, 1.0f, 0.0f, 0.0f),
                                 ModuleKey(0.6f, -1.0f, 0.0f, 0.0f), ModuleKey(1.0f, 2.0f, 0.0f, 0.0f)};
        module.y.maxCurve.Assign(keys, keys + 4);
        module.y.maxCurve.InvalidateCache();
        module.y.BuildPolynomials();
        ParticleBuffer b;
        b.Reserve(8);
        b.Resize(4);
        for (size_t i = 0; i < 4; ++i)
        {
            for (int axis = 0; axis < 3; ++axis)
                b.velocity[axis][i] = b.animatedVelocity[axis][i] = b.position[axis][i] = 0.0f;
            // An age of 30 % falls on the key at 0.3, where the curve is 1. With a step of 1 s,
            // the y velocity is then 1 as well.
            b.agePercent[i] = 30.0f;
            b.invStartLifetime[i] = 1.0f;
            b.randomSeed[i] = 1000u + 7919u * static_cast<uint32_t>(i);
        }
        module.Update(b, 0, 4, ParticleModuleSpace(), 1.0f);
        float lowest = 4.0f, highest = 0.0f;
        for (size_t i = 0; i < 4; ++i)
        {
            ParticleRandom draws = MakeParticlePropertyRandom(b.randomSeed[i], kForceModuleSeedConstant);
            // The first draw belongs to x, so one call repeats the module's own value for that
            // axis.
            const float rx = draws.NextFloat();
            EXPECT_FLOAT_EQ(b.velocity[0][i], 4.0f * rx) << i;
            EXPECT_NEAR(b.velocity[1][i], 1.0f, 1e-5f) << i;
            lowest = std::min(lowest, b.velocity[0][i]);
            highest = std::max(highest, b.velocity[0][i]);
        }
        // Guards against all four particles sharing one value, which the checks in the loop would
        // not state on their own.
        EXPECT_GT(highest - lowest, 0.1f);
    }
}

TEST(Particles_ForceModule, FixedValuesRepeatPerParticlePerStepValuesDoNot)
{
    // Builds a new module and particle per call, so the generator starts over. Age and curves stay
    // the same across the steps, which leaves the random value as the one thing that can alter the
    // change in velocity.
    auto run = [](bool perFrame, int steps) {
        ForceModule module;
        module.randomizePerFrame = perFrame;
        SetTwoConstants(module.x, -1.0f, 1.0f);
        std::vector<float> changes;
        ParticleBuffer b;
        OneParticle(b, 50.0f, 4242u);
        for (int s = 0; s < steps; ++s)
        {
            const float before = b.velocity[0][0];
            module.Update(b, 0, 1, ParticleModuleSpace(), 0.1f);
            changes.push_back(b.velocity[0][0] - before);
        }
        return changes;
    };
    const std::vector<float> fixed = run(false, 3);
    // Exact equality holds between runs since both do the same sums in the same order. Between
    // steps of one run the velocity has grown, so the differences are compared with a tolerance.
    EXPECT_EQ(fixed, run(false, 3)) << "the same seed gives the same force in another run";
    // The same change every step (up to the rounding of the sums).
    EXPECT_FLOAT_EQ(fixed[0], fixed[1]);
    EXPECT_FLOAT_EQ(fixed[1], fixed[2]);
    const std::vector<float> perFrame = run(true, 3);
    // These cannot fail by chance: the generator starts from a fixed seed, so the draws are the
    // same in each run.
    EXPECT_NE(perFrame[0], perFrame[1]);
    EXPECT_NE(perFrame[1], perFrame[2]);
    EXPECT_EQ(perFrame, run(true, 3)) << "the module's generator starts at seed 0";

    ForceModule module;
    EXPECT_TRUE(module.AllowsProcedural());
    module.randomizePerFrame = true;
    EXPECT_FALSE(module.AllowsProcedural());
}

TEST(Particles_ForceModule, ProceduralEffectMatchesASteppedLifeWithinItsBounds)
{
    // Constant 1 on x over a life of 2 s: the double integral (0, 0.5)
    // times 4 bounds x to [0, 2].
    ForceModule constant;
    SetConstant(constant.x, 1.0f);
    Matrix4x4f identity;
    identity.SetIdentity();
    // For x the range is min(0.5, 0) to max(0.5, 0), and the squared life of 2 s scales it by 4.
    // The zero curves on y and z leave the box flat there.
    const MinMaxAABB box = constant.CalculateBounds(2.0f, identity);
    EXPECT_EQ(box.m_Min, Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(box.m_Max, Vector3f(2.0f, 0.0f, 0.0f));

    ParticleRandom random(55);
    for (int mode = 0; mode < 4; ++mode)
    {
        SCOPED_TRACE(CurveCaseName(mode, false));
        ForceModule module;
        MinMaxCurve* curves[3] = {&module.x, &module.y, &module.z};
        for (MinMaxCurve* curve : curves)
            SeedMinMaxCurve(random, *curve, mode, false);
        ASSERT_TRUE(module.AllowsProcedural());
        // One particle of lifetime 2 s, stepped from birth to 80 % of its
        // life in small steps, against the closed form at that age.
        const float lifetime = 2.0f;
        const int steps = 1600;
        // The step is 0.8 * 2 / 1600 = 0.001 s, small enough for the stepped sums to come within
        // the tolerances below.
        const float h = 0.8f * lifetime / steps;
        ParticleBuffer stepped;
        OneParticle(stepped, 0.0f, 777u);
        stepped.invStartLifetime[0] = 1.0f / lifetime;
        for (int s = 0; s < steps; ++s)
        {
            // The force at the middle of the step.
            stepped.agePercent[0] = (s + 0.5f) * h / lifetime * 100.0f;
            const Vector3f before = VelocityOf(stepped, 0);
            module.Update(stepped, 0, 1, ParticleModuleSpace(), h);
            // Update changes velocity only, so the test moves the particle itself. The mean of the
            // velocities before and after the step is exact for a constant force, apart from
            // rounding.
            for (int axis = 0; axis < 3; ++axis)
                stepped.position[axis][0] += (before[axis] + stepped.velocity[axis][0]) * 0.5f * h;
        }
        ParticleBuffer closed;
        // The seed must match the stepped particle's, or the random modes would blend with other
        // values and the two results would differ.
        OneParticle(closed, 80.0f, 777u);
        closed.invStartLifetime[0] = 1.0f / lifetime;
        module.ApplyProcedural(closed, ParticleModuleSpace());
        const MinMaxAABB bounds = module.CalculateBounds(lifetime, identity);
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_NEAR(closed.velocity[axis][0], stepped.velocity[axis][0], 2e-3f) << axis;
            EXPECT_NEAR(closed.position[axis][0], stepped.position[axis][0], 2e-3f) << axis;
            // The bounds cover the whole life, so the position at 80 % has to lie inside them,
            // with a small allowance for rounding.
            EXPECT_GE(closed.position[axis][0], bounds.m_Min[axis] - 1e-4f) << axis;
            EXPECT_LE(closed.position[axis][0], bounds.m_Max[axis] + 1e-4f) << axis;
        }
    }
}

// Feeds one hand-made sample at a time to Update and checks the velocity a resting particle gains.
// With multiplier 2 and a step of 0.5 s, the two factors cancel, so a sphere of strength 1 gives
// just the fade.
TEST(Particles_ExternalForces, ZonesPushByModeReachAndSpace)
{
    ParticleSystemState state;
    state.boundsMin = Vector3f(-1.0f, -1.0f, -1.0f);
    state.boundsMax = Vector3f(1.0f, 1.0f, 1.0f);
    const float dt = 0.5f;
    struct Case
    {
        const char* what;
        WindZoneSample sample;
        Vector3f particle;
        Vector3f expected;
    };
    const Vector3f origin(0.0f, 0.0f, 0.0f);
    // The sphere cases differ in what stops the push. Beyond the radius, the zone at 2 with radius
    // 1.5 reaches x = 0.5 and so meets the bounds, but the particle is 2.5 away and the clamp
    // gives 0. In the case that misses the bounds, the gap of 10 - 1 = 9 exceeds 8.5 and the zone
    // is skipped whole.
    const Case cases[] = {
        {"directional: direction x strength x multiplier x dt", {origin, Vector3f(0.0f, 0.0f, 2.0f), 0, 20.0f, 3.0f},
         Vector3f(0.5f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 2.0f * 3.0f * 2.0f * dt)},
        {"spherical: toward the centre, fading with distance",
         {Vector3f(2.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f), 1, 4.0f, 1.0f}, origin,
         Vector3f((1.0f - 0.25f) * 2.0f * dt, 0.0f, 0.0f)},
        {"any other mode is spherical", {Vector3f(2.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f), 2, 4.0f, 1.0f},
         origin, Vector3f((1.0f - 0.25f) * 2.0f * dt, 0.0f, 0.0f)},
        {"at the centre no push", {Vector3f(0.5f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f), 1, 4.0f, 1.0f},
         Vector3f(0.5f, 0.0f, 0.0f), origin},
        {"beyond the radius no push", {Vector3f(2.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f), 1, 1.5f, 1.0f},
         Vector3f(-0.5f, 0.0f, 0.0f), origin},
        {"a sphere missing the bounds has no effect",
         {Vector3f(10.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f), 1, 8.5f, 1.0f}, Vector3f(0.9f, 0.0f, 0.0f), origin},
        {"radius 0 reaches nothing", {Vector3f(0.5f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f), 1, 0.0f, 1.0f}, origin,
         origin},
        {"a NaN radius reaches nothing",
         {Vector3f(0.5f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f), 1, std::numeric_limits<float>::quiet_NaN(), 1.0f},
         origin, origin},
        {"an infinite radius reaches nothing",
         {Vector3f(0.5f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f), 1, std::numeric_limits<float>::infinity(), 1.0f},
         origin, origin},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ExternalForcesModule module;
        module.multiplier = 2.0f;
        WindZoneSample sample = c.sample;
        // The state points at a sample on the stack, so EndUpdate must not run on it: it would
        // pass that address to FreeLabeled.
        state.windZoneSamples = &sample;
        state.windZoneCount = 1;
        ParticleBuffer b;
        OneParticle(b, 10.0f, 1u);
        for (int axis = 0; axis < 3; ++axis)
            b.position[axis][0] = c.particle[axis];
        ParticleModuleSpace space;
        // In world space the sample is used as it is, without the matrices of the space.
        space.simulateInWorld = true;
        module.Update(state, b, 0, 1, space, dt);
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(b.velocity[axis][0], c.expected[axis], 1e-6f) << axis;
        EXPECT_FALSE(std::isnan(b.velocity[0][0]));
    }

    // A local-space system sees the zone through its worldToLocal: a
    // spherical zone at world (7, 0, 0) of a system at (5, 0, 0) pulls along
    // local +x.
    ExternalForcesModule module;
    // The zone's x of 7 becomes 2 in local space. At distance 2 of radius 4 the fade is 1 - 0.25 =
    // 0.75, and strength, multiplier and step are all 1.
    WindZoneSample sample{Vector3f(7.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f), 1, 4.0f, 1.0f};
    state.windZoneSamples = &sample;
    state.windZoneCount = 1;
    ParticleModuleSpace space;
    space.simulateInWorld = false;
    space.localToWorld.SetTranslate(Vector3f(5.0f, 0.0f, 0.0f));
    // Set by hand as the inverse of the line above, because Update reads this matrix and does not
    // derive it from the other.
    space.worldToLocal.SetTranslate(Vector3f(-5.0f, 0.0f, 0.0f));
    ParticleBuffer b;
    OneParticle(b, 10.0f, 1u);
    module.Update(state, b, 0, 1, space, 1.0f);
    EXPECT_NEAR(b.velocity[0][0], 0.75f, 1e-6f);
    // Drops the pointer to the local sample so that state does not go on referring to it.
    state.windZoneSamples = nullptr;
    state.windZoneCount = 0;
}

TEST(Particles_ExternalForces, PulsingStrength)
{
    // Magnitude 0: the main strength at every time.
    for (double t : {0.0, 1.0, 37.5, 1000.0})
        EXPECT_EQ(ComputeWindZoneStrength(2.5f, 0.0f, 0.01f, t), 2.5f) << t;
    // At t = 0 the three cosines are 1: main * (1 + 0.999 * magnitude).
    EXPECT_FLOAT_EQ(ComputeWindZoneStrength(2.0f, 0.5f, 0.01f, 0.0), 2.0f * (1.0f + 0.999f * 0.5f));
    // Against the formula at a later time.
    const double t = 123.25;
    // Narrows the time to float before multiplying, as the function does, so that both get the
    // same angle.
    const float a = static_cast<float>(t) * 3.1415927f * 0.2f;
    const float expected = 1.5f * (1.0f + 0.75f * (std::cos(a) + std::cos(0.375f * a) + std::cos(0.05f * a)) * 0.333f);
    // Compared with a tolerance because the expected value uses std::cos while the function uses
    // its portable cosine.
    EXPECT_NEAR(ComputeWindZoneStrength(1.5f, 0.75f, 0.2f, t), expected, 1e-5f);
}

TEST(Particles_ForceModule, StoredFieldsInOrder)
{
    // Walks the direct children of the root, so the fields inside the curves do not appear in the
    // list.
    auto fieldsOf = [](const TypeTree& tree) {
        std::vector<std::string> names;
        for (TypeTreeIterator f = tree.Root().Children(); !f.IsNull(); f = f.Next())
            names.push_back(f.Name());
        return names;
    };
    ForceModule force;
    force.enabled = true;
    // Values away from the defaults, because a field lost on the way would otherwise read back as
    // the default and go unnoticed.
    force.z.scalar = -3.5f;
    force.randomizePerFrame = true;
    TypeTree tree;
    serializetest::BuildTypeTree(force, tree);
    EXPECT_EQ(fieldsOf(tree),
              (std::vector<std::string>{"enabled", "x", "y", "z", "inWorldSpace", "randomizePerFrame"}));
    {
        ForceModule read;
        ASSERT_FALSE(serializetest::ReadWithTypeTree(tree, serializetest::WriteBytes(force), read).failed);
        EXPECT_TRUE(read.enabled);
        EXPECT_EQ(read.z.scalar, -3.5f);
        EXPECT_TRUE(read.randomizePerFrame);
        // The two flags hold different values, so reading them in swapped order would fail here
        // and on the line above.
        EXPECT_FALSE(read.inWorldSpace);
    }
    ExternalForcesModule external;
    external.multiplier = 4.0f;
    // The tree is used again, and the list below shows that no field of the first module is left
    // in it.
    serializetest::BuildTypeTree(external, tree);
    EXPECT_EQ(fieldsOf(tree), (std::vector<std::string>{"enabled", "multiplier"}));
    ExternalForcesModule read;
    // This read takes the bytes without a type tree, so it depends on the writer and reader
    // visiting the fields in the same order.
    ASSERT_FALSE(
        serializetest::ReadBytes<BinaryReadTransfer>(serializetest::WriteBytes(external), read).failed);
    EXPECT_EQ(read.multiplier, 4.0f);
}
