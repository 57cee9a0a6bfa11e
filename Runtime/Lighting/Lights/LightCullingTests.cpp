/*
 * Checks light culling end to end: tests place lights in the global light list, run CullLights
 * with a simple camera and inspect the resulting entries. The fixture builds the camera afresh for
 * each test, and a test changes just the settings it is about. Expected values follow from the
 * geometry by hand, while two larger tests compare the job path with a reference on one thread. A
 * few checks call FindMainDirectionalLight and the shadow range test directly.
 */
#include <gtest/gtest.h>

#include <random>

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Core/Geometry/CullingGeometry.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Lighting/Lights/LightCulling.h"
#include "Runtime/Lighting/Lights/Testing/LightsTestSupport.h"

using namespace lightstest;

// Holds the planes beside the camera inputs, because the inputs keep only a pointer to them; both
// must live as long as the test culls.
class Lights_Culling : public LightTest
{
protected:
    // A camera at the origin looking along +z: field of view 60, aspect 1,
    // near 0.3, far 100, shadow distance 50.
    void SetUp() override
    {
        LightTest::SetUp();
        Matrix4x4f projection;
        projection.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
        Matrix4x4f view;
        // The projection looks along -z, so the view flips z to make the camera look along +z, in
        // agreement with the forward vector set below.
        view.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        const Matrix4x4f viewProjection = projection * view;
        ExtractFrustumPlanes(viewProjection, m_Planes);
        m_Camera = LightCullingCameraInputs{};
        m_Camera.cullingPlanes = m_Planes;
        m_Camera.cullingPlaneCount = 6;
        m_Camera.position = Vector3f(0.0f, 0.0f, 0.0f);
        m_Camera.forward = Vector3f(0.0f, 0.0f, 1.0f);
        m_Camera.rectNearDistance = 0.3f;
        m_Camera.nearClip = 0.3f;
        m_Camera.farClip = 100.0f;
        m_Camera.shadowDistance = 50.0f;
        m_Camera.cullingMask = 0xFFFFFFFFu;
        m_Camera.viewProjection[0] = viewProjection;
        // Both eyes start with the same matrix; the stereo test replaces the second.
        m_Camera.viewProjection[1] = viewProjection;
        m_Camera.shadowRange.hasSphere = false;
        for (int i = 0; i < 6; ++i)
            m_Camera.shadowRange.shadowPlanes[i] = m_Planes[i];
        // The far plane faces back towards the camera, so a distance of 50 puts it at z = 50,
        // matching shadowDistance. The other five planes stay those of the view frustum.
        m_Camera.shadowRange.shadowPlanes[5].distance = 50.0f;
    }

    // Takes the job path with a default fence as dependency. Tests call it repeatedly with the
    // same output, which relies on CullLights releasing the earlier entries first.
    void Cull(ActiveLights& out) { CullLights(*GetLightList(), m_Camera, JobFence(), out); }

    // Shadow type and render mode are written straight into the shared record, where
    // FindBrightestLight reads them.
    Light* Directional(float intensity, int shadows = 0, int renderMode = 0)
    {
        Light* light = MakeLight(kLightDirectional);
        light->SetIntensity(intensity);
        light->GetWritableLightData().m_Shadows.m_Type = shadows;
        light->GetWritableLightData().m_RenderMode = renderMode;
        return light;
    }

    Plane m_Planes[6];
    LightCullingCameraInputs m_Camera;
};

// Two equal lights show that the earlier one wins; a third, brighter but of render mode 2, shows
// that such a light is passed over for main and still gets an entry.
TEST_F(Lights_Culling, MainDirectionalLightIsTheBrightestFirstOfEquals)
{
    Light* a = Directional(1.0f);
    Light* b = Directional(1.0f);
    Light* c = Directional(4.0f, 0, kLightRenderModeNotImportant);
    ActiveLights out;
    Cull(out);
    ASSERT_EQ(out.lights.size(), 3u);
    EXPECT_TRUE(out.hasMainLight);
    EXPECT_EQ(out.directionalCount, 3);
    EXPECT_EQ(out.lights[0].lightData, a->GetSharedLightData()) << "first of equals";
    EXPECT_EQ(out.lights[1].lightData, b->GetSharedLightData());
    EXPECT_EQ(out.lights[2].lightData, c->GetSharedLightData()) << "render mode 2: never main, still listed";
    EXPECT_FALSE(out.anyDirectionalShadows);
    for (const ActiveLight& entry : out.lights)
    {
        EXPECT_EQ(entry.isVisible, 1);
        EXPECT_EQ(entry.castsShadows, 1);
        EXPECT_EQ(entry.shadowCasterIndex, -1);
        EXPECT_EQ(entry.screenRect[0], Vector4f(0.0f, 0.0f, 1.0f, 1.0f));
        EXPECT_TRUE(std::isinf(entry.bounds.m_Extent.x));
        // One reference belongs to the light itself, the other to the entry.
        EXPECT_EQ(entry.lightData->GetRefCount(), 2) << "the entry holds a reference";
    }

    // Shadows count 16 times: a shadowed light beats one 15 times brighter.
    Light* shadowed = Directional(0.5f, 1);
    // The shadowed light counts 0.5 * 16 = 8 against 7.5 here, close enough that a factor of 15
    // would no longer decide it.
    a->SetIntensity(7.5f);
    Cull(out);
    EXPECT_EQ(out.lights[0].lightData, shadowed->GetSharedLightData());
    EXPECT_TRUE(out.anyDirectionalShadows);
    // The direct query has to agree with the first entry of the culling, as both use
    // FindBrightestLight.
    EXPECT_EQ(FindMainDirectionalLight(*GetLightList(), false), shadowed->GetSharedLightData());

    // Only render mode 2 lights: no main light.
    a->GetGameObject().SetActive(false);
    // Deactivated lights leave the culling, so the render mode 2 light is the last one left: one
    // entry, but no main light.
    b->GetGameObject().SetActive(false);
    shadowed->GetGameObject().SetActive(false);
    Cull(out);
    EXPECT_FALSE(out.hasMainLight);
    EXPECT_EQ(out.lights.size(), 1u);
    // The earlier cullings into the same output also took references; a count back at 1 shows that
    // none of them was left behind.
    ReleaseActiveLights(out);
    EXPECT_EQ(c->GetSharedLightData()->GetRefCount(), 1) << "released";
}

// One light per row, placed 10 units in front of the camera, so that a missing entry comes from
// LightAffectsCamera and not from the planes.
TEST_F(Lights_Culling, LightsThatCannotAffectTheCameraGetNoEntry)
{
    struct Case
    {
        // For rows without an entry, bakeKind is not looked at and its 0 has no meaning.
        const char* name;
        int32_t type;
        int32_t bakedIndex;
        int32_t lightmapping;
        uint32_t mask;
        float intensity;
        float range;
        bool entry;
        int32_t bakeKind;
    };
    const Case cases[] = {
        {"baked, lightmapping 2", kLightPoint, 3, 2, ~0u, 1.0f, 5.0f, false, 0},
        {"baked, lightmapping 1", kLightPoint, 3, 1, ~0u, 1.0f, 5.0f, true, 1},
        {"not baked", kLightPoint, -1, 4, ~0u, 1.0f, 5.0f, true, 0},
        {"mask misses the camera's", kLightPoint, -1, 4, 0x10u, 1.0f, 5.0f, false, 0},
        {"too dim", kLightPoint, -1, 4, ~0u, 0.0005f, 5.0f, false, 0},
        {"area light", kLightArea, -1, 4, ~0u, 1.0f, 5.0f, false, 0},
        {"spot of range 0.0005", kLightSpot, -1, 4, ~0u, 1.0f, 0.0005f, false, 0},
        {"directional, baked kind 1", kLightDirectional, 0, 1, ~0u, 1.0f, 5.0f, true, 1},
    };
    // The camera sees all layers but one. The row with mask 0x10 has just that layer, so the two
    // masks share no bit, while the rows with all bits set still pass.
    m_Camera.cullingMask = ~0x10u;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Light* light = MakeLight(c.type, Vector3f(0.0f, 0.0f, 10.0f));
        SharedLightData& data = light->GetWritableLightData();
        data.m_BakedIndex = c.bakedIndex;
        data.m_Lightmapping = c.lightmapping;
        data.m_CullingMask = c.mask;
        data.m_Intensity = c.intensity;
        data.m_Range = c.range;
        data.m_Shadows.m_Type = 1;
        light->UpdateAfterChange();
        ActiveLights out;
        Cull(out);
        // An assertion, because the next check reads the first entry and must not run when there
        // is none.
        ASSERT_EQ(out.lights.size(), c.entry ? 1u : 0u);
        if (c.entry)
            EXPECT_EQ(out.lights[0].bakeKind, c.bakeKind);
        // Takes the light out of the following rows, each of which expects to be alone.
        light->GetGameObject().SetActive(false);
    }
}

// Two point lights of range 5 outside the left plane, one within twice its radius and one beyond
// it, give one faded entry and one dropped light.
TEST_F(Lights_Culling, OffScreenLightsFadeWithTheirDistanceOutside)
{
    // The left plane passes through the origin; a point 7 units outside it.
    const Plane& left = m_Planes[kPlaneLeft];
    const Vector3f inside(0.0f, 0.0f, 30.0f);
    // Plane normals point inwards, so this distance is positive. Going back along the normal by it
    // lands on the plane, and 7 or 11 more gives a point exactly that far outside.
    const float atInside = left.GetDistanceToPoint(inside);
    const Vector3f seven = inside - left.normal * (atInside + 7.0f);
    const Vector3f eleven = inside - left.normal * (atInside + 11.0f);
    Light* near = MakeLight(kLightPoint, seven);
    Light* far = MakeLight(kLightPoint, eleven);
    near->GetWritableLightData().m_Range = 5.0f;
    far->GetWritableLightData().m_Range = 5.0f;
    near->UpdateAfterChange();
    far->UpdateAfterChange();
    ActiveLights out;
    Cull(out);
    ASSERT_EQ(out.lights.size(), 1u) << "11 units outside: dropped";
    const ActiveLight& entry = out.lights[0];
    EXPECT_EQ(entry.lightData, near->GetSharedLightData());
    // The distance 7 lies between r = 5 and 2r = 10, so the fade is 1 - (7 - 5) / 5 = 0.6. The
    // other light, at 11, is past 10.
    EXPECT_NEAR(entry.fade, 0.6f, 1e-4f);
    EXPECT_EQ(entry.isVisible, 0);
    EXPECT_EQ(entry.excluded, 1);
    EXPECT_EQ(entry.screenRect[0], Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(out.offscreenPointCount, 1);
    EXPECT_EQ(out.visiblePointCount, 0);
    EXPECT_EQ(entry.lightIndex, 0);
    // Spheres are gathered before the planes are tested, so the dropped light still has one;
    // lightIndex counts in that array, not among the entries.
    EXPECT_EQ(out.localLightSpheres.size(), 2u);
}

// Reaches the path where AddLocalLights moves a light from the visible list to the off-screen one.
TEST_F(Lights_Culling, AVisibleLightWithAnEmptyRectangleIsAddedOffScreen)
{
    // The culling planes accept everything but the light projects outside
    // the view: its clamped rectangle is empty.
    m_Camera.cullingPlaneCount = 0;
    // At depth 20 the view is about 11.5 wide to each side, so a light 80 to the right with range
    // 1 projects far outside it.
    Light* light = MakeLight(kLightPoint, Vector3f(80.0f, 0.0f, 20.0f));
    light->GetWritableLightData().m_Range = 1.0f;
    light->UpdateAfterChange();
    ActiveLights out;
    Cull(out);
    ASSERT_EQ(out.lights.size(), 1u);
    EXPECT_EQ(out.visiblePointCount, 0);
    EXPECT_EQ(out.offscreenPointCount, 1);
    // The planes accepted the light, so it keeps the full fade and not one computed from a
    // distance.
    EXPECT_EQ(out.lights[0].fade, 1.0f);
    EXPECT_EQ(out.lights[0].isVisible, 0);
}

// The lights are created in an order unlike the expected one, so the entries must be arranged by
// kind and visibility, not by their place in the list.
TEST_F(Lights_Culling, LocalEntriesInTheirOrderWithRectanglesAndPlaneFlags)
{
    // About 19.6 outside the left plane. With range 10 its radius is about 10.35, so it falls
    // between one and two radii and is kept as off-screen.
    Light* offSpot = MakeLight(kLightSpot, Vector3f(-40.0f, 0.0f, 30.0f));
    Light* point = MakeLight(kLightPoint, Vector3f(0.0f, 0.0f, 20.0f));
    Light* spot = MakeLight(kLightSpot, Vector3f(0.0f, 0.0f, 5.0f));
    Light* sun = MakeLight(kLightDirectional);
    offSpot->GetWritableLightData().m_Range = 10.0f;
    offSpot->UpdateAfterChange();
    point->GetWritableLightData().m_Range = 2.0f;
    point->UpdateAfterChange();
    ActiveLights out;
    Cull(out);
    ASSERT_EQ(out.lights.size(), 4u);
    EXPECT_EQ(out.lights[0].lightData, sun->GetSharedLightData());
    EXPECT_EQ(out.lights[1].lightData, spot->GetSharedLightData());
    EXPECT_EQ(out.lights[2].lightData, point->GetSharedLightData());
    EXPECT_EQ(out.lights[3].lightData, offSpot->GetSharedLightData());
    EXPECT_EQ(out.visibleSpotCount, 1);
    EXPECT_EQ(out.visiblePointCount, 1);
    EXPECT_EQ(out.offscreenSpotCount, 1);

    // The point light: a box of its range; a rectangle around the view's
    // centre; depth 20 with 1.27 r reaches neither plane.
    const ActiveLight& p = out.lights[2];
    EXPECT_EQ(p.bounds, AABB(Vector3f(0.0f, 0.0f, 20.0f), Vector3f(2.0f, 2.0f, 2.0f)));
    EXPECT_EQ(p.intersectsNear, 0);
    EXPECT_EQ(p.intersectsFar, 0);
    EXPECT_EQ(p.isVisible, 1);
    EXPECT_EQ(p.positionAndRange, Vector4f(0.0f, 0.0f, 20.0f, 2.0f));
    // Counted among the spot and point lights in list order: the off-screen spot is 0, this one 1,
    // the other spot 2. The directional light takes no index.
    EXPECT_EQ(p.lightIndex, 1);
    // Position plus half the width is the centre of the rectangle, which is the middle of the view
    // for a light straight ahead.
    EXPECT_NEAR(p.screenRect[0].x + p.screenRect[0].z * 0.5f, 0.5f, 1e-5f);
    EXPECT_GT(p.screenRect[0].z, 0.0f);
    EXPECT_LT(p.screenRect[0].z, 0.5f);
    EXPECT_EQ(p.castsShadows, 1);

    // The spot at depth 5 reaching 10 further: its apex is beyond near.
    const ActiveLight& s = out.lights[1];
    // The spot's bounding sphere would reach behind the camera, so a 0 here shows that the flag is
    // taken from the pyramid's points.
    EXPECT_EQ(s.intersectsNear, 0);
    EXPECT_EQ(s.intersectsFar, 0);
    EXPECT_FLOAT_EQ(s.bounds.GetMin().z, 5.0f);
    EXPECT_FLOAT_EQ(s.bounds.GetMax().z, 15.0f);

    // 1.27 r reaching the near or far plane.
    TransformOf(*point).SetPositionNotify(Vector3f(0.0f, 0.0f, 2.5f));
    TransformOf(*spot).SetPositionNotify(Vector3f(0.0f, 0.0f, 95.0f));
    Cull(out);
    ASSERT_EQ(out.lights[2].lightData, point->GetSharedLightData());
    // The point light reaches 2.5 - 1.27 * 2 = -0.04, below the near limit of 0.3003. The spot's
    // base lies at 95 + 10 = 105, beyond the far limit of 99.9.
    EXPECT_EQ(out.lights[2].intersectsNear, 1);
    EXPECT_EQ(out.lights[1].intersectsFar, 1);
}

// The radius is about 10.35, so the sphere, 4 units outside the far plane, still passes the plane
// test. The nearest pyramid point is at 104, past the far distance of 100, which clears isVisible
// in an entry that stays in the list.
TEST_F(Lights_Culling, SpotWhollyBeyondTheFarDistanceIsNotVisible)
{
    // The sphere of radius r / cos(15) reaches back into the frustum, the
    // cone (pointing away) starts beyond the far distance.
    Light* spot = MakeLight(kLightSpot, Vector3f(0.0f, 0.0f, 104.0f));
    spot->GetWritableLightData().m_Range = 10.0f;
    spot->UpdateAfterChange();
    ActiveLights out;
    Cull(out);
    ASSERT_EQ(out.lights.size(), 1u);
    EXPECT_EQ(out.lights[0].isVisible, 0);
    EXPECT_EQ(out.lights[0].castsShadows, 0) << "beyond the shadow distance";
}

TEST_F(Lights_Culling, StereoGivesTwoRectanglesPerLight)
{
    m_Camera.stereo = true;
    Matrix4x4f shift;
    shift.SetTranslate(Vector3f(0.2f, 0.0f, 0.0f));
    // Applied after the projection, the shift adds 0.2 times w to x, which is 0.2 after the
    // division. Viewport fractions are half as large, hence the 0.1 expected below.
    m_Camera.viewProjection[1] = shift * m_Camera.viewProjection[0];
    Light* light = MakeLight(kLightPoint, Vector3f(0.0f, 0.0f, 20.0f));
    light->GetWritableLightData().m_Range = 1.0f;
    light->UpdateAfterChange();
    ActiveLights out;
    Cull(out);
    ASSERT_EQ(out.lights.size(), 1u);
    EXPECT_EQ(out.lights[0].hasPerEyeRects, 1);
    // A width above zero shows that the second eye got a rectangle of its own and not the zero one
    // used without stereo.
    EXPECT_GT(out.lights[0].screenRect[1].z, 0.0f);
    EXPECT_NEAR(out.lights[0].screenRect[1].x, out.lights[0].screenRect[0].x + 0.1f, 1e-4f);
}

// Goes through the reasons for losing castsShadows one after another, changing the camera between
// cullings while the two lights stay where they are.
TEST_F(Lights_Culling, ShadowsFollowTheShadowDistanceAndSphere)
{
    Light* near = MakeLight(kLightPoint, Vector3f(0.0f, 0.0f, 20.0f));
    Light* far = MakeLight(kLightPoint, Vector3f(0.0f, 0.0f, 70.0f));
    far->GetWritableLightData().m_Range = 2.0f;
    near->GetWritableLightData().m_Range = 2.0f;
    far->UpdateAfterChange();
    near->UpdateAfterChange();
    ActiveLights out;
    Cull(out);
    ASSERT_EQ(out.lights.size(), 2u);
    // With range 2 the lights begin at depths 18 and 68, on either side of the shadow distance of
    // 50.
    EXPECT_EQ(out.lights[0].castsShadows, 1);
    EXPECT_EQ(out.lights[1].castsShadows, 0) << "beyond the shadow distance";

    m_Camera.shadowRange.hasSphere = true;
    m_Camera.shadowRange.sphereCenter = Vector3f(0.0f, 0.0f, 40.0f);
    m_Camera.shadowRange.sphereRadius = 10.0f;
    m_Camera.shadowRange.sphereRadiusSq = 100.0f;
    Cull(out);
    // The centres are 20 apart and the radii add up to 12, so the sphere test rejects the light
    // although it is within the shadow distance.
    EXPECT_EQ(out.lights[0].castsShadows, 0) << "outside the shadow sphere";
    m_Camera.shadowRange.sphereCenter = Vector3f(0.0f, 0.0f, 25.0f);
    Cull(out);
    // Now the centres are 5 apart, and 25 is under the squared inner radius of 100, so the box
    // centre alone settles it.
    EXPECT_EQ(out.lights[0].castsShadows, 1);

    // A real-time light with a baked index and no shadows: its direct light
    // is baked, so it is not visible.
    near->GetWritableLightData().m_BakedIndex = 1;
    near->GetWritableLightData().m_Lightmapping = 1;
    // Below the near distance of 0.3, and nearer than any part of the light, so castsShadows
    // becomes 0 and with it the condition for hiding a light of bake kind 1.
    m_Camera.shadowDistance = 0.1f;
    Cull(out);
    EXPECT_EQ(out.lights[0].bakeKind, 1);
    EXPECT_EQ(out.lights[0].castsShadows, 0);
    EXPECT_EQ(out.lights[0].isVisible, 0);
    EXPECT_EQ(out.lights[0].screenRect[0], Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
}

// The reference calls the same distance and rectangle functions as the culling, so this checks
// gathering, splitting into ranges, packing and run order, not the geometry itself.
TEST_F(Lights_Culling, ManyLightsAgreeWithAOneThreadReference)
{
    // A fixed seed repeats the same scene on each run of a build. The positions reach behind the
    // camera, past the far plane and well to the sides, so all outcomes occur.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> position(-80.0f, 80.0f);
    std::uniform_real_distribution<float> depth(-20.0f, 120.0f);
    std::uniform_real_distribution<float> range(0.5f, 15.0f);
    for (int i = 0; i < 300; ++i)
    {
        Light* light = MakeLight(i % 3 == 0 ? kLightSpot : kLightPoint,
                                 Vector3f(position(random), position(random), depth(random)));
        light->GetWritableLightData().m_Range = range(random);
        light->UpdateAfterChange();
    }
    ActiveLights out;
    Cull(out);

    // Reference: classify each light in list order on this thread.
    std::vector<SharedLightData*> visible[2];
    std::vector<SharedLightData*> offscreen[2];
    std::vector<float> offscreenFade[2];
    LightList* list = GetLightList();
    for (LightListNode* node = list->First(); node != list->End(); node = node->next)
    {
        SharedLightData* data = node->owner->GetSharedLightData();
        const int kind = data->m_Type == kLightSpot ? 0 : 1;
        const float r = data->m_Type == kLightSpot ? data->m_Range * data->m_InvCosHalfSpotAngle : data->m_Range;
        const float d = DistanceOutsidePlanes(data->GetPosition(), m_Planes, 6);
        if (d < r)
        {
            Vector4f rect;
            uint8_t valid = 0;
            CalculateLightScreenRects(m_Camera, *data, 1, &rect, &valid);
            // An empty rectangle moves the light to the off-screen group with fade 1, as
            // AddLocalLights does.
            if (valid)
                visible[kind].push_back(data);
            else
            {
                offscreen[kind].push_back(data);
                offscreenFade[kind].push_back(1.0f);
            }
        }
        else if (d < 2.0f * r)
        {
            offscreen[kind].push_back(data);
            offscreenFade[kind].push_back(1.0f - (d - r) / r);
        }
    }
    // Off-screen lights the culling found empty rectangles for come after
    // those outside the planes: order within a run by position in the list
    // is not the reference's, so compare runs as sets, with their fades.
    auto run = [&](int begin, int count) {
        std::vector<std::pair<SharedLightData*, float>> entries;
        for (int i = begin; i < begin + count; ++i)
            entries.push_back({out.lights[i].lightData, out.lights[i].fade});
        // Sorting by record pointer makes the comparison independent of order. The fades can be
        // compared exactly because both sides compute them with the same expression.
        std::sort(entries.begin(), entries.end());
        return entries;
    };
    auto expected = [](const std::vector<SharedLightData*>& lights, const std::vector<float>* fades) {
        std::vector<std::pair<SharedLightData*, float>> entries;
        for (size_t i = 0; i < lights.size(); ++i)
            entries.push_back({lights[i], fades != nullptr ? (*fades)[i] : 1.0f});
        std::sort(entries.begin(), entries.end());
        return entries;
    };
    // Assertions, since the runs are cut out of the entries by these counts and a wrong one would
    // index the wrong part or past the end.
    ASSERT_EQ(out.visibleSpotCount, static_cast<int>(visible[0].size()));
    ASSERT_EQ(out.visiblePointCount, static_cast<int>(visible[1].size()));
    ASSERT_EQ(out.offscreenSpotCount, static_cast<int>(offscreen[0].size()));
    ASSERT_EQ(out.offscreenPointCount, static_cast<int>(offscreen[1].size()));
    // Guards against a scene so sparse that the comparisons below would hold without testing much.
    EXPECT_GT(out.visiblePointCount, 10);
    EXPECT_GT(out.offscreenPointCount, 10);
    // No directional lights exist here, so the first run starts at entry 0.
    int at = 0;
    EXPECT_EQ(run(at, out.visibleSpotCount), expected(visible[0], nullptr));
    at += out.visibleSpotCount;
    EXPECT_EQ(run(at, out.visiblePointCount), expected(visible[1], nullptr));
    at += out.visiblePointCount;
    EXPECT_EQ(run(at, out.offscreenSpotCount), expected(offscreen[0], &offscreenFade[0]));
    at += out.offscreenSpotCount;
    EXPECT_EQ(run(at, out.offscreenPointCount), expected(offscreen[1], &offscreenFade[1]));
    // Visible runs keep list order.
    for (int i = 1; i < out.visibleSpotCount; ++i)
        EXPECT_LT(out.lights[i - 1].lightIndex, out.lights[i].lightIndex);
}

TEST_F(Lights_Culling, UnsupportedTypesAreLoggedAndSkipped)
{
    LogCapture log;
    Light* light = MakeLight(kLightPoint);
    // The type is overwritten in the record of an ordinary point light, so it passes
    // LightAffectsCamera and reaches the default case in CullLights.
    light->GetWritableLightData().m_Type = 6;
    ActiveLights out;
    Cull(out);
    EXPECT_TRUE(out.lights.empty());
    // Comparing the whole list also shows that the message was logged once and nothing else was.
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Unsupported light type"});
}

// Calls LightBoundsInShadowRange directly, first with planes, where the far one at z = 50 decides,
// then with a sphere.
TEST_F(Lights_Culling, ShadowRangeTests)
{
    ShadowRangeInputs range = m_Camera.shadowRange;
    EXPECT_TRUE(LightBoundsInShadowRange(range, AABB(Vector3f(0.0f, 0.0f, 49.0f), Vector3f(1.0f, 1.0f, 1.0f))));
    // The box spans 49.5 to 51.5, so part of it lies before the plane although its centre does
    // not. The next box starts at 51 and is wholly behind.
    EXPECT_TRUE(LightBoundsInShadowRange(range, AABB(Vector3f(0.0f, 0.0f, 50.5f), Vector3f(1.0f, 1.0f, 1.0f))));
    EXPECT_FALSE(LightBoundsInShadowRange(range, AABB(Vector3f(0.0f, 0.0f, 52.0f), Vector3f(1.0f, 1.0f, 1.0f))));
    EXPECT_TRUE(LightBoundsInShadowRange(range, AABB(Vector3f(-500.0f, 0.0f, 10.0f), Vector3f(1.0f, 1.0f, 1.0f))))
        << "only the far plane counts";
    range.hasSphere = true;
    range.sphereCenter = Vector3f(0.0f, 0.0f, 10.0f);
    range.sphereRadius = 5.0f;
    // Smaller than the square of 5 on purpose, so that the inner radius of 2 and the full radius
    // of 5 can be told apart.
    range.sphereRadiusSq = 4.0f;
    // The box has no extent, and its centre is 1 from the sphere's: 1 < 4, so the inner radius
    // accepts it.
    EXPECT_TRUE(LightBoundsInShadowRange(range, AABB(Vector3f(0.0f, 0.0f, 11.0f), Vector3f(0.0f, 0.0f, 0.0f))));
    // The centre is 7 away, outside the inner radius, but the box begins at 14.5, which is 4.5
    // from the sphere's centre and within 5. With an extent of 1 it begins at 16, 6 away, and is
    // out.
    EXPECT_TRUE(LightBoundsInShadowRange(range, AABB(Vector3f(0.0f, 0.0f, 17.0f), Vector3f(2.5f, 2.5f, 2.5f))));
    EXPECT_FALSE(LightBoundsInShadowRange(range, AABB(Vector3f(0.0f, 0.0f, 17.0f), Vector3f(1.0f, 1.0f, 1.0f))));
}

// Compares entry by entry, so the packed result must have the same order however the ranges were
// spread over threads.
TEST_F(Lights_Culling, JobsAndOneThreadGiveTheSameEntries)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<float> coordinate(-100.0f, 100.0f);
    for (int i = 0; i < 1000; ++i)
    {
        Light* light = MakeLight(i % 3 == 0 ? kLightSpot : kLightPoint,
                                 Vector3f(coordinate(random), coordinate(random), coordinate(random) + 100.0f));
        // Ranges from 2 to 11 mix small and large spheres among visible, faded and dropped lights.
        light->GetWritableLightData().m_Range = 2.0f + static_cast<float>(i % 10);
        light->UpdateAfterChange();
    }
    ActiveLights reference;
    // One range on this thread, the plain form of the same work, serves as the expected result.
    CullLights(*GetLightList(), m_Camera, JobFence(), reference, true);
    // Repeated because the timing of jobs differs from run to run; an error that depends on it may
    // not show in a single culling.
    for (int run = 0; run < 20; ++run)
    {
        ActiveLights jobs;
        CullLights(*GetLightList(), m_Camera, JobFence(), jobs);
        ASSERT_EQ(jobs.lights.size(), reference.lights.size()) << "run " << run;
        for (size_t i = 0; i < jobs.lights.size(); ++i)
        {
            ASSERT_EQ(jobs.lights[i].lightData, reference.lights[i].lightData) << i;
            // Exact equality is meant: both modes run the same code on the same inputs, so any
            // difference points to mixed-up elements and not to rounding.
            ASSERT_EQ(jobs.lights[i].fade, reference.lights[i].fade) << i;
            ASSERT_EQ(jobs.lights[i].screenRect[0], reference.lights[i].screenRect[0]) << i;
        }
    }
}
