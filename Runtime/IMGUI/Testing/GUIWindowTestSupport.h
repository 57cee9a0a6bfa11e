// Test support of the GUI windows: declares a window in the current
// display's window list as a script's window entry would, from inside a GUI
// call. No engine operation declares windows; tests and the in-process
// sample run do, through this call.
#pragma once

#include <string>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Scripting/ScriptingBridge.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIWindows.h"

namespace imguitest
{
// The managed objects of a declaration (any may be null).
struct WindowObjects
{
    ManagedObject* function = nullptr;  // a GUI.WindowFunction
    ManagedObject* skin = nullptr;
    ManagedObject* style = nullptr;
};

// A window of this ID is found (in the array or as the modal window) or made
// (a new one goes in front); it is marked used; its rectangle becomes rect
// unless the layout moved it since; it takes the title, fresh handles to the
// objects (the previous ones freed) and the colours, enabled flag and GUI
// matrix in force now. Returns the window's rectangle.
inline Rectf DeclareGUIWindow(int32_t id, const Rectf& rect, const std::u16string& title,
                              const WindowObjects& objects, bool modal)
{
    GUIDisplayState* state = GetCurrentGUIState();
    if (state == nullptr)
        return rect;
    if (state->windowList == nullptr)
        state->windowList = QUARN_NEW(GUIWindowList, kMemEditorGui)();
    GUIWindowList& list = *state->windowList;
    GUIWindow* window = list.Find(id);
    if (window == nullptr)
    {
        window = QUARN_NEW(GUIWindow, kMemEditorGui)();
        window->id = id;
        window->rect = rect;
        if (modal)
        {
            if (list.modal != nullptr)
            {
                list.modal->ReleaseHandles();
                QUARN_DELETE(list.modal, kMemEditorGui);
            }
            list.modal = window;
        }
        else
        {
            window->depth = -1;
            list.windows.push_back(window);
            SortGUIWindows(list);
        }
    }
    window->used = true;
    if (window->moved)
        window->moved = false;
    else
        window->rect = rect;
    window->title.text = title;
    window->ReleaseHandles();
    window->function = objects.function != nullptr ? ManagedGCHandleNewPinned(objects.function) : 0;
    window->skin = objects.skin != nullptr ? ManagedGCHandleNewPinned(objects.skin) : 0;
    window->style = objects.style != nullptr ? ManagedGCHandleNewPinned(objects.style) : 0;
    window->color = state->color;
    window->backgroundColor = state->backgroundColor;
    window->contentColor = state->contentColor;
    window->enabled = state->enabled;
    window->matrix = state->clipStack.GetMatrix();
    return window->rect;
}
}  // namespace imguitest
