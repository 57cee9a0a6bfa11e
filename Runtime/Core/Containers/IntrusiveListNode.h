// A node that an object embeds to sit in one intrusive, circular list: no
// allocation per entry, and an object unlinks itself in constant time. A node
// is linked while prev is not null; a list head is a node linked to itself
// (its owner is null). A node leaves its list when it is destroyed, so a list
// never points at a dead owner.
//
// A walk that calls out to code which may unlink nodes keeps its next node in
// the node type's walk cursor (WalkCursor()): unlinking the cursor node moves
// the cursor on to its successor, so the walk continues with the right node
// without relinking anything. One walk per node type at a time on one thread;
// a nested walk saves and restores the cursor.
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
        if (s_WalkCursor == this)
            s_WalkCursor = next;
        prev->next = next;
        next->prev = prev;
        prev = nullptr;
        next = nullptr;
    }

    static IntrusiveListNode*& WalkCursor() { return s_WalkCursor; }

    IntrusiveListNode* prev;
    IntrusiveListNode* next;
    T* owner;

private:
    static inline IntrusiveListNode* s_WalkCursor = nullptr;
};
