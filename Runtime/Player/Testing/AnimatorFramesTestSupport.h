// Test support of the player's animator frames: the animator's test world
// (AnimatorTestSupport.h) with the player's time manager at 10 frames a
// second on a clock of its own, whole player-loop frames without rendering
// (PlayerFrame), and the hopper's controller "Driven" that scripts drive.
//
// The player's test program defines the animator test assembly
// (PlayerAnimatorFramesTests.cpp); the script classes of the animation
// scripting frames are added to it by AddAnimationScriptingFrameClasses
// (PlayerAnimationScriptingFramesTests.cpp).
#pragma once

#include <memory>

#include "Runtime/Animation/Animator/Testing/AnimatorTestSupport.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerLoopServices.h"
#include "Runtime/Player/Testing/PlayerLoopServicesScope.h"
#include "Runtime/Player/Services/TimeManager.h"

namespace animatortest
{
void AddAnimationScriptingFrameClasses(mr::AssemblyBuilder& assembly);

inline double& AnimatorFramesClock()
{
    static double clock = 0.0;
    return clock;
}
inline double ReadAnimatorFramesClock()
{
    return AnimatorFramesClock();
}

// The animator's test world with the player's time manager at 10 frames a
// second and whole player-loop frames.
class AnimatorFramesTest : public AnimatorTest
{
protected:
    void SetUp() override
    {
        AnimatorTest::SetUp();
        m_SavedState = GetPlayerLoopState();
        GetPlayerLoopState() = PlayerLoopState{};
        time = new TimeManager(kMemBaseObject, ObjectCreationMode::CreateDefault);
        AnimatorFramesClock() = 10.0;
        time->SetClock(&ReadAnimatorFramesClock);
        time->ResetTime(true);
        time->SetCaptureFramerate(10);
        GetManagerContext().SetManager(ManagerContext::kTimeManager, time);
        m_Services = std::make_unique<playerlooptest::EmptyLoopServices>();
    }

    void TearDown() override
    {
        m_Services.reset();
        AnimatorTest::TearDown();
        delete time;
        GetPlayerLoopState() = m_SavedState;
    }

    void PlayerFrame()
    {
        AnimatorFramesClock() += 0.1;
        PlayerLoop(false, false, nullptr);
    }

    // The hopper's controller "Driven": Idle goes to Hop at once on the
    // trigger Go while the bool Ready holds; both play the hop.
    AnimatorController* MakeDrivenController(AnimationClip* clip)
    {
        ControllerDesc desc;
        desc.name = "Driven";
        desc.parameters = {{"Ready", 4}, {"Go", 9}};
        ControllerLayerDesc layer;
        ControllerTransitionDesc go;
        go.destination = "Hop";
        go.conditions = {{1, "Go"}, {1, "Ready"}};
        layer.states = {ControllerStateDesc{"Idle", 0, 1.0f, true, {go}}, ControllerStateDesc{"Hop", 0, 1.0f, true, {}}};
        desc.layers = {layer};
        desc.clips = {clip};
        return MakeController(desc);
    }

    TimeManager* time = nullptr;

private:
    PlayerLoopState m_SavedState{};
    std::unique_ptr<playerlooptest::EmptyLoopServices> m_Services;
};
}  // namespace animatortest
