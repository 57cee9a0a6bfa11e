/*
 * Drives the playback states of director players from the player loop: two hooks advance their
 * time on jobs, and RunPhase prepares the graphs of one phase and then runs that phase's
 * callbacks. A registered state is spread over a clock list, a preparation list and callback
 * lists, which have to agree until Unregister takes it out. Registrations made during a phase,
 * queued removals and node destructions wait on atomic stacks that RunPhase drains before it walks
 * anything. The scheduler also keeps the pools of port sets and handle records and a cache of
 * script callbacks by managed class.
 */
#include "Runtime/Animation/Director/DirectorScheduler.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "Runtime/Animation/Director/DirectorPlayer.h"
#include "Runtime/Animation/Director/PlaybackState.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"
#include "Runtime/Core/Threads/AtomicNode.h"
#include "Runtime/Core/Threads/AtomicStack.h"
#include "Runtime/Mono/ManagedMethodLookup.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Player/Services/PlayerLoopHookTable.h"
#include "Runtime/Player/Services/TimeManager.h"

namespace
{
DirectorScheduler* s_DirectorScheduler = nullptr;
// Handle records alive, counted apart from the director's heap, which other
// threads share.
std::atomic<int> s_LiveHandleNodes{0};

// Counts the record but leaves its fields to the caller: both callers set link, version and node
// before they pass it to RecordHandleNode.
HandleNode* NewHandleNode()
{
    HandleNode* node = QUARN_NEW(HandleNode, kMemDirector)();
    s_LiveHandleNodes.fetch_add(1, std::memory_order_relaxed);
    return node;
}

// The position of a name is its slot in PlayableScriptCallbacks::methods, so the order here must
// match the one the slots are read by.
const char* const kScriptCallbackNames[kScriptCallbackCount] = {
    "PrepareFrame", "ProcessFrame", "OnSetTime", "OnSetPlayState", "OnDestroy",
};

void DirectorPhase0Hook() { DirectorScheduler::Get().RunPhase(0); }
void DirectorPhase1Hook() { DirectorScheduler::Get().RunPhase(1); }
void DirectorPhase2Hook() { DirectorScheduler::Get().RunPhase(2); }
void DirectorPhase3Hook() { DirectorScheduler::Get().RunPhase(3); }
void DirectorPhase4Hook() { DirectorScheduler::Get().RunPhase(4); }
void DirectorPhase5Hook() { DirectorScheduler::Get().RunPhase(5); }
void DirectorPhase6Hook() { DirectorScheduler::Get().RunPhase(6); }

struct DirectorHookSlot
{
    int32_t slot;
    PlayerLoopHook hook;
};
// Create installs this table and Destroy clears the same slots, so a hook added here is covered at
// both ends.
const DirectorHookSlot kDirectorHooks[] = {
    {kHookDirectorPrepareFrame, &DirectorScheduler::FrameTimeAdvanceHook},
    {kHookDirectorFixedPrepare, &DirectorScheduler::FixedTimeAdvanceHook},
    {kHookDirectorPhase0, &DirectorPhase0Hook},
    {kHookDirectorPhase1, &DirectorPhase1Hook},
    {kHookDirectorPhase2, &DirectorPhase2Hook},
    {kHookDirectorPhase3, &DirectorPhase3Hook},
    {kHookDirectorPhase4, &DirectorPhase4Hook},
    {kHookDirectorPhase5, &DirectorPhase5Hook},
    {kHookDirectorPhase6, &DirectorPhase6Hook},
};

void CreateDirectorSchedulerEntry(void*) { DirectorScheduler::Create(); }
void DestroyDirectorSchedulerEntry(void*) { DirectorScheduler::Destroy(); }
// The value itself is not used here; initialising it registers the two entries during static
// initialisation.
const int s_DirectorSchedulerRegistration =
    RegisterRuntimeInitCleanupStatic(0, &CreateDirectorSchedulerEntry, &DestroyDirectorSchedulerEntry, 0, nullptr);

// Removes every entry of the state, moving the last entry into each gap.
void RemoveEntriesOf(dynamic_array<PhaseEntry>& entries, const PlaybackState* state)
{
    for (size_t i = 0; i < entries.size();)
    {
        // The index stays put after a removal because the entry moved in has not been tested yet.
        // With [S, T, S] and S removed: the last S lands in slot 0, is tested again and replaced
        // by T, and [T] is left.
        if (entries[i].state == state)
        {
            entries[i] = entries[entries.size() - 1];
            entries.pop_back();
        }
        else
        {
            ++i;
        }
    }
}

// Takes out the first match only, so it relies on a state being listed once. The order of the list
// is not kept. The result tells Unregister whether the state was there.
bool RemoveByLastSwap(dynamic_array<PlaybackState*>& states, const PlaybackState* state)
{
    for (size_t i = 0; i < states.size(); ++i)
    {
        if (states[i] == state)
        {
            states[i] = states[states.size() - 1];
            states.pop_back();
            return true;
        }
    }
    return false;
}

void ForgetRootIn(dynamic_array<PhaseEntry>& entries, const Playable* node)
{
    // The entry stays in the list with a null root; it goes only when its state is unregistered.
    for (PhaseEntry& entry : entries)
        if (entry.root == node)
            entry.root = nullptr;
}

// Roots are set to null and not erased: players, roots, outputPorts and topologyHashes of a state
// are read with one shared index.
void ForgetRootIn(dynamic_array<PlaybackState*>& states, const Playable* node)
{
    for (PlaybackState* state : states)
        for (Playable*& root : state->roots)
            if (root == node)
                root = nullptr;
}

// The preparation walk of a job: a node with script callbacks is left for
// the main thread (c is the entry, which records it).
void PrepareFrameOnJobVisit(const FrameInfo& frame, Playable* node, Playable*, intptr_t, void*, void* c)
{
    // Bit 2 of topologyChanged asks RunPhase to finish this graph on the main thread. A plain
    // write is enough, since each job index works on its own entry.
    if (node->HasNoScriptCallbacks())
        node->PrepareFrame(frame);
    else
        static_cast<PhaseEntry*>(c)->topologyChanged |= 2;
}

// What a job left: the script nodes, prepared on the main thread.
void PrepareScriptNodesVisit(const FrameInfo& frame, Playable* node, Playable*, intptr_t, void*, void*)
{
    if (!node->HasNoScriptCallbacks())
        node->PrepareFrame(frame);
}

// The argument matches the slot of m_AdvanceDelta that gets the result: 0 is the frame delta, 1
// the unscaled one, 2 the fixed one. Without a time manager the delta is 0, so playback stands
// still.
float ReadDeltaTime(int which)
{
    const TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr)
        return 0.0f;
    switch (which)
    {
        case 0: return time->GetDeltaTime();
        case 1: return static_cast<float>(time->GetUnscaledDeltaTime());
        default: return time->GetFixedDeltaTime();
    }
}
}  // namespace

// ---------------------------------------------------------------------------
// Life

void DirectorScheduler::Create()
{
    // A second call keeps the existing scheduler and its hooks.
    if (s_DirectorScheduler != nullptr)
        return;
    s_DirectorScheduler = QUARN_NEW(DirectorScheduler, kMemDirector)();
    PlayerLoopHookTable& hooks = GetPlayerLoopHookTable();
    for (const DirectorHookSlot& entry : kDirectorHooks)
        hooks.SetHook(entry.slot, entry.hook);
}

void DirectorScheduler::Destroy()
{
    if (s_DirectorScheduler == nullptr)
        return;
    // The hooks go first, so the player loop has no way left to call into a scheduler that is
    // being torn down.
    PlayerLoopHookTable& hooks = GetPlayerLoopHookTable();
    for (const DirectorHookSlot& entry : kDirectorHooks)
        hooks.SetHook(entry.slot, nullptr);
    // The pointer is cleared only after the delete, so code that runs from the destructor's last
    // drains still gets the scheduler from GetPtr.
    QUARN_DELETE(s_DirectorScheduler, kMemDirector);
    s_DirectorScheduler = nullptr;
}

DirectorScheduler* DirectorScheduler::GetPtr()
{
    return s_DirectorScheduler;
}

DirectorScheduler::DirectorScheduler()
    : m_FrameTimePlayers(kMemDirector), m_FixedTimePlayers(kMemDirector), m_CallbackRecords(kMemDirector),
      m_InPhase(0), m_ForceMainThread(false), m_GrowthFactor(1.0f), m_RefillNeeded(0), m_Created(), m_InUse(),
      m_HandleNodes(kMemDirector), m_AdvanceDelta(), m_AdvanceList(nullptr), m_PrepareList(nullptr)
{
    for (int32_t phase = 0; phase < kDirectorPhaseCount; ++phase)
    {
        m_JobLists[phase].set_memory_label(kMemDirector);
        m_MainLists[phase].set_memory_label(kMemDirector);
        m_PhaseCallbacks[phase].set_memory_label(kMemDirector);
    }
    m_RegisterStack = CreateAtomicStack();
    m_RemoveStack = CreateAtomicStack();
    m_DestroyStack = CreateAtomicStack();
    m_FreeNodeStack = CreateAtomicStack();
    for (AtomicStack*& stack : m_FreeSets)
        stack = CreateAtomicStack();
    m_HandleStack = CreateAtomicStack();
    // Pushed so that the first record handed out is the first made.
    for (int i = 0; i < kPrefilledHandleNodes; ++i)
    {
        HandleNode* node = NewHandleNode();
        node->link = nullptr;
        node->version = kPrefilledHandleVersion;
        node->node = nullptr;
        RecordHandleNode(node);
        // The record is pushed as an AtomicNode, so its link has to lie where the stack keeps its
        // own.
        m_HandleStack->Push(reinterpret_cast<AtomicNode*>(node));
    }
}

DirectorScheduler::~DirectorScheduler()
{
    // Removals are drained before destructions, while the states that were stopped still exist to
    // be taken out of the lists.
    DrainRemovals();
    // Nodes waiting for destruction go now; their port sets return to the
    // pool, which is freed next. States still listed were never stopped.
    DrainDestructions();
    for (int32_t level = 0; level < kPortSetLevels; ++level)
    {
        while (AtomicNode* node = m_FreeSets[level]->Pop())
            QUARN_DELETE(reinterpret_cast<PortSet*>(node), kMemDirector);
        DestroyAtomicStack(m_FreeSets[level]);
        m_FreeSets[level] = nullptr;
    }
    // Registrations still queued are dropped, not carried out, and their states are not freed
    // here. Popping them returns their nodes to m_FreeNodeStack, which is why that stack is
    // emptied after this.
    while (PopPending(m_RegisterStack) != nullptr) {}
    DestroyAtomicStack(m_RegisterStack);
    DestroyAtomicStack(m_RemoveStack);
    DestroyAtomicStack(m_DestroyStack);
    while (AtomicNode* node = m_FreeNodeStack->Pop())
        QUARN_FREE(kMemDirector, node);
    DestroyAtomicStack(m_FreeNodeStack);
    // Handle records are never given back (a stale one must keep failing its
    // version check), so the stack holds only the unused ones: every record
    // made, handed out or not, is in the table.
    while (m_HandleStack->Pop() != nullptr) {}
    DestroyAtomicStack(m_HandleStack);
    for (const HandleNode* node : m_HandleNodes)
    {
        QUARN_DELETE(const_cast<HandleNode*>(node), kMemDirector);
        s_LiveHandleNodes.fetch_sub(1, std::memory_order_relaxed);
    }
    m_HandleNodes.clear();
}

// Destructions run while the callback records still exist, and only then is the cache dropped.
// Indices handed out earlier stop being valid here: the next class looked up starts again at 1.
void DirectorScheduler::ExitPlayMode()
{
    DrainRemovals();
    DrainDestructions();
    m_CallbackIndexByClass.clear();
    m_CallbackRecords.clear();
}

// ---------------------------------------------------------------------------
// Pending work

void DirectorScheduler::PushPending(AtomicStack* stack, void* item)
{
    // Queue nodes are recycled through m_FreeNodeStack, so memory is allocated only when that
    // stack is empty. The item must not be null, because PopPending returns null for an empty
    // stack and a drain would stop there.
    AtomicNode* node = m_FreeNodeStack->Pop();
    if (node == nullptr)
        node = static_cast<AtomicNode*>(QUARN_MALLOC(kMemDirector, sizeof(AtomicNode)));
    node->Link(nullptr);
    node->SetData(0, item);
    stack->Push(node);
}

void* DirectorScheduler::PopPending(AtomicStack* stack)
{
    AtomicNode* node = stack->Pop();
    if (node == nullptr)
        return nullptr;
    // The item is read before the node goes back: once pushed, the node can be taken and
    // overwritten by another PushPending.
    void* item = node->GetData(0);
    m_FreeNodeStack->Push(node);
    return item;
}

void DirectorScheduler::DrainPending()
{
    while (PlaybackState* state = static_cast<PlaybackState*>(PopPending(m_RegisterStack)))
        RegisterNow(state);
}

void DirectorScheduler::DrainRemovals()
{
    // A state can arrive here stopped, or just unlisted by RemovePlayer during a phase. Only one
    // with stopRequested set is freed; the other still belongs to its player. The flag is cleared
    // first so that a state that lives on can be queued again.
    while (PlaybackState* state = static_cast<PlaybackState*>(PopPending(m_RemoveStack)))
    {
        state->pendingRemoval = 0;
        Unregister(state);
        if (state->frame.stopRequested != 0)
            QUARN_DELETE(state, kMemDirector);
    }
}

void DirectorScheduler::DrainDestructions()
{
    // The pointer to the node is wiped from the entries and the states before Destroy and
    // FreeNode, because later phases would otherwise walk freed memory.
    while (Playable* node = static_cast<Playable*>(PopPending(m_DestroyStack)))
    {
        // A destroyed root is no longer walked by anyone who played it.
        for (int32_t phase = 0; phase < kDirectorPhaseCount; ++phase)
        {
            ForgetRootIn(m_JobLists[phase], node);
            ForgetRootIn(m_MainLists[phase], node);
            for (PhaseCallbackEntries& element : m_PhaseCallbacks[phase])
                ForgetRootIn(element.entries, node);
        }
        ForgetRootIn(m_FrameTimePlayers, node);
        ForgetRootIn(m_FixedTimePlayers, node);
        node->Destroy();
        node->FreeNode();
    }
}

// ---------------------------------------------------------------------------
// Registration

void DirectorScheduler::Register(PlaybackState* state)
{
    // During a phase the lists are being walked, partly by workers holding references into them.
    // Adding an entry could move the storage, so the state waits for the next drain.
    if (m_InPhase != 0)
        PushPending(m_RegisterStack, state);
    else
        RegisterNow(state);
}

void DirectorScheduler::QueueRemove(PlaybackState* state)
{
    // The flag keeps a state from being queued twice, which would make DrainRemovals touch it
    // again after freeing it.
    if (state->pendingRemoval != 0)
        return;
    state->pendingRemoval = 1;
    PushPending(m_RemoveStack, state);
}

void DirectorScheduler::RegisterNow(PlaybackState* state)
{
    // Phase 0 runs on the fixed clock and every other phase on the frame clock. The index must not
    // change while the state is listed, since Unregister uses it to find the preparation list to
    // clean.
    const int32_t phase = state->frame.phaseIndex;
    if (phase != 0)
        m_FrameTimePlayers.push_back(state);
    else
        m_FixedTimePlayers.push_back(state);
    // Copies: a player's requests may not change the state's binds under us.
    const dynamic_array<DirectorPlayer*> players(state->players);
    const dynamic_array<Playable*> roots(state->roots);
    const dynamic_array<int32_t> outputPorts(state->outputPorts);
    dynamic_array<PhaseCallbackRequest> requests(kMemTempAlloc);
    for (size_t j = 0; j < players.size(); ++j)
    {
        // The entry starts with the hash taken from the state, so a graph that has not changed
        // since then does not report a topology change on its first walk.
        const PhaseEntry entry = {state, players[j], outputPorts[j], roots[j], state->topologyHashes[j], 0};
        // The choice between jobs and main thread is made once, at registration. RunPhase can
        // later move an entry from the job list to the main list, but not back.
        if (state->frame.jobSafe != 0 && !m_ForceMainThread)
            m_JobLists[phase].push_back(entry);
        else
            m_MainLists[phase].push_back(entry);
        requests.clear();
        players[j]->GetPhaseCallbacks(requests);
        for (const PhaseCallbackRequest& request : requests)
        {
            // A request for a phase outside the valid range is skipped without an error; the
            // player's other requests still count.
            if (request.phase < 0 || request.phase >= kDirectorPhaseCount)
                continue;
            dynamic_array<PhaseCallbackEntries>& elements = m_PhaseCallbacks[request.phase];
            PhaseCallbackEntries* found = nullptr;
            // Entries are grouped by callback, so two players asking for ProcessGraphCallback in
            // phase 2 share one element and the callback runs once with both entries. The same
            // request made twice by one player gives two entries.
            for (PhaseCallbackEntries& element : elements)
                if (element.callback == request.callback)
                    found = &element;
            if (found == nullptr)
            {
                PhaseCallbackEntries& added = elements.emplace_back();
                added.callback = request.callback;
                added.entries.set_memory_label(kMemDynamicArray);
                found = &added;
            }
            found->entries.push_back(PhaseEntry{state, players[j], outputPorts[j], roots[j], 0, 0});
        }
    }
}

void DirectorScheduler::Unregister(PlaybackState* state)
{
    const bool wasFrameTime = RemoveByLastSwap(m_FrameTimePlayers, state);
    const bool wasFixedTime = RemoveByLastSwap(m_FixedTimePlayers, state);
    // The state may have been unlisted already, for example by RemovePlayer before its stop was
    // drained. There is nothing left to remove then, and DrainRemovals still goes on to free it if
    // it was stopped.
    if (!wasFrameTime && !wasFixedTime)
        return;
    const int32_t phase = state->frame.phaseIndex;
    if (phase >= 0 && phase < kDirectorPhaseCount)
    {
        RemoveEntriesOf(m_JobLists[phase], state);
        RemoveEntriesOf(m_MainLists[phase], state);
    }
    // A player may ask for callbacks in phases other than its own, so all phases are searched. An
    // element left without entries stays, and its callback is then called with an empty array.
    for (int32_t p = 0; p < kDirectorPhaseCount; ++p)
        for (PhaseCallbackEntries& element : m_PhaseCallbacks[p])
            RemoveEntriesOf(element.entries, state);
}

void DirectorScheduler::RemovePlayer(DirectorPlayer* player)
{
    // States are collected first because Unregister changes the very lists being searched. The
    // break keeps a state that binds the player several times from being collected more than once.
    dynamic_array<PlaybackState*> found(kMemTempAlloc);
    for (dynamic_array<PlaybackState*>* list : {&m_FrameTimePlayers, &m_FixedTimePlayers})
        for (PlaybackState* state : *list)
            for (DirectorPlayer* candidate : state->players)
                if (candidate == player)
                {
                    found.push_back(state);
                    break;
                }
    // A state with more than one bind stays listed, as its other binds still need it. With players
    // {A, B}, removing A leaves the state alone; with {A} it is taken out, or queued if a phase is
    // running.
    for (PlaybackState* state : found)
        if (state->players.size() == 1)
        {
            if (m_InPhase != 0)
                QueueRemove(state);
            else
                Unregister(state);
        }
}

void DirectorScheduler::DestroyPlayable(Playable* node)
{
    if (node == nullptr || (node->GetStateBits() & kPlayableDestroyRequested) != 0)
        return;
    // Set before the recursion, so a node reached twice is queued once and a loop in the graph
    // ends.
    node->SetStateBits(static_cast<uint16_t>(node->GetStateBits() | kPlayableDestroyRequested));
    // The consumer of the node forgets it: the node goes away under it.
    if (Playable* consumer = node->GetOutput(0))
    {
        for (int32_t port = 0; port < consumer->GetInputCount(); ++port)
            if (consumer->GetInput(port) == node)
            {
                Playable::Disconnect(consumer, port);
                break;
            }
    }
    for (int32_t port = 0; port < node->GetInputCount(); ++port)
    {
        Playable* source = node->GetInput(port);
        if (source == nullptr)
            continue;
        Playable::Disconnect(node, port);
        DestroyPlayable(source);
    }
    // Nothing is destroyed yet; the node lives until the next drain. Sources are queued before
    // their consumer: a root with inputs A and B pushes A, B, root, and the stack gives the root
    // back first.
    PushPending(m_DestroyStack, node);
}

// ---------------------------------------------------------------------------
// Script callbacks

int16_t DirectorScheduler::GetScriptCallbacks(ManagedClass* klass)
{
    // Returns a 1-based index for GetCallbackRecord, or -1 for a null class or one without any of
    // the callbacks. The answer is cached by class, so the method search is done once for each
    // class until ExitPlayMode.
    if (klass == nullptr)
        return -1;
    auto known = m_CallbackIndexByClass.find(klass);
    if (known != m_CallbackIndexByClass.end())
        return known->second;
    // Every closed form of one generic class shares its definition's methods.
    ManagedClass* normalised = klass;
    while (ManagedClassGetParent(normalised) != nullptr && ManagedClassIsGenericInstance(normalised))
        normalised = ManagedClassGetParent(normalised);
    known = m_CallbackIndexByClass.find(normalised);
    if (known != m_CallbackIndexByClass.end())
    {
        // Caching the result under the class itself lets the next lookup skip the climb through
        // the parents.
        m_CallbackIndexByClass[klass] = known->second;
        return known->second;
    }
    // The search covers the hierarchy from the class itself up to its last ancestor, so inherited
    // callbacks are found as well.
    ManagedClass* topmost = klass;
    while (ManagedClass* parent = ManagedClassGetParent(topmost))
        topmost = parent;
    PlayableScriptCallbacks record = {};
    bool any = false;
    for (int slot = 0; slot < kScriptCallbackCount; ++slot)
    {
        record.methods[slot] = FindManagedMethodInHierarchy(kScriptCallbackNames[slot], klass, topmost);
        any = any || record.methods[slot] != nullptr;
    }
    if (!any)
    {
        m_CallbackIndexByClass[klass] = -1;
        return -1;
    }
    m_CallbackRecords.push_back(record);
    // Taken after the push, so the first record gets 1 and GetCallbackRecord subtracts 1 again. 0
    // is never handed out.
    const int16_t index = static_cast<int16_t>(m_CallbackRecords.size());
    m_CallbackIndexByClass[normalised] = index;
    m_CallbackIndexByClass[klass] = index;
    return index;
}

const PlayableScriptCallbacks* DirectorScheduler::GetCallbackRecord(int16_t index) const
{
    // Covers -1, 0 and indices past the end, so a caller can pass the result of GetScriptCallbacks
    // unchecked and test for null.
    if (index < 1 || static_cast<size_t>(index) > m_CallbackRecords.size())
        return nullptr;
    return &m_CallbackRecords[static_cast<size_t>(index) - 1];
}

// ---------------------------------------------------------------------------
// Port-set pool

PortSet* DirectorScheduler::NewPortSet(int32_t level)
{
    __atomic_add_fetch(&m_Created[level], 1, __ATOMIC_SEQ_CST);
    return QUARN_NEW(PortSet, kMemDirector)(level);
}

PortSet* DirectorScheduler::AcquirePortSet(int32_t level)
{
    PortSet* set = reinterpret_cast<PortSet*>(m_FreeSets[level]->Pop());
    if (set == nullptr)
    {
        set = NewPortSet(level);
        int32_t expected = 0;
        // An empty pool asks for a refill at the next frame hook. The exchange changes only 0 to
        // 1, and losing it is fine: the flag is already set.
        __atomic_compare_exchange_n(&m_RefillNeeded, &expected, 1, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    }
    __atomic_add_fetch(&m_InUse[level], 1, __ATOMIC_SEQ_CST);
    // Another thread's pop may still read the link of a set it saw on top
    // before this one took it (its compare-and-swap then fails): the link is
    // the stack's, written as the stack reads it.
    __atomic_store_n(&set->link, nullptr, __ATOMIC_RELAXED);
    // A recycled set still holds the ports of its last user.
    set->inputs.clear();
    set->outputs.clear();
    return set;
}

// The result may be a different set and the one passed in may be back in the pool, so the caller
// must go on with the returned pointer only. At the top level there is no larger set to move to,
// so the arrays of the same set are doubled.
PortSet* DirectorScheduler::GrowPortSet(PortSet* set)
{
    if (set->level >= kPortSetLevels - 1)
    {
        const size_t capacity = set->GetCapacity() * 2;
        set->inputs.reserve(capacity);
        set->outputs.reserve(capacity);
        return set;
    }
    PortSet* grown = AcquirePortSet(set->level + 1);
    grown->inputs.assign(set->inputs.begin(), set->inputs.end());
    grown->outputs.assign(set->outputs.begin(), set->outputs.end());
    // Released only after both copies: once in the pool, the set can be taken and cleared by
    // another thread.
    ReleasePortSet(set);
    return grown;
}

void DirectorScheduler::ReleasePortSet(PortSet* set)
{
    // The level is read before the push; afterwards the set may belong to another thread and must
    // not be touched.
    __atomic_sub_fetch(&m_InUse[set->level], 1, __ATOMIC_SEQ_CST);
    m_FreeSets[set->level]->Push(reinterpret_cast<AtomicNode*>(set));
}

void DirectorScheduler::RefillPortSetPool()
{
    if (__atomic_load_n(&m_RefillNeeded, __ATOMIC_SEQ_CST) == 0)
        return;
    for (int32_t level = 0; level < kPortSetLevels; ++level)
    {
        const int32_t created = __atomic_load_n(&m_Created[level], __ATOMIC_SEQ_CST);
        // Only levels that were used and have run dry are refilled.
        if (created <= 0 || !m_FreeSets[level]->IsEmpty())
            continue;
        // The pool grows by what was made so far: with 3 sets created and the factor at 1.0, 3
        // more are pushed and the count becomes 6. A factor below 1 rounds down, possibly to none.
        const int32_t count = static_cast<int32_t>(static_cast<float>(created) * m_GrowthFactor);
        for (int32_t i = 0; i < count; ++i)
            m_FreeSets[level]->Push(reinterpret_cast<AtomicNode*>(NewPortSet(level)));
    }
    __atomic_store_n(&m_RefillNeeded, 0, __ATOMIC_SEQ_CST);
}

int32_t DirectorScheduler::GetCreatedPortSets(int32_t level) const
{
    return __atomic_load_n(&m_Created[level], __ATOMIC_SEQ_CST);
}

int32_t DirectorScheduler::GetPortSetsInUse(int32_t level) const
{
    return __atomic_load_n(&m_InUse[level], __ATOMIC_SEQ_CST);
}

// Counts every record that exists, including unused ones waiting in the stack, so it falls only
// when a scheduler is destroyed.
int DirectorScheduler::LiveHandleNodeCount()
{
    return s_LiveHandleNodes.load(std::memory_order_relaxed);
}

HandleNode* DirectorScheduler::AcquireHandleNode()
{
    // A recycled record keeps the version it came back with; only one made here starts at
    // kNewHandleVersion.
    if (AtomicNode* free = m_HandleStack->Pop())
        return reinterpret_cast<HandleNode*>(free);
    HandleNode* node = NewHandleNode();
    node->link = nullptr;
    node->version = kNewHandleVersion;
    node->node = nullptr;
    RecordHandleNode(node);
    return node;
}

void DirectorScheduler::RecordHandleNode(const HandleNode* node)
{
    MutexLock lock(m_HandleNodesLock);
    // Inserted in address order, which the binary search of IsHandleNode depends on.
    const HandleNode** at = std::lower_bound(m_HandleNodes.begin(), m_HandleNodes.end(), node);
    m_HandleNodes.insert(at, node);
}

// Tells whether the address is a record of this scheduler without reading through it. True does
// not mean the record is in use: unused ones are in the table as well.
bool DirectorScheduler::IsHandleNode(const void* address) const
{
    // Compared as integers: the address may be anything at all.
    const uintptr_t wanted = reinterpret_cast<uintptr_t>(address);
    MutexLock lock(m_HandleNodesLock);
    const HandleNode* const* at = std::lower_bound(m_HandleNodes.begin(), m_HandleNodes.end(), wanted,
                                                   [](const HandleNode* node, uintptr_t value) {
                                                       return reinterpret_cast<uintptr_t>(node) < value;
                                                   });
    return at != m_HandleNodes.end() && reinterpret_cast<uintptr_t>(*at) == wanted;
}

// ---------------------------------------------------------------------------
// The frame

void DirectorScheduler::AdvanceJob(void* userData, unsigned index)
{
    DirectorScheduler* self = static_cast<DirectorScheduler*>(userData);
    PlaybackState* state = (*self->m_AdvanceList)[index];
    // The address of the list tells which clock is running. States on the fixed list ignore their
    // time mode.
    if (self->m_AdvanceList == &self->m_FixedTimePlayers)
    {
        state->AdvanceTime(self->m_AdvanceDelta[2]);
        return;
    }
    switch (state->timeMode)
    {
        case 0:
        case 1: state->AdvanceTime(self->m_AdvanceDelta[0]); break;
        case 2: state->AdvanceTime(self->m_AdvanceDelta[1]); break;
        // Any other time mode still gets the call, with a delta of 0.
        default: state->AdvanceTime(0.0f); break;
    }
}

void DirectorScheduler::FrameTimeAdvanceHook()
{
    DirectorScheduler& self = Get();
    // Done before the early return, so the pool is refilled even when no player is on the frame
    // clock.
    self.RefillPortSetPool();
    if (self.m_FrameTimePlayers.empty())
        return;
    self.m_AdvanceDelta[0] = ReadDeltaTime(0);
    self.m_AdvanceDelta[1] = ReadDeltaTime(1);
    self.m_AdvanceList = &self.m_FrameTimePlayers;
    JobFence fence;
    ScheduleJobForEach(fence, &AdvanceJob, &self, static_cast<int>(self.m_FrameTimePlayers.size()), nullptr);
    // Waiting here keeps the list and the deltas unchanged while workers read them, and makes it
    // right to clear m_AdvanceList next.
    SyncFence(fence);
    self.m_AdvanceList = nullptr;
}

void DirectorScheduler::FixedTimeAdvanceHook()
{
    DirectorScheduler& self = Get();
    if (self.m_FixedTimePlayers.empty())
        return;
    self.m_AdvanceDelta[2] = ReadDeltaTime(2);
    // Both hooks share m_AdvanceList, which works because each waits for its own jobs before it
    // returns.
    self.m_AdvanceList = &self.m_FixedTimePlayers;
    JobFence fence;
    ScheduleJobForEach(fence, &AdvanceJob, &self, static_cast<int>(self.m_FixedTimePlayers.size()), nullptr);
    SyncFence(fence);
    self.m_AdvanceList = nullptr;
}

void DirectorScheduler::PrepareEntry(PhaseEntry& entry)
{
    GraphVisitor visitor = {&PrepareFrameVisit, 1, 0, 1};
    VisitGraph(visitor, entry.state->frame, entry.root, nullptr, 0, nullptr, nullptr, 1.0f);
    // The player is told only when the walk gives a different hash from the last one. Preparation
    // itself has been done in either case.
    if (visitor.hash == entry.lastHash)
        return;
    entry.state->frame.changeFlags |= kFrameTopologyChanged;
    entry.lastHash = visitor.hash;
    entry.player->OnGraphTopologyChanged(entry.state->frame, entry.root, entry.outputPort);
}

// The job version of PrepareEntry. It leaves script nodes out and records what it found in bits, 1
// for a new hash and 2 for a script node, because the player may only be told on the main thread.
void DirectorScheduler::PrepareJob(void* userData, unsigned index)
{
    DirectorScheduler* self = static_cast<DirectorScheduler*>(userData);
    PhaseEntry& entry = (*self->m_PrepareList)[index];
    // Bits from the last run would otherwise notify the player again.
    entry.topologyChanged = 0;
    GraphVisitor visitor = {&PrepareFrameOnJobVisit, 1, 0, 1};
    VisitGraph(visitor, entry.state->frame, entry.root, nullptr, 0, nullptr, &entry, 1.0f);
    if (visitor.hash == entry.lastHash)
        return;
    // Several binds of one state may share its frame on different workers.
    __atomic_or_fetch(&entry.state->frame.changeFlags, kFrameTopologyChanged, __ATOMIC_RELAXED);
    entry.lastHash = visitor.hash;
    entry.topologyChanged |= 1;
}

void DirectorScheduler::RunPhase(int32_t phase)
{
    if (phase < 0 || phase >= kDirectorPhaseCount)
        return;
    // The order matters. A state started and stopped within one phase sits in both queues: it has
    // to be listed before it is removed, or a freed state would be registered. Destructions come
    // last, so roots of states just registered are cleared too.
    DrainPending();
    DrainRemovals();
    DrainDestructions();
    m_InPhase = 1;
    dynamic_array<PhaseEntry>& jobs = m_JobLists[phase];
    for (PhaseEntry& entry : jobs)
        entry.player->BeforePreparationJob(entry.root);
    JobFence fence;
    if (!jobs.empty())
    {
        m_PrepareList = &jobs;
        ScheduleJobForEach(fence, &PrepareJob, this, static_cast<int>(jobs.size()), nullptr);
    }
    // The main thread prepares its own list while the workers are busy with the other.
    for (PhaseEntry& entry : m_MainLists[phase])
        PrepareEntry(entry);
    // From here on the workers are done and the entries can be read and moved without atomics.
    SyncFence(fence);
    m_PrepareList = nullptr;
    // What the jobs found, told on the main thread in list order. A graph
    // that took in a script node since it was bound has that node prepared
    // here and is prepared on the main thread from now on.
    bool moveToMain = false;
    for (PhaseEntry& entry : jobs)
    {
        if ((entry.topologyChanged & 2) != 0)
        {
            // Walks the whole graph again but prepares just the nodes the job skipped, so no node
            // is prepared by both.
            GraphVisitor visitor = {&PrepareScriptNodesVisit, 1, 0, 1};
            VisitGraph(visitor, entry.state->frame, entry.root, nullptr, 0, nullptr, nullptr, 1.0f);
            moveToMain = true;
        }
        if ((entry.topologyChanged & 1) != 0)
            entry.player->OnGraphTopologyChanged(entry.state->frame, entry.root, entry.outputPort);
    }
    if (moveToMain)
    {
        for (size_t i = 0; i < jobs.size();)
        {
            if ((jobs[i].topologyChanged & 2) != 0)
            {
                jobs[i].topologyChanged = 0;
                // The main list was already walked in this run, so the moved entry is not prepared
                // a second time before the next one. It is copied before its slot is overwritten
                // by the last entry, which is then tested at the same index.
                m_MainLists[phase].push_back(jobs[i]);
                jobs[i] = jobs[jobs.size() - 1];
                jobs.pop_back();
            }
            else
            {
                ++i;
            }
        }
    }
    // Callbacks run after all preparation of the phase, in the order in which they were first
    // requested. m_InPhase is still set, so players started from a callback wait for the next
    // drain.
    for (size_t i = 0; i < m_PhaseCallbacks[phase].size(); ++i)
    {
        PhaseCallbackEntries& element = m_PhaseCallbacks[phase][i];
        element.callback(element.entries);
    }
    m_InPhase = 0;
}

// Walks each graph with ProcessFrameVisit, passing the bound output port and the player, which the
// preparation walks leave at 0 and null. It compares no hash, which is why RegisterNow stores 0 in
// these entries.
void ProcessGraphCallback(dynamic_array<PhaseEntry>& entries)
{
    for (size_t i = 0; i < entries.size(); ++i)
    {
        PhaseEntry& entry = entries[i];
        GraphVisitor visitor = {&ProcessFrameVisit, 1, 0, 0};
        VisitGraph(visitor, entry.state->frame, entry.root, nullptr, entry.outputPort, entry.player, nullptr, 1.0f);
    }
}
