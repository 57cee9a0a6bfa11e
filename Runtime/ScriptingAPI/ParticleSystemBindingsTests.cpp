// QuarnEngine.ParticleSystem from a script's side, through the wrappers:
// each call completes the frame's particle jobs before it reads or changes
// the system.
#include "Runtime/ScriptingAPI/ParticleSystemBindings.h"

#include <gtest/gtest.h>

#include <limits>

#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Particles/Testing/TestParticleEmitter.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "ScriptingAPI/ManagedParticleSystem.h"

namespace qe = QuarnEngine;

namespace
{
ParticleFrameClock ReadBindingsClock()
{
    return ParticleFrameClock{0.1f, 0.02f, 0.0, 0};
}

class ScriptingAPI_ParticleSystem : public apitest::ScriptingAPITest
{
protected:
    void SetUp() override
    {
        apitest::ScriptingAPITest::SetUp();
        ParticleSystem::RegisterClass();
        ClassRegistry::BuildDerivedRanges();
        m_PreviousClock = SetParticleFrameClockSource(&ReadBindingsClock);
        ParticlesModule::Startup();
    }

    void TearDown() override
    {
        ParticlesModule::Shutdown();
        SetParticleFrameClockSource(m_PreviousClock);
        apitest::ScriptingAPITest::TearDown();
    }

    ParticleSystem* AddSystem(Transform& transform)
    {
        ParticleSystem* system = Make<ParticleSystem>();
        system->Reset();
        system->GetMainSettings().playOnAwake = false;
        system->SetBirthModules(&emitter);
        transform.GetGameObject().AddComponentInternal(system);
        return system;
    }

    particlestest::TestParticleEmitter emitter;

private:
    ParticleFrameClockSource m_PreviousClock = nullptr;
};
}  // namespace

TEST_F(ScriptingAPI_ParticleSystem, PlayStopTimeAndPlayingThroughTheWrappers)
{
    Transform* node = MakeNode("sparks");
    ParticleSystem* native = AddSystem(*node);
    qe::ParticleSystem* system = static_cast<qe::ParticleSystem*>(WrapperOf(native));
    ASSERT_NE(system, nullptr);
    EXPECT_FALSE(system->get_isPlaying().IsTrue());
    system->Play();
    EXPECT_TRUE(system->get_isPlaying().IsTrue());
    EXPECT_NE(native->GetUpdateListIndex(), -1);

    // Jobs in flight are completed before the script's call reads.
    ParticlesModule::BeginUpdate();
    system->set_time(1.5f);
    EXPECT_FALSE(GetParticleSystemManager().jobsScheduled);
    EXPECT_EQ(native->GetTime(), 1.5f);
    EXPECT_GT(native->GetParticleCount(), 0u);
    system->set_time(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(native->GetTime(), 1.5f);

    // Stop with particles alive: still playing until they die.
    system->Stop();
    EXPECT_TRUE(system->get_isPlaying().IsTrue());
    EXPECT_TRUE(native->GetState().stopEmitting);
    native->ClearParticles(ParticleSystem::kClearNone);
    EXPECT_FALSE(system->get_isPlaying().IsTrue());
}
