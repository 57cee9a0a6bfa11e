/*
 * Keeps the list of toggles that exclude one another and switches the rest off when one goes on.
 * The group writes no flag itself: it calls SetIsOn on its members, and their Set calls back into
 * AnyTogglesOn and reads m_AllowSwitchOff to decide whether a toggle may stay off. A toggle must
 * be registered before NotifyToggleOn is called for it.
 */
#include "UI/Controls/ToggleGroup.h"

#include <string>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ScriptingAttributes.h"
#include "ScriptingAPI/SmallRuntimeClasses.h"
#include "UI/Controls/Toggle.h"

namespace QuarnEngine::UI
{
namespace
{
// Accepts null, because CheckMember also reports a null toggle.
std::string ToggleGroupNameOf(Object* object)
{
    if (!Object::op_Implicit(object).IsTrue())
        return "null";
    return mr::StringToUtf8(object->get_name());
}
}  // namespace

void ToggleGroup::Construct(ManagedObject* self)
{
    static_cast<ToggleGroup*>(self)->toggles = mr::New<ToggleList>();
}

void ToggleGroup::RegisterToggle(Toggle* toggle)
{
    // Keeps the list free of duplicates, so the loops below visit a toggle once.
    if (!toggles->Contains(toggle).IsTrue())
        toggles->Add(toggle);
}

void ToggleGroup::UnregisterToggle(Toggle* toggle)
{
    // A toggle outside the list is ignored: AssignGroup also unregisters on enabling, before the
    // toggle has joined.
    if (toggles->Contains(toggle).IsTrue())
        toggles->Remove(toggle);
}

void ToggleGroup::CheckMember(Toggle* toggle)
{
    if (toggle != nullptr && toggles->Contains(toggle).IsTrue())
        return;
    // The temporary name strings live until the end of this full expression, so both c_str
    // pointers stay valid during the call.
    mr::RaiseNamedFormat("System", "ArgumentException", "Toggle %s is not part of ToggleGroup %s", ToggleGroupNameOf(toggle).c_str(),
                         ToggleGroupNameOf(this).c_str());
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle)
{
    CheckMember(toggle);
    // SetIsOn can raise events, so the count and items are read again on every pass rather than
    // held in locals.
    for (int32_t i = 0; i < toggles->get_Count(); ++i)
    {
        Toggle* other = toggles->items->Data()[i];
        if (other == toggle)
            continue;
        other->SetIsOn(::Bool::From(false));
    }
}

::Bool ToggleGroup::AnyTogglesOn()
{
    for (int32_t i = 0; i < toggles->get_Count(); ++i)
    {
        if (toggles->items->Data()[i]->m_IsOn.IsTrue())
            return ::Bool::From(true);
    }
    return ::Bool::From(false);
}

// Builds a new list on each call, so changing the result leaves the membership alone.
ToggleList* ToggleGroup::ActiveToggles()
{
    ToggleList* on = mr::New<ToggleList>();
    for (int32_t i = 0; i < toggles->get_Count(); ++i)
    {
        Toggle* toggle = toggles->items->Data()[i];
        if (toggle->m_IsOn.IsTrue())
            on->Add(toggle);
    }
    return on;
}

void ToggleGroup::SetAllTogglesOff()
{
    const ::Bool saved = m_AllowSwitchOff;
    // Without this, the last lit member would find no toggle on in Set and switch itself back on.
    // With only A lit, A now goes off and stays off.
    m_AllowSwitchOff = ::Bool::From(true);
    for (int32_t i = 0; i < toggles->get_Count(); ++i)
        toggles->items->Data()[i]->SetIsOn(::Bool::From(false));
    m_AllowSwitchOff = saved;
}

void AddToggleGroupClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<ToggleList>();
    assembly.Add<ToggleGroup>();
}
}  // namespace QuarnEngine::UI

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::ToggleGroup)
{
    typedef QuarnEngine::UI::ToggleGroup G;
    builder.Name("QuarnEngine.UI", "ToggleGroup").Base<QuarnEngine::UI::UIComponent>().Attributes(kTypeAttrPublic);
    builder.ClassAttribute<QuarnEngine::ComponentMenuAttribute>("UI/Toggle Group", 32);
    builder.VTable(&QuarnEngine::UI::kUIComponentTable);
    builder.Constructor(&G::Construct);
    builder.Field("m_AllowSwitchOff", &G::m_AllowSwitchOff).Attribute<QuarnEngine::SerializeField>();
    // Has no SerializeField, unlike m_AllowSwitchOff: toggles fill the list at run time as they
    // are enabled.
    builder.Field("toggles", &G::toggles);
    builder.Method("GetAllowSwitchOff", &G::GetAllowSwitchOff).Method("SetAllowSwitchOff", &G::SetAllowSwitchOff);
    builder.Method("RegisterToggle", &G::RegisterToggle).Method("UnregisterToggle", &G::UnregisterToggle);
    builder.Method("NotifyToggleOn", &G::NotifyToggleOn).Method("CheckMember", &G::CheckMember, kMethodAttrPrivate);
    builder.Method("AnyTogglesOn", &G::AnyTogglesOn).Method("ActiveToggles", &G::ActiveToggles);
    builder.Method("SetAllTogglesOff", &G::SetAllTogglesOff);
}
