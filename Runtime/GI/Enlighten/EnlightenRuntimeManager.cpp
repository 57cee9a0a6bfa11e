/*
 * Keeps the GI kit in step with the scene's lightmap settings and carries its output to textures
 * and light probes. LoadSystems reads data into m_Repository; the Sync methods compare wanted
 * hashes with recorded ones and queue the differences to m_UpdateManager. Update, called once a
 * frame, sends material, environment, light and setting changes in and brings dirty textures and
 * changed probes out. A system has two keys, the hash of its data and the GUID in its core header,
 * joined by m_GuidToDataHash. Kit objects point into repository data, atlas pixels and the probe
 * buffer, so they must leave the kit before that memory goes.
 */
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Kits/GI/EnlightenData.h"
#include "Kits/GI/GeoRGBXTexture.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Core/Threads/ProcessorCount.h"
#include "Runtime/Core/Utilities/SpookyHash.h"
#include "Runtime/GI/Enlighten/GIChangeHashes.h"
#include "Runtime/GI/Enlighten/GIMetaPass.h"
#include "Runtime/GI/Enlighten/GITexelBlock.h"
#include "Runtime/GI/Enlighten/FastAlbedoUpdates.h"
#include "Runtime/GI/Enlighten/GIResources.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/Enlighten/HLRTThreadGroup.h"
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"
#include "Runtime/GI/Enlighten/QuarnGPUTexture.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/LightmapSettingsServices.h"
#include "Runtime/Lighting/Lights/Light.h"
#include "Runtime/Meshes/Renderer/Renderer.h"
#include "Runtime/Player/Services/BuildSettings.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/Texture2D.h"

const Geo::GeoGuid EnlightenRuntimeManager::kEnvironmentGuid = {0, 8};

namespace
{
const int kBytesPerTexel = 4;

Geo::GeoGuid ToGeoGuid(const Hash128& hash)
{
    Geo::GeoGuid guid;
    std::memcpy(&guid, hash.bytes, 16);
    return guid;
}

Hash128 FromGeoGuid(const Geo::GeoGuid& guid)
{
    Hash128 hash;
    std::memcpy(hash.bytes, &guid, 16);
    return hash;
}

// Stored in m_EnvironmentHash, this value is meant to match no computed hash, so the next
// UpdateEnvironment sends the environment even when the answer is that there is none.
Hash128 AllOnes()
{
    Hash128 hash;
    std::memset(hash.bytes, 0xFF, 16);
    return hash;
}

const EnlightenSceneMapping* CurrentMapping()
{
    LightmapSettings* settings = GetLightmapSettings();
    return settings != nullptr ? &settings->GetEnlightenSceneMapping() : nullptr;
}

bool RealtimeGIEnabled()
{
    LightmapSettings* settings = GetLightmapSettings();
    return settings != nullptr && settings->GetGISettings().m_EnableRealtimeLightmaps;
}

// Atlas records hold instance IDs, not pointers, so a texture destroyed elsewhere shows up here as
// null and GetSystemOutputTarget makes another. The class check must precede the cast, since the
// ID could name an object of another class.
Texture2D* TextureFromID(int32_t id)
{
    if (id == 0)
        return nullptr;
    Object* object = Object::IDToPointer(id);
    return object != nullptr && ClassRegistry::IsDerivedFrom(object->GetClassID(), CLASS_Texture2D) ? static_cast<Texture2D*>(object) : nullptr;
}

uint8_t* TexturePixels(Texture2D* texture)
{
    ImageRef image;
    if (texture == nullptr || !texture->GetWritableImageRef(0, 0, image))
        return nullptr;
    return image.GetImageData();
}
}  // namespace

// --- Small containers ----------------------------------------------------------

void SortedGuidList::Insert(const Hash128& guid)
{
    // The list stays sorted and free of duplicates: lower_bound gives either the GUID itself or
    // its insertion point. A system asked for several times between two updates is therefore
    // handled once.
    auto at = std::lower_bound(m_Guids.begin(), m_Guids.end(), guid, Hash128Less);
    if (at != m_Guids.end() && *at == guid)
        return;
    m_Guids.insert(at, guid);
}

bool SortedGuidList::Contains(const Hash128& guid) const
{
    auto at = std::lower_bound(m_Guids.begin(), m_Guids.end(), guid, Hash128Less);
    return at != m_Guids.end() && *at == guid;
}

// Sorts its own copy, since Find needs order by hash. The stable sort leaves entries of equal hash
// in source order, so Find returns the earliest of them.
void GIProbeSetIndex::Assign(const dynamic_array<ProbeSetIndex>& sets)
{
    m_Sets.assign(sets.begin(), sets.end());
    std::stable_sort(m_Sets.begin(), m_Sets.end(),
                     [](const ProbeSetIndex& a, const ProbeSetIndex& b) { return Hash128Less(a.m_Hash, b.m_Hash); });
}

// The result points into m_Sets, so the next Assign or Clear invalidates it. The equality test is
// needed because lower_bound also stops at the next larger hash.
const ProbeSetIndex* GIProbeSetIndex::Find(const Hash128& hash) const
{
    auto at = std::lower_bound(m_Sets.begin(), m_Sets.end(), hash,
                               [](const ProbeSetIndex& a, const Hash128& key) { return Hash128Less(a.m_Hash, key); });
    return at != m_Sets.end() && at->m_Hash == hash ? &*at : nullptr;
}

std::string GIHashText(const Hash128& hash)
{
    return Hash128ToHexString(hash);
}

// Puts a GI folder beside the scene file and drops the last extension: "Assets/Maps/Town.unity"
// gives "Assets/Maps/GI/Town", and "Town.unity" without a directory gives "GI/Town".
std::string GetSceneGIDataFolder(const std::string& scenePath)
{
    const size_t slash = scenePath.find_last_of('/');
    const std::string directory = slash == std::string::npos ? std::string() : scenePath.substr(0, slash);
    std::string file = slash == std::string::npos ? scenePath : scenePath.substr(slash + 1);
    const size_t dot = file.find_last_of('.');
    if (dot != std::string::npos)
        file.erase(dot);
    return (directory.empty() ? std::string("GI/") : directory + "/GI/") + file;
}

// --- Construction ----------------------------------------------------------------

EnlightenRuntimeManager::EnlightenRuntimeManager()
    : m_LightSet(kMemGI)
    , m_SystemSet(kMemGI)
    , m_ProbeSetSet(kMemGI)
    , m_ProcessorCount(::GetProcessorCount())
{
}

EnlightenRuntimeManager::~EnlightenRuntimeManager()
{
    // The light probes may still point at m_ProbeOutput, which dies with this object; a buffer
    // that came from elsewhere is left in place.
    if (LightProbes* probes = GetLightProbes())
    {
        if (probes->GetRealtimeCoefficients() == &m_ProbeOutput)
            probes->SetRealtimeCoefficients(nullptr);
    }
    Clear();
    DestroyUpdateManager();
    // Nothing can reference an atlas once the kit objects are gone.
    for (auto& entry : m_Atlases)
    {
        // GIAtlasTextures::Release refuses a record with users, so the count is forced to zero.
        // This has to come after DestroyUpdateManager, as a living system could still write to the
        // pixels.
        entry.second->userCount.store(0, std::memory_order_release);
        ReleaseAtlas(entry.second);
    }
    m_Atlases.clear();
    if (m_EnvironmentBuffer != nullptr)
        FreeLabeled(m_EnvironmentBuffer, kMemGI);
    m_EnvironmentBuffer = nullptr;
    m_EnvironmentBufferSize = 0;
    if (m_LightFalloffTable != nullptr)
    {
        m_LightFalloffTable->~LightFalloffTable();
        FreeLabeled(m_LightFalloffTable, kMemGI);
        m_LightFalloffTable = nullptr;
    }
}

// The manager was given the thread group at creation, so it is flushed and released first; the
// group must outlive all work that may run on its threads.
void EnlightenRuntimeManager::DestroyUpdateManager()
{
    if (m_UpdateManager != nullptr)
    {
        m_UpdateManager->Flush();
        m_UpdateManager->Release();
        m_UpdateManager = nullptr;
    }
    if (m_ThreadGroup != nullptr)
    {
        m_ThreadGroup->Release();
        m_ThreadGroup = nullptr;
    }
}

int EnlightenRuntimeManager::ComputeWorkerCount(int processorCount)
{
    LightmapSettings* settings = GetLightmapSettings();
    const float usage = settings != nullptr ? static_cast<float>(settings->GetRuntimeCPUUsage())
                                            : static_cast<float>(LightmapSettings::kDefaultRuntimeCPUUsage);
    return ComputeWorkerThreadCount(processorCount, usage);
}

// Swaps the kit manager for a new one, or makes the first, while keeping the loaded data.
// SyncAll(false) takes the systems and probe sets out of the old manager but leaves their data in
// the repository, and the sync at the end adds them to the new one from there.
void EnlightenRuntimeManager::RecreateUpdateManager()
{
    SyncAll(false);
    DestroyUpdateManager();
    // The new manager knows no lights, so the recorded ones are forgotten and the next
    // UpdateLights sees them all as added.
    m_LightSet.Clear();
    m_EnvironmentHash = Hash128();
    m_WorkerCount = ComputeWorkerCount(m_ProcessorCount);
    m_ThreadGroup = HLRTThreadGroup::Create(m_WorkerCount);
    Enlighten::UpdateManagerProperties properties;
    properties.m_ThreadGroup = m_ThreadGroup;
    properties.m_RunOnCallingThread = m_SolvesFollowFrames;
    m_UpdateManager = HLRTManager::Create(properties);
    // A new kit manager takes every setting anew.
    m_SolveProperties.m_Mode = 1;
    PushSolveSettings(true);
    GIProbeSetIndex index;
    CurrentProbeSetIndex(index);
    SyncWithRepository(index);
}

// The flag reaches the kit only as a creation property, so an existing manager has to be rebuilt;
// without one, the next creation picks it up.
void EnlightenRuntimeManager::SetSolvesFollowFrames(bool on)
{
    if (on == m_SolvesFollowFrames)
        return;
    m_SolvesFollowFrames = on;
    if (m_UpdateManager != nullptr)
        RecreateUpdateManager();
}

void EnlightenRuntimeManager::CurrentProbeSetIndex(GIProbeSetIndex& index) const
{
    index.Clear();
    if (LightProbes* probes = GetLightProbes())
        index.Assign(probes->GetData().m_ProbeSets);
}

// --- IEnlighten ------------------------------------------------------------------

bool EnlightenRuntimeManager::UpdateMaterials(InstanceID renderer)
{
    // Resolves the renderer to its system and queues that system's GUID; the rendering itself
    // waits for an Update that finds the kit idle. False means the renderer has no entry or its
    // system index lies outside the mapping.
    const EnlightenSceneMapping* mapping = CurrentMapping();
    const EnlightenRendererInformation* info = mapping != nullptr ? mapping->FindRendererInformation(renderer) : nullptr;
    if (info == nullptr || info->systemId < 0 || static_cast<size_t>(info->systemId) >= mapping->m_Systems.size())
        return false;
    m_PendingMaterialUpdates.Insert(mapping->m_Systems[info->systemId].inputSystemHash);
    return true;
}

void EnlightenRuntimeManager::UpdateAllMaterials()
{
    for (const auto& entry : m_Systems)
        m_PendingMaterialUpdates.Insert(entry.first);
}

bool EnlightenRuntimeManager::SetEmissionColor(Renderer& renderer, const ColorRGBAf& color)
{
    const EnlightenSceneMapping* mapping = CurrentMapping();
    const EnlightenRendererInformation* info =
        mapping != nullptr ? mapping->FindRendererInformation(renderer.GetInstanceID()) : nullptr;
    if (info == nullptr || info->systemId < 0 || static_cast<size_t>(info->systemId) >= mapping->m_Systems.size())
        return false;
    const EnlightenSystemInformation& system = mapping->m_Systems[info->systemId];
    RadiosityData* data = m_Repository.FindSystemData(system.radiositySystemHash);
    if (!SetSystemEmissionColor(*info, data, color))
        return false;
    // Listed for issue only, not as a pending material update: IssueAlbedoUpdate refreshes and
    // sends the buffers without rendering the system's albedo and emission anew.
    m_AlbedoIssues.Insert(system.inputSystemHash);
    return true;
}

void EnlightenRuntimeManager::SceneGIChanged(SceneHandle scene)
{
    RuntimeSceneManager* scenes = GetSceneManager();
    LoadedScene* loaded = scenes != nullptr ? scenes->GetScene(scene) : nullptr;
    if (loaded == nullptr)
        return;
    std::string path = loaded->GetPath();
    // For a scene in the build list, the path recorded there replaces the loaded scene's own. A
    // negative index, or one past the list, keeps the loaded path.
    const int32_t buildIndex = loaded->GetBuildIndex();
    BuildSettings* build = GetBuildSettingsPtr();
    if (buildIndex >= 0 && build != nullptr && static_cast<size_t>(buildIndex) < build->scenes.size())
        path = build->scenes[buildIndex];
    LoadSystems(GetSceneGIDataFolder(path));
}

// --- Loading ---------------------------------------------------------------------

bool EnlightenRuntimeManager::LoadSystemData(const std::string& folder, SortedHashSet<Hash128>& wanted)
{
    // Systems already in the repository are skipped. A failure costs only the system concerned:
    // the loop goes on with the rest, and false reports that at least one could not be loaded.
    bool all = true;
    for (const Hash128& hash : wanted.Records())
    {
        if (m_Repository.FindSystemData(hash) != nullptr)
            continue;
        bool ok = m_Repository.AddInputWorkspace(folder, hash);
        // The call stands left of && so that each part is tried even after an earlier one failed;
        // the other way round, the first failure would skip the rest.
        ok = m_Repository.AddVisibilityData(folder, hash) && ok;
        ok = m_Repository.AddSystemCore(folder, hash) && ok;
        ok = m_Repository.AddClusterAlbedoData(folder, hash) && ok;
        if (!ok)
        {
            LogFormat(kLogModeError, 0, "Failed loading Enlighten system data for hash: 0x%s", GIHashText(hash).c_str());
            // No partial entry stays behind: the next load reads it all again.
            m_Repository.RemoveSystem(hash);
            all = false;
        }
    }
    return all;
}

void EnlightenRuntimeManager::LoadProbeSetData(const std::string& folder, SortedHashSet<Hash128>& wanted)
{
    for (const Hash128& hash : wanted.Records())
    {
        if (m_Repository.FindProbeSetData(hash) == nullptr)
            m_Repository.AddProbeSet(folder, hash);
    }
}

void EnlightenRuntimeManager::ResizeProbeOutput(size_t count)
{
    if (m_UpdateManager != nullptr)
    {
        // The kit writes each probe set's output where it was told when the
        // set was added: every probe set leaves the kit before the buffer
        // moves, and the sync that follows adds them again at the new
        // addresses.
        if (!m_ProbeSetSet.Empty())
        {
            SortedHashSet<Hash128> none;
            SyncProbeSets(none, false, m_ProbeSetIndex);
        }
        // The removals are only queued, so the flush has to come before the resize: a solve still
        // running could write to the old address.
        m_UpdateManager->Flush();
    }
    m_ProbeOutput.resize_initialized(count);
    if (count > 0)
        std::memset(static_cast<void*>(m_ProbeOutput.data()), 0, count * sizeof(SphericalHarmonicsL2));
}

// Brings the kit to the state the current mapping asks for, reading missing data from the folder.
// The order matters: new data is read first, the probe buffer is resized while no set writes into
// it, the kit is synced, and only then is unwanted data dropped, since kit objects point into it.
void EnlightenRuntimeManager::LoadSystems(const std::string& folder)
{
    if (m_UpdateManager != nullptr)
        m_UpdateManager->Flush();
    SortedHashSet<Hash128> wantedSystems(kMemTempAlloc);
    SortedHashSet<Hash128> wantedProbeSets(kMemTempAlloc);
    if (const EnlightenSceneMapping* mapping = CurrentMapping())
    {
        for (const EnlightenSystemInformation& system : mapping->m_Systems)
            wantedSystems.Insert(system.radiositySystemHash);
        for (const Hash128& probeSet : mapping->m_Probesets)
            wantedProbeSets.Insert(probeSet);
    }
    LightProbes* probes = GetLightProbes();
    if (probes != nullptr)
        probes->RebuildProbeSetIndex();
    LoadSystemData(folder, wantedSystems);
    LoadProbeSetData(folder, wantedProbeSets);
    const size_t probeCount = probes != nullptr ? static_cast<size_t>(probes->GetProbeCount()) : 0;
    // An equal number of probes is not enough: if the sets differ, their offsets may have moved
    // within a buffer of the same size. The loaded sets already include the newly read ones here,
    // so a leftover old set or a failed load makes the hashes differ.
    if (probeCount != m_ProbeOutput.size() ||
        !(wantedProbeSets.GetContentHash() == m_Repository.GetLoadedProbeSets().GetContentHash()))
        ResizeProbeOutput(probeCount);
    CurrentProbeSetIndex(m_ProbeSetIndex);
    // Recreation adds everything loaded, including systems this mapping no longer wants; the two
    // syncs that follow take those out.
    if (m_UpdateManager == nullptr)
        RecreateUpdateManager();
    SyncSystems(wantedSystems, true);
    SyncProbeSets(wantedProbeSets, true, m_ProbeSetIndex);
    m_Repository.CommitPending();
    m_Repository.RemoveUnwantedSystems(wantedSystems);
    m_Repository.RemoveUnwantedProbeSets(wantedProbeSets);
    SyncWithRepository(m_ProbeSetIndex);
    if (probes != nullptr)
    {
        probes->SetRealtimeCoefficients(&m_ProbeOutput);
        if (probes->GetRealtimeCoefficients() == &m_ProbeOutput)
            m_ProbeOutputOwner = probes->GetInstanceID();
    }
    if (RealtimeGIEnabled())
    {
        UpdateAllMaterials();
        // Has to follow RecreateUpdateManager, which resets this hash; otherwise newly added
        // systems might not get the environment with the next UpdateEnvironment.
        m_EnvironmentHash = AllOnes();
    }
    PublishRealtimeLightmaps();
}

// --- Syncing ---------------------------------------------------------------------

void EnlightenRuntimeManager::SyncSystems(SortedHashSet<Hash128>& wanted, bool unload)
{
    // With wanted {A, B} and recorded {B, C}, A is added, C is removed and B is left running
    // undisturbed. Equal sets return early without touching the kit. When unload is false the
    // removed systems' data stays in the repository, ready to be added to another manager.
    dynamic_array<Hash128> added(kMemTempAlloc);
    dynamic_array<GISystemRecord> removed(kMemTempAlloc);
    if (SetDifference(wanted, m_SystemSet, added, removed) == 0)
        return;
    ApplySystemChanges(added, removed);
    if (!unload)
        return;
    for (const GISystemRecord& record : removed)
    {
        // The kit must hold none of the data when it goes.
        if (m_UpdateManager != nullptr)
            m_UpdateManager->Flush();
        m_Repository.RemoveSystem(record.radiosityHash);
    }
}

// Works like SyncSystems. The index supplies output offsets for added sets and plays no part in
// removals, which is why SyncAll can pass an empty one.
void EnlightenRuntimeManager::SyncProbeSets(SortedHashSet<Hash128>& wanted, bool unload, const GIProbeSetIndex& index)
{
    dynamic_array<Hash128> added(kMemTempAlloc);
    dynamic_array<GIProbeSetRecord> removed(kMemTempAlloc);
    if (SetDifference(wanted, m_ProbeSetSet, added, removed) == 0)
        return;
    ApplyProbeSetChanges(added, removed, index);
    if (!unload)
        return;
    for (const GIProbeSetRecord& record : removed)
    {
        if (m_UpdateManager != nullptr)
            m_UpdateManager->Flush();
        m_Repository.RemoveProbeSet(record.probeSetHash);
    }
}

void EnlightenRuntimeManager::SyncAll(bool unload)
{
    SortedHashSet<Hash128> none(kMemTempAlloc);
    SyncSystems(none, unload);
    SortedHashSet<Hash128> noProbeSets(kMemTempAlloc);
    SyncProbeSets(noProbeSets, unload, GIProbeSetIndex());
}

// Makes the kit match what is loaded rather than what the mapping names. A recorded system whose
// data is gone is removed; a loaded one that is not recorded, for example after a failed attempt,
// is tried again.
void EnlightenRuntimeManager::SyncWithRepository(const GIProbeSetIndex& index)
{
    if (m_UpdateManager == nullptr)
    {
        // RecreateUpdateManager ends with this sync.
        RecreateUpdateManager();
        return;
    }
    SyncSystems(m_Repository.GetLoadedSystems(), true);
    SyncProbeSets(m_Repository.GetLoadedProbeSets(), true, index);
}

// Removals are queued before additions, so a system that returns under the same GUID with another
// data hash leaves before its successor arrives. In reverse order, the removal would hit the new
// system and its map entries.
void EnlightenRuntimeManager::ApplySystemChanges(const dynamic_array<Hash128>& added,
                                                 const dynamic_array<GISystemRecord>& removed)
{
    if (m_UpdateManager == nullptr)
        return;
    for (const GISystemRecord& record : removed)
    {
        auto found = m_Systems.find(record.guid);
        if (found != m_Systems.end())
        {
            // The space as the main thread gave it: the worker may still be
            // attaching it to the system.
            std::vector<Enlighten::RadSystemSolutionSpace*> spaces;
            auto space = m_SolutionSpaces.find(record.guid);
            if (space != m_SolutionSpaces.end())
            {
                if (space->second != nullptr)
                    spaces.push_back(space->second);
                m_SolutionSpaces.erase(space);
            }
            // Queued ahead of the system's removal, so the space is let go first. The list is
            // empty when no space was recorded.
            m_UpdateManager->EnqueueReleaseSolutionSpaces(spaces);
            m_UpdateManager->EnqueueRemoveSystem(Enlighten::RemoveInfo{ToGeoGuid(record.guid), 0});
            m_Systems.erase(found);
        }
        m_GuidToDataHash.erase(record.guid);
        m_SystemSet.Remove(record.radiosityHash);
    }
    for (const Hash128& hash : added)
        AddSystem(hash);
    if (!added.empty() || !removed.empty())
        m_UpdateManager->EnqueueSetUpdateCounters(-1);
}

// Builds a kit system from loaded data and binds it to its atlas. It is recorded in the sets and
// maps only after the last step that can fail, so a failed system stays out of m_SystemSet and the
// next sync that wants it tries again.
bool EnlightenRuntimeManager::AddSystem(const Hash128& radiosityHash)
{
    RadiosityData* data = m_Repository.FindSystemData(radiosityHash);
    if (data == nullptr || data->radSystemCore == nullptr)
    {
        LogFormat(kLogModeWarning, 0, "Error adding Enlighten system data: %s. RadiosityData is missing.",
                  GIHashText(radiosityHash).c_str());
        return false;
    }
    const Enlighten::RadSystemCore& core = *data->radSystemCore;
    // The repository goes by the radiosity hash, but the kit and the mapping's inputSystemHash go
    // by the GUID in the core header; from here on both names are needed.
    const Hash128 guid = FromGeoGuid(core.m_Header.m_SystemId);
    const std::string guidText = GIHashText(guid);
    Enlighten::BaseSystem* base = m_UpdateManager->AllocateSystem(data->inputWorkspace, data->visibilityData, 1);
    if (base == nullptr)
    {
        LogFormat(kLogModeError, 0, "Error adding Enlighten system %s: Failed to allocate system.", guidText.c_str());
        return false;
    }
    AtlasedSystem& system = static_cast<AtlasedSystem&>(*base);
    if (!m_UpdateManager->EnqueueAddSystem(base))
    {
        m_UpdateManager->EnqueueRemoveSystem(Enlighten::RemoveInfo{ToGeoGuid(guid), 0});
        LogFormat(kLogModeError, 0, "Error adding Enlighten system %s: Failed to add system to manager.", guidText.c_str());
        return false;
    }
    Enlighten::IGpuTexture* outputs[4] = {nullptr, nullptr, nullptr, nullptr};
    // Only outputs 0 and 1 are bound; slots 2 and 3 stay null. Each GetSystemOutputTarget call
    // that sets an atlas also takes one count on it, which gives the two that the system's
    // destructor returns.
    for (int output = 0; output < 2; ++output)
    {
        const int rowPitch = GetAtlasRowPitch(guid);
        uint8_t* target = GetSystemOutputTarget(guid, system, output);
        if (target == nullptr)
            continue;
        QuarnGPUTextureUpdater* updater =
            QuarnGPUTextureUpdater::Create(3, rowPitch, target, core.m_Header.m_OutputWidth, core.m_Header.m_OutputHeight,
                                           GetActiveColorSpace(), 5, output);
        outputs[output] = QuarnGPUTexture::Create(updater);
        // Once made, the texture looks after its updater; if it could not be made, the updater is
        // still held here and must be released here.
        if (outputs[output] == nullptr && updater != nullptr)
            updater->Release();
    }
    Enlighten::RadSystemSolutionSpace* space = m_UpdateManager->AllocateSystemSolutionSpace(&core, outputs, 6);
    if (space == nullptr)
    {
        for (Enlighten::IGpuTexture* texture : outputs)
        {
            if (texture != nullptr)
                texture->Release();
        }
        // Taken out of the kit again: an unrecorded system would stay there
        // (and hold its atlas) for good.
        m_UpdateManager->EnqueueRemoveSystem(Enlighten::RemoveInfo{ToGeoGuid(guid), 0});
        LogFormat(kLogModeError, 0, "Error adding Enlighten system %s: Failed to allocate system solution space.",
                  guidText.c_str());
        return false;
    }
    // Attaching is queued so that it takes its turn after the queued add. m_SolutionSpaces keeps
    // the pointer at once, because a removal may be asked for before the attachment has run.
    m_UpdateManager->EnqueueFunction([base, space] { base->AttachSolutionSpace(space); });
    m_SolutionSpaces[guid] = space;
    m_UpdateManager->EnqueueSetSystemEnvironmentGuid(ToGeoGuid(guid), kEnvironmentGuid);
    m_SystemSet.Insert(GISystemRecord{radiosityHash, guid});
    m_Systems[guid] = &system;
    m_GuidToDataHash[guid] = radiosityHash;
    m_PendingMaterialUpdates.Insert(guid);
    return true;
}

void EnlightenRuntimeManager::ApplyProbeSetChanges(const dynamic_array<Hash128>& added,
                                                   const dynamic_array<GIProbeSetRecord>& removed,
                                                   const GIProbeSetIndex& index)
{
    if (m_UpdateManager == nullptr)
        return;
    for (const GIProbeSetRecord& record : removed)
    {
        m_UpdateManager->EnqueueRemoveProbeSet(Enlighten::RemoveInfo{ToGeoGuid(record.guid), 0});
        m_GuidToDataHash.erase(record.guid);
        m_ProbeSets.erase(record.guid);
        m_ProbeSetSet.Remove(record.probeSetHash);
    }
    for (const Hash128& hash : added)
    {
        GIProbeSetData* data = m_Repository.FindProbeSetData(hash);
        if (data == nullptr || data->core == nullptr)
        {
            LogFormat(kLogModeWarning, 0, "Error adding Enlighten probeset %s: Data not available.", GIHashText(hash).c_str());
            continue;
        }
        const Hash128 guid = FromGeoGuid(data->core->m_Header.m_ProbeSetId);
        // A set is recorded only if the kit took it, so a failed one still counts as missing in
        // the next sync. The record holds both names: the kit removes by GUID, the repository by
        // hash.
        if (AddProbeSet(hash, guid, *data, index))
            m_ProbeSetSet.Insert(GIProbeSetRecord{hash, guid});
    }
    if (!added.empty() || !removed.empty())
        m_UpdateManager->EnqueueSetUpdateCounters(-1);
}

bool EnlightenRuntimeManager::AddProbeSet(const Hash128& probeSetHash, const Hash128& guid, GIProbeSetData& data,
                                          const GIProbeSetIndex& index)
{
    const ProbeSetIndex* entry = index.Find(probeSetHash);
    // The index says where in m_ProbeOutput this set's probes begin. A negative offset is turned
    // away before the cast to uint64_t, which would make a huge number of it.
    if (entry == nullptr || entry->m_Offset < 0)
        return false;
    const std::string guidText = GIHashText(guid);
    // The kit writes probeCount records from the offset on: they must lie in
    // the buffer.
    const uint64_t end = static_cast<uint64_t>(entry->m_Offset) + data.core->m_Header.m_ProbeCount;
    const void* positions = data.positions != nullptr && !data.positions->GetPositions().empty()
                                ? static_cast<const void*>(data.positions->GetPositions().data())
                                : nullptr;
    Enlighten::BaseProbeSet* probeSet = nullptr;
    // With 100 entries in the buffer, offset 96 and 4 probes end at 100 and fit; 5 probes end at
    // 101, so nothing is allocated and the failure is logged below.
    if (end <= m_ProbeOutput.size())
    {
        float* output = reinterpret_cast<float*>(m_ProbeOutput.data() + entry->m_Offset);
        probeSet = m_UpdateManager->AllocateProbeSet(data.core, 0, positions, 9, output);
    }
    if (probeSet == nullptr)
    {
        LogFormat(kLogModeError, 0, "Error adding Enlighten probe set: Failed to allocate probe set %s.", guidText.c_str());
        return false;
    }
    if (!m_UpdateManager->EnqueueAddProbeSet(probeSet))
    {
        // The manager did not take the set, so it is destroyed directly instead of through a
        // queued removal.
        m_UpdateManager->DestroyProbeSet(probeSet);
        LogFormat(kLogModeError, 0, "Error adding Enlighten probe set: Failed to add probe set %s to update manager.",
                  guidText.c_str());
        return false;
    }
    m_UpdateManager->EnqueueSetProbeSetEnvironmentGuid(ToGeoGuid(guid), kEnvironmentGuid);
    m_ProbeSets[guid] = probeSet;
    m_GuidToDataHash[guid] = probeSetHash;
    return true;
}

Hash128 EnlightenRuntimeManager::FindDataHash(const Hash128& guid) const
{
    auto found = m_GuidToDataHash.find(guid);
    return found == m_GuidToDataHash.end() ? Hash128() : found->second;
}

// --- Output ----------------------------------------------------------------------

const EnlightenSystemInformation* EnlightenRuntimeManager::FindSystemInformation(const Hash128& guid) const
{
    const EnlightenSceneMapping* mapping = CurrentMapping();
    if (mapping == nullptr)
        return nullptr;
    for (const EnlightenSystemInformation& system : mapping->m_Systems)
    {
        if (system.inputSystemHash == guid)
            return &system;
    }
    return nullptr;
}

const EnlightenSystemAtlasInformation*
EnlightenRuntimeManager::FindAtlasInformation(const EnlightenSystemInformation& system) const
{
    const EnlightenSceneMapping* mapping = CurrentMapping();
    if (mapping == nullptr || system.atlasIndex < 0 || static_cast<size_t>(system.atlasIndex) >= mapping->m_SystemAtlases.size())
        return nullptr;
    return &mapping->m_SystemAtlases[system.atlasIndex];
}

// Gives the bytes in one atlas row: an atlas size of 512 makes 512 * 4 = 2048. Zero means there is
// no usable atlas; GetSystemOutputTarget then returns null and the pitch goes unused.
int EnlightenRuntimeManager::GetAtlasRowPitch(const Hash128& guid) const
{
    const EnlightenSystemInformation* system = FindSystemInformation(guid);
    const EnlightenSystemAtlasInformation* atlas = system != nullptr ? FindAtlasInformation(*system) : nullptr;
    return atlas != nullptr && atlas->atlasSize > 0 ? atlas->atlasSize * kBytesPerTexel : 0;
}

// Finds or creates the atlas a system writes to, takes one count on it for this output and returns
// the address of the system's first texel. The early failures set the system's atlas to null and
// take no count, so pointer and count agree when the destructor gives counts back. Output 1 also
// fills the directionality texture.
uint8_t* EnlightenRuntimeManager::GetSystemOutputTarget(const Hash128& guid, AtlasedSystem& system, int outputIndex)
{
    const EnlightenSystemInformation* info = FindSystemInformation(guid);
    const EnlightenSystemAtlasInformation* atlasInfo = info != nullptr ? FindAtlasInformation(*info) : nullptr;
    if (info == nullptr || atlasInfo == nullptr)
    {
        system.SetAtlas(nullptr);
        return nullptr;
    }
    // The kit writes the core's output size from the returned texel on: the
    // rectangle must lie inside the atlas.
    const RadiosityData* data = m_Repository.FindSystemData(info->radiositySystemHash);
    const Enlighten::RadSystemCore* core = data != nullptr ? data->radSystemCore : nullptr;
    const int64_t size = atlasInfo->atlasSize;
    // Offset and size are added in 64 bits, so large values cannot wrap past the test. In a 512
    // atlas, offset 448 with width 64 ends at 512 and is inside; offset 449 ends at 513 and is
    // refused.
    const bool inside = core != nullptr && size > 0 && info->atlasOffsetX >= 0 && info->atlasOffsetY >= 0 &&
                        core->m_Header.m_OutputWidth > 0 && core->m_Header.m_OutputHeight > 0 &&
                        info->atlasOffsetX + static_cast<int64_t>(core->m_Header.m_OutputWidth) <= size &&
                        info->atlasOffsetY + static_cast<int64_t>(core->m_Header.m_OutputHeight) <= size;
    if (!inside)
    {
        LogFormat(kLogModeWarning, 0, "GI output for inputsystem: %s (%s) is missing.", GIHashText(guid).c_str(),
                  GIHashText(info->radiositySystemHash).c_str());
        system.SetAtlas(nullptr);
        return nullptr;
    }
    GIAtlasTextures* atlas = nullptr;
    auto found = m_Atlases.find(atlasInfo->atlasHash);
    if (found != m_Atlases.end())
    {
        atlas = found->second;
        // A record is born with a count of 1 for the output that creates it, so only a found
        // record is incremented. For the first system in an atlas, output 0 creates it (1) and
        // output 1 finds it (2).
        atlas->userCount.fetch_add(1, std::memory_order_acq_rel);
    }
    else
    {
        void* block = MallocLabeled(sizeof(GIAtlasTextures), 16, kMemGI, kAllocateOptionNone, __FILE__, __LINE__);
        atlas = new (block) GIAtlasTextures();
        m_Atlases[atlasInfo->atlasHash] = atlas;
    }
    const int slot = outputIndex == 1 ? 1 : 0;
    // Tests the live object rather than the ID, so a texture destroyed in the meantime is made
    // again. The new one is flagged dirty and so gets uploaded even before the first commit.
    if (TextureFromID(atlas->textureIDs[slot]) == nullptr)
    {
        Texture2D* texture = CreateGITexture(atlasInfo->atlasSize, atlasInfo->atlasSize, 3, "Quarn GI SystemTex RGBM");
        atlas->textureIDs[slot] = texture != nullptr ? texture->GetInstanceID() : 0;
        atlas->dirty[slot] = 1;
    }
    if (outputIndex == 1)
    {
        Texture2D* directionality = TextureFromID(atlas->textureIDs[2]);
        if (directionality == nullptr)
        {
            directionality =
                CreateGITexture(atlasInfo->atlasSize, atlasInfo->atlasSize, 4, "Quarn GI SystemTex Directionality");
            atlas->textureIDs[2] = directionality != nullptr ? directionality->GetInstanceID() : 0;
        }
        uint8_t* pixels = TexturePixels(directionality);
        const Geo::GeoRGBXTexture* image = data->rgbxTexture;
        if (pixels != nullptr && image != nullptr && image->GetTexels() != nullptr)
        {
            // The directionality image comes from the system's loaded data, not from a commit. It
            // is copied row by row because an atlas row can be wider than the image, and width and
            // height are clamped to what remains beyond the offset, so a larger image cannot run
            // over the atlas edge.
            const int64_t width = std::min<int64_t>(image->GetWidth(), size - info->atlasOffsetX);
            const int64_t height = std::min<int64_t>(image->GetHeight(), size - info->atlasOffsetY);
            for (int64_t y = 0; y < height; ++y)
                std::memcpy(pixels + ((info->atlasOffsetY + y) * size + info->atlasOffsetX) * kBytesPerTexel,
                            image->GetTexels() + y * image->GetWidth(), static_cast<size_t>(width) * kBytesPerTexel);
        }
        atlas->dirty[2] = 1;
    }
    // Set before the pixel check, so the count taken above is given back by the system's
    // destructor even when null is returned for want of pixels.
    system.SetAtlas(atlas);
    uint8_t* pixels = TexturePixels(TextureFromID(atlas->textureIDs[slot]));
    if (pixels == nullptr)
        return nullptr;
    // With a 512 atlas and offset (64, 32), the system starts (32 * 512 + 64) * 4 = 65792 bytes
    // into the pixels. The updater made from this address writes there later, so the pixels must
    // not move or go while it is in use.
    return pixels + (static_cast<int64_t>(info->atlasOffsetY) * size + info->atlasOffsetX) * kBytesPerTexel;
}

// Goes from data hash to GUID to system to atlas and gives null at whichever step is missing.
// Indices 0 and 1 are the solved outputs, 2 is the directionality.
Texture2D* EnlightenRuntimeManager::GetAtlasTexture(const Hash128& radiosityHash, int index)
{
    if (index < 0 || index > 2)
        return nullptr;
    const GISystemRecord* record = m_SystemSet.Find(radiosityHash);
    if (record == nullptr)
        return nullptr;
    auto found = m_Systems.find(record->guid);
    if (found == m_Systems.end() || found->second->GetAtlas() == nullptr)
        return nullptr;
    return TextureFromID(found->second->GetAtlas()->textureIDs[index]);
}

void EnlightenRuntimeManager::PublishRealtimeLightmaps()
{
    LightmapSettings* settings = GetLightmapSettings();
    if (settings == nullptr)
        return;
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    dynamic_array<DynamicLightmapTextureIDs> ids(kMemTempAlloc);
    ids.resize_initialized(mapping.m_SystemAtlases.size());
    // Entry i belongs to atlas i of the mapping, so an atlas without textures still gets an entry,
    // filled with fallback IDs. Systems of one atlas share its textures, so asking its first
    // system is enough.
    for (size_t i = 0; i < mapping.m_SystemAtlases.size(); ++i)
    {
        const int32_t first = mapping.m_SystemAtlases[i].firstSystemId;
        Texture2D* textures[3] = {nullptr, nullptr, nullptr};
        if (first >= 0 && static_cast<size_t>(first) < mapping.m_Systems.size())
        {
            const EnlightenSystemInformation& system = mapping.m_Systems[first];
            for (int k = 0; k < 3; ++k)
                textures[k] = GetAtlasTexture(system.radiositySystemHash, k);
            if (textures[0] == nullptr)
                LogFormat(kLogModeWarning, 0, "GI output for inputsystem: %s (%s) is missing.",
                          GIHashText(system.inputSystemHash).c_str(), GIHashText(system.radiositySystemHash).c_str());
        }
        for (int k = 0; k < 3; ++k)
            ids[i].ids[k] = GetTextureIDOrBlack(textures[k]);
    }
    settings->SetDynamicLightmapTextureIDs(ids.empty() ? nullptr : ids.data(), ids.size());
}

// Built on first use and kept until the destructor, so the lights share one table and its address
// does not change in between.
Enlighten::LightFalloffTable* EnlightenRuntimeManager::GetLightFalloffTable()
{
    if (m_LightFalloffTable == nullptr)
    {
        void* block = MallocLabeled(sizeof(Enlighten::LightFalloffTable), 16, kMemGI, kAllocateOptionNone, __FILE__, __LINE__);
        m_LightFalloffTable = new (block) Enlighten::LightFalloffTable();
        FillLightFalloffTable(*m_LightFalloffTable);
    }
    return m_LightFalloffTable;
}

// --- Atlas release -----------------------------------------------------------------

void EnlightenRuntimeManager::ReleaseAtlas(GIAtlasTextures* atlas)
{
    if (!atlas->Release())
        return;
    atlas->~GIAtlasTextures();
    FreeLabeled(atlas, kMemGI);
}

void EnlightenRuntimeManager::ReleaseUnusedAtlases()
{
    for (auto it = m_Atlases.begin(); it != m_Atlases.end();)
    {
        // The count drops when the kit destroys a removed system, which may be well after the
        // removal was queued, so Update polls for it. The acquire load pairs with the release half
        // of the destructor's decrement.
        if (it->second->userCount.load(std::memory_order_acquire) == 0)
        {
            ReleaseAtlas(it->second);
            it = m_Atlases.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

void EnlightenRuntimeManager::Clear()
{
    // The repository is emptied last: systems may use their data until the queued removals have
    // run, and atlases become free only once those systems are destroyed.
    SyncAll(true);
    if (m_UpdateManager != nullptr)
    {
        // The removals take effect (the systems give their atlases back).
        m_UpdateManager->Update();
        m_UpdateManager->Flush();
    }
    m_PendingMaterialUpdates.Clear();
    m_AlbedoIssues.Clear();
    ReleaseUnusedAtlases();
    m_LightSet.Clear();
    m_EnvironmentHash = Hash128();
    m_Repository.RemoveAll();
}

// --- Once a frame ------------------------------------------------------------------

void EnlightenRuntimeManager::Update()
{
    if (!RealtimeGIEnabled() || m_UpdateManager == nullptr)
        return;
    if (ComputeWorkerCount(m_ProcessorCount) != m_WorkerCount)
        RecreateUpdateManager();
    // Skipping a frame loses nothing: pending GUIDs stay in their lists, and lights, environment
    // and settings are compared again next time.
    if (m_UpdateManager->IsBusy())
        return;
    // Comes before the issue loop below, so that systems rendered here are sent to the kit in the
    // same frame.
    ProcessPendingMaterialUpdates();
    UpdateEnvironment();
    UpdateLights();
    PushSolveSettings(false);
    if (!m_AlbedoIssues.Empty())
    {
        for (const Hash128& guid : m_AlbedoIssues.Guids())
        {
            if (!IssueAlbedoUpdate(guid))
                LogFormat(kLogModeError, 0, "Failed to issue albedo update.");
        }
        ++m_AlbedoUpdateCount;
        m_AlbedoIssues.Clear();
    }
    m_UpdateManager->Update();
    ++m_KitUpdateCount;
    bool anyTexture = false;
    bool anyProbes = false;
    UploadDirtyTextures(anyTexture, anyProbes);
    if (anyTexture)
        ++m_OutputTextureCount;
    ReleaseUnusedAtlases();
    if (anyProbes)
        GetLightProbesChangedCallbacks().Invoke();
}

void EnlightenRuntimeManager::UploadDirtyTextures(bool& anyTexture, bool& anyProbes)
{
    for (auto& entry : m_Atlases)
    {
        GIAtlasTextures& atlas = *entry.second;
        for (int k = 0; k < 3; ++k)
        {
            if (!atlas.dirty[k])
                continue;
            atlas.dirty[k] = 0;
            if (Texture2D* texture = TextureFromID(atlas.textureIDs[k]))
            {
                texture->Apply(false, false);
                anyTexture = true;
            }
        }
    }
    // Each set is asked, without stopping at the first change, because the single callback in
    // Update covers them all.
    for (auto& entry : m_ProbeSets)
    {
        if (entry.second->TakeOutputChanged())
            anyProbes = true;
    }
}

void EnlightenRuntimeManager::PushSolveSettings(bool force)
{
    float bounce = 1.0f, indirect = 1.0f, coherence = 1.0f;
    if (LightmapSettings* settings = GetLightmapSettings())
    {
        const GISettings& gi = settings->GetGISettings();
        bounce = gi.m_BounceScale;
        indirect = gi.m_IndirectOutputScale;
        coherence = gi.m_TemporalCoherenceThreshold;
    }
    Enlighten::UpdateManagerWorkerProperties& p = m_SolveProperties;
    // Exact comparison with the values last stored, so an unchanged frame queues nothing. Without
    // a manager the values below are stored but not sent, which is why RecreateUpdateManager has
    // to push with force.
    if (!force && p.m_BounceScale == bounce && p.m_IndirectOutputScale == indirect &&
        p.m_TemporalCoherenceThreshold == coherence && p.m_Mode == 2)
        return;
    p.m_BounceScale = bounce;
    p.m_IndirectOutputScale = indirect;
    p.m_TemporalCoherenceThreshold = coherence;
    p.m_ConvergenceRate = 0.2f;
    p.m_Mode = 2;
    if (m_UpdateManager == nullptr)
        return;
    m_UpdateManager->EnqueueSetWorkerProperties(p);
    m_UpdateManager->EnqueueSetUpdateCounters(-1);
}

// Compares the lights as they are now with those last sent. A record carries a hash of its light,
// so a light whose hash changes becomes a removal under the old hash and an addition under the new
// one, and no separate path for changed lights is needed.
void EnlightenRuntimeManager::UpdateLights()
{
    dynamic_array<Light*> lights(kMemTempAlloc);
    GatherGILights(lights, 4);
    SortedHashSet<GILightRecord> current(kMemTempAlloc);
    for (Light* light : lights)
    {
        GILightRecord record;
        record.hash = HashGILight(*light);
        record.instanceID = light->GetInstanceID();
        current.Insert(record);
    }
    dynamic_array<GILightRecord> added(kMemTempAlloc);
    dynamic_array<GILightRecord> removed(kMemTempAlloc);
    if (SetDifference(current, m_LightSet, added, removed) != 0)
        ApplyLightChanges(added, removed);
}

void EnlightenRuntimeManager::ApplyLightChanges(const dynamic_array<GILightRecord>& added,
                                                const dynamic_array<GILightRecord>& removed)
{
    // The kit knows a light by its hash used as a GUID, so the old record is enough to remove it,
    // even when the Light object is already gone.
    for (const GILightRecord& record : removed)
        m_UpdateManager->EnqueueRemoveLight(ToGeoGuid(record.hash));
    m_LightSet.RemoveKeys(removed);
    for (const GILightRecord& record : added)
    {
        m_LightSet.Insert(record);
        if (Light* light = FindLiveLight(record.instanceID))
            UpdateGILight(record, *light, m_UpdateManager, GetLightFalloffTable());
    }
}

Hash128 EnlightenRuntimeManager::ComputeEnvironmentHash()
{
    LightmapSettings* settings = GetLightmapSettings();
    if (settings == nullptr)
        return Hash128();
    const GISettings& gi = settings->GetGISettings();
    // With realtime lightmaps on, lighting mode 0 always counts, while another mode counts only if
    // baked lightmaps are off. In the remaining cases a default hash stands for no environment.
    const bool realtime = gi.m_EnableRealtimeLightmaps && (gi.m_EnvironmentLightingMode == 0 || !gi.m_EnableBakedLightmaps);
    return realtime ? HashAmbientEnvironment() : Hash128();
}

void EnlightenRuntimeManager::UpdateEnvironment()
{
    const Hash128 hash = ComputeEnvironmentHash();
    if (hash == m_EnvironmentHash)
        return;
    if (!(hash == Hash128()))
    {
        const int size = m_EnvironmentResolution * m_EnvironmentResolution * 96;
        // The buffer is reused while its size stays the same; at resolution 16 it takes 16 * 16 *
        // 96 = 24576 bytes. A failed allocation is recorded as size 0, so the next environment
        // change tries again instead of taking the null pointer for a full buffer.
        if (m_EnvironmentBufferSize != size)
        {
            if (m_EnvironmentBuffer != nullptr)
                FreeLabeled(m_EnvironmentBuffer, kMemGI);
            m_EnvironmentBuffer = static_cast<float*>(
                MallocLabeled(static_cast<size_t>(size), 16, kMemGI, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
            m_EnvironmentBufferSize = m_EnvironmentBuffer != nullptr ? size : 0;
        }
        if (RenderEnvironmentCube(m_EnvironmentResolution, m_EnvironmentBuffer))
            m_UpdateManager->EnqueueUpdateEnvironment(
                Enlighten::UpdateEnvironmentInfo{kEnvironmentGuid, m_EnvironmentResolution, m_EnvironmentBuffer});
        else
            m_UpdateManager->EnqueueEnvironmentWithoutData(kEnvironmentGuid);
    }
    else
    {
        m_UpdateManager->EnqueueEnvironmentWithoutData(kEnvironmentGuid);
    }
    m_UpdateManager->EnqueueMarkAllInputsChanged();
    // Stored after a failed render too, so the failure is not repeated every frame but only once
    // the environment changes again.
    m_EnvironmentHash = hash;
}

// --- Materials -----------------------------------------------------------------------

void EnlightenRuntimeManager::ProcessPendingMaterialUpdates()
{
    // Results are ignored: a system that fails is dropped from the list with the rest and rendered
    // again only when asked for anew. The loop adds to m_AlbedoIssues, not to the list it walks.
    for (const Hash128& guid : m_PendingMaterialUpdates.Guids())
        UpdateSystemMaterials(guid);
    m_PendingMaterialUpdates.Clear();
}

bool EnlightenRuntimeManager::UpdateSystemMaterials(const Hash128& guid)
{
    if (!UpdateSystemAlbedoAndEmission(guid))
        return false;
    m_AlbedoIssues.Insert(guid);
    return true;
}

// Renders the system's albedo and emission and turns the two images into the kit's material
// buffers. It needs the loaded buffers, matching image sizes and the mapping's renderer range.
// Each image is copied into the stored data only after its own render succeeded.
bool EnlightenRuntimeManager::UpdateSystemAlbedoAndEmission(const Hash128& guid)
{
    RadiosityData* data = m_Repository.FindSystemData(FindDataHash(guid));
    const EnlightenSystemInformation* info = FindSystemInformation(guid);
    const EnlightenSceneMapping* mapping = CurrentMapping();
    if (data == nullptr || info == nullptr || mapping == nullptr || data->radSystemCore == nullptr)
        return false;
    int32_t width = 0, height = 0;
    const bool sized = data->GetTextureSize(width, height);
    const int32_t outputWidth = data->radSystemCore->m_Header.m_OutputWidth;
    const int32_t outputHeight = data->radSystemCore->m_Header.m_OutputHeight;
    // The two copies further down write width * height * 4 bytes, so the stored images and the
    // system's output must agree in size first. Albedo buffer and workspace must also have equal
    // point counts, as they are used together.
    if (!sized || width != outputWidth || height != outputHeight || data->GetAlbedoTextureData() == nullptr ||
        data->GetEmissiveTextureData() == nullptr || data->GetAlbedoBuffer() == nullptr ||
        data->GetEmissiveBuffer() == nullptr || data->GetDynamicMaterialWorkspace() == nullptr ||
        data->materialData == nullptr || data->albedoBuffer->m_PointCount != data->dynamicMaterialWorkspace->m_PointCount)
    {
        // Never copied into buffers of another size.
        if (!m_ReportedSizeMismatch.Contains(guid))
        {
            m_ReportedSizeMismatch.Insert(guid);
            LogFormat(kLogModeError, 0, "GI materials of system %s skipped: its images do not match its %dx%d output.",
                      GIHashText(guid).c_str(), outputWidth, outputHeight);
        }
        return false;
    }
    std::vector<GIMetaRendererRecord> records;
    for (uint32_t i = 0; i < info->rendererSize; ++i)
    {
        // The sum is taken in 64 bits so that it cannot wrap; a range that runs past the renderer
        // table is cut at its end.
        const uint64_t index = static_cast<uint64_t>(info->rendererIndex) + i;
        if (index >= mapping->m_Renderers.size())
            break;
        const EnlightenRendererInformation& renderer = mapping->m_Renderers[index];
        GIMetaRendererRecord record;
        record.renderer = renderer.renderer.GetInstanceID();
        record.lightmapST = ComputeRendererLightmapST(nullptr, renderer);
        records.push_back(record);
    }
    // The render is twice the output size a side; the texel map only counts
    // when it is that size.
    const int renderWidth = width * 2, renderHeight = height * 2;
    const GITexelBlock* block = data->texelBlock;
    const uint32_t* texelIds = nullptr;
    if (block != nullptr && block->data != nullptr)
    {
        // For a 16x16 output the render is 32x32. A texel map of another size is reported once per
        // system and left out, as its entries would not line up with the rendered texels.
        if (block->width == renderWidth && block->height == renderHeight)
            texelIds = block->data;
        else if (!m_ReportedTexelMap.Contains(guid))
        {
            m_ReportedTexelMap.Insert(guid);
            LogFormat(kLogModeWarning, 0, "GI texel map of system %s is %dx%d, its albedo render %dx%d: dilating without it.",
                      GIHashText(guid).c_str(), block->width, block->height, renderWidth, renderHeight);
        }
    }
    // Both renders share this scratch image, so the albedo has to be copied out before the
    // emission render overwrites it. A 16x16 system needs 16 * 16 * 4 = 1024 bytes.
    std::vector<uint8_t> image(static_cast<size_t>(width) * height * 4);
    if (!RenderSystemAlbedo(renderWidth, renderHeight, records.data(), records.size(), image.data(), 1, 1, kGIMetaAlbedo,
                            true, texelIds))
        return false;
    std::memcpy(data->albedoTextureData, image.data(), image.size());
    if (!RenderSystemEmission(renderWidth, renderHeight, records.data(), records.size(), image.data(), 1, 1,
                              kGIMetaBakedEmission, true, texelIds))
        return false;
    std::memcpy(data->emissiveTextureData, image.data(), image.size());
    const Enlighten::TextureParameters albedo = {data->albedoTextureData, width, height, width * 4};
    if (!Enlighten::InitialiseAlbedoBufferFromTexture(data->dynamicMaterialWorkspace, data->materialData, albedo, 1,
                                                      data->albedoBuffer))
        return false;
    const Enlighten::TextureParameters emission = {data->emissiveTextureData, width, height, width * 4};
    return Enlighten::InitialiseEmissiveBufferFromTexture(data->dynamicMaterialWorkspace, data->materialData, emission,
                                                          1, data->emissiveBuffer, kGIEmissionMaximum);
}

// Refreshes both buffers from the dynamic material workspace and queues their addresses. The
// queued record points at repository data, which is why SyncSystems flushes the kit before it
// removes a system's data.
bool EnlightenRuntimeManager::IssueAlbedoUpdate(const Hash128& guid)
{
    RadiosityData* data = m_Repository.FindSystemData(FindDataHash(guid));
    if (data == nullptr || data->albedoBuffer == nullptr || data->emissiveBuffer == nullptr ||
        data->dynamicMaterialWorkspace == nullptr || data->materialData == nullptr)
        return false;
    Enlighten::UpdateAlbedoBuffer(data->dynamicMaterialWorkspace, data->materialData, data->albedoBuffer);
    Enlighten::UpdateEmissiveBuffer(data->dynamicMaterialWorkspace, data->materialData, data->emissiveBuffer);
    Enlighten::SystemAlbedoData albedo;
    albedo.m_AlbedoBuffer = data->albedoBuffer;
    albedo.m_EmissiveBuffer = data->emissiveBuffer;
    albedo.m_Final = true;
    m_UpdateManager->EnqueueSetSystemAlbedo(ToGeoGuid(guid), albedo);
    return true;
}

// --- Debug textures ------------------------------------------------------------------

Hash128 EnlightenRuntimeManager::GetDebugTextureHash(const Hash128& guid, int kind) const
{
    // Chains the inputs: each SpookyHash call takes both seeds and overwrites them with its
    // result, starting from the GUID's halves. Mixing in a counter gives another hash once new
    // albedo was issued or new output uploaded, so a texture made earlier can be told from a
    // current one. Kinds outside both groups depend on GUID and kind alone.
    const Geo::GeoGuid halves = ToGeoGuid(guid);
    uint64_t seed1 = halves.A;
    uint64_t seed2 = halves.B;
    const int32_t kind32 = kind;
    SpookyHash::Hash128(&kind32, sizeof(kind32), &seed1, &seed2);
    if (kind == kGIDebugAlbedo || kind == kGIDebugEmission)
        SpookyHash::Hash128(&m_AlbedoUpdateCount, sizeof(m_AlbedoUpdateCount), &seed1, &seed2);
    else if (kind == kGIDebugIrradiance || kind == kGIDebugDirectionality || kind == kGIDebugLitInputPoints)
        SpookyHash::Hash128(&m_OutputTextureCount, sizeof(m_OutputTextureCount), &seed1, &seed2);
    Hash128 result;
    std::memcpy(result.bytes, &seed1, 8);
    std::memcpy(result.bytes + 8, &seed2, 8);
    return result;
}

// Each kind either points source at stored bytes or builds its image in lit; the copy at the end
// takes source when it is set and lit otherwise. Null is returned when the data for the kind is
// not there.
Texture2D* EnlightenRuntimeManager::CreateDebugTexture(const Hash128& guid, int kind)
{
    RadiosityData* data = m_Repository.FindSystemData(FindDataHash(guid));
    if (data == nullptr)
        return nullptr;
    int width = 0, height = 0;
    const uint8_t* source = nullptr;
    std::vector<uint32_t> lit;
    switch (kind)
    {
        case kGIDebugAlbedo:
        case kGIDebugEmission:
            source = kind == kGIDebugAlbedo ? data->PeekAlbedoTextureData() : data->PeekEmissiveTextureData();
            if (source == nullptr || !data->GetTextureSize(width, height))
                return nullptr;
            break;
        case kGIDebugIrradiance:
        case kGIDebugDirectionality:
        {
            if (data->radSystemCore == nullptr)
                return nullptr;
            width = data->radSystemCore->m_Header.m_OutputWidth;
            height = data->radSystemCore->m_Header.m_OutputHeight;
            auto found = m_Systems.find(guid);
            GIAtlasTextures* atlas = found != m_Systems.end() ? found->second->GetAtlas() : nullptr;
            const EnlightenSystemInformation* info = FindSystemInformation(guid);
            const EnlightenSystemAtlasInformation* atlasInfo = info != nullptr ? FindAtlasInformation(*info) : nullptr;
            const uint8_t* pixels =
                atlas != nullptr ? TexturePixels(TextureFromID(atlas->textureIDs[kind == kGIDebugIrradiance ? 0 : 1])) : nullptr;
            if (pixels == nullptr || atlasInfo == nullptr)
                return nullptr;
            lit.assign(static_cast<size_t>(width) * height, 0u);
            // Cuts the system's rectangle out of the shared atlas: rows are read atlasSize texels
            // apart and written width texels apart. With a 512 atlas and offset (64, 32), row 1 is
            // read from texel 33 * 512 + 64 = 16960.
            for (int y = 0; y < height; ++y)
                std::memcpy(&lit[static_cast<size_t>(y) * width],
                            pixels + ((static_cast<int64_t>(info->atlasOffsetY) + y) * atlasInfo->atlasSize + info->atlasOffsetX) *
                                         kBytesPerTexel,
                            static_cast<size_t>(width) * kBytesPerTexel);
            break;
        }
        case kGIDebugLitInputPoints:
        {
            if (data->inputWorkspace == nullptr)
                return nullptr;
            auto found = m_Systems.find(guid);
            if (found == m_Systems.end() || m_UpdateManager == nullptr)
                return nullptr;
            // The point count and lighting read below belong to the kit's system, so work in
            // progress is flushed first.
            m_UpdateManager->Flush();
            const uint32_t points = found->second->GetInput().pointCount;
            // Lays the points out in a nearly square image that has room for all of them: 10
            // points give width 3 and height 10 / 3 + 1 = 4, so 12 texels. With no points, max
            // keeps the width at 1 and the division valid, and the image is 1x1.
            width = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(points))));
            height = static_cast<int>(points / static_cast<uint32_t>(width) + 1);
            lit.assign(static_cast<size_t>(width) * height, 0u);
            const std::vector<float>& lighting = found->second->GetInputLighting();
            // Each point has four floats, of which the first three become the colour. The second
            // condition stops at the last complete group if the array is shorter than the point
            // count; texels left over stay zero.
            for (uint32_t p = 0; p < points && (p + 1) * 4 <= lighting.size(); ++p)
            {
                const ColorRGBAf colour(lighting[p * 4], lighting[p * 4 + 1], lighting[p * 4 + 2], 1.0f);
                ColorToPackedColor(colour, reinterpret_cast<uint8_t*>(&lit[p]));
            }
            break;
        }
        default:
            return nullptr;
    }
    char name[96];
    std::snprintf(name, sizeof(name), "Quarn GI textype:%d (%dx%d)", kind, width, height);
    Texture2D* texture = CreateGITexture(width, height, kind, name);
    uint8_t* pixels = TexturePixels(texture);
    // Without writable pixels the texture is returned unfilled, or as null if it could not be
    // created.
    if (pixels == nullptr)
        return texture;
    const size_t bytes = static_cast<size_t>(width) * height * kBytesPerTexel;
    std::memcpy(pixels, source != nullptr ? source : reinterpret_cast<const uint8_t*>(lit.data()), bytes);
    texture->Apply(false, false);
    return texture;
}
