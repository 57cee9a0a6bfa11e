// QuarnEngine.Event: one GUI event as GUI code sees it, a handle on a native
// InputEventRecord (its pointer in the first field). The static current
// event is what GUI code reads; the master event is the one object every
// dispatch of the GUI module reuses: Internal_MakeMasterEventCurrent (called
// by the module with the display index) creates it on first use, sets its
// display index, makes it current and hands its record to the display's GUI
// state.
//
//   Event (), Event (display)  a record of its own for the display (type 11,
//                              every other field 0); the finalizer frees it,
//                              then always runs the base finalizer
//   type                       the type filtered by the GUI state of the
//                              record's display (GUI disabled, mouse outside
//                              the clip); rawType the type as stored
//   isKey, isMouse             on the filtered type: 4 or 5; below 4
//   commandName                "" when the record has none
//   PopEvent (event)           the oldest queued GUI event copied into the
//                              event's record and taken off the queue; false
//                              and nothing copied when the queue is empty
//   GetHashCode                1, or the key code of a key event, or the
//                              mouse position's hash of a mouse event; times
//                              37, or-ed with the modifiers
//   Equals                     the same type and modifiers (bit 5 aside),
//                              then key events by key code and mouse events
//                              by position; other types are never equal
//
// A record that is missing raises NullReferenceException "GetRef"; a display
// index outside 0 to 7 raises ArgumentException. Main thread only.
#pragma once

#include <cstdint>

#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/Input.h"

namespace QuarnEngine
{
enum class EventType : int32_t
{
    MouseDown = 0,
    MouseUp = 1,
    MouseMove = 2,
    MouseDrag = 3,
    KeyDown = 4,
    KeyUp = 5,
    ScrollWheel = 6,
    Repaint = 7,
    Layout = 8,
    DragUpdated = 9,
    DragPerform = 10,
    Ignore = 11,
    Used = 12,
    ValidateCommand = 13,
    ExecuteCommand = 14,
    DragExited = 15,
    ContextClick = 16,
};

// Bit 0 is Shift; the other bits pass through as the platform sets them.
enum class EventModifiers : int32_t
{
    None = 0,
    Shift = 1,
};

struct Event : ManagedObject
{
    void* m_Ptr;

    // The constructors (display 0, or the display given).
    void Construct();
    void Construct(int32_t displayIndex);

    static Event* get_current();
    static void Internal_MakeMasterEventCurrent(int32_t displayIndex);

    EventType get_rawType();
    EventType get_type();
    Vector2 get_mousePosition();
    EventModifiers get_modifiers();
    char16_t get_character();
    KeyCode get_keyCode();
    ManagedString* get_commandName();
    void set_displayIndex(int32_t value);
    Bool get_isKey();
    Bool get_isMouse();
    static Bool PopEvent(Event* outEvent);

    int32_t GetHashCode();
    Bool Equals(ManagedObject* other);
    ManagedString* ToString();

    // Internal-call wrappers.
    void Init(int32_t displayIndex);
    void Cleanup();
    static void Internal_SetNativeEvent(void* record);
    void Internal_GetMousePosition(Vector2& out);
};

struct EventStatics
{
    Event* s_Current;
    Event* s_MasterEvent;
};
}  // namespace QuarnEngine

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::EventType);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::EventModifiers);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Event);

namespace quarnapi
{
void AddEventClasses(mr::AssemblyBuilder& assembly);
}
