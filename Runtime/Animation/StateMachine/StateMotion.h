// Motion sets and state playables: what a state machine's evaluation does
// to its share of the controller's graph. A motion set is the part of a
// state machine one layer uses (set 0 the owning layer's, the others synced
// layers', each with its own blend tree per state); each has a
// state-machine mixer with the current state's playable at input 0, the
// next state's at 1 and a pose playable at 2 (MotionSetPlayables).
//
// Here a state's time advances from its speed; its blend trees become the
// input weights, times, speeds, cycle offsets and mirror flags of its clip
// playables, and the motion sets' durations one state duration; clips are
// bound into the slots (with the controller's replacements); the clip
// playables get the state's message bits; an interrupted transition's pose
// is frozen as the source of the next one, and a finished transition's
// inputs are put back in order.
//
// Nothing here allocates or creates playables: the graph and the work
// records exist from the controller's binding.
#pragma once

#include <cstdint>

#include "Runtime/Animation/StateMachine/StateMachineRecords.h"

namespace motari
{
namespace animation
{
struct BlendTreeWorkspaceSet;

// Entry motionSet of the state's m_BlendTreeConstantIndexArray: null for -1
// or an index outside the state's arrays.
const BlendTreeConstant* GetStateBlendTree(const StateConstant& state, uint32_t motionSet);

// Advances the current (or next) state by the input's delta and writes its
// clip playables: the state's previous time, duration and speed modifier in
// memory, the clip playables' weights, times, settings and time flags, the
// last (pose) input's weight and capture. messageSlot is the output's
// current or next state message. gotoStarted: a goto began the transition
// to the next state in this frame.
void EvaluateStateMotion(const ValueArrayConstant* valuesConstant, const StateConstant& state,
                         StateMachineInput& input, StateMachineMemory& memory, int32_t& messageSlot,
                         const MotionSetPlayables& playables, BlendTreeWorkspaceSet& workspaces, bool current,
                         bool gotoStarted);

// Evaluates the state's blend tree of every motion set into the input
// weights, speeds, mirror flags, cycle offsets and state hashes of its clip
// playables; returns the state's timing duration (the motion sets' tree
// durations, each later set overriding the earlier ones by its timing
// weight).
float EvaluateStateBlendTrees(const StateConstant& state, const MotionSetPlayables& playables,
                              BlendTreeWorkspaceSet& workspaces, const ValueArrayConstant* valuesConstant,
                              StateMachineInput& input, bool current);

// The time flags of every input of the current (or next) state's playables:
// code for inputs of positive weight, kStateMessageNone for the others.
void SetStateMessage(int32_t code, const StateMachineMemory& memory, const StateMachineOutput& output, bool current);

// Puts the clips of the current (or next) state's leaves into its clip
// slots, in leaf order, replaced through the input's clip replacements; a
// missing clip leaves its slot as it was; the slots past the last leaf are
// emptied.
void BindStateClips(const StateMachineConstant& stateMachine, const StateMachineInput& input,
                    const StateMachineOutput& output, const StateMachineMemory& memory, bool current);

// After a finished transition: the new current state to input 0, the old
// one (emptied) to input 1, or after an interruption the pose back to input
// 2; inputs 1 and 2 weightless.
void CleanAfterTransition(const StateMachineOutput& output, StateMachineMemory& memory);

// A transition started during a transition: the pose playable goes to input
// 0 (the old current state waits at 2) and captures the blended pose.
void FreezeInterruptedTransition(const StateMachineOutput& output, StateMachineMemory& memory);

// Whether the current (or next) state's playable of the motion set has an
// input of non-zero weight; always for the current state during an
// interrupted transition.
bool HasActiveInputs(const StateMachineOutput& output, const StateMachineMemory& memory, uint32_t motionSet,
                     bool current);
}  // namespace animation
}  // namespace motari
