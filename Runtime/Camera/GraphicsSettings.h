#pragma once

// GraphicsSettings (class 30, version 7): the global manager that tells the
// rendering features which shaders to use: eight built-in shader settings
// (one per feature that draws with a shader of its own), the shaders always
// included in a build, the shader variant collections warmed up at graphics
// start-up, the sprites' default material and, per graphics tier, whether
// shadows use cascades. Loaded once from the global managers file (manager
// context index 6) and kept for the whole process.
//
// Shaders, materials and variant collections belong to the shader layer: the
// manager holds references to them, and GetBuiltinShaderMaterial and the
// warm-up reach them through the ShaderMaterialServices that layer installs;
// with none installed no shader resolves, so no feature material is made and
// nothing is warmed up.
//
// The class registration (RegisterClass) carries the camera module's
// class-level callbacks: CameraManager::Create after all classes are
// registered and CameraManager::Destroy at shut-down. Main thread only.

#include <cstdint>
#include <vector>

#include "Runtime/Camera/ObjectReference.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Serialize/SerializeMacros.h"

// Which feature's record GetBuiltinShaderSettings returns.
enum BuiltinShaderKind
{
    kBuiltinShaderDeferredShading = 0,
    kBuiltinShaderDeferredReflections = 1,
    kBuiltinShaderLegacyDeferredLighting = 2,
    kBuiltinShaderScreenSpaceShadows = 3,
    kBuiltinShaderDepthNormals = 4,
    kBuiltinShaderLightHalo = 5,
    kBuiltinShaderLensFlare = 6,
    // 7 and any kind not listed give the deferred shading record.
    kBuiltinShaderMotionVectors = 8,
};

// One feature's shader: m_Mode 0 switches the feature off; any other value
// lets it use m_Shader. Stored as "m_Mode" ("int"), then "m_Shader".
struct BuiltinShaderSettings
{
    QUARN_DECLARE_SERIALIZE(BuiltinShaderSettings)
public:
    ShaderReference m_Shader;
    int32_t m_Mode = 1;
};

// One graphics tier: "useCascadedShadowMaps" (one byte, then aligned).
struct PlatformShaderSettings
{
    QUARN_DECLARE_SERIALIZE(PlatformShaderSettings)
    static constexpr bool kMightContainPPtr = false;
public:
    bool useCascadedShadowMaps = false;
};

class GraphicsSettings : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT_CLASS(GraphicsSettings, GlobalGameManager, CLASS_GraphicsSettings)
    // Version 7: the eight records in field order, "m_AlwaysIncludedShaders",
    // "m_PreloadedShaders", "m_SpritesDefaultMaterial" and the three tier
    // records.
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    enum { kTierCount = 3 };

    // Every mode 1, no shaders, empty lists, no sprite material, tier flags
    // false.
    GraphicsSettings(MemoryLabel label, ObjectCreationMode mode);
    ~GraphicsSettings() override;

    // Nothing to do after loading.
    void AwakeFromLoad(AwakeFromLoadMode mode) override {}
    // The run-time defaults applied right after Reset when the manager is set
    // up fresh: every m_Mode 1 and every tier flag false; shader references,
    // the two lists and the sprite material are kept.
    void ResetFromContext() override;

    // The record of a feature; kind 7 and unknown kinds give m_Deferred.
    BuiltinShaderSettings& GetBuiltinShaderSettings(int32_t kind);
    // Kind 0: the sprites' default material; any other kind: none.
    InstanceID GetDefaultSpriteMaterial(int32_t kind) const;
    // The cascade flag of the tier index 0 to 2 (clamped).
    bool UsesCascadedShadowMaps(int32_t tierIndex) const;
    // Each preloaded collection that resolves, in order, is warmed up.
    void WarmUpPreloadedShaders();

    static void RegisterClass();

    BuiltinShaderSettings m_Deferred;
    BuiltinShaderSettings m_DeferredReflections;
    BuiltinShaderSettings m_ScreenSpaceShadows;
    BuiltinShaderSettings m_LegacyDeferred;
    BuiltinShaderSettings m_DepthNormals;
    BuiltinShaderSettings m_MotionVectors;
    BuiltinShaderSettings m_LightHalo;
    BuiltinShaderSettings m_LensFlare;
    std::vector<ShaderReference> m_AlwaysIncludedShaders;
    std::vector<ShaderVariantCollectionReference> m_PreloadedShaders;
    MaterialReference m_SpritesDefaultMaterial;
    PlatformShaderSettings m_TierSettings[kTierCount];
};

// The manager at context index 6. GetGraphicsSettings expects it to exist;
// TryGetGraphicsSettings is null when the global managers file held none.
GraphicsSettings& GetGraphicsSettings();
GraphicsSettings* TryGetGraphicsSettings();

// The shader layer's shaders, materials and variant collections as the
// graphics settings use them.
class ShaderMaterialServices
{
public:
    virtual ~ShaderMaterialServices() {}

    // True when the reference resolves to a shader (live or loaded).
    virtual bool ResolveShader(InstanceID shader) = 0;
    // The pass count of the shader's chosen subshader; false when it has no
    // subshader.
    virtual bool GetChosenSubShaderPassCount(InstanceID shader, int32_t& outPassCount) = 0;
    // True when the reference resolves to a material.
    virtual bool ResolveMaterial(InstanceID material) = 0;
    virtual InstanceID GetMaterialShader(InstanceID material) = 0;
    virtual void SetMaterialShader(InstanceID material, InstanceID shader) = 0;
    // A new material of the shader (named after it) with the hide flags; 0
    // when none could be made.
    virtual InstanceID CreateMaterialFromShader(InstanceID shader, uint32_t hideFlags) = 0;
    // Warms the collection up when it resolves; false when it does not.
    virtual bool WarmUpShaderVariantCollection(InstanceID collection) = 0;
};

ShaderMaterialServices* SetShaderMaterialServices(ShaderMaterialServices* services);
ShaderMaterialServices* GetShaderMaterialServices();

// The hide flags of the materials features make for their built-in shaders.
enum { kBuiltinShaderMaterialHideFlags = 61 };

// Keeps a feature's material slot in step with the record's shader: nothing
// when the shader does not resolve; the error "This custom render path shader
// needs to have at least %i passes." (with the shader's instance ID, on every
// call) when its chosen subshader has fewer passes than minimumPasses; else
// the material in the slot gets the shader when it has another one, or an
// empty slot gets a new material of the shader with the hide flags.
void GetBuiltinShaderMaterial(const BuiltinShaderSettings& settings, MaterialReference& slot, int32_t minimumPasses,
                              uint32_t hideFlags = kBuiltinShaderMaterialHideFlags);
