#pragma once

// What one culling hands to its jobs: CullingParameters (the camera's planes,
// culling mask, per-layer distances and LOD parameters, read by the
// scene-culling jobs) and SceneCullingParameters (the five node lists, the
// LOD data, the flags and the replacement shader, read by the scene culling,
// light culling and shadow-caster culling). Both are filled on the main
// thread before any job that reads them is scheduled and are read-only
// afterwards.

#include <cstdint>

#include "Runtime/Camera/Culling/CullingTypes.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Geometry/Plane.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"

// What the LOD selection needs of a culling camera.
struct LODParameters
{
    bool orthographic;
    Vector3f cameraPosition;
    // Degrees.
    float fieldOfView;
    float orthographicSize;
    // Height of the camera's pixel rect, as an integer.
    int32_t cameraPixelHeight;
};

enum LayerCullDistanceMode : int32_t
{
    // Each value is a far-plane distance term (b + the layer's distance).
    kLayerCullPlanar = 1,
    // Each value is a radius around the camera (0: no limit).
    kLayerCullSpherical = 2,
};

enum { kCullingLayerCount = 32, kMaxCullingPlanes = 10 };

// A custom cull step after the plane and layer tests: it may shrink the
// list (nodes, bounds, the job's local visible list, its user data).
typedef void (*CustomCullCallback)(const RendererSceneNode* nodes, const AABB* bounds, VisibleIndexList& visible,
                                   void* userData);

struct CullingParameters
{
    bool orthographic;
    LODParameters lodParameters;
    uint32_t cullingMask;
    // Left, right, bottom, top, near, far.
    Plane cullingPlanes[kMaxCullingPlanes];
    int32_t cullingPlaneCount;
    float layerCullDistances[kCullingLayerCount];
    int32_t layerCullMode;
    Matrix4x4f cullingMatrix;
    Vector3f position;
    CustomCullCallback customCull;
    void* customCullUserData;
};

// The standard request flags of CullForRendering.
enum CullingRequestFlags : uint32_t
{
    // Cull even when the camera is disabled or its game object inactive.
    kCullFlagForceEvenIfDisabled = 1u << 0,
    // Use occlusion data (there is none in this system).
    kCullFlagOcclusionCull = 1u << 1,
    // Cull lights and shadow casters.
    kCullFlagNeedsLighting = 1u << 2,
    // Stereo: two eyes' worth of shadow-caster records.
    kCullFlagStereo = 1u << 3,
};

struct SceneCullingParameters
{
    const CullingParameters* parameters;
    CullingNodeList renderers[kCullingListCount];
    LODDataArray lodData;
    bool cullLights;
    bool stereo;
    // Set by every camera culling.
    bool alwaysSet;
    // Camera::GetRenderingPath of the camera.
    int32_t renderingPath;
    int32_t cameraType;
    // Occlusion: none in this system (null, false).
    const void* occlusionData;
    int32_t* visibilityBuffer;
    const void* occlusionGateData;
    bool useOcclusion;
    InstanceID replacementShader;
    int32_t replacementTag;
};
