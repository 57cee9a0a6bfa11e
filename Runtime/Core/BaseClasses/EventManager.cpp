#include "Runtime/Core/BaseClasses/EventManager.h"

#include <new>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

static_assert(sizeof(EventListNode) <= EventManager::kBlockSize, "listener nodes are carved from 32-byte blocks");

namespace
{
EventManager* s_EventManager = nullptr;
}

EventManager::EventManager() : m_Pool("EventManager", kBlockSize, kPageSize, kMemManager), m_LiveNodes(0) {}

EventManager::~EventManager() = default;

EventListNode* EventManager::AllocateNode()
{
    void* block = m_Pool.Allocate();
    if (block == nullptr)
        return nullptr;
    ++m_LiveNodes;
    return static_cast<EventListNode*>(block);
}

void EventManager::ReleaseNode(EventListNode* node)
{
    if (node->referenceCount.fetch_sub(1, std::memory_order_seq_cst) != 1)
        return;
    node->~EventListNode();
    m_Pool.Deallocate(node);
    --m_LiveNodes;
}

void EventManager::AddEvent(EventListNode*& list, EventCallback callback, void* userData)
{
    void* memory = AllocateNode();
    if (memory == nullptr)
    {
        LogFormat(kLogModeError, 0, "Could not allocate an event listener node.");
        return;
    }
    EventListNode* node = new (memory) EventListNode;
    node->userData = userData;
    node->callback = callback;
    node->referenceCount.store(1, std::memory_order_seq_cst);
    node->next = list;
    list = node;
}

void EventManager::RemoveEvent(EventListNode*& list, EventCallback callback, void* userData)
{
    EventListNode** link = &list;
    while (*link != nullptr)
    {
        EventListNode* node = *link;
        if (node->callback == callback && node->userData == userData)
        {
            // The node keeps its own next link: an invocation standing on it
            // still finds its way on.
            *link = node->next;
            ReleaseNode(node);
            return;
        }
        link = &node->next;
    }
}

bool EventManager::HasEvent(const EventListNode* list, EventCallback callback, void* userData) const
{
    for (const EventListNode* node = list; node != nullptr; node = node->next)
    {
        if (node->callback == callback && node->userData == userData)
            return true;
    }
    return false;
}

void EventManager::InvokeEvent(EventListNode* list, Object* sender, int32_t eventKind)
{
    for (EventListNode* node = list; node != nullptr; node = node->next)
        node->referenceCount.fetch_add(1, std::memory_order_seq_cst);

    EventListNode* node = list;
    while (node != nullptr)
    {
        // Read before the call: when a listener removes the node after this
        // one, this node's link moves past it, but that node (still held by
        // this walk) keeps its own link, so the walk visits it, skips it and
        // releases it instead of leaking it.
        EventListNode* next = node->next;
        // Removed meanwhile: only this walk's reference is left.
        if (node->referenceCount.load(std::memory_order_seq_cst) > 1)
            node->callback(node->userData, sender, eventKind);
        ReleaseNode(node);
        node = next;
    }
}

void EventManager::ClearEvents(EventListNode*& list)
{
    EventListNode* node = list;
    list = nullptr;
    while (node != nullptr)
    {
        EventListNode* next = node->next;
        ReleaseNode(node);
        node = next;
    }
}

EventManager* GetEventManagerPtr()
{
    return s_EventManager;
}

EventManager& GetEventManager()
{
    return *s_EventManager;
}

void CreateEventManager()
{
    if (s_EventManager == nullptr)
        s_EventManager = QUARN_NEW(EventManager, kMemManager)();
}

void DestroyEventManager()
{
    if (s_EventManager != nullptr)
    {
        QUARN_DELETE(s_EventManager, kMemManager);
        s_EventManager = nullptr;
    }
}
