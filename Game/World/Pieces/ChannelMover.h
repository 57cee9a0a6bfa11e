// ChannelMover: a prop that shuttles the holder standing under it between
// its home and an outward place, following one numbered channel on the hub
// (ChannelOn and ChannelOff carry the number). On: out to home + `outOffset`,
// its sprite flicker lit up. Off: back home, the flicker dimmed. Each move
// takes `duration` seconds (easing 1); MoverDeparted goes out as it starts
// and MoverArrived as it ends, both with the mover as data, and with a zero
// offset or duration the prop jumps instead. The holder found under it on
// the first move is parented to it for the ride, and every 0.1 s the prop
// asks that holder to try its auto-continue, which lets a holder brought
// onto the consume layer consume its plain token.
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
