// The list of active wind zones: wind zones link themselves in while they are
// enabled on an active game object, and whoever applies wind (particles,
// trees) walks it. Like the global callback lists it is a process-wide record
// that exists before any module starts: the start-up table creates its head
// and the clean-up pass frees it.
//
// Intrusive: every wind zone carries its own node, so linking and unlinking
// never allocate. Main thread only.
#pragma once

#include <cstddef>

#include "Runtime/Core/Containers/IntrusiveListNode.h"

class Object;

// A wind zone's place in the list.
typedef IntrusiveListNode<Object> WindZoneListNode;

class ActiveWindZoneList
{
public:
    ActiveWindZoneList();
    // Unlinks every node still in the list and clears its links, so wind
    // zones that outlive the list do not point into freed memory.
    ~ActiveWindZoneList();

    ActiveWindZoneList(const ActiveWindZoneList&) = delete;
    ActiveWindZoneList& operator=(const ActiveWindZoneList&) = delete;

    // Appends the node, taking it out of any list it is in first.
    void PushBack(WindZoneListNode& node);

    bool IsEmpty() const { return m_Head.next == &m_Head; }
    size_t GetCount() const;

    // Iteration: for (n = First(); n != End(); n = n->next).
    WindZoneListNode* First() { return m_Head.next; }
    const WindZoneListNode* End() const { return &m_Head; }

private:
    // Self-linked when empty.
    WindZoneListNode m_Head;
};

// The process-wide list (allocated under label Physics); null before the
// start-up table ran and after its clean-up.
ActiveWindZoneList* GetActiveWindZoneList();
