/*
 * Keeps lights in a circular doubly linked list threaded through a node in each light, with m_Head
 * as the sentinel: an empty list is a head linked to itself.
 */
#include "Runtime/Lighting/Lights/LightList.h"

#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
LightList* s_LightList = nullptr;
}

LightList::LightList()
{
    m_Head.prev = &m_Head;
    m_Head.next = &m_Head;
}

LightList::~LightList()
{
    // Each pass unlinks the first node, which moves m_Head.next on until it is the head again.
    while (!IsEmpty())
        m_Head.next->RemoveFromList();
    m_Head.prev = nullptr;
    m_Head.next = nullptr;
}

void LightList::Add(Light& light)
{
    LightListNode& node = light.GetListNode();
    node.RemoveFromList();
    // m_Head.prev is still the old tail here.
    node.prev = m_Head.prev;
    node.next = &m_Head;
    m_Head.prev->next = &node;
    m_Head.prev = &node;
}

void LightList::Remove(Light& light)
{
    light.GetListNode().RemoveFromList();
}

size_t LightList::Count() const
{
    size_t count = 0;
    for (const LightListNode* node = m_Head.next; node != &m_Head; node = node->next)
        ++count;
    return count;
}

LightList* GetLightList()
{
    return s_LightList;
}

void CreateLightList()
{
    if (s_LightList == nullptr)
        s_LightList = QUARN_NEW(LightList, kMemDefault)();
}

void DestroyLightList()
{
    QUARN_DELETE(s_LightList, kMemDefault);
    s_LightList = nullptr;
}
