/*
 * Shows and hides tutorial hints with an animator state, a sound, a blinking indicator and a
 * sorting layer that can be raised for the hide. Both hint classes share template steps built on
 * two flags: shown flips as soon as a show or hide starts, while busy lasts until a step invoked
 * by name after a delay clears it. Waiting routines poll busy frame by frame. Awake has to run
 * first, since it finds the animator and saves the layer that the end of a hide puts back. The
 * free functions near the end accept a hint of either class and pick the class by cast.
 */
#include "Game/UI/Panels/TutorialHints.h"

#include "Game/Audio/SoundPlayer.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Tween/TweenSupport.h"
#include "Game/World/Props/ComponentUtil.h"
#include "Game/World/Props/HeroStation.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/ManagedGameObject.h"

namespace qe = QuarnEngine;

const char* const kHintShowState = "Show";
const char* const kHintHideState = "Hide";
const char* const kHintTopLayer = "Top";
const char* const kHintShowSound = "HintShow";
const char* const kHintHideSound = "HintHide";
// These two names both register the finishing methods and Invoke them. If the two sides differed,
// the finishing method would not run and busy would stay true.
const char* const kHintShowDoneStep = "OnShowFinished";
const char* const kHintHideDoneStep = "OnHideFinished";

namespace
{
bool HintAlive(qe::Object* object) { return tweensupport::IsAlive(object); }

void HintSound(const char* name)
{
    if (SoundPlayer* player = SoundPlayer::Instance(); HintAlive(player))
        player->PlaySfx(mr::StringFromUtf8(name));
}

// The hint of either class behind a routine.
template<class H>
H* HintOf(ManagedObject* object)
{
    return mr::As<H>(object);
}

// Blinks the indicator: on, then toggled every 0.4 s; each off phase counts
// one blink; a positive limit ends with the indicator off.
struct HintBlinkRoutine : mr::Iterator
{
    ManagedObject* hint;
    qe::Component* indicator;
    // Zero or less means no limit.
    int32_t limit;
    int32_t count;
    Bool on;
    static Bool Step(mr::Iterator* self);
};
const mr::IteratorVTable kHintBlinkTable = {{}, &HintBlinkRoutine::Step};

// Each call does one phase and leaves the wait before the next in current. With a limit of 2: on
// at 0 s, off at 0.4 s (count 1), on at 0.8 s, off at 1.2 s (count 2), then the routine ends.
Bool HintBlinkRoutine::Step(mr::Iterator* self)
{
    HintBlinkRoutine* routine = static_cast<HintBlinkRoutine*>(self);
    // Tested on each step because the indicator can be destroyed during a wait; returning false
    // ends the routine.
    if (!HintAlive(routine->indicator))
        return Bool::From(false);
    qe::GameObject* object = routine->indicator->get_gameObject();
    if (routine->state == 0)
    {
        routine->state = 1;
        routine->on = Bool::From(true);
        object->SetActive(Bool::From(true));
        routine->current = quarnapi::NewWaitForSeconds(kHintBlinkSeconds);
        return Bool::From(true);
    }
    if (routine->on.IsTrue())
    {
        routine->on = Bool::From(false);
        object->SetActive(Bool::From(false));
        routine->count += 1;
        if (routine->limit > 0 && routine->count >= routine->limit)
        {
            routine->current = nullptr;
            return Bool::From(false);
        }
    }
    else
    {
        routine->on = Bool::From(true);
        object->SetActive(Bool::From(true));
    }
    routine->current = quarnapi::NewWaitForSeconds(kHintBlinkSeconds);
    return Bool::From(true);
}

// Yields one frame at a time while the hint is busy.
struct HintWaitRoutine : mr::Iterator
{
    ManagedObject* hint;
    static Bool Step(mr::Iterator* self);
};
const mr::IteratorVTable kHintWaitTable = {{}, &HintWaitRoutine::Step};

// A destroyed hint reports idle, so a routine waiting on it ends instead of waiting forever.
bool BusyOf(ManagedObject* hint)
{
    if (auto* plain = mr::As<TutorialHint>(hint))
        return HintAlive(plain) && plain->busy.IsTrue();
    if (auto* variant = mr::As<TutorialHintVariant>(hint))
        return HintAlive(variant) && variant->busy.IsTrue();
    return false;
}

// The null current asks for a resume on the next frame. The flag is read on the first step too, so
// waiting on an idle hint ends at once.
Bool HintWaitRoutine::Step(mr::Iterator* self)
{
    HintWaitRoutine* routine = static_cast<HintWaitRoutine*>(self);
    routine->current = nullptr;
    return Bool::From(BusyOf(routine->hint));
}

// This and the templates below need the same member names in both hint classes, so a field renamed
// in one has to be renamed in the other.
template<class H>
void HintAwake(H* hint)
{
    hint->animator = hint->template GetComponent<qe::Animator>();
    // Saved while the canvas is still on its own layer; read after a raise, it would be the top
    // layer's id.
    hint->savedSortingLayer = HintAlive(hint->hintCanvas) ? hint->hintCanvas->get_sortingLayerID() : 0;
    hint->busy = Bool::From(false);
}

// A missing animator or a null state name skips only the animation; the flags, the sound and the
// delayed step go on as usual.
template<class H>
void HintPlay(H* hint, ManagedString* state)
{
    if (HintAlive(hint->animator) && state != nullptr)
        hint->animator->Play(state);
}

template<class H>
void HintShowSteps(H* hint)
{
    // A repeated show would otherwise start a second blink routine and a second delayed finish.
    if (hint->shown.IsTrue())
        return;
    if (HintAlive(hint->indicator))
    {
        HintBlinkRoutine* routine = mr::New<HintBlinkRoutine>();
        routine->hint = hint;
        routine->indicator = hint->indicator;
        // No limit: the blink goes on until it is stopped from outside, as HintHideSteps does, or
        // the indicator is destroyed. The routine's state and count are not set here; Step expects
        // both to begin at 0.
        routine->limit = -1;
        hint->StartCoroutine(reinterpret_cast<System::Collections::IEnumerator*>(routine));
    }
    hint->busy = Bool::From(true);
    HintPlay(hint, hint->showState);
    hint->Invoke(mr::StringFromUtf8(kHintShowDoneStep), kHintBusySeconds);
    // Set now rather than in OnShowFinished, so a Hide that comes during the show animation is not
    // ignored.
    hint->shown = Bool::From(true);
    HintSound(kHintShowSound);
}

template<class H>
void HintHideSteps(H* hint, Bool raiseToTop)
{
    // Only a hide that starts raises the canvas: a hidden hint is not left on
    // the top layer.
    if (!hint->shown.IsTrue())
        return;
    if (raiseToTop.IsTrue())
        hint->RaiseSortingLayer();
    // Ends the unlimited blink, which would otherwise keep switching the indicator of a hidden
    // hint. It stops every coroutine started on this hint, so a caller's own routine running there
    // ends as well.
    hint->StopAllCoroutines();
    hint->busy = Bool::From(true);
    HintPlay(hint, hint->hideState);
    hint->Invoke(mr::StringFromUtf8(kHintHideDoneStep), kHintBusySeconds);
    // From here a new Show is accepted although busy is still true. A caller that wants the hide
    // to play out has to wait for idle first.
    hint->shown = Bool::From(false);
    HintSound(kHintHideSound);
}

// The variant's board button: its click boards the hero station the hint
// belongs to (the first among its parents), when there is one.
void VariantBoardClicked(TutorialHintVariant* hint, qe::GameObject*)
{
    // The walk starts at the hint's own object, so a station there wins over one higher up. With
    // no live station up to the root, the click does nothing.
    for (qe::Transform* at = hint->get_transform(); HintAlive(at); at = at->GetParent())
    {
        if (HeroStation* station = at->get_gameObject()->GetComponent<HeroStation>(); HintAlive(station))
        {
            station->Board();
            return;
        }
    }
}

template<class H>
System::Collections::IEnumerator* HintWait(H* hint)
{
    HintWaitRoutine* routine = mr::New<HintWaitRoutine>();
    routine->hint = hint;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}
}  // namespace

QUARN_DECLARE_MANAGED_TYPE(HintBlinkRoutine);
QUARN_DECLARE_MANAGED_TYPE(HintWaitRoutine);

// --- TutorialHint ---

void TutorialHint::Construct(ManagedObject* self)
{
    TutorialHint* hint = static_cast<TutorialHint*>(self);
    // Defaults only: both fields are public, so a hint can be given other state names.
    hint->showState = mr::StringFromUtf8(kHintShowState);
    hint->hideState = mr::StringFromUtf8(kHintHideState);
}

void TutorialHint::Awake() { HintAwake(this); }
void TutorialHint::Show() { HintShowSteps(this); }
void TutorialHint::Hide(Bool raiseToTop) { HintHideSteps(this, raiseToTop); }

void TutorialHint::HideIndicator()
{
    if (HintAlive(indicator))
        indicator->get_gameObject()->SetActive(Bool::From(false));
}

System::Collections::IEnumerator* TutorialHint::WaitUntilIdle() { return HintWait(this); }

void TutorialHint::RaiseSortingLayer()
{
    if (HintAlive(hintCanvas))
        hintCanvas->set_sortingLayerName(mr::StringFromUtf8(kHintTopLayer));
}

void TutorialHint::RestoreSortingLayer()
{
    if (HintAlive(hintCanvas))
        hintCanvas->set_sortingLayerID(savedSortingLayer);
}

void TutorialHint::OnShowFinished()
{
    HideIndicator();
    busy = Bool::From(false);
}

// Writes the saved layer back after a hide whether or not it was raised, so no record of the raise
// is kept.
void TutorialHint::OnHideFinished()
{
    busy = Bool::From(false);
    RestoreSortingLayer();
}

// --- TutorialHintVariant ---

void TutorialHintVariant::Construct(ManagedObject* self)
{
    TutorialHintVariant* hint = static_cast<TutorialHintVariant*>(self);
    hint->showState = mr::StringFromUtf8(kHintShowState);
    hint->hideState = mr::StringFromUtf8(kHintHideState);
}

void TutorialHintVariant::Awake()
{
    HintAwake(this);
    // The delegate binds this hint, which gives the click handler the place to start its search
    // for a station.
    if (HintAlive(extraObject))
        ComponentUtil::Get(extraObject)->handler1Callback = mr::DelegateFromFunction<GameObjectCallback>(this, &VariantBoardClicked);
}

void TutorialHintVariant::Show()
{
    // Comes before the shown test inside HintShowSteps, so it takes effect even when the show is
    // refused: on a shown hint with its button on, another Show only hides the button.
    SetExtraShown(Bool::From(false));
    HintShowSteps(this);
}

void TutorialHintVariant::Hide(Bool raiseToTop)
{
    SetExtraShown(Bool::From(false));
    HintHideSteps(this, raiseToTop);
}

void TutorialHintVariant::HideIndicator()
{
    if (HintAlive(indicator))
        indicator->get_gameObject()->SetActive(Bool::From(false));
    SetExtraShown(Bool::From(false));
}

System::Collections::IEnumerator* TutorialHintVariant::WaitUntilIdle() { return HintWait(this); }

void TutorialHintVariant::RaiseSortingLayer()
{
    if (HintAlive(hintCanvas))
        hintCanvas->set_sortingLayerName(mr::StringFromUtf8(kHintTopLayer));
}

void TutorialHintVariant::RestoreSortingLayer()
{
    if (HintAlive(hintCanvas))
        hintCanvas->set_sortingLayerID(savedSortingLayer);
}

void TutorialHintVariant::OnShowFinished()
{
    // HideIndicator is not used here because in this class it also hides extraObject, which may
    // have been turned on while the show was running.
    if (HintAlive(indicator))
        indicator->get_gameObject()->SetActive(Bool::From(false));
    busy = Bool::From(false);
}

void TutorialHintVariant::OnHideFinished()
{
    busy = Bool::From(false);
    RestoreSortingLayer();
}

void TutorialHintVariant::SetExtraShown(Bool value)
{
    if (HintAlive(extraObject))
        extraObject->SetActive(value);
}

// --- The interface table's rows ---

ManagedObject* HintFind(qe::GameObject* object, bool variant)
{
    if (!HintAlive(object))
        return nullptr;
    // The flag picks the one class to look for; the other is not tried as a fallback.
    if (variant)
        return object->GetComponent<TutorialHintVariant>();
    return object->GetComponent<TutorialHint>();
}

// Neither hint class derives from the other, so the order of the casts does not matter. A
// destroyed hint or an object of another class is ignored.
void HintShow(ManagedObject* hint)
{
    if (auto* plain = mr::As<TutorialHint>(hint); HintAlive(plain))
        plain->Show();
    else if (auto* variant = mr::As<TutorialHintVariant>(hint); HintAlive(variant))
        variant->Show();
}

void HintHide(ManagedObject* hint, bool raiseToTop)
{
    if (auto* plain = mr::As<TutorialHint>(hint); HintAlive(plain))
        plain->Hide(Bool::From(raiseToTop));
    else if (auto* variant = mr::As<TutorialHintVariant>(hint); HintAlive(variant))
        variant->Hide(Bool::From(raiseToTop));
}

bool HintBusy(ManagedObject* hint) { return BusyOf(hint); }

// A plain hint has no extra object; the cast fails for it and nothing happens.
void HintSetButtonActive(ManagedObject* variant, bool active)
{
    if (auto* hint = mr::As<TutorialHintVariant>(variant); HintAlive(hint))
        hint->SetExtraShown(Bool::From(active));
}

ManagedObject* HintWaitIdle(ManagedObject* hint)
{
    if (auto* plain = mr::As<TutorialHint>(hint); HintAlive(plain))
        return reinterpret_cast<ManagedObject*>(plain->WaitUntilIdle());
    if (auto* variant = mr::As<TutorialHintVariant>(hint); HintAlive(variant))
        return reinterpret_cast<ManagedObject*>(variant->WaitUntilIdle());
    // A destroyed hint or another class gives null, not a finished routine, so callers have to
    // test the result before starting it.
    return nullptr;
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(HintBlinkRoutine)
{
    builder.Name("", "<Blink>c__HintIterator0").Base<mr::Iterator>().VTable(&kHintBlinkTable);
    builder.Field("hint", &HintBlinkRoutine::hint).Field("indicator", &HintBlinkRoutine::indicator);
    builder.Field("limit", &HintBlinkRoutine::limit).Field("count", &HintBlinkRoutine::count).Field("on", &HintBlinkRoutine::on);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DEFINE_MANAGED_TYPE(HintWaitRoutine)
{
    builder.Name("", "<WaitUntilIdle>c__HintIterator1").Base<mr::Iterator>().VTable(&kHintWaitTable);
    builder.Field("hint", &HintWaitRoutine::hint);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DEFINE_MANAGED_TYPE(TutorialHint)
{
    using namespace gamecore;
    typedef TutorialHint H;
    builder.Name("", "TutorialHint").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&H::Construct);
    builder.Field("indicator", &H::indicator, kFieldAttrPublic).Field("hintCanvas", &H::hintCanvas, kFieldAttrPublic);
    builder.Field("showState", &H::showState, kFieldAttrPublic).Field("hideState", &H::hideState, kFieldAttrPublic);
    builder.Field("animator", &H::animator).Field("savedSortingLayer", &H::savedSortingLayer);
    builder.Field("busy", &H::busy).Field("shown", &H::shown);
    builder.Method("Awake", &H::Awake, kGamePrivate).Method("Show", &H::Show, kGamePublic).Method("Hide", &H::Hide, kGamePublic);
    builder.Method("HideIndicator", &H::HideIndicator, kGamePublic).Method("WaitUntilIdle", &H::WaitUntilIdle, kGamePublic);
    builder.Method("RaiseSortingLayer", &H::RaiseSortingLayer, kGamePublic);
    builder.Method("RestoreSortingLayer", &H::RestoreSortingLayer, kGamePublic);
    builder.Method(kHintShowDoneStep, &H::OnShowFinished, kGamePrivate).Method(kHintHideDoneStep, &H::OnHideFinished, kGamePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(TutorialHintVariant)
{
    using namespace gamecore;
    typedef TutorialHintVariant H;
    builder.Name("", "TutorialHintVariant").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&H::Construct);
    builder.Field("indicator", &H::indicator, kFieldAttrPublic).Field("hintCanvas", &H::hintCanvas, kFieldAttrPublic);
    builder.Field("extraObject", &H::extraObject, kFieldAttrPublic);
    builder.Field("animator", &H::animator).Field("savedSortingLayer", &H::savedSortingLayer);
    builder.Field("busy", &H::busy).Field("shown", &H::shown);
    builder.Field("showState", &H::showState, kFieldAttrPublic).Field("hideState", &H::hideState, kFieldAttrPublic);
    builder.Method("Awake", &H::Awake, kGamePrivate).Method("Show", &H::Show, kGamePublic).Method("Hide", &H::Hide, kGamePublic);
    builder.Method("HideIndicator", &H::HideIndicator, kGamePublic).Method("WaitUntilIdle", &H::WaitUntilIdle, kGamePublic);
    builder.Method("RaiseSortingLayer", &H::RaiseSortingLayer, kGamePublic);
    builder.Method("RestoreSortingLayer", &H::RestoreSortingLayer, kGamePublic);
    builder.Method(kHintShowDoneStep, &H::OnShowFinished, kGamePrivate).Method(kHintHideDoneStep, &H::OnHideFinished, kGamePrivate);
    builder.Method("SetExtraShown", &H::SetExtraShown, kGamePublic);
}

// The two routines are not components but are registered too, since Show and WaitUntilIdle create
// them with mr::New.
void AddTutorialHintClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<HintBlinkRoutine>();
    assembly.Add<HintWaitRoutine>();
    assembly.Add<TutorialHint>();
    assembly.Add<TutorialHintVariant>();
}
