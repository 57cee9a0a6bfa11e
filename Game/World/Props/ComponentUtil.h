// ComponentUtil: an event trigger of the UI layer (UI/EventSystem/EventTrigger.h)
// that turns the trigger's pointer and selection handler calls into plain
// callbacks. The game's
// interface scripts attach it to buttons and panels through Get, which
// adds one to an object that has none.
//
// Its seven handler overrides, in order, raise handler1Callback to
// handler7Callback with the component's game object: 1 click, 2 press
// (pointer down), 3 enter, 4 exit, 5 release (pointer up), 6 drag,
// 7 select; the fifth then raises handler5DataCallback with the event
// record it was given. A callback left null is skipped. The overrides do not
// run the base trigger's entries; the trigger's other ten kinds do. The callbacks are multicast delegates:
// every target added is called, in the order added. Main thread only.
#pragma once

#include "UI/EventSystem/EventTrigger.h"

struct GameObjectCallback : mr::DelegateOf<void, QuarnEngine::GameObject*> {};
struct EventDataCallback : mr::DelegateOf<void, QuarnEngine::UI::EventRecordBase*> {};

struct ComponentUtil : QuarnEngine::UI::EventTrigger
{
    GameObjectCallback* handler1Callback;
    GameObjectCallback* handler2Callback;
    GameObjectCallback* handler3Callback;
    GameObjectCallback* handler4Callback;
    GameObjectCallback* handler5Callback;
    GameObjectCallback* handler6Callback;
    GameObjectCallback* handler7Callback;
    EventDataCallback* handler5DataCallback;

    // The object's ComponentUtil, added when it has none.
    static ComponentUtil* Get(QuarnEngine::GameObject* object);
};

QUARN_DECLARE_MANAGED_TYPE(GameObjectCallback);
QUARN_DECLARE_MANAGED_TYPE(EventDataCallback);
QUARN_DECLARE_MANAGED_TYPE(ComponentUtil);

void AddComponentUtilClasses(mr::AssemblyBuilder& assembly);
