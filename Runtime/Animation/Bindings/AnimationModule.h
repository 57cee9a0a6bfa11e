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

class Matrix4x4f;
class Object;
class SharedMeshData;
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

// What the skinned mesh renderer hands the skinning pose callback (allocated
// under TempJobAlloc; the callback frees it): the animator, one skeleton
// node per bone, the root bone, the bone count, the mesh's shared data with
// the bind poses (or null; one reference the callback gives back), whether
// the nodes' global matrices are wanted as they are, and room for one
// matrix per bone.
struct SkinningJobRecord
{
    Object* animator;
    const uint16_t* boneIndices;
    int32_t rootBoneIndex;
    int32_t boneCount;
    SharedMeshData* sharedMeshData;
    int32_t raw;
    Matrix4x4f* output;
};
// Runs on a worker thread (a job function's form: the record as user data).
typedef void (*SkinningPoseCallback)(void* record);
SkinningPoseCallback SetSkinningPoseCallback(SkinningPoseCallback callback);
SkinningPoseCallback GetSkinningPoseCallback();

class IAnimation
{
public:
    IAnimation() = default;
    IAnimation(const IAnimation&) = delete;
    IAnimation& operator=(const IAnimation&) = delete;

    // The skeleton node of each bone name hash, for a skinned mesh under an
    // animator without a transform hierarchy; true when every bone was found
    // (count 0: true at once). An animator with a transform hierarchy
    // answers false silently; bones its avatar lacks log the avatar's error
    // and answer false (the first missing bone ends the search, its entry
    // 0xFFFF). False while no animator side is installed.
    virtual bool ResolveSkeletonBones(Object* animator, const uint32_t* boneHashes, int32_t count,
                                      uint16_t* outBoneIndices) = 0;
    // Registers a custom binding of a class for a custom kind 0-28; false
    // (nothing stored) for another kind or without a binding cache.
    virtual bool RegisterBinding(int32_t classID, int32_t customKind, IAnimationBinding* binding) = 0;
    // The fence of the last job that reads the animator's pose: a caller's
    // job depends on it, and the caller stores its own job's fence there.
    // Null for an object that is no animator (and while no animator side is
    // installed).
    virtual JobFence* GetPoseReaderFence(Object* animator) = 0;
    virtual ~IAnimation() {}
};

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
