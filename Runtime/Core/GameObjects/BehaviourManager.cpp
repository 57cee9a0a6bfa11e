#include "Runtime/Core/GameObjects/BehaviourManager.h"

#include <map>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
struct ListHead : BehaviourListNode
{
    ListHead()
    {
        prev = this;
        next = this;
    }
    ~ListHead()
    {
        // Entries still linked belong to live behaviours: leave them unlinked
        // rather than pointing at a freed head.
        BehaviourListNode* node = next;
        while (node != this)
        {
            BehaviourListNode* following = node->next;
            node->prev = nullptr;
            node->next = nullptr;
            node = following;
        }
        prev = this;
        next = this;
    }

    bool IsEmpty() const { return next == this; }

    void Append(BehaviourListNode& node)
    {
        node.prev = prev;
        node.next = this;
        prev->next = &node;
        prev = &node;
    }

    // Moves every node of the other list, in order, in front of the
    // position (a node of this list, or the head itself for the end).
    void SpliceAllFrom(ListHead& other, BehaviourListNode& position)
    {
        if (other.IsEmpty())
            return;
        BehaviourListNode* first = other.next;
        BehaviourListNode* last = other.prev;
        first->prev = position.prev;
        position.prev->next = first;
        last->next = &position;
        position.prev = last;
        other.next = &other;
        other.prev = &other;
    }

    int32_t Count() const
    {
        int32_t count = 0;
        for (const BehaviourListNode* node = next; node != this; node = node->next)
            ++count;
        return count;
    }
};

// One entry of a walk snapshot: the node and its owner side by side, so the
// walk reads the behaviour to call without touching its node.
struct SnapshotEntry
{
    BehaviourListNode* node;
    Behaviour* owner;
};

struct QueueLists
{
    ListHead active;
    ListHead pending;
    // The active list's nodes in order, as of the last walk that found the
    // list changed; valid while no behaviour node was unlinked anywhere since
    // (snapshotUnlinks) and nothing was integrated.
    dynamic_array<SnapshotEntry> snapshot{kMemManager};
    unsigned long long snapshotUnlinks = 0;
    bool snapshotValid = false;
};

BehaviourManager* s_BehaviourManager = nullptr;
FixedBehaviourManager* s_FixedBehaviourManager = nullptr;
LateBehaviourManager* s_LateBehaviourManager = nullptr;
UpdateManager* s_UpdateManager = nullptr;

template<class T>
void DestroyManager(T*& manager)
{
    if (manager == nullptr)
        return;
    QUARN_DELETE(manager, kMemManager);
    manager = nullptr;
}
}  // namespace

// Queue index to its lists, ascending; the heads are made on first use of an
// index and never move.
struct BehaviourQueues
{
    std::map<int32_t, QueueLists> queues;
};

BaseBehaviourManager::BaseBehaviourManager() : m_Queues(QUARN_NEW(BehaviourQueues, kMemManager)()) {}

BaseBehaviourManager::~BaseBehaviourManager()
{
    QUARN_DELETE(m_Queues, kMemManager);
}

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int32_t queueIndex)
{
    node.RemoveFromList();
    m_Queues->queues[queueIndex].pending.Append(node);
}

void BaseBehaviourManager::IntegrateLists()
{
    for (auto& entry : m_Queues->queues)
    {
        QueueLists& queue = entry.second;
        if (queue.pending.IsEmpty())
            continue;
        // The innermost walk of this list has still to call the nodes from
        // its cursor on: the entries go in front of them, after the nodes it
        // has called, as they would join the end of a list relinked as it is
        // walked.
        BehaviourListNode* position = &queue.active;
        for (BehaviourListNode::Walk* walk = BehaviourListNode::CurrentWalk(); walk != nullptr; walk = walk->outer)
        {
            if (walk->list == &queue.active && walk->cursor != nullptr)
            {
                position = walk->cursor;
                break;
            }
        }
        queue.active.SpliceAllFrom(queue.pending, *position);
        queue.snapshotValid = false;
    }
}

int32_t BaseBehaviourManager::GetBehaviourCount() const
{
    int32_t count = 0;
    for (const auto& entry : m_Queues->queues)
        count += entry.second.active.Count() + entry.second.pending.Count();
    return count;
}

namespace
{
// Registers a walk for its lifetime.
class WalkScope
{
public:
    explicit WalkScope(BehaviourListNode::Walk& walk) : m_Walk(walk)
    {
        walk.outer = BehaviourListNode::CurrentWalk();
        BehaviourListNode::CurrentWalk() = &walk;
    }
    ~WalkScope() { BehaviourListNode::CurrentWalk() = m_Walk.outer; }
    WalkScope(const WalkScope&) = delete;
    WalkScope& operator=(const WalkScope&) = delete;

private:
    BehaviourListNode::Walk& m_Walk;
};

bool IsCursorOfAnyWalk(const BehaviourListNode::Walk* walk, const BehaviourListNode* node)
{
    for (; walk != nullptr; walk = walk->outer)
    {
        if (walk->cursor == node)
            return true;
    }
    return false;
}
}  // namespace

// Walks each active list in place. Only pending lists gain nodes while the
// walk runs (AddBehaviour unlinks first), so an active list can only lose
// nodes; the walk's cursor holds the node to call next and moves on when
// that node is unlinked. Nodes are relinked only by the changes themselves.
//
// While no list changed since the previous walk, the behaviours come from the
// queue's snapshot array instead of the links: one sequential read per
// behaviour, the next ones' memory fetched ahead, and no load that waits on
// the previous node. The first unlink during a call switches the rest of the
// walk to the cursor. The snapshot is taken again by the first walk after a
// change.
//
// A walk started from a call of another one (a behaviour updating a manager
// itself) calls the nodes of each list up to the next node of any enclosing
// walk: from there on the nodes are still to be called by that walk, which
// goes on with them afterwards. It neither takes nor uses snapshots.
template<void (Behaviour::*Operation)()>
void BaseBehaviourManager::UpdateBehaviours()
{
    IntegrateLists();
    BehaviourListNode::Walk walk{nullptr, nullptr, nullptr};
    WalkScope scope(walk);
    const BehaviourListNode::Walk* const enclosing = walk.outer;
    // A behaviour may add entries under a new queue index while it runs; the
    // map's nodes stay put, and the new queue's entries wait in its pending
    // list, so the walk passes over it harmlessly.
    for (auto& entry : m_Queues->queues)
    {
        QueueLists& queue = entry.second;
        ListHead& active = queue.active;
        walk.list = &active;
        if (enclosing != nullptr)
        {
            BehaviourListNode* current = active.next;
            while (current != &active && !IsCursorOfAnyWalk(enclosing, current))
            {
                walk.cursor = current->next;
                (current->owner->*Operation)();
                current = walk.cursor;
            }
            walk.cursor = nullptr;
            continue;
        }

        const unsigned long long unlinks = BehaviourListNode::UnlinkCount();
        BehaviourListNode* current = active.next;
        if (queue.snapshotValid && queue.snapshotUnlinks == unlinks)
        {
            const SnapshotEntry* entries = queue.snapshot.data();
            const size_t count = queue.snapshot.size();
            // Far enough ahead to hide a miss, near enough to stay cached;
            // the first two lines of a behaviour hold its table pointer and,
            // mostly, the fields its update reads.
            constexpr size_t kAhead = 8;
            size_t i = 0;
            for (; i < count; ++i)
            {
                if (i + kAhead < count)
                {
                    const char* ahead = reinterpret_cast<const char*>(entries[i + kAhead].owner);
                    __builtin_prefetch(ahead);
                    __builtin_prefetch(ahead + 64);
                }
                // Unchanged so far, so the node's successor is the next entry.
                walk.cursor = i + 1 < count ? entries[i + 1].node : static_cast<BehaviourListNode*>(&active);
                (entries[i].owner->*Operation)();
                if (BehaviourListNode::UnlinkCount() != unlinks)
                    break;
            }
            if (i == count)
            {
                walk.cursor = nullptr;
                continue;
            }
            // Something left a list during the call: go on by the cursor.
            queue.snapshotValid = false;
            current = walk.cursor;
        }
        else
        {
            // Take the snapshot while walking.
            queue.snapshot.clear();
            queue.snapshotUnlinks = unlinks;
            queue.snapshotValid = true;
            for (BehaviourListNode* node = active.next; node != &active; node = node->next)
                queue.snapshot.push_back(SnapshotEntry{node, node->owner});
        }
        while (current != &active)
        {
            walk.cursor = current->next;
            (current->owner->*Operation)();
            current = walk.cursor;
        }
        walk.cursor = nullptr;
        if (queue.snapshotValid && BehaviourListNode::UnlinkCount() != unlinks)
            queue.snapshotValid = false;
    }
}

void BehaviourManager::Update()
{
    UpdateBehaviours<&Behaviour::Update>();
}

void FixedBehaviourManager::Update()
{
    UpdateBehaviours<&Behaviour::FixedUpdate>();
}

void LateBehaviourManager::Update()
{
    UpdateBehaviours<&Behaviour::LateUpdate>();
}

void UpdateManager::Update()
{
    UpdateBehaviours<&Behaviour::Update>();
}

BehaviourManager& GetBehaviourManager()
{
    return *s_BehaviourManager;
}

BehaviourManager* GetBehaviourManagerPtr()
{
    return s_BehaviourManager;
}

FixedBehaviourManager& GetFixedBehaviourManager()
{
    return *s_FixedBehaviourManager;
}

LateBehaviourManager& GetLateBehaviourManager()
{
    return *s_LateBehaviourManager;
}

UpdateManager& GetUpdateManager()
{
    return *s_UpdateManager;
}

void CreateBehaviourManagers()
{
    if (s_BehaviourManager == nullptr)
        s_BehaviourManager = QUARN_NEW(BehaviourManager, kMemManager)();
    if (s_FixedBehaviourManager == nullptr)
        s_FixedBehaviourManager = QUARN_NEW(FixedBehaviourManager, kMemManager)();
    if (s_LateBehaviourManager == nullptr)
        s_LateBehaviourManager = QUARN_NEW(LateBehaviourManager, kMemManager)();
    if (s_UpdateManager == nullptr)
        s_UpdateManager = QUARN_NEW(UpdateManager, kMemManager)();
}

void DestroyBehaviourManagers()
{
    DestroyManager(s_BehaviourManager);
    DestroyManager(s_FixedBehaviourManager);
    DestroyManager(s_LateBehaviourManager);
    DestroyManager(s_UpdateManager);
}
