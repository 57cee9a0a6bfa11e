/*
 * Carries a changed flag or relay through to a moved target. Both components compare the incoming
 * value with state, and SetState stores the new value before anything moves. EnableByEventFlag
 * finishes inside that call, while HintZone hands over to a coroutine whose last step starts a
 * tween, and the tween's completion message comes back as OnArrived. The routine and OnArrived
 * read state when they run and hold no copy, so a later SetState also changes what a pending wait
 * or arrival does. Registration at the end binds message and method names to these functions.
 */
#include "Game/World/Hero/FlagMovers.h"

#include <string>

#include "Game/Core/GameCorePrivate.h"
#include "Game/Tween/TweenArgs.h"
#include "Game/Tween/TweenEngine.h"
#include "Game/World/Gates/RequirementList.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Story/ActorFlag.h"
#include "Game/World/Story/ArrivalRelays.h"
#include "Game/World/WorldFeedback.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"

using QuarnEngine::Vector3;

const char* const kHintZoneDefaultMoveSound = "HintZoneMove";
const char* const kHintZoneDefaultHintKey = "hint_zone";

namespace
{
bool FlagMoverLive(ManagedObject* object) { return LevelObjectAlive(object); }
ManagedString* FlagMoverText(const char* text) { return mr::StringFromUtf8(text); }

// The behaviour both movers switch on their target: its 2D collider.
void FlagMoverSetCollider(QuarnEngine::GameObject* target, bool on)
{
    if (!FlagMoverLive(target))
        return;
    QuarnEngine::Collider2D* collider = target->GetComponent<QuarnEngine::Collider2D>();
    if (FlagMoverLive(collider))
        collider->set_enabled(Bool::From(on));
}

// Turns a dead or unset spot into plain nullptr, so callers need just a null test before reading
// its position. There is no fallback to the other spot: with onSpot unset, turning on leaves the
// target where it is.
QuarnEngine::Transform* FlagMoverSpot(QuarnEngine::Transform* onSpot, QuarnEngine::Transform* offSpot, bool on)
{
    QuarnEngine::Transform* spot = on ? onSpot : offSpot;
    return FlagMoverLive(spot) ? spot : nullptr;
}

void FlagMoverJump(QuarnEngine::GameObject* target, QuarnEngine::Transform* spot)
{
    if (FlagMoverLive(target) && spot != nullptr)
        target->get_transform()->set_position(spot->get_position());
}

// The flag's state; false when the argument is no live actor flag.
bool FlagMoverReadFlag(ManagedObject* flag, bool* isSet)
{
    // The message can carry other managed objects, so the type is checked before the cast result
    // is used. On false *isSet is left untouched, which is why callers test the result before they
    // compare the value.
    ActorFlag* source = mr::As<ActorFlag>(flag);
    if (source == nullptr || !FlagMoverLive(source))
        return false;
    *isSet = source->IsSet().IsTrue();
    return true;
}

// Blank: null, empty or only white space (as String.Trim sees it).
bool FlagMoverSoundBlank(ManagedString* text)
{
    if (text == nullptr)
        return true;
    for (int32_t i = 0; i < text->Length(); ++i)
    {
        // Works on single UTF-16 units, which is enough because each code tested below fits in one
        // unit. For " a" the loop passes the space at index 0 and returns false at index 1.
        const char16_t c = text->Chars()[i];
        const bool space = c == u' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
                           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
                           c == 0x3000;
        if (!space)
            return false;
    }
    // Also reached with length 0, when the loop body never runs.
    return true;
}

// The zone's move, its keys in this order: the spot's world position, the
// speed, world space, the easing, the completion and its receiver (the
// zone's own object).
void StartHintZoneMove(HintZone* zone, Vector3 to)
{
    // ValueBox takes a pointer, so each value gets a local of exactly the type named in its
    // ClassOf. That is why the int32_t easing constant is cast to EasingKind before it is boxed.
    const float speed = kHintZoneMoveSpeed;
    const Bool local = Bool::From(false);
    const EasingKind easing = static_cast<EasingKind>(kHintZoneMoveEasing);
    const std::string completeTarget = std::string(kTweenKeyCompleteCallback) + kTweenTargetSuffix;
    // Twelve slots make six pairs: a key at each even index and its value right after it. Another
    // pair needs the size raised by two.
    auto* pairs = static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), 12));
    pairs->Set(0, FlagMoverText(kTweenKeyPosition));
    pairs->Set(1, mr::ValueBox(mr::ClassOf<Vector3>(), &to));
    pairs->Set(2, FlagMoverText(kTweenKeySpeed));
    pairs->Set(3, mr::ValueBox(mr::ClassOf<float>(), &speed));
    pairs->Set(4, FlagMoverText(kTweenKeyUseLocal));
    pairs->Set(5, mr::ValueBox(mr::ClassOf<Bool>(), &local));
    pairs->Set(6, FlagMoverText(kTweenKeyEasing));
    pairs->Set(7, mr::ValueBox(mr::ClassOf<EasingKind>(), &easing));
    pairs->Set(8, FlagMoverText(kTweenKeyCompleteCallback));
    // The completion is given by name, and HintZone registers OnArrived under the same message
    // text. If the two differed, the end of the tween would not reach the zone.
    pairs->Set(9, FlagMoverText(WorldMessage("WaypointReachedMessage")));
    pairs->Set(10, FlagMoverText(completeTarget.c_str()));
    pairs->Set(11, zone->get_gameObject());
    TweenEngine::StartMoveTween(zone->target, TweenEngine::MakeArgTable(pairs));
}

// A coroutine written as a state machine: state 0 is the fresh start, 1 the resume after the wait
// and -1 finished. It holds just the zone and reads target, spots and sound from it when needed,
// so changes made during the wait count.
struct HintZoneRoutine : mr::Iterator
{
    HintZone* zone;
    static Bool Step(mr::Iterator* self);
};
const mr::IteratorVTable kHintZoneRoutineTable = {{}, &HintZoneRoutine::Step};

Bool HintZoneRoutine::Step(mr::Iterator* self)
{
    HintZoneRoutine* routine = static_cast<HintZoneRoutine*>(self);
    HintZone* zone = routine->zone;
    routine->current = nullptr;
    switch (routine->state)
    {
    case 0:
        // 1.-2.
        FlagMoverSetCollider(zone->target, true);
        // Turning off skips the wait and falls into case 1 within the same step, so sound and
        // tween start without a frame in between.
        if (zone->state.IsTrue())
        {
            routine->current = quarnapi::NewWaitForSeconds(zone->moveDelay);
            routine->state = 1;
            return Bool::From(true);
        }
        [[fallthrough]];
    // Marks the routine finished before the first check, so both returns below leave it in its end
    // state.
    case 1:
    {
        // 3.-4.
        routine->state = -1;
        // The zone can be destroyed during the wait while the routine still points to it, so it is
        // tested before its fields are read.
        if (!FlagMoverLive(zone))
            return Bool::From(false);
        if (!FlagMoverSoundBlank(zone->moveSound))
            WorldPlaySfx(zone->moveSound);
        // Reads the state again after the wait. Turned on at 0 s and off at 1 s, the first routine
        // resumes at 1.5 s and heads for the off spot too.
        QuarnEngine::Transform* spot = FlagMoverSpot(zone->onSpot, zone->offSpot, zone->state.IsTrue());
        // Without a live target and spot no tween starts, so this routine brings no arrival;
        // ApplyAtOnce, in contrast, calls OnArrived either way.
        if (FlagMoverLive(zone->target) && spot != nullptr)
            StartHintZoneMove(zone, spot->get_position());
        return Bool::From(false);
    }
    default:
        routine->state = -1;
        return Bool::From(false);
    }
}
}  // namespace

QUARN_DECLARE_MANAGED_TYPE(HintZoneRoutine);

// --- EnableByEventFlag ---

void EnableByEventFlag::OnActorFlagChanged(ManagedObject* flag)
{
    bool isSet = false;
    if (FlagMoverReadFlag(flag, &isSet) && isSet != state.IsTrue())
        SetState(Bool::From(isSet));
}

void EnableByEventFlag::ApplyRelay(InvokeRelay* relay)
{
    if (FlagMoverLive(relay) && relay->GetArrivalFlag().IsTrue() != state.IsTrue())
        SetState(relay->GetArrivalFlag());
}

// Makes no comparison of its own, so a direct call or TurnOn repeats the jump even when the state
// is unchanged. The state is stored first because both the spot and the collider value are taken
// from it.
void EnableByEventFlag::SetState(Bool on)
{
    state = Bool::From(on.IsTrue());
    FlagMoverJump(target, FlagMoverSpot(onSpot, offSpot, state.IsTrue()));
    // With keepBehaviourOn false, state on gives false and state off gives true; with it true the
    // result is true in both states.
    FlagMoverSetCollider(target, keepBehaviourOn.IsTrue() || !state.IsTrue());
}

// --- HintZone ---

void HintZone::Construct(ManagedObject* self)
{
    HintZone* zone = static_cast<HintZone*>(self);
    zone->moveSound = FlagMoverText(kHintZoneDefaultMoveSound);
    zone->moveDelay = kHintZoneMoveDelay;
    zone->hintKey = FlagMoverText(kHintZoneDefaultHintKey);
}

void HintZone::OnActorFlagChanged(ManagedObject* flag)
{
    bool isSet = false;
    if (FlagMoverReadFlag(flag, &isSet) && isSet != state.IsTrue())
        SetState(Bool::From(isSet));
}

void HintZone::ApplyRelay(InvokeRelay* relay)
{
    if (FlagMoverLive(relay) && relay->GetArrivalFlag().IsTrue() != state.IsTrue())
        SetState(relay->GetArrivalFlag());
}

// The state has to be stored before the coroutine starts, since the routine's first step reads it
// to decide on the wait.
void HintZone::SetState(Bool on)
{
    state = Bool::From(on.IsTrue());
    if (WorldSceneReady())
        StartCoroutine(SwitchRoutine());
    else
        ApplyAtOnce();
}

// Calls OnArrived itself because no tween will send the completion message. Both paths thus end in
// the same collider and indicator switch.
void HintZone::ApplyAtOnce()
{
    FlagMoverJump(target, FlagMoverSpot(onSpot, offSpot, state.IsTrue()));
    OnArrived();
}

// Uses the state at arrival, not the one the move began with: a zone switched off on its way to
// the on spot arrives with its collider enabled.
void HintZone::OnArrived()
{
    const bool on = state.IsTrue();
    FlagMoverSetCollider(target, !on);
    if (FlagMoverLive(indicator))
        indicator->get_gameObject()->SetActive(Bool::From(!on));
}

void HintZone::OnTimedEnablerToggled(ManagedObject* sender)
{
    // A zone switched on keeps the bubble away.
    HintBubbleFollowToggle(sender, !state.IsTrue(), hintKey);
}

System::Collections::IEnumerator* HintZone::SwitchRoutine()
{
    // The step number is not set here; the routine begins in case 0 because the fields of a new
    // managed object start at zero.
    HintZoneRoutine* routine = mr::New<HintZoneRoutine>();
    routine->zone = this;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(HintZoneRoutine)
{
    builder.Name("", "<SwitchRoutine>c__HintZoneIterator0").Base<mr::Iterator>().VTable(&kHintZoneRoutineTable);
    builder.Field("zone", &HintZoneRoutine::zone);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DEFINE_MANAGED_TYPE(EnableByEventFlag)
{
    using namespace gamecore;
    typedef EnableByEventFlag E;
    builder.Name("", "EnableByEventFlag").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("target", &E::target, kFieldAttrPublic).Field("offSpot", &E::offSpot, kFieldAttrPublic);
    builder.Field("onSpot", &E::onSpot, kFieldAttrPublic).Field("keepBehaviourOn", &E::keepBehaviourOn, kFieldAttrPublic);
    builder.Field("state", &E::state, kFieldAttrPublic);
    // Registered under the message's text rather than the C++ name, so the delivered name finds
    // this method and the function itself can be renamed freely.
    builder.Method(WorldMessage("ActorFlagChanged"), &E::OnActorFlagChanged, kGamePublic);
    builder.Method("ApplyRelay", &E::ApplyRelay, kGamePublic).Method("SetState", &E::SetState, kGamePublic);
    builder.Method("TurnOn", &E::TurnOn, kGamePublic).Method("TurnOff", &E::TurnOff, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(HintZone)
{
    using namespace gamecore;
    typedef HintZone H;
    builder.Name("", "HintZone").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&H::Construct);
    builder.Field("target", &H::target, kFieldAttrPublic).Field("offSpot", &H::offSpot, kFieldAttrPublic);
    builder.Field("onSpot", &H::onSpot, kFieldAttrPublic).Field("moveSound", &H::moveSound, kFieldAttrPublic);
    builder.Field("indicator", &H::indicator, kFieldAttrPublic).Field("moveDelay", &H::moveDelay, kFieldAttrPublic);
    builder.Field("hintKey", &H::hintKey, kFieldAttrPublic).Field("state", &H::state, kFieldAttrPublic);
    builder.Method(WorldMessage("ActorFlagChanged"), &H::OnActorFlagChanged, kGamePublic);
    builder.Method("ApplyRelay", &H::ApplyRelay, kGamePublic).Method("TurnOn", &H::TurnOn, kGamePublic);
    builder.Method("SetState", &H::SetState, kGamePublic).Method("ApplyAtOnce", &H::ApplyAtOnce, kGamePublic);
    builder.Method(WorldMessage("WaypointReachedMessage"), &H::OnArrived, kGamePublic);
    builder.Method("OnTimedEnablerToggled", &H::OnTimedEnablerToggled, kGamePublic);
    builder.Method("SwitchRoutine", &H::SwitchRoutine, kGamePrivate);
}

void AddFlagMoverClasses(mr::AssemblyBuilder& assembly)
{
    // The routine class is added with the components because SwitchRoutine creates it as a managed
    // object.
    assembly.Add<HintZoneRoutine>();
    assembly.Add<EnableByEventFlag>();
    assembly.Add<HintZone>();
}
