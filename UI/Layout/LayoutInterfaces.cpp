/*
 * Finds out at run time which layout interfaces a managed object's class implements, and describes
 * those interfaces to the runtime. An interface with operations is looked up as a function table,
 * which the caller then invokes with the object itself. The group and self driver interfaces have
 * no operations, so they are only tested by class assignability. The definitions at the end pair
 * the operations' managed names with the slots of the table structs.
 */
#include "UI/Layout/LayoutInterfaces.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedClass.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"

namespace QuarnEngine::UI
{
namespace
{
// VT must be the table struct that belongs to I: the lookup's result is cast without a check, so a
// mismatched pair would call through the wrong slots.
template<class VT, class I>
const VT* TableOf(ManagedObject* object)
{
    if (object == nullptr)
        return nullptr;
    return static_cast<const VT*>(mr::ClassGetInterfaceTable(object->klass, mr::ClassOf<I>()));
}

bool ImplementsMarker(ManagedObject* object, ManagedClass* marker)
{
    return object != nullptr && mr::ClassIsAssignableFrom(marker, object->klass);
}
}  // namespace

const ILayoutInputVTable* LayoutInputOf(ManagedObject* object)
{
    return TableOf<ILayoutInputVTable, ILayoutInput>(object);
}
const ILayoutDriverVTable* LayoutDriverOf(ManagedObject* object)
{
    return TableOf<ILayoutDriverVTable, ILayoutDriver>(object);
}
const ILayoutIgnorableVTable* LayoutIgnorableOf(ManagedObject* object)
{
    return TableOf<ILayoutIgnorableVTable, ILayoutIgnorable>(object);
}
bool IsLayoutGroupDriver(ManagedObject* object)
{
    return ImplementsMarker(object, mr::ClassOf<ILayoutGroupDriver>());
}
bool IsLayoutSelfDriver(ManagedObject* object)
{
    return ImplementsMarker(object, mr::ClassOf<ILayoutSelfDriver>());
}

void AddLayoutInterfaceClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<ILayoutInput>();
    assembly.Add<ILayoutDriver>();
    assembly.Add<ILayoutGroupDriver>();
    assembly.Add<ILayoutSelfDriver>();
    assembly.Add<ILayoutIgnorable>();
}
}  // namespace QuarnEngine::UI

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::ILayoutInput)
{
    // The six size getters share one signature, so a name bound to the wrong member would still
    // compile and report, say, a height as a width.
    typedef QuarnEngine::UI::ILayoutInputVTable V;
    builder.Name("QuarnEngine.UI", "ILayoutInput").Interface().Attributes(kTypeAttrPublic);
    builder.Virtual("ComputeHorizontalInput", &V::ComputeHorizontalInput);
    builder.Virtual("ComputeVerticalInput", &V::ComputeVerticalInput);
    builder.Virtual("GetMinWidth", &V::GetMinWidth).Virtual("GetPreferredWidth", &V::GetPreferredWidth);
    builder.Virtual("GetFlexibleWidth", &V::GetFlexibleWidth).Virtual("GetMinHeight", &V::GetMinHeight);
    builder.Virtual("GetPreferredHeight", &V::GetPreferredHeight);
    builder.Virtual("GetFlexibleHeight", &V::GetFlexibleHeight).Virtual("GetLayoutPriority", &V::GetLayoutPriority);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::ILayoutDriver)
{
    typedef QuarnEngine::UI::ILayoutDriverVTable V;
    builder.Name("QuarnEngine.UI", "ILayoutDriver").Interface().Attributes(kTypeAttrPublic);
    builder.Virtual("ApplyHorizontalLayout", &V::ApplyHorizontalLayout);
    builder.Virtual("ApplyVerticalLayout", &V::ApplyVerticalLayout);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::ILayoutGroupDriver)
{
    // No operations and no base interface are declared, so a class with this marker alone has no
    // ILayoutDriver table: a rebuild mark would climb to its object as a group, yet the apply pass
    // would find no driver there.
    builder.Name("QuarnEngine.UI", "ILayoutGroupDriver").Interface().Attributes(kTypeAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::ILayoutSelfDriver)
{
    builder.Name("QuarnEngine.UI", "ILayoutSelfDriver").Interface().Attributes(kTypeAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::ILayoutIgnorable)
{
    typedef QuarnEngine::UI::ILayoutIgnorableVTable V;
    builder.Name("QuarnEngine.UI", "ILayoutIgnorable").Interface().Attributes(kTypeAttrPublic);
    builder.Virtual("GetIgnoreLayout", &V::GetIgnoreLayout);
}
