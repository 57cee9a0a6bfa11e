// The part of the UI event system (QuarnEngine.EventSystems) that the
// game's components build on, declared here as the least the game needs
// while the UI layer itself is not built: no event system exists yet to
// raise pointer or selection events, so only code calls the handlers.
//
// UIComponent is the base of the interface's components; IsActive
// (virtual) is true while the component is enabled and its game object is
// active in the hierarchy.
//
// EventTrigger keeps one listener list per event kind (its `triggers`: an
// entry is a kind and a multicast callback taking the event data) and has
// one virtual handler per kind. The base handlers call the callbacks of
// the entries of their kind, in list order; a derived trigger's override
// replaces that. EventTrigger::Raise is how the event system (and, until
// it exists, tests) hands an event to a trigger. BaseEventData is the data
// the event system passes; nothing of its contents is declared yet.
//
// These classes join "Game.dll" under their own namespace. Main thread
// only.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine::EventSystems
{
struct BaseEventData : ManagedObject
{
};

struct UIComponent;
struct UIComponentVTable : mr::ObjectVTable
{
    Bool (*IsActive)(UIComponent* self);
};

struct UIComponent : MonoBehaviour
{
    // Enabled and active in the hierarchy (the base's answer).
    static Bool IsActiveBase(UIComponent* self);
    // Through the class's table.
    Bool IsActive();
};

// The kinds of the trigger's handlers, in the order of its table.
enum class EventTriggerType : int32_t
{
    PointerClick = 0,
    PointerDown = 1,
    PointerEnter = 2,
    PointerExit = 3,
    PointerUp = 4,
    Drag = 5,
    Select = 6,
};
inline constexpr int32_t kEventTriggerKindCount = 7;

struct EventTriggerCallback : mr::DelegateOf<void, BaseEventData*> {};

struct EventTriggerEntry : ManagedObject
{
    EventTriggerType eventID;
    EventTriggerCallback* callback;

    void Construct() {}
};

struct EventTrigger;
struct EventTriggerVTable : mr::ObjectVTable
{
    void (*OnPointerClick)(EventTrigger* self, BaseEventData* data);
    void (*OnPointerDown)(EventTrigger* self, BaseEventData* data);
    void (*OnPointerEnter)(EventTrigger* self, BaseEventData* data);
    void (*OnPointerExit)(EventTrigger* self, BaseEventData* data);
    void (*OnPointerUp)(EventTrigger* self, BaseEventData* data);
    void (*OnDrag)(EventTrigger* self, BaseEventData* data);
    void (*OnSelect)(EventTrigger* self, BaseEventData* data);
};
// The base's table: each handler runs its kind's entries.
extern const EventTriggerVTable kEventTriggerTable;

struct EventTrigger : MonoBehaviour
{
    System::Collections::Generic::List<EventTriggerEntry*>* triggers;

    // The list, empty.
    static void Construct(ManagedObject* self);
    // Calls the callbacks of the entries of the kind, in list order.
    void Execute(EventTriggerType kind, BaseEventData* data);
    // The handler of the kind through the trigger's table; a kind outside
    // the table does nothing.
    static void Raise(EventTrigger* trigger, EventTriggerType kind, BaseEventData* data);
};
}  // namespace QuarnEngine::EventSystems

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::EventSystems::BaseEventData);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::EventSystems::UIComponent);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::EventSystems::EventTriggerType);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::EventSystems::EventTriggerCallback);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::EventSystems::EventTriggerEntry);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::EventSystems::EventTrigger);

void AddEventTriggerClasses(mr::AssemblyBuilder& assembly);
