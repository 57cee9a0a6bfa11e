// The two-end carriers: level objects that travel between end A and end B
// by a move tween of the tween engine, optionally carrying the hero (lifts,
// rafts, sliding platforms). TogglePropController is the carrier of a hero
// station (HeroStation.h) and can also hop on the spot; SwitchObject is the
// carrier of the circle sensors and turns a travel in progress around.
//
// States: 0 at A, 1 travelling to B, 2 at B, 3 travelling to A. StartMove
// and the tween's completion (the world's CarrierMoveDone) go 0 -> 1 -> 2
// and 2 -> 3 -> 0; PlaceAt sets 0 or 2 at once; a hop leaves the state
// alone. TogglePropController's StartMove goes to B from state 0 and to A
// from every other state (a second call while travelling to A keeps going
// there); SwitchObject's goes to B from states 0 and 3 and to A from 1 and 2.
//
// A travel with an occupant on board parents the hero to the carrier and
// switches off the colliders on the travel-block layer that overlap the
// circle round end A through end B, until the arrival (or the release)
// switches them on again; the ride behaviour is on while the carrier
// carries someone or rests empty and off during an empty travel. With the
// exit watch set, a carried hero standing over a zone collider ends the
// level (ExitToMainScene): looked at on every tenth frame and on arrival,
// where it leaves the carrier in its travelling state.
//
// A StartMove whose target end is unset is refused with a logged error. A
// carrier disabled or destroyed while the hero rides on it hands the hero
// back to its former parent with control (CarriedHero.h), switches its
// travel colliders back on and forgets the occupant.
//
// Main thread only; the tween engine drives the moves, the hop's delayed
// step is a coroutine on the carrier.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"

struct GameAction;
struct Hero;

// The texts of the carriers' sound and log lines.
extern const char* const kCarrierSfxStart;        // "CarrierStart"
extern const char* const kCarrierNoEndText;       // "TwoEndCarrier: the carrier has no end to travel to; StartMove is refused"

inline constexpr float kToggleCarrierSpeed = 3.5f;
inline constexpr float kSwitchCarrierSpeed = 2.0f;
inline constexpr int32_t kToggleCarrierEasing = 13;
inline constexpr int32_t kSwitchCarrierEasing = 21;
// The raise of a raised travel's target and the hop's height (world units),
// the hop's time and the moment of its poses (seconds).
inline constexpr float kCarrierRaise = 0.2f;
inline constexpr float kCarrierHopTime = 0.8f;
inline constexpr float kCarrierHopPoseDelay = 0.4f;
// The exit watch looks on frames whose number is a multiple of this.
inline constexpr int32_t kCarrierExitWatchFrames = 10;

enum CarrierState : int32_t
{
    kCarrierAtA = 0,
    kCarrierToB = 1,
    kCarrierAtB = 2,
    kCarrierToA = 3,
};

struct TogglePropController : QuarnEngine::MonoBehaviour
{
    Bool exitWatch;
    float speed;
    QuarnEngine::Transform* endA;
    QuarnEngine::Transform* endB;
    QuarnEngine::Behaviour* rideBehaviour;
    Bool keepOccupant;
    GameAction* arrivalCallback;
    Hero* occupant;
    QuarnEngine::Transform* occupantParent;
    int32_t state;
    Bool moving;
    System::Collections::Generic::List<ManagedObject*>* disabledColliders;  // Behaviour

    // speed 3.5, keepOccupant set, the collider list empty.
    static void Construct(ManagedObject* self);
    void Update();
    void OnDisable();

    void PlaceAt(Bool atB);
    void SetOccupant(Hero* hero);
    void ReleaseOccupant();
    void SetTravelColliders(Bool restoreOnly);
    int32_t GetState() { return state; }
    Bool HasEndB();
    Bool IsMoving() { return moving; }
    void StartMove(Bool raised);
    void Hop(Bool up);
    // Yields one frame at a time while a move or hop runs; ends at once
    // when none does.
    System::Collections::IEnumerator* WaitWhileMoving();
    // The tween's completions (CarrierMoveDone, CarrierHopDone).
    void OnMoveDone();
    void OnHopDone();
    // The hop's step 0.4 s in: the release (down), the level hero's idle
    // pose, its followers (up).
    void AfterHopPose(Bool up);
};

struct SwitchObject : QuarnEngine::MonoBehaviour
{
    Bool exitWatch;
    float speed;
    QuarnEngine::Transform* endA;
    QuarnEngine::Transform* endB;
    QuarnEngine::Behaviour* rideBehaviour;
    Bool keepOccupant;
    GameAction* arrivalCallback;
    GameAction* startCallback;
    Hero* occupant;
    QuarnEngine::Transform* occupantParent;
    int32_t state;
    System::Collections::Generic::List<ManagedObject*>* disabledColliders;  // Behaviour
    Bool toggleColliders;

    // speed 2.0, keepOccupant and toggleColliders set, the collider list empty.
    static void Construct(ManagedObject* self);
    void Update();
    void OnDisable();

    // First the pick step of an overlap sensor on the object, when it has one.
    void PlaceAt(Bool atB);
    void SetOccupant(Hero* hero);
    void ReleaseOccupant();
    void SetTravelColliders(Bool restoreOnly);
    int32_t GetState() { return state; }
    Bool HasEndB();
    Bool HasOccupant();
    Bool IsAtEnd() { return Bool::From(state == kCarrierAtA || state == kCarrierAtB); }
    Bool GetToggleColliders() { return toggleColliders; }
    void SetToggleColliders(Bool value) { toggleColliders = value; }
    void StartMove();
    void OnMoveDone();
};

// The overlap sensor (the level exit trigger's circle sensor, built with the
// level exit triggers) runs its pick step for a SwitchObject's PlaceAt: the
// first sensor on the object finds the level object under its circle,
// switches its collider off and takes it as a child, answering true; false
// when the object has no sensor. The sensor's class installs it; while none
// is installed no object has one. Not copied.
typedef bool (*SwitchObjectSensorPick)(QuarnEngine::GameObject* object);
void SetSwitchObjectSensorPick(SwitchObjectSensorPick pick);
SwitchObjectSensorPick GetSwitchObjectSensorPick();

QUARN_DECLARE_MANAGED_TYPE(TogglePropController);
QUARN_DECLARE_MANAGED_TYPE(SwitchObject);

void AddTwoEndCarrierClasses(mr::AssemblyBuilder& assembly);
