/*
 * Delivery here has two halves: collecting the components of one object that accept a kind, and
 * calling each through a delegate picked by the kind's number. The collected list is filled before
 * the first call, so receivers work against a snapshot. The walk up the parents repeats that per
 * object and stops on the first non-empty list, while the query methods collect in the same way
 * and call nothing. The delegate table and the pool of receiver lists are class statics filled by
 * InitStatics, and borrowed lists go back through a destructor even when something raises.
 */
#include "UI/EventSystem/EventExecution.h"

#include <string>

#include "Kits/BaseLib/BaseLibClasses.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "Kits/ManagedRuntime/ManagedMetadata.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/EngineObject.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ScriptDebug.h"

namespace QuarnEngine::UI
{
namespace
{
EventExecution::Statics& ExecutionStatics()
{
    return mr::StaticsOf<EventExecution, EventExecution::Statics>();
}

// CollectReceivers appends without clearing, so a pooled list that kept old entries would deliver
// to receivers of an earlier event. This pool callback empties it.
void EmptyReceiverList(ManagedObject* list)
{
    static_cast<ReceiverList*>(mr::CheckNull(list))->Clear();
}

std::string ExecutionClassNameOf(const ManagedClass* klass)
{
    char name[256];
    mr::ClassGetFullName(klass, name, sizeof(name));
    return name;
}

// The kind's entry: the record's class checked where the kind needs a
// pointer or axis record, then the kind's operation on the receiver.
template<UIEventKind K>
void CallReceiver(EventReceiver* receiver, EventRecordBase* record)
{
    typedef ReceiverOf<K> Of;
    typedef typename Of::RecordType RecordType;
    // Kinds whose record type is the base class skip the check, so their receivers can be handed
    // any record, even null. For the others this must come before the unchecked static_cast below.
    if constexpr (!std::is_same_v<RecordType, EventRecordBase>)
        EventExecution::RequireRecordType(record, quarnapi::TypeOf<RecordType>());
    const typename Of::Table* table =
        mr::InterfaceTableOf<typename Of::Table>(receiver, mr::ClassOf<typename Of::Interface>());
    Of::Call(table, receiver, static_cast<RecordType*>(record));
}

typedef void (*ReceiverCall)(EventReceiver*, EventRecordBase*);
// Indexed by the kind's number, so the macro list has to run in the same order as UIEventKind. An
// entry out of place would call another kind's operation.
const ReceiverCall kReceiverCalls[kUIEventKindCount] = {
#define QUARN_UI_RECEIVER_CALL(Kind, Name, Operation, Record) &CallReceiver<UIEventKind::Kind>,
    QUARN_UI_RECEIVERS(QUARN_UI_RECEIVER_CALL)
#undef QUARN_UI_RECEIVER_CALL
};

bool IsKind(UIEventKind kind)
{
    // The unsigned cast covers both ends with one comparison: -1 becomes 4294967295 and fails, 16
    // passes, 17 fails.
    return static_cast<uint32_t>(kind) < static_cast<uint32_t>(kUIEventKindCount);
}

void RequireKind(UIEventKind kind)
{
    if (!IsKind(kind))
        mr::RaiseNamedFormat("System", "ArgumentOutOfRangeException", "No UI event kind has the number %d.", static_cast<int>(kind));
}

// Gives the list back on every path out of a delivery.
template<class List, class Give>
struct Returned
{
    List* list;
    Give give;
    ~Returned() { give(list); }
};
}  // namespace

void EventExecution::InitStatics()
{
    EventExecution::Statics& statics =
        *static_cast<EventExecution::Statics*>(mr::ClassOf<EventExecution>()->staticData);
    statics.handlers = static_cast<ManagedArrayOf<HandlerCall*>*>(mr::ArrayNew(mr::ClassOf<HandlerCall>(), kUIEventKindCount));
    // Wraps each native entry in a delegate once, so that a delivery only looks one up and makes
    // none.
    for (int32_t i = 0; i < kUIEventKindCount; ++i)
        statics.handlers->Set(i, mr::DelegateFromStatic<HandlerCall>(kReceiverCalls[i]));
    statics.receiverLists =
        RecyclingPool<ReceiverList*>::New(nullptr, mr::DelegateFromStatic<PoolCallback>(&EmptyReceiverList));
}

HandlerCall* EventExecution::GetHandler(UIEventKind kind)
{
    RequireKind(kind);
    return ExecutionStatics().handlers->Data()[static_cast<int32_t>(kind)];
}

void EventExecution::RequireRecordType(EventRecordBase* record, System::Type* expected)
{
    ManagedClass* expectedClass = static_cast<ManagedClass*>(mr::CheckNull(expected)->impl);
    // A subclass of the expected class passes too. A null record is refused here and shown as
    // "null" in the message.
    if (record != nullptr && mr::ClassIsSubclassOf(record->klass, expectedClass))
        return;
    const std::string actual = record != nullptr ? ExecutionClassNameOf(record->klass) : std::string("null");
    mr::RaiseNamedFormat("System", "ArgumentException", "The event record is a %s; this event needs a %s.", actual.c_str(),
                         ExecutionClassNameOf(expectedClass).c_str());
}

::Bool EventExecution::AcceptsEvents(Component* component, UIEventKind kind)
{
    // Checked before the component, so a bad kind raises even when the component is absent.
    RequireKind(kind);
    if (component == nullptr || !mr::ClassIsSubclassOf(component->klass, ReceiverClassOf(kind)))
        return ::Bool::From(false);
    // Enabled state exists only on behaviours; any other component that implements the interface
    // is accepted at this point.
    if (mr::ClassDerivesFrom(component->klass, mr::ClassOf<Behaviour>()))
        return static_cast<Behaviour*>(component)->get_isActiveAndEnabled();
    return ::Bool::From(true);
}

void EventExecution::CollectReceivers(GameObject* object, UIEventKind kind, ReceiverList* results)
{
    if (results == nullptr)
        mr::RaiseArgumentNull("results");
    RequireKind(kind);
    // A destroyed object still has a non-null pointer but converts to false, so the activity query
    // is not made on it. The results list is left as it was.
    if (!Object::op_Implicit(object).IsTrue() || !object->get_activeInHierarchy().IsTrue())
        return;
    typedef ListRecycler<Component*> Components;
    Returned<System::Collections::Generic::List<Component*>, void (*)(System::Collections::Generic::List<Component*>*)> components{
        Components::Take(), &Components::Give};
    object->GetComponents<Component>(components.list);
    for (int32_t i = 0; i < components.list->get_Count(); ++i)
    {
        Component* component = components.list->items->Data()[i];
        if (AcceptsEvents(component, kind).IsTrue())
            results->Add(static_cast<EventReceiver*>(static_cast<ManagedObject*>(component)));
    }
}

::Bool EventExecution::Execute(GameObject* target, EventRecordBase* record, UIEventKind kind)
{
    EventExecution::Statics& statics = ExecutionStatics();
    RecyclingPool<ReceiverList*>* pool = statics.receiverLists;
    auto give = [pool](ReceiverList* list) { pool->Give(list); };
    Returned<ReceiverList, decltype(give)> receivers{pool->Take(), give};
    // This also validates the kind, before any early return for the object, which is what allows
    // the unchecked table index on the next line.
    CollectReceivers(target, kind, receivers.list);
    HandlerCall* handler = statics.handlers->Data()[static_cast<int32_t>(kind)];
    ManagedClass* receiverClass = ReceiverClassOf(kind);
    // The list is not filtered again during the loop: a receiver disabled by an earlier one in
    // this delivery is still called.
    for (int32_t i = 0; i < receivers.list->get_Count(); ++i)
    {
        EventReceiver* receiver = receivers.list->items->Data()[i];
        if (!mr::ClassIsSubclassOf(receiver->klass, receiverClass))
        {
            const std::string text = "EventExecution: a " + ExecutionClassNameOf(receiver->klass) + " is no " + ExecutionClassNameOf(receiverClass) +
                                     "; it is left out";
            ScriptDebug::ReportError(mr::StringFromUtf8(text.c_str()));
            continue;
        }
        // The try sits inside the loop so that one raising receiver ends its own call and not the
        // delivery. Other C++ exceptions pass through, and the list still returns to the pool.
        try
        {
            handler->Invoke(receiver, record);
        }
        catch (const mr::RaisedException& raised)
        {
            ScriptDebug::ReportExceptionWithContext(static_cast<System::Exception*>(raised.Exception()),
                                                    static_cast<Object*>(static_cast<ManagedObject*>(receiver)));
        }
    }
    // Counts what was collected, not what succeeded: one receiver that raised still gives true.
    // The count is read before the destructor hands the list back.
    return ::Bool::From(receivers.list->get_Count() > 0);
}

void EventExecution::BuildEventChain(GameObject* root, TransformList* chain)
{
    // Cleared before the root is tested, so an absent root leaves an empty chain and not the
    // previous one.
    mr::CheckNull(chain)->Clear();
    if (!Object::op_Implicit(root).IsTrue())
        return;
    for (Transform* t = root->get_transform(); Object::op_Implicit(t).IsTrue(); t = t->GetParent())
        chain->Add(t);
}

GameObject* EventExecution::ExecuteUpHierarchy(GameObject* root, EventRecordBase* record, UIEventKind kind)
{
    // Each delivery walks a chain of its own: a receiver that starts another
    // delivery does not refill the one this walk reads.
    typedef ListRecycler<Transform*> Chains;
    Returned<TransformList, void (*)(TransformList*)> chain{Chains::Take(), &Chains::Give};
    // The whole chain is read before the first call, so a receiver that moves an object to another
    // parent does not change which objects this walk visits.
    BuildEventChain(root, chain.list);
    for (int32_t i = 0; i < chain.list->get_Count(); ++i)
    {
        GameObject* object = chain.list->items->Data()[i]->get_gameObject();
        if (Execute(object, record, kind).IsTrue())
            return object;
    }
    return nullptr;
}

::Bool EventExecution::CanHandle(GameObject* object, UIEventKind kind)
{
    RecyclingPool<ReceiverList*>* pool = ExecutionStatics().receiverLists;
    auto give = [pool](ReceiverList* list) { pool->Give(list); };
    Returned<ReceiverList, decltype(give)> receivers{pool->Take(), give};
    CollectReceivers(object, kind, receivers.list);
    return ::Bool::From(receivers.list->get_Count() > 0);
}

// Follows the live parent links without a chain list, as no receiver is called on the way. An
// inactive object has no receivers, so the search goes on to its parent.
GameObject* EventExecution::FindHandlingAncestor(GameObject* root, UIEventKind kind)
{
    if (!Object::op_Implicit(root).IsTrue())
        return nullptr;
    for (Transform* t = root->get_transform(); Object::op_Implicit(t).IsTrue(); t = t->GetParent())
    {
        GameObject* object = t->get_gameObject();
        if (CanHandle(object, kind).IsTrue())
            return object;
    }
    return nullptr;
}

void AddEventExecutionClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<HandlerCall>();
    assembly.Add<ReceiverList>();
    AddRecyclingPoolClasses<ReceiverList*>(assembly);
    AddListRecyclerClasses<Transform*>(assembly);
    assembly.Add<EventExecution>();
}
}  // namespace QuarnEngine::UI

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::HandlerCall)
{
    mr::DescribeDelegate(builder, "QuarnEngine.UI", "HandlerCall");
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::EventExecution)
{
    typedef QuarnEngine::UI::EventExecution E;
    // Abstract together with sealed is how .NET metadata marks a static class, one that is neither
    // created nor derived from.
    builder.Name("QuarnEngine.UI", "EventExecution").Attributes(kTypeAttrPublic | kTypeAttrAbstract | kTypeAttrSealed);
    builder.Statics<E::Statics>();
    builder.StaticField("handlers", &E::Statics::handlers).StaticField("receiverLists", &E::Statics::receiverLists);
    builder.StaticConstructor(&E::InitStatics);
    builder.Method("Execute", &E::Execute).Method("ExecuteUpHierarchy", &E::ExecuteUpHierarchy);
    builder.Method("FindHandlingAncestor", &E::FindHandlingAncestor).Method("CanHandle", &E::CanHandle);
    builder.Method("CollectReceivers", &E::CollectReceivers, kMethodAttrPrivate);
    builder.Method("AcceptsEvents", &E::AcceptsEvents, kMethodAttrPrivate);
    builder.Method("BuildEventChain", &E::BuildEventChain, kMethodAttrPrivate);
    builder.Method("RequireRecordType", &E::RequireRecordType, kMethodAttrPrivate);
    builder.Method("GetHandler", &E::GetHandler);
// Registers one get_<Kind>Handler per kind from the same macro list that declares the accessors
// and fills the table.
#define QUARN_UI_HANDLER_METHOD(Kind, Name, Operation, Record) builder.Method("get_" #Kind "Handler", &E::get_##Kind##Handler);
    QUARN_UI_RECEIVERS(QUARN_UI_HANDLER_METHOD)
#undef QUARN_UI_HANDLER_METHOD
}
