/*
 * Turns pointer clicks and submit events into a guarded press, and times the pressed look that
 * follows a submit. An event record enters through a receiver entry, which passes it through the
 * button's own table to a handler. Both base handlers call Press, and the submit handler can also
 * start a coroutine that advances one Step at a time. The type definitions at the end tie these
 * tables, constructors and fields to the managed classes.
 */
#include "UI/Controls/Button.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/ScriptingAttributes.h"
#include "ScriptingAPI/SmallRuntimeClasses.h"

namespace QuarnEngine::UI
{
namespace
{
// Calling through ButtonTable() instead of naming HandlePointerClickBase lets a derived class's
// table supply its own click handler.
void ButtonClickEntry(ManagedObject* self, PointerEventRecord* record)
{
    Button* button = static_cast<Button*>(self);
    button->ButtonTable()->HandlePointerClick(button, record);
}
void ButtonSubmitEntry(ManagedObject* self, EventRecordBase* record)
{
    Button* button = static_cast<Button*>(self);
    button->ButtonTable()->HandleSubmit(button, record);
}
const PointerClickReceiverVTable kButtonClickTable = {&ButtonClickEntry};
const SubmitReceiverVTable kButtonSubmitTable = {&ButtonSubmitEntry};
const mr::IteratorVTable kSubmitFadeTable = {{}, &ButtonSubmitFade::Step};

void ConstructButton(ManagedObject* self)
{
    Button::Construct(self);
}
}  // namespace

const ButtonVTable kButtonTable = [] {
    ButtonVTable table = {};
    // The inherited slots are filled first, then Button's two. The table starts zeroed, so a slot
    // that nothing sets stays null.
    Selectable::FillTable(table);
    table.HandlePointerClick = &Button::HandlePointerClickBase;
    table.HandleSubmit = &Button::HandleSubmitBase;
    return table;
}();

void ButtonClickEvent::ConstructEvent(ManagedObject* self)
{
    static_cast<ButtonClickEvent*>(self)->Construct();
}

void Button::Construct(ManagedObject* self)
{
    Button* button = static_cast<Button*>(self);
    // The click event is created before the base constructor, so m_OnClick is already set while
    // Selectable::Construct runs.
    button->m_OnClick = static_cast<ButtonClickEvent*>(mr::ObjectNewConstructed(mr::ClassOf<ButtonClickEvent>()));
    Selectable::Construct(self);
}

void Button::Press()
{
    if (!IsActiveAndEnabled().IsTrue() || !CanInteract().IsTrue())
        return;
    m_OnClick->Invoke();
}

System::Collections::IEnumerator* Button::FinishSubmit()
{
    ButtonSubmitFade* fade = mr::New<ButtonSubmitFade>();
    // Only the iterator is built here; no fade code runs until its first Step.
    fade->owner = this;
    return static_cast<System::Collections::IEnumerator*>(static_cast<ManagedObject*>(fade));
}

void Button::HandlePointerClickBase(Button* self, PointerEventRecord* record)
{
    if (!IsPrimaryButton(record))
        return;
    self->Press();
}

void Button::HandleSubmitBase(Button* self, EventRecordBase* record)
{
    (void)record;
    self->Press();
    // Press returns nothing and its listeners may have changed the button, so both conditions are
    // tested again before the look changes.
    if (!self->IsActiveAndEnabled().IsTrue() || !self->CanInteract().IsTrue())
        return;
    self->ApplyStateTransition(SelectionState::Pressed, ::Bool::From(false));
    self->StartCoroutine(self->FinishSubmit());
}

::Bool ButtonSubmitFade::Step(mr::Iterator* self)
{
    ButtonSubmitFade* fade = static_cast<ButtonSubmitFade*>(self);
    // The state is 0 before the first step, 1 while waiting and -1 once finished; a finished fade
    // keeps returning false.
    if (fade->state < 0)
        return ::Bool::From(false);
    if (fade->state == 0)
    {
        fade->fadeTime = fade->owner->m_Colors.m_FadeDuration;
        fade->elapsed = 0.0f;
        fade->state = 1;
    }
    // The test comes before the addition. With a fade of 0.1 and frames of 0.04, three steps yield
    // (elapsed 0.04, 0.08, 0.12) and the fourth ends the fade.
    if (fade->elapsed < fade->fadeTime)
    {
        fade->elapsed += Time::get_unscaledDeltaTime();
        fade->current = nullptr;
        return ::Bool::From(true);
    }
    // currentState is read now, not saved at the start, so a state change during the fade decides
    // the final look.
    fade->owner->ApplyStateTransition(fade->owner->currentState, ::Bool::From(false));
    fade->state = -1;
    fade->current = nullptr;
    return ::Bool::From(false);
}

void AddButtonClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<ButtonClickEvent>();
    assembly.Add<ButtonSubmitFade>();
    assembly.Add<Button>();
}

const PointerClickReceiverVTable* ButtonClickTable() { return &kButtonClickTable; }
const SubmitReceiverVTable* ButtonSubmitTable() { return &kButtonSubmitTable; }
const mr::IteratorVTable* ButtonSubmitFadeTable() { return &kSubmitFadeTable; }
// Takes no arguments and returns a pointer to ConstructButton, for the builder below.
void (*ButtonConstructor())(ManagedObject*) { return &ConstructButton; }
}  // namespace QuarnEngine::UI

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::ButtonClickEvent)
{
    builder.Name("QuarnEngine.UI", "ButtonClickEvent").Base<QuarnEngine::Events::SerializedEvent>();
    builder.Attributes(kTypeAttrPublic | kTypeAttrSerializable).Constructor(&QuarnEngine::UI::ButtonClickEvent::ConstructEvent);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::ButtonSubmitFade)
{
    typedef QuarnEngine::UI::ButtonSubmitFade F;
    builder.Name("QuarnEngine.UI", "<FinishSubmit>c__Iterator0").Base<mr::Iterator>();
    builder.VTable(QuarnEngine::UI::ButtonSubmitFadeTable());
    // state and current are not listed because they come from the base, mr::Iterator.
    builder.Field("fadeTime", &F::fadeTime).Field("elapsed", &F::elapsed).Field("owner", &F::owner);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::Button)
{
    namespace ui = QuarnEngine::UI;
    typedef ui::Button B;
    typedef ui::ButtonVTable V;
    builder.Name("QuarnEngine.UI", "Button").Base<ui::Selectable>().Attributes(kTypeAttrPublic);
    builder.ClassAttribute<QuarnEngine::ComponentMenuAttribute>("UI/Button", 30);
    builder.VTable(&ui::kButtonTable);
    builder.Constructor(ui::ButtonConstructor());
    builder.Field("m_OnClick", &B::m_OnClick)
        .Attribute<QuarnEngine::SerializeField>()
        .Attribute<QuarnEngine::Serialization::FormerlySerializedAsAttribute>("onClick");
    builder.Method("GetOnClick", &B::GetOnClick).Method("SetOnClick", &B::SetOnClick);
    builder.Method("Press", &B::Press, kMethodAttrPrivate);
    builder.Method("FinishSubmit", &B::FinishSubmit, kMethodAttrPrivate);
    builder.Virtual("HandlePointerClick", &V::HandlePointerClick).Virtual("HandleSubmit", &V::HandleSubmit);
    // This links the event kind to the entry table, whose entry leads back to the
    // HandlePointerClick slot.
    ui::ImplementReceiver<ui::UIEventKind::PointerClick>(builder, ui::ButtonClickTable());
    ui::ImplementReceiver<ui::UIEventKind::Submit>(builder, ui::ButtonSubmitTable());
}
