// Two components that put a target object at one of two places by an on/off
// state taken from the level's flags: an ActorFlag beside them announcing a
// change (ActorFlagChanged, the flag's IsSet), or an arrival relay handed
// to them (its arrival flag). A flag or relay that reports the current state
// changes nothing.
//
// EnableByEventFlag jumps the target at once to its on or off spot; the
// target's 2D collider (its first Collider2D) is enabled only while the
// state is off, or always with keepBehaviourOn.
//
// HintZone moves the target while the scene is ready: its routine enables
// the target's collider, waits moveDelay seconds when turning on (not when
// turning off), plays moveSound unless it is blank and tweens the target to
// the spot of the state at that moment (2.0 units a second, easing kind 21);
// the tween's end (WaypointReachedMessage, sent to the zone's own object)
// switches the collider off and hides the indicator when on, or the
// reverse when off. While the scene is not ready it jumps and arrives at
// once. A running move is not stopped by a new state: each SetState starts
// a routine of its own. A timed enabler's signal (OnTimedEnablerToggled)
// hides the interface's world hint bubble when its flag is clear and shows
// hintKey's text at the enabler when its flag is set and the state is off;
// the timed enabler is read through the requirement list's reader
// (RequirementList.h), the bubble through the interface's table.
//
// Unset spots, target, collider and indicator are skipped. Main thread only.
#pragma once

#include <cstdint>

#include "ScriptingAPI/CoreClasses.h"

struct InvokeRelay;

extern const char* const kHintZoneDefaultMoveSound;  // "HintZoneMove"
extern const char* const kHintZoneDefaultHintKey;    // "hint_zone"

inline constexpr float kHintZoneMoveDelay = 1.5f;
inline constexpr float kHintZoneMoveSpeed = 2.0f;
inline constexpr int32_t kHintZoneMoveEasing = 21;

struct EnableByEventFlag : QuarnEngine::MonoBehaviour
{
    QuarnEngine::GameObject* target;
    QuarnEngine::Transform* offSpot;
    QuarnEngine::Transform* onSpot;
    Bool keepBehaviourOn;
    Bool state;

    void OnActorFlagChanged(ManagedObject* flag);
    void ApplyRelay(InvokeRelay* relay);
    void SetState(Bool on);
    void TurnOn() { SetState(Bool::From(true)); }
    void TurnOff() { SetState(Bool::From(false)); }
};

struct HintZone : QuarnEngine::MonoBehaviour
{
    QuarnEngine::GameObject* target;
    QuarnEngine::Transform* offSpot;
    QuarnEngine::Transform* onSpot;
    ManagedString* moveSound;
    QuarnEngine::Component* indicator;
    float moveDelay;
    ManagedString* hintKey;
    Bool state;

    // moveSound and hintKey their defaults, moveDelay 1.5.
    static void Construct(ManagedObject* self);
    void OnActorFlagChanged(ManagedObject* flag);
    void ApplyRelay(InvokeRelay* relay);
    void TurnOn() { SetState(Bool::From(true)); }
    void SetState(Bool on);
    void ApplyAtOnce();
    // The end of a move (WaypointReachedMessage) and of a jump.
    void OnArrived();
    void OnTimedEnablerToggled(ManagedObject* sender);
    System::Collections::IEnumerator* SwitchRoutine();
};

QUARN_DECLARE_MANAGED_TYPE(EnableByEventFlag);
QUARN_DECLARE_MANAGED_TYPE(HintZone);

void AddFlagMoverClasses(mr::AssemblyBuilder& assembly);
