// Button ("QuarnEngine.UI.Button", menu "UI/Button"): a selectable that
// raises its parameterless click event when clicked with the primary
// pointer button or submitted. Press does nothing unless the button is
// active and can interact. A submit presses, then (unless a listener made
// the button unable to interact) shows the pressed look and starts
// FinishSubmit, which reads the fade duration once, adds the unscaled frame
// time before each yield (a fade of 0 or less ends at once) and ends on the
// stored state, never the disabled look. Main thread only.
#pragma once

#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "ScriptingAPI/SerializedEvents.h"
#include "UI/Controls/Selectable.h"

namespace QuarnEngine::UI
{
struct ButtonClickEvent : Events::SerializedEvent
{
    static void ConstructEvent(ManagedObject* self);
};

struct Button;
struct ButtonVTable : SelectableVTable
{
    void (*HandlePointerClick)(Button* self, PointerEventRecord* record);
    void (*HandleSubmit)(Button* self, EventRecordBase* record);
};
extern const ButtonVTable kButtonTable;

struct Button : Selectable
{
    ButtonClickEvent* m_OnClick;

    static void Construct(ManagedObject* self);
    const ButtonVTable* ButtonTable() const { return static_cast<const ButtonVTable*>(klass->vtable); }

    ButtonClickEvent* GetOnClick() const { return m_OnClick; }
    void SetOnClick(ButtonClickEvent* value) { m_OnClick = value; }
    void Press();
    System::Collections::IEnumerator* FinishSubmit();

    static void HandlePointerClickBase(Button* self, PointerEventRecord* record);
    static void HandleSubmitBase(Button* self, EventRecordBase* record);
};

// The coroutine of a submit: the fade time (read at its first step), the
// time elapsed, the button.
struct ButtonSubmitFade : mr::Iterator
{
    float fadeTime;
    float elapsed;
    Button* owner;

    static ::Bool Step(mr::Iterator* self);
};
}  // namespace QuarnEngine::UI

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::ButtonClickEvent);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::Button);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::ButtonSubmitFade);

namespace QuarnEngine::UI
{
void AddButtonClasses(mr::AssemblyBuilder& assembly);
}
