/*
 * Derives an upright billboard basis from a view matrix and publishes it, with the camera position
 * and a keyword choosing whether billboards face that position, as built-in shader parameters. The
 * keyword index is looked up once and shared by the setter and the state object. That object
 * captures the keyword and three vectors when constructed, overwrites them through Set, and puts
 * them back in Restore.
 */
#include "Runtime/Camera/BillboardCamera.h"

#include <cmath>

#include "Runtime/Core/Math/FloatConversion.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
ShaderKeyword s_FaceCameraPosKeyword = kInvalidShaderKeyword;
// Kept apart from the index so that a lookup yielding an invalid keyword is not repeated on each
// call.
bool s_KeywordLookedUp = false;

void InitBillboardRenderingEntry(void*)
{
    InitBillboardRendering();
}

// The constant exists for its initializer, which registers the start-up entry during static
// initialization.
[[maybe_unused]] const int s_BillboardInitRegistered =
    RegisterRuntimeInitCleanupStatic(0, &InitBillboardRenderingEntry, nullptr, 0, nullptr);

// Squared length under which the view axis counts as parallel to up.
const float kParallelEpsilon = 0.000001f;
}  // namespace

void InitBillboardRendering()
{
    s_FaceCameraPosKeyword = GetShaderKeywordIndex("BILLBOARD_FACE_CAMERA_POS");
    s_KeywordLookedUp = true;
}

int32_t GetBillboardFaceCameraPosKeyword()
{
    // A program that never ran the start-up pass (tools, tests) looks the
    // keyword up on first use.
    if (!s_KeywordLookedUp)
        InitBillboardRendering();
    return s_FaceCameraPosKeyword;
}

BillboardAxes ComputeBillboardAxes(const Matrix4x4f& worldToCamera)
{
    // Row 2 of the view matrix is the camera's z axis in world space.
    const Vector3f view(worldToCamera.Get(2, 0), worldToCamera.Get(2, 1), worldToCamera.Get(2, 2));
    const Vector3f up(0.0f, 1.0f, 0.0f);

    BillboardAxes axes;
    // The cross product with up is (-view.z, 0, view.x), so the tangent is horizontal. It shrinks
    // to zero as the view nears vertical, where normalizing would be meaningless; the camera's x
    // axis, row 0, then stands in.
    Vector3f tangent = Cross(view, up);
    if (SqrMagnitude(tangent) <= kParallelEpsilon)
        tangent = Vector3f(worldToCamera.Get(0, 0), worldToCamera.Get(0, 1), worldToCamera.Get(0, 2));
    else
        tangent = Normalize(tangent);
    axes.tangent = tangent;
    axes.normal = Normalize(Cross(up, tangent));

    // atan2 can return a negative angle, which a full turn makes positive. For view (0, 0, -1) the
    // tangent is (1, 0, 0), atan2(-1, 0) gives -π/2, and the stored angle is 3π/2.
    float angle = std::atan2(-tangent.x, tangent.z);
    if (angle < 0.0f)
        angle += kTwoPI;
    axes.angle = angle;
    return axes;
}

void SetBillboardCameraParams(ShaderKeywordMask& keywords, BuiltinShaderParamValues& builtins,
                              bool faceCameraPosition, const Matrix4x4f& worldToCamera,
                              const Vector3f& cameraPosition)
{
    // The keyword is written in both cases, so an earlier camera's choice cannot linger in the
    // mask.
    const ShaderKeyword keyword = GetBillboardFaceCameraPosKeyword();
    if (faceCameraPosition)
        keywords.Enable(keyword);
    else
        keywords.Disable(keyword);

    const BillboardAxes axes = ComputeBillboardAxes(worldToCamera);
    builtins.SetVectorParam(kShaderVecQuarnBillboardNormal,
                            Vector4f(axes.normal.x, axes.normal.y, axes.normal.z, 0.0f));
    builtins.SetVectorParam(kShaderVecQuarnBillboardTangent,
                            Vector4f(axes.tangent.x, axes.tangent.y, axes.tangent.z, 0.0f));
    // The angle travels in w beside the position.
    builtins.SetVectorParam(kShaderVecQuarnBillboardCameraParams,
                            Vector4f(cameraPosition.x, cameraPosition.y, cameraPosition.z, axes.angle));
}

BillboardCameraState::BillboardCameraState(ShaderKeywordMask& keywords, BuiltinShaderParamValues& builtins)
    : m_Keywords(keywords),
      m_Builtins(builtins),
      m_Normal(builtins.GetVectorParam(kShaderVecQuarnBillboardNormal)),
      m_Tangent(builtins.GetVectorParam(kShaderVecQuarnBillboardTangent)),
      m_CameraParams(builtins.GetVectorParam(kShaderVecQuarnBillboardCameraParams)),
      m_KeywordWasOn(keywords.IsEnabled(GetBillboardFaceCameraPosKeyword())),
      m_Modified(false)
{
}

void BillboardCameraState::Set(bool faceCameraPosition, const Matrix4x4f& worldToCamera,
                               const Vector3f& cameraPosition)
{
    // Set does not capture again, so after several calls Restore still returns to the values seen
    // at construction.
    SetBillboardCameraParams(m_Keywords, m_Builtins, faceCameraPosition, worldToCamera, cameraPosition);
    m_Modified = true;
}

void BillboardCameraState::Restore()
{
    // Without a Set since the last Restore there is nothing to undo, and changes made by others
    // are left alone.
    if (!m_Modified)
        return;
    const ShaderKeyword keyword = GetBillboardFaceCameraPosKeyword();
    if (m_KeywordWasOn)
        m_Keywords.Enable(keyword);
    else
        m_Keywords.Disable(keyword);
    m_Builtins.SetVectorParam(kShaderVecQuarnBillboardNormal, m_Normal);
    m_Builtins.SetVectorParam(kShaderVecQuarnBillboardTangent, m_Tangent);
    m_Builtins.SetVectorParam(kShaderVecQuarnBillboardCameraParams, m_CameraParams);
    m_Modified = false;
}
