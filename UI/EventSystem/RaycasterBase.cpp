/*
 * Keeps one shared list of raycasters and supplies the behaviour that their classes inherit
 * through a table of function pointers. The base enable step enters a raycaster in the list and
 * the base disable step takes it out, so the list changes as components switch on and off.
 * Raycasts, camera lookups and priorities are dispatched through the object's own table. The
 * closing definitions describe both types to the managed runtime.
 */
#include "UI/EventSystem/RaycasterBase.h"

#include <climits>
#include <cstdio>
#include <string>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/BaseLib/BaseLibClasses.h"

namespace QuarnEngine::UI
{
namespace
{
RaycasterRegistry::Statics& RaycasterRegistryStatics()
{
    // The list is created on first use, so adding, removing or reading may come first without
    // meeting null.
    RaycasterRegistry::Statics& statics = mr::StaticsOf<RaycasterRegistry, RaycasterRegistry::Statics>();
    if (statics.raycasters == nullptr)
        statics.raycasters = mr::New<System::Collections::Generic::List<RaycasterBase*>>();
    return statics;
}

[[noreturn]] void RaiseAbstract(const char* what)
{
    mr::RaiseNamedFormat("System", "NotImplementedException", "The raycaster gives no %s.", what);
}

std::string RaycasterNameOf(Object* object)
{
    // Tested before the name is read, so an object that converts to false prints as "null". A null
    // name becomes an empty string, since std::string can't be built from a null pointer.
    if (!Object::op_Implicit(object).IsTrue())
        return "null";
    ManagedString* name = object->get_name();
    return name != nullptr ? mr::StringToUtf8(name) : "";
}
}  // namespace

// Starts as a copy of the component table, so slots not set here keep the component's behaviour.
// Raycast and get_raycastCamera stay null, which the dispatchers below turn into a
// NotImplementedException.
const RaycasterBaseVTable kRaycasterBaseTable = [] {
    RaycasterBaseVTable table = {};
    static_cast<UIComponentVTable&>(table) = kUIComponentTable;
    table.ToString = &RaycasterBase::ToStringBase;
    table.OnEnable = &RaycasterBase::OnEnableBase;
    table.OnDisable = &RaycasterBase::OnDisableBase;
    table.get_legacyPriority = &RaycasterBase::LegacyPriorityBase;
    // Both priorities default to INT32_MIN, so no override can rank below a raycaster that sets
    // none.
    table.get_sortOrderPriority = &RaycasterBase::LowestPriority;
    table.get_renderOrderPriority = &RaycasterBase::LowestPriority;
    return table;
}();

void RaycasterBase::Raycast(PointerEventRecord* record, RaycastResultList* results)
{
    if (RaycasterTable()->Raycast == nullptr)
        RaiseAbstract("raycast");
    RaycasterTable()->Raycast(this, record, results);
}

Camera* RaycasterBase::GetRaycastCamera()
{
    if (RaycasterTable()->get_raycastCamera == nullptr)
        RaiseAbstract("camera");
    return RaycasterTable()->get_raycastCamera(this);
}

int32_t RaycasterBase::GetSortOrderPriority() { return RaycasterTable()->get_sortOrderPriority(this); }
int32_t RaycasterBase::GetRenderOrderPriority() { return RaycasterTable()->get_renderOrderPriority(this); }

// A derived class that replaces this slot must still call it, or its raycaster never enters the
// list.
void RaycasterBase::OnEnableBase(UIComponent* self)
{
    kUIComponentTable.OnEnable(self);
    RaycasterRegistry::Add(static_cast<RaycasterBase*>(self));
}

void RaycasterBase::OnDisableBase(UIComponent* self)
{
    // Leaves the list before the component's own disable step, the reverse of enabling.
    RaycasterRegistry::Remove(static_cast<RaycasterBase*>(self));
    kUIComponentTable.OnDisable(self);
}

int32_t RaycasterBase::LegacyPriorityBase(RaycasterBase*) { return 0; }
int32_t RaycasterBase::LowestPriority(RaycasterBase*) { return INT32_MIN; }

ManagedString* RaycasterBase::ToStringBase(ManagedObject* self)
{
    RaycasterBase* raycaster = static_cast<RaycasterBase*>(self);
    // The longest text is 65 characters, with both numbers at -2147483648, plus the terminator.
    char priorities[96];
    std::snprintf(priorities, sizeof(priorities), "sort order priority %d\nrender order priority %d",
                  static_cast<int>(raycaster->GetSortOrderPriority()), static_cast<int>(raycaster->GetRenderOrderPriority()));
    // Asking for the camera raises when the class fills no camera slot, so such a raycaster can't
    // be printed.
    const std::string text = "object " + RaycasterNameOf(raycaster->get_gameObject()) + "\ncamera " +
                             RaycasterNameOf(raycaster->GetRaycastCamera()) + "\n" + priorities;
    return mr::StringFromUtf8(text.c_str());
}

void RaycasterRegistry::Add(RaycasterBase* raycaster)
{
    System::Collections::Generic::List<RaycasterBase*>* list = RaycasterRegistryStatics().raycasters;
    // Keeps entries unique: enabling twice leaves one entry, which a single Remove clears.
    if (list->IndexOf(raycaster) < 0)
        list->Add(raycaster);
}

void RaycasterRegistry::Remove(RaycasterBase* raycaster)
{
    System::Collections::Generic::List<RaycasterBase*>* list = RaycasterRegistryStatics().raycasters;
    const int32_t index = list->IndexOf(raycaster);
    // A raycaster that isn't listed gives a negative index and is ignored.
    if (index >= 0)
        list->RemoveAt(index);
}

System::Collections::Generic::List<RaycasterBase*>* RaycasterRegistry::GetAll()
{
    // This is the live list, not a copy, so disabling a raycaster during a loop over it shifts the
    // later entries down.
    return RaycasterRegistryStatics().raycasters;
}

void AddRaycasterClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<RaycasterBase>();
    assembly.Add<System::Collections::Generic::List<RaycasterBase*>>();
    assembly.Add<RaycasterRegistry>();
}
}  // namespace QuarnEngine::UI

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::RaycasterBase)
{
    typedef QuarnEngine::UI::RaycasterBaseVTable V;
    builder.Name("QuarnEngine.UI", "RaycasterBase").Base<QuarnEngine::UI::UIComponent>().Attributes(kTypeAttrPublic | kTypeAttrAbstract);
    builder.VTable(&QuarnEngine::UI::kRaycasterBaseTable);
    builder.Virtual("Raycast", &V::Raycast, kMethodAttrPublic | kMethodAttrAbstract);
    builder.Virtual("get_raycastCamera", &V::get_raycastCamera, kMethodAttrPublic | kMethodAttrAbstract);
    builder.Virtual("get_legacyPriority", &V::get_legacyPriority)
        .Attribute<System::ObsoleteAttribute>("Please use sortOrderPriority and renderOrderPriority");
    builder.Virtual("get_sortOrderPriority", &V::get_sortOrderPriority);
    builder.Virtual("get_renderOrderPriority", &V::get_renderOrderPriority);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::RaycasterRegistry)
{
    typedef QuarnEngine::UI::RaycasterRegistry R;
    // Abstract and sealed together are how CLI metadata expresses a static class.
    builder.Name("QuarnEngine.UI", "RaycasterRegistry").Attributes(kTypeAttrPublic | kTypeAttrAbstract | kTypeAttrSealed);
    builder.Statics<R::Statics>();
    builder.StaticField("raycasters", &R::Statics::raycasters);
    builder.Method("Add", &R::Add).Method("Remove", &R::Remove).Method("GetAll", &R::GetAll);
}
