// QuarnEngine.GUILayoutUtility: the layout engine of the immediate-mode GUI,
// so far the window calls the layout makes (a window's rectangle by ID,
// (0, 0, 0, 0) for an unknown one, and moving a window). Main thread only.
#pragma once

#include <cstdint>

#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine
{
struct GUILayoutUtility : ManagedObject
{
    static Rect Internal_GetWindowRect(int32_t windowID);
    static void Internal_MoveWindow(int32_t windowID, Rect rect);

    // Internal calls.
    static void INTERNAL_CALL_Internal_GetWindowRect(int32_t windowID, Rect& out);
    static void INTERNAL_CALL_Internal_MoveWindow(int32_t windowID, Rect& rect);
};
}  // namespace QuarnEngine

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::GUILayoutUtility);

namespace quarnapi
{
void AddGUILayoutClasses(mr::AssemblyBuilder& assembly);
}
