// The layout system's interfaces: how a component takes part in layout.
//
//   ILayoutInput       reports minimum, preferred and flexible sizes of its
//                      rect transform (a negative size gives no value) and
//                      a priority; the two compute operations refresh one
//                      axis before the rebuild reads that axis's getters
//   ILayoutDriver      sets sizes and positions along one axis
//   ILayoutGroupDriver an ILayoutDriver that places its children
//   ILayoutSelfDriver  an ILayoutDriver that sizes its own rect transform
//   ILayoutIgnorable   asks the parent group to leave its object out
//
// A class that implements a group or self driver implements ILayoutDriver
// with the same operations too (the two add none). Axis 0 is horizontal,
// axis 1 vertical. Main thread only.
#pragma once

#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine::UI
{
struct ILayoutInput : ManagedObject {};
struct ILayoutInputVTable
{
    void (*ComputeHorizontalInput)(ManagedObject* self);
    void (*ComputeVerticalInput)(ManagedObject* self);
    float (*GetMinWidth)(ManagedObject* self);
    float (*GetPreferredWidth)(ManagedObject* self);
    float (*GetFlexibleWidth)(ManagedObject* self);
    float (*GetMinHeight)(ManagedObject* self);
    float (*GetPreferredHeight)(ManagedObject* self);
    float (*GetFlexibleHeight)(ManagedObject* self);
    int32_t (*GetLayoutPriority)(ManagedObject* self);
};

struct ILayoutDriver : ManagedObject {};
struct ILayoutDriverVTable
{
    void (*ApplyHorizontalLayout)(ManagedObject* self);
    void (*ApplyVerticalLayout)(ManagedObject* self);
};
struct ILayoutGroupDriver : ManagedObject {};
struct ILayoutSelfDriver : ManagedObject {};

struct ILayoutIgnorable : ManagedObject {};
struct ILayoutIgnorableVTable
{
    ::Bool (*GetIgnoreLayout)(ManagedObject* self);
};

// The object's table of the interface; null when its class implements none
// (or the object is null).
const ILayoutInputVTable* LayoutInputOf(ManagedObject* object);
const ILayoutDriverVTable* LayoutDriverOf(ManagedObject* object);
const ILayoutIgnorableVTable* LayoutIgnorableOf(ManagedObject* object);
bool IsLayoutGroupDriver(ManagedObject* object);
bool IsLayoutSelfDriver(ManagedObject* object);
}  // namespace QuarnEngine::UI

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::ILayoutInput);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::ILayoutDriver);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::ILayoutGroupDriver);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::ILayoutSelfDriver);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::ILayoutIgnorable);

namespace QuarnEngine::UI
{
void AddLayoutInterfaceClasses(mr::AssemblyBuilder& assembly);
}
