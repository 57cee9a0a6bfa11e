/*
 * Each change to the head follows one pattern: load head and tag, work out the new head, then swap
 * both in with tag + 1, starting over if another thread got in between. A single push is a chain
 * of one node.
 */
#include "Runtime/Core/Threads/AtomicStack.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/AtomicTaggedPointer.h"

#include <cstring>
#include <new>

void AtomicStack::Push(AtomicNode* node)
{
    PushChain(node, node);
}

void AtomicStack::PushChain(AtomicNode* first, AtomicNode* last)
{
    AtomicNode* top;
    uint64_t tag;
    do
    {
        AtomicTagged::Load(&m_Top, &m_Tag, top, tag);
        // Linked again on each retry, because the top may have changed; other threads cannot reach
        // the chain until the swap succeeds.
        last->Link(top);
    }
    while (!AtomicTagged::CompareExchange(this, top, tag, first, tag + 1));
}

AtomicNode* AtomicStack::Pop()
{
    for (;;)
    {
        AtomicNode* top;
        uint64_t tag;
        AtomicTagged::Load(&m_Top, &m_Tag, top, tag);
        if (top == nullptr)
            return nullptr;
        AtomicNode* next = top->Next();
        if (AtomicTagged::CompareExchange(this, top, tag, next, tag + 1))
            return top;
    }
}

AtomicNode* AtomicStack::PopAll()
{
    for (;;)
    {
        AtomicNode* top;
        uint64_t tag;
        AtomicTagged::Load(&m_Top, &m_Tag, top, tag);
        if (top == nullptr)
            return nullptr;
        // The tag rises even when the stack empties, so a Pop still holding the old top fails its
        // swap.
        if (AtomicTagged::CompareExchange(this, top, tag, nullptr, tag + 1))
            return top;
    }
}

bool AtomicStack::IsEmpty() const
{
    return __atomic_load_n(&m_Top, __ATOMIC_ACQUIRE) == nullptr;
}

AtomicStack* CreateAtomicStack()
{
    void* memory = MallocLabeled(sizeof(AtomicStack), 16, kMemThread, kAllocateOptionNone, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    memset(memory, 0, sizeof(AtomicStack));
    return new (memory) AtomicStack();
}

void DestroyAtomicStack(AtomicStack* stack)
{
    if (stack == nullptr)
        return;
    stack->~AtomicStack();
    FreeLabeled(stack, kMemThread);
}
