// EventExecution: delivers an event of one of the 17 kinds
// (EventReceivers.h) to the components of an object that receive it.
//
//   Execute (target, record, kind)     every receiver of the kind on the
//                                      object, in component order: true
//                                      when there was at least one, whether
//                                      or not it succeeded or used the record
//   ExecuteUpHierarchy (root, ...)     Execute on the root, then on each
//                                      parent, up to the first object that
//                                      has a receiver (which is the result;
//                                      none gives absent)
//   FindHandlingAncestor (root, kind)  the first object from the root up that
//                                      has a receiver of the kind
//   CanHandle, CollectReceivers, AcceptsEvents, BuildEventChain,
//   RequireRecordType, GetHandler (and one accessor per kind)
//
// Receivers: the components of an object active in the hierarchy that
// implement the kind's interface and, when they are behaviours, are active
// and enabled; other components always receive. An absent or inactive
// object has none. A receiver that raises is logged (the error, with the
// receiver as context) and the next one is called; an entry that does not
// implement the kind is logged and skipped; a record of the wrong class for
// the kind is an argument error naming both classes, logged the same way,
// and the receiver is not called.
//
// The handler table (one HandlerCall per kind), the pool of receiver lists
// and the class-wide state are made once. Every delivery takes its receiver
// and component lists, and each hierarchy delivery its own chain list, from
// pools and gives them back on every path: a receiver that starts another
// delivery does not disturb the walk it was called from, and deliveries
// allocate nothing once the pools have grown. Main thread only.
#pragma once

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "UI/EventSystem/EventReceivers.h"
#include "UI/Graphics/RecyclingPool.h"

namespace QuarnEngine::UI
{
struct HandlerCall : mr::DelegateOf<void, EventReceiver*, EventRecordBase*> {};
typedef System::Collections::Generic::List<EventReceiver*> ReceiverList;
typedef System::Collections::Generic::List<Transform*> TransformList;

struct EventExecution : ManagedObject
{
    struct Statics
    {
        ManagedArrayOf<HandlerCall*>* handlers;
        RecyclingPool<ReceiverList*>* receiverLists;
    };

    static ::Bool Execute(GameObject* target, EventRecordBase* record, UIEventKind kind);
    static GameObject* ExecuteUpHierarchy(GameObject* root, EventRecordBase* record, UIEventKind kind);
    static GameObject* FindHandlingAncestor(GameObject* root, UIEventKind kind);
    static ::Bool CanHandle(GameObject* object, UIEventKind kind);
    // An absent list raises ArgumentNullException ("results").
    static void CollectReceivers(GameObject* object, UIEventKind kind, ReceiverList* results);
    static ::Bool AcceptsEvents(Component* component, UIEventKind kind);
    // The root's transform, then each parent, child first (nothing for an
    // absent root); the list is cleared first.
    static void BuildEventChain(GameObject* root, TransformList* chain);
    // ArgumentException naming the record's class and the expected one
    // when the record is not of the expected class.
    static void RequireRecordType(EventRecordBase* record, System::Type* expected);
    // The kind's entry of the handler table (ArgumentOutOfRangeException
    // outside 0-16).
    static HandlerCall* GetHandler(UIEventKind kind);

#define QUARN_UI_HANDLER_ACCESSOR(Kind, Name, Operation, Record) \
    static HandlerCall* get_##Kind##Handler() { return GetHandler(UIEventKind::Kind); }
    QUARN_UI_RECEIVERS(QUARN_UI_HANDLER_ACCESSOR)
#undef QUARN_UI_HANDLER_ACCESSOR

    static void InitStatics();
};
}  // namespace QuarnEngine::UI

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::HandlerCall);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::EventExecution);

namespace QuarnEngine::UI
{
void AddEventExecutionClasses(mr::AssemblyBuilder& assembly);
}
