/*
 * Checks the scene-culling jobs against a slow rule that decides visibility one node at a time.
 * RandomScene builds node lists, culling parameters and LOD data from a seed, Expected walks one
 * list with BruteForceVisible, and the main test compares that with the job output for several
 * list sizes and worker counts. Further tests pin down the range split, the untouched output when
 * there is nothing to cull, and the custom callback. Scheduled jobs are synced before the results
 * are read.
 */
#include "Runtime/Camera/Culling/SceneCulling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>
#include <vector>

#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Camera/Culling/Testing/CullingTestSupport.h"
#include "Runtime/Core/Jobs/JobQueue.h"

namespace
{
using cullingtest::NodeSet;
using cullingtest::PlainRenderer;

Vector3f RandomUnit(std::mt19937& rng)
{
    std::normal_distribution<float> n(0.0f, 1.0f);
    Vector3f v(n(rng), n(rng), n(rng));
    const float length = Magnitude(v);
    return length > 1e-4f ? v * (1.0f / length) : Vector3f(0.0f, 1.0f, 0.0f);
}

// The visibility rule written out independently: layer in mask, renderer
// set, not marked for removal, LOD, every plane, the layer distance.
bool BruteForceVisible(const CullingParameters& p, const LODDataArray& lod, const RendererSceneNode& node,
                       const AABB& box)
{
    if ((p.cullingMask >> (node.layer & 31)) % 2 == 0 || node.renderer == nullptr || node.pendingRemoval)
        return false;
    // LOD data can hide a node only if it has a mask and its set and group indices both lie inside
    // the data. An index past the end skips the test and counts as visible.
    if (node.lodMask != 0 && node.lodSetIndex < lod.count && node.lodGroupIndex < lod.entries[node.lodSetIndex].count &&
        (lod.entries[node.lodSetIndex].states[node.lodGroupIndex] & node.lodMask) == 0)
        return false;
    auto outside = [&box](const Vector3f& n, float d) {
        // reach is how far the box extends along the plane normal. With normal (1, 0, 0), d = 0
        // and extent 2, a box centred at x = -3 gives -1 and is outside; one at x = -2 gives 0 and
        // still passes.
        const float reach = std::fabs(n.x) * box.m_Extent.x + std::fabs(n.y) * box.m_Extent.y +
                            std::fabs(n.z) * box.m_Extent.z;
        return n.x * box.m_Center.x + n.y * box.m_Center.y + n.z * box.m_Center.z + d + reach < 0.0f;
    };
    for (int i = 0; i < p.cullingPlaneCount; ++i)
    {
        if (outside(p.cullingPlanes[i].normal, p.cullingPlanes[i].distance))
            return false;
    }
    // The value reads differently by mode. In spherical mode 0 lifts the limit, and otherwise the
    // box centre alone is compared; in planar mode it replaces the offset of plane 5, and 0 is an
    // offset like the others.
    const float distance = p.layerCullDistances[node.layer & 31];
    if (p.layerCullMode == kLayerCullSpherical)
    {
        const Vector3f delta = box.m_Center - p.position;
        return distance == 0.0f || Dot(delta, delta) <= distance * distance;
    }
    return !outside(p.cullingPlanes[5].normal, distance);
}

// The members point at one another: scene at parameters and lodEntry, lodEntry at the vectors'
// storage, the nodes at renderer. A copy would still refer to the object it came from, so build a
// scene in place and keep it alive until its jobs are synced.
struct RandomScene
{
    NodeSet lists[kCullingListCount];
    CullingParameters parameters{};
    std::vector<uint16_t> lodStates;
    std::vector<float> lodFades;
    LODDataEntry lodEntry{};
    SceneCullingParameters scene{};
    PlainRenderer renderer;

    RandomScene(uint32_t seed, const size_t counts[kCullingListCount], bool spherical)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> position(-100.0f, 100.0f);
        std::uniform_real_distribution<float> extent(0.0f, 8.0f);
        std::uniform_int_distribution<int> percent(0, 99);
        lodStates.resize(8);
        lodFades.assign(8, 0.0f);
        for (uint16_t& state : lodStates)
            state = static_cast<uint16_t>(percent(rng) % 4);
        lodEntry = LODDataEntry{lodStates.data(), lodFades.data(), 8};

        for (int l = 0; l < kCullingListCount; ++l)
        {
            for (size_t i = 0; i < counts[l]; ++i)
            {
                const int roll = percent(rng);
                // One roll splits the nodes: 0 to 2 have no renderer, 3 to 5 have one but are
                // marked for removal, the rest are ordinary. The two reasons never meet in one
                // node, so neither can mask a failure of the other.
                BaseRenderer* owner = roll < 3 ? nullptr : &renderer;
                lists[l].Add(owner, static_cast<uint32_t>(percent(rng) % 32),
                             AABB(Vector3f(position(rng), position(rng), position(rng)),
                                  Vector3f(extent(rng), extent(rng), extent(rng))));
                RendererSceneNode& node = lists[l].nodes.back();
                node.pendingRemoval = roll >= 3 && roll < 6;
                if (percent(rng) < 10)
                {
                    node.lodGroupIndex = static_cast<uint16_t>(percent(rng) % 10);  // some past the data
                    node.lodMask = 1u + static_cast<uint32_t>(percent(rng) % 3);
                }
            }
        }

        parameters.cullingMask = static_cast<uint32_t>(rng()) | 0x1u;
        parameters.cullingPlaneCount = 6;
        for (int i = 0; i < 6; ++i)
        {
            parameters.cullingPlanes[i].normal = RandomUnit(rng);
            // Offsets lie between -10 and 90. Most half-spaces therefore contain the origin,
            // around which the boxes are spread, and six random planes tend to leave part of the
            // scene visible.
            parameters.cullingPlanes[i].distance = position(rng) * 0.5f + 40.0f;
        }
        parameters.position = Vector3f(position(rng) * 0.1f, position(rng) * 0.1f, position(rng) * 0.1f);
        parameters.layerCullMode = spherical ? kLayerCullSpherical : kLayerCullPlanar;
        for (float& distance : parameters.layerCullDistances)
            distance = percent(rng) < 30 ? 0.0f : position(rng) + 100.0f;

        scene.parameters = &parameters;
        for (int l = 0; l < kCullingListCount; ++l)
            scene.renderers[l] = lists[l].List();
        scene.lodData = LODDataArray{&lodEntry, 1};
    }
};

std::vector<int32_t> Expected(const RandomScene& s, int list)
{
    std::vector<int32_t> expected;
    for (size_t i = 0; i < s.lists[list].nodes.size(); ++i)
    {
        if (BruteForceVisible(s.parameters, s.scene.lodData, s.lists[list].nodes[i], s.lists[list].bounds[i]))
            expected.push_back(static_cast<int32_t>(i));
    }
    return expected;
}

TEST(Renderers_SceneCulling, VisibleSetsMatchABruteForceCullerOverRandomScenes)
{
    jobstest::GlobalQueueScope jobs;
    struct Case
    {
        size_t counts[kCullingListCount];
        unsigned workers;
        bool spherical;
    };
    // The sizes sit around the split points: 256 nodes stay one range, 257 make two. 20000 nodes
    // meet both ends, one range without workers and the cap of 16 with 100 workers.
    const Case cases[] = {
        {{0, 1, 0, 0, 0}, 7, false},
        {{0, 256, 3, 0, 0}, 7, true},
        {{0, 257, 0, 900, 0}, 7, false},
        {{0, 5000, 700, 33, 0}, 3, true},
        {{0, 100000, 0, 0, 0}, 3, false},
        {{0, 20000, 513, 1, 0}, 0, true},
        {{0, 20000, 0, 0, 0}, 100, false},
    };
    uint32_t seed = 1;
    for (const Case& c : cases)
    {
        RandomScene s(seed++, c.counts, c.spherical);
        std::vector<std::vector<int32_t>> storage(kCullingListCount);
        VisibleIndexList visible[kCullingListCount];
        for (int l = 0; l < kCullingListCount; ++l)
        {
            // The extra element gives an empty list a real pointer too. No index is -7, so a slot
            // that was counted but not written shows up in the comparison.
            storage[l].assign(c.counts[l] + 1, -7);
            visible[l] = VisibleIndexList{storage[l].data(), 0};
        }
        JobFence fence;
        ScheduleSceneCullingJobs(fence, JobFence(), s.scene, visible, c.workers);
        SyncFence(fence);
        for (int l = 0; l < kCullingListCount; ++l)
        {
            SCOPED_TRACE(testing::Message() << "case " << seed - 1 << " list " << l);
            std::vector<int32_t> got(visible[l].indices, visible[l].indices + visible[l].count);
            // Compaction keeps range order: the indices come out ascending.
            EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
            EXPECT_EQ(got, Expected(s, l));
            if (c.counts[l] >= 1000)
            {
                EXPECT_GT(got.size(), 0u) << "the scene is neither empty";
                EXPECT_LT(got.size(), c.counts[l]) << "nor wholly visible";
            }
        }
    }
}

TEST(Renderers_SceneCulling, RangesHoldAtLeast256NodesAndAtMostMin16Or2WorkersPlus2)
{
    struct Case
    {
        uint64_t nodes;
        unsigned workers;
        int ranges;
    };
    // The expected count is nodes / 256 rounded up, then capped. 1000 nodes give 4, under the cap
    // of 2 x 3 + 2 = 8; 100000 would give 391, cut to 8 with 3 workers and to 16 with 100. Without
    // workers the answer is 1.
    const Case cases[] = {
        {1, 7, 1}, {256, 7, 1}, {257, 7, 2}, {100000, 3, 8}, {100000, 0, 1}, {100000, 100, 16}, {1000, 3, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetSceneCullingRangeCount(c.nodes, c.workers), c.ranges) << c.nodes << " nodes, " << c.workers;
}

TEST(Renderers_SceneCulling, AllListsEmptyScheduleNothingAndLeaveTheIndexListsAlone)
{
    jobstest::GlobalQueueScope jobs;
    CullingParameters parameters{};
    SceneCullingParameters scene{};
    scene.parameters = &parameters;
    int32_t sentinel = 99;
    VisibleIndexList visible[kCullingListCount];
    for (VisibleIndexList& list : visible)
        list = VisibleIndexList{&sentinel, 77};
    JobFence fence;
    ScheduleSceneCullingJobs(fence, JobFence(), scene, visible);
    EXPECT_FALSE(fence.IsScheduled());
    for (const VisibleIndexList& list : visible)
    {
        EXPECT_EQ(list.indices, &sentinel);
        EXPECT_EQ(list.count, 77u);
    }
    EXPECT_EQ(sentinel, 99);
}

TEST(Renderers_SceneCulling, ACustomCullCallbackShrinksEachRangeAfterTheOtherTests)
{
    jobstest::GlobalQueueScope jobs;
    PlainRenderer renderer;
    NodeSet set;
    for (int i = 0; i < 1000; ++i)
        set.Add(&renderer, 0, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    CullingParameters parameters{};
    parameters.cullingMask = ~0u;
    parameters.layerCullMode = kLayerCullSpherical;
    parameters.customCull = [](const RendererSceneNode*, const AABB*, VisibleIndexList& list, void* userData) {
        // Ranges may run on several threads at once and share this one user data pointer, so the
        // counter has to be atomic.
        ++*static_cast<std::atomic<int>*>(userData);
        // Packs the survivors in place: kept is never ahead of i, so no index is overwritten
        // before it is read. Indices count from the start of the whole list, which is why the
        // result is 0, 2, 4 up to 998.
        uint32_t kept = 0;
        for (uint32_t i = 0; i < list.count; ++i)
        {
            if (list.indices[i] % 2 == 0)
                list.indices[kept++] = list.indices[i];
        }
        list.count = kept;
    };
    std::atomic<int> calls{0};
    parameters.customCullUserData = &calls;
    SceneCullingParameters scene{};
    scene.parameters = &parameters;
    scene.renderers[kCullingListDynamicRenderers] = set.List();
    std::vector<int32_t> storage(1000);
    VisibleIndexList visible[kCullingListCount] = {};
    visible[kCullingListDynamicRenderers].indices = storage.data();
    JobFence fence;
    ScheduleSceneCullingJobs(fence, JobFence(), scene, visible, 3);
    SyncFence(fence);
    EXPECT_EQ(calls, 4) << "once per range";
    ASSERT_EQ(visible[kCullingListDynamicRenderers].count, 500u);
    for (uint32_t i = 0; i < 500; ++i)
        EXPECT_EQ(storage[i], static_cast<int32_t>(2 * i));
}
}  // namespace
