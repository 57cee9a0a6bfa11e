/*
 * Checks shadow culling against geometry worked out by hand or sampled at random, without a
 * renderer. The caster plane tests use CodeFrustum, a fixed camera whose planes and clip matrices
 * go straight into the plane builder. The cascade tests run a chain whose order matters: set the
 * quality level, take the camera snapshot, compute the splits, compute the cascades, then place
 * them in their tiles. A step taken earlier would work on old values or on matrices not yet tiled.
 * The random tests use fixed seeds and count their useful samples, so they cannot pass by testing
 * nothing.
 */
#include "Runtime/Camera/Culling/ShadowCulling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Culling/CameraRenderData.h"
#include "Runtime/Camera/Culling/Testing/CullingTestSupport.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Player/Services/QualitySettings.h"

namespace
{
const uint8_t kNoSkip[6] = {0, 0, 0, 0, 0, 0};
// Light types.
const int kLightDirectional = 1;
const int kLightPoint = 2;

// A frustum built in code: a camera at the origin looking along +z.
struct CodeFrustum
{
    Plane planes[6];
    Matrix4x4f clipToWorld;
    Matrix4x4f worldToClip;
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);

    explicit CodeFrustum(float fov = 60.0f, float aspect = 1.5f, float nearClip = 1.0f, float farClip = 50.0f)
    {
        Matrix4x4f projection;
        projection.SetPerspective(fov, aspect, nearClip, farClip);
        Matrix4x4f worldToCamera;
        // The projection looks down -z, so z is negated to make the frustum look along +z: the
        // world point (0, 0, 10) becomes (0, 0, -10) in camera space.
        worldToCamera.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        worldToClip = projection * worldToCamera;
        // The inverse has to come from the same matrix as the planes: the edge end points are
        // unprojected with it and must lie on those planes.
        InvertMatrix4x4Full(worldToClip, clipToWorld);
        ExtractFrustumPlanes(worldToClip, planes);
    }
    // Covers the common case: perspective camera, nothing skipped, both edge fractions 1. The skip
    // test calls the function directly because it needs its own skip bytes.
    int Build(int lightType, const Vector3f& lightVector, Plane out[kMaxShadowCasterPlanes]) const
    {
        return CalculateShadowCasterCullPlanes(false, planes, clipToWorld, position, lightType, lightVector, out,
                                               kNoSkip, 1.0f, 1.0f);
    }
    // A random point inside the frustum.
    Vector3f RandomInside(std::mt19937& random) const
    {
        // Stopping at 0.98 keeps points off the faces, where rounding could put a receiver
        // outside. The points are even in clip space, not in the world, so after the divide by w
        // they crowd towards the camera.
        std::uniform_real_distribution<float> unit(-0.98f, 0.98f);
        for (;;)
        {
            const Vector4f clip = clipToWorld.MultiplyVector4(Vector4f(unit(random), unit(random), unit(random), 1.0f));
            // A w near zero would make the divide blow up, so such a draw is thrown away and the
            // loop tries again.
            if (std::fabs(clip.w) > 1e-6f)
                return Vector3f(clip.x / clip.w, clip.y / clip.w, clip.z / clip.w);
        }
    }
};

// A point up to tolerance behind a plane still counts as inside, which absorbs rounding. With a
// count of zero every point is inside, because nothing culls it.
bool InsideAll(const Plane* planes, int count, const Vector3f& point, float tolerance)
{
    for (int i = 0; i < count; ++i)
    {
        if (planes[i].GetDistanceToPoint(point) < -tolerance)
            return false;
    }
    return true;
}

// Direction matters: two planes at the same place with opposite normals are not the same, since
// they would cull opposite sides.
bool SamePlane(const Plane& a, const Plane& b)
{
    return CompareApproximately(a.normal, b.normal, 1e-5f) && std::fabs(a.distance - b.distance) < 1e-4f;
}

TEST(Shadows_CasterPlanes, DirectionalLightsAddOnlyThePlanesThatFaceThem)
{
    const CodeFrustum frustum;
    struct Case
    {
        const char* name;
        Vector3f direction;
        // Facing planes plus one silhouette plane per edge between a facing plane and one that
        // does not face the light. For "towards the camera" that is near and the four sides, 5,
        // plus their four edges with the far plane, 9 in all.
        int count;
        // Frustum planes expected among the output, and ones that must not be.
        uint32_t added;
        // A plane in neither mask is not checked. For "down" these are left, right, near and far,
        // which may turn up in the output because silhouette planes coincide with them.
        uint32_t absent;
    };
    const uint32_t sides = (1u << kPlaneLeft) | (1u << kPlaneRight) | (1u << kPlaneBottom) | (1u << kPlaneTop);
    const Case cases[] = {
        // Straight down: the bottom plane faces it; the left, right, near and
        // far planes are parallel to it (d = 0) and add nothing of their own
        // (the silhouette planes through their edges with the bottom plane
        // coincide with them): 1 + 2 side edges + 2 near/far edges.
        {"down", Vector3f(0.0f, -1.0f, 0.0f), 5, 1u << kPlaneBottom, 1u << kPlaneTop},
        // Along the view: the side planes widen forward (their normals lean
        // along +z), so only the far plane faces it, with its four edges.
        {"forward", Vector3f(0.0f, 0.0f, 1.0f), 5, 1u << kPlaneFar, 1u << kPlaneNear},
        {"towards the camera", Vector3f(0.0f, 0.0f, -1.0f), 9, sides | (1u << kPlaneNear), 1u << kPlaneFar},
    };
    for (const Case& c : cases)
    {
        Plane out[kMaxShadowCasterPlanes];
        const int count = frustum.Build(kLightDirectional, c.direction, out);
        EXPECT_EQ(count, c.count) << c.name;
        for (int p = 0; p < 6; ++p)
        {
            bool found = false;
            for (int i = 0; i < count; ++i)
                found = found || SamePlane(out[i], frustum.planes[p]);
            if ((c.added >> p) & 1u)
                EXPECT_TRUE(found) << c.name << " plane " << p;
            if ((c.absent >> p) & 1u)
                EXPECT_FALSE(found) << c.name << " plane " << p;
        }
    }
}

TEST(Shadows_CasterPlanes, PointLightsInsideKeepTheFrustumAndOnesJustOutsidePullThePlane)
{
    const CodeFrustum frustum;
    Plane out[kMaxShadowCasterPlanes];

    const Vector3f inside(0.0f, 0.0f, 10.0f);
    // With all six planes kept, the output has the order of the frustum planes, which is what lets
    // the loop below compare index by index.
    ASSERT_EQ(frustum.Build(kLightPoint, inside, out), 6) << "no edge planes inside";
    for (int p = 0; p < 6; ++p)
        EXPECT_TRUE(SamePlane(out[p], frustum.planes[p])) << p;

    // Just outside the left plane: -0.01 < s < 0.
    const Plane& left = frustum.planes[kPlaneLeft];
    // If the inside point lies d in front of the plane, stepping back d + 0.005 along the unit
    // normal leaves d - (d + 0.005) = -0.005, the middle of the band in which the plane is moved.
    const Vector3f justOutside = inside - left.normal * (left.GetDistanceToPoint(inside) + 0.005f);
    // Confirms that rounding has not pushed the light out of the band, as the checks below would
    // then test another case.
    ASSERT_NEAR(left.GetDistanceToPoint(justOutside), -0.005f, 1e-4f);
    ASSERT_EQ(frustum.Build(kLightPoint, justOutside, out), 6) << "the pulled plane is not usable for edges";
    EXPECT_NEAR(out[kPlaneLeft].GetDistanceToPoint(justOutside), 0.0f, 1e-4f) << "the plane passes through the light";
    // The plane may only be shifted, not turned, so its normal has to stay as it was.
    EXPECT_TRUE(CompareApproximately(out[kPlaneLeft].normal, left.normal, 1e-6f));

    // Clearly outside the left plane: it is dropped and its silhouette with
    // the bottom, top, near and far planes replaces it.
    const Vector3f outside = inside - left.normal * (left.GetDistanceToPoint(inside) + 2.0f);
    // Five remaining planes, two silhouette planes through the side edges with bottom and top, and
    // two through the edges with near and far make 9. The step back also lowers z, as the left
    // normal leans along +z, but the light must stay beyond the near plane for the other five to
    // keep facing it.
    EXPECT_EQ(frustum.Build(kLightPoint, outside, out), 5 + 2 + 2);
}

TEST(Shadows_CasterPlanes, EveryCasterBetweenTheLightAndAVisibleReceiverIsKept)
{
    // The planes may only drop what cannot shadow the view: a point on the
    // way from any receiver in the frustum towards the light stays inside.
    const CodeFrustum frustum;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> spread(-1.0f, 1.0f);
    // Counts the trials that fill the output array. Four facing planes can do so: a light shining
    // down and back at the camera faces near, left, right and bottom, and their six edges with top
    // and far bring the total to 10.
    int reachedCap = 0;
    for (int trial = 0; trial < 200; ++trial)
    {
        const bool directional = trial % 2 == 0;
        // Even trials turn this vector into a direction, odd ones use it as a position. Positions
        // reach 60 on each axis, past the far plane at 50, so point lights fall inside as well as
        // outside the frustum.
        Vector3f light(spread(random) * 60.0f, spread(random) * 60.0f, spread(random) * 60.0f);
        if (directional)
            light = Normalize(light);
        Plane out[kMaxShadowCasterPlanes];
        const int count = frustum.Build(directional ? kLightDirectional : kLightPoint, light, out);
        ASSERT_LE(count, kMaxShadowCasterPlanes);
        reachedCap += count == kMaxShadowCasterPlanes ? 1 : 0;
        for (int sample = 0; sample < 40; ++sample)
        {
            const Vector3f receiver = frustum.RandomInside(random);
            for (float t : {0.0f, 0.25f, 0.5f, 0.75f, 0.99f})
            {
                // For a directional light the walk goes against its direction, up to 0.99 x 80 =
                // 79.2 units. For a point light it covers up to 99 % of the way to the light. At t
                // = 0 the caster is the receiver itself.
                const Vector3f caster =
                    directional ? receiver - light * (t * 80.0f) : receiver + (light - receiver) * t;
                ASSERT_TRUE(InsideAll(out, count, caster, 1e-2f))
                    << "trial " << trial << " t " << t << " light " << light.x << "," << light.y << "," << light.z;
            }
        }
    }
    EXPECT_GT(reachedCap, 0) << "some lights need the full ten planes";
}

TEST(Shadows_CasterPlanes, SkippedPlanesAndTheirEdgesAreLeftOut)
{
    const CodeFrustum frustum;
    Plane all[kMaxShadowCasterPlanes];
    Plane some[kMaxShadowCasterPlanes];
    const Vector3f direction = Normalize(Vector3f(0.3f, -1.0f, 0.2f));
    const int allCount = frustum.Build(kLightDirectional, direction, all);
    // Left, right, bottom and top are skipped, leaving near and far. Silhouette planes may still
    // come from the edges of those two, so the test asks for fewer planes, not for an exact count.
    const uint8_t skipSides[6] = {1, 1, 1, 1, 0, 0};
    const int someCount = CalculateShadowCasterCullPlanes(false, frustum.planes, frustum.clipToWorld, frustum.position,
                                                          kLightDirectional, direction, some, skipSides, 1.0f, 1.0f);
    EXPECT_LT(someCount, allCount);
    for (int i = 0; i < someCount; ++i)
    {
        for (int p = 0; p < 4; ++p)
            EXPECT_FALSE(SamePlane(some[i], frustum.planes[p]));
    }
}

TEST(Shadows_CascadeSplits, Tables)
{
    struct Case
    {
        const char* name;
        int count;
        // Read for two cascades only, as split4 is for four; the rows with other counts fill them
        // in to show that they have no effect.
        float split2;
        Vector3f split4;
        // The span is 101 - 1 = 100, so a fraction f gives 1 + 100 f: 0.25 lands at 26. Past the
        // count each entry is 1.01 times the one before: 101, 102.01, 103.0301. In the unsorted
        // row (0.5, nan, 0.25) becomes (0.5, 0, 0.25), then 0, 0.25, 0.5, hence 1, 26, 51.
        float distances[5];
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {"four", 4, 0.0f, Vector3f(0.1f, 0.25f, 0.5f), {1.0f, 11.0f, 26.0f, 51.0f, 101.0f}},
        {"two", 2, 0.5f, Vector3f(), {1.0f, 51.0f, 101.0f, 102.01f, 103.0301f}},
        {"one", 1, 0.5f, Vector3f(0.1f, 0.2f, 0.3f), {1.0f, 101.0f, 102.01f, 103.0301f, 104.060401f}},
        {"three counts as one", 3, 0.5f, Vector3f(), {1.0f, 101.0f, 102.01f, 103.0301f, 104.060401f}},
        {"not finite and unsorted", 4, 0.0f, Vector3f(0.5f, nan, 0.25f), {1.0f, 1.0f, 26.0f, 51.0f, 101.0f}},
        {"out of range", 4, 0.0f, Vector3f(2.0f, -1.0f, 0.3f), {1.0f, 1.0f, 31.0f, 101.0f, 101.0f}},
        {"two, infinite", 2, std::numeric_limits<float>::infinity(), Vector3f(), {1.0f, 101.0f, 101.0f, 102.01f,
                                                                                  103.0301f}},
    };
    for (const Case& c : cases)
    {
        ShadowCascadeSplits splits;
        CalculateShadowCascadeSplits(c.count, 1.0f, 101.0f, c.split2, c.split4, splits);
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(splits.distances[i], c.distances[i], 1e-3f) << c.name << " " << i;
        // Equal neighbours are allowed: a fraction of 0 or 1 gives an empty slice, which is valid
        // as long as the distances do not decrease.
        for (int i = 1; i < 5; ++i)
            EXPECT_GE(splits.distances[i], splits.distances[i - 1]) << c.name << " runs backwards at " << i;
    }

    struct CountCase
    {
        bool orthographic;
        bool cascaded;
        int quality;
        int expected;
    };
    // Four cascades need a perspective camera, cascading switched on and a quality count of 4. The
    // last three rows break one of these at a time and fall back to 1.
    const CountCase counts[] = {{false, true, 4, 4}, {false, true, 2, 2}, {false, true, 3, 1},
                                {false, false, 4, 1}, {true, true, 4, 1}};
    for (const CountCase& c : counts)
        EXPECT_EQ(GetDirectionalShadowCascadeCount(c.orthographic, c.cascaded, c.quality), c.expected);
}

// Cascades for a real camera: quality settings give the shadow distance and
// the projection.
class Shadows_Cascades : public cullingtest::CullingTest
{
protected:
    void RegisterMoreClasses() override
    {
        cullingtest::CullingTest::RegisterMoreClasses();
        QualitySettings::RegisterClass();
    }
    void SetUp() override
    {
        cullingtest::CullingTest::SetUp();
        m_Quality = Make<QualitySettings>();
        m_Quality->Reset();
        // The snapshot gets its shadow distance from the quality settings, so they have to be in
        // the manager context before a test calls Snapshot.
        GetManagerContext().SetManager(ManagerContext::kQualitySettings, m_Quality);
        m_Camera = MakeCamera("Cam");
        // Lies beyond the shadow distances the tests set, 50 to 100, so the shadow distance and
        // not the far plane ends the last cascade.
        m_Camera->SetFar(200.0f);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp, so the context no longer points at this test's
        // settings when the base class tears down.
        GetManagerContext().SetManager(ManagerContext::kQualitySettings, nullptr);
        cullingtest::CullingTest::TearDown();
    }
    // Changes the current quality level in place. Call it before Snapshot, because a snapshot
    // already taken keeps its old shadow distance.
    void SetShadows(float distance, int32_t projection)
    {
        QualitySetting& level = m_Quality->m_QualitySettings[m_Quality->GetCurrentIndex()];
        level.shadowDistance = distance;
        level.shadowProjection = projection;
    }
    CameraRenderData Snapshot()
    {
        CameraRenderData data;
        FillCameraRenderData(*m_Camera, kInstanceIDNone, -1, nullptr, false, data);
        return data;
    }
    static DirectionalShadowInputs Inputs(int projection, const MinMaxAABB& scene)
    {
        DirectionalShadowInputs inputs;
        const Vector3f direction = Normalize(Vector3f(0.4f, -1.0f, 0.3f));
        inputs.lightDir = direction;
        // The world up axis crossed with the direction gives (0.6, 0, -0.8) here. A vertical light
        // would give a zero vector and no usable axis, so keep the direction tilted.
        inputs.lightX = Normalize(Cross(Vector3f(0.0f, 1.0f, 0.0f), direction));
        // Needs no Normalize: both factors are unit length and at right angles.
        inputs.lightY = Cross(direction, inputs.lightX);
        inputs.casterBounds = scene;
        inputs.receiverBounds = scene;
        inputs.shadowProjection = projection;
        inputs.shadowNearPlaneOffset = 2.0f;
        // Four cascades split the map into 2 x 2 tiles, so each gets 1024 x 1024 texels.
        inputs.mapWidth = 2048;
        inputs.mapHeight = 2048;
        return inputs;
    }

    QualitySettings* m_Quality = nullptr;
    Camera* m_Camera = nullptr;
};

TEST_F(Shadows_Cascades, EveryVisibleReceiverPointProjectsInsideItsCascadesTile)
{
    const MinMaxAABB ground(Vector3f(-60.0f, -1.0f, -10.0f), Vector3f(60.0f, 4.0f, 90.0f));
    for (int projection : {0, 1})
    {
        SetShadows(60.0f, projection);
        TransformOf(*m_Camera).SetPosition(Vector3f(0.0f, 2.0f, 0.0f));
        const CameraRenderData camera = Snapshot();
        ShadowCascadeSplits splits;
        CalculateShadowCascadeSplits(4, camera.nearClip, camera.shadowDistance, 0.5f, Vector3f(0.067f, 0.2f, 0.467f),
                                     splits);
        const DirectionalShadowInputs inputs = Inputs(projection, ground);
        ShadowCascadeResults results;
        CalculateDirectionalShadowCascades(camera, inputs, splits, results);
        // Checked before FinishShadowCascades, which gives slots without a valid cascade another
        // cascade's matrix and would make a failed one look usable.
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(results.cascades[i].valid) << projection << " " << i;
        FinishShadowCascades(4, results);

        std::mt19937 random(11);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        int tested = 0;
        for (int sample = 0; sample < 4000; ++sample)
        {
            // A point of the camera's frustum within the shadow distance.
            const Vector4f clip(unit(random), unit(random), unit(random), 1.0f);
            const Vector4f world4 = camera.clipToWorld.MultiplyVector4(clip);
            const Vector3f p(world4.x / world4.w, world4.y / world4.w, world4.z / world4.w);
            // Cascades are fitted to the receiver box, so a point outside it need not land in any
            // tile.
            if (p.x < ground.m_Min.x || p.x > ground.m_Max.x || p.y < ground.m_Min.y || p.y > ground.m_Max.y ||
                p.z < ground.m_Min.z || p.z > ground.m_Max.z)
                continue;
            const float depth = Dot(p - camera.position, camera.viewDir);
            int cascade = -1;
            // Finds the cascade for a point in the way that suits the fit. Close fit goes by view
            // depth, in half-open slices, so a point on a split belongs to the farther one. Stable
            // fit takes the first sphere holding the point, comparing squared distance with w =
            // r^2; spheres can overlap, and the lowest index wins.
            if (projection == 0)
            {
                for (int i = 0; i < 4 && cascade < 0; ++i)
                    cascade = depth >= splits.distances[i] && depth < splits.distances[i + 1] ? i : -1;
            }
            else
            {
                for (int i = 0; i < 4 && cascade < 0; ++i)
                {
                    const Vector4f& s = results.spheres[i];
                    cascade = SqrMagnitude(p - Vector3f(s.x, s.y, s.z)) < s.w ? i : -1;
                }
            }
            if (cascade < 0)
                continue;
            ++tested;
            const Vector4f t = results.worldToShadow[cascade].MultiplyVector4(Vector4f(p.x, p.y, p.z, 1.0f));
            const float u = t.x / t.w, v = t.y / t.w, z = t.z / t.w;
            // Column is i % 2 and row is i / 2, so cascade 2 starts at (0, 0.5) and cascade 3 at
            // (0.5, 0.5).
            const float u0 = (cascade % 2) * 0.5f, v0 = (cascade / 2) * 0.5f;
            ASSERT_TRUE(u >= u0 && u <= u0 + 0.5f && v >= v0 && v <= v0 + 0.5f)
                << "projection " << projection << " cascade " << cascade << " u " << u << " v " << v;
            ASSERT_TRUE(z >= 0.0f && z <= 1.0f) << "projection " << projection << " z " << z;
        }
        EXPECT_GT(tested, 200) << projection;
    }
}

// Turns the camera through a full circle on the spot. The width can hold still only if it comes
// from something a rotation leaves alone, such as the slice's bounding sphere; a box fitted to the
// slice would grow and shrink, and shadow edges would shimmer.
TEST_F(Shadows_Cascades, StableFitKeepsTheExtentWhileTheCameraTurns)
{
    SetShadows(50.0f, 1);
    // Surrounds the camera on all sides, so that every heading has receivers and all four cascades
    // stay valid.
    const MinMaxAABB scene(Vector3f(-80.0f, -1.0f, -80.0f), Vector3f(80.0f, 5.0f, 80.0f));
    const DirectionalShadowInputs inputs = Inputs(1, scene);
    float widths[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int step = 0; step < 36; ++step)
    {
        TransformOf(*m_Camera).SetPositionAndRotation(
            Vector3f(3.0f, 2.0f, -4.0f),
            AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), static_cast<float>(step) * 10.0f * kDeg2Rad));
        const CameraRenderData camera = Snapshot();
        ShadowCascadeSplits splits;
        CalculateShadowCascadeSplits(4, camera.nearClip, camera.shadowDistance, 0.5f, Vector3f(0.1f, 0.25f, 0.5f),
                                     splits);
        ShadowCascadeResults results;
        CalculateDirectionalShadowCascades(camera, inputs, splits, results);
        for (int i = 0; i < 4; ++i)
        {
            ASSERT_TRUE(results.cascades[i].valid);
            // The projection's x scale is 2 / width.
            const float width = 2.0f / results.cascades[i].projection.Get(0, 0);
            if (step == 0)
                widths[i] = width;
            // The tolerance is relative to the width, since far cascades are much wider than near
            // ones.
            EXPECT_NEAR(width, widths[i], widths[i] * 1e-5f) << "cascade " << i << " step " << step;
            EXPECT_NEAR(results.cascades[i].projection.Get(0, 0), results.cascades[i].projection.Get(1, 1), 1e-6f)
                << "a square";
        }
    }
    EXPECT_LT(widths[0], widths[3]);
}

TEST_F(Shadows_Cascades, InvalidCascadesCopyTheLowestValidOne)
{
    SetShadows(50.0f, 0);
    const CameraRenderData camera = Snapshot();
    ShadowCascadeSplits splits;
    CalculateShadowCascadeSplits(4, camera.nearClip, camera.shadowDistance, 0.5f, Vector3f(0.1f, 0.25f, 0.5f), splits);

    // No casters: every cascade is invalid and every slot ends as slot 3.
    DirectionalShadowInputs inputs = Inputs(0, MinMaxAABB());
    ShadowCascadeResults results;
    CalculateDirectionalShadowCascades(camera, inputs, splits, results);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FALSE(results.cascades[i].valid);
        // The slots were filled in, so w is not the reset value of -infinity but the square of the
        // no-sphere radius: (-1e9)^2 = 1e18.
        EXPECT_EQ(results.spheres[i].w, 1e18f) << "no sphere";
    }
    FinishShadowCascades(4, results);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(CompareApproximately(results.worldToShadow[i], Matrix4x4f().SetZero(), 0.0f));

    // Receivers only in the third slice: cascades 0, 1 and 3 miss them.
    const MinMaxAABB scene(Vector3f(-5.0f, -5.0f, 15.0f), Vector3f(5.0f, 5.0f, 20.0f));
    inputs = Inputs(0, scene);
    // The results can be reused because the call resets every slot before filling it.
    CalculateDirectionalShadowCascades(camera, inputs, splits, results);
    ASSERT_FALSE(results.cascades[0].valid);
    ASSERT_FALSE(results.cascades[1].valid);
    ASSERT_TRUE(results.cascades[2].valid);
    ASSERT_FALSE(results.cascades[3].valid);
    // Copied now because FinishShadowCascades overwrites the slot with the tiled matrix.
    const Matrix4x4f untiled = results.worldToShadow[2];
    FinishShadowCascades(4, results);
    Matrix4x4f tile;
    tile.SetIdentity();
    tile.Get(0, 0) = tile.Get(1, 1) = 0.5f;
    tile.Get(1, 3) = 0.5f;  // row 1, column 0
    // The tile matrix goes on the left so that it acts last, on finished texture coordinates: (1,
    // 1) moves to (0.5, 1).
    const Matrix4x4f tiled = tile * untiled;
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(CompareApproximately(results.worldToShadow[i], tiled, 1e-6f)) << i;
}

TEST_F(Shadows_Cascades, PerCascadeMasksKeepCastersWhereTheyCanShadowTheSlice)
{
    SetShadows(100.0f, 1);
    const CameraRenderData camera = Snapshot();
    ShadowCascadeSplits splits;
    CalculateShadowCascadeSplits(4, camera.nearClip, camera.shadowDistance, 0.5f, Vector3f(0.1f, 0.25f, 0.5f), splits);
    // Wide and deep enough to contain all three boxes below, including the one at x = 140.
    const MinMaxAABB scene(Vector3f(-150.0f, -1.0f, -20.0f), Vector3f(150.0f, 10.0f, 150.0f));
    const DirectionalShadowInputs inputs = Inputs(1, scene);
    ShadowCascadeResults results;
    CalculateDirectionalShadowCascades(camera, inputs, splits, results);

    // A box right in front of the camera, one far away, one far aside.
    const AABB boxes[3] = {AABB(Vector3f(0.0f, 0.0f, 3.0f), Vector3f(0.5f, 0.5f, 0.5f)),
                           AABB(Vector3f(0.0f, 0.0f, 90.0f), Vector3f(0.5f, 0.5f, 0.5f)),
                           AABB(Vector3f(140.0f, 0.0f, 5.0f), Vector3f(0.5f, 0.5f, 0.5f))};
    // One bit per cascade, all set, because culling only clears bits; a bit that starts at 0 would
    // stay 0.
    uint8_t masks[3] = {0xF, 0xF, 0xF};
    // The last argument has to match the fit the cascades were computed with, here 1, stable.
    CullCastersPerCascade(boxes, masks, 3, results, splits, inputs.lightX, inputs.lightY, inputs.lightDir, camera,
                          true);
    EXPECT_NE(masks[0] & 1, 0) << "the near box shadows the first cascade";
    EXPECT_EQ(masks[0] & 8, 0) << "but not the last one's slice";
    EXPECT_NE(masks[1] & 8, 0);
    EXPECT_EQ(masks[1] & 1, 0);
    EXPECT_EQ(masks[2], 0) << "far aside: no cascade";

    // One cascade, close fit: nothing changes.
    uint8_t untouched[3] = {0xF, 0xF, 0xF};
    ShadowCascadeSplits one;
    CalculateShadowCascadeSplits(1, camera.nearClip, camera.shadowDistance, 0.5f, Vector3f(), one);
    // The results still hold the four stable cascades, so it is the count of 1 together with close
    // fit that leaves the masks alone.
    CullCastersPerCascade(boxes, untouched, 3, results, one, inputs.lightX, inputs.lightY, inputs.lightDir, camera,
                          false);
    for (uint8_t mask : untouched)
        EXPECT_EQ(mask, 0xF);
}

TEST(Shadows_LocalLightMatrices, CubeFacesAndSpotLightsLookWhereTheyShould)
{
    const Vector3f light(1.0f, 2.0f, 3.0f);
    const Vector3f expected[6] = {Vector3f(1, 0, 0), Vector3f(-1, 0, 0), Vector3f(0, 1, 0),
                                  Vector3f(0, -1, 0), Vector3f(0, 0, 1),  Vector3f(0, 0, -1)};
    for (int face = 0; face < kShadowCubeFaceCount; ++face)
    {
        Matrix4x4f view, projection;
        Vector3f direction;
        CalculatePointLightFace(face, light, 10.0f, 0.2f, view, projection, direction);
        EXPECT_TRUE(CompareApproximately(direction, expected[face], 1e-6f)) << face;
        // One point checks position and rotation together: five units from the light along the
        // face must land five units down -z, with no sideways offset.
        const Vector3f ahead = view.MultiplyPoint3(light + direction * 5.0f);
        EXPECT_TRUE(CompareApproximately(ahead, Vector3f(0.0f, 0.0f, -5.0f), 1e-5f)) << face << " looks down -z";
        // near max(min(0.1, 0.1), 0.2) = 0.2, far 10.1.
        Matrix4x4f reference;
        reference.SetPerspective(90.0f, 1.0f, 0.2f, 10.1f);
        EXPECT_TRUE(CompareApproximately(projection, reference, 1e-6f)) << face;
    }

    // A spot light at the origin pointing along +z: a point on its axis maps
    // to the middle of the map.
    Matrix4x4f worldToLight;
    worldToLight.SetIdentity();
    Matrix4x4f view, projection, worldToShadow;
    // The cotangent of 30 degrees describes a 60 degree cone. The near plane is max(min(20 x 0.01,
    // 0.1), 0.05) = 0.1 and the far plane 20, so the point at 10 below lies between them and its
    // depth must fall strictly between 0 and 1.
    CalculateSpotLightShadowMatrices(worldToLight, 1.0f / std::tan(30.0f * kDeg2Rad), 20.0f, 0.05f, view, projection,
                                     worldToShadow);
    const Vector4f mid = worldToShadow.MultiplyVector4(Vector4f(0.0f, 0.0f, 10.0f, 1.0f));
    EXPECT_NEAR(mid.x / mid.w, 0.5f, 1e-5f);
    EXPECT_NEAR(mid.y / mid.w, 0.5f, 1e-5f);
    EXPECT_GT(mid.z / mid.w, 0.0f);
    EXPECT_LT(mid.z / mid.w, 1.0f);
}
}  // namespace
