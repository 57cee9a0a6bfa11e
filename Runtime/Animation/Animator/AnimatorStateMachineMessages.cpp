// The state messages of a frame for the behaviours of the animator's
// controllers: after the controller step, the state machine of every layer
// has left two records in its output, the current state's message and the
// next state's. Each record's bits within the mask go, one kind per
// delivery, to the behaviours of that state on that layer (the controller
// playable's sender finds them). A layer synchronised to another layer's
// state machine hears that machine's states under its own index.
//
// Scripts run from here: the walk goes over a copy of the controller
// playables, and stops as soon as the animator's runtime data is gone (a
// behaviour that changes or drops the controller ends the frame's messages).
// The caller blocks immediate destruction. Main thread.
#include "Runtime/Animation/Animator/Animator.h"

#include "Runtime/Animation/Controller/ControllerConstant.h"
#include "Runtime/Animation/Controller/StateMachineMemory.h"
#include "Runtime/Animation/StateMachine/AnimatorControllerPlayable.h"
#include "Runtime/Animation/StateMachine/ControllerMemory.h"
#include "Runtime/Animation/StateMachine/StateMachineRecords.h"

using namespace motari::animation;

namespace
{
// Delivers the record's kinds for the state on the layer; whether a
// behaviour method ran without an exception.
bool DeliverRecord(Animator& animator, AnimatorControllerPlayable& playable, int32_t layer, int32_t stateIndex,
                   int32_t kinds)
{
    if (kinds == 0)
        return false;
    AnimatorStateInfo info = {};
    if (!playable.GetStateInfo(layer, stateIndex, info))
        return false;
    return playable.SendStateMessage(&animator, info, layer, kinds);
}
}  // namespace

bool Animator::SendStateMachineMessages(int32_t mask)
{
    if (m_BoundPlayable == nullptr)
        return false;
    const dynamic_array<AnimationPlayable*>& current = ControllerPlayables();
    dynamic_array<AnimationPlayable*> playables(kMemTempAlloc);
    playables.assign(current.begin(), current.end());
    bool result = false;
    for (AnimationPlayable* entry : playables)
    {
        AnimatorControllerPlayable& playable = *static_cast<AnimatorControllerPlayable*>(entry);
        const ControllerConstant* constant = playable.GetConstant();
        const ControllerMemory* memory = playable.GetControllerMemory();
        if (constant == nullptr || memory == nullptr || !playable.HasStateMachineBehaviours() || memory->m_FirstEval == 0)
            continue;
        const uint32_t machineCount = constant->m_StateMachineArray.size;
        const uint32_t layerCount = constant->m_LayerArray.size;
        for (uint32_t s = 0; s < machineCount; ++s)
        {
            if (!IsRuntimeDataReady())
                return result;
            const StateMachineOutput* output = playable.GetStateMachineOutput(s);
            const StateMachineMemory* machine = playable.GetStateMachineMemory(s);
            if (output == nullptr || machine == nullptr)
                continue;
            for (uint32_t l = 0; l < layerCount; ++l)
            {
                if (constant->m_LayerArray[l]->m_StateMachineIndex != s)
                    continue;
                const int32_t layer = static_cast<int32_t>(l);
                // The current state's record; a state the transition just
                // left speaks as the exit state.
                bool exited = (output->currentStateMessage & kStateMessageExit) != 0;
                result = DeliverRecord(*this, playable, layer, exited ? machine->m_ExitStateIndex : machine->m_CurrentStateIndex,
                                       output->currentStateMessage & mask) ||
                         result;
                if (!IsRuntimeDataReady())
                    return result;
                // The next state's; once the transition ended it is current.
                exited = (output->currentStateMessage & kStateMessageExit) != 0;
                result = DeliverRecord(*this, playable, layer, exited ? machine->m_CurrentStateIndex : machine->m_NextStateIndex,
                                       output->nextStateMessage & mask) ||
                         result;
                if (!IsRuntimeDataReady())
                    return result;
            }
        }
    }
    return result;
}
