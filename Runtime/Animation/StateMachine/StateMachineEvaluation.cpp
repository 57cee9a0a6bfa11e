/*
 * Advances one layer's state machine by one step and leaves the result in its memory record and
 * output: state times, the active transition, mixer weights and the messages to send.
 * EvaluateStateMachine drives the rest: it moves the current state, takes a pending goto or
 * searches the transition lists, then advances and blends a running transition. A transition that
 * passes EvaluateTransition has its triggers marked and its destination resolved through selectors
 * before it is written into the memory. Resolving can call behaviours that free the records, so
 * callers must check IsEvaluationAborted before they touch the memory again.
 */
#include "Runtime/Animation/StateMachine/StateMachineEvaluation.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Animation/Controller/ValueArray.h"
#include "Runtime/Animation/Director/Playable.h"
#include "Runtime/Animation/StateMachine/StateMachineBehaviourSender.h"
#include "Runtime/Animation/StateMachine/StateMotion.h"

namespace motari
{
namespace animation
{
namespace
{
// ResolveDestination turns this value into state 0 at once, without visiting a selector or sending
// a message.
constexpr uint32_t kNoDestination = 0xFFFFFFFFu;

// The parameter's type decides which modes count: bools and triggers answer to If and IfNot, ints
// to the four comparisons, floats to Greater and Less only. A pairing outside these makes the
// condition fail. Modes 0 and 5 have no entry here and fail for every type.
enum ConditionMode : uint32_t
{
    kConditionIf = 1,
    kConditionIfNot = 2,
    kConditionGreater = 3,
    kConditionLess = 4,
    kConditionEquals = 6,
    kConditionNotEqual = 7,
};

// Callers may pass -1 or a stale index and test for null instead of checking the range themselves.
// The signed test comes first, because a negative index cast to unsigned would turn into a huge
// one.
const StateConstant* StateOfMachine(const StateMachineConstant& stateMachine, int32_t index)
{
    if (index < 0 || static_cast<uint32_t>(index) >= stateMachine.m_StateConstantArray.size)
        return nullptr;
    return stateMachine.m_StateConstantArray[index].Get();
}

// The passes of an active transition's interruption source (none active:
// any-state, then current state).
uint32_t PassCountOf(const TransitionConstant* active)
{
    if (active == nullptr)
        return 2;
    // Sources 1 and 2 add one state's list to the any-state pass, 3 and 4 add both states' lists.
    // Any other source gives no passes at all, so such a transition runs on without even an
    // any-state transition cutting in.
    switch (active->m_InterruptionSource)
    {
        case 1:
        case 2: return 2;
        case 3:
        case 4: return 3;
        default: return 0;
    }
}

// The list kind searched in pass n.
int32_t PassListKind(const TransitionConstant* active, uint32_t pass)
{
    if (pass == 0)
        return kTransitionListAnyState;
    // Must stay in step with PassCountOf, which bounds the pass number, and with
    // ActiveTransitionPass, which is the reverse mapping. With no active transition the search
    // behaves like source 1. For source 4 the order is any-state, next state, current state.
    const int32_t source = active != nullptr ? active->m_InterruptionSource : 1;
    switch (source)
    {
        case 1: return kTransitionListCurrentState;
        case 2: return kTransitionListNextState;
        case 3: return pass == 1 ? kTransitionListCurrentState : kTransitionListNextState;
        case 4: return pass == 1 ? kTransitionListNextState : kTransitionListCurrentState;
        default: return -1;
    }
}

const BlobArray<OffsetPtr<TransitionConstant>>* TransitionList(int32_t listKind, const StateMachineConstant& stateMachine,
                                                                const StateMachineMemory& memory)
{
    // The returned list belongs to the constant and is not a copy. Every kind other than any-state
    // and current state is read as the next state, and null comes back when the remembered index
    // names no state.
    if (listKind == kTransitionListAnyState)
        return &stateMachine.m_AnyStateTransitionConstantArray;
    const int32_t index = listKind == kTransitionListCurrentState ? memory.m_CurrentStateIndex : memory.m_NextStateIndex;
    const StateConstant* state = StateOfMachine(stateMachine, index);
    return state != nullptr ? &state->m_TransitionConstantArray : nullptr;
}

const MotionSetPlayables& PlayablesOf(const StateMachineOutput& output)
{
    // A shared empty set stands in when the output has no playables, so loops up to count simply
    // do not run and callers need no null test.
    static const MotionSetPlayables kNone = {nullptr, 0};
    return output.stateMachinePlayables != nullptr ? *output.stateMachinePlayables : kNone;
}

float* AutoWeights(StateMachineMemory& memory)
{
    return memory.m_MotionSetAutoWeightArray.Get();
}

void SetMixerWeights(const MotionSetPlayables& playables, uint32_t motionSet, float current, float next)
{
    // Input 0 of a mixer carries the current state and input 1 the next. The bound is checked here
    // because the cross-fade loops over the memory's motion set count, not over the number of
    // playables.
    if (playables.mixers == nullptr || motionSet >= playables.count)
        return;
    if (Playable* mixer = playables.mixers[motionSet])
    {
        mixer->SetInputWeight(0, current);
        mixer->SetInputWeight(1, next);
    }
}

// The bool value and type of a parameter; false when the constant lacks it.
const ValueConstant* FindParameter(const ValueArrayConstant* valuesConstant, uint32_t id)
{
    // Returns the parameter's entry in the constant, which holds its type and its index into the
    // array of that type, or null when the id is unknown. The current value has to be read
    // separately.
    const int32_t index = FindValueIndex(valuesConstant, id);
    return index < 0 ? nullptr : &valuesConstant->m_ValueArray[index];
}

// A destination's state index when it names a state, else -1.
int32_t StateDestination(uint32_t destination)
{
    // The -1 for a selector cannot equal a valid current index, so the self-transition test in
    // EvaluateTransitionList lets a transition through a selector pass, even if the selector then
    // leads back to the current state.
    return destination < kSelectorStateEncoding ? static_cast<int32_t>(destination) : -1;
}

// Starts the transition found by the test (step 4 of the list search).
bool StartTransition(const TransitionConstant& transition, uint32_t index, const TransitionTest& test,
                     StateMachineWorkspace& workspace, const StateMachineConstant& stateMachine,
                     StateMachineInput& input, StateMachineOutput& output, StateMachineMemory& memory,
                     int32_t sourceStateIndex)
{
    // The type must be set before ResolveDestination, which adds bit 2 for each entry selector and
    // bit 4 for each other one it passes. A path through one entry selector therefore ends as 1 |
    // 2 = 3.
    memory.m_InTransition = true;
    memory.m_TransitionType = 1;
    const int32_t next = ResolveDestination(stateMachine, workspace.valuesConstant, input.values,
                                            transition.m_DestinationState, input, memory, workspace);
    // A behaviour of a sub-state machine may have freed the records.
    if (IsEvaluationAborted(input))
        return false;
    // Only a constant that skipped the controller's validation names a
    // state it does not have.
    memory.m_NextStateIndex = StateOfMachine(stateMachine, next) != nullptr ? next : 0;
    memory.m_TransitionIndex = static_cast<int32_t>(index);
    memory.m_TransitionSourceStateIndex = sourceStateIndex;
    memory.m_TransitionDuration = transition.m_TransitionDuration;
    memory.m_TransitionOffset = transition.m_TransitionOffset;
    memory.m_TransitionTime = 0.0f;
    // With an exit time the start is the exit point itself rather than the later moment at which
    // the frame noticed it; the difference travels on as overshoot.
    memory.m_TransitionStartTime = transition.m_HasExitTime ? transition.m_ExitTime : test.time;
    memory.m_FixedTransition = transition.m_HasFixedDuration;
    // The next state picks its start up from the internal goto when it is
    // evaluated in this frame: the offset plus the time run past the exit
    // time, in seconds here.
    if (GotoStateInfo* gotoState = input.gotoState)
    {
        memory.m_ActiveGotoState = true;
        gotoState->stateID = 0;
        gotoState->normalizedTime = memory.m_TransitionOffset;
        // The overshoot is a fraction of a cycle, so it is multiplied by the state's length: 0.05
        // of a 2 s state gives 0.1 s. An infinite length is handled apart, since 0 times infinity
        // would be NaN.
        gotoState->overshoot =
            std::isinf(memory.m_CurrentStateDuration) ? 0.0f : test.overshoot * memory.m_CurrentStateDuration;
    }
    output.nextStateMessage = kStateMessageEnterCode;
    return true;
}
}  // namespace

// Without a sender no behaviour can run, so the evaluation counts as not aborted.
bool IsEvaluationAborted(const StateMachineInput& input)
{
    return input.sender != nullptr && !input.sender->IsValid();
}

// Linear search in which an id may match the full path, the path or the short name. When several
// states share a name, the one with the lowest index wins, so only a distinct id picks out a
// particular state.
int32_t FindStateIndex(const StateMachineConstant& stateMachine, uint32_t id)
{
    for (uint32_t s = 0; s < stateMachine.m_StateConstantArray.size; ++s)
    {
        const StateConstant* state = stateMachine.m_StateConstantArray[s].Get();
        if (state != nullptr && (state->m_FullPathID == id || state->m_PathID == id || state->m_NameID == id))
            return static_cast<int32_t>(s);
    }
    return -1;
}

// Looks the transition up afresh from the two indices in the memory, where source -1 stands for
// the any-state list. Gives null when none is running and also during a goto's dynamic transition,
// which stores transition index -1.
const TransitionConstant* GetActiveTransition(const StateMachineConstant& stateMachine, const StateMachineMemory& memory)
{
    if (memory.m_TransitionIndex < 0)
        return nullptr;
    const BlobArray<OffsetPtr<TransitionConstant>>* list = nullptr;
    if (memory.m_TransitionSourceStateIndex == -1)
        list = &stateMachine.m_AnyStateTransitionConstantArray;
    else if (const StateConstant* state = StateOfMachine(stateMachine, memory.m_TransitionSourceStateIndex))
        list = &state->m_TransitionConstantArray;
    if (list == nullptr || static_cast<uint32_t>(memory.m_TransitionIndex) >= list->size)
        return nullptr;
    return (*list)[memory.m_TransitionIndex].Get();
}

// Tells in which pass the active transition's own list is searched, so that ordered interruption
// can compare priorities. For source 3 a transition from the current state belongs to pass 1, one
// from the next state to pass 2. -1 means that its list is not among the passes, which switches
// the ordering off.
int32_t ActiveTransitionPass(uint32_t interruptionSource, int32_t sourceKind)
{
    if (sourceKind == kTransitionListAnyState)
        return 0;
    switch (interruptionSource)
    {
        case 1: return sourceKind == kTransitionListCurrentState ? 1 : -1;
        case 2: return sourceKind == kTransitionListNextState ? 1 : -1;
        case 3: return sourceKind == kTransitionListCurrentState ? 1 : 2;
        case 4: return sourceKind == kTransitionListNextState ? 1 : 2;
        default: return -1;
    }
}

uint32_t TransitionListCount(int32_t listKind, const StateMachineConstant& stateMachine, const StateMachineMemory& memory)
{
    const BlobArray<OffsetPtr<TransitionConstant>>* list = TransitionList(listKind, stateMachine, memory);
    return list != nullptr ? list->size : 0;
}

bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant* valuesConstant,
                       const ValueArray* values)
{
    // Whatever cannot be evaluated counts as not met: an unknown mode, missing values, an unknown
    // parameter or an index past the end of its array. A broken condition thus blocks its
    // transition instead of firing it.
    const uint32_t mode = condition.m_ConditionMode;
    if (mode == 0 || mode == 5 || mode > kConditionNotEqual || values == nullptr)
        return false;
    const ValueConstant* parameter = FindParameter(valuesConstant, condition.m_EventID);
    if (parameter == nullptr)
        return false;
    const uint32_t at = parameter->m_Index;
    const float threshold = condition.m_EventThreshold;
    switch (parameter->m_Type)
    {
        case kBoolType:
        case kTriggerType:
        {
            // Read as a raw byte because a C++ bool holding anything but 0 or 1 has no defined
            // value; here any nonzero byte counts as true.
            if (at >= values->m_BoolValues.size)
                return false;
            // The stored byte, whatever its value.
            const uint8_t byte = reinterpret_cast<const uint8_t*>(values->m_BoolValues.data.Get())[at];
            if (mode == kConditionIf)
                return byte != 0;
            if (mode == kConditionIfNot)
                return byte == 0;
            return false;
        }
        case kInt32Type:
        {
            if (at >= values->m_IntValues.size)
                return false;
            // The threshold is stored as a float, so the int is compared as one. This is exact for
            // magnitudes up to 16777216; beyond that, neighbouring ints can round to the same
            // float.
            const float value = static_cast<float>(values->m_IntValues[at]);
            switch (mode)
            {
                case kConditionGreater: return value > threshold;
                case kConditionLess: return value < threshold;
                case kConditionEquals: return value == threshold;
                case kConditionNotEqual: return value != threshold;
                default: return false;
            }
        }
        case kFloatType:
        {
            if (at >= values->m_FloatValues.size)
                return false;
            const float value = values->m_FloatValues[at];
            if (mode == kConditionGreater)
                return value > threshold;
            if (mode == kConditionLess)
                return value < threshold;
            return false;
        }
        default: return false;
    }
}

bool EvaluateConditions(const BlobArray<OffsetPtr<ConditionConstant>>& conditions,
                        const ValueArrayConstant* valuesConstant, const ValueArray* values)
{
    // All conditions must hold, and an empty list holds. A selector transition without conditions
    // therefore acts as a default, while EvaluateTransition has its own rule for the empty list.
    for (uint32_t c = 0; c < conditions.size; ++c)
    {
        const ConditionConstant* condition = conditions[c].Get();
        if (condition == nullptr || !EvaluateCondition(*condition, valuesConstant, values))
            return false;
    }
    return true;
}

// Only marks triggers in the reset mask; the values stay as they are, so later tests that read the
// same values still see the trigger set. A trigger tested with IfNot is not consumed, since the
// transition did not depend on it being set.
void ConsumeTriggers(const BlobArray<OffsetPtr<ConditionConstant>>& conditions,
                     const ValueArrayConstant* valuesConstant, StateMachineWorkspace& workspace)
{
    if (workspace.triggerResetMask == nullptr)
        return;
    for (uint32_t c = 0; c < conditions.size; ++c)
    {
        const ConditionConstant* condition = conditions[c].Get();
        if (condition == nullptr || condition->m_ConditionMode != kConditionIf)
            continue;
        const ValueConstant* parameter = FindParameter(valuesConstant, condition->m_EventID);
        if (parameter != nullptr && parameter->m_Type == kTriggerType && parameter->m_Index < workspace.triggerResetCount)
            workspace.triggerResetMask[parameter->m_Index] = true;
    }
}

void EvaluateTransition(const TransitionConstant& transition, TransitionTest& test, const StateMachineWorkspace& workspace)
{
    // A transition with neither conditions nor an exit time cannot fire. With an exit time the
    // crossing below decides first, and the conditions are then tested in the same frame.
    test.found = transition.m_ConditionConstantArray.size > 0;
    test.overshoot = 0.0f;
    if (transition.m_HasExitTime)
    {
        test.found = false;
        const float e = transition.m_ExitTime;
        const float t = test.time;
        const float p = test.previousTime;
        if (e <= 1.0f)
        {
            // Within each loop: against the loop the previous time was in,
            // then against the loop the time is in now.
            const float ip = std::trunc(p);
            // The interval is open at the previous time and closed at the current one, so a
            // crossing on a frame boundary is not counted again by the next frame. With exit time
            // 0.8, going from 0.7 to 0.9 fires with overshoot 0.1. With exit time 0.1, going from
            // 0.95 to 1.15 fails in loop 0, but in loop 1 it runs from -0.05 to 0.15 and fires
            // with overshoot 0.05.
            const float it = std::trunc(t);
            if (p - ip < e && e <= t - ip)
            {
                test.found = true;
                test.overshoot = (t - ip) - e;
            }
            else if (ip != it && p - it < e && e <= t - it)
            {
                test.found = true;
                test.overshoot = (t - it) - e;
            }
        }
        else if (p < e && e <= t)
        {
            // An exit time above 1 is compared with the whole unwrapped time, so 2.5 is crossed
            // once, in the middle of the third loop, and not again in later loops.
            test.found = true;
            test.overshoot = t - e;
        }
    }
    if (test.found)
        test.found = EvaluateConditions(transition.m_ConditionConstantArray, workspace.valuesConstant, test.values);
    // Only a transition that fires has run past its exit time.
    if (!test.found)
        test.overshoot = 0.0f;
}

// The first transition in list order that fires wins, so the order is the priority. The caller
// gives the source index (-1 for any-state), which GetActiveTransition later needs to find the
// transition again. A false result can also mean that the evaluation was aborted while starting.
bool EvaluateTransitionList(const OffsetPtr<TransitionConstant>* list, uint32_t count, TransitionTest& test,
                            StateMachineWorkspace& workspace, const StateMachineConstant& stateMachine,
                            StateMachineInput& input, StateMachineOutput& output, StateMachineMemory& memory,
                            int32_t sourceStateIndex)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const TransitionConstant* transition = list[i].Get();
        if (transition == nullptr)
            continue;
        EvaluateTransition(*transition, test, workspace);
        if (!test.found)
            continue;
        // The self test applies only while no transition is running; an interrupting transition
        // may lead back to the current state. Clearing the test result matters, because the caller
        // reads found and overshoot when it advances the transition.
        if (!transition->m_CanTransitionToSelf && !memory.m_InTransition &&
            StateDestination(transition->m_DestinationState) == memory.m_CurrentStateIndex)
        {
            test.found = false;
            test.overshoot = 0.0f;
            continue;
        }
        // Triggers are marked before the start, because resolving the destination may run
        // behaviours that end the evaluation.
        ConsumeTriggers(transition->m_ConditionConstantArray, workspace.valuesConstant, workspace);
        return StartTransition(*transition, i, test, workspace, stateMachine, input, output, memory, sourceStateIndex);
    }
    return false;
}

int32_t ResolveDestination(const StateMachineConstant& stateMachine, const ValueArrayConstant* valuesConstant,
                           const ValueArray* values, uint32_t destination, StateMachineInput& input,
                           StateMachineMemory& memory, StateMachineWorkspace& workspace)
{
    // Selectors may lead to selectors; a chain longer than the selector
    // count goes round in a circle and reaches no state.
    const uint32_t selectors = stateMachine.m_SelectorStateConstantArray.size;
    // The bound is inclusive because the last round is needed to return the state: a chain through
    // 2 selectors takes 3 rounds.
    for (uint32_t step = 0; step <= selectors; ++step)
    {
        if (destination == kNoDestination || IsEvaluationAborted(input))
            return 0;
        if (destination < kSelectorStateEncoding)
            return static_cast<int32_t>(destination);
        const uint32_t s = destination - kSelectorStateEncoding;
        const SelectorStateConstant* selector = s < selectors ? stateMachine.m_SelectorStateConstantArray[s].Get() : nullptr;
        if (selector == nullptr)
            return 0;
        // One bit per kind of selector passed, combined with what StartTransition stored. This
        // must precede the message, since the memory may be gone once a behaviour has run.
        memory.m_TransitionType |= selector->m_IsEntry ? 2 : 4;
        if (input.sender != nullptr && input.sender->HasStateMachineBehaviours())
            input.sender->SendStateMachineMessage(selector->m_FullPathID, input.layerIndex,
                                                  selector->m_IsEntry ? kStateMessageMachineEnter
                                                                      : kStateMessageMachineExit);
        if (IsEvaluationAborted(input))
            return 0;
        const SelectorTransitionConstant* chosen = nullptr;
        for (uint32_t t = 0; t < selector->m_TransitionConstantArray.size && chosen == nullptr; ++t)
        {
            const SelectorTransitionConstant* transition = selector->m_TransitionConstantArray[t].Get();
            if (transition != nullptr && EvaluateConditions(transition->m_ConditionConstantArray, valuesConstant, values))
                chosen = transition;
        }
        // A selector with no matching transition falls back to state 0, just as a bad selector
        // index does.
        if (chosen == nullptr)
            return 0;
        ConsumeTriggers(chosen->m_ConditionConstantArray, valuesConstant, workspace);
        destination = chosen->m_Destination;
    }
    return 0;
}

void EvaluateStateMachine(const StateMachineConstant& stateMachine, StateMachineInput& input,
                          StateMachineOutput& output, StateMachineMemory& memory, StateMachineWorkspace& workspace)
{
    // 1. Nothing to play.
    output.interrupted = false;
    float* autoWeights = AutoWeights(memory);
    if (stateMachine.m_StateConstantArray.size == 0)
    {
        // With no states the motion sets contribute nothing, so their weights are zeroed rather
        // than left from an earlier frame.
        for (uint32_t i = 0; i < memory.m_MotionSetCount && autoWeights != nullptr; ++i)
            autoWeights[i] = 0.0f;
        return;
    }
    // A record that names no state (possible only for a constant that
    // skipped the controller's validation) plays state 0.
    if (StateOfMachine(stateMachine, memory.m_CurrentStateIndex) == nullptr)
        memory.m_CurrentStateIndex = 0;
    // Step 13 dereferences the next state without a test, so its index is repaired even when no
    // transition is running. Index 0 is in range because an empty array has returned above.
    if (StateOfMachine(stateMachine, memory.m_NextStateIndex) == nullptr)
        memory.m_NextStateIndex = 0;

    const MotionSetPlayables& playables = PlayablesOf(output);
    BlendTreeWorkspaceSet& blendTrees = *workspace.blendTrees;
    const ValueArrayConstant* valuesConstant = workspace.valuesConstant;

    // 2. No message chosen yet.
    output.currentStateMessage = kStateMessageNone;
    output.nextStateMessage = kStateMessageNone;
    SetStateMessage(kStateMessageNone, memory, output, true);
    SetStateMessage(kStateMessageNone, memory, output, false);

    // 3. The graph hand-over of the transition that completed last time.
    if (memory.m_CleanAfterTransition)
        CleanAfterTransition(output, memory);

    // 4, 5. The current state's clips, and the mixers at the current state.
    if (!HasActiveInputs(output, memory, 0, true) || memory.m_ResetPlayableGraph)
        BindStateClips(stateMachine, input, output, memory, true);
    // Full weight on the current state is the default; step 14 overwrites it only while a
    // transition runs.
    for (uint32_t i = 0; i < playables.count; ++i)
        SetMixerWeights(playables, i, 1.0f, 0.0f);

    // 6. The current state moves on.
    const StateConstant& current = *StateOfMachine(stateMachine, memory.m_CurrentStateIndex);
    // Taken before EvaluateStateMotion moves the time, so that the old and new times bracket this
    // frame for the exit-time tests. In an interrupted transition the current state is not moved,
    // both times are equal and no exit time of it can be crossed.
    const float oldCurrentTime = memory.m_CurrentStatePreviousTime;
    output.ikOnFeet = current.m_IKOnFeet;
    if (!memory.m_InInterruptedTransition)
        EvaluateStateMotion(valuesConstant, current, input, memory, output.currentStateMessage, playables, blendTrees,
                            true, false);

    // 7.
    const bool inTransitionAtStart = memory.m_InTransition;
    // A motion set starts at full weight if the current state plays something in it; the
    // cross-fade changes this only where just one of the two states does.
    for (uint32_t i = 0; i < memory.m_MotionSetCount && autoWeights != nullptr; ++i)
        autoWeights[i] = HasActiveInputs(output, memory, i, true) ? 1.0f : 0.0f;

    // The transition active before the passes, for their rules and for the
    // progress below.
    const TransitionConstant* active = GetActiveTransition(stateMachine, memory);
    bool started = false;
    bool gotoStarted = false;
    TransitionTest test;
    test.values = input.values;

    // 8. A pending goto whose state exists begins a dynamic transition.
    if (memory.m_ActiveGotoState && input.gotoState != nullptr)
    {
        const GotoStateInfo& request = *input.gotoState;
        // If the id names no state, the request stays pending and the normal passes run.
        const int32_t target = FindStateIndex(stateMachine, request.stateID);
        if (target >= 0)
        {
            memory.m_ActiveGotoState = false;
            // The two -1 values detach the memory from any listed transition. While the dynamic
            // flag is set the passes are skipped, so only another goto can cut into this
            // transition.
            memory.m_TransitionSourceStateIndex = -1;
            memory.m_TransitionIndex = -1;
            memory.m_NextStateIndex = target;
            memory.m_InTransition = true;
            memory.m_InDynamicTransition = true;
            memory.m_TransitionDuration = request.transitionDuration;
            memory.m_TransitionOffset = request.normalizedTime;
            memory.m_TransitionStartTime = memory.m_CurrentStatePreviousTime;
            memory.m_TransitionTime = request.transitionTime;
            memory.m_FixedTransition = request.fixedDuration;
            memory.m_NextStatePreviousTime = request.normalizedTime + request.transitionTime;
            output.interrupted = inTransitionAtStart;
            output.nextStateMessage = kStateMessageEnterCode;
            started = true;
            gotoStarted = true;
        }
    }

    // 9. The transition passes.
    const uint32_t passCount = PassCountOf(active);
    if (!gotoStarted && !memory.m_InDynamicTransition && passCount > 0)
    {
        // The source kind is derived from the stored index: -1 is any-state, the current state's
        // index is its own list, and anything else is taken as the next state's.
        int32_t sourceKind = kTransitionListAnyState;
        if (memory.m_TransitionSourceStateIndex != -1)
            sourceKind = memory.m_TransitionSourceStateIndex == memory.m_CurrentStateIndex ? kTransitionListCurrentState
                                                                                            : kTransitionListNextState;
        const int32_t ownPass = active != nullptr ? ActiveTransitionPass(active->m_InterruptionSource, sourceKind) : -1;
        const bool ordered = inTransitionAtStart && active != nullptr && active->m_OrderedInterruption && ownPass >= 0;
        // Ordered interruption lets only higher priorities cut in. Passes after the active
        // transition's own are emptied, and its own list is cut off before it: with active index
        // 2, only entries 0 and 1 are tested. That cut is not made for the next state's list.
        const int32_t activeIndex = memory.m_TransitionIndex;
        for (uint32_t pass = 0; pass < passCount && !started && !memory.m_InDynamicTransition; ++pass)
        {
            const int32_t kind = PassListKind(active, pass);
            const BlobArray<OffsetPtr<TransitionConstant>>* list = TransitionList(kind, stateMachine, memory);
            if (list == nullptr)
                continue;
            uint32_t count = list->size;
            if (ordered && static_cast<int32_t>(pass) > ownPass)
                count = 0;
            else if (ordered && static_cast<int32_t>(pass) == ownPass && sourceKind != kTransitionListNextState)
                count = std::min(count, static_cast<uint32_t>(std::max(activeIndex, 0)));
            int32_t sourceIndex = -1;
            if (kind == kTransitionListNextState)
            {
                sourceIndex = memory.m_NextStateIndex;
                test.time = memory.m_NextStatePreviousTime;
                // The next state moves only in step 13, so its stored time is still last frame's.
                // The previous time is rebuilt by going back one step: 0.1 s at speed 1 in a 2 s
                // state turns 0.5 into 0.45.
                test.previousTime = memory.m_NextStatePreviousTime - input.deltaTime * input.speed / memory.m_NextStateDuration;
            }
            else
            {
                sourceIndex = kind == kTransitionListCurrentState ? memory.m_CurrentStateIndex : -1;
                test.time = memory.m_CurrentStatePreviousTime;
                test.previousTime = oldCurrentTime;
            }
            if (count == 0)
                continue;
            started = EvaluateTransitionList(list->data.Get(), count, test, workspace, stateMachine, input, output,
                                             memory, sourceIndex);
            // Nothing below may run after an abort, since all of it reads or writes the memory
            // record.
            if (IsEvaluationAborted(input))
                return;
            output.interrupted = inTransitionAtStart && started;
        }
    }

    // 10. A transition that cut into another keeps the blend it reached.
    if (output.interrupted)
        FreezeInterruptedTransition(output, memory);

    // 11.
    if (!memory.m_InTransition)
        return;

    // 12.
    if (started || memory.m_ResetPlayableGraph)
        BindStateClips(stateMachine, input, output, memory, false);

    // 13. Transition progress, then the next state moves on.
    const bool fixed = memory.m_FixedTransition || (active != nullptr && active->m_HasFixedDuration);
    const float d = input.deltaTime * input.speed;
    float advance = 0.0f;
    // When a listed transition fired in this frame, only the time past its exit point counts, not
    // the whole frame. One fired by conditions alone has no overshoot and so begins at progress 0.
    if (!test.found)
    {
        // A fixed duration is in seconds, otherwise it is in cycles of the current state. For a
        // duration of 0.2, a 0.1 s frame in a 2 s state advances 0.05 cycles, a quarter of the
        // transition; with a fixed duration the same frame covers half. A zero length is replaced
        // by 1 to avoid dividing by zero.
        float cycle = fixed ? 1.0f : memory.m_CurrentStateDuration;
        if (cycle == 0.0f)
            cycle = 1.0f;
        advance = d / cycle;
    }
    // Overshoot is in cycles, so a fixed duration needs it in seconds: 0.05 of a 2 s state is 0.1
    // s, half of a 0.2 s transition. The infinite case uses 1 so that zero overshoot does not
    // become NaN.
    const float scale = fixed ? (std::isinf(memory.m_CurrentStateDuration) ? 1.0f : memory.m_CurrentStateDuration) : 1.0f;
    // A transition of zero duration keeps this full step, so it completes in the frame it starts.
    float delta = 1.0f;
    if (memory.m_TransitionDuration != 0.0f)
        delta = (advance + test.overshoot * scale) / memory.m_TransitionDuration;
    // The stored time is the fraction of the transition done and may exceed 1, which step 15 tests
    // for; only the copy used for weights is clamped.
    memory.m_TransitionTime += delta;
    const float progress = std::min(std::max(memory.m_TransitionTime, 0.0f), 1.0f);

    const StateConstant& next = *StateOfMachine(stateMachine, memory.m_NextStateIndex);
    EvaluateStateMotion(valuesConstant, next, input, memory, output.nextStateMessage, playables, blendTrees, false,
                        started && memory.m_InDynamicTransition);
    output.ikOnFeet = output.ikOnFeet || next.m_IKOnFeet;
    if (started)
        SetStateMessage(kStateMessageEnterCode, memory, output, false);

    // 14. Cross-fade.
    for (uint32_t i = 0; i < memory.m_MotionSetCount; ++i)
    {
        // If both states play in the set, the mixer fades between them at full set weight. If only
        // one does, the mixer stays wholly on it and the set's own weight fades, so nothing is
        // blended with an empty input. At progress 0.25: both give mixer 0.75/0.25; only next
        // gives 0/1 with set weight 0.25; only current gives 1/0 with set weight 0.75.
        const bool currentActive = HasActiveInputs(output, memory, i, true);
        const bool nextActive = HasActiveInputs(output, memory, i, false);
        float w;
        if (!currentActive && nextActive)
        {
            if (autoWeights != nullptr)
                autoWeights[i] = progress;
            w = 1.0f;
        }
        else
        {
            w = progress;
            if (!nextActive && currentActive)
            {
                if (autoWeights != nullptr)
                    autoWeights[i] = 1.0f - progress;
                w = 0.0f;
            }
        }
        SetMixerWeights(playables, i, 1.0f - w, w);
    }

    // 15. Completion: the next state becomes current; the graph is put
    // right at the start of the next evaluation.
    if (memory.m_TransitionTime >= 1.0f)
    {
        // The leaving state's data must be saved, and its exit message set, before the next
        // state's fields overwrite the current ones below.
        memory.m_ExitStateIndex = memory.m_CurrentStateIndex;
        memory.m_ExitStateDuration = memory.m_CurrentStateDuration;
        memory.m_ExitStateSpeedModifier = memory.m_CurrentStateSpeedModifier;
        output.currentStateMessage = kStateMessageExitCode;
        SetStateMessage(kStateMessageExitCode, memory, output, true);
        memory.m_InTransition = false;
        memory.m_InDynamicTransition = false;
        memory.m_TransitionTime = 0.0f;
        memory.m_TransitionOffset = 0.0f;
        memory.m_TransitionIndex = -1;
        memory.m_TransitionSourceStateIndex = -1;
        // The next state's time carries over, so it plays on from where the transition left it
        // instead of restarting.
        memory.m_CurrentStateIndex = memory.m_NextStateIndex;
        memory.m_CurrentStatePreviousTime = memory.m_NextStatePreviousTime;
        memory.m_CurrentStateDuration = memory.m_NextStateDuration;
        memory.m_CurrentStateSpeedModifier = memory.m_NextStateSpeedModifier;
        // In this frame the incoming state still sits on the mixers' next input with the weights
        // just set, so the hand-over waits for step 3 of the following evaluation.
        memory.m_CleanAfterTransition = true;
    }
}
}  // namespace animation
}  // namespace motari
