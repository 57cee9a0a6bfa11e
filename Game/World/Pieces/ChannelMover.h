// ChannelMover: a level prop that carries a holder between two places when
// a numbered channel is switched (the hub's ChannelOn and ChannelOff, whose
// data is the channel number). When its channel goes on it moves out to its
// home position plus `outOffset` and lights its sprite flicker up; when the
// channel goes off it moves back home and dims the flicker. A move lasts
// `duration` seconds (easing 1) and is announced by MoverDeparted and, when
// it ends, MoverArrived (both with the mover as data); a zero offset or
// duration moves at once. The holder found under the prop at its first move
// is parented to it and travels along, and every 0.1 s the prop lets that
// holder test its auto-continue rule, so a holder carried onto the consume
// layer consumes its plain token.
//
// The flicker is the visuals' sprite flicker, reached through the visuals'
// table (GameServices.h). Main thread only; hub dispatch is synchronous.
#pragma once

#include <cstdint>

#include "Game/Core/EventHub.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/MathValues.h"

struct WorldTouchController;

extern const char* const kSfxMoverMove;  // "MoverMove"

struct ChannelMover : QuarnEngine::MonoBehaviour
{
    int32_t channel;
    float duration;
    QuarnEngine::Vector2 outOffset;
    QuarnEngine::Component* flicker;  // the sprite flicker, or null
    Bool atHome;
    QuarnEngine::Vector3 home;
    WorldTouchController* carriedHolder;
    Bool movedOut;
    float pollTime;

    // channel 1, duration 1 s, at home.
    static void Construct(ManagedObject* self);
    void Start();
    void OnDisable();
    void Update();

    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);

    void MoveTo(Bool toHome);
    // The move tween's completion message: MoverArrived.
    void OnMoveDone();
};

QUARN_DECLARE_MANAGED_TYPE(ChannelMover);

void AddChannelMoverClasses(mr::AssemblyBuilder& assembly);
