// The game's publish-and-subscribe spine. A listener registers under the
// event types it lists; a send delivers a new GameEvent to every listener
// registered for its type at the moment of sending, synchronously, in the
// order of registration.
//
// The registry (type text, compared exactly, to a list of listeners) is
// guarded by one re-entrant lock per hub, held only to look up and copy:
// handlers run outside it on a snapshot, so a handler may send (the nested
// send finishes first), add (the new listener misses the running event) or
// remove listeners (the removed ones still get the running event). Adds
// append without a presence test: a listener added twice is called twice,
// and one removal undoes one add, type by type. A type whose last listener
// goes loses its entry. A handler's exception ends the dispatch and reaches
// the sender. A null listener, type list, event or type raises
// NullReferenceException after the lock is released.
#pragma once

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"

// The listener interface; slots in this order.
struct EventListener : ManagedObject {};
struct GameEvent;
struct EventListenerVTable
{
    void (*HandleEvent)(ManagedObject* self, GameEvent* event);
    // Read on every add and remove, never kept.
    System::Collections::Generic::List<ManagedString*>* (*GetEventTypes)(ManagedObject* self);
};

struct GameEvent : ManagedObject
{
    ManagedString* type;
    ManagedString* argument;
    ManagedObject* data;

    void Construct() {}
    void Construct(ManagedString* eventType) { type = eventType; }
    void Construct(ManagedString* eventType, ManagedObject* eventData)
    {
        type = eventType;
        data = eventData;
    }
    void Construct(ManagedString* eventType, ManagedObject* eventData, ManagedString* eventArgument)
    {
        type = eventType;
        data = eventData;
        argument = eventArgument;
    }

    ManagedString* GetEventType() { return type; }
    ManagedObject* GetData() { return data; }
    void SetData(ManagedObject* value) { data = value; }
    ManagedString* GetArgument() { return argument; }
    void SetArgument(ManagedString* value) { argument = value; }

    static GameEvent* New(ManagedString* eventType, ManagedObject* eventData, ManagedString* eventArgument);
};

struct EventHub : ManagedObject
{
    // The hub's re-entrant lock (a native mutex the hub owns for its life;
    // the hub's finalizer frees it).
    void* lock;
    // Type text to System.Collections.Generic.List of listeners.
    System::Collections::Generic::Dictionary<ManagedObject*, ManagedObject*>* registry;

    // The process's hub, made on first use under a class-wide lock.
    static EventHub* Instance();
    // A hub of its own, apart from the process's one (tools and tests).
    static EventHub* NewHub();
    static void Finalize(ManagedObject* self);

    void AddListener(EventListener* listener);
    void RemoveListener(EventListener* listener);
    void RemoveFromType(ManagedString* type, EventListener* listener);
    void Send(ManagedString* type);
    void SendWithData(ManagedString* type, ManagedObject* data);
    void SendFrom(ManagedString* type, ManagedObject* data, ManagedString* argument);
    void Dispatch(GameEvent* event);

    // The number of registrations under the type; 0 when it has no entry.
    int32_t CountListeners(ManagedString* type);
    Bool HasType(ManagedString* type);
};

// Posts through the hub it took when made; nothing in the game uses it.
struct EventPoster : ManagedObject
{
    EventHub* hub;

    void Construct();
    void Post(ManagedString* type);
    void Post(ManagedString* type, ManagedObject* data);
    void Post(ManagedString* type, ManagedObject* data, ManagedString* argument);
};

QUARN_DECLARE_MANAGED_TYPE(EventListener);
QUARN_DECLARE_MANAGED_TYPE(GameEvent);
QUARN_DECLARE_MANAGED_TYPE(EventHub);
QUARN_DECLARE_MANAGED_TYPE(EventPoster);

// Adds the hub's classes to "Game.dll".
void AddEventHubClasses(mr::AssemblyBuilder& assembly);
