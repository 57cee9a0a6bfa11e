// Light-probe proxy volumes: a volume samples the scene's light probes on a
// regular grid around the renderers of its game object and keeps the
// interpolated order-2 spherical harmonics in a 3D texture, so that large
// renderers are lit by probes per pixel. The manager owns the list of
// volumes, refreshes each once per frame before the cameras render, and
// publishes one ProbeProxyVolumeRenderData per volume for the render loops.
//
// No volume component class is registered by the engine; code that owns
// volumes adds and removes them (AddVolume / RemoveVolume). With no volume the
// per-frame update returns at once.
//
// Main thread, except the coefficient jobs (one per 64 grid cells), which the
// update waits for.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GameObject;
class Texture3D;
class Transform;

// What the draw state takes from one volume: the coefficient texture (3D),
// its texel width, the bounds, the world-to-volume matrix and whether the
// bounds are in the volume's local space.
struct ProbeProxyVolumeRenderData
{
    GfxTextureId texture;
    float texelSizeX;
    Vector3f center;
    Vector3f extent;
    Matrix4x4f worldToVolume;
    bool localSpace;

    // The built-in default 3D texture, texel width 1, centre 0, infinite
    // extent, identity matrix, local space on.
    static ProbeProxyVolumeRenderData MakeDefault();
};

// The state of one volume the manager reads and writes.
struct ProbeProxyVolume
{
    enum BoundingBoxMode : int32_t
    {
        kBoundsLocal = 0,
        kBoundsWorld = 1,
        kBoundsCustom = 2,
    };
    enum RefreshMode : int32_t
    {
        kRefreshOnChange = 0,
        kRefreshEveryFrame = 1,
        // Any other value: only when `dirty` is set by other code.
        kRefreshViaScripting = 2,
    };
    enum : int32_t
    {
        kMaxResolution = 32,
    };

    ProbeProxyVolume();

    // The game object whose renderers the volume covers (with its Transform).
    GameObject* gameObject = nullptr;

    int32_t boundingBoxMode = kBoundsLocal;
    // 0 automatic (from probeDensity), anything else custom.
    int32_t resolutionMode = 0;
    int32_t refreshMode = kRefreshOnChange;
    int32_t customResolution[3] = {4, 4, 4};
    float probeDensity = 0.5f;
    // (infinity, infinity, infinity) until first initialised.
    Vector3f customSize;
    Vector3f customOrigin;
    // 0: the outermost probes lie on the box faces; else at cell centres.
    int32_t probePositionMode = 0;
    AABB bounds;
    AABB worldBounds;
    int32_t resolution[3] = {1, 1, 1};
    int16_t frameIndex = -1;
    uint8_t dirty = 1;
    InstanceID coefficientTextures[2] = {kInstanceIDNone, kInstanceIDNone};
    int32_t currentTexture = 0;

    // Destroys the texture pair (the owner calls it before dropping the
    // volume).
    void DestroyTextures();
};

class ProbeProxyVolumeManager
{
public:
    // Creates the manager (kept by GetProbeProxyVolumeManager) and hooks it to
    // the light-probes-changed callbacks; a second call keeps the first.
    static void Create();
    static void Destroy();

    void AddVolume(ProbeProxyVolume& volume);
    void RemoveVolume(ProbeProxyVolume& volume);
    size_t GetVolumeCount() const { return m_Volumes.size(); }

    // Once per frame before the cameras render.
    void Update();
    // Marks every volume in refresh mode 0 dirty.
    static void OnLightProbesChanged();

    const dynamic_array<ProbeProxyVolumeRenderData>& GetRenderData() const { return m_RenderData; }
    bool IsSupportedThisFrame() const { return m_Supported; }

    // The steps of one volume's update, public for the owner's tools.
    static void UpdateBounds(ProbeProxyVolume& volume);
    static void UpdateResolution(ProbeProxyVolume& volume);
    static void EnsureTextures(ProbeProxyVolume& volume);
    static void RefreshCoefficients(ProbeProxyVolume& volume);
    static ProbeProxyVolumeRenderData MakeRenderData(const ProbeProxyVolume& volume);

    // n rounded to the nearer power of two (ties up); 1 below 2.
    static int32_t RoundResolution(uint32_t n);
    // The automatic resolution of one axis for that size and density,
    // before the clamp to kMaxResolution.
    static int32_t AutomaticResolution(float size, float density);

    // Create and Destroy make and free the one manager.
    ProbeProxyVolumeManager();
    ~ProbeProxyVolumeManager();

private:
    dynamic_array<ProbeProxyVolume*> m_Volumes;
    dynamic_array<ProbeProxyVolumeRenderData> m_RenderData;
    bool m_Supported;
};

// Null before Create and after Destroy.
ProbeProxyVolumeManager* GetProbeProxyVolumeManager();

// The device supports 3D textures, one of the two float RGBA formats and a
// shader level above 39.
bool IsProbeProxyVolumeSupported();
