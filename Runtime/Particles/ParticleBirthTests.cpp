// Particle systems emitting through their own initial, shape and emission
// modules, through whole particle frames.
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Core/Geometry/PhysicsModuleInterface.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Particles/EmissionModule.h"
#include "Runtime/Particles/InitialModule.h"
#include "Runtime/Particles/InitialModulePropertyBindings.h"
#include "Runtime/Particles/ShapeModule.h"
#include "Runtime/Particles/Testing/ParticleTestSupport.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"

namespace
{
using particlestest::ParticleTest;
using particlestest::ParticleWorld;

class Particles_ParticleBirth : public ParticleTest
{
};

constexpr float kBirthDegrees = 180.0f / 3.1415927f;

// A particle's start point: its position moved back along its velocity by
// its age in seconds.
Vector3f StartPointOf(const ParticleBuffer& b, size_t i)
{
    // The age is stored as a percentage of the lifetime, and the lifetime as its inverse. At 50
    // percent with an inverse of 0.2 this gives 0.5 / 0.2 = 2.5 seconds. Walking back by velocity
    // times age finds the start only while the velocity has been constant, so the helper does not
    // suit systems with gravity.
    const float age = b.agePercent[i] / 100.0f / b.invStartLifetime[i];
    return Vector3f(b.position[0][i] - b.velocity[0][i] * age, b.position[1][i] - b.velocity[1][i] * age,
                    b.position[2][i] - b.velocity[2][i] * age);
}

// Changes a curve to a constant. The polynomials are derived from the scalar, so they have to be
// rebuilt after each direct write to it.
void SetBirthScalar(MinMaxCurve& curve, float value)
{
    curve.scalar = value;
    curve.BuildPolynomials();
}

// Every particle attribute of the buffer as bytes.
std::vector<uint8_t> ParticleBytes(const ParticleBuffer& b)
{
    std::vector<uint8_t> bytes;
    const size_t n = b.GetCount();
    auto append = [&](const void* data, size_t size) {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    };
    // The arrays follow one another whole, in a fixed order, so two results are equal only if
    // particle order matches as well as the values. Size uses axis 0 and rotation axis 2, the ones
    // present without 3D size or 3D rotation.
    for (int axis = 0; axis < 3; ++axis)
    {
        append(b.position[axis].data(), n * sizeof(float));
        append(b.velocity[axis].data(), n * sizeof(float));
    }
    append(b.size[0].data(), n * sizeof(float));
    append(b.rotation[2].data(), n * sizeof(float));
    append(b.color.data(), n * sizeof(ColorRGBA32));
    append(b.randomSeed.data(), n * sizeof(uint32_t));
    append(b.agePercent.data(), n * sizeof(float));
    append(b.invStartLifetime.data(), n * sizeof(float));
    return bytes;
}

// Several systems of different shapes over two seconds of frames with that
// many workers; the bytes of every buffer, one after the other.
std::vector<uint8_t> RunShapes(unsigned workers)
{
    ParticleWorld world(workers);
    std::vector<ParticleSystem*> systems;
    const int32_t types[] = {kShapeSphere, kShapeConeBase, kShapeBox, kShapeConeVolume, kShapeCircle, kShapeLine};
    for (int32_t type : types)
    {
        // The type is captured by value, so each system keeps its own shape. The burst range of 5
        // to 25, the partly randomized rotation direction and the box's random direction bring
        // extra random draws into the run, which makes a difference in draw order show up in the
        // bytes.
        systems.push_back(world.AddModuleSystem(*world.MakeNode("shape"), [type](ParticleSystem& s) {
            s.GetShapeModule().type = type;
            s.GetShapeModule().randomDirection = type == kShapeBox;
            EmissionModule& emission = s.GetEmissionModule();
            emission.rate.scalar = 300.0f;
            emission.rate.BuildPolynomials();
            emission.m_BurstCount = 1;
            emission.cnt[0] = 5;
            emission.cntmax[0] = 25;
            s.GetInitialModule().randomizeRotationDirection = 0.5f;
            SetBirthScalar(s.GetInitialModule().startRotation, 1.0f);
            s.GetMainSettings().lengthInSec = 0.5f;
        }));
    }
    for (int frame = 0; frame < 64; ++frame)
        world.Frame(1.0f / 32.0f);
    // The last frame's jobs may still be writing to the buffers, so they have to finish before the
    // bytes are read.
    ParticleSystem::SyncJobs(false);
    std::vector<uint8_t> all;
    for (ParticleSystem* system : systems)
    {
        const std::vector<uint8_t> bytes = ParticleBytes(system->GetBuffer());
        all.insert(all.end(), bytes.begin(), bytes.end());
    }
    return all;
}
}  // namespace

TEST_F(Particles_ParticleBirth, DefaultSystemStartsOnTheUnitDiscAndOpensTo25Degrees)
{
    ParticleSystem* standard = world->AddModuleSystem(*world->MakeNode("default"));
    ParticleSystem* dense = world->AddModuleSystem(*world->MakeNode("dense"), [](ParticleSystem& s) {
        s.GetEmissionModule().rate.scalar = 800.0f;
        s.GetEmissionModule().rate.BuildPolynomials();
    });
    // 64 frames of 1/64 second make exactly one second, a step that binary floats hold without
    // rounding. With a lifetime of 5 seconds nothing dies, so the counts follow from the rates
    // alone: 10, and close to 800 for the dense system.
    for (int frame = 0; frame < 64; ++frame)
        world->Frame(1.0f / 64.0f);
    ParticleSystem::SyncJobs(false);

    // Rate 10 for one second.
    EXPECT_EQ(standard->GetParticleCount(), 10u);
    const ParticleBuffer& b = dense->GetBuffer();
    ASSERT_GT(b.GetCount(), 700u);
    float widest = 0.0f;
    for (size_t i = 0; i < b.GetCount(); ++i)
    {
        const Vector3f start = StartPointOf(b, i);
        const Vector3f velocity(b.velocity[0][i], b.velocity[1][i], b.velocity[2][i]);
        ASSERT_NEAR(start.z, 0.0f, 1e-4f);
        ASSERT_LE(Magnitude(start), 1.0f + 1e-4f);
        ASSERT_NEAR(Magnitude(velocity), 5.0f, 1e-4f);
        ASSERT_EQ(b.size[0][i], 1.0f);
        ASSERT_EQ(b.color[i], ColorRGBA32(255, 255, 255, 255));
        ASSERT_FLOAT_EQ(b.invStartLifetime[i], 0.2f);
        // Rounding can lift the quotient slightly above 1, where acos returns NaN, so it is capped
        // first.
        const float angle = std::acos(std::min(velocity.z / 5.0f, 1.0f)) * kBirthDegrees;
        ASSERT_LE(angle, 25.01f);
        // The direction depends on the start point: a particle born on the rim leaves at the full
        // 25 degrees, one born near the centre goes almost straight along z.
        if (Magnitude(start) > 0.999f)
            EXPECT_NEAR(angle, 25.0f, 0.05f);
        if (Magnitude(start) < 0.01f)
            EXPECT_LT(angle, 0.3f);
        widest = std::max(widest, angle);
    }
    // The checks in the loop are mostly upper limits, which a narrow beam would also pass. This
    // one demands that the cone really opens.
    EXPECT_GT(widest, 24.0f);
}

// Uses plain TEST rather than the fixture, since RunShapes builds a world of its own for each
// worker count.
TEST(Particles_ParticleBirthRuns, SeededRunsAreBitIdenticalOnAnyWorkerCount)
{
    const std::vector<uint8_t> inline0 = RunShapes(0);
    // Without a minimum size, runs that emitted nothing would compare equal and pass.
    ASSERT_GT(inline0.size(), 10000u);
    // Repeating the run with the same worker count separates plain repeatability from the effect
    // of threads, which the next two lines cover.
    EXPECT_TRUE(inline0 == RunShapes(0));
    EXPECT_TRUE(inline0 == RunShapes(1));
    EXPECT_TRUE(inline0 == RunShapes(3));
}

TEST_F(Particles_ParticleBirth, GravityWarningShowsOnceForTwoSystems)
{
    IPhysics* previous = SetIPhysics(nullptr);
    // The warning is remembered beyond a single system, so an earlier test in the same process may
    // have used it up. The expected count is therefore 0 or 1, depending on the state found here.
    const bool warnedBefore = InitialModule::HasWarnedAboutMissingPhysics();
    LogCapture capture;
    ParticleSystem* systems[2];
    for (ParticleSystem*& system : systems)
        system = world->AddModuleSystem(*world->MakeNode("falling"), [](ParticleSystem& s) {
            s.GetInitialModule().gravityModifier = 1.0f;
        });
    for (int frame = 0; frame < 8; ++frame)
        world->Frame(1.0f / 16.0f);
    ParticleSystem::SyncJobs(false);
    // Put back before the first check, because a failing ASSERT returns from the test at once and
    // would leave later tests without physics.
    SetIPhysics(previous);
    int warnings = 0;
    for (const LogCapture::Entry& entry : capture.Entries())
        warnings += entry.message.find("uses a gravityModifier, but the Physics Module is stripped") !=
                            std::string::npos
                        ? 1
                        : 0;
    EXPECT_EQ(warnings, warnedBefore ? 0 : 1);
    // The particles fell: their vertical speed is below zero.
    for (ParticleSystem* system : systems)
    {
        ASSERT_GT(system->GetParticleCount(), 0u);
        // A 25 degree cone at speed 5 gives at most 5 * sin(25°), about 2.1, of upward speed, so a
        // negative value after half a second shows that gravity acted on the particle.
        EXPECT_LT(system->GetBuffer().velocity[1][0], 0.0f);
    }
}

TEST_F(Particles_ParticleBirth, LimitsAndStoredSettingsAreKeptConsistent)
{
    // The particle limit caps the buffer.
    ParticleSystem* capped = world->AddModuleSystem(*world->MakeNode("capped"), [](ParticleSystem& s) {
        s.GetInitialModule().maxNumParticles = 7;
        s.GetEmissionModule().rate.scalar = 1000.0f;
        s.GetEmissionModule().rate.BuildPolynomials();
    });
    // Half a second at rate 1000 asks for about 500 particles, and none reaches its 5 second
    // lifetime, so the count settles at exactly the limit of 7.
    for (int frame = 0; frame < 8; ++frame)
        world->Frame(1.0f / 16.0f);
    ParticleSystem::SyncJobs(false);
    EXPECT_EQ(capped->GetParticleCount(), 7u);

    // A stored system's modules are made consistent when read.
    ParticleSystem* source = world->AddModuleSystem(*world->MakeNode("stored"));
    // Each value is written straight into its field and lies outside what reading accepts: an
    // angle above 90, a type above 14, a burst maximum below its minimum of 9, and a lifetime of
    // zero. The read raises the burst maximum to the minimum and the lifetime to 0.05.
    source->GetShapeModule().angle = 120.0f;
    source->GetShapeModule().type = 20;
    source->GetEmissionModule().m_BurstCount = 1;
    source->GetEmissionModule().cnt[0] = 9;
    source->GetEmissionModule().cntmax[0] = 2;
    SetBirthScalar(source->GetInitialModule().startLifetime, 0.0f);
    const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*source);
    ParticleSystem* read = world->AddModuleSystem(*world->MakeNode("read"));
    MemoryCacheReader reader(bytes.data(), bytes.size());
    BinaryReadTransfer transfer(kNoTransferOptions);
    transfer.GetCachedReader().Init(&reader, 0, bytes.size());
    read->Transfer_BinaryRead(transfer);
    // If the read had failed, the fields compared below might never have been filled, so the test
    // stops here.
    ASSERT_FALSE(transfer.GetCachedReader().HasFailed());
    EXPECT_EQ(read->GetShapeModule().angle, 90.0f);
    EXPECT_EQ(read->GetShapeModule().type, 14);
    EXPECT_EQ(read->GetEmissionModule().cntmax[0], 9);
    EXPECT_EQ(read->GetInitialModule().startLifetime.scalar, 0.05f);
}

TEST_F(Particles_ParticleBirth, InitialModulePropertyBindings)
{
    using Bindings = InitialModulePropertyBindings;
    ParticleSystem* system = world->AddModuleSystem(*world->MakeNode("bound"));
    EXPECT_STREQ(Bindings::GetPath(0), "looping");
    EXPECT_STREQ(Bindings::GetPath(14), "InitialModule.startColor.maxColor.r");
    // Index 20 lies past the last binding and yields an empty path, while an unknown name yields
    // -1.
    EXPECT_STREQ(Bindings::GetPath(20), "");
    EXPECT_EQ(Bindings::FindIndex("InitialModule.gravityModifier"), 19);
    EXPECT_EQ(Bindings::FindIndex("InitialModule.nothing"), -1);
    EXPECT_EQ(Bindings::GetValueKind(0), 100001);
    EXPECT_EQ(Bindings::GetValueKind(1), 100002);
    EXPECT_EQ(Bindings::GetValueKind(19), 100002);

    struct Row
    {
        int index;
        float set;
        float expected;
    };
    // The rows show how a float is converted for each kind of field. Any nonzero value turns a
    // flag on, so 0.5 reads back as 1. Whole-number fields drop the fraction, so 12.9 becomes 12.
    // Colour channels also keep only the low byte: 300 - 256 = 44, and -1.7 becomes -1, which
    // wraps to 255.
    const Row rows[] = {
        {0, 0.0f, 0.0f},  {0, 0.5f, 1.0f},    {1, 0.25f, 0.25f}, {3, 7.5f, 7.5f},
        {14, 300.0f, 44.0f}, {13, -1.7f, 255.0f}, {10, 12.9f, 12.0f}, {18, 0.3f, 0.3f}, {19, -2.0f, -2.0f},
    };
    for (const Row& row : rows)
    {
        // Set while the frame's jobs run: the set completes them first.
        particlestest::TestClock().deltaTime = 1.0f / 60.0f;
        GetPlayerLoopHookTable().Call(kHookParticlesBegin);
        Bindings::SetValue(*system, row.index, row.set);
        EXPECT_FALSE(GetParticleSystemManager().jobsScheduled);
        EXPECT_EQ(Bindings::GetValue(*system, row.index), row.expected) << row.index;
    }
    EXPECT_EQ(system->GetInitialModule().startColor.maxColor.r, 44);
    // A scalar set rebuilds the curve's polynomials.
    EXPECT_EQ(system->GetInitialModule().startSpeed.Evaluate(0.5f, 0.5f), 7.5f);
    // Indices outside the table are harmless: a get returns 0, and a set has to return without
    // touching the system.
    EXPECT_EQ(Bindings::GetValue(*system, 25), 0.0f);
    Bindings::SetValue(*system, -1, 3.0f);
}

TEST_F(Particles_ParticleBirth, ResetRestoresTheDefaultBirthSettings)
{
    ParticleSystem* system = world->AddModuleSystem(*world->MakeNode("reset"));
    // Every setting checked below is first moved off its default, so a Reset that skipped one
    // would be noticed.
    system->GetInitialModule().gravityModifier = 3.0f;
    SetBirthScalar(system->GetInitialModule().startSpeed, -1.0f);
    system->GetShapeModule().type = kShapeLine;
    system->GetEmissionModule().m_BurstCount = 2;
    SetBirthScalar(system->GetEmissionModule().rate, 99.0f);
    system->Reset();
    EXPECT_EQ(system->GetInitialModule().gravityModifier, 0.0f);
    EXPECT_EQ(system->GetInitialModule().startSpeed.scalar, 5.0f);
    EXPECT_EQ(system->GetShapeModule().type, kShapeConeBase);
    EXPECT_EQ(system->GetEmissionModule().m_BurstCount, 0);
    // Evaluates the curve instead of reading its scalar, so polynomials still built for 99 would
    // fail here.
    EXPECT_EQ(system->GetEmissionModule().rate.Evaluate(0.0f, 0.0f), 10.0f);
}

TEST_F(Particles_ParticleBirth, LongSimulationsStayInsideEachTypesProceduralBounds)
{
    for (int32_t type = 0; type < kShapeTypeCount; ++type)
    {
        // These three shapes take their surface from a mesh, and this test assigns none.
        if (type == kShapeMesh || type == kShapeMeshRenderer || type == kShapeSkinnedMeshRenderer)
            continue;
        for (bool random : {false, true})
        {
            ParticleSystem* system = world->AddModuleSystem(*world->MakeNode("bounded"), [&](ParticleSystem& s) {
                s.GetShapeModule().type = type;
                s.GetShapeModule().randomDirection = random;
                s.GetShapeModule().radius = 0.5f;
                s.GetShapeModule().length = 2.0f;
                SetBirthScalar(s.GetEmissionModule().rate, 200.0f);
                SetBirthScalar(s.GetInitialModule().startLifetime, 1.0f);
                SetBirthScalar(s.GetInitialModule().startSpeed, 3.0f);
            });
            Vector3f lo, hi;
            system->GetShapeModule().GetProceduralBounds(lo, hi, Vector3f(1.0f, 1.0f, 1.0f), 3.0f, 3.0f);
            size_t outside = 0, seen = 0;
            // 96 frames of 1/32 second last three lifetimes, so the system fills up for one second
            // and then holds about 200 particles, with births and deaths in balance. Summed over
            // the frames, that is roughly 16,000 sightings, well above the 10,000 required below.
            for (int frame = 0; frame < 96; ++frame)
            {
                world->Frame(1.0f / 32.0f);
                ParticleSystem::SyncJobs(false);
                const ParticleBuffer& b = system->GetBuffer();
                seen += b.GetCount();
                for (size_t i = 0; i < b.GetCount(); ++i)
                {
                    for (int axis = 0; axis < 3; ++axis)
                    {
                        const float p = b.position[axis][i];
                        // Indexing from the address of x relies on x, y and z lying next to each
                        // other in the vector. The small margin absorbs rounding at the edge of
                        // the box.
                        if (p < (&lo.x)[axis] - 1e-4f || p > (&hi.x)[axis] + 1e-4f)
                            ++outside;
                    }
                }
            }
            EXPECT_GT(seen, 10000u);
            EXPECT_EQ(outside, 0u) << "type " << type << (random ? " random" : "");
            // The system stays in the world, and later frames would go on updating it, so it is
            // stopped and emptied before the next combination starts.
            system->Stop();
            system->ClearParticles(ParticleSystem::kClearNone);
        }
    }
}
