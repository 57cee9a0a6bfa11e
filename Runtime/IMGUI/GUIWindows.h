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
// window; an unknown ID has the rectangle (0, 0, 0, 0).
//
// The dispatcher calls the windows at three points of every dispatch (each
// does nothing while the display has no window list):
//   dispatch      before the components get an input event: a mouse down
//                 focuses the window under it (or the modal one) and brings
//                 it to the front; other input goes to the modal window, the
//                 focused one or the one under the mouse; layout clears the
//                 used marks; repaint only decides whether controls outside
//                 the windows may show hover. With a modal window, what it
//                 did not take reads as ignore (11) behind it.
//   finish        repaint: the windows drawn back to front; layout: the
//                 windows not declared this frame destroyed, then every
//                 window called for its layout; handles released after
//                 every other event
//   modal repaint the modal window painted last of all
// A window's call runs its function through the managed
// GUI.CallWindowDelegate inside a clip at its rectangle, with the colours,
// enabled flag and matrix it was declared with, its title drawn by its
// style on repaint and its own control-ID list; a managed exception goes to
// GUIUtility.EndGUIFromException (logged when that does not handle it) and
// the window's clip and state are unwound. Main thread only.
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

class GUIDisplayState;

// The dispatcher's points. noModal: the caller handles no modal window.
void DispatchGUIWindows(GUIDisplayState& state, bool setUpClipping, bool noModal);
void FinishGUIWindows(GUIDisplayState& state, bool noModal);
void RepaintModalGUIWindow(GUIDisplayState& state);

// The modal window when it holds the mouse; else the front-most window whose
// rectangle holds the mouse under that window's matrix; null.
GUIWindow* GetGUIWindowUnderMouse(GUIDisplayState& state);
// The window (in the array, else the modal one) with the focused ID; null.
GUIWindow* GetFocusedGUIWindow(GUIDisplayState& state);
// Runs the window's function for the current event (see above).
void CallGUIWindow(GUIWindow& window, GUIDisplayState& state);
// By depth, front first; depths renumbered 0, 1, 2 ...; the sort mark cleared.
void SortGUIWindows(GUIWindowList& list);
// Every window's and the modal window's handles.
void ReleaseGUIWindowHandles(GUIWindowList& list);
