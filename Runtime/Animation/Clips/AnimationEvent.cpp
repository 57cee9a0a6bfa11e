/*
 * Defines the stored field order of AnimationEvent and keeps the single dispatcher pointer, which
 * is null until one is installed.
 */
#include "Runtime/Animation/Clips/AnimationEvent.h"

#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
AnimationEventDispatcher s_AnimationEventDispatcher = nullptr;
}

template<class TransferFunction>
void AnimationEvent::Transfer(TransferFunction& transfer)
{
    // The call order is the stored order; moving a line breaks reading existing binary data.
    transfer.Transfer(time, "time");
    transfer.Transfer(functionName, "functionName");
    transfer.Transfer(data, "data");
    transfer.Transfer(objectReferenceParameter, "objectReferenceParameter");
    transfer.Transfer(floatParameter, "floatParameter");
    transfer.Transfer(intParameter, "intParameter");
    transfer.Transfer(messageOptions, "messageOptions");
}

// The template body is visible only here, so its instantiations must be made here.
QUARN_INSTANTIATE_TEMPLATE_TRANSFER(AnimationEvent)

AnimationEventDispatcher SetAnimationEventDispatcher(AnimationEventDispatcher dispatcher)
{
    AnimationEventDispatcher previous = s_AnimationEventDispatcher;
    s_AnimationEventDispatcher = dispatcher;
    return previous;
}

AnimationEventDispatcher GetAnimationEventDispatcher()
{
    return s_AnimationEventDispatcher;
}
