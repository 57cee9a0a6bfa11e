/*
 * Serves pose requests about animators: it matches a skinned mesh's bone hashes to skeleton nodes,
 * hands out the pose-reader fence, and fills a skinning job's bone matrices. A stateless access
 * object and a plain callback are registered as hooks, so callers need only an object pointer or a
 * job record. The callback reads the animator's avatar, work area and state memory, which must
 * stay valid until the job has finished. It picks or builds a global pose, writes one matrix per
 * bone, then releases what the record holds.
 */
#include "Runtime/Animation/Animator/AnimatorModule.h"

#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Bindings/AnimationModule.h"
#include "Runtime/Animation/Evaluation/AvatarRecords.h"
#include "Runtime/Animation/Evaluation/SkeletonPoseKernels.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Meshes/SharedMeshData.h"

using namespace motari::animation;

namespace
{
const char kBonesMismatch[] =
    "The input bones do not match the skeleton of the Avatar(%s).\n"
    "Please check if the Avatar is generated in optimized mode, or if the Avatar is valid for the attached "
    "SkinnedMeshRenderer.";
const char kNoAnimatedPose[] = "no animated pose. thread failure.";

// Gives null for a null object and for any other class, so callers may pass whatever object they
// hold. The class id is compared for equality before the cast.
Animator* AsAnimator(Object* object)
{
    return object != nullptr && object->GetClassID() == CLASS_Animator ? static_cast<Animator*>(object) : nullptr;
}

class AnimatorPoseAccess : public IAnimatorPoseAccess
{
public:
    bool ResolveSkeletonBones(Object* animator, const uint32_t* boneHashes, int32_t count,
                              uint16_t* outBoneIndices) override
    {
        Animator* target = AsAnimator(animator);
        return target != nullptr && ResolveAnimatorSkeletonBones(*target, boneHashes, count, outBoneIndices);
    }
    JobFence* GetPoseReaderFence(Object* animator) override
    {
        Animator* target = AsAnimator(animator);
        return target != nullptr ? &target->GetPoseReaderFence() : nullptr;
    }
};

// Static storage keeps the address valid while it is installed and lets the removal recognise its
// own hook.
AnimatorPoseAccess s_PoseAccess;

// An affine matrix of the kernels (columns X, Y, Z, translation) as a 4x4
// matrix with the bottom row (0, 0, 0, 1).
Matrix4x4f ToMatrix(const motari::math::float4x4& m)
{
    Matrix4x4f out;
    const motari::math::float4* columns[4] = {&m.m0, &m.m1, &m.m2, &m.m3};
    for (int c = 0; c < 4; ++c)
    {
        out.Get(0, c) = columns[c]->x;
        out.Get(1, c) = columns[c]->y;
        out.Get(2, c) = columns[c]->z;
        out.Get(3, c) = c == 3 ? 1.0f : 0.0f;
    }
    return out;
}
}  // namespace

bool ResolveAnimatorSkeletonBones(Animator& animator, const uint32_t* boneHashes, int32_t count,
                                  uint16_t* outBoneIndices)
{
    // Only animators without a transform hierarchy expose their skeleton
    // this way.
    if (animator.GetHasTransformHierarchy())
        return false;
    const AvatarConstant* avatar = animator.GetAvatarConstant();
    if (avatar == nullptr)
        return false;
    // No bones to find counts as success, even for an avatar without a skeleton. Nothing is
    // written to the output.
    if (count == 0)
        return true;
    const Skeleton* skeleton = avatar->m_AvatarSkeleton.Get();
    bool found = true;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t node = skeleton != nullptr ? FindSkeletonNode(*skeleton, boneHashes[i]) : -1;
        // A missing node, -1, is stored as 0xFFFF. Since the loop then stops, earlier entries keep
        // their nodes and later ones keep what the caller had there.
        outBoneIndices[i] = static_cast<uint16_t>(node);
        if (node < 0)
        {
            found = false;
            break;
        }
    }
    if (found)
        return true;
    // No avatar object resolves in this engine: the message names none.
    LogFormat(kLogModeError, kInstanceIDNone, kBonesMismatch, "NULL");
    return false;
}

void AnimatorSkinningPose(void* userData)
{
    SkinningJobRecord* record = static_cast<SkinningJobRecord*>(userData);
    if (record == nullptr)
        return;
    Animator* animator = AsAnimator(record->animator);
    // Each pointer falls back to null when the one before it is missing. An unusable animator
    // therefore ends in the identity branch below and still reaches the clean-up, instead of
    // returning early with the record unreleased.
    const AnimatorAvatarData* data = animator != nullptr ? &animator->GetAvatarData() : nullptr;
    const AvatarConstant* avatar = data != nullptr ? data->avatarConstant : nullptr;
    const AvatarWorkArea* workArea = data != nullptr ? data->workArea : nullptr;
    const AvatarStateMemory* memory = data != nullptr ? data->stateMemory : nullptr;

    // 1. The global skeleton pose as matrices.
    const SkeletonMatrixPose* pose = nullptr;
    // Set only when this job allocates a pose of its own. `pose` may instead point into the
    // animator's work area, which is not this job's to destroy.
    SkeletonMatrixPose* built = nullptr;
    motari::math::float4 rootRotation{0.0f, 0.0f, 0.0f, 1.0f};
    motari::memory::MotariAllocator temporary(kMemTempAlloc);
    const Skeleton* skeleton = avatar != nullptr ? avatar->m_AvatarSkeleton.Get() : nullptr;
    if (workArea != nullptr && workArea->m_SkeletonMatrixPose != nullptr && skeleton != nullptr && memory != nullptr)
    {
        // A finished output pose is used in place. Otherwise a global pose is built from the
        // avatar's default pose, or from its skeleton pose when there is no default.
        if (memory->m_SkeletonPoseOutputReady)
        {
            pose = workArea->m_SkeletonMatrixPose;
            if (workArea->m_SkeletonPose != nullptr)
                rootRotation = GlobalRotationMirrored(*skeleton, *workArea->m_SkeletonPose, record->rootBoneIndex);
        }
        else
        {
            const SkeletonPose* rest = !avatar->m_DefaultPose.IsNull() ? avatar->m_DefaultPose.Get()
                                                                      : avatar->m_AvatarSkeletonPose.Get();
            SkeletonPose* local = CreateSkeletonPose(*skeleton, temporary);
            built = CreateSkeletonMatrixPose(*skeleton, temporary);
            // The count is checked because node 0 is written below. An empty skeleton leaves
            // `pose` null and so ends in the error branch.
            if (local != nullptr && built != nullptr && local->count > 0)
            {
                if (rest != nullptr)
                    CopySkeletonPose(*rest, *local);
                // Must follow the copy, which would overwrite it: node 0 takes the avatar's
                // current transform in place of the rest value.
                local->xforms.Get()[0] = memory->m_AvatarX;
                rootRotation = GlobalRotationMirrored(*skeleton, *local, record->rootBoneIndex);
                PoseToMatrices(*local, *built);
                // `built` is source and destination at once: the local matrices are replaced by
                // global ones.
                MatrixGlobalFromLocalPose(*skeleton, *built, *built);
                pose = built;
            }
            DestroySkeletonPose(local, temporary);
        }
    }

    // 2. - 4. The bone matrices.
    const int32_t bones = record->boneCount;
    if (pose == nullptr)
    {
        LogFormat(kLogModeError, kInstanceIDNone, kNoAnimatedPose);
        for (int32_t i = 0; i < bones; ++i)
            record->output[i].SetIdentity();
    }
    else
    {
        const motari::math::float4x4* matrices = pose->matrices.Get();
        auto global = [&](int32_t node) {
            // The unsigned comparison also catches negative nodes: -1 becomes 4294967295, fails
            // the test and gives the identity. A root index of -1 thus adds no translation.
            return static_cast<uint32_t>(node) < pose->count ? ToMatrix(matrices[node]) : Matrix4x4f().SetIdentity();
        };
        if (record->raw != 0)
        {
            // Raw requests get the nodes' global matrices as they are, with neither the root bone
            // nor the bind poses applied.
            for (int32_t i = 0; i < bones; ++i)
                record->output[i] = global(record->boneIndices[i]);
        }
        else
        {
            // The skeleton's space relative to the root bone: its inverse
            // rotation, and its translation taken back.
            const Quaternionf inverse(-rootRotation.x, -rootRotation.y, -rootRotation.z, rootRotation.w);
            Matrix4x4f toRoot;
            toRoot.SetTR(Vector3f(0.0f, 0.0f, 0.0f), inverse);
            const Matrix4x4f root = global(record->rootBoneIndex);
            const Vector3f rootTranslation(root.Get(0, 3), root.Get(1, 3), root.Get(2, 3));
            // Rotated while toRoot still has no translation. Together they map p to inverse(R) *
            // (p - t): with no rotation and the root at (0, 2, 0), a bone at (0, 3, 0) lands at
            // (0, 1, 0).
            const Vector3f back = toRoot.MultiplyVector3(-rootTranslation);
            toRoot.Get(0, 3) = back.x;
            toRoot.Get(1, 3) = back.y;
            toRoot.Get(2, 3) = back.z;
            const dynamic_array<Matrix4x4f>* bindPoses =
                record->sharedMeshData != nullptr ? &record->sharedMeshData->m_BindPose : nullptr;
            for (int32_t i = 0; i < bones; ++i)
            {
                Matrix4x4f bone = toRoot * global(record->boneIndices[i]);
                // The bind pose stands on the right, so it acts on a vertex first. Bones beyond
                // the end of the bind pose array go without one.
                if (bindPoses != nullptr && static_cast<size_t>(i) < bindPoses->size())
                    bone = bone * (*bindPoses)[static_cast<size_t>(i)];
                record->output[i] = bone;
            }
        }
    }

    // 5. What the callback owns.
    DestroySkeletonMatrixPose(built, temporary);
    // Only after the loop, which reads the bind poses out of this shared data.
    if (record->sharedMeshData != nullptr)
        record->sharedMeshData->Release(kMemVertexData);
    FreeLabeled(record, kMemTempJobAlloc);
}

void InstallAnimatorModuleHooks()
{
    SetAnimatorPoseAccess(&s_PoseAccess);
    SetSkinningPoseCallback(&AnimatorSkinningPose);
}

void RemoveAnimatorModuleHooks()
{
    // Each hook is cleared only if it is still the one installed here; a replacement set by
    // someone else stays.
    if (GetAnimatorPoseAccess() == &s_PoseAccess)
        SetAnimatorPoseAccess(nullptr);
    if (GetSkinningPoseCallback() == &AnimatorSkinningPose)
        SetSkinningPoseCallback(nullptr);
}
