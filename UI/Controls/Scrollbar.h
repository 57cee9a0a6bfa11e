// Scrollbar ("QuarnEngine.UI.Scrollbar", menu "UI/Scrollbar"): a selectable
// whose handle slides inside its parent (the track). It holds a position in
// 0..1 (stored clamped, read quantised to the number of steps when there are
// two or more, halves to even) and a handle size in 0..1. Set compares the
// old stored value with the new quantised one; the size raises nothing.
// Dragging moves the handle so that the grab point follows the pointer (no
// room along the axis, as with size 1, changes nothing); holding the primary
// button on the track jumps one handle size towards the pointer per end of
// frame while the pointer lies outside the handle (the side taken in the
// handle's own space), until the pointer goes up or a drag begins. Move
// events along the axis step the value when no neighbour lies that way. A
// stored value or size that is not finite is taken as 0 (the size as its
// default 0.2) on enable, with one warning naming the object. Main thread
// only.
#pragma once

#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "ScriptingAPI/SerializedEvents.h"
#include "ScriptingAPI/SmallRuntimeClasses.h"
#include "UI/Controls/Selectable.h"
#include "UI/Graphics/CanvasRebuildQueue.h"

namespace QuarnEngine::UI
{
struct ScrollbarEvent : Events::SerializedEventOf<float>
{
    static void ConstructEvent(ManagedObject* self);
};

struct Scrollbar;
struct ScrollbarVTable : SelectableVTable
{
    void (*HandleBeginDrag)(Scrollbar* self, PointerEventRecord* record);
    void (*HandleDrag)(Scrollbar* self, PointerEventRecord* record);
    void (*HandleInitializePotentialDrag)(Scrollbar* self, PointerEventRecord* record);
};
extern const ScrollbarVTable kScrollbarTable;

struct Scrollbar : Selectable
{
    RectTransform* m_HandleRect;
    ControlDirection m_Direction;
    float m_Value;
    float m_Size;
    int32_t m_NumberOfSteps;
    ScrollbarEvent* m_OnValueChanged;
    RectTransform* trackRect;
    Vector2 dragOffset;
    RectDriveTracker driveTracker;
    System::Collections::IEnumerator* repeatRoutine;
    ::Bool pointerDownNotDragging;

    static constexpr float kDefaultSize = 0.2f;

    static void Construct(ManagedObject* self);
    const ScrollbarVTable* ScrollbarTable() const { return static_cast<const ScrollbarVTable*>(klass->vtable); }

    RectTransform* GetHandleRect() const { return m_HandleRect; }
    void SetHandleRect(RectTransform* value);
    ControlDirection GetDirection() const { return m_Direction; }
    void SetDirection(ControlDirection value);
    float GetValue() const;
    void SetValue(float value) { Set(value, ::Bool::From(true)); }
    float GetSize() const { return m_Size; }
    void SetSize(float value);
    int32_t GetNumberOfSteps() const { return m_NumberOfSteps; }
    void SetNumberOfSteps(int32_t value);
    float GetStepSize() const;
    ScrollbarEvent* GetOnValueChanged() const { return m_OnValueChanged; }
    void SetOnValueChanged(ScrollbarEvent* value) { m_OnValueChanged = value; }
    void SetDirectionAndFlip(ControlDirection direction, ::Bool includeLayouts);

    int32_t Axis() const { return IsHorizontal(m_Direction) ? 0 : 1; }
    bool Reversed() const { return IsReversed(m_Direction); }

    void Set(float input, ::Bool sendEvent);
    void UpdateCachedReferences();
    void UpdateVisuals();
    void UpdateDrag(PointerEventRecord* record);
    bool MayDrag(PointerEventRecord* record);
    System::Collections::IEnumerator* RepeatPageJump(PointerEventRecord* record);

    static void HandleBeginDragBase(Scrollbar* self, PointerEventRecord* record);
    static void HandleDragBase(Scrollbar* self, PointerEventRecord* record);
    static void HandleInitializePotentialDragBase(Scrollbar* self, PointerEventRecord* record);
    static void HandlePointerDownScrollbar(Selectable* self, PointerEventRecord* record);
    static void HandlePointerUpScrollbar(Selectable* self, PointerEventRecord* record);
    static void HandleMoveScrollbar(Selectable* self, AxisEventRecord* record);
    static Selectable* FindNeighbourLeftScrollbar(Selectable* self);
    static Selectable* FindNeighbourRightScrollbar(Selectable* self);
    static Selectable* FindNeighbourUpScrollbar(Selectable* self);
    static Selectable* FindNeighbourDownScrollbar(Selectable* self);
    static void OnEnableHook(UIComponent* self);
    static void OnDisableHook(UIComponent* self);
    static void OnRectTransformDimensionsChangeHook(UIComponent* self);
};

// The page repeat of a press on the track: one jump per end of frame.
struct ScrollbarPageRepeat : mr::Iterator
{
    Scrollbar* owner;
    PointerEventRecord* record;

    static ::Bool Step(mr::Iterator* self);
};
}  // namespace QuarnEngine::UI

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::ScrollbarEvent);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::Scrollbar);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::ScrollbarPageRepeat);

namespace QuarnEngine::UI
{
void AddScrollbarClasses(mr::AssemblyBuilder& assembly);
}
