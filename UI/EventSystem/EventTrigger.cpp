/*
 * Runs the callbacks configured on a trigger component when a UI event reaches it, and describes
 * the types involved to the managed runtime. A call on a receiver interface lands in a small entry
 * function, which calls the same operation in the trigger's own table. The base slot of that table
 * turns its kind into a number, and RunTriggers walks the entry list with it. Stored listeners
 * take a second path: the callback list's table finds a method by name and wraps it in a call over
 * the record's class. Constructors must run before an entry is used, since they supply its
 * callback list.
 */
#include "UI/EventSystem/EventTrigger.h"

#include "Kits/BaseLib/BaseLibClasses.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "Kits/ManagedRuntime/ManagedMetadata.h"
#include "ScriptingAPI/EngineObject.h"

namespace QuarnEngine::UI
{
namespace
{
// Stored listeners of the event-defined mode call a method that takes the
// record.
Events::MethodInfo* FindTriggerMethod(ManagedObject*, ManagedString* name, ManagedObject* target)
{
    // The array is the argument list to match: one argument, of type EventRecordBase.
    auto* types = static_cast<ManagedArrayOf<System::Type*>*>(mr::ArrayNew(mr::ClassOf<System::Type>(), 1));
    types->Set(0, quarnapi::TypeOf<EventRecordBase>());
    return Events::SerializedEventBase::FindCompatibleMethod(target, name, types);
}

// Their calls are over the record's class: a delegate of the shared form
// over object could not be bound to a method taking the record.
Events::ListenerCallBase* CreateTriggerCall(ManagedObject*, Object* target, Events::MethodInfo* method)
{
    typedef Events::ListenerCallOf<ManagedObject*> RecordCall;
    // The class is made once and kept for later calls. The check has no lock, which relies on the
    // main-thread rule of the trigger.
    static ManagedClass* s_CallClass = nullptr;
    if (s_CallClass == nullptr)
    {
        ManagedClass* const arguments[1] = {mr::ClassOf<EventRecordBase>()};
        // RecordCall is compiled over ManagedObject*, so its own managed class is the object form.
        // Its generic definition is taken and given EventRecordBase as the argument, while the
        // compiled code of RecordCall goes on serving the object.
        s_CallClass = mr::ClassInflateGeneric(mr::ClassOf<RecordCall>()->genericDefinition, arguments, 1);
        if (s_CallClass == nullptr)
            mr::RaiseNamed("System", "NotSupportedException", "No listener call over the event record can be made.");
    }
    // The object gets the class made above rather than the one of its C++ type.
    // ConstructFromMethod then binds target and method, and must run before the call is handed
    // out.
    RecordCall* call = static_cast<RecordCall*>(mr::ObjectNew(s_CallClass));
    call->ConstructFromMethod(target, method);
    return call;
}

// The slots are filled by position: the empty braces stand for the base table, then comes the
// method lookup, then the call maker. Swapping or adding slots in the table type must be matched
// here.
const Events::SerializedEventBaseVTable kTriggerCallbackTable = {{}, &FindTriggerMethod, &CreateTriggerCall};

// One function is made for each kind, taking that kind's record type and passing it on as the base
// record. RunKind<UIEventKind::PointerClick>, for example, calls RunTriggers with 4.
template<UIEventKind K>
void RunKind(EventTrigger* self, typename ReceiverOf<K>::RecordType* record)
{
    self->RunTriggers(static_cast<int32_t>(K), record);
}

// The interface entries go through the trigger's own table.
#define QUARN_UI_TRIGGER_ENTRY(Kind, Name, Operation, Record)                      \
    void Operation##Entry(ManagedObject* self, Record* record)                    \
    {                                                                             \
        EventTrigger* trigger = static_cast<EventTrigger*>(self);                 \
        trigger->TriggerTable()->Operation(trigger, record);                      \
    }                                                                             \
    const Name##VTable k##Name##OfTrigger = {&Operation##Entry};
// For each kind this makes an entry function and a table holding it. The entry reads the table
// from the object's class, so an interface call also reaches the override of a derived trigger.
QUARN_UI_RECEIVERS(QUARN_UI_TRIGGER_ENTRY)
#undef QUARN_UI_TRIGGER_ENTRY
}  // namespace

// The slots are expanded from the same list that declares them in EventTriggerVTable, which keeps
// each kind in its own position. The leading braces stand for the base table.
const EventTriggerVTable kEventTriggerTable = {
    {},
#define QUARN_UI_TRIGGER_BASE(Kind, Name, Operation, Record) &RunKind<UIEventKind::Kind>,
    QUARN_UI_RECEIVERS(QUARN_UI_TRIGGER_BASE)
#undef QUARN_UI_TRIGGER_BASE
};

void TriggerCallbackList::Construct(ManagedObject* self)
{
    // The base is named in full because the static Construct of this type hides the base's
    // version, which takes no argument.
    static_cast<TriggerCallbackList*>(self)->Events::SerializedEventOf<ManagedObject*>::Construct();
}

void TriggerEntry::Construct(ManagedObject* self)
{
    TriggerEntry* entry = static_cast<TriggerEntry*>(self);
    entry->kind = static_cast<int32_t>(UIEventKind::PointerClick);
    // Made together with the entry, so listeners can be added to a new entry at once.
    entry->listeners = static_cast<TriggerCallbackList*>(mr::ObjectNewConstructed(mr::ClassOf<TriggerCallbackList>()));
}

// After set_triggers(nullptr) the next read makes a new empty list, so callers get a list they can
// add to without a check.
TriggerEntryList* EventTrigger::get_triggers()
{
    if (triggers == nullptr)
        triggers = mr::New<TriggerEntryList>();
    return triggers;
}

void EventTrigger::RunTriggers(int32_t kind, EventRecordBase* record)
{
    // The walk keeps this list to its end: a callback that assigns another list through
    // set_triggers affects the next event, not this one. An entry that a callback appends to this
    // list is still reached in the same walk.
    TriggerEntryList* entries = get_triggers();
    // The count is read again at every step: a callback that removes
    // entries ends the walk at the list's end.
    for (int32_t i = 0; i < entries->get_Count(); ++i)
    {
        // The array is fetched again at each step, because a callback that adds entries can make
        // the list move to a larger one.
        TriggerEntry* entry = entries->items->Data()[i];
        // Null entries and entries without a callback list are passed over. The kind is compared
        // as a plain number, so a value that belongs to no kind matches no event.
        if (entry != nullptr && entry->kind == kind && entry->listeners != nullptr)
            entry->listeners->Invoke(record);
    }
}

void AddEventTriggerClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<TriggerCallbackList>();
    assembly.Add<TriggerEntry>();
    // The list type is registered too, as get_triggers creates one.
    assembly.Add<TriggerEntryList>();
    assembly.Add<EventTrigger>();
}

const Events::SerializedEventBaseVTable* TriggerCallbackTable() { return &kTriggerCallbackTable; }
#define QUARN_UI_TRIGGER_TABLE_OF(Kind, Name, Operation, Record) \
    const Name##VTable* Name##TableOfTrigger() { return &k##Name##OfTrigger; }
QUARN_UI_RECEIVERS(QUARN_UI_TRIGGER_TABLE_OF)
#undef QUARN_UI_TRIGGER_TABLE_OF
}  // namespace QuarnEngine::UI

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::TriggerCallbackList)
{
    typedef QuarnEngine::Events::SerializedEventBaseVTable V;
    builder.Name("QuarnEngine.UI", "TriggerCallbackList").Base<QuarnEngine::Events::SerializedEventOf<ManagedObject*>>();
    builder.Attributes(kTypeAttrPublic | kTypeAttrSerializable).Constructor(&QuarnEngine::UI::TriggerCallbackList::Construct);
    builder.VTable(QuarnEngine::UI::TriggerCallbackTable());
    // The slots are published under the names used by the base event, not under the names of the
    // functions that fill them.
    builder.Virtual("FindEventMethod", &V::FindEventMethod, kMethodAttrFamily);
    builder.Virtual("CreateEventCall", &V::CreateEventCall, kMethodAttrFamily);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::TriggerEntry)
{
    typedef QuarnEngine::UI::TriggerEntry E;
    builder.Name("QuarnEngine.UI", "TriggerEntry").Attributes(kTypeAttrPublic | kTypeAttrSerializable);
    builder.Constructor(&E::Construct);
    builder.Field("kind", &E::kind, kFieldAttrPublic).Field("listeners", &E::listeners, kFieldAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::EventTrigger)
{
    typedef QuarnEngine::UI::EventTrigger T;
    typedef QuarnEngine::UI::EventTriggerVTable V;
    builder.Name("QuarnEngine.UI", "EventTrigger").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.VTable(&QuarnEngine::UI::kEventTriggerTable);
    // Data stored under the old name "delegates" is still read into this field, so the attribute
    // has to stay for as long as such data exists.
    builder.Field("triggers", &T::triggers)
        .Attribute<QuarnEngine::SerializeField>()
        .Attribute<QuarnEngine::Serialization::FormerlySerializedAsAttribute>("delegates");
    builder.Method("get_triggers", &T::get_triggers).Method("set_triggers", &T::set_triggers);
    builder.Method("get_delegates", &T::get_delegates)
        .Attribute<System::ObsoleteAttribute>("Please use triggers instead (QuarnUpgradable) -> triggers");
    builder.Method("set_delegates", &T::set_delegates)
        .Attribute<System::ObsoleteAttribute>("Please use triggers instead (QuarnUpgradable) -> triggers");
    builder.Method("RunTriggers", &T::RunTriggers, kMethodAttrPrivate);
#define QUARN_UI_TRIGGER_VIRTUAL(Kind, Name, Operation, Record) builder.Virtual(#Operation, &V::Operation);
    // Each operation is a virtual of its own, so a derived class can override one and keep the
    // list walk for the others.
    QUARN_UI_RECEIVERS(QUARN_UI_TRIGGER_VIRTUAL)
#undef QUARN_UI_TRIGGER_VIRTUAL
    QuarnEngine::UI::ImplementReceiverMarker(builder);
#define QUARN_UI_TRIGGER_IMPLEMENTS(Kind, Name, Operation, Record) \
    builder.Implements<QuarnEngine::UI::Name>(QuarnEngine::UI::Name##TableOfTrigger());
    // The interface tables lead back to the trigger's virtual table, so overriding an operation is
    // enough and the interface needs no new implementation.
    QUARN_UI_RECEIVERS(QUARN_UI_TRIGGER_IMPLEMENTS)
#undef QUARN_UI_TRIGGER_IMPLEMENTS
}
