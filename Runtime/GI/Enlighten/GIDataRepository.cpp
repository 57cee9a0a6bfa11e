/*
 * Owns the loaded GI objects of systems and probe sets, keyed by hash. Each Add reads its file
 * before it touches the entry, then releases the object it replaces and stores the new one. A
 * system becomes pending once its core, texture and texel block are in, a probe set once its core
 * and positions are; CommitPending moves the pending hashes to the loaded sets. The RemoveUnwanted
 * methods compare against the loaded sets only, so they do not see entries that are still pending.
 */
#include "Runtime/GI/Enlighten/GIDataRepository.h"

#include "Kits/GI/EnlightenData.h"
#include "Kits/GI/GeoRGBXTexture.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/GITexelBlock.h"
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"

namespace
{
// Selects the "neo" suffix for the kinds that carry one; all reads here use it.
const int kLoaderSolverType = -1;
}

GIDataRepository::~GIDataRepository()
{
    // The manager removes everything first; whatever is left is released
    // here rather than lost.
    RemoveAll();
}

// Null for an unknown hash. The pointer leads into the map and dies with the entry, and members of
// the entry can be null, as each Add fills in only its own.
RadiosityData* GIDataRepository::FindSystemData(const Hash128& hash)
{
    SystemMap::iterator found = m_Systems.find(hash);
    return found == m_Systems.end() ? nullptr : &found->second;
}

GIProbeSetData* GIDataRepository::FindProbeSetData(const Hash128& hash)
{
    ProbeSetMap::iterator found = m_ProbeSets.find(hash);
    return found == m_ProbeSets.end() ? nullptr : &found->second;
}

// try_emplace leaves an existing entry and its objects alone. A new one must start with null
// members, because the Add methods release the old member before storing.
RadiosityData& GIDataRepository::FindOrInsertSystem(const Hash128& hash)
{
    return m_Systems.try_emplace(hash).first->second;
}

bool GIDataRepository::AddInputWorkspace(const std::string& folder, const Hash128& hash)
{
    Enlighten::InputWorkspace* object = nullptr;
    if (!ReadGIInputWorkspaceFile(&object, folder, hash, kLoaderSolverType, false))
        return false;
    RadiosityData& entry = FindOrInsertSystem(hash);
    Enlighten::ReleaseInputWorkspace(entry.inputWorkspace);
    entry.inputWorkspace = object;
    return true;
}

bool GIDataRepository::AddVisibilityData(const std::string& folder, const Hash128& hash)
{
    Enlighten::VisibilityData* object = nullptr;
    if (!ReadGIVisibilityFile(&object, folder, hash, kLoaderSolverType, false))
        return false;
    RadiosityData& entry = FindOrInsertSystem(hash);
    Enlighten::ReleaseVisibilityData(entry.visibilityData);
    entry.visibilityData = object;
    return true;
}

bool GIDataRepository::AddSystemCore(const std::string& folder, const Hash128& hash)
{
    Enlighten::RadSystemCore* core = nullptr;
    if (!ReadGIRadSystemCoreFile(&core, folder, hash, kLoaderSolverType, false))
        return false;
    RadiosityData& entry = FindOrInsertSystem(hash);
    Enlighten::ReleaseRadSystemCore(entry.radSystemCore);
    entry.radSystemCore = core;

    Geo::GeoRGBXTexture* texture = nullptr;
    bool ok = ReadGIRGBXTextureFile(&texture, folder, hash, kLoaderSolverType, false);
    if (ok)
    {
        // Releasing the texture is a member call, so an entry without one has to be skipped.
        if (entry.rgbxTexture != nullptr)
            entry.rgbxTexture->Release();
        entry.rgbxTexture = texture;
        GITexelBlock* block = nullptr;
        ok = ReadGITexelBlockFile(&block, folder, hash, kLoaderSolverType, false);
        if (ok)
        {
            GITexelBlock::Release(entry.texelBlock);
            entry.texelBlock = block;
        }
    }
    // The new core is already in the entry, so the whole system goes, including a workspace or
    // visibility data added earlier. A failure to read the core itself returned before any change.
    if (!ok)
    {
        RemoveSystem(hash);
        return false;
    }
    m_PendingSystems.Insert(hash);
    return true;
}

bool GIDataRepository::AddClusterAlbedoData(const std::string& folder, const Hash128& hash)
{
    Enlighten::ClusterAlbedoWorkspaceMaterialData* object = nullptr;
    if (!ReadGIClusterAlbedoFile(&object, folder, hash, kLoaderSolverType, false))
        return false;
    RadiosityData& entry = FindOrInsertSystem(hash);
    Enlighten::ReleaseClusterAlbedoWorkspaceMaterialData(entry.materialData);
    entry.materialData = object;
    return true;
}

bool GIDataRepository::AddSystem(const std::string& folder, const Hash128& hash)
{
    bool ok = AddInputWorkspace(folder, hash);
    // The call stands left of && so that it runs even after a failure, and each unreadable file
    // gets logged.
    ok = AddVisibilityData(folder, hash) && ok;
    ok = AddSystemCore(folder, hash) && ok;
    ok = AddClusterAlbedoData(folder, hash) && ok;
    // Still needed after AddSystemCore has removed the system: AddClusterAlbedoData may since have
    // made a new entry holding only the albedo data.
    if (!ok)
        RemoveSystem(hash);
    return ok;
}

bool GIDataRepository::AddProbeSet(const std::string& folder, const Hash128& hash)
{
    Enlighten::RadProbeSetCore* core = nullptr;
    if (!ReadGIRadProbeSetCoreFile(&core, folder, hash, kLoaderSolverType, false))
        return false;
    GIProbeSetData& entry = m_ProbeSets.try_emplace(hash).first->second;
    Enlighten::ReleaseRadProbeSetCore(entry.core);
    entry.core = core;
    ProbeSetPositions* positions = nullptr;
    if (!ReadGIProbePositionsFile(&positions, folder, hash, kLoaderSolverType, false))
    {
        // Also releases the core stored just above, so no probe set stays without positions.
        RemoveProbeSet(hash);
        return false;
    }
    ProbeSetPositions::Destroy(entry.positions);
    entry.positions = positions;
    m_PendingProbeSets.Insert(hash);
    return true;
}

void GIDataRepository::RemoveSystem(const Hash128& hash)
{
    // The hash is read again after the erase, so it must not be a reference to the map's own key.
    SystemMap::iterator found = m_Systems.find(hash);
    if (found != m_Systems.end())
    {
        found->second.Release();
        m_Systems.erase(found);
    }
    m_LoadedSystems.Remove(hash);
    m_PendingSystems.Remove(hash);
}

void GIDataRepository::RemoveProbeSet(const Hash128& hash)
{
    ProbeSetMap::iterator found = m_ProbeSets.find(hash);
    if (found != m_ProbeSets.end())
    {
        found->second.Release();
        m_ProbeSets.erase(found);
    }
    m_LoadedProbeSets.Remove(hash);
    m_PendingProbeSets.Remove(hash);
}

void GIDataRepository::CommitPending()
{
    m_LoadedSystems.AppendAll(m_PendingSystems);
    m_PendingSystems.Clear();
    m_LoadedProbeSets.AppendAll(m_PendingProbeSets);
    m_PendingProbeSets.Clear();
}

void GIDataRepository::RemoveUnwantedSystems(SortedHashSet<Hash128>& wanted)
{
    dynamic_array<Hash128> added(kMemTempAlloc);
    dynamic_array<Hash128> removed(kMemTempAlloc);
    SetDifference(wanted, m_LoadedSystems, added, removed);
    // The hashes were copied to a separate array, so RemoveSystem can change m_LoadedSystems
    // during the loop. With A and B wanted and B and C loaded, C is removed; A is not loaded here.
    for (const Hash128& hash : removed)
        RemoveSystem(hash);
}

void GIDataRepository::RemoveUnwantedProbeSets(SortedHashSet<Hash128>& wanted)
{
    dynamic_array<Hash128> added(kMemTempAlloc);
    dynamic_array<Hash128> removed(kMemTempAlloc);
    SetDifference(wanted, m_LoadedProbeSets, added, removed);
    for (const Hash128& hash : removed)
        RemoveProbeSet(hash);
}

void GIDataRepository::RemoveAll()
{
    // Objects are released before the maps drop the pointers to them. A second call finds empty
    // maps and does nothing.
    for (auto& entry : m_Systems)
        entry.second.Release();
    m_Systems.clear();
    for (auto& entry : m_ProbeSets)
        entry.second.Release();
    m_ProbeSets.clear();
    m_LoadedSystems.Clear();
    m_PendingSystems.Clear();
    m_LoadedProbeSets.Clear();
    m_PendingProbeSets.Clear();
}
