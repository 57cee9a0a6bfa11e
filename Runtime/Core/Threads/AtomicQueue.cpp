#include "Runtime/Core/Threads/AtomicQueue.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/AtomicTaggedPointer.h"

#include <cstring>
#include <new>

AtomicQueue::AtomicQueue()
    : m_Tag(0)
{
    AtomicNode* dummy = static_cast<AtomicNode*>(MallocLabeled(sizeof(AtomicNode), 16, kMemThread, kAllocateOptionNone, __FILE__, __LINE__));
    if (dummy != nullptr)
        memset(dummy, 0, sizeof(AtomicNode));
    m_Head = dummy;
    m_Tail = dummy;
}

AtomicQueue::~AtomicQueue()
{
    if (m_Head != nullptr)
        FreeLabeled(m_Head, kMemThread);
    m_Head = nullptr;
    m_Tail = nullptr;
}

void AtomicQueue::Enqueue(AtomicNode* node)
{
    EnqueueChain(node, node);
}

void AtomicQueue::EnqueueChain(AtomicNode* first, AtomicNode* last)
{
    last->Link(nullptr);
    AtomicNode* previous = __atomic_exchange_n(&m_Tail, last, __ATOMIC_ACQ_REL);
    // Until this store the chain is invisible to consumers: they see the
    // queue end at 'previous'. The release publishes the payload words.
    __atomic_store_n(&previous->_next, first, __ATOMIC_RELEASE);
}

AtomicNode* AtomicQueue::Dequeue()
{
    for (;;)
    {
        AtomicNode* dummy;
        uint64_t tag;
        AtomicTagged::Load(&m_Head, &m_Tag, dummy, tag);
        AtomicNode* next = __atomic_load_n(&dummy->_next, __ATOMIC_ACQUIRE);
        if (next == nullptr)
            return nullptr;

        // The payload has to be read before the swap: once 'next' is the
        // dummy, another consumer may dequeue past it and recycle it.
        void* data0 = next->GetData(0);
        void* data1 = next->GetData(1);
        void* data2 = next->GetData(2);
        if (AtomicTagged::CompareExchange(this, dummy, tag, next, tag + 1))
        {
            dummy->SetData(0, data0);
            dummy->SetData(1, data1);
            dummy->SetData(2, data2);
            return dummy;
        }
    }
}

bool AtomicQueue::IsEmpty() const
{
    AtomicNode* dummy = __atomic_load_n(&m_Head, __ATOMIC_ACQUIRE);
    return __atomic_load_n(&dummy->_next, __ATOMIC_ACQUIRE) == nullptr;
}

AtomicQueue* CreateAtomicQueue()
{
    void* memory = MallocLabeled(sizeof(AtomicQueue), 16, kMemThread, kAllocateOptionNone, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    memset(memory, 0, sizeof(AtomicQueue));
    return new (memory) AtomicQueue();
}

void DestroyAtomicQueue(AtomicQueue* queue)
{
    if (queue == nullptr)
        return;
    queue->~AtomicQueue();
    FreeLabeled(queue, kMemThread);
}
