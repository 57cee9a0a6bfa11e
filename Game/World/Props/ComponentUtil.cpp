/*
 * Routes seven of an event trigger's handler calls to delegate fields on the component, and
 * describes the component to the managed runtime. A constant table holds one function per
 * overridden event: six come from a template that takes the field as its argument, and release has
 * a function of its own because it also passes on the event record. Get finds or adds the
 * component on an object, and from then on the table does the work when an event reaches that
 * object.
 */
#include "Game/World/Props/ComponentUtil.h"

#include "Game/Core/GameCorePrivate.h"
#include "ScriptingAPI/ManagedGameObject.h"

using QuarnEngine::UI::EventRecordBase;
using QuarnEngine::UI::EventTrigger;
using QuarnEngine::UI::EventTriggerVTable;

namespace
{
// The null test sits here, on the path shared by the handlers, so a component with unset callbacks
// can receive events; the game object is read after it.
void RaiseObjectCallback(EventTrigger* self, GameObjectCallback* callback)
{
    if (callback != nullptr)
        callback->Invoke(self->get_gameObject());
}

// A table slot has no room for extra data, so the callback field is a template argument. The
// record goes unused, which lets one template serve both record classes.
template<GameObjectCallback* ComponentUtil::*Callback, class Record>
void RaiseHandler(EventTrigger* self, Record*)
{
    RaiseObjectCallback(self, static_cast<ComponentUtil*>(self)->*Callback);
}

void RaiseRelease(EventTrigger* self, QuarnEngine::UI::PointerEventRecord* record)
{
    ComponentUtil* util = static_cast<ComponentUtil*>(self);
    RaiseObjectCallback(self, util->handler5Callback);
    // Tested apart from handler5Callback, so the data callback runs even when that one is null.
    if (util->handler5DataCallback != nullptr)
        util->handler5DataCallback->Invoke(record);
}

typedef QuarnEngine::UI::PointerEventRecord PointerRecord;
const EventTriggerVTable kComponentUtilTable = [] {
    // Slots not assigned below stay null here and mark kinds this class does not override; a
    // scroll, for one, still runs the trigger's own entries.
    EventTriggerVTable table = {};
    table.HandlePointerClick = &RaiseHandler<&ComponentUtil::handler1Callback, PointerRecord>;
    table.HandlePointerDown = &RaiseHandler<&ComponentUtil::handler2Callback, PointerRecord>;
    table.HandlePointerEnter = &RaiseHandler<&ComponentUtil::handler3Callback, PointerRecord>;
    table.HandlePointerExit = &RaiseHandler<&ComponentUtil::handler4Callback, PointerRecord>;
    table.HandlePointerUp = &RaiseRelease;
    table.HandleDrag = &RaiseHandler<&ComponentUtil::handler6Callback, PointerRecord>;
    table.HandleSelect = &RaiseHandler<&ComponentUtil::handler7Callback, EventRecordBase>;
    return table;
}();
}  // namespace

ComponentUtil* ComponentUtil::Get(QuarnEngine::GameObject* object)
{
    // The check covers both uses of object, including AddComponent on the next line.
    ComponentUtil* util = mr::CheckNull(object)->GetComponent<ComponentUtil>();
    return util != nullptr ? util : object->AddComponent<ComponentUtil>();
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(GameObjectCallback)
{
    mr::DescribeDelegate(builder, "", "GameObjectCallback");
}

QUARN_DEFINE_MANAGED_TYPE(EventDataCallback)
{
    mr::DescribeDelegate(builder, "", "EventDataCallback");
}

QUARN_DEFINE_MANAGED_TYPE(ComponentUtil)
{
    using namespace gamecore;
    typedef ComponentUtil U;
    typedef EventTriggerVTable V;
    builder.Name("", "ComponentUtil").Base<EventTrigger>().Attributes(kGameClass);
    builder.VTable(&kComponentUtilTable);
    builder.Field("handler1Callback", &U::handler1Callback, kFieldAttrPublic).Field("handler2Callback", &U::handler2Callback, kFieldAttrPublic);
    builder.Field("handler3Callback", &U::handler3Callback, kFieldAttrPublic).Field("handler4Callback", &U::handler4Callback, kFieldAttrPublic);
    builder.Field("handler5Callback", &U::handler5Callback, kFieldAttrPublic).Field("handler6Callback", &U::handler6Callback, kFieldAttrPublic);
    builder.Field("handler7Callback", &U::handler7Callback, kFieldAttrPublic);
    builder.Field("handler5DataCallback", &U::handler5DataCallback, kFieldAttrPublic);
    builder.Virtual("HandlePointerClick", &V::HandlePointerClick).Virtual("HandlePointerDown", &V::HandlePointerDown);
    builder.Virtual("HandlePointerEnter", &V::HandlePointerEnter).Virtual("HandlePointerExit", &V::HandlePointerExit);
    builder.Virtual("HandlePointerUp", &V::HandlePointerUp).Virtual("HandleDrag", &V::HandleDrag);
    builder.Virtual("HandleSelect", &V::HandleSelect);
    builder.Method("Get", &U::Get, kGamePublic);
}

void AddComponentUtilClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<GameObjectCallback>();
    assembly.Add<EventDataCallback>();
    assembly.Add<ComponentUtil>();
}
