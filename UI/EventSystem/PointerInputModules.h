// The pointer input modules: touches, the mouse and axis navigation turned
// into UI events (EventExecution.h), on the object of an event system.
//
//   PointerModuleBase       one pointer record per finger (its identifier)
//                           and per mouse button (-1 left, -2 right, -3
//                           middle), kept between frames. A touch first seen
//                           moving counts as pressed; each touch and the left
//                           mouse button are raycast once a frame (the right
//                           and middle records copy the left one's state). A
//                           locked cursor puts the mouse at (-1, -1). Hover
//                           changes send exits then enters, child first;
//                           drags begin once the press has moved the event
//                           system's drag threshold (5 pixels: exactly 5
//                           begins), and a drag of another object than the
//                           pressed one sends PointerUp to the pressed one
//                           and cancels its click. ReleaseAllPointers exits
//                           everything hovered and drops the selection.
//   StandaloneInputModule   the selection's update, navigation (a held
//                           direction moves at once, after repeatDelaySeconds,
//                           then every 1 / actionsPerSecond; a turn waits the
//                           interval only), submit and cancel; then the
//                           touches, or the mouse when no touch is there (its
//                           wheel too). A press sends PointerDown up the
//                           hierarchy (its target, else the click handler);
//                           a press of the same target within 0.3 s counts
//                           one more click; the release sends PointerUp,
//                           then PointerClick when the click handler under
//                           the pointer is the press target, else Drop up the
//                           hierarchy after a drag; then DragEnd and one exit
//                           up the hierarchy (touches). Indirect touches are
//                           skipped but counted.
//   TouchInputModule        touches only, or the left mouse button as one
//                           finger where there is no touch screen.
//
// Main thread only; records, caches and scratch lists are reused, so steady
// input allocates nothing.
#pragma once

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/Input.h"
#include "UI/EventSystem/InputModuleBase.h"

namespace QuarnEngine::UI
{
enum class ButtonFrameState : int32_t
{
    Pressed = 0,
    Released = 1,
    PressedAndReleased = 2,
    Unchanged = 3,
};

struct MouseButtonSlot : ManagedObject
{
    PointerButton button;
    ButtonFrameState state;
    PointerEventRecord* record;

    ::Bool WasPressed() const { return ::Bool::From(state == ButtonFrameState::Pressed || state == ButtonFrameState::PressedAndReleased); }
    ::Bool WasReleased() const { return ::Bool::From(state == ButtonFrameState::Released || state == ButtonFrameState::PressedAndReleased); }
};

struct MouseStateRecord : ManagedObject
{
    System::Collections::Generic::List<MouseButtonSlot*>* slots;

    static MouseStateRecord* New();
    MouseButtonSlot* GetButtonSlot(PointerButton button);
    void StoreButtonFrame(PointerButton button, ButtonFrameState state, PointerEventRecord* record);
    ::Bool AnyButtonPressed();
    ::Bool AnyButtonReleased();
};

typedef System::Collections::Generic::Dictionary<int32_t, PointerEventRecord*> PointerRecordMap;

struct PointerModuleBase;
struct PointerModuleBaseVTable : InputModuleBaseVTable
{
    MouseStateRecord* (*GetMouseState)(PointerModuleBase* self, int32_t id);
    void (*TrackPointerMove)(PointerModuleBase* self, PointerEventRecord* record);
    void (*TrackPointerDrag)(PointerModuleBase* self, PointerEventRecord* record);
};

struct PointerModuleBase : InputModuleBase
{
    PointerRecordMap* pointerRecords;
    MouseStateRecord* mouseState;

    static constexpr int32_t kMouseLeftId = -1;
    static constexpr int32_t kMouseRightId = -2;
    static constexpr int32_t kMouseMiddleId = -3;

    static void Construct(ManagedObject* self);
    const PointerModuleBaseVTable* PointerTable() const { return static_cast<const PointerModuleBaseVTable*>(klass->vtable); }

    PointerEventRecord* GetPointerRecord(int32_t id, bool create, bool& created);
    PointerEventRecord* GetLastPointerRecord(int32_t id);
    void RemovePointerRecord(PointerEventRecord* record);
    PointerEventRecord* GetTouchPointerRecord(const Touch& touch, bool& pressed, bool& released);
    static void CopyPointerState(PointerEventRecord* from, PointerEventRecord* to);
    static ButtonFrameState ButtonFrameStateOf(int32_t button);
    MouseStateRecord* GetMouseState() { return PointerTable()->GetMouseState(this, 0); }
    static ::Bool PassesDragThreshold(Vector2 pressPosition, Vector2 position, float threshold, ::Bool applyThreshold);
    void TrackPointerMove(PointerEventRecord* record) { PointerTable()->TrackPointerMove(this, record); }
    void TrackPointerDrag(PointerEventRecord* record) { PointerTable()->TrackPointerDrag(this, record); }
    void DropSelectionIfElsewhere(GameObject* object, PointerEventRecord* record);
    void ReleaseAllPointers();

    // The press and release of a touch (or of the mouse as one), both halves
    // in one frame when both happened.
    void HandleTouchPressAndRelease(PointerEventRecord* record, bool pressed, bool released);
    // A press's steps without the hover update (the mouse's), and the
    // release's steps without the exit (the mouse's).
    void PressPointer(PointerEventRecord* record, bool updateHover);
    void ReleasePointer(PointerEventRecord* record);
    void ProcessTouchList();

    static MouseStateRecord* GetMouseStateBase(PointerModuleBase* self, int32_t id);
    static void TrackPointerMoveBase(PointerModuleBase* self, PointerEventRecord* record);
    static void TrackPointerDragBase(PointerModuleBase* self, PointerEventRecord* record);
    static ::Bool IsPointerOverObjectPointer(InputModuleBase* self, int32_t pointerId);
    static PointerModuleBaseVTable MakeTable();
};

struct StandaloneInputModule : PointerModuleBase
{
    float previousActionTime;
    Vector2 lastMoveVector;
    int32_t consecutiveMoveCount;
    Vector2 lastMousePosition;
    Vector2 mousePosition;
    ManagedString* horizontalAxisName;
    ManagedString* verticalAxisName;
    ManagedString* submitButtonName;
    ManagedString* cancelButtonName;
    float actionsPerSecond;
    float repeatDelaySeconds;
    ::Bool forceModuleActive;

    static void Construct(ManagedObject* self);

    ::Bool ProcessTouches();
    void ProcessMouse(int32_t id);
    void HandleMouseButton(MouseButtonSlot* slot);
    ::Bool SendSelectedUpdate();
    ::Bool SendNavigationMove();
    ::Bool SendSubmitAndCancel();
    Vector2 ReadRawMoveVector();
};

struct TouchInputModule : PointerModuleBase
{
    Vector2 lastMousePosition;
    Vector2 mousePosition;
    ::Bool forceModuleActive;

    static void Construct(ManagedObject* self);
    ::Bool UsesMouseAsTouch();
    void ProcessMouseAsTouch();
};
}  // namespace QuarnEngine::UI

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::ButtonFrameState);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::MouseButtonSlot);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::MouseStateRecord);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::PointerModuleBase);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::StandaloneInputModule);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::TouchInputModule);

namespace QuarnEngine::UI
{
void AddPointerModuleClasses(mr::AssemblyBuilder& assembly);
}
