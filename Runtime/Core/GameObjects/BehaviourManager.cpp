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

    // Moves every node of the other list, in order, to the end of this one.
    void SpliceAllFrom(ListHead& other)
    {
        if (other.IsEmpty())
            return;
        BehaviourListNode* first = other.next;
        BehaviourListNode* last = other.prev;
        first->prev = prev;
        prev->next = first;
        last->next = this;
        prev = last;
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

struct QueueLists
{
    ListHead active;
    ListHead pending;
    // The active list's nodes in order, as of the last walk that found the
    // list changed; valid while no behaviour node was unlinked anywhere since
    // (snapshotUnlinks) and nothing was integrated.
    dynamic_array<BehaviourListNode*> snapshot{kMemManager};
    unsigned snapshotUnlinks = 0;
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
        if (entry.second.pending.IsEmpty())
            continue;
        entry.second.active.SpliceAllFrom(entry.second.pending);
        entry.second.snapshotValid = false;
    }
}

int32_t BaseBehaviourManager::GetBehaviourCount() const
{
    int32_t count = 0;
    for (const auto& entry : m_Queues->queues)
        count += entry.second.active.Count() + entry.second.pending.Count();
    return count;
}

// Walks each active list in place. Only pending lists gain nodes while the
// walk runs (AddBehaviour unlinks first), so an active list can only lose
// nodes; the list's walk cursor holds the node to call next and moves on when
// that node is unlinked. Nodes are relinked only by the changes themselves.
//
// While no list changed since the previous walk, the nodes come from the
// queue's snapshot array instead of the links, so that the next behaviours'
// memory can be fetched ahead; the first unlink during a call switches the
// rest of the walk to the cursor. The snapshot is taken again by the first
// walk after a change.
//
// A walk started from inside another one (a behaviour updating a manager
// itself) leaves the cursor to the outer walk and moves each node from a
// local list back to the active list before calling it instead.
template<void (Behaviour::*Operation)()>
void BaseBehaviourManager::UpdateBehaviours()
{
    IntegrateLists();
    BehaviourListNode*& cursor = BehaviourListNode::WalkCursor();
    const bool nested = cursor != nullptr;
    // A behaviour may add entries under a new queue index while it runs; the
    // map's nodes stay put, and the new queue's entries wait in its pending
    // list, so the walk passes over it harmlessly.
    for (auto& entry : m_Queues->queues)
    {
        QueueLists& queue = entry.second;
        ListHead& active = queue.active;
        if (nested)
        {
            ListHead walk;
            walk.SpliceAllFrom(active);
            while (!walk.IsEmpty())
            {
                BehaviourListNode* current = walk.next;
                current->RemoveFromList();
                active.Append(*current);
                (current->owner->*Operation)();
            }
            continue;
        }

        const unsigned unlinks = BehaviourListNode::UnlinkCount();
        BehaviourListNode* current = active.next;
        if (queue.snapshotValid && queue.snapshotUnlinks == unlinks)
        {
            BehaviourListNode* const* nodes = queue.snapshot.data();
            const size_t count = queue.snapshot.size();
            constexpr size_t kAhead = 4;
            size_t i = 0;
            for (; i < count; ++i)
            {
                if (i + kAhead < count)
                {
                    __builtin_prefetch(nodes[i + kAhead]);
                    __builtin_prefetch(nodes[i + kAhead]->owner);
                }
                BehaviourListNode* node = nodes[i];
                // Unchanged so far, so the node's successor is the next entry.
                cursor = i + 1 < count ? nodes[i + 1] : static_cast<BehaviourListNode*>(&active);
                (node->owner->*Operation)();
                if (BehaviourListNode::UnlinkCount() != unlinks)
                    break;
            }
            if (i == count)
            {
                cursor = nullptr;
                continue;
            }
            // Something left a list during the call: go on by the cursor.
            queue.snapshotValid = false;
            current = cursor;
        }
        else
        {
            // Take the snapshot while walking.
            queue.snapshot.clear();
            queue.snapshotUnlinks = unlinks;
            queue.snapshotValid = true;
            for (BehaviourListNode* node = active.next; node != &active; node = node->next)
                queue.snapshot.push_back(node);
        }
        while (current != &active)
        {
            cursor = current->next;
            (current->owner->*Operation)();
            current = cursor;
        }
        cursor = nullptr;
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
