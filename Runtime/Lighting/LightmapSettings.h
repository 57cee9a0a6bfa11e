// LightmapSettings (class 157): the per-scene level manager (manager index 25)
// that owns a scene's baked and real-time lightmap state: the lightmap
// texture pairs renderers index, the lightmap encoding mode, the light-probe
// asset, the GI settings, the real-time GI scene mapping and the CPU share of
// the GI workers. The current manager keeps the combined state of all loaded
// scenes: additive loads append their lightmaps and systems (renderer indices
// shifted), unloads remove them (later scenes' renderers shifted back), and
// the active scene's manager takes the state over.
//
// Render jobs read a reference-counted SharedLightmapSettingsData (texture
// IDs, mode words). The main thread never changes a record another holder
// has: every change goes through the copy-on-write step (UnshareData).
//
// Main thread only, except that holders release shared records from any
// thread.
#pragma once

#include <cstdint>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Serialize/SerializeMacros.h"

class AwakeQueue;
class LightProbes;
class Texture2D;


// One lightmap: the colour map and the indirect (directional) map.
struct LightmapData
{
    PPtr<Texture2D> m_Lightmap;
    PPtr<Texture2D> m_IndirectLightmap;

    static const char* GetTypeString() { return "LightmapData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The GI settings; stored with version 2.
struct GISettings
{
    float m_BounceScale = 1.0f;
    float m_IndirectOutputScale = 1.0f;
    float m_AlbedoBoost = 1.0f;
    float m_TemporalCoherenceThreshold = 1.0f;
    uint32_t m_EnvironmentLightingMode = 0;
    bool m_EnableBakedLightmaps = true;
    bool m_EnableRealtimeLightmaps = true;

    static const char* GetTypeString() { return "GISettings"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct LightmapTextureIDs
{
    GfxTextureId color = 0;
    GfxTextureId indirect = 0;
};

// The three output textures of one real-time GI atlas.
struct DynamicLightmapTextureIDs
{
    GfxTextureId ids[3] = {0, 0, 0};
};

// What render jobs read: texture IDs in the order of the lightmaps and of the
// system atlases, and the mode words. Created with reference count 1;
// released with LightmapSettings::ReleaseSharedData.
class SharedLightmapSettingsData : public ThreadSharedObject
{
public:
    SharedLightmapSettingsData();
    // A copy starts with reference count 1.
    SharedLightmapSettingsData(const SharedLightmapSettingsData& other);
    ~SharedLightmapSettingsData() override;

    // Read by render preparation; nothing but the transfer tail changes a 2.
    int32_t m_LegacyMode = 1;
    // 0, 1 or 2; stored as m_LightmapsMode of the settings.
    int32_t m_LightmapsMode = 1;
    dynamic_array<LightmapTextureIDs> m_LightmapTextureIDs{kMemRenderer};
    dynamic_array<DynamicLightmapTextureIDs> m_DynamicLightmapTextureIDs{kMemRenderer};
};

class LightmapSettings : public LevelGameManager
{
    QUARN_DECLARE_OBJECT_CLASS(LightmapSettings, LevelGameManager, CLASS_LightmapSettings)
    QUARN_DECLARE_OBJECT_SERIALIZE()

public:
    enum
    {
        // Renderer indices 0xFFFE and 0xFFFF are reserved and never shifted.
        kMaxLightmaps = 65533,
        kDefaultRuntimeCPUUsage = 25,
    };

    LightmapSettings(MemoryLabel label, ObjectCreationMode mode);
    ~LightmapSettings() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override {}
    void Reset() override;

    // --- Queries -----------------------------------------------------------
    const GISettings& GetGISettings() const { return m_GISettings; }
    GISettings& GetGISettings() { return m_GISettings; }
    const EnlightenSceneMapping& GetEnlightenSceneMapping() const { return m_EnlightenSceneMapping; }
    EnlightenSceneMapping& GetEnlightenSceneMapping() { return m_EnlightenSceneMapping; }
    LightProbes* GetLightProbes() const;
    void SetLightProbes(LightProbes* probes);
    bool HasLightProbes() const;
    bool HasLightProbeTetrahedra() const;
    const dynamic_array<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    const dynamic_array<SceneIndexRange>& GetLightmapSceneRanges() const { return m_LightmapSceneRanges; }
    int32_t GetLightmapsMode() const { return m_SharedData->m_LightmapsMode; }
    void SetLightmapsMode(int32_t mode);
    int32_t GetRuntimeCPUUsage() const { return m_RuntimeCPUUsage; }
    void SetRuntimeCPUUsage(int32_t usage) { m_RuntimeCPUUsage = usage; }

    // The baked lightmap decode vector: of the first lightmap's usage kind
    // (its stored colour space as the linear flag in linear colour space),
    // or of usage kind 0 when there is no resolvable first lightmap.
    Vector4f GetLightmapDecodeValues() const;
    // (5.0, 0.45454547, 0, 0) in gamma colour space, (5.0, 1.0, 0, 0)
    // otherwise (linear, or player settings not loaded).
    static Vector4f GetDynamicLightmapDecodeValues();

    // --- Shared record -----------------------------------------------------
    // The record as it is (never null while the object lives).
    const SharedLightmapSettingsData& GetSharedData() const { return *m_SharedData; }
    // Adds one reference for a render job.
    SharedLightmapSettingsData* AcquireSharedData();
    static void ReleaseSharedData(SharedLightmapSettingsData* data);
    // Replaces the dynamic texture IDs with `count` triples (copy on write).
    void SetDynamicLightmapTextureIDs(const DynamicLightmapTextureIDs* ids, size_t count);
    // Sets the legacy mode word (render preparation's word; for tools and
    // tests: nothing in the player sets it).
    void SetLegacyMode(int32_t mode);

    // --- Mutators of the scene hooks ---------------------------------------
    // Appends a scene's lightmaps; refused with an error when the total would
    // exceed kMaxLightmaps. Returns whether they were appended.
    bool AppendLightmaps(SceneHandle scene, const dynamic_array<LightmapData>& lightmaps);
    // Removes a scene's lightmaps. False when the scene has none recorded.
    // `shifts` is false when its range was the last one; otherwise indices
    // from removedEnd on move by `shift` (negative).
    bool RemoveSceneLightmaps(SceneHandle scene, bool& shifts, int32_t& removedEnd, int32_t& shift);
    // After a non-additive load: the lightmap ranges become one range of the
    // scene when there are lightmaps (left as they are otherwise), and so do
    // the system ranges (cleared otherwise).
    void ResetSceneRanges(SceneHandle scene);
    // Merges the LightmapSettings found among the objects of an additively
    // loaded scene into this one.
    void MergeLoadedScene(SceneHandle scene, const AwakeQueue& loadedObjects);
    // Takes over the combined state of the previous active scene's manager.
    void TakeOverFrom(const LightmapSettings& previous);
    // Rebuilds the lightmap texture IDs (copy on write).
    void UpdateLightmapTextureIDs();

    // --- Scene hooks (registered at start-up) -----------------------------
    static void OnSceneLoaded(SceneHandle scene, AwakeQueue& loadedObjects, int loadMode);
    static void OnSceneUnloaded(SceneHandle scene);
    static void OnActiveSceneChanged(SceneHandle previous, SceneHandle next);

    static void RegisterClass();
    // Class start-up and clean-up: register and unregister the scene hooks.
    static void InitializeClass();
    static void CleanupClass();

private:
    // Copy on write: makes the shared record private before a change.
    void UnshareData();
    // Every transfer ends with it: legacy mode word 2 becomes 1 with baked
    // lightmaps on and real-time ones off.
    void ApplyTransferTail();
    void ValidateMappingAfterRead();

    SharedLightmapSettingsData* m_SharedData;
    PPtr<LightProbes> m_LightProbes;
    dynamic_array<LightmapData> m_Lightmaps{kMemRenderer};
    dynamic_array<SceneIndexRange> m_LightmapSceneRanges{kMemRenderer};
    GISettings m_GISettings;
    EnlightenSceneMapping m_EnlightenSceneMapping;
    int32_t m_RuntimeCPUUsage = kDefaultRuntimeCPUUsage;
};

// The current LightmapSettings (manager index 25); null while no scene
// provided one.
LightmapSettings* GetLightmapSettings();
LightmapSettings* GetLightmapSettingsIfLoaded();
// The current manager's light-probe asset; null without one.
LightProbes* GetLightProbes();
