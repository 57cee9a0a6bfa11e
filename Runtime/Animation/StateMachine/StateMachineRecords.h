// The records one state machine of an animator controller runs on, besides
// the blob's read-only StateMachineConstant:
//
// - StateMachineMemory (Runtime/Animation/Controller/StateMachineMemory.h):
//   which states play and the transition in progress; made and freed here.
// - GotoStateInfo: one per layer, a script's or a transition's request to
//   move to a state.
// - StateMachineInput: what the controller hands each state machine for one
//   frame (delta, clips, parameters, timing weights, its goto request).
// - StateMachineOutput: the state machine's share of the controller's graph
//   (one state-machine mixer per motion set) and the messages it chose.
// - StateMachineWorkspace: its blend-tree work records, the parameter
//   layout and the controller's trigger reset flags.
//
// Everything is made once, when the controller binds its constant, from the
// controller's allocator; the evaluation itself allocates nothing.
#pragma once

#include <cstdint>

#include "Runtime/Animation/Clips/MotariAllocator.h"
#include "Runtime/Animation/Controller/ControllerConstant.h"
#include "Runtime/Animation/Controller/StateMachineMemory.h"
#include "Runtime/Core/BaseClasses/PPtr.h"

class AnimationClip;
class Playable;

namespace motari
{
namespace animation
{
struct BlendTreeWorkspaceSet;
struct ClipBindingEntry;
class IStateMachineBehaviourSender;

// State message bits: in a StateMachineOutput and in the time flags of the
// clip playables of a state.
enum StateMessage : int32_t
{
    kStateMessageEnter = 1,
    kStateMessageExit = 2,
    kStateMessageUpdate = 4,
    kStateMessageMove = 8,
    kStateMessageIK = 16,
    kStateMessageMachineEnter = 32,
    kStateMessageMachineExit = 64,
    kStateMessageNone = 128,
    // Enter, move and IK; exit, move and IK; update, move and IK.
    kStateMessageEnterCode = 25,
    kStateMessageExitCode = 26,
    kStateMessageUpdateCode = 28,
};

// A request to move a layer to a state. stateID 0 marks the internal start
// of a transition; overshoot is in seconds.
struct GotoStateInfo
{
    uint32_t stateID;
    float normalizedTime;
    float transitionDuration;
    float transitionTime;
    float overshoot;
    bool fixedDuration;
};
static_assert(sizeof(GotoStateInfo) == 24, "a goto request is 24 bytes");

// One entry of a controller's clip replacement table.
struct ClipOverrideEntry
{
    InstanceID originalClip;
    PPtr<AnimationClip> replacement;
};

// The state-machine mixers of one state machine, one per motion set. Each
// has three inputs: 0 the current state's playable, 1 the next state's, 2 a
// pose playable that can hold the blended pose of an interrupted
// transition. A state's playable is a mixer whose inputs 0 .. n-2 are clip
// playables (one per leaf slot) and whose last input is a pose playable
// standing for the current values.
struct MotionSetPlayables
{
    Playable** mixers;
    uint32_t count;
};

struct StateMachineInput
{
    float deltaTime = 0.0f;
    // The controller's clip replacements; none for the controller classes
    // of this engine.
    const ClipOverrideEntry* clipOverrides = nullptr;
    uint32_t clipOverrideCount = 0;
    // The clip entries of the controller's clip binding set, by m_ClipID.
    const ClipBindingEntry* clips = nullptr;
    uint32_t clipCount = 0;
    float speed = 1.0f;  // the animator's playback speed
    ValueArray* values = nullptr;
    // Per motion set, how much of the state's timing it gives.
    const float* motionSetTimingWeights = nullptr;
    GotoStateInfo* gotoState = nullptr;  // of the layer that owns the state machine
    int32_t firstEvaluation = 0;  // the controller memory's m_FirstEval
    IStateMachineBehaviourSender* sender = nullptr;
    int32_t layerIndex = 0;
    memory::Allocator* allocator = nullptr;
};

struct StateMachineOutput
{
    bool ikOnFeet;
    int32_t currentStateMessage;
    int32_t nextStateMessage;
    MotionSetPlayables* stateMachinePlayables;  // filled by the controller's graph
    bool interrupted;  // a transition started while another ran
};

struct StateMachineWorkspace
{
    BlendTreeWorkspaceSet* blendTrees;
    const ValueArrayConstant* valuesConstant;
    // One per bool value of the parameters; set entries are cleared in the
    // parameters after every state machine ran.
    bool* triggerResetMask;
    uint32_t triggerResetCount;
    // Clip slots each state playable of this state machine has.
    uint32_t leafCapacity;
};

// Every field zero, then the default state current, the next and exit
// states 0, no transition (-1, -1), transition type 1, and a zeroed weight
// per motion set. Null when the allocator refused (nothing is kept).
StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& stateMachine, memory::Allocator& allocator);
// Null is ignored.
void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& allocator);

// No foot IK, both messages kStateMessageNone, not interrupted, no
// playables yet. Null when the allocator refused.
StateMachineOutput* CreateStateMachineOutput(memory::Allocator& allocator);
// Null is ignored.
void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator);

// The clip slots every state playable of the state machine needs: the
// largest node count of the blend trees of its states in all its motion
// sets; 0 when no state has one.
uint32_t GetStateMachineLeafCapacity(const StateMachineConstant& stateMachine);

// The blend-tree work records for the given leaf capacity, with the value
// layout and the trigger reset flags (either may be null). Null when the
// allocator refused (nothing is kept).
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& stateMachine, uint32_t leafCapacity,
                                                   const ValueArrayConstant* valuesConstant, bool* triggerResetMask,
                                                   memory::Allocator& allocator);
// Null is ignored.
void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& allocator);
}  // namespace animation
}  // namespace motari
