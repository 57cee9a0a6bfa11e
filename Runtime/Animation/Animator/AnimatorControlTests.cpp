// The scripts' operations on an animator, below the internal calls: the
// result codes of the parameter setters over the controller playables found
// in the bound tree, the neutral answers without them, and state jumps taken
// only while the animator plays a controller of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Animation/Animator/Testing/AnimatorTestSupport.h"
#include "Runtime/Animation/Controller/StateMachineMemory.h"
#include "Runtime/Animation/StateMachine/AnimatorControllerPlayable.h"
#include "Runtime/Animation/StateMachine/ControllerMemory.h"
#include "Runtime/Animation/StateMachine/StateMachineRecords.h"
#include "Runtime/Core/Testing/LogCapture.h"

using namespace animatortest;

namespace
{
int32_t Hash(const char* name)
{
    return Animator::StringToHash(name, std::strlen(name));
}

class Animator_Control : public AnimatorTest
{
protected:
    // The hop's controller with a bool "Ready", a trigger "Go" and the
    // states "Idle" and "Hop".
    AnimatorController* MakeParameterController(AnimationClip* clip)
    {
        ControllerDesc desc;
        desc.name = "Parameters";
        desc.parameters = {{"Ready", 4}, {"Go", 9}, {"Speed", 1}};
        ControllerLayerDesc layer;
        layer.states = {ControllerStateDesc{"Idle", 0, 1.0f, true, {}}, ControllerStateDesc{"Hop", 0, 1.0f, true, {}}};
        desc.layers = {layer};
        desc.clips = {clip};
        return MakeController(desc);
    }
};
}  // namespace

TEST_F(Animator_Control, WithoutABoundPlayableEveryOperationAnswersNeutrally)
{
    Animator* animator = AddAnimator(*MakeNode("Bare"), nullptr);
    ASSERT_EQ(nullptr, animator->GetBoundPlayable());
    LogCapture log;
    EXPECT_EQ(Animator::kParameterNoBoundPlayable, animator->SetBoolByHash(Hash("Ready"), true));
    EXPECT_EQ(Animator::kParameterNoBoundPlayable, animator->SetTriggerByHash(Hash("Go")));
    EXPECT_EQ(Animator::kParameterNoBoundPlayable, animator->ResetTriggerByHash(Hash("Go")));
    EXPECT_EQ(0, animator->GetLayerCount());
    EXPECT_EQ(-1.0f, animator->GetLayerWeight(0));
    AnimatorStateInfo info = {};
    EXPECT_FALSE(animator->GetAnimatorStateInfo(0, false, info));
    dynamic_array<AnimatorClipInfo> clips(kMemTempAlloc);
    animator->GetAnimatorClipInfo(0, false, clips);
    EXPECT_TRUE(clips.empty());
    animator->PlayState(Hash("Hop"), -1, 0.0f);
    EXPECT_EQ(0u, log.Size());
}

TEST_F(Animator_Control, SettersReportWhatEachControllerPlayableAnsweredAndLayersWarnOnlyWhenInvalid)
{
    HopScene scene = MakeHopScene();
    AnimatorController* controller = MakeParameterController(scene.clip);
    Animator& animator = *scene.animator;
    animator.SetController(controller);
    ASSERT_TRUE(animator.IsRuntimeDataReady());
    AnimatorControllerPlayable& own = *animator.GetOwnControllerPlayable();

    LogCapture log;
    EXPECT_EQ(kParameterDone, animator.SetBoolByHash(Hash("Ready"), true));
    EXPECT_EQ(kParameterDone, animator.SetTriggerByHash(Hash("Go")));
    bool value = false;
    own.GetBool(static_cast<uint32_t>(Hash("Go")), value);
    EXPECT_TRUE(value);
    EXPECT_EQ(kParameterDone, animator.ResetTriggerByHash(Hash("Go")));
    own.GetBool(static_cast<uint32_t>(Hash("Go")), value);
    EXPECT_FALSE(value);
    EXPECT_EQ(kParameterNotFound, animator.SetBoolByHash(Hash("Missing"), true));
    EXPECT_EQ(kParameterTypeMismatch, animator.SetTriggerByHash(Hash("Speed")));
    EXPECT_EQ(1, animator.GetLayerCount());
    EXPECT_EQ(1.0f, animator.GetLayerWeight(0));
    EXPECT_EQ(0u, log.Size()) << "failed setters say nothing";
    EXPECT_EQ(0.0f, animator.GetLayerWeight(5));
    ASSERT_EQ(1u, log.Size());
    EXPECT_EQ("Invalid Layer Index '5'", log.Messages()[0]);
}

TEST_F(Animator_Control, PlayJumpsOnlyAnAnimatorPlayingItsOwnControllerAndAGraphsControllerStillAnswers)
{
    HopScene scene = MakeHopScene();
    AnimatorController* controller = MakeParameterController(scene.clip);
    Animator& animator = *scene.animator;
    animator.SetController(controller);
    Frame(0.0f);
    Frame(0.1f);
    animator.PlayState(Hash("Hop"), -1, -std::numeric_limits<float>::infinity());
    Frame(0.1f);
    AnimatorStateInfo info = {};
    ASSERT_TRUE(animator.GetAnimatorStateInfo(0, false, info));
    EXPECT_EQ(Hash("Hop"), info.m_Name);
    // Its own current state from the beginning again is no request.
    animator.PlayState(Hash("Hop"), -1, -std::numeric_limits<float>::infinity());
    EXPECT_FALSE(animator.GetOwnControllerPlayable()->GetStateMachineMemory(0)->m_ActiveGotoState);
    animator.PlayStateFixed(Hash("Idle"), 0, 0.25f);
    Frame(0.1f);
    ASSERT_TRUE(animator.GetAnimatorStateInfo(0, false, info));
    EXPECT_EQ(Hash("Idle"), info.m_Name);
    EXPECT_NEAR(0.5f, info.m_NormalizedTime, 1e-5f);

    // A graph binds a controller playable of its own: the animator answers
    // from it but takes no jumps for it.
    motari::memory::MotariAllocator allocator(kMemAnimation);
    AnimatorControllerPlayable* other = NewAnimationPlayable<AnimatorControllerPlayable>(allocator);
    other->SetController(controller);
    animator.Play(other, nullptr);
    ASSERT_EQ(nullptr, animator.GetOwnControllerPlayable());
    EXPECT_EQ(1, animator.GetLayerCount());
    EXPECT_EQ(kParameterDone, animator.SetBoolByHash(Hash("Ready"), true));
    animator.PlayState(Hash("Hop"), 0, 0.0f);
    EXPECT_FALSE(other->GetStateMachineMemory(0)->m_ActiveGotoState);

    // A bound tree without a controller playable: the bool setter found
    // none, the trigger setters answer as without a tree.
    AnimationMixerPlayable* mixer = NewAnimationPlayable<AnimationMixerPlayable>(allocator);
    animator.Play(mixer, nullptr);
    EXPECT_EQ(Animator::kParameterNoControllerPlayable, animator.SetBoolByHash(Hash("Ready"), true));
    EXPECT_EQ(Animator::kParameterNoBoundPlayable, animator.SetTriggerByHash(Hash("Go")));
    EXPECT_EQ(-1.0f, animator.GetLayerWeight(0));

    DestroyObjectWithChecks(&scene.hopper->GetGameObject());
    mixer->Destroy(allocator);
    other->Destroy(allocator);
}
