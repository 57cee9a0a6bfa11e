// The GUI event queue: input that the immediate-mode GUI consumes travels
// as InputEventRecords through one first-in, first-out queue. On this
// platform the touch tracking's mouse emulation queues mouse down, up, move
// and drag events before each frame; the immediate-mode GUI reads, pops and
// removes them during its part of the frame; the player loop empties the
// queue at the end of every frame, so an event nobody consumed lives for one
// frame only. Main thread only.
//
// The queue is one global object created on first use under the input
// memory label ("GUIEventManager") and destroyed at shut-down.
#pragma once

#include <cstdint>
#include <deque>

#include "Runtime/Core/Math/Vector2.h"

// One GUI input event; the native side of the scripting layer's GUI event.
// A record owns its command-name copy: copying a record copies the text.
struct InputEventRecord
{
    // The event types of the immediate-mode GUI. 9, 10, 15 and 16 are only
    // passed on; 13 and 14 carry a command name.
    enum Type : int32_t
    {
        kMouseDown = 0,
        kMouseUp = 1,
        kMouseMove = 2,
        kMouseDrag = 3,
        kKeyDown = 4,
        kKeyUp = 5,
        kScrollWheel = 6,
        kRepaint = 7,
        kLayout = 8,
        kDragUpdated = 9,
        kDragPerform = 10,
        // The type of a freshly initialised record and of an event filtered
        // away; never queued.
        kIgnore = 11,
        // An event a control consumed.
        kUsed = 12,
        kValidateCommand = 13,
        kExecuteCommand = 14,
        kDragExited = 15,
        // Never queued either.
        kContextClick = 16,
    };
    // Modifier bits: Shift is bit 0; bit 5 is ignored when events compare.
    enum Modifier : int32_t
    {
        kModifierShift = 1,
        kModifierIgnoredInComparison = 32,
    };

    // Type 11 for the display, every other field 0, no command name.
    explicit InputEventRecord(int32_t displayIndex = 0);
    InputEventRecord(const InputEventRecord& other);
    InputEventRecord& operator=(const InputEventRecord& other);
    ~InputEventRecord();

    // Every field of the other record, with a copy of its command name.
    void CopyFrom(const InputEventRecord& other);
    // Replaces the command name by a copy of the text (none for null).
    void SetCommandName(const char* name);
    const char* GetCommandName() const { return commandName; }

    int32_t type;
    // Pixels, origin at the top left of the display.
    Vector2f mousePosition;
    Vector2f delta;
    int32_t button;
    int32_t modifiers;
    float pressure;
    int32_t clickCount;
    // A UTF-16 unit.
    uint16_t character;
    uint16_t keyCode;
    int32_t displayIndex;

private:
    // Owned, zero-terminated; null when there is none.
    char* commandName;
};

class GUIEventManager
{
public:
    GUIEventManager();
    ~GUIEventManager();
    GUIEventManager(const GUIEventManager&) = delete;
    GUIEventManager& operator=(const GUIEventManager&) = delete;

    // Appends a copy, unless the record's type is 11 or 16.
    void QueueEvent(const InputEventRecord& record);
    // False when the queue is empty (the record is left alone); otherwise
    // the oldest record is assigned to outRecord and removed.
    bool PopEvent(InputEventRecord& outRecord);
    size_t GetCount() const { return m_Events.size(); }
    // The record at an index counted from the oldest; null outside 0 to
    // count - 1.
    InputEventRecord* GetEvent(size_t index);
    // Removes the record at the index, keeping the order of the others;
    // nothing outside 0 to count - 1.
    void RemoveEvent(size_t index);
    // The newest record of that display; null when none is queued.
    InputEventRecord* FindLastEventForDisplay(int32_t displayIndex);
    void Clear();

private:
    std::deque<InputEventRecord> m_Events;
};

// The one queue, created on first use.
GUIEventManager& GetGUIEventManager();
