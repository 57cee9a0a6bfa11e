// The animation module: at engine start it creates MotariAnimation, the
// engine's IAnimation, publishes it (SetIAnimation) together with the lower
// layers' registration interface (SetAnimationModuleInterface) and installs
// the animation event dispatcher (SetAnimationEventDispatcher) and the
// animator controllers' clip-binding builder (SetControllerClipBindingsBuilder,
// BuildControllerClipBindings of ClipSetBindings.h); clean-up clears the four
// and frees it. Registrations of custom bindings go to the
// binding cache (BindingCache.h), which must exist first (the start-up table
// makes it before the modules start).
//
// The animator's operations on IAnimation (the bone binding of skinned
// meshes and the per-animator flag) and the skinning-pose provider join it
// with the animator and the skinned mesh renderer, which are not built.
#pragma once

#include <cstdint>

#include "Runtime/Core/Transform/AnimationBindingInterface.h"

class IAnimation
{
public:
    IAnimation() = default;
    IAnimation(const IAnimation&) = delete;
    IAnimation& operator=(const IAnimation&) = delete;
    virtual ~IAnimation() {}

    // Registers a custom binding of a class for a custom kind 0-28; false
    // (nothing stored) for another kind or without a binding cache.
    virtual bool RegisterBinding(int32_t classID, int32_t customKind, IAnimationBinding* binding) = 0;
};

class MotariAnimation : public IAnimation, public IAnimationModule
{
public:
    bool RegisterBinding(int32_t classID, int32_t customKind, IAnimationBinding* binding) override;
    // The lower layers' form of the same registration.
    void RegisterCustomBinding(int32_t classID, int32_t customKind, IAnimationBinding* binding) override;
};

// Adds the module's start-up, second and clean-up functions to the engine's
// module callback lists (each once).
void RegisterAnimationModule();
// The start-up and clean-up functions themselves.
void InitializeAnimationModule();
void CleanupAnimationModule();
