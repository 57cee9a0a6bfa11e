// ChannelMover listens for ChannelOn/ChannelOff with its channel number and
// tweens its object between home and home + outOffset (duration seconds,
// easing 1), lighting or dimming its flicker. Zero offset or duration
// snaps. MoverDeparted/MoverArrived bracket each tween, data = this mover.
// On the first move it adopts the holder below it as a child, and polls
// that holder's auto-continue every 0.1 s so a holder that reaches the
// consume layer can use up its plain token.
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
