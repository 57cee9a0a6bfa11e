/*
 * Gathers the control classes of the UI assembly behind one entry point: each call hands the same
 * builder to one control family's own registration function. The shared records come first, the
 * selectable base before the controls, and the factory that assembles ready-made controls last.
 */
#include "UI/Controls/ControlsAssembly.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "UI/Controls/Button.h"
#include "UI/Controls/DefaultControlFactory.h"
#include "UI/Controls/Dropdown.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/ControlRecords.h"
#include "UI/Controls/ScrollRect.h"
#include "UI/Controls/Scrollbar.h"
#include "UI/Controls/Selectable.h"
#include "UI/Controls/Slider.h"
#include "UI/Controls/Toggle.h"
#include "UI/Controls/ToggleGroup.h"

namespace QuarnEngine::UI
{
void AddControlClasses(mr::AssemblyBuilder& assembly)
{
    AddControlRecordClasses(assembly);
    AddSelectableClasses(assembly);
    AddButtonClasses(assembly);
    AddToggleGroupClasses(assembly);
    AddToggleClasses(assembly);
    AddInputFieldClasses(assembly);
    AddSliderClasses(assembly);
    AddScrollbarClasses(assembly);
    AddScrollRectClasses(assembly);
    AddDropdownClasses(assembly);
    AddDefaultControlFactoryClasses(assembly);
}
}  // namespace QuarnEngine::UI
