/*
 * Turns touches and mouse input into pointer events on UI objects, and axes and buttons into move,
 * submit and cancel events on the selected one. The base keeps a record per finger or mouse
 * button. Each frame a record is refreshed from the input and a raycast, then passes through
 * press, release, hover and drag steps that leave their state in it for the next frame. The
 * standalone module runs navigation first, then touches, and the mouse only without touches; the
 * touch module lets the mouse stand in where touch is unsupported. Concrete modules plug in
 * through tables that start from the base's entries.
 */
#include "UI/EventSystem/PointerInputModules.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/Mathf.h"
#include "ScriptingAPI/Screen.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ScriptingAttributes.h"
#include "ScriptingAPI/SmallRuntimeClasses.h"
#include "UI/EventSystem/EventExecution.h"
#include "UI/EventSystem/EventSystem.h"

namespace QuarnEngine::UI
{
namespace
{
// Measured from press to press, not from release to press, because PressPointer stores the time.
// The comparison is strict, so exactly this gap starts a new count.
constexpr float kDoubleClickSeconds = 0.3f;

bool PointerLive(Object* object)
{
    return Object::op_Implicit(object).IsTrue();
}

// Compares with a tolerance, so a tiny remainder on an axis counts as no input.
bool NearZero(float value)
{
    return Mathf::NearlyEqual(value, 0.0f).IsTrue();
}

// Left squared to save the root; callers compare it with zero or with a squared limit.
float SquaredLength(Vector2 v)
{
    return v.x * v.x + v.y * v.y;
}

// The event system is bound when the module is enabled, so the steps that come through here need
// an enabled module.
EventSystem* SystemOf(InputModuleBase* module)
{
    return mr::CheckNull(module->eventSystem);
}

// Addresses the one object given, without climbing to its parents; events that may be taken by a
// parent go through ExecuteUpHierarchy instead.
void Send(GameObject* target, EventRecordBase* record, UIEventKind kind)
{
    EventExecution::Execute(target, record, kind);
}

Vector2 MousePosition2D()
{
    const Vector3 p = Input::GetMousePosition();
    return Vector2(p.x, p.y);
}
}  // namespace

// --- MouseStateRecord ---

MouseStateRecord* MouseStateRecord::New()
{
    MouseStateRecord* state = mr::New<MouseStateRecord>();
    state->slots = mr::New<System::Collections::Generic::List<MouseButtonSlot*>>();
    return state;
}

// Makes the slot on the first request, so the result is never null and each button has at most one
// slot. A new slot says Unchanged and has no record until StoreButtonFrame gives it one.
MouseButtonSlot* MouseStateRecord::GetButtonSlot(PointerButton button)
{
    for (int32_t i = 0; i < slots->size; ++i)
        if (slots->items->Data()[i]->button == button)
            return slots->items->Data()[i];
    MouseButtonSlot* slot = mr::New<MouseButtonSlot>();
    slot->button = button;
    slot->state = ButtonFrameState::Unchanged;
    slots->Add(slot);
    return slot;
}

// Overwrites the slot in place: a slot pointer kept from an earlier frame shows the newest state.
void MouseStateRecord::StoreButtonFrame(PointerButton button, ButtonFrameState state, PointerEventRecord* record)
{
    MouseButtonSlot* slot = GetButtonSlot(button);
    slot->state = state;
    slot->record = record;
}

::Bool MouseStateRecord::AnyButtonPressed()
{
    // Looks only at slots made so far, so the answer is false before the first mouse state has
    // been stored.
    for (int32_t i = 0; i < slots->size; ++i)
        if (slots->items->Data()[i]->WasPressed().IsTrue())
            return ::Bool::From(true);
    return ::Bool::From(false);
}

::Bool MouseStateRecord::AnyButtonReleased()
{
    for (int32_t i = 0; i < slots->size; ++i)
        if (slots->items->Data()[i]->WasReleased().IsTrue())
            return ::Bool::From(true);
    return ::Bool::From(false);
}

// --- PointerModuleBase ---

PointerModuleBaseVTable PointerModuleBase::MakeTable()
{
    PointerModuleBaseVTable table = {};
    // The copy has to come before the assignments below, because IsPointerOverObject is one of the
    // copied entries and would be overwritten. Process keeps the base's entry until a concrete
    // module sets its own.
    static_cast<InputModuleBaseVTable&>(table) = kInputModuleBaseTable;
    table.IsPointerOverObject = &IsPointerOverObjectPointer;
    table.GetMouseState = &GetMouseStateBase;
    table.TrackPointerMove = &TrackPointerMoveBase;
    table.TrackPointerDrag = &TrackPointerDragBase;
    return table;
}

void PointerModuleBase::Construct(ManagedObject* self)
{
    // The base part comes first, as it makes the raycast cache that the record refreshes fill. The
    // constructors of both concrete modules start with this one.
    InputModuleBase::Construct(self);
    PointerModuleBase* module = static_cast<PointerModuleBase*>(self);
    module->pointerRecords = mr::New<PointerRecordMap>();
    module->mouseState = MouseStateRecord::New();
}

// Null comes back only for an unknown id with create false. The created flag matters to callers: a
// new touch record counts as a press, and a new mouse record must be given a position before its
// first delta.
PointerEventRecord* PointerModuleBase::GetPointerRecord(int32_t id, bool create, bool& created)
{
    // Set on every path, since callers pass one variable to several calls in a row.
    created = false;
    PointerEventRecord* record = nullptr;
    if (pointerRecords->TryGetValue(id, record).IsTrue() || !create)
        return record;
    record = PointerEventRecord::New(SystemOf(this));
    record->pointerId = id;
    pointerRecords->Add(id, record);
    created = true;
    return record;
}

// A pure lookup. Finger ids are found only from the first sight of the touch to its release, the
// mouse ids from the first GetMouseState on, until ReleaseAllPointers clears them all.
PointerEventRecord* PointerModuleBase::GetLastPointerRecord(int32_t id)
{
    bool created = false;
    return GetPointerRecord(id, false, created);
}

void PointerModuleBase::RemovePointerRecord(PointerEventRecord* record)
{
    // The record's own id is the key, so it must not change while the record is in the map.
    pointerRecords->Remove(record->pointerId);
}

PointerEventRecord* PointerModuleBase::GetTouchPointerRecord(const Touch& touch, bool& pressed, bool& released)
{
    bool created = false;
    PointerEventRecord* record = GetPointerRecord(touch.m_FingerId, true, created);
    record->Reset();
    // A touch without a record counts as pressed whatever its phase, so one whose beginning was
    // not seen still gets its press. If it is first seen as Ended, both flags are set and a whole
    // tap runs in one frame.
    pressed = created || touch.m_Phase == TouchPhase::Began;
    released = touch.m_Phase == TouchPhase::Canceled || touch.m_Phase == TouchPhase::Ended;
    if (created)
        record->position = touch.m_Position;
    // Needs the old position, so it comes before the position is overwritten: from (160, 240) to
    // (170, 240) gives (10, 0). A press starts from zero.
    record->delta = pressed ? Vector2(0.0f, 0.0f) : touch.m_Position - record->position;
    record->position = touch.m_Position;
    record->button = PointerButton::Left;
    // The raycast reads the record's position, which is why it follows the update.
    SystemOf(this)->CollectRaycastHits(record, raycastResultCache);
    record->pointerCurrentRaycast = FindFirstValidHit(raycastResultCache);
    // One cache serves all pointers. It is emptied once the hit has been copied out, so the next
    // pointer does not find this one's results.
    raycastResultCache->Clear();
    return record;
}

// Copies only what the buttons of one mouse have in common. Pressed and dragged objects, click
// count and press position stay apart, so each button keeps its own press and drag.
void PointerModuleBase::CopyPointerState(PointerEventRecord* from, PointerEventRecord* to)
{
    to->position = from->position;
    to->delta = from->delta;
    to->scrollAmount = from->scrollAmount;
    to->pointerCurrentRaycast = from->pointerCurrentRaycast;
    to->enteredObject = from->enteredObject;
}

// The edges are asked separately because a quick click can have both in one frame; reporting only
// one would lose the press or the release.
ButtonFrameState PointerModuleBase::ButtonFrameStateOf(int32_t button)
{
    const bool down = Input::GetMouseButtonDown(button).IsTrue();
    const bool up = Input::GetMouseButtonUp(button).IsTrue();
    if (down && up)
        return ButtonFrameState::PressedAndReleased;
    if (down)
        return ButtonFrameState::Pressed;
    if (up)
        return ButtonFrameState::Released;
    return ButtonFrameState::Unchanged;
}

// Only the left record reads the position and raycasts; right and middle copy the outcome, so the
// three agree on what is under the mouse for the price of one raycast.
MouseStateRecord* PointerModuleBase::GetMouseStateBase(PointerModuleBase* self, int32_t)
{
    bool created = false;
    PointerEventRecord* left = self->GetPointerRecord(kMouseLeftId, true, created);
    left->Reset();
    const Vector2 mouse = MousePosition2D();
    // Makes the first delta zero; otherwise it would be the distance from wherever a new record
    // starts.
    if (created)
        left->position = mouse;
    if (Cursor::get_lockState() == 1)
    {
        // In this lock state the pointer is parked off the screen, where it hits nothing, and the
        // zero delta keeps the drag step from running.
        left->position = Vector2(-1.0f, -1.0f);
        left->delta = Vector2(0.0f, 0.0f);
    }
    else
    {
        left->delta = mouse - left->position;
        left->position = mouse;
    }
    left->scrollAmount = Input::GetMouseScrollDelta();
    left->button = PointerButton::Left;
    SystemOf(self)->CollectRaycastHits(left, self->raycastResultCache);
    left->pointerCurrentRaycast = FindFirstValidHit(self->raycastResultCache);
    self->raycastResultCache->Clear();

    PointerEventRecord* right = self->GetPointerRecord(kMouseRightId, true, created);
    // Has to follow the raycast above, or the copies would carry the hit of the frame before.
    CopyPointerState(left, right);
    right->button = PointerButton::Right;
    PointerEventRecord* middle = self->GetPointerRecord(kMouseMiddleId, true, created);
    CopyPointerState(left, middle);
    middle->button = PointerButton::Middle;

    self->mouseState->StoreButtonFrame(PointerButton::Left, ButtonFrameStateOf(0), left);
    self->mouseState->StoreButtonFrame(PointerButton::Right, ButtonFrameStateOf(1), right);
    self->mouseState->StoreButtonFrame(PointerButton::Middle, ButtonFrameStateOf(2), middle);
    return self->mouseState;
}

::Bool PointerModuleBase::PassesDragThreshold(Vector2 pressPosition, Vector2 position, float threshold, ::Bool applyThreshold)
{
    // Without a threshold a drag begins at the first movement.
    if (!applyThreshold.IsTrue())
        return ::Bool::From(true);
    // Both sides are squared and the limit itself passes: with a threshold of 5, a move of (3, 4)
    // gives 9 + 16 = 25 and starts the drag.
    return ::Bool::From(SquaredLength(pressPosition - position) >= threshold * threshold);
}

void PointerModuleBase::TrackPointerMoveBase(PointerModuleBase* self, PointerEventRecord* record)
{
    // With nothing under the pointer the target is null, which exits everything hovered.
    UpdateHoverTarget(record, record->pointerCurrentRaycast.m_GameObject);
}

void PointerModuleBase::TrackPointerDragBase(PointerModuleBase* self, PointerEventRecord* record)
{
    // A pointer that stands still sends nothing, even in the middle of a drag.
    if (!(SquaredLength(record->delta) > 0.0f))
        return;
    // The distance runs from where the press began, not from the last frame, so slow moves add up:
    // at 2 pixels a frame and a threshold of 5, the third frame begins the drag with 6.
    if (record->draggedObject != nullptr && !record->isDragging.IsTrue() &&
        PassesDragThreshold(record->pressStartPosition, record->position,
                            static_cast<float>(SystemOf(self)->dragThresholdPixels), record->applyDragThreshold)
            .IsTrue())
    {
        Send(record->draggedObject, record, UIEventKind::DragBegin);
        // Set after the event, so a DragBegin receiver still sees the record as not dragging. The
        // next block then sends the first Drag in the same frame.
        record->isDragging = ::Bool::From(true);
    }
    if (record->isDragging.IsTrue() && record->draggedObject != nullptr)
    {
        // Once something other than the pressed object is dragged, the press is over: its object
        // gets PointerUp now, and the cleared fields keep the release from clicking it. When both
        // are the same object the press goes on and can still click.
        if (record->pressedObject != record->draggedObject)
        {
            Send(record->pressedObject, record, UIEventKind::PointerUp);
            record->clickEligible = ::Bool::From(false);
            record->set_pressedObject(nullptr);
            record->rawPressedObject = nullptr;
        }
        Send(record->draggedObject, record, UIEventKind::Drag);
    }
}

// Keeps the selection only when the press lands on the selected object or on something whose
// Select handler it is. A press anywhere else, empty space included, deselects.
void PointerModuleBase::DropSelectionIfElsewhere(GameObject* object, PointerEventRecord* record)
{
    GameObject* handler = EventExecution::FindHandlingAncestor(object, UIEventKind::Select);
    EventSystem* system = SystemOf(this);
    if (handler != system->currentSelectedObject)
        system->SetSelectedObject(nullptr, record);
}

void PointerModuleBase::ReleaseAllPointers()
{
    EventRecordBase* base = GetBaseEventRecord();
    // Walks the map's raw entries, where removed records leave gaps, hence the test for use.
    for (int32_t i = 0; i < pointerRecords->get_EntryCount(); ++i)
        if (pointerRecords->IsEntryUsed(i))
            UpdateHoverTarget(pointerRecords->values->Data()[i], nullptr);
    // Cleared only after the exits, which need the records. A finger still down afterwards gets a
    // new record and so counts as pressed again.
    pointerRecords->Clear();
    SystemOf(this)->SetSelectedObject(nullptr, base);
}

::Bool PointerModuleBase::IsPointerOverObjectPointer(InputModuleBase* self, int32_t pointerId)
{
    PointerEventRecord* record = static_cast<PointerModuleBase*>(self)->GetLastPointerRecord(pointerId);
    // An id without a record answers false, just like a pointer over nothing.
    return ::Bool::From(record != nullptr && record->enteredObject != nullptr);
}

// Starts a press on whatever the last raycast hit. Touches pass updateHover as true, because a
// finger hovers over nothing before it lands and Enter must come before Down; the mouse passes
// false and has its hover updated after the buttons.
void PointerModuleBase::PressPointer(PointerEventRecord* record, bool updateHover)
{
    GameObject* over = record->pointerCurrentRaycast.m_GameObject;
    record->clickEligible = ::Bool::From(true);
    record->delta = Vector2(0.0f, 0.0f);
    record->isDragging = ::Bool::From(false);
    record->applyDragThreshold = ::Bool::From(true);
    // The start point of the drag threshold; it stays fixed until the next press.
    record->pressStartPosition = record->position;
    record->pointerPressRaycast = record->pointerCurrentRaycast;
    // Deselects before PointerDown goes out, so a receiver that selects itself in response keeps
    // that selection.
    DropSelectionIfElsewhere(over, record);
    if (updateHover && record->enteredObject != over)
    {
        UpdateHoverTarget(record, over);
        record->enteredObject = over;
    }
    GameObject* target = EventExecution::ExecuteUpHierarchy(over, record, UIEventKind::PointerDown);
    // An object that takes clicks but not presses becomes the pressed object all the same; without
    // this the release could not match it with its click handler.
    if (target == nullptr)
        target = EventExecution::FindHandlingAncestor(over, UIEventKind::PointerClick);
    const float now = Time::get_unscaledTime();
    if (target == record->lastPressedObject)
    {
        // With the previous press 0.28 s ago a count of 1 becomes 2; with 0.32 s it starts again
        // at 1. A different target restarts it whatever the time.
        record->consecutiveClicks = now - record->lastClickTime < kDoubleClickSeconds ? record->consecutiveClicks + 1 : 1;
        record->lastClickTime = now;
    }
    else
    {
        record->consecutiveClicks = 1;
    }
    record->set_pressedObject(target);
    // The object actually hit, while the pressed object may be a parent of it that took the event.
    record->rawPressedObject = over;
    record->lastClickTime = now;
    // Chosen once for the whole press, so a drag stays with its object after the pointer leaves
    // it. DragPrepare goes out now, whether or not the pointer ever moves far enough to drag.
    record->draggedObject = EventExecution::FindHandlingAncestor(over, UIEventKind::Drag);
    if (record->draggedObject != nullptr)
        Send(record->draggedObject, record, UIEventKind::DragPrepare);
}

// The order is Up, then Click or Drop, then DragEnd. Receivers of the first three still see the
// pressed and dragged objects in the record; DragEnd comes after the press has been cleared.
void PointerModuleBase::ReleasePointer(PointerEventRecord* record)
{
    GameObject* over = record->pointerCurrentRaycast.m_GameObject;
    Send(record->pressedObject, record, UIEventKind::PointerUp);
    GameObject* clickHandler = EventExecution::FindHandlingAncestor(over, UIEventKind::PointerClick);
    // A click needs the release over the object that was pressed, so sliding from one button to
    // another clicks neither. Dragging an object and releasing over it clicks it, and then no Drop
    // is sent.
    if (record->pressedObject == clickHandler && record->clickEligible.IsTrue())
        Send(record->pressedObject, record, UIEventKind::PointerClick);
    else if (record->draggedObject != nullptr && record->isDragging.IsTrue())
        EventExecution::ExecuteUpHierarchy(over, record, UIEventKind::Drop);
    record->clickEligible = ::Bool::From(false);
    record->set_pressedObject(nullptr);
    record->rawPressedObject = nullptr;
    if (record->draggedObject != nullptr && record->isDragging.IsTrue())
        Send(record->draggedObject, record, UIEventKind::DragEnd);
    // Cleared last, since the DragEnd above depends on both fields.
    record->isDragging = ::Bool::From(false);
    record->draggedObject = nullptr;
}

void PointerModuleBase::HandleTouchPressAndRelease(PointerEventRecord* record, bool pressed, bool released)
{
    // The press runs before the release, so a touch that has both in one frame still gives a
    // complete tap.
    if (pressed)
        PressPointer(record, true);
    if (released)
    {
        ReleasePointer(record);
        // A lifted finger hovers over nothing, so the object it was over gets its exit here; the
        // tracking step is skipped for released touches.
        EventExecution::ExecuteUpHierarchy(record->enteredObject, record, UIEventKind::PointerExit);
        record->enteredObject = nullptr;
    }
}

void PointerModuleBase::ProcessTouchList()
{
    for (int32_t i = 0; i < Input::get_touchCount(); ++i)
    {
        const Touch touch = Input::GetTouch(i);
        // Skipped before a record is made, so indirect touches send no pointer events at all.
        if (touch.m_Type == TouchType::Indirect)
            continue;
        bool pressed = false;
        bool released = false;
        PointerEventRecord* record = GetTouchPointerRecord(touch, pressed, released);
        HandleTouchPressAndRelease(record, pressed, released);
        if (!released)
        {
            TrackPointerMove(record);
            TrackPointerDrag(record);
        }
        else
        {
            // The finger's next touch then starts without a click count or hover from this one.
            RemovePointerRecord(record);
        }
    }
}

// --- StandaloneInputModule ---

namespace
{
void StandaloneTick(InputModuleBase* self)
{
    StandaloneInputModule* module = static_cast<StandaloneInputModule*>(self);
    // The old value has to be saved before the new one is read. StandaloneShouldActivate takes a
    // difference between the two as a sign that the mouse is in use.
    module->lastMousePosition = module->mousePosition;
    module->mousePosition = MousePosition2D();
}

::Bool StandaloneSupported(InputModuleBase* self)
{
    StandaloneInputModule* module = static_cast<StandaloneInputModule*>(self);
    return ::Bool::From(module->forceModuleActive.IsTrue() || Input::get_mousePresent().IsTrue() ||
                        Input::get_touchSupported().IsTrue());
}

::Bool StandaloneShouldActivate(InputModuleBase* self)
{
    StandaloneInputModule* module = static_cast<StandaloneInputModule*>(self);
    if (!InputModuleBase::ShouldActivateBase(self).IsTrue())
        return ::Bool::From(false);
    // Every question is asked, in this order, each time.
    bool activate = module->forceModuleActive.IsTrue();
    activate |= Input::GetButtonDown(module->submitButtonName).IsTrue();
    activate |= Input::GetButtonDown(module->cancelButtonName).IsTrue();
    activate |= !NearZero(Input::GetAxisRaw(module->horizontalAxisName));
    activate |= !NearZero(Input::GetAxisRaw(module->verticalAxisName));
    // Compared exactly, so the smallest mouse movement between two ticks is enough.
    activate |= SquaredLength(module->mousePosition - module->lastMousePosition) > 0.0f;
    activate |= Input::GetMouseButtonDown(0).IsTrue();
    activate |= Input::get_touchCount() > 0;
    return ::Bool::From(activate);
}

void StandaloneActivate(InputModuleBase* self)
{
    StandaloneInputModule* module = static_cast<StandaloneInputModule*>(self);
    module->mousePosition = MousePosition2D();
    // Both positions start equal, so mouse travel from before the activation does not count as
    // movement.
    module->lastMousePosition = module->mousePosition;
    EventSystem* system = SystemOf(module);
    // An existing selection is kept; the first selected object is only the fallback, so navigation
    // has somewhere to start.
    GameObject* select = system->currentSelectedObject;
    if (select == nullptr)
        select = system->firstSelectedObject;
    system->SetSelectedObject(select, module->GetBaseEventRecord());
}

void ReleaseOnDeactivate(InputModuleBase* self)
{
    // The cast holds because only tables of classes derived from PointerModuleBase contain this
    // entry.
    static_cast<PointerModuleBase*>(self)->ReleaseAllPointers();
}

void StandaloneProcess(InputModuleBase* self)
{
    StandaloneInputModule* module = static_cast<StandaloneInputModule*>(self);
    // The selected object goes first. If it uses its update, for instance to take the input
    // itself, the frame sends no move, submit or cancel; a used move likewise holds back submit
    // and cancel.
    bool used = module->SendSelectedUpdate().IsTrue();
    if (SystemOf(module)->navigationEventsEnabled.IsTrue())
    {
        if (!used)
            used = module->SendNavigationMove().IsTrue();
        if (!used)
            module->SendSubmitAndCancel();
    }
    // Touches run in every frame, whatever navigation did. The mouse gets its turn only when there
    // are none, so a single frame never handles both.
    if (!module->ProcessTouches().IsTrue() && Input::get_mousePresent().IsTrue())
        module->ProcessMouse(0);
}

// Entries not named here, such as GetMouseState and the two tracking steps, stay those of
// MakeTable.
const PointerModuleBaseVTable kStandaloneTable = [] {
    PointerModuleBaseVTable table = PointerModuleBase::MakeTable();
    table.TickModule = &StandaloneTick;
    table.IsSupported = &StandaloneSupported;
    table.ShouldActivate = &StandaloneShouldActivate;
    table.Activate = &StandaloneActivate;
    table.Deactivate = &ReleaseOnDeactivate;
    table.Process = &StandaloneProcess;
    return table;
}();
}  // namespace

void StandaloneInputModule::Construct(ManagedObject* self)
{
    // Must run first: it creates the record map and mouse state that all processing relies on.
    PointerModuleBase::Construct(self);
    StandaloneInputModule* module = static_cast<StandaloneInputModule*>(self);
    module->horizontalAxisName = mr::StringFromUtf8("Horizontal");
    module->verticalAxisName = mr::StringFromUtf8("Vertical");
    module->submitButtonName = mr::StringFromUtf8("Submit");
    module->cancelButtonName = mr::StringFromUtf8("Cancel");
    // At 10 a second a held direction repeats every 0.1 s, once the first repeat has waited out
    // the 0.5 s below.
    module->actionsPerSecond = 10.0f;
    module->repeatDelaySeconds = 0.5f;
}

::Bool StandaloneInputModule::ProcessTouches()
{
    ProcessTouchList();
    // Counts every touch, including indirect ones that ProcessTouchList passed over, so those keep
    // the mouse out as well.
    return ::Bool::From(Input::get_touchCount() > 0);
}

void StandaloneInputModule::ProcessMouse(int32_t)
{
    MouseStateRecord* state = GetMouseState();
    MouseButtonSlot* left = state->GetButtonSlot(PointerButton::Left);
    // Buttons come before hover and drag, so a drag step sees the press or release of this very
    // frame.
    HandleMouseButton(left);
    TrackPointerMove(left->record);
    TrackPointerDrag(left->record);
    // These records get no move step: hover is followed through the left one. Each can still drag
    // on its own.
    for (PointerButton button : {PointerButton::Right, PointerButton::Middle})
    {
        MouseButtonSlot* slot = state->GetButtonSlot(button);
        HandleMouseButton(slot);
        TrackPointerDrag(slot->record);
    }
    PointerEventRecord* record = left->record;
    // Scrolling is read from the left record alone, so one turn of the wheel is sent once and not
    // per button.
    if (!NearZero(SquaredLength(record->scrollAmount)))
    {
        GameObject* target = EventExecution::FindHandlingAncestor(record->pointerCurrentRaycast.m_GameObject, UIEventKind::Scroll);
        EventExecution::ExecuteUpHierarchy(target, record, UIEventKind::Scroll);
    }
}

void StandaloneInputModule::HandleMouseButton(MouseButtonSlot* slot)
{
    PointerEventRecord* record = slot->record;
    GameObject* over = record->pointerCurrentRaycast.m_GameObject;
    if (slot->WasPressed().IsTrue())
        PressPointer(record, false);
    if (slot->WasReleased().IsTrue())
    {
        ReleasePointer(record);
        // The hover can still be that of the frame before, as buttons are handled ahead of the
        // move step. Going through null exits the whole old chain, shared parents included, and
        // then enters the new one from scratch.
        if (over != record->enteredObject)
        {
            UpdateHoverTarget(record, nullptr);
            UpdateHoverTarget(record, over);
        }
    }
}

::Bool StandaloneInputModule::SendSelectedUpdate()
{
    EventSystem* system = SystemOf(this);
    if (system->currentSelectedObject == nullptr)
        return ::Bool::From(false);
    // The module has one base record, reset at each request, so the used flag returned below comes
    // from this event alone.
    EventRecordBase* record = GetBaseEventRecord();
    Send(system->currentSelectedObject, record, UIEventKind::SelectedUpdate);
    return record->IsUsed();
}

Vector2 StandaloneInputModule::ReadRawMoveVector()
{
    Vector2 move(Input::GetAxisRaw(horizontalAxisName), Input::GetAxisRaw(verticalAxisName));
    // On the frame of a button press an axis may have barely moved. Snapping 0.3 to 1 and -0.2 to
    // -1 lifts it over the dead zone, so a short press still navigates; 0 stays 0.
    auto snap = [](float v) { return v < 0.0f ? -1.0f : (v > 0.0f ? 1.0f : 0.0f); };
    if (Input::GetButtonDown(horizontalAxisName).IsTrue())
        move.x = snap(move.x);
    if (Input::GetButtonDown(verticalAxisName).IsTrue())
        move.y = snap(move.y);
    return move;
}

::Bool StandaloneInputModule::SendNavigationMove()
{
    const float now = Time::get_unscaledTime();
    const Vector2 move = ReadRawMoveVector();
    if (NearZero(move.x) && NearZero(move.y))
    {
        // Letting go ends the series, so the next push counts as a first move.
        consecutiveMoveCount = 0;
        return ::Bool::From(false);
    }
    // A fresh press goes through at once; the waits below concern only directions that are held.
    bool allow = Input::GetButtonDown(horizontalAxisName).IsTrue() || Input::GetButtonDown(verticalAxisName).IsTrue();
    // True for less than a quarter turn from the last move: (1, 0) and (1, 1) give 1, while (1, 0)
    // and (0, 1) give 0 and count as a turn.
    const bool similar = Vector2::Dot(move, lastMoveVector) > 0.0f;
    if (!allow)
    {
        // Only the first repeat waits the long delay. With the defaults, a move at 1.0 s repeats
        // after 1.5 s and then after every further 0.1 s. A turn waits just the short interval.
        if (similar && consecutiveMoveCount == 1)
            allow = now > previousActionTime + repeatDelaySeconds;
        else
            allow = now > previousActionTime + 1.0f / actionsPerSecond;
    }
    if (!allow)
        return ::Bool::From(false);
    AxisEventRecord* data = GetAxisEventRecord(move.x, move.y, 0.6f);
    if (data->direction != NavigationDirection::None)
    {
        Send(SystemOf(this)->currentSelectedObject, data, UIEventKind::Move);
        // After a turn the count becomes 1 again, so the new direction also waits the long delay
        // before it repeats.
        if (!similar)
            consecutiveMoveCount = 0;
        ++consecutiveMoveCount;
        previousActionTime = now;
        lastMoveVector = move;
    }
    else
    {
        // A push too weak for a direction, such as (0.3, 0.2), sends nothing and ends the series
        // like a release.
        consecutiveMoveCount = 0;
    }
    return data->IsUsed();
}

::Bool StandaloneInputModule::SendSubmitAndCancel()
{
    EventSystem* system = SystemOf(this);
    if (system->currentSelectedObject == nullptr)
        return ::Bool::From(false);
    EventRecordBase* record = GetBaseEventRecord();
    if (Input::GetButtonDown(submitButtonName).IsTrue())
        Send(system->currentSelectedObject, record, UIEventKind::Submit);
    // Both events can go out in one frame on the same record, so the flag returned tells that at
    // least one was used. The selection is read again, as a Submit receiver may have changed it.
    if (Input::GetButtonDown(cancelButtonName).IsTrue())
        Send(system->currentSelectedObject, record, UIEventKind::Cancel);
    return record->IsUsed();
}

// --- TouchInputModule ---

namespace
{
void TouchTick(InputModuleBase* self)
{
    TouchInputModule* module = static_cast<TouchInputModule*>(self);
    module->lastMousePosition = module->mousePosition;
    module->mousePosition = MousePosition2D();
}

::Bool TouchSupported(InputModuleBase* self)
{
    return ::Bool::From(static_cast<TouchInputModule*>(self)->forceModuleActive.IsTrue() ||
                        Input::get_touchSupported().IsTrue());
}

::Bool TouchShouldActivate(InputModuleBase* self)
{
    TouchInputModule* module = static_cast<TouchInputModule*>(self);
    if (!InputModuleBase::ShouldActivateBase(self).IsTrue())
        return ::Bool::From(false);
    // Forcing skips the questions about input but not the base's check that the module is enabled
    // and active.
    if (module->forceModuleActive.IsTrue())
        return ::Bool::From(true);
    if (module->UsesMouseAsTouch().IsTrue())
    {
        // Without touch support the mouse has to announce itself, by a press or by moving since
        // the last tick.
        const bool down = Input::GetMouseButtonDown(0).IsTrue();
        const bool moved = SquaredLength(module->mousePosition - module->lastMousePosition) > 0.0f;
        return ::Bool::From(down || moved);
    }
    return ::Bool::From(Input::get_touchCount() > 0);
}

void TouchProcess(InputModuleBase* self)
{
    TouchInputModule* module = static_cast<TouchInputModule*>(self);
    if (module->UsesMouseAsTouch().IsTrue())
        module->ProcessMouseAsTouch();
    else
        module->ProcessTouchList();
}

// Activate is not replaced, so unlike the standalone module this one selects nothing when it
// becomes current.
const PointerModuleBaseVTable kTouchTable = [] {
    PointerModuleBaseVTable table = PointerModuleBase::MakeTable();
    table.TickModule = &TouchTick;
    table.IsSupported = &TouchSupported;
    table.ShouldActivate = &TouchShouldActivate;
    table.Deactivate = &ReleaseOnDeactivate;
    table.Process = &TouchProcess;
    return table;
}();
}  // namespace

void TouchInputModule::Construct(ManagedObject* self)
{
    PointerModuleBase::Construct(self);
}

::Bool TouchInputModule::UsesMouseAsTouch()
{
    // Asked anew at each call, so the choice between mouse and touches is not stored.
    return ::Bool::From(!Input::get_touchSupported().IsTrue());
}

void TouchInputModule::ProcessMouseAsTouch()
{
    MouseButtonSlot* left = GetMouseState()->GetButtonSlot(PointerButton::Left);
    PointerEventRecord* record = left->record;
    if (left->WasPressed().IsTrue())
        record->delta = Vector2(0.0f, 0.0f);
    // The mouse follows the rules of a finger here: Enter comes with the press and Exit with the
    // release.
    HandleTouchPressAndRelease(record, left->WasPressed().IsTrue(), left->WasReleased().IsTrue());
    // Hover and drag are followed only while the button is held, so moving the mouse without it
    // enters nothing.
    if (Input::GetMouseButton(0).IsTrue())
    {
        TrackPointerMove(record);
        TrackPointerDrag(record);
    }
}

void AddPointerModuleClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<ButtonFrameState>();
    assembly.Add<MouseButtonSlot>();
    assembly.Add<System::Collections::Generic::List<MouseButtonSlot*>>();
    assembly.Add<MouseStateRecord>();
    // The map and the list above are added by their own types, since the modules create both
    // through mr::New.
    assembly.Add<PointerRecordMap>();
    assembly.Add<PointerModuleBase>();
    assembly.Add<StandaloneInputModule>();
    assembly.Add<TouchInputModule>();
}

// The tables sit in unnamed namespaces; these functions hand their addresses to the type
// definitions below.
const PointerModuleBaseVTable* StandaloneModuleTable()
{
    return &kStandaloneTable;
}
const PointerModuleBaseVTable* TouchModuleTable()
{
    return &kTouchTable;
}
const PointerModuleBaseVTable* PointerModuleTable()
{
    // Built on the first call and kept. The class is abstract, so Process here is still the base's
    // entry.
    static const PointerModuleBaseVTable table = PointerModuleBase::MakeTable();
    return &table;
}
}  // namespace QuarnEngine::UI

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::ButtonFrameState)
{
    builder.Name("QuarnEngine.UI", "ButtonFrameState").Attributes(kTypeAttrPublic | kTypeAttrSealed);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::MouseButtonSlot)
{
    typedef QuarnEngine::UI::MouseButtonSlot S;
    builder.Name("QuarnEngine.UI", "MouseButtonSlot").Attributes(kTypeAttrPublic);
    builder.Field("button", &S::button).Field("state", &S::state).Field("record", &S::record);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::MouseStateRecord)
{
    typedef QuarnEngine::UI::MouseStateRecord M;
    builder.Name("QuarnEngine.UI", "MouseStateRecord").Attributes(kTypeAttrPublic);
    builder.Field("slots", &M::slots);
    builder.Method("GetButtonSlot", &M::GetButtonSlot).Method("StoreButtonFrame", &M::StoreButtonFrame);
    builder.Method("AnyButtonPressed", &M::AnyButtonPressed).Method("AnyButtonReleased", &M::AnyButtonReleased);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::PointerModuleBase)
{
    typedef QuarnEngine::UI::PointerModuleBase P;
    typedef QuarnEngine::UI::PointerModuleBaseVTable V;
    builder.Name("QuarnEngine.UI", "PointerModuleBase").Base<QuarnEngine::UI::InputModuleBase>().Attributes(kTypeAttrPublic | kTypeAttrAbstract);
    builder.VTable(QuarnEngine::UI::PointerModuleTable());
    builder.Field("pointerRecords", &P::pointerRecords).Field("mouseState", &P::mouseState);
    // Called through the table, so a derived class that replaces one of these three changes the
    // shared steps as well.
    builder.Virtual("GetMouseState", &V::GetMouseState, kMethodAttrFamily);
    builder.Virtual("TrackPointerMove", &V::TrackPointerMove, kMethodAttrFamily);
    builder.Virtual("TrackPointerDrag", &V::TrackPointerDrag, kMethodAttrFamily);
    builder.Method("RemovePointerRecord", &P::RemovePointerRecord, kMethodAttrFamily);
    builder.Method("ReleaseAllPointers", &P::ReleaseAllPointers, kMethodAttrFamily);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::StandaloneInputModule)
{
    typedef QuarnEngine::UI::StandaloneInputModule S;
    builder.Name("QuarnEngine.UI", "StandaloneInputModule").Base<QuarnEngine::UI::PointerModuleBase>().Attributes(kTypeAttrPublic);
    builder.ClassAttribute<QuarnEngine::ComponentMenuAttribute>("Event/Standalone Input Module", 0);
    builder.VTable(QuarnEngine::UI::StandaloneModuleTable());
    builder.Constructor(&S::Construct);
    // The first five fields carry no SerializeField: they are working state of the running module,
    // not settings.
    builder.Field("previousActionTime", &S::previousActionTime).Field("lastMoveVector", &S::lastMoveVector);
    builder.Field("consecutiveMoveCount", &S::consecutiveMoveCount).Field("lastMousePosition", &S::lastMousePosition);
    builder.Field("mousePosition", &S::mousePosition);
    // The string, not the C++ member name, is what serialized data is matched by. The member can
    // be renamed freely, but a changed string would lose stored settings.
    builder.Field("m_HorizontalAxis", &S::horizontalAxisName).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_VerticalAxis", &S::verticalAxisName).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_SubmitButton", &S::submitButtonName).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_CancelButton", &S::cancelButtonName).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_InputActionsPerSecond", &S::actionsPerSecond).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_RepeatDelay", &S::repeatDelaySeconds).Attribute<QuarnEngine::SerializeField>();
    // Data stored under the former name still loads into this field.
    builder.Field("m_ForceModuleActive", &S::forceModuleActive)
        .Attribute<QuarnEngine::SerializeField>()
        .Attribute<QuarnEngine::Serialization::FormerlySerializedAsAttribute>("m_AllowActivationOnMobileDevice");
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::TouchInputModule)
{
    typedef QuarnEngine::UI::TouchInputModule T;
    builder.Name("QuarnEngine.UI", "TouchInputModule").Base<QuarnEngine::UI::PointerModuleBase>().Attributes(kTypeAttrPublic);
    builder.ClassAttribute<System::ObsoleteAttribute>(
        "TouchInputModule is no longer required as Touch input is now handled in StandaloneInputModule.");
    builder.ClassAttribute<QuarnEngine::ComponentMenuAttribute>("Event/Touch Input Module", 0);
    builder.VTable(QuarnEngine::UI::TouchModuleTable());
    builder.Constructor(&T::Construct);
    builder.Field("lastMousePosition", &T::lastMousePosition).Field("mousePosition", &T::mousePosition);
    // The former name differs from the standalone module's, so the two attributes cannot be
    // swapped.
    builder.Field("m_ForceModuleActive", &T::forceModuleActive)
        .Attribute<QuarnEngine::SerializeField>()
        .Attribute<QuarnEngine::Serialization::FormerlySerializedAsAttribute>("m_AllowActivationOnStandalone");
}
