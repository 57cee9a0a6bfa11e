#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Animation/Animator/AnimatorModule.h"
#include "Runtime/Animation/Animator/Testing/AnimatorTestSupport.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Testing/LogCapture.h"

using namespace animatortest;

namespace
{
class Animator_Module : public AnimatorTest
{
};

const char kBonesMismatch[] =
    "The input bones do not match the skeleton of the Avatar(NULL).\n"
    "Please check if the Avatar is generated in optimized mode, or if the Avatar is valid for the attached "
    "SkinnedMeshRenderer.";

TEST_F(Animator_Module, SkeletonBonesResolveOnlyWithoutATransformHierarchy)
{
    IAnimation* animation = GetIAnimation();
    ASSERT_NE(nullptr, animation);
    Transform* withHierarchy = MakeNode("Scene");
    Transform* exposed = MakeNode("Exposed");
    Animator* sceneAnimator = AddAnimator(*withHierarchy, nullptr);
    Animator* exposedAnimator = AddAnimator(*exposed, nullptr, [](Animator& a) { a.SetHasTransformHierarchy(false); });
    const uint32_t hashes[2] = {AnimatedValueNameHash("Hips"), AnimatedValueNameHash("Spine")};
    uint16_t bones[2] = {7, 7};
    {
        LogCapture log;
        EXPECT_FALSE(animation->ResolveSkeletonBones(sceneAnimator, hashes, 2, bones)) << "silently";
        EXPECT_TRUE(log.Messages().empty());
        EXPECT_TRUE(animation->ResolveSkeletonBones(exposedAnimator, hashes, 0, bones)) << "nothing to find";
        EXPECT_EQ(7, bones[0]);
        EXPECT_TRUE(log.Messages().empty());
    }
    // The default avatar has no skeleton: the first bone is missing.
    LogCapture log;
    EXPECT_FALSE(animation->ResolveSkeletonBones(exposedAnimator, hashes, 2, bones));
    EXPECT_EQ(0xFFFF, bones[0]);
    EXPECT_EQ(7, bones[1]) << "the search ends at the first missing bone";
    ASSERT_EQ(1u, log.Entries().size());
    EXPECT_EQ(kBonesMismatch, log.Entries()[0].message);
    EXPECT_EQ(LogType_Error, log.Entries()[0].type);
    EXPECT_FALSE(animation->ResolveSkeletonBones(withHierarchy, hashes, 0, bones)) << "no animator";
}

TEST_F(Animator_Module, ThePoseReaderFenceIsTheAnimatorsOwn)
{
    IAnimation* animation = GetIAnimation();
    Transform* node = MakeNode("Reader");
    Animator* animator = AddAnimator(*node, nullptr);
    EXPECT_EQ(&animator->GetPoseReaderFence(), animation->GetPoseReaderFence(animator));
    EXPECT_EQ(nullptr, animation->GetPoseReaderFence(node));
    EXPECT_EQ(nullptr, animation->GetPoseReaderFence(nullptr));

    // Without the animator's side nothing answers.
    RemoveAnimatorModuleHooks();
    EXPECT_EQ(nullptr, GetAnimatorPoseAccess());
    EXPECT_EQ(nullptr, GetSkinningPoseCallback());
    EXPECT_EQ(nullptr, animation->GetPoseReaderFence(animator));
    EXPECT_FALSE(animation->ResolveSkeletonBones(animator, nullptr, 0, nullptr));
    InstallAnimatorModuleHooks();
    EXPECT_EQ(&AnimatorSkinningPose, GetSkinningPoseCallback());
}

TEST_F(Animator_Module, SkinningWithoutAnAnimatedPoseGivesIdentitiesAndSaysSo)
{
    Transform* node = MakeNode("Skinned");
    Animator* animator = AddAnimator(*node, nullptr, [](Animator& a) { a.SetHasTransformHierarchy(false); });
    Matrix4x4f output[3];
    for (Matrix4x4f& matrix : output)
        std::memset(matrix.m_Data, 0x7F, sizeof(matrix.m_Data));
    static const uint16_t bones[3] = {0, 1, 2};
    SkinningJobRecord* record = static_cast<SkinningJobRecord*>(
        MallocLabeled(sizeof(SkinningJobRecord), alignof(SkinningJobRecord), kMemTempJobAlloc, kAllocateOptionNone,
                      __FILE__, __LINE__));
    *record = SkinningJobRecord{animator, bones, 0, 3, nullptr, 0, output};
    LogCapture log;
    // As the skinned mesh renderer runs it: a job after the pose-reader
    // fence, whose own fence then becomes the animator's.
    JobFence& fence = animator->GetPoseReaderFence();
    JobFence job;
    ScheduleJobDepends(job, GetSkinningPoseCallback(), record, fence);
    fence = job;
    SyncFence(fence);
    EXPECT_FALSE(fence.IsScheduled());
    Matrix4x4f identity;
    identity.SetIdentity();
    for (const Matrix4x4f& matrix : output)
        EXPECT_EQ(0, std::memcmp(identity.m_Data, matrix.m_Data, sizeof(identity.m_Data)));
    const std::vector<std::string> messages = log.Messages();
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ("no animated pose. thread failure.", messages[0]);
}
}  // namespace
