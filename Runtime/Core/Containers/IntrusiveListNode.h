// A node that an object embeds to sit in one intrusive, circular list: no
// allocation per entry, and an object unlinks itself in constant time. A node
// is linked while prev is not null; a list head is a node linked to itself
// (its owner is null). A node leaves its list when it is destroyed, so a list
// never points at a dead owner.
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
        prev->next = next;
        next->prev = prev;
        prev = nullptr;
        next = nullptr;
    }

    IntrusiveListNode* prev;
    IntrusiveListNode* next;
    T* owner;
};
