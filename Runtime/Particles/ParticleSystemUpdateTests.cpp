/*
 * Drives the particle system's per-frame update and checks the results against values worked out
 * by hand. The fixture's world creates the systems, and a test then either runs a whole frame in
 * the order prepare, job, finish, or fills the particle buffer itself and calls one inner stage
 * such as killing, bounds or the step modules. Test emitters supply fixed start values and log the
 * step lengths they are called with, which shows how a frame was split. Modules, buffer and state
 * belong to the system and are edited in place, so a change made between two stages is what the
 * next stage reads.
 */
#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Particles/ColorModules.h"
#include "Runtime/Particles/InitialModule.h"
#include "Runtime/Particles/RotationModules.h"
#include "Runtime/Particles/SizeModules.h"
#include "Runtime/Particles/SubModule.h"
#include "Runtime/Particles/Testing/ParticleTestSupport.h"
#include "Runtime/Particles/UVModule.h"
#include "Runtime/Particles/VelocityModule.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"

namespace
{
using particlestest::ParticleTest;
using particlestest::TestParticleEmitter;

// Gives the tests a one-call frame and a buffer with known contents, on top of the world the base
// fixture supplies.
class Particles_ParticleSystemUpdate : public ParticleTest
{
protected:
    // Runs the system's job directly with that frame delta.
    void Update(ParticleSystem& system, float dt)
    {
        // The order is fixed: preparation sets up data that the job and the finish use, and the
        // finish frees it. Tests that must change that data in between call the three stages
        // themselves.
        system.PrepareUpdate(dt);
        system.UpdateJob(dt, 0, false, false);
        system.FinishUpdate();
    }

    // Fills the buffer with particles of the given ages (seed = index).
    void FillAges(ParticleSystem& system, const std::vector<float>& ages)
    {
        // Writes the particles straight into the buffer, bypassing emission, so that ages, order
        // and count are exactly as given. Angular velocity is not filled here, so a test that
        // reads it has to set it.
        ParticleBuffer& b = system.GetBuffer();
        b.Reserve(64);
        b.Resize(ages.size());
        for (size_t i = 0; i < ages.size(); ++i)
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                b.position[axis][i] = 0.0f;
                b.velocity[axis][i] = 0.0f;
                b.animatedVelocity[axis][i] = 0.0f;
            }
            b.size[0][i] = 1.0f;
            b.rotation[2][i] = 0.0f;
            b.color[i] = ColorRGBA32(1, 2, 3, 4);
            // The seed serves as the particle's identity: after kills have moved particles around,
            // it still tells which original index ended up in a slot.
            b.randomSeed[i] = static_cast<uint32_t>(i);
            b.agePercent[i] = ages[i];
            // An inverse lifetime of 1 means a lifetime of one second. Ages are percentages of the
            // lifetime, so 100 marks its end.
            b.invStartLifetime[i] = 1.0f;
        }
    }
};
}  // namespace

// Checks how a frame is cut into equal steps, first through the step size function alone and then
// through the steps an emitter really sees.
TEST_F(Particles_ParticleSystemUpdate, StepSizes)
{
    ParticleSystem* system = world->AddSystem(*world->MakeNode("steps"), nullptr);
    struct Row
    {
        float d, step;
    };
    // The rows fit a longest step of 0.03 s: the frame is divided by the smallest whole number of
    // steps that keeps each within it. For 0.1 s, 0.1 / 0.03 is 3.33, so four steps of 0.025 s;
    // for 0.5 s it is 16.67, so 17 steps. Exactly 0.03 stays whole, while 0.031 is halved.
    const Row rows[] = {{0.1f, 0.025f}, {0.03f, 0.03f}, {0.02f, 0.02f}, {0.031f, 0.0155f}, {0.5f, 0.5f / 17.0f}};
    // (Frames below use binary fractions so that the steps add up exactly.)
    for (const Row& row : rows)
        EXPECT_FLOAT_EQ(system->GetStepSize(false, row.d), row.step) << row.d;
    // In fixed mode the clock's fixed delta is returned as it is, and the 0.1 s frame passed in
    // has no influence.
    particlestest::TestClock().fixedDeltaTime = 0.015f;
    EXPECT_EQ(system->GetStepSize(true, 0.1f), 0.015f);

    // Speed 0.5 and a frame of 0.046875 s: one step of 0.0234375 s.
    TestParticleEmitter emitter;
    std::vector<float> calls;
    // The emitter logs the step length of each emission call here, so the size of the vector is
    // the number of steps and its entries are their lengths.
    emitter.emissionCalls = &calls;
    ParticleSystem* slow = world->AddSystem(*world->MakeNode("slow"), &emitter, [](ParticleSystem& s) {
        s.GetMainSettings().speed = 0.5f;
    });
    // The speed scales the frame before it is split: 0.046875 x 0.5 = 0.0234375 s, which is within
    // 0.03 s. Splitting the unscaled frame would have given two steps.
    Update(*slow, 0.046875f);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], 0.0234375f);
    EXPECT_EQ(slow->GetTime(), 0.0234375f);

    // A frame of 0.09375 s at speed 1: four equal steps.
    calls.clear();
    slow->GetMainSettings().speed = 1.0f;
    Update(*slow, 0.09375f);
    EXPECT_EQ(calls, std::vector<float>(4, 0.0234375f));
}

// After a very long frame the update catches up with coarse steps first and finer ones later,
// which limits the number of steps.
TEST_F(Particles_ParticleSystemUpdate, LargeBacklogsTakeLongerStepsOfAtMostOneCycle)
{
    TestParticleEmitter emitter;
    std::vector<float> calls;
    emitter.emissionCalls = &calls;
    ParticleSystem* system = world->AddSystem(*world->MakeNode("backlog"), &emitter, [](ParticleSystem& s) {
        // A cycle of 100 s keeps the cycle length from limiting the steps, so the first part sees
        // the backlog rule alone.
        s.GetMainSettings().lengthInSec = 100.0f;
    });
    Update(*system, 12.0f);
    // Two steps of 1 s and about 25 of 0.2 s bring the backlog from 12 s to 5 s, and the plain
    // steps follow. The assertion also guards the indexed reads below.
    ASSERT_GE(calls.size(), 30u);
    // 12 s: two steps of 1 s (down to 10), then 0.2 s steps above 5, then
    // the plain step of the frame.
    EXPECT_EQ(calls[0], 1.0f);
    EXPECT_EQ(calls[1], 1.0f);
    EXPECT_EQ(calls[2], 0.2f);
    EXPECT_LE(calls.back(), 0.03f);

    // A cycle shorter than the large step bounds it.
    calls.clear();
    ParticleSystem* shortCycle = world->AddSystem(*world->MakeNode("short"), &emitter, [](ParticleSystem& s) {
        s.GetMainSettings().lengthInSec = 0.5f;
    });
    Update(*shortCycle, 11.0f);
    // The backlog of 11 s would allow a step of 1 s, but one step may not exceed the 0.5 s cycle.
    // Time wraps only once per step, so a longer step could leave it beyond the end of the cycle.
    EXPECT_EQ(calls[0], 0.5f);
    EXPECT_LE(shortCycle->GetTime(), 0.5f);
}

// A step subtracts at most one cycle length, however far the time lies beyond the end.
TEST_F(Particles_ParticleSystemUpdate, TimeWrapsOncePerStep)
{
    ParticleSystem* system = world->AddSystem(*world->MakeNode("wrap"), nullptr);
    Update(*system, 0.02f);
    system->SetTime(100.0f);
    Update(*system, 0.02f);
    // The default cycle here is 5 s: 100 + 0.02 - 5 = 95.02, and the next frame gives 95.02 + 0.02
    // - 5 = 90.04. A modulo would have brought the time below 5 at once.
    EXPECT_NEAR(system->GetTime(), 95.02f, 1e-4f);
    EXPECT_EQ(system->GetState().loopCount, 1);
    Update(*system, 0.02f);
    EXPECT_NEAR(system->GetTime(), 90.04f, 1e-4f);
}

// The step that reaches the end of the cycle clamps the time and stops emission, while particles
// already alive keep the system playing.
TEST_F(Particles_ParticleSystemUpdate, ANonLoopingSystemStopsInItsEndStepAndEmitsNothingThere)
{
    ParticleSystem* system = world->AddModuleSystem(*world->MakeNode("once"), [](ParticleSystem& s) {
        s.GetEmissionModule().rate.scalar = 100.0f;
        s.GetMainSettings().lengthInSec = 1.0f;
        s.GetMainSettings().looping = false;
    });
    // The frame is 1/64 s, which a float holds exactly, so 63 frames give 0.984375 and the next
    // one lands on 1.0 without rounding. The exact comparison below depends on that.
    for (int i = 0; i < 63; ++i)
        Update(*system, 0.015625f);
    const size_t before = system->GetParticleCount();
    EXPECT_GT(before, 0u);
    EXPECT_FALSE(system->GetState().stopEmitting);
    Update(*system, 0.015625f);
    EXPECT_EQ(system->GetTime(), 1.0f);
    EXPECT_TRUE(system->GetState().stopEmitting);
    EXPECT_TRUE(system->IsPlaying()) << "its particles live on";
    // At 100 per second an ordinary step of 1/64 s adds about 1.56 particles, so an unchanged
    // count shows that emission was skipped in this step.
    EXPECT_EQ(system->GetParticleCount(), before) << "the end step emits nothing";
}

// While the delay runs, frames use it up instead of advancing the time, and nothing is emitted.
// Five frames of 0.1 s consume the 0.5 s, and the sixth is the first to move the time.
TEST_F(Particles_ParticleSystemUpdate, AStartDelayAbsorbsTimeAtTimeZero)
{
    ParticleSystem* system = world->AddModuleSystem(*world->MakeNode("delay"), [](ParticleSystem& s) {
        s.GetEmissionModule().rate.scalar = 100.0f;
        s.SetStartDelay(0.5f);
    });
    for (int i = 0; i < 5; ++i)
    {
        Update(*system, 0.1f);
        EXPECT_EQ(system->GetTime(), 0.0f) << i;
        EXPECT_EQ(system->GetParticleCount(), 0u) << i;
    }
    Update(*system, 0.1f);
    EXPECT_GT(system->GetTime(), 0.0f);
    EXPECT_GT(system->GetParticleCount(), 0u);
}

// Particles born partway through a step must look as if they had been emitted at that moment, in
// age as well as in place, although the emitter moved during the frame.
TEST_F(Particles_ParticleSystemUpdate, RateThirtySpawnIsPreAgedAndMovedBackAlongTheEmitterVelocity)
{
    TestParticleEmitter emitter;
    emitter.rate = 0.0f;
    emitter.positionJitter = 0.0f;
    emitter.startLifetime = 2.0f;
    emitter.startSpeed = 5.0f;
    Transform* node = world->MakeNode("moving");
    ParticleSystem* system = world->AddSystem(*node, &emitter, [](ParticleSystem& s) {
        // With this off, particles do not follow the node, so the emitter's motion has to show up
        // in their spawn positions.
        s.GetMainSettings().moveWithTransform = false;
    });
    // This frame runs at rate zero with the node still at its starting place, so it adds no
    // particles and the later move is measured from there: 0.375 units in 0.09375 s is a velocity
    // of 4.
    Update(*system, 0.02f);
    // 32 per second in steps of 0.0234375 s (3/128) emits 0.75 per step.
    emitter.rate = 32.0f;
    const float dt = 0.09375f;
    const Vector3f velocity(4.0f, 0.0f, 0.0f);
    node->SetPosition(velocity * dt);
    system->SetTime(0.0f);
    Update(*system, dt);
    EXPECT_TRUE(CompareApproximately(system->GetState().emitterVelocity, velocity, 1e-4f));
    // Four steps: none, one (carry 0.5, spacing 4/3, two steps pending
    // after it), one (carry 0.25), one (carry 0).
    ASSERT_EQ(system->GetParticleCount(), 3u);
    const ParticleBuffer& b = system->GetBuffer();
    // The particle from the second step is the oldest. It is found by age, so the test does not
    // depend on the order in the buffer.
    size_t first = 0;
    for (size_t i = 1; i < 3; ++i)
        if (b.agePercent[i] > b.agePercent[first])
            first = i;
    const float g = 0.0234375f;
    // The carry left after the spawn, 0.5, divided by the 0.75 particles per step gives the part
    // of the step that had passed since the birth.
    const float f = 2.0f / 3.0f;
    // Pre-aged by 2/3 of its step, then two whole steps.
    EXPECT_NEAR(b.agePercent[first], (f * g + 2.0f * g) * 100.0f / 2.0f, 1e-4f);
    // Moved back by (2/3 + 2) steps of the emitter velocity.
    EXPECT_NEAR(b.position[0][first], velocity.x * dt - (f + 2.0f) * velocity.x * g, 1e-5f);
    EXPECT_NEAR(b.position[1][first], (f * g + 2.0f * g) * 5.0f, 1e-5f);
    EXPECT_EQ(system->GetState().emissionState.carry, 0.0f);
}

// Dead particles are replaced by the last one in the buffer, so order is not kept, and a slot that
// was just refilled has to be tested again.
TEST_F(Particles_ParticleSystemUpdate, KillsOnlyAboveOneHundredHighestLaneFirst)
{
    ParticleSystem* system = world->AddSystem(*world->MakeNode("kills"), nullptr);
    FillAges(*system, {100.0f, 100.5f, 50.0f, 101.0f, 100.0f, 200.0f, 99.0f});
    size_t counter = 7;
    // A delta of zero leaves the ages as filled, so only the kill rule acts. The counter goes in
    // as the particle count and is lowered with each kill.
    system->IntegrateAndKill(0, 0.0f, &counter);
    const ParticleBuffer& b = system->GetBuffer();
    ASSERT_EQ(b.GetCount(), 4u);
    EXPECT_EQ(counter, 4u);
    // [A D C ...]: D (lane 3) takes G, B (lane 1) takes F; again: F takes E.
    const uint32_t expected[] = {0, 4, 2, 6};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(b.randomSeed[i], expected[i]) << i;
    EXPECT_EQ(b.agePercent[0], 100.0f) << "exactly 100 survives";
}

// The box encloses the particle positions, and in stretch mode the tail ends too, before it is
// padded equally on all sides.
TEST_F(Particles_ParticleSystemUpdate, BoundsPadBySizeAndIncludeStretchedTails)
{
    TestParticleEmitter emitter;
    emitter.startSize = 1.0f;
    ParticleSystem* system = world->AddSystem(*world->MakeNode("bounds"), &emitter);
    FillAges(*system, {10.0f, 20.0f});
    ParticleBuffer& b = system->GetBuffer();
    b.position[0][0] = 1.0f;
    b.position[1][0] = 2.0f;
    b.position[2][0] = 3.0f;
    b.velocity[1][0] = 4.0f;
    b.position[0][1] = -1.0f;
    system->UpdateBounds();
    // The pad for particles of size 1. The box before padding runs from (-1, 0, 0) to (1, 2, 3).
    const float w = 0.71f;
    EXPECT_TRUE(CompareApproximately(system->GetState().boundsMin, Vector3f(-1.0f - w, -w, -w)));
    EXPECT_TRUE(CompareApproximately(system->GetState().boundsMax, Vector3f(1.0f + w, 2.0f + w, 3.0f + w)));

    ParticleRendererTraits traits;
    traits.hasRenderer = true;
    traits.renderMode = ParticleRendererTraits::kRenderModeStretch;
    traits.velocityScale = 0.5f;
    traits.lengthScale = 2.0f;
    // The pivot adds its largest absolute component, here 0.5 from the negative y, to the pad on
    // every axis.
    traits.pivot = Vector3f(0.2f, -0.5f, 0.1f);
    system->SetRendererTraits(traits);
    // The second particle has zero velocity. Its tail must not widen the box, even though the
    // length part of the stretch is divided by the speed.
    system->UpdateBounds();
    // Tail: p - v (0.5 + 1 x 2 / 4) = (1, -2, 3); widened by 0.71 and 0.5.
    const float pad = w + 0.5f;
    EXPECT_TRUE(CompareApproximately(system->GetState().boundsMin, Vector3f(-1.0f - pad, -2.0f - pad, -pad)));
    EXPECT_TRUE(CompareApproximately(system->GetState().boundsMax, Vector3f(1.0f + pad, 2.0f + pad, 3.0f + pad)));

    // No particles: zero bounds padded.
    system->GetBuffer().Resize(0);
    system->UpdateBounds();
    EXPECT_TRUE(CompareApproximately(system->GetState().boundsMin, Vector3f(-pad, -pad, -pad)));
}

// The flags for optional per-particle arrays are worked out afresh from the enabled modules and
// the renderer on each call, so they can be cleared as well as set.
TEST_F(Particles_ParticleSystemUpdate, OptionalArraysFollowTheModules)
{
    ParticleSystem* system = world->AddSystem(*world->MakeNode("arrays"), nullptr);
    ParticleBuffer& b = system->GetBuffer();
    system->UpdateOptionalArrays();
    EXPECT_FALSE(b.usesAngularVelocity);
    EXPECT_FALSE(b.usesAxisOfRotation);
    system->GetModule(kParticleRotationModule).enabled = true;
    ParticleRendererTraits traits;
    traits.hasRenderer = true;
    traits.renderMode = ParticleRendererTraits::kRenderModeMesh;
    system->SetRendererTraits(traits);
    system->UpdateOptionalArrays();
    EXPECT_TRUE(b.usesAngularVelocity);
    EXPECT_TRUE(b.usesAxisOfRotation);
    // Set by hand to show that an outdated flag does not survive the next call.
    b.uses3DSize = true;
    system->UpdateOptionalArrays();
    EXPECT_FALSE(b.uses3DSize) << "no module needs 3D sizes";
}

// Follows a birth sub-emitter through the parent's frame: preparation snapshots the child and
// reserves room for requests, and the finish turns the requests into particles of the child.
TEST_F(Particles_ParticleSystemUpdate, SubEmitterSnapshotsEstimateAndHandOver)
{
    ParticleSystem* child = world->AddModuleSystem(*world->MakeNode("child"), [](ParticleSystem& s) {
        s.GetMainSettings().playOnAwake = false;
    });
    ParticleSystem* parent = world->AddModuleSystem(*world->MakeNode("parent"), [child](ParticleSystem& s) {
        SubModule& sub = static_cast<SubModule&>(s.GetModule(kParticleSubModule));
        sub.enabled = true;
        sub.subEmitterBirth = PPtr<ParticleSystem>(child);
    });

    parent->PrepareUpdate(0.02f);
    // A reference, not a copy, so the checks after the finish see the state as it is then.
    const ParticleSystemState& state = parent->GetState();
    EXPECT_EQ(state.subEmitterSnapshotCount[kParticleSubEmitterBirth], 1);
    EXPECT_GT(state.subEmitterRequestCapacity, 0u);
    EXPECT_LE(state.subEmitterRequestCapacity, 1024u);
    EXPECT_TRUE(child->GetState().isSubEmitter);
    EXPECT_TRUE(child->GetState().stopEmitting);
    EXPECT_EQ(parent->GetBuffer().subEmitterAccumulatorCount, 1);

    // A request for the empty child wakes it, not emitting by itself.
    ASSERT_NE(state.subEmitterRequests, nullptr);
    // Zero initialisation leaves the sub-emitter index at 0, which names the one child in the
    // list.
    SubEmitterRequest request = {};
    request.position[0] = 3.0f;
    request.velocity[1] = 2.0f;
    request.kind = kParticleSubEmitterBirth;
    request.count = 3;
    request.stepLength = 0.02f;
    // The request is placed after preparation because the array exists only from then until the
    // finish frees it.
    parent->GetState().subEmitterRequests[0] = request;
    parent->GetState().subEmitterRequestCount = 1;
    parent->UpdateJob(0.02f, 0, false, false);
    parent->FinishUpdate();
    EXPECT_EQ(state.subEmitterRequests, nullptr) << "freed by the finish";
    EXPECT_EQ(child->GetParticleCount(), 3u);
    EXPECT_TRUE(child->IsPlaying());
    // The child is playing and in the update list so that its three particles age, but it stays
    // barred from emitting on its own.
    EXPECT_TRUE(child->GetState().stopEmitting);
    EXPECT_NE(child->GetUpdateListIndex(), -1);

    // A request that names no listed sub-emitter is dropped.
    parent->PrepareUpdate(0.02f);
    // With one snapshot only index 0 is valid, so 1 lies just past the end and must not reach any
    // system.
    request.subEmitterIndex = 1;
    parent->GetState().subEmitterRequests[0] = request;
    parent->GetState().subEmitterRequestCount = 1;
    parent->ProcessSubEmitterRequests();
    EXPECT_EQ(child->GetParticleCount(), 3u);
    // Takes the place of the finish here, because the requests were processed directly and the
    // data from the preparation still has to be released.
    parent->ReleaseUpdateData();

    // A huge rate caps the estimate at 1024.
    child->GetEmissionModule().rate.scalar = 1.0e6f;
    EXPECT_EQ(child->EstimateSubEmitterRequests(2, 0.1f), 1024u);
}

// With no module enabled, the drawn colours and sizes equal the stored start values, and the
// texture sheet counts as a single tile.
TEST_F(Particles_ParticleSystemUpdate, RenderAttributesCopyTheStartValues)
{
    ParticleSystem* system = world->AddSystem(*world->MakeNode("render"), nullptr);
    FillAges(*system, {1.0f, 2.0f, 3.0f});
    system->GetBuffer().size[0][2] = 7.0f;
    uint32_t colors[3] = {};
    float sizes[3] = {};
    // Only the first size axis is requested; the null entries stand for axes the caller does not
    // want.
    float* sizeArrays[3] = {sizes, nullptr, nullptr};
    system->EvaluateRenderAttributes(colors, sizeArrays);
    EXPECT_EQ(colors[1], ColorRGBA32(1, 2, 3, 4).GetUInt32());
    EXPECT_EQ(sizes[2], 7.0f);
    int x = 0, y = 0;
    system->GetTextureSheetTiles(x, y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);
}

// The result depends on the order: the initial module clears the old angular velocity, the
// velocity module sets the animated velocity, and rotation by speed then reads the speed that
// results.
TEST_F(Particles_ParticleSystemUpdate, StepModulesRunInTheirOrder)
{
    // Velocity over lifetime (0, 2, 0) in world space on a moving system,
    // rotation over lifetime 1 rad/s, rotation by speed read at speed 2 of
    // range (0, 4) after the velocity module's share of the step.
    ParticleSystem* system = world->AddSystem(*world->MakeNode("steps"), nullptr);
    FillAges(*system, {10.0f, 20.0f});
    ParticleBuffer& b = system->GetBuffer();
    VelocityModule& velocity = static_cast<VelocityModule&>(system->GetModule(kParticleVelocityModule));
    velocity.enabled = true;
    velocity.y.scalar = 2.0f;
    velocity.y.BuildPolynomials();
    velocity.inWorldSpace = true;
    RotationModule& rotation = *b.sharedModules.rotation;
    rotation.enabled = true;
    rotation.curve.scalar = 1.0f;
    rotation.curve.BuildPolynomials();
    RotationBySpeedModule& bySpeed = *b.sharedModules.rotationBySpeed;
    bySpeed.enabled = true;
    bySpeed.range = Vector2f(0.0f, 4.0f);
    bySpeed.curve.minMaxState = kMMCCurve;
    bySpeed.curve.scalar = 3.0f;
    MinMaxCurve::SetLinearRampCurve(bySpeed.curve.maxCurve, bySpeed.curve.maxPolynomial);
    bySpeed.curve.BuildPolynomials();
    b.sharedModules.initial->randomizeRotationDirection = 0.0f;
    system->UpdateOptionalArrays();
    ASSERT_TRUE(b.usesAngularVelocity);
    // A leftover value that the step must discard; if it were kept, the result would be 11.5. It
    // is written only after the optional arrays were updated, since angular velocity is in use
    // only from then on.
    b.angularVelocity[2][0] = b.angularVelocity[2][1] = 9.0f;
    system->ApplyStepModules(0, 2, 0.1f);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(b.animatedVelocity[1][i], 2.0f);
        // 1 + 3 * (2 / 4), all turning forward (share 0), the old value
        // cleared by the initial module.
        EXPECT_FLOAT_EQ(b.angularVelocity[2][i], 2.5f) << i;
    }
    // Separate axes ask for three rotations and three sizes.
    EXPECT_FALSE(b.uses3DRotation);
    rotation.separateAxes = true;
    b.sharedModules.size->enabled = true;
    b.sharedModules.size->separateAxes = true;
    system->UpdateOptionalArrays();
    EXPECT_TRUE(b.uses3DRotation);
    EXPECT_TRUE(b.uses3DSize);
}

// Modules that affect drawing write to the output arrays and leave the buffer's start values
// alone, so repeated evaluation does not build up.
TEST_F(Particles_ParticleSystemUpdate, RenderModulesChangeTheDrawnColoursSizesAndSheet)
{
    ParticleSystem* system = world->AddSystem(*world->MakeNode("drawn"), nullptr);
    // Ages 0 and 100 select the two ends of the gradient and of the sheet animation.
    FillAges(*system, {0.0f, 100.0f});
    ParticleBuffer& b = system->GetBuffer();
    b.color[0] = b.color[1] = ColorRGBA32(255, 255, 255, 255);
    ColorModule& color = *b.sharedModules.color;
    color.enabled = true;
    color.gradient.maxGradient.key[0] = ColorRGBA32(255, 0, 0, 255);
    color.gradient.maxGradient.key[1] = ColorRGBA32(0, 0, 255, 255);
    SizeModule& size = *b.sharedModules.size;
    size.enabled = true;  // the default curve: 1 at every age, times 3
    size.curve.scalar = 3.0f;
    size.curve.BuildPolynomials();
    UVModule& uv = *b.sharedModules.uv;
    uv.enabled = true;
    uv.tilesX = 2;
    uv.tilesY = 3;
    uint32_t colors[2] = {};
    float sizes[2] = {};
    // Starts at -1, outside the expected results, so an entry that was never written would be
    // noticed.
    float sheet[2] = {-1.0f, -1.0f};
    float* sizeArrays[3] = {sizes, nullptr, nullptr};
    system->EvaluateRenderAttributes(colors, sizeArrays, sheet);
    EXPECT_EQ(ColorRGBA32(colors[0]), ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(ColorRGBA32(colors[1]), ColorRGBA32(0, 0, 255, 255));
    EXPECT_EQ(b.color[0], ColorRGBA32(255, 255, 255, 255)) << "the start colour stays";
    EXPECT_FLOAT_EQ(sizes[0], 3.0f);
    EXPECT_FLOAT_EQ(sizes[1], 3.0f);
    EXPECT_EQ(b.size[0][1], 1.0f);
    EXPECT_EQ(sheet[0], 0.0f);
    // The position in the sheet stays below 1 at the end of life. With 2 x 3 = 6 tiles, 0.9999 x 6
    // = 5.9994 still falls in the last tile, index 5, while 1 would give 6.
    EXPECT_FLOAT_EQ(sheet[1], 0.9999f);
    int x = 0, y = 0;
    system->GetTextureSheetTiles(x, y);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 3);
    // The size pad of the bounds grows with the size module's largest value.
    EXPECT_EQ(size.GetMaxMultiplier(false), 3.0f);
}

// Reading stored data repairs invalid module settings and keeps valid ones; a reset puts the
// defaults back.
TEST_F(Particles_ParticleSystemUpdate, ResetRestoresTheModulesOverLifeAndReadsCorrectThem)
{
    ParticleSystem* system = world->AddSystem(*world->MakeNode("reset"), nullptr);
    ParticleBuffer& b = system->GetBuffer();
    b.sharedModules.uv->tilesX = 9;
    // An empty speed range has no width to divide by when a speed is mapped into it, so reading
    // moves the lower end down by 0.001.
    b.sharedModules.colorBySpeed->range = Vector2f(2.0f, 2.0f);
    VelocityModule& velocity = static_cast<VelocityModule&>(system->GetModule(kParticleVelocityModule));
    velocity.x.scalar = 6.0f;
    // A stored system is corrected as it is read.
    b.sharedModules.uv->tilesY = 0;
    const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*system);
    ParticleSystem* copy = world->AddSystem(*world->MakeNode("copy"), nullptr);
    MemoryCacheReader reader(bytes.data(), bytes.size());
    BinaryReadTransfer transfer(kNoTransferOptions);
    transfer.GetCachedReader().Init(&reader, 0, bytes.size());
    copy->Transfer_BinaryRead(transfer);
    ASSERT_FALSE(transfer.GetCachedReader().HasFailed());
    // The valid tile count of 9 comes through unchanged, which shows that the correction touches
    // only what is out of range.
    EXPECT_EQ(copy->GetBuffer().sharedModules.uv->tilesX, 9);
    EXPECT_EQ(copy->GetBuffer().sharedModules.uv->tilesY, 1);
    EXPECT_EQ(copy->GetBuffer().sharedModules.colorBySpeed->range.x, 2.0f - 0.001f);

    system->Reset();
    // The references taken before the reset are read again here, so the reset must change the
    // existing modules in place.
    EXPECT_EQ(b.sharedModules.uv->tilesX, 1);
    EXPECT_EQ(b.sharedModules.colorBySpeed->range.x, 0.0f);
    EXPECT_EQ(velocity.x.scalar, 0.0f);
}
