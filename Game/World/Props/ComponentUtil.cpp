#include "Game/World/Props/ComponentUtil.h"

#include "Game/Core/GameCorePrivate.h"
#include "ScriptingAPI/ManagedGameObject.h"

using QuarnEngine::EventSystems::BaseEventData;
using QuarnEngine::EventSystems::EventTrigger;
using QuarnEngine::EventSystems::EventTriggerVTable;

namespace
{
void RaiseObjectCallback(EventTrigger* self, GameObjectCallback* callback)
{
    if (callback != nullptr)
        callback->Invoke(self->get_gameObject());
}

template<GameObjectCallback* ComponentUtil::*Callback>
void RaiseHandler(EventTrigger* self, BaseEventData*)
{
    RaiseObjectCallback(self, static_cast<ComponentUtil*>(self)->*Callback);
}

void RaiseRelease(EventTrigger* self, BaseEventData* data)
{
    ComponentUtil* util = static_cast<ComponentUtil*>(self);
    RaiseObjectCallback(self, util->handler5Callback);
    if (util->handler5DataCallback != nullptr)
        util->handler5DataCallback->Invoke(data);
}

const EventTriggerVTable kComponentUtilTable = [] {
    EventTriggerVTable table = {};
    table.OnPointerClick = &RaiseHandler<&ComponentUtil::handler1Callback>;
    table.OnPointerDown = &RaiseHandler<&ComponentUtil::handler2Callback>;
    table.OnPointerEnter = &RaiseHandler<&ComponentUtil::handler3Callback>;
    table.OnPointerExit = &RaiseHandler<&ComponentUtil::handler4Callback>;
    table.OnPointerUp = &RaiseRelease;
    table.OnDrag = &RaiseHandler<&ComponentUtil::handler6Callback>;
    table.OnSelect = &RaiseHandler<&ComponentUtil::handler7Callback>;
    return table;
}();
}  // namespace

void ComponentUtil::Construct(ManagedObject* self) { EventTrigger::Construct(self); }

ComponentUtil* ComponentUtil::Get(QuarnEngine::GameObject* object)
{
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
    builder.Constructor(&U::Construct);
    builder.Field("handler1Callback", &U::handler1Callback, kFieldAttrPublic).Field("handler2Callback", &U::handler2Callback, kFieldAttrPublic);
    builder.Field("handler3Callback", &U::handler3Callback, kFieldAttrPublic).Field("handler4Callback", &U::handler4Callback, kFieldAttrPublic);
    builder.Field("handler5Callback", &U::handler5Callback, kFieldAttrPublic).Field("handler6Callback", &U::handler6Callback, kFieldAttrPublic);
    builder.Field("handler7Callback", &U::handler7Callback, kFieldAttrPublic);
    builder.Field("handler5DataCallback", &U::handler5DataCallback, kFieldAttrPublic);
    builder.Virtual("OnPointerClick", &V::OnPointerClick).Virtual("OnPointerDown", &V::OnPointerDown);
    builder.Virtual("OnPointerEnter", &V::OnPointerEnter).Virtual("OnPointerExit", &V::OnPointerExit);
    builder.Virtual("OnPointerUp", &V::OnPointerUp).Virtual("OnDrag", &V::OnDrag).Virtual("OnSelect", &V::OnSelect);
    builder.Method("Get", &U::Get, kGamePublic);
}

void AddComponentUtilClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<GameObjectCallback>();
    assembly.Add<EventDataCallback>();
    assembly.Add<ComponentUtil>();
}
