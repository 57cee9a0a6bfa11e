/*
 * Checks the pose kernels against a slower reference that works in doubles and composes each
 * node's transform from the root down. Test blocks are filled with a repeating pattern of
 * transforms, run through a kernel, then compared in one of two ways: by tolerance against the
 * reference or the original locals, and by bytes where two kernel routes must give the same
 * result. Many tests put a marker value in a lane or node beforehand, so that a write outside the
 * promised range, or a missing one, shows up. Allocations go through a recording allocator, which
 * shows what each create operation asked for and what is still out after the destroy calls.
 */
#include "Runtime/Animation/Evaluation/SkeletonPoseKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "Runtime/Animation/Evaluation/Testing/TestSkeletonBuilder.h"

using namespace motari;
using namespace motari::animation;
using evaltest::ChainParents;
using evaltest::SkeletonBlock;
using evaltest::TreeParents;
using math::float3;
using math::float4;
using math::float4x4;
using math::xform;

namespace
{
// Every request its own block; records sizes and alignments of what is out.
class PoseRecordingAllocator : public memory::Allocator
{
public:
    PoseRecordingAllocator() : memory::Allocator(kMemTempAlloc) {}
    ~PoseRecordingAllocator() override
    {
        // Frees what is still out when a test leaves early at a failed ASSERT, since the destroy
        // calls at its end are then not reached.
        for (auto& entry : live)
            std::free(entry.first);
    }
    void* Allocate(size_t size, size_t alignment) override
    {
        // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded
        // up to the next 16: a request of 20 bytes takes 32. Alignments below 16 are raised to 16.
        void* p = std::aligned_alloc(alignment < 16 ? 16 : alignment, (size + 15) / 16 * 16);
        // Keeps the size and alignment as requested, not the rounded ones, so that the tests can
        // compare them with exact products such as n * 48.
        live[p] = {size, alignment};
        return p;
    }
    void Deallocate(void* p) override
    {
        // erase returns 1 only for a pointer this allocator handed out and has not yet taken back;
        // any other pointer, null included, is left alone.
        if (live.erase(p) == 1)
            std::free(p);
    }
    struct Block
    {
        size_t size;
        size_t alignment;
    };
    std::map<void*, Block> live;
};

// ---- Reference transform algebra in doubles (x, y, z lanes) ----
struct PoseRefX
{
    // The defaults are the identity transform; the quaternion holds its w lane last, as float4
    // does.
    double t[3] = {0, 0, 0};
    double q[4] = {0, 0, 0, 1};
    double s[3] = {1, 1, 1};
};

// Widens to double and drops the fourth lanes of t and s, so comparisons through PoseRefX say
// nothing about those lanes; SamePoseBytes covers them.
PoseRefX PoseRef(const xform& x)
{
    return PoseRefX{{x.t.x, x.t.y, x.t.z}, {x.q.x, x.q.y, x.q.z, x.q.w}, {x.s.x, x.s.y, x.s.z}};
}

// The quaternion product a b with lanes x, y, z, w. As a rotation, b applies first and then a.
void PoseRefQuatMul(const double* a, const double* b, double* out)
{
    // The result is built in a local array and copied at the end, so out may be the same array as
    // a or b.
    const double r[4] = {a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1],
                         a[3] * b[1] + a[1] * b[3] + a[2] * b[0] - a[0] * b[2],
                         a[3] * b[2] + a[2] * b[3] + a[0] * b[1] - a[1] * b[0],
                         a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
    std::memcpy(out, r, sizeof(r));
}

// Computes q v q*, with v as a quaternion of w = 0. The conjugate is the inverse only for a unit
// q; with a q of length 2 the result would come out 4 times too long.
void PoseRefRotate(const double* q, const double* v, double* out)
{
    const double p[4] = {v[0], v[1], v[2], 0};
    const double c[4] = {-q[0], -q[1], -q[2], q[3]};
    double a[4], b[4];
    PoseRefQuatMul(q, p, a);
    PoseRefQuatMul(a, c, b);
    out[0] = b[0], out[1] = b[1], out[2] = b[2];
}

PoseRefX PoseRefCompose(const PoseRefX& p, const PoseRefX& c)
{
    PoseRefX r;
    // The parent's scale acts on the child's translation before the parent's rotation does. With
    // parent t.x = 1, s.x = 2 and no rotation, a child at t.x = 3 lands at 1 + 2 * 3 = 7.
    const double scaled[3] = {p.s[0] * c.t[0], p.s[1] * c.t[1], p.s[2] * c.t[2]};
    double rotated[3];
    PoseRefRotate(p.q, scaled, rotated);
    for (int k = 0; k < 3; ++k)
    {
        r.t[k] = p.t[k] + rotated[k];
        r.s[k] = p.s[k] * c.s[k];
    }
    PoseRefQuatMul(p.q, c.q, r.q);
    return r;
}

// The tolerance for t and s grows with the expected value: 1e-4 allows about 1e-3 at an expected
// 9. Rotation lanes of unit quaternions stay within -1 to 1, so theirs is absolute. Signs count:
// -q fails against q although both stand for the same rotation.
void ExpectPoseNear(const PoseRefX& expected, const xform& actual, double tolerance)
{
    const float t[3] = {actual.t.x, actual.t.y, actual.t.z};
    const float q[4] = {actual.q.x, actual.q.y, actual.q.z, actual.q.w};
    const float s[3] = {actual.s.x, actual.s.y, actual.s.z};
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_NEAR(expected.t[k], t[k], tolerance * (1.0 + std::fabs(expected.t[k]))) << "t" << k;
        EXPECT_NEAR(expected.s[k], s[k], tolerance * (1.0 + std::fabs(expected.s[k]))) << "s" << k;
    }
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(expected.q[k], q[k], tolerance) << "q" << k;
}

bool SamePoseBytes(const xform& a, const xform& b)
{
    // Stricter than comparing floats: the fourth lanes count too, and 0 differs from -0.
    return std::memcmp(&a, &b, sizeof(xform)) == 0;
}

float4 PoseUnitQuat(float x, float y, float z, float w)
{
    const float length = std::sqrt(x * x + y * y + z * z + w * w);
    return float4{x / length, y / length, z / length, w / length};
}

// Node i's local transform, varied by a fixed pattern; scales mirrored
// (negative lanes) or zero where asked.
xform PosePatternX(uint32_t i, bool mirrored, bool zeroScale)
{
    xform x = IdentityXform();
    // The periods 5, 3, 4 and 7 differ, so nearby nodes seldom share a transform and a node
    // composed from the wrong parent or local is likely to show. For i = 8: t.x = 0.1 * 3 - 0.2 =
    // 0.1 and t.z = -0.05 * 2 = -0.1.
    x.t = float3{0.1f * static_cast<float>(i % 5) - 0.2f, 0.3f, -0.05f * static_cast<float>(i % 3), 0.0f};
    x.q = PoseUnitQuat(0.1f * static_cast<float>(i % 4), -0.07f * static_cast<float>(i % 3), 0.05f, 1.0f);
    x.s = float3{1.0f + 0.01f * static_cast<float>(i % 7), 0.98f, 1.02f, 1.0f};
    // Mirrors x on nodes 1, 5, 9 and so on; the root keeps its positive scale.
    if (mirrored && i % 4 == 1)
        x.s.x = -x.s.x;
    // Flattens y on nodes 4, 13, 22 and so on. Every node below one of them then has a global y
    // scale of 0 as well.
    if (zeroScale && i % 9 == 4)
        x.s.y = 0.0f;
    return x;
}

void FillPosePattern(const SkeletonBlock& block, bool mirrored, bool zeroScale)
{
    for (uint32_t i = 0; i < block.skeleton().nodeCount; ++i)
        block.x(i) = PosePatternX(i, mirrored, zeroScale);
}

// The naive reference: each node from its chain of parents, composed from
// the root down (the composition is not associative under non-uniform
// scales, so the order is the kernel's: global = global(parent) o local).
PoseRefX PoseRefGlobal(const SkeletonBlock& block, int32_t node)
{
    // Runs from the node itself to the root, so chain.back() is the root and chain[0] is the node.
    std::vector<int32_t> chain;
    for (int32_t p = node; p != -1; p = block.skeleton().nodes.Get()[p].parentIndex)
        chain.push_back(p);
    PoseRefX x = PoseRef(block.x(static_cast<uint32_t>(chain.back())));
    // Starts at the root's child and ends at the node: for a chain of 3 the body sees k = 1, then
    // k = 0. With the root alone the body never runs and its local transform is the answer.
    for (size_t k = chain.size() - 1; k-- > 0;)
        x = PoseRefCompose(x, PoseRef(block.x(static_cast<uint32_t>(chain[k]))));
    return x;
}
}  // namespace

// The case of 0 nodes matters most here: the records must exist with a count of 0 and a null
// array, and destroying them must cope with that null array.
TEST(Animation_SkeletonPose, CreatedPosesAreIdentityAndDestroyFreesWhatWasMade)
{
    PoseRecordingAllocator allocator;
    for (uint32_t n : {0u, 1u, 3u})
    {
        SCOPED_TRACE(n);
        SkeletonBlock block(ChainParents(n));
        SkeletonPose* pose = CreateSkeletonPose(block.skeleton(), allocator);
        SkeletonMatrixPose* matrices = CreateSkeletonMatrixPose(block.skeleton(), allocator);
        ASSERT_NE(nullptr, pose);
        ASSERT_NE(nullptr, matrices);
        EXPECT_EQ(n, pose->count);
        EXPECT_EQ(n, matrices->count);
        EXPECT_EQ(n == 0, pose->xforms.IsNull());
        EXPECT_EQ(n == 0, matrices->matrices.IsNull());
        // A record each, and an array each when there are nodes: xforms of
        // 48 bytes and matrices of 64, 16-byte aligned.
        ASSERT_EQ(n == 0 ? 2u : 4u, allocator.live.size());
        if (n != 0)
        {
            EXPECT_EQ(n * 48, allocator.live.at(pose->xforms.Get()).size);
            EXPECT_EQ(16u, allocator.live.at(pose->xforms.Get()).alignment);
            EXPECT_EQ(n * 64, allocator.live.at(matrices->matrices.Get()).size);
            EXPECT_EQ(16u, allocator.live.at(matrices->matrices.Get()).alignment);
        }
        // Compared by bytes, so the fourth lanes are fixed as well: 0 in the translation and 1 in
        // the scale.
        const xform identity{float3{0, 0, 0, 0}, float4{0, 0, 0, 1}, float3{1, 1, 1, 1}};
        for (uint32_t i = 0; i < n; ++i)
        {
            EXPECT_TRUE(SamePoseBytes(identity, pose->xforms.Get()[i]));
            const float4x4& m = matrices->matrices.Get()[i];
            // The last element is 0, not the 1 of a usual identity matrix, because the translation
            // column takes over the fourth lane of t.
            const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
            EXPECT_EQ(0, std::memcmp(expected, &m, sizeof(expected)));
        }
        DestroySkeletonPose(pose, allocator);
        DestroySkeletonMatrixPose(matrices, allocator);
        // Both records and both arrays must have come back to the allocator; a destroy that freed
        // only the record would leave the array in the map.
        EXPECT_TRUE(allocator.live.empty());
    }
    DestroySkeletonPose(nullptr, allocator);
    DestroySkeletonMatrixPose(nullptr, allocator);
}

TEST(Animation_SkeletonPose, CopiesTakeTheShorterCountEitherWayAndScatterFollowsTheMap)
{
    SkeletonBlock five(ChainParents(5));
    SkeletonBlock three(ChainParents(3));
    FillPosePattern(five, false, false);
    // Marks the source with 100, 101 and 102, values the pattern never produces, so copied nodes
    // can be told from kept ones.
    for (uint32_t i = 0; i < 3; ++i)
        three.x(i).t.x = 100.0f + static_cast<float>(i);

    SkeletonBlock five2(five);
    // The source is the shorter one: nodes 3 and 4 of five2 must keep their old transforms.
    CopySkeletonPose(three.pose(), five2.pose());
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_TRUE(SamePoseBytes(i < 3 ? three.x(i) : five.x(i), five2.x(i))) << i;

    // Now the destination is the shorter one. From here on three holds the first three nodes of
    // five, which the scatter below uses as its source.
    CopySkeletonPose(five.pose(), three.pose());
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(SamePoseBytes(five.x(i), three.x(i))) << i;

    SkeletonBlock target(ChainParents(5));
    // Node 0 goes to 4, node 1 to 0 and node 2 stays at 2. Targets 1 and 3 are not in the map and
    // must keep the identity they were built with.
    const int32_t map[3] = {4, 0, 2};
    ScatterSkeletonPose(three.pose(), target.pose(), 3, map);
    EXPECT_TRUE(SamePoseBytes(three.x(0), target.x(4)));
    EXPECT_TRUE(SamePoseBytes(three.x(1), target.x(0)));
    EXPECT_TRUE(SamePoseBytes(three.x(2), target.x(2)));
    EXPECT_TRUE(SamePoseBytes(IdentityXform(), target.x(1)));
    EXPECT_TRUE(SamePoseBytes(IdentityXform(), target.x(3)));
}

TEST(Animation_SkeletonPose, GlobalPosesMatchAParentWalkOnChainsAndTrees)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> parents;
        bool mirrored;
        bool zeroScale;
    };
    const Case cases[] = {
        {"1 node", ChainParents(1), false, false},
        {"chain of 3", ChainParents(3), false, false},
        {"chain of 70", ChainParents(70), false, false},
        {"tree of 70", TreeParents(70), false, false},
        {"tree of 70, mirrored scales", TreeParents(70), true, false},
        {"tree of 70, zero scales", TreeParents(70), false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SkeletonBlock local(c.parents);
        FillPosePattern(local, c.mirrored, c.zeroScale);
        SkeletonBlock global(local);
        GlobalFromLocalPose(local.skeleton(), local.pose(), global.pose());
        const uint32_t n = local.skeleton().nodeCount;
        // The root has no parent to compose with, so it is a plain copy and must match to the
        // byte.
        EXPECT_TRUE(SamePoseBytes(local.x(0), global.x(0)));
        for (uint32_t i = 0; i < n; ++i)
            ExpectPoseNear(PoseRefGlobal(local, static_cast<int32_t>(i)), global.x(i), 2e-5);

        // In place gives the same bytes.
        SkeletonBlock inPlace(local);
        // Works in place because parents come before children: when a node is reached, its
        // parent's slot already holds the global transform while its own still holds the local
        // one.
        GlobalFromLocalPose(inPlace.skeleton(), inPlace.pose(), inPlace.pose());
        EXPECT_EQ(0, std::memcmp(&global.x(0), &inPlace.x(0), n * sizeof(xform)));

        // The chain from the last node to the root gives the same bytes
        // for every node on it.
        SkeletonBlock chain(local);
        // The block starts as a copy of the locals, so a node on the chain that was skipped would
        // still hold its local transform. Nodes off the chain are not compared.
        GlobalFromLocalChain(local.skeleton(), local.pose(), chain.pose(), static_cast<int32_t>(n - 1), 0);
        for (int32_t p = static_cast<int32_t>(n - 1); p != -1; p = local.skeleton().nodes.Get()[p].parentIndex)
            EXPECT_TRUE(SamePoseBytes(global.x(static_cast<uint32_t>(p)), chain.x(static_cast<uint32_t>(p)))) << p;

        // Back to local along that chain (in place): without zero scales the
        // local transforms come back.
        if (!c.zeroScale)
        {
            SkeletonBlock back(global);
            // In place this relies on the walk going from the node up to the root: each child is
            // converted while its parent's slot still holds the global transform.
            LocalFromGlobalChain(back.skeleton(), back.pose(), back.pose(), static_cast<int32_t>(n - 1), 0);
            for (int32_t p = static_cast<int32_t>(n - 1); p != -1; p = local.skeleton().nodes.Get()[p].parentIndex)
                ExpectPoseNear(PoseRef(local.x(static_cast<uint32_t>(p))), back.x(static_cast<uint32_t>(p)), 1e-4);
        }
    }
}

TEST(Animation_SkeletonPose, ABlockCopiedByBytesEvaluatesTheSame)
{
    SkeletonBlock original(TreeParents(70));
    FillPosePattern(original, true, false);
    SkeletonBlock moved(original);
    // The copy must live at another address, or the checks below would prove nothing about moving
    // a block.
    ASSERT_NE(original.bytes(), moved.bytes());
    // The copy links to its own arrays, not to the original's.
    EXPECT_EQ(reinterpret_cast<const char*>(moved.bytes()),
              reinterpret_cast<const char*>(moved.skeleton().nodes.Get()) -
                  (reinterpret_cast<const char*>(original.skeleton().nodes.Get()) -
                   reinterpret_cast<const char*>(original.bytes())));
    // Each block is evaluated in place through its own links. Had the copy's links led back to the
    // original, the original would be evaluated twice, the copy would keep its locals, and the
    // byte comparison would fail.
    GlobalFromLocalPose(original.skeleton(), original.pose(), original.pose());
    GlobalFromLocalPose(moved.skeleton(), moved.pose(), moved.pose());
    EXPECT_EQ(0, std::memcmp(original.bytes(), moved.bytes(), original.size()));
}

TEST(Animation_SkeletonPose, ChainKernelsTouchOnlyTheirChain)
{
    // 0 - 1 - 2 - 3, and 4 under 1.
    const std::vector<int32_t> parents{-1, 0, 1, 2, 1};
    SkeletonBlock local(parents);
    FillPosePattern(local, false, false);
    SkeletonBlock global(local);
    GlobalFromLocalPose(local.skeleton(), local.pose(), global.pose());

    // index = stop: exactly one node, from its parent's existing global.
    SkeletonBlock one(global);
    // This marker sits in the slot to be recomputed, so it must be gone afterwards, whereas the
    // parent's marker below must survive.
    one.x(2).t.x = 55.0f;
    one.x(1).t.y = 77.0f;  // a changed parent global is used as it stands
    GlobalFromLocalChain(local.skeleton(), local.pose(), one.pose(), 2, 2);
    xform expected;
    {
        // Rebuilds the expected result with the full-pose kernel: the altered parent global stands
        // in as the root and node 2's local as its child. Only node 1 of this block is read.
        SkeletonBlock single(parents);
        single.x(0) = one.x(1);
        single.x(1) = local.x(2);
        GlobalFromLocalPose(single.skeleton(), single.pose(), single.pose());
        expected = single.x(1);
    }
    EXPECT_TRUE(SamePoseBytes(expected, one.x(2)));
    EXPECT_EQ(77.0f, one.x(1).t.y);
    EXPECT_TRUE(SamePoseBytes(global.x(3), one.x(3)));
    EXPECT_TRUE(SamePoseBytes(global.x(4), one.x(4)));

    // A stop that is no ancestor (4 is a sibling branch) walks to the root,
    // which takes its local transform.
    SkeletonBlock walk(parents);
    // The walk goes 3, 2, 1, 0 and never meets 4. The block starts at identity, so the whole chain
    // has to be filled by this one call.
    GlobalFromLocalChain(local.skeleton(), local.pose(), walk.pose(), 3, 4);
    for (uint32_t i : {0u, 1u, 2u, 3u})
        EXPECT_TRUE(SamePoseBytes(global.x(i), walk.x(i))) << i;
    EXPECT_TRUE(SamePoseBytes(IdentityXform(), walk.x(4)));

    // Back to local from 3 up to 2: nodes 2 and 3 only.
    SkeletonBlock back(global);
    // Node 2 still needs the global of node 1, which is read from the source pose but not
    // converted: back.x(1) keeps its global transform.
    LocalFromGlobalChain(local.skeleton(), global.pose(), back.pose(), 3, 2);
    ExpectPoseNear(PoseRef(local.x(3)), back.x(3), 1e-5);
    ExpectPoseNear(PoseRef(local.x(2)), back.x(2), 1e-5);
    EXPECT_TRUE(SamePoseBytes(global.x(1), back.x(1)));
    // Up to the root, which copies its global.
    LocalFromGlobalChain(local.skeleton(), global.pose(), back.pose(), 4, 0);
    EXPECT_TRUE(SamePoseBytes(global.x(0), back.x(0)));
    ExpectPoseNear(PoseRef(local.x(4)), back.x(4), 1e-5);
}

TEST(Animation_SkeletonPose, LocalFromGlobalDividesOnlyUsableParentScaleLanes)
{
    SkeletonBlock global(ChainParents(2));
    // One lane of each kind: exactly 0, usable, and nonzero but below the 1e-9 limit.
    global.x(0).s = float3{0.0f, 2.0f, 1e-10f, 1.0f};
    global.x(1).t = float3{3.0f, 4.0f, 5.0f, 0.0f};
    global.x(1).s = float3{6.0f, 8.0f, 10.0f, 1.0f};
    SkeletonBlock local(global);
    // With index and stop both 1 only the child is written. Parent translation and rotation are
    // the identity, so each lane shows the division alone: y gives 4 / 2 = 2 and 8 / 2 = 4, while
    // x and z pass through unchanged instead of becoming infinite or about 5e10.
    LocalFromGlobalChain(global.skeleton(), global.pose(), local.pose(), 1, 1);
    EXPECT_EQ(3.0f, local.x(1).t.x);
    EXPECT_EQ(2.0f, local.x(1).t.y);
    EXPECT_EQ(5.0f, local.x(1).t.z);
    EXPECT_EQ(6.0f, local.x(1).s.x);
    EXPECT_EQ(4.0f, local.x(1).s.y);
    EXPECT_EQ(10.0f, local.x(1).s.z);
    EXPECT_FALSE(std::isnan(local.x(1).q.w));
}

TEST(Animation_SkeletonPose, RotationChainsNormaliseAndMirroredParentsFlipTheChild)
{
    SkeletonBlock local(ChainParents(3));
    FillPosePattern(local, false, false);
    // Doubling every lane gives each local rotation a length of 2. Plain products then grow to
    // length 4 at node 1 and 8 at node 2, so a kernel that failed to normalise is easy to see.
    for (uint32_t i = 0; i < 3; ++i)
        local.x(i).q = float4{local.x(i).q.x * 2.0f, local.x(i).q.y * 2.0f, local.x(i).q.z * 2.0f, local.x(i).q.w * 2.0f};
    SkeletonBlock global(ChainParents(3));
    global.x(2).t.x = 9.0f;
    GlobalRotationFromLocalChain(local.skeleton(), local.pose(), global.pose(), 2, 0);
    SkeletonBlock full(local);
    GlobalFromLocalPose(local.skeleton(), local.pose(), full.pose());
    // Starts at node 1 because the root's rotation is no product. The full pose is not
    // renormalised, so its rotations are divided by their length before the comparison.
    for (uint32_t i = 1; i < 3; ++i)
    {
        const float4& q = full.x(i).q;
        const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        EXPECT_NEAR(q.x / length, global.x(i).q.x, 1e-6f);
        EXPECT_NEAR(q.w / length, global.x(i).q.w, 1e-6f);
    }
    EXPECT_EQ(9.0f, global.x(2).t.x);  // translations untouched
    SkeletonBlock back(global);
    LocalRotationFromGlobalChain(global.skeleton(), global.pose(), back.pose(), 2, 1);
    // The factor of 2 is lost in the normalised globals, so what comes back is the unit form of
    // the local rotation, not the doubled one.
    const float4 expected = PoseUnitQuat(local.x(2).q.x, local.x(2).q.y, local.x(2).q.z, local.x(2).q.w);
    EXPECT_NEAR(expected.x, back.x(2).q.x, 1e-5f);
    EXPECT_NEAR(expected.y, back.x(2).q.y, 1e-5f);
    EXPECT_NEAR(expected.w, back.x(2).q.w, 1e-5f);

    // Mirrored parent: scale (-1, 1, 1) flips y and z of the child's rotation.
    SkeletonBlock mirrored(ChainParents(2));
    mirrored.x(0).s = float3{-1.0f, 1.0f, 1.0f, 1.0f};
    // Not a unit quaternion on purpose: its squared length is 0.95, so normalising would turn 0.1
    // into about 0.103 and the exact comparisons below would fail.
    mirrored.x(1).q = float4{0.1f, 0.2f, 0.3f, 0.9f};
    const float4 r = GlobalRotationMirrored(mirrored.skeleton(), mirrored.pose(), 1);
    EXPECT_EQ(0.1f, r.x);
    EXPECT_EQ(-0.2f, r.y);
    EXPECT_EQ(-0.3f, r.z);
    EXPECT_EQ(0.9f, r.w);
    // A parent rotation composes after the flip; no renormalisation.
    mirrored.x(0).q = float4{0.0f, 0.0f, 1.0f, 0.0f};
    // A half turn about z. The flip comes first, then the product: x = -(1 * -0.2) = 0.2, y = 1 *
    // 0.1, z = 1 * 0.9 and w = -(1 * -0.3) = 0.3.
    const float4 turned = GlobalRotationMirrored(mirrored.skeleton(), mirrored.pose(), 1);
    EXPECT_FLOAT_EQ(0.2f, turned.x);  // (0,0,1,0) * (0.1,-0.2,-0.3,0.9)
    EXPECT_FLOAT_EQ(0.1f, turned.y);
    EXPECT_FLOAT_EQ(0.9f, turned.z);
    EXPECT_FLOAT_EQ(0.3f, turned.w);
}

TEST(Animation_SkeletonPose, MatricesCarryRotationScaleAndTranslation)
{
    SkeletonBlock local(ChainParents(3));
    SkeletonMatrixPose* matrices = nullptr;
    PoseRecordingAllocator allocator;
    matrices = CreateSkeletonMatrixPose(local.skeleton(), allocator);
    // Identity: the translation column is (0, 0, 0, 0).
    PoseToMatrices(local.pose(), *matrices);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(identity, &matrices->matrices.Get()[0], sizeof(identity)));

    // A quarter turn about z, scale (2, 3, 4): X -> (0, 2, 0), Y -> (-3, 0, 0).
    const float h = std::sqrt(0.5f);
    local.x(0).q = float4{0.0f, 0.0f, h, h};
    local.x(0).s = float3{2.0f, 3.0f, 4.0f, 1.0f};
    // The 7 in the fourth lane is a marker: it must arrive in m3.w unchanged.
    local.x(0).t = float3{1.0f, 2.0f, 3.0f, 7.0f};
    PoseToMatrices(local.pose(), *matrices);
    const float4x4& m = matrices->matrices.Get()[0];
    EXPECT_NEAR(0.0f, m.m0.x, 1e-6f);
    EXPECT_NEAR(2.0f, m.m0.y, 1e-6f);
    EXPECT_NEAR(-3.0f, m.m1.x, 1e-6f);
    EXPECT_NEAR(0.0f, m.m1.y, 1e-6f);
    EXPECT_NEAR(4.0f, m.m2.z, 1e-6f);
    EXPECT_EQ(0.0f, m.m0.w);
    EXPECT_EQ(7.0f, m.m3.w);  // the translation's fourth lane as it was
    EXPECT_EQ(1.0f, m.m3.x);

    // Matrix globals agree with xform globals under uniform scales.
    FillPosePattern(local, false, false);
    // Uniform scales are needed for the two routes to agree. A rotation under a non-uniform parent
    // scale gives a sheared matrix, which a transform of separate t, q and s cannot hold.
    for (uint32_t i = 0; i < 3; ++i)
        local.x(i).s = float3{1.5f, 1.5f, 1.5f, 1.0f};
    SkeletonBlock global(local);
    GlobalFromLocalPose(local.skeleton(), local.pose(), global.pose());
    SkeletonMatrixPose* expected = CreateSkeletonMatrixPose(local.skeleton(), allocator);
    PoseToMatrices(global.pose(), *expected);
    PoseToMatrices(local.pose(), *matrices);
    // Runs in place, so this also covers reading a parent's matrix from the slot where its global
    // has just been written.
    MatrixGlobalFromLocalPose(local.skeleton(), *matrices, *matrices);
    // Walks the three matrices as 48 consecutive floats. Index k % 16 == 15 is m3.w, the fourth
    // lane of the translation, and is left out of the comparison.
    const float* a = &expected->matrices.Get()[0].m0.x;
    const float* b = &matrices->matrices.Get()[0].m0.x;
    for (int k = 0; k < 3 * 16; ++k)
    {
        if (k % 16 != 15)
        {
            EXPECT_NEAR(a[k], b[k], 1e-5f) << k;
        }
    }
    DestroySkeletonMatrixPose(expected, allocator);
    DestroySkeletonMatrixPose(matrices, allocator);
}

TEST(Animation_SkeletonPose, NodesByIdAndIndexMaps)
{
    SkeletonBlock from(ChainParents(4), {10, 20, 30, 40});
    SkeletonBlock to(TreeParents(5), {30, 20, 99, 20, 10});
    EXPECT_EQ(1, FindSkeletonNode(to.skeleton(), 20));  // the lower of two
    EXPECT_EQ(4, FindSkeletonNode(to.skeleton(), 10));
    EXPECT_EQ(-1, FindSkeletonNode(to.skeleton(), 40));
    SkeletonBlock empty(ChainParents(0));
    EXPECT_EQ(-1, FindSkeletonNode(empty.skeleton(), 10));

    int32_t map[4];
    BuildSkeletonIndexMap(map, from.skeleton(), to.skeleton());
    // IDs 10, 20 and 30 sit at nodes 4, 1 and 0 of the target; 40 is not there and gives -1. ID 20
    // also sits at node 3, but the lowest index is taken.
    EXPECT_EQ((std::vector<int32_t>{4, 1, 0, -1}), std::vector<int32_t>(map, map + 4));
    int32_t inverse[5];
    InvertSkeletonIndexMap(inverse, map, from.skeleton(), to.skeleton());
    // Target 3 stays -1 although it carries ID 20: the map sent source node 1 to target 1 only.
    // Inverting a map thus does not find duplicates again.
    EXPECT_EQ((std::vector<int32_t>{2, 1, -1, -1, 0}), std::vector<int32_t>(inverse, inverse + 5));
    // A later source node wins a shared target.
    const int32_t shared[4] = {3, 3, -1, 0};
    // Sources 0 and 1 both claim target 3, and 1 is written last. Source 2 is skipped for its -1,
    // and source 3 fills target 0.
    InvertSkeletonIndexMap(inverse, shared, from.skeleton(), to.skeleton());
    EXPECT_EQ((std::vector<int32_t>{3, -1, -1, 1, -1}), std::vector<int32_t>(inverse, inverse + 5));
    int32_t untouched = 77;
    // The output has one entry per node of the source skeleton, so an empty source writes nothing.
    BuildSkeletonIndexMap(&untouched, empty.skeleton(), to.skeleton());
    EXPECT_EQ(77, untouched);
}

TEST(Animation_SkeletonPose, SkeletonOrderIsChecked)
{
    struct Case
    {
        std::vector<int32_t> parents;
        bool good;
    };
    const Case cases[] = {
        {{}, true},
        {{-1}, true},
        {{-1, 0, 0, 2}, true},
        {{0}, false},          // the root has a parent
        {{-1, 1}, false},      // its own parent
        {{-1, 2, 0}, false},   // a parent after its child
        {{-1, 0, -1}, false},  // a second root
        {{-1, 7}, false},      // outside
    };
    for (const Case& c : cases)
    {
        SkeletonBlock block(c.parents);
        // Only null or not null is checked; the wording of the message is left open.
        EXPECT_EQ(c.good, CheckSkeletonOrder(block.skeleton()) == nullptr) << ::testing::PrintToString(c.parents);
    }
    // The check covers axesIndex as well as parents: in this block, built with 1 as its third
    // argument, index 0 passes and index 1 is refused.
    SkeletonBlock framed({-1, 0}, {}, 1);
    framed.skeleton().nodes.Get()[1].axesIndex = 0;
    EXPECT_EQ(nullptr, CheckSkeletonOrder(framed.skeleton()));
    framed.skeleton().nodes.Get()[1].axesIndex = 1;
    EXPECT_NE(nullptr, CheckSkeletonOrder(framed.skeleton()));
}
