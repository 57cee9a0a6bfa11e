// ToggleGroup ("QuarnEngine.UI.ToggleGroup", menu "UI/Toggle Group"): keeps
// at most one of its enabled member toggles on and, unless switching off is
// allowed (m_AllowSwitchOff, false when made), refuses to turn the last one
// that is on off. Members register in the order they are enabled.
// NotifyToggleOn checks the member (an absent toggle or one not in the list
// raises ArgumentException naming both) and turns every other member off in
// list order. SetAllTogglesOff turns every member off whatever the switch-off
// setting. Main thread only.
#pragma once

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "UI/EventSystem/UIComponent.h"

namespace QuarnEngine::UI
{
struct Toggle;
typedef System::Collections::Generic::List<Toggle*> ToggleList;

struct ToggleGroup : UIComponent
{
    ::Bool m_AllowSwitchOff;
    ToggleList* toggles;

    static void Construct(ManagedObject* self);

    ::Bool GetAllowSwitchOff() const { return m_AllowSwitchOff; }
    void SetAllowSwitchOff(::Bool value) { m_AllowSwitchOff = value; }
    void RegisterToggle(Toggle* toggle);
    void UnregisterToggle(Toggle* toggle);
    void NotifyToggleOn(Toggle* toggle);
    void CheckMember(Toggle* toggle);
    ::Bool AnyTogglesOn();
    // The members that are on, in list order, taken when called. (The
    // managed sequence is lazy; native callers take it at once.)
    ToggleList* ActiveToggles();
    void SetAllTogglesOff();
};
}  // namespace QuarnEngine::UI

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::ToggleGroup);

namespace QuarnEngine::UI
{
void AddToggleGroupClasses(mr::AssemblyBuilder& assembly);
}
