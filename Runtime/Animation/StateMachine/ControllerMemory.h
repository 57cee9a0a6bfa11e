// The per-animator records of a controller: a ControllerConstant is shared
// and read-only, and every controller playable that runs it makes its own
//
// - ControllerMemory: parameter values, layer weights and one
//   StateMachineMemory per state machine, linked by self-relative references
//   (OffsetPtr) to separate allocations, as the blob's records are;
// - ControllerFrameInput: the animator's speed and one GotoStateInfo per
//   layer, written by the controller playable between frames;
// - ControllerWorkspace: per state machine its output and blend-tree
//   workspace, the trigger-consumed flags and the motion-set timing weights
//   shared by every state machine.
//
// The three are made together (frame input, memory, workspace) from one
// constant that passed the controller's validation, live unchanged until the
// controller playable rebuilds or unbinds, and go back to the allocator that
// made them. Nothing here is copyable: a copy's references would point
// elsewhere.
#pragma once

#include <cstdint>

#include "Runtime/Animation/Clips/MotariAllocator.h"
#include "Runtime/Animation/StateMachine/StateMachineRecords.h"

namespace motari
{
namespace animation
{
struct ControllerMemory
{
    ControllerMemory() = default;
    ControllerMemory(const ControllerMemory&) = delete;
    ControllerMemory& operator=(const ControllerMemory&) = delete;

    uint32_t m_StateMachineCount = 0;
    // m_StateMachineCount references, in the constant's state machine order.
    OffsetPtr<OffsetPtr<StateMachineMemory>> m_StateMachineMemory;
    uint32_t m_LayerCount = 0;
    OffsetPtr<float> m_LayerWeights;  // from each layer's m_DefaultWeight
    OffsetPtr<ValueArray> m_Values;   // the parameters, from m_DefaultValues
    // 0 until a frame with time moving was prepared (or a step forced), 1
    // then, 2 after the animator's first evaluation.
    uint32_t m_FirstEval = 0;
    bool m_InPlayback = false;
};
static_assert(sizeof(ControllerMemory) == 48, "the controller memory is 48 bytes");

struct ControllerFrameInput
{
    float speed;
    uint32_t layerCount;
    GotoStateInfo* gotoStates;  // one per layer; null without layers
};

struct ControllerWorkspace
{
    StateMachineWorkspace** stateMachineWorkspaces;  // one per state machine
    StateMachineOutput** stateMachineOutputs;        // one per state machine
    // One per bool or trigger parameter (by bool value index); null when
    // there is none.
    bool* triggerConsumed;
    uint32_t triggerConsumedCount;
    uint32_t stateMachineCount;
    // The largest motion-set count of any state machine; reused by each as
    // its motionSetTimingWeights. Null when that count is 0.
    float* motionSetWeights;
    uint32_t motionSetWeightCount;
    // The invalid blend node warning is given once per controller.
    bool invalidBlendNodeWarned;
};

// Null when the allocator refused (nothing is kept).
ControllerMemory* CreateControllerMemory(const ControllerConstant& constant, memory::Allocator& allocator);
// Null is ignored.
void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& allocator);

// Null when the allocator refused.
ControllerFrameInput* CreateControllerFrameInput(const ControllerConstant& constant, memory::Allocator& allocator);
void DestroyControllerFrameInput(ControllerFrameInput* input, memory::Allocator& allocator);

// Null when the allocator refused.
ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& constant, memory::Allocator& allocator);
void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& allocator);

// The state machine memory of slot index (below m_StateMachineCount).
inline StateMachineMemory& GetStateMachineMemory(const ControllerMemory& memory, uint32_t index)
{
    return *memory.m_StateMachineMemory.Get()[index].Get();
}
}  // namespace animation
}  // namespace motari
