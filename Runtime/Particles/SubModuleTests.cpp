/*
 * Tests sub-emitters with real systems in a test world: a parent emits one burst, and its
 * particles trigger children that emit only through requests. Most checks run whole frames, call
 * SyncJobs and then count the child's particles. Where the requests themselves matter,
 * UpdateWithoutFinish stops before they are handed over, and the test calls FinishUpdate once it
 * has read them. Child particles live far longer than the tests run, so a child's count is the
 * total it has emitted.
 */
#include <functional>
#include <set>
#include <vector>

#include "Runtime/Particles/EmissionModule.h"
#include "Runtime/Particles/InitialModule.h"
#include "Runtime/Particles/SubModule.h"
#include "Runtime/Particles/Testing/ParticleTestSupport.h"

namespace
{
using particlestest::ParticleTest;

// The polynomials are rebuilt because they depend on scalar.
void SetSubScalar(MinMaxCurve& curve, float value)
{
    curve.scalar = value;
    curve.BuildPolynomials();
}

class Particles_SubModule : public ParticleTest
{
protected:
    // A child that only emits when asked: no rate, one burst of lo..hi
    // (none when lo is negative), long-lived particles.
    ParticleSystem* Child(const char* name, int32_t lo, int32_t hi, float rate = 0.0f, float startDelay = 0.0f,
                          bool looping = true)
    {
        return world->AddModuleSystem(*world->MakeNode(name), [&](ParticleSystem& s) {
            // Keeps the child from starting by itself, so its particles come from the parent's
            // requests.
            s.GetMainSettings().playOnAwake = false;
            s.GetMainSettings().looping = looping;
            s.GetMainSettings().lengthInSec = 1.0f;
            s.SetStartDelay(startDelay);
            EmissionModule& emission = s.GetEmissionModule();
            SetSubScalar(emission.rate, rate);
            // With a negative lo the burst count is 0, so the values written to cnt and cntmax
            // below are not used.
            emission.m_BurstCount = lo >= 0 ? 1 : 0;
            emission.cnt[0] = lo;
            emission.cntmax[0] = hi;
            emission.time[0] = 0.0f;
            SetSubScalar(s.GetInitialModule().startLifetime, 100.0f);
            // Far above what the tests emit, so this limit cannot hide a wrong count.
            s.GetInitialModule().maxNumParticles = 100000;
        });
    }

    // A parent emitting one burst of count particles at time 0 that live
    // for lifetime seconds, through its own modules.
    ParticleSystem* Parent(const char* name, uint32_t count, float lifetime,
                           const std::function<void(SubModule&)>& references)
    {
        return world->AddModuleSystem(*world->MakeNode(name), [&](ParticleSystem& s) {
            EmissionModule& emission = s.GetEmissionModule();
            SetSubScalar(emission.rate, 0.0f);
            emission.m_BurstCount = 1;
            emission.cnt[0] = emission.cntmax[0] = static_cast<int32_t>(count);
            emission.time[0] = 0.0f;
            SetSubScalar(s.GetInitialModule().startLifetime, lifetime);
            s.GetInitialModule().maxNumParticles = 100000;
            // The cycle is much longer than the tests, so the burst at time 0 comes only once.
            s.GetMainSettings().lengthInSec = 100.0f;
            SubModule& sub = static_cast<SubModule&>(s.GetModule(kParticleSubModule));
            // SubModule starts disabled, so setting references alone would not be enough.
            sub.enabled = true;
            references(sub);
        });
    }

    // One update of the system outside the hooks, its requests left in its
    // state for inspection (the caller finishes it).
    void UpdateWithoutFinish(ParticleSystem& system, float dt)
    {
        // PrepareUpdate has to come before the job. FinishUpdate is left out because it passes the
        // requests on to the children.
        system.PrepareUpdate(dt);
        system.UpdateJob(dt, 0, false, false);
    }
};
}  // namespace

TEST_F(Particles_SubModule, IndicesCountOnlyLiveSystems)
{
    ParticleSystem* a = Child("a", 1, 1);
    ParticleSystem* b = Child("b", 1, 1);
    ParticleSystem* gone = Child("gone", 1, 1);
    SubModule sub;
    sub.subEmitterBirth1 = PPtr<ParticleSystem>(a);
    sub.subEmitterCollision = PPtr<ParticleSystem>(gone);
    sub.subEmitterCollision1 = PPtr<ParticleSystem>(b);
    sub.subEmitterDeath1 = PPtr<ParticleSystem>(b);
    // Deleted only after the reference was made, so the reference once named a live system and now
    // resolves to null.
    DeleteObject(gone);
    ParticleSystem* out[2] = {};
    EXPECT_EQ(sub.GetSubEmitters(kParticleSubEmitterBirth, out), 1);
    EXPECT_EQ(out[0], a);
    EXPECT_EQ(sub.GetSubEmitters(kParticleSubEmitterCollision, out), 1);
    EXPECT_EQ(out[0], b) << "the destroyed first reference leaves no gap";
    EXPECT_EQ(sub.GetSubEmitters(kParticleSubEmitterDeath, out), 1);
    EXPECT_EQ(out[0], b);
    // A kind outside the three known ones returns 0 instead of reading past the fields.
    EXPECT_EQ(sub.GetSubEmitters(7, out), 0);
    ParticleSystem* all[SubModule::kReferenceCount] = {};
    // The three are a, b and b again: the system used for both collision and death is counted for
    // each reference.
    EXPECT_EQ(sub.GetAllSubEmitters(all), 3);
}

TEST_F(Particles_SubModule, DeathBurstsOfTheChildsFirstBurst)
{
    // 5..5: exactly five per dead parent particle; only the second death
    // reference set, acting as index 0.
    ParticleSystem* five = Child("five", 5, 5);
    ParticleSystem* parent = Parent("parent", 12, 0.1f, [&](SubModule& sub) {
        sub.subEmitterDeath1 = PPtr<ParticleSystem>(five);
    });
    // Ten frames of 0.02 s make 0.2 s, twice the parent's lifetime of 0.1 s, so all 12 particles
    // have died and left 12 * 5 = 60.
    for (int frame = 0; frame < 10; ++frame)
        world->Frame(0.02f);
    // The jobs may still be running after a frame, so they are synced before the counts are read.
    ParticleSystem::SyncJobs(false);
    EXPECT_EQ(parent->GetParticleCount(), 0u);
    EXPECT_EQ(five->GetParticleCount(), 60u);

    // 3..6: 3, 4 or 5 per death, never 6; each request drawn afresh.
    ParticleSystem* range = Child("range", 3, 6);
    ParticleSystem* ranged = Parent("ranged", 60, 0.5f, [&](SubModule& sub) {
        sub.subEmitterDeath = PPtr<ParticleSystem>(range);
    });
    world->Frame(0.02f);
    ParticleSystem::SyncJobs(false);
    ASSERT_EQ(ranged->GetParticleCount(), 60u);
    // At 99.9 percent of 0.5 s only 0.0005 s is left, so the next step of 0.02 s kills all 60
    // particles at once.
    for (size_t i = 0; i < 60; ++i)
        ranged->GetBuffer().agePercent[i] = 99.9f;
    UpdateWithoutFinish(*ranged, 0.02f);
    const ParticleSystemState& state = ranged->GetState();
    // One request per death: the child's smallest burst is 3, so none is dropped for a count of 0.
    ASSERT_EQ(state.subEmitterRequestCount, 60u);
    std::set<uint32_t> counts;
    for (uint32_t r = 0; r < state.subEmitterRequestCount; ++r)
    {
        const SubEmitterRequest& request = state.subEmitterRequests[r];
        EXPECT_EQ(request.kind, kParticleSubEmitterDeath);
        EXPECT_EQ(request.subEmitterIndex, 0);
        EXPECT_EQ(request.stepLength, 0.0001f);
        EXPECT_EQ(request.intervalEndTime, 0.0001f);
        counts.insert(request.count);
    }
    // The upper end is left out when the two ends differ, while 5..5 above still gives five. Using
    // a set over 60 draws checks both that 6 never comes and that 3, 4 and 5 all do.
    EXPECT_EQ(counts, (std::set<uint32_t>{3, 4, 5}));
    // Completes the update begun above before more frames run on this system.
    ranged->FinishUpdate();

    // A child without bursts: nothing on death.
    ParticleSystem* none = Child("none", -1, 0);
    ParticleSystem* quiet = Parent("quiet", 8, 0.05f, [&](SubModule& sub) {
        sub.subEmitterDeath = PPtr<ParticleSystem>(none);
    });
    // Six frames make 0.12 s, well past the lifetime of 0.05 s, so the deaths did happen and an
    // empty child means that they asked for nothing.
    for (int frame = 0; frame < 6; ++frame)
        world->Frame(0.02f);
    ParticleSystem::SyncJobs(false);
    EXPECT_EQ(quiet->GetParticleCount(), 0u);
    EXPECT_EQ(none->GetParticleCount(), 0u);
}

TEST_F(Particles_SubModule, BirthEmissionWaitsForTheStartDelayAndStopsAfterACycle)
{
    // Rate 50 per second, 2 s start delay: nothing from a parent particle
    // younger than 2 s.
    ParticleSystem* delayed = Child("delayed", -1, 0, 50.0f, 2.0f);
    ParticleSystem* parent = Parent("parent", 1, 10.0f, [&](SubModule& sub) {
        sub.subEmitterBirth = PPtr<ParticleSystem>(delayed);
    });
    // 95 frames of 0.02 s bring the parent particle to 1.9 s, just short of the delay.
    for (int frame = 0; frame < 95; ++frame)
        world->Frame(0.02f);
    ParticleSystem::SyncJobs(false);
    ASSERT_EQ(parent->GetParticleCount(), 1u);
    EXPECT_EQ(delayed->GetParticleCount(), 0u) << "parent particle 1.9 s old";
    // Twenty more frames bring it to 2.3 s, 0.3 s past the delay: 0.3 * 50 = 15 particles. The
    // tolerance allows for steps that fall across the start.
    for (int frame = 0; frame < 20; ++frame)
        world->Frame(0.02f);
    ParticleSystem::SyncJobs(false);
    // About 0.3 s of emission at 50 per second.
    EXPECT_NEAR(static_cast<double>(delayed->GetParticleCount()), 15.0, 2.0);

    // A child of a 1 s cycle that does not loop emits for 1 s of its parent
    // particle's life; a looping one emits for the whole life.
    ParticleSystem* once = Child("once", -1, 0, 50.0f, 0.0f, false);
    ParticleSystem* looping = Child("looping", -1, 0, 50.0f, 0.0f, true);
    Parent("parent2", 1, 10.0f, [&](SubModule& sub) {
        sub.subEmitterBirth = PPtr<ParticleSystem>(once);
        sub.subEmitterBirth1 = PPtr<ParticleSystem>(looping);
    });
    // 150 frames make 3 s: the child that does not loop stops after 1 s with 50 particles, and the
    // looping one reaches 3 * 50 = 150. Both hang on the same parent particle, so this also shows
    // that their carries are kept apart.
    for (int frame = 0; frame < 150; ++frame)
        world->Frame(0.02f);
    ParticleSystem::SyncJobs(false);
    EXPECT_NEAR(static_cast<double>(once->GetParticleCount()), 50.0, 2.0);
    EXPECT_NEAR(static_cast<double>(looping->GetParticleCount()), 150.0, 3.0);
}

TEST_F(Particles_SubModule, RequestsBeyondTheFramesCapacityAreDropped)
{
    ParticleSystem* child = Child("child", 5, 5);
    // The burst has to be larger than kMaxSubEmitterRequests for anything to be dropped. The long
    // lifetime leaves it to the test when the particles die.
    ParticleSystem* parent = Parent("parent", 2000, 100.0f, [&](SubModule& sub) {
        sub.subEmitterDeath = PPtr<ParticleSystem>(child);
    });
    world->Frame(0.02f);
    ParticleSystem::SyncJobs(false);
    ASSERT_EQ(parent->GetParticleCount(), 2000u);
    // Puts all particles at the end of their life, so their deaths compete for room in a single
    // update.
    for (size_t i = 0; i < 2000; ++i)
        parent->GetBuffer().agePercent[i] = 100.0f;
    UpdateWithoutFinish(*parent, 0.02f);
    // All parents die, including those whose request found no room; a full array does not hold
    // back a kill.
    EXPECT_EQ(parent->GetParticleCount(), 0u);
    EXPECT_EQ(parent->GetState().subEmitterRequestCapacity, ParticleSystem::kMaxSubEmitterRequests);
    EXPECT_EQ(parent->GetState().subEmitterRequestCount, ParticleSystem::kMaxSubEmitterRequests);
    parent->FinishUpdate();
    // Each request that was kept gives its full burst of five, so the dropped ones are the only
    // loss.
    EXPECT_EQ(child->GetParticleCount(), 5u * ParticleSystem::kMaxSubEmitterRequests);
}
