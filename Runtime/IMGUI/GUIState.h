// The state of the immediate-mode GUI: one GUIDisplayState per display (0 to
// 7), one GUIControlState shared by all of them, and one BehaviourGUIState
// per script component (and per GUI window) that keeps the control IDs it
// handed out.
//
// Every GUI call of a component runs against the state of its event's
// display: the GUI colours, the enabled and changed flags, the depth that
// orders the components, the component's BehaviourGUIState, the clip stack
// and the current event. The display being dispatched is the top of the
// current-display stack (128 entries; a push beyond them is refused with an
// error, a pop of the empty stack is ignored); with the stack empty it is
// display 0.
//
// Control IDs stay the same between the layout pass and the event pass of
// one dispatch: both call the same controls in the same order, so each
// control's search by hint, from the cursor on, finds the entry it made in
// the layout pass; a control drawn only in the event pass gets a new ID.
// Tab moves keyboard focus from one keyboard-focusable control to the next
// (NextKeyboardControl), across components or within a window.
//
// The display states exist while the GUI module runs (CreateGUIDisplayStates
// at its start-up, DestroyGUIDisplayStates at its shut-down); before that
// GetGUIDisplayState answers null. Memory label EditorGui. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Transform/RectTransform.h"
#include "Runtime/IMGUI/GUIClipStack.h"

struct InputEventRecord;
// A display's GUI windows (GUIWindows.h).
struct GUIWindowList;

enum
{
    kGUIDisplayCount = 8,
    kGUIDisplayStackSize = 128,
};

// Focus types of GetControlID: 0 and 2 are passive, 1 and every value above
// 2 are keyboard-focusable.
enum GUIFocusType : int32_t
{
    kGUIFocusPassive = 0,
    kGUIFocusKeyboard = 1,
    kGUIFocusNative = 2,
};

inline bool IsKeyboardFocusable(int32_t focusType)
{
    return focusType == kGUIFocusKeyboard || focusType > kGUIFocusNative;
}

struct GUIControlState
{
    // The next fresh control ID (from 1).
    int32_t nextControlID = 1;
    // The control that has captured the mouse; 0 for none.
    int32_t hotControl = 0;
    // False while a window lies under the mouse or a modal window is open.
    bool hoverAllowed = true;
};

struct ControlIDEntry
{
    int32_t hint;
    int32_t id;
    bool keyboardFocusable;
    // -1 each until a focusable control stores its rectangle.
    Rectf rect;
};

struct BehaviourGUIState
{
    BehaviourGUIState() : entries(kMemDynamicArray) {}

    // Resets the Tab fields and the cursor; the entries stay.
    void BeginPass();

    // 1 keyboard control not met yet, 2 just met, 3 past it.
    int32_t tabPhase = 1;
    int32_t firstFocusable = -1;
    int32_t lastFocusable = -1;
    int32_t beforeFocus = -1;
    int32_t afterFocus = -1;
    bool holdsFocus = false;
    dynamic_array<ControlIDEntry> entries;
    size_t cursor = 0;
};

class GUIDisplayState
{
public:
    GUIDisplayState(int32_t displayIndex, GUIControlState& controlState);
    // Frees its own event record while it still owns it.
    ~GUIDisplayState();
    GUIDisplayState(const GUIDisplayState&) = delete;
    GUIDisplayState& operator=(const GUIDisplayState&) = delete;

    // Colours (1, 1, 1, 1), enabled 1, changed 0, depth 1, the component
    // state (whose Tab fields and cursor are reset) made current; call depth
    // + 1.
    void BeginComponentCall(BehaviourGUIState* componentState);
    void EndComponentCall();

    // A control ID for the hint: outside a component call a fresh one; -1
    // while the event is used. rect, when given, is stored for a
    // keyboard-focusable control except on layout and used events.
    int32_t GetControlID(int32_t hint, int32_t focusType, const Rectf* rect = nullptr);

    // Makes the record the current event; a record of its own is freed
    // first. Nothing when it is already current.
    void SetCurrentEvent(InputEventRecord* record);
    InputEventRecord& GetCurrentEvent() const { return *currentEvent; }

    int32_t keyboardControl = 0;
    GUIWindowList* windowList = nullptr;
    ColorRGBAf color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    ColorRGBAf backgroundColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    ColorRGBAf contentColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    int32_t enabled = 1;
    int32_t changed = 0;
    int32_t depth = 0;
    int32_t keyboardFocusShown = 1;
    BehaviourGUIState* componentState = nullptr;
    float pixelsPerPoint = 1.0f;
    GUIClipStack clipStack;
    int32_t mouseOverGUI = 0;
    GUIControlState* controlState;
    InputEventRecord* currentEvent;
    bool ownsEvent = true;
    int32_t displayIndex;
    int32_t callDepth = 0;
};

// The eight display states and the shared control state: created once
// (creating again changes nothing) and destroyed together.
void CreateGUIDisplayStates();
void DestroyGUIDisplayStates();
bool HasGUIDisplayStates();
// Null outside 0 to 7 and while the states do not exist.
GUIDisplayState* GetGUIDisplayState(int32_t displayIndex);
// The shared control state; null while the states do not exist.
GUIControlState* GetGUIControlState();

// The current-display stack. Push refuses a push beyond 128 entries (logged,
// false); Pop of the empty stack does nothing.
bool PushGUIDisplay(int32_t displayIndex);
void PopGUIDisplay();
// The top entry, or 0 when the stack is empty.
int32_t GetCurrentGUIDisplay();
int32_t GetGUIDisplayStackDepth();
// The state of the current display (null while the states do not exist).
GUIDisplayState* GetCurrentGUIState();

// Tab: walks the component states (front first) from the one holding focus;
// forward takes its next focusable control, else the first focusable
// control of the next state with one (cyclically), backward mirrors that
// with the previous and last focusable controls; 0 when no state has a
// focusable control.
int32_t NextKeyboardControl(BehaviourGUIState* const* states, size_t count, bool forward);

// The type GUI code reads for a raw type on the state's display. GUI
// enabled: mouse down, mouse up and types 9, 10 and 16 read as ignore (11)
// while the mouse is outside the clip; GUI disabled: only repaint, layout
// and used read unchanged, everything else as ignore.
int32_t GetFilteredEventType(const GUIDisplayState& state, int32_t rawType);
// The type a control with the ID reads. Without a hot control the filtered
// type. With one: key and scroll events (4, 5, 6) read unchanged while GUI
// is enabled and the mouse is inside the clip or the control is the hot or
// keyboard control; mouse events (0 to 3) likewise, with the hot control
// only; types above 6 always read unchanged; the rest as ignore.
int32_t GetEventTypeForControl(const GUIDisplayState& state, int32_t rawType, int32_t controlID);

// The real time, in seconds since start-up, of a display's last mouse down,
// mouse up or key down (the dispatcher sets it; a text cursor blinks from
// it); 0 until then and outside 0 to 7.
float GetGUILastInputTime(int32_t displayIndex);
void SetGUILastInputTime(int32_t displayIndex, float time);
