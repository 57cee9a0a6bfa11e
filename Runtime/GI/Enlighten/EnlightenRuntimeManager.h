#pragma once

// EnlightenRuntimeManager: every piece of the real-time GI runtime's state.
// It keeps the GI kit's systems and probe sets equal to what the scene
// mapping of the loaded scenes asks for (loading their precomputed data into
// the repository), binds each system's output to its atlas's textures,
// hands probe output to the light probes and the atlas textures to the
// lightmap settings, and once a frame sends what changed to the kit, runs a
// kit update and uploads what the kit wrote. Main thread only; the kit's
// workers run its commands in the order they were enqueued, and the manager
// flushes them before it changes anything they read.
//
// 128-bit values (GUIDs and hashes) are ordered by their two 64-bit words,
// unsigned; GUIDs are kept as Hash128 of the same 16 bytes.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Kits/GI/EnlightenUpdateManager.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/SphericalHarmonics.h"
#include "Runtime/GI/Enlighten/AtlasedSystem.h"
#include "Runtime/GI/Enlighten/GIDataRepository.h"
#include "Runtime/GI/Enlighten/GILights.h"
#include "Runtime/GI/Enlighten/IEnlighten.h"
#include "Runtime/GI/Enlighten/SortedHashSet.h"
#include "Runtime/Lighting/LightProbes.h"

class HLRTManager;
class HLRTThreadGroup;
class Texture2D;
struct EnlightenSystemInformation;
struct EnlightenSystemAtlasInformation;

// The ordered list of unique GUIDs of the two material lists.
class SortedGuidList
{
public:
    // Inserts a GUID that is not there yet.
    void Insert(const Hash128& guid);
    bool Contains(const Hash128& guid) const;
    void Clear() { m_Guids.clear(); }
    bool Empty() const { return m_Guids.empty(); }
    size_t Size() const { return m_Guids.size(); }
    const std::vector<Hash128>& Guids() const { return m_Guids; }

private:
    std::vector<Hash128> m_Guids;
};

// The records of the manager's sets: key first.
struct GISystemRecord
{
    Hash128 radiosityHash;
    Hash128 guid;
};
struct GIProbeSetRecord
{
    Hash128 probeSetHash;
    Hash128 guid;
};

// The light probes' probe sets: for each probe-set hash its first probe and
// its probe count, sorted by hash.
class GIProbeSetIndex
{
public:
    void Assign(const dynamic_array<ProbeSetIndex>& sets);
    void Clear() { m_Sets.clear(); }
    // The probe set's entry; null when absent.
    const ProbeSetIndex* Find(const Hash128& hash) const;
    size_t Size() const { return m_Sets.size(); }

private:
    std::vector<ProbeSetIndex> m_Sets;
};

// The kinds of debug texture.
enum GIDebugTextureKind
{
    kGIDebugAlbedo = 1,
    kGIDebugEmission = 2,
    kGIDebugIrradiance = 3,
    kGIDebugDirectionality = 4,
    kGIDebugLitInputPoints = 7,
};

class EnlightenRuntimeManager : public IEnlighten
{
public:
    typedef std::map<Hash128, Hash128, Hash128Order> GuidToHashMap;
    typedef std::map<Hash128, AtlasedSystem*, Hash128Order> SystemMap;
    // The solution space each added system was given, kept by the main
    // thread: the system itself takes it on the update worker.
    typedef std::map<Hash128, Enlighten::RadSystemSolutionSpace*, Hash128Order> SolutionSpaceMap;
    typedef std::map<Hash128, GIAtlasTextures*, Hash128Order> AtlasMap;
    typedef std::map<Hash128, Enlighten::BaseProbeSet*, Hash128Order> ProbeSetMap;

    EnlightenRuntimeManager();
    // Detaches the probe output from the light probes, then Clear, then the
    // kit manager, the environment buffer and the falloff table go.
    ~EnlightenRuntimeManager();
    EnlightenRuntimeManager(const EnlightenRuntimeManager&) = delete;
    EnlightenRuntimeManager& operator=(const EnlightenRuntimeManager&) = delete;

    // --- IEnlighten ----------------------------------------------------------
    bool SetEmissionColor(Renderer& renderer, const ColorRGBAf& color) override;
    bool UpdateMaterials(InstanceID renderer) override;
    void SceneGIChanged(SceneHandle scene) override;
    void LoadSystems(const std::string& folder) override;
    void UpdateAllMaterials() override;

    // --- Systems and probe sets -------------------------------------------------
    void SyncSystems(SortedHashSet<Hash128>& wanted, bool unload);
    void SyncProbeSets(SortedHashSet<Hash128>& wanted, bool unload, const GIProbeSetIndex& index);
    // Removes every system and probe set (their data unloaded with the flag).
    void SyncAll(bool unload);
    // Adds what the repository holds (the kit manager made first when there
    // is none).
    void SyncWithRepository(const GIProbeSetIndex& index);
    // Hands one (irradiance, second output, directionality) triple per
    // system atlas to the lightmap settings, black where a texture is
    // missing.
    void PublishRealtimeLightmaps();
    // Removes everything with its data, runs one kit update, empties the
    // lists, releases every atlas and clears the repository.
    void Clear();

    // --- The kit manager ----------------------------------------------------------
    // Removes everything (data kept), replaces the kit manager by one with
    // the current worker count and adds everything back.
    void RecreateUpdateManager();
    // The worker count for the processor count and the lightmap settings'
    // CPU usage (25 without settings).
    static int ComputeWorkerCount(int processorCount);
    // With solves following frames the kit runs each update's solve on the
    // calling thread before Update returns, so that a frame's GI depends on
    // the frames before it alone, never on a worker's pace (for runs whose
    // clock moves by frames). A change re-creates a kit manager there is.
    void SetSolvesFollowFrames(bool on);
    bool GetSolvesFollowFrames() const { return m_SolvesFollowFrames; }

    // --- Once a frame (before the cameras) ----------------------------------------
    void Update();
    void PushSolveSettings(bool force);
    void UpdateLights();
    void UpdateEnvironment();
    // The environment hash when the environment is real-time, zero otherwise.
    static Hash128 ComputeEnvironmentHash();
    // Frees every atlas record nobody uses.
    void ReleaseUnusedAtlases();
    // Per pending GUID: UpdateSystemMaterials; the list empties.
    void ProcessPendingMaterialUpdates();
    // Renders the system's albedo and emission through its renderers' meta
    // passes into its material images and rebuilds its buffers from them;
    // the system joins the albedo issues on success. A system whose images
    // or buffers do not match its output size is skipped (one error for the
    // system); a texel map of another size than the render is not used (one
    // warning for the system).
    bool UpdateSystemMaterials(const Hash128& guid);
    bool UpdateSystemAlbedoAndEmission(const Hash128& guid);
    // Sends the system's albedo and emissive buffers (made anew from its
    // material images) to the kit; false without the material data.
    bool IssueAlbedoUpdate(const Hash128& guid);

    // --- Output -----------------------------------------------------------------
    // Binds output 0 or 1 of a system to its atlas (the record made on the
    // first use, one reference per call) and returns where the system's
    // texel (0, 0) lies in the texture's pixels; null (and no atlas record)
    // without atlas information or when the system's rectangle does not lie
    // inside the atlas.
    uint8_t* GetSystemOutputTarget(const Hash128& guid, AtlasedSystem& system, int outputIndex);
    int GetAtlasRowPitch(const Hash128& guid) const;
    Texture2D* GetAtlasTexture(const Hash128& radiosityHash, int index);
    Enlighten::LightFalloffTable* GetLightFalloffTable();

    // --- Debug textures -------------------------------------------------------------
    Hash128 GetDebugTextureHash(const Hash128& guid, int kind) const;
    // A new hidden texture of the kind; null for other kinds or without the
    // data.
    Texture2D* CreateDebugTexture(const Hash128& guid, int kind);

    // --- State, for tests and tools -----------------------------------------------
    GIDataRepository& GetRepository() { return m_Repository; }
    HLRTManager* GetUpdateManager() const { return m_UpdateManager; }
    int GetWorkerCount() const { return m_WorkerCount; }
    const SystemMap& GetSystemMap() const { return m_Systems; }
    const AtlasMap& GetAtlasMap() const { return m_Atlases; }
    const ProbeSetMap& GetProbeSetMap() const { return m_ProbeSets; }
    const GuidToHashMap& GetGuidToDataHash() const { return m_GuidToDataHash; }
    SortedHashSet<GISystemRecord>& GetSystemSet() { return m_SystemSet; }
    SortedHashSet<GIProbeSetRecord>& GetProbeSetSet() { return m_ProbeSetSet; }
    SortedHashSet<GILightRecord>& GetLightSet() { return m_LightSet; }
    const SortedGuidList& GetPendingMaterialUpdates() const { return m_PendingMaterialUpdates; }
    const SortedGuidList& GetAlbedoIssues() const { return m_AlbedoIssues; }
    const dynamic_array<SphericalHarmonicsL2>& GetProbeOutput() const { return m_ProbeOutput; }
    const Hash128& GetEnvironmentHash() const { return m_EnvironmentHash; }
    const Enlighten::UpdateManagerWorkerProperties& GetSolveProperties() const { return m_SolveProperties; }
    int GetAlbedoUpdateCount() const { return m_AlbedoUpdateCount; }
    int GetOutputTextureCount() const { return m_OutputTextureCount; }
    uint64_t GetKitUpdateCount() const { return m_KitUpdateCount; }
    // The processor count the worker count is computed from (tests set it).
    int GetProcessorCount() const { return m_ProcessorCount; }
    void SetProcessorCount(int count) { m_ProcessorCount = count; }
    // The data hash of a system or probe-set GUID; zero when absent.
    Hash128 FindDataHash(const Hash128& guid) const;

    // The GUID that names the GI environment of every system and probe set.
    static const Geo::GeoGuid kEnvironmentGuid;

private:
    bool LoadSystemData(const std::string& folder, SortedHashSet<Hash128>& wanted);
    void LoadProbeSetData(const std::string& folder, SortedHashSet<Hash128>& wanted);
    void ResizeProbeOutput(size_t count);
    void ApplySystemChanges(const dynamic_array<Hash128>& added, const dynamic_array<GISystemRecord>& removed);
    void ApplyProbeSetChanges(const dynamic_array<Hash128>& added, const dynamic_array<GIProbeSetRecord>& removed,
                              const GIProbeSetIndex& index);
    bool AddSystem(const Hash128& radiosityHash);
    bool AddProbeSet(const Hash128& probeSetHash, const Hash128& guid, GIProbeSetData& data, const GIProbeSetIndex& index);
    void ApplyLightChanges(const dynamic_array<GILightRecord>& added, const dynamic_array<GILightRecord>& removed);
    void UploadDirtyTextures(bool& anyTexture, bool& anyProbes);
    void ReleaseAtlas(GIAtlasTextures* atlas);
    void DestroyUpdateManager();
    const EnlightenSystemInformation* FindSystemInformation(const Hash128& guid) const;
    const EnlightenSystemAtlasInformation* FindAtlasInformation(const EnlightenSystemInformation& system) const;
    void CurrentProbeSetIndex(GIProbeSetIndex& index) const;

    SortedGuidList m_PendingMaterialUpdates;
    SortedGuidList m_AlbedoIssues;
    int m_AlbedoUpdateCount = 0;
    int m_OutputTextureCount = 0;
    GIDataRepository m_Repository;
    int m_WorkerCount = 1;
    bool m_SolvesFollowFrames = false;
    HLRTManager* m_UpdateManager = nullptr;
    HLRTThreadGroup* m_ThreadGroup = nullptr;
    Enlighten::UpdateManagerWorkerProperties m_SolveProperties;
    GuidToHashMap m_GuidToDataHash;
    SystemMap m_Systems;
    SolutionSpaceMap m_SolutionSpaces;
    AtlasMap m_Atlases;
    SortedHashSet<GILightRecord> m_LightSet;
    ProbeSetMap m_ProbeSets;
    dynamic_array<SphericalHarmonicsL2> m_ProbeOutput{kMemDynamicArray};
    SortedHashSet<GISystemRecord> m_SystemSet;
    SortedHashSet<GIProbeSetRecord> m_ProbeSetSet;
    GIProbeSetIndex m_ProbeSetIndex;
    Hash128 m_EnvironmentHash;
    int m_EnvironmentResolution = 8;
    float* m_EnvironmentBuffer = nullptr;
    int m_EnvironmentBufferSize = 0;
    uint64_t m_KitUpdateCount = 0;
    int m_ProcessorCount;
    Enlighten::LightFalloffTable* m_LightFalloffTable = nullptr;
    // Systems already told about a size mismatch or an unusable texel map.
    SortedGuidList m_ReportedSizeMismatch;
    SortedGuidList m_ReportedTexelMap;
    // The light probes the probe output was handed to (detached at the end).
    InstanceID m_ProbeOutputOwner = kInstanceIDNone;
};

// The GI data folder of a scene path: its directory joined with "GI" and the
// file name without extension ("Assets/Levels/Cave.scene" gives
// "Assets/Levels/GI/Cave").
std::string GetSceneGIDataFolder(const std::string& scenePath);

// 32 lower-case hexadecimal digits.
std::string GIHashText(const Hash128& hash);
