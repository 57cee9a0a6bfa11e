/*
 * Holds the one installed animation module as a plain pointer that it does not own; it is null
 * until set.
 */
#include "Runtime/Core/Transform/AnimationBindingInterface.h"

namespace
{
IAnimationModule* s_AnimationModule = nullptr;
}

IAnimationModule* SetAnimationModuleInterface(IAnimationModule* module)
{
    IAnimationModule* previous = s_AnimationModule;
    s_AnimationModule = module;
    return previous;
}

IAnimationModule* GetAnimationModuleInterface()
{
    return s_AnimationModule;
}
