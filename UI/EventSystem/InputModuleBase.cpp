/*
 * Gives input modules their common behavior: calls routed through a replaceable table, reused
 * event records, and helpers that turn raw input into directions, hits and hover changes. Enabling
 * a module looks up the event system on its own object and has it refresh its modules; disabling
 * asks for the same refresh. The record getters use that event system, so they belong after
 * enabling. UpdateHoverTarget relies on FindCommonAncestor to limit exit and enter events to the
 * part of the hierarchy that changed. The actual processing of input has no base version and must
 * come from a derived module.
 */
#include "UI/EventSystem/InputModuleBase.h"

#include "UI/EventSystem/EventExecution.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "UI/EventSystem/EventSystem.h"

namespace QuarnEngine::UI
{
const InputModuleBaseVTable kInputModuleBaseTable = [] {
    InputModuleBaseVTable table = {};
    // The inherited slots are copied first; doing it later would overwrite the module's own
    // OnEnable and OnDisable. Process is not assigned and stays null from the empty initializer,
    // which Process() checks for.
    static_cast<UIComponentVTable&>(table) = kUIComponentTable;
    table.OnEnable = &InputModuleBase::OnEnableBase;
    table.OnDisable = &InputModuleBase::OnDisableBase;
    table.GetAxisEventRecord = &InputModuleBase::GetAxisEventRecordBase;
    table.GetBaseEventRecord = &InputModuleBase::GetBaseEventRecordBase;
    table.IsPointerOverObject = &InputModuleBase::IsPointerOverObjectBase;
    table.ShouldActivate = &InputModuleBase::ShouldActivateBase;
    table.Deactivate = &InputModuleBase::NothingBase;
    table.Activate = &InputModuleBase::NothingBase;
    table.TickModule = &InputModuleBase::NothingBase;
    table.IsSupported = &InputModuleBase::IsSupportedBase;
    return table;
}();

void InputModuleBase::Construct(ManagedObject* self)
{
    // The record caches are not made here, because they need the event system, which is looked up
    // when the module is enabled.
    static_cast<InputModuleBase*>(self)->raycastResultCache = mr::New<RaycastResultList>();
}

void InputModuleBase::Process()
{
    // A module class that fills no Process slot gets a managed exception instead of a call through
    // a null pointer.
    if (ModuleTable()->Process == nullptr)
        mr::RaiseNamed("System", "NotImplementedException", "The input module processes no input.");
    ModuleTable()->Process(this);
}

AxisEventRecord* InputModuleBase::GetAxisEventRecord(float x, float y, float deadZone)
{
    // This and the wrappers below read the table of the object's class, so a call through the base
    // type reaches the override of a derived module.
    return ModuleTable()->GetAxisEventRecord(this, x, y, deadZone);
}
EventRecordBase* InputModuleBase::GetBaseEventRecord() { return ModuleTable()->GetBaseEventRecord(this); }
::Bool InputModuleBase::IsPointerOverObject(int32_t pointerId) { return ModuleTable()->IsPointerOverObject(this, pointerId); }
::Bool InputModuleBase::ShouldActivate() { return ModuleTable()->ShouldActivate(this); }
void InputModuleBase::Deactivate() { ModuleTable()->Deactivate(this); }
void InputModuleBase::Activate() { ModuleTable()->Activate(this); }
void InputModuleBase::TickModule() { ModuleTable()->TickModule(this); }
::Bool InputModuleBase::IsSupported() { return ModuleTable()->IsSupported(this); }

void InputModuleBase::OnEnableBase(UIComponent* self)
{
    kUIComponentTable.OnEnable(self);
    InputModuleBase* module = static_cast<InputModuleBase*>(self);
    // Looked up again at each enable, and on the module's own object. Without an event system
    // there, the refresh is skipped.
    module->eventSystem = module->GetComponent<EventSystem>();
    if (Object::op_Implicit(module->eventSystem).IsTrue())
        module->eventSystem->RefreshModules();
}

void InputModuleBase::OnDisableBase(UIComponent* self)
{
    InputModuleBase* module = static_cast<InputModuleBase*>(self);
    // The steps mirror OnEnableBase: the refresh comes first and the base's disabling last.
    if (Object::op_Implicit(module->eventSystem).IsTrue())
        module->eventSystem->RefreshModules();
    kUIComponentTable.OnDisable(self);
}

// Returns the same record at each call, so a caller must be done with it before asking again: the
// next call resets and refills it.
AxisEventRecord* InputModuleBase::GetAxisEventRecordBase(InputModuleBase* self, float x, float y, float deadZone)
{
    if (self->axisEventCache == nullptr)
        self->axisEventCache = AxisEventRecord::New(self->eventSystem);
    // Clears what the last use left behind. It has to come before the new vector and direction are
    // written.
    self->axisEventCache->Reset();
    self->axisEventCache->moveVector = Vector2(x, y);
    self->axisEventCache->direction = ComputeMoveDirection(x, y, deadZone);
    return self->axisEventCache;
}

EventRecordBase* InputModuleBase::GetBaseEventRecordBase(InputModuleBase* self)
{
    // A cache separate from the axis record, so a module can hold one of each at a time. As there,
    // a second request returns the same object, reset.
    if (self->baseEventCache == nullptr)
        self->baseEventCache = EventRecordBase::New(self->eventSystem);
    self->baseEventCache->Reset();
    return self->baseEventCache;
}

::Bool InputModuleBase::IsPointerOverObjectBase(InputModuleBase*, int32_t) { return ::Bool::From(false); }

::Bool InputModuleBase::ShouldActivateBase(InputModuleBase* self)
{
    // Both conditions must hold: the component is enabled, and its object is active along with its
    // parents.
    return ::Bool::From(self->get_enabled().IsTrue() && self->get_gameObject()->get_activeInHierarchy().IsTrue());
}

void InputModuleBase::NothingBase(InputModuleBase*) {}
::Bool InputModuleBase::IsSupportedBase(InputModuleBase*) { return ::Bool::From(true); }

NavigationDirection InputModuleBase::ComputeMoveDirection(float x, float y)
{
    // With this default, input shorter than 0.6 counts as no movement.
    return ComputeMoveDirection(x, y, 0.6f);
}

// Picks the axis with the larger magnitude, then its sign. For (0.3, -0.7) with a dead zone of
// 0.6, the squared length 0.58 is not below 0.36, 0.7 beats 0.3, and the negative y gives Down.
NavigationDirection InputModuleBase::ComputeMoveDirection(float x, float y, float deadZone)
{
    // Comparing squares avoids a square root. A length equal to the dead zone already counts as
    // movement.
    if (x * x + y * y < deadZone * deadZone)
        return NavigationDirection::None;
    const float ax = x < 0.0f ? -x : x;
    const float ay = y < 0.0f ? -y : y;
    // The comparison is strict, so a tie goes to the vertical axis: (1, 1) gives Up.
    if (ax > ay)
        return x > 0.0f ? NavigationDirection::Right : NavigationDirection::Left;
    return y > 0.0f ? NavigationDirection::Up : NavigationDirection::Down;
}

// Returns a copy of the first hit whose object passes the engine's object test, so the order of
// the list decides. An empty list, or one with no such hit, gives a default result, and callers
// should test its object before use.
RaycastResult InputModuleBase::FindFirstValidHit(RaycastResultList* results)
{
    for (int32_t i = 0; i < mr::CheckNull(results)->get_Count(); ++i)
    {
        RaycastResult result = results->items->Data()[i];
        if (Object::op_Implicit(result.m_GameObject).IsTrue())
            return result;
    }
    return RaycastResult{};
}

// Walks up from a and, for each step, up the whole chain of b, so the first match is the closest
// shared ancestor. Either object can be the answer itself: if a is the parent of b, the result is
// a. Objects under different roots, or a null argument, give null.
GameObject* InputModuleBase::FindCommonAncestor(GameObject* a, GameObject* b)
{
    if (a == nullptr || b == nullptr)
        return nullptr;
    for (Transform* t1 = a->get_transform(); t1 != nullptr; t1 = t1->GetParent())
        for (Transform* t2 = b->get_transform(); t2 != nullptr; t2 = t2->GetParent())
            if (t1 == t2)
                return t1->get_gameObject();
    return nullptr;
}

// Keeps hoveredObjects equal to the objects that were sent an enter and no exit yet. Say A and B
// are children of R, and the pointer moves from A to B with the list at A, R. The common ancestor
// is R, so A gets an exit, R gets nothing, B gets an enter, and the list becomes R, B.
void InputModuleBase::UpdateHoverTarget(PointerEventRecord* record, GameObject* newTarget)
{
    System::Collections::Generic::List<GameObject*>* hovered = record->hoveredObjects;
    // With no new target, or none entered before, everything still in the list is left. A null new
    // target ends here; otherwise the enter events below follow.
    if (newTarget == nullptr || record->enteredObject == nullptr)
    {
        for (int32_t i = 0; i < hovered->size; ++i)
            EventExecution::Execute(hovered->items->Data()[i], record, UIEventKind::PointerExit);
        hovered->Clear();
        if (newTarget == nullptr)
        {
            record->enteredObject = nullptr;
            return;
        }
    }
    // No events while the pointer stays on the same object. The new target cannot be null here, as
    // that case has returned above.
    if (record->enteredObject == newTarget && newTarget != nullptr)
        return;
    GameObject* root = FindCommonAncestor(record->enteredObject, newTarget);
    if (record->enteredObject != nullptr)
    {
        for (Transform* t = record->enteredObject->get_transform(); t != nullptr; t = t->GetParent())
        {
            // The common ancestor and its parents stay hovered, so the exits stop below it.
            // Without a common ancestor the walk goes up to the top.
            if (root != nullptr && t == root->get_transform())
                break;
            GameObject* object = t->get_gameObject();
            EventExecution::Execute(object, record, UIEventKind::PointerExit);
            hovered->Remove(object);
        }
    }
    // Set between the two walks: exit handlers still see the old object in the record, enter
    // handlers see the new one.
    record->enteredObject = newTarget;
    // Enters run from the target upward and stop below the common ancestor. When the pointer moves
    // from a child to its parent, the parent is that ancestor, so the loop sends nothing: it was
    // entered before.
    for (Transform* t = newTarget->get_transform(); t != nullptr && t->get_gameObject() != root; t = t->GetParent())
    {
        GameObject* object = t->get_gameObject();
        EventExecution::Execute(object, record, UIEventKind::PointerEnter);
        hovered->Add(object);
    }
}

void AddInputModuleClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<InputModuleBase>();
    // The list over modules is a managed type of its own and is registered beside the class.
    assembly.Add<System::Collections::Generic::List<InputModuleBase*>>();
}
}  // namespace QuarnEngine::UI

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::InputModuleBase)
{
    typedef QuarnEngine::UI::InputModuleBase M;
    typedef QuarnEngine::UI::InputModuleBaseVTable V;
    builder.Name("QuarnEngine.UI", "InputModuleBase").Base<QuarnEngine::UI::UIComponent>().Attributes(kTypeAttrPublic | kTypeAttrAbstract);
    builder.VTable(&QuarnEngine::UI::kInputModuleBaseTable);
    builder.Constructor(&M::Construct);
    builder.Field("raycastResultCache", &M::raycastResultCache, kFieldAttrFamily);
    builder.Field("axisEventCache", &M::axisEventCache).Field("eventSystem", &M::eventSystem);
    builder.Field("baseEventCache", &M::baseEventCache);
    // Abstract to the managed side, matching the slot left null in the base table.
    builder.Virtual("Process", &V::Process, kMethodAttrPublic | kMethodAttrAbstract);
    builder.Virtual("GetAxisEventRecord", &V::GetAxisEventRecord, kMethodAttrFamily);
    builder.Virtual("GetBaseEventRecord", &V::GetBaseEventRecord, kMethodAttrFamily);
    builder.Virtual("IsPointerOverObject", &V::IsPointerOverObject).Virtual("ShouldActivate", &V::ShouldActivate);
    builder.Virtual("Deactivate", &V::Deactivate).Virtual("Activate", &V::Activate);
    builder.Virtual("TickModule", &V::TickModule).Virtual("IsSupported", &V::IsSupported);
    // The cast selects the overload with a dead zone, since the name alone is ambiguous. The
    // two-argument form is not registered here.
    builder.Method("ComputeMoveDirection", static_cast<QuarnEngine::UI::NavigationDirection (*)(float, float, float)>(&M::ComputeMoveDirection),
                   kMethodAttrFamily);
    builder.Method("FindFirstValidHit", &M::FindFirstValidHit, kMethodAttrFamily);
    builder.Method("FindCommonAncestor", &M::FindCommonAncestor, kMethodAttrFamily);
    builder.Method("UpdateHoverTarget", &M::UpdateHoverTarget, kMethodAttrFamily);
}
