// Two relays from the hub to other receivers, without logic of their own;
// both are on the hub only while enabled.
//
// SendMessageRelay turns the announcement of one level object (the hub's
// LevelObjectAnnounced, whose data is the announcing WorldTouchController)
// into the message RelayMessage to the scripts of its own object, with
// itself as the argument, when the announcing object's id is its `relayId`.
//
// EventResender posts two hub events again under the types the interface
// listens to: StoryEnded as HudMarkerHome and HudButtonUsed as HudPanelHide,
// each once per received event and with neither sender nor data.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "Game/Core/EventHub.h"
#include "ScriptingAPI/CoreClasses.h"

struct SendMessageRelay : QuarnEngine::MonoBehaviour
{
    int32_t relayId;

    void OnEnable();
    void OnDisable();

    // The hub listener: LevelObjectAnnounced.
    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
};

struct EventResender : QuarnEngine::MonoBehaviour
{
    void OnEnable();
    void OnDisable();

    // The hub listener: StoryEnded, HudButtonUsed.
    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
};

QUARN_DECLARE_MANAGED_TYPE(SendMessageRelay);
QUARN_DECLARE_MANAGED_TYPE(EventResender);

void AddEventRelayClasses(mr::AssemblyBuilder& assembly);
