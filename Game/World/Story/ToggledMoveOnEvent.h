// ToggledMoveOnEvent: moves its object between the local position it starts
// at (home) and that position plus `offset` when its numbered channel is
// switched (the hub's ChannelOn moves it out, ChannelOff home; the event's
// data is the channel number). A move is a local move tween of `duration`
// seconds (easing 1) to (target x, target y, the local z it has when the
// move starts), reporting by the world's TweenStepMessage and
// TweenDoneMessage to the object; a move toward where it already is or
// goes changes nothing, so each direction moves once. A zero offset or a
// duration of 0 or less jumps to the target at once (the done message still
// goes to the object).
//
// It joins the hub at start and leaves it when disabled. Main thread only;
// hub dispatch is synchronous.
#pragma once

#include <cstdint>

#include "Game/Core/EventHub.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/MathValues.h"

inline constexpr int32_t kToggledMoveEasing = 1;

struct ToggledMoveOnEvent : QuarnEngine::MonoBehaviour
{
    int32_t channel;
    float duration;
    QuarnEngine::Vector2 offset;
    Bool atHome;
    QuarnEngine::Vector3 homeLocalPosition;

    // Channel 1, 2 s, at home.
    static void Construct(ManagedObject* self);
    void Start();
    void OnDisable();
    void MoveHome(Bool home);

    // The hub listener: ChannelOn, ChannelOff.
    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
};

QUARN_DECLARE_MANAGED_TYPE(ToggledMoveOnEvent);

void AddToggledMoveOnEventClasses(mr::AssemblyBuilder& assembly);
