// The layout calls of the immediate-mode GUI that scripts make from their
// GUI pass: GUILayout.Label and Button reserve a rectangle with the layout
// engine (ManagedGUILayout.h) for the text and the current skin's label or
// button style and draw into it; BeginHorizontal and EndHorizontal open and
// close a row group. Outside a GUI pass they raise the GUI check's
// ArgumentException.
//
// Main thread only, from a GUI pass.
#pragma once

struct ManagedString;

namespace QuarnEngine
{
namespace GUILayout
{
void Label(ManagedString* text);
// True on the pass in which the button is clicked.
bool Button(ManagedString* text);
void BeginHorizontal();
void EndHorizontal();
}  // namespace GUILayout
}  // namespace QuarnEngine
