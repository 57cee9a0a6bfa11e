// The camera's matrices, viewport and coordinate conversions, and the
// geometry helpers around them.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Player/Services/GraphicsLayerInterfaces.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"

using namespace cameratest;

// Expected numbers in these tests rest on the defaults seen through the fixture: a 640 x 480
// screen in m_Screen, a camera at the origin looking along +z, near 0.3, far 1000 and orthographic
// size 5. A change to one of those defaults shifts many literals below.
class Camera_Matrices : public CameraTest
{
protected:
    // A camera placed and turned away from the world axes.
    Camera* MakeTurnedCamera(bool orthographic, const Rectf& viewport)
    {
        Camera* camera = MakeCamera("Turned");
        Transform& transform = TransformOf(*camera);
        transform.SetPositionNotify(Vector3f(3.0f, -2.0f, 5.0f));
        // Turned about all three axes, so a swapped axis or a wrong sign in a conversion can't
        // cancel out as it might with an axis-aligned camera.
        transform.SetRotationNotify(EulerToQuaternion(Vector3f(0.3f, -1.1f, 0.2f)));
        camera->SetOrthographic(orthographic);
        camera->SetNormalizedViewportRect(viewport);
        return camera;
    }
};

namespace
{
// Compares each component on its own with an absolute tolerance, so callers loosen it as
// coordinates grow. The checks don't stop the test, and failures are reported at these lines,
// which is why looping callers add a trace.
void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}
}  // namespace

TEST_F(Camera_Matrices, PerspectiveProjectionFollowsFieldOfViewAspectAndPlanes)
{
    Camera* camera = MakeCamera("Main");
    camera->SetFieldOfView(90.0f);
    camera->SetAspect(2.0f);
    camera->SetNear(1.0f);
    camera->SetFar(3.0f);
    const Matrix4x4f& m = camera->GetProjectionMatrix();
    // With a field of view of 90 the vertical scale is 1 / tan(45) = 1, and the horizontal one is
    // that over the aspect, 1 / 2 = 0.5. The depth row is -(far + near) / (far - near) = -4 / 2 =
    // -2 and -2 * far * near / (far - near) = -6 / 2 = -3.
    EXPECT_FLOAT_EQ(m.Get(0, 0), 0.5f);
    EXPECT_FLOAT_EQ(m.Get(1, 1), 1.0f);
    EXPECT_FLOAT_EQ(m.Get(2, 2), -2.0f);
    EXPECT_FLOAT_EQ(m.Get(2, 3), -3.0f);
    // The last row (0, 0, -1, 0) makes clip w equal to minus camera z, which is the positive depth
    // in front of the camera.
    EXPECT_EQ(m.Get(3, 2), -1.0f);
    EXPECT_EQ(m.Get(3, 3), 0.0f);
    EXPECT_EQ(m.Get(0, 3), 0.0f);
    EXPECT_FALSE(camera->IsAspectAutomatic());

    // A change of a parameter rebuilds it.
    camera->SetFar(5.0f);
    // With far 5 and near 1 the entry is -(5 + 1) / (5 - 1) = -1.5.
    EXPECT_FLOAT_EQ(camera->GetProjectionMatrix().Get(2, 2), -1.5f);
    // The regular projection is the same matrix, and a replaced near plane
    // keeps its horizontal and vertical scale.
    EXPECT_TRUE(CompareApproximately(camera->GetRegularProjectionMatrix(), camera->GetProjectionMatrix()));
    // The argument replaces the near plane for this result only. The depth entry becomes 5.5 /
    // -4.5, about -1.22, while the stored near stays 1.
    const Matrix4x4f nearer = camera->GetRegularProjectionMatrix(0.5f);
    EXPECT_FLOAT_EQ(nearer.Get(0, 0), 0.5f);
    EXPECT_FLOAT_EQ(nearer.Get(1, 1), 1.0f);
    EXPECT_FLOAT_EQ(nearer.Get(2, 2), (0.5f + 5.0f) / (0.5f - 5.0f));
}

TEST_F(Camera_Matrices, OrthographicProjectionSpansTheSizeTimesTheAspect)
{
    Camera* camera = MakeCamera("Main");
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(5.0f);
    camera->SetAspect(1.5f);
    const Matrix4x4f& m = camera->GetProjectionMatrix();
    // The size is half the height, so the view is 2 * 5 = 10 high and 10 * 1.5 = 15 wide. Clip
    // space is 2 units across, which gives 2 / 15 and 2 / 10 = 0.2.
    EXPECT_FLOAT_EQ(m.Get(0, 0), 2.0f / 15.0f);
    EXPECT_FLOAT_EQ(m.Get(1, 1), 0.2f);
    EXPECT_EQ(m.Get(0, 3), 0.0f);
    EXPECT_EQ(m.Get(1, 3), 0.0f);
    // Near and far are not set here, so the depth entries show the default planes 0.3 and 1000.
    EXPECT_FLOAT_EQ(m.Get(2, 2), -2.0f / (1000.0f - 0.3f));
    EXPECT_FLOAT_EQ(m.Get(2, 3), -(0.3f + 1000.0f) / (1000.0f - 0.3f));
    EXPECT_EQ(m.Get(3, 3), 1.0f);
    // An orthographic near plane may lie behind the camera. With near -1 the depth range is 1000 -
    // (-1) = 1001, and the width is untouched.
    const Matrix4x4f nearer = camera->GetRegularProjectionMatrix(-1.0f);
    EXPECT_FLOAT_EQ(nearer.Get(2, 2), -2.0f / 1001.0f);
    EXPECT_FLOAT_EQ(nearer.Get(0, 0), 2.0f / 15.0f);
}

TEST_F(Camera_Matrices, WorldToCameraFlipsZAndIgnoresScale)
{
    Camera* camera = MakeCamera("Main");
    Transform& transform = TransformOf(*camera);
    transform.SetPositionNotify(Vector3f(1.0f, 2.0f, 3.0f));
    transform.SetRotationNotify(AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), 0.5f));
    Matrix4x4f flip;
    // The transform looks along its +z axis while camera space looks along -z, so the expected
    // matrix negates z after the world-to-local step.
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    const Matrix4x4f expected = flip * transform.GetWorldToLocalMatrixNoScale();
    // Held as a copy, because it is compared with what the getter returns after the transform has
    // changed.
    const Matrix4x4f unscaled = camera->GetWorldToCameraMatrix();
    EXPECT_TRUE(CompareApproximately(unscaled, expected, 1e-6f));

    transform.SetLocalScaleNotify(Vector3f(2.0f, 2.0f, 2.0f));
    // Bits are compared rather than values within a tolerance: the scale has to be left out of the
    // calculation, not divided away again with rounding.
    EXPECT_TRUE(SameMatrixBits(camera->GetWorldToCameraMatrix(), unscaled));

    // A move reaches the camera through "OnTransformChanged".
    transform.SetPositionNotify(Vector3f(0.0f, 0.0f, 0.0f));
    // At the earlier position (1, 2, 3) with this rotation the entry was about 0.56, so a stale
    // matrix would not pass as 0.
    EXPECT_NEAR(camera->GetWorldToCameraMatrix().Get(0, 3), 0.0f, 1e-6f);
    EXPECT_TRUE(CompareApproximately(camera->GetWorldToClipMatrix(),
                                     camera->GetProjectionMatrix() * camera->GetWorldToCameraMatrix(), 1e-6f));

    // A user matrix stays until it is reset.
    Matrix4x4f user;
    user.SetTranslate(Vector3f(0.0f, 0.0f, -4.0f));
    camera->SetWorldToCameraMatrix(user);
    // Moves the transform while the user matrix is in force. The move must not show yet, but it
    // must not be lost either: after the reset the matrix is expected to match the position (9, 9,
    // 9).
    transform.SetPositionNotify(Vector3f(9.0f, 9.0f, 9.0f));
    EXPECT_TRUE(SameMatrixBits(camera->GetWorldToCameraMatrix(), user));
    camera->ResetWorldToCameraMatrix();
    EXPECT_TRUE(CompareApproximately(camera->GetWorldToCameraMatrix(), flip * transform.GetWorldToLocalMatrixNoScale(),
                                     1e-6f));
}

TEST_F(Camera_Matrices, UserProjectionBecomesTheRegularOneOnlyWhenCentred)
{
    Camera* camera = MakeCamera("Main");
    // A copy, since the automatic matrix has to survive the user matrices set below and be
    // compared again after the reset.
    const Matrix4x4f automatic = camera->GetProjectionMatrix();
    Matrix4x4f centred;
    centred.SetPerspective(30.0f, 1.0f, 1.0f, 10.0f);
    camera->SetProjectionMatrix(centred);
    EXPECT_TRUE(SameMatrixBits(camera->GetProjectionMatrix(), centred));
    EXPECT_TRUE(SameMatrixBits(camera->GetRegularProjectionMatrix(), centred));
    // The planes come from the user matrix here, as the stored ones are still the defaults 0.3 and
    // 1000.
    EXPECT_FLOAT_EQ(camera->GetProjectionNear(), 1.0f);
    EXPECT_FLOAT_EQ(camera->GetProjectionFar(), 10.0f);

    Matrix4x4f offCentre = centred;
    // A nonzero entry in row 0, column 2 shifts x in proportion to depth, so the frustum is no
    // longer symmetric about the view axis.
    offCentre.Get(0, 2) = 0.2f;
    camera->SetProjectionMatrix(offCentre);
    EXPECT_TRUE(SameMatrixBits(camera->GetProjectionMatrix(), offCentre));
    // The regular projection keeps the last centred matrix that was set. It neither follows the
    // skewed one nor falls back to the automatic one.
    EXPECT_TRUE(SameMatrixBits(camera->GetRegularProjectionMatrix(), centred));
    EXPECT_EQ(camera->GetProjectionNear(), camera->GetNear()) << "a skewed matrix gives the stored planes";

    camera->ResetProjectionMatrix();
    EXPECT_TRUE(SameMatrixBits(camera->GetProjectionMatrix(), automatic));
    EXPECT_TRUE(SameMatrixBits(camera->GetRegularProjectionMatrix(), automatic));

    // Saved matrices come back with their automatic flags.
    Camera::SavedMatrices saved;
    // Saved while the projection is automatic. Restoring must therefore drop the user matrix set
    // in between and turn the automatic flag back on, not just copy sixteen numbers.
    camera->SaveMatrices(saved);
    camera->SetProjectionMatrix(offCentre);
    camera->RestoreMatrices(saved);
    EXPECT_TRUE(camera->IsProjectionMatrixAutomatic());
    EXPECT_TRUE(SameMatrixBits(camera->GetProjectionMatrix(), automatic));
}

TEST_F(Camera_Matrices, PixelRectIsTheViewportOnTheTargetClippedToIt)
{
    struct Case
    {
        int32_t width, height;
        Rectf viewport;
        Rectf pixels;
    };
    // The first case runs from 25 to 125 on a 100-pixel target, so the far edge is cut to 100 and
    // the size is 75. In the third, x runs from -320 to 320 and y from -120 to 120, which leaves
    // 320 x 120 from the origin. In the last, the far edge is cut to 640 while the origin stays at
    // 960, and the width ends at 0 rather than -320.
    const Case cases[] = {
        {100, 100, {0.25f, 0.25f, 1.0f, 1.0f}, {25, 25, 75, 75}},
        {1000, 500, {0.5f, 0.0f, 0.5f, 1.0f}, {500, 0, 500, 500}},
        {640, 480, {-0.5f, -0.25f, 1.0f, 0.5f}, {0, 0, 320, 120}},
        // Only the origin is clamped up to 0 and the far edges down.
        {640, 480, {1.5f, 0.0f, 1.0f, 1.0f}, {960, 0, 0, 480}},
    };
    Camera* camera = MakeCamera("Main");
    for (const Case& c : cases)
    {
        m_Screen->width = c.width;
        m_Screen->height = c.height;
        camera->SetNormalizedViewportRect(c.viewport);
        EXPECT_EQ(camera->GetPixelRect(), c.pixels) << c.width << "x" << c.height << " " << c.viewport.x;
    }
}

TEST_F(Camera_Matrices, AutomaticAspectFollowsThePixelRectAndAZeroHeightGivesOne)
{
    Camera* camera = MakeCamera("Main");
    EXPECT_FLOAT_EQ(camera->GetAspect(), 640.0f / 480.0f);
    camera->SetNormalizedViewportRect(Rectf{0.0f, 0.0f, 0.5f, 1.0f});
    // Half of 640 pixels over the full 480: the aspect follows the viewport, not the screen.
    EXPECT_FLOAT_EQ(camera->GetAspect(), 320.0f / 480.0f);
    m_Screen->height = 0;
    // Makes the camera work out the ratio again from the changed size; with a height of 0 there is
    // no ratio to take, and 1 is the agreed answer.
    camera->ResetAspect();
    EXPECT_EQ(camera->GetAspect(), 1.0f);

    // The screen manager tells the camera manager of a new size.
    m_Screen->width = 1000;
    m_Screen->height = 500;
    GetCameraManagerInterface()->ScreenSizeChanged();
    // The viewport still covers half the width, so the ratio is 500 / 500.
    EXPECT_FLOAT_EQ(camera->GetAspect(), 1.0f);
    // With an aspect of 1 the horizontal and vertical scales must be equal, whatever the field of
    // view is.
    EXPECT_FLOAT_EQ(camera->GetProjectionMatrix().Get(0, 0), camera->GetProjectionMatrix().Get(1, 1));
    camera->SetAspect(3.0f);
    m_Screen->width = 640;
    GetCameraManagerInterface()->ScreenSizeChanged();
    // An automatic aspect would now be 320 / 500 = 0.64.
    EXPECT_EQ(camera->GetAspect(), 3.0f) << "an explicit aspect stays";
}

TEST(Camera_Util, RoundRectToRectIntRoundsTheEdges)
{
    struct Case
    {
        Rectf rect;
        RectInt expected;
    };
    // Origin and far edge are each rounded, halves going up, and the size is their difference. In
    // the first case x goes from -0.5 to 0 and the far edge from 9.7 to 10, so the width is 10. In
    // the second, 0.5 becomes 1 and 1.5 becomes 2, which rounding halves to even would not give.
    // In the fourth, the x origin -3.7 becomes -4 and its far edge is raised to 0, so the width is
    // 4.
    const Case cases[] = {
        {{-0.5f, 0.49f, 10.2f, 3.6f}, {0, 0, 10, 4}},
        {{0.5f, 1.5f, 1.0f, 1.0f}, {1, 2, 1, 1}},
        {{25.0f, 25.0f, 75.0f, 75.0f}, {25, 25, 75, 75}},
        // Far edges below 0 give 0: the size reaches from the origin to 0.
        {{-3.7f, -1.2f, 2.0f, 0.5f}, {-4, -1, 4, 1}},
        {{-10.0f, 0.0f, 5.0f, 2.0f}, {-10, 0, 10, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundRectToRectInt(c.rect), c.expected) << c.rect.x << "," << c.rect.y;
}

TEST(Camera_Util, FrustumPlanesComeInOrderAndPointInwards)
{
    Matrix4x4f projection;
    projection.SetPerspective(90.0f, 1.0f, 1.0f, 100.0f);
    Matrix4x4f view;
    view.SetScale(Vector3f(1.0f, 1.0f, -1.0f));  // camera at the origin looking along +z
    Plane planes[kPlaneFrustumCount];
    ExtractFrustumPlanes(projection * view, planes);
    for (const Plane& plane : planes)
    {
        EXPECT_NEAR(Magnitude(plane.normal), 1.0f, 1e-6f);
        // The point (0, 0, 10) lies inside the frustum, so a positive distance to a plane means
        // that its normal points inwards.
        EXPECT_GT(plane.GetDistanceToPoint(Vector3f(0.0f, 0.0f, 10.0f)), 0.0f);
    }
    // Each point lies outside exactly one plane.
    const Vector3f outside[kPlaneFrustumCount] = {
        {-20.0f, 0.0f, 10.0f}, {20.0f, 0.0f, 10.0f}, {0.0f, -20.0f, 10.0f},
        {0.0f, 20.0f, 10.0f},  {0.0f, 0.0f, 0.5f},   {0.0f, 0.0f, 150.0f}};
    // At depth 10 the 90 degree frustum reaches 10 units to each side, so 20 is outside one side
    // plane only; depths 0.5 and 150 miss the range 1 to 100. The points are listed in plane
    // order, so the check p == i pins down the order as well as the signs.
    for (int i = 0; i < kPlaneFrustumCount; ++i)
    {
        for (int p = 0; p < kPlaneFrustumCount; ++p)
            EXPECT_EQ(planes[p].GetDistanceToPoint(outside[i]) < 0.0f, p == i) << "point " << i << " plane " << p;
    }
    EXPECT_NEAR(planes[kPlaneNear].GetDistanceToPoint(Vector3f(0.0f, 0.0f, 1.0f)), 0.0f, 1e-5f);
    // The tolerance is wider than for the near plane because rounding errors grow with the
    // distance, here 100 instead of 1.
    EXPECT_NEAR(planes[kPlaneFar].GetDistanceToPoint(Vector3f(0.0f, 0.0f, 100.0f)), 0.0f, 1e-3f);
}

TEST_F(Camera_Matrices, CameraAtTheOriginMapsAPointAtDepthTenToTheScreenCentreAndBack)
{
    Camera* camera = MakeCamera("Main");
    bool ok = false;
    const Vector3f screen = camera->WorldToScreenPoint(Vector3f(0.0f, 0.0f, 10.0f), &ok);
    EXPECT_TRUE(ok);
    // Screen z is the distance along the view direction in world units, not a clip depth, which is
    // why it can be fed straight back into ScreenToWorldPoint.
    ExpectNear(screen, Vector3f(320.0f, 240.0f, 10.0f), 1e-4f);
    ExpectNear(camera->ScreenToWorldPoint(screen, &ok), Vector3f(0.0f, 0.0f, 10.0f), 1e-4f);
    EXPECT_TRUE(ok);
    ExpectNear(camera->WorldToViewportPoint(Vector3f(0.0f, 0.0f, 10.0f)), Vector3f(0.5f, 0.5f, 10.0f), 1e-6f);
    ExpectNear(camera->ViewportToWorldPoint(Vector3f(0.5f, 0.5f, 4.0f)), Vector3f(0.0f, 0.0f, 4.0f), 1e-4f);

    // The conversions follow a move and a user matrix (nothing stale is
    // kept between calls).
    TransformOf(*camera).SetPositionNotify(Vector3f(0.0f, 0.0f, -5.0f));
    // The eye is now at z -5, so the point at z 10 has depth 10 + 5 = 15.
    EXPECT_NEAR(camera->WorldToScreenPoint(Vector3f(0.0f, 0.0f, 10.0f)).z, 15.0f, 1e-4f);
    ExpectNear(camera->ScreenToWorldPoint(Vector3f(320.0f, 240.0f, 15.0f)), Vector3f(0.0f, 0.0f, 10.0f), 1e-3f);
    Matrix4x4f lookBack;
    lookBack.SetTranslate(Vector3f(0.0f, 0.0f, 5.0f));  // world z -5 is the eye, looking along -z
    camera->SetWorldToCameraMatrix(lookBack);
    // This view matrix gives camera z = world z + 5, and depth is minus camera z. Depth 2
    // therefore means world z = -2 - 5 = -7.
    ExpectNear(camera->ScreenToWorldPoint(Vector3f(320.0f, 240.0f, 2.0f)), Vector3f(0.0f, 0.0f, -7.0f), 1e-3f);
}

TEST_F(Camera_Matrices, WorldScreenWorldRoundTripsAtDepthTenWithOffCentreViewports)
{
    const Rectf viewports[] = {{0.0f, 0.0f, 1.0f, 1.0f}, {0.25f, 0.1f, 0.5f, 0.7f}, {0.6f, 0.5f, 0.4f, 0.5f}};
    for (bool orthographic : {false, true})
    {
        for (const Rectf& viewport : viewports)
        {
            // Names the projection and viewport in each failure message, since the same checks run
            // for six combinations.
            SCOPED_TRACE(testing::Message() << (orthographic ? "orthographic " : "perspective ") << viewport.x << ","
                                            << viewport.y);
            Camera* camera = MakeTurnedCamera(orthographic, viewport);
            const Matrix4x4f cameraToWorld = camera->GetCameraToWorldMatrix();
            // Camera space looks along -z, so the world-space view direction is the negated z axis
            // of the camera-to-world matrix.
            const Vector3f forward = -cameraToWorld.GetAxisZ();
            const Vector3f right = cameraToWorld.GetAxisX();
            const Vector3f up = cameraToWorld.GetAxisY();
            const Rectf pixels = camera->GetPixelRect();
            for (float a : {-1.5f, 0.0f, 2.0f})
            {
                // The offsets run along right and up only, at right angles to the view direction,
                // so the depth stays 10 whatever a is. For a = 2 the point lies 2 to the right and
                // 1 up.
                const Vector3f world = camera->GetPosition() + forward * 10.0f + right * a + up * (0.5f * a);
                bool ok = false;
                const Vector3f screen = camera->WorldToScreenPoint(world, &ok);
                // Stops the test here, because the steps below would work on a meaningless screen
                // point.
                ASSERT_TRUE(ok);
                EXPECT_NEAR(screen.z, 10.0f, 1e-4f);
                // The screen point has to fall inside the camera's own pixel rectangle, which
                // shows that the viewport's offset is part of the conversion.
                EXPECT_GT(screen.x, pixels.x);
                EXPECT_LT(screen.x, pixels.x + pixels.width);
                ExpectNear(camera->ScreenToWorldPoint(screen, &ok), world, 2e-3f);
                EXPECT_TRUE(ok);
                const Vector3f viewport = camera->WorldToViewportPoint(world);
                ExpectNear(camera->ViewportToWorldPoint(viewport), world, 2e-3f);
            }
        }
    }
}

TEST_F(Camera_Matrices, RaysStartOnTheNearPlaneParallelWhenOrthographic)
{
    Camera* camera = MakeTurnedCamera(true, Rectf{0.1f, 0.2f, 0.8f, 0.6f});
    const Vector3f forward = Normalize(-camera->GetCameraToWorldMatrix().GetAxisZ());
    // The viewport covers x 64 to 576 and y 96 to 384 on the 640 x 480 screen, so both points lie
    // inside it. Two different points must give the same direction, as orthographic rays are
    // parallel.
    for (const Vector3f& screen : {Vector3f(100.0f, 150.0f, 0.0f), Vector3f(500.0f, 300.0f, 0.0f)})
    {
        const Ray ray = camera->ScreenPointToRay(screen);
        ExpectNear(ray.direction, forward, 1e-5f);
        // Projecting the origin's offset onto the view direction drops its sideways part and
        // leaves the distance to the plane it lies on.
        EXPECT_NEAR(Dot(ray.origin - camera->GetPosition(), forward), camera->GetNear(), 1e-3f);
    }

    Camera* perspective = MakeTurnedCamera(false, Rectf{0.0f, 0.0f, 1.0f, 1.0f});
    const Vector3f target = perspective->GetPosition() +
                            Normalize(-perspective->GetCameraToWorldMatrix().GetAxisZ()) * 20.0f +
                            perspective->GetCameraToWorldMatrix().GetAxisX() * 3.0f;
    const Ray ray = perspective->ScreenPointToRay(perspective->WorldToScreenPoint(target));
    EXPECT_NEAR(Magnitude(ray.direction), 1.0f, 1e-5f);
    const Vector3f toTarget = target - ray.origin;
    // The cross product is zero when the target lies on the ray's line. It is also zero for a ray
    // pointing the opposite way, so the dot product below settles the direction.
    ExpectNear(Cross(toTarget, ray.direction), Vector3f::zero, 2e-3f);
    EXPECT_GT(Dot(toTarget, ray.direction), 0.0f);
}

TEST_F(Camera_Matrices, ConversionsFailOnTheCameraPlane)
{
    Camera* camera = MakeCamera("Main");
    // Starts as true, so the false below can only have been written by the call.
    bool ok = true;
    // The camera sits at the origin, so a point at z 0 has depth 0. Clip w is then 0 and the
    // perspective divide is impossible.
    EXPECT_EQ(camera->WorldToScreenPoint(Vector3f(3.0f, 1.0f, 0.0f), &ok), Vector3f::zero);
    EXPECT_FALSE(ok);

    // A clip-to-world whose w vanishes at the conversion's clip depth 0.95.
    camera->SetWorldToCameraMatrix(Matrix4x4f::identity);
    // With an identity view, clip z is 0.95 * z + 1 and clip w is z. Inverted, the world w is clip
    // z - 0.95 * clip w, which is 0.95 - 0.95 = 0 for clip depth 0.95 and w 1.
    Matrix4x4f vanishingW = Matrix4x4f::identity;
    vanishingW.SetRow(2, Vector4f(0.0f, 0.0f, 0.95f, 1.0f));
    vanishingW.SetRow(3, Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
    camera->SetProjectionMatrix(vanishingW);
    EXPECT_EQ(camera->ScreenToWorldPoint(Vector3f(10.0f, 10.0f, 5.0f), &ok), Vector3f::zero);
    EXPECT_FALSE(ok);
    // There is no ok flag on this call, so a failed conversion has to yield a usable ray instead:
    // from the camera's position along +z for this unturned camera.
    const Ray fallback = camera->ScreenPointToRay(Vector3f(10.0f, 10.0f, 0.0f));
    EXPECT_EQ(fallback.origin, camera->GetPosition());
    EXPECT_EQ(fallback.direction, Vector3f(0.0f, 0.0f, 1.0f));

    // One that puts the point on the camera plane (depth 0).
    Matrix4x4f flatDepth = Matrix4x4f::identity;
    // Clip z is z + 0.95, so clip depth 0.95 leads back to z = 0 while w stays 1. The divide works
    // this time, but a point at depth 0 can't be scaled out to the requested depth 5.
    flatDepth.SetRow(2, Vector4f(0.0f, 0.0f, 1.0f, 0.95f));
    camera->SetProjectionMatrix(flatDepth);
    EXPECT_EQ(camera->ScreenToWorldPoint(Vector3f(10.0f, 10.0f, 5.0f), &ok), Vector3f::zero);
    EXPECT_FALSE(ok);
}

TEST_F(Camera_Matrices, ViewportToCameraPointAndFrustumWidth)
{
    Camera* camera = MakeCamera("Main");
    camera->SetOrthographic(true);
    camera->SetAspect(2.0f);
    const Vector3f centre = camera->ViewportToCameraPoint(Vector3f(0.5f, 0.5f, 3.0f));
    ExpectNear(centre, Vector3f(0.0f, 0.0f, 3.0f), 1e-5f);
    const Vector3f corner = camera->ViewportToCameraPoint(Vector3f(1.0f, 1.0f, 3.0f));
    // The default size 5 is half the height and the aspect 2 makes half the width 10, so the
    // viewport corner is at (10, 5). The z given is returned as a positive depth.
    ExpectNear(corner, Vector3f(10.0f, 5.0f, 3.0f), 1e-4f);
    EXPECT_NEAR(camera->GetFrustumWidthAtFar(), 20.0f, 1e-2f);

    camera->SetOrthographic(false);
    camera->SetFieldOfView(90.0f);
    // Needed because the explicit aspect 2 set above would otherwise stay in force.
    camera->SetAspect(640.0f / 480.0f);
    // Width at the far plane: 2 far tan(45) aspect.
    EXPECT_NEAR(camera->GetFrustumWidthAtFar(), 2.0f * 1000.0f * 640.0f / 480.0f, 0.5f);
}

TEST_F(Camera_Matrices, PreviousViewProjectionGoesThroughTheDevicesApiProjection)
{
    RecordingGfxDevice device;
    // Declared after the device: locals are destroyed in reverse order, so the guard goes while
    // the device it refers to still exists.
    ScopedGlobalGfxDevice scope(device);
    Camera* camera = MakeCamera("Main");
    TransformOf(*camera).SetPositionNotify(Vector3f(0.0f, 1.0f, -4.0f));

    // Clip depth 0..1: second row negated, depth row remapped.
    device.ClearCalls();
    camera->SavePreviousViewProjection();
    Matrix4x4f api = camera->GetProjectionMatrix();
    for (int column = 0; column < 4; ++column)
    {
        api.Get(1, column) = -api.Get(1, column);
        // Maps clip z from -w..w to 0..w: with w = 1, -1 becomes 0 and 1 becomes 1. The result is
        // compared bit by bit below, so this expression has to round exactly as the device's own
        // does.
        api.Get(2, column) = 0.5f * api.Get(2, column) + 0.5f * api.Get(3, column);
    }
    EXPECT_TRUE(SameMatrixBits(camera->GetPreviousViewProjection(), api * camera->GetWorldToCameraMatrix()));
    EXPECT_EQ(device.CountCalls(kGfxOp_ToApiProjection), 1);

    // Clip depth -1..1: the projection as it is.
    GetGraphicsCapabilities().clipDepthMinusOneToOne = true;
    camera->SavePreviousViewProjection();
    EXPECT_TRUE(SameMatrixBits(camera->GetPreviousViewProjection(),
                               camera->GetProjectionMatrix() * camera->GetWorldToCameraMatrix()));
}

TEST_F(Camera_Matrices, DeviceHelpersSetPixelProjectionsViewportsAndRestoreMatrices)
{
    RecordingGfxDevice device;
    ScopedGlobalGfxDevice scope(device);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    device.SetCameraViewMatrix(view);
    // Taken by value, since the device's projection is replaced inside the block and this one is
    // needed for comparison afterwards.
    const Matrix4x4f projection = device.GetCameraProjection();
    {
        // Captures the matrices now and puts them back when the block ends, so the braces decide
        // when the restore happens.
        SavedDeviceMatrices saved(device);
        SetScreenPixelProjection(device, 640, 480);
        const Matrix4x4f& p = device.GetCameraProjection();
        EXPECT_FLOAT_EQ(p.Get(0, 0), 2.0f / 640.0f);
        EXPECT_FLOAT_EQ(p.Get(1, 1), 2.0f / 480.0f);
        // The depth planes of the pixel projection lie 101 units apart, as the entry is -2 over
        // their distance.
        EXPECT_FLOAT_EQ(p.Get(2, 2), -2.0f / 101.0f);
        EXPECT_TRUE(device.GetCameraViewMatrix().IsIdentity());
        EXPECT_EQ(device.GetViewportRect(), RectInt(0, 0, 640, 480));
        SetViewportFromRect(device, Rectf{-0.5f, 0.49f, 10.2f, 3.6f});
        // The same rounding as in RoundRectToRectInt: the edges -0.5 and 9.7 become 0 and 10, and
        // 0.49 and 4.09 become 0 and 4.
        EXPECT_EQ(device.GetViewportRect(), RectInt(0, 0, 10, 4));
        SetPixelProjection(device, -1.0f, 1.0f);
        // Scale 2 and offset -1 take x = 0 to -1 and x = 1 to 1, so the whole width is one unit
        // here, although the viewport is 10 pixels wide.
        EXPECT_FLOAT_EQ(device.GetCameraProjection().Get(0, 0), 2.0f);
        EXPECT_FLOAT_EQ(device.GetCameraProjection().Get(0, 3), -1.0f);
    }
    EXPECT_TRUE(SameMatrixBits(device.GetCameraViewMatrix(), view));
    EXPECT_TRUE(SameMatrixBits(device.GetCameraProjection(), projection));
    // The restored camera's frustum planes are the device's clip planes.
    Plane planes[kPlaneFrustumCount];
    ExtractFrustumPlanes(device.GetApiProjection() * device.GetCameraViewMatrix(), planes);
    const Vector4f& left = device.GetBuiltinParamValues().GetVectorParam(kShaderVecQuarnCameraWorldClipPlanes0);
    // Compared without a tolerance, so the planes above must come from the same product, the API
    // projection times the view. The parameter packs the normal into x, y, z and the distance into
    // w.
    EXPECT_EQ(left.x, planes[kPlaneLeft].normal.x);
    EXPECT_EQ(left.w, planes[kPlaneLeft].distance);
}
