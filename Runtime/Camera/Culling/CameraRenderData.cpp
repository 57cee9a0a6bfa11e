/*
 * Turns a live camera into the flat snapshot that shadow culling reads, and derives the shadow
 * distance, the shadow cull sphere and the shadow fade values. FillCameraRenderData copies the
 * plain camera values first, then builds the matrices, then the planes from those matrices, then
 * the sphere, so later steps read fields that earlier ones wrote into the output. The sphere and
 * the fade centre both take their distance from GetCameraShadowDistance, which keeps culling and
 * fading in step. No state is kept between calls: the quality level is read afresh each time.
 */
#include "Runtime/Camera/Culling/CameraRenderData.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Core/Geometry/CullingGeometry.h"
#include "Runtime/Player/Services/QualitySettings.h"

namespace
{
// The camera looks down its negative z axis, so one multiply both flips and normalises that axis.
// An axis no longer than 1e-5 gives the zero vector instead of a division by almost nothing.
Vector3f ViewDirection(const Matrix4x4f& cameraToWorld)
{
    const Vector3f back = cameraToWorld.GetAxisZ();
    const float length = Magnitude(back);
    return length > 1e-5f ? back * (-1.0f / length) : Vector3f(0.0f, 0.0f, 0.0f);
}

int32_t CurrentShadowProjection()
{
    QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? quality->GetCurrent().shadowProjection : 0;
}

// The orthographic size is half the view height, and the aspect widens it: size 5 with aspect 2
// spans x from -10 to 10 and y from -5 to 5.
Matrix4x4f StandardProjection(bool orthographic, float orthographicSize, float zNear, float zFar, float fieldOfView,
                              float aspect)
{
    Matrix4x4f projection;
    if (orthographic)
        projection.SetOrtho(-orthographicSize * aspect, orthographicSize * aspect, -orthographicSize, orthographicSize,
                            zNear, zFar);
    else
        projection.SetPerspective(fieldOfView, aspect, zNear, zFar);
    return projection;
}
}  // namespace

float GetCameraShadowDistance(const Camera& camera)
{
    const float quality = GetCurrentQualityLevelValue();
    return camera.GetFar() < quality ? camera.GetFar() : quality;
}

float ShadowSphereForwardFraction(bool orthographic, float fieldOfView)
{
    if (orthographic)
        return 0.4f;
    const float f = 1.0f - fieldOfView / 180.0f;
    if (f < 0.0f)
        return 0.0f;
    if (f > 1.0f)
        return 0.4f;
    // A field of view of 60 gives f = 0.667 and a fraction of about 0.267; the wider the view, the
    // closer the sphere stays to the camera.
    return 0.4f * f;
}

bool ComputeShadowCullSphere(const Camera& camera, Vector3f& outCenter, float& outRadius)
{
    // Leaves before either output is written. Both callers in this file preset the centre and
    // radius and rely on those values surviving a false result.
    if (CurrentShadowProjection() == 0)
        return false;
    const float d = GetCameraShadowDistance(camera);
    const float k = ShadowSphereForwardFraction(camera.GetOrthographic(), camera.GetFieldOfView());
    const Vector3f forward = camera.GetCameraToWorldMatrix().GetAxisZ() * -1.0f;
    outCenter = camera.GetPosition() + forward * (k * d);
    // Offset and radius add up to d, so with a unit forward vector the sphere just reaches the
    // shadow distance on the view axis: d = 1000 and k = 0.4 put the centre at 400 with radius
    // 600.
    outRadius = (1.0f - k) * d;
    return true;
}

bool ComputeShadowFadeCenter(const Camera& camera, float outCenter[4], float& outShadowDistance, float& outRadius)
{
    const float d = GetCameraShadowDistance(camera);
    outShadowDistance = d;
    // Fallback for close fit; the sphere call below replaces it only when there is a sphere.
    outRadius = d;
    Vector3f center = camera.GetPosition();
    const bool sphere = ComputeShadowCullSphere(camera, center, outRadius);
    outCenter[0] = center.x;
    outCenter[1] = center.y;
    outCenter[2] = center.z;
    outCenter[3] = sphere ? 1.0f : 0.0f;
    return sphere;
}

void ComputeLightShadowFadeParams(const Camera& camera, float outParams[4], float strength, float shadowDistance,
                                  float sphereRadius)
{
    outParams[0] = 1.0f - strength;
    if (sphereRadius > 0.0f)
    {
        const float band = 0.2f * shadowDistance;
        outParams[1] = camera.GetFar() / shadowDistance;
        outParams[2] = 1.0f / band;
        // Scale and offset form a ramp over the last fifth of the shadow distance, ending at the
        // sphere's edge. Distance 100 and radius 80 give band 20, scale 0.05 and offset -3, so 60
        // maps to 0 and 80 to 1.
        outParams[3] = -(sphereRadius - band) / band;
    }
    else
    {
        outParams[1] = std::numeric_limits<float>::infinity();
        outParams[2] = 0.0f;
        outParams[3] = 1.0f;
    }
}

void FillCameraRenderData(const Camera& camera, InstanceID replacementShader, int32_t replacementTag,
                          const CullingParameters* parameters, bool stereo, CameraRenderData& out)
{
    // Zeroing first gives the padding, and the stereo matrices of a non-stereo camera, defined
    // contents.
    std::memset(static_cast<void*>(&out), 0, sizeof(out));
    const Rectf pixelRect = camera.GetPixelRect();
    out.pixelWidth = pixelRect.width;
    out.pixelHeight = pixelRect.height;
    out.shadowDistance = GetCameraShadowDistance(camera);
    out.cameraToWorld = camera.GetCameraToWorldMatrix();
    out.position = camera.GetPosition();
    out.viewDir = ViewDirection(out.cameraToWorld);
    out.cullingMatrix = camera.GetCullingMatrix();
    out.cullingMask = camera.GetCullingMask();
    out.stereo = stereo;
    out.orthographic = camera.GetOrthographic();
    out.orthographicSize = camera.GetOrthographicSize();
    out.viewportHeight = std::trunc(pixelRect.height);
    out.projectionNear = camera.GetProjectionNear();
    out.projectionFar = camera.GetProjectionFar();
    out.nearClip = camera.GetNear();
    out.farClip = camera.GetFar();
    out.fieldOfView = camera.GetFieldOfView();
    out.aspect = camera.GetAspect();
    out.farPlaneScale = out.shadowDistance / out.projectionFar;
    out.eyeDepth = Dot(out.position, out.viewDir);

    out.worldToClip = camera.GetWorldToClipMatrix();
    out.cullingWorldToClip = out.worldToClip;
    InvertMatrix4x4Full(out.worldToClip, out.clipToWorld);

    // An oblique frustum (a near plane that is not parallel to the far one)
    // culls shadows with the standard projection instead.
    Vector3f corners[8];
    GetFrustumCorners(out.clipToWorld, corners);
    const float scale = out.projectionFar / out.projectionNear;
    bool fits = true;
    for (int i = 0; i < 4; ++i)
    {
        // In a regular perspective frustum a far corner lies on the ray from the camera through
        // its near corner, far / near times as far out. The test compares squared lengths, so 0.01
        // allows an error of a tenth of the edge from near to far corner.
        const Vector3f predicted = out.position + (corners[i] - out.position) * scale;
        const Vector3f error = predicted - corners[i + 4];
        const Vector3f span = corners[i + 4] - corners[i];
        if (Dot(error, error) > 0.01f * Dot(span, span))
            fits = false;
    }
    if (!fits)
    {
        const Matrix4x4f projection = StandardProjection(out.orthographic, out.orthographicSize, out.nearClip,
                                                         out.farClip, out.fieldOfView, out.aspect);
        out.cullingWorldToClip = projection * camera.GetWorldToCameraMatrix();
        // Inverted again because clipToWorld must match cullingWorldToClip; worldToClip keeps the
        // camera's own matrix.
        InvertMatrix4x4Full(out.cullingWorldToClip, out.clipToWorld);
    }
    if (stereo)
    {
        // No stereo device exists: both eyes see the camera's own matrix.
        out.stereoWorldToClip[0] = out.worldToClip;
        out.stereoWorldToClip[1] = out.worldToClip;
    }
    out.projection = StandardProjection(out.orthographic, out.orthographicSize, out.projectionNear,
                                        out.projectionFar, out.fieldOfView, out.aspect);

    ExtractFrustumPlanes(out.cullingWorldToClip, out.shadowPlanes);
    Matrix4x4f cameraToWorld;
    InvertMatrix4x4Full(camera.GetWorldToCameraMatrix(), cameraToWorld);
    const Vector3f forward = ViewDirection(cameraToWorld);
    const float depth = Dot(forward, out.position);
    // The near and far planes from the matrix are replaced, leaving its four side planes. Points
    // inside give a positive value: a camera at z = 5 looking along +z with near 0.3 gets near
    // distance -5.3, and shadow distance 40 gives far distance 45.
    out.shadowPlanes[kPlaneNear].normal = forward;
    out.shadowPlanes[kPlaneNear].distance = -(depth + out.nearClip);
    out.shadowPlanes[kPlaneFar].normal = forward * -1.0f;
    out.shadowPlanes[kPlaneFar].distance = depth + out.shadowDistance;
    for (int i = 0; i < 6; ++i)
        out.cameraPlanes[i] = out.shadowPlanes[i];
    out.cameraPlanes[kPlaneFar].distance = out.eyeDepth + out.farClip;

    out.sphereCenter = Vector3f(0.0f, 0.0f, 0.0f);
    // Stands in for "no limit" when there is no sphere; its square, 1e30, still fits in a float.
    out.sphereRadius = 1e15f;
    out.hasSphere = ComputeShadowCullSphere(camera, out.sphereCenter, out.sphereRadius);
    out.sphereRadiusSq = out.sphereRadius * out.sphereRadius;

    std::memcpy(out.layerCullDistances, camera.GetLayerCullDistances(), sizeof(out.layerCullDistances));
    out.layerCullSpherical = camera.GetLayerCullSpherical();
    out.replacementShader = replacementShader;
    out.replacementTag = replacementTag;
    // Only the pointer is stored, so the parameters must outlive the use of this snapshot.
    out.cullingParameters = parameters;
}
