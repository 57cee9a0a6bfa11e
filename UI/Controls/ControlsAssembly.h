// The controls of "QuarnEngine.UI.dll" (UI/Controls):
//
//   ControlRecords.h   transition colours, sprite states, animation
//                      triggers, navigation; the shared enumerations
//   Selectable.h       the base of every control: state, transitions,
//                      navigation
//   Button.h           the push button
//   Toggle.h           the on/off control
//   ToggleGroup.h      at most one toggle on
//   Slider.h           a value between limits, by fill and handle
//   Scrollbar.h        a handle sliding in its track
//   ScrollRect.h       content moved inside a view, with its scrollbars
//   InputField.h       text entry
//   Dropdown.h         one option of a list, chosen from a shown list
//   DefaultControlFactory.h
//                      ready-made controls as small object trees
#pragma once

namespace mr
{
class AssemblyBuilder;
}

namespace QuarnEngine::UI
{
void AddControlClasses(mr::AssemblyBuilder& assembly);
}
