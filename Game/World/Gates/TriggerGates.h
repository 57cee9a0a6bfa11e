// The gate variants without an enter button, each beside its MapGate
// (MapGate.h), and the sliding door pair:
//
// - MapGateTrigger: its area (the object's box collider) is switched off as
//   it wakes and on at the hub's GatesOpened, which also opens the gate
//   without a message; the hero's solid collider entering it while the
//   scene is ready walks the hero in (the gate's walk-through panel) and
//   enters the gate at once. On arrival the hero walks out.
// - MapGateEnterTrigger: the hero's trigger collider entering it while the
//   scene is ready enters the gate, without a walk; a gate without a fade
//   out of its own fades out over 1.1 s.
// - SlidingDoorPair: two wings slide apart (60 local units each, 1 s,
//   easing 21), the hero walks through, the wings slide back: 1 s, apart,
//   1 s, the walk, 1 s, the canvas's order (60 entering, 15 arriving), then
//   together. It never enters a gate itself: a level script that starts the
//   way in goes on with its own steps.
// - MapGateStub: nothing.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "Game/Core/EventHub.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"

struct MapGate;
namespace QuarnEngine
{
struct BoxCollider2D;
struct Canvas;
struct Collider2D;
}

// The enter trigger's fade out when its gate names none.
inline constexpr float kEnterTriggerFadeOut = 1.1f;
// The sliding door's wings: their travel, its time and easing, the pauses,
// and the canvas's two orders.
inline constexpr float kSlidingWingTravel = 60.0f;
inline constexpr float kSlidingWingSeconds = 1.0f;
inline constexpr int32_t kSlidingWingEasing = 21;
inline constexpr float kSlidingPauseSeconds = 1.0f;
inline constexpr int32_t kSlidingFrontOrder = 60;
inline constexpr int32_t kSlidingBackOrder = 15;

struct MapGateTrigger : QuarnEngine::MonoBehaviour
{
    MapGate* gate;
    QuarnEngine::BoxCollider2D* area;

    void Awake();
    void OnEnable();
    void OnDisable();
    void OnTriggerEnter2D(QuarnEngine::Collider2D* other);
    void PlayArrival();

    // The hub listener: GatesOpened.
    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
};

struct MapGateEnterTrigger : QuarnEngine::MonoBehaviour
{
    MapGate* gate;

    void Awake();
    void Start();
    void OnTriggerEnter2D(QuarnEngine::Collider2D* other);
    void OnTriggerExit2D(QuarnEngine::Collider2D* other);
    void OnEnable();
    void OnDisable();
};

struct SlidingDoorPair : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Canvas* canvas;
    QuarnEngine::Transform* firstPart;
    QuarnEngine::Transform* secondPart;
    ManagedString* slideSound;

    // slideSound SlidingDoorSound.
    static void Construct(ManagedObject* self);
    void SlideApart();
    void SlideTogether();
    static void MoveLocal(QuarnEngine::GameObject* object, QuarnEngine::Vector3 target);
    void SetCanvasOrder(Bool front);
    void PlayArrival();
    // Starts the slide routine: the way in (entering) or the arrival.
    void StartSlide(Bool entering);
    System::Collections::IEnumerator* SlideRoutine(Bool entering);
    // The canvas in front (60) or behind (15).
    void SetOnTop(Bool onTop);
    // A new pass routine of the pair: open, the walk, the canvas brought
    // forward when the value is not 0 (else put behind), close.
    System::Collections::IEnumerator* PassRoutine(int32_t value);
};

struct MapGateStub : QuarnEngine::MonoBehaviour
{
    static void Construct(ManagedObject* self);
    void Awake();
    void Start();
};

QUARN_DECLARE_MANAGED_TYPE(MapGateTrigger);
QUARN_DECLARE_MANAGED_TYPE(MapGateEnterTrigger);
QUARN_DECLARE_MANAGED_TYPE(SlidingDoorPair);
QUARN_DECLARE_MANAGED_TYPE(MapGateStub);

void AddTriggerGateClasses(mr::AssemblyBuilder& assembly);
