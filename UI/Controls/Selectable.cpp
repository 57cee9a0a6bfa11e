/*
 * Turns pointer, selection and move events into the look of a UI control and into the choice of
 * the next control to select. A handler updates one of the flags pointerInside, pointerDown or
 * hasSelection, then EvaluateAndTransition derives currentState from them and RefreshState hands
 * the state to show to the class's table, which tints, swaps a sprite or fires an animator
 * trigger. Property setters skip the derivation and go straight to RefreshState. A move event
 * instead asks for a neighbour, either stored or searched for in the one list that all instances
 * share. OnEnableHook adds to that list and OnDisableHook removes from it, so the search sees a
 * control only between the two. The end of the file registers the class, its fields, slots and
 * event receivers with the managed runtime.
 */
#include "UI/Controls/Selectable.h"

#include <cmath>
#include <limits>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/ManagedAnimator.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ScriptingAttributes.h"
#include "ScriptingAPI/SmallRuntimeClasses.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/PropertyAssign.h"

namespace QuarnEngine::UI
{
namespace
{
// Goes through the engine object's own conversion to bool instead of comparing the pointer with
// null; the callers use it before they touch an object that may be gone.
bool SelectableAlive(Object* object)
{
    return Object::op_Implicit(object).IsTrue();
}

// mr::As<RectTransform>, answered without the class walk for the class
// itself (what a control's transform always is).
RectTransform* AsRectTransform(Transform* transform)
{
    // The exact class match is only a shortcut. Null and every other class, including one derived
    // from RectTransform, fall through to the general cast below.
    if (transform != nullptr && transform->klass == mr::ClassOf<RectTransform>())
        return static_cast<RectTransform*>(transform);
    return mr::As<RectTransform>(transform);
}

Selectable::Statics& SelectableStatics()
{
    return mr::StaticsOf<Selectable, Selectable::Statics>();
}

bool HasText(ManagedString* text)
{
    return text != nullptr && text->Length() > 0;
}

// The interface entries go through the control's own table.
template<class Record, void (*const SelectableVTable::*Slot)(Selectable*, Record*)>
void Dispatch(ManagedObject* self, Record* record)
{
    // The slot is a template argument, but the table is read from the object's class at call time.
    // One constant receiver table therefore serves derived controls too, and a handler they
    // override is the one that runs. The object must be a Selectable, since the cast is unchecked.
    Selectable* selectable = static_cast<Selectable*>(self);
    (selectable->SelectableTable()->*Slot)(selectable, record);
}
// Each receiver table holds a single entry, bound to the slot of the same event. The record type
// given to Dispatch must match the slot's signature, which is why select and deselect take the
// plain base record and move takes the axis record.
const PointerEnterReceiverVTable kEnterTable = {&Dispatch<PointerEventRecord, &SelectableVTable::HandlePointerEnter>};
const PointerExitReceiverVTable kExitTable = {&Dispatch<PointerEventRecord, &SelectableVTable::HandlePointerExit>};
const PointerDownReceiverVTable kDownTable = {&Dispatch<PointerEventRecord, &SelectableVTable::HandlePointerDown>};
const PointerUpReceiverVTable kUpTable = {&Dispatch<PointerEventRecord, &SelectableVTable::HandlePointerUp>};
const SelectReceiverVTable kSelectTable = {&Dispatch<EventRecordBase, &SelectableVTable::HandleSelect>};
const DeselectReceiverVTable kDeselectTable = {&Dispatch<EventRecordBase, &SelectableVTable::HandleDeselect>};
const MoveReceiverVTable kMoveTable = {&Dispatch<AxisEventRecord, &SelectableVTable::HandleMove>};

void ConstructSelectable(ManagedObject* self)
{
    Selectable::Construct(self);
}
}  // namespace

// A derived class calls this first and then replaces the slots it overrides; called afterwards it
// would overwrite them.
void Selectable::FillTable(SelectableVTable& table)
{
    // Copies the whole component part of the table, so it has to come before the hook assignments
    // below, which replace five of the inherited entries. Hooks not named here keep the
    // component's behaviour.
    static_cast<UIComponentVTable&>(table) = kUIComponentTable;
    table.Awake = &AwakeHook;
    table.OnEnable = &OnEnableHook;
    table.OnDisable = &OnDisableHook;
    table.OnCanvasGroupChanged = &OnCanvasGroupChangedHook;
    table.OnDidApplyAnimationProperties = &OnDidApplyAnimationPropertiesHook;
    table.CanInteract = &CanInteractBase;
    table.ClearStateInstantly = &ClearStateInstantlyBase;
    table.ApplyStateTransition = &ApplyStateTransitionBase;
    table.FindNeighbourLeft = &FindNeighbourLeftBase;
    table.FindNeighbourRight = &FindNeighbourRightBase;
    table.FindNeighbourUp = &FindNeighbourUpBase;
    table.FindNeighbourDown = &FindNeighbourDownBase;
    table.HandlePointerEnter = &HandlePointerEnterBase;
    table.HandlePointerExit = &HandlePointerExitBase;
    table.HandlePointerDown = &HandlePointerDownBase;
    table.HandlePointerUp = &HandlePointerUpBase;
    table.HandleSelect = &HandleSelectBase;
    table.HandleDeselect = &HandleDeselectBase;
    table.HandleMove = &HandleMoveBase;
}

// Starts from a zeroed table, so a slot added to SelectableVTable stays null until FillTable sets
// it, and the inline wrappers call their slots without a null test.
const SelectableVTable kSelectableTable = [] {
    SelectableVTable table = {};
    Selectable::FillTable(table);
    return table;
}();

bool IsPrimaryButton(PointerEventRecord* record)
{
    if (record == nullptr)
        mr::RaiseNullReference();
    return record->button == PointerButton::Left;
}

// Gives a new instance its defaults. The target graphic is left for AwakeHook to find and
// currentState for OnEnableHook to set. Both canvas group and own flag start as true, so a control
// can be interacted with until something says otherwise.
void Selectable::Construct(ManagedObject* self)
{
    Selectable* selectable = static_cast<Selectable*>(self);
    selectable->m_Navigation = Navigation::GetDefault();
    selectable->m_Transition = TransitionKind::ColorTint;
    selectable->m_Colors = TransitionColors::GetDefault();
    selectable->m_SpriteState = SpriteState{};
    selectable->m_AnimationTriggers = AnimationTriggers::New();
    selectable->m_Interactable = ::Bool::From(true);
    selectable->groupsAllowInteraction = ::Bool::From(true);
    // Created once per control and refilled by OnCanvasGroupChangedHook, which uses it without a
    // null test.
    selectable->canvasGroupCache = mr::New<CanvasGroupList>();
}

// Registered as the static constructor. The enable and disable hooks and the neighbour search use
// the list without a null test, so it must exist before the first control is enabled.
void Selectable::InitStatics()
{
    Statics& statics = *static_cast<Statics*>(mr::ClassOf<Selectable>()->staticData);
    statics.allSelectables = mr::New<SelectableList>();
}

// Hands out the live list, not a copy: a change made by a caller changes what navigation can find,
// and enabling or disabling a control shifts the list under a loop that is running over it.
SelectableList* Selectable::GetAllSelectables()
{
    return SelectableStatics().allSelectables;
}

// --- Properties ---

void Selectable::SetNavigation(Navigation value)
{
    // The result of the assignment decides whether the look is refreshed, so setting an equal
    // value costs no transition. The other property setters below work the same way.
    if (PropertyAssign::AssignValue(m_Navigation, value).IsTrue())
        OnPropertyChanged();
}

void Selectable::SetTransition(TransitionKind value)
{
    if (PropertyAssign::AssignValue(m_Transition, value).IsTrue())
        OnPropertyChanged();
}

void Selectable::SetColors(TransitionColors value)
{
    if (PropertyAssign::AssignValue(m_Colors, value).IsTrue())
        OnPropertyChanged();
}

void Selectable::SetSpriteState(SpriteState value)
{
    if (PropertyAssign::AssignValue(m_SpriteState, value).IsTrue())
        OnPropertyChanged();
}

void Selectable::SetAnimationTriggers(AnimationTriggers* value)
{
    if (PropertyAssign::AssignReference(m_AnimationTriggers, value).IsTrue())
        OnPropertyChanged();
}

void Selectable::SetTargetGraphic(CanvasGraphic* value)
{
    if (PropertyAssign::AssignReference(m_TargetGraphic, value).IsTrue())
        OnPropertyChanged();
}

void Selectable::SetInteractable(::Bool value)
{
    // An unchanged value returns here, before the selection is looked at.
    if (!PropertyAssign::AssignValue(m_Interactable, value).IsTrue())
        return;
    if (!value.IsTrue())
    {
        // The field is already false at this point. If clearing the selection calls this control's
        // deselect handler, hasSelection is cleared but the base CanInteract stops any new
        // evaluation, and the refresh at the end then shows Disabled.
        EventSystem* system = EventSystem::get_current();
        if (SelectableAlive(system) && Object::CompareEngineObjects(system->get_currentSelectedObject(), get_gameObject()).IsTrue())
            system->SetSelectedObject(nullptr);
    }
    OnPropertyChanged();
}

Animator* Selectable::GetAnimator()
{
    return GetComponent<Animator>();
}

// --- State ---

::Bool Selectable::IsPressed()
{
    // Both flags are needed because they change independently: a press that is dragged off the
    // control keeps pointerDown but loses pointerInside, so it stops counting as pressed, and it
    // counts again if the pointer returns before the button is released.
    return ::Bool::From(IsActiveAndEnabled().IsTrue() && pointerInside.IsTrue() && pointerDown.IsTrue());
}

::Bool Selectable::ShouldHighlight(EventRecordBase* record)
{
    // A pressed control is never highlighted, which also means that down and inside are not both
    // true in the tests below.
    if (!IsActiveAndEnabled().IsTrue() || IsPressed().IsTrue())
        return ::Bool::From(false);
    // Select and deselect events carry no pointer data, so for them either flag alone is enough.
    // With a pointer record the object that received the press matters as well.
    PointerEventRecord* pointer = mr::As<PointerEventRecord>(record);
    if (pointer == nullptr)
        return ::Bool::From(hasSelection.IsTrue() || pointerInside.IsTrue());
    if (hasSelection.IsTrue())
        return ::Bool::From(true);
    GameObject* press = pointer->pressedObject;
    const bool pressIsThis = Object::CompareEngineObjects(press, get_gameObject()).IsTrue();
    const bool down = pointerDown.IsTrue();
    const bool inside = pointerInside.IsTrue();
    // Without selection, three cases highlight: this control was pressed and the pointer dragged
    // off it; the pointer is over it and the press belonged to it; or the pointer is over it and
    // nothing is pressed. If the press began on another control and the pointer is dragged over
    // this one, down is false, inside is true and the press is neither this nor null, so the
    // answer is false.
    return ::Bool::From((down && !inside && pressIsThis) || (!down && inside && pressIsThis) ||
                        (!down && inside && press == nullptr));
}

// Pressed is tested first, so it wins over a selection that would otherwise highlight. Only
// currentState is written; showing it is left to RefreshState.
void Selectable::ComputeSelectionState(EventRecordBase* record)
{
    if (IsPressed().IsTrue())
        currentState = SelectionState::Pressed;
    else if (ShouldHighlight(record).IsTrue())
        currentState = SelectionState::Highlighted;
    else
        currentState = SelectionState::Normal;
}

void Selectable::EvaluateAndTransition(EventRecordBase* record)
{
    // The handlers set their flag before calling this, so an event that stops here is still
    // remembered and counts the next time the state is evaluated.
    if (!IsActiveAndEnabled().IsTrue() || !CanInteract().IsTrue())
        return;
    ComputeSelectionState(record);
    RefreshState(::Bool::From(false));
}

// Chooses what to show without changing currentState. A control stored as Highlighted that loses
// interaction shows Disabled, and the next refresh after interaction returns shows Highlighted
// again. GetSelectionState therefore does not report Disabled.
void Selectable::RefreshState(::Bool instant)
{
    SelectionState shown = currentState;
    if (IsActiveAndEnabled().IsTrue() && !CanInteract().IsTrue())
        shown = SelectionState::Disabled;
    ApplyStateTransition(shown, instant);
}

void Selectable::TweenColor(Color target, ::Bool instant)
{
    if (m_TargetGraphic == nullptr)
        return;
    // An instant change is a fade of zero duration; otherwise the duration comes from the
    // control's colour settings.
    m_TargetGraphic->FadeColourTo(target, instant.IsTrue() ? 0.0f : m_Colors.m_FadeDuration, ::Bool::From(true), ::Bool::From(true));
}

Image* Selectable::GetImage()
{
    return mr::As<Image>(m_TargetGraphic);
}

void Selectable::SetImage(Image* value)
{
    m_TargetGraphic = value;
}

void Selectable::SwapSprite(Sprite* sprite)
{
    // The image is looked up from the target graphic on each call, so a sprite swap on a control
    // whose target is some other kind of graphic, or is null, does nothing.
    Image* image = GetImage();
    if (image == nullptr)
        return;
    image->SetOverrideSprite(sprite);
}

void Selectable::FireAnimationTrigger(ManagedString* name)
{
    // The animator is looked up on each call and nothing is cached. It must be alive, enabled and
    // have a controller, and the name must have text, or no trigger is touched at all, not even
    // the resets.
    Animator* animator = GetAnimator();
    if (!SelectableAlive(animator) || !animator->get_isActiveAndEnabled().IsTrue())
        return;
    if (!SelectableAlive(animator->get_runtimeAnimatorController()) || !HasText(name))
        return;
    AnimationTriggers* triggers = m_AnimationTriggers;
    // The four state triggers are cleared before the new one is set, so a quick change from
    // Highlighted to Pressed leaves only the Pressed trigger set and not both. The reset has to
    // come first, because the name passed in is normally one of the four.
    if (triggers != nullptr)
    {
        animator->ResetTrigger(triggers->m_NormalTrigger);
        animator->ResetTrigger(triggers->m_PressedTrigger);
        animator->ResetTrigger(triggers->m_HighlightedTrigger);
        animator->ResetTrigger(triggers->m_DisabledTrigger);
    }
    animator->SetTrigger(name);
}

void Selectable::Select()
{
    EventSystem* system = EventSystem::get_current();
    // A request made while the event system is already changing its selection is dropped, not
    // queued.
    if (!SelectableAlive(system) || system->IsSelecting().IsTrue())
        return;
    system->SetSelectedObject(get_gameObject());
}

// --- Overridable operations ---

::Bool Selectable::CanInteractBase(Selectable* self)
{
    // Derived controls that override this change what every caller sees: evaluation, the Disabled
    // look, selection on press and the neighbour search all ask through the table.
    return ::Bool::From(self->groupsAllowInteraction.IsTrue() && self->m_Interactable.IsTrue());
}

// Leaves currentState as it was; OnEnableHook sets it afresh before the control is shown again.
void Selectable::ClearStateInstantlyBase(Selectable* self)
{
    ManagedString* normal = self->m_AnimationTriggers != nullptr ? self->m_AnimationTriggers->m_NormalTrigger : nullptr;
    self->pointerInside = ::Bool::From(false);
    self->pointerDown = ::Bool::From(false);
    self->hasSelection = ::Bool::From(false);
    switch (self->m_Transition)
    {
        case TransitionKind::ColorTint: self->TweenColor(Color::White(), ::Bool::From(true)); break;
        // A null override takes the state sprite off the image.
        case TransitionKind::SpriteSwap: self->SwapSprite(nullptr); break;
        case TransitionKind::Animation: self->FireAnimationTrigger(normal); break;
        default: break;
    }
}

// Picks the colour, sprite and trigger of the state together and then uses just the one that fits
// the transition kind. A missing triggers object yields a null trigger, which FireAnimationTrigger
// ignores.
void Selectable::ApplyStateTransitionBase(Selectable* self, SelectionState state, ::Bool instant)
{
    Color colour = Color::Black();
    Sprite* sprite = nullptr;
    ManagedString* trigger = nullptr;
    AnimationTriggers* triggers = self->m_AnimationTriggers;
    switch (state)
    {
        case SelectionState::Normal:
            colour = self->m_Colors.m_NormalColor;
            trigger = triggers != nullptr ? triggers->m_NormalTrigger : nullptr;
            break;
        case SelectionState::Highlighted:
            colour = self->m_Colors.m_HighlightedColor;
            sprite = self->m_SpriteState.m_HighlightedSprite;
            trigger = triggers != nullptr ? triggers->m_HighlightedTrigger : nullptr;
            break;
        case SelectionState::Pressed:
            colour = self->m_Colors.m_PressedColor;
            sprite = self->m_SpriteState.m_PressedSprite;
            trigger = triggers != nullptr ? triggers->m_PressedTrigger : nullptr;
            break;
        case SelectionState::Disabled:
            colour = self->m_Colors.m_DisabledColor;
            sprite = self->m_SpriteState.m_DisabledSprite;
            trigger = triggers != nullptr ? triggers->m_DisabledTrigger : nullptr;
            break;
        default: trigger = mr::StringFromUtf8(""); break;
    }
    // Tests the object and not the component, so a disabled component on an active object still
    // gets its look applied.
    if (!self->get_gameObject()->get_activeInHierarchy().IsTrue())
        return;
    switch (self->m_Transition)
    {
        // Only the tint honours instant; sprite swaps and triggers take effect the same way
        // whatever its value.
        case TransitionKind::ColorTint: self->TweenColor(colour * self->m_Colors.m_TintMultiplier, instant); break;
        case TransitionKind::SpriteSwap: self->SwapSprite(sprite); break;
        case TransitionKind::Animation: self->FireAnimationTrigger(trigger); break;
        default: break;
    }
}

// --- Navigation ---

Selectable* Selectable::FindNeighbourLeftBase(Selectable* self)
{
    // Explicit is tested before the mode bits so that the stored neighbour is final: a null one
    // means no move, and no search is made in its place.
    if (self->m_Navigation.m_Mode == NavigationMode::Explicit)
        return self->m_Navigation.m_SelectOnLeft;
    // The mode is treated as a bit mask, so any mode sharing a bit with Horizontal searches
    // sideways.
    if ((static_cast<int32_t>(self->m_Navigation.m_Mode) & static_cast<int32_t>(NavigationMode::Horizontal)) != 0)
        return self->FindNeighbourInDirection(self->get_transform()->get_rotation() * Vector3(-1.0f, 0.0f, 0.0f));
    // The direction above is the control's own left turned into world space. A control rotated
    // half a turn about z therefore searches towards world right.
    return nullptr;
}

Selectable* Selectable::FindNeighbourRightBase(Selectable* self)
{
    if (self->m_Navigation.m_Mode == NavigationMode::Explicit)
        return self->m_Navigation.m_SelectOnRight;
    if ((static_cast<int32_t>(self->m_Navigation.m_Mode) & static_cast<int32_t>(NavigationMode::Horizontal)) != 0)
        return self->FindNeighbourInDirection(self->get_transform()->get_rotation() * Vector3(1.0f, 0.0f, 0.0f));
    return nullptr;
}

Selectable* Selectable::FindNeighbourUpBase(Selectable* self)
{
    if (self->m_Navigation.m_Mode == NavigationMode::Explicit)
        return self->m_Navigation.m_SelectOnUp;
    // Up and down test the Vertical bits, so a control limited to Horizontal answers null here and
    // its selection stays where it is.
    if ((static_cast<int32_t>(self->m_Navigation.m_Mode) & static_cast<int32_t>(NavigationMode::Vertical)) != 0)
        return self->FindNeighbourInDirection(self->get_transform()->get_rotation() * Vector3(0.0f, 1.0f, 0.0f));
    return nullptr;
}

Selectable* Selectable::FindNeighbourDownBase(Selectable* self)
{
    if (self->m_Navigation.m_Mode == NavigationMode::Explicit)
        return self->m_Navigation.m_SelectOnDown;
    if ((static_cast<int32_t>(self->m_Navigation.m_Mode) & static_cast<int32_t>(NavigationMode::Vertical)) != 0)
        return self->FindNeighbourInDirection(self->get_transform()->get_rotation() * Vector3(0.0f, -1.0f, 0.0f));
    return nullptr;
}

// Gives the point, in the rectangle's local space, where a line from its centre in the given
// direction meets its border. A zero direction gives the centre, and a null rectangle the local
// origin.
Vector3 Selectable::RectEdgePoint(RectTransform* rect, Vector2 direction)
{
    if (rect == nullptr)
        return Vector3(0.0f, 0.0f, 0.0f);
    // Dividing by the larger component stretches the direction until it touches the unit square;
    // the test avoids dividing zero by zero. For example (0.6, 0.8) becomes (0.75, 1), and in a
    // 100 by 40 rectangle centred on the origin the result is (37.5, 20), a point on the top edge.
    if (direction != Vector2(0.0f, 0.0f))
        direction = direction / std::max(std::fabs(direction.x), std::fabs(direction.y));
    const Rect bounds = rect->get_rect();
    const Vector2 centre = bounds.GetCenter();
    const Vector2 size = bounds.GetSize();
    return Vector3(centre.x + size.x * direction.x * 0.5f, centre.y + size.y * direction.y * 0.5f, 0.0f);
}

Selectable* Selectable::FindNeighbourInDirection(Vector3 direction)
{
    const Vector3 d = Vector3::Normalize(direction);
    Transform* own = get_transform();
    const Vector3 localDirection = own->InverseTransformDirection(d);
    // Distances are measured from the border facing the direction and not from the centre, so a
    // wide control does not count its own width as part of the way to its neighbour. The direction
    // is taken into local space for the edge point, and the point is taken back to world space.
    const Vector3 start =
        own->TransformPoint(RectEdgePoint(mr::As<RectTransform>(own), Vector2(localDirection.x, localDirection.y)));
    // Lower than any real score, so the first candidate in front always becomes the best so far.
    float bestScore = -std::numeric_limits<float>::infinity();
    Selectable* best = nullptr;
    SelectableList* all = GetAllSelectables();
    // The candidates are taken in runs: first the checks and the local
    // centres of a run, then its world centres and scores in the same
    // order. The world centres of a run depend on nothing of each other, so
    // the processor overlaps their walks up the hierarchy instead of waiting
    // for each behind the checks of the next candidate. (On the stack, where
    // the collector sees the references.)
    const int32_t kRun = 32;
    Selectable* runCandidates[kRun];
    Transform* runTransforms[kRun];
    Vector3 runCentres[kRun];
    int32_t i = 0;
    // The index carries on from run to run, so each list entry is looked at once and list order is
    // kept. With 70 accepted candidates the runs hold 32, 32 and 6.
    while (i < all->get_Count())
    {
        int32_t taken = 0;
        for (; i < all->get_Count() && taken < kRun; ++i)
        {
            Selectable* candidate = all->items->Data()[i];
            // The alive test must precede the calls below, which use the candidate's members.
            if (candidate == this || !SelectableAlive(candidate))
                continue;
            // Mode None takes a control out of navigation as a target too, not only as a starting
            // point.
            if (!candidate->CanInteract().IsTrue() || candidate->m_Navigation.m_Mode == NavigationMode::None)
                continue;
            Transform* transform = candidate->get_transform();
            // Stays the local origin for a candidate whose transform is not a RectTransform.
            Vector3 centre(0.0f, 0.0f, 0.0f);
            if (RectTransform* rect = AsRectTransform(transform))
            {
                const Vector2 c = rect->get_rect().GetCenter();
                centre = Vector3(c.x, c.y, 0.0f);
            }
            // The three arrays share one index and are not initialised, so only the first taken
            // entries may be read.
            runCandidates[taken] = candidate;
            runTransforms[taken] = transform;
            runCentres[taken] = centre;
            ++taken;
        }
        for (int32_t k = 0; k < taken; ++k)
        {
            const Vector3 v = runTransforms[k]->TransformPoint(runCentres[k]) - start;
            const float dot = Vector3::Dot(d, v);
            // Drops candidates behind or exactly beside the start. It also drops one whose centre
            // is the start point itself, where v is zero, so the division below never has a zero
            // divisor.
            if (dot <= 0.0f)
                continue;
            // Equals the cosine of the angle divided by the distance, so it favours candidates
            // that are near and well aligned. Searching along (1, 0), a centre at (10, 0) scores
            // 10 / 100 = 0.1, while a nearer one at (4, 3) scores 4 / 25 = 0.16 and wins although
            // it is off the axis.
            const float score = dot / Vector3::Dot(v, v);
            if (score > bestScore)
            {
                bestScore = score;
                best = runCandidates[k];
            }
        }
    }
    return best;
}

void Selectable::NavigateTo(AxisEventRecord* record, Selectable* target)
{
    // The search does not check that a control is active, and an explicit neighbour may be
    // disabled, so it is checked here. When the target fails, the record is left untouched and the
    // selection does not move.
    if (target != nullptr && SelectableAlive(target) && target->IsActiveAndEnabled().IsTrue())
        record->SetSelectedObject(target->get_gameObject());
}

// --- Event handlers ---

void Selectable::HandlePointerEnterBase(Selectable* self, PointerEventRecord* record)
{
    self->pointerInside = ::Bool::From(true);
    self->EvaluateAndTransition(record);
}

void Selectable::HandlePointerExitBase(Selectable* self, PointerEventRecord* record)
{
    self->pointerInside = ::Bool::From(false);
    self->EvaluateAndTransition(record);
}

void Selectable::HandlePointerDownBase(Selectable* self, PointerEventRecord* record)
{
    // Other buttons change neither the flag nor the selection. The release handler applies the
    // same test, so letting go of another button does not end a primary press.
    if (!IsPrimaryButton(record))
        return;
    if (self->CanInteract().IsTrue() && self->m_Navigation.m_Mode != NavigationMode::None)
    {
        EventSystem* system = EventSystem::get_current();
        // Selection is requested before pointerDown is set. A select handler that runs inside this
        // call evaluates the control as not yet pressed, and the evaluation at the end then moves
        // it to Pressed.
        if (SelectableAlive(system))
            system->SetSelectedObject(self->get_gameObject(), record);
    }
    // Set even when the control cannot interact; the evaluation after it decides whether anything
    // is shown.
    self->pointerDown = ::Bool::From(true);
    self->EvaluateAndTransition(record);
}

void Selectable::HandlePointerUpBase(Selectable* self, PointerEventRecord* record)
{
    if (!IsPrimaryButton(record))
        return;
    // Cleared before evaluating, or the control would still count as pressed while the pointer is
    // over it.
    self->pointerDown = ::Bool::From(false);
    self->EvaluateAndTransition(record);
}

void Selectable::HandleSelectBase(Selectable* self, EventRecordBase* record)
{
    self->hasSelection = ::Bool::From(true);
    self->EvaluateAndTransition(record);
}

void Selectable::HandleDeselectBase(Selectable* self, EventRecordBase* record)
{
    self->hasSelection = ::Bool::From(false);
    self->EvaluateAndTransition(record);
}

// The neighbours are asked for through the table, so a derived control can redirect one direction
// by overriding just that slot. An unknown direction does nothing.
void Selectable::HandleMoveBase(Selectable* self, AxisEventRecord* record)
{
    if (record == nullptr)
        mr::RaiseNullReference();
    switch (record->direction)
    {
        case NavigationDirection::Left: NavigateTo(record, self->FindNeighbourLeft()); break;
        case NavigationDirection::Up: NavigateTo(record, self->FindNeighbourUp()); break;
        case NavigationDirection::Right: NavigateTo(record, self->FindNeighbourRight()); break;
        case NavigationDirection::Down: NavigateTo(record, self->FindNeighbourDown()); break;
        default: break;
    }
}

// --- Hooks ---

void Selectable::AwakeHook(UIComponent* self)
{
    Selectable* selectable = static_cast<Selectable*>(self);
    // A graphic already assigned is kept; otherwise one on the same object is used, and the field
    // stays null if there is none. It is written directly, so no transition runs from here.
    if (selectable->m_TargetGraphic == nullptr)
        selectable->m_TargetGraphic = selectable->GetComponent<CanvasGraphic>();
    // Scene data written without a triggers object leaves the field null.
    if (selectable->m_AnimationTriggers == nullptr)
        selectable->m_AnimationTriggers = AnimationTriggers::New();
}

void Selectable::OnEnableHook(UIComponent* self)
{
    Selectable* selectable = static_cast<Selectable*>(self);
    UIComponent::NoHook(self);
    GetAllSelectables()->Add(selectable);
    // The selection flag can be set while the control is disabled, because the select handler
    // stores it before evaluating. Such a control starts as Highlighted.
    selectable->currentState = selectable->hasSelection.IsTrue() ? SelectionState::Highlighted : SelectionState::Normal;
    // Instant, so the control appears in its state's colour without fading in from the previous
    // one.
    selectable->RefreshState(::Bool::From(true));
}

void Selectable::OnDisableHook(UIComponent* self)
{
    Selectable* selectable = static_cast<Selectable*>(self);
    // Leaves the shared list before the look is cleared, so navigation can no longer choose this
    // control.
    GetAllSelectables()->Remove(selectable);
    selectable->ClearStateInstantly();
    UIComponent::NoHook(self);
}

// Walks from the control towards the root and works out whether the canvas groups allow
// interaction. Say the parent has a group that ignores its parents and the grandparent has one
// that is not interactable: the walk ends at the parent and interaction stays allowed.
void Selectable::OnCanvasGroupChangedHook(UIComponent* self)
{
    Selectable* selectable = static_cast<Selectable*>(self);
    bool allow = true;
    Transform* transform = selectable->get_transform();
    CanvasGroupList* groups = selectable->canvasGroupCache;
    while (transform != nullptr)
    {
        transform->get_gameObject()->GetComponents<CanvasGroup>(groups);
        bool stop = false;
        // The loop does not break early, so every group on one object counts. A group that ignores
        // its parents does not hide a second, non-interactable group beside it; the stop only
        // keeps the walk from going higher.
        for (int32_t i = 0; i < groups->get_Count(); ++i)
        {
            CanvasGroup* group = groups->items->Data()[i];
            if (!group->get_interactable().IsTrue())
            {
                allow = false;
                stop = true;
            }
            if (group->get_ignoreParentGroups().IsTrue())
                stop = true;
        }
        if (stop)
            break;
        transform = transform->GetParent();
    }
    // Refreshes only when the answer changes, so changes to groups that leave it the same start no
    // transition.
    if (allow != selectable->groupsAllowInteraction.IsTrue())
    {
        selectable->groupsAllowInteraction = ::Bool::From(allow);
        selectable->OnPropertyChanged();
    }
}

// An animation may have written the fields directly, past the setters and their refresh, so the
// look is applied again here.
void Selectable::OnDidApplyAnimationPropertiesHook(UIComponent* self)
{
    static_cast<Selectable*>(self)->OnPropertyChanged();
}

void AddSelectableClasses(mr::AssemblyBuilder& assembly)
{
    // The two list types are registered along with the control because its static list and its
    // canvas group cache are instances of them.
    assembly.Add<SelectableList>();
    assembly.Add<CanvasGroupList>();
    assembly.Add<Selectable>();
}

// These accessors give the registration below the addresses of the constant tables and of the
// constructor entry.
const PointerEnterReceiverVTable* SelectableEnterTable() { return &kEnterTable; }
const PointerExitReceiverVTable* SelectableExitTable() { return &kExitTable; }
const PointerDownReceiverVTable* SelectableDownTable() { return &kDownTable; }
const PointerUpReceiverVTable* SelectableUpTable() { return &kUpTable; }
const SelectReceiverVTable* SelectableSelectTable() { return &kSelectTable; }
const DeselectReceiverVTable* SelectableDeselectTable() { return &kDeselectTable; }
const MoveReceiverVTable* SelectableMoveTable() { return &kMoveTable; }
void (*SelectableConstructor())(ManagedObject*) { return &ConstructSelectable; }
}  // namespace QuarnEngine::UI

// Describes the class to the managed runtime. Members are bound by name strings next to C++
// pointers, so renaming a member means checking both halves of its line.
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::Selectable)
{
    namespace ui = QuarnEngine::UI;
    typedef ui::Selectable S;
    typedef ui::SelectableVTable V;
    typedef QuarnEngine::Serialization::FormerlySerializedAsAttribute FormerName;
    builder.Name("QuarnEngine.UI", "Selectable").Base<ui::UIComponent>().Attributes(kTypeAttrPublic);
    builder.ClassAttribute<QuarnEngine::ComponentMenuAttribute>("UI/Selectable", 70);
    builder.VTable(&ui::kSelectableTable);
    builder.Constructor(ui::SelectableConstructor());
    builder.Statics<S::Statics>();
    builder.StaticConstructor(&S::InitStatics);
    builder.StaticField("allSelectables", &S::Statics::allSelectables);
    // The serialised fields also carry earlier names, so data saved under those names still finds
    // its field. Removing one drops that value from older scenes.
    builder.Field("m_Navigation", &S::m_Navigation).Attribute<QuarnEngine::SerializeField>().Attribute<FormerName>("navigation");
    builder.Field("m_Transition", &S::m_Transition).Attribute<QuarnEngine::SerializeField>().Attribute<FormerName>("transition");
    builder.Field("m_Colors", &S::m_Colors).Attribute<QuarnEngine::SerializeField>().Attribute<FormerName>("colors");
    builder.Field("m_SpriteState", &S::m_SpriteState).Attribute<QuarnEngine::SerializeField>().Attribute<FormerName>("spriteState");
    builder.Field("m_AnimationTriggers", &S::m_AnimationTriggers)
        .Attribute<QuarnEngine::SerializeField>()
        .Attribute<FormerName>("animationTriggers");
    builder.Field("m_Interactable", &S::m_Interactable)
        .Attribute<QuarnEngine::SerializeField>()
        .Attribute<QuarnEngine::InspectorTooltipAttribute>("Can the Selectable be interacted with?");
    builder.Field("m_TargetGraphic", &S::m_TargetGraphic)
        .Attribute<QuarnEngine::SerializeField>()
        .Attribute<FormerName>("m_HighlightGraphic")
        .Attribute<FormerName>("highlightGraphic");
    // The fields from here on have no serialise attribute: they are working state, filled in by
    // the constructor, the hooks and the event handlers.
    builder.Field("groupsAllowInteraction", &S::groupsAllowInteraction).Field("currentState", &S::currentState);
    builder.Field("canvasGroupCache", &S::canvasGroupCache).Field("pointerInside", &S::pointerInside);
    builder.Field("pointerDown", &S::pointerDown).Field("hasSelection", &S::hasSelection);
    builder.Method("GetAllSelectables", &S::GetAllSelectables);
    builder.Method("GetNavigation", &S::GetNavigation).Method("SetNavigation", &S::SetNavigation);
    builder.Method("GetTransition", &S::GetTransition).Method("SetTransition", &S::SetTransition);
    builder.Method("GetColors", &S::GetColors).Method("SetColors", &S::SetColors);
    builder.Method("GetSpriteState", &S::GetSpriteState).Method("SetSpriteState", &S::SetSpriteState);
    builder.Method("GetAnimationTriggers", &S::GetAnimationTriggers).Method("SetAnimationTriggers", &S::SetAnimationTriggers);
    builder.Method("GetTargetGraphic", &S::GetTargetGraphic).Method("SetTargetGraphic", &S::SetTargetGraphic);
    builder.Method("GetInteractable", &S::GetInteractable).Method("SetInteractable", &S::SetInteractable);
    builder.Method("GetSelectionState", &S::GetSelectionState);
    builder.Method("GetAnimator", &S::GetAnimator);
    builder.Method("GetImage", &S::GetImage).Method("SetImage", &S::SetImage);
    // The casts pick one of the two overloads, whose plain address would be ambiguous.
    builder.Method("IsPressed", static_cast<::Bool (S::*)()>(&S::IsPressed), kMethodAttrFamily);
    builder.Method("IsPressed", static_cast<::Bool (S::*)(ui::EventRecordBase*)>(&S::IsPressed), kMethodAttrFamily)
        .Attribute<System::ObsoleteAttribute>("Is Pressed no longer requires eventData");
    builder.Method("ShouldHighlight", &S::ShouldHighlight, kMethodAttrFamily);
    builder.Method("ComputeSelectionState", &S::ComputeSelectionState, kMethodAttrFamily);
    builder.Method("EvaluateAndTransition", &S::EvaluateAndTransition, kMethodAttrFamily);
    builder.Method("Select", &S::Select);
    builder.Method("FindNeighbourInDirection", &S::FindNeighbourInDirection);
    builder.Method("NavigateTo", &S::NavigateTo, kMethodAttrPrivate);
    // Registered as table slots and not as function addresses, so a call by name can reach a
    // derived class's entry. FillTable must set each slot listed here.
    builder.Virtual("CanInteract", &V::CanInteract);
    builder.Virtual("ClearStateInstantly", &V::ClearStateInstantly, kMethodAttrFamily);
    builder.Virtual("ApplyStateTransition", &V::ApplyStateTransition, kMethodAttrFamily);
    builder.Virtual("FindNeighbourLeft", &V::FindNeighbourLeft).Virtual("FindNeighbourRight", &V::FindNeighbourRight);
    builder.Virtual("FindNeighbourUp", &V::FindNeighbourUp).Virtual("FindNeighbourDown", &V::FindNeighbourDown);
    builder.Virtual("HandlePointerEnter", &V::HandlePointerEnter).Virtual("HandlePointerExit", &V::HandlePointerExit);
    builder.Virtual("HandlePointerDown", &V::HandlePointerDown).Virtual("HandlePointerUp", &V::HandlePointerUp);
    builder.Virtual("HandleSelect", &V::HandleSelect).Virtual("HandleDeselect", &V::HandleDeselect).Virtual("HandleMove", &V::HandleMove);
    ui::ImplementReceiverMarker(builder);
    // Pairs each event kind with the receiver table that forwards it. A new event needs a slot, an
    // entry in FillTable, a receiver table with its accessor, and a line here.
    ui::ImplementReceiver<ui::UIEventKind::PointerEnter>(builder, ui::SelectableEnterTable());
    ui::ImplementReceiver<ui::UIEventKind::PointerExit>(builder, ui::SelectableExitTable());
    ui::ImplementReceiver<ui::UIEventKind::PointerDown>(builder, ui::SelectableDownTable());
    ui::ImplementReceiver<ui::UIEventKind::PointerUp>(builder, ui::SelectableUpTable());
    ui::ImplementReceiver<ui::UIEventKind::Select>(builder, ui::SelectableSelectTable());
    ui::ImplementReceiver<ui::UIEventKind::Deselect>(builder, ui::SelectableDeselectTable());
    ui::ImplementReceiver<ui::UIEventKind::Move>(builder, ui::SelectableMoveTable());
}
