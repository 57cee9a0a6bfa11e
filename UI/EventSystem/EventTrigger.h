// EventTrigger: a script component that receives all 17 kinds of UI event
// and forwards each to the callback lists configured for its kind.
//
//   triggers       its entries (made on first access; formerly stored as
//                  "delegates", whose obsolete accessor gives the same list)
//   TriggerEntry   kind (the kind's number, UIEventKind 0-16; a new entry has
//                  4, PointerClick) and listeners (TriggerCallbackList, made
//                  with the entry)
//   TriggerCallbackList  the engine's serializable callback list with one
//                  record argument: stored listeners from scene data (a
//                  method taking the record, or one of the stored modes) and
//                  listeners added at run time
//
// Each receiver operation goes through the trigger's own table (a derived
// trigger overrides the operations it handles itself), whose base entries
// call RunTriggers (kind number, record): every entry of that number with
// listeners, in list order, the count read again at each step, so a callback
// that removes entries ends the walk at the list's end. Main thread only.
#pragma once

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/SerializedEvents.h"
#include "UI/EventSystem/EventReceivers.h"

namespace QuarnEngine::UI
{
struct TriggerCallbackList : Events::SerializedEventOf<ManagedObject*>
{
    static void Construct(ManagedObject* self);
};

struct TriggerEntry : ManagedObject
{
    int32_t kind;
    TriggerCallbackList* listeners;

    static void Construct(ManagedObject* self);
};
typedef System::Collections::Generic::List<TriggerEntry*> TriggerEntryList;

struct EventTrigger;
// One entry per kind, in kind order.
struct EventTriggerVTable : mr::ObjectVTable
{
#define QUARN_UI_TRIGGER_SLOT(Kind, Name, Operation, Record) void (*Operation)(EventTrigger* self, Record* record);
    QUARN_UI_RECEIVERS(QUARN_UI_TRIGGER_SLOT)
#undef QUARN_UI_TRIGGER_SLOT
};
// The base's table: each entry runs its kind's entries.
extern const EventTriggerVTable kEventTriggerTable;

struct EventTrigger : MonoBehaviour
{
    TriggerEntryList* triggers;

    TriggerEntryList* get_triggers();
    void set_triggers(TriggerEntryList* value) { triggers = value; }
    TriggerEntryList* get_delegates() { return get_triggers(); }
    void set_delegates(TriggerEntryList* value) { triggers = value; }

    void RunTriggers(int32_t kind, EventRecordBase* record);
    const EventTriggerVTable* TriggerTable() const { return static_cast<const EventTriggerVTable*>(klass->vtable); }
};
}  // namespace QuarnEngine::UI

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::TriggerCallbackList);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::TriggerEntry);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::EventTrigger);

namespace QuarnEngine::UI
{
void AddEventTriggerClasses(mr::AssemblyBuilder& assembly);
}
