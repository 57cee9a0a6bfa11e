/*
 * Drives the inherit velocity module through whole simulated systems and checks which buffer array
 * its contribution lands in. Each fixture test builds a system with MakeSystem, runs a first frame
 * with the emitter at rest, then moves it with MoveAndFrame and reads the particle buffer. Start
 * speed is 0, so the velocity found there is the inherit module's doing. The last test needs no
 * world and checks a module after a binary round trip.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Particles/InheritVelocityModule.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/Testing/ParticleModuleFixtures.h"
#include "Runtime/Particles/Testing/ParticleTestSupport.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"

using namespace particlemoduletest;

namespace
{
using particlestest::ParticleTest;

class Particles_InheritVelocity : public ParticleTest
{
protected:
    // A world-space (or local-space) system emitting one particle per 0.1 s
    // at rest, at the emitter (no shape), through its own modules, with the
    // inherit module in that mode and curve.
    ParticleSystem* MakeSystem(bool world, int mode, void (*curve)(MinMaxCurve&))
    {
        // The parameter hides the fixture's world member, hence this->world. The node is kept so
        // that MoveAndFrame moves this emitter.
        node = this->world->MakeNode("emitter");
        return this->world->AddModuleSystem(*node, [&](ParticleSystem& s) {
            s.GetMainSettings().moveWithTransform = !world;
            s.GetEmissionModule().rate.scalar = 10.0f;
            s.GetShapeModule().enabled = false;
            // Outlasts the simulated time of these tests (at most 16 frames of 0.1 s), so no
            // particle reaches the end of its life.
            s.GetInitialModule().startLifetime.scalar = 4.0f;
            s.GetInitialModule().startSpeed.scalar = 0.0f;
            InheritVelocityModule& m = Module(s);
            m.enabled = true;
            m.m_Mode = mode;
            curve(m.m_Curve);
        });
    }
    static InheritVelocityModule& Module(ParticleSystem& s)
    {
        return static_cast<InheritVelocityModule&>(s.GetModule(kParticleInheritVelocityModule));
    }
    // Moves the emitter by velocity * dt, then one frame of dt.
    void MoveAndFrame(const Vector3f& velocity, float dt)
    {
        // Moving first gives the frame a displacement to take the velocity from: 3 units per
        // second over 0.1 s is a move of 0.3.
        node->SetPosition(node->GetPosition() + velocity * dt);
        world->Frame(dt);
    }
    static Vector3f TotalOf(const ParticleBuffer& b, size_t i)
    {
        // Both arrays count, since a constant at birth lands in velocity and the continuous mode
        // in animatedVelocity.
        return Vector3f(b.velocity[0][i] + b.animatedVelocity[0][i], b.velocity[1][i] + b.animatedVelocity[1][i],
                        b.velocity[2][i] + b.animatedVelocity[2][i]);
    }

    Transform* node = nullptr;
};

void ConstantOne(MinMaxCurve& c)
{
    c.minMaxState = kMMCScalar;
    c.scalar = 1.0f;
    c.BuildPolynomials();
}
void ConstantHalf(MinMaxCurve& c)
{
    c.minMaxState = kMMCScalar;
    c.scalar = 0.5f;
    c.BuildPolynomials();
}
void FallingOneToZero(MinMaxCurve& c)
{
    c.minMaxState = kMMCCurve;
    c.scalar = 1.0f;
    // Both slopes match the straight line from 1 to 0, so the curve is 1 - t, for example 0.75 at
    // t = 0.25.
    const Keyframe keys[] = {ModuleKey(0.0f, 1.0f, -1.0f, -1.0f), ModuleKey(1.0f, 0.0f, -1.0f, -1.0f)};
    c.maxCurve.Assign(keys, keys + 2);
    c.maxCurve.InvalidateCache();
    c.BuildPolynomials();
}
}  // namespace

TEST_F(Particles_InheritVelocity, AtBirthAConstantFractionStaysInTheParticlesOwnVelocity)
{
    ParticleSystem* system = MakeSystem(true, InheritVelocityModule::kInheritAtBirth, &ConstantOne);
    world->Frame(0.1f);
    for (int i = 0; i < 3; ++i)
        MoveAndFrame(Vector3f(3.0f, 0.0f, 0.0f), 0.1f);
    const ParticleBuffer& b = system->GetBuffer();
    ASSERT_GE(b.GetCount(), 3u);
    // The emitter moves at (3, 0, 0) from the second frame on: every particle
    // born since then carries that extra velocity for life.
    size_t moving = 0;
    for (size_t i = 0; i < b.GetCount(); ++i)
        moving += std::fabs(b.velocity[0][i] - 3.0f) < 1e-3f ? 1u : 0u;
    // Three frames had a moving emitter; particles from the first frame stay at 0 and do not
    // count.
    EXPECT_GE(moving, 2u);
    std::vector<float> before(b.velocity[0].begin(), b.velocity[0].end());
    // Later motion of the emitter changes nothing for them.
    MoveAndFrame(Vector3f(-8.0f, 0.0f, 0.0f), 0.1f);
    // Only particles that existed before the last frame are compared, as one born in it takes the
    // new velocity of -8.
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(b.velocity[0][i], before[i]) << i;
    for (size_t i = 0; i < b.GetCount(); ++i)
        EXPECT_EQ(b.animatedVelocity[0][i], 0.0f) << i;
}

TEST_F(Particles_InheritVelocity, AtBirthACurveFadesTheBirthVelocityWithAge)
{
    ParticleSystem* system = MakeSystem(true, InheritVelocityModule::kInheritAtBirth, &FallingOneToZero);
    world->Frame(0.1f);
    MoveAndFrame(Vector3f(0.0f, 2.0f, 0.0f), 0.1f);
    const ParticleBuffer& b = system->GetBuffer();
    ASSERT_TRUE(b.usesEmitterVelocity);
    // The emitter stops; the particles keep their birth velocity, scaled by
    // 1 - age in their animated velocity only.
    for (int frame = 0; frame < 5; ++frame)
        MoveAndFrame(Vector3f(0.0f, 0.0f, 0.0f), 0.1f);
    size_t checked = 0;
    for (size_t i = 0; i < b.GetCount(); ++i)
    {
        EXPECT_EQ(b.velocity[1][i], 0.0f) << i;
        // Born while the emitter was at rest, so there is nothing to fade.
        if (b.emitterVelocity[1][i] == 0.0f)
            continue;
        EXPECT_NEAR(b.emitterVelocity[1][i], 2.0f, 1e-3f);
        // The step's age is read before the step moves it on.
        const float age = b.agePercent[i] * 0.01f;
        // One step is 0.1 / 4 = 0.025 of a life. The age used by the step and the age read here
        // differ by that much, which is worth 0.05 at a speed of 2.
        EXPECT_NEAR(b.animatedVelocity[1][i], 2.0f * (1.0f - age), 2.0f * 0.1f / 4.0f + 1e-4f) << i;
        EXPECT_GT(b.animatedVelocity[1][i], 0.0f);
        ++checked;
    }
    EXPECT_GE(checked, 1u);
}

TEST_F(Particles_InheritVelocity, ContinuouslyHalfTheCurrentEmitterVelocity)
{
    ParticleSystem* system = MakeSystem(true, InheritVelocityModule::kInheritContinuously, &ConstantHalf);
    world->Frame(0.1f);
    MoveAndFrame(Vector3f(0.0f, 0.0f, 4.0f), 0.1f);
    MoveAndFrame(Vector3f(0.0f, 0.0f, 4.0f), 0.1f);
    const ParticleBuffer& b = system->GetBuffer();
    ASSERT_GT(b.GetCount(), 0u);
    // Half of 4 is 2, also for particles born before the emitter moved, as this mode uses the
    // current velocity.
    for (size_t i = 0; i < b.GetCount(); ++i)
        EXPECT_NEAR(TotalOf(b, i).z, 2.0f, 1e-3f) << i;
    // The emitter stops: the contribution is gone at the next step.
    MoveAndFrame(Vector3f(0.0f, 0.0f, 0.0f), 0.1f);
    for (size_t i = 0; i < b.GetCount(); ++i)
        EXPECT_NEAR(TotalOf(b, i).z, 0.0f, 1e-6f) << i;
}

TEST_F(Particles_InheritVelocity, NothingInLocalSpaceOrInAnotherMode)
{
    struct Case
    {
        const char* what;
        bool world;
        int mode;
    };
    const Case cases[] = {
        {"local space, at birth", false, InheritVelocityModule::kInheritAtBirth},
        {"local space, continuously", false, InheritVelocityModule::kInheritContinuously},
        {"mode 2", true, 2},
        {"mode -1", true, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case adds a system to the same world and points node at the new emitter, so only
        // that one moves. With a fraction of 1, a wrongly applied velocity would show up in full
        // as (5, 1, 0).
        ParticleSystem* system = MakeSystem(c.world, c.mode, &ConstantOne);
        world->Frame(0.1f);
        for (int i = 0; i < 3; ++i)
            MoveAndFrame(Vector3f(5.0f, 1.0f, 0.0f), 0.1f);
        const ParticleBuffer& b = system->GetBuffer();
        ASSERT_GT(b.GetCount(), 0u);
        for (size_t i = 0; i < b.GetCount(); ++i)
            EXPECT_EQ(TotalOf(b, i), Vector3f(0.0f, 0.0f, 0.0f)) << i;
    }
}

TEST(Particles_InheritVelocityModule, ScalarsFromFilesStayWithinOneHundredThousand)
{
    const struct
    {
        float stored, read;
    } rows[] = {{1e6f, 100000.0f}, {-1e6f, -100000.0f}, {2.5f, 2.5f}, {std::nanf(""), 0.0f}};
    for (const auto& row : rows)
    {
        InheritVelocityModule source;
        source.m_Mode = 1;
        source.m_Curve.scalar = row.stored;
        InheritVelocityModule read;
        ASSERT_FALSE(serializetest::ReadBytes<BinaryReadTransfer>(serializetest::WriteBytes(source), read).failed);
        // The source is written without this call, so the limits are applied to the object read
        // back.
        read.CheckConsistency();
        // The constructor sets mode 0, so a 1 here must have come from the stream.
        EXPECT_EQ(read.m_Mode, 1);
        EXPECT_EQ(read.m_Curve.scalar, row.read) << row.stored;
    }
}
