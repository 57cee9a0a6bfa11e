// A node that an object embeds to sit in one intrusive, circular list: no
// allocation per entry, and an object unlinks itself in constant time. A node
// is linked while prev is not null; a list head is a node linked to itself
// (its owner is null). A node leaves its list when it is destroyed, so a list
// never points at a dead owner.
//
// Owner types that declare `static constexpr bool kIntrusiveListWalks = true`
// (main-thread lists walked while their owners run) get two more things.
// A walk that calls out to code which may unlink nodes registers itself as a
// Walk (CurrentWalk(), innermost first) and keeps its next node in the walk's
// cursor: unlinking a node moves every registered cursor that points at it on
// to its successor, so each walk continues with the right node without
// relinking anything. Walks nest (a walk started from a call made by
// another). Every unlink also advances the node type's unlink count
// (UnlinkCount()), so a walker can tell whether any list of the type lost a
// node since it last looked.
#pragma once

template<class T>
struct IntrusiveListNode
{
    // One walk in progress: the head of the list it is walking, the node it
    // calls next, and the walk it was started from (null for the outermost).
    struct Walk
    {
        IntrusiveListNode* list;
        IntrusiveListNode* cursor;
        Walk* outer;
    };

    explicit IntrusiveListNode(T* owner_ = nullptr) : prev(nullptr), next(nullptr), owner(owner_) {}
    ~IntrusiveListNode() { RemoveFromList(); }

    IntrusiveListNode(const IntrusiveListNode&) = delete;
    IntrusiveListNode& operator=(const IntrusiveListNode&) = delete;

    bool IsInList() const { return prev != nullptr; }
    // Unlinks from whichever list holds the node.
    void RemoveFromList()
    {
        if (prev == nullptr)
            return;
        if constexpr (requires { T::kIntrusiveListWalks; })
        {
            for (Walk* walk = s_CurrentWalk; walk != nullptr; walk = walk->outer)
            {
                if (walk->cursor == this)
                    walk->cursor = next;
            }
            ++s_UnlinkCount;
        }
        prev->next = next;
        next->prev = prev;
        prev = nullptr;
        next = nullptr;
    }

    // The innermost walk in progress; null when none is.
    static Walk*& CurrentWalk() { return s_CurrentWalk; }
    static unsigned long long UnlinkCount() { return s_UnlinkCount; }

    IntrusiveListNode* prev;
    IntrusiveListNode* next;
    T* owner;

private:
    static inline Walk* s_CurrentWalk = nullptr;
    static inline unsigned long long s_UnlinkCount = 0;
};
