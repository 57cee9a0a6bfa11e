// Lock-free FIFO of 32-byte AtomicNodes for any number of producers and
// consumers, built around a dummy node: the head pair {dummy, tag} is changed
// only by a 16-byte compare-and-swap, the tail by an atomic exchange.
//
// Dequeue hands back the old dummy node carrying the dequeued payload; the
// node that held the payload stays inside as the new dummy. So a producer
// gives away the node it enqueues and a consumer receives a different one,
// and node ownership rotates through the queue. As with AtomicStack, nodes
// must stay mapped while the queue is in use (pool them, do not free them),
// and they must come from the memory manager under a regular label: whichever
// node is the dummy when the queue is destroyed is freed with it.
#pragma once

#include "Runtime/Core/Threads/AtomicNode.h"

class alignas(16) AtomicQueue
{
public:
    // Starts with one dummy node allocated under label Thread.
    AtomicQueue();
    // Frees the node currently serving as dummy (label Thread); nodes still
    // queued belong to whoever enqueued them.
    ~AtomicQueue();

    AtomicQueue(const AtomicQueue&) = delete;
    AtomicQueue& operator=(const AtomicQueue&) = delete;

    void Enqueue(AtomicNode* node);
    // first..last must already be linked through their next pointers.
    void EnqueueChain(AtomicNode* first, AtomicNode* last);
    // Null when empty; otherwise a node the caller now owns, whose three
    // payload words are those of the dequeued item.
    AtomicNode* Dequeue();
    bool IsEmpty() const;

private:
    AtomicNode* m_Head;
    uint64_t m_Tag;
    AtomicNode* m_Tail;
};

// A queue record under label Thread, 16-byte aligned.
AtomicQueue* CreateAtomicQueue();
void DestroyAtomicQueue(AtomicQueue* queue);
