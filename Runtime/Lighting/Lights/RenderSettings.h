// RenderSettings (class 104): the per-scene level manager (manager index 24)
// that holds a scene's lighting environment: fog, the ambient light with its
// spherical-harmonics probe, the skybox material, halo and flare strengths,
// the halo falloff texture, the default spot cookie, the default reflection
// and its intensity, the sun and the indirect specular colour.
//
// The current settings push their values into the global shader pass
// context (properties and keywords) and the graphics device's built-in
// values whenever they are awakened as the current manager and whenever the
// active scene changes (ApplySettings). The effective ambient probe, which
// renderers without light probes receive, is recomputed there too.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Camera/ObjectReference.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/SphericalHarmonics.h"
#include "Runtime/Serialize/SerializeMacros.h"

class Cubemap;
struct LightProbeContext;
class Light;
class Texture2D;

// Where the default reflection goes: the reflection-probe manager installs
// it (null removes it). With none installed the default reflection is not
// handed on.
class DefaultReflectionReceiver
{
public:
    virtual ~DefaultReflectionReceiver() {}
    virtual void SetDefaultReflection(InstanceID cubemap, float intensity) = 0;
};

// Installs (null removes) and returns the previous receiver.
DefaultReflectionReceiver* SetDefaultReflectionReceiver(DefaultReflectionReceiver* receiver);
DefaultReflectionReceiver* GetDefaultReflectionReceiver();

class RenderSettings : public LevelGameManager
{
    QUARN_DECLARE_OBJECT_CLASS(RenderSettings, LevelGameManager, CLASS_RenderSettings)
    QUARN_DECLARE_OBJECT_SERIALIZE()

public:
    enum FogMode : int32_t
    {
        kFogModeOff = 0,
        kFogModeLinear = 1,
        kFogModeExp = 2,
        kFogModeExp2 = 3,
    };
    enum AmbientMode : int32_t
    {
        kAmbientSkybox = 0,
        kAmbientTrilight = 1,
        // Stored by older data; acts as kAmbientTrilight.
        kAmbientTrilightLegacy = 2,
        kAmbientFlat = 3,
        kAmbientCustom = 4,
    };
    enum : int32_t
    {
        kClassVersion = 7,
    };

    RenderSettings(MemoryLabel label, ObjectCreationMode mode);
    ~RenderSettings() override;

    // Mode 0 on the current manager (index 24) applies the settings; any
    // other call does nothing.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;

    // Pushes everything into the global shader state (see the .cpp).
    void ApplySettings();
    // Sets the fog flag and re-applies the fog only.
    void SetUseFog(bool on);
    // The ambient built-in values; the forward render loop calls it each run.
    void SetupAmbientShaderValues() const;
    // 0 with fog off, else 1 - e^(-(density x distance)^2) whatever the mode.
    float CalcFogFactor(float distance) const;
    // The sun when it resolves, else the main directional light.
    Light* GetSun() const;
    // The spot cookie resolved (null when it does not resolve).
    Texture2D* GetDefaultSpotCookie() const;

    // Recomputes the effective ambient probe from the mode and colours.
    void UpdateAmbientProbe();
    void ApplyFog() const;
    void UpdateIndirectSpecularColor();
    // Refreshes the halo and/or flare of every listed light, in list order.
    static void UpdateLightHalosAndFlares(bool halos, bool flares);

    // --- Fields (read directly by lights, shadows and the GI runtime) ---
    bool GetUseFog() const { return m_Fog; }
    const ColorRGBAf& GetFogColor() const { return m_FogColor; }
    int32_t GetFogMode() const { return m_FogMode; }
    float GetFogDensity() const { return m_FogDensity; }
    float GetLinearFogStart() const { return m_LinearFogStart; }
    float GetLinearFogEnd() const { return m_LinearFogEnd; }
    const ColorRGBAf& GetAmbientSkyColor() const { return m_AmbientSkyColor; }
    const ColorRGBAf& GetAmbientEquatorColor() const { return m_AmbientEquatorColor; }
    const ColorRGBAf& GetAmbientGroundColor() const { return m_AmbientGroundColor; }
    float GetAmbientIntensity() const { return m_AmbientIntensity; }
    int32_t GetAmbientMode() const { return m_AmbientMode; }
    InstanceID GetSkyboxMaterialID() const { return m_SkyboxMaterial.instanceID; }
    float GetHaloStrength() const { return m_HaloStrength; }
    float GetFlareStrength() const { return m_FlareStrength; }
    float GetFlareFadeSpeed() const { return m_FlareFadeSpeed; }
    InstanceID GetHaloTextureID() const { return m_HaloTexture.GetInstanceID(); }
    InstanceID GetSpotCookieID() const { return m_SpotCookie.GetInstanceID(); }
    int32_t GetDefaultReflectionMode() const { return m_DefaultReflectionMode; }
    int32_t GetDefaultReflectionResolution() const { return m_DefaultReflectionResolution; }
    int32_t GetReflectionBounces() const { return m_ReflectionBounces; }
    float GetReflectionIntensity() const { return m_ReflectionIntensity; }
    InstanceID GetCustomReflectionID() const { return m_CustomReflection.GetInstanceID(); }
    const SphericalHarmonicsL2& GetAmbientProbe() const { return m_AmbientProbe; }
    InstanceID GetGeneratedSkyboxReflectionID() const { return m_GeneratedSkyboxReflection.GetInstanceID(); }
    InstanceID GetSunID() const { return m_Sun.GetInstanceID(); }
    const ColorRGBAf& GetIndirectSpecularColor() const { return m_IndirectSpecularColor; }
    // The probe renderers without light probes receive (not stored).
    const SphericalHarmonicsL2& GetAmbientProbeInEffect() const { return m_AmbientProbeInEffect; }

    // Plain setters: nothing is re-applied until the next ApplySettings.
    void SetFog(bool on) { m_Fog = on; }
    void SetFogColor(const ColorRGBAf& c) { m_FogColor = c; }
    void SetFogMode(int32_t mode) { m_FogMode = mode; }
    void SetFogDensity(float d) { m_FogDensity = d; }
    void SetLinearFogStart(float s) { m_LinearFogStart = s; }
    void SetLinearFogEnd(float e) { m_LinearFogEnd = e; }
    void SetAmbientSkyColor(const ColorRGBAf& c) { m_AmbientSkyColor = c; }
    void SetAmbientEquatorColor(const ColorRGBAf& c) { m_AmbientEquatorColor = c; }
    void SetAmbientGroundColor(const ColorRGBAf& c) { m_AmbientGroundColor = c; }
    void SetAmbientIntensity(float v) { m_AmbientIntensity = v; }
    void SetAmbientMode(int32_t mode) { m_AmbientMode = mode; }
    void SetSkyboxMaterialID(InstanceID id) { m_SkyboxMaterial.instanceID = id; }
    void SetHaloStrength(float v) { m_HaloStrength = v; }
    void SetFlareStrength(float v) { m_FlareStrength = v; }
    void SetFlareFadeSpeed(float v) { m_FlareFadeSpeed = v; }
    void SetHaloTextureID(InstanceID id) { m_HaloTexture.SetInstanceID(id); }
    void SetSpotCookieID(InstanceID id) { m_SpotCookie.SetInstanceID(id); }
    void SetDefaultReflectionMode(int32_t mode) { m_DefaultReflectionMode = mode; }
    void SetDefaultReflectionResolution(int32_t r) { m_DefaultReflectionResolution = r; }
    void SetReflectionBounces(int32_t n) { m_ReflectionBounces = n; }
    void SetReflectionIntensity(float v) { m_ReflectionIntensity = v; }
    void SetCustomReflectionID(InstanceID id) { m_CustomReflection.SetInstanceID(id); }
    void SetAmbientProbe(const SphericalHarmonicsL2& probe) { m_AmbientProbe = probe; }
    void SetGeneratedSkyboxReflectionID(InstanceID id) { m_GeneratedSkyboxReflection.SetInstanceID(id); }
    void SetSunID(InstanceID id) { m_Sun.SetInstanceID(id); }

    static void RegisterClass();
    // Class start-up: the former field names, the light list, the proxy-volume
    // manager and the active-scene hook. After graphics: the built-in
    // textures (with a device). Clean-up: the built-in textures made here, the
    // light list, then the proxy-volume manager.
    static void InitializeClass();
    static void PostInitializeClass();
    static void CleanupClass();

private:
    bool ResolvesSkyboxMaterial() const;
    // The device's fog values (skipped without a device) and the global fog
    // keywords of a fog mode in effect.
    void WriteFogValues(int32_t mode) const;
    void ApplyFogKeywords(int32_t mode) const;

    bool m_Fog;
    ColorRGBAf m_FogColor;
    int32_t m_FogMode;
    float m_FogDensity;
    float m_LinearFogStart;
    float m_LinearFogEnd;
    ColorRGBAf m_AmbientSkyColor;
    ColorRGBAf m_AmbientEquatorColor;
    ColorRGBAf m_AmbientGroundColor;
    float m_AmbientIntensity;
    int32_t m_AmbientMode;
    MaterialReference m_SkyboxMaterial;
    float m_HaloStrength;
    float m_FlareStrength;
    float m_FlareFadeSpeed;
    PPtr<Texture2D> m_HaloTexture;
    PPtr<Texture2D> m_SpotCookie;
    int32_t m_DefaultReflectionMode;
    int32_t m_DefaultReflectionResolution;
    int32_t m_ReflectionBounces;
    float m_ReflectionIntensity;
    PPtr<Cubemap> m_CustomReflection;
    SphericalHarmonicsL2 m_AmbientProbe;
    PPtr<Cubemap> m_GeneratedSkyboxReflection;
    PPtr<Light> m_Sun;
    ColorRGBAf m_IndirectSpecularColor;

    SphericalHarmonicsL2 m_AmbientProbeInEffect;
};

// The current RenderSettings (manager index 24); null while no scene
// provided one.
RenderSettings* GetRenderSettings();

// A render loop's probe context for this frame: the current lightmap
// settings' light probes and the current render settings' effective ambient
// probe (zero without render settings).
void InitSceneLightProbeContext(LightProbeContext& context);
