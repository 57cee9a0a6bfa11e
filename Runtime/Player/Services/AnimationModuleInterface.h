// The animation module as the layers below it reach it (GetIAnimation of
// ModuleInterfaces.h): the bone binding of a skinned mesh to an animator's
// skeleton, the registration of custom bindings and the fence of the jobs
// that read an animator's pose; and the skinning pose callback the
// animator class installs, with the record it takes. The module itself
// (MotariAnimation, Runtime/Animation/Bindings/AnimationModule.h) and the
// animator's side of it live above the renderers that call these.
#pragma once

#include <cstdint>

class IAnimationBinding;
class Matrix4x4f;
class Object;
class SharedMeshData;
struct JobFence;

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

// What the skinned mesh renderer hands the skinning pose callback (allocated
// under TempJobAlloc, 16-byte aligned; the callback frees it): the animator,
// one skeleton node per bone, the root bone, the bone count, the mesh's
// shared data with the bind poses (or null; one reference the callback
// gives back), whether the nodes' global matrices are wanted as they are
// (1) or the skin matrices (0), and room for one matrix per bone.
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
static_assert(sizeof(void*) != 8 || sizeof(SkinningJobRecord) == 48, "the record is 48 bytes");

// Runs on a worker thread (a job function's form: the record as user data).
// Null while the animator class has not started.
typedef void (*SkinningPoseCallback)(void* record);
// Returns the previous one; null uninstalls.
SkinningPoseCallback SetSkinningPoseCallback(SkinningPoseCallback callback);
SkinningPoseCallback GetSkinningPoseCallback();
