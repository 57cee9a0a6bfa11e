#pragma once

// Light culling for one camera: the lights of the global light list that can
// light the camera become ActiveLight entries, in this order: the main
// directional light (the brightest, shadows counting 16 times, never one of
// render mode 2), the other directional lights in list order, visible spot
// lights, visible point lights, off-screen spot lights, off-screen point
// lights. Spot and point lights are culled against the camera's planes in
// jobs of at least 16 lights (at most 16 jobs): a light whose bounding
// sphere reaches into the frustum is visible and gets its screen rectangle;
// one within twice its radius outside is off-screen with a fade; others are
// dropped. A visible light with an empty screen rectangle joins the
// off-screen ones with fade 1.
//
// Each entry holds a reference to its light's SharedLightData, taken when
// it is filled and given back by ReleaseActiveLights. The list is read on
// the main thread; the jobs read the records the main thread gathered, which
// it does not change before it has waited for them.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Geometry/Plane.h"
#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"

class LightList;
class SharedLightData;
class Texture;

// What the render loops bind for a texture; textureID 0 and nothing else
// without one.
struct TextureBindingInfo
{
    int32_t textureID;
    int32_t dimension;
    float texelSizeX;
    float texelSizeY;
    float width;
    float height;
    Vector4f hdrDecode;
};

// Screen rectangles are viewport fractions x, y, width, height.
struct ActiveLight
{
    SharedLightData* lightData;
    int32_t shadowCasterIndex;
    uint8_t castsShadows;
    uint8_t isVisible;
    int32_t bakeKind;
    uint32_t cullingMask;
    uint8_t intersectsNear;
    uint8_t intersectsFar;
    AABB bounds;
    Vector4f screenRect[2];
    uint8_t hasPerEyeRects;
    uint8_t hasCookie;
    TextureBindingInfo cookieTexture;
    int32_t renderMode;
    int32_t lightType;
    int32_t lightIndex;
    Vector4f positionAndRange;
    float importance;
    uint8_t excluded;
    float fade;
};

// The active lights of one camera.
struct ActiveLights
{
    ActiveLights();
    ~ActiveLights();
    ActiveLights(const ActiveLights&) = delete;
    ActiveLights& operator=(const ActiveLights&) = delete;

    dynamic_array<ActiveLight> lights;
    bool hasMainLight;
    int32_t directionalCount;
    int32_t visibleSpotCount;
    int32_t visiblePointCount;
    int32_t offscreenSpotCount;
    int32_t offscreenPointCount;
    bool anyDirectionalShadows;
    // Bounding spheres (centre, radius) of the gathered spot and point
    // lights, indexed by ActiveLight::lightIndex.
    dynamic_array<Vector4f> localLightSpheres;
};

// Gives back the references the entries hold and empties the lists.
void ReleaseActiveLights(ActiveLights& lights);
// A copy whose entries take their own references.
void CopyActiveLights(const ActiveLights& source, ActiveLights& destination);

// The shadow range of a camera: its shadow culling sphere, or its shadow
// culling planes (far plane at the shadow distance).
struct ShadowRangeInputs
{
    bool hasSphere;
    Vector3f sphereCenter;
    float sphereRadius;
    // The squared inner radius: a box centre inside it is in range at once.
    float sphereRadiusSq;
    // Left, right, bottom, top, near, far.
    Plane shadowPlanes[6];
};

// What light culling reads of a camera.
struct LightCullingCameraInputs
{
    const Plane* cullingPlanes;
    int32_t cullingPlaneCount;
    Vector3f position;
    Vector3f forward;
    // The near-plane distance light volumes are clipped at for their screen
    // rectangles.
    float rectNearDistance;
    float nearClip;
    float farClip;
    float shadowDistance;
    uint32_t cullingMask;
    bool stereo;
    // One per eye; only the first without stereo.
    Matrix4x4f viewProjection[2];
    ShadowRangeInputs shadowRange;
};

// Whether the light can light a camera with that culling mask.
bool LightAffectsCamera(const SharedLightData& light, uint32_t cameraCullingMask);
// Index of the brightest light (importance x 16 with shadows) of render mode
// other than 2, the first of equals; -1 for none.
int FindBrightestLight(const SharedLightData* const* lights, int count);
// The main directional light of the list: of its directional lights (when
// mustAffectCamera, only those LightAffectsCamera accepts with all layers)
// the brightest; null for none.
SharedLightData* FindMainDirectionalLight(LightList& list, bool mustAffectCamera);
// 2 for an area light; 0 when not baked; else 1 with lightmapping 1, else 2.
int32_t GetLightBakeKind(const SharedLightData& light);
// Fills the binding information of a texture (null: ID 0 only).
void GetTextureBindingInfo(TextureBindingInfo& out, const Texture* texture);

// The screen rectangles of a spot or point light (one per eye); false when
// none is valid. Other types give no rectangle.
bool CalculateLightScreenRects(const LightCullingCameraInputs& camera, const SharedLightData& light, int eyeCount,
                               Vector4f* outRects, uint8_t* outValid);

// Whether a box lies in the camera's shadow-casting region: with a sphere,
// its centre within the inner radius or the sphere touching it; without,
// inside all six shadow planes.
bool IsInShadowCastRegion(const ShadowRangeInputs& range, const AABB& box);
// Whether a light's box reaches the shadow range: with a sphere, as above;
// without, unless the box lies wholly behind the far shadow plane.
bool LightBoundsInShadowRange(const ShadowRangeInputs& range, const AABB& box);

// Culls the lights of the list for the camera into 'out' (emptied first;
// its old references released). The frustum jobs run after cullingFence;
// with oneThread the same work runs on the calling thread as one range (for
// comparisons; cullingFence must then be complete).
void CullLights(LightList& list, const LightCullingCameraInputs& camera, const JobFence& cullingFence,
                ActiveLights& out, bool oneThread = false);
