/*
 * Implements a circular doubly linked list around a head node owned by the list, so linking at
 * either end needs no null checks. The process-wide instance lives in a RuntimeStatic, and its
 * getter looks it up without creating it.
 */
#include "Runtime/Core/Callbacks/ActiveWindZoneList.h"

#include "Runtime/Core/Process/RuntimeStatic.h"

ActiveWindZoneList::ActiveWindZoneList()
{
    m_Head.prev = &m_Head;
    m_Head.next = &m_Head;
}

ActiveWindZoneList::~ActiveWindZoneList()
{
    WindZoneListNode* node = m_Head.next;
    while (node != &m_Head)
    {
        // Read before the links are cleared; afterwards the walk could not go on.
        WindZoneListNode* next = node->next;
        node->prev = nullptr;
        node->next = nullptr;
        node = next;
    }
    // The head's own destructor must find it unlinked.
    m_Head.prev = nullptr;
    m_Head.next = nullptr;
}

void ActiveWindZoneList::PushBack(WindZoneListNode& node)
{
    // Comes before the tail is read, because removing a node that is already last changes
    // m_Head.prev.
    node.RemoveFromList();
    node.prev = m_Head.prev;
    node.next = &m_Head;
    m_Head.prev->next = &node;
    m_Head.prev = &node;
}

size_t ActiveWindZoneList::GetCount() const
{
    size_t count = 0;
    for (const WindZoneListNode* node = m_Head.next; node != &m_Head; node = node->next)
        ++count;
    return count;
}

namespace
{
RuntimeStatic<ActiveWindZoneList> s_ActiveWindZones(kMemPhysics, 16, "Physics", "ActiveWindZones",
                                                    kRuntimeStaticCreateAtInitialization, 0);
}

ActiveWindZoneList* GetActiveWindZoneList()
{
    return s_ActiveWindZones.GetIfCreated();
}
