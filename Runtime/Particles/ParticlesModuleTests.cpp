/*
 * Drives the particles module through the entry points the engine uses: the two player-loop hooks,
 * the scene-load event, the culling callback and the published interface. The fixture tests set a
 * test clock and then check the manager's flags, list and budgets, or the state of single systems.
 * The later tests build their own worlds to compare runs with different worker counts, to mix
 * script calls with running jobs and to check where automatic seeds start. Particle state is read
 * after a sync, because plain update jobs may still be running when the begin hook returns.
 */
#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"
#include "Runtime/Particles/SubModule.h"
#include "Runtime/Particles/Testing/ParticleTestSupport.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"

namespace
{
using particlestest::ParticleTest;
using particlestest::ParticleWorld;

// The budget tests need systems with an exact particle count, so the helper below fills the buffer
// directly instead of emitting.
class Particles_ParticlesModule : public ParticleTest
{
protected:
    ParticleSystemManager& Manager() { return GetParticleSystemManager(); }

    // A listed system holding count particles of the given collision set-up.
    ParticleSystem* CollidingSystem(size_t count, int32_t quality)
    {
        ParticleSystem* system = world->AddSystem(*world->MakeNode("colliding"), nullptr);
        CollisionModule& collision = system->GetCollisionModule();
        collision.enabled = true;
        collision.type = CollisionModule::kTypeWorld;
        collision.quality = quality;
        // The capacity is rounded up to a multiple of 64: 10 particles reserve 64 and 70 reserve
        // 128.
        system->GetBuffer().Reserve(((count + 63) / 64) * 64);
        system->GetBuffer().Resize(count);
        return system;
    }
};

// Every particle byte of the systems, in order.
std::vector<uint8_t> Snapshot(const std::vector<ParticleSystem*>& systems)
{
    // Everything goes into one flat byte list, so two runs can be compared bit for bit, with no
    // tolerance for rounding.
    std::vector<uint8_t> bytes;
    auto append = [&bytes](const void* data, size_t size) {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    };
    for (ParticleSystem* system : systems)
    {
        const ParticleBuffer& b = system->GetBuffer();
        const size_t n = b.GetCount();
        // The count goes first, so runs with different numbers of particles differ even where the
        // remaining bytes would match.
        append(&n, sizeof(n));
        for (int axis = 0; axis < 3; ++axis)
        {
            append(b.position[axis].data(), n * sizeof(float));
            append(b.velocity[axis].data(), n * sizeof(float));
        }
        // Ages and seeds are included because two runs could agree on positions and still differ
        // in what the next frame would do.
        append(b.agePercent.data(), n * sizeof(float));
        append(b.randomSeed.data(), n * sizeof(uint32_t));
        append(&system->GetState().boundsMin, sizeof(Vector3f));
        append(&system->GetState().boundsMax, sizeof(Vector3f));
        const float time = system->GetTime();
        append(&time, sizeof(time));
    }
    return bytes;
}

// One scene of moving and still systems stepped for a number of frames.
std::vector<uint8_t> RunScene(unsigned workers)
{
    ParticleWorld scene(workers);
    std::vector<ParticleSystem*> systems;
    std::vector<Transform*> nodes;
    // The remainders by 2, 3, 4, 5 and 7 give neighbouring systems different mixes of settings.
    // Rates run from 20 to 319, so the jobs differ in size and can finish in another order than
    // they started.
    for (int i = 0; i < 24; ++i)
    {
        Transform* node = scene.MakeNode("scene");
        node->SetPosition(Vector3f(static_cast<float>(i), 0.0f, 0.0f));
        nodes.push_back(node);
        systems.push_back(scene.AddModuleSystem(*node, [i](ParticleSystem& s) {
            s.GetEmissionModule().rate.scalar = 20.0f + 13.0f * static_cast<float>(i);
            s.GetInitialModule().startLifetime.scalar = 0.5f + 0.1f * static_cast<float>(i % 7);
            s.GetInitialModule().gravityModifier = static_cast<float>(i % 3);
            s.GetInitialModule().maxNumParticles = 200 + 50 * (i % 5);
            s.GetMainSettings().moveWithTransform = (i % 2) == 0;
            s.GetMainSettings().looping = (i % 4) != 3;
            s.GetMainSettings().lengthInSec = 1.0f + static_cast<float>(i % 3);
            // Explicit seeds keep the runs comparable; an automatic seed could differ from one run
            // to the next.
            s.GetMainSettings().randomSeed = 1000u + static_cast<uint32_t>(i);
            // Systems 0, 5, 10, 15 and 20 get a trigger module and so update on the main thread,
            // while the other 19 are plain jobs.
            if (i % 5 == 0)
                s.GetModule(kParticleTriggerModule).enabled = true;
        }));
    }
    // Frames 6, 13, 20, 27 and 34 last 0.1 s and the other 35 last 1/60 s, about 1.08 s in all.
    // That is longer than the shortest start lifetime of 0.5 s.
    for (int frame = 0; frame < 40; ++frame)
    {
        for (size_t i = 0; i < nodes.size(); ++i)
            nodes[i]->SetPosition(Vector3f(static_cast<float>(i), 0.05f * static_cast<float>(frame), 0.0f));
        scene.Frame(frame % 7 == 6 ? 0.1f : 1.0f / 60.0f);
    }
    // No job may still be writing when the snapshot reads the buffers.
    ParticleSystem::SyncJobs(true);
    return Snapshot(systems);
}
}  // namespace

TEST_F(Particles_ParticlesModule, StartUpFillsTheHooksAndTheRenderCallback)
{
    EXPECT_TRUE(GetPlayerLoopHookTable().IsSet(kHookParticlesBegin));
    EXPECT_TRUE(GetPlayerLoopHookTable().IsSet(kHookParticlesFinish));
    EXPECT_TRUE(GetRendererCullCallbacks(kRendererParticle)->Contains(&ParticlesModule::RenderTimeCallback));
    EXPECT_TRUE(GetEngineEventCallbackTable().levelLoaded.Contains(&ParticlesModule::OnSceneLoadIntegrated));
    // This is kInitialCapacity, reserved by the manager's constructor.
    EXPECT_EQ(Manager().systems.capacity(), 32u);
}

TEST_F(Particles_ParticlesModule, AZeroDeltaTimeDoesNothing)
{
    ParticleSystem* system = world->AddModuleSystem(*world->MakeNode("paused"));
    world->Frame(0.0f);
    EXPECT_FALSE(Manager().jobsScheduled);
    EXPECT_EQ(system->GetTime(), 0.0f);
    EXPECT_EQ(system->GetParticleCount(), 0u);
    // BeginUpdate returns on a zero delta before it reaches PrepareUpdate, so the first-update
    // mark is untouched.
    EXPECT_TRUE(system->GetState().firstUpdate) << "not even prepared";
    // A later frame with a real delta emits, which shows that the paused frame did not drop the
    // system from the list.
    world->Frame(0.1f);
    EXPECT_GT(system->GetParticleCount(), 0u);
}

TEST_F(Particles_ParticlesModule, SystemsWithoutAnActiveGameObjectAreDroppedAndTheMovedOneIsExamined)
{
    // These two have no game object, so the begin pass has to remove both. They are listed ahead
    // of the active system to force a move within the list.
    ParticleSystem* loose1 = world->Make<ParticleSystem>();
    ParticleSystem* loose2 = world->Make<ParticleSystem>();
    loose1->AddToUpdateList();
    loose2->AddToUpdateList();
    ParticleSystem* active = world->AddSystem(*world->MakeNode("active"), nullptr);
    ASSERT_EQ(Manager().systems.size(), 3u);
    // Removing the first slot brings the active system there from the end. The loop looks at slot
    // 0 again, keeps it, and then removes the second loose system from slot 1.
    world->Frame(0.02f);
    ASSERT_EQ(Manager().systems.size(), 1u);
    EXPECT_EQ(Manager().systems[0], active);
    EXPECT_EQ(loose1->GetUpdateListIndex(), -1);
    EXPECT_EQ(loose2->GetUpdateListIndex(), -1);
    EXPECT_EQ(active->GetTime(), 0.02f) << "the system moved into the freed slot was updated";
}

TEST_F(Particles_ParticlesModule, CollisionBudgetsShareTheRaycastBudget)
{
    ParticleSystem* a = CollidingSystem(10, CollisionModule::kQualityMedium);
    ParticleSystem* b = CollidingSystem(100, CollisionModule::kQualityMedium);
    ParticleSystem* c = CollidingSystem(100, CollisionModule::kQualityMedium);
    ParticleSystem* high = CollidingSystem(70, CollisionModule::kQualityHigh);
    // Three medium systems share 90, which is 30 each. The first needs 10, so 20 are left over
    // after the first pass; the second system takes them and reaches 50, and the third stays at
    // 30.
    particlestest::TestClock().raycastBudget = 90;
    ParticlesModule::ComputeCollisionBudgets();
    EXPECT_EQ(a->FrameCollisionBudget(), 10);
    EXPECT_EQ(b->FrameCollisionBudget(), 50);
    EXPECT_EQ(c->FrameCollisionBudget(), 30);
    EXPECT_EQ(high->FrameCollisionBudget(), 70) << "the highest quality casts for every particle";

    // Planes only: no world casts.
    c->GetCollisionModule().type = CollisionModule::kTypePlanes;
    // Now two systems share 90, so 45 each. The first takes 10, leaving 35 after both shares, and
    // the second ends at 45 + 35 = 80.
    ParticlesModule::ComputeCollisionBudgets();
    EXPECT_EQ(c->FrameCollisionBudget(), 0);
    EXPECT_EQ(b->FrameCollisionBudget(), 80);
}

TEST_F(Particles_ParticlesModule, TheLowestQualityCollidesOnOneFrameInFive)
{
    ParticleSystem* low = CollidingSystem(20, CollisionModule::kQualityLow);
    // Far more than the 20 particles need, so a 0 in the results comes from the skip countdown and
    // not from a spent budget.
    particlestest::TestClock().raycastBudget = 1000;
    std::vector<int> budgets;
    for (int frame = 0; frame < 10; ++frame)
    {
        ParticlesModule::ComputeCollisionBudgets();
        budgets.push_back(low->FrameCollisionBudget());
    }
    // The first pass loads the countdown with 4 and the next ones lower it to 0. The fifth pass
    // grants 20 and reloads 4, so the tenth is the next to grant.
    EXPECT_EQ(budgets, (std::vector<int>{0, 0, 0, 0, 20, 0, 0, 0, 0, 20}));
}

TEST_F(Particles_ParticlesModule, CollisionSystemsAreDoneWhenTheBeginHookReturns)
{
    // With workers present the plain job may still be running after the begin hook, which is what
    // sets the two groups apart.
    world->SetWorkers(4);
    ParticleSystem* colliding = world->AddModuleSystem(*world->MakeNode("colliding"), [](ParticleSystem& s) {
        s.GetEmissionModule().rate.scalar = 1000.0f;
        s.GetModule(kParticleCollisionModule).enabled = true;
    });
    ParticleSystem* plain = world->AddModuleSystem(*world->MakeNode("plain"));
    // The hook is called directly here, so the test sets the clock itself.
    particlestest::TestClock().deltaTime = 0.1f;
    GetPlayerLoopHookTable().Call(kHookParticlesBegin);
    // The flag stays set although the collision group is done: the plain group and the finish pass
    // are still due.
    EXPECT_TRUE(Manager().jobsScheduled);
    EXPECT_FALSE(Manager().collisionJobFence.IsScheduled());
    EXPECT_GT(colliding->GetParticleCount(), 0u);
    EXPECT_FLOAT_EQ(colliding->GetTime(), 0.1f);
    // Slot 0 of the module's interface completes the rest.
    ParticlesModule::InitializeInterface();
    ASSERT_NE(GetIParticleSystem(), nullptr);
    GetIParticleSystem()->FinishUpdate();
    EXPECT_FALSE(Manager().jobsScheduled);
    // The plain system's time is read only now, after the interface call has waited for its job.
    EXPECT_FLOAT_EQ(plain->GetTime(), 0.1f);
    ParticlesModule::CleanupInterface();
    EXPECT_EQ(GetIParticleSystem(), nullptr);
}

TEST_F(Particles_ParticlesModule, ASyncAtDeltaZeroSkipsTheFinishButFreesTheUpdateData)
{
    // The sub-emitter is made first so the parent can refer to it; it does not play by itself.
    ParticleSystem* sub = world->AddModuleSystem(*world->MakeNode("sub"), [](ParticleSystem& s) {
        s.GetMainSettings().playOnAwake = false;
    });
    ParticleSystem* system = world->AddModuleSystem(*world->MakeNode("parent"), [sub](ParticleSystem& s) {
        SubModule& references = static_cast<SubModule&>(s.GetModule(kParticleSubModule));
        references.enabled = true;
        references.subEmitterDeath = PPtr<ParticleSystem>(sub);
    });
    // Set by hand as a marker: if it is still set after the sync, the finish pass did not run.
    system->GetState().transformChangePending = true;
    particlestest::TestClock().deltaTime = 0.05f;
    GetPlayerLoopHookTable().Call(kHookParticlesBegin);
    // The update was started with 0.05 s, but SyncJobs reads the clock again and sees 0, so it
    // frees the update data and returns early.
    particlestest::TestClock().deltaTime = 0.0f;
    ParticleSystem::SyncJobs(true);
    EXPECT_FALSE(Manager().jobsScheduled);
    EXPECT_TRUE(system->GetState().transformChangePending) << "no finish pass";
    // Both pointers must be null, because the early return still calls ReleaseUpdateData on the
    // listed systems.
    EXPECT_EQ(system->GetState().subEmitterSnapshots[kParticleSubEmitterDeath], nullptr);
    EXPECT_EQ(system->GetState().subEmitterRequests, nullptr);
}

TEST_F(Particles_ParticlesModule, TheFinishHookRetiresStoppedEmptySystems)
{
    ParticleSystem* system = world->AddModuleSystem(*world->MakeNode("retire"), [](ParticleSystem& s) {
        // At 200 per second a frame of 0.05 s gives about 10 particles, which live for 0.1 s.
        s.GetEmissionModule().rate.scalar = 200.0f;
        s.GetInitialModule().startLifetime.scalar = 0.1f;
    });
    ParticleSystem* other = world->AddSystem(*world->MakeNode("stays"), nullptr);
    world->Frame(0.05f);
    ASSERT_GT(system->GetParticleCount(), 0u);
    system->Stop();
    // The particles are at most 0.1 s old here, so the stopped system has to stay listed until
    // they are gone.
    world->Frame(0.05f);
    EXPECT_NE(system->GetUpdateListIndex(), -1) << "particles still alive";
    // A step of 0.2 s outlasts the lifetime. The same frame's finish hook finds the system stopped
    // and empty and retires it.
    world->Frame(0.2f);
    EXPECT_EQ(system->GetUpdateListIndex(), -1);
    EXPECT_FALSE(system->IsPlaying());
    EXPECT_NE(other->GetUpdateListIndex(), -1) << "playing and empty stays";
}

TEST_F(Particles_ParticlesModule, TheSceneLoadPairAndTheRenderTimeCallbackCompleteTheUpdate)
{
    ParticleSystem* system = world->AddModuleSystem(*world->MakeNode("loaded"));
    particlestest::TestClock().deltaTime = 0.05f;
    // One event runs the begin and finish halves back to back, so the time moves by one delta and
    // nothing is left pending.
    GetEngineEventCallbackTable().levelLoaded.Invoke();
    EXPECT_FALSE(Manager().jobsScheduled);
    EXPECT_FLOAT_EQ(system->GetTime(), 0.05f);

    GetPlayerLoopHookTable().Call(kHookParticlesBegin);
    Matrix4x4f identity;
    identity.SetIdentity();
    // An empty renderer list is enough, since the callback syncs before it prepares geometry. The
    // time reaches 0.1 s as this is the second step of 0.05 s.
    GetRendererCullCallbacks(kRendererParticle)->Invoke(nullptr, 0, nullptr, identity);
    EXPECT_FALSE(Manager().jobsScheduled);
    EXPECT_FLOAT_EQ(system->GetTime(), 0.1f);
}

TEST_F(Particles_ParticlesModule, JobListsAreSortedLargestFirstAndSpillPastTheStack)
{
    // More systems than the stack lists hold, some with collision modules.
    std::vector<ParticleSystem*> systems;
    // With 130 systems the lists exceed the 124 stack entries and move to the heap. Every third
    // system has a trigger, so 44 update on the main thread and 86 go out as plain jobs.
    for (int i = 0; i < 130; ++i)
    {
        systems.push_back(world->AddModuleSystem(*world->MakeNode("many"), [i](ParticleSystem& s) {
            s.GetEmissionModule().rate.scalar = static_cast<float>(i);
            s.GetModule(kParticleTriggerModule).enabled = i % 3 == 0;
        }));
    }
    // Frames of 15/32 s: sixteen steps of 15/512 s each, exactly.
    world->Frame(0.46875f);
    world->Frame(0.46875f);
    // Two frames of 0.46875 s make 0.9375 s, or 15/16, which a float holds exactly. An exact
    // comparison therefore shows that each system was stepped once per frame, neither skipped nor
    // run twice.
    for (int i = 0; i < 130; ++i)
        EXPECT_EQ(systems[i]->GetTime(), 0.9375f) << i;
}

TEST(Particles_ParticlesModuleDeterminism, OneAndFourWorkersGiveTheSameBytes)
{
    const std::vector<uint8_t> one = RunScene(1);
    const std::vector<uint8_t> four = RunScene(4);
    // Guards against comparing empty scenes. With an 8-byte size_t and a 12-byte Vector3f a system
    // without particles adds 36 bytes, so 24 of them give 864; more than 1000 means that particles
    // exist.
    ASSERT_GT(one.size(), 1000u);
    EXPECT_EQ(one.size(), four.size());
    EXPECT_TRUE(one == four);
    EXPECT_TRUE(RunScene(0) == one) << "jobs run on the main thread";
}

TEST(Particles_ParticlesModuleStress, ScriptCallsSyncWhilePlainJobsRun)
{
    ParticleWorld scene(4);
    std::vector<ParticleSystem*> systems;
    for (int i = 0; i < 16; ++i)
        systems.push_back(scene.AddModuleSystem(*scene.MakeNode("stress"), [](ParticleSystem& s) { s.GetEmissionModule().rate.scalar = 500.0f; }));
    particlestest::TestClock().deltaTime = 1.0f / 30.0f;
    // Over 60 frames the target moves through the 16 systems while every third frame stops it. As
    // 3 and 16 share no factor, each system is stopped at least once and played at least once.
    for (int frame = 0; frame < 60; ++frame)
    {
        GetPlayerLoopHookTable().Call(kHookParticlesBegin);
        // Script calls complete the jobs before touching a system.
        ParticleSystem& target = *systems[frame % systems.size()];
        // Must come before the calls on the target, whose plain job may still be running since the
        // begin hook.
        ParticleSystem::SyncJobs(true);
        if (frame % 3 == 0)
            target.Stop();
        else
            target.Play(true);
        target.SetTime(target.GetTime());
        EXPECT_FALSE(GetParticleSystemManager().jobsScheduled);
        // The jobs were already completed above, so this call finds the flag cleared and is left
        // with retiring stopped empty systems.
        GetPlayerLoopHookTable().Call(kHookParticlesFinish);
    }
}

TEST(Particles_ParticlesModuleAutoSeed, AFixedAutoSeedGivesEveryRunTheSameSeedsAndClearingGoesBackToTheClock)
{
    // The seeds a run's auto-seeded systems get, in the order they are made.
    auto seedsOfARun = [] {
        // Each run builds a new world, so its seeds come from a generator that has just been
        // started.
        ParticleWorld world(2);
        std::vector<uint32_t> seeds;
        for (int i = 0; i < 3; ++i)
        {
            ParticleSystem* system = world.Make<ParticleSystem>();
            // Reset draws one seed from the manager's generator, so three systems use up its first
            // three values.
            system->Reset();
            seeds.push_back(system->GetMainSettings().randomSeed);
        }
        return seeds;
    };

    uint32_t seed = 0;
    ASSERT_FALSE(GetParticleAutoSeedFixed(seed)) << "the clock by default";
    SetParticleAutoSeedFixed(4242u);
    ASSERT_TRUE(GetParticleAutoSeedFixed(seed));
    EXPECT_EQ(seed, 4242u);
    const std::vector<uint32_t> first = seedsOfARun();
    ParticleRandom expected(4242u);
    // A braced list is evaluated from left to right, so the three Next calls line up with the
    // order in which the systems were made.
    EXPECT_EQ(first, (std::vector<uint32_t>{expected.Next(), expected.Next(), expected.Next()}));
    EXPECT_EQ(seedsOfARun(), first) << "a manager made later starts from the fixed seed too";

    {
        // Set while a manager runs, the seed restarts its generator.
        ParticleWorld world(2);
        // Draws one value so that the generator has moved on; without it the check below would
        // pass even if the second Set did nothing.
        world.Make<ParticleSystem>()->Reset();
        SetParticleAutoSeedFixed(4242u);
        ParticleSystem* system = world.Make<ParticleSystem>();
        system->Reset();
        EXPECT_EQ(system->GetMainSettings().randomSeed, first[0]);
        // Returns to the clock while the world still exists, which also keeps the fixed seed from
        // reaching tests that run later.
        ClearParticleAutoSeedFixed();
    }
    EXPECT_FALSE(GetParticleAutoSeedFixed(seed));
    // Clearing resets the stored value as well, so the out parameter goes back from 4242 to 0.
    EXPECT_EQ(seed, 0u);
}
