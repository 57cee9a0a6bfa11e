/*
 * Keeps a scene's lightmaps, light probe reference, GI settings and GI scene mapping, and adjusts
 * them as scenes load, unload or become active. The scene hooks at the end drive most of the work:
 * an additive load merges the new scene's data into the current settings and shifts its renderers'
 * indices, and an unload cuts that data out and shifts the remaining ones back. Modes and texture
 * IDs live in a reference-counted record that others may hold, so code here calls UnshareData
 * before writing to it. After m_Lightmaps changes, UpdateLightmapTextureIDs has to run to keep the
 * record's IDs in step.
 */
#include "Runtime/Lighting/LightmapSettings.h"

#include <algorithm>
#include <type_traits>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightingTransfer.h"
#include "Runtime/Lighting/LightmapSettingsServices.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Serialize/AwakeQueue.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureHDRDecode.h"

using LightingTransfer::TransferArray;

namespace
{
enum : uint32_t
{
    // Indices from here up are never shifted. AppendLightmaps also uses it as its bound: the total
    // has to stay below 0xFFFE, so at most 65533 lightmaps exist and the highest real index is
    // 65532.
    kReservedLightmapIndex = 0xFFFE,
};

enum : int
{
    // These two load modes make OnSceneLoaded merge into the current settings; with other modes it
    // assigns what the settings hold to the new scene.
    kLoadModeAdditive = 1,
    kLoadModeAdditiveWithoutActivation = 5,
};

// index + shift for indices that are not reserved (0xFFFE, 0xFFFF).
uint16_t ShiftIndex(uint16_t index, int32_t shift)
{
    // Callers pass indices without filtering, so the reserved ones have to come through unchanged
    // here.
    if (index >= kReservedLightmapIndex)
        return index;
    // The sum is made in 32 bits because the shift is negative after an unload: index 7 with shift
    // -2 gives 5.
    return static_cast<uint16_t>(static_cast<int32_t>(index) + shift);
}

// Finds the settings object that belongs to one loaded scene, whereas GetLightmapSettings asks the
// manager context. Gives null for handle 0, an unknown scene, or a manager of another class.
LightmapSettings* GetSceneLightmapSettings(SceneHandle handle)
{
    RuntimeSceneManager* scenes = GetSceneManager();
    if (scenes == nullptr || handle == 0)
        return nullptr;
    LoadedScene* scene = scenes->GetScene(handle);
    if (scene == nullptr)
        return nullptr;
    return dynamic_cast<LightmapSettings*>(scene->GetLevelManager(ManagerContext::kLightmapSettings));
}
}  // namespace

// ---------------------------------------------------------------------------
// Stored records

template<class TransferFunction>
void LightmapData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Lightmap, "m_Lightmap");
    transfer.Transfer(m_IndirectLightmap, "m_IndirectLightmap");
}

// Field order is the stored layout, so new fields need a matching version step. The Align after
// the two flags pads the stream before whatever follows the record.
template<class TransferFunction>
void GISettings::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_BounceScale, "m_BounceScale");
    transfer.Transfer(m_IndirectOutputScale, "m_IndirectOutputScale");
    transfer.Transfer(m_AlbedoBoost, "m_AlbedoBoost");
    transfer.Transfer(m_TemporalCoherenceThreshold, "m_TemporalCoherenceThreshold");
    transfer.Transfer(m_EnvironmentLightingMode, "m_EnvironmentLightingMode");
    transfer.Transfer(m_EnableBakedLightmaps, "m_EnableBakedLightmaps");
    transfer.Transfer(m_EnableRealtimeLightmaps, "m_EnableRealtimeLightmaps");
    transfer.Align();
    // Only the type tree reader can meet older layouts by name, so the conversion is compiled for
    // it alone.
    if constexpr (std::is_same_v<TransferFunction, TypeTreeReadTransfer>)
    {
        // Version 1 stored a flag for a dynamic environment instead.
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            ConversionFunction* converter = nullptr;
            const int32_t found = transfer.BeginTransfer("m_DynamicEnv", "bool", &converter, 0);
            if (found > 0)
            {
                bool dynamicEnvironment = false;
                transfer.TransferBasicData(dynamicEnvironment);
                // The old flag maps inverted: true becomes mode 0 and false becomes mode 1.
                // Without a readable flag the mode is 0.
                m_EnvironmentLightingMode = dynamicEnvironment ? 0u : 1u;
            }
            else
            {
                m_EnvironmentLightingMode = 0;
            }
            // BeginTransfer has to be closed for any nonzero result, including a negative one for
            // which no value was read.
            if (found != 0)
                transfer.EndTransfer();
        }
    }
}

QUARN_INSTANTIATE_TEMPLATE_TRANSFER(LightmapData)
QUARN_INSTANTIATE_TEMPLATE_TRANSFER(GISettings)

// ---------------------------------------------------------------------------
// Shared record

SharedLightmapSettingsData::SharedLightmapSettingsData() = default;

// The base is default constructed rather than copied, so the copy starts with its own reference
// count and not that of the record it came from. UnshareData depends on this.
SharedLightmapSettingsData::SharedLightmapSettingsData(const SharedLightmapSettingsData& other)
    : ThreadSharedObject(),
      m_LegacyMode(other.m_LegacyMode),
      m_LightmapsMode(other.m_LightmapsMode),
      m_LightmapTextureIDs(other.m_LightmapTextureIDs),
      m_DynamicLightmapTextureIDs(other.m_DynamicLightmapTextureIDs)
{
}

SharedLightmapSettingsData::~SharedLightmapSettingsData() = default;

// ---------------------------------------------------------------------------
// LightmapSettings

LightmapSettings::LightmapSettings(MemoryLabel label, ObjectCreationMode mode)
    : LevelGameManager(label, mode), m_SharedData(QUARN_NEW(SharedLightmapSettingsData, kMemRenderer)())
{
}

// Gives up only this object's reference; a record still held through AcquireSharedData outlives
// the settings.
LightmapSettings::~LightmapSettings()
{
    ReleaseSharedData(m_SharedData);
}

// Reads, writes or remaps the settings. The lightmaps mode is stored as a field of this object
// although it lives in the shared record, which is why reading must first make that record
// exclusive.
template<class TransferFunction>
void LightmapSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(7);
    constexpr bool kTypeTreeRead = std::is_same_v<TransferFunction, TypeTreeReadTransfer>;
    bool storedUpToVersion3 = false;
    bool storedUpToVersion1 = false;
    if constexpr (kTypeTreeRead)
    {
        // Asked before the nested records are transferred, since GISettings sets a version of its
        // own.
        storedUpToVersion3 = transfer.IsVersionSmallerOrEqual(3);
        storedUpToVersion1 = transfer.IsVersionSmallerOrEqual(1);
    }
    if constexpr (TransferFunction::IsReading())
        UnshareData();
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // Only a remap that writes references back changes the record.
        if (transfer.IsReadingPPtr())
            UnshareData();
    }

    transfer.Transfer(m_EnlightenSceneMapping, "m_EnlightenSceneMapping");
    if constexpr (TransferFunction::IsReading())
        ValidateMappingAfterRead();
    transfer.Transfer(m_LightProbes, "m_LightProbes");
    // 24 is the stored size of one LightmapData: two references of 12 bytes each. Binary readers
    // check the count with it, so 10 lightmaps need 240 bytes left in the stream. It has to change
    // together with LightmapData::Transfer.
    TransferArray(transfer, m_Lightmaps, "m_Lightmaps", 24);
    transfer.Transfer(m_SharedData->m_LightmapsMode, "m_LightmapsMode");
    transfer.Align();
    transfer.Transfer(m_GISettings, "m_GISettings");
    transfer.Transfer(m_RuntimeCPUUsage, "m_RuntimeCPUUsage");

    if constexpr (kTypeTreeRead)
    {
        // Applied after the fields are read, otherwise the values from the stream would overwrite
        // them.
        if (storedUpToVersion3)
            m_SharedData->m_LightmapsMode = 1;
        if (storedUpToVersion1)
            m_SharedData->m_LegacyMode = 2;
    }
    // Has to follow m_GISettings, because it overrides two of the flags read there.
    ApplyTransferTail();
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(LightmapSettings)

void LightmapSettings::ApplyTransferTail()
{
    // Legacy mode 2 is a pending request, set by old data or SetLegacyMode. It is carried out
    // once: the mode becomes 1, baked lightmaps are switched on and realtime ones off, and later
    // transfers find nothing to do.
    if (m_SharedData->m_LegacyMode != 2)
        return;
    // Needed even though reading has already unshared the record, because this also runs at the
    // end of transfers that don't read.
    UnshareData();
    m_SharedData->m_LegacyMode = 1;
    m_GISettings.m_EnableBakedLightmaps = true;
    m_GISettings.m_EnableRealtimeLightmaps = false;
}

// An inconsistent mapping is logged and emptied instead of failing the load, so the lightmaps and
// probes that follow are still read.
void LightmapSettings::ValidateMappingAfterRead()
{
    const char* reason = "";
    if (!m_EnlightenSceneMapping.Validate(reason))
    {
        LogFormat(kLogModeError, GetInstanceID(),
                  "The lightmap settings' GI scene mapping is inconsistent (%s); it is loaded empty.", reason);
        m_EnlightenSceneMapping.Clear();
    }
    // Runs in both cases, so the renderer index also matches a mapping that was just cleared.
    m_EnlightenSceneMapping.RebuildRendererIndex();
}

void LightmapSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Texture IDs are not stored; they are derived from the lightmap references after each load,
    // whatever the awake mode.
    UpdateLightmapTextureIDs();
}

// Restores only the CPU usage and GI settings; lightmaps, probes, mapping and the shared record
// keep their contents.
void LightmapSettings::Reset()
{
    m_RuntimeCPUUsage = kDefaultRuntimeCPUUsage;
    m_GISettings = GISettings();
}

LightProbes* LightmapSettings::GetLightProbes() const
{
    return m_LightProbes.Dereference();
}

void LightmapSettings::SetLightProbes(LightProbes* probes)
{
    m_LightProbes = PPtr<LightProbes>(probes);
}

// A probe asset that resolves but has no positions counts as having no probes. The tetrahedra are
// tested separately below.
bool LightmapSettings::HasLightProbes() const
{
    LightProbes* probes = GetLightProbes();
    return probes != nullptr && !probes->GetData().m_Positions.empty();
}

bool LightmapSettings::HasLightProbeTetrahedra() const
{
    LightProbes* probes = GetLightProbes();
    return probes != nullptr && !probes->GetData().m_Tetrahedralization.m_Tetrahedra.empty();
}

void LightmapSettings::SetLightmapsMode(int32_t mode)
{
    // A holder of the old record keeps seeing the old mode; the change goes to a copy.
    UnshareData();
    m_SharedData->m_LightmapsMode = mode;
}

void LightmapSettings::SetLegacyMode(int32_t mode)
{
    UnshareData();
    m_SharedData->m_LegacyMode = mode;
}

// The first lightmap decides for the whole set, so all lightmaps are expected to share one
// encoding. With no lightmap, or one that doesn't resolve, the values for usage mode 0 are
// returned.
Vector4f LightmapSettings::GetLightmapDecodeValues() const
{
    const Texture2D* lightmap = m_Lightmaps.empty() ? nullptr : m_Lightmaps[0].m_Lightmap.Dereference();
    if (lightmap == nullptr)
        return GetTextureHDRDecodeValues(0, false);
    // Linear decoding needs both conditions: color space 1 is active and the texture itself is
    // stored with a nonzero color space.
    const bool linear = GetActiveColorSpace() == 1 && lightmap->GetStoredColorSpace() != 0;
    return GetTextureHDRDecodeValues(lightmap->GetUsageMode(), linear);
}

Vector4f LightmapSettings::GetDynamicLightmapDecodeValues()
{
    if (GetActiveColorSpace() == 0)
        return Vector4f(5.0f, 0.45454547f, 0.0f, 0.0f);
    return Vector4f(5.0f, 1.0f, 0.0f, 0.0f);
}

// The caller owns one reference and must return it through ReleaseSharedData. While it is held,
// changes to the settings go to a new copy, so the acquired record stays as it was.
SharedLightmapSettingsData* LightmapSettings::AcquireSharedData()
{
    m_SharedData->AddRef();
    return m_SharedData;
}

void LightmapSettings::ReleaseSharedData(SharedLightmapSettingsData* data)
{
    // The label is the one the record was allocated with.
    data->Release(kMemRenderer);
}

// Makes the record exclusive before a write. With a count of 2, a copy is made, the old record
// drops to 1 for its other holder, and m_SharedData points to the copy. Pointers into the record
// taken before this call may then refer to the old one.
void LightmapSettings::UnshareData()
{
    if (m_SharedData->GetRefCount() == 1)
        return;
    // Copied before the release, since the other holder may let go in between and the release
    // would then free the source.
    SharedLightmapSettingsData* copy = QUARN_NEW(SharedLightmapSettingsData, kMemRenderer)(*m_SharedData);
    ReleaseSharedData(m_SharedData);
    m_SharedData = copy;
}

// Replaces the whole list; a count of 0 leaves it empty and ids is not read. The old storage is
// freed first, so ids must not point into it.
void LightmapSettings::SetDynamicLightmapTextureIDs(const DynamicLightmapTextureIDs* ids, size_t count)
{
    UnshareData();
    m_SharedData->m_DynamicLightmapTextureIDs.clear_dealloc();
    if (count > 0)
        m_SharedData->m_DynamicLightmapTextureIDs.assign(ids, ids + count);
}

// Rebuilds the list so that entry i belongs to m_Lightmaps[i]. Each lightmap gets an entry even if
// a texture is absent, which keeps renderer indices valid for both arrays.
void LightmapSettings::UpdateLightmapTextureIDs()
{
    UnshareData();
    dynamic_array<LightmapTextureIDs>& ids = m_SharedData->m_LightmapTextureIDs;
    ids.clear_dealloc();
    ids.resize_initialized(m_Lightmaps.size());
    for (size_t i = 0; i < m_Lightmaps.size(); ++i)
    {
        ids[i].color = GetTextureIDOrBlack(m_Lightmaps[i].m_Lightmap.Dereference());
        ids[i].indirect = GetTextureIDOrBlack(m_Lightmaps[i].m_IndirectLightmap.Dereference());
    }
}

// Adds a scene's lightmaps at the end and records their range for a later unload. An empty list
// succeeds without a range. The source must not be m_Lightmaps itself, which grows during the
// loop.
bool LightmapSettings::AppendLightmaps(SceneHandle scene, const dynamic_array<LightmapData>& lightmaps)
{
    if (lightmaps.empty())
        return true;
    const size_t added = lightmaps.size();
    const size_t current = m_Lightmaps.size();
    // Checked before anything changes, so a refusal leaves the settings intact. 65000 present plus
    // 533 added passes; plus 534 reaches 65534 and is refused.
    if (added + current >= kReservedLightmapIndex)
    {
        LogFormat(kLogModeError, GetInstanceID(),
                  "Can't append %i lightmaps, since that would exceed the %i lightmaps limit. ",
                  static_cast<int>(added), static_cast<int>(kMaxLightmaps));
        return false;
    }
    for (const LightmapData& lightmap : lightmaps)
        m_Lightmaps.push_back(lightmap);
    SceneIndexRange range;
    range.scene = scene;
    range.first = static_cast<int32_t>(current);
    range.count = static_cast<int32_t>(added);
    m_LightmapSceneRanges.push_back(range);
    UpdateLightmapTextureIDs();
    return true;
}

// Cuts out a scene's lightmaps and tells the caller how to renumber the rest. With ranges A 0-2, B
// 3-4 and C 5-8, removing B moves C to start at 3 and reports removedEnd 5 and shift -2, so index
// 7 becomes 5. Returns false if the scene has no range.
bool LightmapSettings::RemoveSceneLightmaps(SceneHandle scene, bool& shifts, int32_t& removedEnd, int32_t& shift)
{
    shifts = false;
    removedEnd = 0;
    shift = 0;
    size_t index = 0;
    while (index < m_LightmapSceneRanges.size() && m_LightmapSceneRanges[index].scene != scene)
        ++index;
    if (index == m_LightmapSceneRanges.size())
        return false;
    // Taken by value, because erasing the entry below overwrites its slot while the range is still
    // needed.
    const SceneIndexRange range = m_LightmapSceneRanges[index];
    const size_t first = static_cast<size_t>(range.first);
    // Clamped so that a range reaching past the array can't erase beyond its end.
    const size_t end = std::min(first + static_cast<size_t>(range.count), m_Lightmaps.size());
    if (first < end)
        m_Lightmaps.erase(m_Lightmaps.begin() + first, m_Lightmaps.begin() + end);
    m_LightmapSceneRanges.erase(m_LightmapSceneRanges.begin() + index, m_LightmapSceneRanges.begin() + index + 1);
    // Relies on ranges being kept in the order of their lightmaps, as AppendLightmaps adds them:
    // only later entries move down.
    for (size_t i = index; i < m_LightmapSceneRanges.size(); ++i)
        m_LightmapSceneRanges[i].first -= range.count;
    UpdateLightmapTextureIDs();
    // After the erase, index names the first later range. If there is none, the removed lightmaps
    // were the last ones and no index needs shifting.
    if (index < m_LightmapSceneRanges.size())
    {
        shifts = true;
        removedEnd = range.first + range.count;
        shift = -range.count;
    }
    return true;
}

// Gives all present lightmaps to one scene as a single range starting at 0, so that unloading the
// scene can find them.
void LightmapSettings::ResetSceneRanges(SceneHandle scene)
{
    if (!m_Lightmaps.empty())
    {
        m_LightmapSceneRanges.clear();
        SceneIndexRange range;
        range.scene = scene;
        range.first = 0;
        range.count = static_cast<int32_t>(m_Lightmaps.size());
        m_LightmapSceneRanges.push_back(range);
    }
    m_EnlightenSceneMapping.ResetSceneRanges(scene);
}

// Takes the lightmaps, GI systems and probes of an additively loaded scene into these settings,
// using the LightmapSettings found among its loaded objects. Without one, or if it is this very
// object, nothing is merged.
void LightmapSettings::MergeLoadedScene(SceneHandle scene, const AwakeQueue& loadedObjects)
{
    LightmapSettings* loaded = nullptr;
    for (int bucket = 0; bucket < AwakeQueue::kBucketCount && loaded == nullptr; ++bucket)
    {
        for (const AwakeQueueItem& item : loadedObjects.GetBucket(bucket))
        {
            loaded = dynamic_cast<LightmapSettings*>(Object::IDToPointer(item.instanceID));
            if (loaded != nullptr)
                break;
        }
    }
    if (loaded == nullptr || loaded == this)
        return;

    EnlightenSceneMapping& loadedMapping = loaded->m_EnlightenSceneMapping;
    if (!loaded->m_Lightmaps.empty() || !loadedMapping.m_Systems.empty())
    {
        const int32_t currentMode = GetLightmapsMode();
        const int32_t loadedMode = loaded->GetLightmapsMode();
        // A differing mode is only reported; the current one stays in force.
        if (loadedMode != currentMode)
            LogFormat(kLogModeWarning, GetInstanceID(),
                      "The loaded level has a different lightmaps mode than the current one. Current: %d. Loaded: "
                      "%d. Will use: %d.",
                      currentMode, loadedMode, currentMode);

        // Both shifts are read before appending, while the sizes still tell where the new entries
        // will start. With 4 lightmaps present, index 2 of the loaded scene becomes 6.
        const int32_t lightmapShift = static_cast<int32_t>(m_Lightmaps.size());
        const int32_t atlasShift = static_cast<int32_t>(m_EnlightenSceneMapping.m_SystemAtlases.size());
        RendererLightmapIndexServices* renderers = GetRendererLightmapIndexServices();
        if ((lightmapShift != 0 || atlasShift != 0) && renderers != nullptr)
        {
            for (int bucket = 0; bucket < AwakeQueue::kBucketCount; ++bucket)
            {
                for (const AwakeQueueItem& item : loadedObjects.GetBucket(bucket))
                {
                    // Only objects of the loaded scene are visited; renderers already present keep
                    // their indices, since new entries go to the end.
                    Object* object = Object::IDToPointer(item.instanceID);
                    uint16_t index = 0, dynamicIndex = 0;
                    if (object == nullptr || !renderers->GetLightmapIndices(*object, index, dynamicIndex))
                        continue;
                    renderers->SetLightmapIndices(*object, ShiftIndex(index, lightmapShift),
                                                  ShiftIndex(dynamicIndex, atlasShift));
                }
            }
        }

        AppendLightmaps(scene, loaded->m_Lightmaps);

        if (!loadedMapping.m_Systems.empty())
        {
            // A mapping without ranges gets one that covers all its systems, so the appended
            // systems can be traced to this scene on unload.
            if (loadedMapping.m_SystemSceneRanges.empty())
                loadedMapping.AddSceneRange(scene, 0, static_cast<int32_t>(loadedMapping.m_Systems.size()));
            m_EnlightenSceneMapping.AppendScene(scene, loadedMapping);
        }
    }

    // Probes are replaced, not combined; a loaded scene without a resolvable probe asset leaves
    // the current ones in place.
    if (LightProbes* probes = loaded->GetLightProbes())
        SetLightProbes(probes);
}

// Copies the lighting data of the previously active settings. Modes, GI settings and CPU usage
// remain this object's own.
void LightmapSettings::TakeOverFrom(const LightmapSettings& previous)
{
    m_LightProbes = previous.m_LightProbes;
    m_Lightmaps = previous.m_Lightmaps;
    m_LightmapSceneRanges = previous.m_LightmapSceneRanges;
    m_EnlightenSceneMapping.CopyFrom(previous.m_EnlightenSceneMapping);
    // Has to come before the next line: besides rebuilding the IDs it unshares the record, so the
    // dynamic IDs are written to an exclusive one.
    UpdateLightmapTextureIDs();
    m_SharedData->m_DynamicLightmapTextureIDs = previous.m_SharedData->m_DynamicLightmapTextureIDs;
}

// ---------------------------------------------------------------------------
// Scene hooks

void LightmapSettings::OnSceneLoaded(SceneHandle scene, AwakeQueue& loadedObjects, int loadMode)
{
    LightmapSettings* current = GetLightmapSettings();
    if (current == nullptr)
        return;
    if (loadMode == kLoadModeAdditive || loadMode == kLoadModeAdditiveWithoutActivation)
        current->MergeLoadedScene(scene, loadedObjects);
    else
        current->ResetSceneRanges(scene);
    // Told last, when the mapping already includes the scene.
    if (LightmapGIRuntimeServices* gi = GetLightmapGIRuntimeServices())
        gi->SceneGIChanged(scene);
}

// Removes the scene's GI systems and lightmaps, then corrects the indices of the remaining
// renderers in one pass for both kinds.
void LightmapSettings::OnSceneUnloaded(SceneHandle scene)
{
    LightmapSettings* current = GetLightmapSettings();
    if (current == nullptr)
        return;
    bool atlasesShift = false;
    int32_t atlasEnd = 0, atlasShift = 0;
    EnlightenSceneMapping& mapping = current->m_EnlightenSceneMapping;
    if (mapping.FindSceneRange(scene) >= 0)
    {
        mapping.RemoveSceneSystems(scene, atlasesShift, atlasEnd, atlasShift);
        if (LightmapGIRuntimeServices* gi = GetLightmapGIRuntimeServices())
            gi->LoadSystems("");
    }
    bool lightmapsShift = false;
    int32_t lightmapEnd = 0, lightmapShift = 0;
    current->RemoveSceneLightmaps(scene, lightmapsShift, lightmapEnd, lightmapShift);
    // Nothing moved, for instance because the scene was the last one added, so the walk over all
    // renderers is skipped.
    if (!atlasesShift && !lightmapsShift)
        return;

    RendererLightmapIndexServices* renderers = GetRendererLightmapIndexServices();
    if (renderers == nullptr)
        return;
    dynamic_array<Object*> all(kMemTempAlloc);
    renderers->CollectRenderers(all);
    for (Object* renderer : all)
    {
        uint16_t index = 0, dynamicIndex = 0;
        if (renderer == nullptr || renderer->IsPersistent() ||
            !renderers->GetLightmapIndices(*renderer, index, dynamicIndex))
            continue;
        // The end is in the old numbering, as are the renderers' indices. Reserved values also
        // pass this test, but ShiftIndex returns them unchanged.
        if (lightmapsShift && index >= lightmapEnd)
            index = ShiftIndex(index, lightmapShift);
        if (atlasesShift && dynamicIndex >= atlasEnd)
            dynamicIndex = ShiftIndex(dynamicIndex, atlasShift);
        renderers->SetLightmapIndices(*renderer, index, dynamicIndex);
    }
}

// Carries the lighting data over to the settings of the newly active scene. Both scenes must have
// settings of their own, otherwise nothing is copied.
void LightmapSettings::OnActiveSceneChanged(SceneHandle previous, SceneHandle next)
{
    LightmapSettings* from = GetSceneLightmapSettings(previous);
    LightmapSettings* to = GetSceneLightmapSettings(next);
    if (from == nullptr || to == nullptr)
        return;
    // One object serves both scenes, so there is nothing to copy and only the texture IDs are
    // refreshed.
    if (from == to)
    {
        to->UpdateLightmapTextureIDs();
        return;
    }
    to->TakeOverFrom(*from);
}

void LightmapSettings::RegisterClass()
{
    RegisterObjectClass<LightmapSettings>(false);
}

// Connects the static scene hooks to the engine events. Each registration here needs its
// counterpart in CleanupClass, or the event table keeps a callback after cleanup.
void LightmapSettings::InitializeClass()
{
    EngineEventCallbackTable& events = GetEngineEventCallbackTable();
    events.sceneLoadedBeforeAwake.Register(&OnSceneLoaded);
    events.sceneUnloaded.Register(&OnSceneUnloaded);
    events.activeSceneChanged.Register(&OnActiveSceneChanged);
}

void LightmapSettings::CleanupClass()
{
    EngineEventCallbackTable& events = GetEngineEventCallbackTable();
    events.sceneLoadedBeforeAwake.Unregister(&OnSceneLoaded);
    events.sceneUnloaded.Unregister(&OnSceneUnloaded);
    events.activeSceneChanged.Unregister(&OnActiveSceneChanged);
}

LightmapSettings* GetLightmapSettings()
{
    // Tools and tests may keep another class of the same ID at the index.
    return dynamic_cast<LightmapSettings*>(GetManagerContext().GetManager(ManagerContext::kLightmapSettings));
}

LightmapSettings* GetLightmapSettingsIfLoaded()
{
    return GetLightmapSettings();
}

// Null both when there are no settings and when their probe reference doesn't resolve, so callers
// have to check.
LightProbes* GetLightProbes()
{
    LightmapSettings* settings = GetLightmapSettings();
    return settings != nullptr ? settings->GetLightProbes() : nullptr;
}
