// Billboard camera values: the axes a camera's world-to-camera matrix gives,
// the keyword and the three built-in vectors written on a recording device,
// and the saved state that shadow views use.
#include "Runtime/Camera/BillboardCamera.h"

#include <cmath>

#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/Core/Math/FloatConversion.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
// Compares all four parts within 1e-6. At 1.5 pi, about 4.712, neighbouring floats lie about
// 4.8e-7 apart, so an angle passes there with only a step or two of rounding.
void ExpectBillboardVector(const Vector4f& actual, float x, float y, float z, float w)
{
    EXPECT_NEAR(actual.x, x, 1e-6f);
    EXPECT_NEAR(actual.y, y, 1e-6f);
    EXPECT_NEAR(actual.z, z, 1e-6f);
    EXPECT_NEAR(actual.w, w, 1e-6f);
}

// Each test gets its own recording device and keyword mask, so values written by one test cannot
// reach the next.
class Camera_Billboard : public cameratest::CameraTest
{
protected:
    void SetUp() override
    {
        cameratest::CameraTest::SetUp();
        // The lookup has to come before the getter, which returns kInvalidShaderKeyword until
        // InitBillboardRendering has run.
        InitBillboardRendering();
        keyword = GetBillboardFaceCameraPosKeyword();
    }

    // A camera at `position` turned by Euler angles in degrees.
    Camera* MakeTurnedCamera(const Vector3f& position, const Vector3f& eulerDegrees)
    {
        Camera* camera = MakeCamera("Cam");
        Transform& transform = TransformOf(*camera);
        // A camera keeps the view matrix it has built until Camera::TransformChanged runs. A move
        // that did not notify could leave the tests reading the view of the old pose.
        transform.SetPositionNotify(position);
        transform.SetRotationNotify(EulerToQuaternion(eulerDegrees * kDeg2Rad));
        return camera;
    }

    RecordingGfxDevice device;
    ShaderKeywordMask keywords;
    ShaderKeyword keyword = kInvalidShaderKeyword;
};

TEST_F(Camera_Billboard, TheKeywordHasAnIndexOfItsOwn)
{
    // The name is registered at run time, so its index must lie past the built-in keywords. A
    // lower one would share a bit with a built-in keyword, and switching billboards would switch
    // that one too.
    EXPECT_GE(keyword, (int)kBuiltinShaderKeywordCount);
    EXPECT_STREQ(GetShaderKeywordName(keyword), "BILLBOARD_FACE_CAMERA_POS");
}

TEST_F(Camera_Billboard, AnUnrotatedCameraFacesDownMinusZAtThreeQuartersOfATurn)
{
    Camera* camera = MakeTurnedCamera(Vector3f(1.0f, 2.0f, 3.0f), Vector3f(0.0f, 0.0f, 0.0f));
    const Matrix4x4f& view = camera->GetWorldToCameraMatrix();
    // The camera's matrix flips z: its third row is (0, 0, -1).
    ASSERT_FLOAT_EQ(view.Get(2, 2), -1.0f);

    SetBillboardCameraParams(keywords, device.GetBuiltinParamValues(), true, view, camera->GetPosition());

    const BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    // Worked through: v = (0, 0, -1), so cross(v, up) = (1, 0, 0) is the tangent and cross(up, t)
    // = (0, 0, -1) the normal. The angle is atan2(-1, 0) = -pi/2, which becomes 1.5 pi once 2 pi
    // is added.
    ExpectBillboardVector(values.GetVectorParam(kShaderVecQuarnBillboardTangent), 1.0f, 0.0f, 0.0f, 0.0f);
    ExpectBillboardVector(values.GetVectorParam(kShaderVecQuarnBillboardNormal), 0.0f, 0.0f, -1.0f, 0.0f);
    ExpectBillboardVector(values.GetVectorParam(kShaderVecQuarnBillboardCameraParams), 1.0f, 2.0f, 3.0f, 1.5f * kPI);
    EXPECT_TRUE(keywords.IsEnabled(keyword));
}

TEST_F(Camera_Billboard, AxesFollowTheCameraAndStayInOneTurn)
{
    // Yaw about y: the view axis turns in the horizontal plane, the tangent
    // with it; the angle is atan2(-t.x, t.z) moved into [0, 2 pi).
    struct Case
    {
        float yawDegrees;
        Vector3f tangent;
        Vector3f normal;
        float angle;
    };
    // For a yaw of 90 degrees the camera looks along +x, so v = (-1, 0, 0), t = (0, 0, -1) and the
    // angle is atan2(0, -1) = pi. The -90 degree case sits on the seam, where rounding may give
    // either about 0 or about 2 pi.
    const Case cases[] = {
        {90.0f, Vector3f(0.0f, 0.0f, -1.0f), Vector3f(-1.0f, 0.0f, 0.0f), kPI},
        {180.0f, Vector3f(-1.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f), 0.5f * kPI},
        {-90.0f, Vector3f(0.0f, 0.0f, 1.0f), Vector3f(1.0f, 0.0f, 0.0f), 0.0f},
        // Pitched up by 30 degrees: the tangent stays horizontal and unit.
        {0.0f, Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, -1.0f), 1.5f * kPI},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.yawDegrees);
        // The row with yaw 0 doubles as the pitch case, since the unrotated camera has its own
        // test above. A negative pitch turns the view upwards.
        const float pitch = c.yawDegrees == 0.0f ? -30.0f : 0.0f;
        Camera* camera = MakeTurnedCamera(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(pitch, c.yawDegrees, 0.0f));
        const BillboardAxes axes = ComputeBillboardAxes(camera->GetWorldToCameraMatrix());
        EXPECT_NEAR(axes.tangent.x, c.tangent.x, 1e-5f);
        EXPECT_NEAR(axes.tangent.y, c.tangent.y, 1e-5f);
        EXPECT_NEAR(axes.tangent.z, c.tangent.z, 1e-5f);
        EXPECT_NEAR(axes.normal.x, c.normal.x, 1e-5f);
        EXPECT_NEAR(axes.normal.y, c.normal.y, 1e-5f);
        EXPECT_NEAR(axes.normal.z, c.normal.z, 1e-5f);
        // Near 2 pi an angle wraps to 0: compare on the circle.
        const float difference = std::fabs(axes.angle - c.angle);
        // An angle of 6.28318 against an expected 0 differs by almost a full turn, but kTwoPI
        // minus that difference is nearly 0, so the smaller of the two is the true distance.
        EXPECT_LT(std::fmin(difference, kTwoPI - difference), 1e-5f);
        // A tiny negative angle plus 2 pi rounds to 2 pi itself.
        EXPECT_GE(axes.angle, 0.0f);
        EXPECT_LE(axes.angle, kTwoPI);
    }
}

TEST_F(Camera_Billboard, LookingStraightDownOrUpTheTangentIsTheCamerasOwnXAxis)
{
    for (float pitch : {90.0f, -90.0f})
    {
        SCOPED_TRACE(pitch);
        // The yaw of 30 degrees turns the camera's x axis away from the world's x axis, so a
        // fallback to a fixed world axis would fail here.
        Camera* camera = MakeTurnedCamera(Vector3f(0.0f, 5.0f, 0.0f), Vector3f(pitch, 30.0f, 0.0f));
        const Matrix4x4f& view = camera->GetWorldToCameraMatrix();
        const BillboardAxes axes = ComputeBillboardAxes(view);
        EXPECT_FLOAT_EQ(axes.tangent.x, view.Get(0, 0));
        EXPECT_FLOAT_EQ(axes.tangent.y, view.Get(0, 1));
        EXPECT_FLOAT_EQ(axes.tangent.z, view.Get(0, 2));
        EXPECT_NEAR(Magnitude(axes.normal), 1.0f, 1e-5f);
    }

    // The camera's x axis is taken as it stands, not normalised.
    Matrix4x4f scaled;
    // Builds a matrix with first row (0, 0, 2) and third row (0, 1, 0). The view axis is then
    // parallel to up, the cross product is zero and the first row becomes the tangent with its
    // length of 2. The normal is still normalised: cross(up, t) = (2, 0, 0) gives (1, 0, 0).
    scaled.SetIdentity();
    scaled.Get(0, 0) = 0.0f;
    scaled.Get(0, 2) = 2.0f;
    scaled.Get(2, 0) = 0.0f;
    scaled.Get(2, 1) = 1.0f;
    scaled.Get(2, 2) = 0.0f;
    const BillboardAxes axes = ComputeBillboardAxes(scaled);
    EXPECT_FLOAT_EQ(axes.tangent.z, 2.0f);
    EXPECT_NEAR(axes.normal.x, 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(axes.angle, 0.0f);
}

TEST_F(Camera_Billboard, FacingTheViewPlaneClearsTheKeyword)
{
    keywords.Enable(keyword);
    // A second keyword that is on beforehand shows that only the billboard bit is cleared, not the
    // whole mask.
    keywords.Enable(kKeywordSpot);
    Matrix4x4f view;
    // This scale equals the view matrix of an unrotated camera at the origin, so no camera object
    // is needed.
    view.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    SetBillboardCameraParams(keywords, device.GetBuiltinParamValues(), false, view, Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(keywords.IsEnabled(keyword));
    EXPECT_TRUE(keywords.IsEnabled(kKeywordSpot));
}

TEST_F(Camera_Billboard, AStateRestoresWhatItChangedAndNothingElse)
{
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    const Vector4f normal(0.25f, 0.5f, 0.75f, 0.0f);
    const Vector4f tangent(0.0f, 1.0f, 0.0f, 0.0f);
    const Vector4f params(7.0f, 8.0f, 9.0f, 1.0f);
    values.SetVectorParam(kShaderVecQuarnBillboardNormal, normal);
    values.SetVectorParam(kShaderVecQuarnBillboardTangent, tangent);
    values.SetVectorParam(kShaderVecQuarnBillboardCameraParams, params);
    keywords.Enable(keyword);

    // Never set: ending the state leaves later changes alone.
    {
        // The state saves the keyword as on and the normal as (0.25, 0.5, 0.75, 0). If its end
        // restored without checking that Set ran, both expectations after the block would fail.
        BillboardCameraState state(keywords, values);
        keywords.Disable(keyword);
        values.SetVectorParam(kShaderVecQuarnBillboardNormal, Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
        EXPECT_FALSE(state.IsModified());
    }
    EXPECT_FALSE(keywords.IsEnabled(keyword));
    ExpectBillboardVector(values.GetVectorParam(kShaderVecQuarnBillboardNormal), 1.0f, 1.0f, 1.0f, 1.0f);

    // The block above left the normal at all ones and the keyword off. Both go back to their first
    // values before the next state saves them; tangent and parameters were not touched.
    values.SetVectorParam(kShaderVecQuarnBillboardNormal, normal);
    keywords.Enable(keyword);
    {
        // A shadow view: its own values while the state lives.
        BillboardCameraState state(keywords, values);
        Matrix4x4f view;
        view.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        state.Set(false, view, Vector3f(1.0f, 2.0f, 3.0f));
        EXPECT_FALSE(keywords.IsEnabled(keyword));
        ExpectBillboardVector(values.GetVectorParam(kShaderVecQuarnBillboardCameraParams), 1.0f, 2.0f, 3.0f, 1.5f * kPI);
    }
    EXPECT_TRUE(keywords.IsEnabled(keyword));
    // Set overwrote all three vectors, so each is checked against the value stored before the
    // state was made.
    ExpectBillboardVector(values.GetVectorParam(kShaderVecQuarnBillboardNormal), normal.x, normal.y, normal.z, normal.w);
    ExpectBillboardVector(values.GetVectorParam(kShaderVecQuarnBillboardTangent), tangent.x, tangent.y, tangent.z, tangent.w);
    ExpectBillboardVector(values.GetVectorParam(kShaderVecQuarnBillboardCameraParams), params.x, params.y, params.z, params.w);
}
}  // namespace
