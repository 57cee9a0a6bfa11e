/*
 * Turns hub events into timed coroutines written as state machines. Each component registers with
 * the hub as a listener, its HandleEvent picks the matching event, and a factory method builds a
 * routine object that StartCoroutine drives. A routine's Step does the work for its current state,
 * stores the next state and the value to wait on, and returns true, or false at the end. What must
 * outlive a wait is kept in the routine's fields. World and interface actions go through function
 * tables that may be absent, and then the action is skipped while the timing goes on. The end
 * registers the routines, components and listener tables with the managed runtime.
 */
#include "Game/Visuals/LevelSequences.h"

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/Localization.h"
#include "Game/Tween/TweenSupport.h"
#include "Game/Visuals/FadeUtil.h"
#include "Game/Visuals/ParticleEffectManager.h"
#include "Game/Visuals/ReactionSupport.h"
#include "Game/Visuals/SequenceHelpers.h"
#include "Game/Visuals/SpriteFaders.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedSprite.h"

using QuarnEngine::Vector3;
using System::Collections::Generic::List;

const char* const kSequenceEventB = "SequenceEventB";
const char* const kSequenceEventD = "SequenceEventD";
const char* const kSequenceEventE = "SequenceEventE";
const char* const kFaderCueState = "PanelCue";
const char* const kFaderTitleKey = "panel_title";
const char* const kFaderShownSuffix = " ...";
const char* const kFaderHiddenSuffix = ".";

namespace
{
// Used both as the fade time and as the wait after the fade-out in PanelRoutine, so the text
// changes only once the fade has had its full time.
const float kFaderPanelSeconds = 0.5f;

// Either table may be null, and so may an entry in it, so callers test both before a call.
const SequenceWorldServices* SeqWorld() { return GetSequenceWorldServices(); }
const GameWorldServices* SeqGameWorld() { return GetGameWorldServices(); }

// The cast holds only for types that attach an EventListener table with Implements in their
// registration below.
void SeqListen(QuarnEngine::MonoBehaviour* self, bool on)
{
    if (on)
        EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(self));
    else
        EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(self));
}

// The level's hero; a missing hero ends the step that needs it.
ManagedObject* SeqHero() { return mr::CheckNull(sequences::Hero()); }

void SeqStopHero(ManagedObject* hero)
{
    const GameWorldServices* world = SeqGameWorld();
    if (world != nullptr && world->heroStopMotor != nullptr)
        world->heroStopMotor(hero);
}

void SeqHeroControl(ManagedObject* hero, bool control)
{
    const GameWorldServices* world = SeqGameWorld();
    if (world != nullptr && world->heroSetControl != nullptr)
        world->heroSetControl(hero, control);
}

// A hero that is not a Component fails the null check here, just as a null one does.
Vector3 SeqHeroPosition(ManagedObject* hero)
{
    return mr::CheckNull(mr::As<QuarnEngine::Component>(hero))->get_transform()->get_position();
}

// The camera-bounds trigger on the object, or null.
ManagedObject* SeqCameraTrigger(QuarnEngine::GameObject* object)
{
    const SequenceWorldServices* world = SeqWorld();
    return world != nullptr && world->cameraTriggerOn != nullptr ? world->cameraTriggerOn(object) : nullptr;
}

void SeqFocus(ManagedObject* trigger, float x, float y)
{
    const SequenceWorldServices* world = SeqWorld();
    if (world != nullptr && world->cameraTriggerFocusOn != nullptr)
        world->cameraTriggerFocusOn(trigger, x, y);
}

// The zone is checked before the service, so an unset hint fails even where no hint service is
// installed.
void SeqShowHint(QuarnEngine::Component* zone)
{
    const SequenceWorldServices* world = SeqWorld();
    mr::CheckNull(zone);
    if (world != nullptr && world->showHintZone != nullptr)
        world->showHintZone(zone);
}

// A null element fails, but a missing interface table or an element with no label leaves the text
// as it was.
void SeqSetText(QuarnEngine::Component* element, ManagedString* text)
{
    const GameUiServices* ui = GetGameUiServices();
    mr::CheckNull(element);
    if (ui == nullptr || ui->findTextLabel == nullptr || ui->setLabelText == nullptr)
        return;
    if (ManagedObject* label = ui->findTextLabel(element))
        ui->setLabelText(label, text);
}

// Builds a new string by way of UTF-8 and leaves the given one alone: "Gate" with " ..." gives
// "Gate ...".
ManagedString* SeqConcat(ManagedString* text, const char* suffix)
{
    return mr::StringFromUtf8((mr::StringToUtf8(text) + suffix).c_str());
}

// A step of a sequence: yield the value and resume at the next state.
Bool SeqYield(mr::Iterator* routine, ManagedObject* value, int32_t next)
{
    routine->current = value;
    routine->state = next;
    return Bool::From(true);
}

// No Step has a case for -1, so a call after the end lands in default and returns false again.
Bool SeqEnd(mr::Iterator* routine)
{
    routine->current = nullptr;
    routine->state = -1;
    return Bool::From(false);
}

// Sequence A. Counted from its start, the hero stops at 0 s, the piece links reset at about 1 s,
// the fade starts at about 3 s and the routine ends at about 4 s.
struct ActivationRoutineA : mr::Iterator
{
    ActivationSequence* owner;
    ManagedObject* hero;
    static Bool Step(mr::Iterator* self);
};
// Step fills the slot that the type's registration names MoveNext; that is how the coroutine
// runner reaches it.
const mr::IteratorVTable kActivationATable = {{}, &ActivationRoutineA::Step};

Bool ActivationRoutineA::Step(mr::Iterator* self)
{
    ActivationRoutineA* routine = static_cast<ActivationRoutineA*>(self);
    switch (routine->state)
    {
    case 0:
        // The state is marked finished before any work. If a null check below fails, the routine
        // stays at -1 and cannot run the same step twice; SeqYield sets the real next state on
        // success.
        routine->state = -1;
        routine->hero = SeqHero();
        SeqStopHero(routine->hero);
        return SeqYield(routine, sequences::Wait(1.0f), 1);
    case 1:
    {
        routine->state = -1;
        const SequenceWorldServices* world = SeqWorld();
        // A missing service drops only the reset; the two-second wait still follows, so the fade
        // keeps its time.
        if (world != nullptr && world->heroResetPieceLinks != nullptr)
            world->heroResetPieceLinks(routine->hero);
        return SeqYield(routine, sequences::Wait(2.0f), 2);
    }
    case 2:
        routine->state = -1;
        mr::CheckNull(routine->owner->fadeStarter)->FadeTo(Bool::From(true));
        // State 3 has no case of its own: after this last second the default branch ends the
        // routine.
        return SeqYield(routine, sequences::Wait(1.0f), 3);
    default:
        return SeqEnd(routine);
    }
}

// Sequence B. The hero found in state 0 is kept for state 2, so both steps act on the same object
// even if the level's hero changes between them.
struct ActivationRoutineB : mr::Iterator
{
    ActivationSequence* owner;
    ManagedObject* hero;
    static Bool Step(mr::Iterator* self);
};
const mr::IteratorVTable kActivationBTable = {{}, &ActivationRoutineB::Step};

Bool ActivationRoutineB::Step(mr::Iterator* self)
{
    ActivationRoutineB* routine = static_cast<ActivationRoutineB*>(self);
    ActivationSequence* owner = routine->owner;
    const SequenceWorldServices* world = SeqWorld();
    switch (routine->state)
    {
    case 0:
    {
        routine->state = -1;
        SetScreenOverlayShown(true);
        routine->hero = SeqHero();
        // This check also covers the later uses of doorPair in this step, which pass it on
        // unchecked.
        const Vector3 door = mr::CheckNull(owner->doorPair)->get_transform()->get_position();
        if (world != nullptr && world->heroMoveTo != nullptr)
            world->heroMoveTo(routine->hero, door.x, door.y);
        // Control is taken away before the pass starts and again in state 2 after the piece is
        // operated, so it ends up off whatever those calls did to it.
        SeqHeroControl(routine->hero, false);
        System::Collections::IEnumerator* pass =
            world != nullptr && world->doorPairPassRoutine != nullptr ? world->doorPairPassRoutine(owner->doorPair, 1) : nullptr;
        // Yielding the started coroutine, not a plain wait, holds back state 1 until the door pass
        // has finished, however long it takes.
        if (pass != nullptr)
            return SeqYield(routine, reinterpret_cast<ManagedObject*>(owner->StartCoroutine(pass)), 1);
        // With no pass to wait for, the routine still gives up control once before the 0.6 s
        // pause.
        return SeqYield(routine, nullptr, 1);
    }
    case 1:
        return SeqYield(routine, sequences::Wait(0.6f), 2);
    case 2:
    {
        routine->state = -1;
        if (world != nullptr && world->heroOperatePiece != nullptr)
            world->heroOperatePiece(routine->hero);
        SeqHeroControl(routine->hero, false);
        QuarnEngine::SpriteRenderer* blackout = mr::CheckNull(owner->blackout);
        // The sprite is made fully transparent while still inactive. Activating it first could
        // show its old colour before the fade begins.
        blackout->set_color(QuarnEngine::Color(0.0f, 0.0f, 0.0f, 0.0f));
        blackout->get_gameObject()->SetActive(Bool::From(true));
        // Waiting on the fade itself keeps the camera and mimic changes of state 3 from happening
        // before the blackout is complete.
        return SeqYield(routine,
                        reinterpret_cast<ManagedObject*>(owner->StartCoroutine(FadeUtil::FadeSprite(blackout, Bool::From(true), 1.0f))), 3);
    }
    case 3:
    {
        routine->state = -1;
        reactions::Post(kEffectsHiddenEvent);
        // A trigger can only come back when the world table exists, so the block below uses the
        // table without testing it again.
        if (ManagedObject* trigger = SeqCameraTrigger(owner->get_gameObject()))
        {
            if (world->cameraTriggerCentre != nullptr)
                world->cameraTriggerCentre(trigger);
            if (world->cameraTriggerHold != nullptr)
                world->cameraTriggerHold(trigger);
        }
        // This fade is not waited for: it runs as its own coroutine while the mimic is switched on
        // and revealed in this same step.
        owner->StartCoroutine(FadeUtil::FadeSprite(mr::CheckNull(owner->blackout), Bool::From(false), 1.0f));
        // The object is activated first, so the reveal service is given a mimic whose object has
        // already been switched on.
        mr::CheckNull(owner->mimic)->get_gameObject()->SetActive(Bool::From(true));
        if (world != nullptr && world->revealMimic != nullptr)
            world->revealMimic(owner->mimic);
        return SeqEnd(routine);
    }
    default:
        return SeqEnd(routine);
    }
}

// The guide's path depends on the trigger found in state 1. With one, the hints come at about 2, 3
// and 4 s, the camera turns back at 8 s and the hero is freed at 10 s. Without one, the hints come
// at about 1, 2 and 3 s and the hero is freed with the third.
struct GuideRoutine : mr::Iterator
{
    HeroGuide* owner;
    ManagedObject* hero;
    ManagedObject* trigger;
    static Bool Step(mr::Iterator* self);
};
const mr::IteratorVTable kGuideTable = {{}, &GuideRoutine::Step};

Bool GuideRoutine::Step(mr::Iterator* self)
{
    GuideRoutine* routine = static_cast<GuideRoutine*>(self);
    HeroGuide* owner = routine->owner;
    switch (routine->state)
    {
    case 0:
        routine->state = -1;
        routine->hero = SeqHero();
        SeqStopHero(routine->hero);
        SeqHeroControl(routine->hero, false);
        return SeqYield(routine, sequences::Wait(1.0f), 1);
    case 1:
        routine->state = -1;
        SetScreenOverlayShown(true);
        routine->trigger = SeqCameraTrigger(owner->get_gameObject());
        if (routine->trigger != nullptr)
        {
            // The focus target is read only on this path, so a guide without a camera trigger may
            // leave it unset.
            const Vector3 focus = mr::CheckNull(owner->focusTarget)->get_position();
            SeqFocus(routine->trigger, focus.x, focus.y);
            return SeqYield(routine, sequences::Wait(1.0f), 2);
        }
        // With no camera move to wait for, the first hint appears in this same call.
        [[fallthrough]];
    case 2:
        routine->state = -1;
        SeqShowHint(owner->hintA);
        return SeqYield(routine, sequences::Wait(1.0f), 3);
    case 3:
        routine->state = -1;
        SeqShowHint(owner->hintB);
        return SeqYield(routine, sequences::Wait(1.0f), 4);
    case 4:
        routine->state = -1;
        SeqShowHint(owner->hintC);
        // This is the only way into states 5 and 6, so both can use the trigger without a null
        // test.
        if (routine->trigger != nullptr)
            return SeqYield(routine, sequences::Wait(4.0f), 5);
        break;
    case 5:
        routine->state = -1;
        // The hero's position is read now, not at the start, so the camera returns to where the
        // hero stands at this moment. Only x is taken; y is set to 0.
        SeqFocus(routine->trigger, SeqHeroPosition(routine->hero).x, 0.0f);
        return SeqYield(routine, sequences::Wait(2.0f), 6);
    case 6:
    {
        routine->state = -1;
        const SequenceWorldServices* world = SeqWorld();
        if (world != nullptr && world->cameraTriggerRelease != nullptr)
            world->cameraTriggerRelease(routine->trigger);
        break;
    }
    default:
        return SeqEnd(routine);
    }
    // The end: the hero released.
    SeqHeroControl(routine->hero, true);
    // Reached by the break in state 4 or 6, so both paths undo the overlay and the control lock in
    // one place.
    SetScreenOverlayShown(false);
    return SeqEnd(routine);
}

struct PanelRoutine : mr::Iterator
{
    RegisteredFader* owner;
    Bool show;
    static Bool Step(mr::Iterator* self);
};
const mr::IteratorVTable kPanelTable = {{}, &PanelRoutine::Step};

Bool PanelRoutine::Step(mr::Iterator* self)
{
    PanelRoutine* routine = static_cast<PanelRoutine*>(self);
    RegisteredFader* owner = routine->owner;
    const bool show = routine->show.IsTrue();
    switch (routine->state)
    {
    case 0:
        return SeqYield(routine, sequences::Wait(0.1f), 1);
    case 1:
        routine->state = -1;
        if (show)
        {
            owner->StartCoroutine(FadeUtil::FadeCanvasGroup(mr::CheckNull(owner->panel), Bool::From(false), Bool::From(false),
                                                            kFaderPanelSeconds, 1.0f));
            return SeqYield(routine, sequences::Wait(kFaderPanelSeconds), 2);
        }
        // The hide case has no fade to wait for and sets its text in this same call.
        [[fallthrough]];
    case 2:
    {
        routine->state = -1;
        // The text is rebuilt from the localization key each time, not from what the label shows,
        // so suffixes never pile up: a line "Gate" reads "Gate." after a hide run and "Gate ..."
        // after a show run, in any order.
        LocalizedText* naming = mr::CheckNull(owner->lineText)->GetComponent<LocalizedText>();
        ManagedString* lineKey = mr::CheckNull(naming)->key;
        if (show)
        {
            SeqSetText(owner->titleText, Localization::GetText(mr::StringFromUtf8(kFaderTitleKey)));
            SeqSetText(owner->lineText, SeqConcat(Localization::GetText(lineKey), kFaderShownSuffix));
            // The routine ends right after starting this fade, which carries on as a separate
            // coroutine on the component.
            owner->StartCoroutine(FadeUtil::FadeCanvasGroup(mr::CheckNull(owner->panel), Bool::From(true), Bool::From(false),
                                                            kFaderPanelSeconds, 1.0f));
        }
        else
        {
            SeqSetText(owner->lineText, SeqConcat(Localization::GetText(lineKey), kFaderHiddenSuffix));
        }
        return SeqEnd(routine);
    }
    default:
        return SeqEnd(routine);
    }
}
}  // namespace

QUARN_DECLARE_MANAGED_TYPE(ActivationRoutineA);
QUARN_DECLARE_MANAGED_TYPE(ActivationRoutineB);
QUARN_DECLARE_MANAGED_TYPE(GuideRoutine);
QUARN_DECLARE_MANAGED_TYPE(PanelRoutine);

// --- ActivationSequence ---

void ActivationSequence::Start()
{
    mr::CheckNull(blackout)->get_gameObject()->SetActive(Bool::From(false));
    mr::CheckNull(mimic)->get_gameObject()->SetActive(Bool::From(false));
    HideSwitch();
    const SequenceWorldServices* world = SeqWorld();
    // Checked apart from the service test, so an unset door pair fails even when there is no
    // service to receive it.
    mr::CheckNull(doorPair);
    if (world != nullptr && world->setDoorPairOnTop != nullptr)
        world->setDoorPairOnTop(doorPair, false);
    // Comes last, so no event can reach the component before its objects are hidden and its
    // references checked.
    SeqListen(this, true);
}

// Listening is started by Start and not by enabling, so once disabled the component stays off the
// hub.
void ActivationSequence::OnDisable() { SeqListen(this, false); }

// The switch's active flag is also the gate for event E: HandleEvent ignores the event while the
// switch is inactive, so ShowSwitch arms sequence A and HideSwitch disarms it.
void ActivationSequence::SetSwitchActive(Bool active) { mr::CheckNull(switchObject)->SetActive(Bool::From(active.IsTrue())); }
void ActivationSequence::ShowSwitch() { SetSwitchActive(Bool::From(true)); }
void ActivationSequence::HideSwitch() { SetSwitchActive(Bool::From(false)); }

void ActivationSequence::StartSequenceA()
{
    // Hiding the switch before the coroutine starts makes a second event E fail the active test,
    // so one showing of the switch gives one run through the event.
    HideSwitch();
    StartCoroutine(SequenceA());
}

void ActivationSequence::StartSequenceB() { StartCoroutine(SequenceB()); }

System::Collections::IEnumerator* ActivationSequence::SequenceA()
{
    // The state is not set here. Step begins at case 0, so this relies on mr::New returning a
    // zeroed object.
    ActivationRoutineA* routine = mr::New<ActivationRoutineA>();
    routine->owner = this;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

System::Collections::IEnumerator* ActivationSequence::SequenceB()
{
    ActivationRoutineB* routine = mr::New<ActivationRoutineB>();
    routine->owner = this;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

// Static because the listener table calls it with the component as self. All three tests must
// pass: data 101 with the switch shown starts sequence A, while data 100, or 101 with the switch
// hidden, does nothing.
void ActivationSequence::HandleEvent(ManagedObject* self, GameEvent* event)
{
    ActivationSequence* sequence = static_cast<ActivationSequence*>(self);
    if (!reactions::EventIs(event, kSequenceEventE))
        return;
    int32_t data = 0;
    if (!sequences::EventDataInt(event->data, &data) || data != kActivationSwitchData)
        return;
    if (!mr::CheckNull(sequence->switchObject)->get_activeSelf().IsTrue())
        return;
    sequence->StartSequenceA();
}

// Names the same event that HandleEvent tests for; a newly handled event has to be added in both
// places.
List<ManagedString*>* ActivationSequence::GetEventTypes(ManagedObject*) { return EventTypeList({kSequenceEventE}); }

// --- HeroGuide ---

void HeroGuide::OnEnable() { SeqListen(this, true); }
// Pairs with OnEnable, so unlike the other two components a guide rejoins the hub whenever it is
// enabled again.
void HeroGuide::OnDisable() { SeqListen(this, false); }

System::Collections::IEnumerator* HeroGuide::GuideSequence()
{
    GuideRoutine* routine = mr::New<GuideRoutine>();
    routine->owner = this;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

void HeroGuide::HandleEvent(ManagedObject* self, GameEvent* event)
{
    HeroGuide* guide = static_cast<HeroGuide*>(self);
    if (reactions::EventIs(event, kSequenceEventC))
        guide->StartCoroutine(guide->GuideSequence());
}

List<ManagedString*>* HeroGuide::GetEventTypes(ManagedObject*) { return EventTypeList({kSequenceEventC}); }

// --- RegisteredFader ---

void RegisteredFader::Start()
{
    SeqListen(this, true);
    listening = Bool::From(true);
    // The gated behaviour stays off until event D enables it in HandleEvent.
    mr::CheckNull(gatedBehaviour)->set_enabled(Bool::From(false));
    // Gives the line its hidden-state text shortly after the start, without fading the panel.
    StartCoroutine(PanelSequence(Bool::From(false)));
}

void RegisteredFader::OnDisable()
{
    // OnDisable can come before Start has run, or again after an earlier disable; the flag limits
    // removal to a listener that was really added.
    if (listening.IsTrue())
        SeqListen(this, false);
    listening = Bool::From(false);
}

void RegisteredFader::Update() { CheckFire(); }

void RegisteredFader::ArmFire() { pendingFire = Bool::From(true); }

// Fires when both flags are set, whichever came first: ArmFire now and event D forty frames later
// fire on the first check after D. Clearing both means the next shot needs both again.
void RegisteredFader::CheckFire()
{
    if (!pendingFire.IsTrue() || !fireEnabled.IsTrue())
        return;
    const SequenceWorldServices* world = SeqWorld();
    // Checked only once a shot is due, so a panel without a sensor can idle through its frame
    // checks.
    mr::CheckNull(sensor);
    if (world != nullptr && world->activateSensor != nullptr)
        world->activateSensor(sensor);
    // The flags are cleared even if no sensor service was there, so a request is not kept for
    // later.
    pendingFire = Bool::From(false);
    fireEnabled = Bool::From(false);
}

void RegisteredFader::OpenGates()
{
    const GameWorldServices* level = SeqGameWorld();
    const SequenceWorldServices* world = SeqWorld();
    // One missing entry in either table leaves every gate untouched.
    if (level == nullptr || level->gateCount == nullptr || level->gateAt == nullptr || world == nullptr ||
        world->gateNumber == nullptr || world->setGateState == nullptr)
        return;
    const int32_t count = level->gateCount();
    for (int32_t i = 0; i < count; ++i)
    {
        ManagedObject* gate = level->gateAt(i);
        // Empty slots are skipped and the loop does not stop at the first match: with gates 900,
        // 901 and 901, the last two are both set.
        if (gate != nullptr && world->gateNumber(gate) == kFaderGateNumber)
            world->setGateState(gate, 1);
    }
}

System::Collections::IEnumerator* RegisteredFader::PanelSequence(Bool show)
{
    PanelRoutine* routine = mr::New<PanelRoutine>();
    routine->owner = this;
    // Fixed for the life of the routine, so a show run and a hide run started close together each
    // keep their own choice.
    routine->show = show;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

void RegisteredFader::HandleEvent(ManagedObject* self, GameEvent* event)
{
    RegisteredFader* fader = static_cast<RegisteredFader*>(self);
    if (reactions::EventIs(event, kSequenceEventA))
    {
        const SequenceWorldServices* world = SeqWorld();
        mr::CheckNull(fader->sensor);
        // Event A fires at once, past the two flags, and leaves them as they are, so a shot armed
        // through ArmFire is still pending afterwards.
        if (world != nullptr && world->activateSensor != nullptr)
            world->activateSensor(fader->sensor);
    }
    else if (reactions::EventIs(event, kSequenceEventB))
    {
        // The cue is optional: with no live animator the panel is still shown.
        if (tweensupport::IsAlive(fader->animator))
            fader->animator->Play(mr::StringFromUtf8(kFaderCueState));
        fader->StartCoroutine(fader->PanelSequence(Bool::From(true)));
    }
    else if (reactions::EventIs(event, kSequenceEventC))
    {
        // Hiding only fades the panel; the line keeps its " ..." text because PanelSequence is not
        // run here.
        fader->StartCoroutine(FadeUtil::FadeCanvasGroup(mr::CheckNull(fader->panel), Bool::From(false), Bool::From(false),
                                                        kFaderPanelSeconds, 1.0f));
    }
    else if (reactions::EventIs(event, kSequenceEventD))
    {
        // Only allows the shot. The sensor waits for a CheckFire that also finds pendingFire set.
        fader->fireEnabled = Bool::From(true);
        mr::CheckNull(fader->gatedBehaviour)->set_enabled(Bool::From(true));
    }
}

List<ManagedString*>* RegisteredFader::GetEventTypes(ManagedObject*)
{
    return EventTypeList({kSequenceEventA, kSequenceEventB, kSequenceEventC, kSequenceEventD});
}

// --- Registration ---

namespace
{
// These tables connect the hub to the static handlers. HandleEvent and GetEventTypes are reached
// through them alone and are not registered as methods below.
const EventListenerVTable kActivationListener = {&ActivationSequence::HandleEvent, &ActivationSequence::GetEventTypes};
const EventListenerVTable kGuideListener = {&HeroGuide::HandleEvent, &HeroGuide::GetEventTypes};
const EventListenerVTable kFaderListener = {&RegisteredFader::HandleEvent, &RegisteredFader::GetEventTypes};
}  // namespace

QUARN_DEFINE_MANAGED_TYPE(ActivationRoutineA)
{
    builder.Name("", "<SequenceA>c__ActivationIterator0").Base<mr::Iterator>().VTable(&kActivationATable);
    builder.Field("owner", &ActivationRoutineA::owner).Field("hero", &ActivationRoutineA::hero);
    // Binds the name MoveNext to the table slot that holds Step; the other three routines are
    // bound in the same way.
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DEFINE_MANAGED_TYPE(ActivationRoutineB)
{
    builder.Name("", "<SequenceB>c__ActivationIterator1").Base<mr::Iterator>().VTable(&kActivationBTable);
    builder.Field("owner", &ActivationRoutineB::owner).Field("hero", &ActivationRoutineB::hero);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DEFINE_MANAGED_TYPE(GuideRoutine)
{
    builder.Name("", "<GuideSequence>c__GuideIterator0").Base<mr::Iterator>().VTable(&kGuideTable);
    builder.Field("owner", &GuideRoutine::owner).Field("hero", &GuideRoutine::hero).Field("trigger", &GuideRoutine::trigger);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DEFINE_MANAGED_TYPE(PanelRoutine)
{
    builder.Name("", "<PanelSequence>c__FaderIterator0").Base<mr::Iterator>().VTable(&kPanelTable);
    builder.Field("owner", &PanelRoutine::owner).Field("show", &PanelRoutine::show);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DEFINE_MANAGED_TYPE(ActivationSequence)
{
    using namespace gamecore;
    typedef ActivationSequence S;
    builder.Name("", "ActivationSequence").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Implements<EventListener>(&kActivationListener);
    builder.Field("doorPair", &S::doorPair, kFieldAttrPublic).Field("switchObject", &S::switchObject, kFieldAttrPublic);
    builder.Field("blackout", &S::blackout, kFieldAttrPublic).Field("mimic", &S::mimic, kFieldAttrPublic);
    builder.Field("fadeStarter", &S::fadeStarter, kFieldAttrPublic);
    builder.Method("Start", &S::Start, kGamePrivate).Method("OnDisable", &S::OnDisable, kGamePrivate);
    builder.Method("SetSwitchActive", &S::SetSwitchActive, kGamePublic).Method("ShowSwitch", &S::ShowSwitch, kGamePublic);
    builder.Method("HideSwitch", &S::HideSwitch, kGamePublic).Method("StartSequenceA", &S::StartSequenceA, kGamePublic);
    builder.Method("StartSequenceB", &S::StartSequenceB, kGamePublic);
    builder.Method("SequenceA", &S::SequenceA, kGamePrivate).Method("SequenceB", &S::SequenceB, kGamePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(HeroGuide)
{
    using namespace gamecore;
    typedef HeroGuide G;
    builder.Name("", "HeroGuide").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Implements<EventListener>(&kGuideListener);
    builder.Field("hintA", &G::hintA, kFieldAttrPublic).Field("hintB", &G::hintB, kFieldAttrPublic);
    builder.Field("hintC", &G::hintC, kFieldAttrPublic).Field("focusTarget", &G::focusTarget, kFieldAttrPublic);
    builder.Method("OnEnable", &G::OnEnable, kGamePrivate).Method("OnDisable", &G::OnDisable, kGamePrivate);
    builder.Method("GuideSequence", &G::GuideSequence, kGamePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(RegisteredFader)
{
    using namespace gamecore;
    typedef RegisteredFader F;
    builder.Name("", "RegisteredFader").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Implements<EventListener>(&kFaderListener);
    builder.Field("animator", &F::animator, kFieldAttrPublic).Field("sensor", &F::sensor, kFieldAttrPublic);
    builder.Field("gatedBehaviour", &F::gatedBehaviour, kFieldAttrPublic).Field("panel", &F::panel, kFieldAttrPublic);
    builder.Field("titleText", &F::titleText, kFieldAttrPublic).Field("lineText", &F::lineText, kFieldAttrPublic);
    // The three flags are registered without the public attribute that the references above carry:
    // they are running state, changed by the methods and events.
    builder.Field("pendingFire", &F::pendingFire).Field("fireEnabled", &F::fireEnabled).Field("listening", &F::listening);
    builder.Method("Start", &F::Start, kGamePrivate).Method("OnDisable", &F::OnDisable, kGamePrivate);
    builder.Method("Update", &F::Update, kGamePrivate).Method("ArmFire", &F::ArmFire, kGamePublic);
    builder.Method("CheckFire", &F::CheckFire, kGamePublic).Method("OpenGates", &F::OpenGates, kGamePublic);
    builder.Method("PanelSequence", &F::PanelSequence, kGamePrivate);
}

// The routine types are added along with the components because mr::New creates them at run time.
// A new routine needs its declaration, its definition and a line here.
void AddLevelSequenceClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<ActivationRoutineA>();
    assembly.Add<ActivationRoutineB>();
    assembly.Add<GuideRoutine>();
    assembly.Add<PanelRoutine>();
    assembly.Add<ActivationSequence>();
    assembly.Add<HeroGuide>();
    assembly.Add<RegisteredFader>();
}
