#include "Runtime/IMGUI/GUIWindows.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Scripting/ScriptingBridge.h"

void GUIWindow::ReleaseHandles()
{
    for (uint32_t* handle : {&function, &skin, &style})
    {
        if (*handle != 0)
            ManagedGCHandleFree(*handle);
        *handle = 0;
    }
}

GUIWindowList::~GUIWindowList()
{
    for (GUIWindow* window : windows)
    {
        window->ReleaseHandles();
        QUARN_DELETE(window, kMemEditorGui);
    }
    if (modal != nullptr)
    {
        modal->ReleaseHandles();
        QUARN_DELETE(modal, kMemEditorGui);
    }
}

GUIWindow* GUIWindowList::Find(int32_t id) const
{
    for (GUIWindow* window : windows)
    {
        if (window->id == id)
            return window;
    }
    return modal != nullptr && modal->id == id ? modal : nullptr;
}

namespace
{
GUIWindow* FindCurrentWindow(int32_t id)
{
    GUIDisplayState* state = GetCurrentGUIState();
    return state != nullptr && state->windowList != nullptr ? state->windowList->Find(id) : nullptr;
}
}  // namespace

Rectf GetGUIWindowRect(int32_t id)
{
    const GUIWindow* window = FindCurrentWindow(id);
    return window != nullptr ? window->rect : Rectf{0.0f, 0.0f, 0.0f, 0.0f};
}

void MoveGUIWindow(int32_t id, const Rectf& rect)
{
    GUIWindow* window = FindCurrentWindow(id);
    if (window != nullptr && window->rect != rect)
    {
        window->rect = rect;
        window->moved = true;
    }
}
