// Selectable ("QuarnEngine.UI.Selectable", menu "UI/Selectable"): the base
// of every interactive control. It owns
//
//   interaction   its own flag and the canvas groups' verdict above it
//                 (OnCanvasGroupChanged: every group of an object is looked
//                 at, the walk stops after an object with a group that is
//                 not interactable or ignores its parents); CanInteract is
//                 both
//   state         Normal, Highlighted or Pressed from the pointer and
//                 selection flags, evaluated only while the control can be
//                 interacted with (the flags change regardless); Disabled
//                 is shown whenever the control is active and cannot
//                 interact, and never stored
//   transition    a colour tint of the target graphic (colour × multiplier,
//                 alpha included, on unscaled time), a sprite swap on the
//                 target image, or animator triggers (Normal, Pressed,
//                 Highlighted and Disabled reset in that order, then the
//                 state's set); nothing while the object is inactive; an
//                 unknown state shows opaque black, no sprite and ""
//   navigation    the shared list of enabled selectables in enable order,
//                 and the search for the next one in a direction: score
//                 dot / |v|², dot ≤ 0 skipped, strictly greater wins (ties
//                 keep the earlier-enabled control); Explicit answers the
//                 stored neighbour, null included. The search and the
//                 canvas-group walk allocate nothing.
//
// Only the primary pointer button presses. Disabling clears the flags and
// resets the look at once (white, no sprite, the normal trigger). Old scene
// data with no triggers object gets a default one on awake. Main thread
// only.
#pragma once

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "UI/Controls/ControlRecords.h"
#include "UI/EventSystem/EventReceivers.h"
#include "UI/EventSystem/EventRecords.h"
#include "UI/EventSystem/UIComponent.h"
#include "UI/Graphics/CanvasGraphic.h"

namespace QuarnEngine::UI
{
struct Image;
struct Selectable;
typedef System::Collections::Generic::List<Selectable*> SelectableList;
typedef System::Collections::Generic::List<CanvasGroup*> CanvasGroupList;

// Slots after the UI component's hooks: the overridable operations, then the
// event handlers.
struct SelectableVTable : UIComponentVTable
{
    ::Bool (*CanInteract)(Selectable* self);
    void (*ClearStateInstantly)(Selectable* self);
    void (*ApplyStateTransition)(Selectable* self, SelectionState state, ::Bool instant);
    Selectable* (*FindNeighbourLeft)(Selectable* self);
    Selectable* (*FindNeighbourRight)(Selectable* self);
    Selectable* (*FindNeighbourUp)(Selectable* self);
    Selectable* (*FindNeighbourDown)(Selectable* self);
    void (*HandlePointerEnter)(Selectable* self, PointerEventRecord* record);
    void (*HandlePointerExit)(Selectable* self, PointerEventRecord* record);
    void (*HandlePointerDown)(Selectable* self, PointerEventRecord* record);
    void (*HandlePointerUp)(Selectable* self, PointerEventRecord* record);
    void (*HandleSelect)(Selectable* self, EventRecordBase* record);
    void (*HandleDeselect)(Selectable* self, EventRecordBase* record);
    void (*HandleMove)(Selectable* self, AxisEventRecord* record);
};
extern const SelectableVTable kSelectableTable;

struct Selectable : UIComponent
{
    Navigation m_Navigation;
    TransitionKind m_Transition;
    TransitionColors m_Colors;
    SpriteState m_SpriteState;
    AnimationTriggers* m_AnimationTriggers;
    ::Bool m_Interactable;
    CanvasGraphic* m_TargetGraphic;
    ::Bool groupsAllowInteraction;
    SelectionState currentState;
    CanvasGroupList* canvasGroupCache;
    ::Bool pointerInside;
    ::Bool pointerDown;
    ::Bool hasSelection;

    struct Statics
    {
        SelectableList* allSelectables;
    };

    // The base constructor (derived constructors run it last).
    static void Construct(ManagedObject* self);
    static void InitStatics();
    static SelectableList* GetAllSelectables();

    const SelectableVTable* SelectableTable() const { return static_cast<const SelectableVTable*>(klass->vtable); }

    // --- Properties ---
    Navigation GetNavigation() const { return m_Navigation; }
    void SetNavigation(Navigation value);
    TransitionKind GetTransition() const { return m_Transition; }
    void SetTransition(TransitionKind value);
    TransitionColors GetColors() const { return m_Colors; }
    void SetColors(TransitionColors value);
    SpriteState GetSpriteState() const { return m_SpriteState; }
    void SetSpriteState(SpriteState value);
    AnimationTriggers* GetAnimationTriggers() const { return m_AnimationTriggers; }
    void SetAnimationTriggers(AnimationTriggers* value);
    CanvasGraphic* GetTargetGraphic() const { return m_TargetGraphic; }
    void SetTargetGraphic(CanvasGraphic* value);
    ::Bool GetInteractable() const { return m_Interactable; }
    // Turning it off while the control is the selection clears the
    // selection.
    void SetInteractable(::Bool value);
    SelectionState GetSelectionState() const { return currentState; }
    ::Bool GetPointerInside() const { return pointerInside; }
    void SetPointerInside(::Bool value) { pointerInside = value; }
    ::Bool GetPointerDown() const { return pointerDown; }
    void SetPointerDown(::Bool value) { pointerDown = value; }
    ::Bool GetHasSelection() const { return hasSelection; }
    void SetHasSelection(::Bool value) { hasSelection = value; }
    Animator* GetAnimator();
    // The target graphic when it is an image, else null; SetImage stores
    // the image as the target graphic directly (no change test, no
    // refresh).
    Image* GetImage();
    void SetImage(Image* value);

    // --- Through the class's table ---
    ::Bool CanInteract() { return SelectableTable()->CanInteract(this); }
    void ClearStateInstantly() { SelectableTable()->ClearStateInstantly(this); }
    void ApplyStateTransition(SelectionState state, ::Bool instant) { SelectableTable()->ApplyStateTransition(this, state, instant); }
    Selectable* FindNeighbourLeft() { return SelectableTable()->FindNeighbourLeft(this); }
    Selectable* FindNeighbourRight() { return SelectableTable()->FindNeighbourRight(this); }
    Selectable* FindNeighbourUp() { return SelectableTable()->FindNeighbourUp(this); }
    Selectable* FindNeighbourDown() { return SelectableTable()->FindNeighbourDown(this); }

    // --- State ---
    ::Bool IsPressed();
    // Obsolete form: "Is Pressed no longer requires eventData".
    ::Bool IsPressed(EventRecordBase* record) { (void)record; return IsPressed(); }
    ::Bool ShouldHighlight(EventRecordBase* record);
    void ComputeSelectionState(EventRecordBase* record);
    void EvaluateAndTransition(EventRecordBase* record);
    void RefreshState(::Bool instant);
    void OnPropertyChanged() { RefreshState(::Bool::From(false)); }
    void TweenColor(Color target, ::Bool instant);
    void SwapSprite(Sprite* sprite);
    void FireAnimationTrigger(ManagedString* name);
    void Select();

    // --- Navigation ---
    Selectable* FindNeighbourInDirection(Vector3 direction);
    static Vector3 RectEdgePoint(RectTransform* rect, Vector2 direction);
    static void NavigateTo(AxisEventRecord* record, Selectable* target);

    // --- The base's entries, for derived tables that call them ---
    static ::Bool CanInteractBase(Selectable* self);
    static void ClearStateInstantlyBase(Selectable* self);
    static void ApplyStateTransitionBase(Selectable* self, SelectionState state, ::Bool instant);
    static Selectable* FindNeighbourLeftBase(Selectable* self);
    static Selectable* FindNeighbourRightBase(Selectable* self);
    static Selectable* FindNeighbourUpBase(Selectable* self);
    static Selectable* FindNeighbourDownBase(Selectable* self);
    static void HandlePointerEnterBase(Selectable* self, PointerEventRecord* record);
    static void HandlePointerExitBase(Selectable* self, PointerEventRecord* record);
    static void HandlePointerDownBase(Selectable* self, PointerEventRecord* record);
    static void HandlePointerUpBase(Selectable* self, PointerEventRecord* record);
    static void HandleSelectBase(Selectable* self, EventRecordBase* record);
    static void HandleDeselectBase(Selectable* self, EventRecordBase* record);
    static void HandleMoveBase(Selectable* self, AxisEventRecord* record);
    static void AwakeHook(UIComponent* self);
    static void OnEnableHook(UIComponent* self);
    static void OnDisableHook(UIComponent* self);
    static void OnCanvasGroupChangedHook(UIComponent* self);
    static void OnDidApplyAnimationPropertiesHook(UIComponent* self);

    // A table for a derived class: the base's entries and hooks.
    static void FillTable(SelectableVTable& table);
};

// Whether the pointer event came from the primary button (a null record
// raises the null-reference error).
bool IsPrimaryButton(PointerEventRecord* record);
}  // namespace QuarnEngine::UI

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::Selectable);

namespace QuarnEngine::UI
{
void AddSelectableClasses(mr::AssemblyBuilder& assembly);
}
