/*
 * Checks the camera snapshot and the shadow helpers against values worked out by hand. Fixture
 * tests make a camera, and those that depend on shadows set the current quality level before they
 * fill the snapshot, because the level is read during that call. The expected numbers rest on the
 * test camera's defaults: it looks along +z with a field of view of 60, near 0.3 and far 1000.
 */
#include "Runtime/Camera/Culling/CameraRenderData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Culling/Testing/CullingTestSupport.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Player/Services/QualitySettings.h"

namespace
{
// Cameras with quality settings whose current level has the given shadow
// distance and projection.
class Renderers_CameraRenderData : public cullingtest::CullingTest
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
        // Registering the object is what lets the code under test find the shadow settings through
        // the manager context.
        GetManagerContext().SetManager(ManagerContext::kQualitySettings, m_Quality);
    }
    void TearDown() override
    {
        // Unregistered before the base class tears down, so the context holds no pointer to the
        // settings during that step.
        GetManagerContext().SetManager(ManagerContext::kQualitySettings, nullptr);
        cullingtest::CullingTest::TearDown();
    }
    // Writes straight into the current level, so it affects only fills and shadow calls made after
    // it.
    void SetShadows(float distance, int32_t projection)
    {
        QualitySetting& level = m_Quality->m_QualitySettings[m_Quality->GetCurrentIndex()];
        level.shadowDistance = distance;
        level.shadowProjection = projection;
    }

    QualitySettings* m_Quality = nullptr;
};

bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    // A bitwise comparison: 0 and -0 count as different. It suits these tests because both sides
    // come from the same sequence of float operations.
    return std::memcmp(&a, &b, sizeof(Matrix4x4f)) == 0;
}

TEST(Renderers_ShadowCullSphere, ForwardFraction)
{
    struct Case
    {
        bool orthographic;
        float fieldOfView;
        float k;
    };
    // Angles outside 0 to 180 exercise the clamps: 200 gives f = -0.11 and so 0, while -30 gives f
    // = 1.17 and so 0.4. The orthographic rows show that the angle is ignored there.
    const Case cases[] = {{false, 60.0f, 0.4f * (1.0f - 60.0f / 180.0f)}, {false, 0.0f, 0.4f}, {false, 180.0f, 0.0f},
                          {false, 200.0f, 0.0f},  {false, -30.0f, 0.4f},  {true, 60.0f, 0.4f}, {true, 170.0f, 0.4f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ShadowSphereForwardFraction(c.orthographic, c.fieldOfView), c.k) << c.fieldOfView;
    EXPECT_NEAR(ShadowSphereForwardFraction(false, 60.0f), 0.2667f, 1e-4f);
}

TEST_F(Renderers_CameraRenderData, CloseFitHasNoSphereAndFadesFromTheCamera)
{
    Camera* camera = MakeCamera("Cam");
    TransformOf(*camera).SetPosition(Vector3f(1, 2, 3));
    SetShadows(150.0f, 0);
    CameraRenderData data;
    FillCameraRenderData(*camera, kInstanceIDNone, -1, nullptr, false, data);
    EXPECT_FALSE(data.hasSphere);
    // Without a sphere the preset huge radius must come through unchanged.
    EXPECT_EQ(data.sphereRadius, 1e15f);
    EXPECT_EQ(data.sphereRadiusSq, 1e15f * 1e15f);
    EXPECT_EQ(data.shadowDistance, 150.0f);
    EXPECT_FLOAT_EQ(data.farPlaneScale, 150.0f / 1000.0f);

    float center[4];
    float distance = 0.0f;
    float radius = 0.0f;
    EXPECT_FALSE(ComputeShadowFadeCenter(*camera, center, distance, radius));
    EXPECT_EQ(center[0], 1.0f);
    EXPECT_EQ(center[1], 2.0f);
    EXPECT_EQ(center[2], 3.0f);
    EXPECT_EQ(center[3], 0.0f);
    EXPECT_EQ(distance, 150.0f);
    // The fade radius falls back to the shadow distance when no sphere supplies one.
    EXPECT_EQ(radius, 150.0f);
}

TEST_F(Renderers_CameraRenderData, StableFitMovesTheSphereForward)
{
    Camera* camera = MakeCamera("Cam");
    TransformOf(*camera).SetPosition(Vector3f(1, 2, 3));
    SetShadows(2000.0f, 1);  // the far plane (1000) limits it
    CameraRenderData data;
    FillCameraRenderData(*camera, kInstanceIDNone, -1, nullptr, false, data);
    const float k = 0.4f * (1.0f - 60.0f / 180.0f);
    EXPECT_TRUE(data.hasSphere);
    EXPECT_EQ(data.shadowDistance, 1000.0f);
    // k is about 0.267, so the centre lies near z = 269.7 and the radius below is about 733.3.
    EXPECT_FLOAT_EQ(data.sphereCenter.z, 3.0f + k * 1000.0f) << "the camera looks along +z";
    EXPECT_FLOAT_EQ(data.sphereCenter.x, 1.0f);
    EXPECT_FLOAT_EQ(data.sphereRadius, (1.0f - k) * 1000.0f);
    EXPECT_FLOAT_EQ(data.viewDir.z, 1.0f);
    // The dot product of position (1, 2, 3) and view direction (0, 0, 1).
    EXPECT_FLOAT_EQ(data.eyeDepth, 3.0f);

    float center[4];
    float distance = 0.0f;
    float radius = 0.0f;
    EXPECT_TRUE(ComputeShadowFadeCenter(*camera, center, distance, radius));
    EXPECT_EQ(center[3], 1.0f);
    EXPECT_FLOAT_EQ(radius, (1.0f - k) * 1000.0f);
}

TEST_F(Renderers_CameraRenderData, PlanesPutTheFarPlaneAtTheShadowDistanceAndAtTheFarClip)
{
    Camera* camera = MakeCamera("Cam");
    TransformOf(*camera).SetPosition(Vector3f(0, 0, 5));
    SetShadows(40.0f, 0);
    CameraRenderData data;
    FillCameraRenderData(*camera, kInstanceIDNone, -1, nullptr, false, data);
    auto onPlane = [](const Plane& plane, const Vector3f& point) { return plane.GetDistanceToPoint(point); };
    // The camera stands at z = 5, so shadow distance 40 puts this plane at 45 and far clip 1000
    // puts the next one at 1005.
    EXPECT_NEAR(onPlane(data.shadowPlanes[kPlaneFar], Vector3f(0, 0, 45)), 0.0f, 1e-4f);
    // The tolerance is wider here because neighbouring floats near 1005 are already about 6e-5
    // apart.
    EXPECT_NEAR(onPlane(data.cameraPlanes[kPlaneFar], Vector3f(0, 0, 1005)), 0.0f, 1e-3f);
    EXPECT_NEAR(onPlane(data.shadowPlanes[kPlaneNear], Vector3f(0, 0, 5.3f)), 0.0f, 1e-4f);
    EXPECT_GT(onPlane(data.shadowPlanes[kPlaneNear], Vector3f(0, 0, 10)), 0.0f) << "normals point inside";
    EXPECT_GT(onPlane(data.shadowPlanes[kPlaneFar], Vector3f(0, 0, 10)), 0.0f);
}

TEST_F(Renderers_CameraRenderData, AnObliqueProjectionCullsWithTheStandardOne)
{
    Camera* camera = MakeCamera("Cam");
    CameraRenderData data;
    FillCameraRenderData(*camera, kInstanceIDNone, -1, nullptr, false, data);
    EXPECT_TRUE(SameMatrix(data.cullingWorldToClip, data.worldToClip)) << "a regular frustum keeps its matrix";

    Matrix4x4f oblique = camera->GetProjectionMatrix();
    // Row 2 produces clip depth, so a term in column 0 makes depth vary with view-space x.
    oblique.Get(2, 0) += 0.8f;  // tilts the near and far planes
    camera->SetProjectionMatrix(oblique);
    FillCameraRenderData(*camera, kInstanceIDNone, -1, nullptr, false, data);
    EXPECT_FALSE(SameMatrix(data.cullingWorldToClip, data.worldToClip));
    Matrix4x4f standard;
    standard.SetPerspective(camera->GetFieldOfView(), camera->GetAspect(), camera->GetNear(), camera->GetFar());
    // Exact equality holds only while the product is built in the same order and from the clip
    // near and far values.
    EXPECT_TRUE(SameMatrix(data.cullingWorldToClip, standard * camera->GetWorldToCameraMatrix()));
}

TEST_F(Renderers_CameraRenderData, LightShadowFadeParameters)
{
    Camera* camera = MakeCamera("Cam");
    float params[4];
    ComputeLightShadowFadeParams(*camera, params, 0.75f, 100.0f, 0.0f);
    EXPECT_EQ(params[0], 0.25f);
    EXPECT_EQ(params[1], std::numeric_limits<float>::infinity());
    EXPECT_EQ(params[2], 0.0f);
    EXPECT_EQ(params[3], 1.0f);

    // Band 20 gives scale 1 / 20 and offset -(80 - 20) / 20 = -3, the numbers behind the two ramp
    // checks below.
    ComputeLightShadowFadeParams(*camera, params, 1.0f, 100.0f, 80.0f);
    EXPECT_EQ(params[0], 0.0f);
    EXPECT_FLOAT_EQ(params[1], 1000.0f / 100.0f);
    EXPECT_FLOAT_EQ(params[2], 1.0f / 20.0f);
    // distance x third + fourth runs from 0 at r - 0.2 d to 1 at r.
    EXPECT_NEAR(60.0f * params[2] + params[3], 0.0f, 1e-5f);
    EXPECT_NEAR(80.0f * params[2] + params[3], 1.0f, 1e-5f);
}
}  // namespace
