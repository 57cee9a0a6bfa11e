/*
 * Holds the quality levels and decides which one is in force. A settings object starts with six
 * built-in levels, each made from the constructor's values plus a table of differences; Transfer
 * then reads stored data over them and converts older layouts. CheckConsistency brings the values
 * into range, and AwakeFromLoad lets the player preference replace the stored index before
 * ApplySettings pushes the texture and LOD options out. GetCurrent and SetShadowDistance find
 * their level through GetCurrentIndex, which clamps on each call, so an index that no longer fits
 * the list still gives a valid element.
 */
#include "Runtime/Player/Services/QualitySettings.h"

#include <algorithm>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Process/Preferences.h"
#include "Runtime/Player/Services/GraphicsLayerInterfaces.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
// Every stored field of the quality settings carries this hint; the level's
// softVegetation carries it with the lowest bit.
const TransferMetaFlags kQualityFieldFlags = 0x800;
const TransferMetaFlags kSoftVegetationFlags = 0x801;

// The order must match the enum in the class, as the enum values index this array. The strings
// also serve as field names when Transfer reads the layouts up to version 3, so renaming one would
// stop that level from being found in old data.
const char* const kBuiltinLevelNames[QualitySettings::kBuiltinLevelCount] = {
    "Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic",
};

const char kQualityPreferenceKey[] = "QuarnGraphicsQuality";

// shadowCascade4Split as a "Vector3f" of "x", "y", "z" floats.
struct QualityVector3fField
{
    // The type name that goes into the type tree for the split field; the tests compare it with
    // "Vector3f".
    static const char* GetTypeString() { return "Vector3f"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value->x, "x", kQualityFieldFlags);
        transfer.Transfer(value->y, "y", kQualityFieldFlags);
        transfer.Transfer(value->z, "z", kQualityFieldFlags);
    }
    // Not owned. It points at the vector inside the level being transferred, so reads write
    // straight into that level and the wrapper must not outlive it.
    Vector3f* value;
};

// Needs low <= high. With an inverted range such as 0 to -1 a value of 0 would come out as -1, so
// callers working from a list size make sure the upper end is not negative.
int32_t Clamp(int32_t value, int32_t low, int32_t high)
{
    return value < low ? low : (value > high ? high : value);
}

// The values of the level of that built-in index that differ from Fastest.
void ApplyBuiltinDifferences(QualitySetting& level, int index)
{
    // The name is read from the array before the switch, so index must already be within 0 to 5.
    // For Fastest this is the only assignment, and it writes the name the constructor has already
    // set.
    level.name = kBuiltinLevelNames[index];
    switch (index)
    {
    // Fields that a case does not list keep the constructor's value. Fast, for example, keeps
    // shadows at 0 although its shadow distance goes from 15 to 20.
    case QualitySettings::kFast:
        level.shadowDistance = 20.0f;
        level.blendWeights = 2;
        level.textureQuality = 0;
        level.lodBias = 0.4f;
        level.particleRaycastBudget = 16;
        break;
    case QualitySettings::kSimple:
        level.pixelLightCount = 1;
        level.shadows = 1;
        level.shadowDistance = 20.0f;
        level.blendWeights = 2;
        level.textureQuality = 0;
        level.anisotropicTextures = 1;
        level.vSyncCount = 1;
        level.lodBias = 0.7f;
        level.particleRaycastBudget = 64;
        break;
    case QualitySettings::kGood:
        level.pixelLightCount = 2;
        level.shadows = 2;
        level.shadowResolution = 1;
        level.shadowCascades = 2;
        level.shadowDistance = 40.0f;
        level.blendWeights = 2;
        level.textureQuality = 0;
        level.anisotropicTextures = 1;
        level.vSyncCount = 1;
        level.softVegetation = true;
        level.realtimeReflectionProbes = true;
        level.billboardsFaceCameraPosition = true;
        level.lodBias = 1.0f;
        level.particleRaycastBudget = 256;
        break;
    case QualitySettings::kBeautiful:
        level.pixelLightCount = 3;
        level.shadows = 2;
        level.shadowResolution = 2;
        level.shadowCascades = 2;
        level.shadowDistance = 70.0f;
        level.blendWeights = 4;
        level.textureQuality = 0;
        level.anisotropicTextures = 2;
        level.antiAliasing = 2;
        level.vSyncCount = 1;
        level.softParticles = true;
        level.softVegetation = true;
        level.realtimeReflectionProbes = true;
        level.billboardsFaceCameraPosition = true;
        level.lodBias = 1.5f;
        level.particleRaycastBudget = 1024;
        break;
    // Differs from Beautiful in five values: pixel lights, shadow cascades, shadow distance, LOD
    // bias and the particle raycast budget.
    case QualitySettings::kFantastic:
        level.pixelLightCount = 4;
        level.shadows = 2;
        level.shadowResolution = 2;
        level.shadowCascades = 4;
        level.shadowDistance = 150.0f;
        level.blendWeights = 4;
        level.textureQuality = 0;
        level.anisotropicTextures = 2;
        level.antiAliasing = 2;
        level.vSyncCount = 1;
        level.softParticles = true;
        level.softVegetation = true;
        level.realtimeReflectionProbes = true;
        level.billboardsFaceCameraPosition = true;
        level.lodBias = 2.0f;
        level.particleRaycastBudget = 4096;
        break;
    default:
        break;
    }
}

// Builds a single level without the rest of the list; CheckConsistency uses it to refill an empty
// one.
QualitySetting MakeBuiltinLevel(int index)
{
    QualitySetting level;
    ApplyBuiltinDifferences(level, index);
    return level;
}

// Multisample counts the renderer supports: 0, 2, 4 and 8.
int32_t RoundAntiAliasing(int32_t samples)
{
    // Rounds down to the nearest supported count, so a level never gets more samples than it asked
    // for: 1 gives 0, 3 gives 2, 6 gives 4 and 16 gives 8. Negative counts give 0.
    if (samples <= 1)
        return 0;
    if (samples <= 3)
        return 2;
    if (samples <= 7)
        return 4;
    return 8;
}

// 1, 2 or 4 (3 is not a supported count).
int32_t ClampOneTwoOrFour(int32_t value)
{
    // Clamping first leaves only 1 to 4, so 3 is the one value still to be mapped. 0 becomes 1, 3
    // becomes 2 and 9 becomes 4.
    value = Clamp(value, 1, 4);
    return value == 3 ? 2 : value;
}
}  // namespace

// ---------------------------------------------------------------------------
// QualitySetting

QualitySetting::QualitySetting()
    : name("Fastest"),
      pixelLightCount(0),
      shadows(0),
      shadowResolution(0),
      shadowProjection(1),
      shadowCascades(1),
      shadowDistance(15.0f),
      shadowNearPlaneOffset(2.0f),
      shadowCascade2Split(1.0f / 3.0f),
      shadowCascade4Split(1.0f / 15.0f, 3.0f / 15.0f, 7.0f / 15.0f),
      blendWeights(1),
      textureQuality(1),
      anisotropicTextures(0),
      antiAliasing(0),
      vSyncCount(0),
      softParticles(false),
      softVegetation(false),
      realtimeReflectionProbes(false),
      billboardsFaceCameraPosition(false),
      lodBias(0.3f),
      maximumLODLevel(0),
      particleRaycastBudget(4),
      asyncUploadTimeSlice(2),
      asyncUploadBufferSize(4)
{
}

// The stored order: the four booleans (then pad) come before vSyncCount.
template<class TransferFunction>
void QualitySetting::Transfer(TransferFunction& transfer)
{
    // This is the version of one level and is separate from the version of the settings object
    // that holds it. The calls below define the stored order, so moving one changes the binary
    // form.
    transfer.SetVersion(2);
    transfer.Transfer(name, "name", kQualityFieldFlags);
    transfer.Transfer(pixelLightCount, "pixelLightCount", kQualityFieldFlags);
    transfer.Transfer(shadows, "shadows", kQualityFieldFlags);
    transfer.Transfer(shadowResolution, "shadowResolution", kQualityFieldFlags);
    transfer.Transfer(shadowProjection, "shadowProjection", kQualityFieldFlags);
    transfer.Transfer(shadowCascades, "shadowCascades", kQualityFieldFlags);
    transfer.Transfer(shadowDistance, "shadowDistance", kQualityFieldFlags);
    transfer.Transfer(shadowNearPlaneOffset, "shadowNearPlaneOffset", kQualityFieldFlags);
    transfer.Transfer(shadowCascade2Split, "shadowCascade2Split", kQualityFieldFlags);
    // The wrapper lives only for the next call and gives the vector the type name and field flags
    // that the stored layout expects.
    QualityVector3fField splits{&shadowCascade4Split};
    transfer.Transfer(splits, "shadowCascade4Split", kQualityFieldFlags);
    transfer.Transfer(blendWeights, "blendWeights", kQualityFieldFlags);
    transfer.Transfer(textureQuality, "textureQuality", kQualityFieldFlags);
    transfer.Transfer(anisotropicTextures, "anisotropicTextures", kQualityFieldFlags);
    transfer.Transfer(antiAliasing, "antiAliasing", kQualityFieldFlags);
    transfer.Transfer(softParticles, "softParticles", kQualityFieldFlags);
    transfer.Transfer(softVegetation, "softVegetation", kSoftVegetationFlags);
    transfer.Transfer(realtimeReflectionProbes, "realtimeReflectionProbes", kQualityFieldFlags);
    transfer.Transfer(billboardsFaceCameraPosition, "billboardsFaceCameraPosition", kQualityFieldFlags);
    transfer.Align();
    transfer.Transfer(vSyncCount, "vSyncCount", kQualityFieldFlags);
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        // Levels of the first layout had a yes/no "syncToVBL" in place of the
        // count. A level stored without it keeps the count it has (its new or
        // built-in value).
        bool syncToVBL = vSyncCount != 0;
        // The flag starts from the current count, so when the stored level has no such field the
        // line below turns a count of 0 or 1 back into itself. A stored true over Fastest gives 1,
        // and a stored false over Good turns its 1 into 0.
        transfer.Transfer(syncToVBL, "syncToVBL");
        vSyncCount = syncToVBL ? 1 : 0;
    }
    transfer.Transfer(lodBias, "lodBias", kQualityFieldFlags);
    transfer.Transfer(maximumLODLevel, "maximumLODLevel", kQualityFieldFlags);
    transfer.Transfer(particleRaycastBudget, "particleRaycastBudget", kQualityFieldFlags);
    transfer.Transfer(asyncUploadTimeSlice, "asyncUploadTimeSlice", kQualityFieldFlags);
    transfer.Transfer(asyncUploadBufferSize, "asyncUploadBufferSize", kQualityFieldFlags);
}

QUARN_INSTANTIATE_TEMPLATE_TRANSFER(QualitySetting)

// ---------------------------------------------------------------------------
// QualitySettings

QualitySettings::QualitySettings(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_StrippedMaximumLODLevel(0), m_CurrentQuality(kFantastic)
{
    GetDefaultLevels(m_QualitySettings);
}

QualitySettings::~QualitySettings() = default;

// Reads the current fields first and lets the older layouts correct the result. The two version
// blocks are cumulative: data of version 3 or less passes through both, so it also takes its
// current level from the mobile default.
template<class TransferFunction>
void QualitySettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Transfer(m_CurrentQuality, "m_CurrentQuality", kQualityFieldFlags);
    transfer.Transfer(m_QualitySettings, "m_QualitySettings", kQualityFieldFlags);

    // Older stored layouts (only the type-tree reader answers these).
    if (transfer.IsVersionSmallerOrEqual(4))
    {
        // One default level per platform; this player is a mobile one.
        int32_t standalone = kGood;
        // These starting values count only when the stored data lacks the field. Without a stored
        // mobile default the current level becomes Simple, which is 2.
        int32_t webPlayer = kGood;
        int32_t mobile = kSimple;
        int32_t editor = kFantastic;
        // The standalone, web player and editor defaults are read but have no effect on the
        // result; only the mobile one is used.
        transfer.Transfer(standalone, "m_DefaultStandaloneQuality");
        transfer.Transfer(webPlayer, "m_DefaultWebPlayerQuality");
        transfer.Transfer(mobile, "m_DefaultMobileQuality");
        transfer.Transfer(editor, "m_EditorQuality");
        // Replaces the index read at the top, so a stored m_CurrentQuality has no effect for these
        // versions.
        m_CurrentQuality = mobile;
        // A list of exactly six is taken to be the built-in set and gets the built-in names, while
        // its other values stay as read. A list of seven keeps its own names.
        if (m_QualitySettings.size() == kBuiltinLevelCount)
        {
            for (int i = 0; i < kBuiltinLevelCount; ++i)
                m_QualitySettings[i].name = kBuiltinLevelNames[i];
        }
    }
    if (transfer.IsVersionSmallerOrEqual(3))
    {
        // The six levels were stored as fields named after them.
        std::vector<QualitySetting> levels;
        // Starting from the built-in levels means that a level or field absent from the old data
        // keeps its built-in value.
        GetDefaultLevels(levels);
        const bool noShadowProjection = transfer.IsVersionSmallerOrEqual(2);
        for (int i = 0; i < kBuiltinLevelCount; ++i)
        {
            // Looks the level up by its built-in name. The level's own Transfer runs inside, so
            // its syncToVBL conversion applies here too, and a stored name replaces the built-in
            // one.
            transfer.Transfer(levels[i], kBuiltinLevelNames[i]);
            if (noShadowProjection)
                levels[i].shadowProjection = 0;
        }
        // Discards whatever the list held before, so these versions end with six levels.
        m_QualitySettings.swap(levels);
    }

    transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(QualitySettings)

const char* QualitySettings::GetBuiltinLevelName(int index)
{
    // An index outside 0 to 5 gives an empty string and not null, so the result can be used as a C
    // string without a check.
    return index >= 0 && index < kBuiltinLevelCount ? kBuiltinLevelNames[index] : "";
}

void QualitySettings::GetDefaultLevels(std::vector<QualitySetting>& outLevels)
{
    // Replaces the whole list, so earlier sizes and edits are lost and each element starts from
    // the constructor's values.
    outLevels.assign(kBuiltinLevelCount, QualitySetting());
    for (int i = 0; i < kBuiltinLevelCount; ++i)
        ApplyBuiltinDifferences(outLevels[i], i);
}

// m_StrippedMaximumLODLevel is not touched here and keeps its value across a reset.
void QualitySettings::Reset()
{
    Super::Reset();
    GetDefaultLevels(m_QualitySettings);
    m_CurrentQuality = kFantastic;
}

void QualitySettings::CheckConsistency()
{
    Super::CheckConsistency();
    // Has to come before the clamp of the current level at the end, which needs at least one
    // element for its upper end to be 0 or more.
    if (m_QualitySettings.empty())
        m_QualitySettings.push_back(MakeBuiltinLevel(kGood));

    for (QualitySetting& level : m_QualitySettings)
    {
        // Only a lower limit applies. The cascade splits, the particle raycast budget and the two
        // upload values are not checked at all and stay as stored.
        level.pixelLightCount = std::max(level.pixelLightCount, 0);
        level.shadows = Clamp(level.shadows, 0, 2);
        level.shadowResolution = Clamp(level.shadowResolution, 0, 3);
        level.shadowProjection = Clamp(level.shadowProjection, 0, 1);
        level.shadowCascades = ClampOneTwoOrFour(level.shadowCascades);
        level.antiAliasing = RoundAntiAliasing(level.antiAliasing);
        if (level.shadowDistance < 0.0f)
            level.shadowDistance = 0.0f;
        if (level.shadowNearPlaneOffset < 0.0f)
            level.shadowNearPlaneOffset = 0.0f;
        level.blendWeights = ClampOneTwoOrFour(level.blendWeights);
        level.textureQuality = Clamp(level.textureQuality, 0, 10);
        level.anisotropicTextures = Clamp(level.anisotropicTextures, 0, 2);
        level.vSyncCount = Clamp(level.vSyncCount, 0, 2);
        // Also catches a stored NaN.
        if (!(level.lodBias > 0.0f))
            level.lodBias = 0.0f;
        level.maximumLODLevel = Clamp(level.maximumLODLevel, 0, 7);
    }

    // With an emptied list and a current level of 4, the refill above leaves one level, so the
    // range is 0 to 0 and the result is 0.
    m_CurrentQuality = Clamp(m_CurrentQuality, 0, static_cast<int32_t>(m_QualitySettings.size()) - 1);
}

void QualitySettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // An empty list would give -1 here; the lower limit keeps the index at 0.
    const int32_t lastLevel = std::max(static_cast<int32_t>(m_QualitySettings.size()) - 1, 0);
    // The stored level is only the fallback; an existing preference wins even when it is lower.
    // With six levels a preference of 9 gives 5, and -2 gives 0.
    const int32_t level = PlayerPrefs::GetInt(kQualityPreferenceKey, m_CurrentQuality);
    m_CurrentQuality = level < 0 ? 0 : std::min(level, lastLevel);
    ApplySettings();
}

size_t QualitySettings::GetCurrentIndex() const
{
    const int32_t last = static_cast<int32_t>(m_QualitySettings.size()) - 1;
    // The clamp comes before the conversion to size_t, so a negative index cannot turn into a huge
    // one. m_CurrentQuality itself is not changed.
    return static_cast<size_t>(Clamp(m_CurrentQuality, 0, std::max(last, 0)));
}

const QualitySetting& QualitySettings::GetCurrent() const
{
    if (m_QualitySettings.empty())
    {
        // Only a list emptied by hand gets here; the loader repairs it.
        static const QualitySetting kNewLevel;
        return kNewLevel;
    }
    // The reference points into the list, so it must not be kept across a change of the list's
    // size or a Reset.
    return m_QualitySettings[GetCurrentIndex()];
}

void QualitySettings::SetShadowDistance(float distance)
{
    if (m_QualitySettings.empty())
        return;
    // Changes only the level in the list. Other levels keep their distance, and nothing is pushed
    // to the graphics layers.
    m_QualitySettings[GetCurrentIndex()].shadowDistance = distance < 0.0f ? 0.0f : distance;
}

void QualitySettings::ApplySettings()
{
    const QualitySetting& level = GetCurrent();
    if (TextureSettingsInterface* textures = GetTextureSettingsInterface())
    {
        textures->SetGlobalAnisotropicMode(level.anisotropicTextures);
        textures->SetGlobalMipReduction(level.textureQuality, true);
    }
    // Works on a copy, so raising the limit for the running world does not alter the stored level.
    int32_t maximumLODLevel = level.maximumLODLevel;
    // The larger of the two wins while the world plays: a level value of 1 with a stripped limit
    // of 2 gives 2, and with a stripped limit of 0 it stays 1.
    if (IsWorldPlaying() && m_StrippedMaximumLODLevel > maximumLODLevel)
        maximumLODLevel = m_StrippedMaximumLODLevel;
    if (LODGroupManagerInterface* lodGroups = GetLODGroupManagerInterface())
    {
        lodGroups->SetLODBias(level.lodBias);
        lodGroups->SetMaximumLODLevel(maximumLODLevel);
    }
}

void QualitySettings::RegisterClass()
{
    RegisterObjectClass<QualitySettings>(false);
}

void QualitySettings::InitializeClass()
{
}

void QualitySettings::CleanupClass()
{
}

// An empty slot and an object of another class both give null, so callers have to check the
// result.
QualitySettings* GetQualitySettingsPtr()
{
    // Tools and tests may keep another class of the same ID at the index.
    return dynamic_cast<QualitySettings*>(GetManagerContext().GetManager(ManagerContext::kQualitySettings));
}

QualitySettings* GetQualitySettings()
{
    return GetQualitySettingsPtr();
}

float GetCurrentQualityLevelValue()
{
    const QualitySettings* settings = GetQualitySettingsPtr();
    return settings != nullptr ? settings->GetCurrent().shadowDistance : 0.0f;
}
