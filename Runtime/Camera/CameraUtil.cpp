/*
 * Turns rectangles and matrices into pixel viewports, frustum planes and projections, and writes
 * them to the graphics device. Viewports go through one rounding function, so neighbouring areas
 * share their edges. The projection setters do not call UpdateDeviceFrustumPlanes; code that tests
 * against the stored planes afterwards has to call it. The two saver classes copy matrices on
 * construction and, in Restore or else in the destructor, write them back and refresh those
 * planes.
 */
#include "Runtime/Camera/CameraUtil.h"

#include <cmath>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"

namespace
{
// Rounds to the nearest integer, halves up: truncation of v + 0.5, with the
// truncation of a negative sum taken downwards.
int RoundHalfUp(float value)
{
    const float sum = value + 0.5f;
    // A cast drops the fraction towards zero, which would move a negative sum up. Taking off
    // almost one first moves it down instead: -1.7 gives the sum -1.2, then about -2.2, then -2.
    return sum >= 0.0f ? static_cast<int>(sum) : static_cast<int>(sum - 0.99999994f);
}

// Truncated to an unsigned value; negative values give 0.
int TruncateToUnsigned(float value)
{
    // Written as a negated comparison so that NaN gives 0 too.
    if (!(value > 0.0f))
        return 0;
    // Converting a float beyond the range of int is undefined, so large values stop at the largest
    // int.
    if (value >= 2147483647.0f)
        return 2147483647;
    return static_cast<int>(value);
}

// A point p is inside where Dot(normal, p) + distance >= 0. The clip condition -w <= x gives row3
// + row0, and x <= w gives row3 - row0; sign picks between them. For an identity matrix the left
// plane is (1, 0, 0) with distance 1, so x >= -1.
Plane MakePlane(const Vector4f& row3, const Vector4f& row, float sign)
{
    Plane plane;
    plane.normal = Vector3f(row3.x + sign * row.x, row3.y + sign * row.y, row3.z + sign * row.z);
    plane.distance = row3.w + sign * row.w;
    const float length = Magnitude(plane.normal);
    // A zero normal is left as it is, which avoids a division by zero. The distance is scaled with
    // the normal, otherwise the plane would move.
    if (length > 0.0f)
    {
        const float inverse = 1.0f / length;
        plane.normal = plane.normal * inverse;
        plane.distance *= inverse;
    }
    return plane;
}
}  // namespace

RectInt RoundRectToRectInt(const Rectf& rect)
{
    const int x = RoundHalfUp(rect.x);
    const int y = RoundHalfUp(rect.y);
    // The size comes from rounded edges, not from a rounded width. With x = 0.4 and width 10.2 the
    // edges are 0 and 11, so the width is 11, and a neighbour starting at 10.6 also starts at 11.
    const int right = TruncateToUnsigned(rect.x + rect.width + 0.5f);
    const int top = TruncateToUnsigned(rect.y + rect.height + 0.5f);
    return RectInt(x, y, right - x, top - y);
}

void ExtractFrustumPlanes(const Matrix4x4f& clip, Plane outPlanes[kPlaneFrustumCount])
{
    const Vector4f r0 = clip.GetRow(0);
    const Vector4f r1 = clip.GetRow(1);
    const Vector4f r2 = clip.GetRow(2);
    const Vector4f r3 = clip.GetRow(3);
    outPlanes[kPlaneLeft] = MakePlane(r3, r0, 1.0f);
    outPlanes[kPlaneRight] = MakePlane(r3, r0, -1.0f);
    outPlanes[kPlaneBottom] = MakePlane(r3, r1, 1.0f);
    outPlanes[kPlaneTop] = MakePlane(r3, r1, -1.0f);
    outPlanes[kPlaneNear] = MakePlane(r3, r2, 1.0f);
    outPlanes[kPlaneFar] = MakePlane(r3, r2, -1.0f);
}

void UpdateDeviceFrustumPlanes(GfxDevice& device)
{
    // Including the view matrix puts the planes in world space.
    const Matrix4x4f clip = device.GetApiProjection() * device.GetCameraViewMatrix();
    Plane planes[kPlaneFrustumCount];
    ExtractFrustumPlanes(clip, planes);
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    for (int i = 0; i < kPlaneFrustumCount; ++i)
    {
        // Relies on the six parameters having consecutive values in the same order as
        // FrustumPlane.
        values.SetVectorParam(static_cast<BuiltinVectorParam>(kShaderVecQuarnCameraWorldClipPlanes0 + i),
                              Vector4f(planes[i].normal, planes[i].distance));
    }
}

void SetPixelCorrectProjection(GfxDevice& device, const Rectf& rect, bool setView, bool flip)
{
    Matrix4x4f projection;
    projection.SetOrtho(rect.x, rect.x + rect.width, rect.y, rect.y + rect.height, -1.0f, 100.0f);
    if (GetGraphicsCapabilities().usesHalfTexelOffset)
    {
        // Element (0, 0) is 2 / width, the size of one pixel in clip space, so half of it is half
        // a pixel: 0.005 for a width of 200.
        projection.Get(0, 3) -= 0.5f * projection.Get(0, 0);
        projection.Get(1, 3) += (flip ? 0.5f : -0.5f) * projection.Get(1, 1);
    }
    device.SetCameraProjection(projection);
    if (setView)
        device.SetCameraViewMatrix(Matrix4x4f::identity);
}

void SetScreenPixelProjection(GfxDevice& device, int32_t screenWidth, int32_t screenHeight)
{
    const Rectf screen{0.0f, 0.0f, static_cast<float>(screenWidth), static_cast<float>(screenHeight)};
    SetViewportFromRect(device, screen);
    SetPixelCorrectProjection(device, screen, true, false);
}

void SetPixelProjection(GfxDevice& device, float zNear, float zFar)
{
    float left = 0.0f;
    float bottom = 0.0f;
    if (GetGraphicsCapabilities().usesHalfTexelOffset)
    {
        const RectInt viewport = device.GetViewportRect();
        // An empty viewport leaves the shift at 0 instead of dividing by zero. The viewport must
        // be set before this function is called, as the shift is measured in its pixels.
        if (viewport.width > 0)
            left = 0.5f / static_cast<float>(viewport.width);
        if (viewport.height > 0)
            bottom = -0.5f / static_cast<float>(viewport.height);
    }
    Matrix4x4f projection;
    projection.SetOrtho(left, left + 1.0f, bottom, bottom + 1.0f, zNear, zFar);
    device.SetCameraProjection(projection);
    device.SetCameraViewMatrix(Matrix4x4f::identity);
}

void SetViewportFromRect(GfxDevice& device, const Rectf& rect)
{
    const RectInt pixels = RoundRectToRectInt(rect);
    device.SetViewportRect(pixels.x, pixels.y, pixels.width, pixels.height);
}

SavedDeviceMatrices::SavedDeviceMatrices(GfxDevice& device)
    : m_Device(device),
      m_View(device.GetCameraViewMatrix()),
      m_Model(device.GetModelMatrix()),
      m_Projection(device.GetCameraProjection()),
      m_Restored(false)
{
}

SavedDeviceMatrices::~SavedDeviceMatrices()
{
    // After an explicit Restore the destructor does nothing, so matrices set in between survive.
    if (!m_Restored)
        Restore();
}

void SavedDeviceMatrices::Restore()
{
    m_Restored = true;
    m_Device.SetCameraProjection(m_Projection);
    m_Device.SetCameraViewMatrix(m_View);
    m_Device.SetModelMatrix(m_Model);
    // Comes last, because the planes are computed from the projection and view just written.
    UpdateDeviceFrustumPlanes(m_Device);
}

SavedCameraMatrices::SavedCameraMatrices(GfxDevice& device)
    : m_Device(device),
      m_View(device.GetCameraViewMatrix()),
      m_Projection(device.GetCameraProjection()),
      m_Restored(false)
{
}

SavedCameraMatrices::~SavedCameraMatrices()
{
    if (!m_Restored)
        Restore();
}

// The model matrix stays as the code in between left it.
void SavedCameraMatrices::Restore()
{
    m_Restored = true;
    m_Device.SetCameraProjection(m_Projection);
    m_Device.SetCameraViewMatrix(m_View);
    UpdateDeviceFrustumPlanes(m_Device);
}
