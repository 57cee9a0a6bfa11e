/*
 * Defines how a clip's bindings and their object references are stored, as templates that are
 * instantiated at the end for use from other sources. The calls follow the stored order, so
 * reordering them changes the binary layout.
 */
#include "Runtime/Animation/Clips/ClipBindingConstant.h"

#include "Runtime/Serialize/TransferFunctions.h"

template<class TransferFunction>
void GenericBinding::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(path, "path");
    transfer.Transfer(attribute, "attribute");
    transfer.Transfer(script, "script");
    transfer.Transfer(classID, "classID");
    transfer.Transfer(customType, "customType");
    transfer.Transfer(isPPtrCurve, "isPPtrCurve");
}

template<class TransferFunction>
void AnimationClipBindingConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(genericBindings, "genericBindings");
    transfer.Transfer(pptrCurveMapping, "pptrCurveMapping");
}

QUARN_INSTANTIATE_TEMPLATE_TRANSFER(GenericBinding)
QUARN_INSTANTIATE_TEMPLATE_TRANSFER(AnimationClipBindingConstant)
