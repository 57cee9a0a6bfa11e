// Procedural mode, culling and prewarm: the support test, emission batches,
// the analytic rebuild against a finely stepped simulation, the analytic
// bounds, culling on player-loop frames with the renderer scene's
// visibility and with a camera's culling, and prewarm.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/Culling/CameraCulling.h"
#include "Runtime/Camera/Culling/CameraCullingResults.h"
#include "Runtime/Camera/Culling/RendererScene.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Core/Jobs/JobsTestSupport.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Player/Services/ScreenManager.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Particles/CollisionModule.h"
#include "Runtime/Particles/EmissionModule.h"
#include "Runtime/Particles/ForceModules.h"
#include "Runtime/Particles/InitialModule.h"
#include "Runtime/Particles/RotationModules.h"
#include "Runtime/Particles/ShapeModule.h"
#include "Runtime/Particles/SubModule.h"
#include "Runtime/Particles/Testing/ParticleModuleFixtures.h"
#include "Runtime/Particles/Testing/ParticleTestSupport.h"
#include "Runtime/Particles/VelocityModule.h"

namespace
{
using particlestest::ParticleTest;

// Repeats the text of the error in Prewarm, since the constant there is local to its file; the two
// have to be changed together.
const char* const kPrecisionMessage =
    "Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely a too large value.";

// The fields are written directly, so the polynomials must be built afterwards; the other curve
// helpers end in the same way.
void SetConstant(MinMaxCurve& curve, float value)
{
    curve.minMaxState = kMMCScalar;
    curve.scalar = value;
    curve.BuildPolynomials();
}

void SetConstants(MinMaxCurve& curve, float low, float high)
{
    curve.minMaxState = kMMCTwoConstants;
    // With a scalar of 1 the two constants are the curve's actual limits. The polynomials written
    // to scratch are thrown away, as BuildPolynomials makes the curve's own.
    curve.scalar = 1.0f;
    TwoSegmentPolynomial scratch;
    MinMaxCurve::SetConstantCurve(curve.minCurve, scratch, low);
    MinMaxCurve::SetConstantCurve(curve.maxCurve, scratch, high);
    curve.BuildPolynomials();
}

// A curve of mode 1 with a rising ramp (its value at age t is scale * t).
void SetRamp(MinMaxCurve& curve, float scale)
{
    curve.minMaxState = kMMCCurve;
    // The keys only run from 0 to 1; the scalar gives the ramp its height and, when negative, its
    // direction.
    curve.scalar = scale;
    Keyframe keys[2] = {particlemoduletest::ModuleKey(0.0f, 0.0f, 1.0f, 1.0f),
                        particlemoduletest::ModuleKey(1.0f, 1.0f, 1.0f, 1.0f)};
    curve.maxCurve.Assign(keys, keys + 2);
    // The keys were replaced directly, so what the curve had cached for the old ones must go
    // before the polynomials are built.
    curve.maxCurve.InvalidateCache();
    curve.BuildPolynomials();
}

// Ten keys: more segments than the eight-segment form holds.
void SetTenKeys(MinMaxCurve& curve)
{
    // A fixed seed gives the same ten keys on every run.
    ParticleRandom random(7);
    curve.minMaxState = kMMCCurve;
    curve.scalar = 1.0f;
    particlemoduletest::SeedModuleCurve(random, curve.maxCurve, 10);
    curve.BuildPolynomials();
}

// The cast is unchecked: index must name a module that really is of type T.
template<class T>
T& ModuleOf(ParticleSystem& system, int index)
{
    return static_cast<T&>(system.GetModule(index));
}

class Particles_Procedural : public ParticleTest
{
protected:
    void SetUp() override
    {
        // The base fixture makes the world first. The renderer scene has to exist before
        // MakeDrawnSystem registers a renderer.
        ParticleTest::SetUp();
        CreateRendererScene();
    }
    void TearDown() override
    {
        // The base goes first, so that renderers are taken down while their scene still exists.
        ParticleTest::TearDown();
        DestroyRendererScene();
    }

    // A system emitting through its own modules that does not play on awake.
    template<class Setup>
    ParticleSystem* MakeSystem(const char* name, Setup setup)
    {
        return world->AddModuleSystem(*world->MakeNode(name), [&setup](ParticleSystem& system) {
            // Set before the caller's setup runs, so a test could still override it.
            system.GetMainSettings().playOnAwake = false;
            setup(system);
        });
    }

    // A system with a registered particle renderer.
    template<class Setup>
    ParticleSystem* MakeDrawnSystem(const char* name, Setup setup, int renderMode = 0)
    {
        Transform* node = world->MakeNode(name);
        ParticleSystem* system = world->AddModuleSystem(*node, [&setup](ParticleSystem& s) {
            s.GetMainSettings().playOnAwake = false;
            setup(s);
        });
        ParticleRendererSettings settings;
        settings.renderMode = static_cast<uint16_t>(renderMode);
        renderer = world->AddRenderer(*node, settings);
        // A renderer enters the scene only when the pending refresh is processed. Without this it
        // would have no scene handle for Frame to report, and TryCull would refuse the system.
        Renderer::ProcessPendingSceneRefresh(true);
        EXPECT_TRUE(renderer->IsInScene());
        return system;
    }

    // One player-loop frame: the particle hooks, then one camera's culling
    // (the renderer seen or not) and the end of the frame's visibility.
    void Frame(float dt, bool seen)
    {
        // The simulation comes before visibility, so a frame in which the system turns out unseen
        // has still been simulated, and the cull takes effect at the end of that frame.
        world->Frame(dt);
        if (seen)
        {
            const int32_t handle = renderer->GetSceneHandle();
            // Stands in for a camera by reporting one scene handle as seen; leaving the call out
            // is what makes the renderer unseen.
            GetRendererScene()->NotifyBecameVisible(nullptr, 0, &handle, 1);
        }
        GetRendererScene()->EndFrameVisibility();
    }

    // The renderer made last. A test that makes a second drawn system reports only that one as
    // seen from then on.
    ParticleSystemRenderer* renderer = nullptr;
};

struct ProceduralRow
{
    const char* name;
    void (*setup)(ParticleSystem&);
};

// Deterministic particles (constant start values, curves without random
// draws, no shape): particles of equal age are equal.
void DeterministicRate(ParticleSystem& s)
{
    s.GetMainSettings().lengthInSec = 1.0f;
    InitialModule& initial = s.GetInitialModule();
    // Longer than the 2.25 s the rebuild test simulates, so no particle dies and both runs must
    // end with the same number.
    SetConstant(initial.startLifetime, 3.0f);
    SetConstant(initial.startSpeed, 2.0f);
    initial.gravityModifier = 0.5f;
    s.GetShapeModule().enabled = false;
    // At 240 steps a second this is about 0.154 particles a step, so births fall inside steps and
    // the ageing of a particle within its step is tested too. Over 2.25 s it makes about 83
    // particles.
    SetConstant(s.GetEmissionModule().rate, 37.0f);
    s.GetEmissionModule().m_BurstCount = 0;
    RotationModule& rotation = *s.GetBuffer().sharedModules.rotation;
    rotation.enabled = true;
    SetRamp(rotation.curve, 2.0f);
    VelocityModule& velocity = ModuleOf<VelocityModule>(s, kParticleVelocityModule);
    velocity.enabled = true;
    // A curve that changes with age makes the rebuild integrate over the particle's life; a
    // constant alone would not show a wrong integral. The rotation and force ramps do the same for
    // their modules.
    SetRamp(velocity.x, 1.5f);
    SetConstant(velocity.y, 0.5f);
    SetConstant(velocity.z, 0.0f);
    ForceModule& force = ModuleOf<ForceModule>(s, kParticleForceModule);
    force.enabled = true;
    SetConstant(force.x, 0.0f);
    SetRamp(force.y, 3.0f);
    SetConstant(force.z, -1.0f);
}

// Bursts of multiples of four (no spawn padding, so both runs draw the same
// particles) with random start values, a cone and random curves.
void RandomBursts(ParticleSystem& s)
{
    s.GetMainSettings().lengthInSec = 0.5f;
    InitialModule& initial = s.GetInitialModule();
    // Even the shortest lifetime is longer than the 2.25 s simulated, so all particles of both
    // runs can be compared.
    SetConstants(initial.startLifetime, 2.5f, 3.5f);
    SetConstants(initial.startSpeed, 1.0f, 4.0f);
    initial.gravityModifier = -0.25f;
    ShapeModule& shape = s.GetShapeModule();
    shape.enabled = true;
    shape.type = kShapeConeBase;
    shape.angle = 30.0f;
    shape.radius = 0.5f;
    EmissionModule& emission = s.GetEmissionModule();
    // With no rate, all particles come from the bursts. In 2.25 s the cycle of 0.5 s runs four
    // times and a half: 4 x 12 particles and one more burst of 8 make 56.
    SetConstant(emission.rate, 0.0f);
    emission.m_BurstCount = 2;
    emission.time[0] = 0.1f;
    // Equal minimum and maximum leave no random choice in the burst's size.
    emission.cnt[0] = emission.cntmax[0] = 8;
    emission.time[1] = 0.3f;
    emission.cnt[1] = emission.cntmax[1] = 4;
    RotationModule& rotation = *s.GetBuffer().sharedModules.rotation;
    rotation.enabled = true;
    SetConstants(rotation.curve, -1.0f, 2.0f);
    VelocityModule& velocity = ModuleOf<VelocityModule>(s, kParticleVelocityModule);
    velocity.enabled = true;
    SetConstants(velocity.x, -1.0f, 1.0f);
    SetRamp(velocity.y, 2.0f);
    SetConstants(velocity.z, 0.0f, 0.5f);
    ForceModule& force = ModuleOf<ForceModule>(s, kParticleForceModule);
    force.enabled = true;
    SetConstants(force.x, -2.0f, 2.0f);
    SetConstant(force.y, 1.0f);
    SetRamp(force.z, -1.0f);
}

// The state of one particle in a form that can be sorted, as the two runs need not keep their
// particles in the same order.
struct Snapshot
{
    uint32_t seed;
    float age, position[3], velocity[3], rotation;
};

std::vector<Snapshot> TakeSnapshot(const ParticleBuffer& b)
{
    std::vector<Snapshot> out;
    for (size_t i = 0; i < b.GetCount(); ++i)
    {
        Snapshot s;
        s.seed = b.randomSeed[i];
        // Turns the percentage into seconds: 25 percent of a lifetime of 2 s is 25 / 0.5 * 0.01 =
        // 0.5.
        s.age = b.agePercent[i] / b.invStartLifetime[i] * 0.01f;
        for (int axis = 0; axis < 3; ++axis)
        {
            s.position[axis] = b.position[axis][i];
            // The sum of both parts is the particle's actual motion, and that is what the runs
            // must agree on.
            s.velocity[axis] = b.velocity[axis][i] + b.animatedVelocity[axis][i];
        }
        s.rotation = b.rotation[2][i];
        out.push_back(s);
    }
    return out;
}
}  // namespace

// Each row changes one thing in an otherwise supported system, so a failure points to the
// condition named in the row.
TEST_F(Particles_Procedural, SupportTestRefusesWorldDependentSettings)
{
    struct Row
    {
        const char* name;
        void (*change)(ParticleSystem&);
        bool supported;
    };
    const Row rows[] = {
        {"defaults", [](ParticleSystem&) {}, true},
        {"world simulation", [](ParticleSystem& s) { s.GetMainSettings().moveWithTransform = false; }, false},
        {"per distance", [](ParticleSystem& s) { s.GetEmissionModule().m_Type = kParticleEmitOverDistance; }, false},
        {"external forces", [](ParticleSystem& s) { s.GetModule(kParticleExternalForcesModule).enabled = true; }, false},
        {"clamp", [](ParticleSystem& s) { s.GetModule(kParticleClampVelocityModule).enabled = true; }, false},
        {"rotation by speed", [](ParticleSystem& s) { s.GetModule(kParticleRotationBySpeedModule).enabled = true; },
         false},
        {"collision", [](ParticleSystem& s) { s.GetModule(kParticleCollisionModule).enabled = true; }, false},
        {"trigger", [](ParticleSystem& s) { s.GetModule(kParticleTriggerModule).enabled = true; }, false},
        {"sub-emitters", [](ParticleSystem& s) { s.GetModule(kParticleSubModule).enabled = true; }, false},
        {"rotation curve of eight segments",
         [](ParticleSystem& s) {
             s.GetBuffer().sharedModules.rotation->enabled = true;
             SetRamp(s.GetBuffer().sharedModules.rotation->curve, 1.0f);
         },
         true},
        {"rotation curve of ten keys",
         [](ParticleSystem& s) {
             s.GetBuffer().sharedModules.rotation->enabled = true;
             SetTenKeys(s.GetBuffer().sharedModules.rotation->curve);
         },
         false},
        {"separate rotation axis of ten keys",
         [](ParticleSystem& s) {
             RotationModule& rotation = *s.GetBuffer().sharedModules.rotation;
             rotation.enabled = true;
             // With separate axes the x curve must be suitable as well, although the main rotation
             // curve is left as it was.
             rotation.separateAxes = true;
             SetTenKeys(rotation.x);
         },
         false},
        {"velocity curve of ten keys",
         [](ParticleSystem& s) {
             VelocityModule& velocity = ModuleOf<VelocityModule>(s, kParticleVelocityModule);
             velocity.enabled = true;
             SetTenKeys(velocity.z);
         },
         false},
        {"force curve of ten keys",
         [](ParticleSystem& s) {
             ForceModule& force = ModuleOf<ForceModule>(s, kParticleForceModule);
             force.enabled = true;
             SetTenKeys(force.y);
         },
         false},
        {"force drawn every step",
         [](ParticleSystem& s) {
             ForceModule& force = ModuleOf<ForceModule>(s, kParticleForceModule);
             force.enabled = true;
             // A force drawn anew in each step depends on the steps taken, so no formula over the
             // age can give it.
             force.randomizePerFrame = true;
         },
         false},
        {"disabled modules are not asked",
         [](ParticleSystem& s) { SetTenKeys(ModuleOf<VelocityModule>(s, kParticleVelocityModule).x); }, true},
    };
    for (const Row& row : rows)
    {
        ParticleSystem* system = MakeSystem(row.name, row.change);
        EXPECT_EQ(system->ComputeSupportsProcedural(), row.supported) << row.name;
        // The system has not been played yet: the flag in its state must already agree with the
        // fresh test.
        EXPECT_EQ(system->CanRunProcedurally(), row.supported) << row.name;
    }

    // Another emitter than the system's own modules cannot be rebuilt.
    particlestest::TestParticleEmitter emitter;
    ParticleSystem* fed = world->AddSystem(*world->MakeNode("fed"), &emitter);
    // The fed system's particles come from the test's emitter, so its birth modules are not its
    // own.
    EXPECT_FALSE(fed->ComputeSupportsProcedural());

    // Stretched billboards and settings changed since the restart.
    ParticleSystem* stretched = MakeDrawnSystem("stretched", [](ParticleSystem&) {}, 1);
    // The two answers differ because the render mode is checked only in CanRunProcedurally.
    EXPECT_TRUE(stretched->ComputeSupportsProcedural());
    EXPECT_FALSE(stretched->CanRunProcedurally());
    ParticleSystem* changed = MakeSystem("changed", [](ParticleSystem&) {});
    // Set by hand in place of a changed setting. Play must clear it, as a restarted system has no
    // particles left from the old settings.
    changed->GetState().proceduralInvalidated = true;
    EXPECT_FALSE(changed->CanRunProcedurally());
    changed->Play(true);
    EXPECT_TRUE(changed->CanRunProcedurally());
}

TEST_F(Particles_Procedural, EmissionBatchesKeepToTheParticleLimit)
{
    ParticleSystem* system = MakeSystem("batches", [](ParticleSystem& s) { s.GetInitialModule().maxNumParticles = 10; });
    // Values the emission step would leave behind, set by hand so that the copies in the batch can
    // be recognised.
    system->GetState().emissionState.carry = 0.25f;
    system->GetState().emissionState.spacing = 0.5f;
    system->RecordEmissionBatch(3, 5, 1.5f, 0.02f);
    system->RecordEmissionBatch(0, 8, 1.52f, 0.02f);
    // Five and five have used up the limit of 10, so this call must add nothing, not even an empty
    // batch.
    system->RecordEmissionBatch(1, 1, 1.54f, 0.02f);
    const dynamic_array<ParticleEmissionBatch>& batches = system->GetState().emissionBatches;
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].time, 1.5f);
    EXPECT_EQ(batches[0].age, 0.0f);
    EXPECT_EQ(batches[0].carry, 0.25f);
    // The spacing is stored multiplied by the last argument, and the test repeats that product so
    // that exact equality holds.
    EXPECT_EQ(batches[0].spacing, 0.5f * 0.02f);
    EXPECT_EQ(batches[0].count, 5u);
    EXPECT_EQ(batches[0].rateCount, 3u);
    EXPECT_EQ(batches[1].count, 5u);  // cut to the room left

    // Clearing the particles empties them.
    system->ClearParticles(ParticleSystem::kClearNone);
    // Batches that outlived their particles would bring them back at the next rebuild, and would
    // go on counting against the limit.
    EXPECT_TRUE(system->GetState().emissionBatches.empty());
}

TEST_F(Particles_Procedural, RebuildMatchesAFinelySteppedSimulation)
{
    const ProceduralRow rows[] = {{"deterministic rate", &DeterministicRate}, {"random bursts", &RandomBursts}};
    // Stepping only approximates the formula, and small steps keep the gap small. A simple
    // integration strays by about half of acceleration x time x step: 0.5 x 4.905 x 2.25 / 240 =
    // 0.023, inside the tolerance of 0.05.
    particlestest::TestClock().fixedDeltaTime = 1.0f / 240.0f;
    // Crosses several cycle ends in both setups and stops inside a cycle, while staying below
    // every lifetime used.
    const float span = 2.25f;
    for (const ProceduralRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        ParticleSystem* stepped = MakeSystem("stepped", row.setup);
        ParticleSystem* rebuilt = MakeSystem("rebuilt", row.setup);
        ASSERT_TRUE(rebuilt->CanRunProcedurally());
        for (ParticleSystem* system : {stepped, rebuilt})
            system->Play(true);
        // Both systems have the same settings and run the same span; only the procedural flag
        // differs.
        stepped->UpdateCycle(true, false, span);
        rebuilt->UpdateCycle(true, true, span);
        // Shows that each system really took its own path; otherwise the comparison could pass
        // with two equal stepped runs.
        EXPECT_TRUE(stepped->GetState().emissionBatches.empty());
        EXPECT_FALSE(rebuilt->GetState().emissionBatches.empty());
        EXPECT_EQ(stepped->GetTime(), rebuilt->GetTime());

        std::vector<Snapshot> a = TakeSnapshot(stepped->GetBuffer());
        std::vector<Snapshot> b = TakeSnapshot(rebuilt->GetBuffer());
        ASSERT_EQ(a.size(), b.size());
        // Guards against a comparison that passes because there is hardly anything to compare.
        ASSERT_GT(a.size(), 20u);
        // Particles of a burst share an age but differ in their random values, so only the seed
        // pairs them. In the deterministic setup the age is enough, since equal ages mean equal
        // particles.
        const bool bySeed = row.setup == &RandomBursts;
        auto order = [bySeed](const Snapshot& x, const Snapshot& y) { return bySeed ? x.seed < y.seed : x.age < y.age; };
        std::sort(a.begin(), a.end(), order);
        std::sort(b.begin(), b.end(), order);
        for (size_t i = 0; i < a.size(); ++i)
        {
            // Checks the pairing itself: with different seeds the comparisons below would be
            // between unrelated particles.
            if (bySeed)
                ASSERT_EQ(a[i].seed, b[i].seed) << i;
            EXPECT_NEAR(a[i].age, b[i].age, 1e-3f) << i;
            for (int axis = 0; axis < 3; ++axis)
            {
                EXPECT_NEAR(a[i].position[axis], b[i].position[axis], 0.05f) << i << " axis " << axis;
                EXPECT_NEAR(a[i].velocity[axis], b[i].velocity[axis], 0.05f) << i << " axis " << axis;
            }
            EXPECT_NEAR(a[i].rotation, b[i].rotation, 0.02f) << i;
        }

        // Every stepped particle lies inside the analytic bounds.
        const ParticleSystemState& state = stepped->GetState();
        for (const Snapshot& s : a)
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                EXPECT_GE(s.position[axis], state.boundsMin[axis]) << axis;
                EXPECT_LE(s.position[axis], state.boundsMax[axis]) << axis;
            }
        }
    }
}

TEST_F(Particles_Procedural, RebuiltParticlesMoveByTheirOwnAgeWhenOthersOfTheirBatchDied)
{
    // Lifetimes from 0.3 to 3 s: batches lose particles in their middle;
    // each survivor has still travelled its speed times its own age.
    ParticleSystem* system = MakeSystem("mixed", [](ParticleSystem& s) {
        s.GetMainSettings().lengthInSec = 1.0f;
        InitialModule& initial = s.GetInitialModule();
        SetConstants(initial.startLifetime, 0.3f, 3.0f);
        SetConstant(initial.startSpeed, 2.0f);
        s.GetShapeModule().enabled = false;
        EmissionModule& emission = s.GetEmissionModule();
        // Three particles in a step of 0.02 s, so a batch has a middle in which one can die while
        // its neighbours live.
        SetConstant(emission.rate, 150.0f);
        emission.m_BurstCount = 1;
        emission.time[0] = 0.5f;
        // The burst joins the rate particles of its step in one batch, which mixes particles aged
        // within the step with others that are not.
        emission.cnt[0] = emission.cntmax[0] = 6;
    });
    system->Play(true);
    // Asks for the rebuild directly, so the result does not depend on how the system would choose
    // its mode.
    system->UpdateCycle(true, true, 2.5f);
    const ParticleBuffer& b = system->GetBuffer();
    ASSERT_GT(b.GetCount(), 50u);
    uint64_t recorded = 0;
    for (const ParticleEmissionBatch& batch : system->GetState().emissionBatches)
        recorded += batch.count;
    // The recorded counts still include the dead. If none had died, the loop below would not test
    // what the name promises.
    EXPECT_LT(b.GetCount(), recorded) << "some particles died";
    for (size_t i = 0; i < b.GetCount(); ++i)
    {
        const float age = b.agePercent[i] * 0.01f / b.invStartLifetime[i];
        // Speed 2 without gravity gives 2 x age. A particle moved by a neighbour's age would miss
        // by far more than the tolerance.
        EXPECT_NEAR(b.position[2][i], 2.0f * age, 1e-4f) << i;
        // Without a shape the motion is along z alone, so x and the speed must be exact.
        EXPECT_EQ(b.position[0][i], 0.0f);
        EXPECT_EQ(b.velocity[2][i], 2.0f);
    }
}

TEST_F(Particles_Procedural, AnalyticBoundsFollowSpeedGravityAndModules)
{
    ParticleSystem* system = MakeSystem("bounds", [](ParticleSystem& s) {
        InitialModule& initial = s.GetInitialModule();
        SetConstant(initial.startLifetime, 2.0f);
        // A range on both sides of zero, so the box has to reach behind the origin as well as
        // ahead of it.
        SetConstants(initial.startSpeed, -1.0f, 3.0f);
        initial.gravityModifier = 1.0f;
        s.GetShapeModule().enabled = false;
    });
    Vector3f lo, hi;
    // Called before any Play: the box must follow from the settings alone.
    system->ComputeProceduralBounds(lo, hi);
    // Travel along z of L x speed; gravity 0.5 L^2 g downwards.
    EXPECT_EQ(lo, Vector3f(0.0f, -0.5f * 4.0f * 9.81f, -2.0f));
    // Speed 3 over a lifetime of 2 reaches 6. The upper y stays 0, because gravity only pulls down
    // and newborn particles are still at the origin.
    EXPECT_EQ(hi, Vector3f(0.0f, 0.0f, 6.0f));

    ForceModule& force = ModuleOf<ForceModule>(*system, kParticleForceModule);
    force.enabled = true;
    SetConstant(force.x, 1.0f);
    system->ComputeProceduralBounds(lo, hi);
    EXPECT_NEAR(hi.x, 2.0f, 1e-3f);  // 0.5 x 1 x 2^2

    // The update's bounds add the size padding to the analytic box.
    system->Play(true);
    system->UpdateCycle(true, false, 0.5f);
    // The force acts along x only, so this face and the lower y face must be the earlier values
    // plus padding. The span of 0.5 s is shorter than the lifetime, yet the box already covers all
    // of it.
    EXPECT_NEAR(system->GetState().boundsMax.z, 6.0f + 0.71f, 1e-4f);
    EXPECT_NEAR(system->GetState().boundsMin.y, -19.62f - 0.71f, 1e-4f);
}

TEST_F(Particles_Procedural, UnseenLoopingSystemReplaysAtMostOneCycle)
{
    ParticleSystem* system = MakeDrawnSystem("loop", [](ParticleSystem& s) {
        s.GetMainSettings().lengthInSec = 1.0f;
        // Shorter than the cycle, so even a partial replay is made of particles born a short while
        // ago.
        SetConstant(s.GetInitialModule().startLifetime, 0.5f);
    });
    system->Play(true);
    const float frame = 0.02f;
    for (int i = 0; i < 10; ++i)
        Frame(frame, true);
    // Ten seen frames must leave the system in the list, or the cull below would prove nothing.
    ASSERT_FALSE(system->IsCulled());
    const float timeBefore = system->GetTime();

    // Turned away: culled at the end of the frame, out of the update list.
    Frame(frame, false);
    ASSERT_TRUE(system->IsCulled());
    EXPECT_EQ(system->GetUpdateListIndex(), -1);
    const uint64_t stepsAtCull = system->GetState().stepCount;
    const float timeAtCull = system->GetTime();
    // The frame that ends in the cull was still simulated, so the time has moved on by exactly
    // that frame.
    EXPECT_NEAR(timeAtCull, timeBefore + frame, 1e-5f);
    for (int i = 0; i < 5000; ++i)  // 100 cycles
        Frame(frame, false);
    // The step counter is the measure of cost: 5000 frames must not add a single step.
    EXPECT_EQ(system->GetState().stepCount, stepsAtCull);  // no cost while unseen

    // Turned back: one cycle at most, in fixed steps, then back in the list.
    Frame(frame, true);
    EXPECT_FALSE(system->IsCulled());
    EXPECT_NE(system->GetUpdateListIndex(), -1);
    EXPECT_TRUE(system->IsPlaying());
    const uint64_t replayed = system->GetState().stepCount - stepsAtCull;
    // A bound on the cost, not the expected number: about 100.02 s have passed, and the remainder
    // of a 1 s cycle is about one step. One step is allowed for rounding.
    EXPECT_LE(replayed, 1u + 50u);  // one cycle is 50 fixed steps
    EXPECT_GT(system->GetParticleCount(), 0u);
}

// A 640 x 480 screen for the camera's culling.
class ProceduralTestScreen : public ScreenManager
{
public:
    // A fixed size gives the camera a known aspect of 4 to 3, whatever screen the test runs on.
    int32_t GetWidth() const override { return 640; }
    int32_t GetHeight() const override { return 480; }
};

// The same world with cameras: each frame one of them is culled as a frame
// does, and what it sees is what the renderer scene reports. The cameras
// stand where they were made: their class joins the world after its message
// handlers were resolved and takes no messages, so they would not hear of a
// move.
class Particles_ProceduralCamera : public Particles_Procedural
{
protected:
    void SetUp() override
    {
        Particles_Procedural::SetUp();
        // Made before the cameras and culling that need the job queue.
        m_Queue = std::make_unique<jobstest::GlobalQueueScope>();
        GameManager::RegisterClass();
        GlobalGameManager::RegisterClass();
        Camera::RegisterClass();
        GraphicsSettings::RegisterClass();
        // The ranges are built from the registered classes, so this must follow the last
        // registration and come before the first camera is made.
        ClassRegistry::BuildDerivedRanges();
        // The previous manager is kept so that TearDown can put it back; the replacement is a
        // member and dies with the fixture.
        m_PreviousScreen = ExchangeScreenManager(&m_Screen);
        // The manager must exist before a camera is activated, since cameras are listed in it.
        CameraManager::Create();
        onSystem = MakeCamera("OnTheSystem", 0.0f);
        // An orthographic size of 5 at 4 to 3 sees about 6.67 units to each side, so this camera
        // covers x from 93.3 to 106.7, far from a system at the origin.
        aside = MakeCamera("Aside", 100.0f);
    }
    void TearDown() override
    {
        // The world's objects, the cameras among them, go while the camera
        // manager still lists them.
        world.reset();
        CameraManager::Destroy();
        // Undone in the reverse order of SetUp, with the base fixture last, because its renderer
        // scene is what the systems were registered in.
        ExchangeScreenManager(m_PreviousScreen);
        m_Queue.reset();
        Particles_Procedural::TearDown();
    }

    // An orthographic camera of size 5 at (x, 0, -10) looking along +z.
    Camera* MakeCamera(const char* name, float x)
    {
        // The node starts inactive and is activated at the end, so the camera goes live with its
        // projection and position already set.
        Transform* node = world->MakeNode(name, nullptr, false);
        Camera* made = world->Make<Camera>();
        node->GetGameObject().AddComponentInternal(made);
        // Gives the new component its default values first, so it must come before the settings
        // below or it would undo them.
        made->Reset();
        made->SetOrthographic(true);
        made->SetOrthographicSize(5.0f);
        node->SetPosition(Vector3f(x, 0.0f, -10.0f));
        node->GetGameObject().SetActive(true);
        return made;
    }

    // One player-loop frame, then the camera's culling (what it saw is kept)
    // and the end of the frame's visibility.
    void CameraFrame(float dt, Camera& camera)
    {
        world->Frame(dt);
        CameraCullingResults results;
        CameraCulling::Cull(camera, results, false);
        // Both lists are added up, so the test does not depend on which of them the particle
        // renderer is sorted into.
        lastSeen = results.visible[kCullingListDynamicRenderers].count + results.visible[kCullingListStaticRenderers].count;
        GetRendererScene()->EndFrameVisibility();
    }

    Camera* onSystem = nullptr;
    Camera* aside = nullptr;
    uint32_t lastSeen = 0;

private:
    ProceduralTestScreen m_Screen;
    ScreenManager* m_PreviousScreen = nullptr;
    // Held by pointer, so the queue exists exactly from SetUp to TearDown and not for the whole
    // life of the fixture.
    std::unique_ptr<jobstest::GlobalQueueScope> m_Queue;
};

// The same course as the test with reported visibility, but here the camera's culling decides from
// the system's bounds. It therefore also fails if those bounds are wrong.
TEST_F(Particles_ProceduralCamera, ACameraLookingAwayCullsTheSystemAndLookingBackReplaysAtMostOneCycle)
{
    ParticleSystem* system = MakeDrawnSystem("loop", [](ParticleSystem& s) {
        s.GetMainSettings().lengthInSec = 1.0f;
        SetConstant(s.GetInitialModule().startLifetime, 0.5f);
    });
    system->Play(true);
    const float frame = 0.02f;
    for (int i = 0; i < 10; ++i)
        CameraFrame(frame, *onSystem);
    ASSERT_FALSE(system->IsCulled());
    // Exactly one, as the system is the only thing in the world that can be drawn.
    EXPECT_EQ(lastSeen, 1u) << "the camera sees the system's bounds";
    EXPECT_TRUE(renderer->IsVisible());
    EXPECT_GT(system->GetParticleCount(), 0u);

    // The frame's view is the camera 100 units aside: it sees nothing, and
    // the system is culled at the end of the frame.
    CameraFrame(frame, *aside);
    // Checked before the cull, to show that the system was culled because this camera missed it.
    EXPECT_EQ(lastSeen, 0u);
    ASSERT_TRUE(system->IsCulled());
    EXPECT_FALSE(renderer->IsVisible());
    EXPECT_EQ(system->GetUpdateListIndex(), -1);
    const uint64_t stepsAtCull = system->GetState().stepCount;
    for (int i = 0; i < 500; ++i)  // 10 cycles
        CameraFrame(frame, *aside);
    EXPECT_EQ(system->GetState().stepCount, stepsAtCull) << "no cost while unseen";

    // Seen again: one cycle at most, then in the list again.
    CameraFrame(frame, *onSystem);
    EXPECT_FALSE(system->IsCulled());
    EXPECT_NE(system->GetUpdateListIndex(), -1);
    // The same bound as without cameras: 50 steps of 0.02 s for the cycle of 1 s, and one for
    // rounding.
    EXPECT_LE(system->GetState().stepCount - stepsAtCull, 1u + 50u);
    EXPECT_GT(system->GetParticleCount(), 0u);
}

TEST_F(Particles_Procedural, WorldDependentSystemsNeverCull)
{
    ParticleSystem* colliding = MakeDrawnSystem("colliding", [](ParticleSystem& s) {
        // Colliding particles depend on what they hit while unseen, so the system fails the
        // support test itself.
        s.GetModule(kParticleCollisionModule).enabled = true;
    });
    colliding->Play(true);
    // Seen once and then not, so there is a change of visibility to react to; a renderer never
    // seen might not show the refusal.
    Frame(0.02f, true);
    Frame(0.02f, false);
    EXPECT_FALSE(colliding->IsCulled());
    EXPECT_NE(colliding->GetUpdateListIndex(), -1);

    // Refused for the other reason: its modules support the mode, but its renderer does not.
    ParticleSystem* stretched = MakeDrawnSystem("stretched", [](ParticleSystem&) {}, 1);
    stretched->Play(true);
    Frame(0.02f, true);
    Frame(0.02f, false);
    EXPECT_FALSE(stretched->IsCulled());
    EXPECT_NE(stretched->GetUpdateListIndex(), -1);
}

TEST_F(Particles_Procedural, SystemsWhoseParticlesDiedWhileUnseenStop)
{
    // Non-looping, 2 s, lifetime 1, unseen for 5 s: stopped and cleared.
    ParticleSystem* once = MakeDrawnSystem("once", [](ParticleSystem& s) {
        // Only a system that does not loop can run out by age alone; a looping one is always worth
        // replaying unless it was stopped.
        s.GetMainSettings().looping = false;
        s.GetMainSettings().lengthInSec = 2.0f;
        SetConstant(s.GetInitialModule().startLifetime, 1.0f);
    });
    once->Play(true);
    Frame(0.1f, true);
    Frame(0.1f, false);
    ASSERT_TRUE(once->IsCulled());
    for (int i = 0; i < 50; ++i)
        Frame(0.1f, false);
    // Taken after the long absence and just before the system is seen, so any step of a replay
    // would show.
    const uint64_t steps = once->GetState().stepCount;
    Frame(0.1f, true);
    EXPECT_FALSE(once->IsCulled());
    // At a time of 0.2 plus 5.1 s unseen the system is past 2 + 1, so Uncull stops it without a
    // replay.
    EXPECT_FALSE(once->IsPlaying());
    EXPECT_EQ(once->GetParticleCount(), 0u);
    EXPECT_EQ(once->GetState().stepCount, steps);  // nothing simulated
}

TEST_F(Particles_Procedural, StoppedWhileUnseenCatchesUpToTheStopThenWindsDown)
{
    ParticleSystem* system = MakeDrawnSystem("stopped", [](ParticleSystem& s) {
        // Longer than the whole test, so no cycle end plays a part in the two spans.
        s.GetMainSettings().lengthInSec = 4.0f;
        SetConstant(s.GetInitialModule().startLifetime, 1.0f);
        SetConstant(s.GetEmissionModule().rate, 50.0f);
    });
    system->Play(true);
    Frame(0.1f, true);
    Frame(0.1f, false);
    ASSERT_TRUE(system->IsCulled());
    for (int i = 0; i < 5; ++i)
        Frame(0.1f, false);
    // Stopping after the cull makes the stop time later than the cull time, which selects the
    // replay in two parts.
    system->Stop();
    const double stopTime = system->GetState().stopTime;
    for (int i = 0; i < 3; ++i)
        Frame(0.1f, false);
    // Seen 0.4 s after the stop (within the lifetime): emitted up to the
    // stop, then 0.3 s more without emitting.
    Frame(0.1f, true);
    EXPECT_FALSE(system->IsCulled());
    EXPECT_TRUE(system->IsPlaying());
    // The replay emits for a while and then calls Play, so the stop must have been put back
    // afterwards, with its original time, or the winding down would last too long.
    EXPECT_TRUE(system->GetState().stopEmitting);
    EXPECT_EQ(system->GetState().stopTime, stopTime);
    const size_t count = system->GetParticleCount();
    EXPECT_GT(count, 0u);
    // Winding down: no new particles, the rest die within their lifetime.
    for (int i = 0; i < 12; ++i)
        Frame(0.1f, true);
    // Twelve frames of 0.1 s are more than the lifetime of 1 s, so even a particle born right at
    // the stop is gone, and the empty system retires.
    EXPECT_EQ(system->GetParticleCount(), 0u);
    EXPECT_FALSE(system->IsPlaying());

    // Seen again only after the lifetime: nothing left to replay.
    ParticleSystem* late = MakeDrawnSystem("late", [](ParticleSystem& s) {
        SetConstant(s.GetInitialModule().startLifetime, 1.0f);
    });
    late->Play(true);
    Frame(0.1f, true);
    Frame(0.1f, false);
    // Stopped at the same clock time as the cull, with no unseen emission to catch up.
    late->Stop();
    for (int i = 0; i < 15; ++i)
        Frame(0.1f, false);
    Frame(0.1f, true);
    // Seen 1.6 s after the stop with a lifetime of 1 s: no particle can be left, although the
    // system loops.
    EXPECT_FALSE(late->IsPlaying());
    EXPECT_EQ(late->GetParticleCount(), 0u);
}

TEST_F(Particles_Procedural, PlayingACulledSystemCullsItAgainWithAFreshTime)
{
    ParticleSystem* system = MakeDrawnSystem("replay", [](ParticleSystem&) {});
    system->Play(true);
    Frame(0.1f, true);
    Frame(0.1f, false);
    ASSERT_TRUE(system->IsCulled());
    // Kept to show below that Play moves the time on.
    const double firstCull = system->GetState().cullTime;
    for (int i = 0; i < 4; ++i)
        Frame(0.1f, false);
    system->Play(true);
    EXPECT_TRUE(system->IsCulled());
    EXPECT_EQ(system->GetUpdateListIndex(), -1);
    // With the old time, the next Uncull would also replay the 0.4 s from before this Play.
    EXPECT_GT(system->GetState().cullTime, firstCull);
    EXPECT_EQ(system->GetState().cullTime, particlestest::TestClock().currentTime);
}

TEST_F(Particles_Procedural, PrewarmSimulatesTheLastLifetimeOfACycle)
{
    struct Row
    {
        const char* name;
        bool procedural;
    };
    const Row rows[] = {{"procedural", true}, {"stepped", false}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ParticleSystem* system = MakeSystem(row.name, [&row](ParticleSystem& s) {
            // Length 5 and lifetime 3 put the window at 2 to 5, so it begins inside a cycle and
            // not at its start.
            s.GetMainSettings().lengthInSec = 5.0f;
            s.GetMainSettings().prewarm = true;
            // The only setting that differs between the rows: simulation in the world rules out
            // the rebuild, so the same window is stepped.
            s.GetMainSettings().moveWithTransform = row.procedural;
            SetConstant(s.GetInitialModule().startLifetime, 3.0f);
            SetConstant(s.GetEmissionModule().rate, 20.0f);
        });
        const uint64_t stepsBefore = system->GetState().stepCount;
        system->Play(true);
        // 3 s in fixed steps of 0.02 s, from time 2 to the cycle's end.
        const uint64_t steps = system->GetState().stepCount - stepsBefore;
        // A span of 3 s holds 150 steps of 0.02 s; rounding may cost one. The count is the same in
        // both modes because the rebuild, too, steps the emission.
        EXPECT_GE(steps, 149u);
        EXPECT_LE(steps, 150u);
        // The window ends on a cycle's end, so play begins exactly at the start of the next one.
        EXPECT_EQ(system->GetTime(), 0.0f);
        EXPECT_TRUE(system->IsPlaying());
        EXPECT_NE(system->GetUpdateListIndex(), -1);
        // At 20 a second over a lifetime of 3 s, a system running for long holds 60 particles, and
        // a prewarmed one must look the same.
        EXPECT_NEAR(static_cast<float>(system->GetParticleCount()), 60.0f, 2.0f);
        const dynamic_array<ParticleEmissionBatch>& batches = system->GetState().emissionBatches;
        if (row.procedural)
        {
            ASSERT_FALSE(batches.empty());
            // At 0.4 particles a step the first whole one is due within three steps, that is
            // within 0.06 s of the window's start.
            EXPECT_NEAR(batches[0].time, 2.0f, 0.1f);  // 0.4 particles a step
            // The last step ends at the cycle's end (or just past it).
            const float last = batches.back().time;
            // Both ends are accepted, because a time just past 5 wraps round to just above 0.
            EXPECT_TRUE(last > 4.95f || last < 0.05f) << last;
        }
        else
        {
            EXPECT_TRUE(batches.empty());
        }
        // It goes on from the prewarmed particles.
        world->Frame(0.02f);
        // Time goes on from 0 by one frame. A second restart or prewarm would give another value.
        EXPECT_NEAR(system->GetTime(), 0.02f, 1e-6f);
    }
}

TEST_F(Particles_Procedural, PrewarmPrecisionCheck)
{
    struct Row
    {
        float length, lifetime;
        bool fails;
    };
    // Near 100000 floats lie about 0.008 apart, so a step of 0.02 still counts. Near 1e9 they lie
    // 64 apart and the step is lost.
    const Row rows[] = {{100000.0f, 5.0f, false}, {5.0f, 1e9f, true}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.lifetime);
        ParticleSystem* system = MakeSystem("precision", [&row](ParticleSystem& s) {
            s.GetMainSettings().lengthInSec = row.length;
            s.GetMainSettings().prewarm = true;
            SetConstant(s.GetInitialModule().startLifetime, row.lifetime);
            SetConstant(s.GetEmissionModule().rate, 2.0f);
        });
        LogCapture capture;
        system->Play(true);
        int errors = 0;
        // Only this message is counted, so other log entries do not matter, and repeated errors
        // would fail the test too.
        for (const LogCapture::Entry& entry : capture.Entries())
            errors += entry.message.find(kPrecisionMessage) != std::string::npos ? 1 : 0;
        EXPECT_EQ(errors, row.fails ? 1 : 0);
        if (row.fails)
        {
            // Left stopped: nothing emitted, retired by the next finish.
            EXPECT_TRUE(system->GetState().stopEmitting);
            EXPECT_EQ(system->GetParticleCount(), 0u);
            world->Frame(0.02f);
            // The failed prewarm leaves a stopped and empty system, and the next frame finds
            // nothing in it to keep it playing.
            EXPECT_FALSE(system->IsPlaying());
            EXPECT_EQ(system->GetParticleCount(), 0u);
        }
        else
        {
            EXPECT_FALSE(system->GetState().stopEmitting);
            EXPECT_GT(system->GetParticleCount(), 0u);
        }
    }
}

TEST_F(Particles_Procedural, SubEmitterChainsEndAtACycle)
{
    // Lifetimes of 1, 2 and 4 give each combination its own sum, so the result tells which systems
    // were on the path.
    ParticleSystem* a = MakeSystem("a", [](ParticleSystem& s) { SetConstant(s.GetInitialModule().startLifetime, 1.0f); });
    ParticleSystem* b = MakeSystem("b", [](ParticleSystem& s) { SetConstant(s.GetInitialModule().startLifetime, 2.0f); });
    ParticleSystem* c = MakeSystem("c", [](ParticleSystem& s) { SetConstant(s.GetInitialModule().startLifetime, 4.0f); });
    SubModule& subA = ModuleOf<SubModule>(*a, kParticleSubModule);
    SubModule& subB = ModuleOf<SubModule>(*b, kParticleSubModule);
    subA.enabled = subB.enabled = true;
    subA.subEmitterBirth = PPtr<ParticleSystem>(b);
    subA.subEmitterDeath = PPtr<ParticleSystem>(a);  // itself: skipped
    subB.subEmitterDeath = PPtr<ParticleSystem>(a);  // back to a: ends there
    // The lifetime of a is passed in and that of b added: 1 + 2. Counting a again through its
    // death emitter would give more.
    EXPECT_EQ(a->LongestSubEmitterChain(1.0f), 3.0f);
    // From b the path is b and a, 2 + 1, and ends there because a leads only to systems already on
    // it.
    EXPECT_EQ(b->LongestSubEmitterChain(2.0f), 3.0f);

    // a -> b -> c -> b: the chain ends at the second b.
    ModuleOf<SubModule>(*c, kParticleSubModule).enabled = true;
    ModuleOf<SubModule>(*c, kParticleSubModule).subEmitterBirth = PPtr<ParticleSystem>(b);
    subB.subEmitterCollision = PPtr<ParticleSystem>(c);
    // The branch through c is the longest: 1 + 2 + 4. The direct way back from b to a adds
    // nothing.
    EXPECT_EQ(a->LongestSubEmitterChain(1.0f), 7.0f);

    // Prewarm of a system on such a cycle finishes, over the chain's span.
    a->GetMainSettings().prewarm = true;
    // A window of 7 s is longer than this cycle, so it spans several: it starts at time 1 and ends
    // at 8, four whole cycles.
    a->GetMainSettings().lengthInSec = 2.0f;
    a->Play(true);
    EXPECT_TRUE(a->IsPlaying());
    // Ending on a whole cycle shows that the prewarm ran through and did not give up on the
    // circular references.
    EXPECT_EQ(a->GetTime(), 0.0f);
}
