// The immediate-mode GUI's dispatcher: the script components with an OnGUI
// method (an intrusive ring of their GUI nodes), the order in which they got
// the last layout pass (by depth, front first, a stable sort), and per
// display the newest queued event and the keyboard state that lives between
// events (keyboard control, focus shown, window list).
//
//   ProcessQueuedEvents  once per frame: each display's newest queued event
//                        is kept; every queued event but mouse moves is
//                        dispatched front to back; those that ended used
//                        leave the queue (last position first), the rest
//                        stay for other readers
//   RepaintDisplay (d)   after the display's cameras: its last event as a
//                        repaint, back to front
//   Dispatch             the master event made current and filled, the
//                        display pushed; components without useGUILayout
//                        called once (layout type 0) until one uses the
//                        event; the others get a layout pass, are sorted by
//                        the depth they left, then get the event until one
//                        uses it; a mouse down nobody used clears keyboard
//                        focus; Tab (9, or 25 / Shift for backwards) moves
//                        focus unless used; SendMouseEvents.SetMouseMoved
//                        when the mouse is over GUI; the final type is
//                        written back into the caller's record
//
// Order entries come from the pool "mempoolalloc" (48-byte blocks, 32,768-
// byte pages, PoolAlloc). Components may join or leave while GUI code runs:
// the collection walk tolerates it and the order is a snapshot of instance
// IDs. The display's GUI windows get each event at the fixed points of
// GUIWindows.h. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Containers/IntrusiveListNode.h"
#include "Runtime/Core/GameObjects/BehaviourManager.h"
#include "Runtime/Player/Services/GUIEventManager.h"

class BlockPool;
struct BehaviourGUIState;
struct GUIWindowList;

struct GUIOrderEntry
{
    int32_t depth;
    InstanceID component;
    BehaviourGUIState* state;
};

class GUIEventDispatcher
{
public:
    GUIEventDispatcher();
    ~GUIEventDispatcher();
    GUIEventDispatcher(const GUIEventDispatcher&) = delete;
    GUIEventDispatcher& operator=(const GUIEventDispatcher&) = delete;

    // Appends the node (unlinked first).
    void AddComponent(BehaviourListNode& node);
    size_t GetComponentCount() const;

    void ProcessQueuedEvents();
    void RepaintDisplay(int32_t displayIndex);
    void Dispatch(InputEventRecord& event, bool frontToBack);

    // Set by a component's GUI call: the state it ran with.
    void NoteCallState(BehaviourGUIState* state) { m_LastCallState = state; }
    bool IsMouseOverGUI() const { return m_MouseOverGUI; }
    size_t GetOrderCount() const { return m_Order.size(); }
    const GUIOrderEntry& GetOrderEntry(size_t index) const { return *m_Order[index]; }
    const InputEventRecord& GetLastEvent(int32_t displayIndex) const { return m_LastEvents[displayIndex]; }
    // The display's GUI windows between events; null before one is declared.
    GUIWindowList* GetWindowList(int32_t displayIndex) const { return m_Focus[displayIndex].windowList; }

private:
    struct FocusRecord
    {
        int32_t keyboardControl = 0;
        int32_t keyboardFocusShown = 1;
        GUIWindowList* windowList = nullptr;
    };

    // The component's GUI call; true when the event ended used.
    bool Call(InstanceID component, int32_t displayIndex, int32_t layoutType, BehaviourGUIState** outState);
    void ClearOrder();

    BehaviourListNode m_Components;
    bool m_MouseOverGUI = false;
    dynamic_array<GUIOrderEntry*> m_Order;
    dynamic_array<InstanceID> m_Collected;
    BlockPool* m_Pool;
    InputEventRecord m_LastEvents[8];
    FocusRecord m_Focus[8];
    BehaviourGUIState* m_LastCallState = nullptr;
};

// The module's dispatcher; null while the module is not started.
GUIEventDispatcher* GetGUIEventDispatcher();
