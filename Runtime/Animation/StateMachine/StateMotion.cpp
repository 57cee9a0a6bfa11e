/*
 * Turns a state's blend trees and parameters into weights, times and flags on the clip playables
 * of its mixers, and reorders those mixers' inputs around transitions. Clips have to be bound
 * first, since a slot without a clip gets no time. The evaluation then zeroes the weights, refills
 * them from the trees and reads them back to set times and to decide whether the pose input plays;
 * messages and activity checks read the same weights afterwards. The state machine memory carries
 * the normalized time from frame to frame, and its m_InInterruptedTransition tells which of two
 * input orders the mixers are in.
 */
#include "Runtime/Animation/StateMachine/StateMotion.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Controller/ClipBindingSet.h"
#include "Runtime/Animation/Controller/ValueArray.h"
#include "Runtime/Animation/Playables/AnimationClipPlayable.h"
#include "Runtime/Animation/Playables/AnimationPlayable.h"
#include "Runtime/Animation/StateMachine/BlendTree.h"

namespace motari
{
namespace animation
{
namespace
{
// Stands for no clip, both in a tree node's m_ClipID and in an evaluated leaf's clipID, where it
// also ends the list of leaves.
constexpr uint32_t kMotionNoClip = 0xFFFFFFFFu;

// The value entry of a non-zero parameter ID; -1 when there is none.
int32_t FindStateParameter(const ValueArrayConstant* constant, uint32_t id)
{
    // ID 0 means the state names no parameter, so no lookup is made and the callers keep the
    // state's own constant.
    return id == 0 ? -1 : FindValueIndex(constant, id);
}

// Overwrites value only when the parameter is found, so a caller puts the fallback into value
// first and can ignore the result.
bool ReadStateFloat(const ValueArrayConstant* constant, const ValueArray* values, uint32_t id, float& value)
{
    const int32_t index = FindStateParameter(constant, id);
    if (index < 0 || values == nullptr)
        return false;
    // m_Index counts within the float array alone and not within the entry list, hence the second
    // range check against the array that is really read.
    const uint32_t at = constant->m_ValueArray[index].m_Index;
    if (at >= values->m_FloatValues.size)
        return false;
    value = values->m_FloatValues[at];
    return true;
}

// The bool counterpart of ReadStateFloat: value is left as it was when nothing is found.
bool ReadStateBool(const ValueArrayConstant* constant, const ValueArray* values, uint32_t id, bool& value)
{
    const int32_t index = FindStateParameter(constant, id);
    if (index < 0 || values == nullptr)
        return false;
    const uint32_t at = constant->m_ValueArray[index].m_Index;
    if (at >= values->m_BoolValues.size)
        return false;
    value = values->m_BoolValues[at];
    return true;
}

// The state playable of the motion set: mixer input 0 (current) or 1.
Playable* StatePlayableOf(const MotionSetPlayables& playables, uint32_t motionSet, bool current)
{
    if (playables.mixers == nullptr || motionSet >= playables.count || playables.mixers[motionSet] == nullptr)
        return nullptr;
    // During an interrupted transition input 0 holds the pose playable, so asking for the current
    // state then gives the pose and not the state's mixer.
    return playables.mixers[motionSet]->GetInput(current ? 0 : 1);
}

AnimationClipPlayable* ClipSlot(Playable* statePlayable, int32_t k)
{
    // The cast gives null for a null input as well as for a playable of another kind, such as the
    // pose at the last input, so callers test one pointer for both.
    return dynamic_cast<AnimationClipPlayable*>(statePlayable->GetInput(k));
}

float ClipLengthOfPlayable(const AnimationClipPlayable& playable)
{
    const AnimationClip* clip = playable.GetClip();
    // The length only multiplies a normalized time, so zero for an empty slot gives time 0.
    return clip != nullptr ? clip->MuscleClipDuration() : 0.0f;
}

float TimingWeight(const StateMachineInput& input, uint32_t motionSet)
{
    // The array has to hold a weight for every motion set of the state; motionSet is not checked
    // here.
    if (input.motionSetTimingWeights != nullptr)
        return input.motionSetTimingWeights[motionSet];
    // Without weights, motion set 0 alone decides the state's duration.
    return motionSet == 0 ? 1.0f : 0.0f;
}

// The message of a state that simply plays: 25 (enter, move, IK) when firstEvaluation is 1, 28
// (update, move, IK) for any other value.
int32_t RunningMessage(const StateMachineInput& input)
{
    return input.firstEvaluation == 1 ? kStateMessageEnterCode : kStateMessageUpdateCode;
}
}  // namespace

const BlendTreeConstant* GetStateBlendTree(const StateConstant& state, uint32_t motionSet)
{
    if (motionSet >= state.m_BlendTreeConstantIndexArray.size)
        return nullptr;
    // The index array has an entry per motion set, the tree array just the trees that exist: with
    // trees in sets 0 and 1 but not in 2, the indexes are 0, 1, -1 and there are two trees.
    const int32_t index = state.m_BlendTreeConstantIndexArray[motionSet];
    if (index < 0 || static_cast<uint32_t>(index) >= state.m_BlendTreeConstantArray.size)
        return nullptr;
    return state.m_BlendTreeConstantArray[index].Get();
}

// The mirror flag and cycle offset are settled once and shared by all motion sets. Each set then
// clears its weights, evaluates its tree with the work records of the same index and adds its part
// to the duration.
float EvaluateStateBlendTrees(const StateConstant& state, const MotionSetPlayables& playables,
                              BlendTreeWorkspaceSet& workspaces, const ValueArrayConstant* valuesConstant,
                              StateMachineInput& input, bool current)
{
    // The constant goes in first and the parameter, if there is one, replaces it; the two are not
    // combined.
    bool mirror = state.m_Mirror;
    ReadStateBool(valuesConstant, input.values, state.m_MirrorParamID, mirror);
    float cycle = state.m_CycleOffset;
    ReadStateFloat(valuesConstant, input.values, state.m_CycleOffsetParamID, cycle);
    // Only the state's own offset is held to 0..1: a parameter of 1.7 becomes 1. The sum written
    // to the clip may still pass 1, for example 1 + 0.1.
    cycle = std::min(std::max(cycle, 0.0f), 1.0f);
    // A mirrored state is shifted by half a cycle. The shift follows the state's mirror flag and
    // not the leaf's.
    const float mirrorShift = mirror ? 0.5f : 0.0f;

    const uint32_t motionSets = state.m_BlendTreeConstantIndexArray.size;
    float total = 0.0f;
    for (uint32_t i = 0; i < motionSets; ++i)
    {
        Playable* statePlayable = StatePlayableOf(playables, i, current);
        if (statePlayable == nullptr)
            continue;
        // Weights are cleared before the tree is looked at, so a set without a tree, or a slot
        // whose leaf is not listed this time, keeps nothing from the last evaluation. The pose
        // input is cleared too; EvaluateStateMotion decides it later.
        const int32_t inputs = statePlayable->GetInputCount();
        for (int32_t k = 0; k < inputs; ++k)
            statePlayable->SetInputWeight(k, 0.0f);
        const BlendTreeConstant* tree = GetStateBlendTree(state, i);
        if (tree == nullptr || i >= workspaces.count)
            continue;

        BlendTreeInput& treeInput = workspaces.inputs[i];
        treeInput.valuesConstant = valuesConstant;
        treeInput.values = input.values;
        treeInput.invalidNodeWarned = workspaces.invalidNodeWarned;
        BlendTreeOutput& treeOutput = workspaces.outputs[i];
        EvaluateBlendTree(*tree, treeInput, treeOutput, workspaces.workspaces[i], input.clips);

        for (uint32_t l = 0; l < treeOutput.leafCapacity; ++l)
        {
            const BlendTreeLeaf& leaf = treeOutput.leaves[l];
            // The leaves in use stand at the front of the list, so the first one without a clip
            // ends it.
            if (leaf.clipID == kMotionNoClip)
                break;
            // The last input is the pose playable: a leaf past the clip
            // slots has nowhere to play.
            if (leaf.leafIndex < 0 || leaf.leafIndex >= inputs - 1)
                continue;
            statePlayable->SetInputWeight(leaf.leafIndex, leaf.weight);
            AnimationClipPlayable* clip = ClipSlot(statePlayable, leaf.leafIndex);
            if (clip == nullptr)
                continue;
            // The sign of the state's speed is kept here: a speed of -2 with a reciprocalDuration
            // of 2 gives the clip -4, while the state's own time is computed from the absolute
            // value.
            clip->SetSpeed(state.m_Speed * leaf.reciprocalDuration);
            // Two mirrors cancel: a mirrored leaf in a mirrored state plays unmirrored.
            clip->SetMirror(mirror != leaf.mirror);
            clip->SetCycleOffset(mirrorShift + cycle + leaf.cycleOffset);
            AnimatorStateInfo& info = clip->GetStateInfo();
            // Only the state's identity and loop flag are filled here; the time, length and speeds
            // of the same record follow in EvaluateStateMotion, once the duration is known.
            info.m_Name = static_cast<int32_t>(state.m_NameID);
            info.m_Path = static_cast<int32_t>(state.m_PathID);
            info.m_FullPath = static_cast<int32_t>(state.m_FullPathID);
            info.m_Tag = static_cast<int32_t>(state.m_TagID);
            info.m_Loop = state.m_Loop ? 1 : 0;
        }

        // A later motion set with a tree overrides this one's timing by its
        // own timing weight, as an override layer does.
        float w = 1.0f;
        // With tree durations of 2 and 4 seconds and timing weights 1 and 0.5, set 0 keeps 1 - 0.5
        // = 0.5 and gives 1 second, set 1 gives 4 x 0.5 = 2, together 3. A later set without a
        // tree takes nothing, whatever its weight.
        for (uint32_t j = motionSets; j-- > i + 1;)
            if (GetStateBlendTree(state, j) != nullptr)
                w -= w * TimingWeight(input, j);
        total += w * treeOutput.duration * TimingWeight(input, i);
    }
    return total;
}

// The order matters: the trees give weights and duration, the duration gives the time step, and
// only then can times go to the clips. Each ordinary call adds a full delta, so evaluating a state
// twice in a frame would advance it twice.
void EvaluateStateMotion(const ValueArrayConstant* valuesConstant, const StateConstant& state,
                         StateMachineInput& input, StateMachineMemory& memory, int32_t& messageSlot,
                         const MotionSetPlayables& playables, BlendTreeWorkspaceSet& workspaces, bool current,
                         bool gotoStarted)
{
    float d = EvaluateStateBlendTrees(state, playables, workspaces, valuesConstant, input, current);
    // No tree gave a duration, so a cycle counts as one second; d is a divisor below.
    if (d == 0.0f)
        d = 1.0f;

    float speedParameter = 1.0f;
    ReadStateFloat(valuesConstant, input.values, state.m_SpeedParamID, speedParameter);
    // The sign of the state's speed is dropped, but a negative speed parameter or playback speed
    // does run the time backwards.
    const float speed = speedParameter * std::fabs(state.m_Speed) * input.speed;
    // Example: 3 x |-2| x 0.5 = 3 over a 2 second tree gives 2/3 of a second, and a delta of 0.1
    // advances by 3 x 0.1 / 2 = 0.15 cycles. At speed 0 the duration is infinite, which makes
    // overshoot / duration 0 below.
    const float duration = speed == 0.0f ? std::numeric_limits<float>::infinity() : d / std::fabs(speed);
    const float advance = speed * input.deltaTime / d;

    // A reference, because the new time is stored through it at the end.
    float& previousSlot = current ? memory.m_CurrentStatePreviousTime : memory.m_NextStatePreviousTime;
    (current ? memory.m_CurrentStateSpeedModifier : memory.m_NextStateSpeedModifier) = speedParameter;
    (current ? memory.m_CurrentStateDuration : memory.m_NextStateDuration) = duration;

    float previous = previousSlot;
    float t;
    GotoStateInfo* gotoState = input.gotoState;
    // The request is used up here: clearing the flag and the overshoot keeps the next evaluation
    // from starting the state again. With normalizedTime 0.25, an overshoot of 0.1 s and a
    // duration of 2 s, t is 0.25 + 0.05 = 0.3.
    if (memory.m_ActiveGotoState && gotoState != nullptr && gotoState->stateID == 0)
    {
        // The internal start of a transition: the next state begins at the
        // transition's offset plus the time run past the exit time.
        t = gotoState->normalizedTime + gotoState->overshoot / duration;
        // Previous is placed one step back, as if the state had already been running, so the clips
        // get a full frame's span up to t.
        previous = t - advance;
        memory.m_ActiveGotoState = false;
        gotoState->overshoot = 0.0f;
    }
    else if (gotoStarted && gotoState != nullptr)
    {
        // The start time comes from the next state's slot, whichever state is evaluated. The
        // frame's delta is not added to it; only the overshoot moves it.
        t = memory.m_NextStatePreviousTime + gotoState->overshoot / duration;
        previous = t - advance;
        gotoState->overshoot = 0.0f;
    }
    else
        t = previous + advance;

    const uint32_t motionSets = state.m_BlendTreeConstantIndexArray.size;
    for (uint32_t i = 0; i < motionSets; ++i)
    {
        Playable* statePlayable = StatePlayableOf(playables, i, current);
        if (statePlayable != nullptr)
        {
            const int32_t inputs = statePlayable->GetInputCount();
            bool weighted = false;
            if (GetStateBlendTree(state, i) != nullptr && inputs > 1)
            {
                for (int32_t k = 0; k < inputs - 1; ++k)
                {
                    // A positive weight counts even if the slot turns out to have no clip, so a
                    // missing clip does not switch the pose input on.
                    const float weight = statePlayable->GetInputWeight(k);
                    weighted = weighted || weight > 0.0f;
                    AnimationClipPlayable* clip = ClipSlot(statePlayable, k);
                    if (clip == nullptr || clip->GetClip() == nullptr)
                        continue;
                    // Only a weighted slot still marked none gets the running message; a code put
                    // there earlier stays.
                    if ((clip->GetTimeFlags() & kStateMessageNone) != 0 && weight > 0.0f)
                        clip->SetTimeFlags(static_cast<uint32_t>(RunningMessage(input)));
                    const float length = ClipLengthOfPlayable(*clip);
                    clip->SetFootIK(state.m_IKOnFeet);
                    // Both calls are needed: the first time becomes the clip's previous time when
                    // the second is set. Going from 0.5 to 0.65 in a 4 second clip, these are 2
                    // and 2.6 seconds.
                    clip->SetTime(previous * length);
                    clip->SetTime(t * length);
                    clip->SetStateMachineMemory(&memory);
                    clip->SetTimeState(input.firstEvaluation);
                    clip->SetWriteDefaults(state.m_WriteDefaultValues);
                    AnimatorStateInfo& info = clip->GetStateInfo();
                    info.m_NormalizedTime = t;
                    info.m_Length = duration;
                    info.m_Speed = state.m_Speed;
                    info.m_SpeedMultiplier = speedParameter;
                }
            }
            if (inputs > 0)
            {
                // A state that writes defaults leaves the pose at 0 even when no clip plays. This
                // also runs for a set without a tree, so its pose can hold the values.
                const int32_t last = inputs - 1;
                if (weighted || state.m_WriteDefaultValues)
                    statePlayable->SetInputWeight(last, 0.0f);
                else
                {
                    // No clip plays: the state holds the values it found.
                    statePlayable->SetInputWeight(last, 1.0f);
                    if (AnimationPosePlayable* pose = dynamic_cast<AnimationPosePlayable*>(statePlayable->GetInput(last)))
                        pose->SetCapture(true);
                }
            }
        }
        // The first pass fills an unset message. The running codes lack the none bit, so later
        // passes leave it alone, as they do a message chosen before the call.
        if ((messageSlot & kStateMessageNone) != 0)
            messageSlot = RunningMessage(input);
    }
    // The next frame's step starts from this value. Nothing wraps it, so 1.25 means a quarter into
    // the second cycle.
    previousSlot = t;
}

void SetStateMessage(int32_t code, const StateMachineMemory& memory, const StateMachineOutput& output, bool current)
{
    const MotionSetPlayables* playables = output.stateMachinePlayables;
    if (playables == nullptr)
        return;
    const int32_t port = current ? 0 : 1;
    for (uint32_t i = 0; i < memory.m_MotionSetCount && i < playables->count; ++i)
    {
        Playable* mixer = playables->mixers[i];
        // A missing or too small mixer ends the whole pass, while a missing state playable only
        // skips its own motion set.
        if (mixer == nullptr || mixer->GetInputCount() <= port)
            return;
        Playable* statePlayable = mixer->GetInput(port);
        if (statePlayable == nullptr)
            continue;
        // The weights must already be this frame's. Unlike EvaluateStateMotion, this overwrites
        // whatever flags were there, and it includes the pose input, which alone carries the code
        // when no clip plays.
        for (int32_t k = 0; k < statePlayable->GetInputCount(); ++k)
            if (AnimationPlayable* node = dynamic_cast<AnimationPlayable*>(statePlayable->GetInput(k)))
                node->SetTimeFlags(static_cast<uint32_t>(statePlayable->GetInputWeight(k) > 0.0f ? code
                                                                                               : kStateMessageNone));
    }
}

void BindStateClips(const StateMachineConstant& stateMachine, const StateMachineInput& input,
                    const StateMachineOutput& output, const StateMachineMemory& memory, bool current)
{
    const MotionSetPlayables* playables = output.stateMachinePlayables;
    const int32_t stateIndex = current ? memory.m_CurrentStateIndex : memory.m_NextStateIndex;
    if (playables == nullptr || stateIndex < 0 ||
        static_cast<uint32_t>(stateIndex) >= stateMachine.m_StateConstantArray.size)
        return;
    const StateConstant& state = *stateMachine.m_StateConstantArray[stateIndex].Get();
    for (uint32_t i = 0; i < memory.m_MotionSetCount; ++i)
    {
        const BlendTreeConstant* tree = GetStateBlendTree(state, i);
        Playable* statePlayable = tree != nullptr ? StatePlayableOf(*playables, i, current) : nullptr;
        if (statePlayable == nullptr)
            continue;
        // The last input is the pose. With no inputs at all this is -1 and nothing is bound.
        const int32_t slots = statePlayable->GetInputCount() - 1;
        int32_t k = 0;
        for (uint32_t n = 0; n < tree->m_NodeArray.size; ++n)
        {
            const uint32_t clipID = tree->m_NodeArray[n]->m_ClipID;
            if (clipID == kMotionNoClip)
                continue;
            AnimationClip* clip = input.clips != nullptr && clipID < input.clipCount ? input.clips[clipID].clip : nullptr;
            if (clip != nullptr)
            {
                for (uint32_t o = 0; o < input.clipOverrideCount; ++o)
                {
                    const ClipOverrideEntry& entry = input.clipOverrides[o];
                    // The search goes on past an entry whose replacement is gone, so a later live
                    // entry for the same clip can still win.
                    if (entry.originalClip != clip->GetInstanceID())
                        continue;
                    // A replacement whose clip is gone keeps the original.
                    if (AnimationClip* replacement = entry.replacement.Dereference())
                    {
                        clip = replacement;
                        break;
                    }
                }
                if (k < slots)
                    if (AnimationClipPlayable* slot = ClipSlot(statePlayable, k))
                        slot->SetClip(clip);
            }
            // The count moves on even where the clip was missing, so later leaves keep their own
            // slots: with the middle one of three clips missing, the others still go to slots 0
            // and 2.
            ++k;
        }
        // State playables are reused from state to state; without this, a state with fewer leaves
        // would keep clips of the one before it.
        for (; k < slots; ++k)
            if (AnimationClipPlayable* slot = ClipSlot(statePlayable, k))
                slot->SetClip(nullptr);
    }
}

bool HasActiveInputs(const StateMachineOutput& output, const StateMachineMemory& memory, uint32_t motionSet,
                     bool current)
{
    // Input 0 is then the frozen pose, whose inputs say nothing about the old state's weights.
    if (current && memory.m_InInterruptedTransition)
        return true;
    if (output.stateMachinePlayables == nullptr)
        return false;
    Playable* statePlayable = StatePlayableOf(*output.stateMachinePlayables, motionSet, current);
    if (statePlayable == nullptr)
        return false;
    // The pose input counts as well, so a state that only holds the values it found is active.
    for (int32_t k = 0; k < statePlayable->GetInputCount(); ++k)
        if (statePlayable->GetInputWeight(k) != 0.0f)
            return true;
    return false;
}

void FreezeInterruptedTransition(const StateMachineOutput& output, StateMachineMemory& memory)
{
    const MotionSetPlayables* playables = output.stateMachinePlayables;
    if (playables == nullptr || playables->mixers == nullptr)
        return;
    // Only the first interruption swaps; a second swap would put the old state back at 0 and the
    // pose at 2.
    if (!memory.m_InInterruptedTransition)
    {
        for (uint32_t i = 0; i < playables->count; ++i)
        {
            Playable* mixer = playables->mixers[i];
            if (mixer == nullptr || mixer->GetInputCount() < 3)
                continue;
            // The swap is the controller's own business, as after a
            // transition: a raised topology flag would have the owner rebind,
            // which starts the controller afresh.
            AnimationPlayable* animationMixer = dynamic_cast<AnimationPlayable*>(mixer);
            const bool topologyChanged = animationMixer != nullptr && animationMixer->HasTopologyChanged();
            // Both playables are fetched first, since the disconnects empty the ports they are
            // read from.
            Playable* currentState = mixer->GetInput(0);
            Playable* pose = mixer->GetInput(2);
            Playable::Disconnect(mixer, 0);
            Playable::Disconnect(mixer, 2);
            Playable::Connect(pose, mixer, 0, 0);
            Playable::Connect(currentState, mixer, 0, 2);
            if (animationMixer != nullptr)
                animationMixer->SetTopologyChanged(topologyChanged);
        }
        memory.m_InInterruptedTransition = true;
    }
    // The cast also sorts out a mixer the swap passed over: its input 0 is no pose playable, so
    // nothing is captured there.
    for (uint32_t i = 0; i < playables->count; ++i)
        if (Playable* mixer = playables->mixers[i])
            if (AnimationPosePlayable* pose = dynamic_cast<AnimationPosePlayable*>(mixer->GetInput(0)))
                pose->SetCapture(true);
}

void CleanAfterTransition(const StateMachineOutput& output, StateMachineMemory& memory)
{
    const MotionSetPlayables* playables = output.stateMachinePlayables;
    if (playables != nullptr && playables->mixers != nullptr)
    {
        for (uint32_t i = 0; i < playables->count; ++i)
        {
            Playable* mixer = playables->mixers[i];
            if (mixer == nullptr || mixer->GetInputCount() < 3)
                continue;
            Playable* first = mixer->GetInput(0);
            Playable* second = mixer->GetInput(1);
            // The swap is the controller's own business: its owner's bindings
            // do not change with it (a raised topology flag would have the
            // animator rebind, which starts the controller afresh).
            AnimationPlayable* animationMixer = dynamic_cast<AnimationPlayable*>(mixer);
            const bool topologyChanged = animationMixer != nullptr && animationMixer->HasTopologyChanged();
            // Without an interruption inputs 0 and 1 trade places: old, next, pose becomes next,
            // old, pose.
            if (!memory.m_InInterruptedTransition)
            {
                Playable::Disconnect(mixer, 0);
                Playable::Disconnect(mixer, 1);
                Playable::Connect(second, mixer, 0, 0);
                Playable::Connect(first, mixer, 0, 1);
                // The state left behind waits empty as the next spare.
                if (first != nullptr)
                    for (int32_t k = 0; k < first->GetInputCount() - 1; ++k)
                    {
                        first->SetInputWeight(k, 0.0f);
                        if (AnimationClipPlayable* clip = ClipSlot(first, k))
                            clip->SetClip(nullptr);
                    }
            }
            else
            {
                // After an interruption the order is pose, next, old. Turning it round by one
                // gives next, old, pose, the order the other functions count on.
                Playable* third = mixer->GetInput(2);
                Playable::Disconnect(mixer, 0);
                Playable::Disconnect(mixer, 1);
                Playable::Disconnect(mixer, 2);
                Playable::Connect(second, mixer, 0, 0);
                Playable::Connect(third, mixer, 0, 1);
                Playable::Connect(first, mixer, 0, 2);
            }
            // Input 0's weight is not set here.
            mixer->SetInputWeight(1, 0.0f);
            mixer->SetInputWeight(2, 0.0f);
            if (animationMixer != nullptr)
                animationMixer->SetTopologyChanged(topologyChanged);
        }
    }
    // Both flags go down even when there are no playables, so the clean-up does not stay pending.
    memory.m_CleanAfterTransition = false;
    memory.m_InInterruptedTransition = false;
}
}  // namespace animation
}  // namespace motari
