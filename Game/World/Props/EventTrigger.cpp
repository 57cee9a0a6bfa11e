/*
 * Dispatches UI events to the listeners kept on a trigger component. Raise turns an event kind
 * into a call through the trigger's own handler table. The base handlers in that table lead back
 * to Execute, which runs the entries of that kind, while a derived class's table can send the call
 * elsewhere. The registrations at the end describe the types to the managed runtime under one
 * namespace.
 */
#include "Game/World/Props/EventTrigger.h"

#include "Game/Core/GameCorePrivate.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "ScriptingAPI/ManagedGameObject.h"

using System::Collections::Generic::List;

namespace QuarnEngine::EventSystems
{
namespace
{
const char* const kEventSystemsNamespace = "QuarnEngine.EventSystems";

// A slot is called with the trigger and the data but not told which slot it is, so the kind is
// fixed at compile time, one function per kind.
template<EventTriggerType K>
void ExecuteKind(EventTrigger* self, BaseEventData* data)
{
    self->Execute(K, data);
}

// The empty braces fill the ObjectVTable base part, as they do in the trigger's table below.
const UIComponentVTable kUIComponentTable = {{}, &UIComponent::IsActiveBase};
}  // namespace

// Slots are filled by position, so the order has to follow the fields of EventTriggerVTable. The
// handlers share one signature, so a swapped pair would still compile and run the wrong kind's
// entries.
const EventTriggerVTable kEventTriggerTable = {
    {},
    &ExecuteKind<EventTriggerType::PointerClick>,
    &ExecuteKind<EventTriggerType::PointerDown>,
    &ExecuteKind<EventTriggerType::PointerEnter>,
    &ExecuteKind<EventTriggerType::PointerExit>,
    &ExecuteKind<EventTriggerType::PointerUp>,
    &ExecuteKind<EventTriggerType::Drag>,
    &ExecuteKind<EventTriggerType::Select>,
};

Bool UIComponent::IsActiveBase(UIComponent* self) { return self->get_isActiveAndEnabled(); }

// Reads the table of the object's actual class, so a derived component's override answers even
// through a UIComponent pointer. IsActiveBase asks the engine directly, so an override can call it
// without coming back here.
Bool UIComponent::IsActive() { return mr::VTableOf<UIComponentVTable>(this)->IsActive(this); }

// Gives the trigger a list that entries can be added to at once. The field is public and can be
// set to null later, which Execute allows for.
void EventTrigger::Construct(ManagedObject* self)
{
    static_cast<EventTrigger*>(self)->triggers = mr::New<List<EventTriggerEntry*>>();
}

void EventTrigger::Execute(EventTriggerType kind, BaseEventData* data)
{
    if (triggers == nullptr)
        return;
    // A callback may change the list: the count is read on each pass.
    for (int32_t i = 0; i < triggers->get_Count(); ++i)
    {
        // With two entries, if the first callback appends a third, the next pass reads a count of
        // 3 and index 2 still runs in this same call.
        EventTriggerEntry* entry = triggers->get_Item(i);
        // Null entries and entries without a callback are passed over and do not end the run.
        if (entry != nullptr && entry->eventID == kind && entry->callback != nullptr)
            entry->callback->Invoke(data);
    }
}

void EventTrigger::Raise(EventTrigger* trigger, EventTriggerType kind, BaseEventData* data)
{
    // The check has to come first because the table is read from the object itself.
    const EventTriggerVTable* table = mr::VTableOf<EventTriggerVTable>(mr::CheckNull(trigger));
    // Each kind names its slot, so this dispatch does not depend on the order of the table.
    switch (kind)
    {
    case EventTriggerType::PointerClick: table->OnPointerClick(trigger, data); break;
    case EventTriggerType::PointerDown: table->OnPointerDown(trigger, data); break;
    case EventTriggerType::PointerEnter: table->OnPointerEnter(trigger, data); break;
    case EventTriggerType::PointerExit: table->OnPointerExit(trigger, data); break;
    case EventTriggerType::PointerUp: table->OnPointerUp(trigger, data); break;
    case EventTriggerType::Drag: table->OnDrag(trigger, data); break;
    case EventTriggerType::Select: table->OnSelect(trigger, data); break;
    default: break;
    }
}
}  // namespace QuarnEngine::EventSystems

// --- Registration ---

using namespace QuarnEngine::EventSystems;

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::EventSystems::BaseEventData)
{
    builder.Name(kEventSystemsNamespace, "BaseEventData").Attributes(gamecore::kGameClass);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::EventSystems::UIComponent)
{
    using namespace gamecore;
    builder.Name(kEventSystemsNamespace, "UIComponent").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass | kTypeAttrAbstract);
    builder.VTable(&kUIComponentTable);
    builder.Virtual("IsActive", &UIComponentVTable::IsActive);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::EventSystems::EventTriggerType)
{
    builder.Name(kEventSystemsNamespace, "EventTriggerType").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Value("PointerClick", EventTriggerType::PointerClick).Value("PointerDown", EventTriggerType::PointerDown);
    builder.Value("PointerEnter", EventTriggerType::PointerEnter).Value("PointerExit", EventTriggerType::PointerExit);
    builder.Value("PointerUp", EventTriggerType::PointerUp).Value("Drag", EventTriggerType::Drag);
    builder.Value("Select", EventTriggerType::Select);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::EventSystems::EventTriggerCallback)
{
    mr::DescribeDelegate(builder, kEventSystemsNamespace, "EventTriggerCallback");
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::EventSystems::EventTriggerEntry)
{
    using namespace gamecore;
    builder.Name(kEventSystemsNamespace, "EventTriggerEntry").Attributes(kGameClass);
    builder.Field("eventID", &EventTriggerEntry::eventID, kFieldAttrPublic);
    builder.Field("callback", &EventTriggerEntry::callback, kFieldAttrPublic);
    builder.Method(".ctor", &EventTriggerEntry::Construct, kGameConstructor);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::EventSystems::EventTrigger)
{
    using namespace gamecore;
    typedef EventTriggerVTable V;
    builder.Name(kEventSystemsNamespace, "EventTrigger").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.VTable(&kEventTriggerTable);
    builder.Constructor(&EventTrigger::Construct);
    builder.Field("triggers", &EventTrigger::triggers, kFieldAttrPublic);
    builder.Virtual("OnPointerClick", &V::OnPointerClick).Virtual("OnPointerDown", &V::OnPointerDown);
    builder.Virtual("OnPointerEnter", &V::OnPointerEnter).Virtual("OnPointerExit", &V::OnPointerExit);
    builder.Virtual("OnPointerUp", &V::OnPointerUp).Virtual("OnDrag", &V::OnDrag).Virtual("OnSelect", &V::OnSelect);
    // Private to managed code, though C++ callers can reach it.
    builder.Method("Execute", &EventTrigger::Execute, kGamePrivate);
}

void AddEventTriggerClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<BaseEventData>();
    assembly.Add<UIComponent>();
    assembly.Add<EventTriggerType>();
    assembly.Add<EventTriggerCallback>();
    assembly.Add<EventTriggerEntry>();
    // The closed list type is registered too, since the trigger's constructor creates one of
    // exactly this type.
    assembly.Add<List<EventTriggerEntry*>>();
    assembly.Add<EventTrigger>();
}
