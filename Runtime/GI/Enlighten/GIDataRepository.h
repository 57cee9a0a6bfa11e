#pragma once

// The precomputed GI data of the loaded systems and probe sets, keyed by
// their Hash128: the objects read from each system's six files and each probe
// set's two, which hashes were committed (loaded) and which were added since
// (pending), and the release of what is no longer wanted. Each adder reads
// its files through the file readers of GIDataFiles.h (solver type -1, not
// quiet). Main thread; the kit must hold none of a system's data when it is
// removed here.

#include <map>
#include <string>

#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/GI/Enlighten/RadiosityData.h"
#include "Runtime/GI/Enlighten/SortedHashSet.h"

struct Hash128Order
{
    bool operator()(const Hash128& a, const Hash128& b) const { return Hash128Less(a, b); }
};

class GIDataRepository
{
public:
    typedef std::map<Hash128, RadiosityData, Hash128Order> SystemMap;
    typedef std::map<Hash128, GIProbeSetData, Hash128Order> ProbeSetMap;

    GIDataRepository() {}
    // Releases whatever is still held (RemoveAll).
    ~GIDataRepository();
    GIDataRepository(const GIDataRepository&) = delete;
    GIDataRepository& operator=(const GIDataRepository&) = delete;

    RadiosityData* FindSystemData(const Hash128& hash);
    GIProbeSetData* FindProbeSetData(const Hash128& hash);

    // Each reads one kind into the system's entry (made on the first success);
    // false, with the entry untouched, when the file is missing or refused.
    bool AddInputWorkspace(const std::string& folder, const Hash128& hash);
    bool AddVisibilityData(const std::string& folder, const Hash128& hash);
    // rsc, then rgb, then ecm. A bad rgb or ecm removes the whole system
    // (RemoveSystem). On success the system becomes pending.
    bool AddSystemCore(const std::string& folder, const Hash128& hash);
    bool AddClusterAlbedoData(const std::string& folder, const Hash128& hash);
    // The four adders in their order, each whatever the others returned; a
    // system any of them failed is removed again, so no partial entry stays
    // behind (it is tried again when next wanted). True when all succeeded.
    bool AddSystem(const std::string& folder, const Hash128& hash);
    // rpc, then pos (a bad pos removes the probe set); pending on success.
    bool AddProbeSet(const std::string& folder, const Hash128& hash);

    // Releases the data and drops the hash from the loaded and pending sets;
    // an unknown hash changes nothing.
    void RemoveSystem(const Hash128& hash);
    void RemoveProbeSet(const Hash128& hash);
    // Pending hashes join the loaded ones; the pending sets empty.
    void CommitPending();
    // Removes every loaded system (probe set) that is not wanted; nothing at
    // all when the wanted set's content hash equals the loaded set's.
    void RemoveUnwantedSystems(SortedHashSet<Hash128>& wanted);
    void RemoveUnwantedProbeSets(SortedHashSet<Hash128>& wanted);
    // Every system and probe set, whatever its state.
    void RemoveAll();

    SortedHashSet<Hash128>& GetLoadedSystems() { return m_LoadedSystems; }
    SortedHashSet<Hash128>& GetPendingSystems() { return m_PendingSystems; }
    SortedHashSet<Hash128>& GetLoadedProbeSets() { return m_LoadedProbeSets; }
    SortedHashSet<Hash128>& GetPendingProbeSets() { return m_PendingProbeSets; }
    const SystemMap& GetSystemMap() const { return m_Systems; }
    const ProbeSetMap& GetProbeSetMap() const { return m_ProbeSets; }

private:
    RadiosityData& FindOrInsertSystem(const Hash128& hash);

    SortedHashSet<Hash128> m_LoadedSystems;
    SortedHashSet<Hash128> m_PendingSystems;
    SystemMap m_Systems;
    SortedHashSet<Hash128> m_LoadedProbeSets;
    SortedHashSet<Hash128> m_PendingProbeSets;
    ProbeSetMap m_ProbeSets;
};
