#pragma once

// Geometry and device-matrix helpers shared by the camera and the render
// code around it: rounding a float rectangle to pixels, frustum planes from a
// matrix, pixel-exact projections on the graphics device, and scoped saves
// of the device's matrices. Main thread (the device is used by one thread).

#include "Runtime/Core/Geometry/Plane.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Transform/RectTransform.h"

class GfxDevice;

enum FrustumPlane
{
    kPlaneLeft = 0,
    kPlaneRight = 1,
    kPlaneBottom = 2,
    kPlaneTop = 3,
    kPlaneNear = 4,
    kPlaneFar = 5,
    kPlaneFrustumCount = 6,
};

// x and y rounded to the nearest integer (halves up); the far edges rounded
// the same way and the size taken between them, so adjacent rectangles stay
// adjacent. Far edges below 0 give 0.
RectInt RoundRectToRectInt(const Rectf& rect);

// The six planes of the frustum a clip matrix describes, in the order left,
// right, bottom, top, near, far; each normalised.
void ExtractFrustumPlanes(const Matrix4x4f& clip, Plane outPlanes[kPlaneFrustumCount]);

// After the camera matrices on the device changed: the planes of (API
// projection x view) are stored in the device's built-in camera values
// ("quarn_CameraWorldClipPlanes0" to "5") for later plane tests.
void UpdateDeviceFrustumPlanes(GfxDevice& device);

// Orthographic projection over the rectangle in pixels (near -1, far 100),
// shifted by half a texel on devices that need it (the y shift follows the
// flip flag); with setView also an identity view matrix.
void SetPixelCorrectProjection(GfxDevice& device, const Rectf& rect, bool setView, bool flip);
// Viewport: the whole screen (rounded), then a pixel-correct projection of
// it with an identity view.
void SetScreenPixelProjection(GfxDevice& device, int32_t screenWidth, int32_t screenHeight);
// Orthographic projection of the unit square with the given near and far
// (shifted by half a texel of the current viewport where needed); identity
// view matrix.
void SetPixelProjection(GfxDevice& device, float zNear, float zFar);
// The device viewport becomes RoundRectToRectInt(rect).
void SetViewportFromRect(GfxDevice& device, const Rectf& rect);

// Records the device's view, model and projection matrices; Restore (or the
// destructor, once) puts them back and refreshes the frustum planes.
class SavedDeviceMatrices
{
public:
    explicit SavedDeviceMatrices(GfxDevice& device);
    ~SavedDeviceMatrices();
    SavedDeviceMatrices(const SavedDeviceMatrices&) = delete;
    SavedDeviceMatrices& operator=(const SavedDeviceMatrices&) = delete;

    void Restore();

private:
    GfxDevice& m_Device;
    Matrix4x4f m_View;
    Matrix4x4f m_Model;
    Matrix4x4f m_Projection;
    bool m_Restored;
};

// The same for the view and projection matrices only.
class SavedCameraMatrices
{
public:
    explicit SavedCameraMatrices(GfxDevice& device);
    ~SavedCameraMatrices();
    SavedCameraMatrices(const SavedCameraMatrices&) = delete;
    SavedCameraMatrices& operator=(const SavedCameraMatrices&) = delete;

    void Restore();

private:
    GfxDevice& m_Device;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
    bool m_Restored;
};
