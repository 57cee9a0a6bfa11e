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
#pragma once

namespace mr
{
class AssemblyBuilder;
}

namespace QuarnEngine::UI
{
void AddControlClasses(mr::AssemblyBuilder& assembly);
}
