// The layout calls of the immediate-mode GUI that scripts make from their
// GUI pass (GUILayout.Label, Button, BeginHorizontal, EndHorizontal), over
// the GUI module's installable table. The engine has no immediate-mode GUI
// module yet: with no table installed nothing is laid out or drawn and no
// button is ever clicked.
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

// The GUI module's layout calls; texts arrive as UTF-8 (never null).
struct GuiLayoutServices
{
    void (*label)(const char* text);
    bool (*button)(const char* text);
    void (*beginHorizontal)();
    void (*endHorizontal)();
};

// Null removes it; returns the previous one. The table is not copied.
const GuiLayoutServices* SetGuiLayoutServices(const GuiLayoutServices* services);
