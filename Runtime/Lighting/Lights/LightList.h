#pragma once

// The global light list: every Light that is enabled on an active game
// object, in the order the lights were added (new ones at the end). Camera
// culling, the render settings, shadows and the GI runtime find lights only
// through it. Light's class start-up creates it (CreateLightList makes no
// second list) and its clean-up destroys it, standing in for the render
// settings, which own it once they exist; while it does not exist lights are
// simply not listed. Main thread only.

#include <cstddef>

#include "Runtime/Lighting/Lights/Light.h"

class LightList
{
public:
    LightList();
    ~LightList();
    LightList(const LightList&) = delete;
    LightList& operator=(const LightList&) = delete;

    // Unlinks the light when it is linked, then appends it at the end.
    void Add(Light& light);
    // Unlinks the light when it is linked.
    static void Remove(Light& light);

    size_t Count() const;
    bool IsEmpty() const { return m_Head.next == &m_Head; }

    // Walks in list order: for (LightListNode* n = First(); n != End(); n = n->next).
    LightListNode* First() { return m_Head.next; }
    const LightListNode* End() const { return &m_Head; }

private:
    LightListNode m_Head;
};

// Null until CreateLightList.
LightList* GetLightList();
void CreateLightList();
// Unlinks every light still listed.
void DestroyLightList();
