/*
 * Turns presses, drags, move events and property writes into one stored number and draws that
 * number as anchors or a fill amount. Input handlers work out a candidate and pass it through Set,
 * which clamps, stores, redraws and then notifies. Drawing reads the container rects cached from
 * the fill and handle parents, so UpdateCachedReferences has to run before UpdateVisuals whenever
 * either element changes. Enabling repairs stored numbers, rebuilds that cache and redraws without
 * an event; disabling releases the driven anchors. The type definitions at the end expose the same
 * fields, methods and function tables to the managed runtime.
 */
#include "UI/Controls/Slider.h"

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
#include "UI/Graphics/Image.h"
#include "UI/Graphics/PropertyAssign.h"

namespace QuarnEngine::UI
{
namespace
{
// The driven anchors, as the drive tracker names them.
const int32_t kDrivesAnchors = 0x0F00;

// Goes through the object's own conversion rather than a pointer test, because a managed object
// can still be referenced after its native side has gone.
bool SliderAlive(Object* object)
{
    return Object::op_Implicit(object).IsTrue();
}

// The receiver table knows its target as a plain managed object. The call goes back out through
// the slider's own table, so a derived class that replaces HandleDrag is reached as well.
void SliderDragEntry(ManagedObject* self, PointerEventRecord* record)
{
    Slider* slider = static_cast<Slider*>(self);
    slider->SliderTable()->HandleDrag(slider, record);
}
void SliderPrepareEntry(ManagedObject* self, PointerEventRecord* record)
{
    Slider* slider = static_cast<Slider*>(self);
    slider->SliderTable()->HandleInitializePotentialDrag(slider, record);
}
const DragReceiverVTable kSliderDragTable = {&SliderDragEntry};
const DragPrepareReceiverVTable kSliderPrepareTable = {&SliderPrepareEntry};

// The slider takes part in the rebuild interface with empty stages: its anchors are written
// directly by UpdateVisuals, so nothing is left to do in a rebuild. The transform and destroyed
// entries do give real answers.
void SliderNoRebuild(ManagedObject*, RebuildStage) {}
void SliderNoRebuildDone(ManagedObject*) {}
Transform* SliderElementTransform(ManagedObject* self)
{
    return static_cast<Slider*>(self)->get_transform();
}
::Bool SliderElementDestroyed(ManagedObject* self)
{
    return static_cast<Slider*>(self)->HasLostNativeObject();
}
// The entries are positional, so their order has to match the fields of IRebuildableElementVTable;
// the two completion callbacks share one empty function.
const IRebuildableElementVTable kSliderElementTable = {&SliderNoRebuild, &SliderElementTransform, &SliderNoRebuildDone,
                                                       &SliderNoRebuildDone, &SliderElementDestroyed};

void ConstructSlider(ManagedObject* self)
{
    Slider::Construct(self);
}

// The caller passes the game object, which both supplies the name in the text and goes along as
// the warning's context.
void WarnNonFinite(Object* object, const char* what)
{
    const std::string text = "The slider on " + mr::StringToUtf8(object->get_name()) + " had a " + what +
                             " that is not a finite number; it was replaced";
    ScriptDebug::ReportWarningWithContext(mr::StringFromUtf8(text.c_str()), object);
}
}  // namespace

namespace detail
{
// Catches NaN and both infinities. The replacement itself is not checked, so the caller must pass
// a finite one; OnEnableHook repairs the minimum first for this reason.
bool ReplaceNonFinite(float& value, float replacement)
{
    if (std::isfinite(value))
        return false;
    value = replacement;
    return true;
}

float RoundHalfToEven(float value)
{
    return Mathf::Round(value);
}

// Handles the two differences between directions separately. LeftToRight to RightToLeft only
// mirrors, LeftToRight to BottomToTop only swaps the axes, and LeftToRight to TopToBottom does
// both.
void SwapAndFlipForDirection(RectTransform* rect, ControlDirection oldDirection, ControlDirection newDirection)
{
    if (IsHorizontal(oldDirection) != IsHorizontal(newDirection))
        RectTransformUtility::SwapLayoutAxes(rect, ::Bool::From(true), ::Bool::From(true));
    // The mirror axis comes from the new direction, because any swap above has already turned the
    // layout onto that axis.
    if (IsReversed(oldDirection) != IsReversed(newDirection))
        RectTransformUtility::MirrorLayoutOnAxis(rect, IsHorizontal(newDirection) ? RectAxis::Horizontal : RectAxis::Vertical,
                                                 ::Bool::From(true), ::Bool::From(true));
}
}  // namespace detail

// Starts from the base's entries and then replaces those the slider handles itself. FillTable has
// to come first, or it could write over the replacements. SliderTable casts the class's table to
// this type, so a class derived from Slider must supply a table of at least this layout.
const SliderVTable kSliderTable = [] {
    SliderVTable table = {};
    Selectable::FillTable(table);
    table.OnEnable = &Slider::OnEnableHook;
    table.OnDisable = &Slider::OnDisableHook;
    table.OnRectTransformDimensionsChange = &Slider::OnRectTransformDimensionsChangeHook;
    table.OnDidApplyAnimationProperties = &Slider::OnDidApplyAnimationPropertiesHook;
    table.FindNeighbourLeft = &Slider::FindNeighbourLeftSlider;
    table.FindNeighbourRight = &Slider::FindNeighbourRightSlider;
    table.FindNeighbourUp = &Slider::FindNeighbourUpSlider;
    table.FindNeighbourDown = &Slider::FindNeighbourDownSlider;
    table.HandlePointerDown = &Slider::HandlePointerDownSlider;
    table.HandleMove = &Slider::HandleMoveSlider;
    table.GetValue = &Slider::GetValueBase;
    table.SetValue = &Slider::SetValueBase;
    table.Set = &Slider::SetBase;
    table.HandleDrag = &Slider::HandleDragBase;
    table.HandleInitializePotentialDrag = &Slider::HandleInitializePotentialDragBase;
    return table;
}();

void SliderEvent::ConstructEvent(ManagedObject* self)
{
    static_cast<SliderEvent*>(self)->Construct();
}

void Slider::Construct(ManagedObject* self)
{
    Slider* slider = static_cast<Slider*>(self);
    slider->m_MaxValue = 1.0f;
    // SetBase invokes the event without a null test, so every constructed slider gets one here.
    slider->m_OnValueChanged = static_cast<SliderEvent*>(mr::ObjectNewConstructed(mr::ClassOf<SliderEvent>()));
    slider->dragOffset = Vector2(0.0f, 0.0f);
    Selectable::Construct(self);
}

// --- Properties ---

void Slider::SetFillRect(RectTransform* value)
{
    // The cached container and image belong to the old element, so they are looked up again before
    // drawing; the other order would write the new element's anchors on the strength of the old
    // parent.
    if (PropertyAssign::AssignReference(m_FillRect, value).IsTrue())
    {
        UpdateCachedReferences();
        UpdateVisuals();
    }
}

void Slider::SetHandleRect(RectTransform* value)
{
    if (PropertyAssign::AssignReference(m_HandleRect, value).IsTrue())
    {
        UpdateCachedReferences();
        UpdateVisuals();
    }
}

void Slider::SetDirection(ControlDirection value)
{
    // A new direction leaves the value alone, so only the anchors are redrawn and no event is
    // raised.
    if (PropertyAssign::AssignValue(m_Direction, value).IsTrue())
        UpdateVisuals();
}

void Slider::SetMinValue(float value)
{
    if (PropertyAssign::AssignValue(m_MinValue, value).IsTrue())
    {
        Set(m_Value, ::Bool::From(true));
        // Set returns early when the value still fits, yet its relative place has changed: with
        // value 5, moving the minimum from 0 to 4 under a maximum of 10 takes the normalised value
        // from 0.5 to about 0.17. This redraw covers that case.
        UpdateVisuals();
    }
}

void Slider::SetMaxValue(float value)
{
    if (PropertyAssign::AssignValue(m_MaxValue, value).IsTrue())
    {
        Set(m_Value, ::Bool::From(true));
        UpdateVisuals();
    }
}

void Slider::SetWholeNumbers(::Bool value)
{
    if (PropertyAssign::AssignValue(m_WholeNumbers, value).IsTrue())
    {
        // Switching rounding on may change the stored value, which then raises the event: 2.4
        // becomes 2. Switching it off keeps the rounded number, as the fraction is no longer
        // stored.
        Set(m_Value, ::Bool::From(true));
        UpdateVisuals();
    }
}

// Rounds on reading too, because m_Value can be written without passing through Set, for instance
// by deserialisation or an animation.
float Slider::GetValueBase(Slider* self)
{
    return self->m_WholeNumbers.IsTrue() ? detail::RoundHalfToEven(self->m_Value) : self->m_Value;
}

void Slider::SetValueBase(Slider* self, float value)
{
    self->Set(value, ::Bool::From(true));
}

float Slider::GetNormalizedValue()
{
    // Limits that nearly coincide leave no usable range to divide by, so the position is reported
    // as the start.
    if (Mathf::NearlyEqual(m_MinValue, m_MaxValue).IsTrue())
        return 0.0f;
    return Mathf::LerpFactor(m_MinValue, m_MaxValue, GetValue());
}

// Goes through SetValue, so the result is clamped, rounded and announced like any other write.
// With limits -10 and 10 and whole numbers, 0.62 maps to 2.4 and is stored as 2.
void Slider::SetNormalizedValue(float value)
{
    SetValue(Mathf::Lerp(m_MinValue, m_MaxValue, value));
}

float Slider::GetStepSize() const
{
    return m_WholeNumbers.IsTrue() ? 1.0f : (m_MaxValue - m_MinValue) * 0.1f;
}

void Slider::SetDirectionAndFlip(ControlDirection direction, ::Bool includeLayouts)
{
    // Has to be read before SetDirection overwrites it, since the flip below works from the
    // difference between the two directions.
    const ControlDirection old = m_Direction;
    SetDirection(direction);
    if (!includeLayouts.IsTrue())
        return;
    detail::SwapAndFlipForDirection(mr::As<RectTransform>(get_transform()), old, m_Direction);
}

// --- Steps ---

float Slider::ClampValue(float input)
{
    float value = input;
    if (value < m_MinValue)
        value = m_MinValue;
    else if (value > m_MaxValue)
        value = m_MaxValue;
    if (m_WholeNumbers.IsTrue())
        value = detail::RoundHalfToEven(value);
    return value;
}

void Slider::SetBase(Slider* self, float input, ::Bool sendEvent)
{
    const float value = self->ClampValue(input);
    // Compares the clamped number, not the input: a slider already at its maximum of 10 that is
    // given 12 neither redraws nor notifies.
    if (self->m_Value == value)
        return;
    // Stored and drawn before the event, so that a listener reading the slider or its elements
    // sees the new state. The listener receives the clamped value.
    self->m_Value = value;
    self->UpdateVisuals();
    if (sendEvent.IsTrue())
        self->m_OnValueChanged->Invoke(value);
}

// Anchors are relative to the parent, so the parent's rect is what drawing and dragging need. A
// null container tells UpdateVisuals to leave that element alone, which is why a missing element
// clears it.
void Slider::UpdateCachedReferences()
{
    if (SliderAlive(m_FillRect))
    {
        fillTransform = m_FillRect->get_transform();
        fillImage = m_FillRect->GetComponent<Image>();
        Transform* parent = fillTransform->GetParent();
        if (parent != nullptr)
            fillContainerRect = parent->GetComponent<RectTransform>();
    }
    else
    {
        fillContainerRect = nullptr;
        fillImage = nullptr;
    }
    if (SliderAlive(m_HandleRect))
    {
        handleTransform = m_HandleRect->get_transform();
        Transform* parent = handleTransform->GetParent();
        if (parent != nullptr)
            handleContainerRect = parent->GetComponent<RectTransform>();
    }
    else
    {
        handleContainerRect = nullptr;
    }
}

// Safe to repeat: everything is worked out afresh from the current value and the cached
// references, and no event is raised.
void Slider::UpdateVisuals()
{
    // Dropped and added again on each pass, so that an element which is no longer driven does not
    // stay registered.
    driveTracker.Clear();
    const float t = GetNormalizedValue();
    const int32_t axis = Axis();
    if (fillContainerRect != nullptr)
    {
        driveTracker.Add(this, m_FillRect, kDrivesAnchors);
        Vector2 anchorMin(0.0f, 0.0f);
        Vector2 anchorMax(1.0f, 1.0f);
        // A filled image shows the value by its fill amount and stays stretched over the whole
        // container. Otherwise one edge moves: at t = 0.25 the maximum becomes 0.25, or when
        // reversed the minimum becomes 0.75.
        if (fillImage != nullptr && SliderAlive(fillImage) && fillImage->GetImageType() == kImageFilled)
            fillImage->SetFillAmount(t);
        else if (Reversed())
            anchorMin.SetComponent(axis, 1.0f - t);
        else
            anchorMax.SetComponent(axis, t);
        m_FillRect->set_anchorMin(anchorMin);
        m_FillRect->set_anchorMax(anchorMax);
    }
    if (handleContainerRect != nullptr)
    {
        driveTracker.Add(this, m_HandleRect, kDrivesAnchors);
        Vector2 anchorMin(0.0f, 0.0f);
        Vector2 anchorMax(1.0f, 1.0f);
        const float at = Reversed() ? 1.0f - t : t;
        // Both anchors take the same place along the axis, so the handle's extent there comes from
        // its size delta, while across the axis it stays stretched over the container.
        anchorMin.SetComponent(axis, at);
        anchorMax.SetComponent(axis, at);
        m_HandleRect->set_anchorMin(anchorMin);
        m_HandleRect->set_anchorMax(anchorMax);
    }
}

void Slider::UpdateDrag(PointerEventRecord* record, Camera* camera)
{
    // The handle's container is preferred, as the handle's travel defines the positions; a slider
    // with only a fill can still be dragged over the fill's container.
    RectTransform* area = handleContainerRect != nullptr ? handleContainerRect : fillContainerRect;
    if (area == nullptr || !SliderAlive(area))
        return;
    const int32_t axis = Axis();
    const Rect bounds = area->get_rect();
    const float size = bounds.GetSize().GetComponent(axis);
    // Not greater than 0 refuses a NaN size as well; an infinite one would
    // give a NaN value.
    if (!(size > 0.0f) || !std::isfinite(size))
        return;
    Vector2 point(0.0f, 0.0f);
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(area, record->position, camera, point).IsTrue())
        return;
    // The local point is measured from the pivot, so subtracting the rect's corner makes it a
    // distance from the low end. For a rect 200 wide with a central pivot, a point at 25 is 125
    // from the left; with a grab offset of 5 that leaves 120 / 200 = 0.6.
    const Vector2 local = point - bounds.GetPosition();
    const float v = Mathf::ClampUnit((local - dragOffset).GetComponent(axis) / size);
    // The pointer place runs from the low end of the axis, whereas a reversed slider counts from
    // the high end: 0.6 becomes 0.4.
    SetNormalizedValue(Reversed() ? 1.0f - v : v);
}

// Shared by press and drag, and asked again on each drag event, so a slider disabled in mid-drag
// stops following the pointer.
bool Slider::MayDrag(PointerEventRecord* record)
{
    return IsActiveAndEnabled().IsTrue() && CanInteract().IsTrue() && IsPrimaryButton(record);
}

// --- Handlers ---

void Slider::HandlePointerDownSlider(Selectable* self, PointerEventRecord* record)
{
    Slider* slider = static_cast<Slider*>(self);
    if (!slider->MayDrag(record))
        return;
    // Runs after the MayDrag test, so a press with another button does not even select the slider.
    Selectable::HandlePointerDownBase(self, record);
    // Cleared on each accepted press; otherwise a track press would be shifted by the grab point
    // of an earlier handle press.
    slider->dragOffset = Vector2(0.0f, 0.0f);
    if (slider->handleContainerRect != nullptr &&
        RectTransformUtility::RectangleContainsScreenPoint(slider->m_HandleRect, record->position, record->GetEnterCamera()).IsTrue())
    {
        Vector2 point(0.0f, 0.0f);
        if (RectTransformUtility::ScreenPointToLocalPointInRectangle(slider->m_HandleRect, record->position,
                                                                     record->GetPressCamera(), point).IsTrue())
            slider->dragOffset = point;
        // A press on the handle ends here with the value untouched. The stored offset then lets
        // the first drag continue from the grab point instead of jumping the handle's pivot to the
        // pointer.
        return;
    }
    slider->UpdateDrag(record, record->GetPressCamera());
}

void Slider::HandleDragBase(Slider* self, PointerEventRecord* record)
{
    if (!self->MayDrag(record))
        return;
    self->UpdateDrag(record, record->GetPressCamera());
}

void Slider::HandleInitializePotentialDragBase(Slider* self, PointerEventRecord* record)
{
    (void)self;
    if (record == nullptr)
        mr::RaiseNullReference();
    // Without a threshold the handle follows from the first movement instead of lagging until the
    // pointer has travelled some distance.
    record->applyDragThreshold = ::Bool::From(false);
}

void Slider::HandleMoveSlider(Selectable* self, AxisEventRecord* record)
{
    Slider* slider = static_cast<Slider*>(self);
    if (record == nullptr)
        mr::RaiseNullReference();
    // A slider that cannot be changed still passes moves to the base, so that navigation can leave
    // it.
    if (!slider->IsActiveAndEnabled().IsTrue() || !slider->CanInteract().IsTrue())
    {
        Selectable::HandleMoveBase(self, record);
        return;
    }
    // Everything is read once before the switch. On a RightToLeft slider from 0 to 1 at 0.5, the
    // step is 0.1 and Left gives 0.6; Set clamps whatever runs past a limit.
    const bool horizontal = IsHorizontal(slider->m_Direction);
    const bool reversed = slider->Reversed();
    const float step = slider->GetStepSize();
    const float value = slider->GetValue();
    switch (record->direction)
    {
        case NavigationDirection::Left:
            // A neighbour along the slider's own axis takes precedence over stepping, and a move
            // across the axis goes to the base as well.
            if (horizontal && slider->FindNeighbourLeft() == nullptr)
                slider->Set(reversed ? value + step : value - step, ::Bool::From(true));
            else
                Selectable::HandleMoveBase(self, record);
            break;
        case NavigationDirection::Right:
            if (horizontal && slider->FindNeighbourRight() == nullptr)
                slider->Set(reversed ? value - step : value + step, ::Bool::From(true));
            else
                Selectable::HandleMoveBase(self, record);
            break;
        case NavigationDirection::Up:
            // The same rule for vertical sliders: Up raises the value unless the direction is
            // reversed.
            if (!horizontal && slider->FindNeighbourUp() == nullptr)
                slider->Set(reversed ? value - step : value + step, ::Bool::From(true));
            else
                Selectable::HandleMoveBase(self, record);
            break;
        case NavigationDirection::Down:
            if (!horizontal && slider->FindNeighbourDown() == nullptr)
                slider->Set(reversed ? value + step : value - step, ::Bool::From(true));
            else
                Selectable::HandleMoveBase(self, record);
            break;
        default: break;
    }
}

// Returning null in Automatic mode keeps the move on the slider, where HandleMoveSlider reads it
// as permission to step. Other modes, and sliders lying the other way, use the base's search.
Selectable* Slider::FindNeighbourLeftSlider(Selectable* self)
{
    Slider* slider = static_cast<Slider*>(self);
    if (slider->m_Navigation.m_Mode == NavigationMode::Automatic && IsHorizontal(slider->m_Direction))
        return nullptr;
    return Selectable::FindNeighbourLeftBase(self);
}

Selectable* Slider::FindNeighbourRightSlider(Selectable* self)
{
    Slider* slider = static_cast<Slider*>(self);
    if (slider->m_Navigation.m_Mode == NavigationMode::Automatic && IsHorizontal(slider->m_Direction))
        return nullptr;
    return Selectable::FindNeighbourRightBase(self);
}

// The vertical counterpart: here it is a slider that is not horizontal that keeps the move for
// itself.
Selectable* Slider::FindNeighbourUpSlider(Selectable* self)
{
    Slider* slider = static_cast<Slider*>(self);
    if (slider->m_Navigation.m_Mode == NavigationMode::Automatic && !IsHorizontal(slider->m_Direction))
        return nullptr;
    return Selectable::FindNeighbourUpBase(self);
}

Selectable* Slider::FindNeighbourDownSlider(Selectable* self)
{
    Slider* slider = static_cast<Slider*>(self);
    if (slider->m_Navigation.m_Mode == NavigationMode::Automatic && !IsHorizontal(slider->m_Direction))
        return nullptr;
    return Selectable::FindNeighbourDownBase(self);
}

// --- Hooks ---

void Slider::OnEnableHook(UIComponent* self)
{
    Slider* slider = static_cast<Slider*>(self);
    Selectable::OnEnableHook(self);
    // Stored numbers that are not finite would make every anchor NaN.
    bool replaced = detail::ReplaceNonFinite(slider->m_MinValue, 0.0f);
    // The minimum is already finite here and serves as a floor: a minimum of 5 with a NaN maximum
    // gives 5, not 1. The call stands to the left of the || so that it runs even when an earlier
    // number was replaced.
    replaced = detail::ReplaceNonFinite(slider->m_MaxValue, slider->m_MinValue > 1.0f ? slider->m_MinValue : 1.0f) || replaced;
    replaced = detail::ReplaceNonFinite(slider->m_Value, slider->m_MinValue) || replaced;
    if (replaced)
        WarnNonFinite(slider->get_gameObject(), "value or limit");
    // The cached references are not serialised, so they are rebuilt before anything is drawn.
    slider->UpdateCachedReferences();
    // Brings a stored value inside the limits silently, since enabling is not a change made by the
    // user. Set does not draw when the value already fits, hence the separate redraw after it.
    slider->Set(slider->m_Value, ::Bool::From(false));
    slider->UpdateVisuals();
}

void Slider::OnDisableHook(UIComponent* self)
{
    // Gives the anchors up while the slider is off; the next enable registers them again through
    // UpdateVisuals.
    static_cast<Slider*>(self)->driveTracker.Clear();
    Selectable::OnDisableHook(self);
}

void Slider::OnRectTransformDimensionsChangeHook(UIComponent* self)
{
    Slider* slider = static_cast<Slider*>(self);
    // Drawing while inactive would register again the drives that OnDisableHook has cleared.
    if (slider->IsActiveAndEnabled().IsTrue())
        slider->UpdateVisuals();
}

// An animation writes the fields directly, so Set never sees the change. The previous position is
// instead recovered from what the elements still show, and the event is raised if the new one
// differs.
void Slider::OnDidApplyAnimationPropertiesHook(UIComponent* self)
{
    Slider* slider = static_cast<Slider*>(self);
    slider->m_Value = slider->ClampValue(slider->m_Value);
    const int32_t axis = slider->Axis();
    // With neither element in place there is nothing to recover the old position from; this start
    // value then equals the new one and no event is raised.
    float old = slider->GetNormalizedValue();
    if (slider->fillContainerRect != nullptr)
    {
        // Undoes the mapping of UpdateVisuals: a reversed fill with a minimum anchor of 0.75 was
        // showing 0.25. This has to happen before the redraw below, which overwrites the evidence.
        if (slider->fillImage != nullptr && SliderAlive(slider->fillImage) && slider->fillImage->GetImageType() == kImageFilled)
            old = slider->fillImage->GetFillAmount();
        else
            old = slider->Reversed() ? 1.0f - slider->m_FillRect->get_anchorMin().GetComponent(axis)
                                     : slider->m_FillRect->get_anchorMax().GetComponent(axis);
    }
    else if (slider->handleContainerRect != nullptr)
    {
        old = slider->Reversed() ? 1.0f - slider->m_HandleRect->get_anchorMin().GetComponent(axis)
                                 : slider->m_HandleRect->get_anchorMin().GetComponent(axis);
    }
    slider->UpdateVisuals();
    if (old != slider->GetNormalizedValue())
        slider->m_OnValueChanged->Invoke(slider->m_Value);
}

// Both types are needed together, because constructing a Slider also creates a SliderEvent.
void AddSliderClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<SliderEvent>();
    assembly.Add<Slider>();
}

// These accessors hand out pointers to tables with static storage, so the runtime may keep them
// for the life of the program.
const DragReceiverVTable* SliderDragTable() { return &kSliderDragTable; }
const DragPrepareReceiverVTable* SliderPrepareTable() { return &kSliderPrepareTable; }
const IRebuildableElementVTable* SliderElementTable() { return &kSliderElementTable; }
void (*SliderConstructor())(ManagedObject*) { return &ConstructSlider; }
}  // namespace QuarnEngine::UI

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::SliderEvent)
{
    builder.Name("QuarnEngine.UI", "SliderEvent").Base<QuarnEngine::Events::SerializedEventOf<float>>();
    builder.Attributes(kTypeAttrPublic | kTypeAttrSerializable).Constructor(&QuarnEngine::UI::SliderEvent::ConstructEvent);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::Slider)
{
    namespace ui = QuarnEngine::UI;
    typedef ui::Slider S;
    typedef ui::SliderVTable V;
    builder.Name("QuarnEngine.UI", "Slider").Base<ui::Selectable>().Attributes(kTypeAttrPublic);
    builder.ClassAttribute<QuarnEngine::ComponentMenuAttribute>("UI/Slider", 33);
    // The same table that SliderTable later reads back through the class, which makes this
    // registration a precondition for each virtual call on a slider.
    builder.VTable(&ui::kSliderTable);
    builder.Constructor(ui::SliderConstructor());
    // The fields from here to m_OnValueChanged carry the serialise attribute and make up the saved
    // state.
    builder.Field("m_FillRect", &S::m_FillRect).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_HandleRect", &S::m_HandleRect).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_Direction", &S::m_Direction).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_MinValue", &S::m_MinValue).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_MaxValue", &S::m_MaxValue).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_WholeNumbers", &S::m_WholeNumbers).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_Value", &S::m_Value).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_OnValueChanged", &S::m_OnValueChanged).Attribute<QuarnEngine::SerializeField>();
    // Working state, registered without the serialise attribute: the references are looked up
    // again on enable, the offset is reset by a press and the tracker is refilled by drawing.
    builder.Field("fillImage", &S::fillImage).Field("fillTransform", &S::fillTransform);
    builder.Field("fillContainerRect", &S::fillContainerRect).Field("handleTransform", &S::handleTransform);
    builder.Field("handleContainerRect", &S::handleContainerRect).Field("dragOffset", &S::dragOffset);
    builder.Field("driveTracker", &S::driveTracker);
    builder.Method("GetFillRect", &S::GetFillRect).Method("SetFillRect", &S::SetFillRect);
    builder.Method("GetHandleRect", &S::GetHandleRect).Method("SetHandleRect", &S::SetHandleRect);
    builder.Method("GetDirection", &S::GetDirection).Method("SetDirection", &S::SetDirection);
    builder.Method("GetMinValue", &S::GetMinValue).Method("SetMinValue", &S::SetMinValue);
    builder.Method("GetMaxValue", &S::GetMaxValue).Method("SetMaxValue", &S::SetMaxValue);
    builder.Method("GetWholeNumbers", &S::GetWholeNumbers).Method("SetWholeNumbers", &S::SetWholeNumbers);
    builder.Method("GetNormalizedValue", &S::GetNormalizedValue).Method("SetNormalizedValue", &S::SetNormalizedValue);
    builder.Method("GetStepSize", &S::GetStepSize);
    builder.Method("GetOnValueChanged", &S::GetOnValueChanged).Method("SetOnValueChanged", &S::SetOnValueChanged);
    builder.Method("SetDirectionAndFlip", &S::SetDirectionAndFlip);
    builder.Method("ClampValue", &S::ClampValue, kMethodAttrPrivate);
    builder.Method("UpdateCachedReferences", &S::UpdateCachedReferences, kMethodAttrPrivate);
    builder.Method("UpdateVisuals", &S::UpdateVisuals, kMethodAttrPrivate);
    // Registered by table slot rather than by function, so that managed calls also reach a derived
    // class's replacement.
    builder.Virtual("GetValue", &V::GetValue).Virtual("SetValue", &V::SetValue).Virtual("Set", &V::Set, kMethodAttrFamily);
    builder.Virtual("HandleDrag", &V::HandleDrag).Virtual("HandleInitializePotentialDrag", &V::HandleInitializePotentialDrag);
    // Connects the event system's drag and drag-prepare kinds to the forwarding entries at the
    // top, which lead back into the virtual slots just registered.
    ui::ImplementReceiver<ui::UIEventKind::Drag>(builder, ui::SliderDragTable());
    ui::ImplementReceiver<ui::UIEventKind::DragPrepare>(builder, ui::SliderPrepareTable());
    builder.Implements<ui::IRebuildableElement>(ui::SliderElementTable());
}
