// DirectorScheduler: the one scheduler of playing graphs. It advances the
// playback states once per frame (or per fixed step) and walks their graphs
// in seven phases of the player loop, from nine hook slots:
//
//   slot 8   once per frame before the fixed steps: port-set pool refill,
//            then the frame-time states advance (one job each)
//   slot 9   first in every fixed step: the fixed-time states advance
//   slots 11, 16, 22, 24, 26, 32, 37: phases 0 to 6
//
// A phase run first applies what was deferred (registrations made during a
// phase, removals, script destructions), then prepares every entry of the
// phase (entries whose graphs have no script callbacks on jobs, the others
// on the main thread), calls OnGraphTopologyChanged on the main thread for
// the entries whose topology hash changed, in list order, and finally runs
// the phase callbacks the players asked for.
//
// Port sets are pooled per level (4 << level ports); the pool, the handle
// records and the pending stacks are lock-free, so jobs may create, grow and
// release port sets. Everything else is main thread only.
#pragma once

#include <cstdint>
#include <map>

#include "Runtime/Animation/Director/Playable.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/Mutex.h"

class AtomicStack;
class DirectorPlayer;
class PlaybackState;
struct ManagedMethod;

struct PhaseEntry
{
    PlaybackState* state;
    DirectorPlayer* player;
    int32_t outputPort;
    Playable* root;
    uint64_t lastHash;
    // Set by a preparation whose hash differed; the player hears of it on
    // the main thread after the phase's jobs.
    uint8_t topologyChanged;
};

typedef void (*PhaseCallback)(dynamic_array<PhaseEntry>& entries);

struct PhaseCallbackRequest
{
    PhaseCallback callback;
    int32_t phase;
};

// The five script callbacks of a class, in lookup order.
enum ScriptCallbackSlot
{
    kScriptPrepareFrame = 0,
    kScriptProcessFrame,
    kScriptOnSetTime,
    kScriptOnSetPlayState,
    kScriptOnDestroy,
    kScriptCallbackCount
};
struct PlayableScriptCallbacks
{
    ManagedMethod* methods[kScriptCallbackCount];
    void* methodData[kScriptCallbackCount];
};

enum
{
    kDirectorPhaseCount = 7,
    kPortSetLevels = 5,
    kPrefilledHandleNodes = 128,
    kPrefilledHandleVersion = 11,
    kNewHandleVersion = 10,
};

class DirectorScheduler
{
public:
    // Creates the scheduler and fills the nine hook slots (once; later calls
    // do nothing); Destroy undoes it. The engine's start-up table runs them.
    static void Create();
    static void Destroy();
    static DirectorScheduler* GetPtr();
    static DirectorScheduler& Get() { return *GetPtr(); }

    // Lists the state's binds for its phase, or defers that while a phase runs.
    void Register(PlaybackState* state);
    void Unregister(PlaybackState* state);
    // Queues the state for removal at the start of the next phase run.
    void QueueRemove(PlaybackState* state);
    // Unregisters the states that play only this player.
    void RemovePlayer(DirectorPlayer* player);
    // Script destruction: marks the node and its input subtree (inputs
    // disconnected) and destroys them at the start of the next phase run.
    void DestroyPlayable(Playable* node);
    // 0 never: -1 no callbacks, n > 0 the 1-based record index.
    int16_t GetScriptCallbacks(ManagedClass* klass);
    const PlayableScriptCallbacks* GetCallbackRecord(int16_t index) const;

    PortSet* AcquirePortSet(int32_t level);
    // The set that replaces it (the same set at level 4).
    PortSet* GrowPortSet(PortSet* set);
    void ReleasePortSet(PortSet* set);

    HandleNode* AcquireHandleNode();
    // Whether the address is one of the handle records this scheduler made
    // (records live for the process, so the answer never turns false while
    // the scheduler lives): a record address that comes from a script is
    // followed only when it is.
    bool IsHandleNode(const void* address) const;
    // Handle records alive in the process, of every scheduler made so far:
    // a scheduler that goes frees all of its own.
    static int LiveHandleNodeCount();

    // The hook bodies.
    static void FrameTimeAdvanceHook();
    static void FixedTimeAdvanceHook();
    void RunPhase(int32_t phase);
    // Applies the removals and destructions that wait, then forgets the
    // script callback records (the managed classes are about to go).
    void ExitPlayMode();

    bool IsInPhase() const { return m_InPhase != 0; }
    const dynamic_array<PlaybackState*>& GetFrameTimePlayers() const { return m_FrameTimePlayers; }
    const dynamic_array<PlaybackState*>& GetFixedTimePlayers() const { return m_FixedTimePlayers; }
    const dynamic_array<PhaseEntry>& GetJobList(int32_t phase) const { return m_JobLists[phase]; }
    const dynamic_array<PhaseEntry>& GetMainList(int32_t phase) const { return m_MainLists[phase]; }
    size_t GetPhaseCallbackCount(int32_t phase) const { return m_PhaseCallbacks[phase].size(); }

    // Pool counts per level.
    int32_t GetCreatedPortSets(int32_t level) const;
    int32_t GetPortSetsInUse(int32_t level) const;
    void SetPortSetGrowthFactor(float factor) { m_GrowthFactor = factor; }
    // Refills each dry level that has created sets (slot 8 does it first).
    void RefillPortSetPool();

    // Forces every entry registered from now on to the main thread; for
    // comparisons of the job path with the main-thread path.
    void SetForceMainThread(bool force) { m_ForceMainThread = force; }

    // Through Create and Destroy only.
    DirectorScheduler();
    ~DirectorScheduler();

private:

    struct PhaseCallbackEntries
    {
        PhaseCallback callback;
        dynamic_array<PhaseEntry> entries;
    };

    void RegisterNow(PlaybackState* state);
    void DrainPending();
    void DrainRemovals();
    void DrainDestructions();
    void PushPending(AtomicStack* stack, void* item);
    void* PopPending(AtomicStack* stack);
    static void PrepareEntry(PhaseEntry& entry);
    static void PrepareJob(void* userData, unsigned index);
    static void AdvanceJob(void* userData, unsigned index);
    PortSet* NewPortSet(int32_t level);
    void RecordHandleNode(const HandleNode* node);

    dynamic_array<PhaseEntry> m_JobLists[kDirectorPhaseCount];
    dynamic_array<PhaseEntry> m_MainLists[kDirectorPhaseCount];
    dynamic_array<PhaseCallbackEntries> m_PhaseCallbacks[kDirectorPhaseCount];
    dynamic_array<PlaybackState*> m_FrameTimePlayers;
    dynamic_array<PlaybackState*> m_FixedTimePlayers;
    std::map<ManagedClass*, int16_t> m_CallbackIndexByClass;
    dynamic_array<PlayableScriptCallbacks> m_CallbackRecords;
    uint8_t m_InPhase;
    bool m_ForceMainThread;

    AtomicStack* m_RegisterStack;
    AtomicStack* m_RemoveStack;
    AtomicStack* m_DestroyStack;
    AtomicStack* m_FreeNodeStack;  // spare nodes of the three stacks above

    // The port-set pool.
    float m_GrowthFactor;
    int32_t m_RefillNeeded;
    int32_t m_Created[kPortSetLevels];
    int32_t m_InUse[kPortSetLevels];
    AtomicStack* m_FreeSets[kPortSetLevels];

    AtomicStack* m_HandleStack;
    // Every handle record made, by address (new ones are rare: the stack is
    // prefilled), for IsHandleNode. Records may be made on jobs.
    mutable Mutex m_HandleNodesLock;
    dynamic_array<const HandleNode*> m_HandleNodes;

    // Per-run scratch of the advance jobs.
    float m_AdvanceDelta[3];
    dynamic_array<PlaybackState*>* m_AdvanceList;
    dynamic_array<PhaseEntry>* m_PrepareList;
};

// The phase callback a plain DirectorPlayer asks for: a processing walk of
// each entry's graph.
void ProcessGraphCallback(dynamic_array<PhaseEntry>& entries);
