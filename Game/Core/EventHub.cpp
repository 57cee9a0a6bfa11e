/*
 * Delivers events from senders to the listeners registered for their type, and describes the four
 * managed types involved to the runtime. Each way of sending wraps its arguments in a GameEvent
 * and ends in Dispatch, which copies the listener list under the hub's lock and then calls the
 * handlers without it. Adding and removing edit the same registry under that lock, asking the
 * listener for its types each time. EventPoster reaches the same Dispatch through a hub it stores
 * in Construct, so Construct has to run before Post.
 */
#include "Game/Core/EventHub.h"

#include <mutex>

#include "Game/Core/GameCorePrivate.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"

using System::Collections::Generic::Dictionary;
using System::Collections::Generic::List;

namespace
{
struct EventHubStatics
{
    EventHub* instance;
};

// The registry declares its values as plain objects, but each entry is created as this list type.
// The casts back are unchecked, so no other kind of value may be stored there.
typedef List<ManagedObject*> ListenerList;
typedef List<ManagedString*> TypeList;

// Guards the creation of the process's hub.
std::mutex& HubCreationMutex()
{
    // A local static is built on the first call, and only once even when threads race to it.
    static std::mutex mutex;
    return mutex;
}

std::recursive_mutex& HubLock(EventHub* hub)
{
    return *static_cast<std::recursive_mutex*>(hub->lock);
}

const EventListenerVTable* ListenerTable(EventListener* listener)
{
    // The null check comes first, so a null listener raises before its class is needed for the
    // lookup.
    return mr::InterfaceTableOf<EventListenerVTable>(mr::CheckNull(listener), mr::ClassOf<EventListener>());
}

TypeList* EventTypesOf(EventListener* listener)
{
    // The outer check is for the returned list: a listener that answers null raises here too.
    return mr::CheckNull(ListenerTable(listener)->GetEventTypes(listener));
}
}  // namespace

GameEvent* GameEvent::New(ManagedString* eventType, ManagedObject* eventData, ManagedString* eventArgument)
{
    GameEvent* event = mr::New<GameEvent>();
    event->Construct(eventType, eventData, eventArgument);
    return event;
}

void EventHub::Finalize(ManagedObject* self)
{
    // Nothing reaches the hub any more, so nothing can hold its lock: the
    // lock is no engine record and goes here, on the finalizer thread.
    EventHub* hub = static_cast<EventHub*>(self);
    // The cast restores the real type; deleting through a void pointer would be undefined and skip
    // the mutex's destructor.
    delete static_cast<std::recursive_mutex*>(hub->lock);
    hub->lock = nullptr;
}

EventHub* EventHub::NewHub()
{
    EventHub* hub = mr::New<EventHub>();
    // The lock first, then the registry; the hub keeps both for its life.
    hub->lock = new std::recursive_mutex();
    hub->registry = mr::New<Dictionary<ManagedObject*, ManagedObject*>>();
    return hub;
}

EventHub* EventHub::Instance()
{
    EventHubStatics& statics = mr::StaticsOf<EventHub, EventHubStatics>();
    // The usual path takes no mutex. The acquire load pairs with the release store below, so a
    // thread that sees the pointer also sees the lock and registry NewHub filled in.
    if (EventHub* hub = __atomic_load_n(&statics.instance, __ATOMIC_ACQUIRE))
        return hub;
    std::lock_guard<std::mutex> guard(HubCreationMutex());
    // Checked again, since another thread may have made the hub between the load above and taking
    // the mutex. A plain read is enough because the pointer is written only while this mutex is
    // held.
    if (statics.instance == nullptr)
        __atomic_store_n(&statics.instance, NewHub(), __ATOMIC_RELEASE);
    return statics.instance;
}

void EventHub::AddListener(EventListener* listener)
{
    // Held over the whole walk, including the call to GetEventTypes; being recursive, it lets that
    // call use the hub again on the same thread.
    std::lock_guard<std::recursive_mutex> guard(HubLock(this));
    TypeList* types = EventTypesOf(listener);
    // The count is read again at each step: a list that changes while it is
    // walked is followed as it stands.
    for (int32_t i = 0; i < types->get_Count(); ++i)
    {
        ManagedString* type = types->get_Item(i);
        ManagedObject* entry = nullptr;
        // A null type raises here and the types before it stay registered: with "A", null, "B"
        // only "A" gains the listener.
        if (!registry->TryGetValue(mr::CheckNull(type), entry).IsTrue())
        {
            entry = mr::New<ListenerList>();
            registry->set_Item(type, entry);
        }
        static_cast<ListenerList*>(entry)->Add(listener);
    }
}

void EventHub::RemoveListener(EventListener* listener)
{
    // No lock is held during this walk. RemoveFromType takes it once per type, so other threads
    // may act on the hub between two types.
    TypeList* types = EventTypesOf(listener);
    for (int32_t i = 0; i < types->get_Count(); ++i)
        RemoveFromType(types->get_Item(i), listener);
}

void EventHub::RemoveFromType(ManagedString* type, EventListener* listener)
{
    std::lock_guard<std::recursive_mutex> guard(HubLock(this));
    ManagedObject* entry = nullptr;
    if (!registry->TryGetValue(mr::CheckNull(type), entry).IsTrue())
        return;
    ListenerList* listeners = static_cast<ListenerList*>(entry);
    // The same object, not an equal one.
    for (int32_t i = 0; i < listeners->get_Count(); ++i)
    {
        if (listeners->get_Item(i) == listener)
        {
            // Only the first match goes: removing a from a, b, a leaves b, a.
            listeners->RemoveAt(i);
            break;
        }
    }
    // Dropping the emptied list with its key keeps HasType in step with CountListeners.
    if (listeners->get_Count() == 0)
        registry->Remove(type);
}

void EventHub::Send(ManagedString* type)
{
    Dispatch(GameEvent::New(type, nullptr, nullptr));
}

void EventHub::SendWithData(ManagedString* type, ManagedObject* data)
{
    Dispatch(GameEvent::New(type, data, nullptr));
}

void EventHub::SendFrom(ManagedString* type, ManagedObject* data, ManagedString* argument)
{
    Dispatch(GameEvent::New(type, data, argument));
}

void EventHub::Dispatch(GameEvent* event)
{
    ManagedArrayOf<ManagedObject*>* snapshot = nullptr;
    {
        // The inner block releases the lock before the handlers run. Otherwise a handler that
        // waits for another thread using the hub would never return.
        std::lock_guard<std::recursive_mutex> guard(HubLock(this));
        ManagedObject* entry = nullptr;
        if (registry->TryGetValue(mr::CheckNull(mr::CheckNull(event)->type), entry).IsTrue())
            snapshot = static_cast<ListenerList*>(entry)->ToArray();
    }
    if (snapshot == nullptr)
        return;
    // Listeners are mostly of a few classes: the table found for one class
    // serves the next listener of the same class.
    const ManagedClass* lastClass = nullptr;
    const EventListenerVTable* table = nullptr;
    for (int32_t i = 0; i < snapshot->length; ++i)
    {
        // Not null: AddListener raises on a null listener before it touches a list, so the class
        // can be read directly.
        EventListener* listener = static_cast<EventListener*>(snapshot->Data()[i]);
        // For listeners of classes X, X, Y, X the table is looked up three times. The null start
        // value of lastClass forces the first lookup.
        if (listener->klass != lastClass)
        {
            table = ListenerTable(listener);
            lastClass = listener->klass;
        }
        table->HandleEvent(listener, event);
    }
}

int32_t EventHub::CountListeners(ManagedString* type)
{
    std::lock_guard<std::recursive_mutex> guard(HubLock(this));
    ManagedObject* entry = nullptr;
    if (!registry->TryGetValue(mr::CheckNull(type), entry).IsTrue())
        return 0;
    return static_cast<ListenerList*>(entry)->get_Count();
}

Bool EventHub::HasType(ManagedString* type)
{
    std::lock_guard<std::recursive_mutex> guard(HubLock(this));
    return registry->ContainsKey(mr::CheckNull(type));
}

void EventPoster::Construct()
{
    // The hub is fixed here; later posts do not ask Instance again.
    hub = EventHub::Instance();
}

void EventPoster::Post(ManagedString* type)
{
    mr::CheckNull(hub)->Dispatch(GameEvent::New(type, nullptr, nullptr));
}

void EventPoster::Post(ManagedString* type, ManagedObject* data)
{
    mr::CheckNull(hub)->Dispatch(GameEvent::New(type, data, nullptr));
}

void EventPoster::Post(ManagedString* type, ManagedObject* data, ManagedString* argument)
{
    mr::CheckNull(hub)->Dispatch(GameEvent::New(type, data, argument));
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(EventListener)
{
    builder.Name("", "EventListener").Interface().Attributes(gamecore::kGameClass | kTypeAttrAbstract);
    // Dispatch calls through the struct's members, so these registrations keep the order of
    // EventListenerVTable.
    builder.Virtual("HandleEvent", &EventListenerVTable::HandleEvent);
    builder.Virtual("GetEventTypes", &EventListenerVTable::GetEventTypes);
}

QUARN_DEFINE_MANAGED_TYPE(GameEvent)
{
    using namespace gamecore;
    typedef GameEvent E;
    builder.Name("", "GameEvent").Attributes(kGameClass);
    builder.Field("type", &E::type).Field("argument", &E::argument).Field("data", &E::data);
    // Construct is overloaded, so each cast picks one overload. The four share the managed name
    // and differ only in their parameters.
    builder.Method(".ctor", static_cast<void (E::*)()>(&E::Construct), kGameConstructor);
    builder.Method(".ctor", static_cast<void (E::*)(ManagedString*)>(&E::Construct), kGameConstructor);
    builder.Method(".ctor", static_cast<void (E::*)(ManagedString*, ManagedObject*)>(&E::Construct), kGameConstructor);
    builder.Method(".ctor", static_cast<void (E::*)(ManagedString*, ManagedObject*, ManagedString*)>(&E::Construct),
                   kGameConstructor);
    builder.Method("GetEventType", &E::GetEventType, kGamePublic).Method("GetData", &E::GetData, kGamePublic);
    builder.Method("SetData", &E::SetData, kGamePublic).Method("GetArgument", &E::GetArgument, kGamePublic);
    builder.Method("SetArgument", &E::SetArgument, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(EventHub)
{
    using namespace gamecore;
    typedef EventHub H;
    builder.Name("", "EventHub").Attributes(kGameSealedClass).Finalizer(&H::Finalize);
    // The managed name "lockObject" differs from the member's name; a lookup by name has to use
    // the managed one.
    builder.Field("lockObject", &H::lock).Field("registry", &H::registry);
    builder.Statics<EventHubStatics>();
    builder.StaticField("instance", &EventHubStatics::instance);
    // NewHub, CountListeners and HasType are not registered here; they serve native callers.
    builder.Method("Instance", &H::Instance, kGamePublic);
    builder.Method("AddListener", &H::AddListener, kGamePublic).Method("RemoveListener", &H::RemoveListener, kGamePublic);
    builder.Method("RemoveFromType", &H::RemoveFromType, kGamePublic).Method("Send", &H::Send, kGamePublic);
    builder.Method("SendWithData", &H::SendWithData, kGamePublic).Method("SendFrom", &H::SendFrom, kGamePublic);
    builder.Method("Dispatch", &H::Dispatch, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(EventPoster)
{
    using namespace gamecore;
    typedef EventPoster P;
    builder.Name("", "EventPoster").Attributes(kGameClass);
    builder.Field("hub", &P::hub);
    builder.Method(".ctor", &P::Construct, kGameConstructor);
    builder.Method("Post", static_cast<void (P::*)(ManagedString*)>(&P::Post), kGamePublic);
    builder.Method("Post", static_cast<void (P::*)(ManagedString*, ManagedObject*)>(&P::Post), kGamePublic);
    builder.Method("Post", static_cast<void (P::*)(ManagedString*, ManagedObject*, ManagedString*)>(&P::Post), kGamePublic);
}

void AddEventHubClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<EventListener>();
    assembly.Add<GameEvent>();
    assembly.Add<EventHub>();
    assembly.Add<EventPoster>();
    // The list type that GetEventTypes returns.
    assembly.Add<List<ManagedString*>>();
}
