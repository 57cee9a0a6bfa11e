// A node that an object embeds to sit in one intrusive, circular list: no
// allocation per entry, and an object unlinks itself in constant time. A node
// is linked while prev is not null; a list head is a node linked to itself
// (its owner is null). A node leaves its list when it is destroyed, so a list
// never points at a dead owner.
//
// Owner types that declare `static constexpr bool kIntrusiveListWalks = true`
// (main-thread lists walked while their owners run) get two more things.
// A walk that calls out to code which may unlink nodes keeps its next node in
// the node type's walk cursor (WalkCursor()): unlinking the cursor node moves
// the cursor on to its successor, so the walk continues with the right node
// without relinking anything. One walk per node type at a time on one thread;
// a nested walk saves and restores the cursor. Every unlink also advances the
// node type's unlink count (UnlinkCount()), so a walker can tell whether any
// list of the type lost a node since it last looked.
#pragma once

template<class T>
struct IntrusiveListNode
{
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
            if (s_WalkCursor == this)
                s_WalkCursor = next;
            ++s_UnlinkCount;
        }
        prev->next = next;
        next->prev = prev;
        prev = nullptr;
        next = nullptr;
    }

    static IntrusiveListNode*& WalkCursor() { return s_WalkCursor; }
    static unsigned UnlinkCount() { return s_UnlinkCount; }

    IntrusiveListNode* prev;
    IntrusiveListNode* next;
    T* owner;

private:
    static inline IntrusiveListNode* s_WalkCursor = nullptr;
    static inline unsigned s_UnlinkCount = 0;
};
