// The state machine's way back to its owner's state machine behaviours: the
// controller playable implements it (AnimatorControllerPlayable.h) and hands
// it to every state machine evaluation. The evaluation asks whether the
// owner is still valid after every call into a behaviour (a behaviour may
// unbind or replace the controller, which frees the records the evaluation
// works on), and sends "OnStateMachineEnter" and "OnStateMachineExit" when
// it passes the entry or exit node of a sub-state machine.
#pragma once

#include <cstdint>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/dynamic_array.h"

struct StateMachineBehaviourVectorDescription;

namespace motari
{
namespace animation
{
class IStateMachineBehaviourSender
{
public:
    virtual ~IStateMachineBehaviourSender() = default;

    // False once the records the evaluation works on are gone (or were
    // replaced while it ran).
    virtual bool IsValid() const = 0;
    virtual bool HasStateMachineBehaviours() const = 0;
    // The instance IDs of the behaviours in use, in the controller's order.
    virtual const dynamic_array<InstanceID>& GetStateMachineBehaviours() const = 0;
    // Null without a controller.
    virtual const StateMachineBehaviourVectorDescription* GetBehaviourDescription() const = 0;
    // Sends a state machine message (kStateMessageMachineEnter or
    // kStateMessageMachineExit) to the behaviours of the sub-state machine
    // with that path hash on the layer, for the owner's animator; whether
    // one behaviour method ran without an exception.
    virtual bool SendStateMachineMessage(uint32_t pathHash, int32_t layerIndex, int32_t message) = 0;
};
}  // namespace animation
}  // namespace motari
