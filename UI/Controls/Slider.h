// Slider ("QuarnEngine.UI.Slider", menu "UI/Slider"): a selectable holding a
// value between a minimum and a maximum (optionally whole numbers, rounded
// halves to even), shown by the fill element's anchors (or a filled image's
// fill amount) and the handle element's anchors along the direction's axis.
// A press with the primary button on the handle keeps the value and keeps
// the grab point; elsewhere the value jumps to the pointer; drags follow it.
// Move events along the axis change the value by a step (10 % of the range,
// or 1 for whole numbers) when no neighbour lies that way; in Automatic
// navigation the own axis never has one. Set compares exactly and raises the
// value event after the visuals. A stored value or limit that is not finite
// is taken as the minimum (a limit as 0 and 1) on enable, with one warning
// naming the object; a rect without room along the axis (zero or not finite)
// stops a drag before any division. Main thread only.
#pragma once

#include "ScriptingAPI/SerializedEvents.h"
#include "ScriptingAPI/SmallRuntimeClasses.h"
#include "UI/Controls/Selectable.h"
#include "UI/Graphics/CanvasRebuildQueue.h"

namespace QuarnEngine::UI
{
struct SliderEvent : Events::SerializedEventOf<float>
{
    static void ConstructEvent(ManagedObject* self);
};

struct Slider;
struct SliderVTable : SelectableVTable
{
    float (*GetValue)(Slider* self);
    void (*SetValue)(Slider* self, float value);
    void (*Set)(Slider* self, float input, ::Bool sendEvent);
    void (*HandleDrag)(Slider* self, PointerEventRecord* record);
    void (*HandleInitializePotentialDrag)(Slider* self, PointerEventRecord* record);
};
extern const SliderVTable kSliderTable;

struct Slider : Selectable
{
    RectTransform* m_FillRect;
    RectTransform* m_HandleRect;
    ControlDirection m_Direction;
    float m_MinValue;
    float m_MaxValue;
    ::Bool m_WholeNumbers;
    float m_Value;
    SliderEvent* m_OnValueChanged;
    Image* fillImage;
    Transform* fillTransform;
    RectTransform* fillContainerRect;
    Transform* handleTransform;
    RectTransform* handleContainerRect;
    Vector2 dragOffset;
    RectDriveTracker driveTracker;

    static void Construct(ManagedObject* self);
    const SliderVTable* SliderTable() const { return static_cast<const SliderVTable*>(klass->vtable); }

    // --- Properties ---
    RectTransform* GetFillRect() const { return m_FillRect; }
    void SetFillRect(RectTransform* value);
    RectTransform* GetHandleRect() const { return m_HandleRect; }
    void SetHandleRect(RectTransform* value);
    ControlDirection GetDirection() const { return m_Direction; }
    void SetDirection(ControlDirection value);
    float GetMinValue() const { return m_MinValue; }
    void SetMinValue(float value);
    float GetMaxValue() const { return m_MaxValue; }
    void SetMaxValue(float value);
    ::Bool GetWholeNumbers() const { return m_WholeNumbers; }
    void SetWholeNumbers(::Bool value);
    float GetValue() { return SliderTable()->GetValue(this); }
    void SetValue(float value) { SliderTable()->SetValue(this, value); }
    void Set(float input, ::Bool sendEvent) { SliderTable()->Set(this, input, sendEvent); }
    float GetNormalizedValue();
    void SetNormalizedValue(float value);
    float GetStepSize() const;
    SliderEvent* GetOnValueChanged() const { return m_OnValueChanged; }
    void SetOnValueChanged(SliderEvent* value) { m_OnValueChanged = value; }
    void SetDirectionAndFlip(ControlDirection direction, ::Bool includeLayouts);

    int32_t Axis() const { return IsHorizontal(m_Direction) ? 0 : 1; }
    bool Reversed() const { return IsReversed(m_Direction); }

    // --- Steps ---
    float ClampValue(float input);
    void UpdateCachedReferences();
    void UpdateVisuals();
    void UpdateDrag(PointerEventRecord* record, Camera* camera);
    bool MayDrag(PointerEventRecord* record);

    // --- The base's entries ---
    static float GetValueBase(Slider* self);
    static void SetValueBase(Slider* self, float value);
    static void SetBase(Slider* self, float input, ::Bool sendEvent);
    static void HandleDragBase(Slider* self, PointerEventRecord* record);
    static void HandleInitializePotentialDragBase(Slider* self, PointerEventRecord* record);
    static void HandlePointerDownSlider(Selectable* self, PointerEventRecord* record);
    static void HandleMoveSlider(Selectable* self, AxisEventRecord* record);
    static Selectable* FindNeighbourLeftSlider(Selectable* self);
    static Selectable* FindNeighbourRightSlider(Selectable* self);
    static Selectable* FindNeighbourUpSlider(Selectable* self);
    static Selectable* FindNeighbourDownSlider(Selectable* self);
    static void OnEnableHook(UIComponent* self);
    static void OnDisableHook(UIComponent* self);
    static void OnRectTransformDimensionsChangeHook(UIComponent* self);
    static void OnDidApplyAnimationPropertiesHook(UIComponent* self);
};

namespace detail
{
// What the slider and the scrollbar share: a number that is not finite is
// replaced (true when it was), and the rect transform's layout turned for a
// new direction.
bool ReplaceNonFinite(float& value, float replacement);
void SwapAndFlipForDirection(RectTransform* rect, ControlDirection oldDirection, ControlDirection newDirection);
// Halves to the even neighbour.
float RoundHalfToEven(float value);
}  // namespace detail
}  // namespace QuarnEngine::UI

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::SliderEvent);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::Slider);

namespace QuarnEngine::UI
{
void AddSliderClasses(mr::AssemblyBuilder& assembly);
}
