/*
 * Tests the animator's pose hooks in two stages: directly through IAnimation and the skinning
 * callback, then through a SkinnedMeshRenderer that binds itself to an animator. The second stage
 * mostly swaps in a table-driven IAnimation and a callback whose output encodes the node number,
 * so expected indices and vertex positions can be worked out by hand. The fixture puts the
 * previous hooks back after each test that replaced them. Records handed to a callback are freed
 * by it, so the tests do not touch them afterwards.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Animation/Animator/AnimatorModule.h"
#include "Runtime/Animation/Animator/Testing/AnimatorTestSupport.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderer/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Meshes/SkinJob.h"

using namespace animatortest;

namespace
{
class Animator_Module : public AnimatorTest
{
};

// The module's message with its avatar name filled in as NULL, compared as a whole string.
const char kBonesMismatch[] =
    "The input bones do not match the skeleton of the Avatar(NULL).\n"
    "Please check if the Avatar is generated in optimized mode, or if the Avatar is valid for the attached "
    "SkinnedMeshRenderer.";

// Covers the order of the checks: the hierarchy test refuses silently, an empty request succeeds
// before the skeleton is looked at, and only a failed search logs.
TEST_F(Animator_Module, SkeletonBonesResolveOnlyWithoutATransformHierarchy)
{
    IAnimation* animation = GetIAnimation();
    ASSERT_NE(nullptr, animation);
    Transform* withHierarchy = MakeNode("Scene");
    Transform* exposed = MakeNode("Exposed");
    Animator* sceneAnimator = AddAnimator(*withHierarchy, nullptr);
    Animator* exposedAnimator = AddAnimator(*exposed, nullptr, [](Animator& a) { a.SetHasTransformHierarchy(false); });
    const uint32_t hashes[2] = {AnimatedValueNameHash("Hips"), AnimatedValueNameHash("Spine")};
    // 7 marks entries that were never written, so the checks can tell an untouched slot from a
    // stored 0xFFFF.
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
    // A Transform is passed here instead of an animator. The class check refuses it, although a
    // count of 0 succeeds for the exposed animator.
    EXPECT_FALSE(animation->ResolveSkeletonBones(withHierarchy, hashes, 0, bones)) << "no animator";
}

// The fence is compared by address: callers must get the animator's own fence, not a copy, because
// they store their job's fence back through it.
TEST_F(Animator_Module, ThePoseReaderFenceIsTheAnimatorsOwn)
{
    IAnimation* animation = GetIAnimation();
    Transform* node = MakeNode("Reader");
    Animator* animator = AddAnimator(*node, nullptr);
    EXPECT_EQ(&animator->GetPoseReaderFence(), animation->GetPoseReaderFence(animator));
    // A node is an object of another class, so it is answered like null.
    EXPECT_EQ(nullptr, animation->GetPoseReaderFence(node));
    EXPECT_EQ(nullptr, animation->GetPoseReaderFence(nullptr));

    // Without the animator's side nothing answers.
    RemoveAnimatorModuleHooks();
    EXPECT_EQ(nullptr, GetAnimatorPoseAccess());
    EXPECT_EQ(nullptr, GetSkinningPoseCallback());
    EXPECT_EQ(nullptr, animation->GetPoseReaderFence(animator));
    EXPECT_FALSE(animation->ResolveSkeletonBones(animator, nullptr, 0, nullptr));
    // The hooks are global and later tests rely on them, so they are put back within the test.
    InstallAnimatorModuleHooks();
    EXPECT_EQ(&AnimatorSkinningPose, GetSkinningPoseCallback());
}

// Runs the real callback as a job on an animator that has no pose to offer. It must still fill the
// whole output and log exactly one error.
TEST_F(Animator_Module, SkinningWithoutAnAnimatedPoseGivesIdentitiesAndSaysSo)
{
    Transform* node = MakeNode("Skinned");
    Animator* animator = AddAnimator(*node, nullptr, [](Animator& a) { a.SetHasTransformHierarchy(false); });
    Matrix4x4f output[3];
    // Filled with a byte pattern that is no identity, so a matrix the callback skipped would fail
    // the comparison below.
    for (Matrix4x4f& matrix : output)
        std::memset(matrix.m_Data, 0x7F, sizeof(matrix.m_Data));
    static const uint16_t bones[3] = {0, 1, 2};
    // Allocated under the same label the callback frees it with. The callback takes ownership, so
    // the test neither frees the record nor reads it after scheduling.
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
    // Storing the job's fence makes the animator's fence stand for this reader as well; anyone who
    // syncs it waits for the job.
    fence = job;
    // The output array lives on this stack frame and is written by the job, so the wait must come
    // before the comparisons.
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

// A skeleton the animator module resolves by table: node i + 10 for bone
// name hash i + 1; every requested hash is kept. The pose callback writes a
// translation by (node, 0, 0) for each bone's node, as the animator's own
// callback does for its pose, and frees the record.
class TableAnimation : public IAnimation
{
public:
    bool ResolveSkeletonBones(Object* animator, const uint32_t* boneHashes, int32_t count,
                              uint16_t* outBoneIndices) override
    {
        (void)animator;
        for (int32_t i = 0; i < count; ++i)
        {
            // Recorded before the range check, so a refused hash is visible to the tests too.
            requested.push_back(boneHashes[i]);
            // Refuses 0 and anything above 100 without logging or writing that entry. Entries
            // before it have already been written.
            if (boneHashes[i] == 0 || boneHashes[i] > 100)
                return false;
            // Hash 1 gives node 10, hash 2 node 11 and hash 7 node 16. The offset keeps node
            // numbers apart from bone numbers, so a mix-up of the two shows.
            outBoneIndices[i] = static_cast<uint16_t>(boneHashes[i] - 1 + 10);
        }
        return true;
    }
    bool RegisterBinding(int32_t, int32_t, IAnimationBinding*) override { return false; }
    JobFence* GetPoseReaderFence(Object* animator) override
    {
        return animator != nullptr && animator->GetClassID() == CLASS_Animator
                   ? &static_cast<Animator*>(animator)->GetPoseReaderFence()
                   : nullptr;
    }

    // A plain callback receives only the record and has no table object to write to; what it saw
    // therefore goes into static members.
    static void TranslateByNode(void* userData)
    {
        SkinningJobRecord* record = static_cast<SkinningJobRecord*>(userData);
        calls.fetch_add(1);
        lastRoot = record->rootBoneIndex;
        lastRaw = record->raw;
        for (int32_t i = 0; i < record->boneCount; ++i)
        {
            record->output[i].SetIdentity();
            // A bone on node 11 moves its vertices by 11 along x, so the skinned position tells
            // which node was used.
            record->output[i].Get(0, 3) = static_cast<float>(record->boneIndices[i]);
        }
        // Keeps the ownership rule of the real callback: the mesh data reference is given back
        // first, since the pointer to it sits in the record freed next.
        if (record->sharedMeshData != nullptr)
            record->sharedMeshData->Release(kMemVertexData);
        FreeLabeled(record, kMemTempJobAlloc);
    }

    std::vector<uint32_t> requested;
    // Atomic because the callback may run on a worker thread while the test reads the count.
    static std::atomic<int> calls;
    static int32_t lastRoot;
    static int32_t lastRaw;
};
std::atomic<int> TableAnimation::calls{0};
int32_t TableAnimation::lastRoot = -1;
int32_t TableAnimation::lastRaw = -1;

class Animator_SkinnedMeshBinding : public AnimatorTest
{
protected:
    void SetUp() override
    {
        AnimatorTest::SetUp();
        Mesh::RegisterClass();
        SkinnedMeshRenderer::RegisterClass();
        // Run once both classes above are registered, so that the derived ranges take them in.
        ClassRegistry::BuildDerivedRanges();
        // These are static and would otherwise carry counts over from the test before.
        TableAnimation::calls = 0;
        TableAnimation::lastRoot = -1;
        TableAnimation::lastRaw = -1;
    }
    void TearDown() override
    {
        // The table is a member of this fixture, so it must not stay installed once the fixture is
        // gone. Tests that never installed it have no previous hooks to restore.
        if (m_Installed)
        {
            SetIAnimation(m_PreviousAnimation);
            SetSkinningPoseCallback(m_PreviousCallback);
        }
        AnimatorTest::TearDown();
    }

    // Swaps both hooks together, so the lookup and the pose callback agree on the same node
    // numbers. Call it before anything binds a renderer.
    void InstallTable()
    {
        m_PreviousAnimation = SetIAnimation(&m_Table);
        m_PreviousCallback = SetSkinningPoseCallback(&TableAnimation::TranslateByNode);
        m_Installed = true;
    }

    // Two vertices at the origin, the first on bone 0, the second on bone
    // 1; identity bind poses; bone-name hashes 1 and 2 (hashes given).
    Mesh* MakeTwoBoneMesh(std::vector<uint32_t> hashes = {1, 2}, uint32_t rootHash = 0)
    {
        Mesh* mesh = Make<Mesh>();
        // Every x is 0, so with identity bind poses a skinned x is just the bone's translation.
        // Vertex 0 follows bone 0, vertices 1 and 2 follow bone 1.
        const Vector3f positions[] = {Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 2, 0)};
        EXPECT_TRUE(mesh->SetVertices(positions, 3));
        const uint32_t triangle[] = {0, 1, 2};
        EXPECT_TRUE(mesh->SetTriangles(triangle, 3, 0));
        dynamic_array<BoneInfluence>& skin = mesh->GetSkinForWriting();
        for (int i = 0; i < 3; ++i)
            skin.push_back(BoneInfluence{{1.0f, 0.0f, 0.0f, 0.0f}, {i == 0 ? 0 : 1, 0, 0, 0}});
        dynamic_array<Matrix4x4f>& bindPoses = mesh->GetBindPosesForWriting();
        // Two bind poses whatever hashes are passed in; a list of another length is how a test
        // produces a mismatch.
        bindPoses.resize_initialized(2);
        bindPoses[0].SetIdentity();
        bindPoses[1].SetIdentity();
        for (uint32_t hash : hashes)
            mesh->GetBoneNameHashesForWriting().push_back(hash);
        mesh->SetRootBoneNameHash(rootHash);
        // The skin, bind poses and hashes above were written directly into the mesh, so skin data
        // cached from earlier is dropped last.
        mesh->ClearSkinCache();
        return mesh;
    }

    SkinnedMeshRenderer* AddSkinned(Transform& node, Mesh* mesh)
    {
        SkinnedMeshRenderer* renderer = Make<SkinnedMeshRenderer>();
        node.GetGameObject().AddComponentInternal(renderer);
        renderer->SetMesh(mesh->GetInstanceID());
        renderer->SetQuality(1);
        return renderer;
    }

    // Deforms into a local buffer and returns the x of each vertex, taken from the first float of
    // each stride. It releases the record, so the caller must be done with it.
    static std::vector<float> SkinnedX(SkinJobData* record)
    {
        std::vector<uint8_t> out(static_cast<size_t>(record->vertexCount * record->destinationStride));
        record->destination = out.data();
        DeformMesh(*record);
        std::vector<float> xs;
        for (int32_t i = 0; i < record->vertexCount; ++i)
        {
            float x = 0.0f;
            std::memcpy(&x, out.data() + static_cast<size_t>(i * record->destinationStride), sizeof(x));
            xs.push_back(x);
        }
        SkinJobData::Release(record);
        return xs;
    }

    TableAnimation m_Table;
    IAnimation* m_PreviousAnimation = nullptr;
    SkinningPoseCallback m_PreviousCallback = nullptr;
    bool m_Installed = false;
};

// Walks the three places an animator can sit relative to the renderer, each with its own source
// for the root node: fixed node 0, the mesh's root-bone hash, or the hash of the transform path.
TEST_F(Animator_SkinnedMeshBinding, TheRootNodeComesFromWhereTheAnimatorSits)
{
    InstallTable();
    struct Case
    {
        const char* name;
        int animatorDepth;  // 0: on the renderer's object, 1: its parent, 2: its grandparent
        uint32_t rootHash;
        int32_t expectedRoot;
    } cases[] = {
        {"own object", 0, 0, 0},
        {"parent, the mesh's root-bone hash", 1, 7, 7 - 1 + 10},
        {"grandparent, the transform path's hash", 2, 0, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The table outlives each round; without this the first request seen would belong to an
        // earlier case.
        m_Table.requested.clear();
        Transform* top = MakeNode("Top");
        Transform* mid = MakeNode("Mid", top);
        Transform* own = MakeNode("Skinned", mid);
        Transform* animated = c.animatorDepth == 0 ? own : c.animatorDepth == 1 ? mid : top;
        Animator* animator = AddAnimator(*animated, nullptr);
        // The path's hash stays within the table only for the expected node.
        const uint32_t pathHash = ClipPathHash("Mid/Skinned");
        SkinnedMeshRenderer* renderer = AddSkinned(*own, MakeTwoBoneMesh({1, 2}, c.rootHash));
        renderer->BindToAnimator();
        if (c.animatorDepth == 2)
        {
            // The path hash is asked first; the table refuses hashes past 100.
            ASSERT_FALSE(m_Table.requested.empty());
            EXPECT_EQ(pathHash, m_Table.requested[0]);
            EXPECT_TRUE(renderer->GetSkeletonIndices().empty()) << "a root that does not resolve stops the binding";
            EXPECT_EQ(nullptr, renderer->GetBoundAnimator());
            continue;
        }
        // Bone hashes 1 and 2 become nodes 10 and 11, in the mesh's bone order.
        ASSERT_EQ(2u, renderer->GetSkeletonIndices().size());
        EXPECT_EQ(10, renderer->GetSkeletonIndices()[0]);
        EXPECT_EQ(11, renderer->GetSkeletonIndices()[1]);
        EXPECT_EQ(c.expectedRoot, renderer->GetRootSkeletonIndex());
        EXPECT_EQ(animator, renderer->GetBoundAnimator());
        // The binding registers for the animator's events, with the renderer as user data; the
        // release test below shows the registration being removed.
        EXPECT_TRUE(animator->HasEventCallback(&SkinnedMeshRenderer::OnAnimatorEvent, renderer));
        if (c.animatorDepth == 1)
            EXPECT_EQ(c.rootHash, m_Table.requested[0]);
    }
}

// Three ways a binding can fail: hash count, unknown bone, no animator. In each the renderer must
// keep no skeleton indices, not even those found before the failure.
TEST_F(Animator_SkinnedMeshBinding, FailedBindingsLeaveTheRendererUnbound)
{
    // Hashes that do not count the bind poses.
    InstallTable();
    {
        Transform* own = MakeNode("Skinned");
        AddAnimator(*own, nullptr);
        // One hash against two bind poses.
        Mesh* mesh = MakeTwoBoneMesh({1});
        SkinnedMeshRenderer* renderer = AddSkinned(*own, mesh);
        LogCapture log;
        renderer->BindToAnimator();
        ASSERT_EQ(1u, log.Entries().size());
        EXPECT_EQ("Bones do not match bindpose.", log.Entries()[0].message);
        EXPECT_EQ(LogType_Error, log.Entries()[0].type);
        EXPECT_TRUE(renderer->GetSkeletonIndices().empty());
        EXPECT_EQ(nullptr, renderer->PrepareSkin(SkinnedMeshRenderer::kPrepareKeepVertexBuffer))
            << "an unbound renderer without a bone list skins nothing";
    }
    // A bone the skeleton lacks.
    {
        Transform* own = MakeNode("Skinned");
        AddAnimator(*own, nullptr);
        // Hash 1 resolves but 500 is past the table's limit, so the whole binding is dropped and
        // not left half filled.
        SkinnedMeshRenderer* renderer = AddSkinned(*own, MakeTwoBoneMesh({1, 500}));
        renderer->BindToAnimator();
        EXPECT_TRUE(renderer->GetSkeletonIndices().empty());
        EXPECT_EQ(nullptr, renderer->GetBoundAnimator());
    }
    // No animator above.
    {
        Transform* own = MakeNode("Skinned");
        SkinnedMeshRenderer* renderer = AddSkinned(*own, MakeTwoBoneMesh());
        renderer->BindToAnimator();
        EXPECT_TRUE(renderer->GetSkeletonIndices().empty());
    }
}

// InstallTable is not called here, so the renderer talks to the real module.
TEST_F(Animator_SkinnedMeshBinding, TheRealModuleRefusesAnAnimatorWithoutASkeleton)
{
    // The engine's avatar has no skeleton: the module names the mismatch and
    // the renderer stays unskinned.
    Transform* own = MakeNode("Skinned");
    // Needed to reach the skeleton search at all: with a transform hierarchy the module would
    // refuse without the message checked below.
    AddAnimator(*own, nullptr, [](Animator& a) { a.SetHasTransformHierarchy(false); });
    SkinnedMeshRenderer* renderer = AddSkinned(*own, MakeTwoBoneMesh());
    LogCapture log;
    EXPECT_EQ(nullptr, renderer->PrepareSkin(SkinnedMeshRenderer::kPrepareKeepVertexBuffer));
    EXPECT_TRUE(log.Contains(kBonesMismatch));
    EXPECT_TRUE(renderer->GetSkeletonIndices().empty());
}

// Follows one pose from the preparation through the job to the deformed vertices, then asks for
// world matrices through the raw path.
TEST_F(Animator_SkinnedMeshBinding, TheAnimatorsPoseJobWritesTheMatricesTheSkinningReads)
{
    InstallTable();
    Transform* own = MakeNode("Skinned");
    Animator* animator = AddAnimator(*own, nullptr);
    SkinnedMeshRenderer* renderer = AddSkinned(*own, MakeTwoBoneMesh());
    SkinJobData* record = renderer->PrepareSkin(SkinnedMeshRenderer::kPrepareKeepVertexBuffer);
    ASSERT_NE(nullptr, record) << "the preparation binds the renderer";
    EXPECT_EQ(animator, renderer->GetBoundAnimator());
    EXPECT_EQ(2, record->boneCount);
    // The job may still be pending or may already have run on a worker, and either is right at
    // this point.
    EXPECT_TRUE(record->dependencyFence.IsScheduled() || TableAnimation::calls.load() == 1);
    // The job became the animator's last pose reader.
    EXPECT_EQ(0, std::memcmp(&animator->GetPoseReaderFence(), &renderer->GetSkinFence(), sizeof(JobFence)));
    // Bone 0 on node 10, bone 1 on node 11.
    EXPECT_EQ((std::vector<float>{10.0f, 11.0f, 11.0f}), SkinnedX(record));
    // Checked only after the deformation, by which time the pose job must have run exactly once.
    EXPECT_EQ(1, TableAnimation::calls.load());
    // The animator sits on the renderer's own object, so the root is node 0.
    EXPECT_EQ(0, TableAnimation::lastRoot);
    EXPECT_EQ(0, TableAnimation::lastRaw) << "skin matrices, not the nodes' own";

    // The bones' world matrices run the callback at once for the raw nodes,
    // taken to world space by the animator's transform.
    own->SetLocalPositionNotify(Vector3f(0.0f, 5.0f, 0.0f));
    Matrix4x4f world[2];
    ASSERT_TRUE(renderer->GetBoneWorldMatrices(world, 2));
    EXPECT_EQ(1, TableAnimation::lastRaw);
    // Bone 1 is on node 11, hence x = 11, and the move of the transform gives y = 5.
    EXPECT_FLOAT_EQ(11.0f, world[1].Get(0, 3));
    EXPECT_FLOAT_EQ(5.0f, world[1].Get(1, 3));
    EXPECT_FALSE(renderer->GetBoneWorldMatrices(world, 3)) << "more than the map holds";
}

// An animator can drop its runtime data while renderers are bound to it. Its release must clear
// both sides: the renderer's indices and animator pointer, and the callback registered with the
// animator.
TEST_F(Animator_SkinnedMeshBinding, TheAnimatorsReleaseUnbindsTheRenderer)
{
    InstallTable();
    Transform* own = MakeNode("Skinned");
    Animator* animator = AddAnimator(*own, nullptr);
    SkinnedMeshRenderer* renderer = AddSkinned(*own, MakeTwoBoneMesh());
    renderer->BindToAnimator();
    ASSERT_EQ(2u, renderer->GetSkeletonIndices().size());
    animator->ReleaseRuntimeData();
    EXPECT_TRUE(renderer->GetSkeletonIndices().empty());
    EXPECT_EQ(nullptr, renderer->GetBoundAnimator());
    EXPECT_FALSE(animator->HasEventCallback(&SkinnedMeshRenderer::OnAnimatorEvent, renderer));
    // The next preparation binds again.
    SkinJobData* record = renderer->PrepareSkin(SkinnedMeshRenderer::kPrepareKeepVertexBuffer);
    // The animator and its object still exist after the release, so preparing the skin can find it
    // and bind anew.
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(2u, renderer->GetSkeletonIndices().size());
    // The record is not deformed here, so it is released by hand; elsewhere SkinnedX does this.
    SkinJobData::Release(record);
}
}  // namespace
