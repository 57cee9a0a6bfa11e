/*
 * Turns hub events into motion of level objects. A scroller and a marker each register as a hub
 * listener and give the hub their list of event types, and their HandleEvent then compares the
 * type text and calls the matching method. The scroller hands its moves to the tween engine, which
 * calls back by method name when one ends; the marker instead steps its own scale in Update. Two
 * small coroutines cover the waits: the end of the frame before a snap is announced, and the delay
 * before a pulse grows. The current scroller and both cached type lists live in one block of
 * managed statics.
 */
#include "Game/UI/LevelScroller.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Game/World/WorldFeedback.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/SaveData.h"
#include "Game/Tween/TweenArgs.h"
#include "Game/Tween/TweenEasing.h"
#include "Game/Tween/TweenEngine.h"
#include "Game/Tween/TweenSupport.h"
#include "Game/UI/UiEvents.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/MathValues.h"
#include "ScriptingAPI/Mathf.h"

namespace qe = QuarnEngine;
using System::Collections::Generic::List;
using qe::Vector3;

namespace
{
const char kScrollerSound[] = "ScrollerRise";
const char kScrollerStartMessage[] = "OnScrollerMoveStart";
const char kScrollerCompleteMessage[] = "OnMoveComplete";

// These lists decide what the hub is told to deliver. A new event needs an entry here as well as a
// branch in the matching HandleEvent.
const char* const kScrollerEvents[] = {uievent::ScrollerSnapToEnd, uievent::LevelCompleted, uievent::ScrollerAddRider,
                                       uievent::ScrollerRemoveRider, uievent::ScrollerDip};
const char* const kMarkerEvents[] = {uievent::MarkerPulseOn, uievent::MarkerPulseOff};

const EventListenerVTable kScrollerAsListener = {&LevelScroller::HandleEvent, &LevelScroller::GetEventTypes};
const EventListenerVTable kMarkerAsListener = {&HudMarker::HandleEvent, &HudMarker::GetEventTypes};

// Registered below as the static fields of LevelScroller. The marker's type list is kept here too,
// so HudMarker depends on LevelScroller's statics.
struct LevelScrollerStatics
{
    LevelScroller* current;
    List<ManagedString*>* scrollerTypes;
    List<ManagedString*>* markerTypes;
};

LevelScrollerStatics& ScrollerStatics() { return mr::StaticsOf<LevelScroller, LevelScrollerStatics>(); }

// Fills the caller's static slot on the first call and returns that same list afterwards. The
// length N comes from the array, so a longer table needs no change here.
template<size_t N>
List<ManagedString*>* TypeList(List<ManagedString*>*& cached, const char* const (&types)[N])
{
    if (cached == nullptr)
    {
        cached = mr::New<List<ManagedString*>>();
        for (const char* type : types)
            cached->Add(mr::StringFromUtf8(type));
    }
    return cached;
}

// An event that is null or has no type matches nothing, so a chain of these tests ends without
// doing anything.
bool ScrollerEventIs(GameEvent* event, const char* type)
{
    return event != nullptr && event->type != nullptr && mr::StringToUtf8(event->type) == type;
}

void ScrollerPost(const char* type, ManagedObject* data) { EventHub::Instance()->SendWithData(mr::StringFromUtf8(type), data); }

// T picks the class of the box, so the argument's exact C++ type matters: 2.0f boxes a float,
// which a reader that checks for the float class accepts.
template<class T>
ManagedObject* ScrollerBox(T value)
{
    return mr::ValueBox(mr::ClassOf<T>(), &value);
}

// A relative local move of easing 21; with a completion call on the
// object when `complete` is set.
void StartRelativeMove(qe::GameObject* object, float amount, float seconds, bool complete)
{
    // The arguments are a flat run of key, value, key, value. The amount goes into y alone, and
    // the easing number is boxed as EasingKind, not as a plain integer.
    std::vector<ManagedObject*> pairs = {
        mr::StringFromUtf8(kTweenKeyAmount),   ScrollerBox(Vector3(0.0f, amount, 0.0f)),
        mr::StringFromUtf8(kTweenKeyDuration), ScrollerBox(seconds),
        mr::StringFromUtf8(kTweenKeyUseLocal), ScrollerBox(Bool::From(true)),
        mr::StringFromUtf8(kTweenKeyEasing),   ScrollerBox(static_cast<EasingKind>(kScrollerEasing)),
    };
    // Adds three more pairs, so the list grows from 8 items to 14. Without them the tween runs
    // silently, which is what the riders need.
    if (complete)
    {
        // The key that names the receiver of the completion call is the completion key with the
        // target suffix added. Its value is the moved object itself.
        const std::string completeTarget = std::string(kTweenKeyCompleteCallback) + kTweenTargetSuffix;
        for (ManagedObject* item : {static_cast<ManagedObject*>(mr::StringFromUtf8(kTweenKeyStartCallback)),
                                    static_cast<ManagedObject*>(mr::StringFromUtf8(kScrollerStartMessage)),
                                    static_cast<ManagedObject*>(mr::StringFromUtf8(kTweenKeyCompleteCallback)),
                                    static_cast<ManagedObject*>(mr::StringFromUtf8(kScrollerCompleteMessage)),
                                    static_cast<ManagedObject*>(mr::StringFromUtf8(completeTarget.c_str())),
                                    static_cast<ManagedObject*>(object)})
            pairs.push_back(item);
    }
    // The array is made at the exact item count, so no empty slot follows the last pair.
    auto* array = static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), static_cast<int32_t>(pairs.size())));
    for (size_t i = 0; i < pairs.size(); ++i)
        array->Set(static_cast<int32_t>(i), pairs[i]);
    TweenEngine::StartMoveByTween(object, TweenEngine::MakeArgTable(array));
}

// The rider of an event's data: a Transform or null; anything else raises
// InvalidCastException.
qe::Transform* RiderOf(ManagedObject* data)
{
    if (data == nullptr)
        return nullptr;
    qe::Transform* rider = mr::As<qe::Transform>(data);
    if (rider == nullptr)
        mr::RaiseInvalidCast();
    // The cast says nothing about whether the Transform was destroyed, so that is tested apart and
    // such a rider is handed back as null.
    return tweensupport::IsAlive(rider) ? rider : nullptr;
}

// Waits for the end of the frame, then posts ScrollerSnapped.
struct ScrollerSnapRoutine : mr::Iterator
{
    // Set by SnapToEnd before the coroutine starts; it becomes the data of the posted event.
    LevelScroller* scroller;
    static Bool Step(mr::Iterator* self);
};
const mr::IteratorVTable kScrollerSnapTable = {{}, &ScrollerSnapRoutine::Step};

// State 0 hands out the wait and returns true to be called again, state 1 does the work and
// returns false, and any other state is finished.
Bool ScrollerSnapRoutine::Step(mr::Iterator* self)
{
    ScrollerSnapRoutine* routine = static_cast<ScrollerSnapRoutine*>(self);
    switch (routine->state)
    {
    case 0:
        routine->state = 1;
        routine->current = mr::New<qe::WaitForEndOfFrame>();
        return Bool::From(true);
    case 1:
        // The state is closed before the post, so a further step falls to the default case and
        // cannot post twice.
        routine->state = -1;
        routine->current = nullptr;
        ScrollerPost(uievent::ScrollerSnapped, routine->scroller);
        return Bool::From(false);
    default:
        return Bool::From(false);
    }
}

// Waits the pulse delay, then starts the peak.
struct MarkerPulseRoutine : mr::Iterator
{
    HudMarker* marker;
    static Bool Step(mr::Iterator* self);
};
const mr::IteratorVTable kMarkerPulseTable = {{}, &MarkerPulseRoutine::Step};

// Same stepping as the snap routine, but with a timed wait. Cancelling the coroutine during that
// wait means BeginPeak is not reached.
Bool MarkerPulseRoutine::Step(mr::Iterator* self)
{
    MarkerPulseRoutine* routine = static_cast<MarkerPulseRoutine*>(self);
    switch (routine->state)
    {
    case 0:
        routine->state = 1;
        routine->current = quarnapi::NewWaitForSeconds(kMarkerPulseDelay);
        return Bool::From(true);
    case 1:
        routine->state = -1;
        routine->current = nullptr;
        routine->marker->BeginPeak();
        return Bool::From(false);
    default:
        return Bool::From(false);
    }
}
}  // namespace

QUARN_DECLARE_MANAGED_TYPE(ScrollerSnapRoutine);
QUARN_DECLARE_MANAGED_TYPE(MarkerPulseRoutine);

// --- LevelScroller ---

LevelScroller* LevelScroller::GetInstance()
{
    // The static can still point at a destroyed scroller, so callers get null unless it is alive.
    LevelScroller* current = ScrollerStatics().current;
    return tweensupport::IsAlive(current) ? current : nullptr;
}

Bool LevelScroller::IsMoving()
{
    // Looks only at the current scroller; with none, the answer is false.
    LevelScroller* current = GetInstance();
    return Bool::From(current != nullptr && current->moving.IsTrue());
}

void LevelScroller::Start()
{
    ScrollerStatics().current = this;
    // The rest position must be stored before the snap below, which measures from it.
    restPosition = get_transform()->get_localPosition();
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this));
    // A level id of 0 or less means no level is tied to this scroller, so it starts at rest
    // without a lookup.
    if (levelId <= 0)
        return;
    LevelRecord* record = LevelStateManager::Instance()->GetLevelRecord(levelId);
    if (record != nullptr && record->doneFlag.IsTrue())
    {
        // SnapToEnd does not set this flag itself. Without it a later LevelCompleted would start a
        // rise from the raised position.
        raised = Bool::From(true);
        SnapToEnd();
    }
}

void LevelScroller::OnDestroy()
{
    EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this));
    ScrollerStatics().current = nullptr;
}

// True also snaps the object into place. False clears the flag alone and leaves the position as it
// is.
void LevelScroller::SetRaised(Bool value)
{
    raised = value;
    if (value.IsTrue())
        SnapToEnd();
}

void LevelScroller::ApplyEntryState(Bool arrived) { SetRaised(arrived); }

// Call this with the object at rest. With a rise of 2, recording at y 1 makes a snap end at 3, but
// recording at the raised y 3 would make it end at 5.
void LevelScroller::RecordRestPosition() { restPosition = get_transform()->get_localPosition(); }

void LevelScroller::SnapToEnd()
{
    // Tweens are stopped before the position is written, as a running move would otherwise go on
    // changing it.
    TweenEngine::StopTweensOn(get_gameObject(), Bool::From(true));
    GameFlow::DisableCollidersOnLayer();
    get_transform()->set_localPosition(restPosition + Vector3(0.0f, riseDistance, 0.0f));
    const int32_t count = riders != nullptr ? riders->get_Count() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        auto* rider = mr::As<qe::Transform>(riders->get_Item(i));
        // Destroyed riders stay in the list and are passed over here.
        if (tweensupport::IsAlive(rider))
            rider->set_localPosition(rider->get_localPosition() + Vector3(0.0f, riseDistance, 0.0f));
    }
    ScrollerSnapRoutine* routine = mr::New<ScrollerSnapRoutine>();
    routine->scroller = this;
    StartCoroutine(reinterpret_cast<System::Collections::IEnumerator*>(routine));
}

// The flag picks only the duration; which event ends the move depends on `rising`, so callers set
// that first. The amount is relative to where each object is now, and the scroller and its riders
// share amount and time, so they keep their spacing.
void LevelScroller::Move(Bool isRise, float amount)
{
    const int32_t group = LevelStateManager::Instance()->GetCurrentMusicGroup();
    const float rise = group < 4 ? kScrollerRiseSlow : (group < 7 ? kScrollerRiseMiddle : kScrollerRiseFast);
    moveTime = isRise.IsTrue() ? rise : kScrollerDipSeconds;
    // Only the scroller's own tween asks for the completion call, so OnMoveComplete runs for the
    // move and not again for each rider.
    StartRelativeMove(get_gameObject(), amount, moveTime, true);
    const int32_t count = riders != nullptr ? riders->get_Count() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        auto* rider = mr::As<qe::Transform>(riders->get_Item(i));
        if (tweensupport::IsAlive(rider))
            StartRelativeMove(rider->get_gameObject(), amount, moveTime, false);
    }
    // Set before the post, so a listener that asks IsMoving during the event already gets true.
    moving = Bool::From(true);
    ScrollerPost(uievent::ScrollerMoveStarted, this);
}

// Reached by name from the tween engine when the scroller's own tween ends.
void LevelScroller::OnMoveComplete()
{
    // Cleared before either event is posted, so their listeners see the scroller at rest.
    moving = Bool::From(false);
    if (rising.IsTrue())
    {
        // A finished rise leaves the scroller raised: a second solve does not rise again.
        raised = Bool::From(true);
        ScrollerPost(uievent::ScrollerRaised, nullptr);
    }
    else
        ScrollerPost(uievent::ScrollerDipEnded, nullptr);
}

List<ManagedString*>* LevelScroller::GetEventTypes(ManagedObject*)
{
    return TypeList(ScrollerStatics().scrollerTypes, kScrollerEvents);
}

void LevelScroller::HandleEvent(ManagedObject* self, GameEvent* event)
{
    LevelScroller* scroller = static_cast<LevelScroller*>(self);
    if (ScrollerEventIs(event, uievent::ScrollerSnapToEnd))
    {
        scroller->raised = Bool::From(true);
        scroller->SnapToEnd();
    }
    else if (ScrollerEventIs(event, uievent::LevelCompleted))
    {
        // `raised` is set by a finished rise, a snap or SetRaised, and each of them makes a later
        // solve do nothing.
        if (scroller->raised.IsTrue())
            return;
        GameFlow::DisableCollidersOnLayer();
        // Must precede Move: OnMoveComplete reads it to tell a rise from a dip recovery.
        scroller->rising = Bool::From(true);
        scroller->Move(Bool::From(true), scroller->riseDistance);
        WorldPlaySfx(mr::StringFromUtf8(kScrollerSound));
    }
    else if (ScrollerEventIs(event, uievent::ScrollerAddRider))
    {
        qe::Transform* rider = RiderOf(event->data);
        if (rider == nullptr)
            return;
        // The list is made with the first rider. Until then it is null, which the loops above
        // count as zero riders.
        if (scroller->riders == nullptr)
            scroller->riders = mr::New<List<ManagedObject*>>();
        scroller->riders->Add(rider);
    }
    else if (ScrollerEventIs(event, uievent::ScrollerRemoveRider))
    {
        qe::Transform* rider = RiderOf(event->data);
        if (rider != nullptr && scroller->riders != nullptr)
            scroller->riders->Remove(rider);
    }
    else if (ScrollerEventIs(event, uievent::ScrollerDip))
    {
        float dip = 0.0f;
        ManagedObject* data = mr::CheckNull(event->data);
        // The class must be float exactly; a boxed integer is refused, not converted.
        if (data->klass != mr::ClassOf<float>())
            mr::RaiseInvalidCast();
        // Reads the float straight out of the box, 16 bytes from its start, so this line depends
        // on the runtime's object layout.
        dip = *reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(data) + 16);
        qe::Transform* transform = scroller->get_transform();
        // The drop is immediate and the move that follows brings the same distance back: from y 1
        // a dip of 1.5 goes to -0.5, then the tween returns to 1.
        transform->set_localPosition(transform->get_localPosition() - Vector3(0.0f, dip, 0.0f));
        // With this false the end of the move posts ScrollerDipEnded and leaves `raised`
        // untouched.
        scroller->rising = Bool::From(false);
        scroller->Move(Bool::From(false), dip);
    }
}

// --- HudMarker ---

void HudMarker::Construct(ManagedObject* self)
{
    HudMarker* marker = static_cast<HudMarker*>(self);
    marker->peakScale = 105.0f;
    marker->restScale = 100.0f;
    marker->growSpeed = 2.0f;
    marker->shrinkSpeed = 1.0f;
}

void HudMarker::OnEnable()
{
    // Equal scales make Update return at once, so the object's own local scale is not written
    // until a pulse changes the target.
    targetScale = restScale;
    currentScale = restScale;
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this));
}

void HudMarker::OnDisable()
{
    EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this));
}

void HudMarker::Update()
{
    // Exact comparison is enough, because the approach ends by assigning the target itself.
    if (currentScale == targetScale)
        return;
    const float rate = currentScale > targetScale ? shrinkSpeed : growSpeed;
    // Each frame covers a share of what is left, so the approach slows down. At growSpeed 2 and
    // 0.02 s the share is 0.04: from 100 towards 105 the scale goes to 100.2, then 100.392. The
    // clamp keeps a long frame from overshooting: 0.6 s would give 1.2 and is held at 1, which
    // lands on the target.
    const float step = std::clamp(rate * qe::Time::get_deltaTime(), 0.0f, 1.0f);
    const float next = qe::Mathf::Lerp(currentScale, targetScale, step);
    const float gap = next - targetScale;
    // Close enough, or so close that a step no longer changes the float:
    // the approach ends on the target.
    if ((gap < kMarkerSnapDistance && gap > -kMarkerSnapDistance) || next == currentScale)
        currentScale = targetScale;
    else
        currentScale = next;
    // Per cent to factor: 105 becomes 1.05 on all three axes.
    const float scale = currentScale * 0.01f;
    get_transform()->set_localScale(Vector3(scale, scale, scale));
}

void HudMarker::StartPulse()
{
    MarkerPulseRoutine* routine = mr::New<MarkerPulseRoutine>();
    routine->marker = this;
    // The handle is kept so that StopPulse can cancel the wait.
    pulseRoutine = StartCoroutine(reinterpret_cast<System::Collections::IEnumerator*>(routine));
}

void HudMarker::BeginPeak()
{
    // The wait is over, so the handle is dropped and a later StopPulse has nothing to cancel.
    pulseRoutine = nullptr;
    targetScale = peakScale;
    // Growth restarts from the rest scale even if the marker was still shrinking from an earlier
    // pulse.
    currentScale = restScale;
}

void HudMarker::StopPulse()
{
    if (pulseRoutine != nullptr)
        StopCoroutine(pulseRoutine);
    pulseRoutine = nullptr;
    // Only the target changes, so Update shrinks the marker from whatever scale it has reached. If
    // the pulse was still waiting, the scale is at its target already and nothing moves.
    targetScale = restScale;
}

List<ManagedString*>* HudMarker::GetEventTypes(ManagedObject*)
{
    return TypeList(ScrollerStatics().markerTypes, kMarkerEvents);
}

void HudMarker::HandleEvent(ManagedObject* self, GameEvent* event)
{
    HudMarker* marker = static_cast<HudMarker*>(self);
    if (ScrollerEventIs(event, uievent::MarkerPulseOn))
        marker->StartPulse();
    else if (ScrollerEventIs(event, uievent::MarkerPulseOff))
        marker->StopPulse();
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(ScrollerSnapRoutine)
{
    // SnapToEnd creates this type by mr::New, and its MoveNext slot leads to Step through the
    // table given here.
    builder.Name("", "<SnapToEnd>c__ScrollerIterator0").Base<mr::Iterator>().VTable(&kScrollerSnapTable);
    builder.Field("scroller", &ScrollerSnapRoutine::scroller);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DEFINE_MANAGED_TYPE(MarkerPulseRoutine)
{
    builder.Name("", "<StartPulse>c__MarkerIterator0").Base<mr::Iterator>().VTable(&kMarkerPulseTable);
    builder.Field("marker", &MarkerPulseRoutine::marker);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DEFINE_MANAGED_TYPE(LevelScroller)
{
    using namespace gamecore;
    typedef LevelScroller S;
    builder.Name("", "LevelScroller").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    // Only these two fields are marked public; the rest is state that the scroller keeps for
    // itself.
    builder.Field("riseDistance", &S::riseDistance, kFieldAttrPublic).Field("levelId", &S::levelId, kFieldAttrPublic);
    builder.Field("riders", &S::riders).Field("rising", &S::rising).Field("moveTime", &S::moveTime);
    builder.Field("restPosition", &S::restPosition).Field("raised", &S::raised).Field("moving", &S::moving);
    // Must name the same struct that ScrollerStatics reads, with a static field for each of its
    // members.
    builder.Statics<LevelScrollerStatics>();
    builder.StaticField("current", &LevelScrollerStatics::current);
    builder.StaticField("scrollerTypes", &LevelScrollerStatics::scrollerTypes);
    builder.StaticField("markerTypes", &LevelScrollerStatics::markerTypes);
    builder.Implements<EventListener>(&kScrollerAsListener);
    builder.Method("GetInstance", &S::GetInstance, kGamePublic).Method("IsMoving", &S::IsMoving, kGamePublic);
    builder.Method("Start", &S::Start, kGamePrivate).Method("OnDestroy", &S::OnDestroy, kGamePrivate);
    builder.Method("IsRaised", &S::IsRaised, kGamePublic).Method("SetRaised", &S::SetRaised, kGamePublic);
    builder.Method("GetMoveTime", &S::GetMoveTime, kGamePublic).Method("ApplyEntryState", &S::ApplyEntryState, kGamePublic);
    builder.Method("RecordRestPosition", &S::RecordRestPosition, kGamePublic).Method("SnapToEnd", &S::SnapToEnd, kGamePublic);
    // Registered under the same constant that the tween arguments carry, so the name called and
    // the name registered cannot drift apart.
    builder.Method("Move", &S::Move, kGamePrivate).Method(kScrollerCompleteMessage, &S::OnMoveComplete, kGamePublic);
    builder.Method(kScrollerStartMessage, &S::OnScrollerMoveStart, kGamePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(HudMarker)
{
    using namespace gamecore;
    typedef HudMarker M;
    builder.Name("", "HudMarker").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&M::Construct);
    builder.Field("peakScale", &M::peakScale, kFieldAttrPublic).Field("restScale", &M::restScale, kFieldAttrPublic);
    builder.Field("growSpeed", &M::growSpeed, kFieldAttrPublic).Field("shrinkSpeed", &M::shrinkSpeed, kFieldAttrPublic);
    builder.Field("targetScale", &M::targetScale).Field("currentScale", &M::currentScale).Field("pulseRoutine", &M::pulseRoutine);
    builder.Implements<EventListener>(&kMarkerAsListener);
    builder.Method("OnEnable", &M::OnEnable, kGamePrivate).Method("OnDisable", &M::OnDisable, kGamePrivate);
    builder.Method("Update", &M::Update, kGamePrivate);
    // BeginPeak is not registered, as only the pulse routine calls it, directly in C++.
    builder.Method("StartPulse", &M::StartPulse, kGamePublic).Method("StopPulse", &M::StopPulse, kGamePublic);
}

// Both routine types are added along with the components that start them.
void AddLevelScrollerClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<ScrollerSnapRoutine>();
    assembly.Add<MarkerPulseRoutine>();
    assembly.Add<LevelScroller>();
    assembly.Add<HudMarker>();
}
