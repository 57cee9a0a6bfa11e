/*
 * Keeps a display's GUI windows in order, picks the window that gets an event and runs the
 * windows' managed functions. DispatchGUIWindows chooses one target and calls it, while
 * FinishGUIWindows calls the windows for repaint and layout; both go through CallGUIWindow, which
 * swaps the window's state into the shared display state and puts the old state back afterwards.
 * Layout must run in the order dispatch, declarations, finish, because dispatch clears the used
 * marks and finish destroys what is still unmarked. The GC handles live from a declaration until
 * the event that follows the layout has been handled.
 */
#include "Runtime/IMGUI/GUIWindows.h"

#include <algorithm>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Scripting/ScriptingBridge.h"
#include "Runtime/IMGUI/GUIStyleDrawing.h"
#include "Runtime/IMGUI/IMGUIScriptMethods.h"
#include "Runtime/Mono/ManagedExceptionLog.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Player/Services/GUIEventManager.h"
#include "Runtime/Player/Services/GUIStyleRecords.h"

void GUIWindow::ReleaseHandles()
{
    // Zeroing each handle after freeing it makes a second call do nothing. The event paths rely on
    // this, since one event can release the same window's handles more than once.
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
    // The modal window is not in the array, so it needs its own release and delete.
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
    // An equal rectangle leaves moved as it was, so the mark is set just by a real change.
    if (window != nullptr && window->rect != rect)
    {
        window->rect = rect;
        window->moved = true;
    }
}

namespace
{
bool RectHolds(const Rectf& rect, const Vector2f& point)
{
    // The left and top edges belong to the rectangle, the right and bottom ones do not: with x 10
    // and width 20, a point at 10 is inside and one at 30 is outside. Two windows that share an
    // edge therefore never both hold a point on it.
    return point.x >= rect.x && point.x < rect.x + rect.width && point.y >= rect.y && point.y < rect.y + rect.height;
}

void DestroyWindow(GUIWindow* window)
{
    window->ReleaseHandles();
    QUARN_DELETE(window, kMemEditorGui);
}

bool IsMouseUpMoveOrDrag(int32_t type)
{
    return type == InputEventRecord::kMouseUp || type == InputEventRecord::kMouseMove ||
           type == InputEventRecord::kMouseDrag;
}

// What a window call changes on the display state, saved and given back.
struct SavedGUIState
{
    explicit SavedGUIState(GUIDisplayState& state)
        : state(state),
          color(state.color),
          backgroundColor(state.backgroundColor),
          contentColor(state.contentColor),
          enabled(state.enabled),
          matrix(state.clipStack.GetMatrix())
    {
    }
    ~SavedGUIState()
    {
        state.color = color;
        state.backgroundColor = backgroundColor;
        state.contentColor = contentColor;
        state.enabled = enabled;
        // Setting the matrix needs an entry on the clip stack. The event goes along because its
        // mouse position depends on the matrix in force.
        if (state.clipStack.GetCount() > 0)
            state.clipStack.SetMatrix(state.GetCurrentEvent(), matrix);
    }
    SavedGUIState(const SavedGUIState&) = delete;
    SavedGUIState& operator=(const SavedGUIState&) = delete;

    GUIDisplayState& state;
    ColorRGBAf color;
    ColorRGBAf backgroundColor;
    ColorRGBAf contentColor;
    int32_t enabled;
    Matrix4x4f matrix;
};

// Whether the window's rectangle holds the current mouse under the
// window's matrix (on a copy of the event; the stack's matrix given back).
bool WindowHoldsMouse(GUIDisplayState& state, const GUIWindow& window)
{
    // With an empty clip stack no matrix can be set, so the mouse position is compared as it
    // stands.
    if (state.clipStack.GetCount() == 0)
        return RectHolds(window.rect, state.GetCurrentEvent().mousePosition);
    const Matrix4x4f saved = state.clipStack.GetMatrix();
    // Changing the matrix rewrites the mouse position of the event it is given. The copy takes
    // that change, and the real event keeps its position while window after window is tested.
    InputEventRecord copy(state.GetCurrentEvent());
    state.clipStack.SetMatrix(copy, window.matrix);
    const bool holds = RectHolds(window.rect, copy.mousePosition);
    state.clipStack.SetMatrix(copy, saved);
    return holds;
}

void CallIfItHasAFunction(GUIWindow* window, GUIDisplayState& state)
{
    if (window != nullptr && window->function != 0)
        CallGUIWindow(*window, state);
}
}  // namespace

void SortGUIWindows(GUIWindowList& list)
{
    // The sort is stable, so windows of equal depth keep their order. With windows A, B, C at 0,
    // 1, 2, a click on C sets its depth to -1, the order becomes C, A, B, and the loop below
    // renumbers them 0, 1, 2.
    std::stable_sort(list.windows.begin(), list.windows.end(),
                     [](const GUIWindow* a, const GUIWindow* b) { return a->depth < b->depth; });
    for (size_t i = 0; i < list.windows.size(); ++i)
        list.windows[i]->depth = (int32_t)i;
    list.needsSort = false;
}

void ReleaseGUIWindowHandles(GUIWindowList& list)
{
    for (GUIWindow* window : list.windows)
        window->ReleaseHandles();
    if (list.modal != nullptr)
        list.modal->ReleaseHandles();
}

GUIWindow* GetGUIWindowUnderMouse(GUIDisplayState& state)
{
    GUIWindowList* list = state.windowList;
    if (list == nullptr)
        return nullptr;
    // A modal window hides the others from the mouse: when the mouse is outside it the answer is
    // null, even if another window lies there.
    if (list->modal != nullptr)
        return WindowHoldsMouse(state, *list->modal) ? list->modal : nullptr;
    for (GUIWindow* window : list->windows)
    {
        if (WindowHoldsMouse(state, *window))
            return window;
    }
    return nullptr;
}

GUIWindow* GetFocusedGUIWindow(GUIDisplayState& state)
{
    GUIWindowList* list = state.windowList;
    return list != nullptr && list->focusedID != -1 ? list->Find(list->focusedID) : nullptr;
}

void CallGUIWindow(GUIWindow& window, GUIDisplayState& state)
{
    GUIWindowList* list = state.windowList;
    ManagedMethod* callWindow = IMGUIScriptTable::Method(IMGUIScriptMethods::kCallWindowDelegate);
    // The clip stack must already be begun by the caller; with no entry on it the window is
    // silently not called.
    if (list == nullptr || callWindow == nullptr || state.clipStack.GetCount() == 0)
        return;
    InputEventRecord& event = state.GetCurrentEvent();
    const bool repaint = event.type == InputEventRecord::kRepaint;
    const bool focused = list->focusedID == window.id;
    {
        // Its destructor gives the colours, enabled flag and matrix back at the end of this block,
        // after the window's clips have been popped, so the matrix goes back onto the stack level
        // it was read from.
        SavedGUIState saved(state);
        state.color = window.color;
        state.backgroundColor = window.backgroundColor;
        state.contentColor = window.contentColor;
        state.enabled = window.enabled;
        state.clipStack.SetMatrix(event, window.matrix);
        GUIWindow* previousWindow = list->current;
        list->current = &window;

        // Tested after SetMatrix, because the window's rectangle is in the space of the window's
        // own matrix.
        const bool mouseInside = RectHolds(window.rect, event.mousePosition);
        if (repaint && mouseInside)
            state.mouseOverGUI = 1;
        const int32_t savedFocusShown = state.keyboardFocusShown;
        // Keyboard focus shows inside the window just when it was showing before and this window
        // is the focused one; the saved value goes back after the call.
        state.keyboardFocusShown = savedFocusShown != 0 && focused ? 1 : 0;

        ManagedObject* style = ManagedGCHandleGetTarget(window.style);
        if (repaint && style != nullptr)
        {
            if (const GUIStyle* record = static_cast<const GUIStyle*>(ManagedObjectGetNative(style)))
                GUIStyleDraw(*record, window.rect, window.title, mouseInside, false, focused, false);
        }

        // Counted before the window's own clip is pushed, so popping down to this number removes
        // that clip together with any the function pushed and did not pop.
        const size_t clipCount = state.clipStack.GetCount();
        state.clipStack.Push(event, window.rect, Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f), false);
        BehaviourGUIState* previousComponent = state.componentState;
        const int32_t previousDepth = state.depth;
        // Control IDs made during the call go to the window's own list, which BeginPass restarts,
        // and so do not mix with those of the component whose GUI was running.
        state.componentState = &window.controlIDs;
        window.controlIDs.BeginPass();
        ++state.callDepth;

        ScriptingInvocation call(callWindow);
        call.arguments.AddObject(ManagedGCHandleGetTarget(window.function));
        call.arguments.AddInt(window.id);
        call.arguments.AddObject(ManagedGCHandleGetTarget(window.skin));
        call.arguments.AddInt(window.forceRect ? 1 : 0);
        call.arguments.AddFloat(window.rect.width);
        call.arguments.AddFloat(window.rect.height);
        call.arguments.AddObject(style);
        // Logging is held back here because the exception may be one that the managed side
        // handles; it is logged below when that call is missing, returns false or raises an
        // exception itself.
        call.logException = false;
        ManagedObject* raised = nullptr;
        call.Invoke(&raised);
        if (raised != nullptr)
        {
            bool handled = false;
            if (ManagedMethod* fromException = IMGUIScriptTable::Method(IMGUIScriptMethods::kEndGUIFromException))
            {
                ScriptingInvocation end(fromException);
                end.arguments.AddObject(raised);
                ManagedObject* endRaised = nullptr;
                handled = end.InvokeReturningBool(&endRaised) && endRaised == nullptr;
            }
            if (!handled)
                LogManagedException(raised, kInstanceIDNone);
        }

        --state.callDepth;
        state.componentState = previousComponent;
        state.depth = previousDepth;
        // The window's clip, and whatever its function left open.
        while (state.clipStack.GetCount() > clipCount)
            state.clipStack.Pop(event);
        list->current = previousWindow;
        state.keyboardFocusShown = savedFocusShown;
    }
}

void DispatchGUIWindows(GUIDisplayState& state, bool setUpClipping, bool noModal)
{
    GUIWindowList* list = state.windowList;
    if (list == nullptr)
        return;
    InputEventRecord& event = state.GetCurrentEvent();
    if (setUpClipping)
        state.clipStack.Begin(event);
    GUIControlState& control = *state.controlState;
    GUIWindow* modal = noModal ? nullptr : list->modal;
    // The type is kept from before the call, since the window's function can change event.type;
    // comparing the two later tells whether the window took the event.
    const int32_t type = event.type;
    GUIWindow* target = nullptr;
    switch (type)
    {
    case InputEventRecord::kMouseDown:
        // Focus is dropped first, so a mouse down outside every window leaves none focused.
        list->focusedID = -1;
        target = modal != nullptr ? modal : GetGUIWindowUnderMouse(state);
        if (target != nullptr)
        {
            // Sorting numbers the depths from 0 up, so -1 puts the window in front of all the
            // others.
            target->depth = -1;
            list->focusedID = target->id;
            SortGUIWindows(*list);
        }
        break;
    case InputEventRecord::kMouseUp:
    case InputEventRecord::kMouseMove:
    case InputEventRecord::kMouseDrag:
        // While a control holds the mouse (hotControl is not 0), the focused window keeps getting
        // the events even when the pointer has left its rectangle, so a drag is not cut off at the
        // edge.
        target = modal != nullptr ? modal
                 : control.hotControl != 0 ? GetFocusedGUIWindow(state)
                                           : GetGUIWindowUnderMouse(state);
        break;
    case InputEventRecord::kScrollWheel:
    case InputEventRecord::kDragUpdated:
    case InputEventRecord::kDragPerform:
    case InputEventRecord::kDragExited:
        target = modal != nullptr ? modal : GetGUIWindowUnderMouse(state);
        break;
    case InputEventRecord::kRepaint:
        control.hoverAllowed = GetGUIWindowUnderMouse(state) == nullptr && list->modal == nullptr;
        break;
    case InputEventRecord::kLayout:
        for (GUIWindow* window : list->windows)
            window->used = false;
        if (!noModal && list->modal != nullptr)
            list->modal->used = false;
        break;
    default:
        target = modal != nullptr ? modal : GetFocusedGUIWindow(state);
        break;
    }
    CallIfItHasAFunction(target, state);
    // An event the modal window did not take is hidden from what lies behind it. Mouse up, move
    // and drag stay visible while hotControl is not 0, so that the control holding the mouse can
    // still finish its drag.
    if (modal != nullptr && event.type == type &&
        (type == InputEventRecord::kMouseDown || type == InputEventRecord::kScrollWheel ||
         (IsMouseUpMoveOrDrag(type) && control.hotControl == 0)))
        event.type = InputEventRecord::kIgnore;
    if (setUpClipping)
        state.clipStack.End(event);
}

void FinishGUIWindows(GUIDisplayState& state, bool noModal)
{
    GUIWindowList* list = state.windowList;
    if (list == nullptr)
        return;
    InputEventRecord& event = state.GetCurrentEvent();
    GUIControlState& control = *state.controlState;
    const int32_t type = event.type;
    if (type == InputEventRecord::kRepaint)
    {
        GUIWindow* under = GetGUIWindowUnderMouse(state);
        // The array is front first, so walking it from the end paints the front window last, over
        // the others. Hover is allowed just in the window under the mouse, and in none of them
        // while there is a modal window.
        for (size_t i = list->windows.size(); i > 0; --i)
        {
            GUIWindow* window = list->windows[i - 1];
            control.hoverAllowed = window == under && list->modal == nullptr;
            CallIfItHasAFunction(window, state);
        }
        control.hoverAllowed = !(list->modal != nullptr && !noModal);
    }
    else if (type == InputEventRecord::kLayout)
    {
        size_t kept = 0;
        for (size_t i = 0; i < list->windows.size(); ++i)
        {
            GUIWindow* window = list->windows[i];
            // The windows still in use are moved down over the gaps in one pass. With A, B, C and
            // B unused, C moves to place 1 and kept ends at 2; the sort then closes the gap in the
            // depths.
            if (window->used)
                list->windows[kept++] = window;
            else
            {
                DestroyWindow(window);
                list->needsSort = true;
            }
        }
        list->windows.resize_uninitialized(kept);
        if (list->modal != nullptr && !list->modal->used)
        {
            DestroyWindow(list->modal);
            list->modal = nullptr;
        }
        // The focused window may have been destroyed just above, and its ID must not go on naming
        // a window that is gone.
        if (list->focusedID != -1 && list->Find(list->focusedID) == nullptr)
            list->focusedID = -1;
        if (list->needsSort)
            SortGUIWindows(*list);
        CallIfItHasAFunction(list->modal, state);
        for (size_t i = 0; i < list->windows.size(); ++i)
            CallIfItHasAFunction(list->windows[i], state);
    }
    // After layout the handles stay, because the event that follows calls the same functions. With
    // a modal window to handle they stay too, as RepaintModalGUIWindow still has to call it.
    if (type != InputEventRecord::kLayout && !(list->modal != nullptr && !noModal))
        ReleaseGUIWindowHandles(*list);
}

void RepaintModalGUIWindow(GUIDisplayState& state)
{
    GUIWindowList* list = state.windowList;
    if (list == nullptr)
        return;
    InputEventRecord& event = state.GetCurrentEvent();
    // FinishGUIWindows turned hover off for the sake of the modal window; its own controls need it
    // on again.
    if (event.type == InputEventRecord::kRepaint)
        state.controlState->hoverAllowed = true;
    if (list->modal == nullptr)
    {
        ReleaseGUIWindowHandles(*list);
        return;
    }
    CallIfItHasAFunction(list->modal, state);
    if (event.type != InputEventRecord::kLayout)
        ReleaseGUIWindowHandles(*list);
}
