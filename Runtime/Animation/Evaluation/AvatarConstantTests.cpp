/*
 * Builds avatar constants and per-animator records through the public create and destroy calls and
 * compares poses, root motion and value arrays with numbers worked out by hand. AvatarSet bundles
 * one animator's records, so the evaluation tests only fill its root-motion output, run a step and
 * read back the state memory or result. HumanAvatar supplies the small human rig they share. Two
 * allocator helpers watch ownership: one counts live blocks behind a memory label, the other
 * refuses requests from a chosen point on, which drives creation through its failure paths.
 * Records borrow the skeletons, poses and rigs they are made from, so each test keeps those alive
 * until its destroys have run.
 */
#include "Runtime/Animation/Evaluation/AvatarConstant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Animation/Controller/ValueArray.h"
#include "Runtime/Animation/Evaluation/MuscleCurveNames.h"
#include "Runtime/Animation/Evaluation/RootMotion.h"
#include "Runtime/Animation/Evaluation/SkeletonPoseKernels.h"
#include "Runtime/Animation/Evaluation/Testing/TestSkeletonBuilder.h"
#include "Runtime/Core/Memory/CountingTestAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Serialize/FieldConversion.h"

using namespace motari;
using namespace motari::animation;
using evaltest::ChainParents;
using evaltest::SkeletonBlock;
using math::float3;
using math::float4;
using math::xform;

namespace
{
// A label of the test's own whose blocks are counted.
class AvatarCountingLabel
{
public:
    // Registers the address of counting, which is already constructed here because it is declared
    // above m_Label and members initialise in declaration order. The destructor unregisters the
    // label while counting still exists.
    AvatarCountingLabel() : m_Label(GetMemoryManager().RegisterCustomAllocator(&counting)) {}
    ~AvatarCountingLabel() { GetMemoryManager().UnregisterCustomAllocator(m_Label); }
    MemoryLabel Get() const { return static_cast<MemoryLabel>(m_Label); }

    // Must stay declared before m_Label, whose initialiser hands out this object's address. It is
    // public so that a test can read LiveBlocks.
    CountingTestAllocator counting{"TEST_AVATAR_RECORDS"};

private:
    int m_Label;
};

// Refuses every request from the limit-th on; counts what is out.
class AvatarRefusingAllocator : public memory::Allocator
{
public:
    // A limit of 0 refuses the very first request; a limit of 1000 serves in these tests as one
    // that is not meant to be reached.
    explicit AvatarRefusingAllocator(int limit) : memory::Allocator(kMemTempAlloc), m_Limit(limit) {}
    ~AvatarRefusingAllocator() override
    {
        // Returns blocks that a test left behind, for example when an ASSERT ended it before its
        // destroy calls.
        for (void* p : live)
            std::free(p);
    }
    void* Allocate(size_t size, size_t alignment) override
    {
        // Refused requests are counted too, so once the limit is reached no later request
        // succeeds. With a limit of 2 the first two calls get memory and the third and all after
        // it get null.
        if (m_Made++ >= m_Limit)
            return nullptr;
        // Alignment is at least 16 and the size is rounded up to a multiple of 16, so a request
        // for 20 bytes takes 32. Memory from aligned_alloc is released with std::free.
        void* p = std::aligned_alloc(alignment < 16 ? 16 : alignment, (size + 15) / 16 * 16);
        live.insert(p);
        return p;
    }
    void Deallocate(void* p) override
    {
        // Only a pointer still in the live set is freed. Null or an unknown pointer erases nothing
        // and is ignored, so a test's check that live is empty is what shows a missing destroy.
        if (live.erase(p) == 1)
            std::free(p);
    }
    std::set<void*> live;

private:
    int m_Limit;
    int m_Made = 0;
};

// Compares bit patterns, stricter than comparing floats: 0.0 and -0.0 differ here, and the fourth
// lane of the translation and scale counts as well. Use it only for values that are copied or left
// untouched, not for computed ones.
bool SameAvatarBytes(const xform& a, const xform& b)
{
    return std::memcmp(&a, &b, sizeof(xform)) == 0;
}

// An avatar of three nodes (IDs 5, 1, 2) with a human of two (IDs 1, 2).
struct HumanAvatar
{
    // ID 5 exists only in the avatar, so human node 0 is avatar node 1 and human node 1 is avatar
    // node 2. The shift by one makes a mix-up of the two index spaces visible.
    SkeletonBlock avatar{ChainParents(3), {5, 1, 2}};
    SkeletonBlock humanSkeleton{ChainParents(2), {1, 2}};
    HumanRig rig;

    explicit HumanAvatar(float scale = 1.0f)
    {
        // The rig refers to the skeleton held by this same object, so a HumanAvatar has to stay in
        // place and outlive the constants created from it.
        rig.skeleton.Set(&humanSkeleton.skeleton());
        rig.scale = scale;
    }
    AvatarConstant* Create(memory::Allocator& allocator)
    {
        // Passes no default pose, no root-motion skeleton and bone -1, so the human is the one
        // optional part present.
        return CreateAvatarConstant(&avatar.skeleton(), &avatar.pose(), nullptr, &rig, nullptr, -1,
                                    IdentityXform(), allocator);
    }
};

// One animator's avatar records.
struct AvatarSet
{
    // Owns the constant passed to the constructor as well as the records it creates. The allocator
    // is held by reference and must outlive the set, since the destructor frees through it.
    memory::Allocator& allocator;
    AvatarConstant* constant;
    AnimatorFrameInput* input = nullptr;
    AvatarStateMemory* memory = nullptr;
    AvatarWorkArea* workArea = nullptr;
    AvatarResult* result = nullptr;
    ValueArrayConstant* values = nullptr;

    // The constant is dereferenced right away, so it must not be null. Pass an allocator that will
    // not refuse: the results of the create calls are not checked before use.
    AvatarSet(memory::Allocator& a, AvatarConstant* c) : allocator(a), constant(c)
    {
        input = CreateFrameInput(allocator);
        memory = CreateAvatarStateMemory(allocator);
        workArea = CreateAvatarWorkArea(*constant, false, allocator);
        result = CreateAvatarResult(*constant, allocator);
        // Three float values, a size the first test looks for again in the bound value array.
        values = CreateValueArrayConstant(kFloatType, 3, allocator);
        // An EXPECT, because the ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(BindWorkAreaValues(*workArea, true, *values, allocator));
    }
    ~AvatarSet()
    {
        // Unbinds the values first, while the work area that holds them still exists, and then
        // tears down in roughly the reverse order of creation, with the constant last.
        UnbindWorkAreaValues(*workArea, allocator);
        DestroyValueArrayConstant(values, allocator);
        DestroyAvatarResult(result, allocator);
        DestroyAvatarWorkArea(workArea, allocator);
        DestroyAvatarStateMemory(memory, allocator);
        DestroyFrameInput(input, allocator);
        DestroyAvatarConstant(constant, allocator);
    }
    // Valid for the whole life of the set, because the constructor binds with withMotion true and
    // only the destructor unbinds.
    RootMotionOutput& motion() { return *workArea->m_RootMotionOutput; }
};
}  // namespace

TEST(Animation_Avatar, TheDefaultAvatarSetIsBuiltAndFreedWithNothingLeft)
{
    AvatarCountingLabel label;
    memory::MotariAllocator allocator(label.Get());
    {
        // The inner block makes the set's destructor run before the final count of live blocks,
        // while the allocator and label are still there.
        AvatarSet set(allocator, CreateDefaultAvatarConstant(allocator));
        // Shows that the records really draw from the counted label. Without it the closing check
        // for zero blocks would also pass if the allocations went somewhere else.
        EXPECT_GT(label.counting.LiveBlocks(), 0u);

        const AvatarConstant& c = *set.constant;
        EXPECT_TRUE(c.m_AvatarSkeleton.IsNull());
        EXPECT_TRUE(c.m_AvatarSkeletonPose.IsNull());
        EXPECT_TRUE(c.m_DefaultPose.IsNull());
        EXPECT_TRUE(c.m_Human.IsNull());
        EXPECT_EQ(0u, c.m_SkeletonNameIDArray.size);
        EXPECT_TRUE(c.m_SkeletonNameIDArray.data.IsNull());
        // The sizes are unsigned, so one sum of zero covers all three arrays.
        EXPECT_EQ(0u, c.m_HumanSkeletonIndexArray.size + c.m_HumanSkeletonReverseIndexArray.size +
                          c.m_RootMotionSkeletonIndexArray.size);
        EXPECT_EQ(-1, c.m_RootMotionBoneIndex);
        EXPECT_TRUE(SameAvatarBytes(IdentityXform(), c.m_RootMotionBoneX));
        // The record holds math transforms, and this pins its address to a 16-byte boundary.
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(set.constant) % 16);

        EXPECT_EQ(0.0f, set.input->m_DeltaTime);
        EXPECT_EQ(-1, set.input->m_TargetIndex);
        EXPECT_EQ(1.0f, set.input->m_TargetTime);
        EXPECT_EQ(1.0f, set.input->m_PivotCorrectionFactor);
        EXPECT_FALSE(set.input->m_StabilizeFeet || set.input->m_NoSecondPose || set.input->m_LinearVelocityBlending ||
                     set.input->m_FootIKRequested);

        EXPECT_TRUE(SameAvatarBytes(IdentityXform(), set.memory->m_AvatarX));
        EXPECT_TRUE(SameAvatarBytes(IdentityXform(), set.memory->m_LeftFootX));
        EXPECT_TRUE(SameAvatarBytes(IdentityXform(), set.memory->m_RightFootX));
        EXPECT_EQ(0.5f, set.memory->m_PivotWeight);
        EXPECT_TRUE(set.memory->m_FirstEval);
        EXPECT_FALSE(set.memory->m_SkeletonPoseOutputReady);

        // No skeleton, no human: no poses anywhere.
        EXPECT_EQ(nullptr, set.workArea->m_SkeletonPose);
        EXPECT_EQ(nullptr, set.workArea->m_SkeletonMatrixPose);
        EXPECT_EQ(nullptr, set.workArea->m_HumanPose);
        EXPECT_EQ(nullptr, set.workArea->m_HumanPoseSecond);
        EXPECT_EQ(nullptr, set.result->m_HumanSkeletonPose0);
        EXPECT_TRUE(SameAvatarBytes(IdentityXform(), set.result->m_AvatarX));
        EXPECT_FALSE(set.result->m_GoalPositions || set.result->m_IKPass || set.result->m_SkeletonWriteBack);

        // The values and the root-motion output at rest.
        ASSERT_NE(nullptr, set.workArea->m_Values);
        EXPECT_EQ(3u, set.workArea->m_Values->m_FloatValues.size);
        ASSERT_NE(nullptr, set.workArea->m_ValueMask);
        const RootMotionOutput& motion = set.motion();
        EXPECT_EQ(0.0f, motion.deltaTime);
        EXPECT_EQ(0.0f, motion.velocity.x + motion.angularVelocity.y + motion.gravityWeight +
                            motion.horizontalMotionWeight + motion.leftFootLinearSpeed + motion.rightFootAngularSpeed);
        for (const xform* x : {&motion.previousMotionX, &motion.motionX, &motion.targetX, &motion.rightFootX})
        {
            EXPECT_EQ(1.0f, x->q.w);
            EXPECT_EQ(1.0f, x->s.y);
            EXPECT_EQ(0.0f, x->t.x);
        }

        // The pivot needs a human: nothing changes.
        const AvatarStateMemory before = *set.memory;
        // A non-zero time step and velocity give the pivot step something to work on, so unchanged
        // state afterwards means it returned early rather than computing a zero correction.
        set.motion().deltaTime = 0.1f;
        set.motion().velocity = float4{1.0f, 0.0f, 0.0f, 0.0f};
        UpdatePivot(c, *set.input, *set.memory, *set.workArea, *set.result);
        EXPECT_EQ(0, std::memcmp(&before, set.memory, sizeof(before)));
        EXPECT_TRUE(SameAvatarBytes(IdentityXform(), set.result->m_AvatarX));
        EXPECT_EQ(1.0f, set.motion().velocity.x);
    }
    EXPECT_EQ(0u, label.counting.LiveBlocks());
}

// Repeats the whole creation chain with limits 0, 1, 2 and so on, so that each allocation in it is
// the first refused one once. After every round the destroy calls must have given back all blocks,
// until a limit is high enough for the chain to complete.
TEST(Animation_Avatar, EveryCreationLeavesNothingBehindWhenTheAllocatorRefuses)
{
    HumanAvatar human;
    const ValueArrayConstant* shape = nullptr;
    // The value layout comes from its own allocator, so it does not use up requests of the one
    // under test and survives every round.
    AvatarRefusingAllocator unlimited(1000);
    shape = CreateValueArrayConstant(kPositionType, 2, unlimited);
    bool reachedTheEnd = false;
    for (int limit = 0; !reachedTheEnd; ++limit)
    {
        SCOPED_TRACE(limit);
        AvatarRefusingAllocator allocator(limit);
        AvatarConstant* constant = human.Create(allocator);
        // Each creation runs only if the one before it succeeded, so no null constant or work area
        // is dereferenced. The bind below is guarded the same way by the short-circuiting
        // condition.
        AvatarWorkArea* workArea = constant ? CreateAvatarWorkArea(*constant, false, allocator) : nullptr;
        AvatarResult* result = workArea ? CreateAvatarResult(*constant, allocator) : nullptr;
        const bool bound = result && BindWorkAreaValues(*workArea, true, *shape, allocator);
        if (bound)
        {
            reachedTheEnd = true;
            EXPECT_NE(nullptr, workArea->m_SkeletonPose);
            EXPECT_NE(nullptr, workArea->m_HumanPoseSecond);
            EXPECT_NE(nullptr, result->m_HumanSkeletonPose2);
            EXPECT_NE(nullptr, workArea->m_RootMotionOutput);
        }
        else if (workArea != nullptr)
        {
            // Holds both when the bind was never tried and when it was refused halfway: a failed
            // bind takes back what it had already bound.
            EXPECT_EQ(nullptr, workArea->m_Values);
            EXPECT_EQ(nullptr, workArea->m_RootMotionOutput);
        }
        // Any of the three pointers may be null in a refused round, which the destroy functions
        // accept.
        DestroyAvatarResult(result, allocator);
        DestroyAvatarWorkArea(workArea, allocator);
        DestroyAvatarConstant(constant, allocator);
        EXPECT_TRUE(allocator.live.empty());
        // Ends the loop if the chain never completes. Without this bound a creation that fails at
        // every limit would keep the test running forever.
        ASSERT_LT(limit, 100);
    }
    // The cast is needed only because shape is held through a pointer to const.
    DestroyValueArrayConstant(const_cast<ValueArrayConstant*>(shape), unlimited);
}

TEST(Animation_Avatar, AHumanAvatarGetsItsPosesAndIndexMaps)
{
    HumanAvatar human;
    AvatarRefusingAllocator allocator(1000);
    AvatarConstant* constant = human.Create(allocator);
    ASSERT_NE(nullptr, constant);
    ASSERT_TRUE(constant->IsHuman());
    // Indexed by human node: ID 1 sits at avatar node 1 and ID 2 at avatar node 2.
    EXPECT_EQ((std::vector<int32_t>{1, 2}), std::vector<int32_t>(constant->m_HumanSkeletonIndexArray.begin(),
                                                                 constant->m_HumanSkeletonIndexArray.end()));
    // The inverse, indexed by avatar node: node 0 with ID 5 has no human counterpart and gets -1,
    // while nodes 1 and 2 lead back to human nodes 0 and 1.
    EXPECT_EQ((std::vector<int32_t>{-1, 0, 1}),
              std::vector<int32_t>(constant->m_HumanSkeletonReverseIndexArray.begin(),
                                   constant->m_HumanSkeletonReverseIndexArray.end()));
    EXPECT_EQ(0u, constant->m_RootMotionSkeletonIndexArray.size);

    AvatarWorkArea* full = CreateAvatarWorkArea(*constant, false, allocator);
    AvatarWorkArea* humanOnly = CreateAvatarWorkArea(*constant, true, allocator);
    AvatarResult* result = CreateAvatarResult(*constant, allocator);
    // Avatar skeleton poses have three nodes, while the result's poses below follow the human
    // skeleton and have two.
    EXPECT_EQ(3u, full->m_SkeletonPose->count);
    EXPECT_EQ(3u, full->m_SkeletonMatrixPose->count);
    EXPECT_NE(nullptr, humanOnly->m_SkeletonPose);
    EXPECT_EQ(nullptr, humanOnly->m_SkeletonMatrixPose);
    EXPECT_EQ(1.0f, full->m_HumanPose->m_RootX.q.w);
    EXPECT_EQ(0.0f, full->m_HumanPoseSecond->m_GoalArray[3].m_WeightT);
    EXPECT_EQ(2u, result->m_HumanSkeletonPose0->count);
    EXPECT_EQ(2u, result->m_HumanSkeletonPose2->count);
    DestroyAvatarResult(result, allocator);
    DestroyAvatarWorkArea(humanOnly, allocator);
    DestroyAvatarWorkArea(full, allocator);

    // A generic avatar with the human-only flag has no pose at all.
    AvatarConstant* generic = CreateAvatarConstant(&human.avatar.skeleton(), &human.avatar.pose(), nullptr, nullptr,
                                                   nullptr, -1, IdentityXform(), allocator);
    // The constant does have a skeleton, so it is the missing human alone that leaves this work
    // area without a pose.
    AvatarWorkArea* none = CreateAvatarWorkArea(*generic, true, allocator);
    EXPECT_EQ(nullptr, none->m_SkeletonPose);
    EXPECT_EQ(nullptr, none->m_HumanPose);
    DestroyAvatarWorkArea(none, allocator);
    DestroyAvatarConstant(generic, allocator);
    DestroyAvatarConstant(constant, allocator);
    EXPECT_TRUE(allocator.live.empty());
}

TEST(Animation_Avatar, PartsThatWouldIndexPastAPoseAreRefused)
{
    HumanAvatar human;
    SkeletonBlock rootChain(ChainParents(3), {5, 1, 2});
    // ID 9 does not occur in the avatar (5, 1, 2), so this chain cannot be mapped, neither as a
    // human skeleton nor as a root-motion chain.
    SkeletonBlock strangerChain(ChainParents(2), {5, 9});
    // Node 1 names node 2 as its parent, which comes after it. A single pass in index order would
    // read that parent before it was computed.
    SkeletonBlock unordered({-1, 2, 0}, {5, 1, 2});
    SkeletonBlock shortPose(ChainParents(2), {5, 1});
    HumanRig strangerHuman;
    strangerHuman.skeleton.Set(&strangerChain.skeleton());

    struct Case
    {
        const char* name;
        const Skeleton* skeleton;
        const SkeletonPose* pose;
        const HumanRig* rig;
        const Skeleton* rootMotion;
        int32_t bone;
    };
    const Skeleton* avatar = &human.avatar.skeleton();
    const SkeletonPose* rest = &human.avatar.pose();
    // Each row breaks one rule and leaves the other parts acceptable, so a refusal can be traced
    // to that rule. Bone 3 is the first index past a skeleton of three nodes, and -2 lies just
    // below the -1 that means no bone.
    const Case refused[] = {
        {"root-motion bone past the skeleton", avatar, rest, nullptr, nullptr, 3},
        {"root-motion bone below -1", avatar, rest, nullptr, nullptr, -2},
        {"root-motion bone without a skeleton", nullptr, nullptr, nullptr, nullptr, 0},
        {"human node missing from the avatar", avatar, rest, &strangerHuman, nullptr, -1},
        {"human without an avatar skeleton", nullptr, nullptr, &human.rig, nullptr, -1},
        {"root-motion chain node missing", avatar, rest, nullptr, &strangerChain.skeleton(), 1},
        {"parents after children", &unordered.skeleton(), &unordered.pose(), nullptr, nullptr, -1},
        {"rest pose shorter than the skeleton", avatar, &shortPose.pose(), nullptr, nullptr, -1},
        {"no rest pose", avatar, nullptr, nullptr, nullptr, -1},
    };
    AvatarRefusingAllocator allocator(1000);
    for (const Case& c : refused)
    {
        SCOPED_TRACE(c.name);
        // A fresh capture per case, so the expected count of one warning belongs to this creation
        // alone.
        LogCapture log;
        AvatarConstant* constant =
            CreateAvatarConstant(c.skeleton, c.pose, nullptr, c.rig, c.rootMotion, c.bone, IdentityXform(), allocator);
        // A refusal still returns a usable constant, the default one. Callers therefore recognise
        // it by its null parts, not by a null pointer.
        ASSERT_NE(nullptr, constant);
        EXPECT_TRUE(constant->m_AvatarSkeleton.IsNull());
        EXPECT_TRUE(constant->m_Human.IsNull());
        EXPECT_EQ(-1, constant->m_RootMotionBoneIndex);
        ASSERT_EQ(1u, log.Entries().size());
        EXPECT_EQ(LogType_Warning, log.Entries()[0].type);
        EXPECT_NE(std::string::npos, log.Entries()[0].message.find("The avatar was refused")) << log.Entries()[0].message;
        DestroyAvatarConstant(constant, allocator);
    }

    // A root-motion bone inside, with its chain: per chain node its avatar node.
    LogCapture quiet;
    // An offset of 2 tells the stored transform apart from the identity that a refused avatar
    // would carry.
    xform boneX = IdentityXform();
    boneX.t.y = 2.0f;
    AvatarConstant* rooted =
        CreateAvatarConstant(avatar, rest, nullptr, nullptr, &rootChain.skeleton(), 2, boneX, allocator);
    // Bone 2 is the last valid index for three nodes, the counterpart of the refused bone 3 above.
    EXPECT_EQ(2, rooted->m_RootMotionBoneIndex);
    EXPECT_TRUE(SameAvatarBytes(boneX, rooted->m_RootMotionBoneX));
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2}), std::vector<int32_t>(rooted->m_RootMotionSkeletonIndexArray.begin(),
                                                                    rooted->m_RootMotionSkeletonIndexArray.end()));
    DestroyAvatarConstant(rooted, allocator);
    EXPECT_TRUE(quiet.Entries().empty());
    EXPECT_TRUE(allocator.live.empty());
}

// Runs the integration next to an independent calculation in double precision, once with a scaled
// avatar and once with a scaled human, since both scales affect the distance travelled.
TEST(Animation_Avatar, RootMotionIntegratesOverTenSteps)
{
    struct Case
    {
        const char* name;
        bool human;
        float humanScale;
        float avatarScale;
    };
    const Case cases[] = {
        {"generic, avatar scale 2", false, 1.0f, 2.0f},
        {"human of scale 0.5", true, 0.5f, 1.0f},
    };
    const double kPi = 3.14159265358979323846;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HumanAvatar human(c.humanScale);
        AvatarRefusingAllocator allocator(1000);
        // The set takes over the constant. The generic case uses the default constant, so its only
        // scale is the one written to m_AvatarX below.
        AvatarSet set(allocator, c.human ? human.Create(allocator) : CreateDefaultAvatarConstant(allocator));
        ASSERT_EQ(c.human, set.constant->IsHuman());
        set.memory->m_AvatarX.t = float3{1.0f, 0.0f, 0.0f, 0.0f};
        set.memory->m_AvatarX.s = float3{c.avatarScale, c.avatarScale, c.avatarScale, 1.0f};
        RootMotionOutput& motion = set.motion();
        motion.deltaTime = 0.1f;
        motion.velocity = float4{1.0f, 0.2f, 0.5f, 0.0f};
        motion.angularVelocity = float4{0.0f, static_cast<float>(kPi / 2), 0.0f, 0.0f};

        // By hand: each step moves by R(yaw) (v dt * unit * S), then turns
        // about y by the frame's delta rotation: pi/20, as the root-motion
        // polynomial sine and cosine give its half angle.
        const double halfStep = kPi / 40;
        // Taking the angle with atan2 from the same polynomial sine and cosine recovers the turn
        // the step really makes, even if the pair is not exactly of unit length. Using pi/20
        // directly would add that approximation error to every step.
        const double yawStep =
            2.0 * std::atan2(RootMotionSin(static_cast<float>(halfStep)), RootMotionCos(static_cast<float>(halfStep)));
        EXPECT_NEAR(kPi / 20, yawStep, 1e-4);
        const double unit = c.human ? c.humanScale : 1.0;
        double x = 1.0, y = 0.0, z = 0.0, yaw = 0.0;
        for (int step = 0; step < 10; ++step)
        {
            IntegrateRootMotion(*set.constant, *set.memory, *set.workArea);
            // For the generic case the step is 0.1 * 1 * 2 = 0.2 along x, 0.04 along y and 0.1
            // along z; for the human of scale 0.5 it is 0.05, 0.01 and 0.025.
            const double dx = 0.1 * unit * c.avatarScale, dy = 0.02 * unit * c.avatarScale,
                         dz = 0.05 * unit * c.avatarScale;
            // The position uses the yaw from before this step's turn, so yaw has to be advanced
            // last. With yaw 0 the first generic step goes from x = 1 straight to x = 1.2, z =
            // 0.1.
            x += dx * std::cos(yaw) + dz * std::sin(yaw);
            y += dy;
            z += -dx * std::sin(yaw) + dz * std::cos(yaw);
            yaw += yawStep;
            const xform& a = set.memory->m_AvatarX;
            EXPECT_NEAR(x, a.t.x, 2e-5) << step;
            EXPECT_NEAR(y, a.t.y, 2e-5) << step;
            EXPECT_NEAR(z, a.t.z, 2e-5) << step;
            // A turn by yaw about y is the quaternion (0, sin(yaw/2), 0, cos(yaw/2)), hence the
            // half angles here and the exact zero expected for q.x.
            EXPECT_NEAR(std::sin(yaw / 2), a.q.y, 2e-6) << step;
            EXPECT_NEAR(std::cos(yaw / 2), a.q.w, 2e-6) << step;
            EXPECT_EQ(0.0f, a.q.x);
            EXPECT_EQ(c.avatarScale, a.s.x);
        }
        // Ten steps of 0.1 s at a quarter turn per second: a quarter turn.
        EXPECT_NEAR(std::cos(kPi / 4), set.memory->m_AvatarX.q.w, 1e-3);
    }
}

TEST(Animation_Avatar, TheLongRunAvatarRotationKeepsUnitLength)
{
    AvatarRefusingAllocator allocator(1000);
    AvatarSet set(allocator, CreateDefaultAvatarConstant(allocator));
    set.motion().deltaTime = 1.0f / 60.0f;
    set.motion().angularVelocity = float4{0.3f, 1.7f, -0.2f, 0.0f};
    // 36000 frames of 1/60 s are ten minutes. Rounding errors from chained quaternion products
    // grow with the number of frames, so a short run would not reveal a drifting length.
    for (int frame = 0; frame < 60 * 60 * 10; ++frame)
        IntegrateRootMotion(*set.constant, *set.memory, *set.workArea);
    const float4& q = set.memory->m_AvatarX.q;
    EXPECT_NEAR(1.0f, q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1e-4f);
}

TEST(Animation_Avatar, ThePivotWeightFollowsTheMovingFoot)
{
    struct Case
    {
        const char* name;
        float leftFootLastX;  // where the root-motion output had the left foot
        float k;              // horizontal motion weight
        // The share of the right foot in the pivot. At 0.5 the pivot is midway between the feet,
        // at 1 it is on the right foot, the one that stands while the left moves. A horizontal
        // weight of 0.8 covers 0.8 of the way from 0.5 to 1, which gives 0.9.
        float weight;
        // Follows from the weight w as -0.1 * (1 - w) + 0.1 * w, so 0.9 gives -0.01 + 0.09 = 0.08.
        float pivotX;
    };
    // Goals at x = -0.1 (left) and 0.1 (right); the right foot stays.
    const Case cases[] = {
        {"both feet still", -0.1f, 1.0f, 0.5f, 0.0f},
        {"both feet still, no horizontal motion", -0.1f, 0.0f, 0.5f, 0.0f},
        {"only the left foot moves", -0.3f, 1.0f, 1.0f, 0.1f},
        {"only the left foot moves, weight 0.8", -0.3f, 0.8f, 0.9f, 0.08f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HumanAvatar human;
        AvatarRefusingAllocator allocator(1000);
        AvatarSet set(allocator, human.Create(allocator));
        HumanPose& pose = *set.workArea->m_HumanPoseSecond;
        // Goal 0 is the left foot and goal 1 the right. A foot counts as moving when its goal here
        // differs from its position in the root-motion output set below.
        pose.m_GoalArray[0].m_X.t = float3{-0.1f, 0.0f, 0.0f, 0.0f};
        pose.m_GoalArray[1].m_X.t = float3{0.1f, 0.0f, 0.0f, 0.0f};
        RootMotionOutput& motion = set.motion();
        motion.deltaTime = 0.1f;
        motion.horizontalMotionWeight = c.k;
        motion.leftFootX.t = float3{c.leftFootLastX, 0.0f, 0.0f, 0.0f};
        motion.rightFootX.t = float3{0.1f, 0.0f, 0.0f, 0.0f};
        UpdatePivot(*set.constant, *set.input, *set.memory, *set.workArea, *set.result);
        EXPECT_FLOAT_EQ(c.weight, set.memory->m_PivotWeight);
        EXPECT_NEAR(c.pivotX, set.memory->m_Pivot.x, 1e-6f);
        // The first evaluation corrects nothing.
        EXPECT_EQ(0.0f, motion.velocity.x);
    }
}

TEST(Animation_Avatar, AfterTheFirstEvaluationThePivotDriftIsTakenOutHorizontally)
{
    HumanAvatar human(2.0f);
    AvatarRefusingAllocator allocator(1000);
    AvatarSet set(allocator, human.Create(allocator));
    HumanPose& pose = *set.workArea->m_HumanPoseSecond;
    pose.m_GoalArray[0].m_X.t = float3{-0.1f, 0.0f, 0.0f, 0.0f};
    pose.m_GoalArray[1].m_X.t = float3{0.1f, 0.0f, 0.0f, 0.0f};
    RootMotionOutput& motion = set.motion();
    motion.deltaTime = 0.1f;
    motion.horizontalMotionWeight = 1.0f;
    motion.leftFootX.t = float3{-0.1f, 0.0f, 0.0f, 0.0f};
    motion.rightFootX.t = float3{0.1f, 0.0f, 0.0f, 0.0f};
    // Stands in for an earlier evaluation, so that the pivot stored below is taken as the previous
    // one.
    set.memory->m_FirstEval = false;
    set.memory->m_Pivot = float4{0.2f, 0.5f, -0.1f, 0.0f};
    set.memory->m_AvatarX.t = float3{10.0f, 0.0f, 0.0f, 0.0f};
    // Only half of the drift is to be corrected: (0.2, -0.1) in x and z becomes (0.1, -0.05), and
    // divided by the time step of 0.1 that is a velocity of 1 and -0.5.
    set.input->m_PivotCorrectionFactor = 0.5f;
    UpdatePivot(*set.constant, *set.input, *set.memory, *set.workArea, *set.result);
    // drift (0.2, 0.5, -0.1) from the feet's midpoint; half of its
    // horizontal part becomes this frame's motion.
    EXPECT_NEAR(1.0f, motion.velocity.x, 1e-5f);
    // Exactly zero although the stored pivot is 0.5 higher, because the vertical part of the drift
    // is dropped.
    EXPECT_EQ(0.0f, motion.velocity.y);
    EXPECT_NEAR(-0.5f, motion.velocity.z, 1e-5f);
    // The avatar root of this evaluation: the corrected motion in human
    // units (scale 2) after the stored root.
    EXPECT_NEAR(10.2f, set.result->m_AvatarX.t.x, 1e-5f);
    EXPECT_NEAR(-0.1f, set.result->m_AvatarX.t.z, 1e-5f);
    // UpdatePivot writes the moved root to the result only. The stored root advances in
    // IntegrateRootMotion, so applying the motion here too would count it twice.
    EXPECT_EQ(10.0f, set.memory->m_AvatarX.t.x);
    EXPECT_FLOAT_EQ(0.5f, set.memory->m_PivotWeight);
}

TEST(Animation_Avatar, SkeletonPosesAndValuesConvertThroughTheMap)
{
    SkeletonBlock avatar(ChainParents(3));
    for (uint32_t i = 0; i < 3; ++i)
    {
        // The rest pose differs from the identity in every component, and its translation differs
        // per node (10, 11, 12), so a value read back shows whether it came from the rest pose,
        // from the values or from neither.
        avatar.x(i).t = float3{10.0f + i, 0.0f, 0.0f, 0.0f};
        avatar.x(i).q = float4{0.0f, 0.0f, 0.6f, 0.8f};
        avatar.x(i).s = float3{2.0f, 2.0f, 2.0f, 1.0f};
    }
    AvatarRefusingAllocator allocator(1000);
    AvatarConstant* constant = CreateAvatarConstant(&avatar.skeleton(), &avatar.pose(), nullptr, nullptr, nullptr,
                                                    -1, IdentityXform(), allocator);
    // Two positions, two rotations, one scale.
    ValueArrayConstant* layout = CreateValueArrayConstant(kPositionType, 5, allocator);
    const uint32_t types[5] = {kPositionType, kPositionType, kQuaternionType, kQuaternionType, kScaleType};
    // An index counts within its own type, not over the whole layout: the fifth entry is the first
    // scale and so has index 0.
    const uint32_t indexes[5] = {0, 1, 0, 1, 0};
    for (uint32_t i = 0; i < 5; ++i)
        layout->m_ValueArray[i].m_Type = types[i], layout->m_ValueArray[i].m_Index = indexes[i];
    ValueArray* values = CreateValueArray(*layout, allocator);
    ASSERT_EQ(2u, values->m_PositionValues.size);
    ASSERT_EQ(1u, values->m_ScaleValues.size);
    // Node 2's scale index is past the scales: skipped.
    const SkeletonTQSMap map[3] = {{0, 0, -1}, {-1, 1, 0}, {1, -1, 5}};

    SkeletonBlock pose(ChainParents(3));
    pose.x(0).t.x = 1.0f;
    pose.x(1).q = float4{1.0f, 0.0f, 0.0f, 0.0f};
    pose.x(1).s.x = 3.0f;
    pose.x(2).t.x = 2.0f;
    pose.x(2).s.x = 4.0f;
    // Node 0 fills position 0 and rotation 0, node 1 fills rotation 1 and scale 0, node 2 fills
    // position 1. What the map gives as -1 is not written, and node 2's scale of 4 is lost because
    // index 5 is past the single scale.
    SkeletonPoseToValues(*constant, pose.pose(), map, *values);
    EXPECT_EQ(1.0f, values->m_PositionValues[0].x);
    EXPECT_EQ(2.0f, values->m_PositionValues[1].x);
    EXPECT_EQ(1.0f, values->m_QuaternionValues[0].w);
    EXPECT_EQ(1.0f, values->m_QuaternionValues[1].x);
    EXPECT_EQ(3.0f, values->m_ScaleValues[0].x);

    // Back: what has no value comes from the rest pose.
    SkeletonBlock out(ChainParents(3));
    // The null mask selects the overload that takes a start node, since nullptr cannot convert to
    // the stop index of the chain form. Start 0 without a mask covers the whole skeleton.
    ValuesToSkeletonPose(*constant, *values, map, out.pose(), 0u, nullptr);
    EXPECT_EQ(1.0f, out.x(0).t.x);
    EXPECT_EQ(1.0f, out.x(0).q.w);
    EXPECT_EQ(2.0f, out.x(0).s.x);  // rest
    EXPECT_EQ(11.0f, out.x(1).t.x);  // rest
    EXPECT_EQ(1.0f, out.x(1).q.x);
    EXPECT_EQ(3.0f, out.x(1).s.x);
    EXPECT_EQ(2.0f, out.x(2).t.x);
    EXPECT_EQ(0.6f, out.x(2).q.z);  // rest
    EXPECT_EQ(2.0f, out.x(2).s.x);  // rest (index past the scales)

    // Range form from node 1, only nodes whose mask entry is -1.
    SkeletonBlock masked(ChainParents(3));
    // Node 0 has mask -1 but lies before the start node 1, and node 1 is in range but masked out
    // with 0. Both keep their identity for these different reasons, and only node 2 is written.
    const int32_t mask[3] = {-1, 0, -1};
    ValuesToSkeletonPose(*constant, *values, map, masked.pose(), 1u, mask);
    EXPECT_TRUE(SameAvatarBytes(IdentityXform(), masked.x(0)));
    EXPECT_TRUE(SameAvatarBytes(IdentityXform(), masked.x(1)));
    EXPECT_EQ(2.0f, masked.x(2).t.x);

    // Chain forms: from stop 1 down to 2; node 0 stays as it was.
    SkeletonBlock chain(ChainParents(3));
    // The stop node itself is included: node 1 is written and, having no position value, takes 11
    // from the rest pose.
    ValuesToSkeletonPose(*constant, *values, map, chain.pose(), 2, 1);
    EXPECT_EQ(0.0f, chain.x(0).t.x);
    EXPECT_EQ(11.0f, chain.x(1).t.x);
    EXPECT_EQ(2.0f, chain.x(2).t.x);
    // Node 0 is changed as well, so that the chain call below would be caught if it went further
    // up than its stop.
    pose.x(0).t.x = 7.0f;
    pose.x(2).t.x = 8.0f;
    // With index and stop equal the chain is the single node 2: position 1 becomes 8, while
    // position 0 keeps 1 instead of taking node 0's new 7.
    SkeletonPoseToValues(*constant, pose.pose(), map, *values, 2, 2);
    EXPECT_EQ(1.0f, values->m_PositionValues[0].x);
    EXPECT_EQ(8.0f, values->m_PositionValues[1].x);
    // Outside the skeleton, or a pose shorter than it: nothing.
    SkeletonPoseToValues(*constant, pose.pose(), map, *values, 3, 0);
    SkeletonBlock shortPose(ChainParents(2));
    ValuesToSkeletonPose(*constant, *values, map, shortPose.pose(), 0u, nullptr);
    // Position 0 in the values is still 1, so even a partial write to this two-node pose would
    // have replaced the 0.
    EXPECT_EQ(0.0f, shortPose.x(0).t.x);

    DestroyValueArray(values, allocator);
    DestroyValueArrayConstant(layout, allocator);
    DestroyAvatarConstant(constant, allocator);
    EXPECT_TRUE(allocator.live.empty());
}

TEST(Animation_Avatar, TheAnimatorStartUpRegistersTheFormerFieldNames)
{
    // The conversions are registered by the animator's class start-up, so the lookups have to come
    // after it and before the cleanup at the end.
    InitializeAnimatorClassTables();
    const AllowedNameConversions* conversions = GetAllowedNameConversions();
    ASSERT_NE(nullptr, conversions);
    size_t count = 0;
    // The lookup goes from the class and its current field name to the former names, and count
    // receives how many there are. It is checked before old[0] is read.
    const char* const* old = conversions->Find("AvatarConstant", "m_AvatarSkeleton", count);
    ASSERT_EQ(1u, count);
    EXPECT_STREQ("m_Skeleton", old[0]);
    old = conversions->Find("AvatarConstant", "m_AvatarSkeletonPose", count);
    ASSERT_EQ(1u, count);
    EXPECT_STREQ("m_SkeletonPose", old[0]);
    CleanupAnimatorClassTables();
}
