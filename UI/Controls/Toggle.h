// Toggle ("QuarnEngine.UI.Toggle", menu "UI/Toggle"): a selectable with an
// on flag, a check graphic whose alpha fades to 1 (on) or 0 (off) over
// 0.1 s on unscaled time (at once with the None transition), a value event
// carrying the flag, and an optional group.
//
// Set (value, send): the same value does nothing at all. Otherwise the flag
// is stored; in a group while active, turning on notifies the group (its
// other toggles go off first, in list order, each raising its own event),
// and turning the last one off in a group that does not allow it turns it
// back on and notifies. Then the effect, then the event with the flag as it
// ended. A click (primary button) or a submit flips an active toggle that
// can interact. A toggle is in its group's list only while enabled;
// enabling into the group it already had does not notify the group, moving
// to another group leaves the old one's list and, with the flag on,
// notifies the new one. The
// flag was once stored as "m_IsActive". Main thread only.
#pragma once

#include "ScriptingAPI/SerializedEvents.h"
#include "UI/Controls/Selectable.h"
#include "UI/Graphics/CanvasRebuildQueue.h"

namespace QuarnEngine::UI
{
struct ToggleGroup;

enum class ToggleTransitionKind : int32_t
{
    None = 0,
    Fade = 1,
};

struct ToggleEvent : Events::SerializedEventOf<::Bool>
{
    static void ConstructEvent(ManagedObject* self);
};

struct Toggle;
struct ToggleVTable : SelectableVTable
{
    void (*HandlePointerClick)(Toggle* self, PointerEventRecord* record);
    void (*HandleSubmit)(Toggle* self, EventRecordBase* record);
};
extern const ToggleVTable kToggleTable;

struct Toggle : Selectable
{
    ToggleTransitionKind m_ToggleTransition;
    CanvasGraphic* m_Graphic;
    ToggleGroup* m_Group;
    ToggleEvent* m_OnValueChanged;
    ::Bool m_IsOn;

    static constexpr float kFadeDuration = 0.1f;

    static void Construct(ManagedObject* self);
    const ToggleVTable* ToggleTable() const { return static_cast<const ToggleVTable*>(klass->vtable); }

    ::Bool GetIsOn() const { return m_IsOn; }
    void SetIsOn(::Bool value) { Set(value, ::Bool::From(true)); }
    ToggleGroup* GetGroup() const { return m_Group; }
    void SetGroup(ToggleGroup* group);
    ToggleTransitionKind GetToggleTransition() const { return m_ToggleTransition; }
    void SetToggleTransition(ToggleTransitionKind value) { m_ToggleTransition = value; }
    CanvasGraphic* GetGraphic() const { return m_Graphic; }
    void SetGraphic(CanvasGraphic* value) { m_Graphic = value; }
    ToggleEvent* GetOnValueChanged() const { return m_OnValueChanged; }
    void SetOnValueChanged(ToggleEvent* value) { m_OnValueChanged = value; }

    void Set(::Bool value, ::Bool sendEvent);
    void Flip();
    void PlayEffect(::Bool instant);
    void AssignGroup(ToggleGroup* group, ::Bool store);

    static void HandlePointerClickBase(Toggle* self, PointerEventRecord* record);
    static void HandleSubmitBase(Toggle* self, EventRecordBase* record);
    static void StartHook(UIComponent* self);
    static void OnEnableHook(UIComponent* self);
    static void OnDisableHook(UIComponent* self);
    static void OnDidApplyAnimationPropertiesHook(UIComponent* self);
};
}  // namespace QuarnEngine::UI

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::ToggleTransitionKind);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::ToggleEvent);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::Toggle);

namespace QuarnEngine::UI
{
void AddToggleClasses(mr::AssemblyBuilder& assembly);
}
