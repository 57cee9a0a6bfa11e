// QualitySettings (class 47): the list of quality levels and the index of the
// current one. Loaded once from the global managers file and kept at
// manager-context index 11.
//
// After loading, the current level comes from the player preference
// "QuarnGraphicsQuality" (clamped to the list) and its texture and LOD
// options are pushed to the texture layer and the LOD group manager
// (ApplySettings, again after every scene load). Everything else of the
// current level is read where it is used (shadows, skinning, anti-aliasing,
// particles, texture upload). Scripts cannot change the level in this player.
// Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Serialize/SerializeMacros.h"

// One quality level. A new level has the values of the built-in "Fastest"
// level (a read that enlarges the list fills it with these).
struct QualitySetting
{
    QUARN_DECLARE_SERIALIZE(QualitySetting)
    static constexpr bool kMightContainPPtr = false;

    QualitySetting();

    std::string name;
    int32_t pixelLightCount;
    // 0 none, 1 hard only, 2 hard and soft.
    int32_t shadows;
    // 0..3
    int32_t shadowResolution;
    // 0 close fit, 1 stable fit.
    int32_t shadowProjection;
    // 1, 2 or 4.
    int32_t shadowCascades;
    float shadowDistance;
    float shadowNearPlaneOffset;
    float shadowCascade2Split;
    Vector3f shadowCascade4Split;
    // Bones per vertex: 1, 2 or 4.
    int32_t blendWeights;
    // Top mip levels skipped on upload, 0..10.
    int32_t textureQuality;
    // 0 off, 1 per texture, 2 forced.
    int32_t anisotropicTextures;
    // Multisample count: 0, 2, 4 or 8.
    int32_t antiAliasing;
    // 0..2
    int32_t vSyncCount;
    bool softParticles;
    bool softVegetation;
    bool realtimeReflectionProbes;
    bool billboardsFaceCameraPosition;
    float lodBias;
    // 0..7
    int32_t maximumLODLevel;
    int32_t particleRaycastBudget;
    int32_t asyncUploadTimeSlice;
    // Megabytes.
    int32_t asyncUploadBufferSize;
};

class QualitySettings : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT_CLASS(QualitySettings, GlobalGameManager, CLASS_QualitySettings)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    // The built-in levels, in list order.
    enum
    {
        kFastest = 0,
        kFast = 1,
        kSimple = 2,
        kGood = 3,
        kBeautiful = 4,
        kFantastic = 5,
        kBuiltinLevelCount = 6,
    };

    // Starts as Reset leaves it.
    QualitySettings(MemoryLabel label, ObjectCreationMode mode);
    ~QualitySettings() override;

    // Picks the current level from the preference "QuarnGraphicsQuality"
    // (the stored level when it holds no integer; a negative one gives 0, a
    // larger one the last level) and applies it.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Repairs out-of-range values silently: an empty list gets one "Good"
    // level; every level's values are clamped to their ranges; the current
    // level to the list.
    void CheckConsistency() override;
    // The six built-in levels, the last ("Fantastic") current.
    void Reset() override;

    // The six built-in levels, Fastest to Fantastic.
    static void GetDefaultLevels(std::vector<QualitySetting>& outLevels);
    static const char* GetBuiltinLevelName(int index);

    // The current level (m_CurrentQuality clamped to the list). The list is
    // never empty once constructed, reset or checked.
    const QualitySetting& GetCurrent() const;
    size_t GetCurrentIndex() const;
    // The current level's shadow distance; a negative distance stores 0.
    void SetShadowDistance(float distance);
    // Pushes the current level's anisotropic mode and mip reduction to the
    // texture layer and its LOD bias and maximum LOD level (at least
    // m_StrippedMaximumLODLevel while the world plays) to the LOD group
    // manager, when those are installed.
    void ApplySettings();

    static void RegisterClass();
    // The class's start-up and clean-up callbacks: nothing to do.
    static void InitializeClass();
    static void CleanupClass();

    std::vector<QualitySetting> m_QualitySettings;
    // A lower limit of the maximum LOD level while the world plays.
    int32_t m_StrippedMaximumLODLevel;
    int32_t m_CurrentQuality;
};

// The instance at manager-context index 11; null before the global managers
// are loaded. GetQualitySettings performs the same read.
QualitySettings* GetQualitySettingsPtr();
QualitySettings* GetQualitySettings();
// The current level's shadow distance (0 while no quality settings are
// loaded).
float GetCurrentQualityLevelValue();
