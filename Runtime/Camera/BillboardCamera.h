#pragma once

// What billboard shaders read of the camera they are drawn for: three
// built-in vectors of the graphics device, "quarn_BillboardNormal" (n, 0),
// "quarn_BillboardTangent" (t, 0) and "quarn_BillboardCameraParams" (camera
// position, billboard angle in radians), and the keyword
// "BILLBOARD_FACE_CAMERA_POS" of the pass keywords (billboards turn to the
// camera's position rather than to its view plane).
//
// The camera sets them for every camera it renders; shadow views set their
// own inside a BillboardCameraState, which puts the camera's values back
// when it ends. Main thread only.

#include <cstdint>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"

class BuiltinShaderParamValues;
struct ShaderKeywordMask;

// Looks up the keyword index of "BILLBOARD_FACE_CAMERA_POS" (registering the
// name); run once by the engine's start-up pass. Calling it again looks the
// name up anew (after the keyword registry was rebuilt).
void InitBillboardRendering();
// The index InitBillboardRendering found; kInvalidShaderKeyword before.
int32_t GetBillboardFaceCameraPosKeyword();

struct BillboardAxes
{
    Vector3f tangent;
    Vector3f normal;
    float angle;  // radians, in [0, 2 pi] (2 pi only by rounding)
};

// The billboard axes of a world-to-camera matrix: v is its third row (the
// camera's z axis in world space), t = normalize(cross(v, up)) with up
// (0, 1, 0); when that cross product is (nearly) zero - the camera looks
// straight up or down - t is the matrix's first row as it is (the camera's x
// axis). n = normalize(cross(up, t)); angle = atan2(-t.x, t.z), with 2 pi
// added when it is negative.
BillboardAxes ComputeBillboardAxes(const Matrix4x4f& worldToCamera);

// Turns the keyword on or off by faceCameraPosition and writes the three
// vectors for the camera.
void SetBillboardCameraParams(ShaderKeywordMask& keywords, BuiltinShaderParamValues& builtins,
                              bool faceCameraPosition, const Matrix4x4f& worldToCamera,
                              const Vector3f& cameraPosition);

// Saves the keyword bit and the three vectors when made; Set writes new
// values; Restore (also run when the state ends) puts the saved ones back
// only when Set ran.
class BillboardCameraState
{
public:
    BillboardCameraState(ShaderKeywordMask& keywords, BuiltinShaderParamValues& builtins);
    ~BillboardCameraState() { Restore(); }

    BillboardCameraState(const BillboardCameraState&) = delete;
    BillboardCameraState& operator=(const BillboardCameraState&) = delete;

    void Set(bool faceCameraPosition, const Matrix4x4f& worldToCamera, const Vector3f& cameraPosition);
    void Restore();
    bool IsModified() const { return m_Modified; }

private:
    ShaderKeywordMask& m_Keywords;
    BuiltinShaderParamValues& m_Builtins;
    Vector4f m_Normal;
    Vector4f m_Tangent;
    Vector4f m_CameraParams;
    bool m_KeywordWasOn;
    bool m_Modified;
};
