/*
 * Delivers change notices and hierarchy messages to the game objects of a subtree. A dispatch
 * makes three passes: it merges change bits from parent to child along the record's next chain,
 * collects the interested nodes while zeroing the bits, and then sends. FlushChangeMasks looks for
 * the topmost nodes with pending bits and runs that dispatch on each, while
 * SendHierarchyChangeMessages runs it before the parent or children message. Targets are gathered
 * ahead of the first message in each multi-node walk, because a receiver can change the tree being
 * walked.
 */
#include "Runtime/Core/Transform/TransformChangeDispatch.h"

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Transform/Transform.h"

namespace
{
// A running total of heap blocks taken, not of blocks held: releasing one does not lower it.
uint32_t s_HeapScratchCount = 0;

// One remembered target. The value carries the change mask in a dispatch; the flush and the
// broadcast store 0 there and use just the pointer and ID.
struct DispatchEntry
{
    Transform* transform;
    InstanceID instanceID;
    uint32_t value;
};
static_assert(sizeof(DispatchEntry) == 16, "entries are packed four to a cache line");

// The entries of one dispatch: on the stack for small subtrees, else a
// temporary block released on every way out.
class DispatchScratch
{
public:
    explicit DispatchScratch(uint32_t count) : m_Heap(nullptr), m_Entries(m_Inline)
    {
        // A count equal to the limit still fits the inline array. The count is the subtree's node
        // total, so it bounds the entries and the collecting loop needs no capacity check.
        if (count > kTransformDispatchStackEntries)
        {
            m_Heap = static_cast<DispatchEntry*>(
                QUARN_MALLOC_ALIGNED(kMemTempAlloc, sizeof(DispatchEntry) * count, 16));
            m_Entries = m_Heap;
            ++s_HeapScratchCount;
        }
    }
    ~DispatchScratch()
    {
        if (m_Heap != nullptr)
            QUARN_FREE(kMemTempAlloc, m_Heap);
    }
    // A copy would free the same heap block twice, or point into another object's inline array.
    DispatchScratch(const DispatchScratch&) = delete;
    DispatchScratch& operator=(const DispatchScratch&) = delete;

    DispatchEntry* Entries() const { return m_Entries; }

private:
    DispatchEntry m_Inline[kTransformDispatchStackEntries];
    DispatchEntry* m_Heap;
    DispatchEntry* m_Entries;
};

// A receiver may destroy objects: an entry is used only while its instance
// ID still names the same transform.
bool IsStillAlive(Transform* transform, InstanceID id)
{
    // The pointer is compared but not dereferenced, so the test also works once the transform's
    // memory is gone.
    return id == kInstanceIDNone || Object::IDToPointer(id) == transform;
}
}  // namespace

uint32_t GetTransformDispatchHeapScratchCount()
{
    return s_HeapScratchCount;
}

void Transform::SendTransformChanged(TransformHierarchy& h, int32_t node, uint32_t mask, bool notifyNode)
{
    // The count includes the node itself, so 1 means no descendants.
    const uint32_t count = h.deepChildCount[node];
    if (count == 1)
    {
        // A node without children: its own bits, at most one receiver.
        const uint32_t value = mask | h.changeMask[node];
        // Cleared before sending, so bits a receiver sets through a silent setter survive for the
        // next flush. They are consumed even when nobody is notified.
        h.changeMask[node] = 0;
        if (!notifyNode || !h.GetInterest(node))
            return;
        GameObject* go = h.transforms[node]->GetGameObjectPtr();
        if (go == nullptr)
            return;
        MessageData data;
        data.SetInt(static_cast<int32_t>(value));
        go->SendMessageToComponents(kOnTransformChanged, data);
        return;
    }
    // The record keeps one byte per node, so only the storable bits go in; the full mask is added
    // again when entries are collected.
    h.changeMask[node] |= static_cast<uint8_t>(mask & kStoredChangeBits);

    // Parents come before their children in the chain, so every descendant
    // sees its parent's final bits.
    int32_t d = h.next[node];
    // The chain runs on past the subtree, so the count ends the walk; i starts at 1 because the
    // node itself is already done.
    for (uint32_t i = 1; i < count && d != -1; ++i, d = h.next[d])
    {
        const uint8_t own = h.changeMask[d];
        uint8_t merged = static_cast<uint8_t>(own | h.changeMask[h.parentIndex[d]] | kPositionChanged | kParentChanged);
        // A node with bits of its own drops kParentChanged, even when inherited. With a chain A,
        // B, C dispatched from A, where B had 0 and C had bits, B ends with kParentChanged and C
        // without it.
        if (own != 0)
            merged = static_cast<uint8_t>(merged & ~kParentChanged);
        h.changeMask[d] = merged;
    }

    DispatchScratch scratch(count);
    DispatchEntry* entries = scratch.Entries();
    uint32_t entryCount = 0;
    int32_t n = node;
    for (uint32_t i = 0; i < count && n != -1; ++i, n = h.next[n])
    {
        if (h.GetInterest(n) && (notifyNode || n != node))
        {
            Transform* t = h.transforms[n];
            entries[entryCount++] = DispatchEntry{t, t->GetInstanceID(), mask | h.changeMask[n]};
        }
        // Every node is cleared, interested or not, and before any message, so a nested dispatch
        // from a receiver does not report these bits again.
        h.changeMask[n] = 0;
    }

    for (uint32_t i = 0; i < entryCount; ++i)
    {
        const DispatchEntry& entry = entries[i];
        // Until the first message is out no handler has run, so the first
        // entry needs no check.
        if (i > 0 && !IsStillAlive(entry.transform, entry.instanceID))
            continue;
        GameObject* go = entry.transform->GetGameObjectPtr();
        if (go == nullptr)
            continue;
        MessageData data;
        data.SetInt(static_cast<int32_t>(entry.value));
        go->SendMessageToComponents(kOnTransformChanged, data);
    }
}

void Transform::NotifyTransformChanged(uint32_t mask)
{
    // The record has to exist before m_Index is used as a node of it.
    TransformHierarchy& hierarchy = EnsureHierarchy();
    SendTransformChanged(hierarchy, m_Index, mask);
}

void Transform::FlushChangeMasks()
{
    if (m_Hierarchy == nullptr)
        return;
    // The tops of the changed subtrees are found before anything is sent:
    // receivers may move nodes around. The first few are kept on the stack
    // (an animator's pose write flushes a subtree every frame).
    TransformHierarchy& h = *m_Hierarchy;
    constexpr size_t kStackTops = 16;
    DispatchEntry stackTops[kStackTops];
    size_t stackCount = 0;
    dynamic_array<DispatchEntry> moreTops(kMemTempAlloc);
    const uint32_t count = h.deepChildCount[m_Index];
    int32_t n = m_Index;
    uint32_t i = 0;
    while (i < count && n != -1)
    {
        if (h.changeMask[n] == 0)
        {
            n = h.next[n];
            ++i;
            continue;
        }
        Transform* t = h.transforms[n];
        const DispatchEntry top{t, t->GetInstanceID(), 0};
        if (stackCount < kStackTops)
            stackTops[stackCount++] = top;
        else
            moreTops.push_back(top);
        // Dispatching a top covers its whole subtree, so the walk jumps past it. If node 1 of 5
        // has changed and its count is 3, three steps along the chain lead to node 4 and i goes
        // from 1 to 4.
        const uint32_t skip = h.deepChildCount[n];
        for (uint32_t s = 0; s < skip && n != -1; ++s)
            n = h.next[n];
        i += skip;
    }
    for (size_t k = 0; k < stackCount + moreTops.size(); ++k)
    {
        const DispatchEntry& top = k < stackCount ? stackTops[k] : moreTops[k - stackCount];
        if (!IsStillAlive(top.transform, top.instanceID))
            continue;
        // Record, node and bits are read afresh, since an earlier receiver may have moved this
        // transform to another record or already had its bits dispatched, leaving 0 pending.
        TransformHierarchy* current = top.transform->GetHierarchyInternal();
        if (current == nullptr)
            continue;
        const int32_t node = top.transform->GetIndexInternal();
        const uint8_t pending = current->changeMask[node];
        if (pending != 0)
            SendTransformChanged(*current, node, pending);
    }
}

void Transform::SendHierarchyChangeMessages(uint32_t mask)
{
    TransformHierarchy& hierarchy = EnsureHierarchy();
    SendTransformChanged(hierarchy, m_Index, mask);
    // Re-parenting takes precedence: when both bits are set, the father gets no children-changed
    // message from here. A root with only a sibling change sends neither.
    if ((mask & kReparented) != 0)
    {
        if (GameObject* go = GetGameObjectPtr())
            go->ReactivateAfterParentChange();
        MessageData none;
        BroadcastMessageToHierarchy(kOnTransformParentChanged, none);
    }
    else if ((mask & kSiblingOrderChanged) != 0 && m_Father != nullptr)
    {
        MessageData none;
        m_Father->SendMessage(kOnTransformChildrenChanged, none);
    }
}

void Transform::BroadcastMessageToHierarchy(const MessageIdentifier& message, MessageData& data)
{
    // Receivers may re-parent or destroy: the order is taken first.
    dynamic_array<DispatchEntry> order(kMemTempAlloc);
    dynamic_array<Transform*> stack(kMemTempAlloc);
    stack.push_back(this);
    while (!stack.empty())
    {
        Transform* t = stack.back();
        stack.pop_back();
        order.push_back(DispatchEntry{t, t->GetInstanceID(), 0});
        // Pushed last to first so the first child is popped first: for children A and B, A and its
        // whole subtree come before B.
        for (size_t c = t->m_Children.size(); c > 0; --c)
        {
            if (Transform* child = t->m_Children[c - 1])
                stack.push_back(child);
        }
    }
    for (const DispatchEntry& entry : order)
    {
        if (!IsStillAlive(entry.transform, entry.instanceID))
            continue;
        if (GameObject* go = entry.transform->GetGameObjectPtr())
            go->SendMessageToComponents(message, data);
    }
}
