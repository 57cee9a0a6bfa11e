#pragma once

// What lights ask of the subsystems that sit above them or are still to be
// built: the halo manager, the lens-flare manager, the render settings'
// halo and flare values, and the light command buffers. Their owner installs
// the interface at start-up and removes it (null) at shut-down, on the main
// thread.
//
// While none is installed lights answer as those subsystems would with
// nothing to serve: the halo manager gives no handle (so no halo is drawn and
// nothing is logged), no flare reference resolves (so no flare entry is
// made), and a record has no command buffers to copy or release.

#include <cstdint>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector3.h"

class Light;
class RenderingCommandBuffer;

class LightServices
{
public:
    virtual ~LightServices() {}

    // --- Halo manager: handle 0 means none ---
    virtual int32_t AddHalo() = 0;
    virtual void UpdateHalo(int32_t handle, const Vector3f& position, ColorRGBA32 color, float size,
                            uint32_t layerMask, Light& light) = 0;
    virtual void DeleteHalo(int32_t handle) = 0;

    // --- Flare manager: index -1 means none ---
    // Whether the instance ID names a live or loadable lens flare.
    virtual bool ResolveFlare(InstanceID flare) = 0;
    virtual int32_t AddFlare() = 0;
    virtual void UpdateFlare(int32_t handle, InstanceID flare, const Vector3f& position, bool infinite,
                             const ColorRGBAf& color, uint32_t layerMask, uint32_t ignoreLayers, float brightness,
                             float fadeSpeed) = 0;
    virtual void DeleteFlare(int32_t handle) = 0;

    // --- Render settings ---
    virtual float GetHaloStrength() = 0;
    virtual float GetFlareStrength() = 0;
    virtual float GetFlareFadeSpeed() = 0;

    // --- Command buffers attached to lights ---
    virtual RenderingCommandBuffer* CopyCommandBuffer(const RenderingCommandBuffer& buffer) = 0;
    virtual void ReleaseCommandBuffer(RenderingCommandBuffer* buffer) = 0;
};

// Installs (null removes) and returns the previous interface.
LightServices* SetLightServices(LightServices* services);
LightServices* GetLightServices();
