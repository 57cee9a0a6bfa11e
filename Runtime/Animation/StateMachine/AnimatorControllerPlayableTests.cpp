// The controller playable: its graph for two layers and a synced layer
// checked node by node, the layer weights it sets, a rebuild after the
// controller's constant changes, parameter access and its result codes,
// curve-driven parameters copied after an evaluation, state and clip info,
// its warnings by text, and the controller played through the director's
// graphs.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "Runtime/Animation/Clips/MutualLinkArray.h"
#include "Runtime/Animation/Director/DirectorPlayer.h"
#include "Runtime/Animation/Director/PlaybackState.h"
#include "Runtime/Animation/Playables/AnimationClipPlayable.h"
#include "Runtime/Animation/Playables/Testing/PlayableTestSupport.h"
#include "Runtime/Animation/StateMachine/Testing/ControllerPlayableTestSupport.h"
#include "Runtime/Core/Jobs/JobsTestSupport.h"
#include "Runtime/Core/Testing/LogCapture.h"

using namespace motari;
using namespace motari::animation;
using namespace controllerplayabletest;

namespace
{
// Parameter IDs that the tests share. No controller built here declares kCpMissing, so looking it
// up has to end in the not-found result.
enum : uint32_t
{
    kCpBlend = 0x51,
    kCpGo = 0x52,
    kCpCount = 0x53,
    kCpFlag = 0x54,
    kCpDriven = 0x55,
    kCpMissing = 0x99,
};

// The full lock set expected on the nodes the controller playable builds beneath itself. The
// controller playable is checked for only the first two flags, since it is not locked against
// destruction.
constexpr uint32_t kCpLocked = kPlayableInputsLocked | kPlayableWeightsLocked | kPlayableDestroyLocked;

// Layer 0 and the synced layer 2 share machine 0 (two motion sets; S0 a 1D
// tree of two leaves, S1 one leaf); layer 1 runs machine 1, additive at
// weight 0.5; the synced layer weighs 0.25 and affects the timing.
ControllerDesc TwoLayersAndASyncedLayer()
{
    ControllerDesc desc;
    // The blend default of 0.5 decides the first frame's leaf weights, an even split over the two
    // leaves. StateAndClipInfoFollowTheTransition overrides it with 0.25 and then expects 0.75 and
    // 0.25.
    desc.parameters = {{kCpBlend, kFloatType, 0.5f}, {kCpGo, kTriggerType}};
    MachineDesc first;
    StateDesc blended;
    blended.nameID = 0x100;
    blended.leaves = 2;
    blended.blendParameter = kCpBlend;
    TransitionDesc onGo;
    onGo.destination = 1;
    onGo.conditions = {ConditionDesc{1, kCpGo}};
    // With clips of length 1 and updates of 0.25, this duration spans exactly two steps, which
    // lets a test stop at the half-way point.
    onGo.duration = 0.5f;
    blended.transitions = {onGo};
    StateDesc single;
    single.nameID = 0x200;
    // The blended state's two leaves use clips 0 and 1, so clip 2 belongs to this state alone and
    // identifies it in the clip info checks.
    single.clip = 2;
    first.states = {blended, single};
    // The synced layer below names motion set 1 of this machine, so the machine needs a second set
    // even though both sets run the same states.
    first.motionSets = 2;
    MachineDesc second = Machine({0x300});
    second.states[0].clip = 1;
    desc.machines = {first, second};
    desc.layers = {LayerDesc{0, 0, 1.0f}, LayerDesc{1, 0, 0.5f, 1}, LayerDesc{0, 1, 0.25f, 0, true}};
    desc.clipCount = 3;
    return desc;
}

// A director player whose phase and time the test drives.
class GraphPlayer : public DirectorPlayer
{
public:
    GraphPlayer() : DirectorPlayer(kMemBaseObject, ObjectCreationMode::CreateDefault) {}
};
}  // namespace

using Animation_ControllerPlayable = ControllerPlayableTest;

// Walks down from the controller's only input through the layer mixer and the machine mixers to
// the clip slots, before any frame has run. Then it runs one frame and checks only what that frame
// is expected to change.
TEST_F(Animation_ControllerPlayable, BuildsOneStateMachineMixerPerLayerWithItsStatesClipSlotsAndPoses)
{
    AnimatorController* controller = MakeController(TwoLayersAndASyncedLayer());
    AnimatorControllerPlayable* playable = MakePlayable(controller);
    ASSERT_TRUE(playable->IsValid());

    // The destroy lock is absent here and present on every node below. The controller playable can
    // be destroyed by its user, while the nodes it built cannot be destroyed on their own.
    EXPECT_EQ(kPlayableInputsLocked | kPlayableWeightsLocked, playable->GetLockFlags());
    ASSERT_EQ(1, playable->GetInputCount());
    AnimationLayerMixerPlayable* layerMixer = playable->GetLayerMixer();
    ASSERT_NE(nullptr, layerMixer);
    EXPECT_EQ(kCpLocked, layerMixer->GetLockFlags());
    ASSERT_EQ(3, layerMixer->GetInputCount());
    EXPECT_FALSE(playable->HasTopologyChanged());
    EXPECT_FALSE(layerMixer->HasTopologyChanged());

    // Leaf capacity: the largest tree of the machine (three nodes) and one.
    const int32_t capacity[] = {3, 1, 3};
    // The expected capacity counts tree nodes, root included, and not just leaves: the two-leaf
    // tree has three nodes and so gets three clip slots.
    for (int32_t l = 0; l < 3; ++l)
    {
        SCOPED_TRACE(l);
        Playable* mixer = layerMixer->GetInput(l);
        EXPECT_EQ(mixer, playable->GetLayerStateMachineMixer(l));
        ASSERT_NE(nullptr, dynamic_cast<AnimationMixerPlayable*>(mixer));
        EXPECT_EQ(kCpLocked, mixer->GetLockFlags());
        EXPECT_FALSE(static_cast<AnimationPlayable*>(mixer)->HasTopologyChanged());
        // Inputs 0 and 1 are the two state mixers and input 2 is a pose. Before a frame has run,
        // input 0 already carries the full weight, so the mixer's weights sum to 1 from the start.
        ASSERT_EQ(3, mixer->GetInputCount());
        EXPECT_EQ(1.0f, mixer->GetInputWeight(0));
        EXPECT_EQ(0.0f, mixer->GetInputWeight(1));
        EXPECT_EQ(0.0f, mixer->GetInputWeight(2));
        ASSERT_NE(nullptr, dynamic_cast<AnimationPosePlayable*>(mixer->GetInput(2)));
        EXPECT_EQ(kCpLocked, mixer->GetInput(2)->GetLockFlags());
        for (int32_t port = 0; port < 2; ++port)
        {
            Playable* state = mixer->GetInput(port);
            ASSERT_NE(nullptr, dynamic_cast<AnimationMixerPlayable*>(state));
            EXPECT_EQ(kCpLocked, state->GetLockFlags());
            // The extra input is the state's own pose, which sits behind the clip slots at index
            // capacity. That is 3 for layers 0 and 2, and 1 for layer 1.
            ASSERT_EQ(capacity[l] + 1, state->GetInputCount());
            for (int32_t k = 0; k < capacity[l]; ++k)
            {
                AnimationClipPlayable* slot = dynamic_cast<AnimationClipPlayable*>(state->GetInput(k));
                ASSERT_NE(nullptr, slot);
                // No frame has chosen clips yet, so each slot waits paused and at weight 0.
                EXPECT_EQ(kPlayStatePaused, slot->GetPlayState());
                EXPECT_EQ(kCpLocked, slot->GetLockFlags());
                EXPECT_EQ(0.0f, state->GetInputWeight(k));
            }
            Playable* pose = state->GetInput(capacity[l]);
            EXPECT_NE(nullptr, dynamic_cast<AnimationPosePlayable*>(pose));
            EXPECT_EQ(kCpLocked, pose->GetLockFlags());
            EXPECT_EQ(0.0f, state->GetInputWeight(capacity[l]));
        }
    }
    // The synced layer's mixer is the machine's motion set 1.
    ASSERT_EQ(2u, playable->GetMotionSetTableCount());
    // The table is indexed by machine and then by motion set, not by layer. Layers 0 and 2
    // therefore meet in table[0] as sets 0 and 1, and layer 1 is alone in table[1].
    const MotionSetPlayables* table = playable->GetMotionSetTable();
    ASSERT_EQ(2u, table[0].count);
    EXPECT_EQ(layerMixer->GetInput(0), table[0].mixers[0]);
    EXPECT_EQ(layerMixer->GetInput(2), table[0].mixers[1]);
    ASSERT_EQ(1u, table[1].count);
    EXPECT_EQ(layerMixer->GetInput(1), table[1].mixers[0]);

    // A frame weighs the layers (layer 0 always 1, the others their
    // automatic weight times their own) and marks the additive one.
    playable->UpdateStateMachines(0.1f);
    EXPECT_EQ(1.0f, layerMixer->GetInputWeight(0));
    EXPECT_FLOAT_EQ(0.5f, layerMixer->GetInputWeight(1));
    EXPECT_FLOAT_EQ(0.25f, layerMixer->GetInputWeight(2));
    EXPECT_FALSE(layerMixer->GetLayerInfo(0).additive);
    EXPECT_TRUE(layerMixer->GetLayerInfo(1).additive);
    EXPECT_FALSE(layerMixer->GetLayerInfo(2).additive);
    // The blended state's leaves in both motion sets, half each.
    for (int32_t l : {0, 2})
    {
        // Both layers follow machine 0 and read the same blend parameter, so its default of 0.5
        // must give the same split in each motion set.
        Playable* current = layerMixer->GetInput(l)->GetInput(0);
        EXPECT_FLOAT_EQ(0.5f, current->GetInputWeight(0)) << l;
        EXPECT_FLOAT_EQ(0.5f, current->GetInputWeight(1)) << l;
    }

    // Slot 2 of the node: off the main thread only as the controller says.
    EXPECT_TRUE(playable->HasNoScriptCallbacks());
    // The flag is changed after the graph was built, and the next call must already answer by it.
    // The playable may not keep a copy from build time.
    controller->m_MultiThreadedStateMachine = false;
    EXPECT_FALSE(playable->HasNoScriptCallbacks());
    EXPECT_EQ(controller, playable->GetSourceAsset());
    dynamic_array<AnimationPlayable*> controllers(kMemTempAlloc);
    // The collection includes the playable it is called on, which is the one entry expected.
    playable->CollectControllerPlayables(controllers);
    EXPECT_EQ(1u, controllers.size());
    dynamic_array<AnimationClip*> clips(kMemTempAlloc);
    playable->CollectAnimationClips(clips);
    // The count follows the controller's three clips and not the clip slots, of which the graph
    // has fourteen: two ports times 3, 1 and 3.
    EXPECT_EQ(3u, clips.size());
}

// Covers the three outcomes of binding: the same controller changes nothing, a new constant
// rebuilds everything, and null empties the playable.
TEST_F(Animation_ControllerPlayable, RebuildsWhenTheControllersConstantChangesAndEmptiesWhenUnbound)
{
    AnimatorController* controller = MakeController(TwoLayersAndASyncedLayer());
    AnimatorControllerPlayable* playable = MakePlayable(controller);
    // The value differs from the default of 0.5, so a rebuild caused by the repeated SetController
    // would show up as a lost 0.9.
    EXPECT_EQ(kParameterDone, playable->SetFloat(kCpBlend, 0.9f));
    playable->SetController(controller);  // unchanged: nothing happens
    float blend = 0.0f;
    playable->GetFloat(kCpBlend, blend);
    EXPECT_FLOAT_EQ(0.9f, blend);

    ControllerDesc smaller;
    smaller.parameters = {{kCpBlend, kFloatType, 0.125f}};
    smaller.machines = {Machine({0x100, 0x200})};
    smaller.layers = {LayerDesc{}};
    // The controller object stays the same and only its constant is replaced. The new blob comes
    // from the controller's own allocator and is smaller in layers, machines and parameters, so
    // leftovers of the old graph would show in the counts.
    controller->SetControllerConstant(BuildController(smaller, controller->GetBlobAllocator()), 0);
    FrameInfo frame = {};
    frame.time = 0.1;
    // By the time this returns the playable must be running on the new constant. No SetController
    // call is made for it.
    playable->PrepareFrame(frame);
    ASSERT_TRUE(playable->IsValid());
    EXPECT_EQ(controller->GetControllerConstant(), playable->GetConstant());
    EXPECT_EQ(1, playable->GetLayerCount());
    ASSERT_EQ(1, playable->GetInputCount());  // the same port, a new layer mixer
    ASSERT_NE(nullptr, playable->GetLayerMixer());
    EXPECT_EQ(1, playable->GetLayerMixer()->GetInputCount());
    playable->GetFloat(kCpBlend, blend);
    EXPECT_FLOAT_EQ(0.125f, blend);  // every parameter back at its default
    // The mark is 0 until a frame moves time, 1 after the first that does, and 2 once
    // MarkFirstEvaluationDone has run. A 1 here means the rebuilt memory has just seen its first
    // moving frame.
    EXPECT_EQ(1u, playable->GetControllerMemory()->m_FirstEval);

    // Capturing begins before the unbind, so the final size check covers the unbinding itself as
    // well as the queries after it.
    LogCapture log;
    playable->SetController(nullptr);
    EXPECT_FALSE(playable->IsValid());
    EXPECT_EQ(nullptr, playable->GetInput(0));
    EXPECT_EQ(0, playable->GetLayerCount());
    // Layer 0 answers 1 even with no layers at all, in line with its fixed full weight in a bound
    // controller. Other layers answer 0.
    EXPECT_EQ(1.0f, playable->GetLayerWeight(0));
    EXPECT_EQ(0.0f, playable->GetLayerWeight(1));
    EXPECT_EQ(kParameterControllerInvalid, playable->GetFloat(kCpBlend, blend));
    // A failed read still writes its output. The variable held 0.125 before the call, so the 0
    // comes from the getter.
    EXPECT_EQ(0.0f, blend);
    AnimatorStateInfo info = {};
    EXPECT_FALSE(playable->GetAnimatorStateInfo(0, kAnimatorCurrentState, info));
    EXPECT_FALSE(playable->GotoState(0, 0x100, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(0u, log.Size());  // an unbound playable answers quietly
}

TEST_F(Animation_ControllerPlayable, AUserAddedAgainKeepsOneLinkToTheController)
{
    AnimatorController* controller = MakeController(TwoLayersAndASyncedLayer());
    AnimatorControllerPlayable* playable = MakePlayable(controller);
    // The test compares against this starting count, so links that already exist after the build
    // do not matter.
    const size_t before = controller->GetUserLinks().GetLinkCount();
    MutualLinkArray user(nullptr);
    MutualLinkArray other(nullptr);
    // A rebind adds the animator's links each time it builds.
    for (int rebind = 0; rebind < 3; ++rebind)
        playable->AddObjectUser(user);
    EXPECT_EQ(1u, user.GetLinkCount());
    EXPECT_EQ(before + 1, controller->GetUserLinks().GetLinkCount());
    // Repeats are dropped per user and not per controller: a second user still adds a link of its
    // own.
    playable->AddObjectUser(other);
    EXPECT_EQ(before + 2, controller->GetUserLinks().GetLinkCount());
    // Links are held on both sides, so unlinking from the user's end must also shorten the
    // controller's list. The last check confirms the return to the starting count.
    user.UnlinkAll();
    other.UnlinkAll();
    EXPECT_EQ(before, controller->GetUserLinks().GetLinkCount());
}

TEST_F(Animation_ControllerPlayable, ParametersAnswerTheirResultCodes)
{
    ControllerDesc desc;
    desc.parameters = {{kCpBlend, kFloatType, 0.5f}, {kCpGo, kTriggerType}, {kCpCount, kInt32Type, 3.0f}, {kCpFlag, kBoolType},
                       {kCpDriven, kFloatType, 0.25f}};
    desc.machines = {Machine({0x100})};
    desc.layers = {LayerDesc{}};
    // One entry per parameter, in the order declared above. A -1 leaves the parameter writable,
    // and the 0 ties kCpDriven to float value 0 of the evaluated output.
    CurveDrivenParameters() = {-1, -1, -1, -1, 0};
    AnimatorControllerPlayable* playable = MakePlayable(MakeController(desc));
    AnimatorControllerPlayable* unbound = MakePlayable(nullptr);

    // The numeric outputs start at a value that no getter below should return, so a getter that
    // fails to write its output is noticed.
    float f = -1.0f;
    int32_t i = -1;
    bool b = false;
    EXPECT_EQ(kParameterDone, playable->SetFloat(kCpBlend, 2.0f));
    EXPECT_EQ(kParameterDone, playable->GetFloat(kCpBlend, f));
    EXPECT_EQ(2.0f, f);
    // The mismatch also clears the output: f held 2 from the read before and must come back as 0.
    EXPECT_EQ(kParameterTypeMismatch, playable->GetFloat(kCpCount, f));
    EXPECT_EQ(0.0f, f);
    EXPECT_EQ(kParameterTypeMismatch, playable->SetInteger(kCpBlend, 4));
    EXPECT_EQ(kParameterDone, playable->SetInteger(kCpCount, 7));
    EXPECT_EQ(kParameterDone, playable->GetInteger(kCpCount, i));
    EXPECT_EQ(7, i);
    // Triggers through the bool path, bools through the trigger path.
    EXPECT_EQ(kParameterDone, playable->SetBool(kCpGo, true));
    EXPECT_EQ(kParameterDone, playable->GetBool(kCpGo, b));
    EXPECT_TRUE(b);
    EXPECT_EQ(kParameterDone, playable->ResetTrigger(kCpGo));
    playable->GetBool(kCpGo, b);
    EXPECT_FALSE(b);
    EXPECT_EQ(kParameterDone, playable->SetTrigger(kCpFlag));
    playable->GetBool(kCpFlag, b);
    EXPECT_TRUE(b);
    // The bool path takes bools and triggers alike, but an integer parameter is still a mismatch.
    EXPECT_EQ(kParameterTypeMismatch, playable->SetBool(kCpCount, true));
    EXPECT_EQ(kParameterNotFound, playable->SetFloat(kCpMissing, 1.0f));
    EXPECT_EQ(kParameterNotFound, playable->GetInteger(kCpMissing, i));
    // The earlier read left 7 here, so the 0 shows that a missing ID clears the output just as a
    // mismatch does.
    EXPECT_EQ(0, i);
    // A curve drives it: writes refused (before the type), reads answered.
    EXPECT_EQ(kParameterCurveDriven, playable->SetFloat(kCpDriven, 1.0f));
    // The parameter is a float, so an integer write would also be a type mismatch. Getting the
    // curve-driven code shows which check comes first.
    EXPECT_EQ(kParameterCurveDriven, playable->SetInteger(kCpDriven, 1));
    EXPECT_EQ(kParameterDone, playable->GetFloat(kCpDriven, f));
    EXPECT_EQ(0.25f, f);
    EXPECT_EQ(kParameterControllerInvalid, unbound->SetTrigger(kCpGo));
    EXPECT_EQ(kParameterControllerInvalid, unbound->GetBool(kCpGo, b));

    // After an evaluation the curve's value reaches the parameter.
    playabletest::Layout layout;
    // One float is enough, because the curve map above refers only to float value 0.
    layout.floats = 1;
    playabletest::TreeWorld world(layout, 0);
    world.AllocateTree(playable);
    // Writing straight into the output stands for a curve's result, so the test needs no clip with
    // a real curve. The evaluation then has to copy this 0.75 over the parameter's default of
    // 0.25.
    world.output->values->m_FloatValues[0] = 0.75f;
    world.Evaluate(playable);
    playable->GetFloat(kCpDriven, f);
    EXPECT_EQ(0.75f, f);
    // This parameter has -1 in the map, so the copy must leave the 2 written earlier alone.
    playable->GetFloat(kCpBlend, f);
    EXPECT_EQ(2.0f, f);
}

// Follows one transition through its stages: before the trigger, at the half-way point, and in the
// frame that completes it. Clip weights and state times are checked at each stage.
TEST_F(Animation_ControllerPlayable, StateAndClipInfoFollowTheTransition)
{
    // Known clip objects are passed in so that the reported instance IDs can be matched to
    // particular leaves.
    std::vector<AnimationClip*> clips = {Make<AnimationClip>(), Make<AnimationClip>(), Make<AnimationClip>()};
    ControllerDesc desc = TwoLayersAndASyncedLayer();
    desc.parameters[0].value = 0.25f;
    AnimatorControllerPlayable* playable = MakePlayable(MakeController(desc, clips));
    playable->UpdateStateMachines(0.25f);

    dynamic_array<AnimatorClipInfo> infos(kMemTempAlloc);
    ASSERT_TRUE(playable->GetAnimatorClipInfo(0, true, infos));
    ASSERT_EQ(2u, infos.size());
    EXPECT_EQ(clips[0]->GetInstanceID(), infos[0].m_ClipInstanceID);
    EXPECT_FLOAT_EQ(0.75f, infos[0].m_Weight);
    EXPECT_EQ(clips[1]->GetInstanceID(), infos[1].m_ClipInstanceID);
    EXPECT_FLOAT_EQ(0.25f, infos[1].m_Weight);
    // The list is emptied before each query, so every size check sees the result of one call
    // alone.
    infos.clear();
    ASSERT_TRUE(playable->GetAnimatorClipInfo(0, false, infos));
    // Asking for the next state's clips outside a transition succeeds with an empty list. It is
    // not treated as a failure.
    EXPECT_TRUE(infos.empty());

    playable->SetTrigger(kCpGo);
    // The first step takes the trigger and starts the transition, and the second moves it by 0.25
    // of its 0.5. The next state's time of 0.25 below shows that only one of the two steps
    // advanced it.
    playable->UpdateStateMachines(0.25f);
    playable->UpdateStateMachines(0.25f);  // half way through the transition
    EXPECT_TRUE(playable->IsInTransition(0));
    // The synced layer shares machine 0 and so reports that machine's transition. Layer 1 runs a
    // machine of its own that never saw the trigger.
    EXPECT_TRUE(playable->IsInTransition(2));
    EXPECT_FALSE(playable->IsInTransition(1));
    infos.clear();
    ASSERT_TRUE(playable->GetAnimatorClipInfo(0, true, infos));
    ASSERT_EQ(2u, infos.size());
    // Leaf weights are scaled by the state's share of the transition: 0.75 and 0.25 times one half
    // give 0.375 and 0.125. The next state's single clip holds the remaining 0.5.
    EXPECT_FLOAT_EQ(0.375f, infos[0].m_Weight);
    EXPECT_FLOAT_EQ(0.125f, infos[1].m_Weight);
    infos.clear();
    ASSERT_TRUE(playable->GetAnimatorClipInfo(0, false, infos));
    ASSERT_EQ(1u, infos.size());
    EXPECT_EQ(clips[2]->GetInstanceID(), infos[0].m_ClipInstanceID);
    EXPECT_FLOAT_EQ(0.5f, infos[0].m_Weight);

    AnimatorStateInfo current = {};
    ASSERT_TRUE(playable->GetAnimatorStateInfo(0, kAnimatorCurrentState, current));
    EXPECT_EQ(0x100, current.m_Name);
    EXPECT_EQ(0x101, current.m_Path);
    EXPECT_EQ(0x102, current.m_FullPath);
    EXPECT_EQ(0x103, current.m_Tag);
    EXPECT_EQ(1, current.m_Loop);
    // Three updates of 0.25 on a state of length 1. The current state keeps advancing while it is
    // being left.
    EXPECT_FLOAT_EQ(0.75f, current.m_NormalizedTime);
    EXPECT_FLOAT_EQ(1.0f, current.m_Length);
    EXPECT_EQ(1.0f, current.m_Speed);
    EXPECT_EQ(1.0f, current.m_SpeedMultiplier);
    AnimatorStateInfo next = {};
    ASSERT_TRUE(playable->GetAnimatorStateInfo(0, kAnimatorNextState, next));
    EXPECT_EQ(0x200, next.m_Name);
    EXPECT_FLOAT_EQ(0.25f, next.m_NormalizedTime);
    // Not in transition: no next state.
    EXPECT_FALSE(playable->GetAnimatorStateInfo(1, kAnimatorNextState, next));
    EXPECT_FALSE(playable->GetStateInfo(0, 2, next));

    playable->UpdateStateMachines(0.25f);  // completes
    AnimatorStateInfo left = {};
    // The state that was left can be asked for in the frame that completes the transition.
    ASSERT_TRUE(playable->GetAnimatorStateInfo(0, kAnimatorExitState, left));
    EXPECT_EQ(0x100, left.m_Name);
    EXPECT_EQ(1.0f, left.m_NormalizedTime);  // a state that is neither current nor next
    EXPECT_FLOAT_EQ(1.0f, left.m_Length);
    // Until the hand-over the new current state still sits at input 1,
    // where the current clips are read from in that frame.
    infos.clear();
    ASSERT_TRUE(playable->GetAnimatorClipInfo(0, true, infos));
    ASSERT_EQ(1u, infos.size());
    EXPECT_EQ(clips[2]->GetInstanceID(), infos[0].m_ClipInstanceID);
    EXPECT_FLOAT_EQ(1.0f, infos[0].m_Weight);
}

// Compares exact message texts and their order, so changing a warning's wording or the sequence of
// calls means changing the expected lists too.
TEST_F(Animation_ControllerPlayable, WarnsByTextAndAnswersEmptyResults)
{
    // This controller gets a name but no constant, which is what makes binding to it fail.
    AnimatorController* broken = Make<AnimatorController>();
    broken->SetName("Broken");
    {
        // The capture has to exist before MakePlayable, since the warning is raised while binding.
        LogCapture log;
        AnimatorControllerPlayable* playable = MakePlayable(broken);
        EXPECT_EQ(
            (std::vector<std::string>{"The Animator Controller (Broken) you have used is not valid. Animations will not play"}),
            log.Messages());
        EXPECT_EQ(std::vector<LogType>{LogType_Warning}, log.Types());
        EXPECT_FALSE(playable->IsValid());
        EXPECT_EQ(0, playable->GetInputCount());
    }

    AnimatorControllerPlayable* playable = MakePlayable(MakeController(TwoLayersAndASyncedLayer()));
    // Started after the build, so the list at the end holds only what the queries below log. The
    // valid query of layer 1 must add nothing to it.
    LogCapture log;
    EXPECT_FLOAT_EQ(0.5f, playable->GetLayerWeight(1));
    EXPECT_EQ(0.0f, playable->GetLayerWeight(5));
    EXPECT_EQ(0.0f, playable->GetLayerWeight(-1));
    dynamic_array<AnimatorClipInfo> infos(kMemTempAlloc);
    // The controller has three layers, so 3 is the first index past the end.
    EXPECT_FALSE(playable->GetAnimatorClipInfo(3, true, infos));
    // A synced layer cannot jump; the search ignores it.
    EXPECT_FALSE(playable->GotoState(2, 0x200, 0.0f, 0.0f, 0.0f));
    // A layer of -1 asks for a search for the state. It is found in machine 0, and the call adds
    // no message even though layer 2 shares that machine.
    EXPECT_TRUE(playable->GotoState(-1, 0x200, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ((std::vector<std::string>{"Invalid Layer Index '5'", "Invalid Layer Index '-1'", "Invalid Layer Index '3'",
                                        "Calling Animator.GotoState on Synchronize layer"}),
              log.Messages());
}

TEST_F(Animation_ControllerPlayable, ADirectorGraphPreparesItOnlyWhilePlayingOnJobsWhenTheControllerAllows)
{
    // The queue must outlive both passes, because RunPhase may put the playable's work on jobs.
    jobstest::GlobalQueueScope jobs;
    for (const bool multiThreaded : {true, false})
    {
        SCOPED_TRACE(multiThreaded);
        AnimatorController* controller = MakeController(TwoLayersAndASyncedLayer());
        // Set before Play, because the lists are checked straight after it and the playable must
        // by then sit in exactly one of them.
        controller->m_MultiThreadedStateMachine = multiThreaded;
        AnimatorControllerPlayable* playable = MakePlayable(controller);
        GraphPlayer player;
        player.Play(playable, nullptr);
        DirectorScheduler& scheduler = DirectorScheduler::Get();
        EXPECT_EQ(multiThreaded ? 1u : 0u, scheduler.GetJobList(2).size());
        EXPECT_EQ(multiThreaded ? 0u : 1u, scheduler.GetMainList(2).size());

        // A frame that does not move leaves the first evaluation mark.
        scheduler.RunPhase(2);
        EXPECT_EQ(0u, playable->GetControllerMemory()->m_FirstEval);
        player.GetPlayback()->AdvanceTime(0.25f);
        scheduler.RunPhase(2);
        EXPECT_EQ(1u, playable->GetControllerMemory()->m_FirstEval);
        // The playback advanced by 0.25 and the state has length 1, so the state's stored time is
        // the same number.
        EXPECT_FLOAT_EQ(0.25f, playable->GetStateMachineMemory(0)->m_CurrentStatePreviousTime);
        playable->MarkFirstEvaluationDone();
        EXPECT_EQ(2u, playable->GetControllerMemory()->m_FirstEval);

        // Paused: its inputs keep their own play state and time stands.
        playable->SetPlayState(kPlayStatePaused);
        // Pausing the controller playable does not spread to its inputs, so the layer mixer still
        // reports playing.
        EXPECT_EQ(kPlayStatePlaying, playable->GetInput(0)->GetPlayState());
        player.GetPlayback()->AdvanceTime(0.25f);
        scheduler.RunPhase(2);
        EXPECT_FLOAT_EQ(0.25f, playable->GetStateMachineMemory(0)->m_CurrentStatePreviousTime);
        playable->SetPlayState(kPlayStatePlaying);
        playable->SetTrigger(kCpGo);
        player.GetPlayback()->AdvanceTime(0.25f);
        scheduler.RunPhase(2);
        // The 0.25 that passed during the pause is not made up: the state goes from 0.25 to 0.5
        // although playback has advanced 0.75 in total.
        EXPECT_FLOAT_EQ(0.5f, playable->GetStateMachineMemory(0)->m_CurrentStatePreviousTime);
        EXPECT_TRUE(playable->IsInTransition(0));
        // Stop comes while the player is still in scope, and one more phase then runs with the
        // graph stopped.
        player.Stop();
        scheduler.RunPhase(2);
    }
}
