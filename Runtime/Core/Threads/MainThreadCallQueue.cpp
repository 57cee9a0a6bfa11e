#include "Runtime/Core/Threads/MainThreadCallQueue.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/RuntimeStatic.h"

#include <cstring>
#include <new>

namespace
{
    AtomicNode* AllocateNode()
    {
        AtomicNode* node = static_cast<AtomicNode*>(MallocLabeled(sizeof(AtomicNode), 16, kMemMessageLoop, kAllocateOptionNone, __FILE__, __LINE__));
        if (node != nullptr)
            memset(node, 0, sizeof(AtomicNode));
        return node;
    }
}

MainThreadCallQueue::MainThreadCallQueue()
{
    for (int i = 0; i < kInitialPoolNodes; ++i)
    {
        if (AtomicNode* node = AllocateNode())
            m_FreeNodes.Push(node);
    }
}

MainThreadCallQueue::~MainThreadCallQueue()
{
    while (AtomicNode* node = m_Queue.Dequeue())
    {
        DestroyItem(static_cast<MainThreadCallItem*>(node->GetData(0)));
        m_FreeNodes.Push(node);
    }

    // The pool also holds the queue's first dummy node (label Thread) once it
    // has rotated out; a mismatched regular label is still found and freed.
    AtomicNode* node = m_FreeNodes.PopAll();
    while (node != nullptr)
    {
        AtomicNode* next = node->Next();
        FreeLabeled(node, kMemMessageLoop);
        node = next;
    }
}

AtomicNode* MainThreadCallQueue::TakeNode()
{
    if (AtomicNode* node = m_FreeNodes.Pop())
        return node;
    return AllocateNode();
}

void MainThreadCallQueue::Enqueue(MainThreadCallItem* item)
{
    if (item == nullptr)
        return;
    AtomicNode* node = TakeNode();
    if (node == nullptr)
    {
        // Out of memory was already reported; dropping the call beats a crash.
        DestroyItem(item);
        return;
    }
    node->SetData(0, item);
    node->SetData(1, nullptr);
    node->SetData(2, nullptr);
    m_Queue.Enqueue(node);
}

void MainThreadCallQueue::RunPending()
{
    while (AtomicNode* node = m_Queue.Dequeue())
    {
        MainThreadCallItem* item = static_cast<MainThreadCallItem*>(node->GetData(0));
        item->Run();
        DestroyItem(item);
        m_FreeNodes.Push(node);
    }
}

void MainThreadCallQueue::DestroyItem(MainThreadCallItem* item)
{
    void* block = dynamic_cast<void*>(item);
    item->~MainThreadCallItem();
    FreeLabeled(block, kMemMessageLoop);
}

namespace
{
    // Created by the start-up table's initialisation pass, i.e. on the main
    // thread before any engine thread can post; a use before that pass
    // creates it on the spot. The clean-up pass destroys it.
    RuntimeStatic<MainThreadCallQueue> s_MainThreadCallQueue(kMemMessageLoop, 16, "Threads", "MainThreadCallQueue", kRuntimeStaticCreateAtInitialization);
}

MainThreadCallQueue& GetMainThreadCallQueue()
{
    return *s_MainThreadCallQueue;
}
