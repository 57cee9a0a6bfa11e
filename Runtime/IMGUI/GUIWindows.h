// The GUI windows of one display: rectangles with GUI functions of their
// own, drawn over the script components' GUI and given input before it.
//
// A display's window list keeps its windows sorted by depth (front first,
// depths renumbered 0, 1, 2 ... by every sort), the focused window's ID (-1
// for none), the current window (whose function runs) and an optional modal
// window kept outside the array. A window record holds its ID, the
// control-ID list of its function, its rectangle, title and depth, whether
// it was declared this frame and whether the layout moved it, the GUI
// colours, matrix and enabled flag in force when it was declared, and three
// GC handles (function, skin, style) released after every event but layout.
//
// The layout engine asks for a window's rectangle and moves it by ID
// (GetGUIWindowRect, MoveGUIWindow): the array is searched, then the modal
// window; an unknown ID has the rectangle (0, 0, 0, 0). Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Transform/RectTransform.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIState.h"

struct GUIWindow
{
    int32_t id = 0;
    BehaviourGUIState controlIDs;
    Rectf rect{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t depth = 0;
    GUIContent title;
    bool used = false;
    bool moved = false;
    bool forceRect = false;
    // GC handles; 0 for none.
    uint32_t function = 0;
    uint32_t skin = 0;
    uint32_t style = 0;
    ColorRGBAf color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    ColorRGBAf backgroundColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    ColorRGBAf contentColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    Matrix4x4f matrix = Matrix4x4f::identity;
    int32_t enabled = 1;

    // Frees the three handles (each once).
    void ReleaseHandles();
};

struct GUIWindowList
{
    GUIWindowList() : windows(kMemEditorGui) {}
    // Destroys every window and the modal one.
    ~GUIWindowList();
    GUIWindowList(const GUIWindowList&) = delete;
    GUIWindowList& operator=(const GUIWindowList&) = delete;

    // Front first.
    dynamic_array<GUIWindow*> windows;
    int32_t focusedID = -1;
    bool needsSort = false;
    GUIWindow* current = nullptr;
    GUIWindow* modal = nullptr;

    // The window of the ID in the array, else the modal window; null.
    GUIWindow* Find(int32_t id) const;
};

// Of the current display's window list: the rectangle, (0, 0, 0, 0) for an
// unknown ID; a different rectangle is stored and the window marked moved.
Rectf GetGUIWindowRect(int32_t id);
void MoveGUIWindow(int32_t id, const Rectf& rect);
