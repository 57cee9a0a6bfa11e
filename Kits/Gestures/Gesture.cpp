/*
 * Turns the touches on an object into taps, presses and long presses. The touch calls move a
 * gesture from Possible to Recognized or Failed, always through Recognize or Fail, and a long
 * press is also polled against the clock. A gesture can require another to fail first: a tap that
 * falls due while the other is undecided is marked as waiting, and the other's decision then
 * settles it. That link is stored on both sides, in requireToFail and in the other's dependents,
 * and the two must change together. The definitions at the end describe the types to the managed
 * runtime.
 */
#include "Kits/Gestures/Gesture.h"

#include <cmath>

#include "Kits/Gestures/GestureSupport.h"
#include "Kits/Gestures/TouchManager.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "ScriptingAPI/Application.h"

namespace Gestures
{
namespace
{
// Defaults of the kit's gestures: a tap is a short touch that stays put; a
// long press is a touch held a little under a second.
constexpr float kTapTimeLimit = 0.5f;
constexpr float kTapDistanceLimit = 24.0f;
constexpr float kLongPressTime = 0.8f;
constexpr float kLongPressDistanceLimit = 24.0f;

// Sequence starts and time limits are all measured on this one clock, so they can be compared
// directly, also between two gestures.
float GestureClock()
{
    return QuarnEngine::Time::get_unscaledTime();
}

// Straight-line distance from the start, not the length of the path. A touch 18 across and 16 down
// has moved about 24.08, just over the default limit of 24.
float DistanceMoved(const TouchPoint* touch)
{
    const float dx = touch->position.x - touch->startPosition.x;
    const float dy = touch->position.y - touch->startPosition.y;
    return std::sqrt(dx * dx + dy * dy);
}

void Initialize(Gesture* gesture, int32_t kind, float timeLimit, float distanceLimit)
{
    gesture->kind = kind;
    gesture->state = GestureState::Possible;
    gesture->timeLimit = timeLimit;
    gesture->distanceLimit = distanceLimit;
}

// Managed arrays have a fixed length, so adding builds a copy one longer. A gesture already listed
// is not added twice.
void AddDependent(Gesture* gesture, Gesture* dependent)
{
    ManagedArrayOf<Gesture*>* list = gesture->dependents;
    const int32_t count = list != nullptr ? list->length : 0;
    for (int32_t i = 0; i < count; ++i)
        if (list->Get(i) == dependent)
            return;
    auto* grown = static_cast<ManagedArrayOf<Gesture*>*>(mr::ArrayNew(mr::ClassOf<Gesture>(), count + 1));
    for (int32_t i = 0; i < count; ++i)
        grown->Set(i, list->Get(i));
    grown->Set(count, dependent);
    gesture->dependents = grown;
}

// Empties the slot instead of shrinking the array, because ResolveDependents may be walking this
// same array when a handler changes a requirement.
void RemoveDependent(Gesture* gesture, Gesture* dependent)
{
    ManagedArrayOf<Gesture*>* list = gesture->dependents;
    if (list == nullptr)
        return;
    for (int32_t i = 0; i < list->length; ++i)
        if (list->Get(i) == dependent)
            list->Set(i, nullptr);
}

// The other gesture decided: those waiting for it are recognised when it
// failed and fail when it was recognised.
void ResolveDependents(Gesture* decided)
{
    ManagedArrayOf<Gesture*>* list = decided->dependents;
    if (list == nullptr)
        return;
    // Read once before the loop: handlers run inside it and could start a new sequence on the
    // decided gesture.
    const bool failed = decided->state == GestureState::Failed;
    for (int32_t i = 0; i < list->length; ++i)
    {
        Gesture* dependent = list->Get(i);
        // Skips emptied slots, gestures with no recognition due, and those that have since been
        // tied to another gesture.
        if (dependent == nullptr || !dependent->waiting.IsTrue() || dependent->requireToFail != decided)
            continue;
        dependent->waiting = Bool::From(false);
        if (!IsAlive(dependent))
            continue;
        // Either call resolves the dependent's own dependents in turn. If A fails, B waiting for A
        // is recognised, and C waiting for B then fails.
        if (failed)
            dependent->Recognize();
        else
            dependent->Fail();
    }
}

// A due recognition, unless the gesture it depends on is still deciding.
void RecognizeOrWait(Gesture* gesture)
{
    Gesture* other = gesture->requireToFail;
    if (other != nullptr && IsAlive(other) && other->Deciding())
    {
        gesture->waiting = Bool::From(true);
        return;
    }
    // Recognised during this sequence: the tap gives way.
    if (other != nullptr && IsAlive(other) && other->state == GestureState::Recognized &&
        other->sequenceStart >= gesture->sequenceStart)
    {
        // For a tap begun at 10.0, a recognition from a sequence begun at 10.0 or later makes it
        // fail; one left over from a sequence begun at 9.0 does not.
        gesture->Fail();
        return;
    }
    // Reached when there is no other gesture, or it was destroyed, has failed, or was recognised
    // in an earlier sequence.
    gesture->Recognize();
}
}  // namespace

// Calls the handlers one by one with the gesture as sender and null for the event arguments.
void RaiseGestureEvent(GestureEventHandler* handlers, ManagedObject* sender)
{
    if (handlers == nullptr)
        return;
    ForEachDelegatePart(handlers, [&](System::Delegate* part) {
        GestureEventHandler::CallPart(part, sender, nullptr);
    });
}

// Passing null or the gesture itself clears the requirement. The old link is removed first, so the
// former gesture can no longer settle this one.
void Gesture::RequireGestureToFail(Gesture* other)
{
    if (requireToFail != nullptr)
        RemoveDependent(requireToFail, this);
    requireToFail = other != this ? other : nullptr;
    // A recognition held back for the former gesture is dropped, not carried over to the new one.
    waiting = Bool::From(false);
    if (requireToFail != nullptr)
        AddDependent(requireToFail, this);
}

void Gesture::OnDestroy()
{
    // Fails silently and lets its handlers go; those waiting for it decide.
    const bool deciding = state == GestureState::Possible && (activeTouches > 0 || waiting.IsTrue());
    recognized = nullptr;
    waiting = Bool::From(false);
    // Without this, gestures waiting for the destroyed one would never be settled; its failure
    // lets them be recognised.
    if (deciding)
        Fail();
    activeTouches = 0;
    if (requireToFail != nullptr)
        RemoveDependent(requireToFail, this);
}

void Gesture::TouchBegan(TouchPoint* touch)
{
    // Only the first finger opens a sequence and clears the last result. Further fingers join it
    // and share its start time.
    if (activeTouches == 0)
    {
        state = GestureState::Possible;
        waiting = Bool::From(false);
        sequenceStart = GestureClock();
    }
    ++activeTouches;
    (void)touch;
    // A press is decided by the first touch alone and does not go through RecognizeOrWait, so a
    // requirement does not delay it.
    if (kind == kPress && activeTouches == 1 && state == GestureState::Possible)
        Recognize();
}

void Gesture::TouchMoved(TouchPoint* touch)
{
    // Once decided, or due and waiting, a gesture is no longer affected by movement.
    if (state != GestureState::Possible || waiting.IsTrue())
        return;
    if ((kind == kTap || kind == kLongPress) && DistanceMoved(touch) > distanceLimit)
        Fail();
}

void Gesture::TouchEnded(TouchPoint* touch, Bool overObject)
{
    // Keeps the count from going below zero when a touch ends after the count was reset.
    if (activeTouches > 0)
        --activeTouches;
    if (state != GestureState::Possible || waiting.IsTrue())
        return;
    switch (kind)
    {
        case kTap:
            // Every finger must pass these checks, but only the last one to lift completes the
            // tap. With the defaults, lifting after 0.5 still counts and after 0.6 fails.
            if (DistanceMoved(touch) > distanceLimit || GestureClock() - sequenceStart > timeLimit || !overObject.IsTrue())
                Fail();
            else if (activeTouches == 0)
                RecognizeOrWait(this);
            break;
        case kLongPress:
            // Still undecided at release means CheckHeld has not recognised it; a release never
            // completes a long press.
            Fail();
            break;
        default:
            break;
    }
}

void Gesture::TouchCancelled(TouchPoint* touch)
{
    (void)touch;
    if (activeTouches > 0)
        --activeTouches;
    // A tap already waiting is past its last touch and keeps its chance.
    if (state == GestureState::Possible && !waiting.IsTrue() && kind != kPress)
        Fail();
}

// A finger held still may bring no touch calls, so the time is polled. A hold begun at 10.0 is
// recognised by the first check at or after 10.8 with the default limit.
void Gesture::CheckHeld()
{
    if (kind == kLongPress && Deciding() && GestureClock() - sequenceStart >= timeLimit)
        Recognize();
}

// The state is set before the event so that handlers see Recognized, and this gesture's handlers
// run before its dependents fail.
void Gesture::Recognize()
{
    state = GestureState::Recognized;
    waiting = Bool::From(false);
    RaiseGestureEvent(recognized, this);
    ResolveDependents(this);
}

// Raises no event; a failure is noticed only through the state and by dependents.
void Gesture::Fail()
{
    state = GestureState::Failed;
    waiting = Bool::From(false);
    ResolveDependents(this);
}

void TapGesture::Construct(ManagedObject* self)
{
    Initialize(static_cast<Gesture*>(self), kTap, kTapTimeLimit, kTapDistanceLimit);
}

void PressGesture::Construct(ManagedObject* self)
{
    // Neither limit is read for a press, so both are zero.
    Initialize(static_cast<Gesture*>(self), kPress, 0.0f, 0.0f);
}

void LongPressGesture::Construct(ManagedObject* self)
{
    Initialize(static_cast<Gesture*>(self), kLongPress, kLongPressTime, kLongPressDistanceLimit);
}

void LongPressGesture::Update() { CheckHeld(); }
}  // namespace Gestures

QUARN_DEFINE_MANAGED_TYPE(Gestures::GestureState)
{
    builder.Name("Gestures", "GestureState").Attributes(kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSerializable);
}

QUARN_DEFINE_MANAGED_TYPE(Gestures::GestureEventHandler)
{
    mr::DescribeDelegate(builder, "Gestures", "GestureEventHandler");
}

QUARN_DEFINE_MANAGED_TYPE(Gestures::Gesture)
{
    typedef Gestures::Gesture G;
    // Abstract: only the three derived types register a constructor, and each sets its own kind
    // and limits there.
    builder.Name("Gestures", "Gesture").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic | kTypeAttrAbstract);
    builder.Field("kind", &G::kind).Field("state", &G::state);
    builder.Field("distanceLimit", &G::distanceLimit, kFieldAttrPublic).Field("timeLimit", &G::timeLimit, kFieldAttrPublic);
    builder.Field("activeTouches", &G::activeTouches).Field("sequenceStart", &G::sequenceStart);
    builder.Field("waiting", &G::waiting).Field("requireToFail", &G::requireToFail);
    builder.Field("dependents", &G::dependents).Field("recognized", &G::recognized);
    builder.Method("get_State", &G::get_State).Method("get_ActiveTouchCount", &G::get_ActiveTouchCount);
    builder.Method("get_DistanceLimit", &G::get_DistanceLimit).Method("set_DistanceLimit", &G::set_DistanceLimit);
    builder.Method("get_TimeLimit", &G::get_TimeLimit).Method("set_TimeLimit", &G::set_TimeLimit);
    builder.Method("add_Recognized", &G::add_Recognized).Method("remove_Recognized", &G::remove_Recognized);
    builder.Method("RequireGestureToFail", &G::RequireGestureToFail).Method("get_RequiredToFail", &G::get_RequiredToFail);
    builder.Method("OnDestroy", &G::OnDestroy);
}

QUARN_DEFINE_MANAGED_TYPE(Gestures::TapGesture)
{
    builder.Name("Gestures", "TapGesture").Base<Gestures::Gesture>().Attributes(kTypeAttrPublic);
    builder.Constructor(&Gestures::TapGesture::Construct);
}

QUARN_DEFINE_MANAGED_TYPE(Gestures::PressGesture)
{
    builder.Name("Gestures", "PressGesture").Base<Gestures::Gesture>().Attributes(kTypeAttrPublic);
    builder.Constructor(&Gestures::PressGesture::Construct);
}

QUARN_DEFINE_MANAGED_TYPE(Gestures::LongPressGesture)
{
    typedef Gestures::LongPressGesture L;
    builder.Name("Gestures", "LongPressGesture").Base<Gestures::Gesture>().Attributes(kTypeAttrPublic);
    builder.Constructor(&L::Construct);
    // Registered on this type alone, since taps and presses are decided by touch calls and need no
    // polling.
    builder.Method("Update", &L::Update);
}
