/*
 * Builds small scenes of lights and box nodes, culls the lights into an ActiveLights, computes the
 * per-node lists from it and checks their contents. The order is fixed: lights are created and
 * changed first, then culled, then handed to the list jobs, so a later change to a light means
 * culling again. The fixture waits for the jobs before a list is read. The first tests use scores
 * and distances that can be worked out by hand, while the last one checks thousands of random
 * nodes against a plain loop written from the definitions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Core/Geometry/BoundsUtility.h"
#include "Runtime/Core/Geometry/CullingGeometry.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Lighting/Lights/LightCulling.h"
#include "Runtime/Lighting/Lights/PerObjectLightLists.h"
#include "Runtime/Lighting/Lights/Testing/LightsTestSupport.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"

using namespace lightstest;

// Supplies a camera that rejects no light, a node factory, and helpers that run the jobs to
// completion and copy out one list. Tests that need off-screen lights put their own planes into
// m_Camera.
class Lights_PerObjectLists : public LightTest
{
protected:
    // Culling that accepts every light (no planes, a wide projection).
    void SetUp() override
    {
        LightTest::SetUp();
        m_Camera = LightCullingCameraInputs{};
        m_Camera.cullingPlaneCount = 0;
        m_Camera.forward = Vector3f(0.0f, 0.0f, 1.0f);
        m_Camera.rectNearDistance = 0.01f;
        m_Camera.nearClip = 0.01f;
        m_Camera.farClip = 1000.0f;
        m_Camera.shadowDistance = 1000.0f;
        m_Camera.cullingMask = 0xFFFFFFFFu;
        Matrix4x4f projection;
        // Spans 1000 units each way, far more than the 40 per axis within which these tests place
        // their lights.
        projection.SetOrtho(-1000.0f, 1000.0f, -1000.0f, 1000.0f, -1000.0f, 1000.0f);
        m_Camera.viewProjection[0] = projection;
        m_Camera.viewProjection[1] = projection;
    }

    // A node of a unit box (half size 'half') placed at 'position'.
    static RenderNode Node(const Vector3f& position, float half = 0.5f, uint32_t layer = 0)
    {
        // Value initialisation zeroes the fields not set below, so only those for which zero would
        // be wrong or which vary need a value.
        RenderNode node{};
        RendererData& data = node.rendererData;
        data.worldMatrix.SetTranslate(position);
        data.localAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(half, half, half));
        // Needs the matrix and the local box set first. With half size 0.5 at z = 5 the world box
        // runs from z = 4.5 to 5.5.
        TransformBounds(data.localAABB, data.worldMatrix, data.worldAABB);
        data.transformType = 0;
        // An index below 0xFFFE counts as lightmapped, so the zero from the initialisation would
        // make every node lightmapped and hide lights of bake kind 1 from it.
        data.lightmapIndex = 0xFFFF;
        data.dynamicLightmapIndex = 0xFFFF;
        node.layer = layer;
        // A node without materials gets an empty list under the deferred paths, so one material is
        // the useful default.
        node.materialCount = 1;
        return node;
    }

    void Compute(const std::vector<RenderNode>& nodes, const ActiveLights& lights, PerObjectLightLists& out,
                 int32_t path = 1)
    {
        JobFence fence;
        ComputePerObjectLights(path, nodes.data(), static_cast<uint32_t>(nodes.size()), lights,
                               ObjectLightProbeState{false, false}, out, fence);
        // The jobs read the nodes and lights and write 'out' until this returns; without it the
        // callers would read unfinished lists.
        SyncFence(fence);
    }

    static std::vector<std::pair<uint32_t, float>> ListOf(const PerObjectLightLists& lists, uint32_t node)
    {
        // Copies the range from GetBegin to GetEnd in stored order, so comparing whole vectors
        // checks light, score and order at once.
        std::vector<std::pair<uint32_t, float>> list;
        for (uint32_t i = lists.GetBegin(node); i < lists.GetEnd(node); ++i)
            list.push_back({lists.entries[i].lightIndex, lists.entries[i].importance});
        return list;
    }

    // Holds only a pointer to the culling planes: a test that sets them from a local array must
    // keep that array alive through CullLights.
    LightCullingCameraInputs m_Camera;
};

TEST_F(Lights_PerObjectLists, ImportanceByKindDistanceAndRenderMode)
{
    Light* sun = MakeLight(kLightDirectional);
    sun->GetWritableLightData().m_Shadows.m_Type = 1;
    Light* point = MakeLight(kLightPoint, Vector3f(2.0f, 0.0f, 0.0f));
    ActiveLights lights;
    CullLights(*GetLightList(), m_Camera, JobFence(), lights);
    ASSERT_EQ(lights.lights.size(), 2u);

    std::vector<RenderNode> nodes = {Node(Vector3f(0.0f, 0.0f, 0.0f))};
    PerObjectLightLists lists;
    Compute(nodes, lights, lists);
    ASSERT_EQ(lists.offsets.size(), 2u);
    // Directional with shadows: 1 x 16; the point light at distance 2 of
    // range 10: 1 / (1 + 25 x 4 / 100) = 0.5.
    EXPECT_EQ(ListOf(lists, 0), (std::vector<std::pair<uint32_t, float>>{{0u, 16.0f}, {1u, 0.5f}}));
    EXPECT_EQ(lists.offsets[1], 2u) << "the total ends the offsets";

    // The lists are computed from the culled lights, so after the mode changes both steps run
    // again.
    sun->GetWritableLightData().m_RenderMode = kLightRenderModeImportant;
    point->GetWritableLightData().m_RenderMode = kLightRenderModeNotImportant;
    CullLights(*GetLightList(), m_Camera, JobFence(), lights);
    Compute(nodes, lights, lists);
    // The bias is added after the shadow factor and the attenuation: 16 + 1000 = 1016 and 0.5 -
    // 1000 = -999.5. A negative score lowers the rank but does not remove the light.
    EXPECT_EQ(ListOf(lists, 0), (std::vector<std::pair<uint32_t, float>>{{0u, 1016.0f}, {1u, 0.5f - 1000.0f}}));
}

TEST_F(Lights_PerObjectLists, LayersLightmapsAndDeferredPaths)
{
    Light* realtimeBaked = MakeLight(kLightDirectional);
    // A baked index together with realtime lightmapping is what yields bake kind 1, as asserted
    // after the culling.
    realtimeBaked->GetWritableLightData().m_BakedIndex = 2;
    realtimeBaked->GetWritableLightData().m_Lightmapping = kLightmappingRealtime;
    Light* noLayer5 = MakeLight(kLightDirectional);
    noLayer5->GetWritableLightData().m_CullingMask = ~(1u << 5);
    ActiveLights lights;
    CullLights(*GetLightList(), m_Camera, JobFence(), lights);
    ASSERT_EQ(lights.lights.size(), 2u);
    // Also fixes the order the index checks rely on: active light 0 is this one, light 1 the one
    // that leaves out layer 5.
    ASSERT_EQ(lights.lights[0].bakeKind, 1);

    std::vector<RenderNode> nodes = {Node(Vector3f(0.0f, 0.0f, 0.0f)), Node(Vector3f(0.0f, 0.0f, 0.0f), 0.5f, 5),
                                     Node(Vector3f(0.0f, 0.0f, 0.0f))};
    // Any index below 0xFFFE makes the node lightmapped; 3 is just such a value.
    nodes[2].rendererData.lightmapIndex = 3;
    PerObjectLightLists lists;
    Compute(nodes, lights, lists);
    EXPECT_EQ(ListOf(lists, 0).size(), 2u);
    ASSERT_EQ(ListOf(lists, 1).size(), 1u) << "layer 5 misses one light";
    EXPECT_EQ(ListOf(lists, 1)[0].first, 0u);
    ASSERT_EQ(ListOf(lists, 2).size(), 1u) << "lightmapped: no light of bake kind 1";
    EXPECT_EQ(ListOf(lists, 2)[0].first, 1u);

    // Deferred: a node without materials, and one the material layer says
    // is drawn by the deferred pass, get empty lists.
    nodes[0].materialCount = 0;
    // The installed function is global state, so the previous one is kept and put back below;
    // otherwise the next computation, and later tests, would still use this lambda.
    DeferredNodeNeedsLightsFunc previous =
        SetDeferredNodeNeedsLights([](const RenderNode& node, int32_t) { return node.layer == 5; });
    Compute(nodes, lights, lists, 3);
    EXPECT_TRUE(ListOf(lists, 0).empty());
    // Node 1 is on layer 5, so the lambda asks for a list, yet the culling mask still removes the
    // second light: one entry, not two.
    EXPECT_EQ(ListOf(lists, 1).size(), 1u);
    EXPECT_TRUE(ListOf(lists, 2).empty());
    SetDeferredNodeNeedsLights(previous);
    Compute(nodes, lights, lists, 2);
    EXPECT_EQ(ListOf(lists, 2).size(), 1u) << "with no answer installed every node with materials";
}

TEST_F(Lights_PerObjectLists, SpotAndPointTestsAndTheOffscreenBit)
{
    // A spot at the origin looking along +z with range 10.
    Light* spot = MakeLight(kLightSpot, Vector3f(0.0f, 0.0f, 0.0f));
    // A point light the culling leaves off-screen (planes reject it).
    Light* offscreen = MakeLight(kLightPoint, Vector3f(0.0f, 30.0f, 0.0f));
    offscreen->GetWritableLightData().m_Range = 4.0f;
    offscreen->UpdateAfterChange();
    Plane planes[1];
    // The signed distance is 25 - y. For the light at y = 30 it is -5, further out than its range
    // of 4, so its whole sphere lies outside and it ends up in the off-screen run.
    planes[0].normal = Vector3f(0.0f, -1.0f, 0.0f);
    planes[0].distance = 25.0f;  // y <= 25 is inside
    m_Camera.cullingPlanes = planes;
    m_Camera.cullingPlaneCount = 1;
    ActiveLights lights;
    CullLights(*GetLightList(), m_Camera, JobFence(), lights);
    // With one visible spot and one off-screen point, the spot is active light 0 and the point
    // light 1, which the index check below depends on.
    ASSERT_EQ(lights.visibleSpotCount, 1);
    ASSERT_EQ(lights.offscreenPointCount, 1);
    (void)spot;

    // The third box spans x 3 to 4 and z 2.5 to 3.5, so even its edge nearest the axis is about 40
    // degrees off it. The last two start 3.5 and 4.5 from the point light, either side of its
    // range 4. Those two lie beyond the culling plane themselves, which does not matter because
    // Compute takes no camera.
    std::vector<RenderNode> nodes = {
        Node(Vector3f(0.0f, 0.0f, 5.0f)),      // in the cone
        Node(Vector3f(0.0f, 0.0f, -5.0f)),     // behind the spot: boxes do not overlap
        Node(Vector3f(3.5f, 0.0f, 3.0f)),      // in the spot's box, outside the cone
        Node(Vector3f(0.0f, 30.0f, 4.0f)),     // touched by the off-screen point light only
        Node(Vector3f(0.0f, 30.0f, 5.0f)),     // just beyond its sphere
    };
    PerObjectLightLists lists;
    Compute(nodes, lights, lists);
    EXPECT_EQ(ListOf(lists, 0).size(), 1u);
    EXPECT_TRUE(ListOf(lists, 1).empty());
    EXPECT_TRUE(ListOf(lists, 2).empty());
    ASSERT_EQ(ListOf(lists, 3).size(), 1u);
    EXPECT_EQ(ListOf(lists, 3)[0].first, 1u);
    EXPECT_TRUE(lists.HasOffscreenLights(3));
    EXPECT_FALSE(lists.HasOffscreenLights(0));
    EXPECT_TRUE(ListOf(lists, 4).empty()) << "4.5 from the centre: outside range 4";

    // Strict overlap: boxes that only touch do not count.
    std::vector<RenderNode> touching = {Node(Vector3f(0.0f, 0.0f, 10.0f + 0.5f))};
    // The node's box starts at 10.5 - 0.5 = 10, exactly where the spot's reach ends. These values
    // are exact in binary floating point, so the boxes truly touch and the strict comparison is
    // what decides.
    Compute(touching, lights, lists);
    EXPECT_TRUE(ListOf(lists, 0).empty());
}

TEST_F(Lights_PerObjectLists, NothingWithoutNodesOrLights)
{
    ActiveLights none;
    std::vector<RenderNode> nodes = {Node(Vector3f(0.0f, 0.0f, 0.0f))};
    PerObjectLightLists lists;
    JobFence fence;
    // Covers one node with no lights; the second call covers one light with no nodes. The same
    // fence serves both, since neither may schedule it.
    ComputePerObjectLights(1, nodes.data(), 1, none, ObjectLightProbeState{false, false}, lists, fence);
    EXPECT_FALSE(fence.IsScheduled());
    // Not even the closing total is written, so GetBegin and GetEnd must not be called on such
    // lists.
    EXPECT_TRUE(lists.offsets.empty());
    MakeLight(kLightDirectional);
    ActiveLights lights;
    CullLights(*GetLightList(), m_Camera, JobFence(), lights);
    ComputePerObjectLights(1, nodes.data(), 0, lights, ObjectLightProbeState{false, false}, lists, fence);
    EXPECT_FALSE(fence.IsScheduled());
    EXPECT_TRUE(lists.entries.empty());
}

TEST_F(Lights_PerObjectLists, ManyNodesAgreeWithAOneThreadReference)
{
    // A fixed seed repeats the same scene on each run with the same standard library.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> coordinate(-40.0f, 40.0f);
    std::uniform_real_distribution<float> range(2.0f, 12.0f);
    std::uniform_int_distribution<int> kind(0, 9);
    for (int i = 0; i < 32; ++i)
    {
        const int k = kind(random);
        // Of the ten values, 0 gives a directional light, 1 to 4 a spot and 5 to 9 a point light.
        const int32_t type = k == 0 ? kLightDirectional : (k < 5 ? kLightSpot : kLightPoint);
        Light* light = MakeLight(type, Vector3f(coordinate(random), coordinate(random), coordinate(random)));
        light->GetWritableLightData().m_Range = range(random);
        light->GetWritableLightData().m_RenderMode = i % 7 == 0 ? 1 : 0;
        // Every fifth light reaches layers 0 to 3 only. The nodes use layers 0 to 5, so those on 4
        // and 5 must miss it.
        light->GetWritableLightData().m_CullingMask = i % 5 == 0 ? 0x0Fu : 0xFFFFFFFFu;
        light->UpdateAfterChange();
        Quaternionf rotation = Quaternionf::identity();
        rotation = EulerToQuaternion(Vector3f(coordinate(random), coordinate(random), 0.0f) * 0.05f);
        TransformOf(*light).SetRotationNotify(rotation);
    }
    Plane planes[1];
    planes[0].normal = Vector3f(1.0f, 0.0f, 0.0f);
    // The signed distance is x + 10: a light at x = -30 gets -20, beyond even the largest range of
    // 12.
    planes[0].distance = 10.0f;  // x >= -10 inside: some lights off-screen
    m_Camera.cullingPlanes = planes;
    m_Camera.cullingPlaneCount = 1;
    ActiveLights lights;
    CullLights(*GetLightList(), m_Camera, JobFence(), lights);
    // Without an off-screen light the later check of the off-screen bit would prove nothing.
    ASSERT_GT(lights.offscreenSpotCount + lights.offscreenPointCount, 0);

    std::vector<RenderNode> nodes;
    for (int i = 0; i < 3000; ++i)
    {
        // Half sizes cycle through 0.25, 1.25, 2.25 and 3.25, mixing boxes smaller and larger than
        // the light volumes.
        nodes.push_back(Node(Vector3f(coordinate(random), coordinate(random), coordinate(random)), 0.25f + (i % 4),
                             static_cast<uint32_t>(i % 6)));
        if (i % 13 == 0)
            nodes.back().rendererData.lightmapIndex = 1;
    }
    PerObjectLightLists lists;
    Compute(nodes, lights, lists);
    ASSERT_EQ(lists.offsets.size(), nodes.size() + 1);

    // The reference: every light against every node on this thread.
    const uint32_t pointEnd = lights.directionalCount + lights.visibleSpotCount + lights.visiblePointCount;
    const uint32_t offscreenSpotEnd = pointEnd + lights.offscreenSpotCount;
    size_t total = 0;
    int nodesWithLocalLights = 0;
    for (uint32_t n = 0; n < nodes.size(); ++n)
    {
        const RenderNode& node = nodes[n];
        const RendererData& data = node.rendererData;
        std::vector<std::pair<uint32_t, float>> expected;
        bool offscreenBit = false;
        for (uint32_t i = 0; i < lights.lights.size(); ++i)
        {
            const ActiveLight& light = lights.lights[i];
            if ((light.cullingMask & (1u << node.layer)) == 0)
                continue;
            if (data.lightmapIndex < 0xFFFE && light.bakeKind == 1)
                continue;
            float importance = light.importance;
            if (light.lightType == kLightDirectional)
            {
                importance *= light.lightData->m_Shadows.m_Type != 0 ? 16.0f : 1.0f;
            }
            else
            {
                // Brute force: sample points of the node's box against the
                // light's volume would be approximate; use the exact
                // definitions instead.
                bool reaches;
                if (light.lightType == kLightSpot)
                {
                    const SharedLightData& s = *light.lightData;
                    Matrix4x4f p;
                    // The near distance is a tiny share of the range but at least 0.0001: range 12
                    // gives 0.00012, while ranges up to 10 use the minimum.
                    p.SetPerspectiveCotan(s.m_CotanHalfSpotAngle, std::max(s.m_Range * 0.00001f, 0.0001f), s.m_Range);
                    Matrix4x4f flip;
                    // The spot looks along +z in its own space, so z is mirrored before the
                    // projection.
                    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
                    Plane frustum[6];
                    // Read right to left, the product takes node space to world, light and clip
                    // space. The planes therefore come out in the node's local space, and the
                    // local box can be tested without being transformed.
                    ExtractFrustumPlanes(p * flip * s.m_WorldToLocalMatrix * data.worldMatrix, frustum);
                    reaches = AABBsOverlapStrict(light.bounds, data.worldAABB) &&
                              IntersectAABBPlanes(data.localAABB, frustum, 6);
                }
                else
                {
                    const Vector4f& s = light.positionAndRange;
                    const float sphere[4] = {s.x, s.y, s.z, s.w};
                    reaches = SqrDistancePointAABB(Vector3f(s.x, s.y, s.z), data.worldAABB) < s.w * s.w &&
                              SphereIntersectsAABB(data.worldAABB, sphere);
                }
                if (!reaches)
                    continue;
                const Vector4f& s = light.positionAndRange;
                // Measured to the centre of the box, not its nearest point, so a large node can be
                // reached at its edge and still score low.
                const float d2 = SqrMagnitude(data.worldAABB.m_Center - Vector3f(s.x, s.y, s.z));
                importance *= 1.0f / (1.0f + (25.0f / (s.w * s.w)) * d2);
                // The active lights are ordered directional, visible spot, visible point, then the
                // two off-screen runs, so an index from pointEnd on is off-screen.
                if (i >= pointEnd)
                    offscreenBit = true;
                (void)offscreenSpotEnd;
            }
            importance += light.renderMode == 1 ? 1000.0f : (light.renderMode == 2 ? -1000.0f : 0.0f);
            expected.push_back({i, importance});
        }
        std::vector<std::pair<uint32_t, float>> actual = ListOf(lists, n);
        // Must come before the sort by index below, which destroys the order being checked.
        for (size_t k = 1; k < actual.size(); ++k)
            ASSERT_GE(actual[k - 1].second, actual[k].second) << "node " << n << ": sorted by importance";
        // Lights with equal scores may stand in either order, so both sides are sorted by light
        // index before the comparison.
        std::sort(actual.begin(), actual.end());
        std::sort(expected.begin(), expected.end());
        // The floats are compared exactly: rearranging the arithmetic here or in the jobs can fail
        // this through rounding alone.
        ASSERT_EQ(actual, expected) << "node " << n;
        EXPECT_EQ(lists.HasOffscreenLights(n), offscreenBit) << "node " << n;
        // The lists lie back to back, so each begins at the summed length of all earlier ones.
        EXPECT_EQ(lists.GetBegin(n), total);
        total += expected.size();
        // More entries than there are directional lights means at least one spot or point light
        // reached the node.
        if (expected.size() > static_cast<size_t>(lights.directionalCount))
            ++nodesWithLocalLights;
    }
    EXPECT_EQ(lists.offsets.back(), total);
    // Guards against a scene so sparse that the comparison would hardly exercise the spot and
    // point tests.
    EXPECT_GT(nodesWithLocalLights, 100);
}
