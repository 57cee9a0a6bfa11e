// RegisteredItem: a level item that level scripts find by its id through
// the level controller (RegisterItem, FindRegisteredItem,
// GetRegisteredItems): a gate, a portal or a passage of the level that a
// script highlights or switches. It registers itself with the level
// controller when it starts. SetState stores the 32-bit state and sends
// kRegisteredItemChanged to the components of its own game object with the
// item as the argument (no receiver required), as a map gate tells its
// variants of its state. The world's table reads its id (registeredItemId).
// Main thread only.
#pragma once

#include <cstdint>

#include "ScriptingAPI/CoreClasses.h"

// The change message's name: the world's message table's
// "RegisteredItemChanged".
extern const char* const kRegisteredItemChanged;

struct RegisteredItem : QuarnEngine::MonoBehaviour
{
    int32_t id;
    int32_t state;

    void Start();
    void SetState(int32_t value);
    int32_t GetState() { return state; }
    int32_t GetId() { return id; }
};

QUARN_DECLARE_MANAGED_TYPE(RegisteredItem);

void AddRegisteredItemClasses(mr::AssemblyBuilder& assembly);
// The world's table entry of the items (GameServices.h): their id.
void InstallRegisteredItemEntries(struct GameWorldServices& table);
