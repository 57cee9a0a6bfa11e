// Lock-free LIFO of intrusive nodes (first word = next pointer) for any number
// of producers and consumers. The head is a {node, tag} pair changed only by a
// 16-byte compare-and-swap; every change bumps the tag, so a node that was
// popped and pushed again between another thread's read and swap is caught.
//
// A popped node may still be read (its next pointer) by a thread that lost
// the race for it, so nodes must stay mapped while any thread may use the
// stack: recycle them through pools instead of freeing them.
#pragma once

#include "Runtime/Core/Threads/AtomicNode.h"

class alignas(16) AtomicStack
{
public:
    AtomicStack() : m_Top(nullptr), m_Tag(0) {}

    AtomicStack(const AtomicStack&) = delete;
    AtomicStack& operator=(const AtomicStack&) = delete;

    void Push(AtomicNode* node);
    // first..last must already be linked through their next pointers.
    void PushChain(AtomicNode* first, AtomicNode* last);
    // Null when empty.
    AtomicNode* Pop();
    // Detaches the whole chain, top first; null when empty.
    AtomicNode* PopAll();
    bool IsEmpty() const;

private:
    AtomicNode* m_Top;
    uint64_t m_Tag;
};

static_assert(sizeof(AtomicStack) == 16, "AtomicStack is one 16-byte pair");

// A zeroed stack record under label Thread, 16-byte aligned. Destroying it does
// not touch the nodes still on it: they belong to whoever pushed them.
AtomicStack* CreateAtomicStack();
void DestroyAtomicStack(AtomicStack* stack);
