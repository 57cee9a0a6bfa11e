// EventManager: per-object listener lists (renderer visibility, destruction,
// animator state release). The list belongs to its object (Object keeps the
// head); the nodes come from one pool of 32-byte blocks so that adding and
// removing listeners never touches the general allocator.
//
// Invocation is re-entrant: a listener may add or remove listeners, itself
// included, while its list is being invoked. Each node carries a reference
// count; an invocation holds a reference on every node present when it
// starts, calls only nodes that have not been removed meanwhile, and drops
// its reference as it passes each node. Listeners added during an invocation
// are not called by it.
//
// List links are changed on the main thread only; reference counts use
// atomic operations with full barriers.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Memory/BlockPool.h"

struct EventListNode
{
    void* userData;
    EventListNode* next;
    EventCallback callback;
    std::atomic<int32_t> referenceCount;
};

class EventManager
{
public:
    enum : size_t
    {
        kBlockSize = 32,
        kPageSize = 4096,
    };

    EventManager();
    ~EventManager();

    EventManager(const EventManager&) = delete;
    EventManager& operator=(const EventManager&) = delete;

    // Links a new node in front of the list.
    void AddEvent(EventListNode*& list, EventCallback callback, void* userData);
    // Unlinks and releases the first node with this callback and user data;
    // an absent pair does nothing.
    void RemoveEvent(EventListNode*& list, EventCallback callback, void* userData);
    bool HasEvent(const EventListNode* list, EventCallback callback, void* userData) const;
    // Calls the listeners present now with (user data, sender, kind).
    void InvokeEvent(EventListNode* list, Object* sender, int32_t eventKind);
    // Releases every node of the list and empties it.
    void ClearEvents(EventListNode*& list);

    // Nodes handed out and not yet returned to the pool.
    size_t GetLiveNodeCount() const { return m_LiveNodes; }
    size_t GetPageCount() const { return m_Pool.GetPageCount(); }
    const BlockPool& GetPool() const { return m_Pool; }

private:
    EventListNode* AllocateNode();
    void ReleaseNode(EventListNode* node);

    BlockPool m_Pool;
    size_t m_LiveNodes;
};

// The engine's event manager, created at engine start and destroyed at
// shutdown; null outside that span.
EventManager* GetEventManagerPtr();
EventManager& GetEventManager();
void CreateEventManager();
void DestroyEventManager();
