/*
 * Keeps a scroll position in 0..1 and shows it by writing the handle's anchors inside the track.
 * Pointer events enter through receiver tables that forward to the class's function table; drags,
 * page jumps and move events then end in Set, which stores the value, redraws through
 * UpdateVisuals and raises the change event if asked. Drawing and dragging need trackRect, which
 * UpdateCachedReferences takes from the handle's parent, so that call precedes drawing on enable
 * and when the handle is replaced. A press and its repeating coroutine share
 * pointerDownNotDragging and repeatRoutine: handlers only clear the flag, and the coroutine ends
 * itself when it next runs. The definitions at the end register the types with the managed
 * runtime.
 */
#include "UI/Controls/Scrollbar.h"

#include <cmath>
#include <string>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Mathf.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRectTransform.h"
#include "ScriptingAPI/ScriptDebug.h"
#include "ScriptingAPI/ScriptingAttributes.h"
#include "UI/Controls/Slider.h"
#include "UI/Graphics/PropertyAssign.h"

namespace QuarnEngine::UI
{
namespace
{
const int32_t kScrollbarDrivesAnchors = 0x0F00;

// Uses the object's own conversion to Bool, not a pointer comparison, so the answer is the
// engine's notion of a live object.
bool ScrollbarAlive(Object* object)
{
    return Object::op_Implicit(object).IsTrue();
}

// Slot is a template argument, so each receiver table gets its own plain function. The call goes
// through the object's table at run time, which lets a derived type that replaces the slot receive
// the event too.
template<void (*const ScrollbarVTable::*Slot)(Scrollbar*, PointerEventRecord*)>
void ScrollbarEntry(ManagedObject* self, PointerEventRecord* record)
{
    Scrollbar* bar = static_cast<Scrollbar*>(self);
    (bar->ScrollbarTable()->*Slot)(bar, record);
}
const DragBeginReceiverVTable kScrollbarBeginTable = {&ScrollbarEntry<&ScrollbarVTable::HandleBeginDrag>};
const DragReceiverVTable kScrollbarDragTable = {&ScrollbarEntry<&ScrollbarVTable::HandleDrag>};
const DragPrepareReceiverVTable kScrollbarPrepareTable = {&ScrollbarEntry<&ScrollbarVTable::HandleInitializePotentialDrag>};
const mr::IteratorVTable kPageRepeatTable = {{}, &ScrollbarPageRepeat::Step};

// The rebuild stages have nothing to do, because UpdateVisuals writes the anchors directly
// whenever something changes. ScrollbarNoRebuildDone fills both completion slots of the element
// table.
void ScrollbarNoRebuild(ManagedObject*, RebuildStage) {}
void ScrollbarNoRebuildDone(ManagedObject*) {}
Transform* ScrollbarElementTransform(ManagedObject* self)
{
    return static_cast<Scrollbar*>(self)->get_transform();
}
::Bool ScrollbarElementDestroyed(ManagedObject* self)
{
    return static_cast<Scrollbar*>(self)->HasLostNativeObject();
}
const IRebuildableElementVTable kScrollbarElementTable = {&ScrollbarNoRebuild, &ScrollbarElementTransform,
                                                          &ScrollbarNoRebuildDone, &ScrollbarNoRebuildDone,
                                                          &ScrollbarElementDestroyed};

void ConstructScrollbar(ManagedObject* self)
{
    Scrollbar::Construct(self);
}
}  // namespace

const ScrollbarVTable kScrollbarTable = [] {
    ScrollbarVTable table = {};
    // The base entries go in first; filling them after the assignments below would overwrite the
    // scrollbar's own handlers.
    Selectable::FillTable(table);
    table.OnEnable = &Scrollbar::OnEnableHook;
    table.OnDisable = &Scrollbar::OnDisableHook;
    table.OnRectTransformDimensionsChange = &Scrollbar::OnRectTransformDimensionsChangeHook;
    table.FindNeighbourLeft = &Scrollbar::FindNeighbourLeftScrollbar;
    table.FindNeighbourRight = &Scrollbar::FindNeighbourRightScrollbar;
    table.FindNeighbourUp = &Scrollbar::FindNeighbourUpScrollbar;
    table.FindNeighbourDown = &Scrollbar::FindNeighbourDownScrollbar;
    table.HandlePointerDown = &Scrollbar::HandlePointerDownScrollbar;
    table.HandlePointerUp = &Scrollbar::HandlePointerUpScrollbar;
    table.HandleMove = &Scrollbar::HandleMoveScrollbar;
    table.HandleBeginDrag = &Scrollbar::HandleBeginDragBase;
    table.HandleDrag = &Scrollbar::HandleDragBase;
    table.HandleInitializePotentialDrag = &Scrollbar::HandleInitializePotentialDragBase;
    return table;
}();

void ScrollbarEvent::ConstructEvent(ManagedObject* self)
{
    static_cast<ScrollbarEvent*>(self)->Construct();
}

void Scrollbar::Construct(ManagedObject* self)
{
    Scrollbar* bar = static_cast<Scrollbar*>(self);
    // The fields get their defaults before the base constructor runs, the order C# uses for field
    // initialisers.
    bar->m_Size = kDefaultSize;
    bar->m_OnValueChanged = static_cast<ScrollbarEvent*>(mr::ObjectNewConstructed(mr::ClassOf<ScrollbarEvent>()));
    bar->dragOffset = Vector2(0.0f, 0.0f);
    Selectable::Construct(self);
}

// --- Properties ---

void Scrollbar::SetHandleRect(RectTransform* value)
{
    if (PropertyAssign::AssignReference(m_HandleRect, value).IsTrue())
    {
        // The track is the new handle's parent, so it must be looked up before drawing. In the
        // other order UpdateVisuals would test the old track, and a first handle would not be
        // placed.
        UpdateCachedReferences();
        UpdateVisuals();
    }
}

void Scrollbar::SetDirection(ControlDirection value)
{
    if (PropertyAssign::AssignValue(m_Direction, value).IsTrue())
        UpdateVisuals();
}

float Scrollbar::GetValue() const
{
    // With fewer than two steps the position is continuous, which also keeps the divisor below
    // from being 0. With 5 steps there are 4 intervals: a stored 0.3 becomes 1.2, rounds to 1 and
    // reads 0.25, while 0.625 becomes 2.5, rounds to the even 2 and reads 0.5.
    if (m_NumberOfSteps < 2)
        return m_Value;
    const float steps = static_cast<float>(m_NumberOfSteps - 1);
    return detail::RoundHalfToEven(m_Value * steps) / steps;
}

void Scrollbar::SetSize(float value)
{
    // The clamp comes before the comparison, so asking for 1.5 when the size is already 1 counts
    // as no change.
    if (PropertyAssign::AssignValue(m_Size, Mathf::ClampUnit(value)).IsTrue())
        UpdateVisuals();
}

void Scrollbar::SetNumberOfSteps(int32_t value)
{
    if (PropertyAssign::AssignValue(m_NumberOfSteps, value).IsTrue())
    {
        // Passing the stored value back in makes Set compare it with its reading under the new
        // count: a stored 0.3 with 5 steps now reads 0.25, so listeners are told 0.25.
        Set(m_Value, ::Bool::From(true));
        // Set returns early when the stored value lies exactly on a new step, yet the handle may
        // still be drawn for the old count. A stored 0.5 reads 0 with 2 steps and 0.5 with 3, so
        // going from 2 to 3 needs this redraw.
        UpdateVisuals();
    }
}

float Scrollbar::GetStepSize() const
{
    // A continuous bar moves by a tenth per move event; 5 steps give 1 / 4 = 0.25, the distance
    // between neighbouring readings of GetValue.
    return m_NumberOfSteps >= 2 ? 1.0f / static_cast<float>(m_NumberOfSteps - 1) : 0.1f;
}

void Scrollbar::SetDirectionAndFlip(ControlDirection direction, ::Bool includeLayouts)
{
    // Kept before SetDirection overwrites the field, since the layout flip needs both the old and
    // the new direction.
    const ControlDirection old = m_Direction;
    SetDirection(direction);
    if (!includeLayouts.IsTrue())
        return;
    detail::SwapAndFlipForDirection(mr::As<RectTransform>(get_transform()), old, m_Direction);
}

// --- Steps ---

void Scrollbar::Set(float input, ::Bool sendEvent)
{
    const float old = m_Value;
    // The clamped input is stored unrounded, so a later change of step count can quantise it
    // afresh. It must be stored before GetValue is called, which reads it. With 5 steps and 0.25
    // stored, an input of 0.3 is kept as 0.3 but still reads 0.25, so nothing is redrawn or
    // raised.
    m_Value = Mathf::ClampUnit(input);
    if (old == GetValue())
        return;
    // The handle is moved before the event goes out, so listeners find it at the new position.
    // They receive the quantised value, not the stored one.
    UpdateVisuals();
    if (sendEvent.IsTrue())
        m_OnValueChanged->Invoke(GetValue());
}

void Scrollbar::UpdateCachedReferences()
{
    // Cleared first, so a missing handle, a handle without a parent or a parent without a
    // RectTransform leaves null. Drawing and dragging take null as nothing to do.
    trackRect = nullptr;
    if (ScrollbarAlive(m_HandleRect))
    {
        Transform* parent = m_HandleRect->GetParent();
        if (parent != nullptr)
            trackRect = parent->GetComponent<RectTransform>();
    }
}

void Scrollbar::UpdateVisuals()
{
    // Released before the track test, so that losing the track also ends the hold on the handle
    // that was driven before.
    driveTracker.Clear();
    if (trackRect == nullptr)
        return;
    driveTracker.Add(this, m_HandleRect, kScrollbarDrivesAnchors);
    // The axis across the bar keeps 0 and 1, so the handle's anchors span the track's full
    // breadth; only the component along the axis is replaced below.
    Vector2 anchorMin(0.0f, 0.0f);
    Vector2 anchorMax(1.0f, 1.0f);
    const int32_t axis = Axis();
    const float value = GetValue();
    // The handle's near edge travels over 1 - size only, so value 1 puts the far edge at the
    // track's end and not beyond it. With size 0.2 and value 0.25, m is 0.2: the anchors are 0.2
    // and 0.4 forwards, or 0.6 and 0.8 reversed.
    const float m = value * (1.0f - m_Size);
    if (Reversed())
    {
        anchorMin.SetComponent(axis, 1.0f - m - m_Size);
        anchorMax.SetComponent(axis, 1.0f - m);
    }
    else
    {
        anchorMin.SetComponent(axis, m);
        anchorMax.SetComponent(axis, m + m_Size);
    }
    m_HandleRect->set_anchorMin(anchorMin);
    m_HandleRect->set_anchorMax(anchorMax);
}

void Scrollbar::UpdateDrag(PointerEventRecord* record)
{
    // Repeats the button and track tests of the drag handler, so the method also holds when called
    // by itself through the runtime.
    if (!IsPrimaryButton(record) || trackRect == nullptr)
        return;
    Vector2 point(0.0f, 0.0f);
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(trackRect, record->position, record->GetPressCamera(), point)
             .IsTrue())
        return;
    const Rect track = trackRect->get_rect();
    // The pointer, measured from the track rect's corner and less the grab offset, is where the
    // centre of the handle should be.
    const Vector2 centre = point - dragOffset - track.GetPosition();
    // Steps back from the centre by half the handle's size to get its near corner. Taking
    // sizeDelta off leaves the part of the size that comes from the anchors, which is the part
    // UpdateVisuals controls.
    const Vector2 corner = centre - (m_HandleRect->get_rect().GetSize() - m_HandleRect->get_sizeDelta()) * 0.5f;
    const float room = (IsHorizontal(m_Direction) ? track.GetWidth() : track.GetHeight()) * (1.0f - m_Size);
    // Not greater than 0 refuses NaN as well; an infinite room gives no
    // position either.
    if (!(room > 0.0f) || !std::isfinite(room))
        return;
    float value;
    // On a track 200 wide with size 0.2 the room is 160. A wanted centre at 60 with an anchored
    // handle 40 wide gives a corner at 40, so the value is 0.25 from left to right and 0.75 from
    // right to left. Positions past either end fall outside 0..1 and are clamped by Set.
    switch (m_Direction)
    {
        case ControlDirection::LeftToRight: value = corner.x / room; break;
        case ControlDirection::RightToLeft: value = 1.0f - corner.x / room; break;
        case ControlDirection::BottomToTop: value = corner.y / room; break;
        case ControlDirection::TopToBottom: value = 1.0f - corner.y / room; break;
        default: return;
    }
    Set(value, ::Bool::From(true));
}

bool Scrollbar::MayDrag(PointerEventRecord* record)
{
    // The common gate for press, drag begin and drag: the bar must be active, interactable and
    // pressed with the primary button.
    return IsActiveAndEnabled().IsTrue() && CanInteract().IsTrue() && IsPrimaryButton(record);
}

System::Collections::IEnumerator* Scrollbar::RepeatPageJump(PointerEventRecord* record)
{
    // Only builds the iterator; no jump happens until the coroutine is started and Step runs.
    ScrollbarPageRepeat* repeat = mr::New<ScrollbarPageRepeat>();
    repeat->owner = this;
    repeat->record = record;
    return static_cast<System::Collections::IEnumerator*>(static_cast<ManagedObject*>(repeat));
}

::Bool ScrollbarPageRepeat::Step(mr::Iterator* self)
{
    ScrollbarPageRepeat* repeat = static_cast<ScrollbarPageRepeat*>(self);
    Scrollbar* bar = repeat->owner;
    // A negative state marks a finished repeat, so further calls do nothing.
    if (repeat->state < 0)
        return ::Bool::From(false);
    // Pointer up and drag begin only clear this flag, so this is where the repeat actually ends.
    if (!bar->pointerDownNotDragging.IsTrue())
    {
        // A newer repeat than this one is stopped with it.
        System::Collections::IEnumerator* running = bar->repeatRoutine;
        bar->repeatRoutine = nullptr;
        // The repeat does not stop itself while it is running; its own end comes from the state
        // and the false result below.
        if (running != nullptr && static_cast<ManagedObject*>(running) != static_cast<ManagedObject*>(repeat))
            bar->StopCoroutine(running);
        repeat->state = -1;
        repeat->current = nullptr;
        return ::Bool::From(false);
    }
    repeat->state = 1;
    PointerEventRecord* record = repeat->record;
    // The position is read from the record on every step, so the repeat pauses while the pointer
    // is over the handle and goes on if it leaves again.
    if (!RectTransformUtility::RectangleContainsScreenPoint(bar->m_HandleRect, record->position, record->GetEnterCamera()).IsTrue())
    {
        Vector2 point(0.0f, 0.0f);
        if (RectTransformUtility::ScreenPointToLocalPointInRectangle(bar->m_HandleRect, record->position,
                                                                     record->GetPressCamera(), point).IsTrue())
        {
            const float side = IsHorizontal(bar->m_Direction) ? point.x : point.y;
            // The jump starts from the quantised value and may overshoot, which Set clamps: with
            // size 0.2, a jump down from 0.1 asks for -0.1 and stores 0.
            bar->Set(side < 0.0f ? bar->GetValue() - bar->m_Size : bar->GetValue() + bar->m_Size, ::Bool::From(true));
        }
    }
    // Yielding this wait spaces the jumps one frame apart; the true result tells the caller that
    // there is more to run.
    repeat->current = mr::New<WaitForEndOfFrame>();
    return ::Bool::From(true);
}

// --- Handlers ---

void Scrollbar::HandleBeginDragBase(Scrollbar* self, PointerEventRecord* record)
{
    // Cleared ahead of the tests, so a page repeat ends even when the drag itself is turned down.
    self->pointerDownNotDragging = ::Bool::From(false);
    if (!self->MayDrag(record) || self->trackRect == nullptr)
        return;
    // With no offset the handle's centre goes to the pointer, which is what a drag begun outside
    // the handle gets. Resetting also drops the offset of the previous drag.
    self->dragOffset = Vector2(0.0f, 0.0f);
    if (RectTransformUtility::RectangleContainsScreenPoint(self->m_HandleRect, record->position, record->GetEnterCamera()).IsTrue())
    {
        Vector2 point(0.0f, 0.0f);
        // The offset is taken from the handle's centre because UpdateDrag solves for the centre.
        // Grabbed 10 units right of centre, the handle keeps that distance and does not jump under
        // the pointer.
        if (RectTransformUtility::ScreenPointToLocalPointInRectangle(self->m_HandleRect, record->position,
                                                                     record->GetPressCamera(), point).IsTrue())
            self->dragOffset = point - self->m_HandleRect->get_rect().GetCenter();
    }
}

void Scrollbar::HandleDragBase(Scrollbar* self, PointerEventRecord* record)
{
    if (self->MayDrag(record) && self->trackRect != nullptr)
        self->UpdateDrag(record);
}

void Scrollbar::HandleInitializePotentialDragBase(Scrollbar* self, PointerEventRecord* record)
{
    (void)self;
    if (record == nullptr)
        mr::RaiseNullReference();
    // Without the threshold the drag can begin on the first movement, so the handle follows small
    // motions as well.
    record->applyDragThreshold = ::Bool::From(false);
}

void Scrollbar::HandlePointerDownScrollbar(Selectable* self, PointerEventRecord* record)
{
    Scrollbar* bar = static_cast<Scrollbar*>(self);
    if (!bar->MayDrag(record))
        return;
    Selectable::HandlePointerDownBase(self, record);
    // The flag and repeatRoutine are both set before the coroutine starts. Step ends the repeat at
    // once if it finds the flag false, and it clears repeatRoutine when it ends.
    bar->pointerDownNotDragging = ::Bool::From(true);
    System::Collections::IEnumerator* repeat = bar->RepeatPageJump(record);
    bar->repeatRoutine = repeat;
    bar->StartCoroutine(repeat);
}

void Scrollbar::HandlePointerUpScrollbar(Selectable* self, PointerEventRecord* record)
{
    Selectable::HandlePointerUpBase(self, record);
    // Cleared for any button and even if the bar has become inactive, so a repeat cannot outlive
    // the press.
    static_cast<Scrollbar*>(self)->pointerDownNotDragging = ::Bool::From(false);
}

void Scrollbar::HandleMoveScrollbar(Selectable* self, AxisEventRecord* record)
{
    Scrollbar* bar = static_cast<Scrollbar*>(self);
    if (record == nullptr)
        mr::RaiseNullReference();
    // A bar that cannot be changed still passes the move to the base handler, so navigation away
    // from it goes on working.
    if (!bar->IsActiveAndEnabled().IsTrue() || !bar->CanInteract().IsTrue())
    {
        Selectable::HandleMoveBase(self, record);
        return;
    }
    const bool horizontal = IsHorizontal(bar->m_Direction);
    const bool reversed = bar->Reversed();
    const float step = bar->GetStepSize();
    const float value = bar->GetValue();
    // A move along the axis changes the value only if no neighbour is found that way; otherwise
    // the base handler navigates. From a continuous 0.5, Left gives 0.4 on a left-to-right bar and
    // 0.6 on a right-to-left one. Stepping past an end is clamped by Set.
    switch (record->direction)
    {
        case NavigationDirection::Left:
            if (horizontal && bar->FindNeighbourLeft() == nullptr)
                bar->Set(reversed ? value + step : value - step, ::Bool::From(true));
            else
                Selectable::HandleMoveBase(self, record);
            break;
        case NavigationDirection::Right:
            if (horizontal && bar->FindNeighbourRight() == nullptr)
                bar->Set(reversed ? value - step : value + step, ::Bool::From(true));
            else
                Selectable::HandleMoveBase(self, record);
            break;
        case NavigationDirection::Up:
            if (!horizontal && bar->FindNeighbourUp() == nullptr)
                bar->Set(reversed ? value - step : value + step, ::Bool::From(true));
            else
                Selectable::HandleMoveBase(self, record);
            break;
        case NavigationDirection::Down:
            if (!horizontal && bar->FindNeighbourDown() == nullptr)
                bar->Set(reversed ? value + step : value - step, ::Bool::From(true));
            else
                Selectable::HandleMoveBase(self, record);
            break;
        default: break;
    }
}

Selectable* Scrollbar::FindNeighbourLeftScrollbar(Selectable* self)
{
    Scrollbar* bar = static_cast<Scrollbar*>(self);
    // Under automatic navigation a horizontal bar reports no neighbour on its left, which makes
    // HandleMoveScrollbar step the value. In other modes the base search decides, so a neighbour
    // it finds takes precedence over stepping.
    if (bar->m_Navigation.m_Mode == NavigationMode::Automatic && IsHorizontal(bar->m_Direction))
        return nullptr;
    return Selectable::FindNeighbourLeftBase(self);
}

Selectable* Scrollbar::FindNeighbourRightScrollbar(Selectable* self)
{
    Scrollbar* bar = static_cast<Scrollbar*>(self);
    if (bar->m_Navigation.m_Mode == NavigationMode::Automatic && IsHorizontal(bar->m_Direction))
        return nullptr;
    return Selectable::FindNeighbourRightBase(self);
}

Selectable* Scrollbar::FindNeighbourUpScrollbar(Selectable* self)
{
    Scrollbar* bar = static_cast<Scrollbar*>(self);
    // Up and down use the opposite axis test: a vertical bar keeps these moves for its value,
    // while a horizontal one lets them navigate.
    if (bar->m_Navigation.m_Mode == NavigationMode::Automatic && !IsHorizontal(bar->m_Direction))
        return nullptr;
    return Selectable::FindNeighbourUpBase(self);
}

Selectable* Scrollbar::FindNeighbourDownScrollbar(Selectable* self)
{
    Scrollbar* bar = static_cast<Scrollbar*>(self);
    if (bar->m_Navigation.m_Mode == NavigationMode::Automatic && !IsHorizontal(bar->m_Direction))
        return nullptr;
    return Selectable::FindNeighbourDownBase(self);
}

// --- Hooks ---

void Scrollbar::OnEnableHook(UIComponent* self)
{
    Scrollbar* bar = static_cast<Scrollbar*>(self);
    Selectable::OnEnableHook(self);
    // Stored numbers that are not finite would make the handle's anchors NaN.
    bool replaced = detail::ReplaceNonFinite(bar->m_Value, 0.0f);
    // The call stands to the left of the || so that it is made even when the value was already
    // replaced; the other order would skip the size check.
    replaced = detail::ReplaceNonFinite(bar->m_Size, kDefaultSize) || replaced;
    if (replaced)
    {
        const std::string text = "The scrollbar on " + mr::StringToUtf8(bar->get_gameObject()->get_name()) +
                                 " had a value or size that is not a finite number; it was replaced";
        ScriptDebug::ReportWarningWithContext(mr::StringFromUtf8(text.c_str()), bar->get_gameObject());
    }
    // The track is looked up before anything is drawn. Set then clamps a stored value such as 1.4
    // to 1 without raising the event, and the explicit redraw covers the case where Set finds no
    // change and returns early.
    bar->UpdateCachedReferences();
    bar->Set(bar->m_Value, ::Bool::From(false));
    bar->UpdateVisuals();
}

void Scrollbar::OnDisableHook(UIComponent* self)
{
    // Gives up the hold on the handle's anchors while the bar is disabled; enabling takes it again
    // through UpdateVisuals.
    static_cast<Scrollbar*>(self)->driveTracker.Clear();
    Selectable::OnDisableHook(self);
}

void Scrollbar::OnRectTransformDimensionsChangeHook(UIComponent* self)
{
    Scrollbar* bar = static_cast<Scrollbar*>(self);
    // An inactive bar is skipped, since OnEnableHook redraws it anyway.
    if (bar->IsActiveAndEnabled().IsTrue())
        bar->UpdateVisuals();
}

void AddScrollbarClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<ScrollbarEvent>();
    assembly.Add<ScrollbarPageRepeat>();
    assembly.Add<Scrollbar>();
}

// The type definitions below stand outside this namespace and get the tables and the constructor
// through these functions.
const DragBeginReceiverVTable* ScrollbarBeginTable() { return &kScrollbarBeginTable; }
const DragReceiverVTable* ScrollbarDragTable() { return &kScrollbarDragTable; }
const DragPrepareReceiverVTable* ScrollbarPrepareTable() { return &kScrollbarPrepareTable; }
const IRebuildableElementVTable* ScrollbarElementTable() { return &kScrollbarElementTable; }
const mr::IteratorVTable* ScrollbarPageRepeatTable() { return &kPageRepeatTable; }
void (*ScrollbarConstructor())(ManagedObject*) { return &ConstructScrollbar; }
}  // namespace QuarnEngine::UI

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::ScrollbarEvent)
{
    builder.Name("QuarnEngine.UI", "ScrollbarEvent").Base<QuarnEngine::Events::SerializedEventOf<float>>();
    builder.Attributes(kTypeAttrPublic | kTypeAttrSerializable).Constructor(&QuarnEngine::UI::ScrollbarEvent::ConstructEvent);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::ScrollbarPageRepeat)
{
    typedef QuarnEngine::UI::ScrollbarPageRepeat R;
    builder.Name("QuarnEngine.UI", "<RepeatPageJump>c__Iterator0").Base<mr::Iterator>();
    builder.VTable(QuarnEngine::UI::ScrollbarPageRepeatTable());
    builder.Field("owner", &R::owner).Field("record", &R::record);
    // This is the slot that kPageRepeatTable fills with Step, so advancing the coroutine through
    // MoveNext runs one page jump.
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::Scrollbar)
{
    namespace ui = QuarnEngine::UI;
    typedef ui::Scrollbar S;
    typedef ui::ScrollbarVTable V;
    builder.Name("QuarnEngine.UI", "Scrollbar").Base<ui::Selectable>().Attributes(kTypeAttrPublic);
    builder.ClassAttribute<QuarnEngine::ComponentMenuAttribute>("UI/Scrollbar", 34);
    builder.VTable(&ui::kScrollbarTable);
    builder.Constructor(ui::ScrollbarConstructor());
    // The fields marked SerializeField are the bar's settings, its value and its event. The ones
    // after them carry no such mark: they are working state, and trackRect, for one, is found
    // again on each enable.
    builder.Field("m_HandleRect", &S::m_HandleRect).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_Direction", &S::m_Direction).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_Value", &S::m_Value).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_Size", &S::m_Size).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_NumberOfSteps", &S::m_NumberOfSteps).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_OnValueChanged", &S::m_OnValueChanged).Attribute<QuarnEngine::SerializeField>();
    builder.Field("trackRect", &S::trackRect).Field("dragOffset", &S::dragOffset).Field("driveTracker", &S::driveTracker);
    builder.Field("repeatRoutine", &S::repeatRoutine).Field("pointerDownNotDragging", &S::pointerDownNotDragging);
    builder.Method("GetHandleRect", &S::GetHandleRect).Method("SetHandleRect", &S::SetHandleRect);
    builder.Method("GetDirection", &S::GetDirection).Method("SetDirection", &S::SetDirection);
    builder.Method("GetValue", &S::GetValue).Method("SetValue", &S::SetValue);
    builder.Method("GetSize", &S::GetSize).Method("SetSize", &S::SetSize);
    builder.Method("GetNumberOfSteps", &S::GetNumberOfSteps).Method("SetNumberOfSteps", &S::SetNumberOfSteps);
    builder.Method("GetStepSize", &S::GetStepSize);
    builder.Method("GetOnValueChanged", &S::GetOnValueChanged).Method("SetOnValueChanged", &S::SetOnValueChanged);
    builder.Method("SetDirectionAndFlip", &S::SetDirectionAndFlip);
    builder.Method("Set", &S::Set, kMethodAttrFamily).Method("UpdateCachedReferences", &S::UpdateCachedReferences, kMethodAttrPrivate);
    builder.Method("UpdateVisuals", &S::UpdateVisuals, kMethodAttrPrivate).Method("UpdateDrag", &S::UpdateDrag, kMethodAttrPrivate);
    builder.Method("RepeatPageJump", &S::RepeatPageJump, kMethodAttrFamily);
    builder.Virtual("HandleBeginDrag", &V::HandleBeginDrag).Virtual("HandleDrag", &V::HandleDrag);
    builder.Virtual("HandleInitializePotentialDrag", &V::HandleInitializePotentialDrag);
    // These tables hold the ScrollbarEntry functions, which lead back to the three virtual slots
    // registered just above. Event delivery and a virtual call therefore reach the same handler.
    ui::ImplementReceiver<ui::UIEventKind::DragBegin>(builder, ui::ScrollbarBeginTable());
    ui::ImplementReceiver<ui::UIEventKind::Drag>(builder, ui::ScrollbarDragTable());
    ui::ImplementReceiver<ui::UIEventKind::DragPrepare>(builder, ui::ScrollbarPrepareTable());
    builder.Implements<ui::IRebuildableElement>(ui::ScrollbarElementTable());
}
