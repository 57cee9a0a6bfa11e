// Particle systems through whole player-loop frames (no rendering), with the
// player's time manager as the particles' clock.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Runtime/Core/GameObjects/DelayedCallManager.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Particles/Testing/ParticleWorld.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerLoopServices.h"
#include "Runtime/Player/Testing/PlayerLoopServicesScope.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Player/Services/PlayerLoopHookTable.h"
#include "Runtime/Player/Services/TimeManager.h"

namespace
{
// Clock reading in seconds for the time manager. SetUp puts it at 10 and only Frame moves it, so
// frame lengths do not depend on the machine's speed.
double s_ParticleFrameClock = 0.0;

// The time manager takes a plain function as its clock, which is why the reading sits in a static
// and not in the fixture.
double ReadParticleFramesClock()
{
    return s_ParticleFrameClock;
}

// What the begin hook left: whether jobs were in flight and the collision
// system's time, read the moment the hook returned.
struct BeginObservation
{
    bool jobsScheduled = false;
    // The negative start value stays until the hook has run, so a missed reading cannot pass for a
    // positive time.
    float collidingTime = -1.0f;
    // Tells a hook that ran and found no jobs from a hook that was not called, since jobsScheduled
    // is false in both cases.
    int calls = 0;
};
BeginObservation s_Observed;
// The observing hook dereferences this without a check, so it must point to a live system before a
// frame runs with that hook in place.
ParticleSystem* s_Colliding = nullptr;

// Runs the module's real begin step, then takes its readings before later hooks of the same frame
// can finish the remaining jobs.
void ObservedBeginUpdate()
{
    ParticlesModule::BeginUpdate();
    s_Observed.jobsScheduled = GetParticleSystemManager().jobsScheduled;
    s_Observed.collidingTime = s_Colliding->GetTime();
    ++s_Observed.calls;
}

// Runs whole player-loop frames over a particle world with a hand-driven clock. The loop works on
// global state (hook table, loop state, managers, interfaces), so SetUp saves what it replaces and
// TearDown puts it back, which keeps one test from leaking into the next.
class Player_ParticleFrames : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The live table is replaced by a default one, so hooks set by earlier code do not run in
        // these frames. InitializeInterface below then has to set the particle hooks again.
        m_SavedHooks = GetPlayerLoopHookTable();
        GetPlayerLoopHookTable() = PlayerLoopHookTable();
        m_SavedState = GetPlayerLoopState();
        GetPlayerLoopState() = PlayerLoopState{};
        world = std::make_unique<particlestest::ParticleWorld>(2);
        // The particles read the player's time manager.
        m_PreviousClock = SetParticleFrameClockSource(nullptr);
        m_PreviousTimeInterface = GetTimeManagerInterface();
        time = new TimeManager(kMemBaseObject, ObjectCreationMode::CreateDefault);
        // The clock value and its function are set before ResetTime, so that the reset starts from
        // 10.0 and the first frame has no jump in time.
        s_ParticleFrameClock = 10.0;
        time->SetClock(&ReadParticleFramesClock);
        time->ResetTime(true);
        GetManagerContext().SetManager(ManagerContext::kTimeManager, time);
        delayedCalls = new DelayedCallManager(kMemBaseObject, ObjectCreationMode::CreateDefault);
        m_PreviousDelayedCalls = SetDelayedCallManager(delayedCalls);
        m_PreviousParticles = GetIParticleSystem();
        ParticlesModule::InitializeInterface();
        m_Services = std::make_unique<playerlooptest::EmptyLoopServices>();
        s_Observed = BeginObservation();
    }

    void TearDown() override
    {
        m_Services.reset();
        ParticlesModule::CleanupInterface();
        SetIParticleSystem(m_PreviousParticles);
        world.reset();
        // Pending calls are dropped and the globals let go of both managers before the two objects
        // are deleted.
        delayedCalls->ClearAll();
        SetDelayedCallManager(m_PreviousDelayedCalls);
        GetManagerContext().SetManager(ManagerContext::kTimeManager, nullptr);
        delete delayedCalls;
        delete time;
        SetTimeManagerInterface(m_PreviousTimeInterface);
        SetParticleFrameClockSource(m_PreviousClock);
        GetPlayerLoopState() = m_SavedState;
        GetPlayerLoopHookTable() = m_SavedHooks;
        s_Colliding = nullptr;
    }

    // Moves the clock first and then runs one loop, so the step belongs to this frame: Frame(0.05)
    // after SetUp takes the clock from 10.0 to 10.05.
    void Frame(double seconds)
    {
        s_ParticleFrameClock += seconds;
        PlayerLoop(false, false, nullptr);
    }

    std::unique_ptr<particlestest::ParticleWorld> world;
    TimeManager* time = nullptr;
    DelayedCallManager* delayedCalls = nullptr;

private:
    PlayerLoopHookTable m_SavedHooks;
    PlayerLoopState m_SavedState{};
    ParticleFrameClockSource m_PreviousClock = nullptr;
    TimeManagerInterface* m_PreviousTimeInterface = nullptr;
    DelayedCallManager* m_PreviousDelayedCalls = nullptr;
    IParticleSystem* m_PreviousParticles = nullptr;
    std::unique_ptr<playerlooptest::EmptyLoopServices> m_Services;
};
}  // namespace

TEST_F(Player_ParticleFrames, CollisionSystemsFinishInTheBeginHookAndTimeScaleZeroSchedulesNothing)
{
    // Both emit through their own modules.
    s_Colliding = world->AddModuleSystem(*world->MakeNode("colliding"), [](ParticleSystem& s) {
        s.GetModule(kParticleCollisionModule).enabled = true;
    });
    ParticleSystem* plain = world->AddModuleSystem(*world->MakeNode("plain"));
    ASSERT_TRUE(GetPlayerLoopHookTable().IsSet(kHookParticlesBegin));
    // Replaces the real hook that the assertion above found installed. It comes after s_Colliding
    // is set, because the wrapper reads that system in the first frame.
    GetPlayerLoopHookTable().SetHook(kHookParticlesBegin, &ObservedBeginUpdate);

    Frame(0.0);
    Frame(0.0);
    // Each frame overwrites the observation, so the checks below see this 0.05 second frame; only
    // the call count adds up over all three.
    Frame(0.05);
    ASSERT_GT(s_Observed.calls, 0);
    EXPECT_TRUE(s_Observed.jobsScheduled) << "the plain group runs on past the begin hook";
    EXPECT_GT(s_Observed.collidingTime, 0.0f) << "the collision group is done when the hook returns";
    // Equal times after the whole frame mean that the collision system was not advanced a second
    // time after the begin hook.
    EXPECT_EQ(s_Colliding->GetTime(), s_Observed.collidingTime);
    EXPECT_EQ(plain->GetTime(), s_Colliding->GetTime()) << "the finish hook completed the plain group";
    EXPECT_FALSE(GetParticleSystemManager().jobsScheduled);
    const float before = plain->GetTime();
    const size_t particles = plain->GetParticleCount();

    // Time scale 0: the frame's delta time is 0, no job is scheduled.
    time->SetTimeScale(0.0f);
    // Cleared so that the count of 2 covers just the paused frames and a leftover true from the
    // earlier run cannot hide the result.
    s_Observed = BeginObservation();
    Frame(0.1);
    Frame(0.1);
    EXPECT_EQ(s_Observed.calls, 2);
    EXPECT_FALSE(s_Observed.jobsScheduled);
    EXPECT_EQ(plain->GetTime(), before);
    EXPECT_EQ(plain->GetParticleCount(), particles);

    time->SetTimeScale(1.0f);
    // Time moves on again once the scale is back at 1, so the pause left nothing stuck.
    Frame(0.05);
    EXPECT_GT(plain->GetTime(), before);
}

TEST_F(Player_ParticleFrames, DefaultSystemEmitsThroughItsOwnModules)
{
    ParticleSystem* sparks = world->AddModuleSystem(*world->MakeNode("sparks"));
    Frame(0.0);
    // 64 steps of 1/64 make exactly one second. The step is a power of two, so adding it to the
    // clock brings in no rounding error.
    for (int frame = 0; frame < 64; ++frame)
        Frame(1.0 / 64.0);
    // Jobs must be finished before the buffer's arrays are read directly below.
    ParticleSystem::SyncJobs(false);
    // Rate 10 for about a second; each particle leaves the unit disc at
    // speed 5 within 25 degrees of the emitter's z axis.
    const ParticleBuffer& b = sparks->GetBuffer();
    // Rate 10 over one second gives 10 particles; 9 also passes, as the last one may just miss the
    // end of the second.
    EXPECT_GE(b.GetCount(), 9u);
    EXPECT_LE(b.GetCount(), 10u);
    for (size_t i = 0; i < b.GetCount(); ++i)
    {
        const Vector3f velocity(b.velocity[0][i], b.velocity[1][i], b.velocity[2][i]);
        EXPECT_NEAR(Magnitude(velocity), 5.0f, 1e-4f);
        // A direction within 25 degrees of the axis keeps at least cos 25, about 0.906, of the
        // speed along z: 5 x 0.906 is about 4.53. The small tolerance covers float rounding.
        EXPECT_GE(velocity.z, 5.0f * std::cos(25.0f * 3.1415927f / 180.0f) - 1e-4f);
        EXPECT_GT(b.position[2][i], 0.0f);
    }
}
