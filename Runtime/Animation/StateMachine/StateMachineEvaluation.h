// State machine evaluation: one frame of one state machine of a controller.
// The current state's time moves on; a pending goto (a script's request or
// the internal start of a transition) is looked up; the transition lists are
// searched (the any-state list, then the current state's, and while a
// transition runs the lists its interruption source allows); exit times and
// parameter conditions decide, triggers that made a transition fire are
// marked for reset, entry and exit selectors of sub-state machines lead on
// to a state; a running transition progresses in normalized or fixed time
// and hands over to its next state when it completes. What a state does to
// the controller's graph is StateMotion.h; this file calls it at fixed
// points.
//
// Destinations (a transition's, a selector transition's, a goto's) are
// uint32: all bits set means none, a value below kSelectorStateEncoding
// (30000) indexes the state array, a larger one is the selector at value -
// 30000. An unresolved destination leads to state 0.
//
// A behaviour called from here (the sub-state machine messages) may leave
// the owner invalid; the evaluation then stops at once without touching its
// records again (IsEvaluationAborted tells the caller).
//
// Nothing here allocates: the memory, output and workspace come with the
// controller's records (ControllerMemory.h).
#pragma once

#include <cstdint>

#include "Runtime/Animation/StateMachine/StateMachineRecords.h"

namespace motari
{
namespace animation
{
// The scratch of one transition test.
struct TransitionTest
{
    const ValueArray* values = nullptr;
    float time = 0.0f;          // normalized time of the list's state now
    float previousTime = 0.0f;  // its time at the last evaluation
    bool found = false;
    float overshoot = 0.0f;     // normalized time past the exit time
};

// The list kinds of TransitionListCount and the passes.
enum TransitionListKind : int32_t
{
    kTransitionListAnyState = 0,
    kTransitionListCurrentState = 1,
    kTransitionListNextState = 2,
};

void EvaluateStateMachine(const StateMachineConstant& stateMachine, StateMachineInput& input,
                          StateMachineOutput& output, StateMachineMemory& memory, StateMachineWorkspace& workspace);

// The first state (lowest index) whose full path, path or name ID is id; -1
// when none.
int32_t FindStateIndex(const StateMachineConstant& stateMachine, uint32_t id);

// Null when no transition is active (or its index lies outside its list).
const TransitionConstant* GetActiveTransition(const StateMachineConstant& stateMachine,
                                              const StateMachineMemory& memory);

// The pass that searches the active transition's own list, given its
// interruption source and where it came from (0 the any-state list, 1 the
// current state's, 2 the next state's); -1 for none.
int32_t ActiveTransitionPass(uint32_t interruptionSource, int32_t sourceKind);

uint32_t TransitionListCount(int32_t listKind, const StateMachineConstant& stateMachine,
                             const StateMachineMemory& memory);

// Searches the first count transitions of the list in order; starts the
// first one that passes (its triggers marked, its destination resolved).
// Whether one started. sourceStateIndex: -1 for the any-state list.
bool EvaluateTransitionList(const OffsetPtr<TransitionConstant>* list, uint32_t count, TransitionTest& test,
                            StateMachineWorkspace& workspace, const StateMachineConstant& stateMachine,
                            StateMachineInput& input, StateMachineOutput& output, StateMachineMemory& memory,
                            int32_t sourceStateIndex);

// Fills test.found and test.overshoot: the exit time passed between
// test.previousTime and test.time (within each loop for an exit time of at
// most 1, counted from the state's start above 1) and every condition
// passes. Without exit time a transition needs at least one condition.
void EvaluateTransition(const TransitionConstant& transition, TransitionTest& test,
                        const StateMachineWorkspace& workspace);

// Modes 1 (true) and 2 (false) pass bools and triggers; 3 (greater) and 4
// (less) floats and ints; 6 (equal) and 7 (not equal) ints only. Any other
// mode, or a parameter the constant lacks, fails.
bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant* valuesConstant,
                       const ValueArray* values);
// Every condition in order, stopping at the first that fails; true for none.
bool EvaluateConditions(const BlobArray<OffsetPtr<ConditionConstant>>& conditions,
                        const ValueArrayConstant* valuesConstant, const ValueArray* values);

// Follows the destination through selectors (each sending its sub-state
// machine message) to a state index; 0 for none, an unresolved selector, a
// chain of selectors that never reaches a state, or when the owner became
// invalid.
int32_t ResolveDestination(const StateMachineConstant& stateMachine, const ValueArrayConstant* valuesConstant,
                           const ValueArray* values, uint32_t destination, StateMachineInput& input,
                           StateMachineMemory& memory, StateMachineWorkspace& workspace);

// Marks for reset every trigger parameter a mode-1 condition tests.
void ConsumeTriggers(const BlobArray<OffsetPtr<ConditionConstant>>& conditions,
                     const ValueArrayConstant* valuesConstant, StateMachineWorkspace& workspace);

// True when the input's sender is present and no longer valid.
bool IsEvaluationAborted(const StateMachineInput& input);
}  // namespace animation
}  // namespace motari
