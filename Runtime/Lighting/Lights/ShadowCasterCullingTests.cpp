/*
 * Checks shadow-caster culling from three sides. The first test culls random boxes for several
 * light types, once split over workers and once as one range, and compares each record with a slow
 * reference loop and the two runs with each other. The second checks that no records come back
 * when shadows or the rendering path are off, and the third feeds the per-node caster test a table
 * of single cases. Records are always read between the wait on their fences and their release,
 * since their index arrays are gone afterwards.
 */
#include "Runtime/Lighting/Lights/ShadowCasterCulling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Culling/SceneCulling.h"
#include "Runtime/Core/Geometry/CullingGeometry.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Lighting/Lights/Testing/ShadowCasterTestSupport.h"

namespace
{
using shadowtest::RandomCasters;

// Adds to the shared fixture a reader for a record's result and an independent reference to
// compare it with. Both give ascending node indices of the dynamic renderer list, so the vectors
// can be compared directly.
class Lights_ShadowCasterCulling : public shadowtest::ShadowCasterTest
{
protected:
    // The casters of one record, sorted.
    static std::vector<int32_t> Casters(const ShadowCasterCullRecord& record)
    {
        // Sorting makes the comparison independent of the order in which the indices were written.
        const VisibleIndexList& list = record.casters[kCullingListDynamicRenderers];
        std::vector<int32_t> out(list.indices, list.indices + list.count);
        std::sort(out.begin(), out.end());
        return out;
    }

    // The reference: every node, one at a time, written out from the rules.
    std::vector<int32_t> BruteForce(const ShadowCasterCullRecord& record, const SharedLightData& light,
                                    const cullingtest::NodeSet& set) const
    {
        // Layer cull distances are not applied here, so the reference fits only cameras that leave
        // them at 0; CasterTest covers the distances.
        std::vector<int32_t> out;
        const bool directional = light.m_Type == kLightDirectional;
        const uint32_t mask = directional ? (light.m_CullingMask & m_Data.cullingMask) : light.m_CullingMask;
        // The scene's own flag for excluding baked casters is not consulted, so the reference
        // matches only while that flag is set.
        const bool excludeBaked = light.m_BakedIndex >= 0 && light.m_Lightmapping == 1 && light.m_Type != kLightArea;
        Plane spotPlanes[6];
        Matrix4x4f spot;
        if (light.m_Type == kLightSpot)
        {
            Matrix4x4f projection, flip;
            projection.SetPerspectiveCotan(light.m_CotanHalfSpotAngle, 1e-4f, light.m_Range);
            flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
            // From world space to the light's space, then a z flip because the projection looks
            // down -z, then the projection. For other light types the matrix stays unset and is
            // never read.
            spot = projection * flip * light.m_WorldToLocalMatrix;
            ExtractFrustumPlanes(spot, spotPlanes);
        }
        for (size_t n = 0; n < set.nodes.size(); ++n)
        {
            const RendererSceneNode& node = set.nodes[n];
            const AABB& box = set.bounds[n];
            const RendererData& data = node.renderer->GetRendererData();
            // The planes are taken from the record itself, so this checks the culling against them
            // and not how they were derived.
            if (!IntersectAABBPlanes(box, record.parameters.cullingPlanes, record.parameters.cullingPlaneCount))
                continue;
            if ((m_Data.cullingMask & (1u << node.layer)) == 0 || (mask & (1u << node.layer)) == 0)
                continue;
            if (data.GetCastShadows() == 0 || (excludeBaked && data.lightmapIndex != kNoLightmap))
                continue;
            if (light.m_Type == kLightPoint)
            {
                // Distance from the light to the box.
                const Vector3f p = light.GetPosition();
                const Vector3f lo = box.m_Center - box.m_Extent, hi = box.m_Center + box.m_Extent;
                // Clamping the light's position to the box gives the box point nearest to it, or
                // the position itself when it lies inside. For a light at (0, 2, 20) with range 15
                // and a box centred at (20, 2, 20) with extent 1, that point is (19, 2, 20). The
                // squared distance 361 exceeds 225, so the box is skipped. A box that just touches
                // the sphere is kept.
                const Vector3f q(std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y), std::clamp(p.z, lo.z, hi.z));
                if (SqrMagnitude(q - p) > light.m_Range * light.m_Range)
                    continue;
            }
            if (light.m_Type == kLightSpot)
            {
                Plane local[6];
                // Including the renderer's world matrix puts the light's planes in the renderer's
                // local space, where its local box can be tested directly. For a rotated renderer
                // the world box is larger than the object, so this second test can reject a node
                // that the first lets through.
                ExtractFrustumPlanes(spot * data.worldMatrix, local);
                if (!IntersectAABBFrustum(box, spotPlanes) || !IntersectAABBFrustum(data.localAABB, local))
                    continue;
            }
            out.push_back(static_cast<int32_t>(n));
        }
        return out;
    }
};

TEST_F(Lights_ShadowCasterCulling, JobsFindWhatABruteForceCullerFinds)
{
    Camera* camera = MakeCamera("Cam");
    TransformOf(*camera).SetPosition(Vector3f(0.0f, 3.0f, 0.0f));
    // 20,000 boxes: five ranges of at least 4096 nodes.
    const RandomCasters casters(20000, 5, Vector3f(0.0f, 0.0f, 30.0f), 60.0f);
    PrepareCamera(*camera, casters.set);

    Light* sun = MakeShadowLight(kLightDirectional, Vector3f(0, 10, 0),
                                 AxisAngleToQuaternion(Vector3f(1, 0, 0), 50.0f * kDeg2Rad), 10.0f);
    Light* bakedSun = MakeShadowLight(kLightDirectional, Vector3f(0, 10, 0),
                                      AxisAngleToQuaternion(Vector3f(0, 1, 0), 200.0f * kDeg2Rad), 10.0f);
    // The value 0 already counts as baked, because the check is for an index of 0 or more.
    bakedSun->GetWritableLightData().m_BakedIndex = 0;
    bakedSun->GetWritableLightData().m_Lightmapping = 1;
    bakedSun->UpdateAfterChange();
    Light* spot = MakeShadowLight(kLightSpot, Vector3f(5, 8, 10),
                                  AxisAngleToQuaternion(Vector3f(1, 0, 0), 60.0f * kDeg2Rad), 25.0f, 70.0f);
    Light* inside = MakeShadowLight(kLightPoint, Vector3f(0, 2, 20), Quaternionf(), 15.0f);
    Light* outside = MakeShadowLight(kLightPoint, Vector3f(-40, 2, 10), Quaternionf(), 30.0f);
    Light* noShadows = MakeShadowLight(kLightPoint, Vector3f(0, 2, 10), Quaternionf(), 15.0f);
    noShadows->GetWritableLightData().m_Shadows.m_Type = 0;
    noShadows->UpdateAfterChange();
    // The order of culling: directional lights first.
    for (Light* light : {sun, bakedSun, spot, inside, outside, noShadows})
        AddActive(light);

    // Slot 0 holds the results of the run with workers, slot 1 those of the run with one range per
    // list.
    std::vector<std::vector<int32_t>> results[2];
    for (unsigned workers : {GetJobQueueThreadCount(), 0u})
    {
        uint32_t count = 0;
        ShadowCasterCullRecord* records =
            CullShadowCasterRecords(m_Active, m_Data, m_Parameters, m_Scene, JobFence(), 2, workers, count);
        ASSERT_EQ(count, 5u) << "the light without shadows has no record";
        WaitForShadowCasterCullRecords(records, count);
        // The light without shadows was added last, so it is entry 5, and its index must stay at
        // -1.
        EXPECT_EQ(m_Active.lights[5].shadowCasterIndex, -1);
        for (uint32_t r = 0; r < count; ++r)
        {
            const ShadowCasterCullRecord& record = records[r];
            // Record and light must name each other: the record holds the light's index and the
            // light holds the record's.
            EXPECT_EQ(m_Active.lights[record.activeLightIndex].shadowCasterIndex, static_cast<int32_t>(r));
            const SharedLightData& light = *m_Active.lights[record.activeLightIndex].lightData;
            const std::vector<int32_t> found = Casters(record);
            EXPECT_EQ(found, BruteForce(record, light, casters.set)) << "light " << r << " workers " << workers;
            // These two bounds keep the comparison from passing on trivial results: each light
            // must find some casters, but fewer than 10,000 of the 20,000 nodes.
            EXPECT_FALSE(found.empty()) << r;
            EXPECT_LT(found.size(), casters.set.nodes.size() / 2) << r;
            results[workers == 0 ? 1 : 0].push_back(found);
        }
        EXPECT_GT(records[0].casters[kCullingListDynamicRenderers].count,
                  records[1].casters[kCullingListDynamicRenderers].count)
            << "the baked light leaves its lightmapped casters out";
        ReleaseShadowCasterCullRecords(records, count);
    }
    EXPECT_EQ(results[0], results[1]) << "jobs and one range agree";
}

TEST_F(Lights_ShadowCasterCulling, NoRecordsWithoutShadowsOrARenderingPath)
{
    Camera* camera = MakeCamera("Cam");
    const RandomCasters casters(100, 2, Vector3f(0.0f, 0.0f, 20.0f), 10.0f);
    PrepareCamera(*camera, casters.set);
    AddActive(MakeShadowLight(kLightDirectional, Vector3f(), Quaternionf(), 10.0f));
    // Starts at a nonzero value so that the checks for 0 prove the function writes the count even
    // when it returns no records.
    uint32_t count = 7;
    EXPECT_EQ(CullShadowCasterRecords(m_Active, m_Data, m_Parameters, m_Scene, JobFence(), 0, 0, count), nullptr);
    EXPECT_EQ(count, 0u);
    m_Scene.renderingPath = 0;
    // The quality is back at 2, so only the rendering path can be the reason for the null result.
    EXPECT_EQ(CullShadowCasterRecords(m_Active, m_Data, m_Parameters, m_Scene, JobFence(), 2, 0, count), nullptr);
    EXPECT_EQ(count, 0u);
}

// Runs one renderer on layer 1 through the caster test, with the box centre 20 units ahead of the
// camera and its near face at 19.
TEST_F(Lights_ShadowCasterCulling, CasterTest)
{
    cullingtest::PlainRenderer renderer(kRendererMesh, 1);
    RendererSceneNode node{};
    node.renderer = &renderer;
    node.layer = 1;
    const AABB box(Vector3f(0.0f, 0.0f, 20.0f), Vector3f(1.0f, 1.0f, 1.0f));
    CameraRenderData camera{};
    camera.position = Vector3f(0.0f, 0.0f, 0.0f);
    camera.eyeDepth = 0.0f;
    // The planar distance is measured along this plane's normal, here straight ahead of the
    // camera.
    camera.shadowPlanes[5].normal = Vector3f(0.0f, 0.0f, -1.0f);

    struct Case
    {
        const char* name;
        uint32_t castShadows;
        uint16_t lightmap;
        bool excludeBaked;
        // A bit per layer: 0x2 contains the renderer's layer 1, 0x1 only layer 0.
        uint32_t mask;
        // Zero means no limit. The planar test measures to the near face, so 19.5 reaches the box
        // and 18.5 does not. The spherical test measures to the centre, so 20 passes and 19.5
        // fails although the near face is closer.
        float layerDistance;
        bool spherical;
        bool expected;
    };
    const Case cases[] = {
        {"casts", 1, kNoLightmap, false, 0x2, 0.0f, false, true},
        {"two-sided casts", 2, kNoLightmap, false, 0x2, 0.0f, false, true},
        {"shadows off", 0, kNoLightmap, false, 0x2, 0.0f, false, false},
        {"lightmapped, baked excluded", 1, 4, true, 0x2, 0.0f, false, false},
        {"lightmapped, baked kept", 1, 4, false, 0x2, 0.0f, false, true},
        {"not lightmapped, baked excluded", 1, kNoLightmap, true, 0x2, 0.0f, false, true},
        {"layer not in the mask", 1, kNoLightmap, false, 0x1, 0.0f, false, false},
        {"planar distance reaches it", 1, kNoLightmap, false, 0x2, 19.5f, false, true},
        {"planar distance falls short", 1, kNoLightmap, false, 0x2, 18.5f, false, false},
        {"spherical distance reaches the centre", 1, kNoLightmap, false, 0x2, 20.0f, true, true},
        {"spherical distance falls short", 1, kNoLightmap, false, 0x2, 19.5f, true, false},
    };
    for (const Case& c : cases)
    {
        // Each pass sets every field that varies, so no case depends on the one before it.
        renderer.SetCastShadows(c.castShadows);
        renderer.GetRendererData().lightmapIndex = c.lightmap;
        camera.layerCullDistances[1] = c.layerDistance;
        camera.layerCullSpherical = c.spherical;
        EXPECT_EQ(PassesShadowCasterTest(node, box, c.mask, c.excludeBaked, camera), c.expected) << c.name;
    }
}
}  // namespace
