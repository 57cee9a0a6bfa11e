// What the event system drives of an input module: the module base with its
// caches and its defaults. The pointer machinery and the concrete modules
// (touches, mouse and navigation) build on it.
//
//   InputModuleBase   a UI component on the event system's object.
//                     Process (abstract): the current module's input of the
//                     frame. GetAxisEventRecord (x, y, dead zone): the
//                     module's axis record (made once, with its event
//                     system), reset, with the move vector and its direction;
//                     GetBaseEventRecord: its base record, reset.
//                     Defaults: IsPointerOverObject false, ShouldActivate
//                     while enabled and active in the hierarchy, Activate,
//                     Deactivate and TickModule nothing, IsSupported true.
//                     Enabled, it binds the event system of its object and
//                     has it rebuild its module list; disabled, the list is
//                     rebuilt again.
//   ComputeMoveDirection (x, y, dead zone): None inside the dead zone (0.6
//                     by default), else the axis of the larger magnitude
//                     (ties vertical).
//   FindFirstValidHit: the first result whose object is present, else an
//                     all-zero result.
//   FindCommonAncestor (a, b): the nearest object at or above both, else
//                     absent.
//   UpdateHoverTarget (record, target): a change of hovered object sends
//                     PointerExit from the old one up to the common ancestor
//                     and PointerEnter from the new one up to it, child
//                     first; an absent target (or nothing entered) exits
//                     everything hovered.
//
// Main thread only.
#pragma once

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "UI/EventSystem/EventRecords.h"
#include "UI/EventSystem/RaycasterBase.h"
#include "UI/EventSystem/UIComponent.h"

namespace QuarnEngine::UI
{
struct InputModuleBase;

struct InputModuleBaseVTable : UIComponentVTable
{
    void (*Process)(InputModuleBase* self);
    AxisEventRecord* (*GetAxisEventRecord)(InputModuleBase* self, float x, float y, float deadZone);
    EventRecordBase* (*GetBaseEventRecord)(InputModuleBase* self);
    ::Bool (*IsPointerOverObject)(InputModuleBase* self, int32_t pointerId);
    ::Bool (*ShouldActivate)(InputModuleBase* self);
    void (*Deactivate)(InputModuleBase* self);
    void (*Activate)(InputModuleBase* self);
    void (*TickModule)(InputModuleBase* self);
    ::Bool (*IsSupported)(InputModuleBase* self);
};
extern const InputModuleBaseVTable kInputModuleBaseTable;

struct InputModuleBase : UIComponent
{
    RaycastResultList* raycastResultCache;
    AxisEventRecord* axisEventCache;
    EventSystem* eventSystem;
    EventRecordBase* baseEventCache;

    // The constructor: the result cache.
    static void Construct(ManagedObject* self);

    // Through the class's table (an empty Process raises
    // NotImplementedException).
    void Process();
    AxisEventRecord* GetAxisEventRecord(float x, float y, float deadZone);
    EventRecordBase* GetBaseEventRecord();
    ::Bool IsPointerOverObject(int32_t pointerId);
    ::Bool ShouldActivate();
    void Deactivate();
    void Activate();
    void TickModule();
    ::Bool IsSupported();
    const InputModuleBaseVTable* ModuleTable() const { return static_cast<const InputModuleBaseVTable*>(klass->vtable); }

    static NavigationDirection ComputeMoveDirection(float x, float y);
    static NavigationDirection ComputeMoveDirection(float x, float y, float deadZone);
    static RaycastResult FindFirstValidHit(RaycastResultList* results);
    static GameObject* FindCommonAncestor(GameObject* a, GameObject* b);
    static void UpdateHoverTarget(PointerEventRecord* record, GameObject* newTarget);

    // The base's entries, for derived tables that call them.
    static void OnEnableBase(UIComponent* self);
    static void OnDisableBase(UIComponent* self);
    static AxisEventRecord* GetAxisEventRecordBase(InputModuleBase* self, float x, float y, float deadZone);
    static EventRecordBase* GetBaseEventRecordBase(InputModuleBase* self);
    static ::Bool IsPointerOverObjectBase(InputModuleBase* self, int32_t pointerId);
    static ::Bool ShouldActivateBase(InputModuleBase* self);
    static void NothingBase(InputModuleBase* self);
    static ::Bool IsSupportedBase(InputModuleBase* self);
};
}  // namespace QuarnEngine::UI

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::InputModuleBase);

namespace QuarnEngine::UI
{
void AddInputModuleClasses(mr::AssemblyBuilder& assembly);
}
