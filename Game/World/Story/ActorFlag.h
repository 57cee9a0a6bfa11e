// ActorFlag: a flag that is set while every level object of its id list is
// done in the running level's stored record. It recomputes itself each time
// the level state has been saved (the hub's LevelStateSaved, while it is
// enabled) and tells the other scripts of its own object about a change by
// the message ActorFlagChanged, with itself as the argument; while its
// object is inactive in the hierarchy a change is kept without a message.
//
// An id counts as done when the current level has no record yet, and when
// the record holds an entry under the id whose item count is above 0; an
// entry that is missing or whose count is 0 or less clears the flag (and
// ends the walk). An empty list is set at the first save.
//
// Its neighbours read it through IsSet, and the other game areas through
// the world's table (readActorFlag, actorFlagItemIds; GameServices.h).
// Main thread only.
#pragma once

#include <cstdint>

#include "Game/Core/EventHub.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"

struct ActorFlag : QuarnEngine::MonoBehaviour
{
    System::Collections::Generic::List<int32_t>* ids;
    Bool isSet;

    // The id list, empty.
    static void Construct(ManagedObject* self);
    void OnEnable();
    void OnDisable();
    Bool IsSet() { return isSet; }
    void Recompute();

    // The hub listener: LevelStateSaved.
    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
};

QUARN_DECLARE_MANAGED_TYPE(ActorFlag);

void AddActorFlagClasses(mr::AssemblyBuilder& assembly);
// The world's table entries of the flag (GameServices.h).
void InstallActorFlagEntries(struct GameWorldServices& table);
