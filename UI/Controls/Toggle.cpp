/*
 * Runs an on/off control. Clicks and submits arrive through the receiver tables, pass through the
 * class table to Flip and end in Set, which changes the flag, lets the group react, fades the
 * graphic and raises the event. Membership in a group follows the enabled state, because the
 * enable and disable hooks both go through AssignGroup. The type definitions at the end bind the
 * fields, methods and tables to the managed runtime.
 */
#include "UI/Controls/Toggle.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/Mathf.h"
#include "ScriptingAPI/ScriptingAttributes.h"
#include "ScriptingAPI/SmallRuntimeClasses.h"
#include "UI/Controls/ToggleGroup.h"

namespace QuarnEngine::UI
{
namespace
{
// A pointer can be non-null and still convert to false, so callers pair this with a null test
// before they use the object.
bool ToggleAlive(Object* object)
{
    return Object::op_Implicit(object).IsTrue();
}

// Calls through the object's own class table rather than HandlePointerClickBase directly, so a
// class that fills the slot differently gets its own handler. The submit entry below works the
// same way.
void ToggleClickEntry(ManagedObject* self, PointerEventRecord* record)
{
    Toggle* toggle = static_cast<Toggle*>(self);
    toggle->ToggleTable()->HandlePointerClick(toggle, record);
}
void ToggleSubmitEntry(ManagedObject* self, EventRecordBase* record)
{
    Toggle* toggle = static_cast<Toggle*>(self);
    toggle->ToggleTable()->HandleSubmit(toggle, record);
}
const PointerClickReceiverVTable kToggleClickTable = {&ToggleClickEntry};
const SubmitReceiverVTable kToggleSubmitTable = {&ToggleSubmitEntry};

// The rebuild queue's element callbacks: a toggle rebuilds nothing.
void ToggleNoRebuild(ManagedObject*, RebuildStage) {}
void ToggleNoRebuildDone(ManagedObject*) {}
Transform* ToggleElementTransform(ManagedObject* self)
{
    return static_cast<Toggle*>(self)->get_transform();
}
::Bool ToggleElementDestroyed(ManagedObject* self)
{
    return static_cast<Toggle*>(self)->HasLostNativeObject();
}
// ToggleNoRebuildDone stands in two slots, since a toggle has nothing to finish in either.
const IRebuildableElementVTable kToggleElementTable = {&ToggleNoRebuild, &ToggleElementTransform, &ToggleNoRebuildDone, &ToggleNoRebuildDone,
                                                 &ToggleElementDestroyed};

void ConstructToggle(ManagedObject* self)
{
    Toggle::Construct(self);
}
}  // namespace

// FillTable runs first and the Toggle entries go on top of it. In the opposite order the
// Selectable entries could replace these hooks.
const ToggleVTable kToggleTable = [] {
    ToggleVTable table = {};
    Selectable::FillTable(table);
    table.OnEnable = &Toggle::OnEnableHook;
    table.OnDisable = &Toggle::OnDisableHook;
    table.Start = &Toggle::StartHook;
    table.OnDidApplyAnimationProperties = &Toggle::OnDidApplyAnimationPropertiesHook;
    table.HandlePointerClick = &Toggle::HandlePointerClickBase;
    table.HandleSubmit = &Toggle::HandleSubmitBase;
    return table;
}();

void ToggleEvent::ConstructEvent(ManagedObject* self)
{
    static_cast<ToggleEvent*>(self)->Construct();
}

void Toggle::Construct(ManagedObject* self)
{
    Toggle* toggle = static_cast<Toggle*>(self);
    toggle->m_ToggleTransition = ToggleTransitionKind::Fade;
    // Set invokes this event with no null test, so one is created together with the toggle.
    toggle->m_OnValueChanged = static_cast<ToggleEvent*>(mr::ObjectNewConstructed(mr::ClassOf<ToggleEvent>()));
    Selectable::Construct(self);
}

void Toggle::SetGroup(ToggleGroup* group)
{
    // AssignGroup stores the group itself: storing it first would make the
    // new group the "old" one, leaving the toggle in its previous group's
    // list and never telling the new group that the toggle is on.
    AssignGroup(group, ::Bool::From(true));
    PlayEffect(::Bool::From(true));
}

void Toggle::Set(::Bool value, ::Bool sendEvent)
{
    // When a group switches its members off, those that are already off stop here and raise no
    // event.
    if (m_IsOn.IsTrue() == value.IsTrue())
        return;
    // Stored before the group hears of it: a toggle that NotifyToggleOn turns off asks
    // AnyTogglesOn, and must find this one on, or it would switch itself back on.
    m_IsOn = ::Bool::From(value.IsTrue());
    // A disabled toggle has left the group's list, and NotifyToggleOn raises an ArgumentException
    // for a toggle outside it, so an inactive toggle changes its flag without the group.
    if (m_Group != nullptr && ToggleAlive(m_Group) && IsActiveAndEnabled().IsTrue())
    {
        if (m_IsOn.IsTrue())
        {
            m_Group->NotifyToggleOn(this);
        }
        else if (!m_Group->AnyTogglesOn().IsTrue() && !m_Group->m_AllowSwitchOff.IsTrue())
        {
            // For the only lit toggle of such a group the flag goes true, false, true. With
            // sendEvent set, listeners still get an event, and it carries true.
            m_IsOn = ::Bool::From(true);
            m_Group->NotifyToggleOn(this);
        }
    }
    PlayEffect(::Bool::From(m_ToggleTransition == ToggleTransitionKind::None));
    if (sendEvent.IsTrue())
        m_OnValueChanged->Invoke(m_IsOn);
}

// The activity and interaction tests apply to user input only: SetIsOn called from code changes
// the flag without them.
void Toggle::Flip()
{
    if (!IsActiveAndEnabled().IsTrue() || !CanInteract().IsTrue())
        return;
    SetIsOn(::Bool::From(!m_IsOn.IsTrue()));
}

// The target alpha is read from m_IsOn, so callers must have settled the flag before they call. A
// toggle without a graphic skips the effect.
void Toggle::PlayEffect(::Bool instant)
{
    if (m_Graphic == nullptr)
        return;
    m_Graphic->FadeAlphaTo(m_IsOn.IsTrue() ? 1.0f : 0.0f, instant.IsTrue() ? 0.0f : kFadeDuration, ::Bool::From(true));
}

// The store argument separates a change of group from a change of enabled state. SetGroup passes
// true; the hooks pass false. Disabling passes a null group, which takes the toggle off the list
// but keeps m_Group, so that enabling can rejoin the same group.
void Toggle::AssignGroup(ToggleGroup* group, ::Bool store)
{
    // Read before m_Group is overwritten: the old list must be left, and the last test compares
    // against this value to tell a move from a return.
    ToggleGroup* old = m_Group;
    if (old != nullptr && ToggleAlive(old))
        old->UnregisterToggle(this);
    if (store.IsTrue())
        m_Group = group;
    const bool active = IsActiveAndEnabled().IsTrue();
    // Registration has to come before NotifyToggleOn, which rejects a toggle that is not in the
    // list.
    if (group != nullptr && ToggleAlive(group) && active)
        group->RegisterToggle(this);
    if (group != nullptr && ToggleAlive(group) && group != old && m_IsOn.IsTrue() && active)
        group->NotifyToggleOn(this);
}

// Brings the graphic to the starting flag with no visible fade.
void Toggle::StartHook(UIComponent* self)
{
    static_cast<Toggle*>(self)->PlayEffect(::Bool::From(true));
}

void Toggle::HandlePointerClickBase(Toggle* self, PointerEventRecord* record)
{
    if (!IsPrimaryButton(record))
        return;
    self->Flip();
}

void Toggle::HandleSubmitBase(Toggle* self, EventRecordBase* record)
{
    (void)record;
    self->Flip();
}

void Toggle::OnEnableHook(UIComponent* self)
{
    Toggle* toggle = static_cast<Toggle*>(self);
    Selectable::OnEnableHook(self);
    toggle->AssignGroup(toggle->m_Group, ::Bool::From(false));
    toggle->PlayEffect(::Bool::From(true));
}

void Toggle::OnDisableHook(UIComponent* self)
{
    Toggle* toggle = static_cast<Toggle*>(self);
    toggle->AssignGroup(nullptr, ::Bool::From(false));
    Selectable::OnDisableHook(self);
}

// Animation can write m_IsOn directly, past Set, so the graphic's current alpha serves as the
// record of the state last shown.
void Toggle::OnDidApplyAnimationPropertiesHook(UIComponent* self)
{
    Toggle* toggle = static_cast<Toggle*>(self);
    if (toggle->m_Graphic != nullptr && ToggleAlive(toggle->m_Graphic))
    {
        const float alpha = toggle->m_Graphic->GetCanvasRenderer()->GetColor().a;
        // Alpha that is not close to 0 counts as on, so a fade caught at 0.5 reads as on.
        const bool shownOn = !Mathf::NearlyEqual(alpha, 0.0f).IsTrue();
        if (toggle->m_IsOn.IsTrue() != shownOn)
        {
            // Winding the flag back to the shown state makes Set see a real change instead of
            // returning early. With alpha 0 and an animated flag of true, shownOn is false, the
            // flag drops to false, and Set(true) then runs in full with group, effect and event.
            toggle->m_IsOn = ::Bool::From(shownOn);
            toggle->Set(::Bool::From(!shownOn), ::Bool::From(true));
        }
    }
    toggle->OnPropertyChanged();
}

void AddToggleClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<ToggleTransitionKind>();
    assembly.Add<ToggleEvent>();
    assembly.Add<Toggle>();
}

// The tables and the constructor sit in the unnamed namespace; these accessors hand them to the
// type definition below.
const PointerClickReceiverVTable* ToggleClickTable() { return &kToggleClickTable; }
const SubmitReceiverVTable* ToggleSubmitTable() { return &kToggleSubmitTable; }
const IRebuildableElementVTable* ToggleElementTable() { return &kToggleElementTable; }
void (*ToggleConstructor())(ManagedObject*) { return &ConstructToggle; }
}  // namespace QuarnEngine::UI

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::ToggleTransitionKind)
{
    typedef QuarnEngine::UI::ToggleTransitionKind K;
    builder.Name("QuarnEngine.UI", "ToggleTransitionKind").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Value("None", K::None).Value("Fade", K::Fade);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::ToggleEvent)
{
    builder.Name("QuarnEngine.UI", "ToggleEvent").Base<QuarnEngine::Events::SerializedEventOf<::Bool>>();
    builder.Attributes(kTypeAttrPublic | kTypeAttrSerializable).Constructor(&QuarnEngine::UI::ToggleEvent::ConstructEvent);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::Toggle)
{
    namespace ui = QuarnEngine::UI;
    typedef ui::Toggle T;
    typedef ui::ToggleVTable V;
    builder.Name("QuarnEngine.UI", "Toggle").Base<ui::Selectable>().Attributes(kTypeAttrPublic);
    builder.ClassAttribute<QuarnEngine::ComponentMenuAttribute>("UI/Toggle", 31);
    builder.VTable(&ui::kToggleTable);
    builder.Constructor(ui::ToggleConstructor());
    builder.Field("m_ToggleTransition", &T::m_ToggleTransition).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_Graphic", &T::m_Graphic).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_Group", &T::m_Group).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_OnValueChanged", &T::m_OnValueChanged).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_IsOn", &T::m_IsOn)
        .Attribute<QuarnEngine::SerializeField>()
        .Attribute<QuarnEngine::Serialization::FormerlySerializedAsAttribute>("m_IsActive")
        .Attribute<QuarnEngine::InspectorTooltipAttribute>("Is the toggle currently on or off?");
    builder.Method("GetIsOn", &T::GetIsOn).Method("SetIsOn", &T::SetIsOn);
    builder.Method("GetGroup", &T::GetGroup).Method("SetGroup", &T::SetGroup);
    builder.Method("GetToggleTransition", &T::GetToggleTransition).Method("SetToggleTransition", &T::SetToggleTransition);
    builder.Method("GetGraphic", &T::GetGraphic).Method("SetGraphic", &T::SetGraphic);
    builder.Method("GetOnValueChanged", &T::GetOnValueChanged).Method("SetOnValueChanged", &T::SetOnValueChanged);
    // These four are marked private for managed code, although C++ callers can reach them.
    builder.Method("Set", &T::Set, kMethodAttrPrivate).Method("Flip", &T::Flip, kMethodAttrPrivate);
    builder.Method("PlayEffect", &T::PlayEffect, kMethodAttrPrivate).Method("AssignGroup", &T::AssignGroup, kMethodAttrPrivate);
    // Registered by table slot rather than by function, matching the dispatch in the click and
    // submit entries.
    builder.Virtual("HandlePointerClick", &V::HandlePointerClick).Virtual("HandleSubmit", &V::HandleSubmit);
    ui::ImplementReceiver<ui::UIEventKind::PointerClick>(builder, ui::ToggleClickTable());
    ui::ImplementReceiver<ui::UIEventKind::Submit>(builder, ui::ToggleSubmitTable());
    builder.Implements<ui::IRebuildableElement>(ui::ToggleElementTable());
}
