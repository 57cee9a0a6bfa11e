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
// What IAnimation answers about animators (the skeleton bones a skinned mesh
// resolves, the fence of the last job that reads an animator's pose) and the
// skinning pose callback are the animator's: the animator class installs
// its side (SetAnimatorPoseAccess, SetSkinningPoseCallback) at its class
// start-up. Until then no bone resolves, no animator has a pose-reader
// fence and no callback exists.
#pragma once

#include <cstdint>

#include "Runtime/Core/Transform/AnimationBindingInterface.h"
#include "Runtime/Player/Services/AnimationModuleInterface.h"

class Object;
struct JobFence;

// The animator's side of IAnimation, installed by the animator class.
class IAnimatorPoseAccess
{
public:
    virtual ~IAnimatorPoseAccess() {}

    // See IAnimation::ResolveSkeletonBones.
    virtual bool ResolveSkeletonBones(Object* animator, const uint32_t* boneHashes, int32_t count,
                                      uint16_t* outBoneIndices) = 0;
    // Null when the object is no animator.
    virtual JobFence* GetPoseReaderFence(Object* animator) = 0;
};
// Returns the previous one; null uninstalls.
IAnimatorPoseAccess* SetAnimatorPoseAccess(IAnimatorPoseAccess* access);
IAnimatorPoseAccess* GetAnimatorPoseAccess();

class MotariAnimation : public IAnimation, public IAnimationModule
{
public:
    bool ResolveSkeletonBones(Object* animator, const uint32_t* boneHashes, int32_t count,
                              uint16_t* outBoneIndices) override;
    bool RegisterBinding(int32_t classID, int32_t customKind, IAnimationBinding* binding) override;
    JobFence* GetPoseReaderFence(Object* animator) override;
    // The lower layers' form of the same registration.
    void RegisterCustomBinding(int32_t classID, int32_t customKind, IAnimationBinding* binding) override;
    void UnregisterCustomBinding(int32_t classID, int32_t customKind, IAnimationBinding* binding) override;
};

// Adds the module's start-up, second and clean-up functions to the engine's
// module callback lists (each once).
void RegisterAnimationModule();
// The start-up and clean-up functions themselves.
void InitializeAnimationModule();
void CleanupAnimationModule();
