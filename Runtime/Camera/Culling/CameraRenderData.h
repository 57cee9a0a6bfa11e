#pragma once

// CameraRenderData: the snapshot of one culled camera that shadow-caster
// culling and shadow-map rendering read on job threads, so that jobs never
// touch the Camera object (matrices, planes, the shadow distance and shadow
// cull sphere, projection values). Made by camera culling in job-temporary
// memory only when the request culls lights and shadows; read-only once
// filled; released with the culling results.
//
// Also here: the shadow cull sphere and the shadow fade values the render
// loops use. The shadow settings come from the current quality level
// (shadowDistance, shadowProjection); with no quality settings loaded the
// shadow distance is 0 and the projection is close fit (no sphere).

#include <cstdint>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Geometry/Plane.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"

class Camera;
struct CullingParameters;

struct CameraRenderData
{
    Matrix4x4f cameraToWorld;
    // Inverse of cullingWorldToClip.
    Matrix4x4f clipToWorld;
    // The world-to-clip matrix shadow culling uses: the camera's own, or a
    // standard projection rebuilt when the camera's frustum is oblique.
    Matrix4x4f cullingWorldToClip;
    Matrix4x4f worldToClip;
    // Written only for stereo culling.
    Matrix4x4f stereoWorldToClip[2];
    Matrix4x4f projection;
    Matrix4x4f cullingMatrix;
    uint32_t cullingMask;
    Vector3f position;
    Vector3f viewDir;
    float pixelWidth;
    float pixelHeight;
    bool stereo;
    bool orthographic;
    float orthographicSize;
    float viewportHeight;
    float eyeDepth;
    // Far plane at farClip.
    Plane cameraPlanes[6];
    // Far plane at shadowDistance.
    Plane shadowPlanes[6];
    Vector3f sphereCenter;
    float sphereRadius;
    float sphereRadiusSq;
    bool hasSphere;
    float shadowDistance;
    float projectionNear;
    float projectionFar;
    float nearClip;
    float farClip;
    float fieldOfView;
    float aspect;
    float farPlaneScale;
    float layerCullDistances[32];
    bool layerCullSpherical;
    InstanceID replacementShader;
    int32_t replacementTag;
    const CullingParameters* cullingParameters;
};

// Fills every field for the camera (stereo as given).
void FillCameraRenderData(const Camera& camera, InstanceID replacementShader, int32_t replacementTag,
                          const CullingParameters* parameters, bool stereo, CameraRenderData& out);

// The fraction of the shadow distance the cull sphere moves forward: 0.4
// orthographic, else 0.4 x (1 - fov / 180) clamped to [0, 0.4].
float ShadowSphereForwardFraction(bool orthographic, float fieldOfView);
// With stable-fit shadow projection (the quality level's shadowProjection
// not 0): centre = position + forward x k x d, radius = (1 - k) x d with d
// the shadow distance; true. Close fit: false, outputs untouched.
bool ComputeShadowCullSphere(const Camera& camera, Vector3f& outCenter, float& outRadius);
// The fade centre: {x, y, z, 1} for the cull sphere's centre, {camera
// position, 0} without one; both distances the shadow distance unless the
// sphere gives the radius.
bool ComputeShadowFadeCenter(const Camera& camera, float outCenter[4], float& outShadowDistance, float& outRadius);
// 1 - strength, farClip / d, 1 / (0.2 d), -(r - 0.2 d) / (0.2 d); for r <= 0
// the last three are +infinity, 0 and 1.
void ComputeLightShadowFadeParams(const Camera& camera, float outParams[4], float strength, float shadowDistance,
                                  float sphereRadius);
// min(far clip, the quality level's shadow distance).
float GetCameraShadowDistance(const Camera& camera);
