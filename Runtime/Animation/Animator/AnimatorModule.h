// The animator's side of the animation module: what IAnimation answers
// about an animator (the skeleton nodes of a skinned mesh's bones, the fence
// of the last job that reads the animator's pose) and the skinning pose
// callback that turns an animator's skeleton pose into bone matrices on a
// worker thread. The animator's class start-up installs both
// (SetAnimatorPoseAccess, SetSkinningPoseCallback of the module) and its
// clean-up removes them.
#pragma once

#include <cstdint>

class Animator;
struct SkinningJobRecord;

void InstallAnimatorModuleHooks();
void RemoveAnimatorModuleHooks();

// The two operations themselves (IAnimation::ResolveSkeletonBones).
bool ResolveAnimatorSkeletonBones(Animator& animator, const uint32_t* boneHashes, int32_t count,
                                  uint16_t* outBoneIndices);
// The skinning pose callback: the record's bone matrices from the
// animator's global skeleton pose (identity matrices and the error "no
// animated pose. thread failure." when it has none); frees the record and
// gives back its reference to the mesh data.
void AnimatorSkinningPose(void* record);
